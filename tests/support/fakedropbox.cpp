/*
 * Fakes the Dropbox version-1 REST API on a LocalHttpServer for tests. Every request reaches
 * handle(), which names it by path prefix, parses its parameters from the form body or the query,
 * and either plays the next queued Fault for that name or answers through normalAnswer().
 * normalAnswer runs the OAuth steps of request token and access token, checks the access token and
 * signature on all other calls, and serves files and folders from m_tree. The tree is keyed by
 * path, with the root as the empty string, and chunked uploads are kept in m_uploads. Tests set
 * faults, tokens and files beforehand, and refused collects the names of rejected requests.
 */
#include "fakedropbox.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUrlQuery>

namespace ZRTest {

namespace {
LocalHttpServer::Response reply(int status, const QByteArray& body)
{
    LocalHttpServer::Response r;
    r.status = status;
    r.body = body;
    return r;
}

QString decoded(const QByteArray& text)
{
    QByteArray t = text;
    // Only %XX escapes are decoded; a '+' stays as it is.
    return QUrl::fromPercentEncoding(t);
}
} // namespace

FakeDropbox::FakeDropbox(QObject* parent) : QObject(parent)
{
    // Every request that no other route claims lands in handle(). The root folder is made under
    // the empty key so that its metadata exists from the start.
    m_server.setFallback([this](const LocalHttpServer::Request& r) { return handle(r); });
    makeFolder(QString());
}

bool FakeDropbox::start()
{
    return m_server.start();
}

QString FakeDropbox::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.port());
}

void FakeDropbox::addFault(const QString& request, const Fault& fault)
{
    // Faults queue per request name, and handle() plays them in order.
    m_faults[request].append(fault);
}

void FakeDropbox::setAccessPair(const QString& token, const QString& secret)
{
    accessToken = token;
    accessTokenSecret = secret;
}

void FakeDropbox::putFile(const QString& path, const QByteArray& data)
{
    Node& n = m_tree[path];
    // Only an existing node has a valid modified time, so overwriting a file raises its rev by one
    // while a new node keeps its initial rev; putting over a folder also counts as an overwrite.
    n.rev = n.rev + (n.modified.isValid() ? 1 : 0);
    n.data = data;
    n.dir = false;
    n.modified = QDateTime::currentDateTimeUtc();
}

void FakeDropbox::makeFolder(const QString& path)
{
    Node& n = m_tree[path];
    n.dir = true;
    n.modified = QDateTime::currentDateTimeUtc();
}

QString FakeDropbox::timestamp(const QDateTime& t)
{
    // The C locale keeps the day and month names in English whatever the system locale is.
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + QStringLiteral(" +0000");
}

QString FakeDropbox::requestName(const QByteArray& path)
{
    const QString p = decoded(path);
    // Matching is by prefix on the decoded path; an unknown path gives an empty name, which
    // normalAnswer answers with 404.
    static const char* const names[][2] = {
        {"/1/oauth/request_token", "request_token"}, {"/1/oauth/authorize", "authorize"},
        {"/1/oauth/access_token", "access_token"},   {"/1/account/info", "account_info"},
        {"/1/metadata/", "metadata"},                {"/1/shares/", "shares"},
        {"/1/revisions/", "revisions"},              {"/1/files_put/", "files_put"},
        {"/1/files/", "files"},                      {"/1/chunked_upload", "chunked_upload"},
        {"/1/commit_chunked_upload/", "commit_chunked_upload"}, {"/1/fileops/delete", "delete"},
        {"/1/fileops/create_folder", "create_folder"}};
    for (const auto& n : names)
        if (p.startsWith(QLatin1String(n[0])))
            return QString::fromLatin1(n[1]);
    return QString();
}

QString FakeDropbox::metadataJson(const QString& path) const
{
    const Node n = m_tree.value(path);
    // QString::arg fills both %1 from the same size. The rev string is rev in hex followed by a
    // fixed suffix, so rev 10 gives "a0a1b2c".
    QString json = QStringLiteral("{\"size\": \"%1 bytes\", \"rev\": \"%2\", \"thumb_exists\": false, \"bytes\": %1, "
                                  "\"modified\": \"%3\", \"path\": \"%4\", \"is_dir\": %5, \"icon\": \"%6\", "
                                  "\"root\": \"dropbox\", \"revision\": %7")
                       .arg(n.data.size())
                       .arg(QString::number(n.rev, 16) + QStringLiteral("0a1b2c"))
                       .arg(timestamp(n.modified))
                       .arg(path.isEmpty() ? QStringLiteral("/") : path)
                       .arg(n.dir ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(n.dir ? QStringLiteral("folder") : QStringLiteral("page_white"))
                       .arg(n.rev);
    if (!n.dir)
        json += QStringLiteral(", \"mime_type\": \"application/octet-stream\", \"client_modified\": \"%1\"")
                    .arg(timestamp(n.modified));
    if (n.dir) {
        QStringList children;
        for (auto it = m_tree.constBegin(); it != m_tree.constEnd(); ++it) {
            const QString& p = it.key();
            // Only direct children are listed: for "/a", "/a/b" counts but "/a/b/c" does not, and
            // for the root "" every "/x" counts. A child folder brings its own contents, so the
            // whole subtree ends up nested.
            if (p.startsWith(path + QLatin1Char('/')) && !p.midRef(path.size() + 1).contains(QLatin1Char('/')))
                children.append(metadataJson(p));
        }
        json += QStringLiteral(", \"contents\": [") + children.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return json + QLatin1Char('}');
}

bool FakeDropbox::signatureOk(const LocalHttpServer::Request& request, const QMap<QString, QString>& params,
                              const QString& tokenSecret) const
{
    // The key is the app secret and the token secret joined by '&'; PLAINTEXT sends this key
    // itself as the signature.
    const QString key = appSecret + QLatin1Char('&') + tokenSecret;
    if (params.value(QStringLiteral("oauth_consumer_key")) != appKey)
        return false;
    const QString method = params.value(QStringLiteral("oauth_signature_method"));
    const QString signature = params.value(QStringLiteral("oauth_signature"));
    if (method == QLatin1String("PLAINTEXT"))
        return signature == key;
    if (method != QLatin1String("HMAC-SHA1"))
        return false;
    // A form body carries the parameters of a POST; the commit of a chunked upload sends them in
    // its query and a body of its own.
    const bool form = request.method == "POST" && request.headers.value("content-type").startsWith("application/x-www-form");
    const QByteArray raw = form ? request.body : request.target.mid(request.target.indexOf('?') + 1);
    // The signature has to follow the other parameters; only what precedes it is signed, in the
    // order the client sent it.
    const int at = raw.indexOf("&oauth_signature=");
    if (at < 0)
        return false;
    QUrl prefix;
    prefix.setQuery(QString::fromLatin1(raw.left(at)), QUrl::StrictMode);
    // The base URL is built from the Host header and the path, without the query.
    const QUrl address(QStringLiteral("http://") + QString::fromLatin1(request.headers.value("host"))
                       + QString::fromLatin1(request.path));
    const auto enc = [](const QString& s) { return QString::fromLatin1(s.toUtf8().toPercentEncoding()); };
    // The base string is the method, the encoded URL and the encoded decoded parameters, joined by
    // '&'.
    const QString base = QString::fromLatin1(request.method) + QLatin1Char('&')
                         + enc(address.toString(QUrl::RemoveQuery)) + QLatin1Char('&')
                         + enc(prefix.query(QUrl::FullyDecoded));
    const QByteArray expected =
        QMessageAuthenticationCode::hash(base.toLatin1(), key.toLatin1(), QCryptographicHash::Sha1).toBase64();
    return signature == QString::fromLatin1(expected);
}

LocalHttpServer::Response FakeDropbox::handle(const LocalHttpServer::Request& request)
{
    const QString name = requestName(request.path);
    QMap<QString, QString> params;
    // The source is chosen as in signatureOk: a form body for a POST, otherwise the query after
    // '?'.
    const QByteArray raw = request.method == "POST" && request.headers.value("content-type").startsWith("application/x-www-form")
                               ? request.body
                               : request.target.mid(request.target.indexOf('?') + 1);
    // Without '?', indexOf gives -1 and mid(0) returns the whole target, so parameters are parsed
    // only when a query exists or the method is POST.
    if (request.target.contains('?') || request.method == "POST") {
        for (const QByteArray& item : raw.split('&')) {
            const int eq = item.indexOf('=');
            // Items with no name or no '=' are dropped, and for a repeated name the last value
            // wins because QMap::insert replaces.
            if (eq > 0)
                params.insert(decoded(item.left(eq)), decoded(item.mid(eq + 1)));
        }
    }

    Fault fault;
    bool faulted = false;
    auto fit = m_faults.find(name);
    // A fault with times 2 serves two requests of its name before the next queued fault takes
    // over; times 0 or less still serves one request.
    if (fit != m_faults.end() && !fit->isEmpty()) {
        fault = fit->first();
        if (--fit->first().times <= 0)
            fit->removeFirst();
        faulted = true;
    }
    if (faulted) {
        // The precedence is withhold, then a status, then a redirect, then a missing-token error;
        // any other fault only shapes the normal answer below.
        if (fault.withhold) {
            LocalHttpServer::Response r;
            r.withhold = true;
            return r;
        }
        if (fault.status > 0) {
            LocalHttpServer::Response r = reply(fault.status, fault.body.isEmpty() ? QByteArray("fault") : fault.body);
            r.delayMs = fault.delayMs;
            return r;
        }
        if (!fault.redirectTo.isEmpty()) {
            LocalHttpServer::Response r;
            // A redirect target that starts with '/' is made absolute against this server.
            r.redirectTo = fault.redirectTo.startsWith('/') ? m_server.url(QString::fromLatin1(fault.redirectTo)).toEncoded()
                                                            : fault.redirectTo;
            return r;
        }
        if (fault.tokenNotFound)
            return reply(200, "{\"error\": \"Access token not found.\"}");
    }
    LocalHttpServer::Response r =
        faulted && !fault.body.isEmpty() ? reply(200, fault.body) : normalAnswer(name, request, params);
    if (faulted) {
        r.delayMs = fault.delayMs;
        r.sliceBytes = fault.sliceBytes;
        r.sliceDelayMs = fault.sliceDelayMs;
        r.cutAfter = fault.cutAfter;
        if (fault.endsShort) {
            // The server announces the framed size, or the whole answer's when it is cut; the
            // network layer counts only the payload.
            r.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
            // For a 10-byte body with cutAfter 4, the payload is 4 bytes, framed as "4\r\n" +
            // payload + "\r\n0\r\n\r\n", and announcedLength is 10. cutAfter is cleared because
            // the framing itself carries the short ending.
            const QByteArray payload = fault.cutAfter >= 0 ? r.body.left(fault.cutAfter) : r.body;
            if (fault.cutAfter >= 0)
                r.announcedLength = r.body.size();
            r.cutAfter = -1;
            QByteArray framed;
            if (!payload.isEmpty())
                framed = QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n";
            r.body = framed + "0\r\n\r\n";
        }
        if (!fault.offsetOverride.isEmpty() && name == QLatin1String("chunked_upload")) {
            // Replaces the number that follows "offset": up to the next comma; the 10 skipped
            // characters are the length of "\"offset\": ".
            const int at = r.body.indexOf("\"offset\": ");
            const int end = r.body.indexOf(',', at);
            if (at >= 0 && end > at)
                r.body = r.body.left(at + 10) + fault.offsetOverride + r.body.mid(end);
        }
    }
    return r;
}

LocalHttpServer::Response FakeDropbox::normalAnswer(const QString& name, const LocalHttpServer::Request& request,
                                                    const QMap<QString, QString>& params)
{
    if (name.isEmpty())
        return reply(404, "{\"error\": \"not found\"}");
    if (name == QLatin1String("authorize"))
        return reply(200, "<html><body>Allow</body></html>");

    const QString token = params.value(QStringLiteral("oauth_token"));
    if (name == QLatin1String("request_token")) {
        if (request.method != "GET")
            return reply(405, "");
        // A request token must come without oauth_token and be signed with an empty token secret.
        // Each success issues a new pair and clears m_allowed.
        if (params.contains(QStringLiteral("oauth_token")) || !signatureOk(request, params, QString())) {
            refused.append(name);
            return reply(401, "{\"error\": \"Unauthorized\"}");
        }
        ++m_counter;
        requestToken = QStringLiteral("reqtok%1x").arg(m_counter);
        requestTokenSecret = QStringLiteral("reqsec%1y").arg(m_counter);
        m_allowed = false;
        return reply(200, QStringLiteral("oauth_token_secret=%1&oauth_token=%2").arg(requestTokenSecret, requestToken).toUtf8());
    }
    if (name == QLatin1String("access_token")) {
        if (request.method != "POST")
            return reply(405, "");
        // The exchange needs the current request token, m_allowed set, and a signature made with
        // the request token secret. Success clears the request token, so the same token cannot be
        // exchanged twice.
        if (token.isEmpty() || token != requestToken || !m_allowed
            || !signatureOk(request, params, requestTokenSecret)) {
            refused.append(name);
            return reply(401, "{\"error\": \"Unauthorized\"}");
        }
        ++m_counter;
        accessToken = QStringLiteral("acctok%1z").arg(m_counter);
        accessTokenSecret = QStringLiteral("accsec%1w").arg(m_counter);
        requestToken.clear();
        m_allowed = false;
        return reply(200, QStringLiteral("oauth_token_secret=%1&oauth_token=%2&uid=4711")
                              .arg(accessTokenSecret, accessToken).toUtf8());
    }
    // Every other call is checked against the current access pair, and each refusal is recorded in
    // refused under the request name.
    if (token.isEmpty() || token != accessToken || !signatureOk(request, params, accessTokenSecret)) {
        refused.append(name);
        return reply(401, "{\"error\": \"Unauthorized\"}");
    }

    const QString path = decoded(request.path);
    // Strips the API prefix and the root name: "/1/files/dropbox/a/b" gives "/a/b", and
    // "/1/metadata/dropbox" gives "", the root's key.
    const auto below = [&path](const char* prefix) {
        QString p = path.mid(int(qstrlen(prefix)));
        if (p.startsWith(QLatin1String("dropbox")))
            p = p.mid(7);
        return p;
    };
    if (name == QLatin1String("account_info"))
        return reply(200, QStringLiteral("{\"referral_link\": \"https://www.example.org/referrals/r1\", "
                                         "\"display_name\": \"Fake User\", \"uid\": 4711, \"country\": \"DE\", "
                                         "\"quota_info\": {\"shared\": %1, \"quota\": %2, \"normal\": %3}, "
                                         "\"email\": \"fake@example.org\"}")
                              .arg(quotaShared).arg(quota).arg(quotaNormal).toUtf8());
    if (name == QLatin1String("metadata")) {
        const QString p = below("/1/metadata/");
        if (!m_tree.contains(p))
            return reply(404, "{\"error\": \"Path not found\"}");
        return reply(200, metadataJson(p).toUtf8());
    }
    if (name == QLatin1String("shares")) {
        const QString p = below("/1/shares/");
        if (!m_tree.contains(p))
            return reply(404, "{\"error\": \"Path not found\"}");
        return reply(200, "{\"url\": \"https://db.example.org/s/abc\", \"expires\": \"Tue, 01 Jan 2030 00:00:00 +0000\"}");
    }
    if (name == QLatin1String("revisions")) {
        const QString p = below("/1/revisions/");
        if (!m_tree.contains(p))
            return reply(404, "{\"error\": \"Path not found\"}");
        return reply(200, ("[" + metadataJson(p) + "]").toUtf8());
    }
    if (name == QLatin1String("files")) {
        const QString p = below("/1/files/");
        if (!m_tree.contains(p) || m_tree.value(p).dir)
            return reply(404, "{\"error\": \"File not found\"}");
        return reply(200, m_tree.value(p).data);
    }
    if (name == QLatin1String("files_put")) {
        if (request.method != "PUT" && request.method != "POST")
            return reply(405, "");
        const QString p = below("/1/files_put/");
        putFile(p, request.body);
        return reply(200, metadataJson(p).toUtf8());
    }
    if (name == QLatin1String("chunked_upload")) {
        if (request.method != "PUT")
            return reply(405, "");
        QString id = params.value(QStringLiteral("upload_id"));
        if (id.isEmpty()) {
            if (params.contains(QStringLiteral("offset")))
                return reply(400, "{\"error\": \"offset without upload_id\"}");
            // A chunk without upload_id opens a new upload; an offset with no upload_id is refused
            // because nothing has been stored yet.
            id = QStringLiteral("upl%1").arg(++m_counter);
            m_uploads.insert(id, QByteArray());
        } else if (!m_uploads.contains(id)) {
            return reply(404, "{\"error\": \"unknown upload_id\"}");
        }
        QByteArray& bytes = m_uploads[id];
        // An offset that differs from the bytes already held gets a 400 that carries the real
        // offset; holding 8 bytes, offset 4 gets "offset": 8.
        if (params.contains(QStringLiteral("offset")) && params.value(QStringLiteral("offset")).toLongLong() != bytes.size())
            return reply(400, QStringLiteral("{\"upload_id\": \"%1\", \"offset\": %2}").arg(id).arg(bytes.size()).toUtf8());
        bytes += request.body;
        return reply(200, QStringLiteral("{\"upload_id\": \"%1\", \"offset\": %2, \"expires\": \"%3\"}")
                              .arg(id)
                              .arg(bytes.size())
                              .arg(timestamp(QDateTime::currentDateTimeUtc().addDays(1)))
                              .toUtf8());
    }
    if (name == QLatin1String("commit_chunked_upload")) {
        if (request.method != "POST")
            return reply(405, "");
        const QString id = params.value(QStringLiteral("upload_id"));
        if (!m_uploads.contains(id))
            return reply(400, "{\"error\": \"unknown upload_id\"}");
        const QString p = below("/1/commit_chunked_upload/");
        // take() removes the upload, so each id commits only once and a second commit gets 400.
        putFile(p, m_uploads.take(id));
        return reply(200, metadataJson(p).toUtf8());
    }
    if (name == QLatin1String("delete") || name == QLatin1String("create_folder")) {
        // These calls take the path from a parameter rather than the URL, and a missing leading
        // '/' is added.
        if (params.value(QStringLiteral("root")) != QLatin1String("dropbox"))
            return reply(400, "{\"error\": \"bad root\"}");
        QString p = params.value(QStringLiteral("path"));
        if (!p.startsWith(QLatin1Char('/')))
            p.prepend(QLatin1Char('/'));
        if (name == QLatin1String("delete")) {
            if (!m_tree.contains(p))
                return reply(404, "{\"error\": \"Path not found\"}");
            const QString json = metadataJson(p);
            // keys() returns a list made before the loop, so the removals do not disturb the
            // iteration; the node and every path below it are removed.
            for (const QString& k : m_tree.keys())
                if (k == p || k.startsWith(p + QLatin1Char('/')))
                    m_tree.remove(k);
            return reply(200, json.toUtf8());
        }
        // Creating an existing path, whether a file or a folder, gives 403.
        if (m_tree.contains(p))
            return reply(403, "{\"error\": \"exists\"}");
        makeFolder(p);
        return reply(200, metadataJson(p).toUtf8());
    }
    return reply(404, "{\"error\": \"not found\"}");
}

} // namespace ZRTest
