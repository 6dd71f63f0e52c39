#include "cdropboxmanager.h"

#include "appsettings.h"
#include "datafile.h"
#include "netwait.h"
#include "qdropbox.h"
#include "qdropboxaccount.h"
#include "qdropboxfile.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kConnectionError = QStringLiteral("Connection ERROR");
const QString kOpenDbError = QStringLiteral("Open DB ERROR");
const QString kDropboxFull = QStringLiteral("Dropbox is full");

// The stream's path in the application folder: the collection's name without blanks, its title
// with every run of non-word characters as one "_", and its unique ID. Letters of any script are
// word characters, so a Cyrillic title keeps its letters.
QString remoteStreamPath(const CDataFile* file)
{
    static const QRegularExpression nonWord(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QString name = file->doc.name;
    name.remove(QLatin1Char(' '));
    QString title = file->doc.title;
    title.replace(nonWord, QStringLiteral("_"));
    return QStringLiteral("%1/%2_%3_%4%5")
        .arg(QLatin1String(kDropboxAppFolder), name, title, file->doc.uniqueId, QLatin1String(kSyncSuffix));
}

// One text and one byte block in the stream's encoding.
QByteArray streamRecord(const QString& name, const QByteArray& bytes)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << name;
    // An empty file travels as an empty block: the null marker that streaming an empty array can
    // give is a damaged field to the reader, and the whole stream could not be restored.
    out.writeBytes(bytes.constData(), uint(bytes.size()));
    return record;
}

// The name under which an image travels: its file name, followed by its subfolder below the
// images folder with "\" for "/" (images/a/b/x.jpg gives x.jpg\a\b).
QString imageRecordName(const QFileInfo& image, const QString& imagesFolder)
{
    const QString folder = image.absolutePath();
    if (folder == imagesFolder)
        return image.fileName();
    QString below = folder.mid(imagesFolder.size());
    below.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return image.fileName() + below;
}
} // namespace

QList<QFileInfo> CDropBoxManager::search(QString folder)
{
    QList<QFileInfo> found;
    if (folder.isEmpty())
        return found;
    // Hidden entries (".DS_Store") and symbolic links stay home; subfolders are searched to any
    // depth, but a linked folder is not followed.
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        found.append(it.fileInfo());
    }
    return found;
}

void CDropBoxManager::msterSyncCyrBD()
{
    Busy busy(this);
    const TaskScope sending(this, Task::Sending);
    progressBase = 0;
    spanStart = 0;
    spanEnd = 0;
    tokenRequestArmed = true;
    signInAsked = false;
    if (!dataFile || !dropbox || !dropboxFile)
        return;
    // The objects of this upload: an authorisation panel shown inside one of its waits may run
    // init() again, which replaces the members but keeps these until the engine is idle.
    QDropbox* client = dropbox;
    QDropboxFile* file = dropboxFile;
    CAppSettings* settings = dataFile->settings;
    const QString remotePath = remoteStreamPath(dataFile);

    emit progress(0);
    pause(100);

    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, &CDropBoxManager::waitTimedOut);
    guard.start(CNetWait::scaled(watchdogInterval));

    const QDropboxFileInfo root = client->requestMetadataAndWait(QLatin1String(kDropboxRoot));
    if (!root.isValid()) {
        // Only a refused token makes the stored pair worthless; a time-out or a network failure
        // says nothing about it.
        const bool refused = client->error() == QDropbox::ErrTokenExpired || signInAsked;
        if (refused && settings) {
            settings->dropboxToken = QString();
            settings->dropboxTokenSecret = QString();
        }
        guard.stop();
        tokenRequestArmed = false;
        // A refused token brings the sign-in, and a wait that was cut short has said why.
        if (!refused && !client->aborted)
            emit error(failureMessage(failureCause(client->lastHttpStatus(), client->lastFailure(),
                                                   client->error() == QDropbox::ErrApiAnswer)));
        return;
    }
    const QDropboxFileInfo appFolder = client->requestMetadataAndWait(
        QStringLiteral("%1/%2").arg(QLatin1String(kDropboxRoot), QLatin1String(kDropboxAppFolder)));
    // The client's error state does not tell a refusal any more: asking for a request token
    // cleared it.
    if (!appFolder.isValid() && signInAsked) {
        guard.stop();
        accessWithdrawn();
        return;
    }
    if (!appFolder.isValid() && !client->aborted) {
        if (!file->createFolder(QLatin1String(kDropboxAppFolder), QLatin1String(kDropboxRoot)) && !file->aborted)
            emit error(translated(QStringLiteral("Can't create working directory...")));
    }
    guard.stop();
    if (client->aborted || file->aborted)
        return;

    file->streaming = true;
    file->setFilename(QStringLiteral("%1/%2").arg(QLatin1String(kDropboxRoot), remotePath));
    if (!file->open(QIODevice::WriteOnly)) {
        emit error(translated(kConnectionError));
        return;
    }
    if (client->aborted || file->aborted)
        return;

    uploadBuffer.clear();
    {
        QDataStream out(&uploadBuffer, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << qint32(kSyncStreamMagic);
    }

    QFile collection(dataFile->docFolder + QLatin1Char('/') + dataFile->fileName);
    if (!collection.open(QIODevice::ReadOnly)) {
        emit error(translated(kOpenDbError));
        return;
    }
    const QString imagesFolder = QDir(dataFile->docFolder + QLatin1Char('/') + dataFile->doc.name).absolutePath();
    QList<QFileInfo> images = search(imagesFolder);
    // A fixed order makes two uploads of the same collection give the same stream.
    std::sort(images.begin(), images.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.absoluteFilePath() < b.absoluteFilePath(); });

    // A field above the limit would make a stream that no download accepts: refuse it before
    // anything is sent.
    qint64 total = collection.size();
    if (collection.size() > kSyncFieldLimit) {
        emit error(QStringLiteral("%1\n%2").arg(translated(kOpenDbError), dataFile->fileName));
        return;
    }
    for (const QFileInfo& image : qAsConst(images)) {
        if (image.size() > kSyncFieldLimit) {
            emit error(QStringLiteral("%1\n%2").arg(translated(kOpenDbError), image.fileName()));
            return;
        }
        total += image.size();
    }

    const QDropboxAccount account = client->requestAccountInfoAndWait();
    if (client->aborted)
        return;
    if (!account.isValid()) {
        if (signInAsked)
            accessWithdrawn();
        else
            emit error(failureMessage(failureCause(client->lastHttpStatus(), client->lastFailure(),
                                                   client->error() == QDropbox::ErrApiAnswer)));
        return;
    }
    const qint64 freeSpace = qint64(account.quota()) - qint64(account.quotaNormal());
    if (freeSpace <= 0 || freeSpace <= qint64(double(total) * 1.04 + 1048576.0)) {
        emit error(translated(kDropboxFull));
        return;
    }

    const QByteArray collectionBytes = collection.readAll();
    collection.close();
    if (collectionBytes.size() > kSyncFieldLimit) {
        emit error(QStringLiteral("%1\n%2").arg(translated(kOpenDbError), dataFile->fileName));
        return;
    }
    uploadBuffer += streamRecord(dataFile->fileName, collectionBytes);
    const QMetaObject::Connection progressLink =
        connect(file, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressUpload);
    spanEnd = 10;
    {
        QByteArray count;
        QDataStream out(&count, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << qint32(images.size());
        uploadBuffer += count;
    }

    // A chunk or commit that the service refuses ends the upload with a message; a refused
    // token also starts the authorisation again. After a failed chunk nothing is committed, so
    // the stored stream stays as it was.
    const auto sendFailed = [this, file, &progressLink] {
        disconnect(progressLink);
        uploadBuffer.clear();
        if (file->aborted)
            return;
        if (file->lastHttpStatus() == 401)
            accessWithdrawn();
        else
            emit error(failureMessage(failureCause(file->lastHttpStatus(), file->lastFailure())));
    };
    const auto sendChunk = [this, file](bool first) {
        file->write(uploadBuffer);
        const bool sent = file->flush(first);
        uploadBuffer.clear();
        return sent && !file->aborted;
    };

    if (!sendChunk(true)) {
        sendFailed();
        return;
    }

    emit progress(10);
    progressBase = 10;
    spanStart = 10;
    spanEnd = 100;
    double running = 10;
    const double step = images.isEmpty() ? 0.0 : 90.0 / images.size();

    for (const QFileInfo& image : qAsConst(images)) {
        QFile in(image.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) {
            disconnect(progressLink);
            uploadBuffer.clear();
            emit error(translated(kOpenDbError));
            return;
        }
        // One byte past what the file holds (or past the limit) tells a picture that is too
        // large; asking for the whole limit would set aside 200 MB for every picture.
        const QByteArray bytes = in.read(qMin<qint64>(in.size(), kSyncFieldLimit) + 1);
        in.close();
        if (bytes.size() > kSyncFieldLimit) {
            disconnect(progressLink);
            uploadBuffer.clear();
            emit error(QStringLiteral("%1\n%2").arg(translated(kOpenDbError), image.fileName()));
            return;
        }
        uploadBuffer += streamRecord(imageRecordName(image, imagesFolder), bytes);
        running += step;
        if (uploadBuffer.size() > kSyncChunkBytes) {
            spanEnd = running;
            if (!sendChunk(false)) {
                sendFailed();
                return;
            }
            progressBase = running;
            spanStart = running;
        }
    }
    if (!uploadBuffer.isEmpty()) {
        spanEnd = running;
        if (!sendChunk(false)) {
            sendFailed();
            return;
        }
    }

    file->close(QLatin1String(kDropboxRoot), remotePath);
    if (file->aborted || !file->lastTransferOk()) {
        sendFailed();
        return;
    }
    uploadBuffer.clear();
    disconnect(progressLink);
    emit progress(100);
    emit complite(translated(QStringLiteral("Synchronization successful")));
    tokenRequestArmed = false;
}
