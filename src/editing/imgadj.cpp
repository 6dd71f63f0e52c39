/*
 * Builds and runs the Edit Image window's content: a page list picks one of five tools, a stacked
 * panel holds the chosen tool's controls, and the picture is painted above them, fitted to the
 * free area. The work is carried by two pairs of raw images: srcImage and workImage at full size,
 * and prevSrcImage and prevImage as a reduced copy. Adjustments read a pair's source and write its
 * target, while mirrors, turns and crops write and commit both pairs at once. While a slider is
 * dragged only the preview pair is reprocessed; the full pair follows on release or on any change
 * made without a drag. Crop rectangles are kept in working-picture pixels and mapped to and from
 * the widget through fit().
 */
#include "imgadj.h"

#include "appsettings.h"
#include "appstyle.h"
#include "infodlg.h"
#include "ipeffects.h"
#include "mathutils.h"
#include "translate.h"

#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// The content's fixed size; the constructor also gives it to the host window, so the height-based
// layout in resizeEvent is worked out against these numbers.
constexpr int windowWidth = 800;
constexpr int windowHeight = 640;
// Longest side the preview pair may have; createPreview fits the working picture into a square of
// this size and never enlarges a smaller one.
constexpr int previewBox = 800;
// Smallest width and height, in working-picture pixels, that OnBut61 will crop to; a smaller
// rectangle is ignored and stays drawn.
constexpr int minCropSide = 17;

// Stack indexes of the pages, in the order they are added.
enum StackIndex { StackBrightness = 0, StackRotate = 1, StackRGB = 2, StackHSV = 3, StackCrop = 4 };

} // namespace

// Widgets are created with Qt parents and are freed with them; smallFont is the only object this
// class owns by hand.
CImgAdj::CImgAdj(QWidget* parent, CStorage* storage, CAppSettings* settings)
    : QWidget(parent)
{
    // -1 stands for cancelled or failed; OnOk alone sets 0, and the caller reads it once the
    // window is gone.
    result = -1;
    mode = ModeCrop;
    this->storage = storage;
    this->settings = settings;
    translator = settings->translator;
    cropStartX = cropStartY = 0;
    cropEndX = cropEndY = 0;
    lastX = lastY = 0;
    dragging = false;
    hoverStartX = hoverEndX = hoverStartY = hoverEndY = hoverInside = false;
    sliderPressed = false;
    opaque = 1.0;
    smallFont = new QFont(QStringLiteral("Arial"), 7, QFont::Normal);
    CAppStyle* style = settings->style;
    const QString images = settings->resourceImagesFolder;

    pageList = new QListWidget(this);
    pageList->setIconSize(QSize(24, 24));
    pageList->setMovement(QListView::Static);
    pageList->setMaximumWidth(250);
    pageList->setSpacing(1);
    // Rows are added in this list order, which differs from the stack's page order; changePage
    // maps each entry pointer to its stack index, so neither row numbers nor PageMode values can
    // serve as stack indexes.
    auto addEntry = [&](const QString& text, const QString& icon) {
        auto* entry = new QListWidgetItem(QIcon(images + icon), translator->t(text), pageList);
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return entry;
    };
    cropEntry = addEntry(QStringLiteral("Crop image"), QStringLiteral("iad5.png"));
    rotateEntry = addEntry(QStringLiteral("Rotate and Flip"), QStringLiteral("iad2.png"));
    brightnessEntry = addEntry(QStringLiteral("Brightness and Contrast"), QStringLiteral("iad1.png"));
    rgbEntry = addEntry(QStringLiteral("RGB"), QStringLiteral("iad3.png"));
    hsvEntry = addEntry(QStringLiteral("HSV"), QStringLiteral("iad4.png"));
    cropEntry->setSelected(true);
    // This row is made current before the currentItemChanged connection below, so this selection
    // calls no changePage.
    pageList->setCurrentRow(0);

    pageStack = new QStackedWidget(this);
    brightnessPage = new QWidget;
    rotatePage = new QWidget;
    rgbPage = new QWidget;
    hsvPage = new QWidget;
    cropPage = new QWidget;
    // Added in StackIndex order; the enum's values are these positions.
    pageStack->addWidget(brightnessPage);
    pageStack->addWidget(rotatePage);
    pageStack->addWidget(rgbPage);
    pageStack->addWidget(hsvPage);
    pageStack->addWidget(cropPage);
    pageStack->setCurrentIndex(StackBrightness);

    // Each slider on a page sits 43 pixels below the one before, and each row of digits is drawn
    // 12 pixels above its slider, at the slider's own x and 230-pixel width.
    redSlider = makeSlider(rgbPage, QStringLiteral("Red"), 70, 12, &redLabel, 10, 17);
    greenSlider = makeSlider(rgbPage, QStringLiteral("Green"), 70, 55, &greenLabel, 10, 60);
    blueSlider = makeSlider(rgbPage, QStringLiteral("Blue"), 70, 98, &blueLabel, 10, 103);
    // scaleLabels rows 0 to 2 belong to RGB, 3 to 5 to HSV, and 6 and 7 to brightness and
    // contrast; each row is filled with 21 labels.
    CreateIndicators(scaleLabels[0], rgbPage, 70, 0, 230);
    CreateIndicators(scaleLabels[1], rgbPage, 70, 43, 230);
    CreateIndicators(scaleLabels[2], rgbPage, 70, 86, 230);

    hueSlider = makeSlider(hsvPage, QStringLiteral("Hue"), 82, 12, &hueLabel, 6, 17);
    saturationSlider = makeSlider(hsvPage, QStringLiteral("Saturation"), 82, 55, &saturationLabel, 6, 60);
    lightnessSlider = makeSlider(hsvPage, QStringLiteral("Lightness"), 82, 98, &lightnessLabel, 6, 103);
    CreateIndicators(scaleLabels[3], hsvPage, 82, 0, 230);
    CreateIndicators(scaleLabels[4], hsvPage, 82, 43, 230);
    CreateIndicators(scaleLabels[5], hsvPage, 82, 86, 230);
    freeRadio = new QRadioButton(translator->t(QStringLiteral("Free")), hsvPage);
    freeRadio->setGeometry(360, 10, 100, 20);
    greyRadio = new QRadioButton(translator->t(QStringLiteral("Greyscale")), hsvPage);
    greyRadio->setGeometry(360, 35, 100, 20);
    sepiaRadio = new QRadioButton(translator->t(QStringLiteral("Sepia")), hsvPage);
    sepiaRadio->setGeometry(360, 60, 100, 20);
    colorizeBox = new QCheckBox(translator->t(QStringLiteral("Colorize")), hsvPage);
    colorizeBox->setGeometry(360, 85, 230, 24);

    brightnessSlider = makeSlider(brightnessPage, QStringLiteral("Brightness"), 90, 12, &brightnessLabel, 10, 17);
    contrastSlider = makeSlider(brightnessPage, QStringLiteral("Contrast"), 90, 55, &contrastLabel, 10, 60);
    CreateIndicators(scaleLabels[6], brightnessPage, 90, 0, 230);
    CreateIndicators(scaleLabels[7], brightnessPage, 90, 43, 230);

    flipHButton = new QPushButton(translator->t(QStringLiteral("FlipH")), rotatePage);
    flipHButton->setGeometry(10, 15, 48, 20);
    flipVButton = new QPushButton(translator->t(QStringLiteral("FlipV")), rotatePage);
    flipVButton->setGeometry(80, 15, 48, 20);
    rotateCWButton = new QPushButton(translator->t(QStringLiteral("Rotate CW")), rotatePage);
    rotateCWButton->setGeometry(150, 15, 100, 20);
    rotateCCWButton = new QPushButton(translator->t(QStringLiteral("Rotate CCW")), rotatePage);
    rotateCCWButton->setGeometry(270, 15, 100, 20);

    sizeLabel = new QLabel(cropPage);
    sizeLabel->setGeometry(10, 10, 100, 25);
    sizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sizeLabel->setFont(*smallFont);
    cropButton = new QPushButton(translator->t(QStringLiteral("Crop")), cropPage);
    cropButton->setGeometry(10, 40, 80, 20);

    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);

    // All sliders share the same three slots, which tell the pages apart by the current mode
    // rather than by the sender.
    QSlider* const sliders[] = {redSlider, greenSlider, blueSlider, hueSlider, saturationSlider,
                                lightnessSlider, brightnessSlider, contrastSlider};
    for (QSlider* slider : sliders) {
        connect(slider, &QSlider::valueChanged, this, &CImgAdj::OnSliderValChanged);
        connect(slider, &QSlider::sliderPressed, this, &CImgAdj::OnSliderPressed);
        connect(slider, &QSlider::sliderReleased, this, &CImgAdj::OnSliderReleased);
    }
    connect(flipHButton, &QPushButton::clicked, this, &CImgAdj::OnBut51);
    connect(flipVButton, &QPushButton::clicked, this, &CImgAdj::OnBut52);
    connect(rotateCWButton, &QPushButton::clicked, this, &CImgAdj::OnBut54);
    connect(rotateCCWButton, &QPushButton::clicked, this, &CImgAdj::OnBut55);
    connect(cropButton, &QPushButton::clicked, this, &CImgAdj::OnBut61);
    connect(okButton, &QPushButton::clicked, this, &CImgAdj::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CImgAdj::OnCancel);
    connect(freeRadio, &QRadioButton::clicked, this, &CImgAdj::OnHSVFree);
    connect(greyRadio, &QRadioButton::clicked, this, &CImgAdj::OnHSVGrey);
    connect(sepiaRadio, &QRadioButton::clicked, this, &CImgAdj::OnHSVSepia);
    // Colorize only repaints; its new state is read by processImage on the next slider change.
    connect(colorizeBox, &QCheckBox::clicked, this, &CImgAdj::OnRepaint);
    connect(pageList, &QListWidget::currentItemChanged, this, &CImgAdj::changePage);

    // Tracking delivers mouse moves without a pressed button, which mouseMoveEvent needs in order
    // to set the hover flags before a press.
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);

    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(pageList, DLG_EDITOR, WT_LIST);
    style->setWidgetStyle(pageStack, DLG_EDITOR, WT_LABEL);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    for (QPushButton* button : {flipHButton, flipVButton, rotateCWButton, rotateCCWButton, cropButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);
    for (QLabel* label : {redLabel, greenLabel, blueLabel, hueLabel, saturationLabel, lightnessLabel,
                          brightnessLabel, contrastLabel})
        style->setWidgetStyle(label, DLG_EDITOR, WT_LABEL);

    // When CImgAdjWin builds this content, the parent is the host window; it gets the title, a
    // dialog frame and a fixed size equal to this content's.
    if (QWidget* window = parentWidget()) {
        window->setWindowTitle(translator->t(QStringLiteral("Edit Image")));
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                               | Qt::WindowCloseButtonHint);
        window->resize(windowWidth, windowHeight);
        window->setFixedSize(windowWidth, windowHeight);
    }
    resize(windowWidth, windowHeight);
}

CImgAdj::~CImgAdj()
{
    // The labels took their own copies of the font through setFont, so they keep their font after
    // this delete; child widgets are deleted by Qt.
    delete smallFont;
}

// Every slider runs from -100 to 100 around a neutral 0, with a tick every 10 steps to line up
// with the 21 digit labels; the translated name serves as the object name and, with a colon added,
// as the text of the label returned through `label`.
QSlider* CImgAdj::makeSlider(QWidget* page, const QString& name, int x, int y, QLabel** label, int labelX,
                             int labelY)
{
    const QString text = translator->t(name);
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setRange(-100, 100);
    slider->setPageStep(10);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setValue(0);
    slider->setObjectName(text);
    slider->setGeometry(x, y, 230, 24);
    *label = new QLabel(text + QStringLiteral(":"), page);
    (*label)->move(labelX, labelY);
    return slider;
}

void CImgAdj::CreateIndicators(QLabel** labels, QWidget* page, int x, int y, int width)
{
    // These are the 21 labels for the 21 ticks from -100 to 100: the two ends show signs and the
    // others show the tens digit, so -30 sits under the 3 on the left half.
    static const char* const texts[21] = {"-", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0",
                                          "1", "2", "3", "4", "5", "6", "7", "8", "9", "+"};
    for (int i = 0; i < 21; ++i) {
        auto* label = new QLabel(QString::fromLatin1(texts[i]), page);
        // Each label takes a 21st of the width: with x 70 and width 230, label 10 (the 0) starts
        // at 70 + 2300 / 21 = 179 and is 230 / 21 + 2 = 12 pixels wide, so neighbouring labels
        // overlap slightly.
        label->setGeometry(x + (i * width) / 21, y, width / 21 + 2, 12);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(*smallFont);
        labels[i] = label;
    }
}

// Lays out only the negative half: 11 labels from the sign down to 0, each taking an 11th of the
// width.
void CImgAdj::CreateIndicatorsNeg(QLabel** labels, QWidget* page, int x, int y, int width)
{
    static const char* const texts[11] = {"-", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"};
    for (int i = 0; i < 11; ++i) {
        auto* label = new QLabel(QString::fromLatin1(texts[i]), page);
        label->setGeometry(x + (i * width) / 11, y, width / 11 + 2, 12);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(*smallFont);
        labels[i] = label;
    }
}

// A null image is ignored and leaves the content without a picture; otherwise both full-size
// images and the preview are built from the caller's image, and both pairs start in step.
void CImgAdj::setImage(QImage* image)
{
    if (!image)
        return;
    try {
        srcImage.fromQImage(image, false);
        workImage.CopyFrom(&srcImage);
        m_fullPairInStep = true;
        createPreview();
    } catch (const std::bad_alloc&) {
        // Memory ran out while copying; the window ends with result -1.
        failAndClose(23);
        return;
    }
    // A load that throws nothing but still leaves no pixel buffer ends the window the same way,
    // under its own code.
    if (!srcImage.bits || !workImage.bits) {
        failAndClose(24);
        return;
    }
    repaint();
}

// Values outside 0..1, NaN included, are ignored, and the previous opacity stays.
void CImgAdj::setOpaque(double value)
{
    if (value >= 0.0 && value <= 1.0)
        opaque = value;
}

// Rebuilds the preview pair from the working picture; the callers catch the bad_alloc that New or
// the copy may throw.
void CImgAdj::createPreview()
{
    if (workImage.isEmpty())
        return;
    int ox = 0;
    int oy = 0;
    // Only the scale toward the preview square is used here, not the offsets. With a scale of 0.2,
    // a 4000 x 3000 picture gives an 800 x 600 preview; a scale of 1 or more keeps the working
    // size.
    const double scale = calcFitScale(workImage.width, workImage.height, previewBox, previewBox, ox, oy);
    int w = workImage.width;
    int h = workImage.height;
    if (scale < 1.0) {
        // A very long and thin picture would round to no pixels at all on its short side.
        w = std::max(1, int(w * scale));
        h = std::max(1, int(h * scale));
    }
    // The flag is cleared before New, so a throw there leaves the pair marked out of step and a
    // later page change copies it again.
    m_previewPairInStep = false;
    // Drawn straight into the preview source, whose opaque white from New is the ground it was
    // always drawn on. A smooth draw reads a few pixels of the working picture for each preview
    // pixel, far fewer than a reduction that averages them all: a few milliseconds for a photo.
    prevSrcImage.New(w, h);
    {
        // The block is scoped so that the painter ends, and both wrappers are deleted, before
        // CopyFrom reads the preview source below.
        std::unique_ptr<QImage> work(workImage.toQImage());
        std::unique_ptr<QImage> preview(prevSrcImage.toQImage());
        QPainter painter(preview.get());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(0, 0, w, h), *work);
    }
    // The preview target starts equal to its source, so the pair is in step again.
    prevImage.CopyFrom(&prevSrcImage);
    m_previewPairInStep = true;
}

// Each setValue that moves a slider emits valueChanged, so a reset reprocesses under the current
// mode; sliders already at 0 emit nothing.
void CImgAdj::setDefValues()
{
    for (QSlider* slider : {redSlider, greenSlider, blueSlider, hueSlider, saturationSlider, lightnessSlider,
                            brightnessSlider, contrastSlider})
        slider->setValue(0);
}

// Recomputes one pair's target from its source under the current page's mode; in crop and rotate
// modes the switch touches no pixels.
void CImgAdj::processImage(bool preview)
{
    CRAWImage& source = preview ? prevSrcImage : srcImage;
    CRAWImage& target = preview ? prevImage : workImage;
    (preview ? m_previewPairInStep : m_fullPairInStep) = false;
    try {
        switch (mode) {
        case ModeRGB:
            // Slider values are shifted from -100..100 to 0..200 and passed in blue, green, red
            // order; a centred slider passes 100.
            CIPEffects::ColorAdj(blueSlider->value() + 100, greenSlider->value() + 100, redSlider->value() + 100,
                                 source, target);
            break;
        case ModeHSV:
            // Hue maps -100..100 onto -180..180 by integer division, so slider 50 gives 90 and
            // slider 5 gives 9; saturation and lightness pass 0..200.
            CIPEffects::HSVColorAdj((hueSlider->value() * 180) / 100, saturationSlider->value() + 100,
                                    lightnessSlider->value() + 100, colorizeBox->isChecked(), source, target);
            break;
        case ModeBrightness:
            // Brightness passes unchanged as -100..100; contrast is shifted by 200 to 100..300, so
            // a centred slider passes 200.
            CIPEffects::BRCColorAdj(brightnessSlider->value(), contrastSlider->value() + 200, source, target);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        // Reported without closing; the pair keeps whatever the call left and stays out of step.
        MemErrorMessage(100);
    }
}

void CImgAdj::MemErrorMessage(int code)
{
    // Shows "Error <code>: Not enough memory" in a modal box; the code tells which step failed,
    // and 100 marks the steps that carry on afterwards.
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                    translator->t(QStringLiteral("Error")) + QStringLiteral(" ")
                                        + QString::number(code) + QStringLiteral(": ")
                                        + translator->t(QStringLiteral("Not enough memory")),
                                    settings, this);
}

// Ends the window after a failure, with result -1 as Cancel gives.
void CImgAdj::failAndClose(int code)
{
    // The failed step may have left either pair half written.
    m_fullPairInStep = m_previewPairInStep = false;
    MemErrorMessage(code);
    result = -1;
    // A CImgAdjWin may not be shown yet when loading fails, so it gets finish(), which defers the
    // end; any other parent is simply closed.
    if (auto* window = qobject_cast<CImgAdjWin*>(parentWidget()))
        window->finish();
    else if (parentWidget())
        parentWidget()->close();
}

void CImgAdj::clearRectangle()
{
    // A negative X on either corner is the only sign that no rectangle exists; the Y values are
    // left as they were, because every check looks at the X values.
    cropStartX = -1;
    cropEndX = -1;
    // Hover flags belong to the rectangle just removed; left set, a press before the next move
    // would drag an edge of nothing.
    hoverStartX = hoverEndX = hoverStartY = hoverEndY = hoverInside = false;
}

// Unknown entries change nothing; a known entry sets the mode and the stack page, then commits and
// resets.
void CImgAdj::changePage(QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(previous);
    if (!current)
        return;
    if (current == cropEntry) {
        mode = ModeCrop;
        clearRectangle();
        // A drag in progress is dropped along with the rectangle.
        dragging = false;
        pageStack->setCurrentIndex(StackCrop);
    } else if (current == rotateEntry) {
        mode = ModeRotate;
        pageStack->setCurrentIndex(StackRotate);
    } else if (current == rgbEntry) {
        mode = ModeRGB;
        pageStack->setCurrentIndex(StackRGB);
    } else if (current == hsvEntry) {
        mode = ModeHSV;
        pageStack->setCurrentIndex(StackHSV);
    } else if (current == brightnessEntry) {
        mode = ModeBrightness;
        pageStack->setCurrentIndex(StackBrightness);
    } else {
        return;
    }
    try {
        // An adjusted target becomes the next page's source here; a pair still in step skips the
        // whole-picture copy.
        if (!m_fullPairInStep) {
            srcImage.CopyFrom(&workImage);
            m_fullPairInStep = true;
        }
        if (!m_previewPairInStep) {
            prevSrcImage.CopyFrom(&prevImage);
            m_previewPairInStep = true;
        }
    } catch (const std::bad_alloc&) {
        // The page still changes; the flag stays false, so the next page change tries the copy
        // again.
        MemErrorMessage(100);
    }
    // This must follow the commit: a reset that moves a slider reprocesses the target from the
    // source, which before the commit would wipe out the adjustment just made.
    setDefValues();
    repaint();
}

// While a slider is held, only the preview pair is recomputed on each step; a change made by
// keyboard is not a hold and updates both pairs at once.
void CImgAdj::afterSliderChange()
{
    if (mode == ModeRGB || mode == ModeHSV || mode == ModeBrightness) {
        processImage(true);
        if (!sliderPressed)
            processImage(false);
    }
    repaint();
}

void CImgAdj::OnSliderValChanged(int value)
{
    Q_UNUSED(value);
    afterSliderChange();
}

void CImgAdj::OnSliderPressed()
{
    sliderPressed = true;
}

void CImgAdj::OnSliderReleased()
{
    // The full pair is worked out once at the end of a drag, even when the value ends where it
    // started.
    sliderPressed = false;
    processImage(true);
    processImage(false);
    repaint();
}

// Unlocks all the HSV controls that the presets lock, and reprocesses with the values they hold.
void CImgAdj::OnHSVFree()
{
    hueSlider->setEnabled(true);
    saturationSlider->setEnabled(true);
    lightnessSlider->setEnabled(true);
    colorizeBox->setEnabled(true);
    afterSliderChange();
}

// Greyscale locks hue and saturation and pins saturation at -100, which processImage passes as 0.
// setChecked does not emit clicked, so the reprocessing comes only from the saturation change, and
// none happens when saturation is already -100.
void CImgAdj::OnHSVGrey()
{
    hueSlider->setEnabled(false);
    saturationSlider->setEnabled(false);
    lightnessSlider->setEnabled(true);
    colorizeBox->setChecked(false);
    colorizeBox->setEnabled(false);
    saturationSlider->setValue(-100);
}

// Sepia turns colorize on and sets hue 5 (passed as 9) and saturation -10 (passed as 90); each
// setValue that changes a value reprocesses, so the image can be worked out twice.
void CImgAdj::OnHSVSepia()
{
    hueSlider->setEnabled(false);
    saturationSlider->setEnabled(true);
    lightnessSlider->setEnabled(true);
    colorizeBox->setChecked(true);
    colorizeBox->setEnabled(false);
    hueSlider->setValue(5);
    saturationSlider->setValue(-10);
}

void CImgAdj::OnRepaint()
{
    repaint();
}

// Mirrors and turns work the full-size pair and then the preview pair, committing each at once.
void CImgAdj::OnBut51()
{
    try {
        // Reads the pair's source, which the change to this page committed, and copies the result
        // back so source and target stay equal; the in-step flags are left untouched.
        CIPEffects::FlipH(srcImage, workImage);
        srcImage.CopyFrom(&workImage);
        // The preview is mirrored separately instead of being rebuilt from the full picture.
        CIPEffects::FlipH(prevSrcImage, prevImage);
        prevSrcImage.CopyFrom(&prevImage);
    } catch (const std::bad_alloc&) {
        // A throw can leave the full pair mirrored and the preview not; the window ends, so the
        // two are never shown out of line.
        failAndClose(6);
        return;
    }
    repaint();
}

// Works like OnBut51 but calls FlipW, for the FlipV button.
void CImgAdj::OnBut52()
{
    try {
        CIPEffects::FlipW(srcImage, workImage);
        srcImage.CopyFrom(&workImage);
        CIPEffects::FlipW(prevSrcImage, prevImage);
        prevSrcImage.CopyFrom(&prevImage);
    } catch (const std::bad_alloc&) {
        failAndClose(8);
        return;
    }
    repaint();
}

// Applies FlipW and then FlipH to each pair, bouncing between the pair's two images so that no
// third buffer is needed; the result lands in the source and is copied to the target.
void CImgAdj::OnBut53()
{
    try {
        CIPEffects::FlipW(srcImage, workImage);
        CIPEffects::FlipH(workImage, srcImage);
        workImage.CopyFrom(&srcImage);
        CIPEffects::FlipW(prevSrcImage, prevImage);
        CIPEffects::FlipH(prevImage, prevSrcImage);
        prevImage.CopyFrom(&prevSrcImage);
    } catch (const std::bad_alloc&) {
        failAndClose(10);
        return;
    }
    repaint();
}

void CImgAdj::OnBut54()
{
    try {
        // Rotate CW passes true; Rotate CCW below passes false.
        CIPEffects::Rotate90(srcImage, workImage, true);
        srcImage.CopyFrom(&workImage);
        CIPEffects::Rotate90(prevSrcImage, prevImage, true);
        prevSrcImage.CopyFrom(&prevImage);
    } catch (const std::bad_alloc&) {
        failAndClose(12);
        return;
    }
    repaint();
}

void CImgAdj::OnBut55()
{
    try {
        CIPEffects::Rotate90(srcImage, workImage, false);
        srcImage.CopyFrom(&workImage);
        CIPEffects::Rotate90(prevSrcImage, prevImage, false);
        prevSrcImage.CopyFrom(&prevImage);
    } catch (const std::bad_alloc&) {
        failAndClose(14);
        return;
    }
    repaint();
}

// Cuts the working picture to the rectangle in either drag direction: corners (120, 40) and (20,
// 90) give a 100 x 50 cut from (20, 40); the column and row of the far edge are left out, because
// the size is the difference.
void CImgAdj::OnBut61()
{
    if (cropStartX < 0 || cropEndX < 0)
        return;
    const int minX = std::min(cropStartX, cropEndX);
    const int minY = std::min(cropStartY, cropEndY);
    const int w = std::max(cropStartX, cropEndX) - minX;
    const int h = std::max(cropStartY, cropEndY) - minY;
    // Below 17 pixels on a side nothing happens, and the rectangle stays so it can be adjusted.
    if (w < minCropSide || h < minCropSide)
        return;
    try {
        // The source is reused as the cut's target, so its old contents are lost; the commit made
        // on entering the crop page had already made it equal to the working picture.
        srcImage.New(w, h);
        CIPEffects::Crop(minX, minY, srcImage, workImage);
        workImage.CopyFrom(&srcImage);
        // The preview is rebuilt from the cut picture instead of being cut itself, because its
        // scale can change with the new size.
        createPreview();
    } catch (const std::bad_alloc&) {
        failAndClose(16);
        return;
    }
    clearRectangle();
    repaint();
}

void CImgAdj::OnCancel()
{
    result = -1;
    if (parentWidget())
        parentWidget()->close();
}

void CImgAdj::OnOk()
{
    result = 0;
    if (parentWidget())
        parentWidget()->close();
}

// Places the working picture in the grey area, less a one-pixel margin on every side, plus the
// offsets calcFitScale returns. With scale 0.5 and left 11, a pointer at x 111 maps to picture x
// (111 - 11) / 0.5 = 200.
CImgAdj::Fit CImgAdj::fit() const
{
    int ox = 0;
    int oy = 0;
    Fit f;
    f.scale = calcFitScale(workImage.width, workImage.height, width() - 22, height() - 232, ox, oy);
    f.left = ox + 11;
    f.top = oy + 31;
    f.right = f.left + workImage.width * f.scale;
    f.bottom = f.top + workImage.height * f.scale;
    return f;
}

void CImgAdj::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    // The grey area's corners follow the widget size; fit() uses the same box shrunk by one pixel
    // on every side.
    const QRect area(QPoint(10, 30), QPoint(width() - 11, height() - 201));
    painter.fillRect(area, QColor(230, 230, 230));

    // A picture of no pixels has no finite fit; nothing of it can be drawn.
    if (!workImage.isEmpty() && workImage.byteCount() > 0) {
        std::unique_ptr<QImage> preview;
        try {
            preview.reset(prevImage.toQImage());
        } catch (const std::bad_alloc&) {
            // A modal box cannot open from inside a paint event; report once the event is over.
            QTimer::singleShot(0, this, [this]() { failAndClose(20); });
            return;
        }
        if (preview) {
            const Fit f = fit();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The preview is stretched to the working picture's fitted size, so it lines up with
            // crop coordinates kept in working-picture pixels.
            painter.drawImage(QRectF(f.left, f.top, workImage.width * f.scale, workImage.height * f.scale),
                              *preview);
            if (cropStartX >= 0 && cropEndX >= 0) {
                painter.setPen(QColor(30, 250, 100));
                painter.setBrush(Qt::NoBrush);
                // Each corner is rounded to whole widget pixels; normalized() turns a rectangle
                // dragged up or to the left into one of positive size.
                const QRectF frame(int(cropStartX * f.scale + f.left), int(cropStartY * f.scale + f.top),
                                   int((cropEndX - cropStartX) * f.scale), int((cropEndY - cropStartY) * f.scale));
                painter.drawRect(frame.normalized());
                // Shows the size of the rectangle as OnBut61 would cut it.
                sizeLabel->setText(QStringLiteral("Size: ") + QString::number(std::abs(cropStartX - cropEndX))
                                   + QStringLiteral("x") + QString::number(std::abs(cropStartY - cropEndY)));
            } else {
                sizeLabel->setText(translator->t(QStringLiteral("Size")) + QStringLiteral(": ")
                                   + QString::number(workImage.width) + QStringLiteral("x")
                                   + QString::number(workImage.height));
            }
        }
    }
    painter.setPen(QColor(50, 50, 50));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

void CImgAdj::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    // The controls are anchored to the bottom: at the fixed height of 640, the page list spans 450
    // to 600 and the buttons sit at 610; the list's width is capped by its 250 maximum.
    pageList->setGeometry(10, h - 190, std::min(280, pageList->maximumWidth()), 150);
    pageStack->setGeometry(305, h - 185, w - 320, 140);
    okButton->setGeometry(400, h - 30, 70, 22);
    cancelButton->setGeometry(320, h - 30, 70, 22);
}

// Begins a drag: on a hovered edge or inside the rectangle it uses the hover flags from the last
// move; anywhere else on the picture it starts a new rectangle.
void CImgAdj::mousePressEvent(QMouseEvent* event)
{
    // The toolkit's implicit grab keeps the mouse with this widget from the press to the release.
    if (mode != ModeCrop || workImage.isEmpty())
        return;
    const int px = event->pos().x();
    const int py = event->pos().y();
    if (hoverStartX || hoverEndX || hoverStartY || hoverEndY || hoverInside) {
        dragging = true;
        // Remembered so that dragging the whole rectangle can move it by the pointer's change.
        lastX = px;
        lastY = py;
        return;
    }
    const Fit f = fit();
    // The bounds are strict, so a press on the picture's top or left border line starts no
    // rectangle.
    if (px - f.left > 0 && py - f.top > 0 && px < f.right && py < f.bottom) {
        cropStartX = int((px - f.left) / f.scale);
        cropStartY = int((py - f.top) / f.scale);
        // The new rectangle stays hidden until the first move sets its far corner.
        cropEndX = -1;
        dragging = true;
        repaint();
    }
}

void CImgAdj::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    // The hover flags stay as they were, so a press before the next move drags the same edge
    // again.
    if (mode == ModeCrop)
        dragging = false;
}

void CImgAdj::mouseMoveEvent(QMouseEvent* event)
{
    if (mode != ModeCrop || workImage.isEmpty()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Hover flags are recomputed only between drags; during a drag they record which edge is being
    // moved.
    if (!dragging)
        hoverStartX = hoverEndX = hoverStartY = hoverEndY = hoverInside = false;
    const Fit f = fit();
    int px = event->pos().x();
    int py = event->pos().y();
    // The pointer is pinned to the picture, so dragging past it puts the edge on the border; at
    // the right border ix equals the picture width, one past its last pixel.
    if (px < f.left)
        px = int(f.left);
    if (py < f.top)
        py = int(f.top);
    if (px > f.right)
        px = int(f.right);
    if (py > f.bottom)
        py = int(f.bottom);
    const int ix = int((px - f.left) / f.scale);
    const int iy = int((py - f.top) / f.scale);

    if (dragging) {
        if (ix >= 0 && iy >= 0) {
            // One flag decides, in this order: at a corner both an X and a Y edge are hovered, but
            // only the X edge moves.
            if (hoverStartX) {
                cropStartX = ix;
            } else if (hoverEndX) {
                cropEndX = ix;
            } else if (hoverStartY) {
                cropStartY = iy;
            } else if (hoverEndY) {
                cropEndY = iy;
            } else if (hoverInside) {
                const int w = workImage.width;
                const int h = workImage.height;
                // The pointer's change is turned into picture pixels and truncated, then cut back
                // so the rectangle stays within columns 0 to width-1 and rows 0 to height-1.
                int dx = int((px - lastX) / f.scale);
                int dy = int((py - lastY) / f.scale);
                if (cropStartX + dx < 0)
                    dx = -cropStartX;
                if (cropEndX + dx >= w)
                    dx = w - 1 - cropEndX;
                if (cropStartY + dy < 0)
                    dy = -cropStartY;
                if (cropEndY + dy >= h)
                    dy = h - 1 - cropEndY;
                const int sx = cropStartX + dx;
                const int sy = cropStartY + dy;
                const int ex = cropEndX + dx;
                const int ey = cropEndY + dy;
                if (sx >= 0 && sy >= 0 && ex >= 0 && ey >= 0 && sx <= w && ex <= w && sy <= h && ey <= h) {
                    cropStartX = sx;
                    cropStartY = sy;
                    cropEndX = ex;
                    cropEndY = ey;
                }
                // Updated even when the move was cut back, so travel past the border is not
                // carried into later moves.
                lastX = px;
                lastY = py;
            } else {
                // No hover flag means a new rectangle, whose far corner follows the pointer.
                cropEndX = ix;
                cropEndY = iy;
            }
            repaint();
        }
    } else if (cropStartX >= 0 && cropEndX >= 0) {
        // About five screen pixels expressed in picture pixels, never less than 2: scale 0.25
        // gives 20, and scale 2 gives 2.
        const int tol = std::max(2, int(5.0 / f.scale));
        const int minX = std::min(cropStartX, cropEndX);
        const int maxX = std::max(cropStartX, cropEndX);
        const int minY = std::min(cropStartY, cropEndY);
        const int maxY = std::max(cropStartY, cropEndY);
        // An edge counts only alongside the rectangle's span in the other direction, widened by
        // the same tolerance.
        const bool withinY = minY - tol < iy && iy < maxY + tol;
        const bool withinX = minX - tol < ix && ix < maxX + tol;
        hoverStartX = cropStartX - tol < ix && ix < cropStartX + tol && withinY;
        hoverEndX = cropEndX - tol < ix && ix < cropEndX + tol && withinY;
        hoverStartY = cropStartY - tol < iy && iy < cropStartY + tol && withinX;
        hoverEndY = cropEndY - tol < iy && iy < cropEndY + tol && withinX;
        // Inside means the strict interior outside every edge zone; where they overlap, the edge
        // flags win.
        hoverInside = !hoverStartX && !hoverEndX && !hoverStartY && !hoverEndY && minX < ix && ix < maxX
            && minY < iy && iy < maxY;
    }

    // The cursor shows what a press would do.
    if (hoverStartX || hoverEndX)
        setCursor(Qt::SizeHorCursor);
    else if (hoverStartY || hoverEndY)
        setCursor(Qt::SizeVerCursor);
    else if (hoverInside)
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

CImgAdjWin::CImgAdjWin(QWidget* parent, CStorage* storage, CAppSettings* settings)
    : CHostDialog(parent)
{
    // The content is created as this window's child, so its constructor sizes and titles this
    // window.
    imgAdj = new CImgAdj(this, storage, settings);
}

void CImgAdjWin::finish()
{
    if (isVisible()) {
        // Once the window is shown, it is closed directly.
        close();
    } else {
        // exec() would otherwise show a window whose content already gave up.
        m_closePending = true;
    }
}

void CImgAdjWin::showEvent(QShowEvent* event)
{
    CHostDialog::showEvent(event);
    if (m_closePending) {
        m_closePending = false;
        // Rejected on the next turn of the event loop instead of during the show, so the exec()
        // already running returns as cancelled.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}
