/*
 * Drives CColorDialog through its widgets and public fields: the fixed layout, the hue/saturation
 * spectrum and value strip under mouse input, the 48 basic colour cells, and the linked RGB and
 * HSV boxes. It also checks the background answer left in `ground`: mode 1 or 2 for a picture at
 * 1:1 or fit size, 3 or 4 for colour at 1:1 or fit size, and 255 for no answer. File choosing and
 * modal runs go through CModalSeam hooks, which tests set to return a fixed path or to record
 * message boxes. ZRTest::ModalAnswerer plays the user inside a modal run. init gives each test
 * function and data row a fresh TestFolders and CAppSettings, and cleanup resets the hooks so no
 * lambda holding a finished test's locals stays installed.
 */
#include "appsettings.h"
#include "ccolordialog.h"
#include "chosenpicturerows.h"
#include "infodlg.h"
#include "modalanswerer.h"
#include "modalseam.h"
#include "picturefiles.h"
#include "storage.h"
#include "testfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos)
{
    // Move events carry no button of their own but report the left button held; a release reports
    // it as the button while none stays held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent delivers at once, so the dialog's state can be read right after the call.
    QApplication::sendEvent(w, &event);
}

QImage labelImage(QLabel* label)
{
    // Reads the label's current pixmap, so tests see what is drawn, overlays included, rather than
    // the stored spectrum image.
    return label->pixmap(Qt::ReturnByValue).toImage();
}

QColor hsv(int h, int s, int v)
{
    return QColor::fromHsv(h, s, v);
}

// The colour a caller gets back for a colour after it passed through the dialog's integer HSV.
QColor throughHsv(const QColor& c)
{
    int h, s, v;
    c.getHsv(&h, &s, &v);
    // Alpha is forced to 255, and a grey's hue of -1 gives back an achromatic colour.
    return QColor::fromHsv(h, s, v, 255);
}

QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size)
{
    // A solid fill; save picks the file format from the name's suffix.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

} // namespace

class tst_ColorDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshDialogLayout_data();
    void freshDialogLayout();
    void spectrumPixels_data();
    void spectrumPixels();
    void spectrumClickAndDragSetHueAndSaturation_data();
    void spectrumClickAndDragSetHueAndSaturation();
    void valueStripClickSetsValue_data();
    void valueStripClickSetsValue();
    void crosshairAndValueMarkerFollowTheColour_data();
    void crosshairAndValueMarkerFollowTheColour();
    void basicColoursSelectTheirColour_data();
    void basicColoursSelectTheirColour();
    void boxesStayInStep();
    void backgroundModes_data();
    void backgroundModes();
    void okWithoutPictureWarnsAndStaysOpen();
    void presetRecordSetsThePage_data();
    void presetRecordSetsThePage();
    void loadedPictureIsBounded_data();
    void loadedPictureIsBounded();
    void loadedPictureIsUpright_data();
    void loadedPictureIsUpright();

private:
    // Recreated by init for every test function and data row, so no test sees settings changed by
    // another.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
};

void tst_ColorDialog::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
}

void tst_ColorDialog::cleanup()
{
    // Hooks are reset first, since they may capture locals of the finished test.
    CModalSeam::resetHooks();
    settings.reset();
    folders.reset();
}

void tst_ColorDialog::freshDialogLayout_data()
{
    QTest::addColumn<bool>("colorOnly");
    QTest::addColumn<QString>("title");
    QTest::newRow("colour only") << true << "Select Color";
    QTest::newRow("background") << false << "Background";
}

void tst_ColorDialog::freshDialogLayout()
{
    QFETCH(bool, colorOnly);
    QFETCH(QString, title);
    // colorOnly hides the picture page; the title and visibility checks below depend on it.
    CColorDialog dlg(settings.get(), colorOnly, nullptr);
    QCOMPARE(dlg.windowTitle(), title);
    QVERIFY(dlg.windowFlags().testFlag(Qt::Tool));
    QCOMPARE(dlg.size(), QSize(465, 325));
    QCOMPARE(dlg.minimumSize(), QSize(465, 325));
    QCOMPARE(dlg.maximumSize(), QSize(465, 325));
    // 255 is the no-answer mode, which cancel and close also leave.
    QCOMPARE(dlg.ground.mode, quint8(255));
    QVERIFY(!dlg.ground.color.isValid());
    QVERIFY(dlg.ground.image.isNull());
    // The starting colour is hue 179 with saturation and value 127, mirrored in the boxes.
    QCOMPARE(dlg.hue, 179);
    QCOMPARE(dlg.sat, 127);
    QCOMPARE(dlg.val, 127);
    QCOMPARE(dlg.hueBox->value(), 179);
    const QColor start = hsv(179, 127, 127);
    QCOMPARE(dlg.redBox->value(), start.red());
    QCOMPARE(dlg.greenBox->value(), start.green());
    QCOMPARE(dlg.blueBox->value(), start.blue());
    QCOMPARE(dlg.spectrumLabel->geometry(), QRect(229, 8, 190, 187));
    QCOMPARE(dlg.valueLabel->geometry(), QRect(435, 8, 22, 187));
    QCOMPARE(dlg.hueCaption->text(), QStringLiteral("Hue:"));
    QCOMPARE(dlg.okButton->geometry(), QRect(290, 295, 74, 21));
    QVERIFY(dlg.fitSizeButton->isChecked());
    // The picture widgets start disabled in both kinds, since no picture is ticked, and are shown
    // only in the background kind.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.previewCaption, dlg.previewFrame, dlg.openImageButton,
                                                      dlg.oneToOneButton, dlg.fitSizeButton}) {
        QVERIFY(!w->isEnabled());
        QCOMPARE(w->isVisibleTo(&dlg), !colorOnly);
    }
    QCOMPARE(dlg.addImageBox->isVisibleTo(&dlg), !colorOnly);
    // spectrumImage is the plain spectrum without the crosshair, at the spectrum label's 190 × 187
    // size.
    QCOMPARE(dlg.spectrumImage.size(), QSize(190, 187));
    QCOMPARE(dlg.spectrumImage.format(), QImage::Format_RGB32);
}

void tst_ColorDialog::spectrumPixels_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");
    // The last hue and level written to a pixel stay: column 0 is last written by hue 1, row 0 by
    // level 1 (saturation 254, value 254).
    QTest::newRow("top left") << QPoint(0, 0) << hsv(1, 254, 254);
    QTest::newRow("top right") << QPoint(189, 0) << hsv(359, 254, 254);
    QTest::newRow("middle") << QPoint(95, 93) << hsv(181, 127, 191);
    // Saturation 0 on the bottom row makes every hue the same grey.
    QTest::newRow("bottom row is grey at 127") << QPoint(40, 186) << hsv(76, 0, 127);
}

void tst_ColorDialog::spectrumPixels()
{
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);
    CColorDialog dlg(settings.get(), true, nullptr);
    // Both sides go through rgb() so that QColor's equality, which also compares the colour spec,
    // compares RGB values only.
    QCOMPARE(QColor(dlg.spectrumImage.pixel(pixel)), QColor(colour.rgb()));
}

void tst_ColorDialog::spectrumClickAndDragSetHueAndSaturation_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("drag"); // (-1000, -1000): no drag
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("sat");

    const QPoint none(-1000, -1000);
    // Columns map 0..189 to hue 0..358 and rows 0..186 to saturation 255..0, so x = 189 gives 358,
    // not 359, and row 93 gives 127.
    QTest::newRow("left edge") << QPoint(0, 0) << none << 0 << 255;
    QTest::newRow("last column") << QPoint(189, 93) << none << 358 << 127;
    QTest::newRow("bottom row") << QPoint(100, 186) << none << 189 << 0;
    // Points outside the label clamp: past the right edge gives 359, above the top gives
    // saturation 255, and below the bottom gives 0.
    QTest::newRow("drag beyond right and above") << QPoint(10, 10) << QPoint(300, -40) << 359 << 255;
    QTest::newRow("drag below the bottom") << QPoint(10, 10) << QPoint(-5, 260) << 0 << 0;
}

void tst_ColorDialog::spectrumClickAndDragSetHueAndSaturation()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, drag);
    QFETCH(int, hue);
    QFETCH(int, sat);
    CColorDialog dlg(settings.get(), true, nullptr);
    // Value is set to 200 first, so the checks show that the spectrum changes hue and saturation
    // only.
    dlg.slotSetVal(200);
    sendMouse(dlg.spectrumLabel, QEvent::MouseButtonPress, press);
    if (drag.x() != -1000)
        sendMouse(dlg.spectrumLabel, QEvent::MouseMove, drag);
    // Released where the last move ended, as a real drag would be.
    sendMouse(dlg.spectrumLabel, QEvent::MouseButtonRelease, drag.x() != -1000 ? drag : press);
    QCOMPARE(dlg.hue, hue);
    QCOMPARE(dlg.sat, sat);
    QCOMPARE(dlg.val, 200);
    QCOMPARE(dlg.hueBox->value(), hue);
    QCOMPARE(dlg.satBox->value(), sat);
    const QColor c = hsv(hue, sat, 200);
    // The RGB boxes are compared against the HSV colour turned into RGB.
    QCOMPARE(QColor(dlg.redBox->value(), dlg.greenBox->value(), dlg.blueBox->value()), QColor(c.rgb()));

    // After the release a move reports nothing.
    sendMouse(dlg.spectrumLabel, QEvent::MouseMove, QPoint(150, 150));
    QCOMPARE(dlg.hue, hue);
}

void tst_ColorDialog::valueStripClickSetsValue_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("value");
    // Row 0 gives value 255, row 93 gives 127 and row 186 gives 0; rows below the strip clamp to
    // 0.
    QTest::newRow("top") << 0 << 255;
    QTest::newRow("middle") << 93 << 127;
    QTest::newRow("last row") << 186 << 0;
    QTest::newRow("below") << 400 << 0;
}

void tst_ColorDialog::valueStripClickSetsValue()
{
    QFETCH(int, y);
    QFETCH(int, value);
    CColorDialog dlg(settings.get(), true, nullptr);
    // A press alone sets the value; x = 5 lies inside the strip's width.
    sendMouse(dlg.valueLabel, QEvent::MouseButtonPress, QPoint(5, y));
    QCOMPARE(dlg.val, value);
    QCOMPARE(dlg.valBox->value(), value);
    // Hue and saturation keep their starting values.
    QCOMPARE(dlg.hue, 179);
    QCOMPARE(dlg.sat, 127);
}

void tst_ColorDialog::crosshairAndValueMarkerFollowTheColour_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("sat");
    QTest::addColumn<int>("val");
    QTest::addColumn<QList<QPoint>>("crossBlack");  // spectrum pixels covered by the crosshair's bars
    QTest::addColumn<QList<QPoint>>("crossHollow"); // spectrum pixels inside its hollow centre
    QTest::addColumn<QPoint>("markerTip");

    // Hue 359, saturation 255: top-left (180, -9); bars at columns 188..190 and rows -1..1.
    QTest::newRow("top right corner") << 359 << 255 << 255 << QList<QPoint>{{181, 0}, {188, 7}, {184, 1}}
                                      << QList<QPoint>{{186, 0}, {189, 3}} << QPoint(13, 0);
    // Hue 0, saturation 0: top-left (-9, 177); bars at column -1..1 and rows 185..187.
    QTest::newRow("bottom left corner") << 0 << 0 << 0 << QList<QPoint>{{0, 180}, {1, 178}, {5, 186}}
                                        << QList<QPoint>{{0, 184}, {3, 185}} << QPoint(13, 186);
}

void tst_ColorDialog::crosshairAndValueMarkerFollowTheColour()
{
    QFETCH(int, hue);
    QFETCH(int, sat);
    QFETCH(int, val);
    QFETCH(QList<QPoint>, crossBlack);
    QFETCH(QList<QPoint>, crossHollow);
    QFETCH(QPoint, markerTip);

    CColorDialog dlg(settings.get(), true, nullptr);
    dlg.slotSetColor(hsv(hue, sat, val));
    // slotUpdate is called after slotSetColor, so the labels are redrawn before their pixels are
    // read.
    dlg.slotUpdate();
    const QImage spectrum = labelImage(dlg.spectrumLabel);
    for (const QPoint& p : crossBlack)
        QVERIFY2(QColor(spectrum.pixel(p)) == Qt::black, qPrintable(QStringLiteral("not black at %1,%2").arg(p.x()).arg(p.y())));
    // The hollow centre shows the spectrum underneath, so those pixels equal the plain spectrum
    // image.
    for (const QPoint& p : crossHollow)
        QCOMPARE(spectrum.pixel(p), dlg.spectrumImage.pixel(p));

    const QImage strip = labelImage(dlg.valueLabel);
    QCOMPARE(strip.size(), QSize(22, 187));
    // The marker's tip at x = 13 is black, while the pixel to its left is fully transparent.
    QCOMPARE(QColor::fromRgba(strip.pixel(markerTip)), QColor(Qt::black));
    QCOMPARE(qAlpha(strip.pixel(markerTip.x() - 1, markerTip.y())), 0);
    // The strip shows the value falling from 254 (last level drawn on row 0) to 0.
    QCOMPARE(QColor(strip.pixel(5, 0)), QColor(hsv(hue, sat, 254).rgb()));
    QCOMPARE(QColor(strip.pixel(5, 186)), QColor(hsv(hue, sat, 0).rgb()));

    const QImage swatch = labelImage(dlg.swatchLabel);
    QCOMPARE(swatch.size(), QSize(28, 83));
    // (14, 40) is near the middle of the 28 × 83 swatch.
    QCOMPARE(QColor(swatch.pixel(14, 40)), QColor(hsv(hue, sat, val).rgb()));
}

void tst_ColorDialog::basicColoursSelectTheirColour_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("hueBox");

    // Cells run down columns of six: cell n sits in column n / 6 and row n % 6, at x = 9 + 26 ×
    // column and y = 25 + 22 × row. Cell 47 is column 7, row 5, at (191, 135).
    QTest::newRow("first cell") << 0 << QRect(9, 25, 19, 16) << QColor(255, 128, 128) << 0 << 0;
    QTest::newRow("column order: entry 1 is row 2") << 1 << QRect(9, 47, 19, 16) << QColor(255, 0, 0) << 0 << 0;
    QTest::newRow("entry 6 starts column 2") << 6 << QRect(35, 25, 19, 16) << QColor(255, 255, 128) << 60 << 60;
    // Grey cells leave hue at -1 while the hue box shows 0.
    QTest::newRow("black has no hue") << 5 << QRect(9, 135, 19, 16) << QColor(0, 0, 0) << -1 << 0;
    QTest::newRow("white has no hue") << 47 << QRect(191, 135, 19, 16) << QColor(255, 255, 255) << -1 << 0;
    // Cell 41 is column 6, row 5, at (165, 135).
    QTest::newRow("repeated colour in column 7") << 41 << QRect(165, 135, 19, 16) << QColor(64, 0, 64) << 300 << 300;
}

void tst_ColorDialog::basicColoursSelectTheirColour()
{
    QFETCH(int, cell);
    QFETCH(QRect, geometry);
    QFETCH(QColor, colour);
    QFETCH(int, hue);
    QFETCH(int, hueBox);

    CColorDialog dlg(settings.get(), true, nullptr);
    // 48 cells make eight columns of six.
    QCOMPARE(dlg.basicLabels.size(), 48);
    CModLabel* label = dlg.basicLabels.at(cell);
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(QColor::fromRgba(label->rgb), colour);
    // The cell paints its colour through a style sheet that starts with this rule.
    QVERIFY(label->styleSheet().startsWith(
        QStringLiteral("background-color : rgb(%1, %2, %3);").arg(colour.red()).arg(colour.green()).arg(colour.blue())));

    sendMouse(label, QEvent::MouseButtonPress, QPoint(3, 3));
    QCOMPARE(dlg.hue, hue);
    QCOMPARE(dlg.hueBox->value(), hueBox);
    // The RGB boxes hold the colour after its integer HSV round trip, not the cell's exact RGB.
    QCOMPARE(QColor(dlg.redBox->value(), dlg.greenBox->value(), dlg.blueBox->value()),
             QColor(throughHsv(colour).rgb()));

    // The crosshair of a grey colour stands where hue 0 would put it: its vertical bar covers
    // column 0 (top-left at x = -9), three rows above its hollow centre on the bottom row.
    if (hue == -1)
        QCOMPARE(QColor(labelImage(dlg.spectrumLabel).pixel(0, 180)), QColor(Qt::black));
}

void tst_ColorDialog::boxesStayInStep()
{
    CColorDialog dlg(settings.get(), true, nullptr);
    // Each setValue updates HSV at once, passing through the colours in between; only the final
    // state is checked.
    dlg.redBox->setValue(0);
    dlg.greenBox->setValue(0);
    dlg.blueBox->setValue(255);
    QCOMPARE(dlg.hue, 240);
    QCOMPARE(dlg.sat, 255);
    QCOMPARE(dlg.val, 255);
    QCOMPARE(dlg.hueBox->value(), 240);
    QCOMPARE(dlg.satBox->value(), 255);

    // Hue 120 with saturation and value 255 is pure green, both in the boxes and on the swatch.
    dlg.hueBox->setValue(120);
    QCOMPARE(dlg.hue, 120);
    QCOMPARE(QColor(dlg.redBox->value(), dlg.greenBox->value(), dlg.blueBox->value()), QColor(0, 255, 0));
    QCOMPARE(QColor(labelImage(dlg.swatchLabel).pixel(1, 1)), QColor(0, 255, 0));
}

// A background dialog run as a caller runs it; the answer is read from `ground`.
void tst_ColorDialog::backgroundModes_data()
{
    QTest::addColumn<bool>("colorOnly");
    QTest::addColumn<bool>("loadPicture");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QString>("button"); // empty: window closed
    QTest::addColumn<int>("mode");

    // The colour-only dialog hides the picture page, but its fit-size button is still checked, so
    // OK gives 4.
    QTest::newRow("colour only accepted: fit size hidden but selected") << true << false << false << false << "OK" << 4;
    // Without a picture, OK gives 3 at 1:1 and 4 at fit size; a loaded picture with the box
    // unticked counts as none.
    QTest::newRow("no picture, 1:1") << false << false << false << true << "OK" << 3;
    QTest::newRow("no picture, fit size") << false << false << false << false << "OK" << 4;
    QTest::newRow("picture off, 1:1") << false << true << false << true << "OK" << 3;
    // With a picture ticked, OK gives 1 at 1:1 and 2 at fit size.
    QTest::newRow("picture, 1:1") << false << true << true << true << "OK" << 1;
    QTest::newRow("picture, fit size") << false << true << true << false << "OK" << 2;
    // Cancel and closing the window both leave 255 and an invalid colour.
    QTest::newRow("cancel") << false << true << true << false << "Cancel" << 255;
    QTest::newRow("window closed") << false << true << true << false << "" << 255;
}

void tst_ColorDialog::backgroundModes()
{
    QFETCH(bool, colorOnly);
    QFETCH(bool, loadPicture);
    QFETCH(bool, tick);
    QFETCH(bool, oneToOne);
    QFETCH(QString, button);
    QFETCH(int, mode);

    QTemporaryDir dir;
    const QString picture = writePicture(dir, QStringLiteral("bg.png"), QSize(300, 200));
    QStringList asked;
    // Returns the written picture and records the caption, starting folder and filter for the
    // check below.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString& caption, const QString& folder,
                                       const QString& filter) {
        asked << caption << folder << filter;
        return picture;
    };

    const QColor chosen(200, 40, 90);
    CColorDialog* dlg = new CColorDialog(settings.get(), colorOnly, nullptr);
    dlg->slotSetColor(chosen);
    dlg->slotUpdate();
    // Set after construction, so the open-file hook should be asked for this folder.
    dlg->imageFolder = dir.path() + QStringLiteral("/cards/");
    // The callback runs while exec holds the dialog modally and plays the user's part.
    ZRTest::ModalAnswerer* answerer = ZRTest::ModalAnswerer::call([&](QWidget* modal) {
        auto* d = qobject_cast<CColorDialog*>(modal);
        if (loadPicture) {
            // Ticking the box enables the open button, and clicking that button loads the picture
            // through the hook.
            d->addImageBox->click();
            d->openImageButton->click();
        }
        // Sets the tick as the row wants after loading, so a picture can be loaded and then turned
        // off.
        d->addImageBox->setChecked(tick);
        (oneToOne ? d->oneToOneButton : d->fitSizeButton)->setChecked(true);
        if (button.isEmpty())
            modal->close();
        else
            qobject_cast<QPushButton*>(ZRTest::findButtonByText(modal, button))->click();
    });
    // exec blocks until the callback accepts, rejects or closes the dialog.
    dlg->exec();
    // Confirms the callback ran, so the result does not come from a dialog nobody answered.
    QVERIFY(answerer->answered());
    answerer->deleteLater();

    QCOMPARE(int(dlg->ground.mode), mode);
    // Any mode but 255 carries the chosen colour after its integer HSV round trip.
    if (mode != 255)
        QCOMPARE(dlg->ground.color, throughHsv(chosen));
    else
        QVERIFY(!dlg->ground.color.isValid());
    if (loadPicture) {
        // The caption, the folder set above and the filter of image formats.
        QCOMPARE(asked, (QStringList{"Open File", dir.path() + "/cards/",
                                     "Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)"}));
        // 300 × 200 is within bounds, so the picture is stored at its own size.
        QCOMPARE(dlg->ground.image.size(), QSize(300, 200));
    }
    delete dlg;
}

void tst_ColorDialog::okWithoutPictureWarnsAndStaysOpen()
{
    CColorDialog dlg(settings.get(), false, nullptr);
    dlg.show();
    // Ticking the box without loading a picture sets up the refused OK.
    dlg.addImageBox->click();
    QVERIFY(dlg.openImageButton->isEnabled());
    // Set up before the click, since the warning runs modally while the click is still in
    // progress.
    ZRTest::ModalAnswerer* answerer = ZRTest::ModalAnswerer::clickButton(QStringLiteral("Ok"));
    dlg.okButton->click();
    QVERIFY(answerer->answered());
    QCOMPARE(answerer->seenTitle(), QStringLiteral("Warning"));
    QVERIFY(answerer->seenTexts().contains(QStringLiteral("Image not selected")));
    answerer->deleteLater();
    // The dialog stays open after the warning.
    QVERIFY(dlg.isVisible());
    // A refused OK leaves the answer untouched, so closing now still means "cancelled".
    QCOMPARE(int(dlg.ground.mode), 255);
    QVERIFY(!dlg.ground.color.isValid());
    dlg.close();
    // Closing after a refused OK still leaves 255.
    QCOMPARE(int(dlg.ground.mode), 255);
}

void tst_ColorDialog::presetRecordSetsThePage_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("fitSize");
    QTest::addColumn<bool>("pageEnabled");
    QTest::addColumn<int>("modeOnOk");

    // Modes 1 and 2 with a picture tick the box and enable the picture page; mode 1 selects 1:1
    // and mode 2 fit size.
    QTest::newRow("mode 1 with picture") << 1 << true << true << false << true << 1;
    QTest::newRow("mode 2 with picture") << 2 << true << true << true << true << 2;
    // Modes 3 and 4 leave the box unticked and the page disabled while still choosing 1:1 or fit
    // size.
    QTest::newRow("mode 3 with picture") << 3 << true << false << false << false << 3;
    QTest::newRow("mode 4 with picture") << 4 << true << false << true << false << 4;
    // Without a picture, or with mode 0, the page keeps its fresh state (unticked, fit size), so
    // OK gives 4.
    QTest::newRow("mode 1 without picture changes no page widget") << 1 << false << false << true << false << 4;
    QTest::newRow("mode 0 with picture changes no page widget") << 0 << true << false << true << false << 4;
}

void tst_ColorDialog::presetRecordSetsThePage()
{
    QFETCH(int, mode);
    QFETCH(bool, withPicture);
    QFETCH(bool, ticked);
    QFETCH(bool, fitSize);
    QFETCH(bool, pageEnabled);
    QFETCH(int, modeOnOk);

    background record;
    record.color = QColor(12, 34, 56);
    if (withPicture) {
        record.image = QImage(40, 30, QImage::Format_RGB32);
        record.image.fill(Qt::red);
    }
    record.mode = quint8(mode);

    CColorDialog dlg(settings.get(), false, nullptr);
    // slotSetGround puts the record's mode into ground before any OK, and slotUpdate redraws.
    dlg.slotSetGround(record);
    dlg.slotUpdate();
    QCOMPARE(int(dlg.ground.mode), mode);
    QCOMPARE(dlg.addImageBox->isChecked(), ticked);
    QCOMPARE(dlg.fitSizeButton->isChecked(), fitSize);
    QCOMPARE(dlg.oneToOneButton->isChecked(), !fitSize);
    QCOMPARE(dlg.openImageButton->isEnabled(), pageEnabled);
    // The preview shows a pixmap only when the record had a picture.
    QCOMPARE(!dlg.previewFrame->pixmap(Qt::ReturnByValue).isNull(), withPicture);

    dlg.show();
    dlg.okButton->click();
    // OK works the mode out again from the widgets.
    QCOMPARE(int(dlg.ground.mode), modeOnOk);
    QCOMPARE(dlg.ground.color, throughHsv(record.color));
    // The preset picture is kept unchanged.
    QCOMPARE(dlg.ground.image, record.image);
}

void tst_ColorDialog::loadedPictureIsBounded_data()
{
    QTest::addColumn<QSize>("size");      // invalid: the file holds `bytes` instead of a picture
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("stored");    // invalid: no picture taken
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<qint64>("budget"); // of pixels decoded; 0: the program's own
    QTest::addColumn<QString>("message"); // the box naming a file not taken, %1 its path
    // %1 is filled with the path when the boxes are compared.
    const QString damaged = QStringLiteral("The file %1 corrupted or is too large!");

    // The longer side is brought down to 1024: 2000 × 500 scaled by 1024 / 2000 gives 1024 × 256.
    QTest::newRow("wide picture shrinks to 1024") << QSize(2000, 500) << QByteArray() << QSize(1024, 256) << false
                                                  << QSize(100, 110) << qint64(0) << QString();
    // A 5 × 5 picture is brought up to 8 × 8.
    QTest::newRow("tiny picture grows to 8") << QSize(5, 5) << QByteArray() << QSize(8, 8) << false << QSize(100, 110)
                                             << qint64(0) << QString();
    // A 300 × 60 picture is within the bounds; at 1:1 the preview crops it to 100 × 60, where fit
    // size shows 100 × 110.
    QTest::newRow("ordinary picture kept, 1:1 crops") << QSize(300, 60) << QByteArray() << QSize(300, 60) << true
                                                      << QSize(100, 60) << qint64(0) << QString();
    QTest::newRow("thin picture keeps one pixel of width") << QSize(2, 100) << QByteArray() << QSize(1, 8) << false
                                                           << QSize(100, 110) << qint64(0) << QString();
    QTest::newRow("not a picture") << QSize() << QByteArray("\x89PNG\r\n\x1a\n not really") << QSize() << false
                                   << QSize() << qint64(0) << damaged;
    // A PNG header claiming 20000 x 20000 pixels and nothing after it: refused before decoding.
    QTest::newRow("huge claimed size")
        << QSize()
        << QByteArray("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20\x00\x00\x4e"
                      "\x20\x08\x02\x00\x00\x00\x6c\x12\xd1\x6e",
                      33)
        << QSize() << false << QSize() << qint64(0) << damaged;
    // Beyond the budget a JPEG or SVG is decoded straight at its reduced size; what a reader holds
    // whatever the size (a GIF's screen, a JPEG's coefficients, an inflated document) is refused.
    using namespace ZRTest::PictureFiles;
    // At a budget of 4 million pixels: a JPEG of 9 million read at three eighths of its size.
    QImage photo(3000, 3000, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the photo into memory as JPEG bytes for the rows below.
    QImageWriter(&buffer, "JPEG").write(photo);
    // 3000 × 3000 is 9 million pixels, over the 4 million budget; read at three eighths it is 1125
    // × 1125, then brought down to 1024 × 1024.
    QTest::newRow("JPEG of 3000 x 3000 at its reduced size")
        << QSize() << jpeg << QSize(1024, 1024) << false << QSize(100, 110) << qint64(4 * 1000 * 1000) << QString();
    // A header claiming 9000 x 9000 with the data of 16 x 16: a reader would fill the rest in.
    QTest::newRow("JPEG claiming 9000 x 9000, holding 16 x 16")
        << QSize() << jpegClaiming(QSize(9000, 9000), false) << QSize() << false << QSize() << qint64(0) << damaged;
    // A PNG has no reduced decode: whole, it takes twice the budget, and the box says so by its size.
    QTest::newRow("PNG of 2000 x 1000 over the budget")
        << QSize(2000, 1000) << QByteArray() << QSize() << false << QSize() << qint64(1000 * 1000)
        << QStringLiteral("The picture %1 is too large: 2000 x 1000 pixels!");
    // The 20000 × 10000 SVG is drawn at a reduced size and stored at 1024 × 512.
    QTest::newRow("SVG of 20000 x 10000 at its reduced size")
        << QSize() << svg(QSize(20000, 10000)) << QSize(1024, 512) << false << QSize(100, 110) << qint64(0) << QString();
    QTest::newRow("GIF screen of 16000 x 16000 behind a small frame")
        << QSize() << gif(QSize(16000, 16000), QSize(100, 100)) << QSize() << false << QSize() << qint64(0) << damaged;
    QTest::newRow("JPEG of 12000 x 12000 in several scans")
        << QSize() << jpegClaiming(QSize(12000, 12000), true) << QSize() << false << QSize() << qint64(0) << damaged;
    // 64 << 20 bytes is 64 MB once inflated.
    QTest::newRow("compressed SVG inflating to 64 MB")
        << QSize() << gzip(svg(QSize(100, 100), 64 << 20)) << QSize() << false << QSize() << qint64(0) << damaged;
    // The decoder would paint the missing half grey.
    QTest::newRow("JPEG cut short") << QSize() << jpeg.left(jpeg.size() / 2) << QSize() << false << QSize()
                                    << qint64(0) << damaged;
}

void tst_ColorDialog::loadedPictureIsBounded()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, stored);
    QFETCH(bool, oneToOne);
    QFETCH(QSize, preview);
    QFETCH(qint64, budget);
    QFETCH(QString, message);
    // A budget of 0 in the row keeps the program's own.
    if (budget > 0)
        CStorage::setDecodeBudget(budget);
    // The guard puts the default budget back even when a QCOMPARE below returns early.
    const auto restore = qScopeGuard([] { CStorage::setDecodeBudget(CStorage::maxDecodedPixels); });

    QTemporaryDir dir;
    // Raw bytes of every kind go under this .png name, so the JPEG, SVG and GIF rows rely on the
    // format being told from the content.
    QString path = dir.filePath(QStringLiteral("raw.png"));
    if (size.isValid()) {
        path = writePicture(dir, QStringLiteral("pic.png"), size);
    } else {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write(bytes);
    }
    // The file dialog is replaced by the prepared path.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    QStringList boxes;
    // Modal boxes are not run: each info box's title and text are recorded and 0 is returned as
    // its result.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            boxes << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        return 0;
    };

    CColorDialog dlg(settings.get(), false, nullptr);
    // Ticking the box enables the open button.
    dlg.addImageBox->click();
    (oneToOne ? dlg.oneToOneButton : dlg.fitSizeButton)->setChecked(true);
    // Loads the picture through the hook before the checks below.
    dlg.openImageButton->click();
    // A file not taken is named; the page keeps what it had.
    if (message.isEmpty())
        QCOMPARE(boxes, QStringList());
    else
        QCOMPARE(boxes, QStringList(QApplication::applicationName() + QLatin1Char('|') + message.arg(path)));
    if (stored.isValid())
        QCOMPARE(dlg.ground.image.size(), stored);
    else
        QVERIFY(dlg.ground.image.isNull());
    // An invalid preview size means no pixmap should be shown.
    if (preview.isValid())
        QCOMPARE(dlg.previewFrame->pixmap(Qt::ReturnByValue).size(), preview);
    else
        QVERIFY(dlg.previewFrame->pixmap(Qt::ReturnByValue).isNull());
}

void tst_ColorDialog::loadedPictureIsUpright_data()
{
    // Supplies the orientation column read below.
    ZRTest::addOrientationRows();
}

// A phone's photo taken as a page's background stands as the phone shows it.
void tst_ColorDialog::loadedPictureIsUpright()
{
    QFETCH(int, orientation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The JPEG bytes carry the row's orientation value; the inner block closes the file before
        // the dialog reads it.
        file.write(ZRTest::PictureFiles::jpegWithOrientation(ZRTest::PictureFiles::fourQuarters(QSize(90, 60)),
                                                             orientation));
    }
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    CColorDialog dlg(settings.get(), false, nullptr);
    dlg.addImageBox->click();
    dlg.openImageButton->click();
    // The stored picture is 90 × 60 in every row.
    QCOMPARE(dlg.ground.image.size(), QSize(90, 60));
    const QString misplaced = ZRTest::PictureFiles::quartersDiffer(dlg.ground.image);
    // quartersDiffer gives an empty string when everything is in place, and otherwise a
    // description used as the failure message.
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

QTEST_MAIN(tst_ColorDialog)
#include "tst_colordialog.moc"
