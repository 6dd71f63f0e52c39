/*
 * Decodes barcodes with libzbar. The image is centred on a white frame quietZone pixels wide on
 * each side, turned into 8-bit grey, packed row by row into a tight buffer, and scanned with every
 * symbology enabled. Each symbol found becomes a DecodedSymbol holding its type name and raw
 * bytes. A null image gives an empty list.
 */
#include "barcodedecoder.h"

#include <QPainter>

#include <zbar.h>

namespace ZRTest {

using namespace zbar;

QList<DecodedSymbol> decodeBarcodes(const QImage& image, int quietZone)
{
    QList<DecodedSymbol> found;
    if (image.isNull())
        return found;
    QImage framed(image.width() + 2 * quietZone, image.height() + 2 * quietZone, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter painter(&framed);
        // The painter is scoped so that it ends before the frame is converted.
        painter.drawImage(quietZone, quietZone, image);
    }
    const QImage grey = framed.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(grey.width() * grey.height());
    // Rows are copied one by one because QImage pads scan lines to 4 bytes, while Y800 expects
    // exactly width bytes per row.
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(grey.width()), unsigned(grey.height()));
    // No cleanup handler is passed: the buffer belongs to pixels, which outlives the zbar image
    // destroyed below.
    zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s)) {
            DecodedSymbol d;
            d.type = QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(s)));
            d.data = QByteArray(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
            found.append(d);
        }
    }
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

} // namespace ZRTest
