/*
 * Decides whether an item of a collection passes the tag filter and the chosen condition filter.
 * checkFilter(item) first requires every selected category or tag field to accept the item, then
 * picks by local.filterMode no filter, the local active filter or a saved filter from doc.filters.
 * The other checkFilter evaluates each condition with checkFElement, folds nested groups left to
 * right and the top level with AND before OR, and writes every result back into the conditions.
 * checkFElement compares numeric fields as doubles, with dates and times packed into one number,
 * and all other fields as text. conditionNumber keeps the last four parsed dates and times per
 * thread.
 */
#include "datafile.h"
#include "filterterms.h"

#include <QDate>
#include <QTime>
#include <QVarLengthArray>

#include <cmath>
#include <limits>

using namespace FilterTerms;

namespace {

// Year 10, month 3, day 5 give 655360 + 768 + 5 = 656133, so packed values order the same way as
// the dates.
double packedDate(const QDate& date)
{
    // Computed in double: a year parsed from free text may not fit the packed int.
    return double(date.year()) * 65536.0 + date.month() * 256.0 + date.day();
}

double parseConditionNumber(int type, const QString& value, const QString& dateFormat)
{
    if (type == CDataFile::ET_DATE) {
        const QDate date = QDate::fromString(value, dateFormat);
        // A value that is no date must lie below every stored date, partial and negative years included.
        return date.isValid() ? packedDate(date) : -std::numeric_limits<double>::infinity();
    }
    // Only hours and minutes are read, so the seconds stay 0: "07:30" gives 7 * 65536 + 30 * 256 =
    // 466432; a time that can't be read gives 0.
    const QTime time = QTime::fromString(value, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return 0.0;
    return time.hour() * 65536.0 + time.minute() * 256.0 + time.second();
}

// The condition's value read as the number that the field's stored value is compared with.
double conditionNumber(int type, const QString& value, const QString& dateFormat)
{
    // Other field types use the plain number, and text that isn't a number reads as 0.
    if (type != CDataFile::ET_DATE && type != CDataFile::ET_TIME)
        return value.toDouble();

    // Parsing with a pattern costs a time-zone look-up (a file system call) each time, and a filter
    // compares the same few values with every item: keep the latest answers.
    struct Parsed {
        int type = -1;
        QString value;
        QString format;
        double number = 0.0;
    };
    // Four slots per thread are reused round-robin, so the oldest answer is replaced; times store
    // an empty format because their pattern is fixed.
    thread_local Parsed recent[4];
    thread_local int next = 0;
    const QString format = type == CDataFile::ET_DATE ? dateFormat : QString();
    for (const Parsed& p : recent) {
        if (p.type == type && p.value == value && p.format == format)
            return p.number;
    }
    Parsed& slot = recent[next];
    next = (next + 1) % 4;
    slot.type = type;
    slot.value = value;
    slot.format = format;
    slot.number = parseConditionNumber(type, value, dateFormat);
    return slot.number;
}

// Integer-like types are read as int and formulas by their result; a null value or another type
// gives false, which makes the condition fail.
bool itemNumber(int type, const void* stored, double* number)
{
    if (!stored)
        return false;
    switch (type) {
    case CDataFile::ET_NUMBER:
        *number = *static_cast<const double*>(stored);
        return true;
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_DATE:
    case CDataFile::ET_RATING:
    case CDataFile::ET_TIME:
        *number = *static_cast<const int*>(stored);
        return true;
    case CDataFile::ET_FORMULA:
        *number = static_cast<const CDataFile::SDTFormula*>(stored)->result;
        return true;
    default:
        return false;
    }
}

// An unknown connector keeps the left value and ignores the right one.
bool foldConnector(bool left, int connector, bool right)
{
    switch (connector) {
    case CONNECTOR_OR:
        return left || right;
    case CONNECTOR_OR_NOT:
        return left || !right;
    case CONNECTOR_AND:
        return left && right;
    case CONNECTOR_AND_NOT:
        return left && !right;
    default:
        return left;
    }
}

} // namespace

// Gives other code the same conversion and cache that checkFElement uses for its numeric
// comparisons.
double CDataFile::filterNumber(int type, const QString& value, const QString& dateFormat)
{
    return conditionNumber(type, value, dateFormat);
}

bool CDataFile::checkFElement(const CDataFile::sFormulaElement* condition, CDataFile::slinedata* item)
{
    if (!condition || !item)
        return false;
    const int fieldIndex = condition->field;
    // Conditions come from collection files too; a stale or forged index must not read past the values.
    if (fieldIndex < 0 || fieldIndex >= doc.fields.size() || fieldIndex >= item->values.size())
        return false;

    const int op = condition->op;
    // Operators outside the range from equal to ends-with count as matching.
    if (op < FO_EQUAL || op > FO_ENDS_WITH)
        return true;

    const int type = doc.fields.at(fieldIndex).type;
    const Qt::CaseSensitivity cs = condition->caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString& value = condition->value;
    const bool textOperator = op == FO_CONTAINS || op == FO_NOT_CONTAINS || op == FO_STARTS_WITH || op == FO_ENDS_WITH;

    // Text operators on numeric fields fall through to the text comparisons below, on the field's
    // text.
    if (comparesNumbers(doc.fields.at(fieldIndex)) && !textOperator) {
        double left = 0.0;
        if (!itemNumber(type, item->values.at(fieldIndex), &left))
            return false;
        const double right = conditionNumber(type, value, doc.format.dateFormat);
        switch (op) {
        case FO_EQUAL:
            return left == right;
        case FO_NOT_EQUAL:
            return left != right;
        case FO_GREATER:
            return left > right;
        case FO_GREATER_EQUAL:
            return left >= right;
        case FO_LESS:
            return left < right;
        default:
            // Any other operator in range is taken as less-or-equal.
            return left <= right;
        }
    }

    QString text = fieldToText(item, fieldIndex, false);
    // A null text neither starts nor ends with the empty value in Qt, an empty one does.
    if (text.isNull())
        text = QLatin1String("");
    switch (op) {
    case FO_CONTAINS:
        return text.contains(value, cs);
    case FO_NOT_CONTAINS:
        return !text.contains(value, cs);
    case FO_STARTS_WITH:
        return text.startsWith(value, cs);
    case FO_ENDS_WITH:
        return text.endsWith(value, cs);
    default:
        break;
    }
    // QString::compare is not locale-aware, so "b" sorts above "B" when case counts.
    const int order = QString::compare(text, value, cs);
    switch (op) {
    case FO_EQUAL:
        return order == 0;
    case FO_NOT_EQUAL:
        return order != 0;
    case FO_GREATER:
        return order > 0;
    case FO_GREATER_EQUAL:
        return order >= 0;
    case FO_LESS:
        return order < 0;
    default:
        return order <= 0;
    }
}

bool CDataFile::checkFilter(CDataFile::slinedata* item, CDataFile::sFilter* filter)
{
    // A missing item or filter, or a filter without conditions, lets every item pass.
    if (!item || !filter || filter->conditions.isEmpty())
        return true;

    QVector<sFormulaElement>& conditions = filter->conditions;
    // Every condition is evaluated on every call: the result flags are read afterwards to show
    // which conditions matched, so there is no early exit.
    for (sFormulaElement& condition : conditions) {
        for (sFormulaElement& nested : condition.nested)
            nested.result = checkFElement(&nested, item);
    }
    for (sFormulaElement& condition : conditions) {
        if (condition.nested.isEmpty()) {
            condition.result = checkFElement(&condition, item);
            continue;
        }
        // Inside a group the connectors fold strictly left to right.
        bool r = condition.nested.first().result;
        for (int i = 1; i < condition.nested.size(); ++i)
            r = foldConnector(r, condition.nested.at(i).connector, condition.nested.at(i).result);
        condition.result = r;
    }

    // At the top level AND binds before OR: each OR starts a new partial result.
    QVarLengthArray<bool, 16> partial;
    // For c0 AND c1 OR c2 AND NOT c3 the partials are (c0 && c1) and (c2 && !c3), and the item
    // passes when either is true; a condition with another connector is left out of the result.
    partial.append(conditions.first().result);
    for (int i = 1; i < conditions.size(); ++i) {
        const bool x = conditions.at(i).result;
        switch (conditions.at(i).connector) {
        case CONNECTOR_OR:
            partial.append(x);
            break;
        case CONNECTOR_OR_NOT:
            partial.append(!x);
            break;
        case CONNECTOR_AND:
            partial.last() = partial.last() && x;
            break;
        case CONNECTOR_AND_NOT:
            partial.last() = partial.last() && !x;
            break;
        default:
            break;
        }
    }
    bool passed = false;
    for (bool p : partial)
        passed = passed || p;
    // The first condition's connector joins nothing, so it serves to mark the whole result as
    // inverted.
    if (conditions.first().connector == CONNECTOR_INVERT)
        passed = !passed;
    return passed;
}

bool CDataFile::checkFilter(CDataFile::slinedata* item)
{
    // Every selected category or tag field must accept the item; inside one field any selected
    // value is enough, and "Uncategorized" accepts an empty value.
    if (item && doc.tagFilterOn && !doc.fields.isEmpty()) {
        const QString uncategorized = QStringLiteral("Uncategorized");
        for (int i = 0; i < doc.fields.size(); ++i) {
            const sdtype& field = doc.fields.at(i);
            if (!field.tagSelected)
                continue;
            if (field.type != ET_CATEGORY && field.type != ET_FIXEDCATEGORY && field.type != ET_TAGS)
                continue;
            // An item with fewer values than the document has fields is rejected.
            if (i >= item->values.size())
                return false;
            if (field.type == ET_TAGS) {
                const auto* tags = static_cast<const SDTCategorySet*>(item->values.at(i));
                const bool noTags = !tags || tags->values.isEmpty();
                bool accepted = false;
                for (const QString& selected : field.tagValues) {
                    if (selected == uncategorized && noTags) {
                        accepted = true;
                        break;
                    }
                    // Tags are stored as indexes into the field's value list, so each selected
                    // name is turned into its index first.
                    const int valueIndex = field.values.indexOf(selected);
                    if (valueIndex >= 0 && tags && tags->values.contains(valueIndex)) {
                        accepted = true;
                        break;
                    }
                }
                if (!accepted)
                    return false;
            } else {
                const QString text = fieldToText(item, i, false);
                const bool accepted = field.tagValues.contains(text)
                                      || (text.isEmpty() && field.tagValues.contains(uncategorized));
                if (!accepted)
                    return false;
            }
        }
    }

    // A mode of 0 or less means no filter, 1 the local active filter, and from 2 on the saved
    // filter at mode - 2; an index past the saved filters lets the item pass.
    const int mode = local.filterMode;
    if (mode <= 0)
        return true;
    if (mode == 1)
        return checkFilter(item, &local.activeFilter);
    const int index = mode - 2;
    if (index >= doc.filters.size())
        return true;
    return checkFilter(item, &doc.filters[index]);
}
