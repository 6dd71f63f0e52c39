#pragma once

#include "lmcontainer.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QList>
#include <QMimeData>

class CLMItem;

namespace ZRTest {

// Runs drags without a window system: the drag hovers over `target` at `at` and drops there, or,
// without a target, ends as Escape would. `hoverOnly` makes it leave the target again instead of
// dropping.
class DragDriver
{
public:
    CLMContainerWidget* target = nullptr;
    QPoint at;
    bool hoverOnly = false;
    QMimeData* replaceData = nullptr;
    QObject* pretendSource = nullptr;
    // Forces the drag's answer, as a foreign program that accepted the drop would give it.
    Qt::DropAction forcedAnswer = Qt::IgnoreAction;
    bool forceAnswer = false;

    int drags = 0;
    QList<CLMItem*> hoverList;

    DragDriver()
    {
        CLMContainerWidget::dragHooks().exec = [this](QDrag* drag) { return run(drag); };
        CLMContainerWidget::dragHooks().source = [this](const QDropEvent*) { return dropSource; };
    }
    ~DragDriver() { CLMContainerWidget::resetDragHooks(); }

private:
    QObject* dropSource = nullptr;

    Qt::DropAction run(QDrag* drag)
    {
        ++drags;
        dropSource = pretendSource ? pretendSource : drag->source();
        Qt::DropAction answer = Qt::IgnoreAction;
        if (target) {
            const QMimeData* data = replaceData ? replaceData : drag->mimeData();
            QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            hoverList = target->items;
            if (hoverOnly) {
                QDragLeaveEvent leave;
                QCoreApplication::sendEvent(target, &leave);
            } else {
                QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &drop);
                if (drop.isAccepted())
                    answer = drop.dropAction();
            }
        }
        return forceAnswer ? forcedAnswer : answer;
    }
};

} // namespace ZRTest
