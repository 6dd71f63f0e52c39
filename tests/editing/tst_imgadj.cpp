/*
 * Qt Test checks for the image editor window and its content widget, driven through their public
 * members and through mouse, key and button events. Each test builds a fresh editor with open(),
 * which loads a generated picture, switches to the crop page and shows the window. init() and
 * cleanup() create and destroy folders and settings around each test. They also install a modal
 * hook that records message boxes instead of blocking, and restore the memory byte limit. Helpers
 * build test pictures, turn images into the editor's blue-green-red-alpha byte layout for
 * byte-exact comparison, and map image pixels to widget points through the same fit calculation
 * the tests expect the content to use.
 */
#include "appsettings.h"
#include "imgadj.h"
#include "infodlg.h"
#include "ipeffects.h"
#include "mathutils.h"
#include "modalseam.h"
#include "testfolders.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Red follows x, green follows y, blue both: no two rows or columns look alike, so every mirror,
// turn and cut shows.
QImage pattern(int w, int h)
{
    // RGB32 keeps every pixel opaque, and masking with 255 wraps each channel for pictures wider
    // or taller than 256; pixel (300, 10), for example, becomes qRgb(44, 10, 64).
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, (x + 2 * y) & 255));
    return image;
}

// Soft waves a few dozen preview pixels long: a smooth reduction of them barely depends on how it
// weighs neighbouring pixels, while a preview drawn a pixel off or in the wrong channels shows.
QImage waves(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // With the longer side split into 24 radians, a 2400x1800 picture gets a period of 100 source
    // pixels, about 33 pixels once reduced to a third. Red and green stay within 28..228 and blue
    // within 68..188, so no channel clips.
    const double period = std::max(w, h) / 24.0;
    for (int y = 0; y < h; ++y) {
        // In RGB32 each pixel of a scan line is one QRgb, so writing line[x] matches setPixel
        // without a call per pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(128 + int(100 * std::sin(x / period)), 128 + int(100 * std::cos(y / period)),
                           128 + int(60 * std::sin((x + y) / (2 * period))));
    }
    return image;
}

// An RGB32 picture on memory of its own, as a caller may build one: its alpha bytes hold anything
// and its lines are padded.
QImage onOutsideMemory(int w, int h)
{
    // Three unused pixels pad every line, so each line is 12 bytes longer than its content; for w
    // = 37 the stride is 160 bytes, or 40 words.
    const int stride = (w + 3) * 4;
    // The buffer is freed with delete[] by the cleanup function handed to QImage below, which Qt
    // calls when the last copy of the image is destroyed.
    auto* memory = new quint32[size_t(stride / 4) * size_t(h)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride / 4; ++x)
            memory[y * stride / 4 + x] = x < w ? (quint32(x * 40) << 24) | (qRgb(x * 6, y * 9, 7) & 0xFFFFFFu)
                                               : 0xDEADBEEFu;
    // This QImage constructor wraps the given memory without copying it, keeping the stride as
    // given.
    return QImage(reinterpret_cast<uchar*>(memory), w, h, stride, QImage::Format_RGB32,
                  [](void* p) { delete[] static_cast<quint32*>(p); }, memory);
}

// The picture as the editor holds it: blue, green, red and an opaque alpha for every pixel.
QByteArray opaqueBytes(const QImage& image)
{
    // Pixels go row after row with no padding. pixel() yields an ARGB value for every format
    // (grey, indexed, premultiplied), so the expected bytes always carry the colour and a fixed
    // 255 alpha, whatever alpha the source held.
    QByteArray bytes;
    bytes.reserve(image.width() * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            bytes.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p))).append(char(255));
        }
    }
    return bytes;
}

QByteArray bytesOf(const CRAWImage& image)
{
    // The comparison with opaqueBytes only holds if the editor keeps its pixels tightly packed at
    // four bytes each.
    return QByteArray(reinterpret_cast<const char*>(image.bits), int(image.byteCount()));
}

bool sameBytes(const CRAWImage& a, const CRAWImage& b)
{
    // A null buffer on either side makes the result false, so two empty images never count as
    // equal. With the sizes equal, the byte count of a is used for both.
    return a.width == b.width && a.height == b.height && a.bits && b.bits
        && std::memcmp(a.bits, b.bits, size_t(a.byteCount())) == 0;
}

QRgb rawPixel(const CRAWImage& image, int x, int y)
{
    // Rows are taken as unpadded, and nothing checks bounds. Bytes 2, 1 and 0 are read as red,
    // green and blue, and the result is opaque.
    const uchar* p = image.bits + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return qRgb(p[2], p[1], p[0]);
}

struct ByteLimitGuard {
    // This restores the default limit when a test's scope ends, including when a failing check
    // returns early, and before cleanup destroys the window.
    ~ByteLimitGuard() { CRAWImage::setByteLimit(CRAWImage::defaultByteLimit()); }
};

// Where the content shows the working image.
struct Fit {
    // Widget pixels per image pixel.
    double scale;
    // Widget position of the image's left edge.
    int left;
    // Widget position of the image's top edge.
    int top;
};

Fit fitOf(const CImgAdj* adj)
{
    int ox = 0;
    int oy = 0;
    // The free area is the widget minus 22 by 232, and calcFitScale returns the image's offset
    // within it; adding 11 and 31 gives widget coordinates. At the editor's size that area is
    // 778x408, so a 389x204 picture gets scale 2.0 and fills it exactly, and a 100x102 picture is
    // enlarged to scale 4.
    const double scale = calcFitScale(adj->workImage.width, adj->workImage.height, adj->width() - 22,
                                      adj->height() - 232, ox, oy);
    return {scale, ox + 11, oy + 31};
}

// The widget point over image pixel (ix, iy).
QPoint at(const Fit& f, int ix, int iy)
{
    // Positions are rounded up: at scale 0.25 image pixel 416 lands at left + 104, and pixel 420
    // at left + 105.
    return QPoint(f.left + int(std::ceil(ix * f.scale)), f.top + int(std::ceil(iy * f.scale)));
}

void moveTo(QWidget* w, QPoint p, bool held)
{
    // The move event is built by hand and sent synchronously, so it can report the left button as
    // held during a drag and no button otherwise.
    QMouseEvent event(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton,
                      held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void press(QWidget* w, QPoint p)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
}

void release(QWidget* w, QPoint p)
{
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
}

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it; each
// _data slot supplies the rows its namesake runs once per.
class tst_ImgAdj : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnTheCropPage();
    void previewIsFittedButNeverEnlarged_data();
    void previewIsFittedButNeverEnlarged();
    void previewIsASmoothReduction_data();
    void previewIsASmoothReduction();
    void loadingKeepsColoursAndDropsAlpha_data();
    void loadingKeepsColoursAndDropsAlpha();
    void heldSliderChangesOnlyThePreview();
    void pageChangeCommitsAndZeroesSliders();
    void hueSliderGivesDegrees_data();
    void hueSliderGivesDegrees();
    void greyscaleTwiceChangesNothingMore();
    void sepiaTintsOnlyColours_data();
    void sepiaTintsOnlyColours();
    void mirrorsAndTurnsUndoThemselves_data();
    void mirrorsAndTurnsUndoThemselves();
    void turnSwapsSizesOfBothPairs();
    void keysDoNotEndTheWindow_data();
    void keysDoNotEndTheWindow();
    void endingTheWindow_data();
    void endingTheWindow();
    void memoryErrorsCloseWithMinusOne_data();
    void memoryErrorsCloseWithMinusOne();
    void failedLoadEndsTheWindowAsSoonAsItRuns();
    void emptyImageIgnoresPaintAndMouse();

    void hoverToleranceFollowsTheScale_data();
    void hoverToleranceFollowsTheScale();
    void rectangleInEitherDirectionCutsTheSame_data();
    void rectangleInEitherDirectionCutsTheSame();
    void narrowRectangleIsNotCut_data();
    void narrowRectangleIsNotCut();
    void movedRectangleStopsAtTheEdges_data();
    void movedRectangleStopsAtTheEdges();
    void moveCarryingALeftSideOutIsRefused();
    void cornerMovesOnlyTheVerticalEdge();
    void sizeLabelFollowsTheRectangle();
    void pressOnTheImageEdgeStartsNothing_data();
    void pressOnTheImageEdgeStartsNothing();

private:
    // A shown editor on a fresh picture, switched to the crop page as the image list does.
    CImgAdj* open(const QImage& image);

    // These are created before the settings and destroyed after them.
    std::unique_ptr<ZRTest::TestFolders> folders;
    // These are handed to every editor window the tests build.
    std::unique_ptr<CAppSettings> settings;
    // This is the window under test, replaced by each open() and destroyed first in cleanup().
    std::unique_ptr<CImgAdjWin> win;
    // Each entry is the "title|text" of an info dialog the editor asked to show during the current
    // test.
    QStringList boxes;
};

void tst_ImgAdj::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    boxes.clear();
    // This replaces running a modal dialog: info dialogs are recorded and 0 is returned at once,
    // so error paths finish without waiting for a user.
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            boxes << box->windowTitle() + QStringLiteral("|") + box->infoDlg->textLabel->text();
        return 0;
    };
}

void tst_ImgAdj::cleanup()
{
    // The window goes first, while the hooks and settings it was given still exist. Then the hooks
    // and the byte limit are reset for the next test.
    win.reset();
    CModalSeam::resetHooks();
    CRAWImage::setByteLimit(CRAWImage::defaultByteLimit());
    settings.reset();
    folders.reset();
}

CImgAdj* tst_ImgAdj::open(const QImage& image)
{
    win.reset(new CImgAdjWin(nullptr, nullptr, settings.get()));
    CImgAdj* adj = win->imgAdj;
    // setImage gets a pointer to a local copy, which ends when open() returns, so the caller's
    // picture is never handed over.
    QImage copy = image;
    adj->setImage(&copy);
    // Passing the crop entry as both the new and the old page selects the crop page the way the
    // image list would.
    adj->changePage(adj->cropEntry, adj->cropEntry);
    win->show();
    // An unexposed window only warns, but the mouse tests need it shown to give meaningful
    // results.
    if (!QTest::qWaitForWindowExposed(win.get()))
        qWarning("the editor window was not exposed");
    return adj;
}

void tst_ImgAdj::opensOnTheCropPage()
{
    CImgAdj* adj = open(pattern(40, 30));
    QCOMPARE(win->windowTitle(), QStringLiteral("Edit Image"));
    QCOMPARE(win->size(), QSize(800, 640));
    // Equal minimum and maximum sizes keep the window fixed at 800x640.
    QCOMPARE(win->minimumSize(), win->maximumSize());
    QCOMPARE(adj->mode, int(CImgAdj::ModeCrop));
    QCOMPARE(adj->pageStack->currentWidget(), adj->cropPage);
    QCOMPARE(adj->pageList->currentItem()->text(), QStringLiteral("Crop image"));
    // -1 means no crop rectangle exists, and a result of -1 means the window has not been
    // confirmed.
    QCOMPARE(adj->cropStartX, -1);
    QCOMPARE(adj->result, -1);
    QStringList entries;
    for (int i = 0; i < adj->pageList->count(); ++i)
        entries << adj->pageList->item(i)->text();
    QCOMPARE(entries, (QStringList{QStringLiteral("Crop image"), QStringLiteral("Rotate and Flip"),
                                   QStringLiteral("Brightness and Contrast"), QStringLiteral("RGB"),
                                   QStringLiteral("HSV")}));
    QVERIFY(!adj->pageList->item(4)->icon().isNull());
    QCOMPARE(adj->okButton->geometry(), QRect(400, 610, 70, 22));
    QCOMPARE(adj->cancelButton->geometry(), QRect(320, 610, 70, 22));
    QCOMPARE(adj->pageStack->geometry(), QRect(305, 455, 480, 140));
    // The scales read the tens of the tick under each label.
    QCOMPARE(adj->scaleLabels[0][0]->text(), QStringLiteral("-"));
    QCOMPARE(adj->scaleLabels[0][1]->text(), QStringLiteral("9"));
    QCOMPARE(adj->scaleLabels[0][10]->text(), QStringLiteral("0"));
    QCOMPARE(adj->scaleLabels[0][20]->text(), QStringLiteral("+"));
    QCOMPARE(adj->scaleLabels[0][1]->geometry(), QRect(80, 0, 12, 12));
    QCOMPARE(adj->redLabel->text(), QStringLiteral("Red:"));
    // Right after loading, the working image is a byte-for-byte copy of the source.
    QVERIFY(sameBytes(adj->srcImage, adj->workImage));
}

void tst_ImgAdj::previewIsFittedButNeverEnlarged_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("preview");
    // The longer side is brought down to 800 and the other side is scaled by the same factor.
    // Smaller pictures stay as they are, and a 2000x1 line keeps its single row instead of
    // rounding to zero.
    QTest::newRow("wide") << QSize(1600, 400) << QSize(800, 200);
    QTest::newRow("tall") << QSize(300, 1200) << QSize(200, 800);
    QTest::newRow("small stays") << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("thin line keeps a pixel") << QSize(2000, 1) << QSize(800, 1);
}

void tst_ImgAdj::previewIsFittedButNeverEnlarged()
{
    QFETCH(QSize, image);
    QFETCH(QSize, preview);
    CImgAdj* adj = open(pattern(image.width(), image.height()));
    QCOMPARE(QSize(adj->prevImage.width, adj->prevImage.height), preview);
    QVERIFY(sameBytes(adj->prevImage, adj->prevSrcImage));
    // Byte 3 is the first pixel's alpha.
    QCOMPARE(int(adj->prevImage.bits[3]), 255);
}

void tst_ImgAdj::previewIsASmoothReduction_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("photo, a third") << QSize(2400, 1800) << QSize(800, 600);
    // The scale is 800 / 2100, so 700 pixels become 266.67, and the width is truncated to 266.
    QTest::newRow("tall, an uneven share") << QSize(700, 2100) << QSize(266, 800);
}

void tst_ImgAdj::previewIsASmoothReduction()
{
    QFETCH(QSize, image);
    QFETCH(QSize, preview);
    const QImage picture = waves(image.width(), image.height());
    CImgAdj* adj = open(picture);
    QCOMPARE(QSize(adj->prevImage.width, adj->prevImage.height), preview);
    QVERIFY(sameBytes(adj->prevImage, adj->prevSrcImage));

    // Qt scales to exactly the preview size, so each preview pixel is compared with the reference
    // pixel at the same place.
    const QImage smooth = picture.scaled(preview, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int largest = 0;
    QPoint where;
    for (int y = 0; y < preview.height(); ++y) {
        for (int x = 0; x < preview.width(); ++x) {
            const QRgb want = smooth.pixel(x, y);
            const QRgb got = rawPixel(adj->prevImage, x, y);
            // The largest difference in any one channel is kept, with the first place it occurs,
            // for the failure message.
            const int difference = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                             std::abs(qBlue(got) - qBlue(want))});
            if (difference > largest) {
                largest = difference;
                where = QPoint(x, y);
            }
        }
    }
    // The preview has always been a smooth draw, which lands within a step or two of Qt's own
    // reduction on a picture without fine detail.
    QVERIFY2(largest <= 2,
             qPrintable(QStringLiteral("%1 apart at (%2, %3)").arg(largest).arg(where.x()).arg(where.y())));
    // Every fourth byte, starting at byte 3, is an alpha byte and must be opaque.
    for (int i = 3; i < int(adj->prevImage.byteCount()); i += 4)
        QCOMPARE(int(adj->prevImage.bits[i]), 255);
}

void tst_ImgAdj::loadingKeepsColoursAndDropsAlpha_data()
{
    QTest::addColumn<QImage>("image");
    // Odd widths leave the 8-bit scan lines shorter than four bytes per pixel.
    const QImage photo = pattern(37, 23);
    QTest::newRow("RGB32, as a photo is decoded") << photo;
    // Its lines are wider than its pixels and its unused bytes hold data, so the editor must read
    // it line by line through the stride.
    QTest::newRow("RGB32 with stray alpha and padded lines") << onOutsideMemory(37, 23);
    // Alpha runs with the column and is 0 in column 0, yet the expected bytes keep the stored
    // colour even there.
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0x00FFFFFFu) | (quint32((x * 7) & 255) << 24));
    QTest::newRow("ARGB32 with alpha") << translucent;
    QTest::newRow("premultiplied, opaque") << photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Expected bytes are taken from the converted picture, so the greyscale and indexed rows
    // compare against their own reduced colours, not the photo.
    QTest::newRow("greyscale") << photo.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("indexed") << photo.convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("RGB888") << photo.convertToFormat(QImage::Format_RGB888);
}

void tst_ImgAdj::loadingKeepsColoursAndDropsAlpha()
{
    QFETCH(QImage, image);
    // Expected bytes come from the image as the caller gave it, before the editor copies it.
    const QByteArray expected = opaqueBytes(image);
    CImgAdj* adj = open(image);
    QCOMPARE(QSize(adj->srcImage.width, adj->srcImage.height), image.size());
    QVERIFY(bytesOf(adj->srcImage) == expected);
    QVERIFY(bytesOf(adj->workImage) == expected);
    // A picture that fits is its own preview.
    QVERIFY(bytesOf(adj->prevImage) == expected);
    QVERIFY(bytesOf(adj->prevSrcImage) == expected);
}

void tst_ImgAdj::heldSliderChangesOnlyThePreview()
{
    CImgAdj* adj = open(pattern(300, 200));
    // Selecting the list entry is what switches the mode and the page.
    adj->pageList->setCurrentItem(adj->rgbEntry);
    QCOMPARE(adj->mode, int(CImgAdj::ModeRGB));
    QCOMPARE(adj->pageStack->currentWidget(), adj->rgbPage);

    // Holding the slider down first makes the value change arrive as a drag.
    adj->redSlider->setSliderDown(true);
    adj->redSlider->setValue(50);
    QVERIFY(adj->sliderPressed);
    QVERIFY(sameBytes(adj->workImage, adj->srcImage)); // the full-size pair waits for the release
    // A 300x200 picture is its own preview. Slider 50 gives red a gain of 150%, so red 200 at x =
    // 200 becomes 300, clipped to 255, and red 100 at x = 100 becomes 150.
    QCOMPARE(qRed(rawPixel(adj->prevImage, 200, 10)), 255);
    QCOMPARE(qRed(rawPixel(adj->prevImage, 100, 10)), 150);

    // Releasing the slider applies the change to the full-size working image.
    adj->redSlider->setSliderDown(false);
    QVERIFY(!adj->sliderPressed);
    for (int x = 0; x < 300; x += 7) {
        const QRgb before = rawPixel(adj->srcImage, x, 5);
        const QRgb after = rawPixel(adj->workImage, x, 5);
        // The product is divided in integers and clipped: red 180 becomes 270, then 255.
        QCOMPARE(qRed(after), qMin(255, qRed(before) * 150 / 100));
        QCOMPARE(qGreen(after), qGreen(before));
        QCOMPARE(qBlue(after), qBlue(before));
    }
}

void tst_ImgAdj::pageChangeCommitsAndZeroesSliders()
{
    CImgAdj* adj = open(pattern(300, 200));
    adj->pageList->setCurrentItem(adj->rgbEntry);
    // Pixel (100, 0) has red 100, so it becomes 150.
    adj->redSlider->setValue(50); // a change without dragging works the full size at once
    const QRgb once = rawPixel(adj->workImage, 100, 0);
    QCOMPARE(qRed(once), 150);

    // Leaving the page copies the working image into the source and the preview into its source,
    // and sets the red slider back to zero.
    adj->pageList->setCurrentItem(adj->brightnessEntry);
    QCOMPARE(adj->redSlider->value(), 0);
    QCOMPARE(adj->mode, int(CImgAdj::ModeBrightness));
    QCOMPARE(rawPixel(adj->workImage, 100, 0), once);
    QVERIFY(sameBytes(adj->srcImage, adj->workImage));
    QVERIFY(sameBytes(adj->prevSrcImage, adj->prevImage));

    // The second visit starts from the current picture, so the gain applies twice.
    adj->pageList->setCurrentItem(adj->rgbEntry);
    adj->redSlider->setValue(50);
    // A red of 150 gains again to 225, and x = 60 goes from 60 to 90 to 135.
    QCOMPARE(qRed(rawPixel(adj->workImage, 100, 0)), 225);
    QCOMPARE(qRed(rawPixel(adj->workImage, 60, 0)), 135);
}

void tst_ImgAdj::hueSliderGivesDegrees_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("degrees");
    // Slider values map to degrees as value * 180 / 100 with integer division: 17 gives 3060 /
    // 100, so 30, and -17 gives -30 because C++ division truncates toward zero.
    QTest::newRow("100") << 100 << 180;
    QTest::newRow("-100") << -100 << -180;
    QTest::newRow("17") << 17 << 30;
    QTest::newRow("-17 truncates toward zero") << -17 << -30;
}

void tst_ImgAdj::hueSliderGivesDegrees()
{
    QFETCH(int, slider);
    QFETCH(int, degrees);
    CImgAdj* adj = open(pattern(120, 90));
    adj->pageList->setCurrentItem(adj->hsvEntry);
    adj->hueSlider->setValue(slider);
    CRAWImage expected;
    expected.New(120, 90);
    // The expected picture comes from the same effect routine, with the other two arguments at 100
    // and colorize off.
    CIPEffects::HSVColorAdj(degrees, 100, 100, false, adj->srcImage, expected);
    QVERIFY(sameBytes(adj->workImage, expected));
}

void tst_ImgAdj::greyscaleTwiceChangesNothingMore()
{
    CImgAdj* adj = open(pattern(120, 90));
    adj->pageList->setCurrentItem(adj->hsvEntry);
    // The spy shows whether the second click sets saturation again.
    QSignalSpy changes(adj->saturationSlider, &QSlider::valueChanged);
    // The greyscale preset pulls saturation to -100 and locks hue, saturation and colorize,
    // leaving lightness free.
    adj->greyRadio->click();
    QCOMPARE(adj->saturationSlider->value(), -100);
    QVERIFY(!adj->hueSlider->isEnabled());
    QVERIFY(!adj->saturationSlider->isEnabled());
    QVERIFY(adj->lightnessSlider->isEnabled());
    QVERIFY(!adj->colorizeBox->isChecked());
    QVERIFY(!adj->colorizeBox->isEnabled());
    for (int x = 0; x < 120; x += 9) {
        const QRgb p = rawPixel(adj->workImage, x, 40);
        QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
    }
    CRAWImage grey;
    grey.CopyFrom(&adj->workImage);
    adj->greyRadio->click();
    // Only the first click changed saturation, and the picture stays the same grey.
    QCOMPARE(changes.count(), 1);
    QVERIFY(sameBytes(adj->workImage, grey));

    // Switching back to free adjustment unlocks hue and colorize again.
    adj->freeRadio->click();
    QVERIFY(adj->hueSlider->isEnabled());
    QVERIFY(adj->colorizeBox->isEnabled());
}

void tst_ImgAdj::sepiaTintsOnlyColours_data()
{
    QTest::addColumn<bool>("colour");
    QTest::newRow("black and white") << false;
    QTest::newRow("colour") << true;
}

void tst_ImgAdj::sepiaTintsOnlyColours()
{
    QFETCH(bool, colour);
    QImage image = pattern(120, 90);
    if (!colour)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    CImgAdj* adj = open(image);
    adj->pageList->setCurrentItem(adj->hsvEntry);
    adj->sepiaRadio->click();
    // The sepia preset sets hue 5 and saturation -10 and checks colorize, locking it along with
    // hue.
    QCOMPARE(adj->hueSlider->value(), 5);
    QCOMPARE(adj->saturationSlider->value(), -10);
    QVERIFY(adj->colorizeBox->isChecked());
    QVERIFY(!adj->colorizeBox->isEnabled());
    QVERIFY(!adj->hueSlider->isEnabled());
    if (!colour) {
        // A picture without colour comes out of the sepia preset exactly as loaded.
        QVERIFY(sameBytes(adj->workImage, adj->srcImage));
    } else {
        CRAWImage expected;
        expected.New(120, 90);
        // Hue 5 gives 5 * 180 / 100 = 9 degrees, and saturation -10 gives 90, with colorize on.
        CIPEffects::HSVColorAdj(9, 90, 100, true, adj->srcImage, expected);
        QVERIFY(sameBytes(adj->workImage, expected));
        QVERIFY(!sameBytes(adj->workImage, adj->srcImage));
    }
}

void tst_ImgAdj::mirrorsAndTurnsUndoThemselves_data()
{
    // As the switch below shows, 51 flips horizontally, 52 flips vertically, 53 is the half turn,
    // 54 turns clockwise and 55 turns counterclockwise.
    QTest::addColumn<QList<int>>("buttons");
    QTest::newRow("FlipH twice") << QList<int>{51, 51};
    QTest::newRow("FlipV twice") << QList<int>{52, 52};
    QTest::newRow("half turn twice") << QList<int>{53, 53};
    QTest::newRow("CW then CCW") << QList<int>{54, 55};
    QTest::newRow("CW four times") << QList<int>{54, 54, 54, 54};
}

void tst_ImgAdj::mirrorsAndTurnsUndoThemselves()
{
    QFETCH(QList<int>, buttons);
    CImgAdj* adj = open(pattern(90, 60));
    adj->pageList->setCurrentItem(adj->rotateEntry);
    CRAWImage original, originalPreview;
    // These baselines are taken after the page switch, so each sequence starts from the loaded
    // picture.
    original.CopyFrom(&adj->workImage);
    originalPreview.CopyFrom(&adj->prevImage);
    for (int i = 0; i < buttons.size(); ++i) {
        switch (buttons[i]) {
        case 51: adj->flipHButton->click(); break;
        case 52: adj->flipVButton->click(); break;
        case 53: adj->OnBut53(); break;
        case 54: adj->rotateCWButton->click(); break;
        default: adj->rotateCCWButton->click(); break;
        }
        // Every button commits at once.
        QVERIFY(sameBytes(adj->srcImage, adj->workImage));
        QVERIFY(sameBytes(adj->prevSrcImage, adj->prevImage));
        // The pattern has no symmetry, so the first step must change the bytes.
        if (i == 0)
            QVERIFY(!sameBytes(adj->workImage, original));
    }
    QVERIFY(sameBytes(adj->workImage, original));
    // The preview also comes back exactly, so its turns and flips lose nothing.
    QVERIFY(sameBytes(adj->prevImage, originalPreview));
}

void tst_ImgAdj::turnSwapsSizesOfBothPairs()
{
    CImgAdj* adj = open(pattern(1000, 600));
    // 1000x600 reduces by 0.8 to 800x480.
    QCOMPARE(QSize(adj->prevImage.width, adj->prevImage.height), QSize(800, 480));
    // A clockwise turn swaps width and height in both the working pair and the preview pair.
    adj->OnBut54();
    QCOMPARE(QSize(adj->workImage.width, adj->workImage.height), QSize(600, 1000));
    QCOMPARE(QSize(adj->prevImage.width, adj->prevImage.height), QSize(480, 800));
    // The source's top-left pixel is now at the top right.
    QCOMPARE(rawPixel(adj->workImage, 599, 0), qRgb(0, 0, 0));

    // This replaces the window; from here on only small is used.
    CImgAdj* small = open(pattern(400, 300));
    small->OnBut55();
    QCOMPARE(QSize(small->workImage.width, small->workImage.height), QSize(300, 400));
    QCOMPARE(QSize(small->prevImage.width, small->prevImage.height), QSize(300, 400));
    // At 300x400 the turned picture fits, so it is again its own preview.
    QVERIFY(sameBytes(small->workImage, small->prevImage));
}

void tst_ImgAdj::keysDoNotEndTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void tst_ImgAdj::keysDoNotEndTheWindow()
{
    QFETCH(int, key);
    CImgAdj* adj = open(pattern(40, 30));
    // A QDialog normally closes on Escape and presses its default button on Return or Enter; the
    // editor must do neither, whether the window itself or the OK button receives the key.
    QTest::keyClick(win.get(), Qt::Key(key));
    QTest::keyClick(adj->okButton, Qt::Key(key));
    QVERIFY(win->isVisible());
    QCOMPARE(adj->result, -1);
}

void tst_ImgAdj::endingTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Ok") << QStringLiteral("ok") << 0;
    QTest::newRow("Cancel") << QStringLiteral("cancel") << -1;
    QTest::newRow("close button") << QStringLiteral("close") << -1;
}

void tst_ImgAdj::endingTheWindow()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    CImgAdj* adj = open(pattern(40, 30));
    adj->OnBut54(); // changes do not decide the result
    if (how == QLatin1String("ok"))
        adj->okButton->click();
    else if (how == QLatin1String("cancel"))
        adj->cancelButton->click();
    else
        win->close();
    QVERIFY(!win->isVisible());
    // Only OK gives 0; Cancel and the close button leave -1, even after a change.
    QCOMPARE(adj->result, result);
}

void tst_ImgAdj::memoryErrorsCloseWithMinusOne_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("code");
    // Each failing step reports its own code in the error box.
    QTest::newRow("loading") << QStringLiteral("load") << 23;
    QTest::newRow("empty picture") << QStringLiteral("empty") << 24;
    QTest::newRow("Rotate CW") << QStringLiteral("cw") << 12;
    QTest::newRow("Rotate CCW") << QStringLiteral("ccw") << 14;
    QTest::newRow("cut") << QStringLiteral("crop") << 16;
}

void tst_ImgAdj::memoryErrorsCloseWithMinusOne()
{
    QFETCH(QString, step);
    QFETCH(int, code);
    ByteLimitGuard guard;
    win.reset(new CImgAdjWin(nullptr, nullptr, settings.get()));
    CImgAdj* adj = win->imgAdj;
    QImage image = pattern(400, 300);
    if (step == QLatin1String("load")) {
        // 1000 bytes is far below the 480000 that a 400x300 picture needs at four bytes per pixel,
        // so loading fails.
        CRAWImage::setByteLimit(1000);
        adj->setImage(&image);
    } else if (step == QLatin1String("empty")) {
        QImage none;
        adj->setImage(&none);
    } else {
        adj->setImage(&image);
        adj->changePage(adj->cropEntry, adj->cropEntry);
        win->show();
        adj->result = 0; // the error must set it back
        if (step == QLatin1String("crop")) {
            adj->cropStartX = 10;
            adj->cropStartY = 10;
            adj->cropEndX = 60;
            adj->cropEndY = 50;
            // The cut needs 50x40 pixels at four bytes, 8000 bytes in all; one byte less makes
            // exactly that allocation fail. The rectangle is placed directly in the fields.
            CRAWImage::setByteLimit(50 * 40 * 4 - 1);
            adj->OnBut61();
        } else {
            // A turn needs a whole 400x300 buffer, 480000 bytes, so one byte short makes it fail.
            CRAWImage::setByteLimit(400 * 300 * 4 - 1);
            if (step == QLatin1String("cw"))
                adj->rotateCWButton->click();
            else
                adj->rotateCCWButton->click();
        }
        // A memory error in a running window hides it.
        QVERIFY(!win->isVisible());
    }
    // Exactly one box is recorded, titled Error.
    QCOMPARE(boxes, QStringList(QStringLiteral("Error|Error %1: Not enough memory").arg(code)));
    QCOMPARE(adj->result, -1);
}

void tst_ImgAdj::failedLoadEndsTheWindowAsSoonAsItRuns()
{
    ByteLimitGuard guard;
    CRAWImage::setByteLimit(1000);
    win.reset(new CImgAdjWin(nullptr, nullptr, settings.get()));
    QImage image = pattern(400, 300);
    win->imgAdj->setImage(&image);
    win->imgAdj->changePage(win->imgAdj->cropEntry, win->imgAdj->cropEntry);
    // A safety net in case the window stayed open; it ends the window in a way of its own.
    QTimer::singleShot(60000, win.get(), [w = win.get()] { w->done(2); });
    // exec() blocks until the window ends, so after a failed load the window must end by itself
    // with Rejected.
    const int code = win->exec();
    QVERIFY2(code != 2, "the window waited for the user after a failed load");
    QCOMPARE(code, int(QDialog::Rejected));
    QCOMPARE(win->imgAdj->result, -1);
}

void tst_ImgAdj::emptyImageIgnoresPaintAndMouse()
{
    win.reset(new CImgAdjWin(nullptr, nullptr, settings.get()));
    CImgAdj* adj = win->imgAdj;
    QImage none;
    adj->setImage(&none);
    adj->changePage(adj->cropEntry, adj->cropEntry);
    win->show();
    const QImage shot = adj->grab().toImage(); // paints without a fit
    QVERIFY(!shot.isNull());
    // Press, drag and release over an empty picture must start no rectangle.
    press(adj, QPoint(400, 200));
    moveTo(adj, QPoint(450, 250), true);
    release(adj, QPoint(450, 250));
    QCOMPARE(adj->cropStartX, -1);
    QVERIFY(adj->workImage.isEmpty());
}

void tst_ImgAdj::hoverToleranceFollowsTheScale_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("near");
    QTest::addColumn<int>("beyond");
    // Tolerance 20, 5 and 2 image pixels; at scale 0.25 a screen pixel covers four image pixels.
    QTest::newRow("scale 0.25") << QSize(3112, 100) << 0.25 << 400 << 416 << 420;
    QTest::newRow("scale 1") << QSize(778, 408) << 1.0 << 100 << 104 << 105;
    QTest::newRow("scale 4") << QSize(100, 102) << 4.0 << 20 << 21 << 22;
}

void tst_ImgAdj::hoverToleranceFollowsTheScale()
{
    QFETCH(QSize, image);
    QFETCH(double, scale);
    QFETCH(int, edge);
    QFETCH(int, near);
    QFETCH(int, beyond);
    CImgAdj* adj = open(pattern(image.width(), image.height()));
    const Fit f = fitOf(adj);
    QCOMPARE(f.scale, scale);
    // The rectangle is placed directly, from x = edge to edge + 40 and from y = 20 to 80, so y =
    // 50 lies inside it.
    adj->cropStartX = edge;
    adj->cropStartY = 20;
    adj->cropEndX = edge + 40;
    adj->cropEndY = 80;

    // Moves with no button held only update the hover flags and the cursor.
    moveTo(adj, at(f, near, 50), false);
    QVERIFY(adj->hoverStartX);
    QCOMPARE(adj->cursor().shape(), Qt::SizeHorCursor);
    moveTo(adj, at(f, beyond, 50), false);
    QVERIFY(!adj->hoverStartX);
    QVERIFY(adj->hoverInside);
    QCOMPARE(adj->cursor().shape(), Qt::OpenHandCursor);
    // edge + 200 is outside the rectangle and far from its sides, which gives the plain arrow.
    moveTo(adj, at(f, edge + 200, 50), false);
    QCOMPARE(adj->cursor().shape(), Qt::ArrowCursor);
}

void tst_ImgAdj::rectangleInEitherDirectionCutsTheSame_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("left to right") << QPoint(10, 10) << QPoint(50, 40);
    QTest::newRow("right to left") << QPoint(50, 40) << QPoint(10, 10);
    QTest::newRow("bottom-left to top-right") << QPoint(10, 40) << QPoint(50, 10);
}

void tst_ImgAdj::rectangleInEitherDirectionCutsTheSame()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    // 389 * 2 = 778 and 204 * 2 = 408, so the picture fills the area at scale 2.
    QCOMPARE(f.scale, 2.0);
    press(adj, at(f, from.x(), from.y()));
    moveTo(adj, at(f, to.x(), to.y()), true);
    release(adj, at(f, to.x(), to.y()));
    // The start and end are kept as dragged, without being sorted into a top-left and a
    // bottom-right corner.
    QCOMPARE(QPoint(adj->cropStartX, adj->cropStartY), from);
    QCOMPARE(QPoint(adj->cropEndX, adj->cropEndY), to);

    adj->cropButton->click();
    QCOMPARE(QSize(adj->workImage.width, adj->workImage.height), QSize(40, 30));
    QVERIFY(sameBytes(adj->srcImage, adj->workImage));
    // The cut begins at pixel (10, 10), whose blue is 10 + 2 * 10 = 30. Its last pixel is (49,
    // 39), blue 49 + 78 = 127, so the larger corner's own column and row are left out.
    QCOMPARE(rawPixel(adj->workImage, 0, 0), qRgb(10, 10, 30));
    QCOMPARE(rawPixel(adj->workImage, 39, 29), qRgb(49, 39, 127));
    QCOMPARE(QSize(adj->prevImage.width, adj->prevImage.height), QSize(40, 30));
    // A finished cut clears the rectangle.
    QCOMPARE(adj->cropStartX, -1);
    QCOMPARE(adj->cropEndX, -1);
    QCOMPARE(adj->sizeLabel->text(), QStringLiteral("Size: 40x30"));
    // The small cut now fills the preview box at its own, larger scale.
    QCOMPARE(fitOf(adj).scale, 408.0 / 30.0);
}

void tst_ImgAdj::narrowRectangleIsNotCut_data()
{
    QTest::addColumn<QSize>("cut");
    QTest::addColumn<bool>("done");
    // A cut happens only when both sides measure more than 16. At 16 the picture and the rectangle
    // stay as they were.
    QTest::newRow("16 wide") << QSize(16, 30) << false;
    QTest::newRow("17 wide") << QSize(17, 30) << true;
    QTest::newRow("16 high") << QSize(30, 16) << false;
    QTest::newRow("17 square") << QSize(17, 17) << true;
}

void tst_ImgAdj::narrowRectangleIsNotCut()
{
    QFETCH(QSize, cut);
    QFETCH(bool, done);
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    press(adj, at(f, 10, 10));
    moveTo(adj, at(f, 10 + cut.width(), 10 + cut.height()), true);
    release(adj, at(f, 10 + cut.width(), 10 + cut.height()));
    adj->OnBut61();
    QCOMPARE(QSize(adj->workImage.width, adj->workImage.height), done ? cut : QSize(389, 204));
    QCOMPARE(adj->cropStartX, done ? -1 : 10);
}

void tst_ImgAdj::movedRectangleStopsAtTheEdges_data()
{
    QTest::addColumn<bool>("towardsLeft");
    QTest::addColumn<QRect>("expected");
    // Dragging far out stops the 40x30 box against the side while keeping its size: it starts at 0
    // on the left and ends at 388, the last column, on the right. Its vertical position stays
    // because the pointer's y does not change.
    QTest::newRow("left edge") << true << QRect(QPoint(0, 10), QPoint(40, 40));
    QTest::newRow("right edge") << false << QRect(QPoint(348, 10), QPoint(388, 40));
}

void tst_ImgAdj::movedRectangleStopsAtTheEdges()
{
    QFETCH(bool, towardsLeft);
    QFETCH(QRect, expected);
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    press(adj, at(f, 10, 10));
    moveTo(adj, at(f, 50, 40), true);
    release(adj, at(f, 50, 40));
    // A hover move first marks the pointer as inside the rectangle before the press.
    moveTo(adj, at(f, 30, 25), false);
    QVERIFY(adj->hoverInside);
    press(adj, at(f, 30, 25));
    const QPoint far = towardsLeft ? QPoint(-300, at(f, 30, 25).y()) : QPoint(2000, at(f, 30, 25).y());
    moveTo(adj, far, true);
    release(adj, far);
    QCOMPARE(QRect(QPoint(adj->cropStartX, adj->cropStartY), QPoint(adj->cropEndX, adj->cropEndY)), expected);
}

void tst_ImgAdj::moveCarryingALeftSideOutIsRefused()
{
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    // Drawn from its bottom-right corner: the start is the right side.
    press(adj, at(f, 50, 40));
    moveTo(adj, at(f, 10, 10), true);
    release(adj, at(f, 10, 10));
    moveTo(adj, at(f, 30, 25), false);
    press(adj, at(f, 30, 25));
    // Moving 20 to the left would put the left side at -10, so nothing moves.
    moveTo(adj, at(f, 10, 25), true);
    QCOMPARE(QRect(QPoint(adj->cropStartX, adj->cropStartY), QPoint(adj->cropEndX, adj->cropEndY)),
             QRect(QPoint(50, 40), QPoint(10, 10)));
    // The refused move still counts as the last pointer position, so the next move is measured
    // from there.
    moveTo(adj, at(f, 25, 25), true);
    release(adj, at(f, 25, 25));
    // Measured from the refused position at x = 10, the move to 25 adds 15, giving 65 and 25.
    QCOMPARE(QRect(QPoint(adj->cropStartX, adj->cropStartY), QPoint(adj->cropEndX, adj->cropEndY)),
             QRect(QPoint(65, 40), QPoint(25, 10)));
}

void tst_ImgAdj::cornerMovesOnlyTheVerticalEdge()
{
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    press(adj, at(f, 10, 10));
    moveTo(adj, at(f, 50, 40), true);
    release(adj, at(f, 50, 40));
    moveTo(adj, at(f, 10, 10), false);
    // On the top-left corner both hover flags are set, yet the cursor shows a horizontal resize.
    QVERIFY(adj->hoverStartX && adj->hoverStartY);
    QCOMPARE(adj->cursor().shape(), Qt::SizeHorCursor);
    press(adj, at(f, 10, 10));
    moveTo(adj, at(f, 20, 30), true);
    release(adj, at(f, 20, 30));
    // The drag moves the start's x to 20, while y stays 10 although the pointer went to 30.
    QCOMPARE(QRect(QPoint(adj->cropStartX, adj->cropStartY), QPoint(adj->cropEndX, adj->cropEndY)),
             QRect(QPoint(20, 10), QPoint(50, 40)));
}

void tst_ImgAdj::sizeLabelFollowsTheRectangle()
{
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    // Painting updates the label, which shows the whole picture until a rectangle has a size.
    adj->repaint();
    QCOMPARE(adj->sizeLabel->text(), QStringLiteral("Size: 389x204"));
    press(adj, at(f, 10, 10));
    // A press only sets the start; with no end yet the label keeps the full size.
    QCOMPARE(adj->cropEndX, -1);
    QCOMPARE(adj->sizeLabel->text(), QStringLiteral("Size: 389x204"));
    moveTo(adj, at(f, 60, 30), true);
    // 60 - 10 = 50 and 30 - 10 = 20.
    QCOMPARE(adj->sizeLabel->text(), QStringLiteral("Size: 50x20"));
    release(adj, at(f, 60, 30));
    // The rectangle stays drawn on other pages, where the mouse does nothing.
    adj->pageList->setCurrentItem(adj->rotateEntry);
    press(adj, at(f, 100, 100));
    release(adj, at(f, 100, 100));
    // The press on the rotate page left the rectangle as it was.
    QCOMPARE(adj->cropStartX, 10);
    QCOMPARE(adj->sizeLabel->text(), QStringLiteral("Size: 50x20"));
}

void tst_ImgAdj::pressOnTheImageEdgeStartsNothing_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("starts");
    // Offsets are widget pixels from the image's top-left. At scale 2 the picture covers offsets 0
    // to 777, so 778 lies past the right side, and a press exactly on the left or top edge starts
    // nothing.
    QTest::newRow("left edge") << QPoint(0, 20) << false;
    QTest::newRow("top edge") << QPoint(20, 0) << false;
    QTest::newRow("one pixel inside") << QPoint(1, 1) << true;
    QTest::newRow("beyond the right side") << QPoint(778, 20) << false;
}

void tst_ImgAdj::pressOnTheImageEdgeStartsNothing()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, starts);
    CImgAdj* adj = open(pattern(389, 204));
    const Fit f = fitOf(adj);
    press(adj, QPoint(f.left, f.top) + offset);
    release(adj, QPoint(f.left, f.top) + offset);
    // A started rectangle has a start x of 0 or more.
    QCOMPARE(adj->cropStartX >= 0, starts);
}

// QTEST_MAIN creates the application and runs every test slot, and the moc file supplies the
// meta-object code for the class declared in this source file.
QTEST_MAIN(tst_ImgAdj)
#include "tst_imgadj.moc"
