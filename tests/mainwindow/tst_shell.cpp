/*
 * Tests for the main window shell: where the window is placed and how its geometry is saved, the
 * start-up timer and the first-run page, the title and its modified mark, the layout at minimum
 * size, the add and delete keys, and closing. Most tests build a MainWindowFixture and read
 * counters kept by the counting collector to see which commands were reached. initTestCase
 * shortens the start-up tick interval once, before any fixture is built, so the QTRY waits on the
 * start-up timer end quickly.
 */
#include "mainwindowfixture.h"

#include "itempreview.h"
#include "managerthumbnaildlg.h"
#include "modalseam.h"
#include "previewview.h"
#include "reportcreator.h"
#include "statuswidget.h"
#include "thumbnailsetting.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSplitter>
#include <QToolButton>
#include <QWebFrame>
#include <QtTest>

using namespace ZRTest;

// Each private slot is run by QtTest as one test; windowPlacement runs once per row that
// windowPlacement_data adds.
class tst_Shell : public QObject
{
    Q_OBJECT
private slots:
    // Every later fixture reads this interval when it starts its timer, so it has to be set here,
    // before any test runs.
    void initTestCase() { CCollector::startupTickInterval = 1; }

    void windowPlacement_data();
    void windowPlacement();
    void geometryStoredOnDestruction();
    void fifthTickOpensStartWindowOnlyWithNothingOpen();
    void gettingStartedPageOnlyOnFirstRun();
    void titleShowsCollectionAndModifiedMark();
    void minimumSizeKeepsBottomBand();
    void keysAddOnceAndDelete();
    void closeButtonReachesExitOnce();
};

void tst_Shell::windowPlacement_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QRect>("storedRect");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("maximised");

    // In the first row the centred default is 1024x650 inside 1280x900: x = (1280 - 1024) / 2 =
    // 128 and y = (900 - 650) / 2 = 125.
    const QRect screen(0, 0, 1280, 900);
    QTest::newRow("not stored: centred") << false << QRect(50, 50, 800, 600) << screen
                                         << QRect(128, 125, 1024, 650) << false;
    // If the screen is smaller than the default size, the window takes the whole available area.
    QTest::newRow("not stored, narrow screen") << false << QRect() << QRect(0, 0, 800, 600)
                                               << QRect(0, 0, 800, 600) << false;
    QTest::newRow("stored inside") << true << QRect(40, 30, 900, 700) << screen << QRect(40, 30, 900, 700) << false;
    // The right edge 1000 + 900 = 1900 is past 1280, so x goes back to the area's left edge (0),
    // not to 380, where the window would touch the right edge.
    QTest::newRow("stored off the right edge") << true << QRect(1000, 30, 900, 700) << screen
                                               << QRect(0, 30, 900, 700) << false;
    QTest::newRow("stored off the bottom edge") << true << QRect(40, 500, 900, 700) << screen
                                                << QRect(40, 0, 900, 700) << false;
    // The origin is clamped to the top-left of the available area, here (0, 24), and the stored
    // size is kept.
    QTest::newRow("stored above and left of the area") << true << QRect(-50, -20, 900, 700)
                                                       << QRect(0, 24, 1280, 876) << QRect(0, 24, 900, 700) << false;
    QTest::newRow("stored larger than the screen") << true << QRect(0, 0, 2000, 1500) << screen << screen << false;
    // A stored width of -5 means the window was closed maximised, so the rect falls back to the
    // centred default and the maximised flag is set.
    QTest::newRow("closed maximised") << true << QRect(3, 4, -5, 650) << screen << QRect(128, 125, 1024, 650) << true;
}

void tst_Shell::windowPlacement()
{
    QFETCH(bool, stored);
    QFETCH(QRect, storedRect);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QFETCH(bool, maximised);
    const CCollector::WindowPlacement placement = CCollector::placeWindow(
        stored, storedRect.x(), storedRect.y(), storedRect.width(), storedRect.height(), available);
    QCOMPARE(placement.rect, expected);
    QCOMPARE(placement.maximised, maximised);
}

void tst_Shell::geometryStoredOnDestruction()
{
    MainWindowFixture fixture;
    fixture.top->show();
    fixture.top->resize(1100, 700);
    QCoreApplication::processEvents();
    const QSize size = fixture.collector->size();
    fixture.top->showMaximized();
    QCoreApplication::processEvents();
    const bool maximised = fixture.top->isMaximized();
    // Destroying the top window is what writes the geometry, so the settings are read back only
    // after the reset.
    fixture.top.reset();

    CAppSettings settings;
    QCOMPARE(settings.loadSettings(), CAppSettings::SettingsOk);
    // The window manager may refuse to maximise; either outcome is checked, using -5 when
    // maximised and otherwise the width seen before.
    if (maximised)
        QCOMPARE(settings.winWidth, -5);
    else
        QCOMPARE(settings.winWidth, size.width());
}

void tst_Shell::fifthTickOpensStartWindowOnlyWithNothingOpen()
{
    {
        MainWindowFixture fixture;
        QCOMPARE(fixture.collector->startupTicks, 0);
        // The timer is removed only after its fifth tick, so once it is null the tick count must
        // be exactly 5.
        QTRY_VERIFY(fixture.collector->startupTimer == nullptr);
        QCOMPARE(fixture.collector->startupTicks, 5);
        // With nothing open, the fifth tick calls the open-document path exactly once, with false.
        QCOMPARE(fixture.collector->openDocCalls, QList<bool>{false});
        // The welcome text is shown.
        QTRY_VERIFY(fixture.collector->itemPreview->cardView->page()->mainFrame()->toHtml().contains(
            QStringLiteral("Welcome to Varnel Dumarovistelle!")));
    }
    {
        MainWindowFixture fixture;
        // With a collection already open, the fifth tick must not open anything.
        fixture.openPredefined();
        QTRY_VERIFY(fixture.collector->startupTimer == nullptr);
        QVERIFY(fixture.collector->openDocCalls.isEmpty());
    }
}

void tst_Shell::gettingStartedPageOnlyOnFirstRun()
{
    // Both starts share these folders, so the second start finds the settings the first start
    // wrote and is no longer a first run.
    TestFolders outer; // the same folders for both starts
    QList<QUrl> seen;
    for (int run = 0; run < 2; ++run) {
        UrlCatcher urls;
        ZRStartup::setApplicationNames();
        std::unique_ptr<ZR> top(new ZR(nullptr, Qt::WindowFlags(), countingFactory()));
        auto* collector = static_cast<CountingCollector*>(top->collector);
        QCOMPARE(collector->appSettings->firstRun, run == 0);
        QTRY_VERIFY(collector->startupTimer == nullptr);
        // The URLs of both runs are gathered, so the final check proves the page was opened once
        // in total.
        seen.append(urls.urls);
        if (run == 0)
            QCOMPARE(urls.urls, QList<QUrl>{collector->gettingStartedUrl});
        else
            QVERIFY(urls.urls.isEmpty());
    }
    QCOMPARE(seen.size(), 1);
}

void tst_Shell::titleShowsCollectionAndModifiedMark()
{
    MainWindowFixture fixture;
    QCOMPARE(fixture.top->windowTitle(), QStringLiteral("Dumarovistelle"));
    fixture.openPredefined(-1, QStringLiteral("Coins"));
    const QString title = fixture.collector->docRecord->title;
    fixture.collector->localRes->modified.clear();
    // grab() paints the widget; these first checks see the title only after a paint.
    fixture.collector->grab();
    QCOMPARE(fixture.top->windowTitle(), QStringLiteral("Dumarovistelle - ") + title);
    fixture.collector->localRes->modified.set();
    fixture.collector->grab();
    QCOMPARE(fixture.top->windowTitle(), QStringLiteral("Dumarovistelle - ") + title + QStringLiteral("*"));
    fixture.collector->localRes->modified.clear();
    fixture.collector->grab();
    QCOMPARE(fixture.top->windowTitle(), QStringLiteral("Dumarovistelle - ") + title);

    // A card design made by the quick cards creator from the Cards Manager (New, Ok, Save in the
    // designer, Done) changes the collection: the title says so at once, without waiting for some
    // paint of the window.
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        if (auto* manager = qobject_cast<CCManagerThumbnailDlgWin*>(dialog)) {
            CModalSeam::hooks().exec = [](QDialog* creator) {
                if (auto* quick = qobject_cast<CThumbnailSettingWin*>(creator)) {
                    CModalSeam::hooks().exec = [](QDialog* designer) {
                        if (auto* design = qobject_cast<CReportCreatorWin*>(designer))
                            design->dlg->OnOk();
                        return 0;
                    };
                    quick->dlg->OnOk();
                }
                return 0;
            };
            manager->dlg->OnNew();
            manager->dlg->OnOk();
        }
        return 0;
    };
    const int designs = fixture.collector->dataFile->doc.cardDesigns.size();
    fixture.collector->slotOnThumbSet();
    // The hooks are reset so that later modal dialogs use normal exec again.
    CModalSeam::resetHooks();
    QCOMPARE(fixture.collector->dataFile->doc.cardDesigns.size(), designs + 1);
    QVERIFY(fixture.collector->localRes->modified);
    // No grab() comes before this check, so the title must already have been updated by the change
    // itself.
    QCOMPARE(fixture.top->windowTitle(), QStringLiteral("Dumarovistelle - ") + title + QStringLiteral("*"));
}

void tst_Shell::minimumSizeKeepsBottomBand()
{
    MainWindowFixture fixture;
    QCOMPARE(fixture.top->minimumSize(), QSize(1024, 400));
    fixture.top->show();
    fixture.top->resize(1024, 400);
    QTRY_COMPARE(fixture.top->size(), QSize(1024, 400));
    QCoreApplication::processEvents();
    CCollector* c = fixture.collector;
    const int w = c->width();
    const int h = c->height();
    QCOMPARE(w, 1024);
    // The splitter starts 7 px in from the left, stops 10 px short of the right, and leaves a 60
    // px band at the bottom; at w = 1024 its width is 1007.
    QCOMPARE(c->outerSplitter->geometry(), QRect(7, 0, w - 17, h - 60));
    // The three buttons are 80x55, placed 90 px apart from x = 10, 3 px below the top of the band.
    QCOMPARE(c->btnAdd->geometry(), QRect(10, h - 57, 80, 55));
    QCOMPARE(c->btnAddWeb->geometry(), QRect(100, h - 57, 80, 55));
    QCOMPARE(c->btnDelete->geometry(), QRect(190, h - 57, 80, 55));
    QCOMPARE(c->statusWidget->geometry(), QRect(w - 400, h - 50, w - 600, 44));
    // The widget fills the window below its menu bar and tool bar.
    QCOMPARE(c->geometry().bottom(), fixture.top->height() - 1);
}

void tst_Shell::keysAddOnceAndDelete()
{
    MainWindowFixture fixture;
    CountingCollector* c = fixture.collector;
    // Alt is pressed first, and then A while Alt is still held down, which gives the add command.
    QTest::keyPress(c, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyPress(c, Qt::Key_A, Qt::AltModifier);
    // Auto-repeat of the held keys adds nothing more: the add command cleared both flags.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, QString(), true);
    QCoreApplication::sendEvent(c, &repeat);
    QCOMPARE(c->addItemCalls, 1);
    QTest::keyRelease(c, Qt::Key_A, Qt::AltModifier);
    QTest::keyRelease(c, Qt::Key_Alt, Qt::NoModifier);
    // Once Alt is up, A on its own does not add.
    QTest::keyPress(c, Qt::Key_A);
    QCOMPARE(c->addItemCalls, 1);
    QTest::keyRelease(c, Qt::Key_A);

    // Backspace and Delete each call delete once, so there are two calls in all.
    QTest::keyPress(c, Qt::Key_Backspace);
    QTest::keyPress(c, Qt::Key_Delete);
    QCOMPARE(c->delItemCalls, 2);
    QCOMPARE(c->addItemCalls, 1);
}

void tst_Shell::closeButtonReachesExitOnce()
{
    MainWindowFixture fixture;
    fixture.top->show();
    // close() returns true only if the close event was accepted, and it must reach the exit path
    // exactly once.
    QVERIFY(fixture.top->close());
    QCOMPARE(fixture.collector->exitCalls, 1);
}

QTEST_MAIN(tst_Shell)
#include "tst_shell.moc"
