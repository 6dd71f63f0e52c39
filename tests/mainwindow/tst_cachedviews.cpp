/*
 * Checks that the main window's views give the same answers from the column caches as they do when
 * worked out directly from the items, after every command that changes items. The `Views` fixture
 * builds a six-item coin collection with seven fields, including two formula columns. `answers()`
 * captures filter results, a category choice, every column sort with a sub-sort and both category
 * trees as strings, so two states can be compared with one QCOMPARE. Each data row pairs an
 * untimed `prepare` with a `command`, both held as `std::function`. Modal dialogs are answered
 * through `CModalSeam` hooks, which `cleanup` clears after every row. Answers taken while a
 * `Direct` object lives in scope serve as the reference.
 */
#include "../transfer/csvfixture.h"
#include "../views/cachefixture.h"
#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "categorylist.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "ctmpleditor.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace ViewsFixture;
using namespace CacheFixture;

// Every command that changes items, run through the main window on a collection whose column
// caches were all built before: afterwards the views' answers from the caches (filters, sorts
// with sub-sort, category choice, category trees) must equal those the items give directly.
namespace {

// Positions of the fields in the `fields` vector built below. The test uses them as indexes into
// `item->values`, into the template editor's `workFields`, and as grid column numbers.
enum { Title, Year, Kind, Metal, Price, Twice, Label };

// Title, Year, Kind (Category), Metal (Tags), Price, Twice (a formula on the price), Label (a
// formula giving "many" or "few" by the price, shown and sorted as text); six items.
struct Views : ZRTest::DocumentFixture {
    // Default member initializers run before the constructor body, so `df` and `c` are ready when
    // the body uses them.
    CDataFile* df = file();
    CCollector* c = collector;

    Views()
    {
        // Items pick tags by their place in `values`: below, `{0}` is Gold, `{1}` is Silver, `{0,
        // 1}` is both and `{}` is none.
        DF::sdtype metal = field(DF::ET_TAGS, QStringLiteral("m"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
        DF::sdtype twice = field(DF::ET_FORMULA, QStringLiteral("w"), QStringLiteral("Twice"));
        twice.values = {QStringLiteral("f_p * 2")};
        DF::sdtype label = field(DF::ET_FORMULA, QStringLiteral("l"), QStringLiteral("Label"));
        label.values = {QStringLiteral("f_p > 20 ? \"many\" : \"few\"")};
        label.flags = 2;
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("t"), QStringLiteral("Title")),
                                      field(DF::ET_INTEGER, QStringLiteral("y"), QStringLiteral("Year")),
                                      field(DF::ET_CATEGORY, QStringLiteral("k"), QStringLiteral("Kind")),
                                      metal,
                                      field(DF::ET_NUMBER, QStringLiteral("p"), QStringLiteral("Price")),
                                      twice,
                                      label};
        // `gridPos` counts from 1, so field i takes grid position i + 1. All fields share page 1.
        for (int i = 0; i < fields.size(); ++i) {
            fields[i].gridPos = i + 1;
            fields[i].page = 1;
        }
        df->doc.fields = fields;
        df->doc.forms = {{QStringLiteral("Main"), QIcon()}};
        ViewsFixture::open(*df, folders.path(QStringLiteral("docs/Coins.zr")));
        df->fileName = QStringLiteral("Coins.zr");
        df->genLocalData();
        // The data holds ties on purpose. Dollar and crown share year 1921 and price 5, and Penny
        // and Thaler share price 12. The kinds "silver coin" and "Silver coin" differ only in
        // case, Mark has an empty kind, and "crown" is the only lowercase title.
        addItem(*df, {"Eagle", 1900, "gold coin", QVariantList{0}, 25.0});
        addItem(*df, {"Dollar", 1921, "silver coin", QVariantList{1}, 5.0});
        addItem(*df, {"Penny", 1950, "copper coin", QVariantList{}, 12.0});
        addItem(*df, {"crown", 1921, "silver coin", QVariantList{0, 1}, 5.0});
        addItem(*df, {"Mark", 1875, "", QVariantList{1}, 40.5});
        addItem(*df, {"Thaler", 1800, "Silver coin", QVariantList{}, 12.0});
        // Fills the formula columns before any cache is built. For example, Eagle at 25 gets Twice
        // 50 and Label "many", while Dollar at 5 gets 10 and "few". Only Eagle and Mark are above
        // 20.
        for (int i = 0; i < df->doc.items.size(); ++i)
            df->calcFormula(df->doc.items[i], i);
        // Set before any command runs. The delete row installs no dialog hook of its own.
        df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
        c->categoryList->updateMenu(df);
        c->UpdateList(false);
        c->rebuildEntryDlg();
        c->updateControlStatus(false);
    }

    // Gives a negative index for a field the structure change removed; `answers()` skips such
    // probes.
    int fieldOf(const char* id) const { return df->indexByFieldID(QString::fromLatin1(id)); }

    // A negative row means the item is not shown in the grid, as the add test checks.
    int rowOf(int position) const { return c->listWidget->gridModel->rowOfItem(position); }

    // Each position adds its whole row. The last position becomes the current index, which is the
    // item that edit and fast edit act on.
    void select(const QList<int>& positions)
    {
        CDataGrid* grid = c->listWidget->grid;
        grid->selectionModel()->clearSelection();
        for (int position : positions)
            grid->selectionModel()->setCurrentIndex(grid->model()->index(rowOf(position), 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Answers the entry form: `fill` types into it, then Ok.
    void answerForm(const std::function<void(CEntryDlg*)>& fill)
    {
        // The hook captures `fill` by value, because it stays installed after `answerForm`
        // returns, until `resetHooks`. Any dialog other than the entry form is closed and returns
        // 0.
        CModalSeam::hooks().exec = [fill](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                fill(win->entryDlg);
                win->entryDlg->okButton->click();
            } else {
                dialog->close();
            }
            return 0;
        };
    }

    // Takes the second widget of the field's entry as its editor. Returns nullptr when the field
    // is not on the form or that widget is not a QLineEdit.
    static QLineEdit* lineEditor(CEntryDlg* form, const char* id)
    {
        for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
            if (entry.fieldIndex == form->collection->indexByFieldID(QString::fromLatin1(id)))
                return qobject_cast<QLineEdit*>(entry.widgets[1]);
        return nullptr;
    }

    static QLineEdit* titleEditor(CEntryDlg* form) { return lineEditor(form, "t"); }

    // Types a title the way a person does, so that the mass edit counts the field as changed.
    static void typeTitle(CEntryDlg* form, const QString& text)
    {
        QLineEdit* edit = titleEditor(form);
        QVERIFY(edit);
        // In Qt, `setText` does not emit `textEdited`, so the signal is emitted by hand to look
        // like typing.
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // What the views ask, with conditions on every column kind and the sorts and trees of the
    // fields there are (a structure change moves and removes fields).
    QStringList answers()
    {
        // The window's filter mode and active filter are saved, replaced for each probe, and
        // restored afterwards. This way the probes leave the window's own filtering as it was.
        QStringList out;
        const int saved = df->local.filterMode;
        const DF::sFilter active = df->local.activeFilter;
        df->local.filterMode = 1;
        struct Probe {
            const char* field;
            int op;
            const char* value;
        };
        // One condition is tried at a time, and each kind of column is covered. The "l" probes
        // test the text results of a formula column, including an ordering test ("less than g") on
        // text.
        const Probe probes[] = {{"t", DF::FO_CONTAINS, "zebra"}, {"t", DF::FO_CONTAINS, "o"},
                                {"t", DF::FO_STARTS_WITH, "c"},  {"y", DF::FO_LESS, "1921"},
                                {"p", DF::FO_GREATER_EQUAL, "12"}, {"w", DF::FO_GREATER, "20"},
                                {"k", DF::FO_EQUAL, "silver coin"}, {"m", DF::FO_CONTAINS, "Gold"},
                                {"l", DF::FO_CONTAINS, "man"},     {"l", DF::FO_EQUAL, "few"},
                                {"l", DF::FO_LESS, "g"}};
        for (const Probe& probe : probes) {
            const int f = fieldOf(probe.field);
            // A probe whose field was removed drops out, so the answer list shrinks after a
            // structure change.
            if (f < 0)
                continue;
            DF::sFormulaElement condition;
            condition.op = probe.op;
            condition.field = f;
            condition.value = QString::fromLatin1(probe.value);
            df->local.activeFilter.conditions = {condition};
            QString passed = QString::fromLatin1(probe.field) + QLatin1Char(':');
            // One character per item in item order, so a mismatch shows which item differs.
            for (quint8 p : df->columnCache()->passing())
                passed += QLatin1Char(p ? '1' : '0');
            out << passed;
        }
        df->local.filterMode = saved;
        df->local.activeFilter = active;
        df->columnCache()->passing();

        // Starts with every item chosen. The category choice then clears the flags of items
        // outside "silver coin", so the choice's case handling shows up in the string.
        std::vector<quint8> chosen(size_t(df->doc.items.size()), 1);
        if (fieldOf("k") >= 0)
            df->columnCache()->applyCategoryChoice(&chosen, fieldOf("k"), QStringLiteral("silver coin"));
        QString choice = QStringLiteral("choice:");
        for (quint8 p : chosen)
            choice += QLatin1Char(p ? '1' : '0');
        out << choice;

        // A separate model over the window's current columns, so sorting it does not disturb the
        // grid.
        CGridModel model(df);
        model.setColumns(df->local.columns);
        QVector<int> rows;
        // Rows start in reverse item order, so tied rows are not left in item order by chance, and
        // a stable and an unstable sort can differ.
        for (int p = df->doc.items.size() - 1; p >= 0; --p)
            rows << p;
        for (int column = 0; column < model.columnCount(); ++column) {
            model.setRows(rows);
            // Each column sorts ascending with the column two places to the right as a descending
            // sub-sort, wrapping around. With seven columns, column 5 sub-sorts by column 0 and
            // column 6 by column 1.
            model.sortRows(column, Qt::AscendingOrder, (column + 2) % model.columnCount(), Qt::DescendingOrder);
            QString order = QStringLiteral("sort %1:").arg(column);
            for (int r = 0; r < model.rowCount(); ++r)
                order += QString::number(model.itemIndex(r)) + QLatin1Char(' ');
            out << order;
        }
        for (const char* id : {"k", "m"}) {
            if (fieldOf(id) < 0)
                continue;
            CCategoryModel tree;
            // Trees are built for the category field and the tags field, when they still exist,
            // using the same labels for the root and for items without a value.
            tree.rebuild(df, fieldOf(id), QStringLiteral("All"), QStringLiteral("Uncategorized"));
            out << treeEntries(tree);
        }
        return out;
    }
};

using Command = std::function<void(Views&)>;

} // namespace

// Lets QtTest store and fetch `Command` values in data columns.
Q_DECLARE_METATYPE(Command)

class tst_CachedViews : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls `cleanup` after each data row, so a row's dialog answers cannot reach the next
    // row.
    void cleanup() { CModalSeam::resetHooks(); }
    void viewsFollowEveryCommand_data();
    void viewsFollowEveryCommand();
    void addedItemGoesWhereARefillPutsIt_data();
    void addedItemGoesWhereARefillPutsIt();
    void subSortSurvivesEveryCommand_data();
    void subSortSurvivesEveryCommand();
    void firstUseFindsColumnsBuilt_data();
    void firstUseFindsColumnsBuilt();
};

void tst_CachedViews::viewsFollowEveryCommand_data()
{
    QTest::addColumn<Command>("prepare"); // untimed set-up the caches take in before the command
    QTest::addColumn<Command>("command");
    const Command nothing = [](Views&) {};
    // The form is answered before the command opens it. The new item gets the title "Zebra" and
    // empty other fields.
    QTest::newRow("add") << nothing << Command([](Views& v) {
        v.answerForm([](CEntryDlg* form) { Views::titleEditor(form)->setText(QStringLiteral("Zebra")); });
        v.c->OnAddItemNoWeb();
    });
    QTest::newRow("edit") << nothing << Command([](Views& v) {
        // Edits Penny's title.
        v.select({2});
        v.answerForm([](CEntryDlg* form) { Views::titleEditor(form)->setText(QStringLiteral("Zebra")); });
        v.c->OnEditItem();
    });
    // Dollar's price goes from 5 to 30. Twice becomes 60, and Label turns from "few" to "many", so
    // text results must follow a number edit.
    QTest::newRow("edit a price, which a text result follows") << nothing << Command([](Views& v) {
        v.select({1});
        v.answerForm([](CEntryDlg* form) { Views::lineEditor(form, "p")->setText(QStringLiteral("30")); });
        v.c->OnEditItem();
    });
    QTest::newRow("mass edit") << nothing << Command([](Views& v) {
        // Dollar and Mark together. `typeTitle` emits `textEdited` so that the title counts as
        // changed.
        v.select({1, 4});
        v.answerForm([](CEntryDlg* form) { Views::typeTitle(form, QStringLiteral("Zebra")); });
        v.c->OnEditItems();
    });
    QTest::newRow("fast edit") << nothing << Command([](Views& v) {
        // The window is shown, and the control status is refreshed after the selection, before the
        // fast-edit button is clicked. The title is typed with no Ok.
        v.top->show();
        v.select({3});
        v.c->updateControlStatus(false);
        v.c->btnFastEdit->click();
        Views::titleEditor(v.c->builtEntryDialog()->entryDlg)->setText(QStringLiteral("Zebra"));
        // Moving on to another item stores the one edited.
        v.select({0});
    });
    QTest::newRow("delete") << nothing << Command([](Views& v) {
        // Eagle and crown. No confirmation dialog is expected, per the option set in the fixture.
        v.select({0, 3});
        v.c->OnDelItem();
    });
    QTest::newRow("copy") << nothing << Command([](Views& v) {
        // Dollar and Thaler, one tie on year or price each with another item.
        v.select({1, 5});
        v.c->OnCopyItem();
    });
    QTest::newRow("CSV import") << nothing << Command([](Views& v) {
        // The seam lives through both triggers, so the import reads the same path the export
        // writes.
        CsvFixture::Seam seam;
        seam.path = v.folders.path(QStringLiteral("all.csv"));
        v.c->actExportAll->trigger();
        v.c->actImportCsv->trigger();
    });
    QTest::newRow("field calculator") << nothing << Command([](Views& v) {
        // The calculator is preset to write `f_p * 100` into the year field. Successive dialogs
        // are answered in order with buttons labelled Yes, Apply and Ok, skipping hidden buttons.
        v.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("f_p * 100"));
        v.df->doc.options.insert(OptionKeys::calcFieldId, QStringLiteral("y"));
        const QStringList answers = {QStringLiteral("Yes"), QStringLiteral("Apply"), QStringLiteral("Ok")};
        int next = 0;
        // The hook refers to `answers` and `next` in this lambda's frame, so it is only valid
        // while `OnFieldCalculator` runs.
        CModalSeam::hooks().exec = [&](QDialog* dialog) {
            // `QStringList::value` yields an empty string past the third dialog, so later dialogs
            // match no button and are closed.
            const QString answer = answers.value(next++);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (!button->isHidden() && button->text() == answer) {
                    button->click();
                    return 0;
                }
            }
            dialog->close();
            return 0;
        };
        v.c->OnFieldCalculator();
    });
    QTest::newRow("structure change") << nothing << Command([](Views& v) {
        // The year goes, a field comes and the title moves behind the kind.
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            // Information boxes along the way are confirmed with Ok.
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                box->infoDlg->okButton->click();
                return 0;
            }
            auto* win = qobject_cast<CTmplEditorWin*>(dialog);
            if (!win) {
                dialog->close();
                return 0;
            }
            win->show();
            QVector<DF::sdtype>& fields = win->editor->workFields;
            // Removing Year leaves [Title, Kind, Metal, ...]. `move(0, 1)` then gives [Kind,
            // Title, Metal, ...], and Notes is appended last on page 1.
            fields.removeAt(Year);
            fields.move(0, 1);
            DF::sdtype added = field(DF::ET_STRING, QStringLiteral("n"), QStringLiteral("Notes"));
            added.page = 1;
            fields.append(added);
            win->editor->okButton->click();
            return 0;
        };
        v.c->OnEditTemplate();
    });
    QTest::newRow("Refresh DB") << Command([](Views& v) {
        // Formula results as a file written elsewhere may hold them, taken into the caches.
        for (DF::slinedata* item : qAsConst(v.df->doc.items)) {
            // Results that differ from the true ones, -1 and "stale", make the views' answers
            // before the refresh differ from those after. This lets `cached != before` hold for
            // this row.
            static_cast<DF::SDTFormula*>(item->values[Twice])->result = -1;
            static_cast<DF::SDTFormula*>(item->values[Label])->textResult = QStringLiteral("stale");
        }
        // Taken in as a read of such a file takes them: a command's refill would work them out.
        v.df->columnCache()->invalidate();
        v.c->refreshRows(true);
    }) << Command([](Views& v) { v.c->actRefreshDb->trigger(); });
}

// Runs one row: take answers from the caches, confirm the direct way agrees, run the command, then
// compare cached and direct answers again.
void tst_CachedViews::viewsFollowEveryCommand()
{
    QFETCH(Command, prepare);
    QFETCH(Command, command);
    Views v;
    prepare(v);
    const QStringList before = v.answers();
    {
        Direct d;
        QCOMPARE(v.answers(), before);
    }
    command(v);
    // Hooks are cleared right after the command, so no later dialog is answered automatically.
    CModalSeam::resetHooks();
    const QStringList cached = v.answers();
    QStringList direct;
    {
        Direct d;
        direct = v.answers();
    }
    QCOMPARE(cached, direct);
    // The command changed what the views show: the comparison above saw the change.
    QVERIFY(cached != before);
}

// `oneRow` rows expect the add to insert only the new row: no `dataChanged`, and exactly one
// `rowsInserted` when the item is shown.
void tst_CachedViews::addedItemGoesWhereARefillPutsIt_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("search");  // a title condition of the quick search; empty for none
    QTest::addColumn<QString>("kind");    // the category chosen in the tree; empty for none
    QTest::addColumn<bool>("clicked");    // a header click sorted the grid after its last refill
    QTest::addColumn<bool>("oneRow");     // the new item's row is put in, nothing refilled
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("fastEdit"); // a title typed for another item in the fast-edit form first
    QTest::newRow("equal title, ascending") << int(Title) << false << "Eagle" << "" << "" << false << true << true << "";
    QTest::newRow("equal title, descending") << int(Title) << true << "Eagle" << "" << "" << false << true << true << "";
    QTest::newRow("first title") << int(Title) << false << "Aachen" << "" << "" << false << true << true << "";
    QTest::newRow("last title, descending") << int(Title) << true << "Aachen" << "" << "" << false << true << true << "";
    QTest::newRow("title in other case") << int(Title) << false << "CROWN" << "" << "" << false << true << true << "";
    QTest::newRow("year, ties") << int(Year) << false << "Zloty" << "" << "" << false << true << true << "";
    QTest::newRow("price, descending") << int(Price) << true << "Zloty" << "" << "" << false << true << true << "";
    QTest::newRow("formula") << int(Twice) << false << "Zloty" << "" << "" << false << true << true << "";
    QTest::newRow("formula of texts") << int(Label) << false << "Zloty" << "" << "" << false << true << true << "";
    QTest::newRow("formula of texts, descending")
        << int(Label) << true << "Zloty" << "" << "" << false << true << true << "";
    QTest::newRow("search lets it through") << int(Title) << false << "Bongo" << "o" << "" << false << true << true << "";
    // "Mark II" has no "o", so the search hides it. "Bongo" in the row above has one.
    QTest::newRow("search hides it") << int(Title) << false << "Mark II" << "o" << "" << false << true << false << "";
    // The form sets only the title, so the new item's kind is not "silver coin" and the chosen
    // category hides it.
    QTest::newRow("category chosen") << int(Kind) << true << "Rupee" << "" << "silver coin" << false << true << false << "";
    QTest::newRow("another item fast-edited since")
        << int(Title) << false << "Eagle" << "" << "" << false << false << true << "Aardvark";
    // Retitling Dollar to "Mark II" takes it out of the "o" search while the fast-edit form is
    // open.
    QTest::newRow("fast edit took another item out of the search")
        << int(Title) << false << "Bongo" << "o" << "" << false << false << true << "Mark II";
    // A header click after the refill reorders the rows, so the add cannot just insert one row.
    QTest::newRow("header clicked since") << int(Title) << false << "Eagle" << "" << "" << true << false << true << "";
}

void tst_CachedViews::addedItemGoesWhereARefillPutsIt()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QString, title);
    QFETCH(QString, search);
    QFETCH(QString, kind);
    QFETCH(bool, clicked);
    QFETCH(bool, oneRow);
    QFETCH(bool, shown);
    QFETCH(QString, fastEdit);
    Views v;
    // The same setup a quick search for `search` in titles would make.
    if (!search.isEmpty()) {
        DF::sFormulaElement condition;
        condition.op = DF::FO_CONTAINS;
        condition.field = v.fieldOf("t");
        condition.value = search;
        v.df->local.activeFilter.conditions = {condition};
        v.df->local.filterMode = 1;
    }
    if (!kind.isEmpty()) {
        v.c->categoryList->chosenField = v.fieldOf("k");
        v.c->categoryList->chosenValue = kind;
    }
    QHeaderView* header = v.c->listWidget->grid->horizontalHeader();
    // The sort indicator is set, then a full refill, so the rows start out as a refill sorted by
    // `column` leaves them.
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    v.c->refreshRows(true);
    // Two adds in a row: the second finds the grid as the first left it.
    for (int round = 0; round < 2; ++round) {
        if (clicked)
            v.c->OnGridMouseClicked(Year, Qt::DescendingOrder);
        // Only in the first round: an unsaved fast edit of Dollar is pending when the add begins.
        if (!fastEdit.isEmpty() && round == 0) {
            // Stored when the add begins, in that one row only: the rows are no longer a refill's.
            v.top->show();
            v.select({1});
            v.c->updateControlStatus(false);
            v.c->btnFastEdit->click();
            Views::titleEditor(v.c->builtEntryDialog()->entryDlg)->setText(fastEdit);
        }
        CGridModel* model = v.c->listWidget->gridModel;
        // New spies each round, so counts cover only this round's add.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        v.answerForm([&](CEntryDlg* form) { Views::titleEditor(form)->setText(title); });
        v.c->OnAddItemNoWeb();
        // The new item is the last in `items`.
        const int added = v.df->doc.items.size() - 1;
        QCOMPARE(v.df->doc.items.at(added)->values.isEmpty(), false);
        QCOMPARE(model->rowOfItem(added) >= 0, shown);
        if (oneRow) {
            QCOMPARE(changed.count(), 0);
            QCOMPARE(inserted.count(), shown ? 1 : 0);
        }
        // The current row's item number, read through `ItemIdRole` on column 0.
        const auto currentNumber = [&] {
            return v.c->listWidget->grid->currentIndex().siblingAtColumn(0).data(ItemIdRole).toInt();
        };
        const QVector<int> rows = model->itemRows();
        const int current = currentNumber();
        // When the new item is visible, the add makes it current.
        if (shown)
            QCOMPARE(current, v.df->doc.items.at(added)->number);
        // A full refill must give the same row order and the same current item, which proves the
        // add put the item where a refill would.
        v.c->refreshRows(true);
        QCOMPARE(model->itemRows(), rows);
        QCOMPARE(currentNumber(), current);
    }
}

void tst_CachedViews::subSortSurvivesEveryCommand_data()
{
    // Reuses every command row of `viewsFollowEveryCommand`, and adds the quick search and a
    // filter toggle.
    viewsFollowEveryCommand_data();
    const Command nothing = [](Views&) {};
    auto search = [](Views& v, const QString& text) {
        // A zero delay lets the search timer fire at once. QTRY_COMPARE then waits until the timer
        // id returns to -1.
        CCollector::searchDelayMs = 0;
        v.c->slotOnSearch(text);
        QTRY_COMPARE(v.c->searchTimerId, -1);
    };
    QTest::newRow("quick search") << nothing << Command([search](Views& v) { search(v, QStringLiteral("o")); });
    QTest::newRow("filter off and on") << nothing << Command([search](Views& v) {
        search(v, QStringLiteral("o"));
        // Two triggers turn the filter off and back on.
        v.c->OnFilterTrig();
        v.c->OnFilterTrig();
    });
}

void tst_CachedViews::subSortSurvivesEveryCommand()
{
    QFETCH(Command, prepare);
    QFETCH(Command, command);
    Views v;
    prepare(v);
    // Price ties twice (5 and 12); the titles, descending, decide among them.
    auto choose = [&](const QList<QAction*>& actions, const QString& text) {
        for (QAction* action : actions) {
            if (action->text() == text)
                action->trigger();
        }
    };
    // Builds the sort menus, so `subSortActions` and `sortActions` exist before they are searched
    // by text.
    v.c->slotSubSortingList(true);
    choose(v.c->subSortActions, QStringLiteral("Title (Z-A)"));
    choose(v.c->sortActions, QStringLiteral("Price (A-Z)"));

    command(v);
    CModalSeam::resetHooks();

    // A fresh two-pass stable sort of the rows shown, from the items' own values.
    CGridModel* model = v.c->listWidget->gridModel;
    // The shown items in ascending order, so the fresh sort starts from a fixed order rather than
    // the grid's.
    QVector<int> shown = model->itemRows();
    std::sort(shown.begin(), shown.end());
    int title = -1;
    int price = -1;
    // Columns are found by field ID, because the structure change moves them.
    for (int c = 0; c < v.df->local.columns.size(); ++c) {
        if (v.df->local.columns.at(c).fieldID == QLatin1String("t"))
            title = c;
        if (v.df->local.columns.at(c).fieldID == QLatin1String("p"))
            price = c;
    }
    QVERIFY(title >= 0 && price >= 0);
    CGridModel fresh(v.df);
    fresh.setColumns(v.df->local.columns);
    fresh.setRows(shown);
    {
        Direct d;
        // Two stable passes: titles descending first, then price, so titles break the price ties
        // (Dollar and crown at 5, Penny and Thaler at 12). Both passes run direct, without the
        // caches.
        fresh.sort(title, Qt::DescendingOrder);
        fresh.sort(price, Qt::AscendingOrder);
    }
    QCOMPARE(model->itemRows(), fresh.itemRows());

    // The menus, rebuilt, still name both choices.
    v.c->slotSubSortingList(true);
    QString checked;
    for (QAction* action : qAsConst(v.c->subSortActions)) {
        if (action->isChecked())
            checked = action->text();
    }
    QCOMPARE(checked, QStringLiteral("Title (Z-A)"));
}

// After a fill and a moment's wait for input, the first header click on any column, a sub-sort,
// a tree click, the quick search and a saved filter find the columns they read built: none is
// built while the person waits. The rows come as a refill the direct way leaves them.
void tst_CachedViews::firstUseFindsColumnsBuilt_data()
{
    QTest::addColumn<Command>("prepare");
    QTest::addColumn<Command>("command");
    const Command nothing = [](Views&) {};
    QTest::newRow("every header click") << nothing << Command([](Views& v) {
        for (int column = 0; column < v.c->listWidget->gridModel->columnCount(); ++column)
            v.c->OnGridMouseClicked(column, Qt::DescendingOrder);
    });
    QTest::newRow("sub-sort") << nothing << Command([](Views& v) {
        v.c->slotSubSortingList(true);
        for (QAction* action : qAsConst(v.c->subSortActions)) {
            if (action->text() == QLatin1String("Year (Z-A)"))
                action->trigger();
        }
        for (QAction* action : qAsConst(v.c->sortActions)) {
            if (action->text() == QLatin1String("Price (A-Z)"))
                action->trigger();
        }
    });
    for (const char* id : {"k", "m"}) {
        QTest::newRow(qPrintable(QStringLiteral("tree click on %1").arg(QLatin1String(id)))) << nothing
            << Command([id](Views& v) {
                   // Shows the tree of the field with this ID, then selects the entry at row 1
                   // under the root.
                   CCategoryList* tree = v.c->categoryList;
                   const int entry = tree->fieldIds.indexOf(QString::fromLatin1(id));
                   QVERIFY(entry >= 0);
                   tree->fieldActions.at(entry)->trigger();
                   tree->OnItemChanged(tree->model->index(1, 0, tree->model->rootIndex()));
               });
    }
    QTest::newRow("quick search") << nothing << Command([](Views& v) {
        CCollector::searchDelayMs = 0;
        v.c->slotOnSearch(QStringLiteral("o"));
        QTRY_COMPARE(v.c->searchTimerId, -1);
    });
    // `prepare` runs before the `UpdateList(true)` of the test body, so the saved filter is
    // already in the document when the background columns are built.
    QTest::newRow("saved filter on") << Command([](Views& v) {
        auto condition = [&v](int connector, int op, const char* id, const char* value) {
            DF::sFormulaElement c;
            c.connector = connector;
            c.op = op;
            c.field = v.fieldOf(id);
            c.value = QString::fromLatin1(value);
            return c;
        };
        DF::sFilter filter;
        filter.name = QStringLiteral("Old silver");
        filter.conditions = {condition(1, DF::FO_CONTAINS, "t", "o"), condition(3, DF::FO_LESS, "y", "1930"),
                             condition(3, DF::FO_GREATER_EQUAL, "p", "5")};
        v.df->doc.filters = {filter};
        v.df->local.filterMode = 0;
        v.df->local.previousFilterMode = 2;
    }) << Command([](Views& v) { v.c->OnFilterTrig(); });
    // The same with a single condition on the formula's text result, checking that text results
    // are among the columns built beforehand.
    QTest::newRow("saved filter on a text result") << Command([](Views& v) {
        DF::sFormulaElement c;
        c.op = DF::FO_EQUAL;
        c.field = v.fieldOf("l");
        c.value = QStringLiteral("few");
        DF::sFilter filter;
        filter.name = QStringLiteral("Few");
        filter.conditions = {c};
        v.df->doc.filters = {filter};
        v.df->local.filterMode = 0;
        v.df->local.previousFilterMode = 2;
    }) << Command([](Views& v) { v.c->OnFilterTrig(); });
}

void tst_CachedViews::firstUseFindsColumnsBuilt()
{
    QFETCH(Command, prepare);
    QFETCH(Command, command);
    Views v;
    prepare(v);
    // The fill an open ends with, the collection holding what `prepare` gave it.
    v.c->UpdateList(true);
    CColumnCache* cache = v.df->columnCache();
    QVERIFY(waitForBackgroundColumns(cache));
    const quint64 built = cache->builtOnDemand();

    command(v);
    QCOMPARE(cache->builtOnDemand(), built);
    const QVector<int> rows = v.c->listWidget->gridModel->itemRows();

    // The same, the direct way, in a window of its own.
    QVector<int> direct;
    {
        // A separate window with its own collection, so no column already built by the first
        // window's caches is reused. `Direct` covers both the fill and the command.
        Views w;
        prepare(w);
        Direct d;
        w.c->UpdateList(true);
        command(w);
        direct = w.c->listWidget->gridModel->itemRows();
    }
    QCOMPARE(rows, direct);
}

QTEST_MAIN(tst_CachedViews)
#include "tst_cachedviews.moc"
