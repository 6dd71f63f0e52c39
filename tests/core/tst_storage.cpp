#include "fixturesites.h"
#include "permissionsenforced.h"
#include "storage.h"

#include <QImageReader>
#include <QtTest>

namespace {

QImage picture(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QString imgName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}

} // namespace

class tst_Storage : public QObject
{
    Q_OBJECT
private slots:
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
    void pictureCutShort_data();
    void pictureCutShort();
    void getImageWithoutPool();
    void poolServesCachedPictures();
    void clearResetsCounterAndPool();
    void toMaxUpdateImageShrinksOnlyOversized();

private:
    CStorageSettings settingsFor(const QString& folder, int cells = 0) const
    {
        CStorageSettings s;
        s.imagesFolder = folder;
        s.cellCount = cells;
        return s;
    }
    void touchIds(const QList<int>& ids)
    {
        for (int id : ids) {
            QFile f(imagesFolder + imgName(id));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    QStringList listing() const { return QDir(imagesFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir* dir = nullptr;
    QString imagesFolder;
};

void tst_Storage::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    imagesFolder = dir->path() + QStringLiteral("/Coins/");
    QVERIFY(QDir().mkpath(imagesFolder));
}

void tst_Storage::cleanup()
{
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
    QTest::newRow("largest id") << 0x7fffffff << "img7fffffff.jpg";
}

void tst_Storage::fileNames()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    CStorage store(nullptr, settingsFor(imagesFolder));
    QCOMPARE(store.getNamebyID(id, false), imagesFolder + name);
    QCOMPARE(store.getNamebyID(id, true), imagesFolder);
}

void tst_Storage::uniqueNameWithoutIdGivesNothing()
{
    CStorage store(nullptr, settingsFor(imagesFolder));
    int id = -1;
    QCOMPARE(store.getUniqueNameID(QStringLiteral("img.jpg"), id), QString());
    QCOMPARE(id, -1);
    id = 3;
    touchIds({3});
    QCOMPARE(store.getUniqueNameID(QStringLiteral("img.jpg"), id), QFileInfo(imagesFolder + imgName(4)).absoluteFilePath());
    QCOMPARE(id, 4);
}

void tst_Storage::idAllocation_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<QList<int>>("expected");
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
        store.nextImageId = 40;
        store.Clear();
    }
    for (int want : expected) {
        QImage image = picture(8, 8);
        const idNameImg ref = store.addImage(&image, QString());
        QCOMPARE(ref.id, want);
        QVERIFY(QFileInfo(imagesFolder + imgName(want)).size() > 0);
    }
    QCOMPARE(store.nextImageId, expected.last() + 1);
}

void tst_Storage::counterDoesNotLookBack()
{
    touchIds({1, 2, 3});
    CStorage store(nullptr, settingsFor(imagesFolder));
    QImage image = picture(8, 8);
    QCOMPARE(store.addImage(&image, QString()).id, 4);
    for (int id : {1, 2, 3})
        QVERIFY(QFile::remove(imagesFolder + imgName(id)));
    QCOMPARE(store.addImage(&image, QString()).id, 5);
}

void tst_Storage::idsPastTheIntRangeAreRefused_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<QList<int>>("taken");
    QTest::newRow("last id taken") << 0x7fffffff << QList<int>{0x7fffffff};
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
    QCOMPARE(store.addImage(&image, QString()).id, -1);
    QCOMPARE(listing(), before);
}

void tst_Storage::scaling_data()
{
    QTest::addColumn<QSize>("limit");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("limitAfter");
    QTest::newRow("unset limit becomes 4096") << QSize(-1, -1) << QSize(5000, 2500) << QSize(4096, 2048) << QSize(4096, 4096);
    QTest::newRow("exactly the limit") << QSize(800, 600) << QSize(800, 600) << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("one side over") << QSize(500, 500) << QSize(1000, 300) << QSize(500, 150) << QSize(500, 500);
    QTest::newRow("taller than limit") << QSize(500, 500) << QSize(100, 1000) << QSize(50, 500) << QSize(500, 500);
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
    QCOMPARE(ref.name, QStringLiteral("7"));
    ref = store.addImage(&image, QStringLiteral("Front side"));
    QCOMPARE(ref.id, 8);
    QCOMPARE(ref.name, QStringLiteral("Front side"));

    const QString source = dir->path() + QStringLiteral("/Photo 1.png");
    QVERIFY(picture(30, 20, Qt::red).save(source, "PNG"));
    ref = store.addImage(source);
    QCOMPARE(ref.id, 9);
    QCOMPARE(ref.name, QStringLiteral("Photo 1.png"));
    QImageReader reader(store.getNamebyID(9, false));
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
    QCOMPARE(ref.name, QStringLiteral("notes.png"));
    ref = store.addImage(dir->path() + QStringLiteral("/missing.jpg"));
    QCOMPARE(ref.id, -1);
    QImage null;
    ref = store.addImage(&null, QStringLiteral("x"));
    QCOMPARE(ref.id, -1);
    QCOMPARE(ref.name, QString());
    QCOMPARE(store.addImage(nullptr, QString()).id, -1);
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
        if (!enforced.active())
            QSKIP("cannot make a folder read-only for this user");
        const idNameImg ref = store.addImage(&image, QStringLiteral("x"));
        QCOMPARE(ref.id, -1);
        QCOMPARE(store.addImage(&image, QString()).name, QString()); // no name from an unused id
        QCOMPARE(store.nextImageId, 1);
    }
    QCOMPARE(listing(), QStringList() << imgName(1));
    // The id was not used up: once the folder is writable the same id is handed out.
    QVERIFY(QFile::setPermissions(imagesFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(store.addImage(&image, QStringLiteral("x")).id, 2);
}

void tst_Storage::noImagesFolderWritesNothing()
{
    // An empty folder setting must not mean "the current folder".
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(imagesFolder));
    CStorage store(nullptr, settingsFor(QString()));
    QImage image = picture(8, 8);
    const int id = store.addImage(&image, QString()).id;
    QDir::setCurrent(previous);
    QCOMPARE(id, -1);
    QVERIFY(listing().isEmpty());
}

void tst_Storage::missingImagesFolderIsCreated()
{
    const QString folder = dir->path() + QStringLiteral("/Stamps/");
    CStorage store(nullptr, settingsFor(folder));
    QImage image = picture(8, 8);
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
    const int sof = jpeg.indexOf("\xff\xc0");
    QVERIFY(sof > 0);
    for (int at : {sof + 5, sof + 7}) {
        jpeg[at] = char(12000 >> 8);
        jpeg[at + 1] = char(12000 & 0xff);
    }
    QBuffer probe(&jpeg);
    QCOMPARE(QImageReader(&probe).size(), QSize(12000, 12000));

    const QString path = dir->path() + QStringLiteral("/huge.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(jpeg);
    f.close();
    CStorage store(nullptr, settingsFor(imagesFolder));
    QCOMPARE(store.addImage(path).id, -1);
    QVERIFY(QFile::copy(path, imagesFolder + imgName(5)));
    QCOMPARE(store.getImage(5), nullptr);
    QImage target;
    QVERIFY(!CStorage::readImage(path, &target));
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
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + thumbnail;
    QByteArray withThumbnail = jpeg.left(2) + QByteArray("\xFF\xE1") + char((app1.size() + 2) >> 8)
                               + char((app1.size() + 2) & 0xFF) + app1 + jpeg.mid(2);
    QVERIFY(jpeg.endsWith("\xFF\xD9") && png.endsWith(QByteArray("IEND\xAE\x42\x60\x82")));
    // Cameras and many encoders put restart markers into the coded data, Qt's writer never does:
    // written by libjpeg with a restart after every 16 x 16 block, stuffed FF 00 bytes after some.
    QFile restartFile(qEnvironmentVariable("ZR_TESTDATA_DIR") + QStringLiteral("/core/restart-markers.jpg"));
    QVERIFY2(restartFile.open(QIODevice::ReadOnly), qPrintable(restartFile.fileName()));
    const QByteArray restarts = restartFile.readAll();
    QVERIFY(restarts.indexOf("\xFF\xD0") > restarts.indexOf("\xFF\xDA"));

    QTest::newRow("whole JPEG") << jpeg << false;
    QTest::newRow("whole JPEG of several scans") << progressive << false;
    QTest::newRow("whole JPEG with a thumbnail") << withThumbnail << false;
    QTest::newRow("whole JPEG with restart markers") << restarts << false;
    QTest::newRow("JPEG with bytes after its end") << jpeg + QByteArray(300, '\0') << false;
    QTest::newRow("half a JPEG") << jpeg.left(jpeg.size() / 2) << true;
    QTest::newRow("half a JPEG of several scans") << progressive.left(progressive.size() / 2) << true;
    QTest::newRow("half a JPEG with restart markers") << restarts.left(restarts.size() / 2) << true;
    QTest::newRow("JPEG with a thumbnail, cut after it")
        << withThumbnail.left(withThumbnail.size() - jpeg.size() / 2) << true;
    QTest::newRow("JPEG without its end marker") << jpeg.left(jpeg.size() - 2) << true;
    QTest::newRow("JPEG headers only") << jpeg.left(jpeg.indexOf("\xFF\xDA")) << true;
    QTest::newRow("whole PNG") << png << false;
    QTest::newRow("PNG with bytes after its end") << png + "trailing" << false;
    QTest::newRow("PNG cut inside its data") << png.left(png.size() / 2) << true;
    QTest::newRow("PNG without its end chunk") << png.left(png.size() - 12) << true;
    QTest::newRow("PNG with its end chunk cut") << png.left(png.size() - 2) << true;
    // Not for this check to judge: the decoder refuses them.
    QTest::newRow("web page") << QByteArray("<html><body>Sign in</body></html>") << false;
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
    QCOMPARE(store.getImage(-3), nullptr);
    QCOMPARE(store.getImage(9), nullptr);
    QImage* first = store.getImage(1);
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(10, 10));
    QImage* second = store.getImage(2);
    QCOMPARE(second, first);
    QCOMPARE(first->size(), QSize(20, 10));
}

void tst_Storage::poolServesCachedPictures()
{
    CStorage store(nullptr, settingsFor(imagesFolder, 2));
    QImage red = picture(10, 10, Qt::red);
    QCOMPARE(store.addImage(&red, QString()).id, 1);
    QCOMPARE(store.cells.at(0)->id, 1);
    QCOMPARE(store.cells.at(0)->age, 0);
    QVERIFY(QFile::remove(store.getNamebyID(1, false)));
    QImage* cached = store.getImage(1);
    QVERIFY(cached);
    QCOMPARE(cached->size(), QSize(10, 10));
    QVERIFY(cached != store.workImage);

    QImage green = picture(4, 4, Qt::green);
    QCOMPARE(store.addToCache(&green, 8), 1); // the empty cell is the oldest
    idNameImg ref;
    ref.id = 8;
    QCOMPARE(store.addToCache(&green, ref), 1); // a held id keeps its cell
    QCOMPARE(store.addToCache(&green, -1), -1);
    QCOMPARE(store.getImage(8)->pixelColor(0, 0), QColor(Qt::green));

    CStorage noPool(nullptr, settingsFor(imagesFolder));
    QCOMPARE(noPool.addToCache(&green, 3), -1);
}

void tst_Storage::clearResetsCounterAndPool()
{
    CStorage store(nullptr, settingsFor(imagesFolder, 2));
    QImage red = picture(10, 10, Qt::red);
    store.addImage(&red, QString());
    store.thumbNames.insert(0, QStringLiteral("kept"));
    QImage* cellImage = store.cells.at(0)->image;
    store.Clear();
    QCOMPARE(store.nextImageId, 1);
    for (const CStorageImage32Cell* cell : qAsConst(store.cells)) {
        QCOMPARE(cell->id, -1);
        QCOMPARE(cell->age, 0x4000);
    }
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
    store.toMaxUpdateImage(folder, QSize(200, 200));
    QImageReader big(folder + QStringLiteral("/big.png"));
    big.setDecideFormatFromContent(true);
    QCOMPARE(big.format(), QByteArray("png"));
    QCOMPARE(big.size(), QSize(200, 50));
    QVERIFY(small.open(QIODevice::ReadOnly));
    QCOMPARE(small.readAll(), smallBefore);
    QCOMPARE(QImageReader(folder + QStringLiteral("/sub/nested.png")).size(), QSize(400, 100));
    QCOMPARE(QFileInfo(folder + QStringLiteral("/readme.txt")).size(), 4);
}

QTEST_MAIN(tst_Storage)
#include "tst_storage.moc"
