/*
 * Reads values from Qt data streams and from in-memory buffers, checking every stored count
 * against the bytes still left so that damaged input ends with a marked stream instead of a huge
 * allocation or loop. The QDataStream helpers and BlockReader keep one rule: the first failure
 * becomes the status, and later count reads then return 0. LoadedDeviceScope puts one device's
 * size in a file-wide slot, and bytesLeft and the BlockReader constructor use it when they see
 * that device. BlockReader fills 64 KB blocks from a seekable device and decodes big-endian values
 * itself; on destruction it seeks the device to its logical position and passes any failure to the
 * stream. TextPool lets equal short texts read through it share one QString.
 */
#include "boundedstream.h"

#include "storage.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>
#include <QImageReader>

#include <cmath>
#include <cstring>
#include <limits>

namespace BoundedStream {

namespace {

// The device whose size a LoadedDeviceScope recorded; size is 0 for a null or sequential device,
// which bytesLeft answers before it looks here.
struct LoadedDevice {
    const QIODevice* device = nullptr;
    qint64 size = 0;
};
// A single global shared by every thread; scopes nest because each saves the previous slot and its
// destructor puts it back, so scopes must end in reverse order.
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
    // The size is asked for once, so for the scope's life a seekable device counts as the size it
    // had here.
    loadedDevice.size = device && !device->isSequential() ? device->size() : 0;
}

LoadedDeviceScope::~LoadedDeviceScope()
{
    loadedDevice.device = m_savedDevice;
    loadedDevice.size = m_savedSize;
}

// Example: a 1000-byte file at position 990 gives 10, and a position past the end gives 0, never a
// negative number.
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

// Example: count 100 with minBytes 8 needs 800 bytes, so with 500 left the stream is marked
// damaged and 0 comes back. A stream that has already failed gives 0 without being marked again,
// which keeps its first status.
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

// The count is read unsigned: a stored 3000000000 stays above the qint32 range and marks damage
// instead of wrapping to a negative number.
int readQtCount(QDataStream& s, qint64 minBytes)
{
    quint32 n = 0;
    s >> n;
    return checkedCount(s, n, minBytes);
}

// minBytes 8 because each entry holds two texts, each with at least a 4-byte length. A key stored
// twice keeps its later value, since QMap::insert replaces.
void readStringMap(QDataStream& s, QMap<QString, QString>& out)
{
    out.clear();
    const int n = readQtCount(s, 8);
    for (int i = 0; i < n && streamOk(s); ++i) {
        QString key;
        QString value;
        s >> key >> value;
        // A pair cut off by the end of the stream is not inserted.
        if (streamOk(s))
            out.insert(key, value);
    }
}

// The probe reads the PNG header, then the device seeks back to where the header starts, so the
// full decode begins at the picture's first byte.
void readImage(QDataStream& s, QImage& out, int maxSide, qint64* budget)
{
    out = QImage();
    qint32 present = 0;
    s >> present;
    if (!streamOk(s) || present == 0)
        return;
    QIODevice* device = s.device();
    // With maxSide 0 or a sequential device no probe is made, and the size is not checked here.
    if (maxSide > 0 && device && !device->isSequential()) {
        const qint64 start = device->pos();
        QSize size;
        {
            QImageReader probe(device, "png");
            size = probe.size();
        }
        const qint64 pixels = qint64(size.width()) * size.height();
        // Example: a 5000x4000 header with maxSide 4096 fails; a 2000x1500 picture with 2,000,000
        // left in the budget fails as well, because its 3,000,000 pixels exceed it. A failed seek
        // back also marks damage.
        if (!size.isValid() || size.width() > maxSide || size.height() > maxSide || (budget && pixels > *budget)
            || !device->seek(start)) {
            markDamaged(s);
            return;
        }
        // The budget is spent before the decode, so it stays spent even if the decode below fails.
        if (budget)
            *budget -= pixels;
    }
    if (!CStorage::readImage(device, &out, "png"))
        markDamaged(s);
}

void readDouble(QDataStream& s, double& value)
{
    s >> value;
    // std::isnan catches every NaN bit pattern, including signalling ones.
    if (std::isnan(value))
        value = std::numeric_limits<double>::quiet_NaN();
}

// ---- BlockReader ----

namespace {

// Two bytes per unit, high byte first, written straight into the buffer that resize gives the
// text; `in` must hold 2 * length bytes.
void decodeText(const uchar* in, int length, QString& value)
{
    value.resize(length);
    ushort* out = reinterpret_cast<ushort*>(value.data());
    for (int i = 0; i < length; ++i)
        out[i] = ushort((in[2 * i] << 8) | in[2 * i + 1]);
}

// Compares the pooled text with the raw bytes without building a QString for them.
bool sameText(const QString& text, const uchar* in, int length)
{
    if (text.size() != length)
        return false;
    const ushort* have = reinterpret_cast<const ushort*>(text.constData());
    for (int i = 0; i < length; ++i) {
        if (have[i] != ushort((in[2 * i] << 8) | in[2 * i + 1]))
            return false;
    }
    return true;
}

// One block, read into again and again, stays in the processor's cache: reading a large file
// through fresh megabyte blocks took twice as long in the system's copy alone.
constexpr qint64 blockBytes = 1 << 16;

} // namespace

void TextPool::take(const uchar* in, int length, QString& value)
{
    // Once the pool is off, or for texts over longestShared units, nothing is hashed.
    if (m_off || length > longestShared) {
        decodeText(in, length, value);
        return;
    }
    // The hash is taken over the raw big-endian bytes, so an equal text always hashes the same.
    const uint hash = qHashBits(in, size_t(length) * 2);
    if (!m_slots.isEmpty()) {
        const Slot* table = m_slots.constData();
        const int mask = m_slots.size() - 1;
        // Linear probing from hash & mask up to the first null slot; keep() leaves at least half
        // the table free, so the walk always ends.
        for (int at = int(hash) & mask; !table[at].text.isNull(); at = (at + 1) & mask) {
            if (table[at].hash == hash && sameText(table[at].text, in, length)) {
                // The hit hands out the pooled QString itself, so both hold one shared buffer.
                value = table[at].text;
                ++m_shared;
                return;
            }
        }
    }
    decodeText(in, length, value);
    // Texts that hardly repeat (codes, titles) are judged early, texts with many values to repeat
    // (a few thousand categories) once the pool is full: sharing pays when it shares at least as
    // many texts as it keeps. Looking up unique texts is only work.
    const bool judged = m_kept == firstJudged || m_kept == kept;
    // Example: when 1024 texts are kept, sharing stays on only if at least 128 (1024 / 8) hits
    // were counted; at 16384 kept it needs 16384 hits. Turning off frees the table. A full pool
    // that stays on decodes its misses without keeping them.
    if (judged && m_shared < (m_kept == kept ? m_kept : m_kept / 8)) {
        m_off = true;
        m_slots = QVector<Slot>();
    } else if (m_kept < kept) {
        keep(hash, value);
    }
}

// The table doubles, starting at 64 slots, before it would be more than half full, and stays a
// power of two for the & mask probe. m_kept is reset because the re-inserts count again.
void TextPool::keep(uint hash, const QString& text)
{
    // Open addressing at most half full: a miss ends within a probe or two.
    if (2 * (m_kept + 1) > m_slots.size()) {
        QVector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(qMax(64, old.size() * 2));
        m_kept = 0;
        for (const Slot& slot : qAsConst(old)) {
            if (!slot.text.isNull())
                keep(slot.hash, slot.text);
        }
    }
    Slot* table = m_slots.data();
    const int mask = m_slots.size() - 1;
    int at = int(hash) & mask;
    while (!table[at].text.isNull())
        at = (at + 1) & mask;
    table[at].hash = hash;
    table[at].text = text;
    ++m_kept;
}

BlockReader::BlockReader(QDataStream& stream)
    : m_stream(&stream), m_device(stream.device())
{
    // Uses the size a LoadedDeviceScope recorded when this is its device.
    m_size = m_device == loadedDevice.device ? loadedDevice.size : m_device->size();
    m_blockPos = m_device->pos();
    m_base = m_next = m_end = reinterpret_cast<const uchar*>(m_block.constData());
    // A stream that has already failed passes its status on, so streamOk and the destructor go on
    // reporting it.
    if (!streamOk(stream))
        m_status = stream.status();
}

BlockReader::BlockReader(const char* data, qint64 size)
    : m_size(size)
{
    m_base = m_next = reinterpret_cast<const uchar*>(data);
    // No device, so ensure() never refills and the end of the memory is the end of the data.
    m_end = m_next + size;
}

BlockReader::~BlockReader()
{
    // The device ran ahead by a whole block; seeking to pos() leaves it just after the last value
    // taken.
    if (m_device)
        m_device->seek(pos());
    // Only a failure is copied, so the stream's status never goes back to Ok.
    if (m_stream && m_status != QDataStream::Ok)
        m_stream->setStatus(m_status);
}

bool BlockReader::usable(const QDataStream& stream)
{
    const QIODevice* device = stream.device();
    // The decoding below assumes these settings (big-endian, 8-byte doubles, the Qt_4_8 date
    // layout); any other stream must be read through QDataStream.
    return device && !device->isSequential() && stream.byteOrder() == QDataStream::BigEndian
           && stream.floatingPointPrecision() == QDataStream::DoublePrecision
           && stream.version() == QDataStream::Qt_4_8;
}

void BlockReader::setStatus(QDataStream::Status status)
{
    // The first failure wins, as in QDataStream.
    if (m_status == QDataStream::Ok)
        m_status = status;
}

qint64 BlockReader::pos() const
{
    // m_blockPos is the device offset of m_base, and 0 for memory.
    return m_blockPos + (m_next - m_base);
}

qint64 BlockReader::bytesLeft() const
{
    return qMax<qint64>(0, m_size - pos());
}

bool BlockReader::ensure(qint64 n)
{
    if (m_end - m_next >= n)
        return true;
    // Requests over half the int range are refused as past the end instead of sizing a block for
    // them.
    if (!m_device || n > std::numeric_limits<int>::max() / 2) {
        m_next = m_end;
        setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    // The unread rest moves to the front of the one block, which grows only for a value longer
    // than it, and the block is filled up from the device.
    const qint64 kept = m_end - m_next;
    const qint64 consumed = m_next - m_base;
    // Example: with 10 bytes unread and n = 4 the 64 KB block is kept, the 10 bytes move to its
    // front and up to 65526 more are read; n = 100000 allocates a 100000-byte block.
    const qint64 wanted = qMax(blockBytes, n);
    if (m_block.size() < wanted) {
        QByteArray block(int(wanted), Qt::Uninitialized);
        if (kept > 0)
            std::memcpy(block.data(), m_next, size_t(kept));
        m_block = block;
    } else if (kept > 0) {
        std::memmove(m_block.data(), m_next, size_t(kept));
    }
    char* start = m_block.data();
    const qint64 got = m_device->read(start + kept, m_block.size() - kept);
    // Moving m_blockPos by the bytes consumed keeps pos() the same across the refill.
    m_blockPos += consumed;
    m_base = m_next = reinterpret_cast<const uchar*>(start);
    // A failed read (-1) counts as no bytes.
    m_end = m_next + kept + qMax<qint64>(0, got);
    if (m_end - m_next >= n)
        return true;
    // As QDataStream does: what is there is taken, and the stream is past its end.
    m_next = m_end;
    setStatus(QDataStream::ReadPastEnd);
    return false;
}

// The pointer is good only until the next ensure(), which may move or replace the block.
const uchar* BlockReader::take(int n)
{
    if (!ensure(n))
        return nullptr;
    const uchar* at = m_next;
    m_next += n;
    return at;
}

template <typename T>
void BlockReader::readBigEndian(T& value)
{
    const uchar* p = take(int(sizeof(T)));
    // A short read gives 0, as QDataStream does.
    value = p ? qFromBigEndian<T>(p) : T(0);
}

BlockReader& BlockReader::operator>>(qint8& value)
{
    readBigEndian(value);
    return *this;
}

BlockReader& BlockReader::operator>>(qint32& value)
{
    readBigEndian(value);
    return *this;
}

BlockReader& BlockReader::operator>>(quint32& value)
{
    readBigEndian(value);
    return *this;
}

BlockReader& BlockReader::operator>>(qint64& value)
{
    readBigEndian(value);
    return *this;
}

BlockReader& BlockReader::operator>>(double& value)
{
    quint64 bits = 0;
    readBigEndian(bits);
    // The bits are kept as stored; readDouble() below makes every NaN the same one.
    std::memcpy(&value, &bits, sizeof value);
    return *this;
}

BlockReader& BlockReader::operator>>(QString& value)
{
    readString(value, nullptr);
    return *this;
}

void BlockReader::readText(QString& value, TextPool& pool)
{
    readString(value, &pool);
}

qint64 BlockReader::textBytes(QString* value)
{
    quint32 bytes = 0;
    *this >> bytes;
    if (!streamOk(*this)) {
        if (value)
            value->clear();
        return -1;
    }
    // The same answers as QDataStream's: all ones is a null text, zero an empty one, an odd count
    // is damage (and its bytes stay unread).
    if (bytes == 0xffffffffu) {
        if (value)
            value->clear();
        return -1;
    }
    if (bytes == 0) {
        if (value)
            *value = QString(QLatin1String(""));
        return -1;
    }
    if (bytes & 1) {
        if (value)
            value->clear();
        setStatus(QDataStream::ReadCorruptData);
        return -1;
    }
    // A count beyond the device's end allocates nothing.
    if (qint64(bytes) > bytesLeft() || !ensure(bytes)) {
        if (value)
            value->clear();
        m_next = m_end;
        setStatus(QDataStream::ReadPastEnd);
        return -1;
    }
    // The text's bytes now lie from m_next on; the caller must step m_next past them.
    return bytes;
}

void BlockReader::readString(QString& value, TextPool* pool)
{
    const qint64 bytes = textBytes(&value);
    if (bytes < 0)
        return;
    const int length = int(bytes / 2);
    if (pool)
        pool->take(m_next, length, value);
    else
        decodeText(m_next, length, value);
    m_next += bytes;
}

// Skips a text's bytes without decoding them; null, empty and bad texts have nothing to skip.
void BlockReader::skipText()
{
    const qint64 bytes = textBytes(nullptr);
    if (bytes > 0)
        m_next += bytes;
}

void BlockReader::skip(qint64 n)
{
    if (n < 0 || n > bytesLeft()) {
        m_next = m_end;
        setStatus(QDataStream::ReadPastEnd);
        return;
    }
    // Within the block only m_next moves; memory always ends here, since n is at most bytesLeft.
    if (n <= m_end - m_next) {
        m_next += n;
        return;
    }
    // Beyond the block (only a device has more than the block): the device moves on instead.
    const qint64 to = pos() + n;
    // The block is emptied, so the next read fills it from the new position.
    m_device->seek(to);
    m_blockPos = to;
    m_base = m_next = m_end = reinterpret_cast<const uchar*>(m_block.constData());
}

BlockReader& BlockReader::operator>>(QDateTime& value)
{
    // Qt_4_8's layout: the Julian day (0 for none), the milliseconds of the day and the kind of
    // time, read back as QDataStream does.
    quint32 day = 0;
    quint32 ms = 0;
    qint8 kind = 0;
    *this >> day >> ms >> kind;
    const QDate date = day != 0 ? QDate::fromJulianDay(day) : QDate();
    // A stored millisecond count of a whole day or more gives an invalid time.
    const QTime time = ms < 86400000u ? QTime::fromMSecsSinceStartOfDay(int(ms)) : QTime();
    Qt::TimeSpec zone = Qt::LocalTime;
    switch (kind) {
    case 2:
        zone = Qt::UTC;
        break;
    case 3:
        zone = Qt::OffsetFromUTC;
        break;
    case 4:
        zone = Qt::TimeZone;
        break;
    default:
        break;
    }
    value = QDateTime(date, time, zone, 0);
    return *this;
}

bool streamOk(const BlockReader& s)
{
    return s.status() == QDataStream::Ok;
}

void markDamaged(BlockReader& s)
{
    s.setStatus(QDataStream::ReadCorruptData);
}

int checkedCount(BlockReader& s, qint64 count, qint64 minBytes)
{
    if (!streamOk(s))
        return 0;
    // The same rule as the QDataStream version, measured against this reader's bytesLeft().
    if (count < 0 || count > std::numeric_limits<qint32>::max() || count * qMax<qint64>(1, minBytes) > s.bytesLeft()) {
        markDamaged(s);
        return 0;
    }
    return int(count);
}

int readCount(BlockReader& s, qint64 minBytes)
{
    qint32 n = 0;
    s >> n;
    return checkedCount(s, n, minBytes);
}

void readDouble(BlockReader& s, double& value)
{
    s >> value;
    if (std::isnan(value))
        value = std::numeric_limits<double>::quiet_NaN();
}

} // namespace BoundedStream
