#pragma once

// Small in-memory collections for the view tests: one field per entry type, items set by value.

#include "datafile.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QVariant>

namespace ViewsFixture {

using DF = CDataFile;

// One field of a card layout in the given zone, titled and valued in plain 12-point text.
inline DF::layoutBlock cardBlock(const QString& id, int zone)
{
    DF::layoutBlock b;
    b.pos = zone;
    b.fieldID = id;
    b.titleColor = QColor(0x11, 0x22, 0x33);
    b.valueColor = QColor(0x44, 0x55, 0x66);
    b.titleFont = QFont(QStringLiteral("Liberation Sans"), 12);
    b.valueFont = QFont(QStringLiteral("Liberation Sans"), 12);
    b.emptyLine = QStringLiteral("none");
    b.align = QStringLiteral("left");
    b.imageMode = QStringLiteral("hide");
    return b;
}

inline DF::sdtype field(int type, const QString& id, const QString& title = QString())
{
    DF::sdtype f;
    f.type = type;
    f.fieldID = id;
    f.title = title.isEmpty() ? id : title;
    f.gridColumn = 1;
    f.gridPos = 1;
    return f;
}

// Writes a value of the field's type from a QVariant: numbers, texts, int lists (tags), string
// lists (authors), QPointF (location), QImage list (icon thumbnails), {id, name} lists (images).
inline void setValue(DF& df, DF::slinedata* item, int f, const QVariant& v)
{
    void* p = item->values[f];
    switch (df.doc.fields[f].type) {
    case DF::ET_NUMBER:
        *static_cast<double*>(p) = v.toDouble();
        break;
    case DF::ET_INTEGER:
    case DF::ET_DATE:
    case DF::ET_RATING:
    case DF::ET_TIME:
        *static_cast<int*>(p) = v.toInt();
        break;
    case DF::ET_STRING:
    case DF::ET_TEXT:
    case DF::ET_CATEGORY:
    case DF::ET_FIXEDCATEGORY:
        *static_cast<QString*>(p) = v.toString();
        break;
    case DF::ET_TAGS: {
        auto* tags = static_cast<DF::SDTCategorySet*>(p);
        tags->values.clear();
        for (const QVariant& t : v.toList())
            tags->values.append(t.toInt());
        break;
    }
    case DF::ET_AUTHORS:
        static_cast<DF::SDTStringList*>(p)->values = v.toStringList();
        break;
    case DF::ET_FORMULA:
        static_cast<DF::SDTFormula*>(p)->result = v.toDouble();
        break;
    case DF::ET_LOCATION: {
        auto* loc = static_cast<DF::SDTLocation*>(p);
        loc->latitude = v.toPointF().x();
        loc->longitude = v.toPointF().y();
        break;
    }
    case DF::ET_ICON: {
        auto* icon = static_cast<DF::SDTIcon*>(p);
        icon->icons.clear();
        for (const QVariant& i : v.toList())
            icon->icons.append(i.value<QImage>());
        break;
    }
    case DF::ET_IMAGELIST: {
        auto* list = static_cast<DF::SDTImageList*>(p);
        list->images.clear();
        for (const QVariant& i : v.toList()) {
            idNameImg ref;
            ref.id = i.toList().value(0).toInt();
            ref.name = i.toList().value(1).toString();
            list->images.append(ref);
        }
        break;
    }
    default:
        break;
    }
}

// Makes the collection count as open (a folder, a file name and a default-values item), so that
// genLocalData builds its grid-column list.
inline void open(DF& df, const QString& folder = QStringLiteral("/tmp/views-fixture/"))
{
    df.docFolder = folder;
    df.fileName = QStringLiteral("Fixture.zr");
    if (!df.doc.templateItem)
        df.doc.templateItem = new DF::slinedata;
    if (df.doc.templateItem->values.isEmpty())
        df.construcDataLine(df.doc.templateItem);
}

inline DF::slinedata* addItem(DF& df, const QVariantList& values)
{
    auto* item = new DF::slinedata;
    df.construcDataLine(item);
    for (int f = 0; f < values.size() && f < df.doc.fields.size(); ++f) {
        if (values[f].isValid())
            setValue(df, item, f, values[f]);
    }
    df.doc.items.append(item);
    return item;
}

inline int packedDate(int year, int month, int day)
{
    return year * 65536 + month * 256 + day;
}

} // namespace ViewsFixture
