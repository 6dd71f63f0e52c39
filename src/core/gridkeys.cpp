/*
 * Builds what the item grid shows and sorts by for one item in one column, and the structures that
 * make sorting cheap. cellText formats a cell and cellSortKey returns its raw key as a QVariant.
 * CGridSortKey::make turns that key into a struct holding only the conversions that needFor says
 * the column's key kinds require, and gridLessThan then compares those structs without touching
 * QVariants. textPrefix packs texts into a shared arena for prefixLess. The arena pointer handed
 * to prefixLess must be taken after the last textPrefix call, because resizing the arena may move
 * it.
 */
#include "gridkeys.h"

#include <QStringList>

#include <algorithm>

namespace {

const QChar blackStar(0x2605);
// Ratings are a handful of stars; a forged value must not make a text of gigabytes.
const int maxRatingStars = 100;

CGridSortKey::Kind kindOfKey(const QVariant& key)
{
    // The null test comes before the type test, so a null key of any type is Null and is compared
    // by its display text.
    if (key.isNull())
        return CGridSortKey::Null;
    switch (key.userType()) {
    case QMetaType::QString:
        return CGridSortKey::String;
    case QMetaType::Double:
        return CGridSortKey::Double;
    case QMetaType::Int:
        return CGridSortKey::Int;
    case QMetaType::QDate:
        return CGridSortKey::Date;
    case QMetaType::QStringList:
        return CGridSortKey::StringList;
    default:
        return CGridSortKey::Other;
    }
}

// Moves the third word to the front and drops any words after it, e.g. "Anna Maria Smith Jr" gives
// "Smith Anna Maria" and "Anna Smith" gives "Smith Anna". A single word is returned as given,
// without simplifying.
QString rewrittenAuthor(const QString& name)
{
    const QString collapsed = name.simplified();
    const QStringList words = collapsed.split(QLatin1Char(' '));
    if (words.size() >= 3)
        return words[2] + QLatin1Char(' ') + words[0] + QLatin1Char(' ') + words[1];
    if (words.size() == 2)
        return words[1] + QLatin1Char(' ') + words[0];
    return name;
}

// The first author's surname and first given name, from the name's first three words: the same
// as splitting the collapsed name at single spaces, without building the word list for every item
// of a large collection.
QString authorKey(const QStringList& names)
{
    // An empty list keys as one blank. For example, " Anna  Maria Smith" gives "Smith Anna", while
    // a name that is all blanks simplifies to an empty key.
    if (names.isEmpty())
        return QStringLiteral(" ");
    const QString& name = names.first();
    QStringRef words[3];
    int count = 0;
    const int n = name.size();
    int i = 0;
    while (i < n) {
        while (i < n && name.at(i).isSpace())
            ++i;
        const int start = i;
        while (i < n && !name.at(i).isSpace())
            ++i;
        if (i > start) {
            // Words past the third are still counted so that the count decides the form, but they
            // are not kept.
            if (count < 3)
                words[count] = name.midRef(start, i - start);
            ++count;
        }
    }
    if (count >= 3)
        return words[2] + QLatin1Char(' ') + words[0];
    if (count == 2)
        return words[1] + QLatin1Char(' ') + words[0];
    return name.simplified();
}

// Indexes outside the column's value list are skipped, and every name, the last included, is
// followed by "; ".
QString tagsText(const CDataFile::SDTCategorySet* tags, const QVector<QString>& names)
{
    QString text;
    for (int index : tags->values) {
        if (index >= 0 && index < names.size())
            text += names[index] + QStringLiteral("; ");
    }
    return text;
}

} // namespace

CGridSortKey::Kind GridKeys::kindOf(const QVariant& key)
{
    return kindOfKey(key);
}

int CGridSortKey::needFor(Kind kind)
{
    // Null and Other keys compare display texts, so they need no conversion.
    switch (kind) {
    case String:
    case StringList:
        return NeedText;
    case Double:
        return NeedNumber;
    case Int:
        return NeedInt;
    case Date:
        return NeedDate;
    default:
        return 0;
    }
}

CGridSortKey CGridSortKey::make(const QVariant& key, const QString& display, int needs)
{
    CGridSortKey k;
    k.kind = kindOfKey(key);
    k.display = display;
    if (k.kind == String)
        k.text = key.toString();
    else if (k.kind == StringList)
        k.own = key.toStringList().value(0);
    if (k.kind == String)
        k.own = k.text;
    else if (needs & NeedText)
        k.text = key.toString(); // a one-element list converts to its element
    if (needs & NeedNumber)
        k.number = key.toDouble();
    if (needs & NeedInt)
        k.integer = key.toInt();
    if (needs & NeedDate)
        k.date = key.toDate();
    return k;
}

bool gridLessThan(const CGridSortKey& a, const CGridSortKey& b)
{
    switch (a.kind) {
    case CGridSortKey::String:
    case CGridSortKey::StringList:
        // The right-hand key is read through text, so a column whose left-hand keys include text
        // must be made with NeedText for every key. For example, a String "10" against a Double 9
        // compares "10" with "9" and sorts first.
        return a.own < b.text;
    case CGridSortKey::Double:
        return a.number < b.number;
    case CGridSortKey::Int:
        return a.integer < b.integer;
    case CGridSortKey::Date:
        // An invalid date holds the smallest day number and so sorts first.
        return a.date < b.date;
    case CGridSortKey::Null:
    case CGridSortKey::Other:
        break;
    }
    // Null and Other fall through to this display-text comparison.
    return a.display < b.display;
}

QString GridKeys::cellText(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column,
                           bool reverseAuthorNames)
{
    const int f = column.fieldIndex;
    // Both the item's values and the collection's fields are bounds-checked, since the two can
    // differ in length.
    if (!collection || !item || f < 0 || f >= item->values.size() || f >= collection->doc.fields.size())
        return QString();
    const void* v = item->values.at(f);
    if (!v)
        return QString();
    switch (column.type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_FORMULA:
    case CDataFile::ET_LOCATION:
    case CDataFile::ET_TIME:
        // These types reuse the formatted text, including the currency symbol for money fields.
        return collection->fieldToText(item, f, true);
    case CDataFile::ET_DATE:
        return CDataFile::packedDateText(*static_cast<const int*>(v), collection->doc.format.dateFormat);
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return *static_cast<const QString*>(v);
    case CDataFile::ET_TAGS:
        return tagsText(static_cast<const CDataFile::SDTCategorySet*>(v), column.values);
    case CDataFile::ET_RATING: {
        // The cap keeps a forged rating from building an enormous text.
        const int r = qMin(*static_cast<const int*>(v), maxRatingStars);
        return r > 0 ? QString(r, blackStar) : QString();
    }
    case CDataFile::ET_AUTHORS: {
        const QStringList& names = static_cast<const CDataFile::SDTStringList*>(v)->values;
        QStringList shown;
        shown.reserve(names.size());
        for (const QString& name : names)
            shown.append(reverseAuthorNames ? rewrittenAuthor(name) : name);
        return shown.join(QStringLiteral("; ")).simplified();
    }
    default:
        return QString();
    }
}

QVariant GridKeys::cellSortKey(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column)
{
    const int f = column.fieldIndex;
    if (!collection || !item || f < 0 || f >= item->values.size() || f >= collection->doc.fields.size())
        return QVariant();
    const void* v = item->values.at(f);
    if (!v)
        return QVariant();
    switch (column.type) {
    case CDataFile::ET_NUMBER:
        return *static_cast<const double*>(v);
    case CDataFile::ET_DATE: {
        // No date sorts as a missing value does: with the empty dates.
        const int d = *static_cast<const int*>(v);
        // A missing date returns a null QVariant rather than the packed int, so it joins the empty
        // cells.
        return d == CDataFile::noDate ? QVariant() : QVariant(d);
    }
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_RATING:
    case CDataFile::ET_TIME:
        return *static_cast<const int*>(v);
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return *static_cast<const QString*>(v);
    case CDataFile::ET_TAGS:
        return tagsText(static_cast<const CDataFile::SDTCategorySet*>(v), column.values);
    case CDataFile::ET_ICON:
        // Icons give a non-null empty string, so all of them are String keys that compare equal.
        return QStringLiteral("");
    case CDataFile::ET_AUTHORS:
        // A one-element list makes the key a StringList whose own text, and whose converted text,
        // is the author key.
        return QStringList(authorKey(static_cast<const CDataFile::SDTStringList*>(v)->values));
    case CDataFile::ET_FORMULA: {
        const auto* formula = static_cast<const CDataFile::SDTFormula*>(v);
        if (CDataFile::showsTextResult(collection->doc.fields.at(f)))
            return formula->textResult.isNull() ? QStringLiteral("") : formula->textResult;
        return formula->result;
    }
    case CDataFile::ET_LOCATION:
        return collection->fieldToText(item, f, true);
    default:
        return QVariant();
    }
}


GridKeys::TextPrefix GridKeys::textPrefix(const QString& text, int row, QVector<ushort>& arena)
{
    TextPrefix p;
    p.row = row;
    // Four 16-bit units fill one 64-bit word, with the first unit in the high bits. For example,
    // "AB" gives word[0] = 0x0041004200000000; units after the text stay zero.
    const int n = qMin(text.size(), 12);
    const ushort* c = text.utf16();
    for (int i = 0; i < n; ++i)
        p.word[i / 4] |= quint64(c[i]) << (16 * (3 - i % 4));
    p.offset = arena.size();
    p.length = text.size();
    // The whole text is copied, not just the prefix, so ties can be settled from the arena alone.
    arena.resize(p.offset + p.length);
    std::copy(c, c + p.length, arena.data() + p.offset);
    return p;
}

bool GridKeys::prefixLess(const TextPrefix& a, const TextPrefix& b, const ushort* arena)
{
    for (int i = 0; i < 3; ++i) {
        if (a.word[i] != b.word[i])
            return a.word[i] < b.word[i];
    }
    // Equal words mean equal first twelve units, or zero padding matching a real zero unit. The
    // full comparison from the start settles both cases and orders a shorter text first.
    return std::lexicographical_compare(arena + a.offset, arena + a.offset + a.length, arena + b.offset,
                                        arena + b.offset + b.length);
}
