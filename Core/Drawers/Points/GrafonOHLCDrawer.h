// The drawer of OHLC series: one glyph per point whose state is a
// GrafonExtendedPointState, showing its low, open, close and high values.
// A glyph takes the series' positiveColor when close lies above open on the
// value axis, else its negativeColor (premultiplied); a missing colour
// gives opaque black.
//
// 2D: three screen-widened line segments (6 vertices of 15 floats: new
// position 3 and the side, old position 3, new colour 4, old colour 4),
// posted as lines models among the border models, one list per series, and
// drawn with the series' borderThickness in pixels: the bar from low to
// high, a tick left of it at open and one right of it at close. Several
// OHLC series share a category cell side by side: the half width of a tick
// is fillRatio x the X cell step x 0.5 / n x fillRatio for n visible OHLC
// series, and slot k of n stands at x + 2 (halfWidth / fillRatio)
// (k - (n - 1) / 2) (at x itself for a fillRatio not above 0). Points are
// picked through sized probes, gathered into probe batches; a point's
// highlighter is made on first need (anchorPoint).
//
// 3D: three boxes (64 vertices of 20 floats: new position 3, normal 3, old
// position 3, new colour 4, old colour 4, picking colour 3; 96 indices):
// a bar t = halfWidth / 5 thick around low..high, and the close tick
// (right) and the open tick (left) reaching halfWidth beyond it. The half
// width is fillRatio x the smaller of the X and Z cell steps x 0.5. Faces
// are flat and wound outward; the models take the lit effect 40 unless
// the chart's shading model is 0 (then 31).
//
// Working vectors: 0 the position (x, -, z, -), 1 the values (low, open,
// close, high) as Y coordinates, 2 the colour; the extra value is the half
// width. A new glyph grows from y 0 (in streaming mode, which keeps no
// cache, every glyph does); one that vanished collapses to y 0 at its old
// x and z once more after the rudiment index (isRudimentEnabled).
//
// Models hold whole glyphs and are cut before a model's vertex buffer (for
// 2D the lines model's, 15 vertices a glyph) would reach
// GrafonModel::floatLimit floats.
#pragma once

#include <cstdint>

#include "GrafonModel.h"
#include "GrafonSeparatePointDrawer.h"
#include "NGLTypes.h"

N_DECLARE_CLASSNAME(GrafonOHLCDrawer);

class GrafonOHLCDrawer : public NInherits<GrafonOHLCDrawer, GrafonSeparatePointDrawer, GrafonOHLCDrawer_className> {
public:
    static constexpr uint64_t kStride2D = 15;
    static constexpr uint64_t kStride3D = 20;
    static constexpr uint64_t kVertices2D = 6;
    // The vertices of a glyph's lines model: five per segment.
    static constexpr uint64_t kLineVertices2D = 15;
    static constexpr uint64_t kVertices3D = 64;
    static constexpr uint64_t kIndices3D = 96;
    static constexpr int32_t kLitEffectKey = 40;
    static constexpr int32_t kFlatEffectKey = 31;
    static constexpr int32_t kSelectionEffectKey = 46;
    static constexpr int32_t kHighlight2DEffectKey = 38;
    static constexpr int32_t kHighlight3DEffectKey = 41;
    static constexpr int32_t kLineEffectKey = 24;
    static constexpr int32_t kLineHighlightEffectKey = 26;

    GrafonOHLCDrawer();
    ~GrafonOHLCDrawer() override;

    // The render manager, triangles as border primitive, the line effects
    // for borders and highlighted borders.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // No point labels.
    bool labelsAllowed(int32_t& orientation) override;
    void updateData() override;

    // The glyph's half width (see the top).
    void calcColumnSize(float& halfWidth, uint64_t seriesCount, bool in3D) const;

private:
    // Vertex `vertexIndex` of the 2D segment list, which is written straight
    // in the layout of its lines model.
    void addPoint2D(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t vertexIndex);
    void addPoint3D(float x, float y, float z, float oldX, float oldY, float oldZ, const float* normal,
                    uint64_t floatIndex);
    // The glyph held in the vector storage; a rudiment's new values are 0.
    void addModel2D(bool rudiment, uint64_t& vertexCount, uint64_t& indexCount);
    void addModel3D(bool rudiment, uint64_t& vertexCount, uint64_t& indexCount);
    void allocateBuffers(uint64_t glyphs);
    void freeBuffers();
    // Clears the models and border models: nothing to draw.
    void postNothing();

    uint64_t m_vertexStride = kStride2D;
    bool m_drawIn3D = false;
    // The 3D model under construction.
    float* m_vertices = nullptr;
    uint32_t* m_indices = nullptr;
    // The 2D segments of the model under construction.
    GrafonLinesBuffer m_lines;
    float m_lookupColor[3] = {0, 0, 0};
    float m_fillRatio = 0.7f;
    NGLModelSettings m_modelSettings;
};
