#pragma once

#include "qdropboxaccount.h"
#include "qdropboxfileinfo.h"
#include "qdropboxjson.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class CAppSettings;
class QEventLoop;
class QNetworkReply;

// What one request was sent for.
struct qdropbox_request {
    int kind = 0;
    QString queryMethod;
    QString hostName;
    int linkedNumber = 0;
};

// Where the client talks to and with which application credentials. Read from the settings'
// named values ("dropbox.apiHost", "dropbox.contentHost", "dropbox.webHost", "dropbox.appKey",
// "dropbox.appSecret"); the compiled defaults stand for a missing value.
struct QDropboxConfig {
    QString apiHost;
    QString contentHost;
    QString webHost;
    QString appKey;
    QString appSecret;

    static QDropboxConfig defaults();
    static QDropboxConfig fromSettings(const CAppSettings* settings);
};

// Client of the Dropbox REST API version 1 with OAuth 1.0 signing. Every request gets a number
// and a kind; a reply is checked, turned into the error state and signals, and handed to the
// reader of its kind. The blocking variants wait in a local event loop that their own reply,
// any failure of it, or abortConnection() ends.
class QDropbox : public QObject
{
    Q_OBJECT
public:
    enum OAuthMethod { SignPlaintext = 0, SignHmacSha1 = 1 };
    Q_ENUM(OAuthMethod)

    enum Error {
        ErrNone = 0,
        ErrCommunication = 1,
        ErrVersion = 2,
        ErrAuthMethod = 3,
        ErrUnknownRequest = 4,
        ErrApiAnswer = 5,
        ErrQueryMethod = 6,
        ErrBadInput = 7,
        ErrForbidden = 8,
        ErrHttpMethod = 9,
        ErrTooManyRequests = 10,
        ErrOverQuota = 11,
        ErrTokenExpired = 12
    };
    Q_ENUM(Error)

    enum RequestKind {
        KindNone = 0,
        KindRequestToken = 2,
        KindLogin = 3,
        KindRedirect = 4,
        KindAccessToken = 5,
        KindAccountInfo = 6,
        KindRequestTokenWait = 7,
        KindAccessTokenWait = 8,
        KindMetadata = 9,
        KindAccountInfoWait = 10,
        KindMetadataWait = 11,
        KindSharedLink = 12,
        KindSharedLinkWait = 13,
        KindRevisions = 14,
        KindRevisionsWait = 15
    };

    explicit QDropbox(QObject* parent = nullptr);
    QDropbox(const QString& key, const QString& sharedSecret, OAuthMethod method, const QString& host,
             QObject* parent = nullptr);
    ~QDropbox() override;

    // Public: the engine reads it after every blocking call.
    bool aborted = false;

    void setKey(const QString& key) { consumerKey = key; }
    QString key() const { return consumerKey; }
    QString appKey() const { return consumerKey; }
    void setSharedSecret(const QString& secret) { consumerSecret = secret; }
    QString sharedSecret() const { return consumerSecret; }
    QString appSharedSecret() const { return consumerSecret; }
    void setAuthMethod(OAuthMethod method);
    OAuthMethod authMethod() const { return signingMethod; }
    void setApiVersion(const QString& version);
    QString apiVersion() const { return apiVersionText; }
    void setApiUrl(const QString& host);
    QString apiUrl() const { return apiBaseUrl.toString(); }
    void setWebHost(const QString& host) { webHostName = host; }
    QString webHost() const { return webHostName; }
    void setContentHost(const QString& host) { contentHostName = host; }
    QString contentHost() const { return contentHostName; }
    // A base URL on the host: "https", or "http" for a loopback host (the tests' fake service).
    static QUrl hostUrl(const QString& host);
    // Whether an address may be followed: "https", or "http" to a loopback host.
    static bool isSecureAddress(const QUrl& url);
    void prepareApiUrl();
    void setToken(const QString& token) { currentToken = token; }
    QString token() const { return currentToken; }
    void setTokenSecret(const QString& secret) { currentTokenSecret = secret; }
    QString tokenSecret() const { return currentTokenSecret; }
    Error error() const { return lastError; }
    QString errorString() const { return lastErrorText; }
    // The HTTP status of the last reply read (0 when none came with one), and why that reply
    // failed in a few words ("HTTP 500 Internal Server Error", "Connection refused"); empty for
    // a success. Unlike the error text they never carry the signed address.
    int lastHttpStatus() const { return lastStatus; }
    QString lastFailure() const { return lastFailureText; }
    // Why a finished reply failed, for a message: the HTTP status with its reason phrase and the
    // gist of the service's answer ("HTTP 500 Internal Server Error: fault"), or the network's
    // reason. Empty for a success.
    static QString replyFailure(const QNetworkReply* reply, const QByteArray& body);
    // The service's own words in an error answer: its "error" text, or one short line of plain
    // text. Nothing from markup or control characters: the text ends up in a message box.
    static QString answerGist(const QByteArray& body);
    // Whether a successful answer (2xx) of which `received` bytes came stopped short of the length
    // the service announced. When the connection closes inside such an answer, the network layer
    // ends the reply now with an error, now as complete, as the close and the last bytes happen
    // to meet; it is the same cut either way. An error answer is told by its status, cut or not.
    static bool endedEarly(const QNetworkReply* reply, qint64 received);
    // Why such an answer is not complete: the one reason given for the cut, however the reply
    // ended.
    static QString endedEarlyText(const QNetworkReply* reply, qint64 received);
    void clearError();

    int sendRequest(QUrl url, const QString& method = QStringLiteral("GET"), const QByteArray& body = QByteArray(),
                    QString host = QString());

    QString oAuthSign(const QUrl& url, const QString& method = QStringLiteral("GET"));
    static QString hmacsha1(const QString& message, const QString& key);
    static QString generateNonce(int count);
    QString signatureMethodString();
    void parseToken(const QString& reply);
    // Every byte of the text's UTF-8 form except letters, digits, "-", ".", "_" and "~" as %XX.
    static QString percentEncode(const QString& text);

    int requestToken(bool wait = false);
    bool requestTokenAndWait();
    QUrl authorizeLink() const;
    int authorize(const QString& address, const QString& pass);
    int requestAccessToken(bool wait = false);
    bool requestAccessTokenAndWait();
    void requestAccountInfo(bool wait = false);
    QDropboxAccount requestAccountInfoAndWait();
    void requestMetadata(const QString& path, bool wait = false);
    QDropboxFileInfo requestMetadataAndWait(const QString& path);
    void requestSharedLink(const QString& path, bool wait = false);
    QUrl requestSharedLinkAndWait(const QString& path);
    void requestRevisions(const QString& path, int limit, bool wait = false);
    QList<QDropboxFileInfo> requestRevisionsAndWait(const QString& path, int limit);
    void logOut();

    void startEventLoop();
    void stopEventLoop();
    void checkReleaseEventLoop(int nr);
    void abortConnection();

signals:
    void errorOccured(QDropbox::Error errorcode);
    void tokenExpired();
    void fileNotFound();
    void operationFinished(int requestnr);
    void requestTokenFinished(QString token, QString secret);
    void accessTokenFinished(QString token, QString secret);
    void tokenChanged(QString token, QString secret);
    void accountInfoReceived(QString accountJson);
    void metadataReceived(QString metadataJson);
    void sharedLinkReceived(QString sharedLink);
    void revisionsReceived(QString revisionJson);

private slots:
    void networkReplyFinished(QNetworkReply* rply);
    void requestFinished(int nr, QNetworkReply* rply);

private:
    // One blocking call in progress: its loop, and whether its own reply was read.
    struct Wait {
        int number = 0;
        QEventLoop* loop = nullptr;
        bool answered = false;
        QString body;
    };

    void setError(Error code, const QString& text);
    QUrl signedUrl(const QString& path, bool withToken, const QString& method, int revLimit = -1);
    bool isWaitKind(int kind) const;
    bool redirectAllowed(const QUrl& target) const;
    int waitFor(int nr);
    void markAnswered(int nr, const QString& body);

    void responseTokenRequest(const QString& response);
    void responseBlockedTokenRequest(const QString& response);
    void responseAccessToken(const QString& response);
    void responseBlockingAccessToken(const QString& response);
    int responseDropboxLogin(const QString& response, int reqnr);
    void parseAccountInfo(const QString& response);
    void parseBlockingAccountInfo(const QString& response);
    bool acceptJsonReply(const QString& response, const QString& errorText);
    void parseMetadata(const QString& response);
    void parseBlockingMetadata(const QString& response);
    void parseSharedLink(const QString& response);
    void parseBlockingSharedLink(const QString& response);
    void parseRevisions(const QString& response);
    void parseBlockingRevisions(const QString& response);

    QNetworkAccessManager networkManager;
    QNetworkReply* currentReply = nullptr;
    Error lastError = ErrNone;
    QString lastErrorText;
    int lastStatus = 0;
    QString lastFailureText;
    QString consumerKey;
    QString consumerSecret;
    QUrl apiBaseUrl;
    QString webHostName;
    QString contentHostName;
    QString currentNonce;
    qint64 currentTimestamp = 0;
    OAuthMethod signingMethod = SignPlaintext;
    QString apiVersionText;
    QString currentToken;
    QString currentTokenSecret;
    QMap<QNetworkReply*, int> replyNumbers;
    int requestCounter = 0;
    QMap<int, qdropbox_request> pendingRequests;
    QMap<int, int> followUps;
    QString loginMail;
    QList<Wait*> waits;
    int currentRequestNumber = 0; // the request whose handler runs, after redirects resolved
    bool lastWaitOk = false;      // the last finished wait ended with its own reply read
    QString lastWaitBody;         // and this was its body
    QDropboxJson lastReplyJson;
    QDropboxAccount lastAccount;
};
