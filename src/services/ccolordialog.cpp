/*
 * A colour and page-background picker. The current colour lives only in the integers hue, sat and
 * val. Every input (a basic cell, a press or drag on the spectrum or value strip, the HSV boxes or
 * the RGB boxes) writes those three, then refreshes the other boxes and redraws the pictures. A
 * caller may hand in an existing background through slotSetGround before the dialog runs and reads
 * ground afterwards. slotOk fills in its colour and mode, slotCancel sets mode 255, and the
 * picture enters through slotLoadImage, readBackgroundPicture and slotSetImage.
 */
#include "ccolordialog.h"

#include "appsettings.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"
#include "waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// The three placeholders take a cell's red, green and blue in that order.
const char* const cellSheet = "background-color : rgb(%1, %2, %3); border-width: 1px; border-style: solid; "
                              "border-color: #000000;";
const char* const frameSheet = "border-width: 1px; border-style: solid; border-color: #000000;";

// Six rows of eight cells, row by row.
const int basicColors[6][8][3] = {
    {{255, 128, 128}, {255, 255, 128}, {128, 255, 128}, {0, 255, 128}, {128, 255, 255}, {0, 128, 255}, {255, 128, 192}, {255, 128, 255}},
    {{255, 0, 0}, {255, 255, 0}, {128, 255, 0}, {0, 255, 64}, {0, 255, 255}, {0, 128, 192}, {128, 128, 192}, {255, 0, 255}},
    {{128, 64, 64}, {255, 128, 64}, {0, 255, 0}, {0, 128, 128}, {0, 64, 128}, {128, 128, 255}, {128, 0, 64}, {255, 0, 128}},
    {{128, 0, 0}, {255, 128, 0}, {0, 128, 0}, {0, 128, 64}, {0, 0, 255}, {0, 0, 160}, {128, 0, 128}, {128, 0, 255}},
    {{64, 0, 0}, {128, 64, 0}, {0, 64, 0}, {0, 64, 64}, {0, 0, 128}, {0, 0, 64}, {64, 0, 64}, {64, 0, 128}},
    {{0, 0, 0}, {128, 128, 0}, {128, 128, 64}, {128, 128, 128}, {64, 128, 128}, {192, 192, 192}, {64, 0, 64}, {255, 255, 255}},
};

// Fits a size into a square keeping its aspect ratio, never letting a side drop to nothing: a
// very thin picture would otherwise scale to an empty image and silently vanish.
QSize fitWithin(const QSize& size, int side)
{
    // Example: a 1000×2 picture fitted into a side of 50 first comes out 50×0, and expandedTo
    // turns that into 50×1.
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QLabel* makeLabel(const QString& text, QWidget* parent, int x, int y, int w, int h, Qt::Alignment align = {})
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    // An empty alignment leaves the label at its default alignment.
    if (align)
        label->setAlignment(align);
    return label;
}

QSpinBox* makeSpinBox(QWidget* parent, int x, int y, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setGeometry(x, y, 57, 25);
    box->setRange(0, maximum);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------------

CModLabel::CModLabel(QWidget* parent)
    : QLabel(parent)
{
}

// Both signals fire on every press. The basic-colour cells listen for the colour built from rgb,
// and the spectrum and value labels listen for the point.
void CModLabel::mousePressEvent(QMouseEvent* event)
{
    pressed = true;
    emit signalClick(event->pos());
    QColor color(rgb);
    emit signalClick(color);
}

void CModLabel::mouseReleaseEvent(QMouseEvent*)
{
    pressed = false;
}

void CModLabel::mouseMoveEvent(QMouseEvent* event)
{
    // Only moves made with the button held report a point, so a drag keeps picking as it goes.
    if (pressed)
        emit signalClick(event->pos());
}

// ---------------------------------------------------------------------------------------------

CColorDialog::CColorDialog(CAppSettings* settings, bool colorOnly, QWidget* parent)
    : QDialog(parent)
{
    ground.mode = 255;
    this->settings = settings;
    translator = settings->translator;
    this->colorOnly = colorOnly;
    // The starting colour is hue 179, saturation 127, value 127, shown until slotSetGround or a
    // click replaces it.
    hue = 179;
    sat = 127;
    val = 127;
    // The scales map colour ranges onto label pixels: 360 hues over 190 columns and 256 levels
    // over 187 rows. Drawing divides by them and clicks multiply by them.
    hueScale = 360.0 / 190.0;
    satScale = 256.0 / 187.0;

    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(translator->t(colorOnly ? QStringLiteral("Select Color") : QStringLiteral("Background")));
    resize(465, 325);
    // Equal minimum and maximum fix the size, since every child is placed at absolute coordinates.
    setMinimumSize(465, 325);
    setMaximumSize(465, 325);

    // The spectrum: hue across, saturation and value falling together downwards. Several hues and
    // levels land on one pixel; the last one written stays.
    spectrumImage = QImage(190, 187, QImage::Format_RGB32);
    for (int h = 0; h < 360; ++h) {
        for (int j = 0; j < 256; ++j) {
            const int x = int(h / hueScale);
            const int y = int(j / satScale);
            // Row j has saturation 255-j and value 255-j/2, so the top row is fully saturated at
            // value 255 and the bottom row is grey at value 127. Hue 359 lands in column
            // int(359/1.8947) = 189, the last of 190.
            spectrumImage.setPixel(x, y, QColor::fromHsv(h, 255 - j, int(255 - j / 2.0)).rgb());
        }
    }
    markerImage = QImage(10, 20, QImage::Format_ARGB32);
    markerImage.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 20; ++y)
            if (y > 10 - x && y < 10 + x)
                markerImage.setPixel(x, y, qRgba(0, 0, 0, 255));
    crossImage = QImage(19, 19, QImage::Format_ARGB32);
    crossImage.fill(Qt::transparent);
    for (int x = 0; x < 19; ++x) {
        for (int y = 0; y < 19; ++y) {
            const bool onBar = (x >= 8 && x <= 10) || (y >= 8 && y <= 10);
            const bool inCentre = x >= 5 && x <= 13 && y >= 5 && y <= 13;
            // The two three-pixel bars meet at pixel 9. The square from 5 to 13 stays clear so the
            // picked colour shows through the middle of the cross.
            if (onBar && !inCentre)
                crossImage.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }

    basicCaption = makeLabel(translator->t(QStringLiteral("Basic colors")), this, 10, 2, 160, 20);
    for (int n = 0; n < 48; ++n) {
        // The cells are filled column by column. Cell 7 has c = 1 and r = 1, takes
        // basicColors[1][1] = (255, 255, 0) and sits at (35, 47).
        const int c = n / 6;
        const int r = n % 6;
        const int* rgbValues = basicColors[r][c];
        auto* cell = new CModLabel(this);
        cell->setGeometry(9 + 26 * c, 25 + 22 * r, 19, 16);
        cell->rgb = qRgba(rgbValues[0], rgbValues[1], rgbValues[2], 255);
        cell->setStyleSheet(QString::fromLatin1(cellSheet).arg(rgbValues[0]).arg(rgbValues[1]).arg(rgbValues[2]));
        connect(cell, qOverload<QColor&>(&CModLabel::signalClick), this, &CColorDialog::slotSelBasicColor);
        basicLabels.append(cell);
    }

    spectrumLabel = new CModLabel(this);
    spectrumLabel->setGeometry(229, 8, 190, 187);
    valueLabel = new CModLabel(this);
    valueLabel->setGeometry(435, 8, 22, 187);
    swatchLabel = new QLabel(this);
    swatchLabel->setGeometry(229, 202, 28, 83);
    swatchLabel->setStyleSheet(QLatin1String(frameSheet));

    const QString colon = QStringLiteral(":");
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    hueCaption = makeLabel(translator->t(QStringLiteral("Hue")) + colon, this, 240, 207, 50, 25, right);
    satCaption = makeLabel(translator->t(QStringLiteral("Sat")) + colon, this, 240, 237, 50, 25, right);
    valCaption = makeLabel(translator->t(QStringLiteral("Val")) + colon, this, 240, 269, 50, 25, right);
    hueBox = makeSpinBox(this, 295, 202, 359);
    satBox = makeSpinBox(this, 295, 232, 255);
    valBox = makeSpinBox(this, 295, 262, 255);
    redCaption = makeLabel(translator->t(QStringLiteral("Red:")), this, 347, 207, 50, 25, right);
    greenCaption = makeLabel(translator->t(QStringLiteral("Green:")), this, 347, 237, 50, 25, right);
    blueCaption = makeLabel(translator->t(QStringLiteral("Blue:")), this, 347, 269, 50, 25, right);
    redBox = makeSpinBox(this, 402, 202, 255);
    greenBox = makeSpinBox(this, 402, 232, 255);
    blueBox = makeSpinBox(this, 402, 262, 255);

    okButton = new QPushButton(translator->t(QStringLiteral("OK")), this);
    okButton->setGeometry(290, 295, 74, 21);
    connect(okButton, &QPushButton::clicked, this, &CColorDialog::slotOk);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    cancelButton->setGeometry(374, 295, 74, 21);
    connect(cancelButton, &QPushButton::clicked, this, &CColorDialog::slotCancel);

    // The caption shows only while the frame above it holds no picture.
    previewCaption = makeLabel(translator->t(QStringLiteral("Preview")), this, 10, 160, 100, 110, Qt::AlignCenter);
    // The frame lies over the caption: once a picture is shown it covers the word.
    previewFrame = makeLabel(QString(), this, 10, 160, 100, 110, Qt::AlignLeft | Qt::AlignTop);
    previewFrame->setStyleSheet(QLatin1String(frameSheet));
    addImageBox = new QCheckBox(translator->t(QStringLiteral("Add Image")), this);
    addImageBox->setGeometry(120, 170, 110, 20);
    connect(addImageBox, &QCheckBox::clicked, this, &CColorDialog::slotAddImage);
    openImageButton = new QPushButton(translator->t(QStringLiteral("Open Image")), this);
    openImageButton->setGeometry(120, 195, 100, 21);
    connect(openImageButton, &QPushButton::clicked, this, &CColorDialog::slotLoadImage);
    oneToOneButton = new QRadioButton(translator->t(QStringLiteral("1:1")), this);
    oneToOneButton->setGeometry(120, 223, 110, 20);
    connect(oneToOneButton, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);
    fitSizeButton = new QRadioButton(translator->t(QStringLiteral("Fit Size")), this);
    fitSizeButton->setGeometry(120, 248, 110, 20);
    connect(fitSizeButton, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);
    fitSizeButton->setChecked(true);

    // In colour-only mode the picture controls are hidden. fitSizeButton stays checked, so OK
    // gives mode 4.
    if (colorOnly) {
        addImageBox->hide();
        previewCaption->hide();
        previewFrame->hide();
        openImageButton->hide();
        oneToOneButton->hide();
        fitSizeButton->hide();
    }
    setPageEnabled(false);
    // The constructor makes no connections of its own. This first slotUpdate attaches the
    // spectrum, value-strip and box signals through connectAll.
    slotUpdate();
}

void CColorDialog::paintEvent(QPaintEvent*)
{
}

QColor CColorDialog::currentColor() const
{
    return QColor::fromHsv(hue, sat, val, 255);
}

void CColorDialog::setPageEnabled(bool on)
{
    previewCaption->setEnabled(on);
    previewFrame->setEnabled(on);
    openImageButton->setEnabled(on);
    oneToOneButton->setEnabled(on);
    fitSizeButton->setEnabled(on);
}

void CColorDialog::draw()
{
    QPixmap spectrum(spectrumLabel->size());
    {
        QPainter painter(&spectrum);
        painter.drawImage(0, 0, spectrumImage);
        // Dividing by the scales reverses the click mapping. The 9 subtracted centres the 19-pixel
        // cross on the chosen point, with hue across and saturation falling downwards.
        painter.drawImage(int(hue / hueScale - 9), int((255 - sat) / satScale - 9), crossImage);
    }

    QImage strip(valueLabel->size(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        // The marker goes right of the 10-pixel-wide lines. Subtracting 10 puts its tip, row 10,
        // on the row of the current value.
        painter.drawImage(12, int((255 - val) / satScale - 10), markerImage);
        for (int j = 0; j < 256; ++j) {
            const int y = int(j / satScale);
            // The strip keeps the current hue and saturation and runs the value from 255 at the
            // top to 0 at the bottom.
            painter.setPen(QColor::fromHsv(hue, sat, 255 - j));
            painter.drawLine(0, y, 10, y);
        }
    }

    QPixmap swatch(swatchLabel->size());
    swatch.fill(currentColor());

    spectrumLabel->setPixmap(spectrum);
    valueLabel->setPixmap(QPixmap::fromImage(strip));
    swatchLabel->setPixmap(swatch);
}

void CColorDialog::connectAll()
{
    connect(spectrumLabel, qOverload<QPoint>(&CModLabel::signalClick), this, &CColorDialog::slotClickSpector);
    connect(valueLabel, qOverload<QPoint>(&CModLabel::signalClick), this, &CColorDialog::slotClickSpectorLine);
    // Each connectAll must follow a disconnectAll. Connecting twice would make every box change
    // run its slot twice.
    for (QSpinBox* box : {hueBox, satBox, valBox})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &CColorDialog::slotStHSV);
    for (QSpinBox* box : {redBox, greenBox, blueBox})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &CColorDialog::slotStRGB);
}

void CColorDialog::disconnectAll()
{
    disconnect(spectrumLabel, qOverload<QPoint>(&CModLabel::signalClick), this, &CColorDialog::slotClickSpector);
    disconnect(valueLabel, qOverload<QPoint>(&CModLabel::signalClick), this,
               &CColorDialog::slotClickSpectorLine);
    for (QSpinBox* box : {hueBox, satBox, valBox})
        disconnect(box, qOverload<int>(&QSpinBox::valueChanged), this, &CColorDialog::slotStHSV);
    for (QSpinBox* box : {redBox, greenBox, blueBox})
        disconnect(box, qOverload<int>(&QSpinBox::valueChanged), this, &CColorDialog::slotStRGB);
}

void CColorDialog::alotSetHue(int value)
{
    // qBound keeps the hue inside the spectrum's 0 to 359 range.
    hue = qBound(0, value, 359);
    slotUpdate();
    draw();
}

void CColorDialog::slotSetSat(int value)
{
    sat = qBound(0, value, 255);
    slotUpdate();
    draw();
}

void CColorDialog::slotSetVal(int value)
{
    val = qBound(0, value, 255);
    slotUpdate();
    draw();
}

void CColorDialog::slotSetColor(QColor color)
{
    // The colour is read into the fields without refreshing the boxes, so they keep their old
    // numbers until the next slotUpdate.
    color.getHsv(&hue, &sat, &val);
    draw();
}

void CColorDialog::slotSetGround(background& g)
{
    ground = g;
    ground.color.getHsv(&hue, &sat, &val);
    draw();
    if (!ground.image.isNull()) {
        // Only modes 1 and 2 turn the picture on. Modes 3 and 4 restore the scaling choice alone.
        // Any other mode leaves Fit Size, the default, checked.
        if (ground.mode == 1 || ground.mode == 2) {
            addImageBox->setChecked(true);
            setPageEnabled(true);
        }
        if (ground.mode == 1 || ground.mode == 3)
            oneToOneButton->setChecked(true);
        if (ground.mode == 2 || ground.mode == 4)
            fitSizeButton->setChecked(true);
        // The preview is built even when the picture is off, so ticking Add Image later shows it
        // at once.
        slotSetImage();
    }
    slotUpdate();
}

void CColorDialog::slotUpdate()
{
    // Without the disconnect, each setValue below would fire slotStRGB or slotStHSV. Those would
    // read half-updated boxes and write a wrong colour back into hue, sat and val.
    disconnectAll();
    const QColor c = currentColor();
    redBox->setValue(c.red());
    greenBox->setValue(c.green());
    blueBox->setValue(c.blue());
    int h, s, v;
    // The HSV boxes show the colour's own reading. For a grey, getHsv gives hue -1, which the 0 to
    // 359 box shows as 0.
    c.getHsv(&h, &s, &v);
    hueBox->setValue(h);
    satBox->setValue(s);
    valBox->setValue(v);
    connectAll();
    draw();
}

void CColorDialog::slotClickSpector(QPoint p)
{
    // Example: a press at (95, 50) gives hue int(95 × 1.8947) = 180 and saturation int(255 − 50 ×
    // 1.369) = 186. A drag past the label's edge gives values beyond the range, which qBound
    // clamps.
    hue = qBound(0, int(p.x() * hueScale), 359);
    slotUpdate();
    draw();
    sat = qBound(0, int(255 - p.y() * satScale), 255);
    slotUpdate();
    draw();
}

void CColorDialog::slotClickSpectorLine(QPoint p)
{
    // The strip uses the same vertical scale as the spectrum. Row 0 gives 255 and row 186 gives
    // int(0.4) = 0.
    val = qBound(0, int(255 - p.y() * satScale), 255);
    slotUpdate();
    draw();
}

void CColorDialog::slotSelBasicColor(QColor& color)
{
    color.getHsv(&hue, &sat, &val);
    slotUpdate();
    draw();
}

void CColorDialog::slotStRGB()
{
    // Going through HSV loses the hue of greys: (128, 128, 128) becomes hue -1, saturation 0,
    // value 128.
    const QColor c = QColor::fromRgb(redBox->value(), greenBox->value(), blueBox->value(), 255);
    c.getHsv(&hue, &sat, &val);
    draw();
    disconnectAll();
    int h, s, v;
    currentColor().getHsv(&h, &s, &v);
    hueBox->setValue(h);
    satBox->setValue(s);
    valBox->setValue(v);
    connectAll();
    draw();
}

void CColorDialog::slotStHSV()
{
    // The round trip through QColor normalises the boxes. With saturation 0, whatever hue was
    // typed is stored as -1.
    const QColor c = QColor::fromHsv(hueBox->value(), satBox->value(), valBox->value(), 255);
    c.getHsv(&hue, &sat, &val);
    draw();
    disconnectAll();
    const QColor rgb = currentColor();
    redBox->setValue(rgb.red());
    greenBox->setValue(rgb.green());
    blueBox->setValue(rgb.blue());
    connectAll();
    draw();
}

void CColorDialog::slotAddImage(bool on)
{
    // The checkbox only enables the controls. Whether the picture is used is decided when OK reads
    // the box.
    setPageEnabled(on);
}

QImage CColorDialog::readBackgroundPicture(QIODevice* device, PictureFailure* failure)
{
    QImage image;
    // On a failed read, the empty image returned is the only sign of failure the caller checks.
    if (!CStorage::readImageSized(device, &image, CStorage::chosenFileSize(QSize(maxImageSide, maxImageSide)),
                                  failure))
        return QImage();
    // A picture whose shorter side is under minImageSide is rescaled to fit a minImageSide square
    // with its aspect ratio kept. Example: a 20×80 picture comes out minImageSide/4 wide and
    // minImageSide tall.
    if (image.width() < minImageSide || image.height() < minImageSide)
        image = image.scaled(fitWithin(image.size(), minImageSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void CColorDialog::slotLoadImage()
{
    const QString path = CModalSeam::getOpenFileName(
        this, translator->t(QStringLiteral("Open File")), imageFolder,
        tr("Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)"));
    // An empty path means the file dialog was left without a choice, and the page keeps its
    // picture.
    if (path.isEmpty())
        return;
    PictureFailure failure;
    failure.kind = PictureFailure::Damaged; // a file that does not open is named as one that does not read
    QImage image;
    {
        CWaitCursor wait;
        // The inner block closes the file and ends the wait object before any message box appears.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            image = readBackgroundPicture(&file, &failure);
    }
    // What the page had stays; the person learns why the file was not taken.
    if (image.isNull()) {
        CInfoDlgWin::showInfoMessageBox(QApplication::applicationName(),
                                        CStorage::failureMessage(translator, path, failure), settings, this);
        return;
    }
    // The new picture replaces the old one even while Add Image is unticked.
    ground.image = image;
    slotSetImage();
}

void CColorDialog::slotSetImage()
{
    // With no picture loaded, the frame keeps showing whatever it showed before, or the caption
    // beneath it.
    if (ground.image.isNull())
        return;
    const QSize frame(100, 110);
    if (oneToOneButton->isChecked()) {
        // 1:1 shows the top-left 100×110 corner, clipped to the picture. A 60×200 picture gives a
        // 60×110 preview.
        previewFrame->setPixmap(QPixmap::fromImage(ground.image.copy(QRect(QPoint(0, 0), frame)
                                                                         .intersected(ground.image.rect()))));
    } else {
        // Fit Size stretches the picture over the whole frame, ignoring its aspect ratio, just as
        // mode 2 fills the page.
        previewFrame->setPixmap(QPixmap::fromImage(
            ground.image.scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
}

void CColorDialog::slotOk()
{
    // The check comes before any write: a refused OK must leave the answer as it was, so that
    // closing the window afterwards still reads as "cancelled".
    if (addImageBox->isChecked() && ground.image.isNull()) {
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Warning")),
                                        translator->t(QStringLiteral("Image not selected")), settings, this);
        return;
    }
    ground.color = currentColor();
    if (addImageBox->isChecked())
        ground.mode = oneToOneButton->isChecked() ? 1 : 2;
    else
        ground.mode = oneToOneButton->isChecked() ? 3 : 4;
    accept();
}

void CColorDialog::slotCancel()
{
    // Setting 255 before reject lets a caller that only reads ground.mode tell a cancel from an
    // answer.
    ground.mode = 255;
    reject();
}
