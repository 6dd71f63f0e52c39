/*
 * Tests the view window's layout manager command without a real modal loop. LayoutWindow stores
 * one layout, shows its card for the first row and clears the modified flag. runManager installs a
 * modal seam hook that runs a callback on the open CLayoutManagerDlgWin, then clicks the layout
 * manager button. Each test acts inside that callback and then checks the window afterwards:
 * autosave state, stored layouts, card template, status bar and modified flag. Hooks are reset by
 * the fixture's destructor and by cleanup, so no test leaks its hook into the next.
 */
#include "viewwindow.h"

#include "diskutils.h"
#include "layoutmanagerdlg.h"
#include "lmcontainer.h"
#include "lmitem.h"
#include "modalseam.h"
#include "previewview.h"
#include "statuswidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include <functional>

using namespace ZRTest;
using ViewsFixture::cardBlock;

namespace {

// The view window with one stored layout, its card showing the first row.
struct LayoutWindow : ViewWindow {
    // Builds a single "Default" layout of three blocks and stores it with saveLayTemplList. It
    // then reloads the preview's templates, selects row 0 so a card is shown, and refreshes the
    // controls.
    LayoutWindow()
    {
        CDataFile::layoutType standard;
        standard.name = QStringLiteral("Default");
        standard.htmlFrame = QStringLiteral("default");
        standard.blocks = {cardBlock(QStringLiteral("name"), 0), cardBlock(QStringLiteral("region"), 0),
                           cardBlock(QStringLiteral("metal"), 1)};
        df->layouts = {standard};
        CDataFile::saveLayTemplList(df, &df->layouts);
        c->itemPreview->loadMenuTemplates();
        c->listWidget->grid->setCurrentIndex(grid->index(0, 0));
        c->updateControlStatus(false);
        // Cleared last because the setup steps above may mark the document; the tests then read
        // any set flag as coming from the dialog.
        df->local.modified.clear();
    }
    ~LayoutWindow() { CModalSeam::resetHooks(); }

    // Runs the command with `inside` acting on the open dialog; the dialog ends as the action left it.
    void runManager(const std::function<void(CLayoutManagerDlg*)>& inside)
    {
        // The lambda captures `inside` by reference. This holds only because the click below runs
        // the hook synchronously before runManager returns. Returning 0 stands in for the dialog's
        // exec result, and dialogs of any other class pass through untouched.
        CModalSeam::hooks().exec = [&](QDialog* dialog) {
            auto* win = qobject_cast<CLayoutManagerDlgWin*>(dialog);
            if (win)
                inside(win->layoutManagerDlg);
            return 0;
        };
        c->btnLayoutManager->click();
    }
    static CLMItem* tile(CLayoutManagerDlg* dlg, const QString& title)
    {
        // Returns the first tile whose field title matches, or nullptr when none does; callers
        // pass the result straight to OnItemSelected.
        for (CLMItem* item : dlg->tiles()) {
            if (item->fieldTitle == title)
                return item;
        }
        return nullptr;
    }
    // The card template holds the name placeholder only while the name block shows its title, so
    // its absence means the title is hidden.
    bool nameTitleOnCard() const { return c->itemPreview->cardTemplate.contains(QStringLiteral("%%%VARname,0%%%")); }
    bool statusSays(const QString& text) const
    {
        // Needs an exact match against one of the status widget's messages; a partial text is not
        // found.
        for (const CStatusWidget::stexts& m : c->statusWidget->messages()) {
            if (m.text == text)
                return true;
        }
        return false;
    }
};

} // namespace

class tst_LayoutCommand : public QObject
{
    Q_OBJECT
private slots:
    // Also needed for screenshot, which sets a hook without a LayoutWindow whose destructor would
    // reset it.
    void cleanup() { CModalSeam::resetHooks(); }
    void buttonOpensManagerWithAutosaveSuspended();
    void okKeepsTheEditAndRebuildsTheCard();
    void cancelBringsBackTheStoredLayout();
    void cardStyleChosenIsSavedOrAskedFor();
    void screenshot();
};

void tst_LayoutCommand::buttonOpensManagerWithAutosaveSuspended()
{
    LayoutWindow w;
    QVERIFY(w.c->btnLayoutManager->isEnabled());

    QStringList opened;
    bool suspendedMeanwhile = false;
    // Reads the dialog's parent class and the autosave flag while the dialog is open; after return
    // the flag must be cleared again.
    w.runManager([&](CLayoutManagerDlg* dlg) {
        opened << QString::fromLatin1(dlg->parentWidget()->metaObject()->className());
        suspendedMeanwhile = w.c->autosaveSuspended;
    });
    QCOMPARE(opened, QStringList{"CLayoutManagerDlgWin"});
    QVERIFY(suspendedMeanwhile);
    QVERIFY(!w.c->autosaveSuspended);
    // The same button's first slot still runs and leaves the empty settings menu closed.
    QVERIFY(!w.c->itemPreview->settingsMenu->isVisible());
}

void tst_LayoutCommand::okKeepsTheEditAndRebuildsTheCard()
{
    LayoutWindow w;
    const int shown = w.c->itemPreview->shownItemNumber();
    QVERIFY(shown >= 0);
    QVERIFY(w.nameTitleOnCard());
    const bool modifiedBefore = bool(w.df->local.modified);
    QVERIFY(!modifiedBefore);

    bool previewedMeanwhile = false;
    w.runManager([&](CLayoutManagerDlg* dlg) {
        dlg->OnItemSelected(LayoutWindow::tile(dlg, QStringLiteral("Name")));
        dlg->titleHiddenBox->setChecked(true);
        // Hiding the title changes the card at once, as a preview. Meanwhile the stored layout
        // keeps titleVisible until OK.
        previewedMeanwhile = !w.nameTitleOnCard();
        QVERIFY(w.df->layouts.at(0).blocks.at(0).titleVisible);
        dlg->okButton->click();
    });

    QVERIFY(previewedMeanwhile);
    QVERIFY(!w.df->layouts.at(0).blocks.at(0).titleVisible);
    QVERIFY(w.df->doc.layoutStrings.at(0).contains(QStringLiteral("|hidden|visible|")));
    QVERIFY(w.statusSays(QStringLiteral("Layout updated...")));
    QVERIFY(w.df->local.modified);
    QVERIFY(!w.nameTitleOnCard());
    QCOMPARE(w.c->itemPreview->shownItemNumber(), shown);
    QVERIFY(!w.c->autosaveSuspended);
}

void tst_LayoutCommand::cancelBringsBackTheStoredLayout()
{
    LayoutWindow w;
    const QStringList strings = w.df->doc.layoutStrings;
    bool previewedMeanwhile = false;
    w.runManager([&](CLayoutManagerDlg* dlg) {
        dlg->OnItemSelected(LayoutWindow::tile(dlg, QStringLiteral("Name")));
        dlg->titleHiddenBox->setChecked(true);
        dlg->hideEmptyBox->setChecked(true);
        // Both edits show up live: the card loses the name title and the document's
        // hideEmptyFields turns on.
        previewedMeanwhile = !w.nameTitleOnCard() && w.df->hideEmptyFields;
        dlg->cancelButton->click();
    });

    QVERIFY(previewedMeanwhile);
    // After cancel, every previewed change is rolled back: the strings, the layout index,
    // hideEmptyFields, the block's title flag, the modified flag and the status message.
    QCOMPARE(w.df->doc.layoutStrings, strings);
    QCOMPARE(w.df->doc.currentLayout, 0);
    QVERIFY(!w.df->hideEmptyFields);
    QVERIFY(w.df->layouts.at(0).blocks.at(0).titleVisible);
    QVERIFY(w.nameTitleOnCard());
    QVERIFY(!w.df->local.modified);
    QVERIFY(!w.statusSays(QStringLiteral("Layout updated...")));
}

void tst_LayoutCommand::cardStyleChosenIsSavedOrAskedFor()
{
    LayoutWindow w;
    // Points the shipped templates at the test folder and writes one minimal frame there, so the
    // rebuilt menu has a "Classic.html" entry.
    w.c->appSettings->templatesFolder = w.f.folders.path(QStringLiteral("shipped/"));
    const QString frames = CItemPreview::templateFolder(w.c->appSettings);
    QVERIFY(QDir().mkpath(frames));
    QVERIFY(duWriteWhole(frames + QStringLiteral("Classic.html"), "<html>%%POS1%%</html>"));
    w.c->OnUpdateTemplatesSet();
    QVERIFY(!w.f.titleMarked());

    QAction* classic = nullptr;
    // The action is matched by its data, the file name, rather than by its visible text.
    for (QAction* action : w.c->cardTemplateMenu->actions())
        if (action->data().toString() == QLatin1String("Classic.html"))
            classic = action;
    QVERIFY(classic);
    classic->trigger();
    QVERIFY(w.df->local.modified);
    QVERIFY(w.f.titleMarked());

    // The queued "Yes" answers the save question raised by closing the window. Exactly one box
    // must appear, and the file read back must record the chosen frame.
    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    QCloseEvent close;
    QApplication::sendEvent(w.f.top.get(), &close);
    QCOMPARE(boxes.seen.size(), 1);
    const std::unique_ptr<CDataFile> saved = DocumentFixture::readBack(w.c->appSettings, w.f.path());
    QVERIFY(saved);
    QVERIFY(saved->doc.layoutStrings.value(0).endsWith(QStringLiteral("Classic.html")));
}

void tst_LayoutCommand::screenshot()
{
    // Runs only on request and only when the sample collections exist beside the executable.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the picture");
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/../resources/samples/Coins.zr");
    if (!QFileInfo::exists(sample))
        QSKIP("the sample collections are made with the program");

    DocumentFixture f;
    CCollector* c = f.collector;
    const QString copy = f.folders.path(QStringLiteral("Coins.zr"));
    // Works on a copy in the test folder so the sample itself is never changed.
    QVERIFY(CDataFile::cpDir(sample, copy, nullptr, nullptr));
    QMainWindow* top = f.top.get();
    top->setGeometry(0, 0, 1600, 1000);
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    c->listenUPDParam(QUrl::fromLocalFile(copy + QStringLiteral("/Coins.zr")).toString());
    // Opening via the URL loads asynchronously, so the test polls until a card is shown before
    // selecting row 1.
    QTRY_VERIFY(c->itemPreview->shownItemNumber() >= 0);
    c->listWidget->grid->setCurrentIndex(c->listWidget->gridModel->index(1, 0));

    bool saved = false;
    // This hook shows the dialog for real so it can be photographed. It makes the second tile of
    // the first zone red, bold and 18 point, and changes the align box.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CLayoutManagerDlgWin*>(dialog);
        if (!win)
            return 0;
        CLayoutManagerDlg* dlg = win->layoutManagerDlg;
        win->move(795, 40);
        win->show();
        if (!QTest::qWaitForWindowExposed(win))
            return 0;
        // Pick the second tile of the centre zone, make its value red and bold and put it in
        // the header.
        CLMItem* item = dlg->zones.at(0)->zoneWidget->items.value(1);
        if (item) {
            dlg->OnItemSelected(item);
            item->valueColor = QColor(200, 30, 30);
            item->valueFont.setBold(true);
            item->valueFont.setPointSize(18);
            dlg->alignBox->setCurrentIndex(1);
            // The spy is made before slotDroped so a load that finishes during the call is still
            // counted; otherwise it waits up to 60 s.
            QSignalSpy loaded(c->itemPreview->cardView, &QWebView::loadFinished);
            dlg->slotDroped();
            if (loaded.count() == 0)
                loaded.wait(60000);
        }
        QTest::qWait(300);
        // grabWindow(0) captures the whole primary screen, which takes in both the main window and
        // the dialog.
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/issue57-layoutmanager.png"));
        // Cancel discards the edits, so the copied collection stays as loaded.
        dlg->cancelButton->click();
        return 0;
    };
    c->OnLayoutManager();
    QVERIFY(saved);
}

QTEST_MAIN(tst_LayoutCommand)
#include "tst_layoutcommand.moc"
