/*
 * Turns the chart's sankey series into a graph of nodes and bands, places it and builds the band
 * geometry. On the update side, updateData builds the graph, sorts it into columns and posts it
 * with the settings as properties through the render manager. On the render side, the posted nodes
 * mark the layout as due, and the next prepare places first the nodes and then the bands, whose
 * ends depend on them. A dragged node arrives as a property of its own and has just its bands
 * rebuilt. The graph built last is also kept on the update side, so that its picking ids can be
 * given back before the next build.
 */
#include "GrafonSankeyDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSankeyDisplayers.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "NDebug.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLValueBoxes.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonSankeyDrawer);

namespace {

const int kFloatsPerPoint = 15;

const char* const kLoopWarning = "Warning! Loop detected in Sankey series, which is not allowed.";

double numberOr(NObject* value, double fallback)
{
    // A value that is not a number counts as missing and yields the fallback.
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->doubleValue() : fallback;
}

template <class Visit> void forEachNode(NArray* nodes, Visit visit)
{
    // A null array means no visits. The count is read once, so the visitor must not shorten the
    // array, and the index passed on is the place in the array even when other objects are
    // skipped.
    for (uint64_t i = 0, n = nodes ? nodes->count() : 0; i < n; ++i)
        if (GrafonSankeyNode* node = NQueryClass<GrafonSankeyNode>(nodes->objectAtIndexNR(i)))
            visit(i, node);
}

template <class Visit> void forEachEdge(NArray* edges, Visit visit)
{
    for (uint64_t i = 0, n = edges ? edges->count() : 0; i < n; ++i)
        if (GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(edges->objectAtIndexNR(i)))
            visit(i, edge);
}

bool sameRect(const NRect& a, const NRect& b)
{
    // Exact comparison is intended: the frame is compared with a stored copy of itself, and the
    // smallest change calls for a new layout.
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

} // namespace

GrafonSankeyDrawer::GrafonSankeyDrawer() : m_relayout(NMutableArray::mutableArray()) {}

GrafonSankeyDrawer::~GrafonSankeyDrawer() = default;

bool GrafonSankeyDrawer::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonSankeyDrawerHighlighterPropKey: {
        GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(value);
        if (!highlighter || !m_nodes)
            return true;
        const GrafonModelAddress& address = highlighter->addressNonatomic();
        // The index is the node's place in the sorted array that buildGraph returned. An address
        // that does not fit the present nodes is dropped without effect.
        if (address.modelIndex < 0 || uint64_t(address.modelIndex) >= m_nodes->count())
            return true;
        GrafonSankeyNode* node = NQueryClass<GrafonSankeyNode>(m_nodes->objectAtIndexNR(uint64_t(address.modelIndex)));
        if (!node)
            return true;
        // A count of 0 addresses the node itself; buildGraph sets it to 1 for a band.
        if (address.count == 0) {
            node->setHighlighterNonatomic(highlighter);
            return true;
        }
        if (address.firstIndex < 0 || uint64_t(address.firstIndex) >= node->edgesForward()->count())
            return true;
        // The band layout reorders the outgoing bands: the band is the one
        // whose point owns the highlighter.
        forEachEdge(node->edgesForward(), [&](uint64_t, GrafonSankeyEdge* edge) {
            GrafonPoint* point = edge->pointNonatomic();
            if (point && point->highlighter() == highlighter)
                edge->setHighlighterNonatomic(highlighter);
        });
        return true;
    }
    case GrafonSankeyDrawerNodesPropKey:
        setNodesNonatomic(NQueryClass<NArray>(value));
        return true;
    case GrafonSankeyDrawerNodeWidthPropKey:
        m_nodeWidth = numberOr(value, 0);
        return true;
    case GrafonSankeyDrawerNodeMarginPropKey:
        m_nodeMargin = numberOr(value, 0);
        return true;
    case GrafonSankeyDrawerMarginPropKey: {
        NGLMarginValue* margin = NQueryClass<NGLMarginValue>(value);
        // Without a margin value all four sides fall back to 0.
        m_margin = margin ? margin->value() : NGLMargin{0, 0, 0, 0};
        return true;
    }
    case GrafonSankeyDrawerEdgeCurvaturePropKey:
        m_edgeCurvature = numberOr(value, 0);
        return true;
    case GrafonSankeyDrawerEdgeAlphaPropKey:
        m_edgeAlpha = numberOr(value, 0);
        return true;
    case GrafonSankeyDrawerEdgeMarginPropKey:
        m_edgeMargin = numberOr(value, 0);
        return true;
    case GrafonSankeyDrawerRelayoutPropKey:
        // Only noted here; prepare does the work. A node dragged several steps before a frame may
        // be listed more than once, which repeats the same result.
        if (GrafonSankeyNode* node = NQueryClass<GrafonSankeyNode>(value))
            m_relayout->addObject(node);
        return true;
    default:
        return GrafonDrawer::setValueForProp(value, key);
    }
}

bool GrafonSankeyDrawer::keepsEveryChangeOfProp(int key) const
{
    // Several nodes or highlighters can be posted under one key in the same transaction. If only
    // the last were kept, the others would miss their bands or their highlight.
    return key == GrafonSankeyDrawerRelayoutPropKey || key == GrafonSankeyDrawerHighlighterPropKey
        || GrafonDrawer::keepsEveryChangeOfProp(key);
}

void GrafonSankeyDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
}

bool GrafonSankeyDrawer::hitWithHiLevelEvent(NGLHiLevelEvent* event) const
{
    GrafonRotateRenderTree* tree = chart() ? chart()->viewport() : nullptr;
    // The whole chart frame counts as a hit, including the empty space between nodes and bands.
    return event && tree && NRectContainsPoint(tree->frame(), event->location());
}

void GrafonSankeyDrawer::addPointHighlighter(GrafonPointHighlighter* highlighter)
{
    if (!highlighter || !m_renderManager)
        return;
    // The highlighter gets the render manager before it is posted, so it already has one when the
    // property arrives.
    highlighter->setRenderManager(m_renderManager);
    m_renderManager->addToTransaction(this, highlighter, GrafonSankeyDrawerHighlighterPropKey);
}

void GrafonSankeyDrawer::addNodeForRelayout(GrafonSankeyNode* node)
{
    // Posted instead of added to m_relayout directly, because prepare reads and empties that list
    // on the render side.
    if (m_renderManager)
        m_renderManager->addToTransaction(this, node, GrafonSankeyDrawerRelayoutPropKey);
}

void GrafonSankeyDrawer::dropSelectionColors()
{
    forEachNode(m_builtNodes, [](uint64_t, GrafonSankeyNode* node) {
        if (node->pickingIds().count() > 0)
            node->dropSelectionColor();
        // Going through the outgoing edges alone reaches each edge once, since an edge is also
        // listed among its target's incoming ones.
        forEachEdge(node->edgesForward(), [](uint64_t, GrafonSankeyEdge* edge) {
            if (edge->pickingIds().count() > 0)
                edge->dropSelectionColor();
        });
    });
    // Forgetting the graph makes a second call do nothing, so no id is given back twice.
    m_builtNodes = nullptr;
}

// ------------------------------------------------------------ update

void GrafonSankeyDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    GrafonDrawer::updateData();
    // The previous graph's ids go back whether or not the chart picks points.
    dropSelectionColors();
    Grafon* grafon = chart();
    // After these early exits no graph is posted and m_builtNodes stays empty, so the next update
    // has no ids to give back.
    if (!m_renderManager || (grafon && grafon->drawIn3D()) || series()->count() == 0)
        return;
    NSmartPtr<NArray> nodes = buildGraph();
    if (!nodes) {
        NLogImpl("Error! Building of Sankey chart was aborted");
        return;
    }
    // The nodes are what asks for a layout: the settings posted below are merely stored when they
    // arrive. A changed setting therefore takes effect because each update posts a new graph along
    // with it.
    m_renderManager->addToTransaction(this, nodes, GrafonSankeyDrawerNodesPropKey);
    NSmartPtr<GrafonSankeySeriesSettings> settings = grafon ? grafon->seriesSettings<GrafonSankeySeriesSettings>()
                                                            : GrafonSankeySeriesSettings::sankeySeriesSettings();
    auto post = [&](double value, int key) {
        m_renderManager->addToTransaction(this, NNumber::numberWithDouble(value), key);
    };
    post(settings->nodeWidth, GrafonSankeyDrawerNodeWidthPropKey);
    post(settings->nodeMargin, GrafonSankeyDrawerNodeMarginPropKey);
    m_renderManager->addToTransaction(this, NGLMarginValue::marginValue(settings->margin),
                                      GrafonSankeyDrawerMarginPropKey);
    post(settings->edgeCurvature, GrafonSankeyDrawerEdgeCurvaturePropKey);
    post(settings->edgeAlpha, GrafonSankeyDrawerEdgeAlphaPropKey);
    post(settings->edgeMargin, GrafonSankeyDrawerEdgeMarginPropKey);
    // Written to the nodes directly and not as a property, as it is read by the hit test and not
    // by the layout.
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) { node->dragEnabled = settings->dragEnabled; });
    // Kept for dropSelectionColors, which the next update calls before it builds anew.
    m_builtNodes = nodes;
}

GrafonSankeyNode* GrafonSankeyDrawer::nodeForSeries(GrafonSankeySeries* series, NArray* nodes)
{
    GrafonSankeyNode* found = nullptr;
    if (!series)
        return nullptr;
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        GrafonPoint* point = node->pointNonatomic();
        // The node's point is the series' own placeholder, so its series identifies the node. The
        // first match wins, and the search goes through the whole array for each flow.
        if (!found && point && point->series() == series)
            found = node;
    });
    return found;
}

// Works in passes that depend on each other: nodes, flows, levels, sorting, and then the
// highlighter addresses, which hold positions in the sorted array. A null result means the graph
// was given up, and nothing of it is posted.
NSmartPtr<NArray> GrafonSankeyDrawer::buildGraph()
{
    NSmartPtr<NMutableArray> nodes = NMutableArray::mutableArray();
    NMutableArray* all = series();
    // Hidden series get a node too. Having no flows, it ends up in the first column with size 0
    // and is not drawn.
    for (uint64_t s = 0; s < all->count(); ++s) {
        GrafonSankeySeries* sankey = NQueryClass<GrafonSankeySeries>(all->objectAtIndexNR(s));
        if (!sankey)
            continue;
        // The series' own point stands for it when its node is picked: the
        // same point from rebuild to rebuild.
        NSmartPtr<GrafonSankeyNode> node = GrafonSankeyNode::node(m_renderManager, sankey->fakePoint());
        // A node and its flows take the colour of its solid brush.
        if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(sankey->brush()))
            node->setColorNonatomic(solid->color());
        else
            sankey->noteUnseen("sankey series", "a solid brush");
        if (GrafonTooltip* label = sankey->label()) {
            if (!label->origin() && chart())
                label->setChartSettingsDelegate(chart());
            addToTooltipHolder(label);
            // Measured here, on the update side, so that the layout can read a plain size while
            // rendering.
            node->labelSize = label->contentSize();
            if (GrafonTooltipOrigin* origin = label->origin()) {
                // A rebuild makes new nodes: the label leaves the node of the
                // last build (drawn on this thread too) for its new one.
                if (NGLSceneObject* previous = origin->parentNonatomic())
                    previous->removeSubObjectNonatomic(origin);
                node->addSubObjectNonatomic(origin);
                // The middle of the unit square, which the node's transform carries to the middle
                // of its rectangle.
                origin->setNewPivot(NVector{0.5f, 0.5f, 0, 1});
            }
        }
        nodes->addObject(node);
    }

    // A second loop is needed because a flow may lead to a series further down the list, whose
    // node has to exist first.
    for (uint64_t s = 0; s < all->count(); ++s) {
        GrafonSankeySeries* sankey = NQueryClass<GrafonSankeySeries>(all->objectAtIndexNR(s));
        if (!sankey)
            continue;
        // A hidden series has no flows, and flows into a hidden series
        // count as absent.
        if (!sankey->visible())
            continue;
        GrafonSankeyNode* source = nodeForSeries(sankey, nodes);
        NMutableArray* points = sankey->points();
        NMutableArray* subs = sankey->subSeries();
        const uint64_t pointCount = points ? points->count() : 0;
        const uint64_t subCount = subs ? subs->count() : 0;
        // Flow k is made from subseries k and point k, so lists of different length cannot be
        // paired.
        if (pointCount != subCount) {
            NLogImpl("Warning! The Sankey series with tag <%d> has <%d> subseries and <%d> points. For Sankey "
                     "series, the number of subseries and points should match.",
                     int(sankey->tag), int(subCount), int(pointCount));
            return nullptr;
        }
        for (uint64_t k = 0; k < subCount; ++k) {
            GrafonSeries* sub = NQueryClass<GrafonSeries>(subs->objectAtIndexNR(k));
            // Skipping moves k on for both lists, so the flows that follow keep their own points.
            if (sub && !sub->visible())
                continue;
            // A subseries of another type becomes null here and finds no node, just like a series
            // that is not in the chart. Both end the build.
            GrafonSankeyNode* target = nodeForSeries(NQueryClass<GrafonSankeySeries>(sub), nodes);
            if (!target) {
                NLogImpl("Warning! Sankey subseries with tag <%d> was not added to the chart or has inappropriate "
                         "type.",
                         sub ? int(sub->tag) : 0);
                return nullptr;
            }
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(k));
            NSmartPtr<GrafonSankeyEdge> edge = GrafonSankeyEdge::edge(m_renderManager, point, source, target);
            // The edge is entered at both ends, as each node needs its own sums. A flow from a
            // series to itself lands in both lists of one node, which then is no root and ends as
            // a loop.
            source->addEdgeForward(edge);
            target->addEdgeBack(edge);
        }
    }

    NSmartPtr<NMutableArray> roots = NMutableArray::mutableArray();
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        // Edges and roots are both sorted before the walk, because its order gives the rows:
        // lighter branches are visited first and get the lower rows.
        node->sortEdgesForwardByWeight();
        if (node->edgesBack()->count() == 0)
            roots->addObject(node);
    });
    roots->sortUsingFunction(GrafonSankeyNode::compareByWeight);
    if (!assignLevels(roots, nodes->count()))
        return nullptr;
    // Nodes that no root reaches lie on a cycle of their own.
    bool unreached = false;
    // With just A to B and B to A there is no root, the walk does not start, and both keep level
    // -1.
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) { unreached = unreached || node->level < 0; });
    if (unreached) {
        NLogImpl(kLoopWarning);
        return nullptr;
    }
    // Must follow the walk and precede the addresses. The layout depends on whole columns lying
    // together, and modelIndex is the place in this order.
    nodes->sortUsingFunction(GrafonSankeyNode::compareByOrder);

    forEachNode(nodes, [&](uint64_t i, GrafonSankeyNode* node) {
        GrafonModelAddress address;
        address.modelIndex = int64_t(i);
        address.borderModelIndex = 0;
        GrafonPoint* point = node->pointNonatomic();
        if (point && point->testControlPoint() && point->highlighter())
            point->highlighter()->setAddress(address);
        forEachEdge(node->edgesForward(), [&](uint64_t j, GrafonSankeyEdge* edge) {
            GrafonPoint* flow = edge->pointNonatomic();
            if (flow && flow->testControlPoint() && flow->highlighter()) {
                // A band's address is its source node's address plus its own place among the
                // outgoing edges at this moment; the layout may reorder them later.
                GrafonModelAddress band = address;
                band.firstIndex = int64_t(j);
                band.count = 1;
                flow->highlighter()->setAddress(band);
            }
        });
    });
    return nodes;
}

// Gives each node the length of the longest path from a root as its level. With A to B, B to C and
// A to C, C may first get level 1 straight from A, but moves to 2 through B, so each flow leads to
// a later column. Returns false on a loop and leaves the flags as they are, since the caller then
// drops the graph.
bool GrafonSankeyDrawer::assignLevels(NArray* roots, uint64_t nodeCount)
{
    // A depth-first walk that enters a node again only when it is reached
    // deeper than before, so each node is entered at most once per column
    // it moves to. A frame holds the node and the next edge to follow.
    struct Frame {
        GrafonSankeyNode* node;
        uint64_t next;
    };
    std::vector<Frame> path;
    // A node on the path is not entered again, so the path cannot outgrow the number of nodes.
    path.reserve(nodeCount);
    int32_t counter = 0;
    auto enter = [&](GrafonSankeyNode* node, int32_t depth) {
        node->visiting = true;
        node->level = std::max(node->level, depth);
        // The counter grows with each entry, so a node reached again deeper also takes the later
        // row, which fits the column it moves to.
        node->row = std::max(node->row, counter);
        ++counter;
        path.push_back(Frame{node, 0});
    };
    bool ok = true;
    forEachNode(roots, [&](uint64_t, GrafonSankeyNode* root) {
        if (!ok)
            return;
        // A root that already has a level has been walked and is not started a second time.
        if (root->level >= 0)
            return;
        enter(root, 0);
        while (!path.empty() && ok) {
            Frame& top = path.back();
            NMutableArray* edges = top.node->edgesForward();
            if (top.next >= edges->count()) {
                // Cleared on leaving, so that two branches meeting in one node are not taken for a
                // loop.
                top.node->visiting = false;
                path.pop_back();
                continue;
            }
            // The index moves on before the target is entered, so that the walk resumes with the
            // next edge when it comes back to this frame.
            GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(edges->objectAtIndexNR(top.next++));
            GrafonSankeyNode* target = edge ? edge->target() : nullptr;
            if (!target)
                continue;
            // The target is still on the current path, which means the path leads back into
            // itself.
            if (target->visiting) {
                NLogImpl(kLoopWarning);
                ok = false;
                break;
            }
            // The path includes the current node, so its length is the target's depth: a root
            // alone on the path puts its targets at 1.
            const int32_t depth = int32_t(path.size());
            // Reaching a node again at the same or a lesser depth changes nothing below it, so its
            // branch is not walked again.
            if (target->level < depth)
                enter(target, depth);
        }
    });
    return ok;
}

// ------------------------------------------------------------ render side

void GrafonSankeyDrawer::setNodesNonatomic(NArray* nodes)
{
    m_nodes = nodes;
    // Needed even if the frame stays the same, as the new nodes have no rectangles yet.
    m_needsLayout = true;
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        forEachEdge(node->edgesForward(), [&](uint64_t, GrafonSankeyEdge* edge) { addSubObjectNonatomic(edge); });
        addSubObjectNonatomic(node);
    });
}

NTransform GrafonSankeyDrawer::prepare(NGLPrepareInfo* info)
{
    const NRect frame = info->bounds;
    // The short way, for an unchanged frame, keeps the positions of dragged nodes. The full layout
    // in the other branch computes each rectangle anew and so undoes earlier drags.
    if (!m_needsLayout && sameRect(frame, m_lastFrame)) {
        if (m_relayout->count() > 0) {
            relayoutEdges(frame, m_relayout);
            m_relayout->removeAllObjects();
        }
    } else {
        // Nodes come first, because the ends of the bands are read from their rectangles.
        layoutNodes(frame, m_nodes);
        layoutEdges(frame, m_nodes);
        m_needsLayout = false;
        // Waiting requests are covered by the full layout and would only repeat its work in the
        // next frame.
        m_relayout->removeAllObjects();
        m_lastFrame = frame;
    }
    return GrafonDrawer::prepare(info);
}

void GrafonSankeyDrawer::layoutNodes(const NRect& frame, NArray* nodes)
{
    if (!nodes || nodes->count() == 0)
        return;
    const double W = frame.size.width;
    const double H = frame.size.height;
    const double m = m_nodeMargin;
    const double w = m_nodeWidth;
    std::vector<Level> levels;
    // How far the widest label of the first and of the last column reaches
    // beyond its node on either side (labels sit centred on their nodes).
    double firstOverhang = 0;
    double lastOverhang = 0;
    int32_t lastLevel = 0;
    // A pass of its own, as the overhang of the last column can only be collected once the last
    // level is known.
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) { lastLevel = std::max(lastLevel, node->level); });
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        const size_t c = size_t(std::max(node->level, 0));
        if (levels.size() <= c)
            levels.resize(c + 1);
        levels[c].count += 1;
        levels[c].sum += node->size();
        // A label 60 wide on a node 20 wide reaches 20 beyond it on either side. With a single
        // column, the same node counts for both sides.
        const double overhang = std::max(0.0, (node->labelSize.width - w) / 2);
        if (c == 0)
            firstOverhang = std::max(firstOverhang, overhang);
        if (int32_t(c) == lastLevel)
            lastOverhang = std::max(lastOverhang, overhang);
    });
    const double A = H - m_margin.bottom - m_margin.top;
    // Every column fits the usable height with a node margin above, below
    // and between its nodes: the scale is that of the column that needs
    // the least of it (the tallest, unless a column of the same weight
    // has more nodes and so more margins). A graph without weight has
    // nothing to scale: every node and band is laid out with no size and
    // is not drawn.
    double scale = 0;
    bool weighed = false;
    for (const Level& level : levels) {
        if (!(level.sum > 0))
            continue;
        // Pixels per unit of weight. With a usable height of 400 and a margin of 10, three nodes
        // of total weight 90 allow (400 - 40) / 90 = 4, and two nodes of total weight 100 allow
        // 3.7, so the chart uses 3.7.
        const double fits = (A - double(level.count + 1) * m) / level.sum;
        // The flag lets the first weighed column set the scale, since the minimum with the initial
        // 0 would stay 0.
        scale = weighed ? std::min(scale, fits) : fits;
        weighed = true;
    }
    const size_t L = levels.size();
    // The outer columns keep the node margin from the diagram's margins,
    // or, when their labels reach further, the labels' overhang.
    const double firstX = m_margin.left + std::max(m, firstOverhang);
    // The node width is taken off as well, because x names a node's left side.
    const double lastX = W - m_margin.right - std::max(m, lastOverhang) - w;
    // From 20 to 760 with three columns the step is 370, giving 20, 390 and 760. A single column
    // stays at firstX.
    const double step = L >= 2 ? (lastX - firstX) / double(L - 1) : 0;
    int32_t column = -1;
    double x = 0;
    double y = 0;
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        const int32_t c = std::max(node->level, 0);
        // A new column restarts x and y. This works only because the nodes come sorted by level;
        // mixed levels would restart a column and lay nodes over each other.
        if (c != column) {
            column = c;
            const Level& level = levels[size_t(c)];
            x = double(c) * step + firstX;
            // The column is centred in what it leaves free. In the example above, the column of
            // weight 90 leaves 380 - 333 - 20 = 27 and starts 13.5 higher, while the column of
            // weight 100 leaves nothing.
            y = m_margin.bottom + m + ((A - 2 * m) - level.sum * scale - double(level.count - 1) * m) * 0.5;
        }
        const double slot = node->size() * scale;
        // The slot follows the absolute flows, the drawn height the net ones. Outgoing weights of
        // 3 and -1 reserve 4 units but draw 2, centred in the slot.
        const double height = std::max(std::fabs(node->sumOut()), std::fabs(node->sumIn())) * scale;
        const NRect rect{NPoint{x, y + (slot - height) * 0.5}, NSize{w, height}};
        // The rectangle has to be in effect when this method ends: layoutEdges reads it back from
        // the node's transform within the same prepare.
        if (m_renderManager)
            m_renderManager->setAtomicToObjectInRenderThread(node, NGLRectValue::rectValue(rect),
                                                             GrafonSankeyNodeRectPropKey);
        else
            node->setScreenSpaceRectNonatomic(rect);
        forEachEdge(node->edgesForward(), [&](uint64_t, GrafonSankeyEdge* edge) {
            // Set through the outgoing lists, which hold each edge once. It is a share of the
            // frame height: weight 20 at scale 3.7 on a height of 500 gives 0.148.
            edge->width = H != 0 ? std::fabs(edge->weight()) * scale / H : 0;
        });
        y += slot + m;
    });
}

// Stacks the bands along one side of a node from the bottom up, in array order, and puts each end
// in the middle of its band. The margin is a share of the frame width. Forward sets the start
// points on the right side, otherwise the end points on the left side.
void GrafonSankeyDrawer::assignEdgePositions(NArray* edges, const NRect& rect, double margin, bool forward)
{
    double total = 0;
    forEachEdge(edges, [&](uint64_t, GrafonSankeyEdge* edge) { total += edge->width; });
    const double x = forward ? rect.origin.x + rect.size.width + margin : rect.origin.x - margin;
    // The stack is centred because its total can differ from the node's height, as when less flows
    // out than in. At y 0.2 and height 0.4, widths 0.1 and 0.3 fill the side and end at 0.25 and
    // 0.45.
    double y = rect.origin.y + (rect.size.height - total) * 0.5;
    forEachEdge(edges, [&](uint64_t, GrafonSankeyEdge* edge) {
        const NPoint end{x, y + edge->width * 0.5};
        if (forward)
            edge->startPoint = end;
        else
            edge->endPoint = end;
        y += edge->width;
    });
}

void GrafonSankeyDrawer::layoutEdges(const NRect& frame, NArray* nodes)
{
    // Stored for createEdge, which measures slopes in pixels.
    m_edgeFrameSize = frame.size;
    // The margin comes in pixels and the rectangles are fractions: 8 pixels on a width of 400 are
    // 0.02.
    const double e = frame.size.width != 0 ? m_edgeMargin / frame.size.width : 0;
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        const NRect r = node->chartSpaceRectNonatomic();
        // Sorting by the height of the far node keeps bands of the same node from crossing right
        // at its side.
        node->sortEdgesForwardByPositionNonatomic();
        assignEdgePositions(node->edgesForward(), r, e, true);
        node->sortEdgesBackByPositionNonatomic();
        assignEdgePositions(node->edgesBack(), r, e, false);
    });
    // A separate pass, because a band needs both ends, and its end point is set only when its
    // target is visited.
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) { createEdges(node->edgesForward()); });
}

// Rebuilds the bands of the dragged nodes alone. The lists are not sorted again, so the bands keep
// their places along a node while it moves past others. The far ends stay as the last layout left
// them, unless that node is listed too.
void GrafonSankeyDrawer::relayoutEdges(const NRect& frame, NArray* nodes)
{
    m_edgeFrameSize = frame.size;
    const double e = frame.size.width != 0 ? m_edgeMargin / frame.size.width : 0;
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        const NRect r = node->chartSpaceRectNonatomic();
        assignEdgePositions(node->edgesForward(), r, e, true);
        assignEdgePositions(node->edgesBack(), r, e, false);
    });
    // Comes after all ends are set, because a band may join two nodes of the list. Both directions
    // are rebuilt, since a moved node shifts the ends of incoming and outgoing bands alike.
    forEachNode(nodes, [&](uint64_t, GrafonSankeyNode* node) {
        createEdges(node->edgesBack());
        createEdges(node->edgesForward());
    });
}

bool GrafonSankeyDrawer::colorIsZero(const float* rgba)
{
    // Alpha is included, so opaque black still counts as a colour of its own.
    return rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0 && rgba[3] == 0;
}

void GrafonSankeyDrawer::createEdges(NArray* edges)
{
    forEachEdge(edges, [&](uint64_t, GrafonSankeyEdge* edge) {
        const float* own = edge->colorNonatomic();
        const float* c0 = own;
        const float* c1 = own;
        // Without its own colour the band runs from the source's colour to the target's.
        if (colorIsZero(own)) {
            c0 = edge->source() ? edge->source()->colorNonatomic() : own;
            c1 = edge->target() ? edge->target()->colorNonatomic() : own;
        }
        // An edge alpha of 0 or less leaves the edge's own value, which starts at 1.
        if (m_edgeAlpha > 0)
            edge->alpha = float(m_edgeAlpha);
        edge->setModelNonatomic(createEdge(edge->startPoint, edge->endPoint, c0, c1));
    });
}

// Samples a cubic Bezier curve whose inner control points lie level with the ends. With curvature
// 0.5 between x 0.2 and 0.8, both are at x 0.5. The resolution must be at least 2, because the
// parameter is divided by n - 1.
std::vector<NPoint> GrafonSankeyDrawer::edgeCurve(const NPoint& p0, const NPoint& p3) const
{
    const int32_t n = m_edgeResolution;
    const double h = (p3.x - p0.x) * m_edgeCurvature;
    const double x1 = p0.x + h;
    const double x2 = p3.x - h;
    std::vector<NPoint> curve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n - 1);
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        // The first two weights belong to the start's height and the last two to the end's, so the
        // curve is halfway up at t 0.5.
        double y = a * p0.y + b * p0.y + c * p3.y + d * p3.y;
        // The band leaves and enters its nodes horizontally.
        if (i == 1)
            y = p0.y;
        else if (i == n - 2)
            y = p3.y;
        curve[size_t(i)] = NPoint{a * p0.x + b * x1 + c * x2 + d * p3.x, y};
    }
    return curve;
}

// Builds the vertex data of one band: 15 floats per curve point, then the points repeated as a
// strip whose fourth float tells the two sides apart. The thickness is not part of the model; the
// edge passes it when it draws, so a zoom needs no new model.
NSmartPtr<NGLModel> GrafonSankeyDrawer::createEdge(const NPoint& p0, const NPoint& p3, const float* c0,
                                                   const float* c1) const
{
    const std::vector<NPoint> curve = edgeCurve(p0, p3);
    const int32_t n = int32_t(curve.size());
    std::vector<float> floats(size_t(n) * kFloatsPerPoint);
    // How far across the curve each point's sides reach, as a share of the
    // band's half height: the cosine of the curve's slope on the frame.
    const double W = m_edgeFrameSize.width > 0 ? m_edgeFrameSize.width : 1;
    const double H = m_edgeFrameSize.height > 0 ? m_edgeFrameSize.height : 1;
    std::vector<float> across(size_t(n), 1.0f);
    for (int32_t i = 0; i < n; ++i) {
        const NPoint& before = curve[size_t(std::max(i - 1, 0))];
        const NPoint& after = curve[size_t(std::min(i + 1, n - 1))];
        // Slopes are taken in pixels, since fractions of a wide frame would make them look steeper
        // than they are. The ends have one neighbour and use the single segment next to them.
        const double dx = (after.x - before.x) * W;
        const double dy = (after.y - before.y) * H;
        const double length = std::hypot(dx, dy);
        // A step of 30 across and 40 up gives 30 / 50 = 0.6, and a level one gives 1. Points that
        // coincide have no slope and keep the initial 1.
        if (length > 0)
            across[size_t(i)] = float(std::fabs(dx) / length);
    }
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(double(i) / double(n - 1));
        float* v = floats.data() + size_t(i) * kFloatsPerPoint;
        v[0] = float(curve[size_t(i)].x);
        v[1] = float(curve[size_t(i)].y);
        v[2] = 0;
        v[3] = 0;
        v[4] = 0;
        v[5] = v[1];
        v[6] = 0;
        for (int k = 0; k < 4; ++k) {
            // The blend follows the curve parameter, not x, and is written to both colour slots of
            // the vertex.
            const float color = c0[k] + (c1[k] - c0[k]) * t;
            v[7 + k] = color;
            v[11 + k] = color;
        }
    }
    // The strip as lineStripModel lays it out (the first and the last point
    // four times, every other twice, sides 1 and -1 in turn), each side
    // scaled by its point's reach.
    std::vector<int32_t> order{0, 0, 0, 0};
    // Four points give 0 0 0 0 1 1 2 2 3 3 3 3, in general 2n + 4 entries. Each point's copies
    // begin at an even place, so the alternating sign below gives each pair one vertex on either
    // side.
    for (int32_t i = 1; i + 1 < n; ++i)
        order.insert(order.end(), {i, i});
    order.insert(order.end(), {n - 1, n - 1, n - 1, n - 1});
    std::unique_ptr<float[]> strip(new float[order.size() * size_t(kFloatsPerPoint)]);
    for (size_t k = 0; k < order.size(); ++k) {
        float* target = strip.get() + k * size_t(kFloatsPerPoint);
        std::memcpy(target, floats.data() + size_t(order[k]) * kFloatsPerPoint, kFloatsPerPoint * sizeof(float));
        // Set after the copy, which brought over the 0 stored for this float.
        target[3] = (k % 2 == 0 ? 1.0f : -1.0f) * across[size_t(order[k])];
    }
    // Ownership of the strip passes to the model. The count given is in vertices, not in floats.
    return NGLModel::adoptedLineStripModel(wideLineModelSettings(kFloatsPerPoint), std::move(strip),
                                           uint32_t(order.size()));
}
