/*
 * Checks that CSaveFile replaces a file only as a whole. Either commit succeeds and the new bytes
 * are there, or it fails and the older content stays byte for byte. A FailingFolder is set up
 * around a test folder, the older file is written, and only then does block() make the folder
 * fail; the test is skipped when that cannot be done. The first test varies how the bytes are
 * handed over and how much room the disk has. The second test expects open to fail with the
 * system's wording and to leave the folder as it was.
 */
#include "failingfolder.h"
#include "savefile.h"
#include "testfolders.h"

#include <QDataStream>
#include <QTextStream>
#include <QtTest>

namespace {

// Written before the folder is blocked, so a failed save must leave exactly these bytes at the
// path.
const QByteArray older = "the file the user kept";

// Returns a repeatable run of lowercase ASCII letters with no zero bytes or line ends, so the raw
// rows and the text row expect the same bytes. For example, i = 0 gives 'a', i = 1 gives (7 + 0) %
// 26 = 7, 'h', and i = 26 gives (182 + 1) % 26 = 1, 'b'.
QByteArray content(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 26) % 26);
    return bytes;
}

} // namespace

class tst_SaveFile : public QObject
{
    Q_OBJECT
private slots:
    // Points QStandardPaths at test locations for each test, away from the user's own folders.
    void init() { QStandardPaths::setTestModeEnabled(true); }
    void fileStandsWholeOrNotAtAll_data();
    void fileStandsWholeOrNotAtAll();
    void readOnlyTargetGivesTheSystemsReason_data();
    void readOnlyTargetGivesTheSystemsReason();
};

// Bytes handed over in the ways the program's writers hand them: large blocks that go straight to
// the system (a PDF's pictures), small pieces gathered in the buffer (text and streams), single
// bytes (a stream's bool), and a writer that gives up after the first refused write without
// saying so (QDataStream, and through it the PDF writer).
void tst_SaveFile::fileStandsWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("size");
    // Passed to FailingFolder together with FillingDisk; every row whose room is smaller than its
    // size expects the save to fail.
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("whole");
    // One MiB, more than the largest size of 300000, so these rows never run out of room.
    const int plenty = 1024 * 1024;
    QTest::newRow("large blocks, room enough") << "large" << 300000 << plenty << true;
    QTest::newRow("small pieces, room enough") << "small" << 300000 << plenty << true;
    QTest::newRow("single bytes, room enough") << "bytes" << 60000 << plenty << true;
    QTest::newRow("stream, room enough") << "stream" << 300000 << plenty << true;
    QTest::newRow("large blocks, disk fills midway") << "large" << 300000 << 65536 << false;
    QTest::newRow("small pieces, disk fills midway") << "small" << 300000 << 65536 << false;
    QTest::newRow("single bytes, disk fills midway") << "bytes" << 60000 << 16384 << false;
    QTest::newRow("stream gives up, disk fills midway") << "stream" << 300000 << 65536 << false;
    QTest::newRow("text, disk fills midway") << "text" << 300000 << 65536 << false;
    // All of it waits in the buffer: the flush before the rename is the only write, and fails.
    QTest::newRow("small file, disk full from the start") << "small" << 6000 << 0 << false;
    // 12000 bytes go in 100-byte pieces against 8192 bytes of room; only commit's result tells
    // whether the save failed.
    QTest::newRow("small file, last flush cut") << "small" << 12000 << 8192 << false;
}

void tst_SaveFile::fileStandsWholeOrNotAtAll()
{
    QFETCH(QString, how);
    QFETCH(int, size);
    QFETCH(int, room);
    QFETCH(bool, whole);
    ZRTest::TestFolders folders;
    const QString folder = folders.path(QStringLiteral("disk"));
    // The failure is armed only by block() further down, so the older file can still be written
    // normally first.
    ZRTest::FailingFolder failing(folder, ZRTest::FailingFolder::FillingDisk, room);
    const QString path = folder + QStringLiteral("/out.dat");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(older), qint64(older.size()));
    }
    if (!failing.block())
        QSKIP("cannot mount a small file system here (needs root)");

    const QByteArray bytes = content(size);
    // Opened on the path that already holds the older file, so a failure must not touch that file.
    CSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each branch ignores the result of every write, as the program's writers do, so commit alone
    // has to notice a refused write.
    if (how == QLatin1String("large")) {
        for (int at = 0; at < size; at += 40000)
            file.write(bytes.constData() + at, qMin(40000, size - at));
    } else if (how == QLatin1String("small")) {
        for (int at = 0; at < size; at += 100)
            file.write(bytes.constData() + at, qMin(100, size - at));
    } else if (how == QLatin1String("bytes")) {
        for (char c : bytes)
            file.putChar(c);
    } else if (how == QLatin1String("stream")) {
        QDataStream out(&file);
        for (int at = 0; at < size; at += 30000)
            out.writeRawData(bytes.constData() + at, qMin(30000, size - at));
    } else {
        QTextStream out(&file);
        out << QString::fromLatin1(bytes);
    }
    // This is the only result the test checks: commit must report a failure that happened in any
    // earlier write.
    const bool committed = file.commit();

    QCOMPARE(committed, whole);
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // Either every new byte or the untouched older file, never a mix or a shortened file.
    QCOMPARE(result.readAll(), whole ? bytes : older);
    // Hidden entries are listed so that any leftover temporary file would show; only the filler
    // that fills the disk is removed.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(ZRTest::FailingFolder::fillerName());
    QCOMPARE(entries, QStringList{QStringLiteral("out.dat")});
    if (!whole)
        QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
}

// Over an older file or under a new name, the refusal reads as the system words it.
void tst_SaveFile::readOnlyTargetGivesTheSystemsReason_data()
{
    // The cause is kept as an int in the data table and turned back into FailingFolder::Cause when
    // the folder is built.
    QTest::addColumn<int>("cause");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    const QString denied = QStringLiteral("Permission denied");
    const QString readOnlyDisk = QStringLiteral("Read-only file system");
    QTest::newRow("read-only folder, older file") << int(ZRTest::FailingFolder::ReadOnly) << true << denied;
    QTest::newRow("read-only folder, new name") << int(ZRTest::FailingFolder::ReadOnly) << false << denied;
    QTest::newRow("read-only disk, older file") << int(ZRTest::FailingFolder::ReadOnlyDisk) << true << readOnlyDisk;
    QTest::newRow("read-only disk, new name") << int(ZRTest::FailingFolder::ReadOnlyDisk) << false << readOnlyDisk;
}

void tst_SaveFile::readOnlyTargetGivesTheSystemsReason()
{
    QFETCH(int, cause);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    ZRTest::TestFolders folders;
    const QString folder = folders.path(QStringLiteral("locked"));
    ZRTest::FailingFolder failing(folder, ZRTest::FailingFolder::Cause(cause));
    const QString path = folder + QStringLiteral("/out.dat");
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(older), qint64(older.size()));
    }
    if (!failing.block())
        QSKIP("the failing folder cannot be made here");

    CSaveFile file(path);
    // The refusal has to come from open itself, before a single byte is written.
    QVERIFY(!file.open(QIODevice::WriteOnly));
    QCOMPARE(file.errorString(), reason);
    // The folder must hold exactly what it held before: the older file when there was one, and
    // otherwise nothing, not even an empty or temporary file.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             existing ? QStringList{QStringLiteral("out.dat")} : QStringList());
}

QTEST_MAIN(tst_SaveFile)
#include "tst_savefile.moc"
