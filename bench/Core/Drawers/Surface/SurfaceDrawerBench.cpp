// The surface drawer on the Metal back end at 1024 x 768, offscreen, on the
// processor's Vulkan renderer (lavapipe unless VISTRANE_VULKAN_DEVICE
// names another), over the surface z = sin x cos y on an N x N grid:
//  - BM_SurfaceUpdate/N: the full drawer's updateData alone;
//  - BM_SurfaceFirstFrame/N: updateData and the frame that commits and
//    draws the new models (the time to the first frame);
//  - BM_SurfaceFrame/N: one frame of the built surface, no update;
//  - BM_SurfaceLiteStreaming: the streaming path's update of a 256 x 64
//    grid with new heights; its counter allocs_per_update counts this
//    thread's allocations per update (the copies handed to the render side
//    and the chart's per-update objects).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonSurfaceDrawerLite.h"
#include "GrafonSurfaceSeries.h"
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

namespace surfacedrawerbench {

namespace {

constexpr int32_t kSurfaceWidth = 1024;
constexpr int32_t kSurfaceHeight = 768;

// Both counters are per thread and start from constants, so operator new can read them on any
// thread without running an initializer that might itself allocate. Other threads see their own
// false flag, and their allocations never reach the count.
thread_local bool t_surfaceCounting = false;
thread_local uint64_t t_surfaceAllocations = 0;

// One surface and everything needed to draw it, built once per benchmark run. The constructor
// leaves the drawer filled but not yet updated: callers run updateData first, then frame, which
// commits the posted changes before it draws.
struct SurfaceChart {
    NSmartPtr<NGLRenderManager> manager;
    NGLMetalStateManager* backEnd = nullptr;
    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonSurfaceDrawerLite> drawer;
    NSmartPtr<GrafonSurfaceSeries> series;
    int64_t columns;
    int64_t rows;

    SurfaceChart(int64_t columns, int64_t rows, bool streaming) : columns(columns), rows(rows)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        backEnd = NGLMetal(manager->stateManager());
        backEnd->setViewPort(0, 0, kSurfaceWidth, kSurfaceHeight, false);
        manager->notifierRenderer()->setDeviceScreenRect(
            NRect{{0, 0}, {double(kSurfaceWidth), double(kSurfaceHeight)}});
        chart = Grafon::grafon(manager);
        chart->setStreamingMode(streaming);
        // Kinds 0 and 4 span the grid's columns and rows; kind 2 carries the heights.
        place(0, columns);
        place(2, 2);
        place(4, rows);
        drawer = chart->getDrawerOfType<GrafonSurfaceDrawerLite>(false, false, false, false);
        drawer->setFrustumCullingEnabled(false);
        series = GrafonSurfaceSeries::surfaceSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(60, 160, 220, 255)));
        series->setBorderThickness(0);
        chart->addSeries(series);
        // Points go in column by column, so point (c, r) has index c * rows + r: with 64 rows,
        // column 2, row 3 is point 131. setHeights walks the same order and must change together
        // with this loop.
        for (int64_t c = 0; c < columns; ++c)
            for (int64_t r = 0; r < rows; ++r)
                series->addPoint(
                    GrafonPoint::pointWithState(GrafonPointState::pointState(double(c), height(c, r, 0), double(r))));
        drawer->addSeries(series);
    }
    ~SurfaceChart()
    {
        // The back end has to finish its work before the objects it draws are released. The
        // series, drawer and chart go before the manager's cleanup, and the last run of the
        // dispatcher takes what the teardown posted.
        backEnd->waitIdle();
        series = nullptr;
        drawer = nullptr;
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Cells of one unit from 0; the axis spans the plot's unit length.
    void place(GrafonValueAxisKind kind, int64_t cells)
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
        // Heights are products of a sine and a cosine, hence -1 to 1. The other axes count grid
        // points, so their last value is one less: 50 columns give 0 to 49.
        axis->m_min = kind == 2 ? -1 : 0;
        axis->m_max = kind == 2 ? 1 : double(cells - 1);
        axis->m_length = 1;
        axis->m_hasOffset = false;
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_cellMax = double(cells - 1);
        axis->m_controlCellCount = cells;
        axis->m_cellCount = cells;
    }
    // Nearly one full wave along each side of the grid. Each step shifts the wave along x by 0.1,
    // so point (0, 0) goes from 0 at step 0 to about 0.0998 at step 1.
    double height(int64_t c, int64_t r, int64_t step) const
    {
        const double x = 6.28 * double(c) / double(columns) + 0.1 * double(step);
        const double y = 6.28 * double(r) / double(rows);
        return std::sin(x) * std::cos(y);
    }
    // Overwrites the heights inside the existing points; the number of points and their x and z
    // stay as they were.
    void setHeights(int64_t step)
    {
        NMutableArray* points = series->points();
        for (int64_t c = 0, i = 0; c < columns; ++c)
            for (int64_t r = 0; r < rows; ++r, ++i)
                NQueryClass<GrafonPoint>(points->objectAtIndexNR(uint64_t(i)))->state(0)->setY(height(c, r, step));
    }
    void frame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        const NRect viewport{{0, 0}, {double(kSurfaceWidth), double(kSurfaceHeight)}};
        const NTransform projection = NTransform::makeOrtho(0, 1, -1, 1, -10, 10);
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        // The same record goes to prepare and to render below, so both halves of the frame share
        // one user info.
        prepare->userInfo = record;
        drawer->prepare(prepare);
        // A frame that fails to begin is left without endRendering, which keeps the two calls
        // paired.
        if (backEnd->beginRendering(false) != NResultOK)
            return;
        backEnd->setViewPort(0, 0, kSurfaceWidth, kSurfaceHeight, false);
        backEnd->setClearColor(0, 0, 0, 1);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setDepthTest(true);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        drawer->render(info);
        backEnd->endRendering(false);
        // Waiting here puts the drawing itself into the measured time and keeps one frame's work
        // from running into the next.
        backEnd->waitIdle();
    }
};

void BM_SurfaceUpdate(benchmark::State& state)
{
    SurfaceChart c(state.range(0), state.range(0), false);
    for (auto _ : state) {
        // The loop also times the posted work and the commit, but neither prepare nor render.
        c.drawer->updateData();
        NMainThreadDispatcher::shared().runUntilIdle();
        c.manager->commitTransaction();
    }
}

void BM_SurfaceFirstFrame(benchmark::State& state)
{
    SurfaceChart c(state.range(0), state.range(0), false);
    for (auto _ : state) {
        // The chart outlives the loop, so from the second iteration on the drawer rebuilds a
        // surface it already has. No commit is needed here, as frame does it.
        c.drawer->updateData();
        c.frame();
    }
}

void BM_SurfaceFrame(benchmark::State& state)
{
    SurfaceChart c(state.range(0), state.range(0), false);
    // The build, its commit and one drawn frame happen before timing starts.
    c.drawer->updateData();
    c.frame();
    for (auto _ : state)
        c.frame();
}

void BM_SurfaceLiteStreaming(benchmark::State& state)
{
    SurfaceChart c(256, 64, true);
    c.drawer->updateData();
    c.frame();
    int64_t step = 0;
    uint64_t updates = 0;
    // The library may call this function several times while it settles the iteration count, and
    // the counter would otherwise carry over.
    t_surfaceAllocations = 0;
    for (auto _ : state) {
        // The points were built at step 0, so counting from 1 gives every update new heights. This
        // rewrite is timed but not counted.
        c.setHeights(++step);
        // The flag is up only around updateData, which leaves the posted work and the commit out
        // of the count.
        t_surfaceCounting = true;
        c.drawer->updateData();
        t_surfaceCounting = false;
        ++updates;
        NMainThreadDispatcher::shared().runUntilIdle();
        c.manager->commitTransaction();
    }
    state.counters["allocs_per_update"] = updates ? double(t_surfaceAllocations) / double(updates) : 0;
}

} // namespace

BENCHMARK(BM_SurfaceUpdate)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);
// Wall-clock time, because the renderer's work on other threads would not show in this thread's
// processor time.
BENCHMARK(BM_SurfaceFirstFrame)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SurfaceFrame)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SurfaceLiteStreaming)->Unit(benchmark::kMillisecond);

} // namespace surfacedrawerbench

// Every allocation of the program goes through here; the streaming
// benchmark counts its own thread's while it updates.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    if (surfacedrawerbench::t_surfaceCounting)
        ++surfacedrawerbench::t_surfaceAllocations;
    // malloc may return null for zero bytes, while operator new must return a valid block, so an
    // empty request asks for one byte.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// Forwarding counts an array allocation once.
void* operator new[](size_t size) { return operator new(size); }
// Every form of delete frees with free because the blocks come from malloc; the two sides must
// change together.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
