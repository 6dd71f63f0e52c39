// Opening and saving a large collection through the main window's commands, against the floor a
// plain QDataStream sets for the same values: 100,000 items of 20 fields of mixed types.
// The save is the safe one (temporary file, flush to disk, previous version kept, rename); the
// plain write also flushes to disk so that both pay for the same bytes reaching it. The open is
// the whole command: file read, view state restored, grid filled.
#include "benchmain.h"

#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "startup.h"
#include "zr.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

const int itemCount = 100000;
const int fieldCount = 20;

// Twenty fields of mixed types. fillValue, writeBare and readBare all switch on this array by
// field index, so they must agree with the fields the fixture creates.
const int fieldTypes[fieldCount] = {
    CDataFile::ET_STRING,  CDataFile::ET_INTEGER,  CDataFile::ET_DATE,          CDataFile::ET_NUMBER,
    CDataFile::ET_TEXT,    CDataFile::ET_CATEGORY, CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_TAGS,
    CDataFile::ET_RATING,  CDataFile::ET_AUTHORS,  CDataFile::ET_IMAGELIST,     CDataFile::ET_LOCATION,
    CDataFile::ET_TIME,    CDataFile::ET_STRING,   CDataFile::ET_INTEGER,       CDataFile::ET_NUMBER,
    CDataFile::ET_STRING,  CDataFile::ET_TEXT,     CDataFile::ET_CATEGORY,      CDataFile::ET_STRING};

// Stores a value derived from the item number n into v for the given type. Types without a case
// here keep what construcDataLine set.
void fillValue(void* v, int type, int n, int field)
{
    switch (type) {
    case CDataFile::ET_STRING:
        *static_cast<QString*>(v) = QStringLiteral("Item %1 text %2").arg(n).arg(field);
        break;
    case CDataFile::ET_TEXT:
        *static_cast<QString*>(v) =
            QStringLiteral("A longer description of item %1, with a few sentences that a collector would write.").arg(n);
        break;
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        *static_cast<QString*>(v) = QStringLiteral("two");
        break;
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_RATING:
    case CDataFile::ET_TIME:
        *static_cast<int*>(v) = n % 1000;
        break;
    case CDataFile::ET_DATE:
        *static_cast<int*>(v) = (1990 + n % 30) * 65536 + (1 + n % 12) * 256 + 1 + n % 28;
        break;
    case CDataFile::ET_NUMBER:
        *static_cast<double*>(v) = n * 0.25;
        break;
    case CDataFile::ET_TAGS:
        static_cast<CDataFile::SDTCategorySet*>(v)->values = QList<int>{0, 2};
        break;
    case CDataFile::ET_AUTHORS:
        static_cast<CDataFile::SDTStringList*>(v)->values =
            QStringList{QStringLiteral("Smith, John"), QStringLiteral("Anna Adams")};
        break;
    case CDataFile::ET_IMAGELIST:
        // Only even items get an image reference: n = 4 gives id 3 and photo4.jpg, n = 5 gets
        // none, so half the lists are empty.
        if (n % 2 == 0) {
            idNameImg ref;
            ref.id = n / 2 + 1;
            ref.name = QStringLiteral("photo%1.jpg").arg(n);
            static_cast<CDataFile::SDTImageList*>(v)->images.append(ref);
        }
        break;
    case CDataFile::ET_LOCATION:
        static_cast<CDataFile::SDTLocation*>(v)->latitude = 48.1;
        static_cast<CDataFile::SDTLocation*>(v)->longitude = 11.5;
        break;
    default:
        break;
    }
}

// The floor: every value of every item in field order, with no header, structure or checks.
void writeBare(QDataStream& out, const QVector<CDataFile::slinedata*>& items)
{
    for (const CDataFile::slinedata* item : items) {
        // Each record starts with the item's staticId and lastChange, and readBare reads them back
        // in the same order.
        out << item->staticId << item->lastChange;
        for (int i = 0; i < fieldCount; ++i) {
            const void* v = item->values[i];
            switch (fieldTypes[i]) {
            case CDataFile::ET_INTEGER:
            case CDataFile::ET_RATING:
            case CDataFile::ET_TIME:
            case CDataFile::ET_DATE:
                // Dates and times are written as plain 32-bit integers, like counts and ratings.
                out << qint32(*static_cast<const int*>(v));
                break;
            case CDataFile::ET_NUMBER:
                out << *static_cast<const double*>(v);
                break;
            case CDataFile::ET_TAGS:
                out << static_cast<const CDataFile::SDTCategorySet*>(v)->values;
                break;
            case CDataFile::ET_AUTHORS:
                out << static_cast<const CDataFile::SDTStringList*>(v)->values;
                break;
            case CDataFile::ET_IMAGELIST: {
                const QList<idNameImg>& images = static_cast<const CDataFile::SDTImageList*>(v)->images;
                // The count comes first, so readBare knows how many id and name pairs follow.
                out << qint32(images.size());
                for (const idNameImg& ref : images)
                    out << qint32(ref.id) << ref.name;
                break;
            }
            case CDataFile::ET_LOCATION:
                out << static_cast<const CDataFile::SDTLocation*>(v)->latitude
                    << static_cast<const CDataFile::SDTLocation*>(v)->longitude;
                break;
            // Every remaining type in fieldTypes (string, text, category, fixed category) holds a
            // QString.
            default:
                out << *static_cast<const QString*>(v);
                break;
            }
        }
    }
}

// Reads what writeBare wrote into items built the way the loader builds them.
void readBare(QDataStream& in, CDataFile* df, QVector<CDataFile::slinedata*>& items)
{
    // The stream carries no item count. Exactly itemCount records are read, so the file must have
    // been written by writeBare over the fixture's itemCount items.
    items.reserve(itemCount);
    for (int n = 0; n < itemCount; ++n) {
        auto* item = new CDataFile::slinedata;
        df->construcDataLine(item);
        in >> item->staticId >> item->lastChange;
        for (int i = 0; i < fieldCount; ++i) {
            void* v = item->values[i];
            switch (fieldTypes[i]) {
            case CDataFile::ET_INTEGER:
            case CDataFile::ET_RATING:
            case CDataFile::ET_TIME:
            case CDataFile::ET_DATE: {
                qint32 x = 0;
                in >> x;
                *static_cast<int*>(v) = x;
                break;
            }
            case CDataFile::ET_NUMBER:
                in >> *static_cast<double*>(v);
                break;
            case CDataFile::ET_TAGS:
                in >> static_cast<CDataFile::SDTCategorySet*>(v)->values;
                break;
            case CDataFile::ET_AUTHORS:
                in >> static_cast<CDataFile::SDTStringList*>(v)->values;
                break;
            case CDataFile::ET_IMAGELIST: {
                qint32 count = 0;
                in >> count;
                QList<idNameImg>& images = static_cast<CDataFile::SDTImageList*>(v)->images;
                // Reading an image list stops once the stream fails, so a bad count cannot run on
                // past the data.
                for (qint32 k = 0; k < count && in.status() == QDataStream::Ok; ++k) {
                    idNameImg ref;
                    qint32 id = 0;
                    in >> id >> ref.name;
                    ref.id = id;
                    images.append(ref);
                }
                break;
            }
            case CDataFile::ET_LOCATION:
                in >> static_cast<CDataFile::SDTLocation*>(v)->latitude
                    >> static_cast<CDataFile::SDTLocation*>(v)->longitude;
                break;
            default:
                in >> *static_cast<QString*>(v);
                break;
            }
        }
        items.append(item);
    }
}

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<ZR> top;
    CCollector* collector = nullptr;
    CDataFile* df = nullptr;
    QString barePath;

    Fixture()
    {
        // HOME points into the temporary folder and QStandardPaths is in test mode, so the
        // settings and files the window writes stay out of the user's own folders.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        ZRStartup::setApplicationNames();
        CCollector::startupTickInterval = 100000000;
        top.reset(new ZR);
        top->resize(1280, 900);
        collector = top->collector;
        collector->appSettings->firstRun = false;
        df = collector->dataFile;

        df->doc.title = QStringLiteral("Large");
        df->doc.uniqueId = QStringLiteral("1a2b3c");
        for (int i = 0; i < fieldCount; ++i) {
            CDataFile::sdtype field;
            field.type = fieldTypes[i];
            field.title = QStringLiteral("Field %1").arg(i);
            field.fieldID = QStringLiteral("f%1").arg(i);
            // The first ten fields are grid columns at positions 1 to 10, each 90 wide; the other
            // ten get column and position 0.
            field.gridColumn = i < 10 ? 1 : 0;
            field.gridPos = i < 10 ? i + 1 : 0;
            field.gridWidth = 90;
            // Every field gets the same three values, and the category fields' value "two" is one
            // of them.
            field.values = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
            df->doc.fields.append(field);
        }
        // The empty collection's default-values record gets one value per field.
        df->construcDataLine(df->doc.templateItem);
        df->doc.items.reserve(itemCount);
        for (int n = 0; n < itemCount; ++n) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            // Ids run from 1,000,000 up, one per item.
            item->staticId = 1000000 + n;
            for (int i = 0; i < fieldCount; ++i)
                fillValue(item->values[i], fieldTypes[i], n, i);
            df->doc.items.append(item);
        }
        df->docFolder = home.path() + QStringLiteral("/docs/Large.zr");
        df->fileName = QStringLiteral("Large.zr");
        QDir().mkpath(df->docFolder);
        barePath = home.path() + QStringLiteral("/docs/bare.bin");
        df->genLocalData();
        top->show();
        // This first save runs before any benchmark, so the file already exists for
        // BM_OpenDocument whichever benchmarks are selected.
        collector->saveDocument(false);
    }

    // Full path of the saved collection, used to report its size after the saves.
    QString path() const { return df->docFolder + QLatin1Char('/') + df->fileName; }

    // Frees the open collection but keeps its name, as the open command finds it.
    void forget()
    {
        // The folder and name read here are written back after clearDoc, so OnOpenDoc(true) opens
        // the same file again.
        const QString folder = df->docFolder;
        const QString name = df->fileName;
        df->clearDoc();
        df->docFolder = folder;
        df->fileName = name;
    }
};

// Null until the first benchmark asks for the fixture; it is never deleted.
Fixture* running = nullptr;

Fixture& fixture()
{
    if (!running) {
        running = new Fixture;
        // The window lives until the process ends; the collection files (hundreds of MB) must not.
        std::atexit([] { running->home.remove(); });
    }
    return *running;
}

void BM_SaveDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Each iteration first marks the collection modified, as an edit would, then runs the full
        // save; a false return flags the run.
        f.df->local.modified.set();
        if (!f.collector->saveDocument(false))
            state.SkipWithError("the save failed");
    }
    // Size of the saved file in decimal megabytes, for comparison with the bare file.
    state.counters["file_MB"] = double(QFileInfo(f.path()).size()) / 1e6;
}

void BM_BareStreamWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.barePath);
        // Truncate makes each iteration write the whole file afresh.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QDataStream out(&file);
        // Writer and reader both use Qt_4_8, so the encodings match.
        out.setVersion(QDataStream::Qt_4_8);
        writeBare(out, f.df->doc.items);
        // flush moves QFile's buffer to the system, and fsync then waits for the disk, matching
        // the save's flush.
        file.flush();
        ::fsync(file.handle());
    }
    state.counters["file_MB"] = double(QFileInfo(f.barePath).size()) / 1e6;
}

void BM_OpenDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Freeing the previous collection belongs to neither side of the comparison.
        state.PauseTiming();
        // The collection is emptied between opens, so each open rebuilds every item from the file.
        f.forget();
        state.ResumeTiming();
        f.collector->OnOpenDoc(true);
        // A partial read shows up as fewer items than the 100,000 saved.
        if (f.df->doc.items.size() != itemCount)
            state.SkipWithError("the collection did not open whole");
    }
}

void BM_BareStreamRead(benchmark::State& state)
{
    Fixture& f = fixture();
    // If BM_BareStreamWrite was not run, the bare file is written here once, untimed and without
    // fsync.
    if (!QFileInfo::exists(f.barePath)) {
        QFile file(f.barePath);
        file.open(QIODevice::WriteOnly);
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_8);
        writeBare(out, f.df->doc.items);
    }
    for (auto _ : state) {
        QVector<CDataFile::slinedata*> items;
        QFile file(f.barePath);
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_8);
        // Items are built with the open collection's construcDataLine but kept apart from its
        // document.
        readBare(in, f.df, items);
        if (in.status() != QDataStream::Ok)
            state.SkipWithError("the plain file did not read back");
        state.PauseTiming();
        // Each item read is freed like a document item, with freeDataLine before delete, outside
        // the timing.
        for (CDataFile::slinedata* item : items) {
            f.df->freeDataLine(item);
            delete item;
        }
        state.ResumeTiming();
    }
}

// The grid's share of an open: filling the rows of the freshly read collection and painting the
// visible ones.
void BM_GridFillOnOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    // The collection is reopened once, untimed. Each iteration then refills the rows with
    // UpdateList and paints the viewport into an image of its size.
    f.forget();
    f.collector->OnOpenDoc(true);
    CDataGrid* grid = f.collector->listWidget->grid;
    for (auto _ : state) {
        f.collector->UpdateList(false);
        QImage image(grid->viewport()->size(), QImage::Format_ARGB32);
        grid->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    // Number of rows the grid model holds after the last refill.
    state.counters["rows"] = f.collector->listWidget->gridModel->rowCount();
}

} // namespace

// Five iterations each. The fixture is built by whichever of them runs first, and the saves come
// before the opens, which read the file the saves leave.
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareStreamWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareStreamRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridFillOnOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

ZR_BENCHMARK_MAIN()
