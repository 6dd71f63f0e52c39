/*
 * Keeps the web look-up's traffic on http and https. createRequest answers any other address with
 * a CRefusedReply and can bound real replies through CNetWait. makeReadOnly strips a QWebPage of
 * scripts, plugins, pictures and storage and gives it such a manager. logText removes the query,
 * fragment and user information from addresses written to logs.
 */
#include "webaccessmanager.h"

#include "netwait.h"

#include <QTimer>
#include <QWebPage>
#include <QWebSettings>

CWebAccessManager* CWebAccessManager::makeReadOnly(QWebPage* page)
{
    QWebSettings* s = page->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebSettings::AutoLoadImages, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    s->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    // The page becomes the manager's parent, so the manager lives as long as the page.
    auto* manager = new CWebAccessManager(page);
    page->setNetworkAccessManager(manager);
    return manager;
}

CWebAccessManager::CWebAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

bool CWebAccessManager::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so HTTP passes; an address without a host fails even
    // with the right scheme.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString CWebAccessManager::logText(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString CWebAccessManager::logText(const QString& address)
{
    return logText(QUrl::fromEncoded(address.toUtf8()));
}

QNetworkReply* CWebAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                QIODevice* outgoingData)
{
    if (!isAllowed(request.url()))
        return new CRefusedReply(op, request, this);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    // With the default of 0, replies are not bounded.
    if (m_replyLimit > 0)
        CNetWait::boundReply(reply, m_replyLimit);
    return reply;
}

CRefusedReply::CRefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                             QObject* parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    // Opened read-only with nothing to read, so readers see an open device that yields no data.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setError(ProtocolUnknownError, QStringLiteral("Address refused"));
    setFinished(true);
    // The signals go out on a zero timer, so the caller can connect to the reply first.
    QTimer::singleShot(0, this, [this] {
        emit errorOccurred(ProtocolUnknownError);
        // The web engine still listens to the older name of the signal.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        emit error(ProtocolUnknownError);
        QT_WARNING_POP
        emit finished();
    });
}
