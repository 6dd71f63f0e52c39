/*
 * Lays out and paints the editing handles of a selected frame. genTrackers computes one hit
 * rectangle per handle in page units from the frame's bounds and the view scale, while drawTracker
 * paints the matching handles in pixels with the painter's transform reset. Both grow the bounds
 * by two pixels at the left and top and one at the right and bottom, and both take the move,
 * scale, rotate and child icons from the style's page images. drawTrackers paints the full handles
 * of every item in a list.
 */
#include "repage.h"
#include "repageitem.h"
#include "reportstyle.h"

#include <QPainter>

namespace {

// Pen colour for the handles when there is no style or its page colour is invalid.
const QColor fallbackHandleColour(180, 180, 180, 255);

} // namespace

void CREPageItem::genTrackers(STracker* out, QRectF r, QTransform view, CStyle* style) const
{
    // k / sx page units are k pixels, so the handles keep their pixel size at every zoom.
    const double sx = view.m11();
    const double sy = view.m22();
    // Every slot is reset first, so a zero scale or a small frame leaves no stale rectangle
    // behind; slots 9 and 10 stay empty unless their size test below passes.
    for (QRectF& rect : out->r)
        rect = QRectF();
    // Both scales divide every pixel size below, so a zero scale ends here with all rectangles
    // empty.
    if (sx == 0 || sy == 0)
        return;
    const QSize res = style ? style->page.scaleResI.size() : QSize(0, 0);
    const QSize icon = style ? style->page.scaleI.size() : QSize(0, 0);

    const double x = r.x() - 2 / sx;
    const double y = r.y() - 2 / sy;
    const double w = r.width() + 3 / sx;
    const double h = r.height() + 3 / sy;
    // Handle squares are 16 pixels on a side around each anchor: at sx = 2, hx = 8 / 2 = 4 page
    // units, so a square spans 8 page units, which is 16 pixels.
    const double hx = 8 / sx;
    const double hy = 8 / sy;
    const double cx = x + w / 2;
    const double cy = y + h / 2;

    // Slots 0 to 3 are the corners (top-left, top-right, bottom-left, bottom-right), 4 and 5 the
    // middles of the left and right sides, 6 the middle of the bottom side.
    out->r[0] = QRectF(x - hx, y - hy, 2 * hx, 2 * hy);
    out->r[1] = QRectF(x + w - hx, y - hy, 2 * hx, 2 * hy);
    out->r[2] = QRectF(x - hx, y + h - hy, 2 * hx, 2 * hy);
    out->r[3] = QRectF(x + w - hx, y + h - hy, 2 * hx, 2 * hy);
    out->r[4] = QRectF(x - hx, cy - hy, 2 * hx, 2 * hy);
    out->r[5] = QRectF(x + w - hx, cy - hy, 2 * hx, 2 * hy);
    out->r[6] = QRectF(cx - hx, y + h - hy, 2 * hx, 2 * hy);
    // Slot 7 is the top strip between the two top corner squares, 24 pixels high; slot 8 is a
    // 15-pixel square starting 3 pixels right of the outline, level with its bottom, beside the
    // rotate image.
    out->r[7] = QRectF(x + hx, y, w - 2 * hx, 24 / sy);
    out->r[8] = QRectF(x + w + 3 / sx, y + h - 15 / sy, 15 / sx, 15 / sy);
    // The child icons get hit areas only for a frame that is not fixed and whose outline is wider
    // than three and taller than two scaleResI images, the size test drawTracker uses; slot 10
    // sits a quarter width left of the middle, slot 9 a quarter width right.
    if (w * sx > 3 * res.width() && h * sy > 2 * res.height() && !fixedFrame) {
        out->r[9] = QRectF(cx + w / 4 - res.width() / (2 * sx), cy - icon.height() / (2 * sy), icon.width() / sx,
                           icon.height() / sy);
        out->r[10] = QRectF(cx - w / 4 - res.width() / (2 * sx), cy - res.height() / (2 * sy), res.width() / sx,
                            res.height() / sy);
    }
}

void CREPageItem::drawTracker(QPainter* painter, CDrawMode* mode, CStyle* style, bool boundsOnly) const
{
    // With boundsOnly the outline is drawn only when the drawing mode asks for boundaries; a null
    // mode counts as not asking.
    if (boundsOnly && !(mode && mode->boundaries))
        return;
    painter->save();
    const QTransform view = painter->transform();
    QPen pen(style && style->page.color.isValid() ? style->page.color : fallbackHandleColour, 1, Qt::SolidLine,
             Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The view is kept and the transform reset, so every size below is a fixed pixel size at any
    // zoom and the 1-pixel pen without antialiasing lands on whole pixels; restore() brings both
    // back.
    painter->resetTransform();

    // Everything below is in pixels: the outline sits two pixels outside the item's left and top
    // edges and one outside its right and bottom edges.
    QRectF r = view.mapRect(getShapeBoundRect());
    r = QRectF(r.x() - 2, r.y() - 2, r.width() + 3, r.height() + 3);
    if (boundsOnly) {
        painter->drawRect(r);
        painter->restore();
        return;
    }

    const double right = r.x() + r.width();
    const double bottom = r.y() + r.height();
    const QImage none;
    const QImage& move = style ? style->page.moveS : none;
    const QImage& scale = style ? style->page.scaleS : none;
    const QImage& rotateImage = style ? style->page.rotateS : none;
    const QImage& res = style ? style->page.scaleResI : none;
    const QImage& icon = style ? style->page.scaleI : none;

    // Icons that do not fit a small item are left out; squares stand in for the scale icon.
    if (r.width() > 3 * move.width() && r.height() > 2 * move.height())
        painter->drawImage(QPoint(int(r.x() + r.width() / 2 - move.width() / 2), int(r.y() - move.height() / 2 - 1)),
                           move);
    // When the scale image fits, it takes the place of the bottom-right corner square, which is
    // drawn only otherwise.
    const bool scaleDrawn = r.width() > 3 * scale.width() && r.height() > 2 * scale.height();
    if (scaleDrawn)
        painter->drawImage(QPoint(int(right - scale.width() + 2), int(bottom - scale.height() + 1)), scale);
    // The rotate image is drawn at every frame size, a quarter of its width right of the outline.
    painter->drawImage(QPoint(int(right + rotateImage.width() / 4), int(bottom - rotateImage.height() + 1)),
                       rotateImage);
    // Only a frame with content shows the child icons: scaleResI a quarter width left of the
    // middle and scaleI a quarter width right, where genTrackers puts slots 10 and 9.
    if (child && r.width() > 3 * res.width() && r.height() > 2 * res.height() && !fixedFrame) {
        painter->drawImage(QPointF(r.x() + r.width() / 2 - r.width() / 4 - res.width() / 2,
                                   r.y() + r.height() / 2 - res.height() / 2),
                           res);
        painter->drawImage(QPointF(r.x() + r.width() / 2 + r.width() / 4 - res.width() / 2,
                                   r.y() + r.height() / 2 - icon.height() / 2),
                           icon);
    }

    painter->drawRect(r);
    painter->drawRect(QRectF(r.x(), bottom - 8, 8, 8));
    painter->drawRect(QRectF(r.x(), r.y(), 8, 8));
    painter->drawRect(QRectF(right - 8, r.y(), 8, 8));
    if (!scaleDrawn)
        painter->drawRect(QRectF(right - 8, bottom - 8, 8, 8));
    // The side ellipses are left out for outlines 27 pixels high or less, and the bottom one for
    // outlines 27 pixels wide or less.
    if (r.height() > 27) {
        painter->drawEllipse(QRectF(r.x() - 3, r.y() + r.height() / 2 - 4, 6, 8));
        painter->drawEllipse(QRectF(right - 3, r.y() + r.height() / 2 - 4, 6, 8));
    }
    if (r.width() > 27)
        painter->drawEllipse(QRectF(r.x() + r.width() / 2 - 4, bottom - 3, 8, 6));
    // A second line two pixels above the top edge, across the full width.
    painter->drawLine(QPointF(r.x(), r.y() - 2), QPointF(right, r.y() - 2));
    painter->restore();
}

void CREPage::drawTrackers(QPainter* painter, CDrawMode* mode, CStyle* style, QList<CREPageItem*>& items)
{
    // Full handles for every item: boundsOnly is false, so the mode's boundaries flag is not
    // consulted.
    for (CREPageItem* item : qAsConst(items))
        item->drawTracker(painter, mode, style, false);
}
