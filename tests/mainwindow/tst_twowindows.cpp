#include "documentfixture.h"

#include "datagrid.h"
#include "listwidget.h"
#include "openfiledlg.h"
#include "statuswidget.h"
#include "urieventfilter.h"

#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Two running copies of the program on one collection. The second copy is this same executable
// started in a child mode: it opens the collection the parent has open, and either deletes an item
// and saves, or holds the collection open until it is killed.
using namespace ZRTest;

namespace {

const int kItems = 3;

// The titles of the items in the collection file at `path`, as a fresh reader sees them.
QStringList titlesOnDisk(DocumentFixture& f, const QString& path)
{
    CDataFile reader(f.collector->storage, f.collector->appSettings, false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    const QFileInfo info(path);
    if (reader.load(stream, info.absolutePath() + QLatin1Char('/'), info.fileName(), nullptr) != CDataFile::LOAD_OK)
        return {QStringLiteral("<damaged>")};
    const int title = reader.indexByFieldID(QStringLiteral("title"));
    QStringList titles;
    for (CDataFile::slinedata* item : reader.doc.items)
        titles << *static_cast<QString*>(item->values[title]);
    return titles;
}

QStringList allTitles()
{
    QStringList titles;
    for (int i = 0; i < kItems; ++i)
        titles << QStringLiteral("Item %1").arg(i);
    return titles;
}

// The child's report: one line per box it was shown ("box <text>"), then "open <items>" after
// its open, and "saved" once its save went through.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(QString(line).replace(QLatin1String("\r\n"), QLatin1String(" | "))));
    std::fflush(stdout);
}

// A collection of titled items saved in `folder` by a window that is closed again; its path.
QString savedByClosedWindow(const QString& folder)
{
    DocumentFixture f;
    f.create(kItems);
    CDataFile* df = f.file();
    const int title = df->indexByFieldID(QStringLiteral("title"));
    for (int i = 0; i < kItems; ++i)
        *static_cast<QString*>(df->doc.items[i]->values[title]) = QStringLiteral("Item %1").arg(i);
    df->docFolder = folder + QStringLiteral("/Coins.zr");
    QDir().mkpath(df->docFolder);
    if (!f.collector->saveDocument(false))
        return QString();
    return f.path();
}

void openIn(DocumentFixture& f, const QString& path)
{
    const QFileInfo info(path);
    f.file()->docFolder = info.absolutePath();
    f.file()->fileName = info.fileName();
    f.collector->OnOpenDoc(true);
}

// A second copy of the program: opens the collection (answering the question about the other
// window with Open), deletes the first item and saves.
int runSecondWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    DocBoxes boxes;
    boxes.answers << QStringLiteral("Open");
    DocumentFixture f;
    openIn(f, path);
    for (const QString& text : boxes.texts())
        say(QStringLiteral("box ") + text);
    say(QStringLiteral("open %1").arg(f.file()->doc.items.size()));
    if (f.file()->doc.items.isEmpty())
        return 2;
    boxes.answers = QStringList{QStringLiteral("Yes")};
    CDataGrid* grid = f.collector->listWidget->grid;
    grid->selectionModel()->clearSelection();
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.collector->OnDelItem();
    if (f.file()->doc.items.size() != kItems - 1)
        return 3;
    if (!f.collector->saveWithStatus())
        return 4;
    say(QStringLiteral("saved"));
    return 0;
}

// A copy of the program that keeps the collection open until its input ends (then its window
// closes as a person closes it) or it is killed.
int runHolder(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    DocBoxes boxes;
    boxes.answers << QStringLiteral("Open");
    DocumentFixture f;
    openIn(f, path);
    for (const QString& text : boxes.texts())
        say(QStringLiteral("box ") + text);
    say(QStringLiteral("open %1").arg(f.file()->doc.items.size()));
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (::read(0, &byte, 1) <= 0)
            app.quit();
    });
    // Bounded, so that a child whose parent is gone does not wait for ever.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

struct Child {
    QProcess process;
    QStringList lines;

    bool start(const QString& mode, const QString& path)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {mode, path});
        return process.waitForStarted(30000);
    }
    // Keeps the child's report, not what else the program prints.
    bool take()
    {
        const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("box ")) && !line.startsWith(QLatin1String("open "))
            && line != QLatin1String("saved"))
            return false;
        lines << line;
        return true;
    }
    // Reads lines until one starts with `prefix`; false when the child ends or stays silent.
    bool waitFor(const QString& prefix)
    {
        for (;;) {
            while (process.canReadLine()) {
                if (take() && lines.last().startsWith(prefix))
                    return true;
            }
            if (!process.waitForReadyRead(60000))
                return false;
        }
    }
    // Starts a copy that keeps the collection at `path` open, and waits until it has it.
    bool holdOpen(const QString& path)
    {
        return start(QStringLiteral("--holder"), path) && waitFor(QStringLiteral("open "));
    }
    QByteArray report() const { return lines.join(QLatin1Char('\n')).toLocal8Bit(); }
    bool finish()
    {
        if (!process.waitForFinished(60000))
            return false;
        while (process.canReadLine())
            take();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

// Lets a second copy of the program delete an item from the collection at `path` and save.
void secondWindowDeletesFirstItem(const QString& path, QStringList* childLines)
{
    Child child;
    QVERIFY2(child.start(QStringLiteral("--second-window"), path), "the second window did not start");
    const bool finished = child.finish();
    *childLines = child.lines;
    QVERIFY2(finished, qPrintable(child.lines.join(QLatin1Char('\n'))));
    QVERIFY2(child.lines.contains(QStringLiteral("saved")), qPrintable(child.lines.join(QLatin1Char('\n'))));
}

const QString kChanged = QStringLiteral("The collection file was changed on disk since this window opened or saved it");
const QString kOpenElsewhere = QStringLiteral("This collection is open in another window of the program.");

} // namespace

class tst_TwoWindows : public QObject
{
    Q_OBJECT
private slots:
    void init() { CCollector::autosaveMsPerMinute = 60000; }
    void cleanup() { CModalSeam::resetHooks(); }

    void secondWindowsSaveSurvivesFirstWindowsAutosave_data();
    void secondWindowsSaveSurvivesFirstWindowsAutosave();
    void saveOverAnotherWindowsSaveAsks_data();
    void saveOverAnotherWindowsSaveAsks();
    void ownSavesAndReopeningNeverAsk();
    void openingACollectionOpenElsewhereAsks_data();
    void openingACollectionOpenElsewhereAsks();
    void lockOfAKilledCopyDoesNotBlockTheNextOpen();
    void lockFromAnotherComputerIsTakenOverOnceOpened_data();
    void lockFromAnotherComputerIsTakenOverOnceOpened();
    void lateAnswerIsAskedForOnce_data();
    void lateAnswerIsAskedForOnce();
    void windowOpenedAnywayTakesTheLockWhenItsHolderGoes_data();
    void windowOpenedAnywayTakesTheLockWhenItsHolderGoes();
};

void tst_TwoWindows::secondWindowsSaveSurvivesFirstWindowsAutosave_data()
{
    QTest::addColumn<bool>("firstChanged");
    QTest::newRow("first window untouched") << false;
    QTest::newRow("first window with changes of its own") << true;
}

void tst_TwoWindows::secondWindowsSaveSurvivesFirstWindowsAutosave()
{
    QFETCH(bool, firstChanged);
    DocBoxes boxes;
    DocumentFixture f;
    f.openWithTitledItems(kItems);
    const QString path = f.path();
    QCOMPARE(titlesOnDisk(f, path), allTitles());
    if (firstChanged)
        f.file()->local.modified.set();

    QStringList childLines;
    secondWindowDeletesFirstItem(path, &childLines);
    if (QTest::currentTestFailed())
        return;
    const QStringList afterSecond = titlesOnDisk(f, path);
    QCOMPARE(afterSecond.size(), kItems - 1);
    const QByteArray secondsFile = DocumentFixture::bytes(path);

    // The first window's autosave falls due: it writes nothing and says so, in a box once and in
    // the status line every time.
    f.collector->OnAutoSave();
    QVERIFY2(DocumentFixture::bytes(path) == secondsFile, "autosave wrote over the other window's save");
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.startsWith(kChanged), qPrintable(boxes.seen.first().text));
    QVERIFY(boxes.seen.first().text.contains(QStringLiteral("Autosave did not write over it")));
    QCOMPARE(f.collector->statusWidget->messages().first().text,
             QStringLiteral("Autosave skipped: the collection file was changed on disk"));

    f.collector->OnAutoSave();
    QVERIFY2(DocumentFixture::bytes(path) == secondsFile, "the next autosave wrote over the other window's save");
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(f.collector->statusWidget->messages().first().text,
             QStringLiteral("Autosave skipped: the collection file was changed on disk"));
    QCOMPARE(bool(f.file()->local.modified), firstChanged);
    QCOMPARE(f.file()->doc.items.size(), kItems);
    // The second copy was told that the collection is open here, and opened it anyway.
    QVERIFY2(childLines.first().startsWith(QStringLiteral("box ") + kOpenElsewhere),
             qPrintable(childLines.join(QLatin1Char('\n'))));

    // Opened again, the window shows the other save and autosaves as before.
    f.file()->clearDoc();
    openIn(f, path);
    QCOMPARE(f.file()->doc.items.size(), kItems - 1);
    f.collector->OnAutoSave();
    f.collector->finishRunningSave();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(f.collector->statusWidget->messages().first().text, QStringLiteral("Auto saving...done"));
    QCOMPARE(titlesOnDisk(f, path), afterSecond);
}

void tst_TwoWindows::saveOverAnotherWindowsSaveAsks_data()
{
    QTest::addColumn<QString>("click"); // empty: the box's close button
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("overwritten");
    QTest::addColumn<bool>("copied");
    QTest::newRow("cancel") << "Cancel" << false << false << false;
    QTest::newRow("box closed") << "" << false << false << false;
    QTest::newRow("overwrite") << "Overwrite" << true << true << false;
    QTest::newRow("save as") << "Save as" << true << false << true;
}

void tst_TwoWindows::saveOverAnotherWindowsSaveAsks()
{
    QFETCH(QString, click);
    QFETCH(bool, saved);
    QFETCH(bool, overwritten);
    QFETCH(bool, copied);
    DocBoxes boxes;
    DocumentFixture f;
    f.openWithTitledItems(kItems);
    const QString path = f.path();
    f.file()->local.modified.set();
    const QString copyChosen = f.folders.path(QStringLiteral("docs/Other.zr"));
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return copyChosen;
    };

    QStringList childLines;
    secondWindowDeletesFirstItem(path, &childLines);
    if (QTest::currentTestFailed())
        return;
    const QByteArray secondsFile = DocumentFixture::bytes(path);

    boxes.answers << click;
    QCOMPARE(f.collector->saveWithStatus(), saved);
    QCOMPARE(f.collector->statusWidget->messages().first().text,
             saved ? QStringLiteral("Saving database...done") : QStringLiteral("Saving database...not saved"));
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.startsWith(kChanged), qPrintable(boxes.seen.first().text));
    QVERIFY(boxes.seen.first().text.contains(QStringLiteral("Saving now would overwrite those changes.")));

    const QString copyPath = copyChosen + QStringLiteral("/Other.zr");
    if (overwritten) {
        QCOMPARE(titlesOnDisk(f, path), allTitles());
        // The other window's save is the previous version beside it.
        QCOMPARE(DocumentFixture::bytes(path + QStringLiteral(".000")), secondsFile);
    } else {
        QVERIFY2(DocumentFixture::bytes(path) == secondsFile, "the other window's save was overwritten");
    }
    QCOMPARE(QFileInfo::exists(copyPath), copied);
    if (copied) {
        QCOMPARE(titlesOnDisk(f, copyPath), allTitles());
        QCOMPARE(f.path(), copyPath);
    } else {
        QCOMPARE(f.path(), path);
    }
    QCOMPARE(bool(f.file()->local.modified), !saved);

    // Once written, or moved to the copy, the window's next save is its own business again.
    if (saved) {
        boxes.seen.clear();
        f.file()->local.modified.set();
        QVERIFY(f.collector->saveWithStatus());
        QVERIFY(boxes.seen.isEmpty());
    }
}

void tst_TwoWindows::ownSavesAndReopeningNeverAsk()
{
    CCollector::autosaveMsPerMinute = 20;
    DocBoxes boxes;
    DocumentFixture f;
    f.openWithTitledItems(kItems);
    const QString path = f.path();
    f.collector->appSettings->autoSaveMinutes = 1;
    f.collector->autosaveTimer->stop();
    f.collector->startTmr();
    // Autosave and Save take turns over several saves of the window's own.
    for (int round = 0; round < 3; ++round) {
        QFile::remove(path + QStringLiteral(".000"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path + QStringLiteral(".000")), 60000);
        f.file()->local.modified.set();
        QVERIFY(f.collector->saveWithStatus());
    }
    CCollector::autosaveMsPerMinute = 60000;
    f.collector->autosaveTimer->stop();
    // "Save as" moves the window to the copy; saves there and the reopening of either ask nothing.
    const QString copyChosen = f.folders.path(QStringLiteral("docs/Copy.zr"));
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return copyChosen;
    };
    f.collector->OnSaveCopy(false);
    const QString copyPath = copyChosen + QStringLiteral("/Copy.zr");
    QCOMPARE(f.path(), copyPath);
    QVERIFY(f.collector->saveWithStatus());
    f.collector->OnAutoSave();
    f.collector->finishRunningSave();
    QVERIFY(QFileInfo::exists(copyPath + QStringLiteral(".000")));
    openIn(f, path);
    QVERIFY(f.collector->saveWithStatus());
    openIn(f, path);
    QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    QCOMPARE(titlesOnDisk(f, path), allTitles());
}

void tst_TwoWindows::openingACollectionOpenElsewhereAsks_data()
{
    QTest::addColumn<bool>("fromStartWindow");
    QTest::addColumn<QString>("click"); // empty: the box's close button
    QTest::addColumn<bool>("opened");
    QTest::newRow("handed over, open") << false << "Open" << true;
    QTest::newRow("handed over, cancel") << false << "Cancel" << false;
    QTest::newRow("start window, open") << true << "Open" << true;
    QTest::newRow("start window, cancel") << true << "Cancel" << false;
    QTest::newRow("start window, box closed") << true << "" << false;
}

void tst_TwoWindows::openingACollectionOpenElsewhereAsks()
{
    QFETCH(bool, fromStartWindow);
    QFETCH(QString, click);
    QFETCH(bool, opened);
    DocBoxes boxes;
    TestFolders kept;
    const QString path = savedByClosedWindow(kept.root());
    QVERIFY(!path.isEmpty());

    // Another copy of the program has it open.
    Child holder;
    QVERIFY2(holder.holdOpen(path), holder.report().constData());
    QVERIFY2(holder.lines == QStringList{QStringLiteral("open %1").arg(kItems)},
             qPrintable(holder.lines.join(QLatin1Char('\n'))));

    // This window shows another collection, then opens the one the other copy has open.
    DocumentFixture other;
    other.create(1, QStringLiteral("Other"));
    other.saveAndReopen();
    const QString otherPath = other.path();
    boxes.answers << click;
    if (fromStartWindow) {
        boxes.otherDialog = [&](QDialog* dialog) {
            auto* start = qobject_cast<COpenFileDlgWin*>(dialog);
            if (!start)
                return 0;
            start->openFileDlg->resultCode = 2;
            start->openFileDlg->chosenFile = path;
            dialog->close();
            return 0;
        };
        other.collector->OnOpenDoc(false);
    } else {
        other.file()->docFolder = QFileInfo(path).absolutePath();
        other.file()->fileName = QFileInfo(path).fileName();
        other.collector->OnOpenDoc(true);
    }
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.startsWith(kOpenElsewhere), qPrintable(boxes.seen.first().text));
    QVERIFY(boxes.seen.first().text.endsWith(QStringLiteral("Open it anyway?")));
    if (opened) {
        QCOMPARE(other.path(), path);
        QCOMPARE(other.file()->doc.items.size(), kItems);
    } else {
        // The collection that was open stays open, under its own name.
        QCOMPARE(other.path(), otherPath);
        QCOMPARE(other.file()->doc.items.size(), 1);
        QVERIFY(QFileInfo::exists(otherPath + QStringLiteral(".lock")));
        QVERIFY(other.collector->saveWithStatus());
        QCOMPARE(titlesOnDisk(other, path), allTitles());
    }
    holder.process.kill();
    QVERIFY(holder.process.waitForFinished(30000));
}

void tst_TwoWindows::lockOfAKilledCopyDoesNotBlockTheNextOpen()
{
    DocBoxes boxes;
    TestFolders kept;
    const QString path = savedByClosedWindow(kept.root());
    QVERIFY(!path.isEmpty());
    // Closing the window took its lock away.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));

    Child holder;
    QVERIFY2(holder.holdOpen(path), holder.report().constData());
    QVERIFY2(holder.lines == QStringList{QStringLiteral("open %1").arg(kItems)},
             qPrintable(holder.lines.join(QLatin1Char('\n'))));
    QLockFile probe(path + QStringLiteral(".lock"));
    qint64 pid = 0;
    QVERIFY(probe.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, holder.process.processId());
    holder.process.kill();
    QVERIFY(holder.process.waitForFinished(30000));
    // Killed: its lock is left behind.
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".lock")));

    DocumentFixture f;
    openIn(f, path);
    QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    QCOMPARE(f.file()->doc.items.size(), kItems);
    QVERIFY(probe.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());
}

void tst_TwoWindows::lockFromAnotherComputerIsTakenOverOnceOpened_data()
{
    QTest::addColumn<int>("ageSeconds");
    QTest::newRow("written a moment ago") << 0;
    // A copy that has held the collection open for an hour: its lock is as old as the open.
    QTest::newRow("written an hour ago") << 3600;
}

void tst_TwoWindows::lockFromAnotherComputerIsTakenOverOnceOpened()
{
    QFETCH(int, ageSeconds);
    DocBoxes boxes;
    TestFolders kept;
    const QString path = savedByClosedWindow(kept.root());
    QVERIFY(!path.isEmpty());
    // A copy of the program on another computer shares the folder, or died there.
    const QString lockPath = path + QStringLiteral(".lock");
    DocumentFixture::write(lockPath, QByteArrayLiteral("4242\ndumarovistelle\n") + QSysInfo::machineHostName().toUtf8()
                                         + QByteArrayLiteral("-elsewhere\n"));
    {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

    DocumentFixture f;
    boxes.answers << QStringLiteral("Open");
    openIn(f, path);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(boxes.seen.first().text.startsWith(kOpenElsewhere));
    QCOMPARE(f.file()->doc.items.size(), kItems);
    QLockFile probe(path + QStringLiteral(".lock"));
    qint64 pid = 0;
    QVERIFY(probe.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());

    // From now on it is this window's: opening it again asks nothing.
    openIn(f, path);
    QCOMPARE(boxes.seen.size(), 1);
}

void tst_TwoWindows::lateAnswerIsAskedForOnce_data()
{
    QTest::addColumn<QString>("click");
    QTest::newRow("Open") << QStringLiteral("Open");
    QTest::newRow("Cancel") << QStringLiteral("Cancel");
}

// The collection is handed over on the command line while another copy of the program has it
// open, and the person answers only after the file-open guard has run out (5 s as shipped).
void tst_TwoWindows::lateAnswerIsAskedForOnce()
{
    QFETCH(QString, click);
    TestFolders kept;
    const QString path = savedByClosedWindow(kept.root());
    QVERIFY(!path.isEmpty());
    Child holder;
    QVERIFY2(holder.holdOpen(path), holder.report().constData());

    TestFolders home;
    CAppSettings().saveSettings(); // not a first start
    UrlCatcher urls;
    // The start window stays away: only the handed-over collection is opened.
    CCollector::startupTickInterval = 10000000;
    QPointer<CURIEventFilter> filter;
    QStringList asked;
    bool settled = false;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        if (!box) {
            dialog->close();
            return 0;
        }
        asked << box->infoDlg->textLabel->text();
        QTest::qWaitFor([&] { return filter && !filter->guard.isActive(); }, 60000);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isHidden() && button->text() == click) {
                button->click();
                break;
            }
        }
        // Comes after whatever the answer sets going at once.
        QMetaObject::invokeMethod(qApp, [&] { settled = true; }, Qt::QueuedConnection);
        return 0;
    };
    auto afterStart = [&](ZR& top) {
        filter = top.findChild<CURIEventFilter*>();
        QVERIFY(filter);
        filter->guardInterval = 1;
        QTRY_VERIFY_WITH_TIMEOUT(settled, 60000);
        CDataFile* df = top.collector->dataFile;
        if (click == QLatin1String("Open")) {
            QCOMPARE(df->docFolder + QLatin1Char('/') + df->fileName, path);
            QCOMPARE(df->doc.items.size(), kItems);
        } else {
            QVERIFY(df->fileName.isEmpty());
        }
    };
    const int code = ZRStartup::run({path}, [&](ZR& top) {
        afterStart(top);
        return 0;
    });
    CModalSeam::resetHooks();
    QCOMPARE(code, 0);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(kOpenElsewhere), qPrintable(asked.first()));
    holder.process.kill();
    QVERIFY(holder.process.waitForFinished(30000));
}

void tst_TwoWindows::windowOpenedAnywayTakesTheLockWhenItsHolderGoes_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("holder closes its window") << false;
    QTest::newRow("holder killed") << true;
}

// A window that opened the collection anyway holds it once the other copy is gone: the next copy
// to open it is told, as it was told while the first one had it.
void tst_TwoWindows::windowOpenedAnywayTakesTheLockWhenItsHolderGoes()
{
    QFETCH(bool, killed);
    TestFolders kept;
    const QString path = savedByClosedWindow(kept.root());
    QVERIFY(!path.isEmpty());
    Child holder;
    QVERIFY2(holder.holdOpen(path), holder.report().constData());

    DocBoxes boxes;
    boxes.answers << QStringLiteral("Open");
    DocumentFixture f;
    openIn(f, path);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(boxes.seen.first().text.startsWith(kOpenElsewhere));
    QCOMPARE(f.file()->doc.items.size(), kItems);
    QLockFile probe(path + QStringLiteral(".lock"));
    qint64 pid = 0;
    QVERIFY(probe.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, holder.process.processId());

    if (killed) {
        holder.process.kill();
    } else {
        holder.process.closeWriteChannel();
    }
    QVERIFY(holder.process.waitForFinished(30000));
    QCOMPARE(holder.process.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
    QTRY_VERIFY_WITH_TIMEOUT(probe.getLockInfo(&pid, nullptr, nullptr) && pid == QCoreApplication::applicationPid(),
                             60000);

    Child third;
    QVERIFY2(third.holdOpen(path), third.report().constData());
    QVERIFY2(third.lines.size() == 2 && third.lines.first().startsWith(QStringLiteral("box ") + kOpenElsewhere),
             qPrintable(third.lines.join(QLatin1Char('\n'))));
    third.process.kill();
    QVERIFY(third.process.waitForFinished(30000));
    // Still this window's.
    QVERIFY(probe.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--second-window") == 0)
        return runSecondWindow(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--holder") == 0)
        return runHolder(argc, argv);
    QApplication app(argc, argv);
    tst_TwoWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twowindows.moc"
