// The treemap drawer: the squarified layout checked against rectangles
// worked out by hand and, over seeded random weight lists, against the
// tiling and area rules; insets along the square and between neighbours;
// the small-box rebalancing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonHierarchySeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonTreemapDrawer.h"
#include "NMutableArray.h"
#include "NString.h"
#include "TestSupport.h"

namespace treemapdrawertests {

constexpr uint64_t kStride = GrafonTreeBoxFactory::kStride;

NSmartPtr<GrafonTreeNode> leaf(double weight)
{
    return GrafonTreeNode::node(nullptr, nullptr, GrafonPointState::pointStateWithValue(weight));
}

// A root over the unit square with leaves of those weights.
NSmartPtr<GrafonTreeNode> square(const std::vector<double>& weights)
{
    NSmartPtr<GrafonTreeNode> root = GrafonTreeNode::root();
    for (double weight : weights)
        root->addChild(leaf(weight));
    root->rect = NRect{NPoint{0, 0}, NSize{1, 1}};
    return root;
}

void expectRect(const NRect& got, double x, double y, double w, double h, const std::string& what)
{
    EXPECT_NEAR(got.origin.x, x, 1e-12) << what;
    EXPECT_NEAR(got.origin.y, y, 1e-12) << what;
    EXPECT_NEAR(got.size.width, w, 1e-12) << what;
    EXPECT_NEAR(got.size.height, h, 1e-12) << what;
}

TEST(TreemapLayout, SevenWeightsFormRowsAndColumnsWorkedOutByHand)
{
    NSmartPtr<GrafonTreeMapDrawer> drawer = NNew<GrafonTreeMapDrawer>();
    NSmartPtr<GrafonTreeNode> root = square({1, 2, 6, 3, 2, 6, 4});
    drawer->squarifyNode(root, false);
    struct Expected {
        double weight, x, y, w, h;
    };
    const std::vector<Expected> expected = {
        {6, 0, 0, 0.5, 0.5},
        {6, 0.5, 0, 0.5, 0.5},
        {4, 0, 0.5, 1.0 / 3, 0.5},
        {3, 1.0 / 3, 0.5, 0.25, 0.5},
        {2, 7.0 / 12, 0.5, 5.0 / 24, 0.4},
        {2, 19.0 / 24, 0.5, 5.0 / 24, 0.4},
        {1, 7.0 / 12, 0.9, 5.0 / 12, 0.1},
    };
    ASSERT_EQ(root->childCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_DOUBLE_EQ(root->childAt(i)->weight, e.weight) << i;
        expectRect(root->childAt(i)->rect, e.x, e.y, e.w, e.h, "box " + std::to_string(i));
    }
}

TEST(TreemapLayout, FourEqualWeightsMakeATwoByTwoGrid)
{
    NSmartPtr<GrafonTreeMapDrawer> drawer = NNew<GrafonTreeMapDrawer>();
    NSmartPtr<GrafonTreeNode> root = square({1, 1, 1, 1});
    drawer->squarifyNode(root, false);
    std::vector<std::pair<double, double>> corners;
    for (uint64_t i = 0; i < 4; ++i) {
        const NRect& r = root->childAt(i)->rect;
        EXPECT_NEAR(r.size.width, 0.5, 1e-12) << i;
        EXPECT_NEAR(r.size.height, 0.5, 1e-12) << i;
        corners.emplace_back(r.origin.x, r.origin.y);
    }
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<double, double>> grid = {{0, 0}, {0, 0.5}, {0.5, 0}, {0.5, 0.5}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].first, grid[i].first, 1e-12);
        EXPECT_NEAR(corners[i].second, grid[i].second, 1e-12);
    }
}

// Children inside the parent, without overlap, covering its area, each in
// proportion to its weight; then the same below every child.
void expectTiling(GrafonTreeNode* node, int& checked)
{
    const uint64_t n = node->childCount();
    if (n == 0)
        return;
    const NRect& p = node->rect;
    const double parentArea = p.size.width * p.size.height;
    double total = 0, covered = 0;
    for (uint64_t i = 0; i < n; ++i)
        total += node->childAt(i)->weight;
    for (uint64_t i = 0; i < n; ++i) {
        GrafonTreeNode* child = node->childAt(i);
        const NRect& r = child->rect;
        EXPECT_GE(r.origin.x, p.origin.x - 1e-9);
        EXPECT_GE(r.origin.y, p.origin.y - 1e-9);
        EXPECT_LE(r.origin.x + r.size.width, p.origin.x + p.size.width + 1e-9);
        EXPECT_LE(r.origin.y + r.size.height, p.origin.y + p.size.height + 1e-9);
        const double area = r.size.width * r.size.height;
        EXPECT_NEAR(area, parentArea * child->weight / total, 1e-9);
        covered += area;
        for (uint64_t j = i + 1; j < n; ++j) {
            const NRect& o = node->childAt(j)->rect;
            const double w =
                std::min(r.origin.x + r.size.width, o.origin.x + o.size.width) - std::max(r.origin.x, o.origin.x);
            const double h =
                std::min(r.origin.y + r.size.height, o.origin.y + o.size.height) - std::max(r.origin.y, o.origin.y);
            if (w > 0 && h > 0) {
                EXPECT_LT(w * h, 1e-12) << "overlap of " << i << " and " << j;
            }
        }
        expectTiling(child, checked);
    }
    EXPECT_NEAR(covered, parentArea, 1e-9);
    ++checked;
}

TEST(TreemapLayout, RandomWeightListsTileTheirParentInProportion)
{
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> weight(0.01, 100.0);
    std::uniform_int_distribution<int> count(1, 25);
    NSmartPtr<GrafonTreeMapDrawer> drawer = NNew<GrafonTreeMapDrawer>();
    int checked = 0;
    for (int list = 0; list < 200; ++list) {
        NSmartPtr<GrafonTreeNode> root = GrafonTreeNode::root();
        const int groups = count(random) % 5 + 1;
        for (int g = 0; g < groups; ++g) {
            // An inner node (a root has a children array) holding leaves.
            NSmartPtr<GrafonTreeNode> inner = GrafonTreeNode::root();
            for (int i = count(random); i > 0; --i)
                inner->addChild(leaf(weight(random)));
            root->addChild(inner);
        }
        root->rect = NRect{NPoint{0, 0}, NSize{list % 2 ? 1.0 : 1.7, list % 3 ? 1.0 : 0.3}};
        drawer->squarifyNode(root, false);
        expectTiling(root, checked);
        if (HasFailure())
            FAIL() << "list " << list;
    }
    EXPECT_GT(checked, 400);
}

// Weights at the ends of what a double holds share the parent as any
// others do: area / the sum of denormal weights is beyond a double, and
// boxes of that scale had no size.
TEST(TreemapLayout, DenormalAndHugeWeightsTileTheirParentInProportion)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const std::vector<std::vector<double>> lists = {
        {denormal},
        {denormal, 4 * denormal, 1e-310},
        {denormal, denormal, denormal, denormal},
        {1e-320, 2.5e-308, 1e-315},
        {3e38, 3e38, 1e38},
    };
    NSmartPtr<GrafonTreeMapDrawer> drawer = NNew<GrafonTreeMapDrawer>();
    for (const std::vector<double>& weights : lists) {
        SCOPED_TRACE(::testing::PrintToString(weights));
        NSmartPtr<GrafonTreeNode> root = square(weights);
        drawer->squarifyNode(root, false);
        int checked = 0;
        expectTiling(root, checked);
        EXPECT_EQ(checked, 1);
        for (uint64_t i = 0; i < root->childCount(); ++i) {
            const NRect& r = root->childAt(i)->rect;
            EXPECT_TRUE(std::isfinite(r.size.width) && std::isfinite(r.size.height)) << i;
        }
    }
}

TEST(TreemapLayout, RowEstimateIsTheWorstAspectRatio)
{
    // A row of areas 0.25 and 0.25 along a side of 1: a strip 0.5 thick,
    // boxes 0.5 long, both square. One area of 0.5: a box 1 by 0.5.
    EXPECT_DOUBLE_EQ(GrafonTreeMapDrawer::estimate(0.25, 0.25, 0.5, 1), 1.0);
    EXPECT_DOUBLE_EQ(GrafonTreeMapDrawer::estimate(0.5, 0.5, 0.5, 1), 2.0);
    // Areas 0.1 and 0.4 along 1: boxes 0.2 and 0.8 long, 0.5 thick.
    EXPECT_DOUBLE_EQ(GrafonTreeMapDrawer::estimate(0.1, 0.4, 0.5, 1), 2.5);
    double smallest = -1, largest = -1, sum = -1;
    GrafonTreeMapDrawer::calcRowParams({}, 1, 2, smallest, largest, sum);
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(largest, 0);
    EXPECT_EQ(sum, 0);
}

// Weights of zero, below zero or not a number take no area: the other
// boxes share the parent among themselves, and the boxes that weigh
// nothing are of no size and no insets (nothing of them reaches a pixel),
// as is everything under them. A node whose children weigh nothing keeps
// its own box, as a leaf does.
TEST(TreemapLayout, WeightsOfZeroOrBelowTakeNoArea)
{
    NSmartPtr<GrafonTreeMapDrawer> drawer = NNew<GrafonTreeMapDrawer>();
    struct Case {
        const char* name;
        std::vector<double> weights;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0}},
        {"one below zero", {3, 2, -1}},
        {"zero and below among others", {-4, 1, 0, 1, -0.5, 2}},
        {"not a number", {1, std::nan(""), 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonTreeNode> root = square(c.weights);
        drawer->squarifyNode(root, false);
        double total = 0;
        for (double w : c.weights)
            total += w > 0 ? w : 0;
        double covered = 0;
        for (uint64_t i = 0; i < root->childCount(); ++i) {
            const GrafonTreeNode* box = root->childAt(i);
            const NRect& r = box->rect;
            SCOPED_TRACE(testing::Message() << "weight " << box->weight);
            ASSERT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.origin.y));
            ASSERT_TRUE(std::isfinite(r.size.width) && std::isfinite(r.size.height));
            EXPECT_GE(r.size.width, 0);
            EXPECT_GE(r.size.height, 0);
            EXPECT_GE(r.origin.x, -1e-12);
            EXPECT_GE(r.origin.y, -1e-12);
            EXPECT_LE(r.origin.x + r.size.width, 1 + 1e-12);
            EXPECT_LE(r.origin.y + r.size.height, 1 + 1e-12);
            const double area = r.size.width * r.size.height;
            covered += area;
            if (box->weight > 0) {
                EXPECT_NEAR(area, box->weight / total, 1e-12);
            } else {
                EXPECT_EQ(area, 0);
                EXPECT_EQ(box->insets.left, 0);
                EXPECT_EQ(box->insets.right, 0);
                EXPECT_EQ(box->insets.bottom, 0);
                EXPECT_EQ(box->insets.top, 0);
            }
        }
        EXPECT_NEAR(covered, total > 0 ? 1.0 : 0.0, 1e-12);
    }

    // An inner node of children that weigh nothing weighs nothing itself;
    // given a weight, it takes its share and draws as a leaf, its children
    // of no size.
    NSmartPtr<GrafonTreeNode> root = GrafonTreeNode::root();
    NSmartPtr<GrafonTreeNode> empty = GrafonTreeNode::root();
    empty->addChild(leaf(0));
    empty->addChild(leaf(-2));
    EXPECT_EQ(empty->weight, 0);
    empty->weight = 1;
    root->addChild(leaf(3));
    root->addChild(empty);
    root->addChild(leaf(-1));
    EXPECT_EQ(root->weight, 4);
    root->rect = NRect{NPoint{0, 0}, NSize{1, 1}};
    drawer->squarifyNode(root, false);
    EXPECT_NEAR(empty->rect.size.width * empty->rect.size.height, 0.25, 1e-12);
    for (uint64_t i = 0; i < empty->childCount(); ++i) {
        const NRect& r = empty->childAt(i)->rect;
        EXPECT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.origin.y)) << i;
        EXPECT_EQ(r.size.width * r.size.height, 0) << i;
    }
}

// ------------------------------------------------------------ through the chart

struct Treemap {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonTreeMapDrawer> drawer;

    NSmartPtr<GrafonTreeMapSeries> add(std::initializer_list<double> values)
    {
        NSmartPtr<GrafonTreeMapSeries> series = h.addSeries<GrafonTreeMapSeries>({});
        for (double value : values)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(value)));
        if (!drawer)
            drawer = h.drawerFor<GrafonTreeMapDrawer>(series);
        else
            drawer->addSeries(series);
        return series;
    }
    NSmartPtr<GrafonTreeNode> laidOut()
    {
        NSmartPtr<GrafonTreeNode> root = drawer->buildNodeTree();
        drawer->layoutNode(root);
        return root;
    }
};

TEST(TreemapInsets, BoxesOnTheSquareHaveNoInsetThereAndHalfAMarginBetween)
{
    Treemap t;
    t.add({1});
    t.add({1});
    NSmartPtr<GrafonTreeNode> root = t.laidOut();
    ASSERT_EQ(root->childCount(), 2u);
    // Two halves: a row along the top, then the rest.
    GrafonTreeNode* top = root->childAt(0);
    GrafonTreeNode* bottom = root->childAt(1);
    if (top->rect.origin.y > bottom->rect.origin.y)
        std::swap(top, bottom);
    expectRect(top->rect, 0, 0, 1, 0.5, "top");
    expectRect(bottom->rect, 0, 0.5, 1, 0.5, "bottom");
    struct Case {
        GrafonTreeNode* node;
        double left, right, bottom, top;
    };
    for (const Case& c : {Case{top, 0, 0, 2.5, 0}, Case{bottom, 0, 0, 0, 2.5}}) {
        EXPECT_DOUBLE_EQ(c.node->insets.left, c.left);
        EXPECT_DOUBLE_EQ(c.node->insets.right, c.right);
        EXPECT_DOUBLE_EQ(c.node->insets.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(c.node->insets.top, c.top);
    }
    // The point of each series lies along all four of its series' edges:
    // the series' inset there plus one margin (no border).
    GrafonTreeNode* point = top->childAt(0);
    EXPECT_DOUBLE_EQ(point->insets.left, 5);
    EXPECT_DOUBLE_EQ(point->insets.bottom, 7.5);
}

TEST(TreemapInsets, ASeriesLabelSitsAtTheTopLeftAndPushesTheChildrenDown)
{
    Treemap t;
    NSmartPtr<GrafonTreeMapSeries> series = t.add({1});
    series->setBorderThickness(2);
    NSmartPtr<GrafonTooltip> label = NNew<GrafonTooltip>();
    label->setText(testsupport::str("Sales"));
    label->setRenderManager(t.h.manager);
    series->setLabel(label);
    NSmartPtr<GrafonTreeNode> root = t.laidOut();
    const NSize size = label->contentSize();
    ASSERT_GT(size.height, 0);
    GrafonTreeNode* point = root->childAt(0)->childAt(0);
    // Along the series' edges: its inset (0) + its border (2) + the margin
    // (5); the top also below the label.
    EXPECT_DOUBLE_EQ(point->insets.left, 7);
    EXPECT_DOUBLE_EQ(point->insets.bottom, 7);
    EXPECT_NEAR(point->insets.top, size.height + 7, 1e-9);
    GrafonTooltipOrigin* origin = label->origin();
    ASSERT_NE(origin, nullptr);
    EXPECT_NEAR(origin->newOffset().x, size.width / 2 + 5, 1e-9);
    EXPECT_NEAR(origin->newOffset().y, -5 - size.height, 1e-9);
}

TEST(TreemapInsets, PostedBoxesCarryTheInsetsAsPixelOffsetsAndNoConnectors)
{
    Treemap t;
    t.add({1});
    t.add({1});
    t.h.update();
    t.h.frame();
    std::vector<GrafonModel*> models = drawertest::postedModels(t.drawer);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0]->vertexFloatCount(), 4 * 4 * kStride);
    const float* v = models[0]->vertices();
    // The first box is the top half (y up: from 0.5 to 1); corner 0 is its
    // bottom-left with offsets (left, bottom) = (0, 2.5).
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    EXPECT_FLOAT_EQ(v[2 * kStride + 1], 1.0f);
    EXPECT_FLOAT_EQ(v[27], 0.0f);
    EXPECT_FLOAT_EQ(v[28], 2.5f);
    NArray* borders = t.drawer->borderModelsNonatomic();
    EXPECT_TRUE(!borders || borders->count() == 0);
}

TEST(TreemapRebalance, BoxesOfOneSizeThatAreAllTooSmallKeepFiniteWeights)
{
    Treemap t;
    NSmartPtr<GrafonTreeMapSeriesSettings> settings = t.h.chart->seriesSettings<GrafonTreeMapSeriesSettings>();
    settings->preventSmallBoxes = true;
    settings->minimalSizeApproximation = 5000;
    t.add({1, 1});
    NSmartPtr<GrafonTreeNode> root = t.laidOut();
    GrafonTreeNode* series = root->childAt(0);
    ASSERT_EQ(series->childCount(), 2u);
    for (uint64_t i = 0; i < 2; ++i) {
        GrafonTreeNode* one = series->childAt(i);
        EXPECT_TRUE(std::isfinite(one->weight)) << i;
        EXPECT_TRUE(std::isfinite(one->rect.origin.x) && std::isfinite(one->rect.size.width)) << i;
        EXPECT_TRUE(std::isfinite(one->rect.origin.y) && std::isfinite(one->rect.size.height)) << i;
    }
}

TEST(TreemapRebalance, ATinyLeafGrowsTowardTheMinimalSize)
{
    Treemap t;
    NSmartPtr<GrafonTreeMapSeriesSettings> settings = t.h.chart->seriesSettings<GrafonTreeMapSeriesSettings>();
    t.add({1000, 0.01});
    auto tinySide = [&](bool prevent) {
        settings->preventSmallBoxes = prevent;
        NSmartPtr<GrafonTreeNode> root = t.laidOut();
        GrafonTreeNode* series = root->childAt(0);
        GrafonTreeNode* tiny =
            series->childAt(0)->weight < series->childAt(1)->weight ? series->childAt(0) : series->childAt(1);
        return std::min(tiny->rect.size.width * 800 - tiny->insets.left - tiny->insets.right,
                        tiny->rect.size.height * 600 - tiny->insets.bottom - tiny->insets.top);
    };
    const double before = tinySide(false);
    const double after = tinySide(true);
    EXPECT_LT(before, 0);
    EXPECT_GT(after, before);
    EXPECT_NEAR(after, 10.0, 2.0);
}

} // namespace treemapdrawertests
