/*
 * Geometry of report page elements. A frame keeps its outline in shape and its placement in
 * transform, while its content item is placed by its own transform, boundSize and rotation, which
 * the frame's operations keep in step. A frame owns its child and deletes it with itself. Rotation
 * is tracked in degrees and copied from frame to content.
 */
#include "repageitem.h"

#include "appsettings.h"
#include "datafile.h"

#include <cmath>

CREPageItem::CREPageItem(CDataFile* collection) : collection(collection)
{
    // The translator is taken only when the collection and its settings exist, and stays null
    // otherwise.
    if (collection && collection->settings)
        translator = collection->settings->translator;
}

CREPageItem::~CREPageItem()
{
    delete child;
}

void CREPageItem::resTransformation()
{
    // The loop walks the frame and then its content through child.
    for (CREPageItem* item = this; item; item = item->child) {
        item->transform.reset();
        item->rotation = 0;
    }
}

void CREPageItem::rotate(double angle, bool accumulate)
{
    // A frame turns its outline path about the centre of its bounding box, leaving transform
    // alone; content turns its transform about its own origin.
    if (type == KIND_FRAME) {
        const QPointF c = shape.boundingRect().center();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(angle);
        t.translate(-c.x(), -c.y());
        shape = t.map(shape);
    } else {
        transform.rotate(angle);
    }
    if (!accumulate)
        return;
    // The sum is wrapped once, for example 350 + 30 gives 20 and 0 - 30 gives 330.
    double r = rotation + angle;
    if (r < 0)
        r += 360;
    if (r > 360)
        r -= 360;
    rotation = r;
    if (child)
        child->rotation = r;
}

void CREPageItem::move(double dx, double dy)
{
    // The transform's translation works in the item's own units, so a page distance is divided
    // by its scale; an item scaled to nothing on an axis (only a damaged file makes one) stays.
    if (type == KIND_FRAME) {
        const double sx = std::fabs(transform.m11());
        const double sy = std::fabs(transform.m22());
        if (sx == 0 || sy == 0)
            return;
        // QTransform::translate works before the scale, so with a scale of 2 a page distance of 10
        // becomes 5 local units.
        transform.translate(dx / sx, dy / sy);
        return;
    }
    // The rotation is undone first so that the scale is read from the diagonal and the shift
    // follows the page axes; it is then applied again.
    QTransform t = transform;
    t.rotate(-rotation);
    const double sx = std::fabs(t.m11());
    const double sy = std::fabs(t.m22());
    if (sx == 0 || sy == 0)
        return;
    t.translate(dx / sx, dy / sy);
    t.rotate(rotation);
    transform = t;
}

void CREPageItem::fitToRect(QRectF rect, bool quarterTurns)
{
    if (type != KIND_FRAME)
        return;
    if (!quarterTurns) {
        const QRectF b = shape.boundingRect();
        if (b.width() == 0 || b.height() == 0)
            return;
        // This maps the shape's bounding box onto rect; for example, a box of (10,10,50,20) into
        // (0,0,100,40) gives scales of 2 and 2, with (10,10) landing on (0,0).
        const double sx = rect.width() / b.width();
        const double sy = rect.height() / b.height();
        transform.reset();
        transform.translate(rect.x(), rect.y());
        transform.scale(sx, sy);
        transform.translate(-b.x(), -b.y());
        return;
    }

    // Snaps to the nearest quarter turn: 300 gives 270, 316 gives 0, and exactly 45 gives 0.
    if (rotation > 315)
        rotation = 0;
    else if (rotation > 225)
        rotation = 270;
    else if (rotation > 135)
        rotation = 180;
    else if (rotation > 45)
        rotation = 90;
    else
        rotation = 0;
    transform.reset();
    transform.translate(rect.x(), rect.y());
    const bool sideways = rotation == 90 || rotation == 270;
    // For a quarter or three-quarter turn the box is built with its sides swapped, so that once
    // turned it spans rect's width and height.
    const QRectF box = sideways ? QRectF(0, 0, rect.height(), rect.width()) : QRectF(0, 0, rect.width(), rect.height());
    QPainterPath path;
    path.addRect(box);
    shape = path;
    boundSize = box.size();
    rotate(rotation, false);
    // The content turns about the same centre as the frame's shape and shares its size and
    // rotation.
    if (child) {
        const QPointF c = shape.boundingRect().center();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(rotation);
        t.translate(-c.x(), -c.y());
        child->transform = t;
        child->boundSize = boundSize;
        child->rotation = rotation;
    }
}

QRectF CREPageItem::fitToPageR(QRectF rect, QSizeF page, int handle, double ratio) const
{
    double x = rect.x();
    double y = rect.y();
    double w = rect.width();
    double h = rect.height();
    // With no ratio given, the ratio comes from the incoming rectangle.
    if (ratio == 0 && h != 0)
        ratio = w / h;

    // This enforces a width of at least 15. Right-side handles 1, 3 and 5 keep the left edge; the
    // others keep the right edge, so w = 10 gives d = -5 and moves x left by 5.
    if (x + 15 > x + w) {
        if (handle == 1 || handle == 3 || handle == 5) {
            w = (x + 15) - x;
        } else {
            const double d = ((x + w) - 15) - x;
            x += d;
            w -= d;
        }
    }
    // The top corners, handles 0 and 1, keep the bottom edge when the height grows to 15; every
    // other handle keeps the top edge.
    if (y + 15 > y + h) {
        if (handle == 0 || handle == 1) {
            const double d = ((y + h) - 15) - y;
            y += d;
            h -= d;
        } else {
            h = (y + 15) - y;
        }
    }
    w = qMax(w, 15.0);
    h = qMax(h, 15.0);
    // Without a usable ratio the edges cannot be kept in proportion: the minimum size is all.
    if (!std::isfinite(ratio) || ratio == 0)
        return QRectF(x, y, w, h);

    // For example, x = -20 with ratio 2 takes 20 off the width and 10 off the height.
    if (x < 0) {
        // Shrinking from the left keeps the ratio: the height shrinks with the width, and the
        // top-left handle keeps the bottom edge where it is.
        w += x;
        h += x / ratio;
        if (handle == 0)
            y -= x / ratio;
        x = 0;
    }
    // Here e is negative, by how much the right edge passes the page; the height shrinks by e /
    // ratio, and handle 1 moves its top edge down by the same amount.
    if (x + w > page.width()) {
        const double e = page.width() - (x + w);
        w += e;
        if (handle == 1)
            y -= e / ratio;
        h += e / ratio;
    }
    // c is the width that matches the overflow above the page; handle 0 shifts its left edge right
    // by it.
    if (y < 0) {
        const double c = ratio * y;
        if (handle == 0)
            x -= c;
        h += y;
        w += c;
        y = 0;
    }
    if (y + h > page.height()) {
        const double e = page.height() - (y + h);
        const double c = ratio * e;
        if (handle != 3)
            x -= c;
        w += c;
        h += e;
    }
    return QRectF(x, y, w, h);
}

QRectF CREPageItem::fitToPageP(QRectF rect, QSizeF page) const
{
    // Every test reads the original rectangle, so each shift is worked out from where the rect
    // started.
    const QRectF in = rect;
    if (in.x() < 0)
        rect.translate(-in.x(), 0);
    if (in.x() + in.width() > page.width())
        rect.translate(page.width() - (in.x() + in.width()), 0);
    if (in.y() < 0)
        rect.translate(0, -in.y());
    if (in.y() + in.height() > page.height())
        rect.translate(0, page.height() - (in.y() + in.height()));
    return rect;
}

void CREPageItem::translate(double dx, double dy)
{
    transform.translate(dx, dy);
}

void CREPageItem::scale(double sx, double sy)
{
    transform.scale(sx, sy);
}

QRectF CREPageItem::getBoundRect() const
{
    // The result is the axis-aligned bounding box of the transformed size, so a turned item gives
    // a larger box.
    return transform.mapRect(QRectF(0, 0, boundSize.width(), boundSize.height()));
}

void CREPageItem::setBoundSize(QSizeF size)
{
    boundSize = size;
    // A zero side takes the other side's length, so (0, 30) becomes (30, 30); if both are zero,
    // both stay zero.
    if (boundSize.width() == 0)
        boundSize.setWidth(boundSize.height());
    if (boundSize.height() == 0)
        boundSize.setHeight(boundSize.width());
}

QSizeF CREPageItem::getBoundSize()
{
    // The stored size is normalised before it is returned, which is why this getter is not const.
    setBoundSize(boundSize);
    return boundSize;
}

QRectF CREPageItem::getShapeBoundRect() const
{
    return transform.mapRect(shape.boundingRect());
}

void CREPageItem::setShape(QPainterPath path)
{
    shape = path;
}
