/*
 * Checks the barcode encoders and their string helpers by calling them directly and comparing
 * their output bytes with expected ones. Every encoder that allocates its result is reached by
 * name through one map of Encoder callables, so data rows pick an encoder by a string. The two
 * encoders that fill a caller's buffer are adapted by intoBuffer so they hand back a new[] array
 * in the same way. Each test owns what an encoder returns and frees it with delete[]. initTestCase
 * builds the symbol lists once, and the key lookups and list-size checks read those lists.
 */
#include "barcodeencoders.h"
#include "barcodesymbols.h"

#include <QtTest>

#include <functional>

namespace {

// Every encoder under one shape: a null input stands for a null text.
using Encoder = std::function<int(const char*, char**, long&)>;

// Encodes into a 256-byte stack buffer, then copies the output up to and including its stop byte
// into a new[] array. A non-zero result returns at once, with symbols and length untouched. The
// stop scan has no bound of its own, so the encoder must have written a stop byte inside the
// buffer.
int intoBuffer(int (*encode)(const char*, char*, long), const char* text, char** symbols, long& length)
{
    char buffer[256];
    const int r = encode(text, buffer, sizeof buffer);
    if (r != 0)
        return r;
    // These two write no terminator: their output length is where the closing '*' or stop byte is.
    const char stop = encode == Code39Mod43 ? '*' : char(204);
    // Starting at 1 skips the opening '*' of Code39Mod43, which would otherwise match as the stop.
    // For "*CODE39W*" the scan ends at n = 8 and nine bytes are copied; for the
    // Interleaved2of5Mod10 output of "1234" it ends at n = 4 and five bytes are copied.
    long n = 1;
    while (buffer[n] != stop)
        ++n;
    *symbols = new char[n + 1];
    memcpy(*symbols, buffer, n + 1);
    // The length counts the stop byte, so it equals the n + 1 bytes copied.
    length = n + 1;
    return 0;
}

// A function-local static, so the map is built once on first use and every slot sees the same
// entries. QMap keeps its keys sorted, so rows made from keys() come out in key order, not in the
// order listed. The Code128 entries pass 0 or 1 as the second argument; the rows show that with 1
// a '~' starts an escape and with 0 it is plain text.
const QMap<QString, Encoder>& encoders()
{
    static const QMap<QString, Encoder> map = {
        {"Codabar", Codabar},
        {"Code128b", Code128b},
        {"Code39", Code39},
        {"Code93", Code93},
        {"EAN13", EAN13},
        {"EAN8", EAN8},
        {"Interleaved2of5", Interleaved2of5},
        {"MSI", MSI},
        {"Postnet", Postnet},
        {"UPCa", UPCa},
        {"Code128a", Code128a},
        {"Code128c", Code128c},
        {"Code128", [](const char* t, char** s, long& l) { return Code128(t, 0, s, l); }},
        {"Code128~", [](const char* t, char** s, long& l) { return Code128(t, 1, s, l); }},
        {"UCC128", UCC128},
        {"Code128HumanReadable~", [](const char* t, char** s, long& l) { return Code128HumanReadable(t, 1, s, l); }},
        {"Code39Mod43", [](const char* t, char** s, long& l) { return intoBuffer(Code39Mod43, t, s, l); }},
        {"Interleaved2of5Mod10",
         [](const char* t, char** s, long& l) { return intoBuffer(Interleaved2of5Mod10, t, s, l); }},
    };
    return map;
}

// Turns a readable string of '0' and '1' into one byte per module, valued 0 or 1, which is the
// form Interleaved2of5 returns. Any character other than '1' becomes 0.
QByteArray modules(const char* bits)
{
    QByteArray m;
    for (const char* b = bits; *b; ++b)
        m.append(char(*b == '1' ? 1 : 0));
    return m;
}

// The symbol value a Code 128 byte is drawn as.
int code128Value(unsigned char key)
{
    // Worked values: 194 gives 0; below 135, 32 is taken off, so 'A' (65) gives 33; from 135 up,
    // 100 is taken off, so 204 gives 104.
    if (key == 194)
        return 0;
    return key < 135 ? key - 32 : key - 100;
}

// A linear search for a row whose key member equals key. It works for any list of such rows, for
// example symbolTo93CodeList and symbolTo128CodeList.
template <typename List>
bool hasKey(const List& list, unsigned char key)
{
    for (const auto& r : list)
        if (r.key == key)
            return true;
    return false;
}

} // namespace

// Each *_data slot supplies rows to the slot of the same name, which reads them through QFETCH.
class tst_BarcodeEncoders : public QObject
{
    Q_OBJECT

private slots:
    // Fills the symbol lists before any slot runs. The key checks and the list sizes below read
    // what it fills.
    void initTestCase() { initializeSymbolMap(); }
    void nullOrEmptyTextTouchesNothing_data();
    void nullOrEmptyTextTouchesNothing();
    void symbolStrings_data();
    void symbolStrings();
    void code93ChecksResolveInTheList_data();
    void code93ChecksResolveInTheList();
    void upcE_data();
    void upcE();
    void stringRoutines();
    void midRing();
    void checkDigits_data();
    void checkDigits();
    void longTextThroughEveryEncoder();
    void bufferEncodersRefuseSmallBuffers();
    void code128bKeepsOnlyDrawableBytes_data();
    void code128bKeepsOnlyDrawableBytes();
    void symbolListsAreComplete();
};

// Two rows for each map entry, so an encoder added to the map is covered here without further
// code.
void tst_BarcodeEncoders::nullOrEmptyTextTouchesNothing_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("null");
    for (const QString& name : encoders().keys()) {
        QTest::newRow(qPrintable(name + " null")) << name << true;
        QTest::newRow(qPrintable(name + " empty")) << name << false;
    }
}

void tst_BarcodeEncoders::nullOrEmptyTextTouchesNothing()
{
    QFETCH(QString, encoder);
    QFETCH(bool, null);
    // Only compared, never dereferenced: if an encoder wrote symbols while refusing, the pointer
    // would change. The value -77 in length serves the same purpose.
    char* const marker = reinterpret_cast<char*>(0x1234);
    char* symbols = marker;
    long length = -77;
    const int r = encoders()[encoder](null ? nullptr : "", &symbols, length);
    // UCC128 with empty text is the one case that succeeds. Every other encoder, and UCC128 given
    // null, must return 1 and leave both outputs as they were.
    if (encoder == "UCC128" && !null) {
        // An empty text is a lone FNC1.
        QCOMPARE(r, 0);
        QCOMPARE(QByteArray(symbols, int(length)), QByteArray::fromHex("cdca21ce"));
        delete[] symbols;
        return;
    }
    QCOMPARE(r, 1);
    QVERIFY(symbols == marker);
    QCOMPARE(length, -77L);
}

// Each row names an encoder and gives the input bytes and the exact output. Hex is used where the
// output holds non-printable bytes, and modules() where it holds 0/1 modules. Many rows pin the
// handling of bad input: dropped characters, too few or too many digits, a wrong check digit, and
// digits past the body.
void tst_BarcodeEncoders::symbolStrings_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("symbols");

    QTest::newRow("Code128b AB") << "Code128b" << QByteArray("AB") << QByteArray::fromHex("cc4142cace");
    QTest::newRow("Code128b spaces") << "Code128b" << QByteArray("   ") << QByteArray::fromHex("ccc2c2c221ce");
    QTest::newRow("Code128b one character") << "Code128b" << QByteArray("A") << QByteArray::fromHex("cc4142ce");
    QTest::newRow("Code39 lower case and space") << "Code39" << QByteArray("ab 1") << QByteArray("*AB=1*");
    QTest::newRow("Code39 carries #") << "Code39" << QByteArray("A#B") << QByteArray("*A#B*");
    QTest::newRow("Code93 test93") << "Code93" << QByteArray("test93") << QByteArray("(TEST93+6)");
    QTest::newRow("Code93 AB") << "Code93" << QByteArray("AB") << QByteArray("(ABV-)");
    QTest::newRow("Code93 drops !") << "Code93" << QByteArray("A!B") << QByteArray("(ABV-)");
    QTest::newRow("Code93 nothing retained") << "Code93" << QByteArray("!!") << QByteArray("(00)");
    QTest::newRow("Codabar 12-34") << "Codabar" << QByteArray("12-34") << QByteArray("A12-34B");
    QTest::newRow("Codabar letters dropped") << "Codabar" << QByteArray("abc") << QByteArray("AB");
    QTest::newRow("Interleaved2of5 odd count") << "Interleaved2of5" << QByteArray("123")
                                               << modules("1010" "10010110110100" "10011001010110" "1101");
    QTest::newRow("Interleaved2of5 12-34 length") << "Interleaved2of5" << QByteArray("12-34")
                                                  << modules("1010" "11010010101100" "11011010010100" "1101");
    // With no digits, only the two edge groups of the rows above remain: "1010" followed by
    // "1101".
    QTest::newRow("Interleaved2of5 no digits") << "Interleaved2of5" << QByteArray("abc") << modules("10101101");
    QTest::newRow("EAN8 96385074") << "EAN8" << QByteArray("96385074") << QByteArray("(9638*PKRO(");
    // Three digits still succeed and give eleven bytes, the same length as the full EAN8 row.
    QTest::newRow("EAN8 too few digits") << "EAN8" << QByteArray("123") << QByteArray("(0005*KKKP(");
    QTest::newRow("EAN13 4006381333931") << "EAN13" << QByteArray("4006381333931") << QByteArray("Y(0A63IB*NNNTNL(");
    QTest::newRow("EAN13 wrong check digit") << "EAN13" << QByteArray("4006381333930")
                                             << QByteArray("Y(0A63IB*NNNTNL(");
    QTest::newRow("EAN13 twelve digits") << "EAN13" << QByteArray("400638133393") << QByteArray("Y(0A63IB*NNNTNL(");
    // Digit counts of 16, 11 and 19 each give one fixed output, whatever the digits are.
    for (const char* digits : {"1234567890123456", "12345678901", "1234567890123456789"})
        QTest::newRow(qPrintable(QStringLiteral("EAN13 %1 digits").arg(strlen(digits))))
            << "EAN13" << QByteArray(digits) << QByteArray("U(000000*KKKKKK(");
    QTest::newRow("EAN13 two-digit add-on") << "EAN13" << QByteArray("40063813339312")
                                            << QByteArray("Y(0A63IB*NNNTNL( +#!$");
    QTest::newRow("EAN13 five-digit add-on") << "EAN13" << QByteArray("400638133393152495")
                                             << QByteArray("Y(0A63IB*NNNTNL( +\\!$![!;!,");
    QTest::newRow("UPCa 11 digits") << "UPCa" << QByteArray("03600029145") << QByteArray("U(a36000*MTLOPm(W");
    QTest::newRow("UPCa 12 digits") << "UPCa" << QByteArray("036000291452") << QByteArray("U(a36000*MTLOPm(W");
    // Fifteen digits also give a fixed output and do not encode the input.
    QTest::newRow("UPCa 15 digits") << "UPCa" << QByteArray("123456789012345") << QByteArray("U(a00000*KKKKKk(U");
    QTest::newRow("UPCa two-digit add-on") << "UPCa" << QByteArray("0360002914512")
                                           << QByteArray("U(a36000*MTLOPm(W+#!$");
    QTest::newRow("MSI 1234") << "MSI" << QByteArray("1234") << QByteArray("(12344)");
    QTest::newRow("MSI no digits") << "MSI" << QByteArray("ab") << QByteArray("(0)");
    QTest::newRow("Postnet 12345") << "Postnet" << QByteArray("12345") << QByteArray("(123455)");
    QTest::newRow("Postnet no digits") << "Postnet" << QByteArray("ab") << QByteArray("(0)");
    QTest::newRow("Code128a AB") << "Code128a" << QByteArray("AB") << QByteArray::fromHex("cb4142c9ce");
    QTest::newRow("Code128c odd count") << "Code128c" << QByteArray("1234567")
                                        << QByteArray::fromHex("cd21374d6348ce");
    QTest::newRow("Code128c no digits") << "Code128c" << QByteArray("abc") << QByteArray::fromHex("cd22ce");
    QTest::newRow("Code128 check digit escape") << "Code128~" << QByteArray("12~m02")
                                                << QByteArray::fromHex("cc31323328ce");
    // The same "~~" gives four bytes with escapes on and five with them off.
    QTest::newRow("Code128 double tilde") << "Code128~" << QByteArray("~~") << QByteArray::fromHex("cc7ec3ce");
    QTest::newRow("Code128 tilde off") << "Code128" << QByteArray("~~")
                                       << QByteArray::fromHex("cc7e7e6dce");
    QTest::newRow("Code128 four digits start in C") << "Code128" << QByteArray("1234AB")
                                                    << QByteArray::fromHex("cd2c42c8414262ce");
    QTest::newRow("Code128 control byte") << "Code128~" << QByteArray("A~009B")
                                          << QByteArray::fromHex("cc41c969426cce");
    QTest::newRow("UCC128 FNC1 in front") << "UCC128" << QByteArray("0112")
                                          << QByteArray::fromHex("cdca212c47ce");
    // The marker bytes 0xca and 0xd4 become a two-digit identifier in parentheses, and the rest of
    // the text follows after a space.
    QTest::newRow("human readable application identifier")
        << "Code128HumanReadable~" << QByteArray("\xca" "0112345678901231") << QByteArray(" (01) 12345678901231");
    QTest::newRow("human readable identifier marker 212")
        << "Code128HumanReadable~" << QByteArray("\xd4" "10ABC") << QByteArray(" (10) ABC");
    QTest::newRow("Code39Mod43 code39") << "Code39Mod43" << QByteArray("code39") << QByteArray("*CODE39W*");
    // Input made only of invalid characters still gives a three-byte symbol rather than an error.
    QTest::newRow("Code39Mod43 invalid only") << "Code39Mod43" << QByteArray("!#") << QByteArray("*0*");
    QTest::newRow("Interleaved2of5Mod10 1234") << "Interleaved2of5Mod10" << QByteArray("1234")
                                               << QByteArray::fromHex("cb223851cc");
}

// The failure message prints both sides in spaced hex so non-printable bytes can be read. out is
// freed before the check, so a failing row does not leak it.
void tst_BarcodeEncoders::symbolStrings()
{
    QFETCH(QString, encoder);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, symbols);
    char* out = nullptr;
    long length = 0;
    QCOMPARE(encoders()[encoder](text.constData(), &out, length), 0);
    // length, not a terminator, bounds the copy, because module outputs hold 0 bytes.
    const QByteArray got(out, int(length));
    delete[] out;
    QVERIFY2(got == symbols, qPrintable(QStringLiteral("got %1, expected %2")
                                            .arg(QString::fromLatin1(got.toHex(' ')), QString::fromLatin1(symbols.toHex(' ')))));
}

void tst_BarcodeEncoders::code93ChecksResolveInTheList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("symbols");
    // Texts whose first check value is 38 (a space) and 43 to 46 (the four shift symbols).
    QTest::newRow("check 38") << QByteArray(" ") << QByteArray("(= K)");
    QTest::newRow("check 43") << QByteArray("1+") << QByteArray("(1+!Y)");
    QTest::newRow("check 44") << QByteArray("1%") << QByteArray("(1%#.)");
    QTest::newRow("check 45") << QByteArray("2+") << QByteArray("(2+&$)");
    QTest::newRow("check 46") << QByteArray("2%") << QByteArray("(2%@%)");
}

// Besides the exact bytes, every output byte, both check characters included, must be a key of
// symbolTo93CodeList; a failure prints the byte that has no entry.
void tst_BarcodeEncoders::code93ChecksResolveInTheList()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, symbols);
    char* out = nullptr;
    long length = 0;
    QCOMPARE(Code93(text.constData(), &out, length), 0);
    const QByteArray got(out, int(length));
    delete[] out;
    QCOMPARE(got, symbols);
    for (char c : got)
        QVERIFY2(hasKey(symbolTo93CodeList, static_cast<unsigned char>(c)), qPrintable(QString(QChar(c))));
}

// The rows cover the following cases. The final digit selects how the seven digits expand. A
// six-digit number gets a leading 0. A seventh byte that is not a digit leaves the first 11 bytes
// as they were. A number that is too short is left unchanged.
void tst_BarcodeEncoders::upcE_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("expanded");
    QTest::newRow("seven digits, d6 1") << QByteArray("0654321") << QByteArray("06510000432");
    QTest::newRow("six digits get system 0") << QByteArray("654321") << QByteArray("06510000432");
    QTest::newRow("d6 3") << QByteArray("0123453") << QByteArray("01230000045");
    QTest::newRow("d6 4") << QByteArray("0123454") << QByteArray("01234000005");
    QTest::newRow("d6 7") << QByteArray("0123457") << QByteArray("01234500007");
    QTest::newRow("seventh byte not a digit") << QByteArray("012345x890123") << QByteArray("012345x8901");
    QTest::newRow("short") << QByteArray("12") << QByteArray("12");
}

void tst_BarcodeEncoders::upcE()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, expanded);
    // A guard after the 12 bytes the buffer must hold shows that nothing is written past them.
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    // At most 11 bytes are copied. A number of 11 bytes or fewer gets a terminator right after it.
    // The 13-byte row has none, with '#' at index 11, so UPCe7to11 itself must put a terminator
    // there for the comparison to see 11 characters.
    const int copied = qMin(number.size(), 11);
    memcpy(buffer, number.constData(), copied);
    if (number.size() <= 11)
        buffer[copied] = 0;
    UPCe7to11(buffer);
    QCOMPARE(QByteArray(buffer), expanded);
    // Bytes 12 to 15 must still be '#', so nothing past the 11 digits and the terminator was
    // written.
    QCOMPARE(QByteArray(buffer + 12, 4), QByteArray("####"));
}

// str_rev returns null for null and handles empty and one-character strings. str_upr upper-cases
// ASCII letters only, so 0xe9 is kept. asc reads its byte as unsigned, so 0xff gives 255, and an
// empty string gives 0.
void tst_BarcodeEncoders::stringRoutines()
{
    char ab[] = "ab";
    QCOMPARE(QByteArray(str_rev(ab)), QByteArray("ba"));
    char one[] = "x";
    QCOMPARE(QByteArray(str_rev(one)), QByteArray("x"));
    char empty[] = "";
    QCOMPARE(QByteArray(str_rev(empty)), QByteArray(""));
    QVERIFY(str_rev(nullptr) == nullptr);

    char mixed[] = "abZ\xe9-z";
    QCOMPARE(QByteArray(str_upr(mixed)), QByteArray("ABZ\xe9-Z"));
    QCOMPARE(asc("\xff"), 255);
    QCOMPARE(asc(""), 0);
}

// mid counts from 1, so mid("abcdef", 2, 3) starts at 'b'. A count past the end is cut to what is
// left, and a start past the end gives "". Results come from a ring of 64 slots used in turn. The
// first call plus 63 more fill it, so the 65th call returns the first slot and overwrites its
// text. A caller must copy a result before 64 further calls.
void tst_BarcodeEncoders::midRing()
{
    QCOMPARE(QByteArray(mid("abcdef", 2, 3)), QByteArray("bcd"));
    QCOMPARE(QByteArray(mid("abcdef", 5, 10)), QByteArray("ef"));
    QCOMPARE(QByteArray(mid("abc", 5, 2)), QByteArray(""));
    QCOMPARE(QByteArray(mid("abc", 4, 1)), QByteArray(""));

    char* first = mid("first", 1, 5);
    for (int i = 0; i < 63; ++i)
        QVERIFY(mid("x", 1, 1) != first);
    char* sixtyFifth = mid("again", 1, 5);
    QVERIFY(sixtyFifth == first);
    QCOMPARE(QByteArray(first), QByteArray("again"));

    // A result longer than a slot is cut and the next slot stays intact.
    const QByteArray longText(1000, 'q');
    char* cut = mid(longText.constData(), 1, 1000);
    char* next = mid("n", 1, 1);
    // Of 1000 requested characters, 256 are kept, and the call after it still reads its own "n".
    QCOMPARE(qstrlen(cut), 256u);
    QCOMPARE(QByteArray(next), QByteArray("n"));
}

// Find_Mod_10_Digit returns one char and Calc_MSI_Check_Digit returns a string that is compared as
// one char. The EAN-13 body's '1' is the last digit of 4006381333931 in the other rows.
void tst_BarcodeEncoders::checkDigits_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<char>("mod10");
    QTest::addColumn<char>("msi");
    QTest::newRow("empty") << QByteArray("") << '0' << '0';
    QTest::newRow("1234") << QByteArray("1234") << '8' << '4';
    QTest::newRow("EAN-13 body") << QByteArray("400638133393") << '1' << '2';
    QTest::newRow("one digit") << QByteArray("7") << '9' << '5';
}

void tst_BarcodeEncoders::checkDigits()
{
    QFETCH(QByteArray, digits);
    QFETCH(char, mod10);
    QFETCH(char, msi);
    QCOMPARE(Find_Mod_10_Digit(digits.constData()), mod10);
    QCOMPARE(QByteArray(Calc_MSI_Check_Digit(digits.constData())), QByteArray(1, msi));
}

// Repeats a piece mixing digits, letters, punctuation, multi-byte UTF-8, tilde escapes and the raw
// bytes 0xca, 0xd4 and 0x01 up to exactly 10000 bytes. Each allocating encoder must then succeed
// with a non-empty result.
void tst_BarcodeEncoders::longTextThroughEveryEncoder()
{
    QByteArray text;
    const QByteArray piece = QStringLiteral("0123456789 Abc-xyz é © ✓ ~m12 ~065 ").toUtf8() + "\xca\xd4\x01";
    while (text.size() < 10000)
        text += piece;
    text.truncate(10000);

    for (auto it = encoders().constBegin(); it != encoders().constEnd(); ++it) {
        // Their map entries encode into intoBuffer's 256-byte buffer, so these two are called
        // directly with a 40000-byte buffer below.
        if (it.key().endsWith("Mod43") || it.key().endsWith("Mod10"))
            continue;
        char* out = nullptr;
        long length = 0;
        QVERIFY2(it.value()(text.constData(), &out, length) == 0, qPrintable(it.key()));
        QVERIFY2(length > 0, qPrintable(it.key()));
        // Touch every byte so that a short allocation shows under the address sanitizer.
        int sum = 0;
        for (long i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(out[i]);
        // Some output byte is non-zero, so the result is not all blank modules.
        QVERIFY(sum > 0);
        delete[] out;
    }

    // Only the first byte is checked, and it is the same start as in the short rows: '*' and 203.
    QByteArray big(40000, '\0');
    QCOMPARE(Code39Mod43(text.constData(), big.data(), big.size()), 0);
    QVERIFY(big.startsWith('*'));
    QCOMPARE(Interleaved2of5Mod10(text.constData(), big.data(), big.size()), 0);
    QCOMPARE(static_cast<unsigned char>(big.at(0)), 203u);
}

// One byte short must return 1 and write nothing, which shows as every '#' remaining. The exact
// size succeeds, and the bytes after the output stay '#' because no terminator is written.
void tst_BarcodeEncoders::bufferEncodersRefuseSmallBuffers()
{
    char buffer[12];
    memset(buffer, '#', sizeof buffer);
    // *CODE39W* needs nine bytes.
    QCOMPARE(Code39Mod43("code39", buffer, 8), 1);
    QCOMPARE(QByteArray(buffer, 12), QByteArray(12, '#'));
    QCOMPARE(Code39Mod43("code39", buffer, 9), 0);
    QCOMPARE(QByteArray(buffer, 12), QByteArray("*CODE39W*###"));

    memset(buffer, '#', sizeof buffer);
    // 203, three pairs, 204.
    QCOMPARE(Interleaved2of5Mod10("1234", buffer, 4), 1);
    QCOMPARE(QByteArray(buffer, 12), QByteArray(12, '#'));
    QCOMPARE(Interleaved2of5Mod10("1234", buffer, 5), 0);
    // The sixth byte is still '#' (0x23), directly after the stop.
    QCOMPARE(QByteArray(buffer, 6), QByteArray::fromHex("cb223851cc23"));
}

// Non-ASCII UTF-8 bytes and the tab are dropped, while spaces and printable ASCII are kept. Text
// made only of non-ASCII keeps nothing.
void tst_BarcodeEncoders::code128bKeepsOnlyDrawableBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("accents") << QStringLiteral("Café") << QByteArray("Caf");
    QTest::newRow("copyright and tab") << QStringLiteral("© 2024\tA") << QByteArray(" 2024A");
    QTest::newRow("only non-ASCII") << QStringLiteral("éé") << QByteArray();
}

// Checks structure rather than fixed bytes. The kept characters sit between a start byte and a
// check plus stop pair, hence + 3. Every byte must be a key of symbolTo128CodeList. Each data byte
// must map back to its character minus 32. The check must equal 104 plus the position-weighted
// values, modulo 103.
void tst_BarcodeEncoders::code128bKeepsOnlyDrawableBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, kept);
    const QByteArray utf8 = text.toUtf8();
    char* out = nullptr;
    long length = 0;
    QCOMPARE(Code128b(utf8.constData(), &out, length), 0);
    const QByteArray symbols(out, int(length));
    delete[] out;

    QCOMPARE(symbols.size(), kept.size() + 3);
    // Worked example for "Caf": the values are 35, 65 and 70, so 104 + 35 + 2*65 + 3*70 = 479, and
    // 479 % 103 = 67.
    int sum = 104;
    for (int i = 0; i < symbols.size(); ++i) {
        const auto key = static_cast<unsigned char>(symbols.at(i));
        QVERIFY2(hasKey(symbolTo128CodeList, key), qPrintable(QString::number(key)));
        // Index 0 is the start and the last two bytes are the check and the stop, so only the
        // bytes between them carry data. With nothing kept, the check is 104 % 103 = 1.
        if (i > 0 && i < symbols.size() - 2) {
            QCOMPARE(code128Value(key), static_cast<unsigned char>(kept.at(i - 1)) - 32);
            sum += i * code128Value(key);
        }
    }
    QCOMPARE(code128Value(static_cast<unsigned char>(symbols.at(symbols.size() - 2))), sum % 103);
}

void tst_BarcodeEncoders::symbolListsAreComplete()
{
    QCOMPARE(symbUPCEANList.size(), 86);
    QCOMPARE(symbUNIList.size(), 12);
    QCOMPARE(symbPostNetList.size(), 12);
    QCOMPARE(symbolTo128CodeList.size(), 108);
    QCOMPARE(symbolTo93CodeList.size(), 50);
    QCOMPARE(symbolToCodabarList.size(), 20);
    QCOMPARE(symbolTo39CodeList.size(), 44);

    // Every Code 128 symbol has three bars and three spaces in 11 modules; the stop adds a bar.
    for (const symbolTo128Code& r : symbolTo128CodeList) {
        int modulesSet = 0;
        for (int i = 0; i < r.count; ++i)
            modulesSet += r.modules[i] == 1;
        // Only the key 206 has 13 modules; every other symbol has 11.
        QCOMPARE(int(r.count), r.key == 206 ? 13 : 11);
        QCOMPARE(r.modules[0], 1);
        // Checks only that each symbol has both dark and light modules.
        QVERIFY(modulesSet > 0 && modulesSet < r.count);
    }
    for (const symbolUniversal& r : symbolTo39CodeList)
        QCOMPARE(r.modules.size(), 12);
    for (const symbolUniversal& r : symbolToCodabarList) {
        // A Codabar entry is 10 modules plus two wide elements of 2 or 3 each, so 14 or 16. The
        // wide width is inferred from the size, and any other size fails.
        const int wide = r.modules.size() == 14 ? 2 : 3;
        QCOMPARE(r.modules.size(), 10 + 2 * wide);
    }
    // Rebuilding gives the same contents.
    const auto before = symbolTo93CodeList.size();
    // An unchanged size after a second build shows the lists are replaced, not appended to.
    initializeSymbolMap();
    QCOMPARE(symbolTo93CodeList.size(), before);
}

// The encoders produce only bytes, so no GUI application object is created.
QTEST_GUILESS_MAIN(tst_BarcodeEncoders)
#include "tst_barcodeencoders.moc"
