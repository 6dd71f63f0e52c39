// Opening "Choose Report" reads the header and preview of every report file in the folder.
// Run with ZR_RESOURCES_DIR pointing at the resources folder so that the icons are really read.
#include "benchmain.h"

#include "appsettings.h"
#include "customreport.h"
#include "datafile.h"
#include "reportpe.h"
#include "storage.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// A folder of report files as the designer writes them: three text frames each and the
// engine's own preview (at most 256 x 256).
struct ReportFolder {
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;

    explicit ReportFolder(int count)
    {
        CStorageSettings s;
        s.imagesFolder = dir.path() + QLatin1Char('/');
        storage.reset(new CStorage(nullptr, s));
        collection.reset(new CDataFile(storage.get(), &settings, false));
        CReportPE document(collection.get(), &settings);
        int y = 60;
        for (const char* text : {"Books on the second shelf, sorted by author", "Title", "Author and year"}) {
            document.addTextItem(QLatin1String(text), document.calcDocViewTransform().map(QPointF(60, y)).toPoint());
            y += 150;
        }
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            document.save(s);
        }
        for (int i = 1; i <= count; ++i) {
            QFile file(s.imagesFolder + QStringLiteral("report%1.zrr").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
};

ReportFolder& folder(int count)
{
    static std::map<int, std::unique_ptr<ReportFolder>> folders;
    auto& f = folders[count];
    if (!f)
        f.reset(new ReportFolder(count));
    return *f;
}

} // namespace

// The path a person triggers: the window built, the folder listed, the list filled.
static void BM_OpenManager(benchmark::State& state)
{
    ReportFolder& f = folder(int(state.range(0)));
    for (auto _ : state) {
        CCustomReportWin host(f.collection.get(), &f.settings, nullptr);
        if (host.dlg->reports.size() != state.range(0))
            state.SkipWithError("not every report was listed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenManager)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Baseline: reading every file's bytes and nothing else.
static void BM_ReadFilesOnly(benchmark::State& state)
{
    ReportFolder& f = folder(int(state.range(0)));
    const QString path = f.storage->settings.imagesFolder;
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& name : QDir(path).entryList({QStringLiteral("*.zrr")}, QDir::Files, QDir::Unsorted)) {
            QFile file(path + name);
            if (file.open(QIODevice::ReadOnly))
                total += file.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFilesOnly)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN();
