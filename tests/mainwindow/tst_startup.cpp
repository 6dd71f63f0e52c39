/*
 * Tests the program's start and end: where the settings file lives, how the licence agreement
 * dialog looks and what accepting or refusing it does, the guard that lets through one file-open
 * event per interval, how a path given on the command line is opened or answered with a message
 * before the start window, and that closing leaves a collection byte for byte as it was with its
 * lock file removed. Modal dialogs are answered through CModalSeam hooks or ModalAnswerer, and
 * ZRStartup::run is driven by a callback that gets the main window and returns the exit code.
 */
#include "mainwindowfixture.h"
#include "documentfixture.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "diskutils.h"
#include "euladlg.h"
#include "infodlg.h"
#include "modalanswerer.h"
#include "modalseam.h"
#include "openfiledlg.h"
#include "urieventfilter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ZRTest;

namespace {

// Counts the file-open events that reach it; installed beside the program's own filter.
class FileOpenCounter : public QObject
{
public:
    // Number of FileOpen events seen; other event types are not counted.
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FileOpen)
            ++count;
        // Returning false passes every event on, so counting changes nothing for the filters after
        // this one.
        return false;
    }
};

// Points the resources folder at a private copy holding a "samples" folder with one collection.
class SampleResources
{
public:
    // Saves the current ZR_RESOURCES_DIR, builds samples/Coins.zr/Coins.zr holding the bytes
    // sample in a temporary folder and points the variable there; the destructor puts the saved
    // value back.
    SampleResources()
    {
        m_saved = qgetenv("ZR_RESOURCES_DIR");
        QDir().mkpath(m_dir.path() + QStringLiteral("/samples/Coins.zr"));
        QFile file(m_dir.path() + QStringLiteral("/samples/Coins.zr/Coins.zr"));
        file.open(QIODevice::WriteOnly);
        file.write("sample");
        qputenv("ZR_RESOURCES_DIR", QFile::encodeName(m_dir.path()));
    }
    ~SampleResources() { qputenv("ZR_RESOURCES_DIR", m_saved); }

private:
    // Removed when the object goes, after the destructor body has restored the variable.
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// Delivered synchronously with sendEvent, so every application event filter has seen the event by
// the time this returns.
void postFileOpen(const QUrl& url)
{
    QFileOpenEvent event(url);
    QCoreApplication::sendEvent(qApp, &event);
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test so every test starts under the program's application names.
    void init() { ZRStartup::setApplicationNames(); }
    // Clears the modal hooks so one test's dialog answers cannot reach the next test.
    void cleanup() { CModalSeam::resetHooks(); }

    void settingsFileFollowsDataLocation_data();
    void settingsFileFollowsDataLocation();
    void agreementLooksAsItShould();
    void refusedAgreementEndsWithoutSettings();
    void acceptedAgreementStartsAndSecondStartAsksNothing();
    void fileOpenGuardPassesOnePerInterval();
    void emptyFileOpenStartsTheGuard();
    void commandLinePathArrivesBeforeTheStartWindow();
    void unreadableCommandLineFileIsAnsweredBeforeTheStartWindow_data();
    void unreadableCommandLineFileIsAnsweredBeforeTheStartWindow();
    void closeLeavesTheCollectionAsItWasAndReleasesIt();
};

void tst_Startup::settingsFileFollowsDataLocation_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");
    // A location ending in the program's own folder name is replaced by its parent; any other
    // location keeps the settings file directly inside it, and the name match is case-sensitive.
    QTest::newRow("program folder dropped")
        << "/home/u/.local/share/Varnel/Varnel Dumarovistelle Free" << "/home/u/.local/share/Varnel/zrset.cfg";
    QTest::newRow("other folder kept") << "/home/u/.local/share/Varnel" << "/home/u/.local/share/Varnel/zrset.cfg";
    QTest::newRow("letter case counts")
        << "/data/varnel dumarovistelle free" << "/data/varnel dumarovistelle free/zrset.cfg";
}

void tst_Startup::settingsFileFollowsDataLocation()
{
    QFETCH(QString, location);
    QFETCH(QString, expected);
    QCOMPARE(ZRStartup::settingsFilePath(location), expected);
}

void tst_Startup::agreementLooksAsItShould()
{
    CEulaDlg dialog;
    // Minimum and maximum sizes are equal, so the agreement window is fixed at 400 by 400.
    QCOMPARE(dialog.minimumSize(), QSize(400, 400));
    QCOMPARE(dialog.maximumSize(), QSize(400, 400));
    // Without a title of its own the window system's plain title (WM_NAME) stays empty, and tools
    // that read it cannot tell the window apart.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Licence Agreement"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // Fixed geometries: two 80 by 20 buttons side by side near the bottom, and the text filling
    // the area above them.
    QCOMPARE(dialog.rejectButton->geometry(), QRect(110, 370, 80, 20));
    QCOMPARE(dialog.acceptButton->geometry(), QRect(210, 370, 80, 20));
    QCOMPARE(dialog.text->geometry(), QRect(10, 10, 380, 350));
    QVERIFY(dialog.text->isReadOnly());
    // The agreement text separates its numbered paragraphs with CRLF line breaks.
    QVERIFY(CEulaDlg::agreementText().contains(QStringLiteral("\r\n\r\n1. ")));
    QVERIFY(dialog.text->toPlainText().contains(QStringLiteral("1. Licence")));
    // result stays -1 until one of the two buttons is pressed.
    QCOMPARE(dialog.result, -1);
}

void tst_Startup::refusedAgreementEndsWithoutSettings()
{
    TestFolders folders;
    int shown = 0;
    // Every modal exec is counted; the agreement is refused by its own button and the dialog's
    // resulting code returned, while any other dialog gets -1 at once.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        ++shown;
        auto* eula = qobject_cast<CEulaDlg*>(dialog);
        if (!eula)
            return -1;
        eula->rejectButton->click();
        return dialog->result();
    };
    bool ran = false;
    // The callback would set ran; refusing must end the run before the main window's callback,
    // with exit code 0.
    const int code = ZRStartup::run({}, [&](ZR&) {
        ran = true;
        return 0;
    });
    QCOMPARE(code, 0);
    QCOMPARE(shown, 1);
    QVERIFY(!ran);
    // Refusal writes no settings file, so the next start is again a first start.
    QVERIFY(!QFileInfo::exists(ZRStartup::settingsFilePath(ZRStartup::dataLocation())));
}

void tst_Startup::acceptedAgreementStartsAndSecondStartAsksNothing()
{
    TestFolders folders;
    SampleResources resources;
    UrlCatcher urls;
    int shown = 0;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        ++shown;
        auto* eula = qobject_cast<CEulaDlg*>(dialog);
        if (!eula)
            return -1;
        eula->acceptButton->click();
        return dialog->result();
    };
    const QString settingsPath = ZRStartup::settingsFilePath(ZRStartup::dataLocation());
    // The first start copies the sample into a Docs folder under the documents folder.
    const QString docs = folders.documentsFolder() + QStringLiteral("/Varnel Dumarovistelle Docs");
    const QString sample = docs + QStringLiteral("/Coins.zr/Coins.zr");

    bool checked = false;
    // Checked while the main window exists: the settings file is readable and writable by its
    // owner only, and the copied sample is listed among the known databases.
    auto firstStart = [&](ZR& top) {
        QVERIFY(QFileInfo::exists(settingsPath));
        QCOMPARE(QFile(settingsPath).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(QFileInfo::exists(sample));
        QVERIFY(top.collector->appSettings->knownDatabases.contains(sample));
        checked = true;
    };
    // run returns whatever the callback returns, here 7.
    int code = ZRStartup::run({}, [&](ZR& top) {
        firstStart(top);
        return 7;
    }, countingFactory());
    QVERIFY(checked);
    QCOMPARE(code, 7);
    QCOMPARE(shown, 1);

    // The user edits the sample; a second start neither asks again nor copies over it.
    {
        // Overwriting the copy marks it, so any second copy from the resources would show in the
        // bytes read back below.
        QFile file(sample);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("edited");
    }
    bool secondFirstRun = true;
    code = ZRStartup::run({}, [&](ZR& top) {
        // firstRun is read from the settings this second start loaded.
        secondFirstRun = top.collector->appSettings->firstRun;
        return 0;
    }, countingFactory());
    QCOMPARE(code, 0);
    QVERIFY(!secondFirstRun);
    // The agreement was not shown again: shown is still 1.
    QCOMPARE(shown, 1);
    QFile file(sample);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("edited"));
}

void tst_Startup::fileOpenGuardPassesOnePerInterval()
{
    FileOpenCounter others;
    qApp->installEventFilter(&others);
    CURIEventFilter filter;
    // A 300 ms guard: the first event passes and starts it, the second comes 100 ms later and is
    // dropped, and the third is sent only after the guard timer has stopped.
    filter.guardInterval = 300;
    // Installed after the counter, and Qt calls the most recently installed filter first, so the
    // counter sees only what the guard passes on.
    qApp->installEventFilter(&filter);
    QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);

    postFileOpen(QUrl(QStringLiteral("file:///a/first.zr")));
    QTest::qWait(100); // well inside the guard
    postFileOpen(QUrl(QStringLiteral("file:///a/second.zr")));
    QTRY_VERIFY(!filter.guard.isActive());
    postFileOpen(QUrl(QStringLiteral("file:///a/third.zr")));

    qApp->removeEventFilter(&filter);
    qApp->removeEventFilter(&others);
    // Two signals, carrying the first and the third URL.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("file:///a/first.zr"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("file:///a/third.zr"));
    QCOMPARE(filter.lastUri, QStringLiteral("file:///a/third.zr"));
    // The filter never consumes the event.
    QCOMPARE(others.count, 3);
}

void tst_Startup::emptyFileOpenStartsTheGuard()
{
    CURIEventFilter filter;
    qApp->installEventFilter(&filter);
    QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);
    // An empty URL emits nothing but starts the guard with a 5000 ms interval, so the real URL
    // sent right after is dropped as well.
    postFileOpen(QUrl());
    QVERIFY(filter.guard.isActive());
    QCOMPARE(filter.guard.interval(), 5000);
    postFileOpen(QUrl(QStringLiteral("file:///a/b.zr")));
    qApp->removeEventFilter(&filter);
    QCOMPARE(spy.count(), 0);
}

void tst_Startup::commandLinePathArrivesBeforeTheStartWindow()
{
    TestFolders folders;
    QFile settings(ZRStartup::settingsFilePath(ZRStartup::dataLocation()));
    QVERIFY(settings.open(QIODevice::WriteOnly)); // not a first start: no agreement
    settings.close();
    UrlCatcher urls;
    // Only the collection's folder is created here; no file is written into it.
    const QString path = folders.path(QStringLiteral("Stamps.zr/Stamps.zr"));
    QDir().mkpath(QFileInfo(path).path());

    bool checked = false;
    auto afterStart = [&](ZR& top) {
        // The counting factory's collector records the URIs it receives, their ticks and its
        // OnOpenDoc calls.
        auto* collector = static_cast<CountingCollector*>(top.collector);
        // Waits until the collector's startup timer is gone, so the startup sequence has run to
        // its end.
        QTRY_VERIFY(collector->startupTimer == nullptr);
        QCOMPARE(collector->uris, QStringList{QUrl::fromLocalFile(path).toString()});
        // The path arrives once, as a file URL, with a first recorded tick below 5.
        QVERIFY(collector->uriTicks.first() < 5);
        // The handed-over collection is opened; the start window is not shown after it.
        QCOMPARE(collector->openDocCalls, QList<bool>{true});
        QCOMPARE(collector->dataFile->fileName, QStringLiteral("Stamps.zr"));
        // The opened collection is also added to the known databases.
        QVERIFY(collector->appSettings->knownDatabases.contains(path));
        checked = true;
    };
    const int code = ZRStartup::run({path}, [&](ZR& top) {
        afterStart(top);
        return 0;
    }, countingFactory());
    QCOMPARE(code, 0);
    QVERIFY(checked);
}

void tst_Startup::unreadableCommandLineFileIsAnsweredBeforeTheStartWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    // 4096 bytes from a fixed-seed linear congruential sequence, the same bytes on every run.
    QByteArray noise(4096, '\0');
    quint32 seed = 5;
    for (char& c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 16);
    const QString damaged = QStringLiteral("The collection file is damaged.");
    // Three files that exist but cannot be read as a collection give the damaged message; a path
    // with no file gives the missing message.
    QTest::newRow("text file") << QByteArray("Shopping list\nmilk\nbread\n") << true << damaged;
    QTest::newRow("empty file") << QByteArray() << true << damaged;
    QTest::newRow("random bytes") << noise << true << damaged;
    QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("The collection file is missing.");
}

void tst_Startup::unreadableCommandLineFileIsAnsweredBeforeTheStartWindow()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    TestFolders folders;
    {
        // Not a first start: no agreement, no Preferences before the start window.
        CAppSettings settings;
        // Saving settings once makes the run below a later start.
        settings.saveSettings();
    }
    QVERIFY(QFileInfo::exists(ZRStartup::settingsFilePath(ZRStartup::dataLocation())));
    UrlCatcher urls;
    const QString path = folders.path(QStringLiteral("Movies.zr/Movies.zr"));
    // For the missing-file row nothing is written, not even the folder.
    if (exists) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // What is on screen besides the given modal window.
    auto visibleOthers = [](QWidget* except) {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != except && w->isVisible()
                && (qobject_cast<CInfoDlgWin*>(w) || qobject_cast<CProgressDialog*>(w)
                    || qobject_cast<COpenFileDlgWin*>(w)))
                names << QString::fromLatin1(w->metaObject()->className());
        }
        return names;
    };
    QStringList seen;
    QStringList besideBox;
    QStringList besideStartWindow;
    QString boxText;
    bool checked = false;
    auto afterStart = [&](ZR& top) {
        // Both wait as long as a loaded machine may take to show them.
        const int showMs = 120000;
        ModalAnswerer* start = nullptr;
        // Nested answerers: the first takes the message box, keeps its text and presses OK, then
        // arms the second, which records and rejects the next modal window, the start window.
        ModalAnswerer* box = ModalAnswerer::call(
            [&](QWidget* modal) {
                seen << QString::fromLatin1(modal->metaObject()->className());
                besideBox = visibleOthers(modal);
                if (auto* info = qobject_cast<CInfoDlgWin*>(modal)) {
                    boxText = info->infoDlg->textLabel->text();
                    info->infoDlg->okButton->click();
                }
                // Ready before any event loop runs again: the start window can open inside the
                // wait for this answer, and nothing made after that wait could answer it.
                start = ModalAnswerer::call(
                    [&](QWidget* next) {
                        seen << QString::fromLatin1(next->metaObject()->className());
                        besideStartWindow = visibleOthers(next);
                        if (auto* dialog = qobject_cast<QDialog*>(next))
                            dialog->reject();
                    },
                    showMs);
            },
            showMs);
        // Each answer is awaited for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(box->answered(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(start && start->answered(), 60000);
        QTRY_VERIFY(top.collector->startupTimer == nullptr);
        // Nothing is left behind to block the main window.
        QTRY_VERIFY(visibleOthers(nullptr).isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        // The unreadable file was not opened: no file name is kept.
        QVERIFY(top.collector->dataFile->fileName.isEmpty());
        checked = true;
    };
    QCOMPARE(ZRStartup::run({path}, [&](ZR& top) {
        afterStart(top);
        return 0;
    }),
             0);
    QVERIFY(checked);
    // The message comes first and is answered before the start window opens.
    QCOMPARE(seen, (QStringList{"CInfoDlgWin", "COpenFileDlgWin"}));
    // The message is the row's sentence, a CRLF, then the path in the form duPathForMessage gives.
    QCOMPARE(boxText, message + QStringLiteral("\r\n") + duPathForMessage(path));
    // Neither modal window had an info, progress or open-file window showing beside it.
    QCOMPARE(besideBox, QStringList());
    QCOMPARE(besideStartWindow, QStringList());
}

QTEST_MAIN(tst_Startup)
void tst_Startup::closeLeavesTheCollectionAsItWasAndReleasesIt()
{
    DocumentFixture f;
    // The fixture saves a collection of 3000 titled items to disk.
    f.openWithTitledItems(3000);
    const QString path = f.path();
    // The fixture's window goes; its folders stay for the program's run.
    f.top.reset();
    // With the fixture window gone its lock file is gone too, so the run below can take the
    // collection.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));
    const QByteArray before = DocumentFixture::bytes(path);
    QVERIFY(!before.isEmpty());
    const QString settingsPath = ZRStartup::settingsFilePath(ZRStartup::dataLocation());
    // The settings file is replaced by an empty one, so its size after the run shows whether it
    // was written.
    QVERIFY(QFile::remove(settingsPath));
    QFile settings(settingsPath);
    QVERIFY(settings.open(QIODevice::WriteOnly)); // not a first start: no agreement
    settings.close();

    bool held = false;
    auto openThenClose = [&](ZR& top) {
        // The command-line collection may finish loading after the callback starts, so the test
        // waits for all 3000 items.
        QTRY_COMPARE(top.collector->dataFile->doc.items.size(), 3000);
        // The lock is noted while the collection is open, to compare with the state after closing.
        held = QFileInfo::exists(path + QStringLiteral(".lock"));
        // The window's close box: the unchanged collection asks nothing.
        top.close();
    };
    const int code = ZRStartup::run({path}, [&](ZR& top) {
        openThenClose(top);
        return 0;
    });
    QCOMPARE(code, 0);
    QVERIFY(held);
    QVERIFY2(!QFileInfo::exists(path + QStringLiteral(".lock")), "another window may open it at once");
    // Closing an unchanged collection leaves its bytes as they were and no temporary file behind.
    QCOMPARE(DocumentFixture::bytes(path), before);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".tmp")));
    // The settings were written on the way out.
    QVERIFY(QFileInfo(settingsPath).size() > 0);
    // A window made later in this process frees its collections again.
    QVERIFY(!CDataFile::programEnding);
}

#include "tst_startup.moc"
