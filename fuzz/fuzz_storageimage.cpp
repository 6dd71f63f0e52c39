// Picture files of the images folder and the thumbnail cache come from disk and may be anything.
#include "storage.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_storageimage";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);

    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QImage image;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CStorage::readImage(&buffer, &image); // a picture file: format from its contents
    }
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CStorage::readImage(&buffer, &image, "jpg"); // a thumbnail file
    }
    return 0;
}
