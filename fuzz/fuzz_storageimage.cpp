// Picture files of the images folder and the thumbnail cache come from disk and may be anything.
#include "storage.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

// A small budget unless ZR_FUZZ_DECODE_BUDGET says otherwise: a picture within it decodes in
// moments, so that whatever a reader allocates or spends beyond the check shows as a timeout or an
// out-of-memory. Run with the real budget too, where a small file must still cost little.
qint64 fuzzDecodeBudget()
{
    const qint64 chosen = qEnvironmentVariable("ZR_FUZZ_DECODE_BUDGET").toLongLong();
    return chosen > 0 ? chosen : 4 * 1000 * 1000;
}

bool within(const QImage& image, const QSize& box)
{
    return image.width() <= box.width() && image.height() <= box.height();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_storageimage";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        CStorage::setDecodeBudget(fuzzDecodeBudget());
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
    // A photo stored at the collection's limit, upright, and a thumbnail made of it.
    PictureSize stored;
    stored.box = QSize(4096, 4096);
    stored.upright = true;
    PictureSize thumbnail;
    thumbnail.box = QSize(256, 256);
    thumbnail.enlarge = true;
    for (const PictureSize& wanted : {stored, thumbnail}) {
        QImage image;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (CStorage::readImageSized(&buffer, &image, wanted) && !within(image, wanted.box))
            std::abort();
    }
    return 0;
}
