// The engine's effects (keys 2 to 7) through the whole stack: the render
// manager runs the Metal shader creator, the effects come from its
// repository, link to its state manager and set their uniforms by name,
// and the GPU draws; the pixels are read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "MetalBackEndSupport.h"
#include "NGLEffect.h"
#include "NGLMetalVertexBuffer.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NTransform.h"

namespace engineeffecttests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

class EngineEffects : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
    }
    NSmartPtr<NGLEffect> linkedEffect(int32_t key)
    {
        NSmartPtr<NGLEffect> effect = renderManager()->shaderRepo()->effectForKey(key);
        EXPECT_TRUE(effect) << key;
        if (effect) {
            EXPECT_TRUE(effect->link(manager())) << key;
        }
        return effect;
    }
    // Draws the buffer's first `count` vertices with the effect.
    void drawWith(NGLEffect* effect, NGLVertexBuffer* buffer, NGLPolygonType type, uint32_t count)
    {
        effect->activate();
        buffer->bind();
        buffer->connectToEffect(effect, 0);
        buffer->draw(type, count);
        effect->deactivate();
        manager()->retainTillFrameRenderingComplete(buffer);
    }
    // The number of lit pixels in the column, and whether they are one run.
    std::pair<int, bool> litRunInColumn(int32_t x)
    {
        std::vector<uint8_t> column(4 * kHeight);
        EXPECT_EQ(manager()->readPixels(x, 0, 1, kHeight, column.data(), NGLTextureFormatRGBA8888), NResultOK);
        int lit = 0, runs = 0;
        bool previous = false;
        for (int row = 0; row < kHeight; ++row) {
            bool on = column[4 * row] > 128;
            lit += on;
            runs += on && !previous;
            previous = on;
        }
        return {lit, runs == 1};
    }
};

TEST_F(EngineEffects, TheRepositoryHoldsKeysTwoToSevenAndNothingElse)
{
    for (int32_t key = -1; key <= 70; ++key)
        EXPECT_EQ(bool(renderManager()->shaderRepo()->effectForKey(key)), key >= 2 && key <= 7) << key;
    for (int32_t key = 2; key <= 7; ++key)
        EXPECT_TRUE(linkedEffect(key)) << key;
}

// A texel (200, 100, 50, 255) drawn with u_alpha 0.5 and blending off:
// effect 2 halves only its alpha, effect 3 all four components.
TEST_F(EngineEffects, TexturingHalvesAlphaAndPremultipliedTexturingHalvesEveryComponent)
{
    struct Row {
        int32_t key;
        Rgba expected;
    };
    const Row rows[] = {{2, {200, 100, 50, 128}}, {3, {100, 50, 25, 128}}};
    NGLModelSettings layout;
    layout.vertexComponents = 5;
    layout.vertexSize = 3;
    layout.texCoordSize = 2;
    const uint8_t texel[4] = {200, 100, 50, 255};
    for (const Row& row : rows) {
        NSmartPtr<NGLTexture> texture = NGLTexture::texture(manager());
        ASSERT_EQ(texture->setBytes(texel, NIntSize{1, 1}, NGLTextureFormatRGBA8888, 4, false), NResultOK);
        NSmartPtr<NGLMetalVertexBuffer> quad =
            vertexBuffer(layout, {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1});
        NSmartPtr<NGLEffect> effect = linkedEffect(row.key);
        beginFrame(0, 0, 0, 0);
        effect->activate();
        const NTransform identity;
        EXPECT_TRUE(effect->setMVP(identity.m));
        EXPECT_TRUE(effect->setAlpha(0.5f));
        EXPECT_TRUE(effect->setTexture(texture, 0));
        EXPECT_FALSE(effect->setColor(identity.m)) << "no u_color in the texturing effects";
        drawWith(effect, quad, NGLPolygonTypeTriangleStrip, 4);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
        Rgba pixel = pixelAt(kWidth / 2, kHeight / 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], row.expected[i], 1) << "effect " << row.key << " component " << i;
        manager()->waitIdle();
    }
}

TEST_F(EngineEffects, FillingDrawsItsColourAndVertexColourInterpolatesTheVertices)
{
    NGLModelSettings coloured;
    coloured.vertexComponents = 7;
    coloured.vertexSize = 3;
    coloured.diffuseSize = 4;
    NSmartPtr<NGLMetalVertexBuffer> quad = vertexBuffer(m_positionLayout, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
    NSmartPtr<NGLMetalVertexBuffer> green = vertexBuffer(
        coloured, {-1, -1, 0, 0, 1, 0, 1, 1, -1, 0, 0, 1, 0, 1, -1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1});
    NSmartPtr<NGLEffect> filling = linkedEffect(4);
    NSmartPtr<NGLEffect> vertexColour = linkedEffect(5);
    const NTransform identity;
    const NTransform leftHalf = NTransform::makeScaleTranslate(0.5f, 1, 1, -0.5f, 0, 0);
    const NTransform rightHalf = NTransform::makeScaleTranslate(0.5f, 1, 1, 0.5f, 0, 0);
    beginFrame(0, 0, 0, 0);
    filling->activate();
    filling->setMVP(leftHalf.m);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_TRUE(filling->setColor(colour));
    drawWith(filling, quad, NGLPolygonTypeTriangleStrip, 4);
    vertexColour->activate();
    vertexColour->setMVP(rightHalf.m);
    drawWith(vertexColour, green, NGLPolygonTypeTriangleStrip, 4);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    Rgba left = pixelAt(kWidth / 4, kHeight / 2);
    EXPECT_NEAR(left[0], 64, 1);
    EXPECT_NEAR(left[1], 128, 1);
    EXPECT_NEAR(left[2], 191, 1);
    EXPECT_EQ(pixelAt(3 * kWidth / 4, kHeight / 2), Rgba({0, 255, 0, 255}));
}

// A horizontal segment with widths 1 on both sides and side offsets +1 and
// -1 covers two rows of pixels, whatever the zoom: the push is in pixels.
TEST_F(EngineEffects, ASeparateSegmentIsTwoPixelsWideAtAnyZoom)
{
    NGLModelSettings lines;
    lines.vertexComponents = 8;
    lines.vertexSize = 4;
    lines.diffuseSize = 4;
    lines.sequenceCount = 2;
    lines.sequenceGap = 8; // sequence 1 of element k is element k + 2
    auto element = [](float x, float y, float side) { return std::vector<float>{x, y, 0, side, 1, 1, 1, 1}; };
    // A+, A-, B-, B+ and again A+, A-: each element's partner two further.
    std::vector<float> vertices;
    for (auto [x, side] :
         {std::pair{-5.0f, 1.0f}, {-5.0f, -1.0f}, {5.0f, -1.0f}, {5.0f, 1.0f}, {-5.0f, 1.0f}, {-5.0f, -1.0f}}) {
        std::vector<float> one = element(x, 0.3f, side);
        vertices.insert(vertices.end(), one.begin(), one.end());
    }
    NSmartPtr<NGLMetalVertexBuffer> segment = vertexBuffer(lines, vertices, {0, 1, 3, 0, 3, 2});
    NSmartPtr<NGLEffect> effect = linkedEffect(6);
    const float pixelSize[2] = {float(kWidth), float(kHeight)};
    const float width[4] = {1, 1, 1, 1};
    const float noOffset[4] = {0, 0, 0, 0};
    NTransform ortho = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
    for (float zoom : {0.5f, 1.0f, 2.5f, 7.0f, 40.0f}) {
        NTransform mvp = ortho * NTransform::makeScaleTranslate(zoom, zoom, 1, kWidth / 2.0f, kHeight / 2.0f, 0);
        beginFrame(0, 0, 0);
        effect->activate();
        EXPECT_TRUE(effect->setMVP(mvp.m));
        EXPECT_TRUE(effect->setPixelSize(pixelSize));
        EXPECT_TRUE(effect->setPolygonOffset(noOffset));
        EXPECT_TRUE(effect->setWidth(width));
        drawWith(effect, segment, NGLPolygonTypeTriangles, 6);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
        auto [lit, oneRun] = litRunInColumn(kWidth / 2);
        EXPECT_EQ(lit, 2) << "zoom " << zoom;
        EXPECT_TRUE(oneRun) << "zoom " << zoom;
        manager()->waitIdle();
    }
}

// A horizontal strip of three points, pushed 2 px up and 1 px down: every
// column along it, the ends included, is three rows tall, and the colour
// factors of the two sides apply.
TEST_F(EngineEffects, AStripKeepsItsWidthAlongItsPointsAndColoursEachSide)
{
    NGLModelSettings strip;
    strip.vertexComponents = 8;
    strip.vertexSize = 4;
    strip.diffuseSize = 4;
    strip.sequenceCount = 3;
    strip.sequenceGap = 8; // sequences 0, 1, 2 of vertex k: elements k, k + 2, k + 4
    std::vector<float> vertices;
    const float points[5] = {-20, -20, 0, 20, 20}; // the first and last repeated
    for (float x : points)
        for (float side : {1.0f, -1.0f}) {
            std::vector<float> one = {x, 0, 0, side, 1, 1, 1, 1};
            vertices.insert(vertices.end(), one.begin(), one.end());
        }
    NSmartPtr<NGLMetalVertexBuffer> line = vertexBuffer(strip, vertices);
    NSmartPtr<NGLEffect> effect = linkedEffect(7);
    const float pixelSize[2] = {float(kWidth), float(kHeight)};
    const float width[4] = {2, 1, 1, 0.5f};
    const float noOffset[4] = {0, 0, 0, 0};
    NTransform mvp = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1)
        * NTransform::makeTranslation(kWidth / 2.0f, kHeight / 2.0f, 0);
    beginFrame(0, 0, 0);
    effect->activate();
    effect->setMVP(mvp.m);
    effect->setPixelSize(pixelSize);
    effect->setPolygonOffset(noOffset);
    effect->setWidth(width);
    drawWith(effect, line, NGLPolygonTypeTriangleStrip, 6);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    for (int32_t x : {kWidth / 2 - 19, kWidth / 2 - 5, kWidth / 2, kWidth / 2 + 7, kWidth / 2 + 18}) {
        std::vector<uint8_t> column(4 * kHeight);
        ASSERT_EQ(manager()->readPixels(x, 0, 1, kHeight, column.data(), NGLTextureFormatRGBA8888), NResultOK);
        int lit = 0;
        for (int row = 0; row < kHeight; ++row)
            lit += column[4 * row + 1] > 0;
        EXPECT_EQ(lit, 3) << "column " << x;
    }
    // The row just above the line's centre is near the positive side (full
    // colour); the row just below is on the negative side (half).
    EXPECT_GE(pixelAt(kWidth / 2, kHeight / 2 + 1)[0], 200);
    EXPECT_NEAR(pixelAt(kWidth / 2, kHeight / 2 - 1)[0], 128, 40);
}

// Two buffers of one colour each hold it once, in one packed layout. While
// the first is connected at its second quad, an update of the other, or of
// the first itself, gives that buffer the model's layout again: the first
// still draws its second quad in its colour.
TEST_F(EngineEffects, AnUpdatedPackedBufferLeavesTheBufferConnectedAsItWas)
{
    struct Threshold {
        ~Threshold() { NGLMetalVertexBuffer::setPackFromBytes(0); }
    } restore;
    NGLMetalVertexBuffer::setPackFromBytes(1);
    NGLModelSettings coloured;
    coloured.vertexComponents = 7;
    coloured.vertexSize = 3;
    coloured.diffuseSize = 4;
    // Two quads a buffer, over the left and the right half.
    auto quads = [](const std::array<float, 4>& colour) {
        std::vector<float> vertices;
        for (float left : {-1.0f, 0.0f})
            for (auto [x, y] : {std::pair{0.0f, -1.0f}, {1.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
                vertices.insert(vertices.end(), {left + x, y, 0});
                vertices.insert(vertices.end(), colour.begin(), colour.end());
            }
        return vertices;
    };
    const std::vector<float> greenQuads = quads({0, 1, 0, 1});
    const std::vector<float> redQuads = quads({1, 0, 0, 1});
    NSmartPtr<NGLEffect> vertexColour = linkedEffect(5);
    const NTransform identity;
    for (bool updateOther : {true, false}) {
        SCOPED_TRACE(updateOther ? "the other buffer updated" : "the connected buffer updated");
        NSmartPtr<NGLMetalVertexBuffer> green = vertexBuffer(coloured, greenQuads);
        NSmartPtr<NGLMetalVertexBuffer> red = vertexBuffer(coloured, redQuads);
        ASSERT_EQ(green->packing(), uint32_t(NGLMetalVertexPackingDiffuseOnce));
        ASSERT_EQ(red->packing(), uint32_t(NGLMetalVertexPackingDiffuseOnce));
        beginFrame(0, 0, 0, 0);
        vertexColour->activate();
        vertexColour->setMVP(identity.m);
        green->bind();
        green->connectToEffect(vertexColour, 4 * 7);
        NGLMetalVertexBuffer* updated = updateOther ? red.get() : green.get();
        ASSERT_EQ(updated->updateVertices(updateOther ? redQuads.data() : greenQuads.data(), 0, 7), NResultOK);
        EXPECT_EQ(updated->packing(), 0u);
        green->draw(NGLPolygonTypeTriangleStrip, 4);
        vertexColour->deactivate();
        manager()->retainTillFrameRenderingComplete(green);
        manager()->retainTillFrameRenderingComplete(red);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
        EXPECT_EQ(pixelAt(3 * kWidth / 4, kHeight / 2), Rgba({0, 255, 0, 255}));
        EXPECT_EQ(pixelAt(kWidth / 4, kHeight / 2), Rgba({0, 0, 0, 0}));
        manager()->waitIdle();
    }
}

} // namespace engineeffecttests
