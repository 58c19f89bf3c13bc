// The public chart's refresh road on a chart without view: the bridge
// asking a data source for N points and handing them to the core
// (updateData; 1e5 is the large-data case of a column series), extending
// a full history by 100 points (extendData, which also rebuilds the
// whole-points cache), and streaming a line of N points whose every value
// changed (streamData, then the main-thread tick that hands the drawing to
// the render side), and an application making a long line's points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "GrafonColumnSeries.h"
#include "GrafonLineSeries.h"
#include "GrafonPoint.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "Vistra.h"
#include "VistraAccess.h"
#include "VistraBenchSupport.h"
#include "VistraDataSource.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"

namespace databridgebench {

namespace {

using vistrabench::heapInUse;

class BenchSeries : public vistra::VistraSeries {
public:
    static std::shared_ptr<BenchSeries> create()
    {
        std::shared_ptr<BenchSeries> series(new BenchSeries());
        series->attachSeries3D(GrafonColumnSeries::columnSeries());
        return series;
    }
    static std::shared_ptr<BenchSeries> createLine()
    {
        std::shared_ptr<BenchSeries> series(new BenchSeries());
        series->attachSeries3D(GrafonLineSeries::lineSeries());
        return series;
    }
};

class BenchSource : public vistrabench::PointListSource {
public:
    explicit BenchSource(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            points.push_back(makePoint(double(i)));
        for (size_t i = 0; i < 100; ++i)
            extra.push_back(makePoint(double(count + i)));
    }
    static std::shared_ptr<vistra::VistraPoint> makePoint(double x)
    {
        std::shared_ptr<vistra::VistraPoint> point = vistra::VistraPoint::create();
        vistra::PointAccess::point3D(*point)->setState(GrafonPointState::pointState(x, x * 0.5));
        return point;
    }
};

void BM_UpdateDataThroughTheBridge(benchmark::State& state)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    auto series = BenchSeries::create();
    auto source = std::make_shared<BenchSource>(size_t(state.range(0)));
    series->setDataSource(source);
    chart->addSeries(series);
    for (auto _ : state)
        chart->updateData();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_UpdateDataThroughTheBridge)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Times the first updateData of a fresh chart that lays out and draws (the
// recording back end, a frame of 800 x 600), as an application's chart
// meets its data, and with `frame` the frame that follows it. `add` gives
// the chart its series and answers them, kept until the chart goes.
template <class Add> void timeFirstUpdates(benchmark::State& state, Add add, bool frame)
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    for (auto _ : state) {
        state.PauseTiming();
        NSmartPtr<Grafon> grafon = Grafon::grafon(manager);
        grafon->setFrame(NRect{{0, 0}, {800, 600}});
        std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(grafon);
        std::vector<std::shared_ptr<BenchSeries>> series = add(*chart);
        state.ResumeTiming();
        chart->updateData();
        if (frame)
            manager->mainThreadTick();
        state.PauseTiming();
        chart.reset();
        series.clear();
        grafon = nullptr;
        NMainThreadDispatcher::shared().runUntilIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// The core points are made, the chart laid out, and the column drawer
// builds its models and places every point's highlight.
void BM_FirstUpdateOfColumnsOnAChartThatDraws(benchmark::State& state)
{
    auto source = std::make_shared<BenchSource>(size_t(state.range(0)));
    timeFirstUpdates(
        state,
        [&](vistra::Vistra& chart) {
            auto series = BenchSeries::create();
            series->setDataSource(source);
            chart.addSeries(series);
            return std::vector<std::shared_ptr<BenchSeries>>{series};
        },
        false);
}
BENCHMARK(BM_FirstUpdateOfColumnsOnAChartThatDraws)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Many short line series, and the frame that follows their update.
void BM_FirstUpdateOfManyLinesOnAChartThatDraws(benchmark::State& state)
{
    // A point belongs to one series: each line has a source of its own.
    std::vector<std::shared_ptr<BenchSource>> sources;
    for (int64_t i = 0; i < state.range(0); ++i)
        sources.push_back(std::make_shared<BenchSource>(size_t(10)));
    timeFirstUpdates(
        state,
        [&](vistra::Vistra& chart) {
            std::vector<std::shared_ptr<BenchSeries>> lines;
            for (const std::shared_ptr<BenchSource>& source : sources) {
                lines.push_back(BenchSeries::createLine());
                lines.back()->setDataSource(source);
                chart.addSeries(lines.back());
            }
            return lines;
        },
        true);
}
BENCHMARK(BM_FirstUpdateOfManyLinesOnAChartThatDraws)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExtendFullHistoryBy100Points(benchmark::State& state)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    chart->setPointsHistoryLength(uint64_t(state.range(0)));
    auto series = BenchSeries::create();
    auto source = std::make_shared<BenchSource>(size_t(state.range(0)));
    series->setDataSource(source);
    chart->addSeries(series);
    chart->updateData();
    for (auto _ : state)
        chart->extendData();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_ExtendFullHistoryBy100Points)->Arg(1000)->Arg(10000);

void BM_StreamLineThroughTheBridge(benchmark::State& state)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    chart->setStreamingMode(true);
    auto series = BenchSeries::createLine();
    auto source = std::make_shared<BenchSource>(size_t(state.range(0)));
    series->setDataSource(source);
    chart->addSeries(series);
    chart->updateData();
    NMainThreadDispatcher::shared().runUntilIdle();
    double step = 0;
    for (auto _ : state) {
        step += 1;
        for (const std::shared_ptr<vistra::VistraPoint>& point : source->points) {
            GrafonPointState* pointState = vistra::PointAccess::point3D(*point)->state(0);
            pointState->setY(pointState->x() * 0.5 + step);
        }
        chart->streamData();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_StreamLineThroughTheBridge)->Arg(1000)->Arg(160000)->Unit(benchmark::kMillisecond);

// An application making a line's points as the public interface has them:
// a point of one state with x, y and z, joined with its series; with the
// heap it takes a point (the point, its state, their core objects and its
// place in the list).
void BM_MakeLinePoints(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::shared_ptr<vistra::VistraSeries> series = BenchSeries::createLine();
    for (auto _ : state) {
        const size_t before = heapInUse();
        vistra::VistraPointList points;
        points.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i)
            points.push_back(
                vistra::VistraPoint::create(vistra::VistraPointState::withXYZ(double(i), double(i % 100), 0), series));
        benchmark::DoNotOptimize(points.data());
        state.PauseTiming();
        state.counters["heap_bytes_per_point"] = double(heapInUse() - before) / double(count);
        points.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeLinePoints)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace databridgebench
