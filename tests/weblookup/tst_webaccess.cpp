/*
 * Tests CWebAccessManager, which lets http and https requests through and answers the refused
 * addresses tested here with an already failed reply, and CScriptRunner, which runs one script
 * part on a QScriptEngine under a time limit. Both follow CNetWait's time scale, which init sets
 * low and cleanup restores. Runner cases check that endless parts end with TimedOut, that time
 * spent waiting in CNetWait is not counted, that errors go to the log and leave the engine usable,
 * and how the limits derive from the scale.
 */
#include "localhttpserver.h"
#include "netwait.h"
#include "scriptrunner.h"
#include "testfolders.h"
#include "webaccessmanager.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QScriptEngine>
#include <QTimer>
#include <QtTest>

#include <memory>

using ZRTest::LocalHttpServer;

namespace {

// Messages gathered while a LogCapture is alive.
QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

// Installs a message handler for the life of the object.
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
    QtMessageHandler m_previous;
};

} // namespace

class tst_WebAccess : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy needs the reply pointer type registered to record finished(QNetworkReply*).
    void initTestCase() { qRegisterMetaType<QNetworkReply*>(); }
    void init() { CNetWait::setTimeScale(0.01); }
    void cleanup() { CNetWait::setTimeScale(1.0); }

    void refusedAddresses_data();
    void refusedAddresses();
    void httpPasses();
    void logTextDropsQuery();

    void endlessPartIsAborted();
    void waitingInNetWaitIsNotCounted();
    void throwingPartIsLogged();
    void runnerFollowsTimeScale();
};

// Schemes other than http and https, an http address without a host, and a relative path must all
// be refused.
void tst_WebAccess::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("qrc") << "qrc:/images/x.png";
    QTest::newRow("data") << "data:text/plain,secret";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    QTest::newRow("http without host") << "http:///x";
    QTest::newRow("relative") << "/site/search";
}

void tst_WebAccess::refusedAddresses()
{
    QFETCH(QString, address);
    ZRTest::TestFolders folders;
    const QString path = folders.path(QStringLiteral("probe.txt"));
    QFile probe(path);
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.write("local text");
    probe.close();
    // The file row uses a real file's URL, so a refusal cannot come from a missing file, and the
    // probe text must not appear in the reply.
    const QString target = address.startsWith(QLatin1String("file:")) ? QUrl::fromLocalFile(path).toString() : address;

    CWebAccessManager manager;
    QSignalSpy finished(&manager, &QNetworkAccessManager::finished);
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(target))));
    // The refused reply is finished as soon as get returns, with ProtocolUnknownError, and waiting
    // on it gives Failed.
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
    QCOMPARE(CNetWait::waitReply(reply.get(), 1000), CNetWait::Failed);
    QVERIFY(reply->readAll().isEmpty());
    // The manager still reports the reply, as it does for real ones.
    QTRY_COMPARE(finished.count(), 1);
}

void tst_WebAccess::httpPasses()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    server.route("GET", "/x", LocalHttpServer::Response{200, {}, "ok", 0, {}, -1});
    CWebAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url(QStringLiteral("/x")))));
    QVERIFY(CNetWait::waitOk(reply.get(), 3000000));
    QCOMPARE(reply->readAll(), QByteArray("ok"));
    // Scheme and host are matched without regard to case.
    QVERIFY(CWebAccessManager::isAllowed(QUrl(QStringLiteral("HTTPS://Example.org/"))));
}

void tst_WebAccess::logTextDropsQuery()
{
    // logText keeps scheme, host, port and path, and drops the user part, the query and the
    // fragment.
    QCOMPARE(CWebAccessManager::logText(QStringLiteral("https://user:pw@host.example:8080/a/b?key=SECRET&sig=X#frag")),
             QStringLiteral("https://host.example:8080/a/b"));
    CWebAccessManager manager;
    LogCapture capture;
    // A refused request with a query must not leak that query into the log.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(QStringLiteral("file:///x?key=SECRET")))));
    QVERIFY(!g_log.join(QLatin1Char('\n')).contains(QLatin1String("SECRET")));
}

void tst_WebAccess::endlessPartIsAborted()
{
    QScriptEngine engine;
    QElapsedTimer clock;
    clock.start();
    LogCapture capture;
    // With scale 0.01 the limit is 100 ms; the loop is stopped and reported as TimedOut.
    QCOMPARE(CScriptRunner::run(&engine, QStringLiteral("for (;;) {}")), CScriptRunner::TimedOut);
    const qint64 took = clock.elapsed();
    // Limit 100 ms; the engine lets events through every 50 ms, so it ends by the second pause after.
    QVERIFY2(took >= CScriptRunner::timeLimitMs() - 5 && took < 50 * CScriptRunner::timeLimitMs(),
             qPrintable(QString::number(took)));
    QVERIFY(g_log.join(QLatin1Char('\n')).contains(QLatin1String("Script error:")));
    // The engine runs the next part.
    QCOMPARE(CScriptRunner::run(&engine, QStringLiteral("var done = 7;")), CScriptRunner::Ran);
    // The global set by the second part shows the engine runs normally after a timeout.
    QCOMPARE(engine.globalObject().property(QStringLiteral("done")).toInt32(), 7);
}

// A part that waits for the network longer than its limit is not its own running time.
class SlowCall : public QObject
{
    Q_OBJECT
public:
    // Sum of the unscaled waits asked for; three calls of 15000 give 45000.
    int waitedFor = 0;
    // Waits on a timer that is never started, so each call lasts its full scaled timeout before
    // returning true.
    Q_INVOKABLE bool waitLong(int ms)
    {
        QTimer never;
        CNetWait::waitSignal(&never, SIGNAL(timeout()), ms);
        waitedFor += ms;
        return true;
    }
};

void tst_WebAccess::waitingInNetWaitIsNotCounted()
{
    QScriptEngine engine;
    SlowCall slow;
    engine.globalObject().setProperty(QStringLiteral("PTools"), engine.newQObject(&slow));
    QElapsedTimer clock;
    clock.start();
    // Three waits of 150 ms scaled each: well past the 100 ms limit in total.
    QCOMPARE(CScriptRunner::run(&engine, QStringLiteral("for (var i = 0; i < 3; ++i) PTools.waitLong(15000); var after = 1;")),
             CScriptRunner::Ran);
    // Timers may fire a little early.
    QVERIFY2(clock.elapsed() >= 0.9 * 3 * CNetWait::scaled(15000), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(slow.waitedFor, 45000);
    QCOMPARE(engine.globalObject().property(QStringLiteral("after")).toInt32(), 1);
}

void tst_WebAccess::throwingPartIsLogged()
{
    QScriptEngine engine;
    LogCapture capture;
    // A thrown error and a part that does not compile both give Error.
    QCOMPARE(CScriptRunner::run(&engine, QStringLiteral("throw new Error('broken part');")), CScriptRunner::Error);
    QCOMPARE(CScriptRunner::run(&engine, QStringLiteral("this is not javascript")), CScriptRunner::Error);
    const QString log = g_log.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QLatin1String("Script error: \"Error: broken part\"")), qPrintable(log));
    // The runner clears the exception, so the engine is free for the next part.
    QVERIFY(!engine.hasUncaughtException());
    QCOMPARE(CScriptRunner::run(&engine, QStringLiteral("1 + 1")), CScriptRunner::Ran);
}

// At scale 1 the limit is 10000 ms and the event interval 5000 ms; prepareEngine copies that
// interval into the engine, and at scale 0.01 the limit shrinks to 100 ms.
void tst_WebAccess::runnerFollowsTimeScale()
{
    CNetWait::setTimeScale(1.0);
    QCOMPARE(CScriptRunner::timeLimitMs(), 10000);
    QCOMPARE(CScriptRunner::processEventsIntervalMs(), 5000);
    QScriptEngine engine;
    CScriptRunner::prepareEngine(&engine);
    QCOMPARE(engine.processEventsInterval(), 5000);
    CNetWait::setTimeScale(0.01);
    QCOMPARE(CScriptRunner::timeLimitMs(), 100);
}

QTEST_MAIN(tst_WebAccess)
#include "tst_webaccess.moc"
