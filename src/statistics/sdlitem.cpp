/*
 * Draggable statistics tiles, the columns that hold them and the scroll area around each column. A
 * tile slides towards the target the column gives it, in halving steps on a 30 ms timer, paints
 * its name and kind icon, and turns its fourteen values into a byte payload for drags. A column
 * keeps its tiles in slotList, where null entries are gaps. A left press records a point, and a
 * move past the drag distance takes the tile out and runs the drag; finishDrag then deletes the
 * tile or puts it back. A drop rebuilds a tile from the payload into the gap that prepareItemPlace
 * opened.
 */
#include "sdlitem.h"

#include "appsettings.h"
#include "appstyle.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

namespace {

// Example: a distance of 9 moves 5, then 2, 1 and 1, so the tile arrives after four ticks; without
// rounding up, a distance of 1 would move 0 and never arrive.
int halfway(int distance)
{
    // Half the way, rounded away from zero: the last pixel is always covered.
    return distance > 0 ? (distance + 1) / 2 : -((-distance + 1) / 2);
}

} // namespace

const QString CSDLItem::mimeType = QStringLiteral("int/x-lm-item");

CSDLItem::CSDLItem(CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
{
}

CSDLItem::~CSDLItem()
{
    // The timer runs from the first setPos until here; nothing else stops it.
    if (timerId != -1)
        killTimer(timerId);
}

// Only the first call jumps straight to (x, y) and starts the timer; later calls just change the
// target, and the ticks slide the tile there.
void CSDLItem::setPos(int x, int y)
{
    targetX = x;
    targetY = y;
    if (timerId == -1) {
        move(x, y);
        timerId = startTimer(30);
    }
}

void CSDLItem::animateStep()
{
    // A template parks the first time it reaches its target; from then on new targets from its
    // column no longer move it.
    if (parked)
        return;
    const int dx = targetX - pos().x();
    const int dy = targetY - pos().y();
    if (dx == 0 && dy == 0) {
        if (isTemplate)
            parked = true;
        return;
    }
    move(pos().x() + halfway(dx), pos().y() + halfway(dy));
}

void CSDLItem::timerEvent(QTimerEvent* event)
{
    // Timers this tile did not start go to the base class.
    if (event->timerId() == timerId)
        animateStep();
    else
        QWidget::timerEvent(event);
}

void CSDLItem::drawItem(QPainter* painter, bool withBackground)
{
    // The pen colour is used for the name below: red when selected, blue otherwise.
    painter->setPen(selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    CAppStyle* appStyle = settings ? settings->style : nullptr;
    if (withBackground && appStyle)
        painter->drawPixmap(0, 0, appStyle->lmItemBig);
    painter->setFont(font());
    // The name box starts at x 42, right of the icon drawn at (5, 5).
    painter->drawText(QRect(42, 1, QWidget::width() - 50, height() - 5), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Kinds come from stored sets and dragged data: an unknown one simply has no icon.
    if (appStyle && kind >= 0 && kind < appStyle->statIcons.size())
        painter->drawPixmap(5, 5, appStyle->statIcons.at(kind));
}

// The pixmap becomes a copy of the big tile background, so the painting below skips the
// background; with no style it stays null and the drag has no picture.
void CSDLItem::drawItem(QPixmap* pixmap)
{
    if (!pixmap)
        return;
    CAppStyle* appStyle = settings ? settings->style : nullptr;
    *pixmap = appStyle ? appStyle->lmItemBig.copy() : QPixmap();
    if (pixmap->isNull())
        return;
    QPainter painter(pixmap);
    drawItem(&painter, false);
}

void CSDLItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawItem(&painter, true);
}

void CSDLItem::mousePressEvent(QMouseEvent* event)
{
    // The signal carries the tile itself, so receivers can match it against the tiles they hold.
    emit itemSel(this);
    // The column under the tile records the press as well: it starts the drag.
    event->ignore();
}

QByteArray CSDLItem::payload() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The fixed stream version and the field order must match readPayload exactly, or the far side
    // reads shifted values.
    out.setVersion(QDataStream::Qt_4_8);
    out << qint32(kind) << qint32(reserved1) << qint32(reserved2) << name << qint32(isDistribution)
        << qint32(colour) << dataSetField << qint32(width) << sourceField << quantityField << qint32(outputFormat)
        << script << qint32(style) << qint32(sortOrder);
    return data;
}

bool CSDLItem::readPayload(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_4_8);
    // Values go into locals first, so a short or damaged payload leaves the tile as it was.
    // isTemplate and selected are not carried, so a dropped copy of a template is a plain tile.
    qint32 k = 0, r1 = 0, r2 = 0, distribution = 0, c = 0, w = 0, format = 0, s = 0, sort = 0;
    QString n, dataSet, source, quantity, text;
    in >> k >> r1 >> r2 >> n >> distribution >> c >> dataSet >> w >> source >> quantity >> format >> text >> s
        >> sort;
    if (in.status() != QDataStream::Ok)
        return false;
    kind = k;
    reserved1 = r1;
    reserved2 = r2;
    name = n;
    isDistribution = distribution;
    colour = c;
    dataSetField = dataSet;
    width = w;
    sourceField = source;
    quantityField = quantity;
    outputFormat = format;
    script = text;
    style = s;
    sortOrder = sort;
    return true;
}

itemStats CSDLItem::toItemStats() const
{
    // Copies the twelve item values; reserved1, reserved2 and the on-screen state stay with the
    // tile.
    itemStats item;
    item.name = name;
    item.kind = kind;
    item.isDistribution = isDistribution;
    item.colour = colour;
    item.dataSetField = dataSetField;
    item.width = width;
    item.sourceField = sourceField;
    item.quantityField = quantityField;
    item.outputFormat = outputFormat;
    item.script = script;
    item.style = style;
    item.sortOrder = sortOrder;
    return item;
}

void CSDLItem::setItemStats(const itemStats& item)
{
    name = item.name;
    kind = item.kind;
    isDistribution = item.isDistribution;
    colour = item.colour;
    dataSetField = item.dataSetField;
    width = item.width;
    sourceField = item.sourceField;
    quantityField = item.quantityField;
    outputFormat = item.outputFormat;
    script = item.script;
    style = item.style;
    sortOrder = item.sortOrder;
}

// ---- The column ----

CSDLContainerWidget::CSDLContainerWidget(CAppSettings* settings, bool acceptsDrops, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
    , acceptsDrops(acceptsDrops)
{
    setMouseTracking(true);
    // Every column takes drop events; acceptsDrops decides in dragEnterEvent whether one is taken.
    setAcceptDrops(true);
}

void CSDLContainerWidget::OnItemSel(void* tile)
{
    emit itemSel(tile);
}

void CSDLContainerWidget::removeGaps()
{
    // Removes every gap, not just the first.
    slotList.removeAll(nullptr);
}

void CSDLContainerWidget::calcItemPos(CSDLItem* tile, int index)
{
    if (tile)
        tile->setPos(6, index * step + 4);
}

void CSDLContainerWidget::prepareItemPlace(int x, int y)
{
    removeGaps();
    // Removing old gaps first means at most one gap exists. The gap goes in only for a point
    // strictly inside the column, at y / step clamped to the end: y 130 gives slot 2, or slot 1 if
    // one tile is held.
    if (x > 0 && x < QWidget::width() && y > 0 && y < height())
        slotList.insert(qMin(y / step, slotList.size()), nullptr);
}

void CSDLContainerWidget::updateContainer()
{
    // One slot beyond the tiles is kept free, but the column is never shorter than its viewport;
    // an empty list keeps the current height. Example: 5 tiles give 6 × 48 = 288.
    const int needed = slotList.isEmpty() ? height() : (slotList.size() + 1) * step;
    const int viewport = parentWidget() ? parentWidget()->height() : 0;
    resize(tileWidth + 8, qMax(needed, viewport));
    for (int i = 0; i < slotList.size(); ++i)
        calcItemPos(slotList.at(i), i);
}

// Takes the first tile whose rectangle holds the press point. A template stays visible because it
// is copied rather than moved, but it leaves the list too, and the index tells finishDrag where to
// put it back.
CSDLItem* CSDLContainerWidget::takeDragTile(int* index)
{
    for (int i = 0; i < slotList.size(); ++i) {
        CSDLItem* tile = slotList.at(i);
        if (!tile || !tile->geometry().contains(pressPos))
            continue;
        if (!tile->isTemplate)
            tile->hide();
        slotList.removeAt(i);
        if (index)
            *index = i;
        return tile;
    }
    return nullptr;
}

void CSDLContainerWidget::finishDrag(CSDLItem* tile, int index, Qt::DropAction result)
{
    if (tile) {
        // A template is always put back, so the catalogue keeps its entries even after a
        // successful move.
        if (result == Qt::MoveAction && !tile->isTemplate) {
            // The target holds a copy now.
            delete tile;
        } else {
            tile->show();
            // The index is clamped because the list may have changed during the drag.
            slotList.insert(qBound(0, index, slotList.size()), tile);
        }
    }
    removeGaps();
    updateContainer();
}

void CSDLContainerWidget::startDrag()
{
    int index = 0;
    CSDLItem* tile = takeDragTile(&index);
    if (!tile)
        return;
    auto* data = new QMimeData;
    data->setData(CSDLItem::mimeType, tile->payload());
    QPixmap picture;
    tile->drawItem(&picture);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // The picture is held by its centre.
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // Blocks until the drag ends; only a move is offered, so the result is a move or no action.
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    finishDrag(tile, index, result);
}

bool CSDLContainerWidget::dropData(const QMimeData* data, QObject* source, const QPoint& pos)
{
    // Layout and report tiles travel under the same type; only tiles of these columns fit here.
    const bool ours = data && data->hasFormat(CSDLItem::mimeType) && qobject_cast<CSDLContainerWidget*>(source);
    bool accepted = false;
    if (ours && acceptsDrops) {
        auto* tile = new CSDLItem(settings, this);
        if (tile->readPayload(data->data(CSDLItem::mimeType))) {
            tile->resize(tileWidth, tileHeight);
            tile->show();
            connect(tile, &CSDLItem::itemSel, this, &CSDLContainerWidget::OnItemSel);
            prepareItemPlace(pos.x(), pos.y());
            const int gap = slotList.indexOf(nullptr);
            // With no gap, because the point was outside the column, the new tile goes to the top.
            if (gap >= 0)
                slotList[gap] = tile;
            else
                slotList.prepend(tile);
            removeGaps();
            updateContainer();
            tile->move(tile->targetX, tile->targetY);
            accepted = true;
            // A null argument clears the selection in the dialog.
            emit itemSel(nullptr);
        } else {
            delete tile;
        }
    }
    // Sent whether or not the drop was taken, so listeners refresh after any drop attempt.
    emit signalRel();
    return accepted;
}

void CSDLContainerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressPos = event->pos();
}

void CSDLContainerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A drag starts once the pointer, with the left button held, has moved at least the platform's
    // drag distance from the press.
    if ((event->pos() - pressPos).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void CSDLContainerWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Columns that take no drops refuse the drag at entry, so no gap opens in them.
    if (event->mimeData()->hasFormat(CSDLItem::mimeType) && acceptsDrops)
        event->accept();
    else
        event->ignore();
}

void CSDLContainerWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(CSDLItem::mimeType)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Each move reopens the gap under the pointer, and the relayout slides the tiles apart to show
    // where the tile will land.
    prepareItemPlace(event->pos().x(), event->pos().y());
    updateContainer();
}

void CSDLContainerWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    // Leaving closes the gap and slides the tiles back.
    removeGaps();
    updateContainer();
}

void CSDLContainerWidget::dropEvent(QDropEvent* event)
{
    if (dropData(event->mimeData(), event->source(), event->pos())) {
        // Reporting a move makes the source's exec return MoveAction, so the source deletes its
        // original.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- The scroll area ----

CSDLContainer::CSDLContainer(CAppSettings* settings, QWidget* parent, bool acceptsDrops)
    : QScrollArea(parent)
    , column(new CSDLContainerWidget(settings, acceptsDrops))
{
    setWidget(column);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal bar is off because the column is a single tile wide.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(column, &CSDLContainerWidget::signalRel, this, &CSDLContainer::signalPress);
}

void CSDLContainer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The column's height follows the viewport's, so it is laid out again after every resize.
    column->updateContainer();
}
