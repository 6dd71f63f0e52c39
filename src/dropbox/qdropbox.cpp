/*
 * Implements a client for the Dropbox version 1 API, signed with OAuth 1.0. Each request is built
 * by signedUrl, sent through one QNetworkAccessManager by sendRequest, and recorded under a
 * running number with a kind that picks the parser for its answer. networkReplyFinished maps a
 * finished reply back to its number. requestFinished turns HTTP status, redirects, cut-short
 * bodies and API error text into errors and signals, then dispatches by kind. Blocking calls park
 * in a nested QEventLoop in waitFor until a parser marks their Wait answered and quits it; the
 * ...AndWait methods then read lastWaitOk and lastWaitBody, and check the shared error state that
 * most calls clear first.
 */
#include "qdropbox.h"

#include "appsettings.h"
#include "netwait.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {
const QString kTokenNotFound = QStringLiteral("Access token not found.");
const QString kApiAnswerText = QStringLiteral("The Dropbox API did not respond as expected.");
const QString kMetadataAnswerText = QStringLiteral("Dropbox API did not send correct answer for file/directory metadata.");

// Only the literal name localhost, in any case, or an IP address text in a loopback range counts.
// No host name is resolved, and QHostAddress built from a non-address string is null, so
// "example.test" returns false.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

// Accepts https to any host, and plain http only to a loopback host. An invalid URL, or one
// without a host such as a relative path, is refused; redirectAllowed relies on this.
bool QDropbox::isSecureAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https")
           || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

// A successful reply gives an empty string. Otherwise CNetWait's text is returned, with the
// service's gist appended only when the status is 400 or above. Example: 404 with body
// {"error_summary":"path/not_found/"} gives the failure text + ": path/not_found/". A null reply
// counts as status 0.
QString QDropbox::replyFailure(const QNetworkReply* reply, const QByteArray& body)
{
    if (CNetWait::replySucceeded(reply))
        return QString();
    const QString failure = CNetWait::failureText(reply);
    const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // Only an answer of the service carries its words; a broken transfer's bytes are a fragment.
    if (status < 400)
        return failure;
    const QString gist = answerGist(body);
    return gist.isEmpty() ? failure : failure + QStringLiteral(": ") + gist;
}

// True only for a 2xx answer that announced a Content-Length larger than what arrived; without
// that header nothing is judged short. Example: status 200, Content-Length 1000, 600 bytes read
// gives true. The reply must not be null.
bool QDropbox::endedEarly(const QNetworkReply* reply, qint64 received)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return status >= 200 && status <= 299 && announced.isValid() && received < announced.toLongLong();
}

// Reads the announced length again, so it is meant for a reply that endedEarly accepted. Example:
// "Answer ended after 600 of 1000 bytes".
QString QDropbox::endedEarlyText(const QNetworkReply* reply, qint64 received)
{
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    return QStringLiteral("Answer ended after %1 of %2 bytes").arg(received).arg(announced);
}

// For a JSON body, error_summary is taken if it is a string, else error; other bodies give their
// first line. Invalid JSON, a missing key or an empty body give an empty string. The text is
// collapsed in whitespace and dropped whole if it holds an angle bracket, as an HTML page would,
// or any unprintable character, so only a plain line reaches the person.
QString QDropbox::answerGist(const QByteArray& body)
{
    // A line, not a page: enough for "path not found" or "server is busy".
    constexpr int kMaxGist = 80;
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return QString();
    QString text;
    if (trimmed.startsWith('{')) {
        const QDropboxJson json(QString::fromUtf8(trimmed));
        if (!json.isValid())
            return QString();
        for (const QString& key : {QStringLiteral("error_summary"), QStringLiteral("error")}) {
            if (json.type(key) == QDropboxJson::StringKind) {
                text = json.getString(key);
                break;
            }
        }
    } else {
        text = QString::fromUtf8(trimmed).section(QLatin1Char('\n'), 0, 0);
    }
    text = text.simplified();
    if (text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>')))
        return QString();
    for (const QChar c : qAsConst(text)) {
        if (!c.isPrint())
            return QString();
    }
    // Example: 120 characters become the first 79, trimmed, plus one ellipsis character, so at
    // most 80.
    if (text.size() > kMaxGist)
        text = text.left(kMaxGist - 1).trimmed() + QChar(0x2026);
    return text;
}

// Hosts are bare names without scheme; hostUrl and setApiUrl add http or https later.
QDropboxConfig QDropboxConfig::defaults()
{
    QDropboxConfig c;
    c.apiHost = QStringLiteral("api.dropbox.com");
    c.contentHost = QStringLiteral("api-content.dropbox.com");
    c.webHost = QStringLiteral("www.dropbox.com");
    // Placeholders: the real application credentials are given through the settings.
    c.appKey = QStringLiteral("zrappkey0000000");
    c.appSecret = QStringLiteral("zrappsecret0000");
    return c;
}

// Each key of namedValues replaces its default only when it is non-empty after trimming, so a
// blank setting keeps the default. A null settings pointer gives the defaults unchanged.
QDropboxConfig QDropboxConfig::fromSettings(const CAppSettings* settings)
{
    QDropboxConfig c = defaults();
    if (!settings)
        return c;
    const auto take = [settings](const char* key, QString& value) {
        const QString v = settings->namedValues.value(QString::fromLatin1(key)).trimmed();
        if (!v.isEmpty())
            value = v;
    };
    take("dropbox.apiHost", c.apiHost);
    take("dropbox.contentHost", c.contentHost);
    take("dropbox.webHost", c.webHost);
    take("dropbox.appKey", c.appKey);
    take("dropbox.appSecret", c.appSecret);
    return c;
}

// This client starts without a consumer key or secret, so oAuthSign's key holds only the separator
// and token secret until those are set.
QDropbox::QDropbox(QObject* parent) : QObject(parent)
{
    // Registering Error lets errorOccured travel through queued connections.
    qRegisterMetaType<QDropbox::Error>();
    clearError();
    setApiVersion(QStringLiteral("1.0"));
    setApiUrl(QDropboxConfig::defaults().apiHost);
    webHostName = QDropboxConfig::defaults().webHost;
    contentHostName = QDropboxConfig::defaults().contentHost;
    // Every reply of networkManager comes here; one without a recorded number is only deleted in
    // networkReplyFinished.
    connect(&networkManager, &QNetworkAccessManager::finished, this, &QDropbox::networkReplyFinished);
}

QDropbox::QDropbox(const QString& key, const QString& sharedSecret, OAuthMethod method, const QString& host,
                   QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<QDropbox::Error>();
    clearError();
    consumerKey = key;
    consumerSecret = sharedSecret;
    signingMethod = method;
    setApiVersion(QStringLiteral("1.0"));
    setApiUrl(host);
    webHostName = QDropboxConfig::defaults().webHost;
    contentHostName = QDropboxConfig::defaults().contentHost;
    connect(&networkManager, &QNetworkAccessManager::finished, this, &QDropbox::networkReplyFinished);
}

QDropbox::~QDropbox()
{
    // A wait still on the stack must not run on into a destroyed client.
    for (Wait* w : qAsConst(waits))
        w->loop->quit();
    // Once this runs, no finished signal from the manager's teardown can reach
    // networkReplyFinished.
    disconnect(&networkManager, nullptr, this, nullptr);
}

// Changing the method re-derives the scheme of the API URL; signatureMethodString reads the method
// anew at each signedUrl.
void QDropbox::setAuthMethod(OAuthMethod method)
{
    signingMethod = method;
    prepareApiUrl();
}

// Any other text sets ErrVersion and keeps the previous version. versionPath uses only its first
// character, giving paths like /1/metadata/....
void QDropbox::setApiVersion(const QString& version)
{
    if (version != QLatin1String("1.0")) {
        setError(ErrVersion, QStringLiteral("Only version 1.0 is supported."));
        emit errorOccured(ErrVersion);
        return;
    }
    apiVersionText = version;
}

QUrl QDropbox::hostUrl(const QString& host)
{
    QUrl url(QStringLiteral("//%1").arg(host.trimmed()));
    url.setScheme(isLoopbackHost(url.host()) ? QStringLiteral("http") : QStringLiteral("https"));
    return url;
}

// The authority of apiBaseUrl, port included, is what sendRequest records as the default host of a
// request.
void QDropbox::setApiUrl(const QString& host)
{
    apiBaseUrl = QUrl(QStringLiteral("//%1").arg(host.trimmed()));
    prepareApiUrl();
}

void QDropbox::prepareApiUrl()
{
    // Only the tests' fake service on this machine is spoken to without TLS.
    apiBaseUrl.setScheme(isLoopbackHost(apiBaseUrl.host()) ? QStringLiteral("http") : QStringLiteral("https"));
}

// Only the code and its text are reset; lastStatus and lastFailureText keep the previous answer's
// values.
void QDropbox::clearError()
{
    lastError = ErrNone;
    lastErrorText.clear();
}

void QDropbox::setError(Error code, const QString& text)
{
    lastError = code;
    lastErrorText = text;
}

// The six kinds set by calls with wait true; each one's parser marks its Wait answered.
bool QDropbox::isWaitKind(int kind) const
{
    return kind == KindRequestTokenWait || kind == KindAccessTokenWait || kind == KindAccountInfoWait
           || kind == KindMetadataWait || kind == KindSharedLinkWait || kind == KindRevisionsWait;
}

// Each call resets aborted, so abortConnection only affects replies already running. Only GET and
// POST are known; any other method emits ErrQueryMethod and returns -1 with nothing recorded.
// Redirects are left to requestFinished so that each target can be checked. The returned number
// grows by one per request and keys both replyNumbers (reply to number) and pendingRequests
// (number to record); callers set the record's kind right after.
int QDropbox::sendRequest(QUrl url, const QString& method, const QByteArray& body, QString host)
{
    aborted = false;
    if (host.trimmed().isEmpty())
        host = apiBaseUrl.authority();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (method == QLatin1String("GET")) {
        reply = networkManager.get(request);
    } else if (method == QLatin1String("POST")) {
        // requestAccessToken sends its OAuth parameters as a form body.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = networkManager.post(request, body);
    } else {
        setError(ErrQueryMethod, QStringLiteral("The provided query method is unknown."));
        emit errorOccured(ErrQueryMethod);
        return -1;
    }
    currentReply = reply;
    ++requestCounter;
    replyNumbers.insert(reply, requestCounter);
    qdropbox_request record;
    record.queryMethod = method;
    record.hostName = host;
    pendingRequests.insert(requestCounter, record);
    return requestCounter;
}

// An aborted client or a closed reply only drops its record, and for a redirect also the record of
// the request it repeats, so neither lingers. Otherwise requestFinished handles the answer. The
// reply is deleted later rather than at once, since this runs inside its own finished signal.
void QDropbox::networkReplyFinished(QNetworkReply* rply)
{
    const auto it = replyNumbers.find(rply);
    if (it == replyNumbers.end()) {
        rply->deleteLater();
        return;
    }
    const int nr = it.value();
    replyNumbers.erase(it);
    if (rply == currentReply)
        currentReply = nullptr;
    if (aborted || !rply->isOpen()) {
        const qdropbox_request record = pendingRequests.take(nr);
        if (record.kind == KindRedirect)
            pendingRequests.remove(record.linkedNumber);
    } else {
        requestFinished(nr, rply);
    }
    rply->deleteLater();
}

bool QDropbox::redirectAllowed(const QUrl& target) const
{
    if (!isSecureAddress(target))
        return false;
    for (const QString& host : {apiBaseUrl.authority(), contentHostName, webHostName}) {
        const QUrl configured = hostUrl(host);
        if (configured.host().compare(target.host(), Qt::CaseInsensitive) == 0
            && configured.port(configured.scheme() == QLatin1String("http") ? 80 : 443)
                   == target.port(target.scheme() == QLatin1String("http") ? 80 : 443))
            return true;
    }
    return false;
}

// Order matters: the body is read and status and failure text are stored first; then fixed
// statuses, the missing-token text, redirects, cut-short bodies and other failures each end the
// request through fail. Only a complete 2xx answer reaches the parser of its kind.
void QDropbox::requestFinished(int nr, QNetworkReply* rply)
{
    if (!rply->isOpen() || aborted)
        return;
    QByteArray bytes = rply->readAll();
    // A connection that closes inside the body is ended by the network layer now with an error,
    // now as a complete answer, as the close and the last bytes happen to arrive; the length the
    // service announced tells a fragment either way, and the person reads the same reason.
    const bool cutShort = endedEarly(rply, bytes.size());
    // The cut at the first NUL byte comes after endedEarly, which therefore compared the announced
    // length with every byte received.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString response = QString::fromUtf8(bytes);
    const int status = rply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    lastStatus = status;
    lastFailureText = cutShort ? endedEarlyText(rply, bytes.size()) : replyFailure(rply, bytes);

    // Copied, since a successful redirect below replaces it with the original request's record.
    qdropbox_request record = pendingRequests.value(nr);
    // The request a caller waits for: a redirect stands for the request it repeats.
    const int origin = record.kind == KindRedirect ? record.linkedNumber : nr;
    // Removes this request's record and, for a redirect, the original's, then releases any wait on
    // the original number. No operationFinished is emitted for a failure.
    const auto fail = [this, nr, origin] {
        pendingRequests.remove(nr);
        if (origin != nr)
            pendingRequests.remove(origin);
        checkReleaseEventLoop(origin);
    };

    // Each status ends the request with its own error; 401 and 404 have their own signals, and 404
    // leaves the error code as it was.
    switch (status) {
    case 400: setError(ErrBadInput, QString()); emit errorOccured(ErrBadInput); fail(); return;
    case 401: setError(ErrTokenExpired, QString()); emit tokenExpired(); fail(); return;
    case 403: setError(ErrForbidden, QString()); emit errorOccured(ErrForbidden); fail(); return;
    case 404: emit fileNotFound(); fail(); return;
    case 405: setError(ErrHttpMethod, QString()); emit errorOccured(ErrHttpMethod); fail(); return;
    case 503: setError(ErrTooManyRequests, QString()); emit errorOccured(ErrTooManyRequests); fail(); return;
    case 507: setError(ErrOverQuota, QString()); emit errorOccured(ErrOverQuota); fail(); return;
    default: break;
    }
    // A body saying the token is missing counts as an expired token whatever its status.
    if (response.contains(kTokenNotFound)) {
        setError(ErrTokenExpired, QString());
        emit tokenExpired();
        fail();
        return;
    }
    // The Location is resolved against the reply's address, so a relative location works; a
    // malformed one yields an invalid URL that redirectAllowed refuses.
    if (status == 302 && rply->error() == QNetworkReply::NoError) {
        const QUrl target = rply->url().resolved(QUrl(QString::fromLatin1(rply->rawHeader("Location")), QUrl::StrictMode));
        // One level only, and only to a host of the service over TLS.
        if (record.kind == KindRedirect || !redirectAllowed(target)) {
            setError(ErrCommunication, QStringLiteral("%1 - %2").arg(int(QNetworkReply::ProtocolFailure))
                                           .arg(QStringLiteral("Redirect refused")));
            emit errorOccured(ErrCommunication);
            fail();
            return;
        }
        // The repeat goes with the original method, an empty body and the original host name.
        // Example: request 5 redirected gives request 6, of kind KindRedirect linked to 5; record
        // 5 stays pending until 6 ends. If sendRequest fails, nothing further happens for 5.
        const int next = sendRequest(target, record.queryMethod, QByteArray(), record.hostName);
        if (next > 0) {
            pendingRequests[next].kind = KindRedirect;
            pendingRequests[next].linkedNumber = nr;
        }
        return;
    }
    // Tested before the general failure below, so a short body reports its announced and received
    // sizes rather than the network layer's text.
    if (cutShort) {
        setError(ErrCommunication, QStringLiteral("%1 - %2").arg(int(QNetworkReply::RemoteHostClosedError)).arg(lastFailureText));
        emit errorOccured(ErrCommunication);
        fail();
        return;
    }
    if (rply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        setError(ErrCommunication, QStringLiteral("%1 - %2").arg(int(rply->error())).arg(rply->errorString()));
        emit errorOccured(ErrCommunication);
        fail();
        return;
    }
    // A successful repeat stands in for the request it repeats: its own record goes, and the
    // original's number and kind choose the parser, so waits on the original are released.
    if (record.kind == KindRedirect) {
        pendingRequests.remove(nr);
        nr = record.linkedNumber;
        record = pendingRequests.value(nr);
    }

    // The blocking parsers read this to know which Wait to mark and release; it is zero outside
    // the dispatch.
    currentRequestNumber = nr;
    switch (record.kind) {
    case KindRequestToken: responseTokenRequest(response); break;
    case KindRequestTokenWait: responseBlockedTokenRequest(response); break;
    case KindAccessToken: responseAccessToken(response); break;
    case KindAccessTokenWait: responseBlockingAccessToken(response); break;
    case KindAccountInfo: parseAccountInfo(response); break;
    case KindAccountInfoWait: parseBlockingAccountInfo(response); break;
    case KindMetadata: parseMetadata(response); break;
    case KindMetadataWait: parseBlockingMetadata(response); break;
    case KindSharedLink: parseSharedLink(response); break;
    case KindSharedLinkWait: parseBlockingSharedLink(response); break;
    case KindRevisions: parseRevisions(response); break;
    case KindRevisionsWait: parseBlockingRevisions(response); break;
    // responseDropboxLogin's result is the key of a follow-up request; when that one finishes,
    // operationFinished is emitted for the login's number too. The login's own record stays
    // pending, and nothing is emitted now.
    case KindLogin:
        followUps.insert(responseDropboxLogin(response, nr), nr);
        currentRequestNumber = 0;
        return;
    default:
        setError(ErrUnknownRequest, QStringLiteral("Received a response to an unknown request"));
        emit errorOccured(ErrUnknownRequest);
        break;
    }
    currentRequestNumber = 0;

    const int followed = followUps.value(nr);
    if (followed != 0) {
        followUps.remove(nr);
        emit operationFinished(followed);
    }
    // Any wait on the number is released here even if the parser did not, and operationFinished
    // comes after any follow-up's.
    pendingRequests.remove(nr);
    checkReleaseEventLoop(nr);
    emit operationFinished(nr);
}

// Runs a nested event loop until a parser, fail, abortConnection, stopEventLoop or the destructor
// quits it. The Wait lives in this frame and is listed in waits only while the loop runs, so a
// blocking call made from a slot nests inside an outer one. lastWaitOk is true only if a parser
// marked the wait answered and no abort came. A number of zero or less returns 0 at once.
int QDropbox::waitFor(int nr)
{
    if (nr <= 0)
        return 0;
    QEventLoop loop;
    Wait wait;
    wait.number = nr;
    wait.loop = &loop;
    waits.append(&wait);
    loop.exec();
    waits.removeOne(&wait);
    currentReply = nullptr;
    lastWaitOk = wait.answered && !aborted;
    lastWaitBody = wait.body;
    return nr;
}

// Every wait on the number gets the body; the blocking parsers call this before or after their
// parser.
void QDropbox::markAnswered(int nr, const QString& body)
{
    for (Wait* w : qAsConst(waits))
        if (w->number == nr) {
            w->answered = true;
            w->body = body;
        }
}

// Waits on the request sent last.
void QDropbox::startEventLoop()
{
    waitFor(requestCounter);
}

// Quits only the innermost wait, which returns with lastWaitOk false unless already answered.
void QDropbox::stopEventLoop()
{
    if (!waits.isEmpty())
        waits.last()->loop->quit();
    currentReply = nullptr;
}

// Called both by parsers and by requestFinished for the same number; every wait on it is released.
void QDropbox::checkReleaseEventLoop(int nr)
{
    for (Wait* w : qAsConst(waits))
        if (w->number == nr)
            w->loop->quit();
}

// aborted stays true until the next sendRequest, so networkReplyFinished and requestFinished
// ignore what arrives meanwhile, and released waits report lastWaitOk false.
void QDropbox::abortConnection()
{
    aborted = true;
    // Every reply still running is let go now, so that nothing of it arrives later. It is deleted
    // rather than aborted: an abort gives it an error of its own, and one the network layer had
    // already queued would then come as its second.
    for (auto it = replyNumbers.cbegin(); it != replyNumbers.cend(); ++it) {
        const qdropbox_request record = pendingRequests.take(it.value());
        if (record.kind == KindRedirect)
            pendingRequests.remove(record.linkedNumber);
        it.key()->deleteLater();
    }
    replyNumbers.clear();
    for (Wait* w : qAsConst(waits))
        w->loop->quit();
    currentReply = nullptr;
}

// UTF-8, then percent-encoding of every byte but the unreserved ones, as OAuth base strings need.
// Example: "a b/c" gives "a%20b%2Fc".
QString QDropbox::percentEncode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// An unknown method value sets ErrAuthMethod and yields an empty string.
QString QDropbox::signatureMethodString()
{
    switch (signingMethod) {
    case SignPlaintext: return QStringLiteral("PLAINTEXT");
    case SignHmacSha1: return QStringLiteral("HMAC-SHA1");
    }
    setError(ErrAuthMethod, QStringLiteral("Authentication method %1 is unknown").arg(int(signingMethod)));
    emit errorOccured(ErrAuthMethod);
    return QString();
}

// The key joins consumer secret and token secret with '&'; either may be empty. PLAINTEXT sends
// this key itself as the signature. For HMAC-SHA1 the base string joins method, encoded address
// without query and the encoded decoded query with '&'; the items are taken in the order signedUrl
// added them, which is alphabetical.
QString QDropbox::oAuthSign(const QUrl& url, const QString& method)
{
    const QString key = consumerSecret + QLatin1Char('&') + currentTokenSecret;
    if (signingMethod == SignPlaintext)
        return key;
    if (signingMethod != SignHmacSha1) {
        setError(ErrAuthMethod, QStringLiteral("Authentication method %1 is unknown").arg(int(signingMethod)));
        emit errorOccured(ErrAuthMethod);
        return QString();
    }
    const QString params = percentEncode(url.query(QUrl::FullyDecoded));
    const QString address = percentEncode(url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
    const QString base = method + QLatin1Char('&') + address + QLatin1Char('&') + params;
    return hmacsha1(base, key);
}

// Both texts go through Latin-1; the result is the Base64 of the 20-byte digest, 28 characters.
QString QDropbox::hmacsha1(const QString& message, const QString& key)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message.toLatin1(), key.toLatin1(), QCryptographicHash::Sha1).toBase64());
}

// A fresh nonce is drawn only in requestToken; later signed calls reuse currentNonce.
QString QDropbox::generateNonce(int count)
{
    QString nonce;
    for (int i = 0; i < count; ++i)
        nonce += QString::number(QRandomGenerator::global()->bounded(17), 16).toUpper();
    return nonce;
}

// Expects "oauth_token_secret=...&oauth_token=..." in that order and takes each value after its
// first '='. Example: "oauth_token_secret=s1&oauth_token=t1" gives secret s1 and token t1 and
// emits tokenChanged. Any other shape sets ErrApiAnswer and keeps the old token.
void QDropbox::parseToken(const QString& reply)
{
    clearError();
    const QStringList parts = reply.split(QLatin1Char('&'));
    if (parts.size() < 2 || !parts.at(0).startsWith(QLatin1String("oauth_token_secret"))
        || !parts.at(1).startsWith(QLatin1String("oauth_token"))) {
        setError(ErrApiAnswer, kApiAnswerText);
        emit errorOccured(ErrApiAnswer);
        return;
    }
    currentTokenSecret = parts.at(0).section(QLatin1Char('='), 1, 1);
    currentToken = parts.at(1).section(QLatin1Char('='), 1, 1);
    emit tokenChanged(currentToken, currentTokenSecret);
}

// Uses the nonce and timestamp the caller set last. A negative revLimit leaves rev_limit out. The
// signature is computed over the URL before it is added, then appended as the last item.
QUrl QDropbox::signedUrl(const QString& path, bool withToken, const QString& method, int revLimit)
{
    QUrl url = apiBaseUrl;
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("oauth_consumer_key"), consumerKey);
    query.addQueryItem(QStringLiteral("oauth_nonce"), currentNonce);
    query.addQueryItem(QStringLiteral("oauth_signature_method"), signatureMethodString());
    query.addQueryItem(QStringLiteral("oauth_timestamp"), QString::number(currentTimestamp));
    if (withToken)
        query.addQueryItem(QStringLiteral("oauth_token"), currentToken);
    query.addQueryItem(QStringLiteral("oauth_version"), apiVersionText);
    if (revLimit >= 0)
        query.addQueryItem(QStringLiteral("rev_limit"), QString::number(revLimit));
    url.setQuery(query);
    // The signature is encoded here once; the query keeps an encoded value as it is.
    query.addQueryItem(QStringLiteral("oauth_signature"), percentEncode(oAuthSign(url, method)));
    url.setQuery(query);
    return url;
}

// Example: version "1.0" and "metadata/x" give "/1/metadata/x".
static QString versionPath(const QString& version, const QString& rest)
{
    return QStringLiteral("/%1/%2").arg(version.left(1), rest);
}

// Reading the method string first sets ErrAuthMethod early for an unknown method; the timestamp is
// in whole seconds.
int QDropbox::requestToken(bool wait)
{
    clearError();
    const QString methodName = signatureMethodString();
    Q_UNUSED(methodName)
    currentTimestamp = QDateTime::currentMSecsSinceEpoch() / 1000;
    currentNonce = generateNonce(128);
    const QUrl url = signedUrl(versionPath(apiVersionText, QStringLiteral("oauth/request_token")), false,
                               QStringLiteral("GET"));
    const int nr = sendRequest(url);
    pendingRequests[nr].kind = wait ? KindRequestTokenWait : KindRequestToken;
    if (wait)
        waitFor(nr);
    return nr;
}

// True only if the answer came and parseToken left no error.
bool QDropbox::requestTokenAndWait()
{
    requestToken(true);
    return lastWaitOk && error() == ErrNone;
}

// The web page where the person grants access to the request token; it carries the token only and
// no signature.
QUrl QDropbox::authorizeLink() const
{
    QUrl url = hostUrl(webHostName);
    url.setPath(versionPath(apiVersionText, QStringLiteral("oauth/authorize")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("oauth_token"), currentToken);
    url.setQuery(query);
    return url;
}

// Recorded as KindLogin and sent to the web host; only the mail address is kept.
int QDropbox::authorize(const QString& address, const QString& pass)
{
    // The password is not kept: nothing in the program reads it back.
    Q_UNUSED(pass)
    const int nr = sendRequest(authorizeLink(), QStringLiteral("GET"), QByteArray(), webHostName);
    pendingRequests[nr].kind = KindLogin;
    loginMail = address;
    return nr;
}

// Signs with the request token and its secret, reusing the nonce and timestamp of requestToken,
// then moves the whole query into the POST body and sends the bare address.
int QDropbox::requestAccessToken(bool wait)
{
    clearError();
    QUrl url = signedUrl(versionPath(apiVersionText, QStringLiteral("oauth/access_token")), true,
                         QStringLiteral("POST"));
    const QByteArray body = url.query(QUrl::FullyEncoded).toUtf8();
    url.setQuery(QString());
    const int nr = sendRequest(url, QStringLiteral("POST"), body);
    pendingRequests[nr].kind = wait ? KindAccessTokenWait : KindAccessToken;
    if (wait)
        waitFor(nr);
    return nr;
}

bool QDropbox::requestAccessTokenAndWait()
{
    requestAccessToken(true);
    return lastWaitOk && error() == ErrNone;
}

// A fresh timestamp with the nonce drawn in requestToken.
void QDropbox::requestAccountInfo(bool wait)
{
    clearError();
    currentTimestamp = QDateTime::currentMSecsSinceEpoch() / 1000;
    const QUrl url = signedUrl(versionPath(apiVersionText, QStringLiteral("account/info")), true, QStringLiteral("GET"));
    const int nr = sendRequest(url);
    pendingRequests[nr].kind = wait ? KindAccountInfoWait : KindAccountInfo;
    if (wait)
        waitFor(nr);
}

// An unanswered wait gives an empty account and leaves lastAccount as it was.
QDropboxAccount QDropbox::requestAccountInfoAndWait()
{
    requestAccountInfo(true);
    if (!lastWaitOk)
        return QDropboxAccount();
    lastAccount = QDropboxAccount(lastWaitBody);
    return lastAccount;
}

void QDropbox::requestMetadata(const QString& path, bool wait)
{
    clearError();
    currentTimestamp = QDateTime::currentMSecsSinceEpoch() / 1000;
    const QUrl url = signedUrl(versionPath(apiVersionText, QStringLiteral("metadata/") + path), true,
                               QStringLiteral("GET"));
    const int nr = sendRequest(url);
    pendingRequests[nr].kind = wait ? KindMetadataWait : KindMetadata;
    if (wait)
        waitFor(nr);
}

// An unanswered or aborted wait gives an empty file info.
QDropboxFileInfo QDropbox::requestMetadataAndWait(const QString& path)
{
    requestMetadata(path, true);
    if (aborted || !lastWaitOk)
        return QDropboxFileInfo();
    return QDropboxFileInfo(lastWaitBody);
}

void QDropbox::requestSharedLink(const QString& path, bool wait)
{
    clearError();
    const QUrl url = signedUrl(versionPath(apiVersionText, QStringLiteral("shares/") + path), true,
                               QStringLiteral("GET"));
    const int nr = sendRequest(url);
    pendingRequests[nr].kind = wait ? KindSharedLinkWait : KindSharedLink;
    if (wait)
        waitFor(nr);
}

// The url field of the share answer; a missing one gives an empty QUrl.
QUrl QDropbox::requestSharedLinkAndWait(const QString& path)
{
    requestSharedLink(path, true);
    if (!lastWaitOk)
        return QUrl();
    const QDropboxJson json(lastWaitBody);
    return QUrl(json.getString(QStringLiteral("url")));
}

void QDropbox::requestRevisions(const QString& path, int limit, bool wait)
{
    clearError();
    const QUrl url = signedUrl(versionPath(apiVersionText, QStringLiteral("revisions/") + path), true,
                               QStringLiteral("GET"), limit);
    const int nr = sendRequest(url);
    pendingRequests[nr].kind = wait ? KindRevisionsWait : KindRevisions;
    if (wait)
        waitFor(nr);
}

// Each element of the top-level array becomes one file info; a failed wait, an error or invalid
// JSON give an empty list.
QList<QDropboxFileInfo> QDropbox::requestRevisionsAndWait(const QString& path, int limit)
{
    clearError();
    requestRevisions(path, limit, true);
    QList<QDropboxFileInfo> result;
    if (!lastWaitOk || error() != ErrNone)
        return result;
    const QDropboxJson json(lastWaitBody);
    if (!json.isValid())
        return result;
    for (const QString& element : json.getArray())
        result.append(QDropboxFileInfo(element));
    return result;
}

// Only local state is cleared; no request goes to the service, and requests still running go on.
void QDropbox::logOut()
{
    currentToken.clear();
    currentTokenSecret.clear();
    lastReplyJson.clear();
}

void QDropbox::responseTokenRequest(const QString& response)
{
    parseToken(response);
    emit requestTokenFinished(currentToken, currentTokenSecret);
}

void QDropbox::responseBlockedTokenRequest(const QString& response)
{
    clearError();
    responseTokenRequest(response);
    markAnswered(currentRequestNumber, response);
    checkReleaseEventLoop(currentRequestNumber);
}

void QDropbox::responseAccessToken(const QString& response)
{
    parseToken(response);
    emit accessTokenFinished(currentToken, currentTokenSecret);
}

void QDropbox::responseBlockingAccessToken(const QString& response)
{
    clearError();
    responseAccessToken(response);
    markAnswered(currentRequestNumber, response);
    checkReleaseEventLoop(currentRequestNumber);
}

// The answer is read through as XML without namespaces and 0 is returned.
int QDropbox::responseDropboxLogin(const QString& response, int reqnr)
{
    Q_UNUSED(reqnr)
    QXmlStreamReader xml(response);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd())
        xml.readNext();
    return 0;
}

// The raw text is emitted; the parsed form stays in lastReplyJson.
void QDropbox::parseAccountInfo(const QString& response)
{
    lastReplyJson.parseString(response);
    if (!lastReplyJson.isValid()) {
        setError(ErrApiAnswer, QStringLiteral("Dropbox API did not send correct answer for account information."));
        emit errorOccured(ErrApiAnswer);
        return;
    }
    emit accountInfoReceived(response);
}

// The body is kept as answered even when it is no JSON, so requestAccountInfoAndWait builds from
// it; error() then holds ErrApiAnswer.
void QDropbox::parseBlockingAccountInfo(const QString& response)
{
    clearError();
    parseAccountInfo(response);
    markAnswered(currentRequestNumber, response);
    checkReleaseEventLoop(currentRequestNumber);
}

// A reply that is no JSON fails the request, and a blocking call waiting for it is released.
bool QDropbox::acceptJsonReply(const QString& response, const QString& errorText)
{
    lastReplyJson.parseString(response);
    if (lastReplyJson.isValid())
        return true;
    setError(ErrApiAnswer, errorText);
    emit errorOccured(ErrApiAnswer);
    // The error is set before the release, so the waiting call sees it at once.
    checkReleaseEventLoop(currentRequestNumber);
    return false;
}

void QDropbox::parseMetadata(const QString& response)
{
    if (acceptJsonReply(response, kMetadataAnswerText))
        emit metadataReceived(response);
}

// Marked answered before parsing, so lastWaitOk is true even for a non-JSON answer; that failure
// rests in error().
void QDropbox::parseBlockingMetadata(const QString& response)
{
    clearError();
    markAnswered(currentRequestNumber, response);
    parseMetadata(response);
    checkReleaseEventLoop(currentRequestNumber);
}

void QDropbox::parseSharedLink(const QString& response)
{
    if (acceptJsonReply(response, QStringLiteral("Dropbox API did not send correct answer for file/directory shared link.")))
        emit sharedLinkReceived(response);
}

// Same order as the metadata form: answered first, then parsed and released.
void QDropbox::parseBlockingSharedLink(const QString& response)
{
    clearError();
    markAnswered(currentRequestNumber, response);
    parseSharedLink(response);
    checkReleaseEventLoop(currentRequestNumber);
}

void QDropbox::parseRevisions(const QString& response)
{
    if (acceptJsonReply(response, kMetadataAnswerText))
        emit revisionsReceived(response);
}

// Same order again; requestRevisionsAndWait checks error() as well as lastWaitOk.
void QDropbox::parseBlockingRevisions(const QString& response)
{
    clearError();
    markAnswered(currentRequestNumber, response);
    parseRevisions(response);
    checkReleaseEventLoop(currentRequestNumber);
}
