#include "parsertools.h"

#include "appsettings.h"
#include "parserfile.h"

CParserTools::CParserTools(QObject* parent)
    : QObject(parent)
{
}

CParserTools::~CParserTools() = default;

scriptStruct CParserTools::loadParsers(CAppSettings* settings)
{
    if (!settings)
        return scriptStruct();
    return ParserFile::readFolder(settings->dataFolder + QStringLiteral("/VarnelZR/"), QString());
}
