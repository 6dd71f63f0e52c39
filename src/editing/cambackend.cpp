#include "cambackend.h"

#include "camwidget.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QtDebug>

namespace {

std::unique_ptr<CCamBackend>& current()
{
    static std::unique_ptr<CCamBackend> backend;
    return backend;
}

// The back end may hold platform objects that must go before the application object does.
void dropBackend()
{
    current().reset();
}

void keep(std::unique_ptr<CCamBackend> backend)
{
    static bool routineAdded = false;
    if (!routineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(dropBackend);
        routineAdded = true;
    }
    current() = std::move(backend);
}

} // namespace

CCamBackend::~CCamBackend() = default;

CCamBackend* CCamBackend::instance()
{
    if (!current())
        keep(makePlatformCamBackend());
    return current().get();
}

CCamBackend* CCamBackend::active()
{
    return current().get();
}

void CCamBackend::install(std::unique_ptr<CCamBackend> backend)
{
    keep(std::move(backend));
}

int CCamBackend::initCapture(CCamWidget* panel)
{
    QStringList names;
    const bool listed = enumerateDevices(&names);
    devices = listed ? names : QStringList();
    CCamWidget* previous = nullptr;
    {
        QMutexLocker lock(&frameLock);
        if (!capturing || receiver == panel) {
            if (receiver != panel)
                previous = receiver;
            receiver = panel;
        }
    }
    // The one capture changed hands: the panel that had it shows itself off.
    if (previous)
        previous->releaseCamera();
    return listed ? 0 : 1;
}

QStringList CCamBackend::getDevicesName() const
{
    return devices;
}

int CCamBackend::camStart(int n)
{
    if (devices.isEmpty() || n < 0 || n >= devices.size())
        return 1;
    // Each start opens the device afresh; the previous capture was stopped by the caller's stop.
    releaseDevice();
    {
        QMutexLocker lock(&frameLock);
        frameCount = 0;
        capturing = true;
    }
    QString error;
    if (openDevice(n, &error))
        return 0;
    {
        QMutexLocker lock(&frameLock);
        capturing = false;
    }
    releaseDevice();
    qWarning().noquote() << QStringLiteral("[error] ") + error;
    return 1;
}

void CCamBackend::stopCam()
{
    {
        QMutexLocker lock(&frameLock);
        if (!capturing)
            return;
        capturing = false;
    }
    // Outside the lock: the delivering thread may be waiting for it while the device winds down.
    closeDevice();
}

bool CCamBackend::capturesFor(const CCamWidget* panel) const
{
    QMutexLocker lock(&frameLock);
    return capturing && receiver == panel;
}

void CCamBackend::detach(CCamWidget* panel)
{
    bool owned = false;
    {
        QMutexLocker lock(&frameLock);
        owned = receiver == panel;
        if (owned)
            receiver = nullptr;
    }
    if (!owned)
        return;
    stopCam();
    releaseDevice();
}

void CCamBackend::frameArrived(const std::function<QImage()>& convert)
{
    QMutexLocker lock(&frameLock);
    if (!capturing || !receiver)
        return;
    // Two frames of three are dropped before any conversion work.
    if (++frameCount < 3)
        return;
    frameCount = 0;
    QImage frame = convert();
    if (frame.isNull())
        return;
    if (frame.format() != QImage::Format_ARGB32)
        frame = frame.convertToFormat(QImage::Format_ARGB32);
    receiver->getFrame(frame);
}

void CCamBackend::captureFailed(const QString& error)
{
    qWarning().noquote() << QStringLiteral("[error] ") + error;
    CCamWidget* panel = nullptr;
    {
        QMutexLocker lock(&frameLock);
        if (capturing)
            panel = receiver;
    }
    stopCam();
    if (panel)
        panel->releaseCamera();
}
