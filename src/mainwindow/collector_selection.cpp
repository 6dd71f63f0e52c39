#include "collector.h"

#include "appsettings.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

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
    int row = -1;
    if (model == listWidget->gridModel) {
        row = listWidget->gridModel->rowOfItem(position);
    } else {
        for (int r = 0; r < model->rowCount() && row < 0; ++r) {
            if (model->index(r, 0).data(ItemIdRole).toInt() == number)
                row = r;
        }
    }
    if (row >= 0) {
        const QModelIndex cell = model->index(row, 0);
        grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        grid->scrollTo(cell);
    }
    CListView* cards = listWidget->cardsView;
    if (cards && cards->model() && cards->isVisible()) {
        QAbstractItemModel* cardModel = cards->model();
        for (int row = 0; row < cardModel->rowCount(); ++row) {
            const QModelIndex card = cardModel->index(row, 0);
            if (card.data(ItemIdRole).toInt() == number) {
                cards->setCurrentIndex(card);
                break;
            }
        }
    }
}

void CCollector::connectItemViews()
{
    connect(btnAdd, &QToolButton::clicked, this, &CCollector::OnAddItemNoWeb, Qt::UniqueConnection);
    connect(btnDelete, &QToolButton::clicked, this, &CCollector::OnDelItem, Qt::UniqueConnection);
    connect(actItemEdit, &QAction::triggered, this, &CCollector::OnEditItem, Qt::UniqueConnection);
    connect(actItemEditSelected, &QAction::triggered, this, &CCollector::OnEditItems, Qt::UniqueConnection);
    connect(btnFastEdit, &QToolButton::clicked, this, &CCollector::OnFastEdit, Qt::UniqueConnection);
    connect(actItemCopy, &QAction::triggered, this, &CCollector::OnCopyItem, Qt::UniqueConnection);
    connect(actItemDelete, &QAction::triggered, this, &CCollector::OnDelItem, Qt::UniqueConnection);
}

void CCollector::OnGridItemChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!current.isValid())
        return;
    const int position = itemPositionOfRow(current.row());
    if (position < 0)
        return;
    // The same item again does not redraw the card.
    if (position != localRes->currentItem) {
        localRes->currentItem = position;
        itemPreview->setCurrentItem(dataFile, docRecord->items.at(position));
    }
    updateControlStatus(true);
    if (itemPreview->isFastEditActive() && entryDlg && !entryDlg->isVisible())
        OnFastEdit();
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
    localRes->modified = true;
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
