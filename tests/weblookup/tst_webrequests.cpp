/*
 * Drives Script, the parser host, against a LocalHttpServer loaded with FixtureSites routes,
 * checking each web lookup path from request to result. Searches started with setNameAndCode
 * report rows through searchResult. addWebId or setFields fetch an item's detail into getPres, and
 * the picture, rating and page helpers are called directly. Every test builds a fresh host with
 * newHost, which shares the one CDataFile and CAppSettings made in initTestCase. Before each test,
 * init resets the server's routes and recorded requests and reinstalls the fixture sites, so a
 * test's own route() calls change only that test.
 */
#include "appsettings.h"
#include "datafile.h"
#include "fixturesites.h"
#include "localhttpserver.h"
#include "netwait.h"
#include "parserfile.h"
#include "parserfilewriter.h"
#include "picturefiles.h"
#include "script.h"
#include "testfolders.h"

#include <QtTest>

#include <memory>

using ZRTest::FixtureSites;
using ZRTest::LocalHttpServer;
using ZRTest::ParserFileWriter;

namespace {

// Messages collected by captureLog while requestsPrintNothing has it installed; that test clears
// the list before installing the handler.
QStringList g_log;
// The handler that was active before captureLog, kept so it can be put back afterwards.
QtMessageHandler g_previous = nullptr;

// Records only the message text; type and context are dropped, so every message level lands in the
// same list.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    g_log << msg;
    Q_UNUSED(type);
    Q_UNUSED(context);
}

// Builds a canned server reply from the given bytes, with status 200 unless told otherwise;
// callers set delayMs, cutAfter, headers or redirectTo on the result when a test needs them.
LocalHttpServer::Response body(const QByteArray& data, int status = 200)
{
    LocalHttpServer::Response r;
    r.status = status;
    r.body = data;
    return r;
}

// The tests tell served pictures apart by colour, and this reads only the top-left pixel.
QColor colourOf(const QImage& image)
{
    return image.pixelColor(0, 0);
}

} // namespace

// Each private slot is one test, and a slot ending in _data feeds table rows to the slot of the
// same name. The private fields last across all tests; only the server's routes and requests are
// reset per test.
class tst_WebRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void webRoute();
    void amazonRoute();
    void amazonPieces();
    void rating_data();
    void rating();
    void colnectNothingFound_data();
    void colnectNothingFound();
    void colnectDetailEndToEnd();
    void setFieldsRules();
    void itemPageRules();
    void emptySearchAddressLeavesTheDetailIntact();
    void picturesOnlyFromWholeReplies();
    void thumbnails();
    void picturesArriveUpright_data();
    void picturesArriveUpright();
    void localAddressesReadNothing();
    void requestsPrintNothing();
    void hostDeletedWithRequestsOut();
    void onlyTheNewestSearchFillsTheList_data();
    void onlyTheNewestSearchFillsTheList();
    void unreadableAnswers_data();
    void unreadableAnswers();

private:
    // Parses the writer's bytes into a scriptStruct and gives it to a new Script bound to the
    // shared data file. The caller owns the host, so its scope bounds the life of the host's
    // requests.
    std::unique_ptr<Script> newHost(const ParserFileWriter& w);
    // The fixture parser points its sections at this server's base address, so every request the
    // host makes reaches m_server.
    ParserFileWriter fixture() const { return ParserFileWriter::fixtureParser(m_server.url()); }

    ZRTest::TestFolders m_folders;
    // One server for the whole run, started in initTestCase; its url() is the base of every
    // fixture address.
    LocalHttpServer m_server;
    // Declared before m_file, so m_file is destroyed first and never outlives the settings it was
    // given.
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CDataFile> m_file;
};

void tst_WebRequests::initTestCase()
{
    // Registers QNetworkReply* as a meta-type so that signals carrying it can be queued and
    // recorded by spies.
    qRegisterMetaType<QNetworkReply*>();
    // If the server cannot start, the whole run stops here, since every test addresses it.
    QVERIFY(m_server.start());
    m_settings.reset(new CAppSettings);
    // The data file takes the settings pointer, which is why the settings are created first.
    m_file.reset(new CDataFile(nullptr, m_settings.get(), false));
}

void tst_WebRequests::init()
{
    // Real time-outs for the paths that must succeed, so a slow machine cannot fail them; the
    // stall cases lower the scale for themselves.
    CNetWait::setTimeScale(1.0);
    // Routes and recorded requests are cleared before the fixture sites are installed, so each
    // test starts from the fixture routes alone and requests() shows only that test's traffic.
    m_server.clearRoutes();
    m_server.clearRequests();
    FixtureSites(m_server).install();
}

void tst_WebRequests::cleanup()
{
    // Tests that lower the scale also restore it themselves, but a failing check returns early, so
    // cleanup puts it back regardless.
    CNetWait::setTimeScale(1.0);
}

std::unique_ptr<Script> tst_WebRequests::newHost(const ParserFileWriter& w)
{
    scriptStruct parser;
    // Fills parser from the writer's bytes; setScript then gives the host its section list, which
    // getParserList reports.
    ParserFile::parse(w.bytes(), parser);
    std::unique_ptr<Script> host(new Script(m_file.get()));
    host->setScript(parser);
    return host;
}

// Follows one TestSite search and its detail. The searchResult arguments carry thumbnails at index
// 0, titles at index 1 and web ids at index 2.
void tst_WebRequests::webRoute()
{
    auto host = newHost(fixture());
    QCOMPARE(host->getParserList(), QStringList({"TestSite", "Amazon", "Colnect"}));
    QSignalSpy rows(host.get(), &Script::searchResult);
    QSignalSpy status(host.get(), &Script::statusMes);
    host->setNameAndCode(QStringLiteral("First"), QString(), QStringLiteral("TestSite"), QStringLiteral("books"),
                         QStringLiteral("English"));
    // The signal may already have fired inside setNameAndCode, so the count is checked first;
    // waiting alone would miss it and sit out the full time-out.
    QVERIFY(rows.count() == 1 || rows.wait(60000));
    QCOMPARE(rows.first().at(1).toStringList(), QStringList({"First Book", "Second Book"}));
    QCOMPARE(rows.first().at(2).toStringList(), QStringList({"1", "2"}));
    // The first thumbnail is reported as an absolute address on the test server.
    QCOMPARE(rows.first().at(0).toStringList().first(), m_server.url(QStringLiteral("/pics/thumb1.png")).toString());
    // A successful search leaves an empty status message.
    QCOMPARE(status.last().first().toString(), QString());
    // The section adds its key to the query after the search text.
    QCOMPARE(m_server.requests().last().target, QByteArray("/site/search?q=First&key=SITEKEY"));

    // A code with an empty title searches the code.
    host->setNameAndCode(QString(), QStringLiteral("978"), QStringLiteral("TestSite"), QStringLiteral("books"),
                         QStringLiteral("English"));
    // Two emissions in all by now, one for each search.
    QVERIFY(rows.count() == 2 || rows.wait(60000));
    QCOMPARE(host->searchName(), QStringLiteral("978"));
    QCOMPARE(m_server.requests().last().target, QByteArray("/site/search?q=978&key=SITEKEY"));

    // A blockInterface emission carrying false marks the detail as finished.
    QSignalSpy done(host.get(), &Script::blockInterface);
    host->addWebId(QStringLiteral("1"));
    QVERIFY(done.count() == 1 || done.wait(60000));
    QCOMPARE(done.first().first().toBool(), false);
    const presStruct pres = host->getPres();
    QCOMPARE(pres.fields.value(QStringLiteral("Title")), QStringLiteral("First Book"));
    QCOMPARE(pres.fields.value(QStringLiteral("Year")), QStringLiteral("1999"));
    QCOMPARE(pres.fields.value(QStringLiteral("Checked")), QStringLiteral("yes")); // part 6 rewrote the map
    // The second picture address stays in the fields as text, no imgUrl key remains, and exactly
    // one picture, the red one, is loaded.
    QCOMPARE(pres.fields.value(QStringLiteral("imgUrl2")), m_server.url(QStringLiteral("/pics/b.png")).toString());
    QVERIFY(!pres.fields.contains(QStringLiteral("imgUrl")));
    QCOMPARE(pres.images.size(), 1);
    QCOMPARE(colourOf(pres.images.first()), QColor(Qt::red));
}

// With a code, the Amazon section looks the code up as an ISBN and ignores the title. With only a
// title, it searches by keywords within the chosen index.
void tst_WebRequests::amazonRoute()
{
    auto host = newHost(fixture());
    QSignalSpy rows(host.get(), &Script::searchResult);
    host->setNameAndCode(QStringLiteral("ignored"), QStringLiteral("12345"), QStringLiteral("Amazon"),
                         QStringLiteral("Books"), QStringLiteral("English"));
    QCOMPARE(host->idType(), QStringLiteral("ISBN"));
    QCOMPARE(host->itemId(), QStringLiteral("12345"));
    QVERIFY(rows.wait(60000));
    QVERIFY(m_server.requests().last().target.startsWith("/amazon/lookup?IdType=ISBN&ItemId=12345&"));
    QCOMPARE(rows.first().at(2).toStringList(), QStringList({"B001", "B002"}));

    host->setNameAndCode(QStringLiteral("Some Book"), QString(), QStringLiteral("Amazon"), QStringLiteral("Books"),
                         QStringLiteral("English"));
    QVERIFY(rows.wait(60000));
    // The title is percent-encoded in the query, and only the start of the target is compared.
    QVERIFY(m_server.requests().last().target.startsWith("/amazon/search?Keywords=Some%20Book&SearchIndex=Books&"));
    QCOMPARE(rows.last().at(1).toStringList(), QStringList({"First Book", "Second Book"}));

    QSignalSpy block(host.get(), &Script::blockInterface);
    QSignalSpy closed(host.get(), &Script::fieldsClose);
    host->addWebId(QStringLiteral("B001"));
    // The detail emits blockInterface(true) before its work and blockInterface(false) after it,
    // and ends with fieldsClose.
    QVERIFY(closed.wait(60000));
    QCOMPARE(block.count(), 2);
    QCOMPARE(block.at(0).first().toBool(), true);
    QCOMPARE(block.at(1).first().toBool(), false);
    const presStruct pres = host->getPres();
    // Links takes the form name(index)(language): followed by the item page's address.
    QCOMPARE(pres.fields.value(QStringLiteral("Links")),
             QStringLiteral("Amazon(Books)(English):") + m_server.url(QStringLiteral("/amazon/dp/B001")).toString());
    QCOMPARE(pres.fields.value(QStringLiteral("Description")), QStringLiteral("A fine book"));
    QCOMPARE(pres.fields.value(QStringLiteral("HasReviews")), QStringLiteral("true"));
    QCOMPARE(pres.fields.value(QStringLiteral("Rating")), QStringLiteral("5"));
    QVERIFY(pres.fields.contains(QStringLiteral("IFrameURL")));
    // Neither picture key remains among the fields, yet both pictures are loaded.
    QVERIFY(!pres.fields.contains(QStringLiteral("imgUrlLarge")));
    QVERIFY(!pres.fields.contains(QStringLiteral("SmallimgUrl")));
    QCOMPARE(pres.images.size(), 2);
    QCOMPARE(colourOf(pres.images.at(0)), QColor(Qt::blue)); // "SmallimgUrl" sorts before "imgUrlLarge"
    QCOMPARE(colourOf(pres.images.at(1)), QColor(Qt::red));

    // With the index "All" the link names only the language; without reviews no rating is read.
    QMap<QString, QString> plain;
    plain.insert(QStringLiteral("Links"), QStringLiteral("http://x/dp/1%3Fa%3Fb"));
    plain.insert(QStringLiteral("Rating"), QStringLiteral("3"));
    host->setNameAndCode(QStringLiteral("t"), QString(), QStringLiteral("Amazon"), QStringLiteral("All"),
                         QStringLiteral("English"));
    m_server.clearRequests();
    // The detail step is called directly with a prepared map instead of a server reply. The Rating
    // from the map survives, and HasReviews is present but empty.
    host->parserDetailAmazon(plain);
    const presStruct second = host->getPres();
    QCOMPARE(second.fields.value(QStringLiteral("Links")), QStringLiteral("Amazon(English):http://x/dp/1"));
    QCOMPARE(second.fields.value(QStringLiteral("Rating")), QStringLiteral("3"));
    QCOMPARE(second.fields.value(QStringLiteral("HasReviews")), QString());
    QVERIFY(second.fields.contains(QStringLiteral("HasReviews")));
    // An empty map gives empty fields, so nothing carries over from the previous detail.
    host->parserDetailAmazon(QMap<QString, QString>());
    QVERIFY(host->getPres().fields.isEmpty());
}

void tst_WebRequests::amazonPieces()
{
    auto host = newHost(fixture());
    // An injected clock fixes the time, so the timestamp can be compared exactly. Colons come out
    // as %3A, and the same value is readable as the "timestamp" property.
    host->setClock([] { return QDateTime(QDate(2014, 5, 6), QTime(7, 8, 9), Qt::UTC); });
    QCOMPARE(host->timestamp(), QStringLiteral("2014-05-06T07%3A08%3A09Z"));
    QCOMPARE(host->property("timestamp").toString(), QStringLiteral("2014-05-06T07%3A08%3A09Z"));
    // toBase64's result comes back percent-encoded, so "+", "/" and "=" appear as %2B, %2F and
    // %3D.
    QCOMPARE(host->toBase64(QStringLiteral("fbff")), QStringLiteral("%2B%2F8%3D"));
    QCOMPARE(host->property("operation").toString(), QStringLiteral("ItemSearch"));
    // The comma in the response group is already encoded as %2C.
    QCOMPARE(host->property("responseGroup").toString(), QStringLiteral("Small%2CImages"));
}

void tst_WebRequests::rating_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("emptyAddress");
    QTest::addColumn<QString>("expected");
    // The number in the rating span is rounded, giving 4.5 → 5 and 4.49 → 4, but -1.7 → -1, so
    // negatives are cut toward zero. A page without the span and an empty address both give "1",
    // while a span whose text is no number gives "0".
    QTest::newRow("4.5 rounds up") << QByteArray("<span class=\"rating\">4.5 of 5</span>") << false << "5";
    QTest::newRow("4.49 rounds down") << QByteArray("<span class=\"rating\">4.49</span>") << false << "4";
    QTest::newRow("negative cut toward zero") << QByteArray("<span class=\"rating\">-1.7</span>") << false << "-1";
    QTest::newRow("no match") << QByteArray("<p>no rating</p>") << false << "1";
    QTest::newRow("not a number") << QByteArray("<span class=\"rating\">none</span>") << false << "0";
    QTest::newRow("empty address") << QByteArray() << true << "1";
}

void tst_WebRequests::rating()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, emptyAddress);
    QFETCH(QString, expected);
    m_server.route("GET", "/reviews", body(page));
    auto host = newHost(fixture());
    // getRating returns the rating as text without any signal, so the comparison needs no wait.
    QCOMPARE(host->getRating(emptyAddress ? QString() : m_server.url(QStringLiteral("/reviews")).toString()), expected);
}

void tst_WebRequests::colnectNothingFound_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    // Each row is a reply that the Colnect section treats as nothing found rather than as an
    // error: an empty JSON list, text beginning with "No", a collector-not-found line, and an
    // empty body.
    QTest::newRow("empty list") << QByteArray("[]") << 200;
    QTest::newRow("begins with No") << QByteArray("Nope") << 200;
    QTest::newRow("collector not found") << QByteArray("Collector Not Found: alice") << 200;
    QTest::newRow("empty") << QByteArray() << 200;
}

void tst_WebRequests::colnectNothingFound()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    m_server.route("GET", "/colnect/search", body(reply, status));
    auto host = newHost(fixture());
    QSignalSpy rows(host.get(), &Script::searchResult);
    QSignalSpy statusSpy(host.get(), &Script::statusMes);
    QSignalSpy errors(host.get(), &Script::error);
    host->setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QStringLiteral("coins"),
                         QStringLiteral("English"));
    // Even when nothing is found, a searchResult is emitted, with empty lists, along with a "Not
    // found" status and no error signal.
    QVERIFY(rows.wait(60000));
    QCOMPARE(rows.first().at(0).toStringList(), QStringList());
    QCOMPARE(rows.first().at(2).toStringList(), QStringList());
    QCOMPARE(statusSpy.last().first().toString(), QStringLiteral("Not found"));
    QCOMPARE(errors.count(), 0);
}

void tst_WebRequests::colnectDetailEndToEnd()
{
    auto host = newHost(fixture());
    QSignalSpy rows(host.get(), &Script::searchResult);
    host->setNameAndCode(QStringLiteral("coin"), QString(), QStringLiteral("Colnect"), QStringLiteral("coins"),
                         QStringLiteral("English"));
    QVERIFY(rows.wait(60000));
    QCOMPARE(rows.first().at(2).toStringList(), QStringList({"42", "43"}));

    QSignalSpy block(host.get(), &Script::blockInterface);
    host->addWebId(QStringLiteral("42"));
    // A retrying compare is used because the two blockInterface emissions, true and then false,
    // arrive some time after addWebId.
    QTRY_COMPARE_WITH_TIMEOUT(block.count(), 2, 60000);
    QCOMPARE(block.at(0).first().toBool(), true);
    QCOMPARE(block.at(1).first().toBool(), false);
    // rowsData keeps the detail cells in order, with empty strings where cells are blank,
    // including a sixth cell "extra".
    QCOMPARE(host->rowsData(), QStringList({"Coin of 1999", "", "Animals", "", "", "extra"}));
    const presStruct pres = host->getPres();
    QCOMPARE(pres.fields.value(QStringLiteral("Title")), QStringLiteral("Coin of 1999"));
    QCOMPARE(pres.fields.value(QStringLiteral("Country")), QStringLiteral("Fr&ance"));
    QCOMPARE(pres.fields.value(QStringLiteral("Themes")), QStringLiteral("Animals"));
    // Several description lines are joined with a newline.
    QCOMPARE(pres.fields.value(QStringLiteral("Description")), QStringLiteral("first\nsecond"));
    QCOMPARE(pres.fields.value(QStringLiteral("Links")),
             QStringLiteral("Colnect(coins)(English):") + m_server.url(QStringLiteral("/colnect/item/42")).toString());
    QCOMPARE(pres.images.size(), 2);
    QCOMPARE(colourOf(pres.images.at(1)), QColor(Qt::blue));
    // The item page came through the redirection with the browser's name.
    bool sawPage = false;
    // If the page was fetched more than once, the last matching request decides sawPage.
    for (const auto& r : m_server.requests())
        if (r.path == "/colnect/en/coins/coin/42")
            sawPage = r.headers.value("user-agent") == "MyOwnBrowser 1.0";
    QVERIFY(sawPage);

    // Cells a, b, null, c.
    m_server.route("GET", "/colnect/detail/7", body("[\"a\",\"b\",null,\"c\"]"));
    host->addWebId(QStringLiteral("7"));
    // Four emissions in all: each detail adds its own true-then-false pair.
    QTRY_COMPARE_WITH_TIMEOUT(block.count(), 4, 60000);
    // The JSON null cell comes out as an empty string in its place.
    QCOMPARE(host->rowsData(), QStringList({"a", "b", "", "c"}));
}

void tst_WebRequests::setFieldsRules()
{
    auto host = newHost(fixture());
    host->setNameAndCode(QStringLiteral("coin"), QString(), QStringLiteral("Colnect"), QStringLiteral("coins"),
                         QStringLiteral("English"));
    QSignalSpy rows(host.get(), &Script::searchResult);
    QVERIFY(rows.wait(60000));
    QSignalSpy detail(host.get(), &Script::blockInterface);
    host->addWebId(QStringLiteral("42")); // the item whose page the steps below fetch
    QTRY_COMPARE_WITH_TIMEOUT(detail.count(), 2, 60000);
    // Clearing the requests here means the checks below count only what setFields fetches.
    m_server.clearRequests();

    // Country and Themes given, no Description or Watermark: no page is fetched.
    QVariantMap delivered{{"Title", "a\\b"}, {"Country", "X"}, {"Themes", "Y"}};
    QSignalSpy block(host.get(), &Script::blockInterface);
    QSignalSpy closed(host.get(), &Script::fieldsClose);
    // The title holds one backslash (a\b), which setFields removes to give "ab".
    host->setFields(delivered, m_server.url().toString() + QStringLiteral("/pics\\/a.png"), QString());
    // The count is checked without waiting: setFields emits blockInterface before it returns.
    QCOMPARE(block.count(), 1);
    QCOMPARE(closed.count(), 0); // outside the list mode only blockInterface
    presStruct pres = host->getPres();
    QCOMPARE(pres.fields.value(QStringLiteral("Title")), QStringLiteral("ab"));
    QCOMPARE(m_server.requests().size(), 1); // only the picture, with its "\/" as "-"
    QCOMPARE(m_server.requests().first().path, QByteArray("/pics-a.png"));
    QCOMPARE(pres.images.size(), 0); // no such picture on the server

    // The item page fills what is missing; a delivered Description is kept.
    m_server.clearRequests();
    // With only a Description delivered, the item page supplies Country and Themes, while the
    // delivered non-empty Description is kept. No Watermark key is added.
    host->setFields(QVariantMap{{"Description", "given"}}, m_server.url(QStringLiteral("/pics/a.png")).toString(),
                    QString());
    pres = host->getPres();
    QCOMPARE(pres.fields.value(QStringLiteral("Country")), QStringLiteral("Fr&ance"));
    QCOMPARE(pres.fields.value(QStringLiteral("Themes")), QStringLiteral("Birds, Fish"));
    QCOMPARE(pres.fields.value(QStringLiteral("Description")), QStringLiteral("given"));
    QVERIFY(!pres.fields.contains(QStringLiteral("Watermark")));
    QCOMPARE(pres.images.size(), 1);

    // The setters store page values directly. An empty description list follows a non-empty one,
    // and setWatermark takes a null QVariant, which exercises their empty inputs before setFields
    // runs the page step.
    host->setTheme(QStringList{"a", "b", "c"});
    host->setDescription(QStringList{"<dd>x<br />y</dd>"});
    host->setDescription(QStringList());
    host->setWatermark(QVariant());
    host->setFields(QVariantMap{{"Country", ""}, {"Themes", ""}, {"Description", ""}, {"Watermark", ""}}, QString(),
                    QString());
    // The page step ran again and replaced themes and description from the page.
    QCOMPARE(host->getPres().fields.value(QStringLiteral("Themes")), QStringLiteral("Birds, Fish"));

    // The page values themselves.
    host->setRequest(QStringLiteral("x"), QStringLiteral("U"), QStringLiteral("y"));
    QCOMPARE(host->getLinks(QStringLiteral("42")), QStringLiteral("Colnect(coins)(English):U42"));
}

void tst_WebRequests::itemPageRules()
{
    auto host = newHost(fixture());
    // Page values straight from the setters.
    host->setTheme(QStringList{"a", "b", "c"});
    // The watermark expected below, "w1\n2", is this setter's text with its raw newline dropped
    // and <br /> turned into a newline.
    host->setDescription(QStringList{"<dd>x<br />y</dd>", "ignored"});
    host->setWatermark(QStringList{"w\n1<br />2"});
    host->setCountry(QStringLiteral("<b>Fr</b>ance"));
    m_server.route("GET", "/noredirect", body("<span class=\"country\">Nowhere</span>"));
    // This route answers at once with a country span and no redirect, so even a readable page is
    // not kept.
    host->getCountry(m_server.url(QStringLiteral("/noredirect")).toString());
    QCOMPARE(host->getHtmlPage(), QString()); // no Location: no page
    // An empty address also leaves the page empty.
    host->getCountry(QString());
    QCOMPARE(host->getHtmlPage(), QString());
    // The fixture's item route leads to a page containing the country span, and getHtmlPage keeps
    // that page.
    host->getCountry(m_server.url(QStringLiteral("/colnect/item/42")).toString());
    QVERIFY(host->getHtmlPage().contains(QLatin1String("class=\"country\"")));
    // Themes was delivered non-empty and is kept as "t"; Description and Watermark were delivered
    // empty and are filled, the description from the page.
    host->setFields(QVariantMap{{"Description", ""}, {"Watermark", ""}, {"Country", "c"}, {"Themes", "t"}}, QString(), QString());
    const presStruct pres = host->getPres();
    QCOMPARE(pres.fields.value(QStringLiteral("Description")), QStringLiteral("first\nsecond"));
    QCOMPARE(pres.fields.value(QStringLiteral("Watermark")), QStringLiteral("w1\n2"));
    QCOMPARE(pres.fields.value(QStringLiteral("Themes")), QStringLiteral("t"));
}

void tst_WebRequests::emptySearchAddressLeavesTheDetailIntact()
{
    ParserFileWriter w = fixture();
    // Rewrites part 1 of the Colnect section so setRequest gets an empty search address while the
    // item and detail addresses stay on the server.
    for (auto& s : w.sections)
        if (s.name == QLatin1String("Colnect"))
            s.parts[1] = QStringLiteral("PTools.setRequest('', '%1', '%2');")
                             .arg(m_server.url(QStringLiteral("/colnect/item/")).toString(),
                                  m_server.url(QStringLiteral("/colnect/detail/")).toString());
    auto host = newHost(w);
    QSignalSpy rows(host.get(), &Script::searchResult);
    host->setNameAndCode(QStringLiteral("coin"), QString(), QStringLiteral("Colnect"), QStringLiteral("coins"),
                         QStringLiteral("English"));
    // With an empty search address no request is sent at all, and no rows are emitted.
    QVERIFY(m_server.requests().isEmpty());
    QSignalSpy block(host.get(), &Script::blockInterface);
    host->addWebId(QStringLiteral("42"));
    // addWebId still fetches the detail through the detail address set above.
    QTRY_COMPARE_WITH_TIMEOUT(block.count(), 2, 60000);
    QCOMPARE(rows.count(), 0);
    QCOMPARE(host->getPres().fields.value(QStringLiteral("Title")), QStringLiteral("Coin of 1999"));
    QCOMPARE(host->resImage(), QString());
}

void tst_WebRequests::picturesOnlyFromWholeReplies()
{
    LocalHttpServer::Response slow = body(FixtureSites::png(Qt::green));
    slow.delayMs = 1500; // past the scaled 30 s
    m_server.route("GET", "/pics/slow.png", slow);
    m_server.route("GET", "/pics/error.png", body(FixtureSites::png(Qt::green), 500));
    // The picture is 64 pixels so that a cut after 40 bytes leaves an incomplete file.
    LocalHttpServer::Response cut = body(FixtureSites::png(Qt::green, 64));
    cut.cutAfter = 40;
    m_server.route("GET", "/pics/cut.png", cut);
    auto host = newHost(fixture());
    // At scale 0.01 the 30 s picture wait lasts 300 ms, shorter than the 1500 ms delay, so the
    // slow picture times out.
    CNetWait::setTimeScale(0.01);
    host->getImg(m_server.url(QStringLiteral("/pics/slow.png")).toString());
    // Restored at once, so the fetches below get full time and fail only because of their own
    // replies.
    CNetWait::setTimeScale(1.0);
    for (const char* path : {"/pics/error.png", "/pics/cut.png"})
        host->getImg(m_server.url(QString::fromLatin1(path)).toString());
    host->getImg(QStringLiteral("not even an address"));
    // None of the timed-out, 500, cut or malformed-address fetches adds a picture.
    QCOMPARE(host->getPres().images.size(), 0);
    host->getImg2(m_server.url(QStringLiteral("/pics/b.png")).toString());
    // One good reply through getImg2 shows that the picture list itself works.
    QCOMPARE(host->getPres().images.size(), 1);
}

void tst_WebRequests::thumbnails()
{
    LocalHttpServer::Response slow = body(FixtureSites::png(Qt::green));
    slow.delayMs = 1000; // past the scaled 5 s
    m_server.route("GET", "/pics/slowthumb.png", slow);
    auto host = newHost(fixture());
    // At scale 0.02 the 5 s thumbnail wait lasts 100 ms, well under the 1000 ms delay, so a null
    // pixmap is expected.
    CNetWait::setTimeScale(0.02);
    QVERIFY(host->getImagePixmap(m_server.url(QStringLiteral("/pics/slowthumb.png")).toString()).isNull());
    CNetWait::setTimeScale(1.0);
    // This path also gives a null pixmap.
    QVERIFY(host->getImagePixmap(m_server.url(QStringLiteral("/pics/error-none.png")).toString()).isNull());
    const QPixmap ok = host->getImagePixmap(m_server.url(QStringLiteral("/pics/thumb1.png")).toString());
    // A good reply gives a non-null 4×4 pixmap.
    QCOMPARE(ok.size(), QSize(4, 4));
}

void tst_WebRequests::picturesArriveUpright_data()
{
    QTest::addColumn<int>("orientation");
    // Values 6 and 3 need the picture turned before it is shown; 0 records no orientation, so the
    // picture must come through unchanged.
    QTest::newRow("phone held upright (orientation 6)") << 6;
    QTest::newRow("camera upside down (orientation 3)") << 3;
    QTest::newRow("no orientation recorded") << 0;
}

// A camera's photo reaches the item and the result list as a viewer shows it, not lying as the
// sensor took it.
void tst_WebRequests::picturesArriveUpright()
{
    QFETCH(int, orientation);
    namespace PictureFiles = ZRTest::PictureFiles;
    // The reference picture has distinct quarters, so a wrong turn or flip shows up as quarters
    // out of place.
    const QImage shown = PictureFiles::fourQuarters(QSize(64, 48));
    m_server.route("GET", "/pics/photo.jpg", body(PictureFiles::jpegWithOrientation(shown, orientation)));
    const QString address = m_server.url(QStringLiteral("/pics/photo.jpg")).toString();
    auto host = newHost(fixture());
    host->getImg(address);
    QCOMPARE(host->getPres().images.size(), 1);
    // Both routes are checked: the item picture loaded by getImg, and the thumbnail from
    // getImagePixmap.
    const QImage pictures[] = {host->getPres().images.first(), host->getImagePixmap(address).toImage()};
    for (const QImage& picture : pictures) {
        QCOMPARE(picture.size(), shown.size());
        // quartersDiffer returns an empty string when every quarter matches, and otherwise a
        // description that becomes the failure message.
        const QString differences = PictureFiles::quartersDiffer(picture);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }
}

void tst_WebRequests::localAddressesReadNothing()
{
    ZRTest::TestFolders folders;
    // A real local file gives the test a file: URL whose contents must never appear anywhere.
    const QString path = folders.path(QStringLiteral("hostname"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("LOCALSECRET");
    f.close();
    const QString fileUrl = QUrl::fromLocalFile(path).toString();

    ParserFileWriter w = fixture();
    for (auto& s : w.sections)
        if (s.name == QLatin1String("Colnect"))
            s.parts[1] = QStringLiteral("PTools.setRequest('%1', '%1', '%1');").arg(fileUrl);
    auto host = newHost(w);
    QSignalSpy rows(host.get(), &Script::searchResult);
    host->setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QStringLiteral("coins"),
                         QStringLiteral("English"));
    // The search still ends with a searchResult signal, and no picture address comes from the
    // file.
    QVERIFY(rows.wait(60000));
    QCOMPARE(host->resImage(), QString());

    LocalHttpServer::Response toFile;
    // The server answers this route with a redirect to the file URL, which must not be followed.
    toFile.redirectTo = fileUrl.toUtf8();
    m_server.route("GET", "/colnect/item/99", toFile);
    host->getCountry(m_server.url(QStringLiteral("/colnect/item/99")).toString());
    QCOMPARE(host->getHtmlPage(), QString());
    host->getImg(fileUrl);
    QCOMPARE(host->getPres().images.size(), 0);
    // "1" is the same result the rating gives for an empty address or a page without a rating.
    QCOMPARE(host->getRating(fileUrl), QStringLiteral("1"));
}

void tst_WebRequests::requestsPrintNothing()
{
    g_log.clear();
    // Every Qt message from here on lands in g_log until the old handler is restored.
    g_previous = qInstallMessageHandler(captureLog);
    {
        auto host = newHost(fixture());
        QSignalSpy rows(host.get(), &Script::searchResult);
        host->setNameAndCode(QStringLiteral("Some Book"), QString(), QStringLiteral("Amazon"), QStringLiteral("Books"),
                             QStringLiteral("English"));
        // Return values are ignored: a slow reply must not fail this test, which checks only the
        // log.
        rows.wait(60000);
        QSignalSpy closed(host.get(), &Script::fieldsClose);
        host->addWebId(QStringLiteral("B001"));
        closed.wait(60000);
        host->setNameAndCode(QStringLiteral("First"), QString(), QStringLiteral("TestSite"), QStringLiteral("books"),
                             QStringLiteral("English"));
        rows.wait(60000);
        host->addWebId(QStringLiteral("1"));
        closed.wait(60000);
    }
    // Restored before the comparison, so no later output is captured.
    qInstallMessageHandler(g_previous);
    // Requests and replies are the program's normal work: nothing of them is printed.
    QCOMPARE(g_log, QStringList());
}

// Each host is destroyed while its request is still out. The 300 ms replies then arrive with no
// host, and the test passes if that causes no crash.
void tst_WebRequests::hostDeletedWithRequestsOut()
{
    LocalHttpServer::Response slow = body("[]");
    slow.delayMs = 300;
    m_server.route("GET", "/colnect/search", slow);
    m_server.route("GET", "/site/search", slow);
    {
        auto host = newHost(fixture());
        host->setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QStringLiteral("coins"),
                             QStringLiteral("English"));
    }
    {
        auto host = newHost(fixture());
        host->setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("TestSite"), QStringLiteral("books"),
                             QStringLiteral("English"));
        // The second host waits until the server has recorded a request, so the request is
        // certainly in flight when the host goes.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requests().isEmpty(), 60000);
    }
    // 500 ms is longer than the 300 ms delay, so the late replies arrive before the test ends.
    QTest::qWait(500); // the late replies find no host
}

void tst_WebRequests::onlyTheNewestSearchFillsTheList_data()
{
    // Each row gives a parser section, its index, the route to intercept, the fixture answer file
    // and a name that file lists.
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("listed"); // a name in the fixture's answer
    QTest::newRow("web page") << "TestSite" << "books" << QByteArray("/site/search") << "site-search.html"
                              << "First Book";
    QTest::newRow("product service") << "Amazon" << "Books" << QByteArray("/amazon/search") << "amazon-list.xml"
                                     << "First Book";
    QTest::newRow("collectors' service") << "Colnect" << "coins" << QByteArray("/colnect/search")
                                         << "colnect-search.json" << "Coin of 1999";
}

// The person typed a second search before the first one was answered: the first answer, even
// when it comes back first, must not reach the list.
void tst_WebRequests::onlyTheNewestSearchFillsTheList()
{
    QFETCH(QString, parser);
    QFETCH(QString, index);
    QFETCH(QByteArray, path);
    QFETCH(QString, file);
    QFETCH(QString, listed);
    const QByteArray fresh = ParserFileWriter::fixtureFile(file, m_server.url()).trimmed();
    // The stale answer is the fresh one with the listed name replaced, so the rows show which
    // answer reached the list.
    QByteArray stale = fresh;
    stale.replace(listed.toUtf8(), "Stale answer");
    // If the name were missing, both answers would be equal and the test could not tell them
    // apart.
    QVERIFY(stale != fresh);
    m_server.route("GET", path, [fresh, stale](const LocalHttpServer::Request& r) {
        // The handler picks its answer by the search text in the request target.
        const bool older = r.target.contains("Older");
        LocalHttpServer::Response answer = body(older ? stale : fresh);
        // The page loader needs the type; the services' readers ignore it.
        answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        // The older answer waits long enough for the newer search to start first.
        answer.delayMs = older ? 600 : 1200;
        return answer;
    });
    const auto askedFor = [this](const char* name) {
        for (const auto& r : m_server.requests())
            if (r.target.contains(name))
                return true;
        return false;
    };
    auto host = newHost(fixture());
    QSignalSpy rows(host.get(), &Script::searchResult);
    QSignalSpy received(&m_server, &LocalHttpServer::requestReceived);
    host->setNameAndCode(QStringLiteral("Older"), QString(), parser, index, QStringLiteral("English"));
    // Waiting until the server has received the older request ensures it is in flight before the
    // newer search replaces it.
    QVERIFY(received.wait(60000));
    QVERIFY(askedFor("Older"));
    host->setNameAndCode(QStringLiteral("Newer"), QString(), parser, index, QStringLiteral("English"));
    QTRY_VERIFY_WITH_TIMEOUT(askedFor("Newer"), 60000);
    // The newer answer is the slower one: an older answer let through would be here before it.
    QTRY_VERIFY_WITH_TIMEOUT(!rows.isEmpty() && rows.last().at(1).toStringList().contains(listed), 60000);
    // Exactly one emission: the older answer was dropped, not shown and then replaced.
    QCOMPARE(rows.count(), 1);
}

void tst_WebRequests::unreadableAnswers_data()
{
    QTest::addColumn<QString>("parser");
    QTest::addColumn<bool>("search");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("answer");
    // A sign-in page that is valid HTML but contains no item, used for web and service routes
    // alike.
    const QByteArray signIn = "<html><body><h1>Sign in</h1><p>Your session has ended.<br></p></body></html>";
    QTest::newRow("web page detail without the item") << "TestSite" << false << QByteArray("/site/item/1") << signIn;
    QTest::newRow("product detail without the item")
        << "Amazon" << false << QByteArray("/amazon/lookup")
        << QByteArray("<?xml version=\"1.0\"?><ItemLookupResponse><Items/></ItemLookupResponse>");
    QTest::newRow("product detail that is no XML") << "Amazon" << false << QByteArray("/amazon/lookup") << signIn;
    QTest::newRow("product detail, empty body") << "Amazon" << false << QByteArray("/amazon/lookup") << QByteArray();
    QTest::newRow("product search that is no XML") << "Amazon" << true << QByteArray("/amazon/search") << signIn;
    QTest::newRow("product search cut short")
        << "Amazon" << true << QByteArray("/amazon/search")
        << ParserFileWriter::fixtureFile(QStringLiteral("amazon-list.xml"), QUrl()).left(300);
}

// An answer that came but from which the parser read nothing at all ends with its own message:
// a search in no rows and that message, never "Not found"; a detail as a failure, never as an
// item with every value empty.
void tst_WebRequests::unreadableAnswers()
{
    QFETCH(QString, parser);
    QFETCH(bool, search);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, answer);
    // The message must match exactly; "Not found" or an empty status fails the test.
    const QString unreadable = QStringLiteral("The catalogue's answer could not be read.");
    LocalHttpServer::Response r = body(answer);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    m_server.route("GET", path, r);
    auto host = newHost(fixture());
    QSignalSpy rows(host.get(), &Script::searchResult);
    QSignalSpy status(host.get(), &Script::statusMes);
    QSignalSpy done(host.get(), &Script::blockInterface);
    QSignalSpy failed(host.get(), &Script::detailFailed);
    if (search) {
        host->setNameAndCode(QStringLiteral("Fox"), QString(), parser, QStringLiteral("Books"),
                             QStringLiteral("English"));
        // The status message may already have been emitted, so the count is checked before
        // waiting.
        QVERIFY(!status.isEmpty() || status.wait(60000));
        QCOMPARE(status.last().first().toString(), unreadable);
        // The search still emits one searchResult, with no ids.
        QCOMPARE(rows.count(), 1);
        QVERIFY(rows.first().at(2).toStringList().isEmpty());
    } else {
        // setTypeOperation selects the parser section without searching, so addWebId goes straight
        // to the detail.
        host->setTypeOperation(parser);
        host->addWebId(QStringLiteral("1"));
        QVERIFY(failed.count() == 1 || failed.wait(60000));
        QCOMPARE(failed.first().first().toString(), unreadable);
        // Every blockInterface emission must carry true; a false one would have reported the item
        // as ready.
        for (const QList<QVariant>& signal : qAsConst(done))
            QVERIFY2(signal.first().toBool(), "the host said the item was ready");
        QVERIFY(host->getPres().fields.isEmpty());
    }
    // The last request shows the answer came from the overridden route, not from a failure before
    // sending.
    QCOMPARE(m_server.requests().last().path, path);
}

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include
// supplies the meta-object for the Q_OBJECT class declared in this file.
QTEST_MAIN(tst_WebRequests)
#include "tst_webrequests.moc"
