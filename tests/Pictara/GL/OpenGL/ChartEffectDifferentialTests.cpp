// Every chart effect (keys 9 to 60, as the chart's shader creators register
// them) drawn in a small scene by the OpenGL back end and by the Metal back
// end, each taking the effect from its own render manager's repository: the
// two frames must agree pixel by pixel within a tolerance of 2 levels per
// channel, and each scene must draw something.
//
// Every scene draws one model whose vertices carry all eleven attribute
// kinds in each sequence, so that every effect finds what it reads; the
// values are chosen per family of effects (filled quads, pies, separate
// segments, strips), with transitions half-way or beyond, highlight
// colours, lighting from a view transform, and textures sampled away from
// texel edges. The two plain surfaces, which the back ends light
// differently by design, are compared where the two lightings must meet.
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "DifferentialPixelSupport.h"

namespace charteffectdifferential {

using namespace differentialpixels;

// One element of one sequence: every attribute kind in the settings' order.
struct Element {
    std::array<float, 4> vertex{};
    std::array<float, 3> normal{0, 0, 1};
    std::array<float, 3> texCoord{};
    std::array<float, 3> globalCoord{};
    std::array<float, 3> globalTexCoord{};
    std::array<float, 4> diffuse{};
    std::array<float, 4> specular{};
    std::array<float, 4> ambient{};
    std::array<float, 3> borderDiffuse{};
    std::array<float, 3> borderSpecular{};
    std::array<float, 4> borderAmbient{};

    void appendTo(std::vector<float>& out) const
    {
        out.insert(out.end(), vertex.begin(), vertex.end());
        out.insert(out.end(), normal.begin(), normal.end());
        out.insert(out.end(), texCoord.begin(), texCoord.end());
        out.insert(out.end(), globalCoord.begin(), globalCoord.end());
        out.insert(out.end(), globalTexCoord.begin(), globalTexCoord.end());
        out.insert(out.end(), diffuse.begin(), diffuse.end());
        out.insert(out.end(), specular.begin(), specular.end());
        out.insert(out.end(), ambient.begin(), ambient.end());
        out.insert(out.end(), borderDiffuse.begin(), borderDiffuse.end());
        out.insert(out.end(), borderSpecular.begin(), borderSpecular.end());
        out.insert(out.end(), borderAmbient.begin(), borderAmbient.end());
    }
};

// A vertex: one element per sequence.
using Vertex = std::vector<Element>;

NGLModelSettings everyKind()
{
    NGLModelSettings settings;
    settings.vertexSize = 4;
    settings.normalSize = 3;
    settings.texCoordSize = 3;
    settings.globalCoordSize = 3;
    settings.globalTexCoordSize = 3;
    settings.diffuseSize = 4;
    settings.specularSize = 4;
    settings.ambientSize = 4;
    settings.borderDiffuseSize = 3;
    settings.borderSpecularSize = 3;
    settings.borderAmbientSize = 4;
    return settings;
}

// The candlesticks, columns and anti-aliasing draw the same quad as the
// planes, markers, areas and surfaces; they are compared in a test of
// their own.
enum class Family {
    Quad,
    ColumnQuad,
    Pie,
    PieBorder,
    Segments,
    Strip
};

// What an effect samples: the 4 x 4 image, or the dash pattern.
enum class Sampled {
    Image,
    Dashes
};

// How the two frames of an effect must agree.
enum class Agreement {
    // Every pixel within 2 levels per channel.
    EveryPixel,
    // Metal lights the two plain surfaces once per vertex (their vertex
    // functions pair with the standard pixel function) where the GLSL texts
    // light each pixel: across a quad whose normals differ per corner the
    // colours inside part by up to some 80 levels (the specular term),
    // which is the design, not a fault. Both must cover the same pixels,
    // and at each corner, where the two lightings meet, the pixel next to
    // the vertex must agree within 8 levels (half a pixel from the vertex,
    // the per-pixel light has moved by up to 5). The corners lie where the
    // transition has taken the quad.
    AtTheVertices
};

struct EffectCase {
    int32_t key;
    Family family;
    Sampled sampled = Sampled::Image;
    Agreement agreement = Agreement::EveryPixel;
};

const EffectCase kCases[] = {
    {9, Family::Quad},
    {10, Family::Pie},
    {11, Family::Pie},
    {12, Family::Pie},
    {13, Family::Pie},
    {14, Family::Pie},
    {15, Family::Pie},
    {16, Family::Pie},
    {17, Family::Pie},
    {18, Family::Pie},
    {19, Family::Pie},
    {20, Family::PieBorder},
    {21, Family::PieBorder},
    {22, Family::Quad},
    {23, Family::Quad},
    {24, Family::Segments},
    {25, Family::Strip},
    {26, Family::Segments},
    {27, Family::Strip},
    {28, Family::Quad},
    {29, Family::Quad},
    {30, Family::Quad},
    {31, Family::Quad},
    {32, Family::Quad},
    {33, Family::Quad},
    {34, Family::Quad, Sampled::Image, Agreement::AtTheVertices},
    {35, Family::Quad},
    {36, Family::Quad, Sampled::Image, Agreement::AtTheVertices},
    {37, Family::Quad},
    {38, Family::Quad},
    {39, Family::Quad},
    {40, Family::ColumnQuad},
    {41, Family::ColumnQuad},
    {42, Family::ColumnQuad},
    {43, Family::ColumnQuad},
    {44, Family::ColumnQuad},
    {45, Family::ColumnQuad},
    {46, Family::ColumnQuad},
    {47, Family::ColumnQuad},
    {48, Family::ColumnQuad},
    {49, Family::ColumnQuad},
    {50, Family::ColumnQuad},
    {51, Family::Strip},
    {52, Family::Segments},
    {53, Family::Segments, Sampled::Dashes},
    {54, Family::Segments, Sampled::Dashes},
    {55, Family::Strip, Sampled::Dashes},
    {56, Family::Strip, Sampled::Dashes},
    {57, Family::Segments, Sampled::Dashes},
    {58, Family::Segments, Sampled::Dashes},
    {59, Family::Strip, Sampled::Dashes},
    {60, Family::Strip},
};

// A filled quad from (8, 6) to (56, 42) in pixels, drawn as a strip: each
// corner its own colours, normal and texture coordinates; its old position
// lies 6 pixels left and 4 down; the barycentric-like coordinates run from
// -1 to 1 so that the bordered effects draw their border along the edges.
constexpr float kQuadCorners[4][2] = {{8, 6}, {56, 6}, {8, 42}, {56, 42}};
constexpr float kQuadOldShift[2] = {-6, -4};
constexpr float kTime = 0.75f;

std::vector<Vertex> quad()
{
    const auto& corners = kQuadCorners;
    const std::array<float, 4> diffuse[4] = {
        {1, 0.5f, 0.2f, 1}, {0.2f, 0.8f, 0.4f, 1}, {0.3f, 0.3f, 0.9f, 1}, {0.9f, 0.9f, 0.1f, 1}};
    const std::array<float, 3> normals[4] = {
        {0.2f, 0.3f, 0.93f}, {-0.4f, 0.2f, 0.89f}, {0.1f, -0.5f, 0.86f}, {0.6f, 0.6f, 0.53f}};
    std::vector<Vertex> vertices;
    for (int k = 0; k < 4; ++k) {
        Element e;
        const float u = float(k % 2), v = float(k / 2);
        e.vertex = {corners[k][0], corners[k][1], 0, 0};
        e.normal = normals[k];
        e.texCoord = {u, v, 0.5f};
        e.globalCoord = {corners[k][0] + kQuadOldShift[0], corners[k][1] + kQuadOldShift[1], 0};
        e.globalTexCoord = {2 * u - 1, 2 * v - 1, 1};
        e.diffuse = diffuse[k];
        e.specular = {0.5f, 0.4f, 0.6f, 1};
        e.ambient = {0.7f, 0.1f, 0.4f, 1};
        e.borderDiffuse = {0.1f, 0.9f, 0.9f};
        e.borderSpecular = {0.9f, 0.1f, 0.1f};
        e.borderAmbient = {2, 1, -1, 2};
        vertices.push_back({e});
    }
    return vertices;
}

// A pie of six slices' worth of triangles from angle 0.2 to 2.6 around
// the centre, radius 1 (its old radius 0.8, its old angles 0.1 less);
// heights 0 before and 0.3 now; the facet colour of the 2D pies on the
// rim. The projection lays the pie's plane (x, z) on the target.
std::vector<Vertex> pie()
{
    auto point = [](float radius, float angle) {
        Element e;
        e.vertex = {radius * 0.8f, angle - 0.1f, radius, angle};
        e.normal = {0, 1, 0};
        e.texCoord = {0.5f, 0, 0.3f};
        e.diffuse = {0.9f, 0.4f, 0.2f, 1};
        e.specular = {0.2f, 0.4f, 0.9f, 1};
        e.ambient = {0.3f, 0.8f, 0.5f, 1};
        e.borderAmbient = {0.2f, 0.2f, 0.8f, 0.7f};
        return Vertex{e};
    };
    std::vector<Vertex> vertices;
    constexpr int kSlices = 6;
    for (int k = 0; k < kSlices; ++k) {
        const float from = 0.2f + 2.4f * float(k) / kSlices, to = 0.2f + 2.4f * float(k + 1) / kSlices;
        vertices.push_back(point(0, from));
        vertices.push_back(point(1, from));
        vertices.push_back(point(1, to));
    }
    return vertices;
}

// The edge of a separate segment from one end to the other: four vertices,
// each with itself in sequence 0 and the other end in sequence 1, sides
// +1 and -1 at either end (as the chart's line models lay them out).
void segment(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices, const Element& from, const Element& to)
{
    const uint32_t first = uint32_t(vertices.size());
    for (auto [self, other, farEnd] : {std::tuple{from, to, false}, {to, from, true}})
        for (float side : {1.0f, -1.0f}) {
            Element mine = self, theirs = other;
            mine.vertex[3] = side;
            theirs.vertex[3] = farEnd ? -side : side;
            vertices.push_back({mine, theirs});
        }
    for (uint32_t index : {0u, 1u, 2u, 2u, 1u, 3u})
        indices.push_back(first + index);
}

// A line's point at (x, y): its old place 3 pixels lower, its length along
// the line (now and before) in the texture coordinates, its colours, and
// the crosshairs' start point (old and new).
Element linePoint(float x, float y, float length)
{
    Element e;
    e.vertex = {x, y, 0, 0};
    e.globalCoord = {x, y - 3, 0};
    e.texCoord = {length, length * 0.5f, 0};
    e.diffuse = {1, 0.8f, 0.3f, 1};
    e.specular = {0.3f, 0.6f, 1, 1};
    e.borderDiffuse = {4, 20, 0};
    e.borderSpecular = {0, 10, 0};
    return e;
}

// Two segments, one slanted and one level.
void segments(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices)
{
    segment(vertices, indices, linePoint(6, 6, 0), linePoint(58, 40, 62));
    segment(vertices, indices, linePoint(4, 30, 0), linePoint(60, 30, 56));
}

// A bent polyline as a strip of triangles: each point with its previous
// and next point (itself at the ends) for both sides.
std::vector<Vertex> strip()
{
    const float path[4][3] = {{6, 40, 0}, {24, 14, 32}, {40, 30, 54}, {58, 8, 82}};
    std::vector<Vertex> vertices;
    for (int k = 0; k < 4; ++k) {
        const int previous = std::max(k - 1, 0), next = std::min(k + 1, 3);
        for (float side : {1.0f, -1.0f}) {
            Element current = linePoint(path[k][0], path[k][1], path[k][2]);
            current.vertex[3] = side;
            vertices.push_back({linePoint(path[previous][0], path[previous][1], path[previous][2]), current,
                                linePoint(path[next][0], path[next][1], path[next][2])});
        }
    }
    return vertices;
}

// The pie border: the two straight edges of a slice from the centre to
// the rim, in the pie's coordinates (new coordinates in the vertex, old
// ones in the normal, heights in the texture coordinates).
void pieBorders(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices)
{
    auto point = [](float radius, float angle) {
        Element e;
        e.vertex = {radius, angle, 0, 0};
        e.normal = {radius * 0.8f, angle - 0.1f, 0};
        e.texCoord = {0.5f, 0, 0.3f};
        e.diffuse = {0.9f, 0.9f, 0.9f, 1};
        e.specular = {0.1f, 0.6f, 0.2f, 1};
        return e;
    };
    segment(vertices, indices, point(0, 0.4f), point(1, 0.4f));
    segment(vertices, indices, point(0, 2.2f), point(1, 2.2f));
}

// The model of the vertices: every sequence of a vertex in turn in the
// caller's list, laid out one sequence after another.
NSmartPtr<NGLVertexBuffer> modelOf(const Target& target, NGLModelSettings& settings,
                                   const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices)
{
    std::vector<float> floats;
    for (const Vertex& vertex : vertices)
        for (const Element& element : vertex)
            element.appendTo(floats);
    return chartModel(target, settings, uint32_t(vertices.front().size()), floats, indices);
}

// The 4 x 4 image: distinct colours, two texels fully transparent (the
// alpha test discards them), top row first.
NSmartPtr<NGLTexture> image(const Target& target)
{
    std::vector<uint8_t> texels;
    for (int k = 0; k < 16; ++k)
        texels.insert(texels.end(),
                      {uint8_t(40 + 13 * k), uint8_t(230 - 11 * k), uint8_t((k * 67) % 256),
                       uint8_t(k == 5 || k == 10 ? 0 : 255)});
    NSmartPtr<NGLTexture> made = NGLTexture::textureWithFilteringMode(target.manager, NGLTextureFilteringModeNearest);
    EXPECT_EQ(made->setBytes(texels.data(), NIntSize{4, 4}, NGLTextureFormatRGBA8888, 16, false), NResultOK);
    target.manager->retainTillFrameRenderingComplete(made);
    return made;
}

// Draws the effect's case in its family's scene.
void drawCase(const Target& target, const EffectCase& c)
{
    NSmartPtr<NGLEffect> effect = effectOf(target, c.key);
    ASSERT_TRUE(effect);
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    NGLPolygonType type = NGLPolygonTypeTriangles;
    const NTransform pixels = NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
    NTransform projection = pixels;
    // The view: the scene 80 units in front of the eye, turned a little, so
    // that the lit effects see the light from a direction of their own.
    NTransform view = NTransform::makeTranslation(-32, -24, -80) * NTransform::makeRotationXYZ(0.2f, -0.3f, 0.1f);
    float pixelSize[2] = {float(kWidth), float(kHeight)};
    switch (c.family) {
    case Family::Quad:
    case Family::ColumnQuad:
        vertices = quad();
        type = NGLPolygonTypeTriangleStrip;
        // The columns and anti-aliasing read a pixel's size in their units.
        pixelSize[0] = 1.0f / kWidth;
        pixelSize[1] = 1.0f / kHeight;
        break;
    case Family::Pie:
    case Family::PieBorder:
        // (x, y, z) of the pie to (32 + 20 x, 24 + 20 z) on the target, its
        // height to a little depth.
        projection = pixels * NTransform::makeWithFloats(20, 0, 0, 0, 0, 0, -0.1f, 0, 0, 20, 0, 0, 32, 24, 0, 1);
        view = NTransform::makeTranslation(0, 0, -4) * NTransform::makeRotationXYZ(0.9f, 0.3f, 0);
        if (c.family == Family::Pie)
            vertices = pie();
        else
            pieBorders(vertices, indices);
        break;
    case Family::Segments:
        segments(vertices, indices);
        break;
    case Family::Strip:
        vertices = strip();
        type = NGLPolygonTypeTriangleStrip;
        break;
    }
    NGLModelSettings settings = everyKind();
    NSmartPtr<NGLVertexBuffer> model = modelOf(target, settings, vertices, indices);

    const float noOffset[4] = {0, 0, 0, 0};
    // Widths that keep the sides of level lines off pixel centres, where
    // the back ends break ties opposite ways (each counts rows from its own
    // side): the polar grid's and radii's half-pixel projection puts a
    // line's middle on a pixel centre, the others on a pixel edge.
    const bool halfPixel = c.key == 51 || c.key == 52;
    const float width[4] = {halfPixel ? 2.5f : 3.0f, 1, halfPixel ? 1.5f : 2.0f, 0.8f};
    const float shift[4] = {c.sampled == Sampled::Dashes ? 3.0f : 0.1f, c.sampled == Sampled::Dashes ? 10.0f : 0.0f,
                            0.05f, 0};
    const float highlight[4] = {0.9f, 0.2f, 0.6f, 1};
    const float color[4] = {0.3f, 0.6f, 0.9f, 1};
    const float borderColor[4] = {0.9f, 0.6f, 0.1f, 1};
    effect->activate();
    EXPECT_TRUE(effect->setMVP(projection.m)) << c.key;
    effect->setMVNTransform(view);
    effect->setPixelSize(pixelSize);
    effect->setPolygonOffset(noOffset);
    effect->setWidth(width);
    effect->setShift(shift);
    effect->setTime(kTime);
    // The pies' smoothing edge; the other effects stagger nothing with it.
    effect->setIndex(c.family == Family::Pie ? 0.6f : 0.0f);
    effect->setHighlightColorTransition(0.4f);
    effect->setHighlightColor(highlight);
    effect->setColor(color);
    effect->setBorderColor(borderColor);
    // The border's width of the bordered quads, the sankey edge's opacity.
    effect->setAlpha(c.family == Family::Quad || c.family == Family::ColumnQuad ? 3.0f : 0.5f);
    if (c.sampled == Sampled::Dashes)
        effect->setTexture(rowTexture(target, {255, 0, 0, 255, 0, 0, 0, 255}), 0);
    else
        effect->setTexture(image(target), 0);
    drawWith(target, effect, model, type, indices.empty() ? uint32_t(vertices.size()) : uint32_t(indices.size()));
}

class ChartEffectDifferentialPixels : public DifferentialPixelTest {
protected:
    static void compareEveryPixel(const Image& gl, const Image& metal)
    {
        Comparison result = compare(gl, metal, 2);
        EXPECT_GT(result.drawn, 40);
        EXPECT_EQ(result.differing, 0) << "worst difference " << result.worst << " at " << result.where;
    }
    // The quad's corners as the effect places them (surface 34 moves its
    // vertices from the old place, 36 draws them where they are); the pixel
    // inside the quad nearest each corner, skipping a pixel whose centre
    // lies on an edge.
    static void compareAtTheVertices(int32_t key, const Image& gl, const Image& metal)
    {
        const float moved = key == 34 ? kTime : 1.0f;
        int covered = 0;
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            ASSERT_EQ(isClearColour(&gl[4 * i]), isClearColour(&metal[4 * i]))
                << "pixel " << i % kWidth << "," << i / kWidth;
            covered += !isClearColour(&gl[4 * i]);
        }
        EXPECT_GT(covered, 1000);
        for (const auto& corner : kQuadCorners) {
            int32_t pixel[2];
            for (int axis = 0; axis < 2; ++axis) {
                const float edge = corner[axis] + (1 - moved) * kQuadOldShift[axis];
                const bool low = corner[axis] == std::min(kQuadCorners[0][axis], kQuadCorners[3][axis]);
                pixel[axis] = low ? int32_t(std::floor(edge - 0.5f)) + 1 : int32_t(std::ceil(edge - 0.5f)) - 1;
            }
            // Rows top first.
            const size_t at = 4 * (size_t(kHeight - 1 - pixel[1]) * kWidth + size_t(pixel[0]));
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(gl[at + channel], metal[at + channel], 8)
                    << "corner " << corner[0] << "," << corner[1] << " channel " << channel;
        }
    }

    // Draws each effect of the family on both back ends and compares.
    void compareFamily(Family family)
    {
        for (const EffectCase& c : kCases) {
            if (c.family != family)
                continue;
            SCOPED_TRACE("effect " + std::to_string(c.key));
            auto scene = [&c](const Target& target) { drawCase(target, c); };
            Image glImage = drawOnOpenGL(scene), metalImage = drawOnMetal(scene);
            if (c.agreement == Agreement::AtTheVertices)
                compareAtTheVertices(c.key, glImage, metalImage);
            else
                compareEveryPixel(glImage, metalImage);
        }
    }
};

// The table holds every key the chart registers, each once.
TEST(ChartEffectCases, EveryChartEffectKeyHasOneScene)
{
    std::vector<int32_t> keys, expected;
    for (const EffectCase& c : kCases)
        keys.push_back(c.key);
    for (int32_t key = 9; key <= 60; ++key)
        expected.push_back(key);
    EXPECT_EQ(keys, expected);
}

TEST_F(ChartEffectDifferentialPixels, PlanesMarkersAreasAndSurfacesDrawTheSamePixelsOnBothBackEnds)
{
    compareFamily(Family::Quad);
}

TEST_F(ChartEffectDifferentialPixels, CandlesColumnsAndAntialiasingDrawTheSamePixelsOnBothBackEnds)
{
    compareFamily(Family::ColumnQuad);
}

TEST_F(ChartEffectDifferentialPixels, PiesDrawTheSamePixelsOnBothBackEnds)
{
    compareFamily(Family::Pie);
    compareFamily(Family::PieBorder);
}

TEST_F(ChartEffectDifferentialPixels, SeparateSegmentsDrawTheSamePixelsOnBothBackEnds)
{
    compareFamily(Family::Segments);
}

TEST_F(ChartEffectDifferentialPixels, StripsDrawTheSamePixelsOnBothBackEnds) { compareFamily(Family::Strip); }

} // namespace charteffectdifferential
