/*
 * Times three CStorage operations on picture folders inside a temporary directory. The first keeps
 * the thumbnail cache in step with the pictures. The other two add one picture, either right after
 * Clear() or with the id counter left as it is. Each benchmark creates empty files named by id
 * with touch and pictureName and times only the operation. With timing paused, it then restores or
 * checks the folder so every iteration starts from the same files.
 */
#include "storage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "benchmain.h"

namespace {

// Opening for writing creates the file empty or truncates it; QFile closes it when f is destroyed.
void touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// The id is written as 8 zero-padded hex digits, so id 26 gives "img0000001a.jpg"; folder must
// already end with a separator, as the "/Coins/" paths below do.
QString pictureName(const QString& folder, int id)
{
    return folder + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

} // namespace

// A large collection opened again: 20,000 pictures, each with its current thumbnail, plus 2,000
// thumbnails of pictures that are gone, which every run has to find and delete.
static void BM_SyncThumbsFolder(benchmark::State& state)
{
    QTemporaryDir dir;
    CStorageSettings s;
    s.imagesFolder = dir.path() + QStringLiteral("/Coins/");
    s.cacheFolder = CStorage::cacheFolderFor(dir.path(), QStringLiteral("5f3a9c"), QStringLiteral("Coins"));
    QDir().mkpath(s.imagesFolder);
    QDir().mkpath(s.cacheFolder);
    CStorage store(nullptr, s);
    const int pictures = 20000;
    const int stale = 2000;
    for (int id = 1; id <= pictures; ++id)
        touch(pictureName(s.imagesFolder, id));
    // The thumbnails for ids 1 to 20,000 match the pictures just created, so the sync has to keep
    // every one of them.
    for (int id = 1; id <= pictures; ++id)
        touch(store.genNamebyID(id));
    // Ids 20,001 to 22,000 have no picture. Their thumbnails are recreated before each run because
    // the sync deletes them.
    QStringList staleNames;
    for (int id = pictures + 1; id <= pictures + stale; ++id)
        staleNames << store.genNamebyID(id);

    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& name : qAsConst(staleNames))
            touch(name);
        state.ResumeTiming();
        store.syncThumbsFolderImage(nullptr);
    }
    // After the last run, the cache must hold exactly 20,000 files: every stale thumbnail removed
    // and every current one kept.
    const int left = QDir(s.cacheFolder).entryList(QDir::Files).size();
    if (left != pictures)
        state.SkipWithError("the sync kept a stale thumbnail or deleted a current one");
    // Each run walks 22,000 thumbnails, so 5 runs report 110,000 items.
    state.SetItemsProcessed(state.iterations() * (pictures + stale));
}
BENCHMARK(BM_SyncThumbsFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// After Clear() the counter starts at 1 again, so the first new picture walks past every taken id.
static void BM_AddImageAfterClear(benchmark::State& state)
{
    QTemporaryDir dir;
    CStorageSettings s;
    s.imagesFolder = dir.path() + QStringLiteral("/Coins/");
    QDir().mkpath(s.imagesFolder);
    // Pictures 1 to 50,000 exist before the store is constructed, so every id up to 50,000 is
    // taken.
    const int existing = 50000;
    for (int id = 1; id <= existing; ++id)
        touch(pictureName(s.imagesFolder, id));
    CStorage store(nullptr, s);
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);

    for (auto _ : state) {
        store.Clear();
        const idNameImg ref = store.addImage(&image, QString());
        state.PauseTiming();
        // 50,001 is the first id with no file behind it.
        if (ref.id != existing + 1)
            state.SkipWithError("unexpected id");
        // Removing the new file with timing paused lets the next run find the same 50,000 taken
        // ids.
        QFile::remove(store.getNamebyID(ref.id, false));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddImageAfterClear)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same addition with the counter already past the taken ids, for comparison.
static void BM_AddImageNextId(benchmark::State& state)
{
    QTemporaryDir dir;
    CStorageSettings s;
    s.imagesFolder = dir.path() + QStringLiteral("/Coins/");
    QDir().mkpath(s.imagesFolder);
    // The folder starts empty here, so no id is taken by an existing file.
    CStorage store(nullptr, s);
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (auto _ : state) {
        const idNameImg ref = store.addImage(&image, QString());
        state.PauseTiming();
        // Only the file is removed; unlike the benchmark above, the store is never cleared between
        // runs.
        QFile::remove(store.getNamebyID(ref.id, false));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddImageNextId)->Unit(benchmark::kMillisecond)->Iterations(10);

ZR_BENCHMARK_MAIN()
