// The area drawer on the recording back end: the sizes it plans with, the
// vertex and index buffers and the border models it posts, read back and
// checked against positions computed here from the harness' axes (every
// axis maps a value to itself).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonAreaDrawer.h"
#include "GrafonAreaSeries.h"
#include "GrafonCartesianSystem.h"
#include "GrafonMarker.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"

namespace areadrawertests {

constexpr uint32_t kStride2D = 14;
constexpr uint32_t kStride3D = 20;
constexpr uint32_t kBorderStride = 15;

struct Area {
    drawertest::DrawerHarness h;

    Area()
    {
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.setCellLength(kind, 1);
            h.axis(kind)->m_cellCount = 100;
        }
    }
    NSmartPtr<GrafonAreaSeries> series(std::initializer_list<drawertest::PointValues> points, uint8_t red = 255)
    {
        return h.addSeries<GrafonAreaSeries>(points, drawertest::solidBrush(red, 0, 0));
    }
    void run()
    {
        h.update();
        h.frame();
    }
    static std::vector<GrafonModel*> models(GrafonAreaDrawer* drawer) { return drawertest::postedModels(drawer); }
    static std::vector<NObject*> borders(GrafonAreaDrawer* drawer)
    {
        std::vector<NObject*> out;
        NArray* list = drawer->borderModelsNonatomic();
        for (uint64_t i = 0; list && i < list->count(); ++i)
            out.push_back(list->objectAtIndexNR(i));
        return out;
    }
};

// The new (x, y) of every vertex a triangle of the model uses, one entry
// per triangle, sorted, so that triangles can be compared across models.
using Triangle = std::array<std::pair<float, float>, 3>;
std::vector<Triangle> trianglesOf(GrafonModel* model, uint32_t stride)
{
    std::vector<Triangle> out;
    const uint32_t vertices = model->vertexFloatCount() / stride;
    for (uint32_t i = 0; i + 2 < model->indexCount(); i += 3) {
        Triangle t;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t index = model->indices()[i + k];
            EXPECT_LT(index, vertices) << "an index beyond its own model";
            if (index >= vertices)
                return out;
            const float* v = model->vertices() + index * stride;
            t[k] = {v[0], v[1]};
        }
        std::sort(t.begin(), t.end());
        out.push_back(t);
    }
    return out;
}

// The positions a line-strip border model runs through, repeats removed.
std::vector<std::pair<float, float>> outlineOf(NGLModel* model)
{
    std::vector<std::pair<float, float>> out;
    for (uint32_t f = 0; f + kBorderStride <= model->vertexFloatCount(); f += kBorderStride) {
        const std::pair<float, float> p{model->vertices()[f], model->vertices()[f + 1]};
        if (out.empty() || out.back() != p)
            out.push_back(p);
    }
    return out;
}

} // namespace areadrawertests

using areadrawertests::Area;

TEST(AreaDrawer, CapacitiesAndPerSeriesTotals)
{
    const GrafonAreaCapacity flat = GrafonAreaDrawer::capacity(false);
    const GrafonAreaCapacity deep = GrafonAreaDrawer::capacity(true);
    EXPECT_EQ(flat.maxVertices, 286331153u);
    EXPECT_EQ(deep.maxVertices, 214748364u);
    EXPECT_EQ(flat.floatsPerSegment, 28u);
    EXPECT_EQ(deep.floatsPerSegment, 320u);
    EXPECT_EQ(flat.indicesPerSegment, 6u);
    EXPECT_EQ(deep.indicesPerSegment, 30u);
    EXPECT_EQ(flat.floatCapacity, (286331153u >> 1) * 28u);
    EXPECT_EQ(deep.indexCapacity, (214748364u >> 4) * 30u);

    struct Case {
        uint64_t entries;
        bool in3D;
        uint64_t vertices;
        uint64_t indices;
    };
    for (const Case& c : {Case{0, false, 0, 0}, Case{1, false, 2, 0}, Case{4, false, 8, 18}, Case{0, true, 0, 0},
                          Case{1, true, 12, 12}, Case{4, true, 48, 84}}) {
        uint64_t vertices = 99, indices = 99;
        GrafonAreaDrawer::seriesTotals(c.entries, c.in3D, vertices, indices);
        EXPECT_EQ(vertices, c.vertices) << c.entries << " in 3D " << c.in3D;
        EXPECT_EQ(indices, c.indices) << c.entries << " in 3D " << c.in3D;
    }
}

TEST(AreaDrawer, A2DAreaIsAStripBetweenBottomAndTopWithAClosedOutline)
{
    Area f;
    NSmartPtr<GrafonAreaSeries> series = f.series({{0, 2}, {1, 5}, {3, 4}});
    series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
    series->setBorderThickness(2);
    NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(series);
    f.run();

    std::vector<GrafonModel*> models = Area::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    EXPECT_EQ(model->preferredEffectKey(), 31);
    ASSERT_EQ(model->vertexFloatCount(), 6u * areadrawertests::kStride2D);
    ASSERT_EQ(model->indexCount(), 12u);
    const float xs[3] = {0, 1, 3}, tops[3] = {2, 5, 4};
    for (uint32_t p = 0; p < 3; ++p) {
        const float* bottom = model->vertices() + (2 * p) * areadrawertests::kStride2D;
        const float* top = bottom + areadrawertests::kStride2D;
        EXPECT_FLOAT_EQ(bottom[0], xs[p]);
        EXPECT_FLOAT_EQ(bottom[1], 0);
        EXPECT_FLOAT_EQ(top[0], xs[p]);
        EXPECT_FLOAT_EQ(top[1], tops[p]);
        // Red, premultiplied, on both edges.
        EXPECT_FLOAT_EQ(top[6], 1);
        EXPECT_FLOAT_EQ(top[9], 1);
        // On the first update the old top lies on the zero line.
        EXPECT_FLOAT_EQ(top[4], 0);
    }
    // Two triangles per segment, together covering the segment's quad.
    std::vector<areadrawertests::Triangle> triangles = areadrawertests::trianglesOf(model, areadrawertests::kStride2D);
    ASSERT_EQ(triangles.size(), 4u);
    EXPECT_EQ(triangles[0], (areadrawertests::Triangle{{{0, 0}, {1, 0}, {1, 5}}}));
    EXPECT_EQ(triangles[1], (areadrawertests::Triangle{{{0, 0}, {0, 2}, {1, 5}}}));

    // The outline: along the top, back along the bottom, closed.
    std::vector<NObject*> borders = Area::borders(drawer);
    ASSERT_EQ(borders.size(), 1u);
    NGLModel* outline = NQueryClass<NGLModel>(borders[0]);
    ASSERT_NE(outline, nullptr);
    const std::vector<std::pair<float, float>> want = {{0, 2}, {1, 5}, {3, 4}, {3, 0}, {1, 0}, {0, 0}, {0, 2}};
    EXPECT_EQ(areadrawertests::outlineOf(outline), want);
}

TEST(AreaDrawer, AOnePointSeriesGivesNoTrianglesIn2DAndTwoCapsIn3D)
{
    for (bool in3D : {false, true}) {
        Area f;
        f.h.chart->setDrawIn3D(in3D);
        NSmartPtr<GrafonAreaSeries> series = f.series({{2, 3}});
        series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
        series->setBorderThickness(1);
        NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(series);
        f.run();
        std::vector<GrafonModel*> models = Area::models(drawer);
        ASSERT_EQ(models.size(), 1u) << in3D;
        const uint32_t stride = in3D ? areadrawertests::kStride3D : areadrawertests::kStride2D;
        EXPECT_EQ(models[0]->vertexFloatCount(), (in3D ? 12u : 2u) * stride) << in3D;
        EXPECT_EQ(models[0]->indexCount(), in3D ? 12u : 0u) << in3D;
        std::vector<NObject*> borders = Area::borders(drawer);
        ASSERT_EQ(borders.size(), 1u);
        NGLModel* border = NQueryClass<NGLModel>(borders[0]);
        ASSERT_NE(border, nullptr);
        // 3D: a border index list of 8 is four segments of five line
        // vertices each.
        if (in3D) {
            EXPECT_EQ(border->vertexFloatCount(), 4u * 5u * areadrawertests::kBorderStride);
        }
    }
}

TEST(AreaDrawer, AModelBoundaryInsideASeriesKeepsTheSurfaceClosed)
{
    // Each model holds four points' segments at most: the six points of
    // the series spread over several models, each carrying over the
    // vertices its first segment reaches back to.
    for (bool in3D : {false, true}) {
        const uint32_t stride = in3D ? areadrawertests::kStride3D : areadrawertests::kStride2D;
        std::vector<areadrawertests::Triangle> whole;
        uint64_t wholeModels = 0;
        for (bool limited : {false, true}) {
            Area f;
            f.h.chart->setDrawIn3D(in3D);
            std::unique_ptr<drawertest::ScopedFloatLimit> limit;
            if (limited)
                limit = std::make_unique<drawertest::ScopedFloatLimit>(in3D ? 15u * 80u : 15u * 8u);
            NSmartPtr<GrafonAreaSeries> series = f.series({{0, 1}, {1, 3}, {2, 2}, {3, 6}, {4, 1}, {5, 4}});
            NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(series);
            f.run();
            std::vector<areadrawertests::Triangle> triangles;
            std::vector<GrafonModel*> models = Area::models(drawer);
            for (GrafonModel* model : models) {
                std::vector<areadrawertests::Triangle> own = areadrawertests::trianglesOf(model, stride);
                triangles.insert(triangles.end(), own.begin(), own.end());
            }
            std::sort(triangles.begin(), triangles.end());
            if (!limited) {
                whole = triangles;
                wholeModels = models.size();
                continue;
            }
            EXPECT_EQ(wholeModels, 1u) << in3D;
            EXPECT_GT(models.size(), 1u) << in3D;
            EXPECT_EQ(triangles, whole) << "in 3D " << in3D;
        }
    }
}

TEST(AreaDrawer, StackedSeriesStartApartAndLeaveTheirBottomEdgesToTheSeriesBelow)
{
    // Additive stacking: the second series lies on the first; on the first
    // update each grows from the zero line raised by its series index x
    // 0.0005.
    Area f;
    f.h.chart->cartesianSystem()->setValueAxesType(1);
    NSmartPtr<GrafonAreaSeries> first = f.series({{0, 2}, {1, 2}, {2, 2}});
    NSmartPtr<GrafonAreaSeries> second = f.series({{0, 1}, {1, 3}, {2, 1}}, 128);
    NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(first);
    drawer->addSeries(second);
    f.run();
    std::vector<GrafonModel*> models = Area::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0]->vertexFloatCount(), 12u * areadrawertests::kStride2D);
    const float* v = models[0]->vertices();
    for (uint32_t p = 0; p < 3; ++p) {
        const float* bottom = v + (6 + 2 * p) * areadrawertests::kStride2D;
        const float* top = bottom + areadrawertests::kStride2D;
        EXPECT_FLOAT_EQ(bottom[1], 2) << p;
        EXPECT_FLOAT_EQ(top[1], 2 + (p == 1 ? 3 : 1)) << p;
        EXPECT_FLOAT_EQ(v[(2 * p + 1) * areadrawertests::kStride2D + 4], 0) << "first series' old top " << p;
        EXPECT_FLOAT_EQ(top[4], 0.0005f) << "second series' old top " << p;
    }

    // In 3D the bottom edges of the second series are degenerate: its
    // border segments along the bottom and across its end rectangles'
    // bottom sides have no length.
    Area g;
    g.h.chart->setDrawIn3D(true);
    g.h.chart->cartesianSystem()->setValueAxesType(1);
    NSmartPtr<GrafonAreaDrawer> deep;
    for (uint8_t red : {255, 128}) {
        NSmartPtr<GrafonAreaSeries> one = g.series({{0, 2}, {1, 2}, {2, 2}}, red);
        one->setBorderBrush(drawertest::solidBrush(0, 0, 0));
        one->setBorderThickness(1);
        if (!deep)
            deep = g.h.drawerFor<GrafonAreaDrawer>(one);
        else
            deep->addSeries(one);
    }
    g.run();
    std::vector<NObject*> borders = Area::borders(deep);
    ASSERT_EQ(borders.size(), 2u);
    for (uint32_t s = 0; s < 2; ++s) {
        NGLModel* lines = NQueryClass<NGLModel>(borders[s]);
        ASSERT_NE(lines, nullptr);
        // 8P + 8 = 32 indices: 16 segments of five vertices.
        ASSERT_EQ(lines->vertexFloatCount(), 16u * 5u * areadrawertests::kBorderStride);
        uint32_t flat = 0;
        for (uint32_t segment = 0; segment < 16; ++segment) {
            const float* a = lines->vertices() + segment * 5 * areadrawertests::kBorderStride;
            const float* b = a + areadrawertests::kBorderStride;
            flat += (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) ? 1 : 0;
        }
        // P = 3: two bottom runs of two segments and the two end bottoms.
        EXPECT_EQ(flat, s == 0 ? 0u : 6u) << s;
    }
}

TEST(AreaDrawer, ADiscreteBrushScalePaintsEachBandInItsLeftPointsColour)
{
    Area f;
    NSmartPtr<GrafonAreaSeries> series = f.h.addSeries<GrafonAreaSeries>({{0, 1}, {1, 5}, {2, 9}});
    NSmartPtr<NMutableArray> brushes =
        drawertest::objectArray({drawertest::solidBrush(255, 0, 0).get(), drawertest::solidBrush(0, 255, 0).get(),
                                 drawertest::solidBrush(0, 0, 255).get()});
    NSmartPtr<NMutableArray> bounds =
        drawertest::objectArray({NNumber::numberWithDouble(3).get(), NNumber::numberWithDouble(7).get()});
    NSmartPtr<NWBrushScale> scale = NWBrushScale::brushScale(brushes, bounds);
    scale->setIsGradient(false);
    series->setScale(scale);
    NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(series);
    f.run();
    std::vector<GrafonModel*> models = Area::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    // 2P - 1 = 5 entries, two vertices each.
    ASSERT_EQ(models[0]->vertexFloatCount(), 10u * areadrawertests::kStride2D);
    // Entry colours: p0, then p1 twice in p0's and p1's colour, then p2
    // twice in p1's and p2's.
    const int wantChannel[5] = {0, 0, 1, 1, 2};
    const float wantX[5] = {0, 1, 1, 2, 2};
    for (uint32_t e = 0; e < 5; ++e) {
        for (uint32_t side = 0; side < 2; ++side) {
            const float* v = models[0]->vertices() + (2 * e + side) * areadrawertests::kStride2D;
            EXPECT_FLOAT_EQ(v[0], wantX[e]) << e;
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_FLOAT_EQ(v[6 + channel], channel == wantChannel[e] ? 1.0f : 0.0f) << e << " " << channel;
        }
    }
}

TEST(AreaDrawer, EmptyHiddenAndVanishedSeriesAreSizedAsTheyAreDrawn)
{
    // Beside a drawn series: one without points and a hidden one; on the
    // second update one series loses all its points (its rudiments are
    // drawn) and one keeps all of them (it has none). The buffers are
    // sized for what is written: the address sanitizer sees any overrun,
    // and the counts are exact.
    for (bool in3D : {false, true}) {
        Area f;
        f.h.chart->setDrawIn3D(in3D);
        const uint32_t stride = in3D ? areadrawertests::kStride3D : areadrawertests::kStride2D;
        NSmartPtr<GrafonAreaSeries> kept = f.series({{0, 1}, {1, 2}, {2, 3}});
        NSmartPtr<GrafonAreaSeries> empty = f.series({});
        NSmartPtr<GrafonAreaSeries> hidden = f.series({{0, 4}, {1, 4}});
        hidden->setVisible(false);
        NSmartPtr<GrafonAreaSeries> emptied = f.series({{0, 5}, {1, 6}});
        NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(kept);
        for (GrafonSeries* other : {empty.get(), hidden.get(), emptied.get()})
            drawer->addSeries(other);
        f.run();
        std::vector<GrafonModel*> models = Area::models(drawer);
        ASSERT_EQ(models.size(), 1u) << in3D;
        EXPECT_EQ(models[0]->vertexFloatCount(), (in3D ? 60u : 10u) * stride) << in3D;
        EXPECT_EQ(models[0]->indexCount(), in3D ? 60u + 36u : 12u + 6u) << in3D;

        emptied->setPoints(NMutableArray::mutableArray());
        f.run();
        models = Area::models(drawer);
        ASSERT_EQ(models.size(), 2u) << in3D;
        EXPECT_EQ(models[0]->vertexFloatCount(), (in3D ? 36u : 6u) * stride) << in3D;
        EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), 1) << in3D;
        EXPECT_EQ(models[1]->vertexFloatCount(), (in3D ? 24u : 4u) * stride) << in3D;
        EXPECT_EQ(models[1]->indexCount(), in3D ? 36u : 6u) << in3D;
    }
}

TEST(AreaDrawer, AFlatSeriesWithAUniformGradientTakesItsFirstColour)
{
    Area f;
    NSmartPtr<NWBrush> gradient = NWLinearGradientBrush::linearGradientBrush(NColor::colorWithRGBA(0, 0, 0, 255),
                                                                             NColor::colorWithRGBA(255, 255, 255, 255));
    NSmartPtr<GrafonAreaSeries> series = f.h.addSeries<GrafonAreaSeries>({{0, 3}, {1, 3}, {2, 3}}, gradient);
    series->m_uniformGradient = true;
    NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(series);
    f.run();
    GrafonModel* model = Area::models(drawer).at(0);
    for (uint32_t v = 0; v < 6; ++v) {
        const float* vertex = model->vertices() + v * areadrawertests::kStride2D;
        for (uint32_t k = 6; k < 14; ++k)
            EXPECT_TRUE(std::isfinite(vertex[k])) << v << " " << k;
        EXPECT_FLOAT_EQ(vertex[6], 0) << v;
        EXPECT_FLOAT_EQ(vertex[9], 1) << v;
    }
}

TEST(AreaDrawer, HighlightingAPointReachesItsOwnMarkerPastTheTooltipOrigins)
{
    Area f;
    NGLMetalShaderCreator().createShaders(f.h.manager->shaderRepo());
    NSmartPtr<GrafonAreaSeries> series = f.series({{0, 1}, {1, 2}, {2, 3}, {3, 1}});
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setShape(1);
    marker->setResolution(16);
    marker->setSize(4);
    series->setMarker(marker);
    // Tooltips on the later points only, so that origins and displayers
    // interleave differently from point to point.
    for (uint64_t p : {1, 2, 3})
        drawertest::pointOf(series, p)->setTooltip(f.h.manager->createDefaultGLObject<GrafonTooltip>());
    NSmartPtr<GrafonAreaDrawer> drawer = f.h.drawerFor<GrafonAreaDrawer>(series);
    f.run();
    for (uint64_t k = 0; k < 4; ++k) {
        GrafonPointHighlighter* highlighter = drawertest::pointOf(series, k)->highlighter();
        ASSERT_NE(highlighter, nullptr);
        drawer->addPointHighlighter(highlighter);
        f.h.frame();
        GrafonHighlightDisplayer* displayer = drawer->displayerAtIndexNonatomic(highlighter->address().modelIndex);
        ASSERT_NE(displayer, nullptr) << k;
        EXPECT_EQ(displayer->highlighterNonatomic(), highlighter) << k;
        EXPECT_EQ(displayer->point().get(), drawertest::pointOf(series, k)) << k;
    }
}
