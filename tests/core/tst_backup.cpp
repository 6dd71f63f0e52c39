/*
 * Qt Test cases drive CDataFile's automatic and manual backups, its restores and its folder
 * helpers on real files inside folders from TestFolders. init builds fresh settings with a backup
 * folder that keeps three generations, along with a storage, a data file and a modal hook that
 * records label texts instead of showing dialogs. cleanup undoes the hook and the clock and frees
 * everything. makeCollection lays out a collection folder with its file and pictures.
 * makeRealCollection saves a loadable file over that file so a restore can read its unique id, and
 * openOnDisk makes a collection the open one. snapshot and read compare trees and files before and
 * after each step.
 */
#include "appsettings.h"
#include "datafile.h"
#include "modalseam.h"
#include "storage.h"
#include "testfolders.h"

#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QtTest>

// A collection on disk: folder D/N.zr holding N.zr and the images folder N.
struct DiskCollection {
    QString folder;   // D/N.zr
    QString name;     // N
    QString images() const { return folder + QLatin1Char('/') + name; }
    QString file() const { return folder + QLatin1Char('/') + name + QStringLiteral(".zr"); }
};

class tst_Backup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rotationKeepsThreeGenerations();
    void backupInsideImagesFolderIsRefused_data();
    void backupInsideImagesFolderIsRefused();
    void emptyManualDestinationIsRefused();
    void missingCollectionFileFailsTheBackup();
    void manualBackupNamesCarryTheClock_data();
    void manualBackupNamesCarryTheClock();
    void secondManualBackupInTheSameSecondKeepsFirstFile();
    void dueCheck();

    void restoreIntoNewFolder();
    void restoreOverOneMatch();
    void restoreWithSeveralMatches();
    void restoreRefusesUnreadableBackup();
    void failedRestoreLeavesCollectionIntact();

    void freePathSkipsTakenNames();
    void copyAndRemoveTrees();
    void removalNeverFollowsLinks();

private:
    DiskCollection makeCollection(const QString& parent, const QString& name, const QByteArray& content);
    // A collection whose file is a real collection file with the given unique id.
    DiskCollection makeRealCollection(const QString& parent, const QString& name, const QString& uniqueId,
                                      const QString& title);
    QString manualBackupOf(const DiskCollection& c);
    static QMap<QString, QByteArray> snapshot(const QString& folder);
    static void write(const QString& path, const QByteArray& data);
    static QByteArray read(const QString& path);

    // Created in init and deleted in cleanup, like settings, storage and data, so each test starts
    // from empty folders and fresh objects.
    ZRTest::TestFolders* folders = nullptr;
    CAppSettings* settings = nullptr;
    CStorage* storage = nullptr;
    CDataFile* data = nullptr;
    // Text of every non-empty label in each dialog the modal hook caught; error messages are
    // checked here.
    QStringList shownTexts;
};

// Parent folders are made first. QVERIFY returns only from this helper, so a failed open does not
// stop the calling test.
void tst_Backup::write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray tst_Backup::read(const QString& path)
{
    QFile f(path);
    // A missing file reads as the bytes <missing>, so it never compares equal to an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

DiskCollection tst_Backup::makeCollection(const QString& parent, const QString& name, const QByteArray& content)
{
    DiskCollection c{parent + QLatin1Char('/') + name + QStringLiteral(".zr"), name};
    write(c.file(), content);
    // Two pictures, one in a subfolder, whose bytes include the collection content, so copies from
    // different collections or versions can be told apart.
    write(c.images() + QStringLiteral("/img00000001.jpg"), "picture one of " + content);
    write(c.images() + QStringLiteral("/sub/img00000002.jpg"), "picture two of " + content);
    return c;
}

DiskCollection tst_Backup::makeRealCollection(const QString& parent, const QString& name, const QString& uniqueId,
                                              const QString& title)
{
    DiskCollection c = makeCollection(parent, name, title.toUtf8());
    // A storage and data file of its own, so saving leaves the shared data object untouched; only
    // the settings are shared.
    CStorage store(nullptr, CStorageSettings());
    CDataFile file(&store, settings, false);
    file.doc.uniqueId = uniqueId;
    file.doc.title = title;
    // QVERIFY needs a function returning void, so it runs inside a lambda that is called at once.
    [&] { QVERIFY(file.saveToFile(c.folder + QLatin1Char('/'), c.file(), false, true)); }();
    return c;
}

QString tst_Backup::manualBackupOf(const DiskCollection& c)
{
    // 1600000000 seconds is 0x5f5e1000, the stamp that appears in the generation and file names of
    // the returned path.
    CDataFile::backupClock = [] { return qint64(1600000000); };
    const QString target = folders->path(QStringLiteral("manual"));
    QDir().mkpath(target);
    data->manualBackup(c.file(), target);
    // The result is the collection file inside the generation folder target/N_5f5e1000.zr0.
    return target + QLatin1Char('/') + c.name + QStringLiteral("_5f5e1000.zr0/") + c.name
        + QStringLiteral("_5f5e1000.zr");
}

QMap<QString, QByteArray> tst_Backup::snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files count too. Keys drop the folder prefix, so two trees in different places
    // compare equal when their relative paths and bytes match.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(folder.size()), read(path));
    }
    return files;
}

void tst_Backup::init()
{
    folders = new ZRTest::TestFolders;
    settings = new CAppSettings;
    settings->backupFolder = folders->path(QStringLiteral("backups/"));
    settings->backupCount = 3;
    QDir().mkpath(settings->backupFolder);
    storage = new CStorage(nullptr, CStorageSettings());
    data = new CDataFile(storage, settings, false);
    shownTexts.clear();
    // No dialog is shown: the hook records its label texts and returns 0 as the result of exec.
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shownTexts << label->text();
        return 0;
    };
}

void tst_Backup::cleanup()
{
    CModalSeam::resetHooks();
    // Back to wall-clock time, so a fixed clock set by one test does not reach the next.
    CDataFile::backupClock = [] { return QDateTime::currentSecsSinceEpoch(); };
    // Deleted in the reverse order of creation, since data was built on storage and settings.
    delete data;
    delete storage;
    delete settings;
    delete folders;
}

static void openOnDisk(CDataFile* data, CStorage* storage, const DiskCollection& c)
{
    // Makes the shared data file treat c as the open collection; the images folder path needs its
    // trailing slash.
    data->fileName = c.name + QStringLiteral(".zr");
    data->docFolder = c.folder;
    storage->settings.imagesFolder = c.images() + QLatin1Char('/');
}

void tst_Backup::rotationKeepsThreeGenerations()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    // Generations are the folders Coins.zr0, Coins.zr1 and so on under the backup folder, each
    // holding Coins.zr and the Coins pictures.
    const QString b = settings->backupFolder + QStringLiteral("Coins.zr");

    QVERIFY(data->doBackup());
    write(c.file(), "v2");
    QVERIFY(data->doBackup());
    write(c.file(), "v3");
    QVERIFY(data->doBackup());
    write(c.file(), "v4");
    QVERIFY(data->doBackup());

    // With backupCount 3 the fourth backup pushes v1 out: folder 0 holds the newest, v4, then come
    // v3 and v2, and no folder 3 appears.
    QCOMPARE(read(b + QStringLiteral("0/Coins.zr")), QByteArray("v4"));
    QCOMPARE(read(b + QStringLiteral("1/Coins.zr")), QByteArray("v3"));
    QCOMPARE(read(b + QStringLiteral("2/Coins.zr")), QByteArray("v2"));
    QVERIFY(!QFileInfo::exists(b + QStringLiteral("3")));
    // The pictures were written once with v1, so generation 0 still carries them unchanged.
    QCOMPARE(read(b + QStringLiteral("0/Coins/sub/img00000002.jpg")), QByteArray("picture two of v1"));
    QVERIFY(shownTexts.isEmpty());
}

void tst_Backup::backupInsideImagesFolderIsRefused_data()
{
    QTest::addColumn<QString>("backupFolder"); // relative to the collection folder's parent
    QTest::addColumn<bool>("refused");
    QTest::newRow("the images folder itself") << "Coins.zr/Coins/" << true;
    // Matching ignores letter case, so this folder counts as inside the images folder.
    QTest::newRow("inside, other letter case") << "COINS.ZR/coins/deeper/" << true;
    QTest::newRow("collection folder, outside images") << "Coins.zr/" << false;
}

void tst_Backup::backupInsideImagesFolderIsRefused()
{
    QFETCH(QString, backupFolder);
    QFETCH(bool, refused);
    const QString docs = folders->path(QStringLiteral("docs"));
    const DiskCollection c = makeCollection(docs, QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    // An older generation already exists; a refused folder must not lose it.
    settings->backupFolder = docs + QLatin1Char('/') + backupFolder;
    write(settings->backupFolder + QStringLiteral("Coins.zr2/Coins.zr"), "oldest");

    QCOMPARE(data->doBackup(), !refused);
    QCOMPARE(shownTexts.contains(QStringLiteral("Wrong backup folder!")), refused);
    if (refused)
        QCOMPARE(read(settings->backupFolder + QStringLiteral("Coins.zr2/Coins.zr")), QByteArray("oldest"));

    shownTexts.clear();
    // The one-argument form backs up the open collection and must refuse the same folders as the
    // automatic backup.
    data->manualBackup(docs + QLatin1Char('/') + backupFolder);
    QCOMPARE(shownTexts.contains(QStringLiteral("Wrong backup folder!")), refused);
}

void tst_Backup::emptyManualDestinationIsRefused()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    QCOMPARE(data->manualBackup(QString()), QString());
    QVERIFY(shownTexts.contains(QStringLiteral("Wrong backup folder!")));
    QCOMPARE(CDataFile::lastBackupFolder(settings), QString());
}

void tst_Backup::missingCollectionFileFailsTheBackup()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    QVERIFY(QFile::remove(c.file()));
    QVERIFY(!data->doBackup());
    // With the collection file gone, doBackup fails and reports it in a dialog.
    QVERIFY(shownTexts.contains(QStringLiteral("Can't create Backup!")));
}

void tst_Backup::manualBackupNamesCarryTheClock_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("stamp");
    // The second row shows that the stamp is lower-case hex without padding: 0x1234 gives 1234.
    QTest::newRow("1600000000") << qint64(1600000000) << "5f5e1000";
    QTest::newRow("no leading zeros") << qint64(0x1234) << "1234";
}

void tst_Backup::manualBackupNamesCarryTheClock()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, stamp);
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    CDataFile::backupClock = [seconds] { return seconds; };
    const QString target = folders->path(QStringLiteral("manual"));
    QDir().mkpath(target);

    // The backup says where it went, and its folder is remembered for the backup manager.
    const QString generation = target + QStringLiteral("/Coins_") + stamp + QStringLiteral(".zr0");
    QCOMPARE(data->manualBackup(target), generation);
    QCOMPARE(CDataFile::lastBackupFolder(settings), target);
    QCOMPARE(read(generation + QStringLiteral("/Coins_") + stamp + QStringLiteral(".zr")), QByteArray("v1"));
    QCOMPARE(read(generation + QStringLiteral("/Coins_") + stamp + QStringLiteral("/img00000001.jpg")),
             QByteArray("picture one of v1"));

    // The start window's form backs up a collection that is not open.
    const DiskCollection other = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Stamps"), "s1");
    const QString elsewhere = folders->path(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    // The two-argument form backs up the named file instead of the open one and also updates the
    // remembered folder.
    data->manualBackup(other.file(), elsewhere);
    QCOMPARE(CDataFile::lastBackupFolder(settings), elsewhere);
    data->manualBackup(other.file(), target);
    QCOMPARE(read(target + QStringLiteral("/Stamps_") + stamp + QStringLiteral(".zr0/Stamps_") + stamp
                  + QStringLiteral(".zr")),
             QByteArray("s1"));
}

void tst_Backup::secondManualBackupInTheSameSecondKeepsFirstFile()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    CDataFile::backupClock = [] { return qint64(1600000000); };
    const QString target = folders->path(QStringLiteral("manual"));
    QDir().mkpath(target);
    data->manualBackup(target);
    write(c.file(), "v2");
    write(c.images() + QStringLiteral("/img00000001.jpg"), "changed picture");
    data->manualBackup(target);
    const QString generation = target + QStringLiteral("/Coins_5f5e1000.zr0/Coins_5f5e1000");
    // Same second, same generation name: the second backup leaves the collection file at v1 yet
    // copies the changed picture over the first one.
    QCOMPARE(read(generation + QStringLiteral(".zr")), QByteArray("v1"));
    QCOMPARE(read(generation + QStringLiteral("/img00000001.jpg")), QByteArray("changed picture"));
    QVERIFY(shownTexts.isEmpty());
}

void tst_Backup::dueCheck()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    // Nothing to back up without fields and items.
    QVERIFY(!data->checkForBackup());
    // One field and one item, built through construcDataLine, give the check something to back up.
    data->doc.fields.append(CDataFile::sdtype());
    auto* item = new CDataFile::slinedata;
    data->construcDataLine(item);
    data->doc.items.append(item);
    // Drops the trailing slash; checkForBackup puts it back, as the next check shows.
    settings->backupFolder.chop(1);
    QVERIFY(data->checkForBackup());
    QVERIFY(settings->backupFolder.endsWith(QLatin1Char('/')));
    QVERIFY(data->doBackup());
    QVERIFY(!data->checkForBackup()); // made today
    // A count of 0 turns due backups off.
    settings->backupCount = 0;
    QVERIFY(!data->checkForBackup());
}

void tst_Backup::restoreIntoNewFolder()
{
    const DiskCollection c =
        makeRealCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), QStringLiteral("abc1"),
                           QStringLiteral("My coins"));
    const QString backup = manualBackupOf(c);
    const QString recovery = folders->path(QStringLiteral("recovery"));
    QDir().mkpath(recovery);
    QString askedTitle;
    // The folder prompt is answered with the recovery folder, and its caption is kept for the
    // check below.
    CModalSeam::hooks().folder = [&](QWidget*, const QString& caption, const QString&, QFileDialog::Options) {
        askedTitle = caption;
        return recovery;
    };

    bool replacedOpen = true;
    // No known collection has id abc1, so the user is asked for a folder; 0 means success and
    // replacedOpen is cleared.
    QCOMPARE(data->restoreBackup(backup, &replacedOpen), 0);
    QVERIFY(!replacedOpen);
    QCOMPARE(askedTitle, QStringLiteral("Select path to recovery"));
    const QString restored = recovery + QStringLiteral("/Coins.zr/Coins.zr");
    QCOMPARE(read(restored), read(c.file()));
    QCOMPARE(snapshot(recovery + QStringLiteral("/Coins.zr/Coins")), snapshot(c.images()));
    // The restored file is added to the known collections.
    QCOMPARE(settings->knownDatabases, QStringList() << restored);

    // The same backup restored again while nothing knows the first copy goes beside it.
    settings->knownDatabases.clear();
    QCOMPARE(data->restoreBackup(backup), 0);
    // Coins.zr is taken by the first restore, so this one lands in Coins1.zr.
    QVERIFY(QFileInfo(recovery + QStringLiteral("/Coins1.zr/Coins1.zr")).isFile());

    // A cancelled folder prompt changes nothing.
    settings->knownDatabases.clear();
    CModalSeam::hooks().folder = [](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        return QString();
    };
    // Cancelling the folder prompt gives -1, and no Coins2.zr is made.
    QCOMPARE(data->restoreBackup(backup), -1);
    QVERIFY(!QFileInfo::exists(recovery + QStringLiteral("/Coins2.zr")));
}

void tst_Backup::restoreOverOneMatch()
{
    const DiskCollection original =
        makeRealCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), QStringLiteral("abc1"),
                           QStringLiteral("backed up"));
    const QString backup = manualBackupOf(original);
    // The known collection with that id has moved on since: other title, one more picture.
    const DiskCollection known =
        makeRealCollection(folders->path(QStringLiteral("elsewhere")), QStringLiteral("Coins"),
                           QStringLiteral("abc1"), QStringLiteral("changed later"));
    // A picture only the known collection has, to see whether the restore removes it.
    write(known.images() + QStringLiteral("/img00000009.jpg"), "added later");
    const DiskCollection unrelated =
        makeRealCollection(folders->path(QStringLiteral("other")), QStringLiteral("Stamps"), QStringLiteral("zzz"),
                           QStringLiteral("stamps"));
    // Two known collections, only one with the backup's id abc1; the unrelated one must stay
    // untouched.
    settings->knownDatabases = QStringList() << unrelated.file() << known.file();
    const auto unrelatedBefore = snapshot(unrelated.folder);

    bool replacedOpen = true;
    QCOMPARE(data->restoreBackup(backup, &replacedOpen), 0);
    QVERIFY(!replacedOpen); // the matching collection is not the open one
    QCOMPARE(read(known.file()), read(backup));
    // Equal snapshots mean the later img00000009.jpg is removed, not just that the backed-up
    // pictures are copied over it.
    QCOMPARE(snapshot(known.images()), snapshot(QFileInfo(backup).path() + QStringLiteral("/Coins_5f5e1000")));
    QCOMPARE(snapshot(unrelated.folder), unrelatedBefore);
    // Restoring over a known collection adds no entry to the list.
    QCOMPARE(settings->knownDatabases.size(), 2);
    // Nothing of the staging is left beside the collection.
    QCOMPARE(QDir(known.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList() << QStringLiteral("Coins") << QStringLiteral("Coins.zr"));
}

void tst_Backup::restoreWithSeveralMatches()
{
    const DiskCollection a = makeRealCollection(folders->path(QStringLiteral("a")), QStringLiteral("Coins"),
                                                QStringLiteral("same"), QStringLiteral("a"));
    const QString backup = manualBackupOf(a);
    const DiskCollection b = makeRealCollection(folders->path(QStringLiteral("b")), QStringLiteral("Coins"),
                                                QStringLiteral("same"), QStringLiteral("b"));
    const DiskCollection c = makeRealCollection(folders->path(QStringLiteral("c")), QStringLiteral("Coins"),
                                                QStringLiteral("same"), QStringLiteral("c"));
    settings->knownDatabases = QStringList() << b.file() << c.file();
    const auto bBefore = snapshot(b.folder);
    const auto cBefore = snapshot(c.folder);

    // None of them is open: the user must open the one meant first.
    QCOMPARE(data->restoreBackup(backup), 1);
    QCOMPARE(snapshot(b.folder), bBefore);
    QCOMPARE(snapshot(c.folder), cBefore);

    // With b open, b is the target, and the caller learns that the open collection changed on disk.
    openOnDisk(data, storage, b);
    bool replacedOpen = false;
    QCOMPARE(data->restoreBackup(backup, &replacedOpen), 0);
    QVERIFY(replacedOpen);
    QCOMPARE(read(b.file()), read(backup));
    QCOMPARE(snapshot(c.folder), cBefore);
}

void tst_Backup::restoreRefusesUnreadableBackup()
{
    const QString garbage = folders->path(QStringLiteral("bad/Coins.zr0/Coins.zr"));
    write(garbage, "not a collection file at all");
    // Bytes that do not parse as a collection and a path with no file both give -1.
    QCOMPARE(data->restoreBackup(garbage), -1);
    QCOMPARE(data->restoreBackup(folders->path(QStringLiteral("missing/Coins.zr0/Coins.zr"))), -1);

    // A collection without a unique id cannot be matched to anything.
    const DiskCollection noId = makeRealCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"),
                                                   QString(), QStringLiteral("no id"));
    QCOMPARE(data->restoreBackup(manualBackupOf(noId)), -1);
}

void tst_Backup::failedRestoreLeavesCollectionIntact()
{
    const DiskCollection original = makeRealCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"),
                                                       QStringLiteral("abc1"), QStringLiteral("backed up"));
    // The backup holds a picture whose name cannot be placed inside the deep target folder below:
    // its copy fails half-way through the images, after others were copied.
    const QString longName = QString(200, QLatin1Char('p')) + QStringLiteral(".jpg");
    write(original.images() + QLatin1Char('/') + longName, "long");
    const QString backup = manualBackupOf(original);

    QString deep = folders->path(QStringLiteral("deep"));
    // deep grows by 201 characters at a time until it reaches 3900 and is then cut to at most
    // 3920. At 3920 the long picture's path is 3920 + 9 for /Coins.zr + 6 for /Coins + 1 + 204 =
    // 4140 characters, past the 4096 checked below.
    while (deep.size() < 3900)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    deep = deep.left(3920);
    const DiskCollection known =
        makeRealCollection(deep, QStringLiteral("Coins"), QStringLiteral("abc1"), QStringLiteral("current"));
    QVERIFY((known.images() + QLatin1Char('/') + longName).size() > 4096);
    settings->knownDatabases = QStringList() << known.file();
    const auto before = snapshot(known.folder);
    QVERIFY(!before.isEmpty());

    QCOMPARE(data->restoreBackup(backup), -1);
    // The known collection's folder, file and pictures alike, is byte for byte as it was before
    // the failed restore.
    QCOMPARE(snapshot(known.folder), before);
}

void tst_Backup::freePathSkipsTakenNames()
{
    const QString base = folders->path(QStringLiteral("docs/Coins"));
    // Nothing exists yet, so the base itself is free.
    QCOMPARE(CDataFile::getFreePath(base), base);
    write(base + QStringLiteral(".zr/x"), "x");
    // A folder named base.zr makes base taken.
    QCOMPARE(CDataFile::getFreePath(base), base + QStringLiteral("1"));
    write(base + QStringLiteral("1"), "plain file named like the collection");
    // A plain file with the bare name base1 also counts as taken, giving base2.
    QCOMPARE(CDataFile::getFreePath(base), base + QStringLiteral("2"));
}

void tst_Backup::copyAndRemoveTrees()
{
    const QString src = folders->path(QStringLiteral("src"));
    const QString dst = folders->path(QStringLiteral("dst"));
    write(src + QStringLiteral("/a.txt"), "a");
    write(src + QStringLiteral("/.hidden"), "h");
    write(src + QStringLiteral("/sub/b.txt"), "b");
    QDir().mkpath(src + QStringLiteral("/empty"));
    write(dst + QStringLiteral("/stale.txt"), "old");

    // The destination ends up holding exactly the copied entries; hidden ones are not seen.
    QVERIFY(CDataFile::cpDir(src, dst, settings, nullptr));
    // Nothing of the old destination remains: stale.txt is gone.
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/stale.txt")));
    QCOMPARE(read(dst + QStringLiteral("/sub/b.txt")), QByteArray("b"));
    // Empty subfolders are copied as folders.
    QVERIFY(QFileInfo(dst + QStringLiteral("/empty")).isDir());
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/.hidden")));

    // An empty folder copies without a division by zero in the progress.
    QVERIFY(CDataFile::cpDir(src + QStringLiteral("/empty"), folders->path(QStringLiteral("e2")), settings, nullptr));

    // rmDir does not see hidden entries and so fails; removeDir removes them.
    QVERIFY(!CDataFile::rmDir(src));
    QVERIFY(QFileInfo::exists(src + QStringLiteral("/.hidden")));
    QVERIFY(CDataFile::removeDir(src, settings, nullptr));
    QVERIFY(!QFileInfo::exists(src));
    // removeDir on a missing folder still returns true, and null settings and progress are
    // accepted.
    QVERIFY(CDataFile::removeDir(src, nullptr, nullptr)); // already gone
    // dst holds no hidden entries, so rmDir can remove it.
    QVERIFY(CDataFile::rmDir(dst));
    QVERIFY(!QFileInfo::exists(dst));

    // A destination that cannot be created fails.
    QVERIFY(!CDataFile::cpDir(folders->path(QStringLiteral("e2")), folders->path(QStringLiteral("no/such/parent")),
                              nullptr, nullptr));
}

void tst_Backup::removalNeverFollowsLinks()
{
    const QString outside = folders->path(QStringLiteral("outside"));
    write(outside + QStringLiteral("/precious.txt"), "keep");
    const QString tree = folders->path(QStringLiteral("tree"));
    write(tree + QStringLiteral("/plain.txt"), "p");
    // A link to a folder and a hidden link to a file, both pointing outside the tree.
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/linkdir")));
    QVERIFY(QFile::link(outside + QStringLiteral("/precious.txt"), tree + QStringLiteral("/.hiddenlink")));

    QVERIFY(CDataFile::cpDir(tree, folders->path(QStringLiteral("copy")), nullptr, nullptr));
    // exists() follows the link, so its absence means the copy holds neither the folder nor a link
    // to it.
    QVERIFY(!QFileInfo(folders->path(QStringLiteral("copy/linkdir"))).exists());

    QVERIFY(CDataFile::removeDir(tree, nullptr, nullptr));
    QVERIFY(!QFileInfo::exists(tree));
    // Removing the links leaves the outside folder and its file intact.
    QCOMPARE(read(outside + QStringLiteral("/precious.txt")), QByteArray("keep"));

    write(tree + QStringLiteral("/plain.txt"), "p");
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/linkdir")));
    // rmDir skips hidden entries, and it succeeds here because only a plain file and a visible
    // link remain.
    QVERIFY(CDataFile::rmDir(tree));
    QCOMPARE(read(outside + QStringLiteral("/precious.txt")), QByteArray("keep"));
}

QTEST_MAIN(tst_Backup)
#include "tst_backup.moc"
