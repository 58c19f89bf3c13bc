/*
 * Draws surface series while the chart streams, by overwriting nodes of meshes kept between
 * updates instead of rebuilding them; outside streaming, updates go to updateFull. The previous
 * cache holds one array of bands per series, and each point is written into the band node of its X
 * and Z cells. Once a series' points are in, the normals of its bands are recomputed from the
 * positions, and a new model per band is posted. The bands are reused only while the grid size,
 * the column count and the vertex layout stay the same. The kept counts and the cache therefore
 * have to change together.
 */
#include "GrafonSurfaceDrawerLite.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColorGetter.h"
#include "GrafonDataProcessor.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "GrafonSurfaceSeries.h"
#include "GrafonValueAxis.h"
#include "NBitmap.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonSurfaceModelLite);
N_DEFINE_CLASSNAME(GrafonSurfaceDrawerLite);

namespace {

// The effect is chosen by the same test as the vertex layout, whether the series has a brush
// scale, since each effect reads vertices of one layout.
constexpr int32_t kLiteEffectKey = 36;
constexpr int32_t kLiteScaleEffectKey = 37;

// Position takes floats 0 to 2, normal 3 to 5, and the diffuse part starts at 6: four colour
// floats, or one scale height. updateLite writes by these fixed offsets, so a change here must be
// made there too.
NGLModelSettings liteLayout(bool scale)
{
    NGLModelSettings settings;
    settings.vertexComponents =
        uint32_t(scale ? GrafonSurfaceModelLite::kScaleStride : GrafonSurfaceModelLite::kColorStride);
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.diffuseSize = scale ? 1 : 4;
    return settings;
}

// The single state of a point, else its first: streaming reads no time index.
GrafonPointState* liteState(GrafonPoint* point)
{
    if (!point)
        return nullptr;
    GrafonPointState* single = point->state(UINT64_MAX);
    return single ? single : point->state(0);
}

struct LiteVec {
    float x, y, z;
};

LiteVec liteSub(const float* a, const float* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
LiteVec liteCross(LiteVec a, LiteVec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The kept bands of a series, when they fit the grid and the layout.
bool bandsFit(NMutableArray* bands, uint64_t columns, uint64_t stride)
{
    // An empty list counts as not fitting, so a series seen for the first time gets its bands
    // built.
    if (!bands || bands->count() == 0)
        return false;
    for (uint64_t i = 0; i < bands->count(); ++i) {
        GrafonSurfaceModelLite* band = NQueryClass<GrafonSurfaceModelLite>(bands->objectAtIndexNR(i));
        // The stride tells the two layouts apart: giving a series a brush scale, or taking it
        // away, forces new bands.
        if (!band || band->m_stride != stride || band->m_columnCount != columns)
            return false;
    }
    return true;
}

} // namespace

// Builds a band with zeroed vertices and its complete index list. The indices depend on the grid
// size alone, so later updates touch only the vertices. A band of 3 x 3 nodes has 2 * 2 squares
// and so 24 indices.
NSmartPtr<GrafonSurfaceModelLite> GrafonSurfaceModelLite::surfaceModel(uint64_t columns, uint64_t rows,
                                                                       const NGLModelSettings& settings)
{
    NSmartPtr<GrafonSurfaceModelLite> band = NNew<GrafonSurfaceModelLite>(settings);
    band->m_columnCount = columns;
    band->m_rowCount = rows;
    band->m_stride = settings.vertexComponents;
    const uint64_t floats = columns * rows * band->m_stride;
    band->setVertices(std::make_unique<float[]>(floats), uint32_t(floats), false);
    const uint64_t indexCount = columns > 1 && rows > 1 ? (columns - 1) * (rows - 1) * 6 : 0;
    // At least one element is allocated even when there is no square; the count passed on is still
    // 0.
    std::unique_ptr<uint32_t[]> indices = std::make_unique<uint32_t[]>(std::max<uint64_t>(indexCount, 1));
    uint64_t k = 0;
    for (uint64_t c = 0; columns > 1 && c + 1 < columns; ++c) {
        for (uint64_t r = 0; r + 1 < rows; ++r) {
            const uint32_t v = uint32_t(c + r * columns);
            const uint32_t n = uint32_t(columns);
            // Two triangles that share the diagonal from v to v + n + 1. With 3 columns, the
            // square at v = 0 gives 0, 3, 4 and 0, 1, 4.
            for (uint32_t index : {v, v + n, v + n + 1, v, v + 1, v + n + 1})
                indices[k++] = index;
        }
    }
    band->setIndices(std::move(indices), uint32_t(indexCount));
    return band;
}

// Averages the face normals around a node and stores the unit result. It reads positions only and
// writes the normal only, so nodes can be visited in any order, but all positions must be in place
// first. Neighbours outside the band count as missing, so a node on the band's edge uses just the
// faces inside it.
void GrafonSurfaceModelLite::setNormal(int64_t column, int64_t row)
{
    const int64_t columns = int64_t(m_columnCount), rows = int64_t(m_rowCount);
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        return;
    auto neighbour = [&](int64_t c, int64_t r) -> const float* {
        return c >= 0 && r >= 0 && c < columns && r < rows ? node(uint64_t(c), uint64_t(r)) : nullptr;
    };
    float* p = node(uint64_t(column), uint64_t(row));
    // Around the node, in this order: up, up-right, right, down, down-left, left.
    const float* ring[6] = {neighbour(column, row - 1), neighbour(column + 1, row - 1), neighbour(column + 1, row),
                            neighbour(column, row + 1), neighbour(column - 1, row + 1), neighbour(column - 1, row)};
    LiteVec sum{0, 0, 0};
    int faces = 0;
    for (int i = 0; i < 6; ++i) {
        // The modulo closes the ring: at i = 5 the left neighbour is paired with the one above. In
        // the last column and last row that is the only complete pair.
        const float* a = ring[(i + 1) % 6];
        const float* b = ring[i];
        if (!a || !b)
            continue;
        // The later neighbour comes first in the product, so the normal points up when x and z
        // grow with the cells: with (1, 0, -1) and (0, 0, -1) the result is (0, 1, 0).
        const LiteVec n = liteCross(liteSub(a, p), liteSub(b, p));
        sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        ++faces;
    }
    if (faces == 0)
        return;
    sum = {sum.x / float(faces), sum.y / float(faces), sum.z / float(faces)};
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // A zero sum, as when the neighbours coincide with the node, is stored as it is; dividing by
    // its length would give NaN.
    if (length > 0)
        sum = {sum.x / length, sum.y / length, sum.z / length};
    p[3] = sum.x;
    p[4] = sum.y;
    p[5] = sum.z;
}

// The wider colour stride is used for both layouts, so the band cut does not depend on a series'
// brush. With a limit of 1000 floats and a stride of 10, the budget would be 100 vertices: 40
// columns get bands of 2 rows, while 51 columns get 1 row and are not drawn.
uint64_t GrafonSurfaceDrawerLite::liteVertexBudget()
{
    return GrafonModel::floatLimit() / GrafonSurfaceModelLite::kColorStride;
}

void GrafonSurfaceDrawerLite::updateData()
{
    Grafon* grafon = chart();
    // Streaming needs a chart, which is why updateLite uses the chart without a null check.
    const bool streaming = grafon && grafon->streamingMode();
    GrafonDrawerUpdateScope scope(this);
    if (streaming != m_streaming) {
        // The slot holds the other path's content.
        setPreviousCache(nullptr);
        m_keptColumnCount = m_keptRowCount = 0;
        m_streaming = streaming;
    }
    if (!streaming) {
        updateFull();
        return;
    }
    updateLite();
}

// Writes the current points over the kept bands. A node that no point reaches in this update keeps
// its earlier position and colour.
void GrafonSurfaceDrawerLite::updateLite()
{
    GrafonSolidDrawer::updateData();
    NGLRenderManager* manager = renderManager();
    // This path builds no borders, so both border properties are posted null once to clear earlier
    // ones. Zeroing the kept counts makes the grid count as changed below, because a drawable grid
    // has at least 2 columns and rows.
    if (m_stale) {
        m_keptColumnCount = m_keptRowCount = 0;
        if (manager) {
            manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderThicknessesPropKey);
        }
        m_stale = false;
    }
    Grafon* grafon = chart();
    if (series()->count() == 0) {
        setModels(nullptr);
        return;
    }
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    const uint64_t columns = cellCount(system->valueAxisForKind(0));
    const uint64_t rows = cellCount(system->valueAxisForKind(4));
    const uint64_t rowsPerBand = columns > 0 ? liteVertexBudget() / columns : 0;
    if (columns < 2 || rows < 2)
        GrafonSurfaceDrawer::noteGridTooSmall(series(), "surface series", "Z");
    // Bands of one row could never reach the end of the grid.
    if (columns < 2 || rows < 2 || rowsPerBand < 2) {
        setModels(nullptr);
        return;
    }
    const bool gridChanged = columns != m_keptColumnCount || rows != m_keptRowCount;
    void* bitmapContext =
        manager && manager->stateManager() ? static_cast<void*>(manager->stateManager()->context()) : nullptr;
    GrafonDataProcessor* processor = grafon->dataProcessor();
    const double valueMin = processor ? processor->valueMin() : 0;
    const double valueMax = processor ? processor->valueMax() : 0;

    // Held by a smart pointer because the bands inside are still in use when the cache is replaced
    // at the end.
    NSmartPtr<NMutableArray> kept = previousCache();
    NSmartPtr<NMutableArray> newKept = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    for (uint64_t s = 0; s < series()->count(); ++s) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(s));
        NMutableArray* points = one && one->visible() ? one->points() : nullptr;
        NMutableArray* previous =
            kept && s < kept->count() ? NQueryClass<NMutableArray>(kept->objectAtIndexNR(s)) : nullptr;
        NSmartPtr<NMutableArray> bands = previous ? NSmartPtr<NMutableArray>(previous) : NMutableArray::mutableArray();
        if (!points || points->count() == 0) {
            // Kept in place, so that every series finds its own bands by index.
            newKept->addObject(bands);
            continue;
        }
        NWBrushScale* scale = one->scale();
        const NGLModelSettings layout = liteLayout(scale != nullptr);
        const uint64_t stride = layout.vertexComponents;
        GrafonSurfaceSeries* surface = NQueryClass<GrafonSurfaceSeries>(one);
        const bool byY = surface ? surface->m_useBrushScaleForYValues : true;
        if (gridChanged || !bandsFit(bands, columns, stride)) {
            bands->removeAllObjects();
            for (const auto& [first, count] : bandRows(rows, rowsPerBand)) {
                NSmartPtr<GrafonSurfaceModelLite> band = GrafonSurfaceModelLite::surfaceModel(columns, count, layout);
                band->m_firstRow = first;
                bands->addObject(band);
            }
        }

        // The grid was sized from axis kinds 0 and 4, but a series may resolve its cells on kinds
        // 1 and 5. Cells beyond the grid are dropped by the range check below.
        GrafonValueAxis* px = system->valueAxisForKind(one->hostsOnSX ? 1 : 0);
        GrafonValueAxis* py = system->valueAxisForKind(one->hostsOnSY ? 3 : 2);
        GrafonValueAxis* pz = system->valueAxisForKind(one->hostsOnSZ ? 5 : 4);
        // The range the scale spans: the Y axis', or the data's values.
        double scaleMin = valueMin, scaleMax = valueMax;
        if (byY)
            GrafonColorGetter::scaleRangeOfAxis(py, scaleMin, scaleMax);
        // One bitmap serves every band of the series.
        const NSmartPtr<NBitmap> scaleBitmap =
            scale ? GrafonColorGetter::bitmapForScaleInternal(scale, scaleMin, scaleMax, bitmapContext) : nullptr;
        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
            GrafonPointState* state = liteState(point);
            if (!state)
                continue;
            const int64_t cellX = px->resolveCell(state->x());
            const int64_t cellZ = pz->resolveCell(state->z());
            if (cellX < 0 || uint64_t(cellX) >= columns || cellZ < 0 || uint64_t(cellZ) >= rows)
                continue;
            const float position[3] = {float(px->resolveCoordinate(state->x())),
                                       float(py->resolveCoordinate(state->y())),
                                       float(pz->resolveCoordinate(state->z()))};
            GrafonVector color(0, 0, 0, 0);
            if (scale) {
                // In the scale layout the colour's x carries the height on the scale. It uses the
                // same range as the bitmap above, so that the lookup matches.
                color.x = GrafonColorGetter::scaleHeight(byY ? state->y() : state->value(), scaleMin, scaleMax);
            } else if (!GrafonColorGetter::getColorFromBrush(state->brush(), 0, color)
                       && !GrafonColorGetter::getColorFromBrush(one->brush(), 0, color)) {
                // A point without any brush or scale is transparent.
                one->noteUnseen("surface series", "a brush or a brush scale");
            }
            if (point->testControlPoint())
                anchorPoint(point, NVector(0, 0, 0, 1), NVector(position[0], position[1], position[2], 1));
            // There is no break after a match, because a row shared by two bands must be written
            // to both. With bands of 3 rows starting at 0 and 2, cell row 2 is row 2 of the first
            // and row 0 of the second. When several points fall into one cell, the last one wins.
            for (uint64_t b = 0; b < bands->count(); ++b) {
                GrafonSurfaceModelLite* band = NQueryClass<GrafonSurfaceModelLite>(bands->objectAtIndexNR(b));
                if (uint64_t(cellZ) < band->m_firstRow || uint64_t(cellZ) >= band->m_firstRow + band->m_rowCount)
                    continue;
                float* v = band->node(uint64_t(cellX), uint64_t(cellZ) - band->m_firstRow);
                v[0] = position[0], v[1] = position[1], v[2] = position[2];
                // A placeholder: the setNormal pass below replaces it once every point of the
                // series is written.
                v[3] = 0, v[4] = 1, v[5] = 0;
                v[6] = color.x;
                if (!scale)
                    v[7] = color.y, v[8] = color.z, v[9] = color.w;
            }
        }

        for (uint64_t b = 0; b < bands->count(); ++b) {
            GrafonSurfaceModelLite* band = NQueryClass<GrafonSurfaceModelLite>(bands->objectAtIndexNR(b));
            for (uint64_t c = 0; c < band->m_columnCount; ++c)
                for (uint64_t r = 0; r < band->m_rowCount; ++r)
                    band->setNormal(int64_t(c), int64_t(r));
            // The band stays in the kept list for the next update; what is posted is a new model
            // made from its arrays.
            NSmartPtr<GrafonModel> model = GrafonModel::modelCopyingVI(
                band->settings(), band->vertices(), band->vertexFloatCount(), band->indices(), band->indexCount(),
                scale ? kLiteScaleEffectKey : kLiteEffectKey);
            model->setBitmap(scaleBitmap);
            models->addObject(model);
        }
        newKept->addObject(bands);
    }
    // The counts are stored along with the bands, as the next update compares them with its own
    // grid to decide on reuse. The early returns above skip both.
    setPreviousCache(newKept);
    m_keptColumnCount = columns;
    m_keptRowCount = rows;
    setModels(models);
}
