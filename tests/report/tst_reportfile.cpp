/*
 * Exercises CReportPE's report file reader and writer at the byte level. Fixtures are built with
 * Fixture::Bytes, plus qtBytes for Qt's complex types, in the layout each file version from 255 to
 * 262 stores. They are loaded through a QDataStream over a QBuffer, and reports are saved back the
 * same way, then compared field by field or byte by byte. init gives each test fresh folders,
 * settings, a collection with one string field "title" and a report over them, and cleanup frees
 * them in reverse order. Refused, truncated or damaged input must return a negative code and leave
 * the report as a single empty "Untitled" page.
 */
#include "../core/collectionfixture.h"

#include "appsettings.h"
#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportframes.h"
#include "reportpe.h"
#include "reportstyle.h"
#include "testfolders.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

using namespace ReportFrames;

namespace {

// The magic is 26 characters. With the zero byte written after it, it makes the 27 bytes the
// length prefix announces. The header is therefore 4 + 26 + 1 = 31 bytes, and the version occupies
// bytes 31 to 34.
const QByteArray magic("DumarovistelleReportFile->");

// Qt's own encodings of the complex types, as a Qt 4.8 stream writes them.
template <typename T>
QByteArray qtBytes(const T& value)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // Pinning the stream version makes these bytes match the encodings the report format holds,
    // even where the default stream version differs.
    s.setVersion(QDataStream::Qt_4_8);
    s << value;
    return bytes;
}

// One element record of the given file version, field by field.
struct Element {
    int kind = 1;
    bool fixedText = false;
    bool ownText = false;
    QString reservedText;
    QString fieldId;
    QTransform transform;
    double rotation = 0;
    QSizeF boundSize = QSizeF(100, 50);
    QPainterPath shape = rectPath(100, 50);
    QColor color = Qt::black;
    QSizeF reservedSize;
    QString text;
    QFont font = QFont(QStringLiteral("Times"), 16);
    qint64 alignment = 1;
    int imageNumber = 0;
    int blockOrder = 0;
    int stripImageNumber = 0;
    int barcodeType = 0;

    void write(Fixture::Bytes& b, int version) const
    {
        // Both flags are stored inverted: true is written as 0 and false as 1, as
        // negatedFlagsAndAlignment checks on a saved item.
        b.i32(kind).i8(fixedText ? 0 : 1).i8(ownText ? 0 : 1).str(reservedText).str(fieldId);
        b.data += qtBytes(transform);
        b.f64(rotation);
        b.data += qtBytes(boundSize);
        b.data += qtBytes(shape);
        b.data += qtBytes(color);
        b.data += qtBytes(reservedSize);
        b.i32(0); // no picture
        b.i8(0).i8(1).str(text);
        b.data += qtBytes(font);
        b.i64(alignment).i32(1).f64(1.0);
        b.data += qtBytes(QColor(Qt::black));
        b.i32(imageNumber).i32(0);
        b.data += qtBytes(QColor(Qt::black));
        b.i32(1);
        // Later versions each append one integer: 258 adds the block order, 260 the strip image
        // number and 261 the barcode type. A version-257 record therefore ends after the integer
        // above.
        if (version >= 258)
            b.i32(blockOrder);
        if (version >= 260)
            b.i32(stripImageNumber);
        if (version >= 261)
            b.i32(barcodeType);
    }
};

// Writes one page record in the given version's layout. Name, repeat count and a zero reserved
// integer exist from 258, and background colour, a mode byte and a zero picture flag from 259.
// Each frame pair is written as the frame record, a byte of 1 and then the content record.
void writePage(Fixture::Bytes& b, int version, double w, double h, const QString& name, int repeat,
               const QList<QPair<Element, Element>>& frames)
{
    b.f64(w).f64(h);
    if (version >= 258)
        b.str(name).i32(repeat).i32(0);
    if (version >= 259) {
        b.data += qtBytes(QColor(10, 20, 30));
        b.i8(0);
        b.i32(0);
    }
    // The count is the number of frame-content pairs, not of element records.
    b.i32(frames.size());
    for (const auto& frame : frames) {
        frame.first.write(b, version);
        b.i8(1);
        frame.second.write(b, version);
    }
}

// A document of the given version: one block holding a field value when blocks exist, and one
// page with a label bound to "title", a barcode and a reference to block 0.
QByteArray versionFixture(int version)
{
    Fixture::Bytes b;
    // The length prefix 27 covers the magic and the zero byte after it.
    b.u32(27);
    b.data += magic;
    b.data += '\0';
    // Version and name are followed by two integers; the second is the preview flag. It is 0 here,
    // and headerReader shows this reads back as the placeholder picture.
    b.i32(version).str(QStringLiteral("Fixture %1").arg(version)).i32(1).i32(0);
    // Grid settings exist from 257. Two integers come first, the first read back as grid off.
    // Version 262 adds a third, which olderVersions reads as the boundaries setting. The grid
    // steps 5 and 7 follow.
    if (version >= 257) {
        b.i32(0).i32(0);
        if (version >= 262)
            b.i32(1);
        b.f64(5).f64(7);
    }
    Element frame;
    Element field;
    field.kind = 5;
    field.fieldId = QStringLiteral("title");
    // The block list exists from 258: one block page holding a field frame bound to "title".
    if (version >= 258) {
        b.i32(1);
        writePage(b, version, 300, 200, QStringLiteral("Block"), 0, {{frame, field}});
    }
    Element label;
    label.kind = 6;
    label.fieldId = QStringLiteral("title");
    label.text = QStringLiteral("Old title");
    Element barcode;
    barcode.kind = 10;
    barcode.barcodeType = 5;
    barcode.stripImageNumber = 3;
    barcode.text = QStringLiteral("4006381333931");
    Element reference;
    reference.kind = 8;
    // Image number 0 is the index of the block written above. From 258 the loader links the
    // reference to that block.
    reference.imageNumber = 0;
    reference.blockOrder = 2;
    // Two counts of 1 precede the page record.
    b.i32(1).i32(1);
    writePage(b, version, 840, 1188, QStringLiteral("First"), 3, {{frame, label}, {frame, barcode}, {frame, reference}});
    return b.data;
}

// Works on a copy because QBuffer needs a mutable array. It returns load's code: 0 on success, -1
// when the header is not a report of an accepted version, and -2 when data fails after that, as
// the tests below expect.
int loadBytes(CReportPE& report, const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream s(&buffer);
    return report.load(s);
}

// Saves into a fresh array. The optional result receives save's code, which is -1 when there is
// nothing to write or the stream cannot be written.
QByteArray saveBytes(CReportPE& report, int* result = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    const int r = report.save(s);
    if (result)
        *result = r;
    return bytes;
}

// Recognises the state a rejected or failed load leaves: one sequence with one empty current page
// named "Untitled", and no blocks.
bool isUntitledReport(const CReportPE& report)
{
    return report.sequences.size() == 1 && report.sequences.first()->pages.size() == 1 && report.blocks.isEmpty()
           && report.currentPage && report.currentPage->name == QLatin1String("Untitled")
           && report.currentPage->items.isEmpty();
}

} // namespace

class tst_ReportFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headerBytes();
    void negatedFlagsAndAlignment();
    void frameWithoutContent();
    void nothingToWrite();
    void failedStreamIsReported();
    void olderVersions_data();
    void olderVersions();
    void refusedData_data();
    void refusedData();
    void roundTrip();
    void loadThenSaveIsIdentical();
    void truncationAtEveryByte();
    void damagedData_data();
    void damagedData();
    void blockIndexOutsideTheList_data();
    void blockIndexOutsideTheList();
    void pageSidesAreBounded_data();
    void pageSidesAreBounded();
    void headerReader();
    void blockKeysAreCounters();

private:
    std::unique_ptr<ZRTest::TestFolders> m_folders;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CDataFile> m_collection;
    std::unique_ptr<CReportPE> m_report;
    QByteArray m_written; // a document with every kind of content, written once
};

// Built in dependency order: the collection is given the settings, and the report is given both.
// cleanup must free them in the opposite order. The single "title" field lets field-bound items
// find their titles.
void tst_ReportFile::init()
{
    m_folders.reset(new ZRTest::TestFolders);
    m_settings.reset(new CAppSettings);
    m_collection.reset(new CDataFile(nullptr, m_settings.get(), false));
    CDataFile::sdtype title;
    title.type = CDataFile::ET_STRING;
    title.title = QStringLiteral("Title");
    title.fieldID = QStringLiteral("title");
    m_collection->doc.fields.append(title);
    m_report.reset(new CReportPE(m_collection.get(), m_settings.get()));
}

void tst_ReportFile::cleanup()
{
    m_report.reset();
    m_collection.reset();
    m_settings.reset();
    m_folders.reset();
}

void tst_ReportFile::headerBytes()
{
    const QByteArray bytes = saveBytes(*m_report);
    // 0x1b = 27 is the magic's length prefix and 0x106 = 262 is the version a save writes. The
    // first 35 bytes are prefix, magic, zero byte and version.
    QCOMPARE(bytes.left(35), QByteArray::fromHex("0000001b") + magic + QByteArray(1, '\0')
                                 + QByteArray::fromHex("00000106"));
}

void tst_ReportFile::negatedFlagsAndAlignment()
{
    CREPageItem item(nullptr);
    item.type = CREPageItem::KIND_LABEL;
    item.fixedText = true;
    item.ownText = false;
    item.alignment = 132;
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_8);
        item.save(s);
    }
    // Bytes 4 and 5 follow the kind integer: fixedText true is stored as 0, and ownText false as
    // 1.
    QCOMPARE(bytes.mid(4, 2), QByteArray::fromHex("0001"));
    // The alignment follows the font; find it by writing the fields before it the same way.
    Fixture::Bytes before;
    // Kind 6 for a label, then the inverted flags and the empty reserved text and field id,
    // matching the item's defaults.
    before.i32(6).i8(0).i8(1).str(QString()).str(QString());
    before.data += qtBytes(item.transform);
    // The rotation of a fresh item is 0.
    before.f64(0);
    before.data += qtBytes(item.boundSize) + qtBytes(item.shape) + qtBytes(item.color) + qtBytes(item.reservedSize);
    before.i32(0).i8(0).i8(1).str(QString());
    before.data += qtBytes(item.font);
    QVERIFY(bytes.startsWith(before.data));
    // 132 = 0x84, written as a big-endian 64-bit integer.
    QCOMPARE(bytes.mid(before.data.size(), 8), QByteArray::fromHex("0000000000000084"));
}

void tst_ReportFile::frameWithoutContent()
{
    CREPage* page = m_report->currentPage;
    // addFrame puts a single frame on the page, with its content as child; the bare frame below is
    // the second item.
    addFrame(page, CREPageItem::KIND_TEXT, QRectF(10, 10, 50, 50));
    auto* bare = new CREPageItem(m_collection.get());
    bare->type = CREPageItem::KIND_FRAME;
    bare->setShape(rectPath(20, 20));
    page->items.append(bare);
    const QByteArray bytes = saveBytes(*m_report);
    // Reloading into the same report replaces its content. The text frame must come back with its
    // child linked back to it, and the bare frame with no child.
    QCOMPARE(loadBytes(*m_report, bytes), 0);
    QCOMPARE(m_report->currentPage->items.size(), 2);
    QVERIFY(m_report->currentPage->items.at(0)->child);
    QCOMPARE(m_report->currentPage->items.at(0)->child->parent, m_report->currentPage->items.at(0));
    QVERIFY(!m_report->currentPage->items.at(1)->child);
}

void tst_ReportFile::nothingToWrite()
{
    // Removing the only page and clearing currentPage leaves nothing to save. save then writes no
    // bytes and returns -1, and does the same again after clear().
    m_report->sequences.first()->pages.clear();
    delete m_report->currentPage;
    m_report->currentPage = nullptr;
    int result = 0;
    QVERIFY(saveBytes(*m_report, &result).isEmpty());
    QCOMPARE(result, -1);
    m_report->clear();
    QVERIFY(saveBytes(*m_report, &result).isEmpty());
    QCOMPARE(result, -1);
}

void tst_ReportFile::failedStreamIsReported()
{
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    QDataStream s(&readOnly);
    // A stream on a read-only buffer cannot be written, so save reports -1.
    QCOMPARE(m_report->save(s), -1);
}

void tst_ReportFile::olderVersions_data()
{
    QTest::addColumn<int>("version");
    // Versions 255 through 262, the one a save writes.
    for (int v = 255; v <= 262; ++v)
        QTest::newRow(qPrintable(QString::number(v))) << v;
}

void tst_ReportFile::olderVersions()
{
    QFETCH(int, version);
    // These values are set to ones no older fixture writes, so the checks can tell settings read
    // from the file apart from settings left untouched.
    m_report->gridOn = 1;
    m_report->gridStepX = 33;
    m_report->drawMode->boundaries = false;
    QCOMPARE(loadBytes(*m_report, versionFixture(version)), 0);

    // Version 255 is expected to load like 256, because the fixture layout only changes from 257
    // on.
    const int v = qMax(version, 256);
    QCOMPARE(m_report->reportName, QStringLiteral("Fixture %1").arg(version));
    QCOMPARE(m_report->zoom, 0.75);
    // Settings a file does not hold stay as they were.
    QCOMPARE(m_report->gridOn, v >= 257 ? 0 : 1);
    QCOMPARE(m_report->gridStepX, v >= 257 ? 5.0 : 33.0);
    QCOMPARE(m_report->drawMode->boundaries, v >= 262);
    QCOMPARE(m_report->blocks.size(), v >= 258 ? 1 : 0);

    CREPage* page = m_report->currentPage;
    QVERIFY(page);
    // Files without page names give "Pages". Background mode -1 and white stand for pages saved
    // without background data.
    QCOMPARE(page->name, v >= 258 ? QStringLiteral("First") : QStringLiteral("Pages"));
    QCOMPARE(page->repeatCount, v >= 258 ? 3 : 0);
    QCOMPARE(int(page->bgMode), v >= 259 ? 0 : -1);
    QCOMPARE(page->bgColor, v >= 259 ? QColor(10, 20, 30) : QColor(Qt::white));
    QCOMPARE(page->items.size(), 3);

    const CREPageItem* label = page->items.at(0)->child;
    QCOMPARE(label->text, QStringLiteral("Title")); // the field's current title, not the stored one
    const CREPageItem* barcode = page->items.at(1)->child;
    QCOMPARE(barcode->barcodeType, v >= 261 ? 5 : 0);
    QCOMPARE(barcode->stripImageNumber, v >= 260 ? 3 : 0);
    const CREPageItem* reference = page->items.at(2)->child;
    QCOMPARE(reference->blockOrder, v >= 258 ? 2 : 0);
    // From 258 the reference is linked to block 0: the block pointer, its thumbnail, and its key
    // as field id.
    if (v >= 258) {
        QCOMPARE(reference->block, m_report->blocks.first());
        QCOMPARE(reference->blockThumb, m_report->blocks.first()->thumbnail);
        QCOMPARE(reference->fieldId, m_report->blocks.first()->blockKey);
    } else {
        QVERIFY(!reference->block);
    }
    QVERIFY(page->thumbnail);
}

void tst_ReportFile::refusedData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QByteArray newer = versionFixture(262);
    // Byte 34 is the low byte of the big-endian version.
    newer[34] = char(0x07); // version 263
    QTest::newRow("version 263") << newer << -1;
    QByteArray wrongMagic = versionFixture(262);
    // Byte 5 lies inside the magic, just past the length prefix.
    wrongMagic[5] = 'X';
    QTest::newRow("wrong magic") << wrongMagic << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    // A file with another magic of a different length is refused as unknown (-1), not as damaged.
    QTest::newRow("collection file") << QByteArray::fromHex("00000015") + QByteArray("DumarovistelleFile->") << -1;
    // These 33 bytes pass the 31-byte header but cut the version short, which counts as damaged
    // (-2) rather than unknown.
    QTest::newRow("ends after the magic") << versionFixture(262).left(33) << -2;
}

void tst_ReportFile::refusedData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    // Loading a good file first proves that a refusal resets the report instead of keeping the
    // previous document.
    QCOMPARE(loadBytes(*m_report, versionFixture(262)), 0);
    QCOMPARE(loadBytes(*m_report, bytes), result);
    QVERIFY(isUntitledReport(*m_report));
}

void tst_ReportFile::roundTrip()
{
    CReportPE& r = *m_report;
    r.reportName = QStringLiteral("Round trip");
    r.gridOn = 0;
    r.snapOn = 1;
    r.drawMode->boundaries = false;
    r.gridStepX = 12.5;
    r.gridStepY = 4;

    // Every field set below differs from its default, so a field that is not saved or not read
    // back fails a comparison.
    auto* block = new CREPage(r.style, m_collection.get());
    block->name = QStringLiteral("Row");
    block->width = 700;
    block->height = 90;
    addFrame(block, CREPageItem::KIND_FIELD, QRectF(0, 0, 300, 40))->fieldId = QStringLiteral("title");
    r.blocks.append(block);

    CREPage* page = r.currentPage;
    page->name = QStringLiteral("List");
    page->repeatCount = 4;
    page->reserved = 77;
    page->bgMode = 2;
    page->bgColor = QColor(1, 2, 3, 4);
    page->bgImage = QImage(8, 6, QImage::Format_ARGB32);
    page->bgImage.fill(QColor(200, 100, 50));
    CREPageItem* picture = addFrame(page, CREPageItem::KIND_PICTURE, QRectF(10, 20, 100, 80));
    picture->image = QImage(4, 3, QImage::Format_ARGB32);
    picture->image.fill(Qt::blue);
    picture->reservedText = QStringLiteral("kept");
    picture->reservedSize = QSizeF(3, 4);
    picture->reservedFlag = false;
    picture->fixedFrame = true;
    // The rotation of 30 is applied to the frame, the content's parent, and is read back from the
    // frame.
    picture->parent->rotate(30, true);
    CREPageItem* barcode = addFrame(page, CREPageItem::KIND_BARCODE, QRectF(200, 20, 300, 100));
    barcode->barcodeType = 2;
    barcode->text = QStringLiteral("ABC-123");
    barcode->ownText = true;
    barcode->alignment = 4;
    barcode->color = QColor(0, 0, 128);
    CREPageItem* shape = addFrame(page, CREPageItem::KIND_SHAPE, QRectF(10, 300, 100, 100));
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(10, 50, 60, 70, 100, 100);
    curve.closeSubpath();
    shape->setShape(curve);
    shape->outlineWidth = 2.5;
    shape->outlinePenStyle = 3;
    shape->frameStyle = 1;
    shape->frameColor = QColor(9, 8, 7);
    CREPageItem* reference = addFrame(page, CREPageItem::KIND_BLOCK, QRectF(10, 500, 700, 90));
    reference->block = block;
    reference->blockOrder = 1;
    reference->imageNumber = 5; // replaced by the block's index when written
    CREPageItem* strip = addFrame(page, CREPageItem::KIND_STRIP, QRectF(10, 700, 100, 40));
    strip->stripImageNumber = 2;
    strip->fitMode = 0;
    auto* second = new CReportPE::SPReport;
    second->pages.append(new CREPage(r.style, m_collection.get()));
    second->pages.first()->name = QStringLiteral("Closing");
    r.sequences.append(second);

    const QByteArray bytes = saveBytes(r);
    // Saving also rewrote the live reference's image number to the block's index, 0.
    QCOMPARE(reference->imageNumber, 0);

    CReportPE back(m_collection.get(), m_settings.get());
    QCOMPARE(loadBytes(back, bytes), 0);
    QCOMPARE(back.reportName, QStringLiteral("Round trip"));
    QCOMPARE(back.gridOn, 0);
    QCOMPARE(back.snapOn, 1);
    QVERIFY(!back.drawMode->boundaries);
    QCOMPARE(back.gridStepX, 12.5);
    QCOMPARE(back.gridStepY, 4.0);
    QCOMPARE(back.sequences.size(), 2);
    QCOMPARE(back.sequences.at(1)->pages.first()->name, QStringLiteral("Closing"));
    QCOMPARE(back.blocks.size(), 1);
    QCOMPARE(back.blocks.first()->name, QStringLiteral("Row"));
    QCOMPARE(back.blocks.first()->width, 700.0);
    QCOMPARE(back.blocks.first()->items.first()->child->fieldId, QStringLiteral("title"));

    const CREPage* p = back.currentPage;
    QCOMPARE(p->name, QStringLiteral("List"));
    QCOMPARE(p->repeatCount, 4);
    QCOMPARE(p->reserved, 77);
    QCOMPARE(int(p->bgMode), 2);
    QCOMPARE(p->bgColor, QColor(1, 2, 3, 4));
    // Images may come back in another pixel format, so they are compared after conversion.
    QCOMPARE(p->bgImage.convertToFormat(QImage::Format_ARGB32), page->bgImage);
    QCOMPARE(p->items.size(), 5);

    const CREPageItem* pictureBack = p->items.at(0)->child;
    QCOMPARE(pictureBack->image.convertToFormat(QImage::Format_ARGB32), picture->image);
    QCOMPARE(pictureBack->reservedText, QStringLiteral("kept"));
    QCOMPARE(pictureBack->reservedSize, QSizeF(3, 4));
    QVERIFY(!pictureBack->reservedFlag);
    QVERIFY(pictureBack->fixedFrame);
    QCOMPARE(p->items.at(0)->rotation, 30.0);
    QCOMPARE(p->items.at(0)->shape, page->items.at(0)->shape);
    QCOMPARE(p->items.at(0)->transform, page->items.at(0)->transform);

    const CREPageItem* barcodeBack = p->items.at(1)->child;
    QCOMPARE(barcodeBack->barcodeType, 2);
    QCOMPARE(barcodeBack->text, QStringLiteral("ABC-123"));
    QVERIFY(barcodeBack->ownText);
    QVERIFY(!barcodeBack->fixedText);
    QCOMPARE(barcodeBack->alignment, 4);
    QCOMPARE(barcodeBack->color, QColor(0, 0, 128));

    const CREPageItem* shapeBack = p->items.at(2)->child;
    QCOMPARE(shapeBack->shape, curve);
    QCOMPARE(shapeBack->outlineWidth, 2.5);
    QCOMPARE(shapeBack->outlinePenStyle, 3);
    QCOMPARE(shapeBack->frameStyle, 1);
    QCOMPARE(shapeBack->frameColor, QColor(9, 8, 7));

    const CREPageItem* referenceBack = p->items.at(3)->child;
    QCOMPARE(referenceBack->block, back.blocks.first());
    QCOMPARE(referenceBack->blockOrder, 1);
    QCOMPARE(referenceBack->fieldId, back.blocks.first()->blockKey);

    const CREPageItem* stripBack = p->items.at(4)->child;
    QCOMPARE(stripBack->stripImageNumber, 2);
    QCOMPARE(stripBack->fitMode, 0);
}

void tst_ReportFile::loadThenSaveIsIdentical()
{
    // The first save may normalise what the fixture wrote. From then on, load and save must be
    // exact inverses, so the second save must match the first byte for byte.
    for (int version : {262, 258}) {
        QCOMPARE(loadBytes(*m_report, versionFixture(version)), 0);
        const QByteArray first = saveBytes(*m_report);
        CReportPE again(m_collection.get(), m_settings.get());
        QCOMPARE(loadBytes(again, first), 0);
        const QByteArray second = saveBytes(again);
        // at stops at the first differing byte, or at the shorter length, and is reported in the
        // failure message.
        int at = 0;
        while (at < first.size() && at < second.size() && first.at(at) == second.at(at))
            ++at;
        QVERIFY2(first == second, qPrintable(QStringLiteral("version %1: sizes %2 and %3, first difference at %4")
                                                 .arg(version).arg(first.size()).arg(second.size()).arg(at)));
    }
}

void tst_ReportFile::truncationAtEveryByte()
{
    QCOMPARE(loadBytes(*m_report, versionFixture(262)), 0);
    CREPage* page = m_report->currentPage;
    // The picture adds image data to the range of cut points.
    addFrame(page, CREPageItem::KIND_PICTURE, QRectF(0, 0, 10, 10))->image = QImage(2, 2, QImage::Format_RGB32);
    const QByteArray whole = saveBytes(*m_report);
    // Each prefix, from empty to one byte short, is loaded into a new report. Cuts inside the
    // 31-byte header must give -1, and later cuts -2. Every cut must leave the untitled report.
    for (int cut = 0; cut < whole.size(); ++cut) {
        CReportPE report(m_collection.get(), m_settings.get());
        const int result = loadBytes(report, whole.left(cut));
        QVERIFY2(result == (cut < 31 ? -1 : -2), qPrintable(QStringLiteral("cut %1: %2").arg(cut).arg(result)));
        QVERIFY(isUntitledReport(report));
    }
}

void tst_ReportFile::damagedData_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = versionFixture(262);
    // The block count sits after header, preview flag, grid settings: 4+27+4 + name + 4 + 4 + 12 + 16.
    const int nameBytes = 4 + 2 * QStringLiteral("Fixture 262").size();
    const int blockCountAt = 4 + 27 + 4 + nameBytes + 4 + 4 + 12 + 16;
    QByteArray hugeBlocks = good;
    // 0x7fffffff is the largest positive count; 0xffffffff below reads as -1.
    hugeBlocks.replace(blockCountAt, 4, QByteArray::fromHex("7fffffff"));
    QTest::newRow("huge block count") << hugeBlocks;
    QByteArray negativeBlocks = good;
    negativeBlocks.replace(blockCountAt, 4, QByteArray::fromHex("ffffffff"));
    QTest::newRow("negative block count") << negativeBlocks;
    // The frame count of the block page: after width, height, name "Block", repeat, reserved,
    // colour, mode and picture flag.
    const int frameCountAt = blockCountAt + 4 + 16 + 4 + 10 + 8 + 11 + 1 + 4;
    QByteArray hugeFrames = good;
    hugeFrames.replace(frameCountAt, 4, QByteArray::fromHex("10000000"));
    QTest::newRow("huge frame count") << hugeFrames;

    // A PNG that claims 100,000 x 100,000 pixels as the preview.
    QByteArray png;
    {
        QImage tiny(1, 1, QImage::Format_RGB32);
        tiny.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        tiny.save(&b, "PNG");
    }
    // Bytes 16 to 23 of a PNG hold the IHDR width and height; both become 0x186a0 = 100000.
    png.replace(16, 8, QByteArray::fromHex("000186a0000186a0"));
    Fixture::Bytes huge;
    huge.u32(27);
    huge.data += magic + QByteArray(1, '\0');
    // The preview flag is 1 here, so the PNG follows. The rest is copied from the good file,
    // starting after its name, its two integers and its absent preview.
    huge.i32(262).str(QStringLiteral("x")).i32(1).i32(1);
    huge.data += png;
    huge.data += good.mid(4 + 27 + 4 + nameBytes + 4 + 4);
    QTest::newRow("PNG of 100,000 x 100,000") << huge.data;

    // A shape whose curve lacks its control points, and one with a bad subpath start.
    QByteArray path = qtBytes(rectPath(100, 50));
    const int shapeAt = good.indexOf(path);
    QVERIFY(shapeAt > 0);
    QByteArray badCurve = good;
    // Offset 4 + 20 is the second element's type. Setting it to Qt's curve type leaves the curve
    // without the data elements it needs.
    badCurve.replace(shapeAt + 4 + 20 + 0, 4, QByteArray::fromHex("00000002"));
    QTest::newRow("curve without control points") << badCurve;
    QByteArray badType = good;
    badType.replace(shapeAt + 4 + 20, 4, QByteArray::fromHex("00000009"));
    QTest::newRow("unknown path element") << badType;
    QByteArray badStart = good;
    // Eight bytes from the end is the first trailing integer, the subpath start; 0x63 puts it far
    // past the path's elements.
    badStart.replace(shapeAt + path.size() - 8, 4, QByteArray::fromHex("00000063"));
    QTest::newRow("subpath start outside the path") << badStart;
    QByteArray farPoint = good;
    farPoint.replace(shapeAt + 4 + 20 + 4 + 8, 8, QByteArray::fromHex("4535000000000000")); // y = 6e25 or so
    QTest::newRow("shape coordinate far outside any page") << farPoint;
    QByteArray hugePath = good;
    // The element count itself, raised to the largest positive integer.
    hugePath.replace(shapeAt, 4, QByteArray::fromHex("7fffffff"));
    QTest::newRow("huge path count") << hugePath;

    // A placement scaled beyond anything the designer makes (it asked the rasterizer for
    // gigabytes), and one with perspective.
    const QByteArray identity = qtBytes(QTransform());
    // The first identity transform in the file belongs to the block's frame record, the first
    // element written.
    const int transformAt = good.indexOf(identity);
    QVERIFY(transformAt > 0);
    QByteArray sheared = good;
    // A shear of 6e199 and a vertical scale of 3e221.
    sheared.replace(transformAt, identity.size(), qtBytes(QTransform(1, 0, 6e199, 3e221, 0, 0)));
    QTest::newRow("huge shear") << sheared;
    QByteArray perspective = good;
    // The third value, m13 = 0.01, makes the transform a projection.
    perspective.replace(transformAt, identity.size(), qtBytes(QTransform(1, 0, 0.01, 0, 1, 0, 0, 0, 1)));
    QTest::newRow("perspective") << perspective;
    // Fonts whose sizes the glyph cache would take at face value (a negative pixel size asked
    // for terabytes).
    const QByteArray times = qtBytes(QFont(QStringLiteral("Times"), 16));
    const int fontAt = good.indexOf(times);
    QVERIFY(fontAt > 0);
    QFont negative(QStringLiteral("Times"));
    negative.setPixelSize(20);
    QByteArray negativePixels = qtBytes(negative);
    const int pixelAt = 4 + 2 * 5 + 8; // family "Times", point size
    // Read big-endian, 0xfaffffff is a negative 32-bit value.
    negativePixels.replace(pixelAt, 4, QByteArray::fromHex("faffffff"));
    QByteArray badFont = good;
    badFont.replace(fontAt, times.size(), negativePixels);
    QTest::newRow("font with a negative pixel size") << badFont;
    QByteArray hugeFont = good;
    hugeFont.replace(fontAt, times.size(), qtBytes(QFont(QStringLiteral("Times"), 5000)));
    QTest::newRow("font of 5000 points") << hugeFont;

    QByteArray notANumber = good;
    // A NaN scale in m11.
    notANumber.replace(transformAt, identity.size(), qtBytes(QTransform(qQNaN(), 0, 0, 1, 0, 0)));
    QTest::newRow("transform not a number") << notANumber;
}

void tst_ReportFile::damagedData()
{
    QFETCH(QByteArray, bytes);
    QElapsedTimer timer;
    timer.start();
    // Each damaged file must be rejected as damaged (-2) and must reset the report. The timer
    // catches a load that spends its time on the huge counts or sizes instead of refusing them.
    QCOMPARE(loadBytes(*m_report, bytes), -2);
    QVERIFY(isUntitledReport(*m_report));
    QVERIFY(timer.elapsed() < 10000);
}

void tst_ReportFile::blockIndexOutsideTheList_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("far past the list") << 7;
    // 1 equals the count of the single block, so it is just past the end.
    QTest::newRow("equal to the block count") << 1;
    QTest::newRow("negative") << -1;
}

void tst_ReportFile::blockIndexOutsideTheList()
{
    QFETCH(int, index);
    QByteArray bytes = versionFixture(262);
    CReportPE probe(m_collection.get(), m_settings.get());
    QCOMPARE(loadBytes(probe, bytes), 0);
    QCOMPARE(probe.blocks.size(), 1);
    // Point the reference outside the one-block list: it loads unlinked.
    CREPageItem* reference = probe.currentPage->items.at(2)->child;
    // With no linked block, save writes the image number as it stands instead of a block index.
    reference->block = nullptr;
    reference->imageNumber = index;
    const QByteArray written = saveBytes(probe);
    QCOMPARE(loadBytes(*m_report, written), 0);
    const CREPageItem* back = m_report->currentPage->items.at(2)->child;
    QVERIFY(!back->block);
    QVERIFY(!back->blockThumb);
    // Loading keeps the out-of-range index but links no block and no thumbnail.
    QCOMPARE(back->imageNumber, index);
}

void tst_ReportFile::pageSidesAreBounded_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("width");
    // Zero and negative widths become 1, and huge or infinite widths become 5080. NaN falls back
    // to 840, while the height of 400 passes through unchanged.
    QTest::newRow("normal") << 600.0 << 600.0;
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("negative") << -5.0 << 1.0;
    QTest::newRow("huge") << 1e9 << 5080.0;
    QTest::newRow("infinite") << qInf() << 5080.0;
    QTest::newRow("not a number") << qQNaN() << 840.0;
}

void tst_ReportFile::pageSidesAreBounded()
{
    QFETCH(double, stored);
    QFETCH(double, width);
    Fixture::Bytes b;
    b.u32(27);
    b.data += magic + QByteArray(1, '\0');
    // Header with no preview and all three grid integers plus steps, then a block count of 0.
    b.i32(262).str(QStringLiteral("sizes")).i32(1).i32(0).i32(1).i32(1).i32(1).f64(10).f64(10).i32(0);
    b.i32(1).i32(1);
    writePage(b, 262, stored, 400, QString(), 0, {});
    QCOMPARE(loadBytes(*m_report, b.data), 0);
    QCOMPARE(m_report->currentPage->width, width);
    QCOMPARE(m_report->currentPage->height, 400.0);
}

void tst_ReportFile::headerReader()
{
    QString name;
    QImage preview;
    m_report->reportName = QStringLiteral("Listed");
    QByteArray bytes = saveBytes(*m_report);
    {
        QDataStream s(bytes);
        QCOMPARE(CReportPE::readHeader(s, name, preview, m_settings.get()), 0);
    }
    QCOMPARE(name, QStringLiteral("Listed"));
    // The saved preview is scaled to 181 x 256.
    QCOMPARE(preview.size(), QSize(181, 256));

    // A stored null preview becomes the placeholder picture.
    {
        QDataStream s(versionFixture(262));
        QCOMPARE(CReportPE::readHeader(s, name, preview, m_settings.get()), 0);
    }
    QCOMPARE(name, QStringLiteral("Fixture 262"));
    QCOMPARE(preview, CREPage::noImage(m_settings.get()));
    QVERIFY(!preview.isNull());

    QByteArray newer = versionFixture(262);
    newer[34] = char(0x07);
    QDataStream refused(newer);
    name.clear();
    // readHeader reports a newer version as -3, unlike load's -1, and leaves the name untouched.
    QCOMPARE(CReportPE::readHeader(refused, name, preview, m_settings.get()), -3);
    QVERIFY(name.isEmpty());
    // The name "Listed" runs from byte 35 to 51, so 40 bytes end inside it.
    QDataStream truncated(bytes.left(40));
    QCOMPARE(CReportPE::readHeader(truncated, name, preview, m_settings.get()), -1);
}

void tst_ReportFile::blockKeysAreCounters()
{
    QCOMPARE(loadBytes(*m_report, versionFixture(262)), 0);
    const QString first = m_report->blocks.first()->blockKey;
    const QString next = m_report->newBlockKey();
    QVERIFY(!first.isEmpty());
    QVERIFY(next != first);
    bool ok = false;
    // New keys parse as positive integers and differ from the key just loaded.
    QVERIFY(next.toLongLong(&ok) > 0 && ok);
}

QTEST_MAIN(tst_ReportFile)
#include "tst_reportfile.moc"
