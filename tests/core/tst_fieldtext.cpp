/*
 * Checks how CDataFile turns stored values into display text, and the text helpers around it. Most
 * tests build a CDataFile with no storage or settings and give its document one field.
 * construcDataLine then allocates that field's value slot, the test writes a value through a
 * pointer cast to the type that entry type uses, and fieldToText is compared in both its plain and
 * its formatted mode. The remaining tests call static helpers directly: date, number and escape
 * conversion, HTML styling and search highlighting. Each _data function declares columns and rows,
 * and the function of the same name fetches one row per run.
 */
#include "datafile.h"

#include <QtTest>

#include <limits>

using DF = CDataFile;

namespace {

// One-character string that the rating rows repeat; a rating of n is expected to show as n copies
// of it.
const QString star = QString(QChar(0x2605));

// Builds a one-field document whose single item sits in doc.items, for tests that need the item
// inside the document. The field has id "f" and the preset values Red and Blue, which tag indexes
// refer to. The value is written through a cast to T, so T must be the type construcDataLine
// allocates for the given entry type, for example SDTStringList for authors.
struct Fixture {
    // Constructed as in every test of this file: no storage, no settings and false as the third
    // argument.
    DF df{nullptr, nullptr, false};
    // Points at the item appended to df.doc.items; it stays null until the constructor has run.
    DF::slinedata* item = nullptr;

    // One field of the given type, marked as money when asked, and one item holding `value`.
    template<typename T>
    Fixture(int type, const T& value, bool money = false)
    {
        DF::sdtype f;
        f.type = type;
        f.fieldID = QStringLiteral("f");
        // Flag value 1 marks a money field; moneyText sets it the same way and formulaResults
        // combines it with 2.
        f.flags = money ? 1 : 0;
        f.values = {QStringLiteral("Red"), QStringLiteral("Blue")};
        df.doc.fields = {f};
        item = new DF::slinedata;
        // Allocates one value slot per field in df.doc.fields, so the fields must be set before
        // this call; values[0] then points at storage of the field's type.
        df.construcDataLine(item);
        // Appended so that the item belongs to the document like a loaded one.
        df.doc.items.append(item);
        *static_cast<T*>(item->values[0]) = value;
    }
};

} // namespace

class tst_FieldText : public QObject
{
    Q_OBJECT
private slots:
    void plainAndFormatted_data();
    void plainAndFormatted();
    void moneyText_data();
    void moneyText();
    void formulaResults_data();
    void formulaResults();
    void authors_data();
    void authors();
    void outOfRangeArguments();
    void dateToString_data();
    void dateToString();
    void toNumber_data();
    void toNumber();
    void toNumberSinglePrecision();
    void utf16ToString_data();
    void utf16ToString();
    void styleToHtml_data();
    void styleToHtml();
    void selectBackground_data();
    void selectBackground();
    void filterSelectBackground();
};

// Every entry type in plain and formatted form, as a field not marked as money.
void tst_FieldText::plainAndFormatted_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // Numbers in the plain text, and in the formatted text of a field that is not money, keep six
    // significant digits: 1234567 becomes 1.23457e+06, while 2.5 stays 2.5.
    QTest::newRow("number") << int(DF::ET_NUMBER) << QVariant(1234567.0) << "1.23457e+06";
    QTest::newRow("number small") << int(DF::ET_NUMBER) << QVariant(2.5) << "2.5";
    QTest::newRow("integer") << int(DF::ET_INTEGER) << QVariant(42) << "42";
    // Dates are packed as year * 65536 + month * 256 + day; 2005, 3, 15 gives 131400463, which
    // shows month first as 03/15/2005.
    QTest::newRow("date") << int(DF::ET_DATE) << QVariant(2005 * 65536 + 3 * 256 + 15) << "03/15/2005";
    // -1 is the no-date value and gives empty text rather than a date built from its bytes.
    QTest::newRow("date no date") << int(DF::ET_DATE) << QVariant(-1) << "";
    // A month or a day of zero empties the whole text here, unlike dateToString, which shows
    // unknown parts as -.
    QTest::newRow("date partial month") << int(DF::ET_DATE) << QVariant(2005 * 65536 + 0 * 256 + 15) << "";
    QTest::newRow("date partial day") << int(DF::ET_DATE) << QVariant(2005 * 65536 + 3 * 256) << "";
    // A month of 15 fits the month byte but is no calendar month, so the text is empty.
    QTest::newRow("date month 15") << int(DF::ET_DATE) << QVariant(2005 * 65536 + 15 * 256 + 3) << "";
    // String values come back unchanged, with their leading, inner and trailing blanks.
    QTest::newRow("string") << int(DF::ET_STRING) << QVariant("  a  b ") << "  a  b ";
    QTest::newRow("text") << int(DF::ET_TEXT) << QVariant("l1\nl2") << "l1\nl2";
    QTest::newRow("category") << int(DF::ET_CATEGORY) << QVariant("Novel") << "Novel";
    QTest::newRow("fixed category") << int(DF::ET_FIXEDCATEGORY) << QVariant("Fixed") << "Fixed";
    // Tag values are indexes into the field's values; each named value is followed by "; ", the
    // last one too.
    QTest::newRow("tags") << int(DF::ET_TAGS) << QVariant::fromValue(QList<int>{0, 1}) << "Red; Blue; ";
    // Indexes 5 and -1 fall outside 0..1 and are left out; the others keep their stored order, so
    // Blue comes before Red.
    QTest::newRow("tags out of range") << int(DF::ET_TAGS) << QVariant::fromValue(QList<int>{1, 5, -1, 0})
                                       << "Blue; Red; ";
    // The index 2 equals the count of values and is already out of range; valid indexes run from 0
    // to count - 1.
    QTest::newRow("tags index equal to the value count") << int(DF::ET_TAGS) << QVariant::fromValue(QList<int>{2, 0})
                                                       << "Red; ";
    QTest::newRow("tags none") << int(DF::ET_TAGS) << QVariant::fromValue(QList<int>{}) << "";
    // A rating shows as that many stars; zero and negative ratings give empty text.
    QTest::newRow("rating 3") << int(DF::ET_RATING) << QVariant(3) << star + star + star;
    QTest::newRow("rating 0") << int(DF::ET_RATING) << QVariant(0) << "";
    QTest::newRow("rating negative") << int(DF::ET_RATING) << QVariant(-2) << "";
    // A forged file may hold any int; the text must stay small enough to build and draw.
    QTest::newRow("rating beyond any scale") << int(DF::ET_RATING) << QVariant(std::numeric_limits<int>::max()) << QString(100, star.at(0));
    // A formula field without text results shows its result number the way a number field does.
    QTest::newRow("formula") << int(DF::ET_FORMULA) << QVariant(1234567.0) << "1.23457e+06";
    // A NaN result is shown as the text nan rather than dropped.
    QTest::newRow("formula nan") << int(DF::ET_FORMULA) << QVariant(qQNaN()) << "nan";
    // Latitude and longitude are joined by "; ", latitude first.
    QTest::newRow("location") << int(DF::ET_LOCATION) << QVariant(QPointF(48.8566, 2.3522)) << "48.8566; 2.3522";
    // Times are packed as hour * 65536 + minute * 256 + second; 14, 5, 30 shows as 14:05, without
    // seconds.
    QTest::newRow("time") << int(DF::ET_TIME) << QVariant(14 * 65536 + 5 * 256 + 30) << "14:05";
    // An hour of 25 is no valid time, so the text is empty.
    QTest::newRow("time invalid") << int(DF::ET_TIME) << QVariant(25 * 65536) << "";
    // Image lists and icons have no text form and give an empty string.
    QTest::newRow("image list") << int(DF::ET_IMAGELIST) << QVariant() << "";
    QTest::newRow("icon") << int(DF::ET_ICON) << QVariant() << "";
    // Raw type numbers without a named constant here also give empty text.
    QTest::newRow("type 12") << 12 << QVariant() << "";
    QTest::newRow("type 5") << 5 << QVariant() << "";
}

// Fills the slot for the row's type and expects fieldToText to give the same text in both modes:
// the field is not marked as money, although the document has a money format.
void tst_FieldText::plainAndFormatted()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    DF df(nullptr, nullptr, false);
    DF::sdtype f;
    f.type = type;
    f.values = {QStringLiteral("Red"), QStringLiteral("Blue")};
    df.doc.fields = {f};
    // A money symbol that must not show for a field that is not marked as money.
    df.doc.format.currencyPosition = 1;
    df.doc.format.currencySymbol = QStringLiteral("$");
    // 1 is the fixed two-decimal format in moneyText; here it must not turn 2.5 into 2.50.
    df.doc.format.numberFormat = 1;
    // The item lives on the stack and is never appended to the document, so freeDataLine at the
    // end releases the slots construcDataLine made.
    DF::slinedata item;
    df.construcDataLine(&item);
    void* v = item.values[0];
    // Each case casts the slot to the type construcDataLine allocates for that entry type; image
    // lists, icons and the raw types fall to default and keep their constructed values.
    switch (type) {
    case DF::ET_NUMBER:
        *static_cast<double*>(v) = value.toDouble();
        break;
    case DF::ET_INTEGER:
    case DF::ET_DATE:
    case DF::ET_RATING:
    case DF::ET_TIME:
        *static_cast<int*>(v) = value.toInt();
        break;
    case DF::ET_STRING:
    case DF::ET_TEXT:
    case DF::ET_CATEGORY:
    case DF::ET_FIXEDCATEGORY:
        *static_cast<QString*>(v) = value.toString();
        break;
    case DF::ET_TAGS:
        static_cast<DF::SDTCategorySet*>(v)->values = value.value<QList<int>>();
        break;
    case DF::ET_FORMULA:
        static_cast<DF::SDTFormula*>(v)->result = value.toDouble();
        break;
    case DF::ET_LOCATION:
        // The QPointF carries latitude in x and longitude in y.
        static_cast<DF::SDTLocation*>(v)->latitude = value.toPointF().x();
        static_cast<DF::SDTLocation*>(v)->longitude = value.toPointF().y();
        break;
    default:
        break;
    }
    // Both calls must agree, since only money fields make the formatted form differ from the plain
    // one.
    QCOMPARE(df.fieldToText(&item, 0, false), expected);
    QCOMPARE(df.fieldToText(&item, 0, true), expected);
    df.freeDataLine(&item);
}

void tst_FieldText::moneyText_data()
{
    // Position 0 shows no symbol, 1 puts it before the number and 2 after it. Number format 0 is
    // general and 1 is fixed with two decimals. The plain column is what fieldToText gives with
    // formatting off, which ignores all of these.
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("numberFormat");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("plain");

    // The fixed format writes every digit: 1234567 becomes 1234567.00 with the symbol in front,
    // while the plain text keeps six significant digits.
    QTest::newRow("number, symbol before, fixed") << int(DF::ET_NUMBER) << 1234567.0 << 1 << "$" << 1 << "$1234567.00"
                                                  << "1.23457e+06";
    QTest::newRow("number, symbol after, general") << int(DF::ET_NUMBER) << 1234567.0 << 2 << "EUR" << 0
                                                   << "1.23457e+06EUR" << "1.23457e+06";
    QTest::newRow("number, no symbol, general") << int(DF::ET_NUMBER) << 2.5 << 0 << "$" << 0 << "2.5" << "2.5";
    // 2.005 has no exact binary form, and the stored double lies just below it, so two decimals
    // round down to 2.00.
    QTest::newRow("number, no symbol, fixed rounds") << int(DF::ET_NUMBER) << 2.005 << 0 << "$" << 1 << "2.00" << "2.005";
    // Integers also take the two decimals of the fixed format, but their plain text has none.
    QTest::newRow("integer, no symbol, fixed") << int(DF::ET_INTEGER) << 42.0 << 0 << "$" << 1 << "42.00" << "42";
    // The general format writes an integer with all its digits, 1234567, not in the exponent form
    // numbers get.
    QTest::newRow("integer, symbol after, general") << int(DF::ET_INTEGER) << 1234567.0 << 2 << "Fr" << 0 << "1234567Fr"
                                                    << "1234567";
    // The symbol goes before the sign: CHF-3.00.
    QTest::newRow("integer, symbol before, fixed") << int(DF::ET_INTEGER) << -3.0 << 1 << "CHF" << 1 << "CHF-3.00" << "-3";
    QTest::newRow("formula, symbol before, general") << int(DF::ET_FORMULA) << 10.0 << 1 << "GBP" << 0 << "GBP10" << "10";
    // Formula results follow the same rules: 0.126 rounds to 0.13 and the symbol comes after it.
    QTest::newRow("formula, symbol after, fixed") << int(DF::ET_FORMULA) << 0.126 << 2 << "$" << 1 << "0.13$" << "0.126";
}

// Marks the field as money, applies the row's symbol, position and format, and checks the
// formatted and the plain text.
void tst_FieldText::moneyText()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(int, position);
    QFETCH(QString, symbol);
    QFETCH(int, numberFormat);
    QFETCH(QString, formatted);
    QFETCH(QString, plain);

    DF df(nullptr, nullptr, false);
    DF::sdtype f;
    f.type = type;
    f.flags = 1;
    df.doc.fields = {f};
    df.doc.format.currencyPosition = position;
    df.doc.format.currencySymbol = symbol;
    df.doc.format.numberFormat = numberFormat;
    DF::slinedata item;
    df.construcDataLine(&item);
    // The value column is a double; the integer case truncates it with int(value), which is exact
    // for the whole numbers the rows use.
    if (type == DF::ET_NUMBER)
        *static_cast<double*>(item.values[0]) = value;
    else if (type == DF::ET_INTEGER)
        *static_cast<int*>(item.values[0]) = int(value);
    else
        static_cast<DF::SDTFormula*>(item.values[0])->result = value;

    QCOMPARE(df.fieldToText(&item, 0, true), formatted);
    QCOMPARE(df.fieldToText(&item, 0, false), plain);
    df.freeDataLine(&item);
}

// A Formula field gives its result text when its formulas give texts, whatever its money flag;
// otherwise its result number, in the money format when the field is a money field.
void tst_FieldText::formulaResults_data()
{
    // Flag 2 selects text results and flag 1 money, so 3 is both.
    QTest::addColumn<int>("flags");
    QTest::addColumn<double>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("plain");

    QTest::newRow("number results") << 0 << 7.5 << "many" << "7.5" << "7.5";
    // formulaResults puts the symbol before the number and uses the fixed format, so 7.5 on a
    // money field reads $7.50 while the plain text stays 7.5.
    QTest::newRow("number results, money") << 1 << 7.5 << "many" << "$7.50" << "7.5";
    QTest::newRow("text results") << 2 << 7.5 << "many" << "many" << "many";
    QTest::newRow("text results, money flag") << 3 << 7.5 << "many" << "many" << "many";
    // A text that looks like a number is shown as stored, not reformatted as money.
    QTest::newRow("text results, a number as text") << 3 << 0.0 << "1234567.5" << "1234567.5" << "1234567.5";
    // With text results selected, an empty text wins over the result number 7.5.
    QTest::newRow("text results, none yet") << 2 << 7.5 << "" << "" << "";
}

void tst_FieldText::formulaResults()
{
    QFETCH(int, flags);
    QFETCH(double, result);
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    QFETCH(QString, plain);

    DF df(nullptr, nullptr, false);
    DF::sdtype f;
    f.type = DF::ET_FORMULA;
    f.flags = flags;
    df.doc.fields = {f};
    df.doc.format.currencyPosition = 1;
    df.doc.format.currencySymbol = QStringLiteral("$");
    df.doc.format.numberFormat = 1;
    DF::slinedata item;
    df.construcDataLine(&item);
    auto* value = static_cast<DF::SDTFormula*>(item.values[0]);
    value->result = result;
    value->textResult = text;

    QCOMPARE(df.fieldToText(&item, 0, true), formatted);
    QCOMPARE(df.fieldToText(&item, 0, false), plain);
    // showsTextResult looks at the field alone and follows flag 2.
    QCOMPARE(DF::showsTextResult(f), bool(flags & 2));
    df.freeDataLine(&item);
}

// Names come from a string list; the document option rew_author_name switches on reordering only
// when its value is exactly true.
void tst_FieldText::authors_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four words reordered") << QStringList{"John Ronald Reuel Tolkien"} << "true" << "Reuel John Ronald";
    // A one-word name has nothing to reorder.
    QTest::newRow("one word stays") << QStringList{"Plato"} << "true" << "Plato";
    // Two words separated by two blanks are swapped, and the result has a single blank.
    QTest::newRow("two words swapped") << QStringList{"Frank  Herbert"} << "true" << "Herbert Frank";
    // Each name is reordered on its own, then the names are joined with "; ".
    QTest::newRow("both kinds joined") << QStringList{"Plato", "Isaac Asimov"} << "true" << "Plato; Asimov Isaac";
    QTest::newRow("off keeps order") << QStringList{"A B", "C D"} << "" << "A B; C D";
    // The option is compared with case: True leaves the names in stored order.
    QTest::newRow("other value is off") << QStringList{"A B"} << "True" << "A B";
    // The joined text is simplified: " A  B ; C" loses its outer blanks and its double blank,
    // giving A B ; C.
    QTest::newRow("joined text simplified") << QStringList{" A  B ", "C"} << "" << "A B ; C";
    // An empty list gives empty text even with the option on.
    QTest::newRow("none") << QStringList{} << "true" << "";
}

void tst_FieldText::authors()
{
    QFETCH(QStringList, names);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    Fixture fx(DF::ET_AUTHORS, DF::SDTStringList{names});
    // The option is inserted only for non-empty values, so rows without one test a document that
    // lacks the key.
    if (!option.isEmpty())
        fx.df.doc.options.insert(QStringLiteral("rew_author_name"), option);
    QCOMPARE(fx.df.fieldToText(fx.item, 0, false), expected);
    QCOMPARE(fx.df.fieldToText(fx.item, 0, true), expected);
}

// An index below zero, an index past the single field and a null item each give empty text instead
// of reading outside the item.
void tst_FieldText::outOfRangeArguments()
{
    Fixture fx(DF::ET_STRING, QStringLiteral("x"));
    QCOMPARE(fx.df.fieldToText(fx.item, -1, false), QString());
    QCOMPARE(fx.df.fieldToText(fx.item, 1, true), QString());
    QCOMPARE(fx.df.fieldToText(nullptr, 0, true), QString());
}

// dateToString takes the parts already unpacked. The rows show the pattern split at '/': with
// exactly three parts, each part picks year, month or day and its width. With any other count the
// order year/month/day is used, and a part of zero is written as -.
void tst_FieldText::dateToString_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full date US") << 2020 << 3 << 7 << "MM/dd/yyyy" << "03/07/2020";
    // Month and day 0 are unknown and shown as -, the year as it is.
    QTest::newRow("year only") << 2005 << 0 << 0 << "MM/dd/yyyy" << "-/-/2005";
    // A pattern without '/' has one part, so the fallback order yyyy/MM/dd is used.
    QTest::newRow("one part pattern") << 2005 << 3 << 7 << "dd.MM.yyyy" << "2005/03/07";
    // Upper-case letters are read too; the year keeps its sign and is padded to four digits,
    // -0044.
    QTest::newRow("negative year") << -44 << 3 << 15 << "YYYY/MM/DD" << "-0044/03/15";
    QTest::newRow("nothing known") << 0 << 0 << 0 << "dd/MM/yyyy" << "-/-/-";
    // Values outside the calendar are printed as numbers, not replaced by -; a year of -1 gives
    // -0001.
    QTest::newRow("unpacked no-date") << -1 << 255 << 255 << "MM/dd/yyyy" << "255/255/-0001";
    QTest::newRow("year-day-month") << 1999 << 12 << 31 << "yyyy/dd/MM" << "1999/31/12";
    // A year wider than four digits is written in full.
    QTest::newRow("wide year in full") << 123456 << 1 << 2 << "yyyy/MM/dd" << "123456/01/02";
    // A single M matches no known part and yields nothing, leaving only its separator.
    QTest::newRow("part of other length skipped") << 2001 << 2 << 3 << "M/dd/yyyy" << "/03/2001";
    QTest::newRow("unknown letters give separator only") << 2001 << 2 << 3 << "XX/dd/yyyy" << "/03/2001";
    // An empty pattern also falls back to year/month/day.
    QTest::newRow("empty pattern") << 2001 << 2 << 3 << "" << "2001/02/03";
    // Four parts are as unusable as one, so the fallback order applies.
    QTest::newRow("four parts") << 2001 << 2 << 3 << "a/b/c/d" << "2001/02/03";
}

void tst_FieldText::dateToString()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(DF::dateToString(year, month, day, pattern), expected);
}

// toNumber returns a float and also reads numbers written with separators other than the given
// locale's; the rows show which mixes are accepted and which give 0.
void tst_FieldText::toNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<float>("expected");
    const QString en = QStringLiteral("en_US");
    const QString de = QStringLiteral("de_DE");
    QTest::newRow("plain") << "12.5" << en << 12.5f;
    // Points grouping thousands with a comma for decimals are read, although the locale is en_US.
    QTest::newRow("german style in point locale") << "1.234,50" << en << 1234.5f;
    QTest::newRow("apostrophes") << "1'234'567" << en << 1234567.0f;
    // A single comma followed by one digit is read as the decimal separator.
    QTest::newRow("decimal comma in point locale") << "12,5" << en << 12.5f;
    // Blanks between digit groups count as grouping, and the words around the number are skipped.
    QTest::newRow("blank grouping with words") << "Price 1 250 EUR" << en << 1250.0f;
    QTest::newRow("no digits") << "abc" << en << 0.0f;
    QTest::newRow("empty") << "" << en << 0.0f;
    // en_US cannot read -12,5 itself, and the fallback keeps digits and separators but drops the
    // minus sign.
    QTest::newRow("sign lost in fallback") << "-12,5" << en << 12.5f;
    // de_DE reads -12,5 itself, so the sign survives.
    QTest::newRow("sign kept when locale reads it") << "-12,5" << de << -12.5f;
    QTest::newRow("locale grouping and decimals") << "1,234.5" << en << 1234.5f;
    QTest::newRow("text around number") << "12 abc" << en << 12.0f;
    // Separators that alternate cannot be told apart, so the result is 0.
    QTest::newRow("mixed separators refused") << "1.2,3.4" << en << 0.0f;
    // A repeated separator counts as grouping only when three digits follow each one; 1.23.4 fails
    // that and gives 0.
    QTest::newRow("repeated separator not thousands") << "1.23.4" << en << 0.0f;
    // Three digits after each point make 1.234.567 a grouped integer.
    QTest::newRow("repeated thousands") << "1.234.567" << en << 1234567.0f;
    // A different last separator after a two-digit group is refused: 1.23,45 gives 0.
    QTest::newRow("last differs too late") << "1.23,45" << en << 0.0f;
    // In de_DE a point followed by three digits is grouping, so the result is 1234.
    QTest::newRow("comma locale, point thousands") << "1.234" << de << 1234.0f;
    // A point followed by two digits is taken as the decimal point, even in a comma locale.
    QTest::newRow("comma locale, point decimals") << "3.75" << de << 3.75f;
    QTest::newRow("comma locale, english style") << "1,234.50" << de << 1234.5f;
    QTest::newRow("comma locale, plain") << "12,5" << de << 12.5f;
    // Grave accents and vertical bars are accepted as grouping, like apostrophes.
    QTest::newRow("grave accent thousands") << "12`000" << en << 12000.0f;
    QTest::newRow("bar thousands") << "7|500" << en << 7500.0f;
}

void tst_FieldText::toNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(float, expected);
    QCOMPARE(DF::toNumber(text, QLocale(locale)), expected);
}

void tst_FieldText::toNumberSinglePrecision()
{
    // Nine digits do not fit the 24-bit mantissa of a float.
    const float n = DF::toNumber(QStringLiteral("123456789"), QLocale(QStringLiteral("en_US")));
    // Between 2^26 and 2^27 floats lie 8 apart, so 123456789 rounds to the nearest multiple of 8,
    // 123456792.
    QCOMPARE(n, 123456792.0f);
    QVERIFY(double(n) != 123456789.0);
}

void tst_FieldText::utf16ToString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "plain" << "plain";
    QTest::newRow("one") << "caf\\u00e9!" << QStringLiteral("caf\u00e9!");
    // Hex digits may be upper or lower case.
    QTest::newRow("upper hex") << "\\u00C9t\\u00E9" << QStringLiteral("\u00c9t\u00e9");
    // Two escaped surrogates combine into one character outside the basic plane.
    QTest::newRow("surrogate pair") << "\\ud83d\\ude00" << QString::fromUtf16(u"\U0001F600");
    // Four characters that are not hexadecimal are still consumed and give the character 0.
    QTest::newRow("not hex gives 0") << "a\\uzzzzb" << QString(QLatin1Char('a')) + QChar(0) + QLatin1Char('b');
    // With fewer than four characters left, the escape and the rest become the character 0.
    QTest::newRow("short at end reads the escape itself") << "x\\u41" << QString(QLatin1Char('x')) + QChar(0);
    QTest::newRow("bare at end") << "x\\u" << QString(QLatin1Char('x')) + QChar(0);
    QTest::newRow("escaped backslash forms new escape") << "\\u005cu0041" << "A";
    QTest::newRow("u after backslash forms new escape") << "\\\\u00750041" << "A";
    // Only a lower-case u starts an escape.
    QTest::newRow("capital U untouched") << "\\U0041" << "\\U0041";
    // The number reader would take these as 0x41; only four hexadecimal digits name a character.
    QTest::newRow("0x prefix is not hex") << "\\u0x41b" << QString(QChar(0)) + QLatin1Char('b');
    // A number reader would skip a leading blank; here the blank makes the escape invalid.
    QTest::newRow("blank is not hex") << "\\u 041b" << QString(QChar(0)) + QLatin1Char('b');
    QTest::newRow("sign is not hex") << "\\u+041b" << QString(QChar(0)) + QLatin1Char('b');
}

void tst_FieldText::utf16ToString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DF::utf16ToString(text), expected);
}

// styleToHtml wraps the text in a div carrying the alignment and a font tag carrying colour, size
// and family, then b, i and u in that order, with newlines turned into <br>.
void tst_FieldText::styleToHtml_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("expected");
    QFont bold(QStringLiteral("Arial"), 12);
    bold.setBold(true);
    // Alignment 2 gives right; point sizes are written in pt.
    QTest::newRow("bold 12pt right")
        << bold << 2
        << "<div align=\"right\"><font color=\"#000000\" style=\"font-size: 12pt; font-family: 'Arial'\"><b>a<br>b</b></font></div>";
    QFont all(QStringLiteral("Verdana"));
    all.setPixelSize(14);
    all.setBold(true);
    all.setItalic(true);
    all.setUnderline(true);
    // A font set by pixel size is written in px, and the style tags nest with bold outermost and
    // underline innermost.
    QTest::newRow("pixels, every tag, left")
        << all << 1
        << "<div align=\"left\"><font color=\"#000000\" style=\"font-size: 14px; font-family: 'Verdana'\"><b><i><u>a<br>b</u></i></b></font></div>";
    QFont plain(QStringLiteral("Times"), 9);
    // 4 gives center and 1 left, the values of Qt's AlignHCenter and AlignLeft.
    QTest::newRow("plain centered")
        << plain << 4 << "<div align=\"center\"><font color=\"#000000\" style=\"font-size: 9pt; font-family: 'Times'\">a<br>b</font></div>";
    // 3 combines left and right, has no name, and leaves align empty.
    QTest::newRow("other alignment")
        << plain << 3 << "<div align=\"\"><font color=\"#000000\" style=\"font-size: 9pt; font-family: 'Times'\">a<br>b</font></div>";
}

void tst_FieldText::styleToHtml()
{
    QFETCH(QFont, font);
    QFETCH(int, alignment);
    QFETCH(QString, expected);
    QCOMPARE(DF::styleToHtml(QStringLiteral("a\nb"), font, QColor(Qt::black), alignment), expected);
}

// addSelectBackground wraps every match of the search text outside tags in a span with the given
// background colour.
void tst_FieldText::selectBackground_data()
{
    const QString open = QStringLiteral("<span style=\"background-color: #F6CA29\">");
    const QString close = QStringLiteral("</span>");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");
    // Matching ignores case, so Coin in the link text is marked while the href inside the tag is
    // left alone.
    QTest::newRow("link text and plain text")
        << "<a href=\"coin.html\">Coin</a> coin" << "coin"
        << "<a href=\"coin.html\">" + open + "Coin" + close + "</a> " + open + "coin" + close;
    QTest::newRow("image attributes untouched") << "<img src=\"coin.png\">coin" << "coin"
                                                << "<img src=\"coin.png\">" + open + "coin" + close;
    QTest::newRow("no match") << "abc" << "x" << "abc";
    // An empty search returns the HTML unchanged.
    QTest::newRow("empty search") << "abc" << "" << "abc";
    // Matches are found one after another without overlapping.
    QTest::newRow("repeated matches") << "aaa" << "a" << open + "a" + close + open + "a" + close + open + "a" + close;
    QTest::newRow("match at end") << "xAb" << "ab" << "x" + open + "Ab" + close;
    // After a '<' that is never closed, everything counts as tag, so nothing is marked.
    QTest::newRow("unclosed tag") << "<a href=\"coin" << "coin" << "<a href=\"coin";
    QTest::newRow("search containing >: the tag's is markup, the text's an entity")
        << "<img a>b &gt;b" << ">b" << "<img a>b " + open + "&gt;b" + close;
    QTest::newRow("entities read as their characters")
        << "A &lt;b&gt; &amp; &quot;q&quot;" << "<B> & \"" << "A " + open + "&lt;b&gt; &amp; &quot;" + close + "q&quot;";
    // Entity names are not text, so amp inside &amp; is not found.
    QTest::newRow("no match inside an entity") << "&amp;" << "amp" << "&amp;";
    QTest::newRow("every tag passed over") << "br<br />br" << "br" << open + "br" + close + "<br />" + open + "br" + close;
    // A tag between two characters breaks a match.
    QTest::newRow("no match across a tag") << "a<b>b</b>" << "ab" << "a<b>b</b>";
}

void tst_FieldText::selectBackground()
{
    QFETCH(QString, html);
    QFETCH(QString, search);
    QFETCH(QString, expected);
    QCOMPARE(DF::addSelectBackground(html, search, QStringLiteral("#F6CA29")), expected);
}

// Marks the value of the active filter's condition only in filter mode 1 and only when that value
// is non-empty; no conditions, modes 0 and 2 and an emptied value all leave the HTML unchanged.
void tst_FieldText::filterSelectBackground()
{
    DF df(nullptr, nullptr, false);
    const QString html = QStringLiteral("red car");
    QCOMPARE(DF::addFilterSelectBackground(&df, html, QStringLiteral("#F6CA29")), html);

    DF::sFormulaElement condition;
    condition.value = QStringLiteral("car");
    df.local.activeFilter.conditions.append(condition);
    QCOMPARE(DF::addFilterSelectBackground(&df, html, QStringLiteral("#F6CA29")), html); // mode 0

    df.local.filterMode = 1;
    QCOMPARE(DF::addFilterSelectBackground(&df, html, QStringLiteral("#F6CA29")),
             QStringLiteral("red <span style=\"background-color: #F6CA29\">car</span>"));

    df.local.filterMode = 2;
    QCOMPARE(DF::addFilterSelectBackground(&df, html, QStringLiteral("#F6CA29")), html);

    df.local.filterMode = 1;
    df.local.activeFilter.conditions[0].value.clear();
    QCOMPARE(DF::addFilterSelectBackground(&df, html, QStringLiteral("#F6CA29")), html);
}

QTEST_MAIN(tst_FieldText)
#include "tst_fieldtext.moc"
