/*
 * Passes each mouse press, double click and release on to the form as a signal, after the web view
 * has handled it, and drops context-menu events.
 */
#include "wview.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>

CWView::CWView(QGraphicsItem* parent) : QGraphicsWebView(parent) {}

void CWView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsWebView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}

void CWView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsWebView::mouseDoubleClickEvent(event);
    emit mouseDoubleClickEventSignal(event);
}

void CWView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsWebView::mouseReleaseEvent(event);
    emit mouseReleaseEventSignal(event);
}

void CWView::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // The base handler is never called, so no menu opens.
    Q_UNUSED(event)
}
