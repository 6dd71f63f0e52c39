#include "repageitem.h"

#include "benchmain.h"

// Barcode items are drawn from scratch on every paint (designer, card tiles, each printed
// page), so one drawing is what a page with many barcodes pays per item.
static void BM_DrawCode128(benchmark::State& state)
{
    const QString text = QStringLiteral("ZR-2024-000123-ABCDE"); // 20 characters
    for (auto _ : state) {
        QImage image = CREPageItem::drawBarcode(text, 2, Qt::black);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DrawCode128)->Unit(benchmark::kMicrosecond);

static void BM_DrawQrCode(benchmark::State& state)
{
    const QString text = QStringLiteral("https://example.org/items/00012345?c=789"); // 40 characters
    for (auto _ : state) {
        QImage image = CREPageItem::drawBarcode(text, 0, Qt::black);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DrawQrCode)->Unit(benchmark::kMicrosecond);

ZR_BENCHMARK_MAIN()
