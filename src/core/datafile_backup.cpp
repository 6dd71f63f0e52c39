/*
 * Copies a collection's images folder and its .zr file into backup folders, and restores such a
 * backup into a known or newly chosen collection. doBackup rotates numbered generations name.zr0
 * to name.zrN-1 in the configured backup folder, shifting each one up by one before copyGeneration
 * writes the newest into .zr0; checkForBackup tells whether none of those folders was modified
 * today. manualBackup writes one folder stamped with backupClock's seconds in hex and stores its
 * parent in the settings' named values. restoreBackup finds the target collection by the unique id
 * that loadDBPreview reads, copies the backup beside it and swaps the two by renames. cpDir,
 * removeDir and rmDir recurse through folders, removing links rather than following them, and
 * FolderProgress shows a window only when settings are given.
 */
#include "datafile.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cprogressdialog.h"
#include "diskutils.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

// Replaceable source of seconds since the epoch; manualBackupOf turns its value into the hex stamp
// of the folder name, so assigning another function changes that stamp.
std::function<qint64()> CDataFile::backupClock = [] { return QDateTime::currentSecsSinceEpoch(); };

namespace {

// Named value of the settings that keeps the folder of the last manual backup.
const QString kLastBackupFolder = QStringLiteral("lastBackupFolder");

// Falls back to the untranslated text when there are no settings or no translator, so every
// message helper also works with null settings.
QString tr(CAppSettings* settings, const QString& text)
{
    return settings && settings->translator ? settings->translator->t(text) : text;
}

void showError(CAppSettings* settings, const QString& text)
{
    CInfoDlgWin::showInfoMessageBox(tr(settings, QStringLiteral("Error")), tr(settings, text), settings, nullptr);
}

// Collapses doubled forward slashes and turns backslashes into slashes, so that insideImagesFolder
// can compare paths as plain strings.
QString normalised(QString path)
{
    path.replace(QLatin1String("//"), QLatin1String("/"));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString withoutTrailingSlash(QString path)
{
    // Stops at one character so that "/" stays the root rather than becoming empty; "a//" becomes
    // "a".
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    return path;
}

// A new generation that would lie inside the images folder it copies would copy itself.
bool insideImagesFolder(const QString& source, const QString& target, const QString& name)
{
    // With source "/c/Coins" and name "Coins" this looks for "/c/Coins/", so a target
    // "/c/coins/sub/Coins_1a.zr0" is refused because the match ignores case.
    const QString imagesFolder = QFileInfo(source).path() + QLatin1Char('/') + name + QLatin1Char('/');
    return target.contains(imagesFolder, Qt::CaseInsensitive);
}

// The progress window of the folder operations; none when no settings are given.
class FolderProgress
{
public:
    // The range runs to 101 while the steps add up to at most 100; the pause of 100 ms lets the
    // window paint before the work starts.
    FolderProgress(CAppSettings* settings, QWidget* parent, const QString& label)
    {
        if (!settings)
            return;
        dialog = new CProgressDialog(parent);
        dialog->setWindowModality(Qt::ApplicationModal);
        if (settings->style)
            settings->style->setWidgetStyle(dialog, DLG_MAIN, WT_DIALOG);
        dialog->setRange(0, 101);
        dialog->hideCancelButton();
        dialog->setLabelText(tr(settings, label) + QStringLiteral("..."));
        dialog->show();
        CDataFile::pause(100);
    }
    ~FolderProgress() { delete dialog; }
    FolderProgress(const FolderProgress&) = delete;
    FolderProgress& operator=(const FolderProgress&) = delete;

    void start(int entries)
    {
        // With 4 entries each advance adds 25; with none the step stays 0, and this avoids a
        // division by zero.
        step = entries > 0 ? 100.0 / entries : 0.0;
        if (dialog)
            dialog->setValue(0);
    }
    void advance()
    {
        value += step;
        if (dialog)
            dialog->setValue(value);
        // Events are processed even without a window, so the application stays responsive during
        // long copies.
        QCoreApplication::processEvents();
    }

private:
    CProgressDialog* dialog = nullptr;
    double step = 0;
    double value = 0;
};

// Copies the images folder and the collection file of a collection into a generation folder.
// Both must arrive: a generation without its collection file cannot be restored.
bool copyGeneration(const QString& imagesSource, const QString& collectionFile, const QString& target,
                    const QString& name, CAppSettings* settings)
{
    // mkpath also creates missing parents; cpDir below can only create the last level of its
    // destination.
    QDir().mkpath(target);
    if (!CDataFile::cpDir(imagesSource, target + QLatin1Char('/') + name, settings, nullptr)) {
        showError(settings, QStringLiteral("Can't create Backup!"));
        return false;
    }
    const QString fileTarget = target + QLatin1Char('/') + name + QStringLiteral(".zr");
    // A copy never overwrites: a second backup in the same second keeps the first one's file.
    QFile::copy(collectionFile, fileTarget);
    // Success is judged by the file being present afterwards, not by the copy's result, so a file
    // already there counts as arrived.
    if (!QFileInfo(fileTarget).isFile()) {
        showError(settings, QStringLiteral("Can't create Backup!"));
        return false;
    }
    return true;
}

QString manualBackupOf(const QString& name, const QString& imagesSource,
                       const QString& collectionFile, const QString& destination, CAppSettings* settings)
{
    // An empty destination would put the backup at the top of the file system.
    if (destination.isEmpty() || QFileInfo(destination).isRelative()) {
        showError(settings, QStringLiteral("Wrong backup folder!"));
        return QString();
    }
    // The clock is cut to 32 bits and written in hex: 1700000000 seconds give the stamp
    // "6553f100".
    const QString stamp = QString::number(quint32(CDataFile::backupClock()), 16);
    const QString backupName = name + QLatin1Char('_') + stamp;
    const QString source = normalised(imagesSource);
    // With destination "/b" and name "Coins" the target becomes "/b/Coins_6553f100.zr0", holding
    // the folder Coins_6553f100 and the file Coins_6553f100.zr.
    const QString target = normalised(destination + QLatin1Char('/') + backupName + QStringLiteral(".zr0"));
    if (insideImagesFolder(source, target, name)) {
        showError(settings, QStringLiteral("Wrong backup folder!"));
        return QString();
    }
    if (!copyGeneration(source, collectionFile, target, backupName, settings))
        return QString();
    if (settings)
        settings->namedValues.insert(kLastBackupFolder, QDir::cleanPath(destination));
    return target;
}

} // namespace

// True when backups are enabled, an open collection has fields and items, and no name.zr* folder
// was modified today; with no such folder the newest date stays in 1900, so the answer is true.
bool CDataFile::checkForBackup()
{
    if (!settings || settings->backupCount == 0 || docFolder.isEmpty() || fileName.isEmpty()
        || doc.fields.isEmpty() || doc.items.isEmpty())
        return false;
    // The separator is added to the setting itself, because doBackup appends the collection name
    // directly to backupFolder.
    if (!settings->backupFolder.endsWith(QLatin1Char('/')) && !settings->backupFolder.endsWith(QLatin1Char('\\')))
        settings->backupFolder += QLatin1Char('/');
    const QString name = QFileInfo(fileName).baseName();
    QDir dir(settings->backupFolder);
    const QFileInfoList entries = dir.entryInfoList(QStringList() << name + QStringLiteral(".zr*"),
                                                    QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    QDateTime latest(QDate(1900, 1, 1), QTime(0, 0));
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified() > latest)
            latest = entry.lastModified();
    }
    // Only the day is compared, so a backup made shortly before midnight stops a new one until the
    // date changes.
    return latest.date() != QDate::currentDate();
}

bool CDataFile::doBackup()
{
    if (!settings || !storage)
        return false;
    const QString name = QFileInfo(fileName).baseName();
    const QString base = settings->backupFolder + name + QStringLiteral(".zr");
    const int generations = settings->backupCount;
    const QString source = normalised(withoutTrailingSlash(storage->settings.imagesFolder));
    const QString target = normalised(base + QLatin1Char('0'));

    // The folder is checked before any generation is touched, so a refused folder loses nothing.
    if (settings->backupFolder.isEmpty() || QFileInfo(settings->backupFolder).isRelative()
        || insideImagesFolder(source, target, name)) {
        showError(settings, QStringLiteral("Wrong backup folder!"));
        return false;
    }

    // With backupCount 3 this removes name.zr2, the loop renames .zr1 to .zr2 and .zr0 to .zr1,
    // and the copy below writes a fresh .zr0; gaps in the numbering are skipped.
    removeDir(base + QString::number(generations - 1), nullptr, nullptr);
    for (int k = generations - 2; k >= 0; --k) {
        const QString from = base + QString::number(k);
        if (QFileInfo(from).isDir())
            QDir().rename(from, base + QString::number(k + 1));
    }
    // The collection file is expected as name.zr in docFolder, next to the images folder named in
    // the storage settings.
    return copyGeneration(source, docFolder + QLatin1Char('/') + name + QStringLiteral(".zr"), target, name,
                          settings);
}

// Backs up the open collection; returns the new folder's path, or an empty string when the folder
// is refused or the copy fails.
QString CDataFile::manualBackup(QString folder)
{
    if (!storage)
        return QString();
    const QString name = QFileInfo(fileName).baseName();
    return manualBackupOf(name, withoutTrailingSlash(storage->settings.imagesFolder),
                   docFolder + QLatin1Char('/') + name + QStringLiteral(".zr"), folder, settings);
}

// Backs up a collection that need not be open, expecting its images folder beside the file under
// the same base name.
QString CDataFile::manualBackup(QString filePath, QString folder)
{
    const QFileInfo file(filePath);
    const QString name = file.baseName();
    const QString collectionFolder = file.path();
    return manualBackupOf(name, collectionFolder + QLatin1Char('/') + name,
                   collectionFolder + QLatin1Char('/') + name + QStringLiteral(".zr"), folder, settings);
}

QString CDataFile::lastBackupFolder(const CAppSettings* settings)
{
    return settings ? settings->namedValues.value(kLastBackupFolder) : QString();
}

// Returns 0 when restored, -1 on any failure or a cancelled folder choice, and 1 when several
// known collections share the backup's id and none of them is the open one.
int CDataFile::restoreBackup(QString backupFile, bool* openCollectionReplaced)
{
    if (openCollectionReplaced)
        *openCollectionReplaced = false;
    const QFileInfo backup(backupFile);
    QString base = backup.baseName();
    // baseName cuts at the first dot, and the last underscore removes the stamp:
    // "my_coins_6553f100.zr0" gives "my_coins".
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    if (underscore >= 0)
        base = base.left(underscore);

    const QString noImage = settings ? settings->resourceImagesFolder + QStringLiteral("noimage.png") : QString();
    sDBFile head;
    // A backup whose header can't be read or carries no unique id is rejected before anything on
    // disk is touched.
    if (!loadDBPreview(backupFile, head, noImage, nullptr) || head.uniqueId.isEmpty())
        return -1;

    const QString openPath = storage ? withoutTrailingSlash(storage->settings.imagesFolder) + QStringLiteral(".zr")
                                     : QString();
    QString match;
    int matches = 0;
    bool openMatches = false;
    const QStringList known = settings ? settings->knownDatabases : QStringList();
    // Each known collection with the same unique id counts; match keeps the last one found, and
    // openMatches records whether the open collection is among them.
    for (const QString& path : known) {
        sDBFile other;
        if (!loadDBPreview(path, other, noImage, nullptr) || other.uniqueId != head.uniqueId)
            continue;
        ++matches;
        match = path;
        if (!openPath.isEmpty() && QFileInfo(path) == QFileInfo(openPath))
            openMatches = true;
    }

    QString targetFolder;
    QString targetName;
    bool isNew = false;
    if (matches == 0) {
        const QString answer = duCheckDir(CModalSeam::getExistingDirectory(
            nullptr, tr(settings, QStringLiteral("Select path to recovery")), QString()));
        if (answer.isEmpty())
            return -1;
        // With answer "/r" and "/r/Coins" taken, getFreePath gives "/r/Coins1", so the folder
        // "/r/Coins1.zr" receives the images folder Coins1 and the file Coins1.zr.
        targetFolder = getFreePath(answer + QLatin1Char('/') + base) + QStringLiteral(".zr");
        targetName = QFileInfo(targetFolder).baseName();
        isNew = true;
    } else if (matches == 1) {
        if (match.isEmpty())
            return -1;
        targetFolder = QFileInfo(match).path();
        targetName = QFileInfo(match).baseName();
    } else {
        if (!openMatches)
            return 1;
        targetFolder = QFileInfo(openPath).path();
        targetName = QFileInfo(openPath).baseName();
    }

    // The images of a backup lie beside its file under the same base name, as copyGeneration
    // writes them.
    const QString sourceImages = backup.path() + QLatin1Char('/') + backup.baseName();
    const QString images = targetFolder + QLatin1Char('/') + targetName;
    const QString file = images + QStringLiteral(".zr");

    if (isNew) {
        if (!QDir().mkpath(targetFolder))
            return -1;
        // The whole new folder is removed on failure, as it held nothing before this restore.
        if (!cpDir(sourceImages, images, settings, nullptr) || !QFile::copy(backupFile, file)) {
            removeDir(targetFolder, nullptr, nullptr);
            return -1;
        }
        if (settings)
            settings->knownDatabases.append(file);
        return 0;
    }

    // The old collection is only put aside once the complete copy of the backup lies beside it,
    // so a copy that fails half-way leaves the collection as it was.
    const QString stagedImages = targetFolder + QStringLiteral("/.restore-") + targetName;
    const QString stagedFile = stagedImages + QStringLiteral(".zr");
    const QString oldImages = targetFolder + QStringLiteral("/.replaced-") + targetName;
    const QString oldFile = oldImages + QStringLiteral(".zr");
    // Leftovers of an interrupted earlier restore are cleared first, since QFile::copy does not
    // overwrite and cpDir expects to create its destination.
    removeDir(stagedImages, nullptr, nullptr);
    QFile::remove(stagedFile);
    removeDir(oldImages, nullptr, nullptr);
    QFile::remove(oldFile);

    // Equal sizes confirm that the staged collection file was copied completely.
    if (!cpDir(sourceImages, stagedImages, settings, nullptr) || !QFile::copy(backupFile, stagedFile)
        || QFileInfo(stagedFile).size() != backup.size()) {
        removeDir(stagedImages, nullptr, nullptr);
        QFile::remove(stagedFile);
        return -1;
    }

    const bool hadImages = QFileInfo(images).isDir();
    const bool hadFile = QFileInfo(file).exists();
    // If only the images folder was moved aside, it is moved back so that the collection stays as
    // it was.
    if ((hadImages && !QDir().rename(images, oldImages)) || (hadFile && !QDir().rename(file, oldFile))) {
        if (hadImages && QFileInfo(oldImages).isDir())
            QDir().rename(oldImages, images);
        removeDir(stagedImages, nullptr, nullptr);
        QFile::remove(stagedFile);
        return -1;
    }
    // Renames within one folder swap the staged copy in without copying the data a second time.
    if (!QDir().rename(stagedImages, images) || !QDir().rename(stagedFile, file)) {
        // Put the old collection back where it was.
        if (QFileInfo(images).isDir() && hadImages)
            removeDir(images, nullptr, nullptr);
        if (hadImages)
            QDir().rename(oldImages, images);
        if (hadFile) {
            QFile::remove(file);
            QDir().rename(oldFile, file);
        }
        removeDir(stagedImages, nullptr, nullptr);
        QFile::remove(stagedFile);
        return -1;
    }
    // The old collection is deleted only after both staged parts are in place.
    removeDir(oldImages, nullptr, nullptr);
    QFile::remove(oldFile);
    // QFileInfo equality compares the resolved paths, so differently written paths to the open
    // collection still match.
    if (openCollectionReplaced && !openPath.isEmpty() && QFileInfo(file) == QFileInfo(openPath))
        *openCollectionReplaced = true;
    return 0;
}

// A name is taken when it or its .zr file exists or is a link, dangling links included; "/r/Coins"
// with "/r/Coins.zr" present leads to "/r/Coins1", and after 999999 taken names the suffix 1000000
// is returned unchecked.
QString CDataFile::getFreePath(QString path)
{
    const auto taken = [](const QString& p) {
        return QFileInfo::exists(p) || QFileInfo(p).isSymLink() || QFileInfo::exists(p + QStringLiteral(".zr"))
            || QFileInfo(p + QStringLiteral(".zr")).isSymLink();
    };
    if (!taken(path))
        return path;
    for (int i = 1; i <= 999999; ++i) {
        const QString candidate = path + QString::number(i);
        if (!taken(candidate))
            return candidate;
    }
    return path + QStringLiteral("1000000");
}

// The destination is emptied and created again, so its parent must already exist; only the top
// call shows progress, since nested calls pass no settings, and the first failure ends the copy
// with the rest uncopied.
bool CDataFile::cpDir(QString source, QString destination, CAppSettings* settings, QWidget* parent)
{
    FolderProgress progress(settings, parent, QStringLiteral("Copying"));
    rmDir(destination);
    if (!QDir().mkdir(destination))
        return false;

    // Links are left out: a copy that followed them could pull in anything on the disk.
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    progress.start(entries.size());
    for (const QFileInfo& entry : entries) {
        const QString from = source + QLatin1Char('/') + entry.fileName();
        const QString to = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!cpDir(from, to, nullptr, nullptr))
                return false;
        } else if (entry.isFile()) {
            if (!duCopyFile(from, to))
                return false;
        } else {
            // Entries that are neither folders nor files are skipped without advancing the
            // progress.
            continue;
        }
        progress.advance();
    }
    return true;
}

// A missing folder counts as removed; hidden and system entries are listed too, so that the final
// rmdir finds the folder empty, and the first failure stops the removal with the rest left in
// place.
bool CDataFile::removeDir(QString folder, CAppSettings* settings, QWidget* parent)
{
    FolderProgress progress(settings, parent, QStringLiteral("Remove"));
    QDir dir(folder);
    const QFileInfo self(folder);
    if (self.isSymLink())
        return QFile::remove(folder); // the link goes, never what it points to
    if (!dir.exists())
        return true;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    progress.start(entries.size());
    for (const QFileInfo& entry : entries) {
        bool ok;
        if (entry.isSymLink())
            ok = QFile::remove(entry.absoluteFilePath());
        else if (entry.isDir())
            ok = removeDir(entry.absoluteFilePath(), nullptr, nullptr);
        else
            ok = QFile::remove(entry.absoluteFilePath());
        if (!ok)
            return false;
        progress.advance();
    }
    return QDir().rmdir(folder);
}

// Works like removeDir without a progress window, and is what cpDir uses to clear its destination.
bool CDataFile::rmDir(QString folder)
{
    const QFileInfo self(folder);
    if (self.isSymLink())
        return QFile::remove(folder);
    QDir dir(folder);
    if (!dir.exists())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        bool ok;
        if (entry.isSymLink())
            ok = QFile::remove(entry.absoluteFilePath());
        else if (entry.isDir())
            ok = rmDir(entry.absoluteFilePath());
        else
            ok = QFile::remove(entry.absoluteFilePath());
        if (!ok)
            return false;
    }
    return QDir().rmdir(folder);
}

// Runs a local event loop until the timer quits it, so painting and other events go on while the
// caller waits.
void CDataFile::pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
