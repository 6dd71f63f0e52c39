#pragma once

#include "hostdialog.h"

#include <QString>
#include <QWidget>

#include <functional>

class CAppSettings;
class CCollectorBase;
class CDataFile;
class CDataGrid;
class CDropBoxManager;
class CProgressDialog;
class CTranslate;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStandardItemModel;

// The Dropbox manager: the collection streams in the application folder of the user's Dropbox,
// with Import (the restore), deletion and log-out, the authorisation panel and the progress window
// of these operations. Its own engine does the work; this widget turns the engine's signals into
// rows, boxes and windows. A restored collection is opened through the main window found above
// the host (CCollectorBase), which the window never includes.
class CDropBoxManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CDropBoxManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);
    ~CDropBoxManagerDlg() override;

    void dellCurSync();

    QPushButton* importButton;
    QPushButton* closeButton;
    QPushButton* logoutButton;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    CDataGrid* grid;
    CDropBoxManager* manager;
    bool listMode;
    CProgressDialog* progressWindow;
    QStandardItemModel* rows;
    CCollectorBase* collector; // null when no main window is above the host
    bool importRunning = false;
    // A line over the empty table: the sign-in or the listing that runs, why it failed, or a
    // sign-in that was cancelled.
    QLabel* stateLine;

    // From construction until the first listing has ended, and while any later one runs.
    bool isListing() const { return listingDepth > 0; }
    // While a listing, a deletion, a sign-in or an Import waits for the service, nothing may start
    // another: it would run inside the first one's wait, and the first one's answer would be lost.
    bool isBusy() const { return listingDepth > 0 || importRunning; }

public slots:
    void OnExit();
    void OnLogOut();
    void OnSync();
    void OnAddRow(QString name, QString date);
    void OnClear();
    void OnSelection();
    void OnMessage(QString text);
    void OnAddDB(QString path);
    void openDoc(QString path);
    void progress(double value);
    void setProgresTitle(QString text);
    void lock();
    void tokenExpired(QString link);
    void requestPath(QString title, QString name);
    void regDropBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString t(const QString& text) const;
    void initStyle();
    bool isOpenCollectionStream(const QString& name);
    QString currentStream() const;
    // Runs an engine call that lists the folder, with the window's busy state around it.
    void listFolder(const std::function<void()>& run);
    void firstListing();
    void updateStateLine();
    // Import is offered for a chosen stream, and only while no operation runs.
    void offerImport(bool chosen);
    void stopListing();
    void signInCancelled();

    int listingDepth = 0;
    bool closing = false;
    bool signInWasCancelled = false;
    // From Done on the sign-in panel until the token has come and the listing begins.
    bool signingIn = false;
    bool importOffered = false;
    // Why the last listing failed, as the box said it: the empty table keeps saying it.
    QString listingFailure;
};

// The host window. It swallows every key: Backspace and Delete delete the chosen stream, and
// Escape, Return or Enter never end a restore's window by accident.
class CDropBoxManagerDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CDropBoxManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CDropBoxManagerDlg* dropBoxManagerDlg;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
