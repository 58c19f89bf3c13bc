#include "GrafonTreemapDrawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonHierarchySeries.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "NDebug.h"

N_DEFINE_CLASSNAME(GrafonTreeMapDrawer);

namespace {

// Edges closer than this (content units) are the same edge.
constexpr double kEdgeTolerance = 1e-5;

double boxSize(const GrafonTreeNode* node, const NSize& pixelSize)
{
    return std::min(node->rect.size.width * pixelSize.width - node->insets.left - node->insets.right,
                    node->rect.size.height * pixelSize.height - node->insets.bottom - node->insets.top);
}

// The weight a node's box takes area by: none for zero, below zero, not a
// number, infinite or beyond a float (whose sums no double holds).
double areaWeight(const GrafonTreeNode* node)
{
    return node->weight > 0 && grafonDataValueUsable(node->weight) ? node->weight : 0;
}

// A node that takes no area: a box of no size at `origin`, without insets
// (so nothing of it reaches a pixel), and the same for everything below it.
void collapse(GrafonTreeNode* node, const NPoint& origin, uint64_t depth)
{
    node->rect = NRect{origin, NSize{0, 0}};
    node->insets = NGLMargin{0, 0, 0, 0};
    if (depth > grafontree::kDepthLimit)
        return;
    for (uint64_t i = 0; i < node->childCount(); ++i)
        collapse(node->childAt(i), origin, depth + 1);
}

// Says of each series under the node with a point that weighs 0 or less
// (not a number is the application's "no value", passed over silently)
// that such a point's box is left out.
void noteWeightsLeftOut(const GrafonTreeNode* node, uint64_t depth)
{
    if (node->point() && node->series() && node->weight <= 0)
        node->series()->noteOnce(
            "Vistrane Warning: a tree map point of a weight that is not above 0 is left out; a box needs a weight "
            "above 0.");
    if (depth > grafontree::kDepthLimit)
        return;
    for (uint64_t i = 0; i < node->childCount(); ++i)
        noteWeightsLeftOut(node->childAt(i), depth + 1);
}

} // namespace

GrafonTreeMapDrawer::GrafonTreeMapDrawer() = default;

GrafonTreeMapDrawer::~GrafonTreeMapDrawer() = default;

NSmartPtr<GrafonTreeConnLineFactory> GrafonTreeMapDrawer::createConnLineFactory() { return nullptr; }

void GrafonTreeMapDrawer::calcRowParams(const std::vector<GrafonTreeNode*>& row, double unit, double scale,
                                        double& smallest, double& largest, double& sum)
{
    smallest = largest = sum = 0;
    for (uint64_t i = 0; i < row.size(); ++i) {
        const double a = areaWeight(row[i]) / unit * scale;
        smallest = i == 0 ? a : std::min(smallest, a);
        largest = i == 0 ? a : std::max(largest, a);
        sum += a;
    }
}

double GrafonTreeMapDrawer::estimate(double smallest, double largest, double sum, double side)
{
    return std::max(side * side * largest / (sum * sum), sum * sum / (side * side * smallest));
}

void GrafonTreeMapDrawer::layoutRow(const std::vector<GrafonTreeNode*>& row, double sum, bool vertical, double side,
                                    double unit, double scale, double extra, const NRect& parentRect,
                                    const NGLMargin& parentInsets, NRect& freeRect)
{
    const double strip = sum / side;
    double position = vertical ? freeRect.origin.y : freeRect.origin.x;
    const double half = m_margin / 2.0;
    for (GrafonTreeNode* node : row) {
        const double length = areaWeight(node) / unit * scale / strip;
        node->rect = vertical ? NRect{NPoint{freeRect.origin.x, position}, NSize{strip, length}}
                              : NRect{NPoint{position, freeRect.origin.y}, NSize{length, strip}};
        position += length;
        const NRect& r = node->rect;
        auto edge = [&](double a, double b, double inset) {
            return std::fabs(a - b) < kEdgeTolerance ? inset + extra + m_margin : half;
        };
        node->insets.left = edge(r.origin.x, parentRect.origin.x, parentInsets.left);
        node->insets.right =
            edge(r.origin.x + r.size.width, parentRect.origin.x + parentRect.size.width, parentInsets.right);
        node->insets.bottom =
            edge(r.origin.y + r.size.height, parentRect.origin.y + parentRect.size.height, parentInsets.bottom);
        node->insets.top = edge(r.origin.y, parentRect.origin.y, parentInsets.top);
    }
    if (vertical) {
        freeRect.origin.x += strip;
        freeRect.size.width -= strip;
    } else {
        freeRect.origin.y += strip;
        freeRect.size.height -= strip;
    }
}

void GrafonTreeMapDrawer::squarifyNode(GrafonTreeNode* node, bool attachLabels, uint64_t depth)
{
    if (node->childCount() == 0 || depth > grafontree::kDepthLimit)
        return;
    const double area = node->rect.size.width * node->rect.size.height;
    if (!(area > 0)) {
        // A box of no area has none to share.
        for (uint64_t i = 0; i < node->childCount(); ++i)
            collapse(node->childAt(i), node->rect.origin, depth + 1);
        return;
    }
    node->sortChildrenByWeight();
    // The weights are taken in units of the largest: area / the sum of
    // denormal weights would overflow, and boxes of an infinite scale
    // have no size.
    double unit = 0;
    for (uint64_t i = 0; i < node->childCount(); ++i)
        unit = std::max(unit, areaWeight(node->childAt(i)));
    double total = 0;
    if (unit > 0)
        for (uint64_t i = 0; i < node->childCount(); ++i)
            total += areaWeight(node->childAt(i)) / unit;
    const double scale = total > 0 ? area / total : 0;
    NRect freeRect = node->rect;
    bool vertical = freeRect.size.height < freeRect.size.width;
    double side = std::min(freeRect.size.width, freeRect.size.height);
    const double extra = node->series() ? node->series()->borderThickness() : 0;
    NGLMargin insets = node->insets;

    GrafonTooltip* label = node->series() && !node->point() ? node->series()->label() : nullptr;
    if (label) {
        if (!label->delegateChartSettings() && chart())
            label->setChartSettingsDelegate(chart());
        const NSize size = label->contentSize();
        if (GrafonTooltipOrigin* origin = label->origin()) {
            origin->setOldOffset(NPoint{0, 0});
            origin->setNewOffset(NPoint{size.width / 2 + insets.left + m_margin, -insets.top - m_margin - size.height});
            if (attachLabels)
                addSubObject(origin);
        }
        label->setDefaultArrowOrientation(NWTooltipArrowOrientationNone);
        label->setVerticalAlignment(GrafonTooltipVerticalAlignmentStart);
        if (attachLabels)
            addToTooltipHolder(label);
        insets.top += size.height;
    }

    std::vector<GrafonTreeNode*> row;
    double smallest = 0, largest = 0, rowSum = 0;
    for (uint64_t i = 0; i < node->childCount(); ++i) {
        GrafonTreeNode* child = node->childAt(i);
        // Children that weigh nothing take no area; when all of them do,
        // the node draws as a leaf.
        if (!(total > 0) || areaWeight(child) == 0) {
            collapse(child, freeRect.origin, depth + 1);
            continue;
        }
        // The row's smallest, largest and sum are kept as it grows, taken
        // in the order calcRowParams takes them, so they are the same
        // numbers without a walk over the row at every child.
        const double r = areaWeight(child) / unit * scale;
        if (row.empty()) {
            row.push_back(child);
            smallest = largest = r;
            rowSum = 0 + r;
            continue;
        }
        const double without = estimate(smallest, largest, rowSum, side);
        const double with = estimate(std::min(smallest, r), std::max(largest, r), rowSum + r, side);
        if (without <= with) {
            layoutRow(row, rowSum, vertical, side, unit, scale, extra, node->rect, insets, freeRect);
            vertical = freeRect.size.height < freeRect.size.width;
            side = std::min(freeRect.size.width, freeRect.size.height);
            row.clear();
            smallest = largest = r;
            rowSum = 0 + r;
        } else {
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
            rowSum += r;
        }
        row.push_back(child);
    }
    if (row.empty())
        return;
    layoutRow(row, rowSum, vertical, side, unit, scale, extra, node->rect, insets, freeRect);
    for (uint64_t i = 0; i < node->childCount(); ++i)
        squarifyNode(node->childAt(i), attachLabels, depth + 1);
}

bool GrafonTreeMapDrawer::rebalanceNode(GrafonTreeNode* node, double minSize, const NSize& pixelSize,
                                        GrafonTreeNode*& reference, uint64_t depth)
{
    if (node->childCount() == 0)
        return boxSize(node, pixelSize) >= minSize;
    if (depth > grafontree::kDepthLimit)
        return true;
    bool allOk = true;
    for (uint64_t i = 0; i < node->childCount(); ++i) {
        GrafonTreeNode* child = node->childAt(i);
        // What weighs nothing draws nothing and has no size to reach.
        if (areaWeight(child) == 0)
            continue;
        const bool ok = rebalanceNode(child, minSize, pixelSize, reference, depth + 1);
        if (ok) {
            reference = child;
            continue;
        }
        allOk = false;
        if (!reference) {
            reference = child;
            continue;
        }
        if (child->childCount() > 0)
            continue;
        // The share of the way to the reference's weight that, if the size
        // grew linearly with the weight, would make the child just big
        // enough. Boxes of one size give no such share: leave the weight.
        const double childSize = boxSize(child, pixelSize);
        const double span = boxSize(reference, pixelSize) - childSize;
        if (span == 0 || !std::isfinite(span))
            continue;
        const double t = (minSize - childSize) / span;
        child->weight += (reference->weight - child->weight) * t;
    }
    double sum = 0;
    for (uint64_t i = 0; i < node->childCount(); ++i)
        sum += areaWeight(node->childAt(i));
    node->weight = sum;
    return allOk;
}

void GrafonTreeMapDrawer::layoutNode(GrafonTreeNode* root)
{
    root->rect = NRect{NPoint{0, 0}, NSize{1, 1}};
    root->insets = NGLMargin{-m_margin, -m_margin, -m_margin, -m_margin};
    noteWeightsLeftOut(root, 0);
    squarifyNode(root, true);
    Grafon* grafon = chart();
    if (!grafon)
        return;
    NSmartPtr<GrafonTreeMapSeriesSettings> settings = grafon->seriesSettings<GrafonTreeMapSeriesSettings>();
    if (!settings->preventSmallBoxes)
        return;
    for (int pass = 0; pass < kRebalancePasses; ++pass) {
        GrafonTreeNode* reference = nullptr;
        if (rebalanceNode(root, settings->minimalSizeApproximation, NSize{800, 600}, reference))
            break;
        squarifyNode(root, false);
    }
}

void GrafonTreeMapDrawer::attachSeriesLabel(GrafonTooltip* tooltip, const NPoint&, const NPoint&, const NRect& oldRect,
                                            const NRect& newRect, const NGLMargin&, const NGLMargin&, bool)
{
    GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr;
    if (!origin)
        return;
    origin->setOldPivot(NVector{float(oldRect.origin.x), float(oldRect.origin.y + oldRect.size.height), 0, 1});
    origin->setNewPivot(NVector{float(newRect.origin.x), float(newRect.origin.y + newRect.size.height), 0, 1});
}

void GrafonTreeMapDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                                               const NVector& newPosition)
{
    GrafonSolidDrawer::attachTooltipOfPoint(tooltip, point, oldPosition, newPosition);
    GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr;
    const LabelPlacement* placement = placementOf(point);
    if (!origin || !placement)
        return;
    GrafonPointHighlighter* highlighter = point->highlighter();
    const bool isTooltip = highlighter && highlighter->tooltip().get() == tooltip;
    origin->setOldOffset(isTooltip ? placement->oldTooltipOffset : placement->oldLabelOffset);
    origin->setNewOffset(isTooltip ? placement->newTooltipOffset : placement->newLabelOffset);
    origin->setOldAreaPolygon(NQueryClass<GrafonTooltipAreaPolygon>(placement->oldPolygon.get()));
    origin->setNewAreaPolygon(NQueryClass<GrafonTooltipAreaPolygon>(placement->newPolygon.get()));
}
