// Feeds arbitrary bytes to the parser file reader. Whatever it reads must be a consistent record:
// no file name is set by parse(), and a refused file leaves the record empty.
#include "parserfile.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    scriptStruct s;
    const ParserFile::Status st = ParserFile::parse(bytes, s);
    if (!s.fileName.isEmpty() || !s.extra.isEmpty())
        abort();
    if (st == ParserFile::NotParserFile && (!s.sections.isEmpty() || !s.parserName.isEmpty()))
        abort();
    return 0;
}
