/*
 * Converts a stored field value from one entry type to another through a text and a number.
 * readValue flattens the old value into both of them, buildValue writes whichever one the new type
 * uses into an object made by CDataFile::newField, and convert runs the two in that order. Dates
 * and times are held as ints packed as high<<16 | mid<<8 | low, and they travel as datePattern and
 * timePattern texts. roundToInt and parseDate serve the Integer and Date targets.
 */
#include "fieldconversion.h"

#include "datafile.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <limits>

const QString CFieldConversion::datePattern = QStringLiteral("dd.MM.yyyy");
const QString CFieldConversion::timePattern = QStringLiteral("HH:mm");

namespace {

// Six significant digits, so digits are lost on the way through text: 1234567 becomes
// "1.23457e+06", while 0.1 stays "0.1".
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

double textNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

void CFieldConversion::readValue(const void* value, int type, QString& text, double& number, bool textResult)
{
    // Empty, not null: the collection file writes a null text with other bytes than an empty one,
    // and a converted value must read back like one the user cleared.
    text = QStringLiteral("");
    // Both outputs are reset before any return, so a null value or an unhandled type yields "" and
    // 0 rather than whatever the caller passed in.
    number = 0;
    if (!value)
        return;
    switch (type) {
    case CDataFile::ET_NUMBER:
        number = *static_cast<const double*>(value);
        text = numberText(number);
        break;
    case CDataFile::ET_INTEGER:
        number = *static_cast<const int*>(value);
        text = QString::number(*static_cast<const int*>(value));
        break;
    case CDataFile::ET_DATE: {
        const int packed = *static_cast<const int*>(value);
        // Unpacks year, month and day. A packed -1 gives month 255, which is no valid date, so the
        // text stays "".
        const QDate date(packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF);
        // No date, and dates with an open day or month, have no text in this form.
        if (date.isValid())
            text = date.toString(datePattern);
        break;
    }
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        text = *static_cast<const QString*>(value);
        // A text type also gets a number, so "42" can turn into a Number field as 42; any text
        // that is not a number turns into 0.
        number = textNumber(text);
        break;
    case CDataFile::ET_FORMULA: {
        const auto* formula = static_cast<const CDataFile::SDTFormula*>(value);
        if (textResult) {
            if (!formula->textResult.isEmpty())
                text = formula->textResult;
            // With text results, the number comes from parsing the shown text, and an empty result
            // text gives 0.
            number = textNumber(text);
        } else {
            number = formula->result;
            text = numberText(number);
        }
        break;
    }
    case CDataFile::ET_LOCATION: {
        const auto* location = static_cast<const CDataFile::SDTLocation*>(value);
        // The text is "latitude longitude" and number stays 0, so a Location field turned into a
        // Number or Integer field comes out as 0.
        text = numberText(location->latitude) + QLatin1Char(' ') + numberText(location->longitude);
        break;
    }
    case CDataFile::ET_TIME: {
        const int packed = *static_cast<const int*>(value);
        // The packed time 14*65536 + 30*256 gives 14:30. Seconds are unpacked but dropped by the
        // "HH:mm" pattern.
        const QTime time(packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF);
        if (time.isValid())
            text = time.toString(timePattern);
        break;
    }
    default:
        break;
    }
}

void CFieldConversion::buildValue(void* value, int type, const QString& text, double number)
{
    if (!value)
        return;
    switch (type) {
    case CDataFile::ET_NUMBER:
        *static_cast<double*>(value) = number;
        break;
    case CDataFile::ET_INTEGER:
        *static_cast<int*>(value) = roundToInt(number);
        break;
    case CDataFile::ET_DATE:
        *static_cast<int*>(value) = parseDate(text);
        break;
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        *static_cast<QString*>(value) = text;
        break;
    case CDataFile::ET_LOCATION: {
        // Empty parts are skipped, so runs of spaces do no harm. Parts after the second are
        // ignored, and with fewer than two parts the location keeps its default.
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            auto* location = static_cast<CDataFile::SDTLocation*>(value);
            location->latitude = textNumber(parts.at(0));
            location->longitude = textNumber(parts.at(1));
        }
        break;
    }
    case CDataFile::ET_TIME: {
        const QTime time = QTime::fromString(text, timePattern);
        *static_cast<int*>(value) = time.isValid() ? time.second() + time.minute() * 256 + time.hour() * 65536 : 0;
        break;
    }
    default:
        break;
    }
}

// This list has to match the cases buildValue writes. ET_FORMULA is read as a source but never
// built as a target.
bool CFieldConversion::takesValue(int type)
{
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_DATE:
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
    case CDataFile::ET_LOCATION:
    case CDataFile::ET_TIME:
        return true;
    default:
        return false;
    }
}

void* CFieldConversion::convert(const void* value, int oldType, int newType, bool textResult)
{
    void* converted = CDataFile::newField(CDataFile::EntryTypes(newType));
    QString text;
    double number = 0;
    readValue(value, oldType, text, number, textResult);
    buildValue(converted, newType, text, number);
    return converted;
}

int CFieldConversion::roundToInt(double number)
{
    // A cast of NaN or of a value outside the int range is undefined: such numbers are held
    // at the ends instead.
    if (std::isnan(number))
        return 0;
    const double rounded = std::floor(number + 0.5);
    // INT_MAX and INT_MIN are exactly representable as double, so these comparisons decide the
    // clamp before the int cast can overflow.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

int CFieldConversion::parseDate(const QString& text)
{
    const QDate date = QDate::fromString(text, datePattern);
    if (!date.isValid())
        return -1;
    // Packs the date in the layout the ET_DATE branch of readValue unpacks, so a date read out and
    // parsed back comes out unchanged.
    return date.day() + date.month() * 256 + date.year() * 65536;
}
