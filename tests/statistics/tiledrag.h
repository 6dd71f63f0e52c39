#pragma once

#include "sdlitem.h"

#include <QMimeData>

// Drags the tile at `index` out of `source` as the platform's drag loop would: takes it out,
// offers its payload to `target` at `at` and finishes the drag with the outcome, which it returns.
// Offscreen drags end at once, so tests drive the steps themselves.
inline Qt::DropAction dragTile(CSDLContainerWidget* source, int index, CSDLContainerWidget* target, const QPoint& at)
{
    source->pressPos = source->slotList.at(index)->geometry().center();
    int taken = -1;
    CSDLItem* tile = source->takeDragTile(&taken);
    if (!tile)
        return Qt::IgnoreAction;
    QMimeData data;
    data.setData(CSDLItem::mimeType, tile->payload());
    const bool accepted = target && target->dropData(&data, source, at);
    const Qt::DropAction outcome = accepted ? Qt::MoveAction : Qt::IgnoreAction;
    source->finishDrag(tile, taken, outcome);
    return outcome;
}
