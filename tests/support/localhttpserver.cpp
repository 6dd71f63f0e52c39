/*
 * Serves scripted HTTP answers to tests over loopback TCP. onNewConnection adopts each socket, and
 * onReadyRead gathers its bytes until the headers and a Content-Length body are in, logs the
 * request and hands it to answer. answer picks a handler by route key and writes the reply with
 * Connection: close. Response fields can delay it, redirect it, cut or slice its body, announce a
 * false length or withhold it, so timers and QPointer guards let a reply outlive the event turn
 * that made it.
 */
#include "localhttpserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace ZRTest {

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::start()
{
    // Port 0 lets the system choose a free port, which port() and url() read afterwards.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl LocalHttpServer::url(const QString& pathAndQuery) const
{
    // pathAndQuery is appended as given, so it should start with a slash, as in url("/a?b=1").
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LocalHttpServer::route(const QByteArray& method, const QByteArray& path, const Response& response)
{
    route(method, path, [response](const Request&) { return response; });
}

void LocalHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    m_routes.insert(method.toUpper() + ' ' + path, std::move(handler));
}

void LocalHttpServer::clearRoutes()
{
    m_routes.clear();
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parented to the server so that sockets still open are deleted with it; a closed socket
        // is dropped from m_buffers and deleted later, not inside its own signal.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A request can arrive over several reads, and nothing is parsed until the blank line that
    // ends the headers has come.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    const int q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // Headers ending at offset 100 with Content-Length 20 need at least 124 bytes; until then the
    // headers are parsed again on each read. A missing or unreadable length counts as 0.
    if (buffer.size() < headerEnd + 4 + length)
        return; // wait for the rest of the body
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    m_requests.append(request);
    emit requestReceived();
    answer(socket, request);
}

void LocalHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    // The exact target with its query wins, then the bare path, then the fallback; with none of
    // them the answer is 404 "not found".
    Handler handler = m_routes.value(request.method + ' ' + request.target);
    if (!handler)
        handler = m_routes.value(request.method + ' ' + request.path);
    if (!handler)
        handler = m_fallback;
    Response response;
    if (handler) {
        response = handler(request);
    } else {
        response.status = 404;
        response.body = "not found";
    }
    if (!response.redirectTo.isEmpty()) {
        // A handler's own 3xx status, such as 301, is kept; any other status becomes 302.
        if (response.status < 300 || response.status > 399)
            response.status = 302;
        response.headers.append(qMakePair(QByteArray("Location"), response.redirectTo));
    }
    // Nothing is written and the socket is not closed, so the client waits until its own timeout
    // or until the server goes.
    if (response.withhold)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasType = false;
    for (const auto& h : qAsConst(response.headers)) {
        out += h.first + ": " + h.second + "\r\n";
        hasType = hasType || h.first.toLower() == "content-type";
    }
    if (!hasType)
        out += "Content-Type: text/plain\r\n";
    // The announced length covers the whole body even when cutAfter sends less: a 1000-byte body
    // cut at 300 announces 1000, sends 300 and closes.
    const qint64 announced = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
    out += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
    const QByteArray body = response.cutAfter >= 0 ? response.body.left(response.cutAfter) : response.body;
    const int slice = response.sliceBytes;
    const int pause = response.sliceDelayMs;
    // Unsliced, the head and body go out in one write; sliced, the head is written first and the
    // pieces follow.
    if (slice <= 0)
        out += body;

    // The socket may be disconnected and deleted, or the server destroyed, before a delayed send
    // or a later piece runs; the guards make those calls return at once.
    QPointer<QTcpSocket> guard(socket);
    QPointer<LocalHttpServer> self(this);
    auto send = [guard, self, out, body, slice, pause] {
        if (!guard)
            return;
        guard->write(out);
        if (slice <= 0) {
            guard->disconnectFromHost();
            return;
        }
        // Each piece goes out on its own turn of the event loop, so the client sees many reads.
        auto offset = std::make_shared<int>(0);
        // The closure holds a shared pointer to itself so that each timer can call it again, and
        // clearing it after the last piece releases that hold. A 10-byte body in slices of 4 goes
        // out as 4, 4 and 2 bytes, and the fourth call disconnects.
        auto next = std::make_shared<std::function<void()>>();
        *next = [guard, self, body, slice, pause, offset, next] {
            if (!guard || !self)
                return;
            if (*offset >= body.size()) {
                guard->disconnectFromHost();
                *next = nullptr;
                return;
            }
            guard->write(body.mid(*offset, slice));
            guard->flush();
            *offset += slice;
            QTimer::singleShot(pause, self, [next] { if (*next) (*next)(); });
        };
        (*next)();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

QByteArray LocalHttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    // Statuses not listed still get a well-formed status line, with this generic phrase.
    default: return "Status";
    }
}

} // namespace ZRTest
