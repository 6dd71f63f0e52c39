#include "repageitem.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

// Barcode items show field values, which come from imported files and web look-ups: any text in
// any symbology must draw without crashing and within the bounded canvas.
static QGuiApplication* app()
{
    static int argc = 1;
    static char name[] = "fuzz_barcode";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    if (size == 0)
        return 0;
    // The first byte picks the type, unknown ones (-1 and 11) included.
    const int type = int(data[0] % 13) - 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QImage image = CREPageItem::drawBarcode(text, type, Qt::black);
    if (!image.isNull() && (image.width() > 5000 || image.height() > 5000))
        std::abort();
    return 0;
}
