/*
 * Qt Test suite for the thumbnail cache of CStorage. It checks how a thumbnail's file name follows
 * from a picture id and the picture's modification time, where a cache folder may lie, and how
 * thumbnails are made, recorded per item in thumbNames and decoded into thumbCache. It also covers
 * how deleting items renumbers both tables, how CCashThumbImages drops whole items, how preview
 * references map back to pictures, and what syncing and full removal may delete. init() builds a
 * fresh CStorage over new temporary folders for every test, and cleanup() tears it down. The
 * private helpers add solid-colour pictures, load them for an item and read back each decoded
 * thumbnail's dominant colour. Expected names come from expectedThumbName, which applies the
 * naming rule itself, so the store's own code is checked rather than echoed.
 */
#include "allocationwatch.h"
#include "cashthumbimages.h"
#include "cprogressdialog.h"
#include "picturefiles.h"
#include "storage.h"
#include "testfolders.h"
#include "thumbmaker.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QtTest>

namespace {

// Makes a solid-colour RGB32 picture. It serves as a source picture for the store and as filler
// for the eviction cache, so any pixel shows its colour.
QImage picture(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// JPEG shifts colours a little; a thumbnail is told apart by its dominant channel.
QString channelOf(const QImage* image)
{
    // A null pointer and a null image both map to "null", so an expected list can say that an item
    // has a thumbnail slot but nothing decoded in it.
    if (!image || image->isNull())
        return QStringLiteral("null");
    // Only the centre pixel is read, which is enough for a solid fill. The 200/80 thresholds leave
    // room for JPEG drift; for example, red decoded as (254, 1, 3) still counts as "red".
    const QColor c = image->pixelColor(image->width() / 2, image->height() / 2);
    if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
        return QStringLiteral("red");
    if (c.green() > 200 && c.red() < 80 && c.blue() < 80)
        return QStringLiteral("green");
    if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
        return QStringLiteral("blue");
    return QStringLiteral("other");
}

// Returns a sorted copy, so listings can be compared whatever order the directory gives.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Creates or truncates the file. An empty QByteArray leaves a zero-length file, which is how the
// store marks a thumbnail that could not be made.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

// Each private slot is one test, and each *_data slot supplies the rows for the test of the same
// name. Every test starts from the state that init() builds.
class tst_ThumbCache : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void thumbnailNames_data();
    void thumbnailNames();
    void touchingPictureRenamesThumbnail();
    void cacheFolderStaysInside_data();
    void cacheFolderStaysInside();
    void thumbnailSquare_data();
    void thumbnailSquare();
    void itemWithoutPicturesHasNoThumbnails();
    void loadMakesAllFilesRecordsFirstN();
    void checkOnlyTrustsExistingFiles();
    void missingPictureGivesEmptyThumbnail();
    void oversizedPictureGivesEmptyThumbnail_data();
    void oversizedPictureGivesEmptyThumbnail();
    void dropCachedRereadsThumbnails();
    void deleteRenumbersLaterItems();
    void deleteSeveralRenumbersOnce_data();
    void deleteSeveralRenumbersOnce();
    void deleteManyRowsKeepsEachItemsPictures_data();
    void deleteManyRowsKeepsEachItemsPictures();
    void updateFileNameHashKeepsLowerKeys();
    void eviction_data();
    void eviction();
    void previewReferences_data();
    void previewReferences();
    void previewLookupTakesLongerEntry();
    void scaledThumbnailIsMadeOnDemand();
    void syncRemovesOnlyStaleThumbnails_data();
    void syncRemovesOnlyStaleThumbnails();
    void syncOfManyPicturesKeepsEachThumbnail();
    void loadingManyItemsAsOneAtATime();
    void syncWithoutPicturesEmptiesOwnFolderOnly();
    void syncAndRemoveIgnoreUnsafeCacheFolders();
    void fullRemoveDeletesFilesOnly();
    void missingThumbnailsWaitForTheMaker();
    void thumbnailsMadeOnThreadsOnce();

private:
    // The id comes from the store's own counter, which thumbnailNames presets through nextImageId.
    // The empty name is passed as it stands.
    int add(QColor color, int width = 40, int height = 20)
    {
        QImage image = picture(width, height, color);
        return store->addImage(&image, QString()).id;
    }
    // Only the id is set; the tests give the store no other field of idNameImg.
    QList<idNameImg> refs(const QList<int>& ids) const
    {
        QList<idNameImg> out;
        for (int id : ids) {
            idNameImg ref;
            ref.id = id;
            out << ref;
        }
        return out;
    }
    // Uses stamp 0 and discards the icons list. The tests look at thumbNames, the cache folder and
    // getThumbImage instead.
    void load(int item, const QList<int>& ids, bool dropCached = false, bool checkOnly = false)
    {
        QList<QImage> icons;
        store->loadThumbIcon(item, icons, 0, refs(ids), dropCached, checkOnly);
    }
    QStringList channels(const QList<QImage*>& images) const
    {
        QStringList out;
        for (const QImage* image : images)
            out << channelOf(image);
        return out;
    }
    // QDir::Files also lists symbolic links to files, which is why the link made by some tests
    // shows up here. Subfolders are left out.
    QStringList cacheFiles() const
    {
        return QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden);
    }
    // Computed here from the rule, not with the store's own code.
    QString expectedThumbName(int id) const
    {
        // The picture path puts the id in eight zero-padded hex digits, so id 26 becomes
        // img0000001a.jpg in the images folder.
        const QFileInfo pic(imagesFolder + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0')));
        // A missing picture gets the stamp 4294967295 (all bits set) instead of a modification
        // time, so its name is still defined.
        const quint32 stamp = pic.exists() ? quint32(pic.lastModified().toSecsSinceEpoch()) : 4294967295u;
        // Hashes the cache folder path followed by the decimal stamp with MD5. The hex digest is
        // 32 characters long, so the same picture gets a different name in another cache folder or
        // after another change time.
        const QByteArray digest = QCryptographicHash::hash((cacheFolder + QString::number(stamp)).toUtf8(),
                                                           QCryptographicHash::Md5).toHex();
        // The name is the cache folder, then "ij", the digest and the id in 16 zero-padded hex
        // digits. For id 26 it ends in 000000000000001a, the form that previewReferences parses
        // back.
        return cacheFolder + QStringLiteral("ij") + QString::fromLatin1(digest)
            + QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0'));
    }
    // The file must already exist, because it is opened for writing without being created. Setting
    // the time lets a test fix the stamp, or change it, that goes into the thumbnail name.
    void setMTime(const QString& path, const QDateTime& when)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    // Owns the temporary root, data and documents folders. Deleting it in cleanup() removes
    // everything the test wrote.
    ZRTest::TestFolders* folders = nullptr;
    CStorage* store = nullptr;
    // Both paths end in '/', so file names are appended to them directly. cacheFolderStaysInside
    // checks this for cache folders.
    QString imagesFolder;
    QString cacheFolder;
};

void tst_ThumbCache::init()
{
    folders = new ZRTest::TestFolders;
    QVERIFY(folders->isValid());
    imagesFolder = folders->documentsFolder() + QStringLiteral("/Coins/");
    // Gives the same kind of folder as any collection gets: under the data folder, built from an
    // id and a base name.
    cacheFolder = CStorage::cacheFolderFor(folders->dataFolder(), QStringLiteral("5f3a9c"), QStringLiteral("Coins"));
    QVERIFY(QDir().mkpath(imagesFolder));
    QVERIFY(QDir().mkpath(cacheFolder));
    CStorageSettings s;
    s.imagesFolder = imagesFolder;
    s.cacheFolder = cacheFolder;
    // The store takes its images and cache folders from these settings. Later tests change
    // store->settings directly to try other folders.
    store = new CStorage(nullptr, s);
}

void tst_ThumbCache::cleanup()
{
    // threadCount is static and outlives the store, so it is put back here before the next test
    // runs. Otherwise a test that sets it to 0 or 1 would change the ones after it. The store is
    // deleted before the folders it points into.
    CThumbMaker::threadCount = -1;
    delete store;
    store = nullptr;
    delete folders;
    folders = nullptr;
}

void tst_ThumbCache::thumbnailNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("withPicture");
    QTest::newRow("stored picture") << 26 << true;
    QTest::newRow("missing picture") << 5 << false;
    // 0x7fffffff checks the widest id, which pads to 000000007fffffff in the name.
    QTest::newRow("largest id, missing") << 0x7fffffff << false;
}

void tst_ThumbCache::thumbnailNames()
{
    QFETCH(int, id);
    QFETCH(bool, withPicture);
    if (withPicture) {
        // Presetting the counter makes add() return exactly the id of this row, which the next
        // line confirms.
        store->nextImageId = id;
        QCOMPARE(add(Qt::red), id);
        // A fixed modification time keeps the stamp, and so the name, the same from run to run.
        setMTime(store->getNamebyID(id, false), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    }
    // The name must match the independent rule both when the picture exists and when it is
    // missing, where the stamp is 4294967295.
    QCOMPARE(store->genNamebyID(id, 123), expectedThumbName(id));
    QCOMPARE(store->genNamebyID(id, 0), store->genNamebyID(id, 99)); // the stamp does not enter the name
    QVERIFY(store->genNamebyID(id).startsWith(cacheFolder + QStringLiteral("ij")));
}

// Changing the picture's time by one second changes the stamp, and so the digest. The thumbnail
// made before then no longer matches the picture, and syncing treats it as stale (see
// syncRemovesOnlyStaleThumbnails).
void tst_ThumbCache::touchingPictureRenamesThumbnail()
{
    const int id = add(Qt::red);
    const QString path = store->getNamebyID(id, false);
    setMTime(path, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC));
    const QString before = store->genNamebyID(id);
    setMTime(path, QDateTime::fromSecsSinceEpoch(1600000001, Qt::UTC));
    QVERIFY(store->genNamebyID(id) != before);
    QCOMPARE(store->genNamebyID(id), expectedThumbName(id));
}

// idKept says whether the id survives as the start of the folder's last component. Ids with "..",
// slashes or backslashes must not survive, while a climbing base name must only be neutralised.
void tst_ThumbCache::cacheFolderStaysInside_data()
{
    QTest::addColumn<QString>("uniqueId");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<bool>("idKept");
    QTest::newRow("hex id") << "5f3a9c" << "Coins" << true;
    QTest::newRow("letters, dash, underscore") << "A-b_9" << "My Coins" << true;
    QTest::newRow("empty id") << "" << "Coins" << true;
    QTest::newRow("climbing id") << "../x" << "Coins" << false;
    QTest::newRow("absolute id") << "/etc/" << "Coins" << false;
    QTest::newRow("backslash id") << "..\\..\\x" << "Coins" << false;
    QTest::newRow("dots only") << ".." << "" << false;
    QTest::newRow("climbing base name") << "abc" << "../../up" << true;
}

void tst_ThumbCache::cacheFolderStaysInside()
{
    QFETCH(QString, uniqueId);
    QFETCH(QString, baseName);
    QFETCH(bool, idKept);
    const QString data = folders->dataFolder();
    const QString folder = CStorage::cacheFolderFor(data, uniqueId, baseName);
    const QString root = data + QStringLiteral("/VarnelZR/");
    QVERIFY2(folder.startsWith(root) && folder.endsWith(QStringLiteral(".cch/")), qPrintable(folder));
    // The leaf is the part after the root, minus its trailing '/'. For the row "hex id" it starts
    // with "5f3a9c".
    const QString leaf = folder.mid(root.size()).chopped(1);
    QVERIFY2(!leaf.contains(QLatin1Char('/')) && !leaf.contains(QLatin1Char('\\')), qPrintable(folder));
    QVERIFY(leaf != QStringLiteral("..") && leaf != QStringLiteral("."));
    QCOMPARE(leaf.startsWith(uniqueId), idKept);
    QCOMPARE(QDir::cleanPath(folder) + QLatin1Char('/'), folder);
}

// Quality 1, 2 and 3 map to squares of 256, 384 and 512; any other value gives QSize(-1, -1). The
// thumbnail fits the square and keeps the aspect ratio, enlarging small pictures: 100x50 at
// quality 2 becomes 384x192, and 1000x2000 at quality 3 becomes 256x512.
void tst_ThumbCache::thumbnailSquare_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("square");
    QTest::addColumn<QSize>("thumb");
    QTest::newRow("low") << 1 << QSize(100, 50) << QSize(256, 256) << QSize(256, 128);
    QTest::newRow("medium enlarges") << 2 << QSize(100, 50) << QSize(384, 384) << QSize(384, 192);
    QTest::newRow("high, tall") << 3 << QSize(1000, 2000) << QSize(512, 512) << QSize(256, 512);
    QTest::newRow("quality 0") << 0 << QSize(100, 50) << QSize(-1, -1) << QSize();
    QTest::newRow("quality 4") << 4 << QSize(100, 50) << QSize(-1, -1) << QSize();
}

void tst_ThumbCache::thumbnailSquare()
{
    QFETCH(int, quality);
    QFETCH(QSize, source);
    QFETCH(QSize, square);
    QFETCH(QSize, thumb);
    store->settings.previewQuality = quality;
    QCOMPARE(store->getImageSize(), square);
    const int id = add(Qt::red, source.width(), source.height());
    // The load writes the thumbnail file, so its pixel size can then be read without decoding it.
    load(0, {id});
    const QString file = store->genNamebyID(id);
    QVERIFY(QFile::exists(file));
    // An invalid expected size marks the rows where the file must exist but be empty.
    if (thumb.isValid())
        QCOMPARE(QImageReader(file).size(), thumb);
    else
        QCOMPARE(QFileInfo(file).size(), 0); // no thumbnail picture at a quality outside 1..3
}

void tst_ThumbCache::itemWithoutPicturesHasNoThumbnails()
{
    const int id = add(Qt::red);
    // Item 4 gets one recorded name. Loading it again with no pictures removes that entry entirely
    // rather than leaving an empty one.
    load(4, {id});
    QCOMPARE(store->thumbNames.count(4), 1);
    load(4, {});
    QCOMPARE(store->thumbNames.count(4), 0);
    QVERIFY(store->getThumbImage(4).isEmpty());
    // Item 77 was never loaded and yields an empty list, not a list of nulls.
    QVERIFY(store->getThumbImage(77).isEmpty());
}

void tst_ThumbCache::loadMakesAllFilesRecordsFirstN()
{
    // With two pictures per item, all five pictures get a non-empty thumbnail file. Only the first
    // two names are recorded and decoded, which is why the expected colours are red and green.
    store->settings.imagesPerItem = 2;
    const QList<QColor> colors {Qt::red, Qt::green, Qt::blue, Qt::red, Qt::green};
    QList<int> ids;
    for (const QColor& c : colors)
        ids << add(c);
    load(0, ids);
    for (int id : ids)
        QVERIFY2(QFileInfo(store->genNamebyID(id)).size() > 0, qPrintable(QString::number(id)));
    QCOMPARE(cacheFiles().size(), 5);
    QCOMPARE(store->thumbNames.count(0), 2);
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"red", "green"}));
    // The second call is served from memory: the same picture objects.
    QCOMPARE(store->getThumbImage(0), store->getThumbImage(0));
}

void tst_ThumbCache::checkOnlyTrustsExistingFiles()
{
    const int id = add(Qt::blue);
    // A zero-length file already sits at the thumbnail's name before the load.
    const QString file = store->genNamebyID(id);
    writeFile(file, QByteArray());
    // checkOnly accepts a file that exists without reading it, so the empty file is neither remade
    // nor read as a picture, and the decoded entry is null.
    load(0, {id}, false, true);
    QCOMPARE(QFileInfo(file).size(), 0);
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"null"}));

    // Item 1 is used here because item 0's null picture is already held in memory. A reload of
    // item 0 without dropCached would return it unchanged, as dropCachedRereadsThumbnails shows.
    load(1, {id}, false, false); // a full check remakes the unreadable file
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(channels(store->getThumbImage(1)), QStringList({"blue"}));
}

void tst_ThumbCache::missingPictureGivesEmptyThumbnail()
{
    // Id 42 has no picture file. The load still leaves a zero-length thumbnail file, so a missing
    // picture is recorded rather than retried each time.
    load(0, {42});
    const QString file = store->genNamebyID(42);
    QVERIFY(QFile::exists(file));
    QCOMPARE(QFileInfo(file).size(), 0);
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"null"}));
    // Scaling finds nothing to scale and gives a null image, not a placeholder.
    QVERIFY(store->getScaledThumbImage(42, 0, 64, 64).isNull());
}

void tst_ThumbCache::oversizedPictureGivesEmptyThumbnail_data()
{
    QTest::addColumn<bool>("onThreads");
    QTest::newRow("made at once") << false;
    QTest::newRow("made on threads, as an open does") << true;
}

void tst_ThumbCache::oversizedPictureGivesEmptyThumbnail()
{
    QFETCH(bool, onThreads);
    // The two rows differ only in whether missing thumbnails are made at once or queued for the
    // maker threads.
    store->makeMissingLater = onThreads;
    const int good = add(Qt::red);
    const int bad = add(Qt::blue);
    // One small frame on a logical screen of a gigabyte.
    const QByteArray bytes = ZRTest::PictureFiles::gif(QSize(16000, 16000), QSize(11308, 192));
    const QString picture = store->getNamebyID(bad, false);
    writeFile(picture, bytes);
    qint64 largest = 0;
    {
        ZRTest::AllocationWatch watch;
        // Item 0 gets the bad picture and item 1 the good one, so a failure on the first must not
        // stop the second from being made.
        store->loadThumbIcons({{0, 0, refs({bad})}, {1, 0, refs({good})}});
        // With threads the thumbnails arrive later, so the test polls until none are pending
        // before reading the peak allocation.
        QTRY_COMPARE(store->thumbnailsPending(), 0);
        largest = watch.largest();
    }
    // 32 << 20 is 32 MiB. The message reports the peak in whole MiB by shifting right by 20.
    QVERIFY2(largest < 32 << 20, qPrintable(QStringLiteral("%1 MB allocated").arg(largest >> 20)));
    // As for a missing picture: an empty thumbnail file, no thumbnail shown; the picture stays.
    QCOMPARE(QFileInfo(store->genNamebyID(bad)).size(), 0);
    QCOMPARE(channels(store->getShownThumbImage(0)), QStringList({"null"}));
    QCOMPARE(channels(store->getShownThumbImage(1)), QStringList({"red"}));
    QVERIFY(store->getScaledThumbImage(bad, 0, 64, 64).isNull());
    QFile file(picture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The picture's bytes must come back unchanged: a failed thumbnail never rewrites or deletes
    // its source.
    QCOMPARE(file.readAll(), bytes);
}

void tst_ThumbCache::dropCachedRereadsThumbnails()
{
    const int red = add(Qt::red);
    const int green = add(Qt::green);
    load(0, {red});
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"red"}));
    // The names now point at green, but without dropCached the decoded pictures already in memory
    // are returned unchanged.
    load(0, {green}, false, false);
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"red"})); // still the decoded ones
    load(0, {green}, true, false);
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"green"}));
}

void tst_ThumbCache::deleteRenumbersLaterItems()
{
    // Ten items of two pictures each. Item n gets palette colours n%3 and (n+1)%3, so every item
    // has its own pair and a shift shows up.
    store->settings.imagesPerItem = 2;
    const QList<QColor> palette {Qt::red, Qt::green, Qt::blue};
    const QStringList paletteNames {"red", "green", "blue"};
    QList<QStringList> expected;
    QList<QList<QString>> names;
    for (int item = 0; item < 10; ++item) {
        load(item, {add(palette.at(item % 3)), add(palette.at((item + 1) % 3))});
        expected << QStringList({paletteNames.at(item % 3), paletteNames.at((item + 1) % 3)});
        names << store->thumbNames.values(item);
        QCOMPARE(channels(store->getThumbImage(item)), expected.last());
    }
    store->delImageId(3);
    QCOMPARE(store->thumbNames.uniqueKeys().size(), 9);
    QVERIFY(!store->thumbNames.contains(9));
    // The decoded pictures in thumbCache are keyed by item too, and must move with the names.
    // Otherwise a shifted item would show its neighbour's thumbnails.
    QVERIFY(!store->thumbCache.images.contains(9));
    for (int item = 0; item < 9; ++item) {
        const int old = item < 3 ? item : item + 1;
        QCOMPARE(store->thumbNames.values(item), names.at(old));
        QCOMPARE(store->thumbCache.images.count(item), 2);
        QCOMPARE(channels(store->getThumbImage(item)), expected.at(old));
    }
}

void tst_ThumbCache::deleteSeveralRenumbersOnce_data()
{
    // The rows cover unordered positions, adjacent ones, a repeated position (deleting 5 twice
    // removes one item) and an empty list.
    QTest::addColumn<QVector<int>>("deleted");
    QTest::newRow("one") << QVector<int>{3};
    QTest::newRow("first and last") << QVector<int>{9, 0};
    QTest::newRow("neighbours and a gap") << QVector<int>{2, 3, 7};
    QTest::newRow("repeated") << QVector<int>{5, 5};
    QTest::newRow("none") << QVector<int>{};
}

// Several items removed at once leave every other item with its own thumbnails under its new
// position, as removing them one by one from the top does.
void tst_ThumbCache::deleteSeveralRenumbersOnce()
{
    QFETCH(QVector<int>, deleted);
    store->settings.imagesPerItem = 2;
    const QList<QColor> palette {Qt::red, Qt::green, Qt::blue};
    const QStringList paletteNames {"red", "green", "blue"};
    QList<QStringList> expected;
    QList<QList<QString>> names;
    for (int item = 0; item < 10; ++item) {
        load(item, {add(palette.at(item % 3)), add(palette.at((item + 1) % 3))});
        expected << QStringList({paletteNames.at(item % 3), paletteNames.at((item + 1) % 3)});
        names << store->thumbNames.values(item);
        store->getThumbImage(item);
    }
    store->delImageIds(deleted);
    QList<int> survivors;
    // An item's new position is its index among the survivors. Deleting {2, 3, 7} puts old 4 at 2
    // and old 8 at 5.
    for (int item = 0; item < 10; ++item)
        if (!deleted.contains(item))
            survivors << item;
    QCOMPARE(store->thumbNames.uniqueKeys().size(), survivors.size());
    for (int now = 0; now < survivors.size(); ++now) {
        const int old = survivors.at(now);
        QCOMPARE(store->thumbNames.values(now), names.at(old));
        QCOMPARE(channels(store->getThumbImage(now)), expected.at(old));
    }
    // No key at or past the new item count may remain.
    QVERIFY(!store->thumbNames.contains(survivors.size()));
}

void tst_ThumbCache::deleteManyRowsKeepsEachItemsPictures_data()
{
    QTest::addColumn<QVector<int>>("deleted");
    // 3000 items. The rows remove every item with i%3 == 1 (1000 rows), the block 1000..1999, the
    // first and last 500, and everything but item 1500, which ends up at position 0.
    const int items = 3000;
    QVector<int> everyThird, block, ends, allButOne, pastTheEnd;
    for (int i = 0; i < items; ++i) {
        if (i % 3 == 1)
            everyThird << i;
        if (i >= 1000 && i < 2000)
            block << i;
        if (i < 500 || i >= items - 500)
            ends << i;
        if (i != 1500)
            allButOne << i;
    }
    // Unordered, with positions after the last item that has pictures and after the last item.
    pastTheEnd << 2999 << 3005 << 2 << 2998 << 4000;
    QTest::newRow("every third") << everyThird;
    QTest::newRow("a block in the middle") << block;
    QTest::newRow("the first and last 500") << ends;
    QTest::newRow("all but one") << allButOne;
    QTest::newRow("past the end") << pastTheEnd;
}

// Removing many rows at once: every remaining item keeps its own thumbnails under its new
// position, items without pictures stay without, and nothing of the removed ones is left.
void tst_ThumbCache::deleteManyRowsKeepsEachItemsPictures()
{
    QFETCH(QVector<int>, deleted);
    const int items = 3000;
    store->settings.imagesPerItem = 2;
    // Every second item has pictures, every sixth two; three have real, decoded thumbnails.
    const QMap<int, QColor> real{{0, Qt::red}, {1500, Qt::green}, {2998, Qt::blue}};
    const QMap<int, QString> channel{{0, "red"}, {1500, "green"}, {2998, "blue"}};
    QVector<QList<QString>> names(items);
    for (int item = 0; item < items; ++item) {
        if (real.contains(item)) {
            load(item, {add(real.value(item))});
            QCOMPARE(channels(store->getThumbImage(item)), QStringList{channel.value(item)});
        } else if (item % 2 == 0) {
            store->thumbNames.insert(item, QStringLiteral("first of %1").arg(item));
            if (item % 6 == 0)
                store->thumbNames.insert(item, QStringLiteral("second of %1").arg(item));
        }
        // Snapshot taken after the inserts. QMultiHash::values returns the most recent value
        // first, and the same order is expected after the move.
        names[item] = store->thumbNames.values(item);
    }
    store->delImageIds(deleted);

    QVector<int> survivors;
    for (int item = 0; item < items; ++item) {
        if (!deleted.contains(item))
            survivors << item;
    }
    int withPictures = 0;
    for (int now = 0; now < survivors.size(); ++now) {
        const int old = survivors.at(now);
        QCOMPARE(store->thumbNames.values(now), names.at(old));
        // Counts survivors that had names. Items without names must not gain an empty key, so this
        // count must equal the number of distinct keys.
        withPictures += names.at(old).isEmpty() ? 0 : 1;
        if (real.contains(old))
            QCOMPARE(channels(store->getThumbImage(now)), QStringList{channel.value(old)});
    }
    QCOMPARE(store->thumbNames.uniqueKeys().size(), withPictures);
    for (int past = survivors.size(); past < items; ++past)
        QVERIFY(!store->thumbNames.contains(past));
}

void tst_ThumbCache::updateFileNameHashKeepsLowerKeys()
{
    store->thumbNames.insert(1, QStringLiteral("a1"));
    store->thumbNames.insert(1, QStringLiteral("a2"));
    store->thumbNames.insert(5, QStringLiteral("b1"));
    store->thumbNames.insert(5, QStringLiteral("b2"));
    store->thumbNames.insert(5, QStringLiteral("b3"));
    // Acts as a removal of position 2: key 1 stays, key 5 becomes key 4, and the values keep their
    // order.
    store->updateFileNameHash(2);
    QCOMPARE(store->thumbNames.values(1), QList<QString>({"a2", "a1"}));
    QCOMPARE(store->thumbNames.values(4), QList<QString>({"b3", "b2", "b1"}));
    QVERIFY(!store->thumbNames.contains(5));
}

void tst_ThumbCache::eviction_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("perItem");
    QTest::addColumn<int>("heldBeforeAdding");
    // The third column is how many pictures are left before the new item goes in. The existing
    // ones are cut, a whole item at a time, to at most 64: 35 items of 2 keep 64, 10 items of 7
    // keep 63, and 6 pictures are all kept.
    QTest::newRow("70 pictures, 2 per item") << 35 << 2 << 64;
    QTest::newRow("65 single pictures") << 65 << 1 << 64;
    QTest::newRow("exactly 64 stay") << 64 << 1 << 64;
    QTest::newRow("70 pictures, 7 per item") << 10 << 7 << 63;
    QTest::newRow("few pictures") << 3 << 2 << 6;
}

void tst_ThumbCache::eviction()
{
    QFETCH(int, items);
    QFETCH(int, perItem);
    QFETCH(int, heldBeforeAdding);
    QMultiHash<int, QImage*> hash;
    for (int key = 0; key < items; ++key)
        for (int i = 0; i < perItem; ++i)
            hash.insert(key, new QImage(picture(2, 2, Qt::red)));
    // The cache starts with everything handed over, even past the limit. Trimming happens only
    // when a new key is added.
    CCashThumbImages cache(hash);
    QCOMPARE(cache.images.size(), items * perItem);

    // A cached item is returned as it is, without eviction.
    QCOMPARE(cache.getImage(0, {}).size(), perItem);
    QCOMPARE(cache.images.size(), items * perItem);

    const QString file = QDir(folders->root()).filePath(QStringLiteral("thumb.jpg"));
    QVERIFY(picture(8, 8, Qt::green).save(file, "JPG"));
    // Key 1000 is new, so this call trims the old items and reads the three files. The missing
    // file gives a null picture, which the returned list puts first, the reverse of the order the
    // names were given in.
    const QList<QImage*> added = cache.getImage(1000, {file, file, QStringLiteral("/missing/file")});
    QCOMPARE(added.size(), 3);
    QCOMPARE(channels(added), QStringList({"null", "green", "green"}));
    QCOMPARE(cache.images.size(), heldBeforeAdding + 3);
    // Items go whole: every remaining key still holds all its pictures.
    for (int key : cache.images.uniqueKeys())
        QCOMPARE(cache.images.count(key), key == 1000 ? 3 : perItem);
}

void tst_ThumbCache::previewReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("id");
    const QString digest(32, QLatin1Char('c'));
    // The id is read from the last 16 hex digits of the name, whatever folder comes before it. 1a
    // gives 26.
    QTest::newRow("thumbnail name") << "/any/where/ij" + digest + "000000000000001a" << 26;
    QTest::newRow("with a suffix") << "/x/ij" + digest + "0000000000000003.jpg" << 3;
    QTest::newRow("largest int") << "ij" + digest + "000000007fffffff" << 0x7fffffff;
    // 0x80000000 does not fit an int, and "zz" is not hex; both give id 0. The short row shows
    // that fewer than 16 digits are accepted, and an empty reference gives 0.
    QTest::newRow("beyond int") << "ij" + digest + "0000000080000000" << 0;
    QTest::newRow("not hex") << "ij" + digest + "00000000000000zz" << 0;
    QTest::newRow("short") << QString("/x/1a") << 26;
    QTest::newRow("empty") << QString() << 0;
}

void tst_ThumbCache::previewReferences()
{
    QFETCH(QString, reference);
    QFETCH(int, id);
    // Compared as picture paths, so the test does not depend on how id 0 is spelt in a file name.
    QCOMPARE(store->getNamebyPreview(reference), store->getNamebyID(id, false));
}

void tst_ThumbCache::previewLookupTakesLongerEntry()
{
    const int id = add(Qt::red);
    const QString own = store->genNamebyID(id);
    QCOMPARE(store->getNamePreviewbyID(id, false), own);
    // With the second argument true the lookup returns the cache folder itself instead of a name.
    QCOMPARE(store->getNamePreviewbyID(id, true), cacheFolder);
    const QString longer = own + QStringLiteral("_0123456789abcdef");
    QCOMPARE(longer.size(), own.size() + 17);
    // Entries that start with the thumbnail name and have 17 more characters, '_' plus 16, take
    // the place of the plain name. "_short" is too short and is passed over.
    writeFile(own + QStringLiteral("_short"), QByteArray());
    writeFile(longer, QByteArray());
    QCOMPARE(store->getNamePreviewbyID(id, false), longer);
    // The longer entry ends in 0123456789abcdef, which is beyond the int range, so parsing it back
    // gives id 0's picture, as in the "beyond int" row.
    QCOMPARE(store->getNamebyPreview(store->getNamePreviewbyID(id, false)), store->getNamebyID(0, false));
    // The plain name still parses to its own picture.
    QCOMPARE(store->getNamebyPreview(own), store->getNamebyID(id, false));

    // Of two entries for one name the first of a case-blind sorted listing stands for it; a link
    // to nothing is no entry, a folder is one.
    QVERIFY(QFile::link(cacheFolder + QStringLiteral("gone"), own + QStringLiteral("_0000000000000000")));
    const QString upper = own + QStringLiteral("_0123456789ABCDEF");
    writeFile(upper, QByteArray());
    QCOMPARE(store->getNamePreviewbyID(id, false), upper);
    const QString folder = own + QStringLiteral("_0000000000000001");
    QVERIFY(QDir().mkpath(folder));
    // "_0000000000000001" sorts before "_0123456789…", so the folder now wins. The dangling
    // "_0000000000000000" would sort first but is not an entry.
    QCOMPARE(store->getNamePreviewbyID(id, false), folder);
}

void tst_ThumbCache::scaledThumbnailIsMadeOnDemand()
{
    // Quality 1 means a 256 square. A 200x100 picture gives a 256x128 thumbnail file, and fitting
    // that into 64x64 gives 64x32.
    store->settings.previewQuality = 1;
    const int id = add(Qt::blue, 200, 100);
    // No load has run, so the thumbnail file does not exist until the scaled request makes it.
    QVERIFY(!QFile::exists(store->genNamebyID(id)));
    const QImage scaled = store->getScaledThumbImage(id, 0, 64, 64);
    QCOMPARE(scaled.size(), QSize(64, 32));
    QCOMPARE(channelOf(&scaled), QStringLiteral("blue"));
    QCOMPARE(QImageReader(store->genNamebyID(id)).size(), QSize(256, 128));
}

void tst_ThumbCache::syncRemovesOnlyStaleThumbnails_data()
{
    QTest::addColumn<bool>("listedAhead");
    QTest::newRow("folders listed by the sync") << false;
    // As a collection's load does it: listed on a thread while the items are read.
    QTest::newRow("folders listed ahead") << true;
}

void tst_ThumbCache::syncRemovesOnlyStaleThumbnails()
{
    QFETCH(bool, listedAhead);
    const int kept = add(Qt::red);
    const int touched = add(Qt::green);
    const int gone = add(Qt::blue);
    // The first load makes three thumbnail files. After touched's time changes, the second load
    // makes a new file under its new name and leaves the old one.
    load(0, {kept, touched, gone});
    store->settings.imagesPerItem = 3;
    const QString keptThumb = store->genNamebyID(kept);
    setMTime(store->getNamebyID(touched, false), QDateTime::currentDateTimeUtc().addDays(-3));
    const QString touchedNew = store->genNamebyID(touched);
    load(0, {kept, touched});
    // Once gone's picture is deleted, its thumbnail belongs to no picture.
    QVERIFY(QFile::remove(store->getNamebyID(gone, false)));
    QCOMPARE(cacheFiles().size(), 4); // kept, old and new of touched, gone

    // Things that are not this cache's plain thumbnail files.
    writeFile(cacheFolder + QStringLiteral(".hidden"), "h");
    QVERIFY(QDir().mkpath(cacheFolder + QStringLiteral("sub")));
    writeFile(cacheFolder + QStringLiteral("sub/inner"), "i");
    const QString outside = folders->root() + QStringLiteral("/outside.txt");
    writeFile(outside, "o");
    QVERIFY(QFile::link(outside, cacheFolder + QStringLiteral("link")));
    const QString neighbour = CStorage::cacheFolderFor(folders->dataFolder(), QStringLiteral("other"), QStringLiteral("Coins"));
    QVERIFY(QDir().mkpath(neighbour));
    writeFile(neighbour + QFileInfo(keptThumb).fileName() + QStringLiteral("x"), "n");

    // Listing the folders ahead must give the same result as letting the sync list them itself.
    if (listedAhead)
        store->listFoldersAhead();
    CProgressDialog progress(QStringLiteral("Loading"), QStringLiteral("Cancel"), 0, 100);
    store->syncThumbsFolderImage(&progress);
    // Of the four thumbnail files only kept's and touched's new one stay. The hidden file and the
    // link stay because they are not this cache's thumbnails.
    QCOMPARE(sorted(cacheFiles()), sorted({QFileInfo(keptThumb).fileName(), QFileInfo(touchedNew).fileName(),
                                     QStringLiteral(".hidden"), QStringLiteral("link")}));
    QVERIFY(QFile::exists(cacheFolder + QStringLiteral("sub/inner")));
    QVERIFY(QFile::exists(outside));
    // The neighbouring cache folder keeps its one file: the sync works in its own folder only.
    QCOMPARE(QDir(neighbour).entryList(QDir::Files).size(), 1);
    QVERIFY(progress.value() >= 5 && progress.value() <= 10);
    QCOMPARE(store->thumbNames.count(0), 2); // the tables are not the sync's business
}

// Enough pictures that the listing and the names are worked out in ranges side by side: each
// picture's own thumbnail stays, whatever range it fell in, and only the strays go.
void tst_ThumbCache::syncOfManyPicturesKeepsEachThumbnail()
{
    // Three fixed times, taken by id%3, spread the stamps so that the names differ in their digest
    // as well as their id.
    const QDateTime times[] = {QDateTime(QDate(2019, 5, 1), QTime(8, 0), Qt::UTC),
                               QDateTime(QDate(2021, 2, 3), QTime(9, 30), Qt::UTC),
                               QDateTime(QDate(2024, 11, 20), QTime(23, 59, 59), Qt::UTC)};
    QStringList expected;
    // Pictures are written directly as files. Only even ids get a thumbnail named by the rule, so
    // odd ids have a picture but no thumbnail.
    for (int id = 1; id <= 3000; ++id) {
        const QString picture = imagesFolder + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
        writeFile(picture, "p");
        setMTime(picture, times[id % 3]);
        if (id % 2 == 0) {
            const QString thumb = expectedThumbName(id);
            writeFile(thumb, "t");
            expected << QFileInfo(thumb).fileName();
        }
    }
    for (int stray = 0; stray < 40; ++stray)
        writeFile(cacheFolder + QStringLiteral("ij%1").arg(stray, 48, 16, QLatin1Char('0')), "s");

    store->listFoldersAhead();
    store->syncThumbsFolderImage(nullptr);
    QCOMPARE(sorted(cacheFiles()), sorted(expected));
    // Both sides of each range boundary are checked, including an odd id that has no thumbnail, to
    // confirm that the names did not change during the sync.
    for (int id : {2, 1500, 1501, 3000})
        QCOMPARE(store->genNamebyID(id), expectedThumbName(id));
}

void tst_ThumbCache::loadingManyItemsAsOneAtATime()
{
    // Thousands of items sharing a dozen pictures, two of them without a thumbnail and one id
    // without a picture: the items loaded together record the names, and make the thumbnails, that
    // they would one at a time.
    store->settings.imagesPerItem = 2;
    const QList<QColor> colors {Qt::red, Qt::green, Qt::blue};
    QList<int> ids;
    for (int p = 0; p < 12; ++p)
        ids << add(colors.at(p % 3));
    // Id 4000 has no picture, so 13 ids in all. Row r takes r%3+1 of them, at indices (r*7 + k*5)
    // % 13.
    ids << 4000;
    QVector<CStorage::ItemPictures> items;
    for (int row = 0; row < 3000; ++row) {
        QList<int> mine;
        for (int k = 0; k <= row % 3; ++k)
            mine << ids.at((row * 7 + k * 5) % ids.size());
        items.append({row, 0, refs(mine)});
    }
    // The thumbnails of ids.at(2) and ids.at(9) are deleted before each pass, so both passes must
    // remake them.
    const QStringList lost = {store->genNamebyID(ids.at(2)), store->genNamebyID(ids.at(9))};

    // Each pass starts from the same state: lost files removed, memory cleared and the folder
    // synced. It returns the cache listing followed by every row's names, so any difference in
    // files or names fails the comparison.
    const auto loaded = [&](bool together) {
        for (const QString& file : lost)
            QFile::remove(file);
        store->clearThumbImage();
        store->syncThumbsFolderImage(nullptr);
        if (together) {
            store->loadThumbIcons(items);
        } else {
            for (const CStorage::ItemPictures& item : qAsConst(items)) {
                QList<QImage> icons;
                // One at a time uses checkOnly true, the same as loadThumbIcons must act on the
                // whole batch.
                store->loadThumbIcon(item.row, icons, item.stamp, item.images, false, true);
            }
        }
        // Called after both kinds of load, so a listing kept from the sync does not carry into the
        // next pass.
        store->forgetFolderListing();
        QStringList out = sorted(cacheFiles());
        for (int row = 0; row < items.size(); ++row)
            out << store->thumbNames.values(row);
        return out;
    };
    const QStringList one = loaded(false);
    QVERIFY(one.contains(QFileInfo(lost.at(0)).fileName()));
    QCOMPARE(loaded(true), one);
    // Row 2 lists three pictures, but with two per item only two are decoded.
    QCOMPARE(channels(store->getThumbImage(2)).size(), 2);
}

void tst_ThumbCache::syncWithoutPicturesEmptiesOwnFolderOnly()
{
    const int id = add(Qt::red);
    load(0, {id});
    writeFile(cacheFolder + QStringLiteral("ijstray"), "s");
    QCOMPARE(cacheFiles().size(), 2);

    // With the only picture gone the images folder is empty, so every file in the cache folder is
    // stale, including "ijstray".
    QVERIFY(QFile::remove(store->getNamebyID(id, false))); // an empty images folder
    store->syncThumbsFolderImage(nullptr);
    QVERIFY(cacheFiles().isEmpty());

    load(0, {add(Qt::green)});
    const QString previous = QDir::currentPath();
    // The current folder is set to the images folder, which holds the green picture. If an empty
    // images folder were read as the current one, that picture would look present and its
    // thumbnail would survive.
    QVERIFY(QDir::setCurrent(imagesFolder)); // no images folder must not mean the current one
    store->settings.imagesFolder.clear();
    store->syncThumbsFolderImage(nullptr);
    QDir::setCurrent(previous);
    QVERIFY(cacheFiles().isEmpty());
    // The green picture itself is untouched: syncing deletes only in the cache folder.
    QCOMPARE(QDir(imagesFolder).entryList(QDir::Files).size(), 1);
}

void tst_ThumbCache::syncAndRemoveIgnoreUnsafeCacheFolders()
{
    // What a plain concatenation of the hostile id "../x" would have pointed at.
    const QString victim = folders->dataFolder() + QStringLiteral("/xCoins.cch/");
    QVERIFY(QDir().mkpath(victim));
    writeFile(victim + QStringLiteral("precious"), "p");

    // The id "../x" is not kept in the folder's name, so the folder stays under VarnelZR and
    // syncing there cannot reach the victim.
    store->settings.cacheFolder = CStorage::cacheFolderFor(folders->dataFolder(), QStringLiteral("../x"), QStringLiteral("Coins"));
    QVERIFY(QDir().mkpath(store->settings.cacheFolder));
    writeFile(store->settings.cacheFolder + QStringLiteral("ijstale"), "s");
    store->syncThumbsFolderImage(nullptr);
    // The images folder holds no pictures in this test, so the sync empties this cache folder.
    QVERIFY(QDir(store->settings.cacheFolder).entryList(QDir::Files).isEmpty());
    QVERIFY(QFile::exists(victim + QStringLiteral("precious")));

    // A folder that climbs out is never cleaned, however it was built.
    store->settings.cacheFolder = folders->dataFolder() + QStringLiteral("/VarnelZR/../xCoins.cch/");
    store->syncThumbsFolderImage(nullptr);
    store->fullRemoveCahce();
    QList<QImage> images {picture(4, 4, Qt::red)};
    store->saveThumbIcon(images, 0, 1);
    QCOMPARE(QDir(victim).entryList(QDir::Files), QStringList({"precious"}));

    // Nor is the current folder when no cache folder is set.
    const QString previous = QDir::currentPath();
    // With no cache folder set, none of the three calls may act on the current folder, which is
    // now the victim.
    QVERIFY(QDir::setCurrent(victim));
    store->settings.cacheFolder.clear();
    store->syncThumbsFolderImage(nullptr);
    store->fullRemoveCahce();
    store->saveThumbIcon(images, 0, 1);
    QDir::setCurrent(previous);
    QCOMPARE(QDir(victim).entryList(QDir::Files), QStringList({"precious"}));
}

void tst_ThumbCache::fullRemoveDeletesFilesOnly()
{
    const int id = add(Qt::red);
    load(0, {id});
    QCOMPARE(store->getThumbImage(0).size(), 1);
    writeFile(cacheFolder + QStringLiteral(".hidden"), "h");
    QVERIFY(QDir().mkpath(cacheFolder + QStringLiteral("sub")));
    const QString outside = folders->root() + QStringLiteral("/outside.txt");
    writeFile(outside, "o");
    QVERIFY(QFile::link(outside, cacheFolder + QStringLiteral("link")));

    // Clears both tables and deletes the plain files in the cache folder, hidden ones included.
    // The subfolder and the link stay, and so does the link's target outside.
    store->fullRemoveCahce();
    QVERIFY(store->thumbNames.isEmpty());
    QVERIFY(store->thumbCache.images.isEmpty());
    QCOMPARE(sorted(QDir(cacheFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)),
             sorted({QStringLiteral("sub"), QStringLiteral("link")}));
    QVERIFY(QFile::exists(outside));
}

void tst_ThumbCache::missingThumbnailsWaitForTheMaker()
{
    // No thread makes anything: what is made here is made by whoever needs it at once.
    CThumbMaker::threadCount = 0;
    // With no maker threads, loadThumbIcons only queues missing thumbnails, and whatever needs one
    // makes it on the spot.
    store->makeMissingLater = true;
    const int red = add(Qt::red);
    const int green = add(Qt::green);
    const int blue = add(Qt::blue);
    const int gone = 4000; // no picture file
    const QVector<CStorage::ItemPictures> items = {
        {0, 0, refs({red, green})}, {1, 0, refs({blue})}, {2, 0, refs({red})}, {3, 0, refs({gone})}};
    store->loadThumbIcons(items);
    // Four distinct pictures are owed: red, green, blue and the missing 4000. Red is used by two
    // items but counted once.
    QCOMPARE(store->thumbnailsPending(), 4);
    QVERIFY(cacheFiles().isEmpty());
    // Item 0 lists two pictures but keeps one name, as at a load that makes thumbnails at once.
    QCOMPARE(store->thumbNames.values(0).size(), 1); // the names are recorded as ever

    // A view shows its placeholder and reads no file that is not there yet.
    QVERIFY(store->getShownThumbImage(0).isEmpty());
    QVERIFY(store->getShownThumbImage(2).isEmpty());
    QVERIFY(store->thumbCache.images.isEmpty());

    // A report, the card and the entry form take theirs at once, made once.
    QCOMPARE(channels(store->getThumbImage(0)), QStringList({"red"}));
    QCOMPARE(store->thumbnailsPending(), 3);
    QCOMPARE(channels(store->getShownThumbImage(2)), QStringList({"red"}));
    // Asking for the preview name also makes blue's file, and scaling makes green's. Only the
    // missing picture is left.
    QVERIFY(QFileInfo::exists(store->getNamePreviewbyID(blue, false)));
    QVERIFY(!store->getScaledThumbImage(green, 0, 8, 8).isNull());
    QCOMPARE(store->thumbnailsPending(), 1);
    QCOMPARE(channels(store->getThumbImage(3)), QStringList({"null"})); // an empty file, as at any load
    QCOMPARE(store->thumbnailsPending(), 0);
    QCOMPARE(QFileInfo(store->genNamebyID(gone)).size(), 0);

    // Checked again, nothing is owed: every thumbnail is there.
    store->loadThumbIcons(items);
    QCOMPARE(store->thumbnailsPending(), 0);

    // What a new load forgets is queued again by the next check, not lost.
    QVERIFY(QFile::remove(store->genNamebyID(blue)));
    // Blue's file is queued again. clearThumbImage drops the queue, and the next load queues the
    // same file again.
    store->loadThumbIcons(items);
    QCOMPARE(store->thumbnailsPending(), 1);
    store->clearThumbImage();
    QCOMPARE(store->thumbnailsPending(), 0);
    store->loadThumbIcons(items);
    QCOMPARE(store->thumbnailsPending(), 1);

    // A thumbnail that the thread is still making is waited for, not read before it is there.
    // The one thread starts on the large picture; the small one, asked for first, is made here
    // meanwhile, and the large one is then still on the thread.
    store->clearThumbImage();
    // One maker thread from here on. The large picture takes long enough that item 5's small one
    // is made here first, and item 4 must then wait for the thread.
    CThumbMaker::threadCount = 1;
    const int large = add(Qt::blue, 4000, 3000);
    const int small = add(Qt::green, 800, 600);
    store->loadThumbIcons({{4, 0, refs({large})}, {5, 0, refs({small})}});
    QCOMPARE(channels(store->getThumbImage(5)), QStringList({"green"}));
    QCOMPARE(channels(store->getThumbImage(4)), QStringList({"blue"}));
    QCOMPARE(store->thumbnailsPending(), 0);
}

void tst_ThumbCache::thumbnailsMadeOnThreadsOnce()
{
    store->makeMissingLater = true;
    const QList<QColor> colors {Qt::red, Qt::green, Qt::blue};
    QList<int> ids;
    for (int p = 0; p < 60; ++p)
        ids << add(colors.at(p % 3), 300, 200);
    // Every picture twice, and the items checked twice while the threads work.
    QVector<CStorage::ItemPictures> items;
    // Each of the 60 pictures is used by two rows, and both loads run before the threads finish,
    // so duplicates must be merged in the queue.
    for (int row = 0; row < 120; ++row)
        items.append({row, 0, refs({ids.at(row % ids.size())})});
    QSignalSpy made(store, &CStorage::thumbnailsMade);
    store->loadThumbIcons(items);
    store->loadThumbIcons(items);
    QTRY_COMPARE(store->thumbnailsPending(), 0);
    // Waits until the last signal's two arguments are equal. The next line checks that the second
    // one equals the number of distinct pictures.
    QTRY_VERIFY(!made.isEmpty() && made.last().at(0).toInt() == made.last().at(1).toInt());
    QCOMPARE(made.last().at(1).toInt(), ids.size()); // each picture's thumbnail queued once
    QCOMPARE(cacheFiles().size(), ids.size());
    const QStringList names {"red", "green", "blue"};
    for (int row = 0; row < items.size(); ++row)
        QCOMPARE(channels(store->getShownThumbImage(row)), QStringList({names.at(row % ids.size() % 3)}));
}

// QTEST_MAIN supplies main(), which runs every private slot of tst_ThumbCache. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_ThumbCache)
#include "tst_thumbcache.moc"
