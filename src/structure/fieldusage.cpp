/*
 * Counts and describes how item data in a field is affected by structure changes, and returns
 * translated texts of the form "Title (count text)". holdsValue decides for each type whether a
 * stored value counts as set, and showsValue adds formula results to that. itemsLosingValue sends
 * each shown value through CFieldConversion and counts the items whose converted value no longer
 * shows. describeFormulasUsing finds the formula fields that name given IDs as the whole word
 * f_<ID>. Fields are found by ID in collection->doc, and the item values are read at that same
 * index.
 */
#include "fieldusage.h"

#include "fieldconversion.h"
#include "translate.h"

#include <QStringList>

bool CFieldUsage::holdsValue(const void* value, int type)
{
    if (!value)
        return false;
    switch (type) {
    case CDataFile::ET_NUMBER:
        // Written as !(x == 0), so NaN counts as a value while 0 and -0.0 do not.
        return !(*static_cast<const double*>(value) == 0);
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_TIME:
        return *static_cast<const int*>(value) != 0;
    case CDataFile::ET_DATE: {
        // 0 has neither a year nor a month nor a day.
        const int packed = *static_cast<const int*>(value);
        return packed != CDataFile::noDate && packed != 0;
    }
    case CDataFile::ET_RATING:
        // Only positive ratings count; 0 and negative values count as empty.
        return *static_cast<const int*>(value) > 0;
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
        // Counts only a formula the item holds of its own; computed results are counted by
        // holdsComputedValue.
        return !static_cast<const CDataFile::SDTFormula*>(value)->formula.isEmpty();
    case CDataFile::ET_LOCATION: {
        const auto* place = static_cast<const CDataFile::SDTLocation*>(value);
        // A location counts as set when either coordinate is nonzero, so a point at exactly 0 0
        // counts as empty.
        return !(place->latitude == 0) || !(place->longitude == 0);
    }
    default:
        return false;
    }
}

bool CFieldUsage::holdsComputedValue(const void* value, bool textResult)
{
    if (!value)
        return false;
    const auto* formula = static_cast<const CDataFile::SDTFormula*>(value);
    if (textResult)
        return !formula->textResult.isEmpty();
    // In number mode, either a nonzero result or a non-empty result text counts.
    return !(formula->result == 0) || !formula->textResult.isEmpty();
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
        // Items that are null or whose values vector is too short for j are skipped rather than
        // counted.
        if (item && j < item->values.size() && holdsValue(item->values.at(j), type))
            ++count;
    }
    return count;
}

namespace {

// What an item shows in a field: for a formula also the result it works out.
bool showsValue(const void* value, int type, bool textResult)
{
    return CFieldUsage::holdsValue(value, type)
           || (type == CDataFile::ET_FORMULA && CFieldUsage::holdsComputedValue(value, textResult));
}

bool isNameChar(QChar c)
{
    // The characters that may extend a name on either side, so "f_a" is not found inside "f_ab" or
    // "xf_a".
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QString heldText(int count, bool computed, CTranslate* translator)
{
    // translator->t looks up the English text; the count goes in through arg after the lookup.
    if (count == 0)
        return translator->t(QStringLiteral("no item holds a value"));
    if (computed) {
        if (count == 1)
            return translator->t(QStringLiteral("1 item holds a computed value"));
        return translator->t(QStringLiteral("%1 items hold a computed value")).arg(count);
    }
    if (count == 1)
        return translator->t(QStringLiteral("1 item holds a value"));
    return translator->t(QStringLiteral("%1 items hold a value")).arg(count);
}

QString fieldWith(const CDataFile::sdtype& field, const QString& held)
{
    return field.title + QStringLiteral(" (") + held + QLatin1Char(')');
}

} // namespace

int CFieldUsage::itemsLosingValue(CDataFile* collection, const QString& fieldId, int newType)
{
    if (!collection)
        return 0;
    const int j = collection->indexByFieldID(fieldId);
    if (j < 0)
        return 0;
    const int oldType = collection->doc.fields.at(j).type;
    // An unchanged type converts nothing, so no item can lose its value.
    if (oldType == newType)
        return 0;
    const bool textResults = CDataFile::showsTextResult(collection->doc.fields.at(j));
    const bool takes = CFieldConversion::takesValue(newType);
    int count = 0;
    for (const CDataFile::slinedata* item : qAsConst(collection->doc.items)) {
        if (!item || j >= item->values.size() || !showsValue(item->values.at(j), oldType, textResults))
            continue;
        // For a type buildValue does not set, every shown value is lost.
        if (!takes) {
            ++count;
            continue;
        }
        void* converted = CFieldConversion::convert(item->values.at(j), oldType, newType, textResults);
        // The converted value is checked as a non-formula value, which it is, because takesValue
        // excludes ET_FORMULA. Each converted value is freed before the next item.
        if (!showsValue(converted, newType, false))
            ++count;
        CDataFile::deleteField(converted, CDataFile::EntryTypes(newType));
    }
    return count;
}

QString CFieldUsage::describe(CDataFile* collection, const CDataFile::sdtype& field, CTranslate* translator)
{
    const int j = collection ? collection->indexByFieldID(field.fieldID) : -1;
    // A missing or non-formula field gets a plain count, which is 0 when the field is missing.
    if (j < 0 || collection->doc.fields.at(j).type != CDataFile::ET_FORMULA)
        return fieldWith(field, heldText(itemsHoldingValue(collection, field.fieldID), false, translator));

    // A field of formulas: the results every row shows go with it, and the formulas some items
    // hold of their own.
    int computed = 0;
    const int own = itemsHoldingValue(collection, field.fieldID);
    const bool textResults = CDataFile::showsTextResult(collection->doc.fields.at(j));
    for (const CDataFile::slinedata* item : qAsConst(collection->doc.items)) {
        if (item && j < item->values.size() && holdsComputedValue(item->values.at(j), textResults))
            ++computed;
    }
    QStringList held;
    // The computed part is also shown when no item holds its own formula, so that a field with
    // neither reads "no item holds a value".
    if (computed > 0 || own == 0)
        held << heldText(computed, true, translator);
    if (own == 1)
        held << translator->t(QStringLiteral("1 item holds its own formula"));
    else if (own > 1)
        held << translator->t(QStringLiteral("%1 items hold their own formula")).arg(own);
    return fieldWith(field, held.join(QStringLiteral(", ")));
}

QString CFieldUsage::describeTypeChange(CDataFile* collection, const CDataFile::sdtype& field, int newType,
                                        CTranslate* translator)
{
    const int count = itemsLosingValue(collection, field.fieldID, newType);
    if (count == 0)
        return QString();
    const int j = collection->indexByFieldID(field.fieldID);
    // Here j is valid, because a nonzero count means the field was found by ID.
    return fieldWith(field, heldText(count, collection->doc.fields.at(j).type == CDataFile::ET_FORMULA, translator));
}

bool CFieldUsage::formulaUses(const QString& formula, const QString& fieldId)
{
    const QString name = QStringLiteral("f_") + fieldId;
    // The search moves on one character at a time, so overlapping matches are tried. "f_price"
    // matches in "f_price*2" but not in "f_prices".
    for (int at = formula.indexOf(name); at >= 0; at = formula.indexOf(name, at + 1)) {
        const int end = at + name.size();
        if ((at == 0 || !isNameChar(formula.at(at - 1))) && (end == formula.size() || !isNameChar(formula.at(end))))
            return true;
    }
    return false;
}

QStringList CFieldUsage::describeFormulasUsing(CDataFile* collection, const QVector<CDataFile::sdtype>& fields,
                                               const QStringList& ids, CTranslate* translator)
{
    QStringList named;
    if (!collection || ids.isEmpty())
        return named;
    auto usesOne = [&ids](const QString& formula) {
        for (const QString& id : ids) {
            if (formulaUses(formula, id))
                return true;
        }
        return false;
    };
    for (const CDataFile::sdtype& field : fields) {
        const int j = collection->indexByFieldID(field.fieldID);
        // The field has to be a formula both in the given list and in the collection, because the
        // items' values are read as SDTFormula.
        if (field.type != CDataFile::ET_FORMULA || j < 0
            || collection->doc.fields.at(j).type != CDataFile::ET_FORMULA)
            continue;
        // As the items work it out: their own formula, or else the field's.
        const QString fieldFormula = field.values.isEmpty() ? QString() : field.values.first();
        const bool fieldUses = usesOne(fieldFormula);
        int count = 0;
        for (const CDataFile::slinedata* item : qAsConst(collection->doc.items)) {
            if (!item || j >= item->values.size() || !item->values.at(j))
                continue;
            const QString& own = static_cast<const CDataFile::SDTFormula*>(item->values.at(j))->formula;
            // An item's own formula replaces the field's formula, so only the formula the item
            // actually works out is tested.
            if (own.isEmpty() ? fieldUses : usesOne(own))
                ++count;
        }
        if (count == 0)
            continue;
        const QString computed = count == 1 ? translator->t(QStringLiteral("computed for 1 item"))
                                            : translator->t(QStringLiteral("computed for %1 items")).arg(count);
        named << fieldWith(field, computed);
    }
    return named;
}
