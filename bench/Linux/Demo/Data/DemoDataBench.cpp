// The data the chart controller hands the chart on each update, without the
// chart: the heat map's 22,500 states, the surface's 5,625 states with their
// colours, 100 series of columns over 30 years in 3D (12,000 states), and
// the 2D streaming line's 80 states coloured along the rainbow.
#include <benchmark/benchmark.h>

#include "DemoColorSchemes.h"
#include "DemoFormulas.h"

namespace demodatabench {

namespace {

void BM_HeatmapStates(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(demo::heatmapStates());
    state.SetItemsProcessed(state.iterations() * demo::kHeatmapSide * demo::kHeatmapSide);
}
BENCHMARK(BM_HeatmapStates);

void BM_SurfaceStates(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(demo::surfaceStates(4));
    state.SetItemsProcessed(state.iterations() * demo::kSurfaceSide * demo::kSurfaceSide);
}
BENCHMARK(BM_SurfaceStates);

void BM_ColumnStates100x30(benchmark::State& state)
{
    for (auto _ : state) {
        for (int64_t tag = 0; tag < 100; ++tag)
            benchmark::DoNotOptimize(demo::columnStates(tag, 30, true));
    }
    state.SetItemsProcessed(state.iterations() * 100 * 30 * 4);
}
BENCHMARK(BM_ColumnStates100x30);

void BM_StreamingLineStates(benchmark::State& state)
{
    std::vector<demo::Color> rainbow = demo::rainbowColors(demo::lightPalette());
    for (auto _ : state)
        benchmark::DoNotOptimize(demo::streamingStates(26, 0, 80, 11, false, rainbow));
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_StreamingLineStates);

} // namespace

} // namespace demodatabench
