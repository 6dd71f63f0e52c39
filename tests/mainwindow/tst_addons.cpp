// Parser-file and card-template downloads against a local add-on server, the card-template menu,
// and the update check.
#include "mainwindowfixture.h"

#include "addonlists.h"
#include "cprogressdialog.h"
#include "diskutils.h"
#include "itempreview.h"
#include "localhttpserver.h"
#include "modalanswerer.h"
#include "netwait.h"
#include "parserfilewriter.h"
#include "statuswidget.h"

#include <QAction>
#include <QActionGroup>
#include <QDirIterator>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

using namespace ZRTest;
using Response = LocalHttpServer::Response;
// Registers Response with the meta-type system, so that QTest::addColumn<Response> and QFETCH can
// carry whole server answers through the data-driven tests below.
Q_DECLARE_METATYPE(ZRTest::LocalHttpServer::Response)

namespace {

// A plain answer with the given body; every other field keeps Response's defaults, which the tests
// treat as a successful reply.
Response ok(const QByteArray& body)
{
    Response r;
    r.body = body;
    return r;
}

// An error reply that still carries an HTML body, so a test shows that a page with content is not
// taken for a list or a file just because it has bytes.
Response status(int code)
{
    Response r;
    r.status = code;
    r.body = "<html>error page</html>";
    return r;
}

// Builds a parser file with one entry of two sections; only the version and name vary. Tests
// compare the stored file byte for byte with a fresh call, so equal arguments must give equal
// bytes.
QByteArray parserBytes(const QString& version, const QString& name = QStringLiteral("Parsers"))
{
    ParserFileWriter writer;
    writer.version = version;
    writer.name = name;
    writer.add(QStringLiteral("Open Library"), {QStringLiteral("// search"), QStringLiteral("// detail")});
    return writer.bytes();
}

// A file that cannot be opened reads as an empty array, so comparing a missing file with expected
// content fails the comparison instead of aborting the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under a folder, relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are included so that a dot-file left over by a download also shows up and
    // breaks the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorted so that comparisons with literal lists do not depend on the order in which the
    // directory iterator walks the tree.
    files.sort();
    return files;
}

// Counts the rebuilds of the card-template menu: each adds a fresh "Default" entry.
class RebuildCounter : public QObject
{
public:
    // How many times an entry with the data "default" was added, that is, how often the menu was
    // built anew.
    int rebuilds = 0;
    // Watches the menu's ActionAdded events. Only the entry whose data is "default" counts, so a
    // rebuild with several templates still adds one. Returning false lets the menu handle every
    // event as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ActionAdded
            && static_cast<QActionEvent*>(event)->action()->data().toString() == QLatin1String("default"))
            ++rebuilds;
        return false;
    }
};

} // namespace

// Each test gets a fresh window, collector and local server from init and loses them in cleanup,
// so no routes, files or flags carry over from one test to the next.
class tst_AddOns : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void currentParserFetchesOnlyNewTemplates();
    void forcedRunReplacesParserAndRefetchesTemplates();
    void allTemplatesLocalClosesProgressAt99();
    void failedParserDownloadKeepsStoredFile_data();
    void failedParserDownloadKeepsStoredFile();
    void parserListFailureEndsRunSilently();
    void newerShippedParserReplacesStoredOne();
    void listedNamesNeverLeaveTheTemplateFolder();
    void cancelDuringPicturesStopsAndRebuildsOnce();
    void menuListsFramesAndPickingStoresFrame();
    void menuEmptyWithoutLayouts();
    void addOnRunSaysHowItEnded_data();
    void addOnRunSaysHowItEnded();
    void templateReplacedOnlyByWholeDownload_data();
    void templateReplacedOnlyByWholeDownload();
    void templateListNamingNothingKeepsStoredTemplates_data();
    void templateListNamingNothingKeepsStoredTemplates();

    void updateCheckDue_data();
    void updateCheckDue();
    void startupAndMenuSendTheCheck();
    void answerRearmsAutosaveUnlessCommandRuns();
    void updateCheckFromMenuSaysHowItEnded_data();
    void updateCheckFromMenuSaysHowItEnded();
    void installerImageStoredPrivately();

private:
    // The status line's messages that tell how an add-on run or an update check ended.
    QStringList endMessages() const
    {
        // Anchored at the start and built once. The alternatives are the openings of the messages
        // that close an add-on run or an update check; any other status text, such as progress, is
        // left out of the comparison.
        static const QRegularExpression ends(QStringLiteral(
            "^(Add-ons? |Card templates? |The add-on server|Could not reach the|No answer from the|Update server|The update server"
            "|Checked for updates|Varnel Dumarovistelle is up to date|Version .* is available)"));
        // Collects the matches in the status widget's own order;
        // templateReplacedOnlyByWholeDownload relies on the newest coming first.
        QStringList said;
        for (const CStatusWidget::stexts& m : c->statusWidget->messages())
            if (ends.match(m.text).hasMatch())
                said.append(m.text);
        return said;
    }
    // The end messages still drawn at full strength after the status line's clock moved on by ms.
    QStringList endMessagesAfter(int ms)
    {
        // The real tick timer is stopped so that only the hand-driven ticks below move the status
        // line's clock. Otherwise the outcome would depend on how fast the test runs.
        c->statusWidget->tickTimer()->stop();
        // One OnPTmr call per tick until at least ms have passed. With ms 3000 the loop runs 3000
        // divided by CStatusWidget::tick times, rounded up.
        for (int t = 0; t < ms; t += CStatusWidget::tick)
            c->statusWidget->OnPTmr();
        QStringList shown;
        // Keeps only the messages that endMessages still matches, so progress texts that fade do
        // not count.
        for (const CStatusWidget::stexts& m : c->statusWidget->messages())
            if (endMessages().contains(m.text))
                shown.append(m.text);
        // Restarted so that later steps of the same test see a live status line again.
        c->statusWidget->tickTimer()->start();
        return shown;
    }
    // An address on this machine where nothing listens.
    static QString closedAddress()
    {
        // The system picks a free port. When closed goes out of scope on return, the listener is
        // gone, so a connection to that port is refused. An empty string comes back if no port
        // could be had.
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return QString();
        return QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    void startRun(bool forced);
    // The parser file the program downloads into its own data folder; tests write and read it
    // directly.
    QString ownParser() const { return c->appSettings->dataFolder + QStringLiteral("/VarnelZR/parser.prm"); }
    // Callers append file names straight to this, so the folder string is used as a prefix that
    // ends in a separator.
    QString cards() const { return CItemPreview::templateFolder(c->appSettings); }
    QStringList paths() const
    {
        // The paths of all requests in the order the server received them, for exact comparisons
        // of what a run fetched.
        QStringList list;
        for (const LocalHttpServer::Request& r : server->requests())
            list.append(QString::fromLatin1(r.path));
        return list;
    }

    // Rebuilt in init and dropped in cleanup; c points into it.
    std::unique_ptr<MainWindowFixture> fixture;
    std::unique_ptr<LocalHttpServer> server;
    // Shortcut to the fixture's collector, set in init and cleared in cleanup.
    CCollector* c = nullptr;
};

void tst_AddOns::init()
{
    // Every network watchdog runs at a tenth of its time, so the stall cases finish quickly. The
    // messages still name the full 30 s or 20 s. cleanup restores the scale to 1.
    CNetWait::setTimeScale(0.1);
    fixture.reset(new MainWindowFixture);
    c = fixture->collector;
    server.reset(new LocalHttpServer);
    // Fails init, and so the test, if the local server cannot listen.
    QVERIFY(server->start());
    // Both the add-on and the update requests from here on go to the local server instead of the
    // defaults.
    c->appSettings->addOnServerUrl = server->url().toString();
    c->appSettings->updateServerUrl = server->url().toString();
    // No shipped parser unless a test puts one there; a card folder of our own.
    c->appSettings->templatesFolder = fixture->folders.path(QStringLiteral("shipped/"));
    // Removes templates and a parser file that an earlier test or the start-up run may have left,
    // so each test starts from nothing.
    QDir(cards()).removeRecursively();
    QFile::remove(ownParser());
    // One item-card layout, so that the menu has something to mark.
    CDataFile::layoutType layout;
    layout.name = QStringLiteral("Card");
    layout.htmlFrame = QStringLiteral("default");
    c->dataFile->layouts = {layout};
    c->docRecord->currentLayout = 0;
}

void tst_AddOns::cleanup()
{
    // c is cleared before the fixture is destroyed, so it never points into a deleted collector.
    // The time scale is put back last.
    c = nullptr;
    fixture.reset();
    server.reset();
    CNetWait::setTimeScale(1.0);
}

// Runs one add-on pass and waits until it is over. With forced, it goes through onForcedUpdate,
// the path the menu command takes; otherwise it goes through onUpdateAddOns, like the start-up
// run.
void tst_AddOns::startRun(bool forced)
{
    // The start-up run went to an empty base; its error reply must not count.
    QTRY_VERIFY(!c->addOnReply || c->addOnReply->isFinished());
    // Lets the finished start-up reply's handler run now. Otherwise its requests or its end could
    // mix with the run about to start.
    QCoreApplication::processEvents();
    // From here on, paths() holds only what this run asked for.
    server->clearRequests();
    if (forced)
        c->onForcedUpdate();
    else
        c->onUpdateAddOns();
    // The run counts as over once addOnReply is back to null. The 60 s limit leaves room for the
    // scaled watchdogs and slow pictures.
    QTRY_VERIFY_WITH_TIMEOUT(c->addOnReply == nullptr, 60000);
}

void tst_AddOns::currentParserFetchesOnlyNewTemplates()
{
    // The stored parser has the same version as the list below, so the run must not fetch the
    // parser file.
    const QByteArray stored = parserBytes(QStringLiteral("2.0"));
    QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    QVERIFY(duWriteWhole(ownParser(), stored));
    QVERIFY(QDir().mkpath(cards()));
    // A template only on disk, but also named in the list, must not be fetched again.
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Local.html"), "<html>mine</html>"));
    // The fields are split by [,]: a number, the version, the parser name and the file name. The
    // record after [n] must lead to no request at all.
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]2.0[,]Parsers[,]p.prm[n]x[,]y"));
    // [#] separates templates and [|] separates the pictures of one template. Local.html already
    // exists, so of the three names only Coins and Plain are fetched.
    server->route("GET", "/zr/layouts/index.php",
                  ok("Coins.html[,]a.png[|]b.png[#]Plain.html[#]Local.html[,]l.png"));
    server->route("GET", "/zr/layouts/Coins.html", ok("<html>coins %%POS1%%</html>"));
    // Pictures of Coins.html are fetched from a folder named after the frame without its .html.
    server->route("GET", "/zr/layouts/Coins/a.png", ok("A"));
    server->route("GET", "/zr/layouts/Coins/b.png", ok("B"));
    server->route("GET", "/zr/layouts/Plain.html", ok("<html>plain</html>"));

    startRun(false);

    // The list and the frames come in list order, each frame before its pictures. There is no
    // parser-file request, because the versions match.
    QCOMPARE(paths(), QStringList({"/zr/desk-parsers/1/index.php", "/zr/layouts/index.php", "/zr/layouts/Coins.html",
                                   "/zr/layouts/Coins/a.png", "/zr/layouts/Coins/b.png", "/zr/layouts/Plain.html"}));
    QCOMPARE(readAll(ownParser()), stored);
    QCOMPARE(filesUnder(cards()),
             QStringList({"Coins.html", "Coins/a.png", "Coins/b.png", "Local.html", "Plain.html"}));
    QCOMPARE(readAll(cards() + QStringLiteral("Coins/b.png")), QByteArray("B"));
    QVERIFY(!c->downloadProgress->isVisible());
    QStringList entries;
    for (QAction* action : c->cardTemplateMenu->actions())
        entries.append(action->text());
    // Default first, then every frame on disk without its .html, by name, including the local one.
    QCOMPARE(entries, QStringList({"Default", "Coins", "Local", "Plain"}));
}

void tst_AddOns::forcedRunReplacesParserAndRefetchesTemplates()
{
    QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    // The same version as the list: only the forced run fetches the parser file anyway.
    QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("2.0"))));
    // Old and Old.html are not in the list, so a forced run removes them. The stale Coins.html is
    // fetched again even though it exists.
    QVERIFY(QDir().mkpath(cards() + QStringLiteral("Old")));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Old.html"), "old"));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins.html"), "stale"));
    const QByteArray fresh = parserBytes(QStringLiteral("2.0"));
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]2.0[,]Parsers[,]p.prm"));
    // Appending an empty array gives the same bytes as fresh.
    server->route("GET", "/zr/desk-parsers/1/p.prm", ok(fresh + QByteArray()));
    server->route("GET", "/zr/layouts/index.php", ok("Coins.html"));
    server->route("GET", "/zr/layouts/Coins.html", ok("new coins"));

    startRun(true);

    QVERIFY(paths().contains(QStringLiteral("/zr/desk-parsers/1/p.prm")));
    QCOMPARE(filesUnder(cards()), QStringList({"Coins.html"}));
    QCOMPARE(readAll(cards() + QStringLiteral("Coins.html")), QByteArray("new coins"));
    QVERIFY(!c->downloadProgress->isVisible());
    // Set by the forced run and still set once the run is over.
    QVERIFY(c->forcedAddOnUpdate);
    // The flag stays for the rest of the run of the program: the next run is forced too.
    server->route("GET", "/zr/layouts/Coins.html", ok("newer coins"));
    // A normal run now fetches Coins.html again even though it is on disk, which shows it behaves
    // as forced.
    startRun(false);
    QCOMPARE(readAll(cards() + QStringLiteral("Coins.html")), QByteArray("newer coins"));
}

void tst_AddOns::allTemplatesLocalClosesProgressAt99()
{
    // Coins.html is already on disk, so the run has no frame to fetch. Only the newer parser file
    // is new.
    QVERIFY(QDir().mkpath(cards()));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins.html"), "mine"));
    const QByteArray fresh = parserBytes(QStringLiteral("3.0"));
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]3.0[,]Parsers[,]p.prm"));
    server->route("GET", "/zr/desk-parsers/1/p.prm", ok(fresh));
    // Coins.html is listed with a.png, but since the frame is present, a.png is not asked for
    // either (see the expected paths).
    server->route("GET", "/zr/layouts/index.php", ok("Coins.html[,]a.png"));
    QSignalSpy shown(c->downloadProgress, &QDialog::finished);

    startRun(false);

    QCOMPARE(paths(), QStringList({"/zr/desk-parsers/1/index.php", "/zr/desk-parsers/1/p.prm", "/zr/layouts/index.php"}));
    QCOMPARE(readAll(ownParser()), fresh);
    QCOMPARE(readAll(cards() + QStringLiteral("Coins.html")), QByteArray("mine"));
    // With nothing left to download, the dialog stops at 99 and closes without reaching 100.
    QCOMPARE(c->downloadProgress->value(), 99);
    QVERIFY(!c->downloadProgress->isVisible());
    // Default plus Coins.
    QCOMPARE(c->cardTemplateMenu->actions().size(), 2);
}

void tst_AddOns::failedParserDownloadKeepsStoredFile_data()
{
    QTest::addColumn<Response>("answer");
    // Whether the run goes on to the template list after the parser file failed.
    QTest::addColumn<bool>("templatesNext");

    QTest::newRow("404") << status(404) << true;
    QTest::newRow("500") << status(500) << true;
    Response cut = ok(parserBytes(QStringLiteral("3.0")));
    // The server drops the connection after 10 bytes of a valid file, so a truncated body must not
    // replace the stored one.
    cut.cutAfter = 10;
    QTest::newRow("connection dropped") << cut << true;
    ParserFileWriter badMagic;
    // A header with another magic value than the writer's own; the rest of the file is well
    // formed.
    badMagic.magic = 0x12345678;
    QTest::newRow("bad magic") << ok(badMagic.bytes()) << true;
    ParserFileWriter shortFile;
    shortFile.add(QStringLiteral("A"), {QStringLiteral("x")});
    // The header declares more sections than the one entry carries.
    shortFile.sectionCount = 3;
    QTest::newRow("sections missing") << ok(shortFile.bytes()) << true;
    Response redirect;
    // The redirect target is routed below with a valid, newer file, so following the redirect
    // would replace the stored parser; the row expects it kept.
    redirect.redirectTo = "/zr/desk-parsers/1/other.prm";
    QTest::newRow("redirect") << redirect << true;
    Response silent;
    // The server accepts the request and never answers. Only the watchdog can end it, and this row
    // alone expects the run to stop before the template list.
    silent.withhold = true;
    QTest::newRow("watchdog") << silent << false;
}

void tst_AddOns::failedParserDownloadKeepsStoredFile()
{
    QFETCH(Response, answer);
    QFETCH(bool, templatesNext);
    const QByteArray stored = parserBytes(QStringLiteral("2.0"));
    QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    QVERIFY(duWriteWhole(ownParser(), stored));
    // Lists version 3.0 against the stored 2.0, so the run always asks for p.prm.
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]3.0[,]Parsers[,]p.prm"));
    server->route("GET", "/zr/desk-parsers/1/p.prm", answer);
    server->route("GET", "/zr/desk-parsers/1/other.prm", ok(parserBytes(QStringLiteral("3.0"))));
    // An empty template list, so the only thing that could change is the parser file.
    server->route("GET", "/zr/layouts/index.php", ok(QByteArray()));

    startRun(false);

    QCOMPARE(readAll(ownParser()), stored);
    // Only parser.prm in the folder: a failed download leaves no partial or temporary file beside
    // it.
    QCOMPARE(QDir(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")).entryList(QDir::Files),
             QStringList{QStringLiteral("parser.prm")});
    // True for every row but the watchdog one, see the data.
    QCOMPARE(paths().contains(QStringLiteral("/zr/layouts/index.php")), templatesNext);
    QVERIFY(!c->downloadProgress->isVisible());
}

void tst_AddOns::parserListFailureEndsRunSilently()
{
    // Both an error page and a server that is not there end the run before anything is touched.
    server->route("GET", "/zr/desk-parsers/1/index.php", status(500));
    // A 500 on the parser list: the run stops after that single request and never reaches the
    // template list.
    startRun(true);
    QCOMPARE(paths(), QStringList({"/zr/desk-parsers/1/index.php"}));

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Takes a free port and closes it at once, so nothing listens at the address the run is sent
    // to.
    c->appSettings->addOnServerUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    startRun(true);
    // Neither a parser file nor a template was created by the two runs, and no message box is left
    // open.
    QVERIFY(!QFile::exists(ownParser()));
    QVERIFY(filesUnder(cards()).isEmpty());
    QVERIFY(!c->downloadProgress->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_AddOns::newerShippedParserReplacesStoredOne()
{
    // Only a newer version of the same parser replaces the download; the string order decides.
    const QString shipped = c->appSettings->templatesFolder + QStringLiteral("parsers");
    QVERIFY(QDir().mkpath(shipped));
    QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    // The list says 10. There is no route for p.prm, so a fetch of it fails and leaves the stored
    // file as it is.
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]10[,]Parsers[,]p.prm"));
    server->route("GET", "/zr/layouts/index.php", ok(QByteArray()));

    QVERIFY(duWriteWhole(shipped + QStringLiteral("/parser.prm"), parserBytes(QStringLiteral("10"))));
    QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("1"))));
    startRun(false);
    // The shipped "10" beats the stored "1" and is copied over it. It then matches the list, so
    // p.prm is not requested.
    QCOMPARE(readAll(ownParser()), parserBytes(QStringLiteral("10")));
    QVERIFY(!paths().contains(QStringLiteral("/zr/desk-parsers/1/p.prm")));

    // "9" sorts after "10": the stored one stays (and is not current, so it is fetched).
    QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("9"))));
    // "9" compares greater than "10" as a string, so the shipped file does not replace it. The
    // list's "10" differs, so a fetch is tried, and it fails without a route.
    startRun(false);
    QCOMPARE(readAll(ownParser()), parserBytes(QStringLiteral("9")));

    QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("1"), QStringLiteral("Other"))));
    // Another parser name: the shipped file is never taken for it, even though its version
    // compares higher.
    startRun(false);
    QCOMPARE(readAll(ownParser()), parserBytes(QStringLiteral("1"), QStringLiteral("Other")));
}

void tst_AddOns::listedNamesNeverLeaveTheTemplateFolder()
{
    // A parser file name that climbs out of the server's folder; the expected paths show it is
    // never requested.
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]1.0[,]Parsers[,]../../evil.prm"));
    // Among these names, only Coins.html is a frame the run accepts; names with .., slashes, &, #,
    // |, an empty stem or another extension are skipped. Of Coins's pictures, only ok.png is kept.
    server->route("GET", "/zr/layouts/index.php",
                  ok("../x.html[#]a/b.html[#]a&b.html[#]a#b.html[#]a|b.html[#]..html[#].html[#]x.htm[#]"
                     "Coins.html[,]../up.png[|]sub/p.png[|]ok.png[|]..[|].[#]"));
    // Any other path gets "served", so a request for a rejected name would still succeed and leave
    // a file behind.
    server->setFallback([](const LocalHttpServer::Request&) { return ok("served"); });
    // Whatever the data folder held before the run, plus exactly the one frame and its one
    // picture.
    QStringList expected = filesUnder(c->appSettings->dataFolder);
    expected << QStringLiteral("VarnelZR/templatePreview.zr/Coins.html")
             << QStringLiteral("VarnelZR/templatePreview.zr/Coins/ok.png");
    expected.sort();

    startRun(false);

    // No request for a rejected name was made at all.
    QCOMPARE(paths(), QStringList({"/zr/desk-parsers/1/index.php", "/zr/layouts/index.php", "/zr/layouts/Coins.html",
                                   "/zr/layouts/Coins/ok.png"}));
    // Nothing written anywhere else under the data folder, and no parser file from a path name.
    QCOMPARE(filesUnder(c->appSettings->dataFolder), expected);
}

void tst_AddOns::cancelDuringPicturesStopsAndRebuildsOnce()
{
    // A parser list with no file-name field: the run fetches no parser file and goes on to the
    // templates.
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]1.0[,]Parsers"));
    server->route("GET", "/zr/layouts/index.php", ok("Coins.html[,]1.png[|]2.png[|]3.png[|]4.png[#]Stamps.html"));
    server->route("GET", "/zr/layouts/Coins.html", ok("coins"));
    server->route("GET", "/zr/layouts/Coins/1.png", ok("1"));
    // The person presses Cancel while the second picture is on its way.
    server->route("GET", "/zr/layouts/Coins/2.png", [this](const LocalHttpServer::Request&) {
        // Queued with a zero timer, so the click happens once the handler has returned, during the
        // 50 ms delay before the answer goes out.
        QTimer::singleShot(0, c->downloadCancelButton, &QPushButton::click);
        Response r = ok("2");
        r.delayMs = 50;
        return r;
    });
    // Counts menu rebuilds, so a test can see that the cancelled run rebuilds the menu once and
    // not twice.
    RebuildCounter counter;
    c->cardTemplateMenu->installEventFilter(&counter);

    startRun(false);

    // Nothing after the picture in flight: the two remaining pictures and Stamps.html are never
    // asked for.
    QCOMPARE(paths(), QStringList({"/zr/desk-parsers/1/index.php", "/zr/layouts/index.php", "/zr/layouts/Coins.html",
                                   "/zr/layouts/Coins/1.png", "/zr/layouts/Coins/2.png"}));
    QCOMPARE(counter.rebuilds, 1);
    QVERIFY(!c->downloadProgress->isVisible());
    // Half a template is no template: nothing of Coins is put in place.
    QCOMPARE(filesUnder(cards()), QStringList());
    QVERIFY(!QFile::exists(cards() + QStringLiteral("Stamps.html")));
}

void tst_AddOns::menuListsFramesAndPickingStoresFrame()
{
    QVERIFY(QDir().mkpath(cards()));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins.html"), "<html>%%POS1%%</html>"));
    // Not an .html file, so the menu leaves it out.
    QVERIFY(duWriteWhole(cards() + QStringLiteral("notes.txt"), "not a frame"));
    c->OnUpdateTemplatesSet();
    const QList<QAction*> actions = c->cardTemplateMenu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Default"));
    // Checked because the current layout's frame is "default".
    QVERIFY(actions.at(0)->isChecked());
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Coins"));
    // The entry's data is the frame's file name, which is what picking it stores.
    QCOMPARE(actions.at(1)->data().toString(), QStringLiteral("Coins.html"));

    actions.at(1)->trigger();
    // Picking writes the file name into the current layout and a path ending in it into the
    // document's layout strings.
    QCOMPARE(c->dataFile->layouts.at(0).htmlFrame, QStringLiteral("Coins.html"));
    QVERIFY(c->docRecord->layoutStrings.value(0).endsWith(QStringLiteral("Coins.html")));
    // The card's rebuild asked for a new menu, with the picked frame marked.
    QTRY_VERIFY(c->cardTemplateMenu->actions().size() == 2 && c->cardTemplateMenu->actions().at(1)->isChecked());
}

void tst_AddOns::menuEmptyWithoutLayouts()
{
    QVERIFY(QDir().mkpath(cards()));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins.html"), "x"));
    c->OnUpdateTemplatesSet();
    QCOMPARE(c->cardTemplateMenu->actions().size(), 2);
    c->dataFile->layouts.clear();
    // A layout index past the end of the emptied list.
    c->docRecord->currentLayout = 3;
    c->OnUpdateTemplatesSet();
    QVERIFY(c->cardTemplateMenu->actions().isEmpty());
    // With no layouts the menu is emptied and the index falls back to 0.
    QCOMPARE(c->docRecord->currentLayout, 0);
}

void tst_AddOns::addOnRunSaysHowItEnded_data()
{
    // True runs the forced pass, as the menu command does; false runs the start-up pass.
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("serverThere");
    QTest::addColumn<Response>("parserList");
    QTest::addColumn<Response>("parserFile");
    QTest::addColumn<Response>("templateList");
    QTest::addColumn<Response>("frame");
    // Whether Coins.html is still on disk afterwards; every row keeps it.
    QTest::addColumn<bool>("frameKept");
    // The one end message expected; an empty string means none.
    QTest::addColumn<QString>("said");

    // The stored parser file is 2.0 and the one card template on disk is Coins.html with its
    // picture c.png.
    const Response list2 = ok("0[,]2.0[,]Parsers[,]p.prm");
    const Response list3 = ok("0[,]3.0[,]Parsers[,]p.prm");
    const Response file2 = ok(parserBytes(QStringLiteral("2.0")));
    const Response file3 = ok(parserBytes(QStringLiteral("3.0")));
    const Response coins = ok("Coins.html[,]c.png");
    const Response frame = ok("<html>coins</html>");
    const Response page = ok("<!DOCTYPE html><html><body>Welcome to our network</body></html>");
    Response silent;
    silent.withhold = true;
    ParserFileWriter badMagic;
    badMagic.magic = 0x12345678;
    // The text shared by every case where an answer came but could not be used.
    const QString unusable = QStringLiteral("The add-on server's answer could not be used");

    QTest::newRow("new parser file") << true << true << list3 << file3 << coins << frame << true << "Add-ons updated";
    QTest::newRow("new card frame") << true << true << list2 << file2 << ok("Coins.html[,]c.png[#]Plain.html") << frame
                                    << true << "Add-ons updated";
    // Same parser version, the same template with its one picture: nothing is downloaded, so the
    // message says up to date.
    QTest::newRow("nothing new") << true << true << list2 << file2 << coins << frame << true << "Add-ons are up to date";
    // The same names on disk, other contents: what counts is what the files hold.
    QTest::newRow("card frame replaced") << true << true << list2 << file2 << coins << ok("<html>new coins</html>")
                                         << true << "Add-ons updated";
    QTest::newRow("picture added") << true << true << list2 << file2 << ok("Coins.html[,]c.png[|]d.png") << frame
                                   << true << "Add-ons updated";
    // The list drops c.png: the picture set shrinks and counts as an update.
    QTest::newRow("picture removed") << true << true << list2 << file2 << ok("Coins.html") << frame << true
                                     << "Add-ons updated";
    ParserFileWriter sameVersion;
    sameVersion.version = QStringLiteral("2.0");
    sameVersion.name = QStringLiteral("Parsers");
    // Same version and name as the stored file, but another section text: the bytes differ, so a
    // forced run reports an update.
    sameVersion.add(QStringLiteral("Open Library"), {QStringLiteral("// new search"), QStringLiteral("// detail")});
    QTest::newRow("parser file replaced, same version") << true << true << list2 << ok(sameVersion.bytes()) << coins
                                                        << frame << true << "Add-ons updated";
    // The message carries both the status code and its reason phrase.
    QTest::newRow("parser list refused") << true << true << status(500) << file3 << coins << frame << true
                                         << "Add-on server error: HTTP 500 Internal Server Error";
    QTest::newRow("web page for the lists") << true << true << page << file3 << page << frame << true << unusable;
    QTest::newRow("web page for the parser list") << true << true << page << file3 << coins << frame << true << unusable;
    // The message names 30 s even though the watchdog runs at a tenth of that here.
    QTest::newRow("parser list never comes") << true << true << silent << file3 << coins << frame << true
                                             << "No answer from the add-on server within 30 s";
    QTest::newRow("server not there") << true << false << list3 << file3 << coins << frame << true
                                      << "Could not reach the add-on server";
    QTest::newRow("parser file never comes") << true << true << list3 << silent << coins << frame << true
                                             << "No answer from the add-on server within 30 s";
    QTest::newRow("template list refused") << true << true << list3 << file3 << status(500) << frame << true
                                           << "Add-on server error: HTTP 500 Internal Server Error";
    QTest::newRow("web page for the template list") << true << true << list2 << file2 << page << frame << true
                                                    << unusable;
    // A frame failure names the template and then the reason; the stored frame stays.
    QTest::newRow("card frame missing") << true << true << list2 << file2 << coins << status(404) << true
                                        << "Card template \"Coins\" could not be updated: Add-on server error: "
                                           "HTTP 404 Not Found";
    // Frames have a 20 s watchdog, not the 30 s of the lists.
    QTest::newRow("card frame never comes") << true << true << list2 << file2 << coins << silent << true
                                            << "Card template \"Coins\" could not be updated: No answer from the "
                                               "add-on server within 20 s";
    QTest::newRow("parser file unusable") << true << true << list3 << ok(badMagic.bytes()) << coins << frame << true
                                          << unusable;
    // A run that was not asked for from the menu ends with no end message, however it went.
    QTest::newRow("start-up run says nothing") << false << true << list3 << file3 << coins << frame << true << "";
    QTest::newRow("start-up run with a web page says nothing") << false << true << page << file3 << page << frame
                                                               << true << "";
}

void tst_AddOns::addOnRunSaysHowItEnded()
{
    QFETCH(bool, fromMenu);
    QFETCH(bool, serverThere);
    QFETCH(Response, parserList);
    QFETCH(Response, parserFile);
    QFETCH(Response, templateList);
    QFETCH(Response, frame);
    QFETCH(bool, frameKept);
    QFETCH(QString, said);
    QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("2.0"))));
    QVERIFY(QDir().mkpath(cards() + QStringLiteral("Coins")));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins.html"), "<html>coins</html>"));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins/c.png"), "picture"));
    server->route("GET", "/zr/desk-parsers/1/index.php", parserList);
    server->route("GET", "/zr/desk-parsers/1/p.prm", parserFile);
    server->route("GET", "/zr/layouts/index.php", templateList);
    server->route("GET", "/zr/layouts/Coins.html", frame);
    server->route("GET", "/zr/layouts/Coins/c.png", ok("picture"));
    server->route("GET", "/zr/layouts/Coins/d.png", ok("another picture"));
    server->route("GET", "/zr/layouts/Plain.html", ok("<html>plain</html>"));
    // The add-on server URL now points where nothing listens, so the very first request fails to
    // connect.
    if (!serverThere)
        c->appSettings->addOnServerUrl = closedAddress();

    startRun(fromMenu);

    // No message at all for the empty rows.
    const QStringList expected = said.isEmpty() ? QStringList() : QStringList{said};
    QCOMPARE(endMessages(), expected);
    // Long enough to be read: still there three seconds later.
    QCOMPARE(endMessagesAfter(3000), expected);
    // Every row expects the stored frame to survive, whether the download worked or failed.
    QCOMPARE(QFile::exists(cards() + QStringLiteral("Coins.html")), frameKept);
    QVERIFY(!c->downloadProgress->isVisible());
}

void tst_AddOns::templateReplacedOnlyByWholeDownload_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<Response>("frame");
    QTest::addColumn<Response>("picture");
    // The second picture of the template is answered separately, so a row can make only one of the
    // two fail.
    QTest::addColumn<Response>("lastPicture"); // the template's second picture
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("said");
    Response silent;
    silent.withhold = true;
    const Response frame = ok("<html>new keep</html>");
    const Response picture = ok("new picture");
    const Response last = ok("new last picture");
    // Prefix of each failure message for the template named Keep.
    const QString notUpdated = QStringLiteral("Card template \"Keep\" could not be updated: ");
    const QString error500 = QStringLiteral("Add-on server error: HTTP 500 Internal Server Error");
    const QString unusable = QStringLiteral("The add-on server's answer could not be used");
    const QString stalled = QStringLiteral("No answer from the add-on server within 20 s");

    QTest::newRow("whole download") << true << frame << picture << last << true << "Add-ons updated";
    QTest::newRow("frame answers 500") << true << status(500) << picture << last << false << notUpdated + error500;
    // An empty frame body counts as unusable, not as an empty frame.
    QTest::newRow("frame comes back empty") << true << ok("") << picture << last << false << notUpdated + unusable;
    QTest::newRow("frame stalls") << true << silent << picture << last << false << notUpdated + stalled;
    // The frame came, a picture did not: half a template never replaces a whole one.
    QTest::newRow("picture answers 500") << true << frame << status(500) << status(500) << false
                                         << notUpdated + error500;
    QTest::newRow("first picture answers 500, the last arrives")
        << true << frame << status(500) << last << false << notUpdated + error500;
    // Nothing stored yet; a failed picture leaves no template at all.
    QTest::newRow("new template, picture answers 500") << false << frame << status(500) << status(500) << false
                                                       << notUpdated + error500;
}

void tst_AddOns::templateReplacedOnlyByWholeDownload()
{
    QFETCH(bool, stored);
    QFETCH(Response, frame);
    QFETCH(Response, picture);
    QFETCH(Response, lastPicture);
    QFETCH(bool, replaced);
    QFETCH(QString, said);
    // The parser is current, so the template is the only thing this run can change.
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]2.0[,]Parsers[,]p.prm"));
    server->route("GET", "/zr/desk-parsers/1/p.prm", ok(parserBytes(QStringLiteral("2.0"))));
    server->route("GET", "/zr/layouts/index.php", ok("Keep.html[,]k.png[|]m.png"));
    const QStringList keep{QStringLiteral("Keep.html"), QStringLiteral("Keep/k.png"), QStringLiteral("Keep/m.png")};
    // Without stored files there is also no stored parser, so the run downloads p.prm first.
    if (stored) {
        // What an earlier "Update Add-ons" stored.
        QVERIFY(QDir().mkpath(cards() + QStringLiteral("Keep")));
        QVERIFY(duWriteWhole(cards() + QStringLiteral("Keep.html"), "<html>keep</html>"));
        QVERIFY(duWriteWhole(cards() + QStringLiteral("Keep/k.png"), "picture"));
        QVERIFY(duWriteWhole(cards() + QStringLiteral("Keep/m.png"), "last picture"));
        QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
        QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("2.0"))));
    }

    server->route("GET", "/zr/layouts/Keep.html", frame);
    server->route("GET", "/zr/layouts/Keep/k.png", picture);
    server->route("GET", "/zr/layouts/Keep/m.png", lastPicture);
    // A window of the smallest width, whose status line shows the start of these messages only.
    fixture->top->resize(1024, 768);
    fixture->top->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture->top.get()));
    // Forced, so Keep is fetched even when it is on disk.
    startRun(true);

    // Either the whole new template or the whole old one, with all three files; when nothing was
    // stored and the download failed, nothing at all.
    if (replaced || stored) {
        QCOMPARE(filesUnder(cards()), keep);
        QCOMPARE(readAll(cards() + QStringLiteral("Keep.html")),
                 replaced ? QByteArray("<html>new keep</html>") : QByteArray("<html>keep</html>"));
        QCOMPARE(readAll(cards() + QStringLiteral("Keep/k.png")),
                 replaced ? QByteArray("new picture") : QByteArray("picture"));
        QCOMPARE(readAll(cards() + QStringLiteral("Keep/m.png")),
                 replaced ? QByteArray("new last picture") : QByteArray("last picture"));
    } else {
        QCOMPARE(filesUnder(cards()), QStringList());
    }
    // Nothing of a download is left beside the card-template folder.
    QCOMPARE(QDir(c->appSettings->dataFolder + QStringLiteral("/VarnelZR"))
                 .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("templatePreview.zr")});
    QStringList entries;
    for (QAction* action : c->cardTemplateMenu->actions())
        entries.append(action->text());
    QCOMPARE(entries, (replaced || stored) ? QStringList({"Default", "Keep"}) : QStringList({"Default"}));
    QCOMPARE(endMessages().value(0), said); // the newest comes first
    // The reason after the template's name can be read whole.
    if (!replaced)
        QCOMPARE(c->statusWidget->toolTip(), said);
    QVERIFY(!c->downloadProgress->isVisible());
}

void tst_AddOns::templateListNamingNothingKeepsStoredTemplates_data()
{
    QTest::addColumn<Response>("templateList");
    // The files expected under the card folder after the run.
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("said");
    const QStringList all{QStringLiteral("Coins.html"), QStringLiteral("Coins/c.png"), QStringLiteral("Plain.html")};
    const QString unusable = QStringLiteral("The add-on server's answer could not be used");

    // Answers that name no template are taken as unusable, and every stored template stays.
    QTest::newRow("empty answer") << ok("") << all << unusable;
    QTest::newRow("separators only") << ok("[#][#]") << all << unusable;
    QTest::newRow("NUL bytes only") << ok(QByteArray(64, '\0')) << all << unusable;
    QTest::newRow("binary bytes") << ok(QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16)) << all << unusable;
    // A list that names fewer templates still means what it says: the others go.
    QTest::newRow("names fewer templates") << ok("Coins.html[,]c.png")
                                           << QStringList{QStringLiteral("Coins.html"), QStringLiteral("Coins/c.png")}
                                           << "Add-ons updated";
}

// "Update Add-ons" with a template list that names no template at all: that is no list, as a web
// page in its place is not, and every stored template stays as it was.
void tst_AddOns::templateListNamingNothingKeepsStoredTemplates()
{
    QFETCH(Response, templateList);
    QFETCH(QStringList, left);
    QFETCH(QString, said);
    QVERIFY(QDir().mkpath(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    QVERIFY(duWriteWhole(ownParser(), parserBytes(QStringLiteral("2.0"))));
    QVERIFY(QDir().mkpath(cards() + QStringLiteral("Coins")));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins.html"), "<html>coins</html>"));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Coins/c.png"), "picture"));
    QVERIFY(duWriteWhole(cards() + QStringLiteral("Plain.html"), "<html>plain</html>"));
    server->route("GET", "/zr/desk-parsers/1/index.php", ok("0[,]2.0[,]Parsers[,]p.prm"));
    server->route("GET", "/zr/desk-parsers/1/p.prm", ok(parserBytes(QStringLiteral("2.0"))));
    server->route("GET", "/zr/layouts/index.php", templateList);
    server->route("GET", "/zr/layouts/Coins.html", ok("<html>coins</html>"));
    server->route("GET", "/zr/layouts/Coins/c.png", ok("picture"));
    server->route("GET", "/zr/layouts/Plain.html", ok("<html>plain</html>"));

    // Forced, so listed templates are fetched and unlisted ones are removed.
    startRun(true);

    QCOMPARE(filesUnder(cards()), left);
    QCOMPARE(readAll(cards() + QStringLiteral("Coins.html")), QByteArray("<html>coins</html>"));
    QCOMPARE(readAll(cards() + QStringLiteral("Coins/c.png")), QByteArray("picture"));
    if (left.contains(QStringLiteral("Plain.html")))
        QCOMPARE(readAll(cards() + QStringLiteral("Plain.html")), QByteArray("<html>plain</html>"));
    QStringList entries;
    for (QAction* action : c->cardTemplateMenu->actions())
        entries.append(action->text());
    // Default, then each frame left on disk; chopped(5) strips ".html", as in "Plain.html" to
    // "Plain".
    QStringList expectedEntries{QStringLiteral("Default")};
    for (const QString& file : left)
        if (file.endsWith(QLatin1String(".html")))
            expectedEntries.append(file.chopped(5));
    QCOMPARE(entries, expectedEntries);
    QCOMPARE(endMessages(), QStringList{said});
    QVERIFY(!c->downloadProgress->isVisible());
}

void tst_AddOns::updateCheckDue_data()
{
    QTest::addColumn<int>("code");
    // Negative values put the last check in the future.
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<bool>("due");
    const qint64 day = 24 * 3600;
    // Code 1 is due at 86401 seconds and not at 86399; code 0 never is, even after a year.
    QTest::newRow("daily, a day and a second ago") << 1 << day + 1 << true;
    QTest::newRow("daily, just under a day ago") << 1 << day - 1 << false;
    QTest::newRow("daily, last check in the future") << 1 << -day << false;
    QTest::newRow("weekly code, two days ago") << 2 << 2 * day + 1 << true;
    QTest::newRow("monthly code, two days ago") << 3 << 2 * day - 1 << false;
    QTest::newRow("never, a year ago") << 0 << 365 * day << false;
}

void tst_AddOns::updateCheckDue()
{
    QFETCH(int, code);
    QFETCH(qint64, secondsAgo);
    QFETCH(bool, due);
    const QDateTime now = QDateTime::currentDateTime();
    // The same now is passed as the current time and as the base of the last check, so the outcome
    // does not depend on the clock moving between calls.
    QCOMPARE(CCollector::updateCheckDue(code, now.addSecs(-secondsAgo), now), due);
}

void tst_AddOns::startupAndMenuSendTheCheck()
{
    // A new installation is due (its last check lies a year back): the start sends the check.
    qputenv("ZR_UPDATE_SERVER", server->url().toString().toLatin1());
    MainWindowFixture started;
    // Cleared again so that no later fixture sends a check there.
    qputenv("ZR_UPDATE_SERVER", QByteArray());
    // The check comes from started, the second window, not from c.
    QVERIFY(started.collector->startupUpdateCheck);
    QTRY_COMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().at(0).path, QByteArray("/update/check"));
    QCOMPARE(server->requests().at(0).headers.value("user-agent"), QByteArray("Check for updates"));

    // "Don't check" holds only at start: the menu command always asks.
    server->clearRequests();
    // Period 0 holds only for the start-up check; the menu command must still send one.
    c->appSettings->updateCheckPeriod = 0;
    QVERIFY(c->actCheckUpdates->isEnabled());
    c->actCheckUpdates->trigger();
    QTRY_COMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().at(0).headers.value("user-agent"), QByteArray("Check for updates"));
}

void tst_AddOns::answerRearmsAutosaveUnlessCommandRuns()
{
    // Whatever the answer, even an error, autosave runs again afterwards, without a message.
    server->route("GET", "/update/check", status(500));
    c->appSettings->autoSaveMinutes = 5;
    c->autosaveTimer->stop();
    // The check itself stops autosave; the answer is what restarts it.
    c->onUpdate();
    QTRY_VERIFY(c->autosaveTimer->isActive());
    QVERIFY(!c->autosaveSuspended);
    QVERIFY(!QApplication::activeModalWidget());

    // While a command holds autosave back, an answer neither re-arms nor saves.
    fixture->openPredefined();
    // stopTmr holds autosave back, as a running command does.
    c->stopTmr();
    c->autosaveTimer->stop();
    // A pending save that the answer must not carry out.
    c->dataFile->savePending = true;
    server->clearRequests();
    // Waits for the answer itself instead of polling, because nothing visible changes when it
    // arrives.
    QSignalSpy answered(c->updateManager, &QNetworkAccessManager::finished);
    c->onUpdate();
    QVERIFY(answered.wait());
    QVERIFY(c->autosaveSuspended);
    QVERIFY(c->dataFile->savePending);
    // No file was written to the document folder, so no autosave ran.
    QVERIFY(QDir(c->dataFile->docFolder).entryList(QDir::Files).isEmpty());
}

void tst_AddOns::updateCheckFromMenuSaysHowItEnded_data()
{
    QTest::addColumn<bool>("serverThere");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("said");
    Response silent;
    silent.withhold = true;
    // The rows take the running version to compare equal to 5.12.11.
    QTest::newRow("this version") << true << ok("5.12.11\n") << "Varnel Dumarovistelle is up to date";
    QTest::newRow("an older version") << true << ok("5.9") << "Varnel Dumarovistelle is up to date";
    // Leading blanks are trimmed and only the first line counts; the text after the line break is
    // ignored.
    QTest::newRow("a newer version") << true << ok(" 5.12.100\r\nnotes") << "Version 5.12.100 is available";
    // Versions of other lengths: a part more is newer unless it is 0, a part fewer is older.
    QTest::newRow("a newer version of a part more") << true << ok("5.12.11.1") << "Version 5.12.11.1 is available";
    // A trailing part 0 compares equal, so there is no update.
    QTest::newRow("this version with a part 0 more") << true << ok("5.12.11.0")
                                                      << "Varnel Dumarovistelle is up to date";
    QTest::newRow("an older version of a part fewer") << true << ok("5.12") << "Varnel Dumarovistelle is up to date";
    QTest::newRow("web page") << true << ok("<html><body>Welcome</body></html>")
                              << "The update server's answer could not be used";
    QTest::newRow("empty answer") << true << ok("") << "The update server's answer could not be used";
    QTest::newRow("error page") << true << status(500) << "Update server error: HTTP 500 Internal Server Error";
    // The answer is never served, because the URL is moved to a closed port.
    QTest::newRow("no server") << false << ok("") << "Could not reach the update server";
    QTest::newRow("never answers") << true << silent << "No answer from the update server within 30 s";
}

void tst_AddOns::updateCheckFromMenuSaysHowItEnded()
{
    QFETCH(bool, serverThere);
    QFETCH(Response, answer);
    QFETCH(QString, said);
    server->route("GET", "/update/check", answer);
    if (!serverThere)
        c->appSettings->updateServerUrl = closedAddress();
    // An answer to a check that the program made by itself says nothing.
    QSignalSpy answered(c->updateManager, &QNetworkAccessManager::finished);
    // A check the program makes by itself: an answer comes, but no message.
    c->checkForUpdates();
    QVERIFY(answered.wait());
    QCOMPARE(endMessages(), QStringList());

    // The same check from the menu: now the end message is shown.
    c->actCheckUpdates->trigger();
    QVERIFY(answered.wait());
    QCOMPARE(endMessages(), QStringList{said});
    // Still on the status line after three seconds of its clock.
    QCOMPARE(endMessagesAfter(3000), QStringList{said});
}

void tst_AddOns::installerImageStoredPrivately()
{
    // Four slices of 50000 bytes, so the download reports its size more than once along the way.
    const QByteArray image(200000, 'i');
    Response slow = ok(image);
    slow.sliceBytes = 50000;
    server->route("GET", "/update/dumarovistelle-setup.dmg", slow);
    QSignalSpy sizes(c, &CCollector::updateSize);
    const QString first = c->OnDownloadUpdate();
    // The image lands in a file under the program's temporary folder.
    QVERIFY(first.startsWith(getTmpPath() + QLatin1Char('/')));
    QCOMPARE(readAll(first), image);
    // The size signal was sent at least once during the download.
    QVERIFY(!sizes.isEmpty());
    // A second download never overwrites the first image.
    const QString second = c->OnDownloadUpdate();
    // Each download gets its own file name, so the first image stays untouched.
    QVERIFY(!second.isEmpty() && second != first);

    server->route("GET", "/update/dumarovistelle-setup.dmg", status(404));
    // The failed download opens a message box; the answerer clicks its Ok button so the call can
    // return.
    QPointer<ModalAnswerer> box = ModalAnswerer::clickButton(QStringLiteral("Ok"));
    // On failure the path comes back empty.
    QVERIFY(c->OnDownloadUpdate().isEmpty());
    QVERIFY(box->answered());
    QVERIFY(box->seenTexts().contains(QStringLiteral("Update error")));
    // Both images are removed, because they live outside the test folders that the fixture clears.
    QFile::remove(first);
    QFile::remove(second);
}

// QTEST_MAIN makes the application and runs every private slot, calling init before and cleanup
// after each one; the moc include is needed because the class with Q_OBJECT is declared in this
// file.
QTEST_MAIN(tst_AddOns)
#include "tst_addons.moc"
