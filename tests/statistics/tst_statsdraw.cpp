/*
 * Tests how the statistics pane and the StatsChart helpers draw results. The pure helpers (step
 * rounding, scale labels, bar fitting, decade lines, pie slices, content width) are called
 * directly. The drawing tests fill a shown pane's sets and results by hand through Pane::show and
 * grab its viewport as an image. Pixel checks then look for exact colours, outlines and inked rows
 * at offsets from the pane's vertical centre. During painting, a message handler collects warnings
 * so that any warning fails the test.
 */
#include "cstats.h"
#include "statschart.h"
#include "statsfixture.h"

#include <QtTest>

using namespace StatsFixture;

namespace {

// A namespace-scope list, because the plain-function message handler cannot capture state.
QStringList warnings;

void catchWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are ignored. Warnings, critical and fatal messages are collected.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

// A shown pane whose results are set by the test, as a calculation would leave them.
struct Pane {
    CStats view;
    explicit Pane(Collection& c, double scale = 1.0, int height = 280)
        : view(&c.file)
    {
        // Set on the shared settings before the pane is shown, so its first paint already uses the
        // scale.
        c.settings.sizeFactor = scale;
        // The pane starts 100 wide and widens itself to its scaled content width when it paints.
        view.resize(100, height);
        view.show();
    }

    // One result per item; the set holds the same items so the content width follows them.
    void show(const QList<CStats::listValDiag>& results)
    {
        CStats::listItems set;
        set.name = QStringLiteral("Test");
        for (const CStats::listValDiag& r : results) {
            itemStats item;
            item.kind = r.kind;
            item.isDistribution = r.isDistribution;
            item.width = r.width;
            set.items << item;
        }
        // The set mirrors the results one to one, so the content width is computed from the same
        // kinds and widths being drawn.
        view.sets = {set};
        view.currentSet = 0;
        view.results = results;
        // Without this the pane would treat its results as not yet calculated and paint only
        // white, as neverCalculatedPanePaintsNothing shows.
        view.calcPending = false;
    }

    QImage paint() { return view.viewport()->grab().toImage(); }
};

CStats::listValDiag single(double barLength, int style = 0, int width = 15)
{
    CStats::listValDiag r;
    r.kind = 0;
    r.name = QStringLiteral("Items");
    r.valueText = QStringLiteral("12");
    r.barLength = barLength;
    r.width = width;
    r.style = style;
    return r;
}

// total and maxCount are added onto the struct's starting values. For example, counts {5, 0, 12}
// add 17 to the total and raise maxCount to 12.
CStats::listValDiag chart(int kind, int style, const QList<int>& counts, int width = 30)
{
    CStats::listValDiag r;
    r.isDistribution = 1;
    r.kind = kind;
    r.name = QStringLiteral("Chart");
    r.width = width;
    r.style = style;
    for (int i = 0; i < counts.size(); ++i) {
        r.entries << itemSet{QStringLiteral("Label %1").arg(i), counts.at(i)};
        r.total += counts.at(i);
        r.maxCount = qMax(r.maxCount, counts.at(i));
    }
    return r;
}

// Sum of the channel differences, ignoring alpha. For example, (34, 71, 176) against (36, 70, 180)
// gives 2 + 1 + 4 = 7.
int distance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

bool hasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The first and last rows between y0 and y1 at column x that are not white.
QPair<int, int> inkedRows(const QImage& image, int x, int y0, int y1)
{
    // Both stay -1 when the column has no ink in the range.
    int first = -1;
    int last = -1;
    for (int y = y0; y <= y1; ++y) {
        if (image.pixelColor(x, y) != QColor(Qt::white)) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

} // namespace

class tst_StatsDraw : public QObject
{
    Q_OBJECT

private slots:
    void scaleStep_data();
    void scaleStep();
    void scaleLabels_data();
    void scaleLabels();
    void barsThatFit_data();
    void barsThatFit();
    void decadeLines_data();
    void decadeLines();
    void pieSlicesSkipEmptyEntries();
    void contentWidthFollowsTheSet();
    void everyKindAndStyleDraws_data();
    void everyKindAndStyleDraws();
    void neverCalculatedPanePaintsNothing();
    void fullHeightColumnShowsThePalette();
    void pieShapes();
    void emptyDistributionDrawsAxesOnly();
    void legendKeepsSliceColours();
    void sliceColoursComeFromTheSeed();
    void labelsFitTheirPlace_data();
    void labelsFitTheirPlace();
};

void tst_StatsDraw::scaleStep_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("rounded");
    QTest::newRow("1.5") << 1.5 << 2.0;
    // Steps round up to their leading digit: 23.4 goes to 30 and 150 to 200. 10.4 jumps to 20
    // because its whole part is a power of ten.
    QTest::newRow("23.4") << 23.4 << 30.0;
    QTest::newRow("150") << 150.0 << 200.0;
    QTest::newRow("already one digit") << 20.0 << 20.0;
    QTest::newRow("nine and a half") << 9.5 << 10.0;
    QTest::newRow("whole part a power of ten: 10.4") << 10.4 << 20.0;
    QTest::newRow("whole part a power of ten: 100.5") << 100.5 << 200.0;
    QTest::newRow("exactly 10 stays") << 10.0 << 10.0;
    QTest::newRow("exactly 1 stays") << 1.0 << 1.0;
    // Values of 1 or exactly 10 stay as they are, and so does anything below 1.
    QTest::newRow("below 1 stays") << 0.4 << 0.4;
}

void tst_StatsDraw::scaleStep()
{
    QFETCH(double, step);
    QFETCH(double, rounded);
    QCOMPARE(StatsChart::roundStep(step), rounded);
}

void tst_StatsDraw::scaleLabels_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("labels");
    // Eight labels starting at 0. With a maxCount of 15, the step is 2, so the last label is 14.
    QTest::newRow("15") << 15 << QStringList{"0", "2", "4", "6", "8", "10", "12", "14"};
    QTest::newRow("3") << 3 << QStringList{"0", "0.4", "0.8", "1.2", "1.6", "2", "2.4", "2.8"};
    QTest::newRow("150") << 150 << QStringList{"0", "20", "40", "60", "80", "100", "120", "140"};
    // Labels are shown to one decimal, so their steps look uneven: 0.2 is followed by 0.4.
    QTest::newRow("1: one decimal") << 1 << QStringList{"0", "0.1", "0.2", "0.4", "0.5", "0.6", "0.8", "0.9"};
}

void tst_StatsDraw::scaleLabels()
{
    QFETCH(int, maxCount);
    QFETCH(QStringList, labels);
    QCOMPARE(StatsChart::scaleLabels(maxCount), labels);
}

void tst_StatsDraw::barsThatFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("shown");
    // The plot is 2 x width + 32 wide.
    QTest::newRow("width 30, 10 values") << 30 << 10 << 20 << 4;
    // At width 300 the plot is 632 wide, and 632 / 10 gives a slot of 63, so all ten bars fit. At
    // width 30, 92 / 10 gives 20, and only four fit.
    QTest::newRow("width 300, 10 values") << 300 << 10 << 63 << 10;
    QTest::newRow("one value takes the plot") << 30 << 1 << 92 << 1;
    // With no values the slot spans the whole plot and no bars are shown, so an empty set never
    // divides by zero here.
    QTest::newRow("no values") << 30 << 0 << 92 << 0;
}

void tst_StatsDraw::barsThatFit()
{
    QFETCH(int, width);
    QFETCH(int, entries);
    QFETCH(int, slot);
    QFETCH(int, shown);
    QCOMPARE(StatsChart::slotWidth(2 * width + 32, entries), slot);
    QCOMPARE(StatsChart::barsThatFit(2 * width + 32, entries), shown);
}

void tst_StatsDraw::decadeLines_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("lines");
    QTest::newRow("5000") << 5000.0 << 3;
    QTest::newRow("past 10^10 the column is full") << 1e11 << 10;
    QTest::newRow("5") << 5.0 << 0;
    QTest::newRow("101") << 101.0 << 2;
}

void tst_StatsDraw::decadeLines()
{
    QFETCH(double, value);
    QFETCH(int, lines);
    Collection c;
    CStats pane(&c.file);
    // The pane need not be opened or shown; only its value-to-bar-length mapping is used.
    QCOMPARE(StatsChart::decadeLines(pane.barLengthOf(value)), lines);
}

void tst_StatsDraw::pieSlicesSkipEmptyEntries()
{
    // "Other" comes first and may be empty; the others keep the colours of their positions.
    const QList<itemSet> entries{{QStringLiteral("Other"), 0}, {QStringLiteral("A"), 3}, {QStringLiteral("B"), 1}};
    // A total of 4 makes A's 3 a span of 270 degrees and B's 1 a span of 90 degrees, counted in
    // sixteenths of a degree as QPainter arcs use.
    const QList<StatsChart::PieSlice> slices = StatsChart::pieSlices(entries, 4);
    QCOMPARE(slices.size(), 2);
    // Slices keep their entry's index (1 and 2), not their position among the slices, which is
    // what keeps colours tied to entries.
    QCOMPARE(slices.at(0).entry, 1);
    QCOMPARE(slices.at(0).start, 0);
    QCOMPARE(slices.at(0).span, 270 * 16);
    // Legend offsets step 15 apart, 35 then 50. legendKeepsSliceColours draws them at cy - 20
    // minus the offset.
    QCOMPARE(slices.at(0).legend, 35);
    QCOMPARE(slices.at(1).entry, 2);
    QCOMPARE(slices.at(1).start, 270 * 16);
    QCOMPARE(slices.at(1).span, 90 * 16);
    QCOMPARE(slices.at(1).legend, 50);
    // A total of 0 yields no slices at all.
    QVERIFY(StatsChart::pieSlices(entries, 0).isEmpty());
}

void tst_StatsDraw::contentWidthFollowsTheSet()
{
    Collection c;
    c.open();
    CStats pane(&c.file);
    pane.loadItemsDiagram();
    // "Default": eight columns of width 15.
    QCOMPARE(StatsChart::contentWidth(pane.sets.at(0).items), 15 + 75 * 8 + 2 * 8 * 15);
    QCOMPARE(StatsChart::contentWidth({}), 15);
}

void tst_StatsDraw::everyKindAndStyleDraws_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("style");
    const struct {
        int kind;
        int styles;
    } kinds[] = {{0, 4}, {8, 3}, {9, 3}, {10, 2}};
    for (double scale : {1.0, 1.5, 2.0})
        for (const auto& k : kinds)
            for (int style = 0; style < k.styles; ++style)
                QTest::addRow("scale %g kind %d style %d", scale, k.kind, style) << scale << k.kind << style;
}

void tst_StatsDraw::everyKindAndStyleDraws()
{
    QFETCH(double, scale);
    QFETCH(int, kind);
    QFETCH(int, style);
    Collection c;
    c.open();
    Pane pane(c, scale, int(280 * scale));
    // Includes an empty entry and an outlier of 150 so the scales and slots meet both extremes.
    const QList<int> counts{5, 0, 12, 3, 150, 7, 1};
    pane.show({single(60, 2), kind == 0 ? single(150, style, 40) : chart(kind, style, counts, 80), single(20, 3)});
    warnings.clear();
    // The handler is installed only around the paint, so only messages from drawing count.
    const QtMessageHandler previous = qInstallMessageHandler(catchWarnings);
    const QImage image = pane.paint();
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // For kind 0 this is 15 + 225 + 2 × 70 = 380, and the pane's width is that times the scale.
    QCOMPARE(pane.view.contentWidth, 15 + 75 * 3 + 2 * (15 + (kind == 0 ? 40 : 80) + 15));
    QCOMPARE(pane.view.width(), int(pane.view.contentWidth * scale));
    QVERIFY(hasColour(image, Qt::black));
}

void tst_StatsDraw::neverCalculatedPanePaintsNothing()
{
    Collection c;
    c.open();
    Pane pane(c);
    pane.show({single(150), chart(10, 0, {4, 2})});
    pane.view.calcPending = true;
    const QImage image = pane.paint();
    QVERIFY(!image.isNull());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    QCOMPARE(pane.view.width(), 100);
    // A pane waiting for a calculation neither widens nor measures its content.
    QCOMPARE(pane.view.contentWidth, 0);
}

void tst_StatsDraw::fullHeightColumnShowsThePalette()
{
    Collection c;
    c.open();
    Pane pane(c);
    pane.show({single(150)});
    const QImage image = pane.paint();
    // The bar hangs on the pane's vertical centre: a length of 150 fills the rows from cy + 54 up
    // to cy - 94, framed by black at cy + 55 and cy - 95.
    const int cy = pane.view.height() / 2;
    // x_0 = 15, the column starts at 15 + width.
    const int middle = 15 + 15 + 30;
    // The gradient is dark blue at the bottom and light blue at the top, each within a distance of
    // 6.
    QVERIFY2(distance(image.pixelColor(middle, cy + 54), QColor(34, 71, 176)) <= 6,
             qPrintable(image.pixelColor(middle, cy + 54).name()));
    QVERIFY2(distance(image.pixelColor(middle, cy - 94), QColor(130, 162, 255)) <= 6,
             qPrintable(image.pixelColor(middle, cy - 94).name()));
    // Black outline around it, white paper beside it.
    QCOMPARE(image.pixelColor(middle, cy + 55), QColor(Qt::black));
    QCOMPARE(image.pixelColor(middle, cy - 95), QColor(Qt::black));
    QCOMPARE(image.pixelColor(middle, cy - 97), QColor(Qt::white));
}

void tst_StatsDraw::pieShapes()
{
    Collection c;
    c.open();
    const int w = 30;
    // X is where the first result starts.
    const int X = 15 + w;
    // Two halves: their borders lie on the horizontal, the vertical through the centre is clear.
    auto extent = [&](int style) {
        Pane pane(c);
        pane.show({chart(8, style, {1, 1}, w)});
        const QImage image = pane.paint();
        const int cy = pane.view.height() / 2;
        // The raised pie's centre lies two pixels left of the flat and toroid pies' centre.
        const int centreX = style == 1 ? X + 30 : X + 32;
        // Above the pie the legend, below it the title from cy + 60 on.
        return qMakePair(inkedRows(image, centreX, cy - 40, cy + 59), cy);
    };
    const auto flat = extent(0);
    // A 95-pixel disc, its white outline melting into the paper.
    QCOMPARE(flat.first.second - flat.first.first + 1, 95);
    const auto raised = extent(1);
    // Seven stacked 80-pixel layers.
    // Seven layers: the top one six rows above the bottom one, whose 80 rows end at cy + 55.
    QVERIFY2(qAbs(raised.first.first - (raised.second - 25 - 6)) <= 1,
             qPrintable(QString::number(raised.first.first - raised.second)));
    QCOMPARE(raised.first.second, raised.second + 55);

    // The hole: 49 rows through the centre of a "Toroid", white inside, its smoothed edge rows
    // partly white, the slices right beyond them.
    Pane pane(c);
    pane.show({chart(8, 2, {1, 1}, w)});
    const QImage image = pane.paint();
    const int cy = pane.view.height() / 2;
    const QColor white(Qt::white);
    // The hole runs from cy - 14 to cy + 34, 49 rows, with every row strictly between those two
    // edges pure white.
    const int top = cy - 14;
    const int last = top + 48;
    for (int y = top + 1; y < last; ++y)
        QCOMPARE(image.pixelColor(X + 32, y), white);
    for (int edge : {top, last}) {
        const int outward = edge == top ? -1 : 1;
        QVERIFY(image.pixelColor(X + 32, edge + outward) != white);
        // Each edge row is partly white from smoothing, so it is lighter than the slice two rows
        // further out.
        QVERIFY(image.pixelColor(X + 32, edge).lightness() > image.pixelColor(X + 32, edge + 2 * outward).lightness());
    }
}

void tst_StatsDraw::emptyDistributionDrawsAxesOnly()
{
    Collection c;
    c.open();
    for (int kind : {9, 10}) {
        Pane pane(c);
        pane.show({chart(kind, 0, {})});
        const QImage image = pane.paint();
        // The axes' grey (76, 76, 76) appears with no entries, while (218, 218, 218) appears only
        // once entries exist.
        QVERIFY(hasColour(image, QColor(76, 76, 76)));
        QVERIFY(!hasColour(image, QColor(218, 218, 218)));
        Pane filled(c);
        filled.show({chart(kind, 0, {2, 4})});
        QVERIFY(hasColour(filled.paint(), QColor(218, 218, 218)));
    }
}

void tst_StatsDraw::legendKeepsSliceColours()
{
    Collection c;
    c.open();
    Pane pane(c);
    // A 400-pixel height leaves room above the pie for the legend.
    pane.view.resize(100, 400);
    pane.show({chart(8, 0, {0, 3, 1})});
    // Set on the pane's own copy of the results, after show() has copied them in.
    pane.view.results[0].entries[0].label = QStringLiteral("Other");
    const QImage image = pane.paint();
    const int cy = pane.view.height() / 2;
    const int x = 15;
    // The first legend square belongs to entry 1, the second to entry 2; none for "Other".
    QCOMPARE(image.pixelColor(x + 5, cy - 20 - 35 + 5), pane.view.sliceColour(1));
    QCOMPARE(image.pixelColor(x + 5, cy - 20 - 50 + 5), pane.view.sliceColour(2));
    // Only two slices exist, so the third legend row stays white and "Other" gets no square.
    QCOMPARE(image.pixelColor(x + 5, cy - 20 - 65 + 5), QColor(Qt::white));
}

void tst_StatsDraw::sliceColoursComeFromTheSeed()
{
    Collection c;
    c.open();
    CStats a(&c.file);
    CStats b(&c.file);
    a.colourSource.seed(7);
    b.colourSource.seed(7);
    const QColor third = a.sliceColour(2);
    // The same seed gives the same colours in both panes.
    QCOMPARE(b.sliceColour(2), third);
    QCOMPARE(a.sliceColour(0), b.sliceColour(0));
    // Asking again after other indices gives the same colour, so a colour depends on its index,
    // not on call order.
    QCOMPARE(a.sliceColour(2), third);
    for (int i = 0; i < 40; ++i) {
        const QColor colour = a.sliceColour(i);
        QCOMPARE(colour.alpha(), 255);
        // No channel ever reaches 255, so no slice is drawn in the paper's white.
        QVERIFY(colour.red() < 255 && colour.green() < 255 && colour.blue() < 255);
    }
}

// Names and totals of single numbers, and pie titles, stand whole under their results: drawn
// in a narrow column they keep every letter they show in a wide one (a long name wraps) and stay
// in the result's place, which reaches halfway into the gaps beside it.
void tst_StatsDraw::labelsFitTheirPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    // Width 0 is the narrowest column. The long name has to wrap to keep its letters.
    QTest::newRow("long name, narrow column") << QStringLiteral("Sum. Valuation") << QStringLiteral("6123520") << 7 << 0;
    QTest::newRow("pie title") << QStringLiteral("Countries of the world") << QString() << int(CStats::KIND_PIE) << 0;
    QTest::newRow("short name") << QStringLiteral("Items") << QStringLiteral("12") << 0 << 10;
}

void tst_StatsDraw::labelsFitTheirPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(int, width);
    // The ink of the middle result's label, and where it lies.
    struct Label {
        int ink = 0;
        int first = -1;
        int last = -1;
    };
    auto labelOf = [&](int resultWidth) {
        Collection c;
        c.open();
        Pane p(c);
        CStats::listValDiag result = kind == CStats::KIND_PIE ? chart(kind, 0, {3, 2}, resultWidth) : single(60, 0, resultWidth);
        result.kind = kind;
        result.name = name;
        result.valueText = value;
        // The neighbours have width 0 and no text, so any ink in the label band belongs to the
        // middle result.
        CStats::listValDiag neighbour = single(0, 0, 0);
        neighbour.name.clear();
        neighbour.valueText.clear();
        p.show({neighbour, result, neighbour});
        // The first paint widens the pane to its content.
        p.paint();
        const QImage image = p.paint();
        const int cy = image.height() / 2;
        Label label;
        // The label band is the 64 rows from cy + 60 down, clipped to the image. A pixel counts as
        // ink when its grey is below 160.
        for (int y = cy + 60; y < qMin(image.height(), cy + 124); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160) {
                    ++label.ink;
                    label.first = label.first < 0 ? x : qMin(label.first, x);
                    label.last = qMax(label.last, x);
                }
        return label;
    };
    const Label wide = labelOf(100);
    const Label label = labelOf(width);
    QVERIFY2(wide.ink > 0 && label.ink > 0, "no label drawn");
    // The narrow label must keep its ink within a tenth of the wide one's, so no letters are cut
    // off.
    QVERIFY2(qAbs(label.ink - wide.ink) * 10 <= wide.ink,
             qPrintable(QStringLiteral("%1 pixels of ink, %2 in a wide column").arg(label.ink).arg(wide.ink)));
    const int left = 15 + 75 - 5;
    // The place for the middle result is 85 plus twice the width plus 74. For example, at width 0
    // it runs from 85 to 159.
    const int right = left + 2 * width + 75 - 1;
    QVERIFY2(label.first >= left && label.last <= right,
             qPrintable(QStringLiteral("ink from %1 to %2 in a place from %3 to %4").arg(label.first).arg(label.last).arg(left).arg(right)));
}

QTEST_MAIN(tst_StatsDraw)
#include "tst_statsdraw.moc"
