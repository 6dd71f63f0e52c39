// Item commands on a large collection: deleting a tenth of the items in one command, and adding
// one item through the entry form (answered with Ok), each with the views' refresh that follows.
#include "benchmain.h"

#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "modalseam.h"
#include "predefinedtypes.h"
#include "startup.h"
#include "storage.h"
#include "zr.h"

#include <QDialog>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

const int kCoins = 22;

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<ZR> top;
    CCollector* collector = nullptr;
    CDataFile* df = nullptr;

    Fixture()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        ZRStartup::setApplicationNames();
        CCollector::startupTickInterval = 100000000;
        top.reset(new ZR);
        top->resize(1280, 900);
        collector = top->collector;
        collector->appSettings->firstRun = false;
        df = collector->dataFile;
        // The entry form is answered with Ok at once.
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog))
                win->entryDlg->okButton->click();
            return 0;
        };
    }

    // A collection of the "Coins" type with `count` items whose titles and prices differ, shown
    // in the grid with its entry form built.
    void fill(int count)
    {
        CPredefinedTypes::constructBaseFile(df, QStringLiteral("Bench"), QIcon(),
                                            kCoins,
                                            collector->appSettings->resourceImagesFolder);
        df->docFolder = home.path() + QStringLiteral("/Bench.zr");
        df->fileName = QStringLiteral("Bench.zr");
        const int title = df->indexByFieldID(QStringLiteral("title"));
        const int price = df->indexByFieldID(QStringLiteral("price"));
        df->doc.items.reserve(count);
        for (int n = 0; n < count; ++n) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            *static_cast<QString*>(item->values[title]) = QStringLiteral("Item %1").arg((n * 7919) % count);
            *static_cast<double*>(item->values[price]) = (n * 37 % 1000) / 4.0;
            item->staticId = n + 1;
            df->doc.items.append(item);
        }
        df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
        df->genLocalData();
        collector->rebuildEntryDlg();
        collector->UpdateList(true);
    }

    // Every tenth grid row: the scattered selection a search leaves, one range per row.
    void selectEveryTenthRow(int count)
    {
        CDataGrid* grid = collector->listWidget->grid;
        QAbstractItemModel* model = grid->model();
        QItemSelection selection;
        for (int row = 0; row < model->rowCount() && selection.size() < count; row += 10)
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
};

Fixture& fixture()
{
    static Fixture* f = new Fixture;
    return *f;
}

// Arguments: items, items deleted.
void BM_DeleteSelectedItems(benchmark::State& state)
{
    Fixture& f = fixture();
    const int items = int(state.range(0));
    const int deleted = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        f.fill(items);
        f.selectEveryTenthRow(deleted);
        state.ResumeTiming();
        f.collector->OnDelItem();
    }
    state.counters["left"] = f.df->doc.items.size();
}

// Argument: items before the add.
void BM_AddOneItem(benchmark::State& state)
{
    Fixture& f = fixture();
    const int items = int(state.range(0));
    f.fill(items);
    for (auto _ : state) {
        f.collector->OnAddItemNoWeb();
        state.PauseTiming();
        // Back to the same size for the next round.
        CDataFile::slinedata* added = f.df->doc.items.takeLast();
        f.df->freeDataLine(added);
        delete added;
        state.ResumeTiming();
    }
    state.counters["items"] = items;
}

} // namespace

BENCHMARK(BM_DeleteSelectedItems)
    ->Args({25000, 2500})
    ->Args({50000, 5000})
    ->Args({100000, 10000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddOneItem)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
