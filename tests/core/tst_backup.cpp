#include "appsettings.h"
#include "datafile.h"
#include "modalseam.h"
#include "storage.h"
#include "testfolders.h"

#include <QDialog>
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
    void missingCollectionFileFailsTheBackup();
    void manualBackupNamesCarryTheClock_data();
    void manualBackupNamesCarryTheClock();
    void secondManualBackupInTheSameSecondKeepsFirstFile();
    void dueCheck();

    void freePathSkipsTakenNames();
    void copyAndRemoveTrees();
    void removalNeverFollowsLinks();

private:
    DiskCollection makeCollection(const QString& parent, const QString& name, const QByteArray& content);
    static void write(const QString& path, const QByteArray& data);
    static QByteArray read(const QString& path);

    ZRTest::TestFolders* folders = nullptr;
    CAppSettings* settings = nullptr;
    CStorage* storage = nullptr;
    CDataFile* data = nullptr;
    QStringList shownTexts;
};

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
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

DiskCollection tst_Backup::makeCollection(const QString& parent, const QString& name, const QByteArray& content)
{
    DiskCollection c{parent + QLatin1Char('/') + name + QStringLiteral(".zr"), name};
    write(c.file(), content);
    write(c.images() + QStringLiteral("/img00000001.jpg"), "picture one of " + content);
    write(c.images() + QStringLiteral("/sub/img00000002.jpg"), "picture two of " + content);
    return c;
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
    CDataFile::backupClock = [] { return QDateTime::currentSecsSinceEpoch(); };
    delete data;
    delete storage;
    delete settings;
    delete folders;
}

static void openOnDisk(CDataFile* data, CStorage* storage, const DiskCollection& c)
{
    data->fileName = c.name + QStringLiteral(".zr");
    data->docFolder = c.folder;
    storage->settings.imagesFolder = c.images() + QLatin1Char('/');
}

void tst_Backup::rotationKeepsThreeGenerations()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    const QString b = settings->backupFolder + QStringLiteral("Coins.zr");

    QVERIFY(data->doBackup());
    write(c.file(), "v2");
    QVERIFY(data->doBackup());
    write(c.file(), "v3");
    QVERIFY(data->doBackup());
    write(c.file(), "v4");
    QVERIFY(data->doBackup());

    QCOMPARE(read(b + QStringLiteral("0/Coins.zr")), QByteArray("v4"));
    QCOMPARE(read(b + QStringLiteral("1/Coins.zr")), QByteArray("v3"));
    QCOMPARE(read(b + QStringLiteral("2/Coins.zr")), QByteArray("v2"));
    QVERIFY(!QFileInfo::exists(b + QStringLiteral("3")));
    QCOMPARE(read(b + QStringLiteral("0/Coins/sub/img00000002.jpg")), QByteArray("picture two of v1"));
    QVERIFY(shownTexts.isEmpty());
}

void tst_Backup::backupInsideImagesFolderIsRefused_data()
{
    QTest::addColumn<QString>("backupFolder"); // relative to the collection folder's parent
    QTest::addColumn<bool>("refused");
    QTest::newRow("the images folder itself") << "Coins.zr/Coins/" << true;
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
    data->manualBackup(docs + QLatin1Char('/') + backupFolder);
    QCOMPARE(shownTexts.contains(QStringLiteral("Wrong backup folder!")), refused);
}

void tst_Backup::missingCollectionFileFailsTheBackup()
{
    const DiskCollection c = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Coins"), "v1");
    openOnDisk(data, storage, c);
    QVERIFY(QFile::remove(c.file()));
    QVERIFY(!data->doBackup());
    QVERIFY(shownTexts.contains(QStringLiteral("Can't create Backup!")));
}

void tst_Backup::manualBackupNamesCarryTheClock_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("stamp");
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

    data->manualBackup(target);
    const QString generation = target + QStringLiteral("/Coins_") + stamp + QStringLiteral(".zr0");
    QCOMPARE(read(generation + QStringLiteral("/Coins_") + stamp + QStringLiteral(".zr")), QByteArray("v1"));
    QCOMPARE(read(generation + QStringLiteral("/Coins_") + stamp + QStringLiteral("/img00000001.jpg")),
             QByteArray("picture one of v1"));

    // The start window's form backs up a collection that is not open.
    const DiskCollection other = makeCollection(folders->path(QStringLiteral("docs")), QStringLiteral("Stamps"), "s1");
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
    data->doc.fields.append(CDataFile::sdtype());
    auto* item = new CDataFile::slinedata;
    data->construcDataLine(item);
    data->doc.items.append(item);
    settings->backupFolder.chop(1);
    QVERIFY(data->checkForBackup());
    QVERIFY(settings->backupFolder.endsWith(QLatin1Char('/')));
    QVERIFY(data->doBackup());
    QVERIFY(!data->checkForBackup()); // made today
    settings->backupCount = 0;
    QVERIFY(!data->checkForBackup());
}

void tst_Backup::freePathSkipsTakenNames()
{
    const QString base = folders->path(QStringLiteral("docs/Coins"));
    QCOMPARE(CDataFile::getFreePath(base), base);
    write(base + QStringLiteral(".zr/x"), "x");
    QCOMPARE(CDataFile::getFreePath(base), base + QStringLiteral("1"));
    write(base + QStringLiteral("1"), "plain file named like the collection");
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
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/stale.txt")));
    QCOMPARE(read(dst + QStringLiteral("/sub/b.txt")), QByteArray("b"));
    QVERIFY(QFileInfo(dst + QStringLiteral("/empty")).isDir());
    QVERIFY(!QFileInfo::exists(dst + QStringLiteral("/.hidden")));

    // An empty folder copies without a division by zero in the progress.
    QVERIFY(CDataFile::cpDir(src + QStringLiteral("/empty"), folders->path(QStringLiteral("e2")), settings, nullptr));

    // rmDir does not see hidden entries and so fails; removeDir removes them.
    QVERIFY(!CDataFile::rmDir(src));
    QVERIFY(QFileInfo::exists(src + QStringLiteral("/.hidden")));
    QVERIFY(CDataFile::removeDir(src, settings, nullptr));
    QVERIFY(!QFileInfo::exists(src));
    QVERIFY(CDataFile::removeDir(src, nullptr, nullptr)); // already gone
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
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/linkdir")));
    QVERIFY(QFile::link(outside + QStringLiteral("/precious.txt"), tree + QStringLiteral("/.hiddenlink")));

    QVERIFY(CDataFile::cpDir(tree, folders->path(QStringLiteral("copy")), nullptr, nullptr));
    QVERIFY(!QFileInfo(folders->path(QStringLiteral("copy/linkdir"))).exists());

    QVERIFY(CDataFile::removeDir(tree, nullptr, nullptr));
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(read(outside + QStringLiteral("/precious.txt")), QByteArray("keep"));

    write(tree + QStringLiteral("/plain.txt"), "p");
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/linkdir")));
    QVERIFY(CDataFile::rmDir(tree));
    QCOMPARE(read(outside + QStringLiteral("/precious.txt")), QByteArray("keep"));
}

QTEST_MAIN(tst_Backup)
#include "tst_backup.moc"
