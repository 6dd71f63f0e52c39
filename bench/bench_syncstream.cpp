#include "cdropboxmanager.h"
#include "datafile.h"
#include "qdropboxfile.h"

#include "benchmain.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryDir>

namespace {
class Reader : public CDropBoxManager
{
public:
    Reader() { dropboxFile = new QDropboxFile(this); }

    // Parses the whole stream into folder in pieces of the given size; true when it was complete.
    bool run(const QByteArray& stream, int pieceSize, const QString& folder)
    {
        resetParser();
        dropboxFile->aborted = false;
        headerOnly = false;
        targetFolder = QFileInfo(folder);
        targetName = QStringLiteral("C");
        for (int at = 0; at < stream.size(); at += pieceSize)
            getData(stream.mid(at, pieceSize));
        return !dropboxFile->aborted && parseState == 4 && imagesLeft == 0;
    }
};

QByteArray syncStream(int collectionBytes, int images, int imageBytes)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    s << qint32(kSyncStreamMagic) << QStringLiteral("C.zr") << QByteArray(collectionBytes, 'c') << qint32(images);
    const QByteArray picture(imageBytes, 'p');
    for (int i = 0; i < images; ++i)
        s << QStringLiteral("img%1.jpg").arg(i, 8, 16, QLatin1Char('0')) << picture;
    return out;
}

void parse(benchmark::State& state, const QByteArray& stream, int pieceSize)
{
    // Memory-backed when the system has it, so the figures are the reader's and not the disk's.
    QTemporaryDir root(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/zr-bench-sync-XXXXXX")
                                                                            : QDir::tempPath() + QStringLiteral("/zr-bench-sync-XXXXXX"));
    const QString folder = root.path() + QStringLiteral("/DL");
    Reader reader;
    for (auto _ : state) {
        state.PauseTiming();
        CDataFile::removeDir(folder, nullptr, nullptr);
        QDir().mkpath(folder);
        state.ResumeTiming();
        if (!reader.run(stream, pieceSize, folder)) {
            state.SkipWithError("stream not read completely");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
} // namespace

// n image records of 20 KB each, arriving in 16 KB pieces as a fast network delivers them.
static void BM_SyncStreamRecords(benchmark::State& state)
{
    parse(state, syncStream(20 * 1024, int(state.range(0)), 20 * 1024), 16 * 1024);
}
BENCHMARK(BM_SyncStreamRecords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A stream of n MB (a fifth the collection file, the rest pictures of 100 KB) in 1-byte pieces:
// the worst case of a slow connection; the cost must stay linear in the stream's size.
static void BM_SyncStreamBytewise(benchmark::State& state)
{
    const int total = int(state.range(0)) * 1024 * 1024;
    const int pictures = (total - total / 5) / (100 * 1024);
    parse(state, syncStream(total / 5, pictures, 100 * 1024), 1);
}
BENCHMARK(BM_SyncStreamBytewise)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
