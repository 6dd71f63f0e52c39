// The structure editor's page and field commands. They change the working copy only; the
// collection sees it when "Ok" applies it.

#include "ctmpleditor.h"

#include "appsettings.h"
#include "fieldusage.h"
#include "infodlg.h"
#include "menutext.h"
#include "modalseam.h"
#include "tefielddlg.h"
#include "tepage.h"
#include "tepagedlg.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

namespace {

// These fields belong on the first page, where the entry dialog looks for them.
const QStringList unmovableIds = {QStringLiteral("images"), QStringLiteral("title"), QStringLiteral("authors")};

// pageName collapses runs of whitespace and keeps at most 32 characters: "  My   page " becomes
// "My page".
constexpr int pageNameLength = 32;

// A new field's area on the grid, in cells: a title two rows high and, two rows below its top, an
// editor three rows high.
constexpr int spotColumns = 16;
constexpr int spotRows = 5;

QString pageName(const QString& typed)
{
    return typed.simplified().left(pageNameLength);
}

QIcon rowIcon(const QListWidgetItem* row)
{
    // A null row yields an empty icon.
    return row ? row->data(Qt::DecorationRole).value<QIcon>() : QIcon();
}

} // namespace

void CTmplEditor::refreshAfterChange()
{
    // A negative index rebuilds the canvas for the combo's page.
    OnPageChanged(-1);
    // The field list is rebuilt after the canvas, and updateFieldsSel then points the row at the
    // selection, which is empty, so row 0 is chosen.
    updateFields();
    updateFieldsSel();
}

QStringList CTmplEditor::selectedIds() const
{
    // A field whose title and editor boxes are both selected appears once, in box order.
    QStringList ids;
    for (int index : getSelected()) {
        if (!ids.contains(items.at(index)->fieldId))
            ids.append(items.at(index)->fieldId);
    }
    return ids;
}

QPoint CTmplEditor::findFreeSpot() const
{
    // The row and column limits keep the whole 16 x 5 area on the 8-pixel grid of the canvas: 64 +
    // 16 = 80 cells is 640 pixels of 657, and 61 + 5 = 66 rows is 528 pixels of 530.
    for (int row = 0; row <= 61; ++row) {
        for (int column = 0; column <= 64; ++column) {
            bool free = true;
            for (const CTEPageItem* box : qAsConst(items)) {
                const QRect g = box->geometry();
                // Boxes are converted to cells by truncating division. A box under 8 pixels in
                // width or height would be zero cells wide or high, so it is skipped.
                if (g.width() < 8 || g.height() < 8)
                    continue;
                // A box at pixels (0, 0) sized 128 x 40 covers cells 0 to 15 and rows 0 to 4, so
                // column 16 of row 0 is the first free spot, because touching edges do not
                // intersect.
                if (rectIntersects(column, row, spotColumns, spotRows, g.x() / 8, g.y() / 8, g.width() / 8,
                                   g.height() / 8)) {
                    free = false;
                    break;
                }
            }
            if (free)
                return QPoint(column, row);
        }
    }
    return QPoint(0, 0);
}

void CTmplEditor::OnLoadPagesMenuList()
{
    // Deleting the old actions also drops their connections before new ones are made, one per page
    // with its index as data.
    qDeleteAll(pageActions);
    pageActions.clear();
    movePageMenu->clear();
    for (int i = 0; i < workPages.size(); ++i) {
        auto* action = new QAction(menuText(workPages.at(i).name), pageActionGroup);
        action->setCheckable(true);
        action->setData(i);
        movePageMenu->addAction(action);
        pageActions.append(action);
        connect(action, &QAction::triggered, this, &CTmplEditor::OnMoveSelectedTopage);
    }
}

void CTmplEditor::OnMoveSelectedTopage()
{
    // The target page is found from the checked action, not from the signal's sender.
    int target = -1;
    for (int i = 0; i < pageActions.size(); ++i) {
        if (pageActions.at(i)->isChecked()) {
            target = i;
            break;
        }
    }
    if (target < 0)
        return;
    // Unchecked again, so that the same page can be chosen next time.
    pageActions.at(target)->setChecked(false);

    const QStringList ids = selectedIds();
    for (const QString& id : ids) {
        const int j = CDataFile::indexByFieldID(&workFields, id);
        // Fields in unmovableIds stay on their page, and page numbers are stored 1-based.
        if (j >= 0 && !unmovableIds.contains(id))
            workFields[j].page = target + 1;
    }
    // A changed index rebuilds the canvas for the target page and clears the selection; the moved
    // fields' boxes are then selected again.
    pageCombo->setCurrentIndex(target);
    for (CTEPageItem* box : qAsConst(items)) {
        if (ids.contains(box->fieldId))
            box->setSelected(true);
    }
    updateFieldsSel();
}

void CTmplEditor::OnAddPage()
{
    // Matches updateStates: no page is added once maxPages exist.
    if (pageCombo->count() > maxPages - 1)
        return;
    CTEPageDlgWin win(collection, settings, this);
    CTEPageDlg* dlg = win.pageDlg;
    dlg->titleEdit->setText(translator->t(QStringLiteral("Add On")));
    for (int k = 0; k < pageIcons.size(); ++k)
        new QListWidgetItem(pageIcons.at(k).icon,
                            translator->t(QStringLiteral("Icon")) + QLatin1Char(' ') + QString::number(k + 1),
                            dlg->iconList);
    // The last icon is preselected, and a result other than 0 leaves the working copy unchanged.
    dlg->iconList->setCurrentRow(dlg->iconList->count() - 1);
    CModalSeam::exec(&win);
    if (dlg->result != 0)
        return;

    CDataFile::sentryform page;
    page.name = pageName(dlg->titleEdit->text());
    const QListWidgetItem* row = dlg->iconList->currentItem();
    // With no current row, the first icon is used; with an empty list the page gets an empty icon.
    if (!row && dlg->iconList->count() > 0)
        row = dlg->iconList->item(0);
    page.icon = rowIcon(row);
    workPages.append(page);

    updatePagesList();
    pageCombo->setCurrentIndex(pageCombo->count() - 1);
    refreshAfterChange();
}

void CTmplEditor::OnEditPage()
{
    const int index = pageCombo->currentIndex();
    if (index < 0 || index >= workPages.size())
        return;
    CDataFile::sentryform& page = workPages[index];
    CTEPageDlgWin win(collection, settings, this);
    CTEPageDlg* dlg = win.pageDlg;
    dlg->titleEdit->setText(page.name);
    // Row 0 offers the page's present icon and is preselected, so accepting without a choice keeps
    // it.
    new QListWidgetItem(page.icon, translator->t(QStringLiteral("Current")), dlg->iconList);
    for (int k = 0; k < pageIcons.size(); ++k)
        new QListWidgetItem(pageIcons.at(k).icon,
                            translator->t(QStringLiteral("Icon")) + QLatin1Char(' ') + QString::number(k + 1),
                            dlg->iconList);
    dlg->iconList->setCurrentRow(0);
    CModalSeam::exec(&win);
    if (dlg->result != 0)
        return;

    page.name = pageName(dlg->titleEdit->text());
    if (const QListWidgetItem* row = dlg->iconList->currentItem())
        page.icon = rowIcon(row);

    updatePagesList();
    pageCombo->setCurrentIndex(index);
    // setCurrentIndex emits nothing when the index is unchanged, so OnPageChanged is called
    // directly to clear the selection and refresh the buttons.
    OnPageChanged(index);
    updateFields();
    updateFieldsSel();
}

void CTmplEditor::OnDelPage()
{
    const int index = pageCombo->currentIndex();
    // Index 0 is refused, so the first page always stays.
    if (index <= 0 || index >= workPages.size())
        return;
    const int deleted = index + 1;
    // The page's fields go with it, and with them their values in every item once the editor
    // applies: the user sees which before saying yes.
    QStringList going;
    QStringList goingIds;
    for (const CDataFile::sdtype& field : qAsConst(workFields)) {
        if (field.page == deleted) {
            going << CFieldUsage::describe(collection, field, translator);
            goingIds << field.fieldID;
        }
    }
    QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                   + translator->t(QStringLiteral("Do You want to delete selected item?")) + QStringLiteral("\r\n")
                   + workPages.at(index).name;
    text += questionLine("Fields deleted with the page, with their values:", going);
    text += formulasReadingLine(goingIds);
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this) != 0)
        return;

    // Fields on the page are marked -1 and removed, and fields on later pages move down one:
    // deleting page 3 of 5 turns pages 4 and 5 into 3 and 4.
    for (CDataFile::sdtype& field : workFields) {
        if (field.page == deleted)
            field.page = -1;
        else if (field.page > deleted)
            --field.page;
    }
    workFields.erase(std::remove_if(workFields.begin(), workFields.end(),
                                    [](const CDataFile::sdtype& field) { return field.page == -1; }),
                     workFields.end());
    workPages.remove(index);

    updatePagesList();
    refreshAfterChange();
}

bool CTmplEditor::runFieldDialog(CDataFile::sdtype& field, const QList<int>& types, bool newId)
{
    CTEFieldDlgWin win(collection, settings, this);
    CTEFieldDlg* dlg = win.fieldDlg;
    // The dialog edits a copy of `field` and sees the working fields. usedIds is filled only when
    // a new ID is chosen, and the ID edit is enabled only after init.
    dlg->typeList = types;
    dlg->field = field;
    dlg->fields = &workFields;
    if (newId) {
        for (const CDataFile::sdtype& work : qAsConst(workFields))
            dlg->usedIds.append(work.fieldID);
    }
    dlg->init();
    if (newId) {
        dlg->idEdit->setEnabled(true);
        dlg->setFieldsData();
    }
    CModalSeam::exec(&win);
    if (dlg->result != 0)
        return false;
    field = dlg->field;
    return true;
}

QString CTmplEditor::formulasReadingLine(const QStringList& goingIds)
{
    // Only fields the collection has: a formula never read a field added in this run.
    QStringList ids;
    // Fields leaving the working copy are excluded from `staying`, so only formulas in fields that
    // remain are reported.
    for (const QString& id : goingIds) {
        if (collection->indexByFieldID(id) >= 0)
            ids << id;
    }
    QVector<CDataFile::sdtype> staying;
    for (const CDataFile::sdtype& field : qAsConst(workFields)) {
        if (!goingIds.contains(field.fieldID))
            staying << field;
    }
    return questionLine("Formula fields that use a deleted field:",
                        CFieldUsage::describeFormulasUsing(collection, staying, ids, translator));
}

void CTmplEditor::finishNewField(bool accepted, CDataFile::sdtype field)
{
    if (accepted) {
        // The new field is appended last, so after the rebuild its two boxes come last on the page
        // when it is on the shown page.
        field.reservedText1.clear();
        workFields.append(field);
    }
    refreshAfterChange();
    // The new field's boxes come last on its page: its title and its editor.
    if (items.size() > 1) {
        const int last = items.size() - 1;
        selItem(last, true);
        items.at(last - 1)->setSelected(true);
    }
}

void CTmplEditor::OnAddField()
{
    if (pageCombo->currentIndex() < 0)
        return;
    CDataFile::sdtype field;
    field.type = CDataFile::ET_STRING;
    field.fieldID = QStringLiteral("custom");
    field.gridPos = 0;
    field.fieldClass = 1;
    field.page = pageCombo->currentIndex() + 1;
    const QPoint spot = findFreeSpot();
    // With spot (16, 0), titlePos is 16 and editorPos is 16 | (2 << 8) = 528: the editor starts
    // two rows below the title, under the title's two rows.
    field.titlePos = spot.x() | (spot.y() << 8);
    field.editorPos = spot.x() | ((spot.y() + 2) << 8);
    field.titleSize = 16 | (2 << 8);
    field.editorSize = 16 | (3 << 8);
    field.gridWidth = 80;
    field.gridColumn = 1;
    field.fieldCode = 100;
    field.cardGroup = 1000000;

    QList<int> types = typeList;
    if (field.type == CDataFile::ET_AUTHORS)
        types.append(CDataFile::ET_AUTHORS);
    const bool accepted = runFieldDialog(field, types, true);
    finishNewField(accepted, field);
}

void CTmplEditor::OnCopyField()
{
    const int index = currentWorkField();
    if (index < 0 || index >= workFields.size())
        return;
    updatePagesList();

    // The copy keeps every property of the source, including its ID. The dialog then asks for an
    // ID not yet used among the working fields, and only the positions move to a free spot.
    CDataFile::sdtype field = workFields.at(index);
    const QPoint spot = findFreeSpot();
    field.titlePos = spot.x() | (spot.y() << 8);
    field.editorPos = spot.x() | ((spot.y() + 2) << 8);

    QList<int> types = typeList;
    if (field.type == CDataFile::ET_IMAGELIST || field.type == CDataFile::ET_AUTHORS) {
        // The Type box is locked for these fields; each type is offered once.
        for (int type : {int(CDataFile::ET_IMAGELIST), int(CDataFile::ET_AUTHORS)}) {
            if (!types.contains(type))
                types.append(type);
        }
    }
    const bool accepted = runFieldDialog(field, types, true);
    finishNewField(accepted, field);
}

void CTmplEditor::OnEditField()
{
    const int index = currentWorkField();
    if (index < 0 || index >= workFields.size())
        return;
    // The field is edited as a copy, written back only when the dialog ends with "Ok", and its ID
    // stays as it is.
    CDataFile::sdtype field = workFields.at(index);
    QList<int> types = typeList;
    if (field.type == CDataFile::ET_AUTHORS)
        types.append(CDataFile::ET_AUTHORS);
    if (runFieldDialog(field, types, false))
        workFields[index] = field;
    refreshAfterChange();
}

void CTmplEditor::OnDelField()
{
    const QStringList ids = selectedIds();
    // Their values go with them in every item once the editor applies: the user sees which.
    QStringList going;
    QStringList goingIds;
    for (const QString& id : ids) {
        // Protected fields are left out of the question and are not removed.
        const int j = CDataFile::indexByFieldID(&workFields, id);
        if (j >= 0 && !protectedIds.contains(id)) {
            going << CFieldUsage::describe(collection, workFields.at(j), translator);
            goingIds << id;
        }
    }
    QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                   + translator->t(QStringLiteral("Do You want to delete selected items?"));
    text += questionLine("Fields deleted with their values:", going);
    text += formulasReadingLine(goingIds);
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this) != 0)
        return;
    for (const QString& id : ids) {
        // Each index is looked up again because every removal shifts the later fields.
        const int j = CDataFile::indexByFieldID(&workFields, id);
        if (j >= 0 && !protectedIds.contains(id))
            workFields.remove(j);
    }
    refreshAfterChange();
}

void CTmplEditor::OnApplyField()
{
}
