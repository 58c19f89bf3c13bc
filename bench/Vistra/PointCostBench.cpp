// What a point costs each series type: the first updateData of a fresh
// chart that lays out and draws (the recording back end, a frame of
// 800 x 600), and the first frame after it, of one series of n points,
// in 2D and in 3D, at 10,000 and 100,000 points. Besides the time it
// reports the process's peak resident memory over that update and frame
// (the peak is reset before it) and the heap still held after the frame,
// both in bytes a point: a type whose points cost more than a line's, or
// whose cost grows faster than its point count, shows against the line's
// rows. Every case runs once, so that the largest stay bounded in time.
//
// BM_HeadlessRefreshRoad: a chart without view (Vistra::create) of two
// series of n points each of a type, through updateData, extendData (100
// points more each), streamData, updateData and streamData, with the peak
// resident memory over them in bytes a point.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "Vistra.h"
#include "VistraAccess.h"
#include "VistraAreaSeries.h"
#include "VistraBenchSupport.h"
#include "VistraBrush.h"
#include "VistraBubbleSeries.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraLineSeries.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraOHLCSeries.h"
#include "VistraPieSeries.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSequenceSeries.h"
#include "VistraSeries.h"
#include "VistraSurfaceSeries.h"
#include "VistraTreeSeries.h"

namespace pointcostbench {

namespace {

using vistra::VistraPointState;
using vistrabench::heapInUse;
using Source = vistrabench::PointListSource;

// A field of /proc/self/status in bytes (VmRSS, VmHWM), 0 when unread.
size_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, name.size(), name) == 0)
            return size_t(std::stoull(line.substr(name.size()))) * 1024;
    return 0;
}

// Makes the peak resident size (VmHWM) the current one.
void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

using MakeSeries = std::function<std::shared_ptr<vistra::VistraSeries>()>;
// The state of point i of n, in 2D or 3D.
using MakeState = std::function<std::shared_ptr<VistraPointState>(int64_t i, int64_t n, bool in3D)>;

double wave(int64_t i) { return 50 + 20 * std::sin(0.05 * double(i)); }

std::shared_ptr<VistraPointState> plain(int64_t i, int64_t, bool in3D)
{
    return in3D ? VistraPointState::alignedToXZ(i, wave(i), 0) : VistraPointState::alignedToX(i, wave(i));
}

std::shared_ptr<VistraPointState> prices(int64_t i, int64_t, bool in3D)
{
    const double base = wave(i), swing = (i % 2) ? 3 : -3;
    return in3D ? VistraPointState::alignedToXZ(i, 0, base - 6, base - swing, base + swing, base + 6)
                : VistraPointState::alignedToX(i, base - 6, base - swing, base + swing, base + 6);
}

std::shared_ptr<VistraPointState> range(int64_t i, int64_t, bool)
{
    const double base = wave(i), swing = (i % 2) ? 5 : -5;
    return VistraPointState::alignedToX(i, base - swing, base + swing);
}

std::shared_ptr<VistraPointState> bubble(int64_t i, int64_t, bool)
{
    return VistraPointState::withXYZValue(double(i), wave(i), double(i % 7), 1 + double(i % 5));
}

// A square grid of n points.
std::shared_ptr<VistraPointState> grid(int64_t i, int64_t n, bool)
{
    const int64_t side = std::max<int64_t>(1, int64_t(std::sqrt(double(n))));
    const double x = double(i % side), z = double(i / side);
    return VistraPointState::withXYZ(x, 10 + std::sin(0.1 * x) * std::cos(0.1 * z), z);
}

std::shared_ptr<VistraPointState> cell(int64_t i, int64_t n, bool)
{
    const int64_t side = std::max<int64_t>(1, int64_t(std::sqrt(double(n))));
    return VistraPointState::withXYValue(double(i % side), double(i / side), wave(i));
}

std::shared_ptr<VistraPointState> value(int64_t i, int64_t, bool) { return VistraPointState::withValue(1 + wave(i)); }

std::shared_ptr<VistraPointState> step(int64_t i, int64_t, bool)
{
    return VistraPointState::alignedToY(i, double(i), double(i) + 1);
}

// The shapes of a map of n small squares on a square grid, a gap between
// neighbours, in point order. Read once per n from GeoJSON text, outside
// the timed part; the topobase lives as long as the program.
const std::vector<std::shared_ptr<vistra::VistraMapShape>>& squareShapes(int64_t n)
{
    static std::map<
        int64_t,
        std::pair<std::shared_ptr<vistra::VistraMapTopobase>, std::vector<std::shared_ptr<vistra::VistraMapShape>>>>
        maps;
    auto found = maps.find(n);
    if (found != maps.end())
        return found->second.second;
    const int64_t side = std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(n)))));
    std::string text = R"({"type":"FeatureCollection","features":[)";
    char feature[320];
    for (int64_t i = 0; i < n; ++i) {
        // Degrees of longitude and latitude: the topobase projects them, so
        // the grid stays inside the latitudes a projection can take.
        const double x = -170 + 0.5 * double(i % side), y = -60 + 0.4 * double(i / side), d = 0.2;
        // Zero-padded identifiers keep the topobase's order the point order.
        std::snprintf(
            feature, sizeof feature,
            R"(%s{"type":"Feature","id":"S%09d","properties":{"name":"S%09d"},"geometry":{"type":"Polygon","coordinates":)"
            R"([[[%.2f,%.2f],[%.2f,%.2f],[%.2f,%.2f],[%.2f,%.2f],[%.2f,%.2f]]]}})",
            i ? "," : "", int(i), int(i), x, y, x + d, y, x + d, y + d, x, y + d, x, y);
        text += feature;
    }
    text += "]}";
    auto& entry = maps[n];
    entry.first = vistra::VistraMapTopobase::mapTopobaseWithGeoJSON(text);
    if (entry.first->shapes())
        for (const auto& [identifier, shape] : *entry.first->shapes())
            entry.second.push_back(shape);
    return entry.second;
}

std::shared_ptr<VistraPointState> region(int64_t i, int64_t n, bool)
{
    const auto& shapes = squareShapes(n);
    std::shared_ptr<VistraPointState> state = VistraPointState::withValue(wave(i));
    if (size_t(i) < shapes.size())
        state->setMarker(shapes[size_t(i)]);
    return state;
}

// A map series as maps are shown: filled regions with a border.
MakeSeries mapSeries()
{
    return [] {
        std::shared_ptr<vistra::VistraMapSeries> series = vistra::VistraMapSeries::create();
        series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0.2, 0.5, 0.9)));
        series->setBorderBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0.1, 0.1, 0.1)));
        series->setBorderThickness(1);
        return std::shared_ptr<vistra::VistraSeries>(series);
    };
}

// Times the first update and frame of a chart of one series of n points.
void firstUpdateAndFrame(benchmark::State& state, MakeSeries makeSeries, MakeState makeState, bool in3D)
{
    const int64_t n = state.range(0);
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    for (auto _ : state) {
        state.PauseTiming();
        NSmartPtr<Grafon> grafon = Grafon::grafon(manager);
        grafon->setFrame(NRect{{0, 0}, {800, 600}});
        std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(grafon);
        chart->setDrawIn3D(in3D);
        std::shared_ptr<vistra::VistraSeries> series = makeSeries();
        auto source = std::make_shared<Source>();
        source->points.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i)
            source->points.push_back(vistra::VistraPoint::create(makeState(i, n, in3D), series));
        series->setDataSource(source);
        chart->addSeries(series);
        NMainThreadDispatcher::shared().runUntilIdle();
        malloc_trim(0);
        const size_t heapBefore = heapInUse();
        const size_t residentBefore = statusBytes("VmRSS");
        resetPeak();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        chart->updateData();
        const auto updated = std::chrono::steady_clock::now();
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->renderFrame();
        const auto drawn = std::chrono::steady_clock::now();

        state.PauseTiming();
        const double points = double(n);
        const size_t peak = statusBytes("VmHWM");
        state.counters["update_ms"] = std::chrono::duration<double, std::milli>(updated - start).count();
        state.counters["frame_ms"] = std::chrono::duration<double, std::milli>(drawn - updated).count();
        state.counters["peak_rss_B/pt"] = double(peak > residentBefore ? peak - residentBefore : 0) / points;
        const size_t heapAfter = heapInUse();
        state.counters["heap_B/pt"] = double(heapAfter > heapBefore ? heapAfter - heapBefore : 0) / points;
        chart.reset();
        series.reset();
        source.reset();
        grafon = nullptr;
        NMainThreadDispatcher::shared().runUntilIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// Two series of n points each on a chart without view, through the
// public refresh road.
void headlessRefreshRoad(benchmark::State& state, MakeSeries makeSeries, MakeState makeState, bool in3D)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
        chart->setDrawIn3D(in3D);
        std::vector<std::shared_ptr<vistra::VistraSeries>> series;
        std::vector<std::shared_ptr<Source>> sources;
        for (int k = 0; k < 2; ++k) {
            series.push_back(makeSeries());
            sources.push_back(std::make_shared<Source>());
            sources.back()->points.reserve(size_t(n));
            for (int64_t i = 0; i < n; ++i)
                sources.back()->points.push_back(vistra::VistraPoint::create(makeState(i, n, in3D), series.back()));
            for (int64_t i = n; i < n + 100; ++i)
                sources.back()->extra.push_back(vistra::VistraPoint::create(makeState(i, n, in3D), series.back()));
            series.back()->setDataSource(sources.back());
            chart->addSeries(series.back());
        }
        NMainThreadDispatcher::shared().runUntilIdle();
        malloc_trim(0);
        const size_t residentBefore = statusBytes("VmRSS");
        resetPeak();
        state.ResumeTiming();

        chart->updateData();
        chart->extendData();
        chart->streamData();
        NMainThreadDispatcher::shared().runUntilIdle();
        chart->updateData();
        chart->streamData();
        NMainThreadDispatcher::shared().runUntilIdle();

        state.PauseTiming();
        const size_t peak = statusBytes("VmHWM");
        state.counters["peak_rss_B/pt"] = double(peak > residentBefore ? peak - residentBefore : 0) / double(2 * n);
        chart.reset();
        series.clear();
        sources.clear();
        NMainThreadDispatcher::shared().runUntilIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * n);
}

struct TypeCase {
    const char* name;
    MakeSeries makeSeries;
    MakeState makeState;
    bool in2D;
    bool in3D;
};

template <class S> MakeSeries maker()
{
    return [] { return std::shared_ptr<vistra::VistraSeries>(S::create()); };
}

// A series of a type with no look of its own, given a brush: without one it
// draws nothing, and its points would cost only their update.
template <class S> MakeSeries brushed()
{
    return [] {
        std::shared_ptr<S> series = S::create();
        series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0.2, 0.5, 0.9)));
        return std::shared_ptr<vistra::VistraSeries>(series);
    };
}

// A series whose 2D glyphs are lines as wide as its border, given one: with
// the default of none it draws nothing in 2D.
template <class S> MakeSeries outlined()
{
    return [] {
        std::shared_ptr<S> series = S::create();
        series->setBorderThickness(1);
        return std::shared_ptr<vistra::VistraSeries>(series);
    };
}

const std::vector<TypeCase>& typeCases()
{
    static const std::vector<TypeCase> cases = {
        {"Line", maker<vistra::VistraLineSeries>(), plain, true, true},
        {"Step", maker<vistra::VistraStepSeries>(), plain, true, true},
        {"Area", maker<vistra::VistraAreaSeries>(), plain, true, true},
        {"Column", maker<vistra::VistraColumnSeries>(), plain, true, true},
        {"Bar", maker<vistra::VistraBarSeries>(), plain, true, false},
        {"Bubble", maker<vistra::VistraBubbleSeries>(), bubble, true, true},
        {"OHLC", outlined<vistra::VistraOHLCSeries>(), prices, true, true},
        {"Candlestick", maker<vistra::VistraCandlestickSeries>(), prices, true, true},
        {"Band", maker<vistra::VistraBandSeries>(), range, true, true},
        {"Ribbon", maker<vistra::VistraRibbonSeries>(), plain, false, true},
        {"Sequence", brushed<vistra::VistraSequenceSeries>(), step, true, false},
        {"Surface", brushed<vistra::VistraSurfaceSeries>(), grid, false, true},
        {"Heatmap", maker<vistra::VistraHeatmapSeries>(), cell, true, false},
        {"Pie", maker<vistra::VistraPieSeries>(), value, true, true},
        {"Funnel", maker<vistra::VistraFunnelSeries>(), value, true, false},
        {"Map", mapSeries(), region, true, true},
        {"TreeMap", brushed<vistra::VistraTreeMapSeries>(), value, true, false},
    };
    return cases;
}

const bool registered = [] {
    for (const TypeCase& type : typeCases())
        for (const bool in3D : {false, true}) {
            if (!(in3D ? type.in3D : type.in2D))
                continue;
            const std::string name = std::string("BM_FirstUpdateAndFrame/") + type.name + (in3D ? "3D" : "2D");
            benchmark::RegisterBenchmark(name.c_str(), firstUpdateAndFrame, type.makeSeries, type.makeState, in3D)
                ->Arg(10000)
                ->Arg(100000)
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    // The road of the types a point of which once cost the most, at the
    // size that showed it.
    for (const char* type : {"Line", "Column", "Area", "OHLC", "Candlestick"})
        for (const bool in3D : {false, true})
            for (const TypeCase& one : typeCases())
                if (std::string(one.name) == type) {
                    const std::string name = std::string("BM_HeadlessRefreshRoad/") + type + (in3D ? "3D" : "2D");
                    benchmark::RegisterBenchmark(name.c_str(), headlessRefreshRoad, one.makeSeries, one.makeState, in3D)
                        ->Arg(100000)
                        ->Iterations(1)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
    return true;
}();

} // namespace

} // namespace pointcostbench
