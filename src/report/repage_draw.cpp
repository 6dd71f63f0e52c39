/*
 * Fills a page's frames with record data and paints the page. prefillData writes the current
 * record's values into each frame's content item. draw paints background, grid and frames in page
 * coordinates, and its rect overload fits that into a device rectangle. generateThumbnail uses the
 * fitted draw to redraw the small preview. prefillData reads recordIndex, pageNumber and
 * recordImages, so those must be set before it.
 */
#include "repage.h"

#include "mathutils.h"
#include "repageitem.h"
#include "reportstyle.h"

#include <QDate>
#include <QPainter>

#include <cmath>

void CREPage::prefillData()
{
    if (recordIndex < 0 || items.isEmpty() || !collection)
        return;
    // Callers pass positions in the item vector; one beyond it (a stale index) fills nothing.
    if (recordIndex >= collection->doc.items.size())
        return;
    CDataFile::slinedata* record = collection->doc.items.at(recordIndex);
    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    for (CREPageItem* frame : qAsConst(items)) {
        CREPageItem* content = frame->child;
        if (!content)
            continue;
        // An id without a matching field gives -1 here. Labels then keep their text unless fieldId
        // is one of the three special ids.
        const int field = collection->indexByFieldID(content->fieldId);
        switch (content->type) {
        case CREPageItem::KIND_FIELD:
        case CREPageItem::KIND_BARCODE:
            // Field and barcode contents keep their old text when the field id is unknown.
            if (field >= 0)
                content->text = collection->fieldToText(record, field, true);
            break;
        case CREPageItem::KIND_LABEL:
            if (content->fieldId == QLatin1String("#pagenumber"))
                content->text = QString::number(pageNumber);
            else if (content->fieldId == QLatin1String("#date"))
                content->text = QDate::currentDate().toString(collection->doc.format.dateFormat);
            else if (content->fieldId == QLatin1String("#dbname"))
                content->text = collection->doc.title;
            else if (field >= 0)
                content->text = fields.at(field).title;
            break;
        case CREPageItem::KIND_RECORD_IMAGE: {
            // Reset first, so a record without the requested image shows none rather than the
            // previous record's.
            content->recordImageId = -1;
            // The field must be declared an image list and the record must hold a value at that
            // index before the cast.
            if (field < 0 || fields.at(field).type != CDataFile::ET_IMAGELIST || field >= record->values.size())
                break;
            const auto* list = static_cast<const CDataFile::SDTImageList*>(record->values.at(field));
            if (list && content->imageNumber >= 0 && content->imageNumber < list->images.size())
                content->recordImageId = list->images.at(content->imageNumber).id;
            break;
        }
        case CREPageItem::KIND_STRIP:
            // stripImages points into this page's own lists, valid only while the page lives. A
            // record without images falls back to defaultImages.
            if (field >= 0 && fields.at(field).type == CDataFile::ET_ICON) {
                content->stripRecordIndex = recordIndex;
                content->stripImages = recordImages.isEmpty() ? &defaultImages : &recordImages;
            } else {
                content->stripRecordIndex = -1;
            }
            break;
        default:
            break;
        }
    }
}

void CREPage::draw(QPainter* painter, CDrawMode* mode, CStyle* style, bool white)
{
    painter->save();
    const QRectF pageRect(0, 0, width, height);
    if (white) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawRect(pageRect);
        painter->setBrush(Qt::NoBrush);
    }
    if (bgMode != -1) {
        // With no background image every mode other than -1 paints bgColor. Otherwise mode 1 draws
        // the image at natural size from the origin and mode 2 stretches it to the page.
        if (bgImage.isNull())
            painter->fillRect(pageRect, bgColor);
        else if (bgMode == 1)
            painter->drawImage(QPointF(0, 0), bgImage);
        else if (bgMode == 2)
            painter->drawImage(pageRect, bgImage);
        else
            painter->fillRect(pageRect, bgColor);
    }
    // The grid needs both steps above 1 and starts one step in; the cosmetic pen keeps it one
    // device pixel wide at any scale.
    if (mode && mode->gridX > 1 && mode->gridY > 1) {
        QPen grid(QColor(222, 222, 222, 255), 1);
        grid.setCosmetic(true);
        painter->setPen(grid);
        for (double y = mode->gridY; y < height; y += mode->gridY)
            painter->drawLine(QPointF(0, y), QPointF(width, y));
        for (double x = mode->gridX; x < width; x += mode->gridX)
            painter->drawLine(QPointF(x, 0), QPointF(x, height));
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Intersecting keeps the clip of a frame whose block reference draws this page inside it; at
    // the top level there is no clip yet and the page rectangle becomes the clip.
    painter->setClipRect(QRect(0, 0, int(width), int(height)), Qt::IntersectClip);
    for (CREPageItem* frame : qAsConst(items)) {
        // Each frame takes the page's renderFactor before drawing.
        frame->renderFactor = renderFactor;
        frame->draw(painter, mode, style, highlightElement, highlightOn);
    }
    painter->restore();
}

void CREPage::draw(QPainter* painter, QRectF rect, CDrawMode* mode, CStyle* style, bool white)
{
    // Zero, negative or NaN sizes draw nothing, which also spares the division below.
    if (!(width > 0) || !(height > 0))
        return;
    // The smaller ratio fits the whole page. An 840 x 1188 page in a 420 x 420 rect gives s =
    // 420/1188, about 0.354, and a drawn width of about 297. offsetX is then about 61.5 before
    // cround.
    const double s = qMin(rect.width() / width, rect.height() / height);
    const double offsetX = cround((rect.width() - width * s) * 0.5, 5);
    const double offsetY = cround((rect.height() - height * s) * 0.5, 5);
    QTransform t;
    t.translate(rect.x(), rect.y());
    t.translate(offsetX, offsetY);
    t.scale(s, s);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->save();
    painter->setTransform(t);
    draw(painter, mode, style, white);
    painter->restore();
}

void CREPage::generateThumbnail(bool frame)
{
    // Infinite or NaN sizes count as 0, and huge ones are clamped to 1e6 before the int
    // conversion.
    const int w = std::isfinite(width) ? int(qBound(-1.0, width, 1e6)) : 0;
    const int h = std::isfinite(height) ? int(qBound(-1.0, height, 1e6)) : 0;
    if (w <= 0 || h <= 0) {
        // Nothing to fit into the preview: a white pixel stands for it.
        delete thumbnail;
        thumbnail = new QImage(1, 1, QImage::Format_ARGB32);
        thumbnail->fill(Qt::white);
        return;
    }
    int offsetX = 0;
    int offsetY = 0;
    const double s = calcFitScale(w, h, 256, 256, offsetX, offsetY);
    // At least one pixel each way, however thin the page.
    const int tw = qMax(1, int(width * s));
    const int th = qMax(1, int(s * height));
    // The image is reused when its size is unchanged; it is filled white on every call.
    if (!thumbnail || thumbnail->size() != QSize(tw, th)) {
        delete thumbnail;
        thumbnail = new QImage(tw, th, QImage::Format_ARGB32);
    }
    thumbnail->fill(Qt::white);
    CDrawMode mode;
    mode.preview = true;
    mode.showData = false;
    mode.boundaries = true;
    QPainter painter(thumbnail);
    draw(&painter, QRectF(0, 0, tw, th), &mode, style, true);
    if (frame) {
        // With antialiasing off the one-pixel outline lands on the edge pixels; ending at tw - 1
        // and th - 1 keeps it inside the image.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0, 0, 0, 255), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, 0, tw - 1, th - 1));
    }
}
