/*
 * Draws each visible series as a filled polygon of wedges around the centre of a polar system,
 * with an optional outline, and hands fill and outline models to the render manager. An update
 * first packs the series into groups that share one fill buffer, then walks the points. Each
 * point's position and colours go into the current slots of the shared vector storage, its earlier
 * state into the previous slots, and the body and border writers read both from there. A group has
 * to be opened before bodies are written and closed before the next one opens. Points that
 * vanished since the last update are appended last, shrinking to the centre, and only then is the
 * previous cache replaced.
 */
#include "GrafonRadarDrawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Grafon.h"
#include "GrafonAreaDrawer.h"
#include "GrafonAreaSeries.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPieDrawer.h"
#include "GrafonPoint.h"
#include "GrafonPolarSystem.h"
#include "GrafonSeriesSettings.h"
#include "GrafonUserInfo.h"
#include "NDebug.h"
#include "NGLModel.h"
#include "NGLModelKey.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NNull.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonRadarDrawer);

namespace {

constexpr int32_t kFlatEffectKey = 31;
constexpr int32_t kLineStripEffectKey = 25;
constexpr int32_t kProbeModelKind = 6;
// Position 3, old position 3, colour 4, old colour 4: addBody writes its vertices in this order.
constexpr uint32_t kFillStride = 14;
// One float more than the fill: the new position is followed by a 0, as in the line drawer's
// layout, but there are no path lengths.
constexpr uint32_t kBorderStride = 15;

GrafonVector mean(const GrafonVector& a, const GrafonVector& b)
{
    return GrafonVector((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f);
}

// Twice the area of the wedge from the centre to corners a and b; none
// for a corner that is not a finite place.
double wedge(double ax, double ay, double bx, double by)
{
    // The absolute cross product makes wedges of either winding add up instead of cancelling.
    // Corners (3, 0) and (0, 4) give 12, twice the triangle's area of 6.
    const double twice = std::fabs(ax * by - ay * bx);
    return std::isfinite(twice) ? twice : 0;
}

// Both series loops of updateData ask this, so that the counts gathered in the first line up with
// the series drawn in the second.
bool drawsRadarSeries(GrafonAreaSeries* one)
{
    return one && one->visible() && one->points() && one->points()->count() > 0;
}

// Splits series of these vertex counts into groups that each stay within
// the limit (a series larger than the limit is a group of its own); the
// group index of each series.
std::vector<uint64_t> groupSeries(const std::vector<uint64_t>& points, uint64_t limit, std::vector<uint64_t>& totals)
{
    std::vector<uint64_t> groupOf;
    for (uint64_t p : points) {
        // Each point costs two fill vertices, its corner and a centre vertex of its own.
        const uint64_t vertices = 2 * p;
        // The test for a total above 0 keeps an empty group from being left in front of an
        // oversized series. With a limit of 100, series of 30, 30 and 10 points need 60, 60 and 20
        // vertices: the second would reach 120 and opens group 1, the third joins it, so the
        // totals are 60 and 80.
        if (totals.empty() || (totals.back() > 0 && totals.back() + vertices > limit))
            totals.push_back(0);
        totals.back() += vertices;
        groupOf.push_back(totals.size() - 1);
    }
    return groupOf;
}

} // namespace

GrafonRadarDrawer::GrafonRadarDrawer() = default;

GrafonRadarDrawer::~GrafonRadarDrawer() = default;

// Divides by the wider stride, so that this many vertices stay within the float limit in either
// layout.
uint64_t GrafonRadarDrawer::vertexLimit() { return GrafonModel::floatLimit() / std::max(kFillStride, kBorderStride); }

// The manager is stored even when null; only the transactions need a real one. Without a shader
// repository the border effect is set to null.
void GrafonRadarDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (!renderManager)
        return;
    NGLShaderRepo* repository = renderManager->shaderRepo();
    renderManager->addToTransaction(this, NNumber::numberWithInt(6), GrafonSolidDrawerBorderPrimitivePropKey);
    renderManager->addToTransaction(this, repository ? repository->effectForKey(kLineStripEffectKey) : nullptr,
                                    GrafonSolidDrawerBorderEffectPropKey);
}

NTransform GrafonRadarDrawer::prepare(NGLPrepareInfo* info)
{
    GrafonWheelInfo* wheel = NQueryClass<GrafonWheelInfo>(info->userInfo.get());
    // Without wheel information the base class prepares the drawer as usual. The wheel path does
    // not call it, so it has to store the projection and the world transform itself.
    if (!wheel)
        return GrafonConnectedPointDrawer::prepare(info);
    // The radar lies in the chart's XY plane and turns about its Z axis.
    const NTransform modelView =
        GrafonPieDrawer::wheelTransform(this, info, wheel, NTransform::makeRotationZ(wheel->angle));
    m_projection = info->projection;
    m_worldTransform = modelView;
    return modelView;
}

// Reserves exactly what the group's series will write, with at least one element each. Vertex
// numbering restarts at 0 because the indices refer to this group's own buffer.
void GrafonRadarDrawer::openGroup(const Group& group)
{
    m_floatCapacity = group.vertices * kFillStride;
    m_indexCapacity = group.indices;
    m_floats.reset(new float[std::max<uint64_t>(m_floatCapacity, 1)]);
    m_indices.reset(new uint32_t[std::max<uint64_t>(m_indexCapacity, 1)]);
    m_floatCount = m_indexCount = 0;
    m_counter = m_seriesFirst = 0;
}

// Hands both buffers over to a new model and clears the counters. With no group open it adds
// nothing, which is why callers may call it before their first openGroup.
void GrafonRadarDrawer::closeGroup(NMutableArray* models)
{
    if (m_floats && m_floatCount > 0)
        models->addObject(GrafonModel::modelSettingVI(m_fillSettings, std::move(m_floats), uint32_t(m_floatCount),
                                                      std::move(m_indices), uint32_t(m_indexCount), kFlatEffectKey));
    m_floats.reset();
    m_indices.reset();
    m_floatCount = m_indexCount = m_floatCapacity = m_indexCapacity = 0;
}

// Adds one corner, joined to the corner before it by a triangle through a centre vertex; the last
// call also closes the ring. For three points the corners are vertices 0, 2, 4 and the centres 1,
// 3, 5, giving triangles (0,1,2), (2,3,4) and (4,5,0). So n points make 2n vertices and 3n
// indices, provided that each series has exactly one first and one last call.
void GrafonRadarDrawer::addBody(bool first, bool last)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector* now = storage.current.items();
    const GrafonVector* before = storage.previous.items();
    NAssert(m_floatCount + 2 * kFillStride <= m_floatCapacity && m_indexCount + 3 <= m_indexCapacity,
            "GrafonRadarDrawer: fill buffer overrun");
    auto vertex = [this](const GrafonVector& position, const GrafonVector& oldPosition, const GrafonVector& color,
                         const GrafonVector& oldColor) {
        float* v = m_floats.get() + m_floatCount;
        const float values[kFillStride] = {position.x,    position.y, position.z, oldPosition.x, oldPosition.y,
                                           oldPosition.z, color.x,    color.y,    color.z,       color.w,
                                           oldColor.x,    oldColor.y, oldColor.z, oldColor.w};
        std::copy_n(values, kFillStride, v);
        m_floatCount += kFillStride;
    };
    auto triangle = [this](uint64_t a, uint64_t b, uint64_t c) {
        uint32_t* out = m_indices.get() + m_indexCount;
        out[0] = uint32_t(a);
        out[1] = uint32_t(b);
        out[2] = uint32_t(c);
        m_indexCount += 3;
    };
    const GrafonVector centre(0, 0, 0, 0);
    if (!first) {
        // Each wedge has its own centre vertex because its colour is the mean of the centre
        // colours of the two points it lies between; one shared vertex could hold only one colour.
        vertex(centre, centre, mean(now[1], m_previousA), mean(before[1], m_previousAOld));
        triangle(m_counter, m_counter + 1, m_counter + 2);
        m_counter += 2;
    } else {
        // Kept until the last call, whose closing wedge blends the last point's centre colour with
        // this one.
        m_firstA = now[1];
        m_firstAOld = before[1];
    }
    vertex(now[0], before[0], now[2], before[2]);
    if (last) {
        vertex(centre, centre, mean(now[1], m_firstA), mean(before[1], m_firstAOld));
        // The closing triangle returns to the series' first corner instead of adding it again.
        triangle(m_counter, m_counter + 1, m_seriesFirst);
        m_counter += 2;
        // The next series in the same group starts its corners here.
        m_seriesFirst = m_counter;
    }
    m_previousA = now[1];
    m_previousAOld = before[1];
}

void GrafonRadarDrawer::addBorderVertex()
{
    // No buffer means that the series has no outline; closeBorder leaves it null between series.
    if (!m_borderFloats)
        return;
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& n = storage.current[0];
    const GrafonVector& o = storage.previous[0];
    const GrafonVector& nc = storage.current[3];
    const GrafonVector& oc = storage.previous[3];
    const float values[kBorderStride] = {n.x,  n.y,  n.z,  0,    o.x,  o.y,  o.z, nc.x,
                                         nc.y, nc.z, nc.w, oc.x, oc.y, oc.z, oc.w};
    std::copy_n(values, kBorderStride, m_borderFloats.get() + m_borderFloatCount);
    m_borderFloatCount += kBorderStride;
}

// Adds one entry to each array on every call, with a null object standing in for a missing
// outline, so that a thickness and its model share the same index.
void GrafonRadarDrawer::closeBorder(NMutableArray* borderModels, NMutableArray* thicknesses, float thickness)
{
    thicknesses->addObject(NNumber::numberWithFloat(thickness));
    // A strip needs two points: a one-point outline draws nothing.
    if (m_borderFloats && m_borderFloatCount >= 2 * kBorderStride)
        borderModels->addObject(NGLModel::lineStripModel(m_borderSettings, m_borderFloats.get(),
                                                         uint32_t(m_borderFloatCount), nullptr, 0, true));
    else
        borderModels->addObject(NNull::null());
    // The model was given only a raw pointer, so it must be done with these floats by the time the
    // call above returns.
    m_borderFloats.reset();
    m_borderFloatCount = 0;
}

void GrafonRadarDrawer::updateData()
{
    GrafonConnectedPointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || grafon->drawIn3D() || series()->count() == 0 || !grafon->polarSystem()) {
        // Nothing to draw: the outlines go with the fills, or the last 2D
        // outline stays on screen.
        setModels(nullptr);
        if (NGLRenderManager* manager = renderManager()) {
            manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderThicknessesPropKey);
        }
        return;
    }
    const float time = grafon->timeIndex();
    // Zero, negative and NaN times all read index 0; others are cut down to the whole index.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    GrafonVectorStorage& storage = *vectorStorage();
    // Slot 0 is the position, 1 the colour at the centre, 2 the colour at the corner and 3 the
    // border colour. The item pointers are taken after the sizing and used to the end of the
    // update, so the storage must not be resized in between.
    storage.initWithCount(4);
    GrafonVector* now = storage.current.items();
    GrafonVector* before = storage.previous.items();
    GrafonPolarSystem* polar = grafon->polarSystem();

    m_fillSettings = fillModelSettings(kFillStride);
    m_borderSettings = wideLineModelSettings(kBorderStride);

    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> borderModels = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> thicknesses = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> cache = grafon->streamingMode() ? nullptr : NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> displayers = NMutableArray::mutableArray();
    const NVector probeScale{20, 20, 20, 1};
    GrafonProbeBatcher probes(renderManager(), NGLModelKey::modelKey(kProbeModelKind, nullptr).get(), probeScale,
                              displayers);
    const uint64_t limit = vertexLimit();

    // Groups of series sharing one fill buffer.
    std::vector<uint64_t> pointCounts;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonAreaSeries* one = NQueryClass<GrafonAreaSeries>(series()->objectAtIndexNR(i));
        if (drawsRadarSeries(one))
            pointCounts.push_back(one->points()->count());
    }
    std::vector<uint64_t> groupTotals;
    const std::vector<uint64_t> groupOf = groupSeries(pointCounts, limit, groupTotals);

    uint64_t drawn = 0;
    // No group has the index -1, so the first series drawn opens one.
    int64_t openIndex = -1;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonAreaSeries* one = NQueryClass<GrafonAreaSeries>(series()->objectAtIndexNR(i));
        if (!drawsRadarSeries(one))
            continue;
        const uint64_t group = groupOf[drawn++];
        if (int64_t(group) != openIndex) {
            closeGroup(models);
            // Every two vertices go with one triangle: 6 vertices need 6 / 2 * 3 = 9 indices.
            openGroup(Group{groupTotals[group], groupTotals[group] / 2 * 3});
            openIndex = int64_t(group);
        }
        const uint64_t count = one->points()->count();

        float thickness = 0;
        if (NWBrush* borderBrush = one->borderBrush()) {
            GrafonVector unused;
            // Slot 3 is filled once per series and serves all its points; the loop below rewrites
            // the other slots.
            obtainColorsFromBrush(borderBrush, now[3], unused);
            thickness = one->borderThickness();
        }
        if (thickness > 0) {
            m_borderFloats.reset(new float[count * kBorderStride]);
            m_borderFloatCount = 0;
            now[3].cached = 1;
        } else {
            // Covers both a missing border brush and a thickness of 0 or less. The -1 is what the
            // cache and the thickness array then receive.
            now[3] = GrafonVector(0, 0, 0, 1, false);
            thickness = -1;
        }

        NWBrushScale* scale = one->scale();
        const bool selectable = pointSelectionEnabled(one);
        NSmartPtr<NWBrush> scaleBrush;
        // Twice the area the series' wedges span, the largest squared
        // radius of a corner, and whether a marker was drawn: corners at
        // one angle, or at two opposite ones, span none.
        double span = 0, reach = 0;
        double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
        bool marked = false;
        for (uint64_t p = 0; p < count; ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(p));
            // A missing point or state is not skipped but enters with radius and angle 0. Skipping
            // it could lose the first or last call of addBody and leave the ring open.
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            const double value = state && state->has(GrafonPointStateHasY) ? state->y() : 0;
            // The polar system works on this copy, so the colours below still come from the
            // point's own y and not from the resolved radius.
            double radius = value;
            double angle = state && state->has(GrafonPointStateHasX) ? state->x() : 0;
            polar->resolveCoords(radius, angle);
            now[0].x = float(radius * std::cos(angle));
            now[0].y = float(radius * std::sin(angle));
            now[0].z = 0;
            now[0].w = 0;
            const double x = now[0].x, y = now[0].y;
            if (p == 0) {
                firstX = x;
                firstY = y;
            } else {
                span += wedge(lastX, lastY, x, y);
            }
            if (std::isfinite(x * x + y * y))
                reach = std::max(reach, x * x + y * y);
            lastX = x;
            lastY = y;

            obtainPointColors(state, one->brush(), scale, value, scaleBrush, now[1], now[2]);

            // Has to come before the cache update, which reads the flag together with the colour.
            if (borderThicknessIsChanged(i, p, thickness))
                now[3].cached = 0;
            if (cache) {
                updateCachedStruct(cache, i, p, thickness, false, true);
            } else {
                // Streaming keeps no cache, so the old colours equal the new ones. Clearing the
                // flags also makes the test below put the old position at the centre.
                for (uint64_t k = 0; k < storage.current.count(); ++k) {
                    before[k] = now[k];
                    before[k].cached = 0;
                }
            }
            // A new point grows out of the centre.
            if (!before[0].cached)
                before[0] = GrafonVector(0, 0, 0, 0);

            addBody(p == 0, p == count - 1);
            addBorderVertex();
            // The attach call stands left of the "or" so that it runs for every point; the other
            // way round, points after the first marker would get nothing attached.
            if (point)
                marked = GrafonAreaDrawer::attachPoint(this, point, state, one->marker(), selectable, timeIndex, now[0],
                                                       before[0], displayers, probes)
                    || marked;
        }
        // The wedge that closes the ring, as in the last call of addBody.
        span += wedge(lastX, lastY, firstX, firstY);
        // Below a millionth of the square of the reach, the polygon is a
        // line of float rounding.
        if (!marked && thickness <= 0 && !(span > 1e-6 * reach))
            one->noteUnseen("radar series",
                            "corners that span an area: at three angles or more, not all on one "
                            "line through the centre");
        closeBorder(borderModels, thicknesses, thickness);
    }
    // The batcher was built on the displayers array, so it finishes before that array's count is
    // read.
    probes.finish();
    if (displayers->count() > 0)
        addSubObjectsFromArray(displayers);
    // Closes the last live group first, so that the rudiment index counts its model too. The
    // border index counts one entry per drawn series, null objects included.
    closeGroup(models);
    setModelRudimentIndex(int64_t(models->count()));
    setBorderRudimentIndex(int64_t(borderModels->count()));

    NSmartPtr<GrafonRadarSeriesSettings> settings = grafon->seriesSettings<GrafonRadarSeriesSettings>();
    NMutableArray* old = previousCache();
    if (settings->isRudimentEnabled && old && old->count() > 0) {
        // The entries of each old series that vanish, with a taken entry
        // just before a vanishing one so that the run stays joined.
        std::vector<std::vector<GrafonStructValue*>> rudiments(old->count());
        std::vector<uint64_t> counts;
        for (uint64_t j = 0; j < old->count(); ++j) {
            NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(j));
            const uint64_t n = entries ? entries->count() : 0;
            for (uint64_t e = 0; e < n; ++e) {
                GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e));
                if (!entry || !entry->holdsPoint())
                    continue;
                GrafonStructValue* next =
                    e + 1 < n ? NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e + 1)) : nullptr;
                // With old entries used, used, unused, unused, used, the second to fourth are
                // kept: the second is still in use but comes just before a vanished one.
                if (!entry->used || (next && next->holdsPoint() && !next->used))
                    rudiments[j].push_back(entry);
            }
            if (!rudiments[j].empty())
                counts.push_back(rudiments[j].size());
        }
        std::vector<uint64_t> rudimentTotals;
        const std::vector<uint64_t> rudimentGroupOf = groupSeries(counts, limit, rudimentTotals);
        uint64_t k = 0;
        // The live groups are closed by now, so the first run of rudiments must open a buffer of
        // its own even though its group index is 0 again.
        openIndex = -1;
        for (uint64_t j = 0; j < old->count(); ++j) {
            const std::vector<GrafonStructValue*>& entries = rudiments[j];
            if (entries.empty())
                continue;
            // Only series with something left were counted, so k advances past those alone, as the
            // empty ones are skipped above.
            const uint64_t group = rudimentGroupOf[k++];
            if (int64_t(group) != openIndex) {
                closeGroup(models);
                openGroup(Group{rudimentTotals[group], rudimentTotals[group] / 2 * 3});
                openIndex = int64_t(group);
            }
            GrafonStructValue* firstEntry = entries.front();
            // One outline has one thickness, so the first entry's value stands for the whole run.
            float thickness = firstEntry->borderThickness;
            if (thickness > 0) {
                m_borderFloats.reset(new float[entries.size() * kBorderStride]);
                m_borderFloatCount = 0;
            } else {
                thickness = -1;
            }
            for (uint64_t e = 0; e < entries.size(); ++e) {
                // Loads the entry into the storage first; the lines below then override the border
                // colour and the new position.
                restoredCachedStruct(entries[e]);
                if (thickness <= 0)
                    now[3] = before[3] = GrafonVector(0, 0, 0, 1, false);
                // The rudiment collapses onto the centre.
                now[0] = GrafonVector(0, 0, 0, 0, true);
                addBody(e == 0, e == entries.size() - 1);
                addBorderVertex();
            }
            closeBorder(borderModels, thicknesses, thickness);
        }
        closeGroup(models);
    }

    // Comes after the rudiments because they are plain pointers into the old cache, which this
    // call replaces. When streaming it stores null, so the next update finds no rudiments.
    setPreviousCache(cache);
    setModels(models);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, borderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
    }
}
