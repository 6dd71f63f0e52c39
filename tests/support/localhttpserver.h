#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace ZRTest {

// A small HTTP/1.1 server on 127.0.0.1 for tests of code that talks to outside web services.
// Routes are matched on method and path (first with the query, then without it); every
// request is logged. Each answer closes its connection.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;     // path with query, as sent
        QByteArray path;       // path without query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;
        QByteArray redirectTo; // sets status 302 (unless another 3xx is given) and Location
        int cutAfter = -1;     // >= 0: announce the whole body, send only this many bytes, close
        int sliceBytes = 0;    // > 0: send the body in pieces of this many bytes, one per event-loop turn
        int sliceDelayMs = 0;  // pause between two pieces
        bool withhold = false; // never answer; the connection stays open until the server goes
        qint64 announcedLength = -1; // >= 0: the Content-Length given in place of the body's size
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool start();
    quint16 port() const;
    QUrl url(const QString& pathAndQuery = QString()) const;

    void route(const QByteArray& method, const QByteArray& path, const Response& response);
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void clearRoutes();
    // Answers every request that no route matches (instead of 404).
    void setFallback(Handler handler) { m_fallback = std::move(handler); }

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    static QByteArray reasonPhrase(int status);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_routes; // key: METHOD + ' ' + path
    Handler m_fallback;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace ZRTest
