/*
 * Tests the camera panel against a scripted capture back end that init installs fresh for every
 * test. A frame pushed into the fake goes through the panel's frame path on the fake's own thread,
 * and QCoreApplication::processEvents then lets the window's thread show what the panel handed on.
 * The tests check three things: the preview, the frames reported by getFrameEvent, and the images
 * that Capture emits. They expect every third frame to be shown, frames to be dropped while the
 * panel is busy or stopped, and only one panel to hold the camera at a time. Form tests build an
 * entry window over a throw-away data file, so a capture either joins the main image list or is
 * refused through a message box that BoxAnswers answers.
 */
#include "boxanswers.h"
#include "camwidget.h"
#include "editorfixture.h"
#include "elistwidget.h"
#include "entrydlg.h"
#include "fakecamera.h"
#include "imagemanager.h"
#include "predefinedtypes.h"
#include "storage.h"

#include <QCameraInfo>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using EditorFixture::FakeCamera;

namespace {

// Builds a solid-colour frame, 64x48 in RGB32 unless told otherwise; framesShowInTheirColours
// passes other formats through the third argument.
QImage filled(const QColor& colour, QSize size = QSize(64, 48), QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// The colour in the middle of what the preview shows.
QColor previewColour(CCamWidget* panel)
{
    // ReturnByValue gives a copy of the label's pixmap, so it is read here without touching the
    // label; the centre pixel is taken.
    const QImage shown = panel->preview->pixmap(Qt::ReturnByValue).toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// Samples every seventh pixel in both directions, so a 320x240 picture is checked at 46 by 35
// points; an empty image counts as white.
bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

// Takes what Capture hands over, as the entry form would.
struct Captures {
    // Every image Capture emitted, in order, each copied before the pointer is deleted.
    QList<QImage> images;
    explicit Captures(CCamWidget* panel)
    {
        // The receiver takes the heap image the signal carries, copies it and deletes it, so
        // nothing leaks across tests.
        QObject::connect(panel, &CCamWidget::imageCaptured, [this](QImage* image) {
            images.append(*image);
            delete image;
        });
    }
};

} // namespace

// Each test gets a new fake back end and new settings folders; only the form tests build the data
// file, the store and the entry window.
class tst_CamWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buildingListsDevicesButStaysOff_data();
    void buildingListsDevicesButStaysOff();
    void everyThirdFrameIsShown();
    void framesShowInTheirColours_data();
    void framesShowInTheirColours();
    void frameArrivingWhileBusyIsDropped();
    void offEndsTheFramePath_data();
    void offEndsTheFramePath();
    void failedStartStaysOff();
    void startOnAnotherPanelTakesTheCaptureOver();
    void panelDestroyedWhileAnotherDelivers();
    void thousandFramesAtFullSpeed();
    void captureJoinsTheMainImageList();
    void refusedCaptureIsDiscarded_data();
    void refusedCaptureIsDiscarded();
    void closingTheWindowStopsTheCamera();
    void platformCaptureWithoutCamera();

private:
    // Lays out the entry form for a base coin file, with or without its main image list.
    void buildForm(bool withImageList = true);
    // The camera panel the entry form built; the form tests dereference it, so buildForm must have
    // run first.
    CCamWidget* formPanel() const { return win->entryDlg->camWidget; }

    // Not owned here: install takes ownership, so this pointer is valid only until cleanup or a
    // test installs something else.
    FakeCamera* camera = nullptr;
    std::unique_ptr<EditorFixture::Env> env;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> df;
    std::unique_ptr<CEntryDlgWin> win;
};

void tst_CamWidget::init()
{
    // A fresh fake per test keeps the opened and closed counters at zero and the device list at
    // its single default.
    camera = new FakeCamera;
    CCamBackend::install(std::unique_ptr<CCamBackend>(camera));
    // New throw-away folders and a new settings object, which every panel is built over.
    env.reset(new EditorFixture::Env);
}

void tst_CamWidget::cleanup()
{
    // Panels go before the back end they are attached to.
    win.reset();
    // The data file goes before the store it was built over, and both before the folders that env
    // removes.
    df.reset();
    storage.reset();
    env.reset();
    // Installing nothing replaces the fake; camera is cleared so no later code reaches it through
    // the stale pointer.
    CCamBackend::install(nullptr);
    camera = nullptr;
    // Clears any exec hook a test left behind, so later message boxes are not answered from an old
    // list.
    CModalSeam::resetHooks();
}

// Builds the store, the base "Coins" file and the window, then lays the form out from that file.
void tst_CamWidget::buildForm(bool withImageList)
{
    storage = EditorFixture::makeStorage(*env);
    df.reset(new CDataFile(storage.get(), env->settings.get(), false));
    CPredefinedTypes::constructBaseFile(df.get(), QStringLiteral("Coins"), QIcon(), 0,
                                        env->settings->resourceImagesFolder);
    if (!withImageList)
        df->doc.fields[2].type = CDataFile::ET_STRING;
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    win->entryDlg->updateLayout(df.get());
    QCOMPARE(bool(win->entryDlg->mainImageList), withImageList);
}

// The list always starts with "none". When devices are listed, the first real one (index 1) is
// chosen; a failed enumeration shows only "none", as if there were no camera.
void tst_CamWidget::buildingListsDevicesButStaysOff_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("listFails");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("chosen");
    QTest::newRow("two cameras") << QStringList{"Front", "USB"} << false << QStringList{"none", "Front", "USB"} << 1;
    QTest::newRow("no camera") << QStringList() << false << QStringList{"none"} << 0;
    QTest::newRow("no device list") << QStringList{"Front"} << true << QStringList{"none"} << 0;
}

// Building a panel must only list devices: no device is opened, and the picture is a white 320x240
// blank.
void tst_CamWidget::buildingListsDevicesButStaysOff()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, listFails);
    QFETCH(QStringList, shown);
    QFETCH(int, chosen);
    camera->devices = devices;
    camera->listFails = listFails;
    CCamWidget panel(env->settings.get(), nullptr);
    QStringList listed;
    for (int i = 0; i < panel.deviceList->count(); ++i)
        listed << panel.deviceList->itemText(i);
    QCOMPARE(listed, shown);
    QCOMPARE(panel.deviceList->currentIndex(), chosen);
    QVERIFY(!panel.cameraOn);
    QCOMPARE(camera->opened, 0);
    QCOMPARE(panel.currentImage.size(), QSize(320, 240));
    QVERIFY(allWhite(panel.preview->pixmap(Qt::ReturnByValue).toImage()));
    // An icon with no available sizes did not load; the button's text names the failing one.
    for (QToolButton* button : {panel.onButton, panel.offButton, panel.captureButton})
        QVERIFY2(!button->icon().availableSizes().isEmpty(), qPrintable(button->text()));

    // On: nothing starts without a device, and Capture then hands nothing over.
    Captures captures(&panel);
    // On opens a device only when a real one is chosen, and Capture hands an image over only while
    // the camera runs.
    panel.onButton->click();
    QCOMPARE(panel.cameraOn, chosen > 0);
    QCOMPARE(camera->opened, chosen > 0 ? 1 : 0);
    panel.captureButton->click();
    QCOMPARE(captures.images.size(), chosen > 0 ? 1 : 0);
}

// Counts delivered frames: the first two are not handed over, the third is, and then every third
// one after it.
void tst_CamWidget::everyThirdFrameIsShown()
{
    CCamWidget panel(env->settings.get(), nullptr);
    Captures captures(&panel);
    // QSignalSpy records on the emitting thread, so it counts the frames handed over as they leave
    // the camera's thread.
    QSignalSpy handed(&panel, &CCamWidget::getFrameEvent);
    panel.OnStartCam();
    QVERIFY(panel.cameraOn);

    // Before the third frame: Capture hands over the white picture.
    camera->push({filled(Qt::red), filled(Qt::green)});
    // push returns once the frame went through the camera thread; what was queued for the window's
    // thread is painted only here.
    QCoreApplication::processEvents();
    panel.OnCaptureCam();
    QCOMPARE(captures.images.size(), 1);
    QCOMPARE(captures.images[0].size(), QSize(320, 240));
    QVERIFY(allWhite(captures.images[0]));
    QCOMPARE(handed.count(), 0);

    camera->push(filled(Qt::blue));
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 1);
    QCOMPARE(previewColour(&panel), QColor(Qt::blue));

    // Frames four, five and six: only the sixth reaches the preview.
    camera->push({filled(Qt::yellow), filled(Qt::cyan), filled(Qt::magenta, QSize(640, 480))});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 2);
    QCOMPARE(previewColour(&panel), QColor(Qt::magenta));
    // Scaled into the preview with its proportions; the capture keeps the frame's own size.
    QCOMPARE(panel.preview->pixmap(Qt::ReturnByValue).size(), QSize(320, 240));
    panel.OnCaptureCam();
    QCOMPARE(captures.images.size(), 2);
    QCOMPARE(captures.images[1].size(), QSize(640, 480));
    QCOMPARE(captures.images[1].pixelColor(10, 10), QColor(Qt::magenta));
}

void tst_CamWidget::framesShowInTheirColours_data()
{
    // The format is stored as an int column and converted back with QImage::Format when the frame
    // is made.
    QTest::addColumn<int>("format");
    QTest::newRow("RGB888") << int(QImage::Format_RGB888);
    QTest::newRow("BGR888") << int(QImage::Format_BGR888);
    QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
    QTest::newRow("RGB16") << int(QImage::Format_RGB16);
}

// Whatever the incoming format, the frame handed over is expected in ARGB32 with its red intact;
// three pushes reach the first handed frame.
void tst_CamWidget::framesShowInTheirColours()
{
    QFETCH(int, format);
    CCamWidget panel(env->settings.get(), nullptr);
    Captures captures(&panel);
    QSignalSpy handed(&panel, &CCamWidget::getFrameEvent);
    panel.OnStartCam();
    const QImage red = filled(Qt::red, QSize(64, 48), QImage::Format(format));
    camera->push({red, red, red});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 1);
    // The first argument of the first recorded emission: the frame as handed over.
    const QImage frame = handed[0][0].value<QImage>();
    QVERIFY(frame.format() == QImage::Format_ARGB32);
    QCOMPARE(frame.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(previewColour(&panel), QColor(Qt::red));
    panel.OnCaptureCam();
    QCOMPARE(captures.images.value(0).pixelColor(5, 5), QColor(Qt::red));
}

// With frameBusy set, the green third frame is dropped rather than handed over; once it is
// cleared, the next three frames hand one over again.
void tst_CamWidget::frameArrivingWhileBusyIsDropped()
{
    CCamWidget panel(env->settings.get(), nullptr);
    QSignalSpy handed(&panel, &CCamWidget::getFrameEvent);
    panel.OnStartCam();
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 1);

    panel.frameBusy = true;
    camera->push({filled(Qt::green), filled(Qt::green), filled(Qt::green)});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 1);
    QCOMPARE(previewColour(&panel), QColor(Qt::red));

    panel.frameBusy = false;
    camera->push({filled(Qt::blue), filled(Qt::blue), filled(Qt::blue)});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 2);
    QCOMPARE(previewColour(&panel), QColor(Qt::blue));
}

// Two ways to stop: the Off button, or choosing "none" in the device list.
void tst_CamWidget::offEndsTheFramePath_data()
{
    QTest::addColumn<bool>("byList"); // "none" chosen in the device list instead of Off
    QTest::newRow("Off") << false;
    QTest::newRow("none chosen") << true;
}

// The second batch has no processEvents after it, so its handed frame is still waiting to be shown
// when the camera stops; that later painting must not bring the green back.
void tst_CamWidget::offEndsTheFramePath()
{
    QFETCH(bool, byList);
    CCamWidget panel(env->settings.get(), nullptr);
    Captures captures(&panel);
    QSignalSpy handed(&panel, &CCamWidget::getFrameEvent);
    panel.onButton->click();
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    QCOMPARE(previewColour(&panel), QColor(Qt::red));

    // A frame handed over but not yet shown when the camera goes off.
    camera->push({filled(Qt::green), filled(Qt::green), filled(Qt::green)});
    QCOMPARE(handed.count(), 2);
    // Index 0 is "none".
    if (byList)
        panel.deviceList->setCurrentIndex(0);
    else
        panel.offButton->click();
    // The device closes at once, inside the click, before any queued event runs.
    QCOMPARE(camera->closed, 1);
    QCoreApplication::processEvents();
    QVERIFY(!panel.cameraOn);
    QVERIFY(allWhite(panel.preview->pixmap(Qt::ReturnByValue).toImage()));
    QVERIFY(allWhite(panel.currentImage));

    // Frames after the stop do not count, and Capture hands nothing over.
    camera->push({filled(Qt::blue), filled(Qt::blue), filled(Qt::blue)});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 2);
    panel.OnCaptureCam();
    QVERIFY(captures.images.isEmpty());

    // Stopping again, and stopping a panel that never started, are harmless.
    panel.OnStopCam();
    CCamWidget idle(env->settings.get(), nullptr);
    idle.OnStopCam();
    QCOMPARE(camera->closed, 1);
}

// openDevice fails and sets "Device busy"; ignoreMessage requires exactly that warning, and the
// panel must stay off and drop frames.
void tst_CamWidget::failedStartStaysOff()
{
    camera->startFails = true;
    CCamWidget panel(env->settings.get(), nullptr);
    Captures captures(&panel);
    QSignalSpy handed(&panel, &CCamWidget::getFrameEvent);
    QTest::ignoreMessage(QtWarningMsg, "[error] Device busy");
    panel.onButton->click();
    QCOMPARE(camera->opened, 1);
    QVERIFY(!panel.cameraOn);
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    QCOMPARE(handed.count(), 0);
    panel.captureButton->click();
    QVERIFY(captures.images.isEmpty());
}

// A second panel neither takes frames by being built nor stops the first by calling Stop.
void tst_CamWidget::startOnAnotherPanelTakesTheCaptureOver()
{
    CCamWidget first(env->settings.get(), nullptr);
    first.OnStartCam();
    // Building a second panel only lists the devices: the frames stay with the first.
    auto second = std::make_unique<CCamWidget>(env->settings.get(), nullptr);
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    QCOMPARE(previewColour(&first), QColor(Qt::red));
    second->OnStopCam();
    QVERIFY(first.cameraOn);
    QCOMPARE(camera->closed, 0);

    // Its start stops the first one's capture: one camera runs at a time.
    second->OnStartCam();
    QCOMPARE(camera->closed, 1);
    QCOMPARE(camera->opened, 2);
    QVERIFY(!first.cameraOn);
    QVERIFY(allWhite(first.preview->pixmap(Qt::ReturnByValue).toImage()));
    camera->push({filled(Qt::blue), filled(Qt::blue), filled(Qt::blue)});
    QCoreApplication::processEvents();
    QCOMPARE(previewColour(second.get()), QColor(Qt::blue));
    QVERIFY(allWhite(first.preview->pixmap(Qt::ReturnByValue).toImage()));

    // The panel that runs the capture stops it when it goes.
    second.reset();
    QCOMPARE(camera->closed, 2);
}

// While 3000 frames stream from the camera's thread, twenty panels are built and deleted with
// events processed in between; the first must keep the capture.
void tst_CamWidget::panelDestroyedWhileAnotherDelivers()
{
    CCamWidget first(env->settings.get(), nullptr);
    QSignalSpy handed(&first, &CCamWidget::getFrameEvent);
    first.OnStartCam();
    camera->stream(filled(Qt::red), 3000);
    for (int i = 0; i < 20; ++i) {
        auto* second = new CCamWidget(env->settings.get(), nullptr);
        QCoreApplication::processEvents();
        delete second;
    }
    // finish waits until the worker has run every queued job, so the stream is over before the
    // counts are read.
    camera->finish();
    QCoreApplication::processEvents();
    // The second panels never owned the capture: the first keeps running and receiving.
    QVERIFY(first.cameraOn);
    QCOMPARE(camera->closed, 0);
    const int before = handed.count();
    camera->push({filled(Qt::blue), filled(Qt::blue), filled(Qt::blue)});
    QCoreApplication::processEvents();
    // Only an increase is checked, since the drops during the stream leave the third-frame count
    // at no fixed point.
    QVERIFY(handed.count() > before);
    QCOMPARE(previewColour(&first), QColor(Qt::blue));
}

// Shown, so the preview really paints while a thousand frames arrive with no wait between them.
void tst_CamWidget::thousandFramesAtFullSpeed()
{
    auto panel = std::make_unique<CCamWidget>(env->settings.get(), nullptr);
    panel->show();
    panel->OnStartCam();
    camera->stream(filled(Qt::green, QSize(320, 240)), 1000);
    // The preview shows frames while the others arrive, and drops those that come while it is
    // busy; the first one finds it free. A loaded machine may take its time; the bound only stops
    // a hang.
    QTRY_COMPARE_WITH_TIMEOUT(previewColour(panel.get()), QColor(Qt::green), 60000);
    camera->finish();
    // Once the stream is over the preview is not left on a stale frame: with the window's thread
    // waiting, none of three new frames can find it busy, and one of three is shown.
    camera->push({filled(Qt::blue, QSize(320, 240)), filled(Qt::blue, QSize(320, 240)), filled(Qt::blue, QSize(320, 240))});
    QTRY_COMPARE_WITH_TIMEOUT(previewColour(panel.get()), QColor(Qt::blue), 60000);
    // Gone while frames may still be on their way: none reaches it afterwards.
    camera->stream(filled(Qt::red, QSize(320, 240)), 1000);
    // The panel goes while red frames may still be queued; finish and processEvents then flush
    // them, and the test passes only if none reaches the gone panel.
    panel.reset();
    camera->finish();
    QCoreApplication::processEvents();
}

// The form puts the panel on its last page at 600x300. A capture must be stored, and then join the
// main image list under a name made from its id.
void tst_CamWidget::captureJoinsTheMainImageList()
{
    buildForm();
    CCamWidget* panel = formPanel();
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), win->entryDlg->pageWidgets.last());
    QCOMPARE(panel->geometry(), QRect(0, 0, 600, 300));
    panel->OnStartCam();
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    panel->captureButton->click();

    CImageManager* list = win->entryDlg->mainImageList;
    QCOMPARE(list->images.size(), 1);
    const idNameImg added = list->images[0];
    QVERIFY(added.id >= 0);
    QCOMPARE(added.name, QString::number(added.id));
    QCOMPARE(list->imageList->count(), 1);
    QImage stored;
    QVERIFY(CStorage::readImage(storage->getNamebyID(added.id, false), &stored));
    QCOMPARE(stored.size(), QSize(64, 48));
    // The stored centre is checked against a tolerance, not exact red, so a file format that
    // shifts pixel values slightly still passes.
    const QColor centre = stored.pixelColor(32, 24);
    QVERIFY2(centre.red() > 230 && centre.green() < 30 && centre.blue() < 30, qPrintable(centre.name()));
}

// Two refusals raise an "Error" box, and a form without a main image list raises none; in every
// case no image file may be written.
void tst_CamWidget::refusedCaptureIsDiscarded_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("title");
    QTest::newRow("list full") << "full" << "Error";
    QTest::newRow("folder refuses") << "folder" << "Error";
    QTest::newRow("no main image list") << "none" << QString();
}

void tst_CamWidget::refusedCaptureIsDiscarded()
{
    QFETCH(QString, why);
    QFETCH(QString, title);
    buildForm(why != QLatin1String("none"));
    CImageManager* list = win->entryDlg->mainImageList;
    if (why == QLatin1String("full")) {
        // Fifty images, with ids from 1000 that no capture takes, fill the list to the point where
        // the test expects the "max number" refusal.
        for (int i = 0; i < 50; ++i)
            list->addImage(idNameImg{1000 + i, QString::number(1000 + i)}, false);
    } else if (why == QLatin1String("folder")) {
        // A file where the images folder should be.
        QDir(storage->settings.imagesFolder).removeRecursively();
        // cleanPath drops the trailing slash, so the file gets the folder's own name and writing
        // into the folder fails.
        QFile blocker(QDir::cleanPath(storage->settings.imagesFolder));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const int before = list ? list->images.size() : 0;
    // The first box is answered by its "Ok" button.
    EditorFixture::BoxAnswers boxes({QStringLiteral("Ok")});
    CCamWidget* panel = formPanel();
    panel->OnStartCam();
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    panel->OnCaptureCam();

    // The titles of every box that appeared, in order, must be exactly the expected one, or none.
    QCOMPARE(boxes.titles(), title.isEmpty() ? QStringList() : QStringList{title});
    if (why == QLatin1String("full"))
        QCOMPARE(boxes.seen[0].text, QStringLiteral("You have added max number of images!"));
    if (list)
        QCOMPARE(list->images.size(), before);
    // In the folder case the path is a file, so the listing is empty too; in the others nothing
    // may have been saved.
    const QStringList written = QDir(storage->settings.imagesFolder).entryList(QDir::Files);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(',')));
}

// Closing the window must stop the camera, and showing it again must not restart it or let later
// frames paint.
void tst_CamWidget::closingTheWindowStopsTheCamera()
{
    buildForm();
    win->show();
    CCamWidget* panel = formPanel();
    panel->onButton->click();
    camera->push({filled(Qt::red), filled(Qt::red), filled(Qt::red)});
    QCoreApplication::processEvents();
    QCOMPARE(previewColour(panel), QColor(Qt::red));
    win->close();
    QCOMPARE(camera->closed, 1);
    QVERIFY(!panel->cameraOn);
    win->show();
    QVERIFY(!panel->cameraOn);
    QVERIFY(allWhite(panel->preview->pixmap(Qt::ReturnByValue).toImage()));
    camera->push({filled(Qt::blue), filled(Qt::blue), filled(Qt::blue)});
    QCoreApplication::processEvents();
    QVERIFY(allWhite(panel->preview->pixmap(Qt::ReturnByValue).toImage()));
}

// Runs with no fake installed, and only on a machine without a camera, where the panel is expected
// to list only "none".
void tst_CamWidget::platformCaptureWithoutCamera()
{
    if (!QCameraInfo::availableCameras().isEmpty())
        QSKIP("this machine has a camera");
    CCamBackend::install(nullptr);
    camera = nullptr;
    buildForm();
    CCamWidget* panel = formPanel();
    QCOMPARE(panel->deviceList->count(), 1);
    QCOMPARE(panel->deviceList->itemText(0), QStringLiteral("none"));
    // The camera panel sits on the last page, which is selected before On is tried.
    win->entryDlg->pageList->setCurrentRow(win->entryDlg->pageWidgets.size() - 1);
    panel->onButton->click();
    QVERIFY(!panel->cameraOn);
    panel->captureButton->click();
    QVERIFY(win->entryDlg->mainImageList->images.isEmpty());
    QVERIFY(allWhite(panel->preview->pixmap(Qt::ReturnByValue).toImage()));
}

// QTEST_MAIN builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(tst_CamWidget)
#include "tst_camwidget.moc"
