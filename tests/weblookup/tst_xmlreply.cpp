/*
 * Drives XmlSaxHandler with small XML replies and a two-part "ParserXml" script, then checks which
 * of three signals it emits: a list of records through finishParserCommon, one record through
 * finishParserDetail, or replyUnreadable. parse connects to all three around a single setData call
 * and turns every record into a sorted key=value string, so tests compare plain string lists. The
 * expectations show list replies filed by the first part, with no isbnOk, and detail replies by
 * the second. Further tests cover the PTools script object, the one-reply ISBN etalon, entity
 * declarations and a fixture parser.
 */
#include "parserfilewriter.h"
#include "scriptstruct.h"
#include "xmlsaxhandler.h"

#include <QElapsedTimer>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Files every non-blank text under its element's name, with the parent's "kind" and the element's
// own "lang" attributes when they are not empty; the detail part also files the ISBN check.
const char* const filingPart =
    "var t = PTools.currentData, k = PTools.nameXml(0);\n"
    "if (t.replace(/\\s+/g, '') != '') {\n"
    "  PTools.addData(k, t);\n"
    "  if (PTools.attrXmlValue(1, 'kind') != '') PTools.addData(k + '.parentKind', PTools.attrXmlValue(1, 'kind'));\n"
    "  if (PTools.attrXmlValue(0, 'lang') != '') PTools.addData(k + '.lang', PTools.attrXmlValue(0, 'lang'));\n"
    "  if (k == 'ISBN') PTools.setCurrentIsbn(t);\n"
    "}\n";

// The empty "Init" section comes first, then two "ParserXml" parts. The second part differs only
// by also filing isbnOk, so every detail record carries isbnOk=true or isbnOk=false.
scriptStruct filingParser()
{
    scriptStruct s;
    s.sections.append({QStringLiteral("Init"), {}});
    s.sections.append({QStringLiteral("ParserXml"),
                       {QString::fromLatin1(filingPart),
                        QString::fromLatin1(filingPart) + QStringLiteral("PTools.addData('isbnOk', String(PTools.isIsbn()));")}});
    return s;
}

// QMap iterates in key order, so the string is stable: {isbnOk: true, T: a} gives
// "T=a,isbnOk=true" because 'T' sorts before 'i'. An empty record gives the empty string, which is
// why several rows expect {""}.
QString describe(const QMap<QString, QString>& record)
{
    QStringList parts;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(','));
}

// What one setData emitted: nothing, a list or a detail.
struct Outcome {
    // Counts list and detail emissions together, so a test can require exactly one result per
    // reply.
    int emitted = 0;
    // Set only by finishParserCommon; replies compares it with type == 0.
    bool list = false;
    QStringList records;
    int unreadable = 0;
};

// The lambdas hold out by reference, so all three connections are dropped before out is returned;
// a later emission on h would otherwise write into a dead local. Results are seen only when
// setData emits before it returns, as these same-thread connections deliver them at once.
Outcome parse(XmlSaxHandler& h, const QByteArray& xml, REQUEST_TYPE type)
{
    Outcome out;
    QMetaObject::Connection a = QObject::connect(&h, &XmlSaxHandler::finishParserCommon,
                                                 [&out](const QList<QMap<QString, QString>>& records) {
                                                     ++out.emitted;
                                                     out.list = true;
                                                     for (const auto& r : records)
                                                         out.records << describe(r);
                                                 });
    QMetaObject::Connection b = QObject::connect(&h, &XmlSaxHandler::finishParserDetail,
                                                 [&out](const QMap<QString, QString>& record) {
                                                     ++out.emitted;
                                                     out.records << describe(record);
                                                 });
    QMetaObject::Connection c =
        QObject::connect(&h, &XmlSaxHandler::replyUnreadable, [&out] { ++out.unreadable; });
    h.setData(xml, type);
    QObject::disconnect(a);
    QObject::disconnect(b);
    QObject::disconnect(c);
    return out;
}

} // namespace

class tst_XmlReply : public QObject
{
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void etalonIsbn();
    void withoutSectionNothingHappens();
    void scriptsSeeOnlyTheirMembers();
    void entityExpansionStaysBounded();
    void externalEntityIsNotRead();
    void fixtureListAndDetail();
};

void tst_XmlReply::replies_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<QStringList>("records");

    // In a list reply only an Item end tag closes a record, so T=c, filed after the last one,
    // never reaches a record.
    QTest::newRow("data after the last Item is dropped")
        << QByteArray("<r><Item><T>a</T></Item><Item><T>b</T></Item><T>c</T></r>") << 0 << 1
        << QStringList{"T=a", "T=b"};
    // Only the unprefixed, exact-case "Item" closes a record, so the texts under ns:Item and item
    // stay in the record that the final Item closes.
    QTest::newRow("prefixed and lower-case item close nothing")
        << QByteArray("<r xmlns:ns='urn:x'><ns:Item><T>a</T></ns:Item><item><U>b</U></item><Item><V>c</V></Item></r>")
        << 0 << 1 << QStringList{"T=a,U=b,V=c"};
    QTest::newRow("no Item gives an empty list") << QByteArray("<r><T>a</T></r>") << 0 << 1 << QStringList();
    // A detail reply emits one record for the whole reply, ignores Item tags, and the second part
    // adds isbnOk.
    QTest::newRow("detail: Item closes nothing")
        << QByteArray("<r><Item><T>a</T></Item><Item><U>b</U></Item></r>") << 1 << 1
        << QStringList{"T=a,U=b,isbnOk=true"};
    // Attributes are filed only along with text; E has none, yet the Item end still emits an empty
    // record.
    QTest::newRow("empty element runs no part")
        << QByteArray("<r><Item><E kind='x' lang='y'/></Item></r>") << 0 << 1 << QStringList{""};
    // attrXmlValue(1, ...) reads the attributes of T's parent P, so T gets P's kind.
    QTest::newRow("parent attributes at depth 1")
        << QByteArray("<r><Item><P kind='x'><T>a</T></P></Item></r>") << 0 << 1
        << QStringList{"T=a,T.parentKind=x"};
    // The lookup by plain name misses p:lang, so only U gets a .lang entry.
    QTest::newRow("prefixed attribute reads empty")
        << QByteArray("<r xmlns:p='urn:p'><Item><T p:lang='de'>a</T><U lang='fr'>b</U></Item></r>") << 0 << 1
        << QStringList{"T=a,U=b,U.lang=fr"};
    // Once C is closed, "tail" is P's text, and nameXml(0) then names P.
    QTest::newRow("text after a child names the parent")
        << QByteArray("<r><Item><P><C>x</C>tail</P></Item></r>") << 0 << 1 << QStringList{"C=x,P=tail"};
    // Only these say that the reply could not be read.
    QTest::newRow("malformed reply emits no result")
        << QByteArray("<r><Item><T>a</T></r>") << 0 << 0 << QStringList();
    QTest::newRow("empty reply emits no result") << QByteArray() << 1 << 0 << QStringList();
    QTest::newRow("an HTML page emits no result")
        << QByteArray("<html><body><p>Sign in<br></p></body></html>") << 0 << 0 << QStringList();
    QTest::newRow("ISO-8859-1 reply decodes")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><r><Item><T>caf\xe9</T></Item></r>") << 0 << 1
        << QStringList{QStringLiteral("T=caf\u00e9")};
}

void tst_XmlReply::replies()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, type);
    QFETCH(int, emitted);
    QFETCH(QStringList, records);

    XmlSaxHandler h;
    h.setScript(filingParser(), 1);
    const Outcome out = parse(h, xml, REQUEST_TYPE(type));
    QCOMPARE(out.emitted, emitted);
    // Each row that expects no result must see replyUnreadable exactly once, and each row with a
    // result must see none.
    QCOMPARE(out.unreadable, emitted ? 0 : 1);
    if (emitted) {
        QCOMPARE(out.list, type == 0);
        QCOMPARE(out.records, records);
    }
}

void tst_XmlReply::etalonIsbn()
{
    XmlSaxHandler h;
    h.setScript(filingParser(), 1);
    // With no etalon set isIsbn reports true; setting one makes it false until an ISBN matching it
    // is filed.
    QVERIFY(h.isIsbn());
    h.setEtalonIsbn(QStringLiteral("123"));
    QVERIFY(!h.isIsbn());
    QCOMPARE(parse(h, "<r><ISBN>999</ISBN></r>", REQUEST_DETAIL).records, QStringList{"ISBN=999,isbnOk=false"});
    // The etalon applies to one reply only.
    QVERIFY(h.isIsbn());
    h.setEtalonIsbn(QStringLiteral("123"));
    QCOMPARE(parse(h, "<r><ISBN>123</ISBN></r>", REQUEST_DETAIL).records, QStringList{"ISBN=123,isbnOk=true"});
}

void tst_XmlReply::withoutSectionNothingHappens()
{
    XmlSaxHandler h;
    // No script was set, so the reply produces no emission at all, not even an empty list.
    QCOMPARE(parse(h, "<r><Item><T>a</T></Item></r>", REQUEST_LIST).emitted, 0);
    // A detail reply with a section of one part runs nothing but still emits the empty record.
    scriptStruct one;
    one.sections.append({QStringLiteral("ParserXml"), {QString::fromLatin1(filingPart)}});
    h.setScript(one, 0);
    const Outcome out = parse(h, "<r><T>a</T></r>", REQUEST_DETAIL);
    QCOMPARE(out.emitted, 1);
    QCOMPARE(out.records, QStringList{""});
}

void tst_XmlReply::scriptsSeeOnlyTheirMembers()
{
    XmlSaxHandler h;
    QScriptEngine* e = h.engine();
    const QStringList functions = {"nameXml", "attrXmlValue", "addData", "setBlockItem", "isIsbn",
                                   "setCurrentIsbn", "scriptLog"};
    for (const QString& f : functions)
        QCOMPARE(e->evaluate(QStringLiteral("typeof PTools.%1").arg(f)).toString(), QStringLiteral("function"));
    QCOMPARE(e->evaluate(QStringLiteral("typeof PTools.currentData")).toString(), QStringLiteral("string"));
    for (const char* hidden : {"deleteLater", "destroyed", "objectName", "finishParserCommon",
                               "finishParserDetail", "setData", "setScript"})
        QCOMPARE(e->evaluate(QStringLiteral("typeof PTools.%1").arg(QLatin1String(hidden))).toString(),
                 QStringLiteral("undefined"));
    // A part that removes PTools does not take it from the next part.
    h.setScript(filingParser(), 1);
    // Removes PTools from the engine's global object between parses.
    e->evaluate(QStringLiteral("delete PTools; PTools = 1;"));
    QCOMPARE(parse(h, "<r><Item><T>a</T></Item></r>", REQUEST_LIST).records, QStringList{"T=a"});
    // setData has put PTools back, as this check after the parse shows.
    QCOMPARE(e->evaluate(QStringLiteral("typeof PTools.addData")).toString(), QStringLiteral("function"));
    // Scripts can also set the handler's block item, which blockItem() reads back.
    e->evaluate(QStringLiteral("PTools.setBlockItem('Block')"));
    QCOMPARE(h.blockItem(), QStringLiteral("Block"));
}

void tst_XmlReply::entityExpansionStaysBounded()
{
    // Nested entities: l0 is 'lol', and each of l1 to l9 holds ten references to the one before
    // it, so &l9; would expand to 10^9 copies of 'lol'.
    QByteArray xml = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY l0 'lol'>";
    for (int i = 1; i <= 9; ++i)
        xml += QStringLiteral("<!ENTITY l%1 '%2'>").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toLatin1();
    xml += "]><r><Item><T>&l9;</T></Item></r>";

    XmlSaxHandler h;
    h.setScript(filingParser(), 1);
    QElapsedTimer clock;
    clock.start();
    const Outcome out = parse(h, xml, REQUEST_LIST);
    // A moment, where the full expansion would take minutes.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // Whatever arrived, it is nowhere near the billion characters of the full expansion.
    QVERIFY(out.records.join(QString()).size() < 100000);
}

void tst_XmlReply::externalEntityIsNotRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("TOPSECRET");
    f.close();
    // The SYSTEM entity names a real file holding a marker; the check passes only if that file's
    // text never reaches T.
    const QByteArray xml = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY x SYSTEM '"
                           + QUrl::fromLocalFile(path).toEncoded() + "'>]><r><Item><T>a&x;b</T></Item></r>";
    XmlSaxHandler h;
    h.setScript(filingParser(), 1);
    QElapsedTimer clock;
    clock.start();
    const Outcome out = parse(h, xml, REQUEST_LIST);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!out.records.join(QString()).contains(QLatin1String("TOPSECRET")));
}

void tst_XmlReply::fixtureListAndDetail()
{
    // The address is written into the fixture texts, and the expected image URLs are built from
    // it.
    const QUrl server(QStringLiteral("http://127.0.0.1:9"));
    const ZRTest::ParserFileWriter w = ZRTest::ParserFileWriter::fixtureParser(server);
    scriptStruct parser;
    // The writer's sections are copied by name and parts into the scriptStruct shape that
    // setScript takes.
    for (const auto& s : w.sections)
        parser.sections.append({s.name, s.parts});
    XmlSaxHandler h;
    h.setScript(parser, 1);
    const Outcome list = parse(h, ZRTest::ParserFileWriter::fixtureFile(QStringLiteral("amazon-list.xml"), server), REQUEST_LIST);
    QCOMPARE(list.records, QStringList({"id=B001,image=http://127.0.0.1:9/pics/thumb1.png,name=First Book",
                                        "id=B002,image=http://127.0.0.1:9/pics/thumb2.png,name=Second Book"}));
    const Outcome detail = parse(h, ZRTest::ParserFileWriter::fixtureFile(QStringLiteral("amazon-detail.xml"), server), REQUEST_DETAIL);
    QCOMPARE(detail.records.size(), 1);
    // The detail record keeps markup in Description and builds the large picture URL from the
    // server address.
    QVERIFY2(detail.records.first().contains(QLatin1String("HasReviews=true")), qPrintable(detail.records.first()));
    QVERIFY(detail.records.first().contains(QLatin1String("imgUrlLarge=http://127.0.0.1:9/pics/a.png")));
    QVERIFY(detail.records.first().contains(QLatin1String("Description=<p>A <b>fine</b> book</p>")));
}

QTEST_MAIN(tst_XmlReply)
#include "tst_xmlreply.moc"
