/*
 * Calculates the numbers behind the statistics pane and stores the pane's diagram sets in the
 * collection. updateStat guards against re-entry and calls calculate, which counts the considered
 * rows by status, quantity, price, valuation and images, then builds one listValDiag per item of
 * the current set. Items other than plain counts go through calcCache, which either reuses a
 * cached result or fills one with calcDiagram, calcProduction, a formula run or a script run. The
 * state shared between these steps is the chosen rows, the considered rows of the running update,
 * the cache and the record of failed scripts. saveItemsDiagram and loadItemsDiagram turn the sets
 * into separator-joined texts in the collection document and back.
 */
#include "cstats.h"

#include "appsettings.h"
#include "cinterfacescriptdb.h"
#include "datafile.h"
#include "translate.h"

#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A set is stored as its name, kNameSeparator, then its items joined by kItemSeparator, each
// item's twelve fields joined by kFieldSeparator; names, field IDs and scripts are stored
// unescaped, so they read back unchanged only if they contain none of these separators.
const QString kNameSeparator = QStringLiteral("[NAM]");
const QString kItemSeparator = QStringLiteral("[|]");
const QString kFieldSeparator = QStringLiteral("[,]");
// Field count of one stored item, matching the parts list built in saveItemsDiagram.
constexpr int kItemParts = 12;
// Highest kind a loaded item may have, equal to KIND_SCRIPT.
constexpr int kLastKind = 14;
constexpr int kMaxWidth = 3000;
// Limit passed to groupItemsCircle: with a size factor of 1 a pie keeps its 14 largest entries
// plus one "Other" entry.
constexpr int kPieLimit = 15;

// English names indexed by kind from KIND_ITEMS to KIND_AVERAGE, thirteen in all; the formula and
// script kinds have none, so each loop over this array stops at KIND_AVERAGE.
const char* const kKindNames[] = {"Items in DB", "Total Images", "Quantity", "In collection", "Loaned",
                                  "Wanted", "Total Price", "Sum. Valuation", "Pie Chart", "Line Chart",
                                  "Bar Chart", "Summation", "Average"};

// One row per colour index of an item: components 0 to 2 make the first colour of the pair and 3
// to 5 the second.
const int kPalette[CStats::paletteSize][6] = {
    {34, 71, 176, 130, 162, 255}, {0, 64, 0, 0, 180, 0},       {237, 28, 3, 253, 112, 96},
    {128, 128, 128, 180, 180, 180}, {255, 0, 255, 255, 128, 255}, {156, 78, 78, 200, 145, 145},
    {255, 128, 0, 255, 180, 100}, {255, 255, 0, 255, 255, 128}, {64, 128, 128, 80, 160, 160},
    {128, 0, 255, 188, 121, 255}, {0, 255, 0, 255, 0, 0},       {0, 0, 255, 255, 0, 0},
    {0, 255, 0, 255, 255, 0},     {0, 0, 255, 0, 255, 0},       {255, 0, 0, 0, 255, 0},
    {255, 0, 0, 0, 0, 255},       {255, 255, 0, 0, 255, 0},     {0, 255, 0, 0, 0, 255}};

// Only the value 1 counts as a distribution; loading drops items whose flag is neither 0 nor 1.
bool isDistributionItem(const itemStats& item)
{
    return item.isDistribution == 1;
}

// Zero, negative numbers and NaN give 0, since the negated comparison is true for NaN; values at
// or past INT_MAX give INT_MAX; the rest truncate toward zero, so 2.9 gives 2.
int clampToInt(double value)
{
    if (!(value > 0))
        return 0;
    return value >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(value);
}

// Pads one digit with a leading zero for clock texts: 5 gives "05", 12 stays "12" and 123 hours
// stays "123".
QString twoDigits(quint64 value)
{
    const QString text = QString::number(value);
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

// Seconds from a number of any origin: not-a-number and values outside the unsigned 32-bit range
// are held to it before the conversion, which would otherwise be undefined.
quint32 wholeSeconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds >= 4294967295.0)
        return 4294967295u;
    return quint32(seconds);
}

// A type of -1 accepts the field whatever its type; otherwise a field of another type is treated
// like a missing one and gives -1.
int fieldIndex(const CDataFile* collection, const QString& id, int type)
{
    const int index = const_cast<CDataFile*>(collection)->indexByFieldID(id);
    if (index < 0 || (type >= 0 && collection->doc.fields.at(index).type != type))
        return -1;
    return index;
}

// Callers cast the result by the field's type; a null item, an absent field (-1) or an index past
// the item's values gives null, which every caller reads as "no value".
const void* valueOf(const CDataFile::slinedata* item, int field)
{
    if (!item || field < 0 || field >= item->values.size())
        return nullptr;
    return item->values.at(field);
}

} // namespace

// The four comparators serve sortOrder 0 to 3 in calculate: by label ascending, label descending,
// count ascending and count descending.
bool strCompareABC(const itemSet& a, const itemSet& b)
{
    return a.label < b.label;
}

bool strCompareCBA(const itemSet& a, const itemSet& b)
{
    return a.label > b.label;
}

bool strCompare123(const itemSet& a, const itemSet& b)
{
    return a.count < b.count;
}

bool strCompare321(const itemSet& a, const itemSet& b)
{
    return a.count > b.count;
}

// Without a collection or its settings there is no translator and t returns texts unchanged.
CStats::CStats(CDataFile* collection, QWidget* parent)
    : QGraphicsView(parent)
    , graphicsScene(new QGraphicsScene(this))
    , collection(collection)
    , translator(collection && collection->settings ? collection->settings->translator : nullptr)
    , scriptHost(new CInterfaceScriptDB(collection, this))
{
    setScene(graphicsScene);
    // The pane draws into its own viewport and sizes itself to what it drew; the scroll area
    // around it does the scrolling.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each pane seeds its own generator, so new slice colours differ between panes unless a test
    // seeds it again.
    colourSource.seed(QRandomGenerator::global()->generate());
    // kindNames and managerKindNames hold only the eight counted kinds, KIND_ITEMS to
    // KIND_VALUATION.
    for (int kind = KIND_ITEMS; kind <= KIND_VALUATION; ++kind)
        kindNames << t(QString::fromLatin1(kKindNames[kind]));
    managerKindNames = kindNames;
    // One template per kind up to KIND_AVERAGE; the pie, line and bar kinds are the only
    // distributions.
    for (int kind = KIND_ITEMS; kind <= KIND_AVERAGE; ++kind) {
        itemStats item;
        item.name = t(QString::fromLatin1(kKindNames[kind]));
        item.kind = kind;
        item.isDistribution = (kind == KIND_PIE || kind == KIND_LINE || kind == KIND_BAR) ? 1 : 0;
        item.width = 30;
        templates << item;
    }
    for (const auto& pair : kPalette)
        palette << qMakePair(QColor(pair[0], pair[1], pair[2]), QColor(pair[3], pair[4], pair[5]));
}

CStats::~CStats() = default;

QString CStats::t(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

// ---- Calculation ----

struct CStats::Counters {
    // Indexed by kind, KIND_ITEMS to KIND_VALUATION, so calculate can read a counted item's number
    // as values[kind].
    double values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

void CStats::updateStat()
{
    // A script may let the event loop run; a request that arrives meanwhile is done once the
    // running update has finished, never inside it.
    if (updating) {
        updateAgain = true;
        return;
    }
    // Marked before the visibility check, so a hidden pane or one without sets stays pending and
    // draws nothing until a later call actually calculates.
    calcPending = true;
    if (!isVisible() || sets.isEmpty() || !collection)
        return;
    updating = true;
    do {
        updateAgain = false;
        calculate();
    } while (updateAgain && isVisible() && !sets.isEmpty());
    updating = false;
    calcPending = false;
    viewport()->update();
}

// Returns 0 for a null value, an unknown field or a type that is not numeric. A time value packs
// hours in bits 16 and up, minutes in bits 8 to 15 and seconds in bits 0 to 7: for v = (1 << 16) |
// (2 << 8) | 3 the result is 3600 + 120 + 3 = 3723 seconds.
double CStats::readNumber(int field, const void* value) const
{
    if (!value || field < 0 || field >= collection->doc.fields.size())
        return 0.0;
    switch (collection->doc.fields.at(field).type) {
    case CDataFile::ET_NUMBER:
        return *static_cast<const double*>(value);
    case CDataFile::ET_FORMULA:
        return static_cast<const CDataFile::SDTFormula*>(value)->result;
    case CDataFile::ET_INTEGER:
        return *static_cast<const int*>(value);
    case CDataFile::ET_TIME: {
        const int v = *static_cast<const int*>(value);
        return ((v >> 16) & 0xFFFF) * 3600.0 + ((v >> 8) & 0xFF) * 60.0 + (v & 0xFF);
    }
    default:
        return 0.0;
    }
}

QVector<int> CStats::consideredRows() const
{
    QVector<int> out;
    if (!collection)
        return out;
    const int count = collection->doc.items.size();
    // Chosen rows past the item count are dropped but duplicates are kept, so a row chosen twice
    // counts twice.
    if (!rows.isEmpty()) {
        for (int row : rows) {
            if (row >= 0 && row < count)
                out.append(row);
        }
    } else {
        out.reserve(count);
        for (int i = 0; i < count; ++i)
            out.append(i);
    }
    return out;
}

void CStats::calculate()
{
    // Cleared first, so an early return for a missing current set leaves no results to draw.
    results.clear();
    const QVector<CDataFile::slinedata*>& items = collection->doc.items;
    // The chosen rows count for this one update; a request made while it runs keeps its own.
    considered = consideredRows();
    // The next update counts every item unless new rows are chosen before it.
    rows.clear();
    if (currentSet < 0 || currentSet >= sets.size())
        return;

    // A field whose type differs from the one required here counts as absent.
    const int stat = fieldIndex(collection, QStringLiteral("stat"), CDataFile::ET_FIXEDCATEGORY);
    const int quantity = fieldIndex(collection, QStringLiteral("quantity"), CDataFile::ET_INTEGER);
    const int images = fieldIndex(collection, QStringLiteral("images"), CDataFile::ET_IMAGELIST);
    const int price = fieldIndex(collection, QStringLiteral("price"), CDataFile::ET_NUMBER);
    const int value = fieldIndex(collection, QStringLiteral("value"), CDataFile::ET_NUMBER);

    Counters c;
    c.values[KIND_ITEMS] = considered.size();
    for (int row : qAsConst(considered)) {
        const CDataFile::slinedata* item = items.at(row);
        const void* qv = valueOf(item, quantity);
        // Weight of a row: 1 with no quantity field, else its integer quantity, and 0 when the row
        // has no value for it.
        const double q = quantity < 0 ? 1.0 : (qv ? *static_cast<const int*>(qv) : 0.0);
        if (stat < 0) {
            c.values[KIND_IN_COLLECTION] += 1;
            c.values[KIND_QUANTITY] += q;
        } else {
            const void* sv = valueOf(item, stat);
            const QString status = sv ? *static_cast<const QString*>(sv) : QString();
            // The status text goes through the translator's tb, when there is one, before it is
            // matched case-insensitively against English prefixes. A row on loan adds 1 to Loaned
            // and its quantity to Quantity; a wanted row adds 1 to Wanted and nothing to Quantity;
            // sold and missed rows add nothing; any other status adds its quantity to both In
            // collection and Quantity. A loaned row with quantity 3 gives Loaned +1 and Quantity
            // +3.
            const QString english = translator ? translator->tb(status) : status;
            if (english.startsWith(QLatin1String("On loan"), Qt::CaseInsensitive)) {
                c.values[KIND_LOANED] += 1;
                c.values[KIND_QUANTITY] += q;
            } else if (english.startsWith(QLatin1String("Wanted"), Qt::CaseInsensitive)) {
                c.values[KIND_WANTED] += 1;
            } else if (english.startsWith(QLatin1String("Sold"), Qt::CaseInsensitive)
                       || english.startsWith(QLatin1String("Missed"), Qt::CaseInsensitive)) {
            } else {
                c.values[KIND_IN_COLLECTION] += q;
                c.values[KIND_QUANTITY] += q;
            }
        }
        // Price and valuation are weighted by quantity: a price of 2.5 with quantity 4 adds 10.
        // Images are counted one per image, with no weight.
        if (const void* pv = valueOf(item, price))
            c.values[KIND_PRICE] += q * *static_cast<const double*>(pv);
        if (const void* vv = valueOf(item, value))
            c.values[KIND_VALUATION] += q * *static_cast<const double*>(vv);
        if (const void* iv = valueOf(item, images))
            c.values[KIND_IMAGES] += static_cast<const CDataFile::SDTImageList*>(iv)->images.size();
    }

    // The set may be changed by a script's event processing: work on a copy of its items, and
    // write back only the field choices calcCache makes.
    const int setIndex = currentSet;
    // Display properties are copied from the item into its result so drawing needs only results.
    QList<itemStats> setItems = sets.at(setIndex).items;
    for (int i = 0; i < setItems.size(); ++i) {
        itemStats& item = setItems[i];
        listValDiag result;
        result.isDistribution = item.isDistribution;
        result.kind = item.kind;
        result.name = item.name;
        result.colour = item.colour;
        result.width = item.width;
        result.style = item.style;
        result.sortOrder = item.sortOrder;
        if (item.isDistribution == 1) {
            // Distributions: calcCache fills entries, pies are grouped, other charts sorted by
            // sortOrder; any other sortOrder keeps calcDiagram's order, that is the predefined
            // values, then extra texts sorted, then "Uncategorized".
            calcCache(&item, &result);
            result.barLength = 0;
            if (item.kind == KIND_PIE) {
                groupItemsCircle(result, kPieLimit);
            } else {
                switch (item.sortOrder) {
                case 0:
                    std::sort(result.entries.begin(), result.entries.end(), strCompareABC);
                    break;
                case 1:
                    std::sort(result.entries.begin(), result.entries.end(), strCompareCBA);
                    break;
                case 2:
                    std::sort(result.entries.begin(), result.entries.end(), strCompare123);
                    break;
                case 3:
                    std::sort(result.entries.begin(), result.entries.end(), strCompare321);
                    break;
                default:
                    break;
                }
            }
            results.append(result);
        } else if (item.isDistribution == 0) {
            double v = 0.0;
            // Counted kinds read the counters; summation to script go through calcCache, whose
            // barLength carries the number; a pie, line or bar kind not flagged as a distribution
            // falls in neither range and shows 0.
            if (item.kind >= KIND_ITEMS && item.kind <= KIND_VALUATION) {
                v = c.values[item.kind];
            } else if (item.kind >= KIND_SUMMATION && item.kind <= KIND_SCRIPT) {
                calcCache(&item, &result);
                v = result.barLength;
            }
            result.valueText = result.failed ? t(QStringLiteral("Error")) : valueText(item, v);
            result.barLength = barLengthOf(v);
            results.append(result);
        }
        // The write-back happens only if the set and the item still exist at the same positions
        // after any event processing.
        if (setIndex < sets.size() && i < sets[setIndex].items.size())
            sets[setIndex].items[i].dataSetField = item.dataSetField;
    }
}

// Values below 1 and NaN give 0; the rest grow logarithmically and stop at chartHeight. 100 gives
// 6.5144 × ln 100 ≈ 30.0, and 1 gives 0.
double CStats::barLengthOf(double value) const
{
    if (!(value >= 1.0))
        return 0.0;
    return qBound(0.0, 6.5144 * std::log(value), chartHeight);
}

QString CStats::fixedText(double value)
{
    // Totals of thousands of items reach millions: never in scientific notation, and to the cent.
    if (!std::isfinite(value))
        return QString::number(value);
    // 1234.5 becomes "1234.50", then "1234.5"; 3 becomes "3.00", then "3"; -0.001 becomes "-0.00",
    // then "-0", which is returned as "0".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// currencyPosition 1 puts the symbol before the number and 2 after it; any other value shows no
// symbol. numberFormat 1 keeps two decimals even when they are zeros.
QString CStats::moneyText(double value) const
{
    const CDataFile::sDocSettings& format = collection->doc.format;
    QString text;
    if (format.currencyPosition == 1)
        text += format.currencySymbol;
    text += format.numberFormat == 1 ? QString::number(value, 'f', 2) : fixedText(value);
    if (format.currencyPosition == 2)
        text += format.currencySymbol;
    return text;
}

QString CStats::valueText(const itemStats& item, double value) const
{
    const int kind = item.kind;
    if (kind == KIND_PRICE || kind == KIND_VALUATION) {
        // The field is looked up with any type; bit 0 of its flags selects the money form.
        const int field = collection ? fieldIndex(collection, kind == KIND_PRICE ? QStringLiteral("price")
                                                                                 : QStringLiteral("value"), -1)
                                     : -1;
        if (field >= 0 && (collection->doc.fields.at(field).flags & 1))
            return moneyText(value);
        return fixedText(value);
    }
    // Every other counted kind, and the chart kinds, are shown in fixed notation.
    if (kind < KIND_SUMMATION || kind > KIND_SCRIPT)
        return fixedText(value);
    switch (item.outputFormat) {
    case 1:
        return collection ? moneyText(value) : fixedText(value);
    // outputFormat 2 reads the value as seconds: 3725 gives "01:02:05". Format 3 reads minutes:
    // 90.5 gives 5430 seconds and "01:30".
    case 2: {
        const quint32 s = wholeSeconds(value);
        return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits((s % 3600) / 60) + QLatin1Char(':')
               + twoDigits(s % 60);
    }
    case 3: {
        const quint32 s = wholeSeconds(value * 60.0);
        return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits((s % 3600) / 60);
    }
    default:
        break;
    }
    if (kind == KIND_SUMMATION)
        return QString::number(value, 'g', 11);
    // With no output format, a value whose six-digit form has a decimal point shows two decimals,
    // so 1/3 gives "0.33"; whole numbers and exponent forms keep up to eleven significant digits.
    if (QString::number(value, 'g', 6).indexOf(QLatin1Char('.')) >= 1)
        return QString::number(value, 'f', 2);
    return QString::number(value, 'g', 11);
}

void CStats::calcCache(itemStats* item, listValDiag* out)
{
    if (!item || !out || !collection)
        return;
    // With no usable data set field the first category, fixed-category or tags field is chosen and
    // stored in the item, which calculate writes back to the set.
    if (collection->indexByFieldID(item->dataSetField) < 0) {
        for (const CDataFile::sdtype& field : qAsConst(collection->doc.fields)) {
            if (field.type == CDataFile::ET_CATEGORY || field.type == CDataFile::ET_FIXEDCATEGORY
                || field.type == CDataFile::ET_TAGS) {
                item->dataSetField = field.fieldID;
                break;
            }
        }
    }
    const bool distribution = isDistributionItem(*item);
    for (const itemStatsCache& entry : qAsConst(cache)) {
        const itemStats& key = entry.key;
        // An exact match needs every key field equal; two distributions also match on data set
        // field and quantity field alone, so a pie and a bar over the same field share one
        // calculation.
        const bool same = key.dataSetField == item->dataSetField && key.sourceField == item->sourceField
                          && key.quantityField == item->quantityField && key.outputFormat == item->outputFormat
                          && key.isDistribution == item->isDistribution && key.kind == item->kind
                          && key.script == item->script;
        const bool sameDistribution = distribution && isDistributionItem(key)
                                      && key.dataSetField == item->dataSetField
                                      && key.quantityField == item->quantityField;
        if (!same && !sameDistribution)
            continue;
        // Only the parts of the result that the item kind uses are copied; a counted kind that
        // matches copies nothing.
        if (distribution) {
            out->entries = entry.result.entries;
            out->total = entry.result.total;
            out->maxCount = entry.result.maxCount;
        } else if (item->kind >= KIND_SUMMATION && item->kind <= KIND_SCRIPT) {
            out->barLength = entry.result.barLength;
            out->failed = entry.result.failed;
        }
        return;
    }

    itemStatsCache entry;
    entry.key.kind = item->kind;
    entry.key.isDistribution = item->isDistribution;
    entry.key.dataSetField = item->dataSetField;
    entry.key.sourceField = item->sourceField;
    entry.key.quantityField = item->quantityField;
    entry.key.outputFormat = item->outputFormat;
    entry.key.script = item->script;
    if (distribution) {
        calcDiagram(item->dataSetField, item->quantityField, &entry.result.entries, entry.result.total,
                    entry.result.maxCount);
        out->entries = entry.result.entries;
        out->total = entry.result.total;
        out->maxCount = entry.result.maxCount;
    } else {
        double number = 0.0;
        switch (item->kind) {
        case KIND_SCRIPT: {
            const ItemsState now = itemsState();
            const auto failedBefore = failedScripts.constFind(item->script);
            // A script that failed on the same file, modification time and edit count is not run
            // again and fails at once.
            bool error = failedBefore != failedScripts.constEnd() && failedBefore.value() == now;
            if (!error)
                number = scriptHost->runScript(item->script, error);
            if (error) {
                number = 0.0;
                entry.result.failed = true;
                out->failed = true;
                failedScripts.insert(item->script, now);
            } else {
                failedScripts.remove(item->script);
            }
            break;
        }
        case KIND_FORMULA: {
            // During an update the rows fixed at its start are used, since the chosen rows were
            // cleared; outside one they are worked out anew. The first error makes the whole sum
            // 0.
            const QVector<int> over = updating ? considered : consideredRows();
            const int n = over.size();
            QString formula = item->script;
            for (int row : over) {
                // Formula runs let the event loop work: the items may have changed meanwhile.
                if (row >= collection->doc.items.size())
                    continue;
                bool error = false;
                const double v = collection->calcFormula(collection->doc.items.at(row), formula, n, error, row);
                if (error) {
                    number = 0.0;
                    break;
                }
                number += v;
            }
            break;
        }
        case KIND_AVERAGE:
            calcProduction(item->sourceField, item->quantityField, number, true);
            break;
        case KIND_SUMMATION:
            calcProduction(item->sourceField, item->quantityField, number, false);
            break;
        // Kinds calcCache cannot calculate are neither answered nor cached.
        default:
            return;
        }
        entry.result.barLength = number;
        out->barLength = number;
    }
    cache.append(entry);
}

void CStats::calcProduction(QString sourceField, QString quantityField, double& result, bool average)
{
    // Each row adds source × weight and its weight, the weight being the quantity or 1: sources 10
    // and 20 with quantities 1 and 3 give a sum of 70 and an average of 70 / 4 = 17.5.
    result = 0.0;
    if (!collection)
        return;
    const int source = collection->indexByFieldID(sourceField);
    const int quantity = collection->indexByFieldID(quantityField);
    double sum = 0.0;
    double weights = 0.0;
    const QVector<CDataFile::slinedata*>& items = collection->doc.items;
    const QVector<int> over = updating ? considered : consideredRows();
    for (int row : over) {
        if (row >= items.size())
            continue;
        const CDataFile::slinedata* item = items.at(row);
        const double d = source < 0 ? 0.0 : readNumber(source, valueOf(item, source));
        const double c = quantity < 0 ? 1.0 : readNumber(quantity, valueOf(item, quantity));
        sum += d * c;
        weights += c;
    }
    if (average)
        result = weights == 0.0 ? qQNaN() : sum / weights;
    else
        result = sum;
}

// Only category, fixed-category and tags fields give entries; other fields leave the list empty
// with total and maxCount 0.
void CStats::calcDiagram(QString dataSetField, QString quantityField, QList<itemSet>* out, int& total, int& maxCount)
{
    total = 0;
    maxCount = 0;
    if (!out)
        return;
    out->clear();
    if (!collection)
        return;
    const int field = collection->indexByFieldID(dataSetField);
    if (field < 0)
        return;
    const CDataFile::sdtype& def = collection->doc.fields.at(field);
    const int type = def.type;
    if (type != CDataFile::ET_CATEGORY && type != CDataFile::ET_FIXEDCATEGORY && type != CDataFile::ET_TAGS)
        return;
    const int quantity = collection->indexByFieldID(quantityField);
    const QVector<CDataFile::slinedata*>& items = collection->doc.items;
    auto weightOf = [&](const CDataFile::slinedata* item) -> double {
        if (quantity < 0)
            return 1.0;
        // Quantities are truncated toward zero, so 2.7 counts as 2.
        return std::trunc(readNumber(quantity, valueOf(item, quantity)));
    };

    const QVector<int> over = updating ? considered : consideredRows();
    QStringList labels;
    for (const QString& v : def.values)
        labels << v;
    // Sums by label text (or tag position): one pass over the rows, one lookup per row.
    QHash<QString, double> byText;
    QVector<double> byTag;
    double untagged = 0.0;
    // Each tag counts once per row even if listed twice, and tags outside the value list are
    // skipped; a row without tags adds to the untagged sum, while one whose tags are all out of
    // range counts nowhere.
    if (type == CDataFile::ET_TAGS) {
        byTag.fill(0.0, def.values.size());
        QVector<int> seen;
        for (int row : over) {
            if (row >= items.size())
                continue;
            const void* v = valueOf(items.at(row), field);
            const QList<int> tags = v ? static_cast<const CDataFile::SDTCategorySet*>(v)->values : QList<int>();
            const double w = weightOf(items.at(row));
            if (tags.isEmpty()) {
                untagged += w;
                continue;
            }
            seen.clear();
            for (int tag : tags) {
                if (tag < 0 || tag >= byTag.size() || seen.contains(tag))
                    continue;
                seen.append(tag);
                byTag[tag] += w;
            }
        }
    } else {
        // Category texts not in the value list get their own labels after the listed ones, sorted;
        // for fixed categories such texts are summed but get no label, so they are not shown.
        QStringList extra;
        const QSet<QString> predefined(labels.begin(), labels.end());
        for (int row : over) {
            if (row >= items.size())
                continue;
            const void* v = valueOf(items.at(row), field);
            const QString text = v ? *static_cast<const QString*>(v) : QString();
            // One look-up per row; the value list is consulted once per distinct text.
            auto it = byText.find(text);
            if (it == byText.end()) {
                it = byText.insert(text, 0.0);
                if (type == CDataFile::ET_CATEGORY && !text.isEmpty() && !predefined.contains(text))
                    extra << text;
            }
            *it += weightOf(items.at(row));
        }
        std::sort(extra.begin(), extra.end());
        labels << extra;
    }
    // The last label always stands for rows with an empty value or no tags.
    labels << t(QStringLiteral("Uncategorized"));

    for (int i = 0; i < labels.size(); ++i) {
        const QString& label = labels.at(i);
        // A value that reads "Uncategorized" also takes the empty-text sum.
        const bool uncategorized = i == labels.size() - 1
                                   || (translator ? translator->tb(label) : label) == QLatin1String("Uncategorized");
        double sum = 0.0;
        if (type == CDataFile::ET_TAGS)
            sum = i == labels.size() - 1 ? untagged : byTag.value(i);
        else
            sum = byText.value(uncategorized ? QString() : label);
        // Labels whose sum is zero or less are left out of the chart.
        if (!(sum > 0))
            continue;
        itemSet entry;
        entry.label = label;
        entry.count = clampToInt(sum);
        out->append(entry);
        // The total stops at INT_MAX instead of wrapping.
        total = clampToInt(double(total) + entry.count);
        maxCount = qMax(maxCount, entry.count);
    }
}

void CStats::groupItemsCircle(listValDiag& result, int limit)
{
    const double scale = collection && collection->settings && collection->settings->sizeFactor > 0
                             ? collection->settings->sizeFactor
                             : 1.0;
    // The kept count shrinks with the size factor: a limit of 15 keeps 14 entries at factor 1 and
    // int(7.5) - 1 = 6 at factor 2.
    const int keep = qMax(0, int(limit / scale) - 1);
    std::sort(result.entries.begin(), result.entries.end(), strCompare321);
    // The rest is summed in 64 bits and held to INT_MAX; the "Other" entry is put first even when
    // it counts 0.
    qint64 other = 0;
    while (result.entries.size() > keep)
        other += result.entries.takeLast().count;
    itemSet rest;
    rest.label = t(QStringLiteral("Other"));
    rest.count = int(qMin<qint64>(other, std::numeric_limits<int>::max()));
    result.entries.prepend(rest);
}

CStats::ItemsState CStats::itemsState() const
{
    ItemsState state;
    if (!collection)
        return state;
    // The file path, its modification time and the edit count since loading say whether the items
    // are still those a script failed on.
    state.file = collection->docFolder + QLatin1Char('/') + collection->fileName;
    state.written = QFileInfo(state.file).lastModified();
    state.edits = collection->itemEditsSinceLoad();
    return state;
}

void CStats::clearCache(bool all)
{
    if (all)
        failedScripts.clear();
    // With all, or below largeCollection items, the whole cache goes; a large collection keeps
    // distributions, formulas and scripts and recalculates only the cheaper single numbers.
    if (all || !collection || collection->doc.items.size() < largeCollection) {
        cache.clear();
        return;
    }
    for (int i = cache.size() - 1; i >= 0; --i) {
        const itemStats& key = cache.at(i).key;
        if (!isDistributionItem(key) && key.kind != KIND_FORMULA && key.kind != KIND_SCRIPT)
            cache.removeAt(i);
    }
}

void CStats::addNewSetting(QString name, int index)
{
    // currentSet takes the given index, which need not be the position of the appended set.
    currentSet = index;
    listItems set;
    set.name = name;
    sets.append(set);
}

void CStats::clear()
{
    // Tracked items are deleted before the scene is cleared, so clearing does not meet them a
    // second time.
    for (QList<QGraphicsItem*>* list : {&columnItems, &textItems, &chartItems}) {
        qDeleteAll(*list);
        list->clear();
    }
    if (scene())
        scene()->clear();
}

// ---- Diagram sets ----

CStats::listItems CStats::defaultSet() const
{
    // The default set shows the eight counted kinds at width 15.
    listItems set;
    set.name = t(QStringLiteral("Default"));
    for (int kind = KIND_ITEMS; kind <= KIND_VALUATION; ++kind) {
        itemStats item;
        item.name = t(QString::fromLatin1(kKindNames[kind]));
        item.kind = kind;
        item.width = 15;
        set.items << item;
    }
    return set;
}

void CStats::saveItemsDiagram()
{
    // With no sets the stored list stays empty; otherwise its first entry is the current set
    // index, written before the first set.
    if (!collection)
        return;
    QStringList& list = collection->doc.diagramSets;
    list.clear();
    // Version "1" tells loadItemsDiagram that field references are stored as field IDs, not as
    // positions.
    collection->doc.reservedCode = QStringLiteral("1");
    for (const listItems& set : qAsConst(sets)) {
        if (list.isEmpty())
            list << QString::number(currentSet);
        QStringList itemTexts;
        for (const itemStats& item : set.items) {
            const QStringList parts{item.name,
                                    QString::number(item.kind),
                                    QString::number(item.isDistribution),
                                    QString::number(item.colour),
                                    item.dataSetField,
                                    QString::number(item.width),
                                    item.sourceField,
                                    item.quantityField,
                                    QString::number(item.outputFormat),
                                    item.script,
                                    QString::number(item.style),
                                    QString::number(item.sortOrder)};
            itemTexts << parts.join(kFieldSeparator);
        }
        list << set.name + kNameSeparator + itemTexts.join(kItemSeparator);
    }
}

void CStats::loadItemsDiagram()
{
    sets.clear();
    rows.clear();
    currentSet = 0;
    if (!collection)
        return;
    const QStringList list = collection->doc.diagramSets;
    bool versionOk = false;
    const double version = collection->doc.reservedCode.toDouble(&versionOk);
    // A missing or older version means field references are positions, turned into IDs here; a
    // position outside the field list gives an empty ID.
    const bool byId = versionOk && version >= 1;
    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    auto fieldAt = [&](const QString& part) -> QString {
        const int position = part.toInt();
        return position >= 0 && position < fields.size() ? fields.at(position).fieldID : QString();
    };
    bool converted = false;

    // Starts at 1, since entry 0 holds the current set index.
    for (int e = 1; e < list.size(); ++e) {
        const QStringList parts = list.at(e).split(kNameSeparator);
        listItems set;
        set.name = parts.at(0);
        if (parts.size() > 1) {
            const QStringList itemTexts = parts.at(1).split(kItemSeparator);
            for (const QString& text : itemTexts) {
                const QStringList p = text.split(kFieldSeparator);
                // An item with the wrong field count ends the reading of its set, so the items
                // after it are lost too.
                if (p.size() != kItemParts)
                    break;
                itemStats item;
                item.name = p.at(0);
                item.kind = p.at(1).toInt();
                item.isDistribution = p.at(2).toInt();
                item.colour = p.at(3).toInt();
                item.width = p.at(5).toInt();
                if (byId) {
                    item.dataSetField = p.at(4);
                    item.sourceField = p.at(6);
                    item.quantityField = p.at(7);
                } else {
                    item.dataSetField = fieldAt(p.at(4));
                    item.sourceField = fieldAt(p.at(6));
                    item.quantityField = fieldAt(p.at(7));
                    converted = true;
                }
                item.outputFormat = p.at(8).toInt();
                item.script = p.at(9);
                item.style = p.at(10).toInt();
                item.sortOrder = p.at(11).toInt();
                // Sets come from files: what the pane cannot calculate or draw is left out.
                if (item.kind < 0 || item.kind > kLastKind || (item.isDistribution != 0 && item.isDistribution != 1))
                    continue;
                // Colours outside the palette fall back to 0; widths are held between 0 and
                // kMaxWidth.
                if (item.colour < 0 || item.colour >= paletteSize)
                    item.colour = 0;
                item.width = qBound(0, item.width, kMaxWidth);
                set.items << item;
            }
        }
        sets << set;
    }
    const int stored = list.isEmpty() ? 0 : list.first().toInt();
    // A stored index outside the loaded sets selects the first set.
    currentSet = stored >= 0 && stored < sets.size() ? stored : 0;

    // With no sets the default one is created and stored; converted sets are stored again so the
    // next load reads them by ID.
    if (sets.isEmpty()) {
        sets << defaultSet();
        currentSet = 0;
        saveItemsDiagram();
    } else if (converted) {
        saveItemsDiagram();
    }
}

void CStats::loadItemsDiagramDef()
{
}
