// The tree drawer on the recording back end: the node tree built from the
// series (roots, loops, depth), the row layout worked out by hand, and the
// box and connector models read back vertex by vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonHierarchySeries.h"
#include "GrafonRim.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonTreeDrawer.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace treedrawertests {

N_DECLARE_CLASSNAME(ProbeTreeDrawer);
N_DEFINE_CLASSNAME(ProbeTreeDrawer);

// Shows the border thicknesses the drawer posted.
class ProbeTreeDrawer : public NInherits<ProbeTreeDrawer, GrafonTreeDrawer, ProbeTreeDrawer_className> {
public:
    std::vector<float> thicknesses() const
    {
        std::vector<float> out;
        for (uint64_t i = 0; m_borderThicknesses && i < m_borderThicknesses->count(); ++i)
            out.push_back(NQueryClass<NNumber>(m_borderThicknesses->objectAtIndexNR(i))->floatValue());
        return out;
    }
};

constexpr uint64_t kStride = GrafonTreeBoxFactory::kStride;

// The lines logged while the body runs, without their time-of-day prefix.
std::vector<std::string> loggedLines(const std::function<void()>& body)
{
    std::istringstream captured(testsupport::captureDebugOutput(body));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(captured, line)) {
        size_t space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return lines;
}

struct Tree {
    drawertest::DrawerHarness h;
    NSmartPtr<ProbeTreeDrawer> drawer;

    // A tree series of the chart with one point per value, added to the
    // drawer.
    NSmartPtr<GrafonTreeSeries> add(std::initializer_list<double> values, NWBrush* brush = nullptr)
    {
        NSmartPtr<GrafonTreeSeries> series = h.addSeries<GrafonTreeSeries>({}, brush);
        for (double value : values)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(value)));
        if (!drawer)
            drawer = h.drawerFor<ProbeTreeDrawer>(series);
        else
            drawer->addSeries(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    NSmartPtr<GrafonTreeNode> laidOut()
    {
        NSmartPtr<GrafonTreeNode> root = drawer->buildNodeTree();
        drawer->layoutNode(root);
        return root;
    }
    std::vector<GrafonModel*> models() { return drawertest::postedModels(drawer); }
};

// The row centre lines (y downward) of every node in depth-first order.
void collectCentres(GrafonTreeNode* node, std::vector<double>& out)
{
    if (node->series())
        out.push_back(node->rect.origin.y + node->rect.size.height / 2);
    for (uint64_t i = 0; i < node->childCount(); ++i)
        collectCentres(node->childAt(i), out);
}

// ------------------------------------------------------------ rows

TEST(TreeRows, PartitionClosesRowsOnlyAfterBreakableChildren)
{
    struct Case {
        const char* name;
        std::vector<bool> leaves; // true: a leaf (breakable)
        int32_t limit;
        std::vector<uint64_t> rows;
    };
    const std::vector<Case> cases = {
        {"no limit", {true, true, true}, 0, {3}},
        {"negative limit", {true, true}, -2, {2}},
        {"rows of two", {true, true, true, true, true}, 2, {2, 2, 1}},
        {"exact fill opens no empty row", {true, true, true, true}, 2, {2, 2}},
        {"an inner child never closes a row", {true, false, false, true}, 2, {4}},
        {"inner children at the end", {true, true, false, false}, 2, {2, 2}},
        {"limit one", {true, false, true}, 1, {1, 2}},
        {"no children", {}, 2, {}},
    };
    for (const Case& c : cases) {
        NSmartPtr<GrafonTreeNode> root = GrafonTreeNode::root();
        for (bool leaf : c.leaves) {
            NSmartPtr<GrafonTreeNode> child = GrafonTreeNode::root();
            if (!leaf)
                child->addChild(GrafonTreeNode::root());
            root->addChild(child);
        }
        EXPECT_EQ(grafontree::partitionRows(root, c.limit), c.rows) << c.name;
    }
}

TEST(TreeRows, AddChildSumsWeightsAndNodesWithoutArrayDropChildren)
{
    NSmartPtr<GrafonTreeNode> root = GrafonTreeNode::root();
    NSmartPtr<GrafonTreeNode> a = GrafonTreeNode::node(nullptr, nullptr, GrafonPointState::pointStateWithValue(2.5));
    NSmartPtr<GrafonTreeNode> b = GrafonTreeNode::node(nullptr, nullptr, GrafonPointState::pointStateWithValue(4));
    root->addChild(a);
    root->addChild(b);
    EXPECT_DOUBLE_EQ(root->weight, 6.5);
    EXPECT_EQ(a->parent(), root.get());
    a->addChild(GrafonTreeNode::root());
    EXPECT_EQ(a->childCount(), 0u);
    EXPECT_DOUBLE_EQ(a->weight, 2.5);
    root->sortChildrenByWeight();
    EXPECT_EQ(root->childAt(0), b.get());
}

// ------------------------------------------------------------ layout

TEST(TreeLayout, OneSeriesOfThreePointsFillsTheSquareInTwoRows)
{
    Tree t;
    t.add({1, 2, 3});
    NSmartPtr<GrafonTreeNode> root = t.laidOut();
    NSize label{0, 0};
    double unit = 1;
    int64_t depth = -1;
    t.drawer->getTreeDims(root, label, unit, depth);
    EXPECT_EQ(depth, 2);
    EXPECT_DOUBLE_EQ(unit, 1.0 / 3);
    EXPECT_DOUBLE_EQ(t.drawer->newUnit(), 1.0 / 3);
    std::vector<double> centres;
    collectCentres(root, centres);
    ASSERT_EQ(centres.size(), 4u);
    EXPECT_NEAR(centres[0], 1.0 / 6, 1e-12);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(centres[i], 5.0 / 6, 1e-12);
    GrafonTreeNode* series = root->childAt(0);
    NRect subtree;
    // The series' cell: the laid-out rectangle (the unit square) less the
    // unit below the last row.
    ASSERT_TRUE(t.drawer->subtreeRect(series->series(), subtree));
    EXPECT_DOUBLE_EQ(subtree.origin.x, 0);
    EXPECT_DOUBLE_EQ(subtree.origin.y, 0);
    EXPECT_DOUBLE_EQ(subtree.size.width, 1);
    EXPECT_NEAR(subtree.size.height, 2.0 / 3, 1e-12);
    // Leaves in cells of a third, each box a third wide.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(series->childAt(i)->rect.origin.x, i / 3.0, 1e-12);
        EXPECT_NEAR(series->childAt(i)->rect.size.width, 1 / 3.0, 1e-12);
    }
}

TEST(TreeLayout, FourPointsTwoInALineMakeATallTreeScaledIntoTheSquare)
{
    Tree t;
    t.h.chart->seriesSettings<GrafonTreeSeriesSettings>()->childrenInLine = 2;
    t.add({1, 2, 3, 4});
    NSmartPtr<GrafonTreeNode> root = t.laidOut();
    EXPECT_NEAR(t.drawer->newUnit(), 0.2, 1e-12);
    NRect subtree{NPoint{0, 0}, NSize{0, 0}};
    ASSERT_TRUE(t.drawer->subtreeRect(root->childAt(0)->series(), subtree));
    EXPECT_NEAR(subtree.origin.x, 0.3, 1e-12);
    EXPECT_NEAR(subtree.origin.y, 0, 1e-12);
    EXPECT_NEAR(subtree.size.width, 0.4, 1e-12);
    EXPECT_NEAR(subtree.size.height, 1 - 0.2, 1e-12);
    std::vector<double> centres;
    collectCentres(root, centres);
    const std::vector<double> expected = {0.1, 0.5, 0.5, 0.9, 0.9};
    ASSERT_EQ(centres.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(centres[i], expected[i], 1e-12) << i;
    // The second row hangs from the parent's centre (the first row holds
    // an even number), one unit below the box.
    GrafonTreeNode* series = root->childAt(0);
    EXPECT_NEAR(series->childAt(2)->connection.x, 0.5, 1e-12);
    EXPECT_NEAR(series->childAt(2)->connection.y, 1 - 0.1 - 0.2, 1e-12);
    EXPECT_NEAR(series->childAt(0)->connection.y, 0.9, 1e-12);
}

TEST(TreeLayout, BoxesAreTheLabelHeightTallAndNarrowedByTheMargin)
{
    Tree t;
    t.add({1, 2});
    t.run();
    std::vector<GrafonModel*> models = t.models();
    ASSERT_EQ(models.size(), 1u);
    const float* v = models[0]->vertices();
    ASSERT_EQ(models[0]->vertexFloatCount(), 3 * 4 * kStride);
    // Two leaves in a row make the tree 1.5 units high: scaled by 2/3 and
    // centred, from x = 1/6, with a unit of 1/3. Box 1 (the first leaf)
    // fills its cell (1/6, 2/3, 1/3, 1/3) on the line y = 1/6 (y up).
    const float* box = v + 4 * kStride;
    const float expectedX[4] = {1.0f / 6, 0.5f, 0.5f, 1.0f / 6};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(box[c * kStride + 0], expectedX[c], 1e-6) << c;
        EXPECT_NEAR(box[c * kStride + 1], 1.0 / 6, 1e-6) << c;
        // Margin 5 inward; no labels, so no height.
        EXPECT_FLOAT_EQ(box[c * kStride + 27], c == 0 || c == 3 ? 5.0f : -5.0f) << c;
        EXPECT_FLOAT_EQ(box[c * kStride + 28], 0.0f) << c;
        // New at its place: grows out of the centre.
        EXPECT_FLOAT_EQ(box[c * kStride + 4], 0.5f) << c;
        EXPECT_FLOAT_EQ(box[c * kStride + 5], 0.5f) << c;
    }
}

TEST(TreeLayout, BoxesReachHalfTheTallestLabelAboveAndBelowTheirLine)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> parent = t.add({});
    NSmartPtr<GrafonTreeSeries> child = t.add({});
    parent->subSeries()->addObject(child);
    NSmartPtr<GrafonTooltip> one = NNew<GrafonTooltip>();
    NSmartPtr<GrafonTooltip> two = NNew<GrafonTooltip>();
    one->setText(testsupport::str("Root"));
    two->setText(testsupport::str("Two\nlines"));
    parent->setLabel(one);
    child->setLabel(two);
    for (GrafonTooltip* label : {one.get(), two.get()})
        label->setRenderManager(t.h.manager);
    t.run();
    const double shortHeight = one->contentSize().height, tallHeight = two->contentSize().height;
    ASSERT_GT(tallHeight, shortHeight);
    std::vector<GrafonModel*> models = t.models();
    ASSERT_EQ(models.size(), 1u);
    const float* v = models[0]->vertices();
    for (int box = 0; box < 2; ++box) {
        // Corner 0 (bottom-left) moves down, corner 3 (top-left) up.
        EXPECT_NEAR(v[(box * 4 + 0) * kStride + 28], -tallHeight / 2, 1e-4) << box;
        EXPECT_NEAR(v[(box * 4 + 3) * kStride + 28], tallHeight / 2, 1e-4) << box;
    }
    // The parent's label sits at its box centre (y up: 1 - 1/6) with an
    // area polygon, under the drawer, in the chart's tooltip holder.
    GrafonTooltipOrigin* origin = one->origin();
    ASSERT_NE(origin, nullptr);
    const NVector pivot = origin->newPivot();
    EXPECT_NEAR(pivot.x, 0.5, 1e-6);
    EXPECT_NEAR(pivot.y, 5.0 / 6, 1e-6);
    EXPECT_NE(origin->newAreaPolygon(), nullptr);
    EXPECT_EQ(one->delegateChartSettings(), static_cast<MWChartSettingsDelegate*>(t.h.chart.get()));
}

// A box is as wide as its label needs (the box drawn the margin in from
// each side of its rectangle, the label with the margin's padding on
// either side inside it, clear of the border) as far as its cell has room;
// a label wider than even the cell leaves the box as wide as the cell, and
// a short one leaves the unit. Checked against the plot's width: 800
// points, margin 5.
TEST(TreeLayout, ABoxGrowsToItsLabelAsFarAsItsCellReaches)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> top = t.add({});
    NSmartPtr<GrafonTreeSeries> named = t.add({1, 1, 1, 1});
    NSmartPtr<GrafonTreeSeries> verbose = t.add({1, 1, 1, 1});
    top->subSeries()->addObject(named);
    top->subSeries()->addObject(verbose);
    // Without a shown system the plot keeps a margin of 10 on each side.
    t.h.chart->caption()->setVisible(false);
    t.h.chart->timeAxis()->setVisible(false);
    t.h.chart->setFrame(NRect{{0, 0}, {820, 320}});
    t.h.chart->layout();
    ASSERT_EQ(t.h.chart->plotRect().size.width, 800);
    auto label = [&](GrafonTreeSeries* series, const char* text) {
        NSmartPtr<GrafonTooltip> made = NNew<GrafonTooltip>();
        made->setText(testsupport::str(text));
        made->setRenderManager(t.h.manager);
        series->setLabel(made);
        return made->contentSize().width;
    };
    const double shortWidth = label(top, "Top");
    const double namedWidth = label(named, "A name of some length");
    const double verboseWidth = label(verbose,
                                      "A name far longer than the half of the chart that its subtree has, "
                                      "longer still, so long that no cell of half the chart holds it");
    // Eight leaves across: a unit of 1/8 (100 points, 90 inside the
    // margins), a tree lower than the square; the two series below the
    // top have cells of 1/2 (400 points).
    ASSERT_LT(shortWidth, 90);
    ASSERT_GT(namedWidth, 90);
    ASSERT_LT(namedWidth, 390);
    ASSERT_GT(verboseWidth, 390);
    NSmartPtr<GrafonTreeNode> root = t.laidOut();
    GrafonTreeNode* topNode = root->childAt(0);
    ASSERT_EQ(topNode->childCount(), 2u);
    struct Case {
        const char* name;
        GrafonTreeNode* node;
        double width, cellX;
    } cases[] = {{"short label", topNode, 0.125, 0},
                 {"label that fits its cell", topNode->childAt(0), (namedWidth + 20) / 800, 0},
                 {"label wider than its cell", topNode->childAt(1), 0.5, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double cellWidth = c.node == topNode ? 1.0 : 0.5;
        EXPECT_NEAR(c.node->rect.size.width, c.width, 1e-9);
        // Centred in its cell.
        EXPECT_NEAR(c.node->rect.origin.x + c.node->rect.size.width / 2, c.cellX + cellWidth / 2, 1e-9);
    }
    // The leaves keep the unit.
    EXPECT_NEAR(topNode->childAt(0)->childAt(0)->rect.size.width, 0.125, 1e-9);
    for (GrafonTreeSeries* series : {top.get(), named.get(), verbose.get()})
        series->subSeries()->removeAllObjects();
}

// A layout of the chart that gives the plot another width than the one
// the tree's last update measured its labels against builds the boxes
// again as the same update: the boxes take their new widths but start
// from where that update started them, so a running transition goes on
// without a jump. Layouts that keep the width keep the models.
TEST(TreeLayout, APlotOfAnotherWidthBuildsTheBoxesAgainFromTheSameStart)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> top = t.add({});
    NSmartPtr<GrafonTreeSeries> named = t.add({1, 1, 1});
    NSmartPtr<GrafonTreeSeries> plain = t.add({1, 1, 1, 1});
    top->subSeries()->addObject(named);
    top->subSeries()->addObject(plain);
    t.h.chart->caption()->setVisible(false);
    t.h.chart->timeAxis()->setVisible(false);
    NSmartPtr<GrafonTooltip> label = NNew<GrafonTooltip>();
    label->setText(testsupport::str("A name of some length"));
    label->setRenderManager(t.h.manager);
    named->setLabel(label);
    const double labelWidth = label->contentSize().width;
    // A wide chart: the label fits the unit (1/8 of 2000 points).
    t.h.chart->setFrame(NRect{{0, 0}, {2020, 320}});
    t.h.chart->layout();
    // The time axis, laid out for the first time, has the drawers built
    // again for its index a frame later.
    t.run();
    t.h.frame();
    // A leaf more: the update moves the boxes from their places before.
    named->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(1)));
    t.run();
    ASSERT_EQ(t.h.chart->plotRect().size.width, 2000);
    ASSERT_LT(labelWidth + 20, 2000 / 8);
    ASSERT_GT(labelWidth + 20, 800 / 8) << "the label needs more than the unit at 800 points";
    // Boxes in depth-first order: the top, the named series, its four
    // leaves, the plain series, its four leaves; four vertices each.
    constexpr size_t kFloats = 11 * 4 * kStride;
    auto vertices = [&] {
        std::vector<GrafonModel*> models = t.models();
        EXPECT_EQ(models.size(), 1u);
        const float* v = models.empty() ? nullptr : models[0]->vertices();
        return v ? std::vector<float>(v, v + kFloats) : std::vector<float>();
    };
    const std::vector<float> before = vertices();
    ASSERT_EQ(before.size(), kFloats);
    const size_t namedBox = 1 * 4 * kStride;
    EXPECT_NEAR(before[namedBox + kStride] - before[namedBox], 0.125, 1e-6);
    const size_t firstLeaf = 2 * 4 * kStride;
    ASSERT_NE(before[firstLeaf + 4], before[firstLeaf]) << "the first leaf moves in the transition";

    t.h.chart->setFrame(NRect{{0, 0}, {820, 320}});
    t.h.chart->layout();
    t.h.frame();
    ASSERT_EQ(t.h.chart->plotRect().size.width, 800);
    const std::vector<float> after = vertices();
    ASSERT_EQ(after.size(), kFloats);
    EXPECT_NEAR(after[namedBox + kStride] - after[namedBox], (labelWidth + 20) / 800, 1e-6);
    for (size_t vertex = 0; vertex < 11 * 4; ++vertex) {
        const size_t at = vertex * kStride;
        EXPECT_EQ(after[at + 4], before[at + 4]) << "old x of vertex " << vertex;
        EXPECT_EQ(after[at + 5], before[at + 5]) << "old y of vertex " << vertex;
    }

    GrafonModel* built = t.models().at(0);
    t.h.chart->layout();
    t.h.frame();
    EXPECT_EQ(t.models().at(0), built) << "built again for the same width";
    for (GrafonTreeSeries* series : {top.get(), named.get(), plain.get()})
        series->subSeries()->removeAllObjects();
}

// ------------------------------------------------------------ building

TEST(TreeBuilding, ASeriesListedAsItsOwnSubSeriesIsLoggedOnceAndDrawnOnce)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> a = t.add({1, 2});
    a->subSeries()->addObject(a);
    std::vector<std::string> lines = loggedLines([&] { t.run(); });
    EXPECT_EQ(lines, std::vector<std::string>{"Incorrect data for treemap series: loop in the tree"});
    EXPECT_EQ(t.drawer->nodeCount(), 3u);
    std::vector<GrafonModel*> models = t.models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->indexCount(), 3u * 6);
    // Sub-series are owned: the loop made here is broken before the end.
    a->subSeries()->removeAllObjects();
}

TEST(TreeBuilding, ASubSeriesListedBeforeItsParentStaysUnderIt)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> child = t.add({1});
    NSmartPtr<GrafonTreeSeries> parent = t.add({2});
    parent->subSeries()->addObject(child);
    NSmartPtr<GrafonTreeNode> root;
    std::vector<std::string> lines = loggedLines([&] { root = t.drawer->buildNodeTree(); });
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(root->childCount(), 1u);
    GrafonTreeNode* top = root->childAt(0);
    EXPECT_EQ(top->series(), parent.get());
    ASSERT_EQ(top->childCount(), 2u);
    EXPECT_EQ(top->childAt(1)->series(), child.get());
    EXPECT_DOUBLE_EQ(top->weight, 3);
    EXPECT_EQ(t.drawer->nodeCount(), 4u);
}

TEST(TreeBuilding, ALoopOfSubSeriesWithoutRootIsStillDrawnOnce)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> a = t.add({1});
    NSmartPtr<GrafonTreeSeries> b = t.add({1});
    a->subSeries()->addObject(b);
    b->subSeries()->addObject(a);
    NSmartPtr<GrafonTreeNode> root;
    std::vector<std::string> lines = loggedLines([&] { root = t.drawer->buildNodeTree(); });
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_EQ(root->childAt(0)->series(), a.get());
    EXPECT_EQ(t.drawer->nodeCount(), 4u);
    // Sub-series are owned: the loop made here is broken before the end.
    b->subSeries()->removeAllObjects();
}

TEST(TreeBuilding, AChainDeeperThanTheLimitIsCutWithOneLogLine)
{
    Tree t;
    const uint64_t length = grafontree::kDepthLimit + 200;
    NSmartPtr<GrafonTreeSeries> top = t.add({});
    GrafonTreeSeries* last = top;
    std::vector<NSmartPtr<GrafonTreeSeries>> chain;
    for (uint64_t i = 1; i < length; ++i) {
        NSmartPtr<GrafonTreeSeries> next = GrafonTreeSeries::treeSeries();
        last->subSeries()->addObject(next);
        chain.push_back(next);
        last = next;
    }
    std::vector<std::string> lines = loggedLines([&] { t.run(); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("deeper than 1000 levels"), std::string::npos) << lines[0];
    EXPECT_EQ(t.drawer->nodeCount(), grafontree::kDepthLimit);
}

TEST(TreeBuilding, InvisibleSeriesKeepTheirBoxAndSubSeriesButNoPoints)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> a = t.add({1, 2, 3});
    NSmartPtr<GrafonTreeSeries> b = t.add({4});
    a->subSeries()->addObject(b);
    a->setVisible(false);
    NSmartPtr<GrafonTreeNode> root = t.drawer->buildNodeTree();
    EXPECT_EQ(t.drawer->nodeCount(), 3u);
    ASSERT_EQ(root->childCount(), 1u);
    ASSERT_EQ(root->childAt(0)->childCount(), 1u);
    EXPECT_EQ(root->childAt(0)->childAt(0)->series(), b.get());
}

// ------------------------------------------------------------ models

TEST(TreeModels, BorderEffectForAllBoxesOnceOneSeriesHasABorder)
{
    struct Case {
        float first;
        float second;
        int32_t effect;
    };
    for (const Case& c : {Case{0, 0, 43}, Case{0, 2, 42}, Case{1, 0, 42}}) {
        Tree t;
        NSmartPtr<GrafonTreeSeries> a = t.add({1, 2});
        NSmartPtr<GrafonTreeSeries> b = t.add({3});
        a->setBorderThickness(c.first);
        b->setBorderThickness(c.second);
        t.run();
        std::vector<GrafonModel*> models = t.models();
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0]->preferredEffectKey(), c.effect) << c.first << " " << c.second;
    }
}

TEST(TreeModels, SiblingConnectorsOfTwoThicknessesMakeTwoLineModelsInOrder)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> parent = t.add({});
    NSmartPtr<GrafonTreeSeries> thin = t.add({1});
    NSmartPtr<GrafonTreeSeries> thick = t.add({1});
    parent->subSeries()->addObject(thin);
    parent->subSeries()->addObject(thick);
    parent->connectionLineThickness = 1;
    thin->connectionLineThickness = 1;
    thick->connectionLineThickness = 2;
    t.run();
    EXPECT_EQ(t.drawer->thicknesses(), (std::vector<float>{1, 2}));
    NArray* lines = t.drawer->borderModelsNonatomic();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->count(), 2u);
}

TEST(TreeModels, EveryBoxCarriesThePickingColourOfItsPointOrSeries)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> picked = t.add({1, 2});
    NSmartPtr<GrafonTreeSeries> unpicked = t.add({3});
    unpicked->pointSelectionEnabled = false;
    t.run();
    std::vector<GrafonModel*> models = t.models();
    ASSERT_EQ(models.size(), 1u);
    const float* v = models[0]->vertices();
    const std::vector<GrafonPoint*> expected = {t.drawer->fakePointOf(picked), drawertest::pointOf(picked, 0),
                                                drawertest::pointOf(picked, 1), nullptr, nullptr};
    ASSERT_EQ(models[0]->vertexFloatCount(), expected.size() * 4 * kStride);
    for (size_t box = 0; box < expected.size(); ++box) {
        const float* ambient = v + box * 4 * kStride + 18;
        if (!expected[box]) {
            EXPECT_EQ(ambient[0] + ambient[1] + ambient[2], 0.0f) << box;
            continue;
        }
        const unsigned char pixel[4] = {uint8_t(std::lround(ambient[0] * 255)), uint8_t(std::lround(ambient[1] * 255)),
                                        uint8_t(std::lround(ambient[2] * 255)), 255};
        unsigned int id = 0;
        EXPECT_EQ(t.h.manager->objectFromLookupColorTable(pixel, id), t.drawer.get()) << box;
        EXPECT_EQ(t.drawer->findPointForLookupColorKey(id), expected[box]) << box;
        // Every vertex of the box, rims aside, carries the same colour.
        EXPECT_EQ(v[(box * 4 + 3) * kStride + 18], ambient[0]) << box;
    }
}

TEST(TreeModels, RimsMakeSixteenVerticesAndThirtyIndicesPerBox)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> a = t.add({1, 2});
    NSmartPtr<GrafonRim> rim = GrafonRim::rim();
    rim->setSizeValue(3);
    rim->setInset(NColor::colorWithRGBAFloat(0.2f, 0.4f, 0.6f, 1));
    a->setMarker(rim);
    t.run();
    std::vector<GrafonModel*> models = t.models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->vertexComponents(), kStride);
    EXPECT_EQ(models[0]->vertexFloatCount(), 3 * 16 * kStride);
    EXPECT_EQ(models[0]->indexCount(), 3u * 30);
    // The inner corner of the top-left band (vertex 5) sits the rim size
    // inside the face's corner.
    const float* v = models[0]->vertices();
    EXPECT_FLOAT_EQ(v[5 * kStride + 27], v[0 * kStride + 27] + 3);
    EXPECT_FLOAT_EQ(v[5 * kStride + 28], v[0 * kStride + 28] + 3);
    // Indices of the second box start at its first vertex.
    EXPECT_EQ(models[0]->indices()[30], 16u);
}

TEST(TreeModels, ModelsSplitAtBoxBoundariesBelowTheFloatLimit)
{
    drawertest::ScopedFloatLimit limit(3 * 4 * kStride);
    Tree t;
    t.add({1, 2, 3, 4, 5});
    t.run();
    std::vector<GrafonModel*> models = t.models();
    // Six boxes, at most two per model (12 vertices would reach the limit).
    ASSERT_EQ(models.size(), 3u);
    for (GrafonModel* model : models) {
        EXPECT_EQ(model->vertexFloatCount(), 2 * 4 * kStride);
        EXPECT_EQ(model->indexCount(), 12u);
        EXPECT_EQ(model->indices()[6], 4u);
    }
}

TEST(TreeModels, ThreeDClearsModelsAndBorders)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> parent = t.add({1, 2});
    t.run();
    ASSERT_FALSE(t.models().empty());
    ASSERT_NE(t.drawer->borderModelsNonatomic(), nullptr);
    t.h.chart->setDrawIn3D(true);
    t.run();
    EXPECT_TRUE(t.models().empty());
    NArray* borders = t.drawer->borderModelsNonatomic();
    EXPECT_TRUE(!borders || borders->count() == 0);
}

TEST(TreeModels, AVanishedBoxSlidesToTheBottomEdge)
{
    Tree t;
    NSmartPtr<GrafonTreeSeries> a = t.add({1, 2});
    t.run();
    a->points()->removeObjectAtIndex(1);
    t.run();
    std::vector<GrafonModel*> models = t.models();
    // Two live boxes, then the rudiment of the third.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(t.drawer->modelRudimentIndexNonatomic(), 1);
    const float* r = models[1]->vertices();
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(r[c * kStride + 1], 0.0f) << c;
        EXPECT_NEAR(r[c * kStride + 5], 1.0 / 6, 1e-6) << c;
    }
    // The surviving leaf moves from its old cell to the whole width.
    const float* leaf = models[0]->vertices() + 4 * kStride;
    EXPECT_NEAR(leaf[4], 1.0f / 6, 1e-6);
    EXPECT_NEAR(leaf[0], 1.0f / 3, 1e-6);
}

} // namespace treedrawertests
