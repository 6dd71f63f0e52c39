#pragma once

#include "qdropboxjson.h"

#include <QList>

// Metadata of one remote file or folder, filled once from a reply of the service; a folder's
// record also holds the records of its entries.
class QDropboxFileInfo : public QDropboxJson
{
    Q_OBJECT
public:
    explicit QDropboxFileInfo(QObject* parent = nullptr);
    QDropboxFileInfo(const QString& text, QObject* parent = nullptr);
    QDropboxFileInfo(const QDropboxFileInfo& other);
    ~QDropboxFileInfo() override;

    QDropboxFileInfo& operator=(const QDropboxFileInfo& other);

    QString size() const { return _size; }
    quint64 revision() const { return _revision; }
    bool thumbExists() const { return _thumbExists; }
    quint64 bytes() const { return _bytes; }
    QDateTime modified() const;
    QDateTime clientModified() const;
    QString icon() const { return _icon; }
    QString root() const { return _root; }
    QString path() const { return _path; }
    bool isDir() const { return _isDir; }
    QString mimeType() const { return _mimeType; }
    bool isDeleted() const { return _isDeleted; }
    QString revisionHash() const { return _revisionHash; }
    QList<QDropboxFileInfo> contents() const;

private:
    // A record with no times, filled in place by the folder it belongs to.
    struct Blank {
    };
    explicit QDropboxFileInfo(Blank);
    void stampNow();
    void _init();
    void dataFromJson();
    void copyFrom(const QDropboxFileInfo& other);
    QDateTime readOnce(QDateTime& stamp, bool& unread, const QString& key) const;

    QString _size;
    quint64 _revision = 0;
    bool _thumbExists = false;
    quint64 _bytes = 0;
    // Times still in the entries are read when first asked.
    mutable QDateTime _modified;
    mutable bool _modifiedUnread = false;
    mutable QDateTime _clientModified;
    mutable bool _clientModifiedUnread = false;
    QString _icon;
    QString _root;
    QString _path;
    bool _isDir = false;
    QString _mimeType;
    bool _isDeleted = false;
    QString _revisionHash;
    QList<QDropboxFileInfo>* _content = nullptr;
};
