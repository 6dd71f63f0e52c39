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
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <climits>
#include <cstdio>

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

QStringList cardFrames(const CAppSettings* settings)
{
    return QDir(CItemPreview::templateFolder(settings))
        .entryList(QStringList() << QStringLiteral("*.html"), QDir::Files, QDir::Name);
}

// The stored add-ons as the run leaves them on disk: every parser file of ours (the reader takes
// any spelling of its name) and every file of the card-template folder, by path, with a digest of
// its bytes. The names alone would miss a template that came again with new contents, and a file
// written again with the bytes it had is no change. Links are not followed: the run writes none.
QMap<QString, QByteArray> storedAddOns(const CAppSettings* settings)
{
    QMap<QString, QByteArray> files;
    auto add = [&files](const QString& key, const QString& path) {
        QCryptographicHash digest(QCryptographicHash::Sha256);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            digest.addData(&file);
        files.insert(key, digest.result());
    };
    const QString own = ownFolder(settings);
    for (const QString& entry : QDir(own).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (entry.compare(kParserFileName, Qt::CaseInsensitive) == 0)
            add(QStringLiteral("parser/") + entry, own + entry);
    }
    const QDir cards(CItemPreview::templateFolder(settings));
    QDirIterator it(cards.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        add(QStringLiteral("templates/") + cards.relativeFilePath(path), path);
    }
    return files;
}

// Why a finished reply gave nothing to use: an error status of the server, no HTTP answer at all,
// or an answer that is not what was asked for (too large, or a success without content).
CCollector::AddOnFailure replyFailure(const QNetworkReply* reply)
{
    CCollector::AddOnFailure failure;
    const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (reply && CNetWait::replyTooLarge(reply)) {
        failure.problem = CCollector::AddOnProblem::Unusable;
    } else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        failure.problem = CCollector::AddOnProblem::ServerError;
        failure.detail = CNetWait::failureText(reply);
    } else if (!reply || !status.isValid() || reply->error() != QNetworkReply::NoError) {
        failure.problem = CCollector::AddOnProblem::Unreachable;
    } else {
        failure.problem = CCollector::AddOnProblem::Unusable;
    }
    return failure;
}

CCollector::AddOnFailure addOnFailure(CCollector::AddOnProblem problem, const QString& detail = QString())
{
    CCollector::AddOnFailure failure;
    failure.problem = problem;
    failure.detail = detail;
    return failure;
}

bool isParserFile(const QByteArray& bytes)
{
    scriptStruct parsed;
    return bytes.size() <= ParserFile::MaxFileBytes && ParserFile::parse(bytes, parsed) == ParserFile::Read;
}

// Puts a downloaded card template in place of the stored one: its picture folder, then its frame,
// each by a rename on the same disk. The stored pictures wait in `aside` until the frame is in
// place, so that a rename that fails puts the stored template back as it was.
bool putTemplateInPlace(const QString& stagedFrame, const QString& stagedPictures, const QString& frameFile,
                        const QString& pictureFolder, const QString& aside)
{
    const bool hadPictures = QFileInfo(pictureFolder).exists() || QFileInfo(pictureFolder).isSymLink();
    if (hadPictures && !QDir().rename(pictureFolder, aside))
        return false;
    if (!QDir().rename(stagedPictures, pictureFolder)) {
        if (hadPictures)
            QDir().rename(aside, pictureFolder);
        return false;
    }
    // The frame replaces the stored one in one step; the menu never sees a template without one.
    if (std::rename(QFile::encodeName(stagedFrame).constData(), QFile::encodeName(frameFile).constData()) != 0) {
        QDir().rename(pictureFolder, stagedPictures);
        if (hadPictures)
            QDir().rename(aside, pictureFolder);
        return false;
    }
    return true;
}

// Marks an update check whose end the status line reports, and one that the time limit ended.
const char kReportedCheck[] = "reportedCheck";
const char kTimedOutCheck[] = "timedOutCheck";
// The update server answers with the newest version's number; anything longer is not that.
constexpr qint64 kMaxUpdateAnswerBytes = 64 * 1024;

// The version number on the first line of the update server's answer ("5.12.11"); empty when
// the answer is not one.
QString newestVersion(const QByteArray& body)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,6}(\\.\\d{1,6}){0,3}$"));
    const QString first = QString::fromLatin1(body.left(body.indexOf('\n') < 0 ? body.size() : body.indexOf('\n'))).trimmed();
    return number.match(first).hasMatch() ? first : QString();
}

// Whether version a is above version b, part by part ("5.12.100" is above "5.12.11").
bool versionAbove(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const int x = i < pa.size() ? pa.at(i).toInt() : 0;
        const int y = i < pb.size() ? pb.at(i).toInt() : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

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

void CCollector::noteAddOnFailure(const AddOnFailure& failure)
{
    if (addOnOutcome.failure.problem == AddOnProblem::None)
        addOnOutcome.failure = failure;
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
    // A run that an earlier one's cancel left marked would ignore its own watchdog.
    addOnCancelled = false;
    parserHeader = CParserTools::loadParsers(appSettings);
    localTemplateNames = cardFrames(appSettings);
    addOnOutcome = AddOnOutcome();
    // The parser list shows no progress, but a server that never answers it must still end the run.
    sendAddOnRequest(kParserPath + kListPage, true);
}

void CCollector::onForcedUpdate()
{
    forcedAddOnUpdate = true;
    onUpdateAddOns();
    addOnOutcome.reported = true;
    // Only a reported run compares: the silent start-up run reads no file for it.
    addOnOutcome.storedBefore = storedAddOns(appSettings);
}

void CCollector::reportAddOnRun()
{
    if (!addOnOutcome.reported)
        return;
    addOnOutcome.reported = false;
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    const AddOnFailure& failure = addOnOutcome.failure;
    QString text;
    switch (failure.problem) {
    case AddOnProblem::NoAnswer:
        text = t("No answer from the add-on server within %1 s").arg(failure.detail);
        break;
    case AddOnProblem::ServerError:
        text = t("Add-on server error") + QStringLiteral(": ") + failure.detail;
        break;
    case AddOnProblem::Unreachable:
        text = t("Could not reach the add-on server");
        break;
    case AddOnProblem::Unusable:
        text = t("The add-on server's answer could not be used");
        break;
    case AddOnProblem::NotStored:
        text = t("Add-ons could not be updated");
        break;
    case AddOnProblem::None: {
        const bool changed = storedAddOns(appSettings) != addOnOutcome.storedBefore;
        text = changed ? t("Add-ons updated") : t("Add-ons are up to date");
        break;
    }
    }
    // A template that kept its stored copy (or did not come at all) is named, whatever else went wrong.
    const QStringList& kept = addOnOutcome.templatesNotUpdated;
    if (!kept.isEmpty()) {
        QStringList quoted;
        for (const QString& name : kept)
            quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
        const QString named = (kept.size() == 1 ? t("Card template %1 could not be updated")
                                                : t("Card templates %1 could not be updated"))
                                  .arg(quoted.join(QStringLiteral(", ")));
        if (!failure.cardTemplate)
            text += QStringLiteral("; ") + named;
        else if (failure.problem == AddOnProblem::NotStored)
            text = named;
        else
            text = named + QStringLiteral(": ") + text;
    }
    statusWidget->addLastingStatus(text);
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
        noteAddOnFailure(replyFailure(reply));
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
    // A page that is not our listing (a portal's login page, an error page sent as a success)
    // names no parser file: the templates may still come, but the run does not count as current.
    if (!record.valid || (record.fileName.isEmpty() && (!current || forcedAddOnUpdate)))
        noteAddOnFailure(addOnFailure(AddOnProblem::Unusable));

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
        if (!fetched)
            noteAddOnFailure(replyFailure(reply));
        else if (!isParserFile(body))
            noteAddOnFailure(addOnFailure(AddOnProblem::Unusable));
        else
            fetchedParserFiles.append(body);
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
        noteAddOnFailure(addOnFailure(AddOnProblem::NotStored));
        reportAddOnRun();
        return;
    }
    if (addOnCancelled)
        return;
    for (const QByteArray& body : qAsConst(fetchedParserFiles)) {
        if (!storeParserFile(body))
            noteAddOnFailure(addOnFailure(AddOnProblem::NotStored));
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
    if (!isParserFile(bytes))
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
        noteAddOnFailure(replyFailure(reply));
        endAddOnRun();
        return;
    }
    QList<AddOnLists::TemplateRecord> records = AddOnLists::parseTemplateList(body);
    // Nothing of it names a template: not a list of ours (a web page, an empty answer), so it is
    // no list either. Taken as one, a forced run would remove every stored template.
    if (records.isEmpty()) {
        noteAddOnFailure(addOnFailure(AddOnProblem::Unusable));
        endAddOnRun();
        return;
    }

    const QString folder = CItemPreview::templateFolder(appSettings);
    if (forcedAddOnUpdate) {
        // Every listed template is fetched again, and what the list no longer names goes. A listed
        // one stays as it is until a whole download replaces it.
        QStringList listed;
        for (const AddOnLists::TemplateRecord& record : qAsConst(records))
            listed.append(record.frame);
        for (const QString& frame : qAsConst(localTemplateNames)) {
            if (listed.contains(frame))
                continue;
            const QString frameFile = AddOnLists::pathInside(folder, frame);
            const QString pictureFolder = AddOnLists::pathInside(folder, frame.left(frame.size() - 5));
            if (!frameFile.isEmpty())
                QFile::remove(frameFile);
            if (!pictureFolder.isEmpty() && QFileInfo(pictureFolder).isDir() && !QFileInfo(pictureFolder).isSymLink())
                CDataFile::removeDir(pictureFolder, nullptr, nullptr);
        }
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
    // A template is its frame and its pictures: each arrives in a folder of its own beside the
    // card-template folder (the same disk, so that putting it in place is a rename) and replaces
    // the stored one only once all of it arrived. A download that fails, comes back empty or
    // stalls leaves the stored template as it was.
    QTemporaryDir staging(QDir::cleanPath(folder) + QStringLiteral(".download-XXXXXX"));
    const QString stagingFolder = staging.path();
    for (const AddOnLists::TemplateRecord& record : templates) {
        if (addOnCancelled)
            break;
        const QString frameFile = AddOnLists::pathInside(folder, record.frame);
        const QString pictureFolder = AddOnLists::pathInside(folder, record.name);
        const QString stagedFrame = AddOnLists::pathInside(stagingFolder, record.frame);
        const QString stagedPictures = AddOnLists::pathInside(stagingFolder, record.name);
        if (frameFile.isEmpty() || pictureFolder.isEmpty() || stagedFrame.isEmpty() || stagedPictures.isEmpty())
            continue;
        AddOnFailure failure = addOnFailure(AddOnProblem::NotStored);
        bool whole = staging.isValid() && QDir().mkpath(stagedPictures);
        if (whole) {
            const QByteArray html = qerRequest(serverUrl(base, kLayoutsPath + record.frame).toString(),
                                               CItemPreview::maxFrameBytes, &failure);
            whole = !html.isEmpty();
            if (whole && !duWriteWhole(stagedFrame, html)) {
                failure = addOnFailure(AddOnProblem::NotStored);
                whole = false;
            }
        }
        for (const QString& picture : record.pictures) {
            if (!whole || addOnCancelled)
                break;
            const QString pictureFile = AddOnLists::pathInside(stagedPictures, picture);
            if (pictureFile.isEmpty())
                continue;
            const QByteArray bytes =
                qerRequest(serverUrl(base, kLayoutsPath + record.name + QLatin1Char('/') + picture).toString(),
                           AddOnLists::MaxPictureBytes, &failure);
            whole = !bytes.isEmpty();
            if (whole && !duWriteWhole(pictureFile, bytes)) {
                failure = addOnFailure(AddOnProblem::NotStored);
                whole = false;
            }
        }
        // A cancelled run changes nothing more, not even with a template that arrived whole.
        if (addOnCancelled)
            break;
        if (whole)
            whole = putTemplateInPlace(stagedFrame, stagedPictures, frameFile, pictureFolder,
                                       stagingFolder + QStringLiteral("/~stored"));
        if (!whole) {
            if (failure.problem == AddOnProblem::None)
                failure = addOnFailure(AddOnProblem::NotStored);
            failure.cardTemplate = true;
            noteAddOnFailure(failure);
            addOnOutcome.templatesNotUpdated.append(record.name);
        }
        // Whatever is left of this template's download (or the stored pictures it replaced).
        QFile::remove(stagedFrame);
        QDir(stagedPictures).removeRecursively();
        QDir(stagingFolder + QStringLiteral("/~stored")).removeRecursively();
        running += step;
        downloadProgress->setValue(running - 1);
        QCoreApplication::processEvents();
    }
}

QByteArray CCollector::qerRequest(QString url, qint64 maxBytes, AddOnFailure* failure)
{
    AddOnFailure unused;
    AddOnFailure& why = failure ? *failure : unused;
    why = AddOnFailure();
    const QUrl address(url);
    if (!AddOnLists::acceptedBase(address)) {
        why.problem = AddOnProblem::Unreachable;
        return QByteArray();
    }
    if (maxBytes <= 0)
        maxBytes = AddOnLists::MaxPictureBytes;
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(address));
    CNetWait::boundReply(reply, maxBytes);
    const CNetWait::Outcome outcome = CNetWait::waitReply(reply, templateFileWaitMs);
    bool fetched = false;
    const QByteArray body = acceptedBody(reply, maxBytes, &fetched);
    if (outcome == CNetWait::TimedOut)
        why = addOnFailure(AddOnProblem::NoAnswer, QString::number(templateFileWaitMs / 1000));
    else if (!fetched)
        why = replyFailure(reply);
    else if (body.isEmpty())
        why.problem = AddOnProblem::Unusable;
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
        noteAddOnFailure(addOnFailure(AddOnProblem::NoAnswer, QString::number(addOnWatchdogMs / 1000)));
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
    // The style is kept in the collection: like a theme chosen, it waits for the next save.
    localRes->modified.set();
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
    QNetworkReply* reply = updateManager->get(request);
    CNetWait::boundReply(reply, kMaxUpdateAnswerBytes);
    // A server that takes the request and never answers must not leave the check open for good.
    QTimer::singleShot(CNetWait::scaled(updateCheckWaitMs), reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(kTimedOutCheck, true);
        reply->abort();
    });
    return reply;
}

void CCollector::onUpdate()
{
    if (QNetworkReply* reply = checkForUpdates())
        reply->setProperty(kReportedCheck, true);
    else
        statusWidget->addLastingStatus(translator->t(QStringLiteral("Could not reach the update server")));
}

QString CCollector::updateCheckResult(QNetworkReply* reply)
{
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    if (reply->property(kTimedOutCheck).toBool())
        return t("No answer from the update server within %1 s").arg(updateCheckWaitMs / 1000);
    if (!CNetWait::replySucceeded(reply)) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (CNetWait::replyTooLarge(reply))
            return t("The update server's answer could not be used");
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            return t("Update server error") + QStringLiteral(": ") + CNetWait::failureText(reply);
        return t("Could not reach the update server");
    }
    const QString newest = newestVersion(reply->read(kMaxUpdateAnswerBytes));
    if (newest.isEmpty())
        return t("The update server's answer could not be used");
    if (versionAbove(newest, programVersion()))
        return t("Version %1 is available").arg(newest);
    return t("Varnel Dumarovistelle is up to date");
}

void CCollector::replyFinished(QNetworkReply* reply)
{
    if (reply) {
        reply->deleteLater();
        if (reply->property(kReportedCheck).toBool())
            statusWidget->addLastingStatus(updateCheckResult(reply));
    }
    // A running command holds autosave back and re-arms it when it ends; re-arming here could save
    // its half-done change. Nothing here changes items, so a running save is not waited for: the
    // window would stand still until its items were written.
    if (autosaveSuspended)
        return;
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
