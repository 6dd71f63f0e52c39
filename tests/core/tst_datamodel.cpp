/*
 * Checks the collection data model of CDataFile: defaults after construction, what clearDoc resets
 * and keeps, the value created for each field type, building, copying and freeing items, lookups,
 * grid columns and their order, and the making of static item ids. The helpers in the anonymous
 * namespace build fields and items. openCollection must run before addItem, so that each item gets
 * one value per field and the document no longer counts as empty. Static-id tests reseed qrand and
 * replay its three draws per id to recompute the expected id, so the seed is set right before the
 * call under test. The last tests put a CStorage over TestFolders paths to check picture files,
 * thumbnails and the image counter.
 */
#include "appsettings.h"
#include "datafile.h"
#include "storage.h"
#include "testfolders.h"

#include <QtTest>

#include <algorithm>

using DF = CDataFile;

// The static ids come from qrand by design; the tests replay its draws.
QT_WARNING_DISABLE_DEPRECATED

namespace {

// Sets the title to the id as well, so a field can be found by either and the column-order title
// rules see a non-empty title.
DF::sdtype makeField(int type, const QString& id, int gridColumn = 1)
{
    DF::sdtype f;
    f.type = type;
    f.fieldID = id;
    f.title = id;
    f.gridColumn = gridColumn;
    return f;
}

// A full collection with the given fields, a file name and folder and a default-values item.
void openCollection(DF& df, const QVector<DF::sdtype>& fields)
{
    // Fields are set before construcDataLine, because the default-values item gets one value slot
    // per field at this moment. It also takes item number 0, so real items start at 1.
    df.doc.fields = fields;
    df.fileName = QStringLiteral("books.zr");
    df.docFolder = QStringLiteral("/tmp/books");
    df.construcDataLine(df.doc.templateItem);
}

// The new item gets a value for each field present now and the next item number. The test that
// made it keeps the returned pointer, and the item stays in doc.items.
DF::slinedata* addItem(DF& df)
{
    auto* item = new DF::slinedata;
    df.construcDataLine(item);
    df.doc.items.append(item);
    return item;
}

// Sets only gridPos and title, the two members the column-order cases vary.
DF::snames column(int pos, const QString& title = QString())
{
    DF::snames n;
    n.gridPos = pos;
    n.title = title;
    return n;
}

} // namespace

// QTest runs the slots in declaration order. Each _data slot supplies rows to the slot of the same
// name without the suffix.
class tst_DataModel : public QObject
{
    Q_OBJECT
private slots:
    void newFullInstanceIsEmptyWithDefaults();
    void previewInstanceHasNoTemplateItem();
    void clearDocResetsStoredStateAndKeepsHeader();
    void docEmptinessFollowsFileAndTemplate();
    void newFieldDefaults_data();
    void newFieldDefaults();
    void construcDataLineGivesOneValuePerField();
    void copyDataLineCopiesEveryType();
    void freeDataLineEmptiesValues();
    void lookups();
    void dtypeNames_data();
    void dtypeNames();
    void genLocalDataListsGridAndIconFields();
    void genLocalDataOnEmptyCollection();
    void columnOrder_data();
    void columnOrder();
    void staticIdUsesTimeAndWrapsProduct();
    void staticIdsAssignedFromLastToFirst();
    void staticIdsAreUnique();
    void staticIdsFollowAddsAndRemovals();
    void staticIdDrawRepeatingAnIdIsRefused();
    void fullInstanceStartsInDocumentsFolder();
    void copiedPicturesGetTheirOwnFiles();
    void clearDocForgetsStoredPictures();
};

void tst_DataModel::newFullInstanceIsEmptyWithDefaults()
{
    // A full (non-preview) instance with no storage or settings. It still creates a default-values
    // item, but that item has no values until fields exist.
    DF df(nullptr, nullptr, false);
    QVERIFY(df.isDocEmpty());
    QVERIFY(df.isNewDoc());
    QVERIFY(!df.isOldVersionBD());
    QVERIFY(df.doc.templateItem);
    QVERIFY(df.doc.templateItem->values.isEmpty());
    QVERIFY(!df.doc.templateItem->isTemplate);
    QVERIFY(df.doc.templateItem->lastChange.isNull());
    QCOMPARE(df.doc.format.dateFormat, QStringLiteral("MM/dd/yyyy"));
    QCOMPARE(int(df.doc.imagesPerItem), 1);
    QCOMPARE(int(df.doc.previewQuality), 2);
    QCOMPARE(df.doc.maxImageSize, QSize(-1, -1));
    QCOMPARE(df.local.currentItem, -1);
    QCOMPARE(df.local.filterMode, 0);
    QVERIFY(!df.local.modified);
    QVERIFY(!df.hideEmptyFields);
    QVERIFY(!df.savePending);
    QVERIFY(!df.previewOnly);

    // Defaults of a bare field: type -1 matches no entry type, and gridPos 100 is the value the
    // column comparator sorts by.
    DF::sdtype f;
    QCOMPARE(f.type, -1);
    QCOMPARE(f.gridPos, 100);
    QCOMPARE(f.gridWidth, 80);
    QCOMPARE(f.fieldCode, 100);
    QCOMPARE(f.page, 0);
    QCOMPARE(f.flags, 0);
    QVERIFY(!f.tagSelected);

    DF::sDBFile head;
    QCOMPARE(head.typeId, 0);
    QVERIFY(head.uniqueId.isNull());
    QVERIFY(head.filePath.isNull());

    DF::sPersonInfo person;
    QVERIFY(person.images.images.isEmpty());
    QCOMPARE(person.reservedIndex, -1);
}

void tst_DataModel::previewInstanceHasNoTemplateItem()
{
    int dummy = 0;
    // Non-null pointers are passed so that the null checks below show preview mode drops them,
    // rather than only keeping nulls that were given.
    DF df(reinterpret_cast<CStorage*>(&dummy), reinterpret_cast<CAppSettings*>(&dummy), true);
    QVERIFY(df.previewOnly);
    QVERIFY(!df.storage);
    QVERIFY(!df.settings);
    QVERIFY(!df.doc.templateItem);
    QVERIFY(df.isDocEmpty());
    // Clearing a preview instance must not touch a store it does not have.
    df.doc.fields = {makeField(DF::ET_STRING, QStringLiteral("title"))};
    // clearDoc still empties the fields here, although preview mode has no storage and no
    // default-values item.
    df.clearDoc();
    QVERIFY(df.doc.fields.isEmpty());
}

void tst_DataModel::clearDocResetsStoredStateAndKeepsHeader()
{
    DF df(nullptr, nullptr, false);
    // Kept so the test can show that clearDoc reuses the same default-values item instead of
    // making a new one.
    DF::slinedata* const templateItem = df.doc.templateItem;
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title")),
                        makeField(DF::ET_IMAGELIST, QStringLiteral("images")),
                        makeField(DF::ET_FORMULA, QStringLiteral("total"))});
    addItem(df);
    addItem(df);
    df.doc.title = QStringLiteral("Books");
    df.doc.uniqueId = QStringLiteral("1a2b");
    df.doc.picture = QImage(4, 4, QImage::Format_RGB32);
    df.doc.format.dateFormat = QStringLiteral("dd/MM/yyyy");
    df.doc.format.currencySymbol = QStringLiteral("EUR");
    df.doc.format.currencyPosition = 2;
    df.doc.format.numberFormat = 1;
    df.doc.options.insert(QStringLiteral("StyleID"), QStringLiteral("3"));
    df.doc.filters.append(DF::sFilter());
    df.doc.forms.append(DF::sentryform());
    df.doc.persons.append(DF::sPersonInfo());
    df.doc.passwordFlag = 1;
    df.doc.password = QStringLiteral("x");
    df.doc.rowHeight = 64;
    df.doc.sortState = 65536 + 2;
    df.doc.categoryField = 3;
    df.doc.tagFilterOn = true;
    df.doc.diagramSets << QStringLiteral("d");
    df.doc.cardViewSettings << QStringLiteral("-1");
    df.doc.cardDesigns << QByteArray("x");
    df.doc.layoutStrings << QStringLiteral("Default&");
    df.doc.currentLayout = 2;
    df.doc.imagesPerItem = 3;
    df.doc.previewQuality = 3;
    df.local.modified.set();
    df.local.filterMode = 2;
    df.local.previousFilterMode = 1;

    // Every member set above is either kept or reset. The checks split into the kept group first
    // and the reset group after.
    df.clearDoc();

    // Kept by clearDoc: title, unique id, picture, date format, preview quality and the
    // default-values item itself, whose values are freed.
    QCOMPARE(df.doc.title, QStringLiteral("Books"));
    QCOMPARE(df.doc.uniqueId, QStringLiteral("1a2b"));
    QVERIFY(!df.doc.picture.isNull());
    QCOMPARE(df.doc.format.dateFormat, QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(int(df.doc.previewQuality), 3);
    QCOMPARE(df.doc.templateItem, templateItem);
    QVERIFY(df.doc.templateItem->values.isEmpty());

    // Reset by clearDoc: everything else, including file name and folder, so the document counts
    // as empty afterwards. imagesPerItem goes back to its constructor default of 1, not to 0.
    QVERIFY(df.doc.format.currencySymbol.isEmpty());
    QCOMPARE(df.doc.format.currencyPosition, 0);
    QCOMPARE(df.doc.format.numberFormat, 0);
    QVERIFY(df.doc.options.isEmpty());
    QVERIFY(df.doc.items.isEmpty());
    QVERIFY(df.doc.fields.isEmpty());
    QVERIFY(df.doc.filters.isEmpty());
    QVERIFY(df.doc.forms.isEmpty());
    QVERIFY(df.doc.persons.isEmpty());
    QCOMPARE(df.doc.passwordFlag, 0);
    QVERIFY(df.doc.password.isEmpty());
    QCOMPARE(df.doc.rowHeight, 0);
    QCOMPARE(df.doc.sortState, 0);
    QCOMPARE(df.doc.categoryField, 0);
    QVERIFY(!df.doc.tagFilterOn);
    QVERIFY(df.doc.diagramSets.isEmpty());
    QVERIFY(df.doc.cardViewSettings.isEmpty());
    QVERIFY(df.doc.cardDesigns.isEmpty());
    QVERIFY(df.doc.layoutStrings.isEmpty());
    QCOMPARE(df.doc.currentLayout, 0);
    QCOMPARE(int(df.doc.imagesPerItem), 1);
    QCOMPARE(df.doc.nextItemNumber, 0);
    QVERIFY(df.fileName.isEmpty());
    QVERIFY(df.docFolder.isEmpty());
    QVERIFY(!df.local.modified);
    QCOMPARE(df.local.filterMode, 0);
    QCOMPARE(df.local.previousFilterMode, 0);
    QVERIFY(df.isDocEmpty());
}

void tst_DataModel::docEmptinessFollowsFileAndTemplate()
{
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title"))});
    // With a file name, a folder and a default-values item that holds values, the document is not
    // empty. It is still new until it has an item.
    QVERIFY(!df.isDocEmpty());
    QVERIFY(df.isNewDoc());
    addItem(df);
    QVERIFY(!df.isNewDoc());

    // Clearing the folder alone makes the document empty again. So does freeing the default-values
    // item's values while the folder is set.
    df.docFolder.clear();
    QVERIFY(df.isDocEmpty());
    df.docFolder = QStringLiteral("/x");
    df.freeDataLine(df.doc.templateItem);
    QVERIFY(df.isDocEmpty());
}

void tst_DataModel::newFieldDefaults_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("number") << int(DF::ET_NUMBER);
    QTest::newRow("integer") << int(DF::ET_INTEGER);
    QTest::newRow("date") << int(DF::ET_DATE);
    QTest::newRow("string") << int(DF::ET_STRING);
    QTest::newRow("text") << int(DF::ET_TEXT);
    // Types 5, 12, 17 and -1 have no enumerator used here. 5, 17 and -1 fall to the default branch
    // below and must give null, and 12 gives an int.
    QTest::newRow("type 5") << 5;
    QTest::newRow("image list") << int(DF::ET_IMAGELIST);
    QTest::newRow("category") << int(DF::ET_CATEGORY);
    QTest::newRow("fixed category") << int(DF::ET_FIXEDCATEGORY);
    QTest::newRow("tags") << int(DF::ET_TAGS);
    QTest::newRow("rating") << int(DF::ET_RATING);
    QTest::newRow("icon") << int(DF::ET_ICON);
    QTest::newRow("type 12") << 12;
    QTest::newRow("authors") << int(DF::ET_AUTHORS);
    QTest::newRow("formula") << int(DF::ET_FORMULA);
    QTest::newRow("location") << int(DF::ET_LOCATION);
    QTest::newRow("time") << int(DF::ET_TIME);
    QTest::newRow("unknown 17") << 17;
    QTest::newRow("unknown -1") << -1;
}

void tst_DataModel::newFieldDefaults()
{
    QFETCH(int, type);
    // newField returns a heap value whose C++ type depends on the entry type, so the cast in each
    // branch must match the type used to create it.
    void* v = DF::newField(DF::EntryTypes(type));
    switch (type) {
    case DF::ET_NUMBER:
        QCOMPARE(*static_cast<double*>(v), 0.0);
        break;
    case DF::ET_INTEGER:
    case DF::ET_TIME:
        QCOMPARE(*static_cast<int*>(v), 0);
        break;
    case DF::ET_DATE:
        // The default date packs year, month and day as year*65536 + month*256 + day, so 1 January
        // 2000 is 131072000 + 256 + 1 = 131072257.
        QCOMPARE(*static_cast<int*>(v), 2000 * 65536 + 1 * 256 + 1);
        break;
    case DF::ET_RATING:
        QCOMPARE(*static_cast<int*>(v), 1);
        break;
    case 12:
        QCOMPARE(*static_cast<int*>(v), -1);
        break;
    case DF::ET_STRING:
    case DF::ET_TEXT:
    case DF::ET_CATEGORY:
    case DF::ET_FIXEDCATEGORY:
        QVERIFY(static_cast<QString*>(v)->isEmpty());
        // String-like values start empty but not null, so code that tells a null QString apart
        // treats them as set.
        QVERIFY(!static_cast<QString*>(v)->isNull());
        break;
    case DF::ET_IMAGELIST:
        QVERIFY(static_cast<DF::SDTImageList*>(v)->images.isEmpty());
        break;
    case DF::ET_TAGS:
        QVERIFY(static_cast<DF::SDTCategorySet*>(v)->values.isEmpty());
        break;
    case DF::ET_ICON: {
        auto* icon = static_cast<DF::SDTIcon*>(v);
        QCOMPARE(icon->iconId, 0);
        QCOMPARE(icon->stamp, qint64(0));
        QVERIFY(icon->icons.isEmpty());
        break;
    }
    case DF::ET_AUTHORS:
        QVERIFY(static_cast<DF::SDTStringList*>(v)->values.isEmpty());
        break;
    case DF::ET_FORMULA: {
        auto* f = static_cast<DF::SDTFormula*>(v);
        QCOMPARE(f->result, 0.0);
        QVERIFY(f->formula.isEmpty() && f->textResult.isEmpty() && f->reservedText.isEmpty());
        QCOMPARE(f->reservedInt, 0);
        break;
    }
    case DF::ET_LOCATION:
        QCOMPARE(static_cast<DF::SDTLocation*>(v)->latitude, 0.0);
        QCOMPARE(static_cast<DF::SDTLocation*>(v)->longitude, 0.0);
        break;
    // Every type without a case above, including 5, 17 and -1, must give a null pointer.
    default:
        QVERIFY(!v);
        break;
    }
    // Freed by the same type; under the address sanitizer a mismatch shows as an error here.
    DF::deleteField(v, DF::EntryTypes(type));
    // deleteField must accept a null pointer for any type. Null slots occur for types without a
    // value.
    DF::deleteField(nullptr, DF::EntryTypes(type));
}

void tst_DataModel::construcDataLineGivesOneValuePerField()
{
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title")), makeField(5, QStringLiteral("gap")),
                        makeField(DF::ET_RATING, QStringLiteral("rating"))});
    // The default-values item was built first in openCollection and took number 0.
    QCOMPARE(df.doc.nextItemNumber, 1); // the default-values item took 0

    // Taken before the item is made. The -1 ms margin below covers the same millisecond rounding
    // either way.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    DF::slinedata* item = addItem(df);
    QCOMPARE(item->values.size(), 3);
    // Type 5 makes no value, so its slot exists but holds null. The slot count still equals the
    // field count.
    QVERIFY(!item->values[1]);
    QCOMPARE(*static_cast<int*>(item->values[2]), 1);
    QCOMPARE(item->number, 1);
    // construcDataLine leaves the static id at 0. Ids are given later by OnChectDBToUStaticID.
    QCOMPARE(item->staticId, qint64(0));
    QCOMPARE(item->lastChange.timeSpec(), Qt::UTC);
    QVERIFY(item->lastChange >= before.addMSecs(-1));
    QVERIFY(item->lastChange <= QDateTime::currentDateTimeUtc());
    QCOMPARE(df.doc.nextItemNumber, 2);
    QCOMPARE(addItem(df)->number, 2);
}

void tst_DataModel::copyDataLineCopiesEveryType()
{
    DF df(nullptr, nullptr, false);
    // One field of most value-carrying types, plus a type-5 field whose slot stays null in both
    // items.
    openCollection(df, {makeField(DF::ET_NUMBER, QStringLiteral("n")), makeField(DF::ET_DATE, QStringLiteral("d")),
                        makeField(DF::ET_STRING, QStringLiteral("s")), makeField(DF::ET_TAGS, QStringLiteral("t")),
                        makeField(DF::ET_AUTHORS, QStringLiteral("a")), makeField(DF::ET_FORMULA, QStringLiteral("f")),
                        makeField(DF::ET_LOCATION, QStringLiteral("l")), makeField(DF::ET_ICON, QStringLiteral("i")),
                        makeField(DF::ET_TIME, QStringLiteral("tm")), makeField(5, QStringLiteral("gap"))});
    DF::slinedata* from = addItem(df);
    DF::slinedata* to = addItem(df);
    from->staticId = 77;
    *static_cast<double*>(from->values[0]) = 2.5;
    *static_cast<int*>(from->values[1]) = 2005 * 65536 + 3 * 256 + 15;
    *static_cast<QString*>(from->values[2]) = QStringLiteral("Dune");
    static_cast<DF::SDTCategorySet*>(from->values[3])->values = {2, 0};
    static_cast<DF::SDTStringList*>(from->values[4])->values = QStringList{QStringLiteral("Frank Herbert")};
    *static_cast<DF::SDTFormula*>(from->values[5]) = DF::SDTFormula{3.5, QStringLiteral("t"), QStringLiteral("1+1"), 7,
                                                                     QStringLiteral("r")};
    *static_cast<DF::SDTLocation*>(from->values[6]) = DF::SDTLocation{48.8566, 2.3522};
    auto* icon = static_cast<DF::SDTIcon*>(from->values[7]);
    icon->iconId = 9;
    icon->stamp = 1234;
    icon->icons.append(QImage(2, 2, QImage::Format_RGB32));
    *static_cast<int*>(from->values[8]) = 14 * 65536 + 5 * 256 + 30;

    // Values are copied slot by slot with the field types of the collection, so both items must
    // have been built against the same fields.
    df.copyDataLine(from, to);

    QCOMPARE(*static_cast<double*>(to->values[0]), 2.5);
    QCOMPARE(*static_cast<int*>(to->values[1]), 2005 * 65536 + 3 * 256 + 15);
    QCOMPARE(*static_cast<QString*>(to->values[2]), QStringLiteral("Dune"));
    QCOMPARE(static_cast<DF::SDTCategorySet*>(to->values[3])->values, (QList<int>{2, 0}));
    QCOMPARE(static_cast<DF::SDTStringList*>(to->values[4])->values, QStringList{QStringLiteral("Frank Herbert")});
    auto* f = static_cast<DF::SDTFormula*>(to->values[5]);
    QCOMPARE(f->result, 3.5);
    QCOMPARE(f->textResult, QStringLiteral("t"));
    QCOMPARE(f->formula, QStringLiteral("1+1"));
    QCOMPARE(f->reservedInt, 7);
    QCOMPARE(f->reservedText, QStringLiteral("r"));
    QCOMPARE(static_cast<DF::SDTLocation*>(to->values[6])->latitude, 48.8566);
    QCOMPARE(static_cast<DF::SDTLocation*>(to->values[6])->longitude, 2.3522);
    auto* toIcon = static_cast<DF::SDTIcon*>(to->values[7]);
    QCOMPARE(toIcon->iconId, 9);
    QCOMPARE(toIcon->stamp, qint64(1234));
    QCOMPARE(toIcon->icons.size(), 1);
    QCOMPARE(*static_cast<int*>(to->values[8]), 14 * 65536 + 5 * 256 + 30);
    QVERIFY(!to->values[9]);
    // The copy stays its own item.
    QCOMPARE(to->staticId, qint64(0));
    QCOMPARE(to->number, 2);
    // Deep copy: changing the source afterwards leaves the copy alone.
    static_cast<QString*>(from->values[2])->append(QStringLiteral(" II"));
    QCOMPARE(*static_cast<QString*>(to->values[2]), QStringLiteral("Dune"));

    // A target with an empty slot (as a mass edit leaves one) takes every other value.
    DF::slinedata* holed = addItem(df);
    DF::deleteField(holed->values[2], DF::ET_STRING);
    holed->values[2] = nullptr;
    df.copyDataLine(from, holed);
    // A null slot in the target stays null: copyDataLine fills only slots that already hold a
    // value, and the other slots still get their values.
    QVERIFY(!holed->values[2]);
    QCOMPARE(*static_cast<double*>(holed->values[0]), 2.5);
    QCOMPARE(static_cast<DF::SDTCategorySet*>(holed->values[3])->values, (QList<int>{2, 0}));
    QCOMPARE(*static_cast<int*>(holed->values[8]), 14 * 65536 + 5 * 256 + 30);
}

void tst_DataModel::freeDataLineEmptiesValues()
{
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_AUTHORS, QStringLiteral("a")), makeField(DF::ET_FORMULA, QStringLiteral("f"))});
    DF::slinedata item;
    // A stack item works as well, because construcDataLine only fills the given line.
    df.construcDataLine(&item);
    QCOMPARE(item.values.size(), 2);
    // freeDataLine frees each value by its field type and leaves an empty list, not a list of
    // nulls.
    df.freeDataLine(&item);
    QVERIFY(item.values.isEmpty());
    // A second call on the emptied item must do nothing, because there are no slots left to free.
    df.freeDataLine(&item);
}

void tst_DataModel::lookups()
{
    DF df(nullptr, nullptr, false);
    // Both lookups give -1 before any items or fields exist.
    QCOMPARE(df.getIndex(0), -1);
    QCOMPARE(df.indexByFieldID(QStringLiteral("title")), -1);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title")), makeField(DF::ET_RATING, QStringLiteral("rating")),
                        makeField(DF::ET_STRING, QStringLiteral("title"))});
    addItem(df);
    addItem(df);
    // getIndex looks up an item number, not a position: items numbered 1 and 2 sit at positions 0
    // and 1, so number 2 gives 1. An unknown number gives -1.
    QCOMPARE(df.getIndex(2), 1);
    QCOMPARE(df.getIndex(99), -1);
    // With "title" at positions 0 and 2, the first match wins, and the match is case-sensitive.
    QCOMPARE(df.indexByFieldID(QStringLiteral("title")), 0);
    QCOMPARE(df.indexByFieldID(QStringLiteral("Title")), -1);
    QCOMPARE(df.indexByFieldID(QStringLiteral("rating")), 1);
    QVector<DF::sdtype> copy = df.doc.fields;
    copy.removeFirst();
    // The static overload searches any field vector. With the first field removed, the second
    // "title" is now at position 1.
    QCOMPARE(DF::indexByFieldID(&copy, QStringLiteral("title")), 1);
    QCOMPARE(df.indexByFieldType(DF::ET_RATING), 1);
    QCOMPARE(df.indexByFieldType(DF::ET_DATE), -1);
}

void tst_DataModel::dtypeNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    const char* names[] = {"Number", "Integer", "Date", "String", "Text", "-", "Image List", "Category",
                           "Fixed Category", "Tags", "Rating", "Icon", "-", "Authors", "Formula", "Location", "Time"};
    // Names run in type order 0 to 16. Types 5 and 12, and anything out of range, give "-".
    for (int i = 0; i < 17; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i << QString::fromLatin1(names[i]);
    QTest::newRow("17") << 17 << QStringLiteral("-");
    QTest::newRow("-1") << -1 << QStringLiteral("-");
}

void tst_DataModel::dtypeNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(DF::dtypeName(DF::EntryTypes(type)), name);
}

void tst_DataModel::genLocalDataListsGridAndIconFields()
{
    DF df(nullptr, nullptr, false);
    DF::sdtype first = makeField(DF::ET_STRING, QStringLiteral("title"), 1);
    first.gridPos = 3;
    first.gridWidth = 120;
    first.reservedText1 = QStringLiteral("r");
    first.values = {QStringLiteral("a")};
    // Grid column values 1, 2, 0, 0. Only title and thumb become columns: the image list is left
    // out although it has a grid column, and the icon field is listed although its grid column is
    // 0.
    openCollection(df, {first, makeField(DF::ET_IMAGELIST, QStringLiteral("images"), 2),
                        makeField(DF::ET_TEXT, QStringLiteral("notes"), 0), makeField(DF::ET_ICON, QStringLiteral("thumb"), 0)});
    df.doc.picture = QImage(64, 32, QImage::Format_RGB32);
    // Set to a real index so the test can show genLocalData resets it.
    df.local.currentItem = 4;

    df.genLocalData();

    QCOMPARE(df.local.currentItem, -1);
    // The 64x32 document picture is reduced to a 16x16 small picture.
    QCOMPARE(df.local.smallPicture.size(), QSize(16, 16));
    QCOMPARE(df.local.columns.size(), 2);
    const DF::snames& c0 = df.local.columns[0];
    QCOMPARE(c0.fieldID, QStringLiteral("title"));
    // fieldIndex records the position in doc.fields, so thumb at position 3 keeps 3 although it is
    // the second column.
    QCOMPARE(c0.fieldIndex, 0);
    QCOMPARE(c0.gridPos, 3);
    QCOMPARE(c0.gridWidth, 120);
    QCOMPARE(c0.reservedText1, QStringLiteral("r"));
    QCOMPARE(c0.values, QVector<QString>{QStringLiteral("a")});
    QCOMPARE(c0.type, int(DF::ET_STRING));
    QCOMPARE(c0.gridColumn, 1);
    QCOMPARE(df.local.columns[1].fieldID, QStringLiteral("thumb"));
    QCOMPARE(df.local.columns[1].fieldIndex, 3);
}

void tst_DataModel::genLocalDataOnEmptyCollection()
{
    DF df(nullptr, nullptr, false);
    // No openCollection: there is no file name or folder, so the document counts as empty even
    // though it has a field and a picture.
    df.doc.fields = {makeField(DF::ET_STRING, QStringLiteral("title"))};
    df.doc.picture = QImage(64, 32, QImage::Format_RGB32);
    df.local.columns.append(DF::snames());
    df.local.smallPicture = QImage(4, 4, QImage::Format_RGB32);
    // On an empty document genLocalData drops the old column and small picture and builds none.
    df.genLocalData();
    QVERIFY(df.local.columns.isEmpty());
    QVERIFY(df.local.smallPicture.isNull());
    QCOMPARE(df.local.currentItem, -1);
}

void tst_DataModel::columnOrder_data()
{
    QTest::addColumn<int>("posA");
    QTest::addColumn<QString>("titleA");
    QTest::addColumn<int>("posB");
    QTest::addColumn<QString>("titleB");
    QTest::addColumn<bool>("aFirst");
    // A positive gridPos comes before gridPos 0, which the row names call hidden.
    QTest::newRow("shown before hidden") << 3 << "" << 0 << "" << true;
    QTest::newRow("hidden after shown") << 0 << "" << 3 << "" << false;
    QTest::newRow("ascending position") << 2 << "" << 5 << "" << true;
    // Equal positions give false both ways, so the comparator is a strict weak ordering fit for
    // std::sort.
    QTest::newRow("same position equivalent") << 5 << "" << 5 << "" << false;
    QTest::newRow("hidden by title") << 0 << "Date" << 0 << "Price" << true;
    QTest::newRow("hidden by title, reversed") << 0 << "Price" << 0 << "Date" << false;
    // Two hidden columns are ordered by title, compared by UTF-16 code unit with no case folding:
    // 'Z' (0x5A) is below 'a' (0x61), so "Zebra" comes first.
    QTest::newRow("hidden titles by code unit") << 0 << "Zebra" << 0 << "apple" << true;
}

void tst_DataModel::columnOrder()
{
    QFETCH(int, posA);
    QFETCH(QString, titleA);
    QFETCH(int, posB);
    QFETCH(QString, titleB);
    QFETCH(bool, aFirst);
    // Returns true when the first column goes before the second.
    QCOMPARE(DF::snamessortbylp(column(posA, titleA), column(posB, titleB)), aFirst);
}

void tst_DataModel::staticIdUsesTimeAndWrapsProduct()
{
    // The same seed gives the same three draws, so the id can be recomputed here.
    for (int m : {0, -5, 2, 7}) {
        // Reseeding gives OnGenerateStaticID the same three qrand draws that are replayed below.
        qsrand(4242);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 id = DF::OnGenerateStaticID(m);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        qsrand(4242);
        const quint32 a = quint32(qrand()), b = quint32(qrand()), c = quint32(qrand());
        // A multiplier of 0 or less is replaced by 2. So -5 and 0 both use 2, while 2 and 7 are
        // used as given.
        const quint32 mult = m <= 0 ? 2u : quint32(m);
        // The product wraps in 32-bit unsigned arithmetic and is then read as a signed 32-bit
        // value. For example, 0x80000000 becomes -2147483648. The id is the current epoch
        // milliseconds plus this value.
        const qint64 p = qint32(a * mult * b * c);
        // Taking away the replayed product must leave a time between the readings made just before
        // and after the call.
        QVERIFY2(id - p >= before && id - p <= after, qPrintable(QStringLiteral("multiplier %1").arg(m)));
    }
}

void tst_DataModel::staticIdsAssignedFromLastToFirst()
{
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title"))});
    addItem(df);
    // The middle item already has an id, and it must keep it.
    addItem(df)->staticId = 77;
    addItem(df);

    qsrand(99);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Three draws per id with multiplier 2, given to items without an id. Items are visited from
    // the last to the first, and items that already have an id are skipped.
    df.OnChectDBToUStaticID();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // Replay the draws: the first goes to the third item, the second to the first item.
    qsrand(99);
    qint64 p[2];
    for (qint64& v : p) {
        const quint32 a = quint32(qrand()), b = quint32(qrand()), c = quint32(qrand());
        v = qint32(a * 2u * b * c);
    }
    const qint64 third = df.doc.items[2]->staticId - p[0];
    const qint64 first = df.doc.items[0]->staticId - p[1];
    QVERIFY(third >= before && third <= after);
    QVERIFY(first >= before && first <= after);
    QCOMPARE(df.doc.items[1]->staticId, qint64(77));
}

void tst_DataModel::staticIdsAreUnique()
{
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title"))});
    // 2000 items get ids in one call, mostly within the same millisecond, so uniqueness cannot
    // come from the clock alone.
    for (int i = 0; i < 2000; ++i)
        addItem(df);
    df.OnChectDBToUStaticID();
    QSet<qint64> ids;
    for (auto* item : qAsConst(df.doc.items)) {
        QVERIFY(item->staticId != 0);
        ids.insert(item->staticId);
    }
    QCOMPARE(ids.size(), 2000);
}

// The check reads the ids from a kept copy: items added, copied and removed between checks, told
// or not, must all end with an id of their own.
void tst_DataModel::staticIdsFollowAddsAndRemovals()
{
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title"))});
    for (int i = 0; i < 40; ++i)
        addItem(df);
    // The first check gives all 40 items ids before the mixed changes begin.
    df.OnChectDBToUStaticID();
    qsrand(7);
    for (int step = 0; step < 60; ++step) {
        switch (step % 4) {
        case 0: // one item, announced
            addItem(df);
            df.itemsAppended();
            break;
        case 1: // a batch, announced
            for (int n = 0; n < 12; ++n)
                addItem(df);
            df.itemsAppended();
            break;
        case 2: { // removals, announced
            QVector<int> gone;
            // Every fifth position, starting at 0, is collected in ascending order.
            for (int p = 0; p < df.doc.items.size(); p += 5)
                gone << p;
            // Removed from the highest index down, so the positions still to remove are not
            // shifted by earlier removals.
            for (int i = gone.size() - 1; i >= 0; --i) {
                DF::slinedata* item = df.doc.items.takeAt(gone[i]);
                df.freeDataLine(item);
                delete item;
            }
            // The ascending positions are reported only after all the items are deleted. An
            // unannounced item is then added on top.
            df.itemsRemoved(gone);
            addItem(df);
            break;
        }
        default: // added without a word
            addItem(df);
            addItem(df);
            break;
        }
        // After each kind of change every item must have a non-zero id, and no two items may share
        // one.
        df.OnChectDBToUStaticID();
        QSet<qint64> ids;
        for (auto* item : qAsConst(df.doc.items)) {
            QVERIFY2(item->staticId != 0, qPrintable(QStringLiteral("step %1").arg(step)));
            ids.insert(item->staticId);
        }
        QCOMPARE(ids.size(), df.doc.items.size());
    }
}

// A draw that repeats an id already given is refused and the next draw taken, as before the
// draws were made ahead: the items hold every id the first draw can give in the next seconds.
void tst_DataModel::staticIdDrawRepeatingAnIdIsRefused()
{
    qsrand(5);
    qint64 p[3];
    // The same three products OnChectDBToUStaticID will draw after qsrand(5), each with multiplier
    // 2.
    for (qint64& v : p) {
        const quint32 a = quint32(qrand()), b = quint32(qrand()), c = quint32(qrand());
        v = qint32(a * 2u * b * c);
    }
    DF df(nullptr, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title"))});
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 5000; ++i)
        addItem(df)->staticId = p[0] + before + i;
    addItem(df);
    // Items 5000 and 5002 have no id. Item 5001 holds 1 and must keep it.
    addItem(df)->staticId = 1;
    addItem(df);

    qsrand(5);
    df.OnChectDBToUStaticID();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // This check guards the assumption above: the first draw can only collide if the run stays
    // inside the 5000 ms window.
    QVERIFY(after - before < 5000);

    // The first draw repeated an id: the last item without one takes the second, the other the third.
    const qint64 last = df.doc.items.last()->staticId - p[1];
    const qint64 other = df.doc.items[5000]->staticId - p[2];
    QVERIFY(last >= before && last <= after);
    QVERIFY(other >= before && other <= after);
    QSet<qint64> ids;
    for (auto* item : qAsConst(df.doc.items))
        ids.insert(item->staticId);
    QCOMPARE(ids.size(), df.doc.items.size());
}

void tst_DataModel::fullInstanceStartsInDocumentsFolder()
{
    // Created before the CDataFile, so the default document folder is resolved under its root.
    ZRTest::TestFolders folders;
    QVERIFY(folders.isValid());
    DF df(nullptr, nullptr, false);
    // A full instance starts in the default document folder for an empty argument.
    QCOMPARE(df.local.folder, CAppSettings::getDefaultDocFolder(QString()));
    QVERIFY(df.local.folder.startsWith(folders.root()));
}

void tst_DataModel::copiedPicturesGetTheirOwnFiles()
{
    ZRTest::TestFolders folders;
    CStorageSettings storeSettings;
    storeSettings.imagesFolder = folders.path(QStringLiteral("books/"));
    storeSettings.cacheFolder = folders.path(QStringLiteral("cache/"));
    QVERIFY(QDir().mkpath(storeSettings.imagesFolder));
    // Pictures are saved under imagesFolder. Thumbnails go to cacheFolder, which is only created
    // later in this test.
    CStorage store(nullptr, storeSettings);
    DF df(&store, nullptr, false);
    openCollection(df, {makeField(DF::ET_STRING, QStringLiteral("title")),
                        makeField(DF::ET_IMAGELIST, QStringLiteral("images"))});

    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    DF::slinedata* from = addItem(df);
    auto* list = static_cast<DF::SDTImageList*>(from->values[1]);
    // Each addImage writes a file and returns an entry with a non-negative id.
    list->images << store.addImage(&red, QStringLiteral("front.jpg")) << store.addImage(&blue, QStringLiteral("back.jpg"));
    QVERIFY(list->images[0].id >= 0 && list->images[1].id >= 0);

    DF::slinedata* to = addItem(df);
    // With storage present, copying an image list stores each picture again under a new id instead
    // of sharing the source's ids.
    df.copyDataLine(from, to);

    const auto& copied = static_cast<DF::SDTImageList*>(to->values[1])->images;
    QCOMPARE(copied.size(), 2);
    QSet<int> ids;
    for (int j = 0; j < 2; ++j) {
        QCOMPARE(copied[j].name, list->images[j].name);
        QVERIFY(copied[j].id >= 0);
        QVERIFY(QFile::exists(store.getNamebyID(copied[j].id, false)));
        ids << list->images[j].id << copied[j].id;
    }
    // The two source ids and the two copy ids are all different, and the folder holds four files.
    QCOMPARE(ids.size(), 4);
    QCOMPARE(QDir(storeSettings.imagesFolder).entryList(QDir::Files).size(), 4);
    // The copy shows the same picture as its source: the same bytes, not a picture encoded again.
    auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // The copy must still decode as the red picture, and its bytes must match the source file's
    // bytes exactly.
    const QImage copiedFront(store.getNamebyID(copied[0].id, false));
    QVERIFY(!copiedFront.isNull());
    QVERIFY(qRed(copiedFront.pixel(4, 4)) > 200 && qBlue(copiedFront.pixel(4, 4)) < 60);
    QCOMPARE(bytesOf(store.getNamebyID(copied[0].id, false)), bytesOf(store.getNamebyID(list->images[0].id, false)));

    // A thumbnail of the source comes along under the copy's name; without one, none is made here.
    QDir().mkpath(storeSettings.cacheFolder);
    // Asking for a scaled thumbnail of the front picture writes a cache file for it. The back
    // picture has none.
    QVERIFY(!store.getScaledThumbImage(list->images[0].id, 0, 16, 16).isNull());
    const QString sourceThumb = store.genNamebyID(list->images[0].id);
    QVERIFY(QFile::exists(sourceThumb));
    QVERIFY(!QFile::exists(store.genNamebyID(list->images[1].id)));
    DF::slinedata* again = addItem(df);
    df.copyDataLine(from, again);
    const auto& second = static_cast<DF::SDTImageList*>(again->values[1])->images;
    // The copy's front thumbnail has the source thumbnail's bytes under the copy's name. No
    // thumbnail is made for the back picture.
    QCOMPARE(bytesOf(store.genNamebyID(second[0].id)), bytesOf(sourceThumb));
    QVERIFY(!QFile::exists(store.genNamebyID(second[1].id)));

    // A picture whose file is gone is left out of the copy's store, as an unreadable one always was.
    QVERIFY(QFile::remove(store.getNamebyID(list->images[1].id, false)));
    DF::slinedata* third = addItem(df);
    df.copyDataLine(from, third);
    const auto& lost = static_cast<DF::SDTImageList*>(third->values[1])->images;
    QVERIFY(lost[0].id >= 0);
    QCOMPARE(lost[1].id, -1);
}

void tst_DataModel::clearDocForgetsStoredPictures()
{
    ZRTest::TestFolders folders;
    CStorageSettings storeSettings;
    storeSettings.imagesFolder = folders.path(QStringLiteral("books/"));
    QVERIFY(QDir().mkpath(storeSettings.imagesFolder));
    CStorage store(nullptr, storeSettings);
    DF df(&store, nullptr, false);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // Storing a picture advances nextImageId past 1.
    store.addImage(&picture, QStringLiteral("a"));
    QVERIFY(store.nextImageId > 1);
    // With storage present, clearDoc resets the image counter back to 1.
    df.clearDoc();
    QCOMPARE(store.nextImageId, 1);
}

QTEST_MAIN(tst_DataModel)
#include "tst_datamodel.moc"
