// Filling the item grid of a large collection: the fill with the first paint of the visible rows,
// sorting by one column, and both again while a quick search filters the items.
#include "benchmain.h"

#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "startup.h"
#include "zr.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

const int itemCount = 100000;
const int fieldCount = 20;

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
        top.reset(new ZR);
        top->resize(1280, 900);
        collector = top->collector;
        df = collector->dataFile;

        // Twenty fields of mixed types, ten of them shown (the thumbnail column among them).
        const int types[fieldCount] = {CDataFile::ET_STRING,  CDataFile::ET_ICON,     CDataFile::ET_NUMBER,
                                       CDataFile::ET_INTEGER, CDataFile::ET_DATE,     CDataFile::ET_TAGS,
                                       CDataFile::ET_RATING,  CDataFile::ET_CATEGORY, CDataFile::ET_AUTHORS,
                                       CDataFile::ET_FORMULA, CDataFile::ET_TEXT,     CDataFile::ET_STRING,
                                       CDataFile::ET_NUMBER,  CDataFile::ET_INTEGER,  CDataFile::ET_DATE,
                                       CDataFile::ET_IMAGELIST, CDataFile::ET_TIME,   CDataFile::ET_LOCATION,
                                       CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_STRING};
        QVector<CDataFile::sdtype> fields;
        for (int i = 0; i < fieldCount; ++i) {
            CDataFile::sdtype f;
            f.type = types[i];
            f.fieldID = QStringLiteral("f%1").arg(i);
            f.title = QStringLiteral("Field %1").arg(i);
            f.gridColumn = i < 10 ? 1 : 0;
            f.gridPos = i < 10 ? i + 1 : 0;
            f.gridWidth = 90;
            f.values = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Bronze")};
            fields.append(f);
        }
        df->doc.fields = fields;
        df->docFolder = home.path() + QStringLiteral("/Bench.zr");
        df->fileName = QStringLiteral("Bench.zr");
        df->doc.templateItem = new CDataFile::slinedata;
        df->construcDataLine(df->doc.templateItem);
        df->doc.items.reserve(itemCount);
        for (int n = 0; n < itemCount; ++n) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            *static_cast<QString*>(item->values[0]) = QStringLiteral("Item %1 of the collection").arg((n * 7919) % itemCount);
            *static_cast<double*>(item->values[2]) = (n * 37 % 1000) / 4.0;
            *static_cast<int*>(item->values[3]) = n % 500;
            *static_cast<int*>(item->values[4]) = (1900 + n % 120) * 65536 + (1 + n % 12) * 256 + 1 + n % 28;
            static_cast<CDataFile::SDTCategorySet*>(item->values[5])->values = {n % 3};
            *static_cast<int*>(item->values[6]) = n % 6;
            *static_cast<QString*>(item->values[7]) = QStringLiteral("Category %1").arg(n % 40);
            static_cast<CDataFile::SDTStringList*>(item->values[8])->values = QStringList(QStringLiteral("John Ronald Smith%1").arg(n % 300));
            static_cast<CDataFile::SDTFormula*>(item->values[9])->result = n * 0.5;
            df->doc.items.append(item);
        }
        df->genLocalData();
        top->show();
    }

    void paintViewport()
    {
        CDataGrid* grid = collector->listWidget->grid;
        QImage image(grid->viewport()->size(), QImage::Format_ARGB32);
        grid->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }

    void quickSearch(bool on)
    {
        df->local.filterMode = on ? 1 : 0;
        CDataFile::sFormulaElement search;
        search.op = CDataFile::FO_CONTAINS;
        search.field = 0;
        search.value = QStringLiteral("5");
        df->local.activeFilter.conditions = {search};
    }
};

Fixture& fixture()
{
    static Fixture* f = new Fixture;
    return *f;
}

void BM_UpdateListAndFirstPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    f.quickSearch(state.range(0));
    for (auto _ : state) {
        f.collector->UpdateList(true);
        f.paintViewport();
    }
    state.counters["rows"] = f.collector->listWidget->gridModel->rowCount();
}

void BM_SortByOneColumn(benchmark::State& state)
{
    Fixture& f = fixture();
    f.quickSearch(state.range(0));
    f.collector->UpdateList(true);
    CDataGrid* grid = f.collector->listWidget->grid;
    bool descending = false;
    for (auto _ : state) {
        grid->sortRows(int(state.range(1)), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
    state.counters["rows"] = f.collector->listWidget->gridModel->rowCount();
}

// The model's sort alone, without the view's reaction to the new order.
void BM_ModelSortOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    f.quickSearch(false);
    f.collector->UpdateList(true);
    CGridModel* model = f.collector->listWidget->gridModel;
    bool descending = false;
    for (auto _ : state) {
        model->sort(int(state.range(0)), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
}

} // namespace

BENCHMARK(BM_ModelSortOnly)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
// Argument: quick search off (0) or on (1).
BENCHMARK(BM_UpdateListAndFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Arguments: quick search, column (0 text, 2 number, 8 authors).
BENCHMARK(BM_SortByOneColumn)
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({0, 8})
    ->Args({1, 0})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
