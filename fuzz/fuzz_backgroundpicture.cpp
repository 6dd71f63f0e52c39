#include "ccolordialog.h"
#include "storage.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

// Picture files chosen as page backgrounds come from anywhere; reading one must never crash or
// allocate without bound, and what it keeps must fit the dialog's size limits.
static QGuiApplication* app()
{
    static int argc = 1;
    static char name[] = "fuzz_backgroundpicture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A small budget unless ZR_FUZZ_DECODE_BUDGET says otherwise: a picture within it decodes
        // in moments, so that whatever a reader allocates or spends beyond the check shows as a
        // timeout or an out-of-memory. Run with the real budget too.
        const qint64 chosen = qEnvironmentVariable("ZR_FUZZ_DECODE_BUDGET").toLongLong();
        CStorage::setDecodeBudget(chosen > 0 ? chosen : 4 * 1000 * 1000);
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage image = CColorDialog::readBackgroundPicture(&buffer);
    if (!image.isNull() && (image.width() > CColorDialog::maxImageSide || image.height() > CColorDialog::maxImageSide))
        std::abort();
    return 0;
}
