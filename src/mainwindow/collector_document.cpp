#include "collector.h"

#include "appsettings.h"
#include "infodlg.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool CCollector::askSaveChanges()
{
    if (!dataFile->isDocEmpty() && localRes->modified) {
        if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                           translator->t(QStringLiteral("Would you like to save changes?")),
                                           appSettings, this, nullptr)
            == 0)
            OnSaveDoc();
    }
    // The question offers Yes and No only; neither cancels what the caller is doing.
    return true;
}

void CCollector::OnExit()
{
    if (!dataFile->isDocEmpty() && localRes->modified) {
        if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                           translator->t(QStringLiteral("Save changes?")), appSettings, this,
                                           nullptr)
            == 0)
            OnSaveDoc();
    }
    // Geometry and settings are written by the destructor once the loop has ended.
    QCoreApplication::exit(0);
}

void CCollector::listenUPDParam(const QString& uri)
{
    // A running command owns the collection; a request arriving meanwhile is dropped.
    if (autosaveSuspended)
        return;
    QString path = uri;
    path.remove(QStringLiteral("file://"));
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString parentName = QFileInfo(info.path()).fileName();
        // The desktop may hand over the collection's folder D/N.zr; the file inside is meant.
        const QString inner = path + QLatin1Char('/') + name;
        if (name != parentName && QFileInfo::exists(inner))
            path = inner;
    }
    if (!uri.endsWith(QStringLiteral(".zr")))
        return;
    askSaveChanges();
    const QFileInfo file(path);
    appSettings->addDatabase(file.absoluteFilePath(), true);
    dataFile->fileName = file.fileName();
    dataFile->docFolder = file.absolutePath();
    OnOpenDoc(true);
}
