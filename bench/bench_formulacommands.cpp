// What the commands that change a few items cost in a large collection with Formula fields, against
// the same collection whose three extra fields are plain Number fields (largecollection.h, Extra):
// Total = price * quantity, Kind ("many" or "few", a text result) and Twice = rating * 2. Each
// command runs through the main window's own slot, from the person's Ok to the end of the window's
// repaint, on both collections in one run; the Number collection's figure is the baseline.
//   MassEditTwo      "Edit Selected" on two rows, Quantity set, Ok
//   EntryFormOk      the entry form of one item, Quantity set, Ok
//   CsvImport10      "Import CSV" of a file of 10 items
//   TagRename        the category manager renaming a tag that about 1 in 20 items carry
//   CurrencySettings "Currency, Date Settings" answered with Ok
//   DeleteMiddle     "Delete" on the middle row
// The benchmark's time is the median wall time; cpu_ms the median CPU time of the window's
// thread; the arguments are the item count and the fields (0 Formula, 1 Number).
#include "benchmain.h"
#include "largecollection.h"

#include "catmanagerdlg.h"
#include "csvtransferdlg.h"
#include "cursettingsdlg.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "infodlg.h"
#include "listwidget.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextStream>

#include <functional>

using namespace LargeCollection;

namespace {

Collection& opened(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)), state.range(1) == 0 ? Extra::Formulas : Extra::Numbers);
    CDataFile* df = window().df;
    if (df->fileName != c.fileName || df->doc.items.size() != c.items) {
        c.open();
        settleAndPaint();
    }
    df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    return c;
}

// The window's answers to its dialogs while a benchmark runs; the entry form's as the row needs.
struct Answers {
    std::function<void(CEntryDlgWin*)> entryForm;
    QString csvPath;
    QString tagName;

    Answers()
    {
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog)) {
                if (entryForm)
                    entryForm(win);
                win->entryDlg->okButton->click();
            } else if (auto* options = qobject_cast<CCSVTransferDlgWin*>(dialog)) {
                options->content->delimiterBox->setCurrentIndex(0);
                options->content->okButton->click();
            } else if (auto* manager = qobject_cast<CCatManagerDlgWin*>(dialog)) {
                CCatManagerDlg* content = manager->catManagerDlg;
                content->valueList->setCurrentRow(3);
                content->nameEdit->setText(tagName);
                content->renameButton->click();
                content->okButton->click();
            } else if (auto* settings = qobject_cast<CCurSettingsDlgWin*>(dialog)) {
                settings->dlg->okButton->click();
            } else {
                dialog->close();
            }
            return 0;
        };
        CModalSeam::hooks().openFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            return csvPath;
        };
    }
    ~Answers()
    {
        // The window's own answer again: Ok at once.
        CModalSeam::resetHooks();
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog))
                win->entryDlg->okButton->click();
            return 0;
        };
    }
};

// Types a quantity into the form as a person does, which also marks the field edited in a mass edit.
void setQuantity(CEntryDlgWin* win, int quantity)
{
    for (const CEntryDlg::sfwidgets& entry : qAsConst(win->entryDlg->fieldWidgets)) {
        if (entry.fieldIndex != Quantity)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(entry.widgets.value(1))) {
            const QString text = QString::number(quantity);
            edit->setText(text);
            emit edit->textEdited(text);
            return;
        }
    }
    qFatal("the entry form shows no Quantity editor");
}

// The item on a grid row.
CDataFile::slinedata* itemOnRow(int row)
{
    CGridModel* model = mainWindow()->listWidget->gridModel;
    CDataFile* df = window().df;
    return df->doc.items.value(df->getIndex(model->index(row, 0).data(ItemIdRole).toInt()));
}

void checkQuantity(int row, int quantity)
{
    CDataFile::slinedata* item = itemOnRow(row);
    if (!item || *static_cast<int*>(item->values[Quantity]) != quantity)
        qFatal("the command did not store the quantity");
}

// The rows from `first` as the selection, the first current, as clicks leave them.
void selectRows(int first, int count)
{
    QTableView* grid = mainWindow()->listWidget->grid;
    QAbstractItemModel* model = grid->model();
    grid->selectionModel()->setCurrentIndex(model->index(first, 0), QItemSelectionModel::NoUpdate);
    grid->selectionModel()->select(
        QItemSelection(model->index(first, 0), model->index(first + count - 1, model->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
}

// Times `command` with the repaint that follows; `between` puts things back untimed.
void rounds(benchmark::State& state, const std::function<void(int round)>& command,
            const std::function<void()>& between = {})
{
    QVector<double> cpu;
    QVector<double> wall;
    int round = 0;
    for (auto _ : state) {
        settleAndPaint();
        Profiler::enable(true);
        const double t0 = threadSeconds();
        const double w0 = wallSeconds();
        command(round++);
        settleAndPaint();
        Profiler::enable(false);
        cpu << threadSeconds() - t0;
        wall << wallSeconds() - w0;
        state.SetIterationTime(wall.last());
        if (between) {
            between();
            settleAndPaint();
        }
    }
    state.counters["cpu_ms"] = median(cpu) * 1000;
    state.counters["max_ms"] = *std::max_element(wall.begin(), wall.end()) * 1000;
}

// `rows` rows from `first` selected, the command's entry form given another Quantity each round.
void quantityRounds(benchmark::State& state, int first, int rows, void (CCollector::*command)())
{
    opened(state);
    Answers answers;
    int quantity = 3;
    answers.entryForm = [&](CEntryDlgWin* win) { setQuantity(win, quantity); };
    rounds(
        state,
        [&](int round) {
            quantity = 3 + round % 2;
            selectRows(first, rows);
            (mainWindow()->*command)();
        },
        [&] {
            for (int row = first; row < first + rows; ++row)
                checkQuantity(row, quantity);
        });
}

void BM_MassEditTwo(benchmark::State& state)
{
    quantityRounds(state, 10, 2, &CCollector::OnEditItems);
}

void BM_EntryFormOk(benchmark::State& state)
{
    quantityRounds(state, 20, 1, &CCollector::OnEditItem);
}

void BM_CsvImport10(benchmark::State& state)
{
    Collection& c = opened(state);
    Answers answers;
    answers.csvPath = window().home.path() + QStringLiteral("/ten.csv");
    {
        QFile file(answers.csvPath);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        out << "title,price,quantity,rating\nTitle,Price,Quantity,Rating\n";
        for (int i = 0; i < 10; ++i)
            out << "Imported coin " << i << ',' << (i + 1) * 1.25 << ',' << 5 + 4 * i << ',' << i % 6 << '\n';
    }
    CCollector* w = mainWindow();
    CDataFile* df = window().df;
    rounds(state, [&](int) { w->OnImportCSV(); },
           [&] {
               if (df->doc.items.size() != c.items + 10)
                   qFatal("the import did not add 10 items");
               dropCopiedItems(w, df, w->storage, c.items);
           });
}

void BM_TagRename(benchmark::State& state)
{
    opened(state);
    Answers answers;
    rounds(state, [&](int round) {
        answers.tagName = QStringLiteral("Renamed tag %1").arg(round);
        mainWindow()->OnCategoryManager();
    });
}

void BM_CurrencySettings(benchmark::State& state)
{
    opened(state);
    Answers answers;
    rounds(state, [&](int) { mainWindow()->OnCurSettings(); });
}

void BM_DeleteMiddle(benchmark::State& state)
{
    Collection& c = opened(state);
    Answers answers;
    CCollector* w = mainWindow();
    CDataFile* df = window().df;
    Texts texts(91u);
    rounds(
        state,
        [&](int) {
            selectRows(c.items / 2, 1);
            w->OnDelItem();
        },
        [&] {
            // A new item in place of the deleted one, so that every round deletes from as many.
            w->waitForSavedItems();
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            *static_cast<QString*>(item->values[Title]) = texts.text(10, 200);
            df->doc.items.append(item);
            df->itemsAppended();
            w->refreshRows(true);
        });
}

// Every command on the Formula collection, then on the Number one, at each size: each collection
// is built once.
const bool registered = [] {
    keepTheHeap();
    const int more = qEnvironmentVariableIntValue("ZR_LARGE_ITERATIONS");
    for (int size : {10000, 100000, 1000000}) {
        for (int fields : {0, 1}) {
            const std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>> commands = {
                {"BM_MassEditTwo", BM_MassEditTwo},   {"BM_EntryFormOk", BM_EntryFormOk},
                {"BM_CsvImport10", BM_CsvImport10},   {"BM_TagRename", BM_TagRename},
                {"BM_CurrencySettings", BM_CurrencySettings}, {"BM_DeleteMiddle", BM_DeleteMiddle}};
            for (const auto& command : commands)
                benchmark::RegisterBenchmark(command.first, command.second)
                    ->Args({size, fields})
                    ->Iterations(more > 0 ? more : 5)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace

ZR_BENCHMARK_MAIN()
