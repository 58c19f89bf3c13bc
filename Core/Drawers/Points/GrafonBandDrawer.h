// The drawer of band series: the area between the line through every
// point's high value and the line through its low value, in 2D charts only
// (a 3D chart shows no band).
//
// Each pair of neighbouring drawable points (a GrafonPoint whose state is a
// GrafonExtendedPointState) makes one segment of two quads, split at the
// middle: at the midpoints of the two lines, or where the lines cross. The
// half on each side of the split takes the positive colour where high lies
// above low and the negative colour where it lies below; a point whose high
// equals its low gives its half the other half's colour. The high and the
// low line are border lines in the series' highBorderColor and
// lowBorderColor, with the series' borderThickness in pixels.
//
// Colours left unset keep those of the band series drawn before in the same
// update (transparent fill and black lines before the first).
//
// Vertex layouts, in floats: fill 14 (new position 3, old position 3, new
// colour 4, old colour 4), border 15 (new position 3 and the side, old
// position 3, new colour 4, old colour 4). The fill colours change at once,
// the geometry and the line colours animate from the last update's cache.
// A new point grows out of the old position of the point before it while
// the set of series is unchanged, else out of the baseline; a vanished part
// collapses into its series' last point (or the baseline).
//
// Working vectors of a point: 0 position (x, high, 0, low), 1 and 2 the
// fill colours of the segment's first and second half, 3 the low line's
// and 4 the high line's colour.
//
// Models are split at segment boundaries before a model would reach
// GrafonModel::floatLimit floats. Fill triangles wind either way, so the
// band is drawn with face culling off.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonModel.h"
#include "GrafonSolidDrawer.h"
#include "NGLTypes.h"

N_DECLARE_CLASSNAME(GrafonBandDrawer);

class GrafonBandDrawer : public NInherits<GrafonBandDrawer, GrafonSolidDrawer, GrafonBandDrawer_className> {
public:
    static constexpr uint64_t kModelStride = 14;
    static constexpr uint64_t kBorderStride = 15;
    static constexpr int32_t kFillEffectKey = 31;
    static constexpr int32_t kLineEffectKey = 24;

    GrafonBandDrawer();
    ~GrafonBandDrawer() override;

    // The render manager, triangles as border primitive, the line effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The solid drawer's render with face culling off.
    void render(NGLRenderInfo* info) override;
    // No point labels.
    bool labelsAllowed(int32_t& orientation) override;
    void updateData() override;

    // The middle points of a segment from a to b (x, high, z, low each):
    // where the lines cross, else the midpoints of each line. Two points at
    // the same x split where the lines meet on that x.
    static void middlePoints(const GrafonVector& a, const GrafonVector& b, GrafonVector& highMiddle,
                             GrafonVector& lowMiddle);

private:
    struct Chunk {
        uint64_t vertices = 0;
        uint64_t indices = 0;
    };

    // Appends the segment from the previous point to the current one.
    void drawModel(uint64_t& vertexCount, uint64_t& indexCount, uint64_t& borderVertexCount);
    void addPoint2D(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t floatIndex, bool firstHalf);
    void addBorderPoint(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t vertexIndex,
                        bool highLine);
    // y and w become the baseline of the Y (SY) axis.
    void baseline(GrafonVector& vector, bool sy) const;
    void planSegment(std::vector<Chunk>& chunks, uint64_t limit) const;
    void allocateChunk(const std::vector<Chunk>& chunks, uint64_t chunk);
    void finishChunk(const std::vector<Chunk>& chunks, uint64_t& chunk, uint64_t& vertexCount, uint64_t& indexCount,
                     NMutableArray* models);
    // Posts the border vertices written so far, when there are any, as one
    // lines model of that thickness, and frees the border buffer.
    void closeBorderModel(uint64_t borderVertexCount, float thickness, NMutableArray* borderModels,
                          NMutableArray* thicknesses);
    void freeBuffers();

    float* m_modelVertices = nullptr;
    uint32_t* m_indices = nullptr;
    // The series' border segments, written as their lines model lays them.
    GrafonLinesBuffer m_borderLines;
    uint64_t m_modelStride = kModelStride;
    uint64_t m_borderStride = kBorderStride;
    bool m_drawIn3D = false;
    GrafonVector m_previousOld;
    GrafonVector m_previousNew;
    NGLModelSettings m_modelSettings;
    NGLModelSettings m_borderSettings;
};
