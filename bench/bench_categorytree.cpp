// The category pane over a large collection: a full rebuild of the field menu and the tree, and
// opening one value that holds many items.
#include "benchmain.h"

#include "appsettings.h"
#include "categorylist.h"
#include "categorymodel.h"
#include "datafile.h"

#include <QAction>
#include <QTreeView>

#include <memory>

namespace {

const int itemCount = 100000;
const int tagCount = 50;
const int bigValueItems = 10000;

struct Fixture {
    CAppSettings settings;
    CDataFile df{nullptr, &settings, false};
    std::unique_ptr<CCategoryList> list;

    // Fields: 0 name (String), 1 metal (Tags, 50 values; one to three per item), 2 series
    // (Category; "Big" holds 10,000 items, the others about a hundred each).
    Fixture()
    {
        CDataFile::sdtype name;
        name.type = CDataFile::ET_STRING;
        name.fieldID = QStringLiteral("name");
        name.title = QStringLiteral("Name");
        CDataFile::sdtype tags;
        tags.type = CDataFile::ET_TAGS;
        tags.fieldID = QStringLiteral("metal");
        tags.title = QStringLiteral("Metal");
        for (int k = 0; k < tagCount; ++k)
            tags.values.append(QStringLiteral("Tag %1").arg(k));
        CDataFile::sdtype series;
        series.type = CDataFile::ET_CATEGORY;
        series.fieldID = QStringLiteral("series");
        series.title = QStringLiteral("Series");
        df.doc.fields = {name, tags, series};
        df.docFolder = QStringLiteral("/tmp/bench-category");
        df.fileName = QStringLiteral("Bench.zr");
        df.doc.templateItem = new CDataFile::slinedata;
        df.construcDataLine(df.doc.templateItem);
        df.doc.items.reserve(itemCount);
        for (int n = 0; n < itemCount; ++n) {
            auto* item = new CDataFile::slinedata;
            df.construcDataLine(item);
            *static_cast<QString*>(item->values[0]) = QStringLiteral("Item %1").arg((n * 7919) % itemCount);
            QList<int>& held = static_cast<CDataFile::SDTCategorySet*>(item->values[1])->values;
            for (int k = 0; k <= n % 3; ++k)
                held.append((n * 13 + k * 17) % tagCount);
            *static_cast<QString*>(item->values[2]) =
                n % 10 == 0 ? QStringLiteral("Big") : QStringLiteral("Series %1").arg(n % 900);
            df.doc.items.append(item);
        }
        list.reset(new CCategoryList(&settings, nullptr));
        list->resize(260, 800);
        list->show();
    }

    void paint()
    {
        list->tree->doItemsLayout();
        list->repaint();
    }
};

// Made once and never destroyed: its widgets must not outlive the application object, which
// goes before static objects would.
Fixture& fixture()
{
    static Fixture* f = new Fixture;
    return *f;
}

// The rebuild every item command, search and filter change runs: the Tags field chosen, the
// values listed with their counts, the tree laid out and painted.
void BM_UpdateMenuTags(benchmark::State& state)
{
    Fixture& f = fixture();
    f.list->updateMenu(&f.df);
    f.list->fieldActions.at(0)->setChecked(true);
    for (auto _ : state) {
        f.list->updateMenu(&f.df);
        f.paint();
    }
    state.counters["values"] = f.list->model->valueCount();
}
BENCHMARK(BM_UpdateMenuTags)->Unit(benchmark::kMillisecond);

// Opening the value that holds 10,000 items: their entries made, sorted, laid out and painted.
void BM_ExpandBigValue(benchmark::State& state)
{
    Fixture& f = fixture();
    f.list->expandState.clear();
    f.list->updateMenu(&f.df);
    f.list->fieldActions.at(1)->trigger();
    for (auto _ : state) {
        state.PauseTiming();
        f.list->expandState.clear();
        f.list->OnCatChange();
        f.paint();
        QModelIndex big;
        const QModelIndex root = f.list->model->rootIndex();
        for (int v = 0; v < f.list->model->rowCount(root) && !big.isValid(); ++v) {
            if (f.list->model->plainText(f.list->model->index(v, 0, root)) == QLatin1String("Big"))
                big = f.list->model->index(v, 0, root);
        }
        state.ResumeTiming();
        f.list->tree->expand(big);
        f.paint();
        benchmark::DoNotOptimize(f.list->model->rowCount(big));
    }
    state.counters["items"] = bigValueItems;
}
BENCHMARK(BM_ExpandBigValue)->Unit(benchmark::kMillisecond);

} // namespace

ZR_BENCHMARK_MAIN()
