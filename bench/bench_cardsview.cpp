// The cards view of a large collection (see largecollection.h for the data), at 10,000 and
// 100,000 items, beside a bare baseline measured in the same run:
//   UpdateThumbs  rebuilding the card records (the "Cards" command's rebuild), against a plain
//                 loop reading the same rows' items and bottom-field texts
//   PaintCards    painting a cards viewport of 200 default cards (20 x 10 at 50 %), each card
//                 rendered from the design with its item's thumbnail
#include "benchmain.h"
#include "largecollection.h"

#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "viewlistmodel.h"

#include <QSlider>

using namespace LargeCollection;

namespace {

CCollector* opened(int items)
{
    Collection& c = collection(items);
    CDataFile* df = window().df;
    if (df->fileName != c.fileName || df->doc.items.size() != c.items)
        c.open();
    return window().collector;
}

} // namespace

static void BM_UpdateThumbs(benchmark::State& state)
{
    CCollector* c = opened(int(state.range(0)));
    CListWidget* area = c->listWidget;
    c->OnThumb();
    for (auto _ : state)
        area->updateThumbs(c->dataFile);
    state.counters["cards"] = area->cardModel->rowCount();
}
BENCHMARK(BM_UpdateThumbs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_UpdateThumbsBaseline(benchmark::State& state)
{
    CCollector* c = opened(int(state.range(0)));
    CDataFile* df = c->dataFile;
    CGridModel* rows = c->listWidget->gridModel;
    for (auto _ : state) {
        QStringList texts;
        texts.reserve(rows->rowCount());
        for (int row = 0; row < rows->rowCount(); ++row)
            texts << df->fieldToText(df->doc.items.at(rows->itemIndex(row)), 0, true);
        benchmark::DoNotOptimize(texts.size());
    }
}
BENCHMARK(BM_UpdateThumbsBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_PaintCards(benchmark::State& state)
{
    CCollector* c = opened(int(state.range(0)));
    CListWidget* area = c->listWidget;
    c->OnThumb();
    area->scaleSlider->setValue(50);
    // 58 pixels a card with the spacing: 20 columns and 10 rows.
    area->cardsView->resize(20 * 58 + 4, 10 * 58 + 4);
    area->cardsView->doItemsLayout();
    QImage target(area->cardsView->viewport()->size(), QImage::Format_ARGB32);
    for (auto _ : state)
        area->cardsView->viewport()->render(&target);
    area->scaleSlider->setValue(100);
}
BENCHMARK(BM_PaintCards)->Arg(10000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
