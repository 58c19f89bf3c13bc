/*
 * Keeps a series' points in step with its data source and draws its legend image. updateData
 * replaces the point array with a copy of the source's, smoothed if wanted, and resets the
 * counters; extendData then appends to that array and trims its oldest points. Both finish by
 * linking the points back to the series, a link the destructor clears. The hosting flags travel
 * separately, through a render transaction when there is a manager.
 */
#include "GrafonSeries.h"

#include <algorithm>
#include <cstring>

#include "Grafon.h"
#include "GrafonDataSmoother.h"
#include "GrafonPoint.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NColor.h"
#include "NDebug.h"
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

GrafonSeries::~GrafonSeries()
{
    // A point held elsewhere can outlive the series, so its link back is cleared.
    for (uint64_t i = 0, n = m_points->count(); i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(m_points->objectAtIndexNR(i)))
            point->setSeries(nullptr);
}

void GrafonSeries::addPoint(GrafonPoint* point)
{
    point->setSeries(this);
    m_points->addObject(point);
}

// The series' own array is emptied first, so the argument has to be another array. Null leaves the
// series empty, and elements that are not GrafonPoints are skipped.
void GrafonSeries::setPoints(NArray* points)
{
    m_points->removeAllObjects();
    for (uint64_t i = 0, n = points ? points->count() : 0; i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i)))
            addPoint(point);
}

void GrafonSeries::setScale(NWBrushScale* scale) { m_scale = scale; }

void GrafonSeries::setNameColor(NColor* color) { m_nameColor = color; }

void GrafonSeries::setDisabledNameColor(NColor* color) { m_disabledNameColor = color; }

void GrafonSeries::setDataSmoother(GrafonDataSmoother* smoother) { m_dataSmoother = smoother; }

// The test for an empty kind comes first because strchr also finds the terminating zero, which
// would count as a vowel.
void GrafonSeries::noteUnseen(const char* kind, const char* needs)
{
    // "an area series", "a line series"; an initial capital is read as a
    // letter's name ("an OHLC series", "a KPI series"), and the letters
    // A, E, F, H, I, L, M, N, O, R, S and X are named with a vowel first.
    const bool vowel = kind[0] != 0 && std::strchr("aeiouAEFHILMNORSX", kind[0]);
    noteOnce(std::string("Vistrane Warning: ") + (vowel ? "an " : "a ") + kind
             + " is drawn with nothing to be seen; it needs " + needs + ".");
}

void GrafonSeries::noteOnce(const std::string& message)
{
    // Messages are compared by their full text, so one that includes a changing number counts as
    // new each time and is kept as well.
    if (std::find(m_noted.begin(), m_noted.end(), message) != m_noted.end())
        return;
    m_noted.push_back(message);
    // Passed as an argument, so that a percent sign in the message is printed and not read as a
    // format.
    NLogImpl("%s", message.c_str());
}

void GrafonSeries::assembleAbsSums(uint64_t timeIndex)
{
    if (!m_chart || !m_points)
        return;
    GrafonCartesianSystem* system = m_chart->cartesianSystem();
    // The cell is resolved on the axis the series is hosted on, secondary or primary, and the same
    // flags go along with the sum. The y value is handed over with its sign.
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

void GrafonSeries::attachPoints(uint64_t first)
{
    for (uint64_t i = first, n = m_points->count(); i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(m_points->objectAtIndexNR(i)))
            point->setSeries(this);
}

uint64_t GrafonSeries::timestampCount() const
{
    GrafonTimeAxis* axis = m_chart ? m_chart->timeAxis() : nullptr;
    // Clamped before the cast, since -1 would otherwise become a huge unsigned count.
    return axis ? uint64_t(std::max<int64_t>(axis->numberOfTimestampsFromDataSource(), 0)) : 0;
}

// A copy: extensions change the series' array, never the source's.
NSmartPtr<NMutableArray> GrafonSeries::mutablePoints(NArray* points)
{
    return points ? NMutableArray::mutableArrayWithArray(points) : NMutableArray::mutableArray();
}

void GrafonSeries::updateData()
{
    if (!m_dataSource)
        return;
    m_name = m_dataSource->seriesDataSourceNameForSeries(this);
    m_image = m_dataSource->seriesDataSourceImageForSeries(this);
    m_disabledImage = m_dataSource->seriesDataSourceDisabledImageForSeries(this);
    bool smooth = false;
    if (m_dataSmoother) {
        if (m_chart)
            m_dataSmoother->setFrame(m_chart->chartSettingsFrame());
        // The smoother is prepared even when smoothing is deferred, because the drawer runs it
        // later.
        m_dataSmoother->setDimensions(smootherDimensions[0], smootherDimensions[1], smootherDimensions[2]);
        smooth = !requiresDeferredSmoothing();
    }
    NSmartPtr<NMutableArray> points = mutablePoints(m_dataSource->seriesDataSourcePointsForSeries(this));
    if (smooth) {
        const uint64_t timestamps = timestampCount();
        NSmartPtr<NMutableArray> smoothed = smoothsGrid
            ? m_dataSmoother->extendedPointsForGrid(points, timestamps, m_chart && m_chart->streamingMode())
            : m_dataSmoother->extendedPointsForPoints(points, cyclicSmoothing, timestamps);
        // When the smoother answers null, the unsmoothed copy stays in use.
        if (smoothed)
            points = smoothed;
    }
    m_points = points;
    updateDataInternal();
}

void GrafonSeries::updateDataInternal()
{
    NSmartPtr<GrafonHosting> hosting = GrafonHosting::hosting(hostsOnSX, hostsOnSY, hostsOnSZ);
    // With a manager the hosting arrives later as property 1 through setValueForProp; without one
    // it is stored at once.
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, hosting, 1);
    else
        m_hosting = hosting;
    attachPoints();
    // After a reload the whole array counts as new and nothing as dropped.
    m_firstNewPointIndex = 0;
    m_indexOffset = 0;
}

void GrafonSeries::extendData()
{
    if (!m_dataSource)
        return;
    NSmartPtr<NArray> extra;
    m_pointsHistoryMultiplier = 1;
    if (m_dataSmoother) {
        if (m_chart)
            m_dataSmoother->setFrame(m_chart->chartSettingsFrame());
        if (requiresDeferredSmoothing()) {
            extra = m_dataSource->seriesDataSourceExtraPointsForSeries(this);
        } else {
            NSmartPtr<NArray> given = m_dataSource->seriesDataSourceExtraPointsForSeries(this);
            if (given)
                extra =
                    m_dataSmoother->extendedPointsForPoints(mutablePoints(given), cyclicSmoothing, timestampCount());
            // The history length is multiplied by this, since smoothing can add points: a
            // multiplier of 4 and a length of 1000 keep 4000 points. Values below 1 are raised to
            // 1.
            m_pointsHistoryMultiplier = uint64_t(std::max<int64_t>(m_dataSmoother->pointsHistoryMultiplier(), 1));
        }
    } else {
        extra = m_dataSource->seriesDataSourceExtraPointsForSeries(this);
    }
    if (!extra)
        return;
    // Without a chart the history length is 1000; a negative one counts as 0, which leaves the
    // series empty.
    const int64_t historyLength = m_chart ? m_chart->pointsHistoryLength() : 1000;
    const uint64_t limit = m_pointsHistoryMultiplier * uint64_t(std::max<int64_t>(historyLength, 0));
    const uint64_t n = m_points->count();
    const uint64_t e = extra->count();
    uint64_t from = 0;
    if (n + e <= limit) {
        m_firstNewPointIndex = n;
    } else {
        // With a limit of 1000, 990 points and 30 extra overflow by 20: the oldest 20 go, 970 stay
        // and the new ones begin at 970. With 10 points and 1200 extra the overflow is 210: the 10
        // go, and the first 200 extra are never appended.
        const uint64_t overflow = n + e - limit;
        if (m_chart)
            m_chart->setPointsDropped(true);
        // Counts skipped extra points too, so an array index plus this offset gives the position
        // in the whole sequence since the last updateData.
        m_indexOffset += overflow;
        if (overflow <= n) {
            m_points->removeObjectsInRange(NRange{0, overflow});
            m_firstNewPointIndex = m_points->count();
        } else {
            m_points->removeAllObjects();
            m_firstNewPointIndex = 0;
            from = overflow - n;
        }
    }
    for (uint64_t i = from; i < e; ++i)
        m_points->addObject(extra->objectAtIndexNR(i));
    // The points kept from before are this series' already.
    attachPoints(m_firstNewPointIndex);
}

void GrafonSeries::streamData()
{
    if (!m_dataSmoother || !smoothsGrid || requiresDeferredSmoothing())
        return;
    // Works on the series' own array in place, where updateData smooths a copy of the source's.
    m_dataSmoother->updatePointsForGrid(m_points, timestampCount());
}

bool GrafonSeries::setValueForProp(NObject* value, int key)
{
    // A value of another class clears the hosting, as null does.
    if (key == 1)
        m_hosting = NQueryClass<GrafonHosting>(value);
    return true;
}

// A drawn image is not kept: each call without a source image makes a new bitmap.
NSmartPtr<NBitmap> GrafonSeries::image(float timeIndex) { return m_image ? m_image : getImage(timeIndex, false); }

NSmartPtr<NBitmap> GrafonSeries::disabledImage(float timeIndex)
{
    return m_disabledImage ? m_disabledImage : getImage(timeIndex, true);
}

NSmartPtr<NBitmap> GrafonSeries::getImage(float timeIndex, bool disabled)
{
    NGLRenderManager* manager = m_chart ? m_chart->renderManager() : renderManager();
    const float side = legendMarkerSize * (manager ? manager->contentScale() : 1.0f);
    // Written as a negated range so that NaN is refused too. A marker size of 20 at scale 2 gives
    // 40 pixels; at scale 6 the side would be 120 and the answer is null.
    if (!(side >= 1 && side <= 100))
        return nullptr;
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    // The fraction is cut off: a side of 26.6 makes a bitmap of 26 pixels, while drawImage still
    // receives 26.6.
    const int64_t pixels = int64_t(side);
    bitmap->setSize(NIntSize{pixels, pixels});
    bitmap->lock();
    {
        // The inner block ends the canvas's scope before the bitmap is unlocked.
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
    // An enabled series is drawn fully opaque whatever the brush's opacity: one of 0.5 is raised
    // to 1.0 for the fill, then set back to 0.5.
    m_brush->setOpacity(disabled ? 0.3 : 1.0);
    m_brush->fillCanvas(canvas);
    m_brush->setOpacity(opacity);
    // Leaves no rectangle behind for the next fill on this canvas.
    canvas->resetPath();
}

NSmartPtr<GrafonSeriesCounter> GrafonSeriesCounter::seriesCounter() { return NNew<GrafonSeriesCounter>(); }
