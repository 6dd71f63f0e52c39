#include "fieldplacement.h"

#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"

namespace FieldPlacement {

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

} // namespace FieldPlacement
