/*
 * Checks the predefined collection types that CPredefinedTypes builds into a CDataFile against
 * tables of expected pages, fields, grid columns, value lists and template values written out in
 * the test data. Each test builds a fresh CDataFile with no parent or settings through the build
 * helper, which runs constructBaseFile with the resource images folder. Type 0 serves as the base
 * collection that every other non-template type is compared against, field by field at the same
 * index. The anonymous helpers turn a built document into comparable forms: stored integers in a
 * fixed order, page names, grid titles sorted by grid position, template values as typed pointers
 * or shown texts, and a saved byte image. Further tests cover rebuilding one document several
 * times, the form of unique IDs, the collection picture, a missing images folder, a save and load
 * round trip for every listed type, and whether date columns are wide enough for their text.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "predefinedtypes.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Builds the images path from the ZR_RESOURCES_DIR environment variable with a trailing slash, so
// callers append bare file names such as ctdef.png; when the variable is unset,
// qEnvironmentVariable gives an empty string and the result is just "/images/".
QString imagesFolder()
{
    return qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/images/");
}

// The stored integers of a definition in their stored order, to compare whole definitions.
QVector<int> storedInts(const CDataFile::sdtype& f)
{
    // Positions that other tests index directly: 7 is titleSize, 8 is editorSize and 11 is
    // gridWidth. The header of baseFieldsMatchTheirTable_data calls slots 1, 12 and 15 "int 1",
    // "int 12" and "int 15". Reordering this list would shift every expected vector in
    // templateTypesMatchTheirTable_data and the resize indexes in builtTypeMatchesItsTable.
    return {f.gridPos,     f.fieldClass, f.page,       f.titlePos,  f.editorPos, f.reserved5,
            f.reserved6,   f.titleSize,  f.editorSize, f.reserved9, f.reserved10, f.gridWidth,
            f.gridColumn,  f.fieldCode,  f.cardGroup,  f.cardStyle, f.flags};
}

// Page names in the order the document keeps its forms, used both to check which pages a type
// creates and to check that a loaded file restores them in the same order.
QStringList pageNames(const CDataFile& doc)
{
    QStringList names;
    for (const CDataFile::sentryform& page : doc.doc.forms)
        names << page.name;
    return names;
}

// Titles of the grid columns in column order.
QStringList gridTitles(const CDataFile& doc)
{
    // Only fields with a positive gridPos become columns, and positions need not be contiguous. In
    // the template types, thumb and images have gridPos 0 and no field has position 5, so the
    // Simple Template's grid starts with Item and jumps from ID or Serial (4) to Series (6).
    QVector<const CDataFile::sdtype*> shown;
    for (const CDataFile::sdtype& field : doc.doc.fields)
        if (field.gridPos > 0)
            shown << &field;
    // stable_sort keeps fields that share a grid position in field order, so equal positions still
    // give one fixed title list instead of one that depends on the sort implementation.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const CDataFile::sdtype* a, const CDataFile::sdtype* b) { return a->gridPos < b->gridPos; });
    QStringList titles;
    for (const CDataFile::sdtype* field : shown)
        titles << field->title;
    return titles;
}

// Every test except missingResourcesStillBuild builds through this helper, so all of them read
// images from the same resource folder. A default, empty icon makes the builder use its fallback
// picture, as pictureComesFromIconOrDefault checks. The default title only matters where a test
// reads doc.title back.
void build(CDataFile& doc, int typeId, const QIcon& icon = QIcon(), const QString& title = QStringLiteral("Mine"))
{
    CPredefinedTypes::constructBaseFile(&doc, title, icon, typeId, imagesFolder());
}

const int* intValue(CDataFile& doc, const QString& fieldId)
{
    // indexByFieldID gives a negative index when the built type has no such field. The helper then
    // returns nullptr instead of reading the template item, which lets callers assert absence or
    // presence with one call.
    const int index = doc.indexByFieldID(fieldId);
    // The template item holds one entry per field, in field order, and the entry is cast to const
    // int*. The cast is only meaningful for a field whose entry type stores an int, as quantity
    // does, so callers must choose this helper or textValue to match the field.
    return index < 0 ? nullptr : static_cast<const int*>(doc.doc.templateItem->values.at(index));
}

const QString* textValue(CDataFile& doc, const QString& fieldId)
{
    const int index = doc.indexByFieldID(fieldId);
    // Same lookup as intValue, cast to const QString*; it is used for the stat field, whose
    // starting entry is a status text such as "In collection".
    return index < 0 ? nullptr : static_cast<const QString*>(doc.doc.templateItem->values.at(index));
}

QByteArray saveToBytes(CDataFile& doc, const QString& folder)
{
    QByteArray bytes;
    // The QBuffer writes straight into bytes, so the array holds the whole file image once save
    // returns and no file is written for the collection itself.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    // The stream version must match the one set before load in everyTypeSavesAndLoadsBack, because
    // QDataStream encodes Qt types such as images and strings according to its version.
    out.setVersion(QDataStream::Qt_4_8);
    // The file path is derived from the folder, so two saves into the same folder receive
    // identical arguments and their bytes can be compared. A failed save yields an empty array,
    // which callers treat as failure.
    if (!doc.save(out, folder, folder + QStringLiteral("/mine.zr"), false, true))
        return QByteArray();
    return bytes;
}

// The template item's values compared as the texts the collection shows for them.
QStringList templateTexts(CDataFile& doc)
{
    QStringList texts;
    // fieldToText renders each template entry as the collection shows it. This compares entries of
    // every kind through one string form without casting each to its stored type.
    for (int i = 0; i < doc.doc.fields.size(); ++i)
        texts << doc.fieldToText(doc.doc.templateItem, i, false);
    return texts;
}

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name without the suffix, and
// QtTest runs the plain slot once per row with QFETCH reading the columns.
class TestPredefined : public QObject
{
    Q_OBJECT

private slots:
    void typeListHoldsEveryIdOnceInDialogOrder();
    void builtTypeMatchesItsTable_data();
    void builtTypeMatchesItsTable();
    void baseFieldsMatchTheirTable_data();
    void baseFieldsMatchTheirTable();
    void baseValueLists();
    void templateTypesMatchTheirTable_data();
    void templateTypesMatchTheirTable();
    void listedSpellingsKept_data();
    void listedSpellingsKept();
    void typesWithTheSameChangesAgree_data();
    void typesWithTheSameChangesAgree();
    void rebuildingLeavesOneStructure();
    void uniqueIdsAreLowerHexAndDistinct();
    void pictureComesFromIconOrDefault();
    void missingResourcesStillBuild();
    void dateColumnsFitTheirDates_data();
    void dateColumnsFitTheirDates();
    void everyTypeSavesAndLoadsBack_data();
    void everyTypeSavesAndLoadsBack();
};

// Pins the dialog list of predefined types: each id from 0 to 44 appears exactly once, typeName
// agrees with the name in each entry, and ids outside that range have no name.
void TestPredefined::typeListHoldsEveryIdOnceInDialogOrder()
{
    const QList<CPredefinedTypes::sColTypeNames> list = CPredefinedTypes::typeList();
    QCOMPARE(list.size(), 45);
    QList<int> ids;
    QSet<int> seen;
    for (const CPredefinedTypes::sColTypeNames& entry : list) {
        ids << entry.id;
        seen.insert(entry.id);
        QCOMPARE(entry.name, CPredefinedTypes::typeName(entry.id));
    }
    QCOMPARE(seen.size(), 45);
    // The dialog order puts 44 (Empty Template), 20 and 0 first, then 41. The rest follow in
    // ascending order, except that 12 comes before 10 and 11 and that 42 and 43 close the list
    // after 40.
    const QList<int> order = {44, 20, 0,  41, 1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 10, 11, 13, 14, 15, 16, 17, 18, 19,
                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43};
    QCOMPARE(ids, order);
    QCOMPARE(list.first().name, QStringLiteral("Empty Template"));
    // Ids just outside the valid range on either side, -1 and 45, must give an empty name rather
    // than a neighbouring entry's name or a crash.
    QVERIFY(CPredefinedTypes::typeName(-1).isEmpty());
    QVERIFY(CPredefinedTypes::typeName(45).isEmpty());
}

// Each row names the type and lists, for every field that the type changes (or, for the two
// template types, every field in order): "text ID|title|entry type|value count|first value|last
// value" and, where the type resizes the field, "|title size|editor size". Every field not listed
// must be exactly the field of the base collection.
void TestPredefined::builtTypeMatchesItsTable_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("status");

    // Type 0 changes no field, so its changed list is empty; its row only fixes the field count,
    // page names, grid titles and the template's quantity and status, which every non-template row
    // repeats.
    QTest::newRow("0 Custom") << 0 << QStringLiteral("Custom") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList()
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("1 Watch") << 1 << QStringLiteral("Watch") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "categ|Category|7|11|Antique Watches|Water clock",
            "type|Features|9|7|Alarm|Timer",
            "genre|Type|9|14|Analogue|Water Res. 200m",
            "media|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("2 Wine") << 2 << QStringLiteral("Wine") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Type|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("3 Cars") << 3 << QStringLiteral("Cars") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Engine|7|9|I3|W16",
            "genre|Features|9|7|AWD|ESP",
            "type|Tuning|9|8|Engine|Suspension",
            "categ|Classification|7|23|Microcar (A)|Fullsize heavy duty pickup",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("4 Motorcycles") << 4 << QStringLiteral("Motorcycles") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Engine|7|6|C1|V6",
            "genre|Features|9|3|Auto Tr|ABS",
            "type|Tuning|9|7|Engine|Suspension",
            "categ|Classification|7|6|Cruiser|Moped",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    // Types that rename manufacturer also rename the third grid title, because manufacturer is the
    // base field at grid position 3. Here Insects shows Custom in place of Manufacturer.
    QTest::newRow("5 Insects") << 5 << QStringLiteral("Insects") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
            "manufacturer|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Custom", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("6 Bottles & Cans") << 6 << QStringLiteral("Bottles & Cans") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|6|Ceramic|Wood",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("7 Caps") << 7 << QStringLiteral("Caps") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("8 Cameras") << 8 << QStringLiteral("Cameras") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Media|7|7|8mm|Polaroid",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("9 Antiquariate") << 9 << QStringLiteral("Antiquariate") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|6|Ceramic|Wood",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("10 Cactuses and Succulents") << 10 << QStringLiteral("Cactuses and Succulents") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Family|7|0||",
            "genre|Environment|9|0||",
            "type|Custom|9|0||",
            "categ|Custom|7|0||",
            "manufacturer|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Custom", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("11 Plants") << 11 << QStringLiteral("Plants") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Environment|9|0||",
            "type|Type|9|0||",
            "categ|Family|7|0||",
            "manufacturer|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Custom", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("12 Keys") << 12 << QStringLiteral("Keys") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Type|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("13 Herbarium") << 13 << QStringLiteral("Herbarium") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Type|9|0||",
            "categ|Family|7|0||",
            "manufacturer|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Custom", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("14 Canister") << 14 << QStringLiteral("Canister") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("15 Books") << 15 << QStringLiteral("Books") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Format|7|10|Audio Book|Turtleback",
            "genre|Genre|9|26|Adventure|War",
            "type|Type|9|4|For Dummies|Classic",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("16 Comics") << 16 << QStringLiteral("Comics") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Format|7|10|Audio Book|Turtleback",
            "genre|Genre|9|26|Adventure|War",
            "type|Type|9|4|For Dummies|Classic",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("17 Ducks") << 17 << QStringLiteral("Ducks") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|6|Ceramic|Wood",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("18 Gnomes") << 18 << QStringLiteral("Gnomes") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("19 Rocks & Minerals") << 19 << QStringLiteral("Rocks & Minerals") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
            "categ|Category|7|4|Gemstone|Rock",
            "manufacturer|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Custom", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("20 Models") << 20 << QStringLiteral("Models") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|6|Ceramic|Wood",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
            "categ|Category|7|9|Bus|Truck",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("21 Money") << 21 << QStringLiteral("Money") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "manufacturer|Series|7|0||",
            "categ|Denomination|7|0||",
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Series", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("22 Coins") << 22 << QStringLiteral("Coins") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "manufacturer|Series|7|0||",
            "categ|Denomination|7|0||",
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Series", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("23 Stamps") << 23 << QStringLiteral("Stamps") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "manufacturer|Catalogue Number|7|0||",
            "categ|Type|7|0||",
            "media|Shape|7|4|Rectangular|Pentagonal",
            "genre|Features|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Catalogue Number", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("24 Movies") << 24 << QStringLiteral("Movies") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Media|7|10|CD|VHS",
            "genre|Genre|9|27|Adventure|War",
            "type|Type|9|4|Documentary|For kids",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    // Renaming title renames the second grid column, because title is the base field at grid
    // position 2, so Music's grid shows Album title after Thumbnail.
    QTest::newRow("25 Music") << 25 << QStringLiteral("Music") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Media|7|11|CD|Vinyl",
            "genre|Genre|9|8|Pop|Classic",
            "categ|Artist|7|0||",
            "title|Album title|3|0||",
        }
        << QStringList{"Thumbnail", "Album title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("26 Records") << 26 << QStringLiteral("Records") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Media|7|5|16 inch|5 inch",
            "genre|Genre|9|6|Pop|Classic",
            "categ|Artist|7|0||",
            "title|Title|3|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("27 Glass Marbles") << 27 << QStringLiteral("Glass Marbles") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("28 Medals") << 28 << QStringLiteral("Medals") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|13|Aluminium|Wood",
            "categ|Category|7|0||",
            "genre|Features|9|1|Susp. Ring|Susp. Ring",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("29 Shells") << 29 << QStringLiteral("Shells") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Species|7|5|Bivalves|Cephalopods",
            "categ|Shape|7|0||",
            "genre|Features|9|0||",
            "type|Custom|9|0||",
            "manufacturer|Custom|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Custom", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("30 Autographs") << 30 << QStringLiteral("Autographs") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Media|7|8|Poster|Ball",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
            "categ|Category|7|0||",
            "manufacturer|Person or Group|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Person or Group", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("31 Snow Globes") << 31 << QStringLiteral("Snow Globes") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Custom|7|0||",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("32 Guns") << 32 << QStringLiteral("Guns") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|11|Bronze|Titanium",
            "categ|Category|7|21|Revolver|Breechloader",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("33 Cold weapons") << 33 << QStringLiteral("Cold weapons") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|11|Bronze|Titanium",
            "categ|Category|7|13|Bayonet|Talwar",
            "genre|Handle|9|8|Aluminum|Wood",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("34 Barbie") << 34 << QStringLiteral("Barbie") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|9|Ceramic|Wood",
            "genre|Custom|9|0||",
            "type|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("35 Bears") << 35 << QStringLiteral("Bears") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|9|Ceramic|Wood",
            "type|Type|9|2|Cuddly|Soft",
            "genre|Custom|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("36 Toys") << 36 << QStringLiteral("Toys") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|9|Ceramic|Wood",
            "type|Type|9|2|Cuddly|Soft",
            "genre|Kind of Toy|9|7|Amigurumi|Webkinz",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("37 Painting") << 37 << QStringLiteral("Painting") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Media|7|12|Acrylic|Water miscible oil",
            "type|Style|9|12|Western|Contemporary Art",
            "genre|Idioms|9|9|Allegory|Veduta",
            "categ|Category|7|0||",
            "manufacturer|Author|7|0||",
        }
        << QStringList{"Thumbnail", "Title", "Author", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("38 Clothes and Things") << 38 << QStringLiteral("Clothes and Things") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Type|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("39 Sport Inventory") << 39 << QStringLiteral("Sport Inventory") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|0||",
            "genre|Custom|9|0||",
            "type|Type|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("40 Collectible Cards") << 40 << QStringLiteral("Collectible Cards") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "media|Material|7|5|Paperboard|Plastic",
            "categ|Category|7|10|Artists|Tennis",
            "genre|Custom|9|0||",
            "type|Type|9|0||",
        }
        << QStringList{"Thumbnail", "Title", "Manufacturer", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    // For the two template types, the rows list every field in field order, so the row index is
    // also the expected field index. Their grid lacks Thumbnail and Images because both fields
    // have gridPos 0 here.
    QTest::newRow("41 Simple Template") << 41 << QStringLiteral("Simple Template") << 11
        << QStringList{"Main"}
        << QStringList{
            "title|Item|3|0||",
            "thumb|Thumbnail|11|0||",
            "images|Images|6|0||",
            "manufacturer|Made By|7|0||",
            "categ|Make/Model|7|0||",
            "id|ID or Serial|3|0||",
            "stat|Status|8|6|In collection|Missed",
            "type|Series|7|0||",
            "quantity|Quantity|1|0||",
            "price|Cost|0|0||",
            "notes|Notes|4|0||",
        }
        << QStringList{"Item", "Made By", "Make/Model", "ID or Serial", "Series", "Quantity", "Cost"}
        << 1 << QStringLiteral("In collection");
    // The rarity row has eight parts: a count of 0 with both value slots empty, then 552 and 808
    // as title and editor size. In the x + 256 * y cell encoding these are 40 + 2 * 256 and 40 + 3
    // * 256, widening rarity's base sizes from 18 to 40.
    QTest::newRow("42 Software") << 42 << QStringLiteral("Software") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "manufacturer|Publisher|7|0||",
            "media|Media|7|4|Box|WebStore",
            "id|ID / Barcode|3|0||",
            "rarity|Serial number|3|0|||552|808",
            "categ|Category|7|13|Audio & Multimedia|System Utilities",
            "genre|Platforms|9|9|Win XP 32|Mac OS 10.7",
            "type|Type|9|5|Commercial|Shareware",
            "condition|Version|3|0||",
            "defects|Web Site|4|0||",
        }
        << QStringList{"Thumbnail", "Title", "Publisher", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    QTest::newRow("43 Games") << 43 << QStringLiteral("Games") << 35
        << QStringList{"Main", "Item details", "Add On"}
        << QStringList{
            "manufacturer|Publisher|7|0||",
            "media|Media|7|5|Box|Cartridge",
            "id|ID / Barcode|3|0||",
            "genre|Genre|9|11|Action|Strategy & War",
            "categ|Platforms|7|11|PC|Sega",
            "type|Type|9|2|Commercial|Free",
            "condition|Version|3|0||",
            "defects|Web Site|4|0||",
        }
        << QStringList{"Thumbnail", "Title", "Publisher", "Date", "Status", "Quantity", "Price", "Rating"}
        << 1 << QStringLiteral("In collection");
    // The Empty Template has neither a quantity nor a stat field, so -1 and a null QString tell
    // the test to expect both fields to be absent instead of holding a value.
    QTest::newRow("44 Empty Template") << 44 << QStringLiteral("Empty Template") << 3
        << QStringList{"Main"}
        << QStringList{
            "title|Item|3|0||",
            "thumb|Thumbnail|11|0||",
            "images|Images|6|0||",
        }
        << QStringList{"Item"}
        << -1 << QString();
}

void TestPredefined::builtTypeMatchesItsTable()
{
    QFETCH(int, typeId);
    QFETCH(QString, name);
    QFETCH(int, fieldCount);
    QFETCH(QStringList, pages);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, grid);
    QFETCH(int, quantity);
    QFETCH(QString, status);

    QCOMPARE(CPredefinedTypes::typeName(typeId), name);

    // Type 0 is built separately as the reference. Every other non-template type is compared
    // against it field by field at the same index.
    CDataFile base(nullptr, nullptr, false);
    build(base, 0);
    CDataFile doc(nullptr, nullptr, false);
    // The title is prefixed with "My ", so the check below shows that the given title is stored
    // rather than the type name.
    build(doc, typeId, QIcon(), QStringLiteral("My ") + name);

    QCOMPARE(doc.doc.typeId, typeId);
    QCOMPARE(doc.doc.title, QStringLiteral("My ") + name);
    QCOMPARE(doc.doc.fields.size(), fieldCount);
    QCOMPARE(pageNames(doc), pages);
    QCOMPARE(gridTitles(doc), grid);

    // Ids 41 and 44 are the two template types. Their rows describe whole fields instead of
    // changes to the base, so they skip the base comparison.
    const bool isTemplate = typeId == 41 || typeId == 44;
    QStringList listedIds;
    for (int row = 0; row < changed.size(); ++row) {
        // QString::split keeps empty parts by default, so "media|Custom|7|0||" yields six parts
        // with empty first and last values. Because the count is 0, the value checks below are
        // then skipped.
        const QStringList parts = changed.at(row).split(QLatin1Char('|'));
        const QString fieldId = parts.at(0);
        listedIds << fieldId;
        const int index = doc.indexByFieldID(fieldId);
        QVERIFY2(index >= 0, qPrintable(fieldId));
        // In template rows the listed order is the field order, so the n-th row must name field n.
        if (isTemplate)
            QCOMPARE(index, row);
        const CDataFile::sdtype& field = doc.doc.fields.at(index);
        QCOMPARE(field.title, parts.at(1));
        QCOMPARE(field.type, parts.at(2).toInt());
        QCOMPARE(field.values.size(), parts.at(3).toInt());
        if (!field.values.isEmpty()) {
            QCOMPARE(field.values.first(), parts.at(4));
            QCOMPARE(field.values.last(), parts.at(5));
        }
        if (isTemplate) {
            // Every template field carries static number 100 and group 0; the rest of their
            // integers are checked one by one in templateTypesMatchTheirTable.
            QCOMPARE(field.fieldCode, 100);
            QCOMPARE(field.cardGroup, 0);
            continue;
        }
        // A changed field keeps its place, static number and group; only the listed sizes move.
        QVector<int> expected = storedInts(base.doc.fields.at(index));
        // Only rows with more than six parts resize the field, and slots 7 and 8 of storedInts are
        // titleSize and editorSize. For Software's rarity, the base values 530 and 786 are
        // replaced by 552 and 808 before comparing.
        if (parts.size() > 6) {
            expected[7] = parts.at(6).toInt();
            expected[8] = parts.at(7).toInt();
        }
        QCOMPARE(storedInts(field), expected);
    }

    // Each unlisted field of a non-template type must equal the base field at the same index. This
    // also shows that these types keep the base field order and field ids.
    if (!isTemplate) {
        for (int i = 0; i < doc.doc.fields.size(); ++i) {
            const CDataFile::sdtype& field = doc.doc.fields.at(i);
            const CDataFile::sdtype& standard = base.doc.fields.at(i);
            QCOMPARE(field.fieldID, standard.fieldID);
            // Listed fields were already checked against their row above, including the integers
            // they share with the base.
            if (listedIds.contains(field.fieldID))
                continue;
            QCOMPARE(field.title, standard.title);
            QCOMPARE(field.type, standard.type);
            QCOMPARE(field.values, standard.values);
            QCOMPARE(storedInts(field), storedInts(standard));
        }
    }

    // The template item holds one value of the right kind per field.
    QCOMPARE(doc.doc.templateItem->values.size(), fieldCount);
    // A negative quantity marks a type without that field; otherwise the int entry must exist and
    // hold the expected starting count of 1.
    if (quantity < 0) {
        QCOMPARE(doc.indexByFieldID(QStringLiteral("quantity")), -1);
    } else {
        QVERIFY(intValue(doc, QStringLiteral("quantity")));
        QCOMPARE(*intValue(doc, QStringLiteral("quantity")), quantity);
    }
    // isNull rather than isEmpty tells the Empty Template's QString() apart from a real status
    // text.
    if (status.isNull()) {
        QCOMPARE(doc.indexByFieldID(QStringLiteral("stat")), -1);
    } else {
        QVERIFY(textValue(doc, QStringLiteral("stat")));
        QCOMPARE(*textValue(doc, QStringLiteral("stat")), status);
    }
}

// Columns: title, entry type, page, then title cell x y, title size w h, editor cell x y, editor size
// w h, grid column, grid width, int 1, int 12, int 15, currency, static number, group.
void TestPredefined::baseFieldsMatchTheirTable_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("page");
    QTest::addColumn<QVector<int>>("numbers");

    // The row tag is the field id, which the test reads back through currentDataTag, so renaming a
    // tag changes which field the row checks.
    QTest::newRow("title") << QStringLiteral("Title") << 3 << 1
        << QVector<int>{1, 1, 80, 2, 1, 3, 80, 4, 2, 250, 1, 1, 1, 0, 0, 4};
    QTest::newRow("thumb") << QStringLiteral("Thumbnail") << 11 << 0
        << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 60, 0, 0, 0, 0, 100, 0};
    QTest::newRow("images") << QStringLiteral("Images") << 6 << 1
        << QVector<int>{1, 48, 40, 2, 1, 50, 80, 16, 0, 130, 4, 2, 1, 0, 33, 3};
    QTest::newRow("manufacturer") << QStringLiteral("Manufacturer") << 7 << 1
        << QVector<int>{1, 8, 40, 2, 1, 10, 40, 3, 3, 120, 2, 1, 0, 0, 1, 0};
    QTest::newRow("date") << QStringLiteral("Date") << 2 << 1
        << QVector<int>{43, 8, 18, 2, 43, 10, 18, 3, 4, 60, 2, 1, 0, 0, 2, 0};
    QTest::newRow("id") << QStringLiteral("ID or Serial") << 3 << 1
        << QVector<int>{62, 8, 18, 2, 62, 10, 18, 3, 0, 60, 6, 1, 0, 0, 16, 0};
    QTest::newRow("stat") << QStringLiteral("Status") << 8 << 1
        << QVector<int>{1, 14, 18, 2, 1, 16, 18, 3, 5, 100, 6, 1, 0, 0, 19, 1};
    QTest::newRow("code") << QStringLiteral("BarCode") << 3 << 1
        << QVector<int>{21, 14, 20, 2, 21, 16, 20, 3, 0, 100, 1, 1, 0, 0, 17, 0};
    QTest::newRow("quantity") << QStringLiteral("Quantity") << 1 << 1
        << QVector<int>{1, 20, 12, 2, 1, 22, 12, 3, 6, 60, 3, 1, 0, 0, 9, 0};
    QTest::newRow("price") << QStringLiteral("Price") << 0 << 1
        << QVector<int>{14, 20, 13, 2, 14, 22, 13, 3, 7, 60, 3, 1, 0, 1, 10, 0};
    QTest::newRow("value") << QStringLiteral("Est.Value") << 0 << 1
        << QVector<int>{28, 20, 13, 2, 28, 22, 13, 3, 0, 60, 3, 1, 0, 1, 11, 0};
    QTest::newRow("rating") << QStringLiteral("Rating") << 10 << 1
        << QVector<int>{43, 14, 18, 2, 43, 16, 18, 3, 8, 60, 5, 1, 0, 0, 7, 0};
    QTest::newRow("myrating") << QStringLiteral("My Rating") << 10 << 1
        << QVector<int>{62, 14, 18, 2, 62, 16, 18, 3, 0, 60, 5, 1, 0, 0, 18, 1};
    QTest::newRow("media") << QStringLiteral("Media") << 7 << 1
        << QVector<int>{1, 26, 19, 2, 1, 28, 19, 3, 0, 60, 6, 1, 0, 0, 4, 0};
    QTest::newRow("type") << QStringLiteral("Type") << 9 << 1
        << QVector<int>{1, 31, 20, 2, 1, 33, 20, 14, 0, 60, 6, 1, 0, 0, 6, 0};
    QTest::newRow("genre") << QStringLiteral("Genre") << 9 << 1
        << QVector<int>{22, 26, 19, 2, 22, 28, 19, 19, 0, 60, 6, 1, 0, 0, 5, 0};
    QTest::newRow("rarity") << QStringLiteral("Rarity") << 10 << 1
        << QVector<int>{43, 20, 18, 2, 43, 22, 18, 3, 0, 60, 6, 1, 0, 0, 8, 0};
    QTest::newRow("adate") << QStringLiteral("Date Acquired") << 2 << 1
        << QVector<int>{43, 32, 18, 2, 43, 34, 18, 3, 0, 60, 6, 1, 0, 0, 20, 2};
    QTest::newRow("categ") << QStringLiteral("Category") << 7 << 1
        << QVector<int>{43, 26, 37, 2, 43, 28, 37, 3, 0, 60, 6, 1, 0, 0, 3, 0};
    QTest::newRow("condition") << QStringLiteral("Condition") << 8 << 1
        << QVector<int>{43, 37, 20, 2, 43, 39, 20, 3, 0, 60, 6, 1, 0, 0, 21, 2};
    QTest::newRow("defects") << QStringLiteral("Defects") << 3 << 1
        << QVector<int>{43, 42, 37, 2, 43, 44, 37, 3, 0, 60, 6, 1, 0, 0, 22, 2};
    QTest::newRow("descr") << QStringLiteral("Description") << 4 << 2
        << QVector<int>{1, 1, 80, 2, 1, 3, 80, 16, 0, 60, 1, 3, 0, 0, 23, 2};
    QTest::newRow("country") << QStringLiteral("Country") << 7 << 2
        << QVector<int>{1, 20, 20, 2, 1, 22, 20, 3, 0, 60, 3, 1, 0, 0, 12, 0};
    QTest::newRow("addr") << QStringLiteral("Address") << 3 << 2
        << QVector<int>{22, 20, 59, 2, 22, 22, 59, 3, 0, 60, 2, 1, 0, 0, 24, 2};
    QTest::newRow("size") << QStringLiteral("Size") << 3 << 2
        << QVector<int>{1, 26, 20, 2, 1, 28, 20, 3, 0, 60, 6, 1, 0, 0, 13, 0};
    QTest::newRow("color") << QStringLiteral("Color") << 7 << 2
        << QVector<int>{22, 26, 20, 2, 22, 28, 20, 3, 0, 60, 6, 1, 0, 0, 14, 0};
    QTest::newRow("lang") << QStringLiteral("Language") << 7 << 2
        << QVector<int>{44, 26, 20, 2, 44, 28, 20, 3, 0, 60, 6, 1, 0, 0, 15, 0};
    QTest::newRow("notes") << QStringLiteral("Notes") << 4 << 2
        << QVector<int>{1, 33, 80, 2, 1, 35, 80, 8, 0, 60, 1, 3, 0, 0, 25, 2};
    QTest::newRow("comments") << QStringLiteral("Comments") << 4 << 2
        << QVector<int>{1, 44, 80, 2, 1, 46, 80, 8, 0, 60, 1, 3, 0, 0, 26, 2};
    QTest::newRow("links") << QStringLiteral("Links") << 4 << 2
        << QVector<int>{1, 55, 80, 2, 1, 57, 80, 8, 0, 60, 1, 3, 0, 0, 27, 2};
    QTest::newRow("custom1") << QStringLiteral("Custom field 1") << 3 << 3
        << QVector<int>{1, 1, 80, 2, 1, 3, 80, 3, 0, 60, 2, 1, 0, 0, 28, 2};
    QTest::newRow("custom2") << QStringLiteral("Custom field 2") << 3 << 3
        << QVector<int>{1, 7, 80, 2, 1, 9, 80, 3, 0, 60, 2, 1, 0, 0, 29, 2};
    QTest::newRow("custom3") << QStringLiteral("Custom field 3") << 3 << 3
        << QVector<int>{1, 13, 80, 2, 1, 15, 80, 3, 0, 60, 2, 1, 0, 0, 30, 2};
    QTest::newRow("custom4") << QStringLiteral("Custom field 4") << 3 << 3
        << QVector<int>{1, 19, 80, 2, 1, 21, 80, 3, 0, 60, 2, 1, 0, 0, 31, 2};
    QTest::newRow("custom5") << QStringLiteral("Custom field 5") << 4 << 3
        << QVector<int>{1, 25, 80, 2, 1, 27, 80, 16, 0, 60, 2, 3, 0, 0, 32, 2};
}

void TestPredefined::baseFieldsMatchTheirTable()
{
    QFETCH(QString, title);
    QFETCH(int, type);
    QFETCH(int, page);
    QFETCH(QVector<int>, numbers);
    // currentDataTag returns the row name given to newRow, here a field id such as "title" or
    // "custom5".
    const QString fieldId = QString::fromLatin1(QTest::currentDataTag());

    CDataFile doc(nullptr, nullptr, false);
    build(doc, 0);
    QCOMPARE(doc.doc.fields.size(), 35);
    const int index = doc.indexByFieldID(fieldId);
    QVERIFY(index >= 0);
    const CDataFile::sdtype& field = doc.doc.fields.at(index);
    QCOMPARE(field.title, title);
    QCOMPARE(field.type, type);
    QCOMPARE(field.page, page);
    // Positions and sizes are packed as x + 256 * y. For title, the title cell (1, 1) becomes 257
    // and the title size (80, 2) becomes 592.
    const auto cell = [](int x, int y) { return x + 256 * y; };
    QCOMPARE(field.titlePos, cell(numbers[0], numbers[1]));
    QCOMPARE(field.titleSize, cell(numbers[2], numbers[3]));
    QCOMPARE(field.editorPos, cell(numbers[4], numbers[5]));
    QCOMPARE(field.editorSize, cell(numbers[6], numbers[7]));
    QCOMPARE(field.gridPos, numbers[8]);
    if (type == CDataFile::ET_DATE) // widened to its dates, see dateColumnsFitTheirDates
        QCOMPARE(field.gridWidth, std::max(numbers[9], CDataFile::dateColumnWidth(doc.doc.format.dateFormat, 1.0)));
    else
        QCOMPARE(field.gridWidth, numbers[9]);
    // The header's "int N" names the position N in storedInts: int 1 is fieldClass, int 12 is
    // gridColumn and int 15 is cardStyle, while currency is the flags value.
    QCOMPARE(field.fieldClass, numbers[10]);
    QCOMPARE(field.gridColumn, numbers[11]);
    QCOMPARE(field.cardStyle, numbers[12]);
    QCOMPARE(field.flags, numbers[13]);
    QCOMPARE(field.fieldCode, numbers[14]);
    QCOMPARE(field.cardGroup, numbers[15]);
    // The reserved integers and texts, the grid alignment and props are not in the table, and they
    // must stay at their empty defaults for every base field.
    QCOMPARE(field.reserved5, 0);
    QCOMPARE(field.reserved6, 0);
    QCOMPARE(field.reserved9, 0);
    QCOMPARE(field.reserved10, 0);
    QVERIFY(field.reservedText1.isEmpty());
    QVERIFY(field.reservedText2.isEmpty());
    QCOMPARE(field.gridAlign, quint8(0));
    QVERIFY(field.props.isEmpty());
}

void TestPredefined::baseValueLists()
{
    CDataFile doc(nullptr, nullptr, false);
    build(doc, 0);
    // The lambda indexes without checking for a negative result, so it is only called with ids the
    // base type is known to have.
    const auto values = [&doc](const char* id) { return doc.doc.fields.at(doc.indexByFieldID(QLatin1String(id))).values; };

    QCOMPARE(values("stat"), (QVector<QString>{"In collection", "On loan", "For sale", "Wanted", "On order",
                                                "Missed", "Sold"}));
    QCOMPARE(values("condition"),
             (QVector<QString>{"New", "Almost New", "Slightly used", "Used", "Poor", "Broken"}));
    QCOMPARE(values("color"), (QVector<QString>{"White", "Yellow", "Fuchsia", "Red", "Silver", "Gray", "Olive",
                                                 "Purple", "Maroon", "Aqua", "Lime", "Teal", "Green", "Blue", "Navy",
                                                 "Black"}));

    // The country list is checked by size, uniqueness and order rather than in full. std::sort on
    // QString compares UTF-16 code units, so the stored list must already be in exactly that
    // order.
    const QVector<QString> countries = values("country");
    QCOMPARE(countries.size(), 257);
    QCOMPARE(QSet<QString>(countries.begin(), countries.end()).size(), 257);
    QVector<QString> sorted = countries;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(countries, sorted);
    QCOMPARE(countries.first(), QStringLiteral("Afghanistan"));
    QVERIFY(countries.contains(QStringLiteral("Congo, Democratic Republic of the")));
    QVERIFY(countries.contains(QStringLiteral("Cote d'Ivoire")));
    QCOMPARE(countries.last(), QStringLiteral("Zimbabwe"));

    const QVector<QString> languages = values("lang");
    QCOMPARE(languages.size(), 129);
    QCOMPARE(QSet<QString>(languages.begin(), languages.end()).size(), 129);
    QCOMPARE(languages.first(), QStringLiteral("Afrikaans"));
    QCOMPARE(languages.last(), QStringLiteral("Zulu"));
    // Cantonese must come directly after Mandarin, an order that a plain sort would reverse, so
    // the language list is not checked for sortedness as the countries are.
    QCOMPARE(languages.indexOf(QStringLiteral("Chinese, Cantonese")),
             languages.indexOf(QStringLiteral("Chinese, Mandarin")) + 1);

    // With stat, condition, color, country and lang all non-empty above, a count of five means no
    // other base field carries a value list.
    int withValues = 0;
    for (const CDataFile::sdtype& field : doc.doc.fields)
        withValues += field.values.isEmpty() ? 0 : 1;
    QCOMPARE(withValues, 5);

    // Only the two money fields carry the currency flag.
    QStringList money;
    // Bit 1 of flags is tested, and the result follows field order, so price must come before
    // value.
    for (const CDataFile::sdtype& field : doc.doc.fields)
        if (field.flags & 1)
            money << field.fieldID;
    QCOMPARE(money, (QStringList{"price", "value"}));
}

void TestPredefined::templateTypesMatchTheirTable_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("ints");
    QTest::addColumn<QStringList>("values");

    // Each ints vector is in storedInts order. For title, 257 and 769 are the cells (1, 1) and (1,
    // 3), and 592 and 1104 are the sizes (80, 2) and (80, 4).
    QTest::newRow("title") << QStringLiteral("Item") << 3 << QVector<int>{1, 1, 1, 257, 769, 0, 0, 592, 1104, 0, 0, 250, 1, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("thumb") << QStringLiteral("Thumbnail") << 11 << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("images") << QStringLiteral("Images") << 6 << QVector<int>{0, 4, 1, 12289, 12801, 0, 0, 552, 4176, 0, 0, 130, 2, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("manufacturer") << QStringLiteral("Made By") << 7 << QVector<int>{2, 2, 1, 2049, 2561, 0, 0, 548, 804, 0, 0, 120, 1, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("categ") << QStringLiteral("Make/Model") << 7 << QVector<int>{3, 2, 1, 2088, 2600, 0, 0, 552, 808, 0, 0, 120, 1, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("id") << QStringLiteral("ID or Serial") << 3 << QVector<int>{4, 6, 1, 3624, 4136, 0, 0, 552, 808, 0, 0, 80, 1, 100, 0, 0, 0}
        << QStringList{};
    // The template status list stops at Missed, one entry shorter than the base type's seven
    // statuses, which end with Sold.
    QTest::newRow("stat") << QStringLiteral("Status") << 8 << QVector<int>{0, 6, 1, 6657, 7169, 0, 0, 530, 786, 0, 0, 100, 1, 100, 0, 0, 0}
        << QStringList{"In collection", "On loan", "For sale", "Wanted", "On order", "Missed"};
    QTest::newRow("type") << QStringLiteral("Series") << 7 << QVector<int>{6, 1, 1, 3585, 4097, 0, 0, 548, 804, 0, 0, 100, 1, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("quantity") << QStringLiteral("Quantity") << 1 << QVector<int>{7, 3, 1, 5134, 5646, 0, 0, 525, 781, 0, 0, 60, 1, 100, 0, 0, 0}
        << QStringList{};
    QTest::newRow("price") << QStringLiteral("Cost") << 0 << QVector<int>{8, 3, 1, 5121, 5633, 0, 0, 524, 780, 0, 0, 60, 1, 100, 0, 0, 1}
        << QStringList{};
    QTest::newRow("notes") << QStringLiteral("Notes") << 4 << QVector<int>{0, 1, 1, 8449, 8961, 0, 0, 592, 2128, 0, 0, 60, 3, 100, 0, 0, 0}
        << QStringList{};
}

void TestPredefined::templateTypesMatchTheirTable()
{
    QFETCH(QString, title);
    QFETCH(int, type);
    QFETCH(QVector<int>, ints);
    QFETCH(QStringList, values);
    const QString fieldId = QString::fromLatin1(QTest::currentDataTag());

    // The same row is checked in both template types, because the Empty Template's three fields
    // must be identical to the first three fields of the Simple Template.
    for (int typeId : {41, 44}) {
        CDataFile doc(nullptr, nullptr, false);
        build(doc, typeId);
        const int index = doc.indexByFieldID(fieldId);
        const bool inEmptyTemplate = fieldId == QLatin1String("title") || fieldId == QLatin1String("thumb")
            || fieldId == QLatin1String("images");
        // Type 44 must not contain any field beyond title, thumb and images.
        if (typeId == 44 && !inEmptyTemplate) {
            QCOMPARE(index, -1);
            continue;
        }
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("type %1").arg(typeId)));
        const CDataFile::sdtype& field = doc.doc.fields.at(index);
        QCOMPARE(field.title, title);
        QCOMPARE(field.type, type);
        QCOMPARE(storedInts(field), ints);
        QCOMPARE(field.values, values.toVector());
        QVERIFY(field.reservedText1.isEmpty());
        QVERIFY(field.props.isEmpty());
        // Both template types have a single page, and its icon must load when the resource folder
        // is present.
        QCOMPARE(doc.doc.forms.size(), 1);
        QVERIFY(!doc.doc.forms.first().icon.isNull());
    }
}

void TestPredefined::listedSpellingsKept_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<QString>("value");

    // Each row names a value that must appear verbatim in the type's list, so any edit to the text
    // of these entries is caught here.
    QTest::newRow("Books") << 15 << "genre" << "Coocking";
    QTest::newRow("Comics") << 16 << "genre" << "Coocking";
    QTest::newRow("Movies") << 24 << "genre" << "Coocking";
    QTest::newRow("Cars") << 3 << "categ" << "Covertible (S)";
    QTest::newRow("Painting") << 37 << "media" << "Tempra";
    QTest::newRow("Toys") << 36 << "genre" << "Stuf.Animals";
    QTest::newRow("Cold weapons") << 33 << "genre" << "Inj.m. plastic";
    QTest::newRow("Watch") << 1 << "genre" << "Diving 300+m";
}

void TestPredefined::listedSpellingsKept()
{
    QFETCH(int, typeId);
    QFETCH(QString, fieldId);
    QFETCH(QString, value);
    CDataFile doc(nullptr, nullptr, false);
    build(doc, typeId);
    // QVector::contains compares with QString equality, which is exact and case-sensitive, so only
    // the listed text passes.
    QVERIFY(doc.doc.fields.at(doc.indexByFieldID(fieldId)).values.contains(value));
}

void TestPredefined::typesWithTheSameChangesAgree_data()
{
    QTest::addColumn<QList<int>>("typeIds");
    // Each group lists types whose rows in builtTypeMatchesItsTable_data make the same changes,
    // and the first id serves as the reference for the others.
    QTest::newRow("Books, Comics") << QList<int>{15, 16};
    QTest::newRow("Wine, Keys, Clothes, Sport") << QList<int>{2, 12, 38, 39};
    QTest::newRow("Bottles, Antiquariate, Ducks") << QList<int>{6, 9, 17};
    QTest::newRow("Caps, Canister, Marbles, Globes") << QList<int>{7, 14, 27, 31};
}

void TestPredefined::typesWithTheSameChangesAgree()
{
    QFETCH(QList<int>, typeIds);
    CDataFile first(nullptr, nullptr, false);
    build(first, typeIds.first());
    // Only titles, entry types and value lists are compared here; positions and sizes are covered
    // for each type by builtTypeMatchesItsTable.
    for (int typeId : typeIds) {
        CDataFile other(nullptr, nullptr, false);
        build(other, typeId);
        QCOMPARE(other.doc.fields.size(), first.doc.fields.size());
        for (int i = 0; i < first.doc.fields.size(); ++i) {
            QCOMPARE(other.doc.fields.at(i).title, first.doc.fields.at(i).title);
            QCOMPARE(other.doc.fields.at(i).type, first.doc.fields.at(i).type);
            QCOMPARE(other.doc.fields.at(i).values, first.doc.fields.at(i).values);
        }
    }
}

void TestPredefined::rebuildingLeavesOneStructure()
{
    // A document built once from type 0 is the reference that the repeatedly rebuilt document must
    // match.
    CDataFile fresh(nullptr, nullptr, false);
    build(fresh, 0);

    // Another type first, then the same one twice: neither the earlier type's changes nor a second
    // set of pages, fields or template values may survive.
    CDataFile doc(nullptr, nullptr, false);
    // Building 41 first leaves eleven fields on one page, and building 3 then applies its own
    // field changes. The later type 0 builds must replace both structures.
    build(doc, 41);
    build(doc, 3);
    // The id is captured after the type 3 build so the final check shows that later builds assign
    // a new id.
    const QString firstId = doc.doc.uniqueId;
    build(doc, 0);
    build(doc, 0);

    // Three pages, 35 fields and 35 template entries are the counts of a single type 0 build;
    // leftovers from any earlier build would make them differ.
    QCOMPARE(doc.doc.forms.size(), 3);
    QCOMPARE(doc.doc.fields.size(), 35);
    QCOMPARE(doc.doc.templateItem->values.size(), 35);
    for (int i = 0; i < 35; ++i) {
        QCOMPARE(doc.doc.fields.at(i).title, fresh.doc.fields.at(i).title);
        QCOMPARE(doc.doc.fields.at(i).type, fresh.doc.fields.at(i).type);
        QCOMPARE(doc.doc.fields.at(i).values, fresh.doc.fields.at(i).values);
        QCOMPARE(storedInts(doc.doc.fields.at(i)), storedInts(fresh.doc.fields.at(i)));
    }
    QCOMPARE(doc.doc.typeId, 0);
    QVERIFY(doc.doc.uniqueId != firstId);
}

void TestPredefined::uniqueIdsAreLowerHexAndDistinct()
{
    // The pattern allows lowercase hex without leading zeros, one to eight digits, or a lone 0.
    // Together with the range check below, the value must fit in 31 bits, so 7fffffff passes and
    // 80000000 does not.
    const QRegularExpression form(QStringLiteral("^(0|[1-9a-f][0-9a-f]{0,7})$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = CPredefinedTypes::newUniqueId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        bool ok = false;
        // ok is read after toUInt has set it, since && evaluates left to right; a failed parse
        // returns 0, which alone would pass the range check.
        QVERIFY(id.toUInt(&ok, 16) <= 0x7fffffffu && ok);
        seen.insert(id);
    }
    // Drawn within the same second, so a clock-seeded generator would repeat itself.
    QCOMPARE(seen.size(), 500);

    // Two documents of the same type built one after another must still receive different ids.
    CDataFile first(nullptr, nullptr, false);
    CDataFile second(nullptr, nullptr, false);
    build(first, 15);
    build(second, 15);
    QVERIFY(first.doc.uniqueId != second.doc.uniqueId);
}

void TestPredefined::pictureComesFromIconOrDefault()
{
    CDataFile doc(nullptr, nullptr, false);
    build(doc, 1);
    // ctdef.png in the images folder is the picture expected when no icon is given. Both images
    // are converted to ARGB32 so the comparison ignores their stored pixel formats.
    const QImage fallback(imagesFolder() + QStringLiteral("ctdef.png"));
    QVERIFY(!fallback.isNull());
    QCOMPARE(doc.doc.picture.size(), fallback.size());
    QCOMPARE(doc.doc.picture.convertToFormat(QImage::Format_ARGB32), fallback.convertToFormat(QImage::Format_ARGB32));
    for (const CDataFile::sentryform& page : doc.doc.forms)
        QVERIFY2(!page.icon.isNull(), qPrintable(page.name));

    // A 96 by 96 icon keeps its size, and the colour of the centre pixel at (48, 48) shows that
    // the icon itself became the picture.
    QPixmap chosen(96, 96);
    chosen.fill(QColor(200, 40, 40));
    build(doc, 1, QIcon(chosen));
    QCOMPARE(doc.doc.picture.size(), QSize(96, 96));
    QCOMPARE(QColor(doc.doc.picture.pixel(48, 48)), QColor(200, 40, 40));

    // A larger icon is drawn down to the picture size.
    QPixmap large(300, 200);
    large.fill(Qt::blue);
    build(doc, 1, QIcon(large));
    // Only an upper bound of 96 on each side is checked, so a scaling that keeps the 300 by 200
    // shape (96 by 64) and one that fills the square both pass.
    QVERIFY(doc.doc.picture.width() <= 96 && doc.doc.picture.height() <= 96);
    QVERIFY(!doc.doc.picture.isNull());
}

void TestPredefined::missingResourcesStillBuild()
{
    // The images folder here is an empty temporary directory, so no picture or page icon file can
    // be found. The build must still produce the Empty Template's three fields with a null
    // picture, a null page icon and the empty title given.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    CDataFile doc(nullptr, nullptr, false);
    CPredefinedTypes::constructBaseFile(&doc, QString(), QIcon(), 44, empty.path());
    QVERIFY(doc.doc.picture.isNull());
    QCOMPARE(doc.doc.forms.size(), 1);
    QVERIFY(doc.doc.forms.first().icon.isNull());
    QCOMPARE(doc.doc.fields.size(), 3);
    QVERIFY(doc.doc.title.isEmpty());
}

void TestPredefined::everyTypeSavesAndLoadsBack_data()
{
    QTest::addColumn<int>("typeId");
    // Rows come from typeList itself, so every listed type gets a round trip and the tags read
    // like "44 Empty Template".
    for (const CPredefinedTypes::sColTypeNames& entry : CPredefinedTypes::typeList())
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(entry.id).arg(entry.name))) << entry.id;
}

void TestPredefined::everyTypeSavesAndLoadsBack()
{
    QFETCH(int, typeId);
    // The temporary directory serves as both the folder and the file location for save and load,
    // and it is removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    CDataFile doc(nullptr, nullptr, false);
    build(doc, typeId);
    const QByteArray bytes = saveToBytes(doc, dir.path());
    QVERIFY(!bytes.isEmpty());

    CDataFile loaded(nullptr, nullptr, false);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    // The same stream version as in saveToBytes is set before reading, and load must return 0 for
    // the test to continue.
    QCOMPARE(loaded.load(in, dir.path(), dir.path() + QStringLiteral("/mine.zr"), nullptr), 0);

    QCOMPARE(loaded.doc.title, doc.doc.title);
    QCOMPARE(loaded.doc.uniqueId, doc.doc.uniqueId);
    QCOMPARE(loaded.doc.typeId, typeId);
    // Both pictures are converted to ARGB32 because loading may give the image another pixel
    // format with the same pixels.
    QCOMPARE(loaded.doc.picture.convertToFormat(QImage::Format_ARGB32),
             doc.doc.picture.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(pageNames(loaded), pageNames(doc));
    for (int i = 0; i < doc.doc.forms.size(); ++i)
        QCOMPARE(loaded.doc.forms.at(i).icon.isNull(), doc.doc.forms.at(i).icon.isNull());
    QCOMPARE(loaded.doc.fields.size(), doc.doc.fields.size());
    for (int i = 0; i < doc.doc.fields.size(); ++i) {
        const CDataFile::sdtype& a = doc.doc.fields.at(i);
        const CDataFile::sdtype& b = loaded.doc.fields.at(i);
        QCOMPARE(b.fieldID, a.fieldID);
        QCOMPARE(b.title, a.title);
        QCOMPARE(b.type, a.type);
        QCOMPARE(b.values, a.values);
        QVector<int> expected = storedInts(a);
        // The file format reads a grid width of 0 (the templates' thumbnail) as 32.
        if (expected[11] <= 0)
            expected[11] = 32;
        QCOMPARE(storedInts(b), expected);
    }
    // Template entries are compared as shown text, which covers int, text and other kinds without
    // casting each one.
    QCOMPARE(templateTexts(loaded), templateTexts(doc));

    // Writing the loaded collection again gives the same file, so nothing else was lost.
    for (CDataFile::sdtype& field : doc.doc.fields)
        if (field.gridWidth <= 0)
            field.gridWidth = 32;
    // The original's grid widths of 0 were raised to 32 in place just above, matching the loaded
    // copy. With that one known difference removed, equal bytes from both saves show that no other
    // field, page, id or template value changed in the round trip.
    QCOMPARE(saveToBytes(loaded, dir.path()), saveToBytes(doc, dir.path()));
}

void TestPredefined::dateColumnsFitTheirDates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("scale");
    // Four date orders, each at the normal text size and at 1.5 times that size, give eight rows.
    for (const char* format : {"MM/dd/yyyy", "dd/MM/yyyy", "yyyy/MM/dd", "yyyy/dd/MM"}) {
        QTest::addRow("%s, normal text", format) << QString::fromLatin1(format) << 1.0;
        QTest::addRow("%s, large text", format) << QString::fromLatin1(format) << 1.5;
    }
}

void TestPredefined::dateColumnsFitTheirDates()
{
    QFETCH(QString, format);
    QFETCH(double, scale);
    // The size factor is passed to the document through its settings, and the grid font below is
    // made at the same scale so the measured widths match what the grid draws.
    CAppSettings settings;
    settings.sizeFactor = scale;
    CDataFile doc(nullptr, &settings, false);
    // Books keeps the base date fields, and the widths under test are the ones set when the
    // document is built, before the format is changed below.
    build(doc, 15);
    // The user may pick another format later; every format writes dates of the same length.
    doc.doc.format.dateFormat = format;
    const QFontMetrics metrics(CAppStyle::gridFont(scale));
    int dateColumns = 0;
    for (const CDataFile::sdtype& field : qAsConst(doc.doc.fields)) {
        if (field.type != CDataFile::ET_DATE)
            continue;
        ++dateColumns;
        // The sample dates use many different digits, so the width check does not rest on the
        // advance of a single glyph in a proportional font.
        for (const QDate& date : {QDate(2000, 1, 1), QDate(1988, 12, 28), QDate(2023, 11, 30), QDate(1999, 8, 8)}) {
            const QString text = CDataFile::dateToString(date.year(), date.month(), date.day(), format);
            // The grid writes a cell's text 5 pixels narrower than its column.
            QVERIFY2(metrics.horizontalAdvance(text) <= field.gridWidth - 5,
                     qPrintable(QStringLiteral("%1: %2 in %3 pixels").arg(field.title, text).arg(field.gridWidth)));
        }
    }
    // Exactly two fields of entry type ET_DATE are expected, so a date column that is lost or
    // added fails here instead of passing silently.
    QCOMPARE(dateColumns, 2);
}

QTEST_MAIN(TestPredefined)
#include "tst_predefined.moc"
