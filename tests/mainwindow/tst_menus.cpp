/*
 * Qt Test suite that checks the main window's menus, toolbar, command enabling, layouts and themes
 * against fixed expectations. Each test builds a MainWindowFixture and works on its collector: it
 * may open a predefined collection and add blank items, then calls updateControlStatus, triggers
 * actions or clicks buttons, and reads back enabled, checked and text state. Two local helpers
 * flatten a menu or the toolbar into string lists, so a whole arrangement is compared in one step.
 * Modal dialogs are caught through the CModalSeam exec hook, and cleanup resets that hook after
 * every test.
 */
#include "../views/viewsfixture.h"
#include "mainwindowfixture.h"

#include "appstyle.h"
#include "backupmanagerdlg.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "fastedit.h"
#include "fastsearch.h"
#include "itempreview.h"
#include "listwidget.h"
#include "modalseam.h"
#include "settingsdlg.h"
#include "cstats.h"

#include <QAction>
#include <QLayout>
#include <QPointer>
#include <QWidgetAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace ZRTest;

namespace {

// One line per visible entry: "text", "-" for a separator (runs of them shown as one), "> title"
// for a submenu; "[c]" marks a checkable entry, "(off)" a disabled one.
QStringList describe(QMenu* menu)
{
    // A separator is added only when the list already has an entry and its last line is not a
    // separator, so leading and repeated separators vanish. For example, [sep, New, sep, sep,
    // Exit] gives {"New", "-", "Exit"}.
    QStringList lines;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            if (!lines.isEmpty() && lines.last() != QLatin1String("-"))
                lines << QStringLiteral("-");
            continue;
        }
        // A submenu is recognised by its action having a menu(). The raw text() is used, so any &
        // marks in it stay visible in the snapshot.
        QString line = action->menu() ? QStringLiteral("> ") + action->text() : action->text();
        // Marks are appended in a fixed order, so a checkable disabled entry reads "text [c]
        // (off)".
        if (action->isCheckable())
            line += QStringLiteral(" [c]");
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines << line;
    }
    return lines;
}

// Gives one line per toolbar action, listing the widgets inside its group. The group is a
// QWidgetAction's default widget, or else the widget the toolbar created for the action. Each part
// is the object name (or the class name when unnamed) and the current size as WxH. Tool buttons
// also get [c] when checkable and their quoted tooltip. For example, an unnamed 26x22 tool button
// gives "QToolButton 26x22".
QStringList toolBarDescription(QToolBar* bar)
{
    QStringList lines;
    for (QAction* action : bar->actions()) {
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        QWidget* group = widgetAction ? widgetAction->defaultWidget() : bar->widgetForAction(action);
        QStringList parts;
        // children() also returns non-widget objects such as the group's layout; the cast skips
        // them. Only direct children are listed.
        for (QObject* child : group->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget)
                continue;
            QString part = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                          : widget->objectName();
            part += QStringLiteral(" ") + QString::number(widget->width()) + QLatin1Char('x')
                    + QString::number(widget->height());
            if (auto* button = qobject_cast<QToolButton*>(widget)) {
                if (button->isCheckable())
                    part += QStringLiteral(" [c]");
                if (!button->toolTip().isEmpty())
                    part += QStringLiteral(" \"") + button->toolTip() + QLatin1Char('"');
            }
            parts << part;
        }
        lines << parts.join(QStringLiteral(", "));
    }
    return lines;
}

// Appends count blank lines to the open document. Each slinedata is allocated, filled by the data
// file's construcDataLine, then stored in doc.items. A count of zero appends nothing.
void addItems(CCollector* c, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* item = new CDataFile::slinedata;
        c->dataFile->construcDataLine(item);
        c->dataFile->doc.items.append(item);
    }
}

} // namespace

class tst_Menus : public QObject
{
    Q_OBJECT
private slots:
    // Set once, before any fixture exists, so every collector built by these tests uses the 60000
    // startup tick interval.
    void initTestCase() { CCollector::startupTickInterval = 60000; }
    // Drops any exec hook a test installed, so dialogs in later tests run without interception.
    void cleanup() { CModalSeam::resetHooks(); }

    void menuBarSnapshot();
    void toolBarSnapshot();
    void builtEntriesReachTheirSlots();
    void commandStates_data();
    void commandStates();
    void filterButtonsShowTheirState();
    void everyEntryIsOnWithItemsSelected();
    void cardsManagerFollowsTheCollection();
    void layoutArrangements_data();
    void layoutArrangements();
    void verticalAfterCombinedCollapsesTreePane();
    void themeChoice();
    void scaleReachesSheetsAndIcons();
    void restylingKeepsOneCancelButton();
    void userTextsShowAsTyped_data();
    void userTextsShowAsTyped();
};

void tst_Menus::menuBarSnapshot()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    QStringList bar;
    for (QAction* action : fixture.top->menuBar()->actions())
        bar << action->text();
    QCOMPARE(bar, (QStringList{"File", "Tools", "Settings", "Help"}));

    // Nothing is open here, so the entries bound to a collection read "(off)", while New, Open,
    // Exit and the Import submenu stay on.
    QCOMPARE(describe(c->fileMenu), (QStringList{"New", "Open", "Save (off)", "Save as .. (off)",
                                                 "Save Template (off)", "-", "> Export... (off)", "> Import...",
                                                 "-", "Exit"}));
    QCOMPARE(describe(c->exportMenu),
             (QStringList{"Export All to .CSV", "Export Visible Items to .CSV", "Send to Dropbox"}));
    QCOMPARE(describe(c->importMenu), (QStringList{"Import from .CSV (off)", "Import from Colnect (off)",
                                                   "Sync with Colnect (off)", "Import from Dropbox"}));
    QCOMPARE(describe(c->toolsMenu),
             (QStringList{"Report", "-", "Default Values (off)", "Category Manager (off)", "-",
                          "Edit Template (off)", "DB Settings (off)", "Currency, Date Settings",
                          "Backup Manager", "Backup Now (off)", "-", "Refresh statistic", "Refresh DB (off)",
                          "Update Add-ons", "Check for updates", "-", "Calculate"}));
    QCOMPARE(describe(c->settingsMenu),
             (QStringList{"Preferences...", "Files in database... (off)", "-", "> Layout (off)", "> Style"}));
    QCOMPARE(describe(c->layoutMenu),
             (QStringList{"Vertical Split [c]", "Combined layout [c]", "Vertical [c]", "Horizontal [c]"}));
    // The expected style list is built from themeNames, so this check follows whatever themes the
    // style holds rather than a fixed count.
    QStringList themes;
    for (const QString& name : qAsConst(c->appSettings->style->themeNames))
        themes << name + QStringLiteral(" [c]");
    QCOMPARE(describe(c->styleMenu), themes);
    QCOMPARE(describe(c->helpMenu), (QStringList{"User guide", "-", "Support / Bug report", "-", "About"}));
    QCOMPARE(describe(c->itemMenu),
             (QStringList{"Edit", "Edit Selected", "Copy", "-", "Print", "Save to PDF",
                          "Save to HTML", "Export Selected Items to .CSV",
                          "Export Visible Items to .CSV", "-", "Calc statistics for selected items",
                          "Calc statistics for visible items", "-", "Delete", "-",
                          "Find on Delcampe", "> Find on eBay"}));
    QCOMPARE(describe(c->ebayMenu), (QStringList{"ebay.com", "ebay.co.uk", "ebay.fr", "ebay.de", "ebay.es", "ebay.it"}));
    // Placed nowhere, but built.
    QVERIFY(c->actSetPassword && c->actFeatureRequest);
    QCOMPARE(c->actSetPassword->associatedWidgets().size(), 0);
    QCOMPARE(c->actFeatureRequest->text(), QStringLiteral("Feature request"));
    // The stored theme and layout are the checked ones; no action carries a shortcut.
    QVERIFY(c->styleActions.at(c->appSettings->style->currentTheme)->isChecked());
    QVERIFY(c->layoutActions.at(c->appSettings->layoutIndex)->isChecked());
    // findChildren searches recursively, so every action owned anywhere under the collector must
    // have no shortcut, including those placed in no menu.
    for (QAction* action : c->findChildren<QAction*>())
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
}

void tst_Menus::toolBarSnapshot()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    QCOMPARE(c->toolBar->windowTitle(), QStringLiteral("Main"));
    QVERIFY(!c->toolBar->isMovable());
    // Each string is one toolbar group, in toolbar order. The widths and heights are exact, so any
    // change to a button's size or tooltip shows up here.
    QCOMPARE(toolBarDescription(c->toolBar),
             (QStringList{"btnList 41x23 [c] \"List\", btnCards 41x23 [c] \"Cards\"",
                          "btnCardsManager 41x23 \"Cards Manager\", btnCardSet 22x23",
                          "btnSorting 41x23 \"Sorting\"",
                          "sliderPanel 145x22",
                          "btnDetails 41x23 [c] \"Item Details\", btnStatistic 41x23 [c] \"Statistic\", "
                          "btnStatSettings 22x23, btnFastEdit 41x23 [c] \"Fast edit\"",
                          "btnLayoutManager 41x23 \"Layout Manager\", btnLayoutSettings 22x23",
                          "btnStatManager 41x23 \"Statistic Manager\"",
                          "btnFilter 41x23 \"Filter\", btnFilterOnOff 22x23 [c] \"On/Off Filter & Search\"",
                          "btnTagsFilter 41x23 [c] \"Tags Filter\"",
                          "btnPrintSelected 41x23 \"Print Selected Items\"",
                          "QToolButton 26x22, QLineEdit 130x22"}));
    // Group margins: the item-pane group starts 5 px in, the print group keeps 15 px to its right.
    QCOMPARE(c->toolBarGroups.at(4)->layout()->contentsMargins(), QMargins(5, 0, 7, 0));
    QCOMPARE(c->toolBarGroups.at(9)->layout()->contentsMargins(), QMargins(0, 0, 15, 0));
    // The first group keeps only the 7 px right gap, with no left inset.
    QCOMPARE(c->toolBarGroups.at(0)->layout()->contentsMargins(), QMargins(0, 0, 7, 0));
    // Looks: the segment pictures for normal, pressed and checked states.
    QVERIFY(c->btnList->styleSheet().contains(QStringLiteral("mac/utbl-n.png")));
    QVERIFY(c->btnList->styleSheet().contains(QStringLiteral("mac/utbl-c.png")));
    // The sorting button is not checkable, so its sheet carries padding but no checked-state rule.
    QVERIFY(c->btnSorting->styleSheet().contains(QStringLiteral("padding-right: 5px")));
    QVERIFY(!c->btnSorting->styleSheet().contains(QStringLiteral("checked")));
    QCOMPARE(c->btnLayoutSettings->iconSize(), QSize(9, 8));
    QCOMPARE(c->btnStatSettings->iconSize(), QSize(9, 8));
    QVERIFY(c->btnStatSettings->styleSheet().contains(QStringLiteral("mac/utbrs-n.png")));
    QCOMPARE(c->btnFilterOnOff->iconSize(), QSize(8, 8));
    QVERIFY(c->fastSearch->lineEdit->styleSheet().contains(QStringLiteral("mac/search_edit.png); border: 0px;")));
    // The bottom buttons and the logo.
    QCOMPARE(c->btnAdd->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(c->btnAdd->iconSize(), QSize(32, 32));
    QCOMPARE(c->btnLogo->size(), QSize(88, 44));
    QVERIFY(c->btnLogo->styleSheet().contains(QStringLiteral("logo1h.png")));
}

void tst_Menus::builtEntriesReachTheirSlots()
{
    MainWindowFixture fixture;
    // CountingCollector records calls such as exit in counters, so triggering Exit can be checked
    // through exitCalls.
    CountingCollector* c = fixture.collector;
    c->actExit->trigger();
    QCOMPARE(c->exitCalls, 1);

    QStringList dialogs;
    // The hook returns 0 in place of running each dialog. This lets each action's dialog be
    // identified by class name, in trigger order, without blocking.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        dialogs << QString::fromLatin1(dialog->metaObject()->className());
        return 0;
    };
    c->actPreferences->trigger();
    c->actBackupManager->trigger();
    c->actNew->trigger();
    c->actCurrencyDate->trigger();
    QCOMPARE(dialogs, (QStringList{"CSettingsDlgWin", "CBackupManagerDlgWin", "CDBCreatorManagerWin",
                                   "CCurSettingsDlgWin"}));
    // Opening and closing these dialogs must not leave autosave suspended.
    QVERIFY(!c->autosaveSuspended);

    // Index 1 is the second layout entry ("Combined layout"); triggering it must store that index
    // in appSettings.
    c->layoutActions.at(1)->trigger();
    QCOMPARE(c->appSettings->layoutIndex, 1);
    const int last = c->styleActions.size() - 1;
    // The last theme is used so the check does not pass by landing on the default theme 0.
    c->styleActions.at(last)->trigger();
    QCOMPARE(c->appSettings->style->currentTheme, last);

    // The layout button's first slot pops up the preview pane's menu, which stays closed while empty.
    c->btnLayoutManager->setEnabled(true);
    c->btnLayoutManager->click();
    QVERIFY(!c->itemPreview->settingsMenu->isVisible());
}

void tst_Menus::commandStates_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("collectionCommands");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("itemCommands");
    // Report is the odd column: it is on with nothing open and with items, but off when a
    // collection is open with no items. Item commands need either a selection or force.
    QTest::newRow("nothing open") << false << 0 << false << false << false << true << false;
    QTest::newRow("open, no items") << true << 0 << false << false << true << false << false;
    QTest::newRow("items, no selection") << true << 3 << false << false << true << true << false;
    QTest::newRow("selection") << true << 3 << true << false << true << true << true;
    QTest::newRow("forced") << true << 3 << false << true << true << true << true;
}

void tst_Menus::commandStates()
{
    QFETCH(bool, open);
    QFETCH(int, items);
    QFETCH(bool, select);
    QFETCH(bool, force);
    QFETCH(bool, collectionCommands);
    QFETCH(bool, report);
    QFETCH(bool, itemCommands);

    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    if (open)
        fixture.openPredefined();
    addItems(c, items);
    // At least one row is kept, so selectRow(0) has a target even when no items were added.
    QStandardItemModel model(qMax(items, 1), 2);
    c->listWidget->grid->setModel(&model);
    if (select)
        c->listWidget->grid->selectRow(0);
    // A picture is set first, so the check below can tell whether updateControlStatus cleared it.
    c->itemPreview->fastEditLabel->setPixmap(QPixmap(4, 4));
    // These are enabled beforehand, so the final loop would catch updateControlStatus switching
    // any of them off.
    const QList<QObject*> untouched = {c->actNew, c->actOpen, c->actExit, c->actExportAll, c->actPreferences,
                                       c->actRefreshStatistic, c->actCalculate, c->actAbout, c->actItemEdit};
    for (QObject* command : untouched)
        qobject_cast<QAction*>(command)->setEnabled(true);
    // In the "forced" row, force alone must turn item commands on with nothing selected.
    c->updateControlStatus(force);

    const QList<QObject*> collection = {c->actSave, c->actSaveAs, c->actDbSettings, c->actCategoryManager,
                                        c->actEditTemplate, c->actUserFiles, c->actDefaultValues, c->btnAdd,
                                        c->btnAddWeb, c->actSaveTemplate, c->categoryList, c->actImportCsv,
                                        c->actImportColnect, c->actSyncColnect, c->btnCardsManager, c->btnSorting,
                                        c->listWidget->sliderPanel, c->btnDetails, c->btnStatistic, c->btnStatSettings,
                                        c->btnFastEdit, c->btnLayoutManager, c->btnStatManager, c->btnFilterOnOff,
                                        c->btnTagsFilter,
                                        c->fastSearch->settingsButton, c->fastSearch->lineEdit, c->btnFilter,
                                        c->btnList, c->btnCards, c->btnCardSet, c->actRefreshDb,
                                        c->cardTemplateMenu};
    // The list mixes actions and widgets. Anything that is not a QAction is treated as a QWidget,
    // so every entry must be one or the other.
    auto enabled = [](QObject* o) {
        if (auto* a = qobject_cast<QAction*>(o))
            return a->isEnabled();
        return qobject_cast<QWidget*>(o)->isEnabled();
    };
    for (QObject* command : collection)
        QVERIFY2(enabled(command) == collectionCommands, qPrintable(command->objectName()));
    QCOMPARE(c->exportMenu->menuAction()->isEnabled(), collectionCommands);
    QCOMPARE(c->layoutMenu->menuAction()->isEnabled(), collectionCommands);
    QCOMPARE(c->actReport->isEnabled(), report);
    QVERIFY(c->actCurrencyDate->isEnabled());
    QCOMPARE(c->btnPrintSelected->isEnabled(), itemCommands);
    QCOMPARE(c->btnDelete->isEnabled(), itemCommands);
    // Without a selection the fast-edit picture is cleared.
    QCOMPARE(c->itemPreview->fastEditLabel->pixmap() == nullptr || c->itemPreview->fastEditLabel->pixmap()->isNull(),
             !itemCommands);
    // Never touched here.
    for (QObject* command : untouched)
        QVERIFY2(enabled(command), qPrintable(command->objectName()));
    // The grid is detached before the stack model is destroyed at the end of the scope, so it does
    // not keep pointing at it.
    c->listWidget->grid->setModel(nullptr);
}

void tst_Menus::filterButtonsShowTheirState()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    const CAppStyle* style = c->appSettings->style;
    fixture.openPredefined();
    // filterMode 2 must count as "filter on" and 0 as "off"; the tag filter is driven by the
    // document record.
    c->localRes->filterMode = 2;
    c->docRecord->tagFilterOn = true;
    c->updateControlStatus();
    QVERIFY(c->btnFilterOnOff->isChecked());
    // Icons are compared by cacheKey, so the button must hold the very icon object from the style,
    // not just one that looks the same.
    QCOMPARE(c->btnFilterOnOff->icon().cacheKey(), style->filterOn.cacheKey());
    QVERIFY(c->btnTagsFilter->isChecked());
    QCOMPARE(c->btnTagsFilter->icon().cacheKey(), style->tagsOn.cacheKey());
    c->localRes->filterMode = 0;
    c->docRecord->tagFilterOn = false;
    c->updateControlStatus();
    QVERIFY(!c->btnFilterOnOff->isChecked());
    QCOMPARE(c->btnFilterOnOff->icon().cacheKey(), style->filterOff.cacheKey());
    QVERIFY(!c->btnTagsFilter->isChecked());
    QCOMPARE(c->btnTagsFilter->icon().cacheKey(), style->tagsOff.cacheKey());
}

void tst_Menus::cardsManagerFollowsTheCollection()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    // With no collection, the cards manager button must stay off even though force is false.
    c->updateControlStatus(false);
    QVERIFY(!c->btnCardsManager->isEnabled());
    fixture.openPredefined();
    c->updateControlStatus(false);
    QVERIFY(c->btnCardsManager->isEnabled());

    QStringList opened;
    bool suspendedMeanwhile = false;
    // The hook samples autosaveSuspended while the dialog would be running. Together with the
    // check after the click, this proves the flag is set around exec and restored afterwards.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        opened << QString::fromLatin1(dialog->metaObject()->className());
        suspendedMeanwhile = c->autosaveSuspended;
        return 0;
    };
    c->btnCardsManager->click();
    QCOMPARE(opened, QStringList{"CCManagerThumbnailDlgWin"});
    QVERIFY(suspendedMeanwhile);
    QVERIFY(!c->autosaveSuspended);
}

void tst_Menus::everyEntryIsOnWithItemsSelected()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    fixture.openPredefined();
    addItems(c, 2);
    // Force makes item commands available without selecting a grid row, so the two added items
    // only need to exist.
    c->updateControlStatus(true);
    // Every menu command is built: with a collection, items and a selection none stays off.
    QStringList off;
    for (QMenu* menu : {c->fileMenu, c->exportMenu, c->importMenu, c->toolsMenu, c->settingsMenu, c->layoutMenu,
                        c->styleMenu, c->helpMenu, c->itemMenu})
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->isEnabled())
                off << menu->title() + QStringLiteral(" / ") + action->text();
    QCOMPARE(off, QStringList());
}

void tst_Menus::layoutArrangements_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("treeShown");
    QTest::addColumn<int>("topOffset");
    QTest::addColumn<int>("heightReduction");
    // Indices follow the layout menu order. Indices 0 and 2 turn the inner splitter horizontal,
    // and only 0 and 1 show the tree pane. The preview offsets pair with the orientation: 7 and 4
    // for horizontal, 0 and -3 for vertical.
    QTest::newRow("0 vertical split") << 0 << int(Qt::Horizontal) << true << 7 << 4;
    QTest::newRow("1 combined") << 1 << int(Qt::Vertical) << true << 0 << -3;
    QTest::newRow("2 vertical") << 2 << int(Qt::Horizontal) << false << 7 << 4;
    QTest::newRow("3 horizontal") << 3 << int(Qt::Vertical) << false << 0 << -3;
}

void tst_Menus::layoutArrangements()
{
    QFETCH(int, index);
    QFETCH(int, orientation);
    QFETCH(bool, treeShown);
    QFETCH(int, topOffset);
    QFETCH(int, heightReduction);
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    fixture.top->show();
    // The window is shown at a fixed size, so the splitters report real sizes. The events
    // processed before and after the trigger let the layout settle.
    fixture.top->resize(1100, 700);
    QCoreApplication::processEvents();
    c->layoutActions.at(index)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(c->appSettings->layoutIndex, index);
    QCOMPARE(int(c->innerSplitter->orientation()), orientation);
    const QList<int> inner = c->innerSplitter->sizes();
    // The two inner panes must split evenly, allowing 1 px for rounding, e.g. 540 and 541.
    QVERIFY2(qAbs(inner.at(0) - inner.at(1)) <= 1, qPrintable(QString::number(inner.at(0)) + " " + QString::number(inner.at(1))));
    const QList<int> outer = c->outerSplitter->sizes();
    QCOMPARE(outer.at(0) > 0, treeShown);
    // In vertical split the tree pane takes about a seventh of the outer splitter. For example,
    // sizes 156 and 936 pass because 156 × 6 = 936. The 12 px tolerance absorbs rounding and
    // handle width.
    if (index == 0)
        QVERIFY(qAbs(outer.at(0) * 6 - outer.at(1)) <= 12);
    // Combined layout gives the tree pane about a fifth, e.g. 220 and 880, since 220 × 4 = 880.
    if (index == 1)
        QVERIFY(qAbs(outer.at(0) * 4 - outer.at(1)) <= 12);
    QCOMPARE(c->itemPreview->topOffset, topOffset);
    QCOMPARE(c->itemPreview->heightReduction, heightReduction);
}

void tst_Menus::verticalAfterCombinedCollapsesTreePane()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    fixture.top->show();
    QCoreApplication::processEvents();
    c->layoutActions.at(1)->trigger();
    // The total is taken while the tree pane is shown, so the check below proves its whole share
    // moves to the other pane rather than being lost.
    const int before = c->outerSplitter->sizes().at(0) + c->outerSplitter->sizes().at(1);
    c->layoutActions.at(2)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(c->outerSplitter->sizes().at(0), 0);
    QCOMPARE(c->outerSplitter->sizes().at(1), before);
    QCOMPARE(c->innerSplitter->orientation(), Qt::Horizontal);
    QCOMPARE(c->appSettings->layoutIndex, 2);
    // The layout actions act as a group: checking Vertical must uncheck Combined.
    QVERIFY(!c->layoutActions.at(1)->isChecked());
    QVERIFY(c->layoutActions.at(2)->isChecked());
}

void tst_Menus::themeChoice()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    QVERIFY(c->styleActions.size() >= 2);
    // A new theme rebuilds the kept entry dialog; the preview pane forgets its fast-edit page.
    QPointer<CEntryDlgWin> before = c->entryDialog();
    QVERIFY(before);
    QWidget page;
    // A stack page is used; the theme change must drop this pointer, so nothing keeps it past the
    // test.
    c->itemPreview->fastEditWidget = &page;
    c->styleActions.at(1)->trigger();
    QVERIFY(before.isNull());
    // Built again when next asked for, not by the theme.
    QVERIFY(!c->builtEntryDialog());
    QVERIFY(c->entryDialog());
    QVERIFY(!c->itemPreview->fastEditWidget);
    QVERIFY(c->styleActions.at(1)->isChecked());
    QVERIFY(!c->styleActions.at(0)->isChecked());
    QCOMPARE(c->appSettings->style->currentTheme, 1);
    // The flag is cleared first, so the final check proves that OnApplyStyle itself marks the
    // collection modified.
    c->localRes->modified.clear();
    // An index past the last theme falls back to theme 0. For example, with 5 themes, 8 selects
    // theme 0 and checks its action.
    c->OnApplyStyle(c->styleActions.size() + 3);
    QCOMPARE(c->appSettings->style->currentTheme, 0);
    QVERIFY(c->styleActions.at(0)->isChecked());
    QVERIFY(!c->styleActions.at(1)->isChecked());
    // The theme is stored with the collection on its next save.
    QVERIFY(c->localRes->modified);
}

void tst_Menus::scaleReachesSheetsAndIcons()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    c->appSettings->sizeFactor = 1.5;
    // initStyle reapplies the sheets, so the new sizeFactor of 1.5 takes effect without rebuilding
    // the window.
    c->initStyle();
    QVERIFY(c->listWidget->grid->styleSheet().contains(QStringLiteral("font-size: 18px;")));
    QVERIFY(c->listWidget->grid->horizontalHeader()->minimumHeight() >= 37);
    // 33 px is 22 × 1.5; the line below also requires the 22 px marker to be gone from the tree
    // sheet.
    QVERIFY(c->categoryList->tree->styleSheet().contains(QStringLiteral("height: 33px;")));
    // Rows follow the scale as well.
    QCOMPARE(c->listWidget->grid->rowsHeight(), int(c->gridRowHeight * 1.5));
    QVERIFY(!c->categoryList->tree->styleSheet().contains(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/")));
    const QImage expand(c->appSettings->resourceImagesFolder + QStringLiteral("expand.png"));
    QVERIFY(!expand.isNull());
    QCOMPARE(c->categoryList->expandButton->iconSize(),
             QSize(int(expand.width() * 1.5 + 0.5), int(expand.height() * 1.5 + 0.5)));
    // These dynamic properties are set by the restyle and can be matched by style sheet selectors.
    QVERIFY(c->categoryList->fieldButton->property("isRectButton").toBool());
    QVERIFY(c->listWidget->grid->property("isPLayout").toBool());
}

void tst_Menus::restylingKeepsOneCancelButton()
{
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    c->initStyle();
    c->OnApplyStyle(1);
    c->initStyle();
    // findChildren returns distinct objects, so the count is 1 only when the stored cancel button
    // is still a live descendant of the progress dialog after two restylings and a theme change.
    const QList<QPushButton*> buttons = c->downloadProgress->findChildren<QPushButton*>();
    int cancels = 0;
    for (QPushButton* button : buttons)
        cancels += button == c->downloadCancelButton;
    QCOMPARE(cancels, 1);
    QCOMPARE(c->downloadCancelButton->text(), QStringLiteral("Cancel"));
    // Exactly one canceled signal per click shows the restyling did not connect the button a
    // second time.
    QSignalSpy spy(c->downloadProgress, &CProgressDialog::canceled);
    c->downloadCancelButton->click();
    QCOMPARE(spy.count(), 1);
}

void tst_Menus::userTextsShowAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    // In menu text a single & marks a mnemonic and && shows one &. These rows cover a lone &, a
    // doubled one, a mid-word one and one mixed with quotes.
    QTest::newRow("&") << "&";
    QTest::newRow("&&") << "&&";
    QTest::newRow("a&b") << "a&b";
    QTest::newRow("Third & \"p\"") << "Third & \"p\"";
}

void tst_Menus::userTextsShowAsTyped()
{
    QFETCH(QString, typed);
    MainWindowFixture fixture;
    CCollector* c = fixture.collector;
    CDataFile* df = c->dataFile;
    // The typed text becomes the label of a category field, so it reaches the category pane's
    // field menu and the sort menus.
    df->doc.fields = {ViewsFixture::field(CDataFile::ET_CATEGORY, QStringLiteral("k"), typed)};
    ViewsFixture::open(*df, fixture.folders.path(QStringLiteral("Coins.zr")));
    df->genLocalData();
    CDataFile::layoutType own;
    own.name = typed;
    own.htmlFrame = QStringLiteral("default");
    // Two layouts are stored because the check reads layoutActions at index 1.
    df->layouts = {own, own};
    CStats::listItems set;
    set.name = typed;
    c->itemPreview->statsView->sets = {set};
    c->UpdateList(false);
    c->categoryList->updateMenu(df);
    c->itemPreview->loadMenuTemplates();
    // Popping up the stat settings builds the diagram-set menu; it is hidden at once so no popup
    // stays open.
    c->itemPreview->popupStatSettings(QPoint(0, 0));
    c->itemPreview->diagramSetMenu->hide();
    c->slotSubSortingList(true);

    // A menu shows an entry as its text less the shortcut marks, as iconText() gives it.
    const QList<QPair<QString, QAction*>> entries = {
        {QStringLiteral("category field"), c->categoryList->fieldActions.value(0)},
        {QStringLiteral("layout"), c->itemPreview->layoutActions.value(1)},
        {QStringLiteral("diagram set"), c->itemPreview->diagramSetActions.value(0)},
        {QStringLiteral("sort"), c->sortActions.value(0)},
        {QStringLiteral("sub-sort"), c->subSortActions.value(1)}};
    for (const auto& entry : entries) {
        // value() yields null for a missing index, so an absent entry fails with its name instead
        // of crashing.
        QVERIFY2(entry.second, qPrintable(entry.first));
        // Sort and sub-sort entries carry a " (A-Z)" suffix after the user's text.
        const QString expected = entry.first.contains(QLatin1String("sort")) ? typed + QStringLiteral(" (A-Z)") : typed;
        // iconText() drops single & marks and turns && into &. For the typed text to come back
        // unchanged, the stored text must double each &: "a&b" must be held as "a&&b", and "&&" as
        // "&&&&".
        QVERIFY2(entry.second->iconText() == expected, qPrintable(entry.first + QStringLiteral(": ") + entry.second->text()));
    }
    // The category pane's button repeats the chosen field.
    c->categoryList->fieldActions.value(0)->trigger();
    // The button copies the action's stored text, with its doubled & marks, not the stripped form.
    QCOMPARE(c->categoryList->fieldButton->text(), c->categoryList->fieldActions.value(0)->text());
}

// QTEST_MAIN creates the application object and runs every private slot above in declaration
// order, calling cleanup after each.
QTEST_MAIN(tst_Menus)
#include "tst_menus.moc"
