// Frames of a chart-like scene at 1024 x 768, offscreen, on the processor's
// Vulkan renderer (lavapipe) unless VISTRANE_VULKAN_DEVICE names another:
// a background tree cleared to white and N zoomers, each holding one
// 16 x 16 quad, spread over the background tree and 0 to 3 cloning trees
// of one antialiasing mode (0 on screen, 1 FXAA, 2 own frame buffers with
// FXAA), all active, at supersample factor 1 or at the factor the back
// end's texture limit allows (at most 2, the "limit" rows). Each iteration
// is one whole frame through the render manager, waited for.
//
// BM_FullScreenPassReference draws the background tree and one more
// full-screen textured quad: the cost of one extra full-screen pass, to
// compare with what a mode-1 tree adds to a mode-0 one;
// BM_InactiveSupersampledTree the offscreen round trip of one tree
// without FXAA (a mode-2 tree switched off).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "GrafonCloningRenderTree.h"
#include "GrafonUserInfo.h"
#include "GrafonZoomer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLSprite.h"
#include "OffscreenMetal.h"

namespace cloningtreebench {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// Stands for the chart's rotate tree: its 2D view of a unit-square
// content over the whole screen, at rest (zoom 1 about the centre), and
// the supersample factor the benchmark asks for.
class BenchSource : public GrafonCloningSource {
public:
    bool adaptiveAntialiasingOff() const override { return false; }
    float superSampleScale() override { return supersample; }
    void applyRemapping(NGLPrepareInfo* info, bool) override
    {
        info->parentTransform = NTransform::makeScaleTranslate(2, 2, 1, -1, -1, -3);
        info->userInfo = GrafonZoomInfo::zoomInfo(true, 1.0f / kWidth, GrafonZoomDirectionIndependent, NPoint{1, 1},
                                                  NPoint{0.5, 0.5});
    }
    float supersample = 1;
};

struct Scene {
    vmtl::Ref<vmtl::Device> device;
    NSmartPtr<NGLRenderManager> renderManager;
    NGLMetalStateManager* manager = nullptr;
    BenchSource source;
    NSmartPtr<NBitmap> bitmap;

    static Scene& shared()
    {
        static Scene* scene = [] {
            auto* made = new Scene();
            made->device = offscreenmetal::defaultDevice();
            made->renderManager =
                NGLRenderManager::renderManager(offscreenmetal::offscreenContext(made->device.get(), false));
            made->manager = NGLMetal(made->renderManager->stateManager());
            made->manager->setViewPort(0, 0, kWidth, kHeight, false);
            made->manager->setBlend(NGLBlendingModePremultiplied);
            const uint8_t red[4] = {255, 0, 0, 255};
            made->bitmap = NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{1, 1}, 4, false, red, true);
            return made;
        }();
        return *scene;
    }

    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager->commitTransaction();
    }

    NSmartPtr<NGLRenderTree> background()
    {
        NSmartPtr<NGLRenderTree> tree = renderManager->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setBackgroundColor(NColor::colorWithRGBAFloat(1, 1, 1, 1));
        renderManager->addRenderer(tree);
        return tree;
    }

    NSmartPtr<NGLSprite> sprite(const NRect& frame)
    {
        NSmartPtr<NGLSprite> made = renderManager->createDefaultGLObject<NGLSprite>();
        made->setFrame(frame);
        made->setBitmap(bitmap);
        return made;
    }

    void runFrames(benchmark::State& state)
    {
        for (int i = 0; i < 3; ++i)
            frame();
        for (auto _ : state)
            frame();
        state.counters["supersample"] = source.supersample;
    }

    // The factor the back end's texture limit allows: the limit over the
    // larger screen side, 1 to 2.
    float limitFactor() const
    {
        float limit = float(manager->getMaxTextureSize());
        return std::clamp(limit / float(std::max(kWidth, kHeight)), 1.0f, 2.0f);
    }

    void frame()
    {
        renderManager->setNeedsRender(true);
        renderManager->renderFrame();
        manager->waitIdle();
    }

    void clear()
    {
        renderManager->removeAllRenderers();
        commit();
        manager->waitIdle();
    }
};

// Arguments: zoomers, cloning trees, mode, supersample (1, or 0 for the
// factor of the texture limit).
void BM_ZoomersAndCloningTrees(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    const int64_t zoomers = state.range(0);
    const int64_t trees = state.range(1);
    const GrafonAntialiasingMode mode = GrafonAntialiasingMode(state.range(2));
    scene.source.supersample = state.range(3) == 1 ? 1.0f : scene.limitFactor();
    std::vector<NSmartPtr<NGLSceneObject>> parents{scene.background()};
    for (int64_t t = 0; t < trees; ++t) {
        NSmartPtr<GrafonCloningRenderTree> tree = scene.renderManager->createDefaultGLObject<GrafonCloningRenderTree>();
        tree->setSourceTree(&scene.source);
        tree->setOrtho(-1, 1, -1, 1, -5, 5);
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setAntialiasingMode(mode);
        scene.renderManager->addRenderer(tree);
        parents.push_back(tree);
    }
    // The same 16 x 16 pixel quads in a row whatever tree holds them: in
    // pixels under the background tree, in units of the content square
    // under the cloning trees.
    for (int64_t z = 0; z < zoomers; ++z) {
        const size_t parent = size_t(z % int64_t(parents.size()));
        const double sx = parent == 0 ? 1.0 : 1.0 / kWidth, sy = parent == 0 ? 1.0 : 1.0 / kHeight;
        NSmartPtr<GrafonZoomer> zoomer = scene.renderManager->createDefaultGLObject<GrafonZoomer>();
        zoomer->addSubObject(scene.sprite(NRect{{16.0 * double(z) * sx, 16.0 * sy}, {16.0 * sx, 16.0 * sy}}));
        parents[parent]->addSubObject(zoomer);
    }
    scene.commit();
    scene.runFrames(state);
    scene.clear();
}
BENCHMARK(BM_ZoomersAndCloningTrees)
    ->ArgNames({"zoomers", "trees", "mode", "supersample"})
    ->ArgsProduct({{1, 10, 50}, {0}, {0}, {1}})
    ->ArgsProduct({{1, 10, 50}, {1, 2, 3}, {0}, {1}})
    ->ArgsProduct({{1, 10, 50}, {1, 2, 3}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same quads straight under the background tree, without zoomers: what
// the zoomers themselves cost.
void BM_QuadsWithoutZoomers(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    NSmartPtr<NGLRenderTree> tree = scene.background();
    for (int64_t z = 0; z < state.range(0); ++z)
        tree->addSubObject(scene.sprite(NRect{{16.0 * double(z), 16.0}, {16, 16}}));
    scene.commit();
    scene.runFrames(state);
    scene.clear();
}
BENCHMARK(BM_QuadsWithoutZoomers)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScreenPassReference(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    NSmartPtr<NGLRenderTree> tree = scene.background();
    tree->addSubObject(scene.sprite(NRect{{0, 0}, {double(kWidth), double(kHeight)}}));
    scene.commit();
    scene.runFrames(state);
    scene.clear();
}
BENCHMARK(BM_FullScreenPassReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mode-2 tree switched off: its own frame buffer at scale 1 shown
// through the plain texture effect, the offscreen round trip without FXAA.
void BM_InactiveSupersampledTree(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    scene.background();
    NSmartPtr<GrafonCloningRenderTree> tree = scene.renderManager->createDefaultGLObject<GrafonCloningRenderTree>();
    tree->setSourceTree(&scene.source);
    tree->setOrtho(-1, 1, -1, 1, -5, 5);
    tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
    tree->setAntialiasingMode(GrafonAntialiasingModeSupersample);
    tree->switchAntialiasing(false);
    NSmartPtr<GrafonZoomer> zoomer = scene.renderManager->createDefaultGLObject<GrafonZoomer>();
    zoomer->addSubObject(scene.sprite(NRect{{0, 0}, {16, 16}}));
    tree->addSubObject(zoomer);
    scene.renderManager->addRenderer(tree);
    scene.commit();
    scene.runFrames(state);
    scene.clear();
}
BENCHMARK(BM_InactiveSupersampledTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackgroundOnly(benchmark::State& state)
{
    Scene& scene = Scene::shared();
    scene.background();
    scene.commit();
    scene.runFrames(state);
    scene.clear();
}
BENCHMARK(BM_BackgroundOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace cloningtreebench
