/*
 * Exercises restoring a collection from a stream stored in a fake Dropbox service through
 * CDropBoxManager::sync, and checks both the files left on disk and the signals the engine emits.
 * init builds a fresh settings object, fake service, collection and engine for each row. It also
 * records every engine signal into seen as a prefix-tagged string, which the tests compare in
 * order. The engine reaches the file system through a replaceable table of operations; StepFault
 * and several tests wrap the real operations so that one chosen call fails. init and cleanup both
 * reset that table, so no wrapper that captured a finished test's locals runs again. Most failure
 * tests snapshot the tree before the sync and require it unchanged afterwards.
 */
#include "appsettings.h"
#include "cdropboxmanager.h"
#include "datafile.h"
#include "fakedropbox.h"
#include "permissionsenforced.h"
#include "restorefixture.h"
#include "testfolders.h"

#include <QtTest>

#include <memory>

using namespace RestoreFixture;
using ZRTest::FakeDropbox;

// Registers the fault type with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH in brokenDownloadsChangeNothing.
Q_DECLARE_METATYPE(FakeDropbox::Fault)

namespace {
// Path of the stream inside the fake service; every test stores its stream here and runSync always
// restores from it.
const QString kStreamPath = QStringLiteral("/Dumarovistelle/Coins_Stream_title_uid-1.zrsync");
// ID written into the stream's collection and, by default, into each known copy, so a known copy
// matches the stream unless it is given another ID.
const QString kUid = QStringLiteral("uid-1");
// Pictures carried by a good stream; kNewImagesOnDisk below is what they must become on disk, with
// the second entry landing as sub/img00000003.jpg inside a sub folder.
const Images kNewImages = {{"img00000001.jpg", "new picture one"}, {"img00000003.jpg\\sub", "new picture three"}};
// Expected contents of the images folder relative to it, with folders written as "<dir>", the same
// way the snapshot maps are compared.
const QMap<QString, QByteArray> kNewImagesOnDisk = {
    {"img00000001.jpg", "new picture one"}, {"sub", "<dir>"}, {"sub/img00000003.jpg", "new picture three"}};

// The step of a replacement that the file-operation seam makes fail, once, leaving behind what a
// real failure half-way through could leave.
struct StepFault {
    // Which operation fails: 1 clearing the backUp folder, 2 making a path below it, 3 and 4
    // copying the file or the pictures into it, 5 removing the collection file, 6 removing the
    // pictures, 7 and 8 writing the new file or pictures; 0 matches none.
    int step = 0;
    QString folder; // R
    QString file;   // R/N.zr
    QString images; // R/N
    // Set by the first matching call; later calls pass through to the real operation, and
    // rollBackCopyFails keys off this flag.
    bool fired = false;
    // When set, every folder copy out of the backUp folder also fails once the fault has fired, so
    // the roll-back that restores the pictures cannot complete.
    bool rollBackCopyFails = false;

    // Returns true exactly once: for the first call of the chosen step whose path condition holds.
    // For example, with step 3 the first copyFile into R/backUp fails, and any later copyFile into
    // R/backUp goes to the real operation.
    bool hits(int which, bool condition)
    {
        if (fired || step != which || !condition)
            return false;
        fired = true;
        return true;
    }
    // Replaces the engine's file operations with wrappers that hold the real ones, captured by
    // value, so each call that does not fault still does the real work. The wrappers capture this,
    // so the StepFault must outlive the sync.
    void install()
    {
        CDropBoxManager::RestoreFileOps& ops = CDropBoxManager::restoreFileOps();
        const CDropBoxManager::RestoreFileOps real = ops;
        const QString backup = folder + QStringLiteral("/backUp");
        // Clearing fails only for the backUp folder itself, while making a path fails for anything
        // at or below it.
        ops.clearFolder = [this, real, backup](const QString& f) { return !hits(1, f == backup) && real.clearFolder(f); };
        ops.makePath = [this, real, backup](const QString& f) { return !hits(2, f.startsWith(backup)) && real.makePath(f); };
        ops.copyFile = [this, real, backup](const QString& from, const QString& to) {
            if (hits(3, to.startsWith(backup)))
                return false;
            // Only a write of the collection file from outside backUp counts as step 7, so the
            // roll-back copy from the backup still goes through; the half-written file mimics an
            // interrupted write.
            if (hits(7, to == file && !from.startsWith(backup))) {
                writeFile(to, "half a file");
                return false;
            }
            return real.copyFile(from, to);
        };
        ops.copyFolder = [this, real, backup](const QString& from, const QString& to) {
            if (hits(4, to.startsWith(backup)))
                return false;
            // Step 8 does the same for the pictures: the first copy into the images folder leaves
            // one truncated picture behind.
            if (hits(8, to == images && !from.startsWith(backup))) {
                writeFile(to + QStringLiteral("/img00000001.jpg"), "half a picture");
                return false;
            }
            if (rollBackCopyFails && fired && from.startsWith(backup))
                return false;
            return real.copyFolder(from, to);
        };
        ops.removeFile = [this, real](const QString& f) { return !hits(5, f == file) && real.removeFile(f); };
        ops.removeFolder = [this, real](const QString& f) {
            // Deletes one old picture before it reports failure, leaving the folder half removed.
            if (hits(6, f == images)) {
                QFile::remove(images + QStringLiteral("/img00000001.jpg"));
                return false;
            }
            return real.removeFolder(f);
        };
    }
};
} // namespace

// Qt Test class whose private slots QTEST_MAIN runs in turn; each *_data slot supplies rows to the
// test of the same name, and init and cleanup run around every row.
class TestRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void placeIsAskedFor_data();
    void placeIsAskedFor();
    void knownCopyIsReplaced_data();
    void knownCopyIsReplaced();
    void flatCopyIsConvertedToAFolder();
    void allDownloadNamesTakenWritesNothing_data();
    void allDownloadNamesTakenWritesNothing();
    void newPlaceWithNormalisedFolder_data();
    void newPlaceWithNormalisedFolder();
    void failedReplacementStepKeepsTheKnownCopy_data();
    void failedReplacementStepKeepsTheKnownCopy();
    void rollBackThatFailsKeepsTheBackup();
    void leftoverCopyIsNamedInTheMessage_data();
    void leftoverCopyIsNamedInTheMessage();
    void refusedPermissionsKeepTheKnownCopy_data();
    void refusedPermissionsKeepTheKnownCopy();
    void brokenDownloadsChangeNothing_data();
    void brokenDownloadsChangeNothing();

private:
    // A known collection N in folder layout below D, with pictures, a previous file and an
    // attached file; registered in the known collections.
    QString knownCopy(const QString& name, const QString& uniqueId = kUid);
    // count is passed unchanged to streamOf; -1 is the default, and brokenDownloadsChangeNothing
    // passes one more than the picture count to announce a picture that never comes.
    void putStream(const QByteArray& collection, const Images& images = kNewImages, int count = -1,
                   const QString& fileName = QStringLiteral("Coins.zr"));
    // Runs one sync of kStreamPath and returns its result; it also records a failure if the sync
    // had to be cancelled after 20 seconds.
    bool runSync();
    // Lines of seen that start with prefix, kept in the order they were emitted.
    QStringList signalsNamed(const QString& prefix) const;
    // Folder D below the test root, which holds every known copy and every restore.
    QString d() const { return folders->path(QStringLiteral("D")); }

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<FakeDropbox> fake;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CDropBoxManager> engine;
    // Collection bytes that the good stream carries; restored files are compared against them byte
    // for byte.
    QByteArray streamCollection;
    // Each engine signal as "name:arguments", in the order it was emitted.
    QStringList seen;
    // Called from the requestPath handler when set; when left empty, the request is recorded but
    // never answered.
    std::function<void(const QString&, const QString&)> answerPath;
};

void TestRestore::init()
{
    // Drops any file-operation wrappers left by an earlier test before the engine is built.
    CDropBoxManager::resetRestoreFileOps();
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    fake.reset(new FakeDropbox);
    QVERIFY(startService(*fake, settings.get()));
    collection.reset(new CDataFile(nullptr, settings.get(), false));
    engine.reset(new CDropBoxManager);
    engine->init(collection.get());
    // The title comes back in requestPath as "Stream title", next to the name Coins taken from the
    // stream's file name.
    streamCollection = collectionBytes(settings.get(), kUid, QStringLiteral("Stream title"));
    QVERIFY(!streamCollection.isEmpty());
    QVERIFY(QDir().mkpath(d()));

    seen.clear();
    answerPath = nullptr;
    CDropBoxManager* e = engine.get();
    // The handlers append to seen as each signal arrives, so a test's expected list also fixes the
    // order of the signals.
    connect(e, &CDropBoxManager::requestPath, this, [this](const QString& title, const QString& name) {
        seen << QStringLiteral("requestPath:%1|%2").arg(title, name);
        if (answerPath)
            answerPath(title, name);
    });
    connect(e, &CDropBoxManager::addDB, this, [this](const QString& p) { seen << QStringLiteral("addDB:") + p; });
    connect(e, &CDropBoxManager::openDoc, this, [this](const QString& p) { seen << QStringLiteral("openDoc:") + p; });
    connect(e, &CDropBoxManager::complite, this, [this](const QString& m) { seen << QStringLiteral("complite:") + m; });
    connect(e, &CDropBoxManager::error, this, [this](const QString& m) { seen << QStringLiteral("error:") + m; });
    connect(e, &CDropBoxManager::lock, this, [this] { seen << QStringLiteral("lock"); });
}

void TestRestore::cleanup()
{
    CDropBoxManager::resetRestoreFileOps();
    // The engine goes first because init handed it the collection, and the collection was handed
    // the settings; the fake service and the folders follow.
    engine.reset();
    collection.reset();
    fake.reset();
    settings.reset();
    folders.reset();
}

QString TestRestore::knownCopy(const QString& name, const QString& uniqueId)
{
    // Folder layout: R is D/N.zr and the file is R/N.zr, so for Coins the file is
    // D/Coins.zr/Coins.zr.
    const QString folder = d() + QLatin1Char('/') + name + QStringLiteral(".zr");
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".zr");
    const QString images = CDataFile::imagesFolderOf(file);
    writeFile(file, collectionBytes(settings.get(), uniqueId, QStringLiteral("Old title")));
    writeFile(images + QStringLiteral("/img00000001.jpg"), "old picture one");
    writeFile(images + QStringLiteral("/img00000002.jpg"), "old picture two");
    // The .000 file and files/notes.txt stand for content beside the collection that a replacement
    // must keep.
    writeFile(file + QStringLiteral(".000"), "previous file");
    writeFile(folder + QStringLiteral("/files/notes.txt"), "attached");
    // Registered so the engine sees this copy among the known collections.
    settings->knownDatabases.append(file);
    return file;
}

void TestRestore::putStream(const QByteArray& collection, const Images& images, int count, const QString& fileName)
{
    fake->putFile(kStreamPath, streamOf(fileName, collection, images, count));
}

bool TestRestore::runSync()
{
    // Safety net: if the sync never finishes, the timer cancels the connection after 20 seconds.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, engine.get(), &CDropBoxManager::cancelConnect);
    guard.start(20000);
    const bool result = engine->sync(kStreamPath);
    // QVERIFY2 returns from the enclosing function on failure, which needs a void function, so it
    // is wrapped in a lambda; the failure is recorded and runSync still returns the result.
    [&] { QVERIFY2(guard.isActive(), "the restore hung and was cancelled"); }();
    return result;
}

QStringList TestRestore::signalsNamed(const QString& prefix) const
{
    QStringList out;
    for (const QString& line : seen)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

void TestRestore::placeIsAskedFor_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("unreadablePaths");
    // With no matching copy, or with two matching copies, the engine asks where to restore;
    // unreadable entries (a missing file and a file that is not a collection) count as no match.
    QTest::newRow("no known collections") << 0 << false;
    QTest::newRow("only a missing file and a file that is no collection") << 0 << true;
    QTest::newRow("two copies with the stream's ID") << 2 << false;
}

void TestRestore::placeIsAskedFor()
{
    QFETCH(int, copies);
    QFETCH(bool, unreadablePaths);
    if (unreadablePaths) {
        writeFile(d() + QStringLiteral("/junk.zr"), "not a collection");
        settings->knownDatabases << d() + QStringLiteral("/missing.zr/missing.zr") << d() + QStringLiteral("/junk.zr");
    }
    for (int i = 0; i < copies; ++i)
        knownCopy(QStringLiteral("Coins%1").arg(i));
    putStream(streamCollection);
    const auto before = snapshot(folders->root());

    // Left unanswered, the sync still reports success and writes nothing, and requestPath is the
    // only signal.
    QVERIFY(runSync());
    QCOMPARE(seen, QStringList{QStringLiteral("requestPath:Stream title|Coins")});
    QCOMPARE(snapshot(folders->root()), before);
}

void TestRestore::knownCopyIsReplaced_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("earlierBackup");
    QTest::addColumn<int>("numberedTaken");
    QTest::newRow("plain") << "Coins" << false << 0;
    QTest::newRow("an earlier backUp is removed first") << "Coins" << true << 0;
    QTest::newRow("download folders 0 and 1 taken") << "Coins" << false << 2;
    QTest::newRow("name with a dot: the matched copy itself") << "A.B" << false << 0;
}

void TestRestore::knownCopyIsReplaced()
{
    QFETCH(QString, name);
    QFETCH(bool, earlierBackup);
    QFETCH(int, numberedTaken);
    const QString file = knownCopy(name);
    const QString folder = QFileInfo(file).absolutePath();
    // A stale file in R/backUp/N.zr must be gone afterwards, because the expected map drops
    // everything under backUp.
    if (earlierBackup)
        writeFile(folder + QStringLiteral("/backUp/") + name + QStringLiteral(".zr/stale.jpg"), "stale");
    // Folders N.zr0 up to N.zr(k-1) are taken by someone else's content, and their keep.txt files
    // must survive.
    for (int k = 0; k < numberedTaken; ++k)
        writeFile(folder + QStringLiteral("/%1.zr%2/keep.txt").arg(name).arg(k), "someone else's");
    // The stream's file name matches the copy's, so the restore keeps the name, including a name
    // that contains a dot.
    putStream(streamCollection, kNewImages, -1, name + QStringLiteral(".zr"));
    QStringList madeFolders;
    CDropBoxManager::RestoreFileOps& ops = CDropBoxManager::restoreFileOps();
    const auto realMakePath = ops.makePath;
    // Records every path made, in order; the first must be the download folder.
    ops.makePath = [&](const QString& f) {
        madeFolders << f;
        return realMakePath(f);
    };
    const auto before = snapshot(folder);

    QVERIFY(runSync());
    QCOMPARE(signalsNamed(QStringLiteral("error")), QStringList());
    // The download folder is the first free numbered name: with two names taken it is R/Coins.zr2,
    // and with none it is R/Coins.zr0.
    QCOMPARE(madeFolders.value(0), folder + QLatin1Char('/') + name + QStringLiteral(".zr%1").arg(numberedTaken));
    QCOMPARE(seen, (QStringList{"lock", "addDB:" + file, "openDoc:" + file, "complite:Synchronization successful"}));

    const QString imagesName = CDataFile::collectionBaseName(file);
    QMap<QString, QByteArray> expected;
    // Everything that was in R survives, including the .000 file and files/notes.txt, except
    // backUp and the old pictures. Only the new file and pictures are added, so no download folder
    // may remain.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString& key = it.key();
        if (!key.startsWith(QLatin1String("backUp")) && key != imagesName && !key.startsWith(imagesName + QLatin1Char('/')))
            expected.insert(key, it.value());
    }
    expected.insert(QFileInfo(file).fileName(), streamCollection);
    expected.insert(imagesName, "<dir>");
    for (auto it = kNewImagesOnDisk.cbegin(); it != kNewImagesOnDisk.cend(); ++it)
        expected.insert(imagesName + QLatin1Char('/') + it.key(), it.value());
    QCOMPARE(snapshot(folder), expected);
    // Nothing appears beside the matched copy, whatever its name.
    QCOMPARE(QDir(d()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name + QStringLiteral(".zr")});
}

void TestRestore::flatCopyIsConvertedToAFolder()
{
    const QString x = d();
    const QString flat = x + QStringLiteral("/Coins.zr");
    writeFile(flat, collectionBytes(settings.get(), kUid, QStringLiteral("Old title")));
    writeFile(flat + QStringLiteral(".000"), "previous");
    writeFile(x + QStringLiteral("/Coins/img00000001.jpg"), "old picture");
    writeFile(x + QStringLiteral("/Other.zr"), "a neighbour");
    // The flat copy sits in the middle of the list so the test can check that its entry is
    // replaced in place; Last.zr is listed but never written.
    settings->knownDatabases = QStringList{x + QStringLiteral("/Other.zr"), flat, x + QStringLiteral("/Last.zr")};
    putStream(streamCollection);

    QVERIFY(runSync());
    // A flat copy is converted to the folder layout under the first free numbered name, here
    // Coins0.
    const QString converted = x + QStringLiteral("/Coins0.zr/Coins0.zr");
    QCOMPARE(seen, (QStringList{"lock", "addDB:" + converted, "openDoc:" + converted, "complite:Synchronization successful"}));
    QCOMPARE(settings->knownDatabases, (QStringList{x + "/Other.zr", converted, x + "/Last.zr"}));
    // The old flat file, its .000 file and the Coins pictures folder are all gone; only the
    // neighbour remains beside the converted copy.
    QMap<QString, QByteArray> expected = {{"Other.zr", "a neighbour"}, {"Coins0.zr", "<dir>"},
                                          {"Coins0.zr/Coins0.zr", streamCollection}, {"Coins0.zr/Coins0", "<dir>"}};
    for (auto it = kNewImagesOnDisk.cbegin(); it != kNewImagesOnDisk.cend(); ++it)
        expected.insert(QStringLiteral("Coins0.zr/Coins0/") + it.key(), it.value());
    QCOMPARE(snapshot(x), expected);
}

void TestRestore::allDownloadNamesTakenWritesNothing_data()
{
    QTest::addColumn<bool>("flat");
    QTest::newRow("folder layout: R/N.zr0 to R/N.zr99") << false;
    QTest::newRow("flat layout: X/N0.zr to X/N99.zr") << true;
}

void TestRestore::allDownloadNamesTakenWritesNothing()
{
    QFETCH(bool, flat);
    if (flat) {
        writeFile(d() + QStringLiteral("/Coins.zr"), collectionBytes(settings.get(), kUid, QStringLiteral("Old")));
        settings->knownDatabases << d() + QStringLiteral("/Coins.zr");
        // Takes every flat download name, from Coins0.zr to Coins99.zr.
        for (int k = 0; k < 100; ++k)
            QVERIFY(QDir().mkpath(d() + QStringLiteral("/Coins%1.zr").arg(k)));
    } else {
        const QString file = knownCopy(QStringLiteral("Coins"));
        // Appending the number to the file path takes R/Coins.zr0 through R/Coins.zr99.
        for (int k = 0; k < 100; ++k)
            QVERIFY(QDir().mkpath(file + QString::number(k)));
    }
    putStream(streamCollection);
    const auto before = snapshot(d());
    const QStringList known = settings->knownDatabases;

    // With all hundred names taken, the sync fails before writing anything, and the list of known
    // collections stays as it was.
    QVERIFY(!runSync());
    QCOMPARE(snapshot(d()), before);
    QCOMPARE(settings->knownDatabases, known);
    QCOMPARE(signalsNamed(QStringLiteral("addDB")) + signalsNamed(QStringLiteral("openDoc")), QStringList());
}

void TestRestore::newPlaceWithNormalisedFolder_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("ending");
    QTest::newRow("with trailing slash") << "/" << "/";
    QTest::newRow("without trailing slash") << "/" << "";
    QTest::newRow("backslashes") << "\\" << "";
    QTest::newRow("doubled slashes") << "//" << "//";
}

void TestRestore::newPlaceWithNormalisedFolder()
{
    QFETCH(QString, separator);
    QFETCH(QString, ending);
    // Rewrites D with the row's separator and ending; for example, the doubled-slash row gives a
    // path with // in every place and at the end, which must still resolve to D.
    const QString folder = QString(d()).replace(QLatin1Char('/'), separator) + ending;
    putStream(streamCollection);
    bool answered = false;
    // syncNewDB is called from inside the requestPath handler, while sync is still running.
    answerPath = [&](const QString&, const QString&) { answered = engine->syncNewDB(folder, QStringLiteral("Restored")); };

    QVERIFY(runSync());
    QVERIFY(answered);
    // Every variant must land at the same path.
    const QString restored = d() + QStringLiteral("/Restored.zr/Restored.zr");
    QCOMPARE(seen, (QStringList{"requestPath:Stream title|Coins", "lock", "addDB:" + restored, "openDoc:" + restored,
                                "complite:Synchronization successful"}));
    QMap<QString, QByteArray> expected = {{"Restored.zr", "<dir>"}, {"Restored.zr/Restored.zr", streamCollection},
                                          {"Restored.zr/Restored", "<dir>"}};
    for (auto it = kNewImagesOnDisk.cbegin(); it != kNewImagesOnDisk.cend(); ++it)
        expected.insert(QStringLiteral("Restored.zr/Restored/") + it.key(), it.value());
    QCOMPARE(snapshot(d()), expected);
}

void TestRestore::failedReplacementStepKeepsTheKnownCopy_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("1 earlier backUp cannot be removed") << 1;
    QTest::newRow("2 backUp folder cannot be made") << 2;
    QTest::newRow("3 collection file cannot be backed up") << 3;
    QTest::newRow("4 pictures cannot be backed up") << 4;
    QTest::newRow("5 collection file cannot be deleted") << 5;
    QTest::newRow("6 pictures removed only in part") << 6;
    QTest::newRow("7 new collection file written in part") << 7;
    QTest::newRow("8 new pictures copied in part") << 8;
}

void TestRestore::failedReplacementStepKeepsTheKnownCopy()
{
    QFETCH(int, step);
    StepFault fault;
    fault.step = step;
    fault.file = knownCopy(QStringLiteral("Coins"));
    fault.folder = QFileInfo(fault.file).absolutePath();
    fault.images = CDataFile::imagesFolderOf(fault.file);
    // Step 1 needs an earlier backup to exist, so that clearFolder is called on backUp at all.
    if (step == 1)
        writeFile(fault.folder + QStringLiteral("/backUp/Coins.zr/Coins.zr"), "an earlier backup");
    fault.install();
    putStream(streamCollection);
    const auto before = snapshot(d());

    // Any failing step must leave D exactly as it was: the known copy rolled back and no backup or
    // download folder left behind.
    QVERIFY(!runSync());
    QVERIFY(fault.fired);
    QCOMPARE(snapshot(d()), before);
    QCOMPARE(signalsNamed(QStringLiteral("addDB")) + signalsNamed(QStringLiteral("openDoc"))
                 + signalsNamed(QStringLiteral("complite")),
             QStringList());
}

void TestRestore::rollBackThatFailsKeepsTheBackup()
{
    StepFault fault;
    // Step 7 writes half a file, and then copying the pictures back from the backup fails as well.
    fault.step = 7;
    fault.rollBackCopyFails = true;
    fault.file = knownCopy(QStringLiteral("Coins"));
    fault.folder = QFileInfo(fault.file).absolutePath();
    fault.images = CDataFile::imagesFolderOf(fault.file);
    const QByteArray old = snapshot(fault.folder).value(QStringLiteral("Coins.zr"));
    fault.install();
    putStream(streamCollection);

    QVERIFY(!runSync());
    const auto after = snapshot(fault.folder);
    // When the roll-back cannot finish, the backup with the old file and pictures stays in place,
    // and the download folder does not.
    QCOMPARE(after.value(QStringLiteral("backUp/Coins.zr/Coins.zr")), old);
    QCOMPARE(after.value(QStringLiteral("backUp/Coins.zr/Coins/img00000002.jpg")), QByteArray("old picture two"));
    QVERIFY(!after.contains(QStringLiteral("Coins.zr0")));
}

void TestRestore::leftoverCopyIsNamedInTheMessage_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QString>("stays"); // below D
    // Each row names a path below D that the remove operations refuse, so it survives the restore.
    QTest::newRow("the download folder") << false << "Coins.zr/Coins.zr0";
    QTest::newRow("the old copy's backup") << false << "Coins.zr/backUp";
    QTest::newRow("the flat copy's pictures") << true << "Coins";
    QTest::newRow("the flat copy's file") << true << "Coins.zr";
}

// The restore succeeded, but what it should have cleared away is a whole second copy: the person
// is told where it lies.
void TestRestore::leftoverCopyIsNamedInTheMessage()
{
    QFETCH(bool, flat);
    QFETCH(QString, stays);
    if (flat) {
        writeFile(d() + QStringLiteral("/Coins.zr"), collectionBytes(settings.get(), kUid, QStringLiteral("Old title")));
        writeFile(d() + QStringLiteral("/Coins/img00000001.jpg"), "old picture");
        settings->knownDatabases = QStringList{d() + QStringLiteral("/Coins.zr")};
    } else {
        knownCopy(QStringLiteral("Coins"));
    }
    const QString left = d() + QLatin1Char('/') + stays;
    CDropBoxManager::RestoreFileOps& ops = CDropBoxManager::restoreFileOps();
    const CDropBoxManager::RestoreFileOps real = ops;
    // Only removing this one path fails; every other removal is real.
    ops.removeFolder = [real, left](const QString& f) { return f != left && real.removeFolder(f); };
    ops.removeFile = [real, left](const QString& f) { return f != left && real.removeFile(f); };
    putStream(streamCollection);

    QVERIFY(runSync());
    QVERIFY(QFileInfo::exists(left));
    // The success message, then the native form of the leftover path on its own line, and no error
    // signal.
    QCOMPARE(signalsNamed(QStringLiteral("complite")),
             QStringList{QStringLiteral("complite:Synchronization successful\nA leftover copy could not be removed:\n")
                         + QDir::toNativeSeparators(left)});
    QCOMPARE(signalsNamed(QStringLiteral("error")), QStringList());
}

void TestRestore::refusedPermissionsKeepTheKnownCopy_data()
{
    QTest::addColumn<QString>("readOnly"); // below the collection folder R; "" is R itself
    QTest::newRow("collection folder read-only: no download folder") << "";
    QTest::newRow("earlier backUp cannot be removed") << "backUp/Coins.zr";
}

void TestRestore::refusedPermissionsKeepTheKnownCopy()
{
    QFETCH(QString, readOnly);
    ZRTest::PermissionsEnforced enforced;
    // Skipped where permission bits cannot be enforced, since the test then proves nothing.
    if (!enforced.active())
        QSKIP("permissions cannot be enforced here");
    const QString folder = QFileInfo(knownCopy(QStringLiteral("Coins"))).absolutePath();
    if (!readOnly.isEmpty())
        writeFile(folder + QLatin1Char('/') + readOnly + QStringLiteral("/Coins.zr"), "an earlier backup");
    const QString locked = readOnly.isEmpty() ? folder : folder + QLatin1Char('/') + readOnly;
    // Owner read and execute only: the folder can be listed, but nothing can be created or removed
    // in it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    putStream(streamCollection);
    const auto before = snapshot(d());

    const bool restored = runSync();
    // Permissions are restored before QVERIFY, which returns early on failure and would otherwise
    // leave a locked folder for cleanup.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!restored);
    QCOMPARE(snapshot(d()), before);
}

void TestRestore::brokenDownloadsChangeNothing_data()
{
    QTest::addColumn<QString>("stream"); // how the stored stream differs from a good one
    QTest::addColumn<int>("faultedDownload"); // 0 none, 1 the header's, 2 the whole stream's
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<QStringList>("errors");

    const QStringList corrupted{QStringLiteral("error:Data is corrupted!")};
    FakeDropbox::Fault none;
    FakeDropbox::Fault withheld;
    withheld.withhold = true;
    FakeDropbox::Fault cut;
    // Here cutAfter only marks the fault as a cut; the test body replaces it with the stream size
    // less 100.
    cut.cutAfter = 1000; // inside the last picture, well after the collection file
    // The same cut, ended by the network layer as a complete reply, as it can be on a busy machine,
    // rather than with an error.
    FakeDropbox::Fault cutEndedAsComplete = cut;
    cutEndedAsComplete.endsShort = true;
    FakeDropbox::Fault failing;
    failing.status = 500;

    const QString failed = QStringLiteral("error:The collection could not be downloaded from Dropbox: ");
    const QStringList endedEarly{failed + "the download ended before the whole collection had arrived."};

    QTest::newRow("bad magic") << "bad magic" << 0 << none << corrupted;
    QTest::newRow("unreadable header") << "no collection" << 0 << none << corrupted;
    QTest::newRow("header without an ID") << "no ID" << 0 << none << corrupted;
    QTest::newRow("fewer images than announced") << "one more announced" << 0 << none << endedEarly;
    QTest::newRow("stream ends inside an image") << "cut" << 0 << none << endedEarly;
    QTest::newRow("stream ends inside the collection file") << "header cut" << 0 << none << endedEarly;
    // The same words however the reply ended; %1 and %2 are the bytes sent and announced.
    const QStringList cutShort{failed + "the network failed (Answer ended after %1 of %2 bytes)."};
    QTest::newRow("connection cut inside an image") << "" << 2 << cut << cutShort;
    QTest::newRow("connection cut inside an image, reply ended as complete") << "" << 2 << cutEndedAsComplete << cutShort;
    QTest::newRow("cancel during the header download") << "" << 1 << withheld << QStringList();
    QTest::newRow("cancel during the whole download") << "" << 2 << withheld << QStringList();
    QTest::newRow("header download refused")
        << "" << 1 << failing
        << QStringList{failed + "the service answered with an error (HTTP 500 Internal Server Error: fault)."};
    QTest::newRow("whole download refused")
        << "" << 2 << failing
        << QStringList{failed + "the service answered with an error (HTTP 500 Internal Server Error: fault)."};
}

void TestRestore::brokenDownloadsChangeNothing()
{
    QFETCH(QString, stream);
    QFETCH(int, faultedDownload);
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(QStringList, errors);
    knownCopy(QStringLiteral("Coins"));
    const Images images = kNewImages + Images{{"big.jpg", QByteArray(4000, 'b')}};
    QByteArray bytes = streamOf(QStringLiteral("Coins.zr"), streamCollection, images);
    if (stream == QLatin1String("bad magic"))
        bytes = "SYNX" + bytes.mid(4);
    else if (stream == QLatin1String("no collection"))
        bytes = streamOf(QStringLiteral("Coins.zr"), "not a collection", images);
    else if (stream == QLatin1String("no ID"))
        bytes = streamOf(QStringLiteral("Coins.zr"), collectionBytes(settings.get(), QString(), QStringLiteral("T")), images);
    else if (stream == QLatin1String("one more announced"))
        bytes = streamOf(QStringLiteral("Coins.zr"), streamCollection, images, images.size() + 1);
    else if (stream == QLatin1String("cut"))
        bytes.chop(5);
    else if (stream == QLatin1String("header cut"))
        bytes.truncate(40);
    if (fault.cutAfter > 0) {
        // The cut falls 100 bytes before the end, inside big.jpg, the 4000-byte last picture. The
        // messages then get the sent and announced sizes; for a stream of S bytes they read "after
        // S-100 of S bytes".
        fault.cutAfter = bytes.size() - 100;
        for (QString& error : errors)
            error = error.arg(fault.cutAfter).arg(bytes.size());
    }
    fake->putFile(kStreamPath, bytes);
    // For the whole stream's download, a fault-free entry is queued first, so the header's request
    // passes and the row's fault hits the second request.
    if (faultedDownload == 2)
        fake->addFault(QStringLiteral("files"), FakeDropbox::Fault());
    if (faultedDownload > 0)
        fake->addFault(QStringLiteral("files"), fault);
    // A withheld answer is what a user gives up on: Cancel in the progress window.
    const QString cancelDuring = faultedDownload == 1 ? QStringLiteral("Get info") : QStringLiteral("Downloading");
    // Cancels 200 ms after the progress window shows the label of the withheld download; the
    // withheld rows expect no error signal.
    connect(engine.get(), &CDropBoxManager::setProgresTitle, this, [&](const QString& label) {
        if (fault.withhold && label == cancelDuring)
            QTimer::singleShot(200, engine.get(), &CDropBoxManager::cancelConnect);
    });
    const auto before = snapshot(folders->root());

    QVERIFY(!runSync());
    // Nothing below the test root changes, whatever broke the download.
    QCOMPARE(snapshot(folders->root()), before);
    QCOMPARE(signalsNamed(QStringLiteral("error")), errors);
    QCOMPARE(signalsNamed(QStringLiteral("addDB")), QStringList());
}

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
