/*
 * Turns mouse presses, moves, releases and leaves on the canvas into selection changes and drag
 * gestures on one active frame. A press either grabs a handle of the item already selected
 * (reshape, scale, move or rotate) or selects the item under the pointer and may start a move or
 * pan, recording the start transform, rotation, shape, press point and bound rectangle. Every
 * later move, release or leave goes through mouseProcessEvent, which rebuilds the item from those
 * recorded values and the pointer's page position. A finishing event returns the gesture to idle.
 * Points are taken from viewport to page coordinates with the inverted view transform.
 */
#include "reportpe.h"

#include "mathutils.h"
#include "repage.h"
#include "repageitem.h"

#include <QMouseEvent>

#include <cmath>

namespace {

// Contents drawn at their own size: resizing gives them a larger frame instead of stretching.
bool reshapes(const CREPageItem* frame)
{
    // A frame with no content is scaled like any other item.
    if (!frame->child)
        return false;
    switch (frame->child->type) {
    case CREPageItem::KIND_FIELD:
    case CREPageItem::KIND_LABEL:
    case CREPageItem::KIND_RECORD_IMAGE:
    case CREPageItem::KIND_STRIP:
    case CREPageItem::KIND_BARCODE:
        return true;
    default:
        return false;
    }
}

// Returns the first tracker rectangle that contains p, so where rectangles overlap the lower index
// wins; -1 when none does.
int hitHandle(const STracker& trackers, QPointF p)
{
    for (int i = 0; i < STracker::count; ++i)
        if (trackers.r[i].contains(p))
            return i;
    return -1;
}

// Maps a handle index from hitHandle to the cursor shown over it; -1 and any index not listed give
// the arrow.
Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case 0:
    case 3: return Qt::SizeFDiagCursor;
    case 1:
    case 2: return Qt::SizeBDiagCursor;
    case 4:
    case 5: return Qt::SizeHorCursor;
    case 6: return Qt::SizeVerCursor;
    case 7: return Qt::SizeAllCursor;
    case 8:
    case 9:
    case 10: return Qt::OpenHandCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Snapshots what the gesture rebuilds from. withShape is false for move and pan, which never
// restore the shape, so m_startShape then keeps its older value.
void CReportPE::recordGestureStart(QPointF p, bool withShape)
{
    m_startTransform = m_active->transform;
    m_startRotation = m_active->rotation;
    if (withShape)
        m_startShape = m_active->shape;
    m_pressPoint = p;
    // A leave before any move ends the gesture where it began.
    m_lastPoint = p;
    // Move, rotate and resize add the total offset from m_pressPoint to this rectangle on each
    // move rather than accumulating steps.
    m_startRect = m_active->getShapeBoundRect();
}

void CReportPE::mousePressEvent(QMouseEvent* e)
{
    // Called with null after items are deleted: only the selection signal is sent.
    if (!e) {
        emit selectionChanged();
        return;
    }
    if (currentPage && e->button() == Qt::LeftButton) {
        const QTransform view = calcDocViewTransform();
        // The press position in page coordinates, the space item rectangles are tested in.
        const QPointF p = view.inverted().map(e->localPos());
        QList<CREPageItem*> previous;
        currentPage->getSelected(previous, false);

        // An item already selected gets first chance: a press on one of its handles starts a
        // gesture on it without changing the selection.
        if (!previous.isEmpty()) {
            m_active = previous.first();
            emit selectionChanged();
            STracker trackers;
            m_active->genTrackers(&trackers, m_active->getShapeBoundRect(), view, style);
            const int handle = hitHandle(trackers, p);
            // Handles 0 to 6 resize, 7 moves and 8 rotates; 9, 10 and a miss fall through to
            // ordinary picking below.
            if (handle >= 0 && handle <= 8) {
                if (handle <= 6) {
                    // Content drawn at its own size gets a larger frame; anything else is scaled.
                    m_gesture = reshapes(m_active) ? GestureReshape : GestureScale;
                    m_handle = handle;
                } else {
                    m_gesture = handle == 7 ? GestureMove : GestureRotate;
                }
                recordGestureStart(p, handle != 7);
                viewport()->update();
                return;
            }
        }

        // One item at most is selected: the topmost under the pointer, or none.
        currentPage->unselectAll();
        QList<CREPageItem*> hits;
        currentPage->getObjectsList(p, hits);
        CREPageItem* picked = hits.isEmpty() ? nullptr : hits.first();
        if (picked)
            picked->selected = true;
        emit selectionChanged();

        // Items that lost the selection fade their handles out and a newly picked one fades in; an
        // item already fading keeps its running fade instead of getting a second record.
        for (CREPageItem* old : qAsConst(previous))
            if (old != picked && !hasFade(old))
                addFade(old, false);
        if (picked && !previous.contains(picked) && !hasFade(picked))
            addFade(picked, true);

        m_active = picked;
        // A press on empty page, or on a frame without content, only changes the selection and
        // starts no gesture.
        if (picked && picked->child) {
            // Frames the editor made move by their body; hand-made ones pan their content.
            m_gesture = picked->fixedFrame ? GestureMove : GesturePan;
            recordGestureStart(p, false);
        }
    }
    viewport()->update();
}

void CReportPE::mouseMoveEvent(QMouseEvent* e)
{
    // A release that went elsewhere ends the gesture at the first move without the button.
    const bool missedRelease = !(e->buttons() & Qt::LeftButton) && m_gesture != GestureIdle;
    mouseProcessEvent(e, missedRelease);
}

void CReportPE::mouseReleaseEvent(QMouseEvent* e)
{
    // A release always finishes the gesture, whichever button was let go.
    mouseProcessEvent(e, true);
}

void CReportPE::leaveEvent(QEvent*)
{
    // No event: the gesture finishes at the last point seen.
    mouseProcessEvent(nullptr, true);
}

void CReportPE::mouseProcessEvent(QMouseEvent* e, bool finish)
{
    const QTransform view = calcDocViewTransform();
    // Without an event m_lastPoint keeps the last known position, so a leave replays it.
    if (e)
        m_lastPoint = view.inverted().map(e->localPos());
    const QPointF q = m_lastPoint;
    // The page or the active item can go away mid-gesture (deleteItems clears m_active); the
    // gesture then drops to idle instead of touching a null item.
    if (m_gesture != GestureIdle && (!currentPage || !m_active))
        m_gesture = GestureIdle;

    switch (m_gesture) {
    // Hover only: refreshes m_active from the selection and shows the cursor of the handle under
    // the pointer.
    case GestureIdle: {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (currentPage) {
            QList<CREPageItem*> selected;
            currentPage->getSelected(selected, false);
            m_active = selected.isEmpty() ? nullptr : selected.first();
            if (m_active) {
                STracker trackers;
                m_active->genTrackers(&trackers, m_active->getShapeBoundRect(), view, style);
                shape = handleCursor(hitHandle(trackers, q));
            }
        }
        viewport()->setCursor(shape);
        break;
    }
    // Incremental: m_pressPoint is moved to q each time, so each move adds only its own step.
    // Example: a frame scaled by 2 on x and unrotated, pointer moves 10 right: the content
    // translates by 5. A zero scale would divide by zero, so the pan is skipped then.
    case GesturePan: {
        CREPageItem* content = m_active->child;
        const double sx = m_active->transform.m11();
        const double sy = m_active->transform.m22();
        if (content && sx != 0 && sy != 0) {
            // The content moves in the frame's own axes: unscaled, then unrotated.
            const QPointF d = q - m_pressPoint;
            QTransform unrotate;
            unrotate.rotate(-m_active->rotation);
            const QPointF local = unrotate.map(QPointF(d.x() / sx, d.y() / sy));
            content->transform.translate(local.x(), local.y());
        }
        m_pressPoint = q;
        viewport()->update();
        break;
    }
    case GestureMove: {
        // Example of the page clamp: page width 500, w 100, snapped left edge 450: 450 + 100
        // exceeds 500 by 50, so x becomes 400.
        const QPointF topLeft = snapPoint(m_startRect.topLeft() + (q - m_pressPoint), snapOn);
        const double w = m_startRect.width();
        const double h = m_startRect.height();
        double x = topLeft.x() < 0 ? 0 : topLeft.x();
        if (topLeft.x() + w > currentPage->width)
            x -= topLeft.x() + w - currentPage->width;
        double y = topLeft.y() < 0 ? 0 : topLeft.y();
        if (topLeft.y() + h > currentPage->height)
            y -= topLeft.y() + h - currentPage->height;
        m_active->fitToRect(QRectF(x, y, w, h), false);
        viewport()->update();
        break;
    }
    case GestureRotate: {
        QPointF c = m_startRect.center();
        QPointF press = m_pressPoint;
        QPointF current = q;
        // Rebuilt from the start state on each move, by the angle between press and current point
        // around the start centre, so steps do not add up rounding errors.
        const double a = findAngleBetweenVectors(&c, &press, &current);
        m_active->transform = m_startTransform;
        m_active->shape = m_startShape;
        m_active->rotate(-a, finish);
        // Rotating shifts the bound rectangle; translating by the difference puts its centre back
        // on the start centre.
        const QPointF moved = m_active->getShapeBoundRect().center();
        m_active->transform.translate(c.x() - moved.x(), c.y() - moved.y());
        // The content gets a fresh transform turning it about the start shape's centre by the
        // start rotation minus the angle; this assignment replaces any pan offset it had.
        if (m_active->child) {
            const QPointF cs = m_startShape.boundingRect().center();
            QTransform t;
            t.translate(cs.x(), cs.y());
            t.rotate(m_startRotation - a);
            t.translate(-cs.x(), -cs.y());
            m_active->child->transform = t;
        }
        viewport()->update();
        break;
    }
    case GestureScale:
    case GestureReshape:
        resizeGesture(q);
        viewport()->update();
        break;
    }

    // Release, leave or a missed release: back to idle with the arrow cursor.
    if (finish) {
        m_gesture = GestureIdle;
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

// Rebuilds the rectangle from the start rectangle and the total drag on handle m_handle, with the
// pointer clamped to the page first.
void CReportPE::resizeGesture(QPointF q)
{
    const double pw = currentPage->width;
    const double ph = currentPage->height;
    q = QPointF(qBound(0.0, q.x(), pw), qBound(0.0, q.y(), ph));
    double dx = q.x() - m_pressPoint.x();
    double dy = q.y() - m_pressPoint.y();
    double x = m_startRect.x();
    double y = m_startRect.y();
    double w = m_startRect.width();
    double h = m_startRect.height();
    const double ratio = w / h;
    const bool scale = m_gesture == GestureScale;
    const int n = m_handle;
    const bool corner = n <= 3;

    // Scaling by a corner keeps the proportions: the horizontal drag decides.
    if (scale && corner)
        dy = (n == 0 || n == 3) ? dx / ratio : -dx / ratio;
    // Corners: 0 moves the left and top edges, 1 top and right, 2 left and bottom, 3 right and
    // bottom; 4 and 5 move the left and right edge, 6 the bottom. With ratio 2, handle 1 and dx
    // 20, dy is -10: the top rises 10 as the width grows 20.
    switch (n) {
    case 0: x += dx; y += dy; w -= dx; h -= dy; break;
    case 1: y += dy; w += dx; h -= dy; break;
    case 2: x += dx; w -= dx; h += dy; break;
    case 3: w += dx; h += dy; break;
    case 4: x += dx; w -= dx; break;
    case 5: w += dx; break;
    case 6: h += dy; break;
    default: return;
    }

    // These snap regardless of snapOn; they are called only when snapOn is 1.
    auto snapX = [this](double v) { return snapPoint(QPointF(v, 0), 1).x(); };
    auto snapY = [this](double v) { return snapPoint(QPointF(0, v), 1).y(); };
    QRectF rect;
    if (scale && corner) {
        double right = x + w;
        if (snapOn == 1) {
            x = snapX(x);
            right = snapX(x + w);
        }
        // After snapping the width, e is the height change that restores the ratio; handles 0 and
        // 1 grow upward, 2 and 3 downward. Example: ratio 2, width snapped to 200 with h 95: e =
        // 5.
        const double e = (right - x) / ratio - h;
        rect = n <= 1 ? QRectF(x, y - e, right - x, h + e) : QRectF(x, y, right - x, h + e);
    } else {
        double right = x + w;
        double bottom = y + h;
        if (snapOn == 1) {
            x = snapX(x);
            y = snapY(y);
            right = snapX(x + w);
            bottom = snapY(y + h);
        }
        rect = QRectF(x, y, right - x, bottom - y);
    }
    const QRectF result = m_active->fitToPageR(rect, QSizeF(pw, ph), n, 0);

    if (scale) {
        // A corner that the page edge would force out of proportion waits for a better position.
        if (corner && cround(result.width() / result.height(), 5) != cround(ratio, 5))
            return;
        m_active->fitToRect(result, false);
        return;
    }
    // Reshape starts again from the press-time shape and transform, fits the shape to the
    // rectangle, then shifts it so its bound rectangle's top-left lands on the result's.
    m_active->shape = m_startShape;
    m_active->transform = m_startTransform;
    m_active->fitToRect(result, true);
    const QPointF placed = m_active->getShapeBoundRect().topLeft();
    m_active->transform.translate(result.x() - placed.x(), result.y() - placed.y());
}
