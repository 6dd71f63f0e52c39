#include "collector.h"

#include "appsettings.h"
#include "columncache.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"
#include "viewlistmodel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QSet>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// The first row of a view's model whose column-0 cell carries the item number; -1 when none.
int rowOfItem(const QAbstractItemModel* model, int itemId)
{
    if (!model || itemId < 0)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(ItemIdRole).toInt() == itemId)
            return row;
    }
    return -1;
}

} // namespace

void CCollector::OnChectDBToUStaticID()
{
    dataFile->OnChectDBToUStaticID();
}

bool CCollector::selectFirsItem()
{
    CDataGrid* grid = listWidget->grid;
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0)
        return false;
    bool ok = false;
    const int number = model->index(0, 0).data(ItemIdRole).toInt(&ok);
    if (!ok)
        return false;
    onSelectItem(dataFile->getIndex(number));
    return true;
}

void CCollector::onSelectItem(int position)
{
    if (position < 0 || position >= docRecord->items.size())
        return;
    const int number = docRecord->items.at(position)->number;
    if (number == -1)
        return;
    CDataGrid* grid = listWidget->grid;
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    // The grid's own model tells the row of an item without asking every row for its number.
    const int row = model == listWidget->gridModel ? listWidget->gridModel->rowOfItem(position)
                                                   : rowOfItem(model, number);
    if (row >= 0) {
        const QModelIndex cell = model->index(row, 0);
        grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        grid->scrollTo(cell);
        // The row may have been current already, which the grid does not report again.
        showCurrentRow();
    }
    CListView* cards = listWidget->cardsView;
    if (cards && cards->model() && cards->isVisible()) {
        const int card = rowOfItem(cards->model(), number);
        if (card >= 0)
            cards->setCurrentIndex(cards->model()->index(card, 0));
    }
}

int CCollector::currentRowItemNumber() const
{
    const QModelIndex current = listWidget->grid->currentIndex();
    const int position = current.isValid() ? itemPositionOfRow(current.row()) : -1;
    return position >= 0 ? docRecord->items.at(position)->number : -1;
}

void CCollector::showCurrentRow()
{
    // The card shows the item of the grid's current row, which is also the highlighted one: the
    // item commands act on the highlight, and the user judges them by the card.
    const QModelIndex current = listWidget->grid->currentIndex();
    const int position = current.isValid() ? itemPositionOfRow(current.row()) : -1;
    if (position < 0) {
        localRes->currentItem = -1;
        if (itemPreview->shownItemNumber() >= 0)
            itemPreview->setCurrentItem(dataFile, nullptr);
        else
            itemPreview->clearCurrentItem(); // the welcome text stays; a stale item does not
        return;
    }
    CDataFile::slinedata* item = docRecord->items.at(position);
    localRes->currentItem = position;
    if (cardHeld)
        return;
    // Every command that changes items refills the grid and so comes here: the card follows what
    // the item now holds, and is left alone when that is what it shows.
    itemPreview->showItem(dataFile, item);
}

void CCollector::keepCurrentRow(int itemNumber)
{
    // After a refill the grid has no current row: the item that was current stays current when
    // it is still shown, else the first row takes its place; the highlight goes with it.
    CDataGrid* grid = listWidget->grid;
    QAbstractItemModel* model = grid->model();
    int row = -1;
    if (model && model == listWidget->gridModel) {
        // The grid's own model knows its rows by item position: no cell is read per row.
        const int position = itemNumber >= 0 ? dataFile->columnCache()->positionOf(itemNumber) : -1;
        row = position >= 0 ? listWidget->gridModel->rowOfItem(position) : -1;
    } else if (model) {
        row = rowOfItem(model, itemNumber);
    }
    if (row < 0 && model && model->rowCount() > 0)
        row = 0;
    refillingGrid = true;
    if (row >= 0) {
        const QModelIndex cell = model->index(row, 0);
        grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->scrollTo(cell);
    } else {
        grid->selectionModel()->clear();
    }
    refillingGrid = false;
    showCurrentRow();
    // The refill may have hidden the item the fast-edit form shows, or made another one current.
    followCurrentItem();
}

void CCollector::connectItemViews()
{
    connect(btnAdd, &QToolButton::clicked, this, &CCollector::OnAddItemNoWeb, Qt::UniqueConnection);
    connect(btnAddWeb, &QToolButton::clicked, this, &CCollector::OnAddItemWeb, Qt::UniqueConnection);
    connect(btnDelete, &QToolButton::clicked, this, &CCollector::OnDelItem, Qt::UniqueConnection);
    connect(actItemEdit, &QAction::triggered, this, &CCollector::OnEditItem, Qt::UniqueConnection);
    connect(actItemEditSelected, &QAction::triggered, this, &CCollector::OnEditItems, Qt::UniqueConnection);
    connect(btnFastEdit, &QToolButton::clicked, this, &CCollector::OnFastEdit, Qt::UniqueConnection);
    connect(actItemCopy, &QAction::triggered, this, &CCollector::OnCopyItem, Qt::UniqueConnection);
    connect(actItemDelete, &QAction::triggered, this, &CCollector::OnDelItem, Qt::UniqueConnection);
}

void CCollector::OnGridItemChanged(const QModelIndex& current, const QModelIndex&)
{
    // A refill puts the current row back itself, and the fast-edit form follows it there.
    if (refillingGrid)
        return;
    if (!current.isValid() || itemPositionOfRow(current.row()) < 0) {
        followCurrentItem();
        return;
    }
    showCurrentRow();
    updateControlStatus(true);
    // A click makes its row current before the grid selects what lies under the pointer: storing
    // the form now could sort the rows under it, and the highlight would land on another item.
    // Once the grid has selected, the sort carries the selection along with its items.
    if (listWidget->grid->selectingWithMouse() && itemPreview->isFastEditActive()) {
        if (!fastEditFollowUpQueued) {
            fastEditFollowUpQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    fastEditFollowUpQueued = false;
                    followCurrentItem();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    followCurrentItem();
}

void CCollector::OnMoveLeft()
{
    moveInDialog(false);
}

void CCollector::OnMoveRight()
{
    moveInDialog(true);
}

void CCollector::moveInDialog(bool right)
{
    OnUpdateCellData(nullptr);
    CDataGrid* grid = listWidget->grid;
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    const int target = grid->currentIndex().row() + (right ? 1 : -1);
    if (target < 0 || target >= model->rowCount())
        return;
    const int targetPosition = itemPositionOfRow(target);
    if (targetPosition < 0)
        return;
    onSelectItem(targetPosition);
    localRes->modified.set();
    // What the dialog shows was not confirmed: the neighbour replaces it unstored.
    const int position = itemPositionOfRow(grid->currentIndex().row());
    if (position < 0 || !entryDlg)
        return;
    CEntryDlg* form = entryDlg->entryDlg;
    form->itemRow = position;
    form->updateLayout(dataFile, docRecord->items.at(position), false, position, false, false);
}

void CCollector::OnGridListMouseClick(QMouseEvent* event)
{
    if (itemMenu)
        itemMenu->setStyleSheet(QStringLiteral("font-size: %1px;").arg(int(12 * appSettings->sizeFactor)));
    if (event->button() == Qt::RightButton && itemMenu && !selectedGridRows().isEmpty()
        && listWidget->grid->model()) {
        const QModelIndex current = listWidget->grid->currentIndex();
        if (current.isValid() && listWidget->grid->model()->index(current.row(), 0).isValid())
            itemMenu->popup(event->globalPos());
    }
    updateControlStatus(false);
}

void CCollector::OnThreeMouseContext(const QPoint&)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QCursor::pos(), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    OnGridListMouseClick(&press);
}

void CCollector::OnThumbMouseContext(const QPoint& pos)
{
    OnThreeMouseContext(pos);
}

void CCollector::OnThumbItemChanged()
{
    OnThumbItemChanged(false);
}

void CCollector::OnThumbItemChanged(bool fromSelectAll)
{
    CListView* cards = listWidget->cardsView;
    QItemSelectionModel* cardSelection = cards->selectionModel();
    CDataGrid* grid = listWidget->grid;
    QAbstractItemModel* rows = grid->model();
    if (!cardSelection || !rows)
        return;
    const QModelIndexList picked = cardSelection->selectedIndexes();
    if (!picked.isEmpty())
        grid->clearSelection();
    else if (!fromSelectAll)
        slotUpdateThumbsSelect();

    QSet<int> remaining;
    for (const QModelIndex& card : picked) {
        if (const itemView* record = card.data().value<itemView*>())
            remaining.insert(record->itemId);
    }
    // The card the person reached last is the current one, wherever its row lies in the grid.
    int currentNumber = -1;
    if (cardSelection->isSelected(cards->currentIndex())) {
        if (const itemView* record = cards->currentIndex().data().value<itemView*>())
            currentNumber = record->itemId;
    }
    // The rows are selected in one go and the last one made current: selecting them one by one
    // costs a selection merge per row, which a select-all over many items cannot afford.
    mirroringCards = true;
    QItemSelection selection;
    int lastRow = -1;
    int currentRow = -1;
    for (int row = 0; row < rows->rowCount() && !remaining.isEmpty(); ++row) {
        const int position = itemPositionOfRow(row);
        const int number = position >= 0 ? docRecord->items.at(position)->number : -1;
        if (position < 0 || !remaining.remove(number))
            continue;
        selection.select(rows->index(row, 0), rows->index(row, rows->columnCount() - 1));
        lastRow = row;
        if (number == currentNumber)
            currentRow = row;
    }
    if (lastRow >= 0) {
        QItemSelectionModel* gridSelection = grid->selectionModel();
        gridSelection->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        gridSelection->setCurrentIndex(rows->index(currentRow >= 0 ? currentRow : lastRow, 0),
                                       QItemSelectionModel::NoUpdate);
    }
    mirroringCards = false;
    updateControlStatus(false);
    // Only now that the grid holds the whole selection: the form follows its current row.
    followCurrentItem();
}

void CCollector::slotUpdateThumbsSelect()
{
    CListView* cards = listWidget->cardsView;
    QItemSelectionModel* cardSelection = cards->selectionModel();
    QAbstractItemModel* cardRows = cards->model();
    QAbstractItemModel* rows = listWidget->grid->model();
    if (!cardSelection || !cardRows || !rows)
        return;
    disconnect(cardSelection, &QItemSelectionModel::selectionChanged, this,
               QOverload<>::of(&CCollector::OnThumbItemChanged));
    const QModelIndex current = listWidget->grid->currentIndex();
    if (current.isValid() && current.row() < cardRows->rowCount())
        cardSelection->setCurrentIndex(cardRows->index(current.row(), 0), QItemSelectionModel::NoUpdate);
    cardSelection->clearSelection();
    QItemSelectionModel* gridSelection = listWidget->grid->selectionModel();
    QItemSelection selection;
    const int count = qMin(rows->rowCount(), cardRows->rowCount());
    for (int row = 0; row < count; ++row) {
        if (gridSelection->isSelected(rows->index(row, 0)))
            selection.select(cardRows->index(row, 0), cardRows->index(row, 0));
    }
    cardSelection->select(selection, QItemSelectionModel::Select);
    connect(cardSelection, &QItemSelectionModel::selectionChanged, this,
            QOverload<>::of(&CCollector::OnThumbItemChanged), Qt::UniqueConnection);
}

void CCollector::selectAllStart()
{
    disconnect(listWidget->grid, &CDataGrid::currentItemChanged, this, &CCollector::OnGridItemChanged);
    if (QItemSelectionModel* cardSelection = listWidget->cardsView->selectionModel())
        disconnect(cardSelection, &QItemSelectionModel::selectionChanged, this,
                   QOverload<>::of(&CCollector::OnThumbItemChanged));
}

void CCollector::selectAllEnd()
{
    if (listWidget->cardsView->isVisible())
        OnThumbItemChanged(true);
    // Also after a select-all in the grid while the cards are hidden: the cards follow the grid
    // again once they are shown.
    if (QItemSelectionModel* cardSelection = listWidget->cardsView->selectionModel()) {
        disconnect(cardSelection, &QItemSelectionModel::selectionChanged, this,
                   QOverload<>::of(&CCollector::OnThumbItemChanged));
        connect(cardSelection, &QItemSelectionModel::selectionChanged, this,
                QOverload<>::of(&CCollector::OnThumbItemChanged));
    }
    disconnect(listWidget->grid, &CDataGrid::currentItemChanged, this, &CCollector::OnGridItemChanged);
    connect(listWidget->grid, &CDataGrid::currentItemChanged, this, &CCollector::OnGridItemChanged);
}
