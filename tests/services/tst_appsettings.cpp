/*
 * Checks how CAppSettings saves and loads its binary settings file by comparing the program's
 * output with bytes built by hand in Bytes and FileBuilder. The same hand-built file is then cut
 * short, damaged or given odd values, so the tests can show which members a load takes and which
 * keep their defaults. Other tests cover the status each failed write or bad file reports, how
 * paths are normalised, the known-database list, the language list and the default data folder.
 * init gives every test fresh folders and its own resources folder through ZR_RESOURCES_DIR, and
 * cleanup puts the variable back and frees both.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "failingfolder.h"
#include "permissionsenforced.h"
#include "testfolders.h"
#include "translate.h"

#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>

// Bytes of the settings file as its layout describes them, written here by hand so that the
// program's writer is checked against the layout and not against itself.
namespace Bytes {

// Writes the four bytes most significant first, so 0x0000000A becomes 00 00 00 0A; every length,
// count and integer in the layout uses this form.
QByteArray u32(quint32 v)
{
    QByteArray b;
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

// A negative value keeps its two's-complement bits, so -5 is written as FF FF FF FB.
QByteArray i32(qint32 v) { return u32(quint32(v)); }
QByteArray byte(quint8 v) { return QByteArray(1, char(v)); }

// A string is its length in bytes, which is twice its count of UTF-16 units, followed by each unit
// high byte first. "ZRSET" gives 00 00 00 0A and then ten bytes, 14 in all. A null string is the
// single length word 0xFFFFFFFF with no data, while an empty non-null string has length 0.
QByteArray str(const QString& s)
{
    if (s.isNull())
        return u32(0xFFFFFFFFu);
    QByteArray b = u32(quint32(s.size() * 2));
    for (QChar c : s)
        b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return b;
}

// A blob has the same null marker as a string, but its length counts raw bytes, so "xyz" is 00 00
// 00 03 followed by the three bytes.
QByteArray blob(const QByteArray& a)
{
    if (a.isNull())
        return u32(0xFFFFFFFFu);
    return u32(quint32(a.size())) + a;
}

// The IEEE bits of the double are copied whole and written high word first, so 1.5 becomes 3F F8
// 00 00 00 00 00 00.
QByteArray dbl(double d)
{
    quint64 bits;
    memcpy(&bits, &d, 8);
    return u32(quint32(bits >> 32)) + u32(quint32(bits));
}

// A string list is a count word followed by each string in the form str gives it; a null string in
// the list keeps its null marker.
QByteArray strList(const QStringList& list)
{
    QByteArray b = u32(quint32(list.size()));
    for (const QString& s : list)
        b += str(s);
    return b;
}

} // namespace Bytes

// The 35 fields of a settings file, one entry per field, so a test can cut a file after any field.
struct FileBuilder
{
    // One byte string per field in file order, so fields.at(i) holds field i + 1 and a test can
    // replace a single field by index.
    QList<QByteArray> fields;

    // The values here match the members that writtenFileMatchesLayout sets, so this file serves
    // both as the expected output and as the input for the load tests.
    static FileBuilder typical()
    {
        using namespace Bytes;
        FileBuilder f;
        // Field 20 is a day count followed by the milliseconds since midnight: 13*3600000 +
        // 14*60000 + 15*1000 + 678 = 47655678. Fields 23 and 25 are a count of one followed by a
        // blob, or by a key and value string pair.
        f.fields << str(QStringLiteral("ZRSET"))                  // 1 magic
                 << str(QStringLiteral("opaque"))                 // 2
                 << str(QStringLiteral("/home/u/Backups"))        // 3 backup folder, no final "/"
                 << str(QStringLiteral("Deutsch"))                // 4 language
                 << i32(4)                                        // 5 theme index
                 << byte(1)                                       // 6 save position
                 << i32(11) << i32(22) << i32(-5) << i32(700)     // 7-10 window
                 << i32(15) << i32(7) << i32(1)                   // 11-13 autosave, backups, layout
                 << i32(111) << i32(222) << i32(333) << i32(444)  // 14-17 panes
                 << i32(0)                                        // 18 start-up mode
                 << strList({QStringLiteral("/c/one.zr"), QStringLiteral("/c/two.zr")}) // 19
                 << u32(2460375) + u32(47655678) + byte(0xFF)     // 20: 2024-03-05 13:14:15.678
                 << i32(3)                                        // 21 update period
                 << strList({QStringLiteral("s1")})               // 22
                 << u32(1) + blob(QByteArray("\x01\x02", 2))      // 23
                 << blob(QByteArray("xyz"))                       // 24
                 << u32(1) + str(QStringLiteral("openImage")) + str(QStringLiteral("/pics")) // 25
                 << byte(1)                                       // 26 hide path
                 << str(QStringLiteral("tok"))                    // 27
                 << str(QStringLiteral("sec"))                    // 28
                 << dbl(1.5)                                      // 29 size factor
                 << byte(2)                                       // 30 attach mode
                 << dbl(1.0) << dbl(2.0) << dbl(3.0) << dbl(4.0)  // 31-34 margins
                 << str(QStringLiteral("last"));                  // 35
        return f;
    }

    // Joins fields 1 to lastField, and upTo(0) is empty. lastField must not exceed the field count
    // of 35, since fields.at is used without a check.
    QByteArray upTo(int lastField) const
    {
        QByteArray b;
        for (int i = 0; i < lastField; ++i)
            b += fields.at(i);
        return b;
    }
};

// Each test starts from the state init prepares, and several of them read the file that a
// CAppSettings writes to the data folder it picks.
class tst_AppSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writtenFileMatchesLayout();
    void saveAndLoadReproduceMembers();
    void shorterFilesKeepLaterDefaults_data();
    void shorterFilesKeepLaterDefaults();
    void implausibleNumbersKeepTheirDefaults_data();
    void implausibleNumbersKeepTheirDefaults();
    void sizeFactorLimitsAreInclusive_data();
    void sizeFactorLimitsAreInclusive();
    void storedPathsAreNormalised();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void missingFileIsFirstRun();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void addAndRemoveSaveAsDocumented();
    void findDatabasesListsFilesThenFolders();
    void languageListAndChosenLanguage();
    void dataFolderDropsTheProgramsOwnFolder_data();
    void dataFolderDropsTheProgramsOwnFolder();

private:
    // The settings file lives directly in the data folder, so the tests can write, replace or
    // remove it without going through CAppSettings.
    QString settingsPath(const CAppSettings& s) const { return s.dataFolder + QStringLiteral("/zrset.cfg"); }
    // The data folder is created first because a fresh CAppSettings need not have made it yet.
    // Truncate makes sure no bytes from an earlier file remain behind the new ones.
    void writeSettingsFile(const CAppSettings& s, const QByteArray& bytes)
    {
        QDir().mkpath(s.dataFolder);
        QFile f(settingsPath(s));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Creates any missing parent folders so a test can place a file at any depth in a single call.
    static void writeText(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Both objects are created in init and deleted in cleanup, so each test function gets new
    // folders and a new resources folder.
    ZRTest::TestFolders* folders = nullptr;
    QTemporaryDir* resources = nullptr;
    QByteArray savedResourcesEnv;
};

void tst_AppSettings::init()
{
    folders = new ZRTest::TestFolders;
    QVERIFY(folders->isValid());
    // A resources folder of the test's own, so the language list is known.
    resources = new QTemporaryDir;
    // The earlier value is kept so that cleanup can put it back once the test is done.
    savedResourcesEnv = qgetenv("ZR_RESOURCES_DIR");
    // Set before any CAppSettings is built, since languageListAndChosenLanguage expects a new
    // object to take its resources folder from this variable.
    qputenv("ZR_RESOURCES_DIR", QFile::encodeName(resources->path()));
}

void tst_AppSettings::cleanup()
{
    // Put back before the folder is deleted, so the variable never names a folder that is gone.
    qputenv("ZR_RESOURCES_DIR", savedResourcesEnv);
    delete resources;
    resources = nullptr;
    delete folders;
    folders = nullptr;
}

// Every member that the file stores is given a value that differs from its default, so a field
// that the writer leaves out or writes in the wrong place shows up as a mismatch.
void tst_AppSettings::writtenFileMatchesLayout()
{
    CAppSettings s;
    s.opaqueText = QStringLiteral("opaque");
    s.backupFolder = QStringLiteral("/home/u/Backups");
    s.language = QStringLiteral("Deutsch");
    s.style->setGlobalStyle(4);
    s.savePosition = true;
    s.winX = 11;
    s.winY = 22;
    // A negative width is still stored as it is; the writer does not check whether the window
    // numbers make sense.
    s.winWidth = -5;
    s.winHeight = 700;
    s.autoSaveMinutes = 15;
    s.backupCount = 7;
    s.layoutIndex = 1;
    s.treePaneSize = 111;
    s.contentPaneSize = 222;
    s.listPaneSize = 333;
    s.previewPaneSize = 444;
    s.startupMode = 0;
    s.knownDatabases = QStringList{QStringLiteral("/c/one.zr"), QStringLiteral("/c/two.zr")};
    s.updateCheckTime = QDateTime(QDate(2024, 3, 5), QTime(13, 14, 15, 678));
    s.updateCheckPeriod = 3;
    s.spareStrings = QStringList{QStringLiteral("s1")};
    s.spareBlobs = QList<QByteArray>{QByteArray("\x01\x02", 2)};
    s.spareBytes = QByteArray("xyz");
    s.namedValues.insert(QStringLiteral("openImage"), QStringLiteral("/pics"));
    s.hideDatabasePath = true;
    s.dropboxToken = QStringLiteral("tok");
    s.dropboxTokenSecret = QStringLiteral("sec");
    s.sizeFactor = 1.5;
    s.attachMode = 2;
    s.printMarginLeft = 1.0;
    s.printMarginRight = 2.0;
    s.printMarginTop = 3.0;
    s.printMarginBottom = 4.0;
    s.spareString = QStringLiteral("last");

    // Checking the exact size after the loop makes sure nothing is written beyond field 35.
    QCOMPARE(s.saveSettings(), CAppSettings::SettingsOk);
    QFile f(settingsPath(s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    const FileBuilder expected = FileBuilder::typical();
    // Compare field by field so a failure names the field.
    int pos = 0;
    for (int i = 0; i < expected.fields.size(); ++i) {
        const QByteArray want = expected.fields.at(i);
        QVERIFY2(written.mid(pos, want.size()) == want,
                 qPrintable(QStringLiteral("field %1: got %2, want %3").arg(i + 1)
                                .arg(QString::fromLatin1(written.mid(pos, want.size()).toHex()),
                                     QString::fromLatin1(want.toHex()))));
        pos += want.size();
    }
    QCOMPARE(written.size(), pos);
    // The mask keeps the owner, user, group and other bits, so this also checks that group and
    // other get no rights.
    QCOMPARE(int(f.permissions() & 0x7777), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser));
    // A save on its own does not clear the first-run flag; only a successful load does so, as
    // missingFileIsFirstRun shows.
    QVERIFY(s.firstRun);

    // Several named values are written from the last key to the first.
    s.namedValues.clear();
    s.namedValues.insert(QStringLiteral("a"), QStringLiteral("1"));
    s.namedValues.insert(QStringLiteral("b"), QStringLiteral("2"));
    QCOMPARE(s.saveSettings(), CAppSettings::SettingsOk);
    f.close(); // the save replaced the file
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray map = Bytes::u32(2) + Bytes::str(QStringLiteral("b")) + Bytes::str(QStringLiteral("2"))
                           + Bytes::str(QStringLiteral("a")) + Bytes::str(QStringLiteral("1"));
    QVERIFY(f.readAll().contains(map));
}

// Values chosen at the edges of what each field can hold, to show which of them come back
// unchanged and which are normalised on load.
void tst_AppSettings::saveAndLoadReproduceMembers()
{
    CAppSettings a;
    a.opaqueText = QStringLiteral("kept as is");
    a.backupFolder = QStringLiteral("C:\\Backups");
    a.language = QStringLiteral("none such");
    a.style->setGlobalStyle(5);
    a.winX = -100;
    a.winWidth = -5;
    // The second entry turns into the third once its separators are unified, so only two entries
    // come back after the load.
    a.knownDatabases = QStringList{QStringLiteral("/x/a.zr"), QStringLiteral("\\x\\b.zr"), QStringLiteral("/x/b.zr")};
    a.updateCheckTime = QDateTime(QDate(2021, 12, 31), QTime(23, 59, 59, 999));
    // A null blob, an empty blob and a long one are stored; the null one must come back null and
    // not as an empty blob.
    a.spareBlobs = QList<QByteArray>{QByteArray(), QByteArray(""), QByteArray(300, 'q')};
    a.namedValues.insert(QStringLiteral("openImage"), QString::fromUtf8("/Bilder/\xc3\xa4\xe2\x82\xac"));
    a.namedValues.insert(QStringLiteral("k"), QString());
    a.dropboxToken = QStringLiteral("t");
    a.sizeFactor = 2.0;
    a.attachMode = -3;
    a.printMarginBottom = 0.125;
    a.spareString = QStringLiteral("s");
    QCOMPARE(a.saveSettings(), CAppSettings::SettingsOk);

    CAppSettings b;
    // A fresh object reads the file written by a; the data folder is shared because the two
    // objects are built under the same test folders.
    QCOMPARE(b.loadSettings(), CAppSettings::SettingsOk);
    QVERIFY(!b.firstRun);
    QCOMPARE(b.opaqueText, a.opaqueText);
    // Backslashes are changed to slashes on load and a final slash is added.
    QCOMPARE(b.backupFolder, QStringLiteral("C:/Backups/"));
    QCOMPARE(b.language, a.language);
    // The stored theme index 5 comes back as theme 0.
    QCOMPARE(b.style->currentTheme, 0);
    QCOMPARE(b.winX, -100);
    QCOMPARE(b.winWidth, -5);
    QCOMPARE(b.knownDatabases, (QStringList{QStringLiteral("/x/a.zr"), QStringLiteral("/x/b.zr")}));
    QCOMPARE(b.updateCheckTime, a.updateCheckTime);
    QCOMPARE(b.spareBlobs, a.spareBlobs);
    QVERIFY(b.spareBlobs.at(0).isNull());
    QCOMPARE(b.namedValues, a.namedValues);
    QCOMPARE(b.dropboxToken, a.dropboxToken);
    QCOMPARE(b.sizeFactor, 2.0);
    // A negative attach mode survives the round trip through its single byte.
    QCOMPARE(int(b.attachMode), -3);
    QCOMPARE(b.printMarginBottom, 0.125);
    QCOMPARE(b.spareString, a.spareString);
}

void tst_AppSettings::shorterFilesKeepLaterDefaults_data()
{
    QTest::addColumn<int>("lastField");
    // Each row ends the file at a field boundary. A file that stops after field 20 or later still
    // loads, and the fields after the cut keep their defaults.
    QTest::newRow("older file ending after field 20") << 20;
    QTest::newRow("ending after the size factor") << 29;
    QTest::newRow("ending before the last string") << 34;
    QTest::newRow("complete file") << 35;
}

// The defaults checked below are an update period of 1, an attach mode of 0, a size factor of 1.0,
// margins of 5.0 and null strings.
void tst_AppSettings::shorterFilesKeepLaterDefaults()
{
    QFETCH(int, lastField);
    CAppSettings s;
    // The file is cut at the end of field lastField, so for example a value of 29 leaves out the
    // attach mode, the margins and the last string.
    writeSettingsFile(s, FileBuilder::typical().upTo(lastField));
    QCOMPARE(s.loadSettings(), CAppSettings::SettingsOk);

    // Fields 1 to 20 are always taken.
    QCOMPARE(s.winHeight, 700);
    QCOMPARE(s.previewPaneSize, 444);
    QCOMPARE(s.knownDatabases.size(), 2);
    QCOMPARE(s.updateCheckTime, QDateTime(QDate(2024, 3, 5), QTime(13, 14, 15, 678)));

    QCOMPARE(s.updateCheckPeriod, lastField >= 21 ? 3 : 1);
    QCOMPARE(s.namedValues.value(QStringLiteral("openImage")), lastField >= 25 ? QStringLiteral("/pics") : QString());
    QCOMPARE(s.hideDatabasePath, lastField >= 26);
    QCOMPARE(s.dropboxTokenSecret, lastField >= 28 ? QStringLiteral("sec") : QString());
    QCOMPARE(s.sizeFactor, lastField >= 29 ? 1.5 : 1.0);
    QCOMPARE(int(s.attachMode), lastField >= 30 ? 2 : 0);
    QCOMPARE(s.printMarginLeft, lastField >= 31 ? 1.0 : 5.0);
    QCOMPARE(s.printMarginBottom, lastField >= 34 ? 4.0 : 5.0);
    QCOMPARE(s.spareString, lastField >= 35 ? QStringLiteral("last") : QString());

    // The next save writes the whole layout again, and a file that others could read before
    // (it holds the Dropbox token pair) becomes private to the user.
    QFile::setPermissions(settingsPath(s), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The file was shorter than the full layout; saving must write all 35 fields, and this check
    // passes only if the file ends with the last string.
    QCOMPARE(s.saveSettings(), CAppSettings::SettingsOk);
    QFile f(settingsPath(s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().endsWith(Bytes::str(s.spareString)));
    // The save has to drop the group and other read bits that were set just before it.
    QVERIFY(!(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
}

// Each row damages one double field with a value that is not a number, an infinity or one outside
// the plausible range.
void tst_AppSettings::implausibleNumbersKeepTheirDefaults_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("size factor not a number") << 29 << nan;
    QTest::newRow("size factor infinite") << 29 << inf;
    QTest::newRow("size factor huge") << 29 << 1e300;
    QTest::newRow("size factor zero") << 29 << 0.0;
    QTest::newRow("size factor negative") << 29 << -1.5;
    QTest::newRow("left margin not a number") << 31 << nan;
    QTest::newRow("bottom margin infinite") << 34 << -inf;
}

// field counts from 1, so the row's field number minus one is the index into fields.
void tst_AppSettings::implausibleNumbersKeepTheirDefaults()
{
    QFETCH(int, field);
    QFETCH(double, value);
    FileBuilder file = FileBuilder::typical();
    // Only this field changes; all the others keep the values from the typical file.
    file.fields[field - 1] = Bytes::dbl(value);
    CAppSettings s;
    writeSettingsFile(s, file.upTo(35));
    QCOMPARE(s.loadSettings(), CAppSettings::SettingsOk);

    // Every dialog turns the size factor into pixel positions: only the damaged value is dropped.
    QCOMPARE(s.sizeFactor, field == 29 ? 1.0 : 1.5);
    QCOMPARE(s.printMarginLeft, field == 31 ? 5.0 : 1.0);
    QCOMPARE(s.printMarginBottom, field == 34 ? 5.0 : 4.0);
    // Fields after the damaged one are still read, so a bad double does not stop the load.
    QCOMPARE(int(s.attachMode), 2);
    QCOMPARE(s.spareString, QStringLiteral("last"));
}

// The rows probe both ends of the accepted size factor range of 0.25 to 8.0, each inclusive, and a
// value just outside either end.
void tst_AppSettings::sizeFactorLimitsAreInclusive_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("kept");
    QTest::newRow("0.25") << 0.25 << true;
    QTest::newRow("8.0") << 8.0 << true;
    QTest::newRow("0.24") << 0.24 << false;
    QTest::newRow("8.01") << 8.01 << false;
}

void tst_AppSettings::sizeFactorLimitsAreInclusive()
{
    QFETCH(double, value);
    QFETCH(bool, kept);
    FileBuilder file = FileBuilder::typical();
    // Index 28 is field 29, the size factor.
    file.fields[28] = Bytes::dbl(value);
    CAppSettings s;
    writeSettingsFile(s, file.upTo(35));
    QCOMPARE(s.loadSettings(), CAppSettings::SettingsOk);
    // A rejected value leaves the default of 1.0 in place.
    QCOMPARE(s.sizeFactor, kept ? value : 1.0);
}

void tst_AppSettings::storedPathsAreNormalised()
{
    FileBuilder file = FileBuilder::typical();
    // Index 2 is field 3, the backup folder, and index 18 is field 19, the list of known
    // databases.
    file.fields[2] = Bytes::str(QStringLiteral("D:\\Data\\Backup"));
    file.fields[18] = Bytes::strList({QStringLiteral("C:\\c\\one.zr"), QStringLiteral("C:/c/one.zr"),
                                      QStringLiteral("c:/c/one.zr")});
    CAppSettings s;
    writeSettingsFile(s, file.upTo(35));
    QCOMPARE(s.loadSettings(), CAppSettings::SettingsOk);
    // Separators are unified and a final slash is added, as saveAndLoadReproduceMembers also
    // shows.
    QCOMPARE(s.backupFolder, QStringLiteral("D:/Data/Backup/"));
    // Only the separators are unified; letter case still tells entries apart.
    QCOMPARE(s.knownDatabases, (QStringList{QStringLiteral("C:/c/one.zr"), QStringLiteral("c:/c/one.zr")}));
}

// The first five rows have no usable magic and report SettingsWrongMagic. The others report
// SettingsDamaged: they break a field partway, give a length that is odd or runs past the end, or
// a count that runs past the end.
void tst_AppSettings::badFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");

    const FileBuilder good = FileBuilder::typical();
    // A fixed seed makes the garbage the same on every run, so any failure can be repeated.
    QByteArray garbage;
    QRandomGenerator rng(7);
    for (int i = 0; i < 4000; ++i)
        garbage.append(char(rng.bounded(256)));

    QTest::newRow("empty file") << QByteArray() << int(CAppSettings::SettingsWrongMagic);
    QTest::newRow("three bytes") << QByteArray("\x00\x00\x00", 3) << int(CAppSettings::SettingsWrongMagic);
    // Dropping the first 14 bytes removes the real magic, whose length word and ten bytes those
    // are, and puts a string of the same length in its place.
    QTest::newRow("other magic") << Bytes::str(QStringLiteral("ZRSEX")) + good.upTo(35).mid(14)
                                 << int(CAppSettings::SettingsWrongMagic);
    // The length word promises nearly 2 GiB but only three bytes follow; the load must give up
    // without reading that far.
    QTest::newRow("magic of huge length") << Bytes::u32(0x7FFFFFFE) + QByteArray("Z\0R", 3)
                                          << int(CAppSettings::SettingsWrongMagic);
    QTest::newRow("garbage") << garbage << int(CAppSettings::SettingsWrongMagic);
    QTest::newRow("magic only") << good.upTo(1) << int(CAppSettings::SettingsDamaged);
    // upTo(8) ends after the window's y value, and the two bytes after it are only half of field
    // 9.
    QTest::newRow("cut inside the window fields") << good.upTo(8) + QByteArray("\x00\x01", 2)
                                                  << int(CAppSettings::SettingsDamaged);
    // Three bytes are only part of the four-byte day count of field 20.
    QTest::newRow("cut inside the date") << good.upTo(19) + QByteArray("\x00\x25\x8a", 3)
                                         << int(CAppSettings::SettingsDamaged);
    // The list count in field 19 is far larger than the rest of the file could hold.
    QTest::newRow("list count beyond the file") << good.upTo(18) + Bytes::u32(0xFFFFFFF0u) + good.fields.at(19)
                                                << int(CAppSettings::SettingsDamaged);
    // A string's byte length must be even, since each UTF-16 unit takes two bytes; a length of 3
    // marks field 2 as damaged.
    QTest::newRow("odd string length") << good.upTo(1) + Bytes::u32(3) + QByteArray("abc") + good.upTo(35).mid(good.upTo(2).size())
                                       << int(CAppSettings::SettingsDamaged);
    // After field 26 only two bytes of field 27's four-byte length word follow. This counts as
    // damage even though a file that ends cleanly after field 20 loads fine.
    QTest::newRow("later field cut short") << good.upTo(25) + QByteArray("\x01", 1) + QByteArray("\x00\x00", 2)
                                           << int(CAppSettings::SettingsDamaged);
    // The blob of field 24 claims 1000 bytes but only two follow.
    QTest::newRow("blob length beyond the file") << good.upTo(23) + Bytes::u32(1000) + QByteArray("ab")
                                                 << int(CAppSettings::SettingsDamaged);
    // The map count of field 25 is 2^30 and no entries follow.
    QTest::newRow("map count beyond the file") << good.upTo(24) + Bytes::u32(0x40000000u)
                                               << int(CAppSettings::SettingsDamaged);
}

void tst_AppSettings::badFilesChangeNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);

    // A collection in the documents folder: a damaged file leaves the scan of that folder.
    writeText(CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("found.zr"), "x");
    CAppSettings s;
    writeSettingsFile(s, bytes);
    // Whatever the status, none of the members below may keep any value that was read before the
    // damage was found.
    QCOMPARE(int(s.loadSettings()), status);
    // The file exists even though it is bad, so this does not count as a first run.
    QVERIFY(!s.firstRun);
    QCOMPARE(s.winX, 10);
    QCOMPARE(s.winWidth, 1024);
    QCOMPARE(s.layoutIndex, 3);
    QCOMPARE(s.autoSaveMinutes, 3);
    QCOMPARE(s.startupMode, 2);
    QCOMPARE(s.sizeFactor, 1.0);
    QVERIFY(s.language.isEmpty());
    QVERIFY(s.opaqueText.isEmpty());
    QVERIFY(s.namedValues.isEmpty());
    QCOMPARE(s.backupFolder, CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Backup/"));
    QCOMPARE(s.style->currentTheme, 0);
    // The expected scan lists the path inside a folder of the collection's name before the path of
    // the file itself.
    const QStringList scanned{CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("found.zr/found.zr"),
                              CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("found.zr")};
    // Only a damaged file leads to the scan; a file with the wrong magic leaves the list empty.
    QCOMPARE(s.knownDatabases, status == CAppSettings::SettingsDamaged ? scanned : QStringList());
}

void tst_AppSettings::missingFileIsFirstRun()
{
    writeText(CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("found.zr"), "x");
    CAppSettings s;
    // The new object has already scanned the documents folder, and this puts the two scan entries
    // in its list.
    QCOMPARE(s.knownDatabases.size(), 2);
    // With no settings file the load reports SettingsNoFile and empties the list the scan filled.
    QCOMPARE(s.loadSettings(), CAppSettings::SettingsNoFile);
    QVERIFY(s.firstRun);
    QVERIFY(s.knownDatabases.isEmpty());
    QCOMPARE(s.style->currentTheme, 0);
    // With no language set, the translator gives each text back unchanged.
    QCOMPARE(s.translator->t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));

    // The first save creates the data folder and keeps the first-run flag.
    QDir(s.dataFolder).removeRecursively();
    QCOMPARE(s.saveSettings(), CAppSettings::SettingsOk);
    QVERIFY(s.firstRun);
    QVERIFY(QFileInfo::exists(settingsPath(s)));
    QCOMPARE(s.loadSettings(), CAppSettings::SettingsOk);
    QVERIFY(!s.firstRun);
}

void tst_AppSettings::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only data folder") << "readonly";
    QTest::newRow("disk refuses the bytes") << "filesize";
    // The settings fit in the file's buffer: the flush that finishes the file is refused.
    QTest::newRow("full disk") << "full";
}

// Whichever way the save fails, the file from before must stay as it was and no other file may be
// left in the data folder.
void tst_AppSettings::failedWriteKeepsOldFile()
{
    QFETCH(QString, how);
    CAppSettings s;
    std::unique_ptr<ZRTest::FailingFolder> full;
    if (how == QLatin1String("full"))
        full.reset(new ZRTest::FailingFolder(s.dataFolder, ZRTest::FailingFolder::FullDisk));
    const QByteArray old = FileBuilder::typical().upTo(35);
    writeSettingsFile(s, old);
    // Larger than the write limit below.
    if (how != QLatin1String("full"))
        s.spareBytes = QByteArray(64 * 1024, 'z');
    CAppSettings::SettingsStatus result;
    if (how == QLatin1String("full")) {
        if (!full->block())
            QSKIP("cannot mount a small file system here (needs root)");
        result = s.saveSettings();
    } else if (how == QLatin1String("readonly")) {
        // Owner read and execute but no write, so no new file can be created in the folder.
        QFile::setPermissions(s.dataFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            // The check tells whether folder permissions are enforced here; when they are not,
            // write access is restored before the case is skipped.
            ZRTest::PermissionsEnforced enforced;
            if (!enforced.active()) {
                QFile::setPermissions(s.dataFolder,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("running with rights that ignore folder permissions");
            }
            result = s.saveSettings();
        }
        // Write access comes back before the checks below and before cleanup has to delete the
        // folder.
        QFile::setPermissions(s.dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        // Every write past a few kilobytes fails, as on a full disk.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the test
        // process.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        result = s.saveSettings();
        // The limit and the signal handler are restored right after the save, so later writes by
        // the test are not affected.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    QCOMPARE(result, CAppSettings::SettingsNotWritten);

    QFile f(settingsPath(s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    // Hidden files are listed too, so a leftover temporary file would be caught even if its name
    // began with a dot.
    QStringList files = QDir(s.dataFolder).entryList(QDir::Files | QDir::Hidden);
    // The filler file is set aside because FailingFolder made it, not the save.
    files.removeAll(ZRTest::FailingFolder::fillerName());
    QCOMPARE(files, QStringList{QStringLiteral("zrset.cfg")});
}

void tst_AppSettings::addAndRemoveSaveAsDocumented()
{
    CAppSettings s;
    const QString file = settingsPath(s);
    // With true the database is added and saved at once, and its separators are unified first.
    s.addDatabase(QStringLiteral("C:\\col\\a.zr"), true);
    QCOMPARE(s.knownDatabases, QStringList{QStringLiteral("C:/col/a.zr")});
    // Removing the file after every step shows whether the next call wrote a new one.
    QVERIFY(QFile::remove(file));
    // Already known: nothing is written.
    s.addDatabase(QStringLiteral("C:/col/a.zr"), true);
    QVERIFY(!QFileInfo::exists(file));
    // With false the entry is added but no save is made.
    s.addDatabase(QStringLiteral("/b.zr"), false);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(s.knownDatabases.size(), 2);

    // Removing compares exactly and writes the file even when nothing was removed.
    s.removeDatabase(QStringLiteral("C:\\col\\a.zr"));
    QCOMPARE(s.knownDatabases.size(), 2);
    QVERIFY(QFile::remove(file));
    s.removeDatabase(QStringLiteral("/nothing.zr"));
    QVERIFY(QFileInfo::exists(file));
    // An exact match removes the entry and keeps the order of the rest.
    s.removeDatabase(QStringLiteral("C:/col/a.zr"));
    QCOMPARE(s.knownDatabases, QStringList{QStringLiteral("/b.zr")});
}

void tst_AppSettings::findDatabasesListsFilesThenFolders()
{
    const QString root = folders->path(QStringLiteral("scan"));
    writeText(root + QStringLiteral("/Beta.zr/Beta.zr"), "x");
    writeText(root + QStringLiteral("/alpha.zr"), "x");
    writeText(root + QStringLiteral("/notes.txt"), "x");
    // The link points at a file that is a collection, and the scan must not list it.
    QVERIFY(QFile::link(root + QStringLiteral("/alpha.zr"), root + QStringLiteral("/link.zr")));

    CAppSettings s;
    // A path that is already known must not be added a second time.
    s.knownDatabases = QStringList{root + QStringLiteral("/alpha.zr")};
    s.findDatabases(root);
    // The file alpha.zr stays at the front and adds only its inner path, and the folder Beta.zr
    // adds its inner path and then itself. notes.txt and the link do not appear.
    QCOMPARE(s.knownDatabases, (QStringList{root + QStringLiteral("/alpha.zr"),
                                            root + QStringLiteral("/alpha.zr/alpha.zr"),
                                            root + QStringLiteral("/Beta.zr/Beta.zr"),
                                            root + QStringLiteral("/Beta.zr")}));
    // A scan changes the list only in memory and writes no settings file.
    QVERIFY(!QFileInfo::exists(settingsPath(s)));
}

void tst_AppSettings::languageListAndChosenLanguage()
{
    const QString res = resources->path() + QLatin1Char('/');
    // Each line is split at its comma. Lines with no comma or with two commas are dropped, a CRLF
    // ending is taken off, and an empty name or a leading space in the file name is kept as it is.
    writeText(res + QStringLiteral("languages/lang.cfg"),
              "English,english.lng\r\n"
              "Deutsch, de.lng\n"
              "Two,commas,here\n"
              "no comma\n"
              ",empty.lng\n"
              "Deutsch,de2.lng\n");
    // Language files are UTF-16LE text with a byte order mark, one key##value pair per line.
    auto writeLanguage = [&](const QString& name, const QString& pairs) {
        QFile f(res + QStringLiteral("languages/") + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        out.setCodec("UTF-16LE");
        out.setGenerateByteOrderMark(true);
        out << pairs;
    };
    writeLanguage(QStringLiteral("empty.lng"), QStringLiteral("Cancel##Leer\n"));
    writeLanguage(QStringLiteral(" de.lng"), QStringLiteral("Cancel##Abbrechen\n"));
    writeLanguage(QStringLiteral("de2.lng"), QStringLiteral("Cancel##Zweite\n"));

    CAppSettings s;
    // The resources folder comes from ZR_RESOURCES_DIR as set in init, with a final slash.
    QCOMPARE(s.resourcesFolder, res);
    // The duplicate Deutsch entry stays in the list in file order.
    QCOMPARE(s.langNames, (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch"), QString(),
                                       QStringLiteral("Deutsch")}));
    QCOMPARE(s.langFiles, (QStringList{res + QStringLiteral("languages/english.lng"),
                                       res + QStringLiteral("languages/ de.lng"),
                                       res + QStringLiteral("languages/empty.lng"),
                                       res + QStringLiteral("languages/de2.lng")}));

    // No settings file: the empty language name matches the entry with an empty name.
    s.loadSettings();
    QCOMPARE(s.translator->t(QStringLiteral("Cancel")), QStringLiteral("Leer"));

    // Two entries of one name load in turn; the last one's table remains.
    FileBuilder file = FileBuilder::typical();
    CAppSettings t;
    writeSettingsFile(t, file.upTo(35));
    // The typical file names Deutsch as its language, and both entries of that name are loaded one
    // after the other.
    QCOMPARE(t.loadSettings(), CAppSettings::SettingsOk);
    QCOMPARE(t.translator->t(QStringLiteral("Cancel")), QStringLiteral("Zweite"));
}

void tst_AppSettings::dataFolderDropsTheProgramsOwnFolder_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<bool>("cut");
    // Only the program's own name, in the same letter case, has its folder cut from the platform
    // path.
    QTest::newRow("the program's own folder") << "Varnel Dumarovistelle Free" << true;
    QTest::newRow("letter case differs") << "varnel dumarovistelle free" << false;
    QTest::newRow("another name") << "Dumarovistelle" << false;
}

void tst_AppSettings::dataFolderDropsTheProgramsOwnFolder()
{
    QFETCH(QString, appName);
    QFETCH(bool, cut);
    const QString savedName = QCoreApplication::applicationName();
    const QString savedOrg = QCoreApplication::organizationName();
    const QByteArray savedDataDir = qgetenv("ZR_DATA_DIR");
    // Kept apart from the value, since qgetenv gives an empty array whether the variable is unset
    // or set to nothing.
    const bool dataDirSet = qEnvironmentVariableIsSet("ZR_DATA_DIR");
    QCoreApplication::setOrganizationName(QStringLiteral("Varnel"));
    QCoreApplication::setApplicationName(appName);
    // With ZR_DATA_DIR unset, defaultDataFolder has to fall back to the platform's own location.
    qunsetenv("ZR_DATA_DIR");

    const QString platform = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder = CAppSettings::defaultDataFolder();

    // Names are put back before the checks, so a failed check does not leave them changed for the
    // tests that follow.
    QCoreApplication::setApplicationName(savedName);
    QCoreApplication::setOrganizationName(savedOrg);
    if (dataDirSet)
        qputenv("ZR_DATA_DIR", savedDataDir);

    QVERIFY(platform.endsWith(QLatin1Char('/') + appName));
    // A cut drops the last separator and the name, so a platform path ending in "/Dumarovistelle"
    // loses 15 characters.
    QCOMPARE(folder, cut ? platform.left(platform.size() - appName.size() - 1) : platform);
}

QTEST_MAIN(tst_AppSettings)
#include "tst_appsettings.moc"
