// The drawer of surface series outside streaming: every series becomes a
// lit triangle mesh over the grid of the X and Z axes' cells, with optional
// grid lines as its border, animated from the previous update's surface.
//
// The grid. Column c is the X cell c, row r the Z cell r; a point goes to
// the node of its cells, its y is the height. A grid too large for one
// vertex buffer is cut into bands of whole rows: at most floor(floor(L /
// 20) / 10) vertices each, L the chart models' float limit (2^32 unless a
// test lowers it), and each band repeats the last row of the one before,
// so the surface has no gap; the normals of those shared rows are summed
// across the seam, so it has no crease either. A grid of fewer than two
// columns or rows, or one whose bands would hold fewer than two rows, is
// not drawn: models, border models and thicknesses are all posted empty.
//
// Each update rebuilds the whole mesh. A grid square is drawn when its four
// nodes are present: placed by a point or, with the chart's fillGaps on,
// filled from the nearest present node on each side of the node's diagonal
// (weighted by the other one's distance, up to maxGapRadius away). A point
// whose cells lie outside the grid is dropped. Face normals are summed per
// node (and smoothed by the series' smoother's normal radius).
//
// Vertex layouts: 20 floats (position, normal, old normal, old position,
// colour, old colour) with effect 34, or 14 floats with a brush scale
// (colour replaced by the height 0..1 and the old height, looked up in the
// colour-scale texture) with effect 35; unlit 31 and 32 at shading model
// 0. Border vertices: 15 floats (position and side, old position, colour,
// old colour), drawn as wide lines with effect 24.
//
// The previous state of each node lives in the drawer's previous cache, by
// series index, X cell and Z cell; a node that had none rises from y = 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GrafonSolidDrawer.h"

class GrafonValueAxis;

N_DECLARE_CLASSNAME(GrafonSurfaceModel);
N_DECLARE_CLASSNAME(GrafonSurfaceStructValue);
N_DECLARE_CLASSNAME(GrafonSurfaceDrawer);

// One band of grid rows of one series while it is built.
class GrafonSurfaceModel : public NInherits<GrafonSurfaceModel, NObject, GrafonSurfaceModel_className> {
public:
    static constexpr uint64_t kColorStride = 20;
    static constexpr uint64_t kScaleStride = 14;
    static constexpr uint64_t kBorderStride = 15;

    // Zero-filled vertex arrays of columns x rows nodes; border arrays when asked.
    static NSmartPtr<GrafonSurfaceModel> surfaceModel(uint64_t columns, uint64_t rows, uint64_t firstRow,
                                                      uint64_t stride, float orientationSign, bool border);

    float* node(uint64_t column, uint64_t row) const
    {
        return m_vertices.get() + (column + row * m_columnCount) * m_stride;
    }
    // Squared length of the node's new normal: above 0 when present.
    float normalLength2(uint64_t column, uint64_t row) const;

    // Fills the node from its nearest present neighbours (see the .cpp).
    void processAverageValue(uint64_t column, uint64_t row, int64_t radius);
    // Triangles of every complete square and border segments of present edges.
    void generateIndex();
    // Smooths the new normals with a (2R + 1)^2 kernel; nothing for R < 1.
    void gaussNormals(const float* kernel, int radius);
    // Adds the face normal of triangle (a, b, c) to its three nodes.
    void setNormal(uint32_t a, uint32_t b, uint32_t c);
    // The triangle indices as the array the model adopts.
    void copyIndices();

    bool m_hasBorder = false;
    float m_orientationSign = 1.0f;
    uint64_t m_columnCount = 0;
    uint64_t m_rowCount = 0;
    uint64_t m_firstRow = 0;
    uint64_t m_stride = kColorStride;
    uint64_t m_borderStride = kBorderStride;
    std::unique_ptr<float[]> m_vertices;
    std::unique_ptr<uint32_t[]> m_indexCopy;
    uint64_t m_indexCopyCount = 0;
    std::vector<uint32_t> m_triangleIndices;
    std::unique_ptr<float[]> m_borderVertices;
    std::vector<uint32_t> m_borderIndices;
};

// The previous state of one node.
class GrafonSurfaceStructValue
    : public NInherits<GrafonSurfaceStructValue, NObject, GrafonSurfaceStructValue_className> {
public:
    static NSmartPtr<GrafonSurfaceStructValue> structValue();

    GrafonVector position;
    GrafonVector color;
    GrafonVector borderColor;
    uint8_t valid = 0;
};

class GrafonSurfaceDrawer : public NInherits<GrafonSurfaceDrawer, GrafonSolidDrawer, GrafonSurfaceDrawer_className> {
public:
    static constexpr int32_t kBorderEffectKey = 24;

    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void render(NGLRenderInfo* info) override;
    void updateData() override;

    // Stores the node's new values in `cache` and gives back its values
    // from the previous cache (see the top).
    void updateCachedStruct(NMutableArray* cache, uint64_t seriesIndex, uint64_t cellX, uint64_t cellZ,
                            GrafonVector& oldPosition, const GrafonVector& newPosition, GrafonVector& oldColor,
                            const GrafonVector& newColor, GrafonVector& oldBorderColor,
                            const GrafonVector& newBorderColor) const;

    // Vertices per band of the full drawer at the current float limit.
    static uint64_t vertexBudget();
    // First rows and row counts of the bands of a grid of `rows` rows cut
    // at `rowsPerBand` (at least 2): consecutive bands share one row.
    static std::vector<std::pair<uint64_t, uint64_t>> bandRows(uint64_t rows, uint64_t rowsPerBand);
    // An axis' cell count.
    static uint64_t cellCount(const GrafonValueAxis* axis);
    // Says of each visible series with points of the array that a grid
    // with a single column or row, which has no cell to draw, shows none
    // of it; `across` names the grid's second axis.
    static void noteGridTooSmall(NArray* series, const char* kind, const char* across);
    // The grid caches' nested arrays (by series, then by cell): the array
    // at `index`, the parent grown with empty arrays to reach it, or the
    // one there already (null when there is none).
    static NMutableArray* cacheChild(NMutableArray* parent, uint64_t index);
    static NMutableArray* existingCacheChild(NArray* parent, uint64_t index);

protected:
    // Posts models, border models and thicknesses empty.
    void postNothing();
    void updateFull();
};
