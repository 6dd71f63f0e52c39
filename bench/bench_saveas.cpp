// "Save as" of a collection whose items hold 20,000 pictures: the pictures folder is copied, the
// collection file written under the new name and the copy becomes the open collection.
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
    for (auto _ : state) {
        ++round;
        c->OnSaveCopy(false);
        if (c->dataFile->fileName != QStringLiteral("Copy%1.zr").arg(round))
            state.SkipWithError("the copy did not become the open collection");
    }
    CModalSeam::resetHooks();
    state.SetItemsProcessed(state.iterations() * pictureCount);
}
BENCHMARK(BM_SaveAs20000Pictures)->Unit(benchmark::kMillisecond)->Iterations(3);

ZR_BENCHMARK_MAIN()
