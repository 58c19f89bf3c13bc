// The drawer of sequence series: every point whose state is a
// GrafonExtendedPointState becomes a horizontal segment on a row, from its
// open value to its close value along the X axis (SX for a series hosted
// there), like the bars of a timeline. The row is the state's Y value
// truncated to an integer, on the Y axis (SY); the segment's half height is
// 0.5 x the Y cell step x the settings' fillRatio.
//
// 2D only: with the chart's drawIn3D on the drawer posts no models.
//
// Every segment is 4 vertices and 6 indices of 17 floats: 0-2 new position
// (x, y, 0), 3-5 old position, 6-9 new colour, 10-13 old colour
// (premultiplied), 14-16 picking colour. The colour comes from the state's
// brush, else the series' brush (a gradient gives its first stop), else
// the series' brush scale (a gradient scale's colour at the state's Y, or
// its brush for that value); without any it is transparent (0, 0, 0, 0).
//
// Working vectors: 0 the segment (x the row, y the start, w the end), 1
// the colour; the extra value is the half height. A segment that had no
// place in the last update (and every segment in streaming mode, which
// keeps no cache) grows from zero length at scene X 0 on its row; one that
// vanished shrinks there once more after the rudiment index
// (isRudimentEnabled).
//
// With the chart's point selection on, every segment takes a picking
// colour; a segment of a series without point selection carries colour 0
// and names no point, but its colour is used up all the same.
//
// Models hold whole segments and are cut before a vertex buffer would reach
// GrafonModel::floatLimit floats.
#pragma once

#include <cstdint>

#include "GrafonSeparatePointDrawer.h"
#include "NGLTypes.h"

class GrafonExtendedPointState;
class GrafonSolidSeries;

N_DECLARE_CLASSNAME(GrafonSequenceDrawer);

class GrafonSequenceDrawer
    : public NInherits<GrafonSequenceDrawer, GrafonSeparatePointDrawer, GrafonSequenceDrawer_className> {
public:
    static constexpr uint64_t kStride = 17;
    static constexpr uint64_t kVerticesPerSegment = 4;
    static constexpr uint64_t kIndicesPerSegment = 6;
    static constexpr int32_t kEffectKey = 31;
    static constexpr int32_t kSelectionEffectKey = 46;
    static constexpr int32_t kHighlightEffectKey = 38;

    GrafonSequenceDrawer();
    ~GrafonSequenceDrawer() override;

    // The render manager, then selection effect 46.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // No point labels; the orientation is left as it is.
    bool labelsAllowed(int32_t& orientation) override;
    void updateData() override;

    // The working segment's colour (entry 1) from the state, as described
    // at the top.
    void obtainSegmentColor(GrafonSolidSeries* series, GrafonExtendedPointState* state);

private:
    // The segment held in the vector storage at vertex `vertexCount` and
    // index `indexCount`; both counts advance. A rudiment's new start and
    // end are 0.
    void addModel(uint64_t& vertexCount, uint64_t& indexCount, bool rudiment);
    void addModelPoint(float x, float y, float oldX, float oldY, uint64_t floatIndex);
    void allocateBuffers(uint64_t segments);
    void freeBuffers();

    float* m_vertices = nullptr;
    uint32_t* m_indices = nullptr;
    float m_lookupColor[4] = {0, 0, 0, 0};
    NGLModelSettings m_modelSettings;
};
