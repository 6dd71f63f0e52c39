/*
 * Checks three numeric helpers with data-driven rows: cround rounding to n decimals,
 * findAngleBetweenVectors giving a directed angle in degrees about a centre, and calcFitScale
 * returning a scale factor while writing a centring offset into its two reference arguments. Each
 * _data method builds a table whose columns the matching test method fetches by name, so the
 * column names and types must match the QFETCH lines.
 */
#include "mathutils.h"

#include <QtTest>

class tst_MathUtils : public QObject
{
    Q_OBJECT
private slots:
    void roundsToDecimals_data();
    void roundsToDecimals();
    void angleBetweenVectors_data();
    void angleBetweenVectors();
    void fitScale_data();
    void fitScale();
};

void tst_MathUtils::roundsToDecimals_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("expected");
    // Halves round towards positive infinity: 2.125 gives 2.13 but -0.125 gives -0.12, and -2.5
    // gives -2.0, not -3.0.
    QTest::newRow("half up") << 2.125 << 2 << 2.13;
    QTest::newRow("negative half goes up") << -0.125 << 2 << -0.12;
    QTest::newRow("-2.5 whole") << -2.5 << 0 << -2.0;
    QTest::newRow("7.5 whole") << 7.5 << 0 << 8.0;
    // A negative n rounds to the left of the point: -2 rounds to hundreds, so 1234 gives 1200 and
    // 1250 gives 1300.
    QTest::newRow("hundreds down") << 1234.0 << -2 << 1200.0;
    QTest::newRow("hundreds half up") << 1250.0 << -2 << 1300.0;
    // The double nearest 1.005 lies just below it, so the exact comparison expects 1.0, not 1.01.
    QTest::newRow("1.005 stored below itself") << 1.005 << 2 << 1.0;
    QTest::newRow("report precision") << 0.1234567 << 5 << 0.12346;
}

void tst_MathUtils::roundsToDecimals()
{
    QFETCH(double, x);
    QFETCH(int, n);
    QFETCH(double, expected);
    QCOMPARE(cround(x, n), expected);
}

void tst_MathUtils::angleBetweenVectors_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<double>("expected");
    QTest::newRow("quarter") << QPointF(0, 0) << QPointF(0, 1) << QPointF(1, 0) << 90.0;
    // Swapping the arms gives 360 minus the angle, so the result is directed rather than the
    // smaller of the two angles.
    QTest::newRow("swapped") << QPointF(0, 0) << QPointF(1, 0) << QPointF(0, 1) << 270.0;
    // When either arm has zero length, the angle is 0.
    QTest::newRow("p2 at centre") << QPointF(0, 0) << QPointF(0, 1) << QPointF(0, 0) << 0.0;
    QTest::newRow("p1 at centre") << QPointF(3, 4) << QPointF(3, 4) << QPointF(9, 9) << 0.0;
    QTest::newRow("offset centre, half turn") << QPointF(5, 5) << QPointF(5, 6) << QPointF(5, 4) << 180.0;
    QTest::newRow("same direction") << QPointF(0, 0) << QPointF(2, 2) << QPointF(1, 1) << 0.0;
}

void tst_MathUtils::angleBetweenVectors()
{
    QFETCH(QPointF, centre);
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(double, expected);
    QCOMPARE(findAngleBetweenVectors(&centre, &p1, &p2), expected);
}

void tst_MathUtils::fitScale_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("bw");
    QTest::addColumn<int>("bh");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("ox");
    QTest::addColumn<int>("oy");
    // The scale is the smaller of bw/w and bh/h. Here min(0.25, 0.5) = 0.25 gives a 50x25 image,
    // centred with y offset (50-25)/2 = 12, the half pixel dropped.
    QTest::newRow("wide into square") << 200 << 100 << 50 << 50 << 0.25 << 0 << 12;
    QTest::newRow("small grows") << 10 << 10 << 40 << 20 << 2.0 << 10 << 0;
    // A zero side gives no ratio, so the other side decides: 20/10 = 2, and the zero-width image
    // sits at x = (40-0)/2 = 20.
    QTest::newRow("zero width uses height") << 0 << 10 << 40 << 20 << 2.0 << 20 << 0;
    QTest::newRow("zero height uses width") << 10 << 0 << 40 << 20 << 4.0 << 0 << 10;
}

void tst_MathUtils::fitScale()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, bw);
    QFETCH(int, bh);
    QFETCH(double, scale);
    QFETCH(int, ox);
    QFETCH(int, oy);
    // The -99 starting values show that calcFitScale writes both offsets on every row.
    int x = -99, y = -99;
    QCOMPARE(calcFitScale(w, h, bw, bh, x, y), scale);
    QCOMPARE(x, ox);
    QCOMPARE(y, oy);
}

QTEST_MAIN(tst_MathUtils)
#include "tst_mathutils.moc"
