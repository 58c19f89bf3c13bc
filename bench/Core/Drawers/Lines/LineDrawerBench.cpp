// The line drawer on the Metal back end at 1024 x 768, offscreen, on the
// processor's Vulkan renderer (lavapipe unless VISTRANE_VULKAN_DEVICE
// names another):
//  - BM_LinePanFrame/n: one frame of a 2D line chart of n points (one
//    series over the whole target) while its projection pans, frame after
//    frame;
//  - BM_LineUpdateData/n/selection: the chart's updateData for the same
//    chart (the series' points read again, the axes, and the drawer's
//    strips), with point selection on (every point gets a picking probe)
//    or off; the commit that hands the models to the render side is not
//    timed;
//  - BM_LineStreaming: the demo's streaming case, 5 line series of 512
//    values streamed at 30 Hz for 10 s on this thread (new values, then
//    streamData and a frame, 300 times). Its counter cpu_s_per_s is the
//    process CPU time spent per second of streamed data, which on lavapipe
//    includes the rasteriser's threads; main_cpu_s_per_s is this thread's
//    share (the updates, the models and the encoding of the frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "Grafon.h"
#include "GrafonLineDrawer.h"
#include "GrafonLineSeries.h"
#include "GrafonPoint.h"
#include "GrafonUserInfo.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NWBrush.h"
#include "OffscreenMetal.h"

namespace linedrawerbench {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A chart of `seriesCount` line series of `values` points each, drawn over
// the whole target; the axes span the plot.
struct LineChart {
    NSmartPtr<NGLRenderManager> manager;
    NGLMetalStateManager* backEnd = nullptr;
    NSmartPtr<Grafon> chart;
    float panX = 0;
    NSmartPtr<GrafonLineDrawer> drawer;
    std::vector<NSmartPtr<GrafonLineSeries>> series;

    LineChart(int64_t seriesCount, int64_t values, bool streaming)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        backEnd = NGLMetal(manager->stateManager());
        backEnd->setViewPort(0, 0, kWidth, kHeight, false);
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        chart = Grafon::grafon(manager);
        chart->setStreamingMode(streaming);
        place(0, double(values));
        place(2, 10);
        drawer = chart->getDrawerOfType<GrafonLineDrawer>(false, false, false, false);
        drawer->setFrustumCullingEnabled(false);
        for (int64_t s = 0; s < seriesCount; ++s) {
            NSmartPtr<GrafonLineSeries> one = GrafonLineSeries::lineSeries();
            one->setBrush(NWSolidColorBrush::solidColorBrush(
                NColor::colorWithRGBA(uint8_t(40 * s), uint8_t(255 - 2 * s), 128, 255)));
            chart->addSeries(one);
            for (int64_t v = 0; v < values; ++v)
                one->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(v), value(s, v, 0))));
            drawer->addSeries(one);
            series.push_back(one);
        }
    }
    ~LineChart()
    {
        backEnd->waitIdle();
        series.clear();
        drawer = nullptr;
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void place(GrafonValueAxisKind kind, double max)
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
        axis->m_min = 0;
        axis->m_max = max;
        axis->m_length = 1;
        axis->m_hasOffset = false;
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_controlCellCount = int64_t(max) + 1;
        axis->m_cellCount = int64_t(max);
    }
    static double value(int64_t s, int64_t v, int64_t step)
    {
        return 5 + 4 * std::sin(0.01 * double(v) + 0.3 * double(s) + 0.2 * double(step));
    }
    // Commits what the update posted and draws the drawer on a frame of
    // the back end, as the chart's tree does: prepare, then render.
    void frame()
    {
        offscreenmetal::commit(manager);
        const NRect viewport{{0, 0}, {double(kWidth), double(kHeight)}};
        const NTransform projection = NTransform::makeOrtho(panX, panX + 1, 0, 1, -1, 1);
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        prepare->userInfo = record;
        drawer->prepare(prepare);
        if (backEnd->beginRendering(false) != NResultOK)
            return;
        backEnd->setViewPort(0, 0, kWidth, kHeight, false);
        backEnd->setClearColor(0, 0, 0, 1);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setDepthTest(false);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        drawer->render(info);
        backEnd->endRendering(false);
    }
};

void BM_LinePanFrame(benchmark::State& state)
{
    LineChart c(1, state.range(0), false);
    c.chart->updateData();
    c.frame();
    c.backEnd->waitIdle();
    double shift = 0;
    for (auto _ : state) {
        shift = std::fmod(shift + 3, 200);
        c.panX = float(shift / kWidth);
        c.frame();
    }
    c.backEnd->waitIdle();
}

void BM_LineUpdateData(benchmark::State& state)
{
    LineChart c(1, state.range(0), false);
    c.chart->setPointSelectionEnabled(state.range(1) != 0);
    c.chart->updateData();
    c.frame();
    c.backEnd->waitIdle();
    for (auto _ : state) {
        c.chart->updateData();
        state.PauseTiming();
        offscreenmetal::commit(c.manager);
        state.ResumeTiming();
    }
}

void BM_LineStreaming(benchmark::State& state)
{
    constexpr int64_t kSeries = 5;
    constexpr int64_t kValues = 512;
    constexpr int kRate = 30;
    constexpr int kSeconds = 10;
    LineChart c(kSeries, kValues, true);
    c.chart->updateData();
    c.frame();
    c.backEnd->waitIdle();
    double cpu = 0;
    double mainCpu = 0;
    int64_t step = 0;
    for (auto _ : state) {
        const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int tick = 0; tick < kRate * kSeconds; ++tick, ++step) {
            for (int64_t s = 0; s < kSeries; ++s) {
                NMutableArray* points = c.series[size_t(s)]->points();
                for (int64_t v = 0; v < kValues; ++v)
                    NQueryClass<GrafonPoint>(points->objectAtIndexNR(uint64_t(v)))
                        ->state(0)
                        ->setY(LineChart::value(s, v, step));
            }
            c.chart->streamData();
            c.frame();
        }
        c.backEnd->waitIdle();
        mainCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainStart;
        cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    state.counters["cpu_s_per_s"] = cpu / (double(state.iterations()) * kSeconds);
    state.counters["main_cpu_s_per_s"] = mainCpu / (double(state.iterations()) * kSeconds);
}

} // namespace

BENCHMARK(BM_LinePanFrame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LineUpdateData)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LineStreaming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace linedrawerbench
