// The chart's data roads on the recording back end, with the drawers that
// series take while their drawing is not built (they build nothing), so
// that the road itself is timed: statistics, axes, counters, legend and
// layout requests.
//
// - updateData of 1, 10 and 50 line series of 100, 1,000 and 10,000 points,
//   absolute and additive;
// - streamData of 5 series of 512 values changed in place, inside one
//   transaction on the main thread, then the main-thread tick that lays
//   the batch out: the delivery budget is 1/30 s, the road must stay under
//   5 ms;
// - extendData by 512 points per series at the 1000-point window (5
//   series).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonLineSeries.h"
#include "GrafonPoint.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLContext.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NString.h"

namespace dataroadbench {

namespace {

class BenchSource : public GrafonSeriesDataSource {
public:
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return points; }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return name; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override { return extra; }

    NSmartPtr<NArray> points;
    NSmartPtr<NArray> extra;
    NSmartPtr<NString> name = NString::stringWithUTF8String("series");
};

NSmartPtr<NArray> makePoints(uint64_t count, uint64_t first, int seed)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (uint64_t i = 0; i < count; ++i)
        points->addObject(GrafonPoint::pointWithState(
            GrafonPointState::pointState(double(first + i), double(int64_t((i * 7 + seed) % 23) - 5), 0)));
    return points;
}

struct RoadChart {
    RoadChart(int seriesCount, uint64_t pointCount, int32_t axesType)
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        chart = Grafon::grafon(manager);
        chart->cartesianSystem()->setValueAxesType(axesType);
        sources.resize(size_t(seriesCount));
        for (int s = 0; s < seriesCount; ++s) {
            sources[size_t(s)].points = makePoints(pointCount, 0, s);
            NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
            line->setDataSource(&sources[size_t(s)]);
            chart->addSeries(line);
            series.push_back(line);
        }
        chart->updateData();
        settle();
    }
    ~RoadChart()
    {
        for (NSmartPtr<GrafonLineSeries>& line : series)
            line->setDataSource(nullptr);
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void settle()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
    std::vector<BenchSource> sources;
    std::vector<NSmartPtr<GrafonLineSeries>> series;
};

void BM_UpdateData(benchmark::State& state)
{
    RoadChart road(int(state.range(0)), uint64_t(state.range(1)), int32_t(state.range(2)));
    for (auto _ : state) {
        road.chart->updateData();
        road.settle();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
}
BENCHMARK(BM_UpdateData)
    ->ArgNames({"series", "points", "axesType"})
    ->ArgsProduct({{1, 10, 50}, {100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_StreamDataInTransaction(benchmark::State& state)
{
    RoadChart road(5, 512, 0);
    uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        road.manager->beginTransaction();
        for (NSmartPtr<GrafonLineSeries>& line : road.series) {
            NMutableArray* points = line->points();
            for (uint64_t i = 0; i < points->count(); ++i)
                NQueryClass<GrafonPoint>(points->objectAtIndexNR(i))
                    ->state(0)
                    ->setY(double((i * 13 + frame) % 97) + (frame % 3 == 0 ? 100 : 0));
        }
        road.chart->streamData();
        road.manager->endTransaction();
        road.settle();
    }
}
BENCHMARK(BM_StreamDataInTransaction)->Unit(benchmark::kMicrosecond);

void BM_ExtendDataAtTheWindow(benchmark::State& state)
{
    RoadChart road(5, 1000, 0);
    uint64_t next = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t s = 0; s < road.sources.size(); ++s)
            road.sources[s].extra = makePoints(512, next, int(s));
        next += 512;
        state.ResumeTiming();
        road.chart->extendData();
        road.settle();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 5 * 512);
}
BENCHMARK(BM_ExtendDataAtTheWindow)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace dataroadbench
