// The geometry half of the area drawer: given the current and previous
// position and colours of one point (the vector storage's slots 0 to 3),
// appends its vertices and indices to the fill buffer and, with a border,
// to the border buffer. See GrafonAreaDrawer.h for the totals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "GrafonAreaDrawer.h"
#include "GrafonModel.h"
#include "NDebug.h"
#include "NGLModel.h"
#include "NNull.h"
#include "NNumber.h"

namespace {

// Floats in one border vertex: new place 0 to 2, a zero at 3, old place 4 to 6, new colour 7 to
// 10, old colour 11 to 14.
constexpr uint32_t kBorderStride = 15;
// The previous point's bottom and top vertex, which the next 2D band quad indexes.
constexpr uint64_t kCarryVertices2D = 2;
// Everything an inner 3D point writes: 4 face, 4 top and 4 bottom vertices. The next point indexes
// the faces and smooths its top normals against the top ones.
constexpr uint64_t kCarryVertices3D = 12;

// (x, y) normalised, with z 0; a zero-length vector gives `fallback`.
void normalized2D(float x, float y, const float* fallback, float* out)
{
    const float length = std::sqrt(x * x + y * y);
    // Written as a negated test so that a NaN length takes the fallback too, as does the zero
    // length of two coinciding points.
    if (!(length > 0.0f)) {
        std::copy_n(fallback, 3, out);
        return;
    }
    out[0] = x / length;
    out[1] = y / length;
    out[2] = 0;
}

// A fill or border model, which nothing reads once its buffer is made:
// where the buffer can give its arrays back, the model lets them go, so that
// an update's vertices are not held twice while it is drawn.
template <typename Model> NSmartPtr<Model> areaDrawerReleasingModel(NSmartPtr<Model> model)
{
    model->setReleasesArraysOnceLinked(true);
    return model;
}

// The box around the new and the old places of `count` vertices of
// `stride` floats, the new place first and the old one `oldAt` floats on.
NGLBoundingBox placesBox(const float* floats, uint64_t count, uint64_t stride, uint64_t oldAt)
{
    NGLBoundingBox box;
    box.zero();
    // With no vertices the box stays at zero, and floats[0] is not read.
    if (!floats || count == 0)
        return box;
    // Starting from the first vertex instead of from zero keeps the origin out of a box that does
    // not reach it.
    float low[3] = {floats[0], floats[1], floats[2]};
    float high[3] = {floats[0], floats[1], floats[2]};
    for (uint64_t i = 0; i < count; ++i) {
        const float* v = floats + i * stride;
        for (int k = 0; k < 3; ++k) {
            // Both places count because a vertex travels between them during the transition. oldAt
            // is 3 for flat fill vertices and 4 for border vertices.
            low[k] = std::min({low[k], v[k], v[oldAt + k]});
            high[k] = std::max({high[k], v[k], v[oldAt + k]});
        }
    }
    // The box is given as its low corner plus extents. Subtracting in double keeps the difference
    // of two large floats from rounding or overflowing.
    box.make(low[0], low[1], low[2], double(high[0]) - double(low[0]), double(high[1]) - double(low[1]),
             double(high[2]) - double(low[2]));
    return box;
}

} // namespace

// Sizes are counted in segments, a segment being the most that one point can append.
// restartIfNeeded keeps room for one whole segment, so a point's vertices never straddle two
// buffers.
GrafonAreaCapacity GrafonAreaDrawer::capacity(bool in3D, bool streamed)
{
    GrafonAreaCapacity c;
    c.stride = in3D ? 20 : 14;
    // A flat fill vertex has 14 floats but a border vertex 15, so dividing by the larger keeps the
    // vertex count within the limit for both.
    c.maxVertices = GrafonModel::floatLimit() / std::max<uint64_t>(kBorderStride, c.stride);
    // In 3D the largest point is the last of several: 4 face, 8 surface and 4 end cap vertices, 16
    // x 20 = 320 floats. In 2D it is 2 x 14 = 28.
    c.floatsPerSegment = in3D ? 320 : 28;
    uint64_t segments = in3D ? c.maxVertices >> 4 : c.maxVertices >> 1;
    if (streamed)
        segments = std::max<uint64_t>(1, std::min(segments, GrafonModel::streamedFloatLimit() / c.floatsPerSegment));
    // The same last 3D point needs 12 indices for the faces, 12 for the surfaces and 6 for its
    // cap; an inner point uses 24 of the 30.
    c.indicesPerSegment = in3D ? 30 : 6;
    c.floatCapacity = segments * c.floatsPerSegment;
    c.indexCapacity = segments * c.indicesPerSegment;
    return c;
}

void GrafonAreaDrawer::seriesTotals(uint64_t entries, bool in3D, uint64_t& vertices, uint64_t& indices)
{
    // No entries write nothing (the formulas below would count -6 or -12
    // indices).
    if (entries == 0) {
        vertices = indices = 0;
        return;
    }
    // In 3D the first point writes 8 vertices (cap and faces), each later one 12, and the last 4
    // more for its cap. Three entries give 8 + 12 + 16 = 36.
    vertices = in3D ? 12 * entries : 2 * entries;
    // Each 3D point after the first adds 24 indices and the two caps 6 each, so three entries give
    // 48 + 12 = 60. In 2D each pair of neighbours adds one quad of 6.
    indices = in3D ? 24 * entries - 12 : 6 * (entries - 1);
}

// Appends one vertex at m_floatCount and answers its start. The 2D layout is new place, old place,
// new colour, old colour (14 floats); 3D puts the new and old normal after the new place (20
// floats). placesBox and smoothNormal rely on these offsets.
float* GrafonAreaDrawer::fillVertex(const float* newPos, const float* oldPos, const float* newNormal,
                                    const float* oldNormal, const GrafonVector& newColor, const GrafonVector& oldColor)
{
    NAssert(m_floats && m_floatCount + m_capacity.stride <= m_floatCapacityAllocated,
            "GrafonAreaDrawer: fill buffer overrun");
    float* v = m_floats.get() + m_floatCount;
    float* out = v;
    std::copy_n(newPos, 3, out);
    out += 3;
    // The normals are read only here, which is why addArea2D may pass null for them.
    if (m_drawIn3D) {
        std::copy_n(newNormal, 3, out);
        std::copy_n(oldNormal, 3, out + 3);
        out += 6;
    }
    std::copy_n(oldPos, 3, out);
    out += 3;
    const float colors[8] = {newColor.x, newColor.y, newColor.z, newColor.w,
                             oldColor.x, oldColor.y, oldColor.z, oldColor.w};
    std::copy_n(colors, 8, out);
    m_floatCount += m_capacity.stride;
    return v;
}

// Splits a quad into the triangles a, b, c and c, d, a. The four offsets must go round the quad in
// order, since their order sets the winding; base is the vertex they count from in the current
// buffer.
void GrafonAreaDrawer::addQuadIndices(uint64_t base, uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    NAssert(m_indices && m_indexCount + 6 <= m_indexCapacityAllocated, "GrafonAreaDrawer: index buffer overrun");
    uint32_t* out = m_indices.get() + m_indexCount;
    out[0] = uint32_t(base + a);
    out[1] = uint32_t(base + b);
    out[2] = uint32_t(base + c);
    out[3] = uint32_t(base + c);
    out[4] = uint32_t(base + d);
    out[5] = uint32_t(base + a);
    m_indexCount += 6;
}

void GrafonAreaDrawer::addArea(float xShift, float& halfDepth, float depthScale, bool restoring, bool flag)
{
    // Scales the caller's own variable through the reference, before the depths below are read
    // from the storage.
    halfDepth *= depthScale;
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[0];
    const GrafonVector& before = storage.previous[0];
    m_backZ = now.z - storage.currentExtraValue;
    m_frontZ = now.z + storage.currentExtraValue;
    m_oldBackZ = before.z - storage.previousExtraValue;
    m_oldFrontZ = before.z + storage.previousExtraValue;
    // These describe the previous point's depth range. For a series' first point they are left
    // from earlier work, but the surfaces that use them are built only from the second point on.
    m_lastBackZ = m_lastNew.z - m_lastHalfDepth;
    m_lastFrontZ = m_lastNew.z + m_lastHalfDepth;
    m_lastOldBackZ = m_lastOld.z - m_lastOldHalfDepth;
    m_lastOldFrontZ = m_lastOld.z + m_lastOldHalfDepth;
    if (m_drawIn3D)
        addArea3D(xShift, restoring, flag);
    else
        addArea2D();
}

// In the position vectors y is the top line and w the bottom line. Each point appends its bottom
// vertex and then its top vertex, an order the quad indices below depend on.
void GrafonAreaDrawer::addArea2D()
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& n = storage.current[0];
    const GrafonVector& o = storage.previous[0];
    const float newBottom[3] = {n.x, n.w, n.z};
    const float oldBottom[3] = {o.x, o.w, o.z};
    const float newTop[3] = {n.x, n.y, n.z};
    const float oldTop[3] = {o.x, o.y, o.z};
    fillVertex(newBottom, oldBottom, nullptr, nullptr, storage.current[1], storage.previous[1]);
    fillVertex(newTop, oldTop, nullptr, nullptr, storage.current[2], storage.previous[2]);
    if (m_borderFloats) {
        addBorderVertex2D(o.x, n.x);
        // Closes the outline by copying slot 0 into slot 2P. It comes after this point's own
        // border vertices, so slot 0 is filled even when the series has a single point.
        if (m_pointIndex == m_points - 1)
            std::copy_n(m_borderFloats.get(), kBorderStride, m_borderFloats.get() + 2 * m_points * kBorderStride);
    }
    if (m_pointIndex > 0) {
        // The last four vertices are previous bottom, previous top, this bottom, this top.
        // Counting back from the end also works just after a restart: the two carried vertices
        // plus these two make b = 0.
        const uint64_t b = m_floatCount / m_capacity.stride - 4;
        addQuadIndices(b, 0, 2, 3, 1);
    }
}

// Writes by slot and not by appending, so the outline does not depend on where the fill buffer
// restarts. With P = 3 the top takes slots 0, 1, 2, the bottom 5, 4, 3, and the closing vertex 6.
void GrafonAreaDrawer::addBorderVertex2D(float oldX, float newX)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& n = storage.current[0];
    const GrafonVector& o = storage.previous[0];
    const GrafonVector& nc = storage.current[3];
    const GrafonVector& oc = storage.previous[3];
    auto write = [&](uint64_t slot, float newY, float oldY) {
        float* v = m_borderFloats.get() + slot * kBorderStride;
        const float values[kBorderStride] = {newX, newY, n.z,  0,    oldX, oldY, o.z, nc.x,
                                             nc.y, nc.z, nc.w, oc.x, oc.y, oc.z, oc.w};
        std::copy_n(values, kBorderStride, v);
    };
    const uint64_t i = uint64_t(m_pointIndex);
    const uint64_t p = uint64_t(m_points);
    write(i, n.y, o.y);
    write(2 * p - 1 - i, n.w, o.w);
    // Set to the full outline at every point, though the last slot is filled only with the last
    // point.
    m_borderFloatCount = (2 * p + 1) * kBorderStride;
}

// Appends one point of the prism. The order cap, faces, surfaces, cap is fixed, because
// addMiddleSide and smoothNormal find the previous point's vertices by counting back.
void GrafonAreaDrawer::addArea3D(float xShift, bool restoring, bool flag)
{
    GrafonVectorStorage& storage = *vectorStorage();
    if (m_stacked) {
        // The shift pulls the series' first and last point inwards, in the new place when
        // restoring and in the old one otherwise. A single point is both first and last, so its
        // two shifts cancel.
        GrafonVector& vector = restoring ? storage.current[0] : storage.previous[0];
        if (m_pointIndex == 0)
            vector.x += xShift;
        if (m_pointIndex == m_points - 1)
            vector.x -= xShift;
    }
    addLeftSideIfNeeded(restoring && flag);
    addMiddleSide(restoring && flag);
    addRightSideIfNeeded(flag && !restoring);
    addBorderGroup3D(m_pointIndex);

    // Saved last, with the shift already applied, so that the next point's surfaces begin exactly
    // where this point's faces stand.
    m_lastOld = storage.previous[0];
    m_lastNew = storage.current[0];
    m_lastOldHalfDepth = storage.previousExtraValue;
    m_lastHalfDepth = storage.currentExtraValue;
}

// The left cap goes before the first point's faces, so those faces are the last 4 of its 8
// vertices, where the second point looks for them.
void GrafonAreaDrawer::addLeftSideIfNeeded(bool collapse)
{
    if (m_pointIndex == 0)
        addEndSide(-1, collapse);
}

void GrafonAreaDrawer::addRightSideIfNeeded(bool collapse)
{
    if (m_pointIndex == m_points - 1)
        addEndSide(1, collapse);
}

// The end cap facing `side` (-1 left, +1 right): its corners run from the
// back to the front on the left and from the front to the back on the
// right, so both quads wind outwards.
void GrafonAreaDrawer::addEndSide(float side, bool collapse)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& n = storage.current[0];
    const GrafonVector& o = storage.previous[0];
    const float normal[3] = {side, 0, 0};
    const uint64_t b = m_floatCount / m_capacity.stride;
    // A collapsed cap has all four old corners at this one spot, halfway between bottom and top at
    // the middle depth, so it unfolds from a point during the transition.
    const float middle = (o.y + o.w) * 0.5f;
    const bool left = side < 0;
    const float firstZ = left ? m_backZ : m_frontZ, lastZ = left ? m_frontZ : m_backZ;
    const float oldFirstZ = left ? m_oldBackZ : m_oldFrontZ, oldLastZ = left ? m_oldFrontZ : m_oldBackZ;
    const float corners[4][2] = {{n.w, firstZ}, {n.y, firstZ}, {n.w, lastZ}, {n.y, lastZ}};
    const float oldCorners[4][2] = {{o.w, oldFirstZ}, {o.y, oldFirstZ}, {o.w, oldLastZ}, {o.y, oldLastZ}};
    for (int k = 0; k < 4; ++k) {
        const float pos[3] = {n.x, corners[k][0], corners[k][1]};
        const float old[3] = {o.x, collapse ? middle : oldCorners[k][0], collapse ? o.z : oldCorners[k][1]};
        const bool top = (k & 1) != 0;
        fillVertex(pos, old, normal, normal, storage.current[top ? 2 : 1], storage.previous[top ? 2 : 1]);
    }
    addQuadIndices(b, 0, 2, 3, 1);
}

// Appends this point's back and front face vertices and, from the second point on, joins them to
// the previous point's and adds the top and bottom surfaces between the two. verticalNormals
// replaces the slopes of the new place with straight up and down.
void GrafonAreaDrawer::addMiddleSide(bool verticalNormals)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& n = storage.current[0];
    const GrafonVector& o = storage.previous[0];
    const uint32_t stride = m_capacity.stride;

    // The faces: back (normal -z) and front (normal +z).
    const float back[3] = {0, 0, -1};
    const float front[3] = {0, 0, 1};
    // The order is back bottom, back top, front bottom, front top; the third number picks the
    // normal, 0 for back and 1 for front.
    const float faces[4][3] = {{n.w, m_backZ, 0}, {n.y, m_backZ, 0}, {n.w, m_frontZ, 1}, {n.y, m_frontZ, 1}};
    const float oldFaces[4][2] = {{o.w, m_oldBackZ}, {o.y, m_oldBackZ}, {o.w, m_oldFrontZ}, {o.y, m_oldFrontZ}};
    for (int k = 0; k < 4; ++k) {
        const float pos[3] = {n.x, faces[k][0], faces[k][1]};
        const float old[3] = {o.x, oldFaces[k][0], oldFaces[k][1]};
        const float* normal = faces[k][2] != 0 ? front : back;
        const bool top = (k & 1) != 0;
        fillVertex(pos, old, normal, normal, storage.current[top ? 2 : 1], storage.previous[top ? 2 : 1]);
    }
    if (m_pointIndex < 1)
        return;
    const uint64_t count = m_floatCount / stride;
    // Finds the previous point's faces. At point 1 they are 8 back: 4 of its own and 4 of this
    // point. Later the previous point's 8 surface vertices lie between, so 16. At point 2 of a
    // fresh buffer the count is 24, giving p = 8 and c = 20.
    const uint64_t p = count - (m_pointIndex == 1 ? 8 : 16);
    const uint64_t c = count - 4;
    NAssert(m_indices && m_indexCount + 12 <= m_indexCapacityAllocated, "GrafonAreaDrawer: index buffer overrun");
    uint32_t* out = m_indices.get() + m_indexCount;
    // The back quad starts up the previous edge and the front quad along the bottom, so the two
    // wind in opposite directions and face away from each other.
    const uint64_t faceIndices[12] = {p, p + 1, c + 1, c + 1, c, p, p + 2, c + 2, c + 3, c + 3, p + 3, p + 2};
    for (int k = 0; k < 12; ++k)
        out[k] = uint32_t(faceIndices[k]);
    m_indexCount += 12;

    // The top and bottom surfaces between the last point and this one.
    const bool newPoint = m_pointIndex > m_lastValidOldPoint;
    const float up[3] = {0, 1, 0};
    const float down[3] = {0, -1, 0};
    float topNew[3], topOld[3], bottomNew[3], bottomOld[3];
    // The segment's direction turned by a quarter: a rise from (0, 1) to (1, 2) gives (-1, 1) /
    // 1.414, about (-0.71, 0.71). The bottom swaps the signs to point down.
    normalized2D(m_lastNew.y - n.y, n.x - m_lastNew.x, up, topNew);
    normalized2D(m_lastOld.y - o.y, o.x - m_lastOld.x, up, topOld);
    normalized2D(n.w - m_lastNew.w, m_lastNew.x - n.x, down, bottomNew);
    normalized2D(o.w - m_lastOld.w, m_lastOld.x - o.x, down, bottomOld);
    if (verticalNormals) {
        std::copy_n(up, 3, topNew);
        std::copy_n(down, 3, bottomNew);
    }
    // A point beyond the last valid old one has no old slope to take a normal from, so its old
    // normals are vertical.
    if (newPoint) {
        std::copy_n(up, 3, topOld);
        std::copy_n(down, 3, bottomOld);
    }

    const uint64_t topStart = m_floatCount;
    for (int side = 0; side < 2; ++side) {
        const bool top = side == 0;
        const float* normalNew = top ? topNew : bottomNew;
        const float* normalOld = top ? topOld : bottomOld;
        const GrafonVector& newColor = storage.current[top ? 2 : 1];
        const GrafonVector& oldColor = storage.previous[top ? 2 : 1];
        const float lastY = top ? m_lastNew.y : m_lastNew.w;
        const float lastOldY = top ? m_lastOld.y : m_lastOld.w;
        const float y = top ? n.y : n.w;
        const float oldY = top ? o.y : o.w;
        const uint64_t b = m_floatCount / stride;
        // The surfaces repeat the corner positions instead of sharing the face vertices, since a
        // vertex holds one normal and these need their own.
        const float quad[4][3] = {{m_lastNew.x, lastY, m_lastBackZ},
                                  {m_lastNew.x, lastY, m_lastFrontZ},
                                  {n.x, y, m_backZ},
                                  {n.x, y, m_frontZ}};
        const float oldQuad[4][3] = {{m_lastOld.x, lastOldY, m_lastOldBackZ},
                                     {m_lastOld.x, lastOldY, m_lastOldFrontZ},
                                     {o.x, oldY, m_oldBackZ},
                                     {o.x, oldY, m_oldFrontZ}};
        // All four corners take this point's colour, so a surface segment has one flat colour,
        // while the faces blend from point to point.
        for (int k = 0; k < 4; ++k)
            fillVertex(quad[k], oldQuad[k], normalNew, normalOld, newColor, oldColor);
        // Point 0 has no top surface, so the earliest pair to smooth is at points 1 and 2. The
        // previous top lies 12 vertices back, and the size test makes sure that it is in this
        // buffer.
        if (top && m_hasSmoother && m_pointIndex >= 2 && topStart >= 12 * uint64_t(stride))
            smoothNormal(topStart, topStart - 12 * uint64_t(stride));
        addQuadIndices(b, 0, 1, 3, 2);
    }
}

// Gives the edge shared by two neighbouring top quads one averaged normal, so that the shading
// runs on across it. Both arguments are float offsets of a quad's first vertex.
void GrafonAreaDrawer::smoothNormal(uint64_t current, uint64_t previous)
{
    const uint64_t stride = m_capacity.stride;
    float* buffer = m_floats.get();
    // Normal floats 3..5 (new) and 6..8 (old).
    for (uint64_t offset : {uint64_t(3), uint64_t(6)}) {
        float* a = buffer + current + offset;
        // A quad's vertices 2 and 3 are its right edge, 0 and 1 its left, so the previous quad's
        // right edge meets the current quad's left one.
        float* b = buffer + previous + 2 * stride + offset;
        const float sum[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        // Opposite normals cancel to zero and have no average direction; both quads then keep
        // their own.
        if (!(length > 0.0f))
            continue;
        const float even[3] = {sum[0] / length, sum[1] / length, sum[2] / length};
        // Normals (-0.6, 0.8, 0) and (0.6, 0.8, 0) add up to (0, 1.6, 0) and become (0, 1, 0) on
        // all four vertices of the edge.
        for (uint64_t target : {current, current + stride, previous + 2 * stride, previous + 3 * stride})
            std::copy_n(even, 3, buffer + target + offset);
    }
}

void GrafonAreaDrawer::addBorderGroup3D(int64_t pointIndex)
{
    if (!m_borderFloats)
        return;
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& n = storage.current[0];
    const GrafonVector& o = storage.previous[0];
    const uint64_t p = uint64_t(m_points);
    const uint64_t i = uint64_t(pointIndex);
    // The vertices form four runs of P: top front, top back, bottom front, bottom back.
    // writeBorderIndices3D addresses them by these starts, 0, P, 2P and 3P.
    addBorderVertex3D(o.x, o.y, m_oldFrontZ, n.x, n.y, m_frontZ, (i)*kBorderStride);
    addBorderVertex3D(o.x, o.y, m_oldBackZ, n.x, n.y, m_backZ, (p + i) * kBorderStride);
    addBorderVertex3D(o.x, o.w, m_oldFrontZ, n.x, n.w, m_frontZ, (2 * p + i) * kBorderStride);
    addBorderVertex3D(o.x, o.w, m_oldBackZ, n.x, n.w, m_backZ, (3 * p + i) * kBorderStride);
    m_borderFloatCount = 4 * p * kBorderStride;
}

void GrafonAreaDrawer::addBorderVertex3D(float oldX, float oldY, float oldZ, float newX, float newY, float newZ,
                                         uint64_t floatOffset)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& nc = storage.current[3];
    const GrafonVector& oc = storage.previous[3];
    const float values[kBorderStride] = {newX, newY, newZ, 0,    oldX, oldY, oldZ, nc.x,
                                         nc.y, nc.z, nc.w, oc.x, oc.y, oc.z, oc.w};
    std::copy_n(values, kBorderStride, m_borderFloats.get() + floatOffset);
}

// Writes the line pairs of the prism's outline, 8P + 8 indices for two or more points and 8 for
// one. points must be at least 1, as the unsigned p - 1 would wrap at zero.
void GrafonAreaDrawer::writeBorderIndices3D(uint64_t points, bool drawBottom)
{
    if (!m_borderIndices)
        return;
    const uint64_t p = points;
    uint32_t* out = m_borderIndices.get();
    uint64_t k = 0;
    auto pair = [&](uint64_t a, uint64_t b) {
        out[k++] = uint32_t(a);
        out[k++] = uint32_t(b);
    };
    if (p >= 2) {
        for (uint64_t run = 0; run < 4; ++run) {
            const uint64_t start = run * p;
            // Bottom edges that are not drawn become zero-length lines, so the index count depends
            // on the number of points alone.
            const bool degenerate = run >= 2 && !drawBottom;
            for (uint64_t j = 0; j + 1 < p; ++j)
                degenerate ? pair(start, start) : pair(start + j, start + j + 1);
        }
        const uint64_t e = drawBottom ? 3 * p : 2 * p;
        // The rectangle at the first point: top edge, back upright, bottom edge, front upright.
        // Without the bottom, e equals 2P and the bottom edge shrinks to a point. With a single
        // point it would repeat the rectangle below, so it is skipped.
        pair(0, p);
        pair(p, 3 * p);
        pair(e, 2 * p);
        pair(2 * p, 0);
    }
    const uint64_t f = drawBottom ? 4 * p - 1 : 3 * p - 1;
    pair(p - 1, 2 * p - 1);
    pair(2 * p - 1, 4 * p - 1);
    pair(f, 3 * p - 1);
    pair(3 * p - 1, p - 1);
    m_borderIndexCount = k;
}

// Makes a model of the filled buffer and opens the next one, when forced or when another segment
// might not fit. carryOver is needed if the next point continues the same series; a first point
// reaches back to nothing.
void GrafonAreaDrawer::restartIfNeeded(bool force, bool carryOver)
{
    const GrafonAreaCapacity& c = m_capacity;
    if (!force && c.floatCapacity >= c.floatsPerSegment + m_floatCount
        && c.indexCapacity >= c.indicesPerSegment + m_indexCount)
        return;

    std::unique_ptr<float[]> vertices = std::move(m_floats);
    const uint64_t written = m_floatCount;
    // The vertices the next buffer starts with, kept aside: the model
    // adopts this buffer whole.
    uint64_t carry = carryOver ? (m_drawIn3D ? kCarryVertices3D : kCarryVertices2D) * c.stride : 0;
    // Less than the full carry may have been written: after only the first 3D point of a series
    // the buffer can hold 8 vertices, which are all the second point needs.
    carry = std::min(carry, written);
    std::vector<float> carried(vertices.get() + written - carry, vertices.get() + written);
    if (written > 0) {
        // A flat area's box: what it may cover, for a tree that shows only that.
        const NGLBoundingBox box =
            m_drawIn3D ? NGLBoundingBox{0, 0, 0, 0, 0, 0} : placesBox(vertices.get(), written / c.stride, c.stride, 3);
        NSmartPtr<GrafonModel> model = areaDrawerReleasingModel(
            GrafonModel::modelSettingVI(m_fillSettings, std::move(vertices), uint32_t(written), std::move(m_indices),
                                        uint32_t(m_indexCount), m_effectKey));
        model->setBoundingBox(box);
        m_newModels->addObject(model);
    }
    // Carried vertices bring no indices with them, so the indices are simply subtracted.
    m_indicesLeft -= std::min(m_indicesLeft, m_indexCount);
    // Carried floats were counted when first written, so they are added back before subtracting.
    // With 1000 left, 28 carried and 528 written, 500 new floats went out and 500 remain.
    m_floatsLeft = m_floatsLeft + m_floatsCarried - std::min(m_floatsLeft + m_floatsCarried, written);
    m_indices.reset();
    m_floatCount = m_indexCount = m_floatsCarried = 0;
    m_floatCapacityAllocated = m_indexCapacityAllocated = 0;
    // With nothing left to write m_floats stays null, and no empty buffer is allocated.
    if (m_floatsLeft == 0)
        return;

    const uint64_t floats = std::min(m_floatsLeft + carry, c.floatCapacity);
    // If the floats are capped at the capacity, more buffers will follow and this one gets the
    // full index capacity; otherwise it is the last and needs just the indices that remain.
    const uint64_t indices = c.floatCapacity < m_floatsLeft + carry ? c.indexCapacity : m_indicesLeft;
    m_floats.reset(new float[floats]);
    m_indices.reset(new uint32_t[std::max<uint64_t>(indices, 1)]);
    m_floatCapacityAllocated = floats;
    m_indexCapacityAllocated = indices;
    std::copy(carried.begin(), carried.end(), m_floats.get());
    // Writing goes on behind the carried vertices, so counting back from the end finds the
    // previous point as if the buffer had not changed.
    m_floatCount = carry;
    m_floatsCarried = carry;
}

// Turns the finished border buffers into models and adds a thickness for each entry, keeping the
// two lists in step: a series without a border still adds a thickness and a null entry, and a
// split outline repeats its thickness for each further piece.
void GrafonAreaDrawer::addBorder(NMutableArray* thicknesses, float thickness)
{
    thicknesses->addObject(NNumber::numberWithFloat(thickness));
    if (!m_borderFloats || m_borderFloatCount == 0) {
        m_newBorderModels->addObject(NNull::null());
        m_borderFloats.reset();
        m_borderIndices.reset();
        return;
    }
    const float* floats = m_borderFloats.get();
    if (!m_drawIn3D) {
        const uint64_t vertices = m_borderFloatCount / kBorderStride;
        // At least two vertices per piece, or the loop below would not advance.
        const uint64_t limit = std::max<uint64_t>(2, m_capacity.maxVertices / 2);
        uint64_t start = 0;
        for (bool first = true;; first = false) {
            const uint64_t end = std::min(vertices, start + limit);
            if (!first)
                thicknesses->addObject(NNumber::numberWithFloat(thickness));
            NSmartPtr<NGLModel> model = areaDrawerReleasingModel(
                NGLModel::lineStripModel(m_borderSettings, floats + start * kBorderStride,
                                         uint32_t((end - start) * kBorderStride), nullptr, 0, false));
            model->setBoundingBox(placesBox(floats + start * kBorderStride, end - start, kBorderStride, 4));
            m_newBorderModels->addObject(model);
            if (end >= vertices)
                break;
            // The next piece starts on the last vertex of this one, so the strip has no gap. With
            // a limit of 100, 250 vertices become 0 to 99, 99 to 198 and 198 to 249.
            start = end - 1;
        }
    } else {
        // Rounded down to an even count so that a piece never cuts an index pair in two: 1003
        // vertices give 401, then 400. The pieces differ only in their indices; each gets the
        // whole vertex array.
        const uint64_t limit = std::max<uint64_t>(2, (2 * m_capacity.maxVertices) / 5) & ~uint64_t(1);
        const uint32_t floatCount = uint32_t(m_borderFloatCount);
        for (uint64_t start = 0; start < m_borderIndexCount; start += limit) {
            const uint64_t count = std::min(limit, m_borderIndexCount - start);
            if (start > 0)
                thicknesses->addObject(NNumber::numberWithFloat(thickness));
            m_newBorderModels->addObject(areaDrawerReleasingModel(NGLModel::linesModel(
                m_borderSettings, floats, floatCount, m_borderIndices.get() + start, uint32_t(count))));
        }
    }
    // A null m_borderFloats is what tells addArea2D and addBorderGroup3D that a series has no
    // border, so the buffers must not outlive their series.
    m_borderFloats.reset();
    m_borderIndices.reset();
    m_borderFloatCount = m_borderIndexCount = 0;
}
