/*
 * Builds surfaces from points placed on a grid of X and Z cells, with lit or flat triangles,
 * optional grid lines and pick probes. For every visible series with points, updateFull places the
 * points in bands of rows, may fill gaps, then has the bands build indices and normals, smooth
 * them and join their seams before the buffers move into models. Until the indices are built, a
 * node's normal doubles as its occupancy flag: zero means empty and a marker longer than any unit
 * normal means placed. These steps therefore depend on their order. Start values for the morph
 * come from the cache left by the previous update.
 */
#include "GrafonSurfaceDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColorGetter.h"
#include "GrafonDataProcessor.h"
#include "GrafonDataSmoother.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSurfaceSeries.h"
#include "GrafonValueAxis.h"
#include "NBitmap.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGeometryRoutines.h"
#include "NNumber.h"
#include "NTransform.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonSurfaceModel);
N_DEFINE_CLASSNAME(GrafonSurfaceStructValue);
N_DEFINE_CLASSNAME(GrafonSurfaceDrawer);

namespace {

constexpr int32_t kSurfaceEffectKey = 34;
constexpr int32_t kSurfaceScaleEffectKey = 35;
constexpr int32_t kArea2DEffectKey = 31;
constexpr int32_t kArea2DScaleEffectKey = 32;
constexpr int32_t kProbeModelKey = 7;
// The marker a placed point leaves in its normal and old normal.
constexpr float kPlacedMarker = 2.0f;

struct Vec3 {
    float x, y, z;
};

Vec3 at(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector stays zero: a degenerate face adds no direction.
Vec3 normalised(Vec3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}
void store(float* out, Vec3 v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
// Squared, so no root is taken; the callers only compare it with zero or a small threshold.
float length2(const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// Times up to zero give state 0, which also avoids the undefined conversion of a negative float to
// an unsigned integer. Otherwise the fraction is cut.
uint64_t timeIndexOf(Grafon* chart)
{
    const float time = chart->timeIndex();
    return time > 0 ? uint64_t(time) : 0;
}

// With a brush scale the colour and old colour become the height and the
// old height.
NGLModelSettings surfaceLayout(bool scale)
{
    // Four groups of three floats, then the colour: 12 + 2 = 14 floats with a scale, 12 + 8 = 20
    // without. The texture coordinate slot carries the old normal and the global coordinate slot
    // the old position, so the colour starts at float 12 in both layouts.
    NGLModelSettings settings;
    settings.vertexComponents = uint32_t(scale ? GrafonSurfaceModel::kScaleStride : GrafonSurfaceModel::kColorStride);
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.texCoordSize = 3;
    settings.globalCoordSize = 3;
    settings.diffuseSize = scale ? 2 : 4;
    settings.specularSize = scale ? 0 : 4;
    return settings;
}

NGLModelSettings borderLayout()
{
    // 4 + 3 + 4 + 4 = 15 floats: position with a fourth component, old position, colour and old
    // colour. The literal 15 in updateFull has to agree with this.
    NGLModelSettings settings;
    settings.vertexComponents = uint32_t(GrafonSurfaceModel::kBorderStride);
    settings.vertexSize = 4;
    settings.globalCoordSize = 3;
    settings.diffuseSize = 4;
    settings.specularSize = 4;
    return settings;
}

} // namespace

// ------------------------------------------------------------ band

NSmartPtr<GrafonSurfaceModel> GrafonSurfaceModel::surfaceModel(uint64_t columns, uint64_t rows, uint64_t firstRow,
                                                               uint64_t stride, float orientationSign, bool border)
{
    NSmartPtr<GrafonSurfaceModel> band = NNew<GrafonSurfaceModel>();
    band->m_columnCount = columns;
    band->m_rowCount = rows;
    band->m_firstRow = firstRow;
    band->m_stride = stride;
    band->m_orientationSign = orientationSign;
    band->m_hasBorder = border;
    // make_unique zero-fills the array, and the code relies on it: a zero normal is what marks a
    // node as empty.
    band->m_vertices = std::make_unique<float[]>(columns * rows * stride);
    if (border)
        band->m_borderVertices = std::make_unique<float[]>(columns * rows * kBorderStride);
    return band;
}

// Before the indices are built this answers whether a node is occupied: 0 for an empty one, 2 x 2
// = 4 for one with the placed marker.
float GrafonSurfaceModel::normalLength2(uint64_t column, uint64_t row) const { return length2(node(column, row) + 3); }

// Estimates height and colour of an empty node from two occupied neighbours in the same band, one
// from each side of the diagonal i = j. If either side has none within the radius, the node stays
// empty. The node itself must be empty on entry: it is then skipped as a candidate, so no distance
// is 0 and the division below is defined. X and Z are left to the caller.
void GrafonSurfaceModel::processAverageValue(uint64_t column, uint64_t row, int64_t radius)
{
    if (radius < 0)
        return;
    float bestP = 99999.0f, bestQ = 99999.0f;
    const float* p = nullptr;
    const float* q = nullptr;
    for (int64_t i = -radius; i <= radius; ++i) {
        const int64_t c = int64_t(column) + i;
        if (c < 0 || c >= int64_t(m_columnCount))
            continue;
        for (int64_t j = -radius; j <= radius - 1; ++j) {
            const int64_t r = int64_t(row) + j;
            if (r < 0 || r >= int64_t(m_rowCount))
                continue;
            const float* candidate = node(uint64_t(c), uint64_t(r));
            if (!(length2(candidate + 3) > 0))
                continue;
            const float d = std::sqrt(float(i * i + j * j));
            if (i > j) {
                // The strict comparison keeps the first of several equally near nodes, so the
                // result depends on the scan order: lower columns first, then lower rows.
                if (d < bestP) {
                    bestP = d;
                    p = candidate;
                }
            } else if (d < bestQ) {
                bestQ = d;
                q = candidate;
            }
        }
    }
    if (!p || !q)
        return;
    float* target = node(column, row);
    const float sum = bestP + bestQ;
    // The weights are crossed so that the nearer node counts more. With p at distance 1 and height
    // 2, and q at distance 3 and height 6, the result is (2 x 3 + 6 x 1) / 4 = 3.
    auto mean = [&](uint64_t f) { return (p[f] * bestQ + q[f] * bestP) / sum; };
    target[1] = mean(1);
    target[10] = mean(10);
    // Only the old normal is marked. The search looks at the normal, so a node filled now cannot
    // become a source for the next gap; updateFull promotes the marker once the whole band has
    // been scanned.
    target[7] = kPlacedMarker;
    // From float 12 on come the colour and old colour, or the height and old height with a scale;
    // both ends of the morph are interpolated.
    const uint64_t colourEnd = m_stride == kColorStride ? 20 : 14;
    for (uint64_t f = 12; f < colourEnd; ++f)
        target[f] = mean(f);
}

// Adds one triangle's direction to its three corners, once for the new positions and once for the
// old, so the lighting can morph along with the shape. The corner order must be that of the index
// list, since it decides which way the normal points.
void GrafonSurfaceModel::setNormal(uint32_t a, uint32_t b, uint32_t c)
{
    const float* va = m_vertices.get() + uint64_t(a) * m_stride;
    const float* vb = m_vertices.get() + uint64_t(b) * m_stride;
    const float* vc = m_vertices.get() + uint64_t(c) * m_stride;
    Vec3 n = normalised(cross(sub(at(vb), at(va)), sub(at(vc), at(va))));
    Vec3 m = normalised(cross(sub(at(vb + 9), at(va + 9)), sub(at(vc + 9), at(va + 9))));
    n = {n.x * m_orientationSign, n.y * m_orientationSign, n.z * m_orientationSign};
    m = {m.x * m_orientationSign, m.y * m_orientationSign, m.z * m_orientationSign};
    for (uint32_t index : {a, b, c}) {
        float* v = m_vertices.get() + uint64_t(index) * m_stride;
        // The marker's Y of 2 is cleared by the first face that touches the node. A unit normal's
        // Y does not exceed 1, so 1.1 tells the two apart.
        if (v[4] > 1.1f)
            store(v + 3, {0, 0, 0});
        if (v[7] > 1.1f)
            store(v + 6, {0, 0, 0});
        // Normalising after every face is needed for the marker test: two upward faces merely
        // added would give Y = 2 and be wiped by the third as if they were a marker.
        store(v + 3, normalised({v[3] + n.x, v[4] + n.y, v[5] + n.z}));
        store(v + 6, normalised({v[6] + m.x, v[7] + m.y, v[8] + m.z}));
    }
}

// Walks the nodes and joins each to its neighbours at the previous column and row. It has to run
// after placement and gap filling, because it tells occupied nodes by their normals and replaces
// the markers as it goes.
void GrafonSurfaceModel::generateIndex()
{
    // Row-major, unlike the heat map's bands; the border vertices are stored in the same order, so
    // one index serves both buffers.
    auto index = [this](uint64_t c, uint64_t r) { return uint32_t(c + r * m_columnCount); };
    for (uint64_t c = 0; c < m_columnCount; ++c) {
        for (uint64_t r = 0; r < m_rowCount; ++r) {
            const uint32_t g = index(c, r);
            if (c >= 1 && r >= 1) {
                const uint32_t e = index(c - 1, r - 1), f = index(c - 1, r), h = index(c, r - 1);
                if (normalLength2(c - 1, r - 1) > 0 && normalLength2(c - 1, r) > 0 && normalLength2(c, r) > 0
                    && normalLength2(c, r - 1) > 0) {
                    // With 3 columns, the square ending at (1, 1) has e = 0, f = 3, g = 4 and h =
                    // 1, giving 0, 3, 4 and 0, 4, 1. On a flat grid rising in X and Z, f - e = (0,
                    // 0, 1) and g - e = (1, 0, 1) have the cross product (0, 1, 0), which points
                    // up.
                    m_triangleIndices.insert(m_triangleIndices.end(), {e, f, g, e, g, h});
                    setNormal(e, f, g);
                    setNormal(e, g, h);
                }
            }
            if (!m_hasBorder)
                continue;
            // Looking only backwards adds each grid line piece once. Two occupied neighbours are
            // enough for a line, so borders can appear where a square lacks a corner and has no
            // triangles.
            if (c >= 1 && normalLength2(c - 1, r) > 0 && normalLength2(c, r) > 0)
                m_borderIndices.insert(m_borderIndices.end(), {index(c - 1, r), g});
            if (r >= 1 && normalLength2(c, r - 1) > 0 && normalLength2(c, r) > 0)
                m_borderIndices.insert(m_borderIndices.end(), {index(c, r - 1), g});
        }
    }
}

// Smooths the normals of the new positions; the old normals are left alone. Neighbours beyond the
// band's edge are skipped rather than mirrored, and the final normalising makes up for their
// missing weight. Empty nodes add zero but may receive a direction from their neighbours, so
// occupancy can no longer be read from the normals afterwards.
void GrafonSurfaceModel::gaussNormals(const float* kernel, int radius)
{
    if (radius < 1 || !kernel)
        return;
    const int64_t width = 2 * int64_t(radius) + 1;
    // A separate buffer, so that every node is computed from unsmoothed neighbours; writing in
    // place would feed results back into later nodes.
    std::vector<float> sums(m_columnCount * m_rowCount * 3);
    for (uint64_t c = 0; c < m_columnCount; ++c) {
        for (uint64_t r = 0; r < m_rowCount; ++r) {
            const float* own = node(c, r) + 3;
            // The node's own normal enters here at full weight and once more through the centre of
            // the kernel.
            float s[3] = {own[0], own[1], own[2]};
            for (int64_t dz = -radius; dz <= radius; ++dz) {
                const int64_t rr = int64_t(r) + dz;
                if (rr < 0 || rr >= int64_t(m_rowCount))
                    continue;
                for (int64_t dx = -radius; dx <= radius; ++dx) {
                    const int64_t cc = int64_t(c) + dx;
                    if (cc < 0 || cc >= int64_t(m_columnCount))
                        continue;
                    // The kernel is a square stored row by row. For radius 1 the width is 3, so dz
                    // = -1 and dx = 1 read entry 2, and the centre is entry 4.
                    const float w = kernel[(dz + radius) * width + (dx + radius)];
                    const float* other = node(uint64_t(cc), uint64_t(rr)) + 3;
                    for (int k = 0; k < 3; ++k)
                        s[k] += w * other[k];
                }
            }
            store(sums.data() + (c + r * m_columnCount) * 3, normalised({s[0], s[1], s[2]}));
        }
    }
    for (uint64_t i = 0; i < m_columnCount * m_rowCount; ++i)
        std::memcpy(m_vertices.get() + i * m_stride + 3, sums.data() + i * 3, 3 * sizeof(float));
}

// Makes an owned array that can be moved into a model, which a vector's storage cannot. At least
// one element is allocated, but the stored count stays 0 for a band without triangles.
void GrafonSurfaceModel::copyIndices()
{
    m_indexCopyCount = m_triangleIndices.size();
    m_indexCopy = std::make_unique<uint32_t[]>(std::max<uint64_t>(m_indexCopyCount, 1));
    std::copy(m_triangleIndices.begin(), m_triangleIndices.end(), m_indexCopy.get());
}

NSmartPtr<GrafonSurfaceStructValue> GrafonSurfaceStructValue::structValue() { return NNew<GrafonSurfaceStructValue>(); }

// ------------------------------------------------------------ drawer

uint64_t GrafonSurfaceDrawer::vertexBudget()
{
    // Counted in nodes at the wider colour stride even for series with a scale, so that one band
    // layout fits every series. A limit of 400000 floats would give 400000 / 20 / 10 = 2000 nodes,
    // or 20 rows per band at 100 columns.
    return GrafonModel::floatLimit() / GrafonSurfaceModel::kColorStride / 10;
}

uint64_t GrafonSurfaceDrawer::cellCount(const GrafonValueAxis* axis)
{
    // A missing axis or a count that is not positive becomes 0, which callers treat as a grid too
    // small to draw and which keeps a negative count from turning into a huge unsigned one.
    return axis && axis->m_cellCount > 0 ? uint64_t(axis->m_cellCount) : 0;
}

void GrafonSurfaceDrawer::noteGridTooSmall(NArray* series, const char* kind, const char* across)
{
    const std::string needs = std::string("points at two places or more along X and along ") + across;
    for (uint64_t i = 0, n = series ? series->count() : 0; i < n; ++i) {
        GrafonSeries* one = NQueryClass<GrafonSeries>(series->objectAtIndexNR(i));
        // Hidden or empty series are left out: a finer grid would not make them show.
        if (one && one->visible() && one->points() && one->points()->count() > 0)
            one->noteUnseen(kind, needs.c_str());
    }
}

// Used while writing a cache: creates the slots up to the index, so the parent may be empty but
// not null.
NMutableArray* GrafonSurfaceDrawer::cacheChild(NMutableArray* parent, uint64_t index)
{
    while (parent->count() <= index)
        parent->addObject(NMutableArray::mutableArray());
    return NQueryClass<NMutableArray>(parent->objectAtIndexNR(index));
}

// The reading counterpart, which creates nothing. It accepts a null parent and returns null for a
// missing slot or an object of another class, so calls can be nested without checks in between.
NMutableArray* GrafonSurfaceDrawer::existingCacheChild(NArray* parent, uint64_t index)
{
    return parent && index < parent->count() ? NQueryClass<NMutableArray>(parent->objectAtIndexNR(index)) : nullptr;
}

std::vector<std::pair<uint64_t, uint64_t>> GrafonSurfaceDrawer::bandRows(uint64_t rows, uint64_t rowsPerBand)
{
    // With one row per band the step of count - 1 would be 0 and the loop would not end.
    NAssert(rowsPerBand >= 2, "GrafonSurfaceDrawer: a band must hold two rows");
    std::vector<std::pair<uint64_t, uint64_t>> bands;
    uint64_t start = 0;
    while (start < rows) {
        const uint64_t count = std::min(rowsPerBand, rows - start);
        bands.emplace_back(start, count);
        // The next band repeats this one's last row.
        start += start + count == rows ? count : count - 1;
    }
    return bands;
}

void GrafonSurfaceDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // Stored even when null, so the drawer lets go of a former manager; the border defaults need a
    // manager to carry the transaction.
    setRenderManager(renderManager);
    if (!renderManager)
        return;
    renderManager->addToTransaction(this, NNumber::numberWithInt(4), GrafonSolidDrawerBorderPrimitivePropKey);
    NGLShaderRepo* repository = renderManager->shaderRepo();
    renderManager->addToTransaction(this, repository ? repository->effectForKey(kBorderEffectKey) : nullptr,
                                    GrafonSolidDrawerBorderEffectPropKey);
}

void GrafonSurfaceDrawer::render(NGLRenderInfo* info)
{
    NGLRenderManager* manager = renderManager();
    NGLStateManager* state = manager ? manager->stateManager() : nullptr;
    if (!state) {
        GrafonSolidDrawer::render(info);
        return;
    }
    if (groupFlag() == 1) {
        // Translucent: back faces first, then front faces, then the grid.
        renderModel(info);
        state->setFrontFaceCCW(false);
        renderModel(info);
        // The winding belongs to the shared state manager and must be back in place before the
        // grid and whatever is drawn next.
        state->setFrontFaceCCW(true);
        renderBorder(info, polygonOffset());
        return;
    }
    // An opaque sheet can be seen from either side, so one pass draws both with culling off.
    // Culling is then switched on outright; the earlier setting is not read back.
    state->setCullFace(false);
    GrafonSolidDrawer::render(info);
    state->setCullFace(true);
}

// Used by the early exits of updateFull. The border models and their thicknesses are properties of
// their own and are cleared along with the fill.
void GrafonSurfaceDrawer::postNothing()
{
    setModels(nullptr);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderThicknessesPropKey);
    }
}

// Finds the start of a node's morph and, if a cache is given, records its end for the next update.
// A node without a valid previous entry starts at height 0 under its new place and keeps its
// colours, so it rises without fading.
void GrafonSurfaceDrawer::updateCachedStruct(NMutableArray* cache, uint64_t seriesIndex, uint64_t cellX, uint64_t cellZ,
                                             GrafonVector& oldPosition, const GrafonVector& newPosition,
                                             GrafonVector& oldColor, const GrafonVector& newColor,
                                             GrafonVector& oldBorderColor, const GrafonVector& newBorderColor) const
{
    // The previous cache may hold what the streaming path keeps there: only
    // entries of this drawer's own class are read.
    NMutableArray* previousCells = existingCacheChild(existingCacheChild(previousCache(), seriesIndex), cellX);
    GrafonSurfaceStructValue* previous = previousCells && cellZ < previousCells->count()
        ? NQueryClass<GrafonSurfaceStructValue>(previousCells->objectAtIndexNR(cellZ))
        : nullptr;
    if (previous && previous->valid) {
        oldPosition = previous->position;
        oldColor = previous->color;
        // The border colour is judged apart from the entry: one that was not set last time would
        // otherwise make the lines fade in from a meaningless colour.
        oldBorderColor = previous->borderColor.cached ? previous->borderColor : newBorderColor;
    } else {
        oldPosition = GrafonVector(newPosition.x, 0, newPosition.z, 0);
        oldColor = newColor;
        oldBorderColor = newBorderColor;
    }
    if (!cache)
        return;
    NMutableArray* cells = cacheChild(cacheChild(cache, seriesIndex), cellX);
    // Padding entries for rows not reached yet keep valid at 0, which is how the next update tells
    // them from real ones.
    while (cells->count() <= cellZ)
        cells->addObject(GrafonSurfaceStructValue::structValue());
    GrafonSurfaceStructValue* entry = NQueryClass<GrafonSurfaceStructValue>(cells->objectAtIndexNR(cellZ));
    entry->position = newPosition;
    entry->color = newColor;
    entry->borderColor = newBorderColor;
    entry->valid = 1;
}

void GrafonSurfaceDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    updateFull();
}

// Rebuilds everything the drawer shows. It opens no update scope of its own; updateData does that
// before calling it.
void GrafonSurfaceDrawer::updateFull()
{
    GrafonSolidDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        postNothing();
        return;
    }
    const uint64_t timeIndex = timeIndexOf(grafon);
    NSmartPtr<GrafonSurfaceSeriesSettings> settings = grafon->seriesSettings<GrafonSurfaceSeriesSettings>();
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    GrafonValueAxis* xAxis = system->valueAxisForKind(0);
    GrafonValueAxis* zAxis = system->valueAxisForKind(4);
    const uint64_t columns = cellCount(xAxis);
    const uint64_t gridRows = cellCount(zAxis);
    const uint64_t budget = vertexBudget();
    // Guards against dividing by zero columns. A grid with more columns than half the budget
    // leaves fewer than two rows per band and is not drawn.
    const uint64_t rowsPerBand = columns > 0 ? budget / columns : 0;
    if (columns < 2 || gridRows < 2)
        noteGridTooSmall(series(), "surface series", "Z");
    // Bands of one row could never reach the end of the grid.
    if (columns < 2 || gridRows < 2 || rowsPerBand < 2) {
        postNothing();
        return;
    }
    // Reversing one axis mirrors the grid and turns the face normals over, so they are multiplied
    // by -1. Reversing both cancels out: -1 x -1 = 1.
    float sign = 1.0f;
    if (xAxis->m_isFlipped)
        sign = -sign;
    if (zAxis->m_isFlipped)
        sign = -sign;
    const bool lit = grafon->shadingModel() != 0;
    const int32_t colorKey = lit ? kSurfaceEffectKey : kArea2DEffectKey;
    const int32_t scaleKey = lit ? kSurfaceScaleEffectKey : kArea2DScaleEffectKey;
    const std::vector<std::pair<uint64_t, uint64_t>> bandLayout = bandRows(gridRows, rowsPerBand);
    NGLRenderManager* manager = renderManager();
    void* bitmapContext =
        manager && manager->stateManager() ? static_cast<void*>(manager->stateManager()->context()) : nullptr;
    GrafonDataProcessor* processor = grafon->dataProcessor();
    const double valueMin = processor ? processor->valueMin() : 0;
    const double valueMax = processor ? processor->valueMax() : 0;

    NSmartPtr<NMutableArray> cache = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> borderModels = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> thicknesses = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> probes = NMutableArray::mutableArray();
    const float probeSize = system->valueAxisForKind(0)->probeCubeSize();
    GrafonProbeBatcher batcher(manager, kProbeModelKey, NVector(probeSize, probeSize, probeSize, 1), probes);

    // The index s also counts series that are skipped below, so hiding one does not shift the
    // cache slots of those after it.
    for (uint64_t s = 0; s < series()->count(); ++s) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(s));
        NMutableArray* points = one && one->visible() ? one->points() : nullptr;
        if (!points || points->count() == 0)
            continue;
        int radius = 0;
        NTRawArray<float> kernel;
        if (GrafonDataSmoother* smoother = one->dataSmoother())
            radius = std::max(0, smoother->normalSmoothingRadius());
        if (radius > 0)
            NGeometry::calcGaussianKernel(radius, false, kernel);
        NWBrushScale* scale = one->scale();
        const NGLModelSettings layout = surfaceLayout(scale != nullptr);
        const uint64_t stride = layout.vertexComponents;
        GrafonSurfaceSeries* surface = NQueryClass<GrafonSurfaceSeries>(one);
        // A series of another class has no such setting and is coloured by its Y values.
        const bool byY = surface ? surface->m_useBrushScaleForYValues : true;
        const float thickness = one->borderThickness();
        const bool border = thickness > 0;

        std::vector<NSmartPtr<GrafonSurfaceModel>> bands;
        for (const auto& [first, rows] : bandLayout)
            bands.push_back(GrafonSurfaceModel::surfaceModel(columns, rows, first, stride, sign, border));

        GrafonValueAxis* px = system->valueAxisForKind(one->hostsOnSX ? 1 : 0);
        GrafonValueAxis* py = system->valueAxisForKind(one->hostsOnSY ? 3 : 2);
        GrafonValueAxis* pz = system->valueAxisForKind(one->hostsOnSZ ? 5 : 4);
        // The range the scale spans: the Y axis', or the data's values.
        double scaleMin = valueMin, scaleMax = valueMax;
        // May replace the data range set above. The bitmap and the heights of the points both use
        // the resulting pair, so it must be settled before either.
        if (byY)
            GrafonColorGetter::scaleRangeOfAxis(py, scaleMin, scaleMax);
        // One bitmap serves every band of the series.
        const NSmartPtr<NBitmap> scaleBitmap =
            scale ? GrafonColorGetter::bitmapForScaleInternal(scale, scaleMin, scaleMax, bitmapContext) : nullptr;

        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            if (!state)
                continue;
            const int64_t cellX = px->resolveCell(state->x());
            const int64_t cellZ = pz->resolveCell(state->z());
            // A cell outside the grid would land in a neighbouring row or
            // past the band.
            if (cellX < 0 || uint64_t(cellX) >= columns || cellZ < 0 || uint64_t(cellZ) >= gridRows)
                continue;
            const GrafonVector position(float(px->resolveCoordinate(state->x())),
                                        float(py->resolveCoordinate(state->y())),
                                        float(pz->resolveCoordinate(state->z())), 1, true);
            GrafonVector color(0, 0, 0, 0);
            if (scale) {
                // The height travels in the colour's first component, so the cache and the morph
                // need no separate path for scaled series.
                const float height =
                    GrafonColorGetter::scaleHeight(byY ? state->y() : state->value(), scaleMin, scaleMax);
                color = GrafonVector(height, 0, 0, 0, true);
            } else if (!GrafonColorGetter::getColorFromBrush(state->brush(), 0, color)
                       && !GrafonColorGetter::getColorFromBrush(one->brush(), 0, color)) {
                // A point without any brush or scale is transparent.
                one->noteUnseen("surface series", "a brush or a brush scale");
            }
            GrafonVector borderColor;
            if (!GrafonColorGetter::getColorFromBrush(state->borderBrush(), 0, borderColor))
                GrafonColorGetter::getColorFromBrush(one->borderBrush(), 0, borderColor);

            GrafonVector oldPosition, oldColor, oldBorderColor;
            // Called once per point, before the band loop, so a node on a shared row gets the same
            // start in both bands. When two points fall into one cell, the later one wins in the
            // cache and in the buffers.
            updateCachedStruct(cache, s, uint64_t(cellX), uint64_t(cellZ), oldPosition, position, oldColor, color,
                               oldBorderColor, borderColor);

            if (point->isControlPoint())
                anchorPoint(point, NVector(oldPosition.x, oldPosition.y, oldPosition.z, 1),
                            NVector(position.x, position.y, position.z, 1));
            // Also outside the band loop: a point on a shared row must not get two probes.
            if (pointSelectionEnabled(one) && state->has(2) && manager)
                batcher.add(point, position.x, position.y, position.z);

            for (NSmartPtr<GrafonSurfaceModel>& band : bands) {
                // A shared row passes this test for two bands and is written into both, at the
                // last row of one and row 0 of the next.
                if (uint64_t(cellZ) < band->m_firstRow || uint64_t(cellZ) >= band->m_firstRow + band->m_rowCount)
                    continue;
                const uint64_t row = uint64_t(cellZ) - band->m_firstRow;
                float* v = band->node(uint64_t(cellX), row);
                v[0] = position.x;
                v[1] = position.y;
                v[2] = position.z;
                // Until generateIndex runs, (0, 2, 0) marks the node as occupied. Both normals
                // need it: the first is tested for occupancy, and both are cleared by the first
                // face.
                v[3] = 0, v[4] = kPlacedMarker, v[5] = 0;
                v[6] = 0, v[7] = kPlacedMarker, v[8] = 0;
                v[9] = oldPosition.x;
                v[10] = oldPosition.y;
                v[11] = oldPosition.z;
                v[12] = color.x;
                if (scale) {
                    v[13] = oldColor.x;
                } else {
                    v[13] = color.y, v[14] = color.z, v[15] = color.w;
                    v[16] = oldColor.x, v[17] = oldColor.y, v[18] = oldColor.z, v[19] = oldColor.w;
                }
                if (band->m_hasBorder) {
                    float* b = band->m_borderVertices.get() + (uint64_t(cellX) + row * columns) * 15;
                    b[0] = position.x, b[1] = position.y, b[2] = position.z, b[3] = 0;
                    b[4] = oldPosition.x, b[5] = oldPosition.y, b[6] = oldPosition.z;
                    b[7] = borderColor.x, b[8] = borderColor.y, b[9] = borderColor.z, b[10] = borderColor.w;
                    b[11] = oldBorderColor.x, b[12] = oldBorderColor.y, b[13] = oldBorderColor.z,
                    b[14] = oldBorderColor.w;
                }
            }
        }

        for (NSmartPtr<GrafonSurfaceModel>& band : bands) {
            if (settings->fillGaps) {
                for (uint64_t c = 0; c < columns; ++c) {
                    for (uint64_t j = 0; j < band->m_rowCount; ++j) {
                        // Empty nodes measure 0 and placed ones 4, so the threshold lies well
                        // between them.
                        if (!(band->normalLength2(c, j) < 0.1f))
                            continue;
                        // An empty node has no point to take its place from, so the coordinate is
                        // rebuilt from the cell number: with a step of 0.5 and a minimum of -1,
                        // column 3 stands for the value 0.5.
                        const float x = float(xAxis->resolveCoordinate(
                            double(float(c) * float(xAxis->m_cellStep) + float(xAxis->m_cellMin))));
                        const float z = float(zAxis->resolveCoordinate(
                            double(float(band->m_firstRow + j) * float(zAxis->m_cellStep) + float(zAxis->m_cellMin))));
                        band->processAverageValue(c, j, int64_t(settings->maxGapRadius));
                        float* v = band->node(c, j);
                        // New and old X and Z are set alike, so a filled node moves only in height
                        // during the morph. This also happens when no neighbours were found; the
                        // node then stays empty and no triangle uses it.
                        v[0] = v[9] = x;
                        v[2] = v[11] = z;
                    }
                }
                for (uint64_t c = 0; c < columns; ++c)
                    for (uint64_t j = 0; j < band->m_rowCount; ++j) {
                        float* v = band->node(c, j);
                        // Nodes filled in the pass above have an empty normal but a marked old
                        // normal. Promoting them only now makes them count for the triangles
                        // without having influenced each other.
                        if (band->normalLength2(c, j) < 0.1f && v[7] > 1.5f)
                            v[4] = kPlacedMarker;
                    }
            }
            // The order matters: generateIndex needs the occupancy markers and produces the
            // normals, and gaussNormals then overwrites those normals, after which empty nodes can
            // no longer be told apart.
            band->generateIndex();
            band->copyIndices();
            band->gaussNormals(radius > 0 ? kernel.items() : nullptr, radius);
        }

        // Seams: the shared row gets the sum of both bands' normals.
        for (uint64_t b = 0; b + 1 < bands.size(); ++b) {
            GrafonSurfaceModel* upper = bands[b];
            GrafonSurfaceModel* lower = bands[b + 1];
            for (uint64_t c = 0; c < columns; ++c) {
                float* a = upper->node(c, upper->m_rowCount - 1);
                float* d = lower->node(c, 0);
                // A band sees only the faces on its own side of the shared row, so the two copies
                // differ and would show as a crease in the lighting. Floats 3 to 8 cover the
                // normal and the old normal; both copies receive the same sum.
                if (length2(a + 3) > 0 && length2(d + 3) > 0)
                    for (int k = 3; k < 9; ++k)
                        a[k] = d[k] = a[k] + d[k];
            }
        }

        for (NSmartPtr<GrafonSurfaceModel>& band : bands) {
            const uint64_t floats = band->m_rowCount * columns * stride;
            // The vertices and indices are moved out here, so this loop has to come after the
            // seams: node() has no buffer to point into afterwards. A band without triangles
            // passes null and a count of 0 but still gets its model.
            NSmartPtr<GrafonModel> model =
                GrafonModel::modelSettingVI(layout, std::move(band->m_vertices), uint32_t(floats),
                                            band->m_indexCopyCount ? std::move(band->m_indexCopy) : nullptr,
                                            uint32_t(band->m_indexCopyCount), scale ? scaleKey : colorKey);
            model->setBitmap(scaleBitmap);
            models->addObject(model);
            if (band->m_hasBorder) {
                // One thickness per border model, added together so that the two arrays stay in
                // step by index.
                thicknesses->addObject(NNumber::numberWithFloat(thickness));
                borderModels->addObject(NGLModel::linesModel(
                    borderLayout(), band->m_borderVertices.get(), uint32_t(band->m_rowCount * columns * 15),
                    band->m_borderIndices.data(), uint32_t(band->m_borderIndices.size())));
            }
        }
    }

    // Stored only after the last series, because updateCachedStruct reads the previous cache
    // throughout the loop.
    setPreviousCache(cache);
    setModels(models);
    if (manager) {
        manager->addToTransaction(this, borderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
    }
    // Must come before the count is read, so that probes still held in the batcher reach the
    // array.
    batcher.finish();
    if (probes->count() > 0)
        addSubObjectsFromArray(probes);
}
