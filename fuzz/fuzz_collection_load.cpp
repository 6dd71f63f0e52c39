// Feeds arbitrary bytes to the collection loader of the one full instance, refilled in place as
// the main window does, and checks that whatever it accepts can be written and read again.
#include "appsettings.h"
#include "datafile.h"
#include "storage.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Harness {
    QTemporaryDir home;
    QApplication* app = nullptr;
    CAppSettings* settings = nullptr;
    CStorage* storage = nullptr;
    CDataFile* file = nullptr;

    // HOME and ZR_DATA_DIR point into the temporary directory before the application and the
    // settings object are built, so that whatever they read or write at startup stays inside it.
    Harness()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", home.path().toUtf8());
        qputenv("ZR_DATA_DIR", (home.path() + QStringLiteral("/data")).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        static int argc = 1;
        static char name[] = "fuzz_collection_load";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        settings = new CAppSettings;
        storage = new CStorage(nullptr, CStorageSettings());
        file = new CDataFile(storage, settings, false);
    }
};

Harness& harness()
{
    // Built on the first input and kept for every later one, so each input refills the same
    // collection instance in place.
    static Harness h;
    return h;
}

int load(CDataFile* file, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    // The save below uses the same stream version, so the written bytes are read back under the
    // same rules.
    stream.setVersion(QDataStream::Qt_4_8);
    return file->load(stream, QString(), QString(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = harness();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int result = load(h.file, bytes);
    // Any return code other than these four aborts the run.
    if (result != CDataFile::LOAD_OK && result != CDataFile::LOAD_NOT_COLLECTION
        && result != CDataFile::LOAD_DAMAGED && result != CDataFile::LOAD_NEWER_VERSION)
        std::abort();
    // An accepted input is saved to memory and loaded again. A failed save aborts, and so does a
    // reload that is not LOAD_OK. The reload refills the same instance and replaces what the first
    // load put there.
    if (result == CDataFile::LOAD_OK) {
        QByteArray saved;
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_4_8);
        if (!h.file->save(stream, QString(), QString(), false, true))
            std::abort();
        if (load(h.file, saved) != CDataFile::LOAD_OK)
            std::abort();
    }
    return 0;
}
