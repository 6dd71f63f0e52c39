#pragma once

#include "cashthumbimages.h"

#include <QImage>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <future>
#include <memory>

class CPictureDemand;
class CProgressDialog;
class CThumbMaker;
class CTranslate;
class QIODevice;

// One picture reference of an item: the id of its file in the image store and a display name.
struct idNameImg
{
    int id = -1; // -1: the picture was not stored
    QString name;
};

inline bool operator==(const idNameImg& a, const idNameImg& b)
{
    return a.id == b.id && a.name == b.name;
}
inline bool operator!=(const idNameImg& a, const idNameImg& b)
{
    return !(a == b);
}

// The thumbnail names recorded for each item, by the item's position in the collection. Held in
// position order, so that removing items moves the later ones down in one compaction instead of
// a new table of every name. Reads as the table of names it replaces: an item's names come
// newest first.
class CItemThumbNames
{
public:
    void insert(int item, const QString& name);
    // Forgets the item's names, keeping the positions of the others; how many there were.
    int remove(int item);
    QList<QString> values(int item) const;
    QString value(int item) const;
    int count(int item) const;
    bool contains(int item) const;
    QList<int> uniqueKeys() const;
    bool isEmpty() const;
    // How many names are recorded, over all items.
    int size() const;
    void clear();
    bool operator==(const CItemThumbNames& other) const;
    // Removes the items at these positions (ascending, each once); later items move down by the
    // number removed before them.
    void removeItems(const QVector<int>& positions);

private:
    QVector<QStringList> names; // oldest first
};

// Why a picture file could not be read.
struct PictureFailure
{
    enum Kind {
        None,
        Damaged,  // no picture, or one whose data does not hold what its headers claim
        TooLarge, // a sound picture that would take more to decode, at the size asked, than allowed
    };
    Kind kind = None;
    QSize size; // TooLarge: the picture's size, upright as it is shown
};

// The size a picture is read at: its own, or scaled into a box.
struct PictureSize
{
    QSize box; // a side of 0 or less: the picture's own size
    Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
    bool enlarge = false; // a picture smaller than the box is scaled up to it too
    bool upright = false; // turned by the orientation a camera recorded in it
    // A JPEG or PNG whose data stops before its end marker is refused as damaged instead of being
    // decoded with its missing part painted grey: what a person adds from a file must be whole.
    bool refuseCutShort = false;
};

// A format name for the image writer and its quality (0..100, -1 for the writer's default).
struct sImageFormat
{
    char name[32];
    int quality;
};

struct CStorageSettings
{
    CStorageSettings();

    QSize maxImageSize;   // -1 x -1: not set yet; the first addition fixes it at 4096 x 4096
    int cellCount;        // cells of the picture pool
    int extraInt1;
    QSize extraSize1;
    QSize extraSize2;
    QString tmpFolder;
    QString imagesFolder; // ends in "/"
    QString cacheFolder;  // thumbnail files, ends in "/"
    int extraInt2;
    int extraInt3;
    sImageFormat formats[4]; // only the first one is used for writing
    int imagesPerItem;    // thumbnails recorded per item, 1..3
    int previewQuality;   // thumbnail size step, 1..3
};

// One cell of the picture pool.
struct CStorageImage32Cell
{
    static constexpr int maxAge = 0x4000;

    CStorageImage32Cell();
    ~CStorageImage32Cell();
    CStorageImage32Cell(const CStorageImage32Cell&) = delete;
    CStorageImage32Cell& operator=(const CStorageImage32Cell&) = delete;

    int id;        // -1 for an empty cell
    QImage* image; // owned
    int age;       // look-ups of other ids since the cell was filled
};

// The pictures of the open collection, one JPEG file per picture in the images folder, and
// their thumbnails (files in the cache folder, decoded ones in memory).
class CStorage : public QObject
{
    Q_OBJECT
public:
    CStorage(QObject* parent, CStorageSettings settings);
    ~CStorage() override;

    QString getNamebyID(int id, bool folderOnly) const;
    // How a picture file a person picks is read, into `box`: turned upright as the camera recorded,
    // and refused when the file is cut short.
    static PictureSize chosenFileSize(const QSize& box);
    // How a picture from outside is read to be stored: as a chosen file, within the collection's
    // size limit (4096 x 4096 until one is set).
    PictureSize storedSize() const;
    QString getUniqueNameID(QString pattern, int& id) const;
    idNameImg addImage(QString path);
    idNameImg addImage(QImage* image, QString name);
    // Stores the picture of a file read at `size`, with its thumbnail made from the picture at hand.
    // A picture that takes a moment to decode is stored at once; a larger photo beside the window:
    // its id is taken at once, and it is read, written and given its thumbnail on a thread of the
    // store's own, one after another in the order asked (isStoring tells which; imageStored tells
    // of each on the window's thread). -1 when it is refused at once: readFailure says why when the
    // picture cannot be read, storeFailure when the images folder refuses it.
    int storeImageFile(const QString& path, const PictureSize& size);
    // Pictures of more pixels than this are stored beside the window (16 million unless lowered, as
    // tests do); a picture in several scans counts twice, its decoding taking about as long again.
    static qint64 besideWindowPixels();
    static void setBesideWindowPixels(qint64 pixels);
    // Runs on the storing thread as it takes up each picture it will read, before reading it:
    // tests hold the thread there to see what the window does meanwhile.
    static std::function<void(int id)> beforeStoringPicture;
    // Whether the picture of `id` is still being stored beside the window.
    bool isStoring(int id) const;
    // A picture still waiting is not stored; one being written is removed once it is. Either way
    // imageStored does not tell of it.
    void cancelStoring(int id);
    // Waits for every picture being stored and tells of each before it returns: what reads the
    // pictures of an item, or writes the collection, finds them all in place. A wait of more than
    // half a second shows the wait cursor.
    void finishStoring();
    // The same for the picture of `id` only, and for those asked before it; the pictures after it
    // go on being stored.
    void finishStoring(int id);
    // The thumbnail of a stored picture, made from the picture at hand instead of reading it again;
    // null when no thumbnail is made (a preview quality outside 1..3).
    QImage saveThumbnailOf(int id, const QImage& picture);
    // The thumbnail made for the last picture storeImageFile stored: at once, or the one imageStored
    // tells of.
    QImage storedThumbnail;
    // A new picture holding the same bytes as the stored picture `id`, under a new id, and its
    // thumbnail copied too when there is one: the copy of an item's pictures. No picture is
    // decoded or encoded again. Id -1 when the picture can't be read or the copy can't be written.
    idNameImg copyImage(int id);
    QImage* getImage(int id);
    int addToCache(QImage* image, int id);
    int addToCache(QImage* image, idNameImg ref);
    void toMaxUpdateImage(QString folder, QSize size);
    void updateImage(int id, const QImage* image);
    void deleteImage(int id);
    void Check();
    void Clear();

    // Thumbnails.
    QString genNamebyID(int id, long long stamp = 0) const;
    void saveThumbIcon(QList<QImage>& images, long long stamp, int id);
    void loadThumbIcon(int item, QList<QImage>& icons, long long stamp, QList<idNameImg> images,
                       bool dropCached, bool checkOnly);
    // The pictures of one item of a collection being loaded.
    struct ItemPictures {
        int row;
        long long stamp;
        QList<idNameImg> images;
    };
    // The check of loadThumbIcon(row, ..., false, true) for each item in turn, the listing of the
    // last sync looked up on threads side by side.
    void loadThumbIcons(const QVector<ItemPictures>& items);
    QList<QImage*> getThumbImage(int item);
    // What a view shows of an item: its decoded thumbnails once every one of them is made; while
    // some are still being made on other threads, none (the view shows its placeholder until
    // thumbnailsMade), and those go first.
    QList<QImage*> getShownThumbImage(int item);
    QImage getScaledThumbImage(int id, int, int width, int height);
    QSize getImageSize() const;
    QString getNamePreviewbyID(int id, bool folderOnly) const;
    // getNamePreviewbyID, with the thumbnail made first when no file is there.
    QString previewNameMade(int id);
    QString getNamebyPreview(QString previewPath) const;
    void delImageId(int item);
    // Forgets the thumbnails of several items at once, as if each had been removed from the
    // collection's list, and moves the later items' entries down in one pass. Positions are
    // those before any removal.
    void delImageIds(const QVector<int>& items);
    void updateFileNameHash(int item);
    void clearThumbImage();
    void fullRemoveCahce();
    // Starts listing the thumbnail and images folders, with each picture's thumbnail digest, on a
    // thread of its own; the next syncThumbsFolderImage for the same folders takes that listing
    // instead of reading the folders again.
    void listFoldersAhead();
    // Keeps the thumbnails whose picture is listed under its current digest and removes the
    // others; the progress runs from `firstStep` to `lastStep` while they go.
    void syncThumbsFolderImage(CProgressDialog* progress, double firstStep = 0, double lastStep = 10);
    // Frees what the last sync learnt about each picture for the load that follows it. Loading
    // calls it once the items are read; until then loadThumbIcon with checkOnly takes each
    // picture's thumbnail name and presence from that listing instead of looking at the files again.
    void forgetFolderListing();
    // A picture file the collection removed: its id may be handed out again.
    void pictureRemoved(int id);
    // Removes a picture this store wrote that nothing will name (one of an edit the person
    // dropped), with its thumbnail; one still being stored is not kept.
    void removePicture(int id);
    // The pictures this store wrote since the last markPictures(): a clean-up that works from a
    // list of used pictures taken at the mark must leave them alone.
    void markPictures() { madeSinceMark.clear(); }
    const QSet<int>& picturesMadeSinceMark() const { return madeSinceMark; }

    // With this set, thumbnails that a load finds missing are made on other threads after it
    // (thumbnailsMade tells of them) instead of one by one before it ends.
    bool makeMissingLater = false;
    // Thumbnails still being made on other threads.
    int thumbnailsPending() const;
    // Drops the thumbnails still queued and waits for those being made.
    void stopMakingThumbnails();

    // The names of the plain files of a folder (no folders, no links, no hidden files), in no
    // particular order: one read of the folder, without a file-information record per entry.
    static QStringList plainFileNames(const QString& folder);
    // The thumbnail cache folder of a collection: dataFolder + "/VarnelZR/" + unique id + base name
    // + ".cch/". The unique id comes from the collection file, so one that is not a plain name is
    // replaced by its hash and the folder always stays inside dataFolder/VarnelZR/.
    static QString cacheFolderFor(const QString& dataFolder, const QString& uniqueId, const QString& baseName);

    // Decodes a picture (format from its contents, or `format` when given) after checking, from
    // the file's own headers, what its reader will allocate (CPictureDemand), so that a file of a
    // few bytes cannot make us allocate gigabytes. A drawing (SVG) that names more pixels than any
    // file may claim unbacked is drawn within that many. False leaves `target` untouched.
    static bool readImage(const QString& path, QImage* target, const char* format = nullptr,
                          PictureFailure* failure = nullptr);
    static bool readImage(QIODevice* device, QImage* target, const char* format = nullptr,
                          PictureFailure* failure = nullptr);
    // The same at the size asked, smoothly scaled. A reader that can decodes the picture straight at
    // a smaller size (a JPEG at an eighth of its size or more, a drawing at any size), and what it
    // holds then is what counts against the budget: a photo far larger than the budget can be read
    // at the size a thumbnail or the store needs.
    static bool readImageSized(const QString& path, QImage* target, const PictureSize& size,
                               PictureFailure* failure = nullptr);
    // The same for a file the person just picked, under the wait cursor: the window waits on it.
    static bool readChosenFile(const QString& path, QImage* target, const PictureSize& size, PictureFailure* failure);
    static bool readImageSized(QIODevice* device, QImage* target, const PictureSize& size,
                               PictureFailure* failure = nullptr);
    // What the user is told of a picture file that could not be read.
    static QString failureMessage(CTranslate* translator, const QString& path, const PictureFailure& failure);
    // Whether the bytes of a JPEG or PNG stop before the picture's end marker. The decoders take
    // such a picture and paint its missing part grey with no more than a warning on stderr. Bytes
    // after the end marker do not count; other formats, and bytes that are no picture, are left
    // to the decoder and give false.
    static bool pictureCutShort(const QByteArray& bytes);
    // Largest picture area accepted from a file, in pixels. What a reader holds at once while it
    // decodes, its working buffers counted, stays within as many pixels of four bytes.
    static constexpr qint64 maxDecodedPixels = 100LL * 1000 * 1000;
    static constexpr int maxDecodedSide = 32767;
    // The area readImage takes, maxDecodedPixels unless lowered: the fuzz targets lower it, so that
    // anything a reader allocates beyond the check stands out from the pictures within it.
    static qint64 decodeBudget();
    static void setDecodeBudget(qint64 pixels);

    int nextImageId;
    // Why the last addImage(path) or getImage could not read its picture file.
    PictureFailure readFailure;
    // Why the last addImage could not write its picture into the images folder (the system's
    // reason: no permission, no space left). Empty after a success, and when the picture itself
    // could not be read: the callers then blame the source file instead of the folder.
    QString storeFailure;
    // The user's message for storeFailure: the images folder and the reason, translated.
    QString storeFailureMessage(CTranslate* translator) const;
    CItemThumbNames thumbNames;
    CCashThumbImages thumbCache;
    QVector<CStorageImage32Cell*> cells;
    CStorageSettings settings;
    QImage* workImage;

signals:
    void OutOfFreeSpace(QString);
    // Thumbnails made on other threads since the last signal: `done` of `total` queued.
    void thumbnailsMade(int done, int total);
    // A picture that storeImageFile stores beside the window is stored, or could not be: readFailure or storeFailure
    // says why while this is emitted.
    void imageStored(int id, bool stored);

private:
    // One picture file as the last sync listed it: the name its thumbnail takes (made on the
    // listing's thread, so that loading a collection only shares it) and whether the thumbnail
    // file of exactly that name was kept.
    struct ListedPicture {
        QString thumbnailName;
        bool thumbnail = false;
    };

    static bool readDecoded(QIODevice* device, QImage* target, const CPictureDemand& demand, const PictureSize& size,
                            qint64 pixelBudget, PictureFailure* failure, bool headersOnly = false);
    struct StoreJob;
    struct Storing;
    std::unique_ptr<Storing> storing;
    void storeJobs();
    void deliverStored();
    // Waits until every job that `awaited` picks is done, then tells of what is done.
    void waitForJobs(const std::function<bool(const StoreJob&)>& awaited);
    // Takes the next picture id and makes sure the images folder exists; -1 when neither can be.
    int takePictureId(QString* file);
    // A thumbnail file that the maker still owes is made, or awaited, before it is touched.
    void finishThumbnail(int id);
    int chooseCell(int id) const;
    bool pictureIdTaken(quint32 id) const;
    void notePictureId(int id);
    QSet<int> madeSinceMark;
    idNameImg storeWorkImage(idNameImg result, bool nameFromId);
    bool cacheFolderUsable() const;
    QImage makeThumbnail(int id);

    // Cache folder entries that extend some name by 17 characters, by that name (the first in a
    // sorted listing): what getNamePreviewbyID looks for. One listing serves every look-up while the
    // folder's time stays the same.
    struct LongNames {
        QString folder;
        qint64 folderTime = -1;
        QHash<QString, QString> byPrefix;
    };
    mutable LongNames longNames;

    QHash<int, ListedPicture> listedPictures;
    std::future<void> listingFreed; // the last listing forgotten, freed on a thread of its own
    struct SyncPlan;
    static SyncPlan planSync(const QString& cacheFolder, const QString& imagesFolder);
    struct FolderListing;
    std::shared_ptr<FolderListing> aheadListing;
    // Ids of picture files known to exist ("img" + 8 digits + ".jpg"), ascending: the images folder
    // as the last sync listed it and every picture stored since. A new picture's id is found without
    // testing each of those files again.
    QVector<quint32> takenPictureIds;
    QString takenIdsFolder; // the images folder the ids belong to
    CThumbMaker* maker;
};
