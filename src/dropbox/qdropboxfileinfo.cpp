#include "qdropboxfileinfo.h"

QDropboxFileInfo::QDropboxFileInfo(QObject* parent) : QDropboxJson(parent)
{
    _init();
    stampNow();
}

QDropboxFileInfo::QDropboxFileInfo(const QString& text, QObject* parent) : QDropboxJson(text, parent)
{
    _init();
    dataFromJson();
    if (!isValid())
        stampNow();
}

QDropboxFileInfo::QDropboxFileInfo(const QDropboxFileInfo& other) : QDropboxJson(other.parent())
{
    _init();
    copyFrom(other);
    if (!isValid()) {
        // An unread record carries the time it was made.
        _modified = other._modified;
        _clientModified = other._clientModified;
    }
}

QDropboxFileInfo::QDropboxFileInfo(Blank) : QDropboxJson(nullptr)
{
    _init();
}

QDropboxFileInfo::~QDropboxFileInfo()
{
    delete _content;
}

QDropboxFileInfo& QDropboxFileInfo::operator=(const QDropboxFileInfo& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void QDropboxFileInfo::_init()
{
    _size.clear();
    _revision = 0;
    _thumbExists = false;
    _bytes = 0;
    _modified = QDateTime();
    _modifiedUnread = false;
    _clientModified = QDateTime();
    _clientModifiedUnread = false;
    _icon.clear();
    _root.clear();
    _path.clear();
    _isDir = false;
    _mimeType.clear();
    _isDeleted = false;
    _revisionHash.clear();
}

void QDropboxFileInfo::stampNow()
{
    // Reading the local time looks at the time zone file each time: once per record, not per
    // entry of a folder listing.
    _modified = QDateTime::currentDateTime();
    _modifiedUnread = false;
    _clientModified = _modified;
    _clientModifiedUnread = false;
}

void QDropboxFileInfo::dataFromJson()
{
    if (!isValid())
        return;
    _size = getString(QStringLiteral("size"));
    // Sizes and revisions are read whatever type code their magnitude gave them.
    _revision = getUInt(QStringLiteral("revision"), true);
    _thumbExists = getBool(QStringLiteral("thumb_exists"));
    _bytes = getUInt(QStringLiteral("bytes"), true);
    _icon = getString(QStringLiteral("icon"));
    _root = getString(QStringLiteral("root"));
    _path = getString(QStringLiteral("path"));
    _isDir = getBool(QStringLiteral("is_dir"));
    _mimeType = getString(QStringLiteral("mime_type"));
    _isDeleted = getBool(QStringLiteral("is_deleted"));
    _revisionHash = getString(QStringLiteral("rev"));
    // Reading a stamp converts it to local time, which looks at the time zone file each time;
    // the times of thousands of listed entries are rarely all wanted, so each waits until asked.
    _modifiedUnread = true;
    _clientModifiedUnread = true;
    if (!_isDir)
        return;
    delete _content;
    _content = new QList<QDropboxFileInfo>;
    const QStringList items = getArray(QStringLiteral("contents"));
    _content->reserve(items.size());
    for (const QString& item : items) {
        // Each entry is read where it stays: a record read and then copied in cost twice as much.
        _content->append(QDropboxFileInfo(Blank()));
        QDropboxFileInfo& entry = _content->last();
        entry.parseString(item);
        if (!entry.isValid()) {
            _content->removeLast();
            continue;
        }
        entry.dataFromJson();
    }
}

void QDropboxFileInfo::copyFrom(const QDropboxFileInfo& other)
{
    // The record as reading other's text would make it, its fields taken over instead of read
    // again from the entries: the same values, since they are other's reading of those entries.
    // A time still unread is read from this record's entries before they go: a record that other
    // leaves invalid keeps its old values.
    modified();
    clientModified();
    copyEntriesFrom(other);
    if (!isValid())
        return;
    _size = other._size;
    _revision = other._revision;
    _thumbExists = other._thumbExists;
    _bytes = other._bytes;
    _icon = other._icon;
    _root = other._root;
    _path = other._path;
    _isDir = other._isDir;
    _mimeType = other._mimeType;
    _isDeleted = other._isDeleted;
    _revisionHash = other._revisionHash;
    _modified = other._modified;
    _modifiedUnread = other._modifiedUnread;
    _clientModified = other._clientModified;
    _clientModifiedUnread = other._clientModifiedUnread;
    if (!_isDir)
        return;
    delete _content;
    _content = new QList<QDropboxFileInfo>(other._content ? *other._content : QList<QDropboxFileInfo>());
}

QDateTime QDropboxFileInfo::modified() const
{
    return readOnce(_modified, _modifiedUnread, QStringLiteral("modified"));
}

QDateTime QDropboxFileInfo::clientModified() const
{
    return readOnce(_clientModified, _clientModifiedUnread, QStringLiteral("client_modified"));
}

QDateTime QDropboxFileInfo::readOnce(QDateTime& stamp, bool& unread, const QString& key) const
{
    if (unread) {
        stamp = getTimestamp(key);
        unread = false;
    }
    return stamp;
}

QList<QDropboxFileInfo> QDropboxFileInfo::contents() const
{
    if (!_isDir || !_content)
        return QList<QDropboxFileInfo>();
    return *_content;
}
