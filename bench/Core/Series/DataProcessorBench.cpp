// The chart's data processor over 1, 10 and 50 series of 100, 1,000 and
// 10,000 points, absolute and additive: the full pass of an update, the
// stream pass (values changed in place, extremes gathered anew) and the
// extend pass of a chart at its history length (each series appends 1 %
// and drops as many of its oldest points, so the pass gathers everything
// again). The counter stackSumsMB is the size of the stacked totals
// (18 planes x points x stamps doubles). Then the stacking cache: one
// value per cell for 10,000 cells, with 1 or 4 values per cell, additive
// and percent.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NMutableArray.h"

namespace dataprocessorbench {

namespace {

// Appends `extra` points per extension, numbered on from the last.
class BenchSource : public GrafonSeriesDataSource {
public:
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override
    {
        NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
        for (int64_t i = 0; i < extra; ++i, ++next)
            points->addObject(GrafonPoint::pointWithState(
                GrafonPointState::pointState(double(next), double((next * 37 + seed) % 200) - 60)));
        return points;
    }

    int64_t extra = 1;
    int64_t next = 0;
    int64_t seed = 0;
};

struct BenchChart {
    BenchChart(int64_t seriesCount, int64_t points, int32_t axesType)
        : manager(NGLRenderManager::renderManager()), chart(Grafon::grafon(manager))
    {
        chart->cartesianSystem()->setValueAxesType(axesType);
        chart->setPointsHistoryLength(points);
        sources.resize(size_t(seriesCount));
        for (int64_t s = 0; s < seriesCount; ++s) {
            NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
            chart->addSeries(series);
            BenchSource& source = sources[size_t(s)];
            source.seed = s * 11;
            source.extra = points;
            series->setDataSource(&source);
            series->extendData();
            source.extra = std::max<int64_t>(1, points / 100);
            all.push_back(series);
        }
        chart->dataProcessor()->prepareData();
    }
    ~BenchChart()
    {
        all.clear();
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
    std::vector<BenchSource> sources;
    std::vector<NSmartPtr<GrafonSeries>> all;
};

// pass: 0 full, 1 stream, 2 extend.
void BM_DataProcessorPass(benchmark::State& state)
{
    const int pass = int(state.range(0));
    BenchChart bench(state.range(1), state.range(2), int32_t(state.range(3)));
    GrafonDataProcessor* processor = bench.chart->dataProcessor();
    for (auto _ : state) {
        if (pass == 0) {
            processor->prepareData();
        } else if (pass == 1) {
            benchmark::DoNotOptimize(processor->streamData());
        } else {
            state.PauseTiming();
            bench.chart->setPointsDropped(false);
            for (const NSmartPtr<GrafonSeries>& series : bench.all)
                series->extendData();
            state.ResumeTiming();
            benchmark::DoNotOptimize(processor->extendData());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(2));
    state.counters["stackSumsMB"] = double(processor->stackSums().size() * sizeof(double)) / 1e6;
}
BENCHMARK(BM_DataProcessorPass)
    ->ArgsProduct({{0, 1, 2}, {1, 10, 50}, {100, 1000, 10000}, {0, 1}})
    ->ArgNames({"pass", "series", "points", "axesType"})
    ->Unit(benchmark::kMicrosecond);

void BM_ValueCacheTenThousandCells(benchmark::State& state)
{
    constexpr int64_t kCells = 10000;
    const int64_t perCell = state.range(1);
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    NSmartPtr<Grafon> chart = Grafon::grafon(manager);
    chart->cartesianSystem()->setValueAxesType(int32_t(state.range(0)));
    const bool percent = state.range(0) == 2;
    for (auto _ : state) {
        // Percent stacking sums the cells first (resetValueCache does so
        // from the series; here there are none).
        chart->resetValueCache();
        for (int64_t k = 0; percent && k < perCell; ++k)
            for (int64_t cell = 0; cell < kCells; ++cell)
                chart->addValueToSum(float(cell % 7 - 3), cell, 0, false, false, false);
        float bottom = 0, top = 0;
        for (int64_t k = 0; k < perCell; ++k)
            for (int64_t cell = 0; cell < kCells; ++cell)
                chart->addValueToCache(float(cell % 7 - 3), cell, 0, false, false, false, false, k % 2 == 1, bottom,
                                       top);
        benchmark::DoNotOptimize(top);
    }
    state.SetItemsProcessed(state.iterations() * kCells * perCell);
    chart = nullptr;
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_ValueCacheTenThousandCells)
    ->ArgsProduct({{1, 2}, {1, 4}})
    ->ArgNames({"axesType", "perCell"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace dataprocessorbench
