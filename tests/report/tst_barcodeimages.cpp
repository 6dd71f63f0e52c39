/*
 * Renders barcodes through CREPageItem::drawBarcode and checks the resulting images. It covers
 * which inputs give no image, image sizes, bar heights and printed digits, module patterns read
 * back pixel by pixel, colours, and an external decoder reading back the encoded text. The
 * symbology is chosen by an integer from 0 to 10, in the order typeName lists. Modules are two
 * pixels wide, so modulesOf samples every second column along one row. After a draw, the shared
 * barCodeColor and getColor reflect the colour passed in.
 */
#include "barcodedecoder.h"
#include "barcodeencoders.h"
#include "barcodeimages.h"
#include "repageitem.h"

#include <QtTest>

namespace {

// Grey below 128 counts as a bar, so anti-aliased edges fall on one side consistently.
bool dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The modules of a renderer's image, read two pixels a module along row `row`.
QByteArray modulesOf(const QImage& image, int row, int from, int count)
{
    QByteArray m;
    // Module i sits at column from + 2i, so module 57 is column 114.
    for (int i = 0; i < count; ++i)
        m.append(dark(image, from + 2 * i, row) ? '1' : '0');
    return m;
}

// Indexes a fixed table, so type must be 0 to 10.
QString typeName(int type)
{
    static const char* const names[11] = {"QR", "Codabar", "Code128", "Code39", "Code93", "EAN13",
                                          "EAN8", "I2of5", "MSI", "Postnet", "UPC"};
    return QString::fromLatin1(names[type]);
}

} // namespace

class tst_BarcodeImages : public QObject
{
    Q_OBJECT

private slots:
    void nothingToDraw_data();
    void nothingToDraw();
    void imageSizes_data();
    void imageSizes();
    void eanBarHeightsAndDigits();
    void qrModulesAreTenPixelBlocks();
    void decoderReadsWhatWeDraw_data();
    void decoderReadsWhatWeDraw();
    void modulesMatchTheSymbology_data();
    void modulesMatchTheSymbology();
    void codabarModules();
    void colourOfBarsAndSpaces();
};

// Types outside 0 to 10, empty text for each type, and QR text longer than its largest version
// holds must all give a null image.
void tst_BarcodeImages::nothingToDraw_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("type 11") << 11 << QStringLiteral("123");
    QTest::newRow("type -1") << -1 << QStringLiteral("123");
    for (int type = 0; type <= 10; ++type)
        QTest::newRow(qPrintable(typeName(type) + " empty")) << type << QString();
    QTest::newRow("QR too long for version 40") << 0 << QString(8000, QLatin1Char('x'));
}

void tst_BarcodeImages::nothingToDraw()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QVERIFY(CREPageItem::drawBarcode(text, type, Qt::black).isNull());
}

void tst_BarcodeImages::imageSizes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("EAN 8") << 6 << QStringLiteral("96385074") << QSize(139, 150);
    QTest::newRow("EAN 13") << 5 << QStringLiteral("4006381333931") << QSize(221, 150);
    QTest::newRow("UPC") << 10 << QStringLiteral("03600029145") << QSize(247, 150);
    QTest::newRow("Code 39 AB") << 3 << QStringLiteral("AB") << QSize(117, 150);
    // Code 39 images skip '#', so "A#B" is as wide as "AB", even though the encoder keeps it.
    QTest::newRow("Code 39 skips #") << 3 << QStringLiteral("A#B") << QSize(117, 150);
    QTest::newRow("Postnet") << 9 << QStringLiteral("12345") << QSize(192, 20);
    QTest::newRow("Interleaved 2 of 5") << 7 << QStringLiteral("12-34") << QSize(74, 80);
    QTest::newRow("QR A") << 0 << QStringLiteral("A") << QSize(210, 210);
    // Long field values stay within the canvas instead of sizing the image by their text.
    const QString longText(10000, QLatin1Char('7'));
    // Width is capped at 5000 while each symbology keeps its own height.
    QTest::newRow("Code 128 long") << 2 << longText << QSize(5000, 150);
    QTest::newRow("Code 39 long") << 3 << longText << QSize(5000, 150);
    QTest::newRow("Postnet long") << 9 << longText << QSize(5000, 20);
    QTest::newRow("Interleaved long") << 7 << longText << QSize(5000, 80);
}

void tst_BarcodeImages::imageSizes()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    const QImage image = CREPageItem::drawBarcode(text, type, Qt::black);
    QCOMPARE(image.size(), size);
}

void tst_BarcodeImages::eanBarHeightsAndDigits()
{
    const QImage image = CREPageItem::drawBarcode(QStringLiteral("96385074"), 6, Qt::black);
    // Start guard at column 0 reaches row 140; the first digit's bars stop at row 130.
    QVERIFY(dark(image, 0, 140));
    QVERIFY(!dark(image, 0, 141));
    // Digit bars stop at row 130: the last digit (R set 1011100) starts at module 57, column 114,
    // left of the text boxes of its own and the digit before it.
    QVERIFY(dark(image, 114, 130));
    QVERIFY(!dark(image, 114, 131));
    // Column 115 is light at row 140, so digit bars stop short of the guard bars.
    QVERIFY(!dark(image, 115, 140));
    // Its digit is printed under it, left-aligned in columns 9..17, rows 131..149.
    bool printed = false;
    for (int x = 9; x <= 17 && !printed; ++x)
        for (int y = 132; y < 150 && !printed; ++y)
            printed = dark(image, x, y);
    QVERIFY(printed);
    // Nothing is printed under the start guard.
    for (int y = 141; y < 150; ++y)
        QVERIFY(!dark(image, 0, y));

    // EAN-13: the blank record in front puts the first digit 9 pixels from the left edge.
    const QImage ean13 = CREPageItem::drawBarcode(QStringLiteral("4006381333931"), 5, Qt::black);
    // Scans the text rows left to right for the first ink. The range 9 to 12 allows for where the
    // glyph's ink begins inside its box.
    int firstInk = -1;
    for (int x = 0; x < 26 && firstInk < 0; ++x)
        for (int y = 131; y < 150 && firstInk < 0; ++y)
            if (dark(ean13, x, y))
                firstInk = x;
    QVERIFY2(firstInk >= 9 && firstInk <= 12, qPrintable(QString::number(firstInk)));
}

void tst_BarcodeImages::qrModulesAreTenPixelBlocks()
{
    const QImage image = CREPageItem::drawBarcode(QStringLiteral("A"), 0, Qt::black);
    // The format is RGB32, with no alpha channel.
    QCOMPARE(image.format(), QImage::Format_RGB32);
    for (int p = 0; p < 10; ++p) {
        QVERIFY(dark(image, p, 0));
        QVERIFY(dark(image, 0, p));
        QVERIFY(dark(image, p, p));
    }
    // Inside the top-left finder pattern, module (1, 1) is light.
    QVERIFY(!dark(image, 10, 10));
    QVERIFY(!dark(image, 19, 19));
    // The always-dark module of version 1 sits at column 8, row 13 (the decoder tests below
    // would also fail on a transposed matrix, which is the mirror image).
    QVERIFY(dark(image, 85, 135));
}

void tst_BarcodeImages::decoderReadsWhatWeDraw_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("symbology");
    QTest::addColumn<QStringList>("data");

    // symbology lists the decoder type names accepted for a row. data gives the expected text per
    // accepted name, and its last entry serves any further index.
    QTest::newRow("QR ASCII") << 0 << QStringLiteral("Hello, World 123") << QStringList{"QR-Code"}
                              << QStringList{"Hello, World 123"};
    QTest::newRow("QR UTF-8") << 0 << QStringLiteral("Grüße, €5 ✓") << QStringList{"QR-Code"}
                              << QStringList{QStringLiteral("Grüße, €5 ✓")};
    QTest::newRow("EAN-13") << 5 << QStringLiteral("4006381333931") << QStringList{"EAN-13"}
                            << QStringList{"4006381333931"};
    // Drawn with a corrected check digit, so the decoder reads 1 where the input had 0.
    QTest::newRow("EAN-13 wrong check digit") << 5 << QStringLiteral("4006381333930") << QStringList{"EAN-13"}
                                              << QStringList{"4006381333931"};
    QTest::newRow("EAN-8") << 6 << QStringLiteral("96385074") << QStringList{"EAN-8"} << QStringList{"96385074"};
    // The decoder may report UPC-A as EAN-13 with a leading 0. Either way, the 11-digit input
    // gains the check digit 2.
    QTest::newRow("UPC-A") << 10 << QStringLiteral("03600029145") << QStringList{"UPC-A", "EAN-13"}
                           << QStringList{"036000291452", "0036000291452"};
    QTest::newRow("Code 128") << 2 << QStringLiteral("Code 128 ~{|}") << QStringList{"CODE-128"}
                              << QStringList{"Code 128 ~{|}"};
    // é and © are dropped before drawing, so the decoder sees "Caf 1".
    QTest::newRow("Code 128 drops UTF-8") << 2 << QStringLiteral("Café ©1") << QStringList{"CODE-128"}
                                          << QStringList{"Caf 1"};
    QTest::newRow("Code 39") << 3 << QStringLiteral("code39 -.$/+%") << QStringList{"CODE-39"}
                             << QStringList{"CODE39 -.$/+%"};
    QTest::newRow("Code 93") << 4 << QStringLiteral("TEST93 -.$/+%") << QStringList{"CODE-93"}
                             << QStringList{"TEST93 -.$/+%"};
    QTest::newRow("Code 93 check 38") << 4 << QStringLiteral(" ") << QStringList{"CODE-93"} << QStringList{" "};
    QTest::newRow("Code 93 shift checks") << 4 << QStringLiteral("1+") << QStringList{"CODE-93"}
                                          << QStringList{"1+"};
    QTest::newRow("Interleaved 2 of 5") << 7 << QStringLiteral("12345678") << QStringList{"I2/5"}
                                        << QStringList{"12345678"};
    // The drawn symbol adds A and B around the text.
    QTest::newRow("Codabar") << 1 << QStringLiteral("12-34$:/.+") << QStringList{"Codabar"}
                             << QStringList{"A12-34$:/.+B"};
    // An odd digit count is drawn with a leading 0.
    QTest::newRow("Interleaved 2 of 5 odd") << 7 << QStringLiteral("1234567") << QStringList{"I2/5"}
                                            << QStringList{"01234567"};
}

void tst_BarcodeImages::decoderReadsWhatWeDraw()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QStringList, symbology);
    QFETCH(QStringList, data);
    const QImage image = CREPageItem::drawBarcode(text, type, Qt::black);
    QVERIFY(!image.isNull());
    const QList<ZRTest::DecodedSymbol> found = ZRTest::decodeBarcodes(image);
    QStringList seen;
    for (const ZRTest::DecodedSymbol& s : found)
        seen << s.type + QLatin1Char(':') + QString::fromUtf8(s.data);
    // The message lists every symbol found as type:data, so an extra or missing symbol can be
    // seen.
    QVERIFY2(found.size() == 1, qPrintable(seen.join(QLatin1Char(' '))));
    const int kind = symbology.indexOf(found.first().type);
    QVERIFY2(kind >= 0, qPrintable(seen.join(QLatin1Char(' '))));
    // A UPC-A row reported as EAN-13 gives kind 1 and compares with "0036000291452". Rows with one
    // data entry use it for any kind.
    QCOMPARE(QString::fromUtf8(found.first().data), data.at(qMin(kind, data.size() - 1)));
}

void tst_BarcodeImages::modulesMatchTheSymbology_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("modules");
    // MSI 1234 with check digit 4: start 110, each digit's four bits as 100/110, stop 1001.
    QTest::newRow("MSI") << 8 << QStringLiteral("1234")
                         << QByteArray("110" "100100100110" "100100110100" "100100110110" "100110100100"
                                       "100110100100" "1001");
    // EAN-8 96385074: guard, L set 9 6 3 8, centre guard, R set 5 0 7 4, guard.
    QTest::newRow("EAN-8") << 6 << QStringLiteral("96385074")
                           << QByteArray("101" "0001011" "0101111" "0111101" "0110111" "01010"
                                         "1001110" "1110010" "1000100" "1011100" "101");
}

void tst_BarcodeImages::modulesMatchTheSymbology()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, modules);
    const QImage image = CREPageItem::drawBarcode(text, type, Qt::black);
    // Row 10 lies inside the bars, above any printed digits.
    QCOMPARE(modulesOf(image, 10, 0, modules.size()), modules);
    // The EAN-8 row has 67 modules, and 2 * 67 + 5 = 139, matching its size in imageSizes.
    QCOMPARE(image.width(), 2 * modules.size() + 5);
}

void tst_BarcodeImages::codabarModules()
{
    // Postnet 12345 with check 5: frame bar, 1 = 00011, 2 = 00101, 3 = 00110, 4 = 01001, 5 = 01010,
    // check 5, frame bar; full bars reach the top, half bars only rows 10..19.
    const QImage postnet = CREPageItem::drawBarcode(QStringLiteral("12345"), 9, Qt::black);
    QByteArray bars;
    // Each bar takes 6 columns: ink at columns 2 and 3, blank at 0 and 5. The 32 bars (1 + 6 * 5 +
    // 1) make the 192-pixel width.
    for (int a = 0; a < postnet.width(); a += 6) {
        QVERIFY(dark(postnet, a + 2, 15) && dark(postnet, a + 3, 19));
        QVERIFY(!dark(postnet, a, 15) && !dark(postnet, a + 5, 15));
        // Row 0 is dark only for full bars, which gives '1'.
        bars.append(dark(postnet, a + 2, 0) ? '1' : '0');
    }
    QCOMPARE(bars, QByteArray("1" "00011" "00101" "00110" "01001" "01010" "01010" "1"));

    // Codabar A12-34B, drawn with bars of 1 and 3 modules and spaces of 2 and 4, 2 modules
    // between characters. ANSI/AIM BC3: A = nnwwnwn, 1 = nnnnwwn, 2 = nnnwnnw, - = nnnwwnn,
    // 3 = wwnnnnn, 4 = nnwnnwn, B = nwnwnnw.
    const QImage codabar = CREPageItem::drawBarcode(QStringLiteral("12-34"), 1, Qt::black);
    QByteArray expected;
    // Elements alternate between bar and space, starting with a bar. A narrow bar is 1 module and
    // a wide one 3; a narrow space is 2 and a wide one 4. Each character is followed by "00".
    for (const char* elements : {"nnwwnwn", "nnnnwwn", "nnnwnnw", "nnnwwnn", "wwnnnnn", "nnwnnwn", "nwnwnnw"}) {
        bool bar = true;
        for (const char* e = elements; *e; ++e, bar = !bar)
            expected.append(QByteArray(bar ? (*e == 'w' ? 3 : 1) : (*e == 'w' ? 4 : 2), bar ? '1' : '0'));
        expected.append("00");
    }
    QCOMPARE(modulesOf(codabar, 10, 0, expected.size()), expected);
    QCOMPARE(codabar.width(), 2 * expected.size() + 5);
}

void tst_BarcodeImages::colourOfBarsAndSpaces()
{
    const QColor blue(20, 40, 200);
    const QImage image = CREPageItem::drawBarcode(QStringLiteral("AB"), 3, blue);
    // Bars use the colour passed in, while values 0 and 2 map to white.
    QCOMPARE(barCodeColor, blue);
    QCOMPARE(getColor(1), blue);
    QCOMPARE(getColor(0), QColor(Qt::white));
    QCOMPARE(getColor(2), QColor(Qt::white));
    // For Code 39 "AB", column 0 is a bar and column 2 a space at row 50.
    QCOMPARE(QColor(image.pixel(0, 50)), blue);
    QCOMPARE(QColor(image.pixel(2, 50)), QColor(Qt::white));

    const QImage qr = CREPageItem::drawBarcode(QStringLiteral("A"), 0, blue);
    // The QR top-left module uses the same bar colour.
    QCOMPARE(QColor(qr.pixel(0, 0)), blue);
}

// EAN images print digits as text, and fonts need a GUI application object.
QTEST_MAIN(tst_BarcodeImages)
#include "tst_barcodeimages.moc"
