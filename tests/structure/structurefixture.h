#pragma once

// A collection held in memory with one field of every entry type and a few items whose values
// differ, for the structure editor's tests; and value objects made from and read into QVariants,
// so that tables of cases can name values of any type.

#include "../views/viewsfixture.h"

#include "appsettings.h"
#include "datafile.h"
#include "testfolders.h"

#include <QBuffer>
#include <QDataStream>
#include <QPointF>
#include <QVariant>

#include <memory>

namespace StructureFixture {

// Values are written with ViewsFixture::setValue and read back with readValue, by entry type:
// double (0); int (1, 2, 10, 16); QString (3, 4, 7, 8); QVariantList of ints (9); QStringList
// (13); the formula's result, double (14); QPointF(latitude, longitude) (15); a QVariantList of
// (id, name) lists (6).
inline QVariant readValue(int type, const void* value)
{
    if (!value)
        return QVariant();
    switch (type) {
    case CDataFile::ET_NUMBER:
        return *static_cast<const double*>(value);
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_DATE:
    case CDataFile::ET_RATING:
    case CDataFile::ET_TIME:
        return *static_cast<const int*>(value);
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return *static_cast<const QString*>(value);
    case CDataFile::ET_TAGS: {
        QVariantList tags;
        for (int tag : static_cast<const CDataFile::SDTCategorySet*>(value)->values)
            tags << tag;
        return tags;
    }
    case CDataFile::ET_AUTHORS:
        return static_cast<const CDataFile::SDTStringList*>(value)->values;
    case CDataFile::ET_IMAGELIST: {
        QVariantList pictures;
        for (const idNameImg& picture : static_cast<const CDataFile::SDTImageList*>(value)->images)
            pictures << QVariant(QVariantList{picture.id, picture.name});
        return pictures;
    }
    case CDataFile::ET_FORMULA:
        return static_cast<const CDataFile::SDTFormula*>(value)->result;
    case CDataFile::ET_LOCATION: {
        const auto* location = static_cast<const CDataFile::SDTLocation*>(value);
        return QPointF(location->latitude, location->longitude);
    }
    default:
        return QVariant();
    }
}

inline int packedDate(int year, int month, int day)
{
    return day + month * 256 + year * 65536;
}

inline int packedTime(int hour, int minute, int second)
{
    return second + minute * 256 + hour * 65536;
}

// Owns settings and a collection that looks open (file name, folder and template item set)
// without any file on disk.
struct Env {
    ZRTest::TestFolders folders;
    std::unique_ptr<CAppSettings> settings{new CAppSettings};
    std::unique_ptr<CDataFile> file{new CDataFile(nullptr, settings.get(), false)};

    Env()
    {
        file->fileName = QStringLiteral("fixture.zr");
        file->docFolder = folders.path(QStringLiteral("fixture"));
        file->doc.title = QStringLiteral("Fixture");
        file->doc.forms = {{QStringLiteral("Main"), QIcon()}, {QStringLiteral("More"), QIcon()}};
    }

    CDataFile* operator->() const { return file.get(); }

    // A field appended at the end; every item and the template item get the type's default.
    int addField(int type, const QString& id, const QVector<QString>& values = {})
    {
        CDataFile::sdtype field;
        field.type = type;
        field.title = QStringLiteral("Title of ") + id;
        field.fieldID = id;
        field.values = values;
        field.page = 1;
        field.gridColumn = 1;
        // Laid out four to a row, as the editor would place them, so that the boxes on the canvas
        // store back the places they were built from.
        const int n = file->doc.fields.size();
        const int column = (n % 4) * 20;
        const int row = (n / 4) * 6;
        field.titlePos = column | (row << 8);
        field.editorPos = column | ((row + 2) << 8);
        field.titleSize = 16 | (2 << 8);
        field.editorSize = 16 | (3 << 8);
        file->doc.fields.append(field);
        for (CDataFile::slinedata* item : qAsConst(file->doc.items))
            item->values.append(CDataFile::newField(CDataFile::EntryTypes(type)));
        file->doc.templateItem->values.append(CDataFile::newField(CDataFile::EntryTypes(type)));
        return file->doc.fields.size() - 1;
    }

    CDataFile::slinedata* addItem()
    {
        auto* item = new CDataFile::slinedata;
        file->construcDataLine(item);
        file->doc.items.append(item);
        return item;
    }

    void setValue(CDataFile::slinedata* item, int field, const QVariant& v)
    {
        ViewsFixture::setValue(*file, item, field, v);
    }

    QVariant value(CDataFile::slinedata* item, const QString& id) const
    {
        const int field = file->indexByFieldID(id);
        return field < 0 ? QVariant() : readValue(file->doc.fields.at(field).type, item->values.at(field));
    }

    // One field of every entry type that has a value, with three items of differing values.
    void fillEveryType()
    {
        addField(CDataFile::ET_NUMBER, QStringLiteral("num"));
        addField(CDataFile::ET_INTEGER, QStringLiteral("int"));
        addField(CDataFile::ET_DATE, QStringLiteral("date"));
        addField(CDataFile::ET_STRING, QStringLiteral("title"));
        addField(CDataFile::ET_TEXT, QStringLiteral("text"));
        addField(CDataFile::ET_IMAGELIST, QStringLiteral("images"));
        addField(CDataFile::ET_CATEGORY, QStringLiteral("cat"), {QStringLiteral("Red"), QStringLiteral("Blue")});
        addField(CDataFile::ET_FIXEDCATEGORY, QStringLiteral("fixed"), {QStringLiteral("New"), QStringLiteral("Used")});
        addField(CDataFile::ET_TAGS, QStringLiteral("tags"),
                 {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        addField(CDataFile::ET_RATING, QStringLiteral("rating"));
        addField(CDataFile::ET_ICON, QStringLiteral("icon"));
        addField(CDataFile::ET_AUTHORS, QStringLiteral("authors"));
        addField(CDataFile::ET_FORMULA, QStringLiteral("formula"), {QStringLiteral("f_num*2")});
        addField(CDataFile::ET_LOCATION, QStringLiteral("loc"));
        addField(CDataFile::ET_TIME, QStringLiteral("time"));
        file->doc.fields[file->indexByFieldID(QStringLiteral("text"))].page = 2;
        for (int i = 0; i < 3; ++i) {
            CDataFile::slinedata* item = addItem();
            item->staticId = 1000 + i;
            item->lastChange = QDateTime(QDate(2020, 1, 1 + i), QTime(12, 0), Qt::UTC);
            setValue(item, 0, 1.5 + i);
            setValue(item, 1, 10 + i);
            setValue(item, 2, packedDate(2003, 2, 1 + i));
            setValue(item, 3, QStringLiteral("Item %1").arg(i));
            setValue(item, 4, QStringLiteral("Line one\nLine %1").arg(i));
            setValue(item, 6, i % 2 ? QStringLiteral("Red") : QStringLiteral("Blue"));
            setValue(item, 7, QStringLiteral("Used"));
            setValue(item, 8, QVariantList{0, i});
            setValue(item, 9, 1 + i);
            setValue(item, 11, QStringList{QStringLiteral("Ann"), QStringLiteral("Bob %1").arg(i)});
            setValue(item, 12, 3.0 + 2 * i);
            setValue(item, 13, QPointF(48.8566 + i, 2.35222));
            setValue(item, 14, packedTime(9, 5 + i, 30));
        }
    }

    QByteArray saved() const
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        file->save(out, QString(), QString(), false, true);
        return bytes;
    }
};

} // namespace StructureFixture
