// The chart's effects drawn on the Metal path: the render manager runs the
// chart's creator beside the engine's, the effects come from its
// repository, set their uniforms by name and draw on the processor's
// Vulkan renderer; the pixels are read back.
#include <cmath>
#include <set>

#include "GrafonTestSupport.h"
#include "MetalBackEndSupport.h"
#include "NGLTexture.h"

namespace pixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

// The attribute kinds in the order of the model settings.
enum Kind : uint32_t {
    Vertex,
    Normal,
    TexCoord,
    GlobalCoord,
    GlobalTexCoord,
    Diffuse,
    Specular,
    Ambient,
    BorderDiffuse,
    BorderSpecular,
    BorderAmbient
};

uint32_t NGLModelSettings::*const kSizes[] = {
    &NGLModelSettings::vertexSize,         &NGLModelSettings::normalSize,         &NGLModelSettings::texCoordSize,
    &NGLModelSettings::globalCoordSize,    &NGLModelSettings::globalTexCoordSize, &NGLModelSettings::diffuseSize,
    &NGLModelSettings::specularSize,       &NGLModelSettings::ambientSize,        &NGLModelSettings::borderDiffuseSize,
    &NGLModelSettings::borderSpecularSize, &NGLModelSettings::borderAmbientSize,
};

// The lit pixels of a frame and their bounding box (origin bottom left).
struct Coverage {
    std::set<std::pair<int, int>> lit;
    int left = kWidth, right = -1, bottom = kHeight, top = -1;
};

class ChartEffects : public metalgl::MetalBackEndTest {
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

    // A model of vertices that list every sequence in turn, each sequence
    // the given kinds (kind, floats) in the settings' order. The buffer
    // holds the sequences one after another, so that with a gap of all the
    // other vertices sequence s of vertex k is element k + s x count.
    NSmartPtr<NGLMetalVertexBuffer> model(const std::vector<std::pair<Kind, uint32_t>>& kinds, uint32_t sequences,
                                          const std::vector<float>& vertices, const std::vector<uint32_t>& indices)
    {
        NGLModelSettings settings;
        uint32_t size = 0;
        for (auto [kind, components] : kinds) {
            settings.*kSizes[kind] = components;
            size += components;
        }
        EXPECT_EQ(vertices.size() % (size * sequences), 0u);
        size_t count = vertices.size() / (size * sequences);
        std::vector<float> elements;
        for (uint32_t sequence = 0; sequence < sequences; ++sequence)
            for (size_t vertex = 0; vertex < count; ++vertex) {
                auto first = vertices.begin() + (vertex * sequences + sequence) * size;
                elements.insert(elements.end(), first, first + size);
            }
        settings.vertexComponents = size;
        settings.sequenceCount = uint8_t(sequences);
        settings.sequenceGap = uint32_t(count - 1) * size;
        return vertexBuffer(settings, elements, indices);
    }

    // Opens a frame cleared to the colour, blending and depth off, and sets
    // the effect's projection: the target in pixels.
    void beginChartFrame(NGLEffect* effect, const float clear[4])
    {
        beginFrame(clear[0], clear[1], clear[2], clear[3]);
        manager()->setBlend(NGLBlendingModeOff);
        manager()->setDepthTest(false);
        effect->activate();
        std::array<float, 16> projection = metalgl::pixelProjection(kWidth, kHeight);
        EXPECT_TRUE(effect->setMVP(projection.data()));
    }

    // The line uniforms: the target's size, no polygon offset, the widths.
    void setLineUniforms(NGLEffect* effect, float up, float down)
    {
        const float pixelSize[2] = {float(kWidth), float(kHeight)};
        const float noOffset[4] = {0, 0, 0, 0};
        const float width[4] = {up, 1, down, 1};
        EXPECT_TRUE(effect->setPixelSize(pixelSize));
        effect->setPolygonOffset(noOffset);
        EXPECT_TRUE(effect->setWidth(width));
    }

    void drawAndFinish(NGLEffect* effect, NGLVertexBuffer* buffer, NGLPolygonType type, uint32_t count)
    {
        buffer->bind();
        buffer->connectToEffect(effect, 0);
        buffer->draw(type, count);
        effect->deactivate();
        manager()->retainTillFrameRenderingComplete(buffer);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
    }

    // The target's pixels, bottom row first (the Metal back end lays out
    // the region it reads top row first).
    std::vector<uint8_t> frame()
    {
        std::vector<uint8_t> read(4 * kWidth * kHeight);
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        manager()->waitIdle();
        std::vector<uint8_t> pixels(read.size());
        for (int row = 0; row < kHeight; ++row)
            std::copy_n(&read[4 * kWidth * row], 4 * kWidth, &pixels[4 * kWidth * (kHeight - 1 - row)]);
        return pixels;
    }

    // The pixels whose red differs from the cleared red.
    Coverage coverage(uint8_t clearedRed)
    {
        std::vector<uint8_t> pixels = frame();
        Coverage covered;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixels[4 * (y * kWidth + x)] != clearedRed) {
                    covered.lit.insert({x, y});
                    covered.left = std::min(covered.left, x);
                    covered.right = std::max(covered.right, x);
                    covered.bottom = std::min(covered.bottom, y);
                    covered.top = std::max(covered.top, y);
                }
        return covered;
    }

    NSmartPtr<NGLTexture> texture(const std::vector<uint8_t>& texels)
    {
        NSmartPtr<NGLTexture> made = NGLTexture::textureWithFilteringMode(manager(), NGLTextureFilteringModeNearest);
        EXPECT_EQ(made->setBytes(texels.data(), NIntSize{int64_t(texels.size() / 4), 1}, NGLTextureFormatRGBA8888,
                                 int64_t(texels.size()), false),
                  NResultOK);
        return made;
    }
};

const float kBlack[4] = {0, 0, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};

// One end of a separate segment: itself with its side, then the other end.
// The far end's partner carries the opposite side, so that both ends push
// their side the same way.
void segmentEnd(std::vector<float>& out, const std::vector<float>& self, const std::vector<float>& other, float side,
                bool farEnd)
{
    out.insert(out.end(), self.begin(), self.end());
    out[out.size() - self.size() + 3] = side;
    out.insert(out.end(), other.begin(), other.end());
    out[out.size() - other.size() + 3] = farEnd ? -side : side;
}

// Column w of N grows while u_time goes from w / N to (w + 1) / N; an
// index of 0 (no stagger count) moves every column with u_time itself.
TEST_F(ChartEffects, ColumnsStaggerOneAfterAnother)
{
    // One column of w = 3, 8 pixels wide: old at x 0 to 8, new at 32 to 40.
    std::vector<float> vertices;
    for (auto [oldX, newX, y] :
         {std::tuple{0.0f, 32.0f, 0.0f}, {8.0f, 40.0f, 0.0f}, {0.0f, 32.0f, 48.0f}, {8.0f, 40.0f, 48.0f}})
        vertices.insert(vertices.end(), {newX, y, 0, 3, oldX, y, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0});
    NSmartPtr<NGLMetalVertexBuffer> column =
        model({{Vertex, 4}, {GlobalCoord, 3}, {Diffuse, 4}, {Specular, 4}, {BorderAmbient, 4}}, 1, vertices, {});
    NSmartPtr<NGLEffect> effect = linkedEffect(43);
    const float pixelSize[2] = {1.0f / kWidth, 1.0f / kHeight};
    const struct {
        float index;
        float time;
        int left;
    } cases[] = {{10, 0, 0}, {10, 0.3f, 0}, {10, 0.35f, 16}, {10, 0.4f, 32}, {10, 1, 32}, {0, 0.5f, 16}, {0, 1, 32}};
    for (const auto& c : cases) {
        beginChartFrame(effect, kBlack);
        EXPECT_TRUE(effect->setIndex(c.index));
        EXPECT_TRUE(effect->setTime(c.time));
        EXPECT_TRUE(effect->setPixelSize(pixelSize));
        drawAndFinish(effect, column, NGLPolygonTypeTriangleStrip, 4);
        Coverage covered = coverage(0);
        EXPECT_EQ(covered.left, c.left) << "index " << c.index << " time " << c.time;
        EXPECT_EQ(covered.right, c.left + 7) << "index " << c.index << " time " << c.time;
    }
}

// Texels of alpha 0 are discarded, any other alpha is drawn as it is.
TEST_F(ChartEffects, AlphaTestDiscardsExactlyTheTexelsOfAlphaZero)
{
    const std::vector<uint8_t> texels = {255, 0, 0, 0, 0, 255, 0, 1, 0, 0, 255, 128, 255, 255, 255, 255};
    NSmartPtr<NGLTexture> image = texture(texels);
    NSmartPtr<NGLMetalVertexBuffer> quad =
        model({{Vertex, 3}, {TexCoord, 2}}, 1, {0, 0, 0, 0, 0, 64, 0, 0, 1, 0, 0, 48, 0, 0, 1, 64, 48, 0, 1, 1}, {});
    NSmartPtr<NGLEffect> effect = linkedEffect(9);
    beginChartFrame(effect, kBlack);
    EXPECT_TRUE(effect->setTexture(image, 0));
    drawAndFinish(effect, quad, NGLPolygonTypeTriangleStrip, 4);
    for (int texel = 0; texel < 4; ++texel) {
        Rgba pixel = pixelAt(8 + 16 * texel, 24);
        Rgba expected = texel == 0
            ? Rgba{0, 0, 0, 255}
            : Rgba{texels[4 * texel], texels[4 * texel + 1], texels[4 * texel + 2], texels[4 * texel + 3]};
        EXPECT_EQ(pixel, expected) << "texel " << texel;
    }
}

// The anti-aliasing pass leaves an image without edges as it is, and any
// image when its texel size is 0 (every sample is the centre).
TEST_F(ChartEffects, AntiAliasingKeepsWhatHasNoEdges)
{
    const std::vector<uint8_t> stripes = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const std::vector<uint8_t> uniform = {40, 80, 120, 255, 40, 80, 120, 255, 40, 80, 120, 255, 40, 80, 120, 255};
    NSmartPtr<NGLMetalVertexBuffer> quad =
        model({{Vertex, 3}, {TexCoord, 2}}, 1, {0, 0, 0, 0, 0, 64, 0, 0, 1, 0, 0, 48, 0, 0, 1, 64, 48, 0, 1, 1}, {});
    NSmartPtr<NGLEffect> effect = linkedEffect(50);
    const struct {
        const std::vector<uint8_t>& texels;
        float texelSize;
    } cases[] = {{uniform, 0.25f}, {stripes, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texelSize);
        NSmartPtr<NGLTexture> image = texture(c.texels);
        beginChartFrame(effect, kBlack);
        const float pixelSize[2] = {c.texelSize, c.texelSize};
        EXPECT_TRUE(effect->setPixelSize(pixelSize));
        EXPECT_TRUE(effect->setTexture(image, 0));
        drawAndFinish(effect, quad, NGLPolygonTypeTriangleStrip, 4);
        std::vector<uint8_t> pixels = frame();
        for (int x = 0; x < kWidth; ++x)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(pixels[4 * (24 * kWidth + x) + i], c.texels[4 * (x / 16) + i], 1) << "x " << x;
    }
}

// A segment 60 units long with a pattern red on its first half: with the
// period 10 the scene-space dash draws 5 and skips 5, the screen-space dash
// scales the colour by the pattern; a phase of one period changes nothing,
// half a period swaps dashes and gaps. A period of 0 draws the line whole.
TEST_F(ChartEffects, DashesFollowTheirPatternAlongTheLine)
{
    // Per sequence: vertex (4), texCoord (2, the length along the line), diffuse (4).
    auto end = [](float x, float length) { return std::vector<float>{x, 24, 0, 0, length, 0, 1, 1, 1, 1}; };
    std::vector<float> vertices;
    segmentEnd(vertices, end(2, 0), end(62, 60), 1, false);
    segmentEnd(vertices, end(2, 0), end(62, 60), -1, false);
    segmentEnd(vertices, end(62, 60), end(2, 0), 1, true);
    segmentEnd(vertices, end(62, 60), end(2, 0), -1, true);
    NSmartPtr<NGLMetalVertexBuffer> line =
        model({{Vertex, 4}, {TexCoord, 2}, {Diffuse, 4}}, 2, vertices, {0, 1, 2, 2, 1, 3});
    NSmartPtr<NGLTexture> halfRed = texture({255, 0, 0, 255, 0, 0, 0, 255});
    NSmartPtr<NGLTexture> redSecond = texture({0, 0, 0, 255, 255, 0, 0, 255});

    const struct {
        int32_t key;
        Rgba gap; // what a pixel of a gap holds
    } effects[] = {{54, {0, 0, 255, 255}}, {53, {0, 0, 0, 0}}};
    const struct {
        float phase;
        float period;
        bool swapped;
        bool whole;
    } patterns[] = {{0, 10, false, false}, {10, 10, false, false}, {5, 10, true, false}, {0, 0, false, true}};
    for (const auto& e : effects) {
        NSmartPtr<NGLEffect> effect = linkedEffect(e.key);
        for (const auto& p : patterns) {
            SCOPED_TRACE("effect " + std::to_string(e.key) + " phase " + std::to_string(p.phase) + " period "
                         + std::to_string(p.period));
            beginChartFrame(effect, kBlue);
            setLineUniforms(effect, 2, 2);
            const float shift[4] = {p.phase, p.period, 0, 0};
            EXPECT_TRUE(effect->setShift(shift));
            // Without a period the pattern must not matter: it starts with a gap.
            EXPECT_TRUE(effect->setTexture(p.whole ? redSecond.get() : halfRed.get(), 0));
            drawAndFinish(effect, line, NGLPolygonTypeTriangles, 6);
            std::vector<uint8_t> pixels = frame();
            int dashes = 0;
            for (int x = 2; x < 62; ++x) {
                double length = x + 0.5 - 2;
                bool on = p.whole || (std::fmod(length, 10.0) < 5.0) != p.swapped;
                dashes += on;
                const uint8_t* pixel = &pixels[4 * (24 * kWidth + x)];
                Rgba got{pixel[0], pixel[1], pixel[2], pixel[3]};
                EXPECT_EQ(got, on ? Rgba({255, 255, 255, 255}) : e.gap) << "x " << x;
            }
            EXPECT_EQ(dashes, p.whole ? 60 : 30);
        }
    }
}

// The polar radii (half-pixel projection) lie half a pixel further along
// +x and +y than the same segment drawn by the series line (plain).
TEST_F(ChartEffects, HalfPixelProjectionShiftsHalfAPixel)
{
    // Per sequence: vertex (4), globalCoord (3), diffuse (4), specular (4).
    auto end = [](float x) { return std::vector<float>{x, 20.2f, 0, 0, x, 20.2f, 0, 1, 1, 1, 1, 1, 1, 1, 1}; };
    std::vector<float> vertices;
    segmentEnd(vertices, end(2.2f), end(10.2f), 1, false);
    segmentEnd(vertices, end(2.2f), end(10.2f), -1, false);
    segmentEnd(vertices, end(10.2f), end(2.2f), 1, true);
    segmentEnd(vertices, end(10.2f), end(2.2f), -1, true);
    NSmartPtr<NGLMetalVertexBuffer> line =
        model({{Vertex, 4}, {GlobalCoord, 3}, {Diffuse, 4}, {Specular, 4}}, 2, vertices, {0, 1, 2, 2, 1, 3});
    const struct {
        int32_t key;
        int left, right, bottom, top;
    } cases[] = {{24, 2, 9, 19, 20}, {52, 3, 10, 20, 21}};
    for (const auto& c : cases) {
        NSmartPtr<NGLEffect> effect = linkedEffect(c.key);
        beginChartFrame(effect, kBlack);
        setLineUniforms(effect, 1, 1);
        effect->setTime(1);
        drawAndFinish(effect, line, NGLPolygonTypeTriangles, 6);
        Coverage covered = coverage(0);
        EXPECT_EQ(covered.left, c.left) << c.key;
        EXPECT_EQ(covered.right, c.right) << c.key;
        EXPECT_EQ(covered.bottom, c.bottom) << c.key;
        EXPECT_EQ(covered.top, c.top) << c.key;
        EXPECT_EQ(covered.lit.size(), 16u) << c.key;
    }
}

// A sankey edge draws a colour premultiplied by its alpha at the opacity
// u_alpha, whatever that alpha; a colour of alpha 0 stays invisible.
TEST_F(ChartEffects, SankeyEdgeDrawsAtItsOwnOpacity)
{
    const struct {
        float color[4];
        NGLBlendingMode blend;
        Rgba expected;
    } cases[] = {
        {{0.25f, 0.125f, 0, 0.25f}, NGLBlendingModeOff, {128, 64, 0, 128}},
        {{1, 0.5f, 0, 1}, NGLBlendingModeOff, {128, 64, 0, 128}},
        {{1, 0.5f, 0, 1}, NGLBlendingModePremultiplied, {255, 191, 128, 255}},
        {{0, 0, 0, 0}, NGLBlendingModePremultiplied, {255, 255, 255, 255}},
    };
    NSmartPtr<NGLEffect> effect = linkedEffect(27);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color[3]);
        // Per sequence: vertex (4), globalCoord (3), diffuse (4), specular (4);
        // sequences previous, current, next of a strip of two points.
        auto point = [&](float x) {
            return std::vector<float>{x,          24,         0,          0,          x,
                                      24,         0,          c.color[0], c.color[1], c.color[2],
                                      c.color[3], c.color[0], c.color[1], c.color[2], c.color[3]};
        };
        std::vector<float> vertices;
        for (auto [previous, current, next] : {std::tuple{8.0f, 8.0f, 56.0f}, {8.0f, 56.0f, 56.0f}})
            for (float side : {1.0f, -1.0f})
                for (float x : {previous, current, next}) {
                    std::vector<float> one = point(x);
                    one[3] = side;
                    vertices.insert(vertices.end(), one.begin(), one.end());
                }
        NSmartPtr<NGLMetalVertexBuffer> edge =
            model({{Vertex, 4}, {GlobalCoord, 3}, {Diffuse, 4}, {Specular, 4}}, 3, vertices, {0, 1, 2, 2, 1, 3});
        beginChartFrame(effect, kWhite);
        manager()->setBlend(c.blend);
        setLineUniforms(effect, 2, 2);
        EXPECT_TRUE(effect->setTime(1));
        EXPECT_TRUE(effect->setHighlightColorTransition(0));
        EXPECT_TRUE(effect->setAlpha(0.5f));
        drawAndFinish(effect, edge, NGLPolygonTypeTriangles, 6);
        Rgba pixel = pixelAt(32, 24);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], c.expected[i], 1) << "component " << i;
        manager()->waitIdle();
    }
}

// A vertex whose segment has no length, or whose strip points all
// coincide, stays on its point: the triangle it closes is drawn.
TEST_F(ChartEffects, VerticesOfZeroLengthLinesStayOnTheirPoint)
{
    // Per sequence: vertex (4), globalCoord (3), diffuse (4), specular (4).
    auto point = [](float x, float y, float side) {
        return std::vector<float>{x, y, 0, side, x, y, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    };
    auto join = [](std::initializer_list<std::vector<float>> parts) {
        std::vector<float> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Separate segments: a real segment's two upper vertices and a vertex
    // whose partner is itself.
    std::vector<float> separate = join(
        {point(8, 10, 1), point(56, 10, 1), point(56, 10, 1), point(8, 10, -1), point(32, 40, 1), point(32, 40, 1)});
    // A strip: its two upper vertices, and a vertex whose three points are one.
    std::vector<float> strip =
        join({point(8, 10, 1), point(8, 10, 1), point(56, 10, 1), point(8, 10, 1), point(56, 10, 1), point(56, 10, 1),
              point(32, 40, 1), point(32, 40, 1), point(32, 40, 1)});
    const struct {
        int32_t key;
        uint32_t sequences;
        const std::vector<float>& vertices;
    } cases[] = {{24, 2, separate}, {25, 3, strip}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        NSmartPtr<NGLMetalVertexBuffer> triangle =
            model({{Vertex, 4}, {GlobalCoord, 3}, {Diffuse, 4}, {Specular, 4}}, c.sequences, c.vertices, {0, 1, 2});
        NSmartPtr<NGLEffect> effect = linkedEffect(c.key);
        beginChartFrame(effect, kBlack);
        setLineUniforms(effect, 1, 1);
        EXPECT_TRUE(effect->setTime(1));
        drawAndFinish(effect, triangle, NGLPolygonTypeTriangles, 3);
        EXPECT_EQ(pixelAt(32, 25), Rgba({255, 255, 255, 255}));
        EXPECT_EQ(pixelAt(32, 35), Rgba({255, 255, 255, 255}));
        manager()->waitIdle();
    }
}

TEST_F(ChartEffects, TheRenderManagerHoldsTheEngineAndChartKeysAndNothingElse)
{
    for (int32_t key = -1; key <= 70; ++key)
        EXPECT_EQ(bool(renderManager()->shaderRepo()->effectForKey(key)),
                  (key >= 2 && key <= 7) || (key >= 9 && key <= 60))
            << key;
    for (int32_t key = grafontest::kFirstKey; key <= grafontest::kLastKey; ++key)
        EXPECT_TRUE(linkedEffect(key)) << key;
}

} // namespace pixeltests
