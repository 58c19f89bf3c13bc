// The drawer of treemap series: the tree drawer's node tree, models and
// transitions, laid out as nested rectangles by the squarified algorithm.
// The unit square is shared among the top-level series in proportion to
// their weights, each series' rectangle among its points and sub-series,
// and so on; there are no connector lines.
//
// Insets: an edge of a box that lies on the same edge of its parent keeps
// the parent's inset there plus the parent's border thickness plus the
// margin; every other edge keeps half the margin, so neighbours are one
// margin apart. The root's insets are minus the margin, so boxes on the
// square's edges have inset 0 there. A series label sits at the top-left
// corner of the series' box and pushes the children along its top edge
// down by its height. The margin comes from the tree series settings.
//
// With preventSmallBoxes (treemap series settings) the leaves whose boxes
// are smaller than minimalSizeApproximation pixels at 800 x 600 gain
// weight toward a neighbour that is big enough, and the layout is redone,
// at most 10 times.
#pragma once

#include <cstdint>

#include "GrafonTreeDrawer.h"

N_DECLARE_CLASSNAME(GrafonTreeMapDrawer);

class GrafonTreeMapDrawer : public NInherits<GrafonTreeMapDrawer, GrafonTreeDrawer, GrafonTreeMapDrawer_className> {
public:
    static constexpr int kRebalancePasses = 10;

    GrafonTreeMapDrawer();
    ~GrafonTreeMapDrawer() override;

    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override;
    void layoutNode(GrafonTreeNode* root) override;
    void attachSeriesLabel(GrafonTooltip* tooltip, const NPoint& oldOffset, const NPoint& newOffset,
                           const NRect& oldRect, const NRect& newRect, const NGLMargin& oldInsets,
                           const NGLMargin& newInsets, bool useAreaPolygons) override;
    // None: a treemap has no connector lines.
    NSmartPtr<GrafonTreeConnLineFactory> createConnLineFactory() override;

    // Of the nodes of a row at weight / unit x scale: the smallest, the
    // largest and the sum; all 0 for an empty row. The unit (the largest
    // weight among the siblings) keeps the scale finite for weights so
    // small that area / their sum overflows.
    static void calcRowParams(const std::vector<GrafonTreeNode*>& row, double unit, double scale, double& smallest,
                              double& largest, double& sum);
    // The worst aspect ratio of a row.
    static double estimate(double smallest, double largest, double sum, double side);
    void layoutRow(const std::vector<GrafonTreeNode*>& row, double sum, bool vertical, double side, double unit,
                   double scale, double extra, const NRect& parentRect, const NGLMargin& parentInsets, NRect& freeRect);
    // Lays out the children of a node and, below them, their descendants.
    void squarifyNode(GrafonTreeNode* node, bool attachLabels, uint64_t depth = 0);
    // Whether every leaf under the node is at least `minSize` pixels on its
    // shorter side; the weights of those that are not move toward the
    // reference's.
    bool rebalanceNode(GrafonTreeNode* node, double minSize, const NSize& pixelSize, GrafonTreeNode*& reference,
                       uint64_t depth = 0);
};
