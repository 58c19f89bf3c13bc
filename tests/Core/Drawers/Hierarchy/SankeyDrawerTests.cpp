// The sankey drawer and its nodes and bands on the recording back end:
// the graph's columns, rows and sizes, the messages of refused graphs, the
// layout in pixels, the band curve (against a cubic Bezier evaluated in
// Python), dragging, the band's draws, and the picking ids of rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonHierarchySeries.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSankeyDisplayers.h"
#include "GrafonSankeyDrawer.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NGLStateManager.h"
#include "NNull.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace sankeytest {

using drawertest::Draw;
using drawertest::DrawerHarness;

// A chart of sankey series on the harness, drawn on a frame of W x H.
struct SankeyChart {
    explicit SankeyChart(double width = 400, double height = 300) : frame{NPoint{0, 0}, NSize{width, height}}
    {
        h.chart->viewport()->setFrameNonatomic(frame);
        h.manager->stateManager()->setViewPort(0, 0, int32_t(width), int32_t(height), false);
    }
    // Sub-series are owned: loops some tests make are broken at the end.
    ~SankeyChart()
    {
        for (const NSmartPtr<GrafonSankeySeries>& s : series)
            s->subSeries()->removeAllObjects();
    }
    SankeyChart(const SankeyChart&) = delete;
    SankeyChart& operator=(const SankeyChart&) = delete;

    // A series with that colour and no flows yet.
    GrafonSankeySeries* add(uint8_t red = 200, int64_t tag = 0)
    {
        NSmartPtr<GrafonSankeySeries> s = GrafonSankeySeries::sankeySeries();
        s->setBrush(drawertest::solidBrush(red, 0, 0));
        s->tag = tag;
        h.chart->addSeries(s);
        series.push_back(s);
        return s;
    }
    // A flow of that weight from `from` to `to`.
    static void flow(GrafonSankeySeries* from, GrafonSankeySeries* to, double weight)
    {
        from->subSeries()->addObject(to);
        from->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(weight)));
    }
    struct Flow {
        size_t from, to;
        double weight;
    };
    // `count` series added in order, then the flows between them in
    // order; answers the series.
    std::vector<GrafonSankeySeries*> graph(size_t count, std::initializer_list<Flow> flows)
    {
        std::vector<GrafonSankeySeries*> nodes;
        for (size_t i = 0; i < count; ++i)
            nodes.push_back(add());
        for (const Flow& f : flows)
            flow(nodes[f.from], nodes[f.to], f.weight);
        return nodes;
    }
    GrafonSankeySeriesSettings* settings() { return h.chart->seriesSettings<GrafonSankeySeriesSettings>(); }
    // Every series into the drawer, the update and the frame that commits it.
    void build()
    {
        for (; added < series.size(); ++added)
            drawer = h.drawerFor<GrafonSankeyDrawer>(series[added]);
        h.update();
        h.frame();
    }
    // Prepares the drawer and its family on the frame and renders the
    // family; answers what was drawn.
    std::vector<Draw> draw(bool picking = false, NObject* userInfo = nullptr)
    {
        NSmartPtr<NObject> record = userInfo ? NSmartPtr<NObject>(userInfo) : GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), frame,
                                                                        frame, 0, false, picking, 1, NPoint{0, 0});
        prepare->userInfo = record;
        const NTransform world = drawer->prepare(prepare);
        NArray* children = drawer->subObjectsNonatomic();
        for (uint64_t i = 0; children && i < children->count(); ++i) {
            NSmartPtr<NGLPrepareInfo> child = NGLPrepareInfo::prepareInfo(prepare);
            child->parentTransform = world;
            NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i))->prepare(child);
        }
        NSmartPtr<NGLRenderInfo> render = NGLRenderInfo::renderInfo(picking, frame, frame, 1, NTransform());
        render->userInfo = record;
        h.recording->clearDraws();
        for (uint64_t i = 0; children && i < children->count(); ++i)
            NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i))->render(render);
        std::vector<Draw> draws;
        for (const gltest::RecordedDraw& recorded : h.recording->draws()) {
            Draw d;
            d.effectKey = h.effectKeyOf(recorded.program);
            d.primitive = recorded.primitive;
            d.count = recorded.count;
            d.uniforms = recorded.uniforms;
            draws.push_back(d);
        }
        return draws;
    }
    // The node of a series on the render side.
    GrafonSankeyNode* node(GrafonSankeySeries* s) const
    {
        return GrafonSankeyDrawer::nodeForSeries(s, drawer->nodesNonatomic());
    }
    // A node's rectangle in frame pixels.
    NRect pixels(GrafonSankeySeries* s) const
    {
        const NRect r = node(s)->chartSpaceRectNonatomic();
        return NRect{NPoint{r.origin.x * frame.size.width, r.origin.y * frame.size.height},
                     NSize{r.size.width * frame.size.width, r.size.height * frame.size.height}};
    }
    GrafonSankeyEdge* edge(GrafonSankeySeries* from, uint64_t index) const
    {
        return NQueryClass<GrafonSankeyEdge>(node(from)->edgesForward()->objectAtIndexNR(index));
    }

    DrawerHarness h;
    NRect frame;
    std::vector<NSmartPtr<GrafonSankeySeries>> series;
    size_t added = 0;
    NSmartPtr<GrafonSankeyDrawer> drawer;
};

uint64_t freeIds(NGLRenderManager* manager)
{
    uint64_t total = 0;
    for (const NRange& range : manager->freeColorIdRanges())
        total += range.length;
    return total;
}

// ------------------------------------------------------------ graph

TEST(SankeyDrawerTest, ColumnsSizesAndTheTallestColumn)
{
    SankeyChart c(400, 300);
    const std::vector<GrafonSankeySeries*> graph = c.graph(3, {{0, 1, 3}, {0, 2, 1}, {1, 2, 2}});
    GrafonSankeySeries *a = graph[0], *b = graph[1], *d = graph[2];
    c.build();
    c.draw();

    struct Case {
        GrafonSankeySeries* series;
        int32_t level;
        double size;
    } cases[] = {{a, 0, 4}, {b, 1, 3}, {d, 2, 3}};
    NArray* nodes = c.drawer->nodesNonatomic();
    ASSERT_EQ(nodes->count(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes->objectAtIndexNR(i), c.node(cases[i].series));
        EXPECT_EQ(c.node(cases[i].series)->level, cases[i].level);
        EXPECT_DOUBLE_EQ(c.node(cases[i].series)->size(), cases[i].size);
    }
    // Defaults: margins 10, node margin 10, node width 30. A's column
    // fills the usable height with one margin above and below.
    const double usable = 300 - 10 - 10;
    const double scale = (usable - 2 * 10) / 4;
    const NRect ra = c.pixels(a);
    EXPECT_NEAR(ra.origin.y, 20, 1e-3);
    EXPECT_NEAR(ra.size.height, 4 * scale, 1e-3);
    EXPECT_NEAR(ra.origin.x, 20, 1e-3);
    EXPECT_NEAR(ra.size.width, 30, 1e-3);
    // Three columns share the width left of the last node.
    const double step = (400 - 20 - 20 - 30) / 2.0;
    EXPECT_NEAR(c.pixels(b).origin.x, step + 20, 1e-3);
    EXPECT_NEAR(c.pixels(d).origin.x, 2 * step + 20, 1e-3);
    // B alone in its column is centred.
    EXPECT_NEAR(c.pixels(b).origin.y, 20 + ((usable - 20) - 3 * scale) * 0.5, 1e-3);
    EXPECT_NEAR(c.pixels(b).size.height, 3 * scale, 1e-3);
    // The bands of A leave bottom-up in the order of their targets' heights
    // and are as thick as their weights.
    GrafonSankeyEdge* toB = c.edge(a, 0)->target() == c.node(b) ? c.edge(a, 0) : c.edge(a, 1);
    EXPECT_NEAR(toB->width * 300, 3 * scale, 1e-3);
}

// A node stands for its series with the series' own point, the same one
// from rebuild to rebuild, so a node picked before and after an update
// reports one point.
TEST(SankeyDrawerTest, ANodeKeepsItsSeriesPointAcrossRebuilds)
{
    SankeyChart c(400, 300);
    const std::vector<GrafonSankeySeries*> graph = c.graph(2, {{0, 1, 3}});
    GrafonSankeySeries *a = graph[0], *b = graph[1];
    c.build();
    c.draw();
    GrafonPoint* first = c.node(a)->pointNonatomic();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, a->fakePoint().get());
    EXPECT_EQ(first->series(), a);
    c.build();
    c.draw();
    EXPECT_EQ(c.node(a)->pointNonatomic(), first);
    EXPECT_EQ(c.node(b)->pointNonatomic(), b->fakePoint().get());
}

TEST(SankeyDrawerTest, RefusedGraphsSayWhy)
{
    const std::string aborted = "Error! Building of Sankey chart was aborted";
    const std::string loop = "Warning! Loop detected in Sankey series, which is not allowed.";
    struct Case {
        const char* name;
        void (*make)(SankeyChart&);
        std::string warning;
    } cases[] = {
        {"two sub-series, one point",
         [](SankeyChart& c) {
             GrafonSankeySeries* a = c.add(1, 7);
             GrafonSankeySeries* b = c.add();
             GrafonSankeySeries* d = c.add();
             SankeyChart::flow(a, b, 1);
             a->subSeries()->addObject(d);
         },
         "Warning! The Sankey series with tag <7> has <2> subseries and <1> points. For Sankey series, the number "
         "of subseries and points should match."},
        {"a loop that a root leads into",
         [](SankeyChart& c) {
             c.graph(3, {{0, 1, 1}, {1, 2, 1}, {2, 1, 1}});
         },
         loop},
        {"a cycle that no root reaches",
         [](SankeyChart& c) {
             GrafonSankeySeries* a = c.add();
             GrafonSankeySeries* b = c.add();
             c.add();
             SankeyChart::flow(a, b, 1);
             SankeyChart::flow(b, a, 2);
         },
         loop},
        {"a sub-series outside the chart",
         [](SankeyChart& c) {
             GrafonSankeySeries* a = c.add();
             NSmartPtr<GrafonSankeySeries> stray = GrafonSankeySeries::sankeySeries();
             stray->tag = 42;
             SankeyChart::flow(a, stray, 1);
         },
         "Warning! Sankey subseries with tag <42> was not added to the chart or has inappropriate type."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SankeyChart c;
        k.make(c);
        const std::string out = testsupport::captureDebugOutput([&] { c.build(); });
        const size_t warning = out.find(k.warning);
        ASSERT_NE(warning, std::string::npos) << out;
        EXPECT_NE(out.find(aborted, warning), std::string::npos) << out;
        EXPECT_EQ(c.drawer->nodesNonatomic(), nullptr);
        EXPECT_TRUE(c.draw().empty());
    }
}

TEST(SankeyDrawerTest, HiddenSeriesTakeTheirFlowsAway)
{
    for (int hidden = 0; hidden < 2; ++hidden) {
        SCOPED_TRACE(hidden);
        SankeyChart c;
        const std::vector<GrafonSankeySeries*> graph = c.graph(3, {{0, 1, 2}, {1, 2, 2}, {0, 2, 1}});
        GrafonSankeySeries *a = graph[0], *b = graph[1], *d = graph[2];
        c.series[size_t(hidden)]->setVisible(false);
        std::string out;
        // The chart lets only visible series choose their drawer.
        for (GrafonSankeySeries* s : c.series)
            if (s->visible())
                c.drawer = c.h.drawerFor<GrafonSankeyDrawer>(s);
        c.added = c.series.size();
        out = testsupport::captureDebugOutput([&] {
            c.h.update();
            c.h.frame();
        });
        EXPECT_EQ(out.find("Error!"), std::string::npos) << out;
        ASSERT_NE(c.drawer->nodesNonatomic(), nullptr);
        EXPECT_EQ(c.drawer->nodesNonatomic()->count(), 2u);
        // B hidden leaves A -> D; A hidden leaves B -> D.
        GrafonSankeySeries* source = hidden == 0 ? b : a;
        EXPECT_EQ(c.node(source)->edgesForward()->count(), 1u);
        EXPECT_EQ(c.node(d)->level, 1);
    }
}

// ------------------------------------------------------------ layout

TEST(SankeyDrawerTest, OpposedFlowsTakeASlotButNoHeight)
{
    SankeyChart c(400, 300);
    const std::vector<GrafonSankeySeries*> graph = c.graph(3, {{0, 1, 5}, {0, 2, -5}});
    GrafonSankeySeries *a = graph[0], *b = graph[1], *d = graph[2];
    c.build();
    c.draw();
    // The column of B and D (two nodes, three node margins) sets the
    // scale; A's column of the same weight is centred.
    const double scale = (280 - 3 * 10) / 10.0;
    const double columnBottom = 20 + ((280 - 2 * 10) - 10 * scale) * 0.5;
    const NRect ra = c.pixels(a);
    EXPECT_NEAR(ra.size.height, 0, 1e-4);
    // The empty node sits in the middle of its slot of 10 x scale.
    EXPECT_NEAR(ra.origin.y, columnBottom + 10 * scale * 0.5, 1e-3);
    EXPECT_NEAR(c.pixels(b).size.height + c.pixels(d).size.height, 10 * scale, 1e-3);
}

// A column with more nodes than the heaviest column, at the same weight,
// needs more node margins: it sets the scale, so every node of every
// column keeps a node margin inside the usable height.
TEST(SankeyDrawerTest, EveryColumnKeepsItsNodesInsideTheUsableHeight)
{
    SankeyChart c(400, 300);
    const std::vector<GrafonSankeySeries*> graph = c.graph(5, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {3, 4, 1}});
    c.build();
    c.draw();
    // Margins 10, node margin 10: nodes between 20 and 280.
    for (size_t i = 0; i < graph.size(); ++i) {
        SCOPED_TRACE(i);
        const NRect r = c.pixels(graph[i]);
        EXPECT_GE(r.origin.y, 20 - 1e-3);
        EXPECT_LE(r.origin.y + r.size.height, 280 + 1e-3);
    }
    // Three nodes of weight 1 and four node margins fill the usable height.
    const double scale = (280 - 4 * 10) / 3.0;
    EXPECT_NEAR(c.pixels(graph[1]).size.height, scale, 1e-3);
    EXPECT_NEAR(c.pixels(graph[0]).size.height, 3 * scale, 1e-3);
}

// Labels sit centred on their nodes. A label of the first or the last
// column wider than its node moves that column in by its overhang, so the
// label ends at the diagram's margin; the columns between share the rest
// evenly. Narrow labels leave the node margin as it was.
TEST(SankeyDrawerTest, OuterColumnsMakeRoomForTheirLabels)
{
    // Lays out three columns with labels of those texts on the first and
    // the last node; answers the three nodes' rectangles and the labels'
    // widths.
    struct Laid {
        NRect a, b, d;
        double firstWidth, lastWidth;
    };
    auto layOut = [](const char* firstText, const char* lastText) {
        SankeyChart c(400, 300);
        const std::vector<GrafonSankeySeries*> graph = c.graph(3, {{0, 1, 3}, {1, 2, 3}});
        auto label = [&](GrafonSankeySeries* series, const char* text) {
            NSmartPtr<GrafonTooltip> made = NNew<GrafonTooltip>();
            made->setText(testsupport::str(text));
            made->setRenderManager(c.h.manager);
            series->setLabel(made);
            return made->contentSize().width;
        };
        Laid laid;
        laid.firstWidth = label(graph[0], firstText);
        laid.lastWidth = label(graph[2], lastText);
        c.build();
        c.draw();
        laid.a = c.pixels(graph[0]);
        laid.b = c.pixels(graph[1]);
        laid.d = c.pixels(graph[2]);
        return laid;
    };
    const Laid wide = layOut("The first column's label", "A label of the last column, longer");
    ASSERT_GT(wide.firstWidth, 30 + 2 * 10) << "wider than a node and its margins";
    ASSERT_GT(wide.lastWidth, wide.firstWidth);
    EXPECT_NEAR(wide.a.origin.x + wide.a.size.width / 2 - wide.firstWidth / 2, 10, 1e-3);
    EXPECT_NEAR(wide.d.origin.x + wide.d.size.width / 2 + wide.lastWidth / 2, 390, 1e-3);
    EXPECT_NEAR(wide.b.origin.x, (wide.a.origin.x + wide.d.origin.x) / 2, 1e-3);

    // Labels narrower than their nodes change nothing.
    const Laid narrow = layOut("A", "B");
    ASSERT_LT(narrow.firstWidth, 30);
    ASSERT_LT(narrow.lastWidth, 30);
    EXPECT_NEAR(narrow.a.origin.x, 20, 1e-3);
    EXPECT_NEAR(narrow.d.origin.x, 400 - 20 - 30, 1e-3);
}

TEST(SankeyDrawerTest, AGraphWithoutWeightDrawsNothing)
{
    struct Case {
        const char* name;
        double weight;
        bool flows;
    } cases[] = {{"a lone node", 0, false}, {"zero flows", 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SankeyChart c;
        GrafonSankeySeries* a = c.add();
        if (k.flows) {
            GrafonSankeySeries* b = c.add();
            SankeyChart::flow(a, b, k.weight);
        }
        c.build();
        EXPECT_TRUE(c.draw().empty());
        EXPECT_TRUE(c.draw(true).empty());
        const NRect r = c.pixels(a);
        EXPECT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.height));
    }
}

// ------------------------------------------------------------ band curve

TEST(SankeyDrawerTest, BandFollowsACubicBezier)
{
    SankeyChart c;
    c.graph(2, {{0, 1, 1}});
    c.build();
    c.draw();
    ASSERT_DOUBLE_EQ(c.drawer->edgeCurvatureNonatomic(), 0.5);
    const NPoint p0{0.125, 0.25};
    const NPoint p3{0.875, 0.8125};
    const std::vector<NPoint> curve = c.drawer->edgeCurve(p0, p3);
    ASSERT_EQ(curve.size(), 256u);

    const std::string script = R"(
import sys
x0, y0, x3, y3, k = map(float, sys.stdin.read().split())
n = 256
h = (x3 - x0) * k
for i in range(n):
    t = i / (n - 1)
    u = 1 - t
    x = u**3 * x0 + 3 * u * u * t * (x0 + h) + 3 * u * t * t * (x3 - h) + t**3 * x3
    y = u**3 * y0 + 3 * u * u * t * y0 + 3 * u * t * t * y3 + t**3 * y3
    print(repr(x), repr(y))
)";
    std::ostringstream input;
    input << p0.x << " " << p0.y << " " << p3.x << " " << p3.y << " 0.5\n";
    std::istringstream python(testsupport::runPython(script, input.str()));
    for (size_t i = 0; i < curve.size(); ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(python >> x >> y) << i;
        EXPECT_NEAR(curve[i].x, x, 1e-12) << i;
        // The second and the second-to-last points keep the ends' heights.
        const double expectedY = i == 1 ? p0.y : i == 254 ? p3.y : y;
        EXPECT_NEAR(curve[i].y, expectedY, 1e-12) << i;
    }

    // The model carries the curve: every point doubled by the strip
    // builder, the first and last four times.
    const float c0[4] = {1, 0, 0, 1};
    const float c1[4] = {0, 0, 1, 1};
    NSmartPtr<NGLModel> model = c.drawer->createEdge(p0, p3, c0, c1);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->vertexCount(), 2u * 256u + 4u);
    const float* v = model->vertices();
    const uint32_t stride = model->settings().vertexComponents;
    // Output vertex 4 + 2 (i - 1) is a copy of curve point i for the middle points.
    for (size_t i : {size_t(1), size_t(128), size_t(254)}) {
        const float* p = v + (4 + 2 * (i - 1)) * stride;
        EXPECT_NEAR(p[0], curve[i].x, 1e-6) << i;
        EXPECT_NEAR(p[1], curve[i].y, 1e-6) << i;
        // Old position at the left edge, same height; colours mixed by t.
        EXPECT_EQ(p[4], 0.0f);
        EXPECT_NEAR(p[5], curve[i].y, 1e-6);
        const float t = float(i) / 255.0f;
        EXPECT_NEAR(p[7], 1 - t, 1e-6);
        EXPECT_NEAR(p[9], t, 1e-6);
        EXPECT_NEAR(p[11], 1 - t, 1e-6);
    }
}

TEST(SankeyDrawerTest, StraightBandWithoutCurvature)
{
    SankeyChart c;
    c.graph(2, {{0, 1, 1}});
    c.settings()->edgeCurvature = 0;
    c.build();
    c.draw();
    const NPoint p0{0.1, 0.2};
    const NPoint p3{0.9, 0.6};
    const std::vector<NPoint> curve = c.drawer->edgeCurve(p0, p3);
    ASSERT_EQ(curve.size(), 256u);
    for (size_t i = 0; i < curve.size(); ++i) {
        SCOPED_TRACE(i);
        const double s = (curve[i].x - p0.x) / (p3.x - p0.x);
        const double onLine = p0.y + s * (p3.y - p0.y);
        const double expected = i == 1 ? p0.y : i == 254 ? p3.y : onLine;
        EXPECT_NEAR(curve[i].y, expected, 1e-12);
    }
}

// ------------------------------------------------------------ dragging

TEST(SankeyDrawerTest, DraggingMovesAndClamps)
{
    SankeyChart c(800, 500);
    const std::vector<GrafonSankeySeries*> graph = c.graph(4, {{0, 1, 2}, {1, 2, 2}});
    GrafonSankeySeries *a = graph[0], *b = graph[1], *d = graph[2], *loner = graph[3];
    c.build();
    NSmartPtr<GrafonZoomInfo> zoom =
        GrafonZoomInfo::zoomInfo(false, 1, GrafonZoomDirectionNone, NPoint{1, 2}, NPoint{0, 0});
    c.draw(false, zoom);
    GrafonSankeyNode* nb = c.node(b);
    const NRect before = nb->chartSpaceRectNonatomic();
    auto drag = [&](GrafonSankeyNode* node, double x, double y) {
        node->setValueForProp(NNull::null(), GrafonSankeyNodePanBeginPropKey);
        node->setValueForProp(NNew<NGLNPointValue>(NPoint{x, y}), GrafonSankeyNodePanPropKey);
        return node->chartSpaceRectNonatomic();
    };
    // 100 px up in a 500 px frame at vertical zoom 2.
    NRect r = drag(nb, 0, 100);
    EXPECT_NEAR(r.origin.y - before.origin.y, 0.1, 1e-6);
    EXPECT_NEAR(r.origin.x, before.origin.x, 1e-6);
    EXPECT_NEAR(r.size.height, before.size.height, 1e-6);
    const NRect ra = c.node(a)->chartSpaceRectNonatomic();
    const NRect rd = c.node(d)->chartSpaceRectNonatomic();
    r = drag(nb, 1e5, 0);
    EXPECT_NEAR(r.origin.x, rd.origin.x - before.size.width, 1e-6);
    r = drag(nb, -1e5, 0);
    EXPECT_NEAR(r.origin.x, ra.origin.x + ra.size.width, 1e-6);
    // A node without neighbours has no bound.
    r = drag(c.node(loner), 3 * 800, 0);
    EXPECT_GT(r.origin.x, 2.9);
}

TEST(SankeyDrawerTest, OnlyDraggableNodesAreHit)
{
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        SankeyChart c(400, 300);
        GrafonSankeySeries* a = c.graph(2, {{0, 1, 1}})[0];
        c.settings()->dragEnabled = enabled;
        c.build();
        c.draw();
        GrafonSankeyNode* node = c.node(a);
        const NRect screen = node->screenSpaceRect();
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(
            NPoint{screen.origin.x + screen.size.width * 0.5, screen.origin.y + screen.size.height * 0.5}, 1, 1);
        EXPECT_EQ(node->hitWithHiLevelEvent(tap), enabled);
    }
}

// ------------------------------------------------------------ band draws

TEST(SankeyDrawerTest, BandDrawsBothSidesAndPicksOpaque)
{
    SankeyChart c(400, 300);
    GrafonSankeySeries* a = c.add(255);
    GrafonSankeySeries* target = c.add(100);
    SankeyChart::flow(a, target, 1);
    c.build();
    NSmartPtr<GrafonZoomInfo> zoom =
        GrafonZoomInfo::zoomInfo(false, 1, GrafonZoomDirectionNone, NPoint{1, 2}, NPoint{0, 0});
    std::vector<Draw> draws = c.draw(false, zoom);
    GrafonSankeyEdge* edge = c.edge(a, 0);
    const float b = float(2 * 1 * edge->width * 300 * 0.5);
    std::vector<Draw> bands;
    for (const Draw& d : draws)
        if (d.effectKey == 27)
            bands.push_back(d);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].primitive, 6);
    ASSERT_EQ(bands[0].uniform("u_width").size(), 4u);
    EXPECT_NEAR(bands[0].uniform("u_width")[0], b, 1e-3);
    EXPECT_EQ(bands[0].uniform("u_width")[1], 1.0f);
    EXPECT_NEAR(bands[1].uniform("u_width")[0], -b, 1e-3);
    EXPECT_NEAR(bands[1].uniform("u_width")[2], -b, 1e-3);
    EXPECT_NEAR(bands[0].uniform("u_alpha")[0], 0.3f, 1e-6);

    // Picking: opaque, in the band's own colour.
    std::vector<Draw> picked = c.draw(true, zoom);
    bool found = false;
    for (const Draw& d : picked) {
        if (d.effectKey != 27)
            continue;
        found = true;
        EXPECT_EQ(d.uniform("u_alpha")[0], 1.0f);
        EXPECT_EQ(d.uniform("u_colorTransition")[0], 1.0f);
        const std::vector<float> color = d.uniform("u_highlightColor");
        ASSERT_EQ(color.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(color[size_t(i)], edge->selectionColorNonatomic()[i]);
    }
    EXPECT_TRUE(found);
}

TEST(SankeyDrawerTest, AlphaBoostLastsOneFrame)
{
    SankeyChart c;
    GrafonSankeySeries* a = c.graph(2, {{0, 1, 1}})[0];
    c.build();
    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    highlighter->setValueForProp(NNumber::numberWithFloat(0.25f), GrafonPointHighlighterShiftPropKey);
    c.node(a)->setHighlighterNonatomic(highlighter);
    auto bandAlphas = [&] {
        std::vector<float> alphas;
        for (const Draw& d : c.draw())
            if (d.effectKey == 27)
                alphas.push_back(d.uniform("u_alpha")[0]);
        return alphas;
    };
    std::vector<float> boosted = bandAlphas();
    ASSERT_EQ(boosted.size(), 2u);
    EXPECT_NEAR(boosted[0], 0.55f, 1e-6);
    EXPECT_NEAR(boosted[1], 0.55f, 1e-6);
    c.node(a)->removePointHighlighterNonatomic();
    std::vector<float> plain = bandAlphas();
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_NEAR(plain[0], 0.3f, 1e-6);
}

// ------------------------------------------------------------ rebuilds

TEST(SankeyDrawerTest, RebuildsGiveTheirPickingIdsBack)
{
    SankeyChart c;
    c.graph(3, {{0, 1, 2}, {0, 2, 1}, {1, 2, 1}});
    c.build();
    c.draw();
    const uint64_t first = freeIds(c.h.manager);
    // Ids held back by a rebuild show after the first; a few more show that
    // they do not pile up.
    for (int i = 0; i < 20; ++i) {
        c.h.update();
        c.h.frame();
        c.draw();
    }
    EXPECT_EQ(freeIds(c.h.manager), first);
}

// A labelled graph built again (a data update, as a streaming or edited
// chart makes) keeps each label on its node: the label moves to the new
// node rather than being added to it while the old one still holds it.
TEST(SankeyDrawerTest, LabelledNodesRebuildWithTheirLabels)
{
    SankeyChart c;
    const std::vector<GrafonSankeySeries*> graph = c.graph(2, {{0, 1, 2}});
    for (GrafonSankeySeries* series : graph) {
        NSmartPtr<GrafonTooltip> label = NNew<GrafonTooltip>();
        label->setText(testsupport::str("node"));
        label->setRenderManager(c.h.manager);
        series->setLabel(label);
    }
    c.build();
    c.draw();
    for (int i = 0; i < 3; ++i) {
        c.h.update();
        c.h.frame();
        c.draw();
    }
    for (GrafonSankeySeries* series : graph)
        EXPECT_GT(c.pixels(series).size.height, 0);
}

TEST(SankeyDrawerTest, LayeredGraphsAreWalkedOncePerColumn)
{
    // 22 layers of 2 nodes, each connected to both nodes of the next layer:
    // 2^22 paths, but each node is entered once.
    SankeyChart c;
    const int layers = 22;
    std::vector<GrafonSankeySeries*> nodes;
    for (int i = 0; i < 2 * layers; ++i)
        nodes.push_back(c.add());
    for (int l = 0; l + 1 < layers; ++l)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                SankeyChart::flow(nodes[size_t(2 * l + i)], nodes[size_t(2 * l + 2 + j)], 1);
    c.build();
    ASSERT_NE(c.drawer->nodesNonatomic(), nullptr);
    for (int i = 0; i < 2 * layers; ++i) {
        SCOPED_TRACE(i);
        GrafonSankeyNode* n = c.node(nodes[size_t(i)]);
        EXPECT_EQ(n->level, i / 2);
        EXPECT_GE(n->row, 0);
        EXPECT_LT(n->row, 2 * layers);
    }
}

} // namespace sankeytest
