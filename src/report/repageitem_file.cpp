#include "repageitem.h"

#include "boundedstream.h"
#include "datafile.h"
#include "storage.h"

#include <QDataStream>

#include <cmath>

using namespace BoundedStream;

namespace {

const double maxCoordinate = 1e6;

bool isFiniteValue(double v)
{
    return std::isfinite(v);
}

// Qt's painter path reader loops over any stored element count and takes element types and the
// subpath start unchecked, which painting later trusts. The path is therefore checked here: the
// count against the bytes left, each element's type and coordinates, curves followed by their two
// control points; only then does Qt read it.
void readPath(QDataStream& s, QPainterPath& out)
{
    out = QPainterPath();
    qint32 stored = 0;
    s >> stored;
    if (!streamOk(s) || stored == 0)
        return;
    const int count = checkedCount(s, stored, 4 + 8 + 8);
    if (!streamOk(s))
        return;
    QByteArray checked;
    QDataStream copy(&checked, QIODevice::WriteOnly);
    copy.setVersion(s.version());
    copy << qint32(count);
    int pendingControlPoints = 0;
    for (int i = 0; i < count; ++i) {
        qint32 type = 0;
        double x = 0;
        double y = 0;
        s >> type >> x >> y;
        if (!streamOk(s))
            return;
        const bool controlPoint = type == QPainterPath::CurveToDataElement;
        // Shapes live in item coordinates, a few thousand units at most; far larger ones become
        // clip regions of astronomic size when drawn.
        const bool valid = type >= 0 && type <= 3 && std::fabs(x) <= maxCoordinate && std::fabs(y) <= maxCoordinate
                           && (i > 0 || type == QPainterPath::MoveToElement)
                           && controlPoint == (pendingControlPoints > 0);
        if (!valid) {
            markDamaged(s);
            return;
        }
        pendingControlPoints = type == QPainterPath::CurveToElement ? 2 : qMax(0, pendingControlPoints - 1);
        copy << type << x << y;
    }
    qint32 subpathStart = 0;
    qint32 fillRule = 0;
    s >> subpathStart >> fillRule;
    if (!streamOk(s))
        return;
    if (pendingControlPoints > 0 || subpathStart < 0 || subpathStart >= count || fillRule < 0 || fillRule > 1) {
        markDamaged(s);
        return;
    }
    copy << subpathStart << fillRule;
    QDataStream in(checked);
    in.setVersion(s.version());
    in >> out;
}

// A colour record is 11 bytes; its first byte names the colour model, which Qt takes unchecked.
void readColor(QDataStream& s, QColor& out)
{
    char raw[11];
    if (!streamOk(s))
        return;
    if (s.readRawData(raw, int(sizeof raw)) != int(sizeof raw)) {
        s.setStatus(QDataStream::ReadPastEnd);
        return;
    }
    if (raw[0] < 0 || raw[0] > 5) {
        markDamaged(s);
        return;
    }
    QDataStream in(QByteArray(raw, int(sizeof raw)));
    in.setVersion(s.version());
    in >> out;
}

void readFont(QDataStream& s, QFont& out)
{
    s >> out;
    if (!streamOk(s))
        return;
    // Sizes the layout and the glyph cache take at face value (field values are even laid out six
    // times larger): a size is either unset (-1) or up to 4096, a stretch up to 4000 %.
    const double points = out.pointSizeF();
    const int pixels = out.pixelSize();
    const bool pointsOk = points == -1 || (points > 0 && points <= 4096);
    const bool pixelsOk = pixels == -1 || (pixels > 0 && pixels <= 4096);
    if (!pointsOk || !pixelsOk || (pixels == -1) == (points == -1) || out.stretch() > 4000)
        markDamaged(s);
}

bool flagFromNegated(qint8 stored)
{
    return stored == 0;
}

qint8 negated(bool flag)
{
    return flag ? 0 : 1;
}

} // namespace

void CREPageItem::save(QDataStream& s) const
{
    s << qint32(type) << negated(fixedText) << negated(ownText) << reservedText << fieldId << transform << rotation
      << boundSize << shape << color << reservedSize << image << negated(reservedFlag) << negated(fixedFrame)
      << text << font << qint64(alignment) << qint32(outlinePenStyle) << outlineWidth << outlineColor
      << qint32(imageNumber) << qint32(frameStyle) << frameColor << qint32(fitMode) << qint32(blockOrder)
      << qint32(stripImageNumber) << qint32(barcodeType);
}

bool CREPageItem::load(QDataStream& s, int version, qint64* pixelBudget)
{
    qint32 kind = 0;
    qint8 fixedTextByte = 1;
    qint8 ownTextByte = 1;
    s >> kind >> fixedTextByte >> ownTextByte >> reservedText >> fieldId >> transform >> rotation >> boundSize;
    readPath(s, shape);
    readColor(s, color);
    s >> reservedSize;
    readImage(s, image, CStorage::maxDecodedSide, pixelBudget);
    qint8 reservedByte = 0;
    qint8 fixedFrameByte = 1;
    s >> reservedByte >> fixedFrameByte >> text;
    if (!streamOk(s))
        return false;
    type = kind;
    fixedText = flagFromNegated(fixedTextByte);
    ownText = flagFromNegated(ownTextByte);
    reservedFlag = flagFromNegated(reservedByte);
    fixedFrame = flagFromNegated(fixedFrameByte);
    // Labels bound to a field show its current title, whatever the file holds.
    if (!fieldId.isEmpty() && collection) {
        const int field = collection->indexByFieldID(fieldId);
        if (field >= 0)
            text = collection->doc.fields.at(field).title;
    }

    readFont(s, font);
    qint64 align = 0;
    qint32 penStyle = 0;
    s >> align >> penStyle >> outlineWidth;
    readColor(s, outlineColor);
    qint32 number = 0;
    qint32 style = 0;
    s >> number >> style;
    readColor(s, frameColor);
    qint32 fit = 0;
    s >> fit;
    qint32 order = 0;
    qint32 stripNumber = 0;
    qint32 barcode = 0;
    if (version >= 258)
        s >> order;
    if (version >= 260)
        s >> stripNumber;
    if (version >= 261)
        s >> barcode;
    if (!streamOk(s))
        return false;
    alignment = int(quint32(quint64(align) & 0xFFFFFFFFu));
    outlinePenStyle = penStyle;
    imageNumber = number;
    frameStyle = style;
    fitMode = fit;
    blockOrder = order;
    stripImageNumber = stripNumber;
    barcodeType = barcode;

    // Geometry that would turn drawing into NaN or take days: only a damaged file holds it.
    const bool geometryOk = isFiniteValue(rotation) && std::fabs(boundSize.width()) <= maxCoordinate
                            && std::fabs(boundSize.height()) <= maxCoordinate
                            && isFiniteValue(outlineWidth) && std::fabs(outlineWidth) <= 10000;
    bool transformOk = true;
    // Placements the designer makes stay far below these bounds; larger ones only come from a
    // damaged file and would ask the rasterizer for regions of astronomic size.
    for (double v : {transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.m31(),
                     transform.m32()})
        transformOk = transformOk && isFiniteValue(v) && std::fabs(v) <= maxCoordinate;
    transformOk = transformOk && transform.m13() == 0 && transform.m23() == 0 && transform.m33() == 1;
    if (!geometryOk || !transformOk) {
        markDamaged(s);
        return false;
    }
    return true;
}
