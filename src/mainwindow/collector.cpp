#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "categorylist.h"
#include "cprogressdialog.h"
#include "diskutils.h"
#include "entrydlg.h"
#include "fastsearch.h"
#include "itempreview.h"
#include "previewview.h"
#include "listwidget.h"
#include "statuswidget.h"
#include "storage.h"
#include "translate.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QPushButton>
#include <QWebPage>
#include <QWebSettings>

#include <cstdlib>
#include <ctime>

int CCollector::startupTickInterval = 15;

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 650;
// Stored as the window width when the window was closed maximised.
constexpr int kMaximisedMarker = -5;
// The band at the bottom that holds the large buttons, the logo and the status line.
constexpr int kBottomBand = 60;

} // namespace

CCollector::CCollector(QWidget* parent)
    : QWidget(parent)
{
    // 1. Members start empty (initialisers in the header); the two timers held by value.
    downloadWatchdog.setSingleShot(true);

    // 2. Progress window of add-on downloads.
    downloadProgress = new CProgressDialog(this);
    downloadProgress->setModal(true);

    // 3. The marketplace look-up links draw from the C library's generator.
    std::srand(uint(std::time(nullptr)));

    // 4.
    templateBytes.clear();

    // 5. Nothing translated may be built before the settings (and so the language) are loaded.
    appSettings = new CAppSettings(this);
    appSettings->loadSettings();
    translator = appSettings->translator;
    gettingStartedUrl = QUrl(appSettings->gettingStartedUrl);

    // 6.
    searchTimerId = -1;
    clearTmpFolder();

    // 7. The quick-search condition: OR, "contains", field 0, empty value, case-insensitive.
    gridRowHeight = 64;
    fastSearchParam.connector = 1;
    fastSearchParam.op = 3;
    fastSearchParam.field = 0;
    fastSearchParam.value.clear();
    fastSearchParam.caseSensitive = false;

    // 8. Card-set popup, owned by the top window.
    cardSetMenu = new QMenu(topWindow());

    // 9.-11. Image store and the one collection object of the run.
    storageSettings = new CStorageSettings;
    storageSettings->tmpFolder = getTmpPath();
    storage = new CStorage(this, *storageSettings);
    // A collection whose thumbnails are missing opens at once; they follow as they are made.
    storage->makeMissingLater = true;
    connect(storage, &CStorage::thumbnailsMade, this, &CCollector::onThumbnailsMade);
    dataFile = new CDataFile(storage, appSettings, false);
    dataFile->viewColumnsAhead = true;
    // Opening, creating or leaving a collection releases its items: the entry form must not store
    // into one of them afterwards, nor take pictures still being stored into the next collection.
    dataFile->beforeItemsFreed = [this] {
        if (entryDlg) {
            entryDlg->entryDlg->stopStoringPictures();
            entryDlg->entryDlg->currentItem = nullptr;
        }
    };

    // 12. A missing picture leaves the placeholder null.
    dataFile->noImage.load(appSettings->resourceImagesFolder + QStringLiteral("noimage.png"));

    // 13.
    docRecord = &dataFile->doc;
    localRes = &dataFile->local;
    entryDlg = nullptr;

    // 14.
    updateManager = new QNetworkAccessManager(this);
    connect(updateManager, &QNetworkAccessManager::finished, this, &CCollector::replyFinished);

    // 15.
    toolBar = topWindow()->addToolBar(QStringLiteral("Main"));
    toolBar->setMovable(false);

    // 16.
    statusWidget = new CStatusWidget(this);
    statusWidget->resize(220, 44);
    statusWidget->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));

    // 17. The autosave timer. Every tick first records that a save fell due, so a command that
    // suspended the periodic save can make it when it ends.
    autosaveTimer = new QTimer(this);
    connect(autosaveTimer, &QTimer::timeout, this, &CCollector::OnSaveAfterClosing);

    // 18.
    printDocument = new QTextDocument(this);

    // 19.
    createBottomButtons();

    // 20.-23. Panes.
    outerSplitter = new QSplitter(Qt::Horizontal, this);
    innerSplitter = new QSplitter(Qt::Horizontal, this);
    listWidget = new CListWidget(storage, appSettings, dataFile, &fastSearchParam, innerSplitter);
    categoryList = new CCategoryList(appSettings, outerSplitter);
    categoryList->setContextMenuPolicy(Qt::CustomContextMenu);
    itemPreview = new CItemPreview(dataFile, innerSplitter);
    connectGrid();
    fastSearch = new CFastSearch(dataFile, this);
    fastSearch->hide();

    // 25.
    outerSplitter->addWidget(categoryList);
    outerSplitter->addWidget(innerSplitter);
    innerSplitter->addWidget(listWidget);
    innerSplitter->addWidget(itemPreview);
    listWidget->setMinimumHeight(32);
    itemPreview->setMinimumHeight(28);
    categoryList->setMinimumWidth(100);
    listWidget->setMinimumWidth(150);
    itemPreview->setMinimumWidth(200);

    // 24., 26. Menus, tool bar and the pane connections.
    createMenus();
    createToolBar();
    connectPanes();

    // 27.
    createLogoButton();
    connectCommands();

    // 28. The current theme's action, checked and triggered, applies the theme.
    {
        int theme = appSettings->style->currentTheme;
        if (theme < 0 || theme >= styleActions.size())
            theme = 0;
        if (!styleActions.isEmpty()) {
            styleActions.at(theme)->setChecked(true);
            styleActions.at(theme)->trigger();
        }
    }

    // 29.
    appTitle = QStringLiteral("Dumarovistelle");

    // 30. Cancel in the download window and the watchdog end an add-on run alike.
    addOnManager = new QNetworkAccessManager(this);
    connect(downloadProgress, &CProgressDialog::canceled, this, &CCollector::slotDownloadDataClose);
    connect(&downloadWatchdog, &QTimer::timeout, this, &CCollector::slotDownloadDataClose);

    // 31.
    topWindow()->setWindowTitle(appTitle);
    topWindow()->setMinimumSize(1024, 400);
    applyWindowGeometry();
    update();

    // 32. The stored layout's action, checked and triggered, arranges the panes.
    {
        const int layout = appSettings->layoutIndex;
        if (layout >= 0 && layout < layoutActions.size()) {
            layoutActions.at(layout)->setChecked(true);
            layoutActions.at(layout)->trigger();
        }
    }

    // 33.
    copyFirstStartFiles();

    connectItemViews();

    // The changed mark counts the edit the fast-edit form holds, and the title shows the mark the
    // moment it changes, whichever command or window raised it.
    localRes->modified.setHeldEditQuery([this] { return fastEditHoldsEdit(); });
    localRes->modified.setObserver([this] { showTitle(); });

    // 34. Nothing is open yet.
    updateControlStatus(false);

    // Autosave runs from here on.
    startTmr();

    // 35.
    statusWidget->addStatus(translator->t(QStringLiteral("Starting Varnel Dumarovistelle...")));

    // 36.
    startupTicks = 0;
    startupTimer = new QTimer(this);
    connect(startupTimer, &QTimer::timeout, this, &CCollector::OnLUTimer);
    startupTimer->start(startupTickInterval);

    // 37. The update check, when one is due by the chosen frequency.
    startupUpdateCheck =
        updateCheckDue(appSettings->updateCheckPeriod, appSettings->updateCheckTime, QDateTime::currentDateTime());
    if (startupUpdateCheck)
        checkForUpdates();

    // 38.
    forcedAddOnUpdate = false;
    onUpdateAddOns();

    // 39. The off-screen page for PDF output is made by its first card (cardPrintPage()).
}

QWebPage* CCollector::cardPrintPage()
{
    // Made on first use: the process's first web page starts the web engine, which the window's
    // first paint and an open collection's grid need not wait for.
    if (!pdfPage) {
        pdfPage = new QWebPage(this);
        // Card values come from web look-ups and downloaded templates: the page runs nothing and
        // reaches no server while it lays a card out.
        CPreviewView::makeSafe(pdfPage, true);
        connect(pdfPage, &QWebPage::loadFinished, this, &CCollector::OnGFPDFLoadFinished);
    }
    return pdfPage;
}

CCollector::~CCollector()
{
    // The collection outlives the window's parts that the mark asks and tells.
    localRes->modified.setHeldEditQuery({});
    localRes->modified.setObserver({});
    // A save still writing finishes: its file is put in place or its failure told.
    finishRunningSave();
    // 1. Geometry and pane sizes go into the settings on every destruction.
    QMainWindow* top = topWindow();
    appSettings->winWidth = top->isMaximized() ? kMaximisedMarker : width();
    appSettings->winHeight = height();
    appSettings->winX = top->pos().x();
    appSettings->winY = top->pos().y();
    const QList<int> outer = outerSplitter->sizes();
    const QList<int> inner = innerSplitter->sizes();
    if (outer.size() == 2) {
        appSettings->treePaneSize = outer.at(0);
        appSettings->contentPaneSize = outer.at(1);
    }
    if (inner.size() == 2) {
        appSettings->listPaneSize = inner.at(0);
        appSettings->previewPaneSize = inner.at(1);
    }
    appSettings->saveSettings();

    // 2.
    delete entryDlg;
    entryDlg = nullptr;
    entryDlgWanted = false;

    // 3.
    for (QAction* action : qAsConst(cardSetActions)) {
        disconnect(action, nullptr, this, nullptr);
        delete action;
    }
    cardSetActions.clear();
    delete cardSetOwner;
    cardSetOwner = nullptr;

    // Menus without an owner.
    delete itemMenu;
    delete toolsMenu;
    delete helpMenu;

    // 4.-5. The collection goes before the settings and the image store it refers to, which
    // the QWidget base deletes with the other children.
    delete dataFile;
    dataFile = nullptr;
    delete storageSettings;
    storageSettings = nullptr;
}

QMainWindow* CCollector::topWindow() const
{
    return qobject_cast<QMainWindow*>(parentWidget());
}

void CCollector::createBottomButtons()
{
    struct BottomButton {
        QToolButton** member;
        const char* text;
        const char* picture;
    };
    const BottomButton buttons[] = {{&btnAdd, "Add", "add.png"}, {&btnAddWeb, "Add (Web)", "wadd.png"}, {&btnDelete, "Delete", "delete.png"}};
    for (const BottomButton& entry : buttons) {
        auto* button = new QToolButton(this);
        button->setText(translator->t(QString::fromLatin1(entry.text)));
        button->setIcon(QIcon(appSettings->resourceImagesFolder + QString::fromLatin1(entry.picture)));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->resize(80, 55);
        *entry.member = button;
    }
}

CCollector::WindowPlacement CCollector::placeWindow(bool useStored, int x, int y, int w, int h, const QRect& available)
{
    const int aW = available.width();
    const int aH = available.height();
    if (!useStored) {
        w = kDefaultWidth;
        h = kDefaultHeight;
        x = (aW - kDefaultWidth) / 2;
        y = (aH - kDefaultHeight) / 2;
    }
    WindowPlacement placement;
    if (w == kMaximisedMarker) {
        placement.rect = QRect((aW - kDefaultWidth) / 2, (aH - kDefaultHeight) / 2, kDefaultWidth, kDefaultHeight);
        placement.maximised = true;
        return placement;
    }
    w = qMin(w, aW);
    h = qMin(h, aH);
    x = qMax(x, available.left());
    y = qMax(y, available.top());
    if (x > available.right() - w)
        x = available.left();
    if (y > available.bottom() - h)
        y = available.top();
    placement.rect = QRect(x, y, w, h);
    return placement;
}

void CCollector::applyWindowGeometry()
{
    QMainWindow* top = topWindow();
    QDesktopWidget* desktop = QApplication::desktop();
    const int screen = desktop->screenNumber(top);
    appSettings->screenNumber = screen;
    const QRect available = desktop->availableGeometry(screen);
    // A maximised window is stored as -5 in the width only; its other values are not used.
    const WindowPlacement placement =
        placeWindow(appSettings->savePosition, appSettings->winX, appSettings->winY, appSettings->winWidth,
                    appSettings->winHeight, available);
    top->resize(placement.rect.size());
    top->move(placement.rect.topLeft());
    if (placement.maximised)
        top->setWindowState(top->windowState() | Qt::WindowMaximized);
}

void CCollector::copyFirstStartFiles()
{
    const QString docs = appSettings->documentsFolder + QStringLiteral("/Varnel Dumarovistelle Docs");
    if (appSettings->firstRun) {
        // A fresh account may have no documents folder yet.
        QDir().mkpath(docs);
        copyFolder(appSettings->resourcesFolder + QStringLiteral("samples"), docs);
        appSettings->findDatabases(docs);
        // The next start is no longer a first start.
        appSettings->saveSettings();
    }
    const QString own = appSettings->dataFolder + QStringLiteral("/VarnelZR");
    if (!QFileInfo::exists(own + QStringLiteral("/parser") + QStringLiteral(".prm")))
        copyFolder(appSettings->templatesFolder + QStringLiteral("parsers"), own);
    const QString cards = own + QStringLiteral("/templatePreview") + QStringLiteral(".zr") + QStringLiteral("/");
    if (QDir(cards).entryList(QStringList() << QStringLiteral("*.html"), QDir::Files).isEmpty())
        copyFolder(appSettings->templatesFolder + QStringLiteral("templatePreview"),
                   own + QStringLiteral("/templatePreview") + QStringLiteral(".zr"));
}

void CCollector::OnLUTimer()
{
    ++startupTicks;
    if (startupTicks >= 5) {
        // A command already running, such as the open of a file named on the command line with
        // its message still up, ends first: the start window must not open over its box, inside
        // its event loop.
        if (autosaveSuspended || QApplication::activeModalWidget())
            return;
        applyWindowGeometry();
        startupTimer->stop();
        startupTimer->deleteLater();
        startupTimer = nullptr;
        if (appSettings->firstRun)
            QDesktopServices::openUrl(gettingStartedUrl);
        // A collection handed over by the desktop meanwhile is already open, its first item on the
        // card and highlighted: neither the welcome text nor the start window may cover it.
        if (dataFile->fileName.isEmpty() && dataFile->docFolder.isEmpty()) {
            itemPreview->setDefaulText();
            OnOpenDoc(false);
        }
    }
    if (QMainWindow* top = topWindow())
        top->update();
}

void CCollector::OnHide()
{
}

void CCollector::OnMaximize()
{
    recordScreen();
}

void CCollector::recordScreen()
{
    appSettings->screenNumber = QApplication::desktop()->screenNumber(topWindow());
}

void CCollector::mouseReleaseEvent(QMouseEvent*)
{
    recordScreen();
}

void CCollector::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        OnDelItem();
        return;
    case Qt::Key_A:
        aKeyHeld = true;
        break;
    case Qt::Key_Alt:
        altHeld = true;
        break;
    default:
        break;
    }
    if (altHeld && aKeyHeld) {
        // The add command clears both flags, so holding the keys adds one item.
        OnAddItem(false, nullptr, false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CCollector::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A)
        aKeyHeld = false;
    else if (event->key() == Qt::Key_Alt)
        altHeld = false;
    QWidget::keyReleaseEvent(event);
}

void CCollector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    appSettings->style->drawMainDlg(painter, this, DLG_MAIN, false);
    showTitle();
}

void CCollector::showTitle()
{
    if (dataFile->isDocEmpty())
        return;
    QMainWindow* top = topWindow();
    if (!top)
        return;
    QString title = appTitle + QStringLiteral(" - ") + docRecord->title;
    if (localRes->modified)
        title += QStringLiteral("*");
    top->setWindowTitle(title);
}

void CCollector::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    btnAdd->move(10, h - 57);
    btnAddWeb->move(100, h - 57);
    btnDelete->move(190, h - 57);
    if (btnLogo)
        btnLogo->move((w - btnLogo->width()) / 2, h - 50);
    statusWidget->move(w - 400, h - 50);
    statusWidget->resize(w - 600, 44);
    outerSplitter->setGeometry(7, 0, w - 17, h - kBottomBand);
}

void CCollector::showEvent(QShowEvent*)
{
}

