/*
 * Measures two steps of a sync against the service's coin list, each at two sizes of n. The first
 * finds which listed ids still have to be fetched for a collection whose Links field points at the
 * service's item pages. The second takes a key from each stored link. In both, the Script is given
 * one coins list and the sync settings before any link is checked. A plain string loop sets the
 * floor for taking the keys.
 */
#include "appsettings.h"
#include "datafile.h"
#include "getmycollectiondlg.h"
#include "script.h"

#include "benchmain.h"

#include <QElapsedTimer>

// The list check of a sync run: n local items linked to the service's item pages against a list
// of n ids, half of them shared with the collection and some repeated. The host's entry loop is
// not part of the figure: every id left is then fetched over the network.
static void BM_ColnectCheckLinks(benchmark::State& state)
{
    const int n = int(state.range(0));
    CAppSettings settings;
    settings.colnectSiteUrl = QStringLiteral("https://colnect.example");
    // Nothing built inside the loop is timed: with UseManualTime, only the interval measured
    // around entriesToFetch counts.
    for (auto _ : state) {
        CDataFile file(nullptr, &settings, false);
        for (const char* title : {"Title", "Links"}) {
            CDataFile::sdtype field;
            field.type = CDataFile::ET_STRING;
            field.title = QLatin1String(title);
            field.fieldID = field.title.toLower();
            file.doc.fields.append(field);
        }
        // Index of Links in the two-field list built above; the dialog is given the same index.
        const int links = 1;
        for (int i = 0; i < n; ++i) {
            auto* item = new CDataFile::slinedata;
            file.construcDataLine(item);
            *static_cast<QString*>(item->values[links]) =
                QStringLiteral("Colnect(coins)(English):https://colnect.example/en/coins/coin/%1").arg(i);
            file.doc.items.append(item);
        }
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids << QString::number(i % 20 == 0 ? i / 2 + n / 2 : i + n / 2);
        CGetMyCollectionDlg dlg(&file, CGetMyCollectionDlg::SyncMode, nullptr);
        dlg.linksFieldIndex = links;
        dlg.script->setParserListColnect(QVariantMap({{QStringLiteral("coins"), QStringLiteral("coins")}}));
        dlg.script->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QString(), false);
        QElapsedTimer clock;
        clock.start();
        const QStringList kept = dlg.entriesToFetch(ids);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        // Part of the list is already in the collection, so some ids must be left to fetch, but
        // fewer than all n.
        if (kept.isEmpty() || kept.size() >= n)
            state.SkipWithError("unexpected number of entries to fetch");
        benchmark::DoNotOptimize(kept);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ColnectCheckLinks)->Arg(25000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();

static void BM_ColnectItemKeys(benchmark::State& state)
{
    const int n = int(state.range(0));
    CAppSettings settings;
    settings.colnectSiteUrl = QStringLiteral("https://colnect.example");
    CDataFile file(nullptr, &settings, false);
    Script host(&file);
    host.setParserListColnect(QVariantMap({{QStringLiteral("coins"), QStringLiteral("coins")}}));
    host.setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("coins"), QString(), QString(), false);
    QStringList links;
    // Links alternate between de and en paths, so both forms must yield a key; the run is flagged
    // if any link gives an empty one.
    for (int i = 0; i < n; ++i)
        links << QStringLiteral("Colnect(coins)(English):https://colnect.example/%1/coins/coin/%2")
                     .arg(i % 2 ? QStringLiteral("en") : QStringLiteral("de"))
                     .arg(i);
    for (auto _ : state) {
        int found = 0;
        for (const QString& l : qAsConst(links))
            found += host.keyColnectLinks(l).isEmpty() ? 0 : 1;
        if (found != n)
            state.SkipWithError("a key was not found");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ColnectItemKeys)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

// A bare baseline: the same texts' last "/" found by a plain loop.
static void BM_ColnectItemKeysBaseline(benchmark::State& state)
{
    const int n = int(state.range(0));
    QStringList links;
    for (int i = 0; i < n; ++i)
        links << QStringLiteral("Colnect(coins)(English):https://colnect.example/en/coins/coin/%1").arg(i);
    for (auto _ : state) {
        int found = 0;
        for (const QString& l : qAsConst(links))
            found += l.mid(l.lastIndexOf(QLatin1Char('/')) + 1).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ColnectItemKeysBaseline)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
