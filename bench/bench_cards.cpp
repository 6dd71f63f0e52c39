#include "appsettings.h"
#include "benchmain.h"
#include "datafile.h"
#include "repage.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "thumbnailsetting.h"

#include <QComboBox>

#include <map>
#include <memory>

// The quick cards creator renders its preview on every spin step and drop, synchronously: one
// refresh builds a hidden designer, lays out the card and draws it for the first item. Run with
// ZR_RESOURCES_DIR pointing at the resources folder so that icons and backgrounds are read.
namespace {

struct Collection {
    CAppSettings settings;
    CDataFile file{nullptr, &settings, false};
    explicit Collection(int items)
    {
        const int kinds[] = {CDataFile::ET_STRING, CDataFile::ET_TEXT, CDataFile::ET_NUMBER, CDataFile::ET_DATE,
                             CDataFile::ET_IMAGELIST, CDataFile::ET_CATEGORY, CDataFile::ET_TAGS,
                             CDataFile::ET_RATING, CDataFile::ET_ICON, CDataFile::ET_AUTHORS};
        for (int i = 0; i < 20; ++i) {
            CDataFile::sdtype field;
            field.type = kinds[i % 10];
            field.title = QStringLiteral("Field number %1").arg(i);
            field.fieldID = QStringLiteral("F%1").arg(i);
            file.doc.fields.append(field);
        }
        const QString words = QStringLiteral("silver proof coin from the mint of the old kingdom, ");
        for (int n = 0; n < items; ++n) {
            auto* item = new CDataFile::slinedata;
            file.construcDataLine(item);
            for (int f = 0; f < 20; ++f) {
                const int type = file.doc.fields.at(f).type;
                if (type == CDataFile::ET_STRING || type == CDataFile::ET_TEXT)
                    *static_cast<QString*>(item->values[f]) = words.repeated(1 + (n + f) % 4).left(10 + (n * 7 + f) % 190);
            }
            file.doc.items.append(item);
        }
    }
};

Collection& collection(int items)
{
    static std::map<int, std::unique_ptr<Collection>> made;
    std::unique_ptr<Collection>& c = made[items];
    if (!c)
        c.reset(new Collection(items));
    return *c;
}

} // namespace

static void BM_QuickCardsPreview(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    CThumbnailSettingWin win(&c.file, &c.settings, nullptr);
    win.dlg->backgroundCombo->setCurrentIndex(1);
    for (auto _ : state)
        win.dlg->slotLoadPreview();
}
BENCHMARK(BM_QuickCardsPreview)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Baseline: drawing the same card from a document already laid out.
static void BM_CardDrawOnly(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    CReportPE doc(&c.file, &c.settings);
    doc.currentPage->setPageSize(QSizeF(236, 177));
    doc.updateView();
    for (int f : {0, 1, 3})
        CThumbnailSetting::addField(QPoint(20, 20 + 20 * f), f, doc.currentPage, &doc, &c.file, QSize(200, 24),
                                    reourtParamSet());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.renderCard(0).size());
}
BENCHMARK(BM_CardDrawOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
