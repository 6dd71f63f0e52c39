#pragma once

#include "datafile.h"

#include <QString>
#include <QStringList>
#include <QVector>

class CTranslate;

// What a collection would lose with a field: how many of its items hold a value in it. The
// structure editor names this before a field goes, since its values go with it in every item.
class CFieldUsage
{
public:
    // Whether an item shows a value of this entry type: a text, a list entry, a picture, a number
    // other than 0, a date (01.01.2000, which a new field gives, as well), a rating of one star or
    // more, an item's own formula (a result is only worked out from the other fields), a place
    // away from (0, 0). A number field shows 0 where nothing was entered; a date or a rating a
    // person sees is a value, whoever set it.
    static bool holdsValue(const void* value, int type);
    // Whether a Formula value shows a result: every item works one out from the other fields, so a
    // field of formulas is never empty in the grid even when no item holds a formula of its own.
    // A field of text results (textResult) shows its result text, and nothing when that is empty.
    static bool holdsComputedValue(const void* value, bool textResult = false);
    // The items of the collection that hold a value in the field with this text ID; 0 for a field
    // the collection does not have.
    static int itemsHoldingValue(CDataFile* collection, const QString& fieldId);
    // The items that show a value in the field with this text ID which a change to newType does
    // not carry over: converted as the apply converts it (CFieldConversion), the item shows
    // nothing, or only the default of a type that takes nothing from another (a one-star rating,
    // no tags). 0 when the type stays or the collection does not have the field.
    static int itemsLosingValue(CDataFile* collection, const QString& fieldId, int newType);
    // Whether the formula reads the variable of the field with this text ID: "f_" + the ID as a
    // name of its own, not as the start of a longer one (f_price in f_price2).
    static bool formulaUses(const QString& formula, const QString& fieldId);
    // The Formula fields among `fields` (the working copy: a field's formula is the one given
    // there) that the collection holds as such, whose formula, the field's own or an item's own,
    // reads a field of `ids`: a field that goes or changes its type, whose variable then holds
    // something else or nothing. Each as "title (computed for n items)", n being the items whose
    // formula reads one.
    static QStringList describeFormulasUsing(CDataFile* collection, const QVector<CDataFile::sdtype>& fields,
                                             const QStringList& ids, CTranslate* translator);
    // "title (n items hold a value)", for the questions asked before fields go. The field's values
    // are those the collection holds under its text ID.
    static QString describe(CDataFile* collection, const CDataFile::sdtype& field, CTranslate* translator);
    // The same for a field whose type becomes newType: only the values the change drops are
    // counted. Empty when it drops none.
    static QString describeTypeChange(CDataFile* collection, const CDataFile::sdtype& field, int newType,
                                      CTranslate* translator);
};
