/*
 * Exercises the CStats statistics pane against small collections built with the StatsFixture
 * helpers. Each test adds fields and items to a Collection and opens it. It then either calls one
 * calculation (valueText, barLengthOf, calcDiagram, calcProduction, calcCache) on an unshown
 * CStats, or runs updateStat on a shown Pane and reads results, cache and sets. The later tests
 * feed diagramSets string lists to loadItemsDiagram and saveItemsDiagram to check how sets are
 * parsed, bounded, converted and written back. CNetWait's time scale sets the script time limit,
 * and the test that changes it sets it back to 1.0 at its end.
 */
#include "cstats.h"
#include "netwait.h"
#include "statsfixture.h"

#include <QtTest>

#include <cmath>

using namespace StatsFixture;

namespace {

// Builds a non-distribution item of the given kind. An empty name is replaced by the kind's
// number, so single(11) is named "11". The width is 15, the same width the default set's items
// show in templatesAndDefaultSet.
itemStats single(int kind, const QString& name = QString())
{
    itemStats item;
    item.kind = kind;
    item.name = name.isEmpty() ? QString::number(kind) : name;
    item.width = 15;
    return item;
}

// Starts from single(kind) and marks the item as a distribution over the category field. sortOrder
// and quantity default to 0 and empty; pieAndBarShareOneCacheEntry passes 0 to kind 10 and 1 to
// kind 9 to get ascending and descending bars.
itemStats distribution(int kind, const QString& field, int sortOrder = 0, const QString& quantity = QString())
{
    itemStats item = single(kind);
    item.isDistribution = 1;
    item.dataSetField = field;
    item.quantityField = quantity;
    item.sortOrder = sortOrder;
    return item;
}

// Flattens distribution entries to "label=count" strings in their stored order, so one comparison
// checks both the counts and the sorting.
QStringList entryTexts(const QList<itemSet>& entries)
{
    QStringList out;
    for (const itemSet& e : entries)
        out << e.label + QLatin1Char('=') + QString::number(e.count);
    return out;
}

// A shown pane over the collection, with one set holding the given items.
struct Pane {
    // The CStats under test, built over &c.file; each test drives it directly through pane.view.
    CStats view;
    // The view is resized and shown before the set is installed, since hiddenPaneCalculatesNothing
    // shows that a hidden view leaves updateStat pending. sets is then replaced by exactly one set
    // named Test, whatever was there before.
    explicit Pane(Collection& c, const QList<itemStats>& items = {})
        : view(&c.file)
    {
        view.resize(300, 200);
        view.show();
        CStats::listItems set;
        set.name = QStringLiteral("Test");
        set.items = items;
        view.sets = {set};
    }
};

// A stored set in diagramSets form: the set name, "[NAM]", then items joined by "[|]", each item's
// fields joined by "[,]". setsRoundTrip reads the second item back as a pie with kind 8, colour 2,
// field cat, width 30, quantity field quantity and style 1.
const QString example = QStringLiteral(
    "Default[NAM]Items in DB[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0[|]Pie Chart[,]8[,]1[,]2[,]cat[,]30[,][,]quantity[,]0[,][,]1[,]0");

} // namespace

// QtTest case: every private slot is a test, and each foo_data slot fills the table that foo reads
// with QFETCH, running foo once per row.
class tst_Stats : public QObject
{
    Q_OBJECT

private slots:
    void counters_data();
    void counters();
    void valueTexts_data();
    void valueTexts();
    void barLengths_data();
    void barLengths();
    void categoryDistribution();
    void tagsDistribution();
    void pieKeepsTheLargest_data();
    void pieKeepsTheLargest();
    void summationAndAverage();
    void formulaItem();
    void failedScriptsShowAMarkAndRunOncePerItems();
    void pieAndBarShareOneCacheEntry();
    void itemsOverOtherFieldsKeepTheirOwnResults_data();
    void itemsOverOtherFieldsKeepTheirOwnResults();
    void clearCacheKeepsSlowResultsOfLargeCollections_data();
    void clearCacheKeepsSlowResultsOfLargeCollections();
    void rowsRestrictOneUpdate();
    void hiddenPaneCalculatesNothing();
    void templatesAndDefaultSet();
    void setsRoundTrip();
    void brokenItemEndsItsSet();
    void oldFormNamesFieldsByPosition();
    void storedValuesAreBounded();
    void storedCurrentSet_data();
    void storedCurrentSet();
    void emptyListGivesDefault_data();
    void emptyListGivesDefault();
};

// Kinds are passed as plain ints, and the row names say what each one counts. With the five rows
// listed below, total price 27 is quantity times price, 2×10 + 3×1 + 4×1. Valuation 12 is 2×1 +
// 5×2. Quantity 10 is 2 + 3 + 5, leaving out the WANTED and Sold rows.
void tst_Stats::counters_data()
{
    QTest::addColumn<bool>("withStatus");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("expected");
    // Rows: status / quantity / price / value / pictures.
    //   ""                     2  10.0  1.0  1
    //   "On loan Peter"        3   1.0  0    0
    //   "WANTED"               4   1.0  0    2
    //   "Sold"                 1   0    0    0
    //   "Verliehen"            5   0    2.0  0   (translated "On loan")
    QTest::newRow("items") << true << 0 << 5.0;
    QTest::newRow("images") << true << 1 << 3.0;
    QTest::newRow("quantity without wanted and sold") << true << 2 << 10.0;
    QTest::newRow("in collection") << true << 3 << 2.0;
    QTest::newRow("loaned, also in the user's language") << true << 4 << 2.0;
    QTest::newRow("wanted in any letter case") << true << 5 << 1.0;
    QTest::newRow("total price") << true << 6 << 27.0;
    QTest::newRow("valuation") << true << 7 << 12.0;
    // Kind 8 is a pie kind; built here with single() as a plain counter, it still gives one
    // result, with the text 0.
    QTest::newRow("pie as a single number") << true << 8 << 0.0;
    // With the status field made a plain string, status words are not read at all. Every row
    // counts as in the collection, quantities add up to 2+3+4+1+5 = 15, and none is loaned.
    QTest::newRow("no status: in collection counts rows") << false << 3 << 5.0;
    QTest::newRow("no status: quantity of all rows") << false << 2 << 15.0;
    QTest::newRow("no status: nothing loaned") << false << 4 << 0.0;
}

// Builds the five rows, then runs one item of the chosen kind through updateStat on a shown pane.
// The expected number is compared as text, formatted with %g and six significant digits.
void tst_Stats::counters()
{
    QFETCH(bool, withStatus);
    QFETCH(int, kind);
    QFETCH(double, expected);
    Collection c;
    // Registers a translation in "source##translated" form, so "Verliehen" is read as the On loan
    // status; the row "also in the user's language" depends on it.
    c.translate(QStringLiteral("On loan##Verliehen\n"));
    // A status field of another type does not count as one.
    c.addField(withStatus ? DF::ET_FIXEDCATEGORY : DF::ET_STRING, QStringLiteral("stat"));
    c.addField(DF::ET_INTEGER, QStringLiteral("quantity"));
    c.addField(DF::ET_NUMBER, QStringLiteral("price"));
    c.addField(DF::ET_NUMBER, QStringLiteral("value"));
    c.addField(DF::ET_IMAGELIST, QStringLiteral("images"));
    c.open();
    const QStringList statuses{QString(), QStringLiteral("On loan Peter"), QStringLiteral("WANTED"),
                               QStringLiteral("Sold"), QStringLiteral("Verliehen")};
    const QList<int> quantities{2, 3, 4, 1, 5};
    const QList<double> prices{10.0, 1.0, 1.0, 0.0, 0.0};
    const QList<double> values{1.0, 0.0, 0.0, 0.0, 2.0};
    const QList<int> pictures{1, 0, 2, 0, 0};
    for (int i = 0; i < statuses.size(); ++i) {
        DF::slinedata* item = c.addItem();
        c.value<QString>(item, QStringLiteral("stat")) = statuses.at(i);
        c.value<int>(item, QStringLiteral("quantity")) = quantities.at(i);
        c.value<double>(item, QStringLiteral("price")) = prices.at(i);
        c.value<double>(item, QStringLiteral("value")) = values.at(i);
        // Each picture appends one image, so the images counter sees 1 + 2 = 3.
        for (int p = 0; p < pictures.at(i); ++p)
            c.value<DF::SDTImageList>(item, QStringLiteral("images")).images.append(idNameImg());
    }
    Pane pane(c, {single(kind)});
    pane.view.updateStat();
    // calcPending false shows the shown pane finished its calculation within this one call.
    QVERIFY(!pane.view.calcPending);
    QCOMPARE(pane.view.results.size(), 1);
    QCOMPARE(pane.view.results.first().valueText, QString::number(expected, 'g', 6));
    QCOMPARE(pane.view.results.first().kind, kind);
}

// format is the item's outputFormat and numberFormat the collection's. Times are shown in whole
// units with the fraction dropped. For example, 3725.9 seconds is 1 h 2 min 5 s, and 443040
// minutes is 7384 hours, so hours do not wrap at a day.
void tst_Stats::valueTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("moneyField");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("numberFormat"); // the collection's: 0 as needed, 1 two decimals
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("hours, minutes, seconds") << 11 << 2 << 3725.9 << false << "01:02:05" << 1;
    QTest::newRow("minutes as hours and minutes") << 11 << 3 << 125.0 << false << "02:05" << 1;
    QTest::newRow("hours beyond a day") << 12 << 3 << 443040.0 << false << "7384:00" << 1;
    // Not-a-number and negative times both print as zero time rather than failing.
    QTest::newRow("time of not a number") << 13 << 2 << nan << false << "00:00:00" << 1;
    QTest::newRow("negative time") << 13 << 2 << -5.0 << false << "00:00:00" << 1;
    // 1e12 seconds does not fit; the text expected, 1193046:28:15, equals 4294967295 seconds, the
    // largest 32-bit unsigned value.
    QTest::newRow("time past the unsigned range") << 14 << 2 << 1e12 << false << "1193046:28:15" << 1;
    QTest::newRow("currency") << 11 << 1 << 1234.5 << false << "$1234.50" << 1;
    // Format 0 of a summation prints every digit it needs, here 1234567.891, with no rounding to
    // six significant digits.
    QTest::newRow("summation in 11 digits") << 11 << 0 << 1234567.891 << false << "1234567.891" << 1;
    // An average keeps two decimals when it has a fraction and none when it is whole: 2.5 gives
    // 2.50 and 42 gives 42.
    QTest::newRow("average with a fraction") << 12 << 0 << 2.5 << false << "2.50" << 1;
    QTest::newRow("average, whole") << 12 << 0 << 42.0 << false << "42" << 1;
    QTest::newRow("script, large") << 14 << 0 << 1234567.0 << false << "1234567.00" << 1;
    QTest::newRow("formula, unknown format") << 13 << 9 << 7.0 << false << "7" << 1;
    // Kind 6 takes money formatting from the field: the same 12.5 gets the symbol and two decimals
    // only when price was added with the money flag.
    QTest::newRow("price of a money field") << 6 << 0 << 12.5 << true << "$12.50" << 1;
    QTest::newRow("price of a plain field") << 6 << 0 << 12.5 << false << "12.5" << 1;
    // Totals of thousands of items: fixed notation, with the collection's currency settings.
    QTest::newRow("count of millions") << 0 << 2 << 1234567.0 << false << "1234567" << 1;
    // The collection's numberFormat decides the decimals of money: 0 prints them as needed, 1
    // always prints two, and both use fixed notation even for millions.
    QTest::newRow("total price of a money field, as needed") << 6 << 0 << 6123520.5 << true << "$6123520.5" << 0;
    QTest::newRow("total price of a money field, two decimals") << 6 << 0 << 6123520.5 << true << "$6123520.50" << 1;
    QTest::newRow("total price of a plain field") << 6 << 0 << 6123520.5 << false << "6123520.5" << 1;
    QTest::newRow("valuation, whole") << 7 << 0 << 6123520.0 << false << "6123520" << 1;
    // Output format 1 gives currency text for a script result even without a money field.
    QTest::newRow("money output of a script") << 14 << 1 << 98765432.1 << false << "$98765432.1" << 0;
}

// Calls valueText directly on an unshown view; the currency symbol, its position and numberFormat
// are set on the opened document before the view is built.
void tst_Stats::valueTexts()
{
    QFETCH(int, kind);
    QFETCH(int, format);
    QFETCH(double, value);
    QFETCH(bool, moneyField);
    QFETCH(QString, expected);
    QFETCH(int, numberFormat);
    Collection c;
    // The last argument marks price as a money field for the rows where moneyField is true.
    c.addField(DF::ET_NUMBER, QStringLiteral("price"), {}, moneyField ? 1 : 0);
    c.open();
    c.file.doc.format.currencyPosition = 1;
    c.file.doc.format.currencySymbol = QStringLiteral("$");
    c.file.doc.format.numberFormat = numberFormat;
    CStats view(&c.file);
    itemStats item = single(kind);
    item.outputFormat = format;
    QCOMPARE(view.valueText(item, value), expected);
}

// Expected lengths follow 15 × log10(value): 10 gives 15 and 1000 gives 45, while 1 and anything
// below give 0. 10^12 would give 180 but is held at 150, and NaN gives no bar.
void tst_Stats::barLengths_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("1") << 1.0 << 0.0;
    QTest::newRow("below 1") << 0.5 << 0.0;
    QTest::newRow("10") << 10.0 << 15.0;
    QTest::newRow("1000") << 1000.0 << 45.0;
    QTest::newRow("10^12, held to the chart height") << 1e12 << 150.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void tst_Stats::barLengths()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    Collection c;
    CStats view(&c.file);
    // Compared with a 0.01 tolerance since the length is a floating-point result.
    QVERIFY(std::fabs(view.barLengthOf(value) - expected) < 0.01);
}

// Counts each row under its category text, listing only values that occur, so the defined B and C
// are missing. Entries are sorted by label case-sensitively (A, Y, Z before a), with the empty
// category last. Without a quantity field each row counts 1: A 2, empty 2, total 7, max 2. With
// quantity the counts become sums: A 1+3 = 4, Z 2, empty 1+0 = 1, total 9, max 4.
void tst_Stats::categoryDistribution()
{
    Collection c;
    // Makes the empty category's label "Ohne Kategorie", showing that this label goes through
    // translation.
    c.translate(QStringLiteral("Uncategorized##Ohne Kategorie\n"));
    c.addField(DF::ET_CATEGORY, QStringLiteral("cat"), {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")});
    c.addField(DF::ET_INTEGER, QStringLiteral("quantity"));
    c.open();
    const QList<QPair<QString, int>> rows{{"A", 1}, {"Z", 2}, {"", 1}, {"Y", 1}, {"A", 3}, {"a", 1}, {"", 0}};
    for (const auto& r : rows) {
        DF::slinedata* item = c.addItem();
        c.value<QString>(item, QStringLiteral("cat")) = r.first;
        c.value<int>(item, QStringLiteral("quantity")) = r.second;
    }
    CStats view(&c.file);
    QList<itemSet> entries;
    // total and maxCount start at -1 so the comparisons prove calcDiagram writes them.
    int total = -1;
    int maxCount = -1;
    view.calcDiagram(QStringLiteral("cat"), QString(), &entries, total, maxCount);
    QCOMPARE(entryTexts(entries), (QStringList{"A=2", "Y=1", "Z=1", "a=1", "Ohne Kategorie=2"}));
    QCOMPARE(total, 7);
    QCOMPARE(maxCount, 2);
    view.calcDiagram(QStringLiteral("cat"), QStringLiteral("quantity"), &entries, total, maxCount);
    QCOMPARE(entryTexts(entries), (QStringList{"A=4", "Y=1", "Z=2", "a=1", "Ohne Kategorie=1"}));
    QCOMPARE(total, 9);
    QCOMPARE(maxCount, 4);
    // Not a category field, or no field: no entries.
    view.calcDiagram(QStringLiteral("quantity"), QString(), &entries, total, maxCount);
    QVERIFY(entries.isEmpty());
    // An unknown field name also resets total to 0.
    view.calcDiagram(QStringLiteral("none"), QString(), &entries, total, maxCount);
    QVERIFY(entries.isEmpty());
    QCOMPARE(total, 0);
}

// Tag values are positions in the field's list (0 red, 1 green, 2 blue), and entries follow that
// list order rather than the alphabet. Row 4 holds 0 twice plus 5 and -1: it adds one to red and
// nothing else, and having a known tag it is not uncategorized. Only the empty row 3 is, so total
// 6 is red 3 + green 1 + blue 1 + uncategorized 1.
void tst_Stats::tagsDistribution()
{
    Collection c;
    c.addField(DF::ET_TAGS, QStringLiteral("tags"), {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
    c.addField(DF::ET_FIXEDCATEGORY, QStringLiteral("state"), {QStringLiteral("new"), QStringLiteral("used")});
    c.open();
    const QList<QList<int>> tags{{0, 2, 1}, {0}, {}, {0, 0, 5, -1}};
    const QStringList states{QStringLiteral("used"), QStringLiteral("other"), QString(), QStringLiteral("used")};
    for (int i = 0; i < tags.size(); ++i) {
        DF::slinedata* item = c.addItem();
        c.value<DF::SDTCategorySet>(item, QStringLiteral("tags")).values = tags.at(i);
        c.value<QString>(item, QStringLiteral("state")) = states.at(i);
    }
    CStats view(&c.file);
    QList<itemSet> entries;
    int total = 0;
    int maxCount = 0;
    view.calcDiagram(QStringLiteral("tags"), QString(), &entries, total, maxCount);
    // Three tags count once under each; a repeated tag once; unknown positions not at all.
    QCOMPARE(entryTexts(entries), (QStringList{"red=3", "green=1", "blue=1", "Uncategorized=1"}));
    QCOMPARE(total, 6);
    // For the fixed category, "other" is not in its list and is dropped entirely, while the empty
    // state counts as uncategorized; "new" occurs in no row and gets no entry.
    view.calcDiagram(QStringLiteral("state"), QString(), &entries, total, maxCount);
    // A fixed category counts only its own values.
    QCOMPARE(entryTexts(entries), (QStringList{"used=2", "Uncategorized=1"}));
}

// With value i appearing i + 1 times, the largest kept count is the number of values, and the
// smallest kept count is values − kept + 1. Other sums the rest: keeping 14 of 30 leaves counts
// 1..16, and 16 × 17 / 2 = 136. A larger sizeFactor keeps fewer slices: 9 at 1.5 and 6 at 2.
void tst_Stats::pieKeepsTheLargest_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("other");
    // Value i appears i + 1 times.
    QTest::newRow("30 values at scale 1") << 30 << 1.0 << 14 << (16 * 17 / 2);
    // With only 14 values everything fits, yet an Other entry is still present with count 0.
    QTest::newRow("14 values at scale 1") << 14 << 1.0 << 14 << 0;
    QTest::newRow("30 values at scale 1.5") << 30 << 1.5 << 9 << (21 * 22 / 2);
    QTest::newRow("30 values at scale 2") << 30 << 2.0 << 6 << (24 * 25 / 2);
}

// Labels are zero-padded v00..v29, so their text order matches their count order.
void tst_Stats::pieKeepsTheLargest()
{
    QFETCH(int, values);
    QFETCH(double, scale);
    QFETCH(int, kept);
    QFETCH(int, other);
    Collection c;
    c.settings.sizeFactor = scale;
    c.addField(DF::ET_CATEGORY, QStringLiteral("cat"));
    c.open();
    for (int v = 0; v < values; ++v) {
        for (int n = 0; n <= v; ++n)
            c.value<QString>(c.addItem(), QStringLiteral("cat")) = QStringLiteral("v%1").arg(v, 2, 10, QLatin1Char('0'));
    }
    Pane pane(c, {distribution(8, QStringLiteral("cat"))});
    pane.view.updateStat();
    const QList<itemSet>& entries = pane.view.results.first().entries;
    // The pie's entries put Other first, then the kept values from the largest count down.
    QCOMPARE(entries.size(), kept + 1);
    QCOMPARE(entries.first().label, QStringLiteral("Other"));
    QCOMPARE(entries.first().count, other);
    QCOMPARE(entries.at(1).count, values);
    QCOMPARE(entries.last().count, values - kept + 1);
}

// Time values pack h × 65536 + m × 256 + s, so a is 5400 seconds and b is 10. Weighted by count,
// the sum is 5400 × 2 + 10 × 1 = 10810, and the average divides that by the weight sum 3. With no
// weight field the plain sum is 5410, and a text field gives 0.
void tst_Stats::summationAndAverage()
{
    Collection c;
    c.addField(DF::ET_TIME, QStringLiteral("time"));
    c.addField(DF::ET_INTEGER, QStringLiteral("count"));
    c.addField(DF::ET_STRING, QStringLiteral("text"));
    c.open();
    DF::slinedata* a = c.addItem();
    c.value<int>(a, QStringLiteral("time")) = 1 * 65536 + 30 * 256; // 01:30:00
    c.value<int>(a, QStringLiteral("count")) = 2;
    DF::slinedata* b = c.addItem();
    c.value<int>(b, QStringLiteral("time")) = 10;
    c.value<int>(b, QStringLiteral("count")) = 1;
    CStats view(&c.file);
    double result = 0;
    // The last argument chooses the average over the sum; result is an out parameter overwritten
    // on each call.
    view.calcProduction(QStringLiteral("time"), QStringLiteral("count"), result, false);
    QCOMPARE(result, 10810.0);
    view.calcProduction(QStringLiteral("time"), QStringLiteral("count"), result, true);
    QCOMPARE(result, 10810.0 / 3);
    view.calcProduction(QStringLiteral("time"), QString(), result, false);
    QCOMPARE(result, 5410.0);
    view.calcProduction(QStringLiteral("text"), QString(), result, false);
    QCOMPARE(result, 0.0);
    // Weights that sum to 0 give no average at all, and no bar.
    c.value<int>(a, QStringLiteral("count")) = 0;
    c.value<int>(b, QStringLiteral("count")) = 0;
    view.calcProduction(QStringLiteral("time"), QStringLiteral("count"), result, true);
    QVERIFY(std::isnan(result));
    QCOMPARE(view.barLengthOf(result), 0.0);
}

// A kind 13 formula names the field as f_price; with prices 1.5, 2 and 4, the result 15 is twice
// their sum 7.5. A formula that does not parse shows 0, not the Error mark that failed kind 14
// scripts show in the next test.
void tst_Stats::formulaItem()
{
    Collection c;
    c.addField(DF::ET_NUMBER, QStringLiteral("price"));
    c.open();
    for (double p : {1.5, 2.0, 4.0})
        c.value<double>(c.addItem(), QStringLiteral("price")) = p;
    itemStats doubled = single(13);
    doubled.script = QStringLiteral("f_price * 2");
    itemStats broken = single(13);
    broken.script = QStringLiteral("f_price * ");
    Pane pane(c, {doubled, broken});
    pane.view.updateStat();
    QCOMPARE(pane.view.results.at(0).valueText, QStringLiteral("15"));
    QCOMPARE(pane.view.results.at(1).valueText, QStringLiteral("0"));
}

// A script that loops or throws shows a red mark instead of a number, and is not run again while
// the items are the ones it failed on: an open of the same file finds it failed without waiting.
void tst_Stats::failedScriptsShowAMarkAndRunOncePerItems()
{
    CNetWait::setTimeScale(0.1); // a one-second time limit
    Collection c;
    c.addField(DF::ET_NUMBER, QStringLiteral("price"));
    c.open();
    c.value<double>(c.addItem(), QStringLiteral("price")) = 2.5;
    // Each failing script calls outRes before failing, yet the item shows Error, so a value
    // written before a failure is not kept.
    itemStats looping = single(14, QStringLiteral("Loops"));
    looping.script = QStringLiteral("DB.outRes(7); while (true) {}");
    itemStats throwing = single(14, QStringLiteral("Throws"));
    throwing.script = QStringLiteral("DB.outRes(8); throw new Error('broken');");
    itemStats good = single(14, QStringLiteral("Good"));
    // db_total is 1 with one item, so the good script shows 5; it runs after both failed ones, so
    // those failures do not stop later items.
    good.script = QStringLiteral("DB.outRes(db_total + 4)");
    Pane pane(c, {looping, throwing, good});
    // Returns the wall time of one updateStat in milliseconds, to tell a run that waited for the
    // time limit from one that did not.
    const auto update = [&pane] {
        QElapsedTimer clock;
        clock.start();
        pane.view.updateStat();
        return clock.elapsed();
    };
    // Appends "!" to results flagged as failed, so one comparison checks both the text and the
    // flag.
    const auto texts = [&pane] {
        QStringList out;
        for (const CStats::listValDiag& r : qAsConst(pane.view.results))
            out << r.valueText + (r.failed ? QStringLiteral("!") : QString());
        return out;
    };

    // 900 ms rather than 1000 leaves room for timer granularity; only the looping script can make
    // the update take that long.
    QVERIFY(update() >= 900);
    QCOMPARE(texts(), (QStringList{"Error!", "Error!", "5"}));
    // A failed item draws no bar.
    QCOMPARE(pane.view.results.at(0).barLength, 0.0);
    // The mark is drawn in red where the number would stand.
    const QImage shown = pane.view.viewport()->grab().toImage();
    int red = 0;
    // Counts strongly red pixels (red above 200, green below 80) in the grabbed viewport; more
    // than ten shows the mark was drawn.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            red += shown.pixelColor(x, y).red() > 200 && shown.pixelColor(x, y).green() < 80 ? 1 : 0;
    QVERIFY(red > 10);

    // What an open of the same, unchanged file does: the cache goes, the failures stay. With a
    // minute's limit meanwhile, a looping script run again could not end within half of it, however
    // slow the machine.
    pane.view.clearCache(false);
    CNetWait::setTimeScale(6.0);
    const qint64 reopened = update();
    // The scale returns to 0.1 right after, so later updates in this test wait about one second
    // again.
    CNetWait::setTimeScale(0.1);
    QVERIFY2(reopened < 30000, qPrintable(QString::number(reopened)));
    QCOMPARE(texts(), (QStringList{"Error!", "Error!", "5"}));

    // Changed items, and a refresh, run the scripts again.
    c.file.itemChanged(0);
    pane.view.clearCache(false);
    QVERIFY(update() >= 900);
    QCOMPARE(texts(), (QStringList{"Error!", "Error!", "5"}));
    // clearCache(true) forgets the failures too, even though the items have not changed since the
    // last run.
    pane.view.clearCache(true);
    QVERIFY(update() >= 900);
    // Restores the default time scale for the tests that follow.
    CNetWait::setTimeScale(1.0);
}

// A pie and two bar kinds over cat share one cache entry, whose counts are stored ascending by
// label. Each item orders its own copy: the pie puts Other first and sorts by count down, kind 10
// with sortOrder 0 keeps ascending labels, and kind 9 with sortOrder 1 sorts by count down. The
// second round checks that an update reuses the entry rather than adding one.
void tst_Stats::pieAndBarShareOneCacheEntry()
{
    Collection c;
    c.addField(DF::ET_CATEGORY, QStringLiteral("cat"));
    c.open();
    for (const char* v : {"b", "a", "c", "c", "b", "c"})
        c.value<QString>(c.addItem(), QStringLiteral("cat")) = QString::fromLatin1(v);
    Pane pane(c, {distribution(8, QStringLiteral("cat")), distribution(10, QStringLiteral("cat"), 0),
                  distribution(9, QStringLiteral("cat"), 1)});
    for (int round = 0; round < 2; ++round) {
        pane.view.updateStat();
        QCOMPARE(pane.view.cache.size(), 1);
        QCOMPARE(entryTexts(pane.view.cache.first().result.entries), (QStringList{"a=1", "b=2", "c=3"}));
        QCOMPARE(entryTexts(pane.view.results.at(0).entries), (QStringList{"Other=0", "c=3", "b=2", "a=1"}));
        QCOMPARE(entryTexts(pane.view.results.at(1).entries), (QStringList{"a=1", "b=2", "c=3"}));
        QCOMPARE(entryTexts(pane.view.results.at(2).entries), (QStringList{"c=3", "b=2", "a=1"}));
        // The total is the six rows, and maxCount is the largest count, c's 3.
        QCOMPARE(pane.view.results.at(1).total, 6);
        QCOMPARE(pane.view.results.at(1).maxCount, 3);
    }
    // The cached counts stand until the cache is cleared.
    c.value<QString>(c.file.doc.items.first(), QStringLiteral("cat")) = QStringLiteral("a");
    pane.view.updateStat();
    // Without clearing, changing the first row from b to a is not seen.
    QCOMPARE(entryTexts(pane.view.results.at(1).entries), (QStringList{"a=1", "b=2", "c=3"}));
    pane.view.clearCache(true);
    pane.view.updateStat();
    // After clearCache(true) the counts are recalculated: a 2, b 1.
    QCOMPARE(entryTexts(pane.view.results.at(1).entries), (QStringList{"a=2", "b=1", "c=3"}));
    // An item without a usable category field takes the collection's first one, and keeps it.
    Pane other(c, {distribution(10, QStringLiteral("gone"))});
    other.view.updateStat();
    // The fallback field is written into the item held in sets, not only used for the calculation.
    QCOMPARE(other.view.sets.first().items.first().dataSetField, QStringLiteral("cat"));
}

// Rows are x (price 1.5, count 2, weight 1) and y (price 4, count 3, weight 5). Price sum 5.5;
// count sum 5; price weighted by count 1.5×2 + 4×3 = 15, by weight 1.5×1 + 4×5 = 21.5;
// count-weighted average 15 / 5 = 3. Bar charts count x and y by the quantity field: 2 and 3 by
// count, 1 and 5 by weight.
void tst_Stats::itemsOverOtherFieldsKeepTheirOwnResults_data()
{
    QTest::addColumn<int>("kind1");
    QTest::addColumn<QString>("source1");
    QTest::addColumn<QString>("quantity1");
    QTest::addColumn<QString>("shown1");
    QTest::addColumn<int>("kind2");
    QTest::addColumn<QString>("source2");
    QTest::addColumn<QString>("quantity2");
    QTest::addColumn<QString>("shown2");
    QTest::newRow("summations over other source fields") << 11 << "price" << "" << "5.5" << 11 << "count" << "" << "5";
    QTest::newRow("summations with other quantity fields")
        << 11 << "price" << "count" << "15" << 11 << "price" << "weight" << "21.5";
    QTest::newRow("summation and average") << 11 << "price" << "count" << "15" << 12 << "price" << "count" << "3";
    QTest::newRow("bar charts with other quantity fields")
        << 10 << "" << "count" << "x=2 y=3" << 10 << "" << "weight" << "x=1 y=5";
}

// Items over the same category field share a cache entry only when everything that decides their
// value is equal; the second of two items must never show the first one's result.
void tst_Stats::itemsOverOtherFieldsKeepTheirOwnResults()
{
    QFETCH(int, kind1);
    QFETCH(QString, source1);
    QFETCH(QString, quantity1);
    QFETCH(QString, shown1);
    QFETCH(int, kind2);
    QFETCH(QString, source2);
    QFETCH(QString, quantity2);
    QFETCH(QString, shown2);
    Collection c;
    c.addField(DF::ET_CATEGORY, QStringLiteral("cat"));
    c.addField(DF::ET_NUMBER, QStringLiteral("price"));
    c.addField(DF::ET_INTEGER, QStringLiteral("count"));
    c.addField(DF::ET_INTEGER, QStringLiteral("weight"));
    c.open();
    DF::slinedata* a = c.addItem();
    c.value<QString>(a, QStringLiteral("cat")) = QStringLiteral("x");
    c.value<double>(a, QStringLiteral("price")) = 1.5;
    c.value<int>(a, QStringLiteral("count")) = 2;
    c.value<int>(a, QStringLiteral("weight")) = 1;
    DF::slinedata* b = c.addItem();
    c.value<QString>(b, QStringLiteral("cat")) = QStringLiteral("y");
    c.value<double>(b, QStringLiteral("price")) = 4.0;
    c.value<int>(b, QStringLiteral("count")) = 3;
    c.value<int>(b, QStringLiteral("weight")) = 5;
    // Kinds 8 to 10 are built as distributions and the rest as singles. Every item gets cat as its
    // category field, so a pair matches on it and differs only in kind, source or quantity field.
    const auto make = [](int kind, const QString& source, const QString& quantity) {
        itemStats item = kind >= 8 && kind <= 10 ? distribution(kind, QStringLiteral("cat"), 0, quantity) : single(kind);
        item.dataSetField = QStringLiteral("cat");
        item.sourceField = source;
        item.quantityField = quantity;
        return item;
    };
    // Distribution results are compared as space-joined label=count texts, others by their value
    // text.
    const auto shown = [](const CStats::listValDiag& result) {
        return result.isDistribution ? entryTexts(result.entries).join(QLatin1Char(' ')) : result.valueText;
    };
    Pane pane(c, {make(kind1, source1, quantity1), make(kind2, source2, quantity2)});
    pane.view.updateStat();
    QCOMPARE(pane.view.results.size(), 2);
    QCOMPARE(shown(pane.view.results.at(0)), shown1);
    QCOMPARE(shown(pane.view.results.at(1)), shown2);
}

// The two rows sit on either side of 5,000 items: at 4,999 a partial clear drops every entry,
// while at 5,000 it keeps three of the four.
void tst_Stats::clearCacheKeepsSlowResultsOfLargeCollections_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("kept");
    QTest::newRow("4,999 items") << 4999 << 0;
    QTest::newRow("5,000 items") << 5000 << 3;
}

void tst_Stats::clearCacheKeepsSlowResultsOfLargeCollections()
{
    QFETCH(int, items);
    QFETCH(int, kept);
    Collection c;
    c.addField(DF::ET_CATEGORY, QStringLiteral("cat"));
    c.addField(DF::ET_NUMBER, QStringLiteral("n"));
    c.open();
    for (int i = 0; i < items; ++i)
        c.addItem();
    CStats view(&c.file);
    CStats::listValDiag out;
    itemStats pie = distribution(8, QStringLiteral("cat"));
    itemStats sum = single(11);
    sum.sourceField = QStringLiteral("n");
    itemStats formula = single(13);
    formula.script = QStringLiteral("1");
    itemStats script = single(14);
    script.script = QStringLiteral("DB.outRes(1)");
    // calcCache is called directly, reusing one out value, and each item adds its own cache entry,
    // four in all.
    for (itemStats* item : {&pie, &sum, &formula, &script})
        view.calcCache(item, &out);
    QCOMPARE(view.cache.size(), 4);
    // On the large collection, clearCache(false) keeps the distribution, formula and script
    // entries and drops the summation, as the loop below checks.
    view.clearCache(false);
    QCOMPARE(view.cache.size(), kept);
    for (const CStats::itemStatsCache& entry : qAsConst(view.cache))
        QVERIFY(entry.key.isDistribution == 1 || entry.key.kind == 13 || entry.key.kind == 14);
    // A full clear empties the cache whatever the collection size.
    view.clearCache(true);
    QVERIFY(view.cache.isEmpty());
}

// rows lists item positions for the next update only. 99 and -1 fall outside the four items and
// are skipped, leaving rows 1 and 3 with n = 2 and 4, so the count is 2 and the sum 6. That update
// empties rows; after clearCache(true) all four items count again, giving 4 and 1+2+3+4 = 10.
void tst_Stats::rowsRestrictOneUpdate()
{
    Collection c;
    c.addField(DF::ET_NUMBER, QStringLiteral("n"));
    c.open();
    for (int i = 0; i < 4; ++i)
        c.value<double>(c.addItem(), QStringLiteral("n")) = i + 1;
    itemStats sum = single(11);
    sum.sourceField = QStringLiteral("n");
    Pane pane(c, {single(0), sum});
    pane.view.rows = {1, 3, 99, -1};
    pane.view.updateStat();
    QCOMPARE(pane.view.results.at(0).valueText, QStringLiteral("2"));
    QCOMPARE(pane.view.results.at(1).valueText, QStringLiteral("6"));
    QVERIFY(pane.view.rows.isEmpty());
    pane.view.clearCache(true);
    pane.view.updateStat();
    QCOMPARE(pane.view.results.at(0).valueText, QStringLiteral("4"));
    QCOMPARE(pane.view.results.at(1).valueText, QStringLiteral("10"));
}

// A hidden pane defers: updateStat leaves calcPending set, produces no results and keeps rows for
// later. Shown again but with no sets, the update still leaves calcPending set.
void tst_Stats::hiddenPaneCalculatesNothing()
{
    Collection c;
    c.addField(DF::ET_NUMBER, QStringLiteral("n"));
    c.open();
    c.addItem();
    Pane pane(c, {single(0)});
    pane.view.hide();
    pane.view.rows = {0};
    pane.view.updateStat();
    QVERIFY(pane.view.calcPending);
    QVERIFY(pane.view.results.isEmpty());
    QCOMPARE(pane.view.rows, QList<int>{0});
    pane.view.show();
    pane.view.sets.clear();
    pane.view.updateStat();
    QVERIFY(pane.view.calcPending);
}

// The translations apply to the first kind name and to the default set's name. There are 8 kind
// names but 13 templates, one per kind 0..12, each with width 30. Only kinds 8 to 10 are
// distributions, and template 12 is named Average. Loading with no stored list builds a default
// set of 8 items, whose last has kind 7 and width 15.
void tst_Stats::templatesAndDefaultSet()
{
    Collection c;
    c.translate(QStringLiteral("Items in DB##Objekte\nDefault##Standard\n"));
    c.open();
    CStats view(&c.file);
    QCOMPARE(view.kindNames.size(), 8);
    QCOMPARE(view.kindNames.first(), QStringLiteral("Objekte"));
    QCOMPARE(view.templates.size(), 13);
    for (int kind = 0; kind < 13; ++kind) {
        QCOMPARE(view.templates.at(kind).kind, kind);
        QCOMPARE(view.templates.at(kind).isDistribution, kind >= 8 && kind <= 10 ? 1 : 0);
        QCOMPARE(view.templates.at(kind).width, 30);
    }
    QCOMPARE(view.templates.at(12).name, QStringLiteral("Average"));
    view.loadItemsDiagram();
    QCOMPARE(view.sets.size(), 1);
    QCOMPARE(view.sets.first().name, QStringLiteral("Standard"));
    QCOMPARE(view.sets.first().items.size(), 8);
    QCOMPARE(view.sets.first().items.first().name, QStringLiteral("Objekte"));
    QCOMPARE(view.sets.first().items.last().kind, 7);
    QCOMPARE(view.sets.first().items.last().width, 15);
    // With the position one past the end, addNewSetting appends an empty set and makes it current.
    view.addNewSetting(QStringLiteral("Mine"), view.sets.size());
    QCOMPARE(view.currentSet, 1);
    QCOMPARE(view.sets.last().name, QStringLiteral("Mine"));
    QVERIFY(view.sets.last().items.isEmpty());
}

// The first list element is the current set index, and each further element is one set. Loading
// clears rows, reads three sets with the empty one current, and saving writes back exactly the
// same strings. It also sets reservedCode back to 1 without marking the file modified.
void tst_Stats::setsRoundTrip()
{
    Collection c;
    c.open();
    c.file.doc.reservedCode = QStringLiteral("1");
    const QStringList stored{QStringLiteral("1"), example, QStringLiteral("Empty[NAM]"),
                             QStringLiteral("Third[NAM]S[,]14[,]0[,]17[,][,]3000[,]src[,]qty[,]3[,]var s = 0; DB.outRes(s)[,]-1[,]7")};
    c.file.doc.diagramSets = stored;
    CStats view(&c.file);
    view.rows = {0};
    view.loadItemsDiagram();
    QVERIFY(view.rows.isEmpty());
    QCOMPARE(view.sets.size(), 3);
    QCOMPARE(view.currentSet, 1);
    QVERIFY(view.sets.at(1).items.isEmpty());
    const itemStats& pie = view.sets.first().items.at(1);
    QCOMPARE(pie.name, QStringLiteral("Pie Chart"));
    QCOMPARE(pie.kind, 8);
    QCOMPARE(pie.colour, 2);
    QCOMPARE(pie.dataSetField, QStringLiteral("cat"));
    QCOMPARE(pie.width, 30);
    QCOMPARE(pie.quantityField, QStringLiteral("quantity"));
    QCOMPARE(pie.style, 1);
    QCOMPARE(view.sets.at(2).items.first().script, QStringLiteral("var s = 0; DB.outRes(s)"));
    QCOMPARE(view.sets.at(2).items.first().style, -1);
    // The stored list is cleared and reservedCode set to 0 first, so the comparisons prove
    // saveItemsDiagram rewrote both.
    c.file.doc.diagramSets.clear();
    c.file.doc.reservedCode = QStringLiteral("0");
    view.saveItemsDiagram();
    QCOMPARE(c.file.doc.diagramSets, stored);
    QCOMPARE(c.file.doc.reservedCode, QStringLiteral("1"));
    QVERIFY(!c.file.local.modified);
}

// good has twelve [,]-separated fields, and thirteen has one more, an x right after the name.
// Reading a set stops at the first item that does not parse, so set One keeps only its first item
// and loses the good item after the broken one. An element without [NAM] becomes a set named by
// its whole text with no items, and later sets are read normally.
void tst_Stats::brokenItemEndsItsSet()
{
    Collection c;
    c.open();
    c.file.doc.reservedCode = QStringLiteral("1");
    const QString good = QStringLiteral("A[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0");
    const QString thirteen = QStringLiteral("B[,]x[,]0[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0");
    c.file.doc.diagramSets = QStringList{QStringLiteral("0"), QStringLiteral("One[NAM]") + good + QStringLiteral("[|]") + thirteen
                                                       + QStringLiteral("[|]") + good,
                              QStringLiteral("No marker"), QStringLiteral("Two[NAM]") + good};
    CStats view(&c.file);
    view.loadItemsDiagram();
    QCOMPARE(view.sets.size(), 3);
    QCOMPARE(view.sets.at(0).items.size(), 1);
    QCOMPARE(view.sets.at(1).name, QStringLiteral("No marker"));
    QVERIFY(view.sets.at(1).items.isEmpty());
    QCOMPARE(view.sets.at(2).items.size(), 1);
}

// With reservedCode 0, the stored category, source and quantity fields are positions: 3 is the
// fourth field, 9 is past the four fields and -1 is negative, so the last two become empty.
// Loading rewrites the stored list with field names and sets reservedCode to 1.
void tst_Stats::oldFormNamesFieldsByPosition()
{
    Collection c;
    for (const char* id : {"a", "b", "c", "fourth"})
        c.addField(DF::ET_CATEGORY, QString::fromLatin1(id));
    c.open();
    c.file.doc.reservedCode = QStringLiteral("0");
    c.file.doc.diagramSets = QStringList{QStringLiteral("0"),
                              QStringLiteral("Old[NAM]P[,]8[,]1[,]0[,]3[,]30[,]9[,]-1[,]0[,][,]0[,]0")};
    CStats view(&c.file);
    view.loadItemsDiagram();
    const itemStats& item = view.sets.first().items.first();
    QCOMPARE(item.dataSetField, QStringLiteral("fourth"));
    QVERIFY(item.sourceField.isEmpty());
    QVERIFY(item.quantityField.isEmpty());
    QCOMPARE(c.file.doc.reservedCode, QStringLiteral("1"));
    QCOMPARE(c.file.doc.diagramSets,
             (QStringList{QStringLiteral("0"), QStringLiteral("Old[NAM]P[,]8[,]1[,]0[,]fourth[,]30[,][,][,]0[,][,]0[,]0")}));
}

// Items with impossible stored values are dropped: kind 15, kind -1, and d2, whose third field is
// 2 where the pie example stores 1. Out-of-range values of kept items are replaced instead: colour
// 18 and -4 both become 0, width 99999 becomes 3000 and width -20 becomes 0.
void tst_Stats::storedValuesAreBounded()
{
    Collection c;
    c.open();
    c.file.doc.reservedCode = QStringLiteral("1");
    c.file.doc.diagramSets = QStringList{QStringLiteral("0"),
                              QStringLiteral("S[NAM]k15[,]15[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0"
                                             "[|]d2[,]8[,]2[,]0[,][,]15[,][,][,]0[,][,]0[,]0"
                                             "[|]neg[,]-1[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0"
                                             "[|]kept[,]3[,]0[,]18[,][,]99999[,][,][,]0[,][,]0[,]0"
                                             "[|]low[,]3[,]0[,]-4[,][,]-20[,][,][,]0[,][,]0[,]0")};
    CStats view(&c.file);
    view.loadItemsDiagram();
    const QList<itemStats>& items = view.sets.first().items;
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).name, QStringLiteral("kept"));
    QCOMPARE(items.at(0).colour, 0);
    QCOMPARE(items.at(0).width, 3000);
    QCOMPARE(items.at(1).colour, 0);
    QCOMPARE(items.at(1).width, 0);
}

// The first element selects one of the three sets; out-of-range, negative and non-numeric values
// all fall back to 0.
void tst_Stats::storedCurrentSet_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("valid") << "2" << 2;
    QTest::newRow("5 of 3") << "5" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("not a number") << "x" << 0;
}

void tst_Stats::storedCurrentSet()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    Collection c;
    c.open();
    c.file.doc.reservedCode = QStringLiteral("1");
    c.file.doc.diagramSets = QStringList{stored, QStringLiteral("A[NAM]"), QStringLiteral("B[NAM]"), QStringLiteral("C[NAM]")};
    CStats view(&c.file);
    view.loadItemsDiagram();
    QCOMPARE(view.sets.size(), 3);
    QCOMPARE(view.currentSet, expected);
}

void tst_Stats::emptyListGivesDefault_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty list") << QStringList();
    QTest::newRow("only the current set") << QStringList{QStringLiteral("0")};
}

// An empty list, or one holding only the current index, yields one default set and writes it back
// as two entries: the index 0, then the default set, whose eight items are joined by seven [|].
// reservedCode becomes 1.
void tst_Stats::emptyListGivesDefault()
{
    QFETCH(QStringList, list);
    Collection c;
    c.open();
    c.file.doc.diagramSets = list;
    CStats view(&c.file);
    view.loadItemsDiagram();
    QCOMPARE(view.sets.size(), 1);
    QCOMPARE(view.currentSet, 0);
    QCOMPARE(c.file.doc.diagramSets.size(), 2);
    QCOMPARE(c.file.doc.diagramSets.first(), QStringLiteral("0"));
    QVERIFY(c.file.doc.diagramSets.at(1).startsWith(QStringLiteral("Default[NAM]Items in DB[,]0[,]0[,]0[,][,]15[,]")));
    QCOMPARE(c.file.doc.diagramSets.at(1).count(QStringLiteral("[|]")), 7);
    QCOMPARE(c.file.doc.reservedCode, QStringLiteral("1"));
}

QTEST_MAIN(tst_Stats)
#include "tst_stats.moc"
