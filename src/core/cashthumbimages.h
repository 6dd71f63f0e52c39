#pragma once

#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVector>

class QImage;

// Decoded thumbnails of the items shown last, keyed by item index (the item's position in the
// collection's list, not its id). The cache owns its pictures: dropping an entry deletes it.
class CCashThumbImages
{
public:
    // Holding more than this many decoded thumbnails makes the next uncached item evict others.
    static constexpr int maxCachedImages = 64;

    CCashThumbImages();
    explicit CCashThumbImages(QMultiHash<int, QImage*> hash);
    ~CCashThumbImages();
    CCashThumbImages(const CCashThumbImages&) = delete;
    CCashThumbImages& operator=(const CCashThumbImages&) = delete;

    QList<QImage*> getImage(int key, QList<QString> files);
    void addImage(int key, QList<QString> files);
    void delImage();
    void delImageId(int key, bool renumber);
    // Drops several keys and renumbers the rest in one pass; `keys` sorted ascending.
    void delImageIds(const QVector<int>& keys);
    void delAllImage();

    // A key's pictures come back newest insertion first, like every QMultiHash.
    QMultiHash<int, QImage*> images;
};
