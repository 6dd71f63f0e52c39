#include "benchmain.h"
#include "fieldtilelist.h"
#include "largecollection.h"
#include "repage.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "thumbnailsetting.h"

#include <QComboBox>

// The quick cards creator renders its preview on every spin step and drop, synchronously: one
// refresh builds a hidden designer, lays out the card (icon, a field below, two beside it) and
// draws it for the first item, icon thumbnail included. Run with ZR_RESOURCES_DIR pointing at
// the resources folder so that icons and backgrounds are read.
namespace {

using namespace LargeCollection;

CDataFile* opened(int items)
{
    collection(items).open();
    return window().df;
}

} // namespace

static void BM_QuickCardsPreview(benchmark::State& state)
{
    CDataFile* df = opened(int(state.range(0)));
    CThumbnailSettingWin win(df, df->settings, nullptr);
    CFieldTileList* right = win.dlg->lists.at(1)->tileList();
    for (int field : {Country, Price})
        right->addTile(field, df->doc.fields.at(field).title, 0, false);
    win.dlg->backgroundCombo->setCurrentIndex(1);
    for (auto _ : state)
        win.dlg->slotLoadPreview();
}
BENCHMARK(BM_QuickCardsPreview)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Baseline: drawing the same card from a document already laid out.
static void BM_CardDrawOnly(benchmark::State& state)
{
    CDataFile* df = opened(int(state.range(0)));
    CReportPE doc(df, df->settings);
    doc.currentPage->setPageSize(QSizeF(236, 177));
    doc.updateView();
    const QPointF t = doc.calcDocViewTranslate();
    const QList<QPair<int, QRect>> fields = {{Thumbnail, QRect(0, 0, 91, 91)},
                                             {Title, QRect(0, 75, 208, 24)},
                                             {Country, QRect(75, 0, 136, 24)},
                                             {Price, QRect(75, 15, 136, 24)}};
    for (const auto& f : fields)
        CThumbnailSetting::addField(QPoint(int(t.x()) + f.second.x(), int(t.y()) + f.second.y()), f.first,
                                    doc.currentPage, &doc, df, f.second.size(), reourtParamSet());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.renderCard(0).size());
}
BENCHMARK(BM_CardDrawOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
