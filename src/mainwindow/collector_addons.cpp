#include "collector.h"

#include "addonlists.h"
#include "appsettings.h"
#include "appstyle.h"
#include "cprogressdialog.h"
#include "diskutils.h"
#include "infodlg.h"
#include "itempreview.h"
#include "menutext.h"
#include "netwait.h"
#include "parserfile.h"
#include "parsertools.h"
#include "script.h"
#include "statuswidget.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>

#include <climits>

namespace {

const QString kParserPath = QStringLiteral("/zr/desk-parsers/1/");
const QString kListPage = QStringLiteral("index.php");
const QString kLayoutsPath = QStringLiteral("/zr/layouts/");
const QString kParserFileName = QStringLiteral("parser.prm");
const QString kUpdatePage = QStringLiteral("/update/check");
const QString kInstallerImage = QStringLiteral("/update/dumarovistelle-setup.dmg");
// An installer image is large, but not without end.
constexpr qint64 kMaxInstallerBytes = 1024LL * 1024 * 1024;

// A path on a server base. A base we do not fetch from (empty, plain http to another host, any
// other scheme) gives an empty address, which the network manager answers with an error and
// without sending anything.
QUrl serverUrl(const QString& base, const QString& path)
{
    if (!AddOnLists::acceptedBase(QUrl(base)))
        return QUrl();
    return QUrl(base + path);
}

// The body of a reply that finished without error with HTTP 200 and within the bound. Error pages
// and redirects are not listings, templates or parser files.
QByteArray acceptedBody(QNetworkReply* reply, qint64 maxBytes, bool* ok = nullptr)
{
    if (ok)
        *ok = false;
    if (!reply || !reply->isFinished() || !CNetWait::replySucceeded(reply)
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return QByteArray();
    const QByteArray body = reply->read(maxBytes + 1);
    if (body.size() > maxBytes)
        return QByteArray();
    if (ok)
        *ok = true;
    return body;
}

QString ownFolder(const CAppSettings* settings)
{
    return settings->dataFolder + QStringLiteral("/VarnelZR/");
}

// What tells one parser file from another, as the parser list names them.
QString parserKey(const scriptStruct& parser)
{
    return parser.parserName + QLatin1Char('\n') + parser.parserVersion;
}

QStringList cardFrames(const CAppSettings* settings)
{
    return QDir(CItemPreview::templateFolder(settings))
        .entryList(QStringList() << QStringLiteral("*.html"), QDir::Files, QDir::Name);
}

// Marks an update check whose end the status line reports.
const char kReportedCheck[] = "reportedCheck";

} // namespace

// ---- Add-on run ------------------------------------------------------------------------------

void CCollector::connectAddOnStage(void (CCollector::*stage)(QNetworkReply*))
{
    disconnect(addOnManager, &QNetworkAccessManager::finished, this, &CCollector::slotRepFinPars);
    disconnect(addOnManager, &QNetworkAccessManager::finished, this, &CCollector::slotLoadParsersList);
    disconnect(addOnManager, &QNetworkAccessManager::finished, this, &CCollector::slotLoadItemTemplates);
    if (stage)
        connect(addOnManager, &QNetworkAccessManager::finished, this, stage);
}

void CCollector::sendAddOnRequest(const QString& path, bool withWatchdog)
{
    if (withWatchdog)
        downloadWatchdog.start(CNetWait::scaled(addOnWatchdogMs));
    addOnReply = addOnManager->get(QNetworkRequest(serverUrl(appSettings->addOnServerUrl, path)));
    CNetWait::boundReply(addOnReply, qMax(ParserFile::MaxFileBytes, AddOnLists::MaxListBytes));
}

void CCollector::onUpdateAddOns()
{
    // The stage slots go first, so that the aborted reply reaches none of them.
    connectAddOnStage(nullptr);
    if (addOnReply) {
        QNetworkReply* old = addOnReply;
        addOnReply = nullptr;
        old->abort();
        old->deleteLater();
    }
    connectAddOnStage(&CCollector::slotRepFinPars);
    parserHeader = CParserTools::loadParsers(appSettings);
    localTemplateNames = cardFrames(appSettings);
    addOnOutcome = AddOnOutcome();
    addOnOutcome.parserBefore = parserKey(parserHeader);
    addOnOutcome.framesBefore = localTemplateNames;
    // The parser list is small and answered at once; it has no watchdog and shows no progress.
    sendAddOnRequest(kParserPath + kListPage, false);
}

void CCollector::onForcedUpdate()
{
    forcedAddOnUpdate = true;
    onUpdateAddOns();
    addOnOutcome.reported = true;
}

void CCollector::reportAddOnRun()
{
    if (!addOnOutcome.reported)
        return;
    addOnOutcome.reported = false;
    QString text;
    if (addOnOutcome.unreachable) {
        text = QStringLiteral("Could not reach the add-on server");
    } else if (addOnOutcome.notStored) {
        text = QStringLiteral("Add-ons could not be updated");
    } else {
        const bool changed = parserKey(CParserTools::loadParsers(appSettings)) != addOnOutcome.parserBefore
                             || cardFrames(appSettings) != addOnOutcome.framesBefore;
        text = changed ? QStringLiteral("Add-ons updated") : QStringLiteral("Add-ons are up to date");
    }
    statusWidget->addStatus(translator->t(text));
}

// A reply that is no longer the current one (aborted by a cancel or by a new run) ends nothing.
static bool takeCurrentReply(QNetworkReply* reply, QNetworkReply*& current)
{
    if (!reply)
        return true;
    reply->deleteLater();
    if (reply != current)
        return false;
    current = nullptr;
    return true;
}

void CCollector::slotRepFinPars(QNetworkReply* reply)
{
    if (!reply || !takeCurrentReply(reply, addOnReply))
        return;
    downloadWatchdog.stop();
    addOnCancelled = false;
    bool listed = false;
    const QByteArray body = acceptedBody(reply, AddOnLists::MaxListBytes, &listed);
    if (!listed) {
        addOnOutcome.unreachable = true;
        reportAddOnRun();
        return;
    }

    // A newer parser file shipped with the program replaces an older download of the same parser.
    const QString shippedFolder = appSettings->templatesFolder + QStringLiteral("parsers");
    const scriptStruct shipped = Script::loadParsers(shippedFolder);
    scriptStruct stored = Script::loadParsers(ownFolder(appSettings));
    if (!shipped.fileName.isEmpty() && stored.parserVersion < shipped.parserVersion
        && stored.parserName == shipped.parserName) {
        QFile file(shippedFolder + QLatin1Char('/') + shipped.fileName);
        if (file.open(QIODevice::ReadOnly) && storeParserFile(file.read(ParserFile::MaxFileBytes + 1)))
            stored = Script::loadParsers(ownFolder(appSettings));
    }
    parserHeader = stored;

    const AddOnLists::ParserRecord record = AddOnLists::parseParserList(body);
    parserFilesToFetch.clear();
    fetchedParserFiles.clear();
    if (!record.fileName.isEmpty())
        parserFilesToFetch.append(record.fileName);
    const bool current = record.version == stored.parserVersion && record.name == stored.parserName;

    // With nothing to fetch the parser stage has nothing to do; the templates still come.
    if ((current && !forcedAddOnUpdate) || parserFilesToFetch.isEmpty()) {
        requestTemplateList();
        return;
    }
    if (addOnCancelled)
        return;
    const QString title = translator->t(QStringLiteral("Updating")) + QStringLiteral("...");
    downloadProgress->setWindowTitle(title);
    downloadProgress->setLabelText(title);
    downloadProgress->setValue(0);
    downloadProgress->show();
    slotLoadParsersList(nullptr);
}

void CCollector::slotLoadParsersList(QNetworkReply* reply)
{
    if (!takeCurrentReply(reply, addOnReply))
        return;
    downloadWatchdog.stop();
    if (addOnCancelled)
        return;
    if (reply) {
        bool fetched = false;
        const QByteArray body = acceptedBody(reply, ParserFile::MaxFileBytes, &fetched);
        if (!body.isEmpty())
            fetchedParserFiles.append(body);
        else if (fetched)
            addOnOutcome.notStored = true;
        else
            addOnOutcome.unreachable = true;
    } else {
        if (parserFilesToFetch.isEmpty())
            return;
        connectAddOnStage(&CCollector::slotLoadParsersList);
    }
    if (addOnCancelled)
        return;
    if (!parserFilesToFetch.isEmpty()) {
        const QString name = parserFilesToFetch.first();
        parserFilesToFetch.clear();
        sendAddOnRequest(kParserPath + name, true);
        return;
    }

    downloadProgress->setValue(50);
    QCoreApplication::processEvents();
    if (!QDir().mkpath(ownFolder(appSettings))) {
        addOnOutcome.notStored = true;
        reportAddOnRun();
        return;
    }
    if (addOnCancelled)
        return;
    for (const QByteArray& body : qAsConst(fetchedParserFiles)) {
        if (!storeParserFile(body))
            addOnOutcome.notStored = true;
    }
    fetchedParserFiles.clear();
    if (addOnCancelled)
        return;
    requestTemplateList();
}

bool CCollector::storeParserFile(const QByteArray& bytes)
{
    // The file holds scripts the look-up will run: only a complete parser file of our format
    // replaces the stored one, and only once it is fully written.
    scriptStruct parsed;
    if (bytes.size() > ParserFile::MaxFileBytes || ParserFile::parse(bytes, parsed) != ParserFile::Read)
        return false;
    const QString folder = ownFolder(appSettings);
    if (!QDir().mkpath(folder) || !duWriteWhole(folder + kParserFileName, bytes))
        return false;
    // The reader takes the first entry whose name matches without regard to case; an older file
    // spelt otherwise would shadow the new one.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry != kParserFileName && entry.compare(kParserFileName, Qt::CaseInsensitive) == 0)
            QFile::remove(folder + entry);
    }
    return true;
}

void CCollector::requestTemplateList()
{
    connectAddOnStage(&CCollector::slotLoadItemTemplates);
    if (addOnCancelled)
        return;
    sendAddOnRequest(kLayoutsPath + kListPage, true);
}

void CCollector::endAddOnRun()
{
    if (downloadProgress->isVisible())
        downloadProgress->close();
    OnUpdateTemplatesSet();
    reportAddOnRun();
}

void CCollector::slotLoadItemTemplates(QNetworkReply* reply)
{
    if (!takeCurrentReply(reply, addOnReply))
        return;
    downloadWatchdog.stop();
    if (addOnCancelled)
        return;
    bool listed = false;
    const QByteArray body = acceptedBody(reply, AddOnLists::MaxListBytes, &listed);
    // Without a list a forced run keeps the templates it has.
    if (!listed) {
        addOnOutcome.unreachable = true;
        endAddOnRun();
        return;
    }
    QList<AddOnLists::TemplateRecord> records = AddOnLists::parseTemplateList(body);

    const QString folder = CItemPreview::templateFolder(appSettings);
    if (forcedAddOnUpdate) {
        CDataFile::removeDir(folder, nullptr, nullptr);
        localTemplateNames.clear();
    }
    for (int i = records.size() - 1; i >= 0; --i) {
        if (localTemplateNames.contains(records.at(i).frame))
            records.removeAt(i);
    }
    if (!records.isEmpty() && !addOnCancelled)
        fetchTemplates(records);
    if (addOnCancelled)
        return;
    if (downloadProgress->isVisible()) {
        downloadProgress->setValue(99);
        downloadProgress->close();
    }
    OnUpdateTemplatesSet();
    reportAddOnRun();
}

void CCollector::fetchTemplates(const QList<AddOnLists::TemplateRecord>& templates)
{
    const QString folder = CItemPreview::templateFolder(appSettings);
    QDir().mkpath(folder);
    double running = 0;
    double step;
    if (!downloadProgress->isVisible()) {
        const QString title = translator->t(QStringLiteral("Updating")) + QStringLiteral("...");
        downloadProgress->setWindowTitle(title);
        downloadProgress->setLabelText(title);
        appSettings->style->setWidgetStyle(downloadProgress, DLG_MAIN, WT_DIALOG);
        downloadProgress->show();
        downloadProgress->setValue(10);
        QCoreApplication::processEvents();
        step = 100.0 / templates.size();
    } else {
        // The parser stage brought the window to 50; the templates fill the other half.
        running = 50;
        downloadProgress->setValue(50);
        QCoreApplication::processEvents();
        step = 50.0 / templates.size();
    }
    const QString base = appSettings->addOnServerUrl;
    for (const AddOnLists::TemplateRecord& record : templates) {
        if (addOnCancelled)
            break;
        const QString frameFile = AddOnLists::pathInside(folder, record.frame);
        const QString pictureFolder = AddOnLists::pathInside(folder, record.name);
        if (frameFile.isEmpty() || pictureFolder.isEmpty())
            continue;
        QDir().mkpath(pictureFolder);
        const QByteArray html =
            qerRequest(serverUrl(base, kLayoutsPath + record.frame).toString(), CItemPreview::maxFrameBytes);
        if (html.isEmpty()) {
            addOnOutcome.unreachable = true;
        } else {
            if (!duWriteWhole(frameFile, html))
                addOnOutcome.notStored = true;
            for (const QString& picture : record.pictures) {
                if (addOnCancelled)
                    break;
                const QByteArray bytes =
                    qerRequest(serverUrl(base, kLayoutsPath + record.name + QLatin1Char('/') + picture).toString(),
                               AddOnLists::MaxPictureBytes);
                const QString pictureFile = AddOnLists::pathInside(pictureFolder, picture);
                if (bytes.isEmpty())
                    addOnOutcome.unreachable = true;
                else if (!pictureFile.isEmpty() && !duWriteWhole(pictureFile, bytes))
                    addOnOutcome.notStored = true;
            }
        }
        running += step;
        downloadProgress->setValue(running - 1);
        QCoreApplication::processEvents();
    }
}

QByteArray CCollector::qerRequest(QString url, qint64 maxBytes)
{
    const QUrl address(url);
    if (!AddOnLists::acceptedBase(address))
        return QByteArray();
    if (maxBytes <= 0)
        maxBytes = AddOnLists::MaxPictureBytes;
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(address));
    CNetWait::boundReply(reply, maxBytes);
    CNetWait::waitReply(reply, templateFileWaitMs);
    const QByteArray body = acceptedBody(reply, maxBytes);
    delete reply;
    return body;
}

void CCollector::slotDownloadDataClose()
{
    // Cancel reaches this twice (the button and the window's canceled()); one cancel ends the run once.
    if (addOnCancelled)
        return;
    addOnCancelled = true;
    // The person's own Cancel needs no report; a server that stopped answering does.
    if (sender() == &downloadWatchdog)
        addOnOutcome.unreachable = true;
    else
        addOnOutcome.reported = false;
    downloadWatchdog.stop();
    downloadProgress->close();
    disconnect(addOnManager, &QNetworkAccessManager::finished, this, &CCollector::slotRepFinPars);
    disconnect(addOnManager, &QNetworkAccessManager::finished, this, &CCollector::slotLoadParsersList);
    if (addOnReply) {
        QNetworkReply* reply = addOnReply;
        addOnReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    OnUpdateTemplatesSet();
    reportAddOnRun();
}

// ---- Card-template menu ----------------------------------------------------------------------

void CCollector::OnUpdateTemplatesSet()
{
    // An action may be the one whose triggered() led here: it goes once that signal returned.
    const QList<QAction*> old = cardTemplateGroup->actions();
    for (QAction* action : old) {
        cardTemplateGroup->removeAction(action);
        cardTemplateMenu->removeAction(action);
        action->deleteLater();
    }
    const QStringList frames = cardFrames(appSettings);
    int& current = docRecord->currentLayout;
    if (current < 0 || current >= dataFile->layouts.size())
        current = 0;
    if (dataFile->layouts.isEmpty())
        return;
    const QString frame = dataFile->layouts.at(current).htmlFrame;
    auto add = [this, &frame](const QString& text, const QString& data) {
        auto* action = new QAction(text, cardTemplateMenu);
        action->setCheckable(true);
        action->setData(data);
        action->setChecked(data == frame);
        cardTemplateMenu->addAction(action);
        cardTemplateGroup->addAction(action);
        connect(action, &QAction::triggered, this, &CCollector::OnTemplateSelected);
    };
    add(translator->t(QStringLiteral("Default")), QStringLiteral("default"));
    for (const QString& file : frames)
        add(menuText(file.left(file.size() - 5)), file);
}

void CCollector::OnTemplateSelected()
{
    QAction* checked = cardTemplateGroup->checkedAction();
    const QString frame = checked ? checked->data().toString() : QString();
    int& current = docRecord->currentLayout;
    if (current < 0 || current >= dataFile->layouts.size())
        return;
    dataFile->layouts[current].htmlFrame = frame;
    CDataFile::saveLayTemplList(dataFile, &dataFile->layouts);
    itemPreview->OnTemplateChange(nullptr);
}

void CCollector::OnPopupTemplates()
{
}

// ---- Update check ----------------------------------------------------------------------------

bool CCollector::updateCheckDue(int code, const QDateTime& lastCheck, const QDateTime& now)
{
    return code > 0 && lastCheck.addDays(code) < now;
}

QNetworkReply* CCollector::checkForUpdates()
{
    if (appSettings->updateServerUrl.isEmpty())
        return nullptr;
    QNetworkRequest request(serverUrl(appSettings->updateServerUrl, kUpdatePage));
    request.setRawHeader("User-Agent", "Check for updates");
    return updateManager->get(request);
}

void CCollector::onUpdate()
{
    // The answer is not read: the status line can only say whether the server answered.
    if (QNetworkReply* reply = checkForUpdates())
        reply->setProperty(kReportedCheck, true);
    else
        statusWidget->addStatus(translator->t(QStringLiteral("Could not reach the update server")));
}

void CCollector::replyFinished(QNetworkReply* reply)
{
    if (reply) {
        reply->deleteLater();
        if (reply->property(kReportedCheck).toBool())
            statusWidget->addStatus(translator->t(CNetWait::replySucceeded(reply)
                                                      ? QStringLiteral("Checked for updates")
                                                      : QStringLiteral("Could not reach the update server")));
    }
    // A running command holds autosave back and re-arms it when it ends; re-arming here could save
    // its half-done change.
    if (autosaveSuspended)
        return;
    stopTmr();
    startTmr();
}

QString CCollector::OnDownloadUpdate()
{
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };

    // 1. The progress window with its own Cancel button.
    CProgressDialog dialog(this);
    dialog.setModal(true);
    dialog.setLabelText(t("Downloading") + QStringLiteral("..."));
    dialog.setRange(0, 100);
    dialog.setStyleSheet(QString());
    dialog.setFixedSize(250, 110);
    dialog.hideCancelButton();
    auto* cancel = new QPushButton(t("Cancel"), &dialog);
    cancel->setGeometry(160, 82, 80, 23);
    appSettings->style->setWidgetStyle(cancel, DLG_MAIN, WT_CANCEL_BUTTON);
    connect(cancel, &QPushButton::clicked, &dialog, &CProgressDialog::cancel);
    connect(this, &CCollector::updateSize, &dialog, &CProgressDialog::setMaximum);
    connect(this, &CCollector::loadedBytes, &dialog, [&dialog](int bytes) { dialog.setValue(bytes); });
    dialog.show();

    // 2.-3. The image, until it arrived, Cancel, or 30 s without a progress report.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(serverUrl(appSettings->updateServerUrl, kInstallerImage)));
    CNetWait::boundReply(reply, kMaxInstallerBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, &CCollector::setValueUpdateRpogress);
    QEventLoop loop;
    connect(&dialog, &CProgressDialog::canceled, &loop, &QEventLoop::quit);
    connect(cancel, &QPushButton::clicked, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&updateDownloadTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    updateDownloadTimer.setSingleShot(true);
    updateDownloadTimer.start(CNetWait::scaled(updateQuietMs));
    if (!reply->isFinished())
        loop.exec();
    disconnect(reply, &QNetworkReply::downloadProgress, this, &CCollector::setValueUpdateRpogress);

    // 4.
    if (reply->isFinished() && !CNetWait::replySucceeded(reply)) {
        updateDownloadTimer.stop();
        delete reply;
        dialog.close();
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Update error"), appSettings, this);
        return QString();
    }

    // 5. The first free name in the private temporary folder.
    QString stored;
    if (reply->isFinished()) {
        const QByteArray image = reply->readAll();
        QDir().mkpath(getTmpPath());
        for (int i = 0; i < 100 && stored.isEmpty(); ++i) {
            const QString path = getTmpPath() + QStringLiteral("/varnel_collector_update") + QString::number(i)
                                 + QStringLiteral(".dmg");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                continue;
            if (file.write(image) == image.size())
                stored = path;
            else
                file.remove();
        }
    }

    // 6. Installing from the image is the system's package manager's work here: the file stays.
    reply->abort();
    updateDownloadTimer.stop();
    delete reply;
    dialog.close();
    if (stored.isEmpty() && dialog.result() != 0)
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Update error"), appSettings, this);
    return stored;
}

void CCollector::setValueUpdateRpogress(qint64 received, qint64 total)
{
    updateDownloadTimer.stop();
    emit updateSize(int(qBound<qint64>(0, total + 1, INT_MAX)));
    emit loadedBytes(int(qBound<qint64>(0, received, INT_MAX)));
}
