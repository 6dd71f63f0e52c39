/*
 * Tests Script, the host that runs the JavaScript parts of parser sections with a PTools object
 * exposed to them. Each case builds a parser with ParserFileWriter, parses it through parserOf,
 * hands it to a Script with setScript, and checks what the parts set through PTools: parser lists,
 * indexes, languages, key lists and field templates. LogCapture collects log output so script
 * errors can be checked, and init shrinks network waits through CNetWait's time scale while
 * cleanup restores it. Further cases cover which "Init" section counts, the bounds of callScript,
 * lookups by fixed section names, the member table of PTools, per-host globals and the cut-off of
 * endless parts.
 */
#include "netwait.h"
#include "parserfile.h"
#include "parserfilewriter.h"
#include "script.h"
#include "scriptrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using ZRTest::ParserFileWriter;

namespace {

// Every message seen while a LogCapture is alive, in arrival order; cleared when the next one is
// made.
QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

// Routes Qt log output into g_log for its lifetime; the destructor drops the filter rules and then
// puts the previous handler back, so later cases log normally.
struct LogCapture {
    LogCapture()
    {
        g_log.clear();
        m_previous = qInstallMessageHandler(captureLog);
        // Script errors go to a category that is off unless asked for.
        QLoggingCategory::setFilterRules(QStringLiteral("zr.weblookup.debug=true"));
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
    }
    QString text() const { return g_log.join(QLatin1Char('\n')); }
    QtMessageHandler m_previous;
};

// Parses the writer's bytes and returns the record whatever status results; a failed parse shows
// up as missing sections in the checks that follow.
scriptStruct parserOf(const ParserFileWriter& w)
{
    scriptStruct s;
    ParserFile::parse(w.bytes(), s);
    return s;
}

} // namespace

class tst_ScriptHost : public QObject
{
    Q_OBJECT
private slots:
    // 0.05 shortens any CNetWait timeout in a case; cleanup puts 1.0 back so one case's scale does
    // not carry into the next.
    void init() { CNetWait::setTimeScale(0.05); }
    void cleanup() { CNetWait::setTimeScale(1.0); }

    void laterInitWins();
    void callScriptBounds();
    void indexAndLanguageLists();
    void keyList();
    void fieldSetTemplate_data();
    void fieldSetTemplate();
    void fixedNamesRunNothingWhenAbsent();
    void ptoolsTable();
    void globalsBelongToOneHost();
    void endlessInitIsCutOff();
    void scriptErrorsReachOnlyTheLog();
};

// Two sections are named "Init"; only the later one's part shows an effect, since the list set by
// the first never appears while the index set by the second does.
void tst_ScriptHost::laterInitWins()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QStringLiteral("PTools.setParserList(['first', 'x']);")});
    w.add(QStringLiteral("Site"), {QStringLiteral("")});
    w.add(QStringLiteral("Init"), {QStringLiteral("PTools.setParserIndex({b: 1});")});
    Script host;
    host.setScript(parserOf(w));
    QVERIFY(host.getParserList().isEmpty());
    QCOMPARE(host.getParserIndex(), QStringList{"b"});
}

// callScript takes a section index and a part index; here section 1 has parts 0 and 1 only.
void tst_ScriptHost::callScriptBounds()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QString()});
    w.add(QStringLiteral("Site"), {QStringLiteral("throw new Error('broken');"),
                                   QStringLiteral("PTools.setParserList(['after']);")});
    Script host;
    host.setScript(parserOf(w));
    // Part 2, part -1, section 2 and section -1 are all out of range and give false.
    QVERIFY(!host.callScript(1, 2));
    QVERIFY(!host.callScript(1, -1));
    QVERIFY(!host.callScript(2, 0));
    QVERIFY(!host.callScript(-1, 0));
    LogCapture log;
    // A part that throws still returns true: the result says the part exists, and the error goes
    // only to the log.
    QVERIFY(host.callScript(1, 0));
    QVERIFY2(log.text().contains(QLatin1String("Script error: \"Error: broken\"")), qPrintable(log.text()));
    // The part after the failing one runs on its own and sets the list.
    QVERIFY(host.callScript(1, 1));
    QCOMPARE(host.getParserList(), QStringList{"after"});
}

void tst_ScriptHost::indexAndLanguageLists()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QString()});
    w.add(QStringLiteral("Site"), {QStringLiteral("PTools.setParserIndex({b: 'Bees', a: 'Ants'});"
                                                  "PTools.setParserLang({Zulu: 'zu', Deutsch: 'de'}, {English: 'en', French: 'fr'});"),
                                   QString(), QString()});
    w.add(QStringLiteral("One"), {QStringLiteral("PTools.setParserLang({Zulu: 'zu', Deutsch: 'de'}, {Zulu: 'zz'});")});
    w.add(QStringLiteral("Twin"), {QStringLiteral("PTools.setParserLangColnect({English: 'en'}, {Deutsch: 'de'});"
                                                  "PTools.setParserListColnect('not an object');")});
    Script host;
    host.setScript(parserOf(w));
    host.setTypeOperation(QStringLiteral("Site"));
    // Index keys come back sorted, "a" before "b", whatever order the object gave them.
    QCOMPARE(host.getParserIndex(), QStringList({"a", "b"}));
    QCOMPARE(host.getParserLang(), QStringList({"Deutsch", "Zulu"}));
    // Choosing index key "b" and language "Deutsch" fills both category properties with the index
    // value "Bees" and the language code with "de".
    host.setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Site"), QStringLiteral("b"), QStringLiteral("Deutsch"));
    QCOMPARE(host.property("catName").toString(), QStringLiteral("Bees"));
    QCOMPARE(host.property("catNameAmazon").toString(), QStringLiteral("Bees"));
    QCOMPARE(host.property("langCode").toString(), QStringLiteral("de"));

    host.setTypeOperation(QStringLiteral("One"));
    // In this section the keys of both maps are listed in the order given, and the repeated "Zulu"
    // is kept.
    QCOMPARE(host.getParserLang(), QStringList({"Zulu", "Deutsch", "Zulu"}));
    host.setLang(QStringLiteral("Zulu"));
    // setLang looks the name up in the second map, so "Zulu" gives "zz" rather than "zu".
    QCOMPARE(host.property("langCodeAmazon").toString(), QStringLiteral("zz"));

    // These parts use the other language setter and pass a non-object to the list setter; the
    // languages come from both maps in order, the index is empty and the category value from the
    // previous section is cleared.
    host.setTypeOperation(QStringLiteral("Twin"));
    QCOMPARE(host.getParserLang(), QStringList({"English", "Deutsch"}));
    QVERIFY(host.getParserIndex().isEmpty());
    QCOMPARE(host.property("catName").toString(), QString());
}

// keyList joins "NEW_SCRIPT" and each selected key, each followed by ";", then adds extra keys not
// yet present: selection "Title", "Image" with extras "Image", "Links" gives
// "NEW_SCRIPT;Title;Image;Links;".
void tst_ScriptHost::keyList()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QString()});
    w.add(QStringLiteral("Colnect"), {QStringLiteral("PTools.extraKeys = ['Image', 'Links']; PTools.setParserSel(['Title', 'Image']);"),
                                      QStringLiteral("PTools.setParserSel(['Wrong']);")});
    w.add(QStringLiteral("Site"), {QString(), QStringLiteral("PTools.setParserSel(['Title', 'Image']);")});
    Script host;
    host.setScript(parserOf(w));
    host.setTypeOperation(QStringLiteral("Colnect"));
    QCOMPARE(host.keyList(), QStringLiteral("NEW_SCRIPT;Title;Image;Links;"));
    // listFields holds only the selection, without the extra keys.
    QCOMPARE(host.listFields(), QStringList({"Title", "Image"}));
    // The Colnect key list comes from its field request; asking runs nothing.
    QCOMPARE(host.getParserSel(QStringLiteral("Colnect")), QStringLiteral("NEW_SCRIPT;Title;Image;Links;"));
    // Outside "Colnect" the extra keys are not added.
    host.setTypeOperation(QStringLiteral("Site"));
    // Here part 1 supplies the selection, and the result is built the same way but without the
    // extra keys.
    QCOMPARE(host.getParserSel(QStringLiteral("Site")), QStringLiteral("NEW_SCRIPT;Title;Image;"));
}

// Each expected entry reads "name/idName/type/isHide", with a missing field giving an empty text,
// type -1 or isHide 0.
void tst_ScriptHost::fieldSetTemplate_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    // Traced through: "TYPE_YEAR" gives 0 and keeps isHide 1, "TYPE_DATE" 7, "TYPE_RATING" 1,
    // "TYPE_STRING_LIST" 4, while lower-case "type_number" and a missing type both give -1.
    QTest::newRow("type words") << "[{name: 'Y', idName: 'y', type: 'TYPE_YEAR', isHide: true},"
                                   " {name: 'D', idName: 'd', type: 'TYPE_DATE'}, {name: 'N', type: 'type_number'},"
                                   " {name: 'R', type: 'TYPE_RATING'}, {name: 'L', type: 'TYPE_STRING_LIST'}, {name: 'none'}]"
                                << QStringList{"Y/y/0/1", "D/d/7/0", "N//-1/0", "R//1/0", "L//4/0", "none//-1/0"};
    // An object instead of a list yields no entries; a list of strings yields one empty entry per
    // element.
    QTest::newRow("not a list") << "{name: 'Y', type: 'TYPE_YEAR'}" << QStringList();
    QTest::newRow("elements that are no objects") << "['TYPE_YEAR']" << QStringList{"//-1/0"};
}

void tst_ScriptHost::fieldSetTemplate()
{
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    ParserFileWriter w;
    // The call sits in part 1 of "Init", after an empty part 0, and getFieldSetTmp must still see
    // it.
    w.add(QStringLiteral("Init"), {QString(), QStringLiteral("PTools.setFieldsSetTmp(%1);").arg(value)});
    Script host;
    host.setScript(parserOf(w));
    QStringList got;
    for (const dataType& d : host.getFieldSetTmp())
        got << QStringLiteral("%1/%2/%3/%4").arg(d.name, d.idName).arg(d.type).arg(int(d.isHide));
    QCOMPARE(got, expected);
}

void tst_ScriptHost::fixedNamesRunNothingWhenAbsent()
{
    // The first section's parts would answer if absent names fell back to index 0.
    ParserFileWriter w;
    // Part 3 of this section would set the selection and parts 0 and 1 the list, so any fallback
    // to section 0 would make the checks below fail.
    w.add(QStringLiteral("First"), {QStringLiteral("PTools.setParserList(['zero']);"),
                                    QStringLiteral("PTools.setParserList(['one']);"),
                                    QString(), QStringLiteral("PTools.setParserSel(['three']);")});
    w.add(QStringLiteral("Init"), {QString()});
    Script host;
    host.setScript(parserOf(w));
    // A name with no section gives an empty selection, whether or not the host treats that name
    // specially.
    QCOMPARE(host.getParserSel(QStringLiteral("Amazon")), QString());
    QCOMPARE(host.getParserSel(QStringLiteral("Nothing")), QString());
    QVERIFY(host.getParserList().isEmpty());
    host.setTypeOperation(QStringLiteral("Nothing"));
    // An unknown section name is reported as "ERROR" and runs nothing.
    QCOMPARE(host.currentSection(), QStringLiteral("ERROR"));
    QVERIFY(host.getParserList().isEmpty());
    // Without "Init" nothing asks anything.
    ParserFileWriter noInit;
    // This section holds parts that would answer, yet without "Init" every query stays empty.
    noInit.add(QStringLiteral("Site"), {QStringLiteral("PTools.setParserList(['site']);"),
                                        QStringLiteral("PTools.setParserSel(['k']);")});
    Script other;
    other.setScript(parserOf(noInit));
    QCOMPARE(other.getParserSel(QStringLiteral("Site")), QString());
    QVERIFY(other.getFieldSetTmp().isEmpty());
    QVERIFY(other.getParserList().isEmpty());
}

// Each generated line pushes "name=" plus the JavaScript typeof of that PTools member, so one list
// shows which members scripts can reach and of what kind.
void tst_ScriptHost::ptoolsTable()
{
    // Properties read as "string" or "object", invokable methods as "function", and the members
    // listed as "undefined" cannot be reached from scripts.
    const QMap<QString, QString> expected = {
        {"searchName", "string"}, {"searchCode", "string"}, {"catName", "string"}, {"catNameAmazon", "string"},
        {"langCode", "string"}, {"langCodeColnect", "string"}, {"langCodeAmazon", "string"}, {"rowsData", "object"},
        {"resImage", "string"}, {"operation", "string"}, {"responseGroup", "string"}, {"searchIndex", "string"},
        {"service", "string"}, {"timestamp", "string"}, {"version", "string"}, {"signature", "string"},
        {"idType", "string"}, {"itemId", "string"}, {"login", "string"}, {"typeCollect", "string"},
        {"detailData", "object"}, {"listFields", "object"}, {"extraKeys", "object"}, {"requestDetail", "string"},
        {"searchResult", "function"}, {"blockInterface", "function"}, {"statusMes", "function"},
        {"progress", "function"}, {"fieldsClose", "function"}, {"messageSuccessful", "function"},
        {"finishParserFieldColnect", "function"}, {"error", "function"}, {"checkLinks", "function"},
        {"setFieldsColnect", "function"}, {"setTypeOperation", "function"}, {"setLang", "function"},
        {"abort", "function"}, {"utf16ToString", "function"}, {"setParserList", "function"},
        {"setParserIndex", "function"}, {"setParserListColnect", "function"}, {"setParserListAmazon", "function"},
        {"setParserLang", "function"}, {"setParserLangColnect", "function"}, {"setParserLangAmazon", "function"},
        {"setParserSel", "function"}, {"setFieldsSetTmp", "function"}, {"scriptLog", "function"},
        {"setRequest", "function"}, {"setRequestAmazonCommon", "function"}, {"setRequestAmazonDetail", "function"},
        {"setFields", "function"}, {"setSearchResult", "function"}, {"toBase64", "function"}, {"setReg", "function"},
        {"getHtmlPage", "function"}, {"setCountry", "function"}, {"setTheme", "function"},
        {"setDescription", "function"}, {"setWatermark", "function"}, {"setFieldsRequest", "function"},
        {"deleteLater", "undefined"}, {"destroyed", "undefined"}, {"objectName", "undefined"},
        {"objectNameChanged", "undefined"}, {"finishParserCommon", "undefined"}, {"finishParserDetail", "undefined"},
        {"setNameAndCode", "undefined"}, {"addWebId", "undefined"}, {"getPres", "undefined"},
        {"callScript", "undefined"}, {"setScript", "undefined"}, {"getImagePixmap", "undefined"}};
    // Both loops walk the same QMap, which iterates in sorted key order, so the pushed list and
    // wanted line up entry by entry.
    QString part = QStringLiteral("var seen = [];\n");
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        part += QStringLiteral("seen.push('%1=' + typeof PTools.%1);\n").arg(it.key());
    part += QStringLiteral("PTools.setParserList(seen);");
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {part});
    Script host;
    host.setScript(parserOf(w));
    QStringList wanted;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        wanted << it.key() + QLatin1Char('=') + it.value();
    QCOMPARE(host.getParserList(), wanted);

    // The fixed values, the read-write properties and the utility members.
    ParserFileWriter v;
    // Writes the four writable members, then reads back the fixed values, the written ones and a
    // decoded string.
    v.add(QStringLiteral("Init"),
          {QStringLiteral("PTools.listFields = ['a']; PTools.extraKeys = ['e']; PTools.requestDetail = 'r';"
                          "PTools.detailData = {k: 1};"
                          "PTools.setParserList([PTools.operation, PTools.responseGroup, PTools.service, PTools.version,"
                          " PTools.signature, PTools.listFields.join(), PTools.extraKeys.join(), PTools.requestDetail,"
                          " PTools.detailData.k, PTools.utf16ToString('a\\\\u00e9b')]);")});
    // The same host takes a second parser, and the list read afterwards comes from the new one's
    // "Init".
    host.setScript(parserOf(v));
    QCOMPARE(host.getParserList(), QStringList({"ItemSearch", "Small%2CImages", "", "", "", "a", "e", "r", "1",
                                                QStringLiteral("a\u00e9b")}));
}

// counter lives in the script's global object: two setScript calls on a run the part twice on one
// engine and give "2", while b has its own globals and gives "1".
void tst_ScriptHost::globalsBelongToOneHost()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QStringLiteral("if (typeof counter == 'undefined') counter = 0; counter++;"
                                                  "PTools.setParserList([String(counter)]);")});
    const scriptStruct parser = parserOf(w);
    Script a;
    Script b;
    a.setScript(parser);
    a.setScript(parser);
    b.setScript(parser);
    QCOMPARE(a.getParserList(), QStringList{"2"});
    QCOMPARE(b.getParserList(), QStringList{"1"});
}

// Part 0 never ends; the runner stops it, part 1 still runs, and the whole setScript call stays
// within twenty time limits.
void tst_ScriptHost::endlessInitIsCutOff()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QStringLiteral("for (;;) {}"), QStringLiteral("PTools.setFieldsSetTmp([{name: 'T'}]);")});
    Script host;
    QElapsedTimer clock;
    clock.start();
    host.setScript(parserOf(w));
    QVERIFY2(clock.elapsed() < 20 * CScriptRunner::timeLimitMs(), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(host.getFieldSetTmp().size(), 1);
}

// Part 0 calls an undefined function and part 1 does not compile; each is reported once, and
// getFieldSetTmp afterwards adds no third report.
void tst_ScriptHost::scriptErrorsReachOnlyTheLog()
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QStringLiteral("undefinedFunction();"), QStringLiteral("syntax error here")});
    Script host;
    LogCapture log;
    host.setScript(parserOf(w));
    host.getFieldSetTmp();
    QCOMPARE(log.text().count(QLatin1String("Script error:")), 2);
    // Errors open no top-level window; they show only in the log.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QTEST_MAIN(tst_ScriptHost)
#include "tst_scripthost.moc"
