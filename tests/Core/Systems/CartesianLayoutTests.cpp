// The cartesian system's own layout: the background planes' models in 2D
// and 3D (sizes, colours, the mitred slabs and their winding), planes
// without a colour, where the planes cross, the border, and the room the
// axes' labels take around the plot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonTimeAxis.h"
#include "NFont.h"
#include "NGLModel.h"
#include "NGLRenderTree.h"
#include "TestSupport.h"

namespace cartesianlayouttests {

// A harness chart of 400 x 300 whose three background planes are shown or hidden as the test asks.
// The constructor calls no layout, so a test can still change widths, colours or axis ranges
// before planesModel() or system->layout() runs. h must stay declared before system: members are
// initialised in declaration order, and system is read out of h.chart.
struct LayoutChart {
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();

    LayoutChart(bool in3D, bool xy, bool xz, bool yz)
    {
        h.chart->setFrame(NRect{{0, 0}, {400, 300}});
        h.chart->setDrawIn3D(in3D);
        system->xyPlane()->setVisible(xy);
        system->xzPlane()->setVisible(xz);
        system->yzPlane()->setVisible(yz);
    }

    // Lays out the system directly, not through the chart, and runs a frame before the displayer
    // is read. The result is null while the system has no planes displayer, which is how the tests
    // see that nothing was drawn. A displayer made by an earlier layout stays in place, so after
    // hiding planes a test must look at visible() instead.
    NSmartPtr<NGLModel> planesModel()
    {
        system->layout();
        h.frame();
        return system->planesDisplayer() ? system->planesDisplayer()->model() : nullptr;
    }
};

struct V3 {
    float x, y, z;
};

// Copies three consecutive floats of one vertex. The stride is the model's own component count,
// and offset counts floats within the vertex: with 7 components, vertex 2 starts at float 14.
// There is no range check, so vertex must be below vertexCount() and offset + 3 must not exceed
// the stride.
V3 at(const NGLModel* model, uint32_t vertex, uint32_t offset = 0)
{
    const float* v = model->vertices() + vertex * model->vertexComponents() + offset;
    return {v[0], v[1], v[2]};
}

// The outward normal a 3D vertex carries (its normal attribute less its position).
V3 normalOf(const NGLModel* model, uint32_t vertex)
{
    // The attribute at offset 3 holds position plus normal, hence the subtraction: position (0,
    // -0.3, 100) with attribute (0, -1.3, 100) gives (0, -1, 0). This holds for 3D models; in a 2D
    // model the floats from offset 3 on are the colour.
    const V3 p = at(model, vertex), q = at(model, vertex, 3);
    return {q.x - p.x, q.y - p.y, q.z - p.z};
}

// Normals come out of a float subtraction, so an exact comparison could fail on rounding. Near 100
// neighbouring floats lie about 7.6e-6 apart, and the tolerance of 1e-5 still covers one such
// step.
bool same(const V3& a, const V3& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

} // namespace cartesianlayouttests

using cartesianlayouttests::LayoutChart;

TEST(CartesianLayout, PlanesModelsHaveTheirSizeEffectAndColours)
{
    struct Case {
        const char* name;
        bool in3D, xy, xz, yz;
        uint32_t vertices, indices;
        int32_t effectKey;
    };
    // The 3D counts follow from the faces: 4 vertices and 6 indices each. A slab alone has 6
    // faces, so 24 and 36. Where two slabs meet, each drops the face toward the other: 2 x 5 x 4 =
    // 40. With three, each drops two: 3 x 4 x 4 = 48. In 2D one rectangle stands for whichever
    // planes are visible.
    const Case cases[] = {
        {"2D, only XZ: the XY rectangle", false, false, true, false, 4, 6, 22},
        {"2D, all", false, true, true, true, 4, 6, 22},
        {"3D, all three", true, true, true, true, 48, 72, 23},
        {"3D, XY", true, true, false, false, 24, 36, 23},
        {"3D, XZ", true, false, true, false, 24, 36, 23},
        {"3D, YZ", true, false, false, true, 24, 36, 23},
        {"3D, XY and YZ", true, true, false, true, 40, 60, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutChart f(c.in3D, c.xy, c.xz, c.yz);
        f.system->xyPlane()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
        NSmartPtr<NGLModel> model = f.planesModel();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->vertexCount(), c.vertices);
        EXPECT_EQ(model->indexCount(), c.indices);
        EXPECT_EQ(f.system->planesDisplayer()->effectKey(), c.effectKey);
        EXPECT_EQ(f.system->planesDisplayer()->shouldOffsetPolygons(), c.in3D);
        EXPECT_TRUE(f.system->planesDisplayer()->visible());
        EXPECT_EQ(f.system->planesDisplayer()->parent().get(), f.system->sceneObject());
        // A 2D vertex is 3 floats of position and 4 of colour. Vertex 2 is the corner opposite the
        // origin, so floats 14 and 15 are the lengths of the X and Y axes.
        if (!c.in3D) {
            // Premultiplied red, on the XY rectangle of the axis lengths.
            const float* v = model->vertices();
            EXPECT_EQ(model->vertexComponents(), 7u);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(v[3 + k], k == 0 || k == 3 ? 1.0f : 0.0f);
            EXPECT_EQ(v[7 * 2], 100);
            EXPECT_EQ(v[7 * 2 + 1], 100);
        }
    }
}

// The displayer is made by the first layout that has a plane to draw. Hiding the plane later keeps
// the object and switches its visibility off, so a displayer that is not null does not mean that
// planes are shown.
TEST(CartesianLayout, HiddenPlanesBuildNoModelAndHideTheDisplayerTheyHad)
{
    LayoutChart f(true, false, false, false);
    EXPECT_FALSE(f.planesModel());
    EXPECT_EQ(f.system->planesDisplayer(), nullptr);
    f.system->xyPlane()->setVisible(true);
    ASSERT_TRUE(f.planesModel());
    f.system->xyPlane()->setVisible(false);
    f.system->layout();
    f.h.frame();
    EXPECT_FALSE(f.system->planesDisplayer()->visible());
}

// XY and XZ visible with widths a and b, YZ hidden: the XZ slab (written
// first) has its outer face at y = -b spanning x 0..LX and z -a..LZ, and no
// face toward XY; every face of every slab turns counter-clockwise about
// its outward normal.
TEST(CartesianLayout, SlabsMeetInMitredJointsWithoutInnerFaces)
{
    LayoutChart f(true, true, true, false);
    f.system->xyPlane()->m_width = 0.2f;
    f.system->xzPlane()->m_width = 0.3f;
    NSmartPtr<NGLModel> model = f.planesModel();
    ASSERT_TRUE(model);
    // Two slabs of 5 faces with 4 vertices each. The loop below relies on this split: vertices 0
    // to 19 are the XZ slab, the rest the XY slab.
    ASSERT_EQ(model->vertexCount(), 40u);
    using cartesianlayouttests::V3;
    // Counts the corners that were really checked; without it the loop would also pass if no
    // vertex faced down.
    int outerCorners = 0;
    for (uint32_t i = 0; i < 20; ++i) {
        const V3 n = cartesianlayouttests::normalOf(model, i);
        EXPECT_FALSE(cartesianlayouttests::same(n, V3{0, 0, -1})) << "vertex " << i;
        if (!cartesianlayouttests::same(n, V3{0, -1, 0}))
            continue;
        const V3 p = cartesianlayouttests::at(model, i);
        EXPECT_FLOAT_EQ(p.y, -0.3f);
        EXPECT_TRUE(p.x == 0 || p.x == 100) << p.x;
        // The outer face starts at -0.2, the width of the XY slab, and not at 0: it reaches under
        // that slab so that the two close the corner between them.
        EXPECT_TRUE(p.z == -0.2f || p.z == 100) << p.z;
        ++outerCorners;
    }
    EXPECT_EQ(outerCorners, 4);

    // Takes the first triangle of each face. The cross product of its edges a-b and a-c must point
    // to the same side as the normal: a (0, 0, 0), b (1, 0, 0), c (1, 1, 0) give (0, 0, 1), and a
    // positive product with the normal means counter-clockwise seen from outside.
    for (uint32_t face = 0; face < model->indexCount() / 6; ++face) {
        const uint32_t* index = model->indices() + face * 6;
        const V3 a = cartesianlayouttests::at(model, index[0]), b = cartesianlayouttests::at(model, index[1]),
                 c = cartesianlayouttests::at(model, index[2]);
        const V3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        const V3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const V3 n = cartesianlayouttests::normalOf(model, index[0]);
        EXPECT_GT(cross.x * n.x + cross.y * n.y + cross.z * n.z, 0) << "face " << face;
    }
}

TEST(CartesianLayout, APlaneDrawnWithoutColourIsLoggedAndLeftOut)
{
    struct Case {
        const char* name;
        bool in3D;
        int plane; // 0 XY, 1 XZ, 2 YZ
        uint32_t vertices;
    };
    // In 3D the two remaining slabs have 16 vertices each, not the 20 of a pair laid out alone:
    // the colourless plane is still visible, so the faces toward it stay left out. In 2D the XY
    // plane gives the one rectangle its colour, so without it there is no model.
    const Case cases[] = {
        {"XY", true, 0, 32},
        {"XZ", true, 1, 32},
        {"YZ", true, 2, 32},
        {"XY", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.in3D ? " 3D" : " 2D"));
        LayoutChart f(c.in3D, true, true, true);
        GrafonAxesPlane* planes[3] = {f.system->xyPlane(), f.system->xzPlane(), f.system->yzPlane()};
        planes[c.plane]->setColor(nullptr);
        NSmartPtr<NGLModel> model;
        // The lambda fills model by reference, so the captured log and the vertex count belong to
        // the same layout.
        const std::string log = testsupport::captureDebugOutput([&] { model = f.planesModel(); });
        EXPECT_NE(
            log.find(std::string("GrafonCartesianSystem: ") + c.name + "-plane is visible but it's color is not set"),
            std::string::npos)
            << log;
        EXPECT_EQ(model ? model->vertexCount() : 0u, c.vertices);
    }
}

TEST(CartesianLayout, PlanesCrossAtTheirSetValuesOnTheChosenAxis)
{
    LayoutChart f(true, false, false, false);
    f.system->syAxis()->m_max = 200;
    EXPECT_EQ(f.system->planesIntersection().y, 0) << "automatic";
    f.system->planesIntersectionCoordY()->setValue(50);
    EXPECT_EQ(f.system->planesIntersection().y, 50);
    // The same value 50 is now read on the secondary axis, which runs to 200: 50 / 200 of the axis
    // length of 100 is 25. No layout is needed in between, the result follows the settings at
    // once.
    f.system->planesIntersectionCoordY()->m_hostsOnSAxis = true;
    EXPECT_EQ(f.system->planesIntersection().y, 25);
    f.system->planesIntersectionCoordX()->setValue(10);
    EXPECT_EQ(f.system->planesIntersection().x, 10);
}

TEST(CartesianLayout, TheBorderIsAClosedStripIn2DAndTwelveSegmentsIn3D)
{
    struct Case {
        const char* name;
        bool in3D;
        bool visible;
        float thickness;
        bool drawn;
    };
    const Case cases[] = {
        {"2D", false, true, 3, true},
        {"3D", true, true, 3, true},
        {"thickness 0", false, true, 0, false},
        {"hidden", true, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutChart f(c.in3D, false, false, false);
        // The chart's own first layout, which finds no series on the system
        // and clears the flat tree, runs before the system lays out alone.
        f.h.frame();
        f.system->m_borderVisible = c.visible;
        f.system->m_borderThickness = c.thickness;
        f.system->layout();
        f.h.frame();
        GrafonValueAxisLineDisplayer* border = f.system->borderDisplayer();
        // A border that is hidden or has no thickness gets no displayer at all, so the remaining
        // checks apply to the first two cases.
        ASSERT_EQ(border != nullptr, c.drawn);
        if (!border)
            continue;
        EXPECT_EQ(border->lineWidth(), 3);
        EXPECT_EQ(border->polygonType(), c.in3D ? NGLPolygonTypeTriangles : NGLPolygonTypeTriangleStrip);
        EXPECT_EQ(border->parent().get(),
                  c.in3D ? f.system->sceneObject() : static_cast<NGLSceneObject*>(f.h.chart->flatTree()));
        NSmartPtr<NGLModel> model = border->model();
        ASSERT_TRUE(model);
        // A closed strip of 4 points: 2 x 4 + 6 copies; 12 segments of 5.
        EXPECT_EQ(model->vertexCount(), c.in3D ? 60u : 14u);
    }
}

TEST(CartesianLayout, LabelsTakeRoomOnlyWhileTheSystemShowsAndZNeverAdds)
{
    LayoutChart f(false, false, false, false);
    for (GrafonValueAxisKind kind = 0; kind < 6; ++kind)
        f.h.axis(kind)->setFont(NFont::systemFontOfSize(12));
    const NSize size{400, 300};
    const NGLMargin margin2D = f.system->marginForSubscriptions(size);
    // Y labels at the left, X labels at the bottom.
    EXPECT_GT(margin2D.left, 10);
    EXPECT_GT(margin2D.bottom, 10);

    // 123 is a marker. marginForSubscriptions() writes the measured length into the axis, so the
    // marker survives exactly when the axis was not measured.
    f.h.axis(4)->m_subscriptionsLength = 123;
    f.system->marginForSubscriptions(size);
    EXPECT_EQ(f.h.axis(4)->m_subscriptionsLength, 123) << "2D: Z is not measured";
    f.h.chart->setDrawIn3D(true);
    const NGLMargin margin3D = f.system->marginForSubscriptions(size);
    EXPECT_NE(f.h.axis(4)->m_subscriptionsLength, 123) << "3D: Z is measured";
    EXPECT_EQ(margin3D.left, margin2D.left);
    EXPECT_EQ(margin3D.right, margin2D.right);
    EXPECT_EQ(margin3D.bottom, margin2D.bottom);
    EXPECT_EQ(margin3D.top, margin2D.top);

    f.system->setVisible(false);
    const NGLMargin hidden = f.system->marginForSubscriptions(size);
    EXPECT_EQ(hidden.left + hidden.right + hidden.bottom + hidden.top, 0);
    // Visibility is restored first, so that the next zero margin can come from
    // setDisplayAllowed(false) alone.
    f.system->setVisible(true);
    f.system->setDisplayAllowed(false);
    const NGLMargin disallowed = f.system->marginForSubscriptions(size);
    EXPECT_EQ(disallowed.left + disallowed.right + disallowed.bottom + disallowed.top, 0);
}

// The chart's layout leaves the axes' room around the plot, beyond the
// system's own margin of 10.
TEST(CartesianLayout, TheChartsPlotLeavesTheLabelsRoom)
{
    LayoutChart f(false, false, false, false);
    f.h.axis(2)->m_hasData = true;
    // The caption and the time axis could take room of their own; with both hidden, the two
    // layouts differ by the axes alone.
    f.h.chart->caption()->setVisible(false);
    f.h.chart->timeAxis()->setVisible(false);
    f.h.chart->layout();
    const NRect shown = f.h.chart->plotRect();
    // Kinds 0 to 3 are the X and Y axes. The Z axes can stay visible because they add nothing to
    // the margin.
    for (GrafonValueAxisKind kind = 0; kind < 4; ++kind)
        f.h.axis(kind)->setVisible(false);
    f.h.chart->layout();
    const NRect hidden = f.h.chart->plotRect();
    EXPECT_EQ(hidden.origin.x, 10);
    EXPECT_EQ(hidden.origin.y, 10);
    EXPECT_GT(shown.origin.x, 10);
    EXPECT_GT(shown.origin.y, 10);
    EXPECT_LT(shown.size.width, hidden.size.width);
}
