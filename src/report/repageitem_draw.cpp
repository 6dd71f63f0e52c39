#include "repageitem.h"

#include "mathutils.h"
#include "repage.h"
#include "reportstyle.h"
#include "storage.h"
#include "textfit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTextOption>

#include <cmath>
#include <memory>

namespace {

const QColor designTextColour(50, 50, 50, 255);

// Field values are laid out as rich text by a label; one parentless label serves every draw.
QLabel* valueLabel()
{
    static std::unique_ptr<QLabel> label;
    if (!label) {
        label.reset(new QLabel);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("QLabel { background-color : transparent }"));
    }
    return label.get();
}

// A label's rich text keeps this many pixels free on every side of its box (the text document's
// own margin): text fitted to the label must fit the box less these.
constexpr int labelTextMargin = 4;

// Item sizes in pixels; sizes beyond what a widget or an int can hold are cut (only damaged
// designs hold them).
int toPixels(double v)
{
    if (!(v > 0))
        return 0;
    return int(qMin(v, double(QWIDGETSIZE_MAX)));
}

QRect visibleLabelPart(QPainter* painter, const QRect& label)
{
    const QPaintDevice* device = painter->device();
    if (!device)
        return QRect();
    // Where one device pixel covers more than a hundred label pixels (a placement shrunk or
    // sheared to almost nothing) the text is not legible and is not laid out.
    const QTransform toDevice = painter->deviceTransform();
    bool invertible = false;
    const QTransform toLabel = toDevice.inverted(&invertible);
    if (!invertible)
        return QRect();
    for (double v : {toLabel.m11(), toLabel.m12(), toLabel.m21(), toLabel.m22()})
        if (!(std::fabs(v) <= 100))
            return QRect();
    const QRectF deviceRect(0, 0, device->width(), device->height());
    const QRectF reach = toLabel.mapRect(deviceRect).intersected(QRectF(label));
    if (reach.isEmpty())
        return QRect();
    const QRect part = reach.toAlignedRect().intersected(label);
    // One label pixel covering far more than the device (a degenerate placement) cannot be shown.
    const QRectF onDevice = painter->deviceTransform().mapRect(QRectF(part));
    if (onDevice.width() > 2 * deviceRect.width() + 4096 || onDevice.height() > 2 * deviceRect.height() + 4096)
        return QRect();
    return part;
}

// Whether text laid out in `box` can be drawn under the painter's placement. A damaged design can
// place it so that one pixel of the box stretches over thousands of the device's (a shear of tens
// of thousands): such text is not legible, and Qt's glyph cache, which judges a placement by its
// area alone, would build glyphs of that length and crash on the failed allocation.
bool textDrawable(QPainter* painter, const QRectF& box)
{
    return !visibleLabelPart(painter, box.toAlignedRect().adjusted(0, 0, 1, 1)).isEmpty();
}

// Record images, image strips and barcodes: natural size at the top-left (fit 0), or fitted
// into the box keeping the aspect and placed left, right or centred (fit 1). Nothing is drawn
// for a null image or another fit or alignment.
void drawPlaced(QPainter* painter, const QImage& image, double w, double h, int fitMode, int alignment)
{
    if (image.isNull())
        return;
    if (fitMode == 0) {
        painter->drawImage(QPointF(0, 0), image);
        return;
    }
    if (fitMode != 1)
        return;
    int offsetX = 0;
    int offsetY = 0;
    const double s = calcFitScale(image.width(), image.height(), toPixels(w), toPixels(h), offsetX, offsetY);
    const int fw = qMax(1, toPixels(image.width() * s));
    const int fh = qMax(1, toPixels(image.height() * s));
    QRect target;
    switch (alignment) {
    case 1: target = QRect(0, 0, fw, fh); break;
    case 2: target = QRect(toPixels(w) - fw, 0, fw, fh); break;
    case 4: target = QRect(offsetX, 0, fw, fh); break;
    default: return;
    }
    painter->drawImage(target, image);
}

// All images of a strip side by side on a transparent band, centred on its middle line.
QImage stripOf(const QList<QImage>& images)
{
    int total = 0;
    int tallest = 0;
    for (const QImage& i : images) {
        total += i.width();
        tallest = qMax(tallest, i.height());
    }
    QImage strip(total + images.size() + 2, tallest + 2, QImage::Format_ARGB32);
    strip.fill(0);
    QPainter painter(&strip);
    int x = 0;
    for (int j = 0; j < images.size(); ++j) {
        const QImage& i = images.at(j);
        painter.drawImage(QPoint(1 + x + j, int(tallest * 0.5 - i.height() * 0.5 + 1.0)), i);
        x += i.width();
    }
    return strip;
}

Qt::PenStyle penStyleOf(int stored)
{
    return stored >= Qt::NoPen && stored <= Qt::DashDotDotLine ? Qt::PenStyle(stored) : Qt::SolidLine;
}

// Block references draw their block; a block holding references to itself (only a damaged or
// hand-made file) must not recurse without end.
int blockDepth = 0;

} // namespace

void CREPageItem::draw(QPainter* painter, CDrawMode* mode, CStyle* style, CDataFile::sFormulaElement* element,
                       bool highlight)
{
    CDrawMode fallbackMode;
    if (!mode)
        mode = &fallbackMode;
    static CStyle fallbackStyle;
    if (!style)
        style = &fallbackStyle;

    painter->save();
    painter->setTransform(transform * painter->transform());
    font.setStyleStrategy(QFont::PreferAntialias);
    const double w = boundSize.width();
    const double h = boundSize.height();

    switch (type) {
    case KIND_FRAME:
        if (child && child->type != KIND_SHAPE)
            painter->setClipPath(shape, Qt::IntersectClip);
        if (child) {
            child->renderFactor = renderFactor;
            child->draw(painter, mode, style, element, highlight);
        }
        if ((child && child->frameStyle != 0) || (!mode->showData && mode->boundaries)) {
            const bool own = child && child->frameStyle != 0;
            painter->setPen(QPen(own ? child->frameColor : style->page.color, 1, Qt::SolidLine));
            painter->setBrush(Qt::NoBrush);
            painter->setClipping(false);
            painter->drawPath(shape);
        }
        break;

    case KIND_PICTURE:
        if (!image.isNull())
            painter->drawImage(QRectF(0, 0, w, h), image);
        break;

    case KIND_TEXT: {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setFont(font);
        painter->setPen(QPen(color, 1, Qt::SolidLine));
        const QRectF bounds = painter->boundingRect(QRectF(0, 0, 0, 0), alignment, text);
        const QRectF box((w - bounds.width()) / 2 - 1, (h - bounds.height()) / 2 - 1, bounds.width() + 2,
                         bounds.height() + 2);
        if (textDrawable(painter, box))
            painter->drawText(box, alignment, text);
        break;
    }

    case KIND_SHAPE:
        painter->fillPath(shape, QBrush(color, Qt::SolidPattern));
        if (outlineWidth > 0) {
            painter->setPen(QPen(outlineColor, int(outlineWidth), penStyleOf(outlinePenStyle)));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(shape);
        }
        break;

    case KIND_FIELD: {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setFont(font);
        painter->setPen(QPen(color, 1, Qt::SolidLine));
        double k = 6.0;
        if (mode->preview) {
            k = renderFactor;
        } else {
            renderFactor = 6.0;
            if (!mode->showData) {
                painter->drawImage(QPointF(0, 0), style->page.dataFieldI);
                if (textDrawable(painter, QRectF(18, 0, w - 18, h)))
                    painter->drawText(QRectF(18, 0, w - 18, h), alignment | Qt::TextWordWrap, text);
                break;
            }
        }
        if (!(k > 0))
            k = 1.0;
        QLabel* label = valueLabel();
        const int lw = toPixels(w * k);
        const int lh = toPixels(h * k);
        if (lw <= 0 || lh <= 0)
            break;
        label->resize(lw, lh);
        QFont scaled = font;
        if (font.pointSizeF() > 0)
            scaled.setPointSize(qMax(1, int(font.pointSize() * k)));
        else if (font.pixelSize() > 0)
            scaled.setPixelSize(qMax(1, int(font.pixelSize() * k)));
        label->setFont(scaled);
        QString s = text;
        if (mode->preview) {
            // Only what can fit is laid out: a long value would cost its whole layout per tile.
            const QFontMetrics metrics(scaled);
            const int dot = qMax(1, metrics.horizontalAdvance(QLatin1Char('.')));
            const int line = qMax(1, metrics.lineSpacing());
            const qint64 fits = qint64(lw / dot) * (lh / line + 1) + 200;
            if (s.size() > fits)
                s.truncate(int(fits));
        }
        // A value wider than its frame ends in "…" on the last line that fits, rather than being
        // cut through its letters or shown only to its first word. The label lays the value out
        // as rich text: markup in a value is shown, not obeyed.
        const QFontMetrics scaledMetrics(scaled);
        s = fitTextToBox(s, scaled, lw - 2 * labelTextMargin, lh - 2 * labelTextMargin,
                         qMax(scaledMetrics.height(), scaledMetrics.lineSpacing()))
                .toHtmlEscaped();
        if (highlight) {
            const QVector<CDataFile::sdtype>* fields = collection ? &collection->doc.fields : nullptr;
            const bool marked = !element || (!fieldId.isEmpty() && element->fieldIds.contains(fieldId))
                                || (fields && element->field >= 0 && element->field < fields->size()
                                    && fields->at(element->field).fieldID == fieldId);
            if (marked)
                s = CDataFile::addFilterSelectBackground(collection, s, QStringLiteral("#F6CA29"));
        }
        painter->scale(1.0 / k, 1.0 / k);
        // Only the part of the label that can reach the device is rendered: the label's region is
        // mapped through the painter's transform, and a large or turned item would otherwise make
        // a region of millions of rectangles.
        QRect visible = visibleLabelPart(painter, QRect(0, 0, lw, lh));
        // The widget would also take the painter's clip back into its own coordinates as a region,
        // which for a sheared or far-scaled placement has no bound; the clip's bounding box limits
        // the rendered part instead (exact for the frames' rectangles, turned with their content).
        const bool clipped = painter->hasClipping();
        if (clipped)
            visible &= painter->clipBoundingRect().toAlignedRect();
        if (visible.isEmpty())
            break;
        label->setText(CDataFile::styleToHtml(s, scaled, color, alignment));
        painter->setClipping(false);
        label->render(painter, QPoint(0, 0), QRegion(visible), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->setClipping(clipped);
        break;
    }

    case KIND_LABEL: {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setFont(font);
        painter->setPen(QPen(color, 1, Qt::SolidLine));
        const int flags = alignment | Qt::TextWordWrap;
        QRectF box(18, 0, w - 18, h);
        if (ownText)
            box = QRectF(2, 2, w - 3, h - 3);
        else if (mode->preview || mode->showData)
            box = QRectF(1, 0, w - 2, h);
        else
            painter->drawImage(QPointF(0, 0), style->page.dataFieldTitleI);
        if (!textDrawable(painter, box))
            break;
        // A text wider than the label ends in "…" rather than being cut or running over.
        painter->drawText(box, flags,
                          fitTextToBox(text, font, toPixels(box.width()), toPixels(box.height()),
                                       qMax(painter->fontMetrics().height(), painter->fontMetrics().lineSpacing()),
                                       painter->device()));
        break;
    }

    case KIND_RECORD_IMAGE: {
        painter->setFont(QFont(QStringLiteral("Arial"), 36));
        painter->setPen(QPen(designTextColour, 1, Qt::SolidLine));
        QImage picture;
        if (!mode->showData) {
            picture = style->page.repImage;
        } else if (recordImageId >= 0 && mode->collection && mode->collection->storage) {
            const QImage* stored = mode->collection->storage->getImage(recordImageId);
            if (stored)
                picture = *stored;
        }
        drawPlaced(painter, picture, w, h, fitMode, alignment);
        if (!mode->showData && textDrawable(painter, QRectF(0, 0, w, h)))
            painter->drawText(QRectF(0, 0, w, h), QString::number(imageNumber + 1), QTextOption());
        break;
    }

    case KIND_BLOCK:
        if (mode->showData) {
            if (block && imageNumber >= 0 && blockDepth < 2) {
                ++blockDepth;
                block->recordIndex = stripRecordIndex;
                block->pageNumber = stripPageNumber;
                block->prefillData();
                block->draw(painter, mode, style, false);
                --blockDepth;
            }
        } else {
            QPen pen(designTextColour, 0);
            pen.setCosmetic(true);
            painter->setPen(pen);
            if (blockThumb) {
                painter->setOpacity(0.8);
                painter->drawImage(QRectF(0, 0, w, h), *blockThumb);
                painter->setOpacity(1.0);
            }
            painter->setFont(QFont(QStringLiteral("Arial"), 24));
            if (textDrawable(painter, QRectF(0, 0, w, h)))
                painter->drawText(QRectF(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop,
                                  QStringLiteral("#") + QString::number(blockOrder + 1));
            if (frameStyle == 0) {
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(QRectF(0, 0, w, h));
            }
        }
        break;

    case KIND_STRIP: {
        painter->setFont(QFont(QStringLiteral("Arial"), 36));
        painter->setPen(QPen(designTextColour, 1, Qt::SolidLine));
        QImage picture;
        if (!mode->showData) {
            picture = style->page.repImage;
        } else if (stripRecordIndex != -1 && stripImages && !stripImages->isEmpty()) {
            if (stripImageNumber > 0)
                picture = stripImages->at(qMin(stripImageNumber, stripImages->size()) - 1);
            else if (stripImageNumber == 0)
                picture = stripOf(*stripImages);
        }
        drawPlaced(painter, picture, w, h, fitMode, alignment);
        break;
    }

    case KIND_BARCODE:
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawPlaced(painter, drawBarcode(text, barcodeType, color), w, h, 1, alignment);
        break;

    default:
        break;
    }
    painter->restore();
}
