#include "collectionfixture.h"
#include "datafile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#define ZR_SYSTEM_ALLOCATOR 1
#endif
// A sanitizer's allocator takes the place of the system's: nothing measured here happens under it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#undef ZR_SYSTEM_ALLOCATOR
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#undef ZR_SYSTEM_ALLOCATOR
#endif

// A large collection is read on threads whose heaps the allocator grows in whole steps, each backed
// by huge pages: what that costs the process beyond the items, in system calls during the open and
// in memory kept after it. (The build gives this test a base layer of its own without sanitizers.)
namespace {

using DF = CDataFile;

// Enough that the items are read on threads.
const int kItems = 6000;

// The read calls the process has made so far, all its threads together.
qint64 readCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A collection of `count` items, written byte by byte: the program's writer would turn the items
// into bytes on threads, whose heaps the open's threads would then take over half grown.
QByteArray collectionBytes(int count)
{
    Fixture::Collection c;
    c.title = QStringLiteral("Coins");
    c.uniqueId = QStringLiteral("5eed");
    c.pages = QStringList{QStringLiteral("Main")};
    const QList<QPair<int, QString>> fields = {{DF::ET_STRING, QStringLiteral("title")},
                                               {DF::ET_NUMBER, QStringLiteral("price")},
                                               {DF::ET_CATEGORY, QStringLiteral("metal")},
                                               {DF::ET_TEXT, QStringLiteral("notes")}};
    for (const auto& field : fields) {
        Fixture::Field f;
        f.type = field.first;
        f.title = field.second;
        f.id = field.second;
        c.fields.append(f);
    }
    c.templateLine.values = QVariantList{QString(), 0.0, QString(), QString()};
    const QStringList metals = {QStringLiteral("gold"), QStringLiteral("silver"), QStringLiteral("copper")};
    for (int i = 0; i < count; ++i) {
        Fixture::Line line;
        line.lastChange = QDateTime(QDate(2020, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60), Qt::UTC);
        line.staticId = 1000000 + i;
        line.values = QVariantList{QStringLiteral("Coin %1").arg(i), i * 0.25, metals.at(i % 3),
                                   QStringLiteral("Notes of item %1: ").arg(i) + QString(10 + i % 190, QLatin1Char('x'))};
        c.items.append(line);
    }
    return Fixture::write(c, 535);
}

// Opened as the main window opens a collection: from its file.
int open(DF& df, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    const QFileInfo info(path);
    return df.load(stream, info.absolutePath() + QLatin1Char('/'), info.fileName(), nullptr);
}

} // namespace

class tst_HugePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openReadsTheMemoryMapPerHeapNotPerItem();
    void freedMemoryGoesBackAfterAnOpen();

private:
    QTemporaryDir folder;
    QString path;
};

void tst_HugePages::initTestCase()
{
#ifndef ZR_SYSTEM_ALLOCATOR
    QSKIP("the system's allocator (glibc on Linux, no sanitizer) is not the one in use");
#endif
    QVERIFY(folder.isValid());
    path = folder.filePath(QStringLiteral("Coins.zr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(collectionBytes(kItems)) > 0);
    QVERIFY(file.flush());
}

// The heap a thread fills is looked up in the process's memory map when the thread first meets it,
// not for every item it puts there.
void tst_HugePages::openReadsTheMemoryMapPerHeapNotPerItem()
{
    DF df(nullptr, nullptr, false);
    const qint64 before = readCalls();
    QVERIFY2(before >= 0, "the process's own I/O counters (/proc/self/io) cannot be read");
    QCOMPARE(open(df, path), int(DF::LOAD_OK));
    const qint64 reads = readCalls() - before;
    QCOMPARE(df.doc.items.size(), kItems);
    if (!df.itemsReadOnThreads())
        QSKIP("a single core: the items are read on this thread");
    QVERIFY2(reads < kItems / 10, qPrintable(QStringLiteral("%1 reads for %2 items").arg(reads).arg(kItems)));
}

// Once the open is done the allocator keeps no more than its usual small pad at the top of the
// heap: what is freed after it goes back to the system.
void tst_HugePages::freedMemoryGoesBackAfterAnOpen()
{
#ifdef ZR_SYSTEM_ALLOCATOR
    {
        DF df(nullptr, nullptr, false);
        QCOMPARE(open(df, path), int(DF::LOAD_OK));
    }
    // 32 MB in pieces small enough to come from the heap itself, not mapped one by one.
    {
        QVector<QByteArray> pieces;
        pieces.reserve(4096);
        for (int i = 0; i < 4096; ++i)
            pieces.append(QByteArray(8000, char('a' + i % 26)));
        QCOMPARE(pieces.last().at(7999), char('a' + 4095 % 26));
    }
    const size_t kept = mallinfo2().keepcost;
    QVERIFY2(kept < size_t(4) << 20, qPrintable(QStringLiteral("%1 bytes kept at the top of the heap").arg(kept)));
#endif
}

QTEST_MAIN(tst_HugePages)
#include "tst_hugepages.moc"
