/*
 * The filter editor shows the named filters in a list on the right and the chosen filter's
 * conditions in a one-column tree on the left. Below them is a row of boxes for writing or editing
 * one condition. Every command writes straight into dataFile->doc.filters and then rebuilds the
 * list or the tree from it, so the widgets keep no state beyond the current row and current item.
 * updateList refills the list and calls updateTree, which refills the conditions and calls
 * updateState to enable the buttons. List rows are offset by 2 for the None and Search rows, and
 * each tree item carries its condition's index in Qt::UserRole.
 */
#include "datafilterdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "infodlg.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Fixed size used by initStyle, both to size this widget and to place the host window.
constexpr int dialogWidth = 800;
constexpr int dialogHeight = 600;

// Kept in operator-code order: opToID puts code n at box index n - 1, so code 1 shows the first
// caption. Indices 4 to 7 are the comparison signs, which are left untranslated.
const char* const operatorCaptions[] = {"Equal", "Not Equal", "Contains", "Not Contains", ">", ">=",
                                        "<",     "<=",        "Starts with", "Ends with"};
// Connector codes 1 to 4 map onto these in order through flopToID.
const char* const connectorCaptions[] = {"OR", "OR NOT", "AND", "AND NOT"};

// Places the button at absolute coordinates; the parent widget owns the new button.
QPushButton* makeButton(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(x, y, w, h);
    return button;
}

} // namespace

// Builds every widget at a fixed position, fills the boxes, wires the signals, and then styles the
// widgets. updateList runs last, so the tree and the button states match the collection from the
// start.
CDataFilterDlg::CDataFilterDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;

    conditionTree = new QTreeWidget(this);
    conditionTree->setGeometry(10, 10, 550, 460);
    conditionTree->setColumnCount(1);
    conditionTree->setHeaderHidden(true);
    conditionTree->setRootIsDecorated(false);
    conditionTree->setSelectionMode(QAbstractItemView::SingleSelection);

    filterList = new QListWidget(this);
    filterList->setGeometry(590, 10, 200, 460);
    filterList->setSelectionMode(QAbstractItemView::SingleSelection);
    filterList->setMovement(QListView::Static);
    filterList->setDragEnabled(false);

    newButton = makeButton(this, translator->t(QStringLiteral("New")), 590, 475, 65, 22);
    deleteButton = makeButton(this, translator->t(QStringLiteral("Delete")), 658, 475, 65, 22);
    renameButton = makeButton(this, translator->t(QStringLiteral("Rename")), 726, 475, 65, 22);
    delElemButton = makeButton(this, translator->t(QStringLiteral("Delete")), 10, 475, 100, 22);
    // Groups of conditions are kept and evaluated, but not edited here.
    addGroupButton = makeButton(this, translator->t(QStringLiteral("Add Group")), 120, 475, 100, 22);
    addGroupButton->hide();

    connectorBox = new QComboBox(this);
    connectorBox->setGeometry(10, 510, 100, 22);
    for (const char* caption : connectorCaptions)
        connectorBox->addItem(translator->t(QLatin1String(caption)));

    fieldBox = new QComboBox(this);
    fieldBox->setGeometry(120, 510, 150, 22);
    // Each entry's data is the field's index in doc.fields, not its position in the box, because
    // fields that cannot be compared are skipped. For example, fields [string, picture, date] give
    // two entries, with data 0 and 2.
    for (int i = 0; i < dataFile->doc.fields.size(); ++i) {
        const CDataFile::sdtype& field = dataFile->doc.fields.at(i);
        if (CDataFilterDlg::comparableType(field.type))
            fieldBox->addItem(field.title, i);
    }

    opBox = new QComboBox(this);
    opBox->setGeometry(280, 510, 150, 22);
    // 10 is the number of operatorCaptions entries.
    for (int i = 0; i < 10; ++i) {
        const QString caption = QLatin1String(operatorCaptions[i]);
        // The comparison signs read the same in every language.
        const bool sign = i >= 4 && i <= 7;
        opBox->addItem(sign ? caption : translator->t(caption));
    }
    // A new condition starts with the contains operator selected.
    opBox->setCurrentIndex(opToID(CDataFile::FO_CONTAINS));

    valueEdit = new QLineEdit(this);
    valueEdit->setGeometry(440, 510, 240, 22);
    caseCheck = new QCheckBox(translator->t(QStringLiteral("Case Sensitive")), this);
    caseCheck->setGeometry(440, 535, 150, 22);
    caseCheck->setChecked(false);

    applyButton = makeButton(this, translator->t(QStringLiteral("Apply")), 690, 510, 100, 22);
    addButton = makeButton(this, translator->t(QStringLiteral("Add")), 690, 540, 100, 22);
    // Its real position is set in initStyle and resizeEvent.
    doneButton = makeButton(this, translator->t(QStringLiteral("Done")), 0, 0, 80, 22);

    connect(doneButton, &QPushButton::clicked, this, &CDataFilterDlg::OnExit);
    // Choosing a tree item loads that condition into the edit boxes.
    connect(conditionTree, &QTreeWidget::currentItemChanged, this, &CDataFilterDlg::OnItemChanged);
    connect(filterList, &QListWidget::currentRowChanged, this, &CDataFilterDlg::OnFilterItemChanged);
    connect(newButton, &QPushButton::clicked, this, &CDataFilterDlg::OnNew);
    connect(renameButton, &QPushButton::clicked, this, &CDataFilterDlg::OnRenameFolter);
    connect(deleteButton, &QPushButton::clicked, this, &CDataFilterDlg::OnDelete);
    connect(addButton, &QPushButton::clicked, this, &CDataFilterDlg::OnAddElem);
    connect(addGroupButton, &QPushButton::clicked, this, &CDataFilterDlg::OnAddGroup);
    connect(delElemButton, &QPushButton::clicked, this, &CDataFilterDlg::OnDelElem);
    connect(applyButton, &QPushButton::clicked, this, &CDataFilterDlg::OnUpdateElem);

    initStyle();
    updateList();
}

// Codes outside 1..10 fall back to index 0, so a bad stored code shows as the first operator. For
// example, code 3 gives index 2, the third caption.
int CDataFilterDlg::opToID(int code)
{
    return code >= 1 && code <= 10 ? code - 1 : 0;
}

// The inverse of opToID. An empty box reports index -1, which gives code 1.
int CDataFilterDlg::idToOp(int index)
{
    return index >= 0 && index <= 9 ? index + 1 : 1;
}

bool CDataFilterDlg::comparableType(int type)
{
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_DATE:
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
    case CDataFile::ET_TAGS:
    case CDataFile::ET_RATING:
    case CDataFile::ET_AUTHORS:
    case CDataFile::ET_FORMULA:
    case CDataFile::ET_LOCATION:
    case CDataFile::ET_TIME:
        return true;
    default:
        return false;
    }
}

// Uses the same n to n - 1 scheme as opToID for the four connectors; a bad code shows as the first
// one.
int CDataFilterDlg::flopToID(int code) const
{
    return code >= 1 && code <= 4 ? code - 1 : 0;
}

int CDataFilterDlg::idToFlop(int index) const
{
    return index >= 0 && index <= 3 ? index + 1 : 1;
}

// The host window's title, flags and placement are set only when there is a parent; a bare widget
// just gets its size and styles.
void CDataFilterDlg::initStyle()
{
    resize(dialogWidth, dialogHeight);
    doneButton->move((dialogWidth - doneButton->width()) / 2, dialogHeight - 30);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(conditionTree, DLG_EDITOR, WT_TREE);
    style->setWidgetStyle(filterList, DLG_EDITOR, WT_LIST);
    for (QPushButton* b : {newButton, deleteButton, renameButton, delElemButton, addGroupButton, applyButton, addButton})
        style->setWidgetStyle(b, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(doneButton, DLG_EDITOR, WT_OK_BUTTON);
    for (QComboBox* box : {connectorBox, fieldBox, opBox})
        style->setWidgetStyle(box, DLG_EDITOR, WT_COMBO);
    style->setWidgetStyle(valueEdit, DLG_EDITOR, WT_EDIT);
    style->setWidgetStyle(caseCheck, DLG_EDITOR, WT_CHECKBOX);

    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(translator->t(QStringLiteral("Filter Editor")));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    placeSettingsDialog(host, dialogWidth, dialogHeight);
}

void CDataFilterDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

// Keeps Done centred, 30 pixels above the bottom edge, at any size.
void CDataFilterDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    doneButton->move((width() - doneButton->width()) / 2, height() - 30);
}

// Rows 0 and 1 are None and Search, so row 3 is named filter 1. No selection (row -1) and rows
// past the vector's end also give -1.
int CDataFilterDlg::chosenFilter() const
{
    const int row = filterList->currentRow();
    if (row < 2 || row - 2 >= dataFile->doc.filters.size())
        return -1;
    return row - 2;
}

// The index is read back from the item's data and checked against the current conditions, so an
// item whose index has gone out of range gives -1.
int CDataFilterDlg::chosenCondition() const
{
    const int filter = chosenFilter();
    QTreeWidgetItem* item = conditionTree->currentItem();
    if (filter < 0 || !item)
        return -1;
    bool ok = false;
    const int index = item->data(0, Qt::UserRole).toInt(&ok);
    if (!ok || index < 0 || index >= dataFile->doc.filters.at(filter).conditions.size())
        return -1;
    return index;
}

// Signals are blocked while the list is refilled, so clear and addItem do not call updateTree for
// every row in between. Choosing row 0 afterwards always drops any earlier choice back to None.
void CDataFilterDlg::updateList()
{
    filterList->blockSignals(true);
    filterList->clear();
    filterList->addItem(translator->t(QStringLiteral("None")));
    filterList->addItem(translator->t(QStringLiteral("Search")));
    for (const CDataFile::sFilter& filter : qAsConst(dataFile->doc.filters))
        filterList->addItem(filter.name);
    filterList->blockSignals(false);
    filterList->setCurrentRow(0);
    // The row may already have been 0, which emits nothing: refill the conditions regardless.
    OnFilterItemChanged();
}

// Requires a chosen filter and a valid index; updateTree guarantees both. Index 0 has no connector
// because nothing comes before it. For example, condition 1 with connector code 1, operator code
// 3, field "Title" and value abc reads: OR "Title" Contains "abc", using the boxes' translated
// captions.
QString CDataFilterDlg::conditionText(int index) const
{
    const CDataFile::sFormulaElement& c = dataFile->doc.filters.at(chosenFilter()).conditions.at(index);
    const QChar quote(0x22);
    // A condition left behind by a removed field still gets a line of its own.
    const QString title = c.field >= 0 && c.field < dataFile->doc.fields.size()
                              ? dataFile->doc.fields.at(c.field).title
                              : QStringLiteral("?");
    QString line;
    if (index > 0)
        line += connectorBox->itemText(flopToID(c.connector)) + QLatin1Char(' ');
    line += quote + title + quote + QLatin1Char(' ');
    line += opBox->itemText(opToID(c.op)) + QLatin1Char(' ');
    line += quote + c.value + quote;
    return line;
}

// Each item stores its position i. No item is current after the rebuild, so the edit boxes keep
// what they held, and Apply and the condition Delete stay off until a condition is clicked.
void CDataFilterDlg::updateTree()
{
    conditionTree->blockSignals(true);
    conditionTree->clear();
    const int filter = chosenFilter();
    if (filter >= 0) {
        const int count = dataFile->doc.filters.at(filter).conditions.size();
        for (int i = 0; i < count; ++i) {
            auto* item = new QTreeWidgetItem(conditionTree);
            item->setText(0, conditionText(i));
            item->setData(0, Qt::UserRole, i);
        }
    }
    conditionTree->setCurrentItem(nullptr);
    conditionTree->clearSelection();
    conditionTree->blockSignals(false);
    updateState();
}

// Add needs only a chosen filter, while Apply and the condition Delete also need a chosen
// condition. The filter buttons are off on the None and Search rows.
void CDataFilterDlg::updateState()
{
    const bool named = chosenFilter() >= 0;
    const bool condition = chosenCondition() >= 0;
    // Without a field to compare, a condition would name a field that does not exist.
    const bool haveField = fieldBox->count() > 0;
    deleteButton->setEnabled(named);
    renameButton->setEnabled(named);
    addButton->setEnabled(named && haveField);
    applyButton->setEnabled(condition && haveField);
    delElemButton->setEnabled(condition);
}

void CDataFilterDlg::OnExit()
{
    if (QWidget* host = parentWidget())
        host->close();
}

// Copies the chosen condition into the boxes. If its field has no entry in fieldBox (removed, or
// not comparable), the field box keeps its current choice. A null current item, as after a clear,
// only refreshes the buttons.
void CDataFilterDlg::OnItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    const int filter = chosenFilter();
    if (filter >= 0 && current) {
        const int index = chosenCondition();
        if (index >= 0) {
            const CDataFile::sFormulaElement& c = dataFile->doc.filters.at(filter).conditions.at(index);
            const int fieldEntry = fieldBox->findData(c.field);
            if (fieldEntry >= 0)
                fieldBox->setCurrentIndex(fieldEntry);
            opBox->setCurrentIndex(opToID(c.op));
            connectorBox->setCurrentIndex(flopToID(c.connector));
            valueEdit->setText(c.value);
            caseCheck->setChecked(c.caseSensitive);
        }
    }
    updateState();
}

void CDataFilterDlg::OnFilterItemChanged()
{
    updateTree();
}

// A nonzero dialog result or an empty name cancels. The new filter has no conditions. Because
// updateList returns the list to None, the new filter is not chosen afterwards.
void CDataFilterDlg::OnNew()
{
    QString name;
    if (CInfoDlgWin::showReqFilterNameDlg(settings, name, this) != 0 || name.isEmpty())
        return;
    CDataFile::sFilter filter;
    filter.name = name;
    dataFile->doc.filters.append(filter);
    updateList();
}

// updateList resets the row to None, so the row is set back to filter + 2. That keeps the renamed
// filter chosen and refills its conditions.
void CDataFilterDlg::OnRenameFolter()
{
    const int filter = chosenFilter();
    if (filter < 0)
        return;
    QString name = dataFile->doc.filters.at(filter).name;
    if (CInfoDlgWin::showEnterNameDlg(settings, name, this) != 0 || name.isEmpty())
        return;
    dataFile->doc.filters[filter].name = name;
    updateList();
    filterList->setCurrentRow(filter + 2);
}

void CDataFilterDlg::OnDelete()
{
    const int filter = chosenFilter();
    if (filter < 0)
        return;
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")),
                                       translator->t(QStringLiteral("Do you want to delete selected Filter?")),
                                       settings, this)
        != 0)
        return;
    // The question ran an event loop: take the row again rather than trust the earlier one.
    if (chosenFilter() != filter)
        return;
    // Later filters shift down by one. The list is rebuilt and returns to None.
    dataFile->doc.filters.remove(filter);
    updateList();
}

// The new condition goes right after the chosen one, or at the end if none is chosen. For example,
// with [A, B, C] and B chosen, the result is [A, B, new, C].
void CDataFilterDlg::OnAddElem()
{
    const int filter = chosenFilter();
    if (filter < 0 || fieldBox->count() == 0)
        return;
    CDataFile::sFormulaElement c;
    c.field = fieldBox->currentData().toInt();
    c.op = idToOp(opBox->currentIndex());
    c.connector = idToFlop(connectorBox->currentIndex());
    c.value = valueEdit->text();
    c.caseSensitive = caseCheck->isChecked();
    QVector<CDataFile::sFormulaElement>& conditions = dataFile->doc.filters[filter].conditions;
    const int after = chosenCondition();
    if (after >= 0)
        conditions.insert(after + 1, c);
    else
        conditions.append(c);
    updateTree();
}

void CDataFilterDlg::OnAddGroup()
{
}

// Like OnDelete, both indices are taken again after the question, because its event loop may have
// changed the selection.
void CDataFilterDlg::OnDelElem()
{
    const int filter = chosenFilter();
    const int index = chosenCondition();
    if (filter < 0 || index < 0)
        return;
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")),
                                       translator->t(QStringLiteral("Do you want to delete selected Equation?")),
                                       settings, this)
        != 0)
        return;
    if (chosenFilter() != filter || chosenCondition() != index)
        return;
    dataFile->doc.filters[filter].conditions.remove(index);
    updateTree();
}

// Overwrites the chosen condition in place through a reference. The tree rebuild then leaves no
// condition chosen, so a second Apply needs the condition to be clicked again.
void CDataFilterDlg::OnUpdateElem()
{
    const int filter = chosenFilter();
    const int index = chosenCondition();
    if (filter < 0 || index < 0 || fieldBox->count() == 0)
        return;
    CDataFile::sFormulaElement& c = dataFile->doc.filters[filter].conditions[index];
    c.field = fieldBox->currentData().toInt();
    c.op = idToOp(opBox->currentIndex());
    c.connector = idToFlop(connectorBox->currentIndex());
    c.caseSensitive = caseCheck->isChecked();
    c.value = valueEdit->text();
    updateTree();
}

// The filter widget fills the host from its top-left corner; the host is prepared by
// ASCreateWindow before the child exists.
CDataFilterDlgWin::CDataFilterDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    filterDlg = new CDataFilterDlg(file, settings, this);
    filterDlg->move(0, 0);
}
