/*
 * Tests how ParserHtml loads a page and runs a script part against it through the PTools object in
 * its script engine. Pages are served by a LocalHttpServer that lives for the whole test case.
 * Each test builds a parser, attaches a Collector to its two result signals, sets the request
 * type, then calls setPage or evaluates the script directly. It then waits for the emitted
 * records, which are compared as flat strings. Most checks wait up to 60 seconds, because the page
 * loads asynchronously.
 */
#include "localhttpserver.h"
#include "netwait.h"
#include "parserhtml.h"
#include "scriptstruct.h"

#include <QScriptEngine>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

using ZRTest::LocalHttpServer;

namespace {

using Records = QList<QMap<QString, QString>>;

// Builds key=value pairs joined by commas. QMap iterates in key order, so the expected strings
// list keys alphabetically, e.g. {miss:0, after:0} gives "after=0,miss=0".
QString describe(const QMap<QString, QString>& record)
{
    QStringList parts;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(','));
}

// The script part goes in the fourth field of a second section named "TestSite", after an empty
// "Init" section; setPage is then given 1 and 3 alongside this struct.
scriptStruct parserWith(const QString& part)
{
    scriptStruct s;
    s.sections.append({QStringLiteral("Init"), {}});
    s.sections.append({QStringLiteral("TestSite"), {QString(), QString(), QString(), part}});
    return s;
}

// Collects what a page parser emits.
struct Collector {
    // Each list emission becomes one QStringList of described rows; each detail emission becomes
    // one described string.
    explicit Collector(ParserHtml& p)
    {
        QObject::connect(&p, &ParserHtml::finishParserCommon, [this](const Records& r) {
            QStringList rows;
            for (const auto& m : r)
                rows << describe(m);
            lists << rows;
        });
        QObject::connect(&p, &ParserHtml::finishParserDetail,
                         [this](const QMap<QString, QString>& m) { details << describe(m); });
    }
    // Counts emissions of both kinds together, so tests can wait for a total without knowing which
    // signal fires.
    int count() const { return lists.size() + details.size(); }
    QList<QStringList> lists;
    QStringList details;
};

LocalHttpServer::Response html(const QByteArray& body)
{
    LocalHttpServer::Response r;
    // Wraps the fragment in a minimal document and declares it HTML so the page is parsed as
    // markup.
    r.body = "<html><body>" + body + "</body></html>";
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return r;
}

} // namespace

class tst_PageParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    // Clearing recorded requests before every test lets untypedParserLoadsNothing assert that no
    // request at all was made.
    void init() { m_server.clearRequests(); }

    void walks_data();
    void walks();
    void untypedParserLoadsNothing();
    void resultShapes_data();
    void resultShapes();
    void listRecordsInOrder();
    void pageFinishingTwiceRunsThePartTwice();
    void localAddressesAreNeverRead();
    void scriptsSeeOnlyTheirMembers();

private:
    LocalHttpServer m_server;
};

void tst_PageParser::walks_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");

    // After a top-level find matches nothing, level -1 holds no elements, so the later lookup of
    // 'a' counts 0.
    QTest::newRow("top-level miss empties the stack")
        << QByteArray("<div><a>x</a></div>")
        << "var r = {}; PTools.findAllElements('div'); r.miss = PTools.findAllElements('p.none');"
           "r.after = PTools.getElements(-1, 0, 'a').length; PTools.setRequest(r);"
        << "after=0,miss=0";
    // A nested find that matches nothing leaves the div level in place, so level -1 still finds
    // the span text "s".
    QTest::newRow("nested miss keeps the stack")
        << QByteArray("<div class='a'><span>s</span></div>")
        << "var r = {}; PTools.findAllElements('div.a'); r.miss = PTools.findAllElements(0, 0, 'p.none');"
           "r.text = PTools.getElements(-1, 0, 'span')[0]; PTools.setRequest(r);"
        << "miss=0,text=s";
    // Two spans push a level; element 1 of it holds b "2". After arrRemoveLast the div level is
    // last again, and it contains both b elements.
    QTest::newRow("nested match pushes a level")
        << QByteArray("<div class='a'><span><b>1</b></span><span><b>2</b></span></div>")
        << "var r = {}; PTools.findAllElements('div.a'); r.n = PTools.findAllElements(0, 0, 'span');"
           "r.text = PTools.getElements(-1, 1, 'b')[0]; PTools.arrRemoveLast();"
           "r.back = PTools.getElements(-1, 0, 'b').length; PTools.setRequest(r);"
        << "back=2,n=2,text=2";
    QTest::newRow("attribute of the first match")
        << QByteArray("<p><a href='one'>1</a><a href='two'>2</a></p>")
        << "var r = {}; PTools.findAllElements('p'); r.href = PTools.getAtribute(0, 0, 'a', 'href'); PTools.setRequest(r);"
        << "href=one";
    // Only the first p has data-k=v, so v=1. An empty filter value matches only the p lacking
    // data-k, so none=1 and texts=2, while no filter returns all three.
    QTest::newRow("attribute filter, empty value admits elements without it")
        << QByteArray("<p class='x' data-k='v'>1</p><p class='x'>2</p><p class='x' data-k='w'>3</p>")
        << "var r = {}; r.v = PTools.findAllElements('p', 'data-k', 'v'); r.none = PTools.findAllElements('p', 'data-k', '');"
           "PTools.findAllElements('body'); r.texts = PTools.getElements(0, 0, 'p', 'data-k', '').join('|');"
           "r.all = PTools.getElements(0, 0, 'p').join('|'); PTools.setRequest(r);"
        << "all=1|2|3,none=1,texts=2,v=1";
    // With no level found yet, level -1 and level 5 yield zero elements and the attribute comes
    // back empty.
    QTest::newRow("last level on an empty stack")
        << QByteArray("<p id='i'>1</p>")
        << "var r = {}; r.n = PTools.findAllElements(-1, 0, 'p'); r.l = PTools.getElements(-1, 0, 'p').length;"
           "r.a = PTools.getAtribute(-1, 0, 'p', 'id'); r.out = PTools.getElements(5, 0, 'p').length; PTools.setRequest(r);"
        << "a=,l=0,n=0,out=0";
    // The body level has one element, so element 3 finds nothing and element 1 gives an empty
    // attribute, while element 0 reaches the p.
    QTest::newRow("element outside the level")
        << QByteArray("<p id='i'>1</p>")
        << "var r = {}; PTools.findAllElements('body'); r.n = PTools.findAllElements(0, 3, 'p');"
           "r.a = PTools.getAtribute(0, 1, 'p', 'id'); r.inside = PTools.getAtribute(0, 0, 'p', 'id'); PTools.setRequest(r);"
        << "a=,inside=i,n=0";
}

void tst_PageParser::walks()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, part);
    QFETCH(QString, expected);
    m_server.route("GET", "/walk", html(body));
    ParserHtml p;
    Collector c(p);
    p.setType(REQUEST_DETAIL);
    // The detail type must be set before setPage; untypedParserLoadsNothing shows that an unset
    // type loads nothing.
    p.setPage(m_server.url(QStringLiteral("/walk")).toString(), parserWith(part), 1, 3);
    QTRY_COMPARE_WITH_TIMEOUT(c.count(), 1, 60000);
    QCOMPARE(c.details, QStringList{expected});
}

void tst_PageParser::untypedParserLoadsNothing()
{
    m_server.route("GET", "/walk", html("<p>x</p>"));
    ParserHtml p;
    Collector c(p);
    QSignalSpy loads(p.page()->mainFrame(), &QWebFrame::loadFinished);
    p.setPage(m_server.url(QStringLiteral("/walk")).toString(), parserWith(QStringLiteral("PTools.setRequest({a: 1});")), 1, 3);
    // Waits 300 ms for a load that should not come; the server log and requestType of -1 confirm
    // nothing was fetched.
    QVERIFY(!loads.wait(300));
    QCOMPARE(c.count(), 0);
    QVERIFY(m_server.requests().isEmpty());
    QCOMPARE(p.requestType(), -1);
}

void tst_PageParser::resultShapes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // setRequest is called on the engine with no page, and the signal fires during evaluate, which
    // is why count is checked right away. A value of the wrong shape for the type still emits, but
    // empty.
    QTest::newRow("array while detail") << 1 << "[{a: 1}]" << "detail:";
    QTest::newRow("object while list") << 0 << "{a: 1}" << "list:";
    // Numbers and booleans are turned into text, while an array or object member becomes an empty
    // value.
    QTest::newRow("numbers become text, nested values empty")
        << 1 << "{n: 5, f: 2.5, arr: [1], obj: {a: 1}, s: 'x', b: true}" << "detail:arr=,b=true,f=2.5,n=5,obj=,s=x";
    // The non-object entry 'x' becomes an empty record, so joining three rows with "||" gives
    // "extra=1,name=a||||id=i".
    QTest::newRow("list records keep their keys") << 0 << "[{name: 'a', extra: 1}, 'x', {id: 'i'}]"
                                                  << "list:extra=1,name=a||||id=i";
}

void tst_PageParser::resultShapes()
{
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    ParserHtml p;
    Collector c(p);
    p.setType(REQUEST_TYPE(type));
    p.engine()->evaluate(QStringLiteral("PTools.setRequest(%1)").arg(value));
    QCOMPARE(c.count(), 1);
    const QString got = type == 0 ? QStringLiteral("list:") + c.lists.first().join(QStringLiteral("||"))
                                  : QStringLiteral("detail:") + c.details.first();
    QCOMPARE(got, expected);
}

void tst_PageParser::listRecordsInOrder()
{
    m_server.route("GET", "/list", html("<div class='r'><a href='1'>One</a></div><div class='r'><a href='2'>Two</a></div>"));
    ParserHtml p;
    Collector c(p);
    p.setType(REQUEST_LIST);
    // The part loops over each div.r at level 0 and reads the link text and href of element i, so
    // the records come out in document order.
    p.setPage(m_server.url(QStringLiteral("/list")).toString(),
              parserWith(QStringLiteral("var n = PTools.findAllElements('div.r'), out = [];"
                                        "for (var i = 0; i < n; ++i) out.push({name: PTools.getElements(0, i, 'a')[0],"
                                        " id: PTools.getAtribute(0, i, 'a', 'href')});"
                                        "PTools.setRequest(out);")),
              1, 3);
    QTRY_COMPARE_WITH_TIMEOUT(c.count(), 1, 60000);
    QCOMPARE(c.lists.first(), QStringList({"id=1,name=One", "id=2,name=Two"}));
}

void tst_PageParser::pageFinishingTwiceRunsThePartTwice()
{
    // The zero-second refresh triggers a second load after the first one finishes. Each finished
    // load runs the part again, so two details arrive in page order.
    m_server.route("GET", "/first", html("<meta http-equiv='refresh' content='0; url=/second'><p>first</p>"));
    m_server.route("GET", "/second", html("<p>second</p>"));
    ParserHtml p;
    Collector c(p);
    p.setType(REQUEST_DETAIL);
    p.setPage(m_server.url(QStringLiteral("/first")).toString(),
              parserWith(QStringLiteral("PTools.findAllElements('body'); PTools.setRequest({p: PTools.getElements(0, 0, 'p')[0]});")),
              1, 3);
    QTRY_COMPARE_WITH_TIMEOUT(c.count(), 2, 60000);
    QCOMPARE(c.details, QStringList({"p=first", "p=second"}));
}

void tst_PageParser::localAddressesAreNeverRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.html"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>TOPSECRET</p></body></html>");
    f.close();
    const QString part = QStringLiteral("PTools.findAllElements('body'); PTools.setRequest({t: PTools.getElements(0, 0, 'p').join('|')});");

    // A local address is refused outright: nothing loads and no part runs.
    {
        ParserHtml p;
        Collector c(p);
        p.setType(REQUEST_DETAIL);
        QSignalSpy loads(p.page()->mainFrame(), &QWebFrame::loadFinished);
        for (const QString& address : {QUrl::fromLocalFile(path).toString(), QStringLiteral("qrc:/x.html"),
                                       QStringLiteral("data:text/html,<p>x</p>")})
            p.setPage(address, parserWith(part), 1, 3);
        QVERIFY(!loads.wait(300));
        QCOMPARE(c.count(), 0);
    }
    // A page on the network cannot pull the file in through a frame.
    m_server.route("GET", "/framed", html("<p>outer</p><iframe src='" + QUrl::fromLocalFile(path).toEncoded() + "'></iframe>"
                                          "<iframe src='data:text/html,<p>inline</p>'></iframe>"));
    ParserHtml p;
    Collector c(p);
    p.setType(REQUEST_DETAIL);
    p.setPage(m_server.url(QStringLiteral("/framed")).toString(), parserWith(part), 1, 3);
    // The short wait after the first result gives the iframes time to settle before their contents
    // are checked.
    QTRY_VERIFY_WITH_TIMEOUT(c.count() >= 1, 60000);
    QTest::qWait(200);
    // The part reads p elements under body, which only reaches the outer document, so the result
    // is "outer" whatever the frames hold.
    QCOMPARE(c.details.first(), QStringLiteral("t=outer"));
    for (QWebFrame* child : p.page()->mainFrame()->childFrames())
        QVERIFY(!child->toHtml().contains(QLatin1String("TOPSECRET")));
}

void tst_PageParser::scriptsSeeOnlyTheirMembers()
{
    ParserHtml p;
    QScriptEngine* e = p.engine();
    // These five names are the only calls the test parts use, and each must be callable from
    // script.
    for (const char* f : {"findAllElements", "getElements", "getAtribute", "arrRemoveLast", "setRequest"})
        QCOMPARE(e->evaluate(QStringLiteral("typeof PTools.%1").arg(QLatin1String(f))).toString(), QStringLiteral("function"));
    // Inherited QObject members and the parser's own signals and slots must stay hidden from
    // scripts, even though they exist on the C++ object.
    for (const char* hidden : {"deleteLater", "destroyed", "objectName", "finishParserCommon", "finishParserDetail",
                               "setPage", "setType", "loadFinish", "loadStart"})
        QCOMPARE(e->evaluate(QStringLiteral("typeof PTools.%1").arg(QLatin1String(hidden))).toString(),
                 QStringLiteral("undefined"));
}

// The moc include below is needed because the test class with Q_OBJECT is declared in this source
// file.
QTEST_MAIN(tst_PageParser)
#include "tst_pageparser.moc"
