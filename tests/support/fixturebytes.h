#pragma once

// Writes bytes as a Qt 4.8 data stream lays them out, field by field, without going through the
// program's writers: fixtures of the program's file formats are built from these.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstring>

namespace Fixture {

// Big-endian primitives as a Qt 4.8 data stream lays them out.
class Bytes
{
public:
    QByteArray data;

    Bytes& i8(int v)
    {
        data.append(char(v & 0xFF));
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.append(char((v >> shift) & 0xFF));
        return *this;
    }
    Bytes& i32(qint32 v) { return u32(quint32(v)); }
    Bytes& i64(qint64 v)
    {
        u32(quint32(quint64(v) >> 32));
        return u32(quint32(quint64(v) & 0xFFFFFFFFu));
    }
    Bytes& f64(double v)
    {
        qint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return i64(bits);
    }
    Bytes& boolean(bool v) { return i8(v ? 1 : 0); }
    Bytes& str(const QString& s)
    {
        if (s.isNull())
            return u32(0xFFFFFFFFu);
        u32(quint32(s.size() * 2));
        for (const QChar c : s) {
            data.append(char(c.unicode() >> 8));
            data.append(char(c.unicode() & 0xFF));
        }
        return *this;
    }
    Bytes& bytes(const QByteArray& b)
    {
        if (b.isNull())
            return u32(0xFFFFFFFFu);
        u32(quint32(b.size()));
        data.append(b);
        return *this;
    }
    Bytes& strings(const QStringList& list)
    {
        u32(quint32(list.size()));
        for (const QString& s : list)
            str(s);
        return *this;
    }
    // Greatest key first, as Qt writes maps.
    Bytes& map(const QMap<QString, QString>& m)
    {
        u32(quint32(m.size()));
        for (auto it = m.constEnd(); it != m.constBegin();) {
            --it;
            str(it.key());
            str(it.value());
        }
        return *this;
    }
    Bytes& size(const QSize& s) { return i32(s.width()).i32(s.height()); }
    Bytes& nullImage() { return i32(0); }
    Bytes& nullIcon() { return u32(0xFFFFFFFFu); }
    // Julian day, milliseconds since midnight, and the UTC marker 2; a null time as Qt writes it.
    Bytes& utc(const QDateTime& t)
    {
        if (!t.isValid())
            return u32(0).u32(0xFFFFFFFFu).i8(-1);
        const QDateTime u = t.toUTC();
        u32(quint32(u.date().toJulianDay()));
        u32(quint32(u.time().msecsSinceStartOfDay()));
        return i8(2);
    }
    Bytes& magic()
    {
        u32(21);
        data.append("DumarovistelleFile->", 20);
        data.append('\0');
        return *this;
    }
};

} // namespace Fixture
