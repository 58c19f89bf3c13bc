// The engine's Metal back end at 1024 x 768, offscreen, on the processor's
// Vulkan renderer (lavapipe) unless VISTRANE_VULKAN_DEVICE names another:
//   - a chart-like frame: 2,000 draws cycling through 10 effect and blend
//     combinations (filled, vertex-coloured and textured quads, segments
//     and strips), each draw with its own uniforms;
//   - one lit model of 10,000 boxes (120,000 triangles, the column grid of
//     a 100 x 100 3D chart), lighting baked per face into vertex colours,
//     depth-tested under a perspective projection;
//   - the colour-picking round trip: the picking pass of the chart-like
//     scene in identifier colours, then one pixel read back.
// Each iteration is one frame at the back end's pace (one frame in
// flight), so the iteration time is the frame time. Counters: encode_ms,
// the processor's time from beginRendering to the last draw encoded;
// pipelines_per_frame, pipeline states built per frame once warm (0 is the
// goal); vulkan_pipelines_per_frame, the GPU layer's own pipeline builds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../BackEndScenes.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLEffect.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLMetalVertexBuffer.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NTransform.h"
#include "OffscreenMetal.h"

namespace metalbackendbench {

namespace {

using backendscenes::kHeight;
using backendscenes::kWidth;
using Clock = std::chrono::steady_clock;

struct Backend {
    vmtl::Ref<vmtl::Device> device;
    NSmartPtr<NGLRenderManager> renderManager;
    NGLMetalStateManager* manager = nullptr;

    static Backend& shared()
    {
        static Backend* backend = [] {
            auto* made = new Backend();
            made->device = offscreenmetal::defaultDevice();
            made->renderManager =
                NGLRenderManager::renderManager(offscreenmetal::offscreenContext(made->device.get(), true));
            made->manager = NGLMetal(made->renderManager->stateManager());
            made->manager->setViewPort(0, 0, kWidth, kHeight, false);
            return made;
        }();
        return *backend;
    }

    NSmartPtr<NGLEffect> effect(int32_t key)
    {
        NSmartPtr<NGLEffect> effect = renderManager->shaderRepo()->effectForKey(key);
        effect->link(manager);
        return effect;
    }

    NSmartPtr<NGLVertexBuffer> buffer(NGLModelSettings& settings, const std::vector<float>& vertices,
                                      const std::vector<uint32_t>& indices)
    {
        uint32_t count =
            indices.empty() ? uint32_t(vertices.size() / settings.vertexComponents) : uint32_t(indices.size());
        return NGLVertexBuffer::createBuffer(manager, &settings, vertices.data(), uint32_t(vertices.size()),
                                             indices.empty() ? nullptr : indices.data(), count);
    }
};

using backendscenes::ChartScene;
using backendscenes::layout;

// The frame loop shared by the scenes: encode() issues the frame's draws.
template <class Encode> void runFrames(benchmark::State& state, Encode encode, bool readOnePixel = false)
{
    Backend& backend = Backend::shared();
    NGLMetalStateManager* manager = backend.manager;
    auto frame = [&](double& encodeSeconds) {
        Clock::time_point start = Clock::now();
        manager->beginRendering(false);
        manager->setClearColor(1, 1, 1, 1);
        manager->clearBuffer(NGLClearColor | NGLClearDepth);
        encode();
        encodeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        manager->endRendering(false);
        if (readOnePixel) {
            uint8_t pixel[4];
            manager->readPixels(kWidth / 3, kHeight / 3, 1, 1, pixel, NGLTextureFormatRGBA8888);
            benchmark::DoNotOptimize(pixel);
        }
    };
    double warm = 0;
    for (int i = 0; i < 3; ++i)
        frame(warm);
    manager->waitIdle();
    // A pipeline that could not be made draws nothing, fast: not a result.
    if (!manager->currentPipelineState() || manager->currentPipelineState()->isFallback()) {
        state.SkipWithError("the scene draws with the dummy pipeline");
        return;
    }
    uint64_t pipelines = manager->pipelineCreationCount();
    uint64_t vulkanPipelines = backend.device->pipelineCreationCount();
    double encodeSeconds = 0;
    for (auto _ : state)
        frame(encodeSeconds);
    manager->waitIdle();
    double frames = double(state.iterations());
    state.counters["encode_ms"] = 1000.0 * encodeSeconds / frames;
    state.counters["pipelines_per_frame"] = double(manager->pipelineCreationCount() - pipelines) / frames;
    state.counters["vulkan_pipelines_per_frame"] =
        double(backend.device->pipelineCreationCount() - vulkanPipelines) / frames;
}

ChartScene& chartScene()
{
    static ChartScene* scene = new ChartScene(Backend::shared());
    return *scene;
}

void BM_ChartLikeFrameOf2000DrawsOverTenEffects(benchmark::State& state)
{
    ChartScene& scene = chartScene();
    runFrames(state, [&] { scene.encode(Backend::shared().manager, false, false); });
}
BENCHMARK(BM_ChartLikeFrameOf2000DrawsOverTenEffects)->Unit(benchmark::kMillisecond)->UseRealTime();

using backendscenes::perspective;

void BM_LitModelOf10000Boxes(benchmark::State& state)
{
    Backend& backend = Backend::shared();
    static NGLModelSettings settings = layout(3, 0, 4);
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    backendscenes::buildBoxField(vertices, indices);
    NSmartPtr<NGLVertexBuffer> boxes = backend.buffer(settings, vertices, indices);
    NSmartPtr<NGLEffect> effect = backend.effect(5);
    NTransform view = NTransform::makeTranslation(0, -8, -120);
    NTransform tilt = NTransform::makeRotation(0.5f, 1, 0, 0);
    NTransform mvp = perspective(0.9f, float(kWidth) / float(kHeight), 1.0f, 400.0f) * view * tilt;
    NGLMetalStateManager* manager = backend.manager;
    runFrames(state, [&] {
        manager->setDepthTest(true);
        manager->setCullFace(true);
        effect->activate();
        effect->setMVP(mvp.m);
        boxes->bind();
        boxes->connectToEffect(effect, 0);
        boxes->draw(NGLPolygonTypeTriangles);
        manager->setDepthTest(false);
        manager->setCullFace(false);
    });
    state.counters["triangles"] = double(indices.size() / 3);
    state.counters["middle_row_covered"] = backendscenes::middleRowCovered(manager);
}
BENCHMARK(BM_LitModelOf10000Boxes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorPickingRoundTrip(benchmark::State& state)
{
    ChartScene& scene = chartScene();
    runFrames(
        state, [&] { scene.encode(Backend::shared().manager, true, false); }, true);
}
BENCHMARK(BM_ColorPickingRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace metalbackendbench
