#include "collector.h"

#include "adddlg.h"
#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "camwidget.h"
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
#include <QHeaderView>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QScopedValueRollback>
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
    // From the selection's ranges, not row by row: asking each of 100,000 rows whether it is
    // selected costs a walk over every range each time.
    QList<int> rows;
    QAbstractItemModel* model = listWidget->grid->model();
    QItemSelectionModel* selection = listWidget->grid->selectionModel();
    if (!model || !selection)
        return rows;
    const QItemSelection ranges = selection->selection();
    for (const QItemSelectionRange& range : ranges) {
        if (range.model() != model || range.parent().isValid() || range.left() > 0 || range.right() < 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QVector<int> CCollector::itemPositionsOfRows(const QList<int>& rows) const
{
    QVector<int> positions;
    positions.reserve(rows.size());
    QAbstractItemModel* model = listWidget->grid->model();
    if (!model)
        return positions;
    const QVector<CDataFile::slinedata*>& items = docRecord->items;
    // The grid's own model knows the position of each row's item; otherwise numbers normally rise
    // along the items, so a binary search finds each; should they not, one look-up table of every
    // item serves all rows.
    const CGridModel* own = model == listWidget->gridModel ? listWidget->gridModel : nullptr;
    QHash<int, int> byNumber;
    bool tabled = false;
    for (int row : rows) {
        bool ok = false;
        const int number = row >= 0 && row < model->rowCount() ? model->index(row, 0).data(ItemIdRole).toInt(&ok) : 0;
        if (!ok) {
            positions.append(-1);
            continue;
        }
        const int known = own ? own->itemIndex(row) : -1;
        if (known >= 0 && known < items.size() && items.at(known)->number == number) {
            positions.append(known);
            continue;
        }
        const auto at = std::lower_bound(items.begin(), items.end(), number,
                                         [](const CDataFile::slinedata* item, int n) { return item->number < n; });
        if (at != items.end() && (*at)->number == number) {
            positions.append(int(at - items.begin()));
            continue;
        }
        if (!tabled) {
            tabled = true;
            byNumber.reserve(items.size());
            for (int position = items.size() - 1; position >= 0; --position)
                byNumber.insert(items.at(position)->number, position);
        }
        positions.append(byNumber.value(number, -1));
    }
    return positions;
}

void CCollector::rebuildThumbnails(CDataFile::slinedata* item, bool dropCached, bool checkOnly)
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
    storage->loadThumbIcon(position, icon->icons, icon->stamp, images, dropCached, checkOnly);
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
    // Not while the dialog itself runs: it holds the form then.
    if (itemPreview->isFastEditActive() && entryDialogAvailable() && !(entryDlg && entryDlg->isVisible()))
        OnFastEdit();
}

void CCollector::followCurrentItem()
{
    // The entry window holds the form while it runs; the command that ran it follows up after.
    if (followingCurrentItem || mirroringCards || !itemPreview->isFastEditActive() || !entryDialogAvailable()
        || (entryDlg && entryDlg->isVisible()))
        return;
    const QScopedValueRollback<bool> following(followingCurrentItem, true);
    const int current = currentRowItemNumber();
    const CEntryDlg* form = entryDlg ? entryDlg->entryDlg : nullptr;
    // The form that shows the current item keeps its edit where it is.
    if (current >= 0 && form && form->currentItem && !form->massEditMode && form->currentItem->number == current
        && itemPreview->fastEditWidget == form && form->isVisible())
        return;
    if (current < 0)
        showEmptyFastEdit();
    else
        loadFastEditForm();
}

void CCollector::showEmptyFastEdit()
{
    commitFastEdit();
    if (entryDlg) {
        CEntryDlg* form = entryDlg->entryDlg;
        form->currentItem = nullptr;
        if (itemPreview->fastEditWidget == form)
            form->hide();
    }
    itemPreview->OnFastEdit(nullptr);
}

bool CCollector::itemCommandsAvailable() const
{
    // The keys reach the commands also when no collection is open and no entry form exists.
    return !dataFile->isDocEmpty() && entryDialogAvailable();
}

void CCollector::OnAddItemNoWeb()
{
    OnAddItem(false, nullptr, false);
}

void CCollector::OnAddItemWeb()
{
    if (entryDlg && entryDlg->entryDlg->camWidget)
        entryDlg->entryDlg->camWidget->OnStopCam();
    OnAddItem(false, nullptr, true);
}

CDataFile::slinedata* CCollector::itemFromWeb()
{
    auto* window = new CAddDlgWin(dataFile, appSettings, this);
    CModalSeam::exec(window);
    const int result = window->content->resultCode;
    CDataFile::slinedata* item = window->content->newItem;
    window->content->newItem = nullptr;
    const QStringList pictureFailures = window->content->pictureFailures;
    // The window goes only now: its script host must not end while one of its parts runs, and
    // the modal loop has returned.
    delete window;
    if (result >= 0 && item) {
        // Said before the form opens: otherwise an empty picture list is all the person sees.
        if (!pictureFailures.isEmpty())
            CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Warning")),
                                            pictureFailures.join(QStringLiteral("\r\n")), appSettings, this);
        return item;
    }
    if (item) {
        dataFile->freeDataLine(item);
        delete item;
    }
    return nullptr;
}

void CCollector::OnAddItem(bool massEdit, QList<int>* positions, bool fromWeb)
{
    altHeld = false;
    aKeyHeld = false;
    if (!itemCommandsAvailable())
        return;
    if (massEdit) {
        massEditItems(positions ? *positions : QList<int>());
        return;
    }
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    stopTmr();

    CDataFile::slinedata* item = nullptr;
    if (fromWeb) {
        item = itemFromWeb();
        if (!item) {
            startTmr();
            return;
        }
    } else {
        item = new CDataFile::slinedata;
        dataFile->construcDataLine(item);
    }
    item->isTemplate = false;
    CEntryDlgWin* dialog = entryDialog();
    CEntryDlg* form = dialog->entryDlg;
    // A found item shows what the look-up delivered; a new one the collection's default values.
    form->updateLayout(dataFile, item, !fromWeb, docRecord->items.size(), false, true);
    CModalSeam::exec(dialog);

    int select = -1;
    const bool accepted = form->storeResult == 0;
    if (accepted) {
        item->staticId = 0;
        select = docRecord->items.size();
        docRecord->items.append(item);
        dataFile->itemsAppended();
        localRes->modified.set();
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
        // The form the window borrowed shows the current item in the pane again.
        fastEditFollowUp();
        return;
    }
    if (!showAppendedItem(select))
        refreshRows(true);
    categoryList->updateMenu(dataFile);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    updateControlStatus(false);
    startTmr();
    onSelectItem(select);
    fastEditFollowUp();
}

namespace {

// The values the listed items share, field by field; where a later item differs from what the
// record holds so far, the field takes its neutral value. Pictures, icons and authors belong to
// one item each and are not merged.
void mergeItems(const QVector<CDataFile::sdtype>& fields, CDataFile::slinedata* merged,
                const QVector<CDataFile::slinedata*>& items)
{
    for (int f = 0; f < fields.size() && f < merged->values.size(); ++f) {
        void* target = merged->values[f];
        if (!target)
            continue;
        bool first = true;
        for (CDataFile::slinedata* item : items) {
            void* value = f < item->values.size() ? item->values[f] : nullptr;
            if (!value)
                continue;
            switch (fields[f].type) {
            case CDataFile::ET_NUMBER: {
                double& m = *static_cast<double*>(target);
                const double v = *static_cast<double*>(value);
                // Written as "not equal" so that a NaN never matches, not even itself.
                if (first)
                    m = v;
                else if (!(m == v))
                    m = 0;
                break;
            }
            case CDataFile::ET_INTEGER:
            case CDataFile::ET_TIME:
            case CDataFile::ET_DATE:
            case CDataFile::ET_RATING: {
                int& m = *static_cast<int*>(target);
                const int v = *static_cast<int*>(value);
                const int neutral = fields[f].type == CDataFile::ET_DATE     ? 2000 * 65536 + 1 * 256 + 1
                                    : fields[f].type == CDataFile::ET_RATING ? 1
                                                                             : 0;
                if (first)
                    m = v;
                else if (m != v)
                    m = neutral;
                break;
            }
            case CDataFile::ET_STRING:
            case CDataFile::ET_TEXT:
            case CDataFile::ET_CATEGORY:
            case CDataFile::ET_FIXEDCATEGORY: {
                QString& m = *static_cast<QString*>(target);
                const QString& v = *static_cast<QString*>(value);
                if (first)
                    m = v;
                else if (m != v)
                    m = QLatin1String("");
                break;
            }
            case CDataFile::ET_TAGS: {
                QList<int>& m = static_cast<CDataFile::SDTCategorySet*>(target)->values;
                const QList<int>& v = static_cast<CDataFile::SDTCategorySet*>(value)->values;
                if (first)
                    m = v;
                else if (m != v)
                    m.clear();
                break;
            }
            case CDataFile::ET_FORMULA: {
                QString& m = static_cast<CDataFile::SDTFormula*>(target)->formula;
                const QString& v = static_cast<CDataFile::SDTFormula*>(value)->formula;
                if (first)
                    m = v;
                else if (m != v)
                    m.clear();
                break;
            }
            case CDataFile::ET_LOCATION: {
                auto* m = static_cast<CDataFile::SDTLocation*>(target);
                const auto* v = static_cast<CDataFile::SDTLocation*>(value);
                if (first) {
                    *m = *v;
                } else if (!(m->latitude == v->latitude) || !(m->longitude == v->longitude)) {
                    m->latitude = 0;
                    m->longitude = 0;
                }
                break;
            }
            default:
                break;
            }
            first = false;
        }
    }
}

// Copies the fields the user changed in the mass-edit form (the ones left set in the merged
// record) into one item. Pictures, icons and authors are never written. True when a value was
// written.
bool writeMerged(const QVector<CDataFile::sdtype>& fields, const CDataFile::slinedata* merged,
                 CDataFile::slinedata* item)
{
    bool written = false;
    for (int f = 0; f < fields.size() && f < merged->values.size() && f < item->values.size(); ++f) {
        const void* source = merged->values[f];
        if (!source)
            continue;
        const auto type = CDataFile::EntryTypes(fields[f].type);
        switch (type) {
        case CDataFile::ET_NUMBER:
        case CDataFile::ET_INTEGER:
        case CDataFile::ET_DATE:
        case CDataFile::ET_RATING:
        case CDataFile::ET_TIME:
        case CDataFile::ET_STRING:
        case CDataFile::ET_TEXT:
        case CDataFile::ET_CATEGORY:
        case CDataFile::ET_FIXEDCATEGORY:
        case CDataFile::ET_TAGS:
        case CDataFile::ET_FORMULA:
        case CDataFile::ET_LOCATION:
            break;
        default:
            continue;
        }
        if (!item->values[f])
            item->values[f] = CDataFile::newField(type);
        void* target = item->values[f];
        switch (type) {
        case CDataFile::ET_NUMBER:
            *static_cast<double*>(target) = *static_cast<const double*>(source);
            break;
        case CDataFile::ET_INTEGER:
        case CDataFile::ET_DATE:
        case CDataFile::ET_RATING:
        case CDataFile::ET_TIME:
            *static_cast<int*>(target) = *static_cast<const int*>(source);
            break;
        case CDataFile::ET_TAGS:
            static_cast<CDataFile::SDTCategorySet*>(target)->values =
                static_cast<const CDataFile::SDTCategorySet*>(source)->values;
            break;
        case CDataFile::ET_FORMULA:
            static_cast<CDataFile::SDTFormula*>(target)->formula =
                static_cast<const CDataFile::SDTFormula*>(source)->formula;
            break;
        case CDataFile::ET_LOCATION:
            *static_cast<CDataFile::SDTLocation*>(target) = *static_cast<const CDataFile::SDTLocation*>(source);
            break;
        default:
            *static_cast<QString*>(target) = *static_cast<const QString*>(source);
            break;
        }
        written = true;
    }
    return written;
}

} // namespace

void CCollector::massEditItems(const QList<int>& positions)
{
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    stopTmr();

    QVector<CDataFile::slinedata*> items;
    QVector<int> itemPositions;
    for (int position : positions) {
        if (position >= 0 && position < docRecord->items.size()) {
            items.append(docRecord->items.at(position));
            itemPositions.append(position);
        }
    }
    auto* merged = new CDataFile::slinedata;
    dataFile->construcDataLine(merged);
    merged->isTemplate = false;
    mergeItems(docRecord->fields, merged, items);

    CEntryDlgWin* dialog = entryDialog();
    CEntryDlg* form = dialog->entryDlg;
    form->updateLayout(dataFile, merged, false, docRecord->items.size(), true, true);
    CModalSeam::exec(dialog);

    const bool accepted = form->storeResult == 0;
    QVector<int> written;
    if (accepted) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < items.size(); ++i) {
            if (!writeMerged(docRecord->fields, merged, items.at(i)))
                continue;
            // A changed item is a changed item: synchronisation goes by it.
            items.at(i)->lastChange = now;
            const int at = itemPositions.at(i);
            written.append(docRecord->items.value(at) == items.at(i) ? at : docRecord->items.indexOf(items.at(i)));
        }
        localRes->modified.set();
    }
    // The form must never point at the record about to be released.
    if (form->currentItem == merged)
        form->currentItem = nullptr;
    dataFile->freeDataLine(merged);
    delete merged;

    refreshStatistics();
    if (!accepted) {
        startTmr();
        fastEditFollowUp();
        return;
    }
    // The rebuild clears the grid's selection; the edited rows stay selected as they were.
    QAbstractItemModel* model = listWidget->grid->model();
    QSet<int> selectedNumbers;
    for (CDataFile::slinedata* item : qAsConst(items))
        selectedNumbers.insert(item->number);
    const QModelIndex current = listWidget->grid->currentIndex();
    const int currentNumber = current.isValid() ? model->index(current.row(), 0).data(ItemIdRole).toInt() : -1;
    // The edited items' formulas, once; a save may be reading the items they write into. The
    // notice keeps the column caches in step with those items: the refill leaves the others.
    waitForSavedItems();
    dataFile->itemsChanged(written);
    refreshRows(true);
    reselectItems(selectedNumbers, currentNumber);
    categoryList->updateMenu(dataFile);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    updateControlStatus(false);
    startTmr();
    onSelectItem(-1);
    fastEditFollowUp();
}

void CCollector::reselectItems(const QSet<int>& numbers, int currentNumber)
{
    QAbstractItemModel* model = listWidget->grid->model();
    QItemSelectionModel* selectionModel = listWidget->grid->selectionModel();
    if (!model || !selectionModel || model->columnCount() == 0)
        return;
    QItemSelection selection;
    QModelIndex currentCell;
    const int lastColumn = model->columnCount() - 1;
    int runStart = -1;
    for (int row = 0; row <= model->rowCount(); ++row) {
        const bool chosen = row < model->rowCount() && numbers.contains(model->index(row, 0).data(ItemIdRole).toInt());
        if (chosen && runStart < 0)
            runStart = row;
        if (!chosen && runStart >= 0) {
            selection.select(model->index(runStart, 0), model->index(row - 1, lastColumn));
            runStart = -1;
        }
        if (row < model->rowCount() && currentNumber >= 0 && !currentCell.isValid()
            && model->index(row, 0).data(ItemIdRole).toInt() == currentNumber)
            currentCell = model->index(row, 0);
    }
    if (currentCell.isValid())
        selectionModel->setCurrentIndex(currentCell, QItemSelectionModel::NoUpdate);
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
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

    // The window edits the item of the row it was opened on. What the fast-edit form holds is
    // stored into its own item first: the window then starts from it when it is the same item,
    // and a Cancel leaves the form showing it again.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    CEntryDlgWin* dialog = entryDialog();
    CEntryDlg* form = dialog->entryDlg;
    form->itemRow = position;
    form->updateLayout(dataFile, item, false, position, false, true);
    disconnect(form, &CEntryDlg::moveLeft, this, &CCollector::OnMoveLeft);
    disconnect(form, &CEntryDlg::moveRight, this, &CCollector::OnMoveRight);
    connect(form, &CEntryDlg::moveLeft, this, &CCollector::OnMoveLeft);
    connect(form, &CEntryDlg::moveRight, this, &CCollector::OnMoveRight);
    CModalSeam::exec(dialog);

    CDataFile::slinedata* shown = item;
    if (form->storeResult == 0) {
        if (checkItemFilter(item))
            localRes->fullRefreshPending = true;
        CDataGrid* grid = listWidget->grid;
        const int gridScroll = grid->verticalScrollBar()->value();
        const int cardsScroll = listWidget->cardsView->verticalScrollBar()->value();
        if (localRes->fullRefreshPending) {
            // The form told the collection which item it stored.
            refreshRows(true);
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
        localRes->modified.set();
    }
    rebuildThumbnails(shown, true);
    updateControlStatus(false);
    startTmr();
    fastEditFollowUp();
}

void CCollector::OnEditItems()
{
    if (!itemCommandsAvailable())
        return;
    QList<int> positions;
    for (int position : itemPositionsOfRows(selectedGridRows()))
        if (position >= 0)
            positions.append(position);
    if (positions.size() == 1) {
        const QModelIndex current = listWidget->grid->currentIndex();
        OnGridItemDoubleClicked(current.isValid() ? listWidget->grid->model()->index(current.row(), 0) : QModelIndex());
    } else {
        OnAddItem(true, &positions, false);
    }
    // The form may hold a record that is gone; while fast edit shows, it holds the live item the
    // fast-edit follow-up just loaded, whose edits must still reach it.
    if (entryDlg && !itemPreview->isFastEditActive())
        entryDlg->entryDlg->currentItem = nullptr;
}

void CCollector::commitFastEdit()
{
    waitForSavedItems();
    if (!entryDlg)
        return;
    CEntryDlg* form = entryDlg->entryDlg;
    CDataFile::slinedata* item = form->currentItem;
    if (!item || form->massEditMode)
        return;
    // A picture still being stored is part of the edit; one that fails leaves the list, and may
    // leave no edit behind. A form that then shows its item as stored leaves it alone: no new
    // modification time, and the collection does not count as changed for it.
    if (storage)
        storage->finishStoring();
    if (!form->holdsEdit())
        return;
    form->OnOk(true);
    localRes->modified.set();
    const int position = dataFile->getIndex(item->number);
    if (position < 0)
        return;
    CDataGrid* grid = listWidget->grid;
    QAbstractItemModel* model = grid->model();
    grid->setSortingEnabled(false);
    bool shown = false;
    for (int row = 0; model && row < model->rowCount() && !shown; ++row) {
        if (model->index(row, 0).data(ItemIdRole).toInt() != item->number)
            continue;
        UpdateListRow(row, position);
        shown = true;
    }
    // Sorting again moves the rows under the highlight, which goes with its items: the item shown
    // may now lie out of view.
    grid->setSortingEnabled(true);
    if (grid->currentIndex().isValid())
        grid->scrollTo(grid->currentIndex());
    if (!shown)
        return;
    categoryList->updateMenu(dataFile);
    // The cards take the grid's order as it is now, the stored item in its new place.
    if (listWidget->cardsView->isVisible())
        OnThumb();
    refreshStatistics();
}

void CCollector::dropFastEditEdit()
{
    if (!itemPreview->isFastEditActive() || !entryDlg)
        return;
    CEntryDlg* form = entryDlg->entryDlg;
    if (!form->holdsEdit())
        return;
    const QList<int> added = form->picturesAdded();
    form->stopStoringPictures();
    reloadFastEditForm();
    localRes->modified.heldEditChanged();
    if (!storage)
        return;
    // Only pictures that no value of the collection names: the form's are new ones of their own.
    CDataFile::UsedPictures used = dataFile->usedPicturesOutsideItems();
    CDataFile::addUsedPictures(&used, docRecord->items, docRecord->fields);
    for (int id : added) {
        if (!used.pictures.contains(id))
            storage->removePicture(id);
    }
}

void CCollector::reloadFastEditForm()
{
    if (!itemPreview->isFastEditActive() || !entryDlg)
        return;
    CEntryDlg* form = entryDlg->entryDlg;
    CDataFile::slinedata* item = form->currentItem;
    const int position = item && !form->massEditMode ? dataFile->getIndex(item->number) : -1;
    if (position >= 0)
        form->updateLayout(dataFile, item, false, position, false, false);
}

bool CCollector::fastEditHoldsEdit() const
{
    // The entry window's own edits count once it is left with Ok.
    const CEntryDlg* form = formInPane();
    return form && form->holdsEdit();
}

CEntryDlg* CCollector::formInPane() const
{
    if (!itemPreview->isFastEditActive() || !entryDlg || entryDlg->isVisible()
        || itemPreview->fastEditWidget != entryDlg->entryDlg)
        return nullptr;
    return entryDlg->entryDlg;
}

void CCollector::dropFastEditByKey()
{
    // Only the form's share of the changed mark goes with it: whatever else was changed meanwhile
    // stays counted.
    if (fastEditHoldsEdit())
        dropFastEditEdit();
}

void CCollector::takeInFastEditForm()
{
    if (formInPane())
        commitFastEdit();
}

void CCollector::takeInPendingEdits()
{
    if (itemPreview->isFastEditActive())
        commitFastEdit();
    if (storage)
        storage->finishStoring();
}

void CCollector::OnFastEdit()
{
    btnDetails->setChecked(false);
    btnStatistic->setChecked(false);
    btnFastEdit->setChecked(true);
    // The delete button follows the grid's selection: without one there is nothing to edit.
    if (!btnDelete->isEnabled()) {
        showEmptyFastEdit();
        return;
    }
    loadFastEditForm();
}

void CCollector::loadFastEditForm()
{
    localRes->modified.set();
    if (!entryDialogAvailable())
        return;
    if (listWidget->grid->currentIndex().row() < 0) {
        showEmptyFastEdit();
        return;
    }
    // What the form shows belongs to the item edited before.
    commitFastEdit();
    // Storing may have sorted the grid again: the current row is read afresh.
    const int position = itemPositionOfRow(listWidget->grid->currentIndex().row());
    if (position < 0)
        return;
    CDataFile::slinedata* item = docRecord->items.at(position);
    // Autosave stays off while the form is shown: startTmr leaves it alone until the pane
    // switches back to the card or the statistics. A command that holds it off itself (and may
    // make another row current on its way) still holds it until it ends.
    const bool commandRunning = autosaveSuspended && !fastEditHoldsAutosave;
    stopTmr();
    fastEditHoldsAutosave = !commandRunning;

    CEntryDlg* form = entryDialog()->entryDlg;
    form->itemRow = position;
    form->updateLayout(dataFile, item, false, position, false, false);
    form->setParent(this);
    for (QWidget* button : {static_cast<QWidget*>(form->applyButton), static_cast<QWidget*>(form->prevButton),
                            static_cast<QWidget*>(form->nextButton), static_cast<QWidget*>(form->okButton),
                            static_cast<QWidget*>(form->cancelButton)})
        button->hide();
    localRes->modified.set();
    rebuildThumbnails(item, false);
    itemPreview->OnFastEdit(form);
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
    Qt::SortOrder subOrder = Qt::AscendingOrder;
    const int subColumn = sorting ? storedSubSortColumn(&subOrder) : -1;
    if (subColumn < 0) {
        grid->setSortingEnabled(sorting); // sorts again by the header's column
        return;
    }
    // The edited item may have moved among the rows that tie in the main column.
    CGridModel* model = listWidget->gridModel;
    model->viewSortsHeld = true;
    grid->setSortingEnabled(true);
    model->viewSortsHeld = false;
    const QHeaderView* header = grid->horizontalHeader();
    grid->sortRows(header->sortIndicatorSection(), header->sortIndicatorOrder(), subColumn, subOrder);
}

void CCollector::OnDelItem()
{
    if (!itemCommandsAvailable())
        return;
    waitForSavedItems();
    // The rows in the order the person sees them: storing the fast-edit form below may sort them
    // again (the selection goes with its items). Afterwards the highlight goes to the row that
    // follows the deleted ones in this order.
    const QList<int> rows = selectedGridRows();
    const QVector<int> rowPositions = itemPositionsOfRows(rows);
    const int following = itemNumberAfterRemoving(rows, rowPositions);
    // What the fast-edit form shows is stored before its item may go.
    if (itemPreview->isFastEditActive())
        commitFastEdit();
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
        // The card keeps showing the highlighted item, which stays.
        if (answer != 0)
            return;
        options.insert(kAskDeleteKey, remember ? kSkipAsk : QString());
    }

    // The chosen items go in one pass that keeps the order of the others.
    QVector<bool> doomed(docRecord->items.size(), false);
    QVector<int> doomedPositions;
    for (int position : rowPositions) {
        if (position >= 0 && !doomed.at(position)) {
            doomed[position] = true;
            doomedPositions.append(position);
        }
    }
    // Later items' thumbnails move down with their items, all in one renumbering.
    storage->delImageIds(doomedPositions);
    QVector<CDataFile::slinedata*> kept;
    kept.reserve(docRecord->items.size());
    for (int position = 0; position < docRecord->items.size(); ++position) {
        CDataFile::slinedata* item = docRecord->items.at(position);
        if (!doomed.at(position)) {
            kept.append(item);
            continue;
        }
        dataFile->freeDataLine(item);
        delete item;
    }
    docRecord->items = kept;
    std::sort(doomedPositions.begin(), doomedPositions.end());
    dataFile->itemsRemoved(doomedPositions);
    if (entryDlg)
        entryDlg->entryDlg->currentItem = nullptr;

    {
        // Whatever row the refill makes current, the card is emptied below and then shows the
        // row picked at the end: laying out one in between was a good part of the command's time.
        const QScopedValueRollback<bool> held(cardHeld, true);
        refreshRows(true);
    }
    // The cards go with the rows: a deleted item's card must not stay in view.
    if (listWidget->cardsView->isVisible())
        OnThumb();
    // The refill has taken the fast-edit form to the row now current.
    categoryList->updateMenu(dataFile);
    statusWidget->addStatus(QStringLiteral("Item deleted"));
    localRes->modified.set();
    if (docRecord->items.isEmpty())
        itemPreview->setDefaulText();
    else
        itemPreview->setCurrentItem(dataFile, nullptr);
    refreshStatistics();
    updateControlStatus(false);

    QAbstractItemModel* model = listWidget->grid->model();
    if (following >= 0 && model && model->rowCount() > 0)
        onSelectItem(dataFile->getIndex(following));
}

int CCollector::itemNumberAfterRemoving(const QList<int>& rows, const QVector<int>& positions) const
{
    // The rows that go, in row order: those whose item is found.
    QList<int> going;
    for (int k = 0; k < rows.size() && k < positions.size(); ++k)
        if (positions.at(k) >= 0)
            going.append(rows.at(k));
    QAbstractItemModel* model = listWidget->grid->model();
    const int remaining = model ? model->rowCount() - going.size() : 0;
    if (rows.isEmpty() || remaining <= 0)
        return -1;
    // The place of the last selected row among the rows that stay, as far down as they reach;
    // then the row of the present order that takes that place once the others have gone.
    int row = qMin(rows.last(), remaining - 1);
    for (int gone : qAsConst(going)) {
        if (gone > row)
            break;
        ++row;
    }
    bool ok = false;
    const int number = model->index(row, 0).data(ItemIdRole).toInt(&ok);
    return ok ? number : -1;
}

void CCollector::OnCopyItem()
{
    if (!itemCommandsAvailable())
        return;
    // A copy of the item the fast-edit form shows holds what the form shows, pictures and all.
    takeInPendingEdits();
    waitForSavedItems();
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
    for (int position : itemPositionsOfRows(selectedGridRows())) {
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
        localRes->modified.set();
        // The copies' thumbnails were copied with their pictures, whole: reading each back would
        // cost more than the copy.
        rebuildThumbnails(copy, false, true);
    }
    // All copies at once: the caches merge a batch in one pass.
    dataFile->itemsAppended();
    OnChectDBToUStaticID();
    refreshRows(true);
    categoryList->updateMenu(dataFile);
    updateControlStatus(false);
    statusWidget->addStatus(translator->t(QStringLiteral("Item copied")));
    if (before < docRecord->items.size())
        onSelectItem(before);
    itemPreview->slotStatsRefresh();
    progress.setValue(100);
}
