#pragma once

#include "datafile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Follows the fields of a collection through a change of its structure. Filters, the category
// pane, the quick search and the grid's sort name a field by its position; after fields were
// added, removed or reordered, each position is carried over through the field's text ID.
class CFieldRemap
{
public:
    // oldFields: the field list before the change; newFields: after it.
    CFieldRemap(const QVector<CDataFile::sdtype>& oldFields, const QVector<CDataFile::sdtype>& newFields);

    // The new position of the field that stood at oldIndex; -1 when it is gone or the index
    // named no field.
    int fieldIndex(int oldIndex) const;

    // Points every condition at its field's new position. Conditions on removed fields are
    // dropped, and so is a group that loses all its conditions; a dropped first condition hands
    // its connector (which may invert the whole filter) to the condition that becomes first.
    void remapConditions(QVector<CDataFile::sFormulaElement>& conditions) const;
    // Whether remapConditions would drop any of these conditions.
    bool dropsConditions(const QVector<CDataFile::sFormulaElement>& conditions) const;
    // Whether remapConditions would leave none of them: a saved filter left so would pass every
    // item under its old name, and goes.
    bool dropsAllConditions(const QVector<CDataFile::sFormulaElement>& conditions) const;
    // Whether a condition that stays tests a field whose type changes: it then compares the
    // converted values (a rating turned Integer is 0 in every item).
    bool testsRetypedField(const QVector<CDataFile::sFormulaElement>& conditions) const;
    // The text IDs of the fields that go or change their type, in their old order: what a formula
    // reads of them is no longer what it read.
    QStringList goneOrRetypedIds() const;

    // A position among the Category, Fixed Category and Tags fields, as the category pane counts
    // them; 0 (the first such field) when the field is gone or no longer of such a type.
    int categoryPosition(int oldPosition) const;

    // A grid column through the column lists before and after the change; 0 when the column's
    // field is gone or has no column any more.
    int gridColumn(int oldColumn, const QVector<CDataFile::snames>& oldColumns,
                   const QVector<CDataFile::snames>& newColumns) const;

    static bool isCategoryType(int type);

private:
    QVector<QString> oldIds;
    QVector<int> oldTypes;
    QVector<int> newTypes;
    QHash<QString, int> newIndexById;
};
