// The drawer of heatmap series: the first heatmap series of the chart
// becomes a grid of vertices in the z = 0 plane, one per cell of the X and
// Y axes, triangulated whole and coloured through the colour-scale texture
// of its brush scale, so colours blend between cell centres. Later series
// of the drawer are not drawn.
//
// Vertex order is column by column: the cell (c, r) of a band is vertex
// c x rows + r. Layouts: 8 floats with a brush scale (position, old
// position, height 0..1 and old height; effect 32) or 14 without (position,
// old position, colour, old colour; effect 31, the colour left zero). A
// grid too tall for one vertex buffer (floor(L / stride) vertices, L the
// chart models' float limit) is cut into bands that share one row; a grid
// of fewer than two columns or rows, or whose bands would hold fewer than
// two rows, is not drawn. A point whose cells lie outside the grid is
// dropped, and the triangles of a cell no point reached are left out.
//
// Outside streaming mode every cell morphs from its previous position and
// colour (the drawer's previous cache by X and Y cell); a cell new to the
// grid shows at once. In streaming mode no cache is kept.
#pragma once

#include <cstdint>

#include "GrafonModel.h"
#include "GrafonSolidDrawer.h"

class NBitmap;
class NWBrushScale;

N_DECLARE_CLASSNAME(GrafonHeatmapModel);
N_DECLARE_CLASSNAME(GrafonHeatmapStructValue);
N_DECLARE_CLASSNAME(GrafonHeatmapDrawer);

class GrafonHeatmapModel : public NInherits<GrafonHeatmapModel, GrafonModel, GrafonHeatmapModel_className> {
public:
    static constexpr uint64_t kColorStride = 14;
    static constexpr uint64_t kScaleStride = 8;

    // A band of zero-filled vertices and the indices of every grid square;
    // with a brush scale, effect 32 and the scale's colour-scale bitmap
    // (shared by the bands), else effect 31.
    static NSmartPtr<GrafonHeatmapModel> heatmapModel(uint64_t columns, uint64_t rows, uint64_t firstRow,
                                                      const NGLModelSettings& layout, NWBrushScale* scale,
                                                      NBitmap* scaleBitmap);
    using NInherits::NInherits;

    // Keeps the triangles whose three vertices are marked in `present`
    // (one flag per vertex).
    void keepTrianglesOf(const uint8_t* present);

    uint64_t m_columnCount = 0;
    uint64_t m_rowCount = 0;
    uint64_t m_firstRow = 0;
};

class GrafonHeatmapStructValue
    : public NInherits<GrafonHeatmapStructValue, NObject, GrafonHeatmapStructValue_className> {
public:
    static NSmartPtr<GrafonHeatmapStructValue> structValue();

    GrafonVector position;
    GrafonVector color;
    uint8_t valid = 0;
};

class GrafonHeatmapDrawer : public NInherits<GrafonHeatmapDrawer, GrafonSolidDrawer, GrafonHeatmapDrawer_className> {
public:
    void updateData() override;

    void updateCachedStruct(NMutableArray* cache, uint64_t seriesIndex, uint64_t cellX, uint64_t cellY,
                            GrafonVector& oldPosition, const GrafonVector& newPosition, GrafonVector& oldColor,
                            const GrafonVector& newColor) const;
};
