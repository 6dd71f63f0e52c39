/*
 * Renders barcodes and QR codes as images. drawBarcode encodes the text with the encoder chosen by
 * its type index and passes the symbol bytes to the renderer for that symbology. Each renderer
 * looks every byte up in its symbol list, filling the lists on first use, and paints each module
 * as a two-pixel column on a fixed canvas with the character's text in the band below. It then
 * crops the canvas to the drawn width. Colour reaches the renderers through barCodeColor, which
 * drawBarcode sets first, and QR codes come from libqrencode.
 */
#include "barcodeimages.h"

#include "barcodeencoders.h"
#include "barcodesymbols.h"
#include "repageitem.h"

#include <QPainter>
#include <QRegularExpression>

#include <qrencode.h>

#include <algorithm>
#include <climits>
#include <memory>

// Shared by getColor and the text pens of every renderer; a renderer called directly uses whatever
// colour was set last.
QColor barCodeColor = QColor(0, 0, 0);

QColor getColor(unsigned char module)
{
    // Only module value 1 is a bar; every other value draws white.
    return module == 1 ? barCodeColor : QColor(Qt::white);
}

namespace {

// A fixed canvas bounds every symbol image, whatever the length of the text it shows.
const int canvasWidth = 5000;
const int canvasHeight = 150;
// Bars end at row 130 (guard bars at 140), and the text band covers rows 130..149.
const int textTop = 130;
const int textHeight = 20;

QFont barcodeFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    return font;
}

// The lists are filled on first use; a list that stays empty leaves nothing to draw.
template <typename List>
bool listReady(const List& list)
{
    if (list.isEmpty())
        initializeSymbolMap();
    return !list.isEmpty();
}

template <typename List>
auto findRecord(const List& list, unsigned char key) -> decltype(&list.first())
{
    // Returns the first record with the key; a byte with no record gives nullptr, and the
    // renderers skip it.
    for (const auto& record : list)
        if (record.key == key)
            return &record;
    return nullptr;
}

// A module two pixels wide, as two one-pixel lines from the top to row height.
void paintModule(QPainter& painter, int x, unsigned char module, int height)
{
    painter.setPen(QPen(getColor(module), 1));
    painter.drawLine(x, 0, x, height);
    painter.drawLine(x + 1, 0, x + 1, height);
}

// Canvas and painter shared by the symbol renderers.
struct Canvas {
    QImage image{canvasWidth, canvasHeight, QImage::Format_ARGB32};
    std::unique_ptr<QPainter> painter;

    Canvas()
    {
        image.fill(Qt::white);
        // The painter is held by pointer so that cut() can end painting before copying the image;
        // after cut, text() would have no painter.
        painter.reset(new QPainter(&image));
        painter->setFont(barcodeFont());
    }

    void text(int left, int right, const QString& s, Qt::Alignment horizontal)
    {
        painter->setPen(QPen(barCodeColor, 1));
        // left and right are both inclusive.
        painter->drawText(QRect(left, textTop, right - left + 1, textHeight), int(horizontal | Qt::AlignTop), s);
    }

    QImage cut(int width)
    {
        painter.reset();
        return image.copy(0, 0, std::min(width, canvasWidth), canvasHeight);
    }
};

// EAN/UPC and MSI: a value of 0..9 is printed left-aligned under its bars, -2 draws guard bars.
template <typename List>
QImage renderValued(const List& list, int heldModules, const char* symbols, int length)
{
    if (!listReady(list))
        return QImage();
    Canvas canvas;
    int x = 0;
    // Drawing stops once x reaches the canvas width, so long texts are cut off rather than
    // enlarging the image.
    for (int p = 0; p < length && x < canvasWidth; ++p) {
        const auto* record = findRecord(list, static_cast<unsigned char>(symbols[p]));
        if (!record)
            continue;
        const int n = record->count;
        const int height = record->value == -2 ? 140 : 130;
        // Only the first heldModules modules are stored, so extra modules are left blank but still
        // take their width. A record of 7 modules advances x by 14, and its digit is drawn between
        // x − 11 and x − 3.
        for (int m = 0; m < std::min(n, heldModules); ++m, x += 2)
            paintModule(*canvas.painter, x, record->modules[m], height);
        if (n > heldModules)
            x += 2 * (n - heldModules);
        if (record->value >= 0)
            canvas.text(x - n - 4, x - 3, QString::number(record->value), Qt::AlignLeft);
    }
    // Leaves five pixels of margin after the last module, within the canvas.
    return canvas.cut(x + 5);
}

// Code 128 and Code 93: the text byte is printed centred, except on the first and last records.
template <typename List>
QImage renderLettered(const List& list, int heldModules, int unprintedAtEnd, const char* symbols, int length)
{
    if (!listReady(list))
        return QImage();
    Canvas canvas;
    int x = 0;
    for (int p = 0; p < length && x < canvasWidth; ++p) {
        const auto* record = findRecord(list, static_cast<unsigned char>(symbols[p]));
        if (!record)
            continue;
        const int n = record->count;
        // Here, modules beyond heldModules take no width.
        for (int m = 0; m < std::min(n, heldModules); ++m, x += 2)
            paintModule(*canvas.painter, x, record->modules[m], 130);
        // Text skips the first record and the last unprintedAtEnd records. For a Code 128 string
        // of length 6 (start, three symbols, check, stop), positions 1..3 are labelled.
        if (record->text != 0 && p > 0 && p < length - unprintedAtEnd)
            canvas.text(x - n - 4, x + 3, QString(QChar::fromLatin1(char(record->text))), Qt::AlignHCenter);
    }
    return canvas.cut(x + 5);
}

// Codabar and Code 39: characters of differing widths with a gap after each.
QImage renderUniversal(const QList<symbolUniversal>& list, const char* symbols, int length)
{
    if (!listReady(list))
        return QImage();
    Canvas canvas;
    int x = 0;
    for (int p = 0; p < length && x < canvasWidth; ++p) {
        const symbolUniversal* record = findRecord(list, static_cast<unsigned char>(symbols[p]));
        if (!record)
            continue;
        const int n = record->modules.size();
        for (int m = 0; m < n; ++m, x += 2)
            paintModule(*canvas.painter, x, static_cast<unsigned char>(record->modules.at(m)), 130);
        if (record->text != 0)
            canvas.text(x - n - 6, x + 1, QString(QChar::fromLatin1(char(record->text))), Qt::AlignHCenter);
        // Leaves four pixels of gap after each character.
        x += 4;
    }
    return canvas.cut(x + 5);
}

} // namespace

QImage barEnaCodeToQimageEAN(const char* symbols, int length)
{
    return renderValued(symbUPCEANList, 7, symbols, length);
}

QImage barEnaCodeToQimageUNA(const char* symbols, int length)
{
    return renderValued(symbUNIList, 12, symbols, length);
}

QImage barCodeToQimageCode128(const char* symbols, int length)
{
    // The check character and the stop carry no text.
    return renderLettered(symbolTo128CodeList, 13, 2, symbols, length);
}

QImage barCodeToQimageCode93(const char* symbols, int length)
{
    // Neither do the two check characters and the stop of Code 93.
    return renderLettered(symbolTo93CodeList, 10, 3, symbols, length);
}

QImage barCodeToQimageCodabar(const char* symbols, int length)
{
    return renderUniversal(symbolToCodabarList, symbols, length);
}

QImage barCodeToQimageCode39(const char* symbols, int length)
{
    return renderUniversal(symbolTo39CodeList, symbols, length);
}

QImage barEnaCodeToQimagePostNet(const char* symbols, int length)
{
    if (!listReady(symbPostNetList))
        return QImage();
    Canvas canvas;
    canvas.painter->setPen(QPen(barCodeColor, 1));
    int a = 0;
    for (int p = 0; p < length && a < canvasWidth; ++p) {
        const symbolToPostNet* record = findRecord(symbPostNetList, static_cast<unsigned char>(symbols[p]));
        if (!record)
            continue;
        // Up to five bars per record, at a pitch of 6 pixels. A module of 1 is a full bar from row
        // 0, others are half bars from row 10, and all end at row 20.
        for (int m = 0; m < std::min<int>(record->count, 5); ++m, a += 6) {
            const int top = record->modules[m] == 1 ? 0 : 10;
            canvas.painter->drawLine(a + 2, top, a + 2, 20);
            canvas.painter->drawLine(a + 3, top, a + 3, 20);
        }
    }
    canvas.painter.reset();
    // The image keeps only the 20 bar rows and no margin.
    return canvas.image.copy(0, 0, std::min(a, canvasWidth), 20);
}

QImage barCodeToQimageInterleaved2of5(const char* modules, int length, QString text)
{
    // Two pixels per module plus two more, capped at the canvas width; a length of 22 gives 46
    // pixels.
    const int width = std::min(2 * std::max(length, 0) + 2, canvasWidth);
    QImage image(width, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0, x = 0; i < length && x < width; ++i, x += 2) {
        painter.setPen(QPen(getColor(static_cast<unsigned char>(modules[i])), 1));
        painter.drawLine(x, 0, x, 60);
        painter.drawLine(x + 1, 0, x + 1, 60);
    }
    // Only digits are printed under the bars, in rows 60..79.
    text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    painter.setFont(barcodeFont());
    painter.setPen(QPen(barCodeColor, 1));
    painter.drawText(QRect(0, 60, width, 20), int(Qt::AlignHCenter | Qt::AlignTop), text);
    painter.end();
    return image;
}

QImage CREPageItem::getQrCode(QString text, QColor colour)
{
    const QByteArray bytes = text.toLocal8Bit();
    // An empty text, or one whose first byte is 0, gives a null image.
    if (bytes.isEmpty() || bytes.at(0) == 0)
        return QImage();
    // Version 0 lets the library choose the size, with error-correction level L; the deleter frees
    // the code on every return.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code || code->width <= 0)
        return QImage();
    const int n = code->width;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb dark = colour.rgb();
    // The encoder's matrix is row after row; bit 0 of a byte marks a dark module.
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
            if (code->data[row * n + column] & 1)
                image.setPixel(column, row, dark);
    // Each module becomes a 10 by 10 block with no smoothing, and no margin is added: a width of
    // 21 gives 210 by 210 pixels.
    return image.scaled(10 * n, 10 * n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage CREPageItem::drawBarcode(QString text, int type, QColor colour)
{
    // Set before anything else, so even a refused type changes the colour that later renderers
    // use.
    barCodeColor = colour;
    if (type < 0 || type > 10)
        return QImage();
    if (type == 0)
        return getQrCode(text, colour);

    using Encoder = int (*)(const char*, char**, long&);
    // Indexed by type; slot 0 stays null because type 0 has already returned above.
    static const Encoder encoders[11] = {nullptr, Codabar, Code128b, Code39, Code93, EAN13,
                                         EAN8,    Interleaved2of5, MSI, Postnet, UPCa};
    const QByteArray bytes = text.toLocal8Bit();
    char* symbols = nullptr;
    long length = 0;
    if (encoders[type](bytes.constData(), &symbols, length) != 0)
        return QImage();
    // Frees the encoder's array on every return below.
    std::unique_ptr<char[]> owned(symbols);
    // The renderers take int lengths, so longer results are clamped.
    const int n = int(std::min<long>(length, INT_MAX));

    switch (type) {
    case 1: return barCodeToQimageCodabar(symbols, n);
    case 2: return barCodeToQimageCode128(symbols, n);
    case 3: return barCodeToQimageCode39(symbols, n);
    case 4: return barCodeToQimageCode93(symbols, n);
    case 5:
    case 6:
    // EAN-13, EAN-8 and UPC-A share one list and renderer; MSI (type 8) uses the other valued list
    // with 12 modules held.
    case 10: return barEnaCodeToQimageEAN(symbols, n);
    // Interleaved 2 of 5 returns modules rather than keys, so it is drawn directly with the digits
    // of the text under it.
    case 7: return barCodeToQimageInterleaved2of5(symbols, n, QString::fromLatin1(text.toLocal8Bit()));
    case 8: return barEnaCodeToQimageUNA(symbols, n);
    // Type 9, Postnet.
    default: return barEnaCodeToQimagePostNet(symbols, n);
    }
}
