/*
 * Fills account details from a service reply. The text constructor has the JSON base parse the
 * reply, then _init accepts it only when six top-level keys and the three quota figures under
 * "quota_info" are all present, copying them into fields and setting the validity flag. Copies and
 * assignments take over the source's text, validity and fields.
 */
#include "qdropboxaccount.h"

QDropboxAccount::QDropboxAccount(QObject* parent) : QDropboxJson(parent) {}

QDropboxAccount::QDropboxAccount(const QString& text, QObject* parent) : QDropboxJson(text, parent)
{
    _init();
}

// The copy gets the same QObject parent as its source.
QDropboxAccount::QDropboxAccount(const QDropboxAccount& other) : QDropboxJson(other.parent())
{
    copyFrom(other);
}

QDropboxAccount& QDropboxAccount::operator=(const QDropboxAccount& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void QDropboxAccount::_init()
{
    // Any missing top-level key leaves quotaInfo null, so the one check below rejects both a
    // partial account and a partial quota block.
    const bool complete = isValid() && hasKey(QStringLiteral("referral_link"))
                          && hasKey(QStringLiteral("display_name")) && hasKey(QStringLiteral("uid"))
                          && hasKey(QStringLiteral("country")) && hasKey(QStringLiteral("quota_info"))
                          && hasKey(QStringLiteral("email"));
    const QDropboxJson* quotaInfo = complete ? getJson(QStringLiteral("quota_info")) : nullptr;
    if (!quotaInfo || !quotaInfo->hasKey(QStringLiteral("shared")) || !quotaInfo->hasKey(QStringLiteral("quota"))
        || !quotaInfo->hasKey(QStringLiteral("normal"))) {
        valid = false;
        return;
    }
    // In strict mode a malformed link yields an invalid QUrl instead of a repaired one.
    _referralLink = QUrl(getString(QStringLiteral("referral_link")), QUrl::StrictMode);
    _displayName = getString(QStringLiteral("display_name"));
    _uid = getInt(QStringLiteral("uid"));
    _country = getString(QStringLiteral("country"));
    _email = getString(QStringLiteral("email"));
    _quotaShared = quotaInfo->getUInt(QStringLiteral("shared"), true);
    _quota = quotaInfo->getUInt(QStringLiteral("quota"), true);
    _quotaNormal = quotaInfo->getUInt(QStringLiteral("normal"), true);
    valid = true;
}

void QDropboxAccount::copyFrom(const QDropboxAccount& other)
{
    // The reply text comes along so that a copy reports the validity of its source.
    parseString(other.strContent());
    valid = other.isValid();
    _referralLink = other._referralLink;
    _displayName = other._displayName;
    _uid = other._uid;
    _country = other._country;
    _email = other._email;
    _quotaShared = other._quotaShared;
    _quota = other._quota;
    _quotaNormal = other._quotaNormal;
}
