#pragma once

#include "datafile.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

// A cell's sort key with the conversions the comparison may need, taken once per sort so that
// sorting a large grid does not convert QVariants in every comparison.
struct CGridSortKey {
    enum Kind { Null, String, Double, Int, Date, StringList, Other };
    // Which conversions to prepare: one bit per Kind that occurs as a left-hand key in the column.
    enum Need { NeedText = 1, NeedNumber = 2, NeedInt = 4, NeedDate = 8, NeedAll = 15 };

    Kind kind = Null;
    QString own;     // the text this key compares with: a string, or a list's first element
    QString text;    // the key converted to text, as another cell's key reads it
    double number = 0;
    qint64 integer = 0;
    QDate date;
    QString display; // the cell's display text

    static CGridSortKey make(const QVariant& key, const QString& display, int needs);
    static int needFor(Kind kind);
};

// The sort order of grid cells: the type of a's key alone decides how both keys are read; a null
// key compares the display texts. Texts compare by UTF-16 code units.
bool gridLessThan(const CGridSortKey& a, const CGridSortKey& b);

// What the item grid shows and sorts by for one item in one grid column. The grid computes them
// whenever a view asks; the column caches rank items by the same keys.
namespace GridKeys {
QString cellText(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column,
                 bool reverseAuthorNames);
QVariant cellSortKey(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column);
CGridSortKey::Kind kindOf(const QVariant& key);

// The first twelve UTF-16 units of a text packed into integers in their order, and where the
// whole text lies in one shared buffer: sorting many texts then reads neither the items nor texts
// scattered over the heap.
struct TextPrefix {
    quint64 word[3] = {0, 0, 0};
    int row = 0;
    int offset = 0;
    int length = 0;
};
TextPrefix textPrefix(const QString& text, int row, QVector<ushort>& arena);
// UTF-16 code unit order, as QString compares.
bool prefixLess(const TextPrefix& a, const TextPrefix& b, const ushort* arena);
} // namespace GridKeys
