/*
 * Builds the main window's command surface for CCollector: the menu bar and popup menus with their
 * actions, the segmented tool bar and the logo button. It then wires each of them to a handler and
 * keeps their enabled and checked states in step with the open collection. newAction, toolButton
 * and toolGroup are small factories shared by the build steps; they store what they make in
 * CCollector members, and toolGroup also records each segment in toolBarGroups. The build steps
 * must run before connectCommands and connectPanes, because each connect reads the member pointers
 * as they stand at that moment. updateControlStatus can be called whenever the document, the
 * selection or a filter changes, and it routes every object through setCommandEnabled.
 */
#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "datagrid.h"
#include "fastedit.h"
#include "fastsearch.h"
#include "itempreview.h"
#include "listwidget.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

namespace {

// The picture stems of the tool-bar segments; each has a normal, a pressed, a checked and a faded
// picture. The faded one marks a command that cannot run now: with the normal frame only the
// icon's grey would tell it apart, which reads as enabled.
QString segmentSheet(const QString& images, const QString& stem)
{
    // Every picture is looked up under the "mac/" folder of the images root, with a one-letter
    // suffix per state. For images "/res/" and stem "utbl", the normal picture is
    // "/res/mac/utbl-n.png", the pressed one "/res/mac/utbl-d.png", the checked one "-c.png" and
    // the faded one "-x.png".
    const QString base = images + QStringLiteral("mac/") + stem;
    // The disabled rule is appended last to both sheets. Rules of equal weight let the later one
    // win, so a button that is both checked and disabled shows the faded picture.
    const QString disabled = QStringLiteral(" QToolButton:disabled { border-image: url(") + base + QStringLiteral("-x.png); }");
    // Only this stem takes the menu form; any other stem, including one with no pictures, gets the
    // full four-state sheet.
    if (stem == QLatin1String("utb1m")) {
        // A button with a menu is never checked; it leaves room for the menu mark.
        return QStringLiteral("QToolButton { border-image: url(") + base + QStringLiteral("-n.png); padding-right: 5px; }"
               " QToolButton:pressed { border-image: url(") + base + QStringLiteral("-d.png); }") + disabled;
    }
    return QStringLiteral("QToolButton { border-image: url(") + base + QStringLiteral("-n.png); }"
           " QToolButton:pressed { border-image: url(") + base + QStringLiteral("-d.png); }"
           " QToolButton:checked { border-image: url(") + base + QStringLiteral("-c.png); }") + disabled;
}

} // namespace

// Stores the new action in the caller's member through the reference and returns the same pointer,
// so one call can fill the member and feed addAction. With no owner the action belongs to this
// object. The object name is the Latin-1 name as given, so the action can be found by name.
QAction* CCollector::newAction(QAction*& member, const char* name, const QString& text, QObject* owner)
{
    member = new QAction(text, owner ? owner : this);
    member->setObjectName(QString::fromLatin1(name));
    return member;
}

// The tool tip is translated and set only for a non-empty tip. The icon path is taken relative to
// the resource images folder only for a non-empty picture, so an empty string leaves either one
// unset. look is the picture stem handed to segmentSheet. The fixed size keeps the button from
// growing or shrinking with the layout.
QToolButton* CCollector::toolButton(const char* name, const QString& tip, const QString& picture, const QString& look,
                                    bool checkable, QSize size, QSize iconSize)
{
    // No parent until the group widget takes it.
    auto* button = new QToolButton(nullptr);
    button->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        button->setToolTip(translator->t(tip));
    if (!picture.isEmpty())
        button->setIcon(QIcon(appSettings->resourceImagesFolder + picture));
    button->setIconSize(iconSize);
    button->setFixedSize(size);
    button->setCheckable(checkable);
    button->setStyleSheet(segmentSheet(appSettings->resourceImagesFolder, look));
    return button;
}

// Puts the widgets into one segment: a bare QWidget with a horizontal layout. Zero spacing makes
// neighbouring buttons touch, and there are only left and right margins. Adding a widget to the
// layout reparents it to the group, which is how buttons from toolButton get a parent. The group
// has no parent until the caller hands it to the tool bar. Groups are appended to toolBarGroups in
// call order.
QWidget* CCollector::toolGroup(const QList<QWidget*>& widgets, int left, int right)
{
    auto* group = new QWidget;
    auto* layout = new QHBoxLayout(group);
    layout->setSpacing(0);
    layout->setContentsMargins(left, 0, right, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    toolBarGroups.append(group);
    return group;
}

void CCollector::createMenus()
{
    // Turns each Latin-1 literal into a QString and passes it through the translator, so every
    // label here is translated once, as it is built.
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    // The top window parents the sort and style popups and supplies the menu bar at the end, so it
    // must not be null when this runs.
    QMainWindow* top = topWindow();

    // Popups that other commands fill.
    sortingMenu = new QMenu(t("Sorting Menu"), top);
    sortMenu = new QMenu(t("Sorting"), top);
    subSortMenu = new QMenu(t("Sub Sorting"), top);
    sortingMenu->addMenu(sortMenu);
    sortingMenu->addMenu(subSortMenu);
    // The action groups belong to this object, while their popups belong to the top window.
    sortGroup = new QActionGroup(this);
    subSortGroup = new QActionGroup(this);
    cardTemplateMenu = new QMenu(t("Style"), top);
    cardTemplateGroup = new QActionGroup(this);

    // The item popup.
    itemMenu = new QMenu(t("Item"));
    itemMenu->setObjectName(QStringLiteral("itemMenu"));
    itemMenu->addAction(newAction(actItemEdit, "actItemEdit", t("Edit")));
    itemMenu->addAction(newAction(actItemEditSelected, "actItemEditSelected", t("Edit Selected")));
    itemMenu->addAction(newAction(actItemCopy, "actItemCopy", t("Copy")));
    itemMenu->addSeparator();
    itemMenu->addAction(newAction(actItemPrint, "actItemPrint", t("Print")));
    itemMenu->addAction(newAction(actItemPdf, "actItemPdf", t("Save to PDF")));
    itemMenu->addAction(newAction(actItemHtml, "actItemHtml", t("Save to HTML")));
    // ".CSV" is appended after translation, so translators see only the phrase. The same phrase
    // labels actExportVisible in File, and connectCommands connects both actions to
    // OnExportCSVVisible.
    itemMenu->addAction(newAction(actItemExportSel, "actItemExportSel", t("Export Selected Items to") + QStringLiteral(" .CSV")));
    itemMenu->addAction(newAction(actItemExportVisible, "actItemExportVisible", t("Export Visible Items to") + QStringLiteral(" .CSV")));
    itemMenu->addSeparator();
    itemMenu->addAction(newAction(actStatSelected, "actStatSelected", t("Calc statistics for selected items")));
    itemMenu->addAction(newAction(actStatVisible, "actStatVisible", t("Calc statistics for visible items")));
    itemMenu->addSeparator();
    itemMenu->addAction(newAction(actItemDelete, "actItemDelete", t("Delete")));
    itemMenu->addSeparator();
    itemMenu->addAction(newAction(actDelcampe, "actDelcampe", t("Find on Delcampe")));
    // The eBay actions pass ebayMenu as owner, so they belong to the submenu rather than to this
    // object. Their domain labels are not translated.
    ebayMenu = new QMenu(t("Find on eBay"), itemMenu);
    ebayMenu->setObjectName(QStringLiteral("ebayMenu"));
    ebayMenu->addAction(newAction(actEbayCom, "actEbayCom", QStringLiteral("ebay.com"), ebayMenu));
    ebayMenu->addAction(newAction(actEbayCoUk, "actEbayCoUk", QStringLiteral("ebay.co.uk"), ebayMenu));
    ebayMenu->addAction(newAction(actEbayFr, "actEbayFr", QStringLiteral("ebay.fr"), ebayMenu));
    ebayMenu->addAction(newAction(actEbayDe, "actEbayDe", QStringLiteral("ebay.de"), ebayMenu));
    ebayMenu->addAction(newAction(actEbayEs, "actEbayEs", QStringLiteral("ebay.es"), ebayMenu));
    ebayMenu->addAction(newAction(actEbayIt, "actEbayIt", QStringLiteral("ebay.it"), ebayMenu));
    itemMenu->addMenu(ebayMenu);

    // Actions without a place in this window's menus.
    newAction(actSetPassword, "actSetPassword", t("Set Password"));
    newAction(actFeatureRequest, "actFeatureRequest", t("Feature request"));

    // "File".
    fileMenu = new QMenu(t("File"), this);
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(newAction(actNew, "actNew", t("New")));
    fileMenu->addAction(newAction(actOpen, "actOpen", t("Open")));
    fileMenu->addAction(newAction(actSave, "actSave", t("Save")));
    fileMenu->addAction(newAction(actSaveAs, "actSaveAs", t("Save as") + QStringLiteral(" ..")));
    fileMenu->addAction(newAction(actSaveTemplate, "actSaveTemplate", t("Save Template")));
    fileMenu->addSeparator();
    // exportMenu is kept as a member because updateControlStatus switches it as a whole, which
    // also greys its entry in File.
    exportMenu = new QMenu(t("Export") + QStringLiteral("..."), fileMenu);
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    exportMenu->addAction(newAction(actExportAll, "actExportAll", t("Export All to") + QStringLiteral(" .CSV")));
    exportMenu->addAction(newAction(actExportVisible, "actExportVisible", t("Export Visible Items to") + QStringLiteral(" .CSV")));
    exportMenu->addAction(newAction(actSendDropbox, "actSendDropbox", t("Send to Dropbox")));
    fileMenu->addMenu(exportMenu);
    // importMenu itself is not switched by updateControlStatus. Its first three actions are
    // switched one by one with the collection, and Import from Dropbox is not in that list.
    importMenu = new QMenu(t("Import") + QStringLiteral("..."), fileMenu);
    importMenu->setObjectName(QStringLiteral("importMenu"));
    importMenu->addAction(newAction(actImportCsv, "actImportCsv", t("Import from") + QStringLiteral(" .CSV")));
    importMenu->addAction(newAction(actImportColnect, "actImportColnect", t("Import from Colnect")));
    importMenu->addAction(newAction(actSyncColnect, "actSyncColnect", t("Sync with Colnect")));
    importMenu->addAction(newAction(actImportDropbox, "actImportDropbox", t("Import from Dropbox")));
    fileMenu->addMenu(importMenu);
    fileMenu->addSeparator();
    fileMenu->addAction(newAction(actExit, "actExit", t("Exit")));

    // "Tools". The doubled separators show as one.
    toolsMenu = new QMenu(t("Tools"));
    toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    // updateControlStatus ties Default Values, Category Manager, Edit Template, DB Settings,
    // Backup Now and Refresh DB to an open collection. It gives Report its own rule and always
    // enables Currency, Date Settings, and it leaves the other Tools commands as they are.
    toolsMenu->addAction(newAction(actReport, "actReport", t("Report")));
    toolsMenu->addSeparator();
    toolsMenu->addAction(newAction(actDefaultValues, "actDefaultValues", t("Default Values")));
    toolsMenu->addAction(newAction(actCategoryManager, "actCategoryManager", t("Category Manager")));
    toolsMenu->addSeparator();
    toolsMenu->addSeparator();
    toolsMenu->addAction(newAction(actEditTemplate, "actEditTemplate", t("Edit Template")));
    toolsMenu->addAction(newAction(actDbSettings, "actDbSettings", t("DB Settings")));
    toolsMenu->addAction(newAction(actCurrencyDate, "actCurrencyDate", t("Currency, Date Settings")));
    toolsMenu->addAction(newAction(actBackupManager, "actBackupManager", t("Backup Manager")));
    toolsMenu->addAction(newAction(actBackupNow, "actBackupNow", t("Backup Now")));
    toolsMenu->addSeparator();
    toolsMenu->addSeparator();
    toolsMenu->addAction(newAction(actRefreshStatistic, "actRefreshStatistic", t("Refresh statistic")));
    toolsMenu->addAction(newAction(actRefreshDb, "actRefreshDb", t("Refresh DB")));
    toolsMenu->addAction(newAction(actUpdateAddOns, "actUpdateAddOns", t("Update Add-ons")));
    toolsMenu->addAction(newAction(actCheckUpdates, "actCheckUpdates", t("Check for updates")));
    toolsMenu->addSeparator();
    toolsMenu->addAction(newAction(actCalculate, "actCalculate", t("Calculate")));

    // "Settings", with "Layout" and "Style" last.
    settingsMenu = new QMenu(t("Settings"), this);
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    // Both submenus are added to Settings before they are filled; a menu shows its current entries
    // whenever it opens, so filling them afterwards is enough.
    layoutMenu = new QMenu(t("Layout"), settingsMenu);
    layoutMenu->setObjectName(QStringLiteral("layoutMenu"));
    styleMenu = new QMenu(t("Style"), settingsMenu);
    styleMenu->setObjectName(QStringLiteral("styleMenu"));
    settingsMenu->addAction(newAction(actPreferences, "actPreferences", t("Preferences") + QStringLiteral("...")));
    settingsMenu->addAction(newAction(actUserFiles, "actUserFiles", t("Files in database") + QStringLiteral("...")));
    settingsMenu->addSeparator();
    settingsMenu->addMenu(layoutMenu);
    settingsMenu->addMenu(styleMenu);

    layoutGroup = new QActionGroup(this);
    // With an exclusive group only one layout can be checked at a time, and checking one from code
    // unchecks the others.
    layoutGroup->setExclusive(true);
    // Position in this array is position in the menu and in layoutActions, so index 0 is "Vertical
    // Split" and index 3 is "Horizontal". None is checked here.
    const char* layouts[] = {"Vertical Split", "Combined layout", "Vertical", "Horizontal"};
    for (const char* name : layouts) {
        auto* action = new QAction(t(name), this);
        action->setCheckable(true);
        layoutGroup->addAction(action);
        layoutMenu->addAction(action);
        layoutActions.append(action);
        // All four actions share OnLayoutChange, and nothing in the connection says which one
        // fired.
        connect(action, &QAction::triggered, this, &CCollector::OnLayoutChange);
    }
    styleGroup = new QActionGroup(this);
    styleGroup->setExclusive(true);
    // Makes one style action per name in themeNames, in that list's order; an empty list leaves
    // Style empty. qAsConst keeps the range-for from detaching the shared list.
    for (const QString& theme : qAsConst(appSettings->style->themeNames)) {
        auto* action = new QAction(translator->t(theme), this);
        action->setCheckable(true);
        styleGroup->addAction(action);
        styleMenu->addAction(action);
        styleActions.append(action);
        connect(action, &QAction::triggered, this, &CCollector::OnStyleChange);
    }

    // "Help".
    helpMenu = new QMenu(t("Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(newAction(actUserGuide, "actUserGuide", t("User guide")));
    helpMenu->addSeparator();
    helpMenu->addAction(newAction(actSupport, "actSupport", t("Support / Bug report")));
    helpMenu->addSeparator();
    helpMenu->addAction(newAction(actAbout, "actAbout", t("About")));

    // The bar is filled last, after every menu has its entries.
    QMenuBar* bar = top->menuBar();
    bar->addMenu(fileMenu);
    bar->addMenu(toolsMenu);
    bar->addMenu(settingsMenu);
    bar->addMenu(helpMenu);
}

void CCollector::createToolBar()
{
    // An empty string given as tip or picture makes toolButton skip the tool tip or the icon.
    const QString none;

    // Tool tips are passed untranslated because toolButton translates them.
    btnList = toolButton("btnList", QStringLiteral("List"), QStringLiteral("list.png"), QStringLiteral("utbl"), true);
    btnCards = toolButton("btnCards", QStringLiteral("Cards"), QStringLiteral("thumb.png"), QStringLiteral("utbr"), true);
    btnCardsManager = toolButton("btnCardsManager", QStringLiteral("Cards Manager"), QStringLiteral("mac/card-mgr.png"),
                                 QStringLiteral("utbl"), false);
    // The small arrow buttons are 22 by 23 pixels with a 9 by 8 icon, instead of the sizes
    // toolButton takes when these are left out.
    btnCardSet = toolButton("btnCardSet", none, QStringLiteral("mac/darrow.png"), QStringLiteral("utbrs"), false,
                            QSize(22, 23), QSize(9, 8));
    btnSorting = toolButton("btnSorting", QStringLiteral("Sorting"), QStringLiteral("mac/sort16.png"),
                            QStringLiteral("utb1m"), false);
    btnDetails = toolButton("btnDetails", QStringLiteral("Item Details"), QStringLiteral("details.png"),
                            QStringLiteral("utbl"), true);
    btnStatistic = toolButton("btnStatistic", QStringLiteral("Statistic"), QStringLiteral("stat.png"),
                              QStringLiteral("utbc"), true);
    btnStatSettings = toolButton("btnStatSettings", none, QStringLiteral("mac/darrow.png"),
                                 QStringLiteral("utbrs"), false, QSize(22, 23), QSize(9, 8));
    btnFastEdit = toolButton("btnFastEdit", QStringLiteral("Fast edit"), QStringLiteral("details.png"),
                             QStringLiteral("utbr"), true);
    btnLayoutManager = toolButton("btnLayoutManager", QStringLiteral("Layout Manager"),
                                  QStringLiteral("mac/details-mgr.png"), QStringLiteral("utbl"), false);
    btnLayoutSettings = toolButton("btnLayoutSettings", none, QStringLiteral("mac/darrow.png"), QStringLiteral("utbrs"),
                                   false, QSize(22, 23), QSize(9, 8));
    btnStatManager = toolButton("btnStatManager", QStringLiteral("Statistic Manager"), QStringLiteral("mac/stat-mgr.png"),
                                QStringLiteral("utb1"), false);
    btnFilter = toolButton("btnFilter", QStringLiteral("Filter"), QStringLiteral("filter.png"), QStringLiteral("utbl"), false);
    // The filter and tags buttons take no picture file. Their icons come from the style, and
    // updateControlStatus replaces them to match the filter state.
    btnFilterOnOff = toolButton("btnFilterOnOff", QStringLiteral("On/Off Filter & Search"), none, QStringLiteral("utbrs"),
                                true, QSize(22, 23), QSize(8, 8));
    btnFilterOnOff->setIcon(appSettings->style->filterOff);
    btnTagsFilter = toolButton("btnTagsFilter", QStringLiteral("Tags Filter"), none, QStringLiteral("utb1"), true);
    btnTagsFilter->setIcon(appSettings->style->resizeButton);
    btnPrintSelected = toolButton("btnPrintSelected", QStringLiteral("Print Selected Items"), QStringLiteral("bprinter.png"),
                                  QStringLiteral("utb1"), false);

    // The slider panel is placed in the tool bar below as a segment of its own, and
    // updateControlStatus switches it with the collection.
    listWidget->sliderPanel->setObjectName(QStringLiteral("sliderPanel"));

    // The quick search: its settings button and line edit sit in the tool bar.
    QToolButton* searchButton = fastSearch->settingsButton;
    // The settings button and line edit belong to fastSearch; only their size and look are set
    // here before they become the last segment. Hover, pressed and checked share one picture.
    searchButton->setFixedSize(26, 22);
    const QString images = appSettings->resourceImagesFolder;
    searchButton->setStyleSheet(
        QStringLiteral("QToolButton { border-image: url(") + images + QStringLiteral("mac/search_but.png); }"
        " QToolButton:hover, QToolButton:pressed, QToolButton:checked { border-image: url(") + images
        + QStringLiteral("mac/search_but-h.png); }"));
    QLineEdit* searchEdit = fastSearch->lineEdit;
    searchEdit->setFixedSize(130, 22);
    // Turns off the macOS focus ring, which would be drawn around the edit's border image.
    searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchEdit->setStyleSheet(QStringLiteral("QLineEdit { border-image: url(") + images
                              + QStringLiteral("mac/search_edit.png); border: 0px; border-radius: 0px; }"));

    // Each segment has a right margin of 7 pixels except the print segment, which has 15; the
    // detail-buttons segment alone has a left margin of 5.
    toolBar->addWidget(toolGroup({btnList, btnCards}, 0, 7));
    toolBar->addWidget(toolGroup({btnCardsManager, btnCardSet}, 0, 7));
    toolBar->addWidget(toolGroup({btnSorting}, 0, 7));
    toolBar->addWidget(toolGroup({listWidget->sliderPanel}, 0, 7));
    toolBar->addWidget(toolGroup({btnDetails, btnStatistic, btnStatSettings, btnFastEdit}, 5, 7));
    toolBar->addWidget(toolGroup({btnLayoutManager, btnLayoutSettings}, 0, 7));
    toolBar->addWidget(toolGroup({btnStatManager}, 0, 7));
    toolBar->addWidget(toolGroup({btnFilter, btnFilterOnOff}, 0, 7));
    toolBar->addWidget(toolGroup({btnTagsFilter}, 0, 7));
    toolBar->addWidget(toolGroup({btnPrintSelected}, 0, 15));
    toolBar->addWidget(toolGroup({searchButton, searchEdit}, 0, 7));
}

// Must run after createMenus, createToolBar and createLogoButton, since it connects the actions
// and buttons they make, btnLogo included. Qt refuses a connection from a null sender with only a
// warning.
void CCollector::connectCommands()
{
    // Built commands. The button of the layout manager runs OnSettings first and then the
    // layout manager itself.
    connect(actExit, &QAction::triggered, this, &CCollector::OnExit);
    connect(actPreferences, &QAction::triggered, this, &CCollector::OnPreferences);
    connect(actBackupManager, &QAction::triggered, this, &CCollector::OnBackupManager);
    // The lambda drops triggered's checked argument and passes false instead; the other lambdas
    // here do the same for their handlers.
    connect(actOpen, &QAction::triggered, this, [this] { OnOpenDoc(false); });
    connect(actSave, &QAction::triggered, this, &CCollector::OnSaveDoc);
    connect(actBackupNow, &QAction::triggered, this, &CCollector::manualBackupNow);
    // Refresh statistic goes straight to the item preview, not through this object.
    connect(actRefreshStatistic, &QAction::triggered, itemPreview, &CItemPreview::slotStatsRefresh);
    connect(btnLayoutManager, &QToolButton::clicked, this, &CCollector::OnSettings);
    connect(btnLayoutManager, &QToolButton::clicked, this, &CCollector::OnLayoutManager);
    connect(btnCardsManager, &QToolButton::clicked, this, &CCollector::slotOnThumbSet);
    connect(btnCardSet, &QToolButton::clicked, this, &CCollector::OnThumbSelSet);
    connect(btnList, &QToolButton::clicked, this, &CCollector::OnList);
    connect(btnCards, &QToolButton::clicked, this, &CCollector::OnThumb);
    connect(btnLayoutSettings, &QToolButton::clicked, this, &CCollector::OnLayoutSettings);
    connect(btnDetails, &QToolButton::clicked, this, &CCollector::OnDetails);
    connect(btnStatistic, &QToolButton::clicked, this, &CCollector::OnStat);
    // Maps (0, height) to global coordinates, so the popup opens just below the button's left
    // edge.
    connect(btnStatSettings, &QToolButton::clicked, this, [this] {
        itemPreview->popupStatSettings(btnStatSettings->mapToGlobal(QPoint(0, btnStatSettings->height())));
    });
    connect(btnStatManager, &QToolButton::clicked, itemPreview, &CItemPreview::slotStatsDialog);
    connect(btnSorting, &QToolButton::clicked, this, [this] { slotSubSortingList(false); });
    connect(btnFilter, &QToolButton::clicked, this, &CCollector::OnFilter);
    connect(btnFilterOnOff, &QToolButton::clicked, this, &CCollector::OnFilterTrig);
    connect(btnTagsFilter, &QToolButton::clicked, this, &CCollector::OnTagsTrig);
    connect(fastSearch->settingsButton, &QToolButton::clicked, this, &CCollector::slotOnSearchSetting);
    // textEdited fires only when the user types, not when the text is set from code, so filling or
    // clearing the field from code starts no search.
    connect(fastSearch->lineEdit, &QLineEdit::textEdited, this, &CCollector::slotOnSearch);
    connect(actExportAll, &QAction::triggered, this, &CCollector::OnExportCSV);
    connect(actExportVisible, &QAction::triggered, this, &CCollector::OnExportCSVVisible);
    connect(actImportCsv, &QAction::triggered, this, &CCollector::OnImportCSV);
    connect(actItemExportSel, &QAction::triggered, this, [this] { OnExportCSVSel(false); });
    connect(actItemExportVisible, &QAction::triggered, this, &CCollector::OnExportCSVVisible);
    connect(actReport, &QAction::triggered, this, &CCollector::OnReport);
    connect(actItemPrint, &QAction::triggered, this, &CCollector::OnPrintItem);
    connect(actItemPdf, &QAction::triggered, this, &CCollector::OnSavePDFItem);
    connect(actItemHtml, &QAction::triggered, this, &CCollector::OnSaveHTMLItem);
    connect(actStatSelected, &QAction::triggered, this, [this] { OnCalcSelectedItemsStat(false); });
    connect(actStatVisible, &QAction::triggered, this, &CCollector::OnCalcVisibleItemsStat);
    connect(btnPrintSelected, &QToolButton::clicked, this, &CCollector::OnPrintPreview);
    connect(actDefaultValues, &QAction::triggered, this, &CCollector::OnDataDefValues);
    connect(actCategoryManager, &QAction::triggered, this, &CCollector::OnCategoryManager);
    connect(actCalculate, &QAction::triggered, this, &CCollector::OnFieldCalculator);
    connect(actNew, &QAction::triggered, this, &CCollector::slotCreatDBDialog);
    connect(actSaveAs, &QAction::triggered, this, [this] { OnSaveCopy(false); });
    connect(actSaveTemplate, &QAction::triggered, this, &CCollector::OnSaveTemplate);
    connect(actDbSettings, &QAction::triggered, this, [this] { OnChangeStructure(false); });
    connect(actEditTemplate, &QAction::triggered, this, &CCollector::OnEditTemplate);
    connect(actCurrencyDate, &QAction::triggered, this, &CCollector::OnCurSettings);
    connect(actRefreshDb, &QAction::triggered, this, &CCollector::OnRefreshAll);
    connect(actUserFiles, &QAction::triggered, this, &CCollector::OnShowUserFiles);
    connect(actSetPassword, &QAction::triggered, this, &CCollector::OnSetPassword);
    connect(actUpdateAddOns, &QAction::triggered, this, &CCollector::onForcedUpdate);
    connect(actCheckUpdates, &QAction::triggered, this, &CCollector::onUpdate);
    connect(actDelcampe, &QAction::triggered, this, &CCollector::OnLookDelcampe);
    connect(actEbayCom, &QAction::triggered, this, &CCollector::OnLookEBayCom);
    connect(actEbayCoUk, &QAction::triggered, this, &CCollector::OnLookEBayCoUk);
    connect(actEbayFr, &QAction::triggered, this, &CCollector::OnLookEBayFr);
    connect(actEbayDe, &QAction::triggered, this, &CCollector::OnLookEBayDe);
    connect(actEbayEs, &QAction::triggered, this, &CCollector::OnLookEBayEs);
    connect(actEbayIt, &QAction::triggered, this, &CCollector::OnLookEBayIt);
    connect(actUserGuide, &QAction::triggered, this, &CCollector::OnManual);
    connect(actSupport, &QAction::triggered, this, &CCollector::OnSupport);
    connect(actFeatureRequest, &QAction::triggered, this, [this] { OnRequest(false); });
    connect(actAbout, &QAction::triggered, this, &CCollector::OnAbout);
    // btnLogo is a QPushButton, so its clicked signal is QPushButton's.
    connect(btnLogo, &QPushButton::clicked, this, &CCollector::OnLogo);
    connect(actImportColnect, &QAction::triggered, this, &CCollector::onImportColnect);
    connect(actSyncColnect, &QAction::triggered, this, &CCollector::onSyncColnect);
    connect(actSendDropbox, &QAction::triggered, this, &CCollector::OnSendDropBox);
    connect(actImportDropbox, &QAction::triggered, this, &CCollector::onSyncDropBox);
}

// categoryList, itemPreview and listWidget, with its grid, cards view and sliders, must all exist
// before this runs.
void CCollector::connectPanes()
{
    // In table order; the signals whose slots are not built yet follow with their areas.
    connect(categoryList, &CCategoryList::itemSelected, this, &CCollector::OnCatItemSelected);
    connect(categoryList, &QWidget::customContextMenuRequested, this, &CCollector::OnThreeMouseContext);
    connect(categoryList, &CCategoryList::signalItemDoubleClicked, this, &CCollector::OnThumbItemDoubleClicked);
    CDataGrid* grid = listWidget->grid;
    // While mirroringCards is true, grid selection changes do not run updateControlStatus.
    // Otherwise it runs with false, so item commands follow the grid's real selection.
    connect(grid, &CDataGrid::itemSelectionChanged, this, [this] {
        if (!mirroringCards)
            updateControlStatus(false);
    });
    connect(grid, &CDataGrid::itemDoubleClicked, this, &CCollector::OnGridItemDoubleClicked);
    connect(grid, &CDataGrid::mousePressEventSignal, this, &CCollector::OnGridListMouseClick);
    connect(grid, &CDataGrid::currentItemChanged, this, &CCollector::OnGridItemChanged);
    connect(listWidget->cardsView, &CListView::doubleClicked, this, &CCollector::OnThumbItemDoubleClicked);
    connect(listWidget->cardsView, &CListView::customContextMenuRequested, this, &CCollector::OnThumbMouseContext);
    // UniqueConnection means a repeated call of connectPanes still leaves only one link from the
    // scale slider to slotScaledThumbs.
    connect(listWidget->scaleSlider, &QSlider::valueChanged, this, &CCollector::slotScaledThumbs, Qt::UniqueConnection);
    connect(listWidget->rowHeightSlider, &QSlider::valueChanged, this, &CCollector::slotScaledGrid);
    // Both views report the start and end of select-all to the same pair of slots.
    connect(grid, &CDataGrid::signalSelectAllStart, this, &CCollector::selectAllStart);
    connect(grid, &CDataGrid::signalSelectAllEnd, this, &CCollector::selectAllEnd);
    connect(listWidget->cardsView, &CListView::signalSelectAllStart, this, &CCollector::selectAllStart);
    connect(listWidget->cardsView, &CListView::signalSelectAllEnd, this, &CCollector::selectAllEnd);
    // Connects to the selection model the cards view has at this moment. QOverload<>::of picks the
    // overload without parameters, and the signal's two selection arguments are dropped.
    connect(listWidget->cardsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            QOverload<>::of(&CCollector::OnThumbItemChanged));
    connect(itemPreview, &CItemPreview::signalLoadTemplate, this, &CCollector::OnUpdateTemplatesSet);
}

// The logo button is parented to this object and sized 88 by 44, with no layout placing it here.
// It must exist before connectCommands connects it.
void CCollector::createLogoButton()
{
    btnLogo = new QPushButton(this);
    btnLogo->setObjectName(QStringLiteral("btnLogo"));
    btnLogo->resize(88, 44);
    // A translucent background and a transparent sheet background mean only the logo pictures are
    // drawn; hover and disabled switch to logo1h.png and logo1d.png.
    btnLogo->setAttribute(Qt::WA_TranslucentBackground);
    const QString images = appSettings->resourceImagesFolder;
    btnLogo->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-image: url(")
                           + images + QStringLiteral("logo1.png); }"
                           " QPushButton:hover { border-image: url(") + images + QStringLiteral("logo1h.png); }"
                           " QPushButton:disabled { border-image: url(") + images + QStringLiteral("logo1d.png); }"));
}

// forceItemActions enables the item commands even when the grid has no selection.
void CCollector::updateControlStatus(bool forceItemActions)
{
    // A document that is not empty counts as open. The list mixes actions, menus and widgets,
    // which setCommandEnabled tells apart, and each one gets the same value.
    const bool open = !dataFile->isDocEmpty();
    // Commands that need an open collection.
    const QList<QObject*> collectionCommands = {
        actSave, actSaveAs, actDbSettings, actCategoryManager, actEditTemplate, actUserFiles, actDefaultValues,
        btnAdd, btnAddWeb, actSaveTemplate, categoryList, actImportCsv, actImportColnect, actSyncColnect,
        btnCardsManager, btnCardSet, btnSorting, listWidget->sliderPanel, btnDetails, btnStatistic, btnStatSettings,
        btnFastEdit, btnLayoutManager, btnLayoutSettings, btnStatManager, btnFilterOnOff, btnTagsFilter,
        fastSearch->settingsButton, fastSearch->lineEdit, btnFilter, btnList, btnCards, actRefreshDb,
        exportMenu, cardTemplateMenu, layoutMenu, actBackupNow,
    };
    for (QObject* command : collectionCommands)
        setCommandEnabled(command, open);
    // Reports are offered with nothing open, but not for a collection without items.
    setCommandEnabled(actReport, open ? !dataFile->isNewDoc() : true);
    // Currency, Date Settings is enabled in every state.
    setCommandEnabled(actCurrencyDate, true);

    QItemSelectionModel* selection = listWidget->grid->selectionModel();
    // Only the grid's selection is read. A grid without a selection model counts as having nothing
    // selected.
    const bool selected = forceItemActions || (selection && selection->hasSelection());
    setCommandEnabled(btnPrintSelected, selected);
    setCommandEnabled(btnDelete, selected);
    // With nothing selected the fast-edit picture is cleared. The fast-edit widget is hidden only
    // when it exists and entryDlg is set.
    if (!selected) {
        itemPreview->fastEditLabel->setPixmap(QPixmap());
        if (itemPreview->fastEditWidget && entryDlg)
            itemPreview->fastEditWidget->hide();
    }

    // Any nonzero filterMode counts as filtered. setChecked from code emits no clicked signal, so
    // this sync does not run OnFilterTrig or OnTagsTrig.
    const bool filtered = localRes->filterMode != 0;
    btnFilterOnOff->setIcon(filtered ? appSettings->style->filterOn : appSettings->style->filterOff);
    btnFilterOnOff->setChecked(filtered);
    const bool tagged = docRecord->tagFilterOn;
    btnTagsFilter->setIcon(tagged ? appSettings->style->tagsOn : appSettings->style->tagsOff);
    btnTagsFilter->setChecked(tagged);
}

// Tests the most specific type first. QMenu derives from QWidget, so the QWidget branch would
// catch it and leave its menuAction enabled. A null pointer or an object of another type fails
// every cast, and nothing changes.
void CCollector::setCommandEnabled(QObject* command, bool enabled)
{
    if (auto* action = qobject_cast<QAction*>(command)) {
        action->setEnabled(enabled);
    } else if (auto* menu = qobject_cast<QMenu*>(command)) {
        menu->setEnabled(enabled);
        // Disabling the menu's own action greys its entry in the parent menu or bar, so the
        // submenu cannot be opened.
        menu->menuAction()->setEnabled(enabled);
    } else if (auto* widget = qobject_cast<QWidget*>(command)) {
        widget->setEnabled(enabled);
    }
}
