/*
 * Times checkFilter over a generated collection. addField appends typed fields, and the loop fills
 * 100,000 items with values at the indexes named by the Field enum. cond builds each filter
 * condition from a connector, an operator, a field index and a text value. Each iteration counts
 * the items that pass the five-condition filter, and the last count is reported.
 */
#include "datafile.h"

#include "benchmain.h"

namespace {

// These positions match the order of the addField calls below, since item values are indexed by
// field position.
enum Field { F_NAME, F_COUNT, F_PRICE, F_BOUGHT, F_KIND, F_STARS, F_NOTES, FIELD_COUNT };

void addField(CDataFile* file, CDataFile::EntryTypes type, const QString& id)
{
    CDataFile::sdtype field;
    field.type = type;
    field.fieldID = id;
    file->doc.fields.append(field);
}

CDataFile::sFormulaElement cond(int connector, int op, int field, const QString& value)
{
    CDataFile::sFormulaElement c;
    c.connector = connector;
    c.op = op;
    c.field = field;
    c.value = value;
    return c;
}

// 100,000 items of a typical collection and a five-condition filter of the kind the filter editor
// builds: text, numbers and a date range.
void BM_CheckFilter(benchmark::State& state)
{
    CDataFile file(nullptr, nullptr, true);
    addField(&file, CDataFile::ET_STRING, QStringLiteral("title"));
    addField(&file, CDataFile::ET_INTEGER, QStringLiteral("count"));
    addField(&file, CDataFile::ET_NUMBER, QStringLiteral("price"));
    addField(&file, CDataFile::ET_DATE, QStringLiteral("bought"));
    addField(&file, CDataFile::ET_CATEGORY, QStringLiteral("kind"));
    addField(&file, CDataFile::ET_RATING, QStringLiteral("stars"));
    addField(&file, CDataFile::ET_TEXT, QStringLiteral("notes"));

    const int itemCount = 100000;
    const QStringList kinds = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Bronze")};
    file.doc.items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        auto* item = new CDataFile::slinedata;
        // One value per field is made by newField from the field's type, so the casts below match
        // each type.
        for (const CDataFile::sdtype& field : qAsConst(file.doc.fields))
            item->values.append(CDataFile::newField(CDataFile::EntryTypes(field.type)));
        *static_cast<QString*>(item->values[F_NAME]) = QStringLiteral("Coin of the year %1").arg(1800 + i % 220);
        *static_cast<int*>(item->values[F_COUNT]) = i % 17;
        *static_cast<double*>(item->values[F_PRICE]) = (i % 1000) * 1.25;
        *static_cast<int*>(item->values[F_BOUGHT]) = (1990 + i % 35) * 65536 + (1 + i % 12) * 256 + 1 + i % 28;
        *static_cast<QString*>(item->values[F_KIND]) = kinds.at(i % 3);
        *static_cast<int*>(item->values[F_STARS]) = i % 6;
        *static_cast<QString*>(item->values[F_NOTES]) = QStringLiteral("Bought at the fair, lot %1").arg(i);
        file.doc.items.append(item);
    }

    CDataFile::sFilter filter;
    // Condition values are all given as text, including the date 06/15/2001 and the price 900. The
    // field index picks which item value each condition tests.
    filter.conditions = {cond(1, CDataFile::FO_CONTAINS, F_NAME, QStringLiteral("year 19")),
                         cond(3, CDataFile::FO_GREATER_EQUAL, F_BOUGHT, QStringLiteral("06/15/2001")),
                         cond(3, CDataFile::FO_LESS, F_PRICE, QStringLiteral("900")),
                         cond(1, CDataFile::FO_EQUAL, F_KIND, QStringLiteral("gold")),
                         cond(4, CDataFile::FO_GREATER, F_STARS, QStringLiteral("3"))};

    int passed = 0;
    for (auto _ : state) {
        passed = 0;
        for (CDataFile::slinedata* item : qAsConst(file.doc.items))
            passed += file.checkFilter(item, &filter);
        benchmark::DoNotOptimize(passed);
    }
    // passed holds the last iteration's count, which is the same every round because the data does
    // not change.
    state.counters["passed"] = passed;
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_CheckFilter)->Unit(benchmark::kMillisecond);

} // namespace

ZR_BENCHMARK_MAIN()
