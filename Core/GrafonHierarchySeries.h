// Series whose drawers are not built yet: map, sankey, tree, treemap and
// touch-area series, and the touch area, the point of a touch-area series.
// None of them chooses a drawer so far; what they keep is what their
// drawers will read.
//
// GrafonMapSeries: a pending zoom (a rectangle in map units, a duration
// and a delay). zoomToShape makes the shape's bounds the pending zoom;
// zoomToShapes the union of the bounds of the array's map shapes, skipping
// other elements. A null shape, a null or empty array, or one without any
// map shape changes nothing. The map drawer takes the pending zoom when it
// builds (takePendingZoom answers it once and clears it).
//
// GrafonSankeySeries: one node of a flow diagram; its sub-series (the
// nodes its flows lead to, kept with a reference each, duplicates kept)
// and the label drawn at the node.
//
// GrafonTreeSeries: one node of a tree; its sub-series (its children),
// label, tooltip, connection line (colour black, thickness 1) and rim (a
// marker). zoomToSubtree stores a duration and a delay; a negative
// duration (-1, the initial value) means no zoom is pending. The tree
// drawer takes it when it builds (takePendingSubtreeZoom answers it once
// and returns both to -1). GrafonTreeMapSeries is a tree series drawn as
// nested boxes.
//
// GrafonTouchAreaSeries: a series of touch areas. GrafonTouchArea: a
// control point without states that holds one rectangle (origin x, origin
// y, width, height).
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

    void zoomToShape(GrafonMapShape* shape, float duration, float delay);
    void zoomToShapes(NArray* shapes, float duration, float delay);

    bool hasPendingZoom() const { return m_hasPendingZoom; }
    const GrafonPendingZoom& pendingZoom() const { return m_pendingZoom; }
    // For the map drawer: true and the zoom when one is pending, which is
    // then cleared.
    bool takePendingZoom(GrafonPendingZoom* zoom);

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

    // Core sankey series, in the order they were added.
    NMutableArray* subSeries() const { return m_subSeries; }
    GrafonTooltip* label() const { return m_label; }
    void setLabel(GrafonTooltip* label);

private:
    NSmartPtr<NMutableArray> m_subSeries;
    NSmartPtr<GrafonTooltip> m_label;
};

class GrafonTreeSeries : public NInherits<GrafonTreeSeries, GrafonSolidSeries, GrafonTreeSeries_className> {
public:
    static NSmartPtr<GrafonTreeSeries> treeSeries();
    GrafonTreeSeries();
    ~GrafonTreeSeries() override;
    void chooseDrawer() override;

    // Core tree series, in the order they were added.
    NMutableArray* subSeries() const { return m_subSeries; }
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

private:
    NSmartPtr<NMutableArray> m_subSeries;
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
