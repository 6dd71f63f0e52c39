#include "collector.h"

#include "categorylist.h"
#include "columncache.h"
#include "datagrid.h"
#include "filterterms.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "menutext.h"
#include "optionkeys.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

// The grid sorts by one column; a second column decides among rows equal in the first. That is
// not part of the comparison: the grid's sort is stable, so sorting by the sub-sort column first
// and by the main column second leaves ties in sub-sort order.

void CCollector::slotSubSortingList(bool noPopup)
{
    const QMap<QString, QString>& options = docRecord->options;
    const QString subId = options.value(OptionKeys::subSortingId);
    const bool subAscending = options.value(OptionKeys::subSortingIdAZ) == QLatin1String("true");

    qDeleteAll(sortActions);
    sortActions.clear();
    qDeleteAll(subSortActions);
    subSortActions.clear();
    delete sortGroup;
    delete subSortGroup;
    sortGroup = new QActionGroup(this);
    sortGroup->setExclusive(true);
    subSortGroup = new QActionGroup(this);
    subSortGroup->setExclusive(true);

    auto addEntry = [this](QMenu* menu, QActionGroup* group, QList<QAction*>& list, const QString& text, int data) {
        auto* action = new QAction(text, this);
        action->setCheckable(true);
        action->setData(data);
        group->addAction(action);
        menu->addAction(action);
        list.append(action);
        return action;
    };

    addEntry(subSortMenu, subSortGroup, subSortActions, translator->t(QStringLiteral("No Sorting")), 0);
    const QString ascending = QLatin1Char(' ') + translator->t(QStringLiteral("(A-Z)"));
    const QString descending = QLatin1Char(' ') + translator->t(QStringLiteral("(Z-A)"));
    const QHeaderView* header = listWidget->grid->horizontalHeader();
    const QVector<CDataFile::snames>& columns = localRes->columns;
    QAction* sortCheck = nullptr;
    QAction* subCheck = nullptr;
    // Hidden columns are listed too: a sort may use a column the grid does not show.
    for (int i = 0; i < columns.size(); ++i) {
        const QString title = menuText(columns[i].title);
        QAction* up = addEntry(sortMenu, sortGroup, sortActions, title + ascending, i + 1);
        QAction* down = addEntry(sortMenu, sortGroup, sortActions, title + descending, -(i + 1));
        QAction* subUp = addEntry(subSortMenu, subSortGroup, subSortActions, title + ascending, i + 1);
        QAction* subDown = addEntry(subSortMenu, subSortGroup, subSortActions, title + descending, -(i + 1));
        if (header->sortIndicatorSection() == i)
            sortCheck = header->sortIndicatorOrder() == Qt::AscendingOrder ? up : down;
        if (!subId.isEmpty() && columns[i].fieldID == subId)
            subCheck = subAscending ? subUp : subDown;
    }

    // Triggered before the entries are connected, so that showing the menus sorts nothing.
    if (!sortCheck && !sortActions.isEmpty())
        sortCheck = sortActions.first();
    if (sortCheck)
        sortCheck->trigger();
    (subCheck ? subCheck : subSortActions.first())->trigger();

    for (QAction* action : qAsConst(sortActions))
        connect(action, &QAction::triggered, this, &CCollector::slotSubSorting);
    for (QAction* action : qAsConst(subSortActions))
        connect(action, &QAction::triggered, this, &CCollector::slotSubSorting);

    if (!noPopup)
        sortingMenu->popup(btnSorting->mapToGlobal(QPoint(0, 23)));
}

void CCollector::slotSubSorting()
{
    for (QAction* action : qAsConst(sortActions)) {
        if (!action->isChecked())
            continue;
        const int d = action->data().toInt();
        if (d > 0)
            OnGridMouseClicked(d - 1, Qt::AscendingOrder);
        else if (d < 0)
            OnGridMouseClicked(-d - 1, Qt::DescendingOrder);
        return;
    }
}

void CCollector::OnGridMouseClicked(int column, Qt::SortOrder order)
{
    // The sort reads the items: the edit in the fast-edit form is part of them by then. The
    // header's own sort may have come first; the sorts below order the rows again.
    takeInFastEditForm();
    CDataGrid* grid = listWidget->grid;
    QHeaderView* header = grid->horizontalHeader();
    // The two sorts below move the header's indicator, which would come back here.
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked);

    if (QAction* checked = subSortGroup->checkedAction())
        subSortChoice = checked->data().toInt();

    QMap<QString, QString>& options = docRecord->options;
    if (subSortChoice == 0) {
        for (const QString& key : {OptionKeys::subSortingId, OptionKeys::subSortingIdAZ}) {
            if (!options.value(key).isEmpty())
                options.insert(key, QString());
        }
    } else if (qAbs(subSortChoice) <= listWidget->gridModel->columnCount()) {
        const int subColumn = qAbs(subSortChoice) - 1;
        const bool up = subSortChoice > 0;
        grid->sortRows(subColumn, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        options.insert(OptionKeys::subSortingIdAZ, up ? QStringLiteral("true") : QString());
        const QVariant field = listWidget->gridModel->headerData(subColumn, Qt::Horizontal, Qt::UserRole);
        if (field.isValid()) {
            for (const CDataFile::snames& entry : qAsConst(localRes->columns)) {
                if (entry.fieldIndex == field.toInt()) {
                    options.insert(OptionKeys::subSortingId, entry.fieldID);
                    break;
                }
            }
        }
    }

    grid->sortRows(column, order);

    connect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked, Qt::UniqueConnection);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    localRes->modified.set();
}

void CCollector::indicateStoredSort()
{
    // An open finds the indicator where the previous collection, or the header's default, left it.
    // A refill sorting by that first would leave its order among the rows that tie on the stored
    // keys; from the stored sort, the rows come as every later refill gives them.
    const int columns = localRes->columns.size();
    if (columns == 0)
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    const int column = storedSortColumn(columns, &order);
    QHeaderView* header = listWidget->grid->horizontalHeader();
    const QSignalBlocker quiet(header);
    header->setSortIndicator(column, order);
}

void CCollector::buildViewColumnsInBackground()
{
    const QVector<CDataFile::sdtype>& fields = docRecord->fields;
    // The shown grid columns in the order they stand, for header clicks and sub-sorts.
    QVector<CDataFile::snames> ranks;
    const QHeaderView* header = listWidget->grid->horizontalHeader();
    const CGridModel* model = listWidget->gridModel;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (section >= 0 && section < model->columnCount() && !header->isSectionHidden(section))
            ranks.append(*model->column(section));
    }
    // The tree's fields, the one it shows first.
    QVector<int> categories;
    const int shown = dataFile->indexByFieldID(categoryList->chosenFieldId);
    if (shown >= 0)
        categories.append(shown);
    for (int f = 0; f < fields.size(); ++f) {
        const int type = fields.at(f).type;
        if (f != shown
            && (type == CDataFile::ET_CATEGORY || type == CDataFile::ET_FIXEDCATEGORY || type == CDataFile::ET_TAGS))
            categories.append(f);
    }
    // The quick search's fields, then those of the saved filters.
    QVector<int> texts;
    QVector<int> numbers;
    std::function<void(const CDataFile::sFormulaElement&)> take = [&](const CDataFile::sFormulaElement& c) {
        // A group is read through its members.
        for (const CDataFile::sFormulaElement& nested : c.nested)
            take(nested);
        if (!c.nested.isEmpty() || c.field < 0 || c.field >= fields.size() || c.caseSensitive
            || c.op < CDataFile::FO_EQUAL || c.op > CDataFile::FO_ENDS_WITH)
            return;
        const bool textOperator = c.op == CDataFile::FO_CONTAINS || c.op == CDataFile::FO_NOT_CONTAINS
                                  || c.op == CDataFile::FO_STARTS_WITH || c.op == CDataFile::FO_ENDS_WITH;
        QVector<int>& list = FilterTerms::comparesNumbers(fields.at(c.field)) && !textOperator ? numbers : texts;
        if (!list.contains(c.field))
            list.append(c.field);
    };
    for (const CDataFile::sFormulaElement& c : quickSearchConditions())
        take(c);
    for (const CDataFile::sFilter& filter : qAsConst(docRecord->filters)) {
        for (const CDataFile::sFormulaElement& c : filter.conditions)
            take(c);
    }
    dataFile->columnCache()->buildInBackground(ranks, categories, texts, numbers);
}
