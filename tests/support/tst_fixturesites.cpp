/*
 * Starts a LocalHttpServer with the FixtureSites routes installed and fetches one path per data
 * row. For each row it checks the status code, a fragment the body must contain, and that no
 * "@SERVER@" marker is left. Redirect rows also check the Location header, and picture rows check
 * a decoded pixel.
 */
#include "fixturesites.h"
#include "localhttpserver.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

using ZRTest::FixtureSites;
using ZRTest::LocalHttpServer;

class tst_FixtureSites : public QObject
{
    Q_OBJECT
private slots:
    void routesAnswer_data();
    void routesAnswer();
};

void tst_FixtureSites::routesAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contains");
    // Each row gives a path, the status it must answer with and a fragment of the body; the
    // redirect row's empty fragment is found in any body, so only its status and header are
    // checked.
    QTest::newRow("site search") << "/site/search?q=x" << 200 << QByteArray("First Book");
    QTest::newRow("site item") << "/site/item/1" << 200 << QByteArray("class=\"front\"");
    QTest::newRow("product list") << "/amazon/search?Keywords=x" << 200 << QByteArray("<ASIN>B002</ASIN>");
    QTest::newRow("product lookup by code") << "/amazon/lookup?IdType=ISBN&ItemId=1" << 200 << QByteArray("<ASIN>B002</ASIN>");
    QTest::newRow("product detail") << "/amazon/lookup?IdType=ASIN&ItemId=B001" << 200 << QByteArray("HasReviews");
    QTest::newRow("reviews") << "/amazon/reviews?id=B001" << 200 << QByteArray("4.5");
    QTest::newRow("collectors search") << "/colnect/search?q=x" << 200 << QByteArray("[[\"42\"");
    QTest::newRow("collectors list") << "/colnect/list/alice/wish_list" << 200 << QByteArray("Coin of 2001");
    QTest::newRow("collectors detail") << "/colnect/detail/42" << 200 << QByteArray("null,\"extra\"]");
    QTest::newRow("collectors fields") << "/colnect/fields/coins" << 200 << QByteArray("Name En");
    QTest::newRow("item page moved") << "/colnect/item/42" << 302 << QByteArray();
    QTest::newRow("item page") << "/colnect/en/coins/coin/42" << 200 << QByteArray("country");
    QTest::newRow("picture") << "/pics/a.png" << 200 << QByteArray("PNG");
}

void tst_FixtureSites::routesAnswer()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contains);
    LocalHttpServer server;
    QVERIFY(server.start());
    FixtureSites sites(server);
    sites.install();
    QNetworkAccessManager manager;
    // The unique_ptr deletes the reply when the test ends, whatever the outcome.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(server.url(path))));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // The spy is connected before waiting, and the wait allows up to a minute for the reply to
    // finish.
    QVERIFY(done.wait(60000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QByteArray body = reply->readAll();
    QVERIFY2(body.contains(contains), body.constData());
    // Every served body is checked for a leftover literal "@SERVER@".
    QVERIFY(!body.contains("@SERVER@"));
    // The 302 reply is inspected itself, not followed, and its Location must be the absolute URL
    // of the item page on this same server.
    if (status == 302)
        QCOMPARE(reply->header(QNetworkRequest::LocationHeader).toUrl(),
                 server.url(QStringLiteral("/colnect/en/coins/coin/42")));
    // For the picture route the body must decode as an image whose top-left pixel is red.
    if (path.endsWith(QLatin1String(".png")))
        QCOMPARE(QImage::fromData(body).pixelColor(0, 0), QColor(Qt::red));
}

QTEST_MAIN(tst_FixtureSites)
#include "tst_fixturesites.moc"
