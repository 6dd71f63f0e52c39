/*
 * Tests a picture store that hands out numbered ids, writes each added picture as a JPEG named
 * after its id into an images folder, and reads pictures only within a decode budget. It also
 * tests the store's check for files cut short, its pool of cached cells, its Clear and its
 * in-place shrinking of a folder's pictures. The helpers before the test class build pictures and
 * byte streams: a bitmap turned top-down, bytes damaged near their end, and a device that cannot
 * seek. Each test gets a fresh temporary folder with an empty Coins subfolder from init. cleanup
 * restores the static decode budget and the folder's permissions, so a test that lowers either
 * cannot leak into the next.
 */
#include "allocationwatch.h"
#include "fixturesites.h"
#include "permissionsenforced.h"
#include "picturefiles.h"
#include "storage.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

// A uniform picture of one colour, for tests where only its size, its colour or its having been
// written matters.
QImage picture(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Builds the name the store gives an id: the id in lowercase hex, padded with zeros to eight
// digits, so 26 gives img0000001a.jpg, as fileNames_data expects.
QString imgName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

// Encodes with Qt's writer at its default settings into memory, so a format's bytes can be fed to
// the store as if they came from a file.
QByteArray written(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// `bytes` with the byte `fromEnd` places before their end inverted.
QByteArray damagedAt(QByteArray bytes, int fromEnd)
{
    // Counts back from the end, so a fromEnd of 8 on a gzip stream lands on the first byte of its
    // four-byte check sum and 4 on the first byte of its length field. fromEnd must lie between 1
    // and the size.
    const int at = bytes.size() - fromEnd;
    bytes[at] = char(~bytes.at(at));
    return bytes;
}

// A bitmap as some programs write it: its rows from the top down, which its header tells by a
// negative height.
QByteArray topDown(const QByteArray& bmp)
{
    // The offsets are those of the bitmap file and info headers: the pixel data offset at 10, the
    // width at 18, the height at 22 and the bits per pixel at 28.
    const char* head = bmp.constData();
    const int offset = qFromLittleEndian<qint32>(head + 10);
    const int width = qFromLittleEndian<qint32>(head + 18);
    const int height = qFromLittleEndian<qint32>(head + 22);
    // Rows are padded to whole 32-bit words: at 10 pixels of 24 bits, (240 + 31) / 32 * 4 gives 32
    // bytes, 30 of pixels and 2 of padding.
    const int stride = (width * qFromLittleEndian<quint16>(head + 28) + 31) / 32 * 4;
    // Keeps everything before the pixels (headers and any palette) and then flips the sign of the
    // height, which tells readers the rows run from the top.
    QByteArray rows = bmp.left(offset);
    qToLittleEndian<qint32>(-height, rows.data() + 22);
    // A bottom-up file stores its bottom row first, so appending rows from the last stored one
    // back to the first puts the top row first. Any bytes past the pixel rows are dropped.
    for (int row = height - 1; row >= 0; --row)
        rows += bmp.mid(offset + row * stride, stride);
    return rows;
}

// A device that cannot go back, as a pipe or a socket.
class OneWayDevice : public QIODevice
{
public:
    // Opens itself read-only so it can be passed straight to a reader.
    explicit OneWayDevice(const QByteArray& bytes)
        : bytes(bytes)
    {
        open(QIODevice::ReadOnly);
    }
    // Reporting itself as sequential makes QIODevice and the image readers treat it as a stream
    // they cannot seek back in.
    bool isSequential() const override { return true; }
    // Adds what QIODevice has already buffered to what readData has not yet given out, which
    // QIODevice expects of a sequential device.
    qint64 bytesAvailable() const override { return bytes.size() - at + QIODevice::bytesAvailable(); }

protected:
    // Copies up to maxSize bytes from the current position. It returns -1 once everything has been
    // given, which ends the stream for its reader.
    qint64 readData(char* out, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(bytes.size() - at));
        if (count <= 0)
            return -1;
        std::memcpy(out, bytes.constData() + at, size_t(count));
        at += int(count);
        return count;
    }
    // Writing always fails, since the device is opened read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes;
    int at = 0;
};

} // namespace

// Each slot ending in _data fills the rows that QtTest runs through the slot of the same name, so
// one test body checks many inputs.
class tst_Storage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileNames_data();
    void fileNames();
    void uniqueNameWithoutIdGivesNothing();
    void idAllocation_data();
    void idAllocation();
    void counterDoesNotLookBack();
    void idsPastTheIntRangeAreRefused_data();
    void idsPastTheIntRangeAreRefused();
    void scaling_data();
    void scaling();
    void namesOfAddedPictures();
    void unreadableSourceStoresNothing();
    void readOnlyImagesFolderWritesNothing();
    void noImagesFolderWritesNothing();
    void missingImagesFolderIsCreated();
    void oversizedHeaderIsRefused();
    void pictureClaimingMoreThanItsReaderReportsIsRefused_data();
    void pictureClaimingMoreThanItsReaderReportsIsRefused();
    void picturesWithinTheBudgetReadAsBefore_data();
    void picturesWithinTheBudgetReadAsBefore();
    void budgetCountsWhatTheReaderAllocates_data();
    void budgetCountsWhatTheReaderAllocates();
    void pictureCutShort_data();
    void pictureCutShort();
    void getImageWithoutPool();
    void poolServesCachedPictures();
    void clearResetsCounterAndPool();
    void toMaxUpdateImageShrinksOnlyOversized();

private:
    // A cell count of 0 gives a store with no pool, and then getImage answers with one shared
    // picture, as getImageWithoutPool shows.
    CStorageSettings settingsFor(const QString& folder, int cells = 0) const
    {
        CStorageSettings s;
        s.imagesFolder = folder;
        s.cellCount = cells;
        return s;
    }
    // Creates empty files under the store's names, so those ids count as taken. Files the store
    // writes are non-empty, which lets idAllocation tell them apart. A failing QVERIFY here only
    // returns from this helper.
    void touchIds(const QList<int>& ids)
    {
        for (int id : ids) {
            QFile f(imagesFolder + imgName(id));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    // Lists hidden entries and folders too, so any stray or partial file left by a refused write
    // shows up in a comparison.
    QStringList listing() const { return QDir(imagesFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Recreated by init for every test, so files from one test never reach another.
    QTemporaryDir* dir = nullptr;
    // Ends in a slash, so file names are appended to it directly.
    QString imagesFolder;
};

// Timed tests compare CPU time against a few hundred milliseconds, so loading each format's reader
// here keeps that cost out of them.
void tst_Storage::initTestCase()
{
    // The readers of each format are loaded before anything is timed.
    using namespace ZRTest::PictureFiles;
    for (const QByteArray& bytes : {gif(QSize(4, 4), QSize(4, 4)), ZRTest::FixtureSites::photo("JPEG", 8),
                                    iconHoldingPng(QSize(8, 8), ZRTest::FixtureSites::png(Qt::red)),
                                    gzip(svg(QSize(8, 8)))}) {
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImage image;
        // Fails the whole run at once if any of these formats has no reader.
        QVERIFY(CStorage::readImage(&buffer, &image));
    }
}

void tst_Storage::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    imagesFolder = dir->path() + QStringLiteral("/Coins/");
    QVERIFY(QDir().mkpath(imagesFolder));
}

void tst_Storage::cleanup()
{
    // The budget is static and some tests lower it to a million pixels. Without this, the lower
    // budget would carry into later tests.
    CStorage::setDecodeBudget(CStorage::maxDecodedPixels);
    // Write permission is given back before deleting, since a folder left read-only, even by a
    // skipped test, could not be emptied.
    QFile::setPermissions(imagesFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    delete dir;
    dir = nullptr;
}

void tst_Storage::fileNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("first id") << 1 << "img00000001.jpg";
    QTest::newRow("lowercase hex") << 26 << "img0000001a.jpg";
    QTest::newRow("zero") << 0 << "img00000000.jpg";
    // The largest positive int, so the padded hex fills all eight digits.
    QTest::newRow("largest id") << 0x7fffffff << "img7fffffff.jpg";
}

void tst_Storage::fileNames()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    CStorage store(nullptr, settingsFor(imagesFolder));
    QCOMPARE(store.getNamebyID(id, false), imagesFolder + name);
    // With true, only the folder is returned, not the file name.
    QCOMPARE(store.getNamebyID(id, true), imagesFolder);
}

void tst_Storage::uniqueNameWithoutIdGivesNothing()
{
    CStorage store(nullptr, settingsFor(imagesFolder));
    int id = -1;
    // With no id to start from, nothing is returned and the id is left at -1.
    QCOMPARE(store.getUniqueNameID(QStringLiteral("img.jpg"), id), QString());
    QCOMPARE(id, -1);
    id = 3;
    touchIds({3});
    // Starting from 3 while img00000003.jpg exists, it moves on to 4 and returns that file's
    // absolute path.
    QCOMPARE(store.getUniqueNameID(QStringLiteral("img.jpg"), id), QFileInfo(imagesFolder + imgName(4)).absoluteFilePath());
    QCOMPARE(id, 4);
}

void tst_Storage::idAllocation_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<QList<int>>("expected");
    // The third row has 1 and 3 taken, and after Clear the ids found are 2 and then 4, each free
    // file in turn.
    QTest::newRow("empty folder") << QList<int>() << false << QList<int> {1, 2};
    QTest::newRow("ids 1 to 3 taken") << QList<int> {1, 2, 3} << false << QList<int> {4, 5};
    QTest::newRow("gaps after Clear") << QList<int> {1, 3} << true << QList<int> {2, 4};
}

void tst_Storage::idAllocation()
{
    QFETCH(QList<int>, existing);
    QFETCH(bool, clearFirst);
    QFETCH(QList<int>, expected);
    touchIds(existing);
    CStorage store(nullptr, settingsFor(imagesFolder));
    if (clearFirst) {
        // The counter is set far ahead so that the ids handed out afterwards show Clear reset it,
        // not just the constructor.
        store.nextImageId = 40;
        store.Clear();
    }
    for (int want : expected) {
        QImage image = picture(8, 8);
        const idNameImg ref = store.addImage(&image, QString());
        QCOMPARE(ref.id, want);
        // A size above zero shows a real picture was written, not one of the empty files touchIds
        // makes.
        QVERIFY(QFileInfo(imagesFolder + imgName(want)).size() > 0);
    }
    // The counter ends one past the last id handed out.
    QCOMPARE(store.nextImageId, expected.last() + 1);
}

void tst_Storage::counterDoesNotLookBack()
{
    touchIds({1, 2, 3});
    CStorage store(nullptr, settingsFor(imagesFolder));
    QImage image = picture(8, 8);
    // The constructor skips ids 1 to 3, which are taken by files.
    QCOMPARE(store.addImage(&image, QString()).id, 4);
    for (int id : {1, 2, 3})
        QVERIFY(QFile::remove(imagesFolder + imgName(id)));
    // Even with 1 to 3 freed, the next id is 5: the counter only moves forward within a session.
    QCOMPARE(store.addImage(&image, QString()).id, 5);
}

void tst_Storage::idsPastTheIntRangeAreRefused_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<QList<int>>("taken");
    QTest::newRow("last id taken") << 0x7fffffff << QList<int>{0x7fffffff};
    // The bit pattern converted to int is the most negative int on two's complement platforms,
    // like a counter that has run past the top.
    QTest::newRow("counter already wrapped") << int(0x80000000u) << QList<int>();
    QTest::newRow("counter at -2") << -2 << QList<int>();
}

void tst_Storage::idsPastTheIntRangeAreRefused()
{
    QFETCH(int, counter);
    QFETCH(QList<int>, taken);
    touchIds(taken);
    CStorage store(nullptr, settingsFor(imagesFolder));
    store.nextImageId = counter;
    const QStringList before = listing();
    QImage image = picture(8, 8);
    // Each row ends without a usable id, and -1 is returned instead of a name outside the range of
    // the hex names.
    QCOMPARE(store.addImage(&image, QString()).id, -1);
    // The listing is compared, not just counted, so a partial file written before refusing would
    // also fail.
    QCOMPARE(listing(), before);
}

void tst_Storage::scaling_data()
{
    QTest::addColumn<QSize>("limit");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("limitAfter");
    // An unset limit is replaced by 4096 x 4096, and 5000 x 2500 keeps its aspect: 2500 * 4096 /
    // 5000 gives 2048.
    QTest::newRow("unset limit becomes 4096") << QSize(-1, -1) << QSize(5000, 2500) << QSize(4096, 2048) << QSize(4096, 4096);
    QTest::newRow("exactly the limit") << QSize(800, 600) << QSize(800, 600) << QSize(800, 600) << QSize(800, 600);
    // 1000 x 300 in a limit of 500 x 500 becomes 500 wide and 300 / 2 = 150 tall.
    QTest::newRow("one side over") << QSize(500, 500) << QSize(1000, 300) << QSize(500, 150) << QSize(500, 500);
    QTest::newRow("taller than limit") << QSize(500, 500) << QSize(100, 1000) << QSize(50, 500) << QSize(500, 500);
    // In these rows, a limit with a side of zero or below scales nothing and stays as it was. Only
    // -1 x -1 is rewritten.
    QTest::newRow("0 x 0 keeps size") << QSize(0, 0) << QSize(3000, 20) << QSize(3000, 20) << QSize(0, 0);
    QTest::newRow("-1 x 600 keeps size") << QSize(-1, 600) << QSize(900, 900) << QSize(900, 900) << QSize(-1, 600);
}

void tst_Storage::scaling()
{
    QFETCH(QSize, limit);
    QFETCH(QSize, source);
    QFETCH(QSize, stored);
    QFETCH(QSize, limitAfter);
    CStorageSettings s = settingsFor(imagesFolder);
    s.maxImageSize = limit;
    CStorage store(nullptr, s);
    QImage image = picture(source.width(), source.height());
    const idNameImg ref = store.addImage(&image, QString());
    QVERIFY(ref.id > 0);
    QCOMPARE(QImageReader(store.getNamebyID(ref.id, false)).size(), stored);
    // Shows whether the store rewrote its own limit setting while adding.
    QCOMPARE(store.settings.maxImageSize, limitAfter);
    QCOMPARE(image.size(), source); // the caller's picture is not touched
}

void tst_Storage::namesOfAddedPictures()
{
    CStorage store(nullptr, settingsFor(imagesFolder));
    store.nextImageId = 7;
    QImage image = picture(20, 10);
    idNameImg ref = store.addImage(&image, QString());
    QCOMPARE(ref.id, 7);
    // With no name given, the name is the id in decimal.
    QCOMPARE(ref.name, QStringLiteral("7"));
    ref = store.addImage(&image, QStringLiteral("Front side"));
    QCOMPARE(ref.id, 8);
    QCOMPARE(ref.name, QStringLiteral("Front side"));

    const QString source = dir->path() + QStringLiteral("/Photo 1.png");
    QVERIFY(picture(30, 20, Qt::red).save(source, "PNG"));
    ref = store.addImage(source);
    QCOMPARE(ref.id, 9);
    // A picture added from a file takes the file's name without its folder.
    QCOMPARE(ref.name, QStringLiteral("Photo 1.png"));
    QImageReader reader(store.getNamebyID(9, false));
    // Reads the format from the bytes, not the .jpg suffix, so the check shows the PNG source was
    // written out as JPEG.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(30, 20));
}

void tst_Storage::unreadableSourceStoresNothing()
{
    CStorage store(nullptr, settingsFor(imagesFolder));
    const QString junk = dir->path() + QStringLiteral("/notes.png");
    {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    }
    idNameImg ref = store.addImage(junk);
    QCOMPARE(ref.id, -1);
    // A failed read still answers with the source file's name, but with no id.
    QCOMPARE(ref.name, QStringLiteral("notes.png"));
    ref = store.addImage(dir->path() + QStringLiteral("/missing.jpg"));
    QCOMPARE(ref.id, -1);
    QImage null;
    ref = store.addImage(&null, QStringLiteral("x"));
    QCOMPARE(ref.id, -1);
    // A null picture gives neither an id nor a name, even though "x" was passed.
    QCOMPARE(ref.name, QString());
    QCOMPARE(store.addImage(nullptr, QString()).id, -1);
    // Failures use up no ids and leave nothing in the folder.
    QCOMPARE(store.nextImageId, 1);
    QVERIFY(listing().isEmpty());
}

void tst_Storage::readOnlyImagesFolderWritesNothing()
{
    touchIds({1});
    CStorage store(nullptr, settingsFor(imagesFolder));
    QImage image = picture(64, 64);
    {
        QVERIFY(QFile::setPermissions(imagesFolder, QFile::ReadOwner | QFile::ExeOwner));
        ZRTest::PermissionsEnforced enforced;
        // Skips where the read-only setting does not keep this user from writing, since the test
        // would then prove nothing.
        if (!enforced.active())
            QSKIP("cannot make a folder read-only for this user");
        const idNameImg ref = store.addImage(&image, QStringLiteral("x"));
        QCOMPARE(ref.id, -1);
        // No name is given either, not even the decimal id the picture would have had.
        QCOMPARE(store.addImage(&image, QString()).name, QString()); // no name from an unused id
        QCOMPARE(store.nextImageId, 1);
    }
    // Only the file touched before remains.
    QCOMPARE(listing(), QStringList() << imgName(1));
    // The id was not used up: once the folder is writable the same id is handed out.
    QVERIFY(QFile::setPermissions(imagesFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The answer is 2, not 3: id 1 is taken by the touched file, and the refused writes used up
    // none.
    QCOMPARE(store.addImage(&image, QStringLiteral("x")).id, 2);
}

void tst_Storage::noImagesFolderWritesNothing()
{
    // An empty folder setting must not mean "the current folder".
    const QString previous = QDir::currentPath();
    // The current folder is moved into the images folder, so a write against an empty path would
    // land where listing looks.
    QVERIFY(QDir::setCurrent(imagesFolder));
    CStorage store(nullptr, settingsFor(QString()));
    QImage image = picture(8, 8);
    const int id = store.addImage(&image, QString()).id;
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the current folder changed.
    QDir::setCurrent(previous);
    QCOMPARE(id, -1);
    QVERIFY(listing().isEmpty());
}

void tst_Storage::missingImagesFolderIsCreated()
{
    const QString folder = dir->path() + QStringLiteral("/Stamps/");
    CStorage store(nullptr, settingsFor(folder));
    QImage image = picture(8, 8);
    // The folder is missing at the start and the store creates it when it writes.
    QCOMPARE(store.addImage(&image, QString()).id, 1);
    QVERIFY(QFile::exists(folder + imgName(1)));
}

void tst_Storage::oversizedHeaderIsRefused()
{
    // A tiny JPEG whose frame header claims 12000 x 12000: the decoder would allocate 576 MB and
    // fill the missing data with grey instead of failing.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture(8, 8).save(&buffer, "JPG"));
    }
    // The start of a baseline frame header. After the marker come two bytes of length, one of
    // precision, then the height and the width as big-endian 16-bit values, at +5 and +7.
    const int sof = jpeg.indexOf("\xff\xc0");
    QVERIFY(sof > 0);
    for (int at : {sof + 5, sof + 7}) {
        jpeg[at] = char(12000 >> 8);
        jpeg[at + 1] = char(12000 & 0xff);
    }
    QBuffer probe(&jpeg);
    // Qt's reader reports the claimed size from the header alone, so the store has to refuse
    // before decoding.
    QCOMPARE(QImageReader(&probe).size(), QSize(12000, 12000));

    const QString path = dir->path() + QStringLiteral("/huge.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(jpeg);
    f.close();
    CStorage store(nullptr, settingsFor(imagesFolder));
    QCOMPARE(store.addImage(path).id, -1);
    // Put under id 5's name, the same file is then refused by getImage, and by the static
    // readImage below.
    QVERIFY(QFile::copy(path, imagesFolder + imgName(5)));
    QCOMPARE(store.getImage(5), nullptr);
    QImage target;
    QVERIFY(!CStorage::readImage(path, &target));
}

void tst_Storage::pictureClaimingMoreThanItsReaderReportsIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    using namespace ZRTest::PictureFiles;
    // Each reader reports a size within the budget and would allocate more than it allows: a GIF
    // is painted onto its logical screen, a JPEG in several scans keeps every coefficient, a 16-bit
    // PNG takes 8 bytes a pixel, an icon holds what its directory does not say, a compressed SVG
    // is inflated whole before its size is known. The inflated document counts only where the
    // stream ends as gzip says, with its check sum and length, as Qt's own reader takes it.
    QTest::newRow("GIF: screen of 11308 x 18220 behind a frame of 11308 x 192")
        << gif(QSize(11308, 18220), QSize(11308, 192));
    QTest::newRow("GIF: screen of 16000 x 16000") << gif(QSize(16000, 16000), QSize(11308, 192));
    QTest::newRow("GIF: screen of 11308 x 23000") << gif(QSize(11308, 23000), QSize(11308, 192));
    QTest::newRow("GIF: frame of 9000 x 9000 restored after it") << gif(QSize(9000, 9000), QSize(9000, 9000), QPoint(), 3);
    QTest::newRow("JPEG of 9000 x 9000 in several scans") << jpegClaiming(QSize(9000, 9000), true);
    QTest::newRow("JPEG of 9000 x 9000, first scan of one component") << jpegWithPartialFirstScan(QSize(9000, 9000));
    QTest::newRow("PNG of 9000 x 9000, 16 bits a channel") << pngClaiming(QSize(9000, 9000), 16);
    QTest::newRow("icon of 16 x 16 holding a PNG of 20000 x 20000")
        << iconHoldingPng(QSize(16, 16), pngClaiming(QSize(20000, 20000), 8));
    QTest::newRow("icon whose PNG claims 2 GB") << iconHoldingPng(QSize(16, 16), ZRTest::FixtureSites::png(Qt::red), 0x7ffffff0);
    // Two billion pixels a side: no number holds the bytes of that picture.
    QByteArray sides = ZRTest::FixtureSites::png(Qt::red);
    // The eight bytes at offset 16 of a PNG are the width and height in its IHDR chunk, after the
    // eight-byte signature and the chunk's length and type.
    sides.replace(16, 8, QByteArray("\x76\x76\x76\x76\x76\x76\x76\x76", 8));
    QTest::newRow("icon holding a PNG of two billion pixels a side") << iconHoldingPng(QSize(0, 0), sides);
    // 64 << 20 is 67,108,864 bytes of document, out of a compressed file far smaller.
    QTest::newRow("compressed SVG inflating to 64 MB") << gzip(svg(QSize(100, 100), 64 << 20));
    // The stream ends in the check sum of the document, then its length, four bytes each.
    const QByteArray compressed = gzip(svg(QSize(100, 100)));
    // Damages the first byte of the check sum in the gzip trailer.
    QTest::newRow("compressed SVG, check sum damaged") << damagedAt(compressed, 8);
    // Damages the first byte of the length field, the last four bytes of the stream.
    QTest::newRow("compressed SVG, length field damaged") << damagedAt(compressed, 4);
}

void tst_Storage::pictureClaimingMoreThanItsReaderReportsIsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const QString path = dir->path() + QStringLiteral("/claiming");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    // Filled beforehand, so the comparison below shows a refused read leaves the target untouched.
    QImage target = picture(2, 2);
    const qint64 cpuBefore = ZRTest::threadCpuMilliseconds();
    bool read = true;
    qint64 largest = 0;
    {
        // The watch spans only the read, so the largest allocation it records is the reader's.
        ZRTest::AllocationWatch watch;
        read = CStorage::readImage(path, &target);
        largest = watch.largest();
    }
    const qint64 cpu = ZRTest::threadCpuMilliseconds() - cpuBefore;
    QVERIFY(!read);
    QCOMPARE(target, picture(2, 2));
    // 32 << 20 is 32 MB, far below what any of these claims would take if filled.
    QVERIFY2(largest < 32 << 20, qPrintable(QStringLiteral("%1 MB allocated").arg(largest >> 20)));
    QVERIFY2(cpu < 100, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reading never changes the source file.
    QCOMPARE(file.readAll(), bytes);
}

void tst_Storage::picturesWithinTheBudgetReadAsBefore_data()
{
    QTest::addColumn<QByteArray>("bytes");
    using namespace ZRTest::PictureFiles;
    using ZRTest::FixtureSites;
    const QImage small = QImage::fromData(FixtureSites::photo("PNG", 24));
    // The fixture comes from the folder named by ZR_TESTDATA_DIR. On failure the message gives the
    // path that was tried.
    QFile restarts(qEnvironmentVariable("ZR_TESTDATA_DIR") + QStringLiteral("/core/restart-markers.jpg"));
    QVERIFY2(restarts.open(QIODevice::ReadOnly), qPrintable(restarts.fileName()));

    QTest::newRow("PNG") << FixtureSites::photo("PNG");
    QTest::newRow("PNG with bytes after its end") << FixtureSites::photo("PNG") + "trailing";
    QTest::newRow("PNG of 16 bits a channel") << png16(QSize(40, 30));
    QTest::newRow("JPEG") << FixtureSites::photo("JPEG");
    QTest::newRow("JPEG in several scans") << FixtureSites::photo("JPEG", 64, true);
    QTest::newRow("JPEG with restart markers") << restarts.readAll();
    // Other encoders than Qt's write the Huffman tables before the frame header.
    QTest::newRow("JPEG with its tables before its frame") << jpegWithTablesFirst(false);
    QTest::newRow("JPEG in several scans, tables before its frame") << jpegWithTablesFirst(true);
    QTest::newRow("grey JPEG") << written(small.convertToFormat(QImage::Format_Grayscale8), "JPEG");
    QTest::newRow("GIF") << gif(QSize(64, 48), QSize(64, 48));
    QTest::newRow("GIF with a frame inside its screen") << gif(QSize(64, 48), QSize(10, 10), QPoint(5, 5));
    QTest::newRow("GIF without a screen") << gif(QSize(0, 0), QSize(20, 10), QPoint(3, 4));
    QTest::newRow("animated GIF, frames restored") << gif(QSize(64, 48), QSize(30, 20), QPoint(2, 2), 3, 4);
    // A few kilobytes of codes painting most of a screen of 5 million pixels.
    QTest::newRow("GIF of one colour over most of 2500 x 2000")
        << gifOfOneColour(QSize(2500, 2000), QSize(2400, 1900), QPoint(50, 50));
    // Each format is written by Qt's own writer from the same small photo.
    for (const char* format : {"BMP", "PPM", "PGM", "PBM", "XBM", "XPM", "ICO"})
        QTest::newRow(format) << written(small, format);
    // Its height negative: Qt's reader reports it so, and reads the picture upright.
    QTest::newRow("BMP written top-down") << topDown(written(small, "BMP"));
    QTest::newRow("BMP of 8 bits written top-down")
        << topDown(written(small.convertToFormat(QImage::Format_Indexed8), "BMP"));
    // Past the pixels a claim may leave unbacked, where its data is weighed against its header.
    const QByteArray large = written(small.scaled(2500, 2000), "BMP");
    QTest::newRow("BMP of 2500 x 2000, 24 bits") << large;
    QTest::newRow("BMP of 2500 x 2000, 24 bits, top-down") << topDown(large);
    // Its directory says 0: the size is the bitmap's own.
    QTest::newRow("ICO of 256 x 256") << written(small.scaled(256, 256), "ICO");
    QTest::newRow("icon holding a PNG") << iconHoldingPng(QSize(8, 8), FixtureSites::png(Qt::red));
    QTest::newRow("SVG") << svg(QSize(40, 30));
    QTest::newRow("compressed SVG") << gzip(svg(QSize(40, 30), 5000));
}

void tst_Storage::picturesWithinTheBudgetReadAsBefore()
{
    QFETCH(QByteArray, bytes);
    QBuffer plain(&bytes);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    // What Qt's reader makes of the bytes is the standard: the store must return exactly that
    // picture from a buffer, a one-way device and a file.
    const QImage expected = QImageReader(&plain).read();
    QVERIFY(!expected.isNull());

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImage image;
    QVERIFY(CStorage::readImage(&buffer, &image));
    QCOMPARE(image, expected);
    // From a device that cannot go back, at least what Qt's own reader makes of it there.
    OneWayDevice oneWay(bytes);
    const QImage expectedOneWay = QImageReader(&oneWay).read();
    // Some readers cannot work from a device that cannot seek back. There only what Qt's reader
    // manages is required, and nothing is checked where it returns nothing.
    if (!expectedOneWay.isNull()) {
        OneWayDevice again(bytes);
        QImage imageOneWay;
        QVERIFY(CStorage::readImage(&again, &imageOneWay));
        QCOMPARE(imageOneWay, expectedOneWay);
    }

    const QString path = dir->path() + QStringLiteral("/picture");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QImage fromFile;
    QVERIFY(CStorage::readImage(path, &fromFile));
    QCOMPARE(fromFile, expected);
}

void tst_Storage::budgetCountsWhatTheReaderAllocates_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    using namespace ZRTest::PictureFiles;
    // With a budget of a million pixels of 4 bytes.
    QTest::newRow("GIF screen at the budget") << gif(QSize(1000, 1000), QSize(10, 10)) << true;
    // 1000 x 1001 is 1,001,000 pixels, one row past the budget of 1,000,000.
    QTest::newRow("GIF screen a row over") << gif(QSize(1000, 1001), QSize(10, 10)) << false;
    // The frame and its restored copy are counted together: 2 * 700 * 700 is 980,000 pixels,
    // within the budget, while 2 * 710 * 710 is 1,008,200, over it.
    QTest::newRow("GIF frame restored, both within") << gif(QSize(700, 700), QSize(700, 700), QPoint(), 3) << true;
    QTest::newRow("GIF frame restored, together over") << gif(QSize(710, 710), QSize(710, 710), QPoint(), 3) << false;
    QTest::newRow("GIF second frame over") << gif(QSize(100, 100), QSize(1001, 1000), QPoint(), 0, 2) << false;
    // Each frame is checked as a picture of its own, whichever of them is the large one.
    QTest::newRow("GIF small frame, then one over")
        << gifOfFrames(QSize(100, 100), {QSize(10, 10), QSize(1001, 1000)}) << false;
    QTest::newRow("GIF frame over, then a small one")
        << gifOfFrames(QSize(100, 100), {QSize(1001, 1000), QSize(10, 10)}) << false;
    QTest::newRow("GIF small frame, then one at the budget")
        << gifOfFrames(QSize(100, 100), {QSize(10, 10), QSize(1000, 1000)}) << true;
    QTest::newRow("JPEG of one scan at the budget") << jpegClaiming(QSize(1000, 1000), false) << true;
    QTest::newRow("JPEG of one scan a row over") << jpegClaiming(QSize(1000, 1001), false) << false;
    // One byte a pixel: a row over the area is still far within the bytes.
    QTest::newRow("grey JPEG at the budget") << greyJpegClaiming(QSize(1000, 1000)) << true;
    // One byte a pixel makes 1,001,000 bytes, well within 4,000,000, yet the row is refused
    // because the area is over.
    QTest::newRow("grey JPEG a row over") << greyJpegClaiming(QSize(1000, 1001)) << false;
    QTest::newRow("JPEG of several scans, coefficients over") << jpegClaiming(QSize(1000, 1000), true) << false;
    QTest::newRow("JPEG of several scans within") << jpegClaiming(QSize(600, 600), true) << true;
    QTest::newRow("PNG of 8 bits at the budget") << ZRTest::FixtureSites::png(Qt::red, 1000) << true;
    // At 8 bytes a pixel, 700 * 700 is 3,920,000 bytes, within the 4,000,000 of the budget, while
    // 710 * 710 is 4,032,800, over it.
    QTest::newRow("PNG of 16 bits within") << png16(QSize(700, 700)) << true;
    QTest::newRow("PNG of 16 bits over") << png16(QSize(710, 710)) << false;
}

void tst_Storage::budgetCountsWhatTheReaderAllocates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    // Lowered only for this test; cleanup restores the default.
    CStorage::setDecodeBudget(1000 * 1000);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImage image;
    QCOMPARE(CStorage::readImage(&buffer, &image), read);
    // The picture is left null exactly when the read is refused.
    QCOMPARE(image.isNull(), !read);
}

void tst_Storage::pictureCutShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cut");
    using ZRTest::FixtureSites;
    const QByteArray jpeg = FixtureSites::photo("JPEG");
    const QByteArray progressive = FixtureSites::photo("JPEG", 64, true);
    const QByteArray png = FixtureSites::photo("PNG");
    // A camera's picture carries a small one in a header segment, end marker and all.
    const QByteArray thumbnail = FixtureSites::photo("JPEG", 8);
    // An Exif header segment holding a whole small JPEG, with its own end marker, so a check that
    // stopped at the first end marker would call the picture whole too early.
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + thumbnail;
    // The segment goes right after the two-byte start marker. Its big-endian length counts the two
    // length bytes themselves, hence + 2.
    QByteArray withThumbnail = jpeg.left(2) + QByteArray("\xFF\xE1") + char((app1.size() + 2) >> 8)
                               + char((app1.size() + 2) & 0xFF) + app1 + jpeg.mid(2);
    // Both fixtures must end in their own end markers, or the rows that cut them would prove
    // nothing.
    QVERIFY(jpeg.endsWith("\xFF\xD9") && png.endsWith(QByteArray("IEND\xAE\x42\x60\x82")));
    // Cameras and many encoders put restart markers into the coded data, Qt's writer never does:
    // written by libjpeg with a restart after every 16 x 16 block, stuffed FF 00 bytes after some.
    QFile restartFile(qEnvironmentVariable("ZR_TESTDATA_DIR") + QStringLiteral("/core/restart-markers.jpg"));
    QVERIFY2(restartFile.open(QIODevice::ReadOnly), qPrintable(restartFile.fileName()));
    const QByteArray restarts = restartFile.readAll();
    // A restart marker must come after the start of scan, which shows the markers lie inside the
    // coded data.
    QVERIFY(restarts.indexOf("\xFF\xD0") > restarts.indexOf("\xFF\xDA"));

    QTest::newRow("whole JPEG") << jpeg << false;
    QTest::newRow("whole JPEG of several scans") << progressive << false;
    QTest::newRow("whole JPEG with a thumbnail") << withThumbnail << false;
    QTest::newRow("whole JPEG with restart markers") << restarts << false;
    QTest::newRow("JPEG with bytes after its end") << jpeg + QByteArray(300, '\0') << false;
    QTest::newRow("half a JPEG") << jpeg.left(jpeg.size() / 2) << true;
    QTest::newRow("half a JPEG of several scans") << progressive.left(progressive.size() / 2) << true;
    QTest::newRow("half a JPEG with restart markers") << restarts.left(restarts.size() / 2) << true;
    // Cuts off half the main picture's length from the end, so the thumbnail and its end marker
    // stay and the main data is cut.
    QTest::newRow("JPEG with a thumbnail, cut after it")
        << withThumbnail.left(withThumbnail.size() - jpeg.size() / 2) << true;
    // Drops just the two-byte end marker.
    QTest::newRow("JPEG without its end marker") << jpeg.left(jpeg.size() - 2) << true;
    // Keeps only the headers, up to the start of scan.
    QTest::newRow("JPEG headers only") << jpeg.left(jpeg.indexOf("\xFF\xDA")) << true;
    QTest::newRow("whole PNG") << png << false;
    QTest::newRow("PNG with bytes after its end") << png + "trailing" << false;
    QTest::newRow("PNG cut inside its data") << png.left(png.size() / 2) << true;
    // An end chunk has no data, so its length, type and check sum are 12 bytes, and removing them
    // leaves a file without one.
    QTest::newRow("PNG without its end chunk") << png.left(png.size() - 12) << true;
    QTest::newRow("PNG with its end chunk cut") << png.left(png.size() - 2) << true;
    // Not for this check to judge: the decoder refuses them.
    QTest::newRow("web page") << QByteArray("<html><body>Sign in</body></html>") << false;
    // Empty input is not judged cut short.
    QTest::newRow("nothing") << QByteArray() << false;
}

void tst_Storage::pictureCutShort()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cut);
    QCOMPARE(CStorage::pictureCutShort(bytes), cut);
}

void tst_Storage::getImageWithoutPool()
{
    CStorage store(nullptr, settingsFor(imagesFolder));
    QImage red = picture(10, 10, Qt::red);
    QImage blue = picture(20, 10, Qt::blue);
    QCOMPARE(store.addImage(&red, QString()).id, 1);
    QCOMPARE(store.addImage(&blue, QString()).id, 2);
    // A negative id, and an id with no file, both give a null pointer.
    QCOMPARE(store.getImage(-3), nullptr);
    QCOMPARE(store.getImage(9), nullptr);
    QImage* first = store.getImage(1);
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(10, 10));
    QImage* second = store.getImage(2);
    // With no pool, each call hands back the same picture, refilled with the last one read, so an
    // earlier pointer shows the later picture.
    QCOMPARE(second, first);
    QCOMPARE(first->size(), QSize(20, 10));
}

void tst_Storage::poolServesCachedPictures()
{
    CStorage store(nullptr, settingsFor(imagesFolder, 2));
    QImage red = picture(10, 10, Qt::red);
    QCOMPARE(store.addImage(&red, QString()).id, 1);
    // Adding a picture puts it in the first cell, at age 0.
    QCOMPARE(store.cells.at(0)->id, 1);
    QCOMPARE(store.cells.at(0)->age, 0);
    // With its file removed, the picture still comes from its cell, which shows the cell was
    // filled on adding.
    QVERIFY(QFile::remove(store.getNamebyID(1, false)));
    QImage* cached = store.getImage(1);
    QVERIFY(cached);
    QCOMPARE(cached->size(), QSize(10, 10));
    // The cached picture is the cell's own, not the shared working picture.
    QVERIFY(cached != store.workImage);

    QImage green = picture(4, 4, Qt::green);
    QCOMPARE(store.addToCache(&green, 8), 1); // the empty cell is the oldest
    idNameImg ref;
    ref.id = 8;
    // The same id, passed inside an idNameImg, lands again in the cell it already holds rather
    // than taking another.
    QCOMPARE(store.addToCache(&green, ref), 1); // a held id keeps its cell
    // An id of -1 gets no cell.
    QCOMPARE(store.addToCache(&green, -1), -1);
    QCOMPARE(store.getImage(8)->pixelColor(0, 0), QColor(Qt::green));

    CStorage noPool(nullptr, settingsFor(imagesFolder));
    // A store without cells caches nothing and answers -1.
    QCOMPARE(noPool.addToCache(&green, 3), -1);
}

void tst_Storage::clearResetsCounterAndPool()
{
    CStorage store(nullptr, settingsFor(imagesFolder, 2));
    QImage red = picture(10, 10, Qt::red);
    store.addImage(&red, QString());
    store.thumbNames.insert(0, QStringLiteral("kept"));
    QImage* cellImage = store.cells.at(0)->image;
    // Clear puts the counter back to 1 and empties every cell, giving each the id -1 and the age
    // 0x4000.
    store.Clear();
    QCOMPARE(store.nextImageId, 1);
    for (const CStorageImage32Cell* cell : qAsConst(store.cells)) {
        QCOMPARE(cell->id, -1);
        QCOMPARE(cell->age, 0x4000);
    }
    // Cells keep their picture objects through Clear, and thumbNames and the settings are left as
    // they were.
    QCOMPARE(store.cells.at(0)->image, cellImage);
    QCOMPARE(store.thumbNames.value(0), QStringLiteral("kept"));
    QCOMPARE(store.settings.imagesFolder, imagesFolder);
}

void tst_Storage::toMaxUpdateImageShrinksOnlyOversized()
{
    const QString folder = dir->path() + QStringLiteral("/scan");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    QVERIFY(picture(400, 100).save(folder + QStringLiteral("/big.png"), "PNG"));
    QVERIFY(picture(50, 50).save(folder + QStringLiteral("/small.jpg"), "JPG"));
    QVERIFY(picture(400, 100).save(folder + QStringLiteral("/sub/nested.png"), "PNG"));
    {
        QFile f(folder + QStringLiteral("/readme.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    QFile small(folder + QStringLiteral("/small.jpg"));
    QVERIFY(small.open(QIODevice::ReadOnly));
    const QByteArray smallBefore = small.readAll();
    small.close();

    CStorage store(nullptr, settingsFor(imagesFolder));
    // Only big.png is over the 200 x 200 limit. It is rewritten in place as a PNG at 200 x 50,
    // keeping its aspect.
    store.toMaxUpdateImage(folder, QSize(200, 200));
    QImageReader big(folder + QStringLiteral("/big.png"));
    big.setDecideFormatFromContent(true);
    QCOMPARE(big.format(), QByteArray("png"));
    QCOMPARE(big.size(), QSize(200, 50));
    QVERIFY(small.open(QIODevice::ReadOnly));
    // A picture within the limit is left byte for byte, not written again.
    QCOMPARE(small.readAll(), smallBefore);
    // The subfolder is not entered, so nested.png keeps its size.
    QCOMPARE(QImageReader(folder + QStringLiteral("/sub/nested.png")).size(), QSize(400, 100));
    // Files that are not pictures keep their four bytes.
    QCOMPARE(QFileInfo(folder + QStringLiteral("/readme.txt")).size(), 4);
}

QTEST_MAIN(tst_Storage)
#include "tst_storage.moc"
