#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "stats.h"
#include "statuswidget.h"
#include "storage.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kSkipAsk = QStringLiteral("skip_ask");
const QString kAskDeleteKey = QStringLiteral("askDeleteItemDB");

} // namespace

int CCollector::itemPositionOfRow(int row) const
{
    QAbstractItemModel* model = listWidget->grid->model();
    if (!model || row < 0 || row >= model->rowCount())
        return -1;
    bool ok = false;
    const int number = model->index(row, 0).data(ItemIdRole).toInt(&ok);
    if (!ok)
        return -1;
    const int position = dataFile->getIndex(number);
    return position >= 0 && position < docRecord->items.size() ? position : -1;
}

QList<int> CCollector::selectedGridRows() const
{
    QList<int> rows;
    QAbstractItemModel* model = listWidget->grid->model();
    QItemSelectionModel* selection = listWidget->grid->selectionModel();
    if (!model || !selection)
        return rows;
    for (int row = 0; row < model->rowCount(); ++row)
        if (selection->isSelected(model->index(row, 0)))
            rows.append(row);
    return rows;
}

void CCollector::rebuildThumbnails(CDataFile::slinedata* item, bool dropCached)
{
    const int position = dataFile->getIndex(item->number);
    const int iconField = dataFile->indexByFieldType(CDataFile::ET_ICON);
    const int imageField = dataFile->indexByFieldType(CDataFile::ET_IMAGELIST);
    // A structure without an icon or an image list field has no thumbnails to rebuild.
    if (position < 0 || iconField < 0 || imageField < 0 || iconField >= item->values.size()
        || imageField >= item->values.size() || !item->values.at(iconField) || !item->values.at(imageField))
        return;
    auto* icon = static_cast<CDataFile::SDTIcon*>(item->values[iconField]);
    const QList<idNameImg> images = static_cast<CDataFile::SDTImageList*>(item->values[imageField])->images;
    storage->loadThumbIcon(position, icon->icons, icon->stamp, images, dropCached, false);
}

void CCollector::refreshStatistics()
{
    CStats* stats = itemPreview->statsView;
    stats->loadItemsDiagram();
    stats->clearCache(false);
    stats->updateStat();
}

void CCollector::fastEditFollowUp()
{
    if (itemPreview->isFastEditActive() && entryDlg && !entryDlg->isVisible())
        OnFastEdit();
}

bool CCollector::itemCommandsAvailable() const
{
    // The keys reach the commands also when no collection is open and no entry form exists.
    return !dataFile->isDocEmpty() && entryDlg;
}

void CCollector::OnAddItemNoWeb()
{
    OnAddItem(false, nullptr, false);
}

void CCollector::OnAddItemWeb()
{
    OnAddItem(false, nullptr, true);
}

void CCollector::OnAddItem(bool massEdit, QList<int>* positions, bool fromWeb)
{
    altHeld = false;
    aKeyHeld = false;
    if (!itemCommandsAvailable())
        return;
    // Mass edit and the look-up window that builds an item from the web are not part of the
    // program yet; their entries stay disabled, so nothing reaches these paths.
    Q_UNUSED(positions)
    if (massEdit || fromWeb)
        return;
    stopTmr();

    auto* item = new CDataFile::slinedata;
    dataFile->construcDataLine(item);
    item->isTemplate = false;
    CEntryDlg* form = entryDlg->entryDlg;
    form->updateLayout(dataFile, item, true, docRecord->items.size(), false, true);
    CModalSeam::exec(entryDlg);

    int select = -1;
    const bool accepted = form->storeResult == 0;
    if (accepted) {
        item->staticId = 0;
        select = docRecord->items.size();
        docRecord->items.append(item);
        localRes->modified = true;
        statusWidget->addStatus(translator->t(QStringLiteral("New item added")));
        rebuildThumbnails(item, false);
        OnChectDBToUStaticID();
    } else {
        dataFile->freeDataLine(item);
        delete item;
    }
    form->currentItem = nullptr;

    refreshStatistics();
    if (!accepted) {
        startTmr();
        return;
    }
    UpdateList(true);
    categoryList->updateMenu(dataFile);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    updateControlStatus(false);
    startTmr();
    onSelectItem(select);
    fastEditFollowUp();
}

void CCollector::OnEditItem()
{
    OnGridItemDoubleClicked(listWidget->grid->currentIndex());
}

void CCollector::OnThumbItemDoubleClicked()
{
    const QModelIndex current = listWidget->grid->currentIndex();
    QAbstractItemModel* model = listWidget->grid->model();
    if (current.isValid() && model)
        OnGridItemDoubleClicked(model->index(current.row(), 0));
}

void CCollector::OnGridItemDoubleClicked(const QModelIndex& index)
{
    if (!itemCommandsAvailable() || !index.isValid())
        return;
    const int position = itemPositionOfRow(index.row());
    if (position < 0)
        return;
    CDataFile::slinedata* item = docRecord->items.at(position);
    stopTmr();

    CEntryDlg* form = entryDlg->entryDlg;
    form->itemRow = position;
    if (!itemPreview->isFastEditActive())
        form->updateLayout(dataFile, item, false, position, false, true);
    disconnect(form, &CEntryDlg::moveLeft, this, &CCollector::OnMoveLeft);
    disconnect(form, &CEntryDlg::moveRight, this, &CCollector::OnMoveRight);
    connect(form, &CEntryDlg::moveLeft, this, &CCollector::OnMoveLeft);
    connect(form, &CEntryDlg::moveRight, this, &CCollector::OnMoveRight);
    CModalSeam::exec(entryDlg);

    CDataFile::slinedata* shown = item;
    if (form->storeResult == 0) {
        if (checkItemFilter(item))
            localRes->fullRefreshPending = true;
        CDataGrid* grid = listWidget->grid;
        const int gridScroll = grid->verticalScrollBar()->value();
        const int cardsScroll = listWidget->cardsView->verticalScrollBar()->value();
        if (localRes->fullRefreshPending) {
            UpdateList(true);
            categoryList->updateMenu(dataFile);
            if (listWidget->cardsView->isVisible())
                OnThumb();
            updateControlStatus(false);
            itemPreview->slotStatsRefresh();
            localRes->fullRefreshPending = false;
            grid->verticalScrollBar()->setValue(gridScroll);
            listWidget->cardsView->verticalScrollBar()->setValue(cardsScroll);
        } else {
            OnUpdateCellData(nullptr);
            categoryList->updateMenu(dataFile);
            if (listWidget->cardsView->isVisible())
                OnThumb();
            const int current = itemPositionOfRow(grid->currentIndex().row());
            if (current >= 0)
                shown = docRecord->items.at(current);
        }
        refreshStatistics();
        itemPreview->setCurrentItem(dataFile, shown);
        localRes->modified = true;
    }
    rebuildThumbnails(shown, true);
    updateControlStatus(false);
    startTmr();
    fastEditFollowUp();
}

void CCollector::OnUpdateCellData(CDataFile::slinedata*)
{
    const int row = listWidget->grid->currentIndex().row();
    if (row < 0)
        return;
    const int position = itemPositionOfRow(row);
    if (position < 0)
        return;
    CDataGrid* grid = listWidget->grid;
    const bool sorting = grid->isSortingEnabled();
    grid->setSortingEnabled(false);
    UpdateListRow(row, position);
    grid->setSortingEnabled(sorting);
}

void CCollector::OnDelItem()
{
    if (!itemCommandsAvailable())
        return;
    const QList<int> rows = selectedGridRows();
    if (rows.isEmpty())
        return;
    QMap<QString, QString>& options = docRecord->options;
    if (options.value(kAskDeleteKey) != kSkipAsk) {
        bool remember = false;
        const int answer = CInfoDlgWin::showAskMessageBox(
            translator->t(QStringLiteral("Question")),
            translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n") +
                translator->t(QStringLiteral("Do You want to delete selected item?")),
            appSettings, this, &remember);
        if (answer != 0) {
            itemPreview->clearCurrentItem();
            return;
        }
        options.insert(kAskDeleteKey, remember ? kSkipAsk : QString());
    }

    // The chosen items go in one pass that keeps the order of the others.
    QVector<bool> doomed(docRecord->items.size(), false);
    int lastRow = -1;
    for (int row : rows) {
        lastRow = row;
        const int position = itemPositionOfRow(row);
        if (position >= 0)
            doomed[position] = true;
    }
    QVector<CDataFile::slinedata*> kept;
    kept.reserve(docRecord->items.size());
    for (int position = 0; position < docRecord->items.size(); ++position) {
        CDataFile::slinedata* item = docRecord->items.at(position);
        if (!doomed.at(position)) {
            kept.append(item);
            continue;
        }
        storage->delImageId(position);
        dataFile->freeDataLine(item);
        delete item;
    }
    docRecord->items = kept;
    entryDlg->entryDlg->currentItem = nullptr;
    for (int position = 0; position < docRecord->items.size(); ++position)
        dataFile->calcFormula(docRecord->items[position], position);

    UpdateList(true);
    fastEditFollowUp();
    categoryList->updateMenu(dataFile);
    statusWidget->addStatus(QStringLiteral("Item deleted"));
    localRes->modified = true;
    if (docRecord->items.isEmpty())
        itemPreview->setDefaulText();
    else
        itemPreview->setCurrentItem(dataFile, nullptr);
    refreshStatistics();
    updateControlStatus(false);

    QAbstractItemModel* model = listWidget->grid->model();
    if (model && model->rowCount() > 0) {
        const int row = qMin(lastRow, model->rowCount() - 1);
        bool ok = false;
        const int number = model->index(row, 0).data(ItemIdRole).toInt(&ok);
        if (ok)
            onSelectItem(dataFile->getIndex(number));
    }
    itemPreview->clearCurrentItem();
}

void CCollector::OnCopyItem()
{
    if (!itemCommandsAvailable())
        return;
    const int before = docRecord->items.size();
    CProgressDialog progress(translator->t(QStringLiteral("Copy Item")), translator->t(QStringLiteral("Cancel")), 0,
                             100, this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    progress.hideCancelButton();
    progress.setWindowModality(Qt::WindowModal);
    progress.setFixedSize(250, 110);
    progress.setValue(25);

    // Only a text first field takes the mark: it is the title in every predefined type.
    const int firstType = docRecord->fields.isEmpty() ? -1 : docRecord->fields.first().type;
    const bool markable = firstType == CDataFile::ET_STRING || firstType == CDataFile::ET_TEXT ||
                          firstType == CDataFile::ET_CATEGORY || firstType == CDataFile::ET_FIXEDCATEGORY;
    const QString mark = QStringLiteral(" ") + translator->t(QStringLiteral("(Copy)"));
    for (int row : selectedGridRows()) {
        const int position = itemPositionOfRow(row);
        if (position < 0)
            continue;
        auto* copy = new CDataFile::slinedata;
        dataFile->construcDataLine(copy);
        dataFile->copyDataLine(docRecord->items.at(position), copy);
        if (markable && !copy->values.isEmpty() && copy->values.first())
            *static_cast<QString*>(copy->values.first()) += mark;
        copy->lastChange = QDateTime::currentDateTimeUtc();
        copy->staticId = 0;
        docRecord->items.append(copy);
        localRes->modified = true;
        rebuildThumbnails(copy, false);
    }
    OnChectDBToUStaticID();
    UpdateList(true);
    categoryList->updateMenu(dataFile);
    updateControlStatus(false);
    statusWidget->addStatus(translator->t(QStringLiteral("Item copied")));
    if (before < docRecord->items.size())
        onSelectItem(before);
    itemPreview->slotStatsRefresh();
    progress.setValue(100);
}
