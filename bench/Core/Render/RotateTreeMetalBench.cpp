// The chart's main render tree drawing whole frames on the Metal back end
// at 1024 x 768, offscreen, on the processor's Vulkan renderer (lavapipe
// unless VISTRANE_VULKAN_DEVICE names another): an empty chart-like scene
// of 1, 10 or 50 zoomer-like objects under the tree, in antialiasing mode
// 0 (straight to the screen), 1 (the scene at the supersample scale, then
// the filter pass) and 2 (its own frame buffers, filtered), antialiasing
// active. For scale, BM_OneFullScreenPass is mode 0 with one more
// full-screen textured quad drawn over the scene. Each iteration is one
// rendered frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "GrafonRotateRenderTree.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NGLSprite.h"
#include "OffscreenMetal.h"

namespace rotatetreemetalbench {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

using offscreenmetal::commit;

void runChart(benchmark::State& state, GrafonAntialiasingMode mode, bool extraPass)
{
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
    NGLMetalStateManager* backEnd = NGLMetal(manager->stateManager());
    backEnd->setViewPort(0, 0, kWidth, kHeight, false);
    manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
    NSmartPtr<GrafonRotateRenderTree> tree = manager->createDefaultGLObject<GrafonRotateRenderTree>();
    tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
    tree->setDrawIn3D(false);
    tree->setOrtho(-1, 1, -1, 1, -10, 10);
    for (int64_t i = 0; i < state.range(0); ++i) {
        NSmartPtr<NGLSceneObject> zoomer = manager->createDefaultGLObject<NGLSceneObject>();
        for (int child = 0; child < 8; ++child)
            zoomer->addSubObject(manager->createDefaultGLObject<NGLSceneObject>());
        tree->addSubObject(zoomer);
    }
    if (extraPass) {
        NSmartPtr<NGLSprite> quad = manager->createDefaultGLObject<NGLSprite>();
        quad->setFrame(NRect{{0, 0}, {1, 1}});
        const uint8_t grey[4] = {128, 128, 128, 255};
        quad->setBitmap(NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{1, 1}, 4, false, grey, true));
        tree->addSubObject(quad);
    }
    manager->addRenderer(tree);
    tree->setAntialiasingMode(mode);
    commit(manager);
    for (int i = 0; i < 3; ++i) {
        manager->setNeedsRender(true);
        manager->renderFrame();
    }
    backEnd->waitIdle();
    if (mode != 0 && !tree->isAntialiasingOn())
        state.SkipWithError("antialiasing did not come on");
    for (auto _ : state) {
        manager->setNeedsRender(true);
        benchmark::DoNotOptimize(manager->renderFrame());
    }
    backEnd->waitIdle();
    state.counters["sample_scale"] = tree->sampleScaleNonatomic();
    tree = nullptr;
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

void BM_ChartFrameMode0(benchmark::State& state) { runChart(state, 0, false); }
void BM_ChartFrameMode1(benchmark::State& state) { runChart(state, 1, false); }
void BM_ChartFrameMode2(benchmark::State& state) { runChart(state, 2, false); }
void BM_OneFullScreenPass(benchmark::State& state) { runChart(state, 0, true); }

} // namespace

BENCHMARK(BM_ChartFrameMode0)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChartFrameMode1)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChartFrameMode2)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneFullScreenPass)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace rotatetreemetalbench
