// The restore of a collection from its sync stream: the header decides where the collection goes,
// then the whole stream is downloaded into a folder of its own and installed, over a known copy
// with a backup and roll-back, or in a new place.
#include "cdropboxmanager.h"

#include "appsettings.h"
#include "datafile.h"
#include "netwait.h"
#include "qdropboxfile.h"

#include <QDir>
#include <QFile>

namespace {
const QString kCorrupted = QStringLiteral("Data is corrupted!");
const QString kSuccess = QStringLiteral("Synchronization successful");
const QString kLeftover = QStringLiteral("A leftover copy could not be removed:");
const QString kBackupFolder = QStringLiteral("backUp");
const QString kExtension = QStringLiteral(".zr");
// Numbered download folders (or, for a flat collection, numbered names) tried before giving up.
constexpr int kDownloadSlots = 100;

// The failure classes of a replacement: what the roll-back has to undo.
enum FailureClass { NothingTouched = 0, BackupStarted = 1, CopyDeleted = 2 };

// A dangling link counts as taken: creating through it would write somewhere else.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString withSlashes(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    while (folder.contains(QLatin1String("//")))
        folder.replace(QLatin1String("//"), QLatin1String("/"));
    return folder;
}

// The file of a restored collection is name.zr inside its own folder name.zr.
QString collectionPathIn(const QString& folder, const QString& name)
{
    return folder + name + kExtension + QLatin1Char('/') + name + kExtension;
}

void attempt(bool ok, FailureClass failureClass)
{
    if (!ok)
        throw failureClass;
}

CDropBoxManager::RestoreFileOps realFileOps()
{
    CDropBoxManager::RestoreFileOps ops;
    ops.copyFile = [](const QString& from, const QString& to) { return QFile::copy(from, to); };
    ops.copyFolder = [](const QString& from, const QString& to) { return CDataFile::cpDir(from, to, nullptr, nullptr); };
    ops.removeFile = [](const QString& path) { return QFile::remove(path); };
    ops.removeFolder = [](const QString& folder) { return CDataFile::removeDir(folder, nullptr, nullptr); };
    ops.clearFolder = [](const QString& folder) { return CDataFile::rmDir(folder); };
    ops.makePath = [](const QString& folder) { return QDir().mkpath(folder); };
    return ops;
}
} // namespace

CDropBoxManager::RestoreFileOps& CDropBoxManager::restoreFileOps()
{
    static RestoreFileOps ops = realFileOps();
    return ops;
}

void CDropBoxManager::resetRestoreFileOps()
{
    restoreFileOps() = realFileOps();
}

bool CDropBoxManager::sync(QString path)
{
    Busy busy(this);
    const TaskScope downloading(this, Task::Downloading);
    if (!dropboxFile)
        return false;
    disconnect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    disconnect(dropboxFile, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressDownloadPacket);
    disconnect(dropboxFile, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressCopy);
    if (!dataFile)
        return false;

    headerOnly = true;
    signInAsked = false;
    resetParser();
    dropboxFile->streaming = true;
    dropboxFile->setFilename(QLatin1String(kDropboxRoot) + path);

    emit progress(0);
    emit setProgresTitle(translated(QStringLiteral("Get info")));
    connect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    watchdog.start(CNetWait::scaled(watchdogInterval));
    if (!dropboxFile->open(QIODevice::ReadOnly)) {
        // A cancel, the watchdog or a broken reply has already ended the wait and said what
        // there was to say; only a failure that nothing reported yet gets the message.
        if (dropboxFile->aborted)
            watchdog.stop();
        else
            connectError();
        return false;
    }
    watchdog.stop();
    remotePath = path;
    dropboxFile->close(QString(), QString());
    if (dropboxFile->aborted)
        return false;
    disconnect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    emit progress(100);
    pause(100);
    if (baseData.isEmpty()) {
        emit error(failureMessage(endedEarlyCause()));
        return false;
    }

    CAppSettings* settings = dataFile->settings;
    const QString noImage =
        settings ? settings->resourceImagesFolder + QStringLiteral("noimage.png") : QString();
    CDataFile::sDBFile header;
    const bool readable = CDataFile::loadDBPreview(QString(), header, noImage, &baseData);
    baseData.clear();
    // Without an ID the stream matches nothing, and a header that does not read cannot be a
    // collection anyone could open: neither may make a folder.
    if (!readable || header.uniqueId.isEmpty()) {
        emit error(translated(kCorrupted));
        return false;
    }
    const QString uniqueId = header.uniqueId;
    const QString title = header.title;

    QString matched;
    int matches = 0;
    const QStringList known = settings ? settings->knownDatabases : QStringList();
    for (const QString& candidate : known) {
        CDataFile::sDBFile record;
        if (CDataFile::loadDBPreview(candidate, record, noImage, nullptr) && record.uniqueId == uniqueId) {
            matched = candidate;
            ++matches;
        }
    }

    announceResult = true;
    if (matches != 1) {
        emit requestPath(title, QFileInfo(baseFileName).baseName());
        return true;
    }

    announceResult = false;
    openPath.clear();
    const QFileInfo match(matched);
    const QString folder = QFileInfo(match.absolutePath()).absolutePath() + QLatin1Char('/');
    if (!syncNewDB(folder, CDataFile::collectionBaseName(matched), matched)) {
        emit progress(100);
        return false;
    }
    if (dropboxFile->aborted)
        return false;
    emit openDoc(openPath.isEmpty() ? matched : openPath);
    emit complite(successMessage());
    return true;
}

bool CDropBoxManager::syncNewDB(QString folder, QString name, QString existingPath)
{
    Busy busy(this);
    const TaskScope downloading(this, Task::Downloading);
    // The name becomes one entry of a path; whatever calls through the meta-object system, it
    // must not reach outside the chosen folder.
    if (!dropboxFile || !dataFile || !isPlainName(name))
        return false;

    const QFileInfo existing(existingPath);
    const bool flat = !existingPath.isEmpty() && existing.fileName() != QFileInfo(existing.absolutePath()).fileName();
    if (flat)
        folder = existing.absolutePath();

    connect(dropboxFile, &QDropboxFile::progress, this, &CDropBoxManager::calcProgressDownloadPacket,
            Qt::UniqueConnection);
    emit progress(0);
    pause(100);
    emit setProgresTitle(translated(QStringLiteral("Downloading")));

    targetName = name;
    headerOnly = false;
    leftovers.clear();
    folder = withSlashes(folder);

    // A known copy in the folder layout is replaced where it is, under its own file name, so a
    // name with a dot in it is restored over the copy that matched and not beside it.
    const bool replacesKnownCopy = !flat && !existingPath.isEmpty();
    const QString collectionFolder = replacesKnownCopy ? existing.absolutePath() : folder + name + kExtension;
    const QString fileName = replacesKnownCopy ? existing.fileName() : name + kExtension;

    const QString first = flat ? folder + name + kExtension : collectionFolder;
    QString download;
    if (!taken(first)) {
        download = first;
    } else {
        for (int k = 0; k < kDownloadSlots && download.isEmpty(); ++k) {
            const QString candidate = flat ? folder + name + QString::number(k) + kExtension
                                           : collectionFolder + QLatin1Char('/') + fileName + QString::number(k);
            if (!taken(candidate)) {
                download = candidate;
                if (flat)
                    name += QString::number(k);
            }
        }
    }
    // Every slot taken: nothing here is ours to write into or remove.
    if (download.isEmpty())
        return false;
    targetName = name;
    targetFolder = QFileInfo(download);

    RestoreFileOps& ops = restoreFileOps();
    try {
        attempt(ops.makePath(download) && !dropboxFile->aborted, NothingTouched);

        resetParser();
        dropboxFile->streaming = true;
        dropboxFile->setFilename(QLatin1String(kDropboxRoot) + remotePath);
        attempt(dropboxFile->open(QIODevice::ReadOnly), NothingTouched);
        dropboxFile->close(QString(), QString());
        if (dropboxFile->aborted) {
            receiveBuffer.clear();
            throw NothingTouched;
        }
        // A stream that ended inside a field, or before the images it announced, is not the
        // collection that was uploaded: installing it would lose pictures without a word.
        const bool complete = parseState == 4 && imagesLeft == 0 && receiveBuffer.size() == receiveOffset;
        if (!complete) {
            emit progress(100);
            emit error(failureMessage(endedEarlyCause()));
            throw NothingTouched;
        }

        emit lock();
        emit progress(100);
        pause(100);

        if (!flat && download != collectionFolder)
            replaceKnownCopy(collectionFolder, fileName, download);
    } catch (FailureClass failureClass) {
        rollBack(failureClass, collectionFolder, fileName, download);
        receiveBuffer.clear();
        receiveOffset = 0;
        return false;
    }

    const QString restored = flat ? collectionPathIn(folder, name) : collectionFolder + QLatin1Char('/') + fileName;
    if (flat) {
        if (dataFile->settings) {
            QStringList& known = dataFile->settings->knownDatabases;
            const int at = known.indexOf(existingPath);
            if (at >= 0) {
                known[at] = restored;
                openPath = restored;
            }
        }
        for (const QString& file : {existingPath, existingPath + QStringLiteral(".000")}) {
            if (taken(file) && !ops.removeFile(file))
                leftovers.append(file);
        }
        const QString oldImages = CDataFile::imagesFolderOf(existingPath);
        if (!ops.removeFolder(oldImages))
            leftovers.append(oldImages);
    }

    receiveBuffer.clear();
    receiveOffset = 0;
    emit addDB(restored);
    if (announceResult) {
        emit openDoc(restored);
        emit complite(successMessage());
    }
    return true;
}

QString CDropBoxManager::successMessage() const
{
    QString text = translated(kSuccess);
    if (!leftovers.isEmpty()) {
        text += QLatin1Char('\n') + translated(kLeftover);
        for (const QString& path : leftovers)
            text += QLatin1Char('\n') + QDir::toNativeSeparators(path);
    }
    return text;
}

void CDropBoxManager::replaceKnownCopy(const QString& collectionFolder, const QString& fileName, const QString& download)
{
    RestoreFileOps& ops = restoreFileOps();
    const QString file = collectionFolder + QLatin1Char('/') + fileName;
    const QString images = CDataFile::imagesFolderOf(file);
    const QString imagesName = QFileInfo(images).fileName();
    const QString backup = collectionFolder + QLatin1Char('/') + kBackupFolder;
    const QString backupCopy = backup + QLatin1Char('/') + fileName;
    const QString downloadedFile = download + QLatin1Char('/') + targetName + kExtension;

    if (taken(backup))
        attempt(ops.clearFolder(backup), NothingTouched);
    attempt(ops.makePath(backupCopy + QLatin1Char('/') + imagesName), BackupStarted);
    attempt(ops.copyFile(file, backupCopy + QLatin1Char('/') + fileName), BackupStarted);
    attempt(ops.copyFolder(images, backupCopy + QLatin1Char('/') + imagesName), BackupStarted);
    attempt(ops.removeFile(file), BackupStarted);
    attempt(ops.removeFolder(images), CopyDeleted);
    attempt(ops.copyFile(downloadedFile, file), CopyDeleted);
    attempt(ops.copyFolder(downloadImagesFolder(), images), CopyDeleted);
    for (const QString& done : {download, backup}) {
        if (!ops.removeFolder(done))
            leftovers.append(done);
    }
}

void CDropBoxManager::rollBack(int failureClass, const QString& collectionFolder, const QString& fileName,
                               const QString& download)
{
    RestoreFileOps& ops = restoreFileOps();
    const QString file = collectionFolder + QLatin1Char('/') + fileName;
    const QString images = CDataFile::imagesFolderOf(file);
    const QString backup = collectionFolder + QLatin1Char('/') + kBackupFolder;
    const QString backupCopy = backup + QLatin1Char('/') + fileName;

    if (failureClass == BackupStarted) {
        ops.removeFolder(download);
        ops.removeFolder(backup);
        return;
    }
    if (failureClass == CopyDeleted) {
        // Each step needs the one before: a copy that cannot be put back whole keeps its backup.
        const bool cleared = !taken(file) || ops.removeFile(file);
        if (cleared && ops.copyFolder(backupCopy + QLatin1Char('/') + QFileInfo(images).fileName(), images)
            && ops.copyFile(backupCopy + QLatin1Char('/') + fileName, file))
            ops.removeFolder(backup);
    }
    ops.removeFolder(download);
}
