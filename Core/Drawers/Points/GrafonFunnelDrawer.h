// The drawer of funnel series.
//
// Every visible funnel series whose first point has a state at the chart's
// time index is one segment of the funnel: a trapezoid in 2D, a frustum
// round the axis X = Z = 0.5 in 3D. Segments are stacked upwards along Y
// in the order of the drawer's series, each as high as its value's share
// of the sum times (1 - gapSum); the settings' gapSum is shared out as
// gaps of gapSum / (n - 1) between them, n counting every series of the
// drawer (invisible ones too, which take no place of their own). A
// segment's lower and upper half-widths are half the series' bottomRadius
// and topRadius.
//
// Working vectors of a segment: 0 the geometry (start, lower half-width,
// end, upper half-width), 1 and 2 the lower and upper fill colours, 3 and
// 4 the lower and upper border colours. All animate from the previous
// build's cache; a new segment grows out of the axis, and a vanished one
// (isRudimentEnabled) shrinks onto the axis at its old height. The border
// colours do not animate when the border thickness changed.
//
// Vertex layouts, in floats: 2D 17 (new x, y, 0; old x, y, 0; new colour
// 4; old colour 4; picking r, g, b), 3D 23 (new position 3; new normal 3;
// old normal 3; old position 3; new colour 4; old colour 4; picking r, g,
// b), border 15 (new position 3 and the side; old position 3; new colour
// 4; old colour 4). Per segment: 2D 4 vertices and 6 indices, 8 border
// vertices; 3D with resolution r 4r + 2 vertices when smoothed (6r + 2
// flat) and 12r indices, 4r border vertices.
//
// Models are filled exactly: the buffers are sized for the segments that
// remain, limited so that a model stays below GrafonModel::floatLimit
// floats, and a segment never straddles two models.
//
// Every build posts its models, border models and thicknesses; a build
// that draws nothing (no series, gapSum >= 1, no valued series) posts
// empty ones, so that nothing of the previous funnel stays on screen.
#pragma once

#include <cstdint>

#include "GrafonSeparatePointDrawer.h"
#include "NGLTypes.h"
#include "NTRawArray.h"

class GrafonFunnelSeries;
class GrafonPoint;
class GrafonPointState;

N_DECLARE_CLASSNAME(GrafonFunnelDrawer);

class GrafonFunnelDrawer
    : public NInherits<GrafonFunnelDrawer, GrafonSeparatePointDrawer, GrafonFunnelDrawer_className> {
public:
    static constexpr uint32_t kStride2D = 17;
    static constexpr uint32_t kStride3D = 23;
    static constexpr uint32_t kBorderStride = 15;
    static constexpr int32_t kFlatEffectKey = 31;
    static constexpr int32_t kLitEffectKey = 33;
    static constexpr int32_t kSelectionEffectKey = 46;
    static constexpr int32_t kHighlight2DEffectKey = 38;
    static constexpr int32_t kHighlight3DEffectKey = 39;
    static constexpr int32_t kLineEffectKey = 24;
    static constexpr int32_t kLineHighlightEffectKey = 26;

    GrafonFunnelDrawer();
    ~GrafonFunnelDrawer() override;

    // The base defaults, triangles as border primitive, the line effects
    // for borders and highlighted borders.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // No point labels.
    bool labelsAllowed(int32_t& orientation) override;
    void updateData() override;

    // The circle tables of the last build (cos and sin of 2πk / resolution).
    const NTRawArray<float>& cosineTable() const { return m_cos; }
    const NTRawArray<float>& sineTable() const { return m_sin; }

private:
    struct Chunk;

    // Vertices, indices and border vertices of one segment.
    uint64_t segmentVertices() const;
    uint64_t segmentIndices() const;
    uint64_t segmentBorderVertices() const;

    void rebuildTables();
    void openChunk(Chunk& chunk, uint64_t segments);
    // Turns full buffers into a model and opens the next ones.
    void restartIfNeed(Chunk& chunk);
    void freeBuffers();
    // Posts empty model lists: the build draws nothing.
    void postNothing();

    void addPoint2D();
    void addPoint3D();
    void addVertex2D(float x, float y, float oldX, float oldY, bool top);
    void addVertex3D(float x, float y, float z, float oldX, float oldY, float oldZ, const float* normal,
                     const float* oldNormal, bool top);
    void addBorderPoint();
    void addBorderVertex(float x, float y, float z, float oldX, float oldY, float oldZ, bool top);

    bool m_drawIn3D = false;
    uint32_t m_stride = kStride2D;
    uint64_t m_resolution = 120;
    bool m_smooth = true;
    float m_pick[4] = {0, 0, 0, 0};
    NTRawArray<float> m_cos;
    NTRawArray<float> m_sin;
    NGLModelSettings m_layout;
    NGLModelSettings m_borderLayout;
    float* m_vertices = nullptr;
    uint32_t* m_indices = nullptr;
    float* m_borderVertices = nullptr;
    uint64_t m_vertexCount = 0;
    uint64_t m_indexCount = 0;
    uint64_t m_borderCount = 0;
};
