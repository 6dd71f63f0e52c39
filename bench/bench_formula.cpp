/*
 * Times calcFormula on one item of a data file whose third field computes price times quantity.
 * Afterwards it checks the result: 2.5 times 4 must give 10.
 */
#include "datafile.h"

#include "benchmain.h"

// Loading a collection recomputes every Formula field of every item, each under the time limit.
static void BM_FormulaFieldPerItem(benchmark::State& state)
{
    CDataFile df(nullptr, nullptr, true);
    CDataFile::sdtype price;
    price.type = CDataFile::ET_NUMBER;
    price.fieldID = QStringLiteral("price");
    CDataFile::sdtype quantity;
    quantity.type = CDataFile::ET_INTEGER;
    quantity.fieldID = QStringLiteral("quantity");
    CDataFile::sdtype total;
    total.type = CDataFile::ET_FORMULA;
    total.fieldID = QStringLiteral("total");
    total.values = {QStringLiteral("f_price * f_quantity")};
    df.doc.fields = {price, quantity, total};
    auto* item = new CDataFile::slinedata;
    df.construcDataLine(item);
    df.doc.items.append(item);
    *static_cast<double*>(item->values[0]) = 2.5;
    *static_cast<int*>(item->values[1]) = 4;

    for (auto _ : state)
        df.calcFormula(item, 0);
    // The check runs once, after the loop, so it adds nothing to the timed part.
    if (static_cast<CDataFile::SDTFormula*>(item->values[2])->result != 10.0)
        state.SkipWithError("wrong result");
    // One item per iteration is counted as processed.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormulaFieldPerItem)->Unit(benchmark::kMicrosecond);

ZR_BENCHMARK_MAIN()
