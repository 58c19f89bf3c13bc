// The node tree and the tree drawer's conversion and row layout.
#include "GrafonTreeLayout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonHierarchySeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRim.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonTreeDrawer.h"
#include "NDebug.h"

// Turns a tree drawer's series into a node tree and places the nodes in the unit square.
// buildNodeTree picks the top-level series and convertToTree descends from them, so weights add up
// from the leaves to the root. layoutNode then makes two passes: getTreeDims measures labels,
// orders children and finds the unit and depth, and layoutNodeInRect places boxes and connectors
// from those results, so the passes must keep that order and share one row limit. A record per
// series outlives a build and holds its visited mark, fake point and last subtree rectangle.
N_DEFINE_CLASSNAME(GrafonTreeNode);

namespace {

// Logged when a sub-series is reached a second time in one build. That is the case for a real
// loop, but also for a sub-series listed by two parents, which stays under the parent that reached
// it first.
const char* const kLoopMessage = "Incorrect data for treemap series: loop in the tree";

long long compareByWeight(NObject* a, NObject* b, void*)
{
    // A weight that is not a number sorts last, so the order stays one.
    auto key = [](NObject* node) {
        const double w = static_cast<GrafonTreeNode*>(node)->weight;
        // Taken raw, NaN would compare equal to both 5 and 3 although those two differ, which
        // leaves a sort without a consistent order.
        return std::isnan(w) ? -HUGE_VAL : w;
    };
    const double wa = key(a);
    const double wb = key(b);
    if (wa > wb)
        return -1;
    if (wa < wb)
        return 1;
    return 0;
}

// Childless nodes go first because partitionRows can close a row only at such a node. After this
// sort the nodes with children all end up in the last row, so no later row of siblings is placed
// across their subtrees.
long long compareByBreakability(NObject* a, NObject* b, void*)
{
    const bool ba = static_cast<GrafonTreeNode*>(a)->isBreakable();
    const bool bb = static_cast<GrafonTreeNode*>(b)->isBreakable();
    return ba == bb ? 0 : (ba ? -1 : 1);
}

} // namespace

// ------------------------------------------------------------ nodes

GrafonTreeNode::GrafonTreeNode() = default;

GrafonTreeNode::~GrafonTreeNode() = default;

NSmartPtr<GrafonTreeNode> GrafonTreeNode::root()
{
    NSmartPtr<GrafonTreeNode> node = NNew<GrafonTreeNode>();
    node->m_children = NMutableArray::mutableArray();
    return node;
}

// A hidden series gets a children array only for its sub-series. The condition on points has to
// agree with the one in convertToTree, because addChild drops children where the array is missing.
NSmartPtr<GrafonTreeNode> GrafonTreeNode::node(GrafonTreeSeries* series)
{
    NSmartPtr<GrafonTreeNode> node = NNew<GrafonTreeNode>();
    node->m_series = series;
    const bool hasPoints = series && series->visible() && series->points() && series->points()->count() > 0;
    const bool hasSubSeries = series && series->subSeries() && series->subSeries()->count() > 0;
    if (hasPoints || hasSubSeries)
        node->m_children = NMutableArray::mutableArray();
    return node;
}

NSmartPtr<GrafonTreeNode> GrafonTreeNode::node(GrafonTreeSeries* series, GrafonPoint* point, GrafonPointState* state)
{
    NSmartPtr<GrafonTreeNode> node = NNew<GrafonTreeNode>();
    node->m_series = series;
    node->m_point = point;
    node->m_state = state;
    node->weight = state ? state->value() : 0;
    return node;
}

void GrafonTreeNode::addChild(GrafonTreeNode* child)
{
    // The child is dropped without a message and its parent stays unset.
    if (!m_children || !child)
        return;
    child->m_parent = this;
    // A weight of zero, below zero, not a number, infinite or beyond a
    // float takes no area.
    if (child->weight > 0 && grafonDataValueUsable(child->weight))
        weight += child->weight;
    m_children->addObject(child);
}

void GrafonTreeNode::sortChildrenByWeight()
{
    if (m_children)
        m_children->sortUsingFunction(compareByWeight);
}

void GrafonTreeNode::sortChildrenByBreakability()
{
    if (m_children)
        m_children->sortUsingFunction(compareByBreakability);
}

bool GrafonTreeNode::isBreakable() const { return !m_children || m_children->count() == 0; }

// Needs an existing children array and an index below childCount(), which is 0 without an array;
// neither is checked here.
GrafonTreeNode* GrafonTreeNode::childAt(uint64_t index) const
{
    return static_cast<GrafonTreeNode*>(m_children->objectAtIndexNR(index));
}

// With a limit of 2, five leaves followed by two nodes with children give rows of 2, 2 and 3: the
// fifth leaf opens a row that no later child can close. The sizes add up to the child count, which
// layoutNodeInRect relies on when it numbers children across rows.
std::vector<uint64_t> grafontree::partitionRows(const GrafonTreeNode* node, int32_t limit)
{
    std::vector<uint64_t> rows;
    const uint64_t count = node->childCount();
    if (count == 0)
        return rows;
    if (limit <= 0) {
        rows.push_back(count);
        return rows;
    }
    uint64_t open = 0;
    for (uint64_t i = 0; i < count; ++i) {
        ++open;
        if (open >= uint64_t(limit) && node->childAt(i)->isBreakable()) {
            rows.push_back(open);
            open = 0;
        }
    }
    if (open > 0)
        rows.push_back(open);
    return rows;
}

// ------------------------------------------------------------ conversion

GrafonTreeDrawer::SeriesRecord& GrafonTreeDrawer::recordOf(GrafonTreeSeries* series)
{
    // Creates the record on first use, so merely asking for a series adds it to the map. Use
    // subtreeRect for a lookup that must not add one.
    SeriesRecord& record = m_records[series];
    if (!record.series)
        record.series = series;
    return record;
}

bool GrafonTreeDrawer::subtreeRect(GrafonTreeSeries* series, NRect& rect) const
{
    // Without a record the caller's rect is left untouched.
    auto found = m_records.find(series);
    if (found == m_records.end())
        return false;
    rect = found->second.subtree;
    return true;
}

GrafonPoint* GrafonTreeDrawer::fakePointOf(GrafonTreeSeries* series)
{
    SeriesRecord& record = recordOf(series);
    // Made once and kept in the record, so the same point serves the series through later builds.
    if (!record.fakePoint)
        record.fakePoint = GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(0));
    return record.fakePoint;
}

bool GrafonTreeDrawer::hasRimInMarker(GrafonMarker* marker)
{
    GrafonRim* rim = NQueryClass<GrafonRim>(marker);
    return rim && rim->size() > 0 && rim->topLeftColor() && rim->bottomRightColor();
}

NSmartPtr<GrafonTreeNode> GrafonTreeDrawer::buildNodeTree()
{
    // Records of series that left the drawer go; the others keep their
    // fake points.
    std::map<GrafonTreeSeries*, SeriesRecord> kept;
    NMutableArray* all = series();
    for (uint64_t i = 0; i < all->count(); ++i)
        if (GrafonTreeSeries* one = NQueryClass<GrafonTreeSeries>(all->objectAtIndexNR(i))) {
            auto found = m_records.find(one);
            if (found != m_records.end())
                kept[one] = found->second;
        }
    // Visited marks are cleared right after the swap, since a mark left from the last build would
    // make convertToTree take the series for a loop.
    m_records.swap(kept);
    for (auto& entry : m_records)
        entry.second.visited = false;
    m_depthLogged = false;

    Grafon* grafon = chart();
    const float time = grafon ? grafon->timeIndex() : 0;
    // The fraction is cut off, so 2.7 reads state 2; a negative time or NaN gives 0.
    m_timeIndex = time > 0 ? uint64_t(time) : 0;
    // Without a chart, the margin and the row limit keep their earlier values.
    if (grafon) {
        NSmartPtr<GrafonTreeSeriesSettings> settings = grafon->seriesSettings<GrafonTreeSeriesSettings>();
        m_margin = settings->margin;
        m_childrenInLine = settings->childrenInLine;
    }

    NSmartPtr<GrafonTreeNode> rootNode = GrafonTreeNode::root();
    m_nodeCount = 0;
    bool hasBorder = false, hasRim = false;
    // The roots are the series no other series of the drawer lists as a
    // sub-series, whatever their order; a sub-series listed before its
    // parent must not become a tree of its own.
    std::set<GrafonTreeSeries*> listed;
    // A series that lists itself is not entered in the set, so it can still be a root; its
    // reference to itself is then logged as a loop.
    for (uint64_t i = 0; i < all->count(); ++i) {
        GrafonTreeSeries* one = NQueryClass<GrafonTreeSeries>(all->objectAtIndexNR(i));
        NMutableArray* subs = one ? one->subSeries() : nullptr;
        for (uint64_t j = 0, n = subs ? subs->count() : 0; j < n; ++j)
            if (GrafonTreeSeries* sub = NQueryClass<GrafonTreeSeries>(subs->objectAtIndexNR(j)); sub && sub != one)
                listed.insert(sub);
    }
    // The first pass starts from series that nobody lists. The second picks up what is still
    // unvisited, such as A and B listing each other: A becomes the root, B hangs under it, and B's
    // reference back to A is logged and skipped.
    for (int pass = 0; pass < 2; ++pass)
        for (uint64_t i = 0; i < all->count(); ++i) {
            GrafonTreeSeries* one = NQueryClass<GrafonTreeSeries>(all->objectAtIndexNR(i));
            if (!one || recordOf(one).visited || (pass == 0 && listed.count(one)))
                continue;
            convertToTree(one, m_nodeCount, hasBorder, hasRim, rootNode, 1);
        }
    m_hasBorder = hasBorder;
    m_hasRim = hasRim;
    return rootNode;
}

void GrafonTreeDrawer::convertToTree(GrafonTreeSeries* series, uint64_t& nodeCount, bool& hasBorder, bool& hasRim,
                                     GrafonTreeNode* parent, uint64_t depth)
{
    NSmartPtr<GrafonTreeNode> node = GrafonTreeNode::node(series);
    // Marked before descending, so that a sub-series leading back here is caught rather than
    // recursed into without end.
    recordOf(series).visited = true;
    if (series->borderThickness() > 0)
        hasBorder = true;
    if (!hasRim && hasRimInMarker(series->marker()))
        hasRim = true;
    // Counts series and point nodes but not the invisible root: a series with three usable points
    // adds 4.
    nodeCount += 1;
    NMutableArray* points = series->points();
    // A hidden series loses its points but keeps its own node, and its sub-series are still
    // converted.
    if (series->visible() && points) {
        for (uint64_t i = 0; i < points->count(); ++i) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i));
            GrafonPointState* state = point ? point->state(m_timeIndex) : nullptr;
            if (!state)
                continue;
            node->addChild(GrafonTreeNode::node(series, point, state));
            if (!hasRim && hasRimInMarker(state->marker()))
                hasRim = true;
            nodeCount += 1;
        }
    }
    NMutableArray* subs = series->subSeries();
    for (uint64_t i = 0, n = subs ? subs->count() : 0; i < n; ++i) {
        GrafonTreeSeries* sub = NQueryClass<GrafonTreeSeries>(subs->objectAtIndexNR(i));
        if (!sub)
            continue;
        if (recordOf(sub).visited) {
            NLogImpl("%s", kLoopMessage);
            continue;
        }
        // Top-level series have depth 1, so one at depth 1000 keeps its points and loses its
        // sub-series. The two layout passes recurse without a limit of their own and depend on
        // this cut.
        if (depth >= grafontree::kDepthLimit) {
            if (!m_depthLogged)
                NLogImpl("Incorrect data for treemap series: tree deeper than %llu levels, cut there",
                         (unsigned long long)grafontree::kDepthLimit);
            m_depthLogged = true;
            continue;
        }
        convertToTree(sub, nodeCount, hasBorder, hasRim, node, depth + 1);
    }
    // Attached last because addChild reads the child's weight once, at that moment. Attached
    // earlier, the node would pass on a weight of 0.
    parent->addChild(node);
}

// ------------------------------------------------------------ row layout

void GrafonTreeDrawer::getTreeDims(GrafonTreeNode* node, NSize& labelSize, double& unit, int64_t& depth)
{
    // Series nodes carry their own label and tooltip, while point nodes get theirs through the
    // highlighter. The root has neither.
    GrafonTooltip* label = nullptr;
    GrafonTooltip* tooltip = nullptr;
    if (node->point()) {
        if (GrafonPointHighlighter* highlighter = node->point()->highlighter()) {
            label = highlighter->label().get();
            tooltip = highlighter->tooltip().get();
        }
    } else if (node->series()) {
        label = node->series()->label();
        tooltip = node->series()->tooltip();
    }
    for (GrafonTooltip* one : {label, tooltip})
        if (one && !one->delegateChartSettings() && chart())
            one->setChartSettingsDelegate(chart());
    if (label) {
        // labelSize is shared by the whole recursion and ends as the largest width and height in
        // the tree, while labelWidth stays with the node.
        const NSize size = label->contentSize();
        node->labelWidth = size.width;
        labelSize.width = std::max(labelSize.width, size.width);
        labelSize.height = std::max(labelSize.height, size.height);
    }
    depth += 1;
    // layoutNodeInRect partitions the children in the order left here. Sorting them again between
    // the passes would break the match between rows and unit.
    if (m_childrenInLine > 0 && node->childCount() > 0)
        node->sortChildrenByBreakability();
    if (node->childCount() == 0)
        return;
    const std::vector<uint64_t> rows = grafontree::partitionRows(node, m_childrenInLine);
    // The first row is covered by the children's own increment, so just the extra rows are added;
    // three rows add 2.
    depth += int64_t(rows.size()) - 1;
    // The unit is the width of the narrowest cell. Two series under the root halve it to 1/2, and
    // four points in one row under one of them make it 1/8. Each child works on copies, and the
    // smallest unit and greatest depth are passed up.
    unit /= double(*std::max_element(rows.begin(), rows.end()));
    double smallest = unit;
    int64_t deepest = depth;
    for (uint64_t i = 0; i < node->childCount(); ++i) {
        double childUnit = unit;
        int64_t childDepth = depth;
        getTreeDims(node->childAt(i), labelSize, childUnit, childDepth);
        smallest = std::min(smallest, childUnit);
        deepest = std::max(deepest, childDepth);
    }
    unit = smallest;
    depth = deepest;
}

void GrafonTreeDrawer::layoutNode(GrafonTreeNode* root)
{
    NSize labelSize{0, 0};
    double unit = 1.0;
    // Starts at -1 so that the root, which draws nothing, counts as level 0.
    int64_t depth = -1;
    getTreeDims(root, labelSize, unit, depth);
    // Each level is one unit high with a unit of gap between levels, so depth 2 takes 3 units.
    // With a unit of 1/8 the tree is 0.375 high and is centred from y = 0.3125. With a unit of 1/2
    // it would be 1.5 high, so width and unit shrink by that factor, to 2/3 and 1/3.
    const double height = (2.0 * double(depth) - 1.0) * unit;
    NRect rect{NPoint{0, 0}, NSize{1, 1}};
    if (height < 1) {
        rect = NRect{NPoint{0, (1 - height) / 2}, NSize{1, height}};
    } else if (height > 1) {
        rect = NRect{NPoint{(1 - 1 / height) / 2, 0}, NSize{1 / height, 1}};
        unit /= height;
    }
    // The previous unit has to be saved before the new one overwrites it.
    m_oldUnit = m_newUnit;
    m_newUnit = unit;
    m_frameWidth = chart() ? std::max(0.0, chart()->plotRect().size.width) : 0;
    m_measuredLabels = labelSize.width > 0;
    // The negative shift becomes the bottom and top insets, which push the edges of the
    // zero-height boxes outward until each is as tall as the tallest label.
    layoutNodeInRect(root, rect, NSize{unit, unit}, -0.5 * labelSize.height, NPoint{0, 0});
}

void GrafonTreeDrawer::layoutNodeInRect(GrafonTreeNode* node, const NRect& rect, const NSize& nodeSize,
                                        double labelShift, const NPoint& connectionPoint)
{
    // The root takes up no level, so its children start at its own top edge; below a series or
    // point node they start two units down.
    double childTop = rect.origin.y;
    if (node->series()) {
        if (!node->point()) {
            // The series keeps it too, for zooms asked for between updates.
            recordOf(node->series()).subtree = rect;
            node->series()->subtreeRect = rect;
        }
        // One unit wide, or as wide as the label needs where the cell has
        // room for it: the box is drawn the margin in from each side of its
        // rectangle, and holds the label with the margin's padding on either
        // side, clear of its border.
        double width = nodeSize.width;
        if (m_frameWidth > 0 && node->labelWidth > 0) {
            // Converts pixels to content units: a label 80 wide with a margin of 5 in a frame of
            // 1000 needs 0.1. If the cell is just 0.08 wide, the box stops at 0.08.
            const double needed = (node->labelWidth + 4.0 * m_margin) / m_frameWidth;
            width = std::max(width, std::min(needed, rect.size.width));
        }
        node->rect = NRect{NPoint{rect.origin.x + (rect.size.width - width) / 2, rect.origin.y + nodeSize.height / 2},
                           NSize{width, 0}};
        node->insets = NGLMargin{m_margin, m_margin, labelShift, labelShift};
        node->connection = connectionPoint;
        childTop = rect.origin.y + 2 * nodeSize.height;
    }
    const std::vector<uint64_t> rows = grafontree::partitionRows(node, m_childrenInLine);
    if (rows.empty())
        return;
    const NRect& box = node->rect;
    const bool isRoot = !node->series();
    // Rectangles count y downward and connections upward, hence the subtraction from 1.
    const NPoint anchor =
        isRoot ? NPoint{0, 1} : NPoint{box.origin.x + box.size.width / 2, 1 - box.origin.y - box.size.height / 2};
    uint64_t child = 0;
    for (uint64_t r = 0; r < rows.size(); ++r) {
        // Every row spreads over the full width, so shorter rows get wider cells: at a width of
        // 0.6, a row of two has cells of 0.3 and a row of three cells of 0.2.
        const double cellWidth = rect.size.width / double(rows[r]);
        NPoint rowConnection = anchor;
        if (r >= 1) {
            // With an even count in the row above, the parent's centre falls between two cells and
            // the line can start there. With an odd count a cell sits on that centre, so the line
            // moves to the left edge of the parent's box.
            const double x = rows[r - 1] % 2 == 0 ? anchor.x : box.origin.x;
            rowConnection = NPoint{x, 1 - box.origin.y - box.size.height - double(r) * nodeSize.height};
        }
        for (uint64_t j = 0; j < rows[r]; ++j, ++child) {
            const NRect cell{
                NPoint{rect.origin.x + double(j) * cellWidth, childTop + 2.0 * double(r) * nodeSize.height},
                NSize{cellWidth, rect.size.height - nodeSize.height - 2.0 * double(r) * nodeSize.height}};
            layoutNodeInRect(node->childAt(child), cell, nodeSize, labelShift, rowConnection);
        }
    }
}

// ------------------------------------------------------------ labels and zoom

NVector GrafonTreeDrawer::rectPivot(const NRect& rect)
{
    return NVector{float(rect.origin.x + rect.size.width / 2), float(rect.origin.y + rect.size.height / 2), 0, 1};
}

void GrafonTreeDrawer::attachSeriesLabel(GrafonTooltip* tooltip, const NPoint& oldOffset, const NPoint& newOffset,
                                         const NRect& oldRect, const NRect& newRect, const NGLMargin& oldInsets,
                                         const NGLMargin& newInsets, bool useAreaPolygons)
{
    // A tooltip without an origin is skipped altogether and does not reach the tooltip holder
    // either.
    GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr;
    if (!origin)
        return;
    origin->setOldOffset(oldOffset);
    origin->setNewOffset(newOffset);
    origin->setOldPivot(rectPivot(oldRect));
    origin->setNewPivot(rectPivot(newRect));
    if (useAreaPolygons) {
        origin->setOldAreaPolygon(GrafonTooltipAreaPolygon::polygonWithBoundingRect(oldRect, oldInsets));
        origin->setNewAreaPolygon(GrafonTooltipAreaPolygon::polygonWithBoundingRect(newRect, newInsets));
        tooltip->setShouldScaleToProjArea(true);
    }
    addSubObject(origin);
    addToTooltipHolder(tooltip);
}

bool GrafonTreeDrawer::zoomToRect(const NRect& rect, float duration, float delay)
{
    GrafonRotateRenderTree* tree = chart() ? chart()->viewport() : nullptr;
    // A subtree not laid out yet has no size: the request waits.
    if (!tree || !(rect.size.width > 0) || !(rect.size.height > 0))
        return false;
    // The smaller ratio keeps the whole rectangle in view. A rectangle at (0.5, 0) of size 0.25 by
    // 0.5 allows 4 and 2, so the zoom is 2 and the pivot (0.625, 0.75), with y turned upward. A
    // zoom of 1 or less centres on the whole area.
    const float zoom = float(std::min(1 / rect.size.width, 1 / rect.size.height));
    const NPoint pivot = zoom > 1
        ? NPoint{rect.origin.x + rect.size.width / 2, 1 - (rect.origin.y + rect.size.height / 2)}
        : NPoint{0.5, 0.5};
    tree->setDirectionalZoomAnimated(zoom, zoom, duration, delay);
    tree->setPivotAnimated(pivot, duration, delay);
    return true;
}
