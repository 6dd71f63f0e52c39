/*
 * Plain structs describe a collection with its fields, value lines, filters and trailing display
 * settings. write() turns one into the bytes of a chosen version through the Bytes helper, adding
 * each section only when the version reaches the number that brought it in. Every line, the
 * template line included, goes through writeLine, which calls writeValue once per field and lets
 * that field's type pick the encoding. The struct defaults let a caller fill in only what it
 * compares.
 */
#pragma once

// Writes collection files byte by byte from the layout of the ".zr" format, for any stored
// version, without going through the program's writer: the tests compare the writer against
// these bytes and feed the older versions to the loader.

#include "fixturebytes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstring>

namespace Fixture {

// One field definition. type picks how writeValue encodes this field's value in every line, and
// the default 3 stores values as strings. ints is written element by element as i32, thirteen by
// default, so changing its length shifts every byte after it.
struct Field {
    int type = 3;
    QString title;
    QString id;
    QString reserved1;
    QStringList values;
    // gridPos, fieldClass, page, titlePos, editorPos, reserved5, reserved6, titleSize,
    // editorSize, reserved9, reserved10, gridWidth, gridColumn
    QList<int> ints = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0};
    // Written from version 514 together with cardGroup; cardStyle follows from 516, flags and
    // reserved2 from 518, props from 534 and gridAlign, as one byte, from 535.
    int fieldCode = 100;
    int cardGroup = 0;
    int cardStyle = 0;
    int flags = 0;
    QString reserved2;
    QMap<QString, QString> props;
    int gridAlign = 0;
};

// Values by entry type: double (0); int (1, 2, 10, 12, 16); QString (3, 4, 7, 8);
// list of {id, name} (6); list of ints (9); {iconId, stamp} (11); QStringList (13);
// {result, textResult, formula, reservedInt, reservedText} (14); {latitude, longitude} (15).
struct Line {
    // Written ahead of the values only from version 531: lastChange as UTC, then staticId as i64.
    QDateTime lastChange;
    qint64 staticId = 0;
    // Read by field index through value(i), so a missing entry is an invalid QVariant that
    // writeValue writes as 0, an empty string or a zero count.
    QVariantList values;
};

struct Condition {
    int connector = 1;
    int op = 1;
    int field = 0;
    // writeCondition stores it inverted: true is written as 0 and false as 1.
    bool caseSensitive = false;
    QString value;
    // Only one level is written: every nested condition is followed by a zero count, whatever its
    // own nested list holds.
    QList<Condition> nested;
};

struct Filter {
    QString name;
    QList<Condition> conditions;
};

struct Collection {
    QString title;
    QString uniqueId;
    int passwordFlag = 0;
    QString password;
    int typeId = 0;
    int headItemCount = -1; // -1: the number of items
    QStringList diagramSets;
    QStringList cardViewSettings;
    // Written from 528 as a u32 count followed by each design through bytes().
    QList<QByteArray> cardDesigns;
    QMap<QString, QString> options;
    QStringList layoutStrings;
    int currentLayout = 0;
    int imagesPerItem = 1;
    QString reservedCode;
    QSize maxImageSize = QSize(-1, -1);
    bool hideEmptyFields = false;
    QList<Field> fields;
    QStringList pages;
    Line templateLine;
    QList<Line> items;
    QList<Filter> filters;
    int rowHeight = 0;
    QString reservedText;
    int numberFormat = 0;
    int currencyPosition = 0;
    QString currencySymbol;
    QString dateFormat;
    int sortState = 0;
    int categoryField = 0;
};

// Writes one value in the form its entry type calls for; an unlisted type writes nothing, so such
// a field adds no bytes to any line. For type 6 each image writes its id, and its name only from
// 534: {{7, "a"}} at version 533 gives a count of 1 and the id 7, with no string.
inline void writeValue(Bytes& b, int type, const QVariant& v, int version)
{
    switch (type) {
    case 0:
        b.f64(v.toDouble());
        break;
    case 1:
    case 2:
    case 10:
    case 12:
    case 16:
        b.i32(v.toInt());
        break;
    case 3:
    case 4:
    case 7:
    case 8:
        b.str(v.toString());
        break;
    case 6: {
        const QVariantList images = v.toList();
        b.i32(images.size());
        for (const QVariant& image : images) {
            b.i32(image.toList().value(0).toInt());
            if (version >= 534)
                b.str(image.toList().value(1).toString());
        }
        break;
    }
    case 9: {
        const QVariantList tags = v.toList();
        b.i32(tags.size());
        for (const QVariant& tag : tags)
            b.i32(tag.toInt());
        break;
    }
    case 11:
        b.i32(v.toList().value(0).toInt()).i64(v.toList().value(1).toLongLong());
        break;
    case 13: {
        const QStringList names = v.toStringList();
        b.i32(names.size());
        for (const QString& name : names)
            b.str(name);
        break;
    }
    case 14: {
        const QVariantList f = v.toList();
        b.f64(f.value(0).toDouble()).str(f.value(1).toString()).str(f.value(2).toString());
        b.i32(f.value(3).toInt()).str(f.value(4).toString());
        break;
    }
    case 15:
        b.f64(v.toList().value(0).toDouble()).f64(v.toList().value(1).toDouble());
        break;
    default:
        break;
    }
}

// Values follow the collection's field list, not the line's own list: extra values are never
// written and missing ones come out empty.
inline void writeLine(Bytes& b, const Collection& c, const Line& line, int version)
{
    if (version >= 531)
        b.utc(line.lastChange).i64(line.staticId);
    for (int i = 0; i < c.fields.size(); ++i)
        writeValue(b, c.fields.at(i).type, line.values.value(i), version);
}

inline void writeCondition(Bytes& b, const Condition& k)
{
    b.i32(k.connector).i32(k.op).i32(k.field).i32(k.caseSensitive ? 0 : 1).str(k.value);
}

// The whole file as a writer of the given version laid it out.
inline QByteArray write(const Collection& c, int version)
{
    Bytes b;
    b.magic().i32(version);
    b.str(c.title).str(c.uniqueId).i32(c.passwordFlag).str(c.password).i32(c.typeId);
    // The default -1 writes the number of items, so three items give 3; any value from 0 up is
    // written as given, whatever the item list holds.
    b.i32(c.headItemCount >= 0 ? c.headItemCount : c.items.size());
    b.nullImage();
    b.i32(c.fields.size());
    // The header sections are nested, so each one needs all the earlier ones: version 530 writes
    // diagram sets, card view settings, card designs, options, layout strings and the current
    // layout, but neither imagesPerItem nor reservedCode.
    if (version >= 520) {
        b.strings(c.diagramSets);
        if (version >= 521) {
            b.strings(c.cardViewSettings);
            if (version >= 528) {
                b.u32(quint32(c.cardDesigns.size()));
                for (const QByteArray& design : c.cardDesigns)
                    b.bytes(design);
                if (version >= 529) {
                    b.map(c.options);
                    if (version >= 530) {
                        b.strings(c.layoutStrings).i32(c.currentLayout);
                        if (version >= 531) {
                            b.i8(c.imagesPerItem);
                            if (version >= 533)
                                b.str(c.reservedCode);
                        }
                    }
                }
            }
        }
    }
    if (version >= 535)
        b.size(c.maxImageSize).boolean(c.hideEmptyFields);
    for (const Field& f : c.fields) {
        b.i32(f.type).str(f.title).str(f.id).str(f.reserved1).strings(f.values);
        for (int v : f.ints)
            b.i32(v);
        if (version >= 514)
            b.i32(f.fieldCode).i32(f.cardGroup);
        if (version >= 516)
            b.i32(f.cardStyle);
        if (version >= 518)
            b.i32(f.flags).str(f.reserved2);
        if (version >= 534)
            b.map(f.props);
        if (version >= 535)
            b.i8(f.gridAlign);
    }
    b.i32(c.pages.size());
    for (const QString& page : c.pages)
        b.str(page).nullIcon();
    b.i32(c.items.size());
    // Values per line, written as 0 when there are no items; the template line still follows, with
    // one value per field.
    b.i32(c.items.isEmpty() ? 0 : c.fields.size());
    writeLine(b, c, c.templateLine, version);
    for (const Line& line : c.items)
        writeLine(b, c, line, version);
    if (version >= 512) {
        b.i32(c.filters.size());
        for (const Filter& f : c.filters) {
            b.str(f.name).i32(f.conditions.size());
            for (const Condition& k : f.conditions) {
                writeCondition(b, k);
                b.i32(k.nested.size());
                for (const Condition& n : k.nested) {
                    writeCondition(b, n);
                    b.i32(0);
                }
            }
        }
    }
    // The trailing settings follow code order, not version order: from 519 dateFormat comes before
    // the sort state and category field that exist from 516.
    if (version >= 513) {
        b.i32(c.rowHeight).str(c.reservedText);
        if (version >= 515)
            b.i32(c.numberFormat).i32(c.currencyPosition).str(c.currencySymbol);
        if (version >= 519)
            b.str(c.dateFormat);
        if (version >= 516)
            b.i32(c.sortState).i32(c.categoryField);
    }
    return b.data;
}

} // namespace Fixture
