// The fixture of the differential pixel tests: the same scene drawn by the
// OpenGL back end (Mesa's llvmpipe, through an EGL surfaceless context) and
// by the Metal back end (lavapipe), each with the effects of its own render
// manager's repository, read back with the top row first on both (OpenGL
// reads the bottom row first, Metal the top row), and compared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NGLEffect.h"
#include "NGLOpenGLEGLContext.h"
#include "NGLOpenGLStateManager.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NTransform.h"
#include "TestSupport.h"

namespace differentialpixels {

using metalgl::kHeight;
using metalgl::kWidth;
using Image = std::vector<uint8_t>;

// What a scene draws with: the state manager and the effects of one back end.
struct Target {
    NGLStateManager* manager;
    NGLRenderManager* renderManager;
};

inline NSmartPtr<NGLEffect> effectOf(const Target& target, int32_t key)
{
    NSmartPtr<NGLEffect> effect = target.renderManager->shaderRepo()->effectForKey(key);
    EXPECT_TRUE(effect) << key;
    if (effect) {
        EXPECT_TRUE(effect->link(target.manager)) << key;
    }
    return effect;
}

inline NSmartPtr<NGLVertexBuffer> bufferOf(const Target& target, NGLModelSettings& settings,
                                           const std::vector<float>& vertices,
                                           const std::vector<uint32_t>& indices = {})
{
    uint32_t count = indices.empty() ? uint32_t(vertices.size() / settings.vertexComponents) : uint32_t(indices.size());
    return NGLVertexBuffer::createBuffer(target.manager, &settings, vertices.data(), uint32_t(vertices.size()),
                                         indices.empty() ? nullptr : indices.data(), count);
}

inline void drawWith(const Target& target, NGLEffect* effect, NGLVertexBuffer* buffer, NGLPolygonType type,
                     uint32_t count)
{
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(type, count);
    effect->deactivate();
    target.manager->retainTillFrameRenderingComplete(buffer);
}

// The chart's models list every sequence of a vertex in turn; the buffer
// holds the sequences one after another, so that with a gap of all the
// other vertices sequence s of vertex k is element k + s x count. The
// buffer keeps pointing at the settings: they must outlive its draws.
inline NSmartPtr<NGLVertexBuffer> chartModel(const Target& target, NGLModelSettings& settings, uint32_t sequences,
                                             const std::vector<float>& vertices,
                                             const std::vector<uint32_t>& indices = {})
{
    uint32_t size = settings.vertexSize + settings.normalSize + settings.texCoordSize + settings.globalCoordSize
        + settings.globalTexCoordSize + settings.diffuseSize + settings.specularSize + settings.ambientSize
        + settings.borderDiffuseSize + settings.borderSpecularSize + settings.borderAmbientSize;
    size_t count = vertices.size() / (size * sequences);
    std::vector<float> elements;
    for (uint32_t sequence = 0; sequence < sequences; ++sequence)
        for (size_t vertex = 0; vertex < count; ++vertex) {
            auto first = vertices.begin() + ptrdiff_t((vertex * sequences + sequence) * size);
            elements.insert(elements.end(), first, first + size);
        }
    settings.vertexComponents = size;
    settings.sequenceCount = uint8_t(sequences);
    settings.sequenceGap = uint32_t(count - 1) * size;
    uint32_t drawn = indices.empty() ? uint32_t(count) : uint32_t(indices.size());
    return NGLVertexBuffer::createBuffer(target.manager, &settings, elements.data(), uint32_t(elements.size()),
                                         indices.empty() ? nullptr : indices.data(), drawn);
}

inline NSmartPtr<NGLTexture> rowTexture(const Target& target, const std::vector<uint8_t>& texels)
{
    NSmartPtr<NGLTexture> made = NGLTexture::textureWithFilteringMode(target.manager, NGLTextureFilteringModeNearest);
    EXPECT_EQ(made->setBytes(texels.data(), NIntSize{int64_t(texels.size() / 4), 1}, NGLTextureFormatRGBA8888,
                             int64_t(texels.size()), false),
              NResultOK);
    target.manager->retainTillFrameRenderingComplete(made);
    return made;
}

// One end of a separate segment: itself with its side, then the other end
// with the side that pushes the same way.
inline void chartSegmentEnd(std::vector<float>& out, std::vector<float> self, std::vector<float> other, float side,
                            bool farEnd)
{
    self[3] = side;
    other[3] = farEnd ? -side : side;
    out.insert(out.end(), self.begin(), self.end());
    out.insert(out.end(), other.begin(), other.end());
}

class DifferentialPixelTest : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        testsupport::routeDebugOutputToStderr();
        useRenderManager();
        NGLContextParams params;
        params.api = NGLAPIOpenGL;
        params.depthBuffer = true;
        m_glContext = NGLOpenGLEGLContext::surfacelessContext(params, kWidth, kHeight);
        ASSERT_TRUE(m_glContext) << "no EGL surfaceless OpenGL context";
        m_glContext->lock();
        m_glRenderManager = NGLRenderManager::renderManager(m_glContext);
        ASSERT_TRUE(NGLOpenGL(m_glRenderManager->stateManager()));
    }
    void TearDown() override
    {
        if (m_glRenderManager) {
            m_glRenderManager->cleanup();
            NMainThreadDispatcher::shared().runUntilIdle();
        }
        m_glRenderManager = nullptr;
        if (m_glContext)
            m_glContext->unlock();
        m_glContext = nullptr;
        MetalBackEndTest::TearDown();
    }

    // Rows top first.
    Image drawOnOpenGL(const std::function<void(const Target&)>& scene)
    {
        NGLStateManager* gl = m_glRenderManager->stateManager();
        gl->beginRendering(false);
        gl->setViewPort(0, 0, kWidth, kHeight, false);
        gl->setClearColor(0.1f, 0.2f, 0.3f, 1);
        gl->clearBuffer(NGLClearColor | NGLClearDepth);
        scene({gl, m_glRenderManager});
        gl->endRendering(false);
        Image image(4 * kWidth * kHeight);
        EXPECT_EQ(gl->readPixels(0, 0, kWidth, kHeight, image.data(), NGLTextureFormatRGBA8888), NResultOK);
        return flipped(image);
    }
    Image drawOnMetal(const std::function<void(const Target&)>& scene)
    {
        beginFrame(0.1f, 0.2f, 0.3f, 1);
        scene({manager(), renderManager()});
        EXPECT_EQ(manager()->endRendering(false), NResultOK);
        Image image(4 * kWidth * kHeight);
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, image.data(), NGLTextureFormatRGBA8888), NResultOK);
        manager()->waitIdle();
        return image;
    }
    static Image flipped(const Image& image)
    {
        Image result(image.size());
        for (int32_t row = 0; row < kHeight; ++row)
            std::copy_n(image.begin() + 4 * kWidth * (kHeight - 1 - row), 4 * kWidth,
                        result.begin() + 4 * kWidth * row);
        return result;
    }

    // How two frames of one scene compare: pixels whose largest channel
    // difference exceeds the tolerance, the worst difference and where it
    // lies, and the pixels of the OpenGL frame that differ from the clear
    // colour (a scene that draws nothing passes no comparison).
    struct Comparison {
        int differing = 0;
        int drawn = 0;
        int worst = 0;
        std::string where;
    };
    // The clear colour (0.1, 0.2, 0.3) as either back end stores it: 25.5
    // and 76.5 may round either way.
    static bool isClearColour(const uint8_t* pixel)
    {
        return std::abs(int(pixel[0]) - 26) <= 1 && pixel[1] == 51 && std::abs(int(pixel[2]) - 76) <= 1;
    }
    static Comparison compare(const Image& gl, const Image& metal, int tolerance)
    {
        Comparison result;
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            int difference = 0;
            for (int c = 0; c < 4; ++c)
                difference = std::max(difference, std::abs(int(gl[4 * i + c]) - int(metal[4 * i + c])));
            result.drawn += !isClearColour(&gl[4 * i]);
            if (difference > tolerance) {
                ++result.differing;
                if (difference > result.worst) {
                    result.worst = difference;
                    result.where = std::to_string(i % kWidth) + "," + std::to_string(i / kWidth);
                }
            }
        }
        return result;
    }

    NSmartPtr<NGLOpenGLEGLContext> m_glContext;
    NSmartPtr<NGLRenderManager> m_glRenderManager;
};

} // namespace differentialpixels
