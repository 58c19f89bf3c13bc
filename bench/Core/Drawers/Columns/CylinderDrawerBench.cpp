// The 3D column drawers: updateData of a grid of N x N columns (N series of
// N points, series k standing at depth k, every point a box or a prism),
// at resolutions 4 and 32, on the full path (30-float vertices with
// previous states, picking colours, cache) and on the lite streaming path
// (11 floats, no cache); then whole frames of the 100 x 100 grid rendered
// offscreen at 1024 x 768 on the Metal back end (lavapipe unless
// VISTRANE_VULKAN_DEVICE names another), lit, depth-tested, faces culled.
//
// Counters: bytes allocated per update: what the foundation's allocator
// hands out (models, cache entries, arrays) plus the models' vertex and
// index buffers, which are allocated once each at their final size; and
// the vertices built.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Grafon.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLContext.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NMemoryManager.h"
#include "NWBrush.h"
#include "OffscreenMetal.h"

namespace cylinderdrawerbench {

namespace {

std::atomic<int64_t> g_bytes{0};
void countBytes(size_t size) { g_bytes.fetch_add(int64_t(size), std::memory_order_relaxed); }

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

using offscreenmetal::commit;

// A 3D chart of n series of n columns each, axes 0 .. n with unit cells.
NSmartPtr<GrafonColumnCylinderDrawerLite> makeGrid(Grafon* chart, int64_t n, uint64_t resolution, bool streaming)
{
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind) {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
        axis->m_min = 0;
        axis->m_max = double(n);
        axis->m_length = double(n);
        axis->m_hasOffset = false;
        axis->m_step = 1;
        axis->m_tickCount = n + 1;
        axis->m_controlCellCount = n + 1;
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_cellCount = n;
    }
    chart->setDrawIn3D(true);
    chart->setStreamingMode(streaming);
    chart->setPointSelectionEnabled(!streaming);
    NSmartPtr<GrafonColumnSeriesSettings> settings = chart->seriesSettings<GrafonColumnSeriesSettings>();
    settings->cylindersResolution = resolution;
    settings->shouldGroupColumns = false;
    NSmartPtr<GrafonColumnCylinderDrawerLite> drawer;
    for (int64_t s = 0; s < n; ++s) {
        NSmartPtr<GrafonSolidSeries> series = NNew<GrafonSolidSeries>();
        series->setBrush(
            NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(uint8_t(40 + s % 200), 90, 200, 255)));
        chart->addSeries(series);
        for (int64_t p = 0; p < n; ++p)
            series->addPoint(GrafonPoint::pointWithState(
                GrafonPointState::pointState(double(p) + 0.5, double((p * 7 + s * 3) % n) + 1, double(s) + 0.5)));
        if (!drawer)
            drawer = chart->getDrawerOfType<GrafonColumnCylinderDrawerLite>(false, false, false, 0);
        drawer->addSeries(series);
    }
    return drawer;
}

NSmartPtr<NGLRenderManager> recordingManager()
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
    return manager;
}

// The vertex and index buffers of the models the drawer posted last.
int64_t bufferBytes(GrafonColumnCylinderDrawerLite* drawer)
{
    NArray* posted = drawer->modelsNonatomic();
    int64_t bytes = 0;
    for (uint64_t i = 0; posted && i < posted->count(); ++i) {
        GrafonModel* model = NQueryClass<GrafonModel>(posted->objectAtIndexNR(i));
        bytes += int64_t(model->vertexFloatCount()) * 4 + int64_t(model->indexCount()) * 4;
    }
    return bytes;
}

void runUpdates(benchmark::State& state, bool streaming)
{
    NSmartPtr<NGLRenderManager> manager = recordingManager();
    {
        NSmartPtr<Grafon> chart = Grafon::grafon(manager);
        NSmartPtr<GrafonColumnCylinderDrawerLite> drawer =
            makeGrid(chart, state.range(0), uint64_t(state.range(1)), streaming);
        chart->updateData();
        commit(manager);
        int64_t bytes = 0;
        for (auto _ : state) {
            g_bytes = 0;
            NSetMallocHook(countBytes);
            chart->updateData();
            NSetMallocHook(nullptr);
            bytes += g_bytes.load();
            state.PauseTiming();
            commit(manager);
            bytes += bufferBytes(drawer);
            state.ResumeTiming();
        }
        uint64_t vertices = 0;
        for (uint64_t i = 0; drawer->modelsNonatomic() && i < drawer->modelsNonatomic()->count(); ++i)
            vertices += NQueryClass<GrafonModel>(drawer->modelsNonatomic()->objectAtIndexNR(i))->vertexCount();
        state.counters["bytes/update"] = double(bytes) / double(state.iterations());
        state.counters["vertices"] = double(vertices);
        state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0));
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

void BM_CylinderUpdateFull(benchmark::State& state) { runUpdates(state, false); }
void BM_CylinderUpdateLite(benchmark::State& state) { runUpdates(state, true); }

void runFrames(benchmark::State& state, bool streaming)
{
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
    NGLMetalStateManager* backEnd = NGLMetal(manager->stateManager());
    backEnd->setViewPort(0, 0, kWidth, kHeight, false);
    {
        NSmartPtr<Grafon> chart = Grafon::grafon(manager);
        chart->initGL();
        const int64_t n = state.range(0);
        NSmartPtr<GrafonColumnCylinderDrawerLite> drawer = makeGrid(chart, n, uint64_t(state.range(1)), streaming);
        NSmartPtr<NGLRenderTree> tree = manager->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setUseZBuffer(true);
        // The grid from above and in front, the whole of it in view.
        tree->setPerspective(45, float(kWidth) / float(kHeight), 1, 1000);
        const float size = float(n);
        NTransform view;
        view.lookAt(size / 2, 1.3f * size, 2.2f * size, size / 2, size / 3, size / 2, 0, 1, 0);
        drawer->setTransform(view);
        // The chart hung the drawer in its own trees: the benchmark's tree
        // takes it alone.
        drawer->removeFromSuperObject();
        tree->addSubObject(drawer);
        manager->addRenderer(tree);
        chart->updateData();
        chart->playTransition(0, false);
        commit(manager);
        for (int i = 0; i < 3; ++i) {
            manager->setNeedsRender(true);
            manager->renderFrame();
        }
        backEnd->waitIdle();
        for (auto _ : state) {
            manager->setNeedsRender(true);
            benchmark::DoNotOptimize(manager->renderFrame());
            backEnd->waitIdle();
        }
        manager->removeRenderer(tree);
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

void BM_CylinderFrameFull(benchmark::State& state) { runFrames(state, false); }
void BM_CylinderFrameLite(benchmark::State& state) { runFrames(state, true); }

} // namespace

BENCHMARK(BM_CylinderUpdateFull)
    ->Args({10, 4})
    ->Args({10, 32})
    ->Args({100, 4})
    ->Args({100, 32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CylinderUpdateLite)
    ->Args({10, 4})
    ->Args({10, 32})
    ->Args({100, 4})
    ->Args({100, 32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CylinderFrameFull)->Args({10, 4})->Args({100, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CylinderFrameLite)->Args({10, 4})->Args({100, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace cylinderdrawerbench
