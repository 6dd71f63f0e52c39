/*
 * Tests CPaperSizeDlgWin and the CPaperSizeDlg inside it: the three forms chosen by sizeOnly and
 * mode, centring over the caller's window, matching typed sizes to papers through selPaperCombo,
 * orientation and unit switching, and parsing, bounding and repeat counts on Ok. Each test fills
 * the fields as a caller would, calls selPaperCombo or clicks a button, then reads the result,
 * width, height and repeatCount members. result is -1 until Ok and 0 after it. width and height
 * come back in inches, as the millimetre rows show. Each test gets fresh settings and a temporary
 * folder from init.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "papersizedlg.h"
#include "testfolders.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Page units per inch. For example, 840 units is 840 / 101.6 = 8.2677 in, written as "8.27".
constexpr double pageUnitsPerInch = 101.6;

// What a caller writes into the size fields: a page size in page units as inches, two decimals.
void writePageSize(CPaperSizeDlg* dlg, double width, double height)
{
    // Two decimals, as the callers write it. An 840 x 1188 page becomes "8.27" x "11.69".
    dlg->widthEdit->setText(QString::number(width / pageUnitsPerInch, 'f', 2));
    dlg->heightEdit->setText(QString::number(height / pageUnitsPerInch, 'f', 2));
}

} // namespace

class tst_PaperSizeDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formsShowTheirControls_data();
    void formsShowTheirControls();
    void hostCentredOverTheCallersWindow();
    void paperMatchingLocksAndGivesTheSizeBack_data();
    void paperMatchingLocksAndGivesTheSizeBack();
    void sizeOnlyFormKeepsTheWrittenSize();
    void placeholderRowsSnapBackAndUnlock();
    void orientationExchangesTheFields();
    void unitsConvertBothWays();
    void okParsesAndBoundsTheSize_data();
    void okParsesAndBoundsTheSize();
    void repeatCount_data();
    void repeatCount();
    void keysNeverEndTheDialog_data();
    void keysNeverEndTheDialog();
    void buttonsEndTheDialog();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
};

void tst_PaperSizeDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
}

void tst_PaperSizeDlg::cleanup()
{
    settings.reset();
    folders.reset();
}

// Mode -5 is the normal form and mode 1 is the card form. The size-only form hides the paper and
// orientation rows, so the width field moves up from y 125 to y 90. The card form also hides the
// units and is 30 px shorter.
void tst_PaperSizeDlg::formsShowTheirControls_data()
{
    QTest::addColumn<bool>("sizeOnly");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("sizeLabel");
    QTest::addColumn<bool>("paperShown");
    QTest::addColumn<bool>("unitsShown");
    QTest::addColumn<QPoint>("widthAt");
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("heightText");
    QTest::newRow("report") << false << -5 << "Report Properties" << QSize(400, 230) << "Paper size" << true << true
                            << QPoint(10, 125) << "8.5" << "11";
    QTest::newRow("page or block") << true << -5 << "Properties" << QSize(400, 230) << "Size" << false << true
                                   << QPoint(10, 90) << "3" << "2";
    QTest::newRow("card") << false << 1 << "Card Properties" << QSize(400, 200) << "Card Size" << false << false
                          << QPoint(10, 90) << "8.5" << "11";
}

void tst_PaperSizeDlg::formsShowTheirControls()
{
    QFETCH(bool, sizeOnly);
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QString, sizeLabel);
    QFETCH(bool, paperShown);
    QFETCH(bool, unitsShown);
    QFETCH(QPoint, widthAt);
    QFETCH(QString, widthText);
    QFETCH(QString, heightText);

    CPaperSizeDlgWin win(settings.get(), nullptr, sizeOnly, mode);
    CPaperSizeDlg* dlg = win.dlg;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QCOMPARE(win.windowTitle(), title);
    QCOMPARE(win.size(), size);
    QCOMPARE(win.minimumSize(), size);
    QCOMPARE(win.maximumSize(), size);
    // The system menu hint is masked out so that the comparison covers only the other flags.
    QCOMPARE(win.windowFlags() & ~Qt::WindowSystemMenuHint,
             Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QCOMPARE(dlg->size(), size);
    // A result of -1 means neither Ok nor any other ending has set a result.
    QCOMPARE(dlg->result, -1);
    QCOMPARE(dlg->nameEdit->text(), QStringLiteral("Untitled"));
    QCOMPARE(dlg->nameEdit->geometry(), QRect(10, 40, 380, 25));
    QCOMPARE(dlg->sizeLabel->text(), sizeLabel);
    QCOMPARE(dlg->paperCombo->isVisible(), paperShown);
    QCOMPARE(dlg->orientationCombo->isVisible(), paperShown);
    QCOMPARE(dlg->unitsCombo->isVisible(), unitsShown);
    QCOMPARE(dlg->widthEdit->pos(), widthAt);
    // The height field sits 100 px right of the width field, and the "x" label sits between them
    // at +80, +5.
    QCOMPARE(dlg->heightEdit->pos(), widthAt + QPoint(100, 0));
    QCOMPARE(dlg->xLabel->pos(), widthAt + QPoint(80, 5));
    QCOMPARE(dlg->widthEdit->text(), widthText);
    QCOMPARE(dlg->heightEdit->text(), heightText);
    // Both buttons sit 30 px above the bottom edge, whatever the form's height.
    QCOMPARE(dlg->okButton->geometry(), QRect(210, size.height() - 30, 80, 20));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(110, size.height() - 30, 80, 20));
    // Twelve entries including separators; index 0 is "Custom".
    QCOMPARE(dlg->paperCombo->count(), 12);
    QCOMPARE(dlg->paperCombo->currentText(), QStringLiteral("Custom"));
    QCOMPARE(dlg->okButton->styleSheet(), settings->style->sheetGeneral);
    // Mode 1 fixes the units combo at index 1 and the orientation combo at index 1.
    if (mode == 1) {
        // The card form measures in the caller's own whole numbers; its units are fixed.
        QCOMPARE(dlg->unitsCombo->currentIndex(), 1);
        QCOMPARE(dlg->orientationCombo->currentIndex(), 1);
    }
}

// The dialog centres on the window that holds the given widget: (50 + 100, 40 + 85) = (150, 125)
// for a 400x230 dialog over a 600x400 window.
void tst_PaperSizeDlg::hostCentredOverTheCallersWindow()
{
    QWidget callerWindow;
    callerWindow.setGeometry(50, 40, 600, 400);
    auto* content = new QWidget(&callerWindow);
    CPaperSizeDlgWin win(settings.get(), content, false, -5);
    QCOMPARE(win.pos(), QPoint(50 + (600 - 400) / 2, 40 + (400 - 230) / 2));
}

// A match allows about 0.01 in per side. 8.51 x 10.99 is Letter, while 11.02 is 0.02 off and stays
// Custom. Metric papers switch the units to millimetres and rewrite the fields, but Ok still
// returns inches: 210 mm gives 8.2677. Papers listed lying down, such as Ledger, match in either
// orientation.
void tst_PaperSizeDlg::paperMatchingLocksAndGivesTheSizeBack_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("widthField");
    QTest::addColumn<QString>("heightField");
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("okWidth");
    QTest::addColumn<double>("okHeight");
    const QString a4 = QStringLiteral("A4 (210mm x 297mm)");
    QTest::newRow("840 x 1188 units is A4") << "8.27" << "11.69" << a4 << 0 << "210.00" << "297.00" << 1 << 8.2677 << 11.6929;
    QTest::newRow("1188 x 840 is A4 turned") << "11.69" << "8.27" << a4 << 1 << "297.00" << "210.00" << 1 << 11.6929 << 8.2677;
    QTest::newRow("Letter") << "8.5" << "11" << "Letter (8.5\" x 11\")" << 0 << "8.50" << "11.00" << 0 << 8.5 << 11.0;
    QTest::newRow("just inside the tolerance") << "8.51" << "10.99" << "Letter (8.5\" x 11\")" << 0 << "8.50" << "11.00"
                                               << 0 << 8.5 << 11.0;
    // Papers listed lying down come back as written, upright or not.
    QTest::newRow("Ledger as listed") << "17" << "11" << "Ledger (17\" x 11\")" << 1 << "17.00" << "11.00" << 0 << 17.0 << 11.0;
    QTest::newRow("Junior Legal stood up") << "5" << "8" << "Junior Legal (8\" x 5\")" << 0 << "5.00" << "8.00" << 0 << 5.0
                                           << 8.0;
    QTest::newRow("0.02 inch off stays Custom") << "8.5" << "11.02" << "Custom" << 0 << "8.5" << "11.02" << 0 << 8.5 << 11.02;
    QTest::newRow("no paper") << "3" << "2" << "Custom" << 0 << "3" << "2" << 0 << 3.0 << 2.0;
}

void tst_PaperSizeDlg::paperMatchingLocksAndGivesTheSizeBack()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, paper);
    QFETCH(int, orientation);
    QFETCH(QString, widthField);
    QFETCH(QString, heightField);
    QFETCH(int, units);
    QFETCH(double, okWidth);
    QFETCH(double, okHeight);

    // Prepared as the callers do, before the window is on screen.
    CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
    CPaperSizeDlg* dlg = win.dlg;
    dlg->widthEdit->setText(width);
    dlg->heightEdit->setText(height);
    dlg->selPaperCombo();

    QCOMPARE(dlg->paperCombo->currentText(), paper);
    QCOMPARE(dlg->orientationCombo->currentIndex(), orientation);
    QCOMPARE(dlg->widthEdit->text(), widthField);
    QCOMPARE(dlg->heightEdit->text(), heightField);
    QCOMPARE(dlg->unitsCombo->currentIndex(), units);
    // A matched paper disables the size fields and the units; Custom leaves them editable.
    const bool locked = paper != QStringLiteral("Custom");
    QCOMPARE(dlg->widthEdit->isEnabled(), !locked);
    QCOMPARE(dlg->heightEdit->isEnabled(), !locked);
    QCOMPARE(dlg->unitsCombo->isEnabled(), !locked);

    // After a match, Ok returns the paper's exact size rather than the typed one. Typed 8.27 comes
    // back as 8.2677, which is 210 / 25.4.
    dlg->okButton->click();
    QCOMPARE(dlg->result, 0);
    QVERIFY2(qAbs(dlg->width - okWidth) < 0.0001, qPrintable(QString::number(dlg->width, 'f', 6)));
    QVERIFY2(qAbs(dlg->height - okHeight) < 0.0001, qPrintable(QString::number(dlg->height, 'f', 6)));
}

// The size-only form has no paper combo, so selPaperCombo neither locks the fields nor rewrites
// them.
void tst_PaperSizeDlg::sizeOnlyFormKeepsTheWrittenSize()
{
    // Page and block properties preset an A4 page; the size must stay editable and come back
    // as written: 8.27 x 11.69 inches, 840.232 x 1187.704 page units.
    CPaperSizeDlgWin win(settings.get(), nullptr, true, -5);
    CPaperSizeDlg* dlg = win.dlg;
    writePageSize(dlg, 840, 1188);
    dlg->selPaperCombo();
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("8.27"));
    QCOMPARE(dlg->heightEdit->text(), QStringLiteral("11.69"));
    QVERIFY(dlg->widthEdit->isEnabled());
    QVERIFY(dlg->unitsCombo->isEnabled());
    // Typing a larger width does not turn the size: this form has no orientation.
    dlg->widthEdit->setText(QStringLiteral("12"));
    // Emitting editingFinished runs the field's handler without needing focus or a visible window.
    emit dlg->widthEdit->editingFinished();
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("12"));
    dlg->widthEdit->setText(QStringLiteral("8.27"));

    dlg->okButton->click();
    QCOMPARE(dlg->result, 0);
    QVERIFY(qAbs(dlg->width * pageUnitsPerInch - 840.232) < 1e-9);
    QVERIFY(qAbs(dlg->height * pageUnitsPerInch - 1187.704) < 1e-9);
}

// Index 10 is A5, which switches to millimetres and locks the fields. A separator snaps back to
// Custom at index 0 and unlocks the fields while keeping the A5 numbers.
void tst_PaperSizeDlg::placeholderRowsSnapBackAndUnlock()
{
    CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
    CPaperSizeDlg* dlg = win.dlg;
    dlg->paperCombo->setCurrentIndex(10); // A5
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("148.50"));
    QCOMPARE(dlg->heightEdit->text(), QStringLiteral("210.00"));
    QCOMPARE(dlg->units, 1);
    QVERIFY(!dlg->widthEdit->isEnabled());

    dlg->paperCombo->setCurrentIndex(7); // a separator
    QCOMPARE(dlg->paperCombo->currentIndex(), 0);
    QVERIFY(dlg->widthEdit->isEnabled());
    QVERIFY(dlg->heightEdit->isEnabled());
    QVERIFY(dlg->unitsCombo->isEnabled());
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("148.50"));

    dlg->paperCombo->setCurrentIndex(5); // Ledger lies down by itself
    QCOMPARE(dlg->orientationCombo->currentIndex(), 1);
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("17.00"));
    dlg->paperCombo->setCurrentIndex(0);
    QVERIFY(dlg->widthEdit->isEnabled());
}

// The form starts at 8.5 x 11. Changing orientation swaps the two texts exactly as written, so
// "11" stays "11" rather than becoming "11.00".
void tst_PaperSizeDlg::orientationExchangesTheFields()
{
    CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
    CPaperSizeDlg* dlg = win.dlg;
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("8.5"));
    dlg->orientationCombo->setCurrentIndex(1);
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("11"));
    QCOMPARE(dlg->heightEdit->text(), QStringLiteral("8.5"));
    dlg->orientationCombo->setCurrentIndex(0);
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("8.5"));

    // A width typed larger than the height while "Vertical" is chosen turns when editing ends.
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    dlg->widthEdit->setFocus();
    dlg->widthEdit->selectAll();
    // Typing "14" does not swap anything yet; only Return ends the edit and turns 14 x 11 into 11
    // x 14. Return also leaves the dialog open.
    QTest::keyClicks(dlg->widthEdit, QStringLiteral("14"));
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("14"));
    QTest::keyClick(dlg->widthEdit, Qt::Key_Return);
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("11"));
    QCOMPARE(dlg->heightEdit->text(), QStringLiteral("14"));
    QVERIFY(win.isVisible());
}

// Inches to millimetres multiplies by 25.4, giving 8.5 -> 215.90 and 11 -> 279.40. The way back
// rewrites both fields with two decimals.
void tst_PaperSizeDlg::unitsConvertBothWays()
{
    CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
    CPaperSizeDlg* dlg = win.dlg;
    dlg->unitsCombo->setCurrentIndex(1);
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("215.90"));
    QCOMPARE(dlg->heightEdit->text(), QStringLiteral("279.40"));
    dlg->unitsCombo->setCurrentIndex(0);
    QCOMPARE(dlg->widthEdit->text(), QStringLiteral("8.50"));
    QCOMPARE(dlg->heightEdit->text(), QStringLiteral("11.00"));

    // The card form neither converts nor turns: its numbers belong to the caller.
    CPaperSizeDlgWin card(settings.get(), nullptr, false, 1);
    card.dlg->widthEdit->setText(QStringLiteral("120"));
    card.dlg->heightEdit->setText(QStringLiteral("80"));
    card.dlg->unitsCombo->setCurrentIndex(0);
    emit card.dlg->widthEdit->editingFinished();
    QCOMPARE(card.dlg->widthEdit->text(), QStringLiteral("120"));
    QCOMPARE(card.dlg->heightEdit->text(), QStringLiteral("80"));
}

// On Ok, width and height are bounded to 0.1..50 inches. Text that does not parse, empty text,
// negatives, "inf" and "nan" all give 0.1. 60 is cut to 50, and 2540 mm (100 in) is cut to 50 as
// well, while 25.4 mm gives 1.0.
void tst_PaperSizeDlg::okParsesAndBoundsTheSize_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("okWidth");
    QTest::addColumn<double>("okHeight");
    QTest::newRow("no number and too large") << "abc" << "60" << 0 << 0.1 << 50.0;
    QTest::newRow("empty and too small") << "" << "0.01" << 0 << 0.1 << 0.1;
    QTest::newRow("negative") << "-4" << "4" << 0 << 0.1 << 4.0;
    QTest::newRow("millimetres") << "25.4" << "2540" << 1 << 1.0 << 50.0;
    QTest::newRow("not a finite number") << "inf" << "nan" << 0 << 0.1 << 0.1;
}

void tst_PaperSizeDlg::okParsesAndBoundsTheSize()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, units);
    QFETCH(double, okWidth);
    QFETCH(double, okHeight);
    // The size-only form is used here so that no paper match can lock or rewrite the fields.
    CPaperSizeDlgWin win(settings.get(), nullptr, true, -5);
    CPaperSizeDlg* dlg = win.dlg;
    dlg->unitsCombo->setCurrentIndex(units);
    dlg->widthEdit->setText(width);
    dlg->heightEdit->setText(height);
    dlg->okButton->click();
    QCOMPARE(dlg->result, 0);
    QCOMPARE(dlg->width, okWidth);
    QCOMPARE(dlg->height, okHeight);
}

// Preset 0 shows "All". A preset beyond the list, such as 25, is shown as typed. Typed counts
// above 100000 are cut to 100000, including ones too large for an int, and negatives or
// non-numbers give 0.
void tst_PaperSizeDlg::repeatCount_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("All") << 0 << "All" << QString() << 0;
    QTest::newRow("kept") << 3 << "3" << QString() << 3;
    QTest::newRow("beyond the list") << 25 << "25" << QString() << 25;
    QTest::newRow("too many") << 0 << "All" << "250000" << 100000;
    QTest::newRow("too many for an int") << 0 << "All" << "99999999999" << 100000;
    QTest::newRow("negative") << 2 << "2" << "-3" << 0;
    QTest::newRow("no number") << 2 << "2" << "many" << 0;
}

void tst_PaperSizeDlg::repeatCount()
{
    QFETCH(int, preset);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    CPaperSizeDlgWin win(settings.get(), nullptr, true, -5);
    CPaperSizeDlg* dlg = win.dlg;
    writePageSize(dlg, 840, 1188);
    dlg->selPaperCombo();
    dlg->repeatCount = preset;
    // Adding the repeat combo replaces the size row with a "Pages" row, so the size fields, units
    // and "x" label are hidden.
    dlg->addSeqCombo();
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));

    QVERIFY(dlg->seqCombo);
    QVERIFY(dlg->seqCombo->isVisible());
    QVERIFY(dlg->seqCombo->isEditable());
    QCOMPARE(dlg->seqCombo->geometry(), QRect(10, 90, 200, 25));
    // The list holds "All" and then 1 to 10, so it has 11 entries with "10" at index 10.
    QCOMPARE(dlg->seqCombo->count(), 11);
    QCOMPARE(dlg->seqCombo->itemText(10), QStringLiteral("10"));
    QCOMPARE(dlg->seqCombo->currentText(), shown);
    QCOMPARE(dlg->sizeLabel->text(), QStringLiteral("Pages"));
    QVERIFY(!dlg->widthEdit->isVisible());
    QVERIFY(!dlg->heightEdit->isVisible());
    QVERIFY(!dlg->unitsCombo->isVisible());
    QVERIFY(!dlg->xLabel->isVisible());

    if (!typed.isEmpty())
        dlg->seqCombo->setEditText(typed);
    dlg->okButton->click();
    QCOMPARE(dlg->result, 0);
    QCOMPARE(dlg->repeatCount, expected);
    // The hidden size is returned as it was preset.
    QVERIFY(qAbs(dlg->width - 8.27) < 1e-9);
}

// Escape, Return and Enter, whether sent to the name field or to the window, must leave it open
// with result -1.
void tst_PaperSizeDlg::keysNeverEndTheDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void tst_PaperSizeDlg::keysNeverEndTheDialog()
{
    QFETCH(int, key);
    CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QTest::keyClick(win.dlg->nameEdit, Qt::Key(key));
    QTest::keyClick(&win, Qt::Key(key));
    QVERIFY(win.isVisible());
    QCOMPARE(win.dlg->result, -1);
}

// Three endings are checked. Cancel hides the window and keeps -1, closing keeps -1, and Ok
// accepts exec and sets 0.
void tst_PaperSizeDlg::buttonsEndTheDialog()
{
    {
        CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
        win.show();
        win.dlg->cancelButton->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(win.dlg->result, -1);
        // Before Ok the members hold the form's own start size, not what the fields show.
        QCOMPARE(win.dlg->width, 8.5);
    }
    {
        CPaperSizeDlgWin win(settings.get(), nullptr, false, -5);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        win.close();
        QCOMPARE(win.dlg->result, -1);
    }
    {
        CPaperSizeDlgWin win(settings.get(), nullptr, true, -5);
        // The zero-delay timer fires only after exec starts its event loop, so Ok is clicked from
        // inside the running dialog.
        QTimer::singleShot(0, win.dlg->okButton, &QPushButton::click);
        QCOMPARE(win.exec(), int(QDialog::Accepted));
        QCOMPARE(win.dlg->result, 0);
        // 3 x 2 is the size-only form's start size, returned unchanged because no field was
        // edited.
        QCOMPARE(win.dlg->width, 3.0);
        QCOMPARE(win.dlg->height, 2.0);
    }
}

QTEST_MAIN(tst_PaperSizeDlg)
#include "tst_papersizedlg.moc"
