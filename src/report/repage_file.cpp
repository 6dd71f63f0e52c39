/*
 * Writes a report page and its frames to a data stream and reads them back in the same order. save
 * emits the page fields, a frame count, and then each frame's record followed by a one-byte marker
 * and, when the marker is 1, its content's record. load reads name, repeat count and the reserved
 * value only from version 258, and background fields only from 259, so the two functions must
 * change together.
 */
#include "repage.h"

#include "boundedstream.h"
#include "repageitem.h"
#include "storage.h"

#include <QDataStream>

#include <cmath>

using namespace BoundedStream;

namespace {

const qint64 minFrameBytes = 200 + 1;

// Up to 50 inches, the largest paper the paper dialog offers: a design cannot ask for a card or
// thumbnail of gigapixels.
double clampedPageSide(double side, double fallback)
{
    if (std::isnan(side))
        return fallback;
    // A NaN side falls back to 840 by 1188 units (210 by 297 mm); any other value, infinities
    // included, is held in 1..5080, which is 50 inches at 101.6 units an inch.
    return qBound(1.0, side, 5080.0);
}

} // namespace

void CREPage::save(QDataStream& s) const
{
    s << width << height << name << qint32(repeatCount) << qint32(reserved) << bgColor << bgMode << bgImage;
    s << qint32(items.size());
    for (const CREPageItem* frame : items) {
        frame->save(s);
        if (frame->child) {
            s << qint8(1);
            frame->child->save(s);
        } else {
            s << qint8(0);
        }
    }
}

bool CREPage::load(QDataStream& s, int version, qint64* pixelBudget)
{
    double w = 0;
    double h = 0;
    s >> w >> h;
    width = clampedPageSide(w, 840.0);
    height = clampedPageSide(h, 1188.0);
    if (version >= 258) {
        qint32 repeat = 0;
        qint32 reservedInt = 0;
        s >> name >> repeat >> reservedInt;
        repeatCount = repeat;
        reserved = reservedInt;
    }
    if (version >= 259) {
        s >> bgColor >> bgMode;
        readImage(s, bgImage, CStorage::maxDecodedSide, pixelBudget);
    }
    const int count = readCount(s, minFrameBytes);
    for (int i = 0; i < count && streamOk(s); ++i) {
        auto* frame = new CREPageItem(collection);
        // The frame is appended before it loads, so a frame that fails part-way is already in
        // items when false is returned.
        items.append(frame);
        if (!frame->load(s, version, pixelBudget))
            return false;
        qint8 marker = 0;
        s >> marker;
        // Any marker other than 1 leaves the frame without content.
        if (marker == 1) {
            auto* content = new CREPageItem(collection);
            frame->child = content;
            content->parent = frame;
            if (!content->load(s, version, pixelBudget))
                return false;
        }
    }
    return streamOk(s);
}
