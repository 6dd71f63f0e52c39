// What a person with a large collection does, at 10,000, 100,000 and 1,000,000 items (see
// largecollection.h for the data), each beside a bare baseline measured in the same run: a plain
// loop that reads, searches, filters, sorts or counts the same values.
//   Open            the open command, against reading the same item values from a plain stream
//   FillAfterChange refilling the grid after items changed (UpdateList), caches built again
//   Refill          refilling it when no item changed (search, filter, category choice)
//   QuickSearch     the search filter's pass over every item, against QString::contains on a list
//   Filter          a saved filter of five conditions, against the same tests on plain arrays
//   SortWithSubSort a header click with a sub-sort chosen, against std::stable_sort of the pairs
//   CategoryTree    the category tree with counts, against counting the same texts in a hash
//   AddOneItem      adding one item through the entry form (answered with Ok), with its refresh
//   Copy10000Items  the copy command on 10,000 selected items, half of them with a picture
//   CsvExport10000  the CSV export of 10,000 selected items, against writing the same cells
// Times are the CPU time of the thread, the command and its baseline taken in turn in every
// round, so that the load of a shared machine falls on both alike. Counters: the baseline's time,
// the ratio of the two medians, heap bytes per item of the open collection; for the open also the
// ratio of the waits, and for the others the median wait: both count the work handed to other
// threads.
#include "benchmain.h"
#include "largecollection.h"

#include "categorylist.h"
#include "categorymodel.h"
#include "columncache.h"
#include "csvtransfer.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "reportrun.h"

#include <QAction>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <functional>

using namespace LargeCollection;

namespace {

void openOnce(Collection& c)
{
    CDataFile* df = window().df;
    if (df->fileName != c.fileName || df->doc.items.size() != c.items)
        c.open();
}

// Runs `measured` (and `bare`, when given) once per round, reports the measured thread time and
// the ratio of the medians. `between` runs untimed after each round.
void rounds(benchmark::State& state, const std::function<void()>& measured, const std::function<void()>& bare,
            const std::function<void()>& between = {})
{
    QVector<double> times;
    QVector<double> bareTimes;
    QVector<double> walls;
    for (auto _ : state) {
        if (bare) {
            const double b0 = threadSeconds();
            bare();
            bareTimes << threadSeconds() - b0;
        }
        const double t0 = threadSeconds();
        const double w0 = wallSeconds();
        measured();
        const double t = threadSeconds() - t0;
        walls << wallSeconds() - w0;
        times << t;
        state.SetIterationTime(t);
        if (between)
            between();
    }
    if (bare) {
        state.counters["bare_ms"] = median(bareTimes) * 1000;
        state.counters["ratio"] = median(times) / median(bareTimes);
    }
    state.counters["median_ms"] = median(times) * 1000;
    state.counters["wall_ms"] = median(walls) * 1000;
}

// The allocator merges the small blocks freed before into larger ones at the next large request;
// made here, that work falls on neither side of a comparison.
void settleHeap()
{
    void* block = malloc(1 << 16);
    benchmark::DoNotOptimize(block);
    free(block);
}

void BM_Open(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    CDataFile* df = window().df;
    qint64 bytes = 0;
    qint64 bareBytes = 0;
    QVector<double> times;
    QVector<double> bareTimes;
    QVector<double> walls;
    QVector<double> bareWalls;
    for (auto _ : state) {
        // Both sides read into the memory the previous collection left: freeing belongs to neither.
        df->clearDoc();
        settleHeap();
        const qint64 bareBefore = heapInUse();
        double t0 = threadSeconds();
        double w0 = wallSeconds();
        const QVector<CDataFile::slinedata*> plain = bareRead(c);
        bareTimes << threadSeconds() - t0;
        bareWalls << wallSeconds() - w0;
        bareBytes = heapInUse() - bareBefore;
        freeBare(plain);
        settleHeap();
        const qint64 before = heapInUse();
        df->docFolder = c.folder;
        df->fileName = c.fileName;
        t0 = threadSeconds();
        w0 = wallSeconds();
        window().collector->OnOpenDoc(true);
        times << threadSeconds() - t0;
        walls << wallSeconds() - w0;
        bytes = heapInUse() - before;
        if (df->doc.items.size() != c.items)
            state.SkipWithError("the collection did not open whole");
        state.SetIterationTime(times.last());
    }
    state.counters["bare_ms"] = median(bareTimes) * 1000;
    state.counters["ratio"] = median(times) / median(bareTimes);
    state.counters["median_ms"] = median(times) * 1000;
    // Threads of the open (the folder listing, the columns built ahead) fall outside the thread
    // time; the time waited for the window is the other measure.
    state.counters["wall_ratio"] = median(walls) / median(bareWalls);
    state.counters["bytes_per_item"] = double(bytes) / c.items;
    // The same values in the same item objects, nothing else: what the items alone take.
    state.counters["bare_bytes_per_item"] = double(bareBytes) / c.items;
    state.counters["pictures"] = c.pictures;
}

void BM_FillAfterChange(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = window().collector;
    rounds(state, [&] { w->UpdateList(true); }, {});
    state.counters["rows"] = w->listWidget->gridModel->rowCount();
}

void BM_Refill(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = window().collector;
    w->refreshRows(true);
    rounds(state, [&] { w->refreshRows(true); }, {});
    state.counters["rows"] = w->listWidget->gridModel->rowCount();
}

QString searchWord(int round)
{
    static const char* words[] = {"silver coin", "Mint", "berlin", "double struck", "issue"};
    return QString::fromLatin1(words[round % 5]);
}

QStringList valuesOf(int field)
{
    QStringList out;
    for (CDataFile::slinedata* item : qAsConst(window().df->doc.items))
        out << *static_cast<const QString*>(item->values[field]);
    return out;
}

void BM_QuickSearch(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CDataFile* df = window().df;
    CColumnCache* cache = df->columnCache();
    CDataFile::sFormulaElement search;
    search.op = CDataFile::FO_CONTAINS;
    search.field = Title;
    df->local.filterMode = 1;
    // The first search builds the title's column; the ones that follow are what typing costs.
    search.value = QStringLiteral("x");
    df->local.activeFilter.conditions = {search};
    cache->passing();
    const QStringList titles = valuesOf(Title);
    int round = 0;
    int shown = 0;
    int bareShown = 0;
    rounds(
        state,
        [&] {
            search.value = searchWord(round);
            df->local.activeFilter.conditions = {search};
            const std::vector<quint8>& pass = cache->passing();
            shown = int(std::count(pass.begin(), pass.end(), quint8(1)));
        },
        [&] {
            const QString value = searchWord(round);
            bareShown = 0;
            for (const QString& title : titles)
                bareShown += title.contains(value, Qt::CaseInsensitive) ? 1 : 0;
        },
        [&] {
            ++round;
            if (shown != bareShown)
                qFatal("the search found other items than the plain loop");
        });
    df->local.filterMode = 0;
    state.counters["shown"] = shown;
}

void BM_Filter(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CDataFile* df = window().df;
    CColumnCache* cache = df->columnCache();
    df->local.filterMode = 2;
    df->doc.filters = {fiveConditions(1)};
    cache->passing();
    const QStringList titles = valuesOf(Title);
    const QStringList countries = valuesOf(Country);
    const QStringList notes = valuesOf(Notes);
    QVector<double> prices;
    QVector<int> ratings;
    for (CDataFile::slinedata* item : qAsConst(df->doc.items)) {
        prices << *static_cast<const double*>(item->values[Price]);
        ratings << *static_cast<const int*>(item->values[Rating]);
    }
    int round = 0;
    int shown = 0;
    int bareShown = 0;
    rounds(
        state,
        [&] {
            df->doc.filters = {fiveConditions(round)};
            const std::vector<quint8>& pass = cache->passing();
            shown = int(std::count(pass.begin(), pass.end(), quint8(1)));
        },
        [&] {
            const QString word = round % 2 ? QStringLiteral("gold") : QStringLiteral("silver");
            bareShown = 0;
            for (int i = 0; i < titles.size(); ++i) {
                const bool a = titles[i].contains(word, Qt::CaseInsensitive) && prices[i] >= 100 && ratings[i] < 5;
                const bool b = !countries[i].startsWith(QLatin1String("b"), Qt::CaseInsensitive)
                               && !notes[i].contains(QLatin1String("poor"), Qt::CaseInsensitive);
                bareShown += a || b;
            }
        },
        [&] {
            ++round;
            if (shown != bareShown)
                qFatal("the filter let other items through than the plain loop");
        });
    df->local.filterMode = 0;
    df->doc.filters.clear();
    state.counters["shown"] = shown;
}

// The category column by a header click, with the date as sub-sort: the sort a person makes with
// a sub-sort chosen.
void BM_SortWithSubSort(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = window().collector;
    w->slotSubSortingList(true);
    for (QAction* action : qAsConst(w->subSortActions)) {
        if (action->data().toInt() == Date + 1) {
            action->setChecked(true);
            break;
        }
    }
    w->OnGridMouseClicked(Category, Qt::DescendingOrder);
    struct Row {
        QString category;
        int date;
    };
    QVector<Row> base;
    for (CDataFile::slinedata* item : qAsConst(window().df->doc.items))
        base.append({*static_cast<const QString*>(item->values[Category]), *static_cast<const int*>(item->values[Date])});
    bool descending = false;
    rounds(
        state, [&] { w->OnGridMouseClicked(Category, descending ? Qt::DescendingOrder : Qt::AscendingOrder); },
        [&] {
            QVector<Row> rows = base;
            std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                if (a.category != b.category)
                    return descending ? b.category < a.category : a.category < b.category;
                return a.date < b.date;
            });
            benchmark::DoNotOptimize(rows.data());
        },
        [&] { descending = !descending; });
    state.counters["rows"] = w->listWidget->gridModel->rowCount();
}

void BM_CategoryTree(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCategoryList* tree = window().collector->categoryList;
    tree->updateMenu(window().df);
    const QStringList categories = valuesOf(Category);
    rounds(state, [&] { tree->updateMenu(window().df); },
           [&] {
               QHash<QString, int> counts;
               for (const QString& category : categories)
                   ++counts[category];
               QStringList names = counts.keys();
               std::sort(names.begin(), names.end());
               benchmark::DoNotOptimize(names.size());
           });
    state.counters["values"] = tree->model->valueCount();
}

void BM_AddOneItem(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = window().collector;
    CDataFile* df = window().df;
    rounds(state, [&] { w->OnAddItemNoWeb(); }, {},
           [&] { dropAddedItem(w, df); });
}

const int copiedItems = 10000;

void BM_Copy10000Items(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = window().collector;
    CDataFile* df = window().df;
    CStorage* store = w->storage;
    int pictures = 0;
    rounds(
        state,
        [&] {
            selectFirstRows(window().collector->listWidget->grid, copiedItems);
            w->OnCopyItem();
        },
        {},
        [&] {
            // The copies go again, pictures and thumbnails with them, as the delete command and
            // the next save would leave the collection.
            const int first = c.items;
            if (df->doc.items.size() != first + copiedItems)
                qFatal("the copy command did not copy every selected item");
            pictures = dropCopiedItems(w, df, store, first);
        });
    state.counters["pictures"] = pictures;
}

// The export of the selected rows the CSV options dialog starts, against writing the same cells
// with a plain loop (the cell texts taken from the same function, so both write the same file).
void BM_CsvExport10000(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = window().collector;
    CDataFile* df = window().df;
    // The export copies the items' pictures beside its file, once: the later rounds find them.
    const QString folder = window().home.path() + QStringLiteral("/export/");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("items.csv");
    const QString barePath = folder + QStringLiteral("bare.csv");
    bool stop = false;
    CReportContext context;
    context.collection = df;
    context.settings = w->appSettings;
    context.grid = w->listWidget->grid;
    context.stopReport = &stop;
    int written = 0;
    rounds(
        state,
        [&] {
            selectFirstRows(window().collector->listWidget->grid, copiedItems);
            CsvTransfer::ExportJob job;
            job.path = path;
            CsvTransfer::writeCsv(context, job, CsvTransfer::gridRows(context.grid, df, false), &written);
        },
        [&] {
            QSaveFile file(barePath);
            file.open(QIODevice::WriteOnly);
            QTextStream out(&file);
            out.setCodec("UTF-8");
            QStringList cells;
            CsvTransfer::PictureCopies pictures(folder);
            for (int row = 0; row < copiedItems; ++row) {
                CDataFile::slinedata* item = df->doc.items[w->listWidget->gridModel->itemIndex(row)];
                cells.clear();
                for (int f = 0; f < FieldCount; ++f)
                    cells << CsvTransfer::quoteCell(
                        CsvTransfer::exportCellText(df, item, f, CsvTransfer::RatingMarks(), &pictures));
                out << cells.join(QLatin1Char(',')) << QLatin1Char('\n');
            }
            out.flush();
            file.commit();
        },
        [&] {
            if (written != copiedItems)
                qFatal("the export wrote %d items", written);
        });
    state.counters["bytes"] = QFileInfo(path).size();
    QDir(folder).removeRecursively();
}

const bool registered = registerAtEverySize({
    {"BM_Open", BM_Open, 5},
    {"BM_FillAfterChange", BM_FillAfterChange, 5},
    {"BM_Refill", BM_Refill, 5},
    {"BM_QuickSearch", BM_QuickSearch, 5},
    {"BM_Filter", BM_Filter, 5},
    {"BM_SortWithSubSort", BM_SortWithSubSort, 5},
    {"BM_CategoryTree", BM_CategoryTree, 5},
    {"BM_AddOneItem", BM_AddOneItem, 5},
    {"BM_Copy10000Items", BM_Copy10000Items, 3},
    {"BM_CsvExport10000", BM_CsvExport10000, 3},
});

} // namespace

ZR_BENCHMARK_MAIN()
