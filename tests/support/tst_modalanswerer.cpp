/*
 * Tests ModalAnswerer, which is armed before a dialog's exec() because exec blocks until the
 * dialog ends. The tests check clicking a message box button by its text, ending a plain dialog
 * with a given code, and reporting a timeout when no dialog appears.
 */
#include "modalanswerer.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using ZRTest::ModalAnswerer;

class tst_ModalAnswerer : public QObject
{
    Q_OBJECT
private slots:
    void clicksButtonByText_data();
    void clicksButtonByText();
    void endsDialogWithCode();
    void reportsTimeoutWhenNoDialogAppears();
};

void tst_ModalAnswerer::clicksButtonByText_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes") << "Yes" << int(QMessageBox::Yes);
    // The button text given here carries an accelerator ampersand, and the row still expects the
    // No button to be clicked.
    QTest::newRow("no, accelerator ignored") << "&No" << int(QMessageBox::No);
}

void tst_ModalAnswerer::clicksButtonByText()
{
    QFETCH(QString, button);
    QFETCH(int, expected);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No);
    // Created before exec(), which blocks, so the answerer is already waiting when the box shows.
    ModalAnswerer* answerer = ModalAnswerer::clickButton(button);
    const int result = box.exec();
    QVERIFY(answerer->answered());
    QCOMPARE(result, expected);
    QCOMPARE(answerer->seenTitle(), QStringLiteral("Question"));
    QVERIFY(answerer->seenTexts().contains(QStringLiteral("Go on?")));
    // deleteLater is used rather than delete, and each test ends this way.
    answerer->deleteLater();
}

void tst_ModalAnswerer::endsDialogWithCode()
{
    QDialog dialog;
    ModalAnswerer* answerer = ModalAnswerer::done(-1);
    QCOMPARE(dialog.exec(), -1);
    QVERIFY(answerer->answered());
    answerer->deleteLater();
}

void tst_ModalAnswerer::reportsTimeoutWhenNoDialogAppears()
{
    // No dialog is opened here, so the answerer must report a timeout, which is polled for up to a
    // minute.
    ModalAnswerer* answerer = ModalAnswerer::done(0, 100);
    QTRY_VERIFY_WITH_TIMEOUT(answerer->timedOut(), 60000);
    QVERIFY(!answerer->answered());
    answerer->deleteLater();
}

QTEST_MAIN(tst_ModalAnswerer)
#include "tst_modalanswerer.moc"
