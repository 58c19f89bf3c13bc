// The drawer every surface series asks for: the full surface drawer, with a
// fast path while the chart streams (the live spectrum charts).
//
// Outside streaming mode its update is GrafonSurfaceDrawer's. In streaming
// mode the grid's bands persist between updates and only their vertex
// values are rewritten: no transition, no gap filling, no smoothing, no
// border and no probe markers. A band holds position, normal and colour
// (10 floats, effect 36) or position, normal and height (7 floats with a
// brush scale, effect 37), at most floor(L / 10) vertices, L the chart
// models' float limit; consecutive bands share one row as in the full
// drawer, and a grid whose bands would hold fewer than two rows is not
// drawn. The render side gets fresh copies every update, so the kept
// bands can be rewritten while the last frame's copies are still drawn.
//
// The kept bands live in the drawer's previous-cache slot, one array per
// series index (an empty one for a series without points). A series' bands
// are built anew when the grid's column or row count changed, after
// invalidateCache, when it has none yet, or when they were built for the
// other layout. A node that no point reaches keeps the values of the last
// update; a point whose cells lie outside the grid is dropped.
//
// Switching between the two paths drops the slot's content, so neither
// reads the other's cache: the first full update after streaming rises
// from y = 0.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonSurfaceDrawer.h"
#include "NGLModel.h"

N_DECLARE_CLASSNAME(GrafonSurfaceModelLite);
N_DECLARE_CLASSNAME(GrafonSurfaceDrawerLite);

// One band of grid rows of the streaming path, its arrays in the model.
class GrafonSurfaceModelLite : public NInherits<GrafonSurfaceModelLite, NGLModel, GrafonSurfaceModelLite_className> {
public:
    static constexpr uint64_t kColorStride = 10;
    static constexpr uint64_t kScaleStride = 7;

    // Zero-filled vertices and the indices of every grid square, column by
    // column: v, v + columns, v + columns + 1, v, v + 1, v + columns + 1.
    static NSmartPtr<GrafonSurfaceModelLite> surfaceModel(uint64_t columns, uint64_t rows,
                                                          const NGLModelSettings& settings);
    using NInherits::NInherits;

    // The mean of the faces around the node (see the .cpp); nothing
    // outside the band.
    void setNormal(int64_t column, int64_t row);
    float* node(uint64_t column, uint64_t row) { return mutableVertices() + (column + row * m_columnCount) * m_stride; }

    uint64_t m_columnCount = 0;
    uint64_t m_rowCount = 0;
    uint64_t m_firstRow = 0;
    uint64_t m_stride = kColorStride;
};

class GrafonSurfaceDrawerLite
    : public NInherits<GrafonSurfaceDrawerLite, GrafonSurfaceDrawer, GrafonSurfaceDrawerLite_className> {
public:
    void updateData() override;
    void invalidateCache() override { m_stale = true; }

    // Vertices per band of the streaming path at the current float limit.
    static uint64_t liteVertexBudget();
    uint64_t keptColumnCount() const { return m_keptColumnCount; }
    uint64_t keptRowCount() const { return m_keptRowCount; }

private:
    void updateLite();

    uint64_t m_keptColumnCount = 0;
    uint64_t m_keptRowCount = 0;
    bool m_stale = false;
    bool m_streaming = false;
};
