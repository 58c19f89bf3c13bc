// The chart controller's bubble, scatter, tree and tree-map charts over a
// public chart on the recording back end: their series, the states of
// their points with the markers that colour and size them, the tree's
// nodes, leaves and labels, the scheme's and the border switch's effect on
// them; and when a rebuild starts its transition from the picture before.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChartController.h"
#include "ChartControllerTestSupport.h"
#include "DemoColorSchemes.h"
#include "DemoTables.h"
#include "Grafon.h"
#include "GrafonDrawer.h"
#include "GrafonLineDrawer.h"
#include "VistraAccess.h"
#include "VistraBrush.h"
#include "VistraBubbleSeries.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraLegend.h"
#include "VistraMarker.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSizeAxis.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"
#include "VistraTooltip.h"
#include "VistraTreeSeries.h"
#include "VistraValueAxis.h"

namespace chartcontrollerchartbuildstests {

struct NoWindow final : demo::ChartProtocol {
    void lockUI(bool) override {}
    void changeColorTheme() override {}
};

// A controller over a chart on the recording back end, set up as the
// window controller sets it up before the first build.
struct Ground {
    Ground(int64_t seriesCount, int64_t yearsCount, bool in3D = false, bool showBorder = false)
    {
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        controller = demo::ChartController::create(chart, demo::defaultChartServices());
        chartcontrollertest::prepareController(*controller, &window, seriesCount, yearsCount);
        controller->setDrawIn3D(in3D);
        controller->setShowBorder(showBorder);
    }
    ~Ground()
    {
        controller.reset();
        chart.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    Ground(const Ground&) = delete;
    Ground& operator=(const Ground&) = delete;

    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<demo::ChartController> controller;
    NoWindow window;
};

std::vector<std::shared_ptr<vistra::VistraPoint>> pointsOf(const vistra::VistraSeries& series)
{
    return series.points() ? *series.points() : std::vector<std::shared_ptr<vistra::VistraPoint>>{};
}

std::optional<vistra::Color> colorOf(const std::shared_ptr<vistra::VistraBrush>& brush)
{
    auto* solid = dynamic_cast<vistra::VistraSolidColorBrush*>(brush.get());
    return solid ? solid->color() : std::nullopt;
}

vistra::Color rgb255(int red, int green, int blue)
{
    return vistra::Color::rgb(float(red) / 255, float(green) / 255, float(blue) / 255);
}

vistra::Color paletteColor(int64_t index)
{
    const demo::Color& color = demo::lightPalette().brushes[index % demo::kPaletteSize];
    return vistra::Color::rgb(float(color.red), float(color.green), float(color.blue));
}

// The chart widgets keep scaled colours in 8-bit steps.
constexpr double kColorStep = 1.0 / 255;

void expectColorNear(const std::optional<vistra::Color>& found, const vistra::Color& wanted, const std::string& what)
{
    ASSERT_TRUE(found) << what;
    vistra::Color::RGBA a = found->rgba(), b = wanted.rgba();
    EXPECT_NEAR(a.red, b.red, kColorStep) << what;
    EXPECT_NEAR(a.green, b.green, kColorStep) << what;
    EXPECT_NEAR(a.blue, b.blue, kColorStep) << what;
    EXPECT_NEAR(a.alpha, b.alpha, kColorStep) << what;
}

// The marker of a bubble or scatter state as the build must make it: a
// copy of palette colour `index`, a lit sphere in 3D; in 2D a flat circle
// at opacity 0.8, ringed in the colour x 0.85 at thickness 2 while borders
// are shown.
void expectBubbleMarker(const vistra::VistraPointState& state, const demo::ChartController& controller, int64_t index,
                        float size, bool in3D, bool showBorder, const std::string& what)
{
    std::shared_ptr<vistra::VistraMarker> marker = state.marker();
    ASSERT_TRUE(marker) << what;
    EXPECT_FLOAT_EQ(marker->size(), size) << what;
    EXPECT_EQ(marker->shape(), in3D ? 2 : 1) << what;
    ASSERT_TRUE(marker->brush()) << what;
    EXPECT_NE(marker->brush(), controller.brushes()[size_t(index % 9)]) << what << ": a copy, not the scheme's brush";
    EXPECT_EQ(colorOf(marker->brush()), paletteColor(index)) << what;
    EXPECT_EQ(marker->brush()->shadingModel(), in3D ? 1 : 0) << what;
    EXPECT_FLOAT_EQ(marker->brush()->opacity(), in3D ? 1.0f : 0.8f) << what;
    if (!in3D && showBorder) {
        vistra::Color::RGBA c = paletteColor(index).rgba();
        expectColorNear(colorOf(marker->borderBrush()),
                        vistra::Color::rgb(c.red * 0.85f, c.green * 0.85f, c.blue * 0.85f), what + " ring");
        EXPECT_FLOAT_EQ(marker->borderThickness(), 2) << what;
    } else {
        EXPECT_FALSE(marker->borderBrush()) << what;
        EXPECT_FLOAT_EQ(marker->borderThickness(), 0) << what;
    }
}

struct Look {
    bool in3D;
    bool showBorder;
};
const Look kLooks[] = {{false, false}, {false, true}, {true, false}, {true, true}};

TEST(ChartControllerBubbles, ThreeSeriesOfTenYearsGiveThreePointsOfTenStatesFromTheBubbleTable)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(std::string(look.in3D ? "3D" : "2D") + (look.showBorder ? " with borders" : ""));
        Ground ground(3, 10, look.in3D, look.showBorder);
        ground.controller->changeChartType(8, 1);
        const auto& series = ground.chart->series();
        ASSERT_EQ(series.size(), 3u);
        EXPECT_EQ(ground.chart->drawIn3D(), look.in3D);
        for (int64_t t = 0; t < 3; ++t) {
            ASSERT_TRUE(std::dynamic_pointer_cast<vistra::VistraBubbleSeries>(series[size_t(t)]));
            EXPECT_EQ(series[size_t(t)]->tag(), t);
            auto points = pointsOf(*series[size_t(t)]);
            ASSERT_EQ(points.size(), 1u);
            ASSERT_TRUE(points[0]->states());
            const vistra::VistraPoint::States& states = *points[0]->states();
            ASSERT_EQ(states.size(), 10u);
            for (int64_t i = 0; i < 10; ++i) {
                const std::string what = "series " + std::to_string(t) + " year " + std::to_string(i);
                const vistra::VistraPointState& state = *states[size_t(i)];
                EXPECT_EQ(state.doubleX(), demo::bubbleValue(t, i, 0)) << what;
                EXPECT_EQ(state.doubleY(), demo::bubbleValue(t, i, 1)) << what;
                EXPECT_EQ(state.doubleZ(), demo::bubbleValue(t, i, 2)) << what;
                EXPECT_EQ(state.doubleX(), demo::regularValue(t, i, 0)) << what;
                expectBubbleMarker(state, *ground.controller, t + i, float(demo::bubbleValue(t, i, 3)), look.in3D,
                                   look.showBorder, what);
            }
        }
    }
}

TEST(ChartControllerBubbles, TheChartPlaysTheYearsOnItsTimeAxisWithAbsoluteAxes)
{
    for (int64_t type : {8, 9}) {
        SCOPED_TRACE(type);
        Ground ground(3, 7);
        ground.controller->setValueAxisType(2);
        ground.controller->changeChartType(type, 1);
        EXPECT_EQ(ground.chart->caption()->text(), type == 8 ? "Bubble" : "Scatter");
        std::shared_ptr<vistra::VistraCartesianSystem> system = ground.chart->cartesianSystem();
        EXPECT_EQ(system->valueAxesType(), 0);
        for (const auto& axis : {system->xAxis(), system->yAxis(), system->zAxis()})
            EXPECT_FALSE(axis->hasOffset());
        EXPECT_TRUE(system->zAxis()->labelsVisible());
        EXPECT_FLOAT_EQ(ground.chart->timeAxis()->animationTime(), 7);
        EXPECT_EQ(ground.controller->timeAxisDataSourceTimestampsForAxis(*ground.chart->timeAxis()),
                  (std::vector<std::string>{"2007", "2008", "2009", "2010", "2011", "2012", "2013"}));
        vistra::VistraSizeAxis& sizes = *ground.chart->sizeAxis();
        EXPECT_FLOAT_EQ(ground.controller->sizeAxisDataSourceMinSizeForSizeAxis(sizes), type == 8 ? 10 : 15);
        EXPECT_FLOAT_EQ(ground.controller->sizeAxisDataSourceMaxSizeForSizeAxis(sizes), type == 8 ? 50 : 15);
    }
}

TEST(ChartControllerBubbles, ScatterGivesElevenPointsPerSeriesOnTheCurveWithOneStatePerYear)
{
    const double pi = std::acos(-1.0);
    const int64_t n = 4, years = 6;
    for (const Look& look : kLooks) {
        SCOPED_TRACE(std::string(look.in3D ? "3D" : "2D") + (look.showBorder ? " with borders" : ""));
        Ground ground(n, years, look.in3D, look.showBorder);
        ground.controller->changeChartType(9, 1);
        const auto& series = ground.chart->series();
        ASSERT_EQ(int64_t(series.size()), n);
        for (int64_t t = 0; t < n; ++t) {
            ASSERT_TRUE(std::dynamic_pointer_cast<vistra::VistraBubbleSeries>(series[size_t(t)]));
            auto points = pointsOf(*series[size_t(t)]);
            ASSERT_EQ(points.size(), 11u);
            for (int64_t p = 0; p < 11; ++p) {
                ASSERT_TRUE(points[size_t(p)]->states());
                const vistra::VistraPoint::States& states = *points[size_t(p)]->states();
                ASSERT_EQ(int64_t(states.size()), years);
                for (int64_t i = 0; i < years; ++i) {
                    const std::string what =
                        "series " + std::to_string(t) + " point " + std::to_string(p) + " year " + std::to_string(i);
                    const double a = double(t + 2 * i + n * p) * 2 * pi / double(10 * n);
                    const vistra::VistraPointState& state = *states[size_t(i)];
                    EXPECT_NEAR(state.doubleX(), std::sin(3 * a), 1e-12) << what;
                    EXPECT_NEAR(state.doubleY(), std::sin(4 * a), 1e-12) << what;
                    EXPECT_NEAR(state.doubleZ(), std::sin(7 * a), 1e-12) << what;
                    // A series keeps one colour in 2D; in 3D it turns with the years.
                    expectBubbleMarker(state, *ground.controller, look.in3D ? t + i : t, 1, look.in3D, look.showBorder,
                                       what);
                }
            }
        }
    }
}

TEST(ChartControllerBubbles, NoSeriesBuildsAnEmptyChart)
{
    for (int64_t type : {8, 9}) {
        Ground ground(0, 5);
        ground.controller->changeChartType(type, 1);
        EXPECT_TRUE(ground.chart->series().empty()) << type;
    }
}

// The border switch rings the flat bubbles of a chart on show; the lit
// spheres of 3D have no ring either way.
TEST(ChartControllerBubbles, TheBorderSwitchRingsTheBubblesOnShowIn2DOnly)
{
    for (bool in3D : {false, true}) {
        for (int64_t type : {8, 9}) {
            SCOPED_TRACE(std::to_string(type) + (in3D ? " 3D" : " 2D"));
            Ground ground(2, 4, in3D);
            ground.controller->changeChartType(type, 1);
            ground.controller->setLayoutBorder(true);
            auto points = pointsOf(*ground.chart->series().at(1));
            ASSERT_FALSE(points.empty());
            ASSERT_TRUE(points[0]->states());
            const vistra::VistraPointState& state = *points[0]->states()->at(3);
            expectBubbleMarker(state, *ground.controller, type == 8 || in3D ? 1 + 3 : 1,
                               type == 8 ? float(demo::bubbleValue(1, 3, 3)) : 1, in3D, true, "after the switch");
            ground.controller->setLayoutBorder(false);
            points = pointsOf(*ground.chart->series().at(1));
            ASSERT_FALSE(points.empty());
            EXPECT_FALSE(points[0]->states()->at(3)->marker()->borderBrush());
        }
    }
}

// ---------------------------------------------------------------- tree

struct Leaf {
    double value;
    std::string name;
};

// The nodes by tag: the node's name, its children's tags and its leaves.
struct Node {
    std::string name;
    std::vector<int64_t> children;
    std::vector<Leaf> leaves;
    vistra::Color fill;
    float borderThickness;
};

std::vector<Node> expectedTree()
{
    const vistra::Color orange = vistra::Color::rgb(0.99f, 0.68f, 0.0f);
    return {
        {"Total Revenue", {1, 2}, {}, vistra::Color::gray(0.8f), 2},
        {"Cost of Sales", {}, {{6, "R&D"}, {5, "Design"}, {4, "Testing"}, {3, "Support"}}, orange, 1},
        {"Gross Profit", {3}, {{8, "Operating Profit"}}, vistra::Color::rgb(0.38f, 0.85f, 0.21f), 1},
        {"Operating Expenses", {}, {{9, "Transportation"}, {10, "Housing"}}, orange, 1},
    };
}

// A label as the build makes it; the tree map's drawer sets the alignment
// of its nodes' labels itself (at the top of each box).
void expectLabel(const std::shared_ptr<vistra::VistraTooltip>& label, const std::string& text, const std::string& what,
                 bool ownAlignment = true)
{
    ASSERT_TRUE(label) << what;
    EXPECT_EQ(label->text(), text) << what;
    if (ownAlignment) {
        EXPECT_EQ(label->verticalAlignment(), 1u) << what;
    }
    EXPECT_FALSE(label->alwaysInPlotArea()) << what;
}

// Nodes, children, fills, thicknesses, labels and leaves, the same in the
// tree and the tree map; the tree's borders and connections take the
// scheme's pair, the tree map's borders a fixed pair.
TEST(ChartControllerTrees, FourNodesWithTheirChildrenLeavesAndLabels)
{
    const std::vector<Node> nodes = expectedTree();
    for (int64_t type : {18, 19}) {
        SCOPED_TRACE(type);
        Ground ground(5, 5, true);
        ground.controller->setShowLegend(true);
        ground.controller->changeChartType(type, 1);
        EXPECT_FALSE(ground.chart->drawIn3D());
        EXPECT_FALSE(ground.chart->legend()->visible());
        EXPECT_EQ(ground.chart->caption()->text(), type == 18 ? "Tree" : "Tree Map");
        const auto& series = ground.chart->series();
        ASSERT_EQ(series.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            const std::string what = "node " + std::to_string(k);
            auto node = std::dynamic_pointer_cast<vistra::VistraTreeSeries>(series[k]);
            ASSERT_TRUE(node) << what;
            EXPECT_EQ(bool(std::dynamic_pointer_cast<vistra::VistraTreeMapSeries>(series[k])), type == 19) << what;
            EXPECT_EQ(node->tag(), int64_t(k));
            std::vector<int64_t> children;
            for (const auto& child : node->subSeries())
                children.push_back(child->tag());
            EXPECT_EQ(children, nodes[k].children) << what;
            EXPECT_EQ(colorOf(node->brush()), nodes[k].fill) << what;
            EXPECT_FLOAT_EQ(node->borderThickness(), nodes[k].borderThickness) << what;
            expectLabel(node->label(), nodes[k].name, what, type == 18);
            if (type == 18) {
                const demo::Color& border = demo::colorScheme(0)->treeBorders[k % 2];
                const vistra::Color wanted =
                    vistra::Color::rgb(float(border.red), float(border.green), float(border.blue));
                EXPECT_EQ(colorOf(node->borderBrush()), wanted) << what;
                if (k > 0)
                    expectColorNear(node->connectionLineColor(), wanted, what + " connection");
            } else {
                EXPECT_EQ(colorOf(node->borderBrush()), k % 2 == 0 ? rgb255(0, 112, 0) : rgb255(181, 23, 0)) << what;
            }
            auto points = pointsOf(*node);
            ASSERT_EQ(points.size(), nodes[k].leaves.size()) << what;
            for (size_t p = 0; p < points.size(); ++p) {
                ASSERT_TRUE(points[p]->singleState()) << what;
                EXPECT_EQ(points[p]->singleState()->value(), nodes[k].leaves[p].value) << what << " leaf " << p;
                expectLabel(points[p]->label(), nodes[k].leaves[p].name, what + " leaf " + std::to_string(p));
            }
        }
    }
}

// A scheme change gives the tree's borders and connections the new
// scheme's pair and leaves the tree map's own pair alone.
TEST(ChartControllerTrees, ASchemeChangeRecoloursTheTreesBordersOnly)
{
    for (int64_t type : {18, 19}) {
        SCOPED_TRACE(type);
        Ground ground(3, 5);
        ground.controller->changeChartType(type, 1);
        ground.controller->setLayoutTheme(1);
        const auto& series = ground.chart->series();
        ASSERT_EQ(series.size(), 4u);
        const vistra::Color dark[2] = {rgb255(0, 206, 0), rgb255(247, 140, 123)};
        const vistra::Color own[2] = {rgb255(0, 112, 0), rgb255(181, 23, 0)};
        for (size_t k = 0; k < 4; ++k) {
            auto node = std::dynamic_pointer_cast<vistra::VistraTreeSeries>(series[k]);
            ASSERT_TRUE(node);
            EXPECT_EQ(colorOf(node->borderBrush()), type == 18 ? dark[k % 2] : own[k % 2]) << k;
            if (type == 18)
                expectColorNear(node->connectionLineColor(), dark[k % 2], "connection " + std::to_string(k));
        }
    }
}

// The tree map's leaves carry rims, the first node's sunk in orange, the
// second's raised in green, as thick as the border switch says.
TEST(ChartControllerTrees, TreeMapLeavesCarryRimsThatFollowTheBorderSwitch)
{
    for (bool bordered : {false, true}) {
        SCOPED_TRACE(bordered ? "built with borders" : "built without borders");
        Ground ground(3, 5, false, bordered);
        ground.controller->changeChartType(19, 1);
        auto rimsOf = [&](size_t node) {
            std::vector<std::shared_ptr<vistra::VistraRim>> rims;
            for (const auto& point : pointsOf(*ground.chart->series().at(node)))
                rims.push_back(std::dynamic_pointer_cast<vistra::VistraRim>(point->currentState()->marker()));
            return rims;
        };
        for (size_t node : {1u, 2u, 3u})
            for (const auto& rim : rimsOf(node)) {
                ASSERT_TRUE(rim) << node;
                EXPECT_FLOAT_EQ(rim->thickness(), bordered ? 5 : 0) << node;
                ASSERT_TRUE(rim->topLeftColor() && rim->bottomRightColor()) << node;
                vistra::Color::RGBA topLeft = rim->topLeftColor()->rgba();
                vistra::Color::RGBA bottomRight = rim->bottomRightColor()->rgba();
                const double lightTop = topLeft.red + topLeft.green + topLeft.blue;
                const double lightBottom = bottomRight.red + bottomRight.green + bottomRight.blue;
                if (node == 2) {
                    EXPECT_GT(lightTop, lightBottom) << "raised: lit from the top left";
                    EXPECT_GT(topLeft.green, topLeft.red) << "green";
                } else {
                    EXPECT_LT(lightTop, lightBottom) << node << " sunk: shaded at the top left";
                    EXPECT_GT(bottomRight.red, bottomRight.green) << node << " orange";
                }
            }
        EXPECT_TRUE(pointsOf(*ground.chart->series().at(0)).empty());
        ground.controller->setLayoutBorder(!bordered);
        for (size_t node : {1u, 2u, 3u})
            for (const auto& rim : rimsOf(node)) {
                ASSERT_TRUE(rim);
                EXPECT_FLOAT_EQ(rim->thickness(), bordered ? 0 : 5) << node;
            }
    }
}

// ---------------------------------------------------------- transitions

// How many entries of a drawer's cache of a build the next build took as
// its starting picture (-1: no cache); the line drawer keeps a row of
// entries for each series.
int startsTakenFrom(NMutableArray* cache)
{
    if (!cache)
        return -1;
    int taken = 0;
    for (uint64_t s = 0; s < cache->count(); ++s) {
        if (NMutableArray* entries = NQueryClass<NMutableArray>(cache->objectAtIndexNR(s)))
            for (uint64_t p = 0; p < entries->count(); ++p)
                if (GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(p)))
                    taken += entry->used ? 1 : 0;
        if (GrafonLineCacheRow* row = NQueryClass<GrafonLineCacheRow>(cache->objectAtIndexNR(s)))
            taken += int(row->usedCount());
    }
    return taken;
}

// The cache the chart's one drawer kept of the last build.
NSmartPtr<NMutableArray> lastPicture(Grafon* chart)
{
    NMutableArray* drawers = chart->drawers();
    if (!drawers || drawers->count() != 1)
        return nullptr;
    GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(drawers->objectAtIndexNR(0));
    return drawer ? drawer->previousCache() : nullptr;
}

// A rebuild in the same dimension morphs from the picture before (the
// drawer starts from its cache); a switch of dimension starts afresh, also
// for the charts whose dimension is fixed.
TEST(ChartControllerTransitions, ADimensionSwitchResetsTheTransitionASameDimensionRebuildDoesNot)
{
    for (int64_t type : {0, 3, 11, 18, 19}) {
        SCOPED_TRACE(type);
        Ground ground(3, 5);
        ground.controller->changeChartType(type, 1);
        struct Step {
            const char* what;
            std::function<void(demo::ChartController&)> change;
            bool morphs;
        };
        const Step steps[] = {
            {"same years in 2D", [](demo::ChartController& c) { c.changeNumberOfYears(5); }, true},
            {"to 3D", [](demo::ChartController& c) { c.changeDimension(1); }, false},
            {"same years in 3D", [](demo::ChartController& c) { c.changeNumberOfYears(5); }, true},
            {"3D again", [](demo::ChartController& c) { c.changeDimension(1); }, true},
            {"back to 2D", [](demo::ChartController& c) { c.changeDimension(0); }, false},
        };
        for (const Step& step : steps) {
            NSmartPtr<NMutableArray> before = lastPicture(ground.recording.grafon);
            ASSERT_TRUE(before) << step.what;
            ASSERT_EQ(startsTakenFrom(before), 0) << step.what;
            step.change(*ground.controller);
            if (step.morphs)
                EXPECT_GT(startsTakenFrom(before), 0) << step.what;
            else
                EXPECT_EQ(startsTakenFrom(before), 0) << step.what;
        }
    }
}

// The drawer class of each series of the chart, in order ("-" for a series
// without a drawer).
std::vector<std::string> seriesDrawers(const vistra::Vistra& chart)
{
    std::vector<std::string> classes;
    for (const auto& series : chart.series()) {
        GrafonDrawer* drawer = vistra::SeriesAccess::series3D(*series)->drawer();
        classes.push_back(drawer ? drawer->className() : "-");
    }
    return classes;
}

// Every type after each type that has a drawer of its class or of a class
// derived from it, as a user switches types: each series is drawn by the
// drawer class a fresh build gives it, whatever the type before left on
// the chart (a line after the step line was drawn in steps by the step
// line's drawer), in 2D and in 3D, with smoothed lines.
TEST(ChartControllerTransitions, EachTypeAfterATypeOfARelatedDrawerGetsTheDrawersOfAFreshBuild)
{
    constexpr int64_t kTypes = 29;
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        auto build = [&](Ground& ground, int64_t type) {
            ground.controller->setDrawIn3D(in3D);
            ground.controller->setSmoothData(true);
            ground.controller->changeChartType(type, 1);
        };
        // Each type's drawers afresh: the classes of its series' drawers,
        // and the class name records of its drawers.
        std::vector<std::vector<std::string>> fresh(kTypes);
        std::vector<std::vector<const char*>> names(kTypes);
        for (int64_t type = 0; type < kTypes; ++type) {
            Ground ground(3, 5, in3D);
            build(ground, type);
            fresh[size_t(type)] = seriesDrawers(*ground.chart);
            NMutableArray* drawers = ground.recording.grafon->drawers();
            for (uint64_t i = 0; i < drawers->count(); ++i)
                names[size_t(type)].push_back(drawers->objectAtIndexNR(i)->className());
        }
        // Types are related when a drawer of one is of a class of the
        // other's drawers or derives from it.
        std::vector<std::vector<bool>> related(kTypes, std::vector<bool>(kTypes, false));
        for (int64_t a = 0; a < kTypes; ++a) {
            Ground ground(3, 5, in3D);
            build(ground, a);
            NMutableArray* drawers = ground.recording.grafon->drawers();
            for (uint64_t i = 0; i < drawers->count(); ++i)
                for (int64_t b = 0; b < kTypes; ++b)
                    for (const char* name : names[size_t(b)])
                        if (drawers->objectAtIndexNR(i)->queryClass(name))
                            related[size_t(a)][size_t(b)] = related[size_t(b)][size_t(a)] = true;
        }
        EXPECT_TRUE(related[4][3]) << "the step line's drawer is a line drawer";
        int pairs = 0;
        for (int64_t before = 0; before < kTypes; ++before)
            for (int64_t type = 0; type < kTypes; ++type) {
                if (!related[size_t(before)][size_t(type)])
                    continue;
                SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(type));
                Ground ground(3, 5, in3D);
                build(ground, before);
                build(ground, type);
                EXPECT_EQ(seriesDrawers(*ground.chart), fresh[size_t(type)]);
                ++pairs;
            }
        EXPECT_GT(pairs, kTypes);
    }
}

} // namespace chartcontrollerchartbuildstests
