// The same scenes drawn by the OpenGL back end (Mesa's llvmpipe, through an
// EGL surfaceless context) and by the Metal back end (lavapipe): the
// engine's effects 2 to 7 and a sample of the chart's effects (its
// columns, alpha test, dashes, sankey edges and lines), taken from each
// render manager's repository, must give the same pixels within a small tolerance once the row order is
// the same (OpenGL reads the bottom row first, Metal the top row). Each
// scene is also checked for having drawn something, so two blank targets
// never pass as equal.
#include <tuple>

#include "DifferentialPixelSupport.h"

namespace differentialpixeltests {

using namespace differentialpixels;

// Effect 4 on the left half, effect 5 with a colour per corner on the right.
void fillingAndVertexColour(const Target& target)
{
    // vertexComponents is the whole length of a vertex in floats, and the other sizes divide it
    // up: 3 for the position alone here, and 7 = 3 + 4 for the position with a colour below.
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
    // With x' = 0.5x - 0.5 the square's -1 to 1 becomes -1 to 0, and the other transform gives 0
    // to 1. Both shrink y to -0.8 to 0.8, which leaves a band of background above and below.
    const NTransform leftHalf = NTransform::makeScaleTranslate(0.5f, 0.8f, 1, -0.5f, 0, 0);
    const NTransform rightHalf = NTransform::makeScaleTranslate(0.5f, 0.8f, 1, 0.5f, 0, 0);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // glUniform calls write to the program in use, so an effect is activated before its values are
    // set, and its draw comes before the next effect takes over.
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
    // Nearest filtering gives each pixel one texel unmixed, so the comparison does not depend on
    // how precisely a back end interpolates between the two.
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
    // The GPU may read the texture after this function has returned and its own pointer is gone,
    // so the manager holds a reference until the frame is complete.
    target.manager->retainTillFrameRenderingComplete(texture);
}

// Effect 6: two separate segments, one slanted; effect 7: a bent strip.
void lines(const Target& target)
{
    // These effects are given the target's width and height in pixels, whereas chart effect 43
    // below is given the reciprocals.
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
    // The first end's pair of vertices comes again at the end of the list, so that each of the
    // four indexed vertices has one of the opposite end two places after it: 0 has 2, and 3 has 5.
    // Seen from the second end the line runs backwards, so its sides are listed in the opposite
    // order to keep vertices 0 and 2 on the same edge.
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
    // The first and last points are doubled, so each of the three distinct points has a neighbour
    // before and after it. Two sides per point give ten vertices; the strip draws the first six,
    // and vertex 5 still has the next two points at 7 and 9.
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

// Sets what the chart's line effects here have in common; the callers activate the effect first.
// The two widths go into the first and third components, and the other two stay 1.
void chartLineUniforms(NGLEffect* effect, float up, float down)
{
    const float pixelSize[2] = {float(kWidth), float(kHeight)};
    const float noOffset[4] = {0, 0, 0, 0};
    const float width[4] = {up, 1, down, 1};
    effect->setPixelSize(pixelSize);
    effect->setPolygonOffset(noOffset);
    effect->setWidth(width);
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
    // Each vertex is 19 floats in the order of the layout, 4 + 3 + 4 + 4 + 4, with the new
    // position first and the old one second. The column's old place is x 0 to 8 and its new one x
    // 16 to 24, both clear of the quad that starts at 30.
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

    // The alphas are 0, 1, 128 and 255. The first two are one step apart, so the back ends must
    // agree on which texels to drop right next to zero.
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
        // The index is the distance of row from the start of the array, which works only while row
        // is a reference; the address of a copy would have nothing to do with the array.
        NGLModelSettings& layout = layouts[&row - rows];
        layout.vertexSize = 4;
        layout.texCoordSize = 2;
        layout.diffuseSize = 4;
        // Ten floats, 4 + 2 + 4. The texture coordinate is the length along the line, 0 at x 2 and
        // 60 at x 62, so a pattern of period 10 repeats six times.
        auto end = [&](float x, float length) {
            return std::vector<float>{x, row.y, 0, 0, length, 0, 1, 0.8f, 0.4f, 1};
        };
        std::vector<float> vertices;
        // Each end is given twice, for side 1 and side -1. For the far end the two points change
        // places and the last argument is true. Vertices 0 and 1 are thus the near end and 2 and 3
        // the far end, which is the order the indices rely on.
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
    // The position and the colour are each written twice, as the new and the old value, so the
    // animation time has nothing to move or fade.
    auto point = [](float x, float y, float side, const float colour[4]) {
        return std::vector<float>{x,         y,         0,         side,      x,         y,         0,        colour[0],
                                  colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]};
    };
    const float orange[4] = {1, 0.5f, 0, 1};
    std::vector<float> strip;
    // Each tuple is the previous, current and next x, where a missing neighbour is the end point
    // itself. Each vertex carries its own three points, 2 ends x 2 sides x 3 = 12 entries, while
    // in lines() neighbouring vertices share them.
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
    // Blending goes off before the series line, so that the line is drawn opaque over the
    // half-transparent edge.
    target.manager->setBlend(NGLBlendingModeOff);

    const float green[4] = {0.2f, 0.9f, 0.4f, 1};
    std::vector<float> segment;
    // From (6, 6) to (58, 42) the line reaches y 24 at x 6 + 52 * 18 / 36 = 32, the middle of the
    // edge between 8 and 56.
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

// A scene is drawn once for each back end, so it should depend on nothing but the target it is
// given and keep nothing between calls. The test draws the scenes listed here, so a new one has to
// be added to take part.
const struct {
    const char* name;
    void (*draw)(const Target&);
} kScenes[] = {{"filling and vertex colour", fillingAndVertexColour},
               {"texturing", texturing},
               {"lines", lines},
               {"chart columns and alpha test", chartColumnsAndAlphaTest},
               {"chart dashes", chartDashes},
               {"chart sankey edge and line", chartSankeyAndLine}};

using DifferentialPixels = DifferentialPixelTest;

TEST_F(DifferentialPixels, TheEngineEffectsDrawTheSamePixelsOnBothBackEnds)
{
    for (const auto& scene : kScenes) {
        // C++ leaves open which of the two arguments is evaluated first, so a scene must not count
        // on one back end having drawn before the other.
        Comparison result = compare(drawOnOpenGL(scene.draw), drawOnMetal(scene.draw), 2);
        EXPECT_GT(result.drawn, 40) << scene.name;
        EXPECT_EQ(result.differing, 0) << scene.name << ": worst difference " << result.worst << " at " << result.where;
    }
}

} // namespace differentialpixeltests
