/*
 * Provides the platform's capture back end on QtMultimedia. enumerateDevices caches the camera
 * list, and openDevice picks from that list by position. openDevice builds a camera and a surface
 * whose present() hands each frame to frameArrived. Image conversion is deferred to a lambda, so
 * only the frames that are shown get converted. Errors after a successful start reach
 * captureFailed through a signal connection.
 */
#include "cambackend.h"

#include <QAbstractVideoSurface>
#include <QCamera>
#include <QCameraInfo>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

namespace {

// Takes the camera's frames as they come and passes them on unconverted: only the frames that
// are shown get turned into images.
class CCamSurface : public QAbstractVideoSurface
{
public:
    explicit CCamSurface(std::function<void(const QVideoFrame&)> sink) : sink(std::move(sink)) {}

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        // Handle types other than plain memory buffers are offered no formats, so the camera has
        // to deliver frames that image() can read.
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        // The formats QVideoFrame::image() turns into a picture with the right colours.
        return {QVideoFrame::Format_ARGB32, QVideoFrame::Format_ARGB32_Premultiplied, QVideoFrame::Format_RGB32,
                QVideoFrame::Format_RGB24,  QVideoFrame::Format_BGRA32,              QVideoFrame::Format_BGR32,
                QVideoFrame::Format_BGR24,  QVideoFrame::Format_RGB565,              QVideoFrame::Format_YUYV,
                QVideoFrame::Format_UYVY,   QVideoFrame::Format_YUV420P,             QVideoFrame::Format_NV12,
                QVideoFrame::Format_Jpeg};
    }

    bool present(const QVideoFrame& frame) override
    {
        sink(frame);
        return true;
    }

private:
    std::function<void(const QVideoFrame&)> sink;
};

class CQtCamBackend : public CCamBackend
{
public:
    ~CQtCamBackend() override { releaseDevice(); }

protected:
    bool enumerateDevices(QStringList* names) override
    {
        cameras = QCameraInfo::availableCameras(QCamera::UnspecifiedPosition);
        for (const QCameraInfo& info : qAsConst(cameras))
            names->append(info.description().isEmpty() ? info.deviceName() : info.description());
        return true;
    }

    bool openDevice(int n, QString* error) override
    {
        // The index is checked against the list cached by the last enumeration, which the base
        // class's device list also came from.
        if (n < 0 || n >= cameras.size()) {
            *error = QStringLiteral("The camera is no longer connected.");
            return false;
        }
        camera.reset(new QCamera(cameras.at(n)));
        surface.reset(new CCamSurface([this](const QVideoFrame& frame) {
            // The lambda captures the frame by reference, which holds because frameArrived calls
            // it before present() returns.
            frameArrived([&frame]() { return frame.image(); });
        }));
        QCamera* cam = camera.get();
        // The connection's context is the camera itself, so resetting the camera also ends the
        // connection.
        QObject::connect(cam, &QCamera::errorOccurred, cam, [this, cam]() { captureFailed(cam->errorString()); });
        cam->setViewfinder(surface.get());
        cam->start();
        // A camera that reports an error or unavailability right after start() counts as a failed
        // open.
        if (cam->error() != QCamera::NoError || cam->status() == QCamera::UnavailableStatus) {
            *error = cam->errorString().isEmpty() ? QStringLiteral("The camera could not be started.")
                                                  : cam->errorString();
            return false;
        }
        return true;
    }

    void closeDevice() override
    {
        if (camera)
            camera->stop();
    }

    void releaseDevice() override
    {
        // The camera presents into the surface, so it goes first.
        camera.reset();
        surface.reset();
    }

private:
    QList<QCameraInfo> cameras;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<CCamSurface> surface;
};

} // namespace

std::unique_ptr<CCamBackend> makePlatformCamBackend()
{
    return std::unique_ptr<CCamBackend>(new CQtCamBackend);
}
