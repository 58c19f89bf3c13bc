// The 3D column and bar bodies: their layout, checked against solid
// geometry (a closed prism's signed volume, its extent), their capacity and
// grouping grids, and the drawers that build them from series.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "GrafonColumnCylinderDrawer.h"
#include "GrafonModel.h"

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

} // namespace cylinderdrawertests

using namespace cylinderdrawertests;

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
