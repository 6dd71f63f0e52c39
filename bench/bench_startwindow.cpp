/*
 * Writes 500 collection files into a temporary home, each with its own 96 x 96 numbered picture
 * and title, lists them as the settings' known databases and times the open-file window reloading
 * their previews. The window is built once; each round restores the known list, calls
 * loadDBPreviews and checks that the list widget ends with 500 tiles.
 */
#include "appsettings.h"
#include "datafile.h"
#include "elistwidget.h"
#include "openfiledlg.h"
#include "predefinedtypes.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "benchmain.h"

// The start window reading the heads of 500 known collections, each with its own 96 x 96 picture,
// and building their tiles.
static void BM_StartWindowLoads500Collections(benchmark::State& state)
{
    QTemporaryDir dir;
    // HOME and Qt's standard-paths test mode keep the settings and files away from the user's real
    // locations.
    qputenv("HOME", dir.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    CAppSettings settings;
    // Emptied so only the 500 files written below are known.
    settings.knownDatabases.clear();

    CDataFile doc(nullptr, &settings, false);
    CPredefinedTypes::constructBaseFile(&doc, QStringLiteral("Collection"), QIcon(), 22,
                                        settings.resourceImagesFolder);
    QStringList paths;
    for (int i = 0; i < 500; ++i) {
        QImage picture(96, 96, QImage::Format_ARGB32);
        // The hue cycles every 360 collections: 40 and 400 share a colour but differ in the drawn
        // number.
        picture.fill(QColor::fromHsv(i % 360, 160, 200));
        QPainter(&picture).drawText(picture.rect(), Qt::AlignCenter, QString::number(i));
        doc.doc.picture = picture;
        doc.doc.title = QStringLiteral("Collection number %1").arg(i);
        const QString path = dir.path() + QStringLiteral("/c%1.zr").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_8);
        doc.save(out, QString(), QString(), false, true);
        paths << path;
    }

    CDataFile open(nullptr, &settings, false);
    settings.knownDatabases = paths;
    COpenFileDlgWin window(&open, &settings, nullptr);
    for (auto _ : state) {
        // Restored each round so every load starts from the same 500 paths.
        settings.knownDatabases = paths;
        window.openFileDlg->loadDBPreviews();
        if (window.openFileDlg->listWidget->count() != 500)
            state.SkipWithError("not every collection became a tile");
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_StartWindowLoads500Collections)->Unit(benchmark::kMillisecond)->Iterations(5);

ZR_BENCHMARK_MAIN()
