#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QDropboxJson;

// One top-level value of a reply object: its type code and what it holds. The object that holds
// the entry owns what the pointer points to.
struct qdropboxjson_entry {
    char code = '?';
    union {
        QDropboxJson* json; // code 'J'
        QString* value;     // every other code: the raw text as written
    } value{nullptr};
};

// JSON reader and writer of the Dropbox client. Each top-level value keeps the text it was
// written with (strings with their quotes and escapes, arrays bracket to bracket) and a type code
// taken from that text; nested objects become objects of their own. The text form written by
// strContent() is also how objects are copied.
class QDropboxJson : public QObject
{
    Q_OBJECT
public:
    enum ValueKind {
        IntKind = 0,
        StringKind = 1,
        JsonKind = 2,
        ArrayKind = 3,
        DoubleKind = 4,
        BoolKind = 5,
        UIntKind = 6,
        UnknownKind = 7
    };

    // Replies are read whole into memory; anything larger than this is not a reply of the service.
    static constexpr int kMaxTextLength = 32 * 1024 * 1024;
    // Objects and arrays nested deeper than this are refused, so that a hostile reply cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 64;

    explicit QDropboxJson(QObject* parent = nullptr);
    QDropboxJson(const QString& text, QObject* parent = nullptr);
    QDropboxJson(const QDropboxJson& other);
    ~QDropboxJson() override;

    QDropboxJson& operator=(const QDropboxJson& other);

    void parseString(const QString& text);
    QString strContent() const;

    void emptyList();
    void clear();
    bool isValid() const { return valid; }
    bool isAnonymousArray() const { return anonymousArray; }
    void _init();

    bool hasKey(const QString& key) const { return entries.contains(key); }
    ValueKind type(const QString& key) const;
    int compare(const QDropboxJson& other) const;

    qint64 getInt(const QString& key, bool force = false) const;
    quint64 getUInt(const QString& key, bool force = false) const;
    double getDouble(const QString& key, bool force = false) const;
    QString getString(const QString& key, bool force = false) const;
    bool getBool(const QString& key, bool force = false) const;
    QDateTime getTimestamp(const QString& key, bool force = false) const;
    QStringList getArray(const QString& key, bool force = false) const;
    QStringList getArray() const;
    QDropboxJson* getJson(const QString& key) const;

    void setInt(const QString& key, qint64 v);
    void setUInt(const QString& key, quint64 v);
    void setDouble(const QString& key, double v);
    void setBool(const QString& key, bool v);
    void setString(const QString& key, const QString& s);
    void setTimestamp(const QString& key, const QDateTime& t);
    void setJson(const QString& key, const QDropboxJson& j);

    // English day and month names of the service's time stamps, independent of the platform's
    // language.
    static QString translateMonth(const QString& name);
    static QString translateDay(const QString& name);
    static QString translateMonth(int month);
    static QString translateDay(int day);

    static char interpretType(const QString& text);
    // A well-formed stamp of the service read directly; an invalid QDateTime for anything else,
    // which getTimestamp then reads the general way.
    static QDateTime plainTimestamp(const QString& raw);

protected:
    // Takes other's entries as a parse of other.strContent() would leave them, without writing
    // and reading the text: copies of a folder listing's thousands of records stay cheap.
    void copyEntriesFrom(const QDropboxJson& other);

    bool valid = false;
    bool anonymousArray = false;
    QMap<QString, qdropboxjson_entry> entries;

private:
    friend class QDropboxJsonReader;
    const QString* rawText(const QString& key, char code, bool force) const;
    void setText(const QString& key, const QString& text, char code);
    static void releaseEntry(qdropboxjson_entry& entry);
};
