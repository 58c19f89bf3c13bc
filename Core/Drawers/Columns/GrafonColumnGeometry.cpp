// The column drawer's geometry: column widths and positions in their
// category cells, bottom shifts, stacking, and the vertices and indices of
// bodies and rounded caps in the model buffers.
#include "GrafonColumnDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonTooltip.h"
#include "NGLEffect.h"
#include "NGLShaderRepo.h"
#include "NMemoryManager.h"
#include "NModuleLog.h"
#include "NNumber.h"

namespace {

// Corner codes as (u, v).
void cornerCodeUV(int64_t code, float& u, float& v)
{
    // Codes 0 to 3 are the corners: bit 0 gives the sign of u and bit 1 that of v, so code 2 is
    // (-1, 1). Any code outside 0 to 5, such as the -1 of a cap's fan centres, gives (0, 0).
    switch (code) {
    case 0:
        u = -1, v = -1;
        break;
    case 1:
        u = 1, v = -1;
        break;
    case 2:
        u = -1, v = 1;
        break;
    case 3:
        u = 1, v = 1;
        break;
    case 4:
        u = -1, v = 0;
        break;
    case 5:
        u = 1, v = 0;
        break;
    default:
        u = 0, v = 0;
        break;
    }
}

} // namespace

// ------------------------------------------------------------ geometry

float GrafonColumnDrawer::obtainWidth(bool sx, bool sy, bool sz) const
{
    // The result is half a thickness, hence the 0.5 on each path. A thickness resolved here wins
    // over the cell step and skips both the fill ratio and the depth limit of 3D.
    GrafonColumnSeriesSettings* own = m_settings;
    if (own && own->thickness > 0) {
        const GrafonValueAxisKind kind = GrafonValueAxisKind(own->thicknessResolvingValueAxis);
        // A kind outside the cartesian system names no axis: the cell
        // step decides as without a thickness.
        if (kind >= 0 && kind < GrafonCartesianSystem::kAxisCount)
            return float(0.5 * chart()->cartesianSystem()->valueAxisForKind(kind)->resolveLength(own->thickness));
    }
    const float width = float(categoryAxis(sx, sy)->resolveCellStep()) * m_fillRatio * 0.5f;
    if (!m_drawIn3D)
        return width;
    const float depth = float(depthAxis(sz)->resolveCellStep()) * m_fillRatio * 0.5f;
    return std::min(width, depth);
}

// In 2D a grouped column gets the width divided by the series count, so five series leave a fifth
// each. In 3D the divisor is the side of the smallest square grid that holds them: ceil(sqrt(5)) =
// 3. Without grouping the size is the plain width.
void GrafonColumnDrawer::calcColumnSize(float& size, uint64_t seriesCount, bool sx, bool sy, bool sz,
                                        bool forceAbsolute) const
{
    const bool grouped = m_shouldGroupColumns && (forceAbsolute || chart()->cartesianSystem()->valueAxesType() == 0);
    size = obtainWidth(sx, sy, sz);
    if (!grouped)
        return;
    const uint64_t n = std::max<uint64_t>(seriesCount, 1);
    size /= m_drawIn3D ? float(std::ceil(std::sqrt(double(n)))) : float(n);
}

// Fills current[0] for one point: x the category coordinate, y the top and w the bottom of the
// stacked column, z the depth in 3D only. The storage must already hold a vector. Goes before
// animationIndex and obtainBottomShift, which read the position and the sign flag left here.
void GrafonColumnDrawer::obtainValues(GrafonPointState* state, bool sx, bool sy, bool sz, bool forceAbsolute,
                                      bool separateSums)
{
    GrafonVectorStorage& storage = *vectorStorage();
    GrafonVector& position = storage.current[0];
    const double value = m_swapped ? state->x() : state->y();
    const double category = m_swapped ? state->y() : state->x();
    GrafonValueAxis* along = categoryAxis(sx, sy);
    GrafonValueAxis* depth = depthAxis(sz);
    GrafonValueAxis* up = valueAxis(sx, sy);

    float bottom = 0;
    float top = 0;
    stackValue(float(value), along->resolveCell(category), depth->resolveCell(state->z()), sx, sy, sz, forceAbsolute,
               separateSums, bottom, top);
    storage.currentExtraFlag = float(value) < 0 ? 1 : 0;
    position.w = float(up->resolveCoordinate(bottom));
    position.y = float(up->resolveCoordinate(top));
    position.x = float(along->resolveCoordinate(category));
    if (m_drawIn3D)
        position.z = float(depth->resolveCoordinate(state->z()));
}

// Gives 0 to 3: the flag of the category axis is worth 2 and a negative value 1. Swapped columns
// have their category along y, hence sy there.
uint32_t GrafonColumnDrawer::shiftArray(bool sx, bool sy, bool negative) const
{
    const bool secondary = m_swapped ? sy : sx;
    return (secondary ? 2u : 0u) + (negative ? 1u : 0u);
}

// Reads the radius that the column before it left for the same cell and sign, then leaves its own:
// after radii 3 and 2 the third column gets a shift of 2. Columns must therefore come in stacking
// order and once each, or a column would read its own radius.
void GrafonColumnDrawer::obtainBottomShift(float oldRadius, float newRadius, float& oldShift, float& newShift, bool sx,
                                           bool sy, GrafonPointState* state)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const double category = m_swapped ? state->y() : state->x();
    const int64_t cell = categoryAxis(sx, sy)->resolveCell(category);

    // Old and new state are looked up apart, since a value may change sign between updates: from 5
    // to -2 the old shift comes from the positive record, the new one from the negative.
    // updateCachedStruct sets the old sign, so it has to run first.
    const bool oldNegative = storage.previousExtraFlag != 0;
    NTRawArray<GrafonCornerShift>& oldRecords = m_cornerShifts[shiftArray(sx, sy, oldNegative)];
    // A cell outside the records leaves the shift untouched, so the caller must give it a starting
    // value.
    if (cell >= 0 && uint64_t(cell) < oldRecords.count()) {
        GrafonCornerShift& record = oldRecords[uint64_t(cell)];
        float& kept = oldNegative ? record.oldNegative : record.oldPositive;
        oldShift = kept;
        kept = oldRadius;
    }
    const bool newNegative = storage.currentExtraFlag != 0;
    NTRawArray<GrafonCornerShift>& newRecords = m_cornerShifts[shiftArray(sx, sy, newNegative)];
    if (cell >= 0 && uint64_t(cell) < newRecords.count()) {
        GrafonCornerShift& record = newRecords[uint64_t(cell)];
        float& kept = newNegative ? record.newNegative : record.newPositive;
        newShift = kept;
        kept = newRadius;
    }
}

// Type 1 staggers by series, type 2 by category cell; other types give index 0. Type 2 also
// remembers the largest index for setAnimationIndexCount.
uint64_t GrafonColumnDrawer::animationIndex(uint64_t seriesIndex, bool sx, bool sy)
{
    switch (m_animationType) {
    case 1:
        return seriesIndex;
    case 2: {
        GrafonValueAxis* axis = categoryAxis(sx, sy);
        // The position already holds a coordinate, so it goes back through the axis to a category
        // before its cell can be found. Cells below 0 share index 0.
        const int64_t cell = axis->resolveCell(axis->inverseResolveCoordinate(vectorStorage()->current[0].x));
        const uint64_t index = cell < 0 ? 0 : uint64_t(cell);
        m_maxAnimationIndex = std::max(m_maxAnimationIndex, index);
        return index;
    }
    default:
        return 0;
    }
}

// For type 2 this has to follow the animationIndex calls of the points, as it counts from the
// largest index seen: cells 0 to 4 give 5. An unknown type sends nothing.
void GrafonColumnDrawer::setAnimationIndexCount()
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return;
    uint64_t count = 0;
    switch (m_animationType) {
    case 0:
        count = 1;
        break;
    case 1:
        count = series()->count();
        break;
    case 2:
        count = m_maxAnimationIndex + 1;
        break;
    default:
        return;
    }
    manager->addToTransaction(this, NNumber::numberWithUInt64(count), GrafonSeparatePointDrawerIndexCountPropKey);
}

// ------------------------------------------------------------ stacking

void GrafonColumnDrawer::stackValue(float value, int64_t cell, int64_t depthCell, bool sx, bool sy, bool sz,
                                    bool absolute, bool separate, float& bottom, float& top)
{
    chart()->addValueToCache(value, cell, depthCell, sx, sy, sz, absolute, separate, bottom, top);
}

// ------------------------------------------------------------ vertices

void GrafonColumnDrawer::addVertex2D(const NPoint& oldFootprint, const NPoint& newFootprint, float oldHeight,
                                     float newHeight, float oldOffsetX, float oldOffsetY, float newOffsetX,
                                     float newOffsetY, const GrafonVector& oldFill, const GrafonVector& newFill,
                                     const GrafonVector& oldBorder, const GrafonVector& newBorder,
                                     uint64_t staggerIndex, int64_t cornerCode)
{
    // The cursor counts floats, and the buffer must already have room for the vertex. Old and new
    // state lie side by side in it, so one buffer serves the whole transition.
    float* v = m_vertices + m_vertexCursor;
    float newX = float(newFootprint.x), newY = newHeight, oldX = float(oldFootprint.x), oldY = oldHeight;
    // Exchanging x and y lays the column on its side, and the offsets have to turn with the
    // positions. The exchange also mirrors the shape, which addRoundedCorners makes up for in its
    // indices.
    if (m_swapped) {
        std::swap(newX, newY);
        std::swap(oldX, oldY);
        std::swap(newOffsetX, newOffsetY);
        std::swap(oldOffsetX, oldOffsetY);
    }
    v[0] = newX;
    v[1] = newY;
    v[2] = float(newFootprint.y);
    v[3] = float(staggerIndex);
    v[4] = oldX;
    v[5] = oldY;
    v[6] = float(oldFootprint.y);
    cornerCodeUV(cornerCode, v[7], v[8]);
    v[9] = m_borderThickness;
    v[10] = newFill.x, v[11] = newFill.y, v[12] = newFill.z, v[13] = newFill.w;
    v[14] = oldFill.x, v[15] = oldFill.y, v[16] = oldFill.z, v[17] = oldFill.w;
    v[18] = m_lookupColor[0], v[19] = m_lookupColor[1], v[20] = m_lookupColor[2];
    v[21] = newBorder.x, v[22] = newBorder.y, v[23] = newBorder.z;
    v[24] = oldBorder.x, v[25] = oldBorder.y, v[26] = oldBorder.z;
    v[27] = newOffsetX, v[28] = newOffsetY, v[29] = oldOffsetX, v[30] = oldOffsetY;
    m_vertexCursor += kFloatsPerVertex;
}

// Builds a cap from 22 vertices: a fan centre for A, ten arc vertices, a fan centre for B and ten
// more. They all carry the footprint and height of A or B; only the offsets shape the arcs.
void GrafonColumnDrawer::addRoundedCorners(const NPoint& oldA, const NPoint& oldB, const NPoint& newA,
                                           const NPoint& newB, float oldHeight, float newHeight, float oldRadius,
                                           float newRadius, const GrafonVector& oldFill, const GrafonVector& newFill,
                                           const GrafonVector& oldBorder, const GrafonVector& newBorder,
                                           uint64_t staggerIndex, unsigned int floatsPerVertex)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const bool oldNegative = storage.previousExtraFlag != 0;
    const bool newNegative = storage.currentExtraFlag != 0;
    // With a radius of 4 a positive column gets d = -4, so A's centre has the offset (-4, -4) and
    // B's (4, -4). A negative column gets d = 4, which turns the cap round.
    const float oldD = oldNegative ? oldRadius : -oldRadius;
    const float newD = newNegative ? newRadius : -newRadius;
    const float oldSigma = oldNegative ? -1.0f : 1.0f;
    const float newSigma = newNegative ? -1.0f : 1.0f;
    // A positive cap reads table entries 0 to 18, a negative one 19 to 37. The two arcs share the
    // middle entry, start + 9.
    const uint64_t oldStart = oldNegative ? 19 : 0;
    const uint64_t newStart = newNegative ? 19 : 0;
    // With a border u runs from 0 at the fan centres to -1 on the arc; without one it is 0
    // throughout the cap.
    const int64_t arcCode = m_borderThickness > 0 ? 4 : -1;
    // floatsPerVertex must equal the stride addVertex2D moves by, or the indices would name the
    // wrong vertices.
    const uint64_t c = m_vertexCursor / floatsPerVertex;

    addVertex2D(oldA, newA, oldHeight, newHeight, oldD, oldD, newD, newD, oldFill, newFill, oldBorder, newBorder,
                staggerIndex, -1);
    for (uint64_t k = 0; k < 10; ++k) {
        const uint64_t eo = oldStart + k, en = newStart + k;
        addVertex2D(oldA, newA, oldHeight, newHeight, (1 - oldSigma * m_cornerCos[eo]) * oldD,
                    (1 - m_cornerSin[eo]) * oldD, (1 - newSigma * m_cornerCos[en]) * newD, (1 - m_cornerSin[en]) * newD,
                    oldFill, newFill, oldBorder, newBorder, staggerIndex, arcCode);
    }
    addVertex2D(oldB, newB, oldHeight, newHeight, -oldD, oldD, -newD, newD, oldFill, newFill, oldBorder, newBorder,
                staggerIndex, -1);
    for (uint64_t k = 0; k < 10; ++k) {
        const uint64_t eo = oldStart + 9 + k, en = newStart + 9 + k;
        addVertex2D(oldB, newB, oldHeight, newHeight, -(1 + oldSigma * m_cornerCos[eo]) * oldD,
                    (1 - m_cornerSin[eo]) * oldD, -(1 + newSigma * m_cornerCos[en]) * newD,
                    (1 - m_cornerSin[en]) * newD, oldFill, newFill, oldBorder, newBorder, staggerIndex, arcCode);
    }

    uint32_t* out = m_indices + m_indexCursor;
    // Two corners change places when swapped, because mirroring the cap would otherwise reverse
    // the winding of its triangles.
    auto triangle = [&](uint64_t a, uint64_t b, uint64_t d) {
        out[0] = uint32_t(a);
        out[1] = uint32_t(m_swapped ? d : b);
        out[2] = uint32_t(m_swapped ? b : d);
        out += 3;
    };
    for (uint64_t i = 1; i <= 9; ++i)
        triangle(c, c + i, c + i + 1);
    triangle(c, c + 10, c + 12);
    triangle(c, c + 12, c + 11);
    for (uint64_t j = 12; j <= 20; ++j)
        triangle(c + 11, c + j, c + j + 1);
    // The 9 + 2 + 9 triangles take 60 indices, which kCapIndices has to match.
    m_indexCursor += GrafonColumnDrawer::kCapIndices;
}

// ------------------------------------------------------------ buffers

bool GrafonColumnDrawer::allocateModelBuffers(uint64_t floatCount, uint64_t indexCount)
{
    // The old buffers go first, so after a failure both pointers are null. The cursors are not
    // touched here and have to be set by the caller.
    freeBuffers();
    constexpr uint64_t kMaxBytes = std::numeric_limits<size_t>::max();
    // Dividing the limit instead of multiplying the count avoids overflow. With a 32-bit size_t
    // more than 1073741823 floats are refused.
    if (floatCount > kMaxBytes / sizeof(float) || indexCount > kMaxBytes / sizeof(uint32_t)) {
        NModuleLog("GrafonColumnDrawer", this, NLogLevelError,
                   "model of %llu floats and %llu indices left out: too large for a byte count",
                   (unsigned long long)floatCount, (unsigned long long)indexCount);
        return false;
    }
    // A failed allocation gives null instead of an exception. If only one of the two fails,
    // freeBuffers releases the other.
    m_vertices = new (std::nothrow) float[size_t(floatCount)];
    m_indices = new (std::nothrow) uint32_t[size_t(indexCount)];
    if (!m_vertices || !m_indices) {
        freeBuffers();
        NModuleLog("GrafonColumnDrawer", this, NLogLevelError,
                   "model of %llu floats and %llu indices left out: no memory", (unsigned long long)floatCount,
                   (unsigned long long)indexCount);
        return false;
    }
    // Both are written once, every float and index of them, before the
    // model takes them.
    NAdviseHugePages(m_vertices, size_t(floatCount) * sizeof(float));
    NAdviseHugePages(m_indices, size_t(indexCount) * sizeof(uint32_t));
    return true;
}

void GrafonColumnDrawer::freeBuffers()
{
    delete[] m_vertices;
    delete[] m_indices;
    m_vertices = nullptr;
    m_indices = nullptr;
}
