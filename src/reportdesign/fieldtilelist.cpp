/*
 * Builds the draggable field tile lists of the report dialogs, in which each list stacks tile
 * widgets in rows and fields move between lists of one family by drag and drop. A drag writes the
 * tile into mime bytes and takes it out of its list; after a move the source deletes it, while the
 * target opens a null gap under the cursor as the drag passes and fills it with a new tile read
 * from the bytes. A permanent tile stays in its list when dragged, so its field is copied. Each
 * list sits in a scroll area, and free functions mark one tile selected across several lists after
 * clearing the rest.
 */
#include "fieldtilelist.h"

#include "appsettings.h"
#include "appstyle.h"
#include "glidestep.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

const QString CFieldTileList::mimeType = QStringLiteral("int/x-lm-item");

// The default drag blocks in exec until the drop is over and returns the action the target set;
// only a move is offered.
std::function<Qt::DropAction(QDrag*)> CFieldTileList::runDrag = [](QDrag* drag) {
    return drag->exec(Qt::MoveAction);
};

CFieldTile::CFieldTile(CAppSettings* settings, QWidget* parent)
    : QWidget(parent), settings(settings)
{
}

void CFieldTile::setPos(int x, int y)
{
    // The first call jumps straight to the point and starts the 30 ms glide timer; later calls
    // only change the target, which step then approaches.
    targetX = x;
    targetY = y;
    if (timer == -1) {
        move(x, y);
        timer = startTimer(30);
    }
}

void CFieldTile::step()
{
    // A settled permanent tile ignores any later target, although its timer keeps firing.
    if (settled)
        return;
    const int dx = targetX - x();
    const int dy = targetY - y();
    if (dx == 0 && dy == 0) {
        // An "Available fields" tile stays where it first came to rest.
        if (permanent)
            settled = true;
        return;
    }
    move(x() + glideStep(dx), y() + glideStep(dy));
}

void CFieldTile::drawItem(QPainter* painter, bool withBackground)
{
    // Selected tiles draw their text red, all others blue.
    painter->setPen(selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    if (withBackground)
        painter->drawPixmap(0, 0, settings->style->lmItem);
    // The text box is inset one pixel at the left and top, two at the right and five at the
    // bottom.
    painter->drawText(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 5)), Qt::AlignHCenter | Qt::AlignVCenter,
                      text);
}

// For the drag image the background pixmap itself is the tile, so only the text is painted over
// it; without a pixmap a white tile-sized one stands in.
void CFieldTile::drawItem(QPixmap* pixmap)
{
    *pixmap = settings->style->lmItem.copy();
    if (pixmap->isNull()) {
        *pixmap = QPixmap(size());
        pixmap->fill(Qt::white);
    }
    QPainter painter(pixmap);
    drawItem(&painter, false);
}

void CFieldTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawItem(&painter, true);
}

void CFieldTile::mousePressEvent(QMouseEvent* event)
{
    emit itemSel(this);
    // Left unaccepted, so the press reaches the list underneath, where a drag starts.
    QWidget::mousePressEvent(event);
}

void CFieldTile::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer)
        step();
}

// ---------------------------------------------------------------------------------------------

CFieldTileList::CFieldTileList(FieldTileFamily family, CAppSettings* settings, bool keepsDrops, QWidget* parent)
    : QWidget(parent), settings(settings), keepsDrops(keepsDrops), family(family)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    // An empty list is no taller than its frame (a new widget would otherwise start at 640 x 480).
    resize(tileSize.width() + 8, 0);
}

void CFieldTileList::updateContainer()
{
    const int parentHeight = parentWidget() ? parentWidget()->height() : 0;
    const int count = items.size();
    // Every tile and every gap takes a row, plus one spare row: three tiles and a gap give five
    // row pitches. An empty list keeps its height, and no list is shorter than its parent, so a
    // drop can land anywhere in the visible area.
    const int listHeight = count > 0 ? (count + 1) * rowPitch : height();
    resize(tileSize.width() + 8, qMax(listHeight, parentHeight));
    // A null gap is skipped but still counts as a row, which pushes the tiles below it down.
    for (int row = 0; row < count; ++row)
        if (items.at(row))
            calcItemPos(items.at(row), row);
}

CFieldTile* CFieldTileList::addTile(int fieldIndex, const QString& text, int fieldType, bool permanent)
{
    CFieldTile* tile = newTile();
    tile->fieldIndex = fieldIndex;
    tile->firstValue = 0;
    tile->secondValue = 1;
    tile->text = text;
    tile->fieldType = fieldType;
    tile->permanent = permanent;
    tile->resize(tileSize);
    tile->show();
    connect(tile, &CFieldTile::itemSel, this, &CFieldTileList::OnItemSel);
    items << tile;
    return tile;
}

void CFieldTileList::calcItemPos(CFieldTile* tile, int row)
{
    tile->setPos(6, rowPitch * row + 4);
}

void CFieldTileList::placeGap(QPoint pos)
{
    // There is at most one gap, because the old one goes before a new one comes in; a point on or
    // past an edge leaves none. The row is y / rowPitch capped at the item count, so a point below
    // the last tile opens the gap at the end.
    items.removeAll(nullptr);
    if (pos.x() > 0 && pos.x() < width() && pos.y() > 0 && pos.y() < height())
        items.insert(qMin(pos.y() / rowPitch, items.size()), nullptr);
}

void CFieldTileList::prepareItemPlace(int x, int y)
{
    placeGap(QPoint(x, y));
}

QMimeData* CFieldTileList::payload(const CFieldTile* tile) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The field order here must match the order in which dropAt reads them back.
    out << qint32(tile->fieldIndex) << qint32(tile->firstValue) << qint32(tile->secondValue) << tile->text
        << qint32(tile->fieldType);
    auto* data = new QMimeData;
    data->setData(mimeType, bytes);
    return data;
}

CFieldTile* CFieldTileList::takeForDrag(QPoint pos, int* row)
{
    QWidget* child = childAt(pos);
    // Climbs from the widget under the point to the direct child of the list.
    while (child && child->parentWidget() != this)
        child = child->parentWidget();
    auto* tile = qobject_cast<CFieldTile*>(child);
    const int at = items.indexOf(tile);
    if (!tile || at < 0)
        return nullptr;
    // A permanent tile stays visible in place during the drag, although it is out of items.
    if (!tile->permanent)
        tile->hide();
    items.removeAt(at);
    *row = at;
    return tile;
}

void CFieldTileList::finishDrag(CFieldTile* tile, int row, Qt::DropAction action)
{
    items.removeAll(nullptr);
    // Only a moved, non-permanent tile is deleted; a refused drag or a permanent tile returns to
    // its old row, clamped because items may have changed while the drag ran.
    if (action == Qt::MoveAction && !tile->permanent) {
        // The drop target holds its own copy now.
        delete tile;
    } else {
        tile->show();
        items.insert(qBound(0, row, items.size()), tile);
    }
    updateContainer();
}

void CFieldTileList::startDrag()
{
    int row = -1;
    // The tile and the drag may be destroyed during exec's event loop; the guarded pointers let
    // the checks after it skip them.
    QPointer<CFieldTile> tile = takeForDrag(dragStart, &row);
    if (!tile)
        return;
    QPixmap image;
    tile->drawItem(&image);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(payload(tile));
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    const Qt::DropAction action = runDrag(drag);
    if (drag)
        drag->deleteLater();
    if (tile)
        finishDrag(tile, row, action);
}

bool CFieldTileList::acceptsSource(const QMimeData* data, QObject* source) const
{
    // The layout manager and the statistics lists use the same format with other payloads, and
    // other programs' drags have no source: only the own family's bytes are read.
    const auto* list = qobject_cast<const CFieldTileList*>(source);
    return data && data->hasFormat(mimeType) && list && list->family == family;
}

bool CFieldTileList::dragMoveTo(const QMimeData* data, QPoint pos)
{
    if (!data || !data->hasFormat(mimeType))
        return false;
    // The gap under the cursor shows where the tile will land, and the layout opens room for it at
    // once.
    placeGap(pos);
    updateContainer();
    return true;
}

void CFieldTileList::dragLeft()
{
    items.removeAll(nullptr);
    updateContainer();
}

bool CFieldTileList::dropAt(const QMimeData* data, QObject* source, QPoint pos)
{
    const bool accepted = acceptsSource(data, source);
    if (accepted) {
        QDataStream in(data->data(mimeType));
        qint32 fieldIndex = 0;
        qint32 firstValue = 0;
        qint32 secondValue = 1;
        qint32 fieldType = 0;
        QString text;
        in >> fieldIndex >> firstValue >> secondValue >> text >> fieldType;

        CFieldTile* tile = newTile();
        tile->fieldIndex = fieldIndex;
        tile->firstValue = firstValue;
        tile->secondValue = secondValue;
        tile->text = text;
        tile->fieldType = fieldType;
        tile->resize(tileSize);
        tile->show();
        connect(tile, &CFieldTile::itemSel, this, &CFieldTileList::OnItemSel);

        placeGap(pos);
        // A drop point outside the list opens no gap, so the tile goes to the top.
        const int gap = items.indexOf(nullptr);
        if (gap >= 0)
            items[gap] = tile;
        else
            items.prepend(tile);
        items.removeAll(nullptr);
        updateContainer();
        tile->move(tile->targetX, tile->targetY);
        // A null selection tells listeners that no tile is selected after the drop.
        emit itemSel(nullptr);

        // A list that keeps no drops still accepts them, so a moving source deletes its tile:
        // dropping a field here takes it out of the other list.
        if (!keepsDrops) {
            items.removeAll(tile);
            delete tile;
            updateContainer();
        }
    } else {
        // The gap opened while the drag passed over goes with the refusal.
        dragLeft();
    }
    // Quick cards hear of every drop, refused or accepted.
    if (family == FieldTileFamily::QuickCards)
        emit signalRel();
    return accepted;
}

void CFieldTileList::OnItemSel(void* tile)
{
    emit itemSel(tile);
}

void CFieldTileList::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press, including one passed up from a tile, from reaching the parent.
    if (event->button() == Qt::LeftButton)
        dragStart = event->pos();
    event->accept();
}

void CFieldTileList::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only once the pointer has travelled the platform's drag distance with the left
    // button held.
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - dragStart).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void CFieldTileList::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the format is checked here; the family is checked on drop, so a drag of another family
    // still opens a gap, which the refusal then closes.
    if (event->mimeData()->hasFormat(mimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFieldTileList::dragMoveEvent(QDragMoveEvent* event)
{
    if (dragMoveTo(event->mimeData(), event->pos())) {
        // The list always answers with a move, so the source's finishDrag deletes its
        // non-permanent tile.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CFieldTileList::dragLeaveEvent(QDragLeaveEvent*)
{
    dragLeft();
}

void CFieldTileList::dropEvent(QDropEvent* event)
{
    if (dropAt(event->mimeData(), event->source(), event->pos())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------------------------

CFieldTileContainer::CFieldTileContainer(CFieldTileList* list, QWidget* parent)
    : QScrollArea(parent), list(list)
{
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list becomes a child of the viewport, so updateContainer stretches it to the viewport's
    // height.
    setWidget(list);
    // The list's signal reaches the container's users as signalPress.
    connect(list, &CFieldTileList::signalRel, this, &CFieldTileContainer::signalPress);
}

void placeOverListFrame(QWidget* list, const QRect& rect, const CAppStyle* style)
{
    // The label sits in the list's parent, lowered beneath its siblings, and the list is inset one
    // pixel so the frame's border shows around it.
    auto* picture = new QLabel(list->parentWidget());
    picture->setGeometry(rect);
    picture->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"));
    picture->setAlignment(Qt::AlignCenter);
    // Only these two exact heights have pixmaps of their own; any other height uses the general
    // one.
    if (rect.height() == 160)
        picture->setPixmap(style->lmContainer160);
    else if (rect.height() == 190)
        picture->setPixmap(style->lmContainer190);
    else
        picture->setPixmap(style->lmContainer);
    picture->lower();
    list->setGeometry(rect.adjusted(1, 1, -1, -1));
}

void CFieldTileContainer::placeFramed(const QRect& rect)
{
    placeOverListFrame(this, rect, list->settings->style);
}

void CFieldTileContainer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A resized viewport can change the list's minimum height, so rows and height are worked out
    // again.
    list->updateContainer();
}

CWCLItem::CWCLItem(CAppSettings* settings, QWidget* parent)
    : CFieldTile(settings, parent)
{
}

CWCLContainerWidget::CWCLContainerWidget(CAppSettings* settings, bool keepsDrops, QWidget* parent)
    : CFieldTileList(FieldTileFamily::Wizard, settings, keepsDrops, parent)
{
}

CFieldTile* CWCLContainerWidget::newTile()
{
    return new CWCLItem(settings, this);
}

CWCLContainer::CWCLContainer(CAppSettings* settings, QWidget* parent, bool keepsDrops)
    : CFieldTileContainer(new CWCLContainerWidget(settings, keepsDrops, nullptr), parent)
{
}

CTSItem::CTSItem(CAppSettings* settings, QWidget* parent)
    : CFieldTile(settings, parent)
{
}

CTSContainerWidget::CTSContainerWidget(CAppSettings* settings, bool keepsDrops, QWidget* parent)
    : CFieldTileList(FieldTileFamily::QuickCards, settings, keepsDrops, parent)
{
}

CFieldTile* CTSContainerWidget::newTile()
{
    return new CTSItem(settings, this);
}

CTSContainer::CTSContainer(CAppSettings* settings, QWidget* parent, bool keepsDrops)
    : CFieldTileContainer(new CTSContainerWidget(settings, keepsDrops, nullptr), parent)
{
}

// ---------------------------------------------------------------------------------------------

void clearTileSelection(const QList<CFieldTileList*>& lists)
{
    for (CFieldTileList* list : lists)
        for (CFieldTile* tile : qAsConst(list->items))
            if (tile && tile->selected) {
                tile->selected = false;
                tile->update();
            }
}

CFieldTile* selectTile(const QList<CFieldTileList*>& lists, const void* tile)
{
    clearTileSelection(lists);
    // A null tile only clears the selection.
    if (!tile)
        return nullptr;
    for (CFieldTileList* list : lists)
        for (CFieldTile* candidate : qAsConst(list->items))
            if (candidate && candidate == tile) {
                candidate->selected = true;
                candidate->update();
                return candidate;
            }
    return nullptr;
}

bool listsHoldTile(const QList<CFieldTileList*>& lists, const CFieldTile* tile)
{
    if (!tile)
        return false;
    for (CFieldTileList* list : lists)
        if (list->items.contains(const_cast<CFieldTile*>(tile)))
            return true;
    return false;
}
