/*
 * Fills a series from its data source, links its points back to it and produces its legend image.
 * updateData replaces the name, images and points, while extendData appends points and drops the
 * oldest beyond the history length; both finish by relinking the points. m_firstNewPointIndex
 * marks where the newest points begin, and m_indexOffset counts the points dropped since the last
 * full update. Images come from the data source if it gave them, and are otherwise painted by
 * drawImage, which is empty in the base and fills a square in the solid series.
 */
#include "GrafonSeries.h"

#include <algorithm>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonSeries);
N_DEFINE_CLASSNAME(GrafonHosting);
N_DEFINE_CLASSNAME(GrafonSolidSeries);
N_DEFINE_CLASSNAME(GrafonSeriesCounter);

NSmartPtr<GrafonHosting> GrafonHosting::hosting(bool sx, bool sy, bool sz)
{
    NSmartPtr<GrafonHosting> hosting = NNew<GrafonHosting>();
    hosting->hostsOnSX = sx;
    hosting->hostsOnSY = sy;
    hosting->hostsOnSZ = sz;
    return hosting;
}

GrafonSeries::GrafonSeries() : m_points(NMutableArray::mutableArray()) {}

// Points may be referenced elsewhere and outlive the series. Their back pointers are not owning,
// so they are cleared here, and the chart pointer with them, or they would dangle.
GrafonSeries::~GrafonSeries()
{
    for (uint64_t i = 0, n = m_points->count(); i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(m_points->objectAtIndexNR(i)))
            point->setSeries(nullptr);
}

// The point must not be null, since it is used before it is stored.
void GrafonSeries::addPoint(GrafonPoint* point)
{
    point->setSeries(this);
    m_points->addObject(point);
}

// A null array simply empties the series, and elements that are not points are skipped.
void GrafonSeries::setPoints(NArray* points)
{
    m_points->removeAllObjects();
    for (uint64_t i = 0, n = points ? points->count() : 0; i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i)))
            addPoint(point);
}

void GrafonSeries::setScale(NWBrushScale* scale) { m_scale = scale; }

// Adds the y of each point's state at this time index to the chart's sums, in the cell its x and z
// resolve to. The sign of y is passed on unchanged, and points without a state are left out.
void GrafonSeries::assembleAbsSums(uint64_t timeIndex)
{
    if (!m_chart || !m_points)
        return;
    GrafonCartesianSystem* system = m_chart->cartesianSystem();
    // The hosting flags pick the axis, so that cells are resolved on the axis the series is really
    // placed on.
    GrafonValueAxis* xAxis = system->valueAxisForKind(hostsOnSX ? 1 : 0);
    GrafonValueAxis* zAxis = system->valueAxisForKind(hostsOnSZ ? 5 : 4);
    for (uint64_t i = 0; i < m_points->count(); ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(m_points->objectAtIndexNR(i));
        GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
        if (state)
            m_chart->addValueToSum(float(state->y()), xAxis->resolveCell(state->x()), zAxis->resolveCell(state->z()),
                                   hostsOnSX, hostsOnSY, hostsOnSZ);
    }
}

void GrafonSeries::attachPoints()
{
    for (uint64_t i = 0, n = m_points->count(); i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(m_points->objectAtIndexNR(i)))
            point->setSeries(this);
}

void GrafonSeries::updateData()
{
    // Without a data source, points and images set by hand are left alone.
    if (!m_dataSource)
        return;
    m_name = m_dataSource->seriesDataSourceNameForSeries(this);
    m_image = m_dataSource->seriesDataSourceImageForSeries(this);
    m_disabledImage = m_dataSource->seriesDataSourceDisabledImageForSeries(this);
    NSmartPtr<NArray> points = m_dataSource->seriesDataSourcePointsForSeries(this);
    m_points->removeAllObjects();
    // Adding in bulk bypasses addPoint, so the points have no link to this series until
    // updateDataInternal attaches them.
    if (points)
        m_points->addObjectsFromArray(points);
    updateDataInternal();
}

void GrafonSeries::updateDataInternal()
{
    NSmartPtr<GrafonHosting> hosting = GrafonHosting::hosting(hostsOnSX, hostsOnSY, hostsOnSZ);
    // Key 1 is the one setValueForProp stores as m_hosting. With a render manager the change goes
    // through its transaction; without one it is stored at once.
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, hosting, 1);
    else
        m_hosting = hosting;
    attachPoints();
    m_firstNewPointIndex = 0;
    m_indexOffset = 0;
}

void GrafonSeries::extendData()
{
    if (!m_dataSource)
        return;
    NSmartPtr<NArray> extra = m_dataSource->seriesDataSourceExtraPointsForSeries(this);
    m_pointsHistoryMultiplier = 1;
    if (extra) {
        const int64_t historyLength = m_chart ? m_chart->pointsHistoryLength() : 1000;
        // A negative history length is raised to 0 before the cast; as an unsigned number it would
        // become a huge limit.
        const uint64_t limit = m_pointsHistoryMultiplier * uint64_t(std::max<int64_t>(historyLength, 0));
        const uint64_t n = m_points->count();
        const uint64_t e = extra->count();
        uint64_t from = 0;
        if (n + e <= limit) {
            m_firstNewPointIndex = n;
        } else {
            // Worked example with a limit of 1000: 900 old and 200 extra points overflow by 100,
            // so the first 100 old points go, new ones start at index 800 and the total is 1000.
            const uint64_t overflow = n + e - limit;
            if (m_chart)
                m_chart->setPointsDropped(true);
            // Also counts extra points that are skipped without ever being stored, so offset plus
            // index stays a point's position in the whole stream.
            m_indexOffset += overflow;
            if (overflow <= n) {
                m_points->removeObjectsInRange(NRange{0, overflow});
                // Read after the removal and before the append, which makes it the index of the
                // first extra point.
                m_firstNewPointIndex = m_points->count();
            } else {
                // The extra points alone reach the limit. With 100 old, 1200 extra and a limit of
                // 1000, the overflow is 300: all 100 old points go and the first 200 extra ones
                // are skipped.
                m_points->removeAllObjects();
                m_firstNewPointIndex = 0;
                from = overflow - n;
            }
        }
        for (uint64_t i = from; i < e; ++i)
            m_points->addObject(extra->objectAtIndexNR(i));
    }
    attachPoints();
}

bool GrafonSeries::setValueForProp(NObject* value, int key)
{
    // A value of another class leaves the hosting null. Other keys are ignored, yet the answer is
    // still true.
    if (key == 1)
        m_hosting = NQueryClass<GrafonHosting>(value);
    return true;
}

NSmartPtr<NBitmap> GrafonSeries::image(float timeIndex) { return m_image ? m_image : getImage(timeIndex, false); }

NSmartPtr<NBitmap> GrafonSeries::disabledImage(float timeIndex)
{
    return m_disabledImage ? m_disabledImage : getImage(timeIndex, true);
}

NSmartPtr<NBitmap> GrafonSeries::getImage(float timeIndex, bool disabled)
{
    NGLRenderManager* manager = m_chart ? m_chart->renderManager() : renderManager();
    const float side = legendMarkerSize * (manager ? manager->contentScale() : 1.0f);
    // Written as a negated range so that NaN is rejected too. Callers must expect null: a marker
    // size of 60 at scale 2 gives 120 and no image.
    if (!(side >= 1 && side <= 100))
        return nullptr;
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    // The fraction is cut off, so a side of 22.5 gives a bitmap of 22 pixels while drawImage still
    // receives 22.5.
    const int64_t pixels = int64_t(side);
    bitmap->setSize(NIntSize{pixels, pixels});
    bitmap->lock();
    {
        // The inner block releases this reference to the canvas before the bitmap is unlocked.
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
        drawImage(canvas, side, timeIndex, disabled);
    }
    bitmap->unlock();
    return bitmap;
}

void GrafonSeries::drawImage(NBitmapCanvas*, float, float, bool) {}

GrafonSolidSeries::~GrafonSolidSeries() = default;

void GrafonSolidSeries::setBrush(NWBrush* brush) { m_brush = brush; }

void GrafonSolidSeries::setBorderBrush(NWBrush* brush) { m_borderBrush = brush; }

void GrafonSolidSeries::drawImage(NBitmapCanvas* canvas, float side, float, bool disabled)
{
    if (!m_brush)
        return;
    // The brush is shared with the drawers: its opacity goes back afterwards.
    const double opacity = m_brush->opacity();
    canvas->pathAddRect(NRect{{0, 0}, {double(side), double(side)}});
    // Replaces the brush's own opacity instead of scaling it: a brush at 0.5 is painted at 1.0, or
    // at 0.3 when disabled.
    m_brush->setOpacity(disabled ? 0.3 : 1.0);
    m_brush->fillCanvas(canvas);
    m_brush->setOpacity(opacity);
    // Keeps the square from becoming part of the next path drawn on this canvas.
    canvas->resetPath();
}

NSmartPtr<GrafonSeriesCounter> GrafonSeriesCounter::seriesCounter() { return NNew<GrafonSeriesCounter>(); }
