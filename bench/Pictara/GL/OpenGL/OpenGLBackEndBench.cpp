// The engine's OpenGL back end beside its Metal back end, the same scenes
// in the same run at 1024 x 768, offscreen: OpenGL on Mesa's llvmpipe
// through an EGL surfaceless context, Metal on the processor's Vulkan
// renderer (lavapipe):
//   - a chart-like frame: 2,000 draws cycling through 10 effect and blend
//     combinations (filled, vertex-coloured and textured quads, segments
//     and strips), each draw with its own uniforms;
//   - one lit model of 10,000 boxes (120,000 triangles), lighting baked
//     per face into vertex colours, depth-tested under a perspective
//     projection.
// Each iteration is one whole frame, waited for (glFinish, or the Metal
// back end's waitIdle), so the two back ends are timed alike. Counter
// encode_ms: the processor's time from beginRendering to the last draw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../BackEndScenes.h"
#include "NGLEffect.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLOpenGLEGLContext.h"
#include "NGLOpenGLStateManager.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NTransform.h"

namespace openglbackendbench {

namespace {

using backendscenes::kHeight;
using backendscenes::kWidth;
using Clock = std::chrono::steady_clock;

struct Backend {
    NSmartPtr<NGLRenderManager> renderManager;
    NGLStateManager* manager = nullptr;
    NSmartPtr<NGLOpenGLEGLContext> glContext;
    vmtl::Ref<vmtl::Device> device;

    static Backend& openGL()
    {
        static Backend* backend = [] {
            auto* made = new Backend();
            NGLContextParams params;
            params.api = NGLAPIOpenGL;
            params.depthBuffer = true;
            made->glContext = NGLOpenGLEGLContext::surfacelessContext(params, kWidth, kHeight);
            if (!made->glContext) {
                std::fprintf(stderr, "no EGL surfaceless OpenGL context\n");
                std::exit(1);
            }
            made->glContext->lock();
            made->renderManager = NGLRenderManager::renderManager(made->glContext);
            made->manager = made->renderManager->stateManager();
            made->manager->setViewPort(0, 0, kWidth, kHeight, false);
            return made;
        }();
        return *backend;
    }

    static Backend& metal()
    {
        static Backend* backend = [] {
            setenv("VISTRANE_VULKAN_DEVICE", "llvmpipe", 0);
            auto* made = new Backend();
            vmtl::Ref<vmtl::Error> error;
            made->device = vmtl::Device::systemDefaultDevice(&error);
            if (!made->device) {
                std::fprintf(stderr, "no graphics device\n");
                std::exit(1);
            }
            NGLContextParams params;
            params.api = NGLAPIMetal;
            params.depthBuffer = true;
            params.offscreen = true;
            NSmartPtr<NGLMetalContext> context =
                NGLMetalLayerContext::layerContext(params, made->device.get(), nullptr);
            made->renderManager = NGLRenderManager::renderManager(context);
            made->manager = made->renderManager->stateManager();
            made->manager->setViewPort(0, 0, kWidth, kHeight, false);
            return made;
        }();
        return *backend;
    }

    static Backend& of(int64_t api) { return api == NGLAPIOpenGL ? openGL() : metal(); }

    // The frame is done on the device.
    void finish()
    {
        if (NGLMetalStateManager* metalManager = NGLMetal(manager))
            metalManager->waitIdle();
        else
            NGLGL().glFinish();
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

template <class Encode> void runFrames(benchmark::State& state, Backend& backend, Encode encode)
{
    NGLStateManager* manager = backend.manager;
    auto frame = [&](double& encodeSeconds) {
        Clock::time_point start = Clock::now();
        manager->beginRendering(false);
        manager->setClearColor(1, 1, 1, 1);
        manager->clearBuffer(NGLClearColor | NGLClearDepth);
        encode();
        encodeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        manager->endRendering(false);
        backend.finish();
    };
    double warm = 0;
    for (int i = 0; i < 3; ++i)
        frame(warm);
    double encodeSeconds = 0;
    for (auto _ : state)
        frame(encodeSeconds);
    state.counters["encode_ms"] = 1000.0 * encodeSeconds / double(state.iterations());
    state.SetLabel(manager->graphicsAPI() == NGLAPIOpenGL ? "OpenGL (llvmpipe)" : "Metal (lavapipe)");
}

void BM_ChartLikeFrameOf2000DrawsOverTenEffects(benchmark::State& state)
{
    Backend& backend = Backend::of(state.range(0));
    static ChartScene* scenes[2] = {nullptr, nullptr};
    ChartScene*& scene = scenes[state.range(0) == NGLAPIOpenGL ? 0 : 1];
    if (!scene)
        scene = new ChartScene(backend);
    runFrames(state, backend, [&] { scene->encode(backend.manager, false, true); });
}
BENCHMARK(BM_ChartLikeFrameOf2000DrawsOverTenEffects)
    ->Arg(NGLAPIOpenGL)
    ->Arg(NGLAPIMetal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Depth 0 (near) to 1 (far): inside both back ends' clip volumes.
using backendscenes::perspective;

void BM_LitModelOf10000Boxes(benchmark::State& state)
{
    Backend& backend = Backend::of(state.range(0));
    static NGLModelSettings settings = layout(3, 0, 4);
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    backendscenes::buildBoxField(vertices, indices);
    NSmartPtr<NGLVertexBuffer> boxes = backend.buffer(settings, vertices, indices);
    NSmartPtr<NGLEffect> effect = backend.effect(5);
    NTransform view = NTransform::makeTranslation(0, -8, -120);
    NTransform tilt = NTransform::makeRotation(0.5f, 1, 0, 0);
    NTransform mvp = perspective(0.9f, float(kWidth) / float(kHeight), 1.0f, 400.0f) * view * tilt;
    NGLStateManager* manager = backend.manager;
    runFrames(state, backend, [&] {
        manager->setDepthTest(true);
        manager->setCullFace(true);
        effect->activate();
        effect->setMVP(mvp.m);
        boxes->bind();
        boxes->connectToEffect(effect, 0);
        boxes->draw(NGLPolygonTypeTriangles);
        effect->deactivate();
        manager->setDepthTest(false);
        manager->setCullFace(false);
    });
    state.counters["triangles"] = double(indices.size() / 3);
    state.counters["middle_row_covered"] = backendscenes::middleRowCovered(manager);
}
BENCHMARK(BM_LitModelOf10000Boxes)->Arg(NGLAPIOpenGL)->Arg(NGLAPIMetal)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace openglbackendbench
