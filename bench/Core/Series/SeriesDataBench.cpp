// A series reading its data from an in-memory source whose points are
// made beforehand, so only the series' own work is timed: a full reload
// (updateData) of 1,000 to 1,000,000 points, and an extension by 512
// points at the 1000-point history window, once with the window full (512
// of the oldest dropped each time) and once filling it without drops; and
// a smoothed series (spline, resolution 32, so a window of 32,000 points)
// extended by 16 points (481 smoothed) with its window full.
// The streaming chart extends five series thirty times a second.
//
// Counters: allocations and bytes allocated per point handled.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "GrafonDataSmoother.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NBitmap.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NString.h"

namespace seriesdatabench {

namespace {

std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_bytes{0};
void countAllocation(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(int64_t(size), std::memory_order_relaxed);
}

NSmartPtr<NArray> makePoints(uint64_t count)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (uint64_t i = 0; i < count; ++i)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), double(i % 7))));
    return points;
}

class MemorySource : public GrafonSeriesDataSource {
public:
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return points; }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return name; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override { return extra; }

    NSmartPtr<NArray> points;
    NSmartPtr<NArray> extra;
    NSmartPtr<NString> name = NString::stringWithUTF8String("bench");
};

void report(benchmark::State& state, uint64_t pointsPerIteration)
{
    const double points = double(state.iterations()) * double(pointsPerIteration);
    state.counters["allocs/point"] = double(g_allocations.load()) / points;
    state.counters["bytes/point"] = double(g_bytes.load()) / points;
    state.SetItemsProcessed(int64_t(points));
}

void BM_SeriesUpdateData(benchmark::State& state)
{
    const uint64_t count = uint64_t(state.range(0));
    MemorySource source;
    source.points = makePoints(count);
    NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
    series->setDataSource(&source);
    series->updateData();
    g_allocations = 0;
    g_bytes = 0;
    for (auto _ : state) {
        NSetMallocHook(countAllocation);
        series->updateData();
        NSetMallocHook(nullptr);
    }
    report(state, count);
}

// Extends a series of `start` points by 512; the series is reloaded
// between iterations, untimed.
void runExtension(benchmark::State& state, uint64_t start)
{
    MemorySource source;
    source.points = makePoints(start);
    source.extra = makePoints(512);
    NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
    series->setDataSource(&source);
    g_allocations = 0;
    g_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        series->updateData();
        state.ResumeTiming();
        NSetMallocHook(countAllocation);
        series->extendData();
        NSetMallocHook(nullptr);
    }
    report(state, 512);
}

void BM_SeriesExtendWithDrops(benchmark::State& state) { runExtension(state, 1000); }

void BM_SmoothedSeriesExtendWithDrops(benchmark::State& state)
{
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    smoother->setResolution(32);
    MemorySource source;
    source.points = makePoints(1000);
    source.extra = makePoints(16);
    NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
    series->setDataSmoother(smoother);
    series->setDataSource(&source);
    series->updateData();
    // Fill the window of 32 x 1000 points.
    while (series->points()->count() + 481 <= 32000)
        series->extendData();
    g_allocations = 0;
    g_bytes = 0;
    for (auto _ : state) {
        NSetMallocHook(countAllocation);
        series->extendData();
        NSetMallocHook(nullptr);
    }
    report(state, 16);
}
void BM_SeriesExtendWithoutDrops(benchmark::State& state) { runExtension(state, 488); }

} // namespace

BENCHMARK(BM_SeriesUpdateData)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeriesExtendWithDrops)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeriesExtendWithoutDrops)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmoothedSeriesExtendWithDrops)->Unit(benchmark::kMicrosecond);

} // namespace seriesdatabench
