/*
 * Implements the page and block tile lists: CIconList owns one CILContainer per column, and each
 * container keeps its tiles in display order, with a null entry marking the drop gap. A press on a
 * tile only records it through OnStartDD; processItems, polled from outside, reads the
 * CPointerState to turn a release into a click, or a move of dragDistance into a drag. During a
 * drag the tile leaves its container, a ghost copy follows the pointer under the host widget, and
 * every container reopens its gap under the pointer. drop() fills that gap or puts the tile back
 * at its old index, and endDrag resets the shared drag state.
 */
#include "iconlist.h"

#include "appsettings.h"
#include "appstyle.h"
#include "glidestep.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace {

// A press that moves this far (Manhattan distance) with the button held becomes a drag.
constexpr int dragDistance = 11;

} // namespace

QPoint CPointerState::pos() const
{
    // Reads the global cursor position at the moment of the call; pressPos and the drop are
    // measured in this space.
    return QCursor::pos();
}

Qt::MouseButtons CPointerState::buttons() const
{
    // Gives the buttons held right now, whichever widget has the mouse, so a drag survives leaving
    // the list.
    return QApplication::mouseButtons();
}

CPointerState* CPointerState::system()
{
    // One function-local instance, shared by every list that is not given a scripted state.
    static CPointerState real;
    return &real;
}

// ---------------------------------------------------------------------------------------------

CILItem::CILItem(CAppSettings* settings, QWidget* parent)
    : QWidget(parent), settings(settings)
{
    resize(CILContainer::tileWidth, CILContainer::tileHeight);
}

void CILItem::setPos(int x, int y)
{
    // A timerId of -1 means the tile was never placed: the first call jumps there and starts the
    // 30 ms timer, and later calls only move the target for glide() to close.
    target = QPoint(x, y);
    if (timerId == -1) {
        move(target);
        timerId = startTimer(30);
    }
}

void CILItem::glide()
{
    // During a drag the tile is parked off the surface; gliding would pull it back into view.
    if (dragging)
        return;
    const QPoint distance = target - pos();
    if (distance.isNull())
        return;
    // Each axis moves by glideStep: going from y 4 to y 132 the steps are 64, 32, 16, 8, 4, 2, 1,
    // 1, which ends exactly on the target.
    move(pos() + QPoint(glideStep(distance.x()), glideStep(distance.y())));
}

void CILItem::mousePressEvent(QMouseEvent* event)
{
    // The press is only reported; CIconList decides later, by polling, whether it was a click or
    // the start of a drag.
    emit startDD(this);
    QWidget::mousePressEvent(event);
}

void CILItem::timerEvent(QTimerEvent* event)
{
    // Only the glide timer started in setPos moves the tile; any other timer is ignored.
    if (event->timerId() == timerId)
        glide();
}

void CILItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // picture points at the list's shared itemPicture, so setItemPicture changes every tile at its
    // next repaint.
    if (picture && !picture->isNull())
        painter.drawImage(0, 0, *picture);
    painter.setPen(selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    painter.setFont(QFont(QStringLiteral("Times"), 10));
    const int w = width();
    const int h = height();
    const int centred = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignVCenter;
    // With a count, the caption keeps the upper area and the count sits right-aligned in a strip
    // at the bottom; without one, the caption may use almost the full height.
    if (!countText.isEmpty()) {
        painter.drawText(QRect(QPoint(4, 4), QPoint(w - 5, h - 17)), centred, caption);
        painter.drawText(QRect(QPoint(20, h - 20), QPoint(w - 9, h - 7)), Qt::AlignRight | Qt::AlignVCenter,
                         countText);
    } else {
        painter.drawText(QRect(QPoint(4, 4), QPoint(w - 5, h - 9)), centred, caption);
    }
}

// ---------------------------------------------------------------------------------------------

CILContainerWidget::CILContainerWidget(QWidget* parent)
    : QWidget(parent)
{
}

CILContainer::CILContainer(QWidget* parent)
    : QScrollArea(parent), surface(new CILContainerWidget)
{
    setBackgroundRole(QPalette::Dark);
    // Only vertical scrolling is offered; updateContainer keeps the surface one tile plus margins
    // wide.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidget(surface);
}

void CILContainer::calcItemPos(CILItem* tile, int index)
{
    // The column x is fixed at 3 and row i lands at y = i * 64 + 4, so index 2 is at y 132.
    tile->setPos(3, index * pitch + 4);
}

void CILContainer::removeGaps()
{
    // Drops every null entry, so at most one gap exists after prepareItemPlace inserts a new one.
    items.removeAll(nullptr);
}

void CILContainer::prepareItemPlace(int x, int y)
{
    removeGaps();
    // The point is mapped from the list onto the scrolled surface, which takes the scroll offset
    // into account.
    const QPoint inSurface = surface->mapFrom(parentWidget(), QPoint(x, y));
    // Points on or beyond the surface edge leave no gap, so (-1000, -1000) only clears it. The row
    // is y / 64, capped at the entry count: y 150 in a list of one tile gives row 1, after that
    // tile.
    if (inSurface.x() > 0 && inSurface.x() < surface->width() && inSurface.y() > 0
        && inSurface.y() < surface->height())
        items.insert(qMin(inSurface.y() / pitch, items.size()), nullptr);
}

void CILContainer::updateContainer()
{
    const int n = items.size();
    // One pitch taller than the entries, to leave room for a drop below the last tile, but never
    // shorter than the viewport: three entries need 256 pixels.
    const int surfaceHeight = n > 0 ? qMax((n + 1) * pitch, height()) : height();
    surface->resize(tileWidth + 8, surfaceHeight);
    for (int i = 0; i < n; ++i)
        if (items.at(i))
            calcItemPos(items.at(i), i);
}

void CILContainer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new viewport height changes the smallest height the surface may take.
    updateContainer();
}

// ---------------------------------------------------------------------------------------------

CIconList::CIconList(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent),
      itemPicture(settings->style->ilItem),
      dataFile(file),
      settings(settings),
      translator(settings->translator),
      pointer(CPointerState::system())
{
    setMouseTracking(true);
    // The list starts with one container; resizeEvent fits it inside the frame, and addItem always
    // uses the first container.
    auto* container = new CILContainer(this);
    container->setGeometry(0, 0, 100, 250);
    containers << container;
}

CIconList::~CIconList()
{
    // The ghost lives under the designer, not under the list.
    delete ghost;
}

QList<CILItem*> CIconList::tiles() const
{
    // Gathers tiles from every container and skips nulls, so callers never see the drag gap.
    QList<CILItem*> all;
    for (CILContainer* container : containers)
        for (CILItem* tile : container->items)
            if (tile)
                all << tile;
    return all;
}

bool CIconList::holds(CILItem* tile) const
{
    // Null is never held, and neither is a tile taken out for a drag, since startDrag removed it
    // from its container.
    return tile && containerOf(tile);
}

CILContainer* CIconList::containerOf(CILItem* tile) const
{
    for (CILContainer* container : containers)
        if (container->items.contains(tile))
            return container;
    return nullptr;
}

CILItem* CIconList::addItem(QString caption, int value, CREPage* page)
{
    // New tiles always go to the end of the first container.
    CILContainer* container = containers.first();
    auto* tile = new CILItem(settings, container->surface);
    tile->caption = std::move(caption);
    tile->value = value;
    tile->page = page;
    tile->picture = &itemPicture;
    tile->resize(CILContainer::tileWidth, CILContainer::tileHeight);
    connect(tile, &CILItem::startDD, this, &CIconList::OnStartDD);
    tile->show();
    // Appending and then updating places the tile at once, because its first setPos jumps straight
    // to the target.
    container->items << tile;
    container->updateContainer();
    return tile;
}

void CIconList::clear()
{
    // A refill during a drag ends the drag: the dragged tile is in no container any more.
    if (dragging && currentItem && !holds(currentItem))
        delete currentItem;
    // endDrag deletes the ghost and resets the press state before the tiles it refers to go away.
    endDrag();
    for (CILContainer* container : containers) {
        // The entries are copied and cleared before deletion, so no container lists a deleted
        // tile; a null gap in the copy is deleted as null.
        const QList<CILItem*> old = container->items;
        container->items.clear();
        qDeleteAll(old);
        container->updateContainer();
    }
}

void CIconList::endDrag()
{
    // Leaves every drag field as a new list has it; ghost may already be null.
    delete ghost;
    ghost = nullptr;
    currentItem = nullptr;
    dragging = false;
    pressed = false;
    sourceContainer = nullptr;
    sourceIndex = -1;
}

void CIconList::clearSel()
{
    for (CILItem* tile : tiles()) {
        if (tile->selected) {
            tile->selected = false;
            tile->update();
        }
    }
    // Clearing the selection also forgets the current tile, even one that was not highlighted.
    currentItem = nullptr;
}

void CIconList::setCurrentItem(CILItem* tile, bool select)
{
    // With select the old highlight goes first, even when the tile turns out not to be in the
    // list; without select only currentItem changes and the tile repaints.
    if (select)
        clearSel();
    if (!tile || !holds(tile))
        return;
    currentItem = tile;
    if (select)
        tile->selected = true;
    tile->update();
}

void CIconList::setCurrentItemByPData(void* key, bool select)
{
    // The first tile whose pData matches wins; when none matches and select is set, the list ends
    // with nothing highlighted.
    for (CILItem* tile : tiles()) {
        if (tile->pData == key) {
            setCurrentItem(tile, select);
            return;
        }
    }
    if (select)
        clearSel();
}

CILItem* CIconList::getSelectedItem() const
{
    for (CILItem* tile : tiles())
        if (tile->selected)
            return tile;
    return nullptr;
}

void CIconList::setItemPicture(QImage* picture)
{
    // A null picture blanks every tile's image, since tiles draw only a non-null picture.
    itemPicture = picture ? *picture : QImage();
    for (CILItem* tile : tiles())
        tile->update();
}

void CIconList::updateList()
{
    for (CILContainer* container : containers)
        container->updateContainer();
}

void CIconList::updateFields()
{
}

void CIconList::OnStartDD(void* tile)
{
    auto* pressedTile = static_cast<CILItem*>(tile);
    // A press on a tile the list does not hold still arms the press, but currentItem keeps its old
    // value.
    if (holds(pressedTile)) {
        currentItem = pressedTile;
        pressedTile->update();
    }
    pressPos = pointer->pos();
    pressed = true;
}

void CIconList::processItems(QWidget* host)
{
    // Nothing happens until a press has set currentItem.
    if (!currentItem)
        return;
    // Without a designer around the list (a panel shown on its own) the ghost floats over the
    // list's own window.
    if (!host)
        host = window();
    // The pointer is sampled once per poll, so the release check and the drop use the same
    // position.
    const QPoint cursor = pointer->pos();
    const bool buttonDown = pointer->buttons() & Qt::LeftButton;

    if (!buttonDown) {
        // A release before any drag began is a click: the pressed tile is highlighted and reported
        // through itemSelected.
        if (pressed && !dragging) {
            currentItem->selected = true;
            currentItem->update();
            pressed = false;
            emit itemSelected(currentItem);
        }
        pressed = false;
    } else if (!dragging && pressed && (pressPos - cursor).manhattanLength() >= dragDistance) {
        startDrag(host);
    }

    if (!dragging)
        return;
    // While dragging, a held button carries the ghost and a release drops it, both within this
    // same poll.
    if (buttonDown)
        moveGhost(host, cursor);
    else
        drop(cursor);
}

void CIconList::startDrag(QWidget* host)
{
    CILContainer* container = containerOf(currentItem);
    // A current tile held by no container cannot be dragged, and the poll stays out of drag mode.
    if (!container)
        return;
    sourceContainer = container;
    // The source index is kept so a drop outside every container puts the tile back where it was.
    sourceIndex = container->items.indexOf(currentItem);
    container->items.removeAt(sourceIndex);
    dragging = true;
    currentItem->dragging = true;
    // The real tile is parked above the surface, out of sight, while the ghost moves.
    currentItem->move(0, -100);

    // The ghost is a child of host so it can be drawn over widgets outside the list; endDrag and
    // the destructor delete it.
    ghost = new CILItem(settings, host);
    ghost->picture = &itemPicture;
    ghost->dragging = true;
    ghost->caption = currentItem->caption;
    ghost->value = currentItem->value;
    ghost->pData = currentItem->pData;
    ghost->selected = currentItem->selected;
    ghost->resize(currentItem->size());
    ghost->show();
    // Raised so that it stays above the host's other children.
    ghost->raise();
}

void CIconList::moveGhost(QWidget* host, QPoint globalPos)
{
    const QPoint inHost = host->mapFromGlobal(globalPos);
    // The ghost is centred on the pointer and kept inside host horizontally: with a host 800 wide
    // and a tile 70 wide, x ranges from 0 to 730.
    const int x = qBound(0, inHost.x() - currentItem->width() / 2, host->width() - ghost->width());
    const int y = qBound(0, inHost.y() - currentItem->height() / 2, host->height());
    ghost->move(x, y);
    const QPoint inList = mapFromGlobal(globalPos);
    // Each container reopens the gap under the pointer, in list coordinates; a container the
    // pointer is not over loses its gap.
    for (CILContainer* container : containers) {
        container->prepareItemPlace(inList.x(), inList.y());
        container->updateContainer();
    }
}

void CIconList::drop(QPoint globalPos)
{
    const QPoint inList = mapFromGlobal(globalPos);
    CILContainer* target = nullptr;
    // The first container whose geometry holds the pointer takes the drop.
    for (CILContainer* container : containers) {
        if (container->geometry().contains(inList)) {
            target = container;
            break;
        }
    }

    // A slot may refill the list while it is told of the drop.
    QPointer<CILItem> tile = currentItem;
    if (target) {
        tile->setParent(target->surface);
        // The gap left by the last moveGhost becomes the tile's slot; when there is no gap the
        // tile is appended.
        const int gap = target->items.indexOf(nullptr);
        if (gap >= 0)
            target->items[gap] = tile;
        else
            target->items << tile;
        // The tile jumps straight into its slot instead of gliding, so gap 1 puts it at y 68.
        tile->target = QPoint(3, gap * CILContainer::pitch + 4);
        tile->move(tile->target);
    } else {
        tile->setParent(sourceContainer->surface);
        // Outside every container the tile returns to its old index, capped at the current entry
        // count, and the owner is told where it was released.
        sourceContainer->items.insert(qBound(0, sourceIndex, sourceContainer->items.size()), tile);
        emit itemDropped(tile, globalPos);
    }

    // The QPointer is null when a slot of itemDropped has deleted the tile.
    if (tile) {
        tile->dragging = false;
        tile->show();
    }
    endDrag();
    // After endDrag, every container clears its gap and lays out again, so tiles glide into the
    // new order.
    for (CILContainer* container : containers) {
        container->prepareItemPlace(-1000, -1000);
        container->updateContainer();
    }
    // signalItemDrop fires for both kinds of drop.
    emit signalItemDrop();
}

void CIconList::resizeEvent(QResizeEvent*)
{
    // The first container fills the list inside a 4-pixel margin on every side.
    containers.first()->setGeometry(4, 4, width() - 8, height() - 8);
}

void CIconList::paintEvent(QPaintEvent*)
{
    // The frame picture in three slices: top and bottom rows kept, the middle row stretched.
    const QImage& frame = settings->style->ilContainer;
    // k is half the frame picture's height: with a 20-pixel picture, rows 0 to 8 form the top, row
    // 9 is stretched, and rows 11 to 19 form the bottom.
    const int k = frame.height() / 2;
    // A picture shorter than two pixels draws nothing.
    if (k < 1)
        return;
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.drawImage(QRect(0, 0, w, k - 1), frame, QRect(0, 0, frame.width(), k - 1));
    painter.drawImage(QRect(0, k - 1, w, h - 2 * (k - 1) - 1), frame, QRect(0, k - 1, frame.width(), 1));
    painter.drawImage(QRect(0, h - k, w, k - 1), frame, QRect(0, k + 1, frame.width(), k - 1));
}
