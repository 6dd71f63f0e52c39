/*
 * Qt Test cases that drive the collection's template editor command from start to finish. The
 * Template fixture builds a seven-field coin collection with one saved filter that is also active,
 * a category pane, a quick search and a sorted grid. Its `run` installs a modal hook that drives
 * the editor dialog and answers every question with Ok. Each case then checks the in-memory bytes
 * (`inMemory`), the bytes on disk, the field structure (`structureOf`), grid headers and formula
 * totals. Most cases check again after saveAndReopen, so an applied edit must survive the file
 * round trip. A hook must be reset once its command returns, and cleanup also resets it after
 * every test function.
 */
#include "../structure/structurefixture.h"
#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "categorylist.h"
#include "ctmpleditor.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "previewview.h"
#include "tagsdlg.h"
#include "tefielddlg.h"
#include "tepage.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Title, Year, Notes, Kind (Category), Metal (Tags), Price, Country (Category); a saved filter
// and the active one with a condition on Price and one on Notes; the category pane on Country,
// the quick search on Country, the grid sorted by Price descending.
struct Template : ZRTest::DocumentFixture {
    CDataFile* df = file();
    CCollector* c = collector;
    // Default member initialisers run in declaration order, so c is already set when this reads
    // the grid model the list widget fills.
    CGridModel* model = c->listWidget->gridModel;

    // Fields get ids one or two letters long; the formulas and lookups below use these ids ("p",
    // "y", "k", "c", "t").
    Template()
    {
        // Metal is the only Tags field; its item values below are lists (an empty list for the
        // Penny), which is why later questions count 2 items holding a Metal value.
        DF::sdtype metal = field(DF::ET_TAGS, QStringLiteral("m"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("t"), QStringLiteral("Title")),
                                      field(DF::ET_INTEGER, QStringLiteral("y"), QStringLiteral("Year")),
                                      field(DF::ET_TEXT, QStringLiteral("n"), QStringLiteral("Notes")),
                                      field(DF::ET_CATEGORY, QStringLiteral("k"), QStringLiteral("Kind")),
                                      metal,
                                      field(DF::ET_NUMBER, QStringLiteral("p"), QStringLiteral("Price")),
                                      field(DF::ET_CATEGORY, QStringLiteral("c"), QStringLiteral("Country"))};
        // gridPos starts at 1 so the grid shows the fields as columns in field order, all on the
        // single page "Main".
        for (int i = 0; i < fields.size(); ++i) {
            fields[i].gridPos = i + 1;
            fields[i].page = 1;
        }
        // Fields and the one form are set before open, so opening works on the finished structure.
        df->doc.fields = fields;
        df->doc.forms = {{QStringLiteral("Main"), QIcon()}};
        open(*df, folders.path(QStringLiteral("docs/Coins.zr")));
        df->fileName = QStringLiteral("Coins.zr");
        df->genLocalData();
        // Values follow field order: Title, Year, Notes, Kind, Metal, Price, Country. Only the
        // Eagle's notes ("Rome") contain "o", and Eagle (25) and Penny (12) have a Price above 10.
        addItem(*df, {"Eagle", 1900, "Rome", "gold coin", QVariantList{0}, 25.0, "USA"});
        addItem(*df, {"Dollar", 1921, "gift", "silver coin", QVariantList{1}, 5.0, "USA"});
        addItem(*df, {"Penny", 1950, "edge", "copper coin", QVariantList{}, 12.0, "UK"});

        // Condition fields are indexes into doc.fields (5 is Price, 2 is Notes), so any edit that
        // removes or moves a field must rewrite them.
        DF::sFilter filter;
        filter.name = QStringLiteral("Dear");
        DF::sFormulaElement onPrice;
        onPrice.op = DF::FO_GREATER;
        onPrice.field = 5;
        onPrice.value = QStringLiteral("10");
        DF::sFormulaElement onNotes;
        onNotes.connector = 3;
        onNotes.op = DF::FO_CONTAINS;
        onNotes.field = 2;
        onNotes.value = QStringLiteral("o");
        filter.conditions = {onPrice, onNotes};
        df->doc.filters = {filter};
        // In this suite filterMode n picks saved filter n-2: a later case pairs mode 3 with the
        // second filter and mode 4 with the third, so 2 makes "Dear" the active one.
        df->local.activeFilter = filter;
        df->local.filterMode = 2;
        // The stored quick-search field (Country at index 6) and the live search parameter are set
        // to the same index; the reference test checks that both move together.
        df->doc.options.insert(OptionKeys::fastSearchFieldId, QStringLiteral("6"));
        df->doc.options.insert(OptionKeys::fastSearchOp, QStringLiteral("3"));
        c->fastSearchParam.field = 6;
        // The card layouts as opening the collection leaves them.
        df->checkOldSetLay();
        // Fills df->layouts with the card layouts; newFieldReachesTheViews needs this list to be
        // non-empty.
        DF::loadLayTemplList(df, &df->layouts);

        // The pane's actions cover the fields it can group by, Kind, Metal and Country; index 2
        // picks Country, which after Kind is removed becomes index 1.
        c->categoryList->updateMenu(df);
        c->categoryList->fieldActions.at(2)->trigger();
        // The list is filled before sorting, so the sort acts on the three items. Column 5 is
        // Price, so the Eagle (25) comes first.
        c->UpdateList(false);
        c->listWidget->grid->sortByColumn(5, Qt::DescendingOrder);
        // Builds the entry form now so the reference test can see that applying the edit destroys
        // it.
        c->rebuildEntryDlg();
        c->updateControlStatus(false);
        // Cleared last, after all the setup calls, so a case can tell that only an applied edit
        // marks the collection modified.
        df->local.modified.clear();
    }

    // Runs the command with the editor answered by `edit`, which returns the button to press;
    // every question is answered Yes and kept in `asked`.
    void run(std::function<QPushButton*(CTmplEditor*)> edit)
    {
        // Stands in for each modal exec the command starts. Question boxes are recorded and
        // accepted, the editor window is handed to `edit`, and any other dialog returns -1 without
        // running.
        CModalSeam::hooks().exec = [this, edit](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                asked << box->infoDlg->textLabel->text();
                box->infoDlg->okButton->click();
                return 0;
            }
            auto* win = qobject_cast<CTmplEditorWin*>(dialog);
            if (!win)
                return -1;
            // Shown so the editor's widgets are visible before the callback clicks them.
            win->show();
            // A null button from the callback closes the window instead, the third way out of the
            // editor besides Ok and Cancel.
            if (QPushButton* button = edit(win->editor))
                button->click();
            else
                win->close();
            return 0;
        };
        // The command runs to completion through the hook; resetting straight after keeps the
        // lambda from answering dialogs later in the case.
        c->OnEditTemplate();
        CModalSeam::resetHooks();
    }

    // Question texts pile up over every run call on the same fixture; cases that expect one
    // question check its size.
    QStringList asked;

    // The grid's column titles as displayed, in column order; used to see that columns follow
    // added, removed and moved fields.
    QStringList headers() const
    {
        QStringList titles;
        for (int col = 0; col < model->columnCount(); ++col)
            titles << model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        return titles;
    }
};

} // namespace

class tst_EditTemplate : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function, so a hook left set by a failing QVERIFY that returned early
    // cannot answer dialogs in the next case.
    void cleanup() { CModalSeam::resetHooks(); }

    void entryRunsTheEditorOnAnOpenCollection();
    void editedAsAUserWould();
    void referencesFollowTheirFields();
    void newFieldReachesTheViews();
    void cancelChangesNothing();
    void deletedFieldDropsFilterConditions();
    void deletedPageNamesItsFields_data();
    void deletedPageNamesItsFields();
    void typeChangeNamesTheValuesItDrops_data();
    void typeChangeNamesTheValuesItDrops();
    void formulaResultsAreThoseOfTheNextOpen_data();
    void formulaResultsAreThoseOfTheNextOpen();
    void tagChoiceOnAChangedFieldIsCleared_data();
    void tagChoiceOnAChangedFieldIsCleared();
};

// Goes through the menu action rather than OnEditTemplate, checking that the action is enabled on
// an open collection and reaches the editor.
void tst_EditTemplate::entryRunsTheEditorOnAnOpenCollection()
{
    Template t;
    QVERIFY(t.c->actEditTemplate->isEnabled());
    bool ran = false;
    CModalSeam::hooks().exec = [&ran](QDialog* dialog) {
        // The `||` keeps ran true if other dialogs pass through after the editor. Closing every
        // dialog leaves the editor without applying anything.
        ran = ran || qobject_cast<CTmplEditorWin*>(dialog);
        dialog->close();
        return 0;
    };
    t.c->actEditTemplate->trigger();
    QVERIFY(ran);
    QVERIFY(!t.df->local.modified);
}

namespace {

// Serialises the whole collection into memory through the same save call used for files, so two
// snapshots can be compared byte for byte without touching disk.
QByteArray inMemory(CDataFile* file)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    file->save(out, QString(), QString(), false, true);
    return bytes;
}

// One line per field (id, type, page, title and editor positions, number of predefined values,
// flags), then the page names. Comparing the lists before and after a reopen shows that the
// structure survived the file.
QStringList structureOf(const CDataFile* file)
{
    QStringList lines;
    for (const DF::sdtype& field : file->doc.fields)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(field.fieldID)
                     .arg(field.type)
                     .arg(field.page)
                     .arg(field.titlePos)
                     .arg(field.editorPos)
                     .arg(field.values.size())
                     .arg(field.flags);
    for (const DF::sentryform& page : file->doc.forms)
        lines << page.name;
    return lines;
}

// Through the editor's own controls: "Price" from "Predefined" added on page 2, the "id" field
// dragged 16 px to the right, "code" (a String) made a Number; then the given button.
void editLikeAUser(CCollector* c, bool ok)
{
    // Question boxes are all accepted. Field dialogs come twice: first from Add, then from Edit on
    // "code". They are told apart by whether the id box is enabled.
    CModalSeam::hooks().exec = [ok](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            box->infoDlg->okButton->click();
            return 0;
        }
        if (auto* field = qobject_cast<CTEFieldDlgWin*>(dialog)) {
            CTEFieldDlg* dlg = field->fieldDlg;
            if (dlg->idEdit->isEnabled()) {
                // Row 8 of the predefined list is the field the checks below find under the id
                // "price2".
                dlg->predefinedList->setCurrentRow(8);
            } else {
                // typeList maps a type to its combo row, so the Number entry is chosen by index,
                // not by its text.
                dlg->typeBox->setCurrentIndex(dlg->typeList.indexOf(DF::ET_NUMBER));
            }
            dlg->okButton->click();
            return 0;
        }
        auto* win = qobject_cast<CTmplEditorWin*>(dialog);
        if (!win)
            return -1;
        win->show();
        CTmplEditor* ed = win->editor;
        // Combo index 1 is the second page, so the added field lands on page 2, as the check on
        // its page expects.
        ed->pageCombo->setCurrentIndex(1);
        ed->addFieldButton->click();

        // Back on the first page to find the "id" field's editor box. Title labels share its
        // fieldId and are skipped by isTitle.
        ed->pageCombo->setCurrentIndex(0);
        int idBox = -1;
        for (int i = 0; i < ed->items.size(); ++i) {
            if (ed->items.at(i)->fieldId == QLatin1String("id") && !ed->items.at(i)->isTitle)
                idBox = i;
        }
        // The press point is in the editor's coordinates: the canvas offset plus the centre of the
        // box inside it.
        const QPoint press = ed->canvas->pos() + ed->items.at(idBox)->geometry().center();
        QTest::mousePress(ed, Qt::LeftButton, Qt::NoModifier, press);
        // dragItems is filled by hand with the selection the press made, as a real drag start
        // would do, because no drag loop runs here.
        ed->dragItems = ed->getSelected();
        QMimeData data;
        data.setData(QStringLiteral("int/x-tm-item"), QByteArray());
        // The toolkit hands a drop only to the widget that took the drag when it entered.
        QDragEnterEvent enter(press, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ed, &enter);
        // The drop lands 16 px left of the press. The check below expects the box's editorPos to
        // fall by 2 and its titlePos to stay put.
        QDropEvent drop(press + QPoint(-16, 0), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ed, &drop);
        // Cleared so the release and later events do not move the items again.
        ed->dragItems.clear();
        QTest::mouseRelease(ed, Qt::LeftButton, Qt::NoModifier, press);

        // Row 0 is skipped. Each list row stores its index into workFields under Qt::UserRole,
        // which maps a row back to its field.
        for (int r = 1; r < ed->fieldList->count(); ++r) {
            if (ed->workFields.at(ed->fieldList->item(r)->data(Qt::UserRole).toInt()).fieldID == QLatin1String("code"))
                ed->fieldList->setCurrentRow(r);
        }
        // Opens the field dialog for "code", which the hook's second branch turns into a Number.
        ed->editFieldButton->click();
        (ok ? ed->okButton : ed->cancelButton)->click();
        return 0;
    };
    c->actEditTemplate->trigger();
    CModalSeam::resetHooks();
}

} // namespace

void tst_EditTemplate::editedAsAUserWould()
{
    ZRTest::DocumentFixture f;
    // The comment's "every common field" includes "id", "code" and a field that makes the
    // predefined Price come back as "price2".
    f.create(2, QStringLiteral("Coins"), 0); // the base collection, every common field
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    const int code = df->indexByFieldID(QStringLiteral("code"));
    // Strings are stored in the String field "code": "12.5" converts to 12.5 when it becomes a
    // Number, and "x" has no number in it, so it ends as 0.0.
    setValue(*df, df->doc.items.at(0), code, QStringLiteral("12.5"));
    setValue(*df, df->doc.items.at(1), code, QStringLiteral("x"));
    // Saving first makes the disk bytes a baseline that the cancelled edit must leave untouched.
    f.saveAndReopen();
    const QString path = f.path();
    QVERIFY(c->actEditTemplate->isEnabled());

    // Cancelled: nothing changes, in memory or on disk.
    const QByteArray before = inMemory(df);
    const QByteArray onDisk = f.bytes(path);
    editLikeAUser(c, false);
    QCOMPARE(inMemory(df), before);
    QCOMPARE(f.bytes(path), onDisk);
    QVERIFY(!df->local.modified);

    // Copied by value, because applying the edit replaces doc.fields and a reference would no
    // longer point at the old field.
    const DF::sdtype idBefore = df->doc.fields.at(df->indexByFieldID(QStringLiteral("id")));
    editLikeAUser(c, true);
    QVERIFY(df->local.modified);
    const int price = df->indexByFieldID(QStringLiteral("price2"));
    QVERIFY(price >= 0);
    QCOMPARE(df->doc.fields.at(price).page, 2);
    // Flag bit 1 must be set on the new field; the check does not depend on what the bit means.
    QCOMPARE(df->doc.fields.at(price).flags & 1, 1);
    QCOMPARE(df->doc.fields.at(price).type, int(DF::ET_NUMBER));
    const DF::sdtype& id = df->doc.fields.at(df->indexByFieldID(QStringLiteral("id")));
    QCOMPARE(id.editorPos, idBefore.editorPos - 2);
    QCOMPARE(id.titlePos, idBefore.titlePos);
    QCOMPARE(df->doc.fields.at(code).type, int(DF::ET_NUMBER));
    QCOMPARE(*static_cast<const double*>(df->doc.items.at(0)->values.at(code)), 12.5);
    QCOMPARE(*static_cast<const double*>(df->doc.items.at(1)->values.at(code)), 0.0);
    bool shown = false;
    // The new field must also get a grid column, not only a place in doc.fields.
    for (const DF::snames& column : df->local.columns)
        shown = shown || column.fieldID == QLatin1String("price2");
    QVERIFY(shown);

    // Captured before the reopen; an equal list afterwards means every position, type and page
    // change was written to the file.
    const QStringList edited = structureOf(df);
    f.saveAndReopen();
    QVERIFY(!df->local.modified);
    QCOMPARE(structureOf(df), edited);
}

void tst_EditTemplate::referencesFollowTheirFields()
{
    Template t;
    // QPointer becomes null when the form is deleted, so the check below can tell that the old
    // form was destroyed.
    const QPointer<CEntryDlgWin> oldForm = t.c->entryDialog();
    t.run([](CTmplEditor* editor) {
        // Notes and Kind go; Price moves from 5 to 3, Country from 6 to 4.
        editor->workFields.remove(3);
        editor->workFields.remove(2);
        return editor->okButton;
    });

    QCOMPARE(t.df->doc.fields.size(), 5);
    QVERIFY(t.df->local.modified);
    // The saved filter and the active copy must be rewritten the same way: the Notes condition is
    // dropped and Price goes from index 5 to 3.
    for (const DF::sFilter* filter : QVector<const DF::sFilter*>{&t.df->doc.filters.at(0), &t.df->local.activeFilter}) {
        QCOMPARE(filter->conditions.size(), 1);
        QCOMPARE(filter->conditions.at(0).field, 3);
        QCOMPARE(filter->conditions.at(0).value, QStringLiteral("10"));
    }
    // Price > 10: Eagle and Penny.
    QCOMPARE(t.model->rowCount(), 2);

    // The category pane stays on Country, now the second of Metal and Country.
    QCOMPARE(t.df->doc.categoryField, 1);
    QCOMPARE(t.c->categoryList->chosenFieldId, QStringLiteral("c"));
    QCOMPARE(t.df->doc.options.value(OptionKeys::fastSearchFieldId), QStringLiteral("4"));
    QCOMPARE(t.c->fastSearchParam.field, 4);

    // Columns follow the fields, and the grid stays sorted by Price, descending.
    QCOMPARE(t.headers(), (QStringList{"Title", "Year", "Metal", "Price", "Country"}));
    QHeaderView* header = t.c->listWidget->grid->horizontalHeader();
    // Section 3 is the new Price column. The sort indicator and the stored sortState both follow
    // Price from column 5 to 3.
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(t.model->index(0, 0).data().toString(), QStringLiteral("Eagle"));
    QCOMPARE(t.df->doc.sortState, 0x10000 | 3);

    // The entry form is built again for the new fields, by the edit that shows it.
    QVERIFY(oldForm.isNull());
    // The form is built again only when an edit needs it, not as part of the apply.
    QVERIFY(!t.c->builtEntryDialog());
    QStringList labels;
    // Collects the label of each field row of the rebuilt form, then cancels so the item is not
    // changed.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
            for (const CEntryDlg::sfwidgets& entry : qAsConst(win->entryDlg->fieldWidgets))
                labels << qobject_cast<QLabel*>(entry.widgets[0])->text();
            win->entryDlg->cancelButton->click();
        }
        return 0;
    };
    // Picks the first grid row so OnEditItem has an item to open.
    t.c->listWidget->grid->setCurrentIndex(t.model->index(0, 0));
    t.c->OnEditItem();
    CModalSeam::resetHooks();
    QCOMPARE(labels, (QStringList{"Title", "Year", "Metal", "Price", "Country"}));
}

void tst_EditTemplate::newFieldReachesTheViews()
{
    Template t;
    t.run([](CTmplEditor* editor) {
        // A Date field is appended at the end of workFields on page 1, so it becomes the eighth
        // field and the last column.
        DF::sdtype added = field(DF::ET_DATE, QStringLiteral("bought"), QStringLiteral("Bought"));
        added.page = 1;
        editor->workFields.append(added);
        return editor->okButton;
    });
    QCOMPARE(t.df->doc.fields.size(), 8);
    QCOMPARE(t.headers().last(), QStringLiteral("Bought"));
    // Every card layout has a block for the new field.
    QVERIFY(!t.df->layouts.isEmpty());
    // Every card layout must get a block for the new field, or the card would not show it.
    for (const DF::layoutType& layout : qAsConst(t.df->layouts)) {
        bool found = false;
        for (const DF::layoutBlock& block : layout.blocks)
            found = found || block.fieldID == QLatin1String("bought");
        QVERIFY2(found, qPrintable(layout.name));
    }
}

void tst_EditTemplate::cancelChangesNothing()
{
    Template t;
    const QVector<DF::sFilter> filters = t.df->doc.filters;
    // Closes by Cancel and then by closing the window. Each removed Notes only from the editor's
    // working copy.
    t.run([](CTmplEditor* editor) {
        editor->workFields.remove(2);
        return editor->cancelButton;
    });
    t.run([](CTmplEditor* editor) {
        editor->workFields.remove(2);
        return nullptr;
    });
    // Neither run reached the document: all seven fields stay, Dear keeps both conditions, and the
    // quick search still points at index 6.
    QCOMPARE(t.df->doc.fields.size(), 7);
    QVERIFY(!t.df->local.modified);
    QCOMPARE(t.df->doc.filters.at(0).conditions.size(), 2);
    QCOMPARE(t.df->local.activeFilter.conditions.at(1).field, 2);
    QCOMPARE(t.df->doc.options.value(OptionKeys::fastSearchFieldId), QStringLiteral("6"));
}

void tst_EditTemplate::deletedFieldDropsFilterConditions()
{
    Template t;
    // Beside "Dear" (Price and Notes): "Noted" on Notes alone, "Old" on Year alone.
    DF::sFilter noted;
    noted.name = QStringLiteral("Noted");
    // "Noted" copies Dear's Notes condition, so removing Notes leaves it with no conditions at
    // all.
    noted.conditions = {t.df->doc.filters.at(0).conditions.at(1)};
    noted.conditions[0].connector = 1;
    DF::sFilter old;
    old.name = QStringLiteral("Old");
    DF::sFormulaElement onYear;
    onYear.op = DF::FO_LESS;
    onYear.field = 1;
    onYear.value = QStringLiteral("1930");
    old.conditions = {onYear};
    // "Grouped" holds its conditions in a group, as collection files keep them: Price > 10 with
    // Year < 1930 and Notes holding "o".
    DF::sFilter grouped;
    grouped.name = QStringLiteral("Grouped");
    DF::sFormulaElement group;
    // The group nests copies of Dear's Price condition, the Year condition and Dear's Notes
    // condition, so one element holds a field that moves, one that changes type and one that goes.
    group.nested = {t.df->doc.filters.at(0).conditions.at(0), onYear, t.df->doc.filters.at(0).conditions.at(1)};
    group.nested[1].connector = 3;
    grouped.conditions = {group};
    t.df->doc.filters << noted << old << grouped;
    // "Noted" is chosen; "Old" was chosen before it.
    t.df->local.filterMode = 3;
    t.df->local.previousFilterMode = 4;
    t.df->doc.options.insert(OptionKeys::filterId, QStringLiteral("3"));
    t.df->doc.options.insert(OptionKeys::lastFilterId, QStringLiteral("4"));

    // Year's type is changed at index 1 before Notes is removed at 2, so the removal does not
    // shift the changed field.
    t.run([](CTmplEditor* editor) {
        editor->workFields[1].type = DF::ET_RATING; // Year
        editor->workFields.remove(2);               // Notes
        return editor->okButton;
    });

    // Each saved filter is named by what happens to it: "Noted" goes whole, "Dear" keeps its
    // condition on Price, "Old" compares the ratings Year turns into.
    QCOMPARE(t.asked, QStringList{QStringLiteral("Are You sure?\r\nDo You want to APPLY template changes?\r\n"
                                                   "Fields removed with their values: Notes (3 items hold a value)\r\n"
                                                   "Fields whose type change drops their values: Year (3 items hold "
                                                   "a value)\r\n"
                                                   "Saved filters that are removed: Noted\r\n"
                                                   "Saved filters that lose conditions: Dear, Grouped\r\n"
                                                   "Saved filters that test a field whose type changes: Old, "
                                                   "Grouped")});

    // Run before and after saveAndReopen, because every rewritten filter index and filter option
    // must also be written to the file.
    auto check = [&] {
        // Only Noted is removed, and the rest keep their order: Dear, Old, Grouped.
        QCOMPARE(t.df->doc.filters.size(), 3);
        QCOMPARE(t.df->doc.filters.at(0).name, QStringLiteral("Dear"));
        QCOMPARE(t.df->doc.filters.at(0).conditions.size(), 1);
        QCOMPARE(t.df->doc.filters.at(0).conditions.at(0).value, QStringLiteral("10"));
        QCOMPARE(t.df->doc.filters.at(1).name, QStringLiteral("Old"));
        QCOMPARE(t.df->doc.filters.at(1).conditions.size(), 1);
        QCOMPARE(t.df->doc.fields.at(t.df->doc.filters.at(1).conditions.at(0).field).type, int(DF::ET_RATING));
        // The group keeps Price, at its new place, and Year.
        QCOMPARE(t.df->doc.filters.at(2).name, QStringLiteral("Grouped"));
        QCOMPARE(t.df->doc.filters.at(2).conditions.size(), 1);
        const QVector<DF::sFormulaElement>& kept = t.df->doc.filters.at(2).conditions.at(0).nested;
        QCOMPARE(kept.size(), 2);
        QCOMPARE(t.df->doc.fields.at(kept.at(0).field).fieldID, QStringLiteral("p"));
        QCOMPARE(t.df->doc.fields.at(kept.at(1).field).fieldID, QStringLiteral("y"));
        // The chosen filter is gone: nothing filters; the one before follows its filter's place.
        QCOMPARE(t.df->local.filterMode, 0);
        QCOMPARE(t.df->local.previousFilterMode, 3);
        QCOMPARE(t.df->doc.options.value(OptionKeys::filterId), QStringLiteral("0"));
        QCOMPARE(t.df->doc.options.value(OptionKeys::lastFilterId), QStringLiteral("3"));
    };
    check();
    // With no filter active, all three items show.
    QCOMPARE(t.model->rowCount(), 3);
    t.saveAndReopen();
    check();
}

void tst_EditTemplate::deletedPageNamesItsFields_data()
{
    // Answers to the questions in turn; whether Ok is pressed before Cancel ends the editor.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("ok");
    // Each row lists the answers in order. A declined page question keeps all seven fields.
    // Without Ok, no apply question is asked.
    QTest::newRow("page question declined") << QStringList{"no"} << false;
    QTest::newRow("page deleted, editor cancelled") << QStringList{"yes"} << false;
    QTest::newRow("page deleted, apply declined") << QStringList{"yes", "no"} << true;
    QTest::newRow("page deleted and applied") << QStringList{"yes", "yes"} << true;
}

void tst_EditTemplate::deletedPageNamesItsFields()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, ok);
    // Applying needs both the page question and the apply question answered yes.
    const bool pageDeleted = answers.first() == QLatin1String("yes");
    const bool applied = answers == QStringList{"yes", "yes"};
    Template t;
    // Notes and Price live on a second page; the Penny has no notes.
    t.df->doc.forms.append({QStringLiteral("Details"), QIcon()});
    t.df->doc.fields[2].page = 2;
    t.df->doc.fields[5].page = 2;
    setValue(*t.df, t.df->doc.items.at(2), 2, QString());
    // Reopened so the two-page structure is also on disk before the baselines are taken.
    t.saveAndReopen();
    const QString path = t.path();
    const QByteArray onDisk = t.bytes(path);
    const QByteArray before = inMemory(t.df);

    QStringList asked;
    int fieldsAfterQuestion = -1;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            asked << box->infoDlg->textLabel->text();
            // Answers are used up in order; a question beyond the list is cancelled.
            const bool yes = !answers.isEmpty() && answers.takeFirst() == QLatin1String("yes");
            (yes ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            return 0;
        }
        auto* win = qobject_cast<CTmplEditorWin*>(dialog);
        if (!win)
            return -1;
        win->show();
        CTmplEditor* editor = win->editor;
        // Combo index 1 is the "Details" page. The field count is read right after the page
        // question, before any apply.
        editor->pageCombo->setCurrentIndex(1);
        editor->delPageButton->click();
        fieldsAfterQuestion = editor->workFields.size();
        if (ok)
            editor->okButton->click();
        // If Ok was not pressed, or Ok did not close the editor, Cancel ends it, so the hook
        // always returns with the editor closed.
        if (win->isVisible())
            editor->cancelButton->click();
        return 0;
    };
    t.c->OnEditTemplate();
    CModalSeam::resetHooks();

    const QString lost = QStringLiteral("Notes (2 items hold a value), Price (3 items hold a value)");
    QStringList expected{QStringLiteral("Are You sure?\r\nDo You want to delete selected item?\r\nDetails\r\n"
                                        "Fields deleted with the page, with their values: ")
                         + lost};
    // The apply question names the same lost fields. It also names Dear, since both of its
    // conditions test fields on the deleted page.
    if (ok)
        expected << QStringLiteral("Are You sure?\r\nDo You want to APPLY template changes?\r\n"
                                   "Fields removed with their values: ")
                        + lost + QStringLiteral("\r\nSaved filters that are removed: Dear");
    QCOMPARE(asked, expected);
    // Deleting the page removes its two fields from the working copy at once: 7 becomes 5.
    QCOMPARE(fieldsAfterQuestion, pageDeleted ? 5 : 7);

    if (!applied) {
        // Nothing applied: the collection in memory and its file keep every byte.
        QCOMPARE(inMemory(t.df), before);
        QCOMPARE(t.bytes(path), onDisk);
        QVERIFY(!t.df->local.modified);
        return;
    }
    QCOMPARE(t.df->doc.forms.size(), 1);
    QCOMPARE(t.df->indexByFieldID(QStringLiteral("n")), -1);
    QCOMPARE(t.df->indexByFieldID(QStringLiteral("p")), -1);
    t.saveAndReopen();
    QCOMPARE(t.df->doc.fields.size(), 5);
    QCOMPARE(t.df->doc.forms.size(), 1);
    // Both of its conditions went with their fields.
    QVERIFY(t.df->doc.filters.isEmpty());
}

// Each row gives the field id, the new type, the answer, the field named by the question with its
// value count, and the saved filters that test the field.
void tst_EditTemplate::typeChangeNamesTheValuesItDrops_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("filters"); // the saved filters that test the field
    // Metal counts 2 items because the Penny's tag list is empty. A Category made Fixed Category
    // drops nothing, so the question has only its opening lines.
    QTest::newRow("Tags to String, declined") << "m" << int(DF::ET_STRING) << false << "Metal (2 items hold a value)"
                                              << "";
    QTest::newRow("Tags to String") << "m" << int(DF::ET_STRING) << true << "Metal (2 items hold a value)" << "";
    QTest::newRow("Integer to Rating") << "y" << int(DF::ET_RATING) << true << "Year (3 items hold a value)" << "";
    QTest::newRow("Number to Formula") << "p" << int(DF::ET_FORMULA) << true << "Price (3 items hold a value)"
                                       << "Dear";
    QTest::newRow("Category to Tags, declined") << "k" << int(DF::ET_TAGS) << false << "Kind (3 items hold a value)"
                                                << "";
    QTest::newRow("Category to Fixed Category: nothing dropped") << "k" << int(DF::ET_FIXEDCATEGORY) << true << ""
                                                                 << "";
}

// The type is changed in the field dialog as a user would; the question names what the change
// drops, a "No" leaves the collection file as it was, a "Yes" drops exactly that many values.
void tst_EditTemplate::typeChangeNamesTheValuesItDrops()
{
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(bool, yes);
    QFETCH(QString, named);
    QFETCH(QString, filters);
    Template t;
    // Reopened first so the disk bytes and the memory snapshot start from the same saved state.
    t.saveAndReopen();
    const QString path = t.path();
    const QByteArray onDisk = t.bytes(path);
    const QByteArray before = inMemory(t.df);
    const int f = t.df->indexByFieldID(id);
    // The title is kept to check that a type change leaves the field's name alone across the
    // reopen.
    const QString title = t.df->doc.fields.at(f).title;

    QStringList asked;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            asked << box->infoDlg->textLabel->text();
            (yes ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            return 0;
        }
        if (auto* field = qobject_cast<CTEFieldDlgWin*>(dialog)) {
            field->fieldDlg->typeBox->setCurrentIndex(field->fieldDlg->typeList.indexOf(type));
            field->fieldDlg->okButton->click();
            return 0;
        }
        auto* win = qobject_cast<CTmplEditorWin*>(dialog);
        if (!win)
            return -1;
        win->show();
        CTmplEditor* ed = win->editor;
        // Finds the list row whose stored workFields index is the field under test, as in
        // editLikeAUser.
        for (int r = 1; r < ed->fieldList->count(); ++r) {
            if (ed->workFields.at(ed->fieldList->item(r)->data(Qt::UserRole).toInt()).fieldID == id)
                ed->fieldList->setCurrentRow(r);
        }
        ed->editFieldButton->click();
        // A declined apply question leaves the window visible, and Cancel then closes it without
        // applying.
        ed->okButton->click();
        if (win->isVisible())
            ed->cancelButton->click();
        return 0;
    };
    t.c->OnEditTemplate();
    CModalSeam::resetHooks();

    // The question starts with these two lines and adds a line for dropped values and one for
    // affected filters only when there is one.
    QString expected = QStringLiteral("Are You sure?\r\nDo You want to APPLY template changes?");
    if (!named.isEmpty())
        expected += QStringLiteral("\r\nFields whose type change drops their values: ") + named;
    if (!filters.isEmpty())
        expected += QStringLiteral("\r\nSaved filters that test a field whose type changes: ") + filters;
    QCOMPARE(asked, QStringList{expected});
    if (!yes) {
        QCOMPARE(inMemory(t.df), before);
        QCOMPARE(t.bytes(path), onDisk);
        QVERIFY(!t.df->local.modified);
        return;
    }
    QCOMPARE(t.df->doc.fields.at(f).type, type);
    t.saveAndReopen();
    QCOMPARE(t.df->doc.fields.at(f).type, type);
    QCOMPARE(t.df->doc.fields.at(f).title, title);
    // Read back from the file: every item the question counted holds what a new field holds (a
    // formula's result is the field formula's, worked out again when the file is read).
    void* fresh = DF::newField(DF::EntryTypes(type));
    int kept = 0;
    for (DF::slinedata* item : qAsConst(t.df->doc.items)) {
        const void* value = item->values.at(f);
        if (type == DF::ET_FORMULA ? !static_cast<const DF::SDTFormula*>(value)->formula.isEmpty()
                                   : StructureFixture::readValue(type, value) != StructureFixture::readValue(type, fresh))
            ++kept;
    }
    DF::deleteField(fresh, DF::EntryTypes(type));
    // Nothing dropped keeps all 3 Kind values. Otherwise every counted value was dropped, so none
    // may differ from the default.
    QCOMPARE(kept, named.isEmpty() ? 3 : 0);
}

namespace {

// The totals of a collection by item title, as the views show them.
using Totals = QMap<QString, QString>;

// Maps each grid row's Title text to its Total text, locating both columns by header title so they
// are found wherever the columns end up.
Totals gridTotals(const Template& t)
{
    const QStringList titles = t.headers();
    const int title = titles.indexOf(QStringLiteral("Title"));
    const int total = titles.indexOf(QStringLiteral("Total"));
    Totals totals;
    for (int row = 0; row < t.model->rowCount(); ++row)
        totals.insert(t.model->index(row, title).data().toString(), t.model->index(row, total).data().toString());
    return totals;
}

// Read from the file by a collection of its own, as the next run of the program reads it.
Totals fileTotals(CAppSettings* settings, const QString& path)
{
    // A separate CDataFile reads the saved bytes, so the totals come from the file and not from
    // the state the editor left in memory.
    CDataFile file(nullptr, settings, false);
    const QByteArray bytes = ZRTest::DocumentFixture::bytes(path);
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_8);
    const QFileInfo info(path);
    Totals totals;
    // A failed load returns an empty map, which the size check of 3 in the caller catches.
    if (file.load(stream, info.absolutePath() + QLatin1Char('/'), info.fileName(), nullptr) != DF::LOAD_OK)
        return totals;
    const int title = file.indexByFieldID(QStringLiteral("t"));
    const int total = file.indexByFieldID(QStringLiteral("total"));
    for (DF::slinedata* item : qAsConst(file.doc.items))
        totals.insert(file.fieldToText(item, title, false), file.fieldToText(item, total, true));
    return totals;
}

} // namespace

// A yearType of -1 deletes Year; any other value is the type Year takes. The count in "named" is
// how many items the question says Total is computed for.
void tst_EditTemplate::formulaResultsAreThoseOfTheNextOpen_data()
{
    QTest::addColumn<int>("yearType"); // -1: Year is deleted
    QTest::addColumn<QString>("pennysFormula");
    QTest::addColumn<QString>("named");
    QTest::newRow("Year deleted") << -1 << "" << "Total (computed for 3 items)";
    QTest::newRow("Year made Text") << int(DF::ET_TEXT) << "" << "Total (computed for 3 items)";
    QTest::newRow("Year made Rating") << int(DF::ET_RATING) << "" << "Total (computed for 3 items)";
    QTest::newRow("Year made Number") << int(DF::ET_NUMBER) << "" << "Total (computed for 3 items)";
    // The Penny's own formula reads only Price, so Year's change affects the results of just the
    // other 2 items.
    QTest::newRow("Year deleted, the Penny's own formula reads Price only")
        << -1 << "f_p + 1" << "Total (computed for 2 items)";
}

// Total = Price * Year. Once Year goes or changes its type, the question names Total, and the grid
// and the card show at once what the saved collection gives when it is next read: "nan" where
// Year is gone, never the totals worked out before.
void tst_EditTemplate::formulaResultsAreThoseOfTheNextOpen()
{
    QFETCH(int, yearType);
    QFETCH(QString, pennysFormula);
    QFETCH(QString, named);
    Template t;
    // Total multiplies Price by Year; its formula is kept in the field's first predefined value
    // and its column goes last.
    DF::sdtype total = field(DF::ET_FORMULA, QStringLiteral("total"), QStringLiteral("Total"));
    total.values = {QStringLiteral("f_p * f_y")};
    total.page = 1;
    total.gridPos = 8;
    t.df->doc.fields.append(total);
    // Every item and the template item get a Formula value, so each values list stays as long as
    // the fields list.
    for (DF::slinedata* item : qAsConst(t.df->doc.items))
        item->values.append(DF::newField(DF::ET_FORMULA));
    t.df->doc.templateItem->values.append(DF::newField(DF::ET_FORMULA));
    // An empty string leaves the Penny on the field's formula; "f_p + 1" gives it a formula of its
    // own.
    static_cast<DF::SDTFormula*>(t.df->doc.items.at(2)->values.last())->formula = pennysFormula;
    t.saveAndReopen();
    const Totals opened = gridTotals(t);
    // Before the edit the Eagle's total is 25 × 1900 = 47500.
    QCOMPARE(opened.value(QStringLiteral("Eagle")), QStringLiteral("47500"));

    t.run([yearType](CTmplEditor* editor) {
        if (yearType < 0)
            editor->workFields.remove(1);
        else
            editor->workFields[1].type = yearType;
        return editor->okButton;
    });

    // The grid right after the apply must match what a separate read of the saved file gives, so
    // no stale totals are kept.
    const Totals applied = gridTotals(t);
    QVERIFY(t.c->saveDocument(false));
    const Totals read = fileTotals(t.c->appSettings, t.path());
    QCOMPARE(read.size(), 3);
    QCOMPARE(applied, read);
    // With Year gone or made Text, the Eagle's Price times Year shows "nan".
    if (yearType < 0 || yearType == DF::ET_TEXT)
        QCOMPARE(applied.value(QStringLiteral("Eagle")), QStringLiteral("nan"));
    // The card of the current item too.
    DF::slinedata* shown = t.c->itemPreview->currentItem();
    QVERIFY(shown);
    // Field 0 is the Title. Its text looks up the total the file gives for the item on the card.
    const QString shownTotal = read.value(t.df->fieldToText(shown, 0, false));
    // QTRY_VERIFY2 polls because the card's web page may be updated after the apply returns.
    QTRY_VERIFY2(t.c->itemPreview->cardView->page()->mainFrame()->toPlainText().contains(shownTotal),
                 qPrintable(t.c->itemPreview->cardView->page()->mainFrame()->toPlainText()));
    const QString openedTotal = opened.value(t.df->fieldToText(shown, 0, false));
    // Checked only when the total changed, since an unchanged total is rightly still on the card.
    if (openedTotal != shownTotal)
        QVERIFY(!t.c->itemPreview->cardView->page()->mainFrame()->toPlainText().contains(openedTotal));

    t.saveAndReopen();
    QCOMPARE(gridTotals(t), read);

    // One question in all, and one of its lines names Total with the number of items it is
    // computed for.
    QCOMPARE(t.asked.size(), 1);
    QVERIFY2(t.asked.first()
                 .split(QStringLiteral("\r\n"))
                 .contains(QStringLiteral("Formula fields that use a removed or changed field: ") + named),
             qPrintable(t.asked.first()));
}

// A kindType of -1 deletes Kind. Before the edit only the Eagle is both "gold coin" and from the
// USA, so 1 row shows in every case. Once Kind's choice is cleared, a Country choice of "USA"
// still leaves Eagle and Dollar, and no choice leaves all 3 items.
void tst_EditTemplate::tagChoiceOnAChangedFieldIsCleared_data()
{
    QTest::addColumn<int>("kindType"); // -1: Kind is deleted
    QTest::addColumn<bool>("countryChosen");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("Kind deleted") << -1 << false << 3;
    QTest::newRow("Kind made Tags") << int(DF::ET_TAGS) << false << 3;
    QTest::newRow("Kind made Text") << int(DF::ET_TEXT) << false << 3;
    QTest::newRow("Kind made Tags, Country's choice stays") << int(DF::ET_TAGS) << true << 2;
}

// A tag filter choice on a field that goes or takes another type would pick values the field no
// longer holds: the question names it, the apply clears it, and the next open agrees.
void tst_EditTemplate::tagChoiceOnAChangedFieldIsCleared()
{
    QFETCH(int, kindType);
    QFETCH(bool, countryChosen);
    QFETCH(int, rowsAfter);
    Template t;
    // The saved filter is off: only the tag filter chooses rows.
    t.df->local.filterMode = 0;
    // A reference into doc.fields. It is used only before the reopen replaces the fields.
    DF::sdtype& kind = t.df->doc.fields[3];
    kind.tagSelected = true;
    kind.tagValues = QStringList{QStringLiteral("gold coin")};
    if (countryChosen) {
        t.df->doc.fields[6].tagSelected = true;
        t.df->doc.fields[6].tagValues = QStringList{QStringLiteral("USA")};
    }
    t.df->doc.tagFilterOn = true;
    // Stores the per-field choices as the tag dialog would, so they are saved and read back by
    // saveAndReopen.
    CTagsDlg::storeTagFilter(t.df);
    t.saveAndReopen();
    QVERIFY(t.df->doc.tagFilterOn);
    QCOMPARE(t.model->rowCount(), 1);

    // Kind is at index 3, and it is removed or given the row's type in the working copy.
    t.run([kindType](CTmplEditor* editor) {
        if (kindType < 0)
            editor->workFields.remove(3);
        else
            editor->workFields[3].type = kindType;
        return editor->okButton;
    });
    QCOMPARE(t.asked.size(), 1);
    QVERIFY2(t.asked.first()
                 .split(QStringLiteral("\r\n"))
                 .contains(QStringLiteral("Tag filter choices that are cleared: Kind (gold coin)")),
             qPrintable(t.asked.first()));

    // The tag filter stays on, and its button checked, only if Country's choice remains. Kind's
    // choice must be empty wherever Kind still exists.
    auto check = [&] {
        QCOMPARE(t.df->doc.tagFilterOn, countryChosen);
        QCOMPARE(t.c->btnTagsFilter->isChecked(), countryChosen);
        QCOMPARE(t.model->rowCount(), rowsAfter);
        const int k = t.df->indexByFieldID(QStringLiteral("k"));
        if (k >= 0) {
            QVERIFY(!t.df->doc.fields.at(k).tagSelected);
            QVERIFY(t.df->doc.fields.at(k).tagValues.isEmpty());
        }
    };
    check();
    t.saveAndReopen();
    check();
}

// Makes the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_EditTemplate)
#include "tst_edittemplate.moc"
