#include "script.h"

#include "parserfile.h"

scriptStruct Script::loadParsers(QString folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return ParserFile::readFolder(folder, QStringLiteral("/"));
}
