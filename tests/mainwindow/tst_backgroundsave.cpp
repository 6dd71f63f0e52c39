#include "documentfixture.h"

#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "permissionsenforced.h"
#include "smallfilesystem.h"
#include "statuswidget.h"
#include "storage.h"
#include "windowturns.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QtTest>

#include <cstring>

// Save and autosave write a large collection while the window goes on: what they write, what
// waits for them, and what a failure leaves.
using namespace ZRTest;

namespace {

QString textOf(CDataFile* df, int item, const QString& field)
{
    return *static_cast<QString*>(df->doc.items.at(item)->values.at(df->indexByFieldID(field)));
}

// `count` titled items, every third with a picture, saved once so that later saves replace a file.
void makeCollection(DocumentFixture& f, int count)
{
    f.create(count, QStringLiteral("Large"));
    CDataFile* df = f.file();
    // A first save points the picture store at the collection's folders.
    f.collector->saveDocument(false);
    const int title = df->indexByFieldID(QStringLiteral("title"));
    const int images = df->indexByFieldID(QStringLiteral("images"));
    QImage picture(24, 16, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        CDataFile::slinedata* item = df->doc.items[i];
        *static_cast<QString*>(item->values[title]) = QStringLiteral("Item %1 of a longer title").arg(i);
        item->staticId = i + 1;
        if (i % 3 == 0 && i < 300) {
            picture.fill(QColor::fromHsv(i % 360, 200, 200));
            const idNameImg ref = f.collector->storage->addImage(&picture, QStringLiteral("p%1.jpg").arg(i));
            static_cast<CDataFile::SDTImageList*>(item->values[images])->images << ref;
        }
    }
}

// The collection as the file on disk holds it: item count, titles and picture ids.
struct Decoded {
    int status = -99;
    int items = -1;
    QString title;
    QStringList itemTitles;
};

Decoded decode(DocumentFixture& f, const QString& path)
{
    Decoded out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QDataStream stream(&file);
    CDataFile reader(nullptr, f.collector->appSettings, false);
    out.status = reader.load(stream, QFileInfo(path).absolutePath() + QLatin1Char('/'), QFileInfo(path).fileName(),
                             nullptr);
    out.items = reader.doc.items.size();
    out.title = reader.doc.title;
    const int title = reader.indexByFieldID(QStringLiteral("title"));
    for (int i = 0; i < out.items && title >= 0; ++i)
        out.itemTitles << *static_cast<QString*>(reader.doc.items.at(i)->values.at(title));
    return out;
}

// Starts the save of the kind named; returns at once for those that run on another thread.
void startSave(CCollector* c, const QString& kind)
{
    if (kind == QLatin1String("autosave"))
        c->OnAutoSave();
    else
        c->actSave->trigger();
}

QString lastStatus(CCollector* c)
{
    const QVector<CStatusWidget::stexts>& shown = c->statusWidget->messages();
    return shown.isEmpty() ? QString() : shown.first().text;
}

const int kKilledItems = 3000;

// Every picture the file's items name is in the images folder.
int missingPictures(CAppSettings* settings, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDataStream stream(&file);
    CDataFile reader(nullptr, settings, false);
    if (reader.load(stream, QFileInfo(path).absolutePath() + QLatin1Char('/'), QFileInfo(path).fileName(), nullptr)
        != CDataFile::LOAD_OK)
        return -1;
    const QString images = CDataFile::imagesFolderOf(path) + QLatin1Char('/');
    const int field = reader.indexByFieldID(QStringLiteral("images"));
    int missing = 0;
    for (CDataFile::slinedata* item : qAsConst(reader.doc.items)) {
        for (const idNameImg& image : static_cast<CDataFile::SDTImageList*>(item->values.at(field))->images) {
            if (!QFileInfo::exists(images + QStringLiteral("img%1.jpg").arg(uint(image.id), 8, 16, QLatin1Char('0'))))
                ++missing;
        }
    }
    return missing;
}

// The child: opens the parent's collection, drops its first item (whose picture the clean-up then
// removes), retitles it and autosaves over and over until it is killed.
int runAutosaveChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    DocBoxes boxes;
    // The parent's window holds the collection open too.
    boxes.answers << QStringLiteral("Open");
    DocumentFixture f;
    const QFileInfo target(QString::fromLocal8Bit(argv[2]));
    CDataFile* df = f.file();
    df->docFolder = target.absolutePath();
    df->fileName = target.fileName();
    f.collector->OnOpenDoc(true);
    if (df->doc.items.size() != kKilledItems)
        return 2;
    CDataFile::slinedata* gone = df->doc.items.takeFirst();
    df->itemsRemoved({0});
    df->freeDataLine(gone);
    delete gone;
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    for (int n = 1; clock.elapsed() < 60000; ++n) {
        df->doc.title = QStringLiteral("new %1").arg(n);
        QElapsedTimer one;
        one.start();
        f.collector->OnAutoSave();
        while (f.collector->saveRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!told) {
            std::printf("ready %lld\n", static_cast<long long>(one.elapsed()));
            std::fflush(stdout);
            told = true;
        }
    }
    return 0;
}

} // namespace

class tst_BackgroundSave : public QObject
{
    Q_OBJECT
private slots:
    void init() { CCollector::autosaveMsPerMinute = 60000; }
    void cleanup() { CModalSeam::resetHooks(); }

    void writesTheBytesOfTheWholeWrite_data();
    void writesTheBytesOfTheWholeWrite();
    void windowGoesOnWhileTheFileIsWritten_data();
    void windowGoesOnWhileTheFileIsWritten();
    void changesDuringTheWriteLandInTheNextSave_data();
    void changesDuringTheWriteLandInTheNextSave();
    void closingWaitsForTheWrite();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void killedAutosaveLeavesOldOrNewFileWithItsPictures();
};

void tst_BackgroundSave::writesTheBytesOfTheWholeWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("content");
    for (const char* kind : {"autosave", "save"}) {
        for (const char* content : {"plain", "pictures and filters", "view state", "after a delete"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, content))) << kind << content;
    }
}

// The bytes the file gets are those the one-piece writer gives for the same collection, view
// state included; the items go through the threads in batches, so thousands of them.
void tst_BackgroundSave::writesTheBytesOfTheWholeWrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, content);
    DocBoxes boxes;
    DocumentFixture f;
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    makeCollection(f, content == QLatin1String("plain") ? 3000 : 40000);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    QVERIFY(c->saveDocument(false));
    if (content == QLatin1String("pictures and filters")) {
        CDataFile::sFilter filter;
        filter.name = QStringLiteral("Some");
        CDataFile::sFormulaElement condition;
        condition.field = df->indexByFieldID(QStringLiteral("title"));
        condition.op = CDataFile::FO_CONTAINS;
        condition.value = QStringLiteral("7");
        filter.conditions << condition;
        df->doc.filters << filter;
    } else if (content == QLatin1String("view state")) {
        c->outerSplitter->setSizes({130, 500});
        c->listWidget->grid->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
        c->gridRowHeight = 40;
    } else if (content == QLatin1String("after a delete")) {
        c->OnOpenDoc(true);
        boxes.answers << QStringLiteral("Yes");
        c->listWidget->grid->selectRow(0);
        c->OnDelItem();
        QCOMPARE(df->doc.items.size(), 39999);
    }
    startSave(c, kind);
    QTRY_VERIFY_WITH_TIMEOUT(!c->saveRunning(), 60000);

    QByteArray whole;
    QBuffer buffer(&whole);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    QVERIFY(df->save(stream, df->docFolder + QLatin1Char('/'), df->fileName, false, true));
    const QByteArray written = DocumentFixture::bytes(f.path());
    QCOMPARE(written.size(), whole.size());
    QVERIFY2(written == whole, "the file differs from the one-piece write");
    QVERIFY(boxes.seen.size() <= 1);
}

void tst_BackgroundSave::windowGoesOnWhileTheFileIsWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("autosave") << "autosave";
    QTest::newRow("save") << "save";
}

// The command returns before the file is in place, and the window handles its events while the
// items are written. A tick of the autosave timer meanwhile leaves the running save alone: a second
// writer on the same temporary file would spoil the file put in place, and the first save would
// never report.
void tst_BackgroundSave::windowGoesOnWhileTheFileIsWritten()
{
    QFETCH(QString, kind);
    DocBoxes boxes;
    DocumentFixture f;
    makeCollection(f, 60000);
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    f.file()->doc.title = QStringLiteral("second");
    // Messages stay where they are, however long the save takes: each start message is then
    // replaced by its end message, and a second start shows as a message more.
    c->statusWidget->tickTimer()->stop();
    const int statusesBefore = c->statusWidget->messages().size();

    // The writer is held before its items until the window has handled an event posted from there.
    const WindowTurns turns;
    const QScopedValueRollback<std::function<void()>> hook(CCollector::beforeItemsWritten,
                                                           [turns, c] { turns.hold(c, 0); });
    startSave(c, kind);
    QVERIFY(c->saveRunning());
    QCOMPARE(decode(f, f.path()).title, QStringLiteral("Large"));
    c->OnAutoSave();
    QTRY_VERIFY_WITH_TIMEOUT(!c->saveRunning(), 60000);
    QVERIFY2(!turns.gaveUp() && turns.turns().size() == 1, qPrintable(turns.trace()));
    const Decoded saved = decode(f, f.path());
    QCOMPARE(saved.status, int(CDataFile::LOAD_OK));
    QCOMPARE(saved.title, QStringLiteral("second"));
    QCOMPARE(saved.items, 60000);
    QCOMPARE(c->statusWidget->messages().size(), statusesBefore + 1);
    QCOMPARE(lastStatus(c), kind == QLatin1String("autosave") ? QStringLiteral("Auto saving...done")
                                                              : QStringLiteral("Saving database...done"));
    QVERIFY(!f.file()->local.modified);
    QVERIFY(!QFileInfo::exists(f.path() + QStringLiteral(".tmp")));
    QVERIFY(boxes.seen.isEmpty());
}

void tst_BackgroundSave::changesDuringTheWriteLandInTheNextSave_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("delete") << "delete";
    QTest::newRow("copy") << "copy";
    QTest::newRow("new item with a picture") << "picture";
}

// A command that changes items waits for the running write: the file holds the collection as it
// was when the save began, the change goes into the next save, and the clean-up of the first
// leaves the pictures made meanwhile alone.
void tst_BackgroundSave::changesDuringTheWriteLandInTheNextSave()
{
    QFETCH(QString, change);
    DocBoxes boxes;
    DocumentFixture f;
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    const int count = 30000;
    makeCollection(f, count);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    QVERIFY(c->saveDocument(false));
    c->OnOpenDoc(true);
    c->listWidget->grid->selectRow(0);
    const int firstNumber = c->listWidget->grid->model()->index(0, 0).data(ItemIdRole).toInt();
    const QString firstTitle = textOf(df, df->getIndex(firstNumber), QStringLiteral("title"));

    c->OnAutoSave();
    QVERIFY(c->saveRunning());
    int pictureId = -1;
    QString picturePath;
    if (change == QLatin1String("delete")) {
        boxes.answers << QStringLiteral("Yes");
        c->OnDelItem();
        QCOMPARE(df->doc.items.size(), count - 1);
    } else if (change == QLatin1String("copy")) {
        c->OnCopyItem();
        QCOMPARE(df->doc.items.size(), count + 1);
    } else {
        // What the entry form does for a new item whose picture is added.
        c->stopTmr();
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const idNameImg ref = c->storage->addImage(&picture, QStringLiteral("new.jpg"));
        QVERIFY(ref.id >= 0);
        pictureId = ref.id;
        picturePath = c->storage->getNamebyID(ref.id, false);
        QVERIFY(QFileInfo::exists(picturePath));
        auto* item = new CDataFile::slinedata;
        df->construcDataLine(item);
        *static_cast<QString*>(item->values[df->indexByFieldID(QStringLiteral("title"))]) = QStringLiteral("New");
        static_cast<CDataFile::SDTImageList*>(item->values[df->indexByFieldID(QStringLiteral("images"))])->images << ref;
        df->doc.items.append(item);
        df->itemsAppended();
        df->local.modified.set();
        c->startTmr();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!c->saveRunning(), 60000);
    const Decoded first = decode(f, f.path());
    QCOMPARE(first.status, int(CDataFile::LOAD_OK));
    QCOMPARE(first.items, count);
    QVERIFY(!first.itemTitles.contains(QStringLiteral("New")));
    QVERIFY(df->local.modified);
    if (pictureId >= 0)
        QVERIFY2(QFileInfo::exists(picturePath), "the clean-up removed a picture made during the save");

    QVERIFY(c->saveDocument(false));
    const Decoded second = decode(f, f.path());
    QCOMPARE(second.status, int(CDataFile::LOAD_OK));
    if (change == QLatin1String("delete")) {
        QCOMPARE(second.items, count - 1);
        QVERIFY(!second.itemTitles.contains(firstTitle));
    } else if (change == QLatin1String("copy")) {
        QCOMPARE(second.items, count + 1);
    } else {
        QCOMPARE(second.items, count + 1);
        QCOMPARE(second.itemTitles.last(), QStringLiteral("New"));
        QVERIFY(QFileInfo::exists(picturePath));
    }
    QVERIFY(!df->local.modified);
}

// Closing the window while an autosave writes waits for it: the new file is in place, whole.
void tst_BackgroundSave::closingWaitsForTheWrite()
{
    DocBoxes boxes;
    DocumentFixture f;
    makeCollection(f, 60000);
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    f.file()->doc.title = QStringLiteral("second");
    c->OnAutoSave();
    QVERIFY(c->saveRunning());
    QVERIFY(f.top->close());
    QVERIFY(!c->saveRunning());
    const Decoded saved = decode(f, f.path());
    QCOMPARE(saved.status, int(CDataFile::LOAD_OK));
    QCOMPARE(saved.title, QStringLiteral("second"));
    QCOMPARE(saved.items, 60000);
    QVERIFY(!QFileInfo::exists(f.path() + QStringLiteral(".tmp")));
    QVERIFY(boxes.seen.isEmpty());
}

void tst_BackgroundSave::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("autosave, disk filling midway") << "autosave";
    QTest::newRow("save, disk filling midway") << "save";
}

void tst_BackgroundSave::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, kind);
    DocumentFixture f;
    f.create(1);
    CCollector* c = f.collector;
    SmallFileSystem disk(f.file()->docFolder, 256);
    if (!disk.active())
        QSKIP("cannot mount a small file system here (needs root)");
    QVERIFY(c->saveDocument(false));
    QVERIFY(c->saveDocument(false));
    const QByteArray current = DocumentFixture::bytes(f.path());
    const QByteArray previous = DocumentFixture::bytes(f.path() + QStringLiteral(".000"));
    PermissionsEnforced enforced;
    if (!enforced.active())
        QSKIP("cannot drop the right to ignore permissions");

    const int title = f.file()->indexByFieldID(QStringLiteral("title"));
    for (int i = 0; i < 20000; ++i) {
        auto* item = new CDataFile::slinedata;
        f.file()->construcDataLine(item);
        *static_cast<QString*>(item->values[title]) = QStringLiteral("Item %1").arg(i);
        f.file()->doc.items.append(item);
    }
    f.file()->local.modified.set();
    DocBoxes boxes;
    startSave(c, kind);
    QTRY_VERIFY_WITH_TIMEOUT(!c->saveRunning(), 60000);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("Can't save DB!")), qPrintable(boxes.texts().first()));
    QVERIFY2(boxes.texts().first().endsWith(QStringLiteral("No space left on device")), qPrintable(boxes.texts().first()));
    QVERIFY(f.file()->local.modified);
    QCOMPARE(DocumentFixture::bytes(f.path()), current);
    QCOMPARE(DocumentFixture::bytes(f.path() + QStringLiteral(".000")), previous);
    QVERIFY(!QFileInfo::exists(f.path() + QStringLiteral(".tmp")));
    if (kind == QLatin1String("save"))
        QCOMPARE(lastStatus(c), QStringLiteral("Saving database...not saved"));
}

// A process killed anywhere in its autosaves (the write, the sync, the link and rename, the
// clean-up of pictures) leaves the file before that save or the one it wrote, whole, and the
// pictures that file names.
void tst_BackgroundSave::killedAutosaveLeavesOldOrNewFileWithItsPictures()
{
    DocBoxes boxes;
    DocumentFixture f;
    makeCollection(f, kKilledItems);
    f.file()->doc.title = QStringLiteral("old");
    QVERIFY(f.collector->saveDocument(false));
    const QString path = f.path();
    const QByteArray oldBytes = DocumentFixture::bytes(path);
    const QString images = CDataFile::imagesFolderOf(path) + QLatin1Char('/');
    const QString kept = f.folders.path(QStringLiteral("kept"));
    QDir().mkpath(kept);
    const QStringList pictures = QDir(images).entryList(QDir::Files);
    QVERIFY(pictures.size() >= 100);
    for (const QString& name : pictures)
        QVERIFY(QFile::copy(images + name, kept + QLatin1Char('/') + name));
    QDir().mkpath(f.folders.path(QStringLiteral("children")));

    QRandomGenerator random{quint32(QDateTime::currentMSecsSinceEpoch())};
    for (int run = 0; run < 5; ++run) {
        DocumentFixture::write(path, oldBytes);
        for (const QString& name : pictures)
            QFile::copy(kept + QLatin1Char('/') + name, images + name);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), f.folders.path(QStringLiteral("children")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--autosave-child"), path});
        QVERIFY2(child.waitForStarted(30000), "the autosaving child did not start");
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(60000),
                     qPrintable(QStringLiteral("the autosaving child never saved (exit code %1)").arg(child.exitCode())));
        const QByteArray ready = child.readLine().trimmed();
        QVERIFY2(ready.startsWith("ready "), ready.constData());
        const int saveMs = qMax(1, ready.mid(6).toInt());
        const int delay = int(random.bounded(2 * saveMs + 1));
        if (delay > 0) // a kill before the first byte counts too
            QTest::qSleep(delay);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        const QByteArray context =
            QStringLiteral("run %1, killed %2 ms into autosaves of %3 ms").arg(run).arg(delay).arg(saveMs).toUtf8();
        const Decoded saved = decode(f, path);
        QVERIFY2(saved.status == CDataFile::LOAD_OK, context.constData());
        if (saved.title == QLatin1String("old"))
            QVERIFY2(saved.items == kKilledItems, context.constData());
        else
            QVERIFY2(saved.title.startsWith(QLatin1String("new ")) && saved.items == kKilledItems - 1,
                     context.constData());
        QVERIFY2(missingPictures(f.collector->appSettings, path) == 0, context.constData());
    }
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--autosave-child") == 0)
        return runAutosaveChild(argc, argv);
    QApplication app(argc, argv);
    tst_BackgroundSave test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backgroundsave.moc"
