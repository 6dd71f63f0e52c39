/*
 * Tests how CDataFile decides whether an item passes its filters, through checkFilter and
 * checkFElement. Before each test, init builds a fresh collection of ten fields (one of each entry
 * type, plus a second formula with text results), three items and two saved filters that reject
 * everything; cleanup deletes it. The data-driven selection test sets the active conditions, the
 * filter mode and an optional tag filter, then checks one item. The other tests pass a filter
 * directly to check that condition result flags are recorded, that null or short inputs are
 * handled, and that date conditions follow the collection's date format.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "datafile.h"

using Conditions = QVector<CDataFile::sFormulaElement>;
// Registers the condition list as a metatype so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Conditions)

namespace {

// Connector codes as the filter reads them; 0 and 5 are left out so the tests can use them as
// unknown connectors, and INVERT is only honoured on the first condition.
enum Connector { OR = 1, OR_NOT = 2, AND = 3, AND_NOT = 4, INVERT = 6 };

// Field indexes of the fixture collection.
enum Field { F_COUNT, F_WEIGHT, F_DATE, F_TIME, F_NAME, F_COLOURS, F_KIND, F_STARS, F_CALC, F_LABEL, FIELD_COUNT };

// Items of the fixture collection.
enum Item { COIN, BLANK, BOX };

// Builds one plain condition; text comparisons ignore case unless cs is set.
CDataFile::sFormulaElement cond(int connector, int op, int field, const QString& value, bool cs = false)
{
    CDataFile::sFormulaElement c;
    c.connector = connector;
    c.op = op;
    c.field = field;
    c.value = value;
    c.caseSensitive = cs;
    return c;
}

// Builds a condition whose result comes from its nested list; since its own test would fail on
// every item, a passing group proves only the nested conditions were used.
CDataFile::sFormulaElement group(int connector, const Conditions& nested)
{
    CDataFile::sFormulaElement c;
    c.connector = connector;
    // A group's own operator and field must play no part: make them ones that would fail.
    c.op = CDataFile::FO_EQUAL;
    c.field = F_NAME;
    c.value = QStringLiteral("no such name");
    c.nested = nested;
    return c;
}

// Packs a date as year*65536 + month*256 + day, so 2005-03-15 gives 131399680 + 768 + 15 =
// 131400463; month or day 0 makes a partial date.
int packDate(int y, int m, int d)
{
    return y * 65536 + m * 256 + d;
}

// Same packing for times: 14:05:30 gives 917504 + 1280 + 30 = 918814.
int packTime(int h, int m, int s)
{
    return h * 65536 + m * 256 + s;
}

// One item's values in the order of the Field enum, consumed by addItem.
struct ItemValues {
    int count;
    double weight;
    int date;
    int time;
    QString name;
    QList<int> colours;
    QString kind;
    int stars;
    double calc;
    QString label; // the result text of a formula of texts, whose result number is 5 for every item
};

} // namespace

class tst_Filter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selection_data();
    void selection();
    void everyConditionIsEvaluatedAndRecorded();
    void missingItemOrFilterPasses();
    void dateConditionFollowsTheDateFormat();

private:
    // Helpers that append to the collection; fields must be added before items, because each item
    // is shaped by the field list.
    void addField(int type, const QString& id, const QVector<QString>& values = {});
    void addItem(const ItemValues& v);

    // Recreated by init before each test function and deleted by cleanup after it.
    CDataFile* file = nullptr;
};

// Title is set equal to the id; values is the list of choices that tag indexes point into.
void tst_Filter::addField(int type, const QString& id, const QVector<QString>& values)
{
    CDataFile::sdtype field;
    field.type = type;
    field.fieldID = id;
    field.title = id;
    field.values = values;
    file->doc.fields.append(field);
}

void tst_Filter::addItem(const ItemValues& v)
{
    // Creates one value per field via newField by that field's type, so value indexes line up with
    // field indexes and the casts below match the types added in init.
    auto* item = new CDataFile::slinedata;
    for (const CDataFile::sdtype& field : qAsConst(file->doc.fields))
        item->values.append(CDataFile::newField(CDataFile::EntryTypes(field.type)));
    *static_cast<int*>(item->values[F_COUNT]) = v.count;
    *static_cast<double*>(item->values[F_WEIGHT]) = v.weight;
    *static_cast<int*>(item->values[F_DATE]) = v.date;
    *static_cast<int*>(item->values[F_TIME]) = v.time;
    *static_cast<QString*>(item->values[F_NAME]) = v.name;
    // Tags are stored as indexes into the field's value list: {0, 1} is Red and Blue, {2} is the
    // second Red.
    static_cast<CDataFile::SDTCategorySet*>(item->values[F_COLOURS])->values = v.colours;
    *static_cast<QString*>(item->values[F_KIND]) = v.kind;
    *static_cast<int*>(item->values[F_STARS]) = v.stars;
    static_cast<CDataFile::SDTFormula*>(item->values[F_CALC])->result = v.calc;
    // The label formula's result number is always 5, so a test can show that a text formula
    // ignores it.
    static_cast<CDataFile::SDTFormula*>(item->values[F_LABEL])->result = 5;
    static_cast<CDataFile::SDTFormula*>(item->values[F_LABEL])->textResult = v.label;
    file->doc.items.append(item);
}

void tst_Filter::init()
{
    // QTest runs init before every test function, so no test sees state left over from another.
    file = new CDataFile(nullptr, nullptr, true);
    addField(CDataFile::ET_INTEGER, QStringLiteral("count"));
    addField(CDataFile::ET_NUMBER, QStringLiteral("weight"));
    addField(CDataFile::ET_DATE, QStringLiteral("date"));
    addField(CDataFile::ET_TIME, QStringLiteral("time"));
    addField(CDataFile::ET_STRING, QStringLiteral("name"));
    // "Red" twice: the tag filter looks a selected text up at its first occurrence only.
    addField(CDataFile::ET_TAGS, QStringLiteral("colours"),
             {QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Red")});
    addField(CDataFile::ET_CATEGORY, QStringLiteral("kind"));
    addField(CDataFile::ET_RATING, QStringLiteral("stars"));
    addField(CDataFile::ET_FORMULA, QStringLiteral("calc"));
    addField(CDataFile::ET_FORMULA, QStringLiteral("label"));
    file->doc.fields[F_LABEL].flags = 2; // text results
    // Fails the setup if the field count drifts from the enum, which would make every F_ index
    // point at the wrong field.
    QCOMPARE(file->doc.fields.size(), int(FIELD_COUNT));

    // COIN: every field filled, including a full date, a time with seconds and two tags.
    addItem({10, 2.5, packDate(2005, 3, 15), packTime(14, 5, 30), QStringLiteral("Coin"), {0, 1},
             QStringLiteral("Gold"), 3, 7.0, QStringLiteral("many")});
    // BLANK: date -1, empty texts and tags, zeros, a NaN formula result and a default (empty)
    // label text.
    addItem({0, 0.0, -1, 0, QString(), {}, QString(), 0, std::numeric_limits<double>::quiet_NaN()});
    // BOX: a partial date with month and day 0, and only the second Red tag.
    addItem({5, 1.0, packDate(2005, 0, 0), packTime(9, 0, 0), QStringLiteral("coin box"), {2},
             QStringLiteral("Silver"), 1, 0.0, QStringLiteral("few")});

    // Two saved filters that reject every fixture item.
    CDataFile::sFilter rejectAll;
    rejectAll.name = QStringLiteral("none");
    rejectAll.conditions = {cond(OR, CDataFile::FO_CONTAINS, F_NAME, QStringLiteral("zzz"))};
    // Filter modes 2 and 3 pick these two saved filters.
    file->doc.filters = {rejectAll, rejectAll};
}

void tst_Filter::cleanup()
{
    delete file;
    file = nullptr;
}

void tst_Filter::selection_data()
{
    QTest::addColumn<Conditions>("conditions");
    QTest::addColumn<int>("filterMode");
    QTest::addColumn<int>("tagField");
    QTest::addColumn<QStringList>("tagValues");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("expected");

    using F = CDataFile;
    const QString s0;
    const QStringList none;
    // Most rows use filter mode 1 (the active filter) and tag field -1 (no tag filter).
    auto row = [&](const char* name, const Conditions& c, int item, bool expected) {
        QTest::newRow(name) << c << 1 << -1 << none << item << expected;
    };

    // Numbers against text: numeric types compare numbers, text operators see the plain text.
    row("integer 10 greater 9 (numeric, not text order)", {cond(OR, F::FO_GREATER, F_COUNT, "9")}, COIN, true);
    row("integer 10 less 9", {cond(OR, F::FO_LESS, F_COUNT, "9")}, COIN, false);
    row("integer 10 contains 1 (text)", {cond(OR, F::FO_CONTAINS, F_COUNT, "1")}, COIN, true);
    row("integer 10 starts with 10", {cond(OR, F::FO_STARTS_WITH, F_COUNT, "10")}, COIN, true);
    row("number 2.5 equal 2.50", {cond(OR, F::FO_EQUAL, F_WEIGHT, "2.50")}, COIN, true);
    row("number 2.5 not equal 2.50", {cond(OR, F::FO_NOT_EQUAL, F_WEIGHT, "2.50")}, COIN, false);
    // "abc" reads as 0, and 2.5 >= 0 holds.
    row("number 2.5 greater or equal abc (reads 0)", {cond(OR, F::FO_GREATER_EQUAL, F_WEIGHT, "abc")}, COIN, true);
    row("rating 3 less or equal 3", {cond(OR, F::FO_LESS_EQUAL, F_STARS, "3")}, COIN, true);
    row("formula 7 greater 6.5", {cond(OR, F::FO_GREATER, F_CALC, "6.5")}, COIN, true);
    // NaN compares false with equal, greater and less; only not-equal passes.
    row("formula NaN equal 0", {cond(OR, F::FO_EQUAL, F_CALC, "0")}, BLANK, false);
    row("formula NaN not equal 0", {cond(OR, F::FO_NOT_EQUAL, F_CALC, "0")}, BLANK, true);
    row("formula NaN greater -1", {cond(OR, F::FO_GREATER, F_CALC, "-1")}, BLANK, false);
    row("formula NaN less 1", {cond(OR, F::FO_LESS, F_CALC, "1")}, BLANK, false);
    // A formula of texts compares its result text with every operator; its result number plays no part.
    row("text formula equal many", {cond(OR, F::FO_EQUAL, F_LABEL, "many")}, COIN, true);
    row("text formula equal MANY, case ignored", {cond(OR, F::FO_EQUAL, F_LABEL, "MANY")}, COIN, true);
    row("text formula equal few", {cond(OR, F::FO_EQUAL, F_LABEL, "few")}, COIN, false);
    // The label holds text "many", so its result number 5 does not equal "5".
    row("text formula equal its result number", {cond(OR, F::FO_EQUAL, F_LABEL, "5")}, COIN, false);
    row("text formula not equal its result number", {cond(OR, F::FO_NOT_EQUAL, F_LABEL, "5")}, BOX, true);
    row("text formula contains an", {cond(OR, F::FO_CONTAINS, F_LABEL, "AN")}, COIN, true);
    row("text formula few contains no an", {cond(OR, F::FO_CONTAINS, F_LABEL, "an")}, BOX, false);
    row("text formula few less g (text order)", {cond(OR, F::FO_LESS, F_LABEL, "g")}, BOX, true);
    row("text formula many greater g (text order)", {cond(OR, F::FO_GREATER, F_LABEL, "g")}, COIN, true);
    // BLANK's label text is empty, so it equals and starts with the empty value.
    row("text formula without a text equal empty", {cond(OR, F::FO_EQUAL, F_LABEL, s0)}, BLANK, true);
    row("text formula without a text starts with empty", {cond(OR, F::FO_STARTS_WITH, F_LABEL, s0)}, BLANK, true);

    // Dates in the collection's format, times as HH:mm.
    row("date 2005-03-15 less 04/01/2005", {cond(OR, F::FO_LESS, F_DATE, "04/01/2005")}, COIN, true);
    row("date 2005-03-15 equal 03/15/2005", {cond(OR, F::FO_EQUAL, F_DATE, "03/15/2005")}, COIN, true);
    row("date 2005-03-15 greater 04/01/2005", {cond(OR, F::FO_GREATER, F_DATE, "04/01/2005")}, COIN, false);
    row("date contains 2005 (formatted text)", {cond(OR, F::FO_CONTAINS, F_DATE, "2005")}, COIN, true);
    // A value not in the date format sits below every date, so COIN's date is greater.
    row("date not in the format is below a date", {cond(OR, F::FO_GREATER, F_DATE, "2005-04-01")}, COIN, true);
    row("date not in the format is below a partial date", {cond(OR, F::FO_GREATER, F_DATE, "soon")}, BOX, true);
    row("date not in the format equals no date", {cond(OR, F::FO_EQUAL, F_DATE, "soon")}, COIN, false);
    row("partial date shows no text", {cond(OR, F::FO_CONTAINS, F_DATE, "2005")}, BOX, false);
    row("time 14:05 greater or equal 14:00", {cond(OR, F::FO_GREATER_EQUAL, F_TIME, "14:00")}, COIN, true);
    // 14:05:30 differs from 14:05:00, because the seconds take part.
    row("time 14:05:30 not equal 14:05 (seconds count)", {cond(OR, F::FO_EQUAL, F_TIME, "14:05")}, COIN, false);
    row("time text that is no time counts as 00:00", {cond(OR, F::FO_EQUAL, F_TIME, "noon")}, BLANK, true);
    row("time contains 14:05", {cond(OR, F::FO_CONTAINS, F_TIME, "14:05")}, COIN, true);

    // Text operators and the case flag.
    row("string Coin equal coin, case ignored", {cond(OR, F::FO_EQUAL, F_NAME, "coin")}, COIN, true);
    row("string Coin equal coin, case sensitive", {cond(OR, F::FO_EQUAL, F_NAME, "coin", true)}, COIN, false);
    row("string starts with CO, case ignored", {cond(OR, F::FO_STARTS_WITH, F_NAME, "CO")}, BOX, true);
    row("string ends with BOX, case sensitive", {cond(OR, F::FO_ENDS_WITH, F_NAME, "BOX", true)}, BOX, false);
    // Case-sensitive order: "Coin" comes after "Coim" because 'n' follows 'm'.
    row("string greater sorts after", {cond(OR, F::FO_GREATER, F_NAME, "Coim", true)}, COIN, true);
    // With case ignored, "coin box" extends "coin b", so it sorts after "COIN B" and less fails.
    row("string less, case ignored", {cond(OR, F::FO_LESS, F_NAME, "COIN B")}, BOX, false);
    row("string does not contain", {cond(OR, F::FO_NOT_CONTAINS, F_NAME, "box")}, COIN, true);
    // Tags are joined in value order, each followed by "; ".
    row("tags equal compare the joined text", {cond(OR, F::FO_EQUAL, F_COLOURS, "Red; Blue; ")}, COIN, true);
    row("tags contain Blue", {cond(OR, F::FO_CONTAINS, F_COLOURS, "blue")}, COIN, true);

    // Operators outside 1..10 let everything pass.
    row("operator 0", {cond(OR, 0, F_NAME, "zzz")}, COIN, true);
    row("operator 11", {cond(OR, 11, F_COUNT, "zzz")}, BLANK, true);
    row("operator -3", {cond(OR, -3, F_COUNT, "zzz")}, BOX, true);

    // Empty values.
    row("contains empty passes an empty text", {cond(OR, F::FO_CONTAINS, F_NAME, s0)}, BLANK, true);
    row("contains empty passes a text", {cond(OR, F::FO_CONTAINS, F_NAME, s0)}, COIN, true);
    row("not contains empty fails an empty text", {cond(OR, F::FO_NOT_CONTAINS, F_NAME, s0)}, BLANK, false);
    row("not contains empty fails a text", {cond(OR, F::FO_NOT_CONTAINS, F_NAME, s0)}, COIN, false);
    row("starts with empty passes an empty text", {cond(OR, F::FO_STARTS_WITH, F_NAME, s0)}, BLANK, true);
    row("equal empty on an empty string", {cond(OR, F::FO_EQUAL, F_NAME, s0)}, BLANK, true);
    row("equal empty on a string", {cond(OR, F::FO_EQUAL, F_NAME, s0)}, COIN, false);
    row("equal empty on no tags", {cond(OR, F::FO_EQUAL, F_COLOURS, s0)}, BLANK, true);
    // An empty value compares as the number 0 on numeric fields.
    row("equal empty on integer 0", {cond(OR, F::FO_EQUAL, F_COUNT, s0)}, BLANK, true);
    row("equal empty on integer 10", {cond(OR, F::FO_EQUAL, F_COUNT, s0)}, COIN, false);
    row("equal empty on number 0", {cond(OR, F::FO_EQUAL, F_WEIGHT, s0)}, BLANK, true);
    row("equal empty on rating 0", {cond(OR, F::FO_EQUAL, F_STARS, s0)}, BLANK, true);

    // A field index outside the field list is false, never read.
    row("field index past the end", {cond(OR, F::FO_NOT_EQUAL, FIELD_COUNT, "x")}, COIN, false);
    row("negative field index", {cond(OR, F::FO_CONTAINS, -1, s0)}, COIN, false);
    row("bad index inside a group", {group(OR, {cond(OR, F::FO_CONTAINS, 1000, s0)})}, COIN, false);
    row("bad index OR a passing condition",
        {cond(OR, F::FO_EQUAL, 99, s0), cond(OR, F::FO_EQUAL, F_NAME, "coin")}, COIN, true);

    // Connectors: AND before OR at the top level.
    const auto A = [](int c) { return cond(c, F::FO_EQUAL, F_NAME, "Coin"); };  // true for COIN
    const auto B = [](int c) { return cond(c, F::FO_EQUAL, F_COUNT, "99"); };   // false
    const auto C = [](int c) { return cond(c, F::FO_EQUAL, F_WEIGHT, "99"); };  // false
    // AND binds first: A OR (B AND C) = true OR false = true.
    row("A OR B AND C is A or (B and C)", {A(OR), B(OR), C(AND)}, COIN, true);
    row("B AND C OR A", {B(OR), C(AND), A(OR)}, COIN, true);
    // (A AND B) OR C = false OR false = false.
    row("A AND B OR C", {A(OR), B(AND), C(OR)}, COIN, false);
    row("A AND NOT B", {A(OR), B(AND_NOT)}, COIN, true);
    // B OR NOT C = false OR true = true.
    row("B OR NOT C", {B(OR), C(OR_NOT)}, COIN, true);
    row("A AND NOT A", {A(OR), A(AND_NOT)}, COIN, false);
    // Connector 5 drops A entirely, leaving B = false.
    row("unknown connector is skipped", {B(OR), A(5)}, COIN, false);
    // The first condition's connector is not applied, so this is B alone, not NOT B.
    row("connector of the first condition is ignored", {B(AND_NOT)}, COIN, false);

    // Groups fold left to right; the same conditions at top level bind AND first.
    row("group (A OR B) AND C", {group(OR, {A(OR), B(OR), C(AND)})}, COIN, false);
    row("group (A OR B) AND NOT C", {group(OR, {A(OR), B(OR), C(AND_NOT)})}, COIN, true);
    // B OR NOT A = false OR false.
    row("group (B OR NOT A)", {group(OR, {B(OR), A(OR_NOT)})}, COIN, false);
    // Connector 0 skips B, so the fold keeps A's true.
    row("group with an unknown connector keeps the fold", {group(OR, {A(OR), B(0)})}, COIN, true);
    row("B OR group (A AND NOT C)", {B(OR), group(OR, {A(OR), C(AND_NOT)})}, COIN, true);
    // A AND (B OR C) = true AND false.
    row("A AND group (B OR C)", {A(OR), group(AND, {B(OR), C(OR)})}, COIN, false);
    // A condition inside a group gets a nested list of its own; only the group's direct nested
    // list is evaluated, so A alone decides and B is ignored.
    CDataFile::sFormulaElement deep = group(OR, {A(OR)});
    deep.nested[0].nested = {B(OR)};
    row("conditions below a nested condition are not consulted", {deep}, COIN, true);

    // Inversion by connector 6 on the first condition.
    row("inverted passing condition fails", {A(INVERT)}, COIN, false);
    // BLANK fails A, so inverting the whole filter makes it pass.
    row("inverted failing condition passes", {A(INVERT)}, BLANK, true);
    row("inversion applies to the whole filter", {A(INVERT), B(OR)}, COIN, false);
    // INVERT after the first position counts as an unknown connector, leaving B = false.
    row("connector 6 later is just skipped", {B(OR), A(INVERT)}, COIN, false);

    // Filter mode.
    const Conditions rejectCoin = {cond(OR, F::FO_NOT_EQUAL, F_NAME, "Coin")};
    // Mode 0 or below applies no filter; mode 1 the active filter; modes 2 and 3 saved filters 0
    // and 1; modes past the saved filters pass.
    QTest::newRow("mode 0 applies no filter") << rejectCoin << 0 << -1 << none << int(COIN) << true;
    QTest::newRow("mode -4 applies no filter") << rejectCoin << -4 << -1 << none << int(COIN) << true;
    QTest::newRow("mode 1 applies the active filter") << rejectCoin << 1 << -1 << none << int(COIN) << false;
    QTest::newRow("mode 1 with an empty active filter") << Conditions() << 1 << -1 << none << int(COIN) << true;
    // The active filter is empty here, so the rejection comes from saved filter 0.
    QTest::newRow("mode 2 applies saved filter 0") << Conditions() << 2 << -1 << none << int(COIN) << false;
    QTest::newRow("mode 3 applies saved filter 1") << Conditions() << 3 << -1 << none << int(BOX) << false;
    QTest::newRow("mode 4, past two saved filters") << rejectCoin << 4 << -1 << none << int(COIN) << true;
    QTest::newRow("mode 5, past two saved filters") << rejectCoin << 5 << -1 << none << int(COIN) << true;

    // Tag filter, then the filter mode.
    const QStringList uncategorized = {QStringLiteral("Uncategorized")};
    // "Uncategorized" selects items whose category is empty.
    QTest::newRow("category Uncategorized, empty category") << Conditions() << 0 << int(F_KIND) << uncategorized
                                                             << int(BLANK) << true;
    QTest::newRow("category Uncategorized, Gold") << Conditions() << 0 << int(F_KIND) << uncategorized
                                                  << int(COIN) << false;
    // A category passes when it matches any selected text.
    QTest::newRow("category Gold") << Conditions() << 0 << int(F_KIND) << QStringList{"Silver", "Gold"}
                                   << int(COIN) << true;
    QTest::newRow("category gold is case-sensitive") << Conditions() << 0 << int(F_KIND) << QStringList{"gold"}
                                                     << int(COIN) << false;
    QTest::newRow("tags Red, item holds the first Red") << Conditions() << 0 << int(F_COLOURS)
                                                        << QStringList{"Red"} << int(COIN) << true;
    // "Red" resolves to index 0, its first occurrence, so BOX's tag index 2 does not match.
    QTest::newRow("tags Red, item holds only the second Red") << Conditions() << 0 << int(F_COLOURS)
                                                              << QStringList{"Red"} << int(BOX) << false;
    QTest::newRow("tags Uncategorized, no tags") << Conditions() << 0 << int(F_COLOURS) << uncategorized
                                                 << int(BLANK) << true;
    QTest::newRow("tags Uncategorized, tagged item") << Conditions() << 0 << int(F_COLOURS) << uncategorized
                                                     << int(COIN) << false;
    // A selected text that is not among the field's values is skipped; Blue still matches COIN's
    // index 1.
    QTest::newRow("tags Green (not a value) then Blue") << Conditions() << 0 << int(F_COLOURS)
                                                        << QStringList{"Green", "Blue"} << int(COIN) << true;
    // With no selected texts the tag filter rejects even an untagged item.
    QTest::newRow("tags empty selection rejects") << Conditions() << 0 << int(F_COLOURS) << QStringList()
                                                  << int(BLANK) << false;
    QTest::newRow("tag on a string field sets no condition") << Conditions() << 0 << int(F_NAME) << QStringList()
                                                             << int(COIN) << true;
    QTest::newRow("tag filter passes, filter mode rejects") << rejectCoin << 1 << int(F_KIND)
                                                            << QStringList{"Gold"} << int(COIN) << false;
    // The tag filter rejects first, so filter mode 7 is never reached.
    QTest::newRow("tag filter rejects before mode past the end") << Conditions() << 7 << int(F_KIND)
                                                                 << uncategorized << int(COIN) << false;
}

void tst_Filter::selection()
{
    QFETCH(Conditions, conditions);
    QFETCH(int, filterMode);
    QFETCH(int, tagField);
    QFETCH(QStringList, tagValues);
    QFETCH(int, item);
    QFETCH(bool, expected);

    file->local.activeFilter.conditions = conditions;
    file->local.filterMode = filterMode;
    // The tag filter only acts when it is switched on for the collection and the field is marked
    // as selected.
    if (tagField >= 0) {
        file->doc.tagFilterOn = true;
        file->doc.fields[tagField].tagSelected = true;
        file->doc.fields[tagField].tagValues = tagValues;
    }
    // The Item enum doubles as the index into the item list.
    CDataFile::slinedata* it = file->doc.items.at(item);
    QCOMPARE(file->checkFilter(it), expected);

    // The same selection with the tag filter switched off leaves only the filter mode.
    if (tagField >= 0) {
        file->doc.tagFilterOn = false;
        file->local.filterMode = 0;
        QVERIFY(file->checkFilter(it));
    }
}

// Checks that checkFilter evaluates every condition and group, even after the outcome is settled,
// and stores each one's result in its result flag.
void tst_Filter::everyConditionIsEvaluatedAndRecorded()
{
    using F = CDataFile;
    CDataFile::sFilter filter;
    // The first condition already decides the OR; the later ones and the group must still be recorded.
    filter.conditions = {cond(OR, F::FO_EQUAL, F_NAME, "Coin"), cond(OR, F::FO_EQUAL, F_COUNT, "10"),
                         group(AND, {cond(OR, F::FO_EQUAL, F_COUNT, "1"), cond(OR, F::FO_GREATER, F_WEIGHT, "2")}),
                         cond(OR, F::FO_EQUAL, 50, "x")};
    // Flips every flag beforehand, and sets nested ones true, so each comparison below proves the
    // flag was written.
    for (auto& c : filter.conditions) {
        c.result = !c.result;
        for (auto& n : c.nested)
            n.result = true;
    }
    CDataFile::slinedata* coin = file->doc.items.at(COIN);
    QVERIFY(file->checkFilter(coin, &filter));
    QCOMPARE(filter.conditions[0].result, true);
    QCOMPARE(filter.conditions[1].result, true);
    // COIN's count 10 is not 1, so the first nested condition is recorded false although it was
    // set true.
    QCOMPARE(filter.conditions[2].nested[0].result, false);
    QCOMPARE(filter.conditions[2].nested[1].result, true);
    // The group folds false OR true (2.5 > 2) to true.
    QCOMPARE(filter.conditions[2].result, true);
    // Field index 50 is outside the field list, so it is recorded false.
    QCOMPARE(filter.conditions[3].result, false);

    // The flags follow the latest item.
    QVERIFY(!file->checkFilter(file->doc.items.at(BLANK), &filter));
    QCOMPARE(filter.conditions[0].result, false);
    QCOMPARE(filter.conditions[2].nested[1].result, false);
    QCOMPARE(filter.conditions[2].result, false);
}

// A null item, a null filter or an empty filter passes, while checkFElement on a null item is
// false.
void tst_Filter::missingItemOrFilterPasses()
{
    CDataFile::sFilter rejecting;
    rejecting.conditions = {cond(OR, CDataFile::FO_EQUAL, F_NAME, "nothing")};
    CDataFile::sFilter empty;
    CDataFile::slinedata* coin = file->doc.items.at(COIN);
    QVERIFY(file->checkFilter(nullptr, &rejecting));
    QVERIFY(file->checkFilter(coin, nullptr));
    QVERIFY(file->checkFilter(coin, &empty));
    QVERIFY(!file->checkFilter(coin, &rejecting));
    QVERIFY(!file->checkFElement(&rejecting.conditions[0], nullptr));

    // Even with a rejecting active filter and a tag filter on, a null item passes.
    file->local.activeFilter = rejecting;
    file->local.filterMode = 1;
    file->doc.tagFilterOn = true;
    file->doc.fields[F_KIND].tagSelected = true;
    QVERIFY(file->checkFilter(nullptr));
    // An item shorter than the field list (never built by the program) is rejected, not read past.
    CDataFile::slinedata shortItem;
    shortItem.values.append(CDataFile::newField(CDataFile::ET_INTEGER));
    // The selected tag field lies past the item's single value, so the item is rejected.
    QVERIFY(!file->checkFilter(&shortItem));
    file->doc.tagFilterOn = false;
    file->local.filterMode = 0;
    // The name index is past the single value, so the condition fails rather than reading beyond
    // the list.
    QVERIFY(!file->checkFElement(&rejecting.conditions[0], &shortItem));
    // A numeric field just past the item's values: neither test may hold, whatever it compares.
    for (int op : {int(CDataFile::FO_EQUAL), int(CDataFile::FO_NOT_EQUAL)}) {
        const CDataFile::sFormulaElement numeric = cond(OR, op, F_WEIGHT, QStringLiteral("0"));
        QVERIFY(!file->checkFElement(&numeric, &shortItem));
    }
    // Releases the one value built above, using the same type it was created with.
    CDataFile::deleteField(shortItem.values[0], CDataFile::ET_INTEGER);
}

void tst_Filter::dateConditionFollowsTheDateFormat()
{
    CDataFile::sFilter filter;
    filter.conditions = {cond(OR, CDataFile::FO_EQUAL, F_DATE, "15/03/2005")};
    CDataFile::slinedata* coin = file->doc.items.at(COIN);
    // The default format reads the month first, so "15/03/2005" does not match COIN's date.
    QVERIFY(!file->checkFilter(coin, &filter));
    file->doc.format.dateFormat = QStringLiteral("dd/MM/yyyy");
    QVERIFY(file->checkFilter(coin, &filter));
    // Two date conditions and a time condition in turn, item after item.
    filter.conditions << cond(AND, CDataFile::FO_LESS, F_DATE, "01/04/2005")
                      << cond(AND_NOT, CDataFile::FO_GREATER, F_TIME, "14:10");
    // Repeats the checks to show that evaluating COIN and then BOX leaves nothing behind that
    // changes the next result: COIN passes date equal, date before 01/04 and NOT time after 14:10,
    // while BOX's partial date fails.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(file->checkFilter(coin, &filter));
        QVERIFY(!file->checkFilter(file->doc.items.at(BOX), &filter));
    }
    file->doc.format.dateFormat = QStringLiteral("MM/dd/yyyy");
    // Read month first, "15/03/2005" no longer matches COIN's date, so the filter rejects it
    // again.
    QVERIFY(!file->checkFilter(coin, &filter));
}

QTEST_MAIN(tst_Filter)
#include "tst_filter.moc"
