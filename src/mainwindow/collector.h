#pragma once

#include "collectorbase.h"
#include "datafile.h"
#include "scriptstruct.h"

#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QStringList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class CAppSettings;
class CCategoryList;
class CDropBoxManager;
class CEntryDlg;
class CEntryDlgWin;
class CFastSearch;
class CItemPreview;
class CListWidget;
class CPdfFile;
class CProgressDialog;
class CStatusWidget;
class CStorage;
class CTranslate;
class QAction;
class QActionGroup;
class QDateTime;
class QLineEdit;
class QFileSystemWatcher;
class QLockFile;
class QListWidget;
class QMainWindow;
class QMenu;
class QModelIndex;
class QMouseEvent;
class QNetworkAccessManager;
class QNetworkReply;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QPushButton;
class QSplitter;
class QTextDocument;
class QToolBar;
class QToolButton;
class QWebPage;
struct CReportContext;
namespace AddOnLists {
struct TemplateRecord;
}
struct CStorageSettings;

// The main window widget: owner of the settings, the image store and the one collection object for
// the whole run, and home of every command. It is a plain child of the top window, which keeps it
// as large as itself; the top window's tool bar and menu bar are filled from here.
//
// The commands live in one .cpp file per area (collector_<area>.cpp). Menu entries and buttons of
// windows not built yet stay disabled (see updateControlStatus).
class CCollector : public QWidget, public CCollectorBase
{
    Q_OBJECT
public:
    explicit CCollector(QWidget* parent);
    ~CCollector() override;

    // Where and how large the top window opens, from the stored geometry and the available area
    // of its screen. A stored width of -5 marks a window that was closed maximised.
    struct WindowPlacement {
        QRect rect;
        bool maximised = false;
    };
    static WindowPlacement placeWindow(bool useStored, int x, int y, int w, int h, const QRect& available);

    // Intervals in milliseconds; tests shorten them before the timers first fire.
    static int startupTickInterval;
    // Length of an autosave minute; tests shorten it.
    static int autosaveMsPerMinute;
    // How often a collection opened beside another copy looks whether its lock has come free.
    static int lockRetryMs;

    // ---- CCollectorBase ----
    void OnNewDoc(bool fromTemplate) override;
    void OnLoadTemplate() override;
    void OnOpenDoc(bool given = false) override;
    bool askSaveChanges() override;

    // ---- Shared members ----
    CAppSettings* appSettings = nullptr;
    CTranslate* translator = nullptr;
    CStorageSettings* storageSettings = nullptr;
    CStorage* storage = nullptr;
    CDataFile* dataFile = nullptr;
    CDataFile::sdoc* docRecord = nullptr;
    CDataFile::slocalres* localRes = nullptr;
    QSplitter* outerSplitter = nullptr;
    QSplitter* innerSplitter = nullptr;
    CListWidget* listWidget = nullptr;
    CCategoryList* categoryList = nullptr;
    CItemPreview* itemPreview = nullptr;
    CStatusWidget* statusWidget = nullptr;
    CFastSearch* fastSearch = nullptr;
    CDataFile::sFormulaElement fastSearchParam;
    int searchTimerId = -1;
    // The field list of the open Search Settings box; null while none is open.
    QListWidget* searchFieldList = nullptr;
    // Wait between the last quick-search edit and the refresh of the views, in milliseconds.
    static int searchDelayMs;
    // The sub-sort applied with the last sort: 0 none, i + 1 column i ascending, -(i + 1) descending.
    int subSortChoice = 0;
    QToolBar* toolBar = nullptr;
    // The field calculator's formula line while the calculator is open.
    QLineEdit* formulaEditor = nullptr;
    QTimer* autosaveTimer = nullptr;
    bool autosaveSuspended = false;
    // Set while autosave stays off only because the fast-edit form is shown, with no command
    // running: a collection handed over then is opened as at any other time.
    bool fastEditHoldsAutosave = false;
    QTimer* startupTimer = nullptr;
    int startupTicks = 0;
    QNetworkAccessManager* updateManager = nullptr;
    QNetworkAccessManager* addOnManager = nullptr;
    CProgressDialog* downloadProgress = nullptr;
    QPushButton* downloadCancelButton = nullptr;
    QTimer downloadWatchdog;
    QTimer updateDownloadTimer;
    bool startupUpdateCheck = false;
    bool forcedAddOnUpdate = false;
    // The off-screen page that lays out one item card at a time for printing and PDF pages.
    // The add-on run: the request in flight on addOnManager, the cancel flag, the card frames found
    // on disk when the run started, the parser file still to fetch and the parser files fetched
    // (only bodies that passed the checks).
    QNetworkReply* addOnReply = nullptr;
    bool addOnCancelled = false;
    QStringList localTemplateNames;
    QStringList parserFilesToFetch;
    QList<QByteArray> fetchedParserFiles;
    // Header of the stored parser file, compared with the parser list.
    scriptStruct parserHeader;
    // How the run is going, for the status line at its end. Only a run that the person started
    // ("Update Add-ons") is reported; the start-up run stays silent.
    enum class AddOnProblem {
        None,
        NotStored,   // a usable download could not be written
        Unusable,    // the server answered, but not with a listing, parser file or picture of ours
        Unreachable, // no HTTP answer: the connection failed or broke off
        ServerError, // the server answered with an error status
        NoAnswer     // nothing within the time limit
    };
    struct AddOnFailure {
        AddOnProblem problem = AddOnProblem::None;
        QString detail; // the status line of a ServerError, the time limit in seconds of a NoAnswer
        bool cardTemplate = false; // a card template's download, whose stored copy was kept
    };
    struct AddOnOutcome {
        bool reported = false;
        AddOnFailure failure;     // the first thing that went wrong
        // Each stored parser and card-template file with a digest of what it held when the run began.
        QMap<QString, QByteArray> storedBefore;
        QStringList templatesNotUpdated; // card templates whose download did not arrive whole
    } addOnOutcome;
    // Watchdog of the add-on list and parser requests, and the wait for one card-template file.
    static constexpr int addOnWatchdogMs = 30000;
    static constexpr int templateFileWaitMs = 20000;
    static constexpr int updateQuietMs = 30000;
    // How long "Check for updates" waits for the update server.
    static constexpr int updateCheckWaitMs = 30000;
    // The off-screen page that lays out the cards of PDF output; null until its first card.
    QWebPage* pdfPage = nullptr;
    QWebPage* cardPrintPage();
    // Set by onStopReport while a long list output runs; each output clears it when it starts.
    bool stopReport = false;
    QTextDocument* printDocument = nullptr;
    // A card printing run: the device painted (the PDF file's writer, or the preview's printer),
    // the painter for the whole run, the item being rendered and the file being written (empty
    // while printing through the preview to a printer) with the partial PDF that becomes it when
    // the run ends.
    QPagedPaintDevice* pdfPrinter = nullptr;
    CPdfFile* pdfFile = nullptr;
    QPainter* pdfPainter = nullptr;
    int reportPos = 0;
    QString pdfFileName;
    // A PDF command's file opens when written; a job printed to a file does not.
    bool pdfOpensWhenWritten = false;
    CProgressDialog* pdfProgress = nullptr;
    // The print preview's paint handler waits here until the run has painted every card.
    QEventLoop pdfLoop;
    // A job printed to a PDF file whose dialog chose a range, an order or copies: a first pass lays
    // out every card to count its pages and paints none, a second loads the cards again and paints
    // the chosen pages, as (card, page of the card), in the order they go in the file.
    bool cardsCounting = false;
    QVector<int> cardPageCounts;
    QVector<QPair<int, int>> cardPagesToPaint;
    int cardPagesPainted = 0;
    // Collection positions of the items a card run renders, in output order; "Save to HTML"
    // fills it with grid rows (logical rows in logical order) for the HTML site instead.
    QList<int> reportItems;
    int gridRowHeight = 64;
    // Author names shown surname first in the grid; read from the collection on every fill.
    bool reverseAuthorNames = false;
    // The grid header's right-click menu of the last right click.
    QMenu* headerFieldsMenu = nullptr;
    QMenu* headerAlignMenu = nullptr;
    QActionGroup* headerAlignGroup = nullptr;
    QList<QAction*> headerFieldActions;
    // Set by OnExit when the changes could not be saved, so the top window stays open.
    bool exitRefused = false;
    // Name, folder, id and title of the open collection while a template is written under
    // another name.
    QString keptFileName;
    QString keptFolder;
    QString keptUniqueId;
    QString keptTitle;
    bool altHeld = false;
    bool aKeyHeld = false;
    QString appTitle;
    // The maker's getting-started page, opened in the browser on the first start.
    QUrl gettingStartedUrl;
    // The Dropbox engine of "Send to Dropbox": made by the first send, kept for the whole run.
    CDropBoxManager* dropboxManager = nullptr;
    // Makes that engine; tests put a scripted engine in its place.
    static std::function<CDropBoxManager*(QObject* parent)> dropboxManagerFactory;
    // Runs the Colnect window (mode 0 import, 1 sync) and gives its outcome; tests replace it.
    static std::function<int(CDataFile* collection, int mode, QWidget* parent)> colnectWindowRunner;

    // ---- Menus, actions and buttons ----
    QMenu* fileMenu = nullptr;
    QMenu* exportMenu = nullptr;
    QMenu* importMenu = nullptr;
    QMenu* toolsMenu = nullptr;
    QMenu* settingsMenu = nullptr;
    QMenu* layoutMenu = nullptr;
    QMenu* styleMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* itemMenu = nullptr;
    QMenu* ebayMenu = nullptr;
    QMenu* sortingMenu = nullptr;
    QMenu* sortMenu = nullptr;
    QMenu* subSortMenu = nullptr;
    QMenu* cardTemplateMenu = nullptr;
    QMenu* cardSetMenu = nullptr;
    QActionGroup* sortGroup = nullptr;
    QActionGroup* subSortGroup = nullptr;
    QActionGroup* cardTemplateGroup = nullptr;
    QActionGroup* layoutGroup = nullptr;
    QActionGroup* styleGroup = nullptr;
    QList<QAction*> sortActions;
    QList<QAction*> subSortActions;
    QList<QAction*> layoutActions;
    QList<QAction*> styleActions;
    QList<QAction*> cardSetActions;
    QObject* cardSetOwner = nullptr;

    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actSaveTemplate = nullptr;
    QAction* actExit = nullptr;
    QAction* actExportAll = nullptr;
    QAction* actExportVisible = nullptr;
    QAction* actSendDropbox = nullptr;
    QAction* actImportCsv = nullptr;
    QAction* actImportColnect = nullptr;
    QAction* actSyncColnect = nullptr;
    QAction* actImportDropbox = nullptr;
    QAction* actReport = nullptr;
    QAction* actDefaultValues = nullptr;
    QAction* actEditTemplate = nullptr;
    QAction* actDbSettings = nullptr;
    QAction* actCurrencyDate = nullptr;
    QAction* actRefreshStatistic = nullptr;
    QAction* actRefreshDb = nullptr;
    QAction* actUpdateAddOns = nullptr;
    QAction* actCheckUpdates = nullptr;
    QAction* actCalculate = nullptr;
    QAction* actPreferences = nullptr;
    QAction* actUserFiles = nullptr;
    QAction* actUserGuide = nullptr;
    QAction* actSupport = nullptr;
    QAction* actAbout = nullptr;
    QAction* actSetPassword = nullptr;
    QAction* actCategoryManager = nullptr;
    QAction* actBackupNow = nullptr;
    QAction* actBackupManager = nullptr;
    QAction* actFeatureRequest = nullptr;
    QAction* actItemEdit = nullptr;
    QAction* actItemEditSelected = nullptr;
    QAction* actItemCopy = nullptr;
    QAction* actItemPrint = nullptr;
    QAction* actItemPdf = nullptr;
    QAction* actItemHtml = nullptr;
    QAction* actItemExportSel = nullptr;
    QAction* actItemExportVisible = nullptr;
    QAction* actStatSelected = nullptr;
    QAction* actStatVisible = nullptr;
    QAction* actItemDelete = nullptr;
    QAction* actDelcampe = nullptr;
    QAction* actEbayCom = nullptr;
    QAction* actEbayCoUk = nullptr;
    QAction* actEbayFr = nullptr;
    QAction* actEbayDe = nullptr;
    QAction* actEbayEs = nullptr;
    QAction* actEbayIt = nullptr;

    QToolButton* btnAdd = nullptr;
    QToolButton* btnAddWeb = nullptr;
    QToolButton* btnDelete = nullptr;
    QPushButton* btnLogo = nullptr;
    QToolButton* btnList = nullptr;
    QToolButton* btnCards = nullptr;
    QToolButton* btnCardsManager = nullptr;
    // The arrow beside "Cards Manager": the menu of card designs for the cards view.
    QToolButton* btnCardSet = nullptr;
    QToolButton* btnSorting = nullptr;
    QToolButton* btnDetails = nullptr;
    QToolButton* btnStatistic = nullptr;
    // Opens the menu of diagram sets under itself.
    QToolButton* btnStatSettings = nullptr;
    QToolButton* btnFastEdit = nullptr;
    QToolButton* btnLayoutManager = nullptr;
    QToolButton* btnLayoutSettings = nullptr;
    QToolButton* btnStatManager = nullptr;
    QToolButton* btnFilter = nullptr;
    QToolButton* btnFilterOnOff = nullptr;
    QToolButton* btnTagsFilter = nullptr;
    QToolButton* btnPrintSelected = nullptr;
    // The eleven group widgets of the tool bar, in tool-bar order.
    QList<QWidget*> toolBarGroups;

    // ---- Category choice remembered by the views (see the category tree) ----
    QString selectedCategory;
    int selectedCategoryIndex = -1;

public slots:
    // ---- Shell ----
    void OnLUTimer();
    void OnHide();
    void OnMaximize();

    // ---- Document ----
    virtual void OnExit();
    virtual void listenUPDParam(const QString& uri);

    // ---- Command states, settings, style and layout ----
    void updateControlStatus(bool forceItemActions = false);
    void initStyle();
    void OnStyleChange();
    void OnApplyStyle(int index);
    void OnLayoutChange();
    void OnSettings();
    void OnPreferences();
    void OnBackupManager();
    void onExport();
    void onImport();
    void onLayout();
    void onStyle();
    // ---- Reports and CSV transfer ----
    void onStopReport();
    // The list outputs: the PDF list report, the HTML site (with useChosen the rows in
    // reportItems, else asked) and the list report's document onto a printer.
    void genPDFReport();
    void genHTMLReport(bool useChosen);
    void printReportPreview(QPrinter* printer);
    // Item cards into a PDF or onto a printer, one card per item, and the selected items as an
    // HTML site.
    void OnGenFullPDFReport();
    void OnSavePDFItem();
    void OnPrintItem();
    void OnPrintPreview();
    void printPreview(QPrinter* printer);
    void OnSaveHTMLItem();
    // The renderer of a card run, called each time pdfPage has laid out a card.
    void OnGFPDFLoadFinished(bool ok);
    // Statistics over the selected grid rows (all: every row the grid holds) for one update.
    void OnCalcSelectedItemsStat(bool all = false);
    void OnCalcVisibleItemsStat();
    // "Report": the chooser, then the output it names. "Advanced Report" is the report manager
    // over the grid; the wizards end in the manager on the report they saved (mode 0 checklist,
    // 1 cards).
    void OnReport();
    void OnTACT();
    void slotOnContentList(int mode);
    void slotOnCards();

public:
    // Drops the kept item entry dialog; the next entryDialog() builds one for the open collection's
    // structure. The preview pane forgets the fast-edit page it held. While fast edit shows, the
    // pane's form is built at once.
    void rebuildEntryDlg();
    // The item entry dialog for the open collection, built here when rebuildEntryDlg() dropped the
    // last one; null while no collection has asked for one yet.
    CEntryDlgWin* entryDialog();
    // The dialog only when it is built: for what acts on a form that is there (its camera, the
    // item it holds) and must not build one to do nothing in it.
    CEntryDlgWin* builtEntryDialog() const { return entryDlg; }
    // Whether entryDialog() gives a dialog, built already or not.
    bool entryDialogAvailable() const { return entryDlg || entryDlgWanted; }
    // ---- Commands built in other areas. Each is defined by its area's collector_<area>.cpp. ----

    // Document, new collections, autosave and backups
    // The Save command: the collection is written on another thread; the status line tells
    // when it ends.
    void OnSaveDoc();
    void OnSaveInBackground();
    // False when the collection could not be written; the old file then stays as it was. Ends
    // when the file is in place and the unused pictures are gone.
    bool saveDocument(bool asTemplate);
    // Whether a save started by Save or autosave is still running (its clean-up included).
    bool saveRunning() const;
    // Called on the writing thread of a save before it writes the items; tests hold the write
    // there to see what the window does meanwhile.
    static std::function<void()> beforeItemsWritten;
    // Returns once a running save no longer reads the items: every command that changes items
    // calls it first, so that its change lands whole in the next save.
    void waitForSavedItems();
    // Returns once a running save has ended, its file in place (or its failure told) and its
    // clean-up done: for what replaces, closes or saves the collection.
    void finishRunningSave();
    // False when the file could not be read; the collection is then empty.
    bool loadDocument(bool showProgress);
    // The save command with its status messages; false when the save failed.
    bool saveWithStatus();
    // A stored grid row height as the grid uses it: below 16 gives 22, above 176 gives 176.
    static int clampRowHeight(int stored);
    void slotCreatDBDialog();
    void OnSaveCopy(bool asTemplate = false);
    void OnSaveTemplate();
    // True when a collection was created and opened.
    bool newCollector(bool fromTemplate);
    void OnAutoSave();
    void OnSaveAfterClosing();
    void startTmr();
    void stopTmr();
    void autoBackupNow();
    void manualBackupNow();
    // Structure, password, attached files, localisation
    void OnChangeStructure(bool silent = false);
    void OnSetPassword();
    void OnShowUserFiles();
    bool OnLocalize();
    void addThumbToCash(bool renewStamps);
    // Item commands
    virtual void OnAddItem(bool massEdit, QList<int>* positions, bool fromWeb);
    void OnAddItemNoWeb();
    void OnAddItemWeb();
    virtual void OnDelItem();
    void OnEditItem();
    void OnEditItems();
    void OnCopyItem();
    void OnFastEdit();
    void OnThumbItemDoubleClicked();
    void OnGridItemDoubleClicked(const QModelIndex& index);
    void OnChectDBToUStaticID();
    // Selection and navigation
    bool selectFirsItem();
    void onSelectItem(int position);
    void OnMoveLeft();
    void OnMoveRight();
    void OnUpdateCellData(CDataFile::slinedata* item);
    // Field defaults, categories, calculator
    void OnDataDefValues();
    void OnCategoryManager();
    void OnFieldCalculator();
    void OnShowFormulaEditor();
    void OnSelAllSearchFiled();
    void OnClearSelSearchFiled();
    // Search, filter, sorting
    void OnFilter();
    void OnFilterTrig();
    void OnTagsTrig();
    void OnSearch();
    void slotOnSearch(QString text);
    void slotOnSearchSetting();
    // Runs the Search Settings box; 0 after Ok (the two references then hold the choice), -1 otherwise.
    int slotSearchSetting(QStringList& fieldIds, CDataFile::FILTERS_OP& op);
    bool checkItemFilter(CDataFile::slinedata* item);
    void slotSubSortingList(bool noPopup = false);
    void slotSubSorting();
    void OnGridMouseClicked(int column, Qt::SortOrder order);
    // Marketplace look-ups and help
    void OnLookDelcampe();
    void OnLookEBay(QString searchAddress);
    void OnLookEBayCom();
    void OnLookEBayCoUk();
    void OnLookEBayFr();
    void OnLookEBayDe();
    void OnLookEBayEs();
    void OnLookEBayIt();
    void OnManual();
    void OnSupport();
    void OnContact();
    void OnAbout();
    // With false the mail also gets the feature-request greeting as its body.
    void OnRequest(bool contact);
    void OnLogo();
    // Colnect and Dropbox
    void onImportColnect();
    void onSyncColnect();
    // "Import from Dropbox": after the warning, the Dropbox manager window, which restores a
    // collection and has this window open it.
    void onSyncDropBox();
    void OnSendDropBox();
    void regDropBox();
    void dropBoxTokenExpired(QString link);
    void outMessageBox(QString text);
    // Settings dialogs
    void OnCurSettings();
    virtual void OnRefreshAll();
    // Reports, transfer, statistics, structure editor, cards
    void OnExportCSV();
    // With false only the selected grid rows, with true every row shown.
    void OnExportCSVSel(bool all = false);
    void OnExportCSVVisible();
    void OnImportCSV();
    // One CSV data record as a new item, not yet in the collection; null for a record whose cell
    // count differs from the column map's.
    CDataFile::slinedata* importCSVLine(QStringList cells, QList<int> columnMap, QString& folder);
    void OnEditTemplate();
    // Views
    // What a refill takes the command before it to have changed. Values: any item's values, told
    // in no detail; every Formula field is worked out again. Texts: nothing a formula reads, or
    // only what the command has told the collection itself (itemsAppended ...); no formula is
    // worked out here.
    enum class Changed { Values, Texts };
    // Refills the grid after items changed; the collection's column caches start again from the
    // items (see columncache.h).
    void UpdateList(bool keepSortAndCategory, Changed changed = Changed::Values);
    // The same refill for a command that changed no item, or told the collection what it changed:
    // the column caches stay.
    void refreshRows(bool keepSortAndCategory);
    // After the item at `position` was appended as the last item and the collection told of it:
    // shows it as refreshRows(true) would, by putting in its one row when nothing else that
    // decides the rows changed since the last refill. False when it did nothing: the caller refills.
    bool showAppendedItem(int position);
    void UpdateListRow(int row, int itemIndex);
    void SetItemData(int row, int column, int itemIndex, QString text, QVariant sortKey, QList<QImage>* images);
    void OnClickColumnAlign();
    void OnGridRowListChange();
    void OnList();
    void OnThumb();
    void OnDetails();
    void OnStat();
    void OnLayoutManager();
    // "Cards Manager": the collection's card designs, changed in memory while it runs.
    void slotOnThumbSet();
    // The card scale slider (snaps to 100 near it) and the grid's row-height slider.
    void slotScaledThumbs(int value);
    void slotScaledGrid(int value);
    // The "Layout" menu with the card templates, under the arrow beside "Layout Manager".
    void OnLayoutSettings();
    // The menu choosing the cards view's design, under the arrow beside "Cards Manager".
    void OnThumbSelSet();
    // Thumbnails made on other threads: the views draw them, the status line tells how many.
    void onThumbnailsMade(int done, int total);
    // The cards' selection copied into the grid; with nothing selected in the cards (and not at
    // the end of a select-all) the grid's selection goes the other way instead.
    void OnThumbItemChanged();
    void OnThumbItemChanged(bool fromSelectAll);
    // The grid's selection copied into the cards.
    void slotUpdateThumbsSelect();
    // Around a select-all in the grid or the cards: the per-row mirroring waits for the end.
    void selectAllStart();
    void selectAllEnd();
    void OnCatChange();
    void OnCatItemSelected(int itemId);
    void OnThreeMouseContext(const QPoint& pos);
    void OnThumbMouseContext(const QPoint& pos);
    void OnGridItemChanged(const QModelIndex& current, const QModelIndex& previous);
    void OnGridListMouseClick(QMouseEvent* event);
    void OnGridMouseClick(QMouseEvent* event);
    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    // Every column's place as the header shows it goes into its field's definition: hidden 0,
    // shown its visual index + 1.
    void storeColumnPlaces();
    void OnSectionResized(int logical, int oldSize, int newSize);
    void OnRowList(bool update);

    // Add-on downloads: parser file and card templates
    void onUpdateAddOns();
    void onForcedUpdate();
    void slotRepFinPars(QNetworkReply* reply);
    void slotLoadParsersList(QNetworkReply* reply);
    void slotLoadItemTemplates(QNetworkReply* reply);
    // The body of a GET that finished with HTTP 200 within the wait, at most maxBytes long; empty
    // otherwise, and then `failure`, when given, says why.
    QByteArray qerRequest(QString url, qint64 maxBytes = 0, AddOnFailure* failure = nullptr);
    void slotDownloadDataClose();
    void OnUpdateTemplatesSet();
    void OnTemplateSelected();
    void OnPopupTemplates();
    // Update check and the installer download. checkForUpdates returns the request in flight,
    // null when there is no server to ask.
    QNetworkReply* checkForUpdates();
    void onUpdate();
    void replyFinished(QNetworkReply* reply);
    // What the status line says about a finished check the person asked for.
    QString updateCheckResult(QNetworkReply* reply);
    // Path of the stored installer image; empty when none was stored.
    QString OnDownloadUpdate();
    void setValueUpdateRpogress(qint64 received, qint64 total);
    // Whether a check falls due at start-up: a code above 0 and the last check advanced by the
    // code in days before now.
    static bool updateCheckDue(int code, const QDateTime& lastCheck, const QDateTime& now);
    // The version of this program, as the About box shows it and the update check compares it.
    static QString programVersion();

signals:
    void updateSize(int size);
    void loadedBytes(int bytes);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The collection's title in the top window's, marked "*" while it has unsaved changes. Each
    // paint of the window shows it; a command that changes the collection and paints nothing of
    // the window shows it itself.
    void showTitle();
    // Building the form takes longer than reading thousands of items, and opening a collection
    // replaces it each time: it is built when first used instead.
    CEntryDlgWin* entryDlg = nullptr;
    bool entryDlgWanted = false;
    // What the grid's last refill that kept the stored sort was made from. A refill of a million
    // rows takes longer than the rest of adding an item: while none of this changes, an appended
    // item's row can be put in its place instead.
    struct FillBasis {
        int items = -1;
        quint64 itemEdits = 0;
        quint64 passing = 0;
        int sortState = -1;
        int chosenField = -1;
        QString chosenValue;
        QVector<int> columnFields;
    };
    FillBasis fillBasis;
    void recordFillBasis();
    // Has the columns that sorts, the tree, the quick search and saved filters read built while
    // the window waits for input, so that their first use finds them ready.
    void buildViewColumnsInBackground();
    // Connects the grid's header to the column commands; done once, when the window is built.
    void connectGrid();
    QMainWindow* topWindow() const;
    void copyFirstStartFiles();
    void applyWindowGeometry();
    void recordScreen();
    void createBottomButtons();
    // Menus, tool bar, bottom and logo buttons, the command and pane connections.
    void createMenus();
    void createToolBar();
    void connectCommands();
    void connectPanes();
    void createLogoButton();
    QAction* newAction(QAction*& member, const char* name, const QString& text, QObject* owner = nullptr);
    // Opening: the layout strings brought up to date, and the view state the collection stores.
    void refreshLayoutStrings();
    // Reads the layouts from the layout strings; strings that do not read are converted from the
    // old form and brought in step with the fields first.
    void loadLayoutsOrConvert();
    void restoreViewState();
    void restoreTagFilter();
    void restoreQuickSearch();
    // The quick-search choice kept in the option map: read back (a missing key reads as field 0
    // and the initial operator) and written.
    void readQuickSearchOptions();
    void storeQuickSearchOptions();
    // The conditions of the search filter for the quick-search text, over the fields that still
    // exist.
    QVector<CDataFile::sFormulaElement> quickSearchConditions();
    // Whether an item holds the category tree's choice; chosenTags says that the chosen field is
    // a Tags field.
    bool holdsCategoryChoice(CDataFile::slinedata* item, int chosenField, const QString& chosenValue,
                             bool chosenTags);
    // The category tree's part of a views refresh.
    void refreshCategoryTree();
    void clearCategoryChoice();
    // The refresh after a filter change: grid, cards while shown, category tree, command states.
    void refreshFilteredViews(bool withDetails);
    void restoreSplitters();
    // Saving: the view state the collection stores.
    void storeViewState();
    // The category pane's field and the grid's sort column and order, as the collection stores them.
    void storeSortAndCategory();
    // The stored sort column, within `columns` grid columns, and its order.
    int storedSortColumn(int columns, Qt::SortOrder* order) const;
    // The grid column of the stored sub-sort and its order; -1 without one.
    int storedSubSortColumn(Qt::SortOrder* order) const;
    // Puts the header's sort indicator on the stored sort, quietly, so that a refill that follows
    // without keeping the header's sort sorts by the collection's own.
    void indicateStoredSort();
    // Drops saved filter `index`; the filter modes that chose it fall back to none, later ones move
    // up with their filters.
    void removeSavedFilter(int index);
    // Clears the tag filter's choice on these fields (gone or of another type after a structure
    // change); the filter stays on only while another field keeps a choice.
    void clearTagChoicesOf(const QStringList& fieldIds);
    // The item a refill keeps current: the current row's, else the one the card shows.
    int keptItemNumber() const;
    void forgetUnreadFile();
    // "Can't save DB!" with the file that could not be written and the system's reason.
    void showSaveFailure(const QString& path, const QString& reason);

    // What a collection file was on disk. Every save of the program puts a new file in place, and
    // a program writing in place changes its size or time, so another writer shows in one of them.
    struct FileStamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const FileStamp& other) const
        {
            return exists == other.exists && device == other.device && inode == other.inode && size == other.size
                   && modifiedNs == other.modifiedNs;
        }
        bool operator!=(const FileStamp& other) const { return !(*this == other); }
    };
    static FileStamp stampOfPath(const QString& path);
    static FileStamp stampOfHandle(int handle);
    // The file the collection in memory was last read from or written to, as it was then. A save
    // that finds something else there would undo another window's save.
    QString ownFilePath;
    FileStamp ownFileStamp;
    // The change on disk autosave last told about: the next ticks only say so in the status line.
    FileStamp reportedStamp;
    bool autosaving = false;
    bool autosaveRefused = false;
    // The save running on other threads, if any; see collector_document.cpp.
    enum class SaveKind { Plain, ByHand, Auto };
    struct SaveRun;
    std::shared_ptr<SaveRun> saveRun;
    quint64 saveSerial = 0;
    bool lastSaveOk = true;
    // Starts a save on another thread; false when none runs, `result` then says whether the
    // collection is saved (nothing to write, refused, written at once or under another name).
    bool startSave(SaveKind kind, bool* result);
    void endSave(quint64 serial);
    void endCleanUp(quint64 serial);
    void reportSave(bool ok);
    void reportAutosave();
    // The whole save on this thread, as a template under another name or for a collection with
    // a missing item.
    bool writeDocumentNow(bool asTemplate);
    void rememberOwnFile(const QString& path, const FileStamp& stamp);
    enum class DiskChoice { Write, Refuse, SaveElsewhere };
    // Whether a save may replace `path`; asks when another writer changed it, or, while autosaving,
    // refuses and says so. `accepted` keeps a change the person agreed to overwrite.
    DiskChoice choiceForChangedFile(const QString& path, FileStamp* accepted);
    // "Save as" in place of a save the person chose not to write over the file; true when saved.
    bool saveUnderAnotherName();
    // The lock beside the open collection's file that tells other running copies of the program
    // it is open here. With `ask`, a lock held by another copy is shown and the person chooses;
    // false means do not open. Without, a held lock is left to its holder.
    std::unique_ptr<QLockFile> collectionLock;
    QString collectionLockPath;
    bool claimCollection(const QString& path, bool ask);
    // A collection open here while another copy holds its lock takes the lock as soon as that
    // copy lets it go, so that the next copy to open it is told. The folder is watched for the
    // lock's removal; the timer also finds the lock of a copy that ended without removing it.
    QString awaitedLockPath;
    QFileSystemWatcher* lockWatcher = nullptr;
    QTimer* lockRetryTimer = nullptr;
    void awaitCollectionLock(const QString& lockPath);
    void retakeCollectionLock();
    // A protected collection handed over by the desktop opens only after its password.
    bool passwordAccepted(const QString& path);
    // Item commands: the collection position of a grid row's item (-1 when the row has none), the
    // selected rows in row order, and the steps the commands share.
    int itemPositionOfRow(int row) const;
    QList<int> selectedGridRows() const;
    // The collection positions of the items of several rows (-1 where a row has none), found
    // through one table of item numbers.
    QVector<int> itemPositionsOfRows(const QList<int>& rows) const;
    // Mass edit of the items at these positions: the form shows what they share, and only the
    // fields the user changes are written into each.
    void massEditItems(const QList<int>& positions);
    // Selects the rows of the items with these numbers and makes the row of `currentNumber`
    // current, after a rebuild of the grid.
    void reselectItems(const QSet<int>& numbers, int currentNumber);
    // Delete's next highlight: the number of the item that will stand in the place of the last of
    // these rows once the rows of the found positions are gone (the new last row when none
    // follows); -1 when no row stays.
    int itemNumberAfterRemoving(const QList<int>& rows, const QVector<int>& positions) const;
    // Stores what the fast-edit form shows into the item it was loaded with, when it holds an edit
    // of it, and redraws that item's row; the highlight follows the items and stays in view.
    void commitFastEdit();
    // The person chose not to save: the fast-edit form shows its item as stored again, its
    // pictures still being stored are dropped, and those it had put in place that nothing names
    // leave the images folder.
    void dropFastEditEdit();
    // Whether the form in the pane holds an edit of its item not stored yet: the collection's
    // changed mark counts it for as long as it does.
    bool fastEditHoldsEdit() const;
    // Escape in the pane: the form shows its item as stored again, without the edit and the
    // pictures it added, and stays in the pane, live.
    void dropFastEditByKey();
    // Before the rows are filled or sorted anew, and at Control+Return in the pane: what the form
    // in the pane shows goes into its item, so that a search, filter or sort sees what the person
    // typed. The form stays in the pane, live, on its item.
    void takeInFastEditForm();
    // The entry form while it is live in the fast-edit pane (not borrowed by the entry window).
    CEntryDlg* formInPane() const;
    // After a command changed items behind it, the fast-edit form shows its item as it now is.
    void reloadFastEditForm();
    // A row made current by the mouse is followed once the grid has selected what was clicked.
    bool fastEditFollowUpQueued = false;
    // Before a command writes, copies, reads whole or hands on the collection: what the fast-edit
    // form shows is stored into its item and the pictures still being stored are in place, as a
    // save does.
    void takeInPendingEdits();
    // The item number of the grid's current row; -1 when there is none.
    int currentRowItemNumber() const;
    // Makes the card show the item of the grid's current row (nothing when there is none).
    void showCurrentRow();
    // After a refill: the item `itemNumber` is current and highlighted again when still shown,
    // else the first row; the card follows.
    void keepCurrentRow(int itemNumber);
    // Set while keepCurrentRow puts the current row back.
    bool refillingGrid = false;
    // Set while an open restores the views: the card is drawn once, for the item the open ends
    // on, not at every step on the way.
    bool cardHeld = false;
    // While the cards' selection is copied into the grid, the grid's selection changes row by row.
    bool mirroringCards = false;
    // With checkOnly a thumbnail file that is there counts as good without being read.
    void rebuildThumbnails(CDataFile::slinedata* item, bool dropCached, bool checkOnly = false);
    void refreshStatistics();
    // Runs the add-from-web window; the item it built (not yet in the collection), or none.
    CDataFile::slinedata* itemFromWeb();
    // After a command changed items or ran the entry window: the fast-edit form shows the grid's
    // current item afresh.
    void fastEditFollowUp();
    // While the fast-edit pane is shown the form shows the grid's current item: whatever made
    // another row current (a click, keys, a refill after a search or filter, a command), the
    // form's edit goes into its own item first, shown or not, and the current item is loaded; with
    // no current item the pane is empty. Every change of the current row comes here.
    void followCurrentItem();
    bool followingCurrentItem = false;
    // Loads the grid's current item into the fast-edit form, after storing what the form held.
    void loadFastEditForm();
    // The fast-edit pane without a form: what the form held is stored and it forgets its item.
    void showEmptyFastEdit();
    bool itemCommandsAvailable() const;
    void moveInDialog(bool right);
    // The add, delete and fast-edit buttons and the item menu reach the item commands.
    void connectItemViews();
    QWidget* toolGroup(const QList<QWidget*>& widgets, int left, int right);
    QToolButton* toolButton(const char* name, const QString& tip, const QString& picture, const QString& look,
                            bool checkable, QSize size = QSize(41, 23), QSize iconSize = QSize(16, 16));
    void setCommandEnabled(QObject* command, bool enabled);
    // What the list outputs work on: the collection, the grid and the report stop flag.
    CReportContext reportContext();
    // Card runs: reportItems from the selected rows or, for the full report, the rows the
    // "Print Items:" question leaves (false when it was closed); empty when a row has no item.
    bool chooseCardItems(bool fullReport);
    // Full report and "Save to PDF": file, A4 PDF at 300 dpi with the margins, then the run.
    void saveCardsToPdf(bool fullReport);
    // Opens the painter on pdfPrinter and the progress window and loads the first card.
    void startCardRun();
    void loadReportCard();
    // Ends the painting; a PDF takes its target's place unless the run was cancelled.
    void endCardRun(bool cancelled);
    // After a counting pass: the chosen pages in the file's order, or a message when none is left.
    void paintChosenCardPages();
    // "Can't create file!" with the PDF's path and the system's reason.
    void showCantCreateFile(const QString& reason);
    // The marketplace look-ups' walk over the selected rows: each selected item's title, at most
    // ten, in grid order; the walk ends early at a row whose item cannot be found.
    void lookUpSelectedTitles(const std::function<QString(const QString& title)>& searchUrl);
    // The Colnect commands after their question: the window, then a refresh when the collection
    // changed.
    void runColnect(int mode);
    // One pass of "Send to Dropbox"; the command repeats it when the authorisation panel asked
    // for a retry during the pass.
    void sendDropBoxOnce();
    // Set while a send is on the stack, and when a confirmed authorisation asks for another.
    bool dropboxSending = false;
    bool dropboxRetry = false;
    // Add-on run: the one stage slot that receives addOnManager's replies, a request on the add-on
    // server kept as the current reply, the checked store of a parser file, the template-list
    // request, and the end of a run whose list could not be read.
    void connectAddOnStage(void (CCollector::*stage)(QNetworkReply*));
    void sendAddOnRequest(const QString& path, bool withWatchdog);
    bool storeParserFile(const QByteArray& bytes);
    void requestTemplateList();
    void endAddOnRun();
    // Keeps the first failure of a run; the status line names that one.
    void noteAddOnFailure(const AddOnFailure& failure);
    // The status line's last word on a run that the person started.
    void reportAddOnRun();
    void fetchTemplates(const QList<AddOnLists::TemplateRecord>& templates);
};
