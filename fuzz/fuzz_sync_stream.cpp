// Feeds arbitrary bytes to the sync stream reader in pieces cut where the input says, with a
// scratch download folder, and checks that nothing was written outside that folder.
//
// Input layout: byte 0 holds the number of cuts in its low 4 bits and the header-only switch in
// its top bit; then one 16-bit big-endian offset per cut; the rest is the stream.
#include "cdropboxmanager.h"
#include "datafile.h"
#include "qdropboxfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
class Reader : public CDropBoxManager
{
public:
    Reader() { dropboxFile = new QDropboxFile(this); }

    void run(const QByteArray& stream, std::vector<int> cuts, bool header, const QString& folder)
    {
        resetParser();
        dropboxFile->aborted = false;
        headerOnly = header;
        targetFolder = QFileInfo(folder);
        targetName = QStringLiteral("C");
        cuts.push_back(0);
        cuts.push_back(stream.size());
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
            if (cuts[i + 1] > cuts[i])
                getData(stream.mid(cuts[i], cuts[i + 1] - cuts[i]));
    }
};

QCoreApplication* app = nullptr;
QTemporaryDir* scratch = nullptr;
Reader* reader = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    // Memory-backed when the system has it: thousands of small writes per second on a busy disk
    // stall long enough to pass for hangs.
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    scratch = shm ? new QTemporaryDir(QStringLiteral("/dev/shm/zr-fuzz-sync-XXXXXX")) : new QTemporaryDir;
    reader = new Reader;
    // libFuzzer ends through exit(); the scratch folder must not outlive the run.
    std::atexit([] { delete scratch; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int cutCount = data[0] & 0x0F;
    const bool header = (data[0] & 0x80) != 0;
    size_t at = 1;
    std::vector<int> cuts;
    for (int i = 0; i < cutCount && at + 2 <= size; ++i, at += 2)
        cuts.push_back((data[at] << 8) | data[at + 1]);
    const QByteArray stream(reinterpret_cast<const char*>(data + at), int(size - at));
    for (int& c : cuts)
        c = std::min(c, stream.size());

    const QString box = scratch->path() + QStringLiteral("/box");
    const QString download = box + QStringLiteral("/DL");
    QDir().mkpath(download);
    reader->run(stream, cuts, header, download);

    // Everything in the scratch folder must lie in the download folder (or be the box itself).
    QDirIterator it(scratch->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != box && path != download && !path.startsWith(download + QLatin1Char('/')))
            abort();
    }
    CDataFile::removeDir(box, nullptr, nullptr);
    return 0;
}
