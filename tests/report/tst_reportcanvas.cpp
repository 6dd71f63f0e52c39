/*
 * Qt Test suite that drives the report canvas (CReportPE) through the CanvasFixture Editor,
 * checking how the page is placed and scrolled, the zoom, grid and snap commands, snapping, the
 * size and drawing of selection handles, hover cursors, move, resize and rotate drags, how a
 * gesture ends, selection fades, delete keys, drops and a full paint of the desk. The helpers in
 * the anonymous namespace send synchronous mouse events, find a handle's centre by mapping
 * genTrackers rectangles through the canvas view transform, and count colours in grabbed images.
 * Each test builds its own Editor, so no canvas state carries from one test to the next. Each
 * viewport()->grab() paints one frame, and the fades test relies on this by checking how far the
 * animations have run after each grab. The static warnings list is the only state shared across
 * tests, which is why deskPaints clears it before it paints.
 */
#include "appstyle.h"
#include "canvasfixture.h"
#include "reportstyle.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using namespace CanvasFixture;

namespace {

// Function-local static, so the list outlives each test. catchWarnings fills it while deskPaints
// paints, and deskPaints clears it first so that earlier messages cannot fail the check.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

// Message handler installed only around the grab in deskPaints. Debug and info messages are
// dropped, so only warning, critical and fatal messages end up in the list and fail that test.
void catchWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings() << message;
}

// The event's own button is NoButton while buttons holds the buttons still down. Passing
// Qt::LeftButton therefore gives one step of a drag, and Qt::NoButton gives a plain hover.
// sendEvent delivers it at once, so the canvas has handled it before the caller's next line.
void sendMove(QWidget* viewport, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// Press at from, drag with the left button to to, release there.
void drag(QWidget* viewport, QPoint from, QPoint to)
{
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // The midpoint step gives the gesture an intermediate state that some rows depend on. In
    // "picture corner too small keeps the last size", the move of -95 makes the width 105, which
    // snaps to 110 x 55. The end point would fall under the minimum, so that size stays.
    sendMove(viewport, (from + to) / 2, Qt::LeftButton);
    sendMove(viewport, to, Qt::LeftButton);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

// The centre of handle n of a frame (-1: the centre of the frame itself), in viewport pixels.
QPoint handlePoint(const Editor& e, CREPageItem* frame, int handle)
{
    // Handle indices, as the test rows use them: 0 to 3 are the corners, 4 and 5 the left and
    // right sides, 6 the bottom, 7 the move band, 8 the rotate handle, and 9 and 10 the content
    // icons.
    const QTransform view = e.canvas->calcDocViewTransform();
    if (handle < 0)
        return view.map(frame->getShapeBoundRect().center()).toPoint();
    STracker trackers;
    frame->genTrackers(&trackers, frame->getShapeBoundRect(), view, e.canvas->style);
    // The tracker rectangles are in document units, so each centre goes through the same view
    // transform the canvas uses. toPoint then rounds the result to whole viewport pixels.
    return view.map(trackers.r[handle].center()).toPoint();
}

// Compares only the RGB channels, each within the tolerance, and ignores alpha. The slack absorbs
// rounding from antialiasing and from blended handle colours.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// One-colour ARGB32 image. smallItemHandles uses these as handle icons in distinct colours, so
// each icon can be found in the drawing by its colour alone.
QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Clipping the area to the image first keeps pixelColor inside the image when a probe lies near an
// edge. If nothing of the area is left, the loops do not run and the count is 0.
int countColour(const QImage& image, QRect area, QColor colour)
{
    int n = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour))
                ++n;
    return n;
}

} // namespace

// Each slot that has a _data twin is data-driven: QtTest runs it once for every newRow, with its
// QFETCH values taken from that row.
class tst_ReportCanvas : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void viewCommands();
    void snapPoint_data();
    void snapPoint();
    void handleSizesFollowTheZoom_data();
    void handleSizesFollowTheZoom();
    void smallItemHandles_data();
    void smallItemHandles();
    void hoverCursors_data();
    void hoverCursors();
    void gestures_data();
    void gestures();
    void rotation();
    void gestureEnds_data();
    void gestureEnds();
    void fades();
    void deleteKeys_data();
    void deleteKeys();
    void deleteDuringFade();
    void drops();
    void deskPaints_data();
    void deskPaints();
};

void tst_ReportCanvas::placement_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPointF>("offset");

    // Needed size = page x zoom + 2 x margin (10), rounded; a fitting page moves by half the free space.
    QTest::newRow("fits, even free space") << QSize(500, 400) << QSizeF(400, 300) << 1.0 << QPoint() << QPointF(50, 50);
    // Free width is 500 - (401 + 20) = 79. Half of that, 39.5, is truncated to 39, giving 10 + 39
    // = 49. The height works out the same: 400 - 321 = 79, so the y offset is also 49.
    QTest::newRow("fits, odd free space truncated") << QSize(500, 400) << QSizeF(401, 301) << 1.0 << QPoint()
                                                    << QPointF(49, 49);
    // The needed width is 481 + 20 = 501, one more than the viewport. The page then keeps only the
    // 10 pixel margin instead of moving by half of the negative free space, and the horizontal
    // scroll range becomes 1.
    QTest::newRow("free width -1: margin only") << QSize(500, 400) << QSizeF(481, 300) << 1.0 << QPoint()
                                                << QPointF(10, 50);
    QTest::newRow("free width -2") << QSize(500, 400) << QSizeF(482, 300) << 1.0 << QPoint() << QPointF(10, 50);
    // Width: 400.5 x 0.75 + 20 = 320.375, which rounds to 320. That leaves 180 free, so the offset
    // is 10 + 90 = 100. Height: 300 x 0.75 + 20 = 245 leaves 155 free, half of which is truncated
    // to 77, so the y offset is 87.
    QTest::newRow("needed size rounded") << QSize(500, 400) << QSizeF(400.5, 300) << 0.75 << QPoint()
                                         << QPointF(100, 87);
    // Width: 840 x 0.75 + 20 = 650, so the scroll maximum is 150. Height: 1188 x 0.75 + 20 = 911,
    // so the maximum is 511. Scrolling to (30, 40) puts the page at the 10 pixel margin minus the
    // scroll, which is (-20, -30).
    QTest::newRow("A4 larger than the viewport, scrolled") << QSize(500, 400) << QSizeF(840, 1188) << 0.75
                                                           << QPoint(30, 40) << QPointF(-20, -30);
}

void tst_ReportCanvas::placement()
{
    QFETCH(QSize, viewport);
    QFETCH(QSizeF, pageSize);
    QFETCH(double, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QPointF, offset);

    Editor e(true, viewport);
    // The expected offsets assume the viewport has exactly the requested size, so this is checked
    // before anything else.
    QCOMPARE(e.viewport()->size(), viewport);
    e.page()->setPageSize(pageSize);
    e.canvas->zoom = zoom;
    // The scroll ranges and the offset are read after this call, so updateView has to run after
    // the page size or the zoom changes.
    e.canvas->updateView();
    // The scroll ranges cover exactly what does not fit.
    const int neededW = qRound(pageSize.width() * zoom + 20);
    const int neededH = qRound(pageSize.height() * zoom + 20);
    QCOMPARE(e.canvas->horizontalScrollBar()->maximum(), qMax(0, neededW - viewport.width()));
    QCOMPARE(e.canvas->verticalScrollBar()->maximum(), qMax(0, neededH - viewport.height()));
    e.canvas->horizontalScrollBar()->setValue(scroll.x());
    e.canvas->verticalScrollBar()->setValue(scroll.y());

    // The translation is where the document origin lands in viewport pixels, and the full
    // transform adds the zoom scale. In the 0.75 row, (100, 200) maps to (100 + 75, 87 + 150) =
    // (175, 237).
    QCOMPARE(e.canvas->calcDocViewTranslate(), offset);
    QCOMPARE(e.canvas->calcDocViewTransform().map(QPointF(100, 200)), offset + QPointF(100, 200) * zoom);
}

void tst_ReportCanvas::viewCommands()
{
    Editor e(true, QSize(500, 400));
    CReportPE& c = *e.canvas;
    // The canvas starts at 0.75. Each expected value after a zoom in is 1.1 times the one before:
    // 0.75, 0.825, 0.9075.
    QCOMPARE(c.zoom, 0.75);
    c.OnZoomIn();
    QCOMPARE(c.zoom, 0.825);
    c.OnZoomIn();
    QCOMPARE(c.zoom, 0.9075);
    // The scroll range follows the zoom: 1188 x 0.9075 + 20 = 1098 pixels for 400.
    QCOMPARE(c.verticalScrollBar()->maximum(), 698);
    // Twenty more steps would pass 2.0, since 0.9075 x 1.1^9 is about 2.14. The zoom must stop at
    // exactly 2.0, which is why this check uses == instead of a fuzzy compare.
    for (int i = 0; i < 20; ++i)
        c.OnZoomIn();
    QVERIFY(c.zoom == 2.0);
    // Forty zoom-out steps from 2.0 would go far below 0.2, so the zoom must stop at exactly that
    // lower bound.
    for (int i = 0; i < 40; ++i)
        c.OnZoomOut();
    QVERIFY(c.zoom == 0.2);
    c.OnZoomNormal();
    QCOMPARE(c.zoom, 0.75);

    // The page shows every second snapping step as a grid line.
    c.gridStepX = 10;
    c.gridStepY = 5;
    c.updateView();
    QCOMPARE(c.drawMode->gridX, 20.0);
    QCOMPARE(c.drawMode->gridY, 10.0);
    // OnGrid toggles gridOn. While the grid is off, drawMode->gridX is 0. Switching it back on
    // restores twice the snapping step, 20.
    c.OnGrid();
    QCOMPARE(c.gridOn, 0);
    QCOMPARE(c.drawMode->gridX, 0.0);
    c.OnGrid();
    QCOMPARE(c.gridOn, 1);
    QCOMPARE(c.drawMode->gridX, 20.0);
    c.OnSnap();
    QCOMPARE(c.snapOn, 0);
    c.OnSnap();
    QCOMPARE(c.snapOn, 1);
    // After one OnBoundaries call, drawMode->boundaries must be false.
    c.OnBoundaries();
    QCOMPARE(c.drawMode->boundaries, false);
}

void tst_ReportCanvas::snapPoint_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("snap");
    QTest::addColumn<QPointF>("expected");
    // The expected results are multiples of 10 on both axes, so snapping here rounds each
    // coordinate to the nearest step of 10: 12.4 becomes 10 and 37.6 becomes 40.
    QTest::newRow("to the nearest step") << QPointF(12.4, 37.6) << 1 << QPointF(10, 40);
    QTest::newRow("halves round up") << QPointF(15, 25) << 1 << QPointF(20, 30);
    // Negative coordinates round to the nearest step rather than towards zero: -14.9 becomes -10
    // and -15.1 becomes -20.
    QTest::newRow("negative") << QPointF(-14.9, -15.1) << 1 << QPointF(-10, -20);
    // With snap set to 0, the point comes back unchanged.
    QTest::newRow("snap off") << QPointF(12.4, 37.6) << 0 << QPointF(12.4, 37.6);
}

void tst_ReportCanvas::snapPoint()
{
    QFETCH(QPointF, point);
    QFETCH(int, snap);
    QFETCH(QPointF, expected);
    Editor e(false);
    QCOMPARE(e.canvas->snapPoint(point, snap), expected);
}

void tst_ReportCanvas::handleSizesFollowTheZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSizeF>("itemSize");
    QTest::addColumn<bool>("fixedFrame");
    QTest::addColumn<bool>("contentIcons");
    QTest::newRow("zoom 0.75") << 0.75 << QSizeF(200, 100) << false << true;
    QTest::newRow("zoom 0.2") << 0.2 << QSizeF(800, 400) << false << true;
    QTest::newRow("zoom 2") << 2.0 << QSizeF(200, 100) << false << true;
    QTest::newRow("frame made by the editor") << 0.75 << QSizeF(200, 100) << true << false;
    // 3 x 16 icon pixels wide and 2 x 16 high are needed around the content icons.
    QTest::newRow("too narrow for the icons") << 1.0 << QSizeF(45, 100) << false << false;
    // The outline is 3 units larger than the item, and the icons need an outline wider than 3 x 16
    // = 48. A width of 45 gives exactly 48, so no icons are shown. A width of 46 gives 49, so they
    // are. The same rule applies to height: 29 gives 32 = 2 x 16, which is too low.
    QTest::newRow("just wide enough") << 1.0 << QSizeF(46, 100) << false << true;
    QTest::newRow("too low for the icons") << 1.0 << QSizeF(200, 29) << false << false;
}

void tst_ReportCanvas::handleSizesFollowTheZoom()
{
    QFETCH(double, zoom);
    QFETCH(QSizeF, itemSize);
    QFETCH(bool, fixedFrame);
    QFETCH(bool, contentIcons);

    Editor e(false);
    // The view is built by hand here: a 10 pixel shift, then a scale by the zoom. The tracker
    // sizes therefore depend only on the zoom and not on the canvas's placement.
    QTransform view;
    view.translate(10, 10);
    view.scale(zoom, zoom);
    CREPageItem* frame = addFrame(e.page(), CREPageItem::KIND_PICTURE, QRectF(QPointF(100, 100), itemSize), fixedFrame);
    STracker t;
    frame->genTrackers(&t, frame->getShapeBoundRect(), view, e.canvas->style);

    // Hit areas keep their pixel size: 16 pixel squares, a 24 pixel band, a 15 pixel rotate handle.
    for (int i = 0; i <= 6; ++i) {
        QCOMPARE(t.r[i].width() * zoom, 16.0);
        QCOMPARE(t.r[i].height() * zoom, 16.0);
    }
    // At zoom 0.75, a 16 pixel square is 16 / 0.75, about 21.33 document units wide.
    if (qFuzzyCompare(zoom, 0.75))
        QCOMPARE(t.r[0].width(), 16 / 0.75);
    QCOMPARE(t.r[7].height() * zoom, 24.0);
    QCOMPARE(t.r[8].size() * zoom, QSizeF(15, 15));
    // The corners centre on the outline, two pixels outside the left and top edges and one
    // outside the right and bottom ones.
    QCOMPARE(t.r[0].center(), QPointF(100 - 2 / zoom, 100 - 2 / zoom));
    QCOMPARE(t.r[3].center(), QPointF(100 + itemSize.width() + 1 / zoom, 100 + itemSize.height() + 1 / zoom));
    // The content icon rectangles r[9] and r[10] are non-empty only when the icons fit and the
    // frame is not one the editor made.
    QCOMPARE(!t.r[9].isEmpty(), contentIcons);
    QCOMPARE(!t.r[10].isEmpty(), contentIcons);
    // When the icons are hidden, their rectangles must not contain the document origin either, so
    // they cannot catch clicks there.
    if (!contentIcons)
        QVERIFY(!t.r[9].contains(QPointF(0, 0)) && !t.r[10].contains(QPointF(0, 0)));
}

void tst_ReportCanvas::smallItemHandles_data()
{
    QTest::addColumn<QSize>("itemSize");
    QTest::addColumn<bool>("moveIcon");
    QTest::addColumn<bool>("scaleIcon");
    QTest::addColumn<bool>("sideEllipses");
    QTest::addColumn<bool>("bottomEllipse");

    // The outline is 3 pixels larger than the item. The move icon here is 20 x 10 and the scale
    // icon 16 x 16: each needs an outline of more than three of its widths and two of its heights.
    QTest::newRow("large") << QSize(100, 80) << true << true << true << true;
    QTest::newRow("outline 60 wide: no move icon") << QSize(57, 80) << false << true << true << true;
    QTest::newRow("outline 61 wide: move icon") << QSize(58, 80) << true << true << true << true;
    QTest::newRow("outline 48 wide: square for the scale icon") << QSize(45, 80) << false << false << true << true;
    QTest::newRow("outline 32 high: square for the scale icon") << QSize(100, 29) << true << false << true << true;
    QTest::newRow("outline 27 high: no side ellipses") << QSize(100, 24) << true << false << false << true;
    QTest::newRow("outline 28 high: side ellipses") << QSize(100, 25) << true << false << true << true;
    QTest::newRow("outline 27 wide: no bottom ellipse") << QSize(24, 80) << false << false << true << false;
    QTest::newRow("outline 20 high: no move icon") << QSize(100, 17) << false << false << false << true;
}

void tst_ReportCanvas::smallItemHandles()
{
    QFETCH(QSize, itemSize);
    QFETCH(bool, moveIcon);
    QFETCH(bool, scaleIcon);
    QFETCH(bool, sideEllipses);
    QFETCH(bool, bottomEllipse);

    Editor e(false);
    // A private style with solid, distinctly coloured icons lets the test find each icon by
    // colour. The page colour of 180 grey is the pen used for the outline, the squares and the
    // ellipses.
    CStyle style;
    style.page.color = QColor(180, 180, 180);
    style.page.moveS = solid(20, 10, Qt::red);
    style.page.scaleS = solid(16, 16, Qt::blue);
    style.page.rotateS = solid(16, 16, Qt::green);
    CREPageItem* frame = addFrame(e.page(), CREPageItem::KIND_PICTURE, QRectF(QPointF(40, 40), itemSize));
    QImage image(300, 250, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // No transform is set on the painter, so one document unit is one image pixel. That lets the
    // probes below use item coordinates directly.
    frame->drawTracker(&painter, nullptr, &style, false);
    painter.end();

    // The outline starts two units up and left of the item at 40 and is 3 units larger. For a 100
    // x 80 item, it starts at 38, right is 141 and bottom is 121.
    const QRect r(38, 38, itemSize.width() + 3, itemSize.height() + 3);
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const QColor pen(180, 180, 180);
    QCOMPARE(countColour(image, image.rect(), Qt::red) > 0, moveIcon);
    QCOMPARE(countColour(image, image.rect(), Qt::blue) > 0, scaleIcon);
    QVERIFY(countColour(image, image.rect(), Qt::green) > 0); // the rotate handle always shows
    // The bottom-right square is drawn over where the scale icon would be.
    QCOMPARE(near(image.pixelColor(right - 8, bottom - 4), pen), !scaleIcon);
    // Probes a 3 x 5 strip just outside the middle of the left edge, then the same strip on the
    // right. The last probe is a 5 x 3 strip under the middle of the bottom edge. Each probe only
    // looks for pen grey.
    QCOMPARE(countColour(image, QRect(r.x() - 4, r.y() + r.height() / 2 - 2, 3, 5), pen) > 0, sideEllipses);
    QCOMPARE(countColour(image, QRect(right - 1 + 2, r.y() + r.height() / 2 - 2, 3, 5), pen) > 0, sideEllipses);
    QCOMPARE(countColour(image, QRect(r.x() + r.width() / 2 - 2, bottom + 1, 5, 3), pen) > 0, bottomEllipse);
    // The outline and the line above it.
    QVERIFY(near(image.pixelColor(r.x(), r.y() + 10), pen));
    // Two units above the outline's top, at its horizontal middle, is the line drawn above the
    // outline.
    QVERIFY(near(image.pixelColor(r.x() + r.width() / 2, r.y() - 2), pen));
}

void tst_ReportCanvas::hoverCursors_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("cursor");
    // The corner pairs on the same diagonal share a cursor: top-left and bottom-right use the
    // forward diagonal, and the other two corners use the backward one.
    QTest::newRow("top-left") << 0 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << 1 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << 2 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << 3 << int(Qt::SizeFDiagCursor);
    QTest::newRow("left") << 4 << int(Qt::SizeHorCursor);
    QTest::newRow("right") << 5 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom") << 6 << int(Qt::SizeVerCursor);
    QTest::newRow("move band") << 7 << int(Qt::SizeAllCursor);
    QTest::newRow("rotate") << 8 << int(Qt::OpenHandCursor);
    QTest::newRow("content icon") << 9 << int(Qt::OpenHandCursor);
    // The frame's body shows the plain arrow cursor.
    QTest::newRow("body") << -1 << int(Qt::ArrowCursor);
}

void tst_ReportCanvas::hoverCursors()
{
    QFETCH(int, handle);
    QFETCH(int, cursor);
    Editor e;
    // The final false gives the frame the kind deleteDuringFade calls hand-made. For that kind,
    // content icon 9 shows, and its hover cursor is an open hand.
    CREPageItem* frame = addFrame(e.page(), CREPageItem::KIND_PICTURE, QRectF(200, 200, 300, 200), false);
    // The handles are hit-tested only on a selected frame, so the selection is set directly
    // instead of being made with a click.
    frame->selected = true;
    sendMove(e.viewport(), handlePoint(e, frame, handle), Qt::NoButton);
    QCOMPARE(int(e.viewport()->cursor().shape()), cursor);
    // Hovering, even over a handle, must not start a gesture.
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureIdle);
}

void tst_ReportCanvas::gestures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<int>("handle"); // -1: the frame's body
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("snap");
    QTest::addColumn<QRectF>("expected");

    const int picture = CREPageItem::KIND_PICTURE;
    const int field = CREPageItem::KIND_FIELD;
    const QRectF box(100, 100, 200, 100);
    // The move band shifts the frame from (12.4, 37.6) to (15.4, 37.6). With snapping on, the
    // top-left then goes to the nearest step of 10, which is (20, 40).
    QTest::newRow("move band, snapped") << picture << QRectF(12.4, 37.6, 200, 100) << 7 << QPoint(3, 0) << 1
                                        << QRectF(20, 40, 200, 100);
    QTest::newRow("move band, unsnapped") << picture << QRectF(12.4, 37.6, 200, 100) << 7 << QPoint(3, 5) << 0
                                          << QRectF(15.4, 42.6, 200, 100);
    // A press on the body of a field frame moves it. The top-left goes from 100 + 47 = 147 to 150,
    // and from 100 + 52 = 152 to 150.
    QTest::newRow("body of a frame the editor made") << field << box << -1 << QPoint(47, 52) << 1
                                                     << QRectF(150, 150, 200, 100);
    // Moves are clamped to the page. A drag far up and left stops at the origin. A drag far right
    // stops at the page width, 840, minus the frame's 200, which is 640.
    QTest::newRow("held at the top-left") << field << box << 7 << QPoint(-300, -300) << 1 << QRectF(0, 0, 200, 100);
    QTest::newRow("held at the right edge") << field << box << 7 << QPoint(1000, 0) << 1
                                            << QRectF(640, 100, 200, 100);
    // A picture corner keeps the 2:1 ratio. The width goes from 200 + 50 = 250 and the height
    // follows as 125, so the 7 unit vertical movement is ignored.
    QTest::newRow("picture corner keeps proportions") << picture << box << 3 << QPoint(50, 7) << 1
                                                      << QRectF(100, 100, 250, 125);
    // Dragging the top-left corner keeps the bottom-right at (300, 200). A width of 250 and a
    // height of 125 therefore put the top-left at (50, 75).
    QTest::newRow("picture top-left corner") << picture << box << 0 << QPoint(-50, 30) << 1
                                             << QRectF(50, 75, 250, 125);
    // Halfway the drag gave 110 x 55; at its end 15 units minimum would break the proportions.
    QTest::newRow("picture corner too small keeps the last size") << picture << box << 3 << QPoint(-190, 0) << 1
                                                                  << QRectF(100, 100, 110, 55);
    // Side handle 5 changes only the width: 200 + 33 = 233 snaps to 230, and the vertical movement
    // is ignored.
    QTest::newRow("picture side stretches") << picture << box << 5 << QPoint(33, 20) << 1
                                            << QRectF(100, 100, 230, 100);
    // The bottom handle changes only the height: 100 + 44 = 144 snaps to 140.
    QTest::newRow("picture bottom side") << picture << box << 6 << QPoint(9, 44) << 1 << QRectF(100, 100, 200, 140);
    // A field corner resizes each axis on its own. The height becomes 107, which snaps to 110 when
    // snapping is on and stays 107 when it is off.
    QTest::newRow("field corner reshapes") << field << box << 3 << QPoint(50, 7) << 1 << QRectF(100, 100, 250, 110);
    QTest::newRow("field corner unsnapped") << field << box << 3 << QPoint(50, 7) << 0 << QRectF(100, 100, 250, 107);
    // The left edge moves to 100 - 22 = 78, which snaps to 80. The right edge stays at 300, so the
    // width becomes 220.
    QTest::newRow("field left side") << field << box << 4 << QPoint(-22, 0) << 1 << QRectF(80, 100, 220, 100);
    // Dragging a field corner far past its opposite corner leaves a 15 x 15 frame.
    QTest::newRow("never below 15 units") << field << box << 3 << QPoint(-400, -400) << 1
                                          << QRectF(100, 100, 15, 15);
}

void tst_ReportCanvas::gestures()
{
    QFETCH(int, kind);
    QFETCH(QRectF, start);
    QFETCH(int, handle);
    QFETCH(QPoint, delta);
    QFETCH(int, snap);
    QFETCH(QRectF, expected);

    Editor e;
    // At zoom 1 a pixel delta equals a document delta, so the rows can give their expected
    // rectangles in units.
    e.canvas->zoom = 1.0; // one pixel per unit
    e.canvas->snapOn = snap;
    e.canvas->updateView();
    CREPageItem* frame = addFrame(e.page(), kind, start);
    // Rows that use the body leave the frame unselected, so the press itself has to select it. The
    // check at the end confirms this.
    if (handle >= 0)
        frame->selected = true; // chosen by an earlier click
    const QPoint from = handlePoint(e, frame, handle);
    drag(e.viewport(), from, from + delta);

    const QRectF got = frame->getShapeBoundRect();
    QVERIFY2(qAbs(got.x() - expected.x()) < 1e-6 && qAbs(got.y() - expected.y()) < 1e-6
                 && qAbs(got.width() - expected.width()) < 1e-6 && qAbs(got.height() - expected.height()) < 1e-6,
             qPrintable(QStringLiteral("got %1, %2, %3 x %4")
                            .arg(got.x())
                            .arg(got.y())
                            .arg(got.width())
                            .arg(got.height())));
    // Every drag ends with the release: the gesture is idle again and the frame stays selected.
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureIdle);
    QVERIFY(frame->selected);
}

void tst_ReportCanvas::rotation()
{
    Editor e;
    e.canvas->zoom = 1.0;
    e.canvas->updateView();
    CREPageItem* frame = addFrame(e.page(), CREPageItem::KIND_PICTURE, QRectF(300, 300, 200, 100));
    frame->selected = true;
    const QTransform view = e.canvas->calcDocViewTransform();
    // The frame's centre, (300 + 100, 300 + 50), in viewport pixels. The rotate gesture turns the
    // frame around this point.
    const QPoint centre = view.map(QPointF(400, 350)).toPoint();
    const QPoint from = handlePoint(e, frame, 8);
    const QPoint arm = from - centre;
    // Turning the arm vector (x, y) into (-y, x) is a quarter turn clockwise, because screen y
    // grows downwards.
    const QPoint quarter = centre + QPoint(-arm.y(), arm.x()); // a quarter turn clockwise on screen

    // Released where it started: the stored rotation and the outline stay.
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureRotate);
    sendMove(e.viewport(), quarter, Qt::LeftButton);
    // While dragging, the turn is only previewed. The bound rectangle is already 100 x 200 around
    // the same centre, but rotation is not written yet.
    QCOMPARE(frame->rotation, 0.0); // not stored while dragging
    const QRectF turned = frame->getShapeBoundRect();
    QVERIFY(qAbs(turned.width() - 100) < 0.01 && qAbs(turned.height() - 200) < 0.01);
    QVERIFY((turned.center() - QPointF(400, 350)).manhattanLength() < 0.01);
    // Releasing at the press point means a turn of 0. Nothing is stored, and the outline returns
    // to its start at (300, 300).
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QCOMPARE(frame->rotation, 0.0);
    QVERIFY((frame->getShapeBoundRect().topLeft() - QPointF(300, 300)).manhattanLength() < 0.01);

    // Released a quarter turn on: stored, in the frame and its content.
    drag(e.viewport(), from, quarter);
    QCOMPARE(frame->rotation, 90.0);
    QCOMPARE(frame->child->rotation, 90.0);
    const QRectF after = frame->getShapeBoundRect();
    QVERIFY(qAbs(after.width() - 100) < 0.01 && qAbs(after.height() - 200) < 0.01);

    // Three more quarter turns come back to 0, never leaving 0 .. 360.
    for (int i = 0; i < 3; ++i) {
        // The rotate handle moves with each turn, so its position and arm are recomputed before
        // every drag.
        const QPoint handle = handlePoint(e, frame, 8);
        const QPoint a = handle - centre;
        drag(e.viewport(), handle, centre + QPoint(-a.y(), a.x()));
        QVERIFY(frame->rotation >= 0 && frame->rotation <= 360);
    }
    // A full turn may be stored as either end of the 0 to 360 range.
    QVERIFY(frame->rotation == 0 || frame->rotation == 360);
}

void tst_ReportCanvas::gestureEnds_data()
{
    QTest::addColumn<bool>("leave");
    QTest::addColumn<int>("endX"); // where the item's left edge ends
    // The last move with the button held took the left edge from 100 to 140. Leaving the canvas
    // ends the gesture there.
    QTest::newRow("leaving the canvas ends it at the last point") << true << 140;
    // A move that arrives with no button held is still applied, to 100 + 80 = 180, and only then
    // is the gesture ended.
    QTest::newRow("a move without the button ends it there") << false << 180;
}

void tst_ReportCanvas::gestureEnds()
{
    QFETCH(bool, leave);
    QFETCH(int, endX);
    Editor e;
    e.canvas->zoom = 1.0;
    e.canvas->updateView();
    CREPageItem* frame = addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(100, 100, 200, 100));
    const QPoint from = handlePoint(e, frame, -1);
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureMove);
    sendMove(e.viewport(), from + QPoint(40, 0), Qt::LeftButton);
    if (leave) {
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(e.viewport(), &left);
    } else {
        // A move with no buttons stands for a release that the canvas never received.
        sendMove(e.viewport(), from + QPoint(80, 0), Qt::NoButton);
    }
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureIdle);
    QCOMPARE(frame->getShapeBoundRect().x(), double(endX));
    // Ending a gesture this way also puts the cursor back to the arrow.
    QCOMPARE(e.viewport()->cursor().shape(), Qt::ArrowCursor);

    // Later moves only hover, a late release changes nothing.
    sendMove(e.viewport(), from + QPoint(200, 50), Qt::LeftButton);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(200, 50));
    QCOMPARE(frame->getShapeBoundRect().x(), double(endX));
}

void tst_ReportCanvas::fades()
{
    Editor e;
    e.canvas->zoom = 1.0;
    // The grid starts on. Switching it off leaves a plain white page, so a probe shows either
    // paper at 255 or handle grey.
    e.canvas->OnGrid(); // a plain white page around the outlines
    CREPageItem* a = addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(100, 100, 200, 150));
    CREPageItem* b = addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(100, 400, 200, 150));
    CREPageItem* c = addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(500, 100, 200, 150));
    // The left edge of each handle outline, away from its squares and ellipses.
    auto outline = [&](CREPageItem* frame) {
        // The point is two pixels left of the frame's left edge and 12 down: on the handle
        // outline, but away from its squares and ellipses.
        return e.canvas->calcDocViewTransform().map(frame->getShapeBoundRect().topLeft()).toPoint() + QPoint(-2, 12);
    };
    // The red channel serves as the shade: 255 is white paper and 180 is the full handle grey.
    auto shade = [&](const QImage& image, CREPageItem* frame) { return image.pixelColor(outline(frame)).red(); };
    // This reference to the canvas's animation list is kept and re-read after each click and grab.
    const CReportPE::SAnimStruct& anims = e.canvas->trackerAnimations();

    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, a, -1));
    QCOMPARE(anims.anims.size(), 1);
    // Five painted frames complete the five-step fade-in, after which the animation is removed.
    for (int i = 0; i < 5; ++i)
        e.viewport()->grab();
    QVERIFY(anims.anims.isEmpty());
    QCOMPARE(shade(e.viewport()->grab().toImage(), a), 180);

    // The same item again: no fade.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, a, -1));
    QVERIFY(anims.anims.isEmpty());

    // Another item: the old handles fade out over 3 frames while the new ones fade in over 5,
    // and only those two items show handles meanwhile.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, b, -1));
    QCOMPARE(anims.anims.size(), 2);
    QCOMPARE(anims.anims.at(0).item, a);
    QCOMPARE(anims.anims.at(0).appearing, false);
    QCOMPARE(anims.anims.at(0).counter, 3);
    QCOMPARE(anims.anims.at(1).item, b);
    QCOMPARE(anims.anims.at(1).appearing, true);
    QCOMPARE(anims.anims.at(1).counter, 5);
    c->selected = true; // selected behind the editor's back: no handles until the fades end
    const int fadingOut[] = {205, 230, 255, 255, 255}; // 255 - 75 x opacity 2/3, 1/3, 0
    const int fadingIn[] = {240, 225, 210, 195, 180};  // opacity 0.2 .. 1.0
    for (int frame = 0; frame < 5; ++frame) {
        const QImage image = e.viewport()->grab().toImage();
        QVERIFY2(qAbs(shade(image, a) - fadingOut[frame]) <= 2, qPrintable(QString::number(shade(image, a))));
        QVERIFY2(qAbs(shade(image, b) - fadingIn[frame]) <= 2, qPrintable(QString::number(shade(image, b))));
        QCOMPARE(shade(image, c), 255);
        // The fade-out takes three paints and the fade-in five. Both are running during the first
        // two frames, only the fade-in remains for frames 2 and 3, and none remain after frame 4.
        QCOMPARE(e.canvas->trackerAnimations().anims.size(), frame < 2 ? 2 : frame < 4 ? 1 : 0);
    }
    // Once no fade is running, c, which was selected directly, finally shows its handles in full
    // grey.
    QCOMPARE(shade(e.viewport()->grab().toImage(), c), 180);

    // A click on empty paper fades out whatever was selected.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.toView(QPointF(600, 500)));
    QCOMPARE(anims.anims.size(), 2);
    QCOMPARE(anims.anims.at(0).item, b);
    QCOMPARE(anims.anims.at(1).item, c);
    QVERIFY(!anims.anims.at(0).appearing && !anims.anims.at(1).appearing);
    QVERIFY(!b->selected && !c->selected);
}

void tst_ReportCanvas::deleteKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("duringGesture");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("itemsLeft");
    QTest::newRow("Delete, nothing selected") << int(Qt::Key_Delete) << false << false << true << false << 2;
    // A press without a release leaves the gesture running. The key is then ignored without a
    // question, and both items stay.
    QTest::newRow("Delete during a gesture") << int(Qt::Key_Delete) << true << true << true << false << 2;
    QTest::newRow("Delete, answered No") << int(Qt::Key_Delete) << true << false << false << true << 2;
    QTest::newRow("Delete, answered Yes") << int(Qt::Key_Delete) << true << false << true << true << 1;
    QTest::newRow("Backspace, answered Yes") << int(Qt::Key_Backspace) << true << false << true << true << 1;
}

void tst_ReportCanvas::deleteKeys()
{
    QFETCH(int, key);
    QFETCH(bool, select);
    QFETCH(bool, duringGesture);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(int, itemsLeft);

    Editor e;
    CREPageItem* first = addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(100, 100, 200, 100));
    addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(100, 400, 200, 100));
    if (select)
        QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, first, -1));
    if (!duringGesture)
        QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, first, -1));
    // The spy is created after the selecting click, so it counts only a selection change caused by
    // the key.
    QSignalSpy selection(e.canvas.get(), &CReportPE::selectionChanged);
    // Questions answers every prompt with the given yes or no and records each prompt in asked.
    Questions questions(yes);
    // The key goes to the canvas widget itself, not to its viewport.
    QTest::keyClick(e.canvas.get(), Qt::Key(key));

    QCOMPARE(!questions.asked.isEmpty(), asked);
    if (asked)
        QCOMPARE(questions.asked,
                 QStringList() << QStringLiteral("Question|Are You sure?\r\nDo You want to delete selected item?"));
    QCOMPARE(e.page()->items.size(), itemsLeft);
    // selectionChanged is emitted exactly once when an item was removed, and not at all otherwise.
    QCOMPARE(selection.count(), itemsLeft == 1 ? 1 : 0);
    if (itemsLeft == 1)
        QVERIFY(!e.page()->items.contains(first));
}

void tst_ReportCanvas::deleteDuringFade()
{
    Editor e;
    CREPageItem* a = addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(100, 100, 200, 150));
    CREPageItem* b = addFrame(e.page(), CREPageItem::KIND_PICTURE, QRectF(100, 400, 200, 150), false);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, a, -1));
    // One paint leaves a's fade-in still running when b is pressed.
    e.viewport()->grab();
    // b is a hand-made frame: its body pans the content, and the press leaves that gesture's
    // item behind until the release.
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, handlePoint(e, b, -1));
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GesturePan);
    // b's handles fade in while a's fade out, so two animations run while the pan gesture is
    // active.
    QCOMPARE(e.canvas->trackerAnimations().anims.size(), 2);

    Questions questions(true);
    // The method is called directly while the press is held. The deleted item's animation and the
    // running gesture must both be dropped, while a's fade-out goes on.
    e.canvas->deleteSelectedItems();
    QCOMPARE(e.page()->items.size(), 1);
    QCOMPARE(e.canvas->trackerAnimations().anims.size(), 1);
    QCOMPARE(e.canvas->trackerAnimations().anims.at(0).item, a);
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureIdle);
    // Painting, hovering and releasing afterwards touch only what is left.
    for (int i = 0; i < 6; ++i)
        e.viewport()->grab();
    // A held-button move and a late release after the deletion must not reach the removed frame.
    sendMove(e.viewport(), e.toView(QPointF(150, 450)), Qt::LeftButton);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.toView(QPointF(150, 450)));
    // Six paints take a's fade past its last step, so no animation is left.
    QVERIFY(e.canvas->trackerAnimations().anims.isEmpty());
}

void tst_ReportCanvas::drops()
{
    Editor e;
    QSignalSpy dropped(e.canvas.get(), &CReportPE::itemDropped);

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(e.folders.path(QStringLiteral("picture.png")))});
    QDragEnterEvent fileEnter(QPoint(120, 80), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &fileEnter);
    // A drag that carries only a file URL is refused on entry.
    QVERIFY(!fileEnter.isAccepted());

    QStandardItemModel tree;
    tree.appendRow(new QStandardItem(QStringLiteral("Title")));
    // The model's mimeData returns a new object that the caller owns, so the unique_ptr frees it
    // at the end of the test.
    std::unique_ptr<QMimeData> row(tree.mimeData({tree.index(0, 0)}));
    QDragEnterEvent rowEnter(QPoint(120, 80), Qt::CopyAction, row.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &rowEnter);
    QVERIFY(rowEnter.isAccepted());
    QDropEvent drop(QPointF(130, 90), Qt::CopyAction, row.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(dropped.count(), 1);
    // The first argument of itemDropped is the drop position in viewport pixels, here (130, 90).
    QCOMPARE(dropped.at(0).at(0).toPoint(), QPoint(130, 90));
}

void tst_ReportCanvas::deskPaints_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<bool>("scrolledToEnd");
    QTest::newRow("smaller than the page") << QSize(200, 150) << false;
    QTest::newRow("smaller, scrolled to the far corner") << QSize(200, 150) << true;
    QTest::newRow("larger than the page") << QSize(1000, 1000) << false;
}

void tst_ReportCanvas::deskPaints()
{
    QFETCH(QSize, viewport);
    QFETCH(bool, scrolledToEnd);

    Editor e(true, viewport);
    CREPageItem* shape = addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(60, 60, 300, 200));
    shape->child->color = QColor(40, 120, 200);
    shape->child->setShape(shape->shape);
    addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(60, 320, 400, 60))->child->text = QStringLiteral("Title");
    CREPageItem* picture = addFrame(e.page(), CREPageItem::KIND_PICTURE, QRectF(420, 60, 300, 220));
    picture->child->image = solid(60, 44, QColor(230, 170, 60));
    picture->selected = true;
    if (scrolledToEnd) {
        e.canvas->horizontalScrollBar()->setValue(e.canvas->horizontalScrollBar()->maximum());
        e.canvas->verticalScrollBar()->setValue(e.canvas->verticalScrollBar()->maximum());
    }

    // The list is static, so it is cleared before the grab that is being checked.
    warnings().clear();
    // The previous handler is restored right after the grab, so only messages from this one paint
    // are collected.
    const QtMessageHandler previous = qInstallMessageHandler(catchWarnings);
    const QImage shot = e.viewport()->grab().toImage();
    qInstallMessageHandler(previous);
    QVERIFY2(warnings().isEmpty(), qPrintable(warnings().join(QLatin1Char('\n'))));
    // When the variable is set, each row saves its image, for example
    // report-canvas-200x150-end.png.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(QStringLiteral("%1/report-canvas-%2x%3%4.png")
                      .arg(folder)
                      .arg(viewport.width())
                      .arg(viewport.height())
                      .arg(scrolledToEnd ? QStringLiteral("-end") : QString()));

    const QTransform view = e.canvas->calcDocViewTransform();
    // The page of 840 x 1188 document units, mapped to viewport pixels.
    const QRect page = view.mapRect(QRectF(0, 0, 840, 1188)).toRect();
    const CAppStyle::SPage& desk = e.settings.style->page;
    // Paper (white, or a grid line) on empty parts of the page that are in view.
    for (const QPointF& empty : {QPointF(25, 25), QPointF(805, 1155), QPointF(35, 1150)}) {
        const QPoint at = view.map(empty).toPoint();
        // Probes that are scrolled out of view are skipped.
        if (!shot.rect().contains(at))
            continue;
        const QColor paper = shot.pixelColor(at);
        // Paper is a neutral grey of at least 220: white, or a light grid line.
        QVERIFY2(paper.red() >= 220 && paper.red() == paper.green() && paper.green() == paper.blue(),
                 qPrintable(paper.name()));
    }
    // The desk colours fill the viewport's corners that the page leaves far enough away.
    if (page.left() > 20 && page.top() > 20)
        QVERIFY(near(shot.pixelColor(0, 0), desk.colorLeftTop));
    if (page.right() < viewport.width() - 20 && page.bottom() < viewport.height() - 20)
        QVERIFY(near(shot.pixelColor(viewport.width() - 1, viewport.height() - 1), desk.colorRightBottom));
    // The selected picture shows its handles: the grey outline just left of its left edge.
    const QPoint pictureLeft = view.map(QPointF(420, 100)).toPoint() - QPoint(2, 0);
    if (shot.rect().contains(pictureLeft))
        QVERIFY(countColour(shot, QRect(pictureLeft - QPoint(1, 0), QSize(3, 1)), QColor(180, 180, 180)) > 0);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(tst_ReportCanvas)
#include "tst_reportcanvas.moc"
