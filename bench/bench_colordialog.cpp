#include "appsettings.h"
#include "ccolordialog.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
CAppSettings* sharedSettings()
{
    static std::unique_ptr<CAppSettings> settings(new CAppSettings);
    return settings.get();
}
} // namespace

// Opening the dialog prepares the spectrum: 360 x 256 colour conversions plus the markers.
static void BM_ColorDialogOpen(benchmark::State& state)
{
    for (auto _ : state) {
        CColorDialog dlg(sharedSettings(), false, nullptr);
        benchmark::DoNotOptimize(dlg.spectrumImage.constBits());
    }
}
BENCHMARK(BM_ColorDialogOpen)->Unit(benchmark::kMillisecond);

// Dragging over the spectrum redraws all three displays several times per mouse move; this is
// what must stay well inside one frame.
static void BM_ColorDialogDragStep(benchmark::State& state)
{
    CColorDialog dlg(sharedSettings(), true, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.spectrumLabel, &press);
    int x = 0;
    for (auto _ : state) {
        x = (x + 7) % 190;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, (x * 3) % 187), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.spectrumLabel, &move);
    }
    if (dlg.hue < 0 || dlg.hue > 359)
        state.SkipWithError("hue left its range");
}
BENCHMARK(BM_ColorDialogDragStep)->Unit(benchmark::kMicrosecond);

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
