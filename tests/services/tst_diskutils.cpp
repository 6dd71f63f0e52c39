/*
 * Exercises the disk helpers: the cached private temp folder, clearing and copying folders,
 * whole-file copying, trimming of "untitled" paths, the space queries and wrapping of paths for
 * messages. The temp tests reset the global sTmpPath before and after use, so getTmpPath
 * recomputes under this test's TestFolders root and later tests see no cached value. The folder
 * tests check that hidden entries and symbolic links are left alone.
 */
#include "diskutils.h"
#include "testfolders.h"

#include <QtTest>

class tst_DiskUtils : public QObject
{
    Q_OBJECT
private slots:
    void tmpPathIsPrivateAndStable();
    void clearTmpFolderEmptiesOrCreates();
    void clearFolderDeletesVisibleFilesOnly();
    void copyFolderCopiesTreeWithoutOverwriting();
    void symbolicLinksAreNeverFollowed();
    void copyFileMakesAnIndependentWholeFile_data();
    void copyFileMakesAnIndependentWholeFile();
    void checkDirCutsUntitled_data();
    void checkDirCutsUntitled();
    void spaceFunctionsReportSuccessWithoutMeasuring();
    void pathsForMessagesBreakAfterSeparators_data();
    void pathsForMessagesBreakAfterSeparators();

private:
    // Creates any missing parent folders first, so tests can write deep paths in one call.
    static void write(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // Returns a marker for a missing file, so that a missing file never compares equal to an
        // empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

void tst_DiskUtils::tmpPathIsPrivateAndStable()
{
    ZRTest::TestFolders folders;
    sTmpPath.clear();
    const QString path = getTmpPath();
    QVERIFY2(path.startsWith(folders.root()), qPrintable(path));
    QVERIFY(path.endsWith(QStringLiteral("/zrtemp-files")));
    QVERIFY(!path.endsWith(QLatin1Char('/')));
    // The second call keeps the first answer even when the environment changes.
    qputenv("HOME", "/nonexistent-home");
    QCOMPARE(getTmpPath(), path);
    clearTmpFolder();
    const QFileInfo info(path);
    QVERIFY(info.isDir());
    // The temp folder must have no group or other access.
    QCOMPARE(int(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                         | QFileDevice::WriteGroup | QFileDevice::WriteOther)), 0);
    sTmpPath.clear();
}

void tst_DiskUtils::clearTmpFolderEmptiesOrCreates()
{
    ZRTest::TestFolders folders;
    sTmpPath.clear();
    clearTmpFolder();
    const QString tmp = getTmpPath();
    QVERIFY(QFileInfo(tmp).isDir());
    write(tmp + QStringLiteral("/left.txt"), "x");
    clearTmpFolder();
    QVERIFY(!QFile::exists(tmp + QStringLiteral("/left.txt")));
    sTmpPath.clear();
}

void tst_DiskUtils::copyFileMakesAnIndependentWholeFile_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("copied");
    QTest::newRow("large file, read-only") << QStringLiteral("large") << true;
    QTest::newRow("empty file") << QStringLiteral("empty") << true;
    QTest::newRow("target exists") << QStringLiteral("exists") << false;
    QTest::newRow("source missing") << QStringLiteral("missing") << false;
    QTest::newRow("source is a folder") << QStringLiteral("folder") << false;
    QTest::newRow("target folder missing") << QStringLiteral("nofolder") << false;
}

void tst_DiskUtils::copyFileMakesAnIndependentWholeFile()
{
    QFETCH(QString, situation);
    QFETCH(bool, copied);
    QTemporaryDir dir;
    const QString from = dir.path() + QStringLiteral("/from/picture.jpg");
    QString to = dir.path() + QStringLiteral("/to/picture.jpg");
    QByteArray bytes;
    if (situation == QLatin1String("large")) {
        // Adding i/256 shifts the pattern every 256 bytes, so no 256-byte block repeats and a
        // misplaced chunk would show.
        for (int i = 0; i < 300000; ++i)
            bytes += char(i * 7 + i / 256);
    }
    if (situation != QLatin1String("missing"))
        write(from, bytes);
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/to")));
    QString source = from;
    if (situation == QLatin1String("large"))
        QVERIFY(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    if (situation == QLatin1String("exists"))
        write(to, "kept");
    if (situation == QLatin1String("folder"))
        source = dir.path() + QStringLiteral("/from");
    if (situation == QLatin1String("nofolder"))
        to = dir.path() + QStringLiteral("/nowhere/picture.jpg");

    QCOMPARE(duCopyFile(source, to), copied);
    // Nothing half-made is left beside the target.
    QCOMPARE(QDir(dir.path() + QStringLiteral("/to")).entryList(QDir::Files | QDir::Hidden).size(),
             situation == QLatin1String("nofolder") ? 0 : (copied || situation == QLatin1String("exists") ? 1 : 0));
    if (situation == QLatin1String("exists"))
        QCOMPARE(read(to), QByteArray("kept"));
    if (!copied)
        return;
    QCOMPARE(read(to), bytes);
    QCOMPARE(QFileInfo(to).permissions(), QFileInfo(from).permissions());
    // Its own file, not a second name of the source.
    QCOMPARE(QFileInfo(to).fileName(), QStringLiteral("picture.jpg"));
    // Makes the copy writable and changes it; the source must keep its bytes.
    QVERIFY(QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    write(to, "changed");
    QCOMPARE(read(from), bytes);
}

void tst_DiskUtils::clearFolderDeletesVisibleFilesOnly()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    write(root + QStringLiteral("/a.txt"), "a");
    write(root + QStringLiteral("/.hidden"), "h");
    write(root + QStringLiteral("/s/inner.txt"), "i");
    // A trailing slash on the folder is accepted. Only regular visible files directly inside it
    // go; the hidden file and the subfolder's contents stay.
    clearFolder(root + QLatin1Char('/'));
    QVERIFY(!QFile::exists(root + QStringLiteral("/a.txt")));
    QVERIFY(QFile::exists(root + QStringLiteral("/.hidden")));
    QVERIFY(QFile::exists(root + QStringLiteral("/s/inner.txt")));
    clearFolder(root + QStringLiteral("/missing")); // nothing happens
}

void tst_DiskUtils::copyFolderCopiesTreeWithoutOverwriting()
{
    QTemporaryDir dir;
    const QString src = dir.path() + QStringLiteral("/src");
    const QString dst = dir.path() + QStringLiteral("/dst");
    write(src + QStringLiteral("/one.txt"), "new one");
    write(src + QStringLiteral("/two.txt"), "two");
    write(src + QStringLiteral("/.hidden"), "hidden");
    write(src + QStringLiteral("/sub/deep/three.txt"), "three");
    write(dst + QStringLiteral("/one.txt"), "old one");

    // An existing "one.txt" in the target keeps its old content, the nested folders are created,
    // and hidden files are skipped.
    copyFolder(src, dst);
    QCOMPARE(read(dst + QStringLiteral("/one.txt")), QByteArray("old one"));
    QCOMPARE(read(dst + QStringLiteral("/two.txt")), QByteArray("two"));
    QCOMPARE(read(dst + QStringLiteral("/sub/deep/three.txt")), QByteArray("three"));
    QVERIFY(!QFile::exists(dst + QStringLiteral("/.hidden")));

    // A missing source creates no target folder.
    copyFolder(dir.path() + QStringLiteral("/missing"), dir.path() + QStringLiteral("/never"));
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/never")));
}

void tst_DiskUtils::symbolicLinksAreNeverFollowed()
{
    QTemporaryDir dir;
    const QString outside = dir.path() + QStringLiteral("/outside");
    write(outside + QStringLiteral("/precious.txt"), "keep");
    const QString tree = dir.path() + QStringLiteral("/tree");
    write(tree + QStringLiteral("/plain.txt"), "p");
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/linkdir")));
    QVERIFY(QFile::link(outside + QStringLiteral("/precious.txt"), tree + QStringLiteral("/linkfile")));

    // Neither link is reproduced in the copy, whether it points to a folder or to a file.
    copyFolder(tree, dir.path() + QStringLiteral("/copy"));
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/copy/plain.txt")));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/copy/linkdir")));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/copy/linkfile")));

    // Clearing the tree removes its plain file but must not reach the files the links point at.
    clearFolder(tree);
    QCOMPARE(read(outside + QStringLiteral("/precious.txt")), QByteArray("keep"));
    QVERIFY(!QFile::exists(tree + QStringLiteral("/plain.txt")));
}

void tst_DiskUtils::checkDirCutsUntitled_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("expected");
    // Only a missing path whose last part is exactly "untitled", in lower case, is cut back to its
    // parent, with the slash kept. An existing folder, "untitled folder" and "Untitled" stay as
    // they are.
    QTest::newRow("missing with blank") << "x/untitled folder" << false << "x/untitled folder";
    QTest::newRow("missing with slash") << "x/untitled/" << false << "x/";
    QTest::newRow("missing without slash") << "x/untitled" << false << "x/";
    QTest::newRow("existing kept") << "x/untitled" << true << "x/untitled";
    QTest::newRow("case matters") << "x/Untitled" << false << "x/Untitled";
    QTest::newRow("other missing path") << "x/other" << false << "x/other";
}

void tst_DiskUtils::checkDirCutsUntitled()
{
    QFETCH(QString, relative);
    QFETCH(bool, create);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    if (create)
        QDir().mkpath(base + relative);
    QCOMPARE(duCheckDir(base + relative), base + expected);
}

void tst_DiskUtils::spaceFunctionsReportSuccessWithoutMeasuring()
{
    // Sentinel values prove that the space functions report success without writing to either
    // output.
    double freeSpace = -1, total = -2;
    QVERIFY(getFreeTotalSpace(QStringLiteral("/"), freeSpace, total));
    QVERIFY(getFreeTmpTotalSpace(freeSpace, total));
    QCOMPARE(freeSpace, -1.0);
    QCOMPARE(total, -2.0);
    QCOMPARE(getDefaultDocFolder(QStringLiteral("/x")), QString());
    QCOMPARE(globDefFolder, QStringLiteral("ZR"));
}

void tst_DiskUtils::pathsForMessagesBreakAfterSeparators_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short stays whole") << "/home/ann/Movies.zr/Movies.zr" << 44 << "/home/ann/Movies.zr/Movies.zr";
    // With a line of 30, "/home/ann/Documents/" (20) plus the 27 characters of the next part would
    // make 47, so the break comes after the first separator. 27 plus "v1.2.3.zr/" (10) would make
    // 37, so it breaks again.
    QTest::newRow("long breaks after separators")
        << "/home/ann/Documents/Varnel Dumarovistelle Docs/v1.2.3.zr/v1" << 30
        << "/home/ann/Documents/\nVarnel Dumarovistelle Docs/\nv1.2.3.zr/v1";
    // A part longer than the line is not split inside; it sits alone on its own line.
    QTest::newRow("a part longer than a line keeps its own")
        << "/a/averyveryverylongfoldername/b" << 10 << "/a/\naveryveryverylongfoldername/\nb";
    QTest::newRow("empty") << "" << 44 << "";
}

void tst_DiskUtils::pathsForMessagesBreakAfterSeparators()
{
    QFETCH(QString, path);
    QFETCH(int, lineLength);
    QFETCH(QString, shown);
    QCOMPARE(duPathForMessage(path, lineLength), shown);
    // Nothing of the path is lost.
    QCOMPARE(duPathForMessage(path, lineLength).remove(QLatin1Char('\n')), path);
}

QTEST_MAIN(tst_DiskUtils)
#include "tst_diskutils.moc"
