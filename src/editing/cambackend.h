#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CCamWidget;

// The video capture service behind the camera panels. There is one per process and it runs at most
// one capture: a start stops and releases the previous one. Frames arrive on the service's own
// thread; every third one is converted to a 32-bit image and handed to the receiving panel under
// the frame lock, so a panel that detaches itself under that lock never sees another frame.
class CCamBackend
{
public:
    virtual ~CCamBackend();

    // The process's back end: the platform's video capture unless a test installed another.
    static CCamBackend* instance();
    // The back end in use, without making one; null before the first panel.
    static CCamBackend* active();
    // Replaces the back end (tests install a scripted one; nullptr returns to the platform's).
    static void install(std::unique_ptr<CCamBackend> backend);

    // Enumerates the devices and makes the panel the receiver of frames, unless another panel's
    // capture is running: a panel that only lists the devices must not take that one's frames.
    // Returns 1 when no device list could be had, else 0.
    int initCapture(CCamWidget* panel);
    // Display names of the devices found by the last initCapture, in their order.
    QStringList getDevicesName() const;
    // Starts capture from device n for the receiving panel; 0 on success, 1 on failure.
    int camStart(int n);
    // Stops the running capture, if any; frames that arrive afterwards are dropped.
    void stopCam();
    // Whether the panel receives the frames of a running capture.
    bool capturesFor(const CCamWidget* panel) const;
    // A panel going away: stops and releases its capture. No frame reaches it once this returns.
    void detach(CCamWidget* panel);

protected:
    CCamBackend() = default;

    virtual bool enumerateDevices(QStringList* names) = 0;
    // Opens device n and starts delivering frames through frameArrived().
    virtual bool openDevice(int n, QString* error) = 0;
    // Stops delivery; the device may stay open until releaseDevice().
    virtual void closeDevice() = 0;
    virtual void releaseDevice() = 0;

    // For every frame, on the delivering thread. convert runs only for the frames that are shown
    // and must return the frame in its true colours.
    void frameArrived(const std::function<QImage()>& convert);
    // A running capture that ended on its own (device lost, driver error): the panel turns off.
    void captureFailed(const QString& error);

private:
    mutable QMutex frameLock;
    CCamWidget* receiver = nullptr;
    QStringList devices;
    int frameCount = 0;
    bool capturing = false;
};

// The platform's capture service (QtMultimedia).
std::unique_ptr<CCamBackend> makePlatformCamBackend();
