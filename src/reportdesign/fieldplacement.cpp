#include "fieldplacement.h"

#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>

#include <cmath>

namespace FieldPlacement {

bool isValueType(int type)
{
    constexpr quint32 kinds = 1u << CDataFile::ET_NUMBER | 1u << CDataFile::ET_INTEGER | 1u << CDataFile::ET_DATE
        | 1u << CDataFile::ET_STRING | 1u << CDataFile::ET_TEXT | 1u << CDataFile::ET_CATEGORY
        | 1u << CDataFile::ET_FIXEDCATEGORY | 1u << CDataFile::ET_TAGS | 1u << CDataFile::ET_FORMULA
        | 1u << CDataFile::ET_LOCATION | 1u << CDataFile::ET_TIME;
    return type >= 0 && type < 32 && (kinds >> type & 1u);
}

CREPageItem* placeField(CReportPE* doc, CREPage* page, CDataFile* collection, QPoint viewPoint, int fieldIndex,
                        QSize size, int imageNumber)
{
    if (!doc || !page || !collection || fieldIndex < 0 || fieldIndex >= collection->doc.fields.size())
        return nullptr;
    const CDataFile::sdtype& field = collection->doc.fields.at(fieldIndex);
    CREPageItem* content = doc->addDataItem(field.title, viewPoint, size, page);
    content->fieldId = field.fieldID;
    content->fixedText = false;
    if (field.type == CDataFile::ET_IMAGELIST) {
        content->type = CREPageItem::KIND_RECORD_IMAGE;
        content->imageNumber = imageNumber;
        content->alignment = 4;
    }
    return content;
}

int oneLineHeight(const QFont& font)
{
    // The output draws pages into an image of its default resolution, scaled so that a page
    // unit covers one of its pixels before the scale: a font's height there is its height in
    // page units. A label draws its text two units in and keeps one more below.
    static const QImage pageImage(1, 1, QImage::Format_ARGB32);
    const QFontMetricsF metrics(font, &pageImage);
    return int(std::ceil(qMax(metrics.height(), metrics.lineSpacing()))) + 3;
}

void fitOneLine(CREPageItem* content, CREPage* page)
{
    CREPageItem* frame = content ? content->parent : nullptr;
    if (!frame || !page)
        return;
    const QSizeF size = frame->getBoundSize();
    const int needed = oneLineHeight(content->font);
    if (size.height() >= needed)
        return;
    QPainterPath shape;
    shape.addRect(0, 0, size.width(), needed);
    frame->setShape(shape);
    frame->setBoundSize(QSizeF(size.width(), needed));
    content->setBoundSize(QSizeF(size.width(), needed));
    page->moveToPage(frame);
}

} // namespace FieldPlacement
