#include "boundedstream.h"

#include "storage.h"

#include <QIODevice>
#include <QImageReader>

#include <cmath>
#include <limits>

namespace BoundedStream {

namespace {

struct LoadedDevice {
    const QIODevice* device = nullptr;
    qint64 size = 0;
};
LoadedDevice loadedDevice;

} // namespace

bool streamOk(const QDataStream& s)
{
    return s.status() == QDataStream::Ok;
}

void markDamaged(QDataStream& s)
{
    s.setStatus(QDataStream::ReadCorruptData);
}

LoadedDeviceScope::LoadedDeviceScope(QIODevice* device)
    : m_savedDevice(loadedDevice.device), m_savedSize(loadedDevice.size)
{
    loadedDevice.device = device;
    loadedDevice.size = device && !device->isSequential() ? device->size() : 0;
}

LoadedDeviceScope::~LoadedDeviceScope()
{
    loadedDevice.device = m_savedDevice;
    loadedDevice.size = m_savedSize;
}

qint64 bytesLeft(const QDataStream& s)
{
    QIODevice* device = s.device();
    if (!device)
        return 0;
    if (device->isSequential())
        return std::numeric_limits<qint32>::max();
    const qint64 size = device == loadedDevice.device ? loadedDevice.size : device->size();
    return qMax<qint64>(0, size - device->pos());
}

int checkedCount(QDataStream& s, qint64 count, qint64 minBytes)
{
    if (!streamOk(s))
        return 0;
    if (count < 0 || count > std::numeric_limits<qint32>::max()
        || count * qMax<qint64>(1, minBytes) > bytesLeft(s)) {
        markDamaged(s);
        return 0;
    }
    return int(count);
}

int readCount(QDataStream& s, qint64 minBytes)
{
    qint32 n = 0;
    s >> n;
    return checkedCount(s, n, minBytes);
}

int readQtCount(QDataStream& s, qint64 minBytes)
{
    quint32 n = 0;
    s >> n;
    return checkedCount(s, n, minBytes);
}

void readStringMap(QDataStream& s, QMap<QString, QString>& out)
{
    out.clear();
    const int n = readQtCount(s, 8);
    for (int i = 0; i < n && streamOk(s); ++i) {
        QString key;
        QString value;
        s >> key >> value;
        if (streamOk(s))
            out.insert(key, value);
    }
}

void readImage(QDataStream& s, QImage& out, int maxSide, qint64* budget)
{
    out = QImage();
    qint32 present = 0;
    s >> present;
    if (!streamOk(s) || present == 0)
        return;
    QIODevice* device = s.device();
    if (maxSide > 0 && device && !device->isSequential()) {
        const qint64 start = device->pos();
        QSize size;
        {
            QImageReader probe(device, "png");
            size = probe.size();
        }
        const qint64 pixels = qint64(size.width()) * size.height();
        if (!size.isValid() || size.width() > maxSide || size.height() > maxSide || (budget && pixels > *budget)
            || !device->seek(start)) {
            markDamaged(s);
            return;
        }
        if (budget)
            *budget -= pixels;
    }
    if (!CStorage::readImage(device, &out, "png"))
        markDamaged(s);
}

void readDouble(QDataStream& s, double& value)
{
    s >> value;
    if (std::isnan(value))
        value = std::numeric_limits<double>::quiet_NaN();
}

} // namespace BoundedStream
