// The 3D column and bar bodies: their layout, checked against solid
// geometry (a closed prism's signed volume, its extent), their capacity and
// grouping grids, and the drawers that build them from series.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonBarCylinderDrawer.h"
#include "GrafonColumnCylinderDrawer.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "GrafonTooltip.h"
#include "NArray.h"
#include "NMutableArray.h"

namespace cylinderdrawertests {

struct Body {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    uint64_t vertexCount = 0;
};

constexpr float kCentreX = 2, kCentreZ = 3, kTop = 5, kBottom = 1;

// A body of the resolution at (2, 3) from 1 to 5, previous state at
// (1, 1) from 0 to 2, each vector's colour distinct.
Body writeBody(uint64_t resolution, bool smooth, bool swap, float radius, float thickness, bool lite = false)
{
    NTRawArray<float> cosines, sines;
    GrafonCylinderGeometry::buildTables(resolution, cosines, sines);
    GrafonCylinderBodyWriter writer(cosines, sines, smooth, swap);
    GrafonVector current[5] = {{kCentreX, kTop, kCentreZ, kBottom},
                               {0.1f, 0.2f, 0.3f, 0.4f},
                               {0.5f, 0.6f, 0.7f, 0.8f},
                               {0.9f, 0.8f, 0.7f, 1},
                               {0.6f, 0.5f, 0.4f, 1}};
    GrafonVector previous[5] = {{1, 2, 1, 0},
                                {0.01f, 0.02f, 0.03f, 0.04f},
                                {0.05f, 0.06f, 0.07f, 0.08f},
                                {0.09f, 0.08f, 0.07f, 1},
                                {0.06f, 0.05f, 0.04f, 1}};
    const float selection[3] = {0.25f, 0.5f, 0.75f};
    Body body;
    uint64_t stride = lite ? GrafonCylinderGeometry::kLiteStride : GrafonCylinderGeometry::kStride;
    uint64_t capacity = GrafonCylinderGeometry::bodyVertexCount(resolution, smooth);
    // One spare vertex and index each, to see that nothing is written past the body.
    body.vertices.assign((capacity + 1) * stride, -7.0f);
    body.indices.assign(GrafonCylinderGeometry::bodyIndexCount(resolution) + 1, 0xdeadu);
    uint64_t indexCount = 0;
    if (lite)
        writer.writeLiteBody(current, radius, 3, body.vertices.data(), body.indices.data(), body.vertexCount,
                             indexCount);
    else
        writer.writeBody(current, previous, radius, 0.5f * radius, selection, thickness, 3, body.vertices.data(),
                         body.indices.data(), body.vertexCount, indexCount);
    EXPECT_EQ(indexCount, GrafonCylinderGeometry::bodyIndexCount(resolution));
    EXPECT_EQ(body.indices.back(), 0xdeadu);
    EXPECT_EQ(body.vertices.back(), -7.0f);
    body.indices.pop_back();
    body.vertices.resize(body.vertexCount * stride);
    return body;
}

using Vec3 = std::array<double, 3>;

Vec3 at(const Body& body, uint32_t vertex, uint64_t stride, uint64_t offset = 0)
{
    const float* v = &body.vertices[vertex * stride + offset];
    return {v[0], v[1], v[2]};
}
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The signed volume the triangles enclose (positive: wound counter-clockwise
// seen from outside), and whether every edge, by position, is met once in
// each direction (a closed surface).
double signedVolume(const Body& body, uint64_t stride, bool& closed)
{
    double volume = 0;
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
    auto key = [&](uint32_t v) {
        Vec3 p = at(body, v, stride);
        return std::array<long, 3>{std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4)};
    };
    for (size_t t = 0; t + 2 < body.indices.size(); t += 3) {
        uint32_t a = body.indices[t], b = body.indices[t + 1], c = body.indices[t + 2];
        volume += dot(at(body, a, stride), cross(at(body, b, stride), at(body, c, stride))) / 6;
        for (auto [from, to] : {std::pair{a, b}, {b, c}, {c, a}})
            ++edges[{key(from), key(to)}];
    }
    closed = true;
    for (const auto& [edge, count] : edges) {
        auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
            closed = false;
    }
    return volume;
}

// A 3D chart on the harness: one category cell per unit along X, Y and Z.
struct Chart3D {
    drawertest::DrawerHarness h;

    Chart3D()
    {
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.setCellLength(kind, 1);
            h.axis(kind)->m_cellCount = 100;
        }
        h.chart->setDrawIn3D(true);
    }
    NSmartPtr<GrafonColumnSeriesSettings> settings() { return h.chart->seriesSettings<GrafonColumnSeriesSettings>(); }
    void run()
    {
        h.update();
        h.frame();
    }
    static std::vector<GrafonModel*> models(GrafonSolidDrawer* drawer) { return drawertest::postedModels(drawer); }
    static uint64_t vertexTotal(GrafonSolidDrawer* drawer)
    {
        uint64_t total = 0;
        for (GrafonModel* model : models(drawer))
            total += model->vertexCount();
        return total;
    }
};

// The floats of vertex `index` of a model.
const float* vertexOf(GrafonModel* model, uint64_t index)
{
    return model->vertices() + index * model->settings().vertexComponents;
}

NSmartPtr<GrafonPoint> cylinderPointAt(GrafonSeries* series, uint64_t index)
{
    return NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(index));
}

// Body counts of r = 4, faceted.
constexpr uint64_t kBoxVertices = 26;
constexpr uint64_t kBoxIndices = 48;

TEST(CylinderGeometry, BodyCountsFollowResolutionAndShading)
{
    const struct {
        uint64_t resolution;
        bool smooth;
        uint64_t vertices;
        uint64_t indices;
    } cases[] = {{3, false, 20, 36}, {3, true, 14, 36},     {4, false, 26, 48},
                 {4, true, 18, 48},  {32, false, 194, 384}, {32, true, 130, 384}};
    for (const auto& c : cases) {
        EXPECT_EQ(GrafonCylinderGeometry::bodyVertexCount(c.resolution, c.smooth), c.vertices) << c.resolution;
        EXPECT_EQ(GrafonCylinderGeometry::bodyIndexCount(c.resolution), c.indices) << c.resolution;
        Body body = writeBody(c.resolution, c.smooth, false, 0.5f, 1);
        EXPECT_EQ(body.vertexCount, c.vertices) << c.resolution;
        for (uint32_t index : body.indices)
            EXPECT_LT(index, c.vertices) << c.resolution;
    }
}

// Resolution 4 puts the corners at (+-1, +-1), so that a box's faces lie
// along the axes; any other resolution starts at angle 0. The last entry
// closes the ring.
TEST(CylinderGeometry, TablesTurnTheBoxOntoTheAxesAndStartOthersAtAngleZero)
{
    NTRawArray<float> cosines, sines;
    GrafonCylinderGeometry::buildTables(4, cosines, sines);
    ASSERT_EQ(cosines.count(), 5u);
    const float box[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (uint64_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(cosines[i], box[i][0], 1e-6) << i;
        EXPECT_NEAR(sines[i], box[i][1], 1e-6) << i;
    }
    for (uint64_t resolution : {3u, 5u, 12u, 32u}) {
        GrafonCylinderGeometry::buildTables(resolution, cosines, sines);
        ASSERT_EQ(cosines.count(), resolution + 1);
        for (uint64_t i = 0; i <= resolution; ++i) {
            double angle = 2 * M_PI * double(i % resolution) / double(resolution);
            EXPECT_NEAR(cosines[i], std::cos(angle), 1e-6) << resolution << " " << i;
            EXPECT_NEAR(sines[i], std::sin(angle), 1e-6) << resolution << " " << i;
        }
        EXPECT_EQ(cosines[0], 1.0f);
        EXPECT_EQ(sines[0], 0.0f);
    }
}

// Every body, swapped or not, smooth or faceted, is a closed surface wound
// outwards whose volume is the section's area times the height, and every
// face's written normal points the way its winding does.
TEST(CylinderGeometry, EveryBodyIsClosedWoundOutwardsAndHoldsItsPrismsVolume)
{
    const float radius = 0.5f;
    for (uint64_t resolution : {3u, 4u, 5u, 8u, 32u})
        for (bool smooth : {false, true})
            for (bool swap : {false, true})
                for (bool lite : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "resolution " << resolution << " smooth " << smooth << " swap "
                                                    << swap << " lite " << lite);
                    Body body = writeBody(resolution, smooth, swap, radius, 1, lite);
                    uint64_t stride = lite ? GrafonCylinderGeometry::kLiteStride : GrafonCylinderGeometry::kStride;
                    bool closed = false;
                    double volume = signedVolume(body, stride, closed);
                    // A regular polygon of circumradius R: r/2 R^2 sin(2 pi / r); the box's is sqrt 2 x radius.
                    double circumradius = resolution == 4 ? std::sqrt(2.0) * radius : radius;
                    double area = 0.5 * double(resolution) * circumradius * circumradius
                        * std::sin(2 * M_PI / double(resolution));
                    EXPECT_TRUE(closed);
                    EXPECT_NEAR(volume, area * (kTop - kBottom), 1e-4);
                    for (size_t t = 0; t < body.indices.size(); t += 3) {
                        uint32_t a = body.indices[t], b = body.indices[t + 1], c = body.indices[t + 2];
                        Vec3 face = cross(minus(at(body, b, stride), at(body, a, stride)),
                                          minus(at(body, c, stride), at(body, a, stride)));
                        for (uint32_t v : {a, b, c})
                            EXPECT_GT(dot(face, at(body, v, stride, 4)), 0) << "triangle " << t / 3;
                    }
                }
}

// A box of resolution 4 spans exactly the radius on each side of its
// centre; a bar's box lies along x instead of y.
TEST(CylinderGeometry, BoxOfResolutionFourSpansTheRadiusOnEachSide)
{
    for (bool swap : {false, true}) {
        Body body = writeBody(4, false, swap, 0.5f, 1);
        std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (uint64_t v = 0; v < body.vertexCount; ++v)
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], body.vertices[v * 30 + k]);
                high[k] = std::max(high[k], body.vertices[v * 30 + k]);
            }
        int across = swap ? 1 : 0, along = swap ? 0 : 1;
        EXPECT_NEAR(low[across], kCentreX - 0.5f, 1e-6) << swap;
        EXPECT_NEAR(high[across], kCentreX + 0.5f, 1e-6) << swap;
        EXPECT_NEAR(low[2], kCentreZ - 0.5f, 1e-6) << swap;
        EXPECT_NEAR(high[2], kCentreZ + 0.5f, 1e-6) << swap;
        EXPECT_EQ(low[along], kBottom) << swap;
        EXPECT_EQ(high[along], kTop) << swap;
    }
}

// What one full vertex carries: the end's colours from its own vectors, the
// previous position from the previous geometry and radius, the picking
// colour, the animation index, and face-corner coordinates only on the
// faceted sides of a body with a border.
TEST(CylinderGeometry, FullVertexCarriesBothStatesAndItsEndsColours)
{
    for (float thickness : {2.0f, 0.0f, -1.0f}) {
        Body body = writeBody(3, false, false, 0.5f, thickness);
        // Side face 1 (corners 1 to 0): vertices 4 .. 7 are top 1, bottom 1, top 0, bottom 0.
        const float* top1 = &body.vertices[4 * 30];
        const float* bottom0 = &body.vertices[7 * 30];
        EXPECT_FLOAT_EQ(top1[1], kTop);
        EXPECT_FLOAT_EQ(top1[3], 3);
        EXPECT_FLOAT_EQ(top1[12], thickness);
        // top: new fill vector 2, previous fill vector 2, border vector 3.
        EXPECT_EQ(std::vector<float>(top1 + 13, top1 + 17), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
        EXPECT_EQ(std::vector<float>(top1 + 17, top1 + 21), (std::vector<float>{0.05f, 0.06f, 0.07f, 0.08f}));
        EXPECT_EQ(std::vector<float>(top1 + 21, top1 + 24), (std::vector<float>{0.25f, 0.5f, 0.75f}));
        EXPECT_EQ(std::vector<float>(top1 + 24, top1 + 30),
                  (std::vector<float>{0.9f, 0.8f, 0.7f, 0.09f, 0.08f, 0.07f}));
        EXPECT_EQ(std::vector<float>(bottom0 + 13, bottom0 + 17), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_EQ(std::vector<float>(bottom0 + 24, bottom0 + 27), (std::vector<float>{0.6f, 0.5f, 0.4f}));
        // Corner 1 of three at 120 degrees; previous centre (1, 1), radius 0.25, bottom 0.
        EXPECT_NEAR(top1[0], kCentreX + 0.5 * std::cos(2 * M_PI / 3), 1e-6);
        EXPECT_NEAR(top1[7], 1 + 0.25 * std::cos(2 * M_PI / 3), 1e-6);
        EXPECT_FLOAT_EQ(top1[8], 2);
        EXPECT_FLOAT_EQ(bottom0[7], 1.25f);
        EXPECT_FLOAT_EQ(bottom0[8], 0);
        // Corners (-1, 1), (1, 1), (-1, -1), (1, -1) of the face with a border, none without.
        const float withBorder[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (int k = 0; k < 4; ++k) {
            const float* v = &body.vertices[(4 + k) * 30];
            EXPECT_EQ(v[10], thickness > 0 ? withBorder[k][0] : 0) << thickness << " " << k;
            EXPECT_EQ(v[11], thickness > 0 ? withBorder[k][1] : 0) << thickness << " " << k;
        }
        // Caps carry no corner.
        for (uint64_t v : {0u, 1u, 16u, 19u})
            EXPECT_EQ(body.vertices[v * 30 + 10] + body.vertices[v * 30 + 11], 0) << v;
    }
}

TEST(CylinderGeometry, LiteVertexCarriesPositionNormalAndItsEndsFill)
{
    Body body = writeBody(4, true, true, 0.5f, 0, true);
    // Smooth side of corner 0: vertex 5 is its top, 6 its bottom; swapped.
    const float* top = &body.vertices[5 * 11];
    const float* bottom = &body.vertices[6 * 11];
    EXPECT_FLOAT_EQ(top[0], kTop);
    EXPECT_FLOAT_EQ(top[1], kCentreX + 0.5f);
    EXPECT_FLOAT_EQ(top[2], kCentreZ + 0.5f);
    EXPECT_FLOAT_EQ(top[3], 3);
    EXPECT_FLOAT_EQ(bottom[0], kBottom);
    // The radial normal, radius x (1, 1) in (x, z), written with x and y exchanged.
    EXPECT_EQ(std::vector<float>(top + 4, top + 7), (std::vector<float>{0, 0.5f, 0.5f}));
    EXPECT_EQ(std::vector<float>(top + 7, top + 11), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_EQ(std::vector<float>(bottom + 7, bottom + 11), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

// A lite body is the full body's position, index, normal and top or bottom
// fill, float for float, with the same triangles; also when one writer lays
// out bodies one after another in a buffer and their radius changes.
TEST(CylinderGeometry, LiteBodiesAreTheFullBodiesFieldsAndTrianglesInARow)
{
    const float radii[] = {0.5f, 0.37f, 0.5f, 1.25f};
    for (uint64_t resolution : {3u, 4u, 7u, 16u, 33u})
        for (bool smooth : {false, true})
            for (bool swap : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "resolution " << resolution << " smooth " << smooth << " swap " << swap);
                NTRawArray<float> cosines, sines;
                GrafonCylinderGeometry::buildTables(resolution, cosines, sines);
                GrafonCylinderBodyWriter lite(cosines, sines, smooth, swap);
                const uint64_t bodyVertices = GrafonCylinderGeometry::bodyVertexCount(resolution, smooth);
                const uint64_t bodyIndices = GrafonCylinderGeometry::bodyIndexCount(resolution);
                const uint64_t liteStride = GrafonCylinderGeometry::kLiteStride;
                std::vector<float> vertices(std::size(radii) * bodyVertices * liteStride, -7.0f);
                std::vector<uint32_t> indices(std::size(radii) * bodyIndices, 0xdeadu);
                uint64_t vertexCount = 0, indexCount = 0;
                for (size_t n = 0; n < std::size(radii); ++n) {
                    SCOPED_TRACE(testing::Message() << "body " << n);
                    GrafonVector current[5] = {{kCentreX + float(n), kTop - float(n), kCentreZ, kBottom},
                                               {0.1f, 0.2f, 0.3f, 0.4f + 0.1f * float(n)},
                                               {0.5f, 0.6f, 0.7f, 0.8f},
                                               {0.9f, 0.8f, 0.7f, 1},
                                               {0.6f, 0.5f, 0.4f, 1}};
                    const uint64_t firstVertex = vertexCount, firstIndex = indexCount;
                    lite.writeLiteBody(current, radii[n], n, vertices.data(), indices.data(), vertexCount, indexCount);
                    ASSERT_EQ(vertexCount, firstVertex + bodyVertices);
                    ASSERT_EQ(indexCount, firstIndex + bodyIndices);

                    GrafonCylinderBodyWriter full(cosines, sines, smooth, swap);
                    const float selection[3] = {0, 0, 0};
                    std::vector<float> fullVertices(bodyVertices * GrafonCylinderGeometry::kStride);
                    std::vector<uint32_t> fullIndices(bodyIndices);
                    uint64_t fullVertexCount = 0, fullIndexCount = 0;
                    full.writeBody(current, current, radii[n], radii[n], selection, 0, n, fullVertices.data(),
                                   fullIndices.data(), fullVertexCount, fullIndexCount);
                    for (uint64_t i = 0; i < bodyIndices; ++i)
                        ASSERT_EQ(indices[firstIndex + i], fullIndices[i] + firstVertex) << "index " << i;
                    for (uint64_t v = 0; v < bodyVertices; ++v) {
                        const float* got = &vertices[(firstVertex + v) * liteStride];
                        const float* want = &fullVertices[v * GrafonCylinderGeometry::kStride];
                        std::vector<float> expected(want, want + 7);
                        expected.insert(expected.end(), want + 13, want + 17);
                        ASSERT_EQ(std::vector<float>(got, got + liteStride), expected) << "vertex " << v;
                    }
                }
            }
}

// floor(floor(limit / stride) / V) x V, and never the limit itself.
TEST(CylinderGeometry, ModelCapacityHoldsWholeBodiesBelowTheFloatLimit)
{
    const struct {
        uint64_t bodyVertices, stride, limit, capacity;
    } cases[] = {
        {26, 30, 0, 143165568},        {18, 30, 0, 143165574},   {194, 30, 0, 143165404},
        {26, 11, 0, 390451568},        {20, 11, 0, 390451560},   {26, 30, 26 * 30 * 3 + 1, 26 * 3},
        {26, 30, 26 * 30 * 3, 26 * 2}, {26, 30, 26 * 30 - 1, 0},
    };
    for (const auto& c : cases) {
        GrafonModel::setFloatLimit(c.limit);
        EXPECT_EQ(GrafonCylinderGeometry::modelVertexCapacity(c.bodyVertices, c.stride), c.capacity)
            << c.bodyVertices << " " << c.stride << " " << c.limit;
    }
    GrafonModel::setFloatLimit(0);
}

// Grouped series stand on a grid of round(sqrt N) rows of round(N / rows),
// offsets in units of the body's half-width, the short last row centred.
TEST(CylinderGeometry, GroupedSeriesStandOnARoundedGrid)
{
    const struct {
        uint64_t total;
        std::vector<std::pair<float, float>> offsets;
    } cases[] = {
        {1, {{0, 0}}},
        {2, {{-1, 0}, {1, 0}}},
        {3, {{-1, -1}, {1, -1}, {0, 1}}},
        {4, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
        {5, {{-2, -1}, {0, -1}, {2, -1}, {-1, 1}, {1, 1}}},
    };
    for (const auto& c : cases)
        for (uint64_t k = 0; k < c.total; ++k) {
            float dx = 0, dz = 0;
            GrafonCylinderGeometry::groupOffset(c.total, k, 0.5f, dx, dz);
            EXPECT_EQ(dx, 0.5f * c.offsets[k].first) << c.total << " " << k;
            EXPECT_EQ(dz, 0.5f * c.offsets[k].second) << c.total << " " << k;
        }
    // The start shifts of three series on their 2 x 2 grid.
    const float shifts[3][2] = {{0, 0}, {0, 0.005f}, {0.005f, 0}};
    for (uint64_t i = 0; i < 3; ++i) {
        float row = -1, column = -1;
        GrafonCylinderGeometry::startShift(3, i, row, column);
        EXPECT_FLOAT_EQ(row, shifts[i][0]) << i;
        EXPECT_FLOAT_EQ(column, shifts[i][1]) << i;
    }
}

// In 2D the cylinder drawers draw exactly what the plain column and bar
// drawers draw: same models, vertices, indices and effects.
TEST(CylinderDrawer, In2DTheOutputIsThePlainDrawersByteForByte)
{
    for (bool bar : {false, true})
        for (float corner : {0.0f, 0.4f})
            for (float border : {0.0f, 2.0f}) {
                SCOPED_TRACE(testing::Message() << "bar " << bar << " corner " << corner << " border " << border);
                std::vector<std::vector<float>> floats[2];
                std::vector<std::vector<uint32_t>> indices[2];
                std::vector<int32_t> keys[2];
                for (int which = 0; which < 2; ++which) {
                    Chart3D f;
                    f.h.chart->setDrawIn3D(false);
                    f.settings()->cornerRadius = corner;
                    f.h.chart->seriesSettings<GrafonBarSeriesSettings>()->cornerRadius = corner;
                    auto series = f.h.addSeries({{0, 2}, {1, -5}, {2, 8}}, drawertest::solidBrush(255, 0, 0));
                    series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
                    series->setBorderThickness(border);
                    auto other = f.h.addSeries({{0, 1}, {1, 4}}, drawertest::solidBrush(0, 255, 0));
                    NSmartPtr<GrafonSolidDrawer> drawer;
                    if (which == 0)
                        drawer = bar ? NSmartPtr<GrafonSolidDrawer>(f.h.drawerFor<GrafonBarDrawer>(series))
                                     : NSmartPtr<GrafonSolidDrawer>(f.h.drawerFor<GrafonColumnDrawer>(series));
                    else
                        drawer = bar
                            ? NSmartPtr<GrafonSolidDrawer>(f.h.drawerFor<GrafonBarCylinderDrawer>(series))
                            : NSmartPtr<GrafonSolidDrawer>(f.h.drawerFor<GrafonColumnCylinderDrawerLite>(series));
                    drawer->addSeries(other);
                    f.run();
                    for (GrafonModel* model : Chart3D::models(drawer)) {
                        floats[which].emplace_back(model->vertices(), model->vertices() + model->vertexFloatCount());
                        indices[which].emplace_back(model->indices(), model->indices() + model->indexCount());
                        keys[which].push_back(model->preferredEffectKey());
                    }
                }
                ASSERT_FALSE(floats[0].empty());
                EXPECT_EQ(floats[0], floats[1]);
                EXPECT_EQ(indices[0], indices[1]);
                EXPECT_EQ(keys[0], keys[1]);
            }
}

// The bodies use 44, the one effect that reads nothing the full vertex
// carries not, at every shading model and whatever the borders.
TEST(CylinderDrawer, EffectIsTheFullLayoutsOwnAtEveryShadingModel)
{
    const struct {
        int32_t shading;
        float thickness;
        bool borderedSeriesVisible;
        int32_t key;
    } cases[] = {{1, 0, true, 44}, {1, 2, true, 44},  {0, 2, true, 44},
                 {0, 0, true, 44}, {0, 2, false, 44}, {2, 0, true, 44}};
    for (const auto& c : cases) {
        Chart3D f;
        f.h.chart->setShadingModel(c.shading);
        auto plain = f.h.addSeries({{1, 2}}, drawertest::solidBrush(255, 0, 0));
        auto bordered = f.h.addSeries({{2, 3}}, drawertest::solidBrush(0, 255, 0));
        bordered->setBorderBrush(drawertest::solidBrush(0, 0, 255));
        bordered->setBorderThickness(c.thickness);
        bordered->setVisible(c.borderedSeriesVisible);
        auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawer>(plain);
        drawer->addSeries(bordered);
        f.run();
        std::vector<GrafonModel*> models = Chart3D::models(drawer);
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0]->preferredEffectKey(), c.key) << c.shading << " " << c.thickness;
        EXPECT_EQ(models[0]->vertexCount(), (c.borderedSeriesVisible ? 2 : 1) * kBoxVertices);
        EXPECT_FALSE(drawer->liteRenderingNonatomic());
    }
}

// T = P x V vertices in models of at most M = floor(floor(limit / 30) / V) x
// V; with a lowered limit one more body starts the next model, and every
// model's buffers are exactly full.
TEST(CylinderDrawer, BuffersAreExactAndOneMoreBodyStartsTheNextModel)
{
    const struct {
        uint64_t limit;
        uint64_t points;
        std::vector<uint64_t> bodiesPerModel;
    } cases[] = {
        {0, 5, {5}},
        {2 * kBoxVertices * 30 + 1, 2, {2}},
        {2 * kBoxVertices * 30 + 1, 3, {2, 1}},
        {2 * kBoxVertices * 30 + 1, 5, {2, 2, 1}},
        {kBoxVertices * 30 + 1, 3, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        drawertest::ScopedFloatLimit limit(c.limit);
        Chart3D f;
        auto series = f.h.addSeries({}, drawertest::solidBrush(255, 0, 0));
        for (uint64_t p = 0; p < c.points; ++p)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(p), 1 + double(p), 0)));
        auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawerLite>(series);
        f.run();
        std::vector<GrafonModel*> models = Chart3D::models(drawer);
        ASSERT_EQ(models.size(), c.bodiesPerModel.size()) << c.limit << " " << c.points;
        for (size_t m = 0; m < models.size(); ++m) {
            EXPECT_EQ(models[m]->vertexFloatCount(), c.bodiesPerModel[m] * kBoxVertices * 30);
            EXPECT_EQ(models[m]->indexCount(), c.bodiesPerModel[m] * kBoxIndices);
            for (uint32_t i = 0; i < models[m]->indexCount(); ++i)
                EXPECT_LT(models[m]->indices()[i], models[m]->vertexCount());
        }
        EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), int64_t(models.size()));
    }
}

// Three grouped series stand on a 2 x 2 grid inside the cell, five on 2
// rows of 3; each body is columnGroupFillRatio of its slot.
TEST(CylinderDrawer, GroupedSeriesStandOnTheirGridInsideTheCell)
{
    const struct {
        uint64_t series;
        std::vector<std::pair<float, float>> offsets;
    } cases[] = {
        {3, {{-1, -1}, {1, -1}, {0, 1}}},
        {5, {{-2, -1}, {0, -1}, {2, -1}, {-1, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        Chart3D f;
        f.settings()->columnGroupFillRatio = 0.5f;
        NSmartPtr<GrafonColumnCylinderDrawer> drawer;
        for (uint64_t s = 0; s < c.series; ++s) {
            // Column series, which the chart's column counter counts.
            auto series = f.h.addSeries<GrafonColumnSeries>({{10, 4, 20}}, drawertest::solidBrush(255, 0, 0));
            if (!drawer)
                drawer = f.h.drawerFor<GrafonColumnCylinderDrawer>(series);
            else
                drawer->addSeries(series);
        }
        f.run();
        std::vector<GrafonModel*> models = Chart3D::models(drawer);
        ASSERT_EQ(models.size(), 1u);
        // Cell 1 x fillRatio 0.7 x 0.5, divided by ceil(sqrt(n)) = 2 or 3.
        const float size = 0.35f / float(std::ceil(std::sqrt(double(c.series))));
        for (uint64_t s = 0; s < c.series; ++s) {
            const float* centre = vertexOf(models[0], s * kBoxVertices);
            EXPECT_NEAR(centre[0], 10 + c.offsets[s].first * size, 1e-5) << c.series << " " << s;
            EXPECT_NEAR(centre[2], 20 + c.offsets[s].second * size, 1e-5) << c.series << " " << s;
            // Corner 0 of the top cap lies at (+1, +1) x the drawn half-width.
            const float* corner = vertexOf(models[0], s * kBoxVertices + 1);
            EXPECT_NEAR(corner[0] - centre[0], 0.5f * size, 1e-5) << c.series << " " << s;
        }
    }
}

// A fully transparent point makes nothing: no vertices, no picking colour,
// no cache entry. A negative value still has its top cap at the larger
// coordinate. New bodies grow from the baseline.
TEST(CylinderDrawer, TransparentPointsAreSkippedAndNegativeValuesKeepTheirTopCapUp)
{
    Chart3D f;
    auto series = f.h.addSeries({{1, -3}, {2, 4}, {3, 5}}, drawertest::solidBrush(255, 0, 0));
    cylinderPointAt(series, 1)->state(0)->setBrush(drawertest::solidBrush(0, 255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawer>(series);
    f.run();
    std::vector<GrafonModel*> models = Chart3D::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0]->vertexCount(), 2 * kBoxVertices);
    EXPECT_EQ(drawer->pickingIds().count(), 2u);
    EXPECT_EQ(cylinderPointAt(series, 1)->key(), 0u);
    EXPECT_EQ(drawer->findPointForLookupColorKey(cylinderPointAt(series, 2)->key()), cylinderPointAt(series, 2).get());
    NMutableArray* cached = NQueryClass<NMutableArray>(drawer->previousCache()->objectAtIndexNR(0));
    ASSERT_EQ(cached->count(), 3u);
    EXPECT_FALSE(NQueryClass<GrafonStructValue>(cached->objectAtIndexNR(1))->holdsPoint());
    // Body 0: top cap centre at the larger end (0), bottom cap at -3; both
    // start at the baseline.
    const float* top = vertexOf(models[0], 0);
    const float* bottom = vertexOf(models[0], kBoxVertices - 5);
    EXPECT_FLOAT_EQ(top[1], 0);
    EXPECT_FLOAT_EQ(top[5], 1);
    EXPECT_FLOAT_EQ(bottom[1], -3);
    EXPECT_FLOAT_EQ(bottom[5], -1);
    EXPECT_FLOAT_EQ(top[8], 0);
    EXPECT_FLOAT_EQ(bottom[8], 0);
}

// Cache entries that only fill gaps (a point skipped for its transparency,
// a hidden series' place) are not points: the next update draws no body
// for them, while a point that really vanished is drawn once more.
TEST(CylinderDrawer, GapEntriesOfTheCacheDrawNoGhostBodies)
{
    const struct {
        const char* what;
        bool transparentMiddlePoint;
        bool hideMiddleSeries;
        uint64_t liveBodies;
        uint64_t rudiments;
    } cases[] = {
        {"transparent middle point", true, false, 6, 0},
        {"hidden middle series", false, true, 5, 2},
        {"both", true, true, 4, 2},
    };
    for (const auto& c : cases) {
        Chart3D f;
        auto first = f.h.addSeries({{1, 1}, {2, 2}, {3, 3}}, drawertest::solidBrush(255, 0, 0));
        auto middle = f.h.addSeries({{1, 4}, {2, 5}}, drawertest::solidBrush(0, 255, 0));
        auto last = f.h.addSeries({{1, 6}, {2, 7}}, drawertest::solidBrush(0, 0, 255));
        if (c.transparentMiddlePoint)
            cylinderPointAt(first, 1)->state(0)->setBrush(drawertest::solidBrush(0, 0, 0, 0));
        auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawer>(first);
        drawer->addSeries(middle);
        drawer->addSeries(last);
        f.run();
        middle->setVisible(!c.hideMiddleSeries);
        f.run();
        EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), 1) << c.what;
        EXPECT_EQ(Chart3D::vertexTotal(drawer), (c.liveBodies + c.rudiments) * kBoxVertices) << c.what;
        // And once more: what vanished is gone, the gaps still draw nothing.
        f.run();
        EXPECT_EQ(Chart3D::vertexTotal(drawer), c.liveBodies * kBoxVertices) << c.what;
    }
}

// A vanished point is drawn once more after the rudiment index, from its
// last geometry down to the baseline, with animation index 0.
TEST(CylinderDrawer, AVanishedPointCollapsesToTheBaselineAfterTheRudimentIndex)
{
    for (bool enabled : {true, false}) {
        Chart3D f;
        f.settings()->isRudimentEnabled = enabled;
        f.settings()->animationType = 1;
        auto series = f.h.addSeries({{1, 2}, {2, 8}}, drawertest::solidBrush(255, 0, 0));
        auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawer>(series);
        f.run();
        NSmartPtr<NMutableArray> kept = NMutableArray::mutableArray();
        kept->addObject(series->points()->objectAtIndexNR(0));
        series->setPoints(kept);
        f.run();
        std::vector<GrafonModel*> models = Chart3D::models(drawer);
        ASSERT_EQ(models.size(), enabled ? 2u : 1u);
        EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), 1);
        if (!enabled)
            continue;
        GrafonModel* rudiment = models[1];
        ASSERT_EQ(rudiment->vertexCount(), kBoxVertices);
        for (uint64_t v = 0; v < kBoxVertices; ++v) {
            const float* vertex = vertexOf(rudiment, v);
            EXPECT_FLOAT_EQ(vertex[1], 0) << v;
            EXPECT_FLOAT_EQ(vertex[3], 0) << v;
            EXPECT_EQ(vertex[21] + vertex[22] + vertex[23], 0) << v;
        }
        EXPECT_FLOAT_EQ(vertexOf(rudiment, 0)[8], 8);
        EXPECT_FLOAT_EQ(vertexOf(rudiment, 0)[7], 2);
    }
}

// In 3D streaming the lite drawer builds 11-float bodies drawn with effect
// 45 at every shading model: no picking colour, no cache, no highlight or
// border pass; the bar drawer keeps the full format.
TEST(CylinderDrawer, StreamingLiteBodiesAreElevenFloatsWithTheirOwnEffect)
{
    for (int32_t shading : {0, 1}) {
        Chart3D f;
        f.h.chart->setStreamingMode(true);
        f.h.chart->setPointSelectionEnabled(true);
        f.h.chart->setShadingModel(shading);
        auto series = f.h.addSeries({{1, 2}, {2, 8}}, drawertest::solidBrush(255, 0, 0));
        series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
        series->setBorderThickness(2);
        auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawerLite>(series);
        f.run();
        EXPECT_TRUE(drawer->liteRenderingNonatomic());
        EXPECT_EQ(drawer->vertexStride(), 11u);
        std::vector<GrafonModel*> models = Chart3D::models(drawer);
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0]->preferredEffectKey(), 45) << shading;
        EXPECT_EQ(models[0]->settings().vertexComponents, 11u);
        EXPECT_EQ(models[0]->vertexFloatCount(), 2 * kBoxVertices * 11);
        EXPECT_EQ(drawer->pickingIds().count(), 0u);
        EXPECT_EQ(drawer->previousCache(), nullptr);
        std::vector<drawertest::Draw> draws = f.h.draw(drawer);
        ASSERT_EQ(draws.size(), 1u) << shading;
        EXPECT_EQ(draws[0].effectKey, 45);
        EXPECT_EQ(draws[0].count, 2 * kBoxIndices);

        // Back out of streaming: the full path, 30 floats, flag down.
        f.h.chart->setStreamingMode(false);
        f.run();
        EXPECT_FALSE(drawer->liteRenderingNonatomic());
        ASSERT_EQ(Chart3D::models(drawer).size(), 1u);
        EXPECT_EQ(Chart3D::models(drawer)[0]->settings().vertexComponents, 30u);
    }
}

// The bar drawer: bodies lie along X (a box's half-width along Y and Z),
// new bars grow from the X axis' zero, and its answers to the highlight
// pass, labels and tooltips are the swapped ones.
TEST(CylinderDrawer, BarsLieAlongXAndAnswerSwapped)
{
    Chart3D f;
    auto series = f.h.addSeries({{6, 3, 2}}, drawertest::solidBrush(255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonBarCylinderDrawer>(series);
    f.h.axis(0)->m_min = -10;
    f.run();
    std::vector<GrafonModel*> models = Chart3D::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (uint64_t v = 0; v < kBoxVertices; ++v)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], vertexOf(models[0], v)[k]);
            high[k] = std::max(high[k], vertexOf(models[0], v)[k]);
        }
    const float half = 0.35f;
    EXPECT_FLOAT_EQ(high[0], float(f.h.axis(0)->resolveCoordinate(6)));
    EXPECT_NEAR(low[1], 3 - half, 1e-5);
    EXPECT_NEAR(high[1], 3 + half, 1e-5);
    EXPECT_NEAR(low[2], 2 - half, 1e-5);
    EXPECT_NEAR(high[2], 2 + half, 1e-5);
    // Previous positions start at the X axis' zero.
    EXPECT_FLOAT_EQ(vertexOf(models[0], 0)[7], float(f.h.axis(0)->resolveZero()));

    EXPECT_TRUE(drawer->needSwap());
    int32_t orientation = 0;
    EXPECT_TRUE(drawer->labelsAllowed(orientation));
    EXPECT_EQ(orientation, 1);
    float x = 0, y = 0;
    drawer->obtainPixelScale(NRect{{0, 0}, {200, 100}}, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    NSmartPtr<GrafonTooltip> tooltip = f.h.manager->createDefaultGLObject<GrafonTooltip>();
    ASSERT_TRUE(tooltip->origin());
    drawer->attachTooltipOfPoint(tooltip, cylinderPointAt(series, 0), NVector(1, 2, 3, 1), NVector(4, 5, 6, 1));
    f.h.frame();
    NVector oldPivot = tooltip->origin()->oldPivot();
    NVector newPivot = tooltip->origin()->newPivot();
    EXPECT_EQ(std::vector<float>({oldPivot.x, oldPivot.y, oldPivot.z, oldPivot.w}), std::vector<float>({2, 1, 3, 1}));
    EXPECT_EQ(std::vector<float>({newPivot.x, newPivot.y, newPivot.z, newPivot.w}), std::vector<float>({5, 4, 6, 1}));
}

// On the first update a stacked body grows from the baseline (animation
// type 0) or from its own bottom (any other type).
TEST(CylinderDrawer, NewBodiesGrowFromTheBaselineOrFromTheirOwnBottom)
{
    for (int32_t type : {0, 1, 2}) {
        Chart3D f;
        f.h.chart->cartesianSystem()->setValueAxesType(1);
        f.settings()->animationType = type;
        auto lower = f.h.addSeries({{1, 2, 0}}, drawertest::solidBrush(255, 0, 0));
        auto upper = f.h.addSeries({{1, 3, 0}}, drawertest::solidBrush(0, 255, 0));
        auto drawer = f.h.drawerFor<GrafonColumnCylinderDrawer>(lower);
        drawer->addSeries(upper);
        f.run();
        std::vector<GrafonModel*> models = Chart3D::models(drawer);
        ASSERT_EQ(models.size(), 1u);
        // The upper body: top cap centre at 5, bottom cap centre at 2.
        const float* top = vertexOf(models[0], kBoxVertices);
        const float* bottom = vertexOf(models[0], 2 * kBoxVertices - 5);
        EXPECT_FLOAT_EQ(top[1], 5) << type;
        EXPECT_FLOAT_EQ(bottom[1], 2) << type;
        const float start = type == 0 ? 0.0f : 2.0f;
        // A new point's previous top is nudged by its series index x 0.0005.
        EXPECT_FLOAT_EQ(top[8], start + 0.0005f) << type;
        EXPECT_FLOAT_EQ(bottom[8], start) << type;
    }
}

// Bars in streaming mode keep the full format (there is no lite bar) but
// no cache; every bar drawn is a closed body wound outwards after the
// exchange of x and y.
TEST(CylinderDrawer, StreamingBarsKeepTheFullFormatAndCloseOutwards)
{
    Chart3D f;
    f.h.chart->setStreamingMode(true);
    auto series = f.h.addSeries({{4, 1, 1}, {7, 2, 1}}, drawertest::solidBrush(255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonBarCylinderDrawer>(series);
    f.run();
    EXPECT_FALSE(drawer->liteRenderingNonatomic());
    EXPECT_EQ(drawer->previousCache(), nullptr);
    std::vector<GrafonModel*> models = Chart3D::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0]->settings().vertexComponents, 30u);
    for (uint64_t b = 0; b < 2; ++b) {
        Body body;
        body.vertices.assign(vertexOf(models[0], b * kBoxVertices), vertexOf(models[0], (b + 1) * kBoxVertices));
        body.vertexCount = kBoxVertices;
        for (uint64_t i = b * kBoxIndices; i < (b + 1) * kBoxIndices; ++i)
            body.indices.push_back(models[0]->indices()[i] - uint32_t(b * kBoxVertices));
        bool closed = false;
        double volume = signedVolume(body, 30, closed);
        EXPECT_TRUE(closed) << b;
        // A box 0.7 x 0.7 across, as long as the bar's value.
        EXPECT_NEAR(volume, 0.49 * double(b == 0 ? 4 : 7), 1e-4) << b;
    }
}

} // namespace cylinderdrawertests
