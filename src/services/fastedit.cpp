#include "fastedit.h"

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
        if (p.x() > 0)
            move(0, p.y());
    }
    QLabel::moveEvent(event);
}
