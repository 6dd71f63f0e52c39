/*
 * Runs the sync engine against a local FakeDropbox server to check listing, names and dates,
 * authorisation and token exchange, watchdog time-outs, cancel, delete, log out, progress
 * arithmetic, the browser link, replacing the client inside its own signal, streamed download into
 * the parser, and upload. init builds fresh settings that point every Dropbox host at the
 * FakeDropbox and store its app key and access pair, then makes a Probe engine with no collection,
 * so each test calls engine->init itself. Recorder keeps the engine's signals in order, and
 * HardTimeout cancels the engine's blocking waits so a hang fails instead of stalling. cleanup
 * tears down in dependency order and resets the static time scale.
 */
#include "appsettings.h"
#include "cdropboxmanager.h"
#include "datafile.h"
#include "fakedropbox.h"
#include "netwait.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "testfolders.h"
#include "translate.h"
#include "urlcatcher.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

#include <cmath>
#include <memory>

using ZRTest::FakeDropbox;

namespace {
// Opens the engine's inner state to the test.
class Probe : public CDropBoxManager
{
public:
    using CDropBoxManager::CDropBoxManager;
    using CDropBoxManager::authRequested;
    using CDropBoxManager::baseSize;
    using CDropBoxManager::calcProgressDownloadBase;
    using CDropBoxManager::calcProgressDownloadPacket;
    using CDropBoxManager::calcProgressUpload;
    using CDropBoxManager::dropbox;
    using CDropBoxManager::dropboxFile;
    using CDropBoxManager::progressBase;
    using CDropBoxManager::remoteList;
    using CDropBoxManager::spanEnd;
    using CDropBoxManager::spanStart;
    using CDropBoxManager::updateList;
    using CDropBoxManager::resetParser;
    using CDropBoxManager::targetFolder;
    using CDropBoxManager::targetName;
    using CDropBoxManager::parseState;
    using CDropBoxManager::imagesLeft;
};

// Cancels every wait of the engine after a hard time-out, so that a hang fails the test instead
// of blocking the run.
class HardTimeout
{
public:
    // The timer starts at construction, so the guard must be made just before the blocking call it
    // protects; the default 120000 ms is two minutes.
    explicit HardTimeout(CDropBoxManager* engine, int ms = 120000)
    {
        m_timer.setSingleShot(true);
        // cancelConnect makes the engine's blocking wait return; m_fired lets the test tell that
        // cancel apart from a normal end.
        QObject::connect(&m_timer, &QTimer::timeout, [this, engine] {
            m_fired = true;
            engine->cancelConnect();
        });
        m_timer.start(ms);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// The engine's signals in the order they came, as "name:argument" lines.
class Recorder : public QObject
{
public:
    // Connections use this as context, so they end when the Recorder goes out of scope; lines made
    // before it is built are never seen.
    explicit Recorder(CDropBoxManager* engine)
    {
        connect(engine, &CDropBoxManager::clear, this, [this] { lines << QStringLiteral("clear"); });
        // Only the row name is kept; the date argument is dropped, and listedNamesAndDates checks
        // dates through a QSignalSpy instead.
        connect(engine, &CDropBoxManager::addData, this,
                [this](const QString& name, const QString&) { lines << QStringLiteral("row:") + name; });
        connect(engine, &CDropBoxManager::error, this, [this](const QString& m) { lines << QStringLiteral("error:") + m; });
        // QString::number prints 100.0 as "100", so a finished progress shows as "progress:100".
        connect(engine, &CDropBoxManager::progress, this,
                [this](double p) { lines << QStringLiteral("progress:") + QString::number(p); });
        connect(engine, &CDropBoxManager::signalTokenExpired, this,
                [this](const QString& link) { lines << QStringLiteral("link:") + link; });
    }
    QStringList lines;
    // Keeps matching lines in their original order, e.g. to compare rows while ignoring clear,
    // progress and error lines.
    QStringList startingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};

// A fault that makes the FakeDropbox hold back its answer, so only the engine's watchdog ends the
// wait.
FakeDropbox::Fault withheld()
{
    FakeDropbox::Fault f;
    f.withhold = true;
    return f;
}
} // namespace

class TestSyncEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listingReportsOnlyStreams();
    void listedNamesAndDates_data();
    void listedNamesAndDates();
    void refusedTokenStartsOneAuthorisation();
    void exchangeThatTimesOutStoresNothing();
    void watchdogSaysNoAnswerCame_data();
    void watchdogSaysNoAnswerCame();
    void cancelDuringListingIsSilent();
    void deleteThenRelist();
    void logOutForgetsThePairAndReauthorises();
    void progressComposition_data();
    void progressComposition();
    void linkWithoutAndWithClient();
    void replacedClientOutlivesItsOwnSignal();
    void streamedDownloadReachesTheParser();
    void confirmedAuthorisationThenUpload();

private:
    // Counts the requests the FakeDropbox saw whose path maps to name, e.g. "request_token" or
    // "access_token"; used to prove an authorisation started exactly once.
    int requestCount(const QString& name) const;
    void useStoredPair(const QString& token, const QString& secret);

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> collection;
    FakeDropbox* fake = nullptr;
    Probe* engine = nullptr;
};

// The FakeDropbox is started and given its folder and access pair before settings point at its
// host; storing the FakeDropbox's own pair means tests start authorised unless they call
// useStoredPair again before engine->init.
void TestSyncEngine::init()
{
    CNetWait::setTimeScale(1.0);
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    fake = new FakeDropbox;
    // A FakeDropbox that cannot start fails the test here, before any setting refers to its host.
    QVERIFY(fake->start());
    fake->makeFolder(QStringLiteral("/Dumarovistelle"));
    fake->setAccessPair(QStringLiteral("acctok"), QStringLiteral("accsec"));
    settings->namedValues.insert(QStringLiteral("dropbox.apiHost"), fake->host());
    settings->namedValues.insert(QStringLiteral("dropbox.contentHost"), fake->host());
    settings->namedValues.insert(QStringLiteral("dropbox.webHost"), fake->host());
    settings->namedValues.insert(QStringLiteral("dropbox.appKey"), fake->appKey);
    settings->namedValues.insert(QStringLiteral("dropbox.appSecret"), fake->appSecret);
    useStoredPair(fake->accessToken, fake->accessTokenSecret);
    collection.reset(new CDataFile(nullptr, settings.get(), false));
    engine = new Probe;
}

// The engine, which holds the collection from init, is deleted first; then the collection, the
// FakeDropbox, the settings and the folders.
void TestSyncEngine::cleanup()
{
    delete engine;
    engine = nullptr;
    collection.reset();
    delete fake;
    fake = nullptr;
    settings.reset();
    folders.reset();
    // setTimeScale is static, so a test that shortened the watchdog would otherwise leave it
    // shortened for the next one.
    CNetWait::setTimeScale(1.0);
}

int TestSyncEngine::requestCount(const QString& name) const
{
    int n = 0;
    for (const auto& r : fake->server().requests())
        if (FakeDropbox::requestName(r.path) == name)
            ++n;
    return n;
}

// Changes only the in-memory settings; tests that need another pair call this before engine->init.
void TestSyncEngine::useStoredPair(const QString& token, const QString& secret)
{
    settings->dropboxToken = token;
    settings->dropboxTokenSecret = secret;
}

// Of five entries only a.zrsync and b.zrsync become rows: the upper-case extension, the .txt file
// and the folder with a stream name are left out, while remoteList still holds all five; a comes
// before b although b was put first.
void TestSyncEngine::listingReportsOnlyStreams()
{
    fake->putFile(QStringLiteral("/Dumarovistelle/b.zrsync"), "B");
    fake->putFile(QStringLiteral("/Dumarovistelle/a.zrsync"), "A");
    fake->putFile(QStringLiteral("/Dumarovistelle/x.ZRSYNC"), "X");
    fake->putFile(QStringLiteral("/Dumarovistelle/notes.txt"), "N");
    fake->makeFolder(QStringLiteral("/Dumarovistelle/folder.zrsync"));
    engine->init(collection.get());
    Recorder seen(engine);
    HardTimeout guard(engine);
    // getDataList blocks until the listing ends; the guard would cancel it after two minutes.
    engine->getDataList();
    QVERIFY(!guard.fired());
    QCOMPARE(seen.lines, (QStringList{"clear", "row:/Dumarovistelle/a.zrsync", "row:/Dumarovistelle/b.zrsync"}));
    QCOMPARE(engine->remoteList.size(), 5);
}

void TestSyncEngine::listedNamesAndDates_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::newRow("month first") << "MM/dd/yyyy" << "/Dumarovistelle/a.zrsync" << "/Dumarovistelle/a.zrsync"
                                 << "03/07/2015 14:05:09";
    QTest::newRow("day first") << "dd/MM/yyyy" << "/Dumarovistelle/a.zrsync" << "/Dumarovistelle/a.zrsync"
                               << "07/03/2015 14:05:09";
    QTest::newRow("escaped letter") << "MM/dd/yyyy" << "/Dumarovistelle/Caf\\u00e9.zrsync"
                                    << QString::fromUtf8("/Dumarovistelle/Caf\xc3\xa9.zrsync") << "03/07/2015 14:05:09";
}

// Skips the network: the JSON is parsed by QDropboxFileInfo straight into remoteList, and
// updateList turns it into addData rows.
void TestSyncEngine::listedNamesAndDates()
{
    QFETCH(QString, dateFormat);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, date);
    // The date format is set on the collection before init hands it to the engine.
    collection->doc.format.dateFormat = dateFormat;
    engine->init(collection.get());
    const QString json = QStringLiteral("{\"path\": \"/Dumarovistelle\", \"is_dir\": true, \"contents\": [{\"path\": \"%1\", "
                                        "\"is_dir\": false, \"modified\": \"Sat, 07 Mar 2015 14:05:09 +0000\"}]}")
                             .arg(path);
    engine->remoteList = QDropboxFileInfo(json).contents();
    QCOMPARE(engine->remoteList.size(), 1);
    QSignalSpy rows(engine, &CDropBoxManager::addData);
    engine->updateList();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toString(), name);
    QCOMPARE(rows.at(0).at(1).toString(), date);
}

// With a stale pair the listing is refused: the engine asks for exactly one request token, empties
// the stored pair, emits one signalTokenExpired whose authorise link carries the FakeDropbox's
// request token, and lists no rows.
void TestSyncEngine::refusedTokenStartsOneAuthorisation()
{
    fake->putFile(QStringLiteral("/Dumarovistelle/a.zrsync"), "A");
    useStoredPair(QStringLiteral("stale"), QStringLiteral("stalesecret"));
    engine->init(collection.get());
    Recorder seen(engine);
    QSignalSpy links(engine, &CDropBoxManager::signalTokenExpired);
    HardTimeout guard(engine);

    engine->getDataList();
    // The signal may already have come during the blocking getDataList, so the count is checked
    // before waiting.
    QVERIFY(links.size() == 1 || links.wait(60000));
    QVERIFY(!guard.fired());
    QCOMPARE(requestCount(QStringLiteral("request_token")), 1);
    QVERIFY(settings->dropboxToken.isEmpty() && settings->dropboxTokenSecret.isEmpty());
    const QUrl link(links.at(0).at(0).toString());
    QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("oauth_token")), fake->requestToken);
    QCOMPARE(link.path(), QStringLiteral("/1/oauth/authorize"));
    QVERIFY(seen.startingWith(QStringLiteral("row:")).isEmpty());

    // Done before the user allowed access: the exchange is refused, which starts no second
    // authorisation and stores nothing.
    engine->tokenRequestArmed = false;
    // tokenRequestArmed is cleared before each call of requestAccessToken in these tests; a
    // refused exchange here must not start a second request token or emit a second link.
    engine->requestAccessToken();
    QCOMPARE(requestCount(QStringLiteral("access_token")), 1);
    QCOMPARE(requestCount(QStringLiteral("request_token")), 1);
    QCOMPARE(links.size(), 1);
    QVERIFY(settings->dropboxToken.isEmpty() && settings->dropboxTokenSecret.isEmpty());

    // Allowed: the pair is stored and the listing follows with it.
    fake->allowRequestToken();
    // Earlier lines are dropped so only what follows the successful exchange is compared.
    seen.lines.clear();
    engine->tokenRequestArmed = false;
    engine->requestAccessToken();
    QVERIFY(!guard.fired());
    QCOMPARE(settings->dropboxToken, fake->accessToken);
    QCOMPARE(settings->dropboxTokenSecret, fake->accessTokenSecret);
    QCOMPARE(seen.lines, (QStringList{"clear", "row:/Dumarovistelle/a.zrsync"}));
    // A successful exchange leaves tokenRequestArmed set again.
    QVERIFY(engine->tokenRequestArmed);
}

// With the access_token answer withheld the watchdog ends the exchange: progress 100 and a sign-in
// error are emitted, and the stored "kept" pair stays untouched.
void TestSyncEngine::exchangeThatTimesOutStoresNothing()
{
    CNetWait::setTimeScale(0.01); // the 30 s watchdog runs out after 300 ms
    useStoredPair(QStringLiteral("kept"), QStringLiteral("keptsecret"));
    fake->addFault(QStringLiteral("access_token"), withheld());
    engine->init(collection.get());
    // Gives the client a request token directly, so the exchange can run without a prior
    // authorisation round.
    engine->dropbox->setToken(QStringLiteral("requesttoken"));
    Recorder seen(engine);
    HardTimeout guard(engine);
    engine->tokenRequestArmed = false;
    engine->requestAccessToken();
    QVERIFY(!guard.fired());
    QCOMPARE(seen.lines, (QStringList{"progress:100", "error:Dropbox sign-in failed: the service gave no answer within 30 s."}));
    QCOMPARE(settings->dropboxToken, QStringLiteral("kept"));
    QCOMPARE(settings->dropboxTokenSecret, QStringLiteral("keptsecret"));
}

// The same withheld listing reports its error translated only while a collection is open; without
// one the English text is used.
void TestSyncEngine::watchdogSaysNoAnswerCame_data()
{
    QTest::addColumn<bool>("withCollection");
    QTest::addColumn<QString>("message");
    QTest::newRow("collection open: translated")
        << true << "Der Dropbox-Ordner konnte nicht gelesen werden: der Dienst gab binnen 30 s keine Antwort.";
    QTest::newRow("no collection: untranslated")
        << false << "The Dropbox folder could not be listed: the service gave no answer within 30 s.";
}

// The language file holds "English##German" lines in UTF-16 with a byte order mark, one per
// message part; %1 stays a placeholder and is filled with 30 in either language.
void TestSyncEngine::watchdogSaysNoAnswerCame()
{
    QFETCH(bool, withCollection);
    QFETCH(QString, message);
    {
        QFile lang(folders->path("de.lng"));
        QVERIFY(lang.open(QIODevice::WriteOnly));
        QTextStream out(&lang);
        out.setCodec("UTF-16");
        out.setGenerateByteOrderMark(true);
        out << "The Dropbox folder could not be listed:##Der Dropbox-Ordner konnte nicht gelesen werden:\n"
            << "the service gave no answer within %1 s.##der Dienst gab binnen %1 s keine Antwort.\n";
    }
    settings->translator->setLang(folders->path("de.lng"));
    CNetWait::setTimeScale(0.01); // the 30 s watchdog runs out after 300 ms
    fake->addFault(QStringLiteral("metadata"), withheld());
    engine->init(collection.get());
    // init(nullptr) after init with the collection leaves the engine without a collection, which
    // the untranslated row depends on.
    if (!withCollection)
        engine->init(nullptr);
    Recorder seen(engine);
    HardTimeout guard(engine);
    QElapsedTimer clock;
    clock.start();
    engine->getDataList();
    QVERIFY(!guard.fired());
    // Half the unscaled 30 s: the watchdog's own limit, scaled, ended it.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(seen.lines, (QStringList{"clear", "progress:100", "error:" + message}));
}

// The metadata answer is delayed by 60 s; cancelConnect, fired by a timer after 100 ms, ends
// getDataList, and a cancel emits no error and no progress, only the initial clear.
void TestSyncEngine::cancelDuringListingIsSilent()
{
    fake->putFile(QStringLiteral("/Dumarovistelle/a.zrsync"), "A");
    // The answer comes a minute late: only the cancel ends the listing within half of it.
    FakeDropbox::Fault slow;
    slow.delayMs = 60000;
    fake->addFault(QStringLiteral("metadata"), slow);
    engine->init(collection.get());
    Recorder seen(engine);
    HardTimeout guard(engine);
    // The single shot fires from the event loop that runs inside the blocking getDataList.
    QTimer::singleShot(100, engine, &CDropBoxManager::cancelConnect);
    QElapsedTimer clock;
    clock.start();
    engine->getDataList();
    QVERIFY(!guard.fired());
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(seen.lines, QStringList{"clear"});
    // The client stays marked aborted until its next request: a listing in between stops at once.
    engine->getDataList();
    // The second listing emits its clear and then stops, still silent.
    QCOMPARE(seen.lines, (QStringList{"clear", "clear"}));
}

// removePath deletes the file on the FakeDropbox and then lists again, so a clear is followed by
// the remaining b row only.
void TestSyncEngine::deleteThenRelist()
{
    fake->putFile(QStringLiteral("/Dumarovistelle/a.zrsync"), "A");
    fake->putFile(QStringLiteral("/Dumarovistelle/b.zrsync"), "B");
    engine->init(collection.get());
    Recorder seen(engine);
    HardTimeout guard(engine);
    engine->removePath(QStringLiteral("/Dumarovistelle/a.zrsync"));
    QVERIFY(!guard.fired());
    QVERIFY(!fake->exists(QStringLiteral("/Dumarovistelle/a.zrsync")));
    QCOMPARE(seen.lines, (QStringList{"clear", "row:/Dumarovistelle/b.zrsync"}));
}

// After a normal listing, logOut empties the stored pair, starts exactly one new authorisation
// with its link signal, and saves the empty pair to the settings file.
void TestSyncEngine::logOutForgetsThePairAndReauthorises()
{
    fake->putFile(QStringLiteral("/Dumarovistelle/a.zrsync"), "A");
    engine->init(collection.get());
    Recorder seen(engine);
    QSignalSpy links(engine, &CDropBoxManager::signalTokenExpired);
    HardTimeout guard(engine);
    engine->getDataList();
    QCOMPARE(seen.startingWith(QStringLiteral("row:")).size(), 1);

    engine->logOut();
    QVERIFY(settings->dropboxToken.isEmpty() && settings->dropboxTokenSecret.isEmpty());
    QVERIFY(links.size() == 1 || links.wait(60000));
    QVERIFY(!guard.fired());
    QCOMPARE(requestCount(QStringLiteral("request_token")), 1);
    // The emptied pair reached the settings file as well.
    CAppSettings reread;
    // A fresh CAppSettings reads the settings file, so this proves the empty pair was saved and
    // not only held in memory.
    reread.loadSettings();
    QVERIFY(reread.dropboxToken.isEmpty());
}

// Each row sets the engine's progress fields, calls one slot with input and gives the single value
// expected, or -1 for nothing emitted; e.g. upload 50 in the span 10 to 40 gives 25, halfway
// between them, and a base count of 250000 of 1000000 bytes gives 25.
void TestSyncEngine::progressComposition_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("spanStart");
    QTest::addColumn<double>("spanEnd");
    QTest::addColumn<qint64>("baseSize");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected"); // -1: nothing emitted

    QTest::newRow("upload within a span") << "upload" << 10.0 << 10.0 << 40.0 << qint64(0) << 50.0 << 25.0;
    QTest::newRow("upload without a span end") << "upload" << 10.0 << 10.0 << 0.0 << qint64(0) << 50.0 << 60.0;
    QTest::newRow("upload at 0") << "upload" << 10.0 << 10.0 << 40.0 << qint64(0) << 0.0 << -1.0;
    QTest::newRow("upload not a number") << "upload" << 10.0 << 10.0 << 40.0 << qint64(0) << double(NAN) << -1.0;
    QTest::newRow("upload reaching 100") << "upload" << 10.0 << 10.0 << 0.0 << qint64(0) << 90.0 << -1.0;
    QTest::newRow("upload with a negative base") << "upload" << -1.0 << 10.0 << 40.0 << qint64(0) << 50.0 << -1.0;
    QTest::newRow("base quarter") << "base" << 0.0 << 0.0 << 0.0 << qint64(1000000) << 250000.0 << 25.0;
    QTest::newRow("base size unknown") << "base" << 0.0 << 0.0 << 0.0 << qint64(0) << 40.0 << 40.0;
    // With baseSize 0 the count 40 comes out as 40, but 400 emits nothing.
    QTest::newRow("base size unknown, large count") << "base" << 0.0 << 0.0 << 0.0 << qint64(0) << 400.0 << -1.0;
    QTest::newRow("base complete") << "base" << 0.0 << 0.0 << 0.0 << qint64(1000000) << 1000000.0 << -1.0;
    QTest::newRow("base below one") << "base" << 0.0 << 0.0 << 0.0 << qint64(1000000) << 5000.0 << -1.0;
    QTest::newRow("base past the size") << "base" << 0.0 << 0.0 << 0.0 << qint64(10) << 1e12 << -1.0;
    QTest::newRow("packet 100") << "packet" << 0.0 << 0.0 << 0.0 << qint64(0) << 100.0 << 95.0;
    QTest::newRow("packet 0") << "packet" << 0.0 << 0.0 << 0.0 << qint64(0) << 0.0 << -1.0;
}

// The progress fields are written through Probe after init, so they replace whatever init set.
void TestSyncEngine::progressComposition()
{
    QFETCH(QString, slot);
    QFETCH(double, base);
    QFETCH(double, spanStart);
    QFETCH(double, spanEnd);
    QFETCH(qint64, baseSize);
    QFETCH(double, input);
    QFETCH(double, expected);
    engine->init(collection.get());
    engine->progressBase = base;
    engine->spanStart = spanStart;
    engine->spanEnd = spanEnd;
    engine->baseSize = baseSize;
    QSignalSpy values(engine, &CDropBoxManager::progress);
    // "upload" and "base" pick their slots; any other name, here "packet", calls
    // calcProgressDownloadPacket.
    if (slot == QLatin1String("upload"))
        engine->calcProgressUpload(input);
    else if (slot == QLatin1String("base"))
        engine->calcProgressDownloadBase(input);
    else
        engine->calcProgressDownloadPacket(input);
    if (expected < 0) {
        QCOMPARE(values.size(), 0);
    } else {
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.at(0).at(0).toDouble(), expected);
    }

    // Nothing is reported for a download that was stopped.
    if (slot != QLatin1String("upload")) {
        // With the download marked aborted, both download slots must stay silent for the same
        // input; upload rows skip this check.
        engine->dropboxFile->aborted = true;
        values.clear();
        engine->calcProgressDownloadBase(input);
        engine->calcProgressDownloadPacket(input);
        QCOMPARE(values.size(), 0);
    }
}

// Before init there is no client: getLink is empty and openBrowserLink opens nothing; after init
// with a request token the link is the FakeDropbox's authorise URL with that token, and exactly
// that URL is opened once.
void TestSyncEngine::linkWithoutAndWithClient()
{
    QVERIFY(engine->getLink().isEmpty());
    ZRTest::UrlCatcher catcher;
    engine->openBrowserLink();
    QVERIFY(catcher.urls.isEmpty());

    engine->init(collection.get());
    engine->dropbox->setToken(QStringLiteral("reqtok"));
    const QString link = engine->getLink();
    QCOMPARE(link, QStringLiteral("http://%1/1/oauth/authorize?oauth_token=reqtok").arg(fake->host()));
    engine->openBrowserLink();
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(link)});
}

void TestSyncEngine::replacedClientOutlivesItsOwnSignal()
{
    // The authorisation panel's Done runs inside the client's request-token signal and sets the
    // engine up anew there, as the main window's upload does; the client that emitted the signal
    // must live until its emission has returned.
    fake->putFile(QStringLiteral("/Dumarovistelle/a.zrsync"), "A");
    useStoredPair(QStringLiteral("stale"), QStringLiteral("stalesecret"));
    engine->init(collection.get());
    // These QPointers become null only when the first client and its file are destroyed, which the
    // test waits for after the emission returned.
    QPointer<QObject> firstClient = engine->dropbox;
    QPointer<QObject> firstFile = engine->dropboxFile;
    Recorder seen(engine);
    HardTimeout guard(engine);
    bool answered = false;
    // Runs inside the first client's signal: allows the token, exchanges it, replaces the client
    // through init and lists again before the emission returns.
    connect(engine, &CDropBoxManager::signalTokenExpired, this, [&] {
        fake->allowRequestToken();
        engine->tokenRequestArmed = false;
        engine->requestAccessToken();
        engine->init(collection.get());
        engine->getDataList();
        answered = true;
    });
    engine->getDataList();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
    QVERIFY(!guard.fired());
    // init made a new client, while the first one still had to survive until its emission
    // returned.
    QVERIFY(engine->dropbox != firstClient.data());
    QTRY_VERIFY_WITH_TIMEOUT(firstClient.isNull() && firstFile.isNull(), 60000);
    // Two rows: one from the listing that follows the successful exchange, one from the handler's
    // own getDataList.
    QCOMPARE(seen.startingWith(QStringLiteral("row:")),
             (QStringList{"row:/Dumarovistelle/a.zrsync", "row:/Dumarovistelle/a.zrsync"}));
    QCOMPARE(settings->dropboxToken, fake->accessToken);
}

// Builds a stream with QDataStream Qt_4_8: the magic, collection name, 3000 collection bytes, an
// image count of 1, the image name "x.jpg\sub" and 2000 image bytes; the FakeDropbox answers in
// 333-byte slices, so the parser must join pieces, and the name's backslash part becomes the
// folder sub.
void TestSyncEngine::streamedDownloadReachesTheParser()
{
    QByteArray stream;
    {
        QDataStream out(&stream, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << qint32(kSyncStreamMagic) << QStringLiteral("Coins.zr") << QByteArray(3000, 'c') << qint32(1)
            << QStringLiteral("x.jpg\\sub") << QByteArray(2000, 'x');
    }
    fake->putFile(QStringLiteral("/Dumarovistelle/Coins.zrsync"), stream);
    FakeDropbox::Fault sliced;
    sliced.sliceBytes = 333;
    fake->addFault(QStringLiteral("files"), sliced);
    engine->init(collection.get());
    // The parser is reset and given its target folder and name before any byte arrives.
    engine->resetParser();
    engine->targetFolder = QFileInfo(folders->path("restore"));
    engine->targetName = QStringLiteral("Coins");
    QVERIFY(QDir().mkpath(folders->path("restore")));
    // In streaming mode the pieces go to the parser while open runs, instead of being kept as the
    // file's content.
    engine->dropboxFile->streaming = true;
    engine->dropboxFile->setFilename(QStringLiteral("dropbox/Dumarovistelle/Coins.zrsync"));
    HardTimeout guard(engine);
    QVERIFY(engine->dropboxFile->open(QIODevice::ReadOnly));
    engine->dropboxFile->close(QString(), QString());
    QVERIFY(!guard.fired());
    QVERIFY(!engine->dropboxFile->aborted);
    // parseState 4 with no images left is the parser's finished state, as the stream tests also
    // expect.
    QCOMPARE(engine->parseState, 4);
    QCOMPARE(engine->imagesLeft, 0);
    QFile picture(folders->path("restore/Coins/sub/x.jpg"));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.readAll(), QByteArray(2000, 'x'));
    QCOMPARE(QFileInfo(folders->path("restore/Coins.zr")).size(), qint64(3000));
}

// With no stored pair, requestTokenAndWait fetches a request token and the FakeDropbox then marks
// it allowed; msterSyncCyrBDReg exchanges it, stores the access pair, uploads the collection as
// Coins_Coins_u1.zrsync and emits complite once.
void TestSyncEngine::confirmedAuthorisationThenUpload()
{
    const QString folder = folders->path("Coins.zr");
    QVERIFY(QDir().mkpath(folder + "/Coins"));
    {
        QFile file(folder + "/Coins.zr");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("collection-bytes");
    }
    collection->docFolder = folder;
    collection->fileName = QStringLiteral("Coins.zr");
    collection->doc.name = QStringLiteral("Coins");
    collection->doc.title = QStringLiteral("Coins");
    collection->doc.uniqueId = QStringLiteral("u1");
    useStoredPair(QString(), QString());
    engine->init(collection.get());
    HardTimeout guard(engine);
    QVERIFY(engine->dropbox->requestTokenAndWait());
    fake->allowRequestToken();
    QSignalSpy done(engine, &CDropBoxManager::complite);

    engine->msterSyncCyrBDReg();
    QVERIFY(!guard.fired());
    QCOMPARE(settings->dropboxToken, fake->accessToken);
    QCOMPARE(done.size(), 1);
    QVERIFY(fake->exists(QStringLiteral("/Dumarovistelle/Coins_Coins_u1.zrsync")));
}

QTEST_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
