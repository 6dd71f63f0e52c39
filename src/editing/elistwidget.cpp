/*
 * Turns the list's layout requests and child removals into the edited and moved signals. A left
 * press in an active mass edit first sets the holder's mark from the shared modifier flag.
 */
#include "elistwidget.h"

#include "massedit.h"

#include <QEvent>
#include <QMouseEvent>

CEListWidget::CEListWidget(QWidget* parent, bool* modifierFlag, QWidget* massEditHolder)
    : QListWidget(parent)
    , modifierFlag(modifierFlag)
    , massEditHolder(massEditHolder)
{
}

bool CEListWidget::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        emit signalEdited();
    else if (event->type() == QEvent::ChildRemoved)
        emit signalMoved();
    return QListWidget::event(event);
}

void CEListWidget::mousePressEvent(QMouseEvent* event)
{
    if (modifierFlag && massEditHolder && event->button() == Qt::LeftButton
        && CMassEdit::isActive(massEditHolder)) {
        // Control held leaves the holder untouched; a plain left click marks it edited.
        CMassEdit::setMark(massEditHolder, *modifierFlag ? CMassEdit::untouched : CMassEdit::edited);
    }
    QListWidget::mousePressEvent(event);
}
