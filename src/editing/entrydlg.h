#pragma once

#include "datafile.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

class CAppSettings;
class CCamWidget;
class CEntryDlgWin;
class CImageManager;
class CStorage;
class CTranslate;
class CWView;
class QAction;
class QActionGroup;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebElement;
class QWebPage;

// The item entry form: one page per entry page of the collection with a title label and an editor
// per placed field, the fixed pages "Web search" and "Manage images", and the buttons Apply, "<",
// ">", Cancel and Ok. Built once per collection structure; items are loaded into it and stored back
// from it, one at a time or, in mass edit, as the values shared by several items.
class CEntryDlg : public QWidget
{
    Q_OBJECT
public:
    // One field on the form: the title label, then the editor.
    struct sfwidgets {
        QList<QWidget*> widgets;
        int fieldIndex = -1;
    };

    CEntryDlg(QWidget* parent, CStorage* storage, CAppSettings* settings);
    ~CEntryDlg() override;

    void initStyle();
    // Builds the pages and editors of a collection; called once on a new form.
    void updateLayout(CDataFile* collection);
    // Loads an item (or, with fromTemplate, the template item's values for it) into the editors.
    void updateLayout(CDataFile* collection, CDataFile::slinedata* item, bool fromTemplate, int row, bool massEdit,
                      bool firstPage);

    // The height of the screen the form is fitted to; tests replace it.
    static int (*screenHeight)();
    // The user's scale factor, made smaller when 570 pixels of it would not fit on the screen.
    static double fittedScale(double scale);

    QString titleText;
    QPushButton* applyButton;
    QPushButton* prevButton;
    QPushButton* nextButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QStackedWidget* pageStack;
    QListWidget* pageList;
    double scale;
    QList<sfwidgets> fieldWidgets;
    QList<QWidget*> pageWidgets;
    // The Web search page's phrase line and address line, in this order.
    QList<QWidget*> webLineEdits;
    CDataFile::slinedata* currentItem = nullptr;
    int itemRow = 0;
    CDataFile* collection = nullptr;
    CStorage* storage;
    CAppSettings* settings;
    CTranslate* translator;
    CImageManager* mainImageList = nullptr;
    QRect mainImageListHome;
    CCamWidget* camWidget = nullptr;
    int storeResult = -1;
    bool massEditMode = false;
    bool modifierFlag = false;
    bool returnFlag = false;

    // The Web search page.
    QLineEdit* phraseLine = nullptr;
    QLineEdit* addressLine = nullptr;
    QPushButton* eBayButton = nullptr;
    QPushButton* amazonButton = nullptr;
    QPushButton* delcampeButton = nullptr;
    QPushButton* colnectButton = nullptr;
    QPushButton* openUrlButton = nullptr;
    QPushButton* webBackButton = nullptr;
    QPushButton* webCaptureButton = nullptr;
    QLabel* webHintLabel = nullptr;
    QWidget* webStatusFrame = nullptr;
    QGraphicsScene* webScene = nullptr;
    QGraphicsView* webGraphicsView = nullptr;
    CWView* webView = nullptr;
    QMenu* colnectMenu;
    QActionGroup* colnectGroup;
    QList<QAction*> colnectActions;
    // Loads the sites' result pages off screen; owned here, it has no parent.
    QWebPage* webPage;
    QTimer* searchTimer;
    // How long a site may take to answer before the request is abandoned.
    int searchTimeoutMs = 20000;
    QList<QString> foundImages;
    int siteIndex = 0;
    // HTTP status of each page the running request loaded into the main frame, by address: an
    // error page of the site is no result page.
    QHash<QUrl, int> searchPageStatus;

signals:
    void moveLeft();
    void moveRight();
    void itemUpdated(CDataFile::slinedata* item);
    // A change in an editor left the form holding an edit of its item.
    void edited();
    // A change in an editor brought the form back to what its item holds, without storing.
    void editTakenBack();
    // Outside its window (in the main window's fast-edit pane) Escape asks for the edit to be
    // dropped and Control+Return for it to be stored; the form itself closes nothing there.
    void dropEditAsked();
    void storeEditAsked();

public slots:
    void OnApply();
    void OnExit();
    void OnOk(bool apply);
    void OnOk();
    void OnCancel();
    void OnImageCaptured(QImage* image);
    void OnFormulaUpdated();
    void OnChangeTab(QListWidgetItem* current, QListWidgetItem* previous);

    void OnEBaySearch();
    void OnAmazonSearch();
    void OnDelcampe();
    void slotOnColnectPopup();
    void OnColnect();
    void OnGoogleSearch();
    void OnWebBack();
    void OnWebCaptured();
    void OnWebDoubleClick(QGraphicsSceneMouseEvent* event);
    void OnWebClick(QGraphicsSceneMouseEvent* event);
    void pageFinished(bool ok);
    void pageTimeout();

public:
    void checkEBay(QString phrase);
    void checkAmazon(QString phrase);
    void checkDelcampe(QString phrase);
    void checkColnect(QString phrase, QString kind);
    void examineChildElements(const QWebElement& element);
    void disableWebReq(bool disable);
    // Ends a running search as failed; the window calls it when it closes.
    void stopWebRequest();
    // The form is left without its item being stored: the pictures its image lists are still
    // storing are not kept.
    void stopStoringPictures();
    bool webRequestRunning() const;

    // Centres the form's own window on the main window; asked for while the form sits elsewhere,
    // it is done when the window shows.
    void centreWindow();
    bool centreWhenShown = false;

    // Whether what the editors show differs from what the loaded item holds (since it was loaded
    // or last stored): a take-in that finds none leaves the item, and its modification time, alone.
    bool holdsEdit() const;
    // The pictures put into the form's picture editors since the item was loaded or last stored.
    QList<int> picturesAdded() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createEditor(int fieldIndex, const CDataFile::sdtype& field, QWidget* page, bool& inTabOrder);
    void loadField(const sfwidgets& entry, void* value, bool fromItem, bool itemIsTemplate);
    void storeField(const sfwidgets& entry);
    // Where the edited item stands in the collection; -1 when it is not there (a new item).
    int positionInCollection() const;
    // What an editor shows, for the field kinds whose display may round or cut the stored value.
    QVariant editorContent(const sfwidgets& entry) const;
    // What an editor shows, for every field kind: two equal contents store the same value.
    QVariant shownContent(const sfwidgets& entry) const;
    // The editors now show exactly what the item holds.
    void rememberShown();
    // After a store, a number line whose text reads as no number (a sign or point on its own, let
    // through while typing) shows the value stored for it, as loading shows it, instead of a text
    // the item does not hold.
    void showStoredNumbers();
    // An editor changed: the form tells when it then holds an edit.
    void noteEditorChange();
    void watchEditor(QWidget* editor, int type);
    // The entry window when it holds the form; none while the form sits in another widget.
    CEntryDlgWin* ownWindow() const;
    // Cancel, Escape and Ok end the form's own window and nothing else.
    void closeWindow();
    void setAllMarks();
    void applyIconRule(const CDataFile::sdtype& field, const QList<idNameImg>& images);
    void placeMainImageList(int row);
    QRect stripGeometry() const;
    QString tr_(const QString& text) const;
    void createWebSearchTools();
    void buildWebSearchPage(QWidget* page);
    void layoutWebSearchPage();
    void placeWebHint();
    void startSearch(int site, const QString& phrase, const QString& kind);
    void searchFromPhrase(int site);
    // The phrase line's text, and the view zoomed for a results page; false for an empty phrase.
    bool takeSearchPhrase(QString& phrase);
    QString searchPhraseOf(const CDataFile::slinedata* item) const;
    // Stores a picture and appends it to the main image list. A full list shows the "max number"
    // box when tellWhenFull; a picture the store refuses shows the store's reason, or for a
    // picture taken from the web view the "corrupted or too large" box.
    void addToMainImageList(QImage* image, bool tellWhenFull, bool fromWeb);
    QMetaObject::Connection webLoadConnection;

    // What each editor showed right after loading, by field index: storing leaves a value alone
    // while its editor still shows exactly that, so a display rounded or cut on loading never
    // overwrites the stored value.
    QHash<int, QVariant> loadedContent;
    bool loadedFromItem = false;
    // What every editor showed at the same moments, whatever its kind: the form holds an edit
    // while one shows something else.
    QHash<int, QVariant> restingContent;
    bool editedTold = false;
    // Loading changes every editor; none of that is the person's edit.
    bool loading = false;
};

// The window of the entry form. It keeps its size between runs; the main window may borrow the
// content for fast editing, and restoreMainWidget() takes it back.
class CEntryDlgWin : public QDialog
{
    Q_OBJECT
public:
    CEntryDlgWin(QWidget* parent, CStorage* storage, CAppSettings* settings);
    ~CEntryDlgWin() override;

    void restoreMainWidget();

    CEntryDlg* entryDlg;
    QSize lastSize;

public slots:
    // Every way of leaving the window ends here (Cancel, Escape, the close button, and Ok after
    // the item is stored).
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
