// The drawer of map series. Every point whose state (at the chart's time
// index) carries a GrafonMapShape as its marker becomes one region drawn by
// one GrafonMapDisplayer: the shape's polygons, holes joined in, are
// triangulated by ear clipping, every ring gets a closed border strip, and
// the region's colours come from the point's state and its series.
//
// Geometry, in projected map units:
// - A hole is joined to its polygon's ring by a bridge from the ring point
//   nearest to the hole's first point: ring points 0..n, the hole's points,
//   ring points n..m-1. The bridge is not tested against the edges.
// - Ear clipping works on a clockwise copy of the ring's order (the
//   closing duplicate, within 1e-6, dropped) and emits counterclockwise
//   triangles; when no ear is found it cuts the first vertex that is not
//   reflex, so it always ends with n - 2 triangles. The reported area is
//   the ring's shoelace area, positive in either orientation.
// - A region's label centre is the weighted centroid of the triangles of
//   its largest polygon (weight: the sum of the squared edge lengths),
//   leaving out the triangles of weight at most a third of the largest.
// - A ring with fewer than two points has no border; a polygon that
//   cannot be triangulated is left out of its region with a log line.
//
// Fit: the union of the bounds of all drawn shapes (shapes without a point
// left out) is centred in the drawer's unit square keeping its aspect
// ratio, with a margin of the largest border thickness in frame pixels on
// each side (calcMapTransform). A map with no extent keeps the transform
// as it is.
//
// Displayers are pooled by position and reused by later updates. Point k
// (counting the drawn points over all series) takes displayer k; its
// highlighter's model address is (k, 0, 0), and a highlighter reaches the
// displayer of its model index. The point keeps k (GrafonPoint::key) from
// before its tooltip and label are attached, which finds the displayer by
// it; their origins hang under the displayer at the region's centre.
//
// Properties (others go to GrafonDrawer):
//   15 point highlighter (GrafonPointHighlighter)
//   16 map bounds (NGLRectValue; null gives the zero rectangle)
//   17 map border thickness (NNumber float; null gives 0)
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonDrawer.h"
#include "NGeometry.h"
#include "NTransform.h"

class GrafonMapContour;
class GrafonMapDisplayer;
class GrafonMapShape;
class GrafonPointState;
class GrafonSolidSeries;
class NArray;
class NColor;
class NGLModel;
class NString;

N_DECLARE_CLASSNAME(GrafonMapDrawer);

enum : int32_t {
    GrafonMapDrawerHighlighterPropKey = GrafonDrawerLastPropKey + 1,
    GrafonMapDrawerBoundsPropKey = GrafonDrawerLastPropKey + 2,
    GrafonMapDrawerBorderThicknessPropKey = GrafonDrawerLastPropKey + 3,
};
static_assert(GrafonMapDrawerHighlighterPropKey == 15 && GrafonMapDrawerBorderThicknessPropKey == 17);

class GrafonMapDrawer : public NInherits<GrafonMapDrawer, GrafonDrawer, GrafonMapDrawer_className> {
public:
    static constexpr int32_t kSelectionEffectKey = 4;
    static constexpr uint32_t kStride = 4;

    // One remaining vertex of the ring being clipped.
    struct VertexMetaData {
        uint32_t index = 0; // position in the contour's points
        int32_t type = 0;   // 1 convex, -1 reflex, 0 flat (clockwise ring)
    };

    GrafonMapDrawer();
    ~GrafonMapDrawer() override;

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    // Every highlighter posted reaches its displayer.
    bool keepsEveryChangeOfProp(int key) const override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The base's, times the fit of the map bounds into the frame.
    NTransform prepare(NGLPrepareInfo* info) override;
    const NRect& mapBoundsNonatomic() const { return m_mapBounds; }
    float mapBorderThicknessNonatomic() const { return m_mapBorderThickness; }

    // ------------------------------------------------ update side
    void updateData() override;
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPivot,
                              const NVector& newPivot) override;
    void addPointHighlighter(GrafonPointHighlighter* highlighter) override;
    // False, doing nothing, while the map has no extent; otherwise zooms
    // the chart's view to the rectangle (map units), now or once the
    // chart's frame is valid.
    bool zoomToRect(const NRect& rect, float duration, float delay) override;
    void zoomToRectInternal(NRect rect, NRect mapBounds, float duration, float delay);

    void setMapBounds(const NRect& rect);
    void setMapBorderThickness(float thickness);
    NRect mapBounds() const;
    float mapBorderThickness() const;
    // The displayers of the last update, in drawing order (null before).
    NMutableArray* displayers() const { return m_displayers; }
    // Every displayer made so far, in creation order.
    NMutableArray* displayerPool() const { return m_pool; }

    // ------------------------------------------------ geometry (no side effects)
    // Map units to the unit square; identity for bounds or a frame without
    // a positive extent.
    static NTransform calcMapTransform(const NRect& mapBounds, float borderThickness, const NRect& frame);
    static NSmartPtr<NArray> createPolygons(NArray* polygons, NString* identifier, NPoint& centre);
    static NSmartPtr<NArray> createBorders(GrafonMapShape* shape);
    static NSmartPtr<NGLModel> createBorder(GrafonMapContour* contour);
    static NSmartPtr<NGLModel> triangulate(GrafonMapContour* contour, double& area);
    static NSmartPtr<GrafonMapContour> joinContourWithHole(GrafonMapContour* contour, GrafonMapContour* hole);
    static double calcPolyArea(GrafonMapContour* contour);
    static void classifyVertex(const std::vector<NPoint>& points, std::vector<VertexMetaData>& list, uint64_t i);
    static bool isEarTip(const std::vector<NPoint>& points, const std::vector<VertexMetaData>& list, uint64_t i);
    static uint64_t findEarTip(const std::vector<NPoint>& points, const std::vector<VertexMetaData>& list);
    static void cutEarTip(std::vector<VertexMetaData>& list, uint64_t b, std::vector<uint32_t>& indices);
    // Corners and weight (sum of the squared edge lengths) of the triangle
    // whose indices start at `first`.
    static void triangleProps(const float* vertices, const uint32_t* indices, uint32_t stride, uint32_t first,
                              NPoint* corners, double& weight);
    static NPoint calcCentroid(NGLModel* model);

    // ------------------------------------------------ colours
    static NSmartPtr<NColor> obtainColor(GrafonSolidSeries* series, GrafonPointState* state);
    static NSmartPtr<NColor> obtainBorderColor(GrafonSolidSeries* series, GrafonPointState* state);
    static float obtainBorderThickness(GrafonSolidSeries* series, GrafonMapShape* shape);

private:
    NRect m_mapBounds{NPoint{0, 0}, NSize{0, 0}};
    float m_mapBorderThickness = 0;
    NSmartPtr<NMutableArray> m_displayers;
    NSmartPtr<NMutableArray> m_pool;
};
