// Colouring a series point by point: the drawers ask a gradient brush
// scale for each point's premultiplied colour (colorForValue) and, for
// banded scales, for its brush (brushForValue). A heat map of 100,000
// cells over a scale of 10 solid brushes is measured both ways; the band
// search walks the boundaries from the start, so the cost per point grows
// with the number of bands. A gradient brush of 16 stops turned into a
// model (the chart's background and range overlay) is measured apart.
// Target: 100,000 colours from a 10-band scale under 10 ms on one core.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"
#include "NWHelper.h"

namespace brushscalebench {

namespace {

constexpr int kPoints = 100000;

NSmartPtr<NWBrushScale> scaleOfBands(int bands)
{
    NSmartPtr<NMutableArray> brushes = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> values = NMutableArray::mutableArray();
    for (int i = 0; i < bands; ++i) {
        brushes->addObject(NWSolidColorBrush::solidColorBrush(
                               NColor::colorWithRGBA(uint8_t(i * 25), uint8_t(255 - i * 25), 128, 255).get())
                               .get());
        values->addObject(NNumber::numberWithDouble(i * 10.0).get());
    }
    return NWBrushScale::brushScale(brushes.get(), values.get());
}

std::vector<double> pointValues(int bands)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-5.0, bands * 10.0);
    std::vector<double> values(kPoints);
    for (double& v : values)
        v = value(random);
    return values;
}

void BM_ColorForValue(benchmark::State& state)
{
    int bands = int(state.range(0));
    NSmartPtr<NWBrushScale> scale = scaleOfBands(bands);
    std::vector<double> values = pointValues(bands);
    std::vector<float> colors(size_t(kPoints) * 4);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i)
            scale->colorForValue(values[size_t(i)], &colors[size_t(i) * 4]);
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ColorForValue)->Arg(2)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_BrushForValue(benchmark::State& state)
{
    int bands = int(state.range(0));
    NSmartPtr<NWBrushScale> scale = scaleOfBands(bands);
    std::vector<double> values = pointValues(bands);
    for (auto _ : state) {
        NWBrush* last = nullptr;
        for (int i = 0; i < kPoints; ++i)
            last = scale->brushForValue(values[size_t(i)]).get();
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BrushForValue)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_GradientModel(benchmark::State& state)
{
    NSmartPtr<NMutableArray> stops = NMutableArray::mutableArray();
    for (int i = 0; i < 16; ++i)
        stops->addObject(
            NWGradientStop::gradientStop(NColor::colorWithRGBA(uint8_t(i * 16), 0, 255, 255).get(), i / 15.0).get());
    NSmartPtr<NWLinearGradientBrush> brush = NWLinearGradientBrush::linearGradientBrush();
    brush->setGradientStops(stops.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(NWHelper::createModelForLinearGradient(brush.get()));
}
BENCHMARK(BM_GradientModel)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace brushscalebench
