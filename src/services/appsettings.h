#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class CAppStyle;
class CTranslate;

// Everything the application remembers between runs that does not belong to one collection.
// One instance serves the whole program; other parts read and write the members directly.
class CAppSettings : public QObject
{
    Q_OBJECT
public:
    // Outcome of reading or writing the settings file. Callers that only need the members may
    // ignore it: the members are always left in a usable state.
    enum SettingsStatus {
        SettingsOk = 0,
        SettingsNoFile,      // no settings file (or it could not be opened): defaults kept
        SettingsWrongMagic,  // not a settings file: ignored, defaults kept
        SettingsDamaged,     // cut short or malformed: nothing taken from it
        SettingsNotWritten   // the file could not be written; the previous one is untouched
    };

    explicit CAppSettings(QObject* parent = nullptr);
    ~CAppSettings() override;

    SettingsStatus loadSettings();
    SettingsStatus saveSettings();
    void loadLangsList();
    void findDatabases(QString folder);
    void addDatabase(QString path, bool save);
    void removeDatabase(QString path);
    static QString getDefaultDocFolder(QString);
    bool getDefaultFolder(QString& folder);

    // The platform folder that holds the settings file; the entry point uses it to tell a first
    // start before any settings object exists. ZR_DATA_DIR overrides it (tests).
    static QString defaultDataFolder();

    // Small reversible cipher for short texts stored in collection files (the collection password).
    void prepareStr(char* buf, unsigned int len, char* key, unsigned int keyLen);
    bool eString(QString& text, QString key);
    bool dString(QString& text, QString key);

    double printMarginLeft;
    double printMarginRight;
    double printMarginTop;
    double printMarginBottom;
    bool firstRun;
    int backupCount;
    QString backupFolder;
    int winX;
    int winY;
    int winWidth;
    int winHeight;
    int layoutIndex;
    int treePaneSize;
    int contentPaneSize;
    int listPaneSize;
    int previewPaneSize;
    bool savePosition;
    bool hideDatabasePath;
    int startupMode;
    int autoSaveMinutes;
    int updateCheckPeriod;
    QString language;
    QString opaqueText;
    QStringList knownDatabases;
    QDateTime updateCheckTime;
    QStringList spareStrings;
    QList<QByteArray> spareBlobs;
    QByteArray spareBytes;
    QMap<QString, QString> namedValues;
    double sizeFactor;
    qint8 attachMode;
    QString dropboxToken;
    QString dropboxTokenSecret;
    CAppStyle* style;       // owned
    CTranslate* translator; // owned
    QString resourcesFolder;
    QString templatesFolder;
    QString resourceImagesFolder;
    QString dataFolder;
    QStringList langNames;
    QStringList langFiles;
    QString spareString;

    // Run-time values that are not kept in the settings file.
    int screenNumber;          // screen the main window was last on; -1 = not known
    QString documentsFolder;   // the user's documents location
    QString templateSiteUrl;   // base address of the on-line template site, without a trailing "/"
    QString colnectSiteUrl;    // scheme and host under which the collectors' service shows its item pages, no "/"
    QString userGuideUrl;      // the on-line manual page
    QString gettingStartedUrl; // the page opened on the first start: a short page of ours

    // Keys of the string cipher. They are not in the settings file; their defaults are the keys
    // the program has always used, so texts enciphered earlier stay readable.
    QByteArray OurUnSecuredKey;   // used by prepareStr when no key is passed
    QByteArray cipherDefaultKey;  // used by eString/dString for an empty key text

private:
    struct FileFields;
    SettingsStatus readFields(const QByteArray& bytes, FileFields& fields) const;
    void applyFields(const FileFields& fields);
    QByteArray cipherKeyBlock(const QString& key) const;
};

void* allowDBAccess(QString path);
void stopDBAccess(void* handle);
