// User planes: the factories, the cut of the box edges, when a plane is
// drawn and on which path (opaque or see-through, and under which holder),
// the polygon's normal on axes of different scales, the property check of
// the polygon against a clipping in Python, and the axes planes' settings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonAxesPlane.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPlane.h"
#include "NGLModel.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace planetests {

// A 3D chart of the harness (axes 0..100 over 100 units) with one drawer,
// so that the planes holders exist.
struct PlaneChart {
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();

    PlaneChart()
    {
        h.drawerFor<GrafonDrawer>(h.addSeries({{1, 1, 1}}));
        h.chart->setDrawIn3D(true);
    }

    NSmartPtr<GrafonPlane> add(NSmartPtr<GrafonPlane> plane)
    {
        system->addPlane(plane);
        plane->layout();
        h.frame();
        return plane;
    }

    // The displayer drawn once; what it drew.
    std::vector<drawertest::Draw> draw(GrafonPlaneDisplayer* displayer)
    {
        const NRect viewport{{0, 0}, {200, 100}};
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), NTransform(), NTransform(), viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        displayer->prepare(prepare);
        NSmartPtr<NGLRenderInfo> render = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        h.recording->clearDraws();
        displayer->render(render);
        std::vector<drawertest::Draw> draws;
        for (const gltest::RecordedDraw& recorded : h.recording->draws()) {
            drawertest::Draw d;
            d.effectKey = h.effectKeyOf(recorded.program);
            d.primitive = recorded.primitive;
            d.count = recorded.count;
            d.depthMask = recorded.depthMask;
            d.cullFace = recorded.cullFace;
            d.frontFaceCCW = recorded.frontFaceCCW;
            draws.push_back(d);
        }
        return draws;
    }
};

bool shown(GrafonPlane* plane)
{
    GrafonPlaneDisplayer* displayer = plane->displayer();
    return displayer && displayer->visible() && displayer->parent() && displayer->model();
}

struct V3 {
    double x, y, z;
};
V3 sub(const V3& p, const V3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
V3 cross(const V3& p, const V3& q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
double dot(const V3& p, const V3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
V3 of(const GrafonPlanePoint& p) { return {p.x, p.y, p.z}; }

} // namespace planetests

using planetests::PlaneChart;

TEST(Planes, FactoriesSetTheCoefficientsAndTakeTheColourOrNone)
{
    struct Case {
        NSmartPtr<GrafonPlane> plane;
        double a, b, c, d;
    };
    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
    const Case cases[] = {
        {GrafonPlane::planeParallelToXZ(5, red), 0, 1, 0, -5},
        {GrafonPlane::planeParallelToYZ(2, red), 1, 0, 0, -2},
        {GrafonPlane::planeParallelToXY(-3, red), 0, 0, 1, 3},
        {GrafonPlane::plane(1, 2, 3, 4, red), 1, 2, 3, 4},
        {GrafonPlane::plane(), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plane->m_a, c.a);
        EXPECT_EQ(c.plane->m_b, c.b);
        EXPECT_EQ(c.plane->m_c, c.c);
        EXPECT_EQ(c.plane->m_d, c.d);
    }
    EXPECT_EQ(cases[0].plane->color(), red.get());
    EXPECT_EQ(cases[4].plane->color(), nullptr);
    EXPECT_EQ(GrafonPlane::planeParallelToXY(1, nullptr)->color(), nullptr);
}

TEST(Planes, EdgeCutsSkipParallelAndOutsideSegmentsAndAddACornerOnce)
{
    NSmartPtr<GrafonPlane> plane = GrafonPlane::plane(1, 1, 1, 0, nullptr);
    std::vector<GrafonPlanePoint> points;
    // Three edges meeting at the corner the plane passes through.
    plane->addPointIfBelongsAndUnique(0, 0, 0, 1, 0, 0, 1e-6, points);
    plane->addPointIfBelongsAndUnique(0, 0, 0, 0, 1, 0, 1e-6, points);
    plane->addPointIfBelongsAndUnique(0, 0, 0, 0, 0, 1, 1e-6, points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 0);
    // Parallel to the plane, and cut beyond its end.
    plane->addPointIfBelongsAndUnique(1, -1, 0, 2, -2, 0, 1e-6, points);
    plane->addPointIfBelongsAndUnique(1, 1, 1, 2, 2, 2, 1e-6, points);
    EXPECT_EQ(points.size(), 1u);
    // A cut in the middle of a segment.
    plane->addPointIfBelongsAndUnique(-1, 0, 0, 1, 0, 0, 1e-6, points);
    ASSERT_EQ(points.size(), 1u) << "the origin again";
    plane->addPointIfBelongsAndUnique(-1, 2, 0, 1, -2, 0, 1e-6, points);
    EXPECT_EQ(points.size(), 1u) << "still the origin";
    plane->addPointIfBelongsAndUnique(-2, 1, 0, 2, 1, 0, 1e-6, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].x, -1, 1e-12);
    EXPECT_NEAR(points[1].y, 1, 1e-12);
}

TEST(Planes, PlanesWithoutAnythingToShowAreNotDrawn)
{
    struct Case {
        const char* name;
        double a, b, c, d;
        bool colour;
        bool in3D;
    };
    const Case cases[] = {
        {"no normal", 0, 0, 0, -5, true, true},
        {"touches one box edge", 1, 1, 0, 0, true, true},
        {"outside the box", 1, 0, 0, -500, true, true},
        {"no colour", 0, 1, 0, -50, false, true},
        {"2D", 0, 1, 0, -50, true, false},
        {"drawn", 0, 1, 0, -50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaneChart f;
        f.h.chart->setDrawIn3D(c.in3D);
        NSmartPtr<GrafonPlane> plane =
            f.add(GrafonPlane::plane(c.a, c.b, c.c, c.d, c.colour ? NColor::colorWithRGBA(0, 0, 255, 255) : nullptr));
        EXPECT_EQ(planetests::shown(plane), std::string(c.name) == "drawn");
    }
}

TEST(Planes, AlphaChoosesTheOpaqueOrTheTwoPassSeeThroughPathAndHolder)
{
    struct Case {
        uint8_t alpha;
        bool transparent;
    };
    const Case cases[] = {{255, false}, {254, false}, {253, false}, {252, true}, {128, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        PlaneChart f;
        NSmartPtr<GrafonPlane> plane =
            f.add(GrafonPlane::planeParallelToXY(50, NColor::colorWithRGBA(0, 200, 0, c.alpha)));
        ASSERT_TRUE(planetests::shown(plane));
        GrafonPlaneDisplayer* displayer = plane->displayer();
        EXPECT_EQ(displayer->parent().get(), f.h.chart->planesHolder(c.transparent).get());
        EXPECT_EQ(displayer->m_isZTransparent, c.transparent);
        std::vector<drawertest::Draw> draws = f.draw(displayer);
        ASSERT_EQ(draws.size(), c.transparent ? 2u : 1u);
        for (const drawertest::Draw& d : draws) {
            EXPECT_EQ(d.effectKey, GrafonPlaneDisplayer::kEffectKey);
            EXPECT_EQ(d.primitive, NGLPolygonTypeTriangles);
            EXPECT_EQ(d.count, 6u) << "a square: two triangles of the fan";
        }
        if (c.transparent) {
            EXPECT_FALSE(draws[0].depthMask);
            EXPECT_TRUE(draws[0].frontFaceCCW);
            EXPECT_FALSE(draws[1].depthMask);
            EXPECT_FALSE(draws[1].frontFaceCCW);
        } else {
            EXPECT_TRUE(draws[0].depthMask);
            EXPECT_FALSE(draws[0].cullFace);
        }
        // Whatever the path, the state is as it was after the draw.
        f.h.recording->clearDraws();
    }
}

TEST(Planes, APlaneHangingUnderItsHolderIsRebuiltOnlyAfterDetach)
{
    PlaneChart f;
    NSmartPtr<GrafonPlane> plane = f.add(GrafonPlane::planeParallelToXY(50, NColor::colorWithRGBA(0, 0, 255, 255)));
    NSmartPtr<NGLModel> first = plane->displayer()->model();
    plane->m_d = -20;
    plane->layout();
    f.h.frame();
    EXPECT_EQ(plane->displayer()->model().get(), first.get());
    f.system->detachPlanes();
    f.h.frame();
    EXPECT_EQ(plane->displayer()->parent().get(), nullptr);
    f.system->layoutPlanes();
    f.h.frame();
    ASSERT_NE(plane->displayer()->model().get(), first.get());
    EXPECT_FLOAT_EQ(plane->displayer()->model()->vertices()[2], 20.0f);
}

// Axes of different scales: the vertex normal is that of the polygon in
// the scene (perpendicular to its edges), not the plane's (a, b, c).
TEST(Planes, ThePolygonNormalIsTheSceneNormalOnAxesOfDifferentScales)
{
    PlaneChart f;
    f.h.axis(1 * 2)->m_max = 1; // Y: 0..1 over 100 units
    NSmartPtr<GrafonPlane> plane = f.add(GrafonPlane::plane(1, 1, 1, -1.5, NColor::colorWithRGBA(0, 0, 255, 255)));
    // x + y + z = 1.5 with y in 0..1 and x, z in 0..100 is a triangle.
    ASSERT_TRUE(planetests::shown(plane));
    NGLModel* model = plane->displayer()->model();
    const float* v = model->vertices();
    const uint32_t n = model->vertexCount();
    ASSERT_GE(n, 3u);
    for (uint32_t i = 0; i < n; ++i) {
        const planetests::V3 p{v[i * 10], v[i * 10 + 1], v[i * 10 + 2]};
        const planetests::V3 q{v[((i + 1) % n) * 10], v[((i + 1) % n) * 10 + 1], v[((i + 1) % n) * 10 + 2]};
        const planetests::V3 normal{v[i * 10 + 3], v[i * 10 + 4], v[i * 10 + 5]};
        const planetests::V3 edge = planetests::sub(q, p);
        EXPECT_NEAR(planetests::dot(normal, edge) / std::sqrt(planetests::dot(edge, edge)), 0, 1e-5) << i;
        EXPECT_NEAR(planetests::dot(normal, normal), 1, 1e-5);
        // The side (a, b, c) points to: growing x, y and z.
        EXPECT_GT(normal.y, 0);
    }
    // Counter-clockwise about the normal.
    const planetests::V3 p0{v[0], v[1], v[2]}, p1{v[10], v[11], v[12]}, p2{v[20], v[21], v[22]};
    const planetests::V3 normal{v[3], v[4], v[5]};
    EXPECT_GT(planetests::dot(planetests::cross(planetests::sub(p1, p0), planetests::sub(p2, p0)), normal), 0);
}

// Random planes and boxes on random (some flipped) axis maps: the fan's
// vertices lie on the plane and turn one way round, and its area is that of
// a Python clipping of a large square in the plane by the box.
TEST(Planes, TheFanIsTheConvexCrossSectionOfTheBox)
{
    std::ifstream cases(GRAFON_PLANE_CLIP_CASES);
    ASSERT_TRUE(cases.good());
    std::istringstream expected(
        testsupport::runPython(testsupport::readFile(GRAFON_PLANE_CLIP_SCRIPT), GRAFON_PLANE_CLIP_CASES "\n"));
    std::string line;
    int checked = 0;
    while (std::getline(cases, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double c[16];
        for (double& value : c)
            fields >> value;
        double pythonArea = -1;
        expected >> pythonArea;
        SCOPED_TRACE(line);
        NSmartPtr<GrafonPlane> plane = GrafonPlane::plane(c[0], c[1], c[2], c[3], nullptr);
        const double lo[3] = {c[4], c[6], c[8]};
        const double hi[3] = {c[5], c[7], c[9]};
        const double* k = c + 10;
        const double* o = c + 13;
        GrafonPlanePoint normal;
        const std::vector<GrafonPlanePoint> polygon = plane->polygonInBox(
            lo, hi, 1e-9,
            [&](const GrafonPlanePoint& p) {
                return GrafonPlanePoint{o[0] + k[0] * p.x, o[1] + k[1] * p.y, o[2] + k[2] * p.z};
            },
            normal);
        ASSERT_GE(polygon.size(), 3u);
        // The plane in the scene: (a/k) . (s - o) + d = 0.
        const planetests::V3 n{c[0] / k[0], c[1] / k[1], c[2] / k[2]};
        const double e = c[3] - (c[0] * o[0] / k[0] + c[1] * o[1] / k[1] + c[2] * o[2] / k[2]);
        const double length = std::sqrt(planetests::dot(n, n));
        double area = 0;
        const planetests::V3 nu = planetests::of(normal);
        for (size_t i = 0; i < polygon.size(); ++i) {
            const planetests::V3 p = planetests::of(polygon[i]);
            EXPECT_NEAR((planetests::dot(n, p) + e) / length, 0, 1e-4) << "vertex " << i;
            const planetests::V3 q = planetests::of(polygon[(i + 1) % polygon.size()]);
            const planetests::V3 r = planetests::of(polygon[(i + 2) % polygon.size()]);
            EXPECT_GT(planetests::dot(planetests::cross(planetests::sub(q, p), planetests::sub(r, q)), nu), 0)
                << "turn at vertex " << (i + 1) % polygon.size();
            if (i >= 1 && i + 1 < polygon.size())
                area += planetests::dot(planetests::cross(planetests::sub(p, planetests::of(polygon[0])),
                                                          planetests::sub(q, planetests::of(polygon[0]))),
                                        nu)
                    / 2;
        }
        EXPECT_NEAR(area, pythonArea, 1e-6 * std::max(1.0, pythonArea));
        // The normal faces the side (a, b, c) points to in the scene.
        EXPECT_GT(planetests::dot(nu, n), 0);
        ++checked;
    }
    EXPECT_EQ(checked, 240);
}

TEST(Planes, AxesPlaneDictionaryWritesTheColourOnlyWhenSet)
{
    NSmartPtr<GrafonAxesPlane> plane = GrafonAxesPlane::axesPlane(nullptr);
    plane->m_width = 0.25f;
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    plane->serializeToDict(dict);
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_TRUE(dict->objectForKey<NNumber>(testsupport::str("visible")));
    EXPECT_FLOAT_EQ(dict->objectForKey<NNumber>(testsupport::str("width"))->floatValue(), 0.25f);

    plane->setColor(NColor::colorWithRGBA(1, 2, 3, 4));
    dict = NMutableDictionary::mutableDictionary();
    plane->serializeToDict(dict);
    EXPECT_EQ(dict->objectForKey<NNumber>(testsupport::str("color"))->uintValue(), 0x04030201u);
    NSmartPtr<GrafonAxesPlane> copy = GrafonAxesPlane::axesPlane(nullptr);
    copy->deserializeFromDict(dict);
    ASSERT_TRUE(copy->color());
    EXPECT_EQ(copy->color()->rgba(), 0x04030201u);
    EXPECT_FLOAT_EQ(copy->m_width, 0.25f);
}

// The chart's data update takes the planes off their holders, and its
// layout clips them anew against the new ranges.
TEST(Planes, TheChartsDataUpdateClipsThePlanesAnew)
{
    PlaneChart f;
    f.h.chart->setFrame(NRect{{0, 0}, {400, 300}});
    NSmartPtr<GrafonPlane> plane = f.add(GrafonPlane::planeParallelToXY(0, NColor::colorWithRGBA(0, 0, 255, 255)));
    ASSERT_TRUE(planetests::shown(plane));
    NSmartPtr<NGLModel> first = plane->displayer()->model();
    f.h.chart->updateData();
    f.h.frame();
    ASSERT_TRUE(planetests::shown(plane));
    EXPECT_NE(plane->displayer()->model().get(), first.get());
}
