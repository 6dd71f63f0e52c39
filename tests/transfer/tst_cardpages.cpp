/*
 * Checks the card printing layout against tables of cases: CardPages::geometry turns a paper
 * rectangle into a scale, a step and an x and y origin, and CardPages::pageCount splits a card
 * height into pages of a given step.
 */
#include "cardpages.h"

#include <QtTest>

class tst_CardPages : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void pageCount_data();
    void pageCount();
};

void tst_CardPages::geometry_data()
{
    QTest::addColumn<QRect>("paper");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("A4 at 300 dpi") << QRect(0, 0, 2480, 3508) << 2.0 << 1254 << 50 << 50;
    QTest::newRow("A4 at 600 dpi") << QRect(0, 0, 4960, 7016) << 5.0 << 1203 << 20 << 20;
    QTest::newRow("offset paper") << QRect(40, 60, 2480, 3508) << 2.0 << 1254 << 70 << 80;
    // Narrow paper keeps a fractional scale instead of 0.
    QTest::newRow("A4 at 96 dpi") << QRect(0, 0, 794, 1123) << 394.0 / 860 << 268 << 218 << 218;
    // Paper narrower than the margin still gets a step of 1, not 0, and a small fractional scale.
    QTest::newRow("narrower than the margin") << QRect(0, 0, 300, 500) << 300.0 / 860 << 1 << 286 << 286;
    // An empty QRect still yields scale 1 and step 1 rather than zeros.
    QTest::newRow("no paper") << QRect() << 1.0 << 1 << 100 << 100;
}

void tst_CardPages::geometry()
{
    QFETCH(QRect, paper);
    QFETCH(double, scale);
    QFETCH(int, step);
    QFETCH(int, x);
    QFETCH(int, y);
    const CardPages::Geometry g = CardPages::geometry(paper);
    // The scale is a double, so it is compared within 1e-9 and printed on failure.
    QVERIFY2(qAbs(g.scale - scale) < 1e-9, qPrintable(QString::number(g.scale)));
    QCOMPARE(g.step, step);
    QCOMPARE(g.x, x);
    QCOMPARE(g.y, y);
}

void tst_CardPages::pageCount_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pages");
    QTest::newRow("3000") << 3000 << 3;
    QTest::newRow("one page exactly") << 1254 << 1;
    QTest::newRow("one pixel more") << 1255 << 2;
    QTest::newRow("empty card") << 0 << 0;
}

void tst_CardPages::pageCount()
{
    QFETCH(int, height);
    QFETCH(int, pages);
    // Pages are rounded up: 3000 over a step of 1254 is about 2.39, so 3 pages; 1254 gives exactly
    // 1, 1255 spills into a second page, and a height of 0 gives no pages.
    QCOMPARE(CardPages::pageCount(height, 1254), pages);
}

QTEST_MAIN(tst_CardPages)
#include "tst_cardpages.moc"
