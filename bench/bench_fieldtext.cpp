/*
 * Two timings of CDataFile's text conversions. BM_FieldToText fills a data file with 100,000 items
 * over ten typed fields and a currency number format, then converts every field of every item with
 * fieldToText and sums the text lengths. BM_Utf16ToString decodes one long string of escape
 * sequences with utf16ToString.
 */
#include "datafile.h"

#include "benchmain.h"

// A grid refresh of a large collection turns every shown value into text: 100,000 items with
// ten fields of the common types, formatted as the grid shows them.
static void BM_FieldToText(benchmark::State& state)
{
    CDataFile df(nullptr, nullptr, true);
    const int types[10] = {CDataFile::ET_STRING, CDataFile::ET_NUMBER, CDataFile::ET_INTEGER, CDataFile::ET_DATE,
                           CDataFile::ET_CATEGORY, CDataFile::ET_TAGS, CDataFile::ET_RATING, CDataFile::ET_AUTHORS,
                           CDataFile::ET_FORMULA, CDataFile::ET_TIME};
    for (int i = 0; i < 10; ++i) {
        CDataFile::sdtype f;
        f.type = types[i];
        f.fieldID = QStringLiteral("f%1").arg(i);
        f.values = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
        f.flags = (types[i] == CDataFile::ET_NUMBER) ? 1 : 0;
        df.doc.fields.append(f);
    }
    df.doc.format.currencyPosition = 1;
    df.doc.format.currencySymbol = QStringLiteral("$");
    df.doc.format.numberFormat = 1;
    df.doc.options.insert(QStringLiteral("rew_author_name"), QStringLiteral("true"));

    const int itemCount = 100000;
    for (int n = 0; n < itemCount; ++n) {
        auto* item = new CDataFile::slinedata;
        // The item gets one value per field from construcDataLine before the casts below fill
        // those values by index.
        df.construcDataLine(item);
        *static_cast<QString*>(item->values[0]) = QStringLiteral("Item title %1").arg(n);
        *static_cast<double*>(item->values[1]) = n * 1.25;
        *static_cast<int*>(item->values[2]) = n;
        *static_cast<int*>(item->values[3]) = (1990 + n % 30) * 65536 + (1 + n % 12) * 256 + (1 + n % 28);
        *static_cast<QString*>(item->values[4]) = QStringLiteral("Category %1").arg(n % 20);
        // Tags hold indexes into the field's values list of Red, Green and Blue; item 4, for
        // example, gets {1, 2}.
        static_cast<CDataFile::SDTCategorySet*>(item->values[5])->values = {n % 3, (n + 1) % 3};
        *static_cast<int*>(item->values[6]) = n % 6;
        static_cast<CDataFile::SDTStringList*>(item->values[7])->values = QStringList{QStringLiteral("John Ronald Tolkien")};
        static_cast<CDataFile::SDTFormula*>(item->values[8])->result = n / 7.0;
        *static_cast<int*>(item->values[9]) = (n % 24) * 65536 + (n % 60) * 256;
        df.doc.items.append(item);
    }

    for (auto _ : state) {
        qint64 total = 0;
        // The lengths are summed and handed to DoNotOptimize so the conversions are not dropped as
        // unused.
        for (CDataFile::slinedata* item : qAsConst(df.doc.items)) {
            for (int f = 0; f < 10; ++f)
                total += df.fieldToText(item, f, true).size();
        }
        benchmark::DoNotOptimize(total);
    }
    // Each iteration converts 10 values for each of 100,000 items, which makes a million
    // conversions per iteration.
    state.SetItemsProcessed(state.iterations() * itemCount * 10);
}
BENCHMARK(BM_FieldToText)->Unit(benchmark::kMillisecond);

// A web answer of about 1 MB in which every character is escaped.
static void BM_Utf16ToString(benchmark::State& state)
{
    QString text;
    // Each repeat adds a six-character escape, so 170,000 of them make 1,020,000 characters.
    for (int i = 0; i < 170000; ++i)
        text += QStringLiteral("\\u00e9");
    for (auto _ : state)
        benchmark::DoNotOptimize(CDataFile::utf16ToString(text));
}
BENCHMARK(BM_Utf16ToString)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
