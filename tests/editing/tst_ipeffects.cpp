/*
 * Checks the pixel operations of CIPEffects and the buffer handling of CRAWImage by building small
 * images byte by byte, running one operation and reading the bytes back. The helpers in the
 * unnamed namespace write and read pixels in the stored blue, green, red, alpha order, while the
 * test tables speak red, green, blue. str turns colours into text so a failing comparison prints
 * all three channels. Most cases are data-driven: each _data slot fills a table that the slot of
 * the same name fetches row by row. Targets made with New start white, which several tests use to
 * see whether an operation wrote anything.
 */
#include "ipeffects.h"
#include "rawimage.h"

#include <QImage>
#include <QtTest>

#include <new>

namespace {

// Colours are written (red, green, blue) in the tables; pixels are stored blue, green, red, alpha.
struct Rgb {
    // Plain ints, so the -1 markers and any value a conversion returns can be held without
    // truncation; setPixel narrows each one to a byte.
    int r, g, b;
};

void setPixel(CRAWImage& image, int x, int y, Rgb c, int a = 255)
{
    // The offset is worked in size_t so large images do not overflow int; for x = 2, y = 1 in a
    // 4-wide image it is (1 × 4 + 2) × 4 = 24. Nothing checks x and y against the image, so
    // callers must keep them inside it.
    uchar* p = image.bits + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    p[0] = uchar(c.b);
    p[1] = uchar(c.g);
    p[2] = uchar(c.r);
    p[3] = uchar(a);
}

Rgb pixel(const CRAWImage& image, int x, int y)
{
    const uchar* p = image.bits + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    // Reorders the stored bytes back into the (red, green, blue) order of the tables.
    return {p[2], p[1], p[0]};
}

int alpha(const CRAWImage& image, int x, int y)
{
    // Alpha is the fourth byte of each pixel.
    return image.bits[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 3];
}

QString str(Rgb c)
{
    // Comparing these strings instead of single ints makes a failing QCOMPARE show the whole
    // colour.
    return QStringLiteral("(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b);
}

// A one-pixel source and a target of the same size.
void onePixel(CRAWImage& source, CRAWImage& target, Rgb c, int a = 255)
{
    // New leaves the target white, so an operation that writes nothing shows up as (255, 255,
    // 255).
    source.New(1, 1);
    target.New(1, 1);
    setPixel(source, 0, 0, c, a);
}

// Each pixel carries its own coordinates, so every move of a pixel can be traced.
void numbered(CRAWImage& image, int w, int h)
{
    // Red holds x and green holds y. Both pass through uchar, so the numbering only stays unique
    // up to 256 columns and rows.
    image.New(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(image, x, y, {x, y, 7});
}

class ByteLimitGuard
{
public:
    // The byte limit is set through a static call, so it holds for every CRAWImage while the guard
    // lives. The destructor puts back the default even when a failed QVERIFY returns from the test
    // early, so later tests allocate normally.
    explicit ByteLimitGuard(qint64 bytes) { CRAWImage::setByteLimit(bytes); }
    ~ByteLimitGuard() { CRAWImage::setByteLimit(CRAWImage::defaultByteLimit()); }
};

} // namespace

// Lets Rgb travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Rgb)

class tst_IPEffects : public QObject
{
    Q_OBJECT
private slots:
    void fixedRgbToHsv_data();
    void fixedRgbToHsv();
    void fixedHsvToRgbRoundTrip_data();
    void fixedHsvToRgbRoundTrip();
    void floatConversions_data();
    void floatConversions();
    void colorAdjGains_data();
    void colorAdjGains();
    void brightnessContrastTable_data();
    void brightnessContrastTable();
    void hsvAdjustment_data();
    void hsvAdjustment();
    void hsvIdentityMovesColoursByOneAtMost();
    void hsvAdjustmentMatchesTheConversionsForEveryColour();
    void colourOperationsKeepAlpha();
    void cropPastTheEdgesStaysWhite_data();
    void cropPastTheEdgesStaysWhite();
    void rotateTwoByOne_data();
    void rotateTwoByOne();
    void flipHThenFlipWIsHalfTurn();
    void mismatchedTargetIsLeftAlone();

    // The slots from here on test CRAWImage's own allocation, copying and QImage conversion rather
    // than an effect.
    void newWithZeroSizeKeepsBuffer_data();
    void newWithZeroSizeKeepsBuffer();
    void newFillsWhite();
    void copyFromTakesSizesAndBytes();
    void toQImageSharesTheBuffer();
    void fromQImageConvertsEveryFormat_data();
    void fromQImageConvertsEveryFormat();
    void fromQImageKeepsAlphaOnlyWhenAsked();
    void allocationBeyondLimitThrows_data();
    void allocationBeyondLimitThrows();
};

void tst_IPEffects::fixedRgbToHsv_data()
{
    QTest::addColumn<Rgb>("rgb");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("v");
    // Hue comes in 1/256 of a degree, as green at 30720 = 120 × 256 and blue at 61440 = 240 × 256
    // show. Saturation runs from 0 to 256 and value is the largest channel. Black reports a hue of
    // -256 with zero saturation.
    QTest::newRow("black") << Rgb{0, 0, 0} << -256 << 0 << 0;
    QTest::newRow("white") << Rgb{255, 255, 255} << 0 << 0 << 255;
    QTest::newRow("grey 128") << Rgb{128, 128, 128} << 0 << 0 << 128;
    QTest::newRow("red") << Rgb{255, 0, 0} << 0 << 256 << 255;
    QTest::newRow("green") << Rgb{0, 255, 0} << 30720 << 256 << 255;
    QTest::newRow("blue") << Rgb{0, 0, 255} << 61440 << 256 << 255;
    // (255, 0, 128) lies just below red on the wheel; 84480 is 330 × 256, so the hue must come
    // back wrapped into the positive range.
    QTest::newRow("negative sector wraps") << Rgb{255, 0, 128} << 84480 << 256 << 255;
    // Saturation 192 = 256 × (200 − 50) / 200. The hue 5100 sits just under 20 × 256 = 5120, so
    // the fixed hue is not an exact count of degrees.
    QTest::newRow("orange") << Rgb{200, 100, 50} << 5100 << 192 << 200;
}

void tst_IPEffects::fixedRgbToHsv()
{
    QFETCH(Rgb, rgb);
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(int, v);
    int hh = 0, ss = 0, vv = 0;
    CIPEffects::RGBtoHSV(rgb.r, rgb.g, rgb.b, hh, ss, vv);
    QCOMPARE(hh, h);
    QCOMPARE(ss, s);
    QCOMPARE(vv, v);
}

void tst_IPEffects::fixedHsvToRgbRoundTrip_data()
{
    QTest::addColumn<Rgb>("rgb");
    QTest::addColumn<Rgb>("back");
    const Rgb exact[] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0}, {0, 255, 255},
                         {255, 0, 255},   {0, 0, 0},       {255, 255, 255}, {1, 1, 1},     {77, 77, 77},
                         {128, 128, 128}, {254, 254, 254}};
    // Primaries, secondaries and greys must survive RGB to HSV and back exactly; each row is named
    // after its colour.
    for (const Rgb& c : exact)
        QTest::newRow(qPrintable(str(c))) << c << c;
    // The rose hue does not survive the fixed-point steps exactly: blue comes back one lower, 128
    // as 127.
    QTest::newRow("rounding moves a channel by one") << Rgb{255, 0, 128} << Rgb{255, 0, 127};
}

void tst_IPEffects::fixedHsvToRgbRoundTrip()
{
    QFETCH(Rgb, rgb);
    QFETCH(Rgb, back);
    int h, s, v;
    CIPEffects::RGBtoHSV(rgb.r, rgb.g, rgb.b, h, s, v);
    // Starting at -1 makes any channel that HSVtoRGB leaves unwritten show up in the failure text.
    int r = -1, g = -1, b = -1;
    CIPEffects::HSVtoRGB(r, g, b, h, s, v);
    QCOMPARE(str({r, g, b}), str(back));
}

void tst_IPEffects::floatConversions_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<float>("g");
    QTest::addColumn<float>("b");
    QTest::addColumn<float>("h");
    QTest::addColumn<float>("s");
    QTest::addColumn<float>("v");
    // The float form gives hue in degrees and saturation from 0 to 1, while value keeps the unit
    // of the input, as the byte-unit blue row returning 255 shows.
    QTest::newRow("grey") << 0.5f << 0.5f << 0.5f << 0.0f << 0.0f << 0.5f;
    // Black reports hue -1 in the float form.
    QTest::newRow("black") << 0.0f << 0.0f << 0.0f << -1.0f << 0.0f << 0.0f;
    QTest::newRow("red") << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 1.0f;
    QTest::newRow("green") << 0.0f << 1.0f << 0.0f << 120.0f << 1.0f << 1.0f;
    QTest::newRow("blue in byte units") << 0.0f << 0.0f << 255.0f << 240.0f << 1.0f << 255.0f;
    QTest::newRow("rose") << 1.0f << 0.0f << 0.5f << 330.0f << 1.0f << 1.0f;
}

void tst_IPEffects::floatConversions()
{
    QFETCH(float, r);
    QFETCH(float, g);
    QFETCH(float, b);
    QFETCH(float, h);
    QFETCH(float, s);
    QFETCH(float, v);
    // -99 is never an expected result, so an output left unwritten fails the comparison.
    float hh = -99, ss = -99, vv = -99;
    CIPEffects::RGBtoHSV(r, g, b, &hh, &ss, &vv);
    QCOMPARE(hh, h);
    QCOMPARE(ss, s);
    QCOMPARE(vv, v);
    if (hh < 0)
        return; // black has no hue to convert back
    float rr = -1, gg = -1, bb = -1;
    CIPEffects::HSVtoRGB(&rr, &gg, &bb, hh, ss, vv);
    // The float round trip is checked within 1e-4 rather than exactly.
    QVERIFY(qAbs(rr - r) < 1e-4f && qAbs(gg - g) < 1e-4f && qAbs(bb - b) < 1e-4f);
}

void tst_IPEffects::colorAdjGains_data()
{
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    // Gains are percentages: out = in × gain / 100, truncated and cut off at 255. So 101 at 150
    // gives 151.5, which becomes 151, and 127 at 200 gives 254, one short of the clamp.
    QTest::newRow("100 keeps") << 100 << 200 << 200;
    QTest::newRow("0 clears") << 0 << 200 << 0;
    QTest::newRow("200 on 200 saturates") << 200 << 200 << 255;
    QTest::newRow("150 truncates") << 150 << 101 << 151;
    QTest::newRow("just below the limit") << 200 << 127 << 254;
}

void tst_IPEffects::colorAdjGains()
{
    QFETCH(int, gain);
    QFETCH(int, in);
    QFETCH(int, out);
    // The gain goes to one channel at a time; the other two get 100 and must stay as they were.
    for (int channel = 0; channel < 3; ++channel) {
        CRAWImage source, target;
        onePixel(source, target, {in, in, in});
        // Each pass gives the row's gain to one channel only. The other two get 100, which must
        // leave them as they were.
        const int gains[3] = {channel == 0 ? gain : 100, channel == 1 ? gain : 100, channel == 2 ? gain : 100};
        CIPEffects::ColorAdj(gains[0], gains[1], gains[2], source, target);
        const Rgb p = pixel(target, 0, 0);
        // The target is read blue, green, red, so the test requires ColorAdj's first gain to act
        // on blue, the first stored byte, and its third gain to act on red.
        const int got[3] = {p.b, p.g, p.r};
        for (int c = 0; c < 3; ++c)
            QCOMPARE(got[c], c == channel ? out : in);
    }
}

void tst_IPEffects::brightnessContrastTable_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<QList<int>>("in");
    QTest::addColumn<QList<int>>("out");
    // With brightness 0, contrast 200 leaves every value unchanged.
    QTest::newRow("identity") << 0 << 200 << QList<int>{0, 1, 127, 200, 255} << QList<int>{0, 1, 127, 200, 255};
    // All rows fit out = (in − 127 + brightness) × contrast / 200 + 127, clamped to 0..255. At
    // contrast 100, 255 gives 128 × 0.5 + 127 = 191, and 0 gives 63.5, which comes out as 64.
    QTest::newRow("contrast 100") << 0 << 100 << QList<int>{0, 127, 255} << QList<int>{64, 127, 191};
    // At contrast 300, 43 gives −84 × 1.5 + 127 = 1 and 211 gives 84 × 1.5 + 127 = 253.
    QTest::newRow("contrast 300") << 0 << 300 << QList<int>{0, 43, 211, 255} << QList<int>{0, 1, 253, 255};
    QTest::newRow("brightness 100") << 100 << 200 << QList<int>{154, 155, 200, 255} << QList<int>{254, 255, 255, 255};
    QTest::newRow("brightness -100") << -100 << 200 << QList<int>{0, 100, 101} << QList<int>{0, 0, 1};
    // Brightness is scaled along with the rest: 50 at contrast 100 adds only 25, so 127 becomes
    // 152.
    QTest::newRow("contrast scales the offset") << 50 << 100 << QList<int>{127} << QList<int>{152};
}

void tst_IPEffects::brightnessContrastTable()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(QList<int>, in);
    QFETCH(QList<int>, out);
    CRAWImage source, target;
    // One row holds a pixel per input value. Each pixel is grey, so all three channels go through
    // the same table and must agree.
    source.New(in.size(), 1);
    target.New(in.size(), 1);
    for (int i = 0; i < in.size(); ++i)
        setPixel(source, i, 0, {in[i], in[i], in[i]});
    CIPEffects::BRCColorAdj(brightness, contrast, source, target);
    for (int i = 0; i < in.size(); ++i)
        QCOMPARE(str(pixel(target, i, 0)), str({out[i], out[i], out[i]}));
}

void tst_IPEffects::hsvAdjustment_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("colorize");
    QTest::addColumn<Rgb>("in");
    QTest::addColumn<Rgb>("out");
    QTest::newRow("identity keeps grey") << 0 << 100 << 100 << false << Rgb{90, 90, 90} << Rgb{90, 90, 90};
    // Saturation 0 puts the value, the largest channel (200), into all three channels.
    QTest::newRow("saturation 0") << 0 << 0 << 100 << false << Rgb{200, 100, 50} << Rgb{200, 200, 200};
    // The numbers fit colorize setting the hue to 9° and scaling the pixel's own saturation, 0.75,
    // by 90% to 0.675, with value staying 200. That gives blue = 200 × (1 − 0.675) = 65 and green
    // = 65 + 135 × 9 / 60 ≈ 85.
    QTest::newRow("sepia tint") << 9 << 90 << 100 << true << Rgb{200, 100, 50} << Rgb{200, 85, 65};
    // Grey has saturation 0, so colorize's scaled saturation stays 0 and the new hue has nothing
    // to show.
    QTest::newRow("sepia keeps grey") << 9 << 90 << 100 << true << Rgb{128, 128, 128} << Rgb{128, 128, 128};
    // 330° + 30° lands on 360°, which must come out as red.
    QTest::newRow("hue reaches a full turn") << 30 << 100 << 100 << false << Rgb{255, 0, 128} << Rgb{255, 0, 0};
    // Green at 120° shifted by −120° lands on 0°, which is red.
    QTest::newRow("negative shift wraps") << -120 << 100 << 100 << false << Rgb{0, 255, 0} << Rgb{255, 0, 0};
    // Value 200 doubles 200 to 400, which is clamped at 255.
    QTest::newRow("value above 100 saturates") << 0 << 100 << 200 << false << Rgb{200, 200, 200}
                                               << Rgb{255, 255, 255};
    // Black has value 0, so no hue, saturation or colorize setting brings colour into it.
    QTest::newRow("black stays black") << 90 << 200 << 100 << true << Rgb{0, 0, 0} << Rgb{0, 0, 0};
}

void tst_IPEffects::hsvAdjustment()
{
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(int, value);
    QFETCH(bool, colorize);
    QFETCH(Rgb, in);
    QFETCH(Rgb, out);
    CRAWImage source, target;
    onePixel(source, target, in);
    CIPEffects::HSVColorAdj(hue, saturation, value, colorize, source, target);
    QCOMPARE(str(pixel(target, 0, 0)), str(out));
}

void tst_IPEffects::hsvIdentityMovesColoursByOneAtMost()
{
    CRAWImage source, target;
    source.New(64, 64);
    target.New(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            setPixel(source, x, y, {x * 4, y * 4, (x * 7 + y * 3) & 255});
    // With no change asked, the fixed round trip may still move a channel by one, as the rose row
    // of fixedHsvToRgbRoundTrip shows, so one step is allowed.
    CIPEffects::HSVColorAdj(0, 100, 100, false, source, target);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Rgb a = pixel(source, x, y);
            const Rgb b = pixel(target, x, y);
            QVERIFY2(qAbs(a.r - b.r) <= 1 && qAbs(a.g - b.g) <= 1 && qAbs(a.b - b.b) <= 1,
                     qPrintable(str(a) + QStringLiteral(" -> ") + str(b)));
        }
    }
}

void tst_IPEffects::hsvAdjustmentMatchesTheConversionsForEveryColour()
{
    // Without a change the adjustment is exactly a conversion there and back; the adjustment
    // converts with its own faster division, so every one of the 2^24 colours is compared.
    CRAWImage source, target;
    // 4096 × 4096 is exactly 2^24 pixels, one for each colour, at 64 MiB per image.
    source.New(4096, 4096);
    target.New(4096, 4096);
    for (int c = 0; c < (1 << 24); ++c) {
        // Pixel c holds colour c: the low byte goes to blue, the middle byte to green and the high
        // byte to red. Alpha keeps the 255 that New wrote.
        uchar* p = source.bits + size_t(c) * 4;
        p[0] = uchar(c);
        p[1] = uchar(c >> 8);
        p[2] = uchar(c >> 16);
    }
    CIPEffects::HSVColorAdj(0, 100, 100, false, source, target);
    int wrong = 0;
    QString first;
    for (int c = 0; c < (1 << 24); ++c) {
        const uchar* in = source.bits + size_t(c) * 4;
        int h, s, v, r, g, b;
        // The stored order is blue, green, red, so in[2] is red.
        CIPEffects::RGBtoHSV(in[2], in[1], in[0], h, s, v);
        CIPEffects::HSVtoRGB(r, g, b, h, s, v);
        const uchar* out = target.bits + size_t(c) * 4;
        if (out[2] != r || out[1] != g || out[0] != b) {
            // Every mismatch is counted, but only the first is named, which keeps the message
            // short.
            if (wrong++ == 0)
                first = str({in[2], in[1], in[0]});
        }
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 colours differ, first %2").arg(wrong).arg(first)));
}

void tst_IPEffects::colourOperationsKeepAlpha()
{
    CRAWImage source, target;
    // Each call below reads the same untouched source, so each alpha check depends only on its own
    // call.
    onePixel(source, target, {10, 20, 30}, 77);
    CIPEffects::ColorAdj(150, 150, 150, source, target);
    QCOMPARE(alpha(target, 0, 0), 77);
    CIPEffects::HSVColorAdj(40, 50, 120, true, source, target);
    QCOMPARE(alpha(target, 0, 0), 77);
    CIPEffects::BRCColorAdj(20, 300, source, target);
    QCOMPARE(alpha(target, 0, 0), 77);
}

void tst_IPEffects::cropPastTheEdgesStaysWhite_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // The source is a numbered 5 × 4 image; the crop is 3 × 3.
    QTest::newRow("inside") << 1 << 1;
    // Starting at column 3, crop columns 0 and 1 take source columns 3 and 4. Crop column 2 would
    // read source column 5, past the width, so it must stay white.
    QTest::newRow("past the right edge") << 3 << 0;
    QTest::newRow("past the bottom edge") << 0 << 2;
    QTest::newRow("past both") << 4 << 3;
    QTest::newRow("entirely outside") << 9 << 9;
    // With a negative start, the whole crop is expected to stay white, not just the part left of
    // the image.
    QTest::newRow("negative start") << -1 << 0;
}

void tst_IPEffects::cropPastTheEdgesStaysWhite()
{
    QFETCH(int, x);
    QFETCH(int, y);
    CRAWImage source, target;
    numbered(source, 5, 4);
    target.New(3, 3);
    // Crop takes the target before the source, the reverse of the other operations.
    CIPEffects::Crop(x, y, target, source);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Anything not copied keeps the white that New wrote.
            const bool inside = x >= 0 && y >= 0 && x + j < 5 && y + i < 4;
            const Rgb expected = inside ? Rgb{x + j, y + i, 7} : Rgb{255, 255, 255};
            QCOMPARE(str(pixel(target, j, i)), str(expected));
        }
    }
}

void tst_IPEffects::rotateTwoByOne_data()
{
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<Rgb>("top");
    QTest::addColumn<Rgb>("bottom");
    // Clockwise, the left pixel (1, 0, 0) ends up on top; counter-clockwise it ends up at the
    // bottom.
    QTest::newRow("clockwise puts the left pixel on top") << true << Rgb{1, 0, 0} << Rgb{0, 0, 1};
    QTest::newRow("counter-clockwise puts it at the bottom") << false << Rgb{0, 0, 1} << Rgb{1, 0, 0};
}

void tst_IPEffects::rotateTwoByOne()
{
    QFETCH(bool, clockwise);
    QFETCH(Rgb, top);
    QFETCH(Rgb, bottom);
    CRAWImage source, target;
    source.New(2, 1);
    setPixel(source, 0, 0, {1, 0, 0}, 11);
    setPixel(source, 1, 0, {0, 0, 1}, 22);
    // The 7 × 7 target has the wrong size, and Rotate90 must resize it to 1 × 2.
    target.New(7, 7);
    CIPEffects::Rotate90(source, target, clockwise);
    QCOMPARE(target.width, 1);
    QCOMPARE(target.height, 2);
    QCOMPARE(str(pixel(target, 0, 0)), str(top));
    QCOMPARE(str(pixel(target, 0, 1)), str(bottom));
    // All four bytes travel, alpha included.
    QCOMPARE(alpha(target, 0, 0) + alpha(target, 0, 1), 33);
}

void tst_IPEffects::flipHThenFlipWIsHalfTurn()
{
    CRAWImage source, middle, target;
    numbered(source, 5, 3);
    middle.New(5, 3);
    target.New(5, 3);
    // FlipH moves column 4 to column 0, so it mirrors left to right; FlipW then mirrors the rows.
    CIPEffects::FlipH(source, middle);
    QCOMPARE(str(pixel(middle, 0, 0)), str({4, 0, 7}));
    CIPEffects::FlipW(middle, target);
    // Together the two flips send (x, y) to (4 − x, 2 − y) in a 5 × 3 image, which is a half turn.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(str(pixel(target, x, y)), str({4 - x, 2 - y, 7}));
}

void tst_IPEffects::mismatchedTargetIsLeftAlone()
{
    // A target of another size would be written past its end.
    CRAWImage source, target;
    numbered(source, 4, 4);
    target.New(2, 2);
    // Each of these calls would change a white pixel if it wrote one, so an all-white target shows
    // that every call returned without writing.
    CIPEffects::ColorAdj(0, 0, 0, source, target);
    CIPEffects::HSVColorAdj(0, 0, 0, false, source, target);
    CIPEffects::BRCColorAdj(0, 0, source, target);
    CIPEffects::FlipH(source, target);
    CIPEffects::FlipW(source, target);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            QCOMPARE(str(pixel(target, x, y)), str({255, 255, 255}));
}

void tst_IPEffects::newWithZeroSizeKeepsBuffer_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("zero width") << 0 << 5;
    QTest::newRow("zero height") << 5 << 0;
}

void tst_IPEffects::newWithZeroSizeKeepsBuffer()
{
    QFETCH(int, w);
    QFETCH(int, h);
    CRAWImage image;
    // The image starts at 3 × 2, so there is a buffer to keep.
    image.New(3, 2);
    uchar* before = image.bits;
    // A zero width or height must leave the buffer, width and height as they were.
    image.New(w, h);
    QCOMPARE(image.bits, before);
    QCOMPARE(image.width, 3);
    QCOMPARE(image.height, 2);

    CRAWImage empty, source;
    empty.CopyFrom(&source); // a source of no size changes nothing
    QVERIFY(empty.bits == nullptr);
    // toQImage returns null for an image with no buffer.
    QVERIFY(empty.toQImage() == nullptr);
}

void tst_IPEffects::newFillsWhite()
{
    CRAWImage image;
    image.New(3, 2);
    // 3 × 2 pixels × 4 bytes: every byte, alpha included, starts at 255.
    for (int i = 0; i < 3 * 2 * 4; ++i)
        QCOMPARE(int(image.bits[i]), 255);
}

void tst_IPEffects::copyFromTakesSizesAndBytes()
{
    CRAWImage source, target;
    numbered(source, 4, 3);
    target.New(4, 3);
    uchar* kept = target.bits;
    target.CopyFrom(&source);
    QCOMPARE(target.bits, kept); // same size: the buffer is reused
    QCOMPARE(str(pixel(target, 3, 2)), str({3, 2, 7}));
    numbered(source, 6, 1);
    // A source of another size makes the target take the new width and height.
    target.CopyFrom(&source);
    QCOMPARE(target.width, 6);
    QCOMPARE(target.height, 1);
    QCOMPARE(str(pixel(target, 5, 0)), str({5, 0, 7}));
}

void tst_IPEffects::toQImageSharesTheBuffer()
{
    CRAWImage image;
    numbered(image, 4, 3);
    // The caller owns the returned QImage, hence the scoped pointer. Its pixels are the raw
    // image's own bytes, so the raw image must outlive it.
    QScopedPointer<QImage> q(image.toQImage());
    QVERIFY(q);
    QCOMPARE(q->format(), QImage::Format_ARGB32);
    QCOMPARE(q->size(), QSize(4, 3));
    QCOMPARE(q->constBits(), static_cast<const uchar*>(image.bits));
    // Blue, green, red, alpha in memory is the layout Format_ARGB32 uses on a little-endian
    // machine, so the shared bytes read back as (2, 1, 7) with full alpha.
    QCOMPARE(q->pixel(2, 1), qRgba(2, 1, 7, 255));
}

void tst_IPEffects::fromQImageConvertsEveryFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<Rgb>("expected");
    // Each row fills a 7 × 5 image in one source format; the expected colour is what the raw image
    // must hold afterwards.
    QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8) << qRgb(90, 90, 90) << Rgb{90, 90, 90};
    QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << qRgb(10, 20, 30) << Rgb{10, 20, 30};
    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << qRgb(200, 100, 50) << Rgb{200, 100, 50};
    // An opaque colour is the same whether premultiplied or not.
    QTest::newRow("ARGB32_Premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << qRgb(1, 2, 3)
                                          << Rgb{1, 2, 3};
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << qRgb(250, 0, 9) << Rgb{250, 0, 9};
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << qRgb(7, 8, 9) << Rgb{7, 8, 9};
}

void tst_IPEffects::fromQImageConvertsEveryFormat()
{
    QFETCH(int, format);
    QFETCH(QRgb, colour);
    QFETCH(Rgb, expected);
    // An odd width leaves the 8- and 24-bit scan lines shorter than four bytes per pixel.
    const int w = 7;
    const int h = 5;
    QImage image(w, h, QImage::Format(format));
    if (image.format() == QImage::Format_Indexed8) {
        // Index 1 carries the row's colour and index 0 carries black, so fill(1) paints the colour
        // and pixel (0, 0) gets black.
        image.setColorTable({qRgb(0, 0, 0), colour});
        image.fill(1);
        image.setPixel(0, 0, 0);
    } else {
        image.fill(QColor::fromRgb(colour));
        // One black pixel at the origin shows that the rows and their padding were read from the
        // right place.
        image.setPixelColor(0, 0, QColor(Qt::black));
    }
    CRAWImage raw;
    // false asks for no alpha, so every pixel must come out with alpha 255.
    raw.fromQImage(&image, false);
    QCOMPARE(raw.width, w);
    QCOMPARE(raw.height, h);
    QCOMPARE(str(pixel(raw, 0, 0)), str({0, 0, 0}));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x == 0 && y == 0)
                continue;
            QCOMPARE(str(pixel(raw, x, y)), str(expected));
            QCOMPARE(alpha(raw, x, y), 255);
        }
    }
}

void tst_IPEffects::fromQImageKeepsAlphaOnlyWhenAsked()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(40, 50, 60, 90));
    CRAWImage raw;
    // true keeps ARGB32's alpha of 90, with the colour channels unchanged.
    raw.fromQImage(&image, true);
    QCOMPARE(alpha(raw, 2, 1), 90);
    QCOMPARE(str(pixel(raw, 2, 1)), str({40, 50, 60}));
    uchar* kept = raw.bits;
    // Reading the same-size image again reuses the buffer and, with alpha not kept, writes 255.
    raw.fromQImage(&image, false);
    QCOMPARE(raw.bits, kept);
    QCOMPARE(alpha(raw, 2, 1), 255);
    QCOMPARE(str(pixel(raw, 2, 1)), str({40, 50, 60}));

    QImage nothing;
    // A null QImage and a null pointer must both leave the raw image as it was.
    raw.fromQImage(&nothing, false);
    QCOMPARE(raw.width, 3);
    raw.fromQImage(nullptr, false);
    QCOMPARE(raw.bits, kept);

    // RGB32 has no alpha to keep, whatever its alpha bytes hold.
    quint32 stray[2] = {0x12345678u, 0x00ABCDEFu};
    // The buffer holds two pixels, 8 bytes per line. In RGB32 the top byte of each word sits where
    // ARGB32 keeps alpha, and it must be ignored whether it holds 0x12 or 0x00.
    QImage opaque(reinterpret_cast<uchar*>(stray), 2, 1, 8, QImage::Format_RGB32);
    CRAWImage fromOpaque;
    fromOpaque.fromQImage(&opaque, true);
    QCOMPARE(alpha(fromOpaque, 0, 0), 255);
    QCOMPARE(alpha(fromOpaque, 1, 0), 255);
    // The low three bytes of 0x00ABCDEF are red 0xAB, green 0xCD and blue 0xEF.
    QCOMPARE(str(pixel(fromOpaque, 1, 0)), str({0xAB, 0xCD, 0xEF}));
}

void tst_IPEffects::allocationBeyondLimitThrows_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("New") << 0;
    QTest::newRow("CopyFrom") << 1;
    QTest::newRow("fromQImage") << 2;
    QTest::newRow("Rotate90") << 3;
    QTest::newRow("negative size") << 4;
}

void tst_IPEffects::allocationBeyondLimitThrows()
{
    QFETCH(int, operation);
    CRAWImage big;
    numbered(big, 20, 10); // 800 bytes
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    CRAWImage target;
    target.New(2, 2);

    // The limit is one byte below the 800 bytes each operation needs for a 20 × 10 result. big,
    // picture and target were all allocated earlier, under the default limit.
    ByteLimitGuard guard(799);
    bool thrown = false;
    try {
        switch (operation) {
        case 0: target.New(20, 10); break;
        case 1: target.CopyFrom(&big); break;
        case 2: target.fromQImage(&picture, false); break;
        // Rotating 20 × 10 into the 2 × 2 target needs a 10 × 20 buffer, again 800 bytes.
        case 3: CIPEffects::Rotate90(big, target, true); break;
        // A negative size must also fail with std::bad_alloc.
        default: target.New(-4, 3); break;
        }
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    QVERIFY(thrown);
    // The state checks below apply to every operation except fromQImage.
    if (operation != 2) {
        // The new size stays, with no buffer, never the released one.
        QVERIFY(target.bits == nullptr);
        QVERIFY(target.isEmpty());
        QVERIFY(target.toQImage() == nullptr);
    }
}

QTEST_MAIN(tst_IPEffects)
#include "tst_ipeffects.moc"
