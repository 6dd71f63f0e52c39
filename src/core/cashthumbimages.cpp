/*
 * Caches decoded thumbnails by item key in a QMultiHash that owns its QImage pointers. getImage
 * returns a key's cached pictures, or loads the given files after evicting whole keys while more
 * than maxCachedImages pictures are held. Removing keys can also renumber the keys above them
 * downward, so that keys go on following item positions after items are deleted.
 */
#include "cashthumbimages.h"

#include "storage.h"

#include <QImage>

#include <algorithm>

CCashThumbImages::CCashThumbImages() = default;

CCashThumbImages::CCashThumbImages(QMultiHash<int, QImage*> hash)
    : images(std::move(hash))
{
}

CCashThumbImages::~CCashThumbImages()
{
    delAllImage();
}

// Eviction comes before loading, so a key with many files can leave the cache above the limit
// until the next miss.
QList<QImage*> CCashThumbImages::getImage(int key, QList<QString> files)
{
    if (images.contains(key))
        return images.values(key);
    // Whole items go, so an item never shows only some of its thumbnails.
    while (images.size() > maxCachedImages)
        delImage();
    addImage(key, files);
    return images.values(key);
}

void CCashThumbImages::addImage(int key, QList<QString> files)
{
    for (const QString& file : qAsConst(files)) {
        auto* image = new QImage;
        CStorage::readImage(file, image);
        images.insert(key, image);
    }
}

void CCashThumbImages::delImage()
{
    if (images.isEmpty())
        return;
    // Takes the first key in hash order, which depends on the hash and not on how recently the key
    // was used.
    delImageId(images.constBegin().key(), false);
}

void CCashThumbImages::delImageId(int key, bool renumber)
{
    const QList<QImage*> dropped = images.values(key);
    images.remove(key);
    qDeleteAll(dropped);
    if (!renumber)
        return;
    QMultiHash<int, QImage*> shifted;
    shifted.reserve(images.size());
    QList<int> keys = images.uniqueKeys();
    std::sort(keys.begin(), keys.end());
    for (int k : qAsConst(keys)) {
        // values() is newest first; inserting oldest first keeps each key's order.
        const QList<QImage*> values = images.values(k);
        // Example: removing key 3 turns keys 4 and 5 into 3 and 4.
        const int newKey = k > key ? k - 1 : k;
        for (int i = values.size() - 1; i >= 0; --i)
            shifted.insert(newKey, values.at(i));
    }
    images.swap(shifted);
}

void CCashThumbImages::delImageIds(const QVector<int>& keys)
{
    if (keys.isEmpty())
        return;
    QMultiHash<int, QImage*> shifted;
    shifted.reserve(images.size());
    QList<int> kept = images.uniqueKeys();
    std::sort(kept.begin(), kept.end());
    for (int k : qAsConst(kept)) {
        const QList<QImage*> values = images.values(k);
        // The distance to lower_bound counts the removed keys below k. Example: with keys {2, 5}
        // removed, key 7 has two below it and becomes 5.
        const auto below = std::lower_bound(keys.begin(), keys.end(), k);
        if (below != keys.end() && *below == k) {
            qDeleteAll(values);
            continue;
        }
        const int newKey = k - int(below - keys.begin());
        for (int i = values.size() - 1; i >= 0; --i)
            shifted.insert(newKey, values.at(i));
    }
    images.swap(shifted);
}

void CCashThumbImages::delAllImage()
{
    qDeleteAll(images);
    images.clear();
}
