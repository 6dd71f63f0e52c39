/*
 * Measures how long the statistics view takes to recompute its charts over a generated collection
 * of 100,000 items with 20 fields. makeCollection fills the data. Bench owns the settings, the
 * collection and a shown CStats view; the view loads its default item diagram and then gets the
 * extra chart items appended to its first set. Each timed run calls clearCache(true) and then
 * updateStat, and the size of the results is kept alive so the work is not optimised away.
 */
#include "appsettings.h"
#include "cstats.h"
#include "datafile.h"

#include "benchmain.h"

#include <memory>

namespace {

constexpr int itemCount = 100000;
constexpr int categoryTexts = 20000;
constexpr int tagValues = 50;

// 100,000 items with 20 fields of mixed types: a Category field holding 20,000 different texts,
// a Tags field of 50 values, the counters' own fields and some more.
std::unique_ptr<CDataFile> makeCollection(CAppSettings* settings)
{
    std::unique_ptr<CDataFile> file(new CDataFile(nullptr, settings, false));
    file->fileName = QStringLiteral("bench.zr");
    file->docFolder = QStringLiteral("/nonexistent/bench");
    const QList<QPair<int, QString>> fields{
        {CDataFile::ET_STRING, "title"},   {CDataFile::ET_CATEGORY, "cat"},   {CDataFile::ET_TAGS, "tags"},
        {CDataFile::ET_FIXEDCATEGORY, "stat"}, {CDataFile::ET_INTEGER, "quantity"}, {CDataFile::ET_NUMBER, "price"},
        {CDataFile::ET_NUMBER, "value"},   {CDataFile::ET_IMAGELIST, "images"}, {CDataFile::ET_DATE, "date"},
        {CDataFile::ET_TIME, "time"},      {CDataFile::ET_RATING, "rating"},  {CDataFile::ET_TEXT, "notes"},
        {CDataFile::ET_AUTHORS, "authors"}, {CDataFile::ET_LOCATION, "place"}, {CDataFile::ET_STRING, "s1"},
        {CDataFile::ET_STRING, "s2"},      {CDataFile::ET_INTEGER, "i1"},     {CDataFile::ET_NUMBER, "n1"},
        {CDataFile::ET_CATEGORY, "c2"},    {CDataFile::ET_FORMULA, "calc"}};
    for (const auto& f : fields) {
        CDataFile::sdtype field;
        field.type = f.first;
        field.fieldID = f.second;
        field.title = f.second;
        // Item tag sets below hold indexes into this 50-name list, so every index they use must
        // stay below tagValues.
        if (f.first == CDataFile::ET_TAGS) {
            for (int v = 0; v < tagValues; ++v)
                field.values.append(QStringLiteral("tag %1").arg(v));
        }
        // The three status texts are what items pick with i % 3, so item 4 reads "On loan".
        if (f.second == QLatin1String("stat"))
            field.values = {QStringLiteral("In collection"), QStringLiteral("On loan"), QStringLiteral("Wanted")};
        file->doc.fields.append(field);
    }
    // The template item gets the same value layout as the items, one value per field.
    file->construcDataLine(file->doc.templateItem);
    file->doc.items.reserve(itemCount);
    // These indexes must match the positions in the fields list above: 1 is cat, 2 tags, 3 stat, 4
    // quantity and 5 price.
    const int cat = 1, tags = 2, stat = 3, quantity = 4, price = 5;
    // The category text is (i * 7919) % 20000; for example, i = 3 gives 23757 % 20000 = 3757, so
    // "kind 3757".
    for (int i = 0; i < itemCount; ++i) {
        auto* item = new CDataFile::slinedata;
        file->construcDataLine(item);
        *static_cast<QString*>(item->values[cat]) = QStringLiteral("kind %1").arg((i * 7919) % categoryTexts);
        // Every tenth item keeps an empty tag set; the others get two indexes, for example i = 13
        // gives {13, 91 % 50 = 41}.
        if (i % 10 != 0)
            static_cast<CDataFile::SDTCategorySet*>(item->values[tags])->values = {i % tagValues, (i * 7) % tagValues};
        *static_cast<QString*>(item->values[stat]) = file->doc.fields[stat].values[i % 3];
        *static_cast<int*>(item->values[quantity]) = 1 + i % 3;
        *static_cast<double*>(item->values[price]) = (i % 100) * 0.5;
        file->doc.items.append(item);
    }
    return file;
}

struct Bench {
    CAppSettings settings;
    // Members are initialised in declaration order, so the settings exist before the collection
    // uses them and the collection exists before the view gets its pointer; they are destroyed in
    // reverse, so the view goes first.
    std::unique_ptr<CDataFile> file = makeCollection(&settings);
    CStats view{file.get()};

    explicit Bench(const QList<itemStats>& extra)
    {
        view.resize(400, 300);
        view.show();
        view.loadItemsDiagram();
        // This needs loadItemsDiagram to have left at least one set, because first() on an empty
        // list is not allowed.
        view.sets.first().items << extra;
    }
};

// Builds a distribution chart over the given field with quantityField set to the "quantity" field
// and a width of 30; the kind number comes from the caller.
itemStats chart(int kind, const QString& field)
{
    itemStats item;
    item.kind = kind;
    item.isDistribution = 1;
    item.dataSetField = field;
    item.quantityField = QStringLiteral("quantity");
    item.width = 30;
    return item;
}

void BM_DefaultPieAndBar(benchmark::State& state)
{
    // Kinds 8 and 10 each run once over cat, with 20,000 distinct texts, and once over tags, with
    // 50 values.
    Bench b({chart(8, QStringLiteral("cat")), chart(10, QStringLiteral("cat")), chart(8, QStringLiteral("tags")),
             chart(10, QStringLiteral("tags"))});
    for (auto _ : state) {
        b.view.clearCache(true);
        b.view.updateStat();
        benchmark::DoNotOptimize(b.view.results.size());
    }
}
BENCHMARK(BM_DefaultPieAndBar)->Unit(benchmark::kMillisecond);

void BM_FormulaItem(benchmark::State& state)
{
    itemStats formula;
    // The script names the price and quantity fields with an f_ prefix in front of their field
    // ids.
    formula.kind = 13;
    formula.script = QStringLiteral("f_price * f_quantity");
    Bench b({formula});
    for (auto _ : state) {
        b.view.clearCache(true);
        b.view.updateStat();
        benchmark::DoNotOptimize(b.view.results.size());
    }
}
// Only one iteration is run for this case.
BENCHMARK(BM_FormulaItem)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

ZR_BENCHMARK_MAIN()
