// The same scenes drawn by the OpenGL back end (Mesa's llvmpipe, through an
// EGL surfaceless context) and by the Metal back end (lavapipe): the
// engine's effects 2 to 7 and a sample of the chart's effects (its
// columns, alpha test, dashes, sankey edges and lines), taken from each
// render manager's repository, must give the same pixels within a small tolerance once the row order is
// the same (OpenGL reads the bottom row first, Metal the top row). Each
// scene is also checked for having drawn something, so two blank targets
// never pass as equal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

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

// The chart's models list every sequence of a vertex in turn; the buffer
// holds the sequences one after another, so that with a gap of all the
// other vertices sequence s of vertex k is element k + s x count. The
// buffer keeps pointing at the settings: they must outlive its draws.
NSmartPtr<NGLVertexBuffer> chartModel(const Target& target, NGLModelSettings& settings, uint32_t sequences,
                                      const std::vector<float>& vertices, const std::vector<uint32_t>& indices = {})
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

NSmartPtr<NGLTexture> rowTexture(const Target& target, const std::vector<uint8_t>& texels)
{
    NSmartPtr<NGLTexture> made = NGLTexture::textureWithFilteringMode(target.manager, NGLTextureFilteringModeNearest);
    EXPECT_EQ(made->setBytes(texels.data(), NIntSize{int64_t(texels.size() / 4), 1}, NGLTextureFormatRGBA8888,
                             int64_t(texels.size()), false),
              NResultOK);
    target.manager->retainTillFrameRenderingComplete(made);
    return made;
}

void chartLineUniforms(NGLEffect* effect, float up, float down)
{
    const float pixelSize[2] = {float(kWidth), float(kHeight)};
    const float noOffset[4] = {0, 0, 0, 0};
    const float width[4] = {up, 1, down, 1};
    effect->setPixelSize(pixelSize);
    effect->setPolygonOffset(noOffset);
    effect->setWidth(width);
}

// One end of a separate segment: itself with its side, then the other end
// with the side that pushes the same way.
void chartSegmentEnd(std::vector<float>& out, std::vector<float> self, std::vector<float> other, float side,
                     bool farEnd)
{
    self[3] = side;
    other[3] = farEnd ? -side : side;
    out.insert(out.end(), self.begin(), self.end());
    out.insert(out.end(), other.begin(), other.end());
}

// Chart effect 43, a column half-way through its stagger, on the left;
// effect 9 (alpha test) over a row of texels on the right, 8 pixels to a
// texel so that no pixel centre falls on a texel edge.
void chartColumnsAndAlphaTest(const Target& target)
{
    const NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
    NGLModelSettings columnLayout;
    columnLayout.vertexSize = 4;
    columnLayout.globalCoordSize = 3;
    columnLayout.diffuseSize = 4;
    columnLayout.specularSize = 4;
    columnLayout.borderAmbientSize = 4;
    std::vector<float> vertices;
    for (auto [oldX, newX, y] :
         {std::tuple{0.0f, 16.0f, 4.0f}, {8.0f, 24.0f, 4.0f}, {0.0f, 16.0f, 44.0f}, {8.0f, 24.0f, 44.0f}})
        vertices.insert(vertices.end(), {newX, y, 0, 3, oldX, y, 0, 0.9f, 0.6f, 0.3f, 1, 1, 1, 1, 1, 0, 0, 0, 0});
    NSmartPtr<NGLVertexBuffer> column = chartModel(target, columnLayout, 1, vertices);
    NSmartPtr<NGLEffect> columns = effectOf(target, 43);
    const float pixelSize[2] = {1.0f / kWidth, 1.0f / kHeight};
    columns->activate();
    columns->setMVP(ortho.m);
    columns->setIndex(10);
    columns->setTime(0.35f);
    columns->setPixelSize(pixelSize);
    drawWith(target, columns, column, NGLPolygonTypeTriangleStrip, 4);

    NSmartPtr<NGLTexture> texels = rowTexture(target, {255, 0, 0, 0, 0, 255, 0, 1, 0, 0, 255, 128, 255, 255, 255, 255});
    NGLModelSettings quadLayout;
    quadLayout.vertexSize = 3;
    quadLayout.texCoordSize = 2;
    NSmartPtr<NGLVertexBuffer> quad =
        chartModel(target, quadLayout, 1, {30, 4, 0, 0, 0, 62, 4, 0, 1, 0, 30, 44, 0, 0, 1, 62, 44, 0, 1, 1});
    NSmartPtr<NGLEffect> alphaTest = effectOf(target, 9);
    alphaTest->activate();
    alphaTest->setMVP(ortho.m);
    alphaTest->setTexture(texels, 0);
    drawWith(target, alphaTest, quad, NGLPolygonTypeTriangleStrip, 4);
}

// Chart effects 54 (scene-space dashes) and 53 (screen-space dashes) along
// two lines, over a pattern red on its first half, period 10.
void chartDashes(const Target& target)
{
    const NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
    NSmartPtr<NGLTexture> halfRed = rowTexture(target, {255, 0, 0, 255, 0, 0, 0, 255});
    const struct {
        int32_t key;
        float y;
        float phase;
    } rows[] = {{54, 14, 0}, {53, 34, 3}};
    NGLModelSettings layouts[2];
    for (const auto& row : rows) {
        NGLModelSettings& layout = layouts[&row - rows];
        layout.vertexSize = 4;
        layout.texCoordSize = 2;
        layout.diffuseSize = 4;
        auto end = [&](float x, float length) {
            return std::vector<float>{x, row.y, 0, 0, length, 0, 1, 0.8f, 0.4f, 1};
        };
        std::vector<float> vertices;
        chartSegmentEnd(vertices, end(2, 0), end(62, 60), 1, false);
        chartSegmentEnd(vertices, end(2, 0), end(62, 60), -1, false);
        chartSegmentEnd(vertices, end(62, 60), end(2, 0), 1, true);
        chartSegmentEnd(vertices, end(62, 60), end(2, 0), -1, true);
        NSmartPtr<NGLVertexBuffer> line = chartModel(target, layout, 2, vertices, {0, 1, 2, 2, 1, 3});
        NSmartPtr<NGLEffect> effect = effectOf(target, row.key);
        effect->activate();
        effect->setMVP(ortho.m);
        chartLineUniforms(effect, 3, 3);
        const float shift[4] = {row.phase, 10, 0, 0};
        effect->setShift(shift);
        effect->setTexture(halfRed, 0);
        drawWith(target, effect, line, NGLPolygonTypeTriangles, 6);
    }
}

// Chart effect 27, a sankey edge at half opacity blended premultiplied,
// crossed by a slanted series line (effect 24).
void chartSankeyAndLine(const Target& target)
{
    const NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
    NGLModelSettings layout;
    layout.vertexSize = 4;
    layout.globalCoordSize = 3;
    layout.diffuseSize = 4;
    layout.specularSize = 4;
    auto point = [](float x, float y, float side, const float colour[4]) {
        return std::vector<float>{x,         y,         0,         side,      x,         y,         0,        colour[0],
                                  colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]};
    };
    const float orange[4] = {1, 0.5f, 0, 1};
    std::vector<float> strip;
    for (auto [previous, current, next] : {std::tuple{8.0f, 8.0f, 56.0f}, {8.0f, 56.0f, 56.0f}})
        for (float side : {1.0f, -1.0f})
            for (float x : {previous, current, next}) {
                std::vector<float> one = point(x, 24, side, orange);
                strip.insert(strip.end(), one.begin(), one.end());
            }
    NSmartPtr<NGLVertexBuffer> edge = chartModel(target, layout, 3, strip, {0, 1, 2, 2, 1, 3});
    NSmartPtr<NGLEffect> sankey = effectOf(target, 27);
    target.manager->setBlend(NGLBlendingModePremultiplied);
    sankey->activate();
    sankey->setMVP(ortho.m);
    chartLineUniforms(sankey, 6, 6);
    sankey->setTime(1);
    sankey->setHighlightColorTransition(0);
    sankey->setAlpha(0.5f);
    drawWith(target, sankey, edge, NGLPolygonTypeTriangles, 6);
    target.manager->setBlend(NGLBlendingModeOff);

    const float green[4] = {0.2f, 0.9f, 0.4f, 1};
    std::vector<float> segment;
    chartSegmentEnd(segment, point(6, 6, 0, green), point(58, 42, 0, green), 1, false);
    chartSegmentEnd(segment, point(6, 6, 0, green), point(58, 42, 0, green), -1, false);
    chartSegmentEnd(segment, point(58, 42, 0, green), point(6, 6, 0, green), 1, true);
    chartSegmentEnd(segment, point(58, 42, 0, green), point(6, 6, 0, green), -1, true);
    NGLModelSettings segmentLayout;
    segmentLayout.vertexSize = 4;
    segmentLayout.globalCoordSize = 3;
    segmentLayout.diffuseSize = 4;
    segmentLayout.specularSize = 4;
    NSmartPtr<NGLVertexBuffer> line = chartModel(target, segmentLayout, 2, segment, {0, 1, 2, 2, 1, 3});
    NSmartPtr<NGLEffect> series = effectOf(target, 24);
    series->activate();
    series->setMVP(ortho.m);
    chartLineUniforms(series, 2, 2);
    series->setTime(1);
    drawWith(target, series, line, NGLPolygonTypeTriangles, 6);
}

const struct {
    const char* name;
    void (*draw)(const Target&);
} kScenes[] = {{"filling and vertex colour", fillingAndVertexColour},
               {"texturing", texturing},
               {"lines", lines},
               {"chart columns and alpha test", chartColumnsAndAlphaTest},
               {"chart dashes", chartDashes},
               {"chart sankey edge and line", chartSankeyAndLine}};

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
