/*
 * A Qt Test suite that checks the JSON reader QDropboxJson and the two records built on it,
 * QDropboxFileInfo and QDropboxAccount. Each slot ending in _data fills named columns with rows,
 * and QtTest runs the slot of the same name without the suffix once per row, reading the columns
 * with QFETCH. The JSON slots cover which documents are accepted or refused, the nesting limit,
 * reading back the text form, the kind given to each number, forced and unforced getters, setters,
 * key order and the fixed English timestamp form. The record slots cover folder listings, when
 * times are read relative to copies and assignment, and account quota fields. main switches the
 * process to a German locale before any slot runs, so every timestamp check also shows that the
 * result does not depend on the platform language.
 */
#include "qdropboxaccount.h"
#include "qdropboxfileinfo.h"
#include "qdropboxjson.h"

#include <QtTest>

#include <clocale>

// moc finds the private slots and qExec runs them in declaration order. Q_OBJECT here is what
// requires the moc include at the end of the file.
class TestDropboxJson : public QObject
{
    Q_OBJECT
private slots:
    void documents_data();
    void documents();
    void deepNestingIsRefusedWithoutCrash();
    void textFormReadsBackEqual_data();
    void textFormReadsBackEqual();
    void typing_data();
    void typing();
    void forcedAndUnforcedGetters();
    void strings();
    void arrays_data();
    void arrays();
    void repeatedKeyKeepsLaterValue();
    void nestedObjectsAndEmptyNestedCopy();
    void settersAndCompare();
    void timestampsIgnoreThePlatformLanguage();
    void timestampsReadAsTheGeneralReading_data();
    void timestampsReadAsTheGeneralReading();
    void timestampNames_data();
    void timestampNames();
    void folderRecord();
    void folderListingDropsEntriesThatAreNotObjects();
    void fileRecordIgnoresContents();
    void recordWithoutTimes();
    void clientTimeSurvivesCopies();
    void copiedFolderOutlivesItsSource();
    void assigningUnreadableRecordKeepsValues();
    void account_data();
    void account();
};

// Each row gives a document and whether the parser must accept it. textFormReadsBackEqual reuses
// these rows and skips the refused ones.
void TestDropboxJson::documents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty object") << "{}" << true;
    QTest::newRow("empty array") << "[]" << true;
    QTest::newRow("white space around") << " \r\n\t{ \"a\" : 1 }\n " << true;
    QTest::newRow("nested objects") << R"({"a": {"b": {"c": true}}, "d": 2})" << true;
    QTest::newRow("arrays of arrays") << R"({"a": [[1, [2, 3]], [], [[]]], "b": "x"})" << true;
    QTest::newRow("escapes") << R"({"a": "q\"uote \\ sl\/ash \u00e9 \ud83d\ude00"})" << true;
    QTest::newRow("braces and commas inside strings") << R"({"a": "{x, [y], }", "b": 1})" << true;
    QTest::newRow("negative zero") << R"({"a": -0})" << true;
    QTest::newRow("exponent") << R"({"a": 1.5E-3})" << true;
    // The outer object counts as one level and each bracket as another, so 1 + 63 = 64 levels is
    // accepted while the 65-level row below is refused.
    QTest::newRow("depth 64") << "{\"a\":" + QString(63, '[') + QString(63, ']') + "}" << true;

    // The refused rows show a strict grammar. The top level must be an object or an array, and the
    // whole text must be used. Trailing commas, leading zeros, bare words other than true, false
    // and null, and raw control characters inside strings are all rejected.
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("bare number") << "5" << false;
    QTest::newRow("bare string") << "\"x\"" << false;
    QTest::newRow("trailing comma") << R"({"a": 1,})" << false;
    QTest::newRow("missing brace") << R"({"a": 1)" << false;
    QTest::newRow("unquoted key") << R"({a: 1})" << false;
    QTest::newRow("single quotes") << R"({'a': 1})" << false;
    QTest::newRow("True") << R"({"a": True})" << false;
    QTest::newRow("NaN") << R"({"a": NaN})" << false;
    QTest::newRow("leading zero") << R"({"a": 01})" << false;
    QTest::newRow("raw control character") << QStringLiteral("{\"a\": \"x\ty\"}") << false;
    QTest::newRow("text after the object") << "{} x" << false;
    QTest::newRow("depth 65") << "{\"a\":" + QString(64, '[') + QString(64, ']') + "}" << false;
    QTest::newRow("key without value") << R"({"a":})" << false;
    QTest::newRow("bad escape") << R"({"a": "\x"})" << false;
}

void TestDropboxJson::documents()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QDropboxJson json(text);
    // A refused document must also leave strContent empty, so a failed parse leaves no part of the
    // document behind.
    QCOMPARE(json.isValid(), valid);
    if (!valid)
        QVERIFY(json.strContent().isEmpty());
}

// Ten thousand levels of objects, and then of arrays, must be refused by the depth check rather
// than overflowing the stack.
void TestDropboxJson::deepNestingIsRefusedWithoutCrash()
{
    QString objects;
    for (int i = 0; i < 10000; ++i)
        objects += QStringLiteral("{\"a\":");
    objects += QStringLiteral("1") + QString(10000, '}');
    QVERIFY(!QDropboxJson(objects).isValid());
    QVERIFY(!QDropboxJson(QString(10000, '[') + QString(10000, ']')).isValid());

    // This starts at depth 1 and wraps kMaxDepth - 1 times, giving exactly kMaxDepth levels, which
    // must parse. One more wrap must be refused, so the limit is inclusive.
    QString deepestObject = QStringLiteral("{}");
    for (int i = 1; i < QDropboxJson::kMaxDepth; ++i)
        deepestObject = QStringLiteral("{\"k\": %1}").arg(deepestObject);
    QVERIFY(QDropboxJson(deepestObject).isValid());
    QVERIFY(!QDropboxJson(QStringLiteral("{\"k\": %1}").arg(deepestObject)).isValid());
}

void TestDropboxJson::textFormReadsBackEqual_data()
{
    documents_data();
}

// This round trip serialises a document with strContent, parses that text again, and needs compare
// to return 0. The copy constructor must likewise give content equal to its source.
void TestDropboxJson::textFormReadsBackEqual()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Refused rows have empty strContent, so they have nothing to read back.
    if (!valid)
        return;
    QDropboxJson original(text);
    QDropboxJson again;
    again.parseString(original.strContent());
    QCOMPARE(original.compare(again), 0);
    QDropboxJson copy(original);
    QCOMPARE(copy.compare(original), 0);
}

// The kind depends on range. 2147483647 still fits a signed 32-bit int and is IntKind. Values from
// 2147483648 to 4294967295 are UIntKind. Anything larger, or below the signed range, is
// DoubleKind, as is any fraction or exponent. null gives UnknownKind, the same answer as an absent
// key.
void TestDropboxJson::typing_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");

    QTest::newRow("-5") << "-5" << int(QDropboxJson::IntKind);
    QTest::newRow("2147483647") << "2147483647" << int(QDropboxJson::IntKind);
    QTest::newRow("2147483648") << "2147483648" << int(QDropboxJson::UIntKind);
    QTest::newRow("4294967295") << "4294967295" << int(QDropboxJson::UIntKind);
    QTest::newRow("4294967296") << "4294967296" << int(QDropboxJson::DoubleKind);
    QTest::newRow("-3000000000") << "-3000000000" << int(QDropboxJson::DoubleKind);
    QTest::newRow("10737418240") << "10737418240" << int(QDropboxJson::DoubleKind);
    QTest::newRow("1.5") << "1.5" << int(QDropboxJson::DoubleKind);
    QTest::newRow("1e5") << "1e5" << int(QDropboxJson::DoubleKind);
    QTest::newRow("true") << "true" << int(QDropboxJson::BoolKind);
    QTest::newRow("false") << "false" << int(QDropboxJson::BoolKind);
    QTest::newRow("null") << "null" << int(QDropboxJson::UnknownKind);
    QTest::newRow("string") << "\"12\"" << int(QDropboxJson::StringKind);
    QTest::newRow("array") << "[1]" << int(QDropboxJson::ArrayKind);
    QTest::newRow("object") << "{\"x\": 1}" << int(QDropboxJson::JsonKind);
}

void TestDropboxJson::typing()
{
    QFETCH(QString, value);
    QFETCH(int, kind);
    // Each bare value is placed under key "v" so that it forms a valid document.
    QDropboxJson json(QStringLiteral("{\"v\": %1}").arg(value));
    QVERIFY(json.isValid());
    QCOMPARE(int(json.type(QStringLiteral("v"))), kind);
    QCOMPARE(int(json.type(QStringLiteral("missing"))), int(QDropboxJson::UnknownKind));
}

// Unforced getters return zero or an empty string when the stored kind differs. "u" is UIntKind,
// so getInt gives 0 while getUInt gives the value. "f" is DoubleKind, so getUInt needs force to
// read it. Forcing getBool on the string "7" gives true, and forcing an absent key still gives an
// empty string.
void TestDropboxJson::forcedAndUnforcedGetters()
{
    QDropboxJson json(R"({"n": -5, "u": 3000000000, "f": 10737418240, "d": 1.5, "b": false, "s": "7"})");
    QCOMPARE(json.getInt("n"), qint64(-5));
    QCOMPARE(json.getInt("u"), qint64(0));
    QCOMPARE(json.getInt("f"), qint64(0));
    QCOMPARE(json.getUInt("f"), quint64(0));
    QCOMPARE(json.getUInt("f", true), quint64(10737418240ULL));
    QCOMPARE(json.getUInt("u"), quint64(3000000000ULL));
    QCOMPARE(json.getDouble("d"), 1.5);
    QCOMPARE(json.getBool("b"), false);
    QCOMPARE(json.getBool("s"), false);
    QCOMPARE(json.getBool("s", true), true);
    QCOMPARE(json.getInt("s"), qint64(0));
    QCOMPARE(json.getString("n"), QString());
    QCOMPARE(json.getString("missing", true), QString());
}

// getString returns the text between the quotes with its escapes kept as written, not decoded. An
// empty string stays StringKind and reads as an empty QString.
void TestDropboxJson::strings()
{
    QDropboxJson json(R"({"a": "q\"x\\y\/z\u00e9", "b": "one, two", "c": ""})");
    QVERIFY(json.isValid());
    QCOMPARE(json.getString("a"), QStringLiteral(R"(q\"x\\y\/z\u00e9)"));
    QCOMPARE(json.getString("b"), QStringLiteral("one, two"));
    QCOMPARE(json.getString("c"), QString());
    QCOMPARE(json.type("c"), QDropboxJson::StringKind);
}

// An element reads as its trimmed source text. Strings lose their outer quotes, and nested objects
// and arrays are kept whole. Commas and braces inside quotes do not split elements.
void TestDropboxJson::arrays_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<QStringList>("elements");

    QTest::newRow("empty") << "[]" << QStringList();
    QTest::newRow("quoted commas") << R"(["a, b", "c"])" << QStringList{"a, b", "c"};
    QTest::newRow("escapes as written") << R"(["x\"y", "\u00e9"])" << QStringList{R"(x\"y)", R"(\u00e9)"};
    QTest::newRow("numbers with blanks") << "[1, 2 ,3]" << QStringList{"1", "2", "3"};
    QTest::newRow("mixed") << "[true, null, -1.5e3]" << QStringList{"true", "null", "-1.5e3"};
    QTest::newRow("objects") << R"([{"a": "}", "b": [1, 2]}, {}])"
                             << QStringList{R"({"a": "}", "b": [1, 2]})", "{}"};
    QTest::newRow("arrays") << "[[1, [2]], []]" << QStringList{"[1, [2]]", "[]"};
}

void TestDropboxJson::arrays()
{
    QFETCH(QString, array);
    QFETCH(QStringList, elements);
    QDropboxJson json(QStringLiteral("{\"a\": %1}").arg(array));
    QVERIFY(json.isValid());
    QCOMPARE(json.getArray("a"), elements);
    // An object element's text must parse again by itself, so it can be passed straight to
    // QDropboxJson.
    for (const QString& e : elements)
        if (e.startsWith('{'))
            QVERIFY(QDropboxJson(e).isValid());

    // The same array at the top level is an anonymous array, and getArray without a key reads it.
    QDropboxJson top(array);
    QVERIFY(top.isValid());
    QVERIFY(top.isAnonymousArray());
    QCOMPARE(top.getArray(), elements);
}

// When a key repeats, the later value replaces both the value and its kind. Once "b" holds a
// string, getJson returns nullptr for it.
void TestDropboxJson::repeatedKeyKeepsLaterValue()
{
    QDropboxJson json(R"({"a": 1, "a": {"x": 2}, "b": {"y": 1}, "b": "t"})");
    QVERIFY(json.isValid());
    QCOMPARE(json.getJson("a")->getInt("x"), qint64(2));
    QCOMPARE(json.getString("b"), QStringLiteral("t"));
    QCOMPARE(json.getJson("b"), nullptr);
}

void TestDropboxJson::nestedObjectsAndEmptyNestedCopy()
{
    QDropboxJson json(R"({"q": {"quota": 10737418240, "inner": {}}, "n": 1})");
    QVERIFY(json.isValid());
    QDropboxJson* q = json.getJson("q");
    QVERIFY(q);
    QCOMPARE(q->getUInt("quota", true), quint64(10737418240ULL));
    // strContent writes keys in sorted order at every level ("n" before "q", "inner" before
    // "quota"), using ": " after keys and ", " between members.
    QCOMPARE(json.strContent(), QStringLiteral(R"({"n": 1, "q": {"inner": {}, "quota": 10737418240}})"));
    // The copy must keep nested objects as JsonKind, down to the empty inner object.
    QDropboxJson copy(json);
    QCOMPARE(copy.compare(json), 0);
    QCOMPARE(copy.type("q"), QDropboxJson::JsonKind);
    QCOMPARE(copy.getJson("q")->type("inner"), QDropboxJson::JsonKind);

    const QDropboxJson empty(QStringLiteral("{}"));
    QVERIFY(empty.isValid());
    const QDropboxJson emptyCopy(empty);
    QVERIFY(!emptyCopy.isValid());
}

void TestDropboxJson::settersAndCompare()
{
    // setString takes text that already carries its quotes. "\"text\"" is read back by getString
    // as text without them.
    QDropboxJson json;
    json.setInt("i", -7);
    json.setUInt("u", 4000000000ULL);
    json.setDouble("d", 2.5);
    json.setBool("b", true);
    json.setString("s", "\"text\"");
    json.setJson("j", QDropboxJson(QStringLiteral(R"({"x": 1})")));
    QCOMPARE(json.getInt("i"), qint64(-7));
    QCOMPARE(json.getUInt("u"), quint64(4000000000ULL));
    QCOMPARE(json.getDouble("d"), 2.5);
    QCOMPARE(json.getBool("b"), true);
    QCOMPARE(json.getString("s"), QStringLiteral("text"));
    QCOMPARE(json.getJson("j")->getInt("x"), qint64(1));

    // A present key keeps its code; a nested object gives way to text.
    json.setString("i", "\"5\"");
    QCOMPARE(json.type("i"), QDropboxJson::IntKind);
    json.setInt("j", 3);
    QCOMPARE(json.getInt("j"), qint64(3));

    // compare is case-sensitive and returns 1 both for a differing value and for a key present
    // only in the argument.
    QDropboxJson a(R"({"k": "Abc"})");
    QDropboxJson b(R"({"k": "abc"})");
    QCOMPARE(a.compare(a), 0);
    QCOMPARE(a.compare(b), 1);
    QCOMPARE(a.compare(QDropboxJson(R"({"k": "Abc", "l": 1})")), 1);
}

void TestDropboxJson::timestampsIgnoreThePlatformLanguage()
{
    // The default QLocale is German from here on. The English stamp must still read, while a
    // lower-case month or German names must give an invalid QDateTime.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QDropboxJson json(R"({"t": "Sat, 07 Mar 2015 14:05:09 +0000", "m": "Sat, 07 mar 2015 14:05:09 +0000",
                          "g": "Sa., 07 Mär 2015 14:05:09 +0000"})");
    const QDateTime t = json.getTimestamp("t");
    QVERIFY(t.isValid());
    // The expected value is a local time with the same clock fields as the text, so the +0000
    // offset is not applied.
    QCOMPARE(t, QDateTime(QDate(2015, 3, 7), QTime(14, 5, 9), Qt::LocalTime));
    QVERIFY(!json.getTimestamp("m").isValid());
    QVERIFY(!json.getTimestamp("g").isValid());
    QVERIFY(!json.getTimestamp("missing").isValid());
    // The C locale is restored so that later slots do not run under the German default.
    QLocale::setDefault(QLocale::c());

    // The stored text has no comma and no quotes, so it does not read back.
    json.setTimestamp("w", t);
    QCOMPARE(json.type("w"), QDropboxJson::StringKind);
    QVERIFY(!json.getTimestamp("w").isValid());
    json.setString("w", "\"Sat, 07 Mar 2015 14:05:09 +0000\"");
    QCOMPARE(json.getTimestamp("w"), t);
}

// Rows include both well-formed stamps and ones the reader must not accept by itself: impossible
// dates, hour 24, second 60, a mismatched weekday, a single-digit day, other separators and
// truncated text. For each, the expected result is whatever Qt's C-locale reading gives.
void TestDropboxJson::timestampsReadAsTheGeneralReading_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::newRow("plain") << "Mon, 07 Apr 2014 23:13:16 +0000";
    QTest::newRow("midnight, other offset") << "Thu, 01 Jan 1970 00:00:00 +0100";
    QTest::newRow("leap day") << "Thu, 29 Feb 2024 12:00:59 +0000";
    QTest::newRow("no such leap day") << "Thu, 29 Feb 2023 12:00:59 +0000";
    QTest::newRow("weekday not the date's") << "Fri, 07 Apr 2014 23:13:16 +0000";
    QTest::newRow("one-digit day") << "Mon,  7 Apr 2014 23:13:16 +0000";
    QTest::newRow("hour 24") << "Mon, 07 Apr 2014 24:00:00 +0000";
    QTest::newRow("second 60") << "Mon, 07 Apr 2014 23:59:60 +0000";
    QTest::newRow("other separators") << "Mon, 07 Apr 2014T23-13-16 +0000";
    QTest::newRow("cut short") << "Mon, 07 Apr 2014 23:13";
    QTest::newRow("digits elsewhere") << "Mon, 0x Apr 2014 23:13:16 +0000";
}

// The direct reading of well-formed stamps gives what the general one does, and leaves every
// other text to it.
void TestDropboxJson::timestampsReadAsTheGeneralReading()
{
    QFETCH(QString, stamp);
    QDropboxJson json;
    json.setString("t", QLatin1Char('"') + stamp + QLatin1Char('"'));
    // This builds the general form from fixed positions: characters 0-2 are the weekday, 5-6 the
    // day, 8-10 the month and 12-24 the year and time, separated by single spaces. The offset is
    // dropped. On short or odd text, mid still returns its substring, so the general reading sees
    // the same faulty fields.
    const QString general = QStringLiteral("%1 %2 %3 %4").arg(stamp.mid(0, 3), stamp.mid(5, 2), stamp.mid(8, 3), stamp.mid(12, 13));
    QCOMPARE(json.getTimestamp("t"), QLocale::c().toDateTime(general, QStringLiteral("ddd dd MMM yyyy hh:mm:ss")));
}

// Months and weekdays both map 1-based numbers to English three-letter names, so weekday 1 is Mon
// and 7 is Sun. Out-of-range numbers, such as 12 for a weekday or 0 for either, give "<unknown>".
// The string overload of translateMonth is case-sensitive.
void TestDropboxJson::timestampNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::newRow("1") << 1 << "Jan" << "Mon";
    QTest::newRow("7") << 7 << "Jul" << "Sun";
    QTest::newRow("12") << 12 << "Dec" << "<unknown>";
    QTest::newRow("0") << 0 << "<unknown>" << "<unknown>";
}

void TestDropboxJson::timestampNames()
{
    QFETCH(int, number);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QCOMPARE(QDropboxJson::translateMonth(number), month);
    QCOMPARE(QDropboxJson::translateDay(number), day);
    QCOMPARE(QDropboxJson::translateMonth(QStringLiteral("mar")), QStringLiteral("<unknown>"));
}

// A folder record whose contents hold one file and one empty subfolder. The file's revision,
// 4294967296, is 2^32 and only fits a 64-bit read.
static const char* const kFolderReply = R"({"size": "0 bytes", "hash": "37eb", "bytes": 0, "thumb_exists": false,
 "rev": "714f029684fe", "modified": "Wed, 27 Apr 2011 22:18:51 +0000", "path": "/Dumarovistelle",
 "is_dir": true, "icon": "folder", "root": "dropbox", "revision": 29007,
 "contents": [
  {"size": "2.3 MB", "rev": "38af1b183490", "thumb_exists": false, "bytes": 2453963,
   "modified": "Mon, 07 Apr 2014 23:13:16 +0000", "client_modified": "Thu, 29 Aug 2013 01:12:02 +0000",
   "path": "/Dumarovistelle/Coins_Coins_a1.zrsync", "is_dir": false, "icon": "page_white",
   "root": "dropbox", "mime_type": "application/octet-stream", "revision": 4294967296},
  {"size": "0 bytes", "path": "/Dumarovistelle/sub", "is_dir": true, "contents": [], "rev": "1"}
 ]})";

void TestDropboxJson::folderRecord()
{
    const QDropboxFileInfo folder(QString::fromUtf8(kFolderReply));
    QVERIFY(folder.isValid());
    QVERIFY(folder.isDir());
    QCOMPARE(folder.path(), QStringLiteral("/Dumarovistelle"));
    QCOMPARE(folder.root(), QStringLiteral("dropbox"));
    QCOMPARE(folder.revisionHash(), QStringLiteral("714f029684fe"));
    QCOMPARE(folder.revision(), quint64(29007));
    QCOMPARE(folder.modified(), QDateTime(QDate(2011, 4, 27), QTime(22, 18, 51)));
    // contents gives one QDropboxFileInfo per object entry, in source order.
    const QList<QDropboxFileInfo> contents = folder.contents();
    QCOMPARE(contents.size(), 2);
    const QDropboxFileInfo& file = contents.at(0);
    QVERIFY(!file.isDir());
    QCOMPARE(file.size(), QStringLiteral("2.3 MB"));
    QCOMPARE(file.bytes(), quint64(2453963));
    QCOMPARE(file.revision(), quint64(4294967296ULL));
    QCOMPARE(file.mimeType(), QStringLiteral("application/octet-stream"));
    QCOMPARE(file.clientModified(), QDateTime(QDate(2013, 8, 29), QTime(1, 12, 2)));
    QVERIFY(contents.at(1).isDir());
    QVERIFY(contents.at(1).contents().isEmpty());
}

// Entries that are not objects are skipped, and the remaining entries keep their relative order.
void TestDropboxJson::folderListingDropsEntriesThatAreNotObjects()
{
    const QDropboxFileInfo folder(
        QStringLiteral(R"({"is_dir": true, "contents": [{"path": "/a"}, "x", {"path": "/c"}]})"));
    const QList<QDropboxFileInfo> contents = folder.contents();
    QCOMPARE(contents.size(), 2);
    QCOMPARE(contents.at(0).path(), QStringLiteral("/a"));
    QCOMPARE(contents.at(1).path(), QStringLiteral("/c"));
}

void TestDropboxJson::fileRecordIgnoresContents()
{
    // contents is empty unless is_dir is true, even when the text has a contents array.
    const QDropboxFileInfo file(QStringLiteral(R"({"is_dir": false, "contents": [{"path": "/a"}]})"));
    QVERIFY(file.isValid());
    QVERIFY(file.contents().isEmpty());
}

// The times are read when first asked; copies and assignments made before that answer as the
// record would have.
void TestDropboxJson::clientTimeSurvivesCopies()
{
    const QDateTime expected(QDate(2013, 8, 29), QTime(1, 12, 2));
    const QDateTime expectedModified(QDate(2014, 4, 7), QTime(23, 13, 16));
    QDropboxFileInfo first(QStringLiteral(R"({"path": "/a", "client_modified": "Thu, 29 Aug 2013 01:12:02 +0000",)"
                                          R"( "modified": "Mon, 07 Apr 2014 23:13:16 +0000"})"));
    const QDropboxFileInfo copy(first);
    QDropboxFileInfo assigned;
    assigned = first;
    QCOMPARE(copy.clientModified(), expected);
    QCOMPARE(assigned.clientModified(), expected);
    QCOMPARE(copy.modified(), expectedModified);
    QCOMPARE(assigned.modified(), expectedModified);
    // Overwritten by an unreadable record, a record keeps the times it had.
    first = QDropboxFileInfo(QStringLiteral("not json"));
    QCOMPARE(first.clientModified(), expected);
    QCOMPARE(first.modified(), expectedModified);
    // Records built from a folder listing must read their times just as a directly built record
    // does.
    const QDropboxFileInfo folder(QStringLiteral(
        R"({"is_dir": true, "contents": [{"path": "/b", "client_modified": "Thu, 29 Aug 2013 01:12:02 +0000",)"
        R"( "modified": "Mon, 07 Apr 2014 23:13:16 +0000"}]})"));
    QCOMPARE(folder.contents().value(0).clientModified(), expected);
    QCOMPARE(folder.contents().value(0).modified(), expectedModified);
}

void TestDropboxJson::recordWithoutTimes()
{
    // Without client_modified, clientModified is a null QDateTime while modified still reads.
    const QDropboxFileInfo noClient(QStringLiteral(R"({"path": "/a", "modified": "Mon, 07 Apr 2014 23:13:16 +0000"})"));
    QVERIFY(noClient.modified().isValid());
    QVERIFY(noClient.clientModified().isNull());

    const QDateTime before = QDateTime::currentDateTime();
    const QDropboxFileInfo unreadable(QStringLiteral("not json"));
    QVERIFY(!unreadable.isValid());
    // An unreadable record reports modified as about the current time. The one-second margin
    // allows for clock granularity between the two readings.
    QVERIFY(unreadable.modified() >= before.addSecs(-1));
    QVERIFY(unreadable.clientModified().isValid());
}

// The copy and the assigned record must own their contents, since the source is deleted before
// they are read.
void TestDropboxJson::copiedFolderOutlivesItsSource()
{
    auto* source = new QDropboxFileInfo(QString::fromUtf8(kFolderReply));
    const QDropboxFileInfo copy(*source);
    QDropboxFileInfo assigned;
    assigned = *source;
    delete source;
    QCOMPARE(copy.contents().size(), 2);
    QCOMPARE(assigned.contents().at(0).path(), QStringLiteral("/Dumarovistelle/Coins_Coins_a1.zrsync"));
}

void TestDropboxJson::assigningUnreadableRecordKeepsValues()
{
    QDropboxFileInfo target(QString::fromUtf8(kFolderReply));
    // The text lacks braces, so it is not a document. After assignment, isValid is false, but the
    // previous path and contents remain.
    target = QDropboxFileInfo(QStringLiteral("\"path\": \"/x\""));
    QVERIFY(!target.isValid());
    QCOMPARE(target.path(), QStringLiteral("/Dumarovistelle"));
    QCOMPARE(target.contents().size(), 2);
}

// The rows show that an account is valid only when it has an email and a quota_info object that
// includes normal. Any refused row reports zero for every numeric field.
void TestDropboxJson::account_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("quota");
    QTest::addColumn<quint64>("normal");

    const QString full = QStringLiteral(
        R"({"referral_link": "https://example.org/r/x", "display_name": "A B", "uid": 12345678,
            "country": "DE", "email": "a@example.org", "quota_info": {"shared": 253738410565,
            "quota": %1, "normal": 680031877871}})");
    // 10737418240 is ten times 2^30, beyond 32 bits, so quota must be read as a 64-bit unsigned
    // value.
    QTest::newRow("complete") << full.arg(QStringLiteral("10737418240")) << true << quint64(10737418240ULL)
                              << quint64(680031877871ULL);
    QTest::newRow("small quota") << full.arg(QStringLiteral("2000")) << true << quint64(2000) << quint64(680031877871ULL);
    QTest::newRow("without email")
        << QStringLiteral(R"({"referral_link": "", "display_name": "", "uid": 1, "country": "",
                              "quota_info": {"shared": 1, "quota": 2, "normal": 3}})")
        << false << quint64(0) << quint64(0);
    QTest::newRow("quota_info a number")
        << QStringLiteral(R"({"referral_link": "", "display_name": "", "uid": 1, "country": "", "email": "",
                              "quota_info": 5})")
        << false << quint64(0) << quint64(0);
    QTest::newRow("quota_info a text")
        << QStringLiteral(R"({"referral_link": "", "display_name": "", "uid": 1, "country": "", "email": "",
                              "quota_info": "q"})")
        << false << quint64(0) << quint64(0);
    QTest::newRow("quota_info without normal")
        << QStringLiteral(R"({"referral_link": "", "display_name": "", "uid": 1, "country": "", "email": "",
                              "quota_info": {"shared": 1, "quota": 2}})")
        << false << quint64(0) << quint64(0);
}

void TestDropboxJson::account()
{
    QFETCH(QString, reply);
    QFETCH(bool, valid);
    QFETCH(quint64, quota);
    QFETCH(quint64, normal);
    // The account is built from one reply, and every field checked below is read from it.
    const QDropboxAccount account(reply);
    QCOMPARE(account.isValid(), valid);
    QCOMPARE(account.quota(), quota);
    QCOMPARE(account.quotaNormal(), normal);
    if (!valid) {
        QCOMPARE(account.uid(), qint64(0));
        QCOMPARE(account.quotaShared(), quint64(0));
        return;
    }
    QCOMPARE(account.uid(), qint64(12345678));
    QCOMPARE(account.email(), QStringLiteral("a@example.org"));
    QCOMPARE(account.referralLink(), QUrl(QStringLiteral("https://example.org/r/x")));
    QCOMPARE(account.quotaShared(), quint64(253738410565ULL));
    // A copy must keep both the validity and the fields of its source.
    const QDropboxAccount copy(account);
    QVERIFY(copy.isValid());
    QCOMPARE(copy.quota(), quota);
    QCOMPARE(copy.displayName(), QStringLiteral("A B"));
}

int main(int argc, char** argv)
{
    // The time stamps must read alike whatever language the platform speaks.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    QCoreApplication app(argc, argv);
    // The empty name makes the C library take its locale from the LC_ALL and LANG values set just
    // above, so C-level formatting also runs under German during the tests.
    std::setlocale(LC_ALL, "");
    TestDropboxJson test;
    // qExec runs every private slot and returns the number of failed tests, which becomes the exit
    // code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dropboxjson.moc"
