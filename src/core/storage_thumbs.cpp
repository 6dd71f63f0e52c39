#include "storage.h"

#include "cprogressdialog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <climits>

namespace {

QString digestFor(const QString& cacheFolder, const QFileInfo& picture)
{
    const quint32 stamp = picture.exists() ? quint32(picture.lastModified().toSecsSinceEpoch()) : 0xFFFFFFFFu;
    const QByteArray text = (cacheFolder + QString::number(stamp)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString baseNameOf(const QString& fileName)
{
    const int dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

} // namespace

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
    const QString digest = digestFor(settings.cacheFolder, QFileInfo(getNamebyID(id, false)));
    return settings.cacheFolder + QStringLiteral("ij") + digest
        + QStringLiteral("%1").arg(quint64(quint32(id)), 16, 16, QLatin1Char('0'));
}

void CStorage::saveThumbIcon(QList<QImage>& images, long long stamp, int id)
{
    if (!cacheFolderUsable())
        return;
    QSaveFile file(genNamebyID(id, stamp));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QImage& image : qAsConst(images)) {
        QImageWriter writer(&file, QByteArrayLiteral("JPG"));
        if (!writer.write(image)) {
            file.cancelWriting();
            return;
        }
    }
    file.commit();
}

QImage CStorage::makeThumbnail(int id)
{
    QList<QImage> thumbs;
    const QImage* full = getImage(id);
    const QSize square = getImageSize();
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
    thumbNames.remove(item);
    if (dropCached)
        thumbCache.delImageId(item, false);
    if (images.isEmpty())
        return;
    const int recorded = qMin(images.size(), settings.imagesPerItem);
    for (int i = 0; i < images.size(); ++i) {
        const int id = images.at(i).id;
        const QString name = genNamebyID(id, stamp);
        bool good;
        if (checkOnly) {
            good = QFileInfo::exists(name);
        } else {
            QImage thumb;
            good = readImage(name, &thumb, "jpg");
        }
        if (!good)
            makeThumbnail(id);
        if (i < recorded)
            thumbNames.insert(item, name);
    }
}

QList<QImage*> CStorage::getThumbImage(int item)
{
    const QList<QString> files = thumbNames.values(item);
    if (files.isEmpty())
        return QList<QImage*>();
    return thumbCache.getImage(item, files);
}

QImage CStorage::getScaledThumbImage(int id, int, int width, int height)
{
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
    QString result = genNamebyID(id);
    if (settings.cacheFolder.isEmpty())
        return result;
    QDir dir(settings.cacheFolder);
    if (!dir.exists())
        return result;
    // Only names that start with the thumbnail's own name can be 17 characters longer than it.
    const QString own = QFileInfo(result).fileName();
    const QStringList entries = dir.entryList(QStringList() << own + QLatin1Char('*'),
                                              QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        const QString path = settings.cacheFolder + entry;
        if (path.size() >= 17 && path.left(path.size() - 17) == result)
            return path;
    }
    return result;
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
    QMultiHash<int, QString> shifted;
    shifted.reserve(thumbNames.size());
    QList<int> keys = thumbNames.uniqueKeys();
    std::sort(keys.begin(), keys.end());
    for (int key : qAsConst(keys)) {
        const auto below = std::lower_bound(sorted.constBegin(), sorted.constEnd(), key);
        if (below != sorted.constEnd() && *below == key)
            continue;
        const int newKey = key - int(below - sorted.constBegin());
        const QList<QString> names = thumbNames.values(key);
        for (int i = names.size() - 1; i >= 0; --i)
            shifted.insert(newKey, names.at(i));
    }
    thumbNames.swap(shifted);
    thumbCache.delImageIds(sorted);
}

void CStorage::updateFileNameHash(int item)
{
    QMultiHash<int, QString> shifted;
    shifted.reserve(thumbNames.size());
    QList<int> keys = thumbNames.uniqueKeys();
    std::sort(keys.begin(), keys.end());
    for (int key : qAsConst(keys)) {
        // values() is newest first; inserting oldest first keeps the picture order.
        const QList<QString> names = thumbNames.values(key);
        const int newKey = key > item ? key - 1 : key;
        for (int i = names.size() - 1; i >= 0; --i)
            shifted.insert(newKey, names.at(i));
    }
    thumbNames.swap(shifted);
}

void CStorage::clearThumbImage()
{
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

void CStorage::syncThumbsFolderImage(CProgressDialog* progress)
{
    if (!cacheFolderUsable())
        return;
    QDir cacheDir(settings.cacheFolder);
    if (!cacheDir.exists())
        return;
    const QDir::Filters filters = QDir::Files | QDir::NoSymLinks;
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QFileInfoList thumbs = cacheDir.entryInfoList(QStringList() << QStringLiteral("*"), filters, order);
    QFileInfoList pictures;
    // No images folder means no pictures, not the current folder.
    if (!settings.imagesFolder.isEmpty())
        pictures = QDir(settings.imagesFolder).entryInfoList(QStringList() << QStringLiteral("*"), filters, order);

    // The store names every thumbnail "ij" + digest + id in 16 digits, so a picture's thumbnail is
    // found by that name instead of testing every thumbnail against every picture.
    QHash<QString, QList<int>> byName;
    byName.reserve(thumbs.size());
    for (int i = 0; i < thumbs.size(); ++i)
        byName[baseNameOf(thumbs.at(i).fileName())].append(i);
    QVector<bool> keep(thumbs.size(), false);

    for (int i = 0; i < pictures.size(); ++i) {
        const QFileInfo& picture = pictures.at(i);
        const QString idText = baseNameOf(picture.fileName()).mid(3);
        if (!idText.isEmpty() && idText.size() <= 16) {
            const QString wanted = QStringLiteral("ij") + digestFor(settings.cacheFolder, picture)
                + idText.rightJustified(16, QLatin1Char('0'));
            auto it = byName.find(wanted);
            if (it != byName.end() && !it->isEmpty())
                keep[it->takeFirst()] = true;
        }
        if (progress) {
            progress->setValue(i * (100.0 / pictures.size()) * 0.05);
            QCoreApplication::processEvents();
        }
    }

    QStringList stale;
    for (int i = 0; i < thumbs.size(); ++i)
        if (!keep.at(i))
            stale << thumbs.at(i).absoluteFilePath();
    for (int i = 0; i < stale.size(); ++i) {
        QFile::remove(stale.at(i));
        if (progress) {
            progress->setValue(i * (100.0 / stale.size()) * 0.05 + 5);
            QCoreApplication::processEvents();
        }
    }
}
