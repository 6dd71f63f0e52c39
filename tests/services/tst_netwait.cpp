/*
 * Exercises CNetWait, which blocks on a network reply or a named signal for at most a limit in
 * milliseconds, against a LocalHttpServer on the loopback. waitReply reports Succeeded, Failed or
 * TimedOut; waitOk and replySucceeded reduce this to a bool, and waitSignal returns whether the
 * signal arrived. Every limit passes through a process-wide time scale, set to 0.01 before each
 * test, so 10000 means 100 ms. CNetWait also keeps a global count of running waits and a running
 * total of milliseconds waited.
 */
#include "localhttpserver.h"
#include "netwait.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <memory>

using ZRTest::LocalHttpServer;

class tst_NetWait : public QObject
{
    Q_OBJECT
private slots:
    // init and cleanup run around every test function, so a test that changes the scale cannot
    // carry it into the next one.
    void init() { CNetWait::setTimeScale(0.01); }
    void cleanup() { CNetWait::setTimeScale(1.0); }

    void replyOutcome_data();
    void replyOutcome();
    void timedOutReplyIsAborted();
    void refusedConnectionFails();
    void nullReplyFails();
    void finishedReplyNeedsNoLoop();
    void waitSignal();
    void waitSignalFromDestroyedSender();
    void timeScale_data();
    void timeScale();
    void waitingTimeIsCounted();
};

void tst_NetWait::replyOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<int>("expected");

    QTest::newRow("200 with body") << 200 << QByteArray("hello") << -1 << int(CNetWait::Succeeded);
    QTest::newRow("204 empty") << 204 << QByteArray() << -1 << int(CNetWait::Succeeded);
    // Only a 2xx status with a complete body succeeds; a redirect counts as failure and is not
    // followed.
    QTest::newRow("302 is not followed") << 302 << QByteArray("moved") << -1 << int(CNetWait::Failed);
    QTest::newRow("404") << 404 << QByteArray("missing") << -1 << int(CNetWait::Failed);
    QTest::newRow("500") << 500 << QByteArray("broken") << -1 << int(CNetWait::Failed);
    // cutAfter makes the server stop after 100 of the 4000 body bytes, and a truncated body is
    // Failed even with status 200.
    QTest::newRow("body cut short") << 200 << QByteArray(4000, 'x') << 100 << int(CNetWait::Failed);
}

void tst_NetWait::replyOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, cutAfter);
    QFETCH(int, expected);

    LocalHttpServer server;
    QVERIFY(server.start());
    LocalHttpServer::Response r;
    r.status = status;
    r.body = body;
    r.cutAfter = cutAfter;
    server.route("GET", "/x", r);

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("/x"))));
    // The generous limit (30 s scaled) must not be what ends these waits.
    QCOMPARE(int(CNetWait::waitReply(reply.get(), 3000000)), expected);
    QVERIFY(reply->isFinished());
    QCOMPARE(CNetWait::replySucceeded(reply.get()), expected == int(CNetWait::Succeeded));
}

void tst_NetWait::timedOutReplyIsAborted()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    LocalHttpServer::Response r;
    // withhold keeps the server from ever answering, so only the limit can end the wait.
    r.withhold = true;
    server.route("GET", "/slow", r);

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("/slow"))));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(CNetWait::waitReply(reply.get(), 10000), CNetWait::TimedOut); // 100 ms scaled
    // Half the unscaled limit: scaled, whatever the load.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(reply->isFinished());
    // On timeout the reply is aborted rather than left running: it is finished, carries the cancel
    // error and holds no data.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QVERIFY(!CNetWait::replySucceeded(reply.get()));
    QVERIFY(reply->readAll().isEmpty());
}

void tst_NetWait::refusedConnectionFails()
{
    quint16 port;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Port 0 lets the system pick a free port. The probe closes it on leaving the block, so
        // the request below meets a closed port and fails well inside the limit.
        port = probe.serverPort();
    }
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
    QCOMPARE(CNetWait::waitReply(reply.get(), 3000000), CNetWait::Failed);
}

void tst_NetWait::nullReplyFails()
{
    // A null reply or sender fails at once.
    QCOMPARE(CNetWait::waitReply(nullptr, 1000), CNetWait::Failed);
    QVERIFY(!CNetWait::waitOk(nullptr, 1000));
    QVERIFY(!CNetWait::waitSignal(nullptr, SIGNAL(destroyed()), 1000));
}

void tst_NetWait::finishedReplyNeedsNoLoop()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    server.route("GET", "/x", LocalHttpServer::Response{200, {}, "ok", 0, {}, -1});
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url("/x"))));
    QVERIFY(CNetWait::waitOk(reply.get(), 3000000));
    const qint64 before = CNetWait::totalWaitedMs();
    // A reply that is already finished returns its outcome without entering an event loop, so a 1
    // ms limit cannot time it out and no waiting time is added.
    QVERIFY(CNetWait::waitOk(reply.get(), 1)); // already finished: the outcome stands
    QCOMPARE(CNetWait::totalWaitedMs(), before);
    QCOMPARE(reply->readAll(), QByteArray("ok"));
}

void tst_NetWait::waitSignal()
{
    QTimer later;
    later.setSingleShot(true);
    later.start(10);
    QVERIFY(CNetWait::waitSignal(&later, SIGNAL(timeout()), 3000000));

    QTimer never;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!CNetWait::waitSignal(&never, SIGNAL(timeout()), 10000)); // 100 ms scaled
    // The wait runs about the full 100 ms, with 10 ms allowed for timer slack.
    QVERIFY(clock.elapsed() >= 90);
    QVERIFY(clock.elapsed() < 5000);

    // A signal the sender lacks makes waitSignal return false.
    QVERIFY(!CNetWait::waitSignal(&never, SIGNAL(noSuchSignal()), 10));
}

void tst_NetWait::waitSignalFromDestroyedSender()
{
    auto* doomed = new QTimer;
    // The timer deletes itself during the wait. The wait must notice that its sender is gone and
    // return false instead of running out the 30 s.
    QTimer::singleShot(10, doomed, [doomed] { doomed->deleteLater(); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!CNetWait::waitSignal(doomed, SIGNAL(timeout()), 3000000));
    // Half the 30 s limit: ended by the sender's end.
    QVERIFY(clock.elapsed() < 15000);
}

void tst_NetWait::timeScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("expected");
    QTest::newRow("program") << 1.0 << 30000 << 30000;
    QTest::newRow("tests") << 0.01 << 30000 << 300;
    // Any positive limit scales to at least 1 ms: 5000 × 0.0001 = 0.5 becomes 1, while 0 stays 0.
    QTest::newRow("never below one millisecond") << 0.0001 << 5000 << 1;
    QTest::newRow("zero stays zero") << 0.01 << 0 << 0;
    // A negative scale is ignored, leaving limits unscaled.
    QTest::newRow("bad scale means none") << -2.0 << 5000 << 5000;
}

void tst_NetWait::timeScale()
{
    QFETCH(double, scale);
    QFETCH(int, ms);
    QFETCH(int, expected);
    CNetWait::setTimeScale(scale);
    QCOMPARE(CNetWait::scaled(ms), expected);
}

void tst_NetWait::waitingTimeIsCounted()
{
    const qint64 before = CNetWait::totalWaitedMs();
    QCOMPARE(CNetWait::activeWaits(), 0);
    int seenInside = -1;
    qint64 growingInside = -1;
    QTimer probe;
    probe.setSingleShot(true);
    connect(&probe, &QTimer::timeout, this, [&] {
        seenInside = CNetWait::activeWaits();
        growingInside = CNetWait::totalWaitedMs() - before;
    });
    // The probe fires 60 ms into the 150 ms wait, from inside its event loop. It sees one active
    // wait and a total already grown by at least 50 ms, so time is counted while waiting, not only
    // at the end.
    probe.start(60);
    QTimer never;
    QVERIFY(!CNetWait::waitSignal(&never, SIGNAL(timeout()), 15000)); // 150 ms scaled
    QCOMPARE(seenInside, 1);
    QVERIFY(growingInside >= 50);
    QCOMPARE(CNetWait::activeWaits(), 0);
    // After the wait the count is back to 0, and the total includes nearly the full 150 ms.
    QVERIFY(CNetWait::totalWaitedMs() - before >= 140);
}

QTEST_MAIN(tst_NetWait)
#include "tst_netwait.moc"
