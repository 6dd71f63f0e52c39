#include "fieldusage.h"

#include "translate.h"

namespace {

// The date a new field gives every item.
const int newFieldDate = 2000 * 65536 + 1 * 256 + 1;
// A rating field starts every item at one star.
const int newFieldRating = 1;

} // namespace

bool CFieldUsage::holdsValue(const void* value, int type)
{
    if (!value)
        return false;
    switch (type) {
    case CDataFile::ET_NUMBER:
        return !(*static_cast<const double*>(value) == 0);
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_TIME:
        return *static_cast<const int*>(value) != 0;
    case CDataFile::ET_DATE: {
        const int packed = *static_cast<const int*>(value);
        return packed != CDataFile::noDate && packed != 0 && packed != newFieldDate;
    }
    case CDataFile::ET_RATING:
        return *static_cast<const int*>(value) > newFieldRating;
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return !static_cast<const QString*>(value)->isEmpty();
    case CDataFile::ET_IMAGELIST:
        return !static_cast<const CDataFile::SDTImageList*>(value)->images.isEmpty();
    case CDataFile::ET_TAGS:
        return !static_cast<const CDataFile::SDTCategorySet*>(value)->values.isEmpty();
    case CDataFile::ET_ICON:
        return static_cast<const CDataFile::SDTIcon*>(value)->iconId != 0;
    case CDataFile::ET_AUTHORS:
        return !static_cast<const CDataFile::SDTStringList*>(value)->values.isEmpty();
    case CDataFile::ET_FORMULA:
        return !static_cast<const CDataFile::SDTFormula*>(value)->formula.isEmpty();
    case CDataFile::ET_LOCATION: {
        const auto* place = static_cast<const CDataFile::SDTLocation*>(value);
        return !(place->latitude == 0) || !(place->longitude == 0);
    }
    default:
        return false;
    }
}

int CFieldUsage::itemsHoldingValue(CDataFile* collection, const QString& fieldId)
{
    if (!collection)
        return 0;
    const int j = collection->indexByFieldID(fieldId);
    if (j < 0)
        return 0;
    const int type = collection->doc.fields.at(j).type;
    int count = 0;
    for (const CDataFile::slinedata* item : qAsConst(collection->doc.items)) {
        if (item && j < item->values.size() && holdsValue(item->values.at(j), type))
            ++count;
    }
    return count;
}

QString CFieldUsage::describe(CDataFile* collection, const CDataFile::sdtype& field, CTranslate* translator)
{
    const int count = itemsHoldingValue(collection, field.fieldID);
    QString held;
    if (count == 0)
        held = translator->t(QStringLiteral("no item holds a value"));
    else if (count == 1)
        held = translator->t(QStringLiteral("1 item holds a value"));
    else
        held = translator->t(QStringLiteral("%1 items hold a value")).arg(count);
    return field.title + QStringLiteral(" (") + held + QLatin1Char(')');
}
