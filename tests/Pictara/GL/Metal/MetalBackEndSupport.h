// Shared set-up of the Metal back end's tests: the GPU layer on the
// processor's Vulkan renderer with validation (metaltest::MetalTest fails a
// test on any validation message), a Metal context over an offscreen layer
// of 64 x 48 pixels, and the state manager the class factory makes for it.
// Drawing helpers use the engine's own effect functions.
#pragma once

#include <array>
#include <vector>

#include "MetalTestSupport.h"
#include "NGLMetalContext.h"
#include "NGLMetalProgram.h"
#include "NGLMetalStateManager.h"
#include "NGLMetalTexture.h"
#include "NGLMetalVertexBuffer.h"
#include "NGLRenderManager.h"

namespace metalgl {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// One RGBA pixel.
using Rgba = std::array<uint8_t, 4>;

class MetalBackEndTest : public metaltest::MetalTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the manager again over a context with the offscreen flag.
    void useOffscreenContext();
    // Draws through a render manager over the same context from now on: its
    // state manager (with the engine's effects in its repository) becomes
    // manager().
    void useRenderManager();
    NGLRenderManager* renderManager() const { return m_renderManager; }

    NGLMetalStateManager* manager() const { return m_manager; }
    vmtl::Layer* layer() const { return m_layer.get(); }
    NGLMetalContext* context() const { return m_context; }

    // A program of two functions of the engine's library, with a table of
    // (name, location, stage) rows.
    struct UniformRow {
        const char* name;
        int32_t location;
        int32_t stage;
    };
    NSmartPtr<NGLMetalProgram> engineProgram(const char* vertex, const char* fragment,
                                             const std::vector<UniformRow>& uniforms);
    // A vertex buffer of the layout: vertex (3 floats), or with a colour.
    NSmartPtr<NGLMetalVertexBuffer> vertexBuffer(NGLModelSettings& settings, const std::vector<float>& vertices,
                                                 const std::vector<uint32_t>& indices = {});
    // Begins a frame on the main target, clears it to the colour, sets the
    // full viewport.
    void beginFrame(float red, float green, float blue, float alpha = 1.0f);
    // Fills the rectangle of the target (pixels, origin bottom left) with
    // effect 4's functions in the colour; a frame is open.
    void fillRect(int32_t x, int32_t y, int32_t width, int32_t height, const float color[4]);
    // Reads one pixel (origin bottom left) as RGBA.
    Rgba pixelAt(int32_t x, int32_t y);

    NGLModelSettings m_positionLayout;

private:
    void makeManager(bool offscreen);

    vmtl::Ref<vmtl::Layer> m_layer;
    NSmartPtr<NGLRenderManager> m_renderManager;
    NSmartPtr<NGLMetalContext> m_context;
    NSmartPtr<NGLMetalStateManager> m_manager;
    NSmartPtr<NGLMetalProgram> m_fillProgram;
    NSmartPtr<NGLMetalVertexBuffer> m_fillQuad;
};

// An orthographic projection of the target in pixels, column-major.
std::array<float, 16> pixelProjection(int32_t width, int32_t height);

} // namespace metalgl
