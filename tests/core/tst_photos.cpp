#include "allocationwatch.h"
#include "fixturesites.h"
#include "heldstoring.h"
#include "picturefiles.h"
#include "storage.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// Smooth colour fields with soft spots, as a photo of an object has: what a camera's JPEG holds.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double fx = double(x) / size.width();
            const double fy = double(y) / size.height();
            line[x] = qRgb(int(128 + 100 * std::sin(fx * 6 + fy * 2)), int(128 + 90 * std::cos(fy * 5 - fx * 3)),
                           int(128 + 80 * std::sin((fx + fy) * 4)));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = size.width() / 8.0;
    for (int i = 0; i < 12; ++i) {
        const QPointF centre(size.width() * ((i * 37) % 100) / 100.0, size.height() * ((i * 61) % 100) / 100.0);
        QRadialGradient spot(centre, radius);
        spot.setColorAt(0, QColor::fromHsv((i * 47) % 360, 200, 230));
        spot.setColorAt(1, Qt::transparent);
        painter.setBrush(spot);
        painter.drawEllipse(centre, radius, radius);
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The largest difference of one colour channel between two pictures of one size, and the mean.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference differenceOf(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int delta : {qRed(p[x]) - qRed(q[x]), qGreen(p[x]) - qGreen(q[x]), qBlue(p[x]) - qBlue(q[x])}) {
                d.largest = qMax(d.largest, qAbs(delta));
                sum += qAbs(delta);
            }
        }
    }
    d.mean = double(sum) / (3.0 * a.width() * a.height());
    return d;
}

QByteArray le16(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

QByteArray le32(qint64 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(quint32(value), bytes.data());
    return bytes;
}

// A bitmap file whose header claims `size` at `bitsPerPixel`, holding `data` only.
QByteArray bitmapClaiming(QSize size, int bitsPerPixel, int compression, const QByteArray& data)
{
    const QByteArray palette = bitsPerPixel <= 8 ? QByteArray::fromHex("00000000ffffff00") : QByteArray();
    const QByteArray info = le32(40) + le32(size.width()) + le32(size.height()) + le16(1) + le16(bitsPerPixel)
                            + le32(compression) + le32(data.size()) + le32(0) + le32(0)
                            + le32(palette.size() / 4) + le32(0);
    const int offset = 14 + info.size() + palette.size();
    return "BM" + le32(offset + data.size()) + le32(0) + le32(offset) + info + palette + data;
}

QByteArray xbmClaiming(QSize size)
{
    return "#define a_width " + QByteArray::number(size.width()) + "\n#define a_height "
           + QByteArray::number(size.height()) + "\nstatic char a_bits[] = {\n 0x00, 0xff };\n";
}

} // namespace

class tst_Photos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void photoLargerThanTheLimitIsStoredFromAReducedDecode_data();
    void photoLargerThanTheLimitIsStoredFromAReducedDecode();
    void budgetCountsTheReducedDecode_data();
    void budgetCountsTheReducedDecode();
    void storedUpright_data();
    void storedUpright();
    void smallFileClaimingAHugePictureIsAnsweredAtOnce_data();
    void smallFileClaimingAHugePictureIsAnsweredAtOnce();
    void photosBeingStoredGoWithTheCollectionLeft();
    void droppedPictureGoesWithItsThumbnail_data();
    void droppedPictureGoesWithItsThumbnail();

private:
    QString fileOf(const QByteArray& bytes, const QString& name = QStringLiteral("photo.jpg"));
    CStorageSettings settingsWithLimit(QSize limit) const;

    QTemporaryDir* dir = nullptr;
};

void tst_Photos::initTestCase()
{
    // The readers are loaded before anything is timed.
    QImage image;
    QVERIFY(CStorage::readImage(fileOf(ZRTest::FixtureSites::photo("JPEG", 8)), &image));
}

void tst_Photos::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

void tst_Photos::cleanup()
{
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);
    CStorage::setBesideWindowPixels(16LL * 1000 * 1000);
    delete dir;
    dir = nullptr;
}

QString tst_Photos::fileOf(const QByteArray& bytes, const QString& name)
{
    const QString path = (dir ? dir->path() : QDir::tempPath()) + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

CStorageSettings tst_Photos::settingsWithLimit(QSize limit) const
{
    CStorageSettings settings;
    settings.imagesFolder = dir->path() + QStringLiteral("/Coins/");
    settings.maxImageSize = limit;
    return settings;
}

void tst_Photos::photoLargerThanTheLimitIsStoredFromAReducedDecode_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("stored");
    // At a limit of 512 pixels, as a store at 4096 meets a photo eight times as large: each is
    // decoded at the fewest eighths that cover the limit, then scaled smoothly.
    QTest::newRow("1200 x 900, decoded at four eighths") << QSize(1200, 900) << false << QSize(512, 384);
    QTest::newRow("2000 x 1500, at three eighths") << QSize(2000, 1500) << false << QSize(512, 384);
    QTest::newRow("2000 x 1500 in several scans") << QSize(2000, 1500) << true << QSize(512, 384);
    QTest::newRow("3000 x 2000, at two eighths") << QSize(3000, 2000) << false << QSize(512, 341);
    QTest::newRow("900 x 1600 standing") << QSize(900, 1600) << false << QSize(288, 512);
    QTest::newRow("at the limit: decoded whole") << QSize(512, 300) << false << QSize(512, 300);
}

void tst_Photos::photoLargerThanTheLimitIsStoredFromAReducedDecode()
{
    QFETCH(QSize, size);
    QFETCH(bool, progressive);
    QFETCH(QSize, stored);
    const QByteArray bytes = encoded(photo(size), "JPEG", progressive);
    const QString path = fileOf(bytes);
    CStorage store(nullptr, settingsWithLimit(QSize(512, 512)));
    const idNameImg ref = store.addImage(path);
    QVERIFY(ref.id > 0);
    QCOMPARE(QImageReader(store.getNamebyID(ref.id, false)).size(), stored);

    // What a full decode and a smooth scale give: the stored picture differs by rounding only.
    const QImage whole = QImage::fromData(bytes);
    const QImage expected = whole.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage& picture = *store.workImage;
    QCOMPARE(picture.size(), stored);
    const Difference d = differenceOf(picture, expected.convertToFormat(picture.format()));
    QVERIFY2(d.largest <= 4 && d.mean < 0.5, qPrintable(QStringLiteral("largest %1, mean %2").arg(d.largest).arg(d.mean)));
}

void tst_Photos::budgetCountsTheReducedDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("limit");
    QTest::addColumn<bool>("stored");
    const QImage big = photo(QSize(2000, 1500));
    // A budget of a million pixels: each picture is three times over it.
    QTest::newRow("JPEG whose reduced decode fits: stored") << encoded(big, "JPEG") << QSize(512, 512) << true;
    QTest::newRow("JPEG at a limit that needs it whole: too large") << encoded(big, "JPEG") << QSize(1900, 1900) << false;
    // Several scans keep the coefficients of the whole picture, whatever size it is decoded at.
    QTest::newRow("JPEG in several scans: too large") << encoded(big, "JPEG", true) << QSize(512, 512) << false;
    // No reduced decode: read whole or not at all.
    QTest::newRow("PNG: too large") << encoded(big, "PNG") << QSize(512, 512) << false;
    // One byte a pixel, but the smooth scale works on a copy of four: at a limit of 750 the decode
    // at three eighths, its copy and the scaled picture take 3.8 of the budget's 4 MB; at 751 the
    // decode is at four eighths, and its copy of 3 MB takes them over.
    const QImage grey = big.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("grey JPEG from three eighths, its copy within") << encoded(grey, "JPEG") << QSize(750, 750) << true;
    QTest::newRow("grey JPEG from four eighths, its copy over") << encoded(grey, "JPEG") << QSize(751, 751) << false;
}

void tst_Photos::budgetCountsTheReducedDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, limit);
    QFETCH(bool, stored);
    CStorage::setDecodeBudget(1000 * 1000);
    const QString path = fileOf(bytes);
    CStorage store(nullptr, settingsWithLimit(limit));
    const idNameImg ref = store.addImage(path);
    QCOMPARE(ref.id > 0, stored);
    if (stored) {
        QCOMPARE(store.readFailure.kind, PictureFailure::None);
        return;
    }
    QCOMPARE(store.readFailure.kind, PictureFailure::TooLarge);
    QCOMPARE(store.readFailure.size, QSize(2000, 1500));
    QCOMPARE(CStorage::failureMessage(nullptr, path, store.readFailure),
             QStringLiteral("The picture %1 is too large: 2000 x 1500 pixels!").arg(path));
    QVERIFY(!QFileInfo::exists(store.getNamebyID(1, false)));
}

void tst_Photos::storedUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("limit");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("beside"); // stored beside the window, as a large photo is
    QTest::newRow("no orientation recorded") << 0 << QSize(-1, -1) << QSize(80, 40) << false;
    const char* names[] = {"", "1: as taken", "2: mirrored", "3: half a turn", "4: mirrored upside down",
                           "5: mirrored, a quarter turn", "6: a quarter turn clockwise (a phone held upright)",
                           "7: mirrored, three quarters", "8: a quarter turn anticlockwise"};
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::newRow(names[orientation]) << orientation << QSize(-1, -1) << QSize(80, 40) << false;
    // The limit applies to the picture as it stands, though it is decoded lying on its side.
    QTest::newRow("6, scaled into a limit of 30 x 20") << 6 << QSize(30, 20) << QSize(30, 15) << false;
    QTest::newRow("6, beside the window") << 6 << QSize(-1, -1) << QSize(80, 40) << true;
    QTest::newRow("8, scaled into a limit of 30 x 20 beside the window") << 8 << QSize(30, 20) << QSize(30, 15)
                                                                          << true;
}

void tst_Photos::storedUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, limit);
    QFETCH(QSize, stored);
    QFETCH(bool, beside);
    using namespace ZRTest::PictureFiles;
    // Shown 80 x 40 by every viewer; its pixels lie as the camera took them.
    const QString path = fileOf(jpegWithOrientation(fourQuarters(QSize(80, 40)), orientation));

    CStorage store(nullptr, settingsWithLimit(limit));
    idNameImg ref;
    if (beside) {
        CStorage::setBesideWindowPixels(100);
        ref.id = store.storeImageFile(path, store.storedSize());
        QVERIFY(store.isStoring(ref.id));
        store.finishStoring();
    } else {
        ref = store.addImage(path);
    }
    QVERIFY(ref.id > 0);
    QImageReader storedFile(store.getNamebyID(ref.id, false));
    QCOMPARE(storedFile.size(), stored);
    // Upright in its pixels, with no orientation left for a viewer to apply a second time.
    QCOMPARE(storedFile.transformation(), QImageIOHandler::TransformationNone);
    const QString misplaced = quartersDiffer(storedFile.read());
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void tst_Photos::smallFileClaimingAHugePictureIsAnsweredAtOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    using namespace ZRTest::PictureFiles;
    // Each claims a picture within the budget that the reader would allocate and fill whole (and
    // a thumbnail or the store would then scale), with data for a few pixels.
    QTest::newRow("GIF: screen of 9999 x 9999 behind a frame of 10 x 10") << gif(QSize(9999, 9999), QSize(10, 10));
    QTest::newRow("GIF: frame of 9999 x 9999 with one pixel of data") << gif(QSize(9999, 9999), QSize(9999, 9999));
    QTest::newRow("X bitmap of 32767 x 32767") << xbmClaiming(QSize(32767, 32767));
    QTest::newRow("X bitmap of 9000 x 9000") << xbmClaiming(QSize(9000, 9000));
    QTest::newRow("JPEG of 9000 x 9000 holding 16 x 16") << jpegClaiming(QSize(9000, 9000), false);
    QTest::newRow("bitmap of 5000 x 5000 holding 16 bytes") << bitmapClaiming(QSize(5000, 5000), 24, 0, QByteArray(16, '\0'));
    // Its rows from the top down: the claim is as large, and Qt's reader would fill it too.
    QTest::newRow("top-down bitmap of 5000 x 5000 holding 16 bytes")
        << bitmapClaiming(QSize(5000, -5000), 24, 0, QByteArray(16, '\0'));
    QTest::newRow("run-length bitmap of 10000 x 10000 ended at once")
        << bitmapClaiming(QSize(10000, 10000), 8, 1, QByteArray::fromHex("0001"));
}

void tst_Photos::smallFileClaimingAHugePictureIsAnsweredAtOnce()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty() && bytes.size() < 1000);
    const QString path = fileOf(bytes, QStringLiteral("claiming"));
    PictureSize stored;
    stored.box = QSize(4096, 4096);
    stored.upright = true;
    PictureSize thumbnail;
    thumbnail.box = QSize(256, 256);
    thumbnail.enlarge = true;

    QImage target;
    const qint64 cpuBefore = ZRTest::threadCpuMilliseconds();
    qint64 largest = 0;
    PictureFailure whole;
    PictureFailure atLimit;
    PictureFailure asThumbnail;
    bool read = true;
    {
        ZRTest::AllocationWatch watch;
        read = CStorage::readImage(path, &target, nullptr, &whole) || CStorage::readImageSized(path, &target, stored, &atLimit)
               || CStorage::readImageSized(path, &target, thumbnail, &asThumbnail);
        largest = watch.largest();
    }
    const qint64 cpu = ZRTest::threadCpuMilliseconds() - cpuBefore;
    QVERIFY(!read);
    QVERIFY(target.isNull());
    for (const PictureFailure& failure : {whole, atLimit, asThumbnail})
        QCOMPARE(failure.kind, PictureFailure::Damaged);
    QVERIFY2(largest < 100 << 20, qPrintable(QStringLiteral("%1 MB allocated").arg(largest >> 20)));
    QVERIFY2(cpu < 500, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
}

void tst_Photos::photosBeingStoredGoWithTheCollectionLeft()
{
    // Nothing will name them once the collection is left unsaved: the one being written is
    // removed once it is, the one waiting is never read, and neither is told of.
    CStorage::setBesideWindowPixels(100);
    CStorage store(nullptr, settingsWithLimit(QSize(-1, -1)));
    QSignalSpy told(&store, &CStorage::imageStored);
    ZRTest::HeldStoring held;
    QImage photo(80, 40, QImage::Format_RGB32);
    photo.fill(Qt::darkBlue);
    const QString path = dir->path() + QStringLiteral("/photo.jpg");
    QVERIFY(photo.save(path, "JPG"));
    const int first = store.storeImageFile(path, store.storedSize());
    const int second = store.storeImageFile(path, store.storedSize());
    QVERIFY(held.waitTaken(1));
    held.letGo();
    store.Clear();
    QVERIFY(!store.isStoring(first));
    QVERIFY(!store.isStoring(second));
    QCOMPARE(QDir(dir->path() + QStringLiteral("/Coins")).entryList(QDir::Files), QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(told.count(), 0);
}

void tst_Photos::droppedPictureGoesWithItsThumbnail_data()
{
    QTest::addColumn<bool>("besideWindow");
    QTest::addColumn<bool>("stillStoring");
    QTest::newRow("stored at once") << false << false;
    QTest::newRow("stored beside the window") << true << false;
    QTest::newRow("still being stored") << true << true;
}

void tst_Photos::droppedPictureGoesWithItsThumbnail()
{
    // A picture of an edit the person dropped: nothing names it, so neither its file, nor its
    // thumbnail, nor its decoded copy may outlive it.
    QFETCH(bool, besideWindow);
    QFETCH(bool, stillStoring);
    if (besideWindow)
        CStorage::setBesideWindowPixels(100);
    CStorageSettings settings = settingsWithLimit(QSize(-1, -1));
    settings.cacheFolder = dir->path() + QStringLiteral("/cache/");
    settings.cellCount = 4;
    QVERIFY(QDir().mkpath(settings.cacheFolder));
    CStorage store(nullptr, settings);
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    const QString path = dir->path() + QStringLiteral("/photo.jpg");
    QVERIFY(picture.save(path, "JPG"));
    std::unique_ptr<ZRTest::HeldStoring> held(stillStoring ? new ZRTest::HeldStoring : nullptr);
    const int id = store.storeImageFile(path, store.storedSize());
    QVERIFY(id >= 0);
    const QString file = store.getNamebyID(id, false);
    if (stillStoring) {
        QVERIFY(held->waitTaken(1));
        QVERIFY(store.isStoring(id));
        store.removePicture(id);
        held->letGo();
        store.finishStoring();
    } else {
        store.finishStoring();
        QVERIFY(QFile::exists(file));
        QVERIFY(QFile::exists(store.genNamebyID(id)));
        QVERIFY(store.getImage(id)); // held decoded
        store.removePicture(id);
    }
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QDir(settings.cacheFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(store.getImage(id), nullptr);
}

QTEST_MAIN(tst_Photos)
#include "tst_photos.moc"
