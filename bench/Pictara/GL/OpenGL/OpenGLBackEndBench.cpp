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

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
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

struct ChartScene {
    struct Kind {
        NSmartPtr<NGLEffect> effect;
        NSmartPtr<NGLVertexBuffer> buffer;
        NGLPolygonType type;
        uint32_t count;
        NGLBlendingMode blend;
    };
    Backend& backend;
    std::vector<Kind> kinds;
    NSmartPtr<NGLTexture> texture;
    NGLModelSettings positions = layout(3, 0, 0);
    NGLModelSettings coloured = layout(3, 0, 4);
    NGLModelSettings textured = layout(3, 2, 0);
    NGLModelSettings segments = layout(4, 0, 4, 2);
    NGLModelSettings strips = layout(4, 0, 4, 3);

    explicit ChartScene(Backend& on) : backend(on)
    {
        std::vector<uint8_t> pixels(16 * 16 * 4, 200);
        texture = NGLTexture::texture(backend.manager);
        texture->setBytes(pixels.data(), NIntSize{16, 16}, NGLTextureFormatRGBA8888, 64, false);
        NSmartPtr<NGLVertexBuffer> quad = backend.buffer(positions, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {});
        NSmartPtr<NGLVertexBuffer> colourQuad = backend.buffer(
            coloured, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1}, {});
        NSmartPtr<NGLVertexBuffer> texturedQuad =
            backend.buffer(textured, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1}, {});
        std::vector<float> segment;
        for (auto [x, side] :
             {std::pair{0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}})
            segment.insert(segment.end(), {x, 0.5f, 0, side, 0.2f, 0.3f, 0.8f, 1});
        NSmartPtr<NGLVertexBuffer> segmentBuffer = backend.buffer(segments, segment, {0, 1, 3, 0, 3, 2});
        std::vector<float> strip;
        for (int point = -1; point <= 20; ++point) {
            float x = float(std::clamp(point, 0, 19)) / 19.0f;
            float y = 0.5f + 0.4f * std::sin(x * 6.0f);
            for (float side : {1.0f, -1.0f})
                strip.insert(strip.end(), {x, y, 0, side, 0.8f, 0.2f, 0.1f, 1});
        }
        NSmartPtr<NGLVertexBuffer> stripBuffer = backend.buffer(strips, strip, {});
        for (NGLBlendingMode blend : {NGLBlendingModeOff, NGLBlendingModeAlpha}) {
            kinds.push_back({backend.effect(4), quad, NGLPolygonTypeTriangleStrip, 4, blend});
            kinds.push_back({backend.effect(5), colourQuad, NGLPolygonTypeTriangleStrip, 4, blend});
            kinds.push_back({backend.effect(2), texturedQuad, NGLPolygonTypeTriangleStrip, 4, blend});
            kinds.push_back({backend.effect(6), segmentBuffer, NGLPolygonTypeTriangles, 6, blend});
            kinds.push_back({backend.effect(7), stripBuffer, NGLPolygonTypeTriangleStrip, 40, blend});
        }
    }

    void encode()
    {
        NGLStateManager* manager = backend.manager;
        NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
        const float pixelSize[2] = {float(kWidth), float(kHeight)};
        const float width[4] = {1, 1, 1, 1};
        const float offset[4] = {0, 0, 0, 0};
        for (int i = 0; i < 2000; ++i) {
            const Kind& kind = kinds[size_t(i) % kinds.size()];
            float x = float(i % 50) * 20.0f + 4.0f;
            float y = float(i / 50) * 19.0f + 2.0f;
            NTransform mvp = ortho * NTransform::makeScaleTranslate(16, 16, 1, x, y, 0);
            const float colour[4] = {float(i & 0xFF) / 255.0f, float(i >> 8) / 255.0f, 0.5f, 1.0f};
            manager->setBlend(kind.blend);
            NGLEffect* effect = kind.effect;
            effect->activate();
            effect->setMVP(mvp.m);
            effect->setColor(colour);
            effect->setAlpha(0.8f);
            effect->setTexture(texture, 0);
            effect->setPixelSize(pixelSize);
            effect->setWidth(width);
            effect->setPolygonOffset(offset);
            kind.buffer->bind();
            kind.buffer->connectToEffect(effect, 0);
            kind.buffer->draw(kind.type, kind.count);
            effect->deactivate();
        }
        manager->setBlend(NGLBlendingModeOff);
    }
};

void BM_ChartLikeFrameOf2000DrawsOverTenEffects(benchmark::State& state)
{
    Backend& backend = Backend::of(state.range(0));
    static ChartScene* scenes[2] = {nullptr, nullptr};
    ChartScene*& scene = scenes[state.range(0) == NGLAPIOpenGL ? 0 : 1];
    if (!scene)
        scene = new ChartScene(backend);
    runFrames(state, backend, [&] { scene->encode(); });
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
    std::vector<uint8_t> row(4 * kWidth);
    manager->readPixels(0, kHeight / 2, kWidth, 1, row.data(), NGLTextureFormatRGBA8888);
    int covered = 0;
    for (int x = 0; x < kWidth; ++x)
        covered += row[4 * x] != 255 || row[4 * x + 1] != 255 || row[4 * x + 2] != 255;
    state.counters["middle_row_covered"] = double(covered) / kWidth;
}
BENCHMARK(BM_LitModelOf10000Boxes)->Arg(NGLAPIOpenGL)->Arg(NGLAPIMetal)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
