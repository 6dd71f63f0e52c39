#pragma once

// Bounded reading of data streams from files and other outside sources. Every count is checked
// against the bytes the stream can still deliver before anything is allocated or looped over,
// pictures are decoded only after their size was checked, and the first error marks the stream
// so that every reader further up stops at the same place.

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QString>
#include <QVector>

class QIODevice;

namespace BoundedStream {

bool streamOk(const QDataStream& s);
// Marks the stream as damaged.
void markDamaged(QDataStream& s);

// While one of these lives, the size of the device is taken once instead of asking the file
// system for every count that is checked.
class LoadedDeviceScope
{
public:
    explicit LoadedDeviceScope(QIODevice* device);
    ~LoadedDeviceScope();
    LoadedDeviceScope(const LoadedDeviceScope&) = delete;
    LoadedDeviceScope& operator=(const LoadedDeviceScope&) = delete;

private:
    const QIODevice* m_savedDevice;
    qint64 m_savedSize;
};

// Bytes the stream can still deliver (a large number for sequential devices, whose reads
// failing at the end of the data are the only bound).
qint64 bytesLeft(const QDataStream& s);

// A count of elements that each take at least minBytes in the stream. A count that the rest of
// the stream cannot hold marks it damaged and gives 0. Elements that may be empty still count
// one byte each.
int checkedCount(QDataStream& s, qint64 count, qint64 minBytes);
// A signed 32-bit count as the program writes it.
int readCount(QDataStream& s, qint64 minBytes);
// An unsigned 32-bit count as Qt's container writers put it.
int readQtCount(QDataStream& s, qint64 minBytes);

// A list of texts or byte arrays written by Qt's container writer, read element by element:
// Qt's own reader reserves the stored count before reading anything.
template <typename List>
void readList(QDataStream& s, List& out)
{
    out.clear();
    const int n = readQtCount(s, 4);
    for (int i = 0; i < n && streamOk(s); ++i) {
        typename List::value_type element;
        s >> element;
        out.append(element);
    }
}

void readStringMap(QDataStream& s, QMap<QString, QString>& out);

// Qt's picture encoding in a data stream: a 32-bit flag, 0 for a null picture, else a PNG. With
// maxSide above 0 the PNG header is read first: a side above maxSide, or more pixels than are
// left in *budget, marks the stream damaged before anything is decoded; the budget is spent.
void readImage(QDataStream& s, QImage& out, int maxSide = 0, qint64* budget = nullptr);

// Any NaN read becomes the one quiet NaN (the script engine takes other NaN patterns for
// pointers).
void readDouble(QDataStream& s, double& value);

// Equal short texts read through one pool share one copy, as Qt's texts can: a large collection
// repeats its categories, places and names in item after item, and one copy of each instead of
// one per item took a sixth less memory for a test collection, at about a tenth more time to read
// its items. A pool whose texts hardly ever repeat stops keeping them, so that a field of unique
// codes costs little more than a plain read.
class TextPool
{
public:
    TextPool() = default;

    // Gives `value` the text of `length` big-endian UTF-16 code units at `in`.
    void take(const uchar* in, int length, QString& value);

    // Longer texts are seldom repeated and are read as they are.
    static constexpr int longestShared = 48;
    // Texts kept when the pool judges whether sharing pays; it keeps no more than the second.
    static constexpr int firstJudged = 1024;
    static constexpr int kept = 16384;

private:
    struct Slot {
        uint hash = 0;
        QString text; // null: free
    };
    void keep(uint hash, const QString& text);

    QVector<Slot> m_slots;
    int m_kept = 0;
    int m_shared = 0;
    bool m_off = false;
};

// Reads the values of a stream as its QDataStream (Qt_4_8, big-endian) would, from blocks of
// 64 KB taken from its device: a value then costs a few loads from memory instead of a pass
// through the device's buffering, which took most of the time of reading a large collection's
// items. For devices that can seek; made at the stream's position, it leaves the device just
// after what it read and passes a failure on to the stream. Nothing else may read the stream or
// its device while one lives.
class BlockReader
{
public:
    explicit BlockReader(QDataStream& stream);
    // Over `size` bytes in memory, which outlive it: their end is the end of the data.
    BlockReader(const char* data, qint64 size);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    static bool usable(const QDataStream& stream);

    QDataStream::Status status() const { return m_status; }
    void setStatus(QDataStream::Status status);
    qint64 bytesLeft() const;
    // Offset from where the reader started (on its device, the device's position).
    qint64 pos() const;

    BlockReader& operator>>(qint8& value);
    BlockReader& operator>>(qint32& value);
    BlockReader& operator>>(quint32& value);
    BlockReader& operator>>(qint64& value);
    BlockReader& operator>>(double& value);
    BlockReader& operator>>(QString& value);
    BlockReader& operator>>(QDateTime& value);
    // As >> for a text, sharing it with an equal one read through the same pool.
    void readText(QString& value, TextPool& pool);
    // Past n bytes, or past a text, checked as reading them would be, without keeping them.
    void skip(qint64 n);
    void skipText();

private:
    void readString(QString& value, TextPool* pool);
    // At least n bytes from `m_next` on; false (and the stream past its end) when the device has
    // fewer.
    bool ensure(qint64 n);
    const uchar* take(int n);
    template <typename T>
    void readBigEndian(T& value);

    // Text length in bytes after its count; -1 when there is nothing to read (null, empty or bad).
    qint64 textBytes(QString* value);

    QDataStream* m_stream = nullptr;
    QIODevice* m_device = nullptr;
    qint64 m_size = 0;      // of the device or the memory
    qint64 m_blockPos = 0;  // position of m_base
    QByteArray m_block;
    const uchar* m_base = nullptr; // m_block's first byte, or the memory read
    const uchar* m_next = nullptr;
    const uchar* m_end = nullptr;
    QDataStream::Status m_status = QDataStream::Ok;
};

bool streamOk(const BlockReader& s);
void markDamaged(BlockReader& s);
int checkedCount(BlockReader& s, qint64 count, qint64 minBytes);
int readCount(BlockReader& s, qint64 minBytes);
void readDouble(BlockReader& s, double& value);

} // namespace BoundedStream
