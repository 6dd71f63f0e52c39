#include "documentfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <cstring>

// A save that dies half way (power cut, killed process) must leave the collection file whole: the
// file before that save or the one it was writing, never a part of one or nothing. The children
// run this same executable in a save mode and save over and over until they are killed.
using namespace ZRTest;

namespace {

const int kItems = 20000;
const QString kName = QStringLiteral("Large.zr");

// Builds a collection of `kItems` items titled `title` in the main window, named `folder`/Large.zr.
void makeCollection(DocumentFixture& f, const QString& folder, const QString& title)
{
    f.create(kItems, QStringLiteral("Large"));
    CDataFile* df = f.file();
    df->docFolder = folder;
    df->fileName = kName;
    df->doc.title = title;
    for (int i = 0; i < kItems; ++i)
        df->doc.items[i]->staticId = i + 1;
}

// The child: one timed save elsewhere tells the parent how long a save takes, then it saves the
// collection into the parent's folder under a new title each time, until it is killed.
int runSaveChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    DocBoxes boxes; // a failed save's box must not wait for a click
    DocumentFixture f;
    makeCollection(f, f.folders.path(QStringLiteral("trial")), QStringLiteral("trial"));
    QDir().mkpath(f.file()->docFolder);
    QElapsedTimer clock;
    clock.start();
    if (!f.collector->saveDocument(false))
        return 2;
    std::printf("ready %lld\n", static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);

    f.file()->docFolder = folder;
    // Bounded, so that a child whose parent is gone does not save for ever.
    QElapsedTimer life;
    life.start();
    for (int n = 1; life.elapsed() < 60000; ++n) {
        f.file()->doc.title = QStringLiteral("new %1").arg(n);
        if (!f.collector->saveDocument(false))
            return 3;
    }
    return 0;
}

} // namespace

class tst_KilledSave : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }
    void killedChildLeavesOldOrNewWholeFile();
};

void tst_KilledSave::killedChildLeavesOldOrNewWholeFile()
{
    DocBoxes boxes;
    DocumentFixture f;
    const QString folder = f.folders.path(QStringLiteral("shared/Large.zr"));
    QDir().mkpath(folder);
    makeCollection(f, folder, QStringLiteral("old"));
    QVERIFY(f.collector->saveDocument(false));
    const QString path = folder + QLatin1Char('/') + kName;
    const QByteArray oldBytes = DocumentFixture::bytes(path);
    QVERIFY(!oldBytes.isEmpty());
    QDir().mkpath(f.folders.path(QStringLiteral("children")));

    QRandomGenerator random{quint32(QDateTime::currentMSecsSinceEpoch())};
    CDataFile reader(f.collector->storage, f.collector->appSettings, false);
    int keptOld = 0;
    for (int run = 0; run < 20; ++run) {
        DocumentFixture::write(path, oldBytes);

        QProcess child;
        // A killed child cannot clean up: its temporary folders go where this test removes them.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), f.folders.path(QStringLiteral("children")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-child"), folder});
        QVERIFY2(child.waitForStarted(30000), "the saving child did not start");
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(60000), "the saving child never became ready");
        const QByteArray ready = child.readLine().trimmed();
        QVERIFY2(ready.startsWith("ready "), ready.constData());
        const int saveMs = qMax(1, ready.mid(6).toInt());
        // Anywhere in the first two saves: the write, the flush, the link or the rename.
        const int delay = int(random.bounded(2 * saveMs + 1));
        if (delay > 0) // a kill before the first byte counts too
            QTest::qSleep(delay);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        const QByteArray context = QStringLiteral("run %1, killed after %2 ms of a %3 ms save")
                                       .arg(run).arg(delay).arg(saveMs).toUtf8();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, context.constData());

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), context.constData());
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_8);
        const int result = reader.load(stream, folder + QLatin1Char('/'), kName, nullptr);
        QVERIFY2(result == CDataFile::LOAD_OK && stream.status() == QDataStream::Ok, context.constData());
        QVERIFY2(reader.doc.items.size() == kItems, context.constData());
        const QString title = reader.doc.title;
        if (title == QLatin1String("old")) {
            ++keptOld;
            QVERIFY2(DocumentFixture::bytes(path) == oldBytes, context.constData());
        } else {
            QVERIFY2(title.startsWith(QLatin1String("new ")), context.constData());
        }
        file.close();
    }
    qInfo("old file kept in %d of 20 runs, a new one in %d", keptOld, 20 - keptOld);

    // The last file also opens in the main window.
    f.file()->clearDoc();
    f.file()->docFolder = folder;
    f.file()->fileName = kName;
    f.collector->OnOpenDoc(true);
    QCOMPARE(f.file()->doc.items.size(), kItems);
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--save-child") == 0)
        return runSaveChild(argc, argv);
    QApplication app(argc, argv);
    tst_KilledSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedsave.moc"
