// The same scenes drawn by the OpenGL back end (Mesa's llvmpipe, through an
// EGL surfaceless context) and by the Metal back end (lavapipe): the
// engine's effects 2 to 7, taken from each render manager's repository,
// must give the same pixels within a small tolerance once the row order is
// the same (OpenGL reads the bottom row first, Metal the top row). Each
// scene is also checked for having drawn something, so two blank targets
// never pass as equal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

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

namespace differentialpixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using Image = std::vector<uint8_t>;

// What a scene draws with: the state manager and the effects of one back end.
struct Target {
    NGLStateManager* manager;
    NGLRenderManager* renderManager;
};

NSmartPtr<NGLEffect> effectOf(const Target& target, int32_t key)
{
    NSmartPtr<NGLEffect> effect = target.renderManager->shaderRepo()->effectForKey(key);
    EXPECT_TRUE(effect) << key;
    if (effect) {
        EXPECT_TRUE(effect->link(target.manager)) << key;
    }
    return effect;
}

NSmartPtr<NGLVertexBuffer> bufferOf(const Target& target, NGLModelSettings& settings,
                                    const std::vector<float>& vertices, const std::vector<uint32_t>& indices = {})
{
    uint32_t count = indices.empty() ? uint32_t(vertices.size() / settings.vertexComponents) : uint32_t(indices.size());
    return NGLVertexBuffer::createBuffer(target.manager, &settings, vertices.data(), uint32_t(vertices.size()),
                                         indices.empty() ? nullptr : indices.data(), count);
}

void drawWith(const Target& target, NGLEffect* effect, NGLVertexBuffer* buffer, NGLPolygonType type, uint32_t count)
{
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(type, count);
    effect->deactivate();
    target.manager->retainTillFrameRenderingComplete(buffer);
}

// Effect 4 on the left half, effect 5 with a colour per corner on the right.
void fillingAndVertexColour(const Target& target)
{
    NGLModelSettings position;
    position.vertexComponents = 3;
    position.vertexSize = 3;
    NGLModelSettings coloured;
    coloured.vertexComponents = 7;
    coloured.vertexSize = 3;
    coloured.diffuseSize = 4;
    NSmartPtr<NGLVertexBuffer> quad = bufferOf(target, position, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
    NSmartPtr<NGLVertexBuffer> corners = bufferOf(
        target, coloured, {-1, -1, 0, 1, 0, 0, 1, 1, -1, 0, 0, 1, 0, 1, -1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1});
    NSmartPtr<NGLEffect> filling = effectOf(target, 4);
    NSmartPtr<NGLEffect> vertexColour = effectOf(target, 5);
    const NTransform leftHalf = NTransform::makeScaleTranslate(0.5f, 0.8f, 1, -0.5f, 0, 0);
    const NTransform rightHalf = NTransform::makeScaleTranslate(0.5f, 0.8f, 1, 0.5f, 0, 0);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    filling->activate();
    filling->setMVP(leftHalf.m);
    filling->setColor(colour);
    drawWith(target, filling, quad, NGLPolygonTypeTriangleStrip, 4);
    vertexColour->activate();
    vertexColour->setMVP(rightHalf.m);
    drawWith(target, vertexColour, corners, NGLPolygonTypeTriangleStrip, 4);
}

// Effects 2 and 3 with half alpha, blended over the background: a texture
// whose columns differ, sampled across each half.
void texturing(const Target& target)
{
    NGLModelSettings layout;
    layout.vertexComponents = 5;
    layout.vertexSize = 3;
    layout.texCoordSize = 2;
    const uint8_t texels[8] = {200, 100, 50, 255, 20, 220, 120, 200};
    NSmartPtr<NGLTexture> texture =
        NGLTexture::textureWithFilteringMode(target.manager, NGLTextureFilteringModeNearest);
    EXPECT_EQ(texture->setBytes(texels, NIntSize{2, 1}, NGLTextureFormatRGBA8888, 8, false), NResultOK);
    NSmartPtr<NGLVertexBuffer> quad =
        bufferOf(target, layout, {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1});
    target.manager->setBlend(NGLBlendingModeAlpha);
    const struct {
        int32_t key;
        float x;
    } halves[] = {{2, -0.5f}, {3, 0.5f}};
    for (const auto& half : halves) {
        NSmartPtr<NGLEffect> effect = effectOf(target, half.key);
        const NTransform place = NTransform::makeScaleTranslate(0.45f, 0.9f, 1, half.x, 0, 0);
        effect->activate();
        effect->setMVP(place.m);
        effect->setAlpha(0.5f);
        effect->setTexture(texture, 0);
        drawWith(target, effect, quad, NGLPolygonTypeTriangleStrip, 4);
    }
    target.manager->setBlend(NGLBlendingModeOff);
    target.manager->retainTillFrameRenderingComplete(texture);
}

// Effect 6: two separate segments, one slanted; effect 7: a bent strip.
void lines(const Target& target)
{
    const float pixelSize[2] = {float(kWidth), float(kHeight)};
    const float noOffset[4] = {0, 0, 0, 0};
    const NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);

    NGLModelSettings segments;
    segments.vertexComponents = 8;
    segments.vertexSize = 4;
    segments.diffuseSize = 4;
    segments.sequenceCount = 2;
    segments.sequenceGap = 8;
    std::vector<float> vertices;
    const float ends[2][2] = {{6, 6}, {40, 20}};
    for (auto [end, side] : {std::pair{0, 1.0f}, {0, -1.0f}, {1, -1.0f}, {1, 1.0f}, {0, 1.0f}, {0, -1.0f}}) {
        std::vector<float> one = {ends[end][0], ends[end][1], 0, side, 1, 0.5f, 0.25f, 1};
        vertices.insert(vertices.end(), one.begin(), one.end());
    }
    NSmartPtr<NGLVertexBuffer> segment = bufferOf(target, segments, vertices, {0, 1, 3, 0, 3, 2});
    NSmartPtr<NGLEffect> separate = effectOf(target, 6);
    const float width[4] = {2, 2, 1, 1};
    separate->activate();
    separate->setMVP(ortho.m);
    separate->setPixelSize(pixelSize);
    separate->setPolygonOffset(noOffset);
    separate->setWidth(width);
    drawWith(target, separate, segment, NGLPolygonTypeTriangles, 6);

    NGLModelSettings strip;
    strip.vertexComponents = 8;
    strip.vertexSize = 4;
    strip.diffuseSize = 4;
    strip.sequenceCount = 3;
    strip.sequenceGap = 8;
    std::vector<float> points;
    const float path[5][2] = {{8, 40}, {8, 40}, {30, 30}, {56, 42}, {56, 42}};
    for (const auto& point : path)
        for (float side : {1.0f, -1.0f}) {
            std::vector<float> one = {point[0], point[1], 0, side, 0.2f, 1, 0.6f, 1};
            points.insert(points.end(), one.begin(), one.end());
        }
    NSmartPtr<NGLVertexBuffer> line = bufferOf(target, strip, points);
    NSmartPtr<NGLEffect> bent = effectOf(target, 7);
    const float stripWidth[4] = {3, 2, 1, 0.5f};
    bent->activate();
    bent->setMVP(ortho.m);
    bent->setPixelSize(pixelSize);
    bent->setPolygonOffset(noOffset);
    bent->setWidth(stripWidth);
    drawWith(target, bent, line, NGLPolygonTypeTriangleStrip, 6);
}

const struct {
    const char* name;
    void (*draw)(const Target&);
} kScenes[] = {{"filling and vertex colour", fillingAndVertexColour}, {"texturing", texturing}, {"lines", lines}};

class DifferentialPixels : public metalgl::MetalBackEndTest {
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
    Image drawOnOpenGL(void (*scene)(const Target&))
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
    Image drawOnMetal(void (*scene)(const Target&))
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

    NSmartPtr<NGLOpenGLEGLContext> m_glContext;
    NSmartPtr<NGLRenderManager> m_glRenderManager;
};

TEST_F(DifferentialPixels, TheEngineEffectsDrawTheSamePixelsOnBothBackEnds)
{
    for (const auto& scene : kScenes) {
        Image gl = drawOnOpenGL(scene.draw);
        Image metal = drawOnMetal(scene.draw);
        int differing = 0;
        int drawn = 0;
        int worst = 0;
        std::string where;
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            int difference = 0;
            for (int c = 0; c < 4; ++c)
                difference = std::max(difference, std::abs(int(gl[4 * i + c]) - int(metal[4 * i + c])));
            drawn += gl[4 * i] != 26 || gl[4 * i + 1] != 51 || gl[4 * i + 2] != 77;
            if (difference > 2) {
                ++differing;
                if (difference > worst) {
                    worst = difference;
                    where = std::to_string(i % kWidth) + "," + std::to_string(i / kWidth);
                }
            }
        }
        EXPECT_GT(drawn, 40) << scene.name;
        EXPECT_EQ(differing, 0) << scene.name << ": worst difference " << worst << " at " << where;
    }
}

} // namespace differentialpixeltests
