/*
 * Checks CDataFile's formula evaluation through three entry points. The per-item form
 * calcFormula(item, index), with an optional field, fills the SDTFormula values of formula fields.
 * The general form calcFormula(item, text, total, error, index) returns a double and reports
 * failure through error. calcFormulaField stores one formula's result in a named field of every
 * item. The anonymous Collection builds a nine-field document in memory and fills items by casting
 * item->values by field position. The script engine keeps state between calls, such as db_total
 * and stopped endless formulas, so the order of calls within a test is part of what it checks.
 */
#include "datafile.h"

#include <QtTest>

#include <cmath>
#include <cstring>

using DF = CDataFile;

namespace {

// Returns a field description with only type, ID and flags set; everything else keeps sdtype's
// defaults, so a formula field made here has no default formula until its values are filled.
DF::sdtype makeField(int type, const QString& id, int flags = 0)
{
    DF::sdtype f;
    f.type = type;
    f.fieldID = id;
    f.flags = flags;
    return f;
}

// price (Number), quantity (Integer), note (String), when (Date), stars (Rating), total (Formula),
// label (Formula with a text result), count (Integer), body (Text).
struct Collection {
    // The document is filled in directly through df.doc rather than loaded, so each test controls
    // every field and item.
    DF df{nullptr, nullptr, false};

    Collection()
    {
        // The first entry of values is the field's default formula, used by each item whose own
        // formula text is empty: for an item with price 2.5 and quantity 4 it gives 10.
        DF::sdtype total = makeField(DF::ET_FORMULA, QStringLiteral("total"));
        total.values = {QStringLiteral("f_price * f_quantity")};
        // The order here fixes the value index of each field used throughout the tests: price 0,
        // quantity 1, note 2, when 3, stars 4, total 5, label 6, count 7, body 8.
        df.doc.fields = {makeField(DF::ET_NUMBER, QStringLiteral("price")),
                         makeField(DF::ET_INTEGER, QStringLiteral("quantity")),
                         makeField(DF::ET_STRING, QStringLiteral("note")),
                         makeField(DF::ET_DATE, QStringLiteral("when")),
                         makeField(DF::ET_RATING, QStringLiteral("stars")),
                         total,
                         makeField(DF::ET_FORMULA, QStringLiteral("label"), 2),
                         makeField(DF::ET_INTEGER, QStringLiteral("count")),
                         makeField(DF::ET_TEXT, QStringLiteral("body"))};
    }

    // construcDataLine creates storage matching each field's type, which is why indexes 0, 1 and 2
    // can be cast to double, int and QString. Items are appended, so an item's position in
    // doc.items matches the index the tests pass for it.
    DF::slinedata* add(double price, int quantity, const QString& note = QString())
    {
        auto* item = new DF::slinedata;
        df.construcDataLine(item);
        *static_cast<double*>(item->values[0]) = price;
        *static_cast<int*>(item->values[1]) = quantity;
        *static_cast<QString*>(item->values[2]) = note;
        df.doc.items.append(item);
        return item;
    }

    // Field 5 is total, the formula field with a default formula; pass 6 for label.
    DF::SDTFormula* formula(DF::slinedata* item, int field = 5) { return static_cast<DF::SDTFormula*>(item->values[field]); }
    // Gives the int storage behind the Date, Rating and Integer fields (3, 4 and 7), which the
    // tests write directly.
    int& integer(DF::slinedata* item, int field) { return *static_cast<int*>(item->values[field]); }
};

} // namespace

class tst_Formula : public QObject
{
    Q_OBJECT
private slots:
    void formulaFieldUsesDefaultOrOwnFormula();
    void textResultLeavesNumber();
    void stringValuesPerEvaluator();
    void dbTotalOnlyInGeneralEvaluator();
    void oddNaNValuesReachTheEngineSafely();
    void generalEvaluator_data();
    void generalEvaluator();
    void fieldCalculatorStores_data();
    void fieldCalculatorStores();
    void fieldCalculatorIgnoresUnknownAndTextFields();
    void endlessLoopIsStopped();
    void endlessDefaultFormulaDoesNotStallEveryItem();
    void fieldValuesAreNotSource();
    void placeChangesWorkOutTheFormulasThatReadIt_data();
    void placeChangesWorkOutTheFormulasThatReadIt();
};

// Item a has no own formula and takes the default, 2.5 * 4 = 10; item b's own formula adds its
// index 1 as item_id, giving 2.5 + 4 + 1 = 7.5.
void tst_Formula::formulaFieldUsesDefaultOrOwnFormula()
{
    Collection c;
    DF::slinedata* a = c.add(2.5, 4);
    DF::slinedata* b = c.add(2.5, 4);
    c.formula(b)->formula = QStringLiteral("f_price + f_quantity + item_id");
    c.df.calcFormula(a, 0);
    c.df.calcFormula(b, 1);
    QCOMPARE(c.formula(a)->result, 10.0);
    QCOMPARE(c.formula(b)->result, 7.5);
    // fieldToText shows the whole-number result without a decimal part.
    QCOMPARE(c.df.fieldToText(a, 5, false), QStringLiteral("10"));

    // A field of another type is left alone by the per-field form.
    c.df.calcFormula(a, 0, 0);
    // Field 0 is price, a Number field, so the three-argument form, which names the field to work
    // out, leaves its 2.5 in place.
    QCOMPARE(*static_cast<double*>(a->values[0]), 2.5);
}

// Field 6 has flag 2 and so keeps its result as text: the text goes to textResult, and the number
// set beforehand stays 42.
void tst_Formula::textResultLeavesNumber()
{
    Collection c;
    DF::slinedata* a = c.add(1, 1);
    c.formula(a, 6)->result = 42;
    c.formula(a, 6)->formula = QStringLiteral("'n=' + (f_quantity + 1)");
    c.df.calcFormula(a, 0);
    // A string plus a number concatenates in the script, so 'n=' + (1 + 1) gives n=2.
    QCOMPARE(c.formula(a, 6)->textResult, QStringLiteral("n=2"));
    QCOMPARE(c.formula(a, 6)->result, 42.0);

    // An error shows as its text in a text result.
    c.formula(a, 6)->formula = QStringLiteral("undefinedName");
    // The three-argument form works on field 6 only; the name is undefined in the script, so the
    // thrown error's message becomes the text result.
    c.df.calcFormula(a, 6, 0);
    QVERIFY2(c.formula(a, 6)->textResult.contains(QStringLiteral("ReferenceError")),
             qPrintable(c.formula(a, 6)->textResult));
}

// The same String value reads differently per evaluator: the general form turns "12 abc" into 12
// without an error, while the formula field's result is 0.
void tst_Formula::stringValuesPerEvaluator()
{
    Collection c;
    DF::slinedata* a = c.add(0, 0, QStringLiteral("12 abc"));
    QString f = QStringLiteral("f_note");
    // error starts true so the assertion proves the call clears it.
    bool error = true;
    QCOMPARE(c.df.calcFormula(a, f, 1, error, 0), 12.0);
    QVERIFY(!error);

    c.formula(a)->formula = QStringLiteral("f_note");
    c.df.calcFormula(a, 0);
    QCOMPARE(c.formula(a)->result, 0.0);
}

// A NaN with an unusual bit pattern must come out of both forms as NaN, and the general form must
// also set error.
void tst_Formula::oddNaNValuesReachTheEngineSafely()
{
    // A NaN whose bits the script engine would read as a pointer (values can come from files,
    // imports and editors).
    const quint64 bits = Q_UINT64_C(0xFFFFFFFF00000000);
    double oddNaN;
    std::memcpy(&oddNaN, &bits, sizeof oddNaN);
    // Guards the test itself: the chosen bits must be a NaN for the rest to mean anything.
    QVERIFY(std::isnan(oddNaN));
    Collection c;
    DF::slinedata* a = c.add(oddNaN, 2);
    QString f = QStringLiteral("f_price + 1");
    bool error = false;
    QVERIFY(std::isnan(c.df.calcFormula(a, f, 1, error, 0)));
    QVERIFY(error);
    c.df.calcFormula(a, 0);
    QVERIFY(std::isnan(c.formula(a)->result));
}

// db_total is defined only by the general form: the per-field form first gets NaN, and after one
// general call with a total of 7 it reads that 7.
void tst_Formula::dbTotalOnlyInGeneralEvaluator()
{
    Collection c;
    DF::slinedata* a = c.add(1, 1);
    c.formula(a)->formula = QStringLiteral("db_total");
    c.df.calcFormula(a, 0);
    // No general call has run yet in this test, so the formula has no db_total to read.
    QVERIFY(std::isnan(c.formula(a)->result));

    QString f = QStringLiteral("db_total * 2");
    bool error = true;
    // The third argument is the total: 7 * 2 = 14.
    QCOMPARE(c.df.calcFormula(a, f, 7, error, 0), 14.0);
    QVERIFY(!error);

    // The engine keeps its globals: the per-field form now sees the last total.
    c.df.calcFormula(a, 0);
    QCOMPARE(c.formula(a)->result, 7.0);
}

// Each row gives a formula, the value expected from the general form and whether it must report an
// error; rows expecting no number use NaN, which is checked apart because NaN never compares
// equal.
void tst_Formula::generalEvaluator_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("expected"); // NaN: not a number
    QTest::addColumn<bool>("error");
    const double nan = qQNaN();
    QTest::newRow("fields") << "f_price * f_quantity" << 10.0 << false;
    QTest::newRow("item id") << "item_id" << 3.0 << false;
    // Division by zero gives infinity, which is still a number and not an error.
    QTest::newRow("infinity is no error") << "1/0" << qInf() << false;
    QTest::newRow("minus infinity") << "-1/0" << -qInf() << false;
    QTest::newRow("syntax error") << "f_price *" << nan << true;
    QTest::newRow("thrown error") << "throw new Error('x')" << nan << true;
    // A result that is not a number, here undefined, gives NaN with an error.
    QTest::newRow("undefined") << "undefined" << nan << true;
    // A numeric string is converted, so '12' gives 12.
    QTest::newRow("numeric text") << "'12'" << 12.0 << false;
    QTest::newRow("non-numeric text") << "'abc'" << nan << true;
    // The date field reaches the script as a date object: year 2005, month 3 and day 15 give
    // 20050000 + 300 + 15 = 20050315.
    QTest::newRow("date variable") << "f_when.getFullYear() * 10000 + (f_when.getMonth() + 1) * 100 + f_when.getDate()"
                                   << 20050315.0 << false;
    // The date carries no time, so hours and minutes are both 0.
    QTest::newRow("date at start of day") << "f_when.getHours() + f_when.getMinutes()" << 0.0 << false;
    // The rating is left as construcDataLine set it; the row expects it to read as 1.
    QTest::newRow("rating") << "f_stars" << 1.0 << false;
    // A Text field is not handed to the script, so its name stays undefined.
    QTest::newRow("text field not set") << "typeof f_body == 'undefined' ? 1 : 0" << 1.0 << false;
}

void tst_Formula::generalEvaluator()
{
    QFETCH(QString, formula);
    QFETCH(double, expected);
    QFETCH(bool, error);
    Collection c;
    DF::slinedata* a = c.add(2.5, 4);
    // Packs the date as year * 65536 + month * 256 + day: 131399680 + 768 + 15 = 131400463, which
    // the date row reads back as 15 March 2005.
    c.integer(a, 3) = 2005 * 65536 + 3 * 256 + 15;
    // flagged starts as the opposite of the expected flag, so a call that never writes it fails
    // the comparison.
    bool flagged = !error;
    // The total is 10 and the index is 3, which is why the item id row expects 3.
    const double r = c.df.calcFormula(a, formula, 10, flagged, 3);
    QCOMPARE(flagged, error);
    if (std::isnan(expected))
        QVERIFY(std::isnan(r));
    else
        QCOMPARE(r, expected);
}

// Rows give a target field, a formula and the value stored afterwards in the only item. Ratings
// are truncated and clamped to 0..5, and integers are truncated toward zero. A NaN, an infinity or
// a value beyond int's range leaves the old value: 2 for stars, 9 for count.
void tst_Formula::fieldCalculatorStores_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("expected");
    QTest::newRow("rating above 5") << "stars" << "7.9" << 5.0;
    QTest::newRow("rating below 0") << "stars" << "-1" << 0.0;
    QTest::newRow("rating truncated") << "stars" << "3.7" << 3.0;
    QTest::newRow("rating huge") << "stars" << "1e300" << 5.0;
    QTest::newRow("rating nan keeps old") << "stars" << "'x' * 1" << 2.0;
    QTest::newRow("integer truncated") << "count" << "3.99" << 3.0;
    QTest::newRow("integer negative truncated") << "count" << "-3.99" << -3.0;
    QTest::newRow("integer nan keeps old") << "count" << "0/0" << 9.0;
    QTest::newRow("integer too large keeps old") << "count" << "1e12" << 9.0;
    QTest::newRow("integer infinity keeps old") << "count" << "-1/0" << 9.0;
    // 2147483647.5 truncates to INT_MAX and so still fits; the next row does the same at the
    // minimum.
    QTest::newRow("integer at int max") << "count" << "2147483647.5" << 2147483647.0;
    QTest::newRow("integer at int min") << "count" << "-2147483648.5" << -2147483648.0;
    // A Number field stores the result as it is: 2.5 * 2 + 0 + 1 = 6, with item_id 0 and db_total
    // 1 for the single item.
    QTest::newRow("number unchanged") << "price" << "f_price * 2 + item_id + db_total" << 6.0;
}

void tst_Formula::fieldCalculatorStores()
{
    QFETCH(QString, field);
    QFETCH(QString, formula);
    QFETCH(double, expected);
    Collection c;
    DF::slinedata* a = c.add(2.5, 4);
    // These are the old values kept by the rows whose result cannot be stored.
    c.integer(a, 4) = 2;
    c.integer(a, 7) = 9;
    // Takes the formula text and a field ID, and runs over every item.
    c.df.calcFormulaField(formula, field);
    const int index = c.df.indexByFieldID(field);
    // Among the targets only price is a Number field; the others are read through their int
    // storage.
    const double stored = c.df.doc.fields[index].type == DF::ET_NUMBER ? *static_cast<double*>(a->values[index])
                                                                         : double(c.integer(a, index));
    QCOMPARE(stored, expected);
}

// An unknown ID, a String field and an ID differing only in case ("Price" against "price") all
// leave the item untouched.
void tst_Formula::fieldCalculatorIgnoresUnknownAndTextFields()
{
    Collection c;
    DF::slinedata* a = c.add(2.5, 4, QStringLiteral("keep"));
    c.df.calcFormulaField(QStringLiteral("99"), QStringLiteral("nothing"));
    c.df.calcFormulaField(QStringLiteral("99"), QStringLiteral("note"));
    c.df.calcFormulaField(QStringLiteral("99"), QStringLiteral("Price"));
    QCOMPARE(*static_cast<QString*>(a->values[2]), QStringLiteral("keep"));
    QCOMPARE(*static_cast<double*>(a->values[0]), 2.5);

    // Every item, in order, with its own index.
    DF::slinedata* b = c.add(1, 1);
    // With two items, a at index 0 gets 0 * 10 + 2 = 2 and b at index 1 gets 10 + 2 = 12, db_total
    // being the item count of 2.
    c.df.calcFormulaField(QStringLiteral("item_id * 10 + db_total"), QStringLiteral("count"));
    QCOMPARE(c.integer(a, 7), 2);
    QCOMPARE(c.integer(b, 7), 12);
}

// An endless formula must be stopped in every form, must leave the value it would have replaced
// and must let later formulas run.
void tst_Formula::endlessLoopIsStopped()
{
    Collection c;
    DF::slinedata* a = c.add(2.5, 4);
    c.formula(a)->result = 123;
    c.formula(a)->formula = QStringLiteral("while (true) {}");

    QElapsedTimer clock;
    clock.start();
    // QtTest fails the test when an expected warning is not emitted, so this also checks that the
    // stop is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Formula aborted")));
    c.df.calcFormula(a, 0);
    // The limit is a second: ten are far beyond what a loaded machine adds to it.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // The aborted formula leaves the earlier result of 123.
    QCOMPARE(c.formula(a)->result, 123.0);

    clock.restart();
    QString loop = QStringLiteral("for (;;) { f_price = f_price + 1; }");
    bool error = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Formula aborted")));
    // When stopped, the general form returns NaN with error set.
    QVERIFY(std::isnan(c.df.calcFormula(a, loop, 1, error, 0)));
    QVERIFY(error);
    QVERIFY(clock.elapsed() < 10000);

    clock.restart();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Formula aborted")));
    c.df.calcFormulaField(QStringLiteral("while (1) {}"), QStringLiteral("price"));
    QVERIFY(clock.elapsed() < 10000);
    // The field calculator writes nothing when its formula is stopped.
    QCOMPARE(*static_cast<double*>(a->values[0]), 2.5);

    // The engine still works afterwards.
    c.formula(a)->formula.clear();
    // With the own formula cleared, the default applies again: 2.5 * 4 = 10.
    c.df.calcFormula(a, 0);
    QCOMPARE(c.formula(a)->result, 10.0);
}

void tst_Formula::endlessDefaultFormulaDoesNotStallEveryItem()
{
    // Opening a file recomputes every item; an endless default formula must not cost the time
    // limit once per item.
    Collection c;
    // Field 5's default formula becomes endless, so each item without an own formula runs it.
    c.df.doc.fields[5].values = {QStringLiteral("while (true) {}")};
    for (int i = 0; i < 20; ++i)
        c.add(i, 1);

    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Formula aborted")));
    // Each item is worked out with its own index.
    for (int i = 0; i < c.df.doc.items.size(); ++i)
        c.df.calcFormula(c.df.doc.items[i], i);
    // One limit of a second, not twenty: half the twenty leaves any load room.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));

    // Another formula still runs, and a newly opened collection may run the same text again.
    DF::slinedata* first = c.df.doc.items.first();
    // Item 0 was added with price 0, so its own formula gives 0 + 7 = 7.
    c.formula(first)->formula = QStringLiteral("f_price + 7");
    c.df.calcFormula(first, 0);
    QCOMPARE(c.formula(first)->result, 7.0);
    QString loop = QStringLiteral("while (true) {}");
    bool error = false;
    // The general form with the same text still reports an error.
    c.df.calcFormula(first, loop, 1, error, 0);
    QVERIFY(error);
    // The fields are copied first and put back after clearDoc, so the new collection has the same
    // fields.
    const QVector<DF::sdtype> fields = c.df.doc.fields;
    c.df.clearDoc();
    c.df.doc.fields = fields;
    DF::slinedata* fresh = c.add(1, 1);
    clock.restart();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Formula aborted")));
    c.df.calcFormula(fresh, loop, 1, error, 0);
    QVERIFY(error);
    // At least half the limit shows that the text really ran to the limit again in the new
    // collection instead of being refused at once.
    QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
}

void tst_Formula::fieldValuesAreNotSource()
{
    // A text value or a field id that looks like code must never run as code.
    Collection c;
    // The note field's ID is changed to text that would assign x if pasted into a script.
    c.df.doc.fields[2].fieldID = QStringLiteral("x = 5; f_y");
    // The note value would close a call and assign 99 to x if it became source.
    DF::slinedata* a = c.add(0, 0, QStringLiteral("1); x = 99; (2"));
    QString f = QStringLiteral("typeof x == 'undefined' ? 1 : 2");
    bool error = false;
    QCOMPARE(c.df.calcFormula(a, f, 1, error, 0), 1.0);
    // Working out item a's formula fields hands its values to the engine; x must still be
    // undefined afterwards.
    c.df.calcFormula(a, 0);
    QCOMPARE(c.df.calcFormula(a, f, 1, error, 0), 1.0);
}

void tst_Formula::placeChangesWorkOutTheFormulasThatReadIt_data()
{
    QTest::addColumn<QString>("own");     // the own formula of the second and fourth items
    QTest::addColumn<bool>("removal");    // the first item removed, else a fifth appended
    QTest::addColumn<bool>("workedOut");  // whether those two are worked out again
    // item_id and db_total are what a removal or an append changes, so only own formulas that read
    // one of them ask for another pass.
    QTest::newRow("removal, own formulas read item_id") << "item_id * 10" << true << true;
    QTest::newRow("append, own formulas read db_total") << "typeof db_total == 'number' ? -2 : -1" << false << true;
    QTest::newRow("removal, nothing reads the place") << "f_price * 3" << true << false;
    QTest::newRow("append, nothing reads the count") << "f_price * 3" << false << false;
}

void tst_Formula::placeChangesWorkOutTheFormulasThatReadIt()
{
    QFETCH(QString, own);
    QFETCH(bool, removal);
    QFETCH(bool, workedOut);
    // The field's own formula reads neither: only the items' own formulas can ask for another pass.
    Collection c;
    for (int i = 0; i < 4; ++i)
        c.add(1 + i, 2);
    c.formula(c.df.doc.items[1])->formula = own;
    c.formula(c.df.doc.items[3])->formula = own;
    // A first pass over all four items; every result is overwritten right after it.
    c.df.itemsAppended();
    // Results no pass would give: an item worked out again shows it.
    const double stale = 999;
    for (DF::slinedata* item : qAsConst(c.df.doc.items))
        c.formula(item)->result = stale;
    if (removal) {
        // The first item is removed: its storage is released with freeDataLine before delete, and
        // itemsRemoved is given its old position 0.
        DF::slinedata* first = c.df.doc.items.takeFirst();
        c.df.freeDataLine(first);
        delete first;
        c.df.itemsRemoved({0});
    } else {
        c.add(9, 9);
        // The appended item is worked out with the default formula, 9 * 9 = 81.
        c.df.itemsAppended();
        QCOMPARE(c.formula(c.df.doc.items.last())->result, 81.0);
    }
    const int offset = removal ? 1 : 0;
    // The appended item is left out of the comparison, and items that no pass should reach keep
    // 999.
    QVector<double> expected(c.df.doc.items.size() - (removal ? 0 : 1), stale);
    if (workedOut) {
        for (int original : {1, 3}) {
            const int p = original - offset;
            // After a removal the old items 1 and 3 sit at 0 and 2, giving 0 and 20. After an
            // append the db_total row gives -1, so in this pass db_total is not a number to the
            // formula.
            expected[p] = removal ? p * 10 : -1;
        }
    }
    QVector<double> results;
    for (int p = 0; p < expected.size(); ++p)
        results << c.formula(c.df.doc.items[p])->result;
    QCOMPARE(results, expected);
}

QTEST_MAIN(tst_Formula)
#include "tst_formula.moc"
