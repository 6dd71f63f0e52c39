/*
 * Qt Test suite that runs the Dropbox upload engine against a local fake Dropbox server and checks
 * the stream it stores, the requests it sends, its progress reports and its error messages. For
 * every test function, init builds a fresh temporary folder, a started fake, settings that send
 * all three Dropbox hosts to the fake with a valid token pair, a data file and a new engine with
 * spies on its error and completion signals. Each test builds a collection through makeCollection,
 * optionally queues faults on the fake, then calls upload(), which binds the engine to the data
 * file and runs its sync call under a hard time-out. Afterwards the test reads the fake's stored
 * files and recorded requests and the signals caught. cleanup restores the network wait time scale
 * and destroys everything in reverse order.
 */
#include "appsettings.h"
#include "cdropboxmanager.h"
#include "datafile.h"
#include "fakedropbox.h"
#include "netwait.h"
#include "qdropboxfile.h"

#include <QtTest>

#include <memory>

using ZRTest::FakeDropbox;
using Request = ZRTest::LocalHttpServer::Request;

// Registers the fault description as a metatype so it can serve as a column type in the
// data-driven tests.
Q_DECLARE_METATYPE(FakeDropbox::Fault)

namespace {
// The text the tests expect from the error signal when the service refuses the token with HTTP
// 401.
const QString kWithdrawn =
    QStringLiteral("Access to your Dropbox folder was withdrawn.\nSign in to Dropbox again to continue.");

// Cancels the engine's running operation after a hard time-out, so that a hang fails the test
// instead of blocking the run. Generous: the largest upload here takes seconds alone, and a minute
// and more on a machine whose every core is busy.
class HardTimeout
{
public:
    // The default of 300000 ms is five minutes. The timer starts in the constructor, so the guard
    // is made just before the blocking call, and it lives on the stack so it stops when that call
    // returns.
    explicit HardTimeout(CDropBoxManager* engine, int ms = 300000)
    {
        m_timer.setSingleShot(true);
        // The flag is set before cancelling, so upload() can tell a time-out from an ordinary
        // failure even when the cancel ends the run like one.
        QObject::connect(&m_timer, &QTimer::timeout, [this, engine] {
            m_fired = true;
            engine->cancelConnect();
        });
        m_timer.start(ms);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// UTF-16 big-endian, written out by hand.
QByteArray utf16(const QString& text)
{
    QByteArray out;
    // Each UTF-16 code unit becomes two bytes, high byte first: 'C' (0x0043) gives 0x00 0x43, so
    // "Coins.zr" of 8 characters gives 16 bytes, the length that precedes it in the golden stream.
    for (const QChar c : text)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return out;
}

// Writes v as four bytes, most significant first; be32(16) gives 00 00 00 10.
QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
    return out;
}

// The engine's stream reader opened to the test; its remote file never goes on the network.
class StreamReader : public CDropBoxManager
{
public:
    // Sets up only what the parser needs: a remote-file object owned by this reader, a reset
    // parser state, and the folder and name the parsed files go to.
    StreamReader(const QString& folder, const QString& name)
    {
        dropboxFile = new QDropboxFile(this);
        resetParser();
        targetFolder = QFileInfo(folder);
        targetName = name;
    }
    // Hands the stream to getData in pieces of pieceSize bytes, in order, the last one shorter. A
    // pieceSize of zero would never advance the loop, so callers pass the stream size instead; an
    // empty stream feeds nothing.
    void feed(const QByteArray& stream, int pieceSize)
    {
        for (int at = 0; at < stream.size(); at += pieceSize)
            getData(stream.mid(at, pieceSize));
    }
    bool aborted() const { return dropboxFile->aborted; }
};

// Every file below root with its bytes, by relative path.
QMap<QString, QByteArray> filesBelow(const QString& root)
{
    QMap<QString, QByteArray> out;
    // QDir::Hidden includes dot-files, and Subdirectories walks the whole tree; keys are paths
    // relative to root, so two trees in different places compare equal.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A file that fails to open is recorded with a marker instead of its bytes.
        out.insert(QDir(root).relativeFilePath(f.fileName()), f.open(QIODevice::ReadOnly) ? f.readAll() : "<unreadable>");
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first. The result is false if opening fails or fewer bytes are
    // written; empty bytes give an empty file and true.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

class TestDropboxUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void streamBytesAndRepeatedUpload();
    void uploadedStreamReadsBackInAnyPieces_data();
    void uploadedStreamReadsBackInAnyPieces();
    void remoteNames_data();
    void remoteNames();
    void freeSpace_data();
    void freeSpace();
    void chunking_data();
    void chunking();
    void failedUploads_data();
    void failedUploads();
    void rootCheckFailures_data();
    void rootCheckFailures();
    void refusedBeforeSending_data();
    void refusedBeforeSending();

private:
    // A collection "name" in the temporary folder, with its file and an images folder.
    void makeCollection(const QString& name, const QString& title, const QString& uid,
                        const QByteArray& fileBytes = QByteArray("collection"));
    // The images folder lies inside the collection folder and carries the collection's name, for
    // example <tmp>/Coins.zr/Coins.
    QString imagesFolder() const { return data->docFolder + QLatin1Char('/') + data->doc.name; }
    void upload();
    QList<Request> requestsNamed(const QString& name) const;
    QStringList streams() const;

    // Every per-test object sits in a unique_ptr so init can rebuild it and cleanup can destroy it
    // in a chosen order.
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<FakeDropbox> fake;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> data;
    std::unique_ptr<CDropBoxManager> engine;
    std::unique_ptr<QSignalSpy> errors;
    std::unique_ptr<QSignalSpy> done;
    // Every value the engine reported through its progress signal, in order of arrival.
    QList<double> progress;
    bool timedOut = false;
};

void TestDropboxUpload::initTestCase()
{
    // Test mode makes QStandardPaths return test-specific locations, so nothing the engine writes
    // lands in the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
}

void TestDropboxUpload::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    fake.reset(new FakeDropbox);
    QVERIFY(fake->start());
    fake->setAccessPair(QStringLiteral("acctok"), QStringLiteral("accsec"));
    settings.reset(new CAppSettings);
    // All three hosts point at the fake, so every request the engine makes reaches the local
    // server.
    for (const char* key : {"dropbox.apiHost", "dropbox.contentHost", "dropbox.webHost"})
        settings->namedValues.insert(QString::fromLatin1(key), fake->host());
    settings->namedValues.insert(QStringLiteral("dropbox.appKey"), fake->appKey);
    settings->namedValues.insert(QStringLiteral("dropbox.appSecret"), fake->appSecret);
    // The stored pair equals the fake's, so the engine starts signed in; tests that expect the
    // pair to be dropped check these two fields afterwards.
    settings->dropboxToken = fake->accessToken;
    settings->dropboxTokenSecret = fake->accessTokenSecret;
    data.reset(new CDataFile(nullptr, settings.get(), false));
    engine.reset(new CDropBoxManager);
    errors.reset(new QSignalSpy(engine.get(), &CDropBoxManager::error));
    done.reset(new QSignalSpy(engine.get(), &CDropBoxManager::complite));
    progress.clear();
    connect(engine.get(), &CDropBoxManager::progress, this, [this](double p) { progress.append(p); });
    timedOut = false;
}

void TestDropboxUpload::cleanup()
{
    // Cleanup runs even after a failed check, so the scale changed by rootCheckFailures is
    // restored here instead of in that test.
    CNetWait::setTimeScale(1.0);
    // The spies go before the engine they watch, the engine before the data file and settings it
    // was given, the fake after the engine, and the temporary folder last.
    errors.reset();
    done.reset();
    engine.reset();
    data.reset();
    settings.reset();
    fake.reset();
    tmp.reset();
}

void TestDropboxUpload::makeCollection(const QString& name, const QString& title, const QString& uid,
                                       const QByteArray& fileBytes)
{
    // For "Coins" the collection folder is <tmp>/Coins.zr and its file is <tmp>/Coins.zr/Coins.zr.
    const QString folder = tmp->path() + QStringLiteral("/") + name + QStringLiteral(".zr");
    data->docFolder = folder;
    data->fileName = name + QStringLiteral(".zr");
    data->doc.name = name;
    data->doc.title = title;
    data->doc.uniqueId = uid;
    QVERIFY(writeFile(folder + QLatin1Char('/') + data->fileName, fileBytes));
    QVERIFY(QDir().mkpath(imagesFolder()));
}

void TestDropboxUpload::upload()
{
    // The tests read the results right after this returns, so the sync call must run to its end
    // before returning.
    engine->init(data.get());
    HardTimeout guard(engine.get());
    engine->msterSyncCyrBD();
    timedOut = guard.fired();
}

QList<Request> TestDropboxUpload::requestsNamed(const QString& name) const
{
    QList<Request> found;
    // requestName reduces a recorded path to its operation, e.g.
    // "/1/commit_chunked_upload/dropbox/..." to "commit_chunked_upload".
    for (const Request& r : fake->server().requests())
        if (FakeDropbox::requestName(r.path) == name)
            found.append(r);
    return found;
}

QStringList TestDropboxUpload::streams() const
{
    QStringList found;
    // Streams are told apart from other stored files by the .zrsync ending.
    for (const QString& p : fake->paths())
        if (p.endsWith(QLatin1String(".zrsync")))
            found.append(p);
    return found;
}

void TestDropboxUpload::streamBytesAndRepeatedUpload()
{
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("u1"), "collection-bytes");
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/img1.jpg"), "JPEG1"));
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/sub/x.jpg"), "X"));
    // Neither a hidden file nor a link travels.
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/.DS_Store"), "hidden"));
    // The link points outside the images folder; the golden stream below counts only two images,
    // so neither the link nor the dot-file is in it.
    QVERIFY(writeFile(tmp->path() + QStringLiteral("/outside.jpg"), "outside"));
    QVERIFY(QFile::link(tmp->path() + QStringLiteral("/outside.jpg"), imagesFolder() + QStringLiteral("/link.jpg")));
    QVERIFY(!fake->exists(QStringLiteral("/Dumarovistelle")));

    upload();
    QVERIFY(!timedOut);
    QCOMPARE(errors->size(), 0);
    QCOMPARE(done->size(), 1);
    QCOMPARE(done->at(0).at(0).toString(), QStringLiteral("Synchronization successful"));
    // The first upload creates the application folder.
    QVERIFY(fake->exists(QStringLiteral("/Dumarovistelle")));

    // The collection file is a UTF-16 name length, the name, a content length and the content,
    // after a 4-byte magic value; then an image count of 2 and one such record per image. The
    // subfolder image is named file first, then its folder after a backslash: "x.jpg\\sub" has 9
    // characters, 18 bytes.
    const QByteArray golden = be32(0x73796E63) + be32(16) + utf16(QStringLiteral("Coins.zr")) + be32(16) + "collection-bytes"
                              + be32(2) + be32(16) + utf16(QStringLiteral("img1.jpg")) + be32(5) + "JPEG1"
                              + be32(18) + utf16(QStringLiteral("x.jpg\\sub")) + be32(1) + "X";
    const QString path = QStringLiteral("/Dumarovistelle/Coins_Coins_u1.zrsync");
    QCOMPARE(fake->file(path), golden);
    // The collection part and the image records leave as two chunks, as in the "no images" and
    // chunking rows.
    QCOMPARE(requestsNamed(QStringLiteral("chunked_upload")).size(), 2);
    QCOMPARE(requestsNamed(QStringLiteral("commit_chunked_upload")).last().path,
             QByteArray("/1/commit_chunked_upload/dropbox/Dumarovistelle/Coins_Coins_u1.zrsync"));
    // Progress starts at 0, passes 10, ends at 100 and never goes down.
    QCOMPARE(progress.first(), 0.0);
    QCOMPARE(progress.last(), 100.0);
    QVERIFY(progress.contains(10.0));
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY2(progress.at(i) >= progress.at(i - 1), qPrintable(QString::number(progress.at(i))));

    // The second upload replaces the stream.
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/img1.jpg"), "JPEG2"));
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(done->size(), 2);
    // The second upload leaves one stream under the same name, not a second file beside it.
    QCOMPARE(streams(), QStringList({path}));
    QVERIFY(fake->file(path).contains("JPEG2"));
    QCOMPARE(errors->size(), 0);
}

void TestDropboxUpload::uploadedStreamReadsBackInAnyPieces_data()
{
    QTest::addColumn<int>("pieceSize");
    // One-byte pieces split every length field and name across calls; 0 stands for the whole
    // stream in one call.
    QTest::newRow("1-byte pieces") << 1;
    QTest::newRow("one piece") << 0;
}

// What the upload writes, the download reads back into the same files.
void TestDropboxUpload::uploadedStreamReadsBackInAnyPieces()
{
    QFETCH(int, pieceSize);
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("u1"), "collection-bytes");
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/img1.jpg"), "JPEG1"));
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/sub/x.jpg"), "X"));
    // The three-level path and the empty file add a deep folder and a zero-length record to the
    // round trip.
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/a/b/deep.jpg"), QByteArray(3000, 'd')));
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/empty.jpg"), QByteArray()));
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(done->size(), 1);
    const QByteArray stream = fake->file(QStringLiteral("/Dumarovistelle/Coins_Coins_u1.zrsync"));

    const QString download = tmp->path() + QStringLiteral("/download/Coins.zr");
    QVERIFY(QDir().mkpath(download));
    StreamReader reader(download, QStringLiteral("Coins"));
    QStringList messages;
    connect(&reader, &CDropBoxManager::error, this, [&messages](const QString& m) { messages << m; });
    reader.feed(stream, pieceSize > 0 ? pieceSize : stream.size());
    QCOMPARE(messages, QStringList());
    QVERIFY(!reader.aborted());
    // The download tree matches the source folder file by file and byte by byte: Coins.zr plus
    // four images makes 5.
    QCOMPARE(filesBelow(download), filesBelow(data->docFolder));
    QCOMPARE(filesBelow(download).size(), 5);
}

void TestDropboxUpload::remoteNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("stream");
    // In this row the blank leaves the name, while the title's blank with its opening bracket
    // becomes one underscore and the closing bracket another, giving Euro_coins_2002_, so two
    // underscores stand before the uid.
    QTest::newRow("blanks and brackets") << "My Coins" << "Euro coins (2002)" << "5f3a0c"
                                         << "MyCoins_Euro_coins_2002__5f3a0c.zrsync";
    QTest::newRow("word characters only") << "Coins" << "Coins_2002" << "w1" << "Coins_Coins_2002_w1.zrsync";
    // Cyrillic letters count as word characters and pass into the name unchanged.
    QTest::newRow("Cyrillic letters stay") << QStringLiteral("Монеты") << QStringLiteral("Мои монеты (2002)") << "c1"
                                           << QStringLiteral("Монеты_Мои_монеты_2002__c1.zrsync");
}

void TestDropboxUpload::remoteNames()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, uid);
    QFETCH(QString, stream);
    makeCollection(name, title, uid);
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(done->size(), 1);
    QCOMPARE(streams(), QStringList({QStringLiteral("/Dumarovistelle/") + stream}));
    // The collection file travels under its own name, blanks included.
    QVERIFY(fake->file(QStringLiteral("/Dumarovistelle/") + stream).contains(utf16(name + QStringLiteral(".zr"))));
}

void TestDropboxUpload::freeSpace_data()
{
    QTest::addColumn<quint64>("quota");
    QTest::addColumn<quint64>("normal");
    QTest::addColumn<bool>("full");
    // 1,000,000 bytes to send need more than 1,040,000 + 1,048,576 bytes free.
    QTest::newRow("exactly the margin") << quint64(10000000) << quint64(10000000 - 2088576) << true;
    QTest::newRow("one byte more") << quint64(10000000) << quint64(10000000 - 2088577) << false;
    // Free space is quota minus normal. Quotas of 6,000,000,000 do not fit in 32 bits, so these
    // rows catch wrapped arithmetic; the last row has more used than the quota, which must count
    // as full.
    QTest::newRow("quota above 32 bits") << quint64(6000000000) << quint64(6000000000 - 2088577) << false;
    QTest::newRow("large quota, little free") << quint64(6000000000) << quint64(6000000000 - 2088576) << true;
    QTest::newRow("nothing free") << quint64(5000000) << quint64(5000000) << true;
    QTest::newRow("more used than the quota") << quint64(5000000) << quint64(6000000) << true;
}

void TestDropboxUpload::freeSpace()
{
    QFETCH(quint64, quota);
    QFETCH(quint64, normal);
    QFETCH(bool, full);
    // 600,000 collection bytes plus a 400,000-byte image make the 1,000,000 bytes the margin rows
    // assume.
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("f1"), QByteArray(600000, 'c'));
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/a.jpg"), QByteArray(400000, 'a')));
    fake->quota = quota;
    fake->quotaNormal = normal;
    upload();
    QVERIFY(!timedOut);
    if (full) {
        QCOMPARE(errors->size(), 1);
        QCOMPARE(errors->at(0).at(0).toString(), QStringLiteral("Dropbox is full"));
        QCOMPARE(done->size(), 0);
        // A full Dropbox stops the run before any chunk is sent.
        QVERIFY(requestsNamed(QStringLiteral("chunked_upload")).isEmpty());
    } else {
        QCOMPARE(errors->size(), 0);
        QCOMPARE(done->size(), 1);
    }
}

void TestDropboxUpload::chunking_data()
{
    QTest::addColumn<QVector<int>>("images");
    QTest::addColumn<QVector<int>>("chunks");
    // Collection file "Coins.zr" of 10 bytes: magic 4, name 4 + 16, file 4 + 10, count 4.
    const int header = 42;
    // An image "iNN.jpg" of n bytes makes a record of 4 + 14 + 4 + n bytes.
    const int record = 22;
    // With no images only the header chunk is sent; it already holds the image count of zero.
    QTest::newRow("no images") << QVector<int>() << QVector<int>({header});
    // The first record is 22 + 9,999,978 = 10,000,000 bytes. A buffer at exactly ten million is
    // not sent yet, so the second image's 23-byte record joins it and both leave as one chunk of
    // 10,000,023.
    QTest::newRow("buffer at exactly 10,000,000")
        << QVector<int>({10000000 - record, 1}) << QVector<int>({header, 10000000 + record + 1});
    // Here the first record is 10,000,001 bytes, above the limit, so it leaves alone and the
    // 23-byte record follows as the last chunk.
    QTest::newRow("buffer at 10,000,001")
        << QVector<int>({10000001 - record, 1}) << QVector<int>({header, 10000001, record + 1});
    const int mib = 1048576;
    // Each record is 1,048,598 bytes: nine make 9,437,382, still at or under the limit, and the
    // tenth passes it, so the chunks hold 10, 10 and the remaining 5 records.
    QTest::newRow("25 images of 1 MiB") << QVector<int>(25, mib)
                                        << QVector<int>({header, 10 * (record + mib), 10 * (record + mib), 5 * (record + mib)});
}

void TestDropboxUpload::chunking()
{
    QFETCH(QVector<int>, images);
    QFETCH(QVector<int>, chunks);
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("k1"));
    for (int i = 0; i < images.size(); ++i)
        QVERIFY(writeFile(imagesFolder() + QStringLiteral("/i%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                          QByteArray(images.at(i), char('a' + i % 26))));
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(errors->size(), 0);
    QCOMPARE(done->size(), 1);
    QVector<int> sent;
    qint64 total = 0;
    for (const Request& r : requestsNamed(QStringLiteral("chunked_upload"))) {
        sent.append(r.body.size());
        total += r.body.size();
    }
    QCOMPARE(sent, chunks);
    // The stored stream is the chunks joined in order, so its size equals their sum.
    QCOMPARE(qint64(fake->file(QStringLiteral("/Dumarovistelle/Coins_Coins_k1.zrsync")).size()), total);
    if (images.isEmpty()) {
        QList<double> distinct;
        for (double p : qAsConst(progress))
            if (distinct.isEmpty() || distinct.last() != p)
                distinct.append(p);
        // Without images, progress takes exactly three distinct values.
        QCOMPARE(distinct, QList<double>({0.0, 10.0, 100.0}));
    }
}

void TestDropboxUpload::failedUploads_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("pairKept");
    QTest::addColumn<int>("commits");

    // Builds a fault that sets only the HTTP status.
    const auto status = [](int s) {
        FakeDropbox::Fault f;
        f.status = s;
        return f;
    };
    // A chunk's answer of a known length, of which the connection brings the first bytes only.
    FakeDropbox::Fault dropped;
    dropped.body = "{\"upload_id\": \"upl1\", \"offset\": 5, \"expires\": \"Sat, 01 Jan 2000 00:00:00 +0000\"}";
    // Only the first 5 bytes of the declared body arrive; the expected message names both 5 and
    // the full body length.
    dropped.cutAfter = 5;
    FakeDropbox::Fault droppedEndedAsComplete = dropped;
    droppedEndedAsComplete.endsShort = true;
    const QString cut = QStringLiteral("the network failed (Answer ended after 5 of %1 bytes).").arg(dropped.body.size());
    FakeDropbox::Fault slow;
    // The 5000 ms delay keeps the request pending when the cancel arrives 100 ms after it is
    // received.
    slow.delayMs = 5000;
    const QString failed = QStringLiteral("The collection could not be sent to Dropbox: ");
    const QString serverError = failed + "the service answered with an error (HTTP 500 Internal Server Error: fault).";
    // "+1" puts the fault on the second request of that name; with one small image the stream has
    // two chunks, so that is the last. commits counts commit requests reaching the fake, and
    // pairKept is false only for 401.
    QTest::newRow("500 on the first chunk") << "chunked_upload" << status(500) << false << serverError << true << 0;
    QTest::newRow("500 on the last chunk") << "chunked_upload+1" << status(500) << false << serverError << true << 0;
    QTest::newRow("500 on the commit") << "commit_chunked_upload" << status(500) << false << serverError << true << 1;
    QTest::newRow("dropped chunk") << "chunked_upload" << dropped << false << failed + cut << true << 0;
    QTest::newRow("dropped chunk, ended as complete")
        << "chunked_upload" << droppedEndedAsComplete << false << failed + cut << true << 0;
    QTest::newRow("401 on a chunk") << "chunked_upload+1" << status(401) << false << kWithdrawn << false << 0;
    QTest::newRow("401 on the commit") << "commit_chunked_upload" << status(401) << false << kWithdrawn << false << 1;
    QTest::newRow("401 on the account request") << "account_info" << status(401) << false << kWithdrawn << false << 0;
    // Cancelled runs expect no error message at all.
    QTest::newRow("cancel during the account request") << "account_info" << slow << true << "" << true << 0;
    QTest::newRow("cancel during a chunk") << "chunked_upload" << slow << true << "" << true << 0;
}

void TestDropboxUpload::failedUploads()
{
    QFETCH(QString, request);
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    QFETCH(bool, pairKept);
    QFETCH(int, commits);
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("e1"));
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/a.jpg"), "image"));
    const QString path = QStringLiteral("/Dumarovistelle/Coins_Coins_e1.zrsync");
    fake->makeFolder(QStringLiteral("/Dumarovistelle"));
    // Every row checks afterwards that this earlier stream is unchanged, so a failed upload must
    // not replace it.
    fake->putFile(path, QByteArray("earlier stream"));
    if (request.endsWith(QLatin1String("+1"))) {
        // The suffix is stripped so the fault is queued under the real request name.
        request.chop(2);
        fake->addFault(request, FakeDropbox::Fault()); // the first one passes
    }
    fake->addFault(request, fault);
    if (cancel) {
        // On each received request the handler checks whether the latest one is the faulted
        // request and, if so, cancels 100 ms later; the engine as context ties the timer to its
        // lifetime.
        connect(&fake->server(), &ZRTest::LocalHttpServer::requestReceived, this, [this, request] {
            if (FakeDropbox::requestName(fake->server().requests().last().path) == request)
                QTimer::singleShot(100, engine.get(), [this] { engine->cancelConnect(); });
        });
    }
    // The holder's message box stays open a while; the sign-in panel must not come on top of it.
    bool boxOpen = false;
    int panelsOverBox = 0;
    QSignalSpy panels(engine.get(), &CDropBoxManager::signalTokenExpired);
    // qWait runs the event loop for 300 ms inside the handler, like a modal box, and boxOpen is
    // true during that time.
    connect(engine.get(), &CDropBoxManager::error, this, [&boxOpen] {
        boxOpen = true;
        QTest::qWait(300);
        boxOpen = false;
    });
    // Counts sign-in signals emitted while the box is open; the test requires none.
    connect(engine.get(), &CDropBoxManager::signalTokenExpired, this, [&] { panelsOverBox += boxOpen; });
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(done->size(), 0);
    QStringList texts;
    for (const QList<QVariant>& e : qAsConst(*errors))
        texts.append(e.at(0).toString());
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList({message}));
    QCOMPARE(fake->file(path), QByteArray("earlier stream"));
    QCOMPARE(requestsNamed(QStringLiteral("commit_chunked_upload")).size(), commits);
    // A 401 clears both halves of the stored pair; every other row keeps both.
    QCOMPARE(!settings->dropboxToken.isEmpty(), pairKept);
    QCOMPARE(!settings->dropboxTokenSecret.isEmpty(), pairKept);
    if (!pairKept) {
        // The sign-in signal may come after the error handler returns, so the check waits up to 60
        // s; exactly one token request follows.
        QTRY_COMPARE_WITH_TIMEOUT(panels.size(), 1, 60000);
        QCOMPARE(requestsNamed(QStringLiteral("request_token")).size(), 1);
        QCOMPARE(panelsOverBox, 0);
    }
    // A cancelled run never starts the authorisation.
    if (cancel)
        QVERIFY(requestsNamed(QStringLiteral("request_token")).isEmpty());
}

void TestDropboxUpload::rootCheckFailures_data()
{
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("pairKept");
    FakeDropbox::Fault refused;
    refused.status = 401;
    FakeDropbox::Fault failed;
    failed.status = 500;
    FakeDropbox::Fault silent;
    // The fake holds back the answer, so only the engine's watchdog ends the request.
    silent.withhold = true;
    const QString notSent = QStringLiteral("The collection could not be sent to Dropbox: ");
    QTest::newRow("refused token") << refused << QStringList() << false;
    QTest::newRow("server error") << failed
                                  << QStringList{notSent + "the service answered with an error (HTTP 500 Internal Server Error: fault)."}
                                  << true;
    QTest::newRow("no answer") << silent << QStringList{notSent + "the service gave no answer within 30 s."} << true;
}

// The first check of the account: a refused token starts the authorisation; other failures keep
// the stored pair and say why the collection was not sent.
void TestDropboxUpload::rootCheckFailures()
{
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(QStringList, messages);
    QFETCH(bool, pairKept);
    // Only the unanswered request waits for the watchdog; an answer that a loaded machine
    // delivers late must not be overtaken by it.
    if (fault.withhold)
        CNetWait::setTimeScale(400.0 / CDropBoxManager::watchdogInterval);
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("r1"));
    fake->addFault(QStringLiteral("metadata"), fault);
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(done->size(), 0);
    QStringList texts;
    for (const QList<QVariant>& e : qAsConst(*errors))
        texts.append(e.at(0).toString());
    QCOMPARE(texts, messages);
    QCOMPARE(!settings->dropboxToken.isEmpty(), pairKept);
    // Exactly one metadata request is made and no chunk follows, whatever the failure.
    QCOMPARE(requestsNamed(QStringLiteral("metadata")).size(), 1);
    QVERIFY(requestsNamed(QStringLiteral("chunked_upload")).isEmpty());
    // Only the refused token leads to a token request, which may come late, hence the waiting
    // check.
    if (!pairKept)
        QTRY_COMPARE_WITH_TIMEOUT(requestsNamed(QStringLiteral("request_token")).size(), 1, 60000);
    else
        QVERIFY(requestsNamed(QStringLiteral("request_token")).isEmpty());
}

void TestDropboxUpload::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("bigFile");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // One byte above the limit is refused before any request; the message names the file, while a
    // missing collection file gives the bare text.
    QTest::newRow("image above the field limit") << "images/huge.jpg" << kSyncFieldLimit + 1 << "Open DB ERROR\nhuge.jpg";
    QTest::newRow("collection above the field limit") << "Coins.zr" << kSyncFieldLimit + 1 << "Open DB ERROR\nCoins.zr";
    QTest::newRow("collection file missing") << "" << qint64(0) << "Open DB ERROR";
}

void TestDropboxUpload::refusedBeforeSending()
{
    QFETCH(QString, bigFile);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    makeCollection(QStringLiteral("Coins"), QStringLiteral("Coins"), QStringLiteral("b1"));
    QVERIFY(writeFile(imagesFolder() + QStringLiteral("/small.jpg"), "small"));
    if (bigFile.isEmpty()) {
        QVERIFY(QFile::remove(data->docFolder + QStringLiteral("/Coins.zr")));
    } else {
        // A sparse file: its size is what counts, no disk space is taken.
        QFile big(data->docFolder + QLatin1Char('/') + bigFile.replace(QLatin1String("images/"), QStringLiteral("Coins/")));
        QVERIFY(big.open(QIODevice::ReadWrite));
        // Resizing the newly created empty file extends it to the given size.
        QVERIFY(big.resize(size));
    }
    upload();
    QVERIFY(!timedOut);
    QCOMPARE(done->size(), 0);
    QCOMPARE(errors->size(), 1);
    QCOMPARE(errors->at(0).at(0).toString(), message);
    // Neither chunked nor single-file upload requests reach the fake.
    QVERIFY(requestsNamed(QStringLiteral("chunked_upload")).isEmpty());
    QVERIFY(requestsNamed(QStringLiteral("files_put")).isEmpty());
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestDropboxUpload)
#include "tst_dropboxupload.moc"
