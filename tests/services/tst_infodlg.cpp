/*
 * Drives the message boxes and prompts of CInfoDlgWin through their static show functions and
 * checks what each box displays, how it is laid out, and which codes and values it returns. Each
 * test opens a box inside runAnswered. Its action lambda inspects the modal widget with look,
 * visibleButtons and fieldsOf, then ends it through answer; the value from the show call is
 * compared after the box has closed. init gives every test row a fresh CAppSettings and
 * TestFolders, and cleanup clears the CModalSeam hooks some tests install. The geometry tests
 * instead build CInfoDlgWin directly and read its widgets without opening it.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "infodlg.h"
#include "modalanswerer.h"
#include "modalseam.h"
#include "testfolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using ZRTest::ModalAnswerer;

namespace {

// What a box showed while it was open.
struct Seen {
    QString title;
    QString text;
    QStringList buttons; // visible push buttons, top to bottom, then left to right
    // True when at least one check box under the box would be visible once shown; look ORs this
    // over all check boxes.
    bool checkBoxShown = false;
};

// Yields null for a modal that is not a CInfoDlgWin, which look relies on to leave the text empty
// for other windows.
CInfoDlgWin* boxOf(QWidget* modal)
{
    return qobject_cast<CInfoDlgWin*>(modal);
}

// Keeps only the push buttons visible relative to root, so a button hidden inside the box is
// skipped even while root is not yet shown. The expected button lists in the data rows depend on
// the order fixed here.
QList<QPushButton*> visibleButtons(QWidget* root)
{
    QList<QPushButton*> buttons;
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisibleTo(root))
            buttons << b;
    // Sorting by y first puts a button on a field's row, such as the folder box's "...", ahead of
    // the answer buttons below it.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return buttons;
}

// Returns the line edits of a box ordered by y, leaving out any edit whose parent is a combo box,
// since an editable combo carries its own line edit that is not a prompt field.
QList<QLineEdit*> fieldsOf(QWidget* root)
{
    QList<QLineEdit*> fields = root->findChildren<QLineEdit*>();
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [](QLineEdit* e) { return qobject_cast<QComboBox*>(e->parentWidget()); }),
                 fields.end());
    // Edits on the same row get no defined order, because std::sort is not stable;
    // pageSettingsEditsMarginsOnlyOnOk sorts again with x as the tie-break.
    std::sort(fields.begin(), fields.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
    return fields;
}

// Takes a snapshot of the title, the label text, the visible button captions and whether a check
// box shows; the text stays empty when boxOf cannot cast the modal.
Seen look(QWidget* modal)
{
    Seen seen;
    seen.title = modal->windowTitle();
    if (CInfoDlgWin* box = boxOf(modal))
        seen.text = box->infoDlg->textLabel->text();
    for (QPushButton* b : visibleButtons(modal))
        seen.buttons << b->text();
    for (QCheckBox* c : modal->findChildren<QCheckBox*>())
        seen.checkBoxShown = seen.checkBoxShown || c->isVisibleTo(modal);
    return seen;
}

// Clicks the button with the given text, or closes the window by its title bar when the text is
// empty.
void answer(QWidget* modal, const QString& button)
{
    // An empty caption stands for the title-bar close, so no button is clicked; rows with an empty
    // click expect the code that path yields.
    if (button.isEmpty()) {
        modal->close();
        return;
    }
    auto* b = qobject_cast<QPushButton*>(ZRTest::findButtonByText(modal, button));
    // QVERIFY2 returns from answer on failure, so a missing caption records the failure and
    // returns before any click.
    QVERIFY2(b, qPrintable(QStringLiteral("no button ") + button));
    b->click();
}

// Names each static show function exercised by the table-driven tests; openBox maps each value to
// one call with fixed arguments.
enum class Box {
    Info,
    Ask,
    AskFlag,
    CustomPicture,
    CustomPictureSecond,
    Custom,
    CustomSecond,
    AddUserFiles,
    Choice,
    Print,
    PageSettings,
    BackupFolder,
    Update,
    UpdateInfo,
};

// Opens the chosen box with fixed title and text and returns its code. The picture variants pass a
// path that does not exist. The Second variants add a second caption "Later"; without it, the rows
// expect that button to read "Ok" for a picture box and "Cancel" otherwise.
int openBox(Box box, CAppSettings* settings)
{
    const QString title = QStringLiteral("Title");
    const QString text = QStringLiteral("Some text");
    // Receives the don't-ask state for AskFlag; its value is not checked here, only that the tick
    // box is shown.
    bool flag = false;
    switch (box) {
    case Box::Info:
        return CInfoDlgWin::showInfoMessageBox(title, text, settings, nullptr);
    case Box::Ask:
        return CInfoDlgWin::showAskMessageBox(title, text, settings, nullptr);
    case Box::AskFlag:
        return CInfoDlgWin::showAskMessageBox(title, text, settings, nullptr, &flag);
    case Box::CustomPicture:
        return CInfoDlgWin::showCustomMessageBox(title, text, QStringLiteral("Visit"), settings,
                                                 QStringLiteral("/no/such/logo.png"), nullptr);
    case Box::CustomPictureSecond:
        return CInfoDlgWin::showCustomMessageBox(title, text, QStringLiteral("Visit"), settings,
                                                 QStringLiteral("/no/such/logo.png"), nullptr, QStringLiteral("Later"));
    case Box::Custom:
        return CInfoDlgWin::showCustomMessageBox(title, text, QStringLiteral("Continue"), settings, nullptr);
    case Box::CustomSecond:
        return CInfoDlgWin::showCustomMessageBox(title, text, QStringLiteral("Continue"), settings, nullptr,
                                                 QStringLiteral("Later"));
    case Box::AddUserFiles:
        return CInfoDlgWin::showAskAddUserFiles(title, text, settings, nullptr);
    case Box::Choice:
        return CInfoDlgWin::showChoiceMessageBox(title, text, QStringLiteral("Overwrite"), QStringLiteral("Save as"),
                                                 QStringLiteral("Cancel"), settings, nullptr);
    case Box::Print:
        return CInfoDlgWin::showAskMessagePrint(settings, nullptr);
    case Box::PageSettings:
        return CInfoDlgWin::showAskPageSettings(title, settings, nullptr);
    case Box::BackupFolder:
        return CInfoDlgWin::showAskBokupFolder(title, settings, nullptr);
    case Box::Update:
        return CInfoDlgWin::showAskMessageUpdate(title, text, settings, nullptr);
    case Box::UpdateInfo:
        return CInfoDlgWin::showAskMessageUpdateInfo(title, text, settings, nullptr);
    }
    // Reached only if box holds a value outside the enum; no data row expects this code.
    return 999;
}

// Runs fn while answering the box it opens with action; fails the test when no box appeared.
template <typename Fn>
auto runAnswered(std::function<void(QWidget*)> action, Fn fn) -> decltype(fn())
{
    // Set up before fn runs, so it is in place when the box that fn opens appears.
    ModalAnswerer* answerer = ModalAnswerer::call(std::move(action));
    auto value = fn();
    // Read before deleteLater, which keeps the object alive until control next returns to an event
    // loop.
    const bool answered = answerer->answered();
    answerer->deleteLater();
    // Unlike QFAIL, QTest::qFail only records the failure and does not return, so the value is
    // still handed back and the caller's comparisons also run.
    if (!answered)
        QTest::qFail("no modal box appeared", __FILE__, __LINE__);
    return value;
}

} // namespace

// Lets Box travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Box)

class tst_InfoDlg : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and before each of its data rows.
    void init();
    void cleanup();

    void boxShowsTitleTextButtonsAndAnswersCode_data();
    void boxShowsTitleTextButtonsAndAnswersCode();
    void boxGeometryFollowsSizeFactor_data();
    void boxGeometryFollowsSizeFactor();
    void infoBoxCentresItsSingleButton_data();
    void infoBoxCentresItsSingleButton();
    void boxIsCentredOnItsOwnersWindow_data();
    void boxIsCentredOnItsOwnersWindow();
    void longTextWrapsAndTheBoxGrows_data();
    void longTextWrapsAndTheBoxGrows();
    void dontAskFlagIsWrittenWhateverTheAnswer_data();
    void dontAskFlagIsWrittenWhateverTheAnswer();
    void attachQuestionRaisesTickedCodesBy100_data();
    void attachQuestionRaisesTickedCodesBy100();
    void keysNeverEndABox_data();
    void keysNeverEndABox();
    void pageSettingsEditsMarginsOnlyOnOk_data();
    void pageSettingsEditsMarginsOnlyOnOk();
    void backupFolderChooserNormalisesPath_data();
    void backupFolderChooserNormalisesPath();
    void whatsNewOpensChangeLogAndKeepsBoxOpen();
    void seamAnswersABoxWithoutAnEventLoop();

    void promptsWriteBackOnlyOnOk_data();
    void promptsWriteBackOnlyOnOk();
    void promptGeometry_data();
    void promptGeometry();
    void passwordsAreMaskedAndNeverLogged();
    void searchPromptWithoutCategoriesGivesIndexMinusOne();

private:
    // Created fresh in init for each test row and released in cleanup.
    std::unique_ptr<ZRTest::TestFolders> folders;
    // Passed to every box. Tests set sizeFactor, the margins and backupFolder on it before opening
    // a box, and read the written-back values afterwards.
    std::unique_ptr<CAppSettings> settings;
};

void tst_InfoDlg::init()
{
    // A new pair per row, so values written by one row never reach the next.
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
}

void tst_InfoDlg::cleanup()
{
    // Clears the folder and exec hooks installed by backupFolderChooserNormalisesPath and
    // seamAnswersABoxWithoutAnEventLoop, so they cannot answer boxes in the next test.
    CModalSeam::resetHooks();
    // Released in reverse order of creation.
    settings.reset();
    folders.reset();
}

// Each row names the box, what it must show, the caption to click and the expected code. Accepting
// gives 0, an alternative gives 1, and the negative button or the close gives -1. The print box
// differs: Visible gives -1 and a closed window -2. The update-info box gives 1 for Update Now but
// 0 for Manual Download.
void tst_InfoDlg::boxShowsTitleTextButtonsAndAnswersCode_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<QString>("click"); // empty: the window's close button
    QTest::addColumn<int>("code");

    const QString t = QStringLiteral("Title");
    const QString x = QStringLiteral("Some text");
    const QStringList cancelOk{"Cancel", "Ok"};
    const QStringList noYes{"No", "Yes"};
    // Both info rows show that the title-bar close is not read as Ok: it yields -1.
    QTest::newRow("info ok") << Box::Info << t << x << QStringList{"Ok"} << false << "Ok" << 0;
    QTest::newRow("info closed") << Box::Info << t << x << QStringList{"Ok"} << false << "" << -1;
    QTest::newRow("ask yes") << Box::Ask << t << x << noYes << false << "Yes" << 0;
    QTest::newRow("ask no") << Box::Ask << t << x << noYes << false << "No" << -1;
    QTest::newRow("ask closed") << Box::Ask << t << x << noYes << false << "" << -1;
    QTest::newRow("ask with flag shows the tick box") << Box::AskFlag << t << x << noYes << true << "Yes" << 0;
    QTest::newRow("custom picture, first") << Box::CustomPicture << t << x << QStringList{"Ok", "Visit"} << false
                                           << "Visit" << 0;
    QTest::newRow("custom picture, empty second reads Ok")
        << Box::CustomPicture << t << x << QStringList{"Ok", "Visit"} << false << "Ok" << -1;
    // A second caption replaces the default second button, and clicking it still yields -1.
    QTest::newRow("custom picture, second") << Box::CustomPictureSecond << t << x << QStringList{"Later", "Visit"}
                                            << false << "Later" << -1;
    QTest::newRow("custom picture closed") << Box::CustomPicture << t << x << QStringList{"Ok", "Visit"} << false
                                           << "" << -1;
    QTest::newRow("custom, first") << Box::Custom << t << x << QStringList{"Cancel", "Continue"} << false
                                   << "Continue" << 0;
    QTest::newRow("custom, empty second reads Cancel")
        << Box::Custom << t << x << QStringList{"Cancel", "Continue"} << false << "Cancel" << -1;
    QTest::newRow("custom, second") << Box::CustomSecond << t << x << QStringList{"Later", "Continue"} << false
                                    << "Later" << -1;
    const QStringList attach{"Shortcut", "Copy", "Close"};
    // The attach box shows its tick box even though no flag is passed to it.
    QTest::newRow("attach shortcut") << Box::AddUserFiles << t << x << attach << true << "Shortcut" << 0;
    QTest::newRow("attach copy") << Box::AddUserFiles << t << x << attach << true << "Copy" << 1;
    QTest::newRow("attach close") << Box::AddUserFiles << t << x << attach << true << "Close" << -1;
    QTest::newRow("attach closed") << Box::AddUserFiles << t << x << attach << true << "" << -1;
    const QStringList choice{"Overwrite", "Save as", "Cancel"};
    QTest::newRow("choice first") << Box::Choice << t << x << choice << false << "Overwrite" << 0;
    QTest::newRow("choice second") << Box::Choice << t << x << choice << false << "Save as" << 1;
    QTest::newRow("choice last") << Box::Choice << t << x << choice << false << "Cancel" << -1;
    QTest::newRow("choice closed") << Box::Choice << t << x << choice << false << "" << -1;
    const QStringList print{"Visible", "Selected"};
    // showAskMessagePrint takes no title or text, so these rows expect the box's own.
    QTest::newRow("print selected") << Box::Print << "Question" << "Print Items:" << print << false << "Selected" << 0;
    QTest::newRow("print visible") << Box::Print << "Question" << "Print Items:" << print << false << "Visible" << -1;
    QTest::newRow("print closed is -2") << Box::Print << "Question" << "Print Items:" << print << false << "" << -2;
    // The margin box has no label text, so look reads an empty string.
    QTest::newRow("margins ok") << Box::PageSettings << t << "" << cancelOk << false << "Ok" << 0;
    QTest::newRow("margins cancel") << Box::PageSettings << t << "" << cancelOk << false << "Cancel" << -1;
    QTest::newRow("margins closed") << Box::PageSettings << t << "" << cancelOk << false << "" << -1;
    // The folder box's "..." stands on the field's row, above the answer buttons.
    const QStringList backup{"...", "No", "Yes"};
    // The folder box is also opened without text; its label carries its own caption.
    QTest::newRow("backup yes") << Box::BackupFolder << t << "Backup folder" << backup << false << "Yes" << 0;
    QTest::newRow("backup no") << Box::BackupFolder << t << "Backup folder" << backup << false << "No" << -1;
    QTest::newRow("backup closed") << Box::BackupFolder << t << "Backup folder" << backup << false << "" << -1;
    const QStringList update{"Download", "No", "Yes"};
    QTest::newRow("update yes") << Box::Update << t << x << update << false << "Yes" << 0;
    QTest::newRow("update no") << Box::Update << t << x << update << false << "No" << -1;
    QTest::newRow("update download") << Box::Update << t << x << update << false << "Download" << 1;
    QTest::newRow("update closed") << Box::Update << t << x << update << false << "" << -1;
    const QStringList info{"Update Now", "Manual Download", "What's New?", "Close"};
    QTest::newRow("update info now") << Box::UpdateInfo << t << x << info << false << "Update Now" << 1;
    QTest::newRow("update info manual") << Box::UpdateInfo << t << x << info << false << "Manual Download" << 0;
    QTest::newRow("update info close") << Box::UpdateInfo << t << x << info << false << "Close" << -1;
    QTest::newRow("update info closed") << Box::UpdateInfo << t << x << info << false << "" << -1;
}

// Answers each box from the table and checks every part of the snapshot. fixedSize requires the
// open box's minimum and maximum size to be equal.
void tst_InfoDlg::boxShowsTitleTextButtonsAndAnswersCode()
{
    QFETCH(Box, box);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QFETCH(bool, checkBox);
    QFETCH(QString, click);
    QFETCH(int, code);

    Seen seen;
    bool fixedSize = false;
    const int result = runAnswered(
        [&](QWidget* modal) {
            seen = look(modal);
            // Taken inside the action because the box is gone once the show call returns.
            fixedSize = modal->minimumSize() == modal->maximumSize();
            answer(modal, click);
        },
        [&] { return openBox(box, settings.get()); });
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.checkBoxShown, checkBox);
    QVERIFY(fixedSize);
    QCOMPARE(result, code);
    // No modal widget may remain active after the show call has returned.
    QVERIFY(!QApplication::activeModalWidget());
}

// Rows with a scale of 0.0 show the size following sizeFactor. At 1.5 the 400 by 230 box becomes
// 600 by 345, with 120 by 30 buttons at y 300. The label keeps 16 px at the sides and 20 at the
// top, and is 80 px shorter than the box: 230 - 80 = 150, 345 - 80 = 265. At 1.25 the height is
// 230 * 1.25 = 287.5, stored as 287.
void tst_InfoDlg::boxGeometryFollowsSizeFactor_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("fontSheet");
    QTest::addColumn<QRect>("ok");
    QTest::addColumn<QRect>("cancel");
    QTest::addColumn<QRect>("label");

    QTest::newRow("normal") << 1.0 << 0.0 << 400 << QSize(400, 230) << "font-size: 12px;" << QRect(210, 200, 80, 20)
                            << QRect(110, 200, 80, 20) << QRect(16, 20, 368, 150);
    QTest::newRow("large") << 1.5 << 0.0 << 400 << QSize(600, 345) << "font-size: 18px;" << QRect(315, 300, 120, 30)
                           << QRect(165, 300, 120, 30) << QRect(16, 20, 568, 265);
    // The width column scales too: 500 at factor 2.0 gives 1000 wide, while the height is 230 * 2
    // = 460.
    QTest::newRow("big, wide") << 2.0 << 0.0 << 500 << QSize(1000, 460) << "font-size: 24px;"
                               << QRect(520, 400, 160, 40) << QRect(320, 400, 160, 40) << QRect(16, 20, 968, 380);
    // Fractions are dropped, never rounded.
    QTest::newRow("fractional") << 1.25 << 0.0 << 400 << QSize(500, 287) << "font-size: 15px;"
                                << QRect(262, 249, 100, 25) << QRect(137, 249, 100, 25) << QRect(16, 20, 468, 207);
    // An explicit scale of 1.2 overrides factor 2.0: 400 * 1.2 = 480, 230 * 1.2 = 276, and the
    // font size keeps its fraction, 12 * 1.2 = 14.4.
    QTest::newRow("explicit scale wins over factor")
        << 2.0 << 1.2 << 400 << QSize(480, 276) << "font-size: 14.4px;" << QRect(252, 240, 96, 24)
        << QRect(132, 240, 96, 24) << QRect(16, 20, 448, 196);
}

// Builds the window directly with the row's scale and width and no owner, so no event loop runs
// and the layout is read right after construction.
void tst_InfoDlg::boxGeometryFollowsSizeFactor()
{
    QFETCH(double, factor);
    QFETCH(double, scale);
    QFETCH(int, width);
    QFETCH(QSize, size);
    QFETCH(QString, fontSheet);
    QFETCH(QRect, ok);
    QFETCH(QRect, cancel);
    QFETCH(QRect, label);

    settings->sizeFactor = factor;
    CInfoDlgWin win(settings.get(), nullptr, scale, width);
    CInfoDlg* dlg = win.infoDlg;
    QCOMPARE(win.size(), size);
    QCOMPARE(win.minimumSize(), size);
    QCOMPARE(win.maximumSize(), size);
    QCOMPARE(dlg->size(), size);
    // A box that has not been answered holds -1, the same code that closing yields.
    QCOMPARE(dlg->result, -1);
    QCOMPARE(dlg->boxWidth, width);
    // Only the backup-folder box has a folder field.
    QVERIFY(!dlg->backupEdit);
    QCOMPARE(dlg->textLabel->styleSheet(), fontSheet);
    QCOMPARE(dlg->textLabel->alignment(), Qt::AlignCenter);
    QCOMPARE(dlg->okButton->geometry(), ok);
    QCOMPARE(dlg->cancelButton->geometry(), cancel);
    QCOMPARE(dlg->textLabel->geometry(), label);
    QCOMPARE(dlg->okButton->text(), QStringLiteral("Ok"));
    QCOMPARE(dlg->cancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(win.windowTitle(), QStringLiteral("Information"));
    // A title bar with a close button only (the toolkit adds the system menu that carries it).
    const Qt::WindowFlags wanted = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    QCOMPARE(win.windowFlags() & ~Qt::WindowSystemMenuHint, wanted);
    // Sheets are compared against settings->style, so the box takes whatever style the settings
    // hold.
    QCOMPARE(dlg->styleSheet(), settings->style->sheetPanel);
    QCOMPARE(dlg->okButton->styleSheet(), settings->style->sheetOkButton);
    QCOMPARE(dlg->cancelButton->styleSheet(), settings->style->sheetCancelButton);
}

// A single Ok sits in the middle of the bottom row: (400 - 80) / 2 = 160 at factor 1.0, and (600 -
// 120) / 2 = 240 at 1.5.
void tst_InfoDlg::infoBoxCentresItsSingleButton_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPoint>("ok");
    QTest::newRow("normal") << 1.0 << QPoint(160, 200);
    QTest::newRow("large") << 1.5 << QPoint(240, 300);
}

void tst_InfoDlg::infoBoxCentresItsSingleButton()
{
    QFETCH(double, factor);
    QFETCH(QPoint, ok);
    settings->sizeFactor = factor;
    QPoint seen;
    runAnswered(
        [&](QWidget* modal) {
            // Read before the click, while the box is still open.
            seen = boxOf(modal)->infoDlg->okButton->pos();
            answer(modal, QStringLiteral("Ok"));
        },
        [&] { return CInfoDlgWin::showInfoMessageBox("Error", "Broken", settings.get(), nullptr); });
    QCOMPARE(seen, ok);
}

// For a 400 by 230 box and an owner at (100, 100) sized 600 by 400, x = 100 + (600 - 400) / 2 =
// 200 and y = 100 + (400 - 230) / 2 = 185. For an owner inside a window at (20, 30) sized 700 by
// 500, the window is used instead: 20 + 150 = 170 and 30 + 135 = 165.
void tst_InfoDlg::boxIsCentredOnItsOwnersWindow_data()
{
    QTest::addColumn<QRect>("grandparent"); // empty: the owner has no parent
    QTest::addColumn<QRect>("middle");      // empty: the owner lies right in the window
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("owner's own window") << QRect() << QRect() << QRect(100, 100, 600, 400) << QPoint(200, 185);
    QTest::newRow("owner inside a window: the window counts")
        << QRect(20, 30, 700, 500) << QRect() << QRect(5, 5, 50, 50) << QPoint(170, 165);
    // The picture list of the entry form lies on a page inside the form; the page's position in
    // the form must not be taken for a position on the screen.
    QTest::newRow("owner deep inside a window: still the window")
        << QRect(20, 30, 700, 500) << QRect(131, 150, 400, 300) << QRect(5, 5, 50, 50) << QPoint(170, 165);
    // A 100 by 100 owner would give (100 - 400) / 2 = -150; the expected position is clamped to 0
    // on both axes.
    QTest::newRow("owner smaller than the box: no negative position")
        << QRect() << QRect() << QRect(0, 0, 100, 100) << QPoint(0, 0);
}

// Builds up to three levels of widgets from the row, where an empty rectangle leaves a level out,
// and constructs the box with the innermost widget as its owner.
void tst_InfoDlg::boxIsCentredOnItsOwnersWindow()
{
    QFETCH(QRect, grandparent);
    QFETCH(QRect, middle);
    QFETCH(QRect, owner);
    QFETCH(QPoint, expected);
    QWidget top;
    QWidget* ownerWidget = &top;
    std::unique_ptr<QWidget> child;
    // With no grandparent, the owner is the top-level widget itself.
    if (!grandparent.isNull()) {
        top.setGeometry(grandparent);
        QWidget* holder = &top;
        if (!middle.isNull()) {
            // The holder belongs to top through its parent and is deleted with it. child, declared
            // after top, is destroyed first by its unique_ptr, which detaches it from its parent.
            holder = new QWidget(&top);
            holder->setGeometry(middle);
        }
        child.reset(new QWidget(holder));
        ownerWidget = child.get();
    }
    ownerWidget->setGeometry(owner);
    // The expected points assume a box 400 wide and 230 high.
    CInfoDlgWin win(settings.get(), ownerWidget, 0, 400);
    QCOMPARE(win.pos(), expected);
}

// The owner is 700 by 500. Rows state whether the box must widen past 400 and whether the text
// must be shortened in the middle.
void tst_InfoDlg::longTextWrapsAndTheBoxGrows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wider");
    QTest::addColumn<bool>("elided");
    const QString sentence = QStringLiteral("The collection could not be saved because the disk is full. ");
    QTest::newRow("short text keeps the box") << QStringLiteral("Broken") << false << false;
    QTest::newRow("sentences wrap and the box grows taller") << sentence.repeated(8) << false << false;
    QTest::newRow("a long path wraps at its folders")
        << QStringLiteral("The file /home/collector/Documents/Varnel Dumarovistelle Docs/pictures/old/"
                          "notapicture.png is corrupted")
        << false << false;
    QTest::newRow("a name wider than the box widens it")
        << QStringLiteral("The file /scans/notapicture_from_the_old_scanner_in_the_attic_second_shelf.png is "
                          "corrupted")
        << true << false;
    // A name of 400 letters; the row expects it shortened with its start and end kept.
    QTest::newRow("a name wider than the screen loses its middle")
        << QStringLiteral("The file /scans/") + QStringLiteral("x").repeated(400) + QStringLiteral(".png is corrupted")
        << true << true;
    // 200 lines run past the screen height; the test skips the fit check once the box is as tall
    // as the screen, and this row relies on that.
    QTest::newRow("more lines than the screen holds") << QStringLiteral("A line of the report.\n").repeated(200)
                                                      << false << false;
}

// Checks the open box against the screen's available area: at least 400 by 230, no larger than the
// screen unless the screen is smaller than that base, and no wrapped line wider than the label.
void tst_InfoDlg::longTextWrapsAndTheBoxGrows()
{
    QFETCH(QString, text);
    QFETCH(bool, wider);
    QFETCH(bool, elided);
    QWidget owner;
    owner.setGeometry(100, 100, 700, 500);
    QSize size;
    QRect label;
    QRect ok;
    QString shown;
    int needed = 0;
    int drawnWidth = 0;
    runAnswered(
        [&](QWidget* modal) {
            CInfoDlg* dlg = boxOf(modal)->infoDlg;
            size = modal->size();
            label = dlg->textLabel->geometry();
            ok = dlg->okButton->geometry();
            shown = dlg->textLabel->text();
            // The height the label needs to show all of the shown text at its actual width.
            needed = dlg->textLabel->heightForWidth(label.width());
            // As the label draws it: wrapped into its width, centred.
            drawnWidth = QFontMetrics(dlg->textLabel->font())
                             .boundingRect(QRect(0, 0, label.width(), 100000), Qt::AlignCenter | Qt::TextWordWrap, shown)
                             .width();
            answer(modal, QStringLiteral("Ok"));
        },
        [&] { return CInfoDlgWin::showInfoMessageBox("Error", text, settings.get(), &owner); });
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(size.width() >= 400 && size.height() >= 230);
    QCOMPARE(size.width() > 400, wider);
    // The std::max with the base size keeps a screen smaller than 400 by 230 from failing a box
    // that never shrinks below that size.
    QVERIFY(size.width() <= std::max(400, screen.width()) && size.height() <= std::max(230, screen.height()));
    // Every line lies inside the label, so neither the first letter nor the end of a path is cut.
    QVERIFY2(drawnWidth <= label.width(), qPrintable(QStringLiteral("%1 > %2").arg(drawnWidth).arg(label.width())));
    // The character checked here marks elision; text that is not elided must come through
    // unchanged.
    QCOMPARE(shown.contains(QChar(0x2026)), elided);
    if (elided) {
        QVERIFY(shown.startsWith(QStringLiteral("The file /scans/xxx")));
        QVERIFY(shown.endsWith(QStringLiteral("xxx.png is corrupted")));
    } else {
        QCOMPARE(shown, text);
    }
    // All of the text fits, unless the screen is too small for it; the button stays under it and
    // inside the box, centred.
    if (size.height() < screen.height())
        QVERIFY2(needed <= label.height(), qPrintable(QStringLiteral("%1 > %2").arg(needed).arg(label.height())));
    // The Ok button must start below the label's last pixel row and stay inside the box; the
    // centring check allows 2 px for odd widths.
    QVERIFY(ok.top() > label.bottom());
    QVERIFY(QRect(QPoint(0, 0), size).contains(ok));
    QVERIFY(std::abs(ok.center().x() - size.width() / 2) <= 2);
}

// Rows tick or untick the box and answer in any way. The flag afterwards follows the tick alone,
// even on No or a closed window, and a true before the call does not carry over.
void tst_InfoDlg::dontAskFlagIsWrittenWhateverTheAnswer_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("after");
    QTest::newRow("ticked, yes") << false << true << "Yes" << 0 << true;
    QTest::newRow("ticked, no") << false << true << "No" << -1 << true;
    QTest::newRow("ticked, closed") << false << true << "" << -1 << true;
    QTest::newRow("unticked, yes") << false << false << "Yes" << 0 << false;
    QTest::newRow("old value is not read") << true << false << "" << -1 << false;
}

void tst_InfoDlg::dontAskFlagIsWrittenWhateverTheAnswer()
{
    QFETCH(bool, before);
    QFETCH(bool, tick);
    QFETCH(QString, click);
    QFETCH(int, code);
    QFETCH(bool, after);
    bool flag = before;
    // Starts true so the check after the call fails if the action never ran.
    bool startedTicked = true;
    const int result = runAnswered(
        [&](QWidget* modal) {
            QCheckBox* check = modal->findChild<QCheckBox*>();
            // The tick box must start clear whatever the flag holds.
            startedTicked = check->isChecked();
            QCOMPARE(check->text(), QStringLiteral("Do not ask me again"));
            check->setChecked(tick);
            answer(modal, click);
        },
        [&] { return CInfoDlgWin::showAskMessageBox("Question", "Delete?", settings.get(), nullptr, &flag); });
    QVERIFY(!startedTicked);
    QCOMPARE(result, code);
    QCOMPARE(flag, after);
}

// With the tick box set, the two accepting codes gain 100, so 0 becomes 100 and 1 becomes 101;
// Close and the window's close stay -1.
void tst_InfoDlg::attachQuestionRaisesTickedCodesBy100_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("code");
    QTest::newRow("shortcut, ticked") << "Shortcut" << 100;
    QTest::newRow("copy, ticked") << "Copy" << 101;
    QTest::newRow("close, ticked") << "Close" << -1;
    QTest::newRow("closed window, ticked") << "" << -1;
}

void tst_InfoDlg::attachQuestionRaisesTickedCodesBy100()
{
    QFETCH(QString, click);
    QFETCH(int, code);
    // Fixed at 1.0 so the positions below are in base pixels.
    settings->sizeFactor = 1.0;
    QList<QPoint> positions;
    QPoint checkPos;
    const int result = runAnswered(
        [&](QWidget* modal) {
            for (QPushButton* b : visibleButtons(modal))
                positions << b->pos();
            QCheckBox* check = modal->findChild<QCheckBox*>();
            checkPos = check->pos();
            check->setChecked(true);
            answer(modal, click);
        },
        [&] { return CInfoDlgWin::showAskAddUserFiles("Attach", "How?", settings.get(), nullptr); });
    QCOMPARE(result, code);
    // 500 wide: x0 = (500 - 30 - 345) / 2 = 62; the gaps of 10 px stay unscaled.
    QCOMPARE(positions, (QList<QPoint>{{62, 200}, {187, 200}, {312, 200}}));
    // Positions step by 125, a 115 px button plus its 10 px gap. The tick box shares the first
    // button's x and sits 30 px above the row.
    QCOMPARE(checkPos, QPoint(62, 170));
}

// Each key goes either to the box or to its focused button; none may close the box or set a code.
void tst_InfoDlg::keysNeverEndABox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onButton");
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("return") << int(Qt::Key_Return) << false;
    QTest::newRow("enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("return on a focused Yes") << int(Qt::Key_Return) << true;
    QTest::newRow("enter on a focused Yes") << int(Qt::Key_Enter) << true;
}

void tst_InfoDlg::keysNeverEndABox()
{
    QFETCH(int, key);
    QFETCH(bool, onButton);
    bool stillOpen = false;
    const int result = runAnswered(
        [&](QWidget* modal) {
            CInfoDlg* dlg = boxOf(modal)->infoDlg;
            QWidget* target = modal;
            if (onButton) {
                dlg->okButton->setFocus();
                // The rows treat okButton as the box's Yes.
                target = dlg->okButton;
            }
            QTest::keyClick(target, Qt::Key(key));
            // Lets any queued handling of the key run before the box is inspected.
            QApplication::processEvents();
            // dlg->result still at -1 shows that no button handler ran.
            stillOpen = modal->isVisible() && dlg->result == -1;
            // Ends the box with No, so a result other than -1 can only come from the key.
            answer(modal, QStringLiteral("No"));
        },
        [&] { return CInfoDlgWin::showAskMessageBox("Question", "Go on?", settings.get(), nullptr); });
    QVERIFY(stillOpen);
    QCOMPARE(result, -1);
}

// Margins are set to 2.5, 10, 0.125 and 5 before each row. shown is what the four fields display
// first, in left, right, top, bottom order.
void tst_InfoDlg::pageSettingsEditsMarginsOnlyOnOk_data()
{
    QTest::addColumn<QStringList>("shown"); // left, right, top, bottom
    QTest::addColumn<QStringList>("typed"); // empty: leave as shown
    QTest::addColumn<QString>("click");
    QTest::addColumn<QList<double>>("margins");

    const QStringList initial{"2.5", "10", "0.125", "5"};
    QTest::newRow("shown without trailing zeros, kept on ok")
        << initial << QStringList() << "Ok" << QList<double>{2.5, 10, 0.125, 5};
    QTest::newRow("typed values taken on ok")
        << initial << QStringList{"1", "2.75", "3", "40"} << "Ok" << QList<double>{1, 2.75, 3, 40};
    // A unit suffix such as "7mm" is not stripped, and neither "nan" nor an empty field is taken
    // as a value.
    QTest::newRow("text that is no number gives 0")
        << initial << QStringList{"abc", "", "nan", "7mm"} << "Ok" << QList<double>{0, 0, 0, 0};
    // Typed values are discarded on Cancel and on close, leaving the stored margins.
    QTest::newRow("cancel keeps margins")
        << initial << QStringList{"1", "2", "3", "4"} << "Cancel" << QList<double>{2.5, 10, 0.125, 5};
    QTest::newRow("closing keeps margins")
        << initial << QStringList{"1", "2", "3", "4"} << "" << QList<double>{2.5, 10, 0.125, 5};
}

void tst_InfoDlg::pageSettingsEditsMarginsOnlyOnOk()
{
    QFETCH(QStringList, shown);
    QFETCH(QStringList, typed);
    QFETCH(QString, click);
    QFETCH(QList<double>, margins);

    settings->printMarginLeft = 2.5;
    settings->printMarginRight = 10;
    settings->printMarginTop = 0.125;
    settings->printMarginBottom = 5;
    QStringList seen;
    QStringList captions;
    const int result = runAnswered(
        [&](QWidget* modal) {
            // Fields by position: top, then left and right on one row, then bottom.
            QList<QLineEdit*> fields = fieldsOf(modal);
            // Sorted again with x as the tie-break, because fieldsOf leaves edits on one row in no
            // fixed order.
            std::sort(fields.begin(), fields.end(), [](QLineEdit* a, QLineEdit* b) {
                return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
            });
            QCOMPARE(fields.size(), 4);
            // The sorted order is top, left, right, bottom; this reorders it to left, right, top,
            // bottom to match the data columns.
            QLineEdit* ordered[4] = {fields[1], fields[2], fields[0], fields[3]};
            for (int i = 0; i < 4; ++i) {
                seen << ordered[i]->text();
                if (!typed.isEmpty())
                    ordered[i]->setText(typed[i]);
            }
            // Labels without text are skipped, so only the four captions are compared.
            for (QLabel* l : modal->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    captions << l->text();
            answer(modal, click);
        },
        [&] { return CInfoDlgWin::showAskPageSettings("Margin", settings.get(), nullptr); });
    QCOMPARE(seen, shown);
    // Sorted so the comparison does not depend on the order findChildren returns.
    captions.sort();
    QCOMPARE(captions, (QStringList{"Bottom", "Left", "Rignt", "Top"}));
    // Only Ok gives 0; Cancel and close both give -1.
    QCOMPARE(result, click == QLatin1String("Ok") ? 0 : -1);
    QCOMPARE(settings->printMarginLeft, margins[0]);
    QCOMPARE(settings->printMarginRight, margins[1]);
    QCOMPARE(settings->printMarginTop, margins[2]);
    QCOMPARE(settings->printMarginBottom, margins[3]);
}

// The chooser hook returns chosen. shown is the field text afterwards, and stored is the folder
// setting after the answer. A backslash path becomes C:/Users/me/Backups/, with forward slashes
// and one trailing slash added.
void tst_InfoDlg::backupFolderChooserNormalisesPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("stored");

    const QString start = QStringLiteral("/start/folder/");
    QTest::newRow("backslashes and no trailing slash")
        << "C:\\Users\\me\\Backups" << "C:/Users/me/Backups/" << "Yes" << "C:/Users/me/Backups/";
    QTest::newRow("trailing slash not doubled") << "/data/backups/" << "/data/backups/" << "Yes" << "/data/backups/";
    // A trailing untitled is dropped when the folder does not exist, leaving its parent path.
    QTest::newRow("missing folder loses untitled") << "/no/such/place/untitled" << "/no/such/place/" << "Yes"
                                                  << "/no/such/place/";
    // An empty result, as from a cancelled chooser, leaves both the field and the setting at the
    // start folder.
    QTest::newRow("cancelled chooser changes nothing") << "" << start << "Yes" << start;
    // No keeps the old setting even though the field already shows the new path.
    QTest::newRow("no keeps the setting") << "/data/backups" << "/data/backups/" << "No" << start;
}

void tst_InfoDlg::backupFolderChooserNormalisesPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(QString, click);
    QFETCH(QString, stored);

    // The folder the chooser must be opened at.
    settings->backupFolder = QStringLiteral("/start/folder/");
    QString askedDir;
    QString askedCaption;
    // Left default-constructed and filled in by the hook.
    QFileDialog::Options askedOptions;
    // Replaces the folder chooser so no real dialog opens; cleanup resets the hook.
    CModalSeam::hooks().folder = [&](QWidget*, const QString& caption, const QString& dir,
                                     QFileDialog::Options options) {
        askedCaption = caption;
        askedDir = dir;
        askedOptions = options;
        return chosen;
    };
    QString seen;
    const int result = runAnswered(
        [&](QWidget* modal) {
            CInfoDlg* dlg = boxOf(modal)->infoDlg;
            QVERIFY(dlg->backupEdit);
            // The hook runs within the click, so the field is already updated when it is read.
            answer(modal, QStringLiteral("..."));
            seen = dlg->backupEdit->text();
            answer(modal, click);
        },
        [&] { return CInfoDlgWin::showAskBokupFolder("Backup", settings.get(), nullptr); });
    QCOMPARE(askedCaption, QStringLiteral("Backup folder"));
    QCOMPARE(askedDir, QStringLiteral("/start/folder/"));
    QCOMPARE(askedOptions, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    QCOMPARE(seen, shown);
    QCOMPARE(result, click == QLatin1String("Yes") ? 0 : -1);
    QCOMPARE(settings->backupFolder, stored);
}

// Receives the URLs that QDesktopServices::openUrl hands to the handler registered for the https
// scheme, so no browser is started.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL opened while the handler is registered, in order.
    QList<QUrl> urls;
public slots:
    // Named by the method string given to setUrlHandler, so it must stay a slot taking a const
    // QUrl reference.
    void open(const QUrl& url) { urls << url; }
};

// Clicking What's New? must open the change log URL exactly once and leave the box visible; Close
// then ends it with -1.
void tst_InfoDlg::whatsNewOpensChangeLogAndKeepsBoxOpen()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    bool stillOpen = false;
    const int result = runAnswered(
        [&](QWidget* modal) {
            answer(modal, QStringLiteral("What's New?"));
            stillOpen = modal->isVisible();
            answer(modal, QStringLiteral("Close"));
        },
        [&] { return CInfoDlgWin::showAskMessageUpdateInfo("Update", "New version", settings.get(), nullptr); });
    // Unregistered before the checks, so a failing check cannot leave the handler pointing at the
    // destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(stillOpen);
    QCOMPARE(result, -1);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(CInfoDlgWin::changeLogUrl())});
}

// Replaces exec so the box is answered inside the hook. The hook records the title, clicks
// okButton directly and returns 0, and the show call must pass that 0 through.
void tst_InfoDlg::seamAnswersABoxWithoutAnEventLoop()
{
    QString seenTitle;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        seenTitle = dialog->windowTitle();
        // static_cast, since the hook is installed only for this one box.
        static_cast<CInfoDlgWin*>(dialog)->infoDlg->okButton->click();
        return 0;
    };
    QCOMPARE(CInfoDlgWin::showAskMessageBox("Question", "Save?", settings.get(), nullptr), 0);
    QCOMPARE(seenTitle, QStringLiteral("Question"));
}

// ---------------------------------------------------------------------------------------------

enum class Prompt { Password, NewPassword, FilterName, EnterName, Search };
// Lets Prompt travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Prompt)

void tst_InfoDlg::promptsWriteBackOnlyOnOk_data()
{
    // Each row gives the strings passed in, the fields as first seen, what is typed, the caption
    // clicked, and the expected code and strings afterwards; after matches typed only on Ok.
    QTest::addColumn<Prompt>("prompt");
    QTest::addColumn<QStringList>("passed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown"); // field texts as first seen
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("after");

    // The label must show this text including its CR LF line break.
    const QString pwText = QStringLiteral("File is password protected\r\nPlease enter your password:");
    QTest::newRow("password ok") << Prompt::Password << QStringList{""} << "Password request" << pwText
                                 << QStringList{""} << QStringList{"s3cret"} << "Ok" << 0 << QStringList{"s3cret"};
    QTest::newRow("password ok with empty field") << Prompt::Password << QStringList{""} << "Password request"
                                                  << pwText << QStringList{""} << QStringList{""} << "Ok" << 0
                                                  << QStringList{""};
    // The password field shows empty even when a value is passed, and Cancel leaves the passed
    // value alone.
    QTest::newRow("password field starts empty whatever is passed")
        << Prompt::Password << QStringList{"held"} << "Password request" << pwText << QStringList{""}
        << QStringList{"typed"} << "Cancel" << -1 << QStringList{"held"};
    QTest::newRow("password closed") << Prompt::Password << QStringList{""} << "Password request" << pwText
                                     << QStringList{""} << QStringList{"x"} << "" << -1 << QStringList{""};
    const QStringList three{"o", "n", "r"};
    QTest::newRow("change password ok") << Prompt::NewPassword << QStringList{"", "", ""} << "Change Password"
                                        << "Your old password:" << QStringList{"", "", ""} << three << "Ok" << 0
                                        << three;
    // An empty typed list leaves the three fields as shown, so Ok writes back what was passed.
    QTest::newRow("change password shows what is passed")
        << Prompt::NewPassword << QStringList{"a", "b", "c"} << "Change Password" << "Your old password:"
        << QStringList{"a", "b", "c"} << QStringList() << "Ok" << 0 << QStringList{"a", "b", "c"};
    QTest::newRow("change password cancelled after typing")
        << Prompt::NewPassword << QStringList{"", "", ""} << "Change Password" << "Your old password:"
        << QStringList{"", "", ""} << three << "Cancel" << -1 << QStringList{"", "", ""};
    QTest::newRow("filter name ok") << Prompt::FilterName << QStringList{""} << "New Filter"
                                    << "Enter new filter name" << QStringList{""} << QStringList{"Gold"} << "Ok" << 0
                                    << QStringList{"Gold"};
    QTest::newRow("rename shows the name, cancel keeps it")
        << Prompt::EnterName << QStringList{"Coins"} << "Edit name" << "Enter new name" << QStringList{"Coins"}
        << QStringList{"Stamps"} << "Cancel" << -1 << QStringList{"Coins"};
    QTest::newRow("rename ok") << Prompt::EnterName << QStringList{"Coins"} << "Edit name" << "Enter new name"
                               << QStringList{"Coins"} << QStringList{"Stamps"} << "Ok" << 0
                               << QStringList{"Stamps"};
    QTest::newRow("rename closed") << Prompt::EnterName << QStringList{"Coins"} << "Edit name" << "Enter new name"
                                   << QStringList{"Coins"} << QStringList{"Stamps"} << "" << -1
                                   << QStringList{"Coins"};
    // Search: the text, then the category index as text.
    QTest::newRow("search ok") << Prompt::Search << QStringList{"", "1"} << "Search"
                               << "Enter search text and category" << QStringList{""} << QStringList{"euro", "2"}
                               << "Ok" << 0 << QStringList{"euro", "2"};
    // Cancel restores both the text and the index "1", even though the combo was set to 2.
    QTest::newRow("search cancel") << Prompt::Search << QStringList{"", "1"} << "Search"
                                   << "Enter search text and category" << QStringList{""}
                                   << QStringList{"euro", "2"} << "Cancel" << -1 << QStringList{"", "1"};
}

void tst_InfoDlg::promptsWriteBackOnlyOnOk()
{
    QFETCH(Prompt, prompt);
    QFETCH(QStringList, passed);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, typed);
    QFETCH(QString, click);
    QFETCH(int, code);
    QFETCH(QStringList, after);

    // A copy that the show functions write into, while passed keeps the row's input.
    QStringList vars = passed;
    Seen seen;
    QStringList seenFields;
    const int result = runAnswered(
        [&](QWidget* modal) {
            seen = look(modal);
            const QList<QLineEdit*> fields = fieldsOf(modal);
            for (QLineEdit* f : fields)
                seenFields << f->text();
            // The search prompt has one field; the second typed value sets the combo index.
            if (prompt == Prompt::Search) {
                if (!typed.isEmpty()) {
                    fields[0]->setText(typed[0]);
                    modal->findChild<QComboBox*>()->setCurrentIndex(typed[1].toInt());
                }
            } else {
                // Rows with fewer typed values than fields leave the remaining fields as shown.
                for (int i = 0; i < typed.size(); ++i)
                    fields[i]->setText(typed[i]);
            }
            answer(modal, click);
        },
        [&] {
            CAppSettings* s = settings.get();
            switch (prompt) {
            case Prompt::Password:
                return CInfoDlgWin::showReqPasswordDlg(s, vars[0], nullptr);
            case Prompt::NewPassword:
                return CInfoDlgWin::showReqNewPasswordDlg(s, vars[0], vars[1], vars[2], nullptr);
            case Prompt::FilterName:
                return CInfoDlgWin::showReqFilterNameDlg(s, vars[0], nullptr);
            case Prompt::EnterName:
                return CInfoDlgWin::showEnterNameDlg(s, vars[0], nullptr);
            case Prompt::Search: {
                // The index is carried as text in vars, so one string list compares the text and
                // the index together.
                int index = vars[1].toInt();
                const int r = CInfoDlgWin::showReqSearchDlg(s, vars[0], {"Title", "Country", "Year"}, index, nullptr);
                vars[1] = QString::number(index);
                return r;
            }
            }
            // Reached only for a value outside Prompt.
            return 999;
        });
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.buttons, (QStringList{"Cancel", "Ok"}));
    QCOMPARE(seenFields, shown);
    QCOMPARE(result, code);
    QCOMPARE(vars, after);
}

// Prompt fields scale with sizeFactor from a base of (10, 70, 380, 22): at 2.0 that gives (20,
// 140, 760, 44), and at 1.5 it gives (15, 105, 570, 33). The search prompt keeps the base box and
// field whatever the factor.
void tst_InfoDlg::promptGeometry_data()
{
    QTest::addColumn<Prompt>("prompt");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("fields");
    QTest::addColumn<QString>("fieldFont");

    QTest::newRow("name, big") << Prompt::EnterName << 2.0 << QSize(800, 460)
                               << QList<QRect>{QRect(20, 140, 760, 44)} << "font-size: 24px;";
    QTest::newRow("password, large") << Prompt::Password << 1.5 << QSize(600, 345)
                                     << QList<QRect>{QRect(15, 105, 570, 33)} << "font-size: 18px;";
    // The change-password prompt stacks three fields at y 55, 115 and 165 at factor 1.0.
    QTest::newRow("change password, normal")
        << Prompt::NewPassword << 1.0 << QSize(400, 230)
        << QList<QRect>{QRect(10, 55, 380, 22), QRect(10, 115, 380, 22), QRect(10, 165, 380, 22)}
        << "font-size: 12px;";
    QTest::newRow("search ignores the factor") << Prompt::Search << 2.0 << QSize(400, 230)
                                               << QList<QRect>{QRect(10, 70, 380, 22)} << "font-size: 12px;";
}

void tst_InfoDlg::promptGeometry()
{
    QFETCH(Prompt, prompt);
    QFETCH(double, factor);
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, fields);
    QFETCH(QString, fieldFont);

    settings->sizeFactor = factor;
    QSize seenSize;
    QList<QRect> seenFields;
    bool fontOk = true;
    runAnswered(
        [&](QWidget* modal) {
            seenSize = modal->size();
            for (QLineEdit* f : fieldsOf(modal)) {
                seenFields << f->geometry();
                // The search field keeps the plain panel sheet; the others carry the scaled size.
                if (prompt == Prompt::Search)
                    fontOk = fontOk && f->styleSheet() == settings->style->sheetPanel;
                else
                    fontOk = fontOk && f->styleSheet().contains(fieldFont);
            }
            // Cancel ends each prompt without writing anything back.
            answer(modal, QStringLiteral("Cancel"));
        },
        [&] {
            QString a, b, c;
            int index = 0;
            switch (prompt) {
            case Prompt::Password:
                return CInfoDlgWin::showReqPasswordDlg(settings.get(), a, nullptr);
            case Prompt::NewPassword:
                return CInfoDlgWin::showReqNewPasswordDlg(settings.get(), a, b, c, nullptr);
            case Prompt::Search:
                return CInfoDlgWin::showReqSearchDlg(settings.get(), a, {"x"}, index, nullptr);
            // Any other prompt opens the name prompt.
            default:
                return CInfoDlgWin::showEnterNameDlg(settings.get(), a, nullptr);
            }
        });
    QCOMPARE(seenSize, size);
    QCOMPARE(seenFields, fields);
    QVERIFY(fontOk);
}

namespace {
// Points at the running test's list while the handler is installed and is null otherwise, so
// messages logged at other times are dropped.
QStringList* loggedMessages = nullptr;
// Message handler that keeps only the text of each message, ignoring its type and context.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (loggedMessages)
        loggedMessages->append(message);
}
} // namespace

// Installs captureMessage around two password prompts. It checks that all four fields use Password
// echo, that no label, title or logged message contains the secret, and that the single password
// prompt writes the typed secret back.
void tst_InfoDlg::passwordsAreMaskedAndNeverLogged()
{
    const QString secret = QStringLiteral("Tr0ub4dor&3");
    QStringList messages;
    loggedMessages = &messages;
    // The previous handler is kept so it can be restored once both prompts have closed.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    // All three strings hold the secret, so any place the change prompt shows or logs one of them
    // is caught.
    QString oldPw = secret, newPw = secret, repeatPw = secret;
    QList<QLineEdit::EchoMode> modes;
    QStringList visibleTexts;
    runAnswered(
        [&](QWidget* modal) {
            for (QLineEdit* f : fieldsOf(modal))
                modes << f->echoMode();
            for (QLabel* l : modal->findChildren<QLabel*>())
                visibleTexts << l->text();
            visibleTexts << modal->windowTitle();
            answer(modal, QStringLiteral("Ok"));
        },
        [&] { return CInfoDlgWin::showReqNewPasswordDlg(settings.get(), oldPw, newPw, repeatPw, nullptr); });
    QString pw;
    runAnswered(
        [&](QWidget* modal) {
            for (QLineEdit* f : fieldsOf(modal)) {
                modes << f->echoMode();
                f->setText(secret);
                // With Password echo the display text is masked, so it never contains the typed
                // secret.
                QCOMPARE(f->displayText().contains(secret), false);
            }
            answer(modal, QStringLiteral("Ok"));
        },
        [&] { return CInfoDlgWin::showReqPasswordDlg(settings.get(), pw, nullptr); });

    // Restored and cleared before the checks, since a failing check returns early and messages is
    // a local that then goes out of scope.
    qInstallMessageHandler(previous);
    loggedMessages = nullptr;
    QCOMPARE(pw, secret);
    // Three fields from the change prompt, followed by one from the password prompt.
    QCOMPARE(modes, (QList<QLineEdit::EchoMode>{QLineEdit::Password, QLineEdit::Password, QLineEdit::Password, QLineEdit::Password}));
    for (const QString& m : messages)
        QVERIFY2(!m.contains(secret), qPrintable(QStringLiteral("password logged: ") + m));
    for (const QString& t : visibleTexts)
        QVERIFY(!t.contains(secret));
}

// With an empty category list, Ok still gives 0 and the index becomes -1, as there is no category
// to select; the text stays empty.
void tst_InfoDlg::searchPromptWithoutCategoriesGivesIndexMinusOne()
{
    QString text;
    int index = 0;
    const int result = runAnswered([&](QWidget* modal) { answer(modal, QStringLiteral("Ok")); },
                                   [&] { return CInfoDlgWin::showReqSearchDlg(settings.get(), text, {}, index, nullptr); });
    QCOMPARE(result, 0);
    QCOMPARE(index, -1);
    QCOMPARE(text, QString());
}

// Creates the application object and runs every private slot of tst_InfoDlg. The moc include below
// is needed because UrlCatcher and tst_InfoDlg declare Q_OBJECT in this file.
QTEST_MAIN(tst_InfoDlg)
#include "tst_infodlg.moc"
