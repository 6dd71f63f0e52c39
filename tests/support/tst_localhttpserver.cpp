/*
 * Tests LocalHttpServer: fixed and handler routes, the request log, 404 for unknown paths, delayed
 * replies, redirects, and a fallback handler that slices, cuts or withholds bodies. Each test
 * starts its own server and fetches through the shared nam, blocking in waitFor until a reply
 * finishes.
 */
#include "localhttpserver.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using ZRTest::LocalHttpServer;

class tst_LocalHttpServer : public QObject
{
    Q_OBJECT
private slots:
    void servesRoutesAndLogsRequests();
    void answersUnknownPathWith404();
    void delaysAndRedirects();
    void fallbackSlicedCutAndWithheldBodies();

private:
    // The spy is created before isFinished is checked, so a finish that arrives in between is
    // still caught. A reply that has already finished skips the wait, which would otherwise run
    // the full minute. The reply comes back whether or not it finished.
    QNetworkReply* waitFor(QNetworkReply* reply)
    {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(60000);
        return reply;
    }
    QNetworkAccessManager nam;
};

void tst_LocalHttpServer::servesRoutesAndLogsRequests()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    LocalHttpServer::Response r;
    r.body = "hello";
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    server.route("GET", "/page", r);
    // The handler builds each response from the request; the header is looked up as "x-test"
    // although the client sent "X-Test", so the test expects header names to be stored in lower
    // case.
    server.route("POST", "/echo", [](const LocalHttpServer::Request& req) {
        LocalHttpServer::Response e;
        e.status = 201;
        e.body = req.body + '|' + req.headers.value("x-test");
        return e;
    });

    // The query string must appear in the logged target but not in the logged path, as checked at
    // the end.
    QNetworkReply* get = waitFor(nam.get(QNetworkRequest(server.url(QStringLiteral("/page?x=1")))));
    QCOMPARE(get->readAll(), QByteArray("hello"));
    QCOMPARE(get->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/html"));
    get->deleteLater();

    QNetworkRequest post(server.url(QStringLiteral("/echo")));
    post.setRawHeader("X-Test", "abc");
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    QNetworkReply* reply = waitFor(nam.post(post, QByteArray("body bytes")));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QCOMPARE(reply->readAll(), QByteArray("body bytes|abc"));
    reply->deleteLater();

    // The log keeps both requests in arrival order: the GET first, then the POST with its body.
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(0).target, QByteArray("/page?x=1"));
    QCOMPARE(server.requests().at(0).path, QByteArray("/page"));
    QCOMPARE(server.requests().at(1).method, QByteArray("POST"));
    QCOMPARE(server.requests().at(1).body, QByteArray("body bytes"));
}

void tst_LocalHttpServer::answersUnknownPathWith404()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    QNetworkReply* reply = waitFor(nam.get(QNetworkRequest(server.url(QStringLiteral("/missing")))));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    reply->deleteLater();
}

void tst_LocalHttpServer::fallbackSlicedCutAndWithheldBodies()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    // Makes 300 bytes cycling through a to z.
    QByteArray big;
    for (int i = 0; i < 300; ++i)
        big += char('a' + i % 26);
    server.setFallback([big](const LocalHttpServer::Request& req) {
        LocalHttpServer::Response r;
        if (req.path == "/sliced") {
            r.body = big;
            // Sent 7 bytes at a time, 5 ms apart, the 300 bytes take 43 writes, which is why more
            // than one readyRead is expected.
            r.sliceBytes = 7;
            r.sliceDelayMs = 5;
        } else if (req.path == "/cut") {
            r.body = big;
            // The connection ends after part of the body, so the reply must finish with an error
            // rather than hang.
            r.cutAfter = 10;
        } else if (req.path == "/withheld") {
            // A withheld response is never sent, so the client waits until it gives up or aborts.
            r.withhold = true;
        } else {
            r.body = "any " + req.path;
        }
        return r;
    });

    // A path with no route goes to the fallback, whose last branch echoes the path.
    QNetworkReply* any = waitFor(nam.get(QNetworkRequest(server.url(QStringLiteral("/x/y")))));
    QCOMPARE(any->readAll(), QByteArray("any /x/y"));
    any->deleteLater();

    QNetworkReply* sliced = nam.get(QNetworkRequest(server.url(QStringLiteral("/sliced"))));
    int reads = 0;
    connect(sliced, &QNetworkReply::readyRead, this, [&reads] { ++reads; });
    waitFor(sliced);
    QCOMPARE(sliced->error(), QNetworkReply::NoError);
    QCOMPARE(sliced->readAll(), big);
    // More than one readyRead shows the body arrived in pieces; the count is printed if the check
    // fails.
    QVERIFY2(reads > 1, qPrintable(QString::number(reads)));
    sliced->deleteLater();

    QNetworkReply* cut = waitFor(nam.get(QNetworkRequest(server.url(QStringLiteral("/cut")))));
    QVERIFY(cut->isFinished());
    QVERIFY(cut->error() != QNetworkReply::NoError);
    cut->deleteLater();

    QNetworkReply* withheld = nam.get(QNetworkRequest(server.url(QStringLiteral("/withheld"))));
    QSignalSpy finished(withheld, &QNetworkReply::finished);
    // No finish within 300 ms shows nothing was sent, while the log still shows the request
    // arrived; abort ends the open request.
    QVERIFY(!finished.wait(300));
    QCOMPARE(server.requests().last().path, QByteArray("/withheld"));
    withheld->abort();
    withheld->deleteLater();
}

void tst_LocalHttpServer::delaysAndRedirects()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    LocalHttpServer::Response slow;
    slow.body = "late";
    slow.delayMs = 300;
    server.route("GET", "/slow", slow);
    LocalHttpServer::Response moved;
    moved.redirectTo = "/slow";
    server.route("GET", "/old", moved);

    QNetworkRequest request(server.url(QStringLiteral("/old")));
    // This policy makes the manager follow the plain-http redirect itself, so one reply carries
    // the final body.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = waitFor(nam.get(request));
    // Both hops must take at least 250 ms, a little under the 300 ms delay.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(reply->readAll(), QByteArray("late"));
    // The log holds the /old request and then the followed /slow request.
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).path, QByteArray("/slow"));
    reply->deleteLater();
}

QTEST_MAIN(tst_LocalHttpServer)
#include "tst_localhttpserver.moc"
