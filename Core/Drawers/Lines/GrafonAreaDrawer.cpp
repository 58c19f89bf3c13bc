/*
 * Builds the fill and border geometry of area series and draws the borders. An update first totals
 * the vertices and indices of the series it will draw, then walks their entries, pairing new
 * positions and colours with those of the previous update so that the two can be blended over a
 * transition. Entries whose points have vanished are drawn after the live series and collapse to a
 * target. The four-slot vector storage and the m_ counters are shared by these steps, so the order
 * of estimate, live series, rudiments and replacement of the cache matters. Finished models reach
 * the renderer through setters and the render manager's transaction.
 */
#include "GrafonAreaDrawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Grafon.h"
#include "GrafonAreaSeries.h"
#include "GrafonCartesianSystem.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLModelKey.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonAreaDrawer);

namespace {

constexpr int32_t kFlatEffectKey = 31;
constexpr int32_t kLitEffectKey = 33;
constexpr int32_t kLineStripEffectKey = 25;
constexpr int32_t kLinesEffectKey = 24;
constexpr int32_t kProbeModelKind2D = 6;
constexpr int32_t kProbeModelKind3D = 7;

} // namespace

// What one update keeps from series to series.
struct GrafonAreaDrawer::SeriesPass {
    // Null in streaming mode, which makes drawSeries build the old state itself and leaves no
    // cache for the next update.
    NSmartPtr<NMutableArray> cache;
    NSmartPtr<NMutableArray> thicknesses;
    // A placeholder until updateData sets it from the probe cube size of axis 0, before the
    // batcher is built.
    NVector probeScale{20, 20, 20, 1};
    // The update's probes, gathered into batches of the displayer list.
    GrafonProbeBatcher* probes = nullptr;
    bool sameSeriesCount = false;
    // Can be true only in 3D: the stacking type or one of the four compared tick counts differs
    // from the previous update.
    bool axesChange = false;
    bool stackedMulti = false;
    // True once a drawn series has fewer entries than its cached counterpart, for example 3 now
    // against 5 before. It holds for the whole update, not just for that series.
    bool shrink = false;
    int32_t axesType = 0;
    // The last old position that came from the cache. It lives in the pass, so it carries over
    // from one series to the next.
    GrafonVector remembered;
};

GrafonAreaDrawer::GrafonAreaDrawer() = default;

// Returns whether a displayer was made. A selectable point that got none, but has a Y value, gets
// a probe instead; that still returns false, so probes do not count as visible marks for the
// caller.
bool GrafonAreaDrawer::attachPoint(GrafonConnectedPointDrawer* drawer, GrafonPoint* point, GrafonPointState* state,
                                   GrafonMarker* marker, bool selectable, uint64_t timeIndex,
                                   const GrafonVector& newPosition, const GrafonVector& oldPosition,
                                   NMutableArray* displayers, GrafonProbeBatcher& probes)
{
    // The w of the incoming positions holds the bottom of the area, not a homogeneous coordinate,
    // so the anchor gets copies with w set to 1.
    if (point->isControlPoint()) {
        const NVector now(newPosition.x, newPosition.y, newPosition.z, 1);
        const NVector before(oldPosition.x, oldPosition.y, oldPosition.z, 1);
        drawer->anchorPoint(point, nullptr, before, now, before, now);
    }
    const bool made =
        drawer->createDisplayer(selectable, timeIndex, point, marker, newPosition, oldPosition, displayers);
    if (!selectable || made || !state || !state->has(GrafonPointStateHasY))
        return made;
    probes.add(point, newPosition.x, newPosition.y, newPosition.z);
    return false;
}

GrafonAreaDrawer::~GrafonAreaDrawer() = default;

int64_t GrafonAreaDrawer::oldPlaceOffset(bool border) const
{
    // The 3D models have no box and are never measured.
    return border ? 4 : 3;
}

// Draws the border models from last to first, so the borders of earlier series end up over those
// of later ones. One effect stays active for the whole loop, and just the width changes between
// models.
void GrafonAreaDrawer::renderBorder(NGLRenderInfo* info, float polygonOffset)
{
    NGLEffect* effect = m_borderEffect;
    if (!m_borderModels || m_borderModels->count() == 0 || !effect)
        return;
    // Models from the rudiment index on belong to vanished entries; when stopsAt says so, they are
    // cut off. With 5 models and index 3, models 2, 1 and 0 are drawn.
    uint64_t count = m_borderModels->count();
    if (m_borderRudimentIndex >= 0 && uint64_t(m_borderRudimentIndex) <= count
        && stopsAt(uint64_t(m_borderRudimentIndex), m_borderRudimentIndex))
        count = uint64_t(m_borderRudimentIndex);
    float size[2];
    pixelSize(info, size);
    float pixel[4] = {size[0], size[1], 0, 0};
    float offset[4] = {0, 0, 0, polygonOffset};
    const NTransform mvp = mvpTransform(info);
    // Half the content scale, so a border of thickness 3 at scale 2 is given a width of 3 * 1 = 3.
    const float c = contentScaleNonatomic() * 0.5f;
    effect->activate();
    effect->begin();
    effect->setMVP(mvp.m);
    effect->setPixelSize(pixel);
    effect->setPolygonOffset(offset);
    effect->setTime(transitionNonatomic());
    for (uint64_t i = count; i-- > 0;) {
        const float t = borderThickness(i);
        // Written as a negation so that NaN is skipped along with 0 and the -1 that drawRudiments
        // uses for a series without a border.
        if (!(t > 0))
            continue;
        NGLModel* model = NQueryClass<NGLModel>(m_borderModels->objectAtIndexNR(i));
        if (!model || !model->vertexBuffer())
            continue;
        model->vertexBuffer()->bind();
        model->vertexBuffer()->connectToEffect(effect, 0);
        float width[4] = {t * c, 1, t * c, 1};
        effect->setWidth(width);
        model->vertexBuffer()->draw(NGLPolygonType(m_borderPrimitiveType), model->indexCount(), 0);
        // updateData sets type 6 for 2D and 4 for 3D. A 2D border is drawn a second time with the
        // width negated.
        if (m_borderPrimitiveType == 6) {
            float back[4] = {-t * c, 1, -t * c, 1};
            effect->setWidth(back);
            model->vertexBuffer()->draw(NGLPolygonType(m_borderPrimitiveType), model->indexCount(), 0);
        }
    }
    effect->deactivate();
    effect->end();
}

bool GrafonAreaDrawer::drawsSeries(GrafonSolidSeries* one) const
{
    // The estimate and the drawing ask this one question, so the buffers
    // are sized for exactly what is written.
    return one && one->visible() && one->points() && one->points()->count() > 0;
}

// Under a discrete scale every point but the first takes two entries: one closes the band on its
// left, the other opens its own. Three points give 5 entries, for points 0, 1, 1, 2, 2. There must
// be at least one point, or the unsigned 2 * points - 1 wraps; drawsSeries guarantees that.
uint64_t GrafonAreaDrawer::entriesOf(GrafonSolidSeries* one)
{
    const uint64_t points = one->points()->count();
    NWBrushScale* scale = one->scale();
    return scale && !scale->isGradient() ? 2 * points - 1 : points;
}

// Starts the border buffers of one series, replacing those of the series before. Three entries
// take 7 vertices of 15 floats, 105 floats, in 2D; in 3D they take 12 vertices and 32 indices. The
// argument counts entries, not points.
void GrafonAreaDrawer::beginBorder(uint64_t points)
{
    m_borderFloats.reset(new float[(m_drawIn3D ? 4 * points : 2 * points + 1) * 15]);
    m_borderFloatCount = 0;
    m_borderIndexCount = 0;
    if (m_drawIn3D)
        m_borderIndices.reset(new uint32_t[points < 2 ? 8 : 8 * points + 8]);
}

// The estimate must see the same series as the drawing loop, and the previous cache, axes type and
// tick counts must stay untouched until the rudiments are done, since the comparisons and
// drawRudiments read them.
void GrafonAreaDrawer::updateData()
{
    GrafonConnectedPointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        setModels(nullptr);
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    // Slot 0 is the position, with the top in y and the bottom in w; slots 1 and 2 are the fill
    // colours and slot 3 the border colour. The current and the previous state use the same
    // layout.
    storage.initWithCount(4);
    const float time = grafon->timeIndex();
    // Negative times, and NaN, count as 0, because converting them to an unsigned integer is
    // undefined. Fractions are cut off: 2.7 selects state 2.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    m_drawIn3D = grafon->drawIn3D();
    const bool streaming = grafon->streamingMode();
    GrafonCartesianSystem* system = grafon->cartesianSystem();

    SeriesPass pass;
    pass.axesType = system->valueAxesType();
    // The X axes (0 and 1) and the Z axes (4 and 5); a change in the ticks of a Y axis does not
    // count as an axes change.
    const int64_t ticks[4] = {system->valueAxisForKind(0)->m_tickCount, system->valueAxisForKind(1)->m_tickCount,
                              system->valueAxisForKind(4)->m_tickCount, system->valueAxisForKind(5)->m_tickCount};
    pass.axesChange = m_drawIn3D
        && (pass.axesType != m_cachedAxesType || !std::equal(std::begin(ticks), std::end(ticks), m_cachedTicks));
    pass.stackedMulti = series()->count() >= 2 && pass.axesType != 0;
    // Also true in the update that leaves stacking, since the old positions it starts from are
    // still stacked.
    m_stacked = pass.axesType != 0 || m_cachedAxesType != 0;
    m_absolute = pass.axesType == 0;

    m_lastNew = m_lastOld = GrafonVector(0, 0, 0, 1);
    m_lastHalfDepth = m_lastOldHalfDepth = 0;

    m_fillSettings = fillModelSettings(m_drawIn3D ? 20 : 14);
    if (m_drawIn3D) {
        m_fillSettings.normalSize = 3;
        m_fillSettings.texCoordSize = 3;
    }
    m_borderSettings = wideLineModelSettings(15);
    m_capacity = capacity(m_drawIn3D, streaming);
    m_floats.reset();
    m_indices.reset();
    m_floatCount = m_indexCount = m_floatsCarried = m_floatsLeft = m_indicesLeft = 0;
    m_floatCapacityAllocated = m_indexCapacityAllocated = 0;
    storage.currentExtraValue = 0;

    m_newModels = NMutableArray::mutableArray();
    m_newBorderModels = NMutableArray::mutableArray();
    pass.thicknesses = NMutableArray::mutableArray();
    if (!streaming)
        pass.cache = NMutableArray::mutableArray();
    const float probe = system->valueAxisForKind(0)->probeCubeSize();
    pass.probeScale = NVector{probe, probe, probe, 1};

    NSmartPtr<GrafonAreaSeriesSettings> settings = grafon->seriesSettings<GrafonAreaSeriesSettings>();
    // Half the depth of an area: a cell step of 1 and a fill ratio of 0.8 give 0.4. It is the
    // current extra value that the new geometry and the rudiments share.
    storage.currentExtraValue = float(system->valueAxisForKind(4)->resolveCellStep()) * settings->fillRatio * 0.5f;

    NMutableArray* old = previousCache();
    // With equal counts, drawSeries lets a point without an old position start from a remembered
    // one instead of the zero value.
    pass.sameSeriesCount = old && old->count() > 0 && old->count() == series()->count();

    m_effectKey = m_drawIn3D && grafon->shadingModel() != 0 ? kLitEffectKey : kFlatEffectKey;
    if (NGLRenderManager* manager = renderManager()) {
        NGLShaderRepo* repository = manager->shaderRepo();
        manager->addToTransaction(this, NNumber::numberWithInt(m_drawIn3D ? 4 : 6),
                                  GrafonSolidDrawerBorderPrimitivePropKey);
        manager->addToTransaction(
            this, repository ? repository->effectForKey(m_drawIn3D ? kLinesEffectKey : kLineStripEffectKey) : nullptr,
            GrafonSolidDrawerBorderEffectPropKey);
    }

    // The estimate, for exactly the series drawn below, and room for the
    // anchors of their control points that have no highlighter yet.
    uint64_t anchored = 0;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonAreaSeries* one = NQueryClass<GrafonAreaSeries>(series()->objectAtIndexNR(i));
        if (!drawsSeries(one))
            continue;
        for (uint64_t j = 0, n = one->points() ? one->points()->count() : 0; j < n; ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
            if (point && point->isControlPoint() && !point->highlighter())
                ++anchored;
        }
        const uint64_t entries = entriesOf(one);
        if (!pass.shrink && old && i < old->count()) {
            NMutableArray* cached = NQueryClass<NMutableArray>(old->objectAtIndexNR(i));
            pass.shrink = cached && entries < cached->count();
        }
        uint64_t vertices = 0, indices = 0;
        seriesTotals(entries, m_drawIn3D, vertices, indices);
        m_floatsLeft += vertices * m_capacity.stride;
        m_indicesLeft += indices;
    }
    reserveAnchorPlaces(anchored);
    // Comes after the totals, because the new buffers are sized from m_floatsLeft and
    // m_indicesLeft, and before the first area is added.
    restartIfNeeded(true, false);

    NSmartPtr<NMutableArray> displayers = NMutableArray::mutableArray();
    GrafonProbeBatcher probes(renderManager(),
                              NGLModelKey::modelKey(m_drawIn3D ? kProbeModelKind3D : kProbeModelKind2D, nullptr).get(),
                              pass.probeScale, displayers);
    pass.probes = &probes;
    m_lastPoints.clear();
    // Kept in a member because drawRudiments does not receive the pass.
    m_shrink = pass.shrink;
    // Counts drawn series, whereas the loop index also counts the skipped ones. The cache is
    // looked up by the loop index; the rudiments compare against this count.
    m_drawnSeries = 0;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonAreaSeries* one = NQueryClass<GrafonAreaSeries>(series()->objectAtIndexNR(i));
        if (!drawsSeries(one))
            continue;
        drawSeries(pass, i, one, timeIndex, displayers);
        ++m_drawnSeries;
    }
    // Tooltip origins were added while drawing; the displayers follow, so
    // that a highlighter's model index counts displayers only.
    probes.finish();
    pass.probes = nullptr;
    if (displayers->count() > 0)
        addSubObjectsFromArray(displayers);

    // Finishes the live geometry before the counts are taken as rudiment indices. With 3 border
    // models so far the index is 3, and what drawRudiments adds comes from there on.
    restartIfNeeded(true, false);
    setModelRudimentIndex(int64_t(m_newModels->count()));
    setBorderRudimentIndex(int64_t(m_newBorderModels->count()));

    if (settings->isRudimentEnabled && old && old->count() > 0)
        drawRudiments(uint64_t(m_drawnSeries), pass.thicknesses);

    // Replaces the cache only now, as drawRudiments still reads the old entries. In streaming mode
    // this stores null.
    setPreviousCache(pass.cache);
    m_cachedAxesType = pass.axesType;
    std::copy(std::begin(ticks), std::end(ticks), m_cachedTicks);

    setModels(m_newModels);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, m_newBorderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, pass.thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
    }
    m_newModels = nullptr;
    m_newBorderModels = nullptr;
    m_floats.reset();
    m_indices.reset();
}

// Each entry goes through the same steps: resolve the position and colours into the current slots,
// obtain the old state, choose where a new entry starts from, then append the area. Requires a
// series that passes drawsSeries, since the point count is a divisor here.
void GrafonAreaDrawer::drawSeries(SeriesPass& pass, uint64_t seriesIndex, GrafonAreaSeries* one, uint64_t timeIndex,
                                  NMutableArray* displayers)
{
    GrafonVectorStorage& storage = *vectorStorage();
    GrafonVector* now = storage.current.items();
    GrafonVector* before = storage.previous.items();
    GrafonCartesianSystem* system = chart()->cartesianSystem();
    // Each flag picks the second axis of its pair: 0 or 1 for X, 2 or 3 for Y, 4 or 5 for Z.
    const bool sx = one->hostsOnSX, sy = one->hostsOnSY, sz = one->hostsOnSZ;
    GrafonValueAxis* xAxis = system->valueAxisForKind(sx ? 1 : 0);
    GrafonValueAxis* yAxis = system->valueAxisForKind(sy ? 3 : 2);
    GrafonValueAxis* zAxis = system->valueAxisForKind(sz ? 5 : 4);

    NWBrushScale* scale = one->scale();
    const bool discrete = scale && !scale->isGradient();
    m_hasSmoother = one->dataSmoother() != nullptr;
    const uint64_t pointCount = one->points()->count();
    m_points = int64_t(entriesOf(one));
    m_seriesIndex = int64_t(seriesIndex);
    // A tiny shift that differs between series: index 2 with 4 points gives 2 / 4 * 0.005 =
    // 0.0025. It is passed on only for growing entries, as the pair 0.0025 and 0.9975.
    const float xShift = float(seriesIndex) / float(pointCount) * 0.005f;

    float thickness = one->borderThickness();
    NMutableArray* old = previousCache();
    NMutableArray* cachedSeries =
        old && seriesIndex < old->count() ? NQueryClass<NMutableArray>(old->objectAtIndexNR(seriesIndex)) : nullptr;
    // The index of the last cached entry of this series, or -1 if there is none.
    m_lastValidOldPoint = cachedSeries ? int64_t(cachedSeries->count()) - 1 : -1;

    NWBrush* borderBrush = one->borderBrush();
    if (borderBrush && thickness > 0) {
        GrafonVector unused;
        obtainColorsFromBrush(borderBrush, now[3], unused);
        now[3].cached = 1;
        beginBorder(uint64_t(m_points));
    } else {
        // Without a brush or a positive thickness the border buffers are released, and the null
        // m_borderFloats is what later keeps the 3D border indices from being written.
        now[3] = GrafonVector(0, 0, 0, 1, false);
        thickness = 0;
        m_borderFloats.reset();
        m_borderIndices.reset();
    }

    const bool uniform = one->m_uniformGradient;
    double minimum = 0, maximum = 0;
    if (uniform) {
        // The range of the series' resolved values.
        bool first = true;
        for (uint64_t j = 0; j < pointCount; ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            // A point without a Y value counts as 0, as it does in the drawing loop, so it can
            // widen the gradient's range.
            const double y = yAxis->resolveCoordinate(state && state->has(GrafonPointStateHasY) ? state->y() : 0);
            minimum = first ? y : std::min(minimum, y);
            maximum = first ? y : std::max(maximum, y);
            first = false;
        }
    }

    const bool selectable = pointSelectionEnabled(one);
    // These outlive an iteration on purpose: with a discrete scale an odd entry reuses the brush
    // of the entry before it, and an even entry reuses the point.
    NWBrush* chosen = nullptr;
    NSmartPtr<NWBrush> scaleBrush;
    GrafonPoint* point = nullptr;
    // Whether a marker, or a point of some height, was drawn.
    bool marked = false, tall = false;
    for (m_pointIndex = 0; m_pointIndex < m_points; ++m_pointIndex) {
        const uint64_t entry = uint64_t(m_pointIndex);
        const bool odd = (entry & 1) != 0;
        if (!discrete)
            point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(entry));
        else if (entry == 0 || odd)
            point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR((entry + 1) / 2));
        GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
        const double x = state && state->has(GrafonPointStateHasX) ? state->x() : double(entry);
        const double y = state && state->has(GrafonPointStateHasY) ? state->y() : 0;
        const double z = state && state->has(GrafonPointStateHasZ) ? state->z() : 0;

        float bottom = 0, top = 0;
        chart()->addValueToCache(float(y), xAxis->resolveCell(x), zAxis->resolveCell(z), sx, sy, sz, one->forceAbsolute,
                                 one->needsSeparateSums, bottom, top);
        now[0].x = float(xAxis->resolveCoordinate(x));
        now[0].y = float(yAxis->resolveCoordinate(top));
        now[0].z = m_drawIn3D ? float(zAxis->resolveCoordinate(z)) : 0.0f;
        now[0].w = float(yAxis->resolveCoordinate(bottom));

        // Colours: a repeated entry of a discrete scale keeps its left
        // point's brush, so each band has one colour.
        if (discrete && odd) {
            if (chosen)
                obtainColorsFromBrush(chosen, now[1], now[2]);
        } else {
            chosen = obtainPointColors(state, one->brush(), scale, y, scaleBrush, now[1], now[2]);
        }
        // Runs before the swap below, so the colours follow the resolved top even where it lies
        // under the bottom.
        if (uniform)
            makeUniformColorTransition(now[0].y, minimum, maximum, now[1], now[2]);
        // Keeps y at or above w: a top of -0.3 over a bottom of 0 becomes y = 0 and w = -0.3.
        if (now[0].y < now[0].w)
            std::swap(now[0].y, now[0].w);
        tall = tall || now[0].y != now[0].w;

        if (borderThicknessIsChanged(seriesIndex, entry, thickness))
            now[3].cached = 0;
        if (pass.cache) {
            updateCachedStruct(pass.cache, seriesIndex, entry, thickness, m_hasSmoother, true);
        } else {
            // Without a cache the old state is the new one flattened to 0 and marked as not
            // cached, so the area rises from 0 while its x, z, colours and depth stay put.
            for (uint64_t k = 0; k < storage.current.count(); ++k) {
                before[k] = now[k];
                before[k].cached = 0;
            }
            before[0].y = before[0].w = 0;
            storage.previousExtraValue = storage.currentExtraValue;
        }

        // An entry with no old position takes the last cached one, so it emerges from an earlier
        // point. The copy brings the cached flag along, so such an entry no longer counts as fresh
        // below.
        if (pass.sameSeriesCount) {
            if (before[0].cached)
                pass.remembered = before[0];
            else
                before[0] = pass.remembered;
        } else if (!before[0].cached) {
            obtainZeroValue(before[0], sy);
        }
        const bool fresh = before[0].cached == 0;
        // Fresh entries grow this way only when two or more series are stacked; after an axes
        // change in 3D all entries do.
        const bool grow = pass.axesChange || (pass.stackedMulti && fresh);
        shiftNullValue(seriesIndex, fresh, before[0].y);

        // The last point of each drawn series, where its rudiments collapse.
        if (m_pointIndex == m_points - 1)
            m_lastPoints.push_back(now[0]);

        addArea(grow ? xShift : 0, storage.previousExtraValue, grow ? 1 - xShift : 1, false, pass.shrink);
        // The second argument tells whether more entries of this series follow, so it is false at
        // the last one.
        restartIfNeeded(false, m_pointIndex < m_points - 1);

        // Skips the odd entry of a discrete scale, as the even one after it has the same point;
        // otherwise the point would get two displayers or probes. attachPoint stands left of the
        // || so that it still runs once marked is true.
        if (point && !(discrete && odd))
            marked = attachPoint(this, point, state, one->marker(), selectable, timeIndex, now[0], before[0],
                                 displayers, *pass.probes)
                || marked;
    }
    // In 3D the area's ends show, of one point or flat; in 2D an outline
    // shows it flat.
    if (!marked && !m_drawIn3D && pointCount == 1)
        one->noteUnseen("area series", "two points or more");
    else if (!marked && !m_drawIn3D && !tall && thickness <= 0)
        one->noteUnseen("area series", "a value that is not 0 (one too near 0 for a float has no height)");

    // m_drawnSeries is raised after this method returns, so 0 here means the first series drawn,
    // whatever its index.
    if (m_drawIn3D && m_borderFloats)
        writeBorderIndices3D(uint64_t(m_points), m_absolute || m_drawnSeries == 0);
    addBorder(pass.thicknesses, thickness);
}

// Draws what is left of the previous update: restored cached entries whose new position is
// replaced by a collapse target. It must run after the live series, which settle which entries are
// used and fill m_lastPoints.
void GrafonAreaDrawer::drawRudiments(uint64_t liveSeries, NMutableArray* thicknesses)
{
    NMutableArray* old = previousCache();
    const uint64_t oldSeries = old->count();
    GrafonVectorStorage& storage = *vectorStorage();
    GrafonVector* now = storage.current.items();
    m_lastValidOldPoint = -1;
    // The totals start over and cover the rudiments alone, as the live series' buffers are already
    // finished.
    m_floatsLeft = m_indicesLeft = 0;

    // The entries each old series draws: those no point took, and a taken
    // one followed by an untaken one, so that a vanishing run stays joined
    // to the point before it.
    std::vector<std::vector<GrafonStructValue*>> rudiments(oldSeries);
    for (uint64_t j = 0; j < oldSeries; ++j) {
        NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(j));
        const uint64_t n = entries ? entries->count() : 0;
        for (uint64_t e = 0; e < n; ++e) {
            GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e));
            if (!entry || !entry->holdsPoint())
                continue;
            GrafonStructValue* next =
                e + 1 < n ? NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e + 1)) : nullptr;
            // With entries A used, B and C unused and D used, A is kept for the sake of B, B and C
            // for their own, and D is dropped.
            const bool nextVanished = next && next->holdsPoint() && !next->used;
            if (!entry->used || nextVanished)
                rudiments[j].push_back(entry);
        }
        uint64_t vertices = 0, indices = 0;
        seriesTotals(rudiments[j].size(), m_drawIn3D, vertices, indices);
        m_floatsLeft += vertices * m_capacity.stride;
        m_indicesLeft += indices;
    }
    restartIfNeeded(true, false);

    for (uint64_t j = 0; j < oldSeries; ++j) {
        const std::vector<GrafonStructValue*>& entries = rudiments[j];
        if (entries.empty())
            continue;
        m_points = int64_t(entries.size());
        m_seriesIndex = int64_t(j);
        // Cleared for each old series, so that its first entry does not continue from the end of
        // the one before.
        m_lastNew = m_lastOld = GrafonVector(0, 0, 0, 1);
        m_lastHalfDepth = m_lastOldHalfDepth = 0;
        const float xShift = float(j + liveSeries) / float(oldSeries) * 0.005f;
        // The first entry's thickness serves the whole series; -1 marks a series without a border.
        float thickness = entries.front()->borderThickness;
        if (thickness > 0) {
            beginBorder(entries.size());
        } else {
            m_borderFloats.reset();
            m_borderIndices.reset();
            thickness = -1;
        }
        for (m_pointIndex = 0; m_pointIndex < m_points; ++m_pointIndex) {
            restoredCachedStruct(entries[size_t(m_pointIndex)]);
            // With a changed number of series the entries collapse to the zero value; with the
            // same number they collapse to the last point drawn for the series in the same place,
            // keeping their own cached flag.
            if (liveSeries != oldSeries) {
                obtainZeroValue(now[0], false);
            } else {
                const GrafonVector target =
                    j < m_lastPoints.size() ? m_lastPoints[size_t(j)] : GrafonVector(0, 0, 0, 0);
                now[0] = GrafonVector(target.x, target.y, target.z, target.w, now[0].cached != 0);
            }
            // The smoother flag comes from the cached entry, because the member still holds the
            // value of the last live series.
            m_hasSmoother = entries[size_t(m_pointIndex)]->drawerFlag != 0;
            addArea(m_drawIn3D ? xShift : 0, storage.currentExtraValue, m_drawIn3D ? 1 - xShift : 1, true, m_shrink);
            restartIfNeeded(false, m_pointIndex < m_points - 1);
        }
        if (m_drawIn3D && m_borderFloats)
            writeBorderIndices3D(entries.size(), m_absolute || j == 0);
        addBorder(thicknesses, thickness);
    }
    restartIfNeeded(true, false);
}
