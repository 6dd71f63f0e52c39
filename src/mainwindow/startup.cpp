#include "startup.h"

#include "collector.h"
#include "datafile.h"
#include "euladlg.h"
#include "modalseam.h"
#include "urieventfilter.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QStandardPaths>
#include <QUrl>

namespace ZRStartup {

namespace {
const QString kProgramFolder = QStringLiteral("Varnel Dumarovistelle Free");
}

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Varnel"));
    QCoreApplication::setApplicationName(kProgramFolder);
}

QString dataLocation()
{
    const QString overridden = qEnvironmentVariable("ZR_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString settingsFilePath(const QString& location)
{
    QString folder = location;
    if (folder.endsWith(kProgramFolder))
        folder.chop(kProgramFolder.size() + 1);
    return folder + QStringLiteral("/zrset.cfg");
}

bool agreementAccepted(const QString& settingsPath)
{
    if (QFileInfo::exists(settingsPath))
        return true;
    CEulaDlg dialog;
    CModalSeam::exec(&dialog);
    return dialog.result == 0;
}

int run(const QStringList& paths, const std::function<int(ZR& top)>& loop, const ZR::CollectorFactory& factory)
{
    if (!agreementAccepted(settingsFilePath(dataLocation())))
        return 0;

    // Outlives the top window: a caller that runs the program again in this process (tests) gets
    // its collections freed as before.
    struct Ending {
        ~Ending() { CDataFile::programEnding = false; }
    } ending;
    ZR top(nullptr, Qt::WindowFlags(), factory);
    auto* filter = new CURIEventFilter;
    // Deleted before the window; a child of it so that tests find it.
    filter->setParent(&top);
    qApp->installEventFilter(filter);
    // The open runs after the filter pass, not inside it. Its questions run an event loop of their
    // own, and a filter that the open installs meanwhile (the views' column caches) shifts the
    // application's filter list, which Qt walks on from the old position: the same file-open event
    // came to this filter a second time and, with the guard run out, opened the collection again.
    QObject::connect(filter, &CURIEventFilter::uriOpened, top.collector, &CCollector::listenUPDParam,
                     Qt::QueuedConnection);

    // Collections named on the command line take the road of the desktop's file-open requests,
    // so they meet the same guard and the same checks.
    for (const QString& path : paths)
        QCoreApplication::postEvent(qApp, new QFileOpenEvent(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())));

    top.show();
    const int code = loop ? loop(top) : QApplication::exec();
    // Only the window's own state is still to be written (settings, the collection's lock).
    CDataFile::programEnding = true;
    qApp->removeEventFilter(filter);
    delete filter;
    return code;
}

} // namespace ZRStartup
