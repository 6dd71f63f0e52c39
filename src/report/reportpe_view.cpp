/*
 * Maps the page to the viewport and paints it. calcDocViewTransform translates by the margin, the
 * scroll position and a centring offset, then scales by zoom; painting, hit testing and item
 * placement use it, and updateScrollRanges sizes the scroll bars from the same page size, zoom and
 * margin. paintEvent draws the page, then the styled desk around it, then the selection handles,
 * which fade in and out through short countdown records advanced on each paint and kept going by a
 * timer. Zoom, grid, snap and boundary toggles, the delete key and drag and drop complete the
 * view.
 */
#include "reportpe.h"

#include "appsettings.h"
#include "appstyle.h"
#include "repage.h"
#include "repageitem.h"
#include "reportstyle.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

// Pixels needed for one side of the page plus the margins; sides are bounded when a report is
// read, the clamp only keeps a damaged size from overflowing the scroll range.
int neededPixels(double side, double zoom, double margin)
{
    const double v = side * zoom + 2 * margin;
    if (!std::isfinite(v))
        return 0;
    return int(std::lround(qBound(-1e9, v, 1e9)));
}

// Half the free space centres a page that fits; a page that does not fit starts at the margin.
int centring(int freeSpace)
{
    // Example: 100 free pixels give an offset of 50; -1 gives 0 by integer division.
    return freeSpace >= -1 ? freeSpace / 2 : 0;
}

} // namespace

QPointF CReportPE::calcDocViewTranslate() const
{
    const QSize vp = viewport()->size();
    const double pw = currentPage ? currentPage->width : 0;
    const double ph = currentPage ? currentPage->height : 0;
    // Negative free space means the page is larger than the viewport and scrolling takes over.
    const int freeW = vp.width() - neededPixels(pw, zoom, margin);
    const int freeH = vp.height() - neededPixels(ph, zoom, margin);
    return QPointF(margin - horizontalScrollBar()->value() + centring(freeW),
                   margin - verticalScrollBar()->value() + centring(freeH));
}

QTransform CReportPE::calcDocViewTransform() const
{
    const QPointF offset = calcDocViewTranslate();
    QTransform t;
    t.translate(offset.x(), offset.y());
    // Translate then scale: a page point p lands at offset + zoom·p. Example: zoom 0.75, offset
    // (20, 30): page point (100, 100) maps to (95, 105).
    t.scale(zoom, zoom);
    return t;
}

QPointF CReportPE::snapPoint(QPointF p, int snap) const
{
    if (snap != 1)
        return p;
    // Rounds each coordinate to the nearest grid line, halves upward: with step 10, 14.9 gives 10
    // and 15 gives 20.
    return QPointF(std::floor(p.x() / gridStepX + 0.5) * gridStepX, std::floor(p.y() / gridStepY + 0.5) * gridStepY);
}

void CReportPE::updateScrollRanges()
{
    const QSize vp = viewport()->size();
    const double pw = currentPage ? currentPage->width : 0;
    const double ph = currentPage ? currentPage->height : 0;
    QScrollBar* h = horizontalScrollBar();
    // The range is the part of page and margins that does not fit; it is zero when everything
    // fits, matching the centring.
    h->setRange(0, qMax(0, neededPixels(pw, zoom, margin) - vp.width()));
    h->setPageStep(vp.width() / 2);
    h->setSingleStep(8);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, qMax(0, neededPixels(ph, zoom, margin) - vp.height()));
    v->setPageStep(vp.height() / 2);
    v->setSingleStep(8);
    // Drawn grid lines are twice the snap step apart.
    if (gridOn == 1) {
        drawMode->gridX = 2 * gridStepX;
        drawMode->gridY = 2 * gridStepY;
    } else {
        drawMode->gridX = 0;
        drawMode->gridY = 0;
    }
}

void CReportPE::updateView()
{
    updateScrollRanges();
    viewport()->update();
}

void CReportPE::OnZoomIn()
{
    // Each step is 10%, capped at 2.0; zoom out stops at 0.2.
    zoom = qMin(zoom * 1.1, 2.0);
    updateView();
}

void CReportPE::OnZoomOut()
{
    zoom = qMax(zoom / 1.1, 0.2);
    updateView();
}

void CReportPE::OnZoomNormal()
{
    zoom = 0.75;
    updateView();
}

void CReportPE::OnGrid()
{
    gridOn = gridOn == 1 ? 0 : 1;
    updateView();
}

void CReportPE::OnSnap()
{
    // Snap only affects later gestures, so nothing is redrawn.
    snapOn = snapOn == 1 ? 0 : 1;
}

void CReportPE::OnBoundaries()
{
    drawMode->boundaries = !drawMode->boundaries;
    viewport()->update();
}

void CReportPE::resizeEvent(QResizeEvent*)
{
    // A resize changes the free space, so scroll ranges and centring follow.
    updateScrollRanges();
}

bool CReportPE::viewportEvent(QEvent* e)
{
    // The scroll area does not pass the viewport's leave on; a gesture must end when the pointer
    // leaves the page area, scroll bars included.
    if (e->type() == QEvent::Leave)
        leaveEvent(e);
    return QAbstractScrollArea::viewportEvent(e);
}

void CReportPE::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!currentPage) {
        painter.fillRect(viewport()->rect(), palette().window());
        return;
    }
    const QTransform view = calcDocViewTransform();
    painter.setTransform(view);
    currentPage->draw(&painter, drawMode, style, true);
    painter.resetTransform();
    // The desk is drawn after the page, outside the page's viewport rectangle, so anything painted
    // past the page edge is covered.
    paintDesk(painter, view.mapRect(QRectF(0, 0, currentPage->width, currentPage->height)).toRect());
    painter.setTransform(view);
    // Handles go last, in page coordinates, over page and desk.
    paintHandles(painter);
}

void CReportPE::paintDesk(QPainter& painter, const QRect& page)
{
    const int W = viewport()->width();
    const int H = viewport()->height();
    const int L = page.left();
    const int T = page.top();
    // R and B lie one past the right and bottom edges.
    const int R = page.x() + page.width();
    const int B = page.y() + page.height();
    // Without a style only the area outside the page is filled, with the window colour.
    if (!settings || !settings->style) {
        QRegion desk(viewport()->rect());
        desk -= QRegion(L, T, R - L, B - T);
        for (const QRect& r : desk)
            painter.fillRect(r, palette().window());
        return;
    }
    const CAppStyle::SPage& s = settings->style->page;
    const QImage& lt = s.leftTop;
    const QImage& rt = s.rightTop;
    const QImage& lb = s.leftBottom;
    const QImage& rb = s.rightBottom;

    // Pieces that end up empty lie wholly outside the viewport (the page reaches the edge there).
    auto fill = [&](int x, int y, int w, int h, const QColor& colour) {
        if (w > 0 && h > 0 && colour.isValid())
            painter.fillRect(x, y, w, h, colour);
    };
    auto stretch = [&](int x, int y, int w, int h, const QImage& image, const QRect& source) {
        if (w > 0 && h > 0 && !image.isNull())
            painter.drawImage(QRect(x, y, w, h), image, source);
    };
    auto firstColumn = [](const QImage& i) { return QRect(0, 0, 1, i.height()); };
    auto lastColumn = [](const QImage& i) { return QRect(i.width() - 1, 0, 1, i.height()); };
    auto firstRow = [](const QImage& i) { return QRect(0, 0, i.width(), 1); };
    auto lastRow = [](const QImage& i) { return QRect(0, i.height() - 1, i.width(), 1); };

    // The four outer corner areas take flat colours; an invalid colour leaves its area unpainted.
    fill(0, 0, L - lt.width() + 2, T - lt.height() + 2, s.colorLeftTop);
    fill(R + rt.width() - 1, 0, W - R - rt.width() + 2, T - rt.height() + 2, s.colorRightTop);
    fill(0, B + lb.height() - 1, L - lb.width() + 2, H - B - lb.height() + 2, s.colorLeftBottom);
    fill(R + rb.width() - 1, B + rb.height() - 1, W - R - rb.width() + 2, H - B - rb.height() + 2,
         s.colorRightBottom);

    // Strips level with the page out to the viewport border repeat the outer pixel column or row
    // of the side image.
    stretch(0, T, L - s.left.width(), B - T, s.left, firstColumn(s.left));
    stretch(R + s.right.width(), T, W - R - s.right.width(), B - T, s.right, lastColumn(s.right));
    stretch(L, 0, R - L, T - s.top.height(), s.top, firstRow(s.top));
    stretch(L, B + s.bottom.height(), R - L, H - B - s.bottom.height(), s.bottom, lastRow(s.bottom));

    // Beside each corner image, its outer column or row is stretched out to the viewport border.
    stretch(0, T - lt.height(), L - lt.width(), lt.height(), lt, firstColumn(lt));
    stretch(0, B, L - lb.width(), lb.height(), lb, firstColumn(lb));
    stretch(R + rt.width(), T - rt.height(), W - R - rt.width(), rt.height(), rt, lastColumn(rt));
    stretch(R + rb.width(), B, W - R - rb.width(), rb.height(), rb, lastColumn(rb));
    stretch(L - lt.width(), 0, lt.width(), T - lt.height(), lt, firstRow(lt));
    stretch(R, 0, rt.width(), T - rt.height(), rt, firstRow(rt));
    stretch(L - lb.width(), B + lb.height(), lb.width(), H - B - lb.height(), lb, lastRow(lb));
    stretch(R, B + rb.height(), rb.width(), H - B - rb.height(), rb, lastRow(rb));

    // The side images proper run along the page, stretched to its length.
    stretch(L - s.left.width(), T, s.left.width(), B - T, s.left, s.left.rect());
    stretch(R, T, s.right.width(), B - T, s.right, s.right.rect());
    stretch(L, T - s.top.height(), R - L, s.top.height(), s.top, s.top.rect());
    stretch(L, B, R - L, s.bottom.height(), s.bottom, s.bottom.rect());

    // Corner images come last, at natural size, over the stretched pieces.
    for (const auto& corner : {qMakePair(QPoint(L - lt.width(), T - lt.height()), &lt),
                               qMakePair(QPoint(R, T - rt.height()), &rt), qMakePair(QPoint(L - lb.width(), B), &lb),
                               qMakePair(QPoint(R, B), &rb)})
        if (!corner.second->isNull())
            painter.drawImage(corner.first, *corner.second);
}

void CReportPE::paintHandles(QPainter& painter)
{
    // With no fades running, every selected item shows handles at full opacity.
    if (m_anims.anims.isEmpty()) {
        QList<CREPageItem*> selected;
        currentPage->getSelected(selected, false);
        currentPage->drawTrackers(&painter, nullptr, style, selected);
        return;
    }
    // While fades run only the fading items show handles. A record whose item is not on the
    // shown page (the designer switched pages meanwhile) still counts down but draws nothing.
    for (STrackerAnim& anim : m_anims.anims) {
        if (anim.counter > 0)
            --anim.counter;
        // Each paint advances one step. Appearing over 5 steps gives opacity 0.2, 0.4 up to 1;
        // disappearing over 3 gives about 0.67, 0.33, then 0.
        const double part = double(anim.counter) / anim.steps;
        painter.setOpacity(anim.appearing ? 1 - part : part);
        if (currentPage->items.contains(anim.item))
            anim.item->drawTracker(&painter, nullptr, style, false);
    }
    painter.setOpacity(1);
    for (int i = 0; i < m_anims.anims.size();) {
        if (m_anims.anims.at(i).counter == 0)
            m_anims.anims.removeAt(i);
        else
            ++i;
    }
    // The timer brings the next paint; 30 ms per step sets the fade speed.
    if (!m_anims.anims.isEmpty())
        m_animTimer.start(30);
}

bool CReportPE::hasFade(const CREPageItem* item) const
{
    for (const STrackerAnim& anim : m_anims.anims)
        if (anim.item == item)
            return true;
    return false;
}

void CReportPE::addFade(CREPageItem* item, bool appearing)
{
    STrackerAnim anim;
    // Fade-in takes five paints, fade-out three.
    anim.counter = appearing ? 5 : 3;
    anim.steps = anim.counter;
    anim.appearing = appearing;
    anim.item = item;
    m_anims.anims.append(anim);
}

void CReportPE::keyPressEvent(QKeyEvent* e)
{
    // Ignored while a gesture runs; the base class still receives the key.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && m_gesture == GestureIdle)
        deleteSelectedItems();
    QAbstractScrollArea::keyPressEvent(e);
}

void CReportPE::dragEnterEvent(QDragEnterEvent* e)
{
    // Only rows of the designer's element tree; files and text from elsewhere are refused.
    if (e->mimeData() && e->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CReportPE::dragMoveEvent(QDragMoveEvent* e)
{
    // Accepted without checks; only an accepted enter brings move events here.
    e->acceptProposedAction();
}

void CReportPE::dragLeaveEvent(QDragLeaveEvent* e)
{
    e->accept();
}

void CReportPE::dropEvent(QDropEvent* e)
{
    e->acceptProposedAction();
    // Only the viewport position is passed on; the receiver decides what to create.
    emit itemDropped(e->pos());
}
