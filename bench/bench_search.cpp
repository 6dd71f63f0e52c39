// Searching, filtering and sorting a large collection as the main window does it: the quick-search
// pass over every item, a saved five-condition filter, the two-pass sort with a sub-sort, and the
// grid refill that follows a search.
#include "benchmain.h"
#include "gridbenchfixture.h"

#include <QAction>

using GridBench::Fixture;
using GridBench::fixture;

namespace {

// Quick-search fields: 0 the first field; 1 three fields by id (text, category, authors).
void setQuickSearch(Fixture& f, int fields)
{
    CCollector* c = f.collector;
    c->fastSearchParam.op = CDataFile::FO_CONTAINS;
    c->fastSearchParam.field = 0;
    c->fastSearchParam.fieldIds.clear();
    if (fields == 1)
        c->fastSearchParam.fieldIds = QStringList{QStringLiteral("f0"), QStringLiteral("f7"), QStringLiteral("f8")};
    c->slotOnSearch(QStringLiteral("item 12"));
    // The refresh is measured on its own; the debounce tick must not run in between.
    c->killTimer(c->searchTimerId);
    c->searchTimerId = -1;
}

int passCount(Fixture& f)
{
    int shown = 0;
    for (CDataFile::slinedata* item : qAsConst(f.df->doc.items))
        shown += f.df->checkFilter(item) ? 1 : 0;
    return shown;
}

void BM_QuickSearchPass(benchmark::State& state)
{
    Fixture& f = fixture();
    setQuickSearch(f, int(state.range(0)));
    int shown = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shown = passCount(f));
    state.counters["shown"] = shown;
}

void BM_SavedFilterPass(benchmark::State& state)
{
    Fixture& f = fixture();
    auto cond = [](int connector, int op, int field, const QString& value) {
        CDataFile::sFormulaElement c;
        c.connector = connector;
        c.op = op;
        c.field = field;
        c.value = value;
        return c;
    };
    CDataFile::sFilter filter;
    filter.name = QStringLiteral("Bench");
    filter.conditions = {cond(1, CDataFile::FO_CONTAINS, 0, QStringLiteral("of the")),
                         cond(3, CDataFile::FO_GREATER_EQUAL, 3, QStringLiteral("100")),
                         cond(3, CDataFile::FO_LESS, 2, QStringLiteral("200")),
                         cond(3, CDataFile::FO_EQUAL, 7, QStringLiteral("Category 7")),
                         cond(2, CDataFile::FO_STARTS_WITH, 8, QStringLiteral("John"))};
    f.df->doc.filters = {filter};
    f.df->local.filterMode = 2;
    int shown = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shown = passCount(f));
    state.counters["shown"] = shown;
    f.df->local.filterMode = 0;
}

// Sub-sort by the first column ascending, then the main sort by a date column, alternating its order.
void BM_TwoPassSort(benchmark::State& state)
{
    Fixture& f = fixture();
    CCollector* c = f.collector;
    setQuickSearch(f, 0);
    f.df->local.filterMode = int(state.range(0));
    c->UpdateList(true);
    c->slotSubSortingList(true);
    for (QAction* action : qAsConst(c->subSortActions)) {
        if (action->data().toInt() == 1) {
            action->setChecked(true);
            break;
        }
    }
    bool descending = false;
    for (auto _ : state) {
        c->OnGridMouseClicked(4, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
    state.counters["rows"] = c->listWidget->gridModel->rowCount();
}

// The refresh that the debounce tick runs after a quick search: the grid refill with the first paint.
void BM_RefillAfterQuickSearch(benchmark::State& state)
{
    Fixture& f = fixture();
    setQuickSearch(f, int(state.range(0)));
    for (auto _ : state) {
        f.collector->UpdateList(true);
        f.paintViewport();
    }
    state.counters["rows"] = f.collector->listWidget->gridModel->rowCount();
}

} // namespace

// Argument: the quick search over one field (0) or three fields (1).
BENCHMARK(BM_QuickSearchPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedFilterPass)->Unit(benchmark::kMillisecond);
// Argument: all items (0) or the quick search's rows (1).
BENCHMARK(BM_TwoPassSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillAfterQuickSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
