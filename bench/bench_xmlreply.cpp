/*
 * Times XmlSaxHandler reading a generated 10,000-item list reply with a short parser script, once
 * with compiled parts and once evaluating the text each time. readList builds the reply and the
 * script and connects finishParserCommon to record the record count. After each timed setData
 * there must be exactly 10,000 records, or the run stops with an error.
 */
#include "xmlsaxhandler.h"

#include "benchmain.h"

// A product-service list reply of 10,000 items with 5 fields each, read by a three-line part as
// the service scripts do; once with the parts compiled once, once evaluating the text each time.
static QByteArray listReply()
{
    QByteArray xml = "<?xml version='1.0' encoding='UTF-8'?><ItemSearchResponse><Items>";
    for (int i = 0; i < 10000; ++i)
        xml += QStringLiteral("<Item><ASIN>B%1</ASIN><Title>Title %1</Title><Author>Author %1</Author>"
                              "<Year>%2</Year><Price>%3</Price></Item>")
                   .arg(i)
                   .arg(1900 + i % 120)
                   .arg(i * 0.25)
                   .toUtf8();
    return xml + "</Items></ItemSearchResponse>";
}

static void readList(benchmark::State& state, bool compiled)
{
    const QByteArray xml = listReply();
    const QString part = QStringLiteral(
        "var n = PTools.nameXml(0);\n"
        "if (n == 'ASIN') PTools.addData('id', PTools.currentData);\n"
        "else if (n != 'Item') PTools.addData(n, PTools.currentData);\n");
    scriptStruct parser;
    // The ParserXml section holds the same part twice, and the script is handed over with 0 as
    // setScript's second argument.
    parser.sections.append({QStringLiteral("ParserXml"), {part, part}});
    XmlSaxHandler handler;
    handler.setScript(parser, 0);
    handler.setCompiledParts(compiled);
    int records = 0;
    // The count is read right after setData, so the check relies on this signal having been
    // delivered during that call.
    QObject::connect(&handler, &XmlSaxHandler::finishParserCommon,
                     [&records](const QList<QMap<QString, QString>>& r) { records = r.size(); });
    for (auto _ : state) {
        // The same reply is parsed again on each run.
        handler.setData(xml, REQUEST_LIST);
        if (records != 10000) {
            state.SkipWithError("wrong number of records");
            return;
        }
    }
}

static void BM_XmlListReplyCompiledParts(benchmark::State& state)
{
    readList(state, true);
}
BENCHMARK(BM_XmlListReplyCompiledParts)->Unit(benchmark::kMillisecond);

static void BM_XmlListReplyPlainEvaluation(benchmark::State& state)
{
    readList(state, false);
}
BENCHMARK(BM_XmlListReplyPlainEvaluation)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
