#include "mainwindowfixture.h"

#include "euladlg.h"
#include "modalseam.h"
#include "urieventfilter.h"

#include <QApplication>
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
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FileOpen)
            ++count;
        return false;
    }
};

// Points the resources folder at a private copy holding a "samples" folder with one collection.
class SampleResources
{
public:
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
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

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
    void init() { ZRStartup::setApplicationNames(); }
    void cleanup() { CModalSeam::resetHooks(); }

    void settingsFileFollowsDataLocation_data();
    void settingsFileFollowsDataLocation();
    void agreementLooksAsItShould();
    void refusedAgreementEndsWithoutSettings();
    void acceptedAgreementStartsAndSecondStartAsksNothing();
    void fileOpenGuardPassesOnePerInterval();
    void emptyFileOpenStartsTheGuard();
    void commandLinePathArrivesBeforeTheStartWindow();
};

void tst_Startup::settingsFileFollowsDataLocation_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");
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
    QCOMPARE(dialog.minimumSize(), QSize(400, 400));
    QCOMPARE(dialog.maximumSize(), QSize(400, 400));
    QVERIFY(dialog.windowTitle().isEmpty());
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(dialog.rejectButton->geometry(), QRect(110, 370, 80, 20));
    QCOMPARE(dialog.acceptButton->geometry(), QRect(210, 370, 80, 20));
    QCOMPARE(dialog.text->geometry(), QRect(10, 10, 380, 350));
    QVERIFY(dialog.text->isReadOnly());
    QVERIFY(CEulaDlg::agreementText().contains(QStringLiteral("\r\n\r\n1. ")));
    QVERIFY(dialog.text->toPlainText().contains(QStringLiteral("1. Licence")));
    QCOMPARE(dialog.result, -1);
}

void tst_Startup::refusedAgreementEndsWithoutSettings()
{
    TestFolders folders;
    int shown = 0;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        ++shown;
        auto* eula = qobject_cast<CEulaDlg*>(dialog);
        if (!eula)
            return -1;
        eula->rejectButton->click();
        return dialog->result();
    };
    bool ran = false;
    const int code = ZRStartup::run({}, [&](ZR&) {
        ran = true;
        return 0;
    });
    QCOMPARE(code, 0);
    QCOMPARE(shown, 1);
    QVERIFY(!ran);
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
    const QString docs = folders.documentsFolder() + QStringLiteral("/Varnel Dumarovistelle Docs");
    const QString sample = docs + QStringLiteral("/Coins.zr/Coins.zr");

    bool checked = false;
    auto firstStart = [&](ZR& top) {
        QVERIFY(QFileInfo::exists(settingsPath));
        QCOMPARE(QFile(settingsPath).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(QFileInfo::exists(sample));
        QVERIFY(top.collector->appSettings->knownDatabases.contains(sample));
        checked = true;
    };
    int code = ZRStartup::run({}, [&](ZR& top) {
        firstStart(top);
        return 7;
    }, countingFactory());
    QVERIFY(checked);
    QCOMPARE(code, 7);
    QCOMPARE(shown, 1);

    // The user edits the sample; a second start neither asks again nor copies over it.
    {
        QFile file(sample);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("edited");
    }
    bool secondFirstRun = true;
    code = ZRStartup::run({}, [&](ZR& top) {
        secondFirstRun = top.collector->appSettings->firstRun;
        return 0;
    }, countingFactory());
    QCOMPARE(code, 0);
    QVERIFY(!secondFirstRun);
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
    filter.guardInterval = 300;
    qApp->installEventFilter(&filter);
    QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);

    postFileOpen(QUrl(QStringLiteral("file:///a/first.zr")));
    QTest::qWait(100); // well inside the guard
    postFileOpen(QUrl(QStringLiteral("file:///a/second.zr")));
    QTRY_VERIFY(!filter.guard.isActive());
    postFileOpen(QUrl(QStringLiteral("file:///a/third.zr")));

    qApp->removeEventFilter(&filter);
    qApp->removeEventFilter(&others);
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
    const QString path = folders.path(QStringLiteral("Stamps.zr/Stamps.zr"));
    QDir().mkpath(QFileInfo(path).path());

    bool checked = false;
    auto afterStart = [&](ZR& top) {
        auto* collector = static_cast<CountingCollector*>(top.collector);
        QTRY_VERIFY(collector->startupTimer == nullptr);
        QCOMPARE(collector->uris, QStringList{QUrl::fromLocalFile(path).toString()});
        QVERIFY(collector->uriTicks.first() < 5);
        // The handed-over collection is opened; the start window is not shown after it.
        QCOMPARE(collector->openDocCalls, QList<bool>{true});
        QCOMPARE(collector->dataFile->fileName, QStringLiteral("Stamps.zr"));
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

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
