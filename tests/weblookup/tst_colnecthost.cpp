/*
 * Runs the Colnect part of Script against a local HTTP server that is loaded with the
 * ColnectFixture routes. Each test builds a fresh host from the fixture parser and starts a sync
 * with setSyncColnect. It then watches what the host emits: checkLinks, progress, blockInterface,
 * messageSuccessful and error. The test answers checkLinks with setCheckedLink, which chooses the
 * ids whose details are fetched. The server, the settings and the data file are shared by every
 * test, and init restores the routes and the wait scale before each one. Other tests cover link
 * keys, field lists and the static reply splitters.
 */
#include "appsettings.h"
#include "colnectfixture.h"
#include "datafile.h"
#include "fixturesites.h"
#include "localhttpserver.h"
#include "netwait.h"
#include "parserfile.h"
#include "parserfilewriter.h"
#include "script.h"

#include <QtTest>

#include <memory>

using ColnectFixture::body;
using ColnectFixture::listReply;
using ZRTest::LocalHttpServer;
using ZRTest::ParserFileWriter;

namespace {

using Reports = QList<QPair<int, QString>>;

// Turns each captured progress emission into a (percent, text) pair, with argument 0 as an int and
// argument 1 as a string, so a whole run can be compared with one Reports value.
Reports reportsOf(const QSignalSpy& spy)
{
    Reports out;
    for (const auto& args : spy)
        out.append({args.at(0).toInt(), args.at(1).toString()});
    return out;
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data fills the rows that its namesake
// then reads with QFETCH.
class tst_ColnectHost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void listAndLoopProgress_data();
    void listAndLoopProgress();
    void abortEndsAfterTheCurrentEntry();
    void listKindAndRequest();
    void failedListRequestIsAnError_data();
    void failedListRequestIsAnError();
    void inListModeFieldsCloseComesFirst();
    void overdueEntryIsNotCreditedToTheNext();
    void itemKeys_data();
    void itemKeys();
    void fieldList_data();
    void fieldList();
    void replySplitting_data();
    void replySplitting();

private:
    // Each call parses the fixture parser again and gives a new Script, so no state from one host
    // reaches the next.
    std::unique_ptr<Script> newHost();
    // Routes only login "bob" with kind "collection"; a test that uses another login, such as
    // alice, relies on the routes that the fixture installs.
    void serveList(const QStringList& ids) { m_server.route("GET", "/colnect/list/bob/collection", body(listReply(ids))); }

    // Started once in initTestCase and kept for the whole run; init re-installs its fixture routes
    // before every test.
    LocalHttpServer m_server;
    std::unique_ptr<CAppSettings> m_settings;
    // Built once from m_settings, and handed to every Script that newHost creates.
    std::unique_ptr<CDataFile> m_file;
};

void tst_ColnectHost::initTestCase()
{
    // Registers the reply pointer type as a metatype so it can travel through queued connections
    // and QVariant, which is what signal spies use.
    qRegisterMetaType<QNetworkReply*>();
    QVERIFY(m_server.start());
    m_settings.reset(new CAppSettings);
    // The settings must exist before the data file, because the file is given their pointer.
    m_file.reset(new CDataFile(nullptr, m_settings.get(), false));
}

void tst_ColnectHost::init()
{
    // Restores the normal wait scale before every test, because overdueEntryIsNotCreditedToTheNext
    // shrinks it, and a failed check there returns before its own reset runs.
    CNetWait::setTimeScale(1.0);
    // Re-installs the default routes so that a route replaced by an earlier test, such as the "[
    // ]" list or the slow detail, does not carry over.
    ColnectFixture::install(m_server);
    // The same site address that itemKeys_data builds its links from.
    m_settings->colnectSiteUrl = QStringLiteral("https://colnect.example");
}

std::unique_ptr<Script> tst_ColnectHost::newHost()
{
    scriptStruct parser;
    // The parser text comes from the writer, aimed at this server's URL, so every request the
    // script makes lands on m_server.
    ParserFile::parse(ParserFileWriter::fixtureParser(m_server.url()).bytes(), parser);
    std::unique_ptr<Script> host(new Script(m_file.get()));
    host->setScript(parser);
    host->setTypeOperation(QStringLiteral("Colnect"));
    return host;
}

void tst_ColnectHost::listAndLoopProgress_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("fetch");
    QTest::addColumn<Reports>("expected");
    // Percent is the share of entries done, out of 100 and cut down to a whole number: for 3
    // entries, 1/3 gives 33 and 2/3 gives 66, not 67.
    QTest::newRow("4 entries, 1 held") << QStringList({"1", "2", "3", "4"}) << QStringList({"1", "2", "3"})
                                       << Reports({{0, "0/4"}, {25, "1/4"}, {50, "2/4"}, {75, "3/4"}, {100, "4/4"}});
    QTest::newRow("3 new") << QStringList({"1", "2", "3"}) << QStringList({"1", "2", "3"})
                           << Reports({{0, "0/3"}, {0, "0/3"}, {33, "1/3"}, {66, "2/3"}, {100, "3/3"}});
    // When nothing is checked, progress goes straight from 0/2 to 2/2, and no detail is fetched.
    QTest::newRow("all held") << QStringList({"1", "2"}) << QStringList()
                              << Reports({{0, "0/2"}, {100, "2/2"}, {100, "2/2"}});
}

void tst_ColnectHost::listAndLoopProgress()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, fetch);
    QFETCH(Reports, expected);
    serveList(list);
    auto host = newHost();
    QSignalSpy progress(host.get(), &Script::progress);
    QSignalSpy success(host.get(), &Script::messageSuccessful);
    QStringList delivered;
    QStringList fetchedTitles;
    // The answer is given from inside the signal: the ids in fetch are marked as checked, and only
    // those get their details loaded.
    connect(host.get(), &Script::checkLinks, host.get(), [&](const QStringList& ids) {
        delivered = ids;
        host->setCheckedLink(fetch);
    });
    // Fires once for each fetched entry; reading the Title shown at that moment records which
    // entry was just loaded, in order.
    connect(host.get(), &Script::blockInterface, host.get(), [&](bool blocked) {
        QVERIFY(!blocked); // list mode never blocks the window per entry
        fetchedTitles << host->getPres().fields.value(QStringLiteral("Title"));
    });
    // The final false asks for the "collection" list; listKindAndRequest shows that true gives
    // "wish_list".
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QStringLiteral("English"),
                         QStringLiteral("bob"), false);
    QVERIFY(success.wait(60000));
    QCOMPARE(delivered, list);
    QCOMPARE(reportsOf(progress), expected);
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toString(), QStringLiteral("Synchronization was successful"));
    QStringList wanted;
    // The fixture gives each detail the title "Coin <id>", so the titles must match the checked
    // ids in the same order.
    for (const QString& id : fetch)
        wanted << QStringLiteral("Coin ") + id;
    QCOMPARE(fetchedTitles, wanted);
}

void tst_ColnectHost::abortEndsAfterTheCurrentEntry()
{
    serveList({"1", "2", "3", "4"});
    auto host = newHost();
    QSignalSpy progress(host.get(), &Script::progress);
    QSignalSpy success(host.get(), &Script::messageSuccessful);
    int fetched = 0;
    // Every listed id is marked as checked, so without the abort all four entries would be
    // fetched.
    connect(host.get(), &Script::checkLinks, host.get(), [&](const QStringList& ids) { host->setCheckedLink(ids); });
    connect(host.get(), &Script::blockInterface, host.get(), [&](bool) {
        // The abort comes from inside the handler of entry 2, so that entry still completes, no
        // further entry is fetched, and the run still ends with the success message.
        if (++fetched == 2)
            host->abort();
    });
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QStringLiteral("bob"), false);
    QVERIFY(success.wait(60000));
    QCOMPARE(fetched, 2);
    // Progress jumps from 1/4 straight to 4/4: the end of the run reports the full count whether
    // or not every entry was fetched.
    QCOMPARE(reportsOf(progress), Reports({{0, "0/4"}, {0, "0/4"}, {25, "1/4"}, {100, "4/4"}}));
}

void tst_ColnectHost::listKindAndRequest()
{
    auto host = newHost();
    QSignalSpy checks(host.get(), &Script::checkLinks);
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QStringLiteral("English"),
                         QStringLiteral("alice"), true);
    QCOMPARE(host->typeCollect(), QStringLiteral("wish_list"));
    QCOMPARE(host->login(), QStringLiteral("alice"));
    QVERIFY(checks.wait(60000));
    // The fixture answers alice's lists with ids 42 and 43, and the last request shows the kind in
    // the path.
    QCOMPARE(checks.first().first().toStringList(), QStringList({"42", "43"}));
    QCOMPARE(m_server.requests().last().target, QByteArray("/colnect/list/alice/wish_list"));
    // Calling again on the same host with false switches the kind back to "collection".
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QStringLiteral("English"),
                         QStringLiteral("alice"), false);
    QCOMPARE(host->typeCollect(), QStringLiteral("collection"));
    QVERIFY(checks.wait(60000));
    QCOMPARE(m_server.requests().last().target, QByteArray("/colnect/list/alice/collection"));

    // An empty list the script still reports: 0/0 with 0, never a cast of NaN.
    QSignalSpy progress(host.get(), &Script::progress);
    QSignalSpy success(host.get(), &Script::messageSuccessful);
    // From here on, every checkLinks gets an empty selection, so no detail is fetched.
    connect(host.get(), &Script::checkLinks, host.get(), [&](const QStringList&) { host->setCheckedLink({}); });
    // "[ ]" is not the service's "[]": the script reads it and reports no entries.
    m_server.route("GET", "/colnect/list/bob/collection", body("[ ]"));
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QStringLiteral("bob"), false);
    QVERIFY(success.wait(60000));
    // With no entries, the percent stays 0 rather than coming from a division by zero, and the end
    // still reports 100.
    QCOMPARE(reportsOf(progress), Reports({{0, "0/0"}, {0, "0/0"}, {100, "0/0"}}));
}

void tst_ColnectHost::failedListRequestIsAnError_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A non-200 status fails even when the body is a well-formed list.
    QTest::newRow("server error") << listReply({"1"}) << 500 << "Unable to connect and get data!";
    QTest::newRow("not found") << QByteArray("[]") << 404 << "Unable to connect and get data!";
    // Only the exact body "[]" with status 200 counts as an empty list; other texts, and an empty
    // body, are taken as a wrong login.
    QTest::newRow("empty list") << QByteArray("[]") << 200 << "List is empty";
    QTest::newRow("unknown user") << QByteArray("Collector Not Found") << 200 << "Wrong login";
    QTest::newRow("no") << QByteArray("No such list") << 200 << "Wrong login";
    QTest::newRow("empty reply") << QByteArray() << 200 << "Wrong login";
}

// An error must stop the run before any checkLinks or progress is emitted.
void tst_ColnectHost::failedListRequestIsAnError()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, message);
    m_server.route("GET", "/colnect/list/bob/collection", body(reply, status));
    auto host = newHost();
    QSignalSpy errors(host.get(), &Script::error);
    QSignalSpy checks(host.get(), &Script::checkLinks);
    QSignalSpy progress(host.get(), &Script::progress);
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QStringLiteral("bob"), false);
    QVERIFY(errors.wait(60000));
    QCOMPARE(errors.first().first().toString(), message);
    QCOMPARE(checks.count(), 0);
    QCOMPARE(progress.count(), 0);
}

void tst_ColnectHost::inListModeFieldsCloseComesFirst()
{
    serveList({"7"});
    auto host = newHost();
    QStringList order;
    connect(host.get(), &Script::fieldsClose, host.get(), [&] { order << QStringLiteral("fieldsClose"); });
    connect(host.get(), &Script::blockInterface, host.get(),
            [&](bool b) { order << (b ? QStringLiteral("blockInterface(true)") : QStringLiteral("blockInterface(false)")); });
    connect(host.get(), &Script::checkLinks, host.get(), [&](const QStringList& ids) { host->setCheckedLink(ids); });
    QSignalSpy success(host.get(), &Script::messageSuccessful);
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QStringLiteral("bob"), false);
    QVERIFY(success.wait(60000));
    // With one entry, fieldsClose comes first and blockInterface(true) never comes, so the window
    // is never blocked in list mode.
    QCOMPARE(order, QStringList({"fieldsClose", "blockInterface(false)"}));
}

void tst_ColnectHost::overdueEntryIsNotCreditedToTheNext()
{
    serveList({"1", "2"});
    LocalHttpServer::Response slow = body("[\"Late\",\"\",\"\",\"\"]");
    // 600 ms is longer than the scaled 150 ms entry wait, so entry 1 times out and the host moves
    // on to entry 2.
    slow.delayMs = 600;
    m_server.route("GET", "/colnect/detail/1", slow);
    CNetWait::setTimeScale(0.005); // the 30 s entry wait becomes 150 ms
    auto host = newHost();
    QStringList titles;
    connect(host.get(), &Script::blockInterface, host.get(),
            [&](bool) { titles << host->getPres().fields.value(QStringLiteral("Title")); });
    connect(host.get(), &Script::checkLinks, host.get(), [&](const QStringList& ids) { host->setCheckedLink(ids); });
    QSignalSpy success(host.get(), &Script::messageSuccessful);
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QStringLiteral("bob"), false);
    QVERIFY(success.wait(60000));
    // The late reply of entry 1 has nobody waiting for it, now or later.
    QTest::qWait(800);
    QCOMPARE(titles, QStringList({"Coin 2"}));
    // Restored here as well as in init, so tests that run after this one get the normal timing.
    CNetWait::setTimeScale(1.0);
}

void tst_ColnectHost::itemKeys_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("key");
    const QString site = QStringLiteral("https://colnect.example");
    // The rows show the item segment as the category less its last character: "coins" gives
    // "coin", "a+b" gives "a+", "(x" gives "(". A "Colnect(...)(...):" prefix before the address
    // is accepted.
    QTest::newRow("English page") << "coins" << "coins" << "Colnect(coins)(English):" + site + "/en/coins/coin/1234"
                                  << "1234";
    QTest::newRow("German page") << "coins" << "coins" << "Colnect(coins)(Deutsch):" + site + "/de/coins/coin/1234"
                                 << "1234";
    // Two links separated by a space give the key of the first one.
    QTest::newRow("first of two") << "coins" << "coins" << site + "/en/coins/coin/5 " + site + "/en/coins/coin/6"
                                  << "5";
    QTest::newRow("other category") << "coins" << "coins" << site + "/en/stamps/stamp/12" << "";
    QTest::newRow("other site") << "coins" << "coins" << "https://elsewhere.example/en/coins/coin/12" << "";
    // An X in the place of the dot in the host does not match.
    QTest::newRow("dot of the host is literal") << "coins" << "coins" << "https://colnectXexample/en/coins/coin/12"
                                                << "";
    // A three-letter language segment does not match; only the two-letter form does.
    QTest::newRow("three-letter language") << "coins" << "coins" << site + "/eng/coins/coin/12" << "";
    QTest::newRow("no number") << "coins" << "coins" << site + "/en/coins/coin/" << "";
    QTest::newRow("empty link") << "coins" << "coins" << "" << "";
    QTest::newRow("plus is literal") << "ab" << "a+b" << site + "/en/a+b/a+/77" << "77";
    QTest::newRow("plus does not repeat") << "ab" << "a+b" << site + "/en/aab/aa/77" << "";
    QTest::newRow("open parenthesis") << "px" << "(x" << site + "/en/(x/(/8" << "8";
    // The category is matched as literal text, even when it holds pattern characters; a long run
    // of 'a' followed by '!' must simply give no key.
    QTest::newRow("backtracking category") << "bt" << "(a+)+$" << site + "/en/" + QString(40, 'a') + "!/x/1" << "";
}

void tst_ColnectHost::itemKeys()
{
    QFETCH(QString, index);
    QFETCH(QString, category);
    QFETCH(QString, link);
    QFETCH(QString, key);
    auto host = newHost();
    // The map key is the index that setSyncColnect receives, and its value is the category that
    // links must contain.
    host->setParserListColnect(QVariantMap({{index, category}}));
    host->setSyncColnect(QStringLiteral("Colnect"), index, QString(), QString(), false);
    QCOMPARE(host->keyColnectLinks(link), key);
    // The expression follows a change of category.
    host->setParserListColnect(QVariantMap({{index, QStringLiteral("stamps")}}));
    // Changing only the map, with no new setSyncColnect, is enough for the next key lookup to use
    // the new category.
    QCOMPARE(host->keyColnectLinks(QStringLiteral("https://colnect.example/fr/stamps/stamp/3")), QStringLiteral("3"));
}

void tst_ColnectHost::fieldList_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("English keeps Name En") << "English" << QByteArray("[\"Name En\",\"Year\"]")
                                           << QStringList({"Name En", "Year", "Catalog Codes"});
    QTest::newRow("no language keeps it") << "" << QByteArray("[\"Name En\",\"Year\"]")
                                          << QStringList({"Name En", "Year", "Catalog Codes"});
    // For a language other than English, the first entry of the reply is dropped; the reply has
    // "Name En" twice, so one copy is left.
    QTest::newRow("other language drops the first") << "Deutsch" << QByteArray("[\"Name En\",\"Name En\"]")
                                                    << QStringList({"Name En", "Catalog Codes"});
    // Empty names in the reply are kept as empty entries.
    QTest::newRow("empty pieces kept") << "English" << QByteArray("[\"\",\"\"]")
                                       << QStringList({"", "", "Catalog Codes"});
}

void tst_ColnectHost::fieldList()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, fields);
    m_server.route("GET", "/colnect/fields/coins", body(reply));
    auto host = newHost();
    host->setLang(language);
    QSignalSpy done(host.get(), &Script::finishParserFieldColnect);
    host->setFieldsColnect(QStringLiteral("coins"));
    QVERIFY(done.wait(60000));
    QCOMPARE(host->listFields(), fields);
    // The key list is "NEW_SCRIPT;" followed by each field and a ';', for example "NEW_SCRIPT;Name
    // En;Year;Catalog Codes;".
    QCOMPARE(host->keyList(), QStringLiteral("NEW_SCRIPT;") + fields.join(QLatin1Char(';')) + QLatin1Char(';'));

    // A reply of 3 bytes changes nothing further: the list stays empty, no signal.
    m_server.route("GET", "/colnect/fields/coins", body("[1]"));
    host->setFieldsColnect(QStringLiteral("coins"));
    // Waits until the second request has reached the server, then gives the reply 100 ms to be
    // handled before checking that nothing was emitted.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() >= 2, 60000);
    QTest::qWait(100);
    QCOMPARE(done.count(), 1);
    // The field list is now empty.
    QCOMPARE(host->listFields(), QStringList());
}

void tst_ColnectHost::replySplitting_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("plain") << "[\"a\",\"b\"]" << QStringList({"a", "b"}) << QStringList({"a", "b"});
    // splitFieldList splits only on the quote-comma-quote sequence, so null stays inside one
    // piece, while splitDetailCells turns null into an empty cell.
    QTest::newRow("null between groups") << "[\"a\",null,\"b\"]" << QStringList({"a\",null,\"b"})
                                         << QStringList({"a", "", "b"});
    // Both "[]" and an empty reply give a single empty string from each splitter, not an empty
    // list.
    QTest::newRow("short") << "[]" << QStringList({""}) << QStringList({""});
    QTest::newRow("empty") << "" << QStringList({""}) << QStringList({""});
}

void tst_ColnectHost::replySplitting()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, cells);
    QCOMPARE(Script::splitFieldList(reply), fields);
    QCOMPARE(Script::splitDetailCells(reply), cells);
}

QTEST_MAIN(tst_ColnectHost)
#include "tst_colnecthost.moc"
