/*
 * Tests a Dropbox file device against a local fake of the service, one fresh fake, client and
 * device per test. Each test drives the device through open, read, write, flush, close or a folder
 * call, then checks the requests the fake's server recorded (method, path, query order and values,
 * body) and the files the fake now stores. Faults attached to a request name make the fake answer
 * with a status, cut or shorten the answer, slice it, delay it or report another offset. A
 * HardTimeout in each test aborts a hung wait, and every test then requires that it did not fire,
 * so a result never comes from the abort.
 */
#include "fakedropbox.h"
#include "qdropbox.h"
#include "qdropboxfile.h"

#include <QRegularExpression>
#include <QtTest>

using ZRTest::FakeDropbox;
using Request = ZRTest::LocalHttpServer::Request;

// Registers Fault with the meta-type system so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(FakeDropbox::Fault)

namespace {
// Ends every wait of the client and the file after a hard time-out, so that a hang fails the test
// instead of blocking the run.
class HardTimeout
{
public:
    // The timer is a member, so it dies with the guard at the end of the test and the lambda
    // cannot run on deleted objects. The default of 120000 ms is two minutes. On expiry both the
    // client's connection and the file's operation are aborted, which ends whichever blocking wait
    // is running.
    HardTimeout(QDropbox* client, QDropboxFile* file, int ms = 120000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, client, file] {
            m_fired = true;
            client->abortConnection();
            file->abortOperation();
        });
        m_timer.start(ms);
    }
    // Tests check that this is false at the end, so a result that only came about because of the
    // abort still fails.
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// Takes everything after the first '?'. With no '?', indexOf gives -1 and mid(0) returns the whole
// target. For example, "/1/files?a=1&b=2" gives "a=1&b=2".
QByteArray queryOf(const Request& r)
{
    return r.target.mid(r.target.indexOf('?') + 1);
}

// Keeps the names in the order they were sent, because tests compare whole lists and so also check
// their order. An item without '=' gives left(-1), which is the whole item.
QStringList queryNames(const Request& r)
{
    QStringList names;
    for (const QByteArray& item : queryOf(r).split('&'))
        names.append(QString::fromLatin1(item.left(item.indexOf('='))));
    return names;
}

// Returns the raw, still-encoded value of the first item with that name. An absent name and an
// empty value both give an empty array.
QByteArray queryValue(const Request& r, const QByteArray& name)
{
    for (const QByteArray& item : queryOf(r).split('&'))
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    return QByteArray();
}

// The signed items every file request must carry first, in this order. Each test appends its own
// request items, with oauth_signature last.
const QStringList kOAuthItems = {"oauth_consumer_key", "oauth_nonce", "oauth_signature_method",
                                 "oauth_timestamp", "oauth_token", "oauth_version"};

// A fault that makes the fake answer with this HTTP status.
FakeDropbox::Fault statusFault(int status)
{
    FakeDropbox::Fault f;
    f.status = status;
    return f;
}

// A fault that cuts the answer after 5 bytes; failedTransfers expects the failure text to report
// exactly 5 bytes received.
FakeDropbox::Fault droppedFault()
{
    FakeDropbox::Fault f;
    f.cutAfter = 5;
    return f;
}

// A fault that sends fewer body bytes than the answer announces.
FakeDropbox::Fault endsShortFault()
{
    FakeDropbox::Fault f;
    f.endsShort = true;
    return f;
}

// The cut of droppedFault(), which the network layer ends as a complete reply.
FakeDropbox::Fault droppedEndedAsCompleteFault()
{
    // Same cut as droppedFault(), but the answer is also ended short, so both ways of ending a
    // broken reply are covered by the same expectations.
    FakeDropbox::Fault f = droppedFault();
    f.endsShort = true;
    return f;
}
} // namespace

class TestDropboxFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settingsAfterConstruction();
    void readingDownloadsTheFile();
    void seekAndReadAtAndPastTheEnd();
    void writingInOnePieceOnClose();
    void chunkedUploadAndCommit();
    void largeOffsetIsCarriedOn();
    void streamedDownloadReassembles();
    void streamedDownloadFailures_data();
    void streamedDownloadFailures();
    void abortSilencesFlushAndCloseButNotFolderOperations();
    void folderOperations();
    void failedTransfers_data();
    void failedTransfers();
    void lateReplyOfAnAbandonedRequestIsIgnored();
    void namesReachTheirOwnPath_data();
    void namesReachTheirOwnPath();

private:
    // The request the fake received most recently, read right after a call to see what that call
    // sent.
    const Request& lastRequest() const { return fake->server().requests().last(); }
    // Filters the recorded requests by the name FakeDropbox::requestName derives from each path.
    QList<Request> requestsNamed(const QString& name) const;

    // Created in init() and deleted in cleanup(), so each test starts with an empty fake and a
    // fresh client and device.
    FakeDropbox* fake = nullptr;
    QDropbox* client = nullptr;
    QDropboxFile* file = nullptr;
};

void TestDropboxFile::init()
{
    // The fake must be started before host() is read. The folder and the access pair exist in
    // every test.
    fake = new FakeDropbox;
    QVERIFY(fake->start());
    fake->makeFolder(QStringLiteral("/Dumarovistelle"));
    fake->setAccessPair(QStringLiteral("acctok"), QStringLiteral("accsec"));
    // Plaintext signing is used for all tests except namesReachTheirOwnPath, which rebuilds the
    // client with HMAC-SHA1. The API, content and web hosts all point at the fake.
    client = new QDropbox(fake->appKey, fake->appSecret, QDropbox::SignPlaintext, fake->host());
    client->setContentHost(fake->host());
    client->setWebHost(fake->host());
    client->setToken(fake->accessToken);
    client->setTokenSecret(fake->accessTokenSecret);
    file = new QDropboxFile(client);
}

void TestDropboxFile::cleanup()
{
    // The device is deleted before the client it was built on, and the fake last.
    delete file;
    file = nullptr;
    delete client;
    client = nullptr;
    delete fake;
    fake = nullptr;
}

QList<Request> TestDropboxFile::requestsNamed(const QString& name) const
{
    QList<Request> found;
    for (const Request& r : fake->server().requests())
        if (FakeDropbox::requestName(r.path) == name)
            found.append(r);
    return found;
}

// A device built with a name takes that name and the client. By default it overwrites, is
// sequential and has a flush threshold of 1024; a negative threshold is stored as 0. It starts
// neither streaming nor aborted.
void TestDropboxFile::settingsAfterConstruction()
{
    QDropboxFile named(QStringLiteral("dropbox/a.zrsync"), client);
    QCOMPARE(named.filename(), QStringLiteral("dropbox/a.zrsync"));
    QCOMPARE(named.api(), client);
    QVERIFY(named.overwrite());
    QVERIFY(named.isSequential());
    QCOMPARE(named.flushThreshold(), qint64(1024));
    named.setFlushThreshold(-5);
    QCOMPARE(named.flushThreshold(), qint64(0));
    QVERIFY(!named.streaming);
    QVERIFY(!named.aborted);
}

void TestDropboxFile::readingDownloadsTheFile()
{
    HardTimeout guard(client, file);
    // The fake's path lacks the "dropbox" root that the device's name carries.
    fake->putFile(QStringLiteral("/Dumarovistelle/c.zrsync"), QByteArray("remote bytes"));
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/c.zrsync"));
    QVERIFY(file->open(QIODevice::ReadOnly));
    QCOMPARE(file->readAll(), QByteArray("remote bytes"));
    // The download goes to /1/files/ followed by the name, root included.
    QCOMPARE(requestsNamed(QStringLiteral("files")).last().path, QByteArray("/1/files/dropbox/Dumarovistelle/c.zrsync"));
    // Opening also takes the file's metadata.
    QCOMPARE(FakeDropbox::requestName(lastRequest().path), QStringLiteral("metadata"));
    // Changing the stored file is seen as a change, and the second check shows the answer stays
    // true.
    QVERIFY(!file->hasChanged());
    fake->putFile(QStringLiteral("/Dumarovistelle/c.zrsync"), QByteArray("changed"));
    QVERIFY(file->hasChanged());
    QVERIFY(file->hasChanged()); // stays changed until the next open

    // A missing file opens empty.
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/missing.zrsync"));
    QVERIFY(file->open(QIODevice::ReadOnly));
    QVERIFY(file->bufferedBytes().isEmpty());
    QCOMPARE(file->pos(), qint64(0));
    QCOMPARE(file->lastHttpStatus(), 404);
    QVERIFY(!guard.fired());
}

void TestDropboxFile::seekAndReadAtAndPastTheEnd()
{
    HardTimeout guard(client, file);
    // Truncate on a fresh device gives an empty buffer without needing a stored file.
    QVERIFY(file->open(QIODevice::ReadWrite | QIODevice::Truncate));
    QCOMPARE(file->write("0123456789"), qint64(10));
    QVERIFY(file->seek(4));
    char piece[4];
    QCOMPARE(file->read(piece, 3), qint64(3));
    QCOMPARE(QByteArray(piece, 3), QByteArray("456"));
    // Seeking to the size is allowed and reads 0 bytes there. Seeking to 11 or to -1 is refused
    // and leaves the position at 10.
    QVERIFY(file->seek(10));
    QCOMPARE(file->read(piece, 4), qint64(0));
    QVERIFY(!file->seek(11));
    QVERIFY(!file->seek(-1));
    QCOMPARE(file->pos(), qint64(10));
    // Writing inserts at the position.
    QVERIFY(file->seek(2));
    QCOMPARE(file->write("ab"), qint64(2));
    QCOMPARE(file->bufferedBytes(), QByteArray("01ab23456789"));
    QCOMPARE(file->pos(), qint64(4));
    QVERIFY(file->reset());
    QCOMPARE(file->pos(), qint64(0));
    QVERIFY(!guard.fired());
}

void TestDropboxFile::writingInOnePieceOnClose()
{
    HardTimeout guard(client, file);
    fake->putFile(QStringLiteral("/Dumarovistelle/w.txt"), QByteArray("abc"));
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/w.txt"));

    // Append downloads the current content and writes after it.
    QVERIFY(file->open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file->pos(), qint64(3));
    file->write("def");
    const int before = fake->server().requests().size();
    // Without streaming, close ignores both arguments and sends exactly one PUT to files_put under
    // the device's own name. The buffer keeps the uploaded bytes afterwards.
    file->close(QStringLiteral("ignored"), QStringLiteral("also/ignored"));
    QVERIFY(file->lastTransferOk());
    QCOMPARE(fake->server().requests().size(), before + 1);
    QCOMPARE(lastRequest().method, QByteArray("PUT"));
    QCOMPARE(lastRequest().path, QByteArray("/1/files_put/dropbox/Dumarovistelle/w.txt"));
    QCOMPARE(queryNames(lastRequest()), kOAuthItems + QStringList({"overwrite", "oauth_signature"}));
    QCOMPARE(queryValue(lastRequest(), "overwrite"), QByteArray("true"));
    QCOMPARE(fake->file(QStringLiteral("/Dumarovistelle/w.txt")), QByteArray("abcdef"));
    QCOMPARE(file->bufferedBytes(), QByteArray("abcdef"));

    // Plain writing starts empty; the overwrite flag travels with the upload.
    QVERIFY(file->open(QIODevice::WriteOnly));
    QVERIFY(file->bufferedBytes().isEmpty());
    file->write("new");
    // The flag is set after the write and still reaches this upload's query, so the flag's value
    // at the time of the upload is what is sent.
    file->setOverwrite(false);
    QVERIFY(file->flush(true));
    QCOMPARE(queryValue(lastRequest(), "overwrite"), QByteArray("false"));
    QCOMPARE(fake->file(QStringLiteral("/Dumarovistelle/w.txt")), QByteArray("new"));

    // A read-only device that was not aborted is left alone by close.
    QVERIFY(file->open(QIODevice::ReadOnly));
    const int requests = fake->server().requests().size();
    file->close(QString(), QString());
    QCOMPARE(fake->server().requests().size(), requests);
    QVERIFY(file->isOpen());
    QVERIFY(!guard.fired());
}

void TestDropboxFile::chunkedUploadAndCommit()
{
    HardTimeout guard(client, file);
    // Streaming is a public field set before open. In this mode each flush sends the buffer as one
    // chunk.
    file->streaming = true;
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/P.zrsync"));
    QVERIFY(file->open(QIODevice::WriteOnly));
    const QList<QByteArray> chunks = {QByteArray(3000, 'a'), QByteArray(70000, 'b'), QByteArray("c")};
    QString lastId;
    QByteArray lastOffset;
    for (int i = 0; i < chunks.size(); ++i) {
        QCOMPARE(file->write(chunks.at(i)), qint64(chunks.at(i).size()));
        // The argument is true only for the first chunk, which carries no upload_id or offset.
        // Each later chunk sends the id and offset from the previous reply.
        QVERIFY(file->flush(i == 0));
        const Request chunk = lastRequest();
        QCOMPARE(chunk.method, QByteArray("PUT"));
        QCOMPARE(chunk.path, QByteArray("/1/chunked_upload"));
        QCOMPARE(chunk.body, chunks.at(i));
        if (i == 0) {
            QCOMPARE(queryNames(chunk), kOAuthItems + QStringList({"oauth_signature"}));
        } else {
            QCOMPARE(queryNames(chunk), kOAuthItems + QStringList({"upload_id", "offset", "oauth_signature"}));
            QCOMPARE(QString::fromLatin1(queryValue(chunk, "upload_id")), lastId);
            QCOMPARE(queryValue(chunk, "offset"), lastOffset);
        }
        // The next write starts a new chunk.
        QVERIFY(file->bufferedBytes().isEmpty());
        QCOMPARE(file->pos(), qint64(0));
        lastId = file->uploadIdentifier();
        lastOffset = file->uploadOffsetText().toLatin1();
        QVERIFY(!lastId.isEmpty());
    }
    // The final offset is the sum of the chunk sizes: 3000 + 70000 + 1 = 73001.
    QCOMPARE(lastOffset, QByteArray::number(73001));

    // The arguments of close name the root and the path the commit goes to. The commit is a POST
    // with an octet-stream body and the last offset, and the fake must then hold the three chunks
    // joined in order.
    file->close(QStringLiteral("dropbox"), QStringLiteral("Dumarovistelle/P.zrsync"));
    QVERIFY(file->lastTransferOk());
    const Request commit = lastRequest();
    QCOMPARE(commit.method, QByteArray("POST"));
    QCOMPARE(commit.path, QByteArray("/1/commit_chunked_upload/dropbox/Dumarovistelle/P.zrsync"));
    QCOMPARE(commit.body, QByteArray("123"));
    QCOMPARE(commit.headers.value("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(queryNames(commit), kOAuthItems + QStringList({"upload_id", "offset", "oauth_signature"}));
    QCOMPARE(queryValue(commit, "offset"), lastOffset);
    QCOMPARE(fake->file(QStringLiteral("/Dumarovistelle/P.zrsync")), chunks.at(0) + chunks.at(1) + chunks.at(2));
    // The fake's refused list stays empty only if nothing it received was rejected.
    QVERIFY(fake->refused.isEmpty());
    QVERIFY(!guard.fired());
}

void TestDropboxFile::largeOffsetIsCarriedOn()
{
    HardTimeout guard(client, file);
    file->streaming = true;
    QVERIFY(file->open(QIODevice::WriteOnly));
    FakeDropbox::Fault large;
    // The fake reports an offset of 3000000000, which is above 2147483647 and so does not fit in a
    // 32-bit int. The test checks that the text is kept unchanged.
    large.offsetOverride = "3000000000";
    fake->addFault(QStringLiteral("chunked_upload"), large);
    file->write("x");
    QVERIFY(file->flush(true));
    QCOMPARE(file->uploadOffsetText(), QStringLiteral("3000000000"));
    file->write("y");
    // The fake refuses an offset that does not match what it holds.
    QVERIFY(!file->flush(false));
    QCOMPARE(queryValue(lastRequest(), "offset"), QByteArray("3000000000"));
    QCOMPARE(file->lastHttpStatus(), 400);
    QVERIFY(!guard.fired());
}

void TestDropboxFile::streamedDownloadReassembles()
{
    HardTimeout guard(client, file);
    QByteArray content;
    // 300 bytes with varied values, each i*7 cut to a char.
    for (int i = 0; i < 300; ++i)
        content.append(char(i * 7));
    fake->putFile(QStringLiteral("/Dumarovistelle/s.zrsync"), content);
    FakeDropbox::Fault sliced;
    // The fake sends the body one byte at a time, 1 ms apart.
    sliced.sliceBytes = 1;
    sliced.sliceDelayMs = 1;
    fake->addFault(QStringLiteral("files"), sliced);

    QByteArray received;
    int pieces = 0;
    // In streaming mode the downloaded bytes go out through getData as they arrive rather than
    // into the buffer.
    connect(file, &QDropboxFile::getData, this, [&](const QByteArray& piece) {
        received += piece;
        ++pieces;
    });
    QSignalSpy bytes(file, &QDropboxFile::progressByte);
    QSignalSpy errors(file, &QDropboxFile::error);
    file->streaming = true;
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/s.zrsync"));
    QVERIFY(file->open(QIODevice::ReadOnly));
    QVERIFY(!guard.fired());
    QCOMPARE(received, content);
    // On a loaded machine the network layer may join slices; what counts is that the bytes were
    // handed on as they came, in more than one piece.
    QVERIFY2(pieces > 1, qPrintable(QString::number(pieces)));
    QVERIFY(file->bufferedBytes().isEmpty());
    QVERIFY(!bytes.isEmpty());
    // The last progress report equals the full size, 300.
    QCOMPARE(bytes.last().at(0).toDouble(), double(content.size()));
    QCOMPARE(errors.size(), 0);
    QVERIFY(!file->aborted);
}

void TestDropboxFile::streamedDownloadFailures_data()
{
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("errorSignals");
    // A missing file still opens, with no error signal, as in the unstreamed case. A 500, a 401 or
    // a cut answer fails the open, emits one error and leaves the device aborted.
    QTest::newRow("missing file") << statusFault(404) << true << 0;
    QTest::newRow("server error") << statusFault(500) << false << 1;
    QTest::newRow("refused token") << statusFault(401) << false << 1;
    QTest::newRow("dropped connection") << droppedFault() << false << 1;
}

void TestDropboxFile::streamedDownloadFailures()
{
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(bool, opened);
    QFETCH(int, errorSignals);
    HardTimeout guard(client, file);
    fake->putFile(QStringLiteral("/Dumarovistelle/s.zrsync"), QByteArray(40, 's'));
    fake->addFault(QStringLiteral("files"), fault);
    QByteArray received;
    connect(file, &QDropboxFile::getData, this, [&](const QByteArray& piece) { received += piece; });
    QSignalSpy errors(file, &QDropboxFile::error);
    file->streaming = true;
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/s.zrsync"));
    QCOMPARE(file->open(QIODevice::ReadOnly), opened);
    QVERIFY(!guard.fired());
    QCOMPARE(errors.size(), errorSignals);
    // aborted is set exactly when the open fails.
    QCOMPARE(file->aborted, !opened);
    // The body of a failed reply never reaches the receiver as file content.
    QVERIFY2(!received.contains("fault"), received.constData());
    QVERIFY(file->bufferedBytes().isEmpty());
}

void TestDropboxFile::abortSilencesFlushAndCloseButNotFolderOperations()
{
    HardTimeout guard(client, file);
    file->streaming = true;
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/a.zrsync"));
    QVERIFY(file->open(QIODevice::WriteOnly));
    file->write("pending");
    // Abort closes the device and sets aborted. After that flush fails, and close sends no
    // request, so the pending bytes never reach the fake.
    file->abortOperation();
    QVERIFY(file->aborted);
    QVERIFY(!file->isOpen());
    const int before = fake->server().requests().size();
    QVERIFY(!file->flush(true));
    file->close(QStringLiteral("dropbox"), QStringLiteral("Dumarovistelle/a.zrsync"));
    QCOMPARE(fake->server().requests().size(), before);
    QVERIFY(!fake->exists(QStringLiteral("/Dumarovistelle/a.zrsync")));

    // Folder operations still go out, but a reply that was not read is no success.
    QVERIFY(!file->createFolder(QStringLiteral("Dumarovistelle/made"), QStringLiteral("dropbox")));
    QCOMPARE(fake->server().requests().size(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(fake->exists(QStringLiteral("/Dumarovistelle/made")), 60000);
    QVERIFY(file->aborted);

    // Opening again clears the abort.
    QVERIFY(file->open(QIODevice::WriteOnly));
    QVERIFY(!file->aborted);
    QVERIFY(!guard.fired());
}

void TestDropboxFile::folderOperations()
{
    HardTimeout guard(client, file);
    // Folder calls use GET with root and path first. Unlike file requests, their signed items have
    // no nonce and no timestamp.
    QVERIFY(file->createFolder(QStringLiteral("Dumarovistelle/sub"), QStringLiteral("dropbox")));
    QVERIFY(fake->exists(QStringLiteral("/Dumarovistelle/sub")));
    const Request create = lastRequest();
    QCOMPARE(create.method, QByteArray("GET"));
    QCOMPARE(create.path, QByteArray("/1/fileops/create_folder"));
    const QStringList folderItems = {"root", "path", "oauth_consumer_key", "oauth_signature_method",
                                     "oauth_token", "oauth_version", "oauth_signature"};
    QCOMPARE(queryNames(create), folderItems);
    // A folder that exists already is refused.
    QVERIFY(!file->createFolder(QStringLiteral("Dumarovistelle/sub"), QStringLiteral("dropbox")));
    QCOMPARE(file->lastHttpStatus(), 403);

    fake->putFile(QStringLiteral("/Dumarovistelle/old.zrsync"), QByteArray("old"));
    QVERIFY(file->removeFile(QStringLiteral("/Dumarovistelle/old.zrsync"), QStringLiteral("dropbox")));
    QVERIFY(!fake->exists(QStringLiteral("/Dumarovistelle/old.zrsync")));
    QCOMPARE(queryNames(lastRequest()), folderItems);
    QCOMPARE(lastRequest().path, QByteArray("/1/fileops/delete"));
    // A handled folder reply carries no upload.
    QVERIFY(file->uploadIdentifier().isEmpty());
    QCOMPARE(file->uploadOffsetText(), QStringLiteral("0"));
    QVERIFY(!file->removeFile(QStringLiteral("/Dumarovistelle/old.zrsync"), QStringLiteral("dropbox")));
    QCOMPARE(file->lastHttpStatus(), 404);
    QVERIFY(!guard.fired());
}

void TestDropboxFile::failedTransfers_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("answeredBeforeWork");
    QTest::addColumn<QString>("failure"); // what lastFailure() says, as a pattern

    // The service's status with its reason phrase, and its own words ("fault").
    const auto answered = [](int status) { return QStringLiteral("^HTTP %1 [A-Za-z ]+: fault$").arg(status); };
    for (const int status : {500, 409, 429}) {
        // Chunk and commit answers of 500, 409 and 429 each report that status.
        QTest::addRow("chunk %d", status) << "chunked_upload" << statusFault(status) << status << true << answered(status);
        QTest::addRow("commit %d", status) << "commit_chunked_upload" << statusFault(status) << status << true
                                           << answered(status);
    }
    // The fake drops the connection after it has done the work: the client cannot know that it
    // succeeded. Whether the network layer ends the reply with an error or as complete, the same
    // cut reads the same.
    const int dropped = QDropboxFile::TransportFailure;
    for (const char* request : {"files", "files_put", "chunked_upload", "commit_chunked_upload", "delete", "create_folder"}) {
        QTest::addRow("dropped %s", request) << request << droppedFault() << dropped << false
                                             << "^Answer ended after 5 of \\d+ bytes$";
        QTest::addRow("dropped %s, ended as complete", request) << request << droppedEndedAsCompleteFault() << dropped
                                                                << false << "^Answer ended after 5 of \\d+ bytes$";
    }
    // Status 200 and no transport error, but fewer body bytes than the answer announced: the
    // network layer can end a broken transfer that way, and only the byte count shows it.
    for (const char* request : {"files", "files_put", "chunked_upload", "commit_chunked_upload", "delete", "create_folder"})
        QTest::addRow("ended short %s", request) << request << endsShortFault() << dropped << false
                                                 << "^Answer ended after \\d+ of \\d+ bytes$";
    // A download refused with 500 and an upload refused with 402 report that status and its text.
    QTest::newRow("download 500") << "files" << statusFault(500) << 500 << true << answered(500);
    QTest::newRow("upload 402") << "files_put" << statusFault(402) << 402 << true << answered(402);
}

// Each kind of request is run once with the fault; it must report failure, and a refusal leaves
// the stored file as it was.
void TestDropboxFile::failedTransfers()
{
    QFETCH(QString, request);
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(int, status);
    QFETCH(bool, answeredBeforeWork);
    QFETCH(QString, failure);
    HardTimeout guard(client, file);
    // Every case starts with this stored content, which the answered-before-work cases check
    // afterwards.
    const QString stored = QStringLiteral("/Dumarovistelle/t.zrsync");
    fake->putFile(stored, QByteArray("stored stream"));
    file->setFilename(QStringLiteral("dropbox") + stored);

    bool ok = true;
    if (request == QLatin1String("files")) {
        // Each branch adds the fault just before the call under test. In the chunk and commit
        // cases that is after the successful first chunk, so only the step under test meets it.
        fake->addFault(request, fault);
        ok = file->open(QIODevice::ReadOnly);
        QVERIFY(file->bufferedBytes().isEmpty());
    } else if (request == QLatin1String("files_put")) {
        QVERIFY(file->open(QIODevice::WriteOnly));
        file->write("replacement");
        fake->addFault(request, fault);
        ok = file->flush(true);
    } else if (request == QLatin1String("chunked_upload")) {
        file->streaming = true;
        QVERIFY(file->open(QIODevice::WriteOnly));
        file->write("first");
        QVERIFY(file->flush(true));
        const QString id = file->uploadIdentifier();
        const QString offset = file->uploadOffsetText();
        file->write("second");
        fake->addFault(request, fault);
        ok = file->flush(false);
        // The chunk's bytes are gone; the upload's state is the one before it.
        QVERIFY(file->bufferedBytes().isEmpty());
        QCOMPARE(file->uploadIdentifier(), id);
        QCOMPARE(file->uploadOffsetText(), offset);
    } else if (request == QLatin1String("commit_chunked_upload")) {
        file->streaming = true;
        QVERIFY(file->open(QIODevice::WriteOnly));
        file->write("replacement");
        QVERIFY(file->flush(true));
        fake->addFault(request, fault);
        // mid(1) drops the leading slash, since close takes the root and the path separately.
        file->close(QStringLiteral("dropbox"), stored.mid(1));
        ok = file->lastTransferOk();
    } else if (request == QLatin1String("delete")) {
        fake->addFault(request, fault);
        // A separate file is deleted, so the check on the stored file is not affected by the
        // delete.
        fake->putFile(QStringLiteral("/Dumarovistelle/d"), QByteArray("d"));
        ok = file->removeFile(QStringLiteral("/Dumarovistelle/d"), QStringLiteral("dropbox"));
    } else {
        fake->addFault(request, fault);
        ok = file->createFolder(QStringLiteral("Dumarovistelle/f"), QStringLiteral("dropbox"));
    }
    QVERIFY(!guard.fired());
    QVERIFY(!ok);
    QVERIFY(!file->lastTransferOk());
    QCOMPARE(file->lastHttpStatus(), status);
    QVERIFY2(QRegularExpression(failure).match(file->lastFailure()).hasMatch(), qPrintable(file->lastFailure()));
    // Only a fault answered before the fake did the work proves the stored file untouched. A cut
    // comes after the work, so nothing can be checked there.
    if (answeredBeforeWork)
        QCOMPARE(fake->file(stored), QByteArray("stored stream"));
}

void TestDropboxFile::lateReplyOfAnAbandonedRequestIsIgnored()
{
    HardTimeout guard(client, file);
    fake->putFile(QStringLiteral("/Dumarovistelle/r.zrsync"), QByteArray("the real content"));
    FakeDropbox::Fault slowPut;
    // The upload is answered after 400 ms and the later download after 1500 ms. The upload's reply
    // therefore arrives while the download is still being waited for.
    slowPut.delayMs = 400;
    fake->addFault(QStringLiteral("files_put"), slowPut);
    FakeDropbox::Fault slowerGet;
    slowerGet.delayMs = 1500;
    fake->addFault(QStringLiteral("files"), slowerGet);

    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/other"));
    QVERIFY(file->open(QIODevice::WriteOnly));
    file->write("upload");
    // An upload in one piece is not stopped by the abort: its reply arrives during the next wait.
    const QMetaObject::Connection abortOnArrival =
        connect(&fake->server(), &ZRTest::LocalHttpServer::requestReceived, file, [this] {
            // When the fake receives the upload, the abort is queued with a zero delay. It then
            // runs from the event loop during putFile's wait, not inside the server's signal.
            if (FakeDropbox::requestName(fake->server().requests().last().path) == QLatin1String("files_put"))
                QTimer::singleShot(0, file, [this] { file->abortOperation(); });
        });
    // putFile fails and the device is aborted, but the upload's reply is still on its way.
    QVERIFY(!file->putFile());
    disconnect(abortOnArrival);
    QVERIFY(file->aborted);

    QSignalSpy written(file, &QIODevice::bytesWritten);
    file->setFilename(QStringLiteral("dropbox/Dumarovistelle/r.zrsync"));
    // The late upload reply arrives during this open's wait. It must neither change the content
    // read nor emit bytesWritten.
    QVERIFY(file->open(QIODevice::ReadOnly));
    QVERIFY(!guard.fired());
    QCOMPARE(file->readAll(), QByteArray("the real content"));
    QCOMPARE(written.size(), 0);
    // The fake still stored the upload, because an upload in one piece is not stopped by the
    // abort.
    QVERIFY(fake->exists(QStringLiteral("/Dumarovistelle/other")));
}

void TestDropboxFile::namesReachTheirOwnPath_data()
{
    QTest::addColumn<QString>("name");
    // Each name holds a character that has its own meaning in an address or in encoding: '#', '?',
    // '%', '+', a blank, or a non-ASCII letter.
    QTest::newRow("hash") << QStringLiteral("A#B");
    QTest::newRow("question mark") << QStringLiteral("x?y");
    QTest::newRow("percent") << QStringLiteral("50%41off");
    QTest::newRow("plus") << QStringLiteral("a+b");
    QTest::newRow("blank") << QStringLiteral("My Coins");
    QTest::newRow("accented") << QStringLiteral("Caf\u00e9");
}

// Signed with HMAC-SHA1, so the signature must also be computed over the address as it is sent.
void TestDropboxFile::namesReachTheirOwnPath()
{
    QFETCH(QString, name);
    // The shared device and client are replaced by ones that sign with HMAC-SHA1; cleanup()
    // deletes these new ones.
    delete file;
    delete client;
    client = new QDropbox(fake->appKey, fake->appSecret, QDropbox::SignHmacSha1, fake->host());
    client->setContentHost(fake->host());
    client->setToken(fake->accessToken);
    client->setTokenSecret(fake->accessTokenSecret);
    file = new QDropboxFile(client);
    HardTimeout guard(client, file);
    const QString path = QStringLiteral("/Dumarovistelle/") + name;

    file->setFilename(QStringLiteral("dropbox") + path);
    QVERIFY(file->open(QIODevice::WriteOnly));
    file->write("one piece");
    QVERIFY(file->flush(true));
    QCOMPARE(fake->file(path), QByteArray("one piece"));
    QVERIFY(file->open(QIODevice::ReadOnly));
    QCOMPARE(file->readAll(), QByteArray("one piece"));
    // The metadata reports the name unencoded, as the path was given.
    QCOMPARE(file->metadata().path(), path);

    file->streaming = true;
    QVERIFY(file->open(QIODevice::WriteOnly));
    file->write("chunked");
    QVERIFY(file->flush(true));
    // The chunked upload is committed to a second name next to the first, ".2" appended.
    file->close(QStringLiteral("dropbox"), path.mid(1) + QStringLiteral(".2"));
    QVERIFY(file->lastTransferOk());
    QCOMPARE(fake->file(path + QStringLiteral(".2")), QByteArray("chunked"));

    QVERIFY(file->createFolder(path + QStringLiteral(" dir"), QStringLiteral("dropbox")));
    QVERIFY(fake->exists(path + QStringLiteral(" dir")));
    QVERIFY(file->removeFile(path, QStringLiteral("dropbox")));
    QVERIFY(!fake->exists(path));
    // On failure, the message lists what the fake refused.
    QVERIFY2(fake->refused.isEmpty(), qPrintable(fake->refused.join(QLatin1Char(' '))));
    QVERIFY(!guard.fired());
}

// Runs the tests on a non-GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDropboxFile)
#include "tst_dropboxfile.moc"
