// The scene objects of a sankey chart: one node per sankey series and one
// band per flow. Both are selecting displayers, so they take part in
// colour picking, hover and point highlighting.
//
// - GrafonSankeyDisplayer: keeps the chart's 2D zoom factors of the frame
//   ((1, 1) when the frame carries none).
// - GrafonSankeyNode: a rectangle in its series' colour. Its own transform
//   maps the unit square onto its rectangle in chart space (fractions of
//   the chart's frame); its point is its series' placeholder point. With
//   dragging on, a pan moves it freely up and down and sideways between the
//   right side of its right-most source and the left side of its left-most
//   target.
// - GrafonSankeyEdge: a band from its source node to its target node, drawn
//   twice with opposite offsets across the curve. The nodes own their
//   edges; an edge holds its nodes without owning them.
//
// Node properties (others go to GrafonMarkerDisplayer; null is ignored for
// 32 to 34):
//   32 rectangle in frame pixels (NGLRectValue); reads back the node's
//      screen rectangle
//   33 drag begins (any object)
//   34 drag translation in pixels, y up (NGLNPointValue)
//   35 the node's model-view-projection of the last frame
//      (NGLTransformValue) [identity]
#pragma once

#include <cstdint>

#include "GrafonMarkerDisplayer.h"
#include "NGeometry.h"
#include "NTransform.h"

class GrafonPoint;
class GrafonSankeyEdge;
class NMutableArray;

N_DECLARE_CLASSNAME(GrafonSankeyDisplayer);
N_DECLARE_CLASSNAME(GrafonSankeyNode);
N_DECLARE_CLASSNAME(GrafonSankeyEdge);

enum : int32_t {
    GrafonSankeyNodeRectPropKey = 32,
    GrafonSankeyNodePanBeginPropKey = 33,
    GrafonSankeyNodePanPropKey = 34,
    GrafonSankeyNodeFullTransformPropKey = 35,
};
static_assert(GrafonSankeyNodeRectPropKey == GrafonMarkerDisplayerIgnoreZoomPropKey + 1);

class GrafonSankeyDisplayer
    : public NInherits<GrafonSankeyDisplayer, GrafonSelectingDisplayer, GrafonSankeyDisplayer_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;
    float zoomXNonatomic() const { return m_zoom[0]; }
    float zoomYNonatomic() const { return m_zoom[1]; }

protected:
    void takeZoom(NGLPrepareInfo* info);
    float m_zoom[2] = {1, 1};
};

class GrafonSankeyNode : public NInherits<GrafonSankeyNode, GrafonSankeyDisplayer, GrafonSankeyNode_className> {
public:
    static NSmartPtr<GrafonSankeyNode> node(NGLRenderManager* renderManager, GrafonPoint* point);
    GrafonSankeyNode();
    ~GrafonSankeyNode() override;

    bool setValueForProp(NObject* value, int key) override;
    // A drag's start and each of its steps count.
    bool keepsEveryChangeOfProp(int key) const override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Fill effect 4 on the unit square, and one picking id.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // Only with dragging on: the location inside the screen rectangle.
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;
    // Selection and hover as the base; pans drag the node.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;

    // ------------------------------------------------ graph (update side)
    NMutableArray* edgesForward() const { return m_edgesForward; }
    NMutableArray* edgesBack() const { return m_edgesBack; }
    void addEdgeForward(GrafonSankeyEdge* edge);
    void addEdgeBack(GrafonSankeyEdge* edge);
    void sortEdgesForwardByWeight();
    void sortEdgesForwardByPositionNonatomic();
    void sortEdgesBackByPositionNonatomic();
    double sumOut() const { return m_sumOut; }
    double sumIn() const { return m_sumIn; }
    double absSumOut() const { return m_absSumOut; }
    double absSumIn() const { return m_absSumIn; }
    // The larger of the two absolute sums.
    double size() const;

    int32_t level = -1;
    int32_t row = -1;
    bool visiting = false;
    bool dragEnabled = false;
    // The size of the series' label, in points, measured when the graph
    // was built; (0, 0) without a label. The layout keeps the labels of
    // the outer columns inside the diagram's margins.
    NSize labelSize{0, 0};

    // Ascending size; 0 when equal or either is not a node.
    static long long compareByWeight(NObject* a, NObject* b, void* context);
    // Ascending level, then row.
    static long long compareByOrder(NObject* a, NObject* b, void* context);

    // ------------------------------------------------ placement
    // (translation x, translation y, scale x, scale y) of the transform.
    NRect chartSpaceRectNonatomic() const;
    // The unit square through the full transform, in viewport pixels.
    NRect screenSpaceRectNonatomic() const;
    // Property 32 read through the render manager (main thread).
    NRect screenSpaceRect() const;
    // R in pixels of the chart's frame, y up.
    void setScreenSpaceRectNonatomic(const NRect& rect);
    void initPanScreenSpaceRectNonatomic();
    void panScreenSpaceRectNonatomic(const NPoint& translation);
    const NTransform& fullTransformNonatomic() const { return m_fullTransform; }

private:
    // The size of the chart's main render tree's frame ((0, 0) without one).
    NSize chartFrameSizeNonatomic() const;

    NSmartPtr<NMutableArray> m_edgesForward;
    NSmartPtr<NMutableArray> m_edgesBack;
    double m_sumOut = 0;
    double m_sumIn = 0;
    double m_absSumOut = 0;
    double m_absSumIn = 0;
    NPoint m_panOrigin{0, 0};
    NTransform m_fullTransform;
};

class GrafonSankeyEdge : public NInherits<GrafonSankeyEdge, GrafonSankeyDisplayer, GrafonSankeyEdge_className> {
public:
    // The point's solid brush (of its only state, or of state 0) gives the
    // edge's colour.
    static NSmartPtr<GrafonSankeyEdge> edge(NGLRenderManager* renderManager, GrafonPoint* point,
                                            GrafonSankeyNode* source, GrafonSankeyNode* target);

    // The sankey edge effect 27 for both passes, and one picking id.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void render(NGLRenderInfo* info) override;

    // The value of the point's only state (or of state 0); 0 without one.
    double weight() const;
    GrafonSankeyNode* source() const { return m_source; }
    GrafonSankeyNode* target() const { return m_target; }

    // Ascending |weight|.
    static long long compareByWeight(NObject* a, NObject* b, void* context);
    // Ascending chart-space y of the targets, and of the sources.
    static long long compareForwardByPositionNonatomic(NObject* a, NObject* b, void* context);
    static long long compareBackByPositionNonatomic(NObject* a, NObject* b, void* context);

    // Chart-space fractions, and the thickness as a fraction of the frame
    // height.
    NPoint startPoint{0, 0};
    NPoint endPoint{0, 0};
    double width = 0;
    float alpha = 1.0f;
    float alphaBoost = 0;

private:
    GrafonSankeyNode* m_source = nullptr; // not owned
    GrafonSankeyNode* m_target = nullptr; // not owned
};
