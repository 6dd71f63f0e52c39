// CSV export of a 100,000-row grid and the import of the file it writes: both stay linear in the
// rows (one map from item numbers to positions, cells taken as runs of the text).
#include "benchmain.h"

#include "appsettings.h"
#include "csvtransfer.h"
#include "datafile.h"
#include "gridmodel.h"
#include "storage.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

// Rows in the exported grid and in each import; the import check compares its count against this.
constexpr int itemCount = 100000;

// The twenty field types. fill and the grid columns index this array by field number, so its order
// fixes each column's type.
const int fieldTypes[20] = {CDataFile::ET_STRING, CDataFile::ET_ICON, CDataFile::ET_NUMBER, CDataFile::ET_INTEGER,
                            CDataFile::ET_DATE, CDataFile::ET_TEXT, CDataFile::ET_IMAGELIST, CDataFile::ET_CATEGORY,
                            CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_TAGS, CDataFile::ET_RATING,
                            CDataFile::ET_LOCATION, CDataFile::ET_TIME, CDataFile::ET_STRING, CDataFile::ET_NUMBER,
                            CDataFile::ET_INTEGER, CDataFile::ET_STRING, CDataFile::ET_TEXT, CDataFile::ET_CATEGORY,
                            CDataFile::ET_STRING};

// A CDataFile with its own CStorage folders and the twenty fields above. storage is declared
// before data, so data, which holds its pointer, is destroyed first.
struct BenchCollection {
    CAppSettings* settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;

    BenchCollection(CAppSettings* settings, const QString& folder) : settings(settings)
    {
        CStorageSettings s;
        s.imagesFolder = folder + QStringLiteral("/images/");
        s.cacheFolder = folder + QStringLiteral("/cache/");
        s.tmpFolder = folder + QStringLiteral("/tmp/");
        QDir().mkpath(s.imagesFolder);
        QDir().mkpath(s.cacheFolder);
        QDir().mkpath(s.tmpFolder);
        storage.reset(new CStorage(nullptr, s));
        data.reset(new CDataFile(storage.get(), settings, false));
        for (int f = 0; f < 20; ++f) {
            CDataFile::sdtype field;
            field.type = fieldTypes[f];
            field.fieldID = QStringLiteral("f%1").arg(f);
            field.title = QStringLiteral("Field %1").arg(f);
            if (field.type == CDataFile::ET_TAGS)
                field.values = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
            data->doc.fields.append(field);
        }
        // The default-values record is built for the same fields as the items.
        data->construcDataLine(data->doc.templateItem);
    }

    void fill()
    {
        data->doc.items.reserve(itemCount);
        for (int i = 0; i < itemCount; ++i) {
            auto* item = new CDataFile::slinedata;
            data->construcDataLine(item);
            for (int f = 0; f < 20; ++f) {
                void* v = item->values[f];
                switch (fieldTypes[f]) {
                case CDataFile::ET_STRING:
                case CDataFile::ET_CATEGORY:
                case CDataFile::ET_FIXEDCATEGORY:
                    *static_cast<QString*>(v) = QStringLiteral("value %1 of item %2").arg(f).arg(i);
                    break;
                case CDataFile::ET_TEXT:
                    *static_cast<QString*>(v) = QStringLiteral("a \"quoted\" note,\r\nover two lines %1").arg(i);
                    break;
                case CDataFile::ET_NUMBER:
                    *static_cast<double*>(v) = i * 1.25;
                    break;
                case CDataFile::ET_INTEGER:
                    *static_cast<int*>(v) = i;
                    break;
                case CDataFile::ET_DATE:
                    *static_cast<int*>(v) = 1 + (1 + i % 12) * 256 + (1950 + i % 70) * 65536;
                    break;
                case CDataFile::ET_TAGS:
                    static_cast<CDataFile::SDTCategorySet*>(v)->values = {i % 3, (i + 1) % 3};
                    break;
                case CDataFile::ET_RATING:
                    *static_cast<int*>(v) = i % 6;
                    break;
                case CDataFile::ET_LOCATION:
                    *static_cast<CDataFile::SDTLocation*>(v) = {i * 0.001, -i * 0.002};
                    break;
                case CDataFile::ET_TIME:
                    *static_cast<int*>(v) = (i % 24) * 65536 + (i % 60) * 256;
                    break;
                default:
                    break;
                }
            }
            data->doc.items.append(item);
        }
    }

    // Each item is freed through freeDataLine before it is deleted, which leaves the collection
    // with its fields but no items for the next import.
    void dropItems()
    {
        for (CDataFile::slinedata* item : qAsConst(data->doc.items)) {
            data->freeDataLine(item);
            delete item;
        }
        data->doc.items.clear();
    }
};

// Members are built in declaration order: dir comes before the source folders under it, the source
// before the model that reads its data, and the model before it is set on the grid.
struct Fixture {
    QTemporaryDir dir;
    CAppSettings settings;
    BenchCollection source{&settings, dir.path() + QStringLiteral("/source")};
    CGridModel model{source.data.get()};
    QTableView grid;
    QString csvPath = dir.path() + QStringLiteral("/items.csv");

    Fixture()
    {
        source.fill();
        QVector<CDataFile::snames> columns;
        for (int f = 0; f < 20; ++f) {
            CDataFile::snames column;
            column.fieldIndex = f;
            column.fieldID = source.data->doc.fields[f].fieldID;
            column.title = source.data->doc.fields[f].title;
            column.type = fieldTypes[f];
            columns.append(column);
        }
        model.setColumns(columns);
        // Grid row 0 shows item 99999 and the last row shows item 0, so the grid order is the
        // reverse of the item order.
        QVector<int> rows(itemCount);
        for (int i = 0; i < itemCount; ++i)
            rows[i] = itemCount - 1 - i;
        model.setRows(rows);
        grid.setModel(&model);
    }

    CReportContext context()
    {
        CReportContext c;
        c.collection = source.data.get();
        c.settings = &settings;
        c.grid = &grid;
        return c;
    }

    void exportVisible()
    {
        CsvTransfer::ExportJob job;
        job.path = csvPath;
        CsvTransfer::writeCsv(context(), job, CsvTransfer::gridRows(&grid, source.data.get(), true));
    }
};

Fixture& fixture()
{
    // Built on first use and shared by all three benchmarks, so the 100,000 items are filled once
    // per process.
    static Fixture f;
    return f;
}

void BM_ExportVisibleGrid(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.exportVisible();
    state.counters["bytes"] = QFileInfo(f.csvPath).size();
}
BENCHMARK(BM_ExportVisibleGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void importOnce(benchmark::State& state, bool refreshIcons)
{
    Fixture& f = fixture();
    // The import reads the file the export writes. It is written here when the export benchmark
    // did not run first.
    if (!QFileInfo::exists(f.csvPath))
        f.exportVisible();
    QFile file(f.csvPath);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // There is one target collection per benchmark, and each iteration empties it again, so every
    // import starts with no items.
    BenchCollection target(&f.settings, f.dir.path() + QStringLiteral("/target"));
    const CsvTransfer::ImportTarget into{target.data.get(), &f.settings, nullptr};
    for (auto _ : state) {
        // The delimiter is detected from the header line, newline included. With no newline,
        // indexOf gives -1 and the sample is empty.
        const QChar delimiter = CsvTransfer::detectDelimiter(bytes.left(bytes.indexOf('\n') + 1));
        const QString text = CsvTransfer::decode(bytes, QStringLiteral("UTF-8"));
        const int added = CsvTransfer::importText(into, text, delimiter, f.dir.path() + QLatin1Char('/'));
        // Each of the 100,000 exported rows must come back as one item.
        if (added != itemCount)
            state.SkipWithError("not every row was imported");
        if (refreshIcons)
            CsvTransfer::refreshIcons(target.data.get(), &f.settings, nullptr);
        // Freeing the imported items is left out of the timing.
        state.PauseTiming();
        target.dropItems();
        state.ResumeTiming();
    }
}

void BM_ImportFile(benchmark::State& state)
{
    importOnce(state, false);
}
BENCHMARK(BM_ImportFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFileWithIconRefresh(benchmark::State& state)
{
    importOnce(state, true);
}
BENCHMARK(BM_ImportFileWithIconRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

ZR_BENCHMARK_MAIN();
