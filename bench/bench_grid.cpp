// Filling the item grid of a large collection: the fill with the first paint of the visible rows,
// sorting by one column, and both again while a quick search filters the items.
#include "benchmain.h"
#include "gridbenchfixture.h"

using GridBench::Fixture;
using GridBench::fixture;

namespace {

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
