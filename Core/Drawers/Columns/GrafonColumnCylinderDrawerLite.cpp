/*
 * Builds the bodies of a 3D column chart in streaming mode from the short vertex format, and
 * leaves the other cases to the full column drawer. An update counts the drawable points, sizes
 * the buffers from that count, then writes one body per point and lets filled buffers become
 * models. The working storage carries one point at a time: geometry in current[0], bottom fill in
 * current[1], top fill in current[2]. The update also posts a lite flag, which rendering reads to
 * choose between the full passes, plain drawing and a one-colour picking pass.
 */
#include "GrafonColumnCylinderDrawerLite.h"

#include <cstdint>

#include "Grafon.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "NGLEffect.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLVertexBuffer.h"

N_DEFINE_CLASSNAME(GrafonColumnCylinderDrawerLite);

namespace {

// The single state of a point, else its first state: streaming reads no
// time index. (state() answers the single state for an index past the
// states, and null past them when there is none.)
GrafonPointState* liteState(GrafonPoint* point)
{
    if (!point)
        return nullptr;
    GrafonPointState* single = point->state(UINT64_MAX);
    return single ? single : point->state(0);
}

} // namespace

void GrafonColumnCylinderDrawerLite::updateData()
{
    Grafon* grafon = chart();
    if (!grafon || !grafon->drawIn3D() || !grafon->streamingMode()) {
        GrafonColumnCylinderDrawer::updateData();
        return;
    }
    GrafonDrawerUpdateScope scope(this);
    updateLite();
}

void GrafonColumnCylinderDrawerLite::updateLite()
{
    Grafon* grafon = chart();
    // Posted ahead of the early returns below, so that render() treats an empty streaming chart as
    // lite too.
    postLiteRendering(true);
    // Goes straight to the separate-point update, because the column drawer's own updateData would
    // build its full models as well.
    GrafonSeparatePointDrawer::updateData();
    const uint64_t seriesCount = series()->count();
    if (seriesCount == 0) {
        setModels(nullptr);
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(int64_t(GrafonCylinderGeometry::kLiteVectorCount));
    m_maxAnimationIndex = 0;
    m_drawIn3D = grafon->drawIn3D();
    NAssert(m_drawIn3D, "GrafonColumnCylinderDrawerLite: Not supported cylinder in 2d");
    const int32_t axesType = grafon->cartesianSystem()->valueAxesType();
    getSettings();

    ModelBuild build;
    build.settings = GrafonCylinderGeometry::liteModelSettings();
    build.stride = m_vertexStride = GrafonCylinderGeometry::kLiteStride;
    NSmartPtr<GrafonSeriesCounter> counter = getSeriesCounter();
    prepareTables();
    const uint64_t total = counter ? counter->count : 1;
    float size = 0;
    // One size serves every series here, taken with all four series flags false; the plain column
    // drawer asks for a size per series.
    calcColumnSize(size, total, false, false, false, false);

    build.bodyVertices = GrafonCylinderGeometry::bodyVertexCount(m_cylindersResolution, m_smoothCylinders);
    build.bodyIndices = GrafonCylinderGeometry::bodyIndexCount(m_cylindersResolution);
    // Capacity is in vertices and in whole bodies. A faceted body of resolution 4 has 2 x 4 + 2 +
    // 4 x 4 = 26 vertices, so it takes 26 x 11 = 286 floats and 48 indices.
    build.maxVertices = GrafonCylinderGeometry::modelVertexCapacity(build.bodyVertices, build.stride,
                                                                    GrafonModel::streamedFloatLimit());
    NAssert(build.maxVertices > 0, "Upps!");

    GrafonVector* current = storage.current.items();
    uint64_t drawable = 0;
    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points())
            continue;
        for (uint64_t j = 0; j < one->points()->count(); ++j) {
            GrafonPointState* state = liteState(NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j)));
            if (!state)
                continue;
            obtainColorsFromState(one, state, state->y(), current[1], current[2]);
            if (current[1].w > 0 || current[2].w > 0)
                ++drawable;
        }
    }
    // The values are still resolved for each state, just as the drawing loop below resolves them
    // before it tests the colours; only the bodies are left out.
    if (drawable == 0) {
        for (uint64_t i = 0; i < seriesCount; ++i) {
            GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
            if (!one || !one->visible() || !one->points())
                continue;
            for (uint64_t j = 0; j < one->points()->count(); ++j)
                if (GrafonPointState* state = liteState(NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j))))
                    obtainValues(state, one->hostsOnSX, one->hostsOnSY, one->hostsOnSZ, one->forceAbsolute,
                                 one->needsSeparateSums);
        }
        setModels(nullptr);
        return;
    }

    build.effectKey = kLiteBodyEffectKey;
    build.models = NMutableArray::mutableArray();
    // The total must equal the number of bodies written below times their vertices: 10 drawable
    // points of 26 vertices ask for 260. The counting pass therefore uses the same visibility,
    // state and colour tests as the drawing loop.
    beginModels(build, drawable * build.bodyVertices);
    GrafonCylinderBodyWriter writer(m_cylinderCos, m_cylinderSin, m_smoothCylinders, m_swapped);
    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points() || one->points()->count() == 0)
            continue;
        const uint64_t index = counter ? counter->index : 0;
        for (uint64_t j = 0; j < one->points()->count(); ++j) {
            GrafonPointState* state = liteState(NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j)));
            if (!state)
                continue;
            obtainValues(state, one->hostsOnSX, one->hostsOnSY, one->hostsOnSZ, one->forceAbsolute,
                         one->needsSeparateSums);
            current[0].cached = 1;
            obtainColorsFromState(one, state, state->y(), current[1], current[2]);
            if (current[1].w == 0 && current[2].w == 0)
                continue;
            if (axesType == 0 && m_shouldGroupColumns) {
                float dx = 0, dz = 0;
                GrafonCylinderGeometry::groupOffset(total, index, size, dx, dz);
                current[0].x += dx;
                current[0].z += dz;
            }
            // The writer expects y not below w; with the ends the other way round its caps and
            // sides would be turned inwards.
            if (current[0].w > current[0].y)
                std::swap(current[0].w, current[0].y);
            const uint64_t stagger = animationIndex(i, one->hostsOnSX, one->hostsOnSY);
            if (m_vertices && m_indices) {
                writer.writeLiteBody(current, size, stagger, m_vertices, m_indices, build.vertexCount,
                                     build.indexCount);
            } else {
                // Without buffers the counters advance all the same, so that flushIfFull still
                // reaches the end of this model and can go on to the next.
                build.vertexCount += build.bodyVertices;
                build.indexCount += build.bodyIndices;
            }
            flushIfFull(build);
        }
        if (counter)
            ++counter->index;
    }
    // The last flush has handed over the buffers, provided that the loop wrote exactly the counted
    // bodies.
    NAssert(!m_vertices, "Not null");
    // The index lies just past the last model, so no lite model counts as a rudiment.
    setModelRudimentIndex(int64_t(build.models->count()));
    finishModels(build, axesType);
}

// The flag describes the models being drawn, not the chart's present mode: full models carry
// picking colours and previous states that the separate-point passes read, while lite ones need
// the two branches below.
void GrafonColumnCylinderDrawerLite::render(NGLRenderInfo* info)
{
    if (!liteRenderingNonatomic())
        GrafonSeparatePointDrawer::renderModel(info);
    else if (info->picking)
        renderLitePicking(info);
    else
        GrafonSolidDrawer::renderModel(info);
}

// Draws each model in the clear colour of the picking image with depth as usual for the pass,
// reading only the position at the start of the vertex. Without models, a repository or the effect
// it draws nothing.
void GrafonColumnCylinderDrawerLite::renderLitePicking(NGLRenderInfo* info)
{
    NArray* models = modelsNonatomic();
    NGLRenderManager* manager = renderManager();
    NGLShaderRepo* repository = manager ? manager->shaderRepo() : nullptr;
    if (!models || models->count() == 0 || !repository)
        return;
    NSmartPtr<NGLEffect> effect = repository->effectForKey(kLitePickingEffectKey);
    if (!effect)
        return;
    // The picking pass clears to white, which no picked object has.
    static const float kEmptySpace[4] = {1, 1, 1, 1};
    effect->activate();
    effect->begin();
    effect->setMVP(mvpTransform(info).m);
    effect->setColor(kEmptySpace);
    for (uint64_t i = 0; i < models->count(); ++i) {
        GrafonModel* model = NQueryClass<GrafonModel>(models->objectAtIndexNR(i));
        if (!model || !model->vertexBuffer())
            continue;
        model->vertexBuffer()->bind();
        model->vertexBuffer()->connectToEffect(effect, 0);
        model->vertexBuffer()->draw(NGLPolygonType(4), model->indexCount(), 0);
    }
    effect->deactivate();
    effect->end();
}
