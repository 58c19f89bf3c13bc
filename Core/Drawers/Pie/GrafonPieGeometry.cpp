// The pie drawer's geometry: sectors, sides and slices as vertices and
// indices of the main and border models, in 2D and 3D.
#include "GrafonPieBuild.h"
#include "GrafonPieDrawer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Grafon.h"
#include "GrafonModel.h"
#include "GrafonPieSeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NModuleLog.h"
#include "NNumber.h"

using namespace grafonpie;

namespace {

void putColor(float* out, const GrafonVector& color)
{
    out[0] = color.x;
    out[1] = color.y;
    out[2] = color.z;
    out[3] = color.w;
}

// The direction a highlighted slice slides along: out of its middle, none
// for a full ring.
NVector shiftDirection(const GrafonSector& sector)
{
    // Opposite ends of a full ring meet, so its middle is no distinct direction; the zero vector
    // keeps it in place.
    if (sector.end - sector.start >= kTwoPiF)
        return NVector(0, 0, 0, 0);
    // The sign follows the negated angles of the vertices. A slice from 0 to π/2 gives m = -π/4
    // and the direction (0.707, 0, -0.707); without the minus it would slide out on the mirrored
    // side.
    const float m = -(sector.start + sector.end) / 2;
    return NVector(std::cos(m), 0, std::sin(m), 0);
}

// The point halfway along the slice's angle and halfway between its radii, at height y. The last
// component is 1 because this is a position, where shiftDirection gives a direction with 0.
NVector anchorOf(const GrafonSector& sector, float y)
{
    const float m = -(sector.start + sector.end) / 2;
    const float r = (sector.inner + sector.outer) / 2;
    return NVector(std::cos(m) * r, y, std::sin(m) * r, 1);
}

// The segments of a slice that animates between the two sectors: one per
// step of its wider angle, no more than a full turn holds (an angle that
// is not a number counts as none).
uint64_t segmentCount(const GrafonSector& oldSector, const GrafonSector& newSector)
{
    // With a step of 0.017453 rad a full turn holds 360 whole steps, so the cap is 361. It keeps
    // an oversized angle from inflating the buffers that are sized from this count.
    const double most = std::floor(kTwoPi / kStep) + 1;
    auto steps = [&](const GrafonSector& sector) {
        const double count = std::floor(double(sector.end - sector.start) / kStep);
        return count > 0 ? std::min(count, most) : 0.0;
    };
    // The extra segment takes the remainder that floor drops, and it gives a slice of zero width
    // one segment, so the callers' loops always have separate first and last columns. About 10.5
    // degrees gives 10 + 1 = 11 segments.
    return uint64_t(std::max(steps(newSector), steps(oldSector))) + 1;
}

} // namespace

// ------------------------------------------------------------ buffers

void GrafonPieDrawer::beginSector(const GrafonSector& oldSector, const GrafonSector& newSector, uint64_t vertices,
                                  uint64_t indices, uint64_t borderVertices, GrafonPointHighlighter* highlighter,
                                  GrafonPoint* point, float anchorHeightOld, float anchorHeightNew)
{
    // The vertex and index cursors are read again after the flush, because the flush may have
    // started a new model. A slice is never split: all its vertices have to be in the model its
    // indices refer to.
    const uint64_t stride = m_layout.vertexComponents;
    if (m_vertexCursor + vertices * stride > m_floatLimit)
        flushMain(*m_build);
    m_vertices.resize(m_vertexCursor + vertices * stride);
    m_indices.resize(m_indexCursor + indices);
    // addSector2D and addSector3D test the thickness the same way before they write border points.
    // The tests must agree, since addBorderPoint writes into the room made here without checking
    // it.
    if (m_borderThickness > 0) {
        if ((m_borderCursor + borderVertices) * kBorderStride > m_floatLimit)
            flushBorder(*m_build);
        m_borderVertices.resize((m_borderCursor + borderVertices) * kBorderStride);
    }
    // Indices count vertices from the start of the current model, while the cursor counts floats,
    // hence the division. m_firstVertex stays put as the fan's centre; m_runningVertex moves on as
    // columns are connected.
    m_firstVertex = m_runningVertex = uint32_t(m_vertexCursor / stride);

    // The address is taken after both flushes, so that the model indices and first positions name
    // the models this slice is really written to. The border range is counted in vertices, as
    // border points have no index buffer here.
    if (highlighter) {
        GrafonModelAddress address;
        address.modelIndex = int64_t(m_build->models->count());
        address.firstIndex = int64_t(m_indexCursor);
        address.count = int64_t(indices);
        address.borderModelIndex = int64_t(m_build->borderModels->count());
        address.borderFirstIndex = int64_t(m_borderCursor);
        address.borderCount = int64_t(borderVertices);
        address.startShift = shiftDirection(oldSector);
        address.endShift = shiftDirection(newSector);
        highlighter->setAddress(address);
        if (point)
            m_build->addressed.insert(highlighter);
    }
    // The anchors go to the point's own highlighter, whether or not one was passed in for the
    // address. Old and new anchors are both kept so that tooltip and label have a place at either
    // end of the transition.
    if (point && point->highlighter()) {
        GrafonPointHighlighter* own = point->highlighter();
        own->oldTooltipAnchor = own->oldLabelAnchor = anchorOf(oldSector, anchorHeightOld);
        own->newTooltipAnchor = own->newLabelAnchor = anchorOf(newSector, anchorHeightNew);
    }
}

void GrafonPieDrawer::addVertex2D(float oldRadius, float newRadius, float oldAngle, float newAngle,
                                  const GrafonVector& oldColor, const GrafonVector& newColor, const float* pick)
{
    // The address is worked out anew for each vertex, as a resize in beginSector can move the
    // storage. Nothing checks the bounds: the caller must have reserved exactly the vertices it
    // writes.
    float* out = m_vertices.data() + m_vertexCursor;
    out[0] = oldRadius;
    out[1] = oldAngle;
    out[2] = newRadius;
    out[3] = newAngle;
    // The colours go new before old, the reverse of the radii and angles above; the effects depend
    // on this order.
    putColor(out + 4, newColor);
    putColor(out + 8, oldColor);
    std::copy_n(pick, 4, out + 12);
    putColor(out + 16, m_bevelColor);
    m_vertexCursor += kStride2D;
}

void GrafonPieDrawer::addVertex3D(float oldRadius, float newRadius, float oldAngle, float newAngle, float nx, float ny,
                                  float nz, float weight, float oldHeight, float newHeight,
                                  const GrafonVector& oldColor, const GrafonVector& newColor, const float* pick)
{
    float* out = m_vertices.data() + m_vertexCursor;
    out[0] = oldRadius;
    out[1] = oldAngle;
    out[2] = newRadius;
    out[3] = newAngle;
    out[4] = nx;
    out[5] = ny;
    out[6] = nz;
    out[7] = weight;
    out[8] = oldHeight;
    out[9] = newHeight;
    putColor(out + 10, newColor);
    putColor(out + 14, oldColor);
    std::copy_n(pick, 4, out + 18);
    m_vertexCursor += kStride3D;
}

// Overwrites a slot that beginSector has already made; it does not grow the vector, so the index
// count given there has to cover every call.
void GrafonPieDrawer::addIndex(uint32_t index) { m_indices[m_indexCursor++] = index; }

// Joins two neighbouring ring columns of two vertices, inner then outer, with two triangles. Both
// columns must be written already, and m_runningVertex must still be at the earlier one. From
// vertex 0 it emits 0, 1, 3 and 3, 2, 0, then moves on to 2.
void GrafonPieDrawer::connectSlice2D()
{
    const uint32_t c = m_runningVertex;
    for (uint32_t index : {c, c + 1, c + 3, c + 3, c + 2, c})
        addIndex(index);
    m_runningVertex += 2;
}

// Joins two columns of six vertices in the order addSlice3D writes them: 0 to 3 belong to the
// walls, 4 and 5 to the top. The later column is at c + 6. These 18 indices make the inner wall,
// outer wall and top; no underside is built.
void GrafonPieDrawer::connectSlice3D()
{
    const uint32_t c = m_runningVertex;
    for (uint32_t index : {c + 6, c, c + 3, c + 3, c + 9, c + 6,         // inner wall
                           c + 1, c + 7, c + 8, c + 8, c + 2, c + 1,     // outer wall
                           c + 5, c + 11, c + 10, c + 10, c + 4, c + 5}) // top
        addIndex(index);
    m_runningVertex += 6;
}

// The counterpart for a slice without a hole, whose columns have three vertices: outer base, outer
// top, and the outer top again with an upward normal. Two triangles make the outer wall, and one
// from the centre vertex f makes the top, nine indices in all.
void GrafonPieDrawer::connectSliceFan3D()
{
    const uint32_t c = m_runningVertex;
    const uint32_t f = m_firstVertex;
    for (uint32_t index : {c, c + 3, c + 1, c + 1, c + 3, c + 4, f, c + 2, c + 5})
        addIndex(index);
    m_runningVertex += 3;
}

void GrafonPieDrawer::addBorderPoint(float oldRadius, float newRadius, float oldAngle, float newAngle, float oldHeight,
                                     float newHeight)
{
    // Unlike the main models' cursor, this one counts vertices, so it is scaled by the stride here
    // and moves by one per point.
    float* out = m_borderVertices.data() + m_borderCursor * kBorderStride;
    out[0] = newRadius;
    out[1] = newAngle;
    out[2] = 0;
    out[3] = 0;
    out[4] = oldRadius;
    out[5] = oldAngle;
    out[6] = 0;
    out[7] = oldHeight;
    out[8] = newHeight;
    putColor(out + 9, m_newBorderColor);
    putColor(out + 13, m_oldBorderColor);
    ++m_borderCursor;
}

// Writes the closed outline of one face as pairs of points, each pair one line: from the centre or
// inner radius to the outer arc, along the arc, and back. The count is 4 x columns + 2 with a hole
// and 2 x columns + 2 without, which the callers' border sizes rely on.
void GrafonPieDrawer::addBorderSector(const GrafonSector& o, const GrafonSector& n, uint64_t columns, bool top,
                                      bool hole)
{
    const float oldHeight = top ? o.top : o.base;
    const float newHeight = top ? n.top : n.base;
    const float oldCentre = hole ? o.inner : 0;
    const float newCentre = hole ? n.inner : 0;
    addBorderPoint(oldCentre, newCentre, -o.start, -n.start, oldHeight, newHeight);
    float a = o.start, b = n.start;
    for (uint64_t i = 0; i < columns; ++i) {
        if (i + 1 == columns)
            a = o.end, b = n.end;
        // Every arc point is written twice, as the end of one line and the start of the next. With
        // the single point before the arc this pairs up as centre-q0, q0-q1, q1-q2 and so on.
        addBorderPoint(o.outer, n.outer, -a, -b, oldHeight, newHeight);
        addBorderPoint(o.outer, n.outer, -a, -b, oldHeight, newHeight);
        a = std::min(o.end, a + kStepF);
        b = std::min(n.end, b + kStepF);
    }
    a = o.end, b = n.end;
    // The inner arc runs backwards from the end angle, so the line between the two arcs becomes
    // the outline's edge at the slice's end.
    if (hole) {
        for (uint64_t i = 0; i < columns; ++i) {
            if (i + 1 == columns)
                a = o.start, b = n.start;
            addBorderPoint(o.inner, n.inner, -a, -b, oldHeight, newHeight);
            addBorderPoint(o.inner, n.inner, -a, -b, oldHeight, newHeight);
            a = std::max(o.start, a - kStepF);
            b = std::max(n.start, b - kStepF);
        }
        a = o.start, b = n.start;
    }
    addBorderPoint(oldCentre, newCentre, -a, -b, oldHeight, newHeight);
}

// ------------------------------------------------------------ 2D

void GrafonPieDrawer::addSector2D(const GrafonSector& o, const GrafonSector& n, const GrafonVector& oldColor1,
                                  const GrafonVector& newColor1, const GrafonVector& oldColor2,
                                  const GrafonVector& newColor2, const float* pick, GrafonPointHighlighter* highlighter,
                                  GrafonPoint* point)
{
    // Old and new state share the same vertices, so a hole in either one needs the ring layout for
    // both. A slice unfolding from inner radius 0 to 0.5 is therefore built as a ring from the
    // start.
    const bool hole = o.inner > 0 || n.inner > 0;
    const uint64_t segments = segmentCount(o, n);
    const uint64_t vertices = hole ? 2 * segments + 2 : segments + 2;
    const uint64_t indices = hole ? 6 * segments : 3 * segments;
    const uint64_t borderVertices = hole ? 4 * segments + 6 : 2 * segments + 4;
    beginSector(o, n, vertices, indices, borderVertices, highlighter, point, 0, 0);
    if (m_borderThickness > 0)
        addBorderSector(o, n, segments + 1, false, hole);

    // The fan's centre must be the slice's first vertex, because the triangles below refer to it
    // as m_firstVertex.
    if (!hole)
        addVertex2D(0, 0, 0, 0, oldColor1, newColor1, pick);
    float a = o.start, b = n.start;
    for (uint64_t i = 0; i <= segments; ++i) {
        // Adding the step repeatedly rounds and leaves out the remainder, so the last column is
        // set to the exact end angles. Otherwise neighbouring slices could show a gap.
        if (i == segments)
            a = o.end, b = n.end;
        if (hole)
            addVertex2D(o.inner, n.inner, -a, -b, oldColor1, newColor1, pick);
        addVertex2D(o.outer, n.outer, -a, -b, oldColor2, newColor2, pick);
        if (i > 0) {
            if (hole) {
                connectSlice2D();
            } else {
                // m_runningVertex starts at the centre, so the arc vertices are one ahead of it.
                // With the centre at 0 the triangles are 0, 1, 2, then 0, 2, 3.
                for (uint32_t index : {m_firstVertex, m_runningVertex + 1, m_runningVertex + 2})
                    addIndex(index);
                m_runningVertex += 1;
            }
        }
        // Both angles advance by the same step and stop at their own ends. The narrower of the two
        // states reaches its end first, and its remaining columns fall together there, which keeps
        // the vertex counts equal.
        a = std::min(o.end, a + kStepF);
        b = std::min(n.end, b + kStepF);
    }
}

// ------------------------------------------------------------ 3D

void GrafonPieDrawer::addSide3D(const GrafonSector& o, const GrafonSector& n, float oldAngle, float newAngle, float nx,
                                float nz, const uint32_t* offsets, const GrafonVector& oldColor1,
                                const GrafonVector& newColor1, const GrafonVector& oldColor2,
                                const GrafonVector& newColor2, const float* pick)
{
    // The four corners run inner base, outer base, outer top, inner top; the offset tables number
    // them in this order. The radial weight is 0 because a flat side has one normal throughout.
    addVertex3D(o.inner, n.inner, oldAngle, newAngle, nx, 0, nz, 0, o.base, n.base, oldColor1, newColor1, pick);
    addVertex3D(o.outer, n.outer, oldAngle, newAngle, nx, 0, nz, 0, o.base, n.base, oldColor2, newColor2, pick);
    addVertex3D(o.outer, n.outer, oldAngle, newAngle, nx, 0, nz, 0, o.top, n.top, oldColor2, newColor2, pick);
    addVertex3D(o.inner, n.inner, oldAngle, newAngle, nx, 0, nz, 0, o.top, n.top, oldColor1, newColor1, pick);
    for (int k = 0; k < 6; ++k)
        addIndex(m_runningVertex + offsets[k]);
    m_runningVertex += 4;
}

void GrafonPieDrawer::addSlice3D(const GrafonSector& o, const GrafonSector& n, float oldAngle, float newAngle,
                                 const GrafonVector& oldColor1, const GrafonVector& newColor1,
                                 const GrafonVector& oldColor2, const GrafonVector& newColor2, const float* pick)
{
    // The four wall vertices have no fixed normal, only a radial weight: -1 turns the inner wall
    // towards the axis, 1 turns the outer wall away from it.
    addVertex3D(o.inner, n.inner, oldAngle, newAngle, 0, 0, 0, -1, o.base, n.base, oldColor1, newColor1, pick);
    addVertex3D(o.outer, n.outer, oldAngle, newAngle, 0, 0, 0, 1, o.base, n.base, oldColor2, newColor2, pick);
    addVertex3D(o.outer, n.outer, oldAngle, newAngle, 0, 0, 0, 1, o.top, n.top, oldColor2, newColor2, pick);
    addVertex3D(o.inner, n.inner, oldAngle, newAngle, 0, 0, 0, -1, o.top, n.top, oldColor1, newColor1, pick);
    // The top's two corners repeat the positions of the walls' upper ones with an upward normal,
    // so that the edge between wall and top is lit sharply.
    addVertex3D(o.inner, n.inner, oldAngle, newAngle, 0, 1, 0, 0, o.top, n.top, oldColor1, newColor1, pick);
    addVertex3D(o.outer, n.outer, oldAngle, newAngle, 0, 1, 0, 0, o.top, n.top, oldColor2, newColor2, pick);
}

void GrafonPieDrawer::addSector3D(const GrafonSector& o, const GrafonSector& n, const GrafonVector& oldColor1,
                                  const GrafonVector& newColor1, const GrafonVector& oldColor2,
                                  const GrafonVector& newColor2, const float* pick, GrafonPointHighlighter* highlighter,
                                  GrafonPoint* point)
{
    // The two sides face opposite ways along the turn, so the second table lists the same corners
    // in reverse to keep the winding facing outwards on both.
    static constexpr uint32_t kStartSide[6] = {0, 1, 2, 2, 3, 0};
    static constexpr uint32_t kEndSide[6] = {2, 1, 0, 0, 3, 2};
    const bool hole = o.inner > 0 || n.inner > 0;
    const uint64_t segments = segmentCount(o, n);
    // Each column takes 6 or 3 vertices and the two sides 4 each; without a hole the centre adds
    // one more. One segment with a hole gives 2 x 6 + 8 = 20 vertices and 18 + 12 = 30 indices.
    const uint64_t vertices = (segments + 1) * (hole ? 6 : 3) + (hole ? 8 : 9);
    const uint64_t indices = segments * (hole ? 18 : 9) + 12;
    const uint64_t borderVertices = hole ? 8 * segments + 20 : 4 * segments + 14;
    beginSector(o, n, vertices, indices, borderVertices, highlighter, point, o.top, n.top);

    if (m_borderThickness > 0) {
        addBorderSector(o, n, segments + 1, false, hole);
        addBorderSector(o, n, segments + 1, true, hole);
        // Upright border lines join the lower and upper outlines at the slice's corners: four with
        // a hole, three without, as both inner corners then meet on the axis. That is the 8 or 6
        // vertices beyond the two outlines.
        auto edge = [&](float oldRadius, float newRadius, float oldAngle, float newAngle) {
            addBorderPoint(oldRadius, newRadius, oldAngle, newAngle, o.base, n.base);
            addBorderPoint(oldRadius, newRadius, oldAngle, newAngle, o.top, n.top);
        };
        if (hole) {
            edge(o.inner, n.inner, -o.start, -n.start);
            edge(o.inner, n.inner, -o.end, -n.end);
        } else {
            edge(0, 0, 0, 0);
        }
        edge(o.outer, n.outer, -o.start, -n.start);
        edge(o.outer, n.outer, -o.end, -n.end);
    }

    // The body's inner wall sits a hair inside the border's.
    GrafonSector body = n;
    if (body.inner > 0)
        body.inner -= 0.0001f;
    if (!hole) {
        addVertex3D(0, 0, 0, 0, 0, 1, 0, 0, o.top, body.top, oldColor1, newColor1, pick);
        // Steps past the centre, so that the start side's indices begin at its own first corner.
        m_runningVertex += 1;
    }
    float a = o.start, b = n.start;
    for (uint64_t i = 0; i <= segments; ++i) {
        if (i == segments)
            a = o.end, b = n.end;
        if (i == 0) {
            // The side comes before the first column and moves m_runningVertex past its four
            // corners, leaving it at that column. The normal (sin b, 0, cos b) points against the
            // direction of the slice's sweep and is taken from the new angle alone.
            addSide3D(o, body, -a, -b, std::sin(b), std::cos(b), kStartSide, oldColor1, newColor1, oldColor2, newColor2,
                      pick);
            if (hole)
                addSlice3D(o, body, -a, -b, oldColor1, newColor1, oldColor2, newColor2, pick);
        } else if (hole) {
            addSlice3D(o, body, -a, -b, oldColor1, newColor1, oldColor2, newColor2, pick);
            connectSlice3D();
        }
        if (!hole) {
            addVertex3D(o.outer, body.outer, -a, -b, 0, 0, 0, 1, o.base, body.base, oldColor2, newColor2, pick);
            addVertex3D(o.outer, body.outer, -a, -b, 0, 0, 0, 1, o.top, body.top, oldColor2, newColor2, pick);
            addVertex3D(o.outer, body.outer, -a, -b, 0, 1, 0, 0, o.top, body.top, oldColor2, newColor2, pick);
            if (i > 0)
                connectSliceFan3D();
        }
        if (i == segments) {
            // After the last connection m_runningVertex is still at the last column, so that
            // column is skipped before the end side is indexed. For one segment with a hole: side
            // 0 to 3, columns at 4 and 10, end side from 16.
            m_runningVertex += hole ? 6 : 3;
            addSide3D(o, body, -a, -b, -std::sin(b), -std::cos(b), kEndSide, oldColor1, newColor1, oldColor2, newColor2,
                      pick);
        }
        a = std::min(o.end, a + kStepF);
        b = std::min(n.end, b + kStepF);
    }
    // Only the new height counts, so a slice that is sinking does not hold the maximum at its old
    // height.
    m_maxTopHeight = std::max(m_maxTopHeight, n.top);
}
