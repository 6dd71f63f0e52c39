#include "collector.h"

#include "appsettings.h"
#include "backupmanagerdlg.h"
#include "diskutils.h"
#include "infodlg.h"
#include "itempreview.h"
#include "modalseam.h"
#include "statuswidget.h"
#include "translate.h"

#include <QScopedValueRollback>

int CCollector::autosaveMsPerMinute = 60000;

void CCollector::stopTmr()
{
    // Every command that holds the autosave off may change items: a running save writes them
    // first.
    waitForSavedItems();
    autosaveSuspended = true;
    fastEditHoldsAutosave = false;
    disconnect(autosaveTimer, &QTimer::timeout, this, &CCollector::OnAutoSave);
}

void CCollector::startTmr()
{
    // While the fast-edit form is open the item it shows is half edited: no periodic save.
    if (itemPreview && itemPreview->isFastEditActive()) {
        fastEditHoldsAutosave = autosaveSuspended;
        return;
    }
    autosaveSuspended = false;
    fastEditHoldsAutosave = false;
    disconnect(autosaveTimer, &QTimer::timeout, this, &CCollector::OnAutoSave);
    connect(autosaveTimer, &QTimer::timeout, this, &CCollector::OnAutoSave);
    const int minutes = appSettings->autoSaveMinutes;
    if (dataFile->savePending) {
        autosaveTimer->stop();
        if (minutes > 0)
            autosaveTimer->start(minutes * autosaveMsPerMinute);
        OnAutoSave();
    }
    if (!autosaveTimer->isActive()) {
        autosaveTimer->stop();
        if (minutes > 0)
            autosaveTimer->start(minutes * autosaveMsPerMinute);
    }
}

void CCollector::OnSaveAfterClosing()
{
    dataFile->savePending = true;
}

void CCollector::OnAutoSave()
{
    dataFile->savePending = false;
    // A save still running writes the collection as it was a moment ago; the next tick follows.
    if (saveRunning())
        return;
    statusWidget->addStatus(translator->t(QStringLiteral("Auto saving...")));
    autosaveRefused = false;
    // Written whether changed or not, on another thread; an empty collection is never written.
    // A save that runs reports when it ends.
    bool result = true;
    if (dataFile->isNewDoc() || !startSave(SaveKind::Auto, &result))
        reportAutosave();
}

void CCollector::autoBackupNow()
{
    finishRunningSave();
    // The images folder is copied with no picture half written into it.
    takeInPendingEdits();
    statusWidget->addStatus(translator->t(QStringLiteral("Backing up database...")));
    dataFile->doBackup();
    statusWidget->updateLastStatus(translator->t(QStringLiteral("Backing up database...")) +
                                   translator->t(QStringLiteral("done")));
}

void CCollector::manualBackupNow()
{
    finishRunningSave();
    takeInPendingEdits();
    // The settings' backup folder is proposed. Another folder chosen in the box takes this backup
    // only: the settings keep theirs, and the backup manager lists the folder last used as well.
    const QString backupFolder = appSettings->backupFolder;
    const int answer = CInfoDlgWin::showAskBokupFolder(translator->t(QStringLiteral("Backup")), appSettings, this);
    const QString folder = duCheckDir(appSettings->backupFolder);
    appSettings->backupFolder = backupFolder;
    if (answer != 0)
        return;
    statusWidget->addStatus(translator->t(QStringLiteral("Backing up database...")));
    const QString made = dataFile->manualBackup(folder);
    if (made.isEmpty()) {
        // The backup has said why in its own box.
        statusWidget->updateLastStatus(translator->t(QStringLiteral("Backup failed")));
        return;
    }
    statusWidget->updateLastStatus(translator->t(QStringLiteral("Backing up database...")) +
                                   translator->t(QStringLiteral("done")));
    // A path is too long for the status line, and the person needs all of it to find the backup.
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Information")),
                                    translator->t(QStringLiteral("Backup saved in:")) + QLatin1Char('\n')
                                        + QDir::toNativeSeparators(made),
                                    appSettings, this);
}

void CCollector::OnBackupManager()
{
    finishRunningSave();
    // A backup made or restored there copies the images folder.
    takeInPendingEdits();
    stopTmr();
    auto* dialog = new CBackupManagerDlgWin(dataFile, appSettings, this);
    dialog->backupDlg->checkDir(QString());
    CModalSeam::exec(dialog);
    const bool replaced = dialog->backupDlg->openCollectionReplaced;
    delete dialog;
    // The restore put other bytes under the open collection's name: read them before anything
    // saves the old content back over them.
    if (replaced && !dataFile->docFolder.isEmpty() && !dataFile->fileName.isEmpty())
        OnOpenDoc(true);
    startTmr();
}
