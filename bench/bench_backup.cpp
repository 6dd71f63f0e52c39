/*
 * Times CDataFile::cpDir copying a 20,000-file tree built once in a temporary directory; each
 * timed copy goes to an absent target, since rmDir removes the last copy while the timer is
 * paused.
 */
#include "datafile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"

// A large images folder: 20,000 small picture files in the folder itself and two sub-folders.
static void BM_CopyFolder20000Files(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/images");
    QDir().mkpath(source + QStringLiteral("/a"));
    QDir().mkpath(source + QStringLiteral("/b"));
    const QByteArray bytes(2048, 'x');
    for (int i = 0; i < 20000; ++i) {
        // Every tenth file lands in a and the next in b: i = 20 goes to a, 21 to b, 22 to the top,
        // so each sub-folder holds 2,000 files.
        const QString sub = i % 10 == 0 ? QStringLiteral("/a") : i % 10 == 1 ? QStringLiteral("/b") : QString();
        QFile f(source + sub + QStringLiteral("/img%1.jpg").arg(i, 8, 16, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    const QString target = dir.path() + QStringLiteral("/copy");
    for (auto _ : state) {
        state.PauseTiming();
        CDataFile::rmDir(target);
        state.ResumeTiming();
        if (!CDataFile::cpDir(source, target, nullptr, nullptr))
            state.SkipWithError("copy failed");
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_CopyFolder20000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

ZR_BENCHMARK_MAIN()
