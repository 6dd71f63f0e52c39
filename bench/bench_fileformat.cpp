/*
 * Times saving and loading of one large collection. Setup starts an offscreen QApplication with
 * HOME and the data folder inside a temporary directory. It then makes settings, storage and a
 * data file, and build fills that file with 100,000 items over 20 typed fields. setup() keeps one
 * Setup in a function-local static, so both benchmarks share the same collection and file path.
 * The save benchmark writes the collection three times. The load benchmark writes it once if no
 * file exists yet, then reads it three times into a fresh data file and reports the file size.
 */
#include "appsettings.h"
#include "datafile.h"
#include "storage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// A large collection as a long-time user builds it: 100,000 items of 20 fields of mixed types,
// every other item with one picture (50,000 picture references), saved to and loaded from a
// file in a temporary folder. Formula and Icon fields are left out: their cost is that of the
// formula engine and the thumbnail files, not of the file format.
namespace {

// Shared by build, the load check and the items counter.
const int itemCount = 100000;

struct Setup {
    QTemporaryDir home;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> file;
    QString folder;
    QString path;

    Setup()
    {
        // The environment and test mode are set before QApplication and the settings objects
        // exist, so those objects start with these values.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", home.path().toUtf8());
        qputenv("ZR_DATA_DIR", (home.path() + QStringLiteral("/data")).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        // QApplication requires argc and argv to stay valid for its whole lifetime, so they are
        // static rather than locals of the constructor.
        static int argc = 1;
        static char name[] = "bench_fileformat";
        static char* argv[] = {name, nullptr};
        app.reset(new QApplication(argc, argv));
        settings.reset(new CAppSettings);
        storage.reset(new CStorage(nullptr, CStorageSettings()));
        file.reset(new CDataFile(storage.get(), settings.get(), false));
        folder = home.path() + QStringLiteral("/docs/");
        QDir().mkpath(folder);
        path = folder + QStringLiteral("Large.zr");
        build();
    }

    void build()
    {
        // The types of fields 0 to 19, indexed the same way in the field loop and in the value
        // switch below.
        const CDataFile::EntryTypes types[20] = {
            CDataFile::ET_STRING,   CDataFile::ET_INTEGER, CDataFile::ET_DATE,     CDataFile::ET_NUMBER,
            CDataFile::ET_TEXT,     CDataFile::ET_CATEGORY, CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_TAGS,
            CDataFile::ET_RATING,   CDataFile::ET_AUTHORS, CDataFile::ET_IMAGELIST, CDataFile::ET_LOCATION,
            CDataFile::ET_TIME,     CDataFile::ET_STRING,  CDataFile::ET_INTEGER,  CDataFile::ET_NUMBER,
            CDataFile::ET_STRING,   CDataFile::ET_TEXT,    CDataFile::ET_CATEGORY, CDataFile::ET_STRING};
        CDataFile& f = *file;
        f.doc.title = QStringLiteral("Large");
        f.doc.uniqueId = QStringLiteral("1a2b3c");
        for (int i = 0; i < 20; ++i) {
            CDataFile::sdtype field;
            field.type = types[i];
            field.title = QStringLiteral("Field %1").arg(i);
            field.fieldID = QStringLiteral("f%1").arg(i);
            // Only the choice-based fields get the three values, so the Tags value {0, 2} below
            // refers to one and three.
            if (types[i] == CDataFile::ET_CATEGORY || types[i] == CDataFile::ET_FIXEDCATEGORY
                || types[i] == CDataFile::ET_TAGS)
                field.values = QVector<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
            f.doc.fields.append(field);
        }
        // The template item receives a value for each field too, just like the items that follow.
        f.construcDataLine(f.doc.templateItem);
        for (int n = 0; n < itemCount; ++n) {
            CDataFile::slinedata* item = new CDataFile::slinedata;
            f.construcDataLine(item);
            item->staticId = 1000000 + n;
            for (int i = 0; i < 20; ++i) {
                void* v = item->values[i];
                switch (types[i]) {
                case CDataFile::ET_STRING:
                    *static_cast<QString*>(v) = QStringLiteral("Item %1 text %2").arg(n).arg(i);
                    break;
                case CDataFile::ET_TEXT:
                    *static_cast<QString*>(v) = QStringLiteral("A longer description of item %1, with a few "
                                                               "sentences that a collector would write.").arg(n);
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
                    // Only even items get a picture, so there are 50,000 references with ids 1 to
                    // 50,000; item 2, for example, has id 2.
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
            f.doc.items.append(item);
        }
    }
};

Setup& setup()
{
    // One Setup is built on the first call and kept until exit. Each benchmark calls this before
    // its loop, so building the collection is never timed.
    static Setup s;
    return s;
}

} // namespace

static void BM_SaveLargeCollection(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Each round writes the whole collection to the same path. The result is only kept from
        // being optimised away.
        const bool saved = s.file->saveToFile(s.folder, s.path, false, false);
        benchmark::DoNotOptimize(saved);
    }
    state.counters["file_bytes"] = double(QFileInfo(s.path).size());
    state.counters["items"] = itemCount;
}
BENCHMARK(BM_SaveLargeCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_LoadLargeCollection(benchmark::State& state)
{
    Setup& s = setup();
    // Loading needs a file, so if the save benchmark has not produced one, it is written here,
    // outside the timed loop.
    if (!QFileInfo::exists(s.path))
        s.file->saveToFile(s.folder, s.path, false, true);
    // A separate data file is the target, so the collection held by Setup stays as built.
    std::unique_ptr<CDataFile> target(new CDataFile(s.storage.get(), s.settings.get(), false));
    for (auto _ : state) {
        QFile file(s.path);
        file.open(QIODevice::ReadOnly);
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_8);
        const int result = target->load(stream, s.folder, s.path, nullptr);
        // The load must report LOAD_OK and give back all 100,000 items; otherwise the run is
        // marked as failed.
        if (result != CDataFile::LOAD_OK || target->doc.items.size() != itemCount)
            state.SkipWithError("the saved collection did not load");
    }
    state.counters["file_bytes"] = double(QFileInfo(s.path).size());
}
BENCHMARK(BM_LoadLargeCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
