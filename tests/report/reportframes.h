#pragma once

// Page items the way a report file holds them: an unscaled frame at a box of page units that
// owns one content item, appended on top of the page.

#include "repage.h"
#include "repageitem.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace ReportFrames {

inline QPainterPath rectPath(double w, double h)
{
    QPainterPath p;
    p.addRect(0, 0, w, h);
    return p;
}

// Returns the content item; its parent is the frame.
inline CREPageItem* addFrame(CREPage* page, int kind, QRectF box, const QString& fieldId = QString())
{
    auto* frame = new CREPageItem(page->collection);
    frame->type = CREPageItem::KIND_FRAME;
    frame->setShape(rectPath(box.width(), box.height()));
    frame->setBoundSize(box.size());
    frame->translate(box.x(), box.y());
    auto* content = new CREPageItem(page->collection);
    content->type = kind;
    content->fieldId = fieldId;
    content->setBoundSize(box.size());
    content->parent = frame;
    frame->child = content;
    page->items.append(frame);
    return content;
}

} // namespace ReportFrames
