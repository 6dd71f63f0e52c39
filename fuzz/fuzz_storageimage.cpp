// Picture files of the images folder and the thumbnail cache come from disk and may be anything.
#include "storage.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 fuzzDecodeBudget = 4 * 1000 * 1000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_storageimage";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A small budget: a picture within it decodes in moments, so that whatever a reader
        // allocates or spends beyond the check shows as a timeout or an out-of-memory.
        CStorage::setDecodeBudget(fuzzDecodeBudget);
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);

    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const char* format : {static_cast<const char*>(nullptr), "jpg"}) { // a picture file, a thumbnail file
        QImage image;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (CStorage::readImage(&buffer, &image, format)
            && qint64(image.width()) * image.height() > CStorage::decodeBudget())
            std::abort();
    }
    return 0;
}
