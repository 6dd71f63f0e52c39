#include "collector.h"

#include "datagrid.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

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
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, 0);
        if (cell.data(ItemIdRole).toInt() != number)
            continue;
        grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        grid->scrollTo(cell);
        break;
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
