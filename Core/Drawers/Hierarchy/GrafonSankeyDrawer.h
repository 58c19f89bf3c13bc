// The drawer of sankey charts: every sankey series of the chart is a node,
// and its point k is the flow, weighted by the point's value, from its node
// to the node of its k-th sub-series.
//
// Graph. updateData (main thread) builds GrafonSankeyNode and
// GrafonSankeyEdge objects and posts them with the settings. Nodes are
// placed in columns by their longest distance from a node without incoming
// flows (a root) and in rows by the order of a depth-first walk from the
// roots, the lighter roots first. A graph with a loop, or with nodes that
// no root reaches, is refused: "Warning! Loop detected in Sankey series,
// which is not allowed." and then "Error! Building of Sankey chart was
// aborted". A hidden series' flows, and flows to a hidden series, count as
// absent.
//
// Layout (render side, pixels of the frame, y up). Every column fits the
// usable height with the node margin above, below and between its nodes:
// the column that needs the fewest pixels per unit of weight for that (the
// one with the largest sum of node sizes, unless one as heavy has more
// nodes) fills it and fixes the scale, every other column is centred
// vertically. The first and last columns keep the node margin from the
// diagram's margins, or more where the series' labels, centred on their
// nodes, are wider than the nodes: those labels end at the margins. The
// columns between are spaced evenly. A node's slot is its
// size (the larger of its absolute in and out sums) and its drawn height
// the larger absolute signed sum. Bands leave and enter their nodes
// stacked bottom-up in the vertical order of the nodes at their other
// ends, and bend as cubic Bezier curves of 256 points whose control
// points lie edge curvature x the horizontal distance inside the ends. A
// graph of total weight 0 is laid out with nothing drawn.
//
// The nodes and bands take picking ids when they are made; a rebuild gives
// back those of the previous graph.
//
// Properties (others go to GrafonDrawer):
//   15 point highlighter, handed to its node or band [null ignored]
//   16 nodes (NArray) [cleared]
//   17 node width, 18 node margin (NNumber double) [0]
//   19 margin (NGLMarginValue) [all 0]
//   20 edge curvature, 21 edge alpha, 22 edge margin (NNumber double) [0]
//   23 a node moved by a drag, its bands rebuilt next frame [null ignored]
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonDrawer.h"
#include "NGLTypes.h"
#include "NGeometry.h"

class GrafonSankeyEdge;
class GrafonSankeyNode;
class GrafonSankeySeries;
class NGLModel;

N_DECLARE_CLASSNAME(GrafonSankeyDrawer);

enum : int32_t {
    GrafonSankeyDrawerHighlighterPropKey = GrafonDrawerLastPropKey + 1,
    GrafonSankeyDrawerNodesPropKey,
    GrafonSankeyDrawerNodeWidthPropKey,
    GrafonSankeyDrawerNodeMarginPropKey,
    GrafonSankeyDrawerMarginPropKey,
    GrafonSankeyDrawerEdgeCurvaturePropKey,
    GrafonSankeyDrawerEdgeAlphaPropKey,
    GrafonSankeyDrawerEdgeMarginPropKey,
    GrafonSankeyDrawerRelayoutPropKey,
};
static_assert(GrafonSankeyDrawerHighlighterPropKey == 15 && GrafonSankeyDrawerRelayoutPropKey == 23);

class GrafonSankeyDrawer : public NInherits<GrafonSankeyDrawer, GrafonDrawer, GrafonSankeyDrawer_className> {
public:
    // One column of the layout.
    struct Level {
        int64_t count = 0;
        double sum = 0;
    };

    static const int32_t kEdgeResolution = 256;

    GrafonSankeyDrawer();
    ~GrafonSankeyDrawer() override;

    bool setValueForProp(NObject* value, int key) override;
    // Every node posted for relayout counts.
    bool keepsEveryChangeOfProp(int key) const override;
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // True inside the chart's main render tree's frame.
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;
    bool cartesianSystemAllowed() override { return false; }
    void updateData() override;
    void addPointHighlighter(GrafonPointHighlighter* highlighter) override;
    // Gives back the picking ids of the last graph's nodes and bands.
    void dropSelectionColors() override;

    // ------------------------------------------------ graph (update side)
    // The nodes sorted by column and row; null when the build failed.
    NSmartPtr<NArray> buildGraph();
    static GrafonSankeyNode* nodeForSeries(GrafonSankeySeries* series, NArray* nodes);
    void addNodeForRelayout(GrafonSankeyNode* node);

    // ------------------------------------------------ render side
    void setNodesNonatomic(NArray* nodes);
    NArray* nodesNonatomic() const { return m_nodes; }
    double nodeWidthNonatomic() const { return m_nodeWidth; }
    double edgeCurvatureNonatomic() const { return m_edgeCurvature; }
    // The band of a flow from p0 to p3 (chart-space fractions) shading from
    // c0 to c1 (premultiplied). Where it climbs or falls steeply on the
    // frame the last layout had, the band narrows across its curve so that
    // it keeps the height of its ends: bands that leave or enter a node side
    // by side then keep apart on their way (only sharply bent bands much
    // thicker than the run between their columns may still touch).
    NSmartPtr<NGLModel> createEdge(const NPoint& p0, const NPoint& p3, const float* c0, const float* c1) const;
    // The curve points of such a band, (x, y) pairs.
    std::vector<NPoint> edgeCurve(const NPoint& p0, const NPoint& p3) const;
    static bool colorIsZero(const float* rgba);

private:
    // Column and row of every node reached from the roots; false on a loop.
    bool assignLevels(NArray* roots, uint64_t nodeCount);
    void layoutNodes(const NRect& frame, NArray* nodes);
    void layoutEdges(const NRect& frame, NArray* nodes);
    void relayoutEdges(const NRect& frame, NArray* nodes);
    void assignEdgePositions(NArray* edges, const NRect& rect, double margin, bool forward);
    void createEdges(NArray* edges);

    NSmartPtr<NArray> m_nodes;
    bool m_needsLayout = false;
    NSmartPtr<NMutableArray> m_relayout;
    double m_nodeWidth = 0;
    double m_nodeMargin = 0;
    NGLMargin m_margin{0, 0, 0, 0};
    double m_edgeCurvature = 0;
    double m_edgeAlpha = 0;
    double m_edgeMargin = 0;
    int32_t m_edgeResolution = kEdgeResolution;
    NRect m_lastFrame{NPoint{0, 0}, NSize{0, 0}};
    // The frame the bands are being laid out on.
    NSize m_edgeFrameSize{0, 0};
    // Update side: the nodes of the last graph built, whose picking ids the
    // next rebuild gives back.
    NSmartPtr<NArray> m_builtNodes;
};
