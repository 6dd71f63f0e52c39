#include "collector.h"

#include "appsettings.h"
#include "categorylist.h"
#include "columncache.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"
#include "menutext.h"
#include "optionkeys.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

QString menuFontSheet(double scale)
{
    return QStringLiteral("font-size: ") + QString::number(12 * scale, 'g', 6) + QStringLiteral("px;");
}

QVector<int> fieldsOf(const QVector<CDataFile::snames>& columns)
{
    QVector<int> fields;
    fields.reserve(columns.size());
    for (const CDataFile::snames& column : columns)
        fields.append(column.fieldIndex);
    return fields;
}

} // namespace

void CCollector::UpdateList(bool keepSortAndCategory, Changed changed)
{
    if (changed == Changed::Values) {
        // The notice works every formula out again, which writes into items a save may be reading.
        waitForSavedItems();
        dataFile->itemsChanged();
    } else {
        dataFile->itemTextsChanged();
    }
    refreshRows(keepSortAndCategory);
}

void CCollector::refreshRows(bool keepSortAndCategory)
{
    CDataGrid* grid = listWidget->grid;
    CGridModel* model = listWidget->gridModel;
    QHeaderView* header = grid->horizontalHeader();
    const double scale = appSettings->sizeFactor;

    // The refill reads the items: the edit in the fast-edit form is part of them by then.
    takeInFastEditForm();
    // The refill forgets the current row; the item on it is kept current if it stays in view.
    const int keptNumber = keptItemNumber();

    reverseAuthorNames = dataFile->doc.options.value(OptionKeys::rewAuthorName) == QLatin1String("true");
    model->reverseAuthorNames = reverseAuthorNames;
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked);

    if (keepSortAndCategory)
        storeSortAndCategory();

    // The fill's own widths are the stored ones: writing them back would only mark the collection
    // modified.
    disconnect(header, &QHeaderView::sectionResized, this, &CCollector::OnSectionResized);
    grid->setSortingEnabled(false);
    const QVector<CDataFile::snames> columns = dataFile->local.columns;
    // No columns first: the header then forgets the previous order, widths and hidden columns.
    // The rows stay until they are refilled; the sort indicator is the header's to keep.
    {
        // Quietly, as the reset of a refill that emptied the grid did.
        const QSignalBlocker quiet(grid->selectionModel());
        grid->selectionModel()->clear();
    }
    const int keptIndicator = header->sortIndicatorSection();
    const Qt::SortOrder keptIndicatorOrder = header->sortIndicatorOrder();
    model->replaceColumns(columns);
    {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(keptIndicator, keptIndicatorOrder);
    }
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < columns.size(); ++i) {
        header->showSection(i);
        header->resizeSection(i, columns[i].gridWidth);
        header->setSectionHidden(i, columns[i].gridPos == 0);
    }
    connect(header, &QHeaderView::sectionResized, this, &CCollector::OnSectionResized, Qt::UniqueConnection);

    grid->clearSelection();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);

    // Visible columns take the visual places of the visible columns in ascending stored position;
    // the header reports every swap as a move, which stores the order.
    QVector<int> visuals;
    QVector<int> positions;
    for (int i = 0; i < columns.size(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        visuals.append(header->visualIndex(i));
        int position = columns[i].gridPos;
        for (const CDataFile::snames& entry : columns) {
            if (entry.fieldIndex == columns[i].fieldIndex) {
                position = entry.gridPos;
                break;
            }
        }
        positions.append(position);
    }
    const int n = positions.size();
    for (int pass = 0; pass < n; ++pass) {
        for (int j = 0; j + 1 < n; ++j) {
            if (positions[j + 1] < positions[j]) {
                qSwap(positions[j], positions[j + 1]);
                header->swapSections(visuals[j], visuals[j + 1]);
            }
        }
    }

    // The same rule as checkItemFilter, asked of the column caches for all items at once.
    CColumnCache* cache = dataFile->columnCache();
    std::vector<quint8> shown = cache->passing();
    if (categoryList->chosenField != -1)
        cache->applyCategoryChoice(&shown, categoryList->chosenField, categoryList->chosenValue);
    QVector<int> rows(int(std::count(shown.begin(), shown.end(), quint8(1))));
    {
        int* row = rows.data();
        for (int p = 0; p < int(shown.size()); ++p) {
            if (shown[size_t(p)])
                *row++ = p;
        }
    }
    grid->setRowsHeight(int(gridRowHeight * scale));

    // Switching sorting on sorts the rows by the indicator; that sort is held off and the new
    // rows are sorted once. A refill that keeps the stored sort used to sort by the
    // header's indicator first and by the stored column second: where the two differ, the rows
    // take the stored order with ties in the indicator's order, as those two stable sorts left them.
    const int indicator = header->sortIndicatorSection();
    const Qt::SortOrder indicatorOrder = header->sortIndicatorOrder();
    model->setRows(rows);
    model->viewSortsHeld = true;
    grid->setSortingEnabled(true);
    model->viewSortsHeld = false;
    const bool indicatorSorts = indicator >= 0 && indicator < model->columnCount();
    // The rows come in collection order: the sub-sort, when one is chosen, decides the ties again.
    Qt::SortOrder subOrder = Qt::AscendingOrder;
    const int subColumn = storedSubSortColumn(&subOrder);
    bool sortedByOneColumn = false;
    if (keepSortAndCategory && model->columnCount() > 0) {
        Qt::SortOrder order = Qt::AscendingOrder;
        const int column = storedSortColumn(model->columnCount(), &order);
        if (subColumn >= 0) {
            grid->sortRows(column, order, subColumn, subOrder);
        } else if (indicatorSorts && (indicator != column || indicatorOrder != order)) {
            grid->sortRows(column, order, indicator, indicatorOrder);
        } else {
            grid->sortRows(column, order);
            sortedByOneColumn = true;
        }
    } else if (indicatorSorts) {
        if (subColumn >= 0)
            grid->sortRows(indicator, indicatorOrder, subColumn, subOrder);
        else
            model->sort(indicator, indicatorOrder);
    }

    grid->setIconSize(QSize(dataFile->doc.imagesPerItem * 80 - 2, int(gridRowHeight * scale - 2)));
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked, Qt::UniqueConnection);
    keepCurrentRow(keptNumber);
    if (sortedByOneColumn)
        recordFillBasis();
    buildViewColumnsInBackground();
}

int CCollector::keptItemNumber() const
{
    const int current = currentRowItemNumber();
    return current >= 0 ? current : itemPreview->shownItemNumber();
}

void CCollector::recordFillBasis()
{
    CColumnCache* cache = dataFile->columnCache();
    fillBasis.items = docRecord->items.size();
    fillBasis.itemEdits = cache->itemEdits();
    fillBasis.passing = cache->passingFingerprint();
    fillBasis.sortState = docRecord->sortState;
    fillBasis.chosenField = categoryList->chosenField;
    fillBasis.chosenValue = categoryList->chosenValue;
    fillBasis.columnFields = fieldsOf(dataFile->local.columns);
    listWidget->gridModel->fillOrdered = true;
}

bool CCollector::showAppendedItem(int position)
{
    CDataGrid* grid = listWidget->grid;
    CGridModel* model = listWidget->gridModel;
    if (!model->fillOrdered || grid->model() != model || model->columnCount() == 0 || position < 0
        || position != docRecord->items.size() - 1 || fillBasis.items != position)
        return false;
    // As the refill would: the header's sort is the one kept.
    storeSortAndCategory();
    CColumnCache* cache = dataFile->columnCache();
    if (fillBasis.sortState != docRecord->sortState || fillBasis.chosenField != categoryList->chosenField
        || fillBasis.chosenValue != categoryList->chosenValue || fillBasis.columnFields != fieldsOf(dataFile->local.columns)
        || fillBasis.passing != cache->passingFingerprint() || fillBasis.itemEdits != cache->itemEdits())
        return false;
    Qt::SortOrder order = Qt::AscendingOrder;
    const int column = storedSortColumn(model->columnCount(), &order);
    const bool shown = !checkItemFilter(docRecord->items.at(position));
    int row = -1;
    if (shown) {
        row = cache->rowForLast(model->itemRows(), *model->column(column), order, position);
        if (row < 0)
            return false;
    }

    const int keptNumber = keptItemNumber();
    reverseAuthorNames = dataFile->doc.options.value(OptionKeys::rewAuthorName) == QLatin1String("true");
    model->reverseAuthorNames = reverseAuthorNames;
    {
        const QSignalBlocker quiet(grid->selectionModel());
        grid->selectionModel()->clear();
    }
    grid->clearSelection();
    if (shown)
        model->insertItemRow(row, position);
    keepCurrentRow(keptNumber);
    recordFillBasis();
    return true;
}

void CCollector::UpdateListRow(int row, int itemIndex)
{
    listWidget->gridModel->setRowItem(row, itemIndex);
}

void CCollector::SetItemData(int row, int column, int itemIndex, QString, QVariant, QList<QImage>*)
{
    // The model derives a cell's text and sort key from the item whenever a view asks, so pointing
    // the row at the item is all there is to store.
    CGridModel* model = listWidget->gridModel;
    if (model->itemIndex(row) != itemIndex)
        model->setRowItem(row, itemIndex);
    else
        model->refreshCell(row, column);
}

void CCollector::OnRowList(bool)
{
    const double scale = appSettings->sizeFactor;
    listWidget->grid->setRowsHeight(int(gridRowHeight * scale));
    listWidget->grid->setIconSize(QSize(dataFile->doc.imagesPerItem * 80 - 2, int(gridRowHeight * scale - 2)));
    dataFile->local.modified.set();
}

void CCollector::OnSectionMoved(int, int, int)
{
    storeColumnPlaces();
}

void CCollector::storeColumnPlaces()
{
    CGridModel* model = listWidget->gridModel;
    QHeaderView* header = listWidget->grid->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QVariant data = model->headerData(c, Qt::Horizontal, Qt::UserRole);
        const int field = data.isValid() ? data.toInt() : -1;
        if (field < 0 || field >= dataFile->doc.fields.size())
            continue;
        dataFile->doc.fields[field].gridPos = header->isSectionHidden(c) ? 0 : header->visualIndex(c) + 1;
    }
    dataFile->genLocalData();
    dataFile->local.modified.set();
}

void CCollector::OnSectionResized(int logicalIndex, int, int newSize)
{
    CGridModel* model = listWidget->gridModel;
    if (newSize == 0 || logicalIndex < 0 || logicalIndex >= model->columnCount()
        || listWidget->grid->horizontalHeader()->isSectionHidden(logicalIndex))
        return;
    const int field = model->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole).toInt();
    if (field < 0 || field >= dataFile->doc.fields.size())
        return;
    dataFile->doc.fields[field].gridWidth = qMax(newSize, 8);
    dataFile->genLocalData();
    dataFile->local.modified.set();
}

void CCollector::OnGridMouseClick(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const int column = listWidget->grid->columnAt(event->x());
        const QVector<CDataFile::snames>& columns = dataFile->local.columns;
        if (column < 0 || column >= columns.size())
            return;
        const int field = dataFile->indexByFieldID(columns[column].fieldID);
        if (field < 0)
            return;

        for (QAction* action : qAsConst(headerFieldActions))
            disconnect(action, &QAction::triggered, this, &CCollector::OnGridRowListChange);
        headerFieldActions.clear();
        delete headerAlignGroup;
        headerAlignGroup = nullptr;
        delete headerAlignMenu;
        headerAlignMenu = nullptr;
        delete headerFieldsMenu;
        headerFieldsMenu = nullptr;

        const QString sheet = menuFontSheet(appSettings->sizeFactor);
        headerFieldsMenu = new QMenu(QStringLiteral("Fields"), this);
        headerAlignMenu = new QMenu(translator->t(QStringLiteral("Alignment")), headerFieldsMenu);
        headerAlignMenu->setStyleSheet(sheet);
        headerAlignGroup = new QActionGroup(headerAlignMenu);
        headerAlignGroup->setExclusive(true);
        const QStringList names = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
        for (int k = 0; k < names.size(); ++k) {
            QAction* action = new QAction(translator->t(names[k]), headerAlignGroup);
            action->setCheckable(true);
            action->setData(field);
            action->setChecked(dataFile->doc.fields[field].gridAlign == k);
            headerAlignMenu->addAction(action);
            connect(action, &QAction::triggered, this, &CCollector::OnClickColumnAlign);
        }
        headerFieldsMenu->addMenu(headerAlignMenu);
        headerFieldsMenu->addSeparator();
        for (int i = 0; i < columns.size(); ++i) {
            QAction* action = new QAction(menuText(columns[i].title), headerFieldsMenu);
            action->setCheckable(true);
            action->setChecked(columns[i].gridPos > 0);
            // The first column always stays.
            action->setEnabled(i != 0);
            headerFieldsMenu->addAction(action);
            headerFieldActions.append(action);
            connect(action, &QAction::triggered, this, &CCollector::OnGridRowListChange);
        }
        headerFieldsMenu->setStyleSheet(sheet);
        headerFieldsMenu->popup(event->globalPos());
    }
    updateControlStatus(false);
}

void CCollector::OnClickColumnAlign()
{
    if (headerAlignGroup) {
        const QList<QAction*> actions = headerAlignGroup->actions();
        for (int k = 0; k < actions.size(); ++k) {
            if (!actions[k]->isChecked())
                continue;
            const int field = actions[k]->data().toInt();
            if (field >= 0 && field < dataFile->doc.fields.size())
                dataFile->doc.fields[field].gridAlign = quint8(k);
            break;
        }
    }
    refreshRows(true);
}

void CCollector::OnGridRowListChange()
{
    // The columns shown and hidden here go into the field definitions at once, every column's
    // place stored as a column move stores it: a later resize or refill, the file and the
    // collection opened again show the columns as the menu left them. The column list is read
    // once: a shown column reports its width, which rebuilds the list from the definitions.
    const QVector<CDataFile::snames> columns = dataFile->local.columns;
    QHeaderView* header = listWidget->grid->horizontalHeader();
    bool changed = false;
    for (int i = 0; i < columns.size() && i < headerFieldActions.size() && i < header->count(); ++i) {
        const bool checked = headerFieldActions[i]->isChecked();
        if (checked && header->isSectionHidden(i)) {
            header->showSection(i);
            header->resizeSection(i, columns[i].gridWidth);
            // A column shown comes last.
            header->moveSection(header->visualIndex(i), header->count() - 1);
            changed = true;
        } else if (!checked && !header->isSectionHidden(i)) {
            header->hideSection(i);
            changed = true;
        }
    }
    if (changed)
        storeColumnPlaces();
    updateControlStatus(false);
}

void CCollector::connectGrid()
{
    CDataGrid* grid = listWidget->grid;
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, &CCollector::OnSectionMoved);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &CCollector::OnSectionResized,
            Qt::UniqueConnection);
    connect(grid->header, &CCustomHeaderView::mousePressEventSignal, this, &CCollector::OnGridMouseClick);
}
