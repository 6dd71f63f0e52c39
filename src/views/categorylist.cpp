/*
 * Builds the category pane: a field button that opens a menu of the collection's Category, Fixed
 * Category and Tags fields, two buttons that expand or collapse every value, and a tree over a
 * CCategoryModel. updateMenu rebuilds the menu actions and checks one of them. OnCatChange then
 * rebuilds the model for the checked field, reopens the values that expandState marks, and lets
 * restoreChoice highlight or drop the current choice. Clicks go through OnItemChanged, which
 * records chosenField, chosenValue and chosenItemNumber and emits itemSelected. Menu position k
 * stands for the k-th category-type field in both updateMenu and OnCatChange, so both loops must
 * filter fields with isCategoryType.
 */
#include "categorylist.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorymodel.h"
#include "datafile.h"
#include "menutext.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeView>

namespace {

// Markers kept in expandState per value text. OnCatChange reopens only values marked expandWord,
// so a collapseWord mark and no mark at all have the same effect there.
const QString expandWord = QStringLiteral("expand");
const QString collapseWord = QStringLiteral("collapse");

// These are the field types the pane can group by. Both the menu builder and the field lookup
// filter with it, which keeps menu positions and field indices in step.
bool isCategoryType(int type)
{
    return type == CDataFile::ET_CATEGORY || type == CDataFile::ET_FIXEDCATEGORY || type == CDataFile::ET_TAGS;
}

} // namespace

CCategoryList::CCategoryList(CAppSettings* settings_, QWidget* parent)
    : QWidget(parent)
    , settings(settings_)
    , translator(settings_->translator)
{
    tree = new QTreeView(this);
    tree->header()->hide();
    tree->setUniformRowHeights(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model = new CCategoryModel(this);
    tree->setModel(model);
    // Only the first column is shown; the others carry what a click needs. A reset forgets
    // the header's section states, so they are set again after each one.
    auto showFirstColumnOnly = [this] {
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < CCategoryModel::ColumnCount; ++column)
            tree->setColumnHidden(column, true);
    };
    showFirstColumnOnly();
    connect(model, &QAbstractItemModel::modelReset, this, showFirstColumnOnly);

    fieldButton = new QPushButton(this);
    fieldButton->setToolTip(translator->t(QStringLiteral("Category")));
    expandButton = new QToolButton(this);
    expandButton->setToolTip(translator->t(QStringLiteral("Expand All")));
    collapseButton = new QToolButton(this);
    collapseButton->setToolTip(translator->t(QStringLiteral("Collapse All")));
    // The menu is not attached to the button; OnSort pops it up by hand under the button.
    fieldMenu = new QMenu(QStringLiteral("Sort"), this);
    // The exclusive group lets checkedAction name at most one field. updateMenu replaces the group
    // on each rebuild.
    fieldGroup = new QActionGroup(this);
    fieldGroup->setExclusive(true);

    // A click on any column is forwarded to OnItemChanged, which ignores the column.
    connect(tree, &QTreeView::clicked, this, [this](const QModelIndex& entry) { OnItemChanged(entry, entry.column()); });
    connect(tree, &QTreeView::doubleClicked, this, &CCategoryList::signalItemDoubleClicked);
    // Expand and collapse of value entries are recorded by value text, so a rebuild under other
    // filters reopens the same values.
    connect(tree, &QTreeView::expanded, this, &CCategoryList::slotSaveExpandState);
    connect(tree, &QTreeView::collapsed, this, &CCategoryList::slotSaveCollapseState);
    connect(fieldButton, &QPushButton::clicked, this, &CCategoryList::OnSort);
    connect(expandButton, &QToolButton::clicked, this, &CCategoryList::slotExpandAll);
    connect(collapseButton, &QToolButton::clicked, this, &CCategoryList::slotCollapseAll);
}

void CCategoryList::updateCategory(CDataFile* file)
{
    collection = file;
}

// The checked action's text and position are saved before the actions are destroyed. The new menu
// keeps that choice only when the same position shows the same text: a field inserted before it
// shifts it, and the first field is chosen instead. A menuIndex of 5 with three fields picks the
// third. OnCatChange runs once at the end in every case, so with no category field the tree shows
// only the root.
void CCategoryList::updateMenu(CDataFile* file, int menuIndex)
{
    collection = file;

    QString rememberedText;
    int rememberedIndex = -1;
    if (QAction* checked = fieldGroup->checkedAction()) {
        rememberedText = checked->text();
        rememberedIndex = fieldActions.indexOf(checked);
    }

    for (QAction* action : qAsConst(fieldActions)) {
        disconnect(action, nullptr, this, nullptr);
        fieldMenu->removeAction(action);
    }
    fieldActions.clear();
    fieldTitles.clear();
    fieldIds.clear();
    // The group owns the actions.
    delete fieldGroup;
    fieldGroup = new QActionGroup(this);
    fieldGroup->setExclusive(true);

    if (collection) {
        for (const CDataFile::sdtype& field : qAsConst(collection->doc.fields)) {
            if (!isCategoryType(field.type))
                continue;
            fieldTitles.append(field.title);
            fieldIds.append(field.fieldID);
            auto* action = new QAction(menuText(field.title), fieldGroup);
            action->setCheckable(true);
            fieldMenu->addAction(action);
            fieldActions.append(action);
            connect(action, &QAction::triggered, this, &CCategoryList::OnCatChange);
        }
    }

    // A renamed or moved field no longer matches: the first field is chosen instead.
    QAction* chosen = fieldActions.value(0);
    if (rememberedIndex >= 0 && rememberedIndex < fieldActions.size()
        && fieldActions.at(rememberedIndex)->text() == rememberedText)
        chosen = fieldActions.at(rememberedIndex);
    if (menuIndex >= 0 && !fieldActions.isEmpty())
        chosen = fieldActions.at(qMin(menuIndex, fieldActions.size() - 1));
    if (chosen)
        chosen->setChecked(true);
    OnCatChange();
}

// Maps the checked menu position back to a field index by counting category-type fields. With
// fields [Text, Category, Tags], menu position 1 is field 2. With nothing checked, the button text
// and the chosen ids are cleared and the model shows only "All". After the rebuild the root is
// opened, then each value whose text expandState marks expandWord.
void CCategoryList::OnCatChange()
{
    // Each rebuild counts as a change of the collection's view.
    if (collection)
        collection->local.modified.set();

    int field = -1;
    QAction* checked = fieldGroup->checkedAction();
    const int menuIndex = checked ? fieldActions.indexOf(checked) : -1;
    if (menuIndex >= 0) {
        fieldButton->setText(checked->text());
        chosenFieldId = fieldIds.value(menuIndex);
        chosenMenuIndex = menuIndex;
        if (collection) {
            int seen = 0;
            for (int i = 0; i < collection->doc.fields.size(); ++i) {
                if (!isCategoryType(collection->doc.fields.at(i).type))
                    continue;
                if (seen++ == menuIndex) {
                    field = i;
                    break;
                }
            }
        }
    } else {
        fieldButton->setText(QString());
        chosenFieldId.clear();
        chosenMenuIndex = -1;
    }

    const QString all = translator->t(QStringLiteral("All"));
    if (field < 0)
        model->clear(all);
    else
        model->rebuild(collection, field, all, translator->t(QStringLiteral("Uncategorized")));

    const QModelIndex root = model->rootIndex();
    // The root must be expanded explicitly, or its values would stay hidden.
    tree->expand(root);
    for (int v = 0; v < model->rowCount(root); ++v) {
        const QModelIndex value = model->index(v, 0, root);
        if (expandState.value(model->plainText(value)) == expandWord)
            tree->expand(value);
    }
    // The new field is passed so that a choice made under another field can be recognised and
    // dropped.
    restoreChoice(field);
}

// Looks for the value entry whose choice equals chosenValue; an empty value matches
// "Uncategorized". For an item choice, it fetches that value's entries and searches them for
// chosenItemNumber. The value is expanded only when the item is found; otherwise the value entry
// itself is highlighted. With no match, found stays invalid and ClearAndSelect leaves nothing
// selected.
void CCategoryList::restoreChoice(int field)
{
    if (chosenField < 0)
        return;
    if (field != chosenField) {
        // The grid would stay restricted by a field the tree no longer shows.
        clearChoice();
        return;
    }
    const QModelIndex root = model->rootIndex();
    QModelIndex found;
    for (int v = 0; v < model->rowCount(root) && !found.isValid(); ++v) {
        const QModelIndex value = model->index(v, 0, root);
        if (model->choice(value) != chosenValue)
            continue;
        found = value;
        if (chosenItemNumber < 0)
            break;
        // Item entries are made when their value is first opened.
        if (model->canFetchMore(value))
            model->fetchMore(value);
        for (int i = 0; i < model->rowCount(value); ++i) {
            const QModelIndex item = model->index(i, 0, value);
            if (model->itemNumber(item) == chosenItemNumber) {
                tree->expand(value);
                found = item;
                break;
            }
        }
    }
    // Highlighting only: the choice and the grid stay as they are, and no click is simulated.
    // A value that no shown item has any more has no entry to highlight; the choice still holds.
    tree->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
    if (found.isValid())
        tree->scrollTo(found);
}

// Value and item entries record the choice. The field index comes from chosenFieldId at click
// time, so it follows the field's current position in the collection, or is -1 without a
// collection. The root, an invalid index or an index of another model clears the choice. Both
// paths emit itemSelected, with the item number or -1.
void CCategoryList::OnItemChanged(const QModelIndex& entry, int)
{
    const CCategoryModel::Kind kind = model->kind(entry);
    if (kind == CCategoryModel::ValueEntry || kind == CCategoryModel::ItemEntry) {
        chosenField = collection ? collection->indexByFieldID(chosenFieldId) : -1;
        chosenValue = model->choice(entry);
        chosenItemNumber = kind == CCategoryModel::ItemEntry ? model->itemNumber(entry) : -1;
        emit itemSelected(chosenItemNumber);
        return;
    }
    chosenField = -1;
    chosenValue.clear();
    chosenItemNumber = -1;
    // The highlighted entry would claim a restriction that no longer holds.
    if (!entry.isValid())
        tree->setCurrentIndex(QModelIndex());
    emit itemSelected(-1);
}

void CCategoryList::clearChoice()
{
    // An invalid index takes the clearing branch, which also resets the tree's current entry and
    // emits itemSelected(-1).
    OnItemChanged(QModelIndex());
}

// Does nothing when there is no category field. expandState is emptied as the menu opens, so the
// tree built after the next choice opens no value.
void CCategoryList::OnSort()
{
    if (fieldActions.isEmpty())
        return;
    expandState.clear();
    styleFieldMenu();
    // The menu opens 31 pixels below the button's top-left corner.
    fieldMenu->popup(fieldButton->mapToGlobal(QPoint(0, 31)));
}

// Every value is marked expanded before the tree opens them, so later rebuilds reopen all of them
// too. With no values nothing happens.
void CCategoryList::slotExpandAll()
{
    if (model->valueCount() == 0)
        return;
    const QModelIndex root = model->rootIndex();
    for (int v = 0; v < model->valueCount(); ++v)
        expandState.insert(model->plainText(model->index(v, 0, root)), expandWord);
    // Every value's entries first, so the view lays the whole tree out once.
    model->fetchAll();
    tree->expandAll();
}

void CCategoryList::slotCollapseAll()
{
    if (model->valueCount() == 0)
        return;
    // collapseAll also closes the root, which is reopened so the values stay visible. Clearing
    // expandState then makes the next rebuild open no value.
    tree->collapseAll();
    tree->expand(model->rootIndex());
    expandState.clear();
}

// Only value entries are recorded; the root and item entries keep no state across rebuilds.
void CCategoryList::slotSaveExpandState(const QModelIndex& entry)
{
    if (model->kind(entry) == CCategoryModel::ValueEntry)
        expandState.insert(model->plainText(entry), expandWord);
}

void CCategoryList::slotSaveCollapseState(const QModelIndex& entry)
{
    if (model->kind(entry) == CCategoryModel::ValueEntry)
        expandState.insert(model->plainText(entry), collapseWord);
}

// Lays out a row of three controls 7 pixels from the top, with the tree below them. With
// sizeFactor 1 and width 200: side is 22, the field button is 150 wide at x 0, the expand button
// sits at 153, and the collapse button sits at 150+22+6 = 178, ending at 200. The tree starts at y
// 35 with height h − 36.
void CCategoryList::sizeUpdate()
{
    const double s = settings->sizeFactor;
    const int w = width();
    const int h = height();
    // The menu's font size follows sizeFactor, so its sheet is refreshed on resize as well as
    // before each popup.
    styleFieldMenu();
    const int side = int(22 * s);
    fieldButton->setGeometry(0, 7, int(w - 44 * s - 6), side);
    expandButton->setGeometry(fieldButton->width() + 3, 7, side, side);
    collapseButton->setGeometry(int(fieldButton->width() + 22 * s + 6), 7, side, side);
    tree->setGeometry(0, int(22 * s + 13), w, int(h - 22 * s - 14));
}

void CCategoryList::styleFieldMenu()
{
    // The menu is a window of its own, yet it takes the pane's sheet: white text on a see-through
    // background, which the screen shows as black or as whatever lies under the menu. It gets
    // a menu's colours in the current theme, and the pane's font size.
    const QString sheet = settings->style->updateColor(
                              QStringLiteral("QMenu::item:selected { color: #000000; background: #8fbae7; }\n"
                                             "QMenu { color: #000000; background: #ffffff; border: 1px solid #777777; "))
                          + QStringLiteral("font-size: ") + QString::number(12 * settings->sizeFactor, 'g', 6)
                          + QStringLiteral("px; }");
    // Setting a sheet restyles the widget, so an unchanged sheet is not set again.
    if (fieldMenu->styleSheet() != sheet)
        fieldMenu->setStyleSheet(sheet);
}

// A plain QWidget subclass paints no style-sheet background unless it draws PE_Widget itself; this
// lets the pane's sheet colour it.
void CCategoryList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CCategoryList::resizeEvent(QResizeEvent*)
{
    sizeUpdate();
}
