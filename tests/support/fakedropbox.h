#pragma once

#include "localhttpserver.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ZRTest {

// A small stand-in for the Dropbox REST API version 1 on LocalHttpServer: OAuth 1.0 token
// exchange, account information, metadata, shared links, revisions, downloads, uploads in one
// piece or in chunks with their commit, deletion and folder creation, over an in-memory tree.
// Every signed request is checked (PLAINTEXT or HMAC-SHA1); a bad signature or token gives 401.
// Faults can be scripted per request name.
class FakeDropbox : public QObject
{
    Q_OBJECT
public:
    struct Node {
        QByteArray data;
        bool dir = false;
        int rev = 1;
        QDateTime modified;
    };
    // One scripted answer for the next request(s) of a name, in place of the normal one.
    struct Fault {
        int status = 0;           // > 0: answer with this status (body "fault", or `body`)
        QByteArray redirectTo;    // 302 to this address (relative paths resolve on this server)
        int delayMs = 0;
        int sliceBytes = 0;       // normal answer sent in pieces
        int sliceDelayMs = 0;     // pause between two pieces
        int cutAfter = -1;        // normal answer cut after this many bytes
        // Normal answer framed in chunks under a Content-Length of more bytes than the body holds:
        // the reply ends cleanly, with no transport error, short of its announced length. With
        // cutAfter, only that many bytes are framed, under the whole answer's length: the cut of
        // cutAfter alone, which the network layer mostly ends with an error, ended as complete.
        bool endsShort = false;
        bool withhold = false;    // no answer at all
        bool tokenNotFound = false; // 200 with the service's "Access token not found." body
        // Not empty: the error's body, or 200 with it in place of the normal answer, which the
        // other fields then shape as they would the normal one (a cut answer of a known length).
        QByteArray body;
        QByteArray offsetOverride; // chunk answers report this offset text instead of the real one
        int times = 1;
    };

    explicit FakeDropbox(QObject* parent = nullptr);

    bool start();
    QString host() const; // "127.0.0.1:port": API, content and web host alike
    LocalHttpServer& server() { return m_server; }

    // Request names: "request_token", "authorize", "access_token", "account_info", "metadata",
    // "shares", "revisions", "files", "files_put", "chunked_upload", "commit_chunked_upload",
    // "delete", "create_folder".
    void addFault(const QString& request, const Fault& fault);
    static QString requestName(const QByteArray& path);

    void allowRequestToken() { m_allowed = true; }
    void setAccessPair(const QString& token, const QString& secret);

    // The tree, by path below the root "dropbox" ("/Dumarovistelle/x.zrsync").
    void putFile(const QString& path, const QByteArray& data);
    void makeFolder(const QString& path);
    void remove(const QString& path) { m_tree.remove(path); } // as if deleted from another computer
    bool exists(const QString& path) const { return m_tree.contains(path); }
    QByteArray file(const QString& path) const { return m_tree.value(path).data; }
    QStringList paths() const { return m_tree.keys(); }

    QString appKey = QStringLiteral("fakeappkey00001");
    QString appSecret = QStringLiteral("fakeappsecret01");
    QString requestToken;
    QString requestTokenSecret;
    QString accessToken;
    QString accessTokenSecret;
    quint64 quota = 10737418240ULL;
    quint64 quotaNormal = 1073741824ULL;
    quint64 quotaShared = 0;
    QStringList refused; // one line per request refused for its signature or token

    static QString timestamp(const QDateTime& t);
    QString metadataJson(const QString& path) const;

private:
    LocalHttpServer::Response handle(const LocalHttpServer::Request& request);
    LocalHttpServer::Response normalAnswer(const QString& name, const LocalHttpServer::Request& request,
                                           const QMap<QString, QString>& params);
    bool signatureOk(const LocalHttpServer::Request& request, const QMap<QString, QString>& params,
                     const QString& tokenSecret) const;

    LocalHttpServer m_server;
    QMap<QString, Node> m_tree;
    QHash<QString, QList<Fault>> m_faults;
    QHash<QString, QByteArray> m_uploads; // upload_id -> bytes received
    bool m_allowed = false;
    int m_counter = 0;
};

} // namespace ZRTest
