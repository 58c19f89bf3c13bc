/*
 * Turns columns and bars into vertices and indices, and computes the sizes and grid offsets a
 * caller needs beforehand. buildTables makes the cross-section, the counting functions size the
 * buffers, and a writer made over the tables then appends body after body. writeBody and
 * writeLiteBody share layOut, which fixes the vertex order and the triangles, while their emit
 * lambdas know the float format. The lambdas also advance the vertex counter, on which layOut
 * relies for its indices.
 */
#include "GrafonColumnCylinderDrawer.h"

#include <cmath>

#include "GrafonModel.h"
#include "NDebug.h"

// ------------------------------------------------------------ geometry

void GrafonCylinderGeometry::buildTables(uint64_t resolution, NTRawArray<float>& cosines, NTRawArray<float>& sines)
{
    NAssert(resolution >= 3, "GrafonColumnCylinderDrawer: resolution %llu below 3", (unsigned long long)resolution);
    // With both corrections corner 0 of a box lies at cos(pi/4) x sqrt 2 = 1 on each axis, and the
    // four corners become (1, 1), (-1, 1), (-1, -1) and (1, -1).
    const double turn = resolution == 4 ? M_PI / 4 : 0.0;
    const double stretch = resolution == 4 ? 1.4142135623730951 : 1.0;
    cosines.resize(resolution + 1);
    sines.resize(resolution + 1);
    for (uint64_t i = 0; i < resolution; ++i) {
        double angle = 2 * M_PI * double(i) / double(resolution) + turn;
        cosines[i] = float(std::cos(angle) * stretch);
        sines[i] = float(std::sin(angle) * stretch);
    }
    // The closing entry is copied rather than computed, so the last face ends on exactly the
    // floats where the first one starts and no gap opens.
    cosines[resolution] = cosines[0];
    sines[resolution] = sines[0];
}

uint64_t GrafonCylinderGeometry::bodyVertexCount(uint64_t resolution, bool smooth)
{
    // The two caps take r + 1 vertices each. For resolution 4 that makes 10 + 8 = 18 vertices
    // smooth and 10 + 16 = 26 faceted. The count must match what layOut emits, since buffers are
    // sized by it.
    return 2 * resolution + 2 + (smooth ? 2 * resolution : 4 * resolution);
}

uint64_t GrafonCylinderGeometry::modelVertexCapacity(uint64_t bodyVertices, uint64_t stride)
{
    if (bodyVertices == 0 || stride == 0)
        return 0;
    uint64_t vertices = GrafonModel::floatLimit() / stride;
    // A vertex count of exactly limit / stride would reach the limit.
    if (vertices * stride >= GrafonModel::floatLimit())
        --vertices;
    // Rounding down keeps a body from being split between models: room for 100 vertices with 26
    // per body gives 78. A body too large for one model gives 0.
    return uint64_t(std::floor(double(vertices) / double(bodyVertices))) * bodyVertices;
}

NGLModelSettings GrafonCylinderGeometry::modelSettings()
{
    // The sizes add up to kStride and follow the offsets in writeBody. The previous position
    // travels as the global coordinate, the corner and border thickness as the global texture
    // coordinate, the previous fill as specular and the picking colour as ambient, so a size may
    // change only together with those offsets.
    NGLModelSettings settings(1);
    settings.vertexComponents = uint32_t(kStride);
    settings.vertexSize = 4;
    settings.normalSize = 3;
    settings.globalCoordSize = 3;
    settings.globalTexCoordSize = 3;
    settings.diffuseSize = 4;
    settings.specularSize = 4;
    settings.ambientSize = 3;
    settings.borderDiffuseSize = 3;
    settings.borderSpecularSize = 3;
    return settings;
}

NGLModelSettings GrafonCylinderGeometry::liteModelSettings()
{
    // 4 + 3 + 4 floats make kLiteStride, in the order writeLiteBody fills them.
    NGLModelSettings settings(1);
    settings.vertexComponents = uint32_t(kLiteStride);
    settings.vertexSize = 4;
    settings.normalSize = 3;
    settings.diffuseSize = 4;
    return settings;
}

int64_t GrafonCylinderGeometry::roundHalfAway(double value) { return int64_t(std::round(value)); }

void GrafonCylinderGeometry::groupOffset(uint64_t total, uint64_t index, float size, float& dx, float& dz)
{
    dx = dz = 0;
    if (total == 0)
        return;
    // Five series give round(2.24) = 2 rows and round(2.5) = 3 columns. Series 3 falls in row 1,
    // column 0 with a pad of 1, so dx is -size and dz is +size; series 4 gets dx = +size, which
    // centres the short row.
    int64_t rows = std::max<int64_t>(1, roundHalfAway(std::sqrt(double(total))));
    int64_t columns = std::max<int64_t>(1, roundHalfAway(double(total) / double(rows)));
    int64_t k = int64_t(index);
    int64_t row = k / columns;
    // When the column count was rounded down, the surplus series join the last row. Seven series
    // make 3 rows of 2 columns, and series 6 moves from row 3 to row 2, column 2.
    if (row == rows)
        --row;
    int64_t column = k - row * columns;
    // The pad is negative for an overfull last row: with seven series it is -1, which places the
    // row's three bodies at -2, 0 and 2 times size.
    int64_t pad = row == rows - 1 ? columns * rows - int64_t(total) : 0;
    dx = float(pad + 2 * column - columns + 1) * size;
    dz = float(2 * row - rows + 1) * size;
}

void GrafonCylinderGeometry::startShift(uint64_t count, uint64_t position, float& rowShift, float& columnShift)
{
    rowShift = columnShift = 0;
    if (count == 0)
        return;
    int64_t rows = std::max<int64_t>(1, roundHalfAway(std::sqrt(double(count))));
    int64_t columns = std::max<int64_t>(1, roundHalfAway(double(count) / double(rows)));
    int64_t row = int64_t(position) / columns;
    if (row == rows)
        --row;
    int64_t column = int64_t(position) - row * columns;
    // Position 6 of 7 sits in row 2, column 2 of a 3 by 2 grid and gets a row shift of about
    // 0.0067 and a column shift of 0.01; position 0 is not shifted.
    rowShift = 0.01f * float(row) / float(rows);
    columnShift = 0.01f * float(column) / float(columns);
}

// ------------------------------------------------------------ body writer

GrafonCylinderBodyWriter::GrafonCylinderBodyWriter(const NTRawArray<float>& cosines, const NTRawArray<float>& sines,
                                                   bool smooth, bool swap)
    : m_cos(cosines.items()), m_sin(sines.items()), m_resolution(cosines.count() ? cosines.count() - 1 : 0),
      m_smooth(smooth), m_swap(swap)
{
    // The writer keeps plain pointers into both tables, so they must outlive it and must not be
    // resized meanwhile.
    NAssert(cosines.count() == sines.count() && m_resolution >= 3, "Index out of bounds");
}

void GrafonCylinderBodyWriter::triangle(uint32_t* indices, uint64_t& indexCount, uint64_t a, uint64_t b,
                                        uint64_t c) const
{
    indices[indexCount++] = uint32_t(a);
    indices[indexCount++] = uint32_t(m_swap ? c : b);
    indices[indexCount++] = uint32_t(m_swap ? b : c);
}

namespace {

// One vertex of a body before it is written: the corner of the section
// (-1: the cap's centre), the end, the normal (times the radius for the
// sides) and the face-corner code (-1: none).
struct CylinderVertex {
    int64_t corner;
    bool top;
    float nx, ny, nz;
    int corner2D;
};

// Indexed by the face-corner code: u goes from -1 at the top end to 1 at the bottom, v from -1 at
// the face's first corner to 1 at its second.
const float kCornerUV[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

inline void cylinderPosition(const GrafonVector& g, float radius, const float* cosines, const float* sines,
                             int64_t corner, bool top, float* out)
{
    out[0] = g.x;
    out[1] = top ? g.y : g.w;
    out[2] = g.z;
    if (corner >= 0) {
        out[0] += radius * cosines[corner];
        out[2] += radius * sines[corner];
    }
}

inline void putSwapped(float* out, float x, float y, float z, bool swap)
{
    out[0] = swap ? y : x;
    out[1] = swap ? x : y;
    out[2] = z;
}

} // namespace

// Calls emit(vertex) for every vertex of a body in order and writes the
// triangles, relative to the first vertex index.
template <class Emit>
void GrafonCylinderBodyWriter::layOut(const GrafonVector&, float radius, bool borderCorners, Emit emit,
                                      uint32_t* indices, uint64_t& vertexCount, uint64_t& indexCount) const
{
    const uint64_t r = m_resolution;
    // Saved now because emit moves vertexCount on. Indices count from the start of the buffer,
    // which lets several bodies share it.
    const uint64_t base = vertexCount;
    // Top cap: a fan around its centre.
    emit(CylinderVertex{-1, true, 0, 1, 0, -1});
    for (uint64_t i = 0; i < r; ++i)
        emit(CylinderVertex{int64_t(i), true, 0, 1, 0, -1});
    for (uint64_t i = 0; i + 1 < r; ++i)
        triangle(indices, indexCount, base, base + 2 + i, base + 1 + i);
    // The loop stops one triangle short, since its next index would already belong to the sides;
    // this one joins the last corner to the first.
    triangle(indices, indexCount, base, base + 1, base + r);

    // Sides.
    const uint64_t sides = base + r + 1;
    if (m_smooth) {
        for (uint64_t i = 0; i < r; ++i) {
            // Side normals are scaled by the radius, unlike the unit normals of the caps, and a
            // zero radius makes them zero.
            float nx = radius * m_cos[i], nz = radius * m_sin[i];
            emit(CylinderVertex{int64_t(i), true, nx, 0, nz, -1});
            emit(CylinderVertex{int64_t(i), false, nx, 0, nz, -1});
        }
        for (uint64_t i = 1; i <= r; ++i) {
            uint64_t top0 = sides + 2 * (i - 1), bottom0 = top0 + 1;
            // The remainder leads the last side back to the first vertex pair, because smooth
            // sides store no second copy of the seam.
            uint64_t top1 = sides + 2 * (i % r), bottom1 = top1 + 1;
            triangle(indices, indexCount, top0, top1, bottom0);
            triangle(indices, indexCount, top1, bottom1, bottom0);
        }
    } else {
        for (uint64_t i = 1; i <= r; ++i) {
            // The mean of the two corner directions points at the middle of the face: for a box,
            // (1, 1) and (-1, 1) give (0, 1) times the radius. At i = r this reads the repeated
            // table entry.
            float nx = (radius * m_cos[i - 1] + radius * m_cos[i]) * 0.5f;
            float nz = (radius * m_sin[i - 1] + radius * m_sin[i]) * 0.5f;
            uint64_t face = sides + 4 * (i - 1);
            emit(CylinderVertex{int64_t(i), true, nx, 0, nz, borderCorners ? 2 : -1});
            emit(CylinderVertex{int64_t(i), false, nx, 0, nz, borderCorners ? 3 : -1});
            emit(CylinderVertex{int64_t(i - 1), true, nx, 0, nz, borderCorners ? 0 : -1});
            emit(CylinderVertex{int64_t(i - 1), false, nx, 0, nz, borderCorners ? 1 : -1});
            // top i - 1, top i, bottom i - 1; top i, bottom i, bottom i - 1.
            triangle(indices, indexCount, face + 2, face, face + 3);
            triangle(indices, indexCount, face, face + 1, face + 3);
        }
    }

    // Bottom cap.
    const uint64_t bottom = vertexCount;
    emit(CylinderVertex{-1, false, 0, -1, 0, -1});
    for (uint64_t i = 0; i < r; ++i)
        emit(CylinderVertex{int64_t(i), false, 0, -1, 0, -1});
    // The order is reversed against the top cap because this one is seen from below.
    for (uint64_t i = 0; i + 1 < r; ++i)
        triangle(indices, indexCount, bottom, bottom + 1 + i, bottom + 2 + i);
    triangle(indices, indexCount, bottom, bottom + r, bottom + 1);
}

void GrafonCylinderBodyWriter::writeBody(const GrafonVector* current, const GrafonVector* previous, float radius,
                                         float previousRadius, const float* selection, float borderThickness,
                                         uint64_t animationIndex, float* vertices, uint32_t* indices,
                                         uint64_t& vertexCount, uint64_t& indexCount) const
{
    const GrafonVector& g = current[0];
    const GrafonVector& p = previous[0];
    const float index = float(animationIndex);
    auto emit = [&](const CylinderVertex& v) {
        float* out = vertices + vertexCount * GrafonCylinderGeometry::kStride;
        float at[3], was[3];
        cylinderPosition(g, radius, m_cos, m_sin, v.corner, v.top, at);
        // The previous shape is rebuilt on the current cross-section, so both positions of a
        // vertex belong to the same corner even if the resolution has changed.
        cylinderPosition(p, previousRadius, m_cos, m_sin, v.corner, v.top, was);
        putSwapped(out, at[0], at[1], at[2], m_swap);
        // A float holds whole numbers exactly only up to 16,777,216, so larger animation indices
        // may merge.
        out[3] = index;
        putSwapped(out + 4, v.nx, v.ny, v.nz, m_swap);
        putSwapped(out + 7, was[0], was[1], was[2], m_swap);
        out[10] = v.corner2D >= 0 ? kCornerUV[v.corner2D][0] : 0;
        out[11] = v.corner2D >= 0 ? kCornerUV[v.corner2D][1] : 0;
        out[12] = borderThickness;
        // Fills are stored bottom first but borders top first, hence the opposite order of the
        // index pairs.
        const GrafonVector& fill = current[v.top ? 2 : 1];
        const GrafonVector& oldFill = previous[v.top ? 2 : 1];
        const GrafonVector& border = current[v.top ? 3 : 4];
        const GrafonVector& oldBorder = previous[v.top ? 3 : 4];
        out[13] = fill.x, out[14] = fill.y, out[15] = fill.z, out[16] = fill.w;
        out[17] = oldFill.x, out[18] = oldFill.y, out[19] = oldFill.z, out[20] = oldFill.w;
        out[21] = selection[0], out[22] = selection[1], out[23] = selection[2];
        out[24] = border.x, out[25] = border.y, out[26] = border.z;
        out[27] = oldBorder.x, out[28] = oldBorder.y, out[29] = oldBorder.z;
        ++vertexCount;
    };
    layOut(g, radius, borderThickness > 0, emit, indices, vertexCount, indexCount);
}

void GrafonCylinderBodyWriter::writeLiteBody(const GrafonVector* current, float radius, uint64_t animationIndex,
                                             float* vertices, uint32_t* indices, uint64_t& vertexCount,
                                             uint64_t& indexCount) const
{
    const GrafonVector& g = current[0];
    const float index = float(animationIndex);
    auto emit = [&](const CylinderVertex& v) {
        float* out = vertices + vertexCount * GrafonCylinderGeometry::kLiteStride;
        float at[3];
        cylinderPosition(g, radius, m_cos, m_sin, v.corner, v.top, at);
        putSwapped(out, at[0], at[1], at[2], m_swap);
        out[3] = index;
        putSwapped(out + 4, v.nx, v.ny, v.nz, m_swap);
        const GrafonVector& fill = current[v.top ? 2 : 1];
        out[7] = fill.x, out[8] = fill.y, out[9] = fill.z, out[10] = fill.w;
        ++vertexCount;
    };
    // No border corners are requested, as the lite vertex has no place for them; order and indices
    // otherwise match the full format.
    layOut(g, radius, false, emit, indices, vertexCount, indexCount);
}
