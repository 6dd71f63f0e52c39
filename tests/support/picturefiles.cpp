#include "picturefiles.h"

#include "fixturesites.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRect>
#include <QTransform>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace ZRTest {
namespace PictureFiles {

namespace {

// `value` in `Size` bytes, most significant first where `bigEndian`.
template <typename Size, bool bigEndian>
QByteArray bytesOf(qint64 value)
{
    QByteArray bytes(int(sizeof(Size)), '\0');
    if (bigEndian)
        qToBigEndian<Size>(Size(value), bytes.data());
    else
        qToLittleEndian<Size>(Size(value), bytes.data());
    return bytes;
}

QByteArray le16(int value) { return bytesOf<quint16, false>(value); }
QByteArray le32(qint64 value) { return bytesOf<quint32, false>(value); }
QByteArray be16(int value) { return bytesOf<quint16, true>(value); }
QByteArray be32(qint64 value) { return bytesOf<quint32, true>(value); }

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
    return be32(data.size()) + typed + be32(qint64(crc));
}

// The position of the first marker of one of `markers` in a JPEG.
int markerAt(const QByteArray& jpeg, std::initializer_list<char> markers)
{
    for (int at = 2; at + 1 < jpeg.size(); ++at) {
        if (jpeg.at(at) != char(0xFF))
            continue;
        for (char marker : markers) {
            if (jpeg.at(at + 1) == marker)
                return at;
        }
    }
    return -1;
}

// `jpeg` with its frame header made to claim `claimed`.
QByteArray claiming(QByteArray jpeg, QSize claimed)
{
    const int frame = markerAt(jpeg, {char(0xC0), char(0xC2)});
    if (frame < 0)
        return QByteArray();
    jpeg.replace(frame + 5, 4, be16(claimed.height()) + be16(claimed.width()));
    return jpeg;
}

} // namespace

QByteArray gif(QSize screen, QSize frame, QPoint at, int disposal, int frames)
{
    return gifOfFrames(screen, QVector<QSize>(frames, frame), at, disposal);
}

QByteArray gifOfFrames(QSize screen, const QVector<QSize>& frames, QPoint at, int disposal)
{
    QByteArray bytes = "GIF89a" + le16(screen.width()) + le16(screen.height());
    bytes += char(0x80); // a global palette of 2 colours
    bytes += QByteArray(2, '\0');
    bytes += QByteArray::fromHex("000000ffffff");
    for (const QSize& frame : frames) {
        bytes += QByteArray::fromHex("21f904") + char(disposal << 2) + QByteArray::fromHex("0a000000");
        bytes += char(0x2C) + le16(at.x()) + le16(at.y()) + le16(frame.width()) + le16(frame.height()) + char(0);
        // Codes of 2 bits: clear, a white pixel, end.
        bytes += QByteArray::fromHex("02024c0100");
    }
    return bytes + char(0x3B);
}

QByteArray gifOfOneColour(QSize screen, QSize frame, QPoint at)
{
    QByteArray bytes = "GIF89a" + le16(screen.width()) + le16(screen.height());
    bytes += char(0x80); // a global palette of 2 colours
    bytes += QByteArray(2, '\0');
    bytes += QByteArray::fromHex("000000ffffff");
    bytes += char(0x2C) + le16(at.x()) + le16(at.y()) + le16(frame.width()) + le16(frame.height()) + char(0);

    // LZW with codes of 3 bits at first, the least a GIF allows. Of one colour, every string is a
    // run and each code adds the run one longer than the longest before it: the code of a run of
    // n pixels is clear + n, a single pixel its colour's own code.
    const int clear = 4;
    const int end = clear + 1;
    QByteArray data;
    quint32 pending = 0;
    int pendingBits = 0;
    int width = 3;
    const auto put = [&](int code) {
        pending |= quint32(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            data += char(pending & 0xFF);
            pending >>= 8;
            pendingBits -= 8;
        }
    };
    put(clear);
    int next = end + 1; // the code the next string added takes
    int longest = 1;
    for (qint64 left = qint64(frame.width()) * frame.height(); left > 0;) {
        const int run = int(qMin<qint64>(left, longest));
        put(run == 1 ? 1 : clear + run);
        left -= run;
        // The decoder adds each string one code later than the encoder and widens its codes once
        // the next string's code would not fit: the encoder widens when that string is its next.
        if (next >= (1 << width) && width < 12)
            ++width;
        if (left == 0)
            break;
        // A full table starts over, as encoders do, rather than going on without new strings.
        if (next >= 4095) {
            put(clear);
            width = 3;
            next = end + 1;
            longest = 1;
        } else {
            ++next;
            ++longest;
        }
    }
    put(end);
    if (pendingBits > 0)
        data += char(pending & 0xFF);

    bytes += char(2); // the least code size
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        bytes += char(block.size()) + block;
    }
    return bytes + char(0) + char(0x3B);
}

QByteArray jpegClaiming(QSize claimed, bool progressive)
{
    return claiming(FixtureSites::photo("JPEG", 16, progressive), claimed);
}

QByteArray jpegWithPartialFirstScan(QSize claimed)
{
    QByteArray jpeg = jpegClaiming(claimed, false);
    const int scan = markerAt(jpeg, {char(0xDA)});
    if (scan < 0 || jpeg.at(scan + 4) != 3)
        return QByteArray();
    // Length 8: one component (the first, with its tables), then the spectral selection.
    const QByteArray oneComponent = QByteArray::fromHex("ffda000801") + jpeg.mid(scan + 5, 2) + QByteArray::fromHex("003f00");
    return jpeg.left(scan) + oneComponent + jpeg.mid(scan + 14);
}

QByteArray greyJpegClaiming(QSize claimed)
{
    const QImage photo = QImage::fromData(FixtureSites::photo("PNG", 16));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPEG").write(photo.convertToFormat(QImage::Format_Grayscale8));
    return claiming(jpeg, claimed);
}

QByteArray jpegWithTablesFirst(bool progressive)
{
    const QByteArray jpeg = FixtureSites::photo("JPEG", 64, progressive);
    // The segments before the first scan, walked by their lengths: the Huffman tables apart.
    QByteArray tables;
    QByteArray others;
    int frame = -1;
    int at = 2;
    while (at + 4 <= jpeg.size() && jpeg.at(at) == char(0xFF) && jpeg.at(at + 1) != char(0xDA)) {
        const uchar marker = uchar(jpeg.at(at + 1));
        const int length = 2 + ((uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3)));
        if (marker == 0xC4) {
            tables += jpeg.mid(at, length);
        } else {
            if (marker == 0xC0 || marker == 0xC2)
                frame = others.size();
            others += jpeg.mid(at, length);
        }
        at += length;
    }
    if (frame < 0 || tables.isEmpty())
        return QByteArray();
    return jpeg.left(2) + others.left(frame) + tables + others.mid(frame) + jpeg.mid(at);
}

QByteArray pngClaiming(QSize claimed, int bitDepth)
{
    QByteArray header = be32(claimed.width()) + be32(claimed.height());
    header += char(bitDepth);
    header += char(2); // RGB
    header += QByteArray(3, '\0');
    // Two rows of black, each after its filter byte: enough for the reader to start decoding.
    const QByteArray rows(2 * (1 + claimed.width() * 3 * bitDepth / 8), '\0');
    QByteArray data(int(compressBound(uLong(rows.size()))), Qt::Uninitialized);
    uLongf length = uLongf(data.size());
    if (compress2(reinterpret_cast<Bytef*>(data.data()), &length, reinterpret_cast<const Bytef*>(rows.constData()),
                  uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    data.resize(int(length));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data)
           + pngChunk("IEND", QByteArray());
}

QByteArray png16(QSize size)
{
    QImage image(size, QImage::Format_RGBX64);
    image.fill(QColor(40, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

QByteArray iconHoldingPng(QSize directory, const QByteArray& png, qint64 claimedLength)
{
    QByteArray bytes = le16(0) + le16(1) + le16(1);
    bytes += char(directory.width() & 0xFF);
    bytes += char(directory.height() & 0xFF);
    bytes += QByteArray(2, '\0');
    bytes += le16(1) + le16(32) + le32(claimedLength < 0 ? png.size() : claimedLength) + le32(22);
    return bytes + png;
}

QByteArray svg(QSize size, int padding)
{
    const QByteArray width = QByteArray::number(size.width());
    const QByteArray height = QByteArray::number(size.height());
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height + "\">"
           + QByteArray(padding, ' ') + "<rect width=\"" + width + "\" height=\"" + height
           + "\" fill=\"#2040c0\"/></svg>";
}

QByteArray gzip(const QByteArray& data)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray jpegWithOrientation(const QImage& shown, int orientation, int quality)
{
    // What a camera lying this way took; mirrors and the half turn undo themselves.
    QTransform back;
    switch (orientation) {
    case 2: back = QTransform(-1, 0, 0, 1, 0, 0); break;
    case 3: back.rotate(180); break;
    case 4: back = QTransform(1, 0, 0, -1, 0, 0); break;
    case 5: back = QTransform(0, 1, 1, 0, 0, 0); break;
    case 6: back.rotate(-90); break;
    case 7: back = QTransform(0, -1, -1, 0, 0, 0); break;
    case 8: back.rotate(90); break;
    default: break;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(shown.transformed(back)))
        return QByteArray();
    if (orientation == 0)
        return jpeg;
    // One entry, a SHORT, in a big-endian TIFF structure; no further directory.
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2A", 10) + be32(8) + be16(1) + be16(0x0112) + be16(3)
                            + be32(1) + be16(orientation) + be16(0) + be32(0);
    return jpeg.left(2) + QByteArray("\xFF\xE1") + be16(exif.size() + 2) + exif + jpeg.mid(2);
}

namespace {

const QRgb quarterColours[4] = {qRgb(230, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 230), qRgb(240, 220, 20)};

// Top left, top right, bottom right, bottom left.
QRect quarter(QSize size, int which)
{
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    const QPoint corners[4] = {QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h)};
    return QRect(corners[which], QSize(w, h));
}

} // namespace

QImage fourQuarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const bool bottom = y >= size.height() / 2;
        for (int x = 0; x < size.width(); ++x) {
            const bool right = x >= size.width() / 2;
            image.setPixel(x, y, quarterColours[bottom ? (right ? 2 : 3) : (right ? 1 : 0)]);
        }
    }
    return image;
}

QString quartersDiffer(const QImage& picture)
{
    const char* names[4] = {"top left", "top right", "bottom right", "bottom left"};
    QString differences;
    for (int i = 0; i < 4; ++i) {
        const QColor want(quarterColours[i]);
        const QColor got = picture.pixelColor(quarter(picture.size(), i).center());
        if (qAbs(got.red() - want.red()) > 24 || qAbs(got.green() - want.green()) > 24
            || qAbs(got.blue() - want.blue()) > 24)
            differences += QStringLiteral("%1 is %2, not %3; ")
                               .arg(QLatin1String(names[i]), got.name(), want.name());
    }
    return differences;
}

} // namespace PictureFiles
} // namespace ZRTest
