/*
 * Turns each visible ribbon series into a band of segments through its points, spread to both
 * sides along z, with an outline strip around it; each vertex holds the new and the old state for
 * the transition. An update makes two passes over the points: the first counts segments and splits
 * them into models under the vertex limit, the second allocates those sizes and fills them, so
 * both must decide alike which segments exist. A segment joins the current point in the vector
 * storage to the last one, kept in members. Vanished points of the previous cache follow through
 * the same two steps as rudiments, in models of their own, and only then does the new cache
 * replace the old.
 */
#include "GrafonRibbonDrawer.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonAreaDrawer.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColorGetter.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonRibbonDrawer);

namespace {

// Red, green, blue and alpha of A blended towards B by t.
void blendColorAndAlpha(GrafonVector& color, const GrafonVector& a, const GrafonVector& b, float t)
{
    color.x = a.x * (1 - t) + b.x * t;
    color.y = a.y * (1 - t) + b.y * t;
    color.z = a.z * (1 - t) + b.z * t;
    color.w = a.w * (1 - t) + b.w * t;
}

// The vector scaled to unit length; false (and the vector untouched) when
// it has no length to scale.
bool normalize(GrafonVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negation so that a NaN length fails as well; an infinite length would scale the
    // vector to zeros or NaN.
    if (!(length > 0) || !std::isfinite(length))
        return false;
    v = GrafonVector(v.x / length, v.y / length, v.z / length, 0);
    return true;
}

// The sign lets one normal serve both faces of a segment: 1 for the front copy of the vertices, -1
// for the back copy.
void writeNormal(float* vertex, uint64_t offset, const GrafonVector& normal, float sign)
{
    vertex[offset] = normal.x * sign;
    vertex[offset + 1] = normal.y * sign;
    vertex[offset + 2] = normal.z * sign;
}

} // namespace

// The working state of one update.
struct GrafonRibbonDrawer::Build {
    Grafon* chart = nullptr;
    GrafonCartesianSystem* system = nullptr;
    NGLRenderManager* manager = nullptr;
    // Stays null in streaming mode, so the next update finds no old states and draws no rudiments.
    NSmartPtr<NMutableArray> cache;
    NSmartPtr<NMutableArray> faceModels;
    NSmartPtr<NMutableArray> outlineModels;
    // Parallel to outlineModels: finishOutline appends to both or to neither.
    NSmartPtr<NMutableArray> thicknesses;
    NSmartPtr<NMutableArray> displayers;
    std::unique_ptr<GrafonProbeBatcher> probes;
    // The position each series' ribbon ended at, by series index.
    std::vector<GrafonVector> endPositions;
    // Stays false for a series that is hidden, has a single point, or whose last point has no
    // state; its rudiments then shrink to the zero value instead of to an end position.
    std::vector<bool> hasEnd;
    // Outline vertices of each series, by series index.
    std::vector<uint64_t> outlineCounts;
    // The entries of each old series drawn as rudiments.
    std::vector<std::vector<GrafonStructValue*>> kept;
    // The models as counted, and the one being filled.
    std::vector<Chunk> chunks;
    // Index into chunks of the open model; it moves on only when that model holds exactly the
    // vertices counted for it.
    uint64_t chunk = 0;
    // Where the series being built started in the model being filled.
    uint64_t seriesStart = 0;
    // The old position of the latest point that had one. New points start there, so a ribbon that
    // gets longer grows out of its former end.
    GrafonVector carriedOld;
    NVector probeScale{20, 20, 20, 1};
    uint64_t timeIndex = 0;
    uint64_t limit = 0;
    int32_t axesType = 0;
    int32_t effectKey = kFlatEffectKey;
    float halfDepth = 0;
    // Old and new series are matched by index, which is only meaningful while their number is
    // unchanged.
    bool sameSeriesCount = false;
};

GrafonRibbonDrawer::GrafonRibbonDrawer() = default;

GrafonRibbonDrawer::~GrafonRibbonDrawer() = default;

void GrafonRibbonDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    // Not drawn yet: the field is still the update side's.
    m_borderPrimitiveType = NGLPolygonType(6);
    if (renderManager) {
        NGLShaderRepo* repository = renderManager->shaderRepo();
        renderManager->addToTransaction(this, repository ? repository->effectForKey(kOutlineEffectKey) : nullptr,
                                        GrafonSolidDrawerBorderEffectPropKey);
    }
}

// Rounds down to a multiple of 12, yet never below one segment, so that countSegment can always
// place a segment in an empty model. With room for 1000 vertices the limit is 996, and a model
// then takes 124 segments of 8, which is 992 vertices.
uint64_t GrafonRibbonDrawer::faceVertexLimit()
{
    const uint64_t vertices = (GrafonModel::floatLimit() - 1) / kFaceStride;
    return std::max<uint64_t>(kVerticesPerSegment, vertices / 12 * 12);
}

// The direction from one point to the next, turned a quarter in the xy plane: a level step to the
// right gives (0, 1, 0), a step straight up gives (-1, 0, 0). Two points in the same place have no
// direction and get the upward normal.
GrafonVector GrafonRibbonDrawer::segmentNormal(const GrafonVector& from, const GrafonVector& to)
{
    GrafonVector normal(from.y - to.y, to.x - from.x, 0, 0);
    if (!normalize(normal))
        normal = GrafonVector(0, 1, 0, 0);
    return normal;
}

// Appends the segment from the last point to the current one, with a the new half depth and b the
// old one. It reads the last state from members, so the caller must update those after this call
// and not before.
void GrafonRibbonDrawer::addVertex(float a, float b, bool draw)
{
    // Nothing is counted for a segment that is not drawn, so callers can pass each point and leave
    // the decision to the flag.
    if (!draw)
        return;
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    // A missing point does not cut the ribbon but colours it: the end next to the gap takes the
    // no-data colour. With points 0, 1 and 3 present and 2 missing, segment 0-1 ends in that
    // colour at point 1, and segment 1-3 starts in it there and runs to the colour of point 3.
    const GrafonVector& newColor = m_nextPointMissing ? m_noDataColor : storage.current[1];
    const GrafonVector& oldColor = m_nextPointMissing ? m_noDataColor : storage.previous[1];
    const GrafonVector& lastNewColor = m_lastPointGap ? m_noDataColor : m_lastNewColor;
    const GrafonVector& lastOldColor = m_lastPointGap ? m_noDataColor : m_lastOldColor;

    // Corners 0 and 1 are the current point at lower and higher z, corners 2 and 3 the last point
    // likewise. The index list and recalcNormals rely on this order.
    const GrafonVector newPositions[4] = {GrafonVector(now.x, now.y, now.z - a, 0),
                                          GrafonVector(now.x, now.y, now.z + a, 0),
                                          GrafonVector(m_lastNewPos.x, m_lastNewPos.y, m_lastNewPos.z - a, 0),
                                          GrafonVector(m_lastNewPos.x, m_lastNewPos.y, m_lastNewPos.z + a, 0)};
    const GrafonVector oldPositions[4] = {GrafonVector(was.x, was.y, was.z - b, 0),
                                          GrafonVector(was.x, was.y, was.z + b, 0),
                                          GrafonVector(m_lastOldPos.x, m_lastOldPos.y, m_lastOldPos.z - b, 0),
                                          GrafonVector(m_lastOldPos.x, m_lastOldPos.y, m_lastOldPos.z + b, 0)};

    const uint64_t t = m_faceVertexCount;
    // The buffer was allocated for the counted vertices, so a segment that the counting pass did
    // not foresee would write past its end.
    NAssert(t + kVerticesPerSegment <= m_faceVertexCapacity,
            "GrafonRibbonDrawer: segment beyond the %llu counted vertices", (unsigned long long)m_faceVertexCapacity);
    float* vertex = m_faceVertices.get() + t * m_faceStride;
    // The four corners are written twice, since the two faces need opposite normals: vertices 0 to
    // 3 for the front, 4 to 7 for the back.
    for (float sign : {1.0f, -1.0f}) {
        for (int k = 0; k < 4; ++k, vertex += m_faceStride) {
            const GrafonVector& n = newPositions[k];
            const GrafonVector& o = oldPositions[k];
            const GrafonVector& colorNew = k < 2 ? newColor : lastNewColor;
            const GrafonVector& colorOld = k < 2 ? oldColor : lastOldColor;
            // Twenty floats per vertex: new position at 0, new normal at 3, old normal at 6, old
            // position at 9, new colour at 12 and old colour at 16.
            vertex[0] = n.x, vertex[1] = n.y, vertex[2] = n.z;
            writeNormal(vertex, 3, m_newNormal, sign);
            writeNormal(vertex, 6, m_oldNormal, sign);
            vertex[9] = o.x, vertex[10] = o.y, vertex[11] = o.z;
            vertex[12] = colorNew.x, vertex[13] = colorNew.y, vertex[14] = colorNew.z, vertex[15] = colorNew.w;
            vertex[16] = colorOld.x, vertex[17] = colorOld.y, vertex[18] = colorOld.z, vertex[19] = colorOld.w;
        }
    }
    const uint32_t base = uint32_t(t);
    // The back triangles use the same corners in reverse winding: 0, 2, 3 on the front becomes 4,
    // 7, 6 on the back.
    const uint32_t indices[kIndicesPerSegment] = {base,     base + 2, base + 3, base,     base + 3, base + 1,
                                                  base + 4, base + 7, base + 6, base + 4, base + 5, base + 7};
    std::copy(std::begin(indices), std::end(indices), m_faceIndices.get() + m_faceIndexCount);
    m_faceVertexCount += kVerticesPerSegment;
    m_faceIndexCount += kIndicesPerSegment;
}

// Smooths the joint between the two newest segments by giving both sides the unit mean of their
// normals: a level segment followed by a vertical rise gets about (-0.71, 0.71, 0) at the joint.
// Both segments must still be in the open buffer, so a joint that falls between two models keeps
// its two separate normals.
void GrafonRibbonDrawer::recalcNormals(bool smoothed, bool skip)
{
    if (!smoothed || skip || m_faceVertexCount < 2 * kVerticesPerSegment)
        return;
    // The joint: the previous segment's current-point end (its vertices 0,
    // 1 and 4, 5) and this segment's last-point end (2, 3 and 6, 7).
    float* current = m_faceVertices.get() + (m_faceVertexCount - kVerticesPerSegment) * m_faceStride;
    float* previous = current - kVerticesPerSegment * m_faceStride;
    auto write = [&](uint64_t offset, const GrafonVector& normal) {
        for (uint64_t k : {0, 1})
            writeNormal(previous + k * m_faceStride, offset, normal, 1);
        for (uint64_t k : {4, 5})
            writeNormal(previous + k * m_faceStride, offset, normal, -1);
        for (uint64_t k : {2, 3})
            writeNormal(current + k * m_faceStride, offset, normal, 1);
        for (uint64_t k : {6, 7})
            writeNormal(current + k * m_faceStride, offset, normal, -1);
    };
    // Two normals that cancel leave each segment its own.
    GrafonVector averaged = m_newNormal + m_lastNewNormal;
    // New and old normals are averaged on their own, as a joint may be sharp in one state and
    // straight in the other.
    if (normalize(averaged))
        write(3, averaged);
    averaged = m_oldNormal + m_lastOldNormal;
    if (normalize(averaged))
        write(6, averaged);
}

// Writes the two outline vertices of one point, from both ends of the strip towards its middle.
// With three points n is 6 and the pairs are 0 and 5, 1 and 4, 2 and 3, so the strip runs along
// the lower z edge and comes back along the higher one.
void GrafonRibbonDrawer::addBorder(uint64_t& p, uint64_t n, float a, float b)
{
    // The second test catches p beyond n - 1, where the unsigned subtraction would wrap to a huge
    // index.
    NAssert(p < n && n - 1 - p < n, "GrafonRibbonDrawer: outline vertex %llu of %llu", (unsigned long long)p,
            (unsigned long long)n);
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    const GrafonVector& newColor = storage.current[2];
    const GrafonVector& oldColor = storage.previous[2];
    auto write = [&](uint64_t index, float side) {
        float* v = m_borderVertices.get() + index * m_borderStride;
        v[0] = now.x, v[1] = now.y, v[2] = now.z + side * a, v[3] = 0;
        v[4] = was.x, v[5] = was.y, v[6] = was.z + side * b;
        v[7] = newColor.x, v[8] = newColor.y, v[9] = newColor.z, v[10] = newColor.w;
        v[11] = oldColor.x, v[12] = oldColor.y, v[13] = oldColor.z, v[14] = oldColor.w;
    };
    write(p, -1);
    write(n - 1 - p, 1);
    ++p;
}

// Splits only between segments: one that does not fit whole opens the next model, so indices never
// have to reach into another model.
void GrafonRibbonDrawer::countSegment(Build& build)
{
    if (build.chunks.back().vertices + kVerticesPerSegment > build.limit)
        build.chunks.push_back(Chunk());
    build.chunks.back().vertices += kVerticesPerSegment;
    build.chunks.back().indices += kIndicesPerSegment;
}

// Allocates the buffers for the model at build.chunk at exactly the counted size. With no model
// left, or an empty count, the buffers stay null and the capacity 0, which makes addVertex assert
// on any further segment.
void GrafonRibbonDrawer::beginChunk(Build& build)
{
    m_faceVertexCount = m_faceIndexCount = 0;
    // A series may run on into the new model, where its segments start again at vertex 0; the
    // joint test measures from here.
    build.seriesStart = 0;
    if (build.chunk >= build.chunks.size() || build.chunks[build.chunk].vertices == 0) {
        m_faceVertices.reset();
        m_faceIndices.reset();
        m_faceVertexCapacity = 0;
        return;
    }
    const Chunk& chunk = build.chunks[build.chunk];
    m_faceVertexCapacity = chunk.vertices;
    m_faceVertices.reset(new float[chunk.vertices * m_faceStride]);
    m_faceIndices.reset(new uint32_t[chunk.indices]);
}

// Call this after recalcNormals, because it hands the buffers over to the model and the joint
// could no longer be written. A model is closed only when its count is met exactly; if the two
// passes disagreed, it would never be added.
void GrafonRibbonDrawer::finishChunkIfFull(Build& build)
{
    if (build.chunk >= build.chunks.size() || m_faceVertexCount == 0
        || m_faceVertexCount != build.chunks[build.chunk].vertices)
        return;
    build.faceModels->addObject(GrafonModel::modelSettingVI(
        m_faceSettings, std::move(m_faceVertices), uint32_t(m_faceVertexCount * m_faceStride), std::move(m_faceIndices),
        uint32_t(m_faceIndexCount), build.effectKey));
    ++build.chunk;
    beginChunk(build);
}

void GrafonRibbonDrawer::finishOutline(Build& build, uint64_t count, float thickness)
{
    // Without vertices no thickness is added either, which keeps the two arrays in step.
    if (count == 0)
        return;
    // The strip builder copies the vertices.
    build.thicknesses->addObject(NNumber::numberWithFloat(thickness));
    build.outlineModels->addObject(NGLModel::lineStripModel(m_borderSettings, m_borderVertices.get(),
                                                            uint32_t(count * m_borderStride), nullptr, 0, true));
    m_borderVertices.reset();
}

void GrafonRibbonDrawer::updateData()
{
    GrafonConnectedPointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        setModels(nullptr);
        return;
    }

    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(3);
    Build build;
    build.chart = grafon;
    build.system = grafon->cartesianSystem();
    build.manager = renderManager();
    // A negative (or NaN) time index reads the first states.
    const float time = grafon->timeIndex();
    // Fractions are cut off: a time of 2.7 reads state 2.
    build.timeIndex = time > 0 ? uint64_t(time) : 0;
    if (!grafon->streamingMode())
        build.cache = NMutableArray::mutableArray();
    build.faceModels = NMutableArray::mutableArray();
    build.outlineModels = NMutableArray::mutableArray();
    build.thicknesses = NMutableArray::mutableArray();
    build.displayers = NMutableArray::mutableArray();
    const uint64_t seriesCount = series()->count();
    build.endPositions.assign(seriesCount, GrafonVector());
    build.hasEnd.assign(seriesCount, false);
    build.outlineCounts.assign(seriesCount, 0);
    const float probe = build.system->valueAxisForKind(0)->probeCubeSize();
    build.probeScale = NVector(probe, probe, probe, 1);
    build.probes =
        std::make_unique<GrafonProbeBatcher>(build.manager, kProbeModelKey, build.probeScale, build.displayers.get());
    NSmartPtr<GrafonRibbonSeriesSettings> settings = grafon->seriesSettings<GrafonRibbonSeriesSettings>();
    // Half the depth cell times the fill ratio: a step of 0.2 and a ratio of 0.5 give 0.05, a
    // ribbon 0.1 deep centred on its point's z.
    build.halfDepth = float(build.system->valueAxisForKind(4)->resolveCellStep()) * settings->fillRatio * 0.5f;
    storage.currentExtraValue = storage.previousExtraValue = build.halfDepth;
    build.limit = faceVertexLimit();
    build.effectKey = grafon->shadingModel() == 0 ? kFlatEffectKey : kLitEffectKey;
    build.axesType = build.system->valueAxesType();
    NMutableArray* previous = previousCache();
    // An empty previous cache does not count as a match, so on a first update new points start
    // from the zero value.
    build.sameSeriesCount = previous && previous->count() > 0 && previous->count() == seriesCount;

    m_faceSettings = fillModelSettings(uint32_t(kFaceStride));
    m_faceSettings.normalSize = 3;
    m_faceSettings.texCoordSize = 3;
    m_borderSettings = wideLineModelSettings(uint32_t(kBorderStride));

    m_noDataColor = GrafonVector(0, 0, 0, 1);
    m_lastPointGap = m_nextPointMissing = false;
    m_faceVertices.reset();
    m_faceIndices.reset();
    m_borderVertices.reset();

    build.chunks.assign(1, Chunk());
    // Sizes must be known before beginChunk allocates the first model.
    countSeries(build);
    build.chunk = 0;
    beginChunk(build);
    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonRibbonSeries* one = NQueryClass<GrafonRibbonSeries>(series()->objectAtIndexNR(i));
        // The same test as in countSeries; a series let through in one place only would upset the
        // counted sizes.
        if (one && one->visible() && one->points())
            buildSeries(build, i, one);
    }
    build.probes->finish();

    if (build.displayers->count() > 0)
        addSubObjectsFromArray(build.displayers);
    // Taken after the last live model and before the first rudiment, so that all entries from
    // these indices on are rudiments.
    setModelRudimentIndex(int64_t(build.faceModels->count()));
    setBorderRudimentIndex(int64_t(build.outlineModels->count()));

    if (settings->isRudimentEnabled && previous) {
        // Starts a fresh chunk list. The live models have all been closed by now, so rudiments
        // never share one with them.
        countRudiments(build);
        buildRudiments(build);
    }

    // Must wait until the rudiments are built: build.kept holds bare pointers to entries of the
    // previous cache.
    setPreviousCache(build.cache);
    setModels(build.faceModels);
    if (build.manager) {
        build.manager->addToTransaction(this, build.outlineModels, GrafonSolidDrawerBorderModelsPropKey);
        build.manager->addToTransaction(this, build.thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
    }
    m_faceVertices.reset();
    m_faceIndices.reset();
    m_borderVertices.reset();
}

// Dry run of buildSeries: it finds the size of each model and the outline length of each series.
// The conditions for a segment and for an outline pair have to stay the same in both.
void GrafonRibbonDrawer::countSeries(Build& build)
{
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonRibbonSeries* one = NQueryClass<GrafonRibbonSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points())
            continue;
        // A ribbon runs between points: one point alone draws nothing.
        if (one->points()->count() == 1) {
            one->noteUnseen("ribbon series", "two points or more");
            continue;
        }
        NMutableArray* points = one->points();
        bool noSegment = true, anyColor = false;
        uint64_t outline = 0;
        for (uint64_t j = 0; j < points->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
            GrafonPointState* state = point ? point->state(build.timeIndex) : nullptr;
            if (!state)
                continue;
            const bool noColor = !one->brush() && !state->brush();
            // A segment needs a colour at both ends. For points A, B, C, D with no brush for B,
            // neither A-B nor B-C is counted, only C-D. A point without a state leaves noSegment
            // as it was, so the ribbon bridges it.
            if (!noSegment && !noColor)
                countSegment(build);
            // Two outline vertices for each point with a state, whether or not it has a brush: the
            // outline also follows stretches where no face is drawn.
            outline += 2;
            noSegment = noColor;
            anyColor = anyColor || !noColor;
        }
        // Points without a brush make no segment.
        if (outline > 0 && !anyColor)
            one->noteUnseen("ribbon series", "a brush, on the series or its points");
        build.outlineCounts[i] = outline;
    }
}

// Takes each point through new state, old state, geometry and carry-over, in that order, since
// each step reads what the one before left in the vector storage or the last-point members.
void GrafonRibbonDrawer::buildSeries(Build& build, uint64_t i, GrafonRibbonSeries* one)
{
    GrafonVectorStorage& storage = *vectorStorage();
    const uint64_t outlineCount = build.outlineCounts[i];
    uint64_t outlineIndex = 0;
    if (outlineCount > 0)
        m_borderVertices.reset(new float[outlineCount * m_borderStride]);

    m_noDataColor = GrafonVector(0, 0, 0, 1);
    if (NColor* color = one->noDataColor()) {
        float rgba[4];
        color->floatComponentsRGBAPremul(rgba);
        m_noDataColor = GrafonVector(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    // The series' two colours; a brush with a single colour gives it twice.
    auto twoColors = [](NWBrush* brush, GrafonVector& first, GrafonVector& second) {
        first = second = GrafonVector(0, 0, 0, 1);
        if (GrafonColorGetter::getColorFromBrush(brush, 0, first)
            && !GrafonColorGetter::getColorFromBrush(brush, 1, second))
            second = first;
    };
    GrafonVector colorA, colorB, borderE, borderF;
    twoColors(one->brush(), colorA, colorB);
    twoColors(one->borderBrush(), borderE, borderF);
    const bool hasBorderBrush = one->borderBrush() != nullptr;

    NMutableArray* points = one->points();
    const uint64_t pointCount = points->count();
    // Matches countSeries, which reserves neither segments nor outline vertices for a lone point.
    if (pointCount == 1)
        return;

    const bool sx = one->hostsOnSX, sy = one->hostsOnSY, sz = one->hostsOnSZ;
    const bool absolute = one->forceAbsolute || build.axesType == 0;
    GrafonValueAxis* axisX = build.system->valueAxisForKind(sx ? 1 : 0);
    GrafonValueAxis* axisY = build.system->valueAxisForKind(sy ? 3 : 2);
    GrafonValueAxis* axisZ = build.system->valueAxisForKind(sz ? 5 : 4);
    const bool smoothed = one->dataSmoother() != nullptr;
    const bool selectable = pointSelectionEnabled(one);
    const float thickness = one->borderThickness();
    const float a = build.halfDepth;

    m_lastPointGap = m_nextPointMissing = false;
    build.seriesStart = m_faceVertexCount;
    bool noSegment = true, lastDrawn = false;
    for (uint64_t j = 0; j < pointCount; ++j) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
        GrafonPointState* state = point ? point->state(build.timeIndex) : nullptr;
        // Looks one point ahead, because the segment ending at this point has to know whether a
        // gap follows.
        if (j + 1 < pointCount) {
            GrafonPoint* next = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j + 1));
            m_nextPointMissing = !next || !next->state(build.timeIndex);
        }
        if (!state) {
            m_lastPointGap = true;
            continue;
        }
        GrafonVector& now = storage.current[0];
        GrafonVector& fill = storage.current[1];
        GrafonVector& outline = storage.current[2];

        // A point without x is placed at its index in the series; a missing y or z counts as 0.
        const double x = state->has(GrafonPointStateHasX) ? state->x() : double(j);
        const double y = state->has(GrafonPointStateHasY) ? state->y() : 0;
        const double z = state->has(GrafonPointStateHasZ) ? state->z() : 0;
        float start = 0, end = 0;
        build.chart->addValueToCache(float(y), axisX->resolveCell(x), axisZ->resolveCell(z), sx, sy, sz,
                                     one->forceAbsolute, one->needsSeparateSums, start, end);
        const double stacked = absolute || y >= 0 ? end : start;
        now.x = float(axisX->resolveCoordinate(x));
        now.y = float(axisY->resolveCoordinate(stacked));
        now.z = float(axisZ->resolveCoordinate(z));

        // The height along the y axis picks the mix of the two series colours: 0.25 gives three
        // parts of A and one of B, and points beyond either end take the pure colour. A brush on
        // the point itself takes precedence.
        const float t = std::clamp(now.y, 0.0f, 1.0f);
        if (!state->brush() || !GrafonColorGetter::getColorFromBrush(state->brush(), 0, fill))
            blendColorAndAlpha(fill, colorA, colorB, t);
        outline.cached = hasBorderBrush ? 1 : 0;
        if (!state->borderBrush() || !GrafonColorGetter::getColorFromBrush(state->borderBrush(), 0, outline))
            blendColorAndAlpha(outline, borderE, borderF, t);
        const bool hasColor = one->brush() || state->brush();
        // Here w is a flag, not an opacity, and replaces the blended alpha: 1 for a point with a
        // colour, 0 without. The rudiment code tests vectors[1].w of the cached entries in the
        // same sense.
        fill.w = hasColor ? 1.0f : 0.0f;
        if (borderThicknessIsChanged(i, j, thickness))
            outline.cached = 0;

        updateCachedStruct(build.cache, i, j, thickness, smoothed, true);
        GrafonVector& was = storage.previous[0];
        // Read before the branches below overwrite the old position.
        const bool fresh = !was.cached;
        if (fresh) {
            // Say a series goes from three points to five: points 3 and 4 both start at the old
            // position of point 2 and slide out from there. If the number of series has changed,
            // they start from the zero value instead.
            if (build.sameSeriesCount)
                was = build.carriedOld;
            else
                obtainZeroValue(was, sy);
        } else if (build.sameSeriesCount) {
            build.carriedOld = was;
        }
        shiftNullValue(i, fresh, was.y);

        // At the first point the last positions are left over from earlier drawing, so these
        // normals mean nothing. They do no harm: that point draws no segment, and lastDrawn keeps
        // the next joint from averaging them in.
        m_newNormal = segmentNormal(m_lastNewPos, now);
        m_oldNormal = segmentNormal(m_lastOldPos, was);

        // Rudiments of this series collapse onto this position, so it is recorded only when the
        // very last point has a state.
        if (j + 1 == pointCount) {
            build.endPositions[i] = now;
            build.hasEnd[i] = true;
        }
        GrafonAreaDrawer::attachPoint(this, point, state, one->marker(), selectable, build.timeIndex, now, was,
                                      build.displayers, *build.probes);

        const float b = storage.previousExtraValue;
        const bool drawn = hasColor && !noSegment;
        addVertex(a, b, drawn);
        // Only a segment drawn just before this one meets it at this joint.
        recalcNormals(smoothed, !drawn || !lastDrawn || m_faceVertexCount - build.seriesStart < 16);
        lastDrawn = drawn;
        // Runs for each point with a state, drawn or not, to fill exactly the pairs that
        // countSeries reserved.
        addBorder(outlineIndex, outlineCount, a, b);
        finishChunkIfFull(build);

        // From here on the current point is the last one. All of this has to follow addVertex and
        // recalcNormals, which still need the values of the point before.
        m_lastNewPos = now;
        m_lastOldPos = was;
        m_lastNewColor = fill;
        m_lastOldColor = storage.previous[1];
        m_lastNewBorderColor = outline;
        m_lastOldBorderColor = storage.previous[2];
        m_lastNewNormal = m_newNormal;
        m_lastOldNormal = m_oldNormal;
        m_lastPointGap = m_nextPointMissing;
        m_nextPointMissing = false;
        noSegment = !hasColor;
    }
    finishOutline(build, outlineCount, thickness);
}

// Picks the old entries to draw as rudiments and counts their segments. It relies on the used
// marks of the previous cache, so it belongs after the live series have been built.
void GrafonRibbonDrawer::countRudiments(Build& build)
{
    NMutableArray* previous = previousCache();
    build.kept.assign(previous->count(), std::vector<GrafonStructValue*>());
    build.chunks.assign(1, Chunk());
    for (uint64_t r = 0; r < previous->count(); ++r) {
        NMutableArray* entries = NQueryClass<NMutableArray>(previous->objectAtIndexNR(r));
        const uint64_t n = entries ? entries->count() : 0;
        std::vector<GrafonStructValue*>& kept = build.kept[r];
        for (uint64_t k = 0; k < n; ++k) {
            GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(k));
            // Position, fill and outline must all be there; the segment test below reads
            // vectors[1].
            if (!entry || !entry->holdsPoint() || entry->vectors.count() < 3)
                continue;
            GrafonStructValue* next =
                k + 1 < n ? NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(k + 1)) : nullptr;
            const bool nextVanished = next && next->holdsPoint() && !next->used;
            // The entry just before a vanished one is kept too, as the near end of the vanishing
            // segment. If five old points become three, entries 2, 3 and 4 are kept and make the
            // two segments 2-3 and 3-4.
            if (!entry->used || nextVanished)
                kept.push_back(entry);
        }
        for (size_t k = 1; k < kept.size(); ++k)
            if (kept[k - 1]->vectors[1].w != 0 && kept[k]->vectors[1].w != 0)
                countSegment(build);
    }
    build.chunk = 0;
    beginChunk(build);
}

// Draws the kept entries from their old positions to a common target, the end of the live ribbon
// where there is one, so that the vanished stretch draws back into it.
void GrafonRibbonDrawer::buildRudiments(Build& build)
{
    GrafonVectorStorage& storage = *vectorStorage();
    for (uint64_t r = 0; r < build.kept.size(); ++r) {
        const std::vector<GrafonStructValue*>& kept = build.kept[r];
        if (kept.empty())
            continue;
        // Each kept entry takes one outline pair, hence no separate count as for the live series.
        const uint64_t outlineCount = 2 * kept.size();
        uint64_t outlineIndex = 0;
        m_borderVertices.reset(new float[outlineCount * m_borderStride]);
        m_lastPointGap = m_nextPointMissing = false;
        build.seriesStart = m_faceVertexCount;
        bool lastDrawn = false;
        for (size_t k = 0; k < kept.size(); ++k) {
            GrafonStructValue* entry = kept[k];
            restoredCachedStruct(entry);
            GrafonVector& now = storage.current[0];
            // Only with an unchanged number of series does old index r stand for the same series
            // as live index r.
            if (build.sameSeriesCount && r < build.hasEnd.size() && build.hasEnd[r]) {
                const GrafonVector& end = build.endPositions[r];
                now.x = end.x, now.y = end.y, now.z = end.z;
            } else {
                obtainZeroValue(now, false);
            }
            shiftNullValue(r, true, now.y);
            const GrafonVector& was = storage.previous[0];
            // Entries that share the live end as target leave no direction between them, so the
            // new normal is simply the upward one; the old normal still follows the old shape.
            m_newNormal = GrafonVector(0, 1, 0, 0);
            m_oldNormal = segmentNormal(m_lastOldPos, was);

            // Must agree with the test in countRudiments, or the open model would never reach its
            // counted size.
            const bool draw = k > 0 && kept[k - 1]->vectors[1].w != 0 && entry->vectors[1].w != 0;
            const float b = storage.previousExtraValue;
            // The old half depth serves for both states: a rudiment keeps its depth while it
            // shrinks.
            addVertex(b, b, draw);
            recalcNormals(entry->drawerFlag != 0, !draw || !lastDrawn || m_faceVertexCount - build.seriesStart < 16);
            lastDrawn = draw;
            addBorder(outlineIndex, outlineCount, b, b);
            finishChunkIfFull(build);

            m_lastNewPos = now;
            m_lastOldPos = was;
            m_lastNewColor = storage.current[1];
            m_lastOldColor = storage.previous[1];
            m_lastNewBorderColor = storage.current[2];
            m_lastOldBorderColor = storage.previous[2];
            m_lastNewNormal = m_newNormal;
            m_lastOldNormal = m_oldNormal;
        }
        // A strip has a single thickness, so that of the first kept entry stands for the whole
        // outline.
        finishOutline(build, outlineCount, kept.front()->borderThickness);
    }
}
