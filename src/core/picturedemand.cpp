#include "picturedemand.h"

#include <QBuffer>
#include <QImageReader>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A device that cannot seek back is judged from what it lets us look at ahead; a picture whose
// headers reach further is refused.
constexpr qint64 sequentialLookAhead = 1024 * 1024;

bool readBytes(QIODevice* d, uchar* out, int count)
{
    return d->read(reinterpret_cast<char*>(out), count) == count;
}

bool readByte(QIODevice* d, uchar& out)
{
    return readBytes(d, &out, 1);
}

bool skipBytes(QIODevice* d, qint64 count)
{
    return count == 0 || d->skip(count) == count;
}

int le16(const uchar* p)
{
    return p[0] | (p[1] << 8);
}

int be16(const uchar* p)
{
    return (p[0] << 8) | p[1];
}

qint64 le32(const uchar* p)
{
    return qint64(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

qint64 be32(const uchar* p)
{
    return qint64((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]));
}

qint64 area(const QSize& size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height());
}

// The data sub-blocks that follow a GIF block: lengths up to a zero length. `counted` adds up the
// bytes they hold, those read before a file that ends early included.
bool skipGifSubBlocks(QIODevice* d, qint64* counted = nullptr)
{
    for (;;) {
        uchar length = 0;
        if (!readByte(d, length))
            return false;
        if (length == 0)
            return true;
        const qint64 skipped = qMax<qint64>(0, d->skip(length));
        if (counted)
            *counted += skipped;
        if (skipped != length)
            return false;
    }
}

// The most pixels `bytes` of LZW data can give with codes of at least `codeBits` bits: each code
// gives one pixel more than the longest string before it at most, and no string is longer than
// the table of 4096 entries.
qint64 lzwPixels(qint64 bytes, int codeBits)
{
    const qint64 codes = bytes * 8 / qMax(2, codeBits);
    return qMin(codes * (codes + 3) / 2, codes * 4096);
}

// Qt's reader paints a GIF's first frame onto a picture of the logical screen, the area its first
// frame covers on a side where the screen says 0, and keeps a copy of that frame's area when the
// frame asks to be restored afterwards. Later frames are decoded only when asked for; their size is
// still checked, as the reader reports it for each.
bool gifDemand(QIODevice* d, CPictureDemand& out)
{
    uchar head[13];
    if (!readBytes(d, head, 13) || std::memcmp(head, "GIF8", 4) != 0)
        return false;
    const int screenWidth = le16(head + 6);
    const int screenHeight = le16(head + 8);
    if ((head[10] & 0x80) && !skipBytes(d, 3 << ((head[10] & 7) + 1)))
        return false;
    int disposal = 0;
    bool firstFrame = true;
    qint64 painted = 0; // the most the first frame's data can paint
    for (;;) {
        uchar introducer = 0;
        // A file that ends early is decoded as far as it goes: what was seen of it counts.
        if (!readByte(d, introducer) || introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            uchar label = 0;
            if (!readByte(d, label))
                break;
            if (label == 0xF9) {
                uchar length = 0;
                uchar block[255];
                if (!readByte(d, length) || !readBytes(d, block, length))
                    break;
                if (length > 0)
                    disposal = (block[0] >> 2) & 7;
            }
            if (!skipGifSubBlocks(d))
                break;
            continue;
        }
        // The reader stops at anything else.
        if (introducer != 0x2C)
            break;
        uchar frame[9];
        if (!readBytes(d, frame, 9))
            break;
        const int left = le16(frame);
        const int top = le16(frame + 2);
        const QSize size(le16(frame + 4), le16(frame + 6));
        if (area(size) > area(out.largestFrame) || !out.largestFrame.isValid())
            out.largestFrame = size;
        const bool first = firstFrame;
        if (firstFrame) {
            firstFrame = false;
            out.size = QSize(screenWidth > 0 ? screenWidth : left + size.width(),
                             screenHeight > 0 ? screenHeight : top + size.height());
            if (disposal == 3) {
                const int w = qMin(left + size.width(), out.size.width()) - qMin(left, out.size.width() - 1);
                const int h = qMin(top + size.height(), out.size.height()) - qMin(top, out.size.height() - 1);
                out.heldBeside = area(QSize(w, h)) * 4;
            }
        }
        if ((frame[8] & 0x80) && !skipBytes(d, 3 << ((frame[8] & 7) + 1)))
            break;
        uchar codeSize = 0;
        if (!readByte(d, codeSize))
            break;
        qint64 data = 0;
        const bool whole = skipGifSubBlocks(d, &data);
        if (first)
            painted = qMin(area(size), lzwPixels(data, codeSize + 1));
        if (!whole)
            break;
    }
    // The reader fills the whole screen before it paints the first frame onto it.
    return !firstFrame && CPictureDemand::backed(area(out.size), painted);
}

// libjpeg keeps the coefficients of the whole picture, two bytes each, when the picture comes in
// several scans (progressive, or a scan that leaves out components); the sampling factors round
// each component up to whole blocks and units. One scan of all components needs a few rows only.
// `end` is where the file's bytes end, -1 when that is not known.
bool jpegDemand(QIODevice* d, qint64 end, CPictureDemand& out)
{
    uchar start[2];
    if (!readBytes(d, start, 2) || start[0] != 0xFF || start[1] != 0xD8)
        return false;
    bool progressive = false;
    bool arithmetic = false;
    int componentCount = 0;
    int sampling[4][2] = {};
    for (;;) {
        uchar b = 0;
        // Like the decoder, stray bytes before a marker and fill bytes are passed over.
        do {
            if (!readByte(d, b))
                return false;
        } while (b != 0xFF);
        do {
            if (!readByte(d, b))
                return false;
        } while (b == 0xFF);
        const uchar marker = b;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9)
            return false; // no frame header before the end
        uchar lengthBytes[2];
        if (!readBytes(d, lengthBytes, 2))
            return false;
        const int length = be16(lengthBytes) - 2;
        if (length < 0)
            return false;
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader && componentCount == 0) {
            uchar frame[6 + 3 * 255];
            if (length < 6 || length > int(sizeof frame) || !readBytes(d, frame, length))
                return false;
            out.size = QSize(be16(frame + 3), be16(frame + 1));
            componentCount = frame[5];
            if (componentCount < 1 || componentCount > 4 || length < 6 + 3 * componentCount)
                return false;
            for (int c = 0; c < componentCount; ++c) {
                sampling[c][0] = qMax(1, frame[6 + 3 * c + 1] >> 4);
                sampling[c][1] = qMax(1, frame[6 + 3 * c + 1] & 15);
            }
            progressive = (marker & 3) == 2;
            arithmetic = marker >= 0xC9;
            out.bytesPerPixel = componentCount == 1 ? 1 : 4;
            continue;
        }
        if (marker == 0xDA) {
            uchar scanCount = 0;
            if (componentCount == 0 || !readByte(d, scanCount))
                return false;
            int maxH = 1;
            int maxV = 1;
            int leastBlocks = 16;
            for (int c = 0; c < componentCount; ++c) {
                maxH = qMax(maxH, sampling[c][0]);
                maxV = qMax(maxV, sampling[c][1]);
                leastBlocks = qMin(leastBlocks, sampling[c][0] * sampling[c][1]);
            }
            // When the data runs out the decoder goes on with zeros to the last row. A Huffman code
            // takes at least one bit a block, and a block of the least sampled component, alone in a
            // scan, stands for the most pixels.
            if (!arithmetic && end >= 0) {
                const qint64 pixelsPerBit = 64LL * maxH * maxV / leastBlocks;
                if (!CPictureDemand::backed(area(out.size), qMax<qint64>(0, end - d->pos()) * 8 * pixelsPerBit))
                    return false;
            }
            if (progressive || scanCount < componentCount) {
                qint64 blocks = 0;
                for (int c = 0; c < componentCount; ++c) {
                    const qint64 across = (qint64(out.size.width()) * sampling[c][0] + 8 * maxH - 1) / (8 * maxH);
                    const qint64 down = (qint64(out.size.height()) * sampling[c][1] + 8 * maxV - 1) / (8 * maxV);
                    const qint64 roundedAcross = (across + sampling[c][0] - 1) / sampling[c][0] * sampling[c][0];
                    const qint64 roundedDown = (down + sampling[c][1] - 1) / sampling[c][1] * sampling[c][1];
                    blocks += roundedAcross * roundedDown;
                }
                out.heldBeside = blocks * 64 * 2;
            }
            return true;
        }
        if (!skipBytes(d, length))
            return false;
    }
}

// The PNG header chunk: Qt's reader keeps a picture of 16 bits a channel at 8 bytes a pixel.
bool pngDemand(QIODevice* d, CPictureDemand& out)
{
    uchar head[8 + 17];
    if (!readBytes(d, head, sizeof head) || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0
        || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const qint64 width = be32(head + 16);
    const qint64 height = be32(head + 20);
    if (width > INT_MAX || height > INT_MAX)
        return false;
    out.size = QSize(int(width), int(height));
    out.bytesPerPixel = head[24] == 16 ? 8 : 4;
    return true;
}

// A bitmap's headers: the reader allocates the picture they claim and reads into it what the file
// holds. Rows left out by a file that ends early, and the pixels a run-length coded bitmap passes
// over, stay as the allocation left them. `end` is where the file's bytes end, -1 when unknown.
bool bmpDemand(QIODevice* d, qint64 end, CPictureDemand& out)
{
    const qint64 start = d->pos();
    uchar head[14 + 20];
    if (!readBytes(d, head, sizeof head) || head[0] != 'B' || head[1] != 'M')
        return false;
    const qint64 dataOffset = le32(head + 10);
    const qint64 infoSize = le32(head + 14);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    qint64 compression = 0;
    if (infoSize == 12) {
        width = le16(head + 18);
        height = le16(head + 20);
        bitsPerPixel = le16(head + 24);
    } else {
        width = qint32(le32(head + 18));
        height = qint32(le32(head + 22));
        bitsPerPixel = le16(head + 28);
        compression = le32(head + 30);
    }
    height = qAbs(height);
    // The reader judges the rest; only what a claim costs is weighed here.
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || bitsPerPixel <= 0 || end < 0)
        return true;
    const qint64 data = qMax<qint64>(0, end - (start + dataOffset));
    const qint64 claimed = width * height;
    qint64 paintable = 0;
    if (compression == 1 || compression == 2)
        paintable = data * 128; // a run of at most 255 pixels in two bytes
    else
        paintable = data * 8 / bitsPerPixel;
    return CPictureDemand::backed(claimed, paintable);
}

// Qt's icon reader decodes the first picture of the file. Its directory entry gives the size,
// with 0 standing for "as the stored picture says", and the stored picture may be a whole PNG of
// any size, read in as many bytes as the entry claims; a mask of one bit a pixel comes with a
// bitmap.
bool iconDemand(QIODevice* d, CPictureDemand& out)
{
    const qint64 start = d->pos();
    uchar head[6 + 16];
    if (!readBytes(d, head, sizeof head) || le16(head) != 0 || (le16(head + 2) != 1 && le16(head + 2) != 2)
        || le16(head + 4) == 0)
        return false;
    const uchar* entry = head + 6;
    const qint64 offset = le32(entry + 12);
    if (d->isSequential() || !d->seek(start + offset))
        return false;
    if (d->peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        // The reader takes the length the entry gives in one piece, before it looks at the bytes.
        if (!pngDemand(d, out))
            return false;
        out.heldBeside = le32(entry + 8);
        return true;
    }
    // A bitmap's information header: its size, then width and height (twice, for the mask).
    uchar stored[12];
    if (!readBytes(d, stored, 12))
        return false;
    const qint64 width = entry[0] ? entry[0] : qint32(le32(stored + 4));
    const qint64 height = entry[1] ? entry[1] : qint32(le32(stored + 8)) / 2;
    if (width <= 0 || height <= 0)
        return false;
    out.size = QSize(int(width), int(height));
    out.bytesPerPixel = 4;
    out.heldBeside = (width + 31) / 32 * 4 * height;
    return true;
}

// Inflates a gzip stream into `out`, of `capacity` bytes, or only counts its length up to
// `capacity` where `out` is null; the length, or -1 when it passes `capacity` or the stream is
// damaged or cut short.
qint64 inflateGzip(const QByteArray& compressed, char* out, qint64 capacity)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return -1;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    char scratch[64 * 1024];
    qint64 length = 0;
    int status = Z_OK;
    while (status == Z_OK && length <= capacity) {
        const qint64 room = out ? capacity - length : qint64(sizeof scratch);
        if (room <= 0)
            break;
        stream.next_out = reinterpret_cast<Bytef*>(out ? out + length : scratch);
        stream.avail_out = uInt(qMin<qint64>(room, 1 << 30));
        const uInt offered = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        length += offered - stream.avail_out;
    }
    inflateEnd(&stream);
    // Z_BUF_ERROR: the file ends before the stream does.
    return status == Z_STREAM_END && length <= capacity ? length : -1;
}

// A compressed SVG document, inflated once its length is known to be within the bound: a file that
// inflates beyond it is refused without being held.
bool inflateSvg(QIODevice* d, QByteArray* document)
{
    const qint64 bound = CPictureDemand::maxSvgDocumentBytes;
    // Deflate grows what it cannot compress by a few bytes a block only: a file larger than the
    // bound inflates to more than the bound.
    const QByteArray compressed = d->read(qMin(bound + 1, d->bytesAvailable()));
    if (compressed.size() > bound)
        return false;
    const qint64 length = inflateGzip(compressed, nullptr, bound);
    if (length < 0)
        return false;
    // One byte to spare, so that the end of the stream is read with room still left.
    QByteArray result(int(length) + 1, Qt::Uninitialized);
    if (inflateGzip(compressed, result.data(), length + 1) != length)
        return false;
    result.chop(1);
    *document = result;
    return true;
}

bool isFormat(const QByteArray& format, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return format == name; });
}

} // namespace

qint64 CPictureDemand::bytesAt(const QSize& decoded) const
{
    return area(decoded) * bytesPerPixel + heldBeside;
}

namespace {

// The number that ends a line "#define <name> <number>", -1 when the line is not one.
int definedNumber(const QByteArray& line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() != 3 || words.at(0) != "#define")
        return -1;
    bool ok = false;
    const int value = words.at(2).toInt(&ok);
    return ok ? value : -1;
}

// Whether the bytes at the device's position are an X bitmap whose claim its data cannot back.
// Qt's reader tells an X bitmap from other files by reading it whole into a picture of the size it
// claims, so this look comes before the reader is asked what the file is. `end` as for the others.
bool unbackedXbm(QIODevice* d, qint64 end)
{
    if (end < 0)
        return false;
    // Like the reader: comment lines first, each shorter than 300 bytes, within the first 4 KB.
    const QList<QByteArray> lines = d->peek(4096 + 2 * 300).split('\n');
    int at = 0;
    qint64 read = 0;
    while (at < lines.size() && !lines.at(at).startsWith('#')) {
        read += lines.at(at).size() + 1;
        if (lines.at(at).size() >= 298 || read >= 4096)
            return false;
        ++at;
    }
    if (at + 1 >= lines.size())
        return false;
    const int width = definedNumber(lines.at(at));
    const int height = definedNumber(lines.at(at + 1));
    if (width <= 0 || height <= 0)
        return false;
    // Each byte of eight pixels is written "0x" and two digits.
    return !CPictureDemand::backed(qint64(width) * height, (end - d->pos()) * 2);
}

// Each look at the device starts at `start`; the caller puts the device back there at the end.
// `end` is where the device's bytes end, -1 when that is not known.
CPictureDemand measure(QIODevice* d, qint64 start, qint64 end, const QByteArray& format)
{
    CPictureDemand demand;
    if ((format.isEmpty() || format == "xbm") && unbackedXbm(d, end))
        return CPictureDemand();
    {
        QImageReader probe(d, format);
        probe.setDecideFormatFromContent(format.isEmpty());
        demand.format = probe.format().toLower();
    }
    if (!d->seek(start) || demand.format.isEmpty())
        return CPictureDemand();

    // The SVG reader inflates a compressed document whole before it says anything about it.
    if (isFormat(demand.format, {"svg", "svgz"}) && d->peek(2) == QByteArray("\x1f\x8b", 2)) {
        QByteArray document;
        if (!inflateSvg(d, &document) || !d->seek(start))
            return CPictureDemand();
        demand.inflated = document;
        demand.format = "svg";
    }

    bool walked = true;
    if (demand.format == "gif")
        walked = gifDemand(d, demand);
    else if (isFormat(demand.format, {"jpeg", "jpg"}))
        walked = jpegDemand(d, end, demand);
    else if (isFormat(demand.format, {"ico", "cur"}))
        walked = iconDemand(d, demand);
    else if (demand.format == "png")
        walked = pngDemand(d, demand);
    else if (demand.format == "bmp")
        walked = bmpDemand(d, end, demand);
    if (!walked || !d->seek(start))
        return CPictureDemand();

    QBuffer document(&demand.inflated);
    QIODevice* source = d;
    if (!demand.inflated.isNull()) {
        document.open(QIODevice::ReadOnly);
        source = &document;
    }
    // What the reader reports: the picture it returns. (Its form of the pixels is not asked for:
    // the JPEG reader answers with whatever its memory held when the header is damaged.)
    QImageReader reader(source, demand.format);
    reader.setDecideFormatFromContent(false);
    QSize reported = reader.size();
    // A bitmap written from the top down says so by a negative height, which Qt's reader reports
    // as it stands and reads upright at its magnitude; bmpDemand weighed the claim at that size.
    if (demand.format == "bmp" && reported.height() < 0 && reported.height() > INT_MIN)
        reported.setHeight(-reported.height());
    if (!reported.isValid())
        return CPictureDemand();
    demand.size = demand.size.isValid() ? demand.size.expandedTo(reported) : reported;
    return demand;
}

} // namespace

CPictureDemand CPictureDemand::of(QIODevice* device, const QByteArray& format)
{
    if (!device || !device->isReadable())
        return CPictureDemand();
    // A device that cannot go back is looked at through a copy of what lies ahead.
    QBuffer ahead;
    QIODevice* d = device;
    qint64 end = -1;
    if (device->isSequential()) {
        ahead.setData(device->peek(sequentialLookAhead));
        ahead.open(QIODevice::ReadOnly);
        d = &ahead;
        // What lies beyond the look ahead is not known.
        if (device->bytesAvailable() <= ahead.size())
            end = ahead.size();
    } else {
        end = device->size();
    }
    const qint64 start = d->pos();
    const CPictureDemand demand = measure(d, start, end, format);
    // Left where it was, whatever the headers said.
    if (!d->seek(start))
        return CPictureDemand();
    return demand;
}
