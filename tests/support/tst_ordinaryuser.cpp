/*
 * The same test binary runs in two roles. In the parent, OrdinaryUser provides a folder, the test
 * writes the file "theirs" with "kept" in it, and runCurrentRow reruns the current data row as a
 * child under the user's id. The child checks its ids, fails to append to "theirs", creates
 * "mine", and fails on purpose in the second row. The parent then checks the child's result, that
 * the output names this row, that "mine" belongs to the user and that "theirs" still holds "kept".
 */
#include "ordinaryuser.h"

#include <QtTest>

#include <unistd.h>

using ZRTest::OrdinaryUser;

// Registers Result as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(OrdinaryUser::Result)

class tst_OrdinaryUser : public QObject
{
    Q_OBJECT
private slots:
    void childHasAnOrdinaryUsersRights_data();
    void childHasAnOrdinaryUsersRights();
};

void tst_OrdinaryUser::childHasAnOrdinaryUsersRights_data()
{
    QTest::addColumn<bool>("failInChild");
    QTest::addColumn<OrdinaryUser::Result>("result");
    QTest::newRow("child passes") << false << OrdinaryUser::Passed;
    // The parent must not take a child that failed for one that passed.
    QTest::newRow("child fails") << true << OrdinaryUser::Failed;
}

// In the child, the other user's file refuses writes while the shared folder takes a new file.
void tst_OrdinaryUser::childHasAnOrdinaryUsersRights()
{
    QFETCH(bool, failInChild);
    QFETCH(OrdinaryUser::Result, result);
    // In the child the checks run and the function returns before the parent's part.
    if (OrdinaryUser::isChild()) {
        QCOMPARE(uint(::getuid()), OrdinaryUser::userId());
        QCOMPARE(uint(::geteuid()), OrdinaryUser::userId());
        QFile theirs(OrdinaryUser::childFolder() + QStringLiteral("/theirs"));
        // The open uses append mode, so even a wrongly allowed open would not truncate the
        // parent's "kept".
        QVERIFY(!theirs.open(QIODevice::WriteOnly | QIODevice::Append));
        QFile mine(OrdinaryUser::childFolder() + QStringLiteral("/mine"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        // The "child fails" row fails here only after the permission checks have passed.
        QVERIFY(!failInChild);
        return;
    }
    OrdinaryUser user;
    // When a child cannot be run as another user, the test skips with the reason given.
    if (!user.whyNotPossible().isEmpty())
        QSKIP(qPrintable(user.whyNotPossible()));
    const QString theirs = user.folder() + QStringLiteral("/theirs");
    {
        QFile file(theirs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    QString output;
    QCOMPARE(user.runCurrentRow(&output), result);
    // The child's output must name this function with the current data tag, which shows it ran
    // this very row.
    QVERIFY2(output.contains(QStringLiteral("childHasAnOrdinaryUsersRights(%1)").arg(QString::fromUtf8(QTest::currentDataTag()))),
             qPrintable(output));
    // The file the child created must belong to the ordinary user's id.
    QCOMPARE(QFileInfo(user.folder() + QStringLiteral("/mine")).ownerId(), OrdinaryUser::userId());
    QFile file(theirs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

QTEST_MAIN(tst_OrdinaryUser)
#include "tst_ordinaryuser.moc"
