#include "datafile.h"

#include "appsettings.h"
#include "boundedstream.h"
#include "columncache.h"
#include "hugepages.h"
#include "ranges.h"
#include "cprogressdialog.h"
#include "savefile.h"
#include "storage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>

#include <unistd.h>

namespace {

using namespace BoundedStream;

// The magic is stored as a C string: its length including the closing zero, then the 21 bytes.
const char fileMagic[] = "DumarovistelleFile->";
const int magicBytes = 21;
static_assert(sizeof(fileMagic) == magicBytes, "the stored magic carries its closing zero");

const QString pixmapIconEngineKey = QStringLiteral("QPixmapIconEngine");

void readText(QDataStream& s, QString& value, TextPool*)
{
    s >> value;
}

void readText(BlockReader& s, QString& value, TextPool* pool)
{
    if (pool)
        s.readText(value, *pool);
    else
        s >> value;
}

// Page icons stay decoded for the whole session. A PNG of a few kilobytes can claim megapixels,
// so icon pictures have a size limit and one budget for the whole file: otherwise a small crafted
// file could make the loader hold gigabytes.
const int maxIconSide = 1024;
const qint64 maxIconPixels = 16 * 1024 * 1024;

// Icons are read for the one engine the writer produces (plain pixmaps). Other engines store
// formats of their own whose length cannot be checked, so a file holding one counts as damaged.
void readIcon(QDataStream& s, QIcon& out, qint64& pixelBudget)
{
    out = QIcon();
    QString key;
    s >> key;
    if (!streamOk(s) || key.isEmpty())
        return;
    if (key != pixmapIconEngineKey) {
        markDamaged(s);
        return;
    }
    // Per entry at least: picture flag, file name, size, mode and state.
    const int n = readCount(s, 4 + 4 + 8 + 4 + 4);
    for (int i = 0; i < n && streamOk(s); ++i) {
        QImage picture;
        readImage(s, picture, maxIconSide, &pixelBudget);
        QString fileName;
        QSize size;
        quint32 mode = 0;
        quint32 state = 0;
        s >> fileName >> size >> mode >> state;
        if (!streamOk(s))
            return;
        if (mode > QIcon::Selected || state > QIcon::Off) {
            markDamaged(s);
            return;
        }
        // An entry without a picture names a file for Qt to load later; a name read from a
        // collection file never becomes a path, so such an entry is dropped.
        if (!picture.isNull())
            out.addPixmap(QPixmap::fromImage(picture), QIcon::Mode(mode), QIcon::State(state));
    }
}

QByteArray qtIconBytes(const QIcon& icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << icon;
    return bytes;
}

// Whether readIcon takes these bytes whole within what is left of the budget; on success the
// budget is spent.
bool iconReadsBack(const QByteArray& bytes, qint64& pixelBudget)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    qint64 trial = pixelBudget;
    QIcon ignored;
    readIcon(in, ignored, trial);
    if (!streamOk(in) || !in.atEnd())
        return false;
    pixelBudget = trial;
    return true;
}

// The writer keeps every icon readable by readIcon: icons of other engines (SVG, theme) and
// pictures above the reader's limits are stored as plain pixmaps that fit, and an icon that
// would still break the budget is stored as none rather than making the file unreadable.
void writeIcon(QDataStream& s, const QIcon& icon, qint64& pixelBudget)
{
    QByteArray bytes = icon.isNull() ? QByteArray() : qtIconBytes(icon);
    if (!icon.isNull() && !iconReadsBack(bytes, pixelBudget)) {
        QList<QSize> sizes = icon.availableSizes();
        if (sizes.isEmpty())
            sizes << QSize(64, 64);
        QIcon plain;
        for (const QSize& size : qAsConst(sizes))
            plain.addPixmap(icon.pixmap(size.boundedTo(QSize(maxIconSide, maxIconSide))));
        bytes = qtIconBytes(plain);
        if (!iconReadsBack(bytes, pixelBudget))
            bytes.clear();
    }
    if (bytes.isEmpty())
        s << QString();
    else
        s.writeRawData(bytes.constData(), bytes.size());
}

enum class HeadCheck { Ok, NotCollection, Damaged, Newer };

// Reads the magic and the version. The declared length of the magic is ignored: the 21 bytes
// decide.
HeadCheck readMagicAndVersion(QDataStream& s, int& version)
{
    quint32 declaredLength = 0;
    s >> declaredLength;
    char bytes[magicBytes];
    if (!streamOk(s) || s.readRawData(bytes, magicBytes) != magicBytes
        || std::memcmp(bytes, fileMagic, magicBytes) != 0)
        return HeadCheck::NotCollection;
    qint32 stored = 0;
    s >> stored;
    if (!streamOk(s))
        return HeadCheck::Damaged;
    version = stored;
    return stored > CDataFile::fileVersion ? HeadCheck::Newer : HeadCheck::Ok;
}

bool hasValueObject(int type)
{
    return type >= CDataFile::ET_NUMBER && type <= CDataFile::ET_TIME && type != CDataFile::ET_NONE5;
}

// Smallest number of bytes one value of a type takes in a file of the given version.
qint64 minValueBytes(int type)
{
    switch (type) {
    case CDataFile::ET_NUMBER:
        return 8;
    case CDataFile::ET_ICON:
        return 12;
    case CDataFile::ET_FORMULA:
        return 8 + 4 + 4 + 4 + 4;
    case CDataFile::ET_LOCATION:
        return 16;
    default:
        return hasValueObject(type) ? 4 : 0;
    }
}

qint64 minFieldBytes(int version)
{
    qint64 bytes = 4 + 3 * 4 + 4 + 13 * 4;
    if (version >= 514)
        bytes += 8;
    if (version >= 516)
        bytes += 4;
    if (version >= 518)
        bytes += 8;
    if (version >= 534)
        bytes += 4;
    if (version >= 535)
        bytes += 1;
    return bytes;
}

// Walks one item's bytes as loadDataLine reads them, building nothing: where the items are split
// for reading on threads. Were the two to disagree, a thread's items would not end where its bytes
// do, and the items are then read one after another.
void skipItem(BlockReader& s, const QVector<CDataFile::sdtype>& fields, int version)
{
    if (version >= 531)
        s.skip(9 + 8); // the last change and the static id
    for (int i = 0; i < fields.size() && streamOk(s); ++i) {
        switch (fields.at(i).type) {
        case CDataFile::ET_NUMBER:
            s.skip(8);
            break;
        case CDataFile::ET_INTEGER:
        case CDataFile::ET_DATE:
        case CDataFile::ET_RATING:
        case CDataFile::ET_NONE12:
        case CDataFile::ET_TIME:
            s.skip(4);
            break;
        case CDataFile::ET_TEXT:
        case CDataFile::ET_STRING:
        case CDataFile::ET_CATEGORY:
        case CDataFile::ET_FIXEDCATEGORY:
            s.skipText();
            break;
        case CDataFile::ET_IMAGELIST: {
            const bool named = version >= 534;
            const int n = readCount(s, named ? 8 : 4);
            for (int j = 0; j < n && streamOk(s); ++j) {
                s.skip(4);
                if (named)
                    s.skipText();
            }
            break;
        }
        case CDataFile::ET_TAGS:
            s.skip(4 * qint64(readCount(s, 4)));
            break;
        case CDataFile::ET_ICON:
            s.skip(4 + 8);
            break;
        case CDataFile::ET_AUTHORS: {
            const int n = readCount(s, 4);
            for (int j = 0; j < n && streamOk(s); ++j)
                s.skipText();
            break;
        }
        case CDataFile::ET_FORMULA:
            s.skip(8);
            s.skipText();
            s.skipText();
            s.skip(4);
            s.skipText();
            break;
        case CDataFile::ET_LOCATION:
            s.skip(16);
            break;
        default:
            break;
        }
    }
}

struct FieldMigration {
    const char* fieldId;
    int fieldCode;
    int cardGroup;
};

// Static field numbers and card groups of the predefined fields, for files that predate them.
const FieldMigration fieldMigrations[] = {
    {"title", 0, 4},      {"manufacturer", 1, 0}, {"date", 2, 0},      {"categ", 3, 0},
    {"media", 4, 0},      {"genre", 5, 0},        {"type", 6, 0},      {"rating", 7, 0},
    {"rarity", 8, 0},     {"quantity", 9, 0},     {"price", 10, 0},    {"value", 11, 0},
    {"country", 12, 0},   {"size", 13, 0},        {"color", 14, 0},    {"lang", 15, 0},
    {"id", 16, 0},        {"code", 17, 0},        {"myrating", 18, 1}, {"stat", 19, 1},
    {"adate", 20, 2},     {"condition", 21, 2},   {"defects", 22, 2},  {"descr", 23, 2},
    {"addr", 24, 2},      {"notes", 25, 2},       {"comments", 26, 2}, {"links", 27, 2},
    {"custom1", 28, 2},   {"custom2", 29, 2},     {"custom3", 30, 2},  {"custom4", 31, 2},
    {"custom5", 32, 2},   {"images", 33, 3},      {"custom6", 34, 2},  {"custom7", 35, 2},
    {"custom8", 36, 2},   {"custom9", 37, 2},
};

// Files written before the largest picture size was tied to the field maps stored the width of
// a size menu entry; this maps it to the square the store uses.
QSize earlyMaxImageSize(const QSize& stored)
{
    switch (stored.width()) {
    case 320:
    case 640:
    case 800:
    case 1024:
    case 1280:
    case 1600:
    case 2048:
        return QSize(stored.width(), stored.width());
    case 2816:
        return QSize(3072, 3072);
    case 4000:
        return QSize(4096, 4096);
    default:
        return stored;
    }
}

void readCondition(QDataStream& s, CDataFile::sFormulaElement& condition)
{
    qint32 caseFlag = 0;
    s >> condition.connector >> condition.op >> condition.field >> caseFlag >> condition.value;
    condition.caseSensitive = caseFlag == 0;
}

void writeCondition(QDataStream& s, const CDataFile::sFormulaElement& condition)
{
    s << qint32(condition.connector) << qint32(condition.op) << qint32(condition.field)
      << qint32(condition.caseSensitive ? 0 : 1) << condition.value;
}

// Smallest stored condition: connector, operator, field, case flag, value, nested count.
const qint64 minConditionBytes = 4 * 4 + 4 + 4;

// The id of a picture file named as the store names them: "img", 8 hexadecimal digits, ".jpg",
// letters in either case. -1 for any other name.
int storePictureId(const QString& name)
{
    if (name.size() != 15 || !name.startsWith(QLatin1String("img"), Qt::CaseInsensitive)
        || !name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        return -1;
    quint32 id = 0;
    for (int i = 3; i < 11; ++i) {
        const ushort c = name.at(i).unicode();
        quint32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        id = id * 16 + digit;
    }
    return int(id);
}

bool fieldIndexValid(int field, int fieldCount)
{
    return field >= 0 && field < fieldCount;
}

// Conditions that name no existing field would make every reader of the filter index past the
// field list; they are dropped, and so is a group left without conditions.
QVector<CDataFile::sFormulaElement> validConditions(const QVector<CDataFile::sFormulaElement>& conditions,
                                                    int fieldCount)
{
    QVector<CDataFile::sFormulaElement> kept;
    for (const CDataFile::sFormulaElement& condition : conditions) {
        if (!fieldIndexValid(condition.field, fieldCount))
            continue;
        if (condition.nested.isEmpty()) {
            kept.append(condition);
            continue;
        }
        CDataFile::sFormulaElement group = condition;
        group.nested = validConditions(condition.nested, fieldCount);
        if (!group.nested.isEmpty())
            kept.append(group);
    }
    return kept;
}

} // namespace

// ---- Writing ----

bool CDataFile::save(QDataStream& stream, QString folder, QString filePath, bool withoutItems, bool keepUnusedFiles)
{
    stream.setVersion(QDataStream::Qt_4_8);
    const SaveParts parts = takeSaveParts(folder, filePath, withoutItems);
    stream.writeRawData(parts.head.constData(), parts.head.size());
    writeItems(stream, parts);
    stream.writeRawData(parts.tail.constData(), parts.tail.size());

    bool written = stream.status() == QDataStream::Ok;
    // A full disk often shows only when the buffered bytes reach the device.
    if (QFileDevice* file = qobject_cast<QFileDevice*>(stream.device()))
        written = file->flush() && written;
    // Without a folder the store still points at whatever collection it served before; cleaning
    // there would delete that collection's pictures.
    if (written && !keepUnusedFiles && !folder.isEmpty())
        updateDB();
    return written;
}

CDataFile::SaveParts CDataFile::takeSaveParts(const QString& folder, const QString& filePath, bool withoutItems)
{
    local.folder = folder;
    doc.name = collectionBaseName(filePath);
    pointStorageAt(folder, true);

    SaveParts parts;
    const int itemCount = withoutItems ? 0 : doc.items.size();
    QDataStream stream(&parts.head, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_8);

    // Head.
    stream.writeBytes(fileMagic, magicBytes);
    stream << qint32(fileVersion);
    stream << doc.title << doc.uniqueId << qint32(doc.passwordFlag) << doc.password << qint32(doc.typeId);
    stream << qint32(itemCount);
    stream << doc.picture;
    stream << qint32(doc.fields.size());
    stream << doc.diagramSets << doc.cardViewSettings << doc.cardDesigns << doc.options << doc.layoutStrings;
    stream << qint32(doc.currentLayout) << qint8(doc.imagesPerItem) << doc.reservedCode;
    stream << doc.maxImageSize << hideEmptyFields;

    // Field definitions; the two map keys stay in the fields afterwards, as loading expects them.
    for (sdtype& field : doc.fields) {
        stream << qint32(field.type) << field.title << field.fieldID << field.reservedText1 << field.values;
        stream << qint32(field.gridPos) << qint32(field.fieldClass) << qint32(field.page) << qint32(field.titlePos)
               << qint32(field.editorPos) << qint32(field.reserved5) << qint32(field.reserved6)
               << qint32(field.titleSize) << qint32(field.editorSize) << qint32(field.reserved9)
               << qint32(field.reserved10) << qint32(field.gridWidth) << qint32(field.gridColumn);
        stream << qint32(field.fieldCode) << qint32(field.cardGroup) << qint32(field.cardStyle)
               << qint32(field.flags) << field.reservedText2;
        field.props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
        field.props.insert(QStringLiteral("PREVIEW_QUALITY"), QString::number(doc.previewQuality));
        stream << field.props << qint8(field.gridAlign);
    }

    // Entry pages.
    stream << qint32(doc.forms.size());
    qint64 iconPixels = maxIconPixels;
    for (const sentryform& page : qAsConst(doc.forms)) {
        stream << page.name;
        writeIcon(stream, page.icon, iconPixels);
    }

    // Items, after the default-values item.
    stream << qint32(itemCount);
    stream << qint32(itemCount > 0 ? doc.items.first()->values.size() : 0);
    saveDataLine(stream, doc.templateItem);

    // The items themselves are turned into bytes by writeItems, which may run on another thread:
    // it works on copies of the lists, so that an item added meanwhile does not move them.
    parts.items = doc.items.mid(0, itemCount);
    parts.fields = doc.fields;
    parts.itemsWhole = std::none_of(parts.items.constBegin(), parts.items.constEnd(),
                                    [](const slinedata* item) { return item == nullptr; });

    QDataStream tail(&parts.tail, QIODevice::WriteOnly);
    tail.setVersion(QDataStream::Qt_4_8);
    saveFilters(tail);

    // Trailer. The date format sits before the sort state although it came later: the order is
    // that of the files in circulation.
    tail << qint32(doc.rowHeight) << doc.reservedText;
    tail << qint32(doc.format.numberFormat) << qint32(doc.format.currencyPosition) << doc.format.currencySymbol;
    tail << doc.format.dateFormat;
    tail << qint32(doc.sortState) << qint32(doc.categoryField);
    return parts;
}

void CDataFile::writeItems(QDataStream& stream, const SaveParts& parts)
{
    if (!parts.itemsWhole) {
        // An item missing from the list is written as a fresh one, which takes a number from the
        // collection: only the thread that owns the collection may do that.
        for (slinedata* item : parts.items)
            saveDataLine(stream, item);
        return;
    }
    saveItemLines(stream, parts.items, parts.fields);
}

bool CDataFile::saveToFile(QString folder, QString filePath, bool withoutItems, bool keepUnusedFiles, QString* error)
{
    CSaveFile file(filePath);
    auto fail = [&file, error]() {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    // Unused pictures are removed only once the new file is in place: until then the old file
    // may still refer to them.
    if (!save(stream, folder, filePath, withoutItems, true)) {
        fail();
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return fail();
    if (!keepUnusedFiles && !folder.isEmpty())
        updateDB();
    return true;
}

void CDataFile::saveDataLines(QDataStream& stream, int count)
{
    const QVector<slinedata*> items = doc.items.mid(0, count);
    const bool whole = std::none_of(items.constBegin(), items.constEnd(),
                                    [](const slinedata* item) { return item == nullptr; });
    if (!whole) {
        for (slinedata* item : items)
            saveDataLine(stream, item);
        return;
    }
    saveItemLines(stream, items, doc.fields);
}

void CDataFile::saveItemLines(QDataStream& stream, const QVector<slinedata*>& items,
                              const QVector<sdtype>& fields)
{
    // Turning the values into bytes costs more than writing the bytes out. A large collection's
    // items are turned into bytes a batch at a time, a slice of the batch per thread, each slice
    // into bytes of its own, while the batch before is written: the file gets the same bytes in
    // the same order.
    const int count = items.size();
    const int batchItems = 16384;
    const int threads = Ranges::threadsFor(count, 1024);
    if (threads < 2) {
        for (slinedata* item : items)
            writeItemLine(stream, item, fields);
        return;
    }
    auto bytesOf = [&items, &fields, &stream, threads](int from, int to) {
        QVector<QByteArray> slices(threads);
        Ranges::run(threads, threads, [&](int first, int last) {
            for (int t = first; t < last; ++t) {
                QDataStream out(&slices[t], QIODevice::WriteOnly);
                out.setVersion(stream.version());
                out.setByteOrder(stream.byteOrder());
                out.setFloatingPointPrecision(stream.floatingPointPrecision());
                const int end = from + int(qint64(to - from) * (t + 1) / threads);
                for (int i = from + int(qint64(to - from) * t / threads); i < end; ++i)
                    writeItemLine(out, items.at(i), fields);
            }
        });
        return slices;
    };
    std::future<QVector<QByteArray>> next =
        std::async(std::launch::async, bytesOf, 0, qMin(batchItems, count));
    for (int from = 0; from < count; from += batchItems) {
        const QVector<QByteArray> slices = next.get();
        const int after = from + batchItems;
        if (after < count)
            next = std::async(std::launch::async, bytesOf, after, qMin(after + batchItems, count));
        for (const QByteArray& slice : slices)
            stream.writeRawData(slice.constData(), slice.size());
    }
}

void CDataFile::saveDataLine(QDataStream& stream, slinedata* item)
{
    if (!item) {
        // Callers always pass an item; an absent one is written as a fresh default line so
        // that the file stays readable.
        slinedata empty;
        construcDataLine(&empty);
        saveDataLine(stream, &empty);
        freeDataLine(&empty);
        return;
    }
    writeItemLine(stream, item, doc.fields);
}

void CDataFile::writeItemLine(QDataStream& stream, const slinedata* item, const QVector<sdtype>& fields)
{
    stream << item->lastChange << qint64(item->staticId);
    for (int i = 0; i < fields.size(); ++i) {
        const int type = fields.at(i).type;
        void* value = i < item->values.size() ? item->values.at(i) : nullptr;
        // A missing value is written as the type's default: the reader expects one per field.
        void* fallback = nullptr;
        if (!value && hasValueObject(type))
            value = fallback = newField(EntryTypes(type));
        switch (type) {
        case ET_NUMBER:
            stream << *static_cast<double*>(value);
            break;
        case ET_INTEGER:
        case ET_DATE:
        case ET_RATING:
        case ET_NONE12:
        case ET_TIME:
            stream << qint32(*static_cast<int*>(value));
            break;
        case ET_STRING:
        case ET_TEXT:
        case ET_CATEGORY:
        case ET_FIXEDCATEGORY:
            stream << *static_cast<QString*>(value);
            break;
        case ET_IMAGELIST: {
            const QList<idNameImg>& images = static_cast<SDTImageList*>(value)->images;
            stream << qint32(images.size());
            for (const idNameImg& image : images)
                stream << qint32(image.id) << image.name;
            break;
        }
        case ET_TAGS: {
            const QList<int>& tags = static_cast<SDTCategorySet*>(value)->values;
            stream << qint32(tags.size());
            for (int tag : tags)
                stream << qint32(tag);
            break;
        }
        case ET_ICON: {
            const SDTIcon* icon = static_cast<SDTIcon*>(value);
            stream << qint32(icon->iconId) << qint64(icon->stamp);
            break;
        }
        case ET_AUTHORS: {
            const QStringList& names = static_cast<SDTStringList*>(value)->values;
            stream << qint32(names.size());
            for (const QString& name : names)
                stream << name;
            break;
        }
        case ET_FORMULA: {
            const SDTFormula* formula = static_cast<SDTFormula*>(value);
            stream << formula->result << formula->textResult << formula->formula << qint32(formula->reservedInt)
                   << formula->reservedText;
            break;
        }
        case ET_LOCATION: {
            const SDTLocation* location = static_cast<SDTLocation*>(value);
            stream << location->latitude << location->longitude;
            break;
        }
        default:
            break;
        }
        if (fallback)
            deleteField(fallback, EntryTypes(type));
    }
}

void CDataFile::saveFilters(QDataStream& stream)
{
    stream << qint32(doc.filters.size());
    for (const sFilter& filter : qAsConst(doc.filters)) {
        stream << filter.name << qint32(filter.conditions.size());
        for (const sFormulaElement& condition : filter.conditions) {
            writeCondition(stream, condition);
            stream << qint32(condition.nested.size());
            // Groups nest one level deep: conditions below a nested one are never stored.
            for (const sFormulaElement& nested : condition.nested) {
                writeCondition(stream, nested);
                stream << qint32(0);
            }
        }
    }
}

// ---- Reading ----

int CDataFile::load(QDataStream& stream, QString folder, QString filePath, CProgressDialog* progress)
{
    stream.setVersion(QDataStream::Qt_4_8);
    if (progress)
        progress->setValue(0);

    // Nothing of the open collection changes before the file has shown it is one we can read.
    int version = 0;
    switch (readMagicAndVersion(stream, version)) {
    case HeadCheck::NotCollection:
        return LOAD_NOT_COLLECTION;
    case HeadCheck::Damaged:
        return LOAD_DAMAGED;
    case HeadCheck::Newer:
        return LOAD_NEWER_VERSION;
    case HeadCheck::Ok:
        break;
    }

    const LoadedDeviceScope sizeOnce(stream.device());
    doc.currentLayout = 0;
    doc.imagesPerItem = 1;
    doc.diagramSets.clear();
    doc.cardDesigns.clear();
    doc.cardViewSettings.clear();
    doc.reservedCode = QStringLiteral("0");
    oldVersion = version < fileVersion;
    if (!previewOnly)
        clearDoc();

    const int result = loadBody(stream, version, folder, filePath, progress);
    // The read worked out every item's formulas.
    formulaItemCount = doc.items.size();
    if (result == LOAD_DAMAGED && !previewOnly) {
        // A half-read collection must not look open: saving it would overwrite the file with
        // what little was read.
        clearDoc();
        doc.title.clear();
        doc.uniqueId.clear();
        doc.typeId = 0;
        doc.picture = QImage();
        genLocalData();
    }
    return result;
}

int CDataFile::loadBody(QDataStream& stream, int version, const QString& folder, const QString& filePath,
                        CProgressDialog* progress)
{
    readOnThreads = false;
    qint32 headItemCount = 0;
    stream >> doc.title >> doc.uniqueId >> doc.passwordFlag >> doc.password >> doc.typeId >> headItemCount;
    readImage(stream, doc.picture);
    if (!streamOk(stream))
        return LOAD_DAMAGED;

    if (!previewOnly) {
        local.folder = folder;
        doc.name = collectionBaseName(filePath);
        pointStorageAt(folder, false);
        docFolder = folder.endsWith(QLatin1Char('/')) ? folder.left(folder.size() - 1) : folder;
        fileName = QFileInfo(filePath).fileName();
    }

    const int fieldCount = readCount(stream, minFieldBytes(version));
    // Each entry of this group came with a later version than the one before it.
    if (version >= 520) {
        readList(stream, doc.diagramSets);
        if (version >= 521) {
            readList(stream, doc.cardViewSettings);
            if (version >= 528) {
                readList(stream, doc.cardDesigns);
                if (version >= 529) {
                    readStringMap(stream, doc.options);
                    if (version >= 530) {
                        readList(stream, doc.layoutStrings);
                        stream >> doc.currentLayout;
                        if (version >= 531) {
                            qint8 perItem = 1;
                            stream >> perItem;
                            doc.imagesPerItem = quint8(perItem);
                            if (storage && !previewOnly)
                                storage->settings.imagesPerItem = doc.imagesPerItem;
                            if (version >= 533)
                                stream >> doc.reservedCode;
                        }
                    }
                }
            }
        }
    }
    if (!streamOk(stream))
        return LOAD_DAMAGED;
    if (previewOnly)
        return LOAD_OK;

    if (version >= 535) {
        stream >> doc.maxImageSize >> hideEmptyFields;
    } else {
        doc.maxImageSize = QSize(-1, -1);
        hideEmptyFields = false;
    }
    if (storage)
        storage->settings.maxImageSize = doc.maxImageSize;

    for (int i = 0; i < fieldCount && streamOk(stream); ++i) {
        sdtype field;
        stream >> field.type >> field.title >> field.fieldID >> field.reservedText1;
        readList(stream, field.values);
        stream >> field.gridPos >> field.fieldClass >> field.page >> field.titlePos >> field.editorPos
            >> field.reserved5 >> field.reserved6 >> field.titleSize >> field.editorSize >> field.reserved9
            >> field.reserved10 >> field.gridWidth >> field.gridColumn;
        if (version >= 514)
            stream >> field.fieldCode >> field.cardGroup;
        if (version >= 516)
            stream >> field.cardStyle;
        if (version >= 518) {
            stream >> field.flags >> field.reservedText2;
        } else {
            const bool money = field.fieldID == QLatin1String("price") || field.fieldID == QLatin1String("value");
            field.flags = money ? 1 : 0;
        }
        if (version >= 534)
            readStringMap(stream, field.props);
        if (version >= 535) {
            qint8 align = 0;
            stream >> align;
            field.gridAlign = quint8(align);
        }
        if (!streamOk(stream))
            break;
        if (field.gridWidth <= 0)
            field.gridWidth = 32;
        if (field.props.value(QStringLiteral("SUBVERSION")) != QLatin1String("1"))
            doc.maxImageSize = earlyMaxImageSize(doc.maxImageSize);
        field.props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
        // Reading through operator[] keeps an empty entry for a missing key, as the files in
        // circulation expect; the last field decides.
        int quality = field.props[QStringLiteral("PREVIEW_QUALITY")].toInt();
        if (quality < 1 || quality > 3)
            quality = 1;
        doc.previewQuality = quint8(quality);
        if (storage)
            storage->settings.previewQuality = quality;
        doc.fields.append(field);
    }
    if (!streamOk(stream))
        return LOAD_DAMAGED;

    const int pageCount = readCount(stream, 8);
    qint64 iconPixels = maxIconPixels;
    for (int i = 0; i < pageCount && streamOk(stream); ++i) {
        sentryform page;
        stream >> page.name;
        readIcon(stream, page.icon, iconPixels);
        if (streamOk(stream))
            doc.forms.append(page);
    }

    qint64 minLine = version >= 531 ? 9 + 8 : 0;
    for (const sdtype& field : qAsConst(doc.fields))
        minLine += minValueBytes(field.type);
    const int itemCount = readCount(stream, minLine);
    qint32 valuesPerItem = 0;
    stream >> valuesPerItem;
    if (!streamOk(stream))
        return LOAD_DAMAGED;

    construcDataLine(doc.templateItem);
    loadDataLine(stream, doc.templateItem, version, 0, 0, LineReading());

    // What the items and the folder listing below take is a few hundred megabytes for a large
    // collection, made on threads of their own.
    const HugePages::FillingHeaps filling;

    // The two folders are listed on a thread of their own while the items are read; the items'
    // thumbnails are then checked against that listing.
    const bool syncThumbs = storage && !folder.isEmpty() && !filePath.isEmpty();
    if (storage) {
        storage->clearThumbImage();
        if (syncThumbs)
            storage->listFoldersAhead();
    }

    // The window is handed its pending work every 50 ms, not at every percent: doing it a
    // hundred times cost more than reading ten thousand items. It gets its turn even when the bar
    // has not moved, so that nothing holds it for the whole read.
    int shown = 1;
    int read = 0;
    auto valueAt = [itemCount](int i) { return int((int(qint64(98) * i / itemCount) + 1) * 0.9 + 10); };
    QElapsedTimer sinceShown;
    sinceShown.start();
    auto show = [&](int i) {
        if (progress && sinceShown.elapsed() >= progressIntervalMs) {
            if (valueAt(i) != shown) {
                shown = valueAt(i);
                progress->setValue(shown);
            }
            QCoreApplication::processEvents();
            sinceShown.restart();
        }
    };
    QVector<CStorage::ItemPictures> thumbs;
    doc.items.reserve(doc.items.size() + itemCount);
    readOnThreads = readItemsOnThreads(stream, itemCount, version, thumbs, [&](int count) { show(count - 1); });
    if (readOnThreads) {
        read = itemCount;
    } else {
        QVector<TextPool> pools(doc.fields.size());
        LineReading reading;
        reading.pools = &pools;
        reading.thumbs = &thumbs;
        auto readItems = [&](auto& in) {
            for (int i = 0; i < itemCount && streamOk(in); ++i) {
                slinedata* item = new slinedata;
                construcDataLine(item);
                loadDataLine(in, item, version, i, i, reading);
                doc.items.append(item);
                read = i + 1;
                if ((i & 255) == 255)
                    show(i);
            }
        };
        if (BlockReader::usable(stream)) {
            BlockReader in(stream);
            readItems(in);
        } else {
            readItems(stream);
        }
    }
    // The bar ends where the items ended, however few steps it was shown.
    if (progress && read > 0 && valueAt(read - 1) != shown)
        progress->setValue(valueAt(read - 1));

    // The thumbnails are checked once the rest is read, while the columns the views ask for first
    // are built beside them.
    auto checkThumbs = [&] {
        if (syncThumbs)
            storage->syncThumbsFolderImage(progress, 98, 100);
        if (storage) {
            storage->loadThumbIcons(thumbs);
            storage->forgetFolderListing();
        }
    };

    if (version >= 512)
        loadFilters(stream);
    if (version >= 513) {
        stream >> doc.rowHeight >> doc.reservedText;
        if (version >= 515)
            stream >> doc.format.numberFormat >> doc.format.currencyPosition >> doc.format.currencySymbol;
        // Stored before the two ints of 516 although it came with 519.
        if (version >= 519)
            stream >> doc.format.dateFormat;
        if (version >= 516)
            stream >> doc.sortState >> doc.categoryField;
    }
    if (!streamOk(stream)) {
        if (storage)
            storage->forgetFolderListing();
        return LOAD_DAMAGED;
    }

    if (version <= 513) {
        for (sdtype& field : doc.fields) {
            for (const FieldMigration& migration : fieldMigrations) {
                if (field.fieldID == QLatin1String(migration.fieldId)) {
                    field.fieldCode = migration.fieldCode;
                    field.cardGroup = migration.cardGroup;
                    break;
                }
            }
        }
    }

    genLocalData();
    if (viewColumnsAhead)
        buildViewColumnsAhead();
    checkThumbs();
    return LOAD_OK;
}

void CDataFile::buildViewColumnsAhead()
{
    // The grid opens sorted by the stored column (the low half of the stored sort word is its place
    // among the grid columns) and the tree on the stored one of the category fields.
    const int sortAt = doc.sortState & 0xffff;
    const snames* sorted = sortAt < local.columns.size() ? &local.columns.at(sortAt) : nullptr;
    QVector<int> categoryFields;
    for (int f = 0; f < doc.fields.size(); ++f) {
        const int type = doc.fields.at(f).type;
        if (type == ET_CATEGORY || type == ET_FIXEDCATEGORY || type == ET_TAGS)
            categoryFields.append(f);
    }
    const int category =
        categoryFields.isEmpty() ? -1 : categoryFields.at(qBound(0, doc.categoryField, categoryFields.size() - 1));
    columnCache()->buildAhead(sorted, category);
}

int CDataFile::threadRunItems = 0;
int CDataFile::progressIntervalMs = 50;
std::function<void(int, bool)> CDataFile::beforeRunRead;

bool CDataFile::readItemsOnThreads(QDataStream& stream, int itemCount, int version,
                                   QVector<CStorage::ItemPictures>& thumbs, const std::function<void(int)>& progress)
{
    // Fewer items are not worth the threads.
    if (itemCount < 2048 || !streamOk(stream) || !BlockReader::usable(stream))
        return false;
    const int threads = Ranges::threadsFor(itemCount, 1024);
    if (threads < 2)
        return false;
    // A thread takes the items a run at a time: four runs per thread at least, so that the threads
    // end at about the same time.
    const int runItems = threadRunItems > 0 ? threadRunItems : qBound(256, itemCount / (4 * threads), 1024);

    // Each thread takes its runs' bytes itself: from the file through its descriptor, which
    // reading at a position leaves where it is, or from the memory of a buffer.
    QIODevice* device = stream.device();
    const char* memory = nullptr;
    int descriptor = -1;
    if (auto* buffer = qobject_cast<QBuffer*>(device))
        memory = buffer->data().constData();
    else if (auto* file = qobject_cast<QFileDevice*>(device))
        descriptor = file->handle();
    if (!memory && descriptor < 0)
        return false;
    const qint64 start = device->pos();
    auto giveUp = [&] {
        stream.resetStatus();
        device->seek(start);
        return false;
    };

    const int runs = (itemCount + runItems - 1) / runItems;
    // Where each run starts, and where the last one ends. This thread walks the bytes, at a small
    // part of the cost of reading them, and tells the others of every run it has passed while they
    // read the runs passed before. Never resized: it does not move under them.
    std::vector<qint64> runStarts(size_t(runs) + 1, 0);
    std::mutex walkMutex;
    std::condition_variable walkMoved;
    int walkedRuns = 0;      // runs whose start and end are known
    bool walkStopped = false; // damage ended the walk: no more runs come
    int waiting = 0;          // readers waiting for the walk: only they need waking
    const int numberBase = doc.nextItemNumber;
    bool hasFormula = false;
    for (const sdtype& field : qAsConst(doc.fields))
        hasFormula = hasFormula || field.type == ET_FORMULA;

    struct Run {
        QVector<slinedata*> items;
        QVector<CStorage::ItemPictures> thumbs;
        bool ok = false;
    };
    QVector<Run> done(runs);
    const int readers = threads - 1;
    // One set of pools per reader: a text is kept at most once per reader.
    QVector<QVector<TextPool>> pools(readers, QVector<TextPool>(doc.fields.size()));
    std::atomic<int> itemsRead(0);
    QVector<QByteArray> buffers(readers);
    auto readRun = [&](int reader, int r) {
        Run& run = done[r];
        const qint64 bytes = runStarts.at(size_t(r) + 1) - runStarts.at(size_t(r));
        if (bytes < 0 || bytes > std::numeric_limits<int>::max() / 2)
            return;
        const char* at = nullptr;
        if (memory) {
            at = memory + runStarts.at(size_t(r));
        } else {
            QByteArray& buffer = buffers[reader];
            if (buffer.size() < bytes)
                buffer.resize(int(bytes));
            qint64 got = 0;
            while (got < bytes) {
                const ssize_t n = ::pread(descriptor, buffer.data() + got, size_t(bytes - got),
                                          off_t(runStarts.at(size_t(r)) + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return;
                got += n;
            }
            at = buffer.constData();
        }
        LineReading reading;
        reading.pools = &pools[reader];
        reading.thumbs = &run.thumbs;
        reading.formulas = false;
        BlockReader in(at, bytes);
        const int from = r * runItems;
        const int to = qMin(itemCount, from + runItems);
        run.items.reserve(to - from);
        for (int i = from; i < to && streamOk(in); ++i) {
            slinedata* item = new slinedata;
            HugePages::adviseHeapOf(item);
            constructValues(item, numberBase + i);
            loadDataLine(in, item, version, i, i, reading);
            run.items.append(item);
        }
        run.ok = streamOk(in) && in.bytesLeft() == 0 && run.items.size() == to - from;
        itemsRead += run.items.size();
    };

    // The runs go in batches, between which the window is given its turn (it shares nothing with
    // the threads while they read).
    QVector<slinedata*> items;
    items.reserve(itemCount);
    QVector<CStorage::ItemPictures> gathered;
    // Room for an entry per item (one Icon field, as collections have): one array made once, not
    // one for each time it would have grown.
    gathered.reserve(itemCount);
    bool ok = true;
    bool whole = false;
    {
        BlockReader walker(stream);
        runStarts[0] = walker.pos();
        int walkedItems = 0;
        for (int first = 0; first < runs && ok;) {
            const int last = qMin(runs, first + 16 * threads);
            std::atomic<int> next(first);
            std::vector<std::future<void>> reading;
            for (int reader = 0; reader < readers; ++reader) {
                reading.push_back(std::async(std::launch::async, [&, reader] {
                    for (int r = next++; r < last; r = next++) {
                        {
                            std::unique_lock<std::mutex> lock(walkMutex);
                            ++waiting;
                            walkMoved.wait(lock, [&] { return walkedRuns > r || walkStopped; });
                            --waiting;
                            if (walkedRuns <= r)
                                return;
                        }
                        if (beforeRunRead)
                            beforeRunRead(r, r == last - 1);
                        readRun(reader, r);
                    }
                    // A reader's pools go with its last run, on its own thread.
                    if (last == runs)
                        pools[reader] = QVector<TextPool>();
                }));
            }
            const int to = qMin(itemCount, last * runItems);
            while (walkedItems < to) {
                skipItem(walker, doc.fields, version);
                if (!streamOk(walker))
                    break;
                ++walkedItems;
                if (walkedItems % 1024 == 0)
                    progress(itemsRead);
                if (walkedItems % runItems == 0 || walkedItems == itemCount) {
                    const int passed = (walkedItems + runItems - 1) / runItems;
                    runStarts[size_t(passed)] = walker.pos();
                    bool wake = false;
                    {
                        const std::lock_guard<std::mutex> lock(walkMutex);
                        walkedRuns = passed;
                        wake = waiting > 0;
                    }
                    if (wake)
                        walkMoved.notify_all();
                }
            }
            if (walkedItems < to) {
                {
                    const std::lock_guard<std::mutex> lock(walkMutex);
                    walkStopped = true;
                }
                walkMoved.notify_all();
                ok = false;
            }
            // The window keeps its turn while the readers work: its paints, its timers and the
            // progress go on instead of waiting for the whole file.
            const std::chrono::milliseconds slice(qBound(1, progressIntervalMs / 5, 10));
            for (std::future<void>& reader : reading) {
                while (reader.wait_for(slice) != std::future_status::ready)
                    progress(itemsRead);
                reader.get();
            }
            for (int r = first; r < last && ok; ++r) {
                ok = done.at(r).ok;
                if (ok) {
                    // Appended element by element: += would give an empty array the run's own
                    // and let go of the room reserved.
                    for (slinedata* item : done.at(r).items)
                        items.append(item);
                    for (const CStorage::ItemPictures& pictures : done.at(r).thumbs)
                        gathered.append(pictures);
                    done[r] = Run();
                }
            }
            first = last;
            if (ok)
                progress(items.size());
        }
        whole = ok && streamOk(walker) && walkedItems == itemCount;
    }
    auto drop = [this](const QVector<slinedata*>& dropped) {
        for (slinedata* item : dropped) {
            freeDataLine(item);
            delete item;
        }
    };
    // Damage is for the reading one by one to find and report where it is.
    if (!whole) {
        for (const Run& run : qAsConst(done))
            drop(run.items);
        drop(items);
        return giveUp();
    }
    const qint64 end = runStarts.at(size_t(runs));
    device->seek(end);
    doc.nextItemNumber = numberBase + itemCount;
    doc.items += items;
    thumbs += gathered;
    if (hasFormula) {
        for (int i = 0; i < itemCount; ++i)
            calcFormula(items.at(i), i);
    }
    return true;
}

template <class Stream>
void CDataFile::loadDataLine(Stream& stream, slinedata* item, int version, int itemIndex, int itemRow,
                             const LineReading& reading)
{
    if (!item)
        return;
    item->staticId = 0;
    if (version >= 531) {
        QDateTime lastChange;
        qint64 staticId = 0;
        stream >> lastChange >> staticId;
        if (streamOk(stream)) {
            item->lastChange = lastChange;
            item->staticId = staticId;
        }
    }

    QList<SDTIcon*> icons;
    QList<SDTImageList*> imageLists;
    const int valueSlots = qMin(item->values.size(), doc.fields.size());
    for (int i = 0; i < valueSlots && streamOk(stream); ++i) {
        const int type = doc.fields.at(i).type;
        void* value = item->values.at(i);
        // A slot without its object still has its bytes in the file; they are read and dropped.
        void* scratch = nullptr;
        if (!value && hasValueObject(type))
            value = scratch = newField(EntryTypes(type));
        switch (type) {
        case ET_NUMBER:
            readDouble(stream, *static_cast<double*>(value));
            break;
        case ET_INTEGER:
        case ET_DATE:
        case ET_RATING:
        case ET_NONE12:
        case ET_TIME:
            stream >> *static_cast<int*>(value);
            break;
        case ET_TEXT: // notes of many lines, seldom two alike
            stream >> *static_cast<QString*>(value);
            break;
        case ET_STRING:
        case ET_CATEGORY:
        case ET_FIXEDCATEGORY:
            readText(stream, *static_cast<QString*>(value), reading.pools ? &(*reading.pools)[i] : nullptr);
            break;
        case ET_IMAGELIST: {
            SDTImageList* list = static_cast<SDTImageList*>(value);
            const bool named = version >= 534;
            const int n = readCount(stream, named ? 8 : 4);
            for (int j = 0; j < n && streamOk(stream); ++j) {
                idNameImg image;
                stream >> image.id;
                if (named)
                    stream >> image.name;
                else
                    image.name = QString::number(image.id);
                if (streamOk(stream))
                    list->images.append(image);
            }
            if (!scratch)
                imageLists.append(list);
            break;
        }
        case ET_TAGS: {
            SDTCategorySet* tags = static_cast<SDTCategorySet*>(value);
            const int n = readCount(stream, 4);
            for (int j = 0; j < n && streamOk(stream); ++j) {
                qint32 tag = 0;
                stream >> tag;
                if (streamOk(stream))
                    tags->values.append(tag);
            }
            break;
        }
        case ET_ICON: {
            SDTIcon* icon = static_cast<SDTIcon*>(value);
            stream >> icon->iconId >> icon->stamp;
            if (!scratch)
                icons.append(icon);
            break;
        }
        case ET_AUTHORS: {
            SDTStringList* names = static_cast<SDTStringList*>(value);
            const int n = readCount(stream, 4);
            for (int j = 0; j < n && streamOk(stream); ++j) {
                QString name;
                readText(stream, name, reading.pools ? &(*reading.pools)[i] : nullptr);
                if (streamOk(stream))
                    names->values.append(name);
            }
            break;
        }
        case ET_FORMULA: {
            SDTFormula* formula = static_cast<SDTFormula*>(value);
            readDouble(stream, formula->result);
            stream >> formula->textResult >> formula->formula >> formula->reservedInt >> formula->reservedText;
            break;
        }
        case ET_LOCATION: {
            SDTLocation* location = static_cast<SDTLocation*>(value);
            readDouble(stream, location->latitude);
            readDouble(stream, location->longitude);
            break;
        }
        default:
            break;
        }
        if (scratch)
            deleteField(scratch, EntryTypes(type));
    }
    if (!streamOk(stream))
        return;

    // The k-th Icon value shows the thumbnails of the k-th Image List value of the same item.
    if (storage && !previewOnly) {
        for (int k = 0; k < icons.size(); ++k) {
            SDTIcon* icon = icons.at(k);
            const QList<idNameImg> images = k < imageLists.size() ? imageLists.at(k)->images : QList<idNameImg>();
            if (reading.thumbs)
                reading.thumbs->append({itemRow, icon->stamp, images});
            else
                storage->loadThumbIcon(itemRow, icon->icons, icon->stamp, images, false, true);
        }
    }
    if (reading.formulas)
        calcFormula(item, itemIndex);
}

void CDataFile::loadFilters(QDataStream& stream)
{
    const int filterCount = readCount(stream, 4 + 4);
    for (int f = 0; f < filterCount && streamOk(stream); ++f) {
        sFilter filter;
        stream >> filter.name;
        const int conditionCount = readCount(stream, minConditionBytes);
        for (int c = 0; c < conditionCount && streamOk(stream); ++c) {
            sFormulaElement condition;
            readCondition(stream, condition);
            const int nestedCount = readCount(stream, minConditionBytes);
            for (int n = 0; n < nestedCount && streamOk(stream); ++n) {
                sFormulaElement nested;
                readCondition(stream, nested);
                qint32 deeper = 0;
                stream >> deeper;
                // Groups nest one level deep; a writer never stores conditions below a nested
                // one, so bytes claiming some are not a collection file's.
                if (streamOk(stream) && deeper != 0)
                    markDamaged(stream);
                condition.nested.append(nested);
            }
            filter.conditions.append(condition);
        }
        if (!streamOk(stream))
            return;
        filter.conditions = validConditions(filter.conditions, doc.fields.size());
        doc.filters.append(filter);
    }
}

bool CDataFile::loadDBPreview(QString filePath, sDBFile& out, QString defaultPicture, const QByteArray* data)
{
    out.fileTime = QFileInfo(filePath).lastModified();
    QBuffer buffer;
    QFile file(filePath);
    QIODevice* device = nullptr;
    if (data) {
        buffer.setData(*data);
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    } else {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        device = &file;
    }
    QDataStream stream(device);
    stream.setVersion(QDataStream::Qt_4_8);
    int version = 0;
    if (readMagicAndVersion(stream, version) != HeadCheck::Ok)
        return false;
    out.filePath = filePath;

    sDBFile head = out;
    stream >> head.title >> head.uniqueId >> head.passwordFlag >> head.password >> head.typeId >> head.itemCount;
    readImage(stream, head.picture);
    if (!streamOk(stream))
        return false;
    if (head.picture.isNull() && !defaultPicture.isEmpty())
        head.picture.load(defaultPicture);
    out = head;
    return true;
}

// ---- Clean-up of picture files ----

void CDataFile::updateDB()
{
    if (!storage)
        return;
    UsedPictures used = usedPicturesOutsideItems();
    addUsedPictures(&used, doc.items, doc.fields);
    removeUnusedPictures(unusedPictureFiles(used, picturesFolders()), QSet<int>());
}

CDataFile::UsedPictures CDataFile::usedPicturesOutsideItems() const
{
    // Every picture a stored value refers to stays: item and default-values Image Lists, Icon
    // values and the persons' pictures. Thumbnails are kept for the items' Image Lists only;
    // they are made again when needed.
    UsedPictures used;
    addPicturesOf(&used, doc.templateItem, doc.fields, false);
    for (const sPersonInfo& person : qAsConst(doc.persons)) {
        for (const idNameImg& image : person.images.images)
            used.pictures.insert(image.id);
    }
    return used;
}

void CDataFile::addPicturesOf(UsedPictures* used, const slinedata* item, const QVector<sdtype>& fields,
                              bool withThumbnails)
{
    if (!item)
        return;
    const int n = qMin(item->values.size(), fields.size());
    for (int i = 0; i < n; ++i) {
        void* value = item->values.at(i);
        if (!value)
            continue;
        if (fields.at(i).type == ET_IMAGELIST) {
            for (const idNameImg& image : static_cast<SDTImageList*>(value)->images) {
                used->pictures.insert(image.id);
                if (withThumbnails)
                    used->thumbnails.insert(image.id);
            }
        } else if (fields.at(i).type == ET_ICON) {
            used->pictures.insert(static_cast<SDTIcon*>(value)->iconId);
        }
    }
}

void CDataFile::addUsedPictures(UsedPictures* used, const QVector<slinedata*>& items, const QVector<sdtype>& fields)
{
    for (const slinedata* item : items)
        addPicturesOf(used, item, fields, true);
}

CDataFile::PictureFolders CDataFile::picturesFolders() const
{
    PictureFolders folders;
    if (!storage)
        return folders;
    folders.images = storage->getNamebyID(0, true);
    folders.thumbnails = storage->settings.cacheFolder;
    return folders;
}

CDataFile::UnusedPictures CDataFile::unusedPictureFiles(const UsedPictures& used, const PictureFolders& folders)
{
    // Only names the store itself writes are ours to remove; anything else a user put there stays.
    // The folders are read once each, without a record per file: a collection of a million items
    // has half a million pictures and as many thumbnails.
    UnusedPictures unused;
    unused.folders = folders;
    if (!folders.images.isEmpty()) {
        for (const QString& name : CStorage::plainFileNames(folders.images)) {
            const int id = storePictureId(name);
            if (id >= 0 && !used.pictures.contains(id))
                unused.pictures.append({id, name});
        }
    }
    if (!folders.thumbnails.isEmpty()) {
        for (const QString& name : CStorage::plainFileNames(folders.thumbnails)) {
            if (!name.startsWith(QLatin1Char('i'), Qt::CaseInsensitive))
                continue;
            const quint64 number = name.right(16).toULongLong(nullptr, 16);
            const int id = int(quint32(number & 0xFFFFFFFFu));
            if (name.startsWith(QLatin1String("it")) || !used.thumbnails.contains(id))
                unused.thumbnails.append({id, name});
        }
    }
    return unused;
}

void CDataFile::removeUnusedPictures(const UnusedPictures& unused, const QSet<int>& made)
{
    if (!storage)
        return;
    for (const UnusedPictures::File& file : unused.pictures) {
        if (made.contains(file.id))
            continue;
        if (QFile::remove(unused.folders.images + file.name))
            storage->pictureRemoved(file.id);
    }
    // A thumbnail being made on another thread is written under a temporary name first.
    const bool making = storage->thumbnailsPending() > 0;
    for (const UnusedPictures::File& file : unused.thumbnails) {
        if (made.contains(file.id) || (making && file.name.endsWith(QLatin1String(".part"))))
            continue;
        QFile::remove(unused.folders.thumbnails + file.name);
    }
}

QString CDataFile::collectionBaseName(const QString& filePath)
{
    return QFileInfo(filePath).baseName();
}

QString CDataFile::imagesFolderOf(const QString& collectionFile)
{
    const QFileInfo file(collectionFile);
    return file.absolutePath() + QLatin1Char('/') + collectionBaseName(collectionFile);
}

void CDataFile::pointStorageAt(const QString& folder, bool createImagesFolder)
{
    // Without a folder there is nowhere sensible to point the store; an empty folder would make
    // the images folder the file system root or the working folder.
    if (!storage || folder.isEmpty())
        return;
    storage->settings.imagesFolder = folder + doc.name + QLatin1Char('/');
    storage->settings.cacheFolder =
        CStorage::cacheFolderFor(settings ? settings->dataFolder : QString(), doc.uniqueId, doc.name);
    QDir().mkpath(storage->settings.cacheFolder);
    if (createImagesFolder)
        QDir().mkpath(storage->settings.imagesFolder);
}
