// "Save as" of a collection whose items hold 20,000 pictures: the pictures folder is copied, the
// collection file written under the new name and the copy becomes the open collection. In every
// round a plain recursive copy of the same pictures folder on the same disk is timed beside it;
// both are wall times (the work is the disk's) and the counters give the medians and their ratio.
#include "benchmain.h"

#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "modalseam.h"
#include "predefinedtypes.h"
#include "startup.h"
#include "storage.h"
#include "zr.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace {

const int pictureCount = 20000;

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<ZR> top;
    CCollector* collector = nullptr;

    Fixture()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("ZR_DATA_DIR", QFile::encodeName(home.path() + QStringLiteral("/data")));
        QStandardPaths::setTestModeEnabled(true);
        ZRStartup::setApplicationNames();
        CCollector::startupTickInterval = 10000000;
        top.reset(new ZR);
        collector = top->collector;
        CDataFile* df = collector->dataFile;
        CPredefinedTypes::constructBaseFile(df, QStringLiteral("Bench"), QIcon(), CPredefinedTypes::typeList().first().id,
                                            collector->appSettings->resourceImagesFolder);
        df->docFolder = home.path() + QStringLiteral("/docs/Bench.zr");
        df->fileName = QStringLiteral("Bench.zr");
        const QString images = df->docFolder + QStringLiteral("/Bench/");
        QDir().mkpath(images);

        // A small real JPEG, written under the store's own names so the save keeps every one.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        picture.save(images + QStringLiteral("seed.jpg"), "JPG");
        QFile seed(images + QStringLiteral("seed.jpg"));
        seed.open(QIODevice::ReadOnly);
        const QByteArray bytes = seed.readAll();
        seed.close();
        seed.remove();

        const int imageField = df->indexByFieldType(CDataFile::ET_IMAGELIST);
        for (int n = 1; n <= pictureCount; ++n) {
            QFile file(images + QStringLiteral("img%1.jpg").arg(n, 8, 16, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            static_cast<CDataFile::SDTImageList*>(item->values[imageField])->images.append({n, QStringLiteral("front")});
            df->doc.items.append(item);
        }
        collector->saveDocument(false);
    }
};

} // namespace

static double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

static void BM_SaveAs20000Pictures(benchmark::State& state)
{
    Fixture fixture;
    CCollector* c = fixture.collector;
    const QString copies = fixture.home.path() + QStringLiteral("/copies");
    QDir().mkpath(copies);
    int round = 0;
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return copies + QStringLiteral("/Copy%1").arg(round);
    };
    std::vector<double> times;
    std::vector<double> bareTimes;
    for (auto _ : state) {
        ++round;
        // The pictures folder of the collection about to be copied (the previous round's copy).
        const QString images = CDataFile::imagesFolderOf(c->dataFile->docFolder + QLatin1Char('/') + c->dataFile->fileName);
        const QString bare = copies + QStringLiteral("/bare%1").arg(round);
        double t0 = wallSeconds();
        std::filesystem::copy(QFile::encodeName(images).constData(), QFile::encodeName(bare).constData(),
                              std::filesystem::copy_options::recursive);
        bareTimes.push_back(wallSeconds() - t0);
        t0 = wallSeconds();
        c->OnSaveCopy(false);
        times.push_back(wallSeconds() - t0);
        state.SetIterationTime(times.back());
        if (c->dataFile->fileName != QStringLiteral("Copy%1.zr").arg(round))
            state.SkipWithError("the copy did not become the open collection");
        if (QDir(bare).count() != QDir(CDataFile::imagesFolderOf(c->dataFile->docFolder + QLatin1Char('/') + c->dataFile->fileName)).count())
            state.SkipWithError("the plain copy and the saved copy hold other numbers of files");
        QDir(bare).removeRecursively();
    }
    CModalSeam::resetHooks();
    state.counters["median_ms"] = median(times) * 1000;
    state.counters["bare_ms"] = median(bareTimes) * 1000;
    state.counters["ratio"] = median(times) / median(bareTimes);
    state.SetItemsProcessed(state.iterations() * pictureCount);
}
BENCHMARK(BM_SaveAs20000Pictures)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

ZR_BENCHMARK_MAIN()
