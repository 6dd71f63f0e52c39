/*
 * Decides which items the grid and cards show, through the quick search, the saved filters, the
 * tag filter and the category tree's choice. The quick-search field and operator live in the
 * document's option map; readQuickSearchOptions and storeQuickSearchOptions move them between that
 * map and fastSearchParam, and quickSearchConditions turns fastSearchParam into the filter's
 * conditions. slotOnSearch sets the active filter at once but leaves the views to timerEvent,
 * which fires once after the typing stops. The settings box shares searchFieldList with the "All"
 * and "None" slots, which work only while the box is open. checkItemFilter joins the collection's
 * own filter check with the category choice.
 */
#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "datafilterdlg.h"
#include "datagrid.h"
#include "fastsearch.h"
#include "gridmodel.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "tagsdlg.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimerEvent>

// Wait in milliseconds between the last key typed in the quick search and the refresh of the
// views.
int CCollector::searchDelayMs = 500;

namespace {

// Joins several field ids in one option value; its presence is what marks a choice of several
// fields when the value is read back.
const QString idSeparator = QStringLiteral("[,]");

} // namespace

// ---- The quick-search choice in the option map ----

void CCollector::readQuickSearchOptions()
{
    const QMap<QString, QString>& options = docRecord->options;
    const QString fieldId = options.value(OptionKeys::fastSearchFieldId);
    // A value such as "12" is read as the field at position 12, a value such as "a[,]b" as the ids
    // "a" and "b"; a missing key gives position 0 through toInt.
    if (fieldId.contains(idSeparator)) {
        fastSearchParam.field = 0;
        fastSearchParam.fieldIds = fieldId.split(idSeparator);
    } else {
        fastSearchParam.fieldIds.clear();
        fastSearchParam.field = fieldId.toInt();
    }
    // An operator outside the known codes would let every item through the quick search; such a
    // value (also a missing key) means the initial "contains".
    const int op = options.value(OptionKeys::fastSearchOp).toInt();
    // Example: a stored 99 falls outside FO_EQUAL..FO_ENDS_WITH and becomes FO_CONTAINS.
    fastSearchParam.op = op >= CDataFile::FO_EQUAL && op <= CDataFile::FO_ENDS_WITH ? op : CDataFile::FO_CONTAINS;
}

void CCollector::storeQuickSearchOptions()
{
    QMap<QString, QString>& options = docRecord->options;
    // A single field is kept by its position, several by their ids.
    options.insert(OptionKeys::fastSearchFieldId, fastSearchParam.fieldIds.isEmpty()
                                                      ? QString::number(fastSearchParam.field)
                                                      : fastSearchParam.fieldIds.join(idSeparator));
    options.insert(OptionKeys::fastSearchOp, QString::number(fastSearchParam.op));
}

QVector<CDataFile::sFormulaElement> CCollector::quickSearchConditions()
{
    // The stored choice may name fields deleted since it was made; a condition on a missing field
    // would read no value at all, so such fields are left out, and with none left the search
    // looks at the first field.
    const int fieldCount = docRecord->fields.size();
    QVector<CDataFile::sFormulaElement> conditions;
    for (const QString& id : qAsConst(fastSearchParam.fieldIds)) {
        const int index = dataFile->indexByFieldID(id);
        if (index < 0 || index >= fieldCount)
            continue;
        CDataFile::sFormulaElement condition;
        // All conditions share the one connector, case flag, operator and search text; only the
        // field differs.
        condition.connector = fastSearchParam.connector;
        condition.op = fastSearchParam.op;
        condition.caseSensitive = fastSearchParam.caseSensitive;
        condition.field = index;
        condition.value = fastSearchParam.value;
        conditions.append(condition);
    }
    if (conditions.isEmpty()) {
        // The clamp is written back into fastSearchParam, so a later store saves position 0 too.
        if (fastSearchParam.field < 0 || fastSearchParam.field >= fieldCount)
            fastSearchParam.field = 0;
        // The copy drops the id list and nested conditions so the single condition is read by its
        // field position alone.
        CDataFile::sFormulaElement condition = fastSearchParam;
        condition.fieldIds.clear();
        condition.nested.clear();
        conditions.append(condition);
    }
    return conditions;
}

// ---- Quick search ----

void CCollector::slotOnSearch(QString text)
{
    // Only a non-empty text turns the search filter on (mode 1); clearing the box switches
    // filtering off entirely.
    if (!text.isEmpty()) {
        fastSearchParam.value = text;
        localRes->activeFilter.conditions = quickSearchConditions();
        localRes->filterMode = 1;
    } else {
        // The search filter keeps its conditions for the filter editor's "Search" row.
        localRes->filterMode = 0;
    }
    // Typing refreshes the views once, after the last key of a burst.
    if (searchTimerId != -1)
        killTimer(searchTimerId);
    // Restarting the timer on each key means a burst of typing ends in one refresh.
    searchTimerId = startTimer(searchDelayMs);
    // The controls follow the new filter mode at once, ahead of the delayed refresh.
    updateControlStatus(false);
}

void CCollector::timerEvent(QTimerEvent* event)
{
    // Any other timer goes to the base class unchanged.
    if (searchTimerId == -1 || event->timerId() != searchTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Used as a one-shot: the id goes back to -1 so the next key does not kill a timer already
    // gone.
    killTimer(searchTimerId);
    searchTimerId = -1;
    refreshRows(true);
    // A category that none of the found items carries would keep the next search empty as well.
    if (listWidget->gridModel->rowCount() == 0)
        clearCategoryChoice();
    if (listWidget->cardsView->isVisible())
        OnThumb();
    refreshCategoryTree();
    itemPreview->updateDetails();
}

void CCollector::slotOnSearchSetting()
{
    // Reading the options first makes the box open on the stored choice, not on a value changed
    // since.
    readQuickSearchOptions();
    stopTmr();
    QStringList fieldIds;
    CDataFile::FILTERS_OP op = CDataFile::FO_CONTAINS;
    const int result = slotSearchSetting(fieldIds, op);
    if (result == 0) {
        // No checked field falls back to position 0; one field is kept by position, with qMax
        // turning an unknown id (-1) into 0; several are kept by id.
        if (fieldIds.isEmpty()) {
            fastSearchParam.field = 0;
            fastSearchParam.fieldIds.clear();
        } else if (fieldIds.size() == 1) {
            fastSearchParam.fieldIds.clear();
            fastSearchParam.field = qMax(0, dataFile->indexByFieldID(fieldIds.first()));
        } else {
            fastSearchParam.field = 0;
            fastSearchParam.fieldIds = fieldIds;
        }
        fastSearchParam.op = op;
        storeQuickSearchOptions();
        // Re-running the search with the box's current text puts the new settings into effect
        // without another key.
        slotOnSearch(fastSearch->lineEdit->text());
        localRes->modified.set();
    }
    startTmr();
}

int CCollector::slotSearchSetting(QStringList& fieldIds, CDataFile::FILTERS_OP& op)
{
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    CAppStyle* style = appSettings->style;

    // The box keeps its compact size whatever the user's size factor.
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(appSettings, this, 1.0, 400);
    CInfoDlg* dlg = win->infoDlg;
    win->setWindowTitle(t("Search Settings"));
    dlg->textLabel->setText(t("Field (s):"));
    dlg->textLabel->setGeometry(20, 5, 380, 40);
    dlg->textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* opBox = new QComboBox(dlg);
    opBox->setObjectName(QStringLiteral("searchOperator"));
    opBox->setGeometry(15, 40, 150, 22);
    style->setWidgetStyle(opBox, DLG_MESSAGE, WT_COMBO);
    // The comparison symbols read the same in every language.
    opBox->addItems({t("Equal"), t("Not Equal"), t("Contains"), t("Not Contains"), QStringLiteral(">"),
                     QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<="), t("Starts with"),
                     t("Ends with")});
    // opToID gives the combo row for an operator; idToOp below maps the chosen row back, so the
    // list's order must match both.
    opBox->setCurrentIndex(CDataFilterDlg::opToID(fastSearchParam.op));

    auto* allButton = new QPushButton(t("All"), dlg);
    allButton->setObjectName(QStringLiteral("searchAll"));
    allButton->setGeometry(15, 70, 70, 25);
    auto* noneButton = new QPushButton(t("None"), dlg);
    noneButton->setObjectName(QStringLiteral("searchNone"));
    noneButton->setGeometry(95, 70, 70, 25);
    style->setWidgetStyle(allButton, DLG_MESSAGE, WT_BUTTON);
    style->setWidgetStyle(noneButton, DLG_MESSAGE, WT_BUTTON);

    // Kept in a member so the "All" and "None" slots can reach the list; it is reset to null on
    // both ways out.
    searchFieldList = new QListWidget(dlg);
    searchFieldList->setObjectName(QStringLiteral("searchFields"));
    searchFieldList->setGeometry(185, 10, 200, 175);
    searchFieldList->setMovement(QListView::Static);
    searchFieldList->setFlow(QListView::TopToBottom);
    searchFieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    style->setWidgetStyle(searchFieldList, DLG_MESSAGE, WT_LISTBOX);

    const QVector<CDataFile::sdtype>& fields = docRecord->fields;
    QListWidgetItem* preset = nullptr;
    for (int i = 0; i < fields.size(); ++i) {
        // Only comparable fields are listed, so a list row is not a field position; each entry
        // carries its field id in the tooltip, which is read back after the box closes.
        if (!CDataFilterDlg::comparableType(fields[i].type))
            continue;
        auto* entry = new QListWidgetItem(fields[i].title, searchFieldList);
        entry->setToolTip(fields[i].fieldID);
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(fastSearchParam.fieldIds.contains(fields[i].fieldID) ? Qt::Checked : Qt::Unchecked);
        // With no id list, the entry for the stored position is checked; if that field is not
        // listed, the first entry is checked instead.
        if (fastSearchParam.fieldIds.isEmpty() && i == fastSearchParam.field)
            preset = entry;
    }
    if (fastSearchParam.fieldIds.isEmpty()) {
        if (!preset && searchFieldList->count() > 0)
            preset = searchFieldList->item(0);
        if (preset)
            preset->setCheckState(Qt::Checked);
    }

    // "All" checks every entry, "None" unchecks them; the slots' names have always been crossed.
    connect(allButton, &QPushButton::clicked, this, &CCollector::OnClearSelSearchFiled);
    connect(noneButton, &QPushButton::clicked, this, &CCollector::OnSelAllSearchFiled);

    CModalSeam::exec(win);
    // The QPointer turns null if the window was destroyed during exec; the list and combo are not
    // touched then.
    if (!win) {
        searchFieldList = nullptr;
        return -1;
    }
    fieldIds.clear();
    for (int r = 0; r < searchFieldList->count(); ++r) {
        if (searchFieldList->item(r)->checkState() == Qt::Checked)
            fieldIds.append(searchFieldList->item(r)->toolTip());
    }
    op = CDataFile::FILTERS_OP(CDataFilterDlg::idToOp(opBox->currentIndex()));
    searchFieldList = nullptr;
    const int result = dlg->result;
    // Deleted only after the checked ids, the operator and the result have been read from its
    // widgets.
    delete win;
    // Any result other than 0 counts as cancelled.
    return result == 0 ? 0 : -1;
}

void CCollector::OnClearSelSearchFiled()
{
    if (!searchFieldList)
        return;
    for (int r = 0; r < searchFieldList->count(); ++r)
        searchFieldList->item(r)->setCheckState(Qt::Checked);
}

void CCollector::OnSelAllSearchFiled()
{
    if (!searchFieldList)
        return;
    for (int r = 0; r < searchFieldList->count(); ++r)
        searchFieldList->item(r)->setCheckState(Qt::Unchecked);
}

// ---- Filters ----

void CCollector::refreshFilteredViews(bool withDetails)
{
    // Shared tail of the filter commands: rows, cards, category tree and controls, with the
    // details panel only when asked.
    refreshRows(true);
    if (listWidget->cardsView->isVisible())
        OnThumb();
    refreshCategoryTree();
    updateControlStatus(false);
    if (withDetails)
        itemPreview->updateDetails();
}

void CCollector::OnFilter()
{
    stopTmr();
    auto* win = new CDataFilterDlgWin(dataFile, appSettings, this);
    // Rows: "None", "Search", then the saved filters; a mode past them leaves no row chosen.
    win->filterDlg->filterList->setCurrentRow(localRes->filterMode);
    CModalSeam::exec(win);
    const int row = win->filterDlg->filterList->currentRow();
    localRes->filterMode = row;
    // Setting the previous mode too lets the toggle command bring this filter back after switching
    // it off.
    localRes->previousFilterMode = row;
    docRecord->options.insert(OptionKeys::filterId, QString::number(row));
    docRecord->options.insert(OptionKeys::lastFilterId, QString::number(row));
    delete win;
    localRes->modified.set();
    startTmr();
    refreshFilteredViews(false);
}

void CCollector::OnFilterTrig()
{
    QMap<QString, QString>& options = docRecord->options;
    // Example: mode 3 toggles to 0 with 3 remembered, and the next toggle restores 3; with nothing
    // remembered, mode 0 stays.
    if (localRes->filterMode != 0) {
        localRes->previousFilterMode = localRes->filterMode;
        localRes->filterMode = 0;
        options.insert(OptionKeys::lastFilterId, QString::number(localRes->previousFilterMode));
        options.insert(OptionKeys::filterId, QString::number(localRes->filterMode));
    } else if (localRes->previousFilterMode != 0) {
        localRes->filterMode = localRes->previousFilterMode;
        options.insert(OptionKeys::filterId, QString::number(localRes->filterMode));
    }
    refreshFilteredViews(true);
}

void CCollector::OnTagsTrig()
{
    stopTmr();
    auto* win = new CTagsDlgWin(dataFile, appSettings, this);
    CModalSeam::exec(win);
    delete win;
    // Also after the window was closed without "Done": the option map then still matches the
    // collection's tag filter.
    CTagsDlg::storeTagFilter(dataFile);
    startTmr();
    refreshFilteredViews(false);
}

void CCollector::OnSearch()
{
    QStringList titles;
    QVector<int> indexes;
    const QVector<CDataFile::sdtype>& fields = docRecord->fields;
    // indexes maps the box's choice to a field position, since uncomparable fields are skipped:
    // with a picture field at 0 and a text field at 1, choice 0 means field 1.
    for (int i = 0; i < fields.size(); ++i) {
        if (!CDataFilterDlg::comparableType(fields[i].type))
            continue;
        titles.append(fields[i].title);
        indexes.append(i);
    }
    QString text;
    int chosen = 0;
    if (CInfoDlgWin::showReqSearchDlg(appSettings, text, titles, chosen, this) != 0 || text.isEmpty())
        return;
    if (chosen < 0 || chosen >= indexes.size())
        return;
    CDataFile::sFormulaElement condition;
    condition.connector = 1;
    condition.op = CDataFile::FO_CONTAINS;
    condition.field = indexes.at(chosen);
    condition.value = text;
    condition.caseSensitive = false;
    // Replaces the active conditions with this one and uses the same mode as the quick search, so
    // the quick-search text no longer applies.
    localRes->activeFilter.conditions = {condition};
    localRes->filterMode = 1;
    refreshFilteredViews(false);
}

// ---- Which items the views show ----

bool CCollector::holdsCategoryChoice(CDataFile::slinedata* item, int chosenField, const QString& chosenValue,
                                     bool chosenTags)
{
    // -1 means no category is chosen, so every item holds the choice.
    if (chosenField == -1)
        return true;
    const QString text = dataFile->fieldToText(item, chosenField, false);
    // A tag is chosen by its text, and an item's tags read as one text: "Gold" also finds "Gold Plated".
    const bool matches = text == chosenValue || (chosenTags && text.contains(chosenValue));
    // Keeps an empty choice from matching every tagged item through contains(""): choice "" with
    // text "Gold" gives false, and it only matches items whose text is empty.
    return matches && (!chosenValue.isEmpty() || text.isEmpty());
}

bool CCollector::checkItemFilter(CDataFile::slinedata* item)
{
    // Returns true both when the item fails the collection's filter check and when it misses the
    // category choice.
    if (!dataFile->checkFilter(item))
        return true;
    const int chosenField = categoryList->chosenField;
    // The range check comes before indexing the fields, since chosenField may be -1 or refer to a
    // deleted field.
    const bool chosenTags = chosenField >= 0 && chosenField < docRecord->fields.size()
                            && docRecord->fields[chosenField].type == CDataFile::ET_TAGS;
    return !holdsCategoryChoice(item, chosenField, categoryList->chosenValue, chosenTags);
}

// ---- The category tree's part ----

void CCollector::refreshCategoryTree()
{
    categoryList->updateMenu(dataFile);
}

void CCollector::clearCategoryChoice()
{
    // Through the tree, so the grid is refilled without the restriction as well.
    categoryList->clearChoice();
}
