/*
 * Tests CTextDlgWin, a fixed-size window that hosts CTextDlg, a style picker with a family box, an
 * editable size box, bold, italic and underline buttons, a read-only sample, and colour and
 * alignment slots. Every test gets a fresh TestFolders and CAppSettings from init, and cleanup
 * resets the CModalSeam hooks before destroying them. The modal tests pass ModalAnswerer::call a
 * callback that receives the window once exec shows it; the callback acts on the dialog and then
 * ends it. A result of 0 means Ok, and -1 means the dialog ended any other way or is still open.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "modalanswerer.h"
#include "modalseam.h"
#include "testfolders.h"
#include "textdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A point size of zero or less gives a 20-pixel font instead, whose pointSize() then reports -1;
// the pixel-size rows rely on this.
QFont makeFont(const QString& family, int pointSize, int weight, bool italic, bool underline)
{
    QFont f;
    f.setFamily(family);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    else
        f.setPixelSize(20);
    f.setWeight(weight);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

} // namespace

class tst_TextDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAndHostWindow();
    void setFontPresetsTheControls_data();
    void setFontPresetsTheControls();
    void okTakesTheTypedSize_data();
    void okTakesTheTypedSize();
    void styleButtonsEditTheFont_data();
    void styleButtonsEditTheFont();
    void callerGetsChosenFontOrKeepsItsOwn_data();
    void callerGetsChosenFontOrKeepsItsOwn();
    void keysNeverEndTheDialog_data();
    void keysNeverEndTheDialog();
    void returnInSizeBoxReportsTheSize();
    void colourSlotTakesOnlyAValidAnswer();

private:
    // Held by unique_ptr so that init can build a new instance for each test and cleanup can
    // destroy it at a fixed point.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
};

void tst_TextDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
}

void tst_TextDlg::cleanup()
{
    // The colour hook set by one test would otherwise answer dialogs in the tests after it.
    CModalSeam::resetHooks();
    settings.reset();
    folders.reset();
}

void tst_TextDlg::layoutAndHostWindow()
{
    CTextDlgWin win(nullptr, settings.get(), nullptr);
    CTextDlg* dlg = win.textDlg;
    QCOMPARE(win.windowTitle(), QStringLiteral("Style"));
    // The size, the minimum and the maximum are all 350x300, so the window cannot be resized.
    QCOMPARE(win.size(), QSize(350, 300));
    QCOMPARE(win.minimumSize(), QSize(350, 300));
    QCOMPARE(win.maximumSize(), QSize(350, 300));
    // A title bar with a close button only (the toolkit adds the system menu that carries it).
    const Qt::WindowFlags wanted = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    QCOMPARE(win.windowFlags() & ~Qt::WindowSystemMenuHint, wanted);
    QCOMPARE(dlg->size(), QSize(350, 300));
    // Before any button is pressed, the result is -1, the alignment is centred and no colour is
    // chosen.
    QCOMPARE(dlg->result, -1);
    QCOMPARE(dlg->align, int(Qt::AlignCenter));
    QVERIFY(!dlg->color.isValid());
    // Both buttons are 80x20 on the same row near the bottom of the 300-pixel-high window, with Ok
    // to the right of Cancel.
    QCOMPARE(dlg->okButton->geometry(), QRect(185, 270, 80, 20));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(85, 270, 80, 20));
    QCOMPARE(dlg->sample->geometry(), QRect(10, 88, 330, 172));
    QVERIFY(dlg->sample->isReadOnly());
    QCOMPARE(dlg->familyBox->fontFilters(), QFontComboBox::ScalableFonts);
    QVERIFY(dlg->sizeBox->isEditable());
    QStringList sizes;
    // The size box lists QFontDatabase::standardSizes as text, in the same order.
    for (int size : QFontDatabase::standardSizes())
        sizes << QString::number(size);
    QStringList items;
    for (int i = 0; i < dlg->sizeBox->count(); ++i)
        items << dlg->sizeBox->itemText(i);
    QCOMPARE(items, sizes);
    QCOMPARE(dlg->boldButton->toolTip(), QStringLiteral("Bold"));
    QVERIFY(dlg->boldButton->isCheckable());
    QCOMPARE(dlg->underlineButton->geometry(), QRect(80, 45, 30, 30));
    // Each stylesheet comes from settings->style, so changing the application style changes the
    // dialog.
    QCOMPARE(dlg->styleSheet(), settings->style->sheetPanel);
    QCOMPARE(dlg->sizeBox->styleSheet(), settings->style->sheetGeneral);
    QCOMPARE(dlg->okButton->styleSheet(), settings->style->sheetOkButton);

    // Without an owner the window is centred on the desktop.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // For example, a 1920x1080 desktop gives ((1920 - 350) / 2, (1080 - 300) / 2) = (785, 390);
    // std::max keeps the window at 0 on a desktop smaller than the window.
    QCOMPARE(win.pos(), QPoint(std::max(0, (desktop.width() - 350) / 2), std::max(0, (desktop.height() - 300) / 2)));
    QWidget owner;
    owner.setGeometry(100, 50, 600, 500);
    CTextDlgWin owned(nullptr, settings.get(), &owner);
    // Centred on the owner: 100 + (600 - 350) / 2 = 225 and 50 + (500 - 300) / 2 = 150.
    QCOMPARE(owned.pos(), QPoint(225, 150));
}

void tst_TextDlg::setFontPresetsTheControls_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    // A font with no family is taken as Arial at 9 points.
    QTest::newRow("empty family gives Arial 9") << QFont(QString()) << "Arial" << 9 << "9" << false << false << false;
    QTest::newRow("bold italic underlined") << makeFont("Liberation Serif", 12, QFont::Bold, true, true)
                                            << "Liberation Serif" << 12 << "12" << true << true << true;
    // Only the weight Bold checks the bold button; DemiBold leaves it unchecked.
    QTest::newRow("demibold is not bold") << makeFont("DejaVu Sans", 10, QFont::DemiBold, false, false)
                                          << "DejaVu Sans" << 10 << "10" << false << false << false;
    QTest::newRow("size missing from the list still shows") << makeFont("DejaVu Sans", 15, QFont::Normal, false, false)
                                                            << "DejaVu Sans" << 15 << "15" << false << false << false;
    // A pixel-sized font keeps point size -1, and the size box shows "-1".
    QTest::newRow("pixel-sized font shows -1") << makeFont("DejaVu Sans", -1, QFont::Normal, false, false)
                                               << "DejaVu Sans" << -1 << "-1" << false << false << false;
    // A family that is not installed is kept in the font, even though the family box may find no
    // entry for it.
    QTest::newRow("family not installed") << makeFont("No Such Family Xyz", 11, QFont::Normal, false, false)
                                          << "No Such Family Xyz" << 11 << "11" << false << false << false;
}

void tst_TextDlg::setFontPresetsTheControls()
{
    QFETCH(QFont, font);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(QString, sizeText);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);

    CTextDlgWin win(nullptr, settings.get(), nullptr);
    CTextDlg* dlg = win.textDlg;
    dlg->SetFont(font);
    QCOMPARE(dlg->GetFont().family(), family);
    QCOMPARE(dlg->GetFont().pointSize(), pointSize);
    QCOMPARE(dlg->sizeBox->currentText(), sizeText);
    QCOMPARE(dlg->boldButton->isChecked(), bold);
    QCOMPARE(dlg->italicButton->isChecked(), italic);
    QCOMPARE(dlg->underlineButton->isChecked(), underline);
    // The sample stays at 14 points, whatever size the chosen font has.
    QCOMPARE(dlg->sample->font().pointSize(), 14);

    // The family box shows what the font resolves to here, matched exactly, or nothing.
    const int expected = dlg->familyBox->findText(QFontInfo(dlg->GetFont()).family(),
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
    // -1 is allowed only for the uninstalled family; any other family must resolve to an entry in
    // the box.
    QCOMPARE(dlg->familyBox->currentIndex(), expected);
    if (family != QLatin1String("No Such Family Xyz"))
        QVERIFY(expected >= 0);
}

void tst_TextDlg::okTakesTheTypedSize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pointSize");
    // A typed size that is zero, negative, empty or not a number falls back to 16 points when Ok
    // is pressed, as does the -1 left by a pixel font.
    QTest::newRow("zero") << "0" << 16;
    QTest::newRow("letters") << "abc" << 16;
    QTest::newRow("negative") << "-5" << 16;
    QTest::newRow("empty") << "" << 16;
    // Any positive number is taken, even one that is not in the list.
    QTest::newRow("not in the list") << "15" << 15;
    QTest::newRow("in the list") << "24" << 24;
    QTest::newRow("pixel font left at -1") << "-1" << 16;
}

void tst_TextDlg::okTakesTheTypedSize()
{
    QFETCH(QString, typed);
    QFETCH(int, pointSize);
    CTextDlgWin win(nullptr, settings.get(), nullptr);
    CTextDlg* dlg = win.textDlg;
    dlg->SetFont(makeFont("DejaVu Sans", 10, QFont::Normal, false, false));
    // Shown first so that the check below proves Ok hides the window.
    win.show();
    dlg->sizeBox->setEditText(typed);
    dlg->okButton->click();
    QCOMPARE(dlg->result, 0);
    QCOMPARE(dlg->GetFont().pointSize(), pointSize);
    QVERIFY(!win.isVisible());
}

void tst_TextDlg::styleButtonsEditTheFont_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("clicks"); // b, i, u per click
    QTest::addColumn<int>("expectedWeight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    QTest::newRow("bold on") << int(QFont::Normal) << "b" << int(QFont::Bold) << false << false;
    // The first click sets Bold and the second sets Normal, so the starting DemiBold is lost.
    QTest::newRow("demibold: on then off gives normal") << int(QFont::DemiBold) << "bb" << int(QFont::Normal) << false
                                                        << false;
    QTest::newRow("italic and underline") << int(QFont::Normal) << "iu" << int(QFont::Normal) << true << true;
    QTest::newRow("italic twice") << int(QFont::Normal) << "ii" << int(QFont::Normal) << false << false;
}

void tst_TextDlg::styleButtonsEditTheFont()
{
    QFETCH(int, weight);
    QFETCH(QString, clicks);
    QFETCH(int, expectedWeight);
    QFETCH(bool, italic);
    QFETCH(bool, underline);

    CTextDlgWin win(nullptr, settings.get(), nullptr);
    CTextDlg* dlg = win.textDlg;
    dlg->SetFont(makeFont("DejaVu Sans", 10, weight, false, false));
    // Gives the sample a first character whose format can be read below.
    dlg->SetText(QStringLiteral("Example Text"));
    for (QChar c : clicks) {
        QToolButton* b = c == QLatin1Char('b') ? dlg->boldButton
                         : c == QLatin1Char('i') ? dlg->italicButton
                                                 : dlg->underlineButton;
        b->click();
    }
    QCOMPARE(dlg->GetFont().weight(), expectedWeight);
    QCOMPARE(dlg->GetFont().italic(), italic);
    QCOMPARE(dlg->GetFont().underline(), underline);
    // The sample shows the same style.
    QTextCursor cursor(dlg->sample->document());
    // QTextCursor::charFormat gives the format of the character before the cursor, so one step
    // reads the first character.
    cursor.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat shown = cursor.charFormat();
    QCOMPARE(shown.fontWeight(), expectedWeight);
    QCOMPARE(shown.fontItalic(), italic);
    QCOMPARE(shown.fontUnderline(), underline);
}

void tst_TextDlg::callerGetsChosenFontOrKeepsItsOwn_data()
{
    QTest::addColumn<QString>("button"); // empty: the window's close button
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("callerFamily");
    QTest::addColumn<int>("callerSize");
    // Only Ok hands the new font back; after Cancel or the close button, the caller keeps its own
    // 10-point font.
    QTest::newRow("ok") << "Ok" << 0 << "Liberation Serif" << 20;
    QTest::newRow("cancel after changing the family") << "Cancel" << -1 << "DejaVu Sans" << 10;
    QTest::newRow("window closed") << "" << -1 << "DejaVu Sans" << 10;
}

void tst_TextDlg::callerGetsChosenFontOrKeepsItsOwn()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QString, callerFamily);
    QFETCH(int, callerSize);

    QFont callerFont = makeFont("DejaVu Sans", 10, QFont::Normal, false, false);
    auto* win = new CTextDlgWin(nullptr, settings.get(), nullptr);
    win->textDlg->SetFont(callerFont);
    win->textDlg->SetText(QStringLiteral("Example Text"));
    QString familyBoxText;
    // The callback changes the family and the size, records the font that is current at that
    // moment, and then ends the dialog in the way the row asks.
    ZRTest::ModalAnswerer* answerer = ZRTest::ModalAnswerer::call([&](QWidget* modal) {
        CTextDlg* dlg = static_cast<CTextDlgWin*>(modal)->textDlg;
        const int index = dlg->familyBox->findText(QStringLiteral("Liberation Serif"));
        dlg->familyBox->setCurrentIndex(index);
        // setCurrentIndex does not emit textActivated, so the signal is sent here as a user's
        // choice would send it.
        emit dlg->familyBox->textActivated(dlg->familyBox->currentText());
        dlg->sizeBox->setEditText(QStringLiteral("20"));
        // Read before the dialog ends: the change already shows in GetFont even in rows that then
        // cancel.
        familyBoxText = dlg->GetFont().family();
        if (button.isEmpty())
            modal->close();
        else
            qobject_cast<QPushButton*>(ZRTest::findButtonByText(modal, button))->click();
    });
    win->exec();
    QVERIFY(answerer->answered());
    answerer->deleteLater();
    QCOMPARE(familyBoxText, QStringLiteral("Liberation Serif"));
    QCOMPARE(win->textDlg->result, result);
    // The caller takes the dialog's font only when the result is 0; otherwise its own font stays.
    if (win->textDlg->result == 0)
        callerFont = win->textDlg->GetFont();
    delete win;
    QCOMPARE(callerFont.family(), callerFamily);
    QCOMPARE(callerFont.pointSize(), callerSize);
}

void tst_TextDlg::keysNeverEndTheDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("target");
    QTest::newRow("escape") << int(Qt::Key_Escape) << "window";
    QTest::newRow("return") << int(Qt::Key_Return) << "window";
    QTest::newRow("enter") << int(Qt::Key_Enter) << "window";
    QTest::newRow("return in the sample") << int(Qt::Key_Return) << "sample";
    // Return on a focused Ok button must not close the dialog either.
    QTest::newRow("return on a focused Ok") << int(Qt::Key_Return) << "ok";
    QTest::newRow("escape in the size box") << int(Qt::Key_Escape) << "size";
}

void tst_TextDlg::keysNeverEndTheDialog()
{
    QFETCH(int, key);
    QFETCH(QString, target);
    bool stillOpen = false;
    // Starts at a value the dialog never uses, so the check shows that the dialog wrote -1 itself.
    int result = 99;
    auto* win = new CTextDlgWin(nullptr, settings.get(), nullptr);
    ZRTest::ModalAnswerer* answerer = ZRTest::ModalAnswerer::call([&](QWidget* modal) {
        CTextDlg* dlg = static_cast<CTextDlgWin*>(modal)->textDlg;
        QWidget* w = modal;
        if (target == QLatin1String("sample"))
            w = dlg->sample;
        else if (target == QLatin1String("ok"))
            w = dlg->okButton;
        else if (target == QLatin1String("size"))
            w = dlg->sizeBox->lineEdit();
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key));
        // Lets any close or accept that a key started take effect before visibility is read.
        QApplication::processEvents();
        stillOpen = modal->isVisible();
        result = dlg->result;
        // Ends the modal run so that exec returns and the test can go on.
        dlg->cancelButton->click();
    });
    win->exec();
    QVERIFY(answerer->answered());
    answerer->deleteLater();
    delete win;
    QVERIFY(stillOpen);
    QCOMPARE(result, -1);
}

void tst_TextDlg::returnInSizeBoxReportsTheSize()
{
    CTextDlgWin win(nullptr, settings.get(), nullptr);
    CTextDlg* dlg = win.textDlg;
    dlg->SetFont(makeFont("DejaVu Sans", 10, QFont::Normal, false, false));
    win.show();
    QLineEdit* edit = dlg->sizeBox->lineEdit();
    edit->setFocus();
    // Selecting the text first makes "22" replace the "10" instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("22"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Return in the size box applies the size at once but neither closes the dialog nor sets a
    // result.
    QVERIFY(win.isVisible());
    QCOMPARE(dlg->GetFont().pointSize(), 22);
    QCOMPARE(dlg->result, -1);
}

void tst_TextDlg::colourSlotTakesOnlyAValidAnswer()
{
    CTextDlgWin win(nullptr, settings.get(), nullptr);
    CTextDlg* dlg = win.textDlg;
    dlg->SetText(QStringLiteral("Text"));
    QColor answer = QColor(10, 20, 30);
    // Stands in for the colour picker. It captures answer by reference, so changing answer changes
    // the next reply.
    CModalSeam::hooks().color = [&](const QColor&, QWidget*, const QString&) { return answer; };
    dlg->OnTextColor();
    QCOMPARE(dlg->GetColor(), QColor(10, 20, 30));
    // An invalid colour, as a cancelled picker returns, leaves the colour chosen before.
    answer = QColor();
    dlg->OnTextColor();
    QCOMPARE(dlg->GetColor(), QColor(10, 20, 30));

    // With a null argument the alignment becomes left and the text is left as it is.
    dlg->OnTextAlign(nullptr);
    QCOMPARE(dlg->GetAlign(), int(Qt::AlignLeft));
    QCOMPARE(dlg->GetText(), QStringLiteral("Text"));
}

QTEST_MAIN(tst_TextDlg)
#include "tst_textdlg.moc"
