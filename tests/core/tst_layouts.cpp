/*
 * Checks CDataFile's card layouts. saveLayTemplList encodes a list of layoutType into
 * doc.layoutStrings and loadLayTemplList decodes it back. convertOldLaySet and
 * convertAndSyncLaySet turn the oldest packed form into full blocks and keep blocks in step with
 * doc.fields. Each layout string is a name and '&' and the blocks, with an optional '&' and frame
 * name; blocks are joined by '#' and a block's parts by '|'. A full block has twelve parts:
 * position, title colour, field ID, field code, title font, value font, title and value
 * visibility, empty line, value colour, align and image mode. init gives each test a new
 * CDataFile, setFields replaces its fields, and runStartup replays the order of calls made after
 * an open.
 */
#include <QtTest>

#include "datafile.h"

namespace {

// The parts of a field these tests set; setFields copies them into sdtype and uses the ID as the
// title too.
struct FieldDef {
    int type;
    QString id;
    // The position a block added for this field by the sync is expected to take.
    int cardGroup;
    // The packed style of the oldest layout form, built with cardStyle.
    int cardStyle;
    // Copied to sdtype.fieldCode; an added block is expected to carry it as its fourth part.
    int fieldCode;
};

// Sets every attribute a decoded font is compared on, including a Normal weight when not bold, so
// expected fonts compare equal under QCOMPARE.
QFont font(const QString& family, int points, bool bold = false, bool italic = false, bool underline = false)
{
    QFont f;
    f.setFamily(family);
    f.setPointSize(points);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// The packed card style of the oldest layout form.
int cardStyle(quint32 titleBits, quint32 valueBits, quint32 family, quint32 size, quint32 emptyLine, quint32 colour)
{
    // One byte each for the title and value flags, then four bits each for family, size, empty
    // line and colour. For example, cardStyle(0, 0, 3, 7, 0, 0) is 3 << 16 | 7 << 20 = 7536640,
    // and a colour of 8 or more sets the top bit, making the int negative.
    return int(titleBits | valueBits << 8 | family << 16 | size << 20 | emptyLine << 24 | colour << 28);
}

// Flags within the title or value byte of cardStyle.
const quint32 HIDE = 0x01, UNDERLINE = 0x20, ITALIC = 0x40, BOLD = 0x80;

QStringList blocksOf(const QString& layoutString)
{
    // Takes the part between the first and second '&' and splits it on '#', dropping empty pieces:
    // "Default&a#b&card.html" gives a and b, while "Empty&&default" and "Bare&" give none.
    return layoutString.section(QLatin1Char('&'), 1, 1).split(QLatin1Char('#'), Qt::SkipEmptyParts);
}

QStringList blockIds(const QString& layoutString)
{
    // Part 2 of each block is its field ID.
    QStringList ids;
    for (const QString& block : blocksOf(layoutString))
        ids << block.section(QLatin1Char('|'), 2, 2);
    return ids;
}

} // namespace

class tst_Layouts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void encodeDecodeIdentity();
    void decodeReadsEveryPart_data();
    void decodeReadsEveryPart();
    void oldFormConversion_data();
    void oldFormConversion();
    void syncAddsAndRemovesBlocks_data();
    void syncAddsAndRemovesBlocks();
    void startupPaths_data();
    void startupPaths();
    void hostileFrameNameBecomesDefault_data();
    void hostileFrameNameBecomesDefault();
    void badBlockIsSkippedOnItsOwn();
    void encoderStripsSeparators();

private:
    void setFields(const QList<FieldDef>& defs);
    // What the main window runs after opening a collection: returns whether the first decoding succeeded.
    bool runStartup();

    // Created anew in init and deleted in cleanup, which QtTest runs around every test function
    // and every data row, so no state passes between rows.
    CDataFile* file = nullptr;
};

void tst_Layouts::init()
{
    file = new CDataFile(nullptr, nullptr, true);
}

void tst_Layouts::cleanup()
{
    delete file;
    file = nullptr;
}

// Replaces the fields rather than extending them; every other sdtype member keeps its default.
void tst_Layouts::setFields(const QList<FieldDef>& defs)
{
    file->doc.fields.clear();
    for (const FieldDef& def : defs) {
        CDataFile::sdtype field;
        field.type = def.type;
        field.fieldID = def.id;
        field.title = def.id;
        field.cardGroup = def.cardGroup;
        field.cardStyle = def.cardStyle;
        field.fieldCode = def.fieldCode;
        file->doc.fields.append(field);
    }
}

bool tst_Layouts::runStartup()
{
    // Runs before the first decoding, so any change it makes to the strings is what gets decoded.
    file->checkOldSetLay();
    // On success the stored strings are used as they are and nothing is converted.
    if (CDataFile::loadLayTemplList(file, &file->layouts))
        return true;
    // Reached only after a failed decoding: convert the old form, sync blocks with fields without
    // forcing, then decode again. The result of that second decoding is not reported.
    file->convertOldLaySet();
    file->convertAndSyncLaySet(false);
    CDataFile::loadLayTemplList(file, &file->layouts);
    return false;
}

// Every block member survives an encode and a decode, and re-encoding the decoded list gives the
// same strings.
void tst_Layouts::encodeDecodeIdentity()
{
    // Three fields let field IDs resolve; the blocks below need not match the fields' own codes.
    setFields({{CDataFile::ET_STRING, "title", 0, 0, 0},
               {CDataFile::ET_IMAGELIST, "pictures", 1, 0, 14},
               {CDataFile::ET_NUMBER, "price", 3, 0, 10}});

    CDataFile::layoutBlock title;
    // Blocks are given out of position order (4, 1, 0) and must come back in list order.
    title.pos = 4;
    title.fieldID = QStringLiteral("title");
    title.titleColor = QColor(0x12, 0x34, 0x56);
    title.valueColor = QColor(0xab, 0xcd, 0xef);
    title.fieldCode = 0;
    title.titleFont = font(QStringLiteral("Liberation Serif"), 18, true, false, true);
    title.valueFont = font(QStringLiteral("Liberation Sans"), 11, false, true);
    title.titleVisible = false;
    title.valueVisible = true;
    title.emptyLine = QStringLiteral("below");
    title.align = QStringLiteral("center");
    title.imageMode = QStringLiteral("hide");

    CDataFile::layoutBlock pictures = title;
    pictures.pos = 1;
    pictures.fieldID = QStringLiteral("pictures");
    pictures.fieldCode = 14;
    pictures.titleVisible = true;
    pictures.valueVisible = false;
    pictures.emptyLine = QStringLiteral("none");
    pictures.align = QStringLiteral("none");
    pictures.imageMode = QStringLiteral("top");

    CDataFile::layoutBlock price = title;
    price.pos = 0;
    price.fieldID = QStringLiteral("price");
    // A negative field code, unlike the price field's 10, must be kept as written.
    price.fieldCode = -7;
    price.emptyLine = QStringLiteral("above");
    price.align = QStringLiteral("right");

    CDataFile::layoutType first;
    first.name = QStringLiteral("Default");
    first.blocks = {title, pictures, price};
    first.htmlFrame = QStringLiteral("default");
    CDataFile::layoutType second;
    second.name = QStringLiteral("Compact");
    second.blocks = {price};
    second.htmlFrame = QStringLiteral("card_blue.html");
    CDataFile::layoutType third;
    third.name = QStringLiteral("Empty");
    third.htmlFrame = QStringLiteral("default");
    QList<CDataFile::layoutType> layouts = {first, second, third};

    CDataFile::saveLayTemplList(file, &layouts);
    QCOMPARE(file->doc.layoutStrings.size(), 3);
    // Colours are written as six hex digits without '#', so QColor(0x12, 0x34, 0x56) becomes
    // 123456.
    QVERIFY(file->doc.layoutStrings.at(0).startsWith(QLatin1String("Default&4|123456|title|0|")));
    // The last three block parts are value colour, align and image mode, followed by '&' and the
    // frame.
    QVERIFY(file->doc.layoutStrings.at(1).endsWith(QLatin1String("|abcdef|right|hide&card_blue.html")));
    // A layout without blocks keeps both separators around an empty block section.
    QCOMPARE(file->doc.layoutStrings.at(2), QStringLiteral("Empty&&default"));

    QList<CDataFile::layoutType> decoded;
    QVERIFY(CDataFile::loadLayTemplList(file, &decoded));
    QCOMPARE(decoded.size(), layouts.size());
    for (int l = 0; l < layouts.size(); ++l) {
        const CDataFile::layoutType& want = layouts.at(l);
        const CDataFile::layoutType& got = decoded.at(l);
        QCOMPARE(got.name, want.name);
        QCOMPARE(got.htmlFrame, want.htmlFrame);
        QCOMPARE(got.blocks.size(), want.blocks.size());
        for (int b = 0; b < want.blocks.size(); ++b) {
            const CDataFile::layoutBlock& w = want.blocks.at(b);
            const CDataFile::layoutBlock& g = got.blocks.at(b);
            QCOMPARE(g.pos, w.pos);
            QCOMPARE(g.fieldID, w.fieldID);
            QCOMPARE(g.titleColor, w.titleColor);
            QCOMPARE(g.valueColor, w.valueColor);
            QCOMPARE(g.fieldCode, w.fieldCode);
            QCOMPARE(g.titleFont, w.titleFont);
            QCOMPARE(g.valueFont, w.valueFont);
            QCOMPARE(g.titleVisible, w.titleVisible);
            QCOMPARE(g.valueVisible, w.valueVisible);
            QCOMPARE(g.emptyLine, w.emptyLine);
            QCOMPARE(g.align, w.align);
            QCOMPARE(g.imageMode, w.imageMode);
        }
    }

    // Encoding what was decoded gives the same strings; the decoded list of the collection is untouched.
    const QStringList strings = file->doc.layoutStrings;
    CDataFile::saveLayTemplList(file, &decoded);
    QCOMPARE(file->doc.layoutStrings, strings);
    QVERIFY(file->layouts.isEmpty());

    // An invalid colour is written as six zeros and comes back black.
    layouts[2].blocks = {price};
    layouts[2].blocks[0].titleColor = QColor();
    CDataFile::saveLayTemplList(file, &layouts);
    // The invalid title colour is written as 000000.
    QVERIFY(file->doc.layoutStrings.at(2).startsWith(QLatin1String("Empty&0|000000|price|")));
    QVERIFY(CDataFile::loadLayTemplList(file, &decoded));
    QCOMPARE(decoded.at(2).blocks.at(0).titleColor, QColor(Qt::black));
}

// Each row is one block decoded in a layout named Mine without a frame; the columns give the
// number of blocks kept and the values that differ between rows.
void tst_Layouts::decodeReadsEveryPart_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("blockCount");
    QTest::addColumn<QString>("fieldID");
    QTest::addColumn<bool>("titleVisible");
    QTest::addColumn<QString>("imageMode");

    // Arial 12 in QFont::toString form.
    const QString font = QStringLiteral("Arial,12,-1,5,50,0,0,0,0,0");
    // Field code 7, then the title and value fonts.
    const QString tail = QStringLiteral("|7|") + font + QLatin1Char('|') + font;
    QTest::newRow("twelve parts") << QStringLiteral("1|ff0000|notes") + tail + "|hidden|visible|none|00ff00|left|top"
                                  << 1 << "notes" << false << "top";
    // An eleven-part block, without the image mode part, decodes with image mode hide.
    QTest::newRow("eleven parts read image mode hide")
        << QStringLiteral("1|ff0000|notes") + tail + "|hidden|visible|none|00ff00|left" << 1 << "notes" << false
        << "hide";
    // Only the exact lowercase "hidden" hides; any other text counts as visible.
    QTest::newRow("capitalised Hidden reads as visible")
        << QStringLiteral("1|ff0000|notes") + tail + "|Hidden|visible|none|00ff00|left|top" << 1 << "notes" << true
        << "top";
    // A number in the field ID part is taken as an index into the fields: 1 is notes.
    QTest::newRow("field index becomes the text ID")
        << QStringLiteral("1|ff0000|1") + tail + "|visible|visible|none|00ff00|left|top" << 1 << "notes" << true
        << "top";
    // With three fields, index 3 is out of range and the block is dropped.
    QTest::newRow("field index out of range is skipped")
        << QStringLiteral("1|ff0000|3") + tail + "|visible|visible|none|00ff00|left|top" << 0 << "" << true << "";
    QTest::newRow("negative field index is skipped")
        << QStringLiteral("1|ff0000|-1") + tail + "|visible|visible|none|00ff00|left|top" << 0 << "" << true << "";
    // A block for an icon field is dropped; the next row drops a type 12 field named by its index
    // 2.
    QTest::newRow("block of an icon field is skipped")
        << QStringLiteral("1|ff0000|icon") + tail + "|visible|visible|none|00ff00|left|top" << 0 << "" << true << "";
    QTest::newRow("block of a type 12 field by index is skipped")
        << QStringLiteral("1|ff0000|2") + tail + "|visible|visible|none|00ff00|left|top" << 0 << "" << true << "";
    // An ID that names no field is kept as text.
    QTest::newRow("block naming no field stays")
        << QStringLiteral("1|ff0000|gone") + tail + "|visible|visible|none|00ff00|left|top" << 1 << "gone" << true
        << "top";
}

void tst_Layouts::decodeReadsEveryPart()
{
    QFETCH(QString, block);
    QFETCH(int, blockCount);
    QFETCH(QString, fieldID);
    QFETCH(bool, titleVisible);
    QFETCH(QString, imageMode);

    // Field positions matter for the index rows: icon 0, notes 1, spare 2.
    setFields({{CDataFile::ET_ICON, "icon", 0, 0, 100},
               {CDataFile::ET_TEXT, "notes", 0, 0, 25},
               {CDataFile::ET_NONE12, "spare", 0, 0, 100}});
    file->doc.layoutStrings = QStringList{QStringLiteral("Mine&") + block};
    QList<CDataFile::layoutType> decoded;
    QVERIFY(CDataFile::loadLayTemplList(file, &decoded));
    QCOMPARE(decoded.size(), 1);
    QCOMPARE(decoded.at(0).name, QStringLiteral("Mine"));
    // A string without a frame part decodes as "default".
    QCOMPARE(decoded.at(0).htmlFrame, QStringLiteral("default"));
    QCOMPARE(decoded.at(0).blocks.size(), blockCount);
    if (blockCount == 0)
        return;
    const CDataFile::layoutBlock& b = decoded.at(0).blocks.at(0);
    QCOMPARE(b.pos, 1);
    // ff0000 decodes as red, and 00ff00 below as green.
    QCOMPARE(b.titleColor, QColor(Qt::red));
    QCOMPARE(b.fieldID, fieldID);
    QCOMPARE(b.fieldCode, 7);
    QCOMPARE(b.titleFont.family(), QStringLiteral("Arial"));
    QCOMPARE(b.titleFont.pointSize(), 12);
    QCOMPARE(b.titleVisible, titleVisible);
    QCOMPARE(b.valueVisible, true);
    QCOMPARE(b.emptyLine, QStringLiteral("none"));
    QCOMPARE(b.valueColor, QColor(Qt::green));
    QCOMPARE(b.align, QStringLiteral("left"));
    QCOMPARE(b.imageMode, imageMode);
}

// Each row is one old four-part block, slot|style|field|10, in a four-field document. The columns
// give the position, fonts, visibility, empty line and colour expected once the block is widened
// to twelve parts.
void tst_Layouts::oldFormConversion_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("fieldRef");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QFont>("titleFont");
    QTest::addColumn<QFont>("valueFont");
    QTest::addColumn<bool>("titleVisible");
    QTest::addColumn<bool>("valueVisible");
    QTest::addColumn<QString>("emptyLine");
    QTest::addColumn<QString>("colour");

    const QString arial = QStringLiteral("Arial");
    // Slot 1 with style 0 expects Arial 14 for both fonts, black, and no empty line.
    QTest::newRow("style 0 in slot 1") << "1" << 0 << "price" << 1 << font(arial, 14) << font(arial, 14) << true
                                       << true << "none" << "000000";
    // Slot 4 gives 24 points where slot 1 gives 14 for the same size bits.
    QTest::newRow("style 0 in heading slot 4") << "4" << 0 << "price" << 4 << font(arial, 24) << font(arial, 24)
                                               << true << true << "none" << "000000";
    // Family 3 with size 7 in slot 5 gives 46-point Times New Roman.
    QTest::newRow("heading slot 5 grows the chosen size")
        << "5" << cardStyle(0, 0, 3, 7, 0, 0) << "price" << 5 << font("Times New Roman", 46)
        << font("Times New Roman", 46) << true << true << "none" << "000000";
    // The slot 1000000 becomes position 2, and the row expects a bold title that stays visible.
    QTest::newRow("pseudo slot 1000000 with hidden title")
        << "1000000" << cardStyle(HIDE | ITALIC, 0, 0, 0, 0, 0) << "price" << 2 << font(arial, 14, true)
        << font(arial, 14) << true << true << "none" << "000000";
    // HIDE in the title byte hides the title and drops its bold and italic; family 1 with size 2
    // is expected as Arial 10.
    QTest::newRow("title hidden ignores its style")
        << "0" << cardStyle(HIDE | BOLD | ITALIC, 0, 1, 2, 0, 0) << "price" << 0 << font(arial, 10) << font(arial, 10)
        << false << true << "none" << "000000";
    // Family 2 with size 1 gives 8-point Courier New, and colour 3 gives 0000ff.
    QTest::newRow("title underline italic bold")
        << "0" << cardStyle(UNDERLINE | ITALIC | BOLD, 0, 2, 1, 0, 3) << "price" << 0
        << font("Courier New", 8, true, true, true) << font("Courier New", 8) << true << true << "none" << "0000ff";
    QTest::newRow("value bold, title plain")
        << "3" << cardStyle(0, BOLD, 4, 3, 1, 4) << "price" << 3 << font("Verdana", 12)
        << font("Verdana", 12, true) << true << true << "above" << "00ffff";
    QTest::newRow("value hidden ignores its style")
        << "3" << cardStyle(0, HIDE | UNDERLINE, 4, 5, 2, 5) << "price" << 3 << font("Verdana", 16)
        << font("Verdana", 16) << true << false << "below" << "000080";
    QTest::newRow("size 6 and empty line 3") << "0" << cardStyle(0, ITALIC, 0, 6, 3, 6) << "price" << 0
                                             << font(arial, 24) << font(arial, 24, false, true) << true << true
                                             << "none" << "00ff00";
    QTest::newRow("colour 7") << "0" << cardStyle(0, 0, 0, 4, 0, 7) << "price" << 0 << font(arial, 14)
                              << font(arial, 14) << true << true << "none" << "808000";
    // Colour 8 sets the top bit of the int, so the style is negative and must still decode.
    QTest::newRow("colour 8 (negative style)") << "0" << cardStyle(0, 0, 0, 0, 0, 8) << "price" << 0
                                               << font(arial, 14) << font(arial, 14) << true << true << "none"
                                               << "00ff00";
    QTest::newRow("colour 9") << "0" << cardStyle(0, 0, 0, 0, 0, 9) << "price" << 0 << font(arial, 14)
                              << font(arial, 14) << true << true << "none" << "ff0000";
    QTest::newRow("colour 10") << "0" << cardStyle(0, 0, 0, 0, 0, 10) << "price" << 0 << font(arial, 14)
                               << font(arial, 14) << true << true << "none" << "800000";
    QTest::newRow("colour 11") << "0" << cardStyle(0, 0, 0, 0, 0, 11) << "price" << 0 << font(arial, 14)
                               << font(arial, 14) << true << true << "none" << "ffa500";
    QTest::newRow("colour 12") << "0" << cardStyle(0, 0, 0, 0, 0, 12) << "price" << 0 << font(arial, 14)
                               << font(arial, 14) << true << true << "none" << "800080";
    QTest::newRow("colour 13") << "0" << cardStyle(0, 0, 0, 0, 0, 13) << "price" << 0 << font(arial, 14)
                               << font(arial, 14) << true << true << "none" << "ff00ff";
    QTest::newRow("colour 14") << "0" << cardStyle(0, 0, 0, 0, 0, 14) << "price" << 0 << font(arial, 14)
                               << font(arial, 14) << true << true << "none" << "ffff00";
    QTest::newRow("colour 15") << "0" << cardStyle(0, 0, 0, 0, 0, 15) << "price" << 0 << font(arial, 14)
                               << font(arial, 14) << true << true << "none" << "ffffff";
    QTest::newRow("colour 2") << "0" << cardStyle(0, 0, 0, 0, 0, 2) << "price" << 0 << font(arial, 14)
                              << font(arial, 14) << true << true << "none" << "a0a0a4";
    QTest::newRow("colour 1") << "0" << cardStyle(0, 0, 0, 0, 0, 1) << "price" << 0 << font(arial, 14)
                              << font(arial, 14) << true << true << "none" << "000000";
    // A field reference of 3 resolves by index to the fourth field, price.
    QTest::newRow("field index 3 is the fourth field")
        << "0" << 0 << "3" << 0 << font(arial, 14) << font(arial, 14) << true << true << "none" << "000000";
    // A default QFont is the application's font; family 5 and size 8 leave it unchanged, and only
    // the title's bold is applied.
    const QFont app;
    QFont appBold = app;
    appBold.setWeight(QFont::Bold);
    QTest::newRow("family 5 and size 8 keep the default font")
        << "0" << cardStyle(BOLD, 0, 5, 8, 0, 0) << "price" << 0 << appBold << app << true << true << "none"
        << "000000";
}

void tst_Layouts::oldFormConversion()
{
    QFETCH(QString, slot);
    QFETCH(int, style);
    QFETCH(QString, fieldRef);
    QFETCH(int, pos);
    QFETCH(QFont, titleFont);
    QFETCH(QFont, valueFont);
    QFETCH(bool, titleVisible);
    QFETCH(bool, valueVisible);
    QFETCH(QString, emptyLine);
    QFETCH(QString, colour);

    // Of the four fields the icon field never gets a block, which leaves three card fields against
    // one old block.
    setFields({{CDataFile::ET_STRING, "title", 0, 0, 0},
               {CDataFile::ET_ICON, "icon", 0, 0, 100},
               {CDataFile::ET_STRING, "maker", 0, 0, 1},
               {CDataFile::ET_NUMBER, "price", 0, 0, 10}});
    // Count differs from the number of card fields, so the sync also runs its add and remove steps.
    file->doc.layoutStrings = QStringList{QStringLiteral("Default&") + slot + '|' + QString::number(style) + '|' + fieldRef
                               + QStringLiteral("|10")};
    // The conversion rewrites the old block into twelve parts before the sync adds the missing
    // blocks.
    file->convertAndSyncLaySet(false);

    QCOMPARE(file->doc.layoutStrings.size(), 1);
    const QStringList blocks = blocksOf(file->doc.layoutStrings.at(0));
    QCOMPARE(blocks.size(), 3); // price first, then the blocks added for title and maker
    const QStringList parts = blocks.at(0).split(QLatin1Char('|'));
    QCOMPARE(parts.size(), 12);
    QCOMPARE(parts.at(0), QString::number(pos));
    QCOMPARE(parts.at(1), colour);
    QCOMPARE(parts.at(2), QStringLiteral("price"));
    // Part 3 keeps the old string's fourth part, 10.
    QCOMPARE(parts.at(3), QStringLiteral("10"));
    QCOMPARE(parts.at(6), QString(titleVisible ? "visible" : "hidden"));
    QCOMPARE(parts.at(7), QString(valueVisible ? "visible" : "hidden"));
    QCOMPARE(parts.at(8), emptyLine);
    QCOMPARE(parts.at(9), colour);
    // The old form has no align or image mode, so the widened block gets none and hide.
    QCOMPARE(parts.at(10), QStringLiteral("none"));
    QCOMPARE(parts.at(11), QStringLiteral("hide"));

    QList<CDataFile::layoutType> decoded;
    QVERIFY(CDataFile::loadLayTemplList(file, &decoded));
    const CDataFile::layoutBlock& b = decoded.at(0).blocks.at(0);
    QCOMPARE(b.titleFont, titleFont);
    QCOMPARE(b.valueFont, valueFont);
    // The one old colour is used for both title and value.
    QCOMPARE(b.titleColor, QColor(QLatin1Char('#') + colour));
    QCOMPARE(b.valueColor, b.titleColor);

    // Blocks the sync added are widened in the same call with style 0.
    const QStringList added = blocks.at(1).split(QLatin1Char('|'));
    QCOMPARE(added.size(), 12);
    QCOMPARE(added.at(2), QStringLiteral("title"));
    QCOMPARE(added.at(1), QStringLiteral("000000"));
    // The added blocks follow the existing one, in field order.
    QCOMPARE(blockIds(file->doc.layoutStrings.at(0)), (QStringList{"price", "title", "maker"}));
}

// Each row names the fields after a change, where an optional ':type' gives the type number, and
// whether the sync is forced; the last column is the block IDs expected in the Default layout.
void tst_Layouts::syncAddsAndRemovesBlocks_data()
{
    QTest::addColumn<QStringList>("fieldsAfter");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QStringList>("idsAfter");

    // Starting layout: blocks for "a", "b", "c" (all twelve-part) and a card without blocks.
    QTest::newRow("field added") << QStringList{"a", "b", "c", "d"} << false << QStringList{"a", "b", "c", "d"};
    QTest::newRow("field added, forced") << QStringList{"a", "b", "c", "d"} << true << QStringList{"a", "b", "c", "d"};
    QTest::newRow("field removed") << QStringList{"a", "c"} << false << QStringList{"a", "c"};
    // Without forcing, a replacement that keeps the field count is not noticed, and the old block
    // for c stays.
    QTest::newRow("field replaced, same count") << QStringList{"a", "b", "x"} << false << QStringList{"a", "b", "c"};
    // Forcing drops the block of the missing c and adds one for x.
    QTest::newRow("field replaced, forced") << QStringList{"a", "b", "x"} << true << QStringList{"a", "b", "x"};
    // A forced sync keeps existing blocks in their order even when the fields are reordered.
    QTest::newRow("fields reordered") << QStringList{"c", "a", "b"} << true << QStringList{"a", "b", "c"};
    QTest::newRow("icon and type 12 fields get no block")
        << QStringList{"a", "b", "c", "icon:11", "spare:12"} << true << QStringList{"a", "b", "c"};
    QTest::newRow("all fields gone") << QStringList{} << false << QStringList{};
    QTest::newRow("only an icon field left") << QStringList{"icon:11"} << false << QStringList{};
}

void tst_Layouts::syncAddsAndRemovesBlocks()
{
    QFETCH(QStringList, fieldsAfter);
    QFETCH(bool, force);
    QFETCH(QStringList, idsAfter);

    // Three string fields in card groups 0, 1 and 2.
    setFields({{CDataFile::ET_STRING, "a", 0, 0, 0}, {CDataFile::ET_STRING, "b", 1, 0, 1},
               {CDataFile::ET_STRING, "c", 2, 0, 2}});
    // With no strings, convertOldLaySet produces the first layout, which the sync fills with
    // blocks for a, b and c.
    file->convertOldLaySet();
    // One layout without blocks or frame, and one without blocks but with a frame.
    file->doc.layoutStrings << QStringLiteral("Bare&") << QStringLiteral("Framed&&card.html");
    file->convertAndSyncLaySet(false);
    const QString startDefault = file->doc.layoutStrings.at(0);
    QCOMPARE(blockIds(startDefault), (QStringList{"a", "b", "c"}));
    // A layout without blocks is not mistaken for one with a single empty block.
    QCOMPARE(blockIds(file->doc.layoutStrings.at(1)), (QStringList{"a", "b", "c"}));

    QList<FieldDef> defs;
    for (const QString& f : fieldsAfter) {
        // A type number after ':' replaces ET_STRING, which gives the icon and type 12 rows their
        // types.
        const int type = f.contains(':') ? f.section(':', 1).toInt() : int(CDataFile::ET_STRING);
        // Every new field gets card group 3, code 100 and a packed style of bold, family 2 and
        // colour 9, which an added block is expected to ignore.
        defs.append({type, f.section(QLatin1Char(':'), 0, 0), 3, cardStyle(BOLD, 0, 2, 0, 0, 9), 100});
    }
    setFields(defs);
    file->convertAndSyncLaySet(force);

    QCOMPARE(file->doc.layoutStrings.size(), 3);
    QCOMPARE(blockIds(file->doc.layoutStrings.at(0)), idsAfter);
    // The frame part is kept where there was one and not invented where there was none.
    QCOMPARE(file->doc.layoutStrings.at(0).count(QLatin1Char('&')), 1);
    QVERIFY(file->doc.layoutStrings.at(2).endsWith(QLatin1String("&card.html")));
    for (const QString& layout : qAsConst(file->doc.layoutStrings)) {
        for (const QString& block : blocksOf(layout))
            QCOMPARE(block.split(QLatin1Char('|')).size(), 12);
    }
    // Kept blocks are untouched; a block added for a new field is widened from style 0 in its card group.
    const QStringList before = blocksOf(startDefault);
    const QStringList after = blocksOf(file->doc.layoutStrings.at(0));
    for (const QString& block : after) {
        const QString id = block.section(QLatin1Char('|'), 2, 2);
        if (QStringList{"a", "b", "c"}.contains(id)) {
            QVERIFY(before.contains(block));
        } else {
            // An added block starts with card group 3 as position, black, the ID, code 100 and
            // Arial 14, none of it taken from the field's packed style.
            QVERIFY2(block.startsWith(QStringLiteral("3|000000|") + id + QStringLiteral("|100|Arial,14,")),
                     qPrintable(block));
        }
    }
    // The layout that started without blocks follows the same steps.
    QCOMPARE(blockIds(file->doc.layoutStrings.at(1)), idsAfter);
}

// Each row gives the stored strings, whether the first decoding in runStartup succeeds, the layout
// names after startup, and whether Default is a fresh one built from the fields.
void tst_Layouts::startupPaths_data()
{
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<bool>("firstDecodeOk");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("freshDefault");

    // Two twelve-part blocks, for title and for price.
    const QString good = QStringLiteral("0|000000|title|0|Arial,14,-1,5,50,0,0,0,0,0|Arial,14,-1,5,50,0,0,0,0,0|"
                                        "visible|visible|none|000000|none|hide#"
                                        "1|000000|price|10|Arial,14,-1,5,50,0,0,0,0,0|Arial,14,-1,5,50,0,0,0,0,0|"
                                        "visible|visible|none|000000|none|hide");
    QTest::newRow("no strings: fresh Default") << QStringList() << true << QStringList{"Default"} << true;
    QTest::newRow("Default and others kept") << QStringList{"Default&" + good, "Mine&" + good + "&card.html"}
                                             << true << QStringList{"Default", "Mine"} << false;
    // A layout named DEFAULT in capitals counts as the default, so the list is kept in its order.
    QTest::newRow("DEFAULT in capitals counts") << QStringList{"Mine&" + good, "DEFAULT&" + good} << true
                                                << QStringList{"Mine", "DEFAULT"} << false;
    // Without a default layout the list ends as one fresh Default, while the first decoding still
    // reports success.
    QTest::newRow("only other names: replaced") << QStringList{"Mine&" + good, "Yours&" + good} << true
                                                << QStringList{"Default"} << true;
    // "default" without '&' is not a layout named Default, so the same replacement happens.
    QTest::newRow("default without & does not count")
        << QStringList{"default", "Mine&" + good} << true << QStringList{"Default"} << true;
    // A string without '&' fails the first decoding, and the conversion path leaves only a fresh
    // Default.
    QTest::newRow("string without & fails: fresh Default")
        << QStringList{"Default&" + good, "broken"} << false << QStringList{"Default"} << true;
    // The old four-part blocks end up twelve parts wide while the first decoding still succeeds;
    // the second block names price by its index 2.
    QTest::newRow("old four-part blocks widened") << QStringList{"Default&0|0|title|0#1|0|2|10"} << true
                                                  << QStringList{"Default"} << false;
}

void tst_Layouts::startupPaths()
{
    QFETCH(QStringList, strings);
    QFETCH(bool, firstDecodeOk);
    QFETCH(QStringList, names);
    QFETCH(bool, freshDefault);

    // The title field's packed style has bold in the value byte, family 3, size 3 and colour 3,
    // which a fresh Default must carry.
    setFields({{CDataFile::ET_STRING, "title", 0, cardStyle(0, BOLD, 3, 3, 0, 3), 0},
               {CDataFile::ET_ICON, "icon", 0, 0, 100},
               {CDataFile::ET_NUMBER, "price", 1, 0, 10}});
    file->doc.layoutStrings = strings;
    QCOMPARE(runStartup(), firstDecodeOk);

    QStringList decodedNames;
    for (const CDataFile::layoutType& layout : qAsConst(file->layouts))
        decodedNames << layout.name;
    QCOMPARE(decodedNames, names);
    // The stored strings match the decoded layouts one for one.
    QCOMPARE(file->doc.layoutStrings.size(), names.size());
    // The icon field never gets a block.
    QCOMPARE(file->layouts.at(0).blocks.size(), 2);
    QCOMPARE(file->layouts.at(0).blocks.at(0).fieldID, QStringLiteral("title"));
    QCOMPARE(file->layouts.at(0).blocks.at(1).fieldID, QStringLiteral("price"));
    for (const QString& layout : qAsConst(file->doc.layoutStrings)) {
        for (const QString& block : blocksOf(layout))
            QCOMPARE(block.split(QLatin1Char('|')).size(), 12);
    }
    if (freshDefault) {
        // A fresh default layout carries each field's packed card style.
        const CDataFile::layoutBlock& title = file->layouts.at(0).blocks.at(0);
        // Family 3 with size 3 gives 12-point Times New Roman, bold from the value byte, and
        // colour 3 is blue.
        QCOMPARE(title.valueFont, font(QStringLiteral("Times New Roman"), 12, true));
        QCOMPARE(title.titleColor, QColor(Qt::blue));
        QCOMPARE(file->layouts.at(0).htmlFrame, QStringLiteral("default"));
    }
}

// Each row gives a stored frame name and the name expected after startup; only a plain file name
// is kept.
void tst_Layouts::hostileFrameNameBecomesDefault_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bare file name") << "card_blue.html" << "card_blue.html";
    // Single dots inside a name are kept; two dots in a row, as on the "dot dot inside" row, are
    // not.
    QTest::newRow("name with dots inside") << "card.v2.html" << "card.v2.html";
    QTest::newRow("parent folders") << "../../../.ssh/authorized_keys" << "default";
    QTest::newRow("absolute path") << "/etc/passwd" << "default";
    QTest::newRow("subfolder") << "sub/card.html" << "default";
    QTest::newRow("backslash") << "..\\card.html" << "default";
    QTest::newRow("dot dot") << ".." << "default";
    QTest::newRow("dot") << "." << "default";
    QTest::newRow("dot dot inside") << "card..html" << "default";
    QTest::newRow("empty") << "" << "default";
    // A control character in the name also falls back to default.
    QTest::newRow("control character") << QStringLiteral("card\nhtml") << "default";
}

void tst_Layouts::hostileFrameNameBecomesDefault()
{
    QFETCH(QString, frame);
    QFETCH(QString, expected);

    setFields({{CDataFile::ET_STRING, "title", 0, 0, 0}});
    // The layout has no blocks, only a frame part.
    file->doc.layoutStrings = QStringList{QStringLiteral("Default&&") + frame};
    QVERIFY(runStartup());
    QCOMPARE(file->layouts.size(), 1);
    QCOMPARE(file->layouts.at(0).htmlFrame, expected);
    // The single title field still ends with one block.
    QCOMPARE(file->layouts.at(0).blocks.size(), 1);
}

// A layout with broken blocks keeps its good ones, and other layouts stay as stored.
void tst_Layouts::badBlockIsSkippedOnItsOwn()
{
    setFields({{CDataFile::ET_STRING, "title", 0, 0, 0}, {CDataFile::ET_NUMBER, "price", 1, 0, 10}});
    const QString font = QStringLiteral("Arial,14,-1,5,50,0,0,0,0,0");
    const QString title =
        QStringLiteral("0|000000|title|0|%1|%1|visible|visible|none|000000|none|hide").arg(font);
    const QString price =
        QStringLiteral("3|ff0000|price|10|%1|%1|hidden|visible|above|0000ff|left|bottom").arg(font);
    // A field ID with a separator in it, as an older writer left it: the block falls apart in two.
    const QString splitById = QStringLiteral("1|000000|ti#tle|0|%1|%1|visible|visible|none|000000|none|hide").arg(font);
    // A font family with a bar shifts every later part.
    const QString shiftedByFont =
        QStringLiteral("1|000000|price|0|Odd|Family,14,-1,5,50,0,0,0,0,0|%1|visible|visible|none|000000|none|hide")
            .arg(font);
    // Mine holds, in order: title, the split block's two pieces, price, a two-part block, the
    // shifted block, two empty blocks and a frame.
    file->doc.layoutStrings = QStringList{QStringLiteral("Default&") + title + '#' + price,
                               QStringLiteral("Mine&") + title + '#' + splitById + '#' + price + "#3|7#"
                                   + shiftedByFont + "##&card.html"};
    const QStringList stored = file->doc.layoutStrings;
    // Decoding must succeed, so no conversion path replaces the good layout.
    QVERIFY(runStartup());

    QCOMPARE(file->layouts.size(), 2);
    QCOMPARE(file->layouts.at(1).name, QStringLiteral("Mine"));
    QCOMPARE(file->layouts.at(1).htmlFrame, QStringLiteral("card.html"));
    // Only title and price survive in Mine.
    QCOMPARE(file->layouts.at(1).blocks.size(), 2);
    QCOMPARE(file->layouts.at(1).blocks.at(0).fieldID, QStringLiteral("title"));
    const CDataFile::layoutBlock& p = file->layouts.at(1).blocks.at(1);
    QCOMPARE(p.fieldID, QStringLiteral("price"));
    // The price block's parts decode as written: position 3, hidden title, empty line above, value
    // colour 0000ff as blue and image mode bottom.
    QCOMPARE(p.pos, 3);
    QCOMPARE(p.titleVisible, false);
    QCOMPARE(p.emptyLine, QStringLiteral("above"));
    QCOMPARE(p.valueColor, QColor(Qt::blue));
    QCOMPARE(p.imageMode, QStringLiteral("bottom"));
    // The good layout was not replaced by a fresh one.
    QCOMPARE(file->doc.layoutStrings.at(0), stored.at(0));
}

// Separators inside names and values are taken out when encoding, so a stored string still splits
// correctly.
void tst_Layouts::encoderStripsSeparators()
{
    // A field whose ID holds all three separators.
    setFields({{CDataFile::ET_STRING, "a|b#c&d", 0, 0, 0}, {CDataFile::ET_NUMBER, "price", 1, 0, 10}});
    CDataFile::layoutBlock odd;
    odd.pos = 1;
    odd.fieldID = QStringLiteral("a|b#c&d");
    odd.titleColor = QColor(Qt::red);
    odd.valueColor = QColor(Qt::red);
    odd.fieldCode = 0;
    odd.titleFont = font(QStringLiteral("Odd|Family#&"), 12);
    odd.valueFont = font(QStringLiteral("Arial"), 12);
    odd.titleVisible = true;
    odd.valueVisible = true;
    odd.emptyLine = QStringLiteral("no|ne");
    odd.align = QStringLiteral("le#ft");
    odd.imageMode = QStringLiteral("to&p");
    CDataFile::layoutBlock price = odd;
    price.fieldID = QStringLiteral("price");
    price.titleFont = odd.valueFont;
    price.emptyLine = QStringLiteral("below");
    price.align = QStringLiteral("left");
    price.imageMode = QStringLiteral("hide");

    CDataFile::layoutType first;
    first.name = QStringLiteral("Default");
    first.htmlFrame = QStringLiteral("default");
    first.blocks = {price};
    CDataFile::layoutType second;
    // A layout name loses only '&' and keeps '#' and '|'; a frame name loses '&' too.
    second.name = QStringLiteral("Odd&Name#|");
    second.htmlFrame = QStringLiteral("card&1.html");
    second.blocks = {odd, price};
    QList<CDataFile::layoutType> layouts = {first, second};
    CDataFile::saveLayTemplList(file, &layouts);

    QList<CDataFile::layoutType> decoded;
    QVERIFY(CDataFile::loadLayTemplList(file, &decoded));
    QCOMPARE(decoded.size(), 2);
    QCOMPARE(decoded.at(1).name, QStringLiteral("OddName#|"));
    QCOMPARE(decoded.at(1).htmlFrame, QStringLiteral("card1.html"));
    QCOMPARE(decoded.at(1).blocks.size(), 2);
    const CDataFile::layoutBlock& b = decoded.at(1).blocks.at(0);
    // Inside a block '|', '#' and '&' are all removed, so "a|b#c&d" becomes "abcd"; the same holds
    // for the font family, empty line, align and image mode.
    QCOMPARE(b.fieldID, QStringLiteral("abcd"));
    QCOMPARE(b.titleFont.family(), QStringLiteral("OddFamily"));
    QCOMPARE(b.emptyLine, QStringLiteral("none"));
    QCOMPARE(b.align, QStringLiteral("left"));
    QCOMPARE(b.imageMode, QStringLiteral("top"));
    QCOMPARE(decoded.at(1).blocks.at(1).fieldID, QStringLiteral("price"));

    // The sync and the fresh default layout never write a separator out of a field ID either.
    file->doc.layoutStrings.clear();
    QVERIFY(runStartup());
    QCOMPARE(file->layouts.size(), 1);
    QCOMPARE(file->layouts.at(0).blocks.size(), 2);
    QCOMPARE(file->layouts.at(0).blocks.at(0).fieldID, QStringLiteral("abcd"));
    // A forced sync still leaves two blocks, with the stripped ID first.
    file->convertAndSyncLaySet(true);
    QCOMPARE(blockIds(file->doc.layoutStrings.at(0)), (QStringList{"abcd", "price"}));
}

QTEST_MAIN(tst_Layouts)
#include "tst_layouts.moc"
