#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>

class CAppSettings;
class CTranslate;
class QComboBox;
class QLabel;
class QToolButton;

// The camera panel of the entry form: a live preview of the chosen video device with On, Off and
// Capture. Capture hands a copy of the frame on show to whoever takes imageCaptured.
class CCamWidget : public QWidget
{
    Q_OBJECT
public:
    CCamWidget(CAppSettings* settings, QWidget* parent);
    ~CCamWidget() override;

    // On the capture service's thread: passes the frame to the GUI thread unless the preview is
    // still busy with the previous one.
    void getFrame(const QImage& frame);
    // The capture was taken over by another panel or ended on its own: off, white preview.
    void releaseCamera();

    QImage currentImage;
    CAppSettings* settings;
    CTranslate* translator;
    QLabel* preview;
    QLabel* cameraLabel;
    QWidget* previewFrame;
    QToolButton* onButton;
    QToolButton* offButton;
    QToolButton* captureButton;
    QComboBox* deviceList;
    bool cameraOn = false;
    // Written on the GUI thread, read on the capture thread.
    std::atomic<bool> frameBusy{false};

signals:
    // A new heap copy of the current image; the receiver owns it.
    void imageCaptured(QImage* image);
    void getFrameEvent(QImage frame);

public slots:
    void setFrame(QImage frame);
    void OnStartCam();
    void OnStopCam();
    void OnCaptureCam();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void blank();
    QString tr_(const QString& text) const;
};
