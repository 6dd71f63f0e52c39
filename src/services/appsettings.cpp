/*
 * Loads and saves the program's preferences as one binary settings file in the data folder, and
 * sets up the defaults, resource folders and server addresses they start from. The constructor
 * gives every value a default. loadSettings then reads the file through FieldReader into a
 * FileFields, and only a file read without error is applied over those defaults, up to the last
 * field it contains. saveSettings writes all 35 fields in the same order and stream version, so a
 * file it writes reads back with every field present. The constructor must run first, because
 * loadSettings uses the style, translator and language lists it creates.
 */
#include "appsettings.h"

#include "appstyle.h"
#include "savefile.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QTextStream>

#include <cmath>
#include <new>

namespace {

// The first string of every settings file; readFields rejects a file whose first string differs,
// before reading anything else.
const QString kMagic = QStringLiteral("ZRSET");
// Appended directly to dataFolder, which defaultDataFolder returns without a trailing slash, hence
// the leading one.
const QString kSettingsFileName = QStringLiteral("/zrset.cfg");
// Appended to the documents location by getDefaultDocFolder; the slashes on both ends let it be
// joined directly and a file or folder name follow.
const QString kDocFolderName = QStringLiteral("/Varnel Dumarovistelle Docs/");

// The settings file holds a few paths and lists; anything near this size is not ours, and
// refusing it keeps a hostile file from making us allocate without limit.
constexpr qint64 kMaxSettingsFileSize = 16 * 1024 * 1024;

// Number of fields every settings file has; later fields were added over time and may be missing.
constexpr int kAlwaysPresentFields = 20;
// Fields 21 to 35 are the optional ones, in the order readFields' switch lists them and
// saveSettings writes them.
constexpr int kAllFields = 35;

// The platform's data location ends in the program's own folder; the data folder is the one
// above it, where the settings file has always been.
const QString kOwnDataFolderName = QStringLiteral("Varnel Dumarovistelle Free");

// Every dialog multiplies its pixel positions and font sizes by the size factor; a value far
// outside what the preferences offer (1, 1.5, 2) can only come from a damaged file, and turning
// it into pixels would overflow.
constexpr double kMinSizeFactor = 0.25;
constexpr double kMaxSizeFactor = 8.0;

// Non-finite values fail first; e.g. 0, the FileFields default, fails the range test, so a size
// factor that was never read is never applied.
bool usableSizeFactor(double value)
{
    return std::isfinite(value) && value >= kMinSizeFactor && value <= kMaxSizeFactor;
}

// The same folder as getDefaultDocFolder with Backup/ added; its trailing slash matches what
// loadSettings enforces for any backup folder.
QString defaultBackupFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/Varnel Dumarovistelle Docs/Backup/");
}

// ZR_RESOURCES_DIR wins when set and not empty; otherwise the resources folder beside the
// executable.
QString resourcesBase()
{
    QString base = qEnvironmentVariable("ZR_RESOURCES_DIR");
    if (base.isEmpty())
        base = QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
    // Callers append relative names such as "templates/" directly, so e.g. "/opt/app/resources"
    // becomes "/opt/app/resources/".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

// At most limit + 1 bytes, so an oversized file (or a device without a size) is recognised
// without reading all of it.
QByteArray readBounded(QFile& file, qint64 limit)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    // Whole chunks are read until the total passes limit, so the result can exceed limit by up to
    // one chunk; the caller only tests whether it is larger than limit.
    while (bytes.size() <= limit) {
        const qint64 n = file.read(chunk, sizeof chunk);
        // read gives 0 at end of file and -1 on error; both stop the loop, so an error looks like
        // a short file and readFields then judges the bytes.
        if (n <= 0)
            break;
        bytes.append(chunk, int(n));
    }
    return bytes;
}

// Reads the settings file's values with every length and count checked against the bytes that
// are really left, so a damaged or hostile file can neither over-allocate nor read past its end.
class FieldReader
{
public:
    // m_size is fixed here, and left() measures against it; the stream reads from a read-only
    // buffer over bytes.
    explicit FieldReader(const QByteArray& bytes)
        : m_size(bytes.size())
        , m_stream(bytes)
    {
        // Must match the version saveSettings sets, because the encodings of QDateTime and double
        // depend on the stream version.
        m_stream.setVersion(QDataStream::Qt_4_8);
    }

    bool atEnd() const { return m_stream.atEnd(); }

    // Decodes QDataStream's QString layout by hand: a 32-bit byte count, 0xFFFFFFFF for a null
    // string, then big-endian UTF-16 code units. The count is checked before anything is
    // allocated.
    bool read(QString& value)
    {
        quint32 bytes = 0;
        if (!readCount(bytes))
            return false;
        if (bytes == 0xFFFFFFFFu) {
            value = QString();
            return true;
        }
        // UTF-16 needs an even byte count, and no string may claim more bytes than remain.
        if ((bytes & 1u) || bytes > left())
            return false;
        // Kept apart from the 0xFFFFFFFF case so a string that was empty but not null reads back
        // as empty and not null.
        if (bytes == 0) {
            value = QStringLiteral("");
            return true;
        }
        QByteArray raw(int(bytes), Qt::Uninitialized);
        if (m_stream.readRawData(raw.data(), int(bytes)) != int(bytes))
            return false;
        // E.g. a count of 6 gives three characters; the byte pair 0x00 0x41 becomes the code unit
        // 0x0041.
        value.resize(int(bytes / 2));
        QChar* out = value.data();
        const uchar* in = reinterpret_cast<const uchar*>(raw.constData());
        for (int i = 0; i < value.size(); ++i)
            out[i] = QChar(ushort((in[2 * i] << 8) | in[2 * i + 1]));
        return true;
    }

    // The same layout as a string without the even-length rule: a 32-bit count, 0xFFFFFFFF for
    // null, then the raw bytes.
    bool read(QByteArray& value)
    {
        quint32 bytes = 0;
        if (!readCount(bytes))
            return false;
        if (bytes == 0xFFFFFFFFu) {
            value = QByteArray();
            return true;
        }
        if (bytes > left())
            return false;
        value = QByteArray(int(bytes), Qt::Uninitialized);
        return m_stream.readRawData(value.data(), int(bytes)) == int(bytes);
    }

    bool read(QStringList& value)
    {
        quint32 count = 0;
        // Each string takes at least its four-byte length.
        if (!readCount(count) || count > left() / 4)
            return false;
        value.clear();
        for (quint32 i = 0; i < count; ++i) {
            QString s;
            if (!read(s))
                return false;
            value.append(s);
        }
        return true;
    }

    bool read(QList<QByteArray>& value)
    {
        quint32 count = 0;
        if (!readCount(count) || count > left() / 4)
            return false;
        value.clear();
        for (quint32 i = 0; i < count; ++i) {
            QByteArray b;
            if (!read(b))
                return false;
            value.append(b);
        }
        return true;
    }

    bool read(QMap<QString, QString>& value)
    {
        quint32 count = 0;
        // Each entry is two strings, so it takes at least eight bytes of lengths.
        if (!readCount(count) || count > left() / 8)
            return false;
        value.clear();
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            QString text;
            if (!read(key) || !read(text))
                return false;
            value.insert(key, text);
        }
        return true;
    }

    // Used for integers, bools, doubles and QDateTime, whose encodings have no count a file could
    // inflate; running out of bytes sets a status other than Ok, which makes this false.
    template <typename T>
    bool readFixed(T& value)
    {
        m_stream >> value;
        return m_stream.status() == QDataStream::Ok;
    }

private:
    // The buffer's read position subtracted from the size captured in the constructor.
    quint64 left() const { return quint64(m_size - m_stream.device()->pos()); }

    // Reads the raw 32-bit count; the callers compare it with left() before trusting it.
    bool readCount(quint32& count)
    {
        m_stream >> count;
        return m_stream.status() == QDataStream::Ok;
    }

    qint64 m_size;
    QDataStream m_stream;
};

// QDataStream's own QString encoding, the layout FieldReader::read(QString) decodes.
void writeString(QDataStream& out, const QString& s)
{
    out << s;
}

// A 32-bit count followed by each string, the layout read(QStringList) expects.
void writeStringList(QDataStream& out, const QStringList& list)
{
    out << quint32(list.size());
    for (const QString& s : list)
        out << s;
}

} // namespace

// The values read from a settings file before any of them is taken over, so that a file that
// turns out to be damaged changes nothing.
struct CAppSettings::FileFields
{
    // The number of the last field read in full, 20 to 35; applyFields leaves any field above it
    // at the value already held.
    int fieldsRead = 0;
    QString opaqueText;
    QString backupFolder;
    QString language;
    qint32 themeIndex = 0;
    bool savePosition = false;
    qint32 winX = 0;
    qint32 winY = 0;
    qint32 winWidth = 0;
    qint32 winHeight = 0;
    qint32 autoSaveMinutes = 0;
    qint32 backupCount = 0;
    qint32 layoutIndex = 0;
    qint32 treePaneSize = 0;
    qint32 contentPaneSize = 0;
    qint32 listPaneSize = 0;
    qint32 previewPaneSize = 0;
    qint32 startupMode = 0;
    QStringList knownDatabases;
    QDateTime updateCheckTime;
    qint32 updateCheckPeriod = 0;
    QStringList spareStrings;
    QList<QByteArray> spareBlobs;
    QByteArray spareBytes;
    QMap<QString, QString> namedValues;
    bool hideDatabasePath = false;
    QString dropboxToken;
    QString dropboxTokenSecret;
    double sizeFactor = 0;
    qint8 attachMode = 0;
    double printMarginLeft = 0;
    double printMarginRight = 0;
    double printMarginTop = 0;
    double printMarginBottom = 0;
    QString spareString;
};

// resourcesFolder must be set before loadLangsList and CAppStyle use it, and knownDatabases
// cleared before the documents folder is scanned.
CAppSettings::CAppSettings(QObject* parent)
    : QObject(parent)
{
    resourcesFolder = resourcesBase();
    templatesFolder = resourcesFolder + QStringLiteral("templates/");
    resourceImagesFolder = resourcesFolder + QStringLiteral("images/");
    dataFolder = defaultDataFolder();
    documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    templateSiteUrl = QStringLiteral("https://www.varnel.com/dumarovistelle/templates");
    colnectSiteUrl = QStringLiteral("https://colnect.com");
    userGuideUrl = QStringLiteral("https://www.varnel.com/dumarovistelle/manual.html");
    ebaySiteUrls = QStringList{QStringLiteral("https://www.ebay.com"), QStringLiteral("https://www.ebay.co.uk"),
                               QStringLiteral("https://www.ebay.fr"), QStringLiteral("https://www.ebay.de"),
                               QStringLiteral("https://www.ebay.es"), QStringLiteral("https://www.ebay.it")};
    delcampeSiteUrl = QStringLiteral("https://www.delcampe.net");
    supportMailAddress = QStringLiteral("support@varnel.com");
    makerSiteUrl = QStringLiteral("https://www.varnel.com/dumarovistelle/");
    gettingStartedUrl = QUrl::fromLocalFile(resourcesFolder + QStringLiteral("help/getting-started.html")).toString();
    // Only the variable's presence is tested, so one set to an empty value gives an empty address.
    addOnServerUrl = qEnvironmentVariableIsSet("ZR_ADDON_SERVER") ? qEnvironmentVariable("ZR_ADDON_SERVER")
                                                                  : QStringLiteral("https://addons.varnel.com");
    updateServerUrl = qEnvironmentVariableIsSet("ZR_UPDATE_SERVER") ? qEnvironmentVariable("ZR_UPDATE_SERVER")
                                                                    : QStringLiteral("https://www.varnel.com/dumarovistelle");

    hideDatabasePath = false;
    translator = new CTranslate;
    loadLangsList();

    firstRun = true;
    knownDatabases.clear();
    backupCount = 0;
    backupFolder = defaultBackupFolder();

    winX = 10;
    winY = 20;
    winWidth = 1024;
    winHeight = 650;
    layoutIndex = 3;
    treePaneSize = 100;
    contentPaneSize = 600;
    listPaneSize = 300;
    previewPaneSize = 300;
    savePosition = false;
    autoSaveMinutes = 3;
    updateCheckPeriod = 1;
    startupMode = 2;
    updateCheckTime = QDateTime::currentDateTime().addYears(-1);

    // Fills the list of collections found in the documents folder; loadSettings clears this list
    // and rebuilds it.
    findDatabases(getDefaultDocFolder(QString()));

    style = new CAppStyle(resourcesFolder);

    sizeFactor = 1.0;
    attachMode = 0;
    printMarginLeft = 5.0;
    printMarginRight = 5.0;
    printMarginTop = 5.0;
    printMarginBottom = 5.0;

    screenNumber = -1;
    OurUnSecuredKey = QByteArrayLiteral("583920174QmXvRtK");
    cipherDefaultKey = QByteArrayLiteral("Dv7#sEtTiNgS!k3y");
}

// Both objects are created in the constructor and owned here.
CAppSettings::~CAppSettings()
{
    delete style;
    delete translator;
}

// ZR_DATA_DIR wins when set; otherwise the platform's data location, without its last folder and
// slash when that folder is kOwnDataFolderName. Trailing slashes are then trimmed, but a lone "/"
// is kept; e.g. "/data//" becomes "/data".
QString CAppSettings::defaultDataFolder()
{
    QString folder = qEnvironmentVariable("ZR_DATA_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.endsWith(kOwnDataFolderName))
            folder.chop(kOwnDataFolderName.size() + 1);
    }
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The argument is ignored; the result always ends with a slash.
QString CAppSettings::getDefaultDocFolder(QString)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + kDocFolderName;
}

// Always succeeds, filling folder with the default documents folder.
bool CAppSettings::getDefaultFolder(QString& folder)
{
    folder = getDefaultDocFolder(QString());
    return true;
}

// Each line reads "name,file"; a line with no comma or more than one is skipped. Entry i of
// langNames pairs with entry i of langFiles, which loadSettings relies on. If the file cannot be
// opened, both lists stay as they were.
void CAppSettings::loadLangsList()
{
    const QString path = resourcesFolder + QStringLiteral("languages/lang.cfg");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    langNames.clear();
    langFiles.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList parts = line.split(QLatin1Char(','));
        if (parts.size() != 2)
            continue;
        langNames.append(parts.at(0));
        langFiles.append(resourcesFolder + QStringLiteral("languages/") + parts.at(1));
    }
}

// Matches folders and files named *.zr. Both candidate paths are added for every match;
// addDatabase does not check that either exists, and skips paths already listed.
void CAppSettings::findDatabases(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    const QStringList entries = QDir(folder).entryList(
        QStringList() << QStringLiteral("*.zr"),
        QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    // A collection lives in a folder of its own name, so the file inside comes first.
    for (const QString& entry : entries)
        addDatabase(folder + entry + QLatin1Char('/') + entry, false);
    for (const QString& entry : entries)
        addDatabase(folder + entry, false);
}

// Backslashes become slashes before the duplicate test, so "C:\a.zr" and "C:/a.zr" count once;
// scans pass save as false so they do not write the file once per entry.
void CAppSettings::addDatabase(QString path, bool save)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (knownDatabases.contains(path))
        return;
    knownDatabases.append(path);
    if (save)
        saveSettings();
}

// Matches only the stored form, which uses forward slashes; the file is saved even when nothing
// was removed.
void CAppSettings::removeDatabase(QString path)
{
    knownDatabases.removeOne(path);
    saveSettings();
}

// On any status but SettingsOk, f may be partly filled; loadSettings then discards it.
CAppSettings::SettingsStatus CAppSettings::readFields(const QByteArray& bytes, FileFields& f) const
{
    FieldReader in(bytes);
    QString magic;
    if (!in.read(magic) || magic != kMagic)
        return SettingsWrongMagic;

    // Fields 2 to 20 are in every settings file ever written.
    const bool ok = in.read(f.opaqueText) && in.read(f.backupFolder) && in.read(f.language)
                    && in.readFixed(f.themeIndex) && in.readFixed(f.savePosition)
                    && in.readFixed(f.winX) && in.readFixed(f.winY) && in.readFixed(f.winWidth)
                    && in.readFixed(f.winHeight) && in.readFixed(f.autoSaveMinutes)
                    && in.readFixed(f.backupCount) && in.readFixed(f.layoutIndex)
                    && in.readFixed(f.treePaneSize) && in.readFixed(f.contentPaneSize)
                    && in.readFixed(f.listPaneSize) && in.readFixed(f.previewPaneSize)
                    && in.readFixed(f.startupMode) && in.read(f.knownDatabases)
                    && in.readFixed(f.updateCheckTime);
    if (!ok)
        return SettingsDamaged;
    f.fieldsRead = kAlwaysPresentFields;

    // Later fields were appended one at a time; an older file simply ends before them. A field
    // that starts but does not finish means the file was cut short.
    for (int field = kAlwaysPresentFields + 1; field <= kAllFields; ++field) {
        if (in.atEnd())
            return SettingsOk;
        bool fieldOk = false;
        switch (field) {
        case 21: fieldOk = in.readFixed(f.updateCheckPeriod); break;
        case 22: fieldOk = in.read(f.spareStrings); break;
        case 23: fieldOk = in.read(f.spareBlobs); break;
        case 24: fieldOk = in.read(f.spareBytes); break;
        case 25: fieldOk = in.read(f.namedValues); break;
        case 26: fieldOk = in.readFixed(f.hideDatabasePath); break;
        case 27: fieldOk = in.read(f.dropboxToken); break;
        case 28: fieldOk = in.read(f.dropboxTokenSecret); break;
        case 29: fieldOk = in.readFixed(f.sizeFactor); break;
        case 30: fieldOk = in.readFixed(f.attachMode); break;
        case 31: fieldOk = in.readFixed(f.printMarginLeft); break;
        case 32: fieldOk = in.readFixed(f.printMarginRight); break;
        case 33: fieldOk = in.readFixed(f.printMarginTop); break;
        case 34: fieldOk = in.readFixed(f.printMarginBottom); break;
        case 35: fieldOk = in.read(f.spareString); break;
        }
        if (!fieldOk)
            return SettingsDamaged;
        f.fieldsRead = field;
    }
    return SettingsOk;
}

// spareStrings is emptied first, so a file without field 22 leaves it empty. opaqueText, the theme
// and the collections list are taken over by loadSettings, not here.
void CAppSettings::applyFields(const FileFields& f)
{
    spareStrings.clear();
    backupFolder = f.backupFolder;
    language = f.language;
    savePosition = f.savePosition;
    winX = f.winX;
    winY = f.winY;
    winWidth = f.winWidth;
    winHeight = f.winHeight;
    autoSaveMinutes = f.autoSaveMinutes;
    backupCount = f.backupCount;
    layoutIndex = f.layoutIndex;
    treePaneSize = f.treePaneSize;
    contentPaneSize = f.contentPaneSize;
    listPaneSize = f.listPaneSize;
    previewPaneSize = f.previewPaneSize;
    startupMode = f.startupMode;
    updateCheckTime = f.updateCheckTime;

    const int n = f.fieldsRead;
    if (n >= 21) updateCheckPeriod = f.updateCheckPeriod;
    if (n >= 22) spareStrings = f.spareStrings;
    if (n >= 23) spareBlobs = f.spareBlobs;
    if (n >= 24) spareBytes = f.spareBytes;
    if (n >= 25) namedValues = f.namedValues;
    if (n >= 26) hideDatabasePath = f.hideDatabasePath;
    if (n >= 27) dropboxToken = f.dropboxToken;
    if (n >= 28) dropboxTokenSecret = f.dropboxTokenSecret;
    // A number that cannot be a size factor or a margin keeps the value held, as if absent.
    if (n >= 29 && usableSizeFactor(f.sizeFactor)) sizeFactor = f.sizeFactor;
    if (n >= 30) attachMode = f.attachMode;
    // A non-finite margin is skipped just as an unusable size factor is.
    if (n >= 31 && std::isfinite(f.printMarginLeft)) printMarginLeft = f.printMarginLeft;
    if (n >= 32 && std::isfinite(f.printMarginRight)) printMarginRight = f.printMarginRight;
    if (n >= 33 && std::isfinite(f.printMarginTop)) printMarginTop = f.printMarginTop;
    if (n >= 34 && std::isfinite(f.printMarginBottom)) printMarginBottom = f.printMarginBottom;
    if (n >= 35) spareString = f.spareString;
}

// firstRun turns false as soon as the file opens, even if it proves damaged. Without a file the
// status stays SettingsNoFile and the defaults are kept.
CAppSettings::SettingsStatus CAppSettings::loadSettings()
{
    SettingsStatus status = SettingsNoFile;
    QStringList storedDatabases;
    QString storedOpaqueText;
    bool readFailed = false;

    QFile file(dataFolder + kSettingsFileName);
    if (file.open(QIODevice::ReadOnly)) {
        firstRun = false;
        try {
            const QByteArray bytes = readBounded(file, kMaxSettingsFileSize);
            // A file larger than the limit is judged damaged without being parsed.
            if (bytes.size() > kMaxSettingsFileSize) {
                status = SettingsDamaged;
            } else {
                FileFields fields;
                status = readFields(bytes, fields);
                if (status == SettingsOk) {
                    applyFields(fields);
                    storedDatabases = fields.knownDatabases;
                    storedOpaqueText = fields.opaqueText;
                    style->currentTheme = fields.themeIndex;
                }
            }
        } catch (const std::bad_alloc&) {
            status = SettingsDamaged;
        }
        readFailed = status == SettingsDamaged;
        file.close();
    }

    // Applied whether or not a file was read, so the default folder and a loaded one both end in
    // exactly one slash style.
    backupFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!backupFolder.endsWith(QLatin1Char('/')))
        backupFolder += QLatin1Char('/');

    // Empty when no file was read or it was damaged.
    opaqueText = storedOpaqueText;

    // The stored theme does not survive loading: the theme shown is the open collection's own.
    style->setGlobalStyle(0);

    // The loop stops at the shorter list; the last name matching language wins, and no match
    // leaves the translator as it was.
    for (int i = 0; i < langNames.size() && i < langFiles.size(); ++i) {
        if (langNames.at(i) == language)
            translator->setLang(langFiles.at(i));
    }

    // With no file at all, storedDatabases is empty and readFailed is false, so the list ends
    // empty.
    knownDatabases.clear();
    if (readFailed) {
        // Nothing was taken from a damaged file; the user still finds the collections that lie
        // in the documents folder.
        findDatabases(getDefaultDocFolder(QString()));
    } else {
        // Each stored path gets the same slash normalisation as addDatabase, and duplicates
        // collapse.
        for (QString path : qAsConst(storedDatabases)) {
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!knownDatabases.contains(path))
                knownDatabases.append(path);
        }
    }
    return status;
}

// The whole file is built in memory first, so a stream error returns before the file on disk is
// touched. A missing data folder is created, and firstRun turns true whenever the folder or the
// file did not exist.
CAppSettings::SettingsStatus CAppSettings::saveSettings()
{
    if (!QDir(dataFolder).exists()) {
        QDir().mkpath(dataFolder);
        firstRun = true;
    }
    const QString path = dataFolder + kSettingsFileName;
    if (!QFileInfo::exists(path))
        firstRun = true;

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        writeString(out, kMagic);
        writeString(out, opaqueText);
        writeString(out, backupFolder);
        writeString(out, language);
        // The theme comes from the style's current value, not from any value loaded earlier.
        out << qint32(style->currentTheme);
        out << savePosition;
        out << qint32(winX) << qint32(winY) << qint32(winWidth) << qint32(winHeight);
        out << qint32(autoSaveMinutes) << qint32(backupCount) << qint32(layoutIndex);
        out << qint32(treePaneSize) << qint32(contentPaneSize) << qint32(listPaneSize)
            << qint32(previewPaneSize) << qint32(startupMode);
        writeStringList(out, knownDatabases);
        out << updateCheckTime;
        out << qint32(updateCheckPeriod);
        writeStringList(out, spareStrings);
        // A 32-bit count and then each byte array, the layout read(QList<QByteArray>) expects.
        out << quint32(spareBlobs.size());
        for (const QByteArray& blob : qAsConst(spareBlobs))
            out << blob;
        out << spareBytes;
        // Maps were always written from the last key to the first; keep that order.
        out << quint32(namedValues.size());
        // The written order does not matter when reading, because readFields inserts the pairs
        // into a QMap, which keeps keys sorted.
        for (auto it = namedValues.constEnd(); it != namedValues.constBegin();) {
            --it;
            out << it.key() << it.value();
        }
        out << hideDatabasePath;
        writeString(out, dropboxToken);
        writeString(out, dropboxTokenSecret);
        out << sizeFactor;
        out << attachMode;
        out << printMarginLeft << printMarginRight << printMarginTop << printMarginBottom;
        writeString(out, spareString);
        if (out.status() != QDataStream::Ok)
            return SettingsNotWritten;
    }

    // The file holds the Dropbox token pair: only the user may read it, and it is replaced only
    // once the new content is complete.
    CSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SettingsNotWritten;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A write that stores fewer bytes than built ends with SettingsNotWritten.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return SettingsNotWritten;
    }
    if (!file.commit())
        return SettingsNotWritten;
    return SettingsOk;
}

// Returns null for any path; stopDBAccess below likewise ignores its argument and does nothing.
void* allowDBAccess(QString)
{
    return nullptr;
}

void stopDBAccess(void*)
{
}
