// The chart controller's refresh of a built demo chart through the public
// interface on a chart without view: the heat map (22,500 points), the
// surface (5,625) and 100 series of 30 years of columns in 2D (3,000
// points) and 3D (12,000), the controller answering every series' points
// and the bridge handing them to the core; and one spectrum mapped onto
// the streaming charts at a spectrum count of 80 (the history moved, the
// newest values and colours set, streamData).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AudioClock.h"
#include "ChartController.h"
#include "NMainThreadDispatcher.h"
#include "SyntheticAudioInput.h"
#include "Vistra.h"

namespace chartcontrollerbench {

namespace {

// A chart without view and the controller over it, built for one demo type
// in the light scheme; gone with the main thread's queue run empty.
struct BuiltChart {
    BuiltChart(int64_t type, int64_t seriesCount, int64_t yearsCount, bool in3D)
    {
        controller->setColorScheme(0);
        controller->applyColorScheme();
        controller->setSeriesCount(seriesCount);
        controller->setYearsCount(yearsCount);
        controller->setDrawIn3D(in3D);
        controller->changeChartType(type, 1);
    }
    ~BuiltChart()
    {
        controller.reset();
        chart.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    BuiltChart(const BuiltChart&) = delete;
    BuiltChart& operator=(const BuiltChart&) = delete;

    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    std::shared_ptr<demo::ChartController> controller =
        demo::ChartController::create(chart, demo::defaultChartServices());
};

void BM_ColumnUpdateData100x30(benchmark::State& state)
{
    BuiltChart built(0, 100, 30, state.range(0) != 0);
    for (auto _ : state)
        built.chart->updateData();
    state.SetItemsProcessed(int64_t(state.iterations()) * 100 * 30 * (state.range(0) ? 4 : 1));
}
BENCHMARK(BM_ColumnUpdateData100x30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range(0): the demo type, 17 heat map or 10 surface.
void BM_SingleSeriesUpdateData(benchmark::State& state)
{
    BuiltChart built(state.range(0), 1, 1, false);
    for (auto _ : state)
        built.chart->updateData();
    state.SetItemsProcessed(int64_t(state.iterations()) * (state.range(0) == 17 ? 22500 : 5625));
}
BENCHMARK(BM_SingleSeriesUpdateData)->Arg(17)->Arg(10)->Unit(benchmark::kMillisecond);

// A streaming chart capturing silence (the spectra the capture hands to
// the main thread wait there), fed one spectrum per iteration.
// range(0): the demo type; range(1): 3D.
void BM_SpectrumMapping(benchmark::State& state)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    demo::ChartServices services = demo::defaultChartServices();
    services.audioCapturer = [] {
        return std::make_unique<demo::AudioCapturer>(std::make_unique<demo::SyntheticAudioInput>(
            demo::SyntheticAudioInput::Signal{}, &demo::AudioClock::system()));
    };
    std::shared_ptr<demo::ChartController> controller = demo::ChartController::create(chart, services);
    controller->setColorScheme(0);
    controller->applyColorScheme();
    controller->setSpectrumCount(80);
    controller->setDrawIn3D(state.range(1) != 0);
    controller->changeChartType(state.range(0), 1);
    std::vector<float> spectrum(384);
    int64_t turn = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] = float(0.001 * double((k + size_t(turn)) % 40));
        controller->audioCapturerSpectrumData(spectrum.data(), int64_t(spectrum.size()));
        ++turn;
    }
    controller.reset();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_SpectrumMapping)
    ->ArgNames({"type", "3D"})
    ->Args({24, 0})
    ->Args({25, 0})
    ->Args({26, 0})
    ->Args({27, 0})
    ->Args({24, 1})
    ->Args({25, 1})
    ->Args({26, 1})
    ->Args({27, 1})
    ->Args({28, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace chartcontrollerbench
