/*
 * Times the image effects and the editor's slider release on a 4096 x 4096 picture. Each effect
 * benchmark builds a fresh Pair outside the timed loop: a source filled with a colour gradient and
 * a target of the same size. It then repeats one effect from source to target. BM_SliderRelease
 * instead drives a real editor window, so it also times the preview work and the repaint.
 */
#include "appsettings.h"
#include "imgadj.h"
#include "ipeffects.h"
#include "rawimage.h"

#include <QImage>
#include <QSlider>
#include <QListWidget>

#include "benchmain.h"

namespace {

// The largest picture the image store keeps: 4096 x 4096, with every colour channel varying.
constexpr int side = 4096;

void fill(CRAWImage& image)
{
    image.New(side, side);
    for (int y = 0; y < side; ++y) {
        // Rows are side * 4 bytes apart, four bytes per pixel.
        uchar* p = image.bits + size_t(y) * side * 4;
        for (int x = 0; x < side; ++x, p += 4) {
            // Each channel changes with x, y or both. For example, pixel (300, 10) gets 44, 10 and
            // 54, since uchar wraps 300 and 310 modulo 256.
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(x + y);
        }
    }
}

struct Pair {
    Pair()
    {
        // The gradient is written once per benchmark, before timing starts, so filling the source
        // never counts in the results.
        fill(source);
        target.New(side, side);
    }
    CRAWImage source;
    CRAWImage target;
};

} // namespace

static void BM_ColorAdj(benchmark::State& state)
{
    Pair pair;
    for (auto _ : state)
        CIPEffects::ColorAdj(120, 80, 150, pair.source, pair.target);
}
BENCHMARK(BM_ColorAdj)->Unit(benchmark::kMillisecond);

static void BM_HSVColorAdj(benchmark::State& state)
{
    Pair pair;
    for (auto _ : state)
        CIPEffects::HSVColorAdj(30, 90, 110, state.range(0) != 0, pair.source, pair.target);
}
BENCHMARK(BM_HSVColorAdj)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_BRCColorAdj(benchmark::State& state)
{
    Pair pair;
    for (auto _ : state)
        CIPEffects::BRCColorAdj(20, 260, pair.source, pair.target);
}
BENCHMARK(BM_BRCColorAdj)->Unit(benchmark::kMillisecond);

static void BM_Crop(benchmark::State& state)
{
    Pair pair;
    CRAWImage cut;
    for (auto _ : state) {
        // The cut is allocated again each round, so its allocation is timed together with the
        // crop.
        cut.New(side - 100, side - 100);
        CIPEffects::Crop(50, 50, cut, pair.source);
    }
}
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond);

static void BM_FlipH(benchmark::State& state)
{
    Pair pair;
    for (auto _ : state)
        CIPEffects::FlipH(pair.source, pair.target);
}
BENCHMARK(BM_FlipH)->Unit(benchmark::kMillisecond);

static void BM_FlipW(benchmark::State& state)
{
    Pair pair;
    for (auto _ : state)
        CIPEffects::FlipW(pair.source, pair.target);
}
BENCHMARK(BM_FlipW)->Unit(benchmark::kMillisecond);

static void BM_Rotate90(benchmark::State& state)
{
    Pair pair;
    for (auto _ : state)
        CIPEffects::Rotate90(pair.source, pair.target, state.range(0) != 0);
}
// Both values of the last Rotate90 argument are measured.
BENCHMARK(BM_Rotate90)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_CopyFrom(benchmark::State& state)
{
    Pair pair;
    // Copies source into target each round, so one copy of a full-size picture is timed.
    for (auto _ : state)
        pair.target.CopyFrom(&pair.source);
}
BENCHMARK(BM_CopyFrom)->Unit(benchmark::kMillisecond);

static void BM_FromQImage(benchmark::State& state)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    CRAWImage raw;
    for (auto _ : state)
        raw.fromQImage(&picture, false);
}
BENCHMARK(BM_FromQImage)->Unit(benchmark::kMillisecond);

// What the user waits for when letting go of a slider in the editor: the preview pair and the
// full-size pair worked afresh, and the window repainted.
static void BM_SliderRelease(benchmark::State& state)
{
    CAppSettings settings;
    CImgAdjWin win(nullptr, nullptr, &settings);
    CImgAdj* adj = win.imgAdj;
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(QColor(180, 90, 40));
    adj->setImage(&picture);
    // Set up once, before the window is shown and before timing starts.
    adj->changePage(adj->cropEntry, adj->cropEntry);
    win.show();
    QListWidgetItem* pages[] = {adj->rgbEntry, adj->hsvEntry, adj->brightnessEntry};
    QSlider* sliders[] = {adj->redSlider, adj->hueSlider, adj->contrastSlider};
    // The benchmark argument (0, 1 or 2) picks both the page and the matching slider.
    const int page = int(state.range(0));
    adj->pageList->setCurrentItem(pages[page]);
    QSlider* slider = sliders[page];
    int value = 10;
    for (auto _ : state) {
        // Pressing the slider and moving it are left out of the timing, so each round times only
        // the release.
        state.PauseTiming();
        slider->setSliderDown(true);
        slider->setValue(value);
        // Alternates between 10 and 20, so every release sees a changed value.
        value = value == 10 ? 20 : 10;
        state.ResumeTiming();
        slider->setSliderDown(false);
    }
}
BENCHMARK(BM_SliderRelease)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN();
