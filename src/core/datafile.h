#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QScriptEngine>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "changemark.h"
#include "storage.h"

namespace BoundedStream {
class TextPool;
}

class CStorage;
class CAppSettings;
class CColumnCache;
class CProgressDialog;
class QDataStream;
class QLocale;
class QScriptValue;
class QTimer;
class QWidget;

// The open collection. One full instance lives for the whole run and is refilled in place for every
// collection the user opens; a preview-only instance only reads file heads. The records are plain
// structures with public members because the windows, views and editors read and write them directly.
class CDataFile
{
public:
    // The entry type of a field. The codes are stored in collection files and must never change.
    // Fixed to int: field types come from files, and codes outside the list must stay representable.
    enum EntryTypes : int {
        ET_NUMBER = 0,
        ET_INTEGER = 1,
        ET_DATE = 2,
        ET_STRING = 3,
        ET_TEXT = 4,
        ET_NONE5 = 5,
        ET_IMAGELIST = 6,
        ET_CATEGORY = 7,
        ET_FIXEDCATEGORY = 8,
        ET_TAGS = 9,
        ET_RATING = 10,
        ET_ICON = 11,
        ET_NONE12 = 12,
        ET_AUTHORS = 13,
        ET_FORMULA = 14,
        ET_LOCATION = 15,
        ET_TIME = 16
    };

    // Condition operators; stored in collection files.
    enum FILTERS_OP : int {
        FO_EQUAL = 1,
        FO_NOT_EQUAL = 2,
        FO_CONTAINS = 3,
        FO_NOT_CONTAINS = 4,
        FO_GREATER = 5,
        FO_GREATER_EQUAL = 6,
        FO_LESS = 7,
        FO_LESS_EQUAL = 8,
        FO_STARTS_WITH = 9,
        FO_ENDS_WITH = 10
    };

    // ---- Value objects held in an item, one per field, typed by the field's entry type ----

    struct SDTImageList {
        SDTImageList() = default;
        QList<idNameImg> images;
    };

    struct SDTCategorySet {
        SDTCategorySet() = default;
        QList<int> values; // indexes into the field's predefined values
    };

    struct SDTStringList {
        SDTStringList() = default;
        QStringList values;
    };

    struct SDTFormula {
        SDTFormula() = default;
        double result = 0;
        QString textResult;
        QString formula; // the item's own formula; empty means the field's default formula applies
        int reservedInt = 0;
        QString reservedText;
    };

    struct SDTIcon {
        int iconId = 0;
        qint64 stamp = 0;
        QList<QImage> icons; // decoded thumbnails, filled by the image store, never stored
    };

    struct SDTLocation {
        double latitude = 0;
        double longitude = 0;
    };

    // ---- Records ----

    struct sdtype {
        sdtype() = default;
        int type = -1;
        QString title;
        QString reservedText1;
        QString fieldID;
        QVector<QString> values;
        int gridPos = 100;
        int fieldClass = 0;
        int page = 0;
        int titlePos = 0;
        int editorPos = 0;
        int reserved5 = 0;
        int reserved6 = 0;
        int titleSize = 0;
        int editorSize = 0;
        int reserved9 = 0;
        int reserved10 = 0;
        int gridWidth = 80;
        int gridColumn = 0;
        int fieldCode = 100;
        int cardGroup = 0;
        int cardStyle = 0;
        int flags = 0; // bit 0: money field; bit 1: the formula result is text
        QString reservedText2;
        quint8 gridAlign = 0;
        bool tagSelected = false; // run-time only
        QStringList tagValues;    // run-time only
        QMap<QString, QString> props;
    };

    struct slinedata {
        QVector<void*> values;
        QDateTime lastChange;
        qint64 staticId = 0;
        int number = 0;          // run-time only
        bool isTemplate = false; // run-time only
    };

    struct sentryform {
        QString name;
        QIcon icon;
    };

    struct sFormulaElement {
        int connector = 1;
        int op = FO_EQUAL;
        int field = 0;
        QString value;
        bool caseSensitive = false;
        QStringList fieldIds; // run-time only: the fields of a quick search over several fields
        QVector<sFormulaElement> nested;
        bool result = false; // run-time only: scratch of the last evaluation
    };

    struct sFilter {
        QVector<sFormulaElement> conditions;
        QString name;
    };

    struct sDocSettings {
        sDocSettings() = default;
        int currencyPosition = 0;
        QString currencySymbol;
        int numberFormat = 0;
        QString dateFormat = QStringLiteral("MM/dd/yyyy");
    };

    struct sPersonInfo {
        sPersonInfo() = default;
        QString givenNames;
        QString surname;
        QString fullName;
        QString reservedText3;
        QString reservedText4;
        QString reservedText5;
        qint64 reservedId = 0;
        int reservedIndex = -1;
        QString reservedText6;
        SDTImageList images;
        QString reservedText7;
        QString reservedText8;
        bool reservedFlag = false;
    };

    struct snames {
        QString title;
        QString fieldID;
        QString reservedText1;
        QVector<QString> values;
        int fieldIndex = 0;
        int gridPos = 0;
        int gridWidth = 0;
        int type = 0;
        int gridColumn = 0;
    };

    struct sDBFile {
        sDBFile() = default;
        int typeId = 0;
        QString title;
        QString filePath;
        QImage picture;
        QString uniqueId;
        int passwordFlag = 0;
        int itemCount = 0;
        QString password;
        QDateTime fileTime;
    };

    struct layoutBlock {
        int pos = 0;
        QString fieldID;
        QColor titleColor;
        QColor valueColor;
        int fieldCode = 0;
        QFont titleFont;
        QFont valueFont;
        bool titleVisible = true;
        bool valueVisible = true;
        QString emptyLine;
        QString align;
        QString imageMode;
    };

    struct layoutType {
        QString name;
        QList<layoutBlock> blocks;
        QString htmlFrame;
    };

    struct sdoc {
        sdoc() = default;
        int passwordFlag = 0;
        QString password;
        QString uniqueId;
        QString title;
        int typeId = 0;
        QImage picture;
        QVector<sdtype> fields;
        QVector<slinedata*> items;
        slinedata* templateItem = nullptr;
        QVector<sentryform> forms;
        QVector<sFilter> filters;
        QVector<sPersonInfo> persons; // memory only
        int rowHeight = 0;
        QString reservedText;
        int sortState = 0;
        int categoryField = 0;
        sDocSettings format;
        QString reservedCode;
        QStringList diagramSets;
        QStringList cardViewSettings;
        QList<QByteArray> cardDesigns;
        QMap<QString, QString> options;
        QStringList layoutStrings;
        int currentLayout = 0;
        int nextItemNumber = 0;       // run-time only
        QString name;
        bool tagFilterOn = false;     // run-time only
        bool formulasChanged = false; // run-time only
        quint8 imagesPerItem = 1;
        quint8 previewQuality = 2;
        QSize maxImageSize = QSize(-1, -1);
    };

    // Run-time data of the open collection; nothing here is stored.
    struct slocalres {
        QImage smallPicture;
        QString folder;
        int currentItem = -1;
        // Whether the collection differs from its file.
        CChangeMark modified;
        sFilter activeFilter;
        int filterMode = 0;
        int previousFilterMode = 0;
        QVector<snames> columns;
        // The shown rows must be rebuilt, not just redrawn (an edited item no longer passes the filter).
        bool fullRefreshPending = false;
    };

    // ---- Members ----

    bool hideEmptyFields = false;
    QList<layoutType> layouts;
    sdoc doc;
    slocalres local;
    CStorage* storage = nullptr;
    CAppSettings* settings = nullptr;
    QString fileName;
    QString docFolder;
    bool savePending = false;
    QScriptEngine engine;
    bool oldVersion = false;
    bool previewOnly = false;
    // Picture shown for items and templates without one; the main window loads it, nothing stores it.
    QImage noImage;

    // ---- Lifecycle ----

    CDataFile(CStorage* storage, CAppSettings* settings, bool previewOnly);
    ~CDataFile();
    CDataFile(const CDataFile&) = delete;
    CDataFile& operator=(const CDataFile&) = delete;

    void clearDoc();
    // Told before clearDoc releases the items: a window still pointing at one lets it go.
    std::function<void()> beforeItemsFreed;
    bool isDocEmpty();
    bool isNewDoc();
    bool isOldVersionBD();

    // ---- Items and field values ----

    static void* newField(EntryTypes type);
    static void deleteField(void* value, EntryTypes type);
    void construcDataLine(slinedata* item);
    void copyDataLine(slinedata* from, slinedata* to);
    void freeDataLine(slinedata* item);
    int getIndex(int number);
    int indexByFieldID(QString id);
    static int indexByFieldID(QVector<sdtype>* fields, QString id);
    int indexByFieldType(EntryTypes type);
    static QString dtypeName(EntryTypes type);
    void genLocalData();
    static bool snamessortbylp(const snames& a, const snames& b);
    static qint64 OnGenerateStaticID(int m);
    void OnChectDBToUStaticID();
    void calcFormula(slinedata* item, int itemIndex);

    // ---- Field values as text ----

    QString fieldToText(slinedata* item, int fieldIndex, bool formatted);
    // A Formula field whose formulas give texts: its values are shown, written, searched and
    // sorted as their result texts; the result numbers serve where a number is needed.
    static bool showsTextResult(const sdtype& field) { return field.type == ET_FORMULA && (field.flags & 2); }
    static QString dateToString(int year, int month, int day, QString pattern);
    // A stored date value as text; empty for noDate, which is not a packed date.
    static QString packedDateText(int packed, const QString& pattern);
    static constexpr int noDate = -1;
    // The width a grid column needs to show a date in this format in the grid's font at this scale,
    // with the cell's margins.
    static int dateColumnWidth(const QString& pattern, double scale);
    float toNumber(QString text);
    static float toNumber(const QString& text, const QLocale& locale);
    static QString utf16ToString(QString text);
    static QString styleToHtml(QString text, QFont font, QColor colour, int alignment);
    // Marks, with the given background, every place where the text of an HTML fragment reads as
    // the search (without regard to case). Values in the fragment must be escaped.
    static QString addSelectBackground(QString html, QString search, QString colour);
    static QString addFilterSelectBackground(CDataFile* collection, QString html, QString colour);

    // ---- Formula evaluation ----

    double calcFormula(slinedata* item, QString& formula, int itemCount, bool& error, int itemIndex);
    void calcFormula(slinedata* item, int fieldIndex, int itemIndex);
    void calcFormulaField(QString formula, QString fieldId);
    // Works out every Formula field of every item again, as opening the collection does. The
    // variables of the fields with these text IDs are first taken out of the engine, which would
    // otherwise still hold what the last item gave them: once such a field is gone or holds
    // another type, a formula that reads it gives what it will give at the collection's next open.
    void recalcFormulas(const QStringList& forgottenFieldIds);
    // The first half of recalcFormulas, for a command whose change notice (itemsChanged) works the
    // formulas out anyway.
    void forgetFormulaVariables(const QStringList& fieldIds);

    // ---- Collection file (datafile_io.cpp) ----

    // The version this program writes; files above it are refused.
    static constexpr int fileVersion = 535;
    // Results of load.
    enum LoadResult {
        LOAD_OK = 0,
        LOAD_NOT_COLLECTION = -1, // wrong magic: nothing changed
        LOAD_DAMAGED = -2,        // ends early or malformed: the collection is left empty (head untouched
                                  // when even the version was missing)
        LOAD_NEWER_VERSION = -1000 // nothing changed
    };

    // False when the stream or its file could not take every byte. Unused pictures are removed
    // (unless keepUnusedFiles) only after a complete write; a caller that writes into a temporary
    // file should pass keepUnusedFiles true and call updateDB once the file is in place, as
    // saveToFile does.
    bool save(QDataStream& stream, QString folder, QString filePath, bool withoutItems, bool keepUnusedFiles);
    // Writes the collection file safely: the old file is replaced only after a complete write.
    // `error`, when given, receives the system's reason for a failure.
    bool saveToFile(QString folder, QString filePath, bool withoutItems, bool keepUnusedFiles,
                    QString* error = nullptr);
    int load(QDataStream& stream, QString folder, QString filePath, CProgressDialog* progress);
    // A collection's name as its folders use it: the file name up to its first dot. The format has
    // always named the images and thumbnail folders so ("a.b.zr" keeps its pictures in "a/").
    static QString collectionBaseName(const QString& filePath);
    // The images folder of a collection file, without a trailing "/": beside the file, named by
    // collectionBaseName. Everything that creates, copies or reads a collection's pictures on disk
    // finds them here, so that no twin folder named after the whole name appears.
    static QString imagesFolderOf(const QString& collectionFile);
    static bool loadDBPreview(QString filePath, sDBFile& out, QString defaultPicture, const QByteArray* data);
    void updateDB();
    void saveDataLine(QDataStream& stream, slinedata* item);
    // saveDataLine for the first `count` items in order.
    void saveDataLines(QDataStream& stream, int count);

    // A save in three parts, so that the items can be written on another thread while the
    // window goes on: the bytes before the items and after them are made at once, the items'
    // bytes later by writeItems from the lists taken here. save() writes the three in a row.
    struct SaveParts {
        QByteArray head; // up to and with the default-values item
        QByteArray tail; // filters and trailer
        QVector<slinedata*> items;
        QVector<sdtype> fields;
        bool itemsWhole = true; // no item is missing from the list
    };
    SaveParts takeSaveParts(const QString& folder, const QString& filePath, bool withoutItems);
    // Reads the listed items only; with parts.itemsWhole false it must run on the collection's
    // own thread.
    void writeItems(QDataStream& stream, const SaveParts& parts);
    static void writeItemLine(QDataStream& stream, const slinedata* item, const QVector<sdtype>& fields);
    static void saveItemLines(QDataStream& stream, const QVector<slinedata*>& items, const QVector<sdtype>& fields);

    // The clean-up of picture files no value refers to, in three steps: the pictures in use
    // (the items' part may be gathered on another thread), the store's files that are not
    // (a reading of the folders, for any thread), and their removal on the collection's thread.
    struct UsedPictures {
        QSet<int> pictures;
        QSet<int> thumbnails;
    };
    struct PictureFolders {
        QString images;
        QString thumbnails;
    };
    struct UnusedPictures {
        struct File {
            int id;
            QString name;
        };
        PictureFolders folders;
        QVector<File> pictures;
        QVector<File> thumbnails;
    };
    UsedPictures usedPicturesOutsideItems() const;
    static void addUsedPictures(UsedPictures* used, const QVector<slinedata*>& items, const QVector<sdtype>& fields);
    PictureFolders picturesFolders() const;
    static UnusedPictures unusedPictureFiles(const UsedPictures& used, const PictureFolders& folders);
    // Pictures in `keep` (and their thumbnails) stay although they were listed as unused.
    void removeUnusedPictures(const UnusedPictures& unused, const QSet<int>& keep);
    // Whether the last collection loaded had its items read on threads.
    bool itemsReadOnThreads() const { return readOnThreads; }
    // Items per run when items are read on threads; 0 picks it from the count. Tests make the
    // runs small, for many runs and batches of them.
    static int threadRunItems;
    // How often, in milliseconds, the window gets its turn while a collection is read; tests
    // shorten it to see every step.
    static int progressIntervalMs;
    // Called on a reading thread before it reads a run of items (the run's index, and whether it
    // is the last run of its batch); tests hold a run there to see what the window does meanwhile.
    static std::function<void(int run, bool lastOfBatch)> beforeRunRead;
    // Set once the program is ending: the items of a collection that goes then are left to the
    // system, which takes the whole memory back at once, instead of being freed one value at a
    // time while the person waits for the process to end.
    static bool programEnding;
    // Where the reading of items puts what it gathers besides the items.
    struct LineReading {
        // One per field: equal short texts of a field share one copy.
        QVector<BoundedStream::TextPool>* pools = nullptr;
        // The thumbnails of the items read, checked once the collection's folders are listed:
        // what the check needs is taken while each item is fresh in memory. Without it each
        // item's thumbnails are checked as it is read.
        QVector<CStorage::ItemPictures>* thumbs = nullptr;
        // Off where the items are read on threads: the formulas run afterwards, in item order.
        bool formulas = true;
    };
    // Stream: QDataStream, or BoundedStream::BlockReader over one or over bytes in memory.
    template <class Stream>
    void loadDataLine(Stream& stream, slinedata* item, int version, int itemIndex, int itemRow,
                      const LineReading& reading);
    void saveFilters(QDataStream& stream);
    void loadFilters(QDataStream& stream);

    // ---- Persons and collection password ----

    QString addPerson(QString name);
    // False when nothing was set: no open collection, or a password the cipher cannot carry
    // (characters above U+00FF or U+0000, more than 2046 characters), which could never be typed
    // back successfully.
    bool setPassword(QString password);
    bool checkPassword(QString candidate, QString stored);

    // ---- Filter evaluation ----

    bool checkFElement(const sFormulaElement* condition, slinedata* item);
    bool checkFilter(slinedata* item, sFilter* filter);
    bool checkFilter(slinedata* item);
    // A condition's value read as the number a field of a numeric type is compared with.
    static double filterNumber(int type, const QString& value, const QString& dateFormat);

    // ---- Column caches (columncache.h says how they stay in step) ----

    CColumnCache* columnCache();
    // Set by the main window, whose grid and tree ask at once: loading a collection then builds
    // the columns of its stored sort and category field while it checks the thumbnails.
    bool viewColumnsAhead = false;
    // Every command that changes stored values or adds or removes items tells the collection so
    // through one of these, after the change: they keep the caches in step and work out again,
    // once for the whole command, the Formula results that can have changed, so that what the
    // views show and a save writes is what the next open of the file computes. Those are the
    // Formula fields of the items whose values changed or that were added, and beside them a
    // formula that reads item_id for the items whose position changed and one that reads db_total
    // for every item when the count changed. Within a pass items go in item order, fields in
    // field order.
    // Any item's values may have changed (the field calculator, the structure editor, Refresh DB):
    // every Formula field of every item is worked out.
    void itemsChanged();
    // The values of the items at these positions changed.
    void itemsChanged(const QVector<int>& positions);
    // No stored value changed, but what the items show may (the formats of numbers and dates):
    // the caches start again; no formula reads a format, so none is worked out.
    void itemTextsChanged();
    // Items were added at the end of the list.
    void itemsAppended();
    // The values of the item at this position changed.
    void itemChanged(int position);
    // The items at these positions (ascending, as they were) have left the list.
    void itemsRemoved(const QVector<int>& positions);
    // Counts the item changes above (and formula results that changed) since the collection was
    // last read or cleared: a fresh read of the same file gives the same count again, any change
    // since a different one.
    quint64 itemEditsSinceLoad() const { return editsSinceLoad; }

    // ---- Layout strings ----

    static bool loadLayTemplList(CDataFile* file, QList<layoutType>* layouts);
    static void saveLayTemplList(CDataFile* file, QList<layoutType>* layouts);
    void checkOldSetLay();
    void convertOldLaySet();
    void convertAndSyncLaySet(bool force);

    // ---- Backups and folder copying (datafile_backup.cpp) ----

    bool checkForBackup();
    bool doBackup();
    // A backup tagged with the current time in folder; returns the backup's own folder, empty when
    // it failed. The folder is remembered in the settings (lastBackupFolder) for the backup manager.
    QString manualBackup(QString folder);
    QString manualBackup(QString filePath, QString folder);
    // The folder the last manual backup went to; empty when none was made.
    static QString lastBackupFolder(const CAppSettings* settings);
    // openCollectionReplaced, when given, tells whether the files of the open collection were
    // replaced, so that the caller reloads it before anything saves the old content back.
    int restoreBackup(QString backupFile, bool* openCollectionReplaced = nullptr);
    static QString getFreePath(QString path);
    static bool cpDir(QString source, QString destination, CAppSettings* settings, QWidget* parent);
    static bool removeDir(QString folder, CAppSettings* settings, QWidget* parent);
    static bool rmDir(QString folder);
    static void pause(int milliseconds);
    // Seconds since 1970-01-01 UTC used in manual backup names; tests replace it with a fixed clock.
    static std::function<qint64()> backupClock;

private:
    int loadBody(QDataStream& stream, int version, const QString& folder, const QString& filePath,
                 CProgressDialog* progress);
    void pointStorageAt(const QString& folder, bool createImagesFolder);
    void buildViewColumnsAhead();
    void setFormulaVariable(const sdtype& field, void* value, bool tolerantNumbers);
    // Works out the Formula fields of the items from this position to the end.
    void recalcFormulasFrom(int position);
    // Works out, among the items before `end`, the Formula fields whose formula reads item_id for
    // the items from `moved` on, and those that read db_total when `countChanged`.
    void recalcPlacedFormulas(int end, int moved, bool countChanged);
    // Runs a pass over a few items whose results then reach the column caches item by item, where
    // a changed result would otherwise drop its field's columns (what a pass over every item does).
    void recalcFewFormulas(const std::function<void()>& pass);
    bool evaluateLimited(const QString& program, QScriptValue* result);

    // Reads the items on threads; false, with nothing read and the device where it was, when they
    // are better read one after another (few items, damage, a stream that cannot be split).
    bool readItemsOnThreads(QDataStream& stream, int itemCount, int version, QVector<CStorage::ItemPictures>& thumbs,
                            const std::function<void(int read)>& progress);
    // An item's values as the fields make them, numbered `number`.
    void constructValues(slinedata* item, int number) const;
    static void addPicturesOf(UsedPictures* used, const slinedata* item, const QVector<sdtype>& fields,
                              bool withThumbnails);

    bool readOnThreads = false;
    std::unique_ptr<CColumnCache> cache;
    quint64 editsSinceLoad = 0;
    // How many items, from the first, had their formulas worked out since the list last changed
    // length: the items appended after them are the ones to work out.
    int formulaItemCount = 0;
    // While recalcFewFormulas runs: the positions and fields of the results that changed.
    QVector<QPair<int, int>>* changedResults = nullptr;
    // The numbers of the items whose own formula, of some field, reads item_id or db_total, as
    // their last evaluation found it: every item whose own formula changes is worked out after the
    // change. Items gone may stay in it; it only ever lets a look at the items be passed over.
    QSet<int> placedOwnFormulas;
    static bool readsPlace(const QString& formula);
    bool formulaAborted = false; // the last evaluation ran into the time limit
    // Formula texts of the open collection that ran into the time limit; they are not run again.
    QSet<QString> abortedFormulas;
    std::unique_ptr<QTimer> formulaGuard;
};
