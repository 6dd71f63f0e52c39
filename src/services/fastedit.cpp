/*
 * A label that carries a picture of a form laid over it. It won't move right of its parent's left
 * edge, and it clears its content when a child widget hides or any child is removed. Added widget
 * children get this label as their event filter, which is how their hiding is noticed.
 */
#include "fastedit.h"

#include <QChildEvent>
#include <QMoveEvent>

CFastEdit::CFastEdit(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
{
}

CFastEdit::~CFastEdit() = default;

void CFastEdit::moveEvent(QMoveEvent* event)
{
    if (parentWidget()) {
        const QPoint p = event->pos();
        // Only a positive x is pulled back: a move to (15, 8) becomes (0, 8), while (-40, 8)
        // passes. The move() call raises one more move event, now at x 0, which passes unchanged.
        if (p.x() > 0)
            move(0, p.y());
    }
    QLabel::moveEvent(event);
}

void CFastEdit::childEvent(QChildEvent* event)
{
    // A child being removed may be half destroyed already: it is not asked what it is.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    else if (event->removed())
        clear();
    QLabel::childEvent(event);
}

bool CFastEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::HideToParent && watched->parent() == this)
        clear();
    return QLabel::eventFilter(watched, event);
}
