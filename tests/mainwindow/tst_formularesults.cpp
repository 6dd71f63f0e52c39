// Every command that changes stored values, or adds or removes items, leaves each Formula result
// as a fresh open of the saved file computes it: in memory, in the grid and in what the save writes.
#include "../dropbox/restorefixture.h"
#include "../transfer/csvfixture.h"
#include "../views/viewsfixture.h"
#include "../weblookup/colnectfixture.h"
#include "documentfixture.h"

#include "backupmanagerdlg.h"
#include "catmanagerdlg.h"
#include "cursettingsdlg.h"
#include "categorymanager.h"
#include "ctmpleditor.h"
#include "datagrid.h"
#include "dropboxmanagerdlg.h"
#include "entrydlg.h"
#include "getmycollectiondlg.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "newfiledlg.h"
#include "optionkeys.h"
#include "parserfilewriter.h"
#include "statuswidget.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

using namespace ZRTest;
using DF = CDataFile;

namespace {

// These are the Formula fields the comparisons read; the counting field runs is not among them.
const QStringList formulaIds = {QStringLiteral("total"), QStringLiteral("kind"), QStringLiteral("twice"),
                                QStringLiteral("no"), QStringLiteral("count")};

// Result numbers and texts of the Formula fields, one line per item in item order.
QStringList results(DF* df)
{
    // Example line: "1 Dollar: total=150|<null> ...". Results are printed with 17 significant
    // digits so any change in the double shows, and a null text result prints as "<null>" to tell
    // it from an empty one.
    QStringList lines;
    const int title = df->indexByFieldID(QStringLiteral("title"));
    for (int p = 0; p < df->doc.items.size(); ++p) {
        DF::slinedata* item = df->doc.items.at(p);
        QString line = QStringLiteral("%1 %2:").arg(p).arg(*static_cast<QString*>(item->values.at(title)));
        for (const QString& id : formulaIds) {
            // The field index is looked up per id, so the fields may sit anywhere in the field
            // list.
            const auto* v = static_cast<const DF::SDTFormula*>(item->values.at(df->indexByFieldID(id)));
            line += QStringLiteral(" %1=%2|%3")
                        .arg(id, QString::number(v->result, 'g', 17),
                             v->textResult.isNull() ? QStringLiteral("<null>") : v->textResult);
        }
        lines << line;
    }
    return lines;
}

// What each Formula cell of a collection shows, by item position and field.
using Cells = QMap<QString, QString>;

Cells gridCells(CCollector* c)
{
    Cells cells;
    // Columns are matched to fields through the UserRole of their header, and columns of
    // non-formula fields are skipped.
    CGridModel* model = c->listWidget->gridModel;
    const QVector<DF::sdtype>& fields = c->dataFile->doc.fields;
    for (int col = 0; col < model->columnCount(); ++col) {
        const int f = model->headerData(col, Qt::Horizontal, Qt::UserRole).toInt();
        if (f < 0 || f >= fields.size() || !formulaIds.contains(fields.at(f).fieldID))
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            // Keys use the item's position, found from its id, rather than the grid row. Sorted
            // grids then still match the keys of Fresh::cells.
            const int position = c->dataFile->getIndex(model->index(row, 0).data(ItemIdRole).toInt());
            cells.insert(QStringLiteral("%1 %2").arg(position).arg(fields.at(f).fieldID),
                         model->index(row, col).data().toString());
        }
    }
    return cells;
}

// The saved file as the next run of the program reads it: a collection object of its own, so that
// nothing of the open one's script engine carries over.
struct Fresh {
    DF file;
    bool loaded = false;
    Fresh(CAppSettings* settings, const QString& path)
        : file(nullptr, settings, false)
    {
        // Reads the bytes on disk, so whatever the last save wrote is what gets compared.
        const QByteArray bytes = DocumentFixture::bytes(path);
        QDataStream stream(bytes);
        stream.setVersion(QDataStream::Qt_4_8);
        const QFileInfo info(path);
        // loaded is true only on LOAD_OK. The path is split into its folder with a trailing slash
        // and the file name.
        loaded = file.load(stream, info.absolutePath() + QLatin1Char('/'), info.fileName(), nullptr) == DF::LOAD_OK;
    }
    // Keys have the same "position id" form as gridCells, so the two maps compare directly.
    Cells cells()
    {
        Cells cells;
        for (int p = 0; p < file.doc.items.size(); ++p)
            for (const QString& id : formulaIds)
                cells.insert(QStringLiteral("%1 %2").arg(p).arg(id),
                             file.fieldToText(file.doc.items[p], file.indexByFieldID(id), true));
        return cells;
    }
};

// Answers the program's windows: every box with its first button (Yes, Apply, Ok), noting its
// text; any other window through `other`.
struct Windows {
    QStringList said;
    std::function<void(QDialog*)> other;
    Windows()
    {
        // Boxes are always answered with their ok button, whatever its text, and the text is noted
        // in said.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                said << box->infoDlg->textLabel->text();
                box->infoDlg->okButton->click();
                return 0;
            }
            if (other)
                other(dialog);
            // Closed only if the callback did not already close the window, so exec can return.
            if (dialog->isVisible())
                dialog->close();
            return 0;
        };
    }
    ~Windows() { CModalSeam::resetHooks(); }
};

QWidget* editorOf(CEntryDlg* form, const QString& id)
{
    // The field is looked up in the form's own collection; widget 1 of its entry is the editor, or
    // null.
    const int f = form->collection->indexByFieldID(id);
    for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
        if (entry.fieldIndex == f)
            return entry.widgets.value(1);
    return nullptr;
}

// Types into a line editor as a person would, which also marks the field edited in a mass edit.
void typeInto(CEntryDlg* form, const QString& id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(editorOf(form, id));
    // A failed QVERIFY returns only from this helper, so callers of run check currentTestFailed
    // afterwards.
    QVERIFY2(edit, qPrintable(id));
    edit->setText(text);
    // Emitted by hand because setText does not emit textEdited, the signal a mass edit uses to
    // mark a field as edited.
    emit edit->textEdited(text);
}

// Renames the value at `row` of the manager's current Tags field.
void renameTag(CCatManagerDlg* manager, int row, const QString& name)
{
    // The row picks which value gets renamed. Ok then closes the manager with the rename kept.
    manager->valueList->setCurrentRow(row);
    manager->nameEdit->setText(name);
    manager->renameButton->click();
    manager->okButton->click();
}

// Title, Price (Number), Quantity (Integer), Rating, Series (Category), Metal (Tags), Links, and
// the Formula fields Total = Price * Quantity, Kind (text results) by Quantity, Twice = Rating * 2,
// No = item_id + 1 and Count = db_total. The Dollar works its Total out by a formula of its own,
// the Penny its Twice by one that reads item_id. A last Formula field counts in the script engine
// how often its formula is worked out and always gives 0. Saved and opened.
struct Collection : DocumentFixture {
    CCollector* c = collector;
    DF* df = file();

    // Items are Eagle (2.5 × 4, rating 3, Gold), Dollar (1.5 × 30, rating 1, Silver) and Penny
    // (0.5 × 12, rating 5, no metal). Total thus starts at 10, 150 (by the Dollar's own formula)
    // and 6.
    Collection()
    {
        using namespace ViewsFixture;
        DF::sdtype metal = field(DF::ET_TAGS, QStringLiteral("metal"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
        DF::sdtype total = field(DF::ET_FORMULA, QStringLiteral("total"), QStringLiteral("Total"));
        total.values = {QStringLiteral("f_price * f_quantity")};
        DF::sdtype kind = field(DF::ET_FORMULA, QStringLiteral("kind"), QStringLiteral("Kind"));
        kind.values = {QStringLiteral("f_quantity > 20 ? \"many\" : \"few\"")};
        kind.flags = 2;
        DF::sdtype twice = field(DF::ET_FORMULA, QStringLiteral("twice"), QStringLiteral("Twice"));
        twice.values = {QStringLiteral("f_rating * 2")};
        DF::sdtype no = field(DF::ET_FORMULA, QStringLiteral("no"), QStringLiteral("No"));
        no.values = {QStringLiteral("item_id + 1")};
        DF::sdtype count = field(DF::ET_FORMULA, QStringLiteral("count"), QStringLiteral("Count"));
        count.values = {QStringLiteral("db_total")};
        DF::sdtype runs = field(DF::ET_FORMULA, QStringLiteral("runs"), QStringLiteral("Runs"));
        // A global runs in the script engine is incremented on each evaluation, and multiplying by
        // 0 keeps the result at 0.
        runs.values = {QStringLiteral("(runs = (typeof runs == \"number\" ? runs : 0) + 1) * 0")};
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("title"), QStringLiteral("Title")),
                                      field(DF::ET_NUMBER, QStringLiteral("price"), QStringLiteral("Price")),
                                      field(DF::ET_INTEGER, QStringLiteral("quantity"), QStringLiteral("Quantity")),
                                      field(DF::ET_RATING, QStringLiteral("rating"), QStringLiteral("Rating")),
                                      field(DF::ET_CATEGORY, QStringLiteral("series"), QStringLiteral("Series")),
                                      metal,
                                      field(DF::ET_STRING, QStringLiteral("links"), QStringLiteral("Links")),
                                      total,
                                      kind,
                                      twice,
                                      no,
                                      count,
                                      runs};
        // Each field gets its own grid position and is placed on page 1.
        for (int i = 0; i < fields.size(); ++i) {
            fields[i].gridPos = i + 1;
            fields[i].page = 1;
        }
        df->doc.fields = fields;
        df->doc.forms = {{QStringLiteral("Main"), QIcon()}};
        // Backups and the cloud copy find their collection by these.
        df->doc.name = QStringLiteral("Coins");
        df->doc.title = QStringLiteral("My coins");
        df->doc.uniqueId = QStringLiteral("4711");
        open(*df, folders.path(QStringLiteral("docs/Coins.zr")));
        // Set after open, which takes the full path.
        df->fileName = QStringLiteral("Coins.zr");
        QDir().mkpath(df->docFolder);
        df->genLocalData();
        // Values follow field order: title, price, quantity, rating, series, then metal as indexes
        // into the metal values, so 0 is Gold.
        addItem(*df, {"Eagle", 2.5, 4, 3, "A", QVariantList{0}});
        addItem(*df, {"Dollar", 1.5, 30, 1, "B", QVariantList{1}});
        addItem(*df, {"Penny", 0.5, 12, 5, "A", QVariantList{}});
        // A formula set on one item's value takes the place of the field's formula for that item
        // only.
        static_cast<DF::SDTFormula*>(df->doc.items.at(1)->values.at(fieldOf("total")))->formula =
            QStringLiteral("f_price * 100");
        static_cast<DF::SDTFormula*>(df->doc.items.at(2)->values.at(fieldOf("twice")))->formula =
            QStringLiteral("item_id * 10");
        // Reopening makes the starting results come from a load rather than from the values just
        // set.
        saveAndReopen();
    }

    // indexByFieldID is not const, so it is called through a const_cast.
    int fieldOf(const char* id) const { return const_cast<DF*>(df)->indexByFieldID(QString::fromLatin1(id)); }
    double number(int position, const char* id) const
    {
        const void* v = df->doc.items.at(position)->values.at(fieldOf(id));
        // Number fields are read as double and any other type as int. Price still reads correctly
        // after it is made Integer.
        return df->doc.fields.at(fieldOf(id)).type == DF::ET_NUMBER ? *static_cast<const double*>(v)
                                                                  : *static_cast<const int*>(v);
    }
    QString text(int position, const char* id) const
    {
        return *static_cast<const QString*>(df->doc.items.at(position)->values.at(fieldOf(id)));
    }
    void select(const QList<int>& positions)
    {
        CDataGrid* grid = c->listWidget->grid;
        grid->selectionModel()->clearSelection();
        for (int position : positions) {
            // The position is mapped to a grid row. Select with Rows adds each whole row while
            // moving the current index, after the earlier selection is cleared.
            const QModelIndex cell = grid->model()->index(c->listWidget->gridModel->rowOfItem(position), 0);
            grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Every Quantity becomes 50, worked out and saved: what a restore or an import then replaces.
    void drift()
    {
        // Quantity 50 differs from every starting quantity (4, 30, 12), so a restore or import
        // that works brings back 30 for the Dollar.
        for (DF::slinedata* item : qAsConst(df->doc.items))
            *static_cast<int*>(item->values[fieldOf("quantity")]) = 50;
        c->UpdateList(true);
        QVERIFY(c->saveDocument(false));
        // Overwrites the before taken by the test, so the comparison is made against the drifted
        // state.
        before = results(df);
    }
    // How often the counting field's formula has been worked out in the open collection's engine.
    int evaluations() const
    {
        const QScriptValue runs = df->engine.globalObject().property(QStringLiteral("runs"));
        // Gives 0 when the global is not yet set or not a number.
        return runs.isNumber() ? runs.toInt32() : 0;
    }
    // The results the command starts from.
    QStringList before;
};

} // namespace

class tst_FormulaResults : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }
    void commandLeavesTheResultsOfAFreshOpen_data();
    void commandLeavesTheResultsOfAFreshOpen();
    void commandWorksOutWhatItChanged_data();
    void commandWorksOutWhatItChanged();

private:
    // Runs the command through the main window and checks that it did what it does.
    void run(const QString& command, Collection& k);
};

void tst_FormulaResults::commandLeavesTheResultsOfAFreshOpen_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("changesResults");
    // changesResults says whether the command must change some result; see the final check.
    QTest::newRow("entry form, Ok") << "entry form" << true;
    QTest::newRow("mass edit") << "mass edit" << true;
    QTest::newRow("field calculator, 10 into Price") << "field calculator" << true;
    QTest::newRow("CSV import of an export of all") << "csv import" << true;
    QTest::newRow("copy item") << "copy item" << true;
    QTest::newRow("delete the first item") << "delete item" << true;
    // Several at once, not all at the end: item_id changes for every item after the first one removed.
    QTest::newRow("delete the first two items") << "delete two items" << true;
    // Only the items after it move: the Penny's own formula and No read their new position.
    QTest::newRow("delete the middle item") << "delete middle item" << true;
    // Formulas read no Tags field: the renames must only leave the results as they were.
    QTest::newRow("category manager renames a tag") << "category manager rename" << false;
    QTest::newRow("entry form's tag editor renames a tag") << "tag editor rename" << false;
    QTest::newRow("default values, then add item") << "default values, add" << true;
    QTest::newRow("structure apply, Price made Integer") << "structure apply" << true;
    QTest::newRow("restore of a backup") << "backup restore" << true;
    QTest::newRow("import from Dropbox") << "cloud import" << true;
    QTest::newRow("import from Colnect") << "colnect import" << true;
}

void tst_FormulaResults::commandLeavesTheResultsOfAFreshOpen()
{
    QFETCH(QString, command);
    QFETCH(bool, changesResults);
    Collection k;
    k.before = results(k.df);
    // The Dollar's line pins the starting state: 1.5 × 100 = 150, 30 > 20 gives "many", 1 × 2 = 2,
    // and its item_id + 1 = 2.
    QCOMPARE(k.before.value(1), QStringLiteral("1 Dollar: total=150|<null> kind=0|many twice=2|<null> no=2|<null> count=nan|<null>"));

    run(command, k);
    // Helpers such as typeInto fail without stopping run, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    // Taken before the save so that the save itself cannot change what is compared.
    const QStringList after = results(k.df);
    const Cells shown = gridCells(k.c);

    QVERIFY(k.c->saveDocument(false));
    Fresh fresh(k.c->appSettings, k.path());
    QVERIFY(fresh.loaded);
    QCOMPARE(after, results(&fresh.file));
    QCOMPARE(shown, fresh.cells());
    // Five cells per item prove that no formula column was missing from the grid.
    QCOMPARE(shown.size(), formulaIds.size() * k.df->doc.items.size());
    // A row whose command left the formulas nothing new to work out would prove nothing.
    QCOMPARE(after != k.before, changesResults);
}

void tst_FormulaResults::commandWorksOutWhatItChanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("evaluations");
    // Of three items: the ones a command changed or added, once; none where it changed nothing a
    // formula reads; every item, once, where the command asks for all.
    QTest::newRow("entry form, Ok") << "entry form" << 1;
    QTest::newRow("mass edit of two") << "mass edit" << 2;
    QTest::newRow("CSV import of three") << "csv import" << 3;
    QTest::newRow("copy item") << "copy item" << 1;
    QTest::newRow("delete, no formula of the field reads the position") << "delete middle item" << 0;
    QTest::newRow("category manager renames a tag") << "category manager rename" << 0;
    QTest::newRow("sort") << "sort" << 0;
    QTest::newRow("currency, date settings") << "currency, date settings" << 0;
    QTest::newRow("field calculator") << "field calculator" << 3;
    QTest::newRow("structure apply") << "structure apply" << 3;
    QTest::newRow("Refresh DB") << "refresh" << 3;
    // The read works out the record of default values too.
    QTest::newRow("open") << "open" << 4;
}

void tst_FormulaResults::commandWorksOutWhatItChanged()
{
    QFETCH(QString, command);
    QFETCH(int, evaluations);
    Collection k;
    // Above 0 because opening the collection already worked out every item.
    const int before = k.evaluations();
    QVERIFY(before > 0);
    run(command, k);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(k.evaluations() - before, evaluations);
}

void tst_FormulaResults::run(const QString& command, Collection& k)
{
    CCollector* c = k.c;
    DF* df = k.df;
    // The item count before the command, used to find appended items and removed counts.
    const int count = df->doc.items.size();

    // The Penny gets price 4 and quantity 25, so Total becomes 100 and Kind becomes "many".
    if (command == QLatin1String("entry form")) {
        k.select({2});
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                typeInto(win->entryDlg, QStringLiteral("price"), QStringLiteral("4"));
                typeInto(win->entryDlg, QStringLiteral("quantity"), QStringLiteral("25"));
                win->entryDlg->okButton->click();
            }
        };
        c->OnEditItem();
        QCOMPARE(k.number(2, "price"), 4.0);
        QCOMPARE(k.number(2, "quantity"), 25.0);
    } else if (command == QLatin1String("mass edit")) {
        // The Eagle and the Penny get quantity 21, and the unselected Dollar keeps 30.
        k.select({0, 2});
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                typeInto(win->entryDlg, QStringLiteral("quantity"), QStringLiteral("21"));
                win->entryDlg->okButton->click();
            }
        };
        c->OnEditItems();
        QCOMPARE(k.number(0, "quantity"), 21.0);
        QCOMPARE(k.number(1, "quantity"), 30.0);
        QCOMPARE(k.number(2, "quantity"), 21.0);
    } else if (command == QLatin1String("field calculator")) {
        // The stored formula and field make the calculator write 10 into every Price. Each Total
        // then becomes 10 × quantity, and the Dollar's own formula gives 1000.
        df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("10"));
        df->doc.options.insert(OptionKeys::calcFieldId, QStringLiteral("price"));
        Windows windows;
        // With no other callback, every window is answered through its box's ok button.
        c->OnFieldCalculator();
        QCOMPARE(windows.said.last(), QStringLiteral("Recalculation completed"));
        for (int p = 0; p < count; ++p)
            QCOMPARE(k.number(p, "price"), 10.0);
    } else if (command == QLatin1String("csv import")) {
        // The seam gives the same file path to both the export and the import.
        CsvFixture::Seam seam;
        seam.path = k.folders.path(QStringLiteral("all.csv"));
        c->actExportAll->trigger();
        c->actImportCsv->trigger();
        // The import appends a copy of each item, so the imported Dollar sits at position count +
        // 1.
        QCOMPARE(df->doc.items.size(), 2 * count);
        QCOMPARE(k.text(count + 1, "title"), QStringLiteral("Dollar"));
        QCOMPARE(k.number(count + 1, "quantity"), 30.0);
    } else if (command == QLatin1String("copy item")) {
        k.select({1});
        c->OnCopyItem();
        QCOMPARE(df->doc.items.size(), count + 1);
        // The copy is appended at the end, so its No reads a new item_id.
        QCOMPARE(k.text(count, "title"), QStringLiteral("Dollar (Copy)"));
    } else if (command == QLatin1String("delete item") || command == QLatin1String("delete two items")) {
        const QList<int> removed = command == QLatin1String("delete item") ? QList<int>{0} : QList<int>{0, 1};
        k.select(removed);
        Windows windows;
        // Windows answers the confirmation box.
        c->OnDelItem();
        QCOMPARE(df->doc.items.size(), count - removed.size());
        // With one item removed the Dollar moves to position 0; with two removed the Penny does.
        QCOMPARE(k.text(0, "title"), removed.size() == 1 ? QStringLiteral("Dollar") : QStringLiteral("Penny"));
    } else if (command == QLatin1String("delete middle item")) {
        k.select({1});
        Windows windows;
        c->OnDelItem();
        QCOMPARE(df->doc.items.size(), count - 1);
        // The Penny moves from position 2 to 1, changing its own item_id * 10 and its No.
        QCOMPARE(k.text(1, "title"), QStringLiteral("Penny"));
    } else if (command == QLatin1String("sort")) {
        CGridModel* model = c->listWidget->gridModel;
        int titleColumn = -1;
        // The title column is found by the field index stored in its header.
        for (int col = 0; col < model->columnCount(); ++col) {
            if (model->headerData(col, Qt::Horizontal, Qt::UserRole).toInt() == k.fieldOf("title"))
                titleColumn = col;
        }
        QVERIFY(titleColumn >= 0);
        c->OnGridMouseClicked(titleColumn, Qt::DescendingOrder);
        // Descending titles give Penny, Eagle, Dollar, so the first row maps to the Penny.
        QCOMPARE(k.text(df->getIndex(model->index(0, 0).data(ItemIdRole).toInt()), "title"), QStringLiteral("Penny"));
    } else if (command == QLatin1String("currency, date settings")) {
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CCurSettingsDlgWin*>(dialog))
                win->dlg->okButton->click();
        };
        c->OnCurSettings();
        QVERIFY(!c->statusWidget->messages().isEmpty());
        QCOMPARE(c->statusWidget->messages().first().text, QStringLiteral("Currency, Date Settings updated..."));
    } else if (command == QLatin1String("refresh")) {
        c->OnRefreshAll();
    } else if (command == QLatin1String("open")) {
        k.saveAndReopen();
        QCOMPARE(df->doc.items.size(), count);
    } else if (command == QLatin1String("category manager rename")) {
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CCatManagerDlgWin*>(dialog))
                renameTag(win->catManagerDlg, 1, QStringLiteral("Bronze"));
        };
        c->OnCategoryManager();
        QCOMPARE(df->doc.fields.at(k.fieldOf("metal")).values,
                 (QVector<QString>{QStringLiteral("Gold"), QStringLiteral("Bronze")}));
    } else if (command == QLatin1String("tag editor rename")) {
        k.select({0});
        Windows windows;
        windows.other = [](QDialog* dialog) {
            // The manager opens as a nested window from the tag editor's button and is answered
            // before the entry form's Ok is clicked.
            if (auto* manager = qobject_cast<CCatManagerDlgWin*>(dialog)) {
                renameTag(manager->catManagerDlg, 0, QStringLiteral("Orichalcum"));
            } else if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                auto* tags = qobject_cast<CCategoryManager*>(editorOf(win->entryDlg, QStringLiteral("metal")));
                QVERIFY(tags);
                // Row 0, Gold, is renamed Orichalcum.
                tags->managerButton->click();
                win->entryDlg->okButton->click();
            }
        };
        c->OnEditItem();
        QCOMPARE(df->doc.fields.at(k.fieldOf("metal")).values,
                 (QVector<QString>{QStringLiteral("Orichalcum"), QStringLiteral("Silver")}));
        // The Eagle still holds index 0, so the rename leaves the value stored in the item
        // unchanged.
        QCOMPARE(static_cast<DF::SDTCategorySet*>(df->doc.items.at(0)->values.at(k.fieldOf("metal")))->values,
                 QList<int>{0});
    } else if (command == QLatin1String("default values, add")) {
        // Defaults of price 3 and quantity 40 are set first; the new item then gets only a title
        // typed in.
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                typeInto(win->entryDlg, QStringLiteral("price"), QStringLiteral("3"));
                typeInto(win->entryDlg, QStringLiteral("quantity"), QStringLiteral("40"));
                win->entryDlg->okButton->click();
            }
        };
        c->OnDataDefValues();
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                typeInto(win->entryDlg, QStringLiteral("title"), QStringLiteral("Crown"));
                win->entryDlg->okButton->click();
            }
        };
        c->OnAddItemNoWeb();
        QCOMPARE(df->doc.items.size(), count + 1);
        QCOMPARE(k.text(count, "title"), QStringLiteral("Crown"));
        // Quantity 40 can only have come from the defaults, giving a Total of 120 and Kind "many".
        QCOMPARE(k.number(count, "quantity"), 40.0);
    } else if (command == QLatin1String("structure apply")) {
        const int price = k.fieldOf("price");
        Windows windows;
        windows.other = [price](QDialog* dialog) {
            if (auto* win = qobject_cast<CTmplEditorWin*>(dialog)) {
                win->show();
                // workFields is changed before Ok, so the apply turns Price into Integer.
                win->editor->workFields[price].type = DF::ET_INTEGER;
                win->editor->okButton->click();
            }
        };
        c->OnEditTemplate();
        QCOMPARE(df->doc.fields.at(price).type, int(DF::ET_INTEGER));
        QCOMPARE(k.number(0, "price"), 3.0); // 2.5, rounded
    } else if (command == QLatin1String("backup restore")) {
        const QString backups = k.folders.path(QStringLiteral("backups/"));
        QDir().mkpath(backups);
        // Points the backup manager at this folder and this collection.
        c->appSettings->backupFolder = backups;
        c->appSettings->knownDatabases = QStringList{k.path()};
        // The backup is taken before the drift and holds the quantities 4, 30 and 12.
        df->manualBackup(backups);
        k.drift();
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* manager = qobject_cast<CBackupManagerDlgWin*>(dialog)) {
                manager->backupDlg->backupList->setCurrentRow(0);
                manager->backupDlg->restoreButton->click();
            }
        };
        c->OnBackupManager();
        QCOMPARE(df->doc.items.size(), count);
        QCOMPARE(k.number(1, "quantity"), 30.0);
    } else if (command == QLatin1String("cloud import")) {
        // The fake service holds one file built from the saved bytes, so the import brings back
        // the pre-drift quantities.
        FakeDropbox fake;
        QVERIFY(RestoreFixture::startService(fake, c->appSettings));
        fake.putFile(QStringLiteral("/Dumarovistelle/Coins_Cloud_77.zrsync"),
                     RestoreFixture::streamOf(QStringLiteral("Coins.zr"), DocumentFixture::bytes(k.path()), {}));
        k.drift();
        const QString before = k.path();
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* host = qobject_cast<CDropBoxManagerDlgWin*>(dialog)) {
                CDropBoxManagerDlg* d = host->dropBoxManagerDlg;
                // QTRY_VERIFY spins the event loop until the listing is done, before the first row
                // is picked.
                QTRY_VERIFY(!d->isListing());
                const QModelIndex row = d->rows->index(0, 0);
                d->grid->setCurrentIndex(row);
                emit d->grid->clicked(row);
                d->importButton->click();
            } else if (auto* place = qobject_cast<CNewFileDlgWin*>(dialog)) {
                // The new-file window accepts the place offered, so the imported collection is
                // opened from a new path, as the next check requires.
                place->newFileDlg->createButton->click();
            }
        };
        c->actImportDropbox->trigger();
        QVERIFY(k.path() != before);
        QCOMPARE(df->doc.items.size(), count);
        QCOMPARE(k.number(1, "quantity"), 30.0);
    } else if (command == QLatin1String("colnect import")) {
        LocalHttpServer server;
        QVERIFY(server.start());
        ColnectFixture::install(server);
        // The list reply names two ids, 4 and 5, which become two appended items.
        server.route("GET", "/colnect/list/alice/collection",
                     ColnectFixture::body(ColnectFixture::listReply({"4", "5"})));
        c->appSettings->colnectSiteUrl = server.url().toString(QUrl::StripTrailingSlash);
        QVERIFY(ParserFileWriter::fixtureParser(server.url())
                    .writeTo(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
        df->doc.options.insert(OptionKeys::colnectLogin, QStringLiteral("alice"));
        Windows windows;
        windows.other = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CGetMyCollectionDlgWin*>(dialog)) {
                // A zero-delay single shot queues the click, so it fires once win->exec() has its
                // event loop running.
                QTimer::singleShot(0, win->content->startButton, &QPushButton::click);
                win->exec();
            }
        };
        c->actImportColnect->trigger();
        QCOMPARE(df->doc.items.size(), count + 2);
        QCOMPARE(k.text(count + 1, "title"), QStringLiteral("Coin 5"));
    } else {
        // An unknown command name fails the row, so a misspelt row cannot pass.
        QFAIL(qPrintable(QStringLiteral("no such command: ") + command));
    }
}

QTEST_MAIN(tst_FormulaResults)
#include "tst_formularesults.moc"
