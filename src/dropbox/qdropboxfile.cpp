#include "qdropboxfile.h"

#include "qdropbox.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace {
// QByteArray cannot grow to a full 2 GiB; its header takes a few bytes of the int range.
constexpr qint64 kMaxBufferSize = std::numeric_limits<int>::max() - 64;

// A remote path with every segment percent-encoded and its "/" kept, so that a name holding "#",
// "?" or "%" still addresses its own file.
QString encodePath(const QString& path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QDropbox::percentEncode(segment);
    return segments.join(QLatin1Char('/'));
}

// The chunk reply's "offset" is the size received so far and passes 4 GiB on large uploads, where
// the reply reader no longer types it as an integer.
QString offsetText(const QDropboxJson& json)
{
    const QString key = QStringLiteral("offset");
    switch (json.type(key)) {
    case QDropboxJson::IntKind: return QString::number(json.getInt(key));
    case QDropboxJson::UIntKind: return QString::number(json.getUInt(key));
    case QDropboxJson::DoubleKind: {
        const double value = json.getDouble(key);
        if (value >= 0 && value < 9.0e18 && std::floor(value) == value)
            return QString::number(qint64(value));
        return QStringLiteral("0");
    }
    default: return QStringLiteral("0");
    }
}

const char kReceivedProperty[] = "zrReceivedBytes";
} // namespace

class QDropboxFile::ReplySignalScope
{
public:
    ReplySignalScope(QDropboxFile* file, QNetworkReply* reply) : m_file(file), m_reply(reply)
    {
        if (m_reply)
            ++m_file->replySignalDepth[m_reply];
    }
    ~ReplySignalScope()
    {
        if (!m_reply || !m_file)
            return;
        const auto it = m_file->replySignalDepth.find(m_reply);
        if (it == m_file->replySignalDepth.end() || --it.value() > 0)
            return;
        m_file->replySignalDepth.erase(it);
        // Posted from inside the delivery, the deletion waits until control is back in the event
        // loop below it: an event loop that a later receiver of the same delivery runs does not
        // process it.
        if (m_file->finishedDuringSignal.removeAll(m_reply) > 0)
            m_reply->deleteLater();
    }
    ReplySignalScope(const ReplySignalScope&) = delete;
    ReplySignalScope& operator=(const ReplySignalScope&) = delete;

private:
    QPointer<QDropboxFile> m_file;
    QNetworkReply* m_reply;
};

QDropboxFile::QDropboxFile(QObject* parent) : QIODevice(parent)
{
    manager = new QNetworkAccessManager(this);
    connectSignals();
}

QDropboxFile::QDropboxFile(QDropbox* api, QObject* parent) : QDropboxFile(parent)
{
    client = api;
}

QDropboxFile::QDropboxFile(const QString& filename, QDropbox* api, QObject* parent) : QDropboxFile(parent)
{
    fileName = filename;
    client = api;
}

QDropboxFile::~QDropboxFile()
{
    // A wait still on the stack returns at once and sees that its object is gone.
    if (waitLoop)
        waitLoop->quit();
    disconnect(manager, nullptr, this, nullptr);
}

void QDropboxFile::connectSignals()
{
    connect(manager, &QNetworkAccessManager::finished, this, &QDropboxFile::networkRequestFinished,
            Qt::UniqueConnection);
}

bool QDropboxFile::event(QEvent* event)
{
    return QIODevice::event(event);
}

bool QDropboxFile::open(OpenMode mode)
{
    aborted = false;
    // Unbuffered: the device's own read-ahead would keep bytes past a later seek of ours.
    if (!QIODevice::open(mode | QIODevice::Unbuffered))
        return false;
    if (!(mode & QIODevice::WriteOnly)) {
        if (!getFileContent(fileName))
            return false;
        position = 0;
    } else if ((mode & QIODevice::Truncate) || !(mode & QIODevice::Append)) {
        buffer.clear();
        position = 0;
    } else {
        if (!getFileContent(fileName))
            return false;
        position = buffer.size();
    }
    takeMetadata();
    return true;
}

void QDropboxFile::takeMetadata()
{
    delete fileMetadata;
    fileMetadata = nullptr;
    if (!client)
        return;
    QPointer<QDropboxFile> self(this);
    const QDropboxFileInfo answer = client->requestMetadataAndWait(fileName);
    if (!self)
        return;
    fileMetadata = new QDropboxFileInfo(answer.strContent(), this);
    if (!fileMetadata->isValid())
        fileMetadata->clear();
}

void QDropboxFile::close(const QString& root, const QString& path)
{
    if (aborted) {
        QIODevice::close();
        return;
    }
    if (!(openMode() & QIODevice::WriteOnly))
        return;
    if (streaming)
        putChunkedEnd(root, path);
    else
        putFile();
}

bool QDropboxFile::flush(bool first)
{
    if (aborted) {
        transferOk = false;
        return false;
    }
    return streaming ? putChunked(first) : putFile();
}

bool QDropboxFile::seek(qint64 p)
{
    if (p < 0 || p > buffer.size())
        return false;
    // The base device refuses to seek a sequential device; the position is ours alone.
    position = int(p);
    return true;
}

bool QDropboxFile::reset()
{
    position = 0;
    return true;
}

qint64 QDropboxFile::readData(char* data, qint64 maxSize)
{
    if (buffer.isEmpty() || position >= buffer.size() || maxSize <= 0)
        return 0;
    const qint64 n = qMin<qint64>(maxSize, buffer.size() - position);
    memcpy(data, buffer.constData() + position, size_t(n));
    position += int(n);
    return n;
}

qint64 QDropboxFile::writeData(const char* data, qint64 len)
{
    if (len <= 0 || len > kMaxBufferSize - buffer.size())
        return 0;
    const int before = buffer.size();
    buffer.insert(qMin(position, before), data, int(len));
    if (buffer.size() != before + len)
        return 0;
    position = qMin(position, before) + int(len);
    return len;
}

QNetworkReply* QDropboxFile::sendRequest(Operation op, const QString& pathArgument, const QString& root,
                                         const QString& path, bool continued)
{
    const bool folderOp = op == OpDelete || op == OpCreateFolder;
    QUrl url = folderOp ? QUrl(client->apiUrl(), QUrl::StrictMode) : QDropbox::hostUrl(client->contentHost());
    const QString version = client->apiVersion().left(1);
    QString urlPath;
    switch (op) {
    case OpDownload: urlPath = QStringLiteral("/%1/files/%2").arg(version, encodePath(pathArgument)); break;
    case OpPutFile: urlPath = QStringLiteral("/%1/files_put/%2").arg(version, encodePath(pathArgument)); break;
    case OpChunk: urlPath = QStringLiteral("/%1/chunked_upload").arg(version); break;
    case OpCommit:
        urlPath = QStringLiteral("/%1/commit_chunked_upload/").arg(version) + encodePath(root)
                  + QLatin1Char('/') + encodePath(path);
        break;
    case OpDelete: urlPath = QStringLiteral("/%1/fileops/delete").arg(version); break;
    case OpCreateFolder: urlPath = QStringLiteral("/%1/fileops/create_folder").arg(version); break;
    }
    url.setPath(urlPath, QUrl::TolerantMode);
    // A transfer that ends without a reply (an abort, the watchdog) must not report the status
    // of an earlier one.
    lastStatus = 0;
    failureText.clear();

    QUrlQuery query;
    if (folderOp) {
        // Encoded here so that "+", "%" and "&" in a name reach the service as themselves.
        query.addQueryItem(QStringLiteral("root"), QDropbox::percentEncode(root));
        query.addQueryItem(QStringLiteral("path"), QDropbox::percentEncode(path));
        query.addQueryItem(QStringLiteral("oauth_consumer_key"), client->appKey());
        query.addQueryItem(QStringLiteral("oauth_signature_method"), client->signatureMethodString());
        query.addQueryItem(QStringLiteral("oauth_token"), client->token());
        query.addQueryItem(QStringLiteral("oauth_version"), client->apiVersion());
    } else {
        query.addQueryItem(QStringLiteral("oauth_consumer_key"), client->appKey());
        query.addQueryItem(QStringLiteral("oauth_nonce"), QDropbox::generateNonce(128));
        query.addQueryItem(QStringLiteral("oauth_signature_method"), client->signatureMethodString());
        query.addQueryItem(QStringLiteral("oauth_timestamp"), QString::number(QDateTime::currentMSecsSinceEpoch() / 1000));
        query.addQueryItem(QStringLiteral("oauth_token"), client->token());
        query.addQueryItem(QStringLiteral("oauth_version"), client->apiVersion());
        if (op == OpPutFile)
            query.addQueryItem(QStringLiteral("overwrite"), overwriteFlag ? QStringLiteral("true") : QStringLiteral("false"));
        if (op == OpCommit || (op == OpChunk && continued)) {
            query.addQueryItem(QStringLiteral("upload_id"), QDropbox::percentEncode(uploadId));
            query.addQueryItem(QStringLiteral("offset"), uploadOffset);
        }
    }
    url.setQuery(query);
    const QString method = op == OpPutFile || op == OpChunk ? QStringLiteral("PUT")
                           : op == OpCommit                 ? QStringLiteral("POST")
                                                            : QStringLiteral("GET");
    // The query keeps an encoded value as it is, so the signature is encoded once, here.
    query.addQueryItem(QStringLiteral("oauth_signature"), QDropbox::percentEncode(client->oAuthSign(url, method)));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (method == QLatin1String("PUT")) {
        reply = manager->put(request, buffer);
    } else if (method == QLatin1String("POST")) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        reply = manager->post(request, QByteArrayLiteral("123"));
    } else {
        reply = manager->get(request);
    }
    // When the connection closes in the middle of a body, the network layer can end the reply as
    // if it were complete: what arrives is counted, so that a short body is taken for the broken
    // transfer it is.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply](qint64 received, qint64) { reply->setProperty(kReceivedProperty, received); });
    if (op == OpDownload)
        connect(reply, &QNetworkReply::downloadProgress, this, &QDropboxFile::clacProgress);
    else if (op == OpPutFile || op == OpChunk)
        connect(reply, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    requestKind = op == OpDownload ? KindDownload : KindWrite;
    return reply;
}

// Returns 1 when the reply was handled, 0 when the wait ended without it (an abort), and -1 when
// this object was destroyed during the wait, after which the caller must not touch it.
int QDropboxFile::waitFor(QNetworkReply* reply)
{
    awaitedReply = reply;
    awaitedHandled = false;
    QPointer<QDropboxFile> self(this);
    QEventLoop loop;
    QEventLoop* outer = waitLoop;
    waitLoop = &loop;
    // A quit before exec() would be lost: wait only while the reply is still outstanding.
    if (awaitedReply == reply)
        loop.exec();
    if (!self)
        return -1;
    waitLoop = outer;
    if (awaitedReply == reply)
        awaitedReply = nullptr;
    return awaitedHandled ? 1 : 0;
}

int QDropboxFile::replyStatus(QNetworkReply* reply) const
{
    const QVariant attribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = attribute.isValid() ? attribute.toInt() : 0;
    if (status >= 200 && status <= 299) {
        const bool cutShort = QDropbox::endedEarly(reply, reply->property(kReceivedProperty).toLongLong());
        return reply->error() == QNetworkReply::NoError && !cutShort ? 0 : TransportFailure;
    }
    return status > 0 ? status : TransportFailure;
}

QString QDropboxFile::replyFailure(QNetworkReply* reply, const QByteArray& body) const
{
    // The bytes a streamed download handed on are no longer in the reply: its progress counted them.
    const qint64 received = reply->property(kReceivedProperty).toLongLong();
    if (QDropbox::endedEarly(reply, received))
        return QDropbox::endedEarlyText(reply, received);
    return QDropbox::replyFailure(reply, body);
}

void QDropboxFile::networkRequestFinished(QNetworkReply* reply)
{
    disconnect(reply, nullptr, this, nullptr);
    if (replySignalDepth.contains(reply))
        finishedDuringSignal.append(reply);
    else
        reply->deleteLater();
    // A late reply of an earlier, abandoned request must not be taken for the one waited for.
    if (reply != awaitedReply)
        return;
    if (reply->isOpen() && !aborted) {
        if (requestKind == KindWrite)
            rplyFileWrite(reply);
        else if (requestKind == KindDownload)
            rplyFileContent(reply);
        else
            return;
        awaitedHandled = true;
    }
    awaitedReply = nullptr;
    if (waitLoop)
        waitLoop->quit();
}

void QDropboxFile::rplyFileWrite(QNetworkReply* reply)
{
    lastStatus = 0;
    QByteArray bytes = reply->readAll();
    const int status = replyStatus(reply);
    if (status != 0) {
        lastStatus = status;
        failureText = replyFailure(reply, bytes);
        return;
    }
    bytes = bytes.trimmed();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QDropboxJson json(QString::fromUtf8(bytes));
    if (json.isValid()) {
        uploadId = json.getString(QStringLiteral("upload_id"));
        uploadOffset = offsetText(json);
    } else {
        uploadId.clear();
        uploadOffset.clear();
    }
    emit bytesWritten(buffer.size());
}

void QDropboxFile::rplyFileContent(QNetworkReply* reply)
{
    lastStatus = 0;
    const QByteArray bytes = reply->readAll();
    const int status = replyStatus(reply);
    if (status != 0) {
        lastStatus = status;
        failureText = replyFailure(reply, bytes);
        return;
    }
    buffer = bytes;
    emit readyRead();
}

void QDropboxFile::slotReadyRead()
{
    auto* from = qobject_cast<QNetworkReply*>(sender());
    if (from && from != awaitedReply)
        return;
    const ReplySignalScope scope(this, from);
    if (!currentReply || !currentReply->isOpen()) {
        abortOperation();
        emit error();
        return;
    }
    const QVariant attribute = currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The body of a failed reply is no part of the file. A missing file is answered when the
    // reply finishes (an empty download); any other failure stops the transfer now.
    if (attribute.isValid() && attribute.toInt() == 404)
        return;
    if (currentReply->error() != QNetworkReply::NoError
        || (attribute.isValid() && (attribute.toInt() < 200 || attribute.toInt() > 299))) {
        // The receiver tells a refused token from a broken connection by it.
        lastStatus = replyStatus(currentReply);
        failureText = replyFailure(currentReply, currentReply->readAll());
        abortOperation();
        emit error();
        return;
    }
    emit getData(currentReply->readAll());
}

void QDropboxFile::clacProgress(qint64 done, qint64 total)
{
    if (aborted)
        return;
    auto* from = qobject_cast<QNetworkReply*>(sender());
    if (from && from != awaitedReply)
        return;
    const ReplySignalScope scope(this, from);
    emit progress(100.0 / double(total) * double(done));
    emit progressByte(double(done));
}

bool QDropboxFile::getFileContent(const QString& name)
{
    if (currentReply) {
        disconnect(currentReply, &QNetworkReply::downloadProgress, this, &QDropboxFile::clacProgress);
        disconnect(currentReply, &QIODevice::readyRead, this, &QDropboxFile::slotReadyRead);
    }
    transferOk = false;
    if (!client)
        return false;
    QNetworkReply* reply = sendRequest(OpDownload, name);
    currentReply = reply;
    if (streaming)
        connect(reply, &QIODevice::readyRead, this, &QDropboxFile::slotReadyRead);
    const int handled = waitFor(reply);
    if (handled < 0)
        return false;
    if (handled == 0) {
        // Ended by an abort; a caller that cleared the flag again ended the transfer on purpose.
        transferOk = !aborted;
        return transferOk;
    }
    if (lastStatus == 0) {
        currentReply = nullptr;
        transferOk = true;
    } else if (lastStatus == 404) {
        buffer.clear();
        currentReply = nullptr;
        transferOk = true;
    } else if (streaming) {
        // The receiver learns of a broken stream the same way whether it broke before or after
        // the last bytes arrived.
        abortOperation();
        emit error();
    }
    return transferOk;
}

bool QDropboxFile::putFile()
{
    aborted = false;
    transferOk = false;
    if (!client)
        return false;
    QNetworkReply* reply = sendRequest(OpPutFile, fileName);
    const int handled = waitFor(reply);
    if (handled < 0)
        return false;
    transferOk = handled == 1 && !aborted && lastStatus == 0;
    return transferOk;
}

bool QDropboxFile::putChunked(bool first)
{
    aborted = false;
    transferOk = false;
    if (!client)
        return false;
    QNetworkReply* reply = sendRequest(OpChunk, QString(), QString(), QString(), !first);
    currentReply = reply;
    const int handled = waitFor(reply);
    if (handled < 0)
        return false;
    if (aborted)
        return false;
    buffer.clear();
    position = 0;
    // Without an upload id the next chunk or the commit could not continue this upload.
    transferOk = handled == 1 && lastStatus == 0 && !uploadId.isEmpty();
    return transferOk;
}

bool QDropboxFile::putChunkedEnd(const QString& root, const QString& path)
{
    transferOk = false;
    if (aborted || !client)
        return false;
    QNetworkReply* reply = sendRequest(OpCommit, QString(), root, path);
    currentReply = reply;
    const int handled = waitFor(reply);
    if (handled < 0)
        return false;
    transferOk = handled == 1 && !aborted && lastStatus == 0;
    return transferOk;
}

bool QDropboxFile::folderOperation(Operation op, const QString& path, const QString& root)
{
    transferOk = false;
    if (!client)
        return false;
    QNetworkReply* reply = sendRequest(op, QString(), root, path);
    const int handled = waitFor(reply);
    if (handled < 0)
        return false;
    // A reply that was not read (the object is aborted) tells nothing about the operation.
    transferOk = handled == 1 && lastStatus == 0;
    return transferOk;
}

bool QDropboxFile::removeFile(const QString& path, const QString& root)
{
    return folderOperation(OpDelete, path, root);
}

bool QDropboxFile::createFolder(const QString& path, const QString& root)
{
    return folderOperation(OpCreateFolder, path, root);
}

QDropboxFileInfo QDropboxFile::metadata()
{
    if (!client)
        return QDropboxFileInfo();
    QPointer<QDropboxFile> self(this);
    if (!fileMetadata)
        takeMetadata();
    if (!self)
        return QDropboxFileInfo();
    return client->requestMetadataAndWait(fileName);
}

bool QDropboxFile::hasChanged()
{
    if (!client)
        return false;
    QPointer<QDropboxFile> self(this);
    if (!fileMetadata) {
        const QDropboxFileInfo answer = metadata();
        if (!self || !answer.isValid())
            return false;
    }
    const QDropboxFileInfo fresh = client->requestMetadataAndWait(fileName);
    // A failed request says nothing about the remote file.
    if (!self || !fileMetadata || !fresh.isValid())
        return false;
    return fresh.revisionHash() != fileMetadata->revisionHash();
}

QList<QDropboxFileInfo> QDropboxFile::revisions(int max)
{
    if (!client)
        return {};
    const QList<QDropboxFileInfo> list = client->requestRevisionsAndWait(fileName, max);
    if (client->error() != QDropbox::ErrNone)
        return {};
    return list;
}

void QDropboxFile::abortOperation()
{
    aborted = true;
    // Whatever still arrives for the running request is released unread.
    awaitedReply = nullptr;
    // The running reply is let go, not aborted. An abort gives it an error of its own, while the
    // network layer may already have queued its real one (a connection that closed as its last
    // bytes were read): that then comes as a second error for the same reply. Deleted, the reply
    // stops its transfer and takes whatever it had queued with it.
    if (currentReply && !currentReply->isFinished()) {
        disconnect(currentReply, nullptr, this, nullptr);
        currentReply->deleteLater();
    }
    if (waitLoop)
        waitLoop->quit();
    close(QString(), QString());
}

void QDropboxFile::startEventLoop()
{
    if (awaitedReply)
        waitFor(awaitedReply);
}

void QDropboxFile::stopEventLoop()
{
    if (waitLoop)
        waitLoop->quit();
}
