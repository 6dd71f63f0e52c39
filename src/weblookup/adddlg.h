#pragma once

#include "hostdialog.h"
#include "parsertools.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class CAppSettings;
class CTranslate;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class Script;

// The "Add" window: finds an item with one of the loaded parsers and builds a new item from it.
// The user types a title or a code; once the texts have stood still for a moment the chosen parser
// searches, and the rows arrive with thumbnails. "Auto-Add" (or a double click) fetches a row's
// details and maps them onto the collection's fields; "Manual" makes an item from the typed texts
// only. The collection's items are never touched: the caller takes `newItem` and `resultCode`.
class CAddDlg : public CParserTools
{
    Q_OBJECT
public:
    // What the dialog produced; -1 nothing, 0 the typed texts only, 1 a found item, 10 the search
    // on disc.
    enum Result { NothingMade = -1, ManualItem = 0, FoundItem = 1, SearchOnDisc = 10 };

    CAddDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);
    // Deletes the script host; the window's modal loop has returned by then, so none of its parts
    // runs any more.
    ~CAddDlg() override;

    // One step of the typing timer (every 200 ms): a search starts at the fourth step at which the
    // texts are unchanged, when they differ from the last search and one of them has more than one
    // character.
    void tick();
    bool typingTimerRunning() const { return searchTimerId != -1; }
    void stopTypingTimer();

    // The stored choice "parser[#]index[#]language"; an older "Colnect" form has two parts, any
    // other count gives three empty texts.
    static void splitParsersName(const QString& value, QString& parser, QString& index, QString& language);
    // The key list of the chosen parser, which tells the field mapping what it delivers.
    QString chosenKeyList();
    // The first section of the older page-walking kind: its position in `index` and the parser
    // with its language, e.g. "Goodreads(.Com)"; empty (index untouched) when there is none.
    QString getNameIdParse(int& index);

    void enableUI();
    void disableUI();
    // The window is closing: every request still under way ends, and nothing that answers later
    // (rows, details, a failure) reaches the dialog. An item already made stays made.
    void windowClosed();
    bool isClosed() const { return closed; }

    QString dlgTitle;
    QLabel* titleLabel = nullptr;
    QLabel* codeLabel = nullptr;
    QLabel* infoFromLabel = nullptr;
    QLabel* localizationLabel = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* codeEdit = nullptr;
    QPushButton* titleClearButton = nullptr;
    QPushButton* codeClearButton = nullptr;
    QToolButton* autoAddButton = nullptr;
    QToolButton* manualButton = nullptr;
    QToolButton* searchDiscButton = nullptr;
    QToolButton* settingsButton = nullptr;
    QLabel* indexLabel = nullptr;
    QComboBox* indexCombo = nullptr;
    QListWidget* resultList = nullptr;
    QComboBox* parserCombo = nullptr;
    QComboBox* languageCombo = nullptr;
    int searchTimerId = -1;
    CAppSettings* settings = nullptr;
    CTranslate* translator = nullptr;
    QString searchedTitle;
    QString searchedCode;
    QString lastTitle;
    QString lastCode;
    int stableTicks = 0;
    bool searchStarted = false;
    bool filling = false;
    bool addRequested = false;
    int resultCode = NothingMade;
    // With a found item: one message for each of its pictures that could not be fetched, saying
    // why. The caller tells the person before the item's form opens.
    QStringList pictureFailures;
    Script* script = nullptr;
    bool dragging = false;
    QPoint pressPos;

signals:
    void signalNextStep();
    void addedEnd();

public slots:
    void getFields(QString str);
    void getFields();
    void OnExit();
    void OnHide();
    void OnAdd();
    void OnManual();
    void OnSearch();
    void OnItemDoubleClicked(QListWidgetItem* item);
    void ppageTimeout();
    // The chosen row's details did not come: says why and goes back to searching, adding nothing.
    void detailFailed(const QString& message);
    void slotParserSel(int id);
    void slotParserSel(QString sIndex, QString item);
    void slotParserSave(int id);
    void slotOpenParserSet();

private slots:
    void searchResult(QStringList images, QStringList names, QStringList ids);
    void statusMes(QString message);
    void finish(bool b);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWidgets();
    void initStyle();
    void placeWidgets();
    void loadScripts();
    void connectChoice();
    void checkOnCurenParser(const QString& title, const QString& code);
    void showLine(const QString& text);
    void clearResults();
    void dropItem();
    void closeWindow();
    QString t(const QString& text) const;

    // Each result list starts a fill of its own; an older fill still waiting for a thumbnail sees
    // the number change and stops, so rows never mix two lists.
    quint64 fillGeneration = 0;
    // Texts were taken at a tick but too short to search: whatever arrives is for older texts.
    bool takenWithoutSearch = false;
    bool closed = false;
};

// The window around CAddDlg. It ends only through the content's actions or the close button.
class CAddDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CAddDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CAddDlg* content = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
