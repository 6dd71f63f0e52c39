/*
 * Checks that a folder without owner write permission refuses a new file while a
 * PermissionsEnforced object lives. Once write permission is restored and the object is gone, a
 * file can be created again.
 */
#include "permissionsenforced.h"

#include <QtTest>

class tst_PermissionsEnforced : public QObject
{
    Q_OBJECT
private slots:
    void readOnlyFolderRefusesWritesWhileActive();
};

void tst_PermissionsEnforced::readOnlyFolderRefusesWritesWhileActive()
{
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // When the capabilities cannot be dropped the refusal cannot be shown, so the test skips.
        ZRTest::PermissionsEnforced enforced;
        if (!enforced.active())
            QSKIP("the capabilities could not be dropped");
        QFile f(dir.path() + QStringLiteral("/refused"));
        QVERIFY(!f.open(QIODevice::WriteOnly));
    }
    // Write permission is given back before the last check, which also lets QTemporaryDir remove
    // the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QFile f(dir.path() + QStringLiteral("/allowed"));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

QTEST_MAIN(tst_PermissionsEnforced)
#include "tst_permissionsenforced.moc"
