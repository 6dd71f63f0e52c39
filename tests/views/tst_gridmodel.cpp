/*
 * Tests the grid model, its sort keys and the data grid view built on it. Each model test fills a
 * DF document in a fixed order: fields, open, addItem for each item, genLocalData, and only then a
 * CGridModel given its columns and its rows as item numbers. Cells are read back through display
 * and custom roles, and sorts and refills are checked by listing the item shown on each row. The
 * comparison tests use CGridSortKey and gridLessThan alone, with no document; the selection, sort
 * and refill tests attach the model or a plain model to a CDataGrid and watch its signals and
 * header.
 */
#include "datagrid.h"
#include "gridmodel.h"
#include "viewsfixture.h"

#include <QStandardItemModel>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Expected rating text is built from this character: a rating of n shows n copies of it.
const QChar star(0x2605);

// Lists the item index behind each row, top to bottom, so a sort or refill can be checked as one
// list of item numbers; a row naming no item gives -1.
QVector<int> shownItems(const CGridModel& model)
{
    QVector<int> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids.append(model.itemIndex(r));
    return ids;
}

} // namespace

class tst_GridModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs once per row of comparison_data, which QtTest pairs with it by name; the same holds for
    // the other _data slots.
    void comparison_data();
    void comparison();
    void tableCellUsesTheSameOrder();
    void textAndKeyPerType_data();
    void textAndKeyPerType();
    void authorsRewrittenOnlyInText();
    void rolesOnEveryCell();
    void sortIsStableBothWays();
    void sortOrdersNumbersAndTexts();
    void sortKeepsSelectionOnItsItems();
    void rowsPastTheCollectionAreEmpty();
    void selectAllSignalsAroundTheSelection();
    void sortRowsSortsOnce();
    void refillInPlace_data();
    void refillInPlace();
};

// Each row gives two keys with their display texts and whether the first sorts strictly before the
// second.
void tst_GridModel::comparison_data()
{
    QTest::addColumn<QVariant>("aKey");
    QTest::addColumn<QString>("aText");
    QTest::addColumn<QVariant>("bKey");
    QTest::addColumn<QString>("bText");
    QTest::addColumn<bool>("less");

    // Numeric keys compare by value: 9 comes before 10, although as text "10" would come first.
    QTest::newRow("9 < 10 as numbers") << QVariant(9.0) << "9" << QVariant(10.0) << "10" << true;
    QTest::newRow("10 not < 9 as numbers") << QVariant(10.0) << "10" << QVariant(9.0) << "9" << false;
    QTest::newRow("ints") << QVariant(2) << "" << QVariant(11) << "" << true;
    // String keys compare as text, so "10" sorts before "9".
    QTest::newRow("\"10\" < \"9\" as text") << QVariant("10") << "" << QVariant("9") << "" << true;
    // Case is not folded: "B" sorts before "a", as in a plain code-point comparison.
    QTest::newRow("\"B\" < \"a\" as text") << QVariant("B") << "" << QVariant("a") << "" << true;
    QTest::newRow("\"a\" not < \"B\"") << QVariant("a") << "" << QVariant("B") << "" << false;
    // A null key falls back on the display texts: "apple" before "banana", whatever the other key
    // holds.
    QTest::newRow("null key compares display texts") << QVariant() << "apple" << QVariant("0") << "banana" << true;
    QTest::newRow("null key, display after") << QVariant() << "cherry" << QVariant("zzz") << "banana" << false;
    // Two empty keys with empty texts are equal, so neither is less and the order stays strict.
    QTest::newRow("empty keys and texts are equal") << QVariant() << "" << QVariant() << "" << false;
    QTest::newRow("dates") << QVariant(QDate(1900, 1, 2)) << "" << QVariant(QDate(1900, 1, 3)) << "" << true;
    // A key that reads as no date sorts before every date.
    QTest::newRow("valid date not before invalid") << QVariant(QDate(1900, 1, 1)) << "" << QVariant(QDate()) << ""
                                                   << false;
    // Text that cannot be read as a date counts as no date, so a valid date is not before it.
    QTest::newRow("valid date not before unreadable") << QVariant(QDate(1900, 1, 1)) << "" << QVariant("x") << ""
                                                      << false;
    // Lists compare by their first element: "Adams" before "Baker", the rest of the list ignored.
    QTest::newRow("string list by first element")
        << QVariant(QStringList{"Adams", "Zorn"}) << "" << QVariant(QStringList{"Baker"}) << "" << true;
    // "Smith" is a prefix of "Smith John", so the longer list key is greater.
    QTest::newRow("string list against text") << QVariant(QStringList{"Smith John"}) << "" << QVariant("Smith")
                                              << "" << false;
    // The left key's type decides how the right key is read.
    QTest::newRow("number against text read as number") << QVariant(3.0) << "" << QVariant("12") << "" << true;
    // 12.0 is read as the text "12", and "3" comes after "1", so the pair is not less.
    QTest::newRow("text against number read as text") << QVariant("3") << "" << QVariant(12.0) << "" << false;
    QTest::newRow("equal numbers") << QVariant(4.0) << "" << QVariant(4.0) << "" << false;
    // A point key is not a type the comparison reads, so the texts decide: "a" before "b" although
    // (9, 9) is the larger point.
    QTest::newRow("other type compares display texts") << QVariant(QPointF(9, 9)) << "a" << QVariant(QPointF(1, 1))
                                                       << "b" << true;
}

void tst_GridModel::comparison()
{
    QFETCH(QVariant, aKey);
    QFETCH(QString, aText);
    QFETCH(QVariant, bKey);
    QFETCH(QString, bText);
    QFETCH(bool, less);
    // Both keys are built with the same flag so only their values and texts differ between rows.
    const CGridSortKey a = CGridSortKey::make(aKey, aText, CGridSortKey::NeedAll);
    const CGridSortKey b = CGridSortKey::make(bKey, bText, CGridSortKey::NeedAll);
    QCOMPARE(gridLessThan(a, b), less);
}

// The table cell's operator< must follow the same rules as gridLessThan for numbers, strings and
// missing keys.
void tst_GridModel::tableCellUsesTheSameOrder()
{
    MyTableWidgetItem nine;
    MyTableWidgetItem ten;
    nine.setData(SortKeyRole, 9.0);
    ten.setData(SortKeyRole, 10.0);
    QVERIFY(nine < ten);
    QVERIFY(!(ten < nine));
    MyTableWidgetItem textTen;
    MyTableWidgetItem textNine;
    textTen.setData(SortKeyRole, QStringLiteral("10"));
    textNine.setData(SortKeyRole, QStringLiteral("9"));
    QVERIFY(textTen < textNine);
    // No sort key is set on these cells, so their texts decide.
    MyTableWidgetItem noKeyA;
    MyTableWidgetItem noKeyB;
    noKeyA.setText(QStringLiteral("a"));
    noKeyB.setText(QStringLiteral("b"));
    QVERIFY(noKeyA < noKeyB);
}

// One field of each type against the grid's table of texts and sort keys.
void tst_GridModel::textAndKeyPerType_data()
{
    // Columns: field type, stored value, expected display text and expected sort key.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("key");

    QTest::newRow("number") << int(DF::ET_NUMBER) << QVariant(2.5) << "2.5" << QVariant(2.5);
    QTest::newRow("integer") << int(DF::ET_INTEGER) << QVariant(42) << "42" << QVariant(42);
    // A packed date shows as month/day/year; its key stays the packed number.
    QTest::newRow("date") << int(DF::ET_DATE) << QVariant(packedDate(2005, 3, 15)) << "03/15/2005"
                          << QVariant(packedDate(2005, 3, 15));
    // An all-zero date shows dashes for each part but keeps 0 as its key.
    QTest::newRow("date all zero") << int(DF::ET_DATE) << QVariant(0) << "-/-/-" << QVariant(0);
    // The key of a missing value: it sorts with the empty dates.
    QTest::newRow("no date") << int(DF::ET_DATE) << QVariant(-1) << "" << QVariant();
    QTest::newRow("string") << int(DF::ET_STRING) << QVariant("Abc") << "Abc" << QVariant("Abc");
    QTest::newRow("text") << int(DF::ET_TEXT) << QVariant("l1\nl2") << "l1\nl2" << QVariant("l1\nl2");
    QTest::newRow("category") << int(DF::ET_CATEGORY) << QVariant("Novel") << "Novel" << QVariant("Novel");
    QTest::newRow("fixed category") << int(DF::ET_FIXEDCATEGORY) << QVariant("F") << "F" << QVariant("F");
    // Tag values are indices into the field's names, Gold and Silver; each name is followed by ";
    // ".
    QTest::newRow("tags") << int(DF::ET_TAGS) << QVariant(QVariantList{0, 1}) << "Gold; Silver; "
                          << QVariant("Gold; Silver; ");
    // Indices 5 and -1 fall outside the two names and are dropped, leaving only Silver.
    QTest::newRow("tags out of range skipped") << int(DF::ET_TAGS) << QVariant(QVariantList{5, 1, -1})
                                               << "Silver; " << QVariant("Silver; ");
    // One past the last name: the first index a bound written as <= would let through.
    QTest::newRow("tag index equal to the name count skipped") << int(DF::ET_TAGS) << QVariant(QVariantList{2, 0})
                                                               << "Gold; " << QVariant("Gold; ");
    // A rating shows as that many stars; rating 0 shows nothing but still keys as 0.
    QTest::newRow("rating 3") << int(DF::ET_RATING) << QVariant(3) << QString(3, star) << QVariant(3);
    QTest::newRow("rating 0") << int(DF::ET_RATING) << QVariant(0) << "" << QVariant(0);
    // An icon has no text, yet its key is an empty string rather than a null value.
    QTest::newRow("icon") << int(DF::ET_ICON) << QVariant() << "" << QVariant(QStringLiteral(""));
    // Display squeezes the double space and joins authors with "; ". The key is only the first
    // author as "Surname Given" with the middle name left out: "John  Ronald Smith" keys as "Smith
    // John".
    QTest::newRow("authors") << int(DF::ET_AUTHORS) << QVariant(QStringList{"John  Ronald Smith", "Ann Lee"})
                             << "John Ronald Smith; Ann Lee" << QVariant(QStringList{"Smith John"});
    // With no authors the key is a list holding one space, not an empty list.
    QTest::newRow("authors none") << int(DF::ET_AUTHORS) << QVariant(QStringList{}) << ""
                                  << QVariant(QStringList{" "});
    // Spaces around a one-word name are trimmed in both text and key.
    QTest::newRow("authors one word") << int(DF::ET_AUTHORS) << QVariant(QStringList{" Homer "}) << "Homer"
                                      << QVariant(QStringList{"Homer"});
    QTest::newRow("formula") << int(DF::ET_FORMULA) << QVariant(7.25) << "7.25" << QVariant(7.25);
    // A location shows and keys as the same "latitude; longitude" text, so it sorts as text.
    QTest::newRow("location") << int(DF::ET_LOCATION) << QVariant(QPointF(48.5, 2.25)) << "48.5; 2.25"
                              << QVariant("48.5; 2.25");
    // Time packs the hour times 65536 plus the minute times 256: 14*65536 + 5*256 = 918784 shows
    // as 14:05.
    QTest::newRow("time") << int(DF::ET_TIME) << QVariant(14 * 65536 + 5 * 256) << "14:05"
                          << QVariant(14 * 65536 + 5 * 256);
    // An image list has no text and a null key.
    QTest::newRow("image list") << int(DF::ET_IMAGELIST) << QVariant() << "" << QVariant();
}

void tst_GridModel::textAndKeyPerType()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QVariant, key);

    DF df(nullptr, nullptr, false);
    DF::sdtype f = field(type, QStringLiteral("f"));
    // These names give the tag indices in the tags rows something to resolve to.
    f.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
    // A string field comes first so the field under test is column 1.
    df.doc.fields = {field(DF::ET_STRING, QStringLiteral("title")), f};
    open(df);
    addItem(df, {QVariant("x"), value});
    df.genLocalData();

    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0});
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(0, 1).data(Qt::DisplayRole).toString(), text);
    const QVariant got = model.index(0, 1).data(SortKeyRole);
    // Validity is compared first because several rows expect a null key.
    QCOMPARE(got.isValid(), key.isValid());
    if (key.isValid()) {
        // The type is checked apart from the value so that, for example, an int key is not
        // accepted where a double was expected.
        QCOMPARE(got.userType(), key.userType());
        QCOMPARE(got, key);
    }
}

// Reversing names changes only what the cell shows; the sort key stays "Smith John" either way.
void tst_GridModel::authorsRewrittenOnlyInText()
{
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_AUTHORS, QStringLiteral("a"))};
    open(df);
    addItem(df, {QVariant(QStringList{"John Ronald Smith", "Mary Jones", "Plato"})});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0});

    // The flag is read when a cell is asked for, so the next data call already shows the reversed
    // names.
    model.reverseAuthorNames = true;
    // Each author is turned round on its own, the surname moved to the front; one-word names like
    // Plato are unchanged.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Smith John Ronald; Jones Mary; Plato"));
    QCOMPARE(model.index(0, 0).data(SortKeyRole).toStringList(), QStringList{"Smith John"});
    model.reverseAuthorNames = false;
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("John Ronald Smith; Mary Jones; Plato"));
    QCOMPARE(model.index(0, 0).data(SortKeyRole).toStringList(), QStringList{"Smith John"});
}

void tst_GridModel::rolesOnEveryCell()
{
    DF df(nullptr, nullptr, false);
    DF::sdtype right = field(DF::ET_NUMBER, QStringLiteral("price"), QStringLiteral("Price"));
    // gridAlign 2 gives right alignment and 1 centres; the remaining field uses the value 0
    // default and aligns left.
    right.gridAlign = 2;
    DF::sdtype centre = field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name"));
    centre.gridAlign = 1;
    df.doc.fields = {centre, field(DF::ET_STRING, QStringLiteral("note")), right};
    open(df);
    addItem(df, {QVariant("a"), QVariant("b"), QVariant(1.0)});
    DF::slinedata* second = addItem(df, {QVariant("c"), QVariant("d"), QVariant(2.0)});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    // Rows are given as {1, 0}, so row 0 shows the second item.
    model.setRows({1, 0});

    // Every column of a row carries the same item number, not only the first.
    for (int c = 0; c < 3; ++c)
        QCOMPARE(model.index(0, c).data(ItemIdRole).toInt(), second->number);
    // 0x84 is AlignVCenter (0x80) with AlignHCenter (0x4); 0x81 below adds AlignLeft and 0x82
    // AlignRight, so cells are always centred vertically.
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), 0x84);
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), 0x81);
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), 0x82);
    QCOMPARE(model.index(1, 2).data(FieldIdRole).toString(), QStringLiteral("price"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Price"));
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::UserRole).toInt(), 2);
    // Cells are never editable through the model.
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(model.itemIndex(0), 1);
}

// Sorting must keep equal keys in their previous order in both directions rather than reverse them
// for descending.
void tst_GridModel::sortIsStableBothWays()
{
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_STRING, QStringLiteral("name")), field(DF::ET_INTEGER, QStringLiteral("n"))};
    open(df);
    const QVariantList keys = {1, 2, 1, 2, 1};
    for (int i = 0; i < keys.size(); ++i)
        addItem(df, {QVariant(QString::number(i)), keys[i]});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0, 1, 2, 3, 4});

    model.sort(1, Qt::AscendingOrder);
    // Keys 1,2,1,2,1: the three 1s keep their order 0,2,4, then the 2s follow as 1,3.
    QCOMPARE(shownItems(model), (QVector<int>{0, 2, 4, 1, 3}));
    model.sort(1, Qt::DescendingOrder);
    // Descending puts the 2s first but still keeps 1 before 3 and 0,2,4 in order.
    QCOMPARE(shownItems(model), (QVector<int>{1, 3, 0, 2, 4}));
    // Sub-sorting: first by the name descending, then by the key: equal keys keep the name order.
    model.sort(0, Qt::DescendingOrder);
    model.sort(1, Qt::AscendingOrder);
    // Names descending give 4,3,2,1,0; the stable key sort then yields 4,2,0 for key 1 and 3,1 for
    // key 2.
    QCOMPARE(shownItems(model), (QVector<int>{4, 2, 0, 3, 1}));
}

void tst_GridModel::sortOrdersNumbersAndTexts()
{
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_NUMBER, QStringLiteral("n")), field(DF::ET_STRING, QStringLiteral("s")),
                     field(DF::ET_AUTHORS, QStringLiteral("a"))};
    open(df);
    addItem(df, {10.0, QVariant("a"), QVariant(QStringList{"Zed Adams", "Al Brown"})});
    addItem(df, {9.0, QVariant("B"), QVariant(QStringList{"Carl Zorn"})});
    addItem(df, {100.0, QVariant("10"), QVariant(QStringList{"Bo Brown"})});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0, 1, 2});

    model.sort(0, Qt::AscendingOrder);
    // Numbers 10, 9 and 100 sort by value: item 1 (9), item 0 (10), item 2 (100).
    QCOMPARE(shownItems(model), (QVector<int>{1, 0, 2}));
    model.sort(1, Qt::AscendingOrder);
    // Texts "a", "B" and "10" sort as "10", "B", "a", giving items 2, 1, 0.
    QCOMPARE(shownItems(model), (QVector<int>{2, 1, 0}));
    // Authors sort by the first author's surname whatever the cell shows.
    model.sort(2, Qt::AscendingOrder);
    // Keys "Adams Zed", "Zorn Carl" and "Brown Bo" put item 0 first, then item 2, then item 1.
    QCOMPARE(shownItems(model), (QVector<int>{0, 2, 1}));
}

// A selection made before a sort must follow its item to the new row, so the sort has to move
// persistent indexes.
void tst_GridModel::sortKeepsSelectionOnItsItems()
{
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_INTEGER, QStringLiteral("n"))};
    open(df);
    for (int v : {3, 1, 2})
        addItem(df, {v});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0, 1, 2});
    QItemSelectionModel selection(&model);
    selection.select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(selection.selectedRows().size(), 1);
    // Value 3 was on row 0; ascending order places it last, on row 2.
    QCOMPARE(selection.selectedRows().first().row(), 2);
    QCOMPARE(selection.selectedRows().first().data().toString(), QStringLiteral("3"));
}

// Row entries 7 and -1 name no item: such rows stay in the model but hold no data.
void tst_GridModel::rowsPastTheCollectionAreEmpty()
{
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_STRING, QStringLiteral("s"))};
    open(df);
    addItem(df, {QVariant("only")});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0, 7, -1});
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("only"));
    QVERIFY(!model.index(1, 0).data().isValid());
    QVERIFY(!model.index(2, 0).data(ItemIdRole).isValid());
    // An unknown item gives -1 here, as for -1 itself.
    QCOMPARE(model.itemIndex(1), -1);
    // Sorting must cope with rows that have no key and keep all three rows.
    model.sort(0, Qt::AscendingOrder); // must not read past the items
    QCOMPARE(model.rowCount(), 3);
}

// selectAll must signal its start before anything is selected and its end after every row is.
void tst_GridModel::selectAllSignalsAroundTheSelection()
{
    CDataGrid grid;
    // A plain model shows that selectAll does not rely on CGridModel.
    QStandardItemModel plain(3, 2);
    grid.setModel(&plain);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList order;
    connect(&grid, &CDataGrid::signalSelectAllStart, this,
            [&] { order << QStringLiteral("start:") + QString::number(grid.selectionModel()->selectedRows().size()); });
    connect(&grid, &CDataGrid::itemSelectionChanged, this, [&] { order << QStringLiteral("changed"); });
    connect(&grid, &CDataGrid::signalSelectAllEnd, this,
            [&] { order << QStringLiteral("end:") + QString::number(grid.selectionModel()->selectedRows().size()); });
    grid.selectAll();
    QCOMPARE(order, (QStringList{"start:0", "changed", "end:3"}));
    // The horizontal header is the custom header that the grid keeps in its header member.
    QVERIFY(qobject_cast<CCustomHeaderView*>(grid.horizontalHeader()) == grid.header);
}

// Each sortRows call must change the model exactly once, whether sorting is enabled or not.
void tst_GridModel::sortRowsSortsOnce()
{
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_INTEGER, QStringLiteral("n")), field(DF::ET_STRING, QStringLiteral("s"))};
    open(df);
    for (int v : {3, 1, 2})
        addItem(df, {v, QVariant(QString::number(4 - v))});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows({0, 1, 2});
    CDataGrid grid;
    grid.setModel(&model);
    // A sort announces a new layout, or with nothing pointing at rows new contents of every row.
    QSignalSpy relaidOut(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy rewritten(&model, &QAbstractItemModel::dataChanged);
    // Adds both signals, since a sort may report itself either way.
    const auto sorted = [&] { return relaidOut.count() + rewritten.count(); };
    // Enabling sorting may sort at once, so the spies are cleared only afterwards.
    grid.setSortingEnabled(true);
    relaidOut.clear();
    rewritten.clear();
    // Values 3, 1, 2 in descending order put item 0, then item 2, then item 1.
    grid.sortRows(0, Qt::DescendingOrder);
    QCOMPARE(sorted(), 1);
    QCOMPARE(shownItems(model), (QVector<int>{0, 2, 1}));
    // Repeating the same sort still counts as one more change, not zero and not two.
    grid.sortRows(0, Qt::DescendingOrder);
    QCOMPARE(sorted(), 2);
    grid.setSortingEnabled(false);
    // Column 1 holds "1", "3", "2" for items 0, 1, 2, so ascending text order gives the same 0, 2,
    // 1.
    grid.sortRows(1, Qt::AscendingOrder);
    QCOMPARE(sorted(), 3);
    QCOMPARE(shownItems(model), (QVector<int>{0, 2, 1}));
}

// A refill keeps the rows and rewrites them: the header forgets its columns as after a reset, the
// rows show the new items whatever the counts, and a current row is dropped, not left on another item.
void tst_GridModel::refillInPlace_data()
{
    // Columns: rows before the refill, rows after it, and whether a current row is set first.
    QTest::addColumn<QVector<int>>("before");
    QTest::addColumn<QVector<int>>("after");
    QTest::addColumn<bool>("current");
    QTest::newRow("fewer") << QVector<int>{0, 1, 2, 3} << QVector<int>{3, 1} << false;
    QTest::newRow("more") << QVector<int>{2} << QVector<int>{0, 1, 2, 3} << false;
    QTest::newRow("same count") << QVector<int>{0, 1, 2} << QVector<int>{2, 3, 0} << false;
    QTest::newRow("none left") << QVector<int>{0, 1} << QVector<int>{} << false;
    QTest::newRow("with a current row") << QVector<int>{0, 1, 2, 3} << QVector<int>{3, 2} << true;
}

void tst_GridModel::refillInPlace()
{
    QFETCH(QVector<int>, before);
    QFETCH(QVector<int>, after);
    QFETCH(bool, current);
    DF df(nullptr, nullptr, false);
    df.doc.fields = {field(DF::ET_INTEGER, QStringLiteral("n")), field(DF::ET_STRING, QStringLiteral("s"))};
    open(df);
    for (int v : {10, 11, 12, 13})
        addItem(df, {v, QVariant(QString::number(v))});
    df.genLocalData();
    CGridModel model(&df);
    model.setColumns(df.local.columns);
    model.setRows(before);
    CDataGrid grid;
    grid.setModel(&model);
    QHeaderView* header = grid.horizontalHeader();
    // A resized and a hidden section let the test see whether the header kept its old state.
    header->resizeSection(1, 211);
    header->hideSection(0);
    if (current)
        grid.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);

    // Replacing the columns with the same set still resets the header: the hidden section is shown
    // again and the width is forgotten.
    model.replaceColumns(df.local.columns);
    QCOMPARE(model.columnCount(), 2);
    QVERIFY(!header->isSectionHidden(0));
    QVERIFY(header->sectionSize(1) != 211);
    model.setRows(after);
    QCOMPARE(shownItems(model), after);
    // The view's row count follows the new row list, whether it grew, shrank or became empty.
    QCOMPARE(grid.verticalHeader()->count(), after.size());
    for (int row = 0; row < after.size(); ++row)
        QCOMPARE(model.index(row, 1).data().toString(), QString::number(10 + after[row]));
    QVERIFY(!grid.selectionModel()->currentIndex().isValid());
}

// QTEST_MAIN builds the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_GridModel)
#include "tst_gridmodel.moc"
