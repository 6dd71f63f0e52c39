#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace ZRTest {

struct DecodedSymbol {
    QString type; // the decoder's name of the symbology, e.g. "EAN-13", "CODE-128", "QR-Code"
    QByteArray data;
};

// Reads the barcodes in an image with libzbar, every symbology enabled. The image is put on a
// white margin (the quiet zone the symbols need and our renderers do not draw) and turned into
// 8-bit grey first.
QList<DecodedSymbol> decodeBarcodes(const QImage& image, int quietZone = 40);

} // namespace ZRTest
