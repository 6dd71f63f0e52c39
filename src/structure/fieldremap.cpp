/*
 * Translates positions of the old field list into positions of the new one through each field's
 * text ID. The constructor records the old IDs and types and the new types, plus a map from ID to
 * the first new index with that ID. All the other methods go through fieldIndex (old index, then
 * ID, then new index), so a field counts as kept whenever some new field has its ID, however it
 * was moved or renamed. Conditions, category positions and grid columns all rely on this one
 * lookup.
 */
#include "fieldremap.h"

CFieldRemap::CFieldRemap(const QVector<CDataFile::sdtype>& oldFields, const QVector<CDataFile::sdtype>& newFields)
{
    // Only IDs and types are copied, and no references are kept, so the source vectors may change
    // after construction.
    oldIds.reserve(oldFields.size());
    oldTypes.reserve(oldFields.size());
    for (const CDataFile::sdtype& field : oldFields) {
        oldIds.append(field.fieldID);
        oldTypes.append(field.type);
    }
    newTypes.reserve(newFields.size());
    for (int i = 0; i < newFields.size(); ++i) {
        newTypes.append(newFields.at(i).type);
        // The first field of an ID is the one every lookup by ID finds.
        if (!newIndexById.contains(newFields.at(i).fieldID))
            newIndexById.insert(newFields.at(i).fieldID, i);
    }
}

bool CFieldRemap::isCategoryType(int type)
{
    return type == CDataFile::ET_CATEGORY || type == CDataFile::ET_FIXEDCATEGORY || type == CDataFile::ET_TAGS;
}

int CFieldRemap::fieldIndex(int oldIndex) const
{
    if (oldIndex < 0 || oldIndex >= oldIds.size())
        return -1;
    return newIndexById.value(oldIds.at(oldIndex), -1);
}

void CFieldRemap::remapConditions(QVector<CDataFile::sFormulaElement>& conditions) const
{
    QVector<CDataFile::sFormulaElement> kept;
    kept.reserve(conditions.size());
    // The original first connector is saved before the loop, because the condition that ends up
    // first may be a different one.
    int firstConnector = conditions.isEmpty() ? 0 : conditions.first().connector;
    for (CDataFile::sFormulaElement& condition : conditions) {
        if (condition.nested.isEmpty()) {
            const int index = fieldIndex(condition.field);
            if (index < 0)
                continue;
            condition.field = index;
        } else {
            // A group is remapped recursively; if that empties it, the group is dropped like a
            // single condition whose field is gone.
            remapConditions(condition.nested);
            if (condition.nested.isEmpty())
                continue;
        }
        kept.append(condition);
    }
    if (!kept.isEmpty())
        kept.first().connector = firstConnector;
    // Replaces the list even when nothing was kept, so the caller can see an empty result.
    conditions = kept;
}

bool CFieldRemap::dropsConditions(const QVector<CDataFile::sFormulaElement>& conditions) const
{
    for (const CDataFile::sFormulaElement& condition : conditions) {
        if (condition.nested.isEmpty() ? fieldIndex(condition.field) < 0 : dropsConditions(condition.nested))
            return true;
    }
    return false;
}

bool CFieldRemap::dropsAllConditions(const QVector<CDataFile::sFormulaElement>& conditions) const
{
    // Works on a copy, so the argument is left untouched. An empty input is not reported as
    // dropping all of its conditions.
    QVector<CDataFile::sFormulaElement> kept = conditions;
    remapConditions(kept);
    return !conditions.isEmpty() && kept.isEmpty();
}

bool CFieldRemap::testsRetypedField(const QVector<CDataFile::sFormulaElement>& conditions) const
{
    for (const CDataFile::sFormulaElement& condition : conditions) {
        if (!condition.nested.isEmpty()) {
            if (testsRetypedField(condition.nested))
                return true;
            continue;
        }
        const int index = fieldIndex(condition.field);
        // Indexing oldTypes by condition.field is within range, because fieldIndex returns -1 for
        // any index outside the old list.
        if (index >= 0 && newTypes.at(index) != oldTypes.at(condition.field))
            return true;
    }
    return false;
}

QStringList CFieldRemap::goneOrRetypedIds() const
{
    QStringList ids;
    for (int i = 0; i < oldIds.size(); ++i) {
        const int now = fieldIndex(i);
        if (now < 0 || newTypes.at(now) != oldTypes.at(i))
            ids << oldIds.at(i);
    }
    return ids;
}

int CFieldRemap::categoryPosition(int oldPosition) const
{
    int seen = 0;
    int oldIndex = -1;
    for (int i = 0; i < oldTypes.size(); ++i) {
        if (!isCategoryType(oldTypes.at(i)))
            continue;
        // Counts only category-type fields. With old types [String, Category, Tags], oldPosition 1
        // stops at old index 2. A position past the last such field leaves oldIndex at -1, which
        // fieldIndex maps to -1 and the method turns into 0.
        if (seen++ == oldPosition) {
            oldIndex = i;
            break;
        }
    }
    const int newIndex = fieldIndex(oldIndex);
    if (newIndex < 0 || !isCategoryType(newTypes.at(newIndex)))
        return 0;
    int position = 0;
    // Counts the category-type fields before the found field, in the same way the old position was
    // counted.
    for (int i = 0; i < newIndex; ++i) {
        if (isCategoryType(newTypes.at(i)))
            ++position;
    }
    return position;
}

int CFieldRemap::gridColumn(int oldColumn, const QVector<CDataFile::snames>& oldColumns,
                            const QVector<CDataFile::snames>& newColumns) const
{
    if (oldColumn < 0 || oldColumn >= oldColumns.size())
        return 0;
    // The column's fieldIndex is an old field index, so it is translated before the new column
    // list is searched for it.
    const int newIndex = fieldIndex(oldColumns.at(oldColumn).fieldIndex);
    if (newIndex < 0)
        return 0;
    for (int c = 0; c < newColumns.size(); ++c) {
        if (newColumns.at(c).fieldIndex == newIndex)
            return c;
    }
    return 0;
}
