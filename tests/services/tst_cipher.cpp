/*
 * Checks the password cipher of CAppSettings: prepareStr as a raw in-place stream transform, and
 * eString and dString as the letter encoding built on it. eString turns a text into the text, a
 * random lowercase letter, the text again and a random uppercase letter. It runs the stream over
 * that under a 16-byte key block made from the key, then writes each byte as two letters. dString
 * reverses these steps and fails when the two copies disagree. One CAppSettings serves every test
 * function, so a test that changes its keys puts them back.
 */
#include "appsettings.h"
#include "testfolders.h"

#include <QtTest>

#include <cstdlib>

class tst_Cipher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void streamCipherMatchesPublishedVectors_data();
    void streamCipherMatchesPublishedVectors();
    void keyBlockCompletesShortKeys_data();
    void keyBlockCompletesShortKeys();
    void roundTripForEveryLength();
    void letterFormAndLengths();
    void randomLettersVaryTheOutput();
    void wrongKeyOrShortTextFails();
    void longAndForeignInputsAreHandled();
    void emptyKeyUsesTheConfiguredKey();

private:
    // Draws codes 1 to 255, because bounded's upper end is exclusive, so each character fits one
    // byte as the round trip needs.
    static QString randomText(QRandomGenerator& rng, int length)
    {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(QChar(ushort(rng.bounded(1, 256))));
        return s;
    }
    // The plain bytes behind an enciphered text, taken apart by hand from the letter pairs.
    QByteArray decipherByHand(const QString& letters, const QByteArray& rawKey)
    {
        QByteArray bytes;
        // Each pair is one byte, with the lowercase letter carrying the low nibble and the
        // uppercase one the high nibble: 'c' then 'B' gives 2 | (1 << 4) = 0x12. A trailing odd
        // letter is ignored.
        for (int i = 0; i + 1 < letters.size(); i += 2)
            bytes.append(char((letters.at(i).unicode() - 'a') | ((letters.at(i + 1).unicode() - 'A') << 4)));
        QByteArray key = rawKey;
        // The stream is its own inverse, so running it over the enciphered bytes with the same key
        // yields the plain bytes. The key is copied because prepareStr takes a non-const pointer.
        settings->prepareStr(bytes.data(), unsigned(bytes.size()), key.data(), unsigned(key.size()));
        return bytes;
    }

    ZRTest::TestFolders* folders = nullptr;
    CAppSettings* settings = nullptr;
};

void tst_Cipher::initTestCase()
{
    // Created once for the whole test case, not per function, so every test below shares this
    // settings object.
    folders = new ZRTest::TestFolders;
    settings = new CAppSettings;
    // Fixes the C library's random sequence so runs repeat, in case the code under test draws from
    // std::rand.
    std::srand(12345);
}

void tst_Cipher::cleanupTestCase()
{
    delete settings;
    delete folders;
}

void tst_Cipher::streamCipherMatchesPublishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipherHex");
    // Each row pairs a key and plain text with the expected bytes as lowercase hex, the form toHex
    // gives.
    QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext") << QByteArray("bbf316e8d940af0ad3");
    QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
    QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                            << QByteArray("45a01f645fc35b383552544b9bf5");
}

void tst_Cipher::streamCipherMatchesPublishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipherHex);
    QByteArray buf = plain;
    // prepareStr rewrites buf in place.
    settings->prepareStr(buf.data(), unsigned(buf.size()), key.data(), unsigned(key.size()));
    QCOMPARE(buf.toHex(), cipherHex);
    // The same operation deciphers.
    settings->prepareStr(buf.data(), unsigned(buf.size()), key.data(), unsigned(key.size()));
    QCOMPARE(buf, plain);
}

void tst_Cipher::keyBlockCompletesShortKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("block");
    // The block keeps up to 16 key characters and fills each position i after them with 'A' + i +
    // key length. For "abc", position 3 holds 'A' + 6 = 'G'; for a 15-character key, position 15
    // holds 'A' + 30 = '_'.
    QTest::newRow("three characters") << "abc" << QByteArray("abcGHIJKLMNOPQRS");
    QTest::newRow("one character") << "z" << QByteArray("zCDEFGHIJKLMNOPQ");
    QTest::newRow("fifteen characters") << "123456789012345" << QByteArray("123456789012345_");
    QTest::newRow("sixteen characters") << "ABCDEFGHIJKLMNOP" << QByteArray("ABCDEFGHIJKLMNOP");
    QTest::newRow("longer keys are cut") << "0123456789abcdefXYZ" << QByteArray("0123456789abcdef");
    // The euro sign has no Latin-1 form and becomes byte 0, while é stays 0xe9. The fill starts at
    // 'A' + 2 + 2 = 'E', and the explicit size of 16 keeps the leading zero byte.
    QTest::newRow("non-Latin-1 gives zero") << QString::fromUtf8("\xe2\x82\xac\xc3\xa9")
                                            << QByteArray("\x00\xe9" "EFGHIJKLMNOPQR", 16);
}

void tst_Cipher::keyBlockCompletesShortKeys()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, block);
    QString text = QStringLiteral("secret");
    // eString replaces text in place with its letter form.
    QVERIFY(settings->eString(text, key));
    const QByteArray plain = decipherByHand(text, block);
    // Six characters, a letter, six characters and a letter make 2 × 6 + 2 = 14 bytes.
    QCOMPARE(plain.size(), 14);
    QCOMPARE(plain.left(6), QByteArray("secret"));
    QCOMPARE(plain.mid(7, 6), QByteArray("secret"));
    // The two separator letters are random, so these checks only bound their ranges.
    QVERIFY(plain.at(6) >= 'a' && plain.at(6) <= 'v');
    QVERIFY(plain.at(13) >= 'A' && plain.at(13) <= 'V');
}

void tst_Cipher::roundTripForEveryLength()
{
    QRandomGenerator rng(99);
    for (int length = 0; length <= 300; ++length) {
        const QString original = randomText(rng, length);
        // Key lengths 1 to 39 cover keys below, at and above the 16 characters the block keeps.
        const QString key = randomText(rng, rng.bounded(1, 40));
        QString text = original;
        QVERIFY(settings->eString(text, key));
        // Each byte of text + letter + text + letter becomes two letters, giving 4n + 4; 10
        // characters give 44. An empty text gives 68 = 4 × 16 + 4, the size of the 16-character
        // filler checked in letterFormAndLengths.
        QCOMPARE(text.size(), length == 0 ? 68 : 4 * length + 4);
        QVERIFY2(settings->dString(text, key), qPrintable(QStringLiteral("length %1").arg(length)));
        QCOMPARE(text, original);
    }
}

void tst_Cipher::letterFormAndLengths()
{
    QString text = QStringLiteral("Hello");
    QVERIFY(settings->eString(text, QStringLiteral("k")));
    // 4 × 5 + 4 = 24 letters.
    QCOMPARE(text.size(), 24);
    // Nibbles 0 to 15 map to 'a'..'p' and 'A'..'P', so no letter past p or P can appear.
    for (int i = 0; i < text.size(); i += 2) {
        QVERIFY(text.at(i) >= QLatin1Char('a') && text.at(i) <= QLatin1Char('p'));
        QVERIFY(text.at(i + 1) >= QLatin1Char('A') && text.at(i + 1) <= QLatin1Char('P'));
    }

    // The filler stands in for the empty text, both ways.
    QString filler = QStringLiteral("Qz7kWp2rTn4xLm8c");
    QVERIFY(settings->eString(filler, QStringLiteral("k")));
    QVERIFY(settings->dString(filler, QStringLiteral("k")));
    QVERIFY(filler.isEmpty());

    QString wide = QString::fromUtf8("a\xe2\x82\xac" "b");
    QVERIFY(settings->eString(wide, QStringLiteral("key")));
    QVERIFY(settings->dString(wide, QStringLiteral("key")));
    // The euro sign does not fit one byte and comes back as '?', while its Latin-1 neighbours
    // survive.
    QCOMPARE(wide, QStringLiteral("a?b"));
}

void tst_Cipher::randomLettersVaryTheOutput()
{
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        QString text = QStringLiteral("password");
        // The separators are random, so the same text and key can encipher differently; 20 tries
        // only have to give two different results.
        settings->eString(text, QStringLiteral("password"));
        seen.insert(text);
        QVERIFY(settings->dString(text, QStringLiteral("password")));
        QCOMPARE(text, QStringLiteral("password"));
    }
    QVERIFY(seen.size() > 1);
}

void tst_Cipher::wrongKeyOrShortTextFails()
{
    QString text = QStringLiteral("password");
    settings->eString(text, QStringLiteral("password"));
    QString copy = text;
    QVERIFY(!settings->dString(copy, QStringLiteral("Password")));
    // A failed check empties the text rather than leaving the letters behind.
    QVERIFY(copy.isEmpty());
    // Keys of 16 or more characters that agree in their first 16 give the same block.
    QString longKey = QStringLiteral("abcdefghijklmnop-one");
    text = QStringLiteral("x");
    settings->eString(text, longKey);
    QVERIFY(settings->dString(text, QStringLiteral("abcdefghijklmnop-two")));
    QCOMPARE(text, QStringLiteral("x"));
    // A shorter key that is the start of another gives another block.
    text = QStringLiteral("xyz");
    settings->eString(text, QStringLiteral("abcd"));
    // "abc" fills position 3 with 'G' where "abcd" has 'd', so the two blocks differ from the
    // fourth byte on.
    QVERIFY(!settings->dString(text, QStringLiteral("abc")));

    QString seven = QStringLiteral("aAbBcCd");
    // Seven letters cannot form pairs. The call fails and, unlike a failed check, leaves the text
    // as it was.
    QVERIFY(!settings->dString(seven, QStringLiteral("k")));
    QCOMPARE(seven, QStringLiteral("aAbBcCd"));

    // One character is all the check has to go on.
    QString one = QStringLiteral("q");
    settings->eString(one, QStringLiteral("first"));
    // Each wrong key must be caught even though the comparison has only one byte in each copy to
    // go on.
    for (const QString& other : {QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("fourth")}) {
        QString copy = one;
        QVERIFY2(!settings->dString(copy, other), qPrintable(other));
    }
    QString same = one;
    QVERIFY(settings->dString(same, QStringLiteral("first")));
    QCOMPARE(same, QStringLiteral("q"));

    // The last character of the second copy is compared too: change only its byte.
    const QString plain = QStringLiteral("abcdef");
    QString text2 = plain;
    settings->eString(text2, QStringLiteral("key"));
    // The first copy and its separator take 2 × (6 + 1) = 14 letters. The second copy's last
    // character lies 2 × 5 = 10 further on, so index 24 holds that byte's low nibble.
    const int lastOfSecondCopy = 2 * (plain.size() + 1) + 2 * (plain.size() - 1);
    // Adds one to the low nibble modulo 16, keeping the letter within 'a'..'p' so only the
    // comparison can reject it.
    text2[lastOfSecondCopy] = QChar(ushort('a' + ((text2.at(lastOfSecondCopy).unicode() - 'a' + 1) & 0x0F)));
    QVERIFY(!settings->dString(text2, QStringLiteral("key")));
}

void tst_Cipher::longAndForeignInputsAreHandled()
{
    QRandomGenerator rng(5);
    QString garbage;
    // Codes run up to 0xFFFF, mostly outside Latin-1 and not in letter form.
    for (int i = 0; i < 10000; ++i)
        garbage.append(QChar(ushort(rng.bounded(0, 0x10000))));
    QVERIFY(!settings->dString(garbage, QStringLiteral("key")));
    // As with a wrong key, a failed decode clears the text.
    QVERIFY(garbage.isEmpty());

    QString letters(10000, QLatin1Char('a'));
    // Even length and nothing but letters, yet it must not decode.
    QVERIFY(!settings->dString(letters, QStringLiteral("key")));

    // Texts far beyond a password's length still go both ways.
    const QString original = randomText(rng, 5000);
    QString text = original;
    QVERIFY(settings->eString(text, QStringLiteral("key")));
    // 4 × 5000 + 4.
    QCOMPARE(text.size(), 20004);
    QVERIFY(settings->dString(text, QStringLiteral("key")));
    QCOMPARE(text, original);

    // Odd lengths and characters outside Latin-1 decode without reading past the text.
    for (int n = 8; n < 40; ++n) {
        // The appended U+4E2D is outside Latin-1, and the lengths alternate between odd and even.
        QString odd = randomText(rng, n) + QChar(0x4e2d);
        settings->dString(odd, QStringLiteral("k"));
    }
}

void tst_Cipher::emptyKeyUsesTheConfiguredKey()
{
    // Saved because the settings object is shared with the other tests.
    const QByteArray savedDefault = settings->cipherDefaultKey;
    const QByteArray savedUnsecured = settings->OurUnSecuredKey;

    QString text = QStringLiteral("plain");
    QVERIFY(settings->eString(text, QString()));
    // With an empty key the raw default key is applied as it is, not as a 16-byte block, and the
    // first five plain bytes are the text.
    QCOMPARE(decipherByHand(text, savedDefault).left(5), QByteArray("plain"));
    QString copy = text;
    QVERIFY(settings->dString(copy, QString()));
    QCOMPARE(copy, QStringLiteral("plain"));

    settings->cipherDefaultKey = QByteArray("another default");
    copy = text;
    // Text enciphered under the old default must no longer decipher once the default changes.
    QVERIFY(!settings->dString(copy, QString()));

    // With both keys emptied the cipher still runs rather than dividing by a zero key length.
    settings->cipherDefaultKey.clear();
    settings->OurUnSecuredKey.clear();
    copy = QStringLiteral("still works");
    QVERIFY(settings->eString(copy, QString()));
    QVERIFY(settings->dString(copy, QString()));
    QCOMPARE(copy, QStringLiteral("still works"));

    // Put back so later tests see the keys they started with.
    settings->cipherDefaultKey = savedDefault;
    settings->OurUnSecuredKey = savedUnsecured;
}

QTEST_MAIN(tst_Cipher)
#include "tst_cipher.moc"
