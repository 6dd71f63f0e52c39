#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Renderers of barcode symbol strings (barcodeencoders.h) into images. The symbol renderers
// paint on a 5000 x 150 canvas: bars 2 pixels a module, up to row 130 (guard bars 140), the
// human-readable text in rows 130..149; the result is cut to the symbol plus 5 white columns
// and never wider than the canvas. They do not take ownership of the buffer.

// Colour of the bars and of the text; CREPageItem::drawBarcode sets it before rendering.
extern QColor barCodeColor;

// barCodeColor for a module byte of 1 (a bar), white for anything else.
QColor getColor(unsigned char module);

QImage barEnaCodeToQimageEAN(const char* symbols, int length);
QImage barEnaCodeToQimageUNA(const char* symbols, int length);
QImage barEnaCodeToQimagePostNet(const char* symbols, int length);
QImage barCodeToQimageCode128(const char* symbols, int length);
QImage barCodeToQimageCode93(const char* symbols, int length);
QImage barCodeToQimageCodabar(const char* symbols, int length);
QImage barCodeToQimageCode39(const char* symbols, int length);
// Module bytes straight from the encoder; the digits of text are printed under the bars.
QImage barCodeToQimageInterleaved2of5(const char* modules, int length, QString text);
