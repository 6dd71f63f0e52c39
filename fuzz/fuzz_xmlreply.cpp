// Feeds arbitrary bytes to the XML reply parser as a list reply and as a detail reply, with a
// "ParserXml" section that files element names and attributes as the service scripts do.
#include "xmlsaxhandler.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {
QCoreApplication* app = nullptr;
XmlSaxHandler* handler = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    handler = new XmlSaxHandler;
    const QString part = QStringLiteral(
        "var k = PTools.nameXml(0) + '/' + PTools.nameXml(1);"
        "PTools.addData(k, PTools.currentData + PTools.attrXmlValue(1, 'id') + PTools.attrXmlValue(0, 'x'));"
        "if (PTools.nameXml(0) == 'ISBN') PTools.setCurrentIsbn(PTools.currentData);"
        "PTools.isIsbn();");
    scriptStruct parser;
    parser.sections.append({QStringLiteral("ParserXml"), {part, part}});
    handler->setScript(parser, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    handler->setEtalonIsbn(QStringLiteral("123"));
    handler->setData(bytes, REQUEST_LIST);
    handler->setData(bytes, REQUEST_DETAIL);
    return 0;
}
