// The vertex repository, its built-in models and the generated sphere.
//
// The sphere is checked against geometry rather than against its own
// formulas: unit distance, normals, texture coordinates against the ring
// and segment they belong to, and, after welding equal positions, a closed
// surface whose every edge is walked once each way (which a wrong index, a
// missing or doubled triangle or a triangle wound inwards all break), with
// every triangle facing away from the centre.
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <thread>
#include <tuple>
#include <vector>

#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NGLSphereModel.h"
#include "NGLVertexRepo.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace {

using Vec = std::array<double, 3>;

// Takes the first three floats of a vertex. The stride is the model's own component count, so this
// works for layouts with 5, 6 or 8 floats per vertex.
Vec position(const NGLModel* model, uint32_t vertex)
{
    const float* v = model->vertices() + size_t(vertex) * model->vertexComponents();
    return {v[0], v[1], v[2]};
}

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// The order of the arguments sets the sign of the result, and the facing test in
// checkClosedOutwardSurface depends on that sign.
Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The length is counted in floats, not vertices, so a quad of 4 vertices with 5 components gives
// 20 entries.
std::vector<float> floatsOf(const NGLModel* model)
{
    return std::vector<float>(model->vertices(), model->vertices() + model->vertexFloatCount());
}

std::vector<uint32_t> indicesOf(const NGLModel* model)
{
    return std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount());
}

bool zeroBox(const NGLBoundingBox& box)
{
    return box.x == 0 && box.y == 0 && box.z == 0 && box.width == 0 && box.height == 0 && box.depth == 0;
}

// Every triangle's index in range, its normal pointing away from the
// origin, and, with equal positions welded, every directed edge present
// exactly once together with its reverse: a closed, consistently wound
// surface. Returns the surface area.
double checkClosedOutwardSurface(const NGLModel* model, const std::string& name)
{
    // Maps a rounded position to a small id. The sphere repeats positions along its seam and at
    // the poles with different texture coordinates, so comparing raw indices would report open
    // edges there.
    std::map<std::tuple<long, long, long>, int> welded;
    auto weld = [&](uint32_t vertex) {
        Vec p = position(model, vertex);
        // Rounding to a grid of 1e-5 lets copies that differ by float noise share a key: 0.7071068
        // becomes 70711.
        auto key = std::make_tuple(std::lround(p[0] * 1e5), std::lround(p[1] * 1e5), std::lround(p[2] * 1e5));
        // emplace keeps an existing entry, so a known position returns its old id. A new one gets
        // the map's size before insertion, giving 0, 1, 2 and so on.
        return welded.emplace(key, int(welded.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;
    double area = 0;
    const uint32_t* indices = model->indices();
    // The condition t + 2 stops before an incomplete last triangle, so a count that is no multiple
    // of three does not read past the indices.
    for (uint32_t t = 0; t + 2 < model->indexCount(); t += 3) {
        const uint32_t corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
        for (uint32_t c : corner)
            EXPECT_LT(c, model->vertexCount()) << name << " triangle " << t / 3;
        // EXPECT_LT reports a bad index but lets the function go on, so the triangle has to be
        // skipped before its positions are read.
        if (corner[0] >= model->vertexCount() || corner[1] >= model->vertexCount() || corner[2] >= model->vertexCount())
            continue;
        Vec a = position(model, corner[0]), b = position(model, corner[1]), c = position(model, corner[2]);
        // The cross product points to the side from which a, b, c run counter-clockwise. For a
        // surface around the origin that is outwards when its dot product with the centroid is
        // positive. A triangle without area gives 0 and fails too.
        Vec normal = cross(sub(b, a), sub(c, a));
        Vec centroid{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        EXPECT_GT(dot(normal, centroid), 0) << name << " triangle " << t / 3 << " faces inwards or is degenerate";
        // The length of the cross product is the area of the parallelogram on the two edges, and
        // the triangle is half of it.
        area += std::sqrt(dot(normal, normal)) / 2;
        const int w[3] = {weld(corner[0]), weld(corner[1]), weld(corner[2])};
        for (int e = 0; e < 3; ++e)
            ++edges[{w[e], w[(e + 1) % 3]}];
    }
    // Two neighbours with the same winding walk their shared edge in opposite directions. A count
    // of 2 therefore means a doubled or reversed triangle, and an edge without its reverse means a
    // hole.
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << name << " edge " << edge.first << "-" << edge.second << " walked twice one way";
        auto reverse = edges.find({edge.second, edge.first});
        EXPECT_TRUE(reverse != edges.end())
            << name << " edge " << edge.first << "-" << edge.second << " has no neighbour: the surface is open";
    }
    return area;
}

// The sphere against what a sphere of S segments and R rings is.
void checkSphere(const NGLModel* model, uint32_t S, uint32_t R)
{
    const std::string name = "sphere(" + std::to_string(S) + ", " + std::to_string(R) + ")";
    const double pi = std::numbers::pi;
    const NGLModelSettings& settings = model->settings();
    EXPECT_EQ(settings.modelKey, 5) << name;
    EXPECT_EQ(settings.vertexComponents, 8u) << name;
    EXPECT_EQ(settings.vertexSize, 3u) << name;
    EXPECT_EQ(settings.normalSize, 3u) << name;
    EXPECT_EQ(settings.texCoordSize, 2u) << name;
    EXPECT_EQ(settings.sequenceCount, 1) << name;
    EXPECT_TRUE(zeroBox(model->boundingBox())) << name;

    // Each of the R - 2 rings between the poles has S + 1 vertices, because the seam needs one
    // copy with u = 0 and one with u = 1. Each pole adds S copies. For 32 by 32 that is 30 * 33 +
    // 64 = 1054.
    const uint32_t ringVertices = (R - 2) * (S + 1);
    ASSERT_EQ(model->vertexCount(), ringVertices + 2 * S) << name;
    // R - 3 bands of 2 * S triangles and two caps of S triangles make 2 * S * (R - 2) triangles,
    // three indices each. For 32 by 32 that is 6 * 32 * 30 = 5760. ASSERT leaves this helper on a
    // mismatch, before the loop relies on the counts.
    ASSERT_EQ(model->indexCount(), 6 * S * (R - 2)) << name;

    for (uint32_t vertex = 0; vertex < model->vertexCount(); ++vertex) {
        const float* v = model->vertices() + vertex * 8;
        Vec p = position(model, vertex);
        EXPECT_NEAR(dot(p, p), 1.0, 1e-6) << name << " vertex " << vertex;
        // On a unit sphere around the origin the normal equals the position, so the two are
        // compared exactly, without a tolerance.
        EXPECT_EQ(v[3], v[0]) << name << " vertex " << vertex;
        EXPECT_EQ(v[4], v[1]) << name << " vertex " << vertex;
        EXPECT_EQ(v[5], v[2]) << name << " vertex " << vertex;
        double u, expectedU, expectedV, expectedY;
        if (vertex < ringVertices) {
            // Ring 0 would be the north pole, so the stored rings start at j = 1. With S = 3,
            // vertex 5 gives j = 2 and k = 1.
            const uint32_t j = vertex / (S + 1) + 1, k = vertex % (S + 1);
            expectedU = double(k) / S;
            expectedV = 1 - double(j) / (R - 1);
            expectedY = std::cos(pi * j / (R - 1));
            // Around the axis at the segment's angle, counter-clockwise seen from +Y.
            const double theta = 2 * pi * k / S;
            // Counter-clockwise seen from +Y runs from +X towards -Z, hence the minus sign. atan2
            // answers within -pi..pi, so theta is wrapped to match: with S = 4 and k = 3, 3 * pi /
            // 2 becomes -pi / 2.
            EXPECT_NEAR(std::atan2(-v[2], v[0]) - std::remainder(theta, 2 * pi), 0, 1e-5)
                << name << " vertex " << vertex;
        } else {
            // The S north copies come first, then the S south ones. Each copy serves one segment
            // and has its u in the middle of it: with S = 4 the values are 0.125, 0.375, 0.625 and
            // 0.875.
            const bool north = vertex < ringVertices + S;
            const uint32_t k = (vertex - ringVertices) % S;
            expectedU = (k + 0.5) / S;
            expectedV = north ? 1 : 0;
            expectedY = north ? 1 : -1;
            EXPECT_EQ(v[0], 0.0f) << name << " pole copy " << vertex;
            EXPECT_EQ(v[2], 0.0f) << name << " pole copy " << vertex;
        }
        u = v[6];
        EXPECT_NEAR(u, expectedU, 1e-6) << name << " u of vertex " << vertex;
        EXPECT_NEAR(v[7], expectedV, 1e-6) << name << " v of vertex " << vertex;
        EXPECT_NEAR(v[1], expectedY, 1e-6) << name << " y of vertex " << vertex;
        EXPECT_TRUE(v[6] >= 0 && v[6] <= 1 && v[7] >= 0 && v[7] <= 1) << name << " vertex " << vertex;
    }
    checkClosedOutwardSurface(model, name);
}

class VertexRepo : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so models that one test adds, replaces or
    // generates are not seen by the next.
    NSmartPtr<NGLVertexRepo> repo = NNew<NGLVertexRepo>();
};

} // namespace

TEST_F(VertexRepo, BuiltInQuadsHoldTheirExactVerticesAndIndices)
{
    // Each vertex is x, y, z, u, v. The two quads share positions and differ only in v: for key 2
    // it is 1 at y = 0, for key 3 it equals y.
    struct Case {
        int32_t key;
        std::vector<float> vertices;
    } cases[] = {
        {2, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0}},
        {3, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLModel> model = repo->modelForKey(c.key);
        ASSERT_NE(model, nullptr) << c.key;
        EXPECT_EQ(model->modelKey(), c.key);
        EXPECT_EQ(model->vertexComponents(), 5u);
        EXPECT_EQ(model->settings().vertexSize, 3u);
        EXPECT_EQ(model->settings().texCoordSize, 2u);
        EXPECT_EQ(model->settings().normalSize, 0u);
        EXPECT_EQ(floatsOf(model), c.vertices) << c.key;
        // Two triangles share the diagonal from corner 0 to corner 2 and both run
        // counter-clockwise seen from +Z.
        EXPECT_EQ(indicesOf(model), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0})) << c.key;
        EXPECT_TRUE(zeroBox(model->boundingBox())) << c.key;
        EXPECT_EQ(model->vertexBuffer(), nullptr) << "made unlinked";
    }
}

TEST_F(VertexRepo, PipedModelIsTheUnitCubeWithOutwardFlatNormals)
{
    NSmartPtr<NGLModel> model = repo->modelForKey(4);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->modelKey(), 4);
    EXPECT_EQ(model->vertexComponents(), 6u);
    EXPECT_EQ(model->settings().vertexSize, 3u);
    EXPECT_EQ(model->settings().normalSize, 3u);
    EXPECT_TRUE(zeroBox(model->boundingBox()));
    // Faces +Z, +X, -Z, -X, -Y, +Y, four corners each, in this order.
    const float corners[24][3] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0},
                                  {1, 1, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                  {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                  {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}};
    // A cube corner belongs to three faces with three different normals, so it cannot be shared: 6
    // faces of 4 corners make 24 vertices, and 2 triangles per face make 36 indices.
    ASSERT_EQ(model->vertexCount(), 24u);
    ASSERT_EQ(model->indexCount(), 36u);
    for (uint32_t vertex = 0; vertex < 24; ++vertex) {
        const float* v = model->vertices() + vertex * 6;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(v[axis], corners[vertex][axis]) << "vertex " << vertex;
        // The face's normal: a unit axis, pointing from the cube's centre
        // towards the face the four corners share.
        const uint32_t face = vertex / 4;
        // The face's first vertex is the reference for its normal. With 4 vertices of 6 floats per
        // face, face 2 starts at float 48.
        const float* first = model->vertices() + face * 4 * 6;
        EXPECT_EQ(std::fabs(v[3]) + std::fabs(v[4]) + std::fabs(v[5]), 1.0f) << "vertex " << vertex;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(v[3 + axis], first[3 + axis]) << "flat normal, vertex " << vertex;
            // A positive component demands coordinate 1 on that axis, a negative one 0, for all
            // four corners. This also rules out slanted normals such as (0.5, 0.5, 0), whose
            // absolute sum is 1 as well.
            if (v[3 + axis] != 0) {
                EXPECT_EQ(v[axis], v[3 + axis] > 0 ? 1.0f : 0.0f) << "vertex " << vertex << " off its face";
            }
        }
    }
    // These faces are split along the diagonal from corner 1 to corner 3, unlike the quads. Face 1
    // gives 4, 5, 7, 7, 5, 6.
    std::vector<uint32_t> expected;
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t i : {0u, 1u, 3u, 3u, 1u, 2u})
            expected.push_back(4 * f + i);
    EXPECT_EQ(indicesOf(model), expected);
}

TEST_F(VertexRepo, RepositorySphereHasThirtyTwoSegmentsAndRings)
{
    NSmartPtr<NGLModel> sphere = repo->modelForKey(5);
    ASSERT_NE(sphere, nullptr);
    // The lookup returns the base type, so the dynamic class is queried to show that a real sphere
    // model was stored.
    EXPECT_NE(NQueryClass<NGLSphereModel>(static_cast<NObject*>(sphere.get())), nullptr);
    EXPECT_EQ(sphere->vertexCount(), 1054u);
    EXPECT_EQ(sphere->indexCount(), 5760u);
    checkSphere(sphere, 32, 32);
}

TEST(SphereModel, GeneratedSpheresAreClosedOutwardUnitSpheres)
{
    // Unequal pairs such as 5 by 9 and 16 by 7 expose swapped segment and ring counts, which equal
    // pairs would hide. Three rings are the case without a band between the caps.
    const std::pair<int32_t, int32_t> sizes[] = {{3, 3}, {4, 3}, {3, 4}, {8, 8}, {5, 9}, {16, 7}};
    for (auto [segments, rings] : sizes) {
        NSmartPtr<NGLSphereModel> sphere = NGLSphereModel::sphere(segments, rings);
        checkSphere(sphere, segments, rings);
    }
}

TEST(SphereModel, FinerSpheresApproachTheSphereArea)
{
    const double sphereArea = 4 * std::numbers::pi;
    double previous = 0;
    // Each step doubles the count, and the area has to grow while staying below 4 * pi, about
    // 12.566. Missing triangles would make it too small, doubled ones too large. At 64 it must
    // pass 0.995 of that, about 12.503.
    for (int32_t n : {4, 8, 16, 32, 64}) {
        double area = checkClosedOutwardSurface(NGLSphereModel::sphere(n), "sphere " + std::to_string(n));
        EXPECT_LT(area, sphereArea) << n << ": an inscribed surface is smaller than the sphere";
        EXPECT_GT(area, previous) << n;
        previous = area;
    }
    EXPECT_GT(previous, 0.995 * sphereArea);
}

TEST(SphereModel, ThreeByThreeIsOneEquatorRingAndTwoCaps)
{
    NSmartPtr<NGLSphereModel> sphere = NGLSphereModel::sphere(3, 3);
    ASSERT_EQ(sphere->vertexCount(), 4u + 3 + 3);
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(sphere->vertices()[k * 8 + 1], 0.0f, 1e-7) << "ring vertex " << k << " on the equator";
    // Vertices 0 to 3 are the ring, with 3 repeating 0 at the seam; 4 to 6 are the north copies
    // and 7 to 9 the south ones. North triangles walk the ring forwards (4, 0, 1) and south ones
    // backwards (7, 1, 0), so both face outwards.
    EXPECT_EQ(indicesOf(sphere), (std::vector<uint32_t>{4, 0, 1, 7, 1, 0, 5, 1, 2, 8, 2, 1, 6, 2, 3, 9, 3, 2}))
        << "no band, six cap triangles";
}

TEST(SphereModel, ParametersOutsideTheGeneratorAreRejected)
{
    // Death tests match their pattern against the child process's stderr, so the assertion text
    // has to be sent there first.
    testsupport::routeDebugOutputToStderr();
    const std::pair<int32_t, int32_t> outside[] = {{0, 8}, {-1, 8}, {8, 2}, {8, 1}, {8, 0}, {1, -5}};
    for (auto [segments, rings] : outside) {
        // The predicate and the generator must agree: what isValidTessellation refuses, sphere()
        // must stop on.
        EXPECT_FALSE(NGLSphereModel::isValidTessellation(segments, rings)) << segments << " x " << rings;
        EXPECT_DEATH(NGLSphereModel::sphere(segments, rings),
                     "NGLSphereModel: a sphere needs at least 1 segment and 3 rings")
            << segments << " x " << rings;
    }
    EXPECT_TRUE(NGLSphereModel::isValidTessellation(1, 3));
    // Counts past a model's 32-bit range.
    EXPECT_FALSE(NGLSphereModel::isValidTessellation(30000, 30000));
    // This pair needs 6 * 70000 * 69998 indices, about 2.9e10, against a 32-bit limit of about
    // 4.3e9. The 30000 pair fails as well with about 5.4e9 indices, although its 9e8 vertices
    // would fit.
    EXPECT_DEATH(NGLSphereModel::sphere(70000, 70000), "NGLSphereModel: 70000 segments and 70000 rings make more");
}

TEST(SphereModel, CopyWithModifierTakesTheNumberOrThirtyTwo)
{
    NSmartPtr<NGLSphereModel> base = NGLSphereModel::sphere(4, 4);
    // The number sets both segments and rings: 6 gives 4 * 7 + 12 = 40 vertices. 5.7 is cut to 5
    // and gives 3 * 6 + 10 = 28. Without a number the result is the 32 by 32 sphere, not a copy of
    // the 4 by 4 base, which has 18 vertices.
    struct Case {
        const char* name;
        NSmartPtr<NObject> modifier;
        int64_t vertices; // -1: null
    } cases[] = {
        {"a number", NNumber::numberWithInt(6), 4 * 7 + 12},
        {"a float number", NNumber::numberWithDouble(5.7), 3 * 6 + 10},
        {"no number", NSTR("12"), 1054},
        {"null", nullptr, 1054},
        {"three", NNumber::numberWithInt(3), 4 + 6},
        {"two rings are no sphere", NNumber::numberWithInt(2), -1},
        {"nor zero", NNumber::numberWithInt(0), -1},
        {"nor a negative number", NNumber::numberWithInt(-8), -1},
        {"nor too many", NNumber::numberWithInt(1 << 20), -1},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLModel> made = base->copyWithModifier(c.modifier);
        // Refused numbers yield null instead of the assertion that sphere() raises, and the loop
        // must go on before the null result is read.
        if (c.vertices < 0) {
            EXPECT_EQ(made, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_NE(NQueryClass<NGLSphereModel>(static_cast<NObject*>(made.get())), nullptr) << c.name;
        EXPECT_EQ(made->vertexCount(), uint32_t(c.vertices)) << c.name;
    }
}

TEST_F(VertexRepo, LookupsByNumber)
{
    EXPECT_EQ(repo->modelForKey(7), nullptr);
    // The cast picks the overload; a bare nullptr would fit both the number and the model key
    // version.
    EXPECT_EQ(repo->modelForKey(static_cast<NNumber*>(nullptr)), nullptr);
    NSmartPtr<NGLModel> sprite = repo->modelForKey(2);
    EXPECT_EQ(repo->modelForKey(2), sprite) << "the same object every time";
    EXPECT_EQ(repo->modelForKey(NNumber::numberWithInt(2).get()), sprite);
    for (int32_t key : {2, 3, 4, 5})
        EXPECT_EQ(repo->modelForKey(key)->modelKey(), key);

    // addModel files under the settings' key and replaces.
    NGLModelSettings settings(2);
    settings.vertexComponents = 3;
    NSmartPtr<NGLModel> replacement = NGLModel::model(settings);
    repo->addModel(replacement);
    // The built-in model under key 2 has been replaced, so a lookup does not bring the original
    // back.
    EXPECT_EQ(repo->modelForKey(2), replacement);
    NGLModelSettings seventh(7);
    seventh.vertexComponents = 3;
    NSmartPtr<NGLModel> added = NGLModel::model(seventh);
    repo->addModel(added);
    EXPECT_EQ(repo->modelForKey(7), added);
}

TEST_F(VertexRepo, ModelKeysGenerateOnceAndCache)
{
    NSmartPtr<NGLModelKey> key = NGLModelKey::modelKey(5, NNumber::numberWithInt(8));
    NSmartPtr<NGLModel> sphere = repo->modelForKey(key);
    ASSERT_NE(sphere, nullptr);
    // 8 by 8 means (8 - 2) * 9 = 54 ring vertices and 16 pole copies, with 6 * 8 * 6 = 288
    // indices.
    EXPECT_EQ(sphere->vertexCount(), 54u + 16);
    EXPECT_EQ(sphere->indexCount(), 288u);
    checkSphere(sphere, 8, 8);
    // The key here is a new object with equal contents, so the cache has to compare keys by value
    // rather than by address.
    EXPECT_EQ(repo->modelForKey(NGLModelKey::modelKey(5, NNumber::numberWithInt(8))), sphere)
        << "an equal key finds the identical object";
    EXPECT_NE(repo->modelForKey(NGLModelKey::modelKey(5, NNumber::numberWithInt(9))), sphere);
    EXPECT_EQ(repo->modelForKey(5)->vertexCount(), 1054u) << "the base model stays";

    EXPECT_EQ(repo->modelForKey(static_cast<NGLModelKey*>(nullptr)), nullptr);
    EXPECT_EQ(repo->modelForKey(NGLModelKey::modelKey(2, nullptr)), nullptr)
        << "a key without parameter is only found when stored, even for a built-in kind";
    EXPECT_EQ(repo->modelForKey(NGLModelKey::modelKey(7, NNumber::numberWithInt(8))), nullptr) << "no base model";

    // A plain model's generated copy: the base model's arrays.
    NSmartPtr<NGLModel> quadCopy = repo->modelForKey(NGLModelKey::modelKey(2, NNumber::numberWithInt(3)));
    ASSERT_NE(quadCopy, nullptr);
    EXPECT_NE(quadCopy, repo->modelForKey(2));
    // A generated copy of a plain model is a separate object, but the number in the key leaves its
    // vertices as they are.
    EXPECT_EQ(floatsOf(quadCopy), floatsOf(repo->modelForKey(2)));
}

TEST_F(VertexRepo, AKeyOutsideTheSphereGeneratorFindsNothingAndStoresNothing)
{
    for (int32_t tessellation : {2, 1, 0, -3}) {
        NSmartPtr<NGLModelKey> key = NGLModelKey::modelKey(5, NNumber::numberWithInt(tessellation));
        // The lookup is made twice because the first failure could have left something behind that
        // the second one would find.
        EXPECT_EQ(repo->modelForKey(key), nullptr) << tessellation;
        EXPECT_EQ(repo->modelForKey(key), nullptr) << tessellation;
    }
    EXPECT_NE(repo->modelForKey(NGLModelKey::modelKey(5, NNumber::numberWithInt(3))), nullptr);
}

TEST_F(VertexRepo, ThreadsAskingForOneKeyShareOneModel)
{
    constexpr int kThreads = 6;
    NSmartPtr<NGLModel> seen[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // All threads ask for the same 21 keys, 3 to 23, in the same order, so they often want
            // one that is just being generated. 12 is among them, and every thread must have
            // received the same object for it.
            for (int n = 3; n < 24; ++n)
                repo->modelForKey(NGLModelKey::modelKey(5, NNumber::numberWithInt(n)));
            // Each thread writes only its own slot, and the slots are read after the joins, so the
            // array needs no lock.
            seen[t] = repo->modelForKey(NGLModelKey::modelKey(5, NNumber::numberWithInt(12)));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

TEST(RenderManagerVertexRepo, MadeWithTheManagerAndReleasedAtCleanup)
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLContext> context = NGLContext::context(params);
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(context);
    NGLVertexRepo* repo = manager->vertexRepo();
    ASSERT_NE(repo, nullptr);
    NSmartPtr<NGLRenderManager> bare = NGLRenderManager::renderManager();
    ASSERT_NE(bare->vertexRepo(), nullptr) << "also without a context";
    EXPECT_NE(bare->vertexRepo(), repo) << "one repository per render manager";
    bare->cleanup();

    // A shared model linked by its user joins the state manager's pool and
    // leaves it when the repository goes at cleanup.
    NGLStateManager* stateManager = manager->stateManager();
    // The extra reference keeps the state manager alive past manager->cleanup(), so its model
    // count can still be read afterwards.
    NSmartPtr<NGLStateManager> keep = stateManager;
    EXPECT_TRUE(repo->modelForKey(2)->link(stateManager));
    EXPECT_EQ(stateManager->modelCount(), 1u);
    manager->cleanup();
    EXPECT_EQ(manager->vertexRepo(), nullptr);
    EXPECT_EQ(stateManager->modelCount(), 0u);
}
