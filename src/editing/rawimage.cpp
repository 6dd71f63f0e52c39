#include "rawimage.h"

#include "storage.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

// The buffer is handed to QImage as Format_ARGB32, whose 32-bit words read as the bytes blue,
// green, red, alpha only on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "CRAWImage assumes a little-endian byte order");

namespace {

qint64 g_byteLimit = CRAWImage::defaultByteLimit();

// A full-size buffer goes on huge pages where the system offers them. Its first touch then costs a
// fault per 2 MB rather than per 4 KB: in a virtual machine those faults, not the copy, were most
// of the time the editor took to load a photo.
void adviseHugePages(uchar* buffer, qint64 count)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    if (count < (qint64(4) << 20))
        return;
    const uintptr_t page = 4096;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t from = (begin + page - 1) & ~(page - 1);
    const uintptr_t to = (begin + uintptr_t(count)) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
    Q_UNUSED(count);
#endif
}

} // namespace

qint64 CRAWImage::defaultByteLimit()
{
    return CStorage::maxDecodedPixels * 4;
}

qint64 CRAWImage::byteLimit()
{
    return g_byteLimit;
}

void CRAWImage::setByteLimit(qint64 bytes)
{
    g_byteLimit = bytes;
}

CRAWImage::~CRAWImage()
{
    delete[] bits;
}

void CRAWImage::allocate(int newWidth, int newHeight)
{
    delete[] bits;
    bits = nullptr;
    width = newWidth;
    height = newHeight;
    const qint64 count = byteCount();
    if (count <= 0 || count > g_byteLimit)
        throw std::bad_alloc();
    bits = new uchar[size_t(count)];
    adviseHugePages(bits, count);
}

void CRAWImage::New(int newWidth, int newHeight)
{
    if (newWidth == 0 || newHeight == 0)
        return;
    allocate(newWidth, newHeight);
    std::memset(bits, 255, size_t(byteCount()));
}

void CRAWImage::CopyFrom(CRAWImage* source)
{
    if (!source || source == this || source->width == 0 || source->height == 0 || !source->bits)
        return;
    if (!bits || width != source->width || height != source->height)
        allocate(source->width, source->height);
    std::memcpy(bits, source->bits, size_t(byteCount()));
}

QImage* CRAWImage::toQImage()
{
    if (isEmpty())
        return nullptr;
    return new QImage(bits, width, height, width * 4, QImage::Format_ARGB32);
}

void CRAWImage::fromQImage(QImage* image, bool keepAlpha)
{
    if (!image || image->isNull() || image->width() == 0 || image->height() == 0)
        return;
    const int w = image->width();
    const int h = image->height();
    if (qint64(w) * qint64(h) * 4 > g_byteLimit)
        throw std::bad_alloc();

    // RGB32 has ARGB32's scan lines, so it is read in place: a decoded photo arrives in it, and a
    // conversion would be one more pass over the whole picture. Its alpha bytes should be 255 but
    // need not be (a picture built on outside memory), so they are set as that conversion would.
    // Greyscale, indexed, premultiplied and 24-bit pictures have other scan lines; reading four
    // bytes per pixel from them would run past each line, so they are converted first.
    const bool opaque = image->format() == QImage::Format_RGB32;
    QImage converted;
    const QImage* src = image;
    if (!opaque && image->format() != QImage::Format_ARGB32) {
        converted = image->convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            throw std::bad_alloc();
        src = &converted;
    }

    if (!bits || width != w || height != h)
        allocate(w, h);
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        uchar* dst = bits + rowBytes * size_t(y);
        const uchar* line = src->constScanLine(y);
        if (keepAlpha && !opaque) {
            std::memcpy(dst, line, rowBytes);
        } else {
            const auto* in = reinterpret_cast<const quint32*>(line);
            auto* out = reinterpret_cast<quint32*>(dst);
            for (int x = 0; x < w; ++x)
                out[x] = in[x] | 0xFF000000u;
        }
    }
}
