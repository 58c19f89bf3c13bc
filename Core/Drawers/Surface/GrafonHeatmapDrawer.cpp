/*
 * Turns the points of one series into a flat grid of coloured triangles, cut into bands where a
 * single vertex buffer would be too small. updateData builds zero-filled bands with a complete
 * index list, then writes the points into them and flags the vertices it reached. Only after that
 * can keepTrianglesOf thin the index list, since a triangle can be judged only once the last point
 * is placed. updateCachedStruct reads the cache of the last update while filling a new one, and
 * the new one takes its place at the end, so an update does not morph from its own values.
 */
#include "GrafonHeatmapDrawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColorGetter.h"
#include "GrafonDataProcessor.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "GrafonSurfaceDrawer.h"
#include "GrafonSurfaceSeries.h"
#include "GrafonValueAxis.h"
#include "NBitmap.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NNumber.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonHeatmapModel);
N_DEFINE_CLASSNAME(GrafonHeatmapStructValue);
N_DEFINE_CLASSNAME(GrafonHeatmapDrawer);

namespace {

constexpr int32_t kHeatmapEffectKey = 31;
constexpr int32_t kHeatmapScaleEffectKey = 32;

// The sizes add up to the stride: 3 + 3 + 2 = 8 floats with a scale, 3 + 3 + 4 + 4 = 14 without.
// The global coordinate slot carries the old position, so updateData has to write its floats in
// this same order.
NGLModelSettings heatmapLayout(bool scale)
{
    NGLModelSettings settings;
    settings.vertexComponents = uint32_t(scale ? GrafonHeatmapModel::kScaleStride : GrafonHeatmapModel::kColorStride);
    settings.vertexSize = 3;
    settings.globalCoordSize = 3;
    settings.diffuseSize = scale ? 2 : 4;
    settings.specularSize = scale ? 0 : 4;
    return settings;
}

} // namespace

// Both counts must be at least 1, because the index count subtracts 1 from unsigned numbers.
// updateData passes two or more of each: it checks the columns, and bandRows ends on a band of at
// least two rows.
NSmartPtr<GrafonHeatmapModel> GrafonHeatmapModel::heatmapModel(uint64_t columns, uint64_t rows, uint64_t firstRow,
                                                               const NGLModelSettings& layout, NWBrushScale* scale,
                                                               NBitmap* scaleBitmap)
{
    NSmartPtr<GrafonHeatmapModel> model = NNew<GrafonHeatmapModel>(layout);
    model->m_columnCount = columns;
    model->m_rowCount = rows;
    model->m_firstRow = firstRow;
    if (scale) {
        model->setPreferredEffectKey(kHeatmapScaleEffectKey);
        model->setBitmap(scaleBitmap);
    } else {
        model->setPreferredEffectKey(kHeatmapEffectKey);
    }
    const uint64_t floats = columns * rows * layout.vertexComponents;
    model->setVertices(std::make_unique<float[]>(floats), uint32_t(floats), false);
    const uint64_t indexCount = (columns - 1) * (rows - 1) * 6;
    std::unique_ptr<uint32_t[]> indices = std::make_unique<uint32_t[]>(indexCount);
    uint64_t k = 0;
    for (uint64_t j = 0; j + 1 < columns; ++j) {
        for (uint64_t r = 0; r + 1 < rows; ++r) {
            const uint32_t v = uint32_t(j * rows + r), n = uint32_t(rows);
            // Two triangles per grid square, sharing the diagonal from v to v + n + 1. With 2
            // rows, the square at column 0 and row 0 has v = 0 and n = 2, giving 0, 2, 3 and 0, 3,
            // 1.
            for (uint32_t index : {v, v + n, v + n + 1, v, v + n + 1, v + 1})
                indices[k++] = index;
        }
    }
    model->setIndices(std::move(indices), uint32_t(indexCount));
    return model;
}

// Compacts the index list in its original order; the vertices stay where they are, so no index has
// to be renumbered. One missing corner drops the triangle, which means a square with one empty
// cell can still show its other half.
void GrafonHeatmapModel::keepTrianglesOf(const uint8_t* present)
{
    const uint32_t* all = indices();
    std::unique_ptr<uint32_t[]> kept = std::make_unique<uint32_t[]>(std::max<uint32_t>(indexCount(), 1));
    uint32_t count = 0;
    for (uint32_t t = 0; t + 2 < indexCount(); t += 3) {
        if (!present[all[t]] || !present[all[t + 1]] || !present[all[t + 2]])
            continue;
        kept[count++] = all[t];
        kept[count++] = all[t + 1];
        kept[count++] = all[t + 2];
    }
    // The old list is read up to the end of the loop, so the new one is installed only here, and
    // not at all when no triangle was dropped.
    if (count != indexCount())
        setIndices(std::move(kept), count);
}

NSmartPtr<GrafonHeatmapStructValue> GrafonHeatmapStructValue::structValue() { return NNew<GrafonHeatmapStructValue>(); }

// Fills in where a cell's morph starts and, when a cache is given, records where it ends for the
// next update. Two points in one cell get the same start, and the later one overwrites the
// recorded end.
void GrafonHeatmapDrawer::updateCachedStruct(NMutableArray* cache, uint64_t seriesIndex, uint64_t cellX, uint64_t cellY,
                                             GrafonVector& oldPosition, const GrafonVector& newPosition,
                                             GrafonVector& oldColor, const GrafonVector& newColor) const
{
    NMutableArray* previousCells = GrafonSurfaceDrawer::existingCacheChild(
        GrafonSurfaceDrawer::existingCacheChild(previousCache(), seriesIndex), cellX);
    GrafonHeatmapStructValue* previous = previousCells && cellY < previousCells->count()
        ? NQueryClass<GrafonHeatmapStructValue>(previousCells->objectAtIndexNR(cellY))
        : nullptr;
    // An entry may exist merely as padding for a higher row; its valid flag is then still 0 and it
    // must not serve as a start.
    if (previous && previous->valid) {
        oldPosition = previous->position;
        oldColor = previous->color;
    } else {
        oldPosition = GrafonVector(newPosition.x, newPosition.y, 0, 0);
        oldColor = newColor;
    }
    if (!cache)
        return;
    NMutableArray* cells = GrafonSurfaceDrawer::cacheChild(GrafonSurfaceDrawer::cacheChild(cache, seriesIndex), cellX);
    // Rows can arrive in any order, so the array is padded up to this one. Reaching row 3 first
    // creates rows 0 to 3, and only row 3 is marked valid below.
    while (cells->count() <= cellY)
        cells->addObject(GrafonHeatmapStructValue::structValue());
    GrafonHeatmapStructValue* entry = NQueryClass<GrafonHeatmapStructValue>(cells->objectAtIndexNR(cellY));
    entry->position = newPosition;
    entry->color = newColor;
    entry->valid = 1;
}

void GrafonHeatmapDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    GrafonSolidDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        setModels(nullptr);
        return;
    }
    const float time = grafon->timeIndex();
    // Converting a negative float to an unsigned integer is undefined, so times up to zero use
    // state 0. Fractions are cut: 2.7 reads state 2.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    const bool streaming = grafon->streamingMode();
    GrafonHeatmapSeries* first = NQueryClass<GrafonHeatmapSeries>(series()->objectAtIndexNR(0));
    if (!first) {
        setModels(nullptr);
        return;
    }
    // A hidden series is treated like an empty one: the grid size stays 0 and the exit below
    // clears the models.
    NMutableArray* points = first->visible() ? first->points() : nullptr;
    NWBrushScale* scale = first->scale();
    const NGLModelSettings layout = heatmapLayout(scale != nullptr);
    const uint64_t stride = layout.vertexComponents;
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    GrafonValueAxis* px = system->valueAxisForKind(first->hostsOnSX ? 1 : 0);
    GrafonValueAxis* py = system->valueAxisForKind(first->hostsOnSY ? 3 : 2);
    const bool drawn = points && points->count() > 0;
    // Without a brush scale the cells carry no colour.
    if (drawn && !scale)
        first->noteUnseen("heat map series", "a brush scale");
    const uint64_t columns = drawn ? GrafonSurfaceDrawer::cellCount(system->valueAxisForKind(0)) : 0;
    const uint64_t rows = drawn ? GrafonSurfaceDrawer::cellCount(system->valueAxisForKind(2)) : 0;
    // The column test avoids a division by zero. As an example, a limit of 8000 floats with a
    // stride of 8 and 10 columns allows 100 rows per band.
    const uint64_t rowsPerBand = columns > 0 ? GrafonModel::floatLimit() / stride / columns : 0;
    // A grid of a single column or row has no cell to draw.
    if (drawn && (columns < 2 || rows < 2))
        first->noteUnseen("heat map series", "points at two places or more along X and along Y");
    if (columns < 2 || rows < 2 || rowsPerBand < 2) {
        setModels(nullptr);
        return;
    }
    NGLRenderManager* manager = renderManager();
    void* bitmapContext =
        manager && manager->stateManager() ? static_cast<void*>(manager->stateManager()->context()) : nullptr;
    GrafonDataProcessor* processor = grafon->dataProcessor();
    const double valueMin = processor ? processor->valueMin() : 0;
    const double valueMax = processor ? processor->valueMax() : 0;
    // One bitmap serves every band.
    const NSmartPtr<NBitmap> scaleBitmap =
        scale ? GrafonColorGetter::bitmapForScaleInternal(scale, valueMin, valueMax, bitmapContext) : nullptr;

    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    // Plain pointers for quick access; the models array holds the references and has to outlive
    // them.
    std::vector<GrafonHeatmapModel*> bands;
    std::vector<std::vector<uint8_t>> present;
    for (const auto& [start, count] : GrafonSurfaceDrawer::bandRows(rows, rowsPerBand)) {
        NSmartPtr<GrafonHeatmapModel> band =
            GrafonHeatmapModel::heatmapModel(columns, count, start, layout, scale, scaleBitmap);
        models->addObject(band);
        bands.push_back(band);
        present.emplace_back(columns * count, 0);
    }

    NSmartPtr<NMutableArray> cache = streaming ? nullptr : NMutableArray::mutableArray();
    for (uint64_t p = 0; p < points->count(); ++p) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
        GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
        if (!state)
            continue;
        const int64_t cellX = px->resolveCell(state->x());
        const int64_t cellY = py->resolveCell(state->y());
        // A cell outside the grid would land in a neighbouring column.
        if (cellX < 0 || uint64_t(cellX) >= columns || cellY < 0 || uint64_t(cellY) >= rows)
            continue;
        const GrafonVector position(float(px->resolveCoordinate(state->x())), float(py->resolveCoordinate(state->y())),
                                    0, 1, true);
        GrafonVector color(0, 0, 0, 0);
        // The height must use the same value range as the bitmap above, or the cells would pick
        // colours from the wrong place on the scale.
        if (scale)
            color.x = GrafonColorGetter::scaleHeight(state->value(), valueMin, valueMax);
        GrafonVector oldPosition, oldColor;
        if (streaming)
            oldPosition = oldColor = GrafonVector();
        else
            updateCachedStruct(cache, 0, uint64_t(cellX), uint64_t(cellY), oldPosition, position, oldColor, color);
        for (uint64_t b = 0; b < bands.size(); ++b) {
            GrafonHeatmapModel* band = bands[b];
            // There is no break after a match, because a row shared by two bands must be written
            // into both. With bands of rows 0 to 3 and 3 to 5, row 3 is the last row of one and
            // the first of the other.
            if (uint64_t(cellY) < band->m_firstRow || uint64_t(cellY) >= band->m_firstRow + band->m_rowCount)
                continue;
            // Column-major within the band, matching the indices. In a band of 3 rows starting at
            // row 3, cell (2, 4) is vertex 2 x 3 + 1 = 7.
            const uint64_t vertex = uint64_t(cellX) * band->m_rowCount + (uint64_t(cellY) - band->m_firstRow);
            float* v = band->mutableVertices() + vertex * stride;
            v[0] = position.x, v[1] = position.y, v[2] = 0;
            v[3] = oldPosition.x, v[4] = oldPosition.y, v[5] = oldPosition.z;
            v[6] = color.x;
            if (scale) {
                v[7] = oldColor.x;
            } else {
                v[7] = color.y, v[8] = color.z, v[9] = color.w;
                v[10] = oldColor.x, v[11] = oldColor.y, v[12] = oldColor.z, v[13] = oldColor.w;
            }
            present[b][vertex] = 1;
        }
    }
    for (uint64_t b = 0; b < bands.size(); ++b)
        bands[b]->keepTrianglesOf(present[b].data());

    setModels(models);
    // An index equal to the model count leaves no model in the rudiment range: cells that vanished
    // are simply not drawn.
    setModelRudimentIndex(int64_t(models->count()));
    // Replaced only after the last point has read the old cache. In streaming mode this stores
    // null, so the first update after streaming finds no previous cells.
    setPreviousCache(cache);
}
