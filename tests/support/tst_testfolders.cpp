/*
 * Checks that TestFolders turns on test mode and places home, data and documents folders inside
 * its temporary root, and that HOME is back to its old value once the object is gone.
 */
#include "testfolders.h"

#include <QStandardPaths>
#include <QtTest>

class tst_TestFolders : public QObject
{
    Q_OBJECT
private slots:
    void foldersLieInsideTheTemporaryRoot();
    void environmentIsRestored();
};

void tst_TestFolders::foldersLieInsideTheTemporaryRoot()
{
    ZRTest::TestFolders folders;
    QVERIFY(folders.isValid());
    QVERIFY(QStandardPaths::isTestModeEnabled());
    for (const QString& f : {folders.home(), folders.dataFolder(), folders.documentsFolder()}) {
        QVERIFY2(f.startsWith(folders.root()), qPrintable(f));
        QVERIFY2(QFileInfo(f).isDir(), qPrintable(f));
    }
    // QDir::homePath follows the HOME variable, so it must now name the temporary home.
    QCOMPARE(QDir::homePath(), folders.home());
}

void tst_TestFolders::environmentIsRestored()
{
    const QByteArray home = qgetenv("HOME");
    {
        ZRTest::TestFolders folders;
        // HOME differs while the object lives and must match its earlier value after the block
        // ends.
        QVERIFY(qgetenv("HOME") != home);
    }
    QCOMPARE(qgetenv("HOME"), home);
}

QTEST_MAIN(tst_TestFolders)
#include "tst_testfolders.moc"
