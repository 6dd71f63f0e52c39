#include "appsettings.h"
#include "datafile.h"
#include "reportcreator.h"
#include "reportpe.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

// Printing, card previews and the cards view build a designer they never show, only to hold a
// document; that has to stay cheap. Run with ZR_RESOURCES_DIR pointing at the resources folder
// so that the icons are really read.
namespace {

struct Collection {
    CAppSettings settings;
    CDataFile file{nullptr, &settings, false};
    Collection()
    {
        // Twenty fields of the kinds a real collection mixes.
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
    }
};

Collection& collection()
{
    static Collection c;
    return c;
}

} // namespace

static void BM_HiddenDesigner(benchmark::State& state)
{
    Collection& c = collection();
    for (auto _ : state) {
        auto* host = new CReportCreatorWin(&c.file, &c.settings, nullptr, int(state.range(0)));
        benchmark::DoNotOptimize(host->dlg->canvas->currentPage);
        delete host;
    }
}
BENCHMARK(BM_HiddenDesigner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Baseline: the document holder alone, which is all those callers use.
static void BM_BareCanvas(benchmark::State& state)
{
    Collection& c = collection();
    for (auto _ : state) {
        auto* canvas = new CReportPE(&c.file, &c.settings);
        benchmark::DoNotOptimize(canvas->currentPage);
        delete canvas;
    }
}
BENCHMARK(BM_BareCanvas)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
