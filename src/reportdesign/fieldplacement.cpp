#include "fieldplacement.h"

#include "datafile.h"
#include "repageitem.h"
#include "reportpe.h"

CREPageItem* placeFieldItem(CReportPE* doc, CDataFile* collection, CREPage* page, QPoint viewPoint, int fieldIndex,
                            QSize size, int imageNumber)
{
    if (!doc || !collection || !page || fieldIndex < 0 || fieldIndex >= collection->doc.fields.size())
        return nullptr;
    const CDataFile::sdtype& field = collection->doc.fields.at(fieldIndex);
    CREPageItem* frame = doc->newFrame(CREPageItem::KIND_FIELD, size.width(), size.height(), viewPoint, page);
    CREPageItem* content = frame->child;
    content->text = field.title;
    content->fieldId = field.fieldID;
    if (field.type == CDataFile::ET_IMAGELIST) {
        content->type = CREPageItem::KIND_RECORD_IMAGE;
        content->imageNumber = imageNumber;
        content->alignment = 4;
    }
    content->fixedText = false;
    return content;
}
