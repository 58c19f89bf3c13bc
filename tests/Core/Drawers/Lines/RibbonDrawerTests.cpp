// The ribbon drawer on the recording back end: the face models and outline
// strips it posts, read back vertex by vertex and checked against positions
// computed here from the harness' axes (every axis maps a value to itself),
// against the winding of the triangles themselves, and against the line
// drawer given the same data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonCartesianSystem.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonRibbonDrawer.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "LineDrawerSupport.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLModelKey.h"
#include "NNumber.h"
#include "NWGradientBrush.h"

namespace ribbondrawertests {

using drawertest::DrawerHarness;

// Floats per face vertex: new position, new normal, old normal and old position of three each,
// then new and old colour of four each, 4 * 3 + 2 * 4 = 20. The offsets in Face must change
// together with this.
constexpr uint32_t kFace = 20;
// Floats per outline vertex. Edge reads the new position at 0, the old position at 4 and the new
// colour at 7; the floats at 3 and from 11 on are carried along but not looked at here.
constexpr uint32_t kOutline = 15;

struct Vec {
    float x = 0, y = 0, z = 0;
};

// One face vertex of the 20-float layout.
struct Face {
    float f[kFace];
    Vec position() const { return {f[0], f[1], f[2]}; }
    Vec normal() const { return {f[3], f[4], f[5]}; }
    Vec oldNormal() const { return {f[6], f[7], f[8]}; }
    Vec oldPosition() const { return {f[9], f[10], f[11]}; }
    NVector color() const { return NVector(f[12], f[13], f[14], f[15]); }
    NVector oldColor() const { return NVector(f[16], f[17], f[18], f[19]); }
};

// One outline vertex of the 15-float layout.
struct Edge {
    float f[kOutline];
    Vec position() const { return {f[0], f[1], f[2]}; }
    Vec oldPosition() const { return {f[4], f[5], f[6]}; }
    NVector color() const { return NVector(f[7], f[8], f[9], f[10]); }
};

using RibbonPoint = linetest::LinePoint;

// Has to stand before the class, whose base takes the class name as a template argument; the
// matching definition follows the class.
N_DECLARE_CLASSNAME(ThicknessRibbonDrawer);

// Shows the outline thicknesses the drawer posted.
class ThicknessRibbonDrawer
    : public NInherits<ThicknessRibbonDrawer, GrafonRibbonDrawer, ThicknessRibbonDrawer_className> {
public:
    // Reads the base drawer's own array in order, so entry i belongs to outline i. A drawer
    // without the array gives an empty list, as an empty array does.
    std::vector<float> thicknesses() const
    {
        std::vector<float> out;
        for (uint64_t i = 0; m_borderThicknesses && i < m_borderThicknesses->count(); ++i)
            out.push_back(NQueryClass<NNumber>(m_borderThicknesses->objectAtIndexNR(i))->floatValue());
        return out;
    }
};

N_DEFINE_CLASSNAME(ThicknessRibbonDrawer);

// A chart with one ribbon drawer that all its series share. Tests add series, change settings,
// call run and then read what was posted. The drawer is declared after the harness and is
// therefore released before it.
struct Ribbon {
    DrawerHarness h;
    NSmartPtr<GrafonRibbonDrawer> drawer;

    // Cells of length 1 on all six axes give round expected numbers: with the fill ratio left
    // alone, a ribbon reaches 1 * 0.7 / 2 = 0.35 to either side of its z.
    Ribbon()
    {
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.setCellLength(kind, 1);
            h.axis(kind)->m_cellCount = 100;
        }
        h.chart->setDrawIn3D(true);
    }
    // Without a brush the series leaves colouring to its points: a red of 0 or more is the point's
    // own brush, a negative one none. The points are given as present, x, y, z and red.
    NSmartPtr<GrafonRibbonSeries> series(const std::vector<RibbonPoint>& points, NWBrush* brush = nullptr)
    {
        NSmartPtr<GrafonRibbonSeries> one = GrafonRibbonSeries::ribbonSeries();
        one->setBrush(brush);
        h.chart->addSeries(one);
        linetest::setLinePoints(one, points);
        // The first series makes the drawer and later ones join it, in drawing order. A drawer put
        // into the fixture beforehand is kept, which is how the rudiment test gets its own class
        // in.
        if (!drawer)
            drawer = h.drawerFor<GrafonRibbonDrawer>(one);
        else
            drawer->addSeries(one);
        return one;
    }
    // Models and outlines are to be read after this. A second call after a change of the points
    // gives models whose old places are those of the call before.
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
    std::vector<NGLModel*> outlines() const { return linetest::borderModels(drawer); }
};

// Copies the vertices out of the model, so the result still holds the earlier picture after
// another run. It checks the layout with EXPECT because a function that returns a value cannot use
// gtest's ASSERT.
std::vector<Face> faces(GrafonModel* model)
{
    std::vector<Face> out;
    EXPECT_EQ(model->settings().vertexComponents, kFace);
    // Stops before an incomplete vertex at the end, so that the copy below stays within the floats
    // the model counts.
    for (uint32_t at = 0; at + kFace <= model->vertexFloatCount(); at += kFace) {
        Face v;
        std::memcpy(v.f, model->vertices() + at, sizeof v.f);
        out.push_back(v);
    }
    return out;
}

// The points of a closed outline strip: the strip builder starts with the
// last point twice and ends with the last, first and second twice each.
std::vector<Edge> outlinePoints(NGLModel* model)
{
    std::vector<Edge> out;
    EXPECT_EQ(model->settings().vertexComponents, kOutline);
    // A closed strip of n points holds 2 + 2n + 4 vertices, so n is (written - 6) / 2: 18 vertices
    // are 6 points.
    const uint32_t written = model->vertexFloatCount() / kOutline;
    // Fewer than 10 vertices cannot hold two points. Returning here also keeps the unsigned
    // subtraction below from wrapping round for a strip of fewer than 6.
    if (written < 10)
        return out;
    for (uint32_t m = 0; m < (written - 6) / 2; ++m) {
        Edge e;
        // Steps over the leading pair and takes the first vertex of each following pair: points 0,
        // 1 and 2 come from vertices 2, 4 and 6.
        std::memcpy(e.f, model->vertices() + size_t(2 * m + 2) * kOutline, sizeof e.f);
        out.push_back(e);
    }
    return out;
}

void expectVec(const Vec& got, float x, float y, float z, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, x, tolerance) << what;
    EXPECT_NEAR(got.y, y, tolerance) << what;
    EXPECT_NEAR(got.z, z, tolerance) << what;
}

// The direction of the segment turned a quarter counter-clockwise, so a segment running towards
// larger x has a normal pointing up. From (0, 1) to (1, 3) it is (-2, 1) / sqrt(5), about (-0.447,
// 0.894). The two points must differ, since the length is divided by; tests of segments without
// length write their normal out instead.
Vec unitNormal(float x0, float y0, float x1, float y1)
{
    const float nx = y0 - y1, ny = x1 - x0;
    const float length = std::sqrt(nx * nx + ny * ny);
    return {nx / length, ny / length, 0};
}

// The unit normal a triangle's winding gives (counter-clockwise front).
Vec windingNormal(const Vec& a, const Vec& b, const Vec& c)
{
    const Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    // The cross product of the edges a-b and a-c. Swapping two corners turns its sign round, which
    // is how a wrongly wound triangle shows up against its vertices' normals.
    Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / length, n.y / length, n.z / length};
}

// Pins down the vertex order the other tests index by. A segment takes 8 vertices, four for the
// front face and four for the back, and the first two of each four lie at its current (later) end,
// the other two at its last (earlier) end.
TEST(RibbonDrawerGeometry, ThreePointsMakeTwoSegmentsWhoseWindingMatchesTheirNormalsAndAClosedOutline)
{
    Ribbon f;
    // The same numbers as the series below is given, kept apart so that the expected corners can
    // be computed by index.
    const float xs[3] = {0, 1, 3}, ys[3] = {1, 3, 2}, z = 4;
    NSmartPtr<GrafonRibbonSeries> one =
        f.series({{true, 0, 1, 4}, {true, 1, 3, 4}, {true, 3, 2, 4}}, drawertest::solidBrush(255, 0, 0));
    one->setBorderBrush(drawertest::solidBrush(0, 0, 255));
    one->setBorderThickness(2);
    f.run();

    std::vector<GrafonModel*> models = f.models();
    ASSERT_EQ(models.size(), 1u);
    // Two segments of 8 vertices, and for each of them 4 triangles, two per face: 2 * 4 * 3 = 24
    // indices.
    EXPECT_EQ(models[0]->vertexFloatCount(), 16u * kFace);
    ASSERT_EQ(models[0]->indexCount(), 24u);
    EXPECT_EQ(models[0]->preferredEffectKey(), GrafonRibbonDrawer::kLitEffectKey);
    const std::vector<Face> v = faces(models[0]);
    // The half depth: a z cell of 1 times the fill ratio of 0.7, halved. The ribbon thus lies
    // between z 3.65 and 4.35.
    const float a = 0.35f;
    for (int s = 0; s < 2; ++s) {
        const std::string what = "segment " + std::to_string(s);
        const Face* seg = &v[size_t(8 * s)];
        const Vec n = unitNormal(xs[s], ys[s], xs[s + 1], ys[s + 1]);
        for (int side = 0; side < 2; ++side) {
            // Both faces have the same four corners; the back one differs in its negated normals
            // and in the winding checked further down.
            const float sign = side == 0 ? 1.0f : -1.0f;
            const Face* q = seg + 4 * side;
            expectVec(q[0].position(), xs[s + 1], ys[s + 1], z - a, what);
            expectVec(q[1].position(), xs[s + 1], ys[s + 1], z + a, what);
            expectVec(q[2].position(), xs[s], ys[s], z - a, what);
            expectVec(q[3].position(), xs[s], ys[s], z + a, what);
            for (int k = 0; k < 4; ++k) {
                expectVec(q[k].normal(), sign * n.x, sign * n.y, 0, what + " normal");
                drawertest::expectVector(q[k].color(), 1, 0, 0, what.c_str());
                EXPECT_EQ(q[k].color().w, 1.0f) << what;
            }
        }
    }
    // Every triangle turns its front (counter-clockwise) to the side its
    // vertices' normal points to: the front face upwards, the back face down.
    const uint32_t* indices = models[0]->indices();
    // Goes through the index list rather than the vertices, because the winding is settled by the
    // order of the indices. The tolerance is wider here, as the normal is worked out anew from
    // rounded positions.
    for (uint32_t k = 0; k < 24; k += 3) {
        const Vec w =
            windingNormal(v[indices[k]].position(), v[indices[k + 1]].position(), v[indices[k + 2]].position());
        for (uint32_t c = 0; c < 3; ++c)
            expectVec(v[indices[k + c]].normal(), w.x, w.y, w.z, "triangle " + std::to_string(k / 3), 1e-4f);
    }

    // The outline: points 0, 1, 2 along z - a, then 2, 1, 0 along z + a.
    std::vector<NGLModel*> outlines = f.outlines();
    ASSERT_EQ(outlines.size(), 1u);
    const std::vector<Edge> e = outlinePoints(outlines[0]);
    ASSERT_EQ(e.size(), 6u);
    // The way round the ribbon: out along one long edge and back along the other. The point at the
    // far end therefore comes twice in a row, once at each depth.
    const int order[6] = {0, 1, 2, 2, 1, 0};
    for (int k = 0; k < 6; ++k) {
        const std::string what = "outline " + std::to_string(k);
        expectVec(e[size_t(k)].position(), xs[order[k]], ys[order[k]], k < 3 ? z - a : z + a, what);
        drawertest::expectVector(e[size_t(k)].color(), 0, 0, 1, what.c_str());
    }
    // Effect 25 for the outlines (posted when the drawer was made), in
    // triangle strips, one thickness per outline.
    EXPECT_EQ(f.drawer->borderPrimitiveTypeNonatomic(), 6);
    std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
    // One draw with the outline effect is enough; the faces are drawn with another key and may
    // come before or after it.
    bool outlineDrawn = false;
    for (const drawertest::Draw& d : draws)
        outlineDrawn = outlineDrawn || d.effectKey == GrafonRibbonDrawer::kOutlineEffectKey;
    EXPECT_TRUE(outlineDrawn);
}

TEST(RibbonDrawerGeometry, HalfDepthIsTheZCellStepTimesFillRatioHalved)
{
    // The expected half depth is cell * fillRatio / 2: 1 * 0.7 / 2 = 0.35, 2 * 0.5 / 2 = 0.5 and
    // 0.5 * 1 / 2 = 0.25. The last two cases tell the cell's share from the ratio's.
    struct Case {
        float fillRatio;
        double cell;
        float halfDepth;
    };
    for (const Case& c : {Case{0.7f, 1, 0.35f}, Case{0.5f, 2, 0.5f}, Case{1.0f, 0.5, 0.25f}}) {
        SCOPED_TRACE(c.fillRatio);
        Ribbon f;
        // Axis kind 4 gives the depth its cell step, in place of the fixture's 1. Both this and
        // the ratio must be set before run, where the vertices are computed.
        f.h.setCellLength(4, c.cell);
        f.h.chart->seriesSettings<GrafonRibbonSeriesSettings>()->fillRatio = c.fillRatio;
        f.series({{true, 0, 1, 2}, {true, 1, 2, 2}}, drawertest::solidBrush(255, 0, 0));
        f.run();
        std::vector<GrafonModel*> models = f.models();
        ASSERT_EQ(models.size(), 1u);
        const std::vector<Face> v = faces(models[0]);
        ASSERT_EQ(v.size(), 8u);
        // The points lie at z 2, and the first two vertices are the two depths of the segment's
        // current end.
        EXPECT_NEAR(v[0].position().z, 2 - c.halfDepth, 1e-5);
        EXPECT_NEAR(v[1].position().z, 2 + c.halfDepth, 1e-5);
        // A new point's old half depth is the new one.
        EXPECT_NEAR(v[1].oldPosition().z, 2 + c.halfDepth, 1e-5);
    }
}

TEST(RibbonDrawerGeometry, FacesTakeTheFlatEffectAtShadingModelZeroAndTheLitOneOtherwise)
{
    for (int32_t shading : {0, 1, 2}) {
        SCOPED_TRACE(shading);
        Ribbon f;
        f.h.chart->setShadingModel(shading);
        f.series({{true, 0, 1}, {true, 1, 2}}, drawertest::solidBrush(255, 0, 0));
        f.run();
        std::vector<GrafonModel*> models = f.models();
        ASSERT_EQ(models.size(), 1u);
        // Shading models 1 and 2 share the lit effect, 0 alone takes the flat one. The key is
        // checked on the posted model and again on the draw, so that a key lost between the two is
        // noticed.
        const int32_t want = shading == 0 ? GrafonRibbonDrawer::kFlatEffectKey : GrafonRibbonDrawer::kLitEffectKey;
        EXPECT_EQ(models[0]->preferredEffectKey(), want);
        std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].effectKey, want);
    }
}

TEST(RibbonDrawerGaps, MissingPointsAreBridgedInTheNoDataColourAndPointsWithoutBrushMakeNoFace)
{
    // Each segment: the point at its current end and the one at its last
    // end, and whether each end takes the no-data colour.
    struct Segment {
        // Indices into the case's points. Where points in between are missing the two are not
        // neighbours, as in 3 and 1.
        int current, last;
        bool currentNoData, lastNoData;
    };
    struct Case {
        const char* name;
        std::vector<RibbonPoint> points;
        std::vector<Segment> segments;
        std::vector<int> outline; // the points along z - a
    };
    // With point 2 missing, point 1 is the last one before the gap: it takes the no-data colour in
    // the segment that ends there and in the bridge that starts there, while point 3 keeps its
    // own. A point without a brush is not a gap: the two segments touching it get no face, yet the
    // outline still runs through it. Missing points at the front have nothing to bridge from and
    // leave no trace.
    const std::vector<Case> cases = {
        {"point 2 missing",
         {{true, 0, 1, 0, 10}, {true, 1, 2, 0, 20}, {false}, {true, 3, 4, 0, 40}},
         {{1, 0, true, false}, {3, 1, false, true}},
         {0, 1, 3}},
        {"point 1 without a brush",
         {{true, 0, 1, 0, 10}, {true, 1, 2, 0, -1}, {true, 2, 3, 0, 30}, {true, 3, 1, 0, 40}},
         {{3, 2, false, false}},
         {0, 1, 2, 3}},
        {"leading missing points",
         {{false}, {false}, {true, 2, 1, 0, 30}, {true, 3, 2, 0, 40}},
         {{3, 2, false, false}},
         {2, 3}},
        {"one point", {{true, 0, 1, 0, 10}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ribbon f;
        // No series brush, so a red of -1 leaves its point without any brush to fall back on.
        NSmartPtr<GrafonRibbonSeries> one = f.series(c.points);
        one->setNoDataColor(NColor::colorWithRGBA(0, 255, 0, 255));
        f.run();
        std::vector<GrafonModel*> models = f.models();
        // Without a segment there is no model at all, not an empty one, so the faces must not be
        // read in that case.
        ASSERT_EQ(models.size(), c.segments.empty() ? 0u : 1u);
        const std::vector<Face> v = c.segments.empty() ? std::vector<Face>() : faces(models[0]);
        ASSERT_EQ(v.size(), 8 * c.segments.size());
        for (size_t s = 0; s < c.segments.size(); ++s) {
            const Segment& seg = c.segments[s];
            for (int k = 0; k < 8; ++k) {
                // Vertices 0, 1, 4 and 5 are at the current end, 2, 3, 6 and 7 at the last end.
                const bool atCurrent = k % 4 < 2;
                const RibbonPoint& p = c.points[size_t(atCurrent ? seg.current : seg.last)];
                const std::string what = "segment " + std::to_string(s) + " vertex " + std::to_string(k);
                const Face& q = v[8 * s + size_t(k)];
                EXPECT_NEAR(q.position().x, p.x, 1e-5) << what;
                EXPECT_NEAR(q.position().y, p.y, 1e-5) << what;
                // Green can come from the no-data colour alone, since the points' own brushes are
                // shades of red: a red of 20 reads as 20 / 255.
                if (atCurrent ? seg.currentNoData : seg.lastNoData)
                    linetest::expectColor(q.color(), 0, 1, 0, 1, what.c_str());
                else
                    linetest::expectColor(q.color(), float(p.red) / 255, 0, 0, 1, what.c_str());
            }
        }
        std::vector<NGLModel*> outlines = f.outlines();
        ASSERT_EQ(outlines.size(), c.outline.empty() ? 0u : 1u);
        if (c.outline.empty())
            continue;
        const std::vector<Edge> e = outlinePoints(outlines[0]);
        // Each outlined point appears once on the way out and once on the way back.
        ASSERT_EQ(e.size(), 2 * c.outline.size());
        for (size_t k = 0; k < c.outline.size(); ++k) {
            // The two ways mirror each other, so the k-th point is also the k-th from the end. For
            // the outline 0, 1, 3 the entries 0 and 5 are point 0, and 2 and 3 are point 3.
            EXPECT_NEAR(e[k].position().x, c.points[size_t(c.outline[k])].x, 1e-5) << k;
            EXPECT_NEAR(e[e.size() - 1 - k].position().x, c.points[size_t(c.outline[k])].x, 1e-5) << k;
        }
    }
}

TEST(RibbonDrawerStacking, NegativeValuesStandWhereTheLineDrawerPutsThem)
{
    struct Case {
        double first, second, expectedSecond;
    };
    // Values stack on those of their own sign: 2 on 1 stands at 3 and -2 on -1 at -3, while -2
    // after 1 and 2 after -1 start from zero and stand at their own value.
    for (const Case& c : std::vector<Case>{{1, -2, -2}, {1, 2, 3}, {-1, -2, -3}, {-1, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        Ribbon f;
        // Type 1 is what makes the second series stand on the first here; it must be set before
        // the update that computes the positions.
        f.h.chart->cartesianSystem()->setValueAxesType(1);
        f.series({{true, 0, c.first}, {true, 1, c.first}}, drawertest::solidBrush(255, 0, 0));
        f.series({{true, 0, c.second}, {true, 1, c.second}}, drawertest::solidBrush(0, 255, 0));
        f.run();
        std::vector<GrafonModel*> models = f.models();
        ASSERT_EQ(models.size(), 1u);
        const std::vector<Face> v = faces(models[0]);
        // Both series go into one model, 8 vertices each in the order they were added, so the
        // second one starts at vertex 8.
        ASSERT_EQ(v.size(), 16u);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(v[size_t(k)].position().y, c.first, 1e-5) << k;
            EXPECT_NEAR(v[size_t(8 + k)].position().y, c.expectedSecond, 1e-5) << k;
        }

        // The line drawer, given the same data, agrees.
        DrawerHarness line;
        // A second chart of its own, set to the same kind of value axes, so that the ribbons'
        // chart has no part in the result it is compared with.
        line.setCellLength(0, 1);
        line.chart->cartesianSystem()->setValueAxesType(1);
        NSmartPtr<GrafonLineSeries> a = linetest::addLine(line, {{true, 0, c.first}, {true, 1, c.first}});
        NSmartPtr<GrafonLineSeries> b = linetest::addLine(line, {{true, 0, c.second}, {true, 1, c.second}});
        NSmartPtr<linetest::CountingLineDrawer> lines = line.drawerFor<linetest::CountingLineDrawer>(a);
        lines->addSeries(b);
        line.update();
        line.frame();
        // The line drawer posts a model per series, so the second line is model 1, with one vertex
        // for each of its two points.
        const std::vector<linetest::Vertex> second = linetest::modelVertices(lines, 1);
        ASSERT_EQ(second.size(), 2u);
        // Vertex 8 is the second ribbon's current end, the line's vertex 0 its first point. They
        // can be compared because the series has the same value at both points.
        EXPECT_NEAR(second[0].newPosition().y, v[8].position().y, 1e-5);
    }
}

// On their first update the ribbons start from the zero line, the series of index s lifted by
// 0.0005 * s: 0, 0.0005 and 0.001. All 8 vertices of a ribbon share its lift.
TEST(RibbonDrawerStacking, NewRibbonsGrowingFromTheZeroLineAreHalfAThousandthApart)
{
    Ribbon f;
    f.series({{true, 0, 1}, {true, 1, 2}}, drawertest::solidBrush(255, 0, 0));
    f.series({{true, 0, 3}, {true, 1, 4}}, drawertest::solidBrush(0, 255, 0));
    f.series({{true, 0, 5}, {true, 1, 6}}, drawertest::solidBrush(0, 0, 255));
    f.run();
    std::vector<GrafonModel*> models = f.models();
    ASSERT_EQ(models.size(), 1u);
    const std::vector<Face> v = faces(models[0]);
    ASSERT_EQ(v.size(), 24u);
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(v[size_t(8 * s + k)].oldPosition().y, 0.0005f * float(s), 1e-7) << s << " " << k;
    EXPECT_NEAR(v[8].oldPosition().y - v[0].oldPosition().y, 0.0005f, 1e-7);

    // Once drawn, the old place is the last update's: no shift.
    f.run();
    // The vertices of the first run were copied out, so its new positions can still be compared
    // with the old ones of this run.
    const std::vector<Face> again = faces(f.models()[0]);
    for (int s = 0; s < 3; ++s)
        EXPECT_NEAR(again[size_t(8 * s)].oldPosition().y, v[size_t(8 * s)].position().y, 1e-6) << s;
}

// The normal two smoothed neighbours share: their sum brought back to length 1. Opposite normals
// add up to nothing and have no such average, so this must not be called for them; the test of
// cancelling normals names each segment's own instead.
Vec averaged(const Vec& a, const Vec& b)
{
    const Vec sum{a.x + b.x, a.y + b.y, a.z + b.z};
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    return {sum.x / length, sum.y / length, sum.z / length};
}

// The new normal at each vertex of segment s as its front face has it,
// the back face holding the same negated.
void expectSegmentNormals(const std::vector<Face>& v, size_t s, const Vec& atCurrent, const Vec& atLast,
                          const std::string& what)
{
    // The first four vertices are the front face, the last four the back; within each, the first
    // two belong to the current end.
    for (int k = 0; k < 8; ++k) {
        const Vec& want = k % 4 < 2 ? atCurrent : atLast;
        const float sign = k < 4 ? 1.0f : -1.0f;
        expectVec(v[8 * s + size_t(k)].normal(), sign * want.x, sign * want.y, sign * want.z,
                  what + " segment " + std::to_string(s) + " vertex " + std::to_string(k), 1e-5f);
    }
}

TEST(RibbonDrawerNormals, ASmoothedSeriesSharesAveragedNormalsAtItsJointsAndARawOneStaysFlat)
{
    // A slope, a level stretch and a steeper slope, so that the three normals differ and a normal
    // taken from the wrong segment is noticed.
    const float xs[4] = {0, 1, 2, 3}, ys[4] = {0, 1, 1, 3};
    Vec n[3];
    for (int s = 0; s < 3; ++s)
        n[s] = unitNormal(xs[s], ys[s], xs[s + 1], ys[s + 1]);
    for (bool smoothed : {true, false}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "raw");
        Ribbon f;
        NSmartPtr<GrafonRibbonSeries> one =
            f.series({{true, 0, 0}, {true, 1, 1}, {true, 2, 1}, {true, 3, 3}}, drawertest::solidBrush(255, 0, 0));
        // The expected normals are computed from the points as given, so the test relies on this
        // smoother leaving the directions of the segments as they are.
        if (smoothed)
            one->setDataSmoother(NNew<linetest::RecordingSmoother>());
        f.run();
        const std::vector<Face> v = faces(f.models()[0]);
        ASSERT_EQ(v.size(), 24u);
        // Each joint has two values: the one at the end of the segment before it and the one at
        // the start of the segment after it. Smoothed they are equal, here about (-0.383, 0.924)
        // at joint 1 from (-0.707, 0.707) and (0, 1); raw, each side keeps its own segment's.
        const Vec joint1 = smoothed ? averaged(n[0], n[1]) : n[0];
        const Vec joint1After = smoothed ? joint1 : n[1];
        const Vec joint2 = smoothed ? averaged(n[1], n[2]) : n[1];
        const Vec joint2After = smoothed ? joint2 : n[2];
        // The first segment's start and the last one's end have no neighbour and keep their
        // segment's normal in both cases.
        expectSegmentNormals(v, 0, joint1, n[0], "new");
        expectSegmentNormals(v, 1, joint2, joint1After, "new");
        expectSegmentNormals(v, 2, n[2], joint2After, "new");
        // The old line lies flat on the zero line: its normals point up.
        for (size_t k = 0; k < v.size(); ++k)
            expectVec(v[k].oldNormal(), 0, k % 8 < 4 ? 1.0f : -1.0f, 0, "old " + std::to_string(k));
    }
}

TEST(RibbonDrawerNormals, ASegmentWithoutLengthPointsUpAndCancellingNormalsStayEachSegmentsOwn)
{
    const Vec up{0, 1, 0}, down{0, -1, 0};
    // Serves both (0, 0) to (1, 1) and the same climb elsewhere, as the normal depends on the
    // direction alone.
    const Vec slope = unitNormal(0, 0, 1, 1);
    struct Case {
        const char* name;
        std::vector<RibbonPoint> points;
        bool smoothed;
        // Per segment: the normal at its current end, then at its last end.
        std::vector<std::pair<Vec, Vec>> normals;
    };
    // A segment without length has no direction and counts as pointing up, also when it is
    // averaged with a neighbour. Going there and back gives up and down, whose sum is zero, so
    // each segment keeps its own.
    const std::vector<Case> cases = {
        {"two points in one place", {{true, 1, 2}, {true, 1, 2}}, false, {{up, up}}},
        {"there and back again", {{true, 0, 1}, {true, 1, 1}, {true, 0, 1}}, true, {{up, up}, {down, down}}},
        {"a slope, then no length",
         {{true, 0, 0}, {true, 1, 1}, {true, 1, 1}},
         true,
         {{averaged(slope, up), slope}, {up, averaged(slope, up)}}},
        // Point 2 has no brush: segments 0-1 and 3-4 do not meet, so
        // neither shares its normal with the other.
        {"segments apart",
         {{true, 0, 0, 0, 10}, {true, 1, 1, 0, 10}, {true, 2, 0, 0, -1}, {true, 3, 1, 0, 10}, {true, 4, 1, 0, 10}},
         true,
         {{slope, slope}, {up, up}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ribbon f;
        // Told by the first point: the cases that give no red need the series brush, or they would
        // have no faces. The last case must do without it, since the series brush would give point
        // 2 a colour and close the gap the case is about.
        const bool ownBrushes = c.points.front().red >= 0;
        NSmartPtr<GrafonRibbonSeries> one =
            f.series(c.points, ownBrushes ? nullptr : drawertest::solidBrush(255, 0, 0).get());
        if (c.smoothed)
            one->setDataSmoother(NNew<linetest::RecordingSmoother>());
        f.run();
        const std::vector<Face> v = faces(f.models()[0]);
        ASSERT_EQ(v.size(), 8 * c.normals.size());
        for (size_t s = 0; s < c.normals.size(); ++s)
            expectSegmentNormals(v, s, c.normals[s].first, c.normals[s].second, "");
        // Goes over all 20 floats of each vertex, so that a division by a zero length is also
        // noticed in fields the normals' check does not read.
        for (const Face& q : v)
            for (float value : q.f)
                EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(RibbonDrawerColours, ABlendedOutlineTakesTheAlphaOfItsOwnSeriesBorderBrush)
{
    // Point 0 may have its own half-transparent border brush; point 1 has
    // none and blends the series' border brush (none: black) by its y.
    struct Case {
        const char* name;
        bool ownBrushOnPoint0;
        int seriesAlpha; // -1: no series border brush
        float alpha0, alpha1;
    };
    const float half = 128 / 255.0f;
    // The first two cases hold a half-transparent point brush against an opaque neighbour: point 1
    // must come out at alpha 1 and not take over point 0's 128 / 255, about 0.502. The last two
    // show the series brush's alpha, or the opaque black in its place, reaching both points.
    for (const Case& c : {Case{"own brush, then an opaque series brush", true, 255, half, 1},
                          Case{"own brush, then no series brush", true, -1, half, 1},
                          Case{"a half-transparent series brush", false, 128, half, half},
                          Case{"no border brush at all", false, -1, 1, 1}}) {
        SCOPED_TRACE(c.name);
        Ribbon f;
        NSmartPtr<GrafonRibbonSeries> one =
            f.series({{true, 0, 0.5}, {true, 1, 0.5}}, drawertest::solidBrush(255, 0, 0));
        if (c.seriesAlpha >= 0)
            one->setBorderBrush(drawertest::solidBrush(0, 0, 255, uint8_t(c.seriesAlpha)));
        if (c.ownBrushOnPoint0)
            drawertest::pointOf(one, 0)->state(0)->setBorderBrush(drawertest::solidBrush(0, 255, 0, 128));
        one->setBorderThickness(1);
        f.run();
        const std::vector<Edge> e = outlinePoints(f.outlines()[0]);
        ASSERT_EQ(e.size(), 4u);
        // The outline goes through points 0, 1, 1, 0, so entries 0 and 3 are point 0 and entries 1
        // and 2 are point 1.
        EXPECT_NEAR(e[0].color().w, c.alpha0, 1e-5);
        EXPECT_NEAR(e[3].color().w, c.alpha0, 1e-5);
        EXPECT_NEAR(e[1].color().w, c.alpha1, 1e-5);
        EXPECT_NEAR(e[2].color().w, c.alpha1, 1e-5);
        // Premultiplied: no channel above the alpha.
        for (const Edge& edge : e)
            EXPECT_LE(std::max({edge.color().x, edge.color().y, edge.color().z}), edge.color().w + 1e-6f);
    }
}

TEST(RibbonDrawerTimeIndex, ANegativeTimeIndexReadsTheFirstStates)
{
    Ribbon f;
    // Starts empty because the points added below carry two states each: point k has y 1 + k in
    // the first and 5 + k in the second.
    NSmartPtr<GrafonRibbonSeries> one = f.series({}, drawertest::solidBrush(255, 0, 0));
    for (int k = 0; k < 2; ++k)
        one->addPoint(GrafonPoint::pointWithStates(
            drawertest::objectArray({GrafonPointState::pointState(k, 1 + k), GrafonPointState::pointState(k, 5 + k)})));
    // Three negative times, whole and fractional, one of them further below zero than there are
    // states. The 1 at the end must reach the second states, which shows that the index is taken
    // up at all.
    for (float time : {-0.5f, -1.5f, -3.0f, 1.0f}) {
        SCOPED_TRACE(time);
        f.h.chart->setTimeIndex(time);
        f.h.frame();
        f.run();
        std::vector<GrafonModel*> models = f.models();
        ASSERT_EQ(models.size(), 1u);
        const std::vector<Face> v = faces(models[0]);
        ASSERT_EQ(v.size(), 8u);
        const float first = time < 0 ? 1 : 5;
        // Vertex 0 is at point 1 and vertex 2 at point 0, whose values are one apart in either
        // state.
        EXPECT_NEAR(v[0].position().y, first + 1, 1e-5);
        EXPECT_NEAR(v[2].position().y, first, 1e-5);
    }
}

TEST(RibbonDrawerRudiments, VanishedPointsCollapseOntoTheSeriesEndAfterTheRudimentIndex)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Ribbon f;
        f.h.chart->seriesSettings<GrafonRibbonSeriesSettings>()->isRudimentEnabled = enabled;
        NSmartPtr<ThicknessRibbonDrawer> drawer =
            f.h.chart->getDrawerOfType<ThicknessRibbonDrawer>(false, false, false, 0);
        // Must come before the first series is added, which would otherwise make a plain ribbon
        // drawer whose thicknesses cannot be read.
        f.drawer = drawer;
        NSmartPtr<GrafonRibbonSeries> one =
            f.series({{true, 0, 1}, {true, 1, 2}, {true, 2, 4}}, drawertest::solidBrush(255, 0, 0));
        one->setBorderThickness(3);
        f.run();
        // Drops point 2 and moves point 1 from y 2 to y 3, so that the new end of the series
        // differs from the place where the vanished segment used to start.
        linetest::setLinePoints(one, {{true, 0, 1}, {true, 1, 3}});
        one->setBorderThickness(5);
        f.run();
        // The rudiments' outline keeps the thickness it was drawn with.
        EXPECT_EQ(drawer->thicknesses(), enabled ? std::vector<float>({5, 3}) : std::vector<float>({5}));

        std::vector<GrafonModel*> models = f.models();
        // The live models come first, and the index is where the rudiments begin. With one live
        // model it is 1 whether or not a rudiment follows.
        EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
        EXPECT_EQ(f.drawer->borderRudimentIndexNonatomic(), 1);
        ASSERT_EQ(models.size(), enabled ? 2u : 1u);
        ASSERT_EQ(f.outlines().size(), enabled ? 2u : 1u);
        ASSERT_EQ(f.drawer->borderModelsNonatomic()->count(), models.size());
        if (!enabled)
            continue;
        // The vanished segment 1-2 runs from where it was to the new end (1, 3).
        const std::vector<Face> v = faces(models[1]);
        ASSERT_EQ(v.size(), 8u);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(v[size_t(k)].position().x, 1, 1e-5) << k;
            EXPECT_NEAR(v[size_t(k)].position().y, 3, 1e-5) << k;
            // The old corners are the segment as it was last drawn, from (1, 2) to (2, 4), while
            // the new ones all meet at (1, 3).
            EXPECT_NEAR(v[size_t(k)].oldPosition().x, k % 4 < 2 ? 2 : 1, 1e-5) << k;
            EXPECT_NEAR(v[size_t(k)].oldPosition().y, k % 4 < 2 ? 4 : 2, 1e-5) << k;
        }
        const std::vector<Edge> e = outlinePoints(f.outlines()[1]);
        EXPECT_EQ(e.size(), 4u);
    }
}

TEST(RibbonDrawerRudiments, StreamingKeepsNoCacheAndDrawsNoRudiments)
{
    Ribbon f;
    f.h.chart->setStreamingMode(true);
    NSmartPtr<GrafonRibbonSeries> one =
        f.series({{true, 0, 1}, {true, 1, 2}, {true, 2, 4}}, drawertest::solidBrush(255, 0, 0));
    f.run();
    // One point fewer than before, which without streaming would leave a rudiment behind.
    linetest::setLinePoints(one, {{true, 0, 3}, {true, 1, 5}});
    f.run();
    std::vector<GrafonModel*> models = f.models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(f.outlines().size(), 1u);
    const std::vector<Face> v = faces(models[0]);
    ASSERT_EQ(v.size(), 8u);
    // Nothing to animate from: the old place is the origin, the old
    // colour opaque black.
    for (const Face& q : v) {
        // Both points were drawn in the run before, so an old position other than zero would mean
        // that the drawer had kept something of it.
        EXPECT_EQ(q.oldPosition().x, 0.0f);
        EXPECT_EQ(q.oldPosition().y, 0.0f);
        linetest::expectColor(q.oldColor(), 0, 0, 0, 1, "old colour");
    }
    EXPECT_NEAR(v[0].position().y, 5, 1e-5);
}

TEST(RibbonDrawerModels, FaceModelsAreCutAtWholeSegmentsBelowTheFloatLimit)
{
    // This many vertices of 20 floats make 4294967280 floats, a count that still fits a uint32_t,
    // the type in which the vertices are walked here.
    EXPECT_EQ(GrafonRibbonDrawer::faceVertexLimit(), 214748364u);
    // 481 floats have room for 24 whole vertices, which is three segments of 8. Set before the
    // series is drawn, as the cutting happens when the models are built.
    drawertest::ScopedFloatLimit small(24 * 20 + 1);
    ASSERT_EQ(GrafonRibbonDrawer::faceVertexLimit(), 24u);
    Ribbon f;
    std::vector<RibbonPoint> points;
    for (int k = 0; k < 10; ++k)
        points.push_back({true, double(k), double(k % 3)});
    f.series(points, drawertest::solidBrush(255, 0, 0));
    f.run();
    std::vector<GrafonModel*> models = f.models();
    // 10 points make 9 segments, three to a model: 24 vertices and 3 * 12 = 36 indices each.
    ASSERT_EQ(models.size(), 3u);
    int segment = 0;
    for (GrafonModel* model : models) {
        const std::vector<Face> v = faces(model);
        ASSERT_EQ(v.size(), 24u);
        ASSERT_EQ(model->indexCount(), 36u);
        // Indices start again from 0 in each model; one that went on counting over the whole
        // series would point past the model's own vertices.
        for (uint32_t k = 0; k < model->indexCount(); ++k)
            EXPECT_LT(model->indices()[k], 24u);
        // The segment counter runs on through the models, so one left out or drawn twice at a cut
        // shifts the x values after it.
        for (size_t s = 0; s < 3; ++s, ++segment) {
            EXPECT_NEAR(v[8 * s].position().x, segment + 1, 1e-5);
            EXPECT_NEAR(v[8 * s + 2].position().x, segment, 1e-5);
        }
    }
    // One outline for the whole series.
    ASSERT_EQ(f.outlines().size(), 1u);
    EXPECT_EQ(outlinePoints(f.outlines()[0]).size(), 20u);
}

TEST(RibbonDrawerPicking, EachSelectablePointGetsAProbeCubeAtItsNewPosition)
{
    for (bool selection : {true, false}) {
        SCOPED_TRACE(selection);
        Ribbon f;
        f.h.chart->setPointSelectionEnabled(selection);
        NSmartPtr<GrafonRibbonSeries> one =
            f.series({{true, 0, 1, 2}, {true, 1, 2, 2}, {true, 2, 3, 2}}, drawertest::solidBrush(255, 0, 0));
        f.run();
        // Each probe as its batch holds it: the batch's model key, the point
        // and the x of its position.
        struct Probe {
            int32_t key;
            GrafonPoint* point;
            float x;
        };
        std::vector<Probe> probes;
        NArray* children = f.drawer->subObjectsNonatomic();
        // Picks the probe batches out of the drawer's children and gathers their probes in order.
        // A drawer without children, or without batches among them, gives none, as is wanted when
        // point selection is off.
        for (uint64_t i = 0; children && i < children->count(); ++i)
            if (auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(children->objectAtIndexNR(i))) {
                ASSERT_NE(batch->probesNonatomic(), nullptr);
                const GrafonProbeBatch& held = *batch->probesNonatomic();
                // The batch holds its positions as one flat array of three floats per point, so
                // the x of point k is at 3 * k.
                for (size_t k = 0; k < held.points.size(); ++k)
                    probes.push_back(Probe{batch->modelKey(), held.points[k].get(), held.positions[3 * k]});
            }
        ASSERT_EQ(probes.size(), selection ? 3u : 0u);
        for (size_t k = 0; k < probes.size(); ++k) {
            EXPECT_EQ(probes[k].key, GrafonRibbonDrawer::kProbeModelKey);
            // Compares the point objects themselves, in series order, so that a hit on a probe
            // leads back to the right point.
            EXPECT_EQ(probes[k].point, drawertest::pointOf(one, k));
            if (k > 0) {
                EXPECT_GT(probes[k].x, probes[k - 1].x) << "each at its own point's place";
            }
        }
    }
}

} // namespace ribbondrawertests
