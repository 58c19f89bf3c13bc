// The prism bodies of the 3D column and bar drawers, apart from any chart:
// the cosine and sine tables of a cross-section, the counts of one body,
// the model capacity, the grids that place grouped series, and the writer
// of one body's vertices and triangles in the full (30 floats) and the lite
// (11 floats) vertex format.
//
// A body stands on the value axis in column space: x the centre along the
// category axis, z the centre along the depth axis, y its top end and w its
// bottom end. Its cross-section is a regular polygon of `resolution` sides
// whose corner i lies at (x + radius cos_i, z + radius sin_i). The tables
// hold resolution + 1 entries (the last repeats the first): for resolution
// 4 the corners are turned by pi/4 and stretched by sqrt 2, so that the box
// is axis-aligned and its half-width equals the radius; every other
// resolution starts with a corner at angle 0 (towards +X).
//
// Vertex order of one body: the top cap (centre, then corners 0 .. r - 1),
// the sides, the bottom cap (centre, corners 0 .. r - 1). Smooth sides share
// a top and a bottom vertex per corner (2r vertices) with the corner's
// radial normal; faceted sides have four vertices per face (top and bottom
// at the face's second corner, then at its first) with the face's normal,
// and carry the face-corner coordinates of the border when the body has a
// border. Every triangle is wound counter-clockwise seen from outside.
//
// Swap: a bar is a column with x and y exchanged. Positions and normals are
// written exchanged, and the second and third index of every triangle are
// exchanged too, so that the faces stay turned outwards after the mirror.
//
// Full vertex (keys 42, 43, 44): new position and animation index (4),
// normal (3), previous position (3), corner u, v and border thickness (3),
// new fill (4), previous fill (4), picking colour (3), new border colour
// (3), previous border colour (3). Lite vertex (key 45): position and
// animation index (4), normal (3), fill (4). Top-end vertices take the top
// colours (fill vector 2, border vector 3), bottom-end ones the bottom
// colours (fill vector 1, border vector 4).
#pragma once

#include <cstdint>

#include "GrafonDrawer.h"
#include "NGLTypes.h"
#include "NTRawArray.h"

class GrafonCylinderGeometry {
public:
    // Floats per vertex.
    static constexpr uint64_t kStride = 30;
    static constexpr uint64_t kLiteStride = 11;
    // Vectors of the working storage: geometry, bottom and top fill, top
    // and bottom border.
    static constexpr uint64_t kVectorCount = 5;
    static constexpr uint64_t kLiteVectorCount = 3;

    // Fills both tables with resolution + 1 entries, computed in double
    // precision. Asserts a resolution of at least 3.
    static void buildTables(uint64_t resolution, NTRawArray<float>& cosines, NTRawArray<float>& sines);
    // 2r + 2 + (smooth ? 2r : 4r).
    static uint64_t bodyVertexCount(uint64_t resolution, bool smooth);
    // 12r: 4r triangles.
    static uint64_t bodyIndexCount(uint64_t resolution) { return 12 * resolution; }
    // The most vertices one model holds, in whole bodies, so that its float
    // count stays below GrafonModel::floatLimit():
    // floor(floor(limit / stride) / V) x V.
    static uint64_t modelVertexCapacity(uint64_t bodyVertices, uint64_t stride);

    // The layouts of the two formats (model key 1).
    static NGLModelSettings modelSettings();
    static NGLModelSettings liteModelSettings();

    // The offset of grouped series k of `total` inside a cell: a grid of
    // round(sqrt(total)) rows and round(total / rows) columns, the short
    // last row centred; `size` is the body's unscaled half-width.
    static void groupOffset(uint64_t total, uint64_t index, float size, float& dx, float& dz);
    // The start-position shifts of the series at `position` of `count`
    // series: 0.01 x row / rows and 0.01 x column / columns on the same grid.
    static void startShift(uint64_t count, uint64_t position, float& rowShift, float& columnShift);
    // round half away from zero, as the grids count.
    static int64_t roundHalfAway(double value);
};

// Writes bodies into buffers the caller sized: the vertices of a body at
// vertex `vertexCount` of the buffer, its indices at `indexCount`, both
// counters advanced. The caller keeps the buffers large enough (a body is
// bodyVertexCount vertices and bodyIndexCount indices).
class GrafonCylinderBodyWriter {
public:
    GrafonCylinderBodyWriter(const NTRawArray<float>& cosines, const NTRawArray<float>& sines, bool smooth, bool swap);

    // The full format from the working vectors: current[0] and previous[0]
    // the geometry (y not below w), current/previous 1 and 2 the bottom and
    // top fill, 3 and 4 the top and bottom border. `selection` is RGB.
    void writeBody(const GrafonVector* current, const GrafonVector* previous, float radius, float previousRadius,
                   const float* selection, float borderThickness, uint64_t animationIndex, float* vertices,
                   uint32_t* indices, uint64_t& vertexCount, uint64_t& indexCount) const;
    // The lite format: current[0] geometry, 1 and 2 bottom and top fill.
    void writeLiteBody(const GrafonVector* current, float radius, uint64_t animationIndex, float* vertices,
                       uint32_t* indices, uint64_t& vertexCount, uint64_t& indexCount) const;

    uint64_t resolution() const { return m_resolution; }

private:
    struct Corner {
        float u, v;
    };
    // The triangle (a, b, c) with b and c exchanged under the swap.
    void triangle(uint32_t* indices, uint64_t& indexCount, uint64_t a, uint64_t b, uint64_t c) const;
    template <class Emit>
    void layOut(const GrafonVector& geometry, float radius, bool borderCorners, Emit emit, uint32_t* indices,
                uint64_t& vertexCount, uint64_t& indexCount) const;

    const float* m_cos;
    const float* m_sin;
    uint64_t m_resolution;
    bool m_smooth;
    bool m_swap;
};
