#include "storage.h"

#include "cprogressdialog.h"
#include "diskutils.h"
#include "hugepages.h"
#include "ranges.h"
#include "thumbmaker.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <future>
#include <cerrno>
#include <climits>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

const quint32 noPictureStamp = 0xFFFFFFFFu;

// A file time as the toolkit reads it: milliseconds since 1970-01-01 UTC, truncated towards zero
// to whole seconds. Taken from the file system directly: QFileInfo hands out local time, and the
// conversion there and back re-reads the time zone on every call.
#ifdef Q_OS_UNIX
quint32 stampOf(const struct stat& st)
{
#if defined(Q_OS_DARWIN)
    const qint64 ms = qint64(st.st_mtimespec.tv_sec) * 1000 + st.st_mtimespec.tv_nsec / 1000000;
#else
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
#endif
    return quint32(ms / 1000);
}
#endif

// The seconds of a picture file's last change, or noPictureStamp when there is no such file.
quint32 pictureStamp(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return noPictureStamp;
    return stampOf(st);
#else
    const QFileInfo picture(path);
    return picture.exists() ? quint32(picture.lastModified().toUTC().toSecsSinceEpoch()) : noPictureStamp;
#endif
}

// The time of a folder's last change in nanoseconds, -1 when it is not a folder: it moves with every
// entry made, renamed or removed there.
qint64 folderTime(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
#if defined(Q_OS_DARWIN)
    return qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
#else
    const QFileInfo info(path);
    return info.isDir() ? info.lastModified().toMSecsSinceEpoch() * 1000000 : -1;
#endif
}

// The part of a thumbnail's name that changes with its picture file: the MD5 digest of the cache
// folder (UTF-8) followed by the file time in decimal. The text must never change: every thumbnail
// file made so far carries it.
QByteArray digestFor(const QByteArray& cacheFolderUtf8, quint32 stamp)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(cacheFolderUtf8);
    hash.addData(QByteArray::number(stamp));
    return hash.result().toHex();
}

void appendHex(QString* out, quint64 value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i)
        out->append(QLatin1Char(hex[(value >> (4 * i)) & 15]));
}

// A thumbnail's name after its folder: "ij", the 32 digits of the digest, the id in 16 digits.
constexpr int thumbNameChars = 2 + 32 + 16;

QString thumbName(const QString& cacheFolder, const QByteArray& digest, int id)
{
    QString name;
    name.reserve(cacheFolder.size() + 2 + digest.size() + 16);
    name += cacheFolder;
    name += QLatin1String("ij");
    name += QLatin1String(digest);
    appendHex(&name, quint32(id), 16);
    return name;
}

// The id of a picture file named as the store names them ("img" + 8 lowercase hexadecimal digits
// + ".jpg"), or false.
bool storeNameId(const QString& fileName, quint32* id)
{
    if (fileName.size() != 15 || !fileName.startsWith(QLatin1String("img")) || !fileName.endsWith(QLatin1String(".jpg")))
        return false;
    quint32 value = 0;
    for (int i = 3; i < 11; ++i) {
        const ushort c = fileName.at(i).unicode();
        if (c >= '0' && c <= '9')
            value = value * 16 + (c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (c - 'a' + 10);
        else
            return false;
    }
    *id = value;
    return true;
}

QString baseNameOf(const QString& fileName)
{
    const int dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

struct ListedFile {
    QString name;
    quint32 stamp = noPictureStamp;
};

// The plain files of a folder as QDir::Files | QDir::NoSymLinks lists them (no folders, no links,
// no hidden files), in no particular order; with `stamps`, each with its modification time. One
// look at each entry: the directory listing itself tells files from links on most file systems.
QVector<ListedFile> plainFiles(const QString& folder, bool stamps)
{
    QVector<ListedFile> files;
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    const int fd = ::dirfd(dir);
    // Stamps are read after the listing, in ranges side by side: each look waits on the file
    // system on its own. Entries gone meanwhile are left out.
    std::vector<QByteArray> rawNames;
    std::vector<quint8> statted;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st;
        bool haveStat = false;
#ifdef _DIRENT_HAVE_D_TYPE
        if (entry->d_type == DT_UNKNOWN) {
#endif
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            haveStat = true;
#ifdef _DIRENT_HAVE_D_TYPE
        } else if (entry->d_type != DT_REG) {
            continue;
        }
#endif
        ListedFile file;
        // The store's names are plain ASCII, which needs no conversion from the locale's encoding.
        const char* raw = entry->d_name;
        bool ascii = true;
        for (const char* c = raw; *c && ascii; ++c)
            ascii = (static_cast<unsigned char>(*c) & 0x80) == 0;
        file.name = ascii ? QString::fromLatin1(raw) : QFile::decodeName(raw);
        if (stamps) {
            if (haveStat)
                file.stamp = stampOf(st);
            rawNames.emplace_back(raw);
            statted.push_back(haveStat ? 1 : 0);
        }
        files.append(file);
        HugePages::adviseHeapOf(file.name.constData());
    }
    if (stamps) {
        std::vector<quint8> gone(rawNames.size(), 0);
        ListedFile* listed = files.data();
        auto stampRange = [&](int from, int to) {
            for (size_t i = size_t(from); i < size_t(to); ++i) {
                struct stat st;
                if (statted[i])
                    continue;
                if (::fstatat(fd, rawNames[i].constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    gone[i] = 1;
                else
                    listed[i].stamp = stampOf(st);
            }
        };
        const int n = int(rawNames.size());
        Ranges::run(n, Ranges::threadsFor(n, 1024), stampRange);
        if (std::find(gone.begin(), gone.end(), quint8(1)) != gone.end()) {
            QVector<ListedFile> kept;
            kept.reserve(files.size());
            for (size_t i = 0; i < gone.size(); ++i) {
                if (!gone[i])
                    kept.append(files.at(int(i)));
            }
            files.swap(kept);
        }
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QStringList() << QStringLiteral("*"), QDir::Files | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        ListedFile file;
        file.name = it.fileName();
        if (stamps)
            file.stamp = quint32(it.fileInfo().lastModified().toUTC().toSecsSinceEpoch());
        files.append(file);
    }
#endif
    return files;
}

// The entries of a folder that QDirIterator(folder, QDir::AllEntries | QDir::NoDotAndDotDot)
// lists (no hidden ones, no sockets, pipes or devices, no broken links) whose names are `length`
// UTF-16 units long. The others are passed over without a look at their files: a plain read of a
// folder of a million thumbnails instead of a file-information record for each.
QStringList entriesOfLength(const QString& folder, int length)
{
    QStringList names;
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        // Every UTF-16 unit of a name takes at least one of its bytes.
        if (entry->d_name[0] == '.' || std::strlen(entry->d_name) < size_t(length))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() != length)
            continue;
        const QFileInfo info(folder + name);
        if (info.isSymLink() ? !info.exists() : !(info.isFile() || info.isDir()))
            continue;
        names << name;
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().size() == length)
            names << it.fileName();
    }
#endif
    return names;
}

// The order QDir::Name | QDir::IgnoreCase gives.
bool listingLess(const QString& a, const QString& b)
{
    const int folded = QString::compare(a.toLower(), b.toLower());
    return folded != 0 ? folded < 0 : a < b;
}

// A progress bar that is redrawn only when its whole-number value changes: events are processed
// with each redraw, and doing so for each of a million files would cost more than the work.
class ThinProgress
{
public:
    explicit ThinProgress(CProgressDialog* progress) : progress(progress) {}
    void show(double value)
    {
        if (!progress || int(value) == shown)
            return;
        shown = int(value);
        progress->setValue(value);
        QCoreApplication::processEvents();
    }

private:
    CProgressDialog* progress;
    int shown = -1;
};

} // namespace

QStringList CStorage::plainFileNames(const QString& folder)
{
    QStringList names;
    const QVector<ListedFile> files = plainFiles(folder, false);
    names.reserve(files.size());
    for (const ListedFile& file : files)
        names.append(file.name);
    return names;
}

bool CStorage::cacheFolderUsable() const
{
    // An empty folder would mean the current folder, and a ".." step would lead out of the cache
    // area; deleting or writing thumbnails there could hit the user's files.
    if (settings.cacheFolder.isEmpty())
        return false;
    const QStringList parts = QString(settings.cacheFolder).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

QString CStorage::genNamebyID(int id, long long) const
{
    const quint32 stamp = pictureStamp(getNamebyID(id, false));
    return thumbName(settings.cacheFolder, digestFor(settings.cacheFolder.toUtf8(), stamp), id);
}

void CStorage::saveThumbIcon(QList<QImage>& images, long long stamp, int id)
{
    if (!cacheFolderUsable())
        return;
    // A thumbnail is made again from its picture whenever it is lost, so it is not forced to the
    // disk: waiting for that once per picture made copying many items crawl. The rename still
    // keeps readers from ever seeing half a file.
    finishThumbnail(id);
    const QString name = genNamebyID(id, stamp);
    const qint64 before = folderTime(settings.cacheFolder);
    // A thumbnail's own name extends no name that is looked up: the listing of long names stays
    // good across this change of the folder, unless something else changed it before.
    const bool indexCurrent = longNames.folder == settings.cacheFolder && longNames.folderTime == before;
    if (CThumbMaker::writeThumbnail(name, images) && indexCurrent)
        longNames.folderTime = folderTime(settings.cacheFolder);
}

idNameImg CStorage::copyImage(int id)
{
    storeFailure.clear();
    idNameImg result;
    const QString source = getNamebyID(id, false);
    if (settings.imagesFolder.isEmpty() || pictureStamp(source) == noPictureStamp)
        return result;
    if (!QDir().mkpath(settings.imagesFolder)) {
        storeFailure = qt_error_string(errno);
        return result;
    }
    int copyId = nextImageId;
    const QString file = getUniqueNameID(QStringLiteral("img.jpg"), copyId);
    if (file.isEmpty() || copyId < 0)
        return result;
    if (!duCopyFile(source, file)) {
        storeFailure = qt_error_string(errno);
        return result;
    }
    notePictureId(copyId);
    nextImageId = int(quint32(copyId) + 1u);
    result.id = copyId;
    result.name = QFileInfo(source).fileName();
    // The thumbnail of the same picture serves the copy: only its name differs, by the id and the
    // new file's time. Without one, loading the copy's thumbnails makes it.
    if (cacheFolderUsable()) {
        finishThumbnail(id);
        const QString thumbnail = genNamebyID(id);
        if (QFileInfo::exists(thumbnail)) {
            const qint64 before = folderTime(settings.cacheFolder);
            const bool indexCurrent = longNames.folder == settings.cacheFolder && longNames.folderTime == before;
            const QString target = genNamebyID(copyId);
            QFile::remove(target);
            if (duCopyFile(thumbnail, target) && indexCurrent)
                longNames.folderTime = folderTime(settings.cacheFolder);
        }
    }
    return result;
}

void CStorage::finishThumbnail(int id)
{
    maker->finish(id);
}

int CStorage::thumbnailsPending() const
{
    return maker->remaining();
}

void CStorage::stopMakingThumbnails()
{
    maker->stop();
}

QImage CStorage::makeThumbnail(int id)
{
    QList<QImage> thumbs;
    const QSize square = getImageSize();
    // The picture is read at the thumbnail's size, unless the pool holds it whole already.
    if (square.isValid() && cells.isEmpty()) {
        const QImage thumb = CThumbMaker::thumbnailOf(getNamebyID(id, false), square);
        if (!thumb.isNull())
            thumbs << thumb;
        saveThumbIcon(thumbs, 0, id);
        return thumb;
    }
    const QImage* full = getImage(id);
    if (full && square.isValid())
        thumbs << full->scaled(square, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    saveThumbIcon(thumbs, 0, id);
    if (!thumbs.isEmpty())
        return thumbs.first();
    return full ? *full : QImage();
}

void CStorage::loadThumbIcon(int item, QList<QImage>&, long long stamp, QList<idNameImg> images, bool dropCached,
                             bool checkOnly)
{
    if (dropCached)
        thumbCache.delImageId(item, false);
    if (checkOnly) {
        loadThumbIcons({{item, stamp, images}});
        return;
    }
    // The full check reads every thumbnail, whatever a sync listed.
    thumbNames.remove(item);
    const int recorded = qMin(images.size(), settings.imagesPerItem);
    for (int i = 0; i < images.size(); ++i) {
        const int id = images.at(i).id;
        finishThumbnail(id);
        const QString name = genNamebyID(id, stamp);
        QImage thumb;
        if (!readImage(name, &thumb, "jpg"))
            makeThumbnail(id);
        if (i < recorded)
            thumbNames.insert(item, name);
    }
}

void CStorage::loadThumbIcons(const QVector<ItemPictures>& items)
{
    // The listing's entries are looked up, and their names taken, on threads side by side: with a
    // hundred thousand pictures each look-up waited on memory twice, and that was most of the work.
    QVector<int> firstOf(items.size() + 1, 0);
    for (int i = 0; i < items.size(); ++i)
        firstOf[i + 1] = firstOf.at(i) + items.at(i).images.size();
    struct Found {
        QString name;
        bool listed = false;
        bool thumbnail = false;
    };
    std::vector<Found> found(size_t(firstOf.last()));
    const auto lookUp = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const QList<idNameImg>& images = items.at(i).images;
            for (int k = 0; k < images.size(); ++k) {
                const auto listed = listedPictures.constFind(images.at(k).id);
                if (listed == listedPictures.constEnd())
                    continue;
                Found& f = found[size_t(firstOf.at(i) + k)];
                f.name = listed->thumbnailName;
                f.listed = true;
                f.thumbnail = listed->thumbnail;
            }
        }
    };
    Ranges::run(items.size(), Ranges::threadsFor(items.size(), 1024), lookUp);

    // While a collection loads, the sync has just listed both folders: each picture's name and
    // whether its thumbnail is there are known without looking at the files again. Thumbnails are
    // made, or queued for the maker's threads, and the names recorded, in the items' order.
    QVector<CThumbMaker::Job> later;
    for (int i = 0; i < items.size(); ++i) {
        const ItemPictures& item = items.at(i);
        thumbNames.remove(item.row);
        const int recorded = qMin(item.images.size(), settings.imagesPerItem);
        for (int k = 0; k < item.images.size(); ++k) {
            const int id = item.images.at(k).id;
            Found& f = found[size_t(firstOf.at(i) + k)];
            if (!f.listed) {
                f.name = genNamebyID(id, item.stamp);
                f.thumbnail = QFileInfo::exists(f.name);
            } else if (!f.thumbnail) {
                // An earlier item with the same picture may have made it since.
                f.thumbnail = listedPictures.value(id).thumbnail;
            }
            if (!f.thumbnail) {
                if (makeMissingLater && cacheFolderUsable()) {
                    later.append({id, f.name});
                    if (f.listed)
                        listedPictures[id].thumbnail = true;
                } else {
                    makeThumbnail(id);
                    if (f.listed)
                        listedPictures[id].thumbnail = QFileInfo::exists(f.name);
                }
            }
            if (k < recorded)
                thumbNames.insert(item.row, f.name);
        }
    }
    if (!later.isEmpty())
        maker->add(later, settings.imagesFolder, getImageSize());
}

namespace {

// The picture id at the end of a thumbnail's name, -1 when it has none.
int thumbnailId(const QString& name)
{
    bool ok = false;
    const qulonglong id = name.rightRef(16).toULongLong(&ok, 16);
    return ok && name.size() >= 16 && id <= qulonglong(INT_MAX) ? int(id) : -1;
}

} // namespace

QList<QImage*> CStorage::getThumbImage(int item)
{
    const QList<QString> files = thumbNames.values(item);
    if (files.isEmpty())
        return QList<QImage*>();
    if (maker->remaining() > 0 && !thumbCache.images.contains(item)) {
        for (const QString& file : files)
            finishThumbnail(thumbnailId(file));
    }
    return thumbCache.getImage(item, files);
}

QList<QImage*> CStorage::getShownThumbImage(int item)
{
    const QList<QString> files = thumbNames.values(item);
    if (files.isEmpty())
        return QList<QImage*>();
    if (maker->remaining() > 0 && !thumbCache.images.contains(item)) {
        QVector<int> ids;
        ids.reserve(files.size());
        for (const QString& file : files)
            ids.append(thumbnailId(file));
        // Not decoded now: the pictures would be kept as unreadable until the item is evicted.
        if (maker->prefer(ids))
            return QList<QImage*>();
    }
    return thumbCache.getImage(item, files);
}

QImage CStorage::getScaledThumbImage(int id, int, int width, int height)
{
    finishThumbnail(id);
    QImage thumb;
    if (!readImage(genNamebyID(id), &thumb, "jpg")) {
        thumb = makeThumbnail(id);
        if (thumb.isNull())
            return QImage();
    }
    return thumb.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QSize CStorage::getImageSize() const
{
    if (settings.previewQuality < 1 || settings.previewQuality > 3)
        return QSize(-1, -1);
    const int side = 128 * (settings.previewQuality + 1);
    return QSize(side, side);
}

QString CStorage::getNamePreviewbyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.cacheFolder;
    // The card shows the picture at once; it is one item's few thumbnails.
    maker->finish(id);
    const QString result = genNamebyID(id);
    if (settings.cacheFolder.isEmpty())
        return result;
    const qint64 time = folderTime(settings.cacheFolder);
    if (time < 0)
        return result;
    if (longNames.folder != settings.cacheFolder || longNames.folderTime != time) {
        // Listed once per change of the folder, not once per picture; of several entries for one
        // name the first of a sorted listing counts. Only an entry 17 characters longer than a
        // thumbnail's name can stand for one: the thumbnails themselves are passed over.
        longNames.byPrefix.clear();
        for (const QString& fileName : entriesOfLength(settings.cacheFolder, thumbNameChars + 17)) {
            const QString path = settings.cacheFolder + fileName;
            QString& held = longNames.byPrefix[path.left(path.size() - 17)];
            if (held.isEmpty() || listingLess(fileName, held.mid(settings.cacheFolder.size())))
                held = path;
        }
        longNames.folder = settings.cacheFolder;
        longNames.folderTime = time;
    }
    return longNames.byPrefix.value(result, result);
}

QString CStorage::previewNameMade(int id)
{
    const QString name = getNamePreviewbyID(id, false);
    if (QFileInfo::exists(name) || makeThumbnail(id).isNull())
        return name;
    return getNamePreviewbyID(id, false);
}

QString CStorage::getNamebyPreview(QString previewPath) const
{
    const QString base = baseNameOf(QFileInfo(previewPath).fileName());
    bool ok = false;
    const qulonglong value = base.right(16).toULongLong(&ok, 16);
    const int id = ok && value <= qulonglong(INT_MAX) ? int(value) : 0;
    return getNamebyID(id, false);
}

void CStorage::delImageId(int item)
{
    thumbNames.remove(item);
    updateFileNameHash(item);
    thumbCache.delImageId(item, true);
}

void CStorage::delImageIds(const QVector<int>& items)
{
    QVector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty())
        return;
    thumbNames.removeItems(sorted);
    thumbCache.delImageIds(sorted);
}

void CStorage::updateFileNameHash(int item)
{
    // Names still recorded under `item` stay under it, before those of the item moving onto it.
    const QList<QString> stay = thumbNames.values(item);
    if (!stay.isEmpty()) {
        const QList<QString> next = thumbNames.values(item + 1);
        thumbNames.remove(item + 1);
        for (int i = stay.size() - 1; i >= 0; --i)
            thumbNames.insert(item + 1, stay.at(i));
        for (int i = next.size() - 1; i >= 0; --i)
            thumbNames.insert(item + 1, next.at(i));
    }
    thumbNames.removeItems({item});
}

void CItemThumbNames::insert(int item, const QString& name)
{
    if (item < 0)
        return;
    if (item >= names.size())
        names.resize(item + 1);
    names[item].append(name);
}

int CItemThumbNames::remove(int item)
{
    if (item < 0 || item >= names.size())
        return 0;
    const int removed = names.at(item).size();
    names[item].clear();
    return removed;
}

QList<QString> CItemThumbNames::values(int item) const
{
    if (item < 0 || item >= names.size())
        return QList<QString>();
    const QStringList& recorded = names.at(item);
    QList<QString> newestFirst;
    newestFirst.reserve(recorded.size());
    for (int i = recorded.size() - 1; i >= 0; --i)
        newestFirst.append(recorded.at(i));
    return newestFirst;
}

QString CItemThumbNames::value(int item) const
{
    return count(item) > 0 ? names.at(item).last() : QString();
}

int CItemThumbNames::count(int item) const
{
    return item < 0 || item >= names.size() ? 0 : names.at(item).size();
}

bool CItemThumbNames::contains(int item) const
{
    return count(item) > 0;
}

QList<int> CItemThumbNames::uniqueKeys() const
{
    QList<int> keys;
    for (int item = 0; item < names.size(); ++item) {
        if (!names.at(item).isEmpty())
            keys.append(item);
    }
    return keys;
}

bool CItemThumbNames::isEmpty() const
{
    return std::all_of(names.cbegin(), names.cend(), [](const QStringList& recorded) { return recorded.isEmpty(); });
}

int CItemThumbNames::size() const
{
    int total = 0;
    for (const QStringList& recorded : names)
        total += recorded.size();
    return total;
}

bool CItemThumbNames::operator==(const CItemThumbNames& other) const
{
    // Items after the last one with names hold none, however far either table reaches.
    const int reach = qMax(names.size(), other.names.size());
    for (int item = 0; item < reach; ++item) {
        const QStringList none;
        const QStringList& mine = item < names.size() ? names.at(item) : none;
        const QStringList& theirs = item < other.names.size() ? other.names.at(item) : none;
        if (mine != theirs)
            return false;
    }
    return true;
}

void CItemThumbNames::clear()
{
    names.clear();
}

void CItemThumbNames::removeItems(const QVector<int>& positions)
{
    int to = 0;
    int next = 0;
    for (int from = 0; from < names.size(); ++from) {
        while (next < positions.size() && positions.at(next) < from)
            ++next;
        if (next < positions.size() && positions.at(next) == from)
            continue;
        if (to != from)
            names[to].swap(names[from]);
        ++to;
    }
    names.resize(to);
}

void CStorage::clearThumbImage()
{
    // What was queued belonged to the names forgotten here; a later check queues what is missing.
    maker->stop();
    thumbNames.clear();
    thumbCache.delAllImage();
}

void CStorage::fullRemoveCahce()
{
    clearThumbImage();
    if (!cacheFolderUsable())
        return;
    QDir dir(settings.cacheFolder);
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
}

// What the sync decides from the two folders: each stored picture's thumbnail digest and whether
// its thumbnail is there, the picture ids taken, and the thumbnails that belong to no picture.
// Worked out from the folders alone, so that it can be done on a thread of its own.
struct CStorage::SyncPlan {
    QHash<int, ListedPicture> listed;
    QVector<quint32> ids;
    QStringList stale;
};

CStorage::SyncPlan CStorage::planSync(const QString& cacheFolder, const QString& imagesFolder)
{
    SyncPlan plan;
    // The store names every thumbnail "ij" + digest + id in 16 digits, so a picture's thumbnail is
    // found by that name instead of testing every thumbnail against every picture. Files of one
    // base name (the store makes none) are chained, and taken in the order of a sorted listing.
    // The thumbnails are listed and looked up by name on a thread of their own while the pictures
    // are listed: each listing mostly waits on the file system.
    struct Thumbs {
        QVector<ListedFile> files;
        QHash<QString, int> byName;
        QVector<int> sameName;
    };
    std::future<Thumbs> thumbsListed = std::async(std::launch::async, [cacheFolder] {
        Thumbs listed;
        listed.files = plainFiles(cacheFolder, false);
        listed.byName.reserve(listed.files.size());
        listed.sameName.fill(-1, listed.files.size());
        for (int i = listed.files.size() - 1; i >= 0; --i) {
            int& head = listed.byName[baseNameOf(listed.files.at(i).name)];
            if (head != 0)
                listed.sameName[i] = head - 1;
            head = i + 1;
        }
        return listed;
    });
    QVector<ListedFile> pictures;
    // No images folder means no pictures, not the current folder.
    if (!imagesFolder.isEmpty())
        pictures = plainFiles(imagesFolder, true);

    // Each picture's digest and the names it leads to, worked out in ranges side by side.
    struct Named {
        bool counted = false; // a name with an id part the thumbnail names can hold
        bool stored = false;  // named as the store names pictures, with `id`
        quint32 id = 0;
        QByteArray digest;
        QString wanted;
        QString thumbnail;
    };
    std::vector<Named> named(size_t(pictures.size()));
    const QByteArray folderUtf8 = cacheFolder.toUtf8();
    auto nameRange = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const ListedFile& picture = pictures.at(i);
            Named& out = named[size_t(i)];
            const int dot = picture.name.indexOf(QLatin1Char('.'));
            const int idLength = (dot < 0 ? picture.name.size() : dot) - 3;
            if (idLength <= 0 || idLength > 16)
                continue;
            out.counted = true;
            out.digest = digestFor(folderUtf8, picture.stamp);
            out.wanted.reserve(thumbNameChars);
            out.wanted += QLatin1String("ij");
            out.wanted += QLatin1String(out.digest);
            for (int pad = idLength; pad < 16; ++pad)
                out.wanted += QLatin1Char('0');
            out.wanted += QStringView(picture.name).mid(3, idLength);
            out.stored = storeNameId(picture.name, &out.id);
            if (out.stored)
                out.thumbnail = thumbName(cacheFolder, out.digest, int(out.id));
            HugePages::adviseHeapOf(out.wanted.constData());
        }
    };
    Ranges::run(pictures.size(), Ranges::threadsFor(pictures.size(), 1024), nameRange);

    const Thumbs thumbListing = thumbsListed.get();
    const QVector<ListedFile>& thumbs = thumbListing.files;
    const QHash<QString, int>& byName = thumbListing.byName;
    const QVector<int>& sameName = thumbListing.sameName;
    QVector<bool> keep(thumbs.size(), false);

    // For the load that follows: which thumbnail file each stored picture's name points at.
    struct Pending {
        int id;
        QString thumbnail;
        int exact; // the listed file of exactly that name, or -1
    };
    QVector<Pending> pending;
    pending.reserve(pictures.size());
    for (int i = 0; i < pictures.size(); ++i) {
        const Named& picture = named[size_t(i)];
        if (!picture.counted)
            continue;
        const QString& wanted = picture.wanted;
        int exact = -1;
        const auto head = byName.constFind(wanted);
        if (head != byName.constEnd()) {
            QVector<int> group;
            for (int index = head.value() - 1; index >= 0; index = sameName[index])
                group.append(index);
            if (group.size() > 1)
                std::sort(group.begin(), group.end(),
                          [&](int a, int b) { return listingLess(thumbs.at(a).name, thumbs.at(b).name); });
            bool taken = false;
            for (int index : qAsConst(group)) {
                if (!taken && !keep.at(index)) {
                    keep[index] = true;
                    taken = true;
                }
                if (thumbs.at(index).name == wanted)
                    exact = index;
            }
        }
        if (picture.stored)
            pending.append({int(picture.id), picture.thumbnail, exact});
    }

    plan.ids.reserve(pending.size());
    plan.listed.reserve(pending.size());
    for (const Pending& p : qAsConst(pending)) {
        ListedPicture listed;
        listed.thumbnailName = p.thumbnail;
        listed.thumbnail = p.exact >= 0 && keep.at(p.exact);
        plan.listed.insert(p.id, listed);
        plan.ids.append(quint32(p.id));
    }
    std::sort(plan.ids.begin(), plan.ids.end());
    for (int i = 0; i < thumbs.size(); ++i)
        if (!keep.at(i))
            plan.stale << cacheFolder + thumbs.at(i).name;
    return plan;
}

struct CStorage::FolderListing {
    QString cacheFolder;
    QString imagesFolder;
    std::future<SyncPlan> plan;
};

void CStorage::listFoldersAhead()
{
    aheadListing.reset();
    if (!cacheFolderUsable() || !QFileInfo(settings.cacheFolder).isDir())
        return;
    auto listing = std::make_shared<FolderListing>();
    listing->cacheFolder = settings.cacheFolder;
    listing->imagesFolder = settings.imagesFolder;
    // File-system calls and values of its own: the thread shares nothing with the store.
    listing->plan = std::async(std::launch::async, planSync, listing->cacheFolder, listing->imagesFolder);
    aheadListing = listing;
}

void CStorage::syncThumbsFolderImage(CProgressDialog* progress, double firstStep, double lastStep)
{
    listedPictures.clear();
    const std::shared_ptr<FolderListing> ahead = std::move(aheadListing);
    aheadListing.reset();
    if (!cacheFolderUsable())
        return;
    if (!QFileInfo(settings.cacheFolder).isDir())
        return;
    SyncPlan plan = ahead && ahead->cacheFolder == settings.cacheFolder && ahead->imagesFolder == settings.imagesFolder
                        ? ahead->plan.get()
                        : planSync(settings.cacheFolder, settings.imagesFolder);
    listedPictures.swap(plan.listed);
    takenPictureIds = plan.ids;
    takenIdsFolder = settings.imagesFolder;

    ThinProgress bar(progress);
    const QStringList& stale = plan.stale;
    for (int i = 0; i < stale.size(); ++i) {
        QFile::remove(stale.at(i));
        bar.show(firstStep + (lastStep - firstStep) * i / stale.size());
    }
}

void CStorage::forgetFolderListing()
{
    // A hundred thousand entries, each made on another thread, took as long to free as a tenth of
    // the load that used them.
    listingFreed = std::async(std::launch::async, [listing = std::move(listedPictures)]() mutable {
        listing.clear();
    });
    listedPictures = QHash<int, ListedPicture>();
}
