/*
 * Implements map, Sankey, tree, treemap and touch-area series, which leave the drawing to a drawer
 * picked by type in chooseDrawer. Zooms run in two stages: a request is stored in the series, then
 * offered to the drawer, and it is cleared once the drawer accepts it or a take call collects it.
 * A request made before there is a drawer therefore waits for a later apply or take call. Sankey
 * and tree series nest through sub-series lists, and their shared append helper refuses a child
 * that would close a loop.
 */
#include "GrafonHierarchySeries.h"

#include <unordered_set>
#include <vector>

#include "GrafonDrawer.h"
#include "GrafonMapDrawer.h"
#include "GrafonMapShape.h"
#include "GrafonMarker.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSankeyDrawer.h"
#include "GrafonSeriesFamily.h"
#include "GrafonTooltip.h"
#include "GrafonTouchAreaDrawer.h"
#include "GrafonTreemapDrawer.h"
#include "NArray.h"
#include "NColor.h"
#include "NModuleLog.h"
#include "NMutableArray.h"

N_DEFINE_CLASSNAME(GrafonMapSeries);
N_DEFINE_CLASSNAME(GrafonSankeySeries);
N_DEFINE_CLASSNAME(GrafonTreeSeries);
N_DEFINE_CLASSNAME(GrafonTreeMapSeries);
N_DEFINE_CLASSNAME(GrafonTouchAreaSeries);
N_DEFINE_CLASSNAME(GrafonTouchArea);

NSmartPtr<GrafonMapSeries> GrafonMapSeries::mapSeries() { return NNew<GrafonMapSeries>(); }

void GrafonMapSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonMapDrawer>(this, true, false, false, false);
}

// Only one request is held, so a newer one replaces an older one that has not been applied yet.
void GrafonMapSeries::setPendingZoom(const NRect& rect, float duration, float delay)
{
    m_pendingZoom.rect = rect;
    m_pendingZoom.duration = duration;
    m_pendingZoom.delay = delay;
    m_hasPendingZoom = true;
}

void GrafonMapSeries::zoomToRect(const NRect& rect, float duration, float delay)
{
    // Stored before it is tried, so the request survives when there is no drawer or the drawer
    // declines.
    setPendingZoom(rect, duration, delay);
    applyZoomToRect();
}

void GrafonMapSeries::zoomToShape(GrafonMapShape* shape, float duration, float delay)
{
    if (!shape)
        return;
    zoomToRect(shape->bounds(), duration, delay);
}

// Entries that are not map shapes are skipped. With no shape at all nothing is requested, and an
// earlier pending zoom stays as it was.
void GrafonMapSeries::zoomToShapes(NArray* shapes, float duration, float delay)
{
    if (!shapes)
        return;
    bool found = false;
    NRect united{NPoint{0, 0}, NSize{0, 0}};
    for (uint64_t i = 0; i < shapes->count(); ++i) {
        GrafonMapShape* shape = NQueryClass<GrafonMapShape>(shapes->objectAtIndexNR(i));
        if (!shape)
            continue;
        // The first shape's bounds replace the zero rectangle instead of being joined to it, which
        // would pull the origin into view. Shapes spanning x 10 to 20 and 30 to 40 give 10 to 40,
        // not 0 to 40.
        united = found ? NRectUnion(united, shape->bounds()) : shape->bounds();
        found = true;
    }
    if (found)
        zoomToRect(united, duration, delay);
}

// Hands the request over and clears it, so a second call returns false until a new zoom is set. A
// null argument simply drops the request.
bool GrafonMapSeries::takePendingZoom(GrafonPendingZoom* zoom)
{
    if (!m_hasPendingZoom)
        return false;
    if (zoom)
        *zoom = m_pendingZoom;
    m_hasPendingZoom = false;
    return true;
}

void GrafonMapSeries::applyZoomToRect()
{
    // Written as negated comparisons so that a NaN size is turned away like a zero or negative
    // one. Such a request is not cleared here.
    if (!m_hasPendingZoom || !(m_pendingZoom.rect.size.width > 0) || !(m_pendingZoom.rect.size.height > 0))
        return;
    GrafonDrawer* target = drawer();
    if (!target || !target->zoomToRect(m_pendingZoom.rect, m_pendingZoom.duration, m_pendingZoom.delay))
        return;
    // Reached only after the drawer has accepted; a refusal above keeps the request for the next
    // call.
    m_pendingZoom = GrafonPendingZoom();
    m_hasPendingZoom = false;
}

namespace {

// Whether `target` is `root` or lies somewhere below it.
template <class S> bool holdsSeries(S* root, S* target)
{
    // Depth-first walk with its own stack, so deep nesting does not use up the call stack.
    std::vector<S*> pending{root};
    std::unordered_set<S*> seen;
    while (!pending.empty()) {
        S* one = pending.back();
        pending.pop_back();
        if (one == target)
            return true;
        // A series can be reached through several parents; expanding it once avoids repeated work
        // and ends the walk even if the lists already contain a loop.
        if (!seen.insert(one).second)
            continue;
        NMutableArray* children = one->subSeries();
        for (uint64_t i = 0, n = children ? children->count() : 0; i < n; ++i)
            if (S* child = NQueryClass<S>(children->objectAtIndexNR(i)))
                pending.push_back(child);
    }
    return false;
}

template <class S> bool appendWithoutCycle(S* parent, S* child, const char* module)
{
    if (!child) {
        NModuleLog(module, parent, NLogLevelError, "sub-series refused: none given");
        return false;
    }
    // The search starts at the child and looks for the parent. If A holds B, appending A to B
    // walks from A, finds B and refuses; appending A to itself matches at the first step. Adding
    // the same child twice is not refused.
    if (holdsSeries(child, parent)) {
        NModuleLog(module, parent, NLogLevelError,
                   "sub-series refused: it is the series itself or holds it below, which would never be freed");
        return false;
    }
    parent->subSeries()->addObject(child);
    return true;
}

// A point of the series, made once.
NSmartPtr<GrafonPoint> fakePointOf(NSmartPtr<GrafonPoint>& slot, GrafonSeries* series)
{
    // Later calls return the stored point as it stands, including changes made to it since.
    if (!slot) {
        slot = GrafonPoint::point();
        slot->setSeries(series);
    }
    return slot;
}

} // namespace

NSmartPtr<GrafonSankeySeries> GrafonSankeySeries::sankeySeries() { return NNew<GrafonSankeySeries>(); }

// The list must exist from construction, because the append helper adds to it without a null
// check.
GrafonSankeySeries::GrafonSankeySeries() : m_subSeries(NMutableArray::mutableArray()) {}

GrafonSankeySeries::~GrafonSankeySeries() = default;

void GrafonSankeySeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonSankeyDrawer>(this, true, false, false, false);
}

void GrafonSankeySeries::setLabel(GrafonTooltip* label) { m_label = label; }

bool GrafonSankeySeries::appendSubSeries(GrafonSankeySeries* child)
{
    return appendWithoutCycle(this, child, "GrafonSankeySeries");
}

NSmartPtr<GrafonPoint> GrafonSankeySeries::fakePoint() { return fakePointOf(m_fakePoint, this); }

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

bool GrafonTreeSeries::appendSubSeries(GrafonTreeSeries* child)
{
    return appendWithoutCycle(this, child, "GrafonTreeSeries");
}

NSmartPtr<GrafonPoint> GrafonTreeSeries::fakePoint() { return fakePointOf(m_fakePoint, this); }

void GrafonTreeSeries::setTooltip(GrafonTooltip* tooltip) { m_tooltip = tooltip; }

void GrafonTreeSeries::setConnectionLineColor(NColor* color) { m_connectionLineColor = color; }

void GrafonTreeSeries::setMarker(GrafonMarker* marker) { m_marker = marker; }

// A duration of zero or more is itself the pending mark, so a negative one requests nothing and
// cancels a waiting zoom.
void GrafonTreeSeries::zoomToSubtree(float duration, float delay)
{
    m_zoomDuration = duration;
    m_zoomDelay = delay;
    if (drawer())
        applyZoomToSubtree();
}

void GrafonTreeSeries::applyZoomToSubtree()
{
    GrafonDrawer* target = drawer();
    if (!target || !(m_zoomDuration >= 0))
        return;
    // Kept until the drawer takes it (it has laid the subtree out).
    if (!target->zoomToRect(subtreeRect, m_zoomDuration, m_zoomDelay))
        return;
    // Back to -1, meaning nothing is pending; otherwise each later apply call would repeat the
    // zoom.
    m_zoomDuration = -1;
    m_zoomDelay = -1;
}

// Collects the request in place of applyZoomToSubtree and clears it. Either pointer may be null if
// that value is not wanted.
bool GrafonTreeSeries::takePendingSubtreeZoom(float* duration, float* delay)
{
    if (!(m_zoomDuration >= 0))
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

void GrafonTreeMapSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonTreeMapDrawer>(this, false, false, false, false);
}

NSmartPtr<GrafonTouchAreaSeries> GrafonTouchAreaSeries::touchAreaSeries() { return NNew<GrafonTouchAreaSeries>(); }

void GrafonTouchAreaSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonTouchAreaDrawer>(this, false, false, false, false);
}

NSmartPtr<GrafonTouchArea> GrafonTouchArea::touchArea(const NRect& area)
{
    NSmartPtr<GrafonTouchArea> point = NNew<GrafonTouchArea>();
    point->initAsControlPoint();
    point->setArea(area);
    return point;
}

GrafonTouchArea::~GrafonTouchArea() = default;
