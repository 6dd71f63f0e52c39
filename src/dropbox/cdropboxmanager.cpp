#include "cdropboxmanager.h"

#include "appsettings.h"
#include "datafile.h"
#include "netwait.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "translate.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QPointer>

#include <cmath>

namespace {
const QString kConnectionError = QStringLiteral("Connection ERROR");
const QString kAccessWithdrawn = QStringLiteral("Access to your Dropbox folder was withdrawn.");
const QString kSignInCancelled = QStringLiteral("Dropbox sign-in was cancelled.");
const QString kSignInAgain = QStringLiteral("Sign in to Dropbox again to continue.");
const QString kNoAnswer = QStringLiteral("the service gave no answer within %1 s.");

QString appFolderPath()
{
    return QStringLiteral("%1/%2").arg(QLatin1String(kDropboxRoot), QLatin1String(kDropboxAppFolder));
}
} // namespace

CDropBoxManager::Busy::Busy(CDropBoxManager* engine) : m_engine(engine)
{
    ++m_engine->busyDepth;
}

CDropBoxManager::Busy::~Busy()
{
    if (--m_engine->busyDepth > 0)
        return;
    m_engine->retireObjects();
    m_engine->holdSignIn = false;
    if (m_engine->signInHeld) {
        m_engine->signInHeld = false;
        // The holder still closes its progress window on the way back to the event loop.
        QMetaObject::invokeMethod(m_engine, [engine = m_engine] { engine->offerSignIn(); }, Qt::QueuedConnection);
    }
}

CDropBoxManager::CDropBoxManager(QObject* parent) : QObject(parent)
{
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, &CDropBoxManager::waitTimedOut);
}

CDropBoxManager::~CDropBoxManager()
{
    watchdog.stop();
}

QString CDropBoxManager::translated(const QString& text) const
{
    if (dataFile && dataFile->settings && dataFile->settings->translator)
        return dataFile->settings->translator->t(text);
    return text;
}

void CDropBoxManager::retireObjects()
{
    // Called with no engine frame on the stack; the caller of the engine's outermost frame may
    // still be a signal emission of a retired object, so the objects go once control is back in
    // the event loop.
    for (QObject* object : qAsConst(retired))
        object->deleteLater();
    retired.clear();
}

void CDropBoxManager::init(CDataFile* file)
{
    Busy busy(this);
    dataFile = file;
    if (!file)
        return;

    for (QObject* old : {static_cast<QObject*>(dropboxFile), static_cast<QObject*>(dropbox)}) {
        if (!old)
            continue;
        disconnect(old, nullptr, this, nullptr);
        retired.append(old);
    }

    const QDropboxConfig config = QDropboxConfig::fromSettings(file->settings);
    dropbox = new QDropbox(config.appKey, config.appSecret, QDropbox::SignPlaintext, config.apiHost, this);
    dropbox->setContentHost(config.contentHost);
    dropbox->setWebHost(config.webHost);
    dropboxFile = new QDropboxFile(dropbox, this);

    if (file->settings) {
        dropbox->setToken(file->settings->dropboxToken);
        dropbox->setTokenSecret(file->settings->dropboxTokenSecret);
    }

    connect(dropbox, &QDropbox::tokenExpired, this, &CDropBoxManager::requestToken);
    connect(dropbox, &QDropbox::requestTokenFinished, this, &CDropBoxManager::tokenExpired);
    connect(dropbox, &QDropbox::metadataReceived, this, &CDropBoxManager::connectDropBox);
    connect(dropboxFile, &QDropboxFile::getData, this, &CDropBoxManager::getData);
    connect(dropboxFile, &QDropboxFile::error, this, &CDropBoxManager::connectError);
}

QString CDropBoxManager::getLink()
{
    if (!dropbox)
        return QString();
    return dropbox->authorizeLink().toString(QUrl::FullyEncoded);
}

void CDropBoxManager::openBrowserLink()
{
    if (dropbox)
        QDesktopServices::openUrl(dropbox->authorizeLink());
}

void CDropBoxManager::requestToken()
{
    Busy busy(this);
    ++refusals;
    if (!tokenRequestArmed || !dropbox)
        return;
    if (dataFile && dataFile->settings) {
        CAppSettings* settings = dataFile->settings;
        if (!settings->dropboxToken.isNull())
            settings->dropboxToken = QString();
        if (!settings->dropboxTokenSecret.isNull())
            settings->dropboxTokenSecret = QString();
    }
    dropbox->setToken(QString());
    dropbox->setTokenSecret(QString());
    tokenRequestArmed = false;
    signInAsked = true;
    dropbox->requestToken(false);
}

void CDropBoxManager::tokenExpired(QString token, QString secret)
{
    Q_UNUSED(token)
    Q_UNUSED(secret)
    if (holdSignIn) {
        signInHeld = true;
        return;
    }
    offerSignIn();
}

void CDropBoxManager::offerSignIn()
{
    // The holder's authorisation panel runs inside this slot and may start a new operation.
    Busy busy(this);
    authRequested = true;
    const QString link = getLink();
    emit signalTokenExpired(link);
    tokenRequestArmed = false;
    progressBase = 0;
}

void CDropBoxManager::requestAccessToken()
{
    if (!dataFile || !dropbox)
        return;
    Busy busy(this);
    const TaskScope signingIn(this, Task::SignIn);
    QDropbox* client = dropbox;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &CDropBoxManager::waitTimedOut);
    timer.start(CNetWait::scaled(watchdogInterval));
    const bool ok = client->requestAccessTokenAndWait();
    timer.stop();
    // A wait ended by the watchdog or a cancel leaves the request token in the client; storing
    // it as the access token would only make the next operation fail.
    if (ok && !client->aborted && !client->token().isEmpty()) {
        signInCancelled = false;
        if (dataFile->settings) {
            dataFile->settings->dropboxToken = client->token();
            dataFile->settings->dropboxTokenSecret = client->tokenSecret();
        }
        getDataList();
    }
    timer.stop();
}

void CDropBoxManager::msterSyncCyrBDReg()
{
    Busy busy(this);
    tokenRequestArmed = false;
    requestAccessToken();
    msterSyncCyrBD();
}

void CDropBoxManager::getDataList()
{
    Busy busy(this);
    const TaskScope listing(this, Task::Listing);
    tokenRequestArmed = true;
    authRequested = false;
    remoteList.clear();
    emit clear();

    QDropbox* client = dropbox;
    if (!client || client->aborted)
        return;

    const int refusalsBefore = refusals;
    watchdog.start(CNetWait::scaled(watchdogInterval));
    const QDropboxFileInfo folder = client->requestMetadataAndWait(appFolderPath());
    remoteList = folder.contents();
    watchdog.stop();

    if (client->aborted) {
        remoteList.clear();
        return;
    }
    if (!remoteList.isEmpty()) {
        updateList();
    } else if (authRequested) {
        emit error(translated(QStringLiteral("List Empty")));
    } else if (!folder.isValid() && refusals == refusalsBefore) {
        // An empty table would tell the person that nothing is stored.
        const QString why = listingFailure(client);
        if (!why.isEmpty())
            emit error(failureMessage(why));
    }
}

QString CDropBoxManager::listingFailure(const QDropbox* client) const
{
    const int status = client->lastHttpStatus();
    // No application folder yet means nothing was ever stored, which the empty table says; a
    // refused token brings the sign-in panel instead.
    if (status == 404 || status == 401 || client->error() == QDropbox::ErrTokenExpired)
        return QString();
    return failureCause(status, client->lastFailure(), client->error() == QDropbox::ErrApiAnswer);
}

QString CDropBoxManager::failureCause(int status, const QString& failure, bool unreadable) const
{
    if (unreadable || failure.isEmpty())
        return translated(QStringLiteral("its answer could not be read."));
    // The service's own words may end their sentence; the stop after the quote ends this one.
    QString quoted = failure;
    while (quoted.endsWith(QLatin1Char('.')))
        quoted.chop(1);
    if (status > 0 && (status < 200 || status > 299))
        return translated(QStringLiteral("the service answered with an error")) + QStringLiteral(" (%1).").arg(quoted);
    return translated(QStringLiteral("the network failed")) + QStringLiteral(" (%1).").arg(quoted);
}

QString CDropBoxManager::endedEarlyCause() const
{
    // A stream that is gone by now is answered with an empty download.
    if (dropboxFile && dropboxFile->lastHttpStatus() == 404)
        return failureCause(404, dropboxFile->lastFailure());
    return translated(QStringLiteral("the download ended before the whole collection had arrived."));
}

QString CDropBoxManager::failureMessage(const QString& why) const
{
    QString what;
    switch (task) {
    case Task::Listing: what = QStringLiteral("The Dropbox folder could not be listed:"); break;
    case Task::SignIn: what = QStringLiteral("Dropbox sign-in failed:"); break;
    case Task::Sending: what = QStringLiteral("The collection could not be sent to Dropbox:"); break;
    case Task::Downloading: what = QStringLiteral("The collection could not be downloaded from Dropbox:"); break;
    case Task::None: break;
    }
    // Without a task or a cause there is nothing more precise to say.
    if (what.isEmpty() || why.isEmpty())
        return dataFile ? translated(kConnectionError) : kConnectionError;
    return translated(what) + QLatin1Char(' ') + why;
}

void CDropBoxManager::updateList()
{
    const QString dateFormat =
        (dataFile ? dataFile->doc.format.dateFormat : CDataFile::sDocSettings().dateFormat) + QStringLiteral(" hh:mm:ss");
    for (const QDropboxFileInfo& entry : qAsConst(remoteList)) {
        if (entry.isDir() || !entry.path().endsWith(QLatin1String(kSyncSuffix), Qt::CaseSensitive))
            continue;
        emit addData(CDataFile::utf16ToString(entry.path()), entry.modified().toString(dateFormat));
    }
}

void CDropBoxManager::logOut()
{
    Busy busy(this);
    if (dropbox)
        dropbox->logOut();
    // A log-out that left the pair in the settings file would keep the account open to the next
    // start of the program.
    if (dataFile && dataFile->settings) {
        dataFile->settings->dropboxToken.clear();
        dataFile->settings->dropboxTokenSecret.clear();
        dataFile->settings->saveSettings();
    }
    getDataList();
}

void CDropBoxManager::removePath(QString path)
{
    Busy busy(this);
    // A failed deletion is not reported: the listing that follows shows whether the stream is gone.
    if (dropboxFile)
        dropboxFile->removeFile(path, QLatin1String(kDropboxRoot));
    getDataList();
}

void CDropBoxManager::cancelSignIn()
{
    signInCancelled = true;
    cancelConnect();
}

void CDropBoxManager::cancelConnect()
{
    watchdog.stop();
    if (dropbox)
        dropbox->abortConnection();
    if (dropboxFile)
        dropboxFile->abortOperation();
}

void CDropBoxManager::waitTimedOut()
{
    timedOut = true;
    connectError();
    timedOut = false;
}

void CDropBoxManager::connectError()
{
    Busy busy(this);
    emit progress(100);
    watchdog.stop();
    // A transfer that broke says why; the remote file's status is that of an earlier transfer
    // when the wait simply ran out. A transfer that the service refused for its token failed
    // for that reason, not the network's.
    const int status = !timedOut && dropboxFile ? dropboxFile->lastHttpStatus() : 0;
    const bool refused = status == 401;
    const QString why = timedOut ? translated(kNoAnswer).arg(watchdogInterval / 1000)
                        : status != 0 ? failureCause(status, dropboxFile->lastFailure())
                                      : QString();
    if (dropbox)
        dropbox->abortConnection();
    if (dropboxFile)
        dropboxFile->abortOperation();
    pause(100);
    if (refused)
        accessWithdrawn();
    else
        emit error(failureMessage(why));
    watchdog.stop();
}

void CDropBoxManager::accessWithdrawn()
{
    Busy busy(this);
    holdSignIn = true;
    // A refusal after a cancelled sign-in is the lack of one, not a withdrawal.
    emit error(translated(signInCancelled ? kSignInCancelled : kAccessWithdrawn) + QLatin1Char('\n')
               + translated(kSignInAgain));
    // A refused transfer reaches no handler of the client: unless a refusal the client saw has
    // already asked for it, the sign-in starts here.
    if (!signInAsked) {
        tokenRequestArmed = true;
        requestToken();
    }
}

void CDropBoxManager::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void CDropBoxManager::connectDropBox(QString json)
{
    Q_UNUSED(json)
    emit enabled();
}

void CDropBoxManager::setBaseSize(qint64 size)
{
    baseSize = size;
}

void CDropBoxManager::calcProgressUpload(double percent)
{
    if (std::isnan(percent) || percent == 0 || progressBase < 0 || spanStart < 0)
        return;
    const double value = spanEnd == 0 ? progressBase + percent
                                      : progressBase + percent * (spanEnd - spanStart) / 100.0;
    if (value > 0 && value < 100)
        emit progress(value);
}

void CDropBoxManager::calcProgressDownloadBase(double bytes)
{
    if (dropboxFile && dropboxFile->aborted)
        return;
    if (baseSize <= 0 && bytes > 0 && bytes < 100) {
        emit progress(bytes);
        return;
    }
    if (baseSize <= 0)
        return;
    const double exact = 100.0 / double(baseSize) * bytes;
    // Out-of-range values (a count past the file's size) would not fit the integer.
    if (!(exact >= 1 && exact < 100))
        return;
    const int value = int(exact);
    if (value >= 1 && value <= 99)
        emit progress(value);
}

void CDropBoxManager::calcProgressDownloadPacket(double percent)
{
    if (dropboxFile && dropboxFile->aborted)
        return;
    const double value = percent * 0.95;
    if (value > 0 && value < 100)
        emit progress(value);
}

void CDropBoxManager::calcProgressCopy(double percent)
{
    Q_UNUSED(percent)
}
