/*
 * Declares the account record, whose getters return what _init or a copy set; a reply that fails
 * the checks leaves them at their zero or empty defaults.
 */
#pragma once

#include "qdropboxjson.h"

#include <QUrl>

// Account information with the quota figures, filled once from a reply of the service.
class QDropboxAccount : public QDropboxJson
{
    Q_OBJECT
public:
    // Takes only a parent; no reply is parsed, so every getter returns its default.
    explicit QDropboxAccount(QObject* parent = nullptr);
    QDropboxAccount(const QString& text, QObject* parent = nullptr);
    QDropboxAccount(const QDropboxAccount& other);

    QDropboxAccount& operator=(const QDropboxAccount& other);

    QUrl referralLink() const { return _referralLink; }
    QString displayName() const { return _displayName; }
    qint64 uid() const { return _uid; }
    QString country() const { return _country; }
    QString email() const { return _email; }
    // The three quota figures come from the "shared", "quota" and "normal" entries of
    // "quota_info".
    quint64 quotaShared() const { return _quotaShared; }
    quint64 quota() const { return _quota; }
    quint64 quotaNormal() const { return _quotaNormal; }

private:
    void _init();
    void copyFrom(const QDropboxAccount& other);

    QUrl _referralLink;
    QString _displayName;
    qint64 _uid = 0;
    QString _country;
    QString _email;
    quint64 _quotaShared = 0;
    quint64 _quota = 0;
    quint64 _quotaNormal = 0;
};
