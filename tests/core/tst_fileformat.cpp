/*
 * Tests reading and writing of the collection file format held by CDataFile. Fixture::write turns
 * a Fixture::Collection into the bytes of a given format version, and fill builds the same
 * collection in memory, so the writer can be compared byte for byte and the loader member by
 * member across versions. Env gives each test its own folders, settings and picture store, which
 * loading updates from the opened collection. Further tests feed cut, mutated and oversized input,
 * check which pictures and thumbnails saving and updateDB remove, and compare BlockReader and
 * threaded item reading with plain QDataStream reading.
 */
#include "appsettings.h"
#include "boundedstream.h"
#include "collectionfixture.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "storage.h"
#include "testfolders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QtEndian>
#include <QScopedValueRollback>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// A folder for the collection, the settings and the store, as the main window sets them up.
struct Env {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    // Declared before file, which takes its address; members are built in declaration order.
    CStorage storage{nullptr, CStorageSettings()};
    // The false third argument gives a full instance; previewOnlyInstanceReadsHeadOnly passes true
    // to get one that reads only the head.
    CDataFile file{&storage, &settings, false};

    // The docs folder exists before any save or load, which take it as the collection folder.
    Env() { QDir().mkpath(folder()); }
    // Ends with '/', so loaded.docFolder needs one appended before comparing, while local.folder
    // compares as it is.
    QString folder() const { return folders.root() + QStringLiteral("/docs/"); }
    // The default Coins.zr gives the collection name Coins and the picture folder Coins/ that
    // roundTripKeepsEveryMember expects.
    QString path(const QString& name = QStringLiteral("Coins.zr")) const { return folder() + name; }
};

// Builds UTC times so stored change times do not depend on the machine's time zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// An Image List value of one picture. Written out because a braced list holding one list is
// taken as a copy of that list, not as a list of one element.
QVariant oneImage(int id, const QString& name)
{
    QVariantList images;
    // Each picture is a two-entry list, id then name, the form setValue and valueOf use for image
    // lists.
    images.append(QVariant(QVariantList{id, name}));
    return QVariant(images);
}

// A line with one value, built by append for the same reason as oneImage.
QVariantList lineOf(const QVariant& value)
{
    QVariantList values;
    values.append(value);
    return values;
}

// Sets only type, title and id; every other member keeps the fixture's default.
Fixture::Field field(int type, const QString& title, const QString& id)
{
    Fixture::Field f;
    f.type = type;
    f.title = title;
    f.id = id;
    return f;
}

// One field of every entry type, values that differ from every default, two items, a nested
// filter and every head and trailer entry filled.
Fixture::Collection sample()
{
    Fixture::Collection c;
    c.title = QStringLiteral("Coins of Europe");
    c.uniqueId = QStringLiteral("5f3a9c");
    c.typeId = 7;
    c.diagramSets = QStringList{QStringLiteral("pie;country"), QStringLiteral("bar;year")};
    c.cardViewSettings = QStringList{QStringLiteral("0"), QStringLiteral("100[,]80")};
    c.cardDesigns = QList<QByteArray>{QByteArray("design one"), QByteArray("\x00\x01\x02", 3)};
    c.options = QMap<QString, QString>{{QStringLiteral("rew_author_name"), QStringLiteral("true")},
                                       {QStringLiteral("ViewMode"), QStringLiteral("2")},
                                       {QStringLiteral("a"), QString()}};
    c.layoutStrings = QStringList{QStringLiteral("[layout one]"), QStringLiteral("[layout two]")};
    // currentLayout 1 picks the second layout string and differs from the default 0 that older
    // files load with.
    c.currentLayout = 1;
    // Two pictures per item; files older than version 531 load with 1, and the store takes 2 after
    // loading.
    c.imagesPerItem = 2;
    c.reservedCode = QStringLiteral("R7");
    c.maxImageSize = QSize(1600, 1200);
    c.hideEmptyFields = true;

    // Ids are indexed by entry type, so field i has type i; several of these ids decide field
    // codes in files older than version 514.
    const QStringList ids = {QStringLiteral("title"), QStringLiteral("quantity"), QStringLiteral("date"),
                             QStringLiteral("country"), QStringLiteral("notes"), QStringLiteral("gap5"),
                             QStringLiteral("images"), QStringLiteral("categ"), QStringLiteral("media"),
                             QStringLiteral("tags"), QStringLiteral("rating"), QStringLiteral("icon"),
                             QStringLiteral("gap12"), QStringLiteral("authors"), QStringLiteral("price"),
                             QStringLiteral("place"), QStringLiteral("time")};
    for (int type = 0; type <= 16; ++type) {
        Fixture::Field f = field(type, QStringLiteral("Field %1").arg(type), ids.at(type));
        f.reserved1 = QStringLiteral("r1-%1").arg(type);
        // Types 7, 8 and 9 share three values, so the tag field's {0, 2} in every line names gold
        // and copper.
        if (type == 7 || type == 8 || type == 9)
            f.values = QStringList{QStringLiteral("gold"), QStringLiteral("silver"), QStringLiteral("copper")};
        if (type == 14)
            f.values = QStringList{QStringLiteral("2+3")};
        // Each integer member gets its own non-zero value, type * 100 + k + 1, so a member read
        // into the wrong place shows up.
        for (int k = 0; k < f.ints.size(); ++k)
            f.ints[k] = type * 100 + k + 1;
        // Field codes and card styles also differ from the values old files load with, 100 and 0.
        f.fieldCode = 40 + type;
        f.cardGroup = type % 4;
        f.cardStyle = 1000 + type;
        // Only the type 0 field is a money field; the formula field stays without flags.
        f.flags = type == 14 ? 0 : (type == 0 ? 1 : 0);
        f.reserved2 = QStringLiteral("r2-%1").arg(type);
        // SUBVERSION and PREVIEW_QUALITY are the two keys the writer adds; fill removes them from
        // the fields in memory so that the writer's own copy is what gets compared.
        f.props = QMap<QString, QString>{{QStringLiteral("font"), QStringLiteral("Arial,%1").arg(type)},
                                         {QStringLiteral("SUBVERSION"), QStringLiteral("1")},
                                         {QStringLiteral("PREVIEW_QUALITY"), QStringLiteral("3")}};
        f.gridAlign = type % 3;
        c.fields.append(f);
    }
    c.pages = QStringList{QStringLiteral("Main"), QStringLiteral("More")};

    // Builds one line from a number and a seed. The seed shifts the change time, static id,
    // quantity, image ids, country and icon, so the default-values line and both items differ.
    // Values follow field order 0 to 16; field 5 gets an empty QVariant, and setValue and valueOf
    // have no case for its type.
    auto line = [](double number, int seed) {
        Fixture::Line l;
        l.lastChange = utc(2021, 3, 4 + seed, 5, 6, 7, 8);
        l.staticId = 1234567890123LL + seed;
        l.values = QVariantList{
            number,
            42 + seed,
            2005 * 65536 + 3 * 256 + 15,
            QStringLiteral("Germany %1").arg(seed),
            QStringLiteral("line one\nline two"),
            QVariant(),
            QVariantList{QVariantList{16 + seed, QStringLiteral("front.jpg")}, QVariantList{17 + seed, QStringLiteral("back")}},
            QStringLiteral("gold"),
            QStringLiteral("silver"),
            QVariantList{0, 2},
            4,
            QVariantList{16 + seed, 99LL + seed},
            -7,
            QStringList{QStringLiteral("Smith, John"), QStringLiteral("Anna Adams")},
            QVariantList{5.0, QString(), QStringLiteral("2+3"), 11, QStringLiteral("rt")},
            QVariantList{48.137154, 11.576124},
            13 * 65536 + 14 * 256 + 15};
        return l;
    };
    // The default-values line uses seed 0 and the items seeds 1 and 2, so the image ids in use run
    // from 16 to 19.
    c.templateLine = line(0.5, 0);
    c.items = QList<Fixture::Line>{line(1.25, 1), line(-3.5, 2)};

    // The first filter has a plain condition and a group holding two nested ones; the second
    // filter has no conditions, which must load as well.
    Fixture::Condition plain;
    plain.connector = 6;
    plain.op = 3;
    plain.field = 3;
    plain.caseSensitive = true;
    plain.value = QStringLiteral("Ger");
    Fixture::Condition group;
    group.connector = 3;
    group.op = 1;
    group.field = 0;
    Fixture::Condition inner1;
    inner1.connector = 1;
    inner1.op = 5;
    inner1.field = 1;
    inner1.value = QStringLiteral("40");
    Fixture::Condition inner2;
    inner2.connector = 4;
    inner2.op = 9;
    inner2.field = 7;
    inner2.caseSensitive = true;
    inner2.value = QStringLiteral("go");
    group.nested = QList<Fixture::Condition>{inner1, inner2};
    c.filters = QList<Fixture::Filter>{Fixture::Filter{QStringLiteral("German gold"), {plain, group}},
                                       Fixture::Filter{QStringLiteral("empty"), {}}};

    // The trailer members below follow the filters in the file, and each differs from its default.
    c.rowHeight = 64;
    c.reservedText = QStringLiteral("reserved");
    c.numberFormat = 1;
    c.currencyPosition = 2;
    c.currencySymbol = QStringLiteral("EUR");
    c.dateFormat = QStringLiteral("dd/MM/yyyy");
    c.sortState = 3 | 0x10000;
    c.categoryField = 4;
    return c;
}

// Writes one fixture value into a value slot, cast to the type construcDataLine allocates for the
// entry type. Types without a case, such as 5, keep the slot as constructed, and an invalid
// QVariant writes zero or empty values.
void setValue(int type, void* target, const QVariant& v)
{
    switch (type) {
    case 0:
        *static_cast<double*>(target) = v.toDouble();
        break;
    case 1:
    case 2:
    case 10:
    case 12:
    case 16:
        *static_cast<int*>(target) = v.toInt();
        break;
    case 3:
    case 4:
    case 7:
    case 8:
        *static_cast<QString*>(target) = v.toString();
        break;
    case 6:
        // Image entries are {id, name}; value() returns 0 and empty text for missing entries.
        for (const QVariant& image : v.toList()) {
            idNameImg ref;
            ref.id = image.toList().value(0).toInt();
            ref.name = image.toList().value(1).toString();
            static_cast<CDataFile::SDTImageList*>(target)->images.append(ref);
        }
        break;
    case 9:
        for (const QVariant& tag : v.toList())
            static_cast<CDataFile::SDTCategorySet*>(target)->values.append(tag.toInt());
        break;
    // Icons are {iconId, stamp}, with the stamp a 64-bit number.
    case 11:
        static_cast<CDataFile::SDTIcon*>(target)->iconId = v.toList().value(0).toInt();
        static_cast<CDataFile::SDTIcon*>(target)->stamp = v.toList().value(1).toLongLong();
        break;
    case 13:
        static_cast<CDataFile::SDTStringList*>(target)->values = v.toStringList();
        break;
    // Formula lists hold result, textResult, formula, reservedInt and reservedText in that order,
    // the same order valueOf returns.
    case 14: {
        CDataFile::SDTFormula* f = static_cast<CDataFile::SDTFormula*>(target);
        const QVariantList l = v.toList();
        f->result = l.value(0).toDouble();
        f->textResult = l.value(1).toString();
        f->formula = l.value(2).toString();
        f->reservedInt = l.value(3).toInt();
        f->reservedText = l.value(4).toString();
        break;
    }
    case 15:
        static_cast<CDataFile::SDTLocation*>(target)->latitude = v.toList().value(0).toDouble();
        static_cast<CDataFile::SDTLocation*>(target)->longitude = v.toList().value(1).toDouble();
        break;
    default:
        break;
    }
}

// The value in the fixture's terms, so that loaded values compare with what was written.
QVariant valueOf(int type, void* v)
{
    // A null slot gives an invalid QVariant, like types without a case, so two such slots compare
    // equal.
    if (!v)
        return QVariant();
    switch (type) {
    case 0:
        return *static_cast<double*>(v);
    case 1:
    case 2:
    case 10:
    case 12:
    case 16:
        return *static_cast<int*>(v);
    case 3:
    case 4:
    case 7:
    case 8:
        return *static_cast<QString*>(v);
    case 6: {
        QVariantList images;
        for (const idNameImg& ref : static_cast<CDataFile::SDTImageList*>(v)->images)
            images.append(QVariant(QVariantList{ref.id, ref.name}));
        return images;
    }
    case 9: {
        QVariantList tags;
        for (int tag : static_cast<CDataFile::SDTCategorySet*>(v)->values)
            tags.append(tag);
        return tags;
    }
    case 11:
        return QVariantList{static_cast<CDataFile::SDTIcon*>(v)->iconId,
                            static_cast<CDataFile::SDTIcon*>(v)->stamp};
    case 13:
        return static_cast<CDataFile::SDTStringList*>(v)->values;
    case 14: {
        const CDataFile::SDTFormula* f = static_cast<CDataFile::SDTFormula*>(v);
        return QVariantList{f->result, f->textResult, f->formula, f->reservedInt, f->reservedText};
    }
    case 15:
        return QVariantList{static_cast<CDataFile::SDTLocation*>(v)->latitude,
                            static_cast<CDataFile::SDTLocation*>(v)->longitude};
    default:
        return QVariant();
    }
}

// Copies one condition and then, recursively, all of its nested conditions in order.
CDataFile::sFormulaElement toCondition(const Fixture::Condition& k)
{
    CDataFile::sFormulaElement e;
    e.connector = k.connector;
    e.op = k.op;
    e.field = k.field;
    e.caseSensitive = k.caseSensitive;
    e.value = k.value;
    for (const Fixture::Condition& n : k.nested)
        e.nested.append(toCondition(n));
    return e;
}

void fillLine(CDataFile& file, CDataFile::slinedata* item, const Fixture::Collection& c, const Fixture::Line& line)
{
    item->lastChange = line.lastChange;
    item->staticId = line.staticId;
    // Fields beyond line.values get an invalid QVariant from value(), which setValue writes as
    // zero or empty.
    for (int i = 0; i < c.fields.size(); ++i)
        setValue(c.fields.at(i).type, item->values.at(i), line.values.value(i));
    Q_UNUSED(file);
}

// Puts the fixture's collection into the object as the editors would have built it.
void fill(CDataFile& file, const Fixture::Collection& c)
{
    // Clears the document first so nothing from an earlier collection or load survives.
    file.clearDoc();
    CDataFile::sdoc& d = file.doc;
    d.title = c.title;
    d.uniqueId = c.uniqueId;
    d.passwordFlag = c.passwordFlag;
    d.password = c.password;
    d.typeId = c.typeId;
    d.diagramSets = c.diagramSets;
    d.cardViewSettings = c.cardViewSettings;
    d.cardDesigns = c.cardDesigns;
    d.options = c.options;
    d.layoutStrings = c.layoutStrings;
    d.currentLayout = c.currentLayout;
    d.imagesPerItem = quint8(c.imagesPerItem);
    d.reservedCode = c.reservedCode;
    d.maxImageSize = c.maxImageSize;
    file.hideEmptyFields = c.hideEmptyFields;
    // Set to 3 to match the PREVIEW_QUALITY value the sample fields carry, which the writer
    // stores.
    d.previewQuality = 3;
    for (const Fixture::Field& f : c.fields) {
        CDataFile::sdtype t;
        t.type = f.type;
        t.title = f.title;
        t.fieldID = f.id;
        t.reservedText1 = f.reserved1;
        t.values = f.values.toVector();
        // The thirteen integer members in the order of f.ints; roundTripKeepsEveryMember compares
        // each one by name.
        int* ints[] = {&t.gridPos, &t.fieldClass, &t.page, &t.titlePos, &t.editorPos, &t.reserved5, &t.reserved6,
                       &t.titleSize, &t.editorSize, &t.reserved9, &t.reserved10, &t.gridWidth, &t.gridColumn};
        for (int k = 0; k < 13; ++k)
            *ints[k] = f.ints.at(k);
        t.fieldCode = f.fieldCode;
        t.cardGroup = f.cardGroup;
        t.cardStyle = f.cardStyle;
        t.flags = f.flags;
        t.reservedText2 = f.reserved2;
        t.props = f.props;
        // Removes the keys the writer adds itself, so the byte comparison shows the writer putting
        // them back.
        t.props.remove(QStringLiteral("SUBVERSION"));
        t.props.remove(QStringLiteral("PREVIEW_QUALITY"));
        t.gridAlign = quint8(f.gridAlign);
        d.fields.append(t);
    }
    for (const QString& page : c.pages) {
        CDataFile::sentryform form;
        form.name = page;
        d.forms.append(form);
    }
    // The default-values line gets its slots like any item, after the fields are in place.
    file.construcDataLine(d.templateItem);
    fillLine(file, d.templateItem, c, c.templateLine);
    for (const Fixture::Line& line : c.items) {
        CDataFile::slinedata* item = new CDataFile::slinedata;
        file.construcDataLine(item);
        fillLine(file, item, c, line);
        d.items.append(item);
    }
    for (const Fixture::Filter& f : c.filters) {
        CDataFile::sFilter filter;
        filter.name = f.name;
        for (const Fixture::Condition& k : f.conditions)
            filter.conditions.append(toCondition(k));
        d.filters.append(filter);
    }
    d.rowHeight = c.rowHeight;
    d.reservedText = c.reservedText;
    d.format.numberFormat = c.numberFormat;
    d.format.currencyPosition = c.currencyPosition;
    d.format.currencySymbol = c.currencySymbol;
    d.format.dateFormat = c.dateFormat;
    d.sortState = c.sortState;
    d.categoryField = c.categoryField;
}

// Saves into memory through a Qt_4_8 stream. The last argument to save is keepUnusedFiles, passed
// as true so that saving removes no pictures. A failed save returns empty bytes.
QByteArray saveToBytes(Env& env, bool withoutItems = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    const bool saved = env.file.save(stream, env.folder(), env.path(), withoutItems, true);
    return saved ? bytes : QByteArray();
}

// Loads from memory with the same stream version and returns the load code; empty folder and path
// are enough for tests that only check parsing.
int loadBytes(CDataFile& file, const QByteArray& bytes, const QString& folder = QString(),
              const QString& path = QString(), CProgressDialog* progress = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    return file.load(stream, folder, path, progress);
}

// Describes where two byte arrays first differ, showing in hex up to 24 bytes from 8 before that
// point on both sides; when one is a prefix of the other it reports the two sizes instead.
QString firstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const int n = qMin(actual.size(), expected.size());
    for (int i = 0; i < n; ++i) {
        if (actual.at(i) != expected.at(i))
            return QStringLiteral("first difference at byte %1: actual %2, expected %3")
                .arg(i)
                .arg(QString::fromLatin1(actual.mid(qMax(0, i - 8), 24).toHex()))
                .arg(QString::fromLatin1(expected.mid(qMax(0, i - 8), 24).toHex()));
    }
    return QStringLiteral("sizes differ: actual %1, expected %2").arg(actual.size()).arg(expected.size());
}

// Turns conditions into text: connector/op/field/caseSensitive/value, followed by the nested
// conditions in brackets joined by ';'. Whole condition trees then compare as string lists. With
// the fixture's defaults, a condition on field 0 with value a and nothing nested reads
// 1/1/0/0/a[].
QStringList conditionTexts(const QVector<CDataFile::sFormulaElement>& conditions)
{
    QStringList out;
    for (const CDataFile::sFormulaElement& e : conditions) {
        out << QStringLiteral("%1/%2/%3/%4/%5[%6]")
                   .arg(e.connector)
                   .arg(e.op)
                   .arg(e.field)
                   .arg(e.caseSensitive)
                   .arg(e.value)
                   .arg(conditionTexts(e.nested).join(QLatin1Char(';')));
    }
    return out;
}

// One text per filter: its name, a colon and its top-level conditions joined by '|'.
QStringList filterTexts(const QVector<CDataFile::sFilter>& filters)
{
    QStringList out;
    for (const CDataFile::sFilter& f : filters)
        out << f.name + QLatin1Char(':') + conditionTexts(f.conditions).join(QLatin1Char('|'));
    return out;
}

// A device that accepts a given number of bytes and then fails, as a disk that fills up.
class FailingDevice : public QIODevice
{
public:
    // Opens itself write-only so a QDataStream can use it at once. writeData refuses a whole chunk
    // that would pass the capacity, so with capacity 0 the first write already fails.
    explicit FailingDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }

protected:
    // Reading always fails; the device is only ever written.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        if (m_written + len > m_capacity)
            return -1;
        m_written += len;
        return len;
    }

private:
    qint64 m_capacity;
    qint64 m_written = 0;
};

// Creates the parent folders first. A failed QVERIFY returns from this helper only, but the test
// is still marked as failed.
void writeFile(const QString& path, const QByteArray& data = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns empty bytes when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels follow fixed formulas and are fully opaque, so a picture saved and read back compares
// pixel for pixel.
QImage testPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x + y) % 256, 255));
    return image;
}

} // namespace

class tst_FileFormat : public QObject
{
    Q_OBJECT
private slots:
    void writerMatchesLayoutByteForByte();
    void roundTripKeepsEveryMember();
    void savedWithoutItemsKeepsEverythingElse();
    void formulaMembersReadAndSavedAsStored();
    void olderVersionsLoadWithDefaults_data();
    void olderVersionsLoadWithDefaults();
    void earlyMaxImageSize_data();
    void earlyMaxImageSize();
    void lastFieldDecidesPreviewQuality();
    void magicIsCheckedByItsBytes_data();
    void magicIsCheckedByItsBytes();
    void rejectedFileLeavesCollectionUntouched_data();
    void rejectedFileLeavesCollectionUntouched();
    void damagedHeadKeepsTheImageStore();
    void truncationAtEveryByteIsDamaged();
    void randomBytesNeverCrash();
    void absurdCountsAreDamaged_data();
    void absurdCountsAreDamaged();
    void invalidFilterFieldsAreDropped();
    void iconEntriesNamingFilesAreIgnored();
    void iconPicturesAreBounded_data();
    void iconPicturesAreBounded();
    void iconsAreSavedSoThatTheyLoadBack();
    void saveReportsFailure_data();
    void saveReportsFailure();
    void saveToFileReplacesOnlyAfterSuccess();
    void saveHonoursKeepUnusedFiles_data();
    void saveHonoursKeepUnusedFiles();
    void updateDBKeepsReferencedPictures_data();
    void updateDBKeepsReferencedPictures();
    void updateDBCleansThumbnailCache();
    void thumbnailsMadeBeforeAreReused();
    void saveWithoutFolderRemovesNoPictures();
    void headPreview_data();
    void headPreview();
    void previewOnlyInstanceReadsHeadOnly();
    void progressRunsFromTenToNinetyEight();
    void hostileUniqueIdStaysInsideDataFolder();
    void nanBitPatternsFromFilesAreHarmless();
    void blockReaderReadsAsDataStream_data();
    void blockReaderReadsAsDataStream();
    void textPoolSharesEqualTexts();
    void manyItemsReadOnThreadsAsOneByOne_data();
    void manyItemsReadOnThreadsAsOneByOne();
    void manyItemsSavedOnThreadsAsOneByOne();
    void damageAmongManyItemsIsFound_data();
    void damageAmongManyItemsIsFound();
};

// Compares save output with the fixture's bytes for version 535, the newest version the loader
// accepts, and reports the first differing byte on failure.
void tst_FileFormat::writerMatchesLayoutByteForByte()
{
    Env env;
    const Fixture::Collection c = sample();
    fill(env.file, c);
    const QByteArray actual = saveToBytes(env);
    const QByteArray expected = Fixture::write(c, 535);
    QVERIFY2(actual == expected, qPrintable(firstDifference(actual, expected)));
    // The two keys the writer adds stay in the fields in memory.
    for (const CDataFile::sdtype& f : qAsConst(env.file.doc.fields)) {
        QCOMPARE(f.props.value(QStringLiteral("SUBVERSION")), QStringLiteral("1"));
        QCOMPARE(f.props.value(QStringLiteral("PREVIEW_QUALITY")), QStringLiteral("3"));
    }
}

void tst_FileFormat::roundTripKeepsEveryMember()
{
    Env env;
    Fixture::Collection c = sample();
    // A set password flag and its text must pass through unchanged.
    c.passwordFlag = 1;
    c.password = QStringLiteral("aBcDeFgH");
    fill(env.file, c);
    CDataFile::sdoc& a = env.file.doc;
    a.picture = testPicture(40, 30);
    QIcon icon;
    // A pixmap icon; after loading, its 16 x 16 pixmap must equal the picture.
    icon.addPixmap(QPixmap::fromImage(testPicture(16, 16)));
    a.forms[0].icon = icon;
    // An icon of another engine is stored as its pixmaps so that it can be read back.
    QTemporaryDir svgDir;
    const QString svgPath = svgDir.path() + QStringLiteral("/page.svg");
    writeFile(svgPath, "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
                       "<rect width='24' height='24' fill='#3060c0'/></svg>");
    a.forms[1].icon = QIcon(svgPath);
    // The SVG must load here, or the later check of its colour would test nothing.
    QVERIFY(!a.forms[1].icon.isNull());

    const QByteArray bytes = saveToBytes(env);
    QVERIFY(!bytes.isEmpty());

    // A second instance on the same storage and settings, so the first keeps what was saved.
    CDataFile loaded(&env.storage, &env.settings, false);
    QCOMPARE(loadBytes(loaded, bytes, env.folder(), env.path()), int(CDataFile::LOAD_OK));
    const CDataFile::sdoc& b = loaded.doc;
    QVERIFY(!loaded.isOldVersionBD());
    QCOMPARE(b.passwordFlag, a.passwordFlag);
    QCOMPARE(b.password, a.password);
    QCOMPARE(b.uniqueId, a.uniqueId);
    QCOMPARE(b.title, a.title);
    QCOMPARE(b.typeId, a.typeId);
    // The loaded picture may come back in another format, so it is converted before comparing.
    QCOMPARE(b.picture.convertToFormat(QImage::Format_ARGB32), a.picture);
    QCOMPARE(b.diagramSets, a.diagramSets);
    QCOMPARE(b.cardViewSettings, a.cardViewSettings);
    QCOMPARE(b.cardDesigns, a.cardDesigns);
    QCOMPARE(b.options, a.options);
    QCOMPARE(b.layoutStrings, a.layoutStrings);
    QCOMPARE(b.currentLayout, a.currentLayout);
    QCOMPARE(b.imagesPerItem, a.imagesPerItem);
    QCOMPARE(b.reservedCode, a.reservedCode);
    QCOMPARE(b.maxImageSize, a.maxImageSize);
    QCOMPARE(loaded.hideEmptyFields, env.file.hideEmptyFields);
    QCOMPARE(b.previewQuality, a.previewQuality);
    // The collection name is the file name without its .zr extension.
    QCOMPARE(b.name, QStringLiteral("Coins"));
    QCOMPARE(loaded.fileName, QStringLiteral("Coins.zr"));
    QCOMPARE(loaded.docFolder + QLatin1Char('/'), env.folder());
    QCOMPARE(loaded.local.folder, env.folder());

    QCOMPARE(b.fields.size(), a.fields.size());
    for (int i = 0; i < a.fields.size(); ++i) {
        const CDataFile::sdtype& x = a.fields.at(i);
        const CDataFile::sdtype& y = b.fields.at(i);
        const QString where = QStringLiteral("field %1").arg(i);
        QVERIFY2(x.type == y.type && x.title == y.title && x.fieldID == y.fieldID
                     && x.reservedText1 == y.reservedText1 && x.values == y.values,
                 qPrintable(where));
        QVERIFY2(x.gridPos == y.gridPos && x.fieldClass == y.fieldClass && x.page == y.page
                     && x.titlePos == y.titlePos && x.editorPos == y.editorPos && x.reserved5 == y.reserved5
                     && x.reserved6 == y.reserved6 && x.titleSize == y.titleSize && x.editorSize == y.editorSize
                     && x.reserved9 == y.reserved9 && x.reserved10 == y.reserved10 && x.gridWidth == y.gridWidth
                     && x.gridColumn == y.gridColumn,
                 qPrintable(where));
        QVERIFY2(x.fieldCode == y.fieldCode && x.cardGroup == y.cardGroup && x.cardStyle == y.cardStyle
                     && x.flags == y.flags && x.reservedText2 == y.reservedText2 && x.gridAlign == y.gridAlign,
                 qPrintable(where));
        QCOMPARE(y.props, x.props);
    }
    QCOMPARE(b.forms.size(), a.forms.size());
    QCOMPARE(b.forms.at(0).name, QStringLiteral("Main"));
    QCOMPARE(b.forms.at(0).icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
             testPicture(16, 16));
    QVERIFY(!b.forms.at(1).icon.isNull());
    // After the round trip the SVG icon still shows its fill colour at the centre.
    QCOMPARE(b.forms.at(1).icon.pixmap(24, 24).toImage().pixelColor(12, 12), QColor(QStringLiteral("#3060c0")));

    QCOMPARE(b.items.size(), a.items.size());
    // The default-values line is compared first, then each item, slot by slot.
    QList<CDataFile::slinedata*> pairsA = {a.templateItem};
    QList<CDataFile::slinedata*> pairsB = {b.templateItem};
    for (int i = 0; i < a.items.size(); ++i) {
        pairsA << a.items.at(i);
        pairsB << b.items.at(i);
    }
    for (int k = 0; k < pairsA.size(); ++k) {
        QCOMPARE(pairsB.at(k)->lastChange, pairsA.at(k)->lastChange);
        QCOMPARE(pairsB.at(k)->staticId, pairsA.at(k)->staticId);
        QCOMPARE(pairsB.at(k)->values.size(), a.fields.size());
        for (int i = 0; i < a.fields.size(); ++i) {
            const int type = a.fields.at(i).type;
            QVERIFY2(valueOf(type, pairsB.at(k)->values.at(i)) == valueOf(type, pairsA.at(k)->values.at(i)),
                     qPrintable(QStringLiteral("line %1, field %2 of type %3").arg(k).arg(i).arg(type)));
        }
    }
    QCOMPARE(filterTexts(b.filters), filterTexts(a.filters));
    QCOMPARE(b.rowHeight, a.rowHeight);
    QCOMPARE(b.reservedText, a.reservedText);
    QCOMPARE(b.format.numberFormat, a.format.numberFormat);
    QCOMPARE(b.format.currencyPosition, a.format.currencyPosition);
    QCOMPARE(b.format.currencySymbol, a.format.currencySymbol);
    QCOMPARE(b.format.dateFormat, a.format.dateFormat);
    QCOMPARE(b.sortState, a.sortState);
    QCOMPARE(b.categoryField, a.categoryField);

    // The store follows the loaded collection.
    QCOMPARE(env.storage.settings.imagesFolder, env.folder() + QStringLiteral("Coins/"));
    QCOMPARE(env.storage.settings.imagesPerItem, 2);
    QCOMPARE(env.storage.settings.previewQuality, 3);
    QCOMPARE(env.storage.settings.maxImageSize, QSize(1600, 1200));
    // Loading creates the thumbnail cache folder.
    QVERIFY(QFileInfo(env.storage.settings.cacheFolder).isDir());
}

void tst_FileFormat::savedWithoutItemsKeepsEverythingElse()
{
    Env env;
    fill(env.file, sample());
    // Saved without items: the head then counts none, yet everything else, the default-values line
    // included, still loads.
    const QByteArray bytes = saveToBytes(env, true);
    CDataFile::sDBFile head;
    QVERIFY(CDataFile::loadDBPreview(QString(), head, QString(), &bytes));
    QCOMPARE(head.itemCount, 0);

    CDataFile loaded(&env.storage, &env.settings, false);
    QCOMPARE(loadBytes(loaded, bytes), int(CDataFile::LOAD_OK));
    QVERIFY(loaded.doc.items.isEmpty());
    QCOMPARE(loaded.doc.fields.size(), 17);
    QCOMPARE(loaded.doc.forms.size(), 2);
    QCOMPARE(loaded.doc.filters.size(), 2);
    QCOMPARE(loaded.doc.format.currencySymbol, QStringLiteral("EUR"));
    // The default-values line keeps its country from seed 0.
    QCOMPARE(valueOf(3, loaded.doc.templateItem->values.at(3)), QVariant(QStringLiteral("Germany 0")));
}

// Formula values as files hold them: a field of text results stores a result number beside its
// text, a field of numbers may hold a result text. Opening works the formulas out again (giving the
// stored results here) and changes no member; saving without a change writes the same bytes.
void tst_FileFormat::formulaMembersReadAndSavedAsStored()
{
    Fixture::Collection c = sample();
    Fixture::Field label = field(14, QStringLiteral("Label"), QStringLiteral("label"));
    label.values = QStringList{QStringLiteral("f_quantity > 42 ? \"many\" : \"few\"")};
    label.flags = 2 | 1; // text results, on a money field
    label.props = QMap<QString, QString>{{QStringLiteral("SUBVERSION"), QStringLiteral("1")},
                                         {QStringLiteral("PREVIEW_QUALITY"), QStringLiteral("3")}};
    c.fields.append(label);
    // Field 14 is the sample's number formula field; the label appended last is the text formula
    // field.
    const int number = 14;
    const int text = c.fields.size() - 1;
    // Quantities: 42 in the default values, 43 and 44 in the items.
    const QList<QVariantList> labels = {
        {0.5, QStringLiteral("few"), QString(), 0, QString()},
        {7.5, QStringLiteral("many"), QString(), 3, QStringLiteral("kept")},
        {-1.25, QStringLiteral("few"), QStringLiteral("f_quantity > 44 ? \"many\" : \"few\""), 4, QString()}};
    // Pointers into c, so the values appended below are part of what Fixture::write stores.
    QList<Fixture::Line*> lines = {&c.templateLine, &c.items[0], &c.items[1]};
    for (int k = 0; k < lines.size(); ++k) {
        lines[k]->values.append(QVariant(labels.at(k)));
        // Each line gets a different stale text result in the number field, which must survive
        // loading and saving as stored.
        lines[k]->values[number] = QVariantList{5.0, QStringLiteral("old text %1").arg(k), QStringLiteral("2+3"), 11,
                                                QStringLiteral("rt")};
    }
    const QByteArray bytes = Fixture::write(c, 535);

    Env env;
    QCOMPARE(loadBytes(env.file, bytes, env.folder(), env.path()), int(CDataFile::LOAD_OK));
    const CDataFile::sdoc& d = env.file.doc;
    // Flags 3 come back unchanged: text results on a money field.
    QCOMPARE(d.fields.at(text).flags, 3);
    QList<CDataFile::slinedata*> loaded = {d.templateItem};
    loaded << d.items.toList();
    QCOMPARE(loaded.size(), lines.size());
    for (int k = 0; k < lines.size(); ++k) {
        for (int f : {number, text}) {
            QCOMPARE(valueOf(14, loaded.at(k)->values.at(f)).toList(), lines.at(k)->values.at(f).toList());
        }
    }
    // Item 0 has quantity 43, and 43 > 42 makes the label many, shown as text despite the money
    // flag.
    QCOMPARE(env.file.fieldToText(d.items.at(0), text, true), QStringLiteral("many"));

    const QByteArray saved = saveToBytes(env);
    // Saving with nothing changed writes the same bytes the fixture wrote.
    QVERIFY2(saved == bytes, qPrintable(firstDifference(saved, bytes)));
}

void tst_FileFormat::olderVersionsLoadWithDefaults_data()
{
    // The versions the loader must read, each written by the fixture with the members that version
    // has.
    QTest::addColumn<int>("version");
    for (int v : {511, 512, 513, 514, 515, 516, 518, 519, 520, 521, 528, 529, 530, 531, 533, 534, 535})
        QTest::newRow(qPrintable(QString::number(v))) << v;
}

void tst_FileFormat::olderVersionsLoadWithDefaults()
{
    QFETCH(int, version);
    Env env;
    const Fixture::Collection c = sample();
    // Set before loading: files older than version 519 hold no date format, and the loaded
    // document keeps this one.
    env.file.doc.format.dateFormat = QStringLiteral("yyyy/dd/MM");
    // Files older than version 531 store no change time; their items get the load time, checked
    // between before and after.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QCOMPARE(loadBytes(env.file, Fixture::write(c, version), env.folder(), env.path()), int(CDataFile::LOAD_OK));
    const CDataFile::sdoc& d = env.file.doc;

    // Only version 535 counts as current; every earlier one is old.
    QCOMPARE(env.file.isOldVersionBD(), version < 535);
    QCOMPARE(d.title, c.title);
    QCOMPARE(d.fields.size(), c.fields.size());
    QCOMPARE(d.items.size(), c.items.size());
    QCOMPARE(d.forms.size(), 2);

    // Each member appears from a certain version on; older files leave the default given after the
    // colon.
    QCOMPARE(d.diagramSets, version >= 520 ? c.diagramSets : QStringList());
    QCOMPARE(d.cardViewSettings, version >= 521 ? c.cardViewSettings : QStringList());
    QCOMPARE(d.cardDesigns, version >= 528 ? c.cardDesigns : QList<QByteArray>());
    QCOMPARE(d.options, version >= 529 ? c.options : (QMap<QString, QString>()));
    QCOMPARE(d.layoutStrings, version >= 530 ? c.layoutStrings : QStringList());
    QCOMPARE(d.currentLayout, version >= 530 ? c.currentLayout : 0);
    QCOMPARE(int(d.imagesPerItem), version >= 531 ? c.imagesPerItem : 1);
    // Files before version 533 get the reserved code "0".
    QCOMPARE(d.reservedCode, version >= 533 ? c.reservedCode : QStringLiteral("0"));
    // Before version 535 the maximum picture size is the invalid QSize(-1, -1) and hideEmptyFields
    // is off.
    QCOMPARE(d.maxImageSize, version >= 535 ? c.maxImageSize : QSize(-1, -1));
    QCOMPARE(env.file.hideEmptyFields, version >= 535);
    // From version 534 the preview quality is 3, read from the fields' PREVIEW_QUALITY; older
    // files get 1.
    QCOMPARE(int(d.previewQuality), version >= 534 ? 3 : 1);

    for (int i = 0; i < c.fields.size(); ++i) {
        const Fixture::Field& f = c.fields.at(i);
        const CDataFile::sdtype& t = d.fields.at(i);
        const QString where = QStringLiteral("field %1 (%2)").arg(i).arg(f.id);
        QVERIFY2(t.type == f.type && t.fieldID == f.id && t.gridWidth == f.ints.at(11), qPrintable(where));
        // From version 514 the code and group come from the file. Older files take them from the
        // field id, for example title gives code 0 and group 4, and any id not listed gives code
        // 100 and group 0.
        int code = 100;
        int group = 0;
        if (version >= 514) {
            code = f.fieldCode;
            group = f.cardGroup;
        } else if (f.id == QLatin1String("title")) {
            code = 0;
            group = 4;
        } else if (f.id == QLatin1String("price")) {
            code = 10;
        } else if (f.id == QLatin1String("notes")) {
            code = 25;
            group = 2;
        } else if (f.id == QLatin1String("images")) {
            code = 33;
            group = 3;
        } else if (f.id == QLatin1String("quantity")) {
            code = 9;
        } else if (f.id == QLatin1String("date")) {
            code = 2;
        } else if (f.id == QLatin1String("country")) {
            code = 12;
        } else if (f.id == QLatin1String("categ")) {
            code = 3;
        } else if (f.id == QLatin1String("media")) {
            code = 4;
        } else if (f.id == QLatin1String("rating")) {
            code = 7;
        }
        QVERIFY2(t.fieldCode == code && t.cardGroup == group,
                 qPrintable(where + QStringLiteral(": %1/%2").arg(t.fieldCode).arg(t.cardGroup)));
        QVERIFY2(t.cardStyle == (version >= 516 ? f.cardStyle : 0), qPrintable(where));
        // Before version 518 the money flag follows the id: price or value fields get 1, all
        // others 0.
        const int oldFlags = (f.id == QLatin1String("price") || f.id == QLatin1String("value")) ? 1 : 0;
        QVERIFY2(t.flags == (version >= 518 ? f.flags : oldFlags), qPrintable(where));
        QVERIFY2(t.reservedText2 == (version >= 518 ? f.reserved2 : QString()), qPrintable(where));
        // Loading always adds SUBVERSION "1"; files before version 534 also get an empty
        // PREVIEW_QUALITY key.
        QMap<QString, QString> props = version >= 534 ? f.props : QMap<QString, QString>();
        props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
        if (version < 534)
            props.insert(QStringLiteral("PREVIEW_QUALITY"), QString());
        QCOMPARE(t.props, props);
        QVERIFY2(t.gridAlign == (version >= 535 ? f.gridAlign : 0), qPrintable(where));
    }

    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    for (int k = 0; k < c.items.size(); ++k) {
        const CDataFile::slinedata* item = d.items.at(k);
        if (version >= 531) {
            QCOMPARE(item->lastChange, c.items.at(k).lastChange);
            QCOMPARE(item->staticId, c.items.at(k).staticId);
        } else {
            QCOMPARE(item->staticId, qint64(0));
            QVERIFY(item->lastChange >= before && item->lastChange <= after);
        }
        // Files before version 534 store no picture names, so each picture is named by its id as
        // text: {17, front.jpg} becomes {17, "17"}.
        QVariantList images = c.items.at(k).values.at(6).toList();
        if (version < 534) {
            for (QVariant& image : images)
                image = QVariantList{image.toList().at(0), image.toList().at(0).toString()};
        }
        QCOMPARE(valueOf(6, item->values.at(6)), QVariant(images));
        QCOMPARE(valueOf(13, item->values.at(13)), c.items.at(k).values.at(13));
        QCOMPARE(valueOf(15, item->values.at(15)), c.items.at(k).values.at(15));
    }

    // Filters exist from version 512, row height and reserved text from 513, number formats from
    // 515, and sort state and category field from 516.
    QCOMPARE(d.filters.size(), version >= 512 ? 2 : 0);
    QCOMPARE(d.rowHeight, version >= 513 ? c.rowHeight : 0);
    QCOMPARE(d.reservedText, version >= 513 ? c.reservedText : QString());
    QCOMPARE(d.format.numberFormat, version >= 515 ? c.numberFormat : 0);
    QCOMPARE(d.format.currencyPosition, version >= 515 ? c.currencyPosition : 0);
    QCOMPARE(d.format.currencySymbol, version >= 515 ? c.currencySymbol : QString());
    QCOMPARE(d.format.dateFormat, version >= 519 ? c.dateFormat : QStringLiteral("yyyy/dd/MM"));
    QCOMPARE(d.sortState, version >= 516 ? c.sortState : 0);
    QCOMPARE(d.categoryField, version >= 516 ? c.categoryField : 0);
}

void tst_FileFormat::earlyMaxImageSize_data()
{
    // When no field carries SUBVERSION, some stored picture widths are widened to a square: 2816
    // to 3072, 4000 to 4096, and 1024, 320 and 2048 to their own width. Other widths, the invalid
    // size and files with SUBVERSION keep what was stored.
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("subversion");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("2816 wide") << QSize(2816, 2112) << false << QSize(3072, 3072);
    QTest::newRow("4000 wide") << QSize(4000, 3000) << false << QSize(4096, 4096);
    QTest::newRow("1024 wide") << QSize(1024, 768) << false << QSize(1024, 1024);
    QTest::newRow("320 wide") << QSize(320, 240) << false << QSize(320, 320);
    QTest::newRow("2048 wide") << QSize(2048, 1) << false << QSize(2048, 2048);
    QTest::newRow("other width") << QSize(1000, 800) << false << QSize(1000, 800);
    QTest::newRow("not set") << QSize(-1, -1) << false << QSize(-1, -1);
    QTest::newRow("current file") << QSize(2816, 2112) << true << QSize(2816, 2112);
}

void tst_FileFormat::earlyMaxImageSize()
{
    QFETCH(QSize, stored);
    QFETCH(bool, subversion);
    QFETCH(QSize, expected);
    Env env;
    Fixture::Collection c;
    c.maxImageSize = stored;
    Fixture::Field f = field(3, QStringLiteral("Title"), QStringLiteral("title"));
    if (subversion)
        f.props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
    c.fields << f;
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535)), int(CDataFile::LOAD_OK));
    QCOMPARE(env.file.doc.maxImageSize, expected);
    // The store always receives the stored size, not the widened one.
    QCOMPARE(env.storage.settings.maxImageSize, stored);
}

// PREVIEW_QUALITY is read from every field and the last one wins; a last value of "0" loads as 1
// and a last value of "3" as 3.
void tst_FileFormat::lastFieldDecidesPreviewQuality()
{
    Env env;
    Fixture::Collection c;
    Fixture::Field a = field(3, QStringLiteral("A"), QStringLiteral("a"));
    a.props.insert(QStringLiteral("PREVIEW_QUALITY"), QStringLiteral("3"));
    Fixture::Field b = field(3, QStringLiteral("B"), QStringLiteral("b"));
    b.props.insert(QStringLiteral("PREVIEW_QUALITY"), QStringLiteral("0"));
    c.fields << a << b;
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535)), int(CDataFile::LOAD_OK));
    QCOMPARE(int(env.file.doc.previewQuality), 1);
    QCOMPARE(env.storage.settings.previewQuality, 1);

    c.fields.swapItemsAt(0, 1);
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535)), int(CDataFile::LOAD_OK));
    QCOMPARE(int(env.file.doc.previewQuality), 3);
}

void tst_FileFormat::magicIsCheckedByItsBytes_data()
{
    // The file starts with a 4-byte length, then 21 magic bytes ending in a zero byte, then a
    // 4-byte big-endian version at offsets 25 to 28.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    const QByteArray good = Fixture::write(sample(), 535);
    QByteArray otherLength = good;
    // Byte 3 is the lowest byte of the declared length; it is not checked, so the file still
    // loads.
    otherLength[3] = char(99);
    QTest::newRow("another declared length") << otherLength << int(CDataFile::LOAD_OK);
    QByteArray lastChar = good;
    // Byte 23 is the last magic character and byte 24 the closing zero; changing either makes the
    // file no collection.
    lastChar[4 + 19] = '<';
    QTest::newRow("last character differs") << lastChar << int(CDataFile::LOAD_NOT_COLLECTION);
    QByteArray noZero = good;
    noZero[4 + 20] = 'x';
    QTest::newRow("no closing zero") << noZero << int(CDataFile::LOAD_NOT_COLLECTION);
    QTest::newRow("empty file") << QByteArray() << int(CDataFile::LOAD_NOT_COLLECTION);
    // With the magic complete but no version, the file is damaged rather than foreign.
    QTest::newRow("version missing") << good.left(25) << int(CDataFile::LOAD_DAMAGED);
    QByteArray newer = good;
    // 535 is 0x217 and 536 is 0x218, so replacing byte 28 alone raises the version to 536.
    newer[28] = char(536 & 0xFF);
    QTest::newRow("version 536") << newer << int(CDataFile::LOAD_NEWER_VERSION);
}

void tst_FileFormat::magicIsCheckedByItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    Env env;
    QCOMPARE(loadBytes(env.file, bytes), expected);
    CDataFile::sDBFile head;
    // The head reader accepts exactly the files the loader opens.
    QCOMPARE(CDataFile::loadDBPreview(QString(), head, QString(), &bytes), expected == CDataFile::LOAD_OK);
}

void tst_FileFormat::rejectedFileLeavesCollectionUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    QByteArray bad = Fixture::write(sample(), 535);
    // Byte 4 is the first magic byte.
    bad[4] = 'd';
    QTest::newRow("bad magic") << bad << int(CDataFile::LOAD_NOT_COLLECTION);
    QTest::newRow("version 536") << Fixture::write(sample(), 536) << int(CDataFile::LOAD_NEWER_VERSION);
    // 27 bytes end inside the version.
    QTest::newRow("version missing") << Fixture::write(sample(), 535).left(27) << int(CDataFile::LOAD_DAMAGED);
}

// A loaded collection must survive a rejected load: members, items, file name and picture folder
// all stay as they were.
void tst_FileFormat::rejectedFileLeavesCollectionUntouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    Env env;
    // Version 530 makes the collection old, so isOldVersionBD after the failed load shows it was
    // not reset.
    const QByteArray original = Fixture::write(sample(), 530);
    QCOMPARE(loadBytes(env.file, original, env.folder(), env.path()), int(CDataFile::LOAD_OK));
    env.file.doc.imagesPerItem = 3;
    env.file.doc.currentLayout = 1;
    env.file.doc.diagramSets = QStringList{QStringLiteral("kept")};
    env.file.doc.cardDesigns = QList<QByteArray>{QByteArray("kept")};
    env.file.doc.reservedCode = QStringLiteral("kept");
    QVERIFY(env.file.isOldVersionBD());
    // The same item pointer afterwards shows the item list was not rebuilt.
    CDataFile::slinedata* firstItem = env.file.doc.items.first();
    const QString imagesFolder = env.storage.settings.imagesFolder;

    // A different file name, so any switch of file name or picture folder would show.
    QCOMPARE(loadBytes(env.file, bytes, env.folder(), env.path(QStringLiteral("Other.zr"))), expected);
    const CDataFile::sdoc& d = env.file.doc;
    QCOMPARE(d.title, sample().title);
    QCOMPARE(d.items.size(), 2);
    QCOMPARE(d.items.first(), firstItem);
    QCOMPARE(d.fields.size(), 17);
    QCOMPARE(int(d.imagesPerItem), 3);
    QCOMPARE(d.currentLayout, 1);
    QCOMPARE(d.diagramSets, QStringList{QStringLiteral("kept")});
    QCOMPARE(d.cardDesigns.size(), 1);
    QCOMPARE(d.reservedCode, QStringLiteral("kept"));
    QVERIFY(env.file.isOldVersionBD());
    QCOMPARE(env.file.fileName, QStringLiteral("Coins.zr"));
    QCOMPARE(env.storage.settings.imagesFolder, imagesFolder);
}

// A load that fails inside the head must not move the picture store to the other file's folder.
void tst_FileFormat::damagedHeadKeepsTheImageStore()
{
    Env env;
    QCOMPARE(loadBytes(env.file, Fixture::write(sample(), 530), env.folder(), env.path()), int(CDataFile::LOAD_OK));
    const QString imagesFolder = env.storage.settings.imagesFolder;
    QVERIFY(!imagesFolder.isEmpty());
    // Past the magic and the version, inside the title.
    const QByteArray cut = Fixture::write(sample(), 535).left(35);
    QCOMPARE(loadBytes(env.file, cut, env.folder(), env.path(QStringLiteral("Other.zr"))), int(CDataFile::LOAD_DAMAGED));
    QCOMPARE(env.storage.settings.imagesFolder, imagesFolder);
}

// Loads every proper prefix of a valid file. Each must be damage, the document must be empty once
// the version is read, and the head reader must succeed exactly from the end of the head on.
void tst_FileFormat::truncationAtEveryByteIsDamaged()
{
    Env env;
    Fixture::Collection c = sample();
    // One item and one filter fewer keep the loop over every cut short.
    c.items.removeLast();
    c.filters.removeLast();
    const QByteArray full = Fixture::write(c, 535);
    // Where the head reader has everything it needs.
    int headEnd = 0;
    {
        Fixture::Bytes head;
        // Writes the same head the file starts with; its size is the first cut at which the head
        // reader has everything.
        head.magic().i32(535).str(c.title).str(c.uniqueId).i32(0).str(QString()).i32(0).i32(0).nullImage();
        headEnd = head.data.size();
    }
    QCOMPARE(loadBytes(env.file, full, env.folder(), env.path()), int(CDataFile::LOAD_OK));
    for (int cut = 0; cut < full.size(); ++cut) {
        const QByteArray part = full.left(cut);
        const int result = loadBytes(env.file, part);
        // Cuts shorter than the 25 bytes of the magic leave nothing to recognise; from 25 on,
        // every cut is damage.
        const int expected = cut < 25 ? int(CDataFile::LOAD_NOT_COLLECTION) : int(CDataFile::LOAD_DAMAGED);
        QVERIFY2(result == expected, qPrintable(QStringLiteral("cut at %1 gave %2").arg(cut).arg(result)));
        // From 29 bytes on the version has been read, so the loader has started on the document.
        if (cut >= 29) {
            // A half-read collection must not look open.
            QVERIFY2(env.file.isDocEmpty() && env.file.doc.items.isEmpty() && env.file.doc.fields.isEmpty()
                         && env.file.local.columns.isEmpty(),
                     qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        CDataFile::sDBFile head;
        QVERIFY2(CDataFile::loadDBPreview(QString(), head, QString(), &part) == (cut >= headEnd),
                 qPrintable(QStringLiteral("head reader, cut at %1").arg(cut)));
    }
}

// Feeds 300 inputs and only requires one of the four load codes and a return from the head reader;
// the fixed seed makes failures repeatable.
void tst_FileFormat::randomBytesNeverCrash()
{
    Env env;
    QRandomGenerator random(20261212);
    const QByteArray valid = Fixture::write(sample(), 535);
    const QSet<int> codes = {CDataFile::LOAD_OK, CDataFile::LOAD_NOT_COLLECTION, CDataFile::LOAD_DAMAGED,
                             CDataFile::LOAD_NEWER_VERSION};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        // Every third round is noise of up to 1999 bytes.
        if (round % 3 == 0) {
            bytes.resize(int(random.bounded(2000)));
            for (char& ch : bytes)
                ch = char(random.bounded(256));
        } else {
            // Mutations of a valid file reach far further than pure noise.
            bytes = valid;
            const int flips = 1 + int(random.bounded(8));
            for (int k = 0; k < flips; ++k)
                bytes[int(25 + random.bounded(quint32(bytes.size() - 25)))] = char(random.bounded(256));
        }
        const int result = loadBytes(env.file, bytes);
        QVERIFY2(codes.contains(result), qPrintable(QString::number(result)));
        CDataFile::sDBFile head;
        CDataFile::loadDBPreview(QString(), head, QString(), &bytes);
    }
}

// Builds files whose counts are far too large or negative; each must load as damaged, quickly, and
// leave no fields.
void tst_FileFormat::absurdCountsAreDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    Fixture::Collection c;
    c.fields << field(3, QStringLiteral("Title"), QStringLiteral("title"));
    c.items << Fixture::Line{utc(2020, 1, 1, 0, 0, 0), 1, {QStringLiteral("one")}};
    const QByteArray good = Fixture::write(c, 535);

    // Offsets in the file above: magic 25, version 4, title..picture, then the field count.
    Fixture::Bytes head;
    // The head as the file writes it; its size is the offset of the field count.
    head.magic().i32(535).str(c.title).str(c.uniqueId).i32(0).str(QString()).i32(0).i32(1).nullImage();
    const int fieldCountAt = head.data.size();
    QByteArray hugeFields = good;
    hugeFields.replace(fieldCountAt, 4, QByteArray::fromHex("7fffffff"));
    QTest::newRow("field count") << hugeFields;
    QByteArray negativeFields = good;
    negativeFields.replace(fieldCountAt, 4, QByteArray::fromHex("ffffffff"));
    QTest::newRow("negative field count") << negativeFields;
    QByteArray hugeDiagrams = good;
    // The string list after the field count claims 0x40000000 entries.
    hugeDiagrams.replace(fieldCountAt + 4, 4, QByteArray::fromHex("40000000"));
    QTest::newRow("string list count") << hugeDiagrams;

    // Items that store no bytes at all (old file, fields without values) still count.
    Fixture::Collection empty;
    // With a field that stores nothing, version 511 items take no bytes, so a huge item count
    // cannot be refused by running out of input.
    empty.fields << field(5, QStringLiteral("Gap"), QStringLiteral("gap"));
    QByteArray zeroByteItems = Fixture::write(empty, 511);
    Fixture::Bytes itemHead;
    itemHead.magic().i32(511).str(QString()).str(QString()).i32(0).str(QString()).i32(0).i32(0).nullImage().i32(1);
    // The item count sits 8 bytes before the end of this file.
    const int itemCountAt = zeroByteItems.size() - 8;
    zeroByteItems.replace(itemCountAt, 4, QByteArray::fromHex("7fffffff"));
    QTest::newRow("items without bytes") << zeroByteItems;

    Fixture::Collection images;
    images.fields << field(6, QStringLiteral("Images"), QStringLiteral("images"));
    images.templateLine.values = lineOf(oneImage(1, QStringLiteral("a")));
    QByteArray hugeImages = Fixture::write(images, 535);
    const QByteArray countOne = QByteArray::fromHex("00000001");
    // Finds the image count by three ints in a row: one picture, id 1, and 2, the byte length of
    // the name a.
    const int imageCountAt = hugeImages.indexOf(countOne + QByteArray::fromHex("00000001") + QByteArray::fromHex("00000002"));
    QVERIFY(imageCountAt > 0);
    hugeImages.replace(imageCountAt, 4, QByteArray::fromHex("10000000"));
    QTest::newRow("image list count") << hugeImages;

    Fixture::Collection filters = c;
    Fixture::Condition k;
    Fixture::Condition inner;
    k.nested << inner;
    filters.filters << Fixture::Filter{QStringLiteral("f"), {k}};
    QByteArray deeper = Fixture::write(filters, 535);
    // The nested condition's own nested count sits 16 bytes before the trailer.
    Fixture::Bytes trailer;
    // The trailer: the eight members after the filters, row height to category field, all at their
    // defaults.
    trailer.i32(0).str(QString()).i32(0).i32(0).str(QString()).str(QString()).i32(0).i32(0);
    const int deeperAt = deeper.size() - trailer.data.size() - 4;
    // The innermost condition now claims a nested condition that the file does not hold.
    deeper.replace(deeperAt, 4, QByteArray::fromHex("00000001"));
    QTest::newRow("conditions below a nested one") << deeper;
    QByteArray hugeFilters = Fixture::write(c, 535);
    // The filter count just before the trailer claims 0x7ffffff0 filters.
    hugeFilters.replace(hugeFilters.size() - trailer.data.size() - 4, 4, QByteArray::fromHex("7ffffff0"));
    QTest::newRow("filter count") << hugeFilters;
}

void tst_FileFormat::absurdCountsAreDamaged()
{
    QFETCH(QByteArray, bytes);
    Env env;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(loadBytes(env.file, bytes), int(CDataFile::LOAD_DAMAGED));
    // Fails when loading takes 10 seconds or more.
    QVERIFY2(timer.elapsed() < 10000, "a crafted count must not make the loader work for it");
    QVERIFY(env.file.doc.fields.isEmpty());
}

// With two fields, only conditions on fields 0 and 1 stay; conditions on 2, -3, 7 and -1 are
// dropped, nested ones too.
void tst_FileFormat::invalidFilterFieldsAreDropped()
{
    Env env;
    Fixture::Collection c;
    c.fields << field(3, QStringLiteral("Title"), QStringLiteral("title"))
             << field(1, QStringLiteral("Year"), QStringLiteral("year"));
    auto condition = [](int fieldIndex, const QString& value) {
        Fixture::Condition k;
        k.field = fieldIndex;
        k.value = value;
        return k;
    };
    Fixture::Condition group = condition(0, QString());
    group.nested << condition(1, QStringLiteral("kept")) << condition(7, QStringLiteral("gone"));
    // This group loses its only nested condition and is then dropped as well, although its own
    // field 1 is valid.
    Fixture::Condition emptied = condition(1, QString());
    emptied.nested << condition(-1, QStringLiteral("gone"));
    c.filters << Fixture::Filter{QStringLiteral("f"),
                                 {condition(0, QStringLiteral("a")), condition(2, QStringLiteral("gone")),
                                  condition(-3, QStringLiteral("gone")), group, emptied,
                                  condition(1, QStringLiteral("b"))}};
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535)), int(CDataFile::LOAD_OK));
    QCOMPARE(filterTexts(env.file.doc.filters),
             QStringList{QStringLiteral("f:1/1/0/0/a[]|1/1/0/0/[1/1/1/0/kept[]]|1/1/1/0/b[]")});
}

// A small collection whose entry pages are the given bytes (page count included).
QByteArray withPages(const QByteArray& pages)
{
    Fixture::Collection c;
    c.fields << field(1, QStringLiteral("N"), QStringLiteral("n"));
    c.templateLine = Fixture::Line{utc(2020, 1, 1, 0, 0, 0), 0, {5}};
    const QByteArray bytes = Fixture::write(c, 535);
    // Everything from the page count on: no pages, no items, the default-values line, no
    // filters, the trailer.
    Fixture::Bytes tail;
    // The end of a file without pages: page count, item count, the default-values line ending in
    // its value 5, the filter count and the trailer.
    tail.i32(0).i32(0).i32(0).utc(c.templateLine.lastChange).i64(0).i32(5).i32(0);
    tail.i32(0).str(QString()).i32(0).i32(0).str(QString()).str(QString()).i32(0).i32(0);
    // Returns empty bytes when the file does not end as expected, and such bytes then fail to
    // load.
    if (!bytes.endsWith(tail.data))
        return QByteArray();
    // tail.data.mid(4) drops the tail's own zero page count, since pages brings its own.
    return bytes.left(bytes.size() - tail.data.size()) + pages + tail.data.mid(4);
}

// One page whose icon holds the given pictures, as Qt's pixmap engine writes them.
QByteArray pageWithIcon(const QList<QImage>& pictures)
{
    Fixture::Bytes page;
    // A page count of 1, the page name, the icon engine key and the number of pictures.
    page.i32(1).str(QStringLiteral("Page")).str(QStringLiteral("QPixmapIconEngine")).i32(pictures.size());
    for (const QImage& picture : pictures) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // Each picture entry: a 1, the PNG bytes, an empty file name, the size and two more
        // numbers.
        page.i32(1);
        page.data.append(png);
        page.str(QString()).size(picture.size()).u32(0).u32(1);
    }
    return page.data;
}

void tst_FileFormat::iconEntriesNamingFilesAreIgnored()
{
    Env env;
    QTemporaryDir dir;
    const QString picturePath = dir.path() + QStringLiteral("/secret.png");
    QVERIFY(testPicture(8, 8).save(picturePath));

    // One page whose icon entry has no picture and names a file on disk instead.
    Fixture::Bytes page;
    page.i32(1).str(QStringLiteral("Page")).str(QStringLiteral("QPixmapIconEngine")).i32(1);
    page.nullImage().str(picturePath).size(QSize(8, 8)).u32(0).u32(1);
    QCOMPARE(loadBytes(env.file, withPages(page.data)), int(CDataFile::LOAD_OK));
    QCOMPARE(env.file.doc.forms.size(), 1);
    // The page loads, but its icon stays null because the named file is not read.
    QVERIFY(env.file.doc.forms.at(0).icon.isNull());

    // Engines other than plain pixmaps store formats whose length cannot be checked.
    Fixture::Bytes svg;
    svg.i32(1).str(QStringLiteral("Page")).str(QStringLiteral("svg")).i32(0).i32(0);
    // An engine key other than the pixmap engine makes the file damaged.
    QCOMPARE(loadBytes(env.file, withPages(svg.data)), int(CDataFile::LOAD_DAMAGED));
}

void tst_FileFormat::iconPicturesAreBounded_data()
{
    // Sides of up to 1024 are accepted, and all icon pictures together may hold 16 * 1024 * 1024 =
    // 16777216 pixels, which 17 such pictures exceed.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("two small pictures") << 32 << 32 << 2 << int(CDataFile::LOAD_OK);
    QTest::newRow("largest side") << 1024 << 16 << 1 << int(CDataFile::LOAD_OK);
    QTest::newRow("too wide") << 1025 << 1 << 1 << int(CDataFile::LOAD_DAMAGED);
    QTest::newRow("too tall") << 1 << 1025 << 1 << int(CDataFile::LOAD_DAMAGED);
    QTest::newRow("exactly the budget") << 1024 << 1024 << 16 << int(CDataFile::LOAD_OK);
    // Each picture is allowed; together they claim more than the budget for all icons.
    QTest::newRow("over the budget together") << 1024 << 1024 << 17 << int(CDataFile::LOAD_DAMAGED);
}

void tst_FileFormat::iconPicturesAreBounded()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, count);
    QFETCH(int, expected);
    Env env;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QList<QImage> pictures;
    for (int i = 0; i < count; ++i)
        pictures << picture;
    QCOMPARE(loadBytes(env.file, withPages(pageWithIcon(pictures))), expected);
    // The icon then reports the picture's size.
    if (expected == CDataFile::LOAD_OK)
        QCOMPARE(env.file.doc.forms.at(0).icon.availableSizes().value(0), QSize(width, height));
}

// Saving scales large icons down and stops storing icons once the reader's budget would be passed,
// so the saved file still loads.
void tst_FileFormat::iconsAreSavedSoThatTheyLoadBack()
{
    Env env;
    fill(env.file, sample());
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::darkRed);
    QIcon large;
    large.addPixmap(QPixmap::fromImage(big));
    env.file.doc.forms[0].icon = large;
    // Forty more pages of large icons together exceed what the reader accepts for all icons.
    for (int i = 0; i < 40; ++i) {
        CDataFile::sentryform page;
        page.name = QStringLiteral("Extra %1").arg(i);
        page.icon = large;
        env.file.doc.forms.append(page);
    }
    const QByteArray bytes = saveToBytes(env);
    CDataFile loaded(&env.storage, &env.settings, false);
    QCOMPARE(loadBytes(loaded, bytes), int(CDataFile::LOAD_OK));
    QCOMPARE(loaded.doc.forms.size(), 42);
    // 2000 x 1000 is scaled to fit 1024 with its aspect ratio kept: 1024 x 512.
    QCOMPARE(loaded.doc.forms.at(0).icon.availableSizes().value(0), QSize(1024, 512));
    // Scaled to 1024 x 512, 32 of them fit; the rest are stored without an icon.
    int withIcon = 0;
    for (const CDataFile::sentryform& page : qAsConst(loaded.doc.forms))
        withIcon += page.icon.isNull() ? 0 : 1;
    // Each scaled icon holds 524288 pixels, and 16777216 / 524288 gives the 32 that fit.
    QCOMPARE(withIcon, 32);
    QVERIFY(loaded.doc.forms.last().icon.isNull());
}

void tst_FileFormat::saveReportsFailure_data()
{
    // Devices that fill after 0 to 3000 bytes, and -1 for the system's full device.
    QTest::addColumn<qint64>("capacity");
    for (qint64 capacity : {0LL, 10LL, 100LL, 1000LL, 3000LL})
        QTest::newRow(qPrintable(QStringLiteral("device full after %1 bytes").arg(capacity))) << capacity;
    QTest::newRow("full disk") << qint64(-1);
}

// save must return false when the stream cannot be written, and must then remove no pictures.
void tst_FileFormat::saveReportsFailure()
{
    QFETCH(qint64, capacity);
    Env env;
    fill(env.file, sample());
    // An unreferenced picture shows whether the clean-up ran after the failed write.
    const QString stray = env.folder() + QStringLiteral("Coins/img000000ff.jpg");
    writeFile(stray);
    std::unique_ptr<QIODevice> device;
    if (capacity >= 0) {
        device.reset(new FailingDevice(capacity));
    } else {
        // Skipped where the system has no /dev/full.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        device.reset(new QFile(QStringLiteral("/dev/full")));
        QVERIFY(device->open(QIODevice::WriteOnly));
    }
    QDataStream stream(device.get());
    stream.setVersion(QDataStream::Qt_4_8);
    // keepUnusedFiles is false, so only the failure keeps the stray picture.
    QVERIFY(!env.file.save(stream, env.folder(), env.path(), false, false));
    QVERIFY2(QFileInfo::exists(stray), "pictures must stay when the file was not written");
}

// saveToFile writes the same bytes as the fixture, removes unreferenced pictures only after the
// new file is written, and on failure leaves the target and the pictures alone.
void tst_FileFormat::saveToFileReplacesOnlyAfterSuccess()
{
    Env env;
    fill(env.file, sample());
    const QString path = env.path();
    QVERIFY(env.file.saveToFile(env.folder(), path, false, false));
    const QByteArray first = readFile(path);
    QCOMPARE(first, Fixture::write(sample(), 535));

    // The unreferenced picture goes once the new file is in place; the referenced ones stay.
    const QString stray = env.folder() + QStringLiteral("Coins/img000000ff.jpg");
    // Picture files are named img plus the id in eight hex digits: 0x11 is 17, an id the sample
    // uses, and 0xff is 255, which no line holds.
    const QString used = env.folder() + QStringLiteral("Coins/img00000011.jpg");
    writeFile(stray);
    writeFile(used);
    env.file.doc.title = QStringLiteral("Renamed");
    QVERIFY(env.file.saveToFile(env.folder(), path, false, false));
    QVERIFY(!QFileInfo::exists(stray));
    QVERIFY(QFileInfo::exists(used));
    CDataFile::sDBFile head;
    QVERIFY(CDataFile::loadDBPreview(path, head, QString(), nullptr));
    QCOMPARE(head.title, QStringLiteral("Renamed"));

    // A target that cannot be written leaves nothing half-done.
    const QString blocked = env.folder() + QStringLiteral("Blocked.zr");
    // A folder at the target path makes writing the file fail.
    QDir().mkpath(blocked);
    writeFile(stray);
    QVERIFY(!env.file.saveToFile(env.folder(), blocked, false, false));
    QVERIFY(QFileInfo(blocked).isDir());
    QVERIFY(QFileInfo::exists(stray));
}

void tst_FileFormat::saveHonoursKeepUnusedFiles_data()
{
    QTest::addColumn<bool>("keepUnusedFiles");
    QTest::newRow("keep") << true;
    QTest::newRow("clean up") << false;
}

// Both save and saveToFile remove the unreferenced picture only when keepUnusedFiles is false; the
// referenced one stays either way.
void tst_FileFormat::saveHonoursKeepUnusedFiles()
{
    QFETCH(bool, keepUnusedFiles);
    Env env;
    fill(env.file, sample());
    // Saved once beforehand, so the picture folder exists before the files are placed.
    QVERIFY(env.file.saveToFile(env.folder(), env.path(), false, true));
    const QString stray = env.folder() + QStringLiteral("Coins/img000000ff.jpg");
    const QString used = env.folder() + QStringLiteral("Coins/img00000011.jpg");
    writeFile(stray);
    writeFile(used);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QDataStream out(&buffer);
    QVERIFY(env.file.save(out, env.folder(), env.path(), false, keepUnusedFiles));
    QCOMPARE(QFileInfo::exists(stray), keepUnusedFiles);
    QVERIFY(QFileInfo::exists(used));

    // Writing to the file itself follows the same flag.
    writeFile(stray);
    QVERIFY(env.file.saveToFile(env.folder(), env.path(), false, keepUnusedFiles));
    QCOMPARE(QFileInfo::exists(stray), keepUnusedFiles);
}

void tst_FileFormat::updateDBKeepsReferencedPictures_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("kept");
    QTest::newRow("no reference") << QString() << false;
    QTest::newRow("item image list") << QStringLiteral("item") << true;
    QTest::newRow("person") << QStringLiteral("person") << true;
    QTest::newRow("default-values item") << QStringLiteral("template") << true;
    QTest::newRow("icon value") << QStringLiteral("icon") << true;
}

// updateDB keeps a picture only while something references it: an item's image list, a person, the
// default-values line or an icon value. The keeper item holds id 3, so the collection always
// references some picture.
void tst_FileFormat::updateDBKeepsReferencedPictures()
{
    QFETCH(QString, holder);
    QFETCH(bool, kept);
    Env env;
    Fixture::Collection c;
    c.fields << field(6, QStringLiteral("Images"), QStringLiteral("images"))
             << field(11, QStringLiteral("Icon"), QStringLiteral("icon"));
    // The default-values line has no pictures and an icon id of 0 unless the row makes it the
    // holder.
    c.templateLine.values = {QVariantList(), QVariantList{0, 0}};
    Fixture::Line keeper;
    keeper.values = QVariantList{oneImage(3, QStringLiteral("other")), QVariantList{0, 0}};
    c.items << keeper;
    Fixture::Line line;
    line.values = QVariantList{QVariantList(), QVariantList{0, 0}};
    if (holder == QLatin1String("item"))
        line.values[0] = oneImage(16, QStringLiteral("x"));
    if (holder == QLatin1String("template"))
        c.templateLine.values[0] = oneImage(16, QStringLiteral("x"));
    if (holder == QLatin1String("icon"))
        line.values[1] = QVariantList{16, 0};
    c.items << line;
    fill(env.file, c);
    if (holder == QLatin1String("person")) {
        CDataFile::sPersonInfo person;
        idNameImg ref;
        ref.id = 16;
        person.images.images << ref;
        env.file.doc.persons << person;
    }
    // Saved with keepUnusedFiles true, so only updateDB decides what goes.
    QVERIFY(env.file.saveToFile(env.folder(), env.path(), false, true));
    // Id 16 is 0x10, hence img00000010.jpg.
    const QString picture = env.folder() + QStringLiteral("Coins/img00000010.jpg");
    const QString foreign = env.folder() + QStringLiteral("Coins/img-holiday.jpg");
    const QString other = env.folder() + QStringLiteral("Coins/img00000003.jpg");
    writeFile(picture);
    writeFile(foreign);
    writeFile(other);
    env.file.updateDB();
    QCOMPARE(QFileInfo::exists(picture), kept);
    QVERIFY2(QFileInfo::exists(foreign), "files the store did not name are not ours to remove");
    QVERIFY(QFileInfo::exists(other));
}

// Cache thumbnails are named ij, a 32-digit digest and 16 hex digits ending in the picture id.
// updateDB keeps those of pictures used by items and removes the rest, other prefixes included.
// Files not named like thumbnails stay.
void tst_FileFormat::updateDBCleansThumbnailCache()
{
    Env env;
    Fixture::Collection c;
    c.fields << field(6, QStringLiteral("Images"), QStringLiteral("images"));
    c.templateLine.values = lineOf(oneImage(5, QStringLiteral("t")));
    c.items << Fixture::Line{utc(2020, 1, 1, 0, 0, 0), 1, lineOf(oneImage(16, QStringLiteral("x")))};
    fill(env.file, c);
    CDataFile::sPersonInfo person;
    idNameImg ref;
    ref.id = 7;
    person.images.images << ref;
    env.file.doc.persons << person;
    QVERIFY(env.file.saveToFile(env.folder(), env.path(), false, true));
    const QString cache = env.storage.settings.cacheFolder;
    QVERIFY(cache.startsWith(env.settings.dataFolder));
    const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString used = cache + QStringLiteral("ij") + digest + QStringLiteral("0000000000000010");
    // ffffffff before 00000010 still ends in id 16, and the file is kept.
    const QString usedHigh = cache + QStringLiteral("ij") + digest + QStringLiteral("ffffffff00000010");
    const QString unused = cache + QStringLiteral("ij") + digest + QStringLiteral("0000000000000011");
    // Pictures 7 and 5 are referenced by a person and by the default-values line, yet their
    // thumbnails are removed.
    const QString person7 = cache + QStringLiteral("ij") + digest + QStringLiteral("0000000000000007");
    const QString template5 = cache + QStringLiteral("ij") + digest + QStringLiteral("0000000000000005");
    // The it prefix is removed too.
    const QString legacy = cache + QStringLiteral("it") + digest + QStringLiteral("0000000000000010");
    const QString notThumb = cache + QStringLiteral("readme.txt");
    for (const QString& p : {used, usedHigh, unused, person7, template5, legacy, notThumb})
        writeFile(p);
    env.file.updateDB();
    QVERIFY(QFileInfo::exists(used));
    QVERIFY(QFileInfo::exists(usedHigh));
    QVERIFY(!QFileInfo::exists(unused));
    QVERIFY(!QFileInfo::exists(person7));
    QVERIFY(!QFileInfo::exists(template5));
    QVERIFY(!QFileInfo::exists(legacy));
    QVERIFY(QFileInfo::exists(notThumb));
}

void tst_FileFormat::thumbnailsMadeBeforeAreReused()
{
    // Local time differs from UTC here, in summer by one hour more: the digest must not follow it.
    const QByteArray zone = qgetenv("TZ");
    // Set before Env is built, so everything the test creates sees this zone; the old value is
    // restored at the end.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    Env env;
    Fixture::Collection c;
    c.fields << field(6, QStringLiteral("Images"), QStringLiteral("images"))
             << field(11, QStringLiteral("Thumbnail"), QStringLiteral("icon"));
    c.templateLine.values = {QVariantList(), QVariantList{0, 0}};
    // Ids 16, 17 and 300 give img00000010.jpg, img00000011.jpg and img0000012c.jpg.
    const QList<int> ids{16, 17, 300};
    for (int id : ids)
        c.items << Fixture::Line{utc(2020, 1, 1, 0, 0, 0), id, {oneImage(id, QStringLiteral("p")), QVariantList{id, 0}}};
    fill(env.file, c);
    QVERIFY(env.file.saveToFile(env.folder(), env.path(), false, true));
    const QString images = env.folder() + QStringLiteral("Coins/");
    const QString cache = env.storage.settings.cacheFolder;
    // A winter time, a summer time with 750 milliseconds, and a time in 1999 shortly after the
    // spring clock change.
    const QList<QDateTime> times{utc(2021, 1, 15, 12, 0, 0), utc(2021, 7, 15, 23, 30, 0, 750),
                                 utc(1999, 3, 28, 1, 30, 0)};
    QStringList made;
    for (int i = 0; i < ids.size(); ++i) {
        const QString picture = images + QStringLiteral("img%1.jpg").arg(ids[i], 8, 16, QLatin1Char('0'));
        writeFile(picture, "not decoded while loading");
        QFile f(picture);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(times[i], QFileDevice::FileModificationTime));
        f.close();
        // The name as the program wrote it before: the modification time read through QFileInfo,
        // which goes by local time.
        const quint32 stamp = quint32(QFileInfo(picture).lastModified().toSecsSinceEpoch());
        // The digest is the hex MD5 of the cache folder followed by the stamp in seconds; the name
        // ends with the id in 16 hex digits.
        const QByteArray digest =
            QCryptographicHash::hash((cache + QString::number(stamp)).toUtf8(), QCryptographicHash::Md5).toHex();
        made << cache + QStringLiteral("ij") + QString::fromLatin1(digest)
                    + QStringLiteral("%1").arg(ids[i], 16, 16, QLatin1Char('0'));
        writeFile(made.last(), "made before");
    }
    // A thumbnail for id 16 whose digest no picture gives; loading must remove it.
    writeFile(cache + QStringLiteral("ij0123456789abcdef0123456789abcdef0000000000000010"), "stale");

    QFile file(env.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    // Only the file name is passed as the path.
    QCOMPARE(env.file.load(in, env.folder(), QStringLiteral("Coins.zr"), nullptr), int(CDataFile::LOAD_OK));

    QStringList left = QDir(cache).entryList(QDir::Files);
    QStringList expected;
    for (const QString& path : qAsConst(made))
        expected << QFileInfo(path).fileName();
    left.sort();
    expected.sort();
    QCOMPARE(left, expected); // the stale one went, nothing was made
    for (int i = 0; i < made.size(); ++i) {
        QFile thumb(made[i]);
        QVERIFY(thumb.open(QIODevice::ReadOnly));
        QCOMPARE(thumb.readAll(), QByteArray("made before")); // not made again
        // The store records the name made before for each row, not a new one.
        QCOMPARE(env.storage.thumbNames.values(i), QList<QString>{made[i]});
    }
    // Restores the time zone, unsetting it when it was not set before.
    qputenv("TZ", zone);
    if (zone.isEmpty())
        qunsetenv("TZ");
    ::tzset();
}

void tst_FileFormat::saveWithoutFolderRemovesNoPictures()
{
    // The store still serves another collection whose pictures this one does not know.
    Env env;
    // Saved once with a folder, so the store has a picture folder to hold another collection's
    // picture.
    QVERIFY(env.file.saveToFile(env.folder(), env.path(), false, true));
    const QString other = env.storage.settings.imagesFolder + QStringLiteral("img00000001.jpg");
    writeFile(other);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QDataStream out(&buffer);
    // An empty folder must keep saving from removing pictures, even with keepUnusedFiles false.
    QVERIFY(env.file.save(out, QString(), QStringLiteral("Loose.zr"), false, false));
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(env.file.saveToFile(QString(), env.path(), false, false));
    QVERIFY(QFileInfo::exists(other));
}

void tst_FileFormat::headPreview_data()
{
    // Reads the head from a file or from bytes, with or without a default picture; version 536 is
    // refused and version 511 read.
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("fromBytes");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<bool>("expected");
    QTest::newRow("file") << 535 << false << true << true;
    QTest::newRow("bytes") << 535 << true << true << true;
    QTest::newRow("no default picture") << 535 << false << false << true;
    QTest::newRow("old file") << 511 << false << true << true;
    QTest::newRow("version 536") << 536 << false << true << false;
    QTest::newRow("version 536 in bytes") << 536 << true << true << false;
}

void tst_FileFormat::headPreview()
{
    QFETCH(int, version);
    QFETCH(bool, fromBytes);
    QFETCH(bool, withDefault);
    QFETCH(bool, expected);
    Env env;
    Fixture::Collection c = sample();
    c.passwordFlag = 1;
    c.password = QStringLiteral("enciphered");
    const QByteArray bytes = Fixture::write(c, version);
    const QString path = env.path();
    writeFile(path, bytes);
    const QString defaultPicture = env.folders.path(QStringLiteral("default.png"));
    // A 5 x 4 picture the head reader returns when the collection has none of its own.
    QVERIFY(testPicture(5, 4).save(defaultPicture));

    CDataFile::sDBFile head;
    QCOMPARE(CDataFile::loadDBPreview(path, head, withDefault ? defaultPicture : QString(),
                                      fromBytes ? &bytes : nullptr),
             expected);
    // The file time is filled in even when the head is refused.
    QCOMPARE(head.fileTime, QFileInfo(path).lastModified());
    if (!expected) {
        QVERIFY(head.title.isEmpty());
        return;
    }
    QCOMPARE(head.filePath, path);
    QCOMPARE(head.title, c.title);
    QCOMPARE(head.uniqueId, c.uniqueId);
    // The password flag and text come back as stored.
    QCOMPARE(head.passwordFlag, 1);
    QCOMPARE(head.password, c.password);
    QCOMPARE(head.typeId, c.typeId);
    QCOMPARE(head.itemCount, 2);
    QCOMPARE(head.picture.isNull(), !withDefault);
    if (withDefault)
        QCOMPARE(head.picture.size(), QSize(5, 4));

    CDataFile::sDBFile missing;
    // A missing file gives false.
    QVERIFY(!CDataFile::loadDBPreview(env.path(QStringLiteral("missing.zr")), missing, QString(), nullptr));
}

// An instance built with true and without storage or settings reads head members such as title,
// pictures per item and options. It reads no fields or items, sets no file name and leaves the
// store alone.
void tst_FileFormat::previewOnlyInstanceReadsHeadOnly()
{
    Env env;
    const QString imagesFolder = env.storage.settings.imagesFolder;
    CDataFile preview(nullptr, nullptr, true);
    QCOMPARE(loadBytes(preview, Fixture::write(sample(), 535), env.folder(), env.path()), int(CDataFile::LOAD_OK));
    QCOMPARE(preview.doc.title, sample().title);
    QCOMPARE(int(preview.doc.imagesPerItem), 2);
    QCOMPARE(preview.doc.options, sample().options);
    QVERIFY(preview.doc.fields.isEmpty());
    QVERIFY(preview.doc.items.isEmpty());
    QVERIFY(preview.fileName.isEmpty());
    QCOMPARE(env.storage.settings.imagesFolder, imagesFolder);
}

// 500 items load under a progress dialog; the values shown must never go down, must end at 98, and
// may include no more than 90 values of 10 or more.
void tst_FileFormat::progressRunsFromTenToNinetyEight()
{
    Env env;
    Fixture::Collection c;
    c.fields << field(1, QStringLiteral("N"), QStringLiteral("n"));
    c.templateLine.values = {0};
    for (int i = 0; i < 500; ++i)
        c.items << Fixture::Line{utc(2020, 1, 1, 0, 0, 0), i + 1, {i}};
    CProgressDialog progress(QStringLiteral("Loading"), QString(), 0, 100);
    QList<int> shown;
    // valueChanged fires only when the value changes, so each entry is a new step.
    connect(progress.bar, &QProgressBar::valueChanged, this, [&shown](int v) { shown << v; });
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535), env.folder(), env.path(), &progress),
             int(CDataFile::LOAD_OK));
    QVERIFY(!shown.isEmpty());
    const int itemSteps = int(std::count_if(shown.begin(), shown.end(), [](int v) { return v >= 10; }));
    QVERIFY2(itemSteps <= 90, qPrintable(QString::number(itemSteps)));
    QCOMPARE(shown.last(), 98);
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
}

// A unique id made of parent-folder steps must not lead the cache folder out of its fixed
// subfolder of the data folder.
void tst_FileFormat::hostileUniqueIdStaysInsideDataFolder()
{
    Env env;
    Fixture::Collection c = sample();
    c.uniqueId = QStringLiteral("../../../victim/");
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535), env.folder(), env.path()), int(CDataFile::LOAD_OK));
    // Both paths go through cleanPath, so .. steps cannot hide.
    const QString cache = QDir::cleanPath(env.storage.settings.cacheFolder);
    const QString base = QDir::cleanPath(env.settings.dataFolder + QStringLiteral("/VarnelZR"));
    QVERIFY2(cache.startsWith(base + QLatin1Char('/')), qPrintable(cache));
    QVERIFY(!cache.contains(QStringLiteral("victim")));
}

void tst_FileFormat::nanBitPatternsFromFilesAreHarmless()
{
    // Found by fuzzing: a NaN with all bits set reached the script engine, which took it for a
    // pointer when the formulas of the item were evaluated.
    Env env;
    Fixture::Collection c;
    c.fields << field(0, QStringLiteral("Price"), QStringLiteral("price"))
             << field(14, QStringLiteral("Total"), QStringLiteral("total"))
             << field(15, QStringLiteral("Place"), QStringLiteral("place"));
    c.fields[1].values = QStringList{QStringLiteral("f_price * 2")};
    double odd = 0;
    // All exponent bits set and a non-zero mantissa make these bits a NaN, here with the sign bit
    // set.
    const quint64 bits = 0xFFFFFFFF00000000ull;
    std::memcpy(&odd, &bits, sizeof odd);
    Fixture::Line line;
    line.lastChange = utc(2020, 1, 1, 0, 0, 0);
    // The NaN goes into a number, a formula result and both coordinates of a place.
    line.values = QVariantList{odd, QVariantList{odd, QString(), QString(), 0, QString()}, QVariantList{odd, odd}};
    c.templateLine = line;
    c.items << line << line;
    QCOMPARE(loadBytes(env.file, Fixture::write(c, 535)), int(CDataFile::LOAD_OK));
    for (CDataFile::slinedata* item : qAsConst(env.file.doc.items)) {
        // Loading succeeds, and the values still read as NaN.
        QVERIFY(std::isnan(*static_cast<double*>(item->values.at(0))));
        QVERIFY(std::isnan(static_cast<CDataFile::SDTLocation*>(item->values.at(2))->latitude));
    }
}

namespace {

// One value as a reader left it, in words: what tells two reads apart.
QString describeDateTime(const QDateTime& t)
{
    // Encodes validity, nullness, time spec, Julian day, milliseconds of the day and epoch
    // milliseconds, with - and -2 standing for a null date and a null time.
    return QStringLiteral("t%1/%2/%3/%4/%5/%6")
        .arg(t.isValid())
        .arg(t.isNull())
        .arg(int(t.timeSpec()))
        .arg(t.date().isNull() ? QStringLiteral("-") : QString::number(t.date().toJulianDay()))
        .arg(t.time().isNull() ? -2 : t.time().msecsSinceStartOfDay())
        .arg(t.isValid() ? t.toMSecsSinceEpoch() : 0);
}

// The QDataStream form ignores the pool, so readSchema runs unchanged on both readers.
void readPooled(QDataStream& in, QString& value, BoundedStream::TextPool&)
{
    in >> value;
}

// The block reader reads the text through the pool, which may hand back a shared copy.
void readPooled(BoundedStream::BlockReader& in, QString& value, BoundedStream::TextPool& pool)
{
    in.readText(value, pool);
}

// Reads `schema` (s text, p text through a pool, t date-time, i 32-bit, q 64-bit, d double, b 8-bit)
// up to the first failure, then says what was read and where the stream stands.
template <class Reader>
QStringList readSchema(Reader& in, const QByteArray& schema, QDataStream::Status (*status)(Reader&))
{
    // Each value starts from a known placeholder, old or 7, so a reader that leaves its target
    // untouched on failure shows up against one that clears it.
    QStringList out;
    BoundedStream::TextPool pool;
    for (char kind : schema) {
        switch (kind) {
        case 's':
        case 'p': {
            QString v = QStringLiteral("old");
            if (kind == 'p')
                readPooled(in, v, pool);
            else
                in >> v;
            // A null text is recorded apart from an empty one; other texts as their first 40
            // characters followed by their length.
            out << (v.isNull() ? QStringLiteral("s-null") : QStringLiteral("s:") + v.left(40) + QString::number(v.size()));
            break;
        }
        case 't': {
            QDateTime v;
            in >> v;
            out << describeDateTime(v);
            break;
        }
        case 'i': {
            qint32 v = 7;
            in >> v;
            out << QStringLiteral("i%1").arg(v);
            break;
        }
        case 'q': {
            qint64 v = 7;
            in >> v;
            out << QStringLiteral("q%1").arg(v);
            break;
        }
        case 'd': {
            double v = 7;
            in >> v;
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            out << QStringLiteral("d%1").arg(bits, 16, 16, QLatin1Char('0'));
            break;
        }
        case 'b': {
            qint8 v = 7;
            in >> v;
            out << QStringLiteral("b%1").arg(v);
            break;
        }
        }
        // Stops at the first read that leaves the stream not Ok, so both readers are compared up
        // to the same failure.
        if (status(in) != QDataStream::Ok)
            break;
    }
    out << QStringLiteral("status %1").arg(int(status(in)));
    return out;
}

QDataStream::Status qtStatus(QDataStream& s)
{
    return s.status();
}

QDataStream::Status blockStatus(BoundedStream::BlockReader& s)
{
    return s.status();
}

QByteArray bigEndian(quint32 v)
{
    // Four bytes, most significant first: 3 becomes 00 00 00 03.
    QByteArray out(4, 0);
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (24 - 8 * i));
    return out;
}

QByteArray dateTimeBytes(quint32 day, quint32 ms, qint8 kind)
{
    // A date-time as QDataStream version Qt_4_8 lays it out: Julian day, milliseconds of the day
    // and a one-byte time spec.
    return bigEndian(day) + bigEndian(ms) + QByteArray(1, char(kind));
}

} // namespace

void tst_FileFormat::blockReaderReadsAsDataStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("schema");

    QByteArray values;
    {
        QDataStream out(&values, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        // A null text, an empty text and a text with a character outside the basic plane, then
        // numbers and date-times in several specs.
        out << QString() << QString(QLatin1String("")) << QStringLiteral("Zürich Ørsted 𝄞") << qint32(-5)
            << qint64(-1234567890123LL) << 3.25 << qint8(-3) << QDateTime(QDate(2020, 2, 29), QTime(23, 59, 58, 7), Qt::UTC)
            << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime) << QDateTime()
            << QDateTime(QDate(2001, 5, 6), QTime(1, 2), Qt::OffsetFromUTC, 3600);
    }
    QTest::newRow("values") << values << QByteArray("sssiqdbtttt");
    // The null and the empty text take 4 bytes each, and the third text's length ends at byte 12,
    // so a cut at 30 leaves 18 of its bytes.
    QTest::newRow("cut in a text") << values.left(30) << QByteArray("sssiqdbtttt");
    // Cuts 5 bytes off the last date-time.
    QTest::newRow("cut in a date-time") << values.left(values.size() - 5) << QByteArray("sssiqdbtttt");
    // A text length of 3 bytes is odd, while UTF-16 texts take an even number of bytes.
    QTest::newRow("odd text length") << bigEndian(3) + QByteArray("abcdef") << QByteArray("si");
    QTest::newRow("text longer than the rest") << bigEndian(400) + QByteArray(40, 'a') << QByteArray("s");
    // 0xfffffffe lies just below 0xffffffff, the length QDataStream writes for a null text.
    QTest::newRow("huge text length") << bigEndian(0xfffffffeu) + QByteArray(8, 'a') << QByteArray("s");
    QByteArray kinds;
    // Spec bytes from -1 to 5 and -100, including values no Qt time spec has.
    for (qint8 kind : {qint8(-1), qint8(0), qint8(1), qint8(2), qint8(3), qint8(4), qint8(5), qint8(-100)})
        kinds += dateTimeBytes(2458850, 3600000, kind);
    QTest::newRow("every kind of time") << kinds << QByteArray("tttttttt");
    // 90000000 milliseconds exceed the 86400000 in one day, and 0xffffffff is neither a usable day
    // nor a time.
    QTest::newRow("odd date-times") << dateTimeBytes(0, 5, 2) + dateTimeBytes(2458850, 0xffffffffu, 2)
                                           + dateTimeBytes(2458850, 90000000, 2) + dateTimeBytes(0, 0xffffffffu, 0)
                                           + dateTimeBytes(0xffffffffu, 1, 2)
                                    << QByteArray("ttttt");

    // Texts across the reader's blocks, and one longer than a block.
    QByteArray many;
    QByteArray manySchema;
    {
        QDataStream out(&many, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        for (int i = 0; i < 40000; ++i) {
            out << QStringLiteral("text %1 ").arg(i).repeated(1 + i % 5) << qint32(i);
            manySchema += "si";
        }
        // 700000 characters take 1400000 bytes.
        out << QString(700000, QLatin1Char('x')) << qint64(42);
        manySchema += "sq";
    }
    QTest::newRow("across blocks") << many << manySchema;
    // Nine bytes short removes the last qint64 and one byte of the long text, so the cut falls
    // inside that text.
    QTest::newRow("across blocks, cut") << many.left(many.size() - 9) << manySchema;

    // Texts through a pool: repeated ones across blocks, neighbours that differ in one character
    // or only in length, the longest shared and the first not shared, texts outside the basic
    // plane; then a run of unique texts that makes the pool stop sharing, and repeats after it.
    QByteArray pooled;
    QByteArray pooledSchema;
    {
        QDataStream out(&pooled, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        const QStringList values = {QStringLiteral("Zürich"), QStringLiteral("Zürick"), QStringLiteral("Zürich "),
                                    QStringLiteral("Łódź 𝄞"), QString(48, QLatin1Char('m')),
                                    QString(49, QLatin1Char('m')), QString(), QString(QLatin1String(""))};
        for (int i = 0; i < 30000; ++i) {
            // Every third entry comes from the list and the others from 301 repeating texts, each
            // followed by one byte.
            out << (i % 3 == 0 ? values.at(i % values.size()) : QStringLiteral("value %1").arg(i % 301)) << qint8(1);
            pooledSchema += "pb";
        }
        for (int i = 0; i < 20000; ++i) {
            // Unique codes alternate with the repeating texts.
            out << QStringLiteral("code %1").arg(i) << QStringLiteral("value %1").arg(i % 301);
            pooledSchema += "pp";
        }
    }
    QTest::newRow("through a pool") << pooled << pooledSchema;
    QTest::newRow("through a pool, cut") << pooled.left(pooled.size() - 7) << pooledSchema;
    // The second text's odd length makes it fail after a good pooled text.
    QTest::newRow("through a pool, odd length") << bigEndian(4) + QByteArray("abcd") + bigEndian(3) + QByteArray("abcdef")
                                                << QByteArray("ppi");
}

void tst_FileFormat::textPoolSharesEqualTexts()
{
    // 100 texts over and over, one too long to share, then unique texts until the pool gives up.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        for (int i = 0; i < 3000; ++i)
            out << QStringLiteral("category %1").arg(i % 100);
        out << QString(60, QLatin1Char('x')) << QString(60, QLatin1Char('x'));
        for (int i = 0; i < 100000; ++i)
            out << QStringLiteral("code %1").arg(i);
        out << QStringLiteral("code 7");
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    BoundedStream::BlockReader in(stream);
    BoundedStream::TextPool pool;

    // The first read of each category text is kept; every later read must share its data.
    QVector<QString> first(100);
    for (int i = 0; i < 3000; ++i) {
        QString text;
        in.readText(text, pool);
        QCOMPARE(text, QStringLiteral("category %1").arg(i % 100));
        if (i < 100)
            first[i] = text;
        else
            QVERIFY2(text.isSharedWith(first.at(i % 100)), qPrintable(text));
    }
    QString longA;
    QString longB;
    in.readText(longA, pool);
    in.readText(longB, pool);
    QCOMPARE(longA, longB);
    // Equal but separate: the long texts are not pooled.
    QVERIFY(!longA.isSharedWith(longB));

    QString seventh;
    for (int i = 0; i < 100000; ++i) {
        QString text;
        in.readText(text, pool);
        if (i == 7)
            seventh = text;
    }
    QString again;
    in.readText(again, pool);
    QCOMPARE(again, seventh);
    // After 100000 unique texts the pool no longer shares, so code 7 read again is a separate
    // copy.
    QVERIFY(!again.isSharedWith(seventh));
    // Stopping to share is no failure; the stream stays Ok.
    QCOMPARE(in.status(), QDataStream::Ok);
}

// Reads the same bytes with QDataStream and with a BlockReader over a second stream, then compares
// every value, the final status and, when reading succeeded, the position.
void tst_FileFormat::blockReaderReadsAsDataStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, schema);

    QBuffer qtBuffer(&bytes);
    qtBuffer.open(QIODevice::ReadOnly);
    QDataStream qt(&qtBuffer);
    qt.setVersion(QDataStream::Qt_4_8);
    const QStringList expected = readSchema(qt, schema, qtStatus);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    // A seekable buffer is accepted.
    QVERIFY(BoundedStream::BlockReader::usable(stream));
    QStringList actual;
    {
        // Scoped, so the reader is done with the stream before its status and position are
        // checked.
        BoundedStream::BlockReader block(stream);
        actual = readSchema(block, schema, blockStatus);
    }
    QCOMPARE(actual, expected);
    // The stream carries on where the reader stopped, with its verdict.
    QCOMPARE(stream.status(), qt.status());
    if (qt.status() == QDataStream::Ok)
        QCOMPARE(buffer.pos(), qtBuffer.pos());
}

// A device that cannot seek: its items are read one by one through QDataStream itself, the reading
// the others are held against.
class OneWayDevice : public QIODevice
{
public:
    explicit OneWayDevice(const QByteArray& data) : m_data(data) { open(QIODevice::ReadOnly); }
    // Sequential, so the loader cannot seek and reads the items one by one.
    bool isSequential() const override { return true; }
    // Adds what QIODevice has buffered to what is left, so readers see the true remaining size.
    qint64 bytesAvailable() const override { return m_data.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 most) override
    {
        // Copies at most what is left, and returns 0 at the end.
        const qint64 n = qMin(most, qint64(m_data.size()) - m_at);
        std::memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

// Enough items to be read on threads, every kind of value in the shapes it takes: null, empty,
// repeated and long texts, lists of none to several entries, a formula that depends on the item's
// place.
Fixture::Collection manyItems(int count)
{
    Fixture::Collection c = sample();
    c.items.clear();
    const QStringList metals = {QStringLiteral("gold"), QStringLiteral("silver"), QStringLiteral("copper")};
    for (int i = 0; i < count; ++i) {
        QVariantList images;
        // 0 to 3 pictures per item, with ids i * 4 + k that no other item repeats.
        for (int k = 0; k < i % 4; ++k)
            images << QVariant(QVariantList{i * 4 + k, QStringLiteral("p%1").arg(k)});
        QVariantList tags;
        for (int k = 0; k < i % 3; ++k)
            tags << (i + k) % 3;
        QStringList authors;
        for (int k = 0; k < i % 3; ++k)
            authors << QStringLiteral("Author %1").arg((i + k) % 40);
        // Countries cycle through null, empty, a long run of one repeated character and 30
        // repeating names.
        const QString country = i % 9 == 0   ? QString()
                                : i % 9 == 1 ? QString(QLatin1String(""))
                                : i % 9 == 2 ? QString(60 + i % 50, QChar(0x4e00 + i % 80))
                                             : QStringLiteral("Country %1").arg(i % 30);
        Fixture::Line l;
        l.lastChange = utc(2020, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 1000);
        l.staticId = 1000000 + i;
        // The formula item_id * 2 is expected to give 2 * k for the item at index k.
        l.values = QVariantList{i * 0.25,
                                i,
                                2000 * 65536 + 256 + 1 + i % 28,
                                country,
                                QStringLiteral("notes of item %1\n").arg(i) + QString(i % 300, QLatin1Char('x')),
                                QVariant(),
                                images,
                                metals.at(i % 3),
                                metals.at((i + 1) % 3),
                                tags,
                                i % 6,
                                QVariantList{i, qint64(i) * 3},
                                -i,
                                authors,
                                QVariantList{0.0, QString(), QStringLiteral("item_id * 2"), i, QString()},
                                QVariantList{i * 0.001, i * -0.002},
                                i % 86400};
        c.items << l;
    }
    return c;
}

void tst_FileFormat::manyItemsReadOnThreadsAsOneByOne_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("runItems"); // 0: as many as the count gives
    QTest::newRow("from memory") << 535 << false << 0;
    QTest::newRow("from a file") << 535 << true << 0;
    QTest::newRow("pictures without names") << 533 << true << 0;
    // Version 530 stores no change times, so those are not compared.
    QTest::newRow("items without change times") << 530 << false << 0;
    // Runs of seven items: hundreds of runs in many batches, the last run short.
    QTest::newRow("many batches, from a file") << 535 << true << 7;
    // 3000 items in runs of 7 make 428 full runs and a last run of 4.
    QTest::newRow("many batches, from memory") << 535 << false << 7;
}

void tst_FileFormat::manyItemsReadOnThreadsAsOneByOne()
{
    QFETCH(int, version);
    QFETCH(bool, fromFile);
    QFETCH(int, runItems);
    // Restores the static threadRunItems when the test ends, so other tests get the default.
    const QScopedValueRollback<int> runs(CDataFile::threadRunItems, runItems);
    Env env;
    const int count = 3000;
    const QByteArray bytes = Fixture::write(manyItems(count), version);

    CDataFile plain(&env.storage, &env.settings, false);
    {
        OneWayDevice device(bytes);
        QDataStream stream(&device);
        stream.setVersion(QDataStream::Qt_4_8);
        QCOMPARE(plain.load(stream, env.folder(), env.path(), nullptr), int(CDataFile::LOAD_OK));
    }
    // The thumbnails each row shows, named after its pictures.
    const CItemThumbNames thumbnails = env.storage.thumbNames;
    // Three items in four hold pictures, so more than half the rows have thumbnail names.
    QVERIFY(thumbnails.size() > count / 2);
    CDataFile threaded(&env.storage, &env.settings, false);
    // The threaded reader is tried on a file and on a buffer, both seekable.
    if (fromFile) {
        writeFile(env.path(), bytes);
        QFile file(env.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_8);
        QCOMPARE(threaded.load(stream, env.folder(), env.path(), nullptr), int(CDataFile::LOAD_OK));
    } else {
        QCOMPARE(loadBytes(threaded, bytes, env.folder(), env.path()), int(CDataFile::LOAD_OK));
    }

    // The sequential device keeps reading one by one, while the seekable ones use threads.
    QVERIFY(!plain.itemsReadOnThreads());
    QVERIFY(threaded.itemsReadOnThreads());
    const CDataFile::sdoc& a = plain.doc;
    const CDataFile::sdoc& b = threaded.doc;
    QCOMPARE(b.items.size(), count);
    QCOMPARE(a.items.size(), count);
    for (int k = 0; k < count; ++k) {
        const CDataFile::slinedata* x = a.items.at(k);
        const CDataFile::slinedata* y = b.items.at(k);
        QCOMPARE(y->number, x->number);
        QCOMPARE(y->staticId, x->staticId);
        if (version >= 531)
            QCOMPARE(y->lastChange, x->lastChange);
        for (int i = 0; i < a.fields.size(); ++i) {
            const int type = a.fields.at(i).type;
            QVERIFY2(valueOf(type, y->values.at(i)) == valueOf(type, x->values.at(i)),
                     qPrintable(QStringLiteral("item %1, field %2 of type %3").arg(k).arg(i).arg(type)));
        }
        // The formulas ran, in item order.
        QCOMPARE(static_cast<CDataFile::SDTFormula*>(y->values.at(14))->result, 2.0 * k);
    }
    // Both readers number the items the same way.
    QCOMPARE(b.nextItemNumber, a.nextItemNumber);
    // The thumbnail names come out the same, so threads feed the store as one-by-one reading does.
    QVERIFY(env.storage.thumbNames == thumbnails);
    // What follows the items was read from where they end.
    QCOMPARE(filterTexts(b.filters), filterTexts(a.filters));
    QCOMPARE(b.format.dateFormat, a.format.dateFormat);
    QCOMPARE(b.sortState, a.sortState);
    QCOMPARE(b.categoryField, a.categoryField);
}

// A large collection's items are turned into bytes on threads, a batch ahead of the write: the file
// holds the bytes one item after another would have given, in item order, across batches.
void tst_FileFormat::manyItemsSavedOnThreadsAsOneByOne()
{
    Env env;
    const int count = 20000; // more than one batch
    CDataFile df(&env.storage, &env.settings, false);
    QCOMPARE(loadBytes(df, Fixture::write(manyItems(count), 535), env.folder(), env.path()), int(CDataFile::LOAD_OK));
    QByteArray oneByOne;
    {
        QDataStream out(&oneByOne, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        for (CDataFile::slinedata* item : qAsConst(df.doc.items))
            df.saveDataLine(out, item);
    }
    QByteArray saved;
    {
        QDataStream out(&saved, QIODevice::WriteOnly);
        QVERIFY(df.save(out, env.folder(), env.path(), false, true));
    }
    // Those bytes must appear in the file unbroken and in item order.
    QVERIFY(saved.contains(oneByOne));
    CDataFile reread(&env.storage, &env.settings, false);
    QCOMPARE(loadBytes(reread, saved, env.folder(), env.path()), int(CDataFile::LOAD_OK));
    QCOMPARE(reread.doc.items.size(), count);
    // The last item keeps its number after reading the file again.
    QCOMPARE(reread.doc.items.last()->number, df.doc.items.last()->number);
}

void tst_FileFormat::damageAmongManyItemsIsFound_data()
{
    QTest::addColumn<bool>("cutShort");      // the file ends two thirds in, among the items
    QTest::addColumn<quint32>("textLength"); // stored in place of one text's length, 0 none
    QTest::addColumn<int>("runItems");       // 0: as many as the count gives
    QTest::newRow("cut short") << true << 0u << 0;
    QTest::newRow("odd text length") << false << 41u << 0;
    QTest::newRow("text beyond the end") << false << 0x7ffffff0u << 0;
    // Found in a later batch of runs, while readers wait for the walk.
    QTest::newRow("cut short, many batches") << true << 0u << 7;
    QTest::newRow("odd text length, many batches") << false << 41u << 7;
}

// Damage among 3000 items must fail the whole load, leave no item or field and report no threaded
// reading.
void tst_FileFormat::damageAmongManyItemsIsFound()
{
    QFETCH(bool, cutShort);
    QFETCH(quint32, textLength);
    QFETCH(int, runItems);
    const QScopedValueRollback<int> runs(CDataFile::threadRunItems, runItems);
    Env env;
    QByteArray bytes = Fixture::write(manyItems(3000), 535);
    // Two thirds of the way in falls among the items.
    if (cutShort)
        bytes.truncate(bytes.size() * 2 / 3);
    if (textLength != 0) {
        // The notes of item 2345 locate one text; its length prefix is the 4 bytes before it.
        const QString notes = QStringLiteral("notes of item 2345\n");
        const QByteArray utf16(reinterpret_cast<const char*>(notes.utf16()), notes.size() * 2);
        QByteArray bigEndian(utf16.size(), Qt::Uninitialized);
        // QDataStream stores UTF-16 big-endian, so the two bytes of each unit are swapped to
        // match.
        for (int i = 0; i < utf16.size(); i += 2) {
            bigEndian[i] = utf16[i + 1];
            bigEndian[i + 1] = utf16[i];
        }
        const int at = bytes.indexOf(bigEndian);
        QVERIFY(at > 4);
        // Replaces the length with the row's value: 41 is odd, and 0x7ffffff0 runs past the end.
        qToBigEndian(textLength, bytes.data() + at - 4);
    }
    QCOMPARE(loadBytes(env.file, bytes, env.folder(), env.path()), int(CDataFile::LOAD_DAMAGED));
    // A failed load does not count as read on threads.
    QVERIFY(!env.file.itemsReadOnThreads());
    QVERIFY(env.file.doc.items.isEmpty());
    QVERIFY(env.file.doc.fields.isEmpty());
}

QTEST_MAIN(tst_FileFormat)
#include "tst_fileformat.moc"
