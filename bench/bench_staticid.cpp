/*
 * Times how long OnChectDBToUStaticID takes to give ids to a collection of 1,000 or 100,000 items
 * with one string field. Each run first sets every staticId back to 0 with timing paused, then
 * times only the call. After the last run, any item still at 0 marks the benchmark as failed.
 */
#include "datafile.h"

#include "benchmain.h"

// Opening a large collection written before items had static ids numbers every item at once.
static void BM_StaticIdsForNewItems(benchmark::State& state)
{
    const int itemCount = int(state.range(0));
    CDataFile df(nullptr, nullptr, true);
    CDataFile::sdtype f;
    f.type = CDataFile::ET_STRING;
    df.doc.fields.append(f);
    for (int n = 0; n < itemCount; ++n) {
        auto* item = new CDataFile::slinedata;
        df.construcDataLine(item);
        df.doc.items.append(item);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (CDataFile::slinedata* item : qAsConst(df.doc.items))
            item->staticId = 0;
        state.ResumeTiming();
        df.OnChectDBToUStaticID();
    }
    for (CDataFile::slinedata* item : qAsConst(df.doc.items)) {
        if (item->staticId == 0) {
            state.SkipWithError("an item was left without an id");
            break;
        }
    }
    // Counts every item once per run: for example, 10 runs over 1,000 items report 10,000 items.
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_StaticIdsForNewItems)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
