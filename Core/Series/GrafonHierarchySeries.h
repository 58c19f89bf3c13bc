// Series whose drawing is built elsewhere: map, sankey, tree, treemap and
// touch-area series, and the touch area, the point of a touch-area series.
// Each chooses its drawer (the map series the map drawer, under an
// antialiased holder as the sankey series). None is hosted on the
// cartesian system or makes cells. Zoom requests reach a drawer only
// through the drawer base (zoomToRect).
//
// GrafonMapSeries: a pending zoom (a rectangle in map units, a duration
// and a delay). zoomToRect stores it; zoomToShape makes the shape's bounds
// the pending zoom; zoomToShapes the union of the bounds of the array's
// map shapes, skipping other elements. A null shape, a null or empty
// array, or one without any map shape changes nothing. Each request is
// then applied (applyZoomToRect): a rectangle without positive width and
// height never reaches the drawer; otherwise the drawer is asked, and the
// request is cleared once it accepts it (a map drawer refuses while it
// has no map bounds). The map drawer applies the pending zoom after each
// rebuild, so a request made before the map was loaded is carried out
// once it is.
//
// GrafonSankeySeries: one node of a flow diagram; its sub-series (the
// nodes its flows lead to, kept with a reference each, duplicates kept),
// the label drawn at the node and its fake point (the node's point, made
// on first use and given this series).
//
// GrafonTreeSeries: one node of a tree; its sub-series (its children),
// label, tooltip, connection line (colour black, thickness 1), rim (a
// marker), fake point, the drawer's visited mark and the rectangle of its
// subtree in the drawer's unit space. zoomToSubtree stores a duration and
// a delay, then applies them when the series has a drawer; a negative
// duration (-1, the initial value) means no zoom is pending. Applying
// asks the drawer to zoom to the subtree's rectangle (which the tree
// drawer writes as it lays the tree out) and returns both to -1 once the
// drawer takes it; the tree drawer applies a waiting zoom after each
// rebuild. GrafonTreeMapSeries is a
// tree series drawn as nested boxes.
//
// Sub-series are owned, so appendSubSeries refuses (with a log line) null,
// the series itself and any series that holds it somewhere below: such an
// append would make an ownership cycle that is never freed.
//
// GrafonTouchAreaSeries: a series of touch areas, drawn by the chart's one
// GrafonTouchAreaDrawer. GrafonTouchArea: a control point without states
// that holds one rectangle (origin x, origin y, width, height).
//
// Object setters accept null and keep a reference to what they are given.
#pragma once

#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NGeometry.h"

class GrafonMapShape;
class GrafonMarker;
class GrafonTooltip;
class NArray;
class NColor;
class NMutableArray;

N_DECLARE_CLASSNAME(GrafonMapSeries);
N_DECLARE_CLASSNAME(GrafonSankeySeries);
N_DECLARE_CLASSNAME(GrafonTreeSeries);
N_DECLARE_CLASSNAME(GrafonTreeMapSeries);
N_DECLARE_CLASSNAME(GrafonTouchAreaSeries);
N_DECLARE_CLASSNAME(GrafonTouchArea);

// A zoom waiting for the drawer of its series.
struct GrafonPendingZoom {
    NRect rect{NPoint{0, 0}, NSize{0, 0}};
    float duration = 0;
    float delay = 0;
};

class GrafonMapSeries : public NInherits<GrafonMapSeries, GrafonSolidSeries, GrafonMapSeries_className> {
public:
    static NSmartPtr<GrafonMapSeries> mapSeries();
    void chooseDrawer() override;
    // Not on the cartesian system: the values feed neither its axes'
    // ranges nor its stacking sums, and make no cells.
    bool hostsOnCartesianSystem() override { return false; }
    bool shouldCalculateCells() override { return false; }

    void zoomToRect(const NRect& rect, float duration, float delay);
    void zoomToShape(GrafonMapShape* shape, float duration, float delay);
    void zoomToShapes(NArray* shapes, float duration, float delay);

    bool hasPendingZoom() const { return m_hasPendingZoom; }
    const GrafonPendingZoom& pendingZoom() const { return m_pendingZoom; }
    // For the map drawer: true and the zoom when one is pending, which is
    // then cleared.
    bool takePendingZoom(GrafonPendingZoom* zoom);
    // Hands the pending zoom to the drawer (see the top).
    void applyZoomToRect();

private:
    void setPendingZoom(const NRect& rect, float duration, float delay);

    bool m_hasPendingZoom = false;
    GrafonPendingZoom m_pendingZoom;
};

class GrafonSankeySeries : public NInherits<GrafonSankeySeries, GrafonSolidSeries, GrafonSankeySeries_className> {
public:
    static NSmartPtr<GrafonSankeySeries> sankeySeries();
    GrafonSankeySeries();
    ~GrafonSankeySeries() override;
    void chooseDrawer() override;
    // Not on the cartesian system: the values feed neither its axes'
    // ranges nor its stacking sums, and make no cells.
    bool hostsOnCartesianSystem() override { return false; }
    bool shouldCalculateCells() override { return false; }

    // Core sankey series, in the order they were added.
    NMutableArray* subSeries() const { return m_subSeries; }
    // Appends unless that would make an ownership cycle (see the top).
    bool appendSubSeries(GrafonSankeySeries* child);
    GrafonTooltip* label() const { return m_label; }
    void setLabel(GrafonTooltip* label);
    // The node's point, made on first use.
    NSmartPtr<GrafonPoint> fakePoint();

private:
    NSmartPtr<NMutableArray> m_subSeries;
    NSmartPtr<GrafonPoint> m_fakePoint;
    NSmartPtr<GrafonTooltip> m_label;
};

class GrafonTreeSeries : public NInherits<GrafonTreeSeries, GrafonSolidSeries, GrafonTreeSeries_className> {
public:
    static NSmartPtr<GrafonTreeSeries> treeSeries();
    GrafonTreeSeries();
    ~GrafonTreeSeries() override;
    void chooseDrawer() override;
    // Not on the cartesian system: the values feed neither its axes'
    // ranges nor its stacking sums, and make no cells.
    bool hostsOnCartesianSystem() override { return false; }
    bool shouldCalculateCells() override { return false; }

    // Core tree series, in the order they were added.
    NMutableArray* subSeries() const { return m_subSeries; }
    // Appends unless that would make an ownership cycle (see the top).
    bool appendSubSeries(GrafonTreeSeries* child);
    GrafonTooltip* label() const { return m_label; }
    void setLabel(GrafonTooltip* label);
    GrafonTooltip* tooltip() const { return m_tooltip; }
    void setTooltip(GrafonTooltip* tooltip);
    NColor* connectionLineColor() const { return m_connectionLineColor; }
    void setConnectionLineColor(NColor* color);
    // The rim drawn round each node.
    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker);

    float connectionLineThickness = 1.0f;

    void zoomToSubtree(float duration, float delay);
    float zoomDuration() const { return m_zoomDuration; }
    float zoomDelay() const { return m_zoomDelay; }
    // For the tree drawer: true with the duration and delay when a zoom is
    // pending, which both return to -1.
    bool takePendingSubtreeZoom(float* duration, float* delay);
    // Hands the pending zoom to the drawer (see the top).
    void applyZoomToSubtree();

    // The node's point, made on first use.
    NSmartPtr<GrafonPoint> fakePoint();
    // Written by the tree drawer as it lays the node out.
    NRect subtreeRect{NPoint{0, 0}, NSize{0, 0}};
    bool visited = false;

private:
    NSmartPtr<NMutableArray> m_subSeries;
    NSmartPtr<GrafonPoint> m_fakePoint;
    NSmartPtr<GrafonTooltip> m_label;
    NSmartPtr<GrafonTooltip> m_tooltip;
    NSmartPtr<NColor> m_connectionLineColor;
    NSmartPtr<GrafonMarker> m_marker;
    float m_zoomDuration = -1;
    float m_zoomDelay = -1;
};

class GrafonTreeMapSeries : public NInherits<GrafonTreeMapSeries, GrafonTreeSeries, GrafonTreeMapSeries_className> {
public:
    static NSmartPtr<GrafonTreeMapSeries> treeMapSeries();
    void chooseDrawer() override;
};

class GrafonTouchAreaSeries : public NInherits<GrafonTouchAreaSeries, GrafonSeries, GrafonTouchAreaSeries_className> {
public:
    static NSmartPtr<GrafonTouchAreaSeries> touchAreaSeries();

    void chooseDrawer() override;
    bool hostsOnCartesianSystem() override { return false; }
    bool isVerticalDimension() override { return false; }
    bool shouldCalculateCells() override { return false; }
};

class GrafonTouchArea : public NInherits<GrafonTouchArea, GrafonPoint, GrafonTouchArea_className> {
public:
    static NSmartPtr<GrafonTouchArea> touchArea(const NRect& area);
    ~GrafonTouchArea() override;

    const NRect& area() const { return m_area; }
    void setArea(const NRect& area) { m_area = area; }

private:
    NRect m_area{NPoint{0, 0}, NSize{0, 0}};
};
