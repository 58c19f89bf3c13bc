// The column drawer on the Metal back end at 1024 x 768, offscreen, on the
// processor's Vulkan renderer (lavapipe unless VISTRANE_VULKAN_DEVICE
// names another):
//  - BM_UpdateAndFirstFrame/n/mode: updateData of n column series of n
//    values each (mode 0 absolute, 1 additive) and the frame that commits
//    and draws the new models;
//  - BM_PanFrame: one frame of the 100 x 100 chart while its projection
//    pans;
//  - BM_Streaming: the demo's streaming case, 5 column series of 512
//    values streamed at 30 Hz for 10 s on this thread (new values, then
//    streamData and a frame, 300 times). Its counter cpu_s_per_s is the
//    process CPU time spent per second of streamed data, which on lavapipe
//    includes the rasteriser's threads; main_cpu_s_per_s is this thread's
//    share (the updates, the models and the encoding of the frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnDrawer.h"
#include "GrafonColumnSeries.h"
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

namespace columndrawerbench {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A chart of `seriesCount` column series of `values` values each, drawn
// over the whole target; the axes span the plot.
struct ColumnChart {
    NSmartPtr<NGLRenderManager> manager;
    NGLMetalStateManager* backEnd = nullptr;
    NSmartPtr<Grafon> chart;
    // The plot's unit square over the target; footprints stand at depth
    // z + half width, in front of the plane.
    float panX = 0;
    NSmartPtr<GrafonColumnDrawer> drawer;
    std::vector<NSmartPtr<GrafonColumnSeries>> series;

    ColumnChart(int64_t seriesCount, int64_t values, int32_t axesType, bool streaming)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        backEnd = NGLMetal(manager->stateManager());
        backEnd->setViewPort(0, 0, kWidth, kHeight, false);
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        chart = Grafon::grafon(manager);
        chart->setStreamingMode(streaming);
        chart->cartesianSystem()->setValueAxesType(axesType);
        place(0, double(values), 1);
        place(2, 10.0 * double(seriesCount), 1);
        drawer = chart->getDrawerOfType<GrafonColumnDrawer>(false, false, false, false);
        drawer->setFrustumCullingEnabled(false);
        for (int64_t s = 0; s < seriesCount; ++s) {
            NSmartPtr<GrafonColumnSeries> one = GrafonColumnSeries::columnSeries();
            one->setBrush(NWSolidColorBrush::solidColorBrush(
                NColor::colorWithRGBA(uint8_t(40 * s), uint8_t(255 - 2 * s), 128, 255)));
            chart->addSeries(one);
            for (int64_t v = 0; v < values; ++v)
                one->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(v), value(s, v, 0))));
            drawer->addSeries(one);
            series.push_back(one);
        }
    }
    ~ColumnChart()
    {
        backEnd->waitIdle();
        series.clear();
        drawer = nullptr;
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void place(GrafonValueAxisKind kind, double max, double length)
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
        axis->m_min = 0;
        axis->m_max = max;
        axis->m_length = length;
        axis->m_hasOffset = false;
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_controlCellCount = int64_t(max) + 1;
        axis->m_cellCount = int64_t(max);
    }
    static double value(int64_t s, int64_t v, int64_t step)
    {
        return 5 + 4 * std::sin(0.1 * double(v) + 0.3 * double(s) + 0.2 * double(step));
    }
    // Pixels of the last frame that differ from its first pixel.
    int64_t litPixels()
    {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        if (backEnd->readPixels(0, 0, kWidth, kHeight, rgba.data(), NGLTextureFormatRGBA8888) != NResultOK)
            return -1;
        backEnd->waitIdle();
        int64_t lit = 0;
        for (size_t i = 4; i < rgba.size(); i += 4)
            lit += (rgba[i] != rgba[0] || rgba[i + 1] != rgba[1] || rgba[i + 2] != rgba[2]) ? 1 : 0;
        return lit;
    }
    // Commits what the update posted and draws the drawer on a frame of
    // the back end, as the chart's tree does: prepare, then render.
    void frame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        const NRect viewport{{0, 0}, {double(kWidth), double(kHeight)}};
        const NTransform projection = NTransform::makeOrtho(panX, panX + 1, 0, 1, -10, 1);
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

void BM_UpdateAndFirstFrame(benchmark::State& state)
{
    ColumnChart c(state.range(0), state.range(0), int32_t(state.range(1)), false);
    c.chart->updateData();
    c.frame();
    c.backEnd->waitIdle();
    state.counters["lit_pixels"] = double(c.litPixels());
    for (auto _ : state) {
        c.chart->updateData();
        c.frame();
        c.backEnd->waitIdle();
    }
}

void BM_PanFrame(benchmark::State& state)
{
    ColumnChart c(100, 100, 0, false);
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

void BM_Streaming(benchmark::State& state)
{
    constexpr int64_t kSeries = 5;
    constexpr int64_t kValues = 512;
    constexpr int kRate = 30;
    constexpr int kSeconds = 10;
    ColumnChart c(kSeries, kValues, 0, true);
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
                        ->setY(ColumnChart::value(s, v, step));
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

BENCHMARK(BM_UpdateAndFirstFrame)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Streaming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace columndrawerbench
