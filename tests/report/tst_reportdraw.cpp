/*
 * Exercises how report pages are filled with record data and drawn, checking the results through
 * rendered images and through a recording paint device that logs each line with its pen colour.
 * init builds a small collection of four fields and two records, and the cases read those values
 * back: the titles, the picture ids 41 and 51 of record 1, the note text used for highlighting,
 * and the grey page colour expected as the editor outline. Each case builds a page, adds frames
 * with addFrame, often calls prefillData to copy record values into the frames, and then renders
 * the page or a thumbnail or card. cleanup tears the fixture down again so that no case sees
 * another's collection.
 */
#include "appsettings.h"
#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportframes.h"
#include "reportpe.h"
#include "reportstyle.h"
#include "testfolders.h"

#include <QPaintEngine>
#include <QPainter>
#include <QtTest>

#include <memory>

using namespace ReportFrames;

namespace {

// Records the lines drawn on it with their pen colours.
class RecordingEngine : public QPaintEngine
{
public:
    QList<QPair<QLineF, QColor>> lines;
    QColor pen;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The colour is kept until the next pen change, so every line in a later drawLines call is
    // tagged with the last pen set.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            pen = state.pen().color();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF* l, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append({l[i], pen});
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }

    // A line counts as horizontal only when dy() is exactly zero, so any sloped line falls with
    // the vertical ones and a zero-length line with the horizontal ones; lines of other colours
    // are ignored.
    int count(const QColor& colour, bool horizontal) const
    {
        int n = 0;
        for (const auto& line : lines)
            if (line.second == colour && (line.first.dy() == 0) == horizontal)
                ++n;
        return n;
    }
};

// Gives QPainter a 2000 by 2000 target at 96 dpi that routes everything to the recording engine.
class RecordingDevice : public QPaintDevice
{
public:
    // Mutable because paintEngine() is const yet must hand out a non-const pointer to this member.
    mutable RecordingEngine engine;
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2000;
        case PdmHeight: return 2000;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        // Any metric not listed reads as zero.
        default: return 0;
        }
    }
};

// Each pixel of the result gets the same colour, so a w by h picture covers exactly w*h pixels of
// one colour when drawn at natural size.
QImage solid(int w, int h, QColor colour)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(colour);
    return i;
}

// Compares red, green and blue separately within the tolerance and ignores alpha; with the default
// of 8 a target of (180, 180, 180) also matches (175, 185, 180). A tolerance of 0 demands an exact
// match and so leaves out antialiased edges.
int countColour(const QImage& image, QColor colour, int tolerance = 8)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// A page drawn at one device pixel per unit.
QImage render(CREPage& page, CDrawMode& mode, CStyle* style)
{
    // Fractional page sizes are truncated by the int conversion, and the white fill makes any
    // undrawn pixel count as white.
    QImage image(int(page.width), int(page.height), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.draw(&painter, &mode, style, true);
    return image;
}

} // namespace

class tst_ReportDraw : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void prefill_data();
    void prefill();
    void prefillOutsideTheItems();
    void thumbnail();
    void grid_data();
    void grid();
    void background();
    void outlines_data();
    void outlines();
    void stripImageNumberPastTheEnd();
    void placementByAlignment_data();
    void placementByAlignment();
    void nullImagesDrawNothing();
    void blockStaysInsideItsFrame();
    void degeneratePlacementsDrawQuickly_data();
    void degeneratePlacementsDrawQuickly();
    void textUnderAFarShearIsLeftOut_data();
    void textUnderAFarShearIsLeftOut();
    void highlightOnlyWhenAsked();
    void renderCardSizes_data();
    void renderCardSizes();
    void renderCardShowsThePageWithTheRecord();
    void renderCardWithoutItems();

private:
    // Recreated in init and released in cleanup, so each test case starts from a fresh instance.
    std::unique_ptr<ZRTest::TestFolders> m_folders;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CDataFile> m_collection;
    // Shared by every case and not rebuilt in init, so a field a case assigns here, such as the
    // placeholder picture, is still set in later cases.
    CStyle m_style;
};

void tst_ReportDraw::init()
{
    m_folders.reset(new ZRTest::TestFolders);
    m_settings.reset(new CAppSettings);
    // The collection is given the settings pointer, which is why cleanup releases the collection
    // before the settings.
    m_collection.reset(new CDataFile(nullptr, m_settings.get(), false));
    CDataFile& c = *m_collection;
    c.doc.title = QStringLiteral("Coins of the World");
    c.doc.format.dateFormat = QStringLiteral("yyyy-MM-dd");
    const struct {
        int type;
        const char* title;
        const char* id;
    } fields[] = {{CDataFile::ET_STRING, "Title", "title"},
                  {CDataFile::ET_IMAGELIST, "Pictures", "pictures"},
                  {CDataFile::ET_ICON, "Icon", "icon"},
                  {CDataFile::ET_STRING, "Note", "note"}};
    // Field order sets the slot in each record's values array: 0 title, 1 pictures, 2 icon, 3
    // note; the casts below depend on this order.
    for (const auto& f : fields) {
        CDataFile::sdtype field;
        field.type = f.type;
        field.title = QString::fromLatin1(f.title);
        field.fieldID = QString::fromLatin1(f.id);
        c.doc.fields.append(field);
    }
    // Two records, so record indices 0 and 1 are valid and any other index is outside the items.
    for (int i = 0; i < 2; ++i) {
        auto* item = new CDataFile::slinedata;
        c.construcDataLine(item);
        *static_cast<QString*>(item->values[0]) = QStringLiteral("Item %1").arg(i);
        *static_cast<QString*>(item->values[3]) = QStringLiteral("xxabcxx");
        auto* pictures = static_cast<CDataFile::SDTImageList*>(item->values[1]);
        // Record i gets picture ids 40+i and 50+i, so record 1 holds 41 then 51, which the record
        // image rows of prefill expect for image numbers 0 and 1.
        for (int id : {40 + i, 50 + i}) {
            idNameImg ref;
            ref.id = id;
            pictures->images.append(ref);
        }
        c.doc.items.append(item);
    }
    // This grey is the outline colour the editor rows of outlines expect when a frame has no frame
    // style.
    m_style.page.color = QColor(180, 180, 180, 255);
}

void tst_ReportDraw::cleanup()
{
    // Released in reverse order of creation, so nothing built later outlives something it was
    // built from.
    m_collection.reset();
    m_settings.reset();
    m_folders.reset();
}

void tst_ReportDraw::prefill_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<int>("imageNumber");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("recordImageId");
    QTest::addColumn<int>("stripRecord");

    // Each row names the frame kind in its title; text is the expected frame text after prefill,
    // and -1 in the last two columns means the id or strip record is expected to be reset to -1.
    QTest::newRow("field value") << 5 << "title" << 0 << "Item 1" << -1 << -1;
    QTest::newRow("field value, unknown field keeps its text") << 5 << "gone" << 0 << "own" << -1 << -1;
    QTest::newRow("label #pagenumber") << 6 << "#pagenumber" << 0 << "7" << -1 << -1;
    QTest::newRow("label #date") << 6 << "#date" << 0 << QDate::currentDate().toString("yyyy-MM-dd") << -1 << -1;
    QTest::newRow("label #dbname") << 6 << "#dbname" << 0 << "Coins of the World" << -1 << -1;
    QTest::newRow("label field title") << 6 << "note" << 0 << "Note" << -1 << -1;
    QTest::newRow("label #text keeps its text") << 6 << "#text" << 0 << "own" << -1 << -1;
    QTest::newRow("record image first") << 7 << "pictures" << 0 << "own" << 41 << -1;
    QTest::newRow("record image second") << 7 << "pictures" << 1 << "own" << 51 << -1;
    QTest::newRow("record image past the last") << 7 << "pictures" << 2 << "own" << -1 << -1;
    QTest::newRow("record image of a text field") << 7 << "title" << 0 << "own" << -1 << -1;
    QTest::newRow("image strip of an icon field") << 9 << "icon" << 0 << "own" << -1 << 1;
    QTest::newRow("image strip of a text field") << 9 << "title" << 0 << "own" << -1 << -1;
    QTest::newRow("barcode of a field") << 10 << "title" << 0 << "Item 1" << -1 << -1;
    QTest::newRow("barcode with its own text") << 10 << "" << 0 << "own" << -1 << -1;
}

// recordIndex 1 selects the second record and pageNumber 7 supplies the page number label, so the
// expected texts are Item 1 and 7.
void tst_ReportDraw::prefill()
{
    QFETCH(int, kind);
    QFETCH(QString, fieldId);
    QFETCH(int, imageNumber);
    QFETCH(QString, text);
    QFETCH(int, recordImageId);
    QFETCH(int, stripRecord);
    CREPage page(&m_style, m_collection.get());
    CREPageItem* content = addFrame(&page, kind, QRectF(0, 0, 100, 50), fieldId);
    content->text = QStringLiteral("own");
    content->imageNumber = imageNumber;
    // The 99 values are set only so that the checks can see prefillData overwrote them, with the
    // record id or with -1.
    content->recordImageId = 99;
    content->stripRecordIndex = 99;
    page.recordIndex = 1;
    page.pageNumber = 7;
    page.prefillData();
    QCOMPARE(content->text, text);
    if (kind == 7)
        QCOMPARE(content->recordImageId, recordImageId);
    if (kind == 9) {
        QCOMPARE(content->stripRecordIndex, stripRecord);
        // When a strip gets a record but the record has no images of its own, it is expected to
        // point at the page's default images.
        if (stripRecord >= 0)
            QCOMPARE(content->stripImages, &page.defaultImages);
    }
}

void tst_ReportDraw::prefillOutsideTheItems()
{
    CREPage page(&m_style, m_collection.get());
    CREPageItem* content = addFrame(&page, 5, QRectF(0, 0, 100, 50), QStringLiteral("title"));
    CREPageItem* strip = addFrame(&page, 9, QRectF(0, 60, 100, 50), QStringLiteral("icon"));
    content->text = QStringLiteral("kept");
    // Index -1 lies below the records and 2 and 1000 lie past the last of the two, so the frame
    // text must stay as it was set.
    for (int index : {-1, 2, 1000}) {
        page.recordIndex = index;
        page.prefillData();
        QCOMPARE(content->text, QStringLiteral("kept"));
    }
    // With the record's own images the strip takes those instead of the placeholder.
    QImage a = solid(3, 3, Qt::red);
    page.setThumbImg({&a});
    page.recordIndex = 0;
    page.prefillData();
    QCOMPARE(strip->stripImages, &page.recordImages);
}

// The first thumbnail is 181 by 256; true is expected to draw black at two opposite corners while
// false leaves them white.
void tst_ReportDraw::thumbnail()
{
    CREPage page(&m_style, m_collection.get());
    page.generateThumbnail(true);
    QVERIFY(page.thumbnail);
    QCOMPARE(page.thumbnail->size(), QSize(181, 256));
    QCOMPARE(page.thumbnail->pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(page.thumbnail->pixelColor(180, 255), QColor(Qt::black));
    QCOMPARE(page.thumbnail->pixelColor(90, 128), QColor(Qt::white));
    // A second call with unchanged storage must reuse the same QImage object rather than allocate
    // another.
    QImage* kept = page.thumbnail;
    page.generateThumbnail(false);
    QCOMPARE(page.thumbnail, kept);
    QCOMPARE(page.thumbnail->pixelColor(0, 0), QColor(Qt::white));
    page.width = 300;
    page.generateThumbnail(false);
    QCOMPARE(page.thumbnail->size(), QSize(64, 256));

    // A zero, negative or sub-pixel width must still give a 1 by 1 white thumbnail instead of an
    // empty image.
    for (double side : {0.0, -10.0, 0.5}) {
        page.width = side;
        page.generateThumbnail(true);
        QCOMPARE(page.thumbnail->size(), QSize(1, 1));
        QCOMPARE(page.thumbnail->pixelColor(0, 0), QColor(Qt::white));
    }
}

void tst_ReportDraw::grid_data()
{
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    // Spacing 20 gives 59 horizontal and 41 vertical grey lines on the default page; spacings of 1
    // and 0 are expected to draw no grid at all.
    QTest::newRow("20") << 20.0 << 59 << 41;
    QTest::newRow("1") << 1.0 << 0 << 0;
    QTest::newRow("0") << 0.0 << 0 << 0;
}

void tst_ReportDraw::grid()
{
    QFETCH(double, spacing);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    CREPage page(&m_style, m_collection.get());
    CDrawMode mode;
    mode.gridX = spacing;
    mode.gridY = spacing;
    // The painter lives in its own scope so that painting is finished before the engine's lines
    // are counted.
    RecordingDevice device;
    {
        QPainter painter(&device);
        page.draw(&painter, &mode, &m_style, false);
    }
    // The grid colour is compared exactly, so lines of any other colour are not counted.
    const QColor gridColour(222, 222, 222);
    QCOMPARE(device.engine.count(gridColour, true), horizontal);
    QCOMPARE(device.engine.count(gridColour, false), vertical);
}

void tst_ReportDraw::background()
{
    CREPage page(&m_style, m_collection.get());
    page.width = 40;
    page.height = 30;
    page.bgColor = QColor(10, 200, 30);
    CDrawMode mode;
    page.bgMode = 2; // stretched picture, but there is none: the colour fills the page
    // With bgMode 2 and no picture, every one of the 40*30 = 1200 pixels must be exactly the
    // background colour.
    QImage image = render(page, mode, &m_style);
    QCOMPARE(countColour(image, page.bgColor, 0), 40 * 30);

    page.bgImage = solid(4, 3, QColor(200, 0, 0));
    image = render(page, mode, &m_style);
    // The 4 by 3 red picture is stretched over the whole page, so all 1200 pixels are red.
    QCOMPARE(countColour(image, QColor(200, 0, 0), 0), 40 * 30);
    page.bgMode = 1; // natural size at the top-left corner
    image = render(page, mode, &m_style);
    // At natural size the picture covers 4*3 = 12 pixels and the rest of the page shows no red.
    QCOMPARE(countColour(image, QColor(200, 0, 0), 0), 12);
    page.bgMode = -1;
    image = render(page, mode, &m_style);
    // A negative mode draws no background, leaving the whole page white.
    QCOMPARE(countColour(image, Qt::white, 0), 40 * 30);
}

void tst_ReportDraw::outlines_data()
{
    QTest::addColumn<bool>("showData");
    QTest::addColumn<bool>("boundaries");
    QTest::addColumn<int>("frameStyle");
    QTest::addColumn<QColor>("outline");
    const QColor none;
    QTest::newRow("editor, no frame style: style colour") << false << true << 0 << QColor(180, 180, 180);
    QTest::newRow("editor without boundaries") << false << false << 0 << none;
    QTest::newRow("printing, no frame style") << true << true << 0 << none;
    QTest::newRow("printing, frame style: frame colour") << true << true << 1 << QColor(0, 0, 250);
    QTest::newRow("editor, frame style: frame colour") << false << true << 1 << QColor(0, 0, 250);
}

void tst_ReportDraw::outlines()
{
    QFETCH(bool, showData);
    QFETCH(bool, boundaries);
    QFETCH(int, frameStyle);
    QFETCH(QColor, outline);
    CREPage page(&m_style, m_collection.get());
    page.width = 100;
    page.height = 100;
    // Half-pixel corners put the one-unit outline exactly on pixel centres.
    CREPageItem* content = addFrame(&page, CREPageItem::KIND_TEXT, QRectF(20.5, 20.5, 50, 50));
    content->frameStyle = frameStyle;
    content->frameColor = QColor(0, 0, 250);
    CDrawMode mode;
    mode.showData = showData;
    mode.boundaries = boundaries;
    const QImage image = render(page, mode, &m_style);
    // More than 20 near matches counts as a drawn outline; each of the two colours must appear
    // only when it is the row's expected outline, and neither appears when outline is invalid.
    for (const QColor& c : {QColor(180, 180, 180), QColor(0, 0, 250)})
        QCOMPARE(countColour(image, c, 10) > 20, outline.isValid() && c == outline);
}

void tst_ReportDraw::stripImageNumberPastTheEnd()
{
    CREPage page(&m_style, m_collection.get());
    page.width = 100;
    page.height = 100;
    CREPageItem* strip = addFrame(&page, CREPageItem::KIND_STRIP, QRectF(0, 0, 100, 100), QStringLiteral("icon"));
    // Image number 5 is past the three images given, and the render is expected to show only the
    // third, blue one at 10*10 = 100 pixels and none of the first.
    strip->stripImageNumber = 5;
    // Fit mode 0 keeps each 10 by 10 image at natural size, so each exact pixel count is 100.
    strip->fitMode = 0;
    QImage a = solid(10, 10, QColor(250, 0, 0));
    QImage b = solid(10, 10, QColor(0, 250, 0));
    QImage c = solid(10, 10, QColor(0, 0, 250));
    page.setThumbImg({&a, &b, &c});
    page.recordIndex = 0;
    page.prefillData();
    CDrawMode mode;
    mode.showData = true;
    QImage image = render(page, mode, &m_style);
    QCOMPARE(countColour(image, QColor(0, 0, 250), 0), 100);
    QCOMPARE(countColour(image, QColor(250, 0, 0), 0), 0);

    // 0 shows all three side by side on one strip.
    strip->stripImageNumber = 0;
    image = render(page, mode, &m_style);
    for (const QColor& colour : {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250)})
        QCOMPARE(countColour(image, colour, 0), 100);
}

void tst_ReportDraw::placementByAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("left");
    QTest::newRow("left") << 1 << 0;
    // The placeholder is 40 wide in a 100-wide frame, so right alignment starts it at 100 - 40 =
    // 60 and centring at (100 - 40) / 2 = 30.
    QTest::newRow("right") << 2 << 60;
    QTest::newRow("centre") << 4 << 30;
    QTest::newRow("centred both ways (132) draws nothing") << 132 << -1;
}

void tst_ReportDraw::placementByAlignment()
{
    QFETCH(int, alignment);
    QFETCH(int, left);
    CREPage page(&m_style, m_collection.get());
    page.width = 100;
    page.height = 40;
    // The design view shows the placeholder picture for record images: a 40 x 40 square here.
    m_style.page.repImage = solid(20, 20, QColor(0, 0, 250));
    CREPageItem* picture = addFrame(&page, CREPageItem::KIND_RECORD_IMAGE, QRectF(0, 0, 100, 40));
    picture->alignment = alignment;
    picture->fitMode = 1;
    CDrawMode mode;
    mode.boundaries = false;
    const QImage image = render(page, mode, &m_style);
    if (left < 0) {
        QCOMPARE(countColour(image, QColor(0, 0, 250), 0), 0);
        return;
    }
    // Scans the bottom row, y = 39, for the first exact blue pixel, which is the square's left
    // edge in every row that draws it.
    int first = -1;
    for (int x = 0; x < image.width() && first < 0; ++x)
        if (image.pixelColor(x, 39) == QColor(0, 0, 250))
            first = x;
    QCOMPARE(first, left);
}

void tst_ReportDraw::nullImagesDrawNothing()
{
    CREPage page(&m_style, m_collection.get());
    page.width = 100;
    page.height = 100;
    CREPageItem* barcode = addFrame(&page, CREPageItem::KIND_BARCODE, QRectF(0, 0, 100, 30));
    // A barcode without text, a record image with id -1 and a strip with a negative image number
    // must each draw nothing, so all 100*100 pixels stay white.
    barcode->text.clear();
    addFrame(&page, CREPageItem::KIND_RECORD_IMAGE, QRectF(0, 30, 100, 30))->recordImageId = -1;
    CREPageItem* strip = addFrame(&page, CREPageItem::KIND_STRIP, QRectF(0, 60, 100, 30), QStringLiteral("icon"));
    strip->stripImageNumber = -3;
    page.recordIndex = 0;
    page.prefillData();
    CDrawMode mode;
    mode.showData = true;
    mode.collection = m_collection.get();
    const QImage image = render(page, mode, &m_style);
    QCOMPARE(countColour(image, Qt::white, 0), 100 * 100);

    // An empty page draws white and keeps a white thumbnail.
    CREPage empty(&m_style, nullptr);
    // A negative height gives the same 1 by 1 thumbnail as a zero or negative width does in the
    // thumbnail case.
    empty.height = -4;
    empty.generateThumbnail(false);
    QCOMPARE(empty.thumbnail->size(), QSize(1, 1));
}

void tst_ReportDraw::blockStaysInsideItsFrame()
{
    // The block page is filled red over its full 200 by 100 and holds a page number label, and it
    // is drawn through a 50 by 50 reference frame on another page.
    CREPage block(&m_style, m_collection.get());
    block.width = 200;
    block.height = 100;
    CREPageItem* fill = addFrame(&block, CREPageItem::KIND_SHAPE, QRectF(0, 0, 200, 100));
    fill->setShape(rectPath(200, 100));
    fill->color = QColor(250, 0, 0);
    CREPageItem* number = addFrame(&block, CREPageItem::KIND_LABEL, QRectF(0, 0, 40, 20), QStringLiteral("#pagenumber"));
    number->color = QColor(0, 0, 250);

    CREPage page(&m_style, m_collection.get());
    page.width = 200;
    page.height = 100;
    CREPageItem* reference = addFrame(&page, CREPageItem::KIND_BLOCK, QRectF(0, 0, 50, 50));
    reference->block = &block;
    reference->stripRecordIndex = 0;
    reference->stripPageNumber = 4;
    reference->imageNumber = 0;
    CDrawMode mode;
    mode.showData = true;
    QImage image = render(page, mode, &m_style);
    // The red must be clipped to the 50*50 = 2500 pixels of the reference frame, yet still cover
    // more than 2000 of them.
    QVERIFY(countColour(image, QColor(250, 0, 0), 0) <= 50 * 50);
    QVERIFY(countColour(image, QColor(250, 0, 0), 0) > 2000);
    // The reference's strip page number, 4, is expected to become the text of the block's page
    // number label.
    QCOMPARE(number->text, QStringLiteral("4"));

    // A reference left without a record draws nothing.
    reference->imageNumber = -1;
    image = render(page, mode, &m_style);
    QCOMPARE(countColour(image, QColor(250, 0, 0), 0), 0);
}

void tst_ReportDraw::degeneratePlacementsDrawQuickly_data()
{
    QTest::addColumn<QTransform>("content");
    QTest::addColumn<QTransform>("frame");
    // Each row pairs a content transform with a frame transform that is nearly singular,
    // vanishingly small or huge; only the run time is checked.
    QTest::newRow("nearly singular shear") << QTransform(1, 1, 1, 1.0000001, 0, 0) << QTransform();
    QTest::newRow("shrunk to nothing") << QTransform::fromScale(1e-9, 1e-9) << QTransform();
    QTest::newRow("huge frame") << QTransform() << QTransform::fromScale(1e6, 1e6);
    QTest::newRow("turned huge frame") << QTransform().rotate(33) << QTransform(1e6, 2e5, -3e5, 1e6, -1e5, 0);
}

void tst_ReportDraw::degeneratePlacementsDrawQuickly()
{
    QFETCH(QTransform, content);
    QFETCH(QTransform, frame);
    CREPage page(&m_style, m_collection.get());
    page.width = 300;
    page.height = 300;
    CREPageItem* value = addFrame(&page, CREPageItem::KIND_FIELD, QRectF(0, 0, 1000, 1000), QStringLiteral("title"));
    value->transform = content;
    value->parent->transform = frame;
    // A 500-character text makes slow layout under these transforms visible in the time taken.
    value->text = QString(500, QLatin1Char('x'));
    QElapsedTimer timer;
    timer.start();
    for (bool preview : {true, false}) {
        CDrawMode mode;
        mode.preview = preview;
        mode.showData = true;
        render(page, mode, &m_style);
        page.generateThumbnail(true);
    }
    // The whole loop, two renders and two thumbnails, must finish within 10 seconds.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

void tst_ReportDraw::textUnderAFarShearIsLeftOut_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("showData");
    QTest::newRow("text") << int(CREPageItem::KIND_TEXT) << true;
    QTest::newRow("field, designed") << int(CREPageItem::KIND_FIELD) << false;
    QTest::newRow("label") << int(CREPageItem::KIND_LABEL) << true;
    QTest::newRow("record picture, designed") << int(CREPageItem::KIND_RECORD_IMAGE) << false;
    QTest::newRow("block reference, designed") << int(CREPageItem::KIND_BLOCK) << false;
}

void tst_ReportDraw::textUnderAFarShearIsLeftOut()
{
    QFETCH(int, kind);
    QFETCH(bool, showData);
    // Found in a damaged report file: one pixel of the frame sheared over 28,000 of the page's.
    CREPage page(&m_style, m_collection.get());
    page.width = 181;
    page.height = 256;
    CREPageItem* value = addFrame(&page, kind, QRectF(10, 10, 100, 50), QStringLiteral("title"));
    value->text = QStringLiteral("Far sheared");
    value->font = QFont(QStringLiteral("Arial"), 24);
    // The frame's shear carries one unit across about 28,000 page units; the case passes as long
    // as rendering and the thumbnail return and the image keeps the page size.
    value->parent->transform = QTransform(0.215, -28242.9, 0, 0.215, 0, 0.007);
    CDrawMode mode;
    mode.showData = showData;
    mode.preview = showData;
    const QImage image = render(page, mode, &m_style);
    QCOMPARE(image.size(), QSize(181, 256));
    page.generateThumbnail(true);
}

void tst_ReportDraw::highlightOnlyWhenAsked()
{
    // The active filter looks for abc, which occurs inside every record's note text xxabcxx.
    m_collection->local.filterMode = 1;
    CDataFile::sFormulaElement condition;
    condition.value = QStringLiteral("abc");
    m_collection->local.activeFilter.conditions.append(condition);

    CREPage page(&m_style, m_collection.get());
    page.width = 400;
    page.height = 100;
    CREPageItem* value = addFrame(&page, CREPageItem::KIND_FIELD, QRectF(0, 0, 400, 100), QStringLiteral("note"));
    value->font = QFont(QStringLiteral("Arial"), 30);
    page.recordIndex = 0;
    page.prefillData();
    QCOMPARE(value->text, QStringLiteral("xxabcxx"));
    CDrawMode mode;
    mode.preview = true;
    mode.showData = true;
    // The highlight mark is matched with a tolerance of 4 per channel, and more than 50 matching
    // pixels counts as marked.
    const QColor mark(0xF6, 0xCA, 0x29);

    page.highlightOn = false;
    QCOMPARE(countColour(render(page, mode, &m_style), mark, 4), 0);
    page.highlightOn = true;
    QVERIFY(countColour(render(page, mode, &m_style), mark, 4) > 50);
    // A condition on another field marks nothing in this one.
    CDataFile::sFormulaElement other;
    // Field 0 is the title, which does not hold abc; field 3 is the note that holds it, so only
    // the latter marks text.
    other.field = 0;
    page.highlightElement = &other;
    QCOMPARE(countColour(render(page, mode, &m_style), mark, 4), 0);
    other.field = 3;
    QVERIFY(countColour(render(page, mode, &m_style), mark, 4) > 50);
}

void tst_ReportDraw::renderCardSizes_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1.0") << 1.0 << QSize(449, 599);
    QTest::newRow("0.5") << 0.5 << QSize(224, 299);
}

void tst_ReportDraw::renderCardSizes()
{
    QFETCH(double, scale);
    QFETCH(QSize, size);
    CReportPE report(m_collection.get(), m_settings.get());
    report.currentPage->width = 600;
    report.currentPage->height = 800;
    // A 600 by 800 page renders to 449 by 599 at scale 1.0 and to 224 by 299 at scale 0.5.
    QCOMPARE(report.renderCard(0, scale).size(), size);
    // Outside the items, or without a current page: the small white picture.
    QCOMPARE(report.renderCard(2, scale).size(), QSize(10, 10));
    QCOMPARE(report.renderCard(-1, scale).size(), QSize(10, 10));
    // Without a current page the fallback must also be entirely white, all 100 of its pixels.
    report.currentPage = nullptr;
    const QImage none = report.renderCard(0, scale);
    QCOMPARE(none.size(), QSize(10, 10));
    QCOMPARE(countColour(none, Qt::white, 0), 100);
}

void tst_ReportDraw::renderCardShowsThePageWithTheRecord()
{
    CReportPE report(m_collection.get(), m_settings.get());
    CREPage* first = report.currentPage;
    first->width = 300;
    first->height = 300;
    CREPageItem* cover = addFrame(first, CREPageItem::KIND_SHAPE, QRectF(0, 0, 300, 300));
    cover->color = QColor(250, 0, 0);
    cover->setShape(rectPath(300, 300));
    // A second page is added to the first sequence, blue over its top half with the title field
    // below.
    auto* second = new CREPage(report.style, m_collection.get());
    second->width = 300;
    second->height = 300;
    CREPageItem* backdrop = addFrame(second, CREPageItem::KIND_SHAPE, QRectF(0, 0, 300, 150));
    backdrop->color = QColor(0, 0, 250);
    backdrop->setShape(rectPath(300, 150));
    CREPageItem* value = addFrame(second, CREPageItem::KIND_FIELD, QRectF(0, 150, 300, 150), QStringLiteral("title"));
    report.sequences.first()->pages.append(second);

    // With two pages in the sequence, the card for record 1 is expected to show the second page,
    // so blue appears and the first page's red cover does not.
    const QImage card = report.renderCard(1, 1.0);
    QVERIFY(countColour(card, QColor(0, 0, 250), 0) > 1000);
    QCOMPARE(countColour(card, QColor(250, 0, 0), 0), 0);
    // The render also prefills the page, leaving the record's title in the field and the record
    // index and page number 2 on the page.
    QCOMPARE(value->text, QStringLiteral("Item 1"));
    QCOMPARE(second->recordIndex, 1);
    QCOMPARE(second->pageNumber, 2);
}

void tst_ReportDraw::renderCardWithoutItems()
{
    // A collection with no fields or records makes every record index invalid, so the card falls
    // back to the white 10 by 10 picture.
    CDataFile empty(nullptr, m_settings.get(), false);
    CReportPE report(&empty, m_settings.get());
    const QImage card = report.renderCard(0, 1.0);
    QCOMPARE(card.size(), QSize(10, 10));
    QCOMPARE(countColour(card, Qt::white, 0), 100);
}

QTEST_MAIN(tst_ReportDraw)
#include "tst_reportdraw.moc"
