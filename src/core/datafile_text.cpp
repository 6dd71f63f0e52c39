#include "datafile.h"

#include "appstyle.h"

#include <QFontMetrics>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace {

const QChar blackStar(0x2605);
const int maxRatingStars = 100;

QString moneyText(const CDataFile::sDocSettings& format, double value, const int* intValue)
{
    QString text;
    if (format.currencyPosition == 1)
        text += format.currencySymbol;
    if (format.numberFormat == 1)
        text += QString::number(value, 'f', 2);
    else if (intValue)
        text += QString::number(*intValue);
    else
        text += QString::number(value, 'g', 6);
    if (format.currencyPosition == 2)
        text += format.currencySymbol;
    return text;
}

QString reorderedAuthor(const QString& name)
{
    const QStringList words = name.simplified().split(QLatin1Char(' '));
    if (words.size() < 2)
        return name;
    if (words.size() == 2)
        return words[1] + QLatin1Char(' ') + words[0];
    return words[2] + QLatin1Char(' ') + words[0] + QLatin1Char(' ') + words[1];
}

QString datePart(int number, int width)
{
    if (number == 0)
        return QStringLiteral("-");
    QString text = QString::number(qAbs(qint64(number))).rightJustified(width, QLatin1Char('0'));
    if (number < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

QString CDataFile::fieldToText(slinedata* item, int fieldIndex, bool formatted)
{
    QString text;
    if (!item || fieldIndex < 0 || fieldIndex >= doc.fields.size() || fieldIndex >= item->values.size())
        return text;
    const sdtype& field = doc.fields.at(fieldIndex);
    const void* value = item->values.at(fieldIndex);
    if (!value)
        return text;
    const bool money = formatted && (field.flags & 1);

    switch (field.type) {
    case ET_NUMBER: {
        const double v = *static_cast<const double*>(value);
        text = money ? moneyText(doc.format, v, nullptr) : QString::number(v, 'g', 6);
        break;
    }
    case ET_INTEGER: {
        const int v = *static_cast<const int*>(value);
        text = money ? moneyText(doc.format, double(v), &v) : QString::number(v);
        break;
    }
    case ET_DATE: {
        const int v = *static_cast<const int*>(value);
        const QDate date(v >> 16, (v >> 8) & 0xff, v & 0xff);
        if (date.isValid())
            text = date.toString(doc.format.dateFormat);
        break;
    }
    case ET_STRING:
    case ET_TEXT:
    case ET_CATEGORY:
    case ET_FIXEDCATEGORY:
        text = *static_cast<const QString*>(value);
        break;
    case ET_TAGS: {
        const SDTCategorySet* tags = static_cast<const SDTCategorySet*>(value);
        for (int index : tags->values) {
            if (index >= 0 && index < field.values.size())
                text += field.values[index] + QStringLiteral("; ");
        }
        break;
    }
    case ET_RATING: {
        // Ratings are a handful of stars; a forged file may hold any int, which would not even
        // fit in a text.
        const int v = qMin(*static_cast<const int*>(value), maxRatingStars);
        if (v > 0)
            text = QString(v, blackStar);
        break;
    }
    case ET_AUTHORS: {
        const bool reorder = doc.options.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
        const QStringList& names = static_cast<const SDTStringList*>(value)->values;
        QStringList shown;
        shown.reserve(names.size());
        for (const QString& name : names)
            shown.append(reorder ? reorderedAuthor(name) : name);
        text = shown.join(QStringLiteral("; ")).simplified();
        break;
    }
    case ET_FORMULA: {
        const SDTFormula* formula = static_cast<const SDTFormula*>(value);
        if (showsTextResult(field))
            text = formula->textResult;
        else
            text = money ? moneyText(doc.format, formula->result, nullptr) : QString::number(formula->result, 'g', 6);
        break;
    }
    case ET_LOCATION: {
        const SDTLocation* loc = static_cast<const SDTLocation*>(value);
        text = QString::number(loc->latitude, 'g', 6) + QStringLiteral("; ") + QString::number(loc->longitude, 'g', 6);
        break;
    }
    case ET_TIME: {
        const int v = *static_cast<const int*>(value);
        const QTime time(v >> 16, (v >> 8) & 0xff, v & 0xff);
        if (time.isValid())
            text = time.toString(QStringLiteral("HH:mm"));
        break;
    }
    default:
        break;
    }
    return text;
}

QString CDataFile::dateToString(int year, int month, int day, QString pattern)
{
    QStringList parts = pattern.toUpper().split(QLatin1Char('/'));
    if (parts.size() != 3)
        parts = QStringList{QStringLiteral("YYYY"), QStringLiteral("MM"), QStringLiteral("DD")};

    QString text;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.size() != 2 && part.size() != 4)
            continue;
        if (i > 0)
            text += QLatin1Char('/');
        if (part == QLatin1String("YYYY"))
            text += datePart(year, 4);
        else if (part == QLatin1String("MM"))
            text += datePart(month, 2);
        else if (part == QLatin1String("DD"))
            text += datePart(day, 2);
    }
    return text;
}

QString CDataFile::packedDateText(int packed, const QString& pattern)
{
    if (packed == noDate)
        return QString();
    return dateToString(packed >> 16, (packed >> 8) & 0xff, packed & 0xff, pattern);
}

int CDataFile::dateColumnWidth(const QString& pattern, double scale)
{
    const QFontMetrics metrics(CAppStyle::gridFont(scale));
    // Every digit is tried in every place, so the widest date of the font is measured whatever the
    // format puts first.
    int widest = 0;
    for (int digit = 0; digit <= 9; ++digit) {
        const int repeated = digit * 1111;
        const QString text = dateToString(repeated, digit * 11, digit * 11, pattern);
        widest = qMax(widest, metrics.horizontalAdvance(text));
    }
    // The cell draws its text 5 pixels narrower than the column; a few more keep it off the edge.
    return widest + 5 + 6;
}

float CDataFile::toNumber(QString text)
{
    return toNumber(text, QLocale::system());
}

float CDataFile::toNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    float number = locale.toFloat(text, &ok);
    if (ok)
        return number;

    static const QRegularExpression anyNumber(QStringLiteral("[\\d]+(?:[,|.|`|'| ]?[\\d]+)*"));
    const QRegularExpressionMatch found = anyNumber.match(text);
    if (!found.hasMatch())
        return 0;
    QString numberText = found.captured(0);

    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    // Escaped so that a locale whose separators are special in a character class cannot break the
    // pattern; ordinary separators match the same either way.
    const QRegularExpression localNumber(QStringLiteral("[\\d]+(?:[") + QRegularExpression::escape(group)
                                         + QStringLiteral("]?[\\d]+)*(?:[") + QRegularExpression::escape(point)
                                         + QStringLiteral("]?[\\d]+)?"));
    const QRegularExpressionMatch local = localNumber.match(numberText);
    if (local.hasMatch() && local.capturedStart(0) == 0 && local.capturedLength(0) == numberText.size()) {
        number = locale.toFloat(numberText, &ok);
        if (ok)
            return number;
    }

    QVector<int> positions;
    for (int i = 0; i < numberText.size(); ++i) {
        if (!numberText[i].isDigit())
            positions.append(i);
    }
    if (positions.isEmpty())
        return 0;

    const QChar first = numberText[positions.first()];
    const QChar last = numberText[positions.last()];
    for (int i = 1; i < positions.size() - 1; ++i) {
        if (numberText[positions[i]] != first)
            return 0;
    }

    const int length = numberText.size();
    if (positions.size() == 1) {
        const int pos = positions.first();
        numberText.replace(pos, 1, pos == length - 4 ? group : point);
    } else if (last == first) {
        if (positions.last() != length - 4)
            return 0;
        for (int i = positions.size() - 1; i >= 0; --i)
            numberText.replace(positions[i], 1, group);
    } else {
        const int lastFirst = positions[positions.size() - 2];
        if (positions.last() == lastFirst + 4) {
            // Work from the end so that separators longer than one character do not shift positions.
            numberText.replace(positions.last(), 1, point);
            for (int i = positions.size() - 2; i >= 0; --i)
                numberText.replace(positions[i], 1, group);
        }
    }
    number = locale.toFloat(numberText, &ok);
    return ok ? number : 0;
}

QString CDataFile::utf16ToString(QString text)
{
    // Replacing in place moves the rest of the text for every escape, which took minutes on a
    // large web answer. One pass gives the same result: the finished part never holds an escape,
    // and a new character can only start one itself or complete one with a backslash just before
    // it, so it goes back in front of the unread text, together with such a backslash.
    QString out;
    out.reserve(text.size());
    const int size = text.size();
    int i = 0;
    while (i < size) {
        if (text.at(i) != QLatin1Char('\\') || i + 1 >= size || text.at(i + 1) != QLatin1Char('u')) {
            out += text.at(i++);
            continue;
        }
        const int taken = qMin(6, size - i);
        const QStringRef digits = text.midRef(i, taken).right(4);
        // The number reader also takes blanks, signs and a "0x" prefix; an escape needs four hex digits.
        bool ok = digits.size() == 4;
        for (const QChar c : digits) {
            const ushort u = c.unicode();
            ok = ok && ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'));
        }
        ushort code = ok ? digits.toUShort(&ok, 16) : 0;
        if (!ok)
            code = 0;
        i += taken - 1;
        text[i] = QChar(code);
        if (out.endsWith(QLatin1Char('\\'))) {
            out.chop(1);
            text[--i] = QLatin1Char('\\');
        }
    }
    return out;
}

QString CDataFile::styleToHtml(QString text, QFont font, QColor colour, int alignment)
{
    const QChar quote(0x22);
    QString html = QStringLiteral("<div align=") + quote;
    if (alignment == 1)
        html += QStringLiteral("left");
    else if (alignment == 2)
        html += QStringLiteral("right");
    else if (alignment == 4)
        html += QStringLiteral("center");
    html += quote + QLatin1Char('>');

    html += QStringLiteral("<font color=") + quote + colour.name() + quote + QStringLiteral(" style=") + quote
            + QStringLiteral("font-size: ");
    if (font.pointSize() >= 1)
        html += QString::number(font.pointSize()) + QStringLiteral("pt;");
    else if (font.pixelSize() >= 1)
        html += QString::number(font.pixelSize()) + QStringLiteral("px;");
    html += QStringLiteral(" font-family: '") + font.family() + QLatin1Char('\'') + quote + QLatin1Char('>');

    const bool bold = font.weight() > QFont::Normal;
    const bool italic = font.style() != QFont::StyleNormal;
    const bool underline = font.underline();
    if (bold)
        html += QStringLiteral("<b>");
    if (italic)
        html += QStringLiteral("<i>");
    if (underline)
        html += QStringLiteral("<u>");
    html += text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (underline)
        html += QStringLiteral("</u>");
    if (italic)
        html += QStringLiteral("</i>");
    if (bold)
        html += QStringLiteral("</b>");
    html += QStringLiteral("</font></div>");
    return html;
}

namespace {

// One character of an HTML fragment's text as it reads (an entity stands for the character it
// writes), or a whole tag, with where it stands in the fragment.
struct SHtmlUnit {
    int start;
    int length;
    QChar character; // case-folded; nothing for a tag
    bool tag;
};

QVector<SHtmlUnit> htmlUnits(const QString& html)
{
    static const struct {
        const char* name;
        char16_t character;
    } entities[] = {{"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}, {"&#39;", u'\''},
                    {"&nbsp;", u'\u00a0'}};
    QVector<SHtmlUnit> units;
    units.reserve(html.size());
    int i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            // Values are escaped, so every "<" opens a tag of the markup; one left open runs to the end.
            const int close = html.indexOf(QLatin1Char('>'), i);
            const int end = close < 0 ? html.size() : close + 1;
            units.append({i, end - i, QChar(), true});
            i = end;
            continue;
        }
        int length = 1;
        QChar read = c;
        if (c == QLatin1Char('&')) {
            for (const auto& entity : entities) {
                const QLatin1String name(entity.name);
                if (html.midRef(i, name.size()) == name) {
                    length = name.size();
                    read = QChar(entity.character);
                    break;
                }
            }
        }
        units.append({i, length, read.toCaseFolded(), false});
        i += length;
    }
    return units;
}

} // namespace

QString CDataFile::addSelectBackground(QString html, QString search, QString colour)
{
    // An empty search matches everywhere without advancing; there is nothing to mark anyway.
    if (search.isEmpty())
        return html;

    // The search is compared with the text as it reads: tags are passed over whole, an entity is
    // the one character it writes (a search for "&" finds "&amp;", and none cuts into one), and a
    // match never runs across a tag.
    const QString folded = search.toCaseFolded();
    const QVector<SHtmlUnit> units = htmlUnits(html);
    const QString opening = QStringLiteral("<span style=\"background-color: ") + colour + QStringLiteral("\">");
    const QString closing = QStringLiteral("</span>");
    QString out;
    out.reserve(html.size() + 64);
    int u = 0;
    while (u < units.size()) {
        int matched = 0;
        while (matched < folded.size() && u + matched < units.size() && !units[u + matched].tag
               && units[u + matched].character == folded.at(matched))
            ++matched;
        if (matched == folded.size()) {
            const int start = units[u].start;
            const SHtmlUnit& last = units[u + matched - 1];
            out += opening + html.midRef(start, last.start + last.length - start) + closing;
            u += matched;
        } else {
            out += html.midRef(units[u].start, units[u].length);
            ++u;
        }
    }
    return out;
}

QString CDataFile::addFilterSelectBackground(CDataFile* collection, QString html, QString colour)
{
    if (!collection || collection->local.filterMode != 1 || collection->local.activeFilter.conditions.isEmpty())
        return html;
    return addSelectBackground(html, collection->local.activeFilter.conditions.first().value, colour);
}
