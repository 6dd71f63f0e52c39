#include "camwidget.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cambackend.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QToolButton>

namespace {

constexpr int previewWidth = 320;
constexpr int previewHeight = 240;

} // namespace

CCamWidget::CCamWidget(CAppSettings* settings, QWidget* parent)
    : QWidget(parent),
      currentImage(previewWidth, previewHeight, QImage::Format_RGB32),
      settings(settings),
      translator(settings ? settings->translator : nullptr)
{
    currentImage.fill(Qt::white);
    CCamBackend* backend = CCamBackend::instance();
    backend->initCapture(this);

    CAppStyle* style = settings ? settings->style : nullptr;
    // The panel's own sheet before its parts exist: set afterwards, it would make every part that
    // has a sheet of its own parse that sheet again.
    if (style)
        style->setWidgetStyle(this, DLG_EDITOR, WT_PANE);
    previewFrame = new QWidget(this);
    previewFrame->setGeometry(0, 0, previewWidth + 6, previewHeight + 6);
    preview = new QLabel(this);
    preview->setGeometry(3, 3, previewWidth, previewHeight);
    preview->setAlignment(Qt::AlignCenter);
    preview->setPixmap(QPixmap::fromImage(currentImage));

    const QString images = settings ? settings->resourceImagesFolder : QString();
    auto makeButton = [&](const char* text, const char* icon, int y) {
        auto* button = new QToolButton(this);
        button->setText(tr_(QString::fromLatin1(text)));
        button->setIcon(QIcon(images + QString::fromLatin1(icon)));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setGeometry(340, y, 60, 44);
        if (style)
            style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);
        return button;
    };
    onButton = makeButton("On", "camon.png", 0);
    offButton = makeButton("Off", "camoff.png", 55);
    captureButton = makeButton("Capture", "camcapt.png", 110);

    cameraLabel = new QLabel(tr_(QStringLiteral("Camera:")), this);
    cameraLabel->setGeometry(0, 260, 80, 25);
    cameraLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    deviceList = new QComboBox(this);
    deviceList->setGeometry(85, 260, 240, 25);
    if (style) {
        style->setWidgetStyle(cameraLabel, DLG_EDITOR, WT_LABEL);
        style->setWidgetStyle(previewFrame, DLG_EDITOR, WT_PANEL);
        style->setWidgetStyle(deviceList, DLG_EDITOR, WT_COMBO);
    }

    connect(onButton, &QToolButton::clicked, this, &CCamWidget::OnStartCam);
    connect(offButton, &QToolButton::clicked, this, &CCamWidget::OnStopCam);
    connect(captureButton, &QToolButton::clicked, this, &CCamWidget::OnCaptureCam);

    deviceList->addItem(QStringLiteral("none"));
    deviceList->addItems(backend->getDevicesName());
    if (deviceList->count() > 1)
        deviceList->setCurrentIndex(1);
    // Connected only now, so that building the panel does not start the camera.
    connect(deviceList, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CCamWidget::OnStartCam);

    connect(this, &CCamWidget::getFrameEvent, this, &CCamWidget::setFrame, Qt::QueuedConnection);
}

CCamWidget::~CCamWidget()
{
    // Before anything of the panel goes: the capture thread must not reach it any more.
    if (CCamBackend* backend = CCamBackend::active())
        backend->detach(this);
}

QString CCamWidget::tr_(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

void CCamWidget::blank()
{
    currentImage.fill(Qt::white);
    preview->setPixmap(QPixmap::fromImage(currentImage));
}

void CCamWidget::getFrame(const QImage& frame)
{
    if (frameBusy.load())
        return;
    emit getFrameEvent(frame);
}

void CCamWidget::releaseCamera()
{
    cameraOn = false;
    blank();
}

void CCamWidget::setFrame(QImage frame)
{
    // Frames still queued when the camera went off end here.
    if (!cameraOn)
        return;
    frameBusy.store(true);
    currentImage = frame;
    preview->setPixmap(QPixmap::fromImage(
        frame.scaled(previewWidth, previewHeight, Qt::KeepAspectRatio, Qt::FastTransformation)));
    frameBusy.store(false);
}

void CCamWidget::OnStartCam()
{
    CCamBackend* backend = CCamBackend::instance();
    cameraOn = false;
    backend->stopCam();
    blank();
    if (deviceList->currentIndex() < 1)
        return;
    backend->initCapture(this);
    // A start that failed leaves the camera off, so Capture cannot hand over a picture that was
    // never taken.
    cameraOn = backend->camStart(deviceList->currentIndex() - 1) == 0;
}

void CCamWidget::OnStopCam()
{
    cameraOn = false;
    CCamBackend* backend = CCamBackend::instance();
    // Another panel's capture is not this panel's to stop.
    if (backend->capturesFor(this))
        backend->stopCam();
    blank();
}

void CCamWidget::OnCaptureCam()
{
    // Nobody to own the copy: it would only leak.
    if (!cameraOn || !isSignalConnected(QMetaMethod::fromSignal(&CCamWidget::imageCaptured)))
        return;
    emit imageCaptured(new QImage(currentImage));
}

void CCamWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
