/*
 * Keeps one JSON object as a map from key to entry: each entry owns either a nested QDropboxJson
 * (code 'J') or the raw text of its value on the heap, with a one-letter type code that
 * interpretType() picks from that text. parseString() runs QDropboxJsonReader over the whole text;
 * the reader checks the grammar and fills the map with the top-level object's members as it goes,
 * while arrays stay as raw text that getArray() splits only when asked. The getters turn the raw
 * text into a value when the code matches, or whatever the code when `force` is set. Timestamps
 * are English-named strings, tried by a fixed-position fast path before a general C-locale
 * reading.
 */
#include "qdropboxjson.h"

#include <QLocale>

namespace {
const char* const kEnglishMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const QString kUnknownName = QStringLiteral("<unknown>");
const QString kAnonArrayKey = QStringLiteral("_anonArray");
const QString kTimestampPattern = QStringLiteral("ddd dd MMM yyyy hh:mm:ss");

// The text of a key, shared with the keys read before: the records of a folder listing repeat
// the same dozen keys thousands of times.
QString sharedKey(const QChar* data, int size)
{
    // Linear search over at most 64 keys, one list per thread, so readers on different threads
    // need no lock; once it is full, a new key is still made but not remembered.
    static thread_local QVector<QString> known;
    const QStringView key(data, size);
    for (const QString& k : qAsConst(known))
        if (QStringView(k) == key)
            return k;
    QString made(data, size);
    if (known.size() < 64)
        known.append(made);
    return made;
}
} // namespace

// A reader of the JSON grammar (RFC 8259) over the whole text. It validates every value and
// hands back the raw span of each one; only the members of the objects it fills are stored.
// Recursion goes no deeper than QDropboxJson::kMaxDepth.
class QDropboxJsonReader
{
public:
    // Only a reference to `text` is kept, so the string must outlive the reader; m_data and m_size
    // are cached because every step indexes them.
    explicit QDropboxJsonReader(const QString& text) : m_text(text), m_data(text.constData()), m_size(text.size()) {}

    // Reads a document whose top-level value is an object into target, or an array whose raw
    // text is returned in arrayText. False on any departure from the grammar.
    bool readDocument(QDropboxJson* target, QString* arrayText, bool* isArray)
    {
        skipSpace();
        if (m_pos >= m_size)
            return false;
        // The top level must be an object or an array; a bare string, number or literal fails at
        // 443.
        if (m_data[m_pos] == QLatin1Char('{')) {
            *isArray = false;
            // Members are stored into target as they are read, so on a later failure target holds
            // a partial map that the caller must empty.
            if (!readObjectInto(target, 1))
                return false;
        } else if (m_data[m_pos] == QLatin1Char('[')) {
            *isArray = true;
            const int start = m_pos;
            if (!skipArray(1))
                return false;
            *arrayText = m_text.mid(start, m_pos - start);
        } else {
            return false;
        }
        skipSpace();
        // Anything but whitespace after the value fails the whole document, e.g. `{"a":1} x`.
        return m_pos == m_size;
    }

    // Splits an array's raw text into its elements: strings without their quotes (escapes as
    // written), every other value as its text.
    bool readArrayElements(QStringList* out)
    {
        skipSpace();
        if (m_pos >= m_size || m_data[m_pos] != QLatin1Char('['))
            return false;
        ++m_pos;
        skipSpace();
        if (m_pos < m_size && m_data[m_pos] == QLatin1Char(']')) {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            const int start = m_pos;
            const bool isString = m_pos < m_size && m_data[m_pos] == QLatin1Char('"');
            // Elements sit at depth 2 because the array they are in is level 1. For `[ "a\"b", 3
            // ]` the output is `a\"b` and `3`: the quotes are cut off, the escape stays as
            // written.
            if (!skipValue(2))
                return false;
            if (isString)
                out->append(m_text.mid(start + 1, m_pos - start - 2));
            else
                out->append(m_text.mid(start, m_pos - start));
            skipSpace();
            if (m_pos >= m_size)
                return false;
            if (m_data[m_pos] == QLatin1Char(',')) {
                ++m_pos;
                continue;
            }
            if (m_data[m_pos] == QLatin1Char(']')) {
                ++m_pos;
                return true;
            }
            // Any character other than ',' or ']' after an element, e.g. `[1 2]`, fails the split.
            return false;
        }
    }

private:
    void skipSpace()
    {
        while (m_pos < m_size) {
            const ushort c = m_data[m_pos].unicode();
            // Only the four whitespace characters of the grammar are skipped; other Unicode spaces
            // fail at the next check.
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    bool expect(char c)
    {
        if (m_pos < m_size && m_data[m_pos] == QLatin1Char(c)) {
            ++m_pos;
            return true;
        }
        return false;
    }

    static bool isHex(ushort c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool skipString()
    {
        if (!expect('"'))
            return false;
        while (m_pos < m_size) {
            const ushort c = m_data[m_pos].unicode();
            ++m_pos;
            if (c == '"')
                return true;
            // Raw control characters below 0x20 must be escaped inside a string, so a literal
            // newline or tab fails.
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (m_pos >= m_size)
                return false;
            const ushort e = m_data[m_pos].unicode();
            ++m_pos;
            switch (e) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                break;
            case 'u':
                if (m_size - m_pos < 4)
                    return false;
                for (int i = 0; i < 4; ++i)
                    if (!isHex(m_data[m_pos + i].unicode()))
                        return false;
                m_pos += 4;
                break;
            default:
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool digit() const { return m_pos < m_size && m_data[m_pos] >= QLatin1Char('0') && m_data[m_pos] <= QLatin1Char('9'); }

    bool skipNumber()
    {
        // The minus is optional, but at least one digit must follow, so "-" alone fails.
        expect('-');
        if (!digit())
            return false;
        // A leading zero takes no more digits: in "012" only the 0 is read, and the following 1
        // fails where the caller expects ',' or a closing bracket.
        if (m_data[m_pos] == QLatin1Char('0'))
            ++m_pos;
        else
            while (digit())
                ++m_pos;
        if (expect('.')) {
            // A fraction needs a digit after the point, so "1." fails; the exponent's sign is
            // optional but its digits are not.
            if (!digit())
                return false;
            while (digit())
                ++m_pos;
        }
        if (m_pos < m_size && (m_data[m_pos] == QLatin1Char('e') || m_data[m_pos] == QLatin1Char('E'))) {
            ++m_pos;
            if (!expect('+'))
                expect('-');
            if (!digit())
                return false;
            while (digit())
                ++m_pos;
        }
        return true;
    }

    bool skipLiteral(const char* word)
    {
        // Only the word itself is matched; in "truex" the caller fails on the x.
        for (const char* p = word; *p; ++p)
            if (!expect(*p))
                return false;
        return true;
    }

    // depth: the nesting level that an object or array starting here would have.
    bool skipValue(int depth)
    {
        if (m_pos >= m_size)
            return false;
        const ushort c = m_data[m_pos].unicode();
        switch (c) {
        case '"': return skipString();
        case '{': return readObjectInto(nullptr, depth);
        case '[': return skipArray(depth);
        case 't': return skipLiteral("true");
        case 'f': return skipLiteral("false");
        case 'n': return skipLiteral("null");
        // Every other character is tried as a number, which fails unless it is a digit or '-'.
        default: return skipNumber();
        }
    }

    bool skipArray(int depth)
    {
        // Nesting deeper than kMaxDepth fails instead of recursing further.
        if (depth > QDropboxJson::kMaxDepth || !expect('['))
            return false;
        skipSpace();
        if (expect(']'))
            return true;
        for (;;) {
            skipSpace();
            if (!skipValue(depth + 1))
                return false;
            skipSpace();
            if (expect(']'))
                return true;
            if (!expect(','))
                return false;
        }
    }

    // Reads an object; with a target, its members are stored there (a repeated key keeps the
    // later value), otherwise it is only checked.
    bool readObjectInto(QDropboxJson* target, int depth)
    {
        if (depth > QDropboxJson::kMaxDepth || !expect('{'))
            return false;
        skipSpace();
        if (expect('}'))
            return true;
        for (;;) {
            skipSpace();
            const int keyStart = m_pos;
            if (!skipString())
                return false;
            const int keyEnd = m_pos;
            skipSpace();
            if (!expect(':'))
                return false;
            skipSpace();
            // Nested objects of a stored object become owned QDropboxJson entries marked valid;
            // objects inside arrays are only checked and remain part of the array's raw text.
            if (target && m_pos < m_size && m_data[m_pos] == QLatin1Char('{')) {
                auto* nested = new QDropboxJson;
                nested->valid = true;
                // A nested object that fails is deleted here, since it is not yet in target's map
                // to be emptied.
                if (!readObjectInto(nested, depth + 1)) {
                    delete nested;
                    return false;
                }
                // The key's span includes its quotes, so one character is cut from each end;
                // escapes in the key stay as written.
                const QString key = sharedKey(m_data + keyStart + 1, keyEnd - keyStart - 2);
                qdropboxjson_entry& entry = target->entries[key];
                // A repeated key frees what the earlier value owned before the later one replaces
                // it, so nothing leaks and the later value wins.
                QDropboxJson::releaseEntry(entry);
                entry.code = 'J';
                entry.value.json = nested;
            } else {
                const int valueStart = m_pos;
                if (!skipValue(depth + 1))
                    return false;
                if (target) {
                    const QString key = sharedKey(m_data + keyStart + 1, keyEnd - keyStart - 2);
                    const QString raw = m_text.mid(valueStart, m_pos - valueStart);
                    qdropboxjson_entry& entry = target->entries[key];
                    QDropboxJson::releaseEntry(entry);
                    // The code comes from the raw text, e.g. `"x"` gives 'S', `12` gives 'N',
                    // `[1]` gives 'A'.
                    entry.code = QDropboxJson::interpretType(raw);
                    entry.value.value = new QString(raw);
                }
            }
            skipSpace();
            if (expect('}'))
                return true;
            if (!expect(','))
                return false;
        }
    }

    const QString& m_text;
    const QChar* m_data;
    int m_size;
    int m_pos = 0;
};

QDropboxJson::QDropboxJson(QObject* parent) : QObject(parent) {}

QDropboxJson::QDropboxJson(const QString& text, QObject* parent) : QObject(parent)
{
    parseString(text);
}

// The copy gets the other's parent and deep copies of its entries.
QDropboxJson::QDropboxJson(const QDropboxJson& other) : QObject(other.parent())
{
    copyEntriesFrom(other);
}

QDropboxJson::~QDropboxJson()
{
    emptyList();
}

QDropboxJson& QDropboxJson::operator=(const QDropboxJson& other)
{
    if (this != &other)
        copyEntriesFrom(other);
    return *this;
}

void QDropboxJson::copyEntriesFrom(const QDropboxJson& other)
{
    // Owned entries are freed first, so assigning over a filled object does not leak.
    emptyList();
    // The text of an object without entries is empty, which reads as no object at all; an
    // anonymous array comes back as an object holding it.
    valid = other.valid && !other.entries.isEmpty();
    anonymousArray = false;
    if (!valid)
        return;
    for (auto it = other.entries.constBegin(); it != other.entries.constEnd(); ++it) {
        qdropboxjson_entry entry;
        entry.code = it.value().code;
        if (entry.code == 'J') {
            // An empty nested object is written as "{}" and reads back valid and empty.
            auto* nested = new QDropboxJson;
            nested->copyEntriesFrom(*it.value().value.json);
            nested->valid = true;
            entry.value.json = nested;
        } else {
            entry.value.value = new QString(*it.value().value.value);
        }
        // The end hint fits keys that arrive one after another in other's order.
        entries.insert(entries.constEnd(), it.key(), entry);
    }
}

void QDropboxJson::releaseEntry(qdropboxjson_entry& entry)
{
    // The code tells which pointer the entry owns; callers then set a new code and value.
    if (entry.code == 'J')
        delete entry.value.json;
    else
        delete entry.value.value;
    entry.value.value = nullptr;
}

void QDropboxJson::emptyList()
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        releaseEntry(it.value());
    entries.clear();
}

void QDropboxJson::clear()
{
    emptyList();
}

void QDropboxJson::_init()
{
    // Only the flags are reset; the entries are left as they are.
    valid = false;
    anonymousArray = false;
}

void QDropboxJson::parseString(const QString& text)
{
    emptyList();
    valid = false;
    // Text longer than kMaxTextLength leaves the object invalid and empty without being read.
    if (text.size() > kMaxTextLength)
        return;
    QDropboxJsonReader reader(text);
    QString arrayText;
    bool isArray = false;
    if (!reader.readDocument(this, &arrayText, &isArray)) {
        // Drops the members stored before the reader failed, so an invalid object never holds a
        // partial map.
        emptyList();
        return;
    }
    valid = true;
    if (isArray) {
        anonymousArray = true;
        // A top-level array is kept as one 'A' entry under a fixed key, where getArray() without a
        // key finds it.
        setText(kAnonArrayKey, arrayText, 'A');
    }
}

QString QDropboxJson::strContent() const
{
    // An object without entries gives an empty string, not "{}".
    if (entries.isEmpty())
        return QString();
    QString out = QStringLiteral("{");
    bool first = true;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        // The key and the raw value are written as stored, so string values keep their quotes and
        // escapes; e.g. entries path `"/a"` and bytes `12` come out as `{"bytes": 12, "path":
        // "/a"}`, in the order the map holds them.
        out += QLatin1Char('"') + it.key() + QLatin1String("\": ");
        if (it.value().code == 'J') {
            // An empty nested object has no text form of its own; "{}" keeps its copies readable.
            const QString nested = it.value().value.json->strContent();
            out += nested.isEmpty() ? QStringLiteral("{}") : nested;
        } else {
            out += *it.value().value.value;
        }
    }
    out += QLatin1Char('}');
    return out;
}

QDropboxJson::ValueKind QDropboxJson::type(const QString& key) const
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return UnknownKind;
    switch (it.value().code) {
    case 'N': return IntKind;
    case 'S': return StringKind;
    case 'J': return JsonKind;
    case 'A': return ArrayKind;
    case 'F': return DoubleKind;
    case 'B': return BoolKind;
    case 'U': return UIntKind;
    default: return UnknownKind;
    }
}

// Returns 0 when equal and 1 otherwise; there is no ordering. Raw texts are compared as written,
// so 1.0 and 1 differ.
int QDropboxJson::compare(const QDropboxJson& other) const
{
    if (entries.size() != other.entries.size())
        return 1;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const auto o = other.entries.constFind(it.key());
        if (o == other.entries.constEnd() || o.value().code != it.value().code)
            return 1;
        if (it.value().code == 'J') {
            if (it.value().value.json->compare(*o.value().value.json) != 0)
                return 1;
        } else if (*it.value().value.value != *o.value().value.value) {
            return 1;
        }
    }
    return 0;
}

char QDropboxJson::interpretType(const QString& text)
{
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return 'S';
    bool ok = false;
    text.toInt(&ok, 10);
    if (ok)
        return 'N';
    text.toUInt(&ok, 10);
    if (ok)
        return 'U';
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return 'B';
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return 'A';
    text.toDouble(&ok);
    if (ok)
        return 'F';
    return '?';
}

const QString* QDropboxJson::rawText(const QString& key, char code, bool force) const
{
    const auto it = entries.constFind(key);
    // Nested objects never have raw text; they are reached through getJson().
    if (it == entries.constEnd() || it.value().code == 'J')
        return nullptr;
    // With force the code is ignored, e.g. getUInt(key, true) on an 'F' entry "5000000000" reads
    // 5000000000.
    if (it.value().code != code && !force)
        return nullptr;
    return it.value().value.value;
}

qint64 QDropboxJson::getInt(const QString& key, bool force) const
{
    const QString* raw = rawText(key, 'N', force);
    // The text is read as an int, so a forced read of a value beyond int's range gives 0.
    return raw ? qint64(raw->toInt(nullptr, 10)) : 0;
}

quint64 QDropboxJson::getUInt(const QString& key, bool force) const
{
    const QString* raw = rawText(key, 'U', force);
    return raw ? raw->toULongLong(nullptr, 10) : 0;
}

double QDropboxJson::getDouble(const QString& key, bool force) const
{
    const QString* raw = rawText(key, 'F', force);
    return raw ? raw->toDouble() : 0.0;
}

QString QDropboxJson::getString(const QString& key, bool force) const
{
    const QString* raw = rawText(key, 'S', force);
    if (!raw || raw->size() < 2)
        return QString();
    // Only the two outer characters are removed; escapes stay as written, e.g. raw `"a\/b"` gives
    // `a\/b`.
    return raw->mid(1, raw->size() - 2);
}

bool QDropboxJson::getBool(const QString& key, bool force) const
{
    const QString* raw = rawText(key, 'B', force);
    // Any text other than "false" reads as true, which matters only with force.
    return raw ? *raw != QLatin1String("false") : false;
}

QDateTime QDropboxJson::getTimestamp(const QString& key, bool force) const
{
    const QString* raw = rawText(key, 'S', force);
    if (!raw)
        return QDateTime();
    const QDateTime plain = plainTimestamp(*raw);
    if (plain.isValid())
        return plain;
    // The general reading takes fixed positions: for `"Wed, 27 Apr 2011 22:18:51 +0000"` it builds
    // "Wed 27 Apr 2011 22:18:51"; the offset is not read. A name it does not know becomes
    // "<unknown>" and the result is invalid.
    const QString day = translateDay(raw->mid(1, 3));
    const QString month = translateMonth(raw->mid(9, 3));
    const QString text = QStringLiteral("%1 %2 %3 %4").arg(day, raw->mid(6, 2), month, raw->mid(13, 13));
    // The C locale's names are the English ones, whatever the user's language is.
    return QLocale::c().toDateTime(text, kTimestampPattern);
}

namespace {

// The number of `count` ASCII digits at `at`, or -1.
int digitsAt(const QString& text, int at, int count)
{
    // Callers make sure that `at + count` is within the text; at() is not bounds-checked here.
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

int nameIndex(const QString& text, int at, const char* const* names, int count)
{
    // Past the end the reference is shorter than three characters and matches no name.
    const QStringRef name = text.midRef(at, 3);
    for (int i = 0; i < count; ++i)
        if (name == QLatin1String(names[i]))
            return i;
    return -1;
}

} // namespace

QDateTime QDropboxJson::plainTimestamp(const QString& raw)
{
    // "\"Wed, 27 Apr 2011 22:18:51 +0000\"": read where the general reading looks, for the
    // common case of a well-formed stamp. Anything else, even a weekday that is not the date's,
    // is left to the general reading (an invalid result).
    if (raw.size() < 26 || raw.at(17) != QLatin1Char(' ') || raw.at(20) != QLatin1Char(':')
        || raw.at(23) != QLatin1Char(':'))
        return QDateTime();
    // Index 0 is Monday, matching dayOfWeek() 1 after the +1 at 956.
    const int weekday = nameIndex(raw, 1, kEnglishDays, 7);
    const int day = digitsAt(raw, 6, 2);
    const int month = nameIndex(raw, 9, kEnglishMonths, 12);
    const int year = digitsAt(raw, 13, 4);
    const int hour = digitsAt(raw, 18, 2);
    const int minute = digitsAt(raw, 21, 2);
    const int second = digitsAt(raw, 24, 2);
    if (weekday < 0 || day < 0 || month < 0 || year < 0 || hour < 0 || minute < 0 || second < 0)
        return QDateTime();
    // QDate rejects dates such as 31 Feb, which then go to the general reading.
    const QDate date(year, month + 1, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid() || date.dayOfWeek() != weekday + 1)
        return QDateTime();
    // Built in local time, as the general reading also yields.
    const QDateTime stamp(date, time);
    // A local time the clock skips (summer time) is left to the general reading as well.
    if (!stamp.isValid() || stamp.date() != date || stamp.time() != time)
        return QDateTime();
    return stamp;
}

QStringList QDropboxJson::getArray(const QString& key, bool force) const
{
    // Only an 'A' entry is split unless forced; elements come back as readArrayElements gives
    // them, and malformed text gives an empty list.
    const QString* raw = rawText(key, 'A', force);
    if (!raw)
        return QStringList();
    QStringList out;
    QDropboxJsonReader reader(*raw);
    if (!reader.readArrayElements(&out))
        return QStringList();
    return out;
}

QStringList QDropboxJson::getArray() const
{
    // Only an object parsed from a top-level array answers here; a copy of one does not, as
    // copyEntriesFrom clears the flag.
    if (!anonymousArray)
        return QStringList();
    return getArray(kAnonArrayKey, false);
}

QDropboxJson* QDropboxJson::getJson(const QString& key) const
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd() || it.value().code != 'J')
        return nullptr;
    // The nested object stays owned by this one and is freed when its entry is replaced or
    // emptied.
    return it.value().value.json;
}

void QDropboxJson::setText(const QString& key, const QString& text, char code)
{
    auto it = entries.find(key);
    if (it == entries.end()) {
        qdropboxjson_entry entry;
        entry.code = code;
        entry.value.value = new QString(text);
        entries.insert(key, entry);
    } else if (it.value().code == 'J') {
        // A nested object gives way to the text: the entry then has the setter's code.
        releaseEntry(it.value());
        // The text takes the setter's code only here and on insertion; an existing text entry
        // keeps its old code, so setInt on a key holding a string leaves it 'S'.
        it.value().code = code;
        it.value().value.value = new QString(text);
    } else {
        *it.value().value.value = text;
    }
}

void QDropboxJson::setInt(const QString& key, qint64 v)
{
    setText(key, QString::number(v), 'N');
}

void QDropboxJson::setUInt(const QString& key, quint64 v)
{
    setText(key, QString::number(v), 'U');
}

void QDropboxJson::setDouble(const QString& key, double v)
{
    // Six significant digits: 3.14159265 is stored as "3.14159" and 1234567.0 as "1.23457e+06".
    setText(key, QString::number(v, 'g', 6), 'F');
}

void QDropboxJson::setBool(const QString& key, bool v)
{
    setText(key, v ? QStringLiteral("true") : QStringLiteral("false"), 'B');
}

void QDropboxJson::setString(const QString& key, const QString& s)
{
    setText(key, s, 'S');
}

void QDropboxJson::setTimestamp(const QString& key, const QDateTime& t)
{
    const QDate d = t.date();
    // Day names and month names are English, and the day is not zero-padded: 7 April 2011 at
    // 22:18:51 gives "Thu 7 Apr 2011 22:18:51".
    const QString text = QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(translateDay(d.dayOfWeek()))
                             .arg(d.day())
                             .arg(translateMonth(d.month()))
                             .arg(d.year())
                             .arg(QLocale::c().toString(t.time(), QStringLiteral("hh:mm:ss")));
    setText(key, text, 'S');
}

void QDropboxJson::setJson(const QString& key, const QDropboxJson& j)
{
    auto it = entries.find(key);
    // An existing nested object is overwritten in place through operator=, which copies j's
    // entries.
    if (it != entries.end() && it.value().code == 'J') {
        *it.value().value.json = j;
        return;
    }
    auto* nested = new QDropboxJson;
    // The copy goes through j's text, so an empty j yields an invalid, empty nested object.
    nested->parseString(j.strContent());
    if (it == entries.end()) {
        qdropboxjson_entry entry;
        entry.code = 'J';
        entry.value.json = nested;
        entries.insert(key, entry);
    } else {
        releaseEntry(it.value());
        it.value().code = 'J';
        it.value().value.json = nested;
    }
}

QString QDropboxJson::translateMonth(const QString& name)
{
    // The C locale's short names are the English ones, so a known name comes back unchanged.
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(kEnglishMonths[i]))
            return QLocale::c().monthName(i + 1, QLocale::ShortFormat);
    return kUnknownName;
}

QString QDropboxJson::translateDay(const QString& name)
{
    for (int i = 0; i < 7; ++i)
        if (name == QLatin1String(kEnglishDays[i]))
            return QLocale::c().dayName(i + 1, QLocale::ShortFormat);
    return kUnknownName;
}

QString QDropboxJson::translateMonth(int month)
{
    // Months are 1 to 12 and days 1 to 7 as QDate numbers them; anything else gives "<unknown>".
    if (month < 1 || month > 12)
        return kUnknownName;
    return QString::fromLatin1(kEnglishMonths[month - 1]);
}

QString QDropboxJson::translateDay(int day)
{
    if (day < 1 || day > 7)
        return kUnknownName;
    return QString::fromLatin1(kEnglishDays[day - 1]);
}
