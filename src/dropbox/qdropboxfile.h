#pragma once

#include "qdropboxfileinfo.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

class QDropbox;
class QEventLoop;
class QNetworkReply;

// One file in the user's Dropbox seen as a sequential device over a local buffer. Reading opens
// download the file (whole into the buffer, or handed on through getData() as the bytes arrive
// when `streaming` is set); writes gather in the buffer and go out in one piece or as chunks of a
// chunked upload that close() commits. Every transfer waits for its own reply in a local event
// loop and has no time-out: a caller that needs one ends the wait with abortOperation().
//
// Only a reply with an HTTP status in 200-299 that ended without a transport error counts as a
// success; a download of a missing file (404) succeeds with an empty buffer. The outcome of the
// last transfer is kept in lastHttpStatus() and lastTransferOk().
class QDropboxFile : public QIODevice
{
    Q_OBJECT
public:
    // What the reply that is waited for is handled as.
    enum RequestKind { KindNone = 0, KindDownload = 1, KindWrite = 2 };
    // lastHttpStatus() of a reply that ended without a usable HTTP answer.
    static constexpr int TransportFailure = -1;

    explicit QDropboxFile(QObject* parent = nullptr);
    QDropboxFile(QDropbox* api, QObject* parent = nullptr);
    QDropboxFile(const QString& filename, QDropbox* api, QObject* parent = nullptr);
    ~QDropboxFile() override;

    // Public: the engine sets and reads them around every transfer.
    bool streaming = false;
    bool aborted = false;

    void connectSignals();

    void setFilename(const QString& filename) { fileName = filename; }
    QString filename() const { return fileName; }
    void setApi(QDropbox* api) { client = api; }
    QDropbox* api() const { return client; }
    void setOverwrite(bool overwrite) { overwriteFlag = overwrite; }
    bool overwrite() const { return overwriteFlag; }
    void setFlushThreshold(qint64 threshold) { threshold_ = threshold < 0 ? 0 : threshold; }
    qint64 flushThreshold() const { return threshold_; }

    bool event(QEvent* event) override;
    bool isSequential() const override { return true; }
    bool open(OpenMode mode) override;
    using QIODevice::close;
    void close(const QString& root, const QString& path);
    bool flush(bool first);
    qint64 pos() const override { return position; }
    bool seek(qint64 p) override;
    bool reset() override;
    bool isMode(OpenMode mode) const { return (openMode() & mode) == mode; }

    bool getFileContent(const QString& name);
    bool putFile();
    bool putChunked(bool first);
    bool putChunkedEnd(const QString& root, const QString& path);
    bool removeFile(const QString& path, const QString& root);
    bool createFolder(const QString& path, const QString& root);

    QDropboxFileInfo metadata();
    bool hasChanged();
    QList<QDropboxFileInfo> revisions(int max = 10);

    void abortOperation();
    void startEventLoop();
    void stopEventLoop();

    // True while an operation of this object waits for its reply; the object must outlive it.
    bool isWaiting() const { return waitLoop != nullptr; }
    int lastHttpStatus() const { return lastStatus; }
    // Why the last handled reply failed, in a few words for a message (the service's status and
    // the gist of its answer, or the network's reason); empty when it did not fail.
    QString lastFailure() const { return failureText; }
    // Whether the last transfer (download, upload, chunk, commit, folder operation) succeeded.
    bool lastTransferOk() const { return transferOk; }
    QString uploadIdentifier() const { return uploadId; }
    QString uploadOffsetText() const { return uploadOffset; }
    const QByteArray& bufferedBytes() const { return buffer; }
    RequestKind currentRequestKind() const { return requestKind; }

signals:
    void getData(QByteArray data);
    void progress(double percent);
    void progressByte(double bytes);
    void error();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 len) override;

private slots:
    void networkRequestFinished(QNetworkReply* reply);
    void clacProgress(qint64 done, qint64 total);
    void slotReadyRead();

private:
    enum Operation { OpDownload, OpPutFile, OpChunk, OpCommit, OpDelete, OpCreateFolder };

    // Later chunks and the commit (`continued`) carry the upload's id and offset.
    QNetworkReply* sendRequest(Operation op, const QString& pathArgument, const QString& root = QString(),
                               const QString& path = QString(), bool continued = false);
    int waitFor(QNetworkReply* reply);
    void rplyFileWrite(QNetworkReply* reply);
    void rplyFileContent(QNetworkReply* reply);
    int replyStatus(QNetworkReply* reply) const;
    QString replyFailure(QNetworkReply* reply, const QByteArray& body) const;
    void takeMetadata();
    bool folderOperation(Operation op, const QString& path, const QString& root);

    QDropbox* client = nullptr;
    QString fileName;
    bool overwriteFlag = true;
    qint64 threshold_ = 1024;
    QByteArray buffer;
    int position = 0;
    QPointer<QNetworkReply> currentReply;
    // The reply the running wait is for; a reply that is not it is released unread.
    QPointer<QNetworkReply> awaitedReply;
    bool awaitedHandled = false;
    QEventLoop* waitLoop = nullptr;
    RequestKind requestKind = KindNone;
    int lastStatus = 0;
    QString failureText;
    bool transferOk = false;
    QString uploadId;
    QString uploadOffset;
    QDropboxFileInfo* fileMetadata = nullptr;
    QNetworkAccessManager* manager = nullptr;

    // A receiver of this file's signals may run an event loop of its own (a message box, a pause)
    // while a reply's signal is being delivered, and the reply can finish inside that loop.
    // Deleting it there would leave the reply's own delivery (readyRead is followed by
    // downloadProgress) running on freed memory: a reply finished while one of its signals is on
    // the stack is released only when that delivery is over.
    class ReplySignalScope;
    QHash<QNetworkReply*, int> replySignalDepth;
    QList<QNetworkReply*> finishedDuringSignal;
};
