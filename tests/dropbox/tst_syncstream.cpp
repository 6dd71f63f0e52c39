/*
 * Checks the parser that turns a sync stream into a collection file and an images folder, by
 * feeding bytes straight into getData with no network. The Probe gives the engine its own
 * QDropboxFile so the abort flag can be read, and init gives each test a fresh temporary root with
 * an empty Coins.zr download folder as target while recording every error message. Helpers build
 * big-endian lengths, QDataStream text fields and a sorted list of what remains on disk, so each
 * case compares errors, abort state, parser fields and files.
 */
#include "cdropboxmanager.h"
#include "qdropboxfile.h"
#include "restorefixture.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using RestoreFixture::Images;
using RestoreFixture::streamOf;

namespace {
// Opens the parser's state to the test; its remote file never goes on the network here.
class Probe : public CDropBoxManager
{
public:
    // The file is a child of the probe, so deleting the probe in cleanup frees it too.
    Probe() { dropboxFile = new QDropboxFile(this); }
    using CDropBoxManager::baseData;
    using CDropBoxManager::baseFileName;
    using CDropBoxManager::baseSize;
    using CDropBoxManager::dropboxFile;
    using CDropBoxManager::getData;
    using CDropBoxManager::headerOnly;
    using CDropBoxManager::imagesLeft;
    using CDropBoxManager::parseState;
    using CDropBoxManager::pendingLength;
    using CDropBoxManager::receiveBuffer;
    using CDropBoxManager::resetParser;
    using CDropBoxManager::targetFolder;
    using CDropBoxManager::targetName;

    // Passes the stream to getData in pieces of pieceSize bytes, the last one shorter; e.g. 10
    // bytes with size 3 give pieces of 3, 3, 3 and 1.
    void feed(const QByteArray& stream, int pieceSize)
    {
        for (int at = 0; at < stream.size(); at += pieceSize)
            getData(stream.mid(at, pieceSize));
    }
};

// Writes value most significant byte first, the form the stream's lengths and counts take; e.g. 2
// becomes 00 00 00 02.
QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// A Qt_4_8 QDataStream QString is a 32-bit byte length followed by UTF-16 characters, so
// "Coins.zr" takes 4 + 16 bytes; a null string has length 0xFFFFFFFF.
QByteArray textField(const QString& text)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_8);
    s << text;
    return out;
}

// Every file and folder below root, relative to it, sorted.
QStringList entriesBelow(const QString& root)
{
    // Hidden and system entries are included so nothing written below root can escape the
    // comparison.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // "<missing>" makes an absent file fail the byte comparison instead of matching an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The length 21 takes the 20 visible characters plus the literal's terminating NUL, followed by
// 300 'c' bytes.
const QByteArray kCollection = QByteArray("DumarovistelleFile->", 21) + QByteArray(300, 'c');
} // namespace

// Registers Images with the meta-type system so the type can be carried in a QVariant.
Q_DECLARE_METATYPE(Images)

class TestSyncStream : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void streamInAnyPieces_data();
    void streamInAnyPieces();
    void corruptedStreams_data();
    void corruptedStreams();
    void lengthAtTheLimitIsAwaited();
    void headerOnlyKeepsTheCollectionBytes();
    void noImagesMakesAnEmptyImagesFolder();
    void overfullBufferIsCorrupted();
    void unwritableImagesFolderRemovesTheDownload();

private:
    QString downloadFolder() const { return root->path() + QStringLiteral("/Coins.zr"); }

    std::unique_ptr<QTemporaryDir> root;
    Probe* engine = nullptr;
    QStringList errors;
};

void TestSyncStream::init()
{
    // A fresh temporary root per test keeps one case's leftovers from showing up in another's
    // entriesBelow.
    root.reset(new QTemporaryDir);
    QVERIFY(root->isValid());
    QVERIFY(QDir().mkpath(downloadFolder()));
    engine = new Probe;
    engine->resetParser();
    engine->targetFolder = QFileInfo(downloadFolder());
    engine->targetName = QStringLiteral("Coins");
    errors.clear();
    // Errors go into a list cleared in init, so each test sees only its own messages.
    connect(engine, &CDropBoxManager::error, this, [this](const QString& m) { errors << m; });
}

void TestSyncStream::cleanup()
{
    delete engine;
    engine = nullptr;
    root.reset();
}

void TestSyncStream::streamInAnyPieces_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("3 bytes") << 3;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("4 KB") << 4096;
    QTest::newRow("one piece") << 1000000;
}

// Every piece size, from single bytes to one piece, must give the same files, so no field may
// depend on arriving whole.
void TestSyncStream::streamInAnyPieces()
{
    QFETCH(int, pieceSize);
    // An earlier picture of the same name is replaced.
    QVERIFY(QDir().mkpath(downloadFolder() + "/Coins"));
    {
        QFile old(downloadFolder() + "/Coins/img0000002a.jpg");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old picture that is longer than the new one");
    }
    // Backslash parts after a name become folders, e.g. "y.jpg\a\b" lands as a/b/y.jpg; the longer
    // old img0000002a.jpg must be fully replaced, and an empty image gives an empty file.
    const Images images = {{"img0000002a.jpg", QByteArray(5000, 'a')},
                           {"x.jpg\\sub", QByteArray(70, 'x')},
                           {"y.jpg\\a\\b", QByteArray("yy")},
                           {"empty.jpg", QByteArray("")}};
    engine->feed(streamOf("Coins.zr", kCollection, images), pieceSize);

    QCOMPARE(errors, QStringList());
    QVERIFY(!engine->dropboxFile->aborted);
    QCOMPARE(engine->parseState, 4);
    QCOMPARE(engine->imagesLeft, 0);
    QCOMPARE(engine->baseFileName, QStringLiteral("Coins.zr"));
    // Outside headerOnly mode the collection bytes go to disk and baseData ends empty.
    QVERIFY(engine->baseData.isEmpty());
    QCOMPARE(entriesBelow(root->path()),
             (QStringList{"Coins.zr", "Coins.zr/Coins", "Coins.zr/Coins.zr", "Coins.zr/Coins/a", "Coins.zr/Coins/a/b",
                          "Coins.zr/Coins/a/b/y.jpg", "Coins.zr/Coins/empty.jpg", "Coins.zr/Coins/img0000002a.jpg",
                          "Coins.zr/Coins/sub", "Coins.zr/Coins/sub/x.jpg"}));
    QCOMPARE(fileBytes(downloadFolder() + "/Coins.zr"), kCollection);
    QCOMPARE(fileBytes(downloadFolder() + "/Coins/img0000002a.jpg"), QByteArray(5000, 'a'));
    QCOMPARE(fileBytes(downloadFolder() + "/Coins/sub/x.jpg"), QByteArray(70, 'x'));
    QCOMPARE(fileBytes(downloadFolder() + "/Coins/a/b/y.jpg"), QByteArray("yy"));
    QCOMPARE(fileBytes(downloadFolder() + "/Coins/empty.jpg"), QByteArray());
}

void TestSyncStream::corruptedStreams_data()
{
    // Each row gives a stream, whether "Data is corrupted!" must be emitted, and what must remain
    // below the temporary root after the parser stops.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("reported");    // "Data is corrupted!" is emitted
    QTest::addColumn<QStringList>("left"); // what stays below the temporary root

    const QByteArray magic = be32(0x73796E63);
    // The head's last four bytes are the image count, cut off so each row can append its own
    // count.
    const QByteArray head = streamOf("Coins.zr", kCollection, {}, 0);
    const QByteArray headWithoutCount = head.left(head.size() - 4);
    const QStringList collectionOnly = {"Coins.zr", "Coins.zr/Coins.zr"};
    const QStringList imagesFolder = {"Coins.zr", "Coins.zr/Coins", "Coins.zr/Coins.zr"};

    QTest::newRow("bad magic") << QByteArray("SYNC") + textField("Coins.zr") << true << QStringList{"Coins.zr"};
    // 200000001 is one above the largest accepted length, which lengthAtTheLimitIsAwaited shows to
    // be 200000000.
    QTest::newRow("name length over the limit") << magic + be32(200000001) << true << QStringList{"Coins.zr"};
    QTest::newRow("null name") << magic + be32(0xFFFFFFFF) << true << QStringList{"Coins.zr"};
    QTest::newRow("odd text length") << magic + be32(3) + "abc" << true << QStringList{"Coins.zr"};
    QTest::newRow("collection length over the limit")
        << magic + textField("Coins.zr") + be32(200000001) << true << QStringList{"Coins.zr"};
    // An empty collection stops the transfer without the corrupted message, and only the download
    // folder is left.
    QTest::newRow("empty collection") << magic + textField("Coins.zr") + be32(0) + be32(0) << false
                                      << QStringList{"Coins.zr"};
    QTest::newRow("negative image count") << headWithoutCount + be32(quint32(-1)) << true << collectionOnly;
    QTest::newRow("image length over the limit")
        << headWithoutCount + be32(1) + textField("a.jpg") + be32(200000001) << true << imagesFolder;

    // Hostile names: the download folder goes, and nothing is ever written outside it.
    const QStringList hostile = {"../x", "..\\..\\x", "x.jpg\\..\\..\\y", "a/b", QString("x") + QChar(0) + "y",
                                 "/tmp/abs.jpg", "", ".", "..", "x.jpg\\", "x.jpg\\\\sub", "x.jpg\\.."};
    // Each hostile name follows a valid "ok.jpg" image, yet the whole download folder must be
    // gone, so an earlier good image does not survive a bad one.
    for (const QString& name : hostile)
        QTest::newRow(qPrintable("name " + QString(name).replace(QChar(0), "<NUL>")))
            << headWithoutCount + be32(2) + textField("ok.jpg") + QByteArray(be32(2) + "ok") + textField(name)
                   + be32(4) + "evil"
            << true << QStringList();
}

void TestSyncStream::corruptedStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, reported);
    QFETCH(QStringList, left);
    // Feeding byte by byte makes every field cross a piece boundary before its check.
    engine->feed(stream, 1);
    QCOMPARE(errors, reported ? QStringList{"Data is corrupted!"} : QStringList());
    QVERIFY(engine->dropboxFile->aborted);
    QCOMPARE(entriesBelow(root->path()), left);

    // Pieces that arrive after the stop are dropped.
    engine->getData(QByteArray(100, 'z'));
    QVERIFY(engine->receiveBuffer.isEmpty());
    // Bytes after the stop raise no second error.
    QCOMPARE(errors.size(), reported ? 1 : 0);
}

// A name length of exactly 200000000 is accepted: with only four of its bytes present the parser
// waits in state 1 with pendingLength set and no error.
void TestSyncStream::lengthAtTheLimitIsAwaited()
{
    engine->feed(be32(0x73796E63) + be32(200000000) + "abcd", 1);
    QCOMPARE(errors, QStringList());
    QVERIFY(!engine->dropboxFile->aborted);
    QCOMPARE(engine->parseState, 1);
    QCOMPARE(engine->pendingLength, qint64(200000000));
}

void TestSyncStream::headerOnlyKeepsTheCollectionBytes()
{
    engine->headerOnly = true;
    const QByteArray stream = streamOf("Coins.zr", kCollection, {{"a.jpg", "AAAA"}});
    engine->feed(stream, 5);
    QCOMPARE(errors, QStringList());
    QVERIFY(!engine->dropboxFile->aborted);
    QCOMPARE(engine->baseData, kCollection);
    QCOMPARE(engine->baseFileName, QStringLiteral("Coins.zr"));
    QCOMPARE(entriesBelow(root->path()), QStringList{"Coins.zr"});
}

void TestSyncStream::noImagesMakesAnEmptyImagesFolder()
{
    engine->feed(streamOf("Coins.zr", kCollection, {}) + "trailing bytes are ignored", 1000);
    QCOMPARE(errors, QStringList());
    QVERIFY(!engine->dropboxFile->aborted);
    QCOMPARE(engine->parseState, 4);
    QCOMPARE(engine->imagesLeft, 0);
    QCOMPARE(entriesBelow(root->path()), (QStringList{"Coins.zr", "Coins.zr/Coins", "Coins.zr/Coins.zr"}));
}

void TestSyncStream::overfullBufferIsCorrupted()
{
    // The name length 199999998 is under the limit, so these first pieces only wait and report
    // nothing.
    engine->getData(be32(0x73796E63) + be32(199999998));
    engine->getData(QByteArray(200000000 - 3, 'n'));
    QCOMPARE(errors, QStringList());
    // The buffer now holds more than the limit: the next piece stops the transfer and empties it.
    engine->getData("n");
    QCOMPARE(errors, QStringList{"Data is corrupted!"});
    QVERIFY(engine->dropboxFile->aborted);
    QVERIFY(engine->receiveBuffer.isEmpty());
}

void TestSyncStream::unwritableImagesFolderRemovesTheDownload()
{
    // A file stands where the images folder should be made.
    {
        // A file named Coins stands where the images folder would be made, so creating that folder
        // fails.
        QFile blocker(downloadFolder() + "/Coins");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    engine->feed(streamOf("Coins.zr", kCollection, {{"a.jpg", "AAAA"}}), 64);
    QVERIFY(engine->dropboxFile->aborted);
    // The failed folder makes the parser stop and remove the whole download, the collection file
    // included.
    QCOMPARE(entriesBelow(root->path()), QStringList());
}

QTEST_MAIN(TestSyncStream)
#include "tst_syncstream.moc"
