/*
 * Turns band series into triangles for the area between their high and low lines and into border
 * lines for both edges. updateData first counts segments so that buffers get their exact size,
 * then walks the same points again, resolving each one, looking up its old position and joining it
 * to the point before through drawModel. Full buffers leave as models in finishChunk; border lines
 * leave once per series in closeBorderModel. A last pass does the same for cached points that were
 * not met. drawModel reads the working vectors, m_previousNew and m_previousOld, so these must be
 * set first.
 */
#include "GrafonBandDrawer.h"

#include <algorithm>
#include <memory>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonBandDrawer);

namespace {

// Whether the high line lies on top at a but not at b, or the other way
// round; equality counts as high on top.
bool linesCross(const GrafonVector& a, const GrafonVector& b) { return (a.y >= a.w) != (b.y >= b.w); }

} // namespace

GrafonBandDrawer::GrafonBandDrawer() = default;

GrafonBandDrawer::~GrafonBandDrawer() { freeBuffers(); }

void GrafonBandDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    m_borderPrimitiveType = NGLPolygonTypeTriangles;
    if (NGLShaderRepo* repository = renderManager ? renderManager->shaderRepo() : nullptr)
        renderManager->addToTransaction(this, repository->effectForKey(kLineEffectKey),
                                        GrafonSolidDrawerBorderEffectPropKey);
}

void GrafonBandDrawer::render(NGLRenderInfo* info)
{
    NGLStateManager* state = renderManager() ? renderManager()->stateManager() : nullptr;
    if (state)
        state->setCullFace(false);
    GrafonSolidDrawer::render(info);
    if (state)
        state->setCullFace(true);
}

bool GrafonBandDrawer::labelsAllowed(int32_t&) { return false; }

// Sets high and low to the same height, so a band that starts or ends here has no thickness; x and
// z are left as they are.
void GrafonBandDrawer::baseline(GrafonVector& vector, bool sy) const
{
    const float zero = float(chart()->cartesianSystem()->valueAxisForKind(sy ? 3 : 2)->resolveZero());
    vector.y = zero;
    vector.w = zero;
}

void GrafonBandDrawer::middlePoints(const GrafonVector& a, const GrafonVector& b, GrafonVector& highMiddle,
                                    GrafonVector& lowMiddle)
{
    const float z = (a.z + a.z + b.z + b.z) / 4;
    // The results carry their height in y, for the low line too, and leave w at 0; drawModel
    // therefore reads lowMiddle.y, not lowMiddle.w.
    if (!linesCross(a, b)) {
        highMiddle = GrafonVector((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 0);
        lowMiddle = GrafonVector((a.x + b.x) / 2, (a.w + b.w) / 2, (a.z + b.z) / 2, 0);
        return;
    }
    float x = a.x, y = 0;
    // Solves for the x where both lines have the same height. High minus low changes sign between
    // a and b, so the slopes differ and k1 - k2 is not zero. With a at x 0, high 4, low 0 and b at
    // x 2, high 0, low 4, the slopes are -2 and 2, x is -4 / -4 = 1 and y is 1 * -2 + 4 = 2.
    if (b.x != a.x) {
        const float k1 = (b.y - a.y) / (b.x - a.x);
        const float k2 = (b.w - a.w) / (b.x - a.x);
        x = (k1 * a.x + (a.w - a.y) - a.x * k2) / (k1 - k2);
        y = (x - a.x) * k1 + a.y;
    } else {
        // Both points on one x: the lines meet on it where the distance
        // between them, which changes sign from a to b, is zero.
        const float da = a.y - a.w, db = b.y - b.w;
        // With high 3 and low 1 at a, high 0 and low 2 at b, da is 2, db is -2, t is 0.5 and y is
        // 1.5. The change of sign keeps da - db from being zero.
        const float t = da / (da - db);
        y = a.y + t * (b.y - a.y);
    }
    highMiddle = GrafonVector(x, y, z, 0);
    lowMiddle = highMiddle;
}

// floatIndex counts floats, not vertices, so callers multiply by m_modelStride; addBorderPoint
// takes a plain vertex index instead. The range is not checked here.
void GrafonBandDrawer::addPoint2D(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t floatIndex,
                                  bool firstHalf)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[firstHalf ? 1 : 2];
    const GrafonVector& was = storage.previous[firstHalf ? 1 : 2];
    float* v = m_modelVertices + floatIndex;
    v[0] = x, v[1] = y, v[2] = z;
    v[3] = oldX, v[4] = oldY, v[5] = oldZ;
    v[6] = now.x, v[7] = now.y, v[8] = now.z, v[9] = now.w;
    v[10] = was.x, v[11] = was.y, v[12] = was.z, v[13] = was.w;
}

void GrafonBandDrawer::addBorderPoint(float x, float y, float z, float oldX, float oldY, float oldZ,
                                      uint64_t vertexIndex, bool highLine)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[highLine ? 4 : 3];
    const GrafonVector& was = storage.previous[highLine ? 4 : 3];
    float v[kBorderStride];
    v[0] = x, v[1] = y, v[2] = z, v[3] = 0;
    v[4] = oldX, v[5] = oldY, v[6] = oldZ;
    v[7] = now.x, v[8] = now.y, v[9] = now.z, v[10] = now.w;
    v[11] = was.x, v[12] = was.y, v[13] = was.z, v[14] = was.w;
    m_borderLines.put(vertexIndex, v);
}

// Appends one segment and advances the three counters by 8, 12 and 8; planSegment and the border
// counts in updateData must use the same numbers. The old geometry is split on its own, so the old
// lines may cross where the new ones do not; each still yields one middle pair, which keeps old
// and new vertices matched.
void GrafonBandDrawer::drawModel(uint64_t& vertexCount, uint64_t& indexCount, uint64_t& borderVertexCount)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& a = m_previousNew;
    const GrafonVector& oldA = m_previousOld;
    const GrafonVector& b = storage.current[0];
    const GrafonVector& oldB = storage.previous[0];
    GrafonVector highMiddle, lowMiddle, oldHighMiddle, oldLowMiddle;
    middlePoints(a, b, highMiddle, lowMiddle);
    middlePoints(oldA, oldB, oldHighMiddle, oldLowMiddle);

    const uint64_t f = vertexCount;
    const uint64_t s = m_modelStride;
    addPoint2D(a.x, a.y, a.z, oldA.x, oldA.y, oldA.z, (f + 0) * s, true);
    addPoint2D(a.x, a.w, a.z, oldA.x, oldA.w, oldA.z, (f + 1) * s, true);
    addPoint2D(highMiddle.x, highMiddle.y, highMiddle.z, oldHighMiddle.x, oldHighMiddle.y, oldHighMiddle.z, (f + 2) * s,
               true);
    addPoint2D(lowMiddle.x, lowMiddle.y, lowMiddle.z, oldLowMiddle.x, oldLowMiddle.y, oldLowMiddle.z, (f + 3) * s,
               true);
    // The middle pair is written twice since colour is stored per vertex: vertices 2 and 3 carry
    // the first half's colour, 4 and 5 the second half's, which gives a hard change at the split.
    addPoint2D(highMiddle.x, highMiddle.y, highMiddle.z, oldHighMiddle.x, oldHighMiddle.y, oldHighMiddle.z, (f + 4) * s,
               false);
    addPoint2D(lowMiddle.x, lowMiddle.y, lowMiddle.z, oldLowMiddle.x, oldLowMiddle.y, oldLowMiddle.z, (f + 5) * s,
               false);
    addPoint2D(b.x, b.y, b.z, oldB.x, oldB.y, oldB.z, (f + 6) * s, false);
    addPoint2D(b.x, b.w, b.z, oldB.x, oldB.w, oldB.z, (f + 7) * s, false);
    // Where the lines cross, vertices 2 and 3 fall together, as do 4 and 5, so triangles 0, 3, 2
    // and 4, 5, 7 have no area and each half is left with one triangle. The second segment of a
    // chunk uses vertices 8 to 15.
    const uint32_t triangles[12] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
    for (uint32_t k = 0; k < 12; ++k)
        m_indices[indexCount + k] = uint32_t(f) + triangles[k];
    vertexCount += 8;
    indexCount += 12;

    uint64_t v = borderVertexCount;
    auto line = [&](const GrafonVector& p, float y, const GrafonVector& oldP, float oldY, bool high) {
        addBorderPoint(p.x, y, p.z, oldP.x, oldY, oldP.z, v, high);
        ++v;
    };
    // Vertices go in pairs, one pair per straight piece: point to middle, then middle to point,
    // for the high line and then for the low one. That is why each middle is written twice.
    line(a, a.y, oldA, oldA.y, true);
    line(highMiddle, highMiddle.y, oldHighMiddle, oldHighMiddle.y, true);
    line(highMiddle, highMiddle.y, oldHighMiddle, oldHighMiddle.y, true);
    line(b, b.y, oldB, oldB.y, true);
    line(a, a.w, oldA, oldA.w, false);
    line(lowMiddle, lowMiddle.y, oldLowMiddle, oldLowMiddle.y, false);
    line(lowMiddle, lowMiddle.y, oldLowMiddle, oldLowMiddle.y, false);
    line(b, b.w, oldB, oldB.w, false);
    borderVertexCount = v;
}

// ------------------------------------------------------------ buffers

void GrafonBandDrawer::planSegment(std::vector<Chunk>& chunks, uint64_t limit) const
{
    // A segment is never divided between chunks. With a limit of 20 the first two segments fill 16
    // vertices and a third would make 24, so it opens a new chunk.
    if (chunks.empty() || (chunks.back().vertices > 0 && chunks.back().vertices + 8 > limit))
        chunks.push_back(Chunk());
    chunks.back().vertices += 8;
    chunks.back().indices += 12;
}

void GrafonBandDrawer::allocateChunk(const std::vector<Chunk>& chunks, uint64_t chunk)
{
    // Past the last chunk both pointers stay null, which is the normal end. The arrays are not
    // initialised, so drawModel has to write all that was planned before they are handed over.
    freeBuffers();
    if (chunk >= chunks.size() || chunks[chunk].vertices == 0)
        return;
    m_modelVertices = new float[chunks[chunk].vertices * m_modelStride];
    m_indices = new uint32_t[chunks[chunk].indices];
}

void GrafonBandDrawer::finishChunk(const std::vector<Chunk>& chunks, uint64_t& chunk, uint64_t& vertexCount,
                                   uint64_t& indexCount, NMutableArray* models)
{
    // Called after each drawable point, but acts only once the chunk holds exactly the planned
    // number of vertices. If the counting and the drawing pass disagreed, this would not match.
    if (vertexCount == 0 || chunk >= chunks.size() || vertexCount != chunks[chunk].vertices)
        return;
    // Ownership passes to the model. The members are cleared because allocateChunk below frees
    // whatever they still point to. The counters restart at zero since drawModel derives its
    // indices from vertexCount, and indices are relative to their own model.
    std::unique_ptr<float[]> vertices(m_modelVertices);
    std::unique_ptr<uint32_t[]> indices(m_indices);
    m_modelVertices = nullptr;
    m_indices = nullptr;
    models->addObject(GrafonModel::modelSettingVI(m_modelSettings, std::move(vertices),
                                                  uint32_t(vertexCount * m_modelStride), std::move(indices),
                                                  uint32_t(indexCount), kFillEffectKey));
    vertexCount = 0;
    indexCount = 0;
    ++chunk;
    allocateChunk(chunks, chunk);
}

void GrafonBandDrawer::closeBorderModel(uint64_t borderVertexCount, float thickness, NMutableArray* borderModels,
                                        NMutableArray* thicknesses)
{
    // Thickness and model are added together, so entry i of one array belongs to entry i of the
    // other; a series without segments adds to neither.
    if (borderVertexCount != 0) {
        thicknesses->addObject(NNumber::numberWithFloat(thickness));
        borderModels->addObject(m_borderLines.takeModel(m_borderSettings, borderVertexCount));
    }
    m_borderLines.reset();
}

void GrafonBandDrawer::freeBuffers()
{
    delete[] m_modelVertices;
    delete[] m_indices;
    m_modelVertices = nullptr;
    m_indices = nullptr;
}

// ------------------------------------------------------------ update

void GrafonBandDrawer::updateData()
{
    GrafonSolidDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        setModels(nullptr);
        return;
    }
    m_drawIn3D = grafon->drawIn3D();
    if (m_drawIn3D) {
        // Nothing of the band may stay on the screen: its lines go with it.
        setModels(nullptr);
        if (NGLRenderManager* manager = renderManager()) {
            manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderThicknessesPropKey);
        }
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(5);
    freeBuffers();

    GrafonCartesianSystem* system = grafon->cartesianSystem();
    const float probe = system->valueAxisForKind(0)->probeCubeSize();
    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> borderModels = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> thicknesses = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> probes = NMutableArray::mutableArray();
    GrafonProbeBatcher batcher(renderManager(), 7, NVector(probe, probe, probe, 1), probes);
    NSmartPtr<NMutableArray> cache = grafon->streamingMode() ? nullptr : NMutableArray::mutableArray();
    NMutableArray* old = previousCache();
    const bool sameSeries = old && old->count() == series()->count();
    NSmartPtr<GrafonBandSeriesSettings> settings = grafon->seriesSettings<GrafonBandSeriesSettings>();

    m_modelSettings = fillModelSettings(uint32_t(m_modelStride));
    m_borderSettings = wideLineModelSettings(uint32_t(m_borderStride));

    // The band shows whole time stamps: 2.7 reads state 2, and zero or a negative time reads state
    // 0.
    const float time = grafon->timeIndex();
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    // Counts vertices by the wider border stride, so it holds for the fill too: a float limit of
    // 1000 would give 999 / 15 = 66 vertices, which take 924 fill floats. At least 8 are allowed,
    // or no segment would fit.
    const uint64_t limit = std::max<uint64_t>(8, (GrafonModel::floatLimit() - 1) / m_borderStride);
    // Both passes choose points through bandOf and series through drawnSeries, so they skip the
    // same ones and the counts agree.
    auto bandOf = [timeIndex](NArray* points, uint64_t p, GrafonPoint*& point) -> GrafonExtendedPointState* {
        point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
        return point ? NQueryClass<GrafonExtendedPointState>(point->state(timeIndex)) : nullptr;
    };
    auto drawnSeries = [&](uint64_t s) -> GrafonBandSeries* {
        GrafonBandSeries* one = NQueryClass<GrafonBandSeries>(series()->objectAtIndexNR(s));
        return one && one->visible() && one->points() ? one : nullptr;
    };

    // Counting pass.
    std::vector<Chunk> chunks;
    std::vector<uint64_t> borderCounts(series()->count(), 0);
    for (uint64_t s = 0; s < series()->count(); ++s) {
        GrafonBandSeries* one = drawnSeries(s);
        if (!one)
            continue;
        bool first = true;
        for (uint64_t p = 0; p < one->points()->count(); ++p) {
            GrafonPoint* point = nullptr;
            if (!bandOf(one->points(), p, point))
                continue;
            // The first drawable point only starts the line, so n points make n - 1 segments: four
            // points plan 24 vertices, 36 indices and 24 border vertices. A skipped point does not
            // break the band; its neighbours are joined directly.
            if (!first) {
                planSegment(chunks, limit);
                borderCounts[s] += 8;
            }
            first = false;
        }
    }
    uint64_t chunk = 0, vertexCount = 0, indexCount = 0;
    allocateChunk(chunks, 0);

    GrafonVector positive(0, 0, 0, 0), negative(0, 0, 0, 0);
    GrafonVector carried(0, 0, 0, 0);
    std::vector<GrafonVector> lastPositions;
    m_previousNew = m_previousOld = GrafonVector();
    for (uint64_t s = 0; s < series()->count(); ++s) {
        GrafonBandSeries* one = drawnSeries(s);
        if (!one)
            continue;
        m_borderLines.allocate(borderCounts[s], uint32_t(m_borderStride));
        uint64_t borderVertex = 0;
        if (one->positiveColor())
            setPremultiplied(positive, one->positiveColor());
        if (one->negativeColor())
            setPremultiplied(negative, one->negativeColor());
        if (one->lowBorderColor())
            setPremultiplied(storage.current[3], one->lowBorderColor());
        if (one->highBorderColor())
            setPremultiplied(storage.current[4], one->highBorderColor());
        // The fill of a series without colours is transparent and its
        // lines have no width.
        if (positive.w <= 0 && negative.w <= 0 && !(one->borderThickness() > 0) && one->points()->count() > 0)
            one->noteUnseen("band series", "a positive or a negative colour, or a border thickness above 0");
        GrafonValueAxis* xAxis = system->valueAxisForKind(one->hostsOnSX ? 1 : 0);
        GrafonValueAxis* yAxis = system->valueAxisForKind(one->hostsOnSY ? 3 : 2);
        const bool selectable = pointSelectionEnabled(one);
        bool havePrevious = false;
        for (uint64_t p = 0; p < one->points()->count(); ++p) {
            GrafonPoint* point = nullptr;
            GrafonExtendedPointState* state = bandOf(one->points(), p, point);
            if (!state)
                continue;
            GrafonVector& position = storage.current[0];
            position = GrafonVector(float(xAxis->resolveCoordinate(double(int64_t(state->x())))),
                                    float(yAxis->resolveCoordinate(state->high())), 0,
                                    float(yAxis->resolveCoordinate(state->low())), true);

            // Slot 1 is chosen by the previous point and slot 2 by this one, on resolved heights.
            // With high 5 and low 3 before, high 2 and low 4 now, the first half is positive and
            // the second negative, and drawModel puts the change at the crossing.
            const GrafonVector& before = m_previousNew;
            if (before.y > before.w)
                storage.current[1] = positive;
            else if (before.w > before.y)
                storage.current[1] = negative;
            if (position.y > position.w)
                storage.current[2] = positive;
            else if (position.w > position.y)
                storage.current[2] = negative;
            // When both points have equal high and low, neither choice above was made, so slot 1
            // takes what slot 2 already held and the next step leaves both the same.
            if (before.y == before.w)
                storage.current[1] = storage.current[2];
            if (position.y == position.w)
                storage.current[2] = storage.current[1];

            updateCachedStruct(cache, s, p, one->borderThickness(), false, true);

            if (point->isControlPoint()) {
                const GrafonVector& now = storage.current[0];
                const GrafonVector& was = storage.previous[0];
                const NVector newAnchor(now.x, std::max(now.y, now.w), 0, 1);
                const NVector oldAnchor(was.x, std::max(was.y, was.w), 0, 1);
                anchorPoint(point, oldAnchor, newAnchor);
                if (selectable && (state->has(GrafonPointStateHasLow) || state->has(GrafonPointStateHasHigh))) {
                    for (float y : {now.y, now.w})
                        batcher.add(point, newAnchor.x, y, newAnchor.z);
                }
            }

            // While the number of series is unchanged, new points in a row all start from the last
            // cached position. This must precede drawModel and the copy to m_previousOld, which
            // both use the replaced value.
            GrafonVector& was0 = storage.previous[0];
            if (!was0.cached) {
                if (sameSeries) {
                    was0.x = carried.x, was0.y = carried.y, was0.z = carried.z, was0.w = carried.w;
                } else {
                    baseline(was0, one->hostsOnSY);
                }
            } else {
                carried = was0;
            }

            // havePrevious restarts with each series, so no segment joins the end of one series to
            // the start of the next.
            if (havePrevious)
                drawModel(vertexCount, indexCount, borderVertex);
            finishChunk(chunks, chunk, vertexCount, indexCount, models);
            m_previousNew = storage.current[0];
            m_previousOld = storage.previous[0];
            havePrevious = true;
        }
        closeBorderModel(borderVertex, one->borderThickness(), borderModels, thicknesses);
        lastPositions.push_back(storage.current[0]);
    }

    batcher.finish();
    if (probes->count() > 0)
        addSubObjectsFromArray(probes);
    // Taken before the rudiments are added: with two live models the index is 2, and models from 2
    // on are rudiments.
    setModelRudimentIndex(int64_t(models->count()));
    setBorderRudimentIndex(int64_t(borderModels->count()));

    // Rudiments. Only entries that hold a point count: an entry the cache
    // grew to reach a later point is neither met nor vanished.
    if (settings->isRudimentEnabled && old && old->count() > 0) {
        struct Entry {
            GrafonStructValue* value;
            bool vanished;
        };
        std::vector<std::vector<Entry>> oldSeries(old->count());
        for (uint64_t s = 0; s < old->count(); ++s) {
            NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(s));
            for (uint64_t p = 0, n = entries ? entries->count() : 0; p < n; ++p) {
                GrafonStructValue* value = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(p));
                if (value && value->holdsPoint())
                    oldSeries[s].push_back({value, value->used == 0});
            }
        }
        chunks.clear();
        std::vector<uint64_t> oldBorderCounts(old->count(), 0);
        // A segment belongs to its right end, so only vanished entries from index 1 on count. For
        // live, gone, gone, live that makes two segments, 0 to 1 and 1 to 2. The drawing loop
        // below applies the same test, which keeps the planned sizes right.
        for (uint64_t s = 0; s < oldSeries.size(); ++s)
            for (uint64_t j = 1; j < oldSeries[s].size(); ++j)
                if (oldSeries[s][j].vanished) {
                    planSegment(chunks, limit);
                    oldBorderCounts[s] += 8;
                }
        chunk = 0;
        vertexCount = indexCount = 0;
        allocateChunk(chunks, 0);
        for (uint64_t s = 0; s < oldSeries.size(); ++s) {
            const std::vector<Entry>& entries = oldSeries[s];
            if (oldBorderCounts[s] == 0)
                continue;
            m_borderLines.allocate(oldBorderCounts[s], uint32_t(m_borderStride));
            uint64_t borderVertex = 0;
            for (uint64_t j = 0; j < entries.size(); ++j) {
                // A live entry just before a vanished one is restored too, since it is the left
                // end of that segment and feeds m_previousNew and m_previousOld.
                const bool restored = entries[j].vanished || (j + 1 < entries.size() && entries[j + 1].vanished);
                if (!restored)
                    continue;
                restoredCachedStruct(entries[j].value);
                GrafonVector& target = storage.current[0];
                if (sameSeries && s < lastPositions.size())
                    target = lastPositions[s];
                else
                    baseline(target, false);
                if (entries[j].vanished && j >= 1)
                    drawModel(vertexCount, indexCount, borderVertex);
                finishChunk(chunks, chunk, vertexCount, indexCount, models);
                m_previousNew = storage.current[0];
                m_previousOld = storage.previous[0];
            }
            // front is valid here: a border count above 0 needs at least two entries.
            closeBorderModel(borderVertex, entries.front().value->borderThickness, borderModels, thicknesses);
        }
    }
    freeBuffers();

    // The cache is replaced only now, because old and the entries taken from it were in use until
    // here.
    setPreviousCache(cache);
    setModels(models);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, borderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
    }
}
