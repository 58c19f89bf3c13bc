/*
 * Turns the points of sequence series into flat 2D bars, quads that run along X from a point's
 * open to its close value in the row given by its y. updateData counts the drawable points,
 * registers picking colours, then takes the points in the same order through the vector storage
 * and addModel into buffers, which finishModel posts as models. In the storage, vector 0 is the
 * segment, vector 1 the colour and the extra value the half height. Old positions come from the
 * cache of the update before, and segments that vanished since are added last as rudiments. The
 * drawing itself is left to GrafonSeparatePointDrawer.
 */
#include "GrafonSequenceDrawer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColorGetter.h"
#include "GrafonExtendedPointDrawing.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonSequenceDrawer);

GrafonSequenceDrawer::GrafonSequenceDrawer() = default;

GrafonSequenceDrawer::~GrafonSequenceDrawer() { freeBuffers(); }

// Sets just the selection effect; the highlight effect is posted at the end of updateData, along
// with the models.
void GrafonSequenceDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setSelectionEffectKey(kSelectionEffectKey);
}

bool GrafonSequenceDrawer::labelsAllowed(int32_t&) { return false; }

// Writes the colour into vector 1, so the storage must already hold two vectors. The point's own
// brush wins over the series' brush, and the scale is asked, with the point's y, when both are
// missing. A gradient scale gives the colour directly, while another scale gives a brush. If no
// brush is found the colour stays (0, 0, 0, 0).
void GrafonSequenceDrawer::obtainSegmentColor(GrafonSolidSeries* one, GrafonExtendedPointState* state)
{
    GrafonVector& color = vectorStorage()->current[1];
    color = GrafonVector(0, 0, 0, 0, true);
    NSmartPtr<NWBrush> brush(state->brush() ? state->brush() : one->brush());
    if (!brush) {
        if (NWBrushScale* scale = one->scale()) {
            if (scale->isGradient()) {
                float rgba[4] = {0, 0, 0, 0};
                scale->colorForValue(state->y(), rgba);
                color = GrafonVector(rgba[0], rgba[1], rgba[2], rgba[3], true);
                return;
            }
            brush = scale->brushForValue(state->y());
        } else {
            // A segment without any brush is transparent.
            one->noteUnseen("sequence series", "a brush or a brush scale");
        }
    }
    if (brush)
        GrafonColorGetter::getColorFromBrush(brush, 0, color);
}

// Writes 17 floats: new position 3, old position 3, new colour 4, old colour 4, picking colour 3.
// floatIndex counts floats, not vertices, and the layout has to agree with kStride, by which the
// caller spaces the vertices.
void GrafonSequenceDrawer::addModelPoint(float x, float y, float oldX, float oldY, uint64_t floatIndex)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[1];
    const GrafonVector& was = storage.previous[1];
    float* v = m_vertices + floatIndex;
    v[0] = x, v[1] = y, v[2] = 0;
    v[3] = oldX, v[4] = oldY, v[5] = 0;
    v[6] = now.x, v[7] = now.y, v[8] = now.z, v[9] = now.w;
    v[10] = was.x, v[11] = was.y, v[12] = was.z, v[13] = was.w;
    v[14] = m_lookupColor[0], v[15] = m_lookupColor[1], v[16] = m_lookupColor[2];
}

// Adds one quad from the storage. In vector 0, x is the row's height on the chart, and y and w are
// the two ends along X. Row 3 with half height 0.5 and ends 2 and 5 gives the corners (2, 3.5),
// (2, 2.5), (5, 2.5), (5, 3.5). A rudiment has both new ends at 0, so it shrinks to x 0 within its
// row.
void GrafonSequenceDrawer::addModel(uint64_t& vertexCount, uint64_t& indexCount, bool rudiment)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& c = storage.current[0];
    const GrafonVector& p = storage.previous[0];
    const float h = storage.currentExtraValue, hOld = storage.previousExtraValue;
    const float start = rudiment ? 0 : c.y, end = rudiment ? 0 : c.w;
    const uint64_t b = vertexCount;
    addModelPoint(start, c.x + h, p.y, p.x + hOld, (b + 0) * kStride);
    addModelPoint(start, c.x - h, p.y, p.x - hOld, (b + 1) * kStride);
    addModelPoint(end, c.x - h, p.w, p.x - hOld, (b + 2) * kStride);
    addModelPoint(end, c.x + h, p.w, p.x + hOld, (b + 3) * kStride);
    const uint32_t triangles[kIndicesPerSegment] = {0, 1, 2, 0, 2, 3};
    // Indices count from the start of the current model: a quad whose first vertex is 4 gets 4, 5,
    // 6, 4, 6, 7.
    for (uint64_t k = 0; k < kIndicesPerSegment; ++k)
        m_indices[indexCount + k] = uint32_t(b) + triangles[k];
    vertexCount += kVerticesPerSegment;
    indexCount += kIndicesPerSegment;
}

// The buffers must have room for whole segments, as addModel does not check. A count of 0 leaves
// both pointers null, which is the state after the last planned model.
void GrafonSequenceDrawer::allocateBuffers(uint64_t segments)
{
    freeBuffers();
    if (segments == 0)
        return;
    m_vertices = new float[segments * kVerticesPerSegment * kStride];
    m_indices = new uint32_t[segments * kIndicesPerSegment];
}

void GrafonSequenceDrawer::freeBuffers()
{
    delete[] m_vertices;
    delete[] m_indices;
    // Cleared so that a second call, or the destructor, does not delete the same memory again.
    m_vertices = nullptr;
    m_indices = nullptr;
}

void GrafonSequenceDrawer::updateData()
{
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    // The bars exist in 2D only, so a 3D chart gets no models from this drawer.
    if (!grafon || series()->count() == 0 || grafon->drawIn3D()) {
        setModels(nullptr);
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(2);
    // A negative (or NaN) time index reads the first state.
    const float time = grafon->timeIndex();
    // The fraction is cut off: a time index of 1.9 still reads state 1.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    const bool streaming = grafon->streamingMode();
    freeBuffers();
    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    // Streaming keeps no cache, so the update after a streaming one finds no old segments and
    // makes no rudiments.
    NSmartPtr<NMutableArray> cache = streaming ? nullptr : NMutableArray::mutableArray();
    NSmartPtr<GrafonSequenceSeriesSettings> settings = grafon->seriesSettings<GrafonSequenceSeriesSettings>();
    GrafonCartesianSystem* system = grafon->cartesianSystem();

    // One half height serves all series: a cell step of 0.2 with a fill ratio of 0.7 gives 0.5 *
    // 0.2 * 0.7 = 0.07.
    const float halfHeight = float(0.5 * system->valueAxisForKind(2)->resolveCellStep() * double(settings->fillRatio));
    storage.currentExtraValue = halfHeight;

    m_modelSettings = fillModelSettings(uint32_t(kStride));
    m_modelSettings.ambientSize = 3;
    setSelectionEffectKey(kSelectionEffectKey);

    // Whole segments per model, below the float limit.
    const uint64_t capacity = std::max<uint64_t>(1, ((GrafonModel::floatLimit() - 1) / kStride) / kVerticesPerSegment);

    // Shared by the counting and the drawing loop. Both must skip the same series, or the picking
    // slots and the planned model sizes would no longer match the segments.
    auto drawnSeries = [&](uint64_t i) -> GrafonSolidSeries* {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        return one && one->visible() && one->points() ? one : nullptr;
    };

    // Count the segments and collect their points in drawing order (null
    // for a series without point selection: its colour is used up but
    // names nothing).
    std::vector<GrafonPoint*> pickPoints;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonSolidSeries* one = drawnSeries(i);
        if (!one)
            continue;
        const bool selectable = pointSelectionEnabled(one);
        NArray* points = one->points();
        for (uint64_t j = 0; j < points->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
            if (extendedStateOf(point, timeIndex))
                pickPoints.push_back(selectable ? point : nullptr);
        }
    }
    const uint64_t segments = pickPoints.size();
    if (segments == 0) {
        setModels(nullptr);
        return;
    }

    std::vector<float> pickColors;
    std::vector<uint32_t> pickIds;
    if (grafon->pointSelectionEnabled()) {
        // Registration appends to pickingIds, so the entries from the old count onwards are the
        // ids of this drawer's segments, in the order of pickPoints.
        const uint64_t first = pickingIds().count();
        pickColors.resize(segments * 4);
        registerPickingPoints(pickPoints.data(), unsigned(segments), pickColors.data());
        for (uint64_t p = first; p < pickingIds().count(); ++p)
            pickIds.push_back(pickingIds()[p]);
    }

    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    uint64_t left = segments;
    // With a capacity of 1000, 2500 segments are planned as models of 1000, 1000 and 500.
    uint64_t planned = std::min(left, capacity);
    allocateBuffers(planned);
    // Posts the model when it holds its planned segments and opens the next.
    auto finishModel = [&]() {
        if (vertexCount != planned * kVerticesPerSegment)
            return;
        // The model takes over the arrays. The members are set to null before allocateBuffers
        // runs, because it frees whatever they still point to.
        std::unique_ptr<float[]> vertices(m_vertices);
        std::unique_ptr<uint32_t[]> indices(m_indices);
        m_vertices = nullptr;
        m_indices = nullptr;
        models->addObject(GrafonModel::modelSettingVI(m_modelSettings, std::move(vertices),
                                                      uint32_t(vertexCount * kStride), std::move(indices),
                                                      uint32_t(indexCount), kEffectKey));
        left -= planned;
        planned = std::min(left, capacity);
        allocateBuffers(planned);
        vertexCount = 0;
        indexCount = 0;
    };

    // Counts the drawn segments across the series, including those that cannot be selected, so
    // that it matches the positions in pickPoints.
    uint64_t pick = 0;
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonSolidSeries* one = drawnSeries(i);
        if (!one)
            continue;
        GrafonValueAxis* xAxis = system->valueAxisForKind(one->hostsOnSX ? 1 : 0);
        GrafonValueAxis* yAxis = system->valueAxisForKind(one->hostsOnSY ? 3 : 2);
        const bool selectable = pointSelectionEnabled(one);
        NArray* points = one->points();
        for (uint64_t j = 0; j < points->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(j));
            GrafonExtendedPointState* state = extendedStateOf(point, timeIndex);
            if (!state)
                continue;
            GrafonVector& segment = storage.current[0];
            // The y value is cut to a whole number before it is mapped, so 2.8 lies in row 2. The
            // row comes from the Y axis, the two ends from the X axis.
            segment.x = float(yAxis->resolveCoordinate(double(int64_t(state->y()))));
            segment.y = float(xAxis->resolveCoordinate(state->open()));
            segment.w = float(xAxis->resolveCoordinate(state->close()));
            obtainSegmentColor(one, state);

            // Cleared for each segment; otherwise one that cannot be selected would carry the
            // picking colour of the segment before it.
            std::fill_n(m_lookupColor, 4, 0.0f);
            const uint64_t slot = pick++;
            if (selectable && slot < pickIds.size()) {
                std::copy_n(pickColors.data() + 4 * slot, 4, m_lookupColor);
                point->setKey(pickIds[slot]);
            }

            storage.currentExtraValue = halfHeight;
            if (cache) {
                // Comes after segment, colour and half height are in the storage; i and j, the
                // series and point indices, name the entry.
                updateCachedStruct(cache, i, j, 0, false, true);
            } else {
                // Without a cache every segment is new.
                for (uint64_t k = 0; k < storage.current.count(); ++k) {
                    storage.previous[k] = storage.current[k];
                    storage.previous[k].cached = 0;
                }
                // The old ends lie at 0 while row and colour are already the new ones, so the bar
                // grows out of x 0 within its row.
                storage.previous[0].y = storage.previous[0].w = 0;
                storage.previousExtraValue = halfHeight;
            }

            // Both numbers are taken before addModel and finishModel, which advance or reset them.
            // The model under construction is not in the list yet, so the list's count is the
            // index it will get.
            const uint64_t firstIndex = indexCount;
            const int64_t modelIndex = int64_t(models->count());
            addModel(vertexCount, indexCount, false);

            if (point->isControlPoint()) {
                GrafonModelAddress address;
                address.modelIndex = modelIndex;
                address.firstIndex = int64_t(firstIndex);
                address.count = int64_t(kIndicesPerSegment);
                const GrafonVector& now = storage.current[0];
                const GrafonVector& was = storage.previous[0];
                // The anchor is the middle of the bar: ends 2 and 6 give x 4, at the row's height.
                const NVector newAnchor((now.y + now.w) / 2, now.x, 0, 1);
                const NVector oldAnchor((was.y + was.w) / 2, was.x, 0, 1);
                anchorPoint(point, &address, oldAnchor, newAnchor, oldAnchor, newAnchor);
            }
            finishModel();
        }
    }
    // The segments drawn equal the number planned, so the last live model has been posted by now.
    // Rudiments therefore start in a model of their own, at this index.
    setModelRudimentIndex(int64_t(models->count()));

    // Rudiments: the segments of the last update that this one did not meet.
    if (settings->isRudimentEnabled && previousCache()) {
        uint64_t vanished = 0;
        // A first walk just counts, because the buffers are sized before they are filled. The
        // second walk must meet the same entries for the last model to fill up and be posted.
        forEachVanishedEntry([&vanished](uint64_t, uint64_t, GrafonStructValue*) { ++vanished; });
        if (vanished > 0) {
            // Rudiments carry a zero picking colour, not that of the last live segment.
            std::fill_n(m_lookupColor, 4, 0.0f);
            left = vanished;
            planned = std::min(left, capacity);
            allocateBuffers(planned);
            vertexCount = indexCount = 0;
            forEachVanishedEntry([&](uint64_t, uint64_t, GrafonStructValue* entry) {
                restoredCachedStruct(entry);
                addModel(vertexCount, indexCount, true);
                finishModel();
            });
        }
    }
    freeBuffers();

    // Replaced only now, because the rudiments above are read from the old cache.
    setPreviousCache(cache);
    setModels(models);
    if (NGLRenderManager* manager = renderManager()) {
        NGLShaderRepo* repository = manager->shaderRepo();
        // Without a shader repository a null effect is posted. This empties the slot, and
        // highlighted segments are then drawn in the plain pass.
        manager->addToTransaction(this, repository ? repository->effectForKey(kHighlightEffectKey) : nullptr,
                                  GrafonSeparatePointDrawerHighlightEffectPropKey);
    }
}
