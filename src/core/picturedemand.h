#pragma once

#include <QByteArray>
#include <QSize>

class QIODevice;

// What the installed picture reader will allocate to decode a file, read from the file's own
// headers before any pixel exists. The readers' own answer (QImageReader::size) names the picture
// they return, which is not always what they allocate: a GIF is painted onto its logical screen,
// however small its frame; a JPEG in several scans keeps the coefficients of the whole picture
// beside it; an icon file's directory may give another size than the picture stored in it; a
// compressed SVG is inflated whole before its size is known.
class CPictureDemand
{
public:
    // Reads the headers at the device's position and leaves the position where it was. `format`
    // as QImageReader takes it; empty: decided from the contents as QImageReader decides.
    static CPictureDemand of(QIODevice* device, const QByteArray& format);

    bool isValid() const { return size.isValid() && !format.isEmpty(); }
    // The bytes the reader holds at once when it decodes the picture at `decoded` (the full size
    // unless a reader that can decodes it straight at a smaller one).
    qint64 bytesAt(const QSize& decoded) const;

    // The reader that decodes it ("gif", "jpeg", "svg" ...).
    QByteArray format;
    // The picture the reader allocates at full size: a GIF's logical screen, not its frame.
    QSize size;
    int bytesPerPixel = 4;
    // Held beside the picture whatever size it is decoded at: the coefficients of a JPEG in
    // several scans, a GIF's copy of the area its first frame restores, an icon's mask.
    qint64 heldBeside = 0;
    // The largest frame of a GIF, each checked as a picture of its own; not set for other formats.
    QSize largestFrame;
    // The document of a compressed SVG, inflated within its bound: the reader takes it instead
    // of the file, so that the file is inflated once and never without a bound.
    QByteArray inflated;

    // The most a compressed SVG may inflate to. Drawings of a collection are a few hundred
    // kilobytes; a file that inflates to more is refused rather than read whole into memory.
    static constexpr qint64 maxSvgDocumentBytes = 16LL * 1024 * 1024;

    // Pixels a file may claim beyond what its data can paint. The readers allocate and fill the
    // whole picture a header claims, and paint what the data holds: a GIF's logical screen, the
    // rows of a cut JPEG (grey) or bitmap, the lines of a short X bitmap. Above this, a file is
    // taken only when its data could paint at least a quarter of what it claims, so that a file of
    // a few hundred bytes cannot cost seconds and hundreds of megabytes to fill and scale.
    static constexpr qint64 unbackedPixels = 4LL * 1000 * 1000;
    // Whether a claim of `claimed` pixels is backed by data that can paint at most `paintable`.
    static bool backed(qint64 claimed, qint64 paintable)
    {
        return claimed <= unbackedPixels || paintable >= claimed / 4;
    }
};
