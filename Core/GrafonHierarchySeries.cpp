/*
 * Stores what map, sankey, tree and treemap series hold for drawing, and asks for a drawer of the
 * matching type. Zoom requests are not carried out here: they wait in a single slot of the series,
 * where a newer request overwrites an older one, until a take method hands the request over and
 * clears the slot. The map series signals a waiting zoom with a separate flag, the tree series
 * with a duration that is not negative.
 */
#include "GrafonHierarchySeries.h"

#include "GrafonMapShape.h"
#include "GrafonMarker.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSankeyDrawer.h"
#include "GrafonSeriesFamily.h"
#include "GrafonTooltip.h"
#include "GrafonTreemapDrawer.h"
#include "NArray.h"
#include "NColor.h"
#include "NMutableArray.h"

N_DEFINE_CLASSNAME(GrafonMapSeries);
N_DEFINE_CLASSNAME(GrafonSankeySeries);
N_DEFINE_CLASSNAME(GrafonTreeSeries);
N_DEFINE_CLASSNAME(GrafonTreeMapSeries);
N_DEFINE_CLASSNAME(GrafonTouchAreaSeries);
N_DEFINE_CLASSNAME(GrafonTouchArea);

NSmartPtr<GrafonMapSeries> GrafonMapSeries::mapSeries() { return NNew<GrafonMapSeries>(); }

// Both zoom methods end here. The rectangle is copied, so a shape that changes its bounds
// afterwards does not move a zoom already waiting.
void GrafonMapSeries::setPendingZoom(const NRect& rect, float duration, float delay)
{
    m_pendingZoom.rect = rect;
    m_pendingZoom.duration = duration;
    m_pendingZoom.delay = delay;
    m_hasPendingZoom = true;
}

void GrafonMapSeries::zoomToShape(GrafonMapShape* shape, float duration, float delay)
{
    if (!shape)
        return;
    setPendingZoom(shape->bounds(), duration, delay);
}

void GrafonMapSeries::zoomToShapes(NArray* shapes, float duration, float delay)
{
    if (!shapes)
        return;
    bool found = false;
    // This zero rectangle is only a placeholder. The first map shape replaces it instead of being
    // united with it, so the result does not depend on the origin: shapes spanning x 10 to 20 and
    // 30 to 40 give 10 to 40.
    NRect united{NPoint{0, 0}, NSize{0, 0}};
    for (uint64_t i = 0; i < shapes->count(); ++i) {
        GrafonMapShape* shape = NQueryClass<GrafonMapShape>(shapes->objectAtIndexNR(i));
        if (!shape)
            continue;
        united = found ? NRectUnion(united, shape->bounds()) : shape->bounds();
        found = true;
    }
    // Without a map shape an earlier pending zoom stays as it was, rather than being replaced by
    // the placeholder.
    if (found)
        setPendingZoom(united, duration, delay);
}

bool GrafonMapSeries::takePendingZoom(GrafonPendingZoom* zoom)
{
    if (!m_hasPendingZoom)
        return false;
    // With a null argument the request is still consumed, just not copied out.
    if (zoom)
        *zoom = m_pendingZoom;
    // Only the flag is cleared. pendingZoom() goes on returning the last values, so callers must
    // look at hasPendingZoom() first.
    m_hasPendingZoom = false;
    return true;
}

NSmartPtr<GrafonSankeySeries> GrafonSankeySeries::sankeySeries() { return NNew<GrafonSankeySeries>(); }

GrafonSankeySeries::GrafonSankeySeries() : m_subSeries(NMutableArray::mutableArray()) {}

GrafonSankeySeries::~GrafonSankeySeries() = default;

void GrafonSankeySeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonSankeyDrawer>(this, true, false, false, false);
}

void GrafonSankeySeries::setLabel(GrafonTooltip* label) { m_label = label; }

NSmartPtr<GrafonTreeSeries> GrafonTreeSeries::treeSeries() { return NNew<GrafonTreeSeries>(); }

GrafonTreeSeries::GrafonTreeSeries()
    : m_subSeries(NMutableArray::mutableArray()), m_connectionLineColor(NColor::blackColor())
{
}

GrafonTreeSeries::~GrafonTreeSeries() = default;

void GrafonTreeSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonTreeDrawer>(this, false, false, false, false);
}

void GrafonTreeSeries::setLabel(GrafonTooltip* label) { m_label = label; }

void GrafonTreeSeries::setTooltip(GrafonTooltip* tooltip) { m_tooltip = tooltip; }

void GrafonTreeSeries::setConnectionLineColor(NColor* color) { m_connectionLineColor = color; }

void GrafonTreeSeries::setMarker(GrafonMarker* marker) { m_marker = marker; }

// Overwrites a zoom still waiting. Passing a negative duration cancels it, since that is the mark
// for none pending.
void GrafonTreeSeries::zoomToSubtree(float duration, float delay)
{
    m_zoomDuration = duration;
    m_zoomDelay = delay;
}

bool GrafonTreeSeries::takePendingSubtreeZoom(float* duration, float* delay)
{
    // A duration of 0 counts as a pending zoom; only negative values mean there is none.
    if (m_zoomDuration < 0)
        return false;
    if (duration)
        *duration = m_zoomDuration;
    if (delay)
        *delay = m_zoomDelay;
    m_zoomDuration = -1;
    m_zoomDelay = -1;
    return true;
}

NSmartPtr<GrafonTreeMapSeries> GrafonTreeMapSeries::treeMapSeries() { return NNew<GrafonTreeMapSeries>(); }

// Replaces the tree drawer chosen by the base class; sub-series, label and zoom handling are
// inherited unchanged.
void GrafonTreeMapSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonTreeMapDrawer>(this, false, false, false, false);
}

NSmartPtr<GrafonTouchAreaSeries> GrafonTouchAreaSeries::touchAreaSeries() { return NNew<GrafonTouchAreaSeries>(); }

NSmartPtr<GrafonTouchArea> GrafonTouchArea::touchArea(const NRect& area)
{
    NSmartPtr<GrafonTouchArea> point = NNew<GrafonTouchArea>();
    point->initAsControlPoint();
    point->setArea(area);
    return point;
}

GrafonTouchArea::~GrafonTouchArea() = default;
