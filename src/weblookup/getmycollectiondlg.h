#pragma once

#include "parsertools.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CAppSettings;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class Script;

// The content of the collectors' service window. It imports the user's collection list or wish
// list from the service into the open collection (mode 0), or brings the collection in line with
// the list (mode 1: local items whose link the list lacks go, the list's new entries come). The
// network work is the script host's; this side decides which entries are new, and which local
// items go, by the item numbers in the links field.
//
// The collection's item list is changed only once, when the run ends: the main window keeps
// showing the items as they were while the dialog runs, and must never meet a freed record.
class CGetMyCollectionDlg : public CParserTools
{
    Q_OBJECT
public:
    enum Mode { ImportMode = 0, SyncMode = 1 };

    CGetMyCollectionDlg(CDataFile* collection, int mode, QWidget* window);
    // Deletes the script host: the window's modal loop, and with it every wait of the host, has
    // returned by then.
    ~CGetMyCollectionDlg() override;

    void loadScripts();
    // The list check of a run: the list's ids that are to be fetched. In sync mode it also marks
    // the local items whose key the list lacks for deletion at the end of the run.
    QStringList entriesToFetch(QStringList ids);

    CTranslate* translator = nullptr;
    // 0 nothing to refresh; 1 the host reported the end of a run; -1 closed after a run began
    // to deliver. The main window refreshes its views when it is not 0.
    int completionState = 0;
    int mode = ImportMode;
    QLabel* progressLabel = nullptr;
    QLabel* loginLabel = nullptr;
    QLabel* indexLabel = nullptr;
    QLabel* localizationLabel = nullptr;
    QComboBox* indexCombo = nullptr;
    QComboBox* languageCombo = nullptr;
    QLineEdit* loginEdit = nullptr;
    QPushButton* abortButton = nullptr;
    QPushButton* startButton = nullptr;
    QCheckBox* onlyNewBox = nullptr;
    QCheckBox* wishListBox = nullptr;
    QProgressBar* progressBar = nullptr;
    CAppSettings* settings = nullptr;
    QToolButton* settingsButton = nullptr;
    Script* script = nullptr;
    int linksFieldIndex = -1;
    bool onlyNew = true;

private slots:
    void onAbort();
    void onStart();
    void slotParserSel(QString language);
    void slotParserSelLang(int);
    void enableControls();
    void getFields();
    void slotOpenParserSet();
    void progressSync(int value, QString text);
    void messageSuccessful(QString);
    void finishDetailSearch(bool blocked);
    void slotSetOnlyNew(bool checked);
    void error(QString message);
    void checkLinks(QStringList ids);

private:
    void buildControls(QWidget* window);
    void applyStyles();
    void setControlsEnabled(bool enabled);
    QString linksValue(CDataFile::slinedata* item) const;
    bool checksLinks() const { return linksFieldIndex != -1 && (mode == SyncMode || onlyNew); }
    // Applies the run's deletions and additions to the collection's item list in one step.
    void commitPending();
    QString t(const QString& text) const;

    QWidget* window = nullptr;
    // The run's pending changes: local items to delete, new items to append, and how many of the
    // items that will remain hold each links value (for the duplicate check of fetched items).
    QSet<CDataFile::slinedata*> pendingDeletes;
    QList<CDataFile::slinedata*> pendingAdds;
    QHash<QString, int> keptLinks;
};

// The window around CGetMyCollectionDlg; a plain dialog, so Escape and the close button reject it.
class CGetMyCollectionDlgWin : public QDialog
{
    Q_OBJECT
public:
    CGetMyCollectionDlgWin(CDataFile* collection, int mode, QWidget* parent);

    CGetMyCollectionDlg* content = nullptr;
};
