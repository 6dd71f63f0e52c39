/*
 * Tests CProgressDialog, a small window with a label, a percentage progress bar and a cancel
 * button placed by hand, and CFastEdit, whose move keeps it from going right of x = 0 in its
 * parent. The dialog is reached through its public label, bar and cancelButton members and its
 * cancelFlag. setValue takes a double, puts its whole part into the bar and shows the exact share
 * of the range as text with one decimal.
 */
#include "cprogressdialog.h"
#include "fastedit.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

class tst_ProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void freshDialogDefaults();
    void secondConstructorSetsTextsAndRange();
    void percentageText_data();
    void percentageText();
    void cancelEmitsEveryTimeAndStaysSet();
    void layoutFollowsSize_data();
    void layoutFollowsSize();
    void onlyDeclaredSlotsAreSlots();
    void fastEditNeverMovesRightOfParent_data();
    void fastEditNeverMovesRightOfParent();
};

void tst_ProgressDialog::freshDialogDefaults()
{
    CProgressDialog dlg;
    QVERIFY(!dlg.cancelFlag);
    QCOMPARE(dlg.label->text(), QString());
    QCOMPARE(dlg.windowTitle(), QString());
    QCOMPARE(dlg.bar->minimum(), 0);
    QCOMPARE(dlg.bar->maximum(), 100);
    QCOMPARE(dlg.size(), QSize(200, 90));
    QCOMPARE(dlg.windowModality(), Qt::WindowModal);
    const Qt::WindowFlags flags = dlg.windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    // A tool window with customised hints and no close hint, so the title bar offers no close
    // button and cancelling goes through the dialog's own button.
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(dlg.label->alignment() == Qt::AlignCenter);
    dlg.setValue(0);
    // Even at 0, the text carries one decimal.
    QCOMPARE(dlg.bar->text(), QStringLiteral("0.0%"));
}

void tst_ProgressDialog::secondConstructorSetsTextsAndRange()
{
    CProgressDialog dlg(QStringLiteral("Loading database..."), QStringLiteral("Cancel"), 10, 200);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Loading database..."));
    QCOMPARE(dlg.label->text(), QStringLiteral("Loading database..."));
    QCOMPARE(dlg.cancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(dlg.bar->minimum(), 10);
    QCOMPARE(dlg.bar->maximum(), 200);
    dlg.setLabelText(QStringLiteral("Step 2"));
    QCOMPARE(dlg.label->text(), QStringLiteral("Step 2"));
    // Once set, the title stays the same when the label changes.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Loading database..."));

    // Made without texts, the window takes its first text as its title, so that it is never a
    // window without a name.
    CProgressDialog later;
    later.setLabelText(QStringLiteral("Copying..."));
    QCOMPARE(later.windowTitle(), QStringLiteral("Copying..."));
    later.setLabelText(QStringLiteral("Step 2"));
    QCOMPARE(later.windowTitle(), QStringLiteral("Copying..."));
}

void tst_ProgressDialog::percentageText_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<QString>("text");
    QTest::newRow("rounds to one decimal") << 100 << 37.46 << 37 << "37.5%";
    QTest::newRow("whole value") << 100 << 5.0 << 5 << "5.0%";
    // The share is taken against the range, not against 100: 50 of 101 is 49.504..., shown as
    // 49.5%.
    QTest::newRow("maximum 101") << 101 << 50.0 << 50 << "49.5%";
    // The bar value is cut towards zero, so -0.5 becomes 0, while the text keeps the sign and the
    // exact value.
    QTest::newRow("negative half cut towards zero") << 100 << -0.5 << 0 << "-0.5%";
    // QProgressBar ignores a value outside its range, so the bar keeps the 20 set before while the
    // text still shows 150.0%.
    QTest::newRow("beyond range leaves bar") << 100 << 150.0 << 20 << "150.0%";
}

void tst_ProgressDialog::percentageText()
{
    QFETCH(int, maximum);
    QFETCH(double, value);
    QFETCH(int, barValue);
    QFETCH(QString, text);
    CProgressDialog dlg;
    dlg.setMaximum(maximum);
    // Sets a known bar value first, so the out-of-range row can show that setValue leaves the bar
    // unchanged.
    dlg.setValue(20);
    dlg.setValue(value);
    QCOMPARE(dlg.value(), barValue);
    QCOMPARE(dlg.bar->text(), text);
}

void tst_ProgressDialog::cancelEmitsEveryTimeAndStaysSet()
{
    CProgressDialog dlg;
    // Shown first, so the simulated clicks reach a visible button.
    dlg.show();
    QSignalSpy spy(&dlg, &CProgressDialog::canceled);
    QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
    QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
    // Cancel emits canceled on every click, not just the first, and the clicks never clear
    // cancelFlag.
    QCOMPARE(spy.count(), 2);
    QVERIFY(dlg.cancelFlag);
}

void tst_ProgressDialog::layoutFollowsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<QRect>("button");
    // Margins are 5 px. Label and bar span the width minus 10: the label is 20 high at y 5 and the
    // bar 25 high at y 30. The 60 by 25 button sits 5 px from the right and bottom, so a 250 by
    // 110 window puts it at 185, 80.
    QTest::newRow("initial") << QSize(200, 90) << QRect(5, 5, 190, 20) << QRect(5, 30, 190, 25) << QRect(135, 60, 60, 25);
    QTest::newRow("task size") << QSize(250, 110) << QRect(5, 5, 240, 20) << QRect(5, 30, 240, 25) << QRect(185, 80, 60, 25);
    QTest::newRow("larger") << QSize(300, 120) << QRect(5, 5, 290, 20) << QRect(5, 30, 290, 25) << QRect(235, 90, 60, 25);
}

void tst_ProgressDialog::layoutFollowsSize()
{
    QFETCH(QSize, size);
    QFETCH(QRect, label);
    QFETCH(QRect, bar);
    QFETCH(QRect, button);
    CProgressDialog dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Hiding the button before the resize shows that the layout still places it while hidden, so
    // showing it again needs no new layout.
    dlg.hideCancelButton();
    dlg.resize(size);
    // The resize of a shown window may reach the layout only later, so the first geometry is
    // polled until it matches.
    QTRY_COMPARE(dlg.cancelButton->geometry(), button);
    QCOMPARE(dlg.label->geometry(), label);
    QCOMPARE(dlg.bar->geometry(), bar);
    QVERIFY(dlg.cancelButton->isHidden());
    dlg.showCancelButton();
    QVERIFY(dlg.cancelButton->isVisible());
    QCOMPARE(dlg.cancelButton->geometry(), button);
}

void tst_ProgressDialog::onlyDeclaredSlotsAreSlots()
{
    const QMetaObject* mo = &CProgressDialog::staticMetaObject;
    QVERIFY(mo->indexOfSlot("cancel()") >= 0);
    QVERIFY(mo->indexOfSlot("setValue(double)") >= 0);
    QVERIFY(mo->indexOfSignal("canceled()") >= 0);
    // setMaximum(int) and setValue(int) exist only as plain methods, so connections made by
    // signature strings cannot reach them.
    QCOMPARE(mo->indexOfSlot("setMaximum(int)"), -1);
    QCOMPARE(mo->indexOfSlot("setValue(int)"), -1);
}

void tst_ProgressDialog::fastEditNeverMovesRightOfParent_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("left of edge") << QPoint(-40, 7) << QPoint(-40, 7);
    // A positive x is pulled back to 0, while a negative x and any y pass unchanged.
    QTest::newRow("right of edge") << QPoint(25, 9) << QPoint(0, 9);
    QTest::newRow("at edge") << QPoint(0, -3) << QPoint(0, -3);
}

void tst_ProgressDialog::fastEditNeverMovesRightOfParent()
{
    QFETCH(QPoint, to);
    QFETCH(QPoint, expected);
    QWidget parent;
    CFastEdit edit(&parent);
    parent.show();
    edit.move(to);
    QCOMPARE(edit.pos(), expected);

    // Without a parent there is no edge to keep to, so move takes the point as given.
    CFastEdit loose;
    loose.move(to);
    QCOMPARE(loose.pos(), to);
}

QTEST_MAIN(tst_ProgressDialog)
#include "tst_progressdialog.moc"
