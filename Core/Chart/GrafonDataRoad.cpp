// The chart's data road: series in and out, the settings and counter
// registries, the drawers' zoomers, and the roads from the data sources to
// statistics, axes, drawer geometry, legend and layout.
#include <cstring>

#include "Grafon.h"
#include "GrafonCloningRenderTree.h"
#include "GrafonDataProcessor.h"
#include "GrafonTooltipHolder.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLSceneObject.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "NString.h"
#include "NThread.h"
#include "NWScaleLegend.h"

namespace {

// The key is the object's class name, so a registry holds one entry per class, not per object.
NSmartPtr<NString> classKey(NObject* object) { return NString::stringWithUTF8String(object->className()); }

} // namespace

// ---------------------------------------------------------------- registries

void Grafon::addSeriesSettings(GrafonSeriesSettings* settings)
{
    if (!settings)
        return;
    // Settings of a class already registered replace the earlier ones, since both have the same
    // key.
    m_settings->setObjectForKey(settings, classKey(settings));
}

void Grafon::addSeries(GrafonSeries* series)
{
    // No drawer is chosen here: updateData does that for a visible series that has none yet.
    series->setChart(this);
    m_series->addObject(series);
}

void Grafon::removeSeries(GrafonSeries* series)
{
    if (!series)
        return;
    // The drawer keeps its own list of series, so the series must leave that one as well as the
    // chart's. A drawer emptied this way stays registered until the next updateData drops it.
    if (GrafonDrawer* drawer = series->drawer())
        drawer->removeSeries(series);
    m_series->removeObject(series);
}

void Grafon::removeAllSeries()
{
    // The drawers are emptied but stay in m_drawers; dropEmptyDrawersAndZoomers takes them out
    // during the next updateData.
    for (uint64_t i = 0; i < m_drawers->count(); ++i)
        if (GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i)))
            drawer->removeAllSeries();
    m_series->removeAllObjects();
}

void Grafon::addDrawer(GrafonDrawer* drawer) { m_drawers->addObject(drawer); }

// ---------------------------------------------------------------- helpers

void Grafon::assertOnMainThread(const char* road) const
{
    // In every build: a road on another thread would race the main
    // thread's layout and events. The check compares the calling thread
    // with the main thread's stored id.
    NAssert(NThread::isMainThread(),
            "Grafon: %s runs on the main thread only; hand the data to the main thread's queue and call it there",
            road);
}

void Grafon::countSeries(GrafonSeries* series)
{
    // Counts series per class: two visible series of one class and one of another leave counters
    // of 2 and 1. updateData clears the registry first, otherwise the counts would grow with every
    // call.
    NSmartPtr<NString> key = classKey(series);
    NSmartPtr<GrafonSeriesCounter> counter = m_counters->objectForKey<GrafonSeriesCounter>(key);
    if (!counter) {
        counter = GrafonSeriesCounter::seriesCounter();
        m_counters->setObjectForKey(counter, key);
    }
    ++counter->count;
}

void Grafon::dropEmptyDrawersAndZoomers()
{
    // The index advances only past a drawer that is kept; a removal moves the next drawer into
    // slot i, which must then be examined in its turn.
    for (uint64_t i = 0; i < m_drawers->count();) {
        NSmartPtr<GrafonDrawer> drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i));
        if (drawer && drawer->series()->count() > 0) {
            // Translucent drawers go last under their zoomer, so that they
            // are drawn over the opaque ones.
            if (m_drawIn3D && drawer->groupFlag() != 0) {
                // Removing and adding again moves the drawer to the end of the parent's children.
                // The strong reference in the loop keeps it alive while it has no parent.
                if (NSmartPtr<NGLSceneObject> parent = drawer->parent()) {
                    parent->removeSubObject(drawer);
                    parent->addSubObject(drawer);
                }
            }
            ++i;
            continue;
        }
        if (drawer)
            drawer->removeFromSuperObject();
        m_drawers->removeObjectAtIndex(i);
    }
    // Zoomers are checked after the drawers, because removing the last empty drawer under a zoomer
    // is what can leave that zoomer without children.
    for (uint64_t i = 0; i < m_zoomers->count();) {
        NSmartPtr<GrafonZoomer> zoomer = NQueryClass<GrafonZoomer>(m_zoomers->objectAtIndexNR(i));
        if (zoomer && zoomer->subObjects()->count() > 0) {
            ++i;
            continue;
        }
        if (zoomer) {
            // The parent is read before the zoomer leaves it, as it is needed below to see whether
            // the tree has become empty too.
            NSmartPtr<NGLSceneObject> parent = zoomer->parent();
            zoomer->removeFromSuperObject();
            GrafonCloningRenderTree* tree = NQueryClass<GrafonCloningRenderTree>(parent.get());
            if (tree && tree->subObjects()->count() == 0) {
                // As the layout does when it drops its trees: the tree may
                // live on in the render side, and its picking image is no
                // longer this chart's.
                tree->colorPickingCached.disconnect(this);
                m_renderManager->removeRenderer(tree);
                m_cloningTrees->removeObject(tree);
            }
        }
        m_zoomers->removeObjectAtIndex(i);
    }
}

NSmartPtr<NMutableArray> Grafon::legendImages(uint64_t timeIndex) const
{
    // One entry per named series, in series order and with a null object where there is no image.
    // rebuildLegend skips the same series, so names, colors and images match by position.
    NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
    for (uint64_t i = 0; i < m_series->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (!series || !series->name())
            continue;
        NSmartPtr<NBitmap> image =
            series->visible() ? series->image(float(timeIndex)) : series->disabledImage(float(timeIndex));
        if (image)
            images->addObject(image);
        else
            images->addObject(NNull::null());
    }
    return images;
}

uint64_t Grafon::legendTimeIndex() const
{
    const float index = timeIndex();
    // Written as a negation so that NaN, too, ends up at 0 and never reaches the conversion to an
    // unsigned integer.
    if (!(index > 0))
        return 0;
    const int64_t count = timestampCount();
    const uint64_t whole = uint64_t(index);
    // With 5 timestamps, index 2.6 gives 2 and index 7.6 is held at 4. With no timestamps there is
    // no upper limit.
    return count > 0 && whole >= uint64_t(count) ? uint64_t(count - 1) : whole;
}

bool Grafon::rebuildLegend()
{
    const float scale = m_renderManager->contentScale();
    m_legend->setImagesContentScale(scale);
    // Keeps hold of the texts shown so far, for the comparison after setStrings has put the new
    // ones in place.
    NSmartPtr<NArray> shown(m_legend->strings());
    NSmartPtr<NMutableArray> names = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    for (uint64_t i = 0; i < m_series->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (!series || !series->name())
            continue;
        const bool visible = series->visible();
        names->addObject(series->name());
        NColor* color = visible ? series->nameColor() : series->disabledNameColor();
        if (color)
            colors->addObject(color);
        else
            colors->addObject(NNull::null());
    }
    m_legend->setStrings(names);
    // The images of the time index the chart shows, as the time index
    // switch and the end of playback draw them.
    m_legend->setImages(legendImages(legendTimeIndex()));
    m_legend->setTextColors(colors);
    // Only the texts decide the result: a changed number, order or wording returns true, while new
    // images or colors alone return false. A legend that had no strings yet counts as zero texts.
    const uint64_t count = shown ? shown->count() : 0;
    if (count != names->count())
        return true;
    for (uint64_t i = 0; i < count; ++i) {
        if (!NString_IsEqual(NQueryClass<NString>(shown->objectAtIndexNR(i)),
                             NQueryClass<NString>(names->objectAtIndexNR(i))))
            return true;
    }
    return false;
}

void Grafon::requestLayout(bool autoScroll)
{
    // Inside a transaction the layout is only marked as needed, and the scroll wish is stored with
    // the layout manager. Outside one, both happen before this call returns, so callers must have
    // their state ready beforehand.
    if (m_renderManager->inTransaction()) {
        if (autoScroll)
            m_layoutManager->setAutoScrollRequested(true);
        m_layoutManager->setNeedsLayout();
        return;
    }
    layout();
    if (autoScroll)
        autoScrollAxes();
}

// ---------------------------------------------------------------- roads

void Grafon::updateData()
{
    assertOnMainThread("updateData");
    m_swapAxesKnown = false;
    m_pointsDropped = false;

    m_tooltipHolder->removeAllSubObjects();
    m_cartesianSystem->detachCrosshairs();
    m_cartesianSystem->detachPlanes();
    // Emptied rather than reset, so that classes without a visible series left have no counter.
    m_counters->removeAllObjects();

    for (uint64_t i = 0; i < m_series->count(); ++i) {
        NSmartPtr<GrafonSeries> series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (!series || !series->visible())
            continue;
        countSeries(series);
        // A series that already has a drawer keeps it; only a new one has to choose.
        if (!series->drawer())
            series->chooseDrawer();
        series->updateData();
    }

    // Must follow the loop above, in which series choose their drawers; earlier, a drawer about to
    // be used could still look empty.
    dropEmptyDrawersAndZoomers();

    m_timeAxis->updateData();
    // The data may now hold fewer time steps: an index of 9 with an end index of 4 moves to the
    // last tick.
    if (timeIndex() > float(m_timeAxis->endIndex()))
        m_timeAxis->goToLastTick();

    // Statistics come first, since the size axis takes its minimum and maximum from the processor.
    // The drawers are rebuilt only after the axes, in updateSeries.
    m_dataProcessor->prepareData();
    m_cartesianSystem->updateData();
    m_polarSystem->updateData();
    m_sizeAxis->updateData(m_dataProcessor->minForSizeAxis(), m_dataProcessor->maxForSizeAxis());

    // While this flag is set, updateSeries does not request a layout for changed legend texts; the
    // request further down covers them, so the chart is not laid out twice.
    m_inFullRoad = true;
    updateSeries();
    m_inFullRoad = false;

    // A data source takes precedence over the timestamps array; with neither, the timestamp count
    // stays as it was.
    if (m_timeAxis->dataSource())
        setTimestampCount(m_timeAxis->numberOfTimestampsFromDataSource());
    else if (m_timeAxis->timestamps())
        setTimestampCount(int64_t(m_timeAxis->timestamps()->count()));

    requestLayout(true);
    // Zooms only when requestLayout has just laid the chart out; in a transaction that layout is
    // still pending. A time axis with a single step is left out.
    if (!m_renderManager->inTransaction() && m_timeAxis->startIndex() != m_timeAxis->endIndex())
        m_cartesianSystem->autoZoomAxesByTimeAxis(double(m_timeAxis->currentIndex()), m_timeAxis->endIndex());
}

void Grafon::updateSeries()
{
    assertOnMainThread("updateSeries");
    // The points are rebuilt: the next hover begins anew.
    m_hoveredPoint = nullptr;
    resetValueCache();
    m_tooltipHolder->removeAllSubObjects();
    // A fresh box lies at the origin and merging only widens it, so the result includes the
    // origin: a drawer reaching from x 5 to 10 gives 0 to 10.
    m_contentBox = GrafonContentBox();
    NSmartPtr<NArray> counters = m_counters->allValues();
    // Only the running index restarts for the new pass over the drawers; the count per class stays
    // valid until updateData counts again.
    for (uint64_t i = 0; i < counters->count(); ++i)
        if (GrafonSeriesCounter* counter = NQueryClass<GrafonSeriesCounter>(counters->objectAtIndexNR(i)))
            counter->index = 0;
    for (uint64_t i = 0; i < m_drawers->count(); ++i) {
        GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i));
        GrafonDrawerUpdateScope scope(drawer);
        drawer->updateData();
        m_contentBox += drawer->contentBox();
    }
    const bool textsChanged = rebuildLegend();
    const float scale = m_renderManager->contentScale();
    for (uint64_t i = 0, n = m_scaleLegends ? m_scaleLegends->count() : 0; i < n; ++i)
        if (NWScaleLegend* legend = NQueryClass<NWScaleLegend>(m_scaleLegends->objectAtIndexNR(i))) {
            legend->setImagesContentScale(scale);
            legend->updateData();
        }
    // The legend draws its texts when laid out.
    if (textsChanged && !m_inFullRoad)
        requestLayout(false);
}

void Grafon::rebuildSeries()
{
    assertOnMainThread("rebuildSeries");
    // Refreshes the visible series and their drawers but neither statistics nor axes, so the axis
    // ranges stay as they are. Use updateData when the ranges have to follow the data.
    for (uint64_t i = 0; i < m_series->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (series && series->visible())
            series->updateData();
    }
    updateSeries();
}

void Grafon::streamData()
{
    assertOnMainThread("streamData");
    m_tooltipHolder->removeAllSubObjects();
    // The crosshairs follow the new values: laid out anew below, with the
    // tooltips and image the holder just lost.
    m_cartesianSystem->detachCrosshairs();
    bool systemChanged = false;
    // A false result skips the axes altogether, which leaves systemChanged false and avoids a full
    // layout.
    if (m_dataProcessor->streamData()) {
        systemChanged = m_cartesianSystem->updateData();
        // The polar update stands left of the || so that it runs even when the cartesian system
        // has already reported a change.
        systemChanged = m_polarSystem->updateData() || systemChanged;
        m_sizeAxis->updateData(m_dataProcessor->minForSizeAxis(), m_dataProcessor->maxForSizeAxis());
    }
    NSmartPtr<NArray> counters = m_counters->allValues();
    for (uint64_t i = 0; i < counters->count(); ++i)
        if (GrafonSeriesCounter* counter = NQueryClass<GrafonSeriesCounter>(counters->objectAtIndexNR(i)))
            counter->index = 0;
    for (uint64_t i = 0; i < m_series->count(); ++i)
        if (GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i)))
            series->streamData();
    // Only the drawers' geometry is renewed here; unlike in updateSeries, the content box, legend,
    // value cache and hovered point are left alone.
    for (uint64_t i = 0; i < m_drawers->count(); ++i) {
        GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i));
        GrafonDrawerUpdateScope scope(drawer);
        drawer->updateData();
    }
    if (systemChanged) {
        // Planes are clipped to the axes' new ranges by the layout.
        m_cartesianSystem->detachPlanes();
        requestLayout(false);
        return;
    }
    // With unchanged axes no layout is requested, so the crosshairs detached above have to be
    // placed again here.
    m_cartesianSystem->layoutCrosshairs();
    m_cartesianSystem->layoutPlanes();
}

void Grafon::extendData()
{
    assertOnMainThread("extendData");
    m_tooltipHolder->removeAllSubObjects();
    m_cartesianSystem->detachCrosshairs();
    // The series take in their new points before the processor extends its statistics and the axes
    // react to them.
    for (uint64_t i = 0; i < m_series->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (series && series->visible())
            series->extendData();
    }
    bool systemChanged = false;
    if (m_dataProcessor->extendData()) {
        // Only the 2D chart extends its cartesian axes in place; in 3D they go through the full
        // update.
        systemChanged = m_drawIn3D ? m_cartesianSystem->updateData() : m_cartesianSystem->extendData();
        systemChanged = m_polarSystem->updateData() || systemChanged;
        m_sizeAxis->updateData(m_dataProcessor->minForSizeAxis(), m_dataProcessor->maxForSizeAxis());
    }
    // Runs after the axes have been extended and before any branch below, so each kind of layout
    // finds the drawers rebuilt.
    updateSeries();
    if (!systemChanged) {
        m_cartesianSystem->layoutCrosshairs();
        m_cartesianSystem->layoutPlanes();
        autoScrollAxes();
        return;
    }
    m_cartesianSystem->detachPlanes();
    // The grown axes keep the user's view: in 3D one layout keeps the
    // rotation, zoom and pan; in 2D only the systems and the content are
    // laid out again, so the pivot stays and zooming out reaches the whole
    // content. Before the first layout there is no view to keep.
    if (!m_hasInitialView || !isFrameValid()) {
        requestLayout(true);
        return;
    }
    if (m_drawIn3D) {
        // Set before the request, because outside a transaction the layout runs inside
        // requestLayout.
        m_preserveViewOnce = true;
        requestLayout(true);
        return;
    }
    // This path does not go through requestLayout, so the scrolling it would have done is called
    // directly afterwards.
    layoutGrownContent();
    autoScrollAxes();
}
