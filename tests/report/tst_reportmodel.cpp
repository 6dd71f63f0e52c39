/*
 * Qt Test cases for the report page model: how a CREPageItem stores its size and rotation, moves,
 * scales and fits into rectangles or the page, how a CREPage places, hits and selects items and
 * keeps thumbnails, and how a CReportPE starts and clears a document. Most geometry tests build a
 * frame with frameAt and then inspect its transform, shape and bound size. Each "_data" slot fills
 * a table whose rows are run one by one through the slot of the same name without the suffix.
 */
#include "appsettings.h"
#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "reportstyle.h"
#include "testfolders.h"

#include <QtTest>

#include <cmath>

namespace {

// A frame with a rectangular shape of the given size, placed at (x, y) and unscaled.
CREPageItem* frameAt(double x, double y, double w, double h)
{
    // The frame is built with shape and bound size first and translated last, so the shape stays
    // at the origin and only the transform holds the placement; the text content is linked both
    // ways through parent and child. The caller holds the returned frame, either in a unique_ptr
    // or in a page's item list.
    auto* frame = new CREPageItem(nullptr);
    frame->type = CREPageItem::KIND_FRAME;
    QPainterPath path;
    path.addRect(0, 0, w, h);
    frame->setShape(path);
    frame->setBoundSize(QSizeF(w, h));
    frame->translate(x, y);
    auto* content = new CREPageItem(nullptr);
    content->type = CREPageItem::KIND_TEXT;
    content->parent = frame;
    frame->child = content;
    return frame;
}

// True only when all four coordinates are finite, so a NaN or infinity from a division by a zero
// size fails the check.
bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

class tst_ReportModel : public QObject
{
    Q_OBJECT

private slots:
    void boundSize_data();
    void boundSize();
    void accumulatedRotation_data();
    void accumulatedRotation();
    void frameRotationTurnsTheShape();
    void moveToPage_data();
    void moveToPage();
    void contentMovesInFrameCoordinates();
    void zeroScaleLeavesItemsAlone();
    void quarterTurns_data();
    void quarterTurns();
    void fitToPageR_data();
    void fitToPageR();
    void fitToPageP();
    void hitOrderAndSelection();
    void newReportAndClear();
    void thumbImagesAreCopies();
};

// A zero side is replaced by the other side, and a zero size stays zero.
void tst_ReportModel::boundSize_data()
{
    QTest::addColumn<QSizeF>("in");
    QTest::addColumn<QSizeF>("stored");
    QTest::newRow("width 0 takes height") << QSizeF(0, 30) << QSizeF(30, 30);
    QTest::newRow("height 0 takes width") << QSizeF(40, 0) << QSizeF(40, 40);
    QTest::newRow("both 0") << QSizeF(0, 0) << QSizeF(0, 0);
    QTest::newRow("both set") << QSizeF(12, 34) << QSizeF(12, 34);
}

// Both paths are checked: the setter adjusts on the way in, and getBoundSize adjusts a value
// written straight into the field and writes it back, as the last comparison shows.
void tst_ReportModel::boundSize()
{
    QFETCH(QSizeF, in);
    QFETCH(QSizeF, stored);
    CREPageItem item(nullptr);
    item.setBoundSize(in);
    QCOMPARE(item.boundSize, stored);
    CREPageItem raw(nullptr);
    raw.boundSize = in;
    QCOMPARE(raw.getBoundSize(), stored);
    QCOMPARE(raw.boundSize, stored);
}

// Rotation stays within degrees 0 to 360: 10 - 30 = -20 becomes 340, and 350 + 20 = 370 becomes
// 10, while a sum landing on exactly 360 is expected to stay 360.
void tst_ReportModel::accumulatedRotation_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("times");
    QTest::addColumn<double>("result");
    QTest::newRow("30 twice") << 0.0 << 30.0 << 2 << 60.0;
    QTest::newRow("10 - 30") << 10.0 << -30.0 << 1 << 340.0;
    QTest::newRow("350 + 20") << 350.0 << 20.0 << 1 << 10.0;
    QTest::newRow("180 + 180 kept") << 180.0 << 180.0 << 1 << 360.0;
}

void tst_ReportModel::accumulatedRotation()
{
    QFETCH(double, start);
    QFETCH(double, angle);
    QFETCH(int, times);
    QFETCH(double, result);
    CREPageItem content(nullptr);
    content.type = CREPageItem::KIND_PICTURE;
    content.rotation = start;
    // The child is expected to take the same rotation as its parent after each turn.
    auto* inner = new CREPageItem(nullptr);
    content.child = inner;
    for (int i = 0; i < times; ++i)
        content.rotate(angle, true);
    QCOMPARE(content.rotation, result);
    QCOMPARE(inner->rotation, result);
    // Turning a picture also multiplies its transform by a plain rotation, so "30 twice" expects
    // an identity rotated by 30 and then by 30 again.
    QTransform expected;
    for (int i = 0; i < times; ++i)
        expected.rotate(angle);
    QCOMPARE(content.transform, expected);

    // With false as the second argument, rotate leaves the stored rotation at its starting value.
    CREPageItem still(nullptr);
    still.type = CREPageItem::KIND_PICTURE;
    still.rotation = start;
    still.rotate(angle, false);
    QCOMPARE(still.rotation, start);
}

void tst_ReportModel::frameRotationTurnsTheShape()
{
    std::unique_ptr<CREPageItem> frame(frameAt(100, 50, 40, 20));
    // Turning a frame changes its shape, not its placement transform; the content child records
    // the angle.
    const QTransform placement = frame->transform;
    frame->rotate(90, true);
    QCOMPARE(frame->transform, placement);
    // A 40 x 20 rectangle turned about its centre (20, 10) spans 10..30 across and -10..30 down.
    const QRectF b = frame->shape.boundingRect();
    QVERIFY(qAbs(b.x() - 10) < 1e-9 && qAbs(b.y() + 10) < 1e-9);
    QVERIFY(qAbs(b.width() - 20) < 1e-9 && qAbs(b.height() - 40) < 1e-9);
    QCOMPARE(frame->child->rotation, 90.0);
}

void tst_ReportModel::moveToPage_data()
{
    QTest::addColumn<QRectF>("item");
    QTest::addColumn<QPointF>("topLeft");
    QTest::newRow("inside stays") << QRectF(10, 10, 100, 100) << QPointF(10, 10);
    QTest::newRow("right edge: -60") << QRectF(800, 10, 100, 100) << QPointF(740, 10);
    QTest::newRow("wider than page: +10 then -150") << QRectF(-10, 10, 1000, 100) << QPointF(-150, 10);
    QTest::newRow("above the top") << QRectF(10, -5, 100, 100) << QPointF(10, 0);
    QTest::newRow("below the bottom") << QRectF(10, 1150, 100, 100) << QPointF(10, 1088);
}

// Each row starts on a page of 840 x 1188, the size the rows imply: 800 + 100 passes the right
// edge by 60, so x becomes 740, and 1150 + 100 passes the bottom by 62, so y becomes 1088.
void tst_ReportModel::moveToPage()
{
    QFETCH(QRectF, item);
    QFETCH(QPointF, topLeft);
    CREPage page(nullptr, nullptr);
    CREPageItem* frame = frameAt(item.x(), item.y(), item.width(), item.height());
    page.items.append(frame);
    page.moveToPage(frame);
    QCOMPARE(frame->getBoundRect().topLeft(), topLeft);

    // setPageSize applies the same rule to every item.
    page.setPageSize(QSizeF(400, 300));
    QCOMPARE(page.width, 400.0);
    const QRectF r = frame->getBoundRect();
    // Only an item that fits in the new width can be expected to end inside it; a wider one is
    // pushed left past the page.
    if (item.width() <= 400)
        QVERIFY(r.right() <= 400 + 1e-9);
}

void tst_ReportModel::contentMovesInFrameCoordinates()
{
    CREPageItem content(nullptr);
    content.type = CREPageItem::KIND_TEXT;
    content.rotate(90, true);
    content.move(10, 5);
    // Whatever its rotation, the content's origin moves by the page distance.
    QPointF origin = content.transform.map(QPointF(0, 0));
    QVERIFY(qAbs(origin.x() - 10) < 1e-9 && qAbs(origin.y() - 5) < 1e-9);

    // A scaled frame moves by page distances, not by its own units.
    std::unique_ptr<CREPageItem> frame(frameAt(0, 0, 10, 10));
    frame->scale(2, 4);
    frame->move(10, 20);
    origin = frame->transform.map(QPointF(0, 0));
    QCOMPARE(origin, QPointF(10, 20));
}

// With a zero scale factor the transform cannot be inverted, and move is expected to leave such an
// item untouched, for frames and content alike.
void tst_ReportModel::zeroScaleLeavesItemsAlone()
{
    std::unique_ptr<CREPageItem> frame(frameAt(5, 5, 10, 10));
    frame->scale(0, 1);
    const QTransform before = frame->transform;
    frame->move(10, 10);
    QCOMPARE(frame->transform, before);

    CREPageItem content(nullptr);
    content.type = CREPageItem::KIND_TEXT;
    content.scale(1, 0);
    const QTransform contentBefore = content.transform;
    content.move(3, 3);
    QCOMPARE(content.transform, contentBefore);

    // A frame whose shape has no width cannot be stretched to a rectangle.
    CREPageItem flat(nullptr);
    flat.type = CREPageItem::KIND_FRAME;
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(0, 10);
    flat.setShape(line);
    flat.translate(7, 7);
    const QTransform flatBefore = flat.transform;
    flat.fitToRect(QRectF(0, 0, 50, 50), false);
    QCOMPARE(flat.transform, flatBefore);
    QVERIFY(std::isfinite(flat.transform.m11()));
}

// Rotation is snapped to the nearest quarter turn, so 330 is nearer to 360 than to 270 and becomes
// 0.
void tst_ReportModel::quarterTurns_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("snapped");
    QTest::newRow("10 -> 0") << 10.0 << 0.0;
    QTest::newRow("100 -> 90") << 100.0 << 90.0;
    QTest::newRow("200 -> 180") << 200.0 << 180.0;
    QTest::newRow("300 -> 270") << 300.0 << 270.0;
    QTest::newRow("330 -> 0") << 330.0 << 0.0;
}

// With quarter turns on, fitToRect snaps the rotation, moves the transform to the target's
// top-left and sets the bound size; a sideways frame stores 40 x 80 so that, turned, it covers the
// 80 x 40 target. The content child takes the same size and rotation.
void tst_ReportModel::quarterTurns()
{
    QFETCH(double, rotation);
    QFETCH(double, snapped);
    std::unique_ptr<CREPageItem> frame(frameAt(0, 0, 30, 30));
    frame->rotation = rotation;
    const QRectF target(100, 200, 80, 40);
    frame->fitToRect(target, true);
    QCOMPARE(frame->rotation, snapped);
    const bool sideways = snapped == 90 || snapped == 270;
    QCOMPARE(frame->boundSize, sideways ? QSizeF(40, 80) : QSizeF(80, 40));
    QCOMPARE(frame->transform, QTransform::fromTranslate(100, 200));
    QCOMPARE(frame->child->boundSize, frame->boundSize);
    QCOMPARE(frame->child->rotation, snapped);
    // Turned about its centre, the shape covers the target rectangle's size again.
    const QRectF b = frame->shape.boundingRect();
    QVERIFY(qAbs(b.width() - 80) < 1e-6 && qAbs(b.height() - 40) < 1e-6);

    // Without quarter turns the shape is stretched onto the rectangle.
    std::unique_ptr<CREPageItem> plain(frameAt(0, 0, 30, 30));
    plain->fitToRect(target, false);
    QCOMPARE(plain->getShapeBoundRect(), target);
}

// Rows give a rectangle, a resize handle, an aspect ratio and the expected result on a page of 840
// x 1188. The rows expect handle 0 to keep the right and bottom edges, 1 the left and bottom, 3
// the left and top, 4 the right edge and 5 the left edge. For handle 3 at x 800, the width is cut
// to 840 - 800 = 40 and ratio 2 gives height 20; handle 1 keeps bottom 150, so y = 150 - 20 = 130.
void tst_ReportModel::fitToPageR_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("handle");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRectF>("result");
    // Page 840 x 1188; ratio 2 where given.
    QTest::newRow("inside unchanged") << QRectF(100, 100, 100, 50) << 3 << 2.0 << QRectF(100, 100, 100, 50);
    QTest::newRow("handle 3 past the right edge") << QRectF(800, 100, 100, 50) << 3 << 2.0
                                                  << QRectF(800, 100, 40, 20);
    QTest::newRow("handle 1 past the right edge keeps the bottom") << QRectF(800, 100, 100, 50) << 1 << 2.0
                                                                   << QRectF(800, 130, 40, 20);
    // x -20 is clamped to 0, leaving width 80 and height 40; bottom 150 stays, so y = 110.
    QTest::newRow("handle 0 past the left edge keeps the bottom") << QRectF(-20, 100, 100, 50) << 0 << 2.0
                                                                  << QRectF(0, 110, 80, 40);
    QTest::newRow("handle 0 past the top keeps the right edge") << QRectF(100, -10, 100, 50) << 0 << 2.0
                                                                << QRectF(120, 0, 80, 40);
    QTest::newRow("handle 3 past the bottom") << QRectF(100, 1168, 100, 50) << 3 << 2.0
                                              << QRectF(100, 1168, 40, 20);
    // A side below 15 is raised to 15; keeping the right edge at 105 puts x at 90.
    QTest::newRow("handle 5 minimum width") << QRectF(100, 100, 5, 50) << 5 << 2.0 << QRectF(100, 100, 15, 50);
    QTest::newRow("handle 4 minimum width keeps the right edge") << QRectF(100, 100, 5, 50) << 4 << 2.0
                                                                 << QRectF(90, 100, 15, 50);
    QTest::newRow("handle 0 minimum height keeps the bottom") << QRectF(100, 100, 50, 5) << 0 << 2.0
                                                              << QRectF(100, 90, 50, 15);
    // Ratio 0 takes the ratio from the rectangle itself: 100 / 50 = 2.
    QTest::newRow("ratio taken from the rectangle") << QRectF(800, 100, 100, 50) << 3 << 0.0
                                                    << QRectF(800, 100, 40, 20);
    // With a zero side and ratio 0 no ratio can be formed, and the rows expect only the 15
    // minimum, with the position kept even past the page edge.
    QTest::newRow("height 0 and ratio 0: minimum size only") << QRectF(-20, 100, 100, 0) << 3 << 0.0
                                                             << QRectF(-20, 100, 100, 15);
    QTest::newRow("width 0 and ratio 0: minimum size only") << QRectF(830, 100, 0, 40) << 3 << 0.0
                                                            << QRectF(830, 100, 15, 40);
}

void tst_ReportModel::fitToPageR()
{
    QFETCH(QRectF, rect);
    QFETCH(int, handle);
    QFETCH(double, ratio);
    QFETCH(QRectF, result);
    CREPageItem item(nullptr);
    const QRectF got = item.fitToPageR(rect, QSizeF(840, 1188), handle, ratio);
    QVERIFY(finite(got));
    // Compared within 1e-9 rather than exactly, since clipping and ratios produce computed
    // doubles; on failure the message prints the rectangle received.
    QVERIFY2(qAbs(got.x() - result.x()) < 1e-9 && qAbs(got.y() - result.y()) < 1e-9
                 && qAbs(got.width() - result.width()) < 1e-9 && qAbs(got.height() - result.height()) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    QVERIFY(got.width() >= 15 && got.height() >= 15);
}

void tst_ReportModel::fitToPageP()
{
    CREPageItem item(nullptr);
    const QSizeF page(840, 1188);
    // fitToPageP only moves: a rectangle past the bottom-right ends at 840 - 100 = 740 and 1188 -
    // 50 = 1138, with its size kept.
    QCOMPARE(item.fitToPageP(QRectF(-10, -20, 100, 50), page), QRectF(0, 0, 100, 50));
    QCOMPARE(item.fitToPageP(QRectF(800, 1180, 100, 50), page), QRectF(740, 1138, 100, 50));
    QCOMPARE(item.fitToPageP(QRectF(10, 20, 100, 50), page), QRectF(10, 20, 100, 50));
}

void tst_ReportModel::hitOrderAndSelection()
{
    CREPage page(nullptr, nullptr);
    CREPageItem* lower = frameAt(0, 0, 100, 100);
    CREPageItem* upper = frameAt(50, 50, 100, 100);
    CREPageItem* apart = frameAt(500, 500, 10, 10);
    page.items = {lower, upper, apart};

    // The point (75, 75) lies in both overlapping frames; the hits come back topmost first, the
    // reverse of the page's item order.
    QList<CREPageItem*> hits;
    QVERIFY(page.getObjectsList(75, 75, hits));
    QCOMPARE(hits, (QList<CREPageItem*>{upper, lower}));
    // A miss returns false and empties the list, even though it still held the earlier hits.
    QVERIFY(!page.getObjectsList(QPointF(300, 300), hits));
    QVERIFY(hits.isEmpty());

    upper->selected = true;
    QList<CREPageItem*> selected;
    page.getSelected(selected, false);
    QCOMPARE(selected, QList<CREPageItem*>{upper});
    // With true, getSelected returns every item in page order, whatever its selected flag.
    page.getSelected(selected, true);
    QCOMPARE(selected, (QList<CREPageItem*>{lower, upper, apart}));
    // Only the frames are returned, never their content children.
    for (CREPageItem* item : qAsConst(selected))
        QCOMPARE(item->type, int(CREPageItem::KIND_FRAME));
    page.unselectAll();
    page.getSelected(selected, false);
    QVERIFY(selected.isEmpty());
}

void tst_ReportModel::newReportAndClear()
{
    // A new CReportPE is expected to start with one sequence holding one page, which is also the
    // current page, together with these document defaults.
    ZRTest::TestFolders folders;
    CAppSettings settings;
    CDataFile collection(nullptr, &settings, false);
    CReportPE report(&collection, &settings);

    QCOMPARE(report.sequences.size(), 1);
    QCOMPARE(report.sequences.first()->pages.size(), 1);
    CREPage* page = report.sequences.first()->pages.first();
    QCOMPARE(report.currentPage, page);
    QCOMPARE(page->name, QStringLiteral("Untitled"));
    QCOMPARE(QSizeF(page->width, page->height), QSizeF(840, 1188));
    QCOMPARE(report.reportName, QStringLiteral("New report"));
    QCOMPARE(report.fileName, QStringLiteral("untitled.zrr"));
    QCOMPARE(report.gridOn, 1);
    QCOMPARE(report.snapOn, 1);
    QCOMPARE(report.gridStepX, 10.0);
    QCOMPARE(report.gridStepY, 10.0);
    QCOMPARE(report.zoom, 0.75);
    QCOMPARE(report.margin, 10.0);
    QVERIFY(report.blocks.isEmpty());
    QVERIFY(report.drawMode->boundaries);
    QVERIFY(!report.drawMode->preview && !report.drawMode->showData);
    QCOMPARE(report.drawMode->collection, &collection);
    QCOMPARE(report.style->page.color, QColor(180, 180, 180, 255));
    QVERIFY(!report.style->page.dataFieldI.isNull());
    QCOMPARE(page->style, report.style);
    // Every page holds the shared placeholder picture for image strips.
    QCOMPARE(page->defaultImages.size(), 1);
    QVERIFY(!page->defaultImages.first().isNull());

    // Fill the document, then clear it: every page, block, frame and content goes (ASan checks).
    page->items.append(frameAt(0, 0, 10, 10));
    auto* block = new CREPage(report.style, &collection);
    block->items.append(frameAt(1, 1, 5, 5));
    report.blocks.append(block);
    auto* second = new CReportPE::SPReport;
    second->pages.append(new CREPage(report.style, &collection));
    report.sequences.append(second);
    // Set to false so that the check after newReport shows newReport restores it.
    report.drawMode->boundaries = false;
    // clear is expected to drop every sequence and block and leave no current page.
    report.clear();
    QVERIFY(!report.currentPage);
    QVERIFY(report.sequences.isEmpty());
    QVERIFY(report.blocks.isEmpty());

    report.newReport();
    QCOMPARE(report.sequences.size(), 1);
    QVERIFY(report.drawMode->boundaries);
    QVERIFY(report.currentPage);
}

void tst_ReportModel::thumbImagesAreCopies()
{
    CREPage page(nullptr, nullptr);
    QImage a(4, 4, QImage::Format_ARGB32);
    a.fill(Qt::red);
    QImage b(2, 2, QImage::Format_ARGB32);
    b.fill(Qt::blue);
    // Null pointers are skipped, so three entries give two images; changing the source afterwards
    // must not change the stored one, so each is held as its own copy.
    page.setThumbImg({&a, nullptr, &b});
    QCOMPARE(page.recordImages.size(), 2);
    a.fill(Qt::green);
    QCOMPARE(QColor(page.recordImages.first().pixel(0, 0)), QColor(Qt::red));
    page.clearThumbImg();
    QVERIFY(page.recordImages.isEmpty());
}

// Runs every private slot as a test; the moc include supplies the Q_OBJECT code for a class
// declared in this source file.
QTEST_MAIN(tst_ReportModel)
#include "tst_reportmodel.moc"
