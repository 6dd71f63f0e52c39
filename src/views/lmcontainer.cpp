/*
 * Arranges the tiles of one card zone and moves them between zones by drag and drop. A left press
 * records where it landed, and moving past the drag distance starts a drag. startDrag takes the
 * tile out of `items` and runs the drag. Any zone the drag hovers over opens a null gap at the
 * pointer's slot. The zone that takes the drop builds a new tile from the payload, puts it in the
 * gap and sets the shared dropTaken flag. The source zone then deletes its original tile, or shows
 * it again in its old place if no zone took the drop.
 */
#include "lmcontainer.h"

#include "lmitem.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

const QString CLMContainerWidget::mimeType = QStringLiteral("int/x-lm-item");

bool CLMContainerWidget::dropTaken = false;

CLMContainerWidget::DragHooks& CLMContainerWidget::dragHooks()
{
    // A function-local static, so all zones share one set of hooks, built on first use.
    static DragHooks hooks;
    return hooks;
}

void CLMContainerWidget::resetDragHooks()
{
    dragHooks() = DragHooks();
}

CLMContainerWidget::CLMContainerWidget(CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
{
    setAcceptDrops(true);
    setMouseTracking(true);
}

void CLMContainerWidget::OnItemSel(void* item)
{
    emit itemSel(item);
}

void CLMContainerWidget::updateContainer()
{
    const int count = items.size();
    // For example, three tiles at pitch 24 want (3+1)*24 = 96 pixels, which leaves one free slot
    // below the last tile for a drop. An empty zone keeps its current height.
    const int wanted = count > 0 ? (count + 1) * pitch : height();
    // An empty or short zone still fills its scroll area, so a drop anywhere in it lands.
    const int visible = parentWidget() ? parentWidget()->height() : 0;
    // The width of 150 + 8 = 158 fits a tile placed at x 6 with a margin on both sides.
    resize(itemWidth + 8, std::max(wanted, visible));
    for (int i = 0; i < count; ++i) {
        if (items.at(i))
            calcItemPos(items.at(i), i);
    }
}

void CLMContainerWidget::calcItemPos(CLMItem* item, int slot)
{
    // For example, slot 2 gives y = 52. setPos only sets the target; a placed tile then slides
    // there on its timer.
    item->setPos(6, pitch * slot + 4);
}

void CLMContainerWidget::prepareItemPlace(int x, int y)
{
    removeGaps();
    // Clearing old gaps first keeps at most one gap. For example, y = 50 gives slot 2; the min
    // lets a gap land at the end but not past it. A point on the border or outside the zone opens
    // no gap.
    if (x > 0 && x < width() && y > 0 && y < height())
        items.insert(std::min(y / pitch, int(items.size())), nullptr);
}

void CLMContainerWidget::removeGaps()
{
    items.removeAll(nullptr);
}

void CLMContainerWidget::startDrag()
{
    auto* item = qobject_cast<CLMItem*>(childAt(pressPos));
    const int index = items.indexOf(item);
    // A press on empty space or on a widget outside the list starts no drag.
    if (!item || index < 0)
        return;

    auto* data = new QMimeData;
    data->setData(mimeType, item->toPayload());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QPixmap picture;
    item->drawItem(&picture);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));

    item->hide();
    // The tile leaves the list before the drag runs, so hovering back over this zone places the
    // gap as if the tile were gone. The widget stays alive in case it must be restored.
    items.removeAt(index);
    // Cleared before the drag, so a flag left from an earlier drop cannot count for this one.
    dropTaken = false;
    const Qt::DropAction action = dragHooks().exec ? dragHooks().exec(drag) : drag->exec(Qt::MoveAction);
    drag->deleteLater();

    // Only a zone builds the tile anew; a move that anything else accepted would lose the field.
    if (action == Qt::MoveAction && dropTaken) {
        // The event that started the drag may still be on its way through this tile.
        item->deleteLater();
    } else {
        item->show();
        // The index is clamped so that a position past the end of the list appends the tile.
        items.insert(std::min(index, int(items.size())), item);
    }
    // Cleared again, so the next drag starts from false.
    dropTaken = false;
    removeGaps();
    updateContainer();
    emit signalDroped();
}

void CLMContainerWidget::mousePressEvent(QMouseEvent* event)
{
    // Only a left press moves the drag origin; mouseMoveEvent also requires the left button to be
    // held.
    if (event->button() == Qt::LeftButton)
        pressPos = event->pos();
}

void CLMContainerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The pointer must move at least the platform's drag distance, measured as a Manhattan length,
    // from the press.
    if ((event->pos() - pressPos).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void CLMContainerWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Without this accept, the zone receives no move or drop events for the drag.
    if (event->mimeData()->hasFormat(mimeType))
        event->accept();
    else
        event->ignore();
}

void CLMContainerWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(mimeType)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Each move reopens the gap at the pointer's slot, so the gap follows the pointer.
    prepareItemPlace(event->pos().x(), event->pos().y());
    updateContainer();
}

void CLMContainerWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    // Closes the gap the drag opened when the pointer leaves the zone.
    removeGaps();
    updateContainer();
}

void CLMContainerWidget::dropEvent(QDropEvent* event)
{
    QObject* source = dragHooks().source ? dragHooks().source(event) : event->source();
    auto* item = new CLMItem(settings, this);
    // Other tile lists use the same mime name, so a drop is refused unless it came from a zone
    // widget or its payload is incomplete.
    if (!event->mimeData()->hasFormat(mimeType) || !qobject_cast<CLMContainerWidget*>(source)
        || !item->fromPayload(event->mimeData()->data(mimeType))) {
        delete item;
        event->ignore();
        // The refused drag opened a gap while it hovered; no leave event will close it.
        removeGaps();
        updateContainer();
        return;
    }
    item->resize(itemWidth, itemHeight);
    item->show();
    connect(item, &CLMItem::itemSel, this, &CLMContainerWidget::OnItemSel);

    prepareItemPlace(event->pos().x(), event->pos().y());
    const int gap = items.indexOf(nullptr);
    // If no gap was found, for example because the drop point lay on the border, the tile goes to
    // the top.
    items.insert(gap < 0 ? 0 : gap, item);
    removeGaps();
    updateContainer();
    item->move(item->targetX, item->targetY);

    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Tells the startDrag of the source zone that it may delete its original tile.
    dropTaken = true;
    // Reports that no tile is selected.
    emit itemSel(nullptr);
}

CLMContainer::CLMContainer(CAppSettings* settings, QWidget* parent)
    : QScrollArea(parent)
{
    // Created without a parent; setWidget reparents it into the scroll area.
    zoneWidget = new CLMContainerWidget(settings, nullptr);
    setWidget(zoneWidget);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(zoneWidget, &CLMContainerWidget::signalDroped, this, &CLMContainer::signalDroped);
}

void CLMContainer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The zone's minimum height follows its parent's height, so the zone is laid out again on
    // every resize.
    zoneWidget->updateContainer();
}
