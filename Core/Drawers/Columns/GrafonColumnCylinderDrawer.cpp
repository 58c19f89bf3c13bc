/*
 * Builds the vertex and index buffers of 3D columns drawn as prisms or cylinders; 2D charts are
 * handed to the plain column drawer. updateData first counts the visible bodies and sizes the
 * buffers from that count. drawPoint then prepares one body at a time in the shared vector
 * storage, and the body writer turns its current and previous state into vertices. A buffer
 * becomes a model only once it is full, so the counting and drawing passes must agree on which
 * points are drawn. Bodies of vanished points come last, before the new cache replaces the old
 * one.
 */
#include "GrafonColumnCylinderDrawer.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NNumber.h"

// ------------------------------------------------------------ geometry

void GrafonCylinderGeometry::buildTables(uint64_t resolution, NTRawArray<float>& cosines, NTRawArray<float>& sines)
{
    NAssert(resolution >= 3, "GrafonColumnCylinderDrawer: resolution %llu below 3", (unsigned long long)resolution);
    // Four corners are turned by 45 degrees and stretched by the square root of 2, which puts them
    // at (1, 1), (-1, 1), (-1, -1) and (1, -1). The section is then a square parallel to the axes
    // whose half side is the radius. Other resolutions keep their corners on the unit circle, the
    // first at (1, 0).
    const double turn = resolution == 4 ? M_PI / 4 : 0.0;
    const double stretch = resolution == 4 ? 1.4142135623730951 : 1.0;
    cosines.resize(resolution + 1);
    sines.resize(resolution + 1);
    for (uint64_t i = 0; i < resolution; ++i) {
        double angle = 2 * M_PI * double(i) / double(resolution) + turn;
        cosines[i] = float(std::cos(angle) * stretch);
        sines[i] = float(std::sin(angle) * stretch);
    }
    // The closing entry repeats corner 0, so code that reads corners i - 1 and i can run up to i =
    // resolution without wrapping the index.
    cosines[resolution] = cosines[0];
    sines[resolution] = sines[0];
}

uint64_t GrafonCylinderGeometry::bodyVertexCount(uint64_t resolution, bool smooth)
{
    // Each cap takes a centre and one vertex per corner. Smooth sides share two vertices per
    // corner, flat sides need four per face. Resolution 4 gives 10 + 16 = 26 flat and 10 + 8 = 18
    // smooth. The sum must match what layOut emits, since buffer sizes and the full-buffer test
    // rest on it.
    return 2 * resolution + 2 + (smooth ? 2 * resolution : 4 * resolution);
}

uint64_t GrafonCylinderGeometry::modelVertexCapacity(uint64_t bodyVertices, uint64_t stride, uint64_t floatLimit)
{
    if (bodyVertices == 0 || stride == 0)
        return 0;
    // With a limit of 3000 floats, a stride of 30 and 26 vertices per body, 100 vertices would hit
    // the limit exactly, so 99 are left; three whole bodies fit and the result is 78.
    uint64_t vertices = floatLimit / stride;
    // A vertex count of exactly limit / stride would reach the limit.
    if (vertices * stride >= floatLimit)
        --vertices;
    // Rounding down to whole bodies keeps a body from being split between two models. The result
    // is 0 when not even one body fits, which updateData rejects with an assertion.
    return uint64_t(std::floor(double(vertices) / double(bodyVertices))) * bodyVertices;
}

NGLModelSettings GrafonCylinderGeometry::modelSettings()
{
    NGLModelSettings settings(1);
    // The component sizes below add up to 30, the number of floats writeBody stores per vertex. A
    // change to either side has to be made in both, and in the same order.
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
    NGLModelSettings settings(1);
    // Position with index, normal and fill make 4 + 3 + 4 = 11 floats, as written by
    // writeLiteBody.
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
    // The group is laid out as a nearly square grid. A total of 5 gives round(2.24) = 2 rows and
    // round(2.5) = 3 columns; both are kept at 1 or more so that the divisions below are valid.
    int64_t rows = std::max<int64_t>(1, roundHalfAway(std::sqrt(double(total))));
    int64_t columns = std::max<int64_t>(1, roundHalfAway(double(total) / double(rows)));
    int64_t k = int64_t(index);
    int64_t row = k / columns;
    // Rounding can leave fewer cells than members: 7 members give 3 rows of 2, and index 6 would
    // land in a fourth row. It is put into the last row instead, as its third column.
    if (row == rows)
        --row;
    int64_t column = k - row * columns;
    // The last row is centred by its missing cells. For 5 members pad is 6 - 5 = 1, so the two
    // members of the second row get dx of -size and +size, under -2, 0 and +2 sizes in the first
    // row. With 7 members pad is -1, and the three in the last row get -2, 0 and +2 sizes.
    int64_t pad = row == rows - 1 ? columns * rows - int64_t(total) : 0;
    dx = float(pad + 2 * column - columns + 1) * size;
    // Neighbours are two sizes apart because size is a half-width, and the grid as a whole is
    // centred on the category's own position.
    dz = float(2 * row - rows + 1) * size;
}

void GrafonCylinderGeometry::startShift(uint64_t count, uint64_t position, float& rowShift, float& columnShift)
{
    rowShift = columnShift = 0;
    if (count == 0)
        return;
    // This is the same grid as in groupOffset, but it yields small fractions instead of places.
    // Position 3 of 4 lies in row 1, column 1 of a 2 by 2 grid and gets 0.005 for both shifts.
    int64_t rows = std::max<int64_t>(1, roundHalfAway(std::sqrt(double(count))));
    int64_t columns = std::max<int64_t>(1, roundHalfAway(double(count) / double(rows)));
    int64_t row = int64_t(position) / columns;
    if (row == rows)
        --row;
    int64_t column = int64_t(position) - row * columns;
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
    // resized while it is in use. The closing entry is why the resolution is one less than the
    // count.
    NAssert(cosines.count() == sines.count() && m_resolution >= 3, "Index out of bounds");
}

void GrafonCylinderBodyWriter::triangle(uint32_t* indices, uint64_t& indexCount, uint64_t a, uint64_t b,
                                        uint64_t c) const
{
    // Exchanging x and y mirrors the body, which reverses the winding of its triangles. Exchanging
    // the last two indices as well reverses it back, so each face still points outwards.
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

// The first value runs from -1 at the top end to 1 at the bottom end, the second from -1 at corner
// i - 1 to 1 at corner i of a flat face.
const float kCornerUV[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

inline void cylinderPosition(const GrafonVector& g, float radius, const float* cosines, const float* sines,
                             int64_t corner, bool top, float* out)
{
    out[0] = g.x;
    // A body stores both ends in one vector, y for the top and w for the bottom, with x and z
    // shared as its axis. The cap centres, corner -1, stay on that axis.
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
    // The emit callback advances vertexCount through the reference, so the first index must be
    // read before anything is emitted. It is not 0 for later bodies in the same buffer.
    const uint64_t base = vertexCount;
    // Top cap: a fan around its centre.
    emit(CylinderVertex{-1, true, 0, 1, 0, -1});
    for (uint64_t i = 0; i < r; ++i)
        emit(CylinderVertex{int64_t(i), true, 0, 1, 0, -1});
    for (uint64_t i = 0; i + 1 < r; ++i)
        triangle(indices, indexCount, base, base + 2 + i, base + 1 + i);
    // The last triangle joins corner r - 1 to corner 0, which the loop above cannot reach. With r
    // = 4 it uses base, base + 1 and base + 4, in the same turning direction as the others.
    triangle(indices, indexCount, base, base + 1, base + r);

    // Sides.
    const uint64_t sides = base + r + 1;
    if (m_smooth) {
        // Neighbouring faces share these vertices, so the normal points straight out from the axis
        // at each corner and the shading runs on across the edges. Its length is that of the
        // corner offset, not 1.
        for (uint64_t i = 0; i < r; ++i) {
            float nx = radius * m_cos[i], nz = radius * m_sin[i];
            emit(CylinderVertex{int64_t(i), true, nx, 0, nz, -1});
            emit(CylinderVertex{int64_t(i), false, nx, 0, nz, -1});
        }
        for (uint64_t i = 1; i <= r; ++i) {
            uint64_t top0 = sides + 2 * (i - 1), bottom0 = top0 + 1;
            // The modulo leads the last face back to the first pair of vertices: with r = 4 and i
            // = 4, top0 is sides + 6 and top1 is sides + 0.
            uint64_t top1 = sides + 2 * (i % r), bottom1 = top1 + 1;
            triangle(indices, indexCount, top0, top1, bottom0);
            triangle(indices, indexCount, top1, bottom1, bottom0);
        }
    } else {
        for (uint64_t i = 1; i <= r; ++i) {
            // A flat face has one normal, the mean of its two corner directions, so its four
            // vertices cannot be shared with its neighbours. For the square section, corners (1,
            // 1) and (-1, 1) give (0, 1) times the radius. At i = r this reads the closing table
            // entry.
            float nx = (radius * m_cos[i - 1] + radius * m_cos[i]) * 0.5f;
            float nz = (radius * m_sin[i - 1] + radius * m_sin[i]) * 0.5f;
            uint64_t face = sides + 4 * (i - 1);
            // Corner codes are set only for flat faces with a border. Smooth sides and both caps
            // carry -1 throughout, which writeBody stores as the coordinates (0, 0).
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
    // The fan turns the opposite way to the top cap, so this one faces down. Caps and sides
    // together make 4r triangles, or 12r indices, in both modes; r = 4 gives 48.
    for (uint64_t i = 0; i + 1 < r; ++i)
        triangle(indices, indexCount, bottom, bottom + 1 + i, bottom + 2 + i);
    triangle(indices, indexCount, bottom, bottom + r, bottom + 1);
}

void GrafonCylinderBodyWriter::writeBody(const GrafonVector* current, const GrafonVector* previous, float radius,
                                         float previousRadius, const float* selection, float borderThickness,
                                         uint64_t animationIndex, float* vertices, uint32_t* indices,
                                         uint64_t& vertexCount, uint64_t& indexCount) const
{
    // Slot 0 holds the geometry, slots 1 and 2 the bottom and top fill, slots 3 and 4 the top and
    // bottom border. Current and previous storage use the same layout, and drawPoint must fill
    // them in this order.
    const GrafonVector& g = current[0];
    const GrafonVector& p = previous[0];
    const float index = float(animationIndex);
    auto emit = [&](const CylinderVertex& v) {
        float* out = vertices + vertexCount * GrafonCylinderGeometry::kStride;
        float at[3], was[3];
        cylinderPosition(g, radius, m_cos, m_sin, v.corner, v.top, at);
        // The previous position uses the same corner and end as the current one, with its own
        // radius, so both describe the same vertex of the body in its old and new state.
        cylinderPosition(p, previousRadius, m_cos, m_sin, v.corner, v.top, was);
        putSwapped(out, at[0], at[1], at[2], m_swap);
        out[3] = index;
        // The normal is exchanged like the position; otherwise the sides of a bar would be lit as
        // if it stood upright. There is one normal per vertex, with no previous value beside it.
        putSwapped(out + 4, v.nx, v.ny, v.nz, m_swap);
        putSwapped(out + 7, was[0], was[1], was[2], m_swap);
        out[10] = v.corner2D >= 0 ? kCornerUV[v.corner2D][0] : 0;
        out[11] = v.corner2D >= 0 ? kCornerUV[v.corner2D][1] : 0;
        out[12] = borderThickness;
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
    // A thickness of -1, set by drawPoint when there is no border brush, turns the face corners
    // off here, as does 0.
    layOut(g, radius, borderThickness > 0, emit, indices, vertexCount, indexCount);
}

void GrafonCylinderBodyWriter::writeLiteBody(const GrafonVector* current, float radius, uint64_t animationIndex,
                                             float* vertices, uint32_t* indices, uint64_t& vertexCount,
                                             uint64_t& indexCount) const
{
    const GrafonVector& g = current[0];
    const float index = float(animationIndex);
    // The lite vertex has no previous state, border or selection colour, so the writer needs only
    // the current storage and passes no border corners to layOut.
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
    layOut(g, radius, false, emit, indices, vertexCount, indexCount);
}

// ------------------------------------------------------------ drawer

N_DEFINE_CLASSNAME(GrafonColumnCylinderDrawer);

namespace {

uint64_t tickCountOf(Grafon* chart, GrafonValueAxisKind kind)
{
    int64_t count = chart->cartesianSystem()->valueAxisForKind(kind)->m_tickCount;
    // Negative counts become 0, so the conversion to an unsigned key cannot turn them into huge
    // numbers.
    return count > 0 ? uint64_t(count) : 0;
}

} // namespace

GrafonColumnCylinderDrawer::GrafonColumnCylinderDrawer()
{
    m_cylinderCos.setFlags(NTRawArray<float>::kGrowPowerOfTwo);
    m_cylinderSin.setFlags(NTRawArray<float>::kGrowPowerOfTwo);
}

GrafonColumnCylinderDrawer::~GrafonColumnCylinderDrawer() = default;

bool GrafonColumnCylinderDrawer::setValueForProp(NObject* value, int key)
{
    if (key == GrafonColumnCylinderDrawerLiteRenderingPropKey) {
        // The flag queued by postLiteRendering uses this key. A value that is not a number
        // switches lite rendering off.
        NNumber* number = NQueryClass<NNumber>(value);
        m_liteRendering = number ? number->boolValue() : false;
        return true;
    }
    return GrafonColumnDrawer::setValueForProp(value, key);
}

void GrafonColumnCylinderDrawer::postLiteRendering(bool lite)
{
    // Without a render manager nothing is queued and m_liteRendering keeps its value.
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithBool(lite), GrafonColumnCylinderDrawerLiteRenderingPropKey);
}

void GrafonColumnCylinderDrawer::getSettings()
{
    GrafonColumnDrawer::getSettings();
    // The bar drawer replaces this method and hands its own settings to takeSettings, so the
    // fields copied there are the ones to use in shared code.
    takeSettings(settings());
}

void GrafonColumnCylinderDrawer::takeSettings(GrafonColumnSeriesSettings* own)
{
    // The object must not be null, as it is read at once. It is also kept, because updateData
    // later asks it whether rudiments are enabled.
    m_settings = own;
    m_columnGroupFillRatio = own->columnGroupFillRatio;
    m_shouldGroupColumns = own->shouldGroupColumns;
    m_fillRatio = own->fillRatio;
    m_animationType = uint64_t(int64_t(own->animationType));
    // Three is the smallest section that encloses an area, and the table builder asserts it, so
    // smaller settings are raised here.
    m_cylindersResolution = std::max<uint64_t>(3, own->cylindersResolution);
    m_smoothCylinders = own->shouldSmoothCylinders;
}

float GrafonColumnCylinderDrawer::obtainWidth() const
{
    GrafonColumnSeriesSettings* own = settings();
    GrafonCartesianSystem* system = chart()->cartesianSystem();
    // A positive thickness wins over the cell step, but only if it names an axis kind within
    // range; otherwise the width falls through to the cell step below.
    if (own && own->thickness > 0) {
        const GrafonValueAxisKind kind = GrafonValueAxisKind(own->thicknessResolvingValueAxis);
        if (kind >= 0 && kind < GrafonCartesianSystem::kAxisCount)
            return float(system->valueAxisForKind(kind)->resolveLength(own->thickness));
    }
    // Half of the filled part of a cell: a step of 1 and a ratio of 0.8 give 0.4. Swapped drawers
    // take the step from axis kind 2, so m_swapped has to be set before the width is asked for.
    return float(system->valueAxisForKind(m_swapped ? 2 : 0)->resolveCellStep()) * m_fillRatio * 0.5f;
}

void GrafonColumnCylinderDrawer::prepareTables()
{
    // The tables depend on the resolution alone, so they are rebuilt only when it changes. The
    // extra 1 is the closing entry.
    if (m_cylinderCos.count() != m_cylindersResolution + 1)
        GrafonCylinderGeometry::buildTables(m_cylindersResolution, m_cylinderCos, m_cylinderSin);
}

uint64_t GrafonColumnCylinderDrawer::stateIndex() const
{
    // A negative (or NaN) time index reads the first state.
    const float time = chart()->timeIndex();
    // The fraction is dropped, so a time index of 2.7 reads state 2.
    return time > 0 ? uint64_t(time) : 0;
}

void GrafonColumnCylinderDrawer::finishModels(ModelBuild& build, int32_t valueAxesType)
{
    // The keys are replaced only after the bodies are built, because drawPoint compares the new
    // layout with the m_last values of the previous update.
    storeLayoutKeys(valueAxesType);
    if (NGLRenderManager* manager = renderManager()) {
        NGLShaderRepo* repository = manager->shaderRepo();
        manager->addToTransaction(this, repository ? repository->effectForKey(kHighlight3DEffectKey) : nullptr,
                                  GrafonSeparatePointDrawerHighlightEffectPropKey);
        manager->addToTransaction(this, repository ? repository->effectForKey(kSelectionEffectKey) : nullptr,
                                  GrafonSeparatePointDrawerHighlightSelectionEffectPropKey);
    }
    setAnimationIndexCount();
    setModels(build.models);
}

void GrafonColumnCylinderDrawer::storeLayoutKeys(int32_t valueAxesType)
{
    Grafon* grafon = chart();
    m_lastValueAxesType = valueAxesType;
    m_lastShouldGroupColumns = m_shouldGroupColumns;
    m_lastTickCountX = tickCountOf(grafon, 0);
    m_lastTickCountSX = tickCountOf(grafon, 1);
    m_lastTickCountZ = tickCountOf(grafon, 4);
    m_lastTickCountSZ = tickCountOf(grafon, 5);
}

bool GrafonColumnCylinderDrawer::layoutKeysChanged(int32_t valueAxesType) const
{
    Grafon* grafon = chart();
    NMutableArray* cache = previousCache();
    // A missing cache counts as a change, as there is no earlier layout to continue from. The
    // other tests compare with what storeLayoutKeys saved, so a new key must be added to both
    // methods.
    return !cache || cache->count() != series()->count() || valueAxesType != m_lastValueAxesType
        || m_shouldGroupColumns != m_lastShouldGroupColumns || tickCountOf(grafon, 0) != m_lastTickCountX
        || tickCountOf(grafon, 1) != m_lastTickCountSX || tickCountOf(grafon, 4) != m_lastTickCountZ
        || tickCountOf(grafon, 5) != m_lastTickCountSZ;
}

void GrafonColumnCylinderDrawer::beginModels(ModelBuild& build, uint64_t total)
{
    build.remaining = total;
    // Both the total and maxVertices are multiples of bodyVertices, so each model holds whole
    // bodies. Five bodies of 26 vertices with a maximum of 78 make 130 vertices, split into models
    // of 78 and 52.
    build.capacity = std::min(build.maxVertices, total);
    build.vertexCount = build.indexCount = 0;
    if (build.capacity != 0)
        allocateModelBuffers(build.capacity * build.stride, build.capacity / build.bodyVertices * build.bodyIndices);
}

void GrafonColumnCylinderDrawer::flushIfFull(ModelBuild& build)
{
    // The buffer is handed over only when the last expected body is in. If fewer bodies are added
    // than were announced to beginModels, it never fills and its bodies get no model.
    if (build.vertexCount < build.capacity)
        return;
    NAssert(build.indexCount == build.capacity / build.bodyVertices * build.bodyIndices, "Out of index");
    // Ownership moves to the local pointers and on to the model. Clearing the members keeps the
    // buffers from having two owners and lets callers see afterwards that nothing is left open.
    std::unique_ptr<float[]> vertices(m_vertices);
    std::unique_ptr<uint32_t[]> indices(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
    if (vertices)
        build.models->addObject(GrafonModel::modelSettingVI(build.settings, std::move(vertices),
                                                            uint32_t(build.capacity * build.stride), std::move(indices),
                                                            uint32_t(build.indexCount), build.effectKey));
    // This also runs when there were no buffers and no model was added, so the following models
    // keep their sizes. In the example of 130 vertices, remaining goes from 130 to 52 and then to
    // 0, where nothing more is allocated.
    build.remaining = build.remaining > build.capacity ? build.remaining - build.capacity : 0;
    build.capacity = std::min(build.maxVertices, build.remaining);
    NAssert(build.capacity % build.bodyVertices == 0, "Upps!");
    if (build.capacity != 0)
        allocateModelBuffers(build.capacity * build.stride, build.capacity / build.bodyVertices * build.bodyIndices);
    build.vertexCount = build.indexCount = 0;
}

void GrafonColumnCylinderDrawer::addPoint3D(ModelBuild& build, uint64_t animationIndex)
{
    GrafonVectorStorage* storage = vectorStorage();
    if (m_vertices && m_indices) {
        // The writer is built for each body from the tables that prepareTables has filled. The
        // extra values of the storage are the radii of the new and the old state.
        GrafonCylinderBodyWriter writer(m_cylinderCos, m_cylinderSin, m_smoothCylinders, m_swapped);
        writer.writeBody(storage->current.items(), storage->previous.items(), storage->currentExtraValue,
                         storage->previousExtraValue, m_lookupColor, m_borderThickness, animationIndex, m_vertices,
                         m_indices, build.vertexCount, build.indexCount);
    } else {
        // The buffers could not be had (logged): the body's place stays
        // counted so that the models after it keep their layout.
        build.vertexCount += build.bodyVertices;
        build.indexCount += build.bodyIndices;
    }
}

void GrafonColumnCylinderDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    forgetPlaces();
    Grafon* grafon = chart();
    if (!grafon)
        return;
    const int32_t axesType = grafon->cartesianSystem()->valueAxesType();
    // Settings and the swap flag come first, since the 2D path, the width and the body writer
    // depend on them.
    getSettings();
    m_swapped = needSwap();
    // Without a cache there is no previous layout, so the current one is stored as the last one.
    // The comparisons in drawPoint then see equal keys.
    if (!previousCache())
        storeLayoutKeys(axesType);
    postLiteRendering(false);
    if (!grafon->drawIn3D()) {
        GrafonColumnDrawer::updateData();
        return;
    }

    // This calls the base of the column drawer directly, so the column drawer's own updateData is
    // skipped in 3D.
    GrafonSeparatePointDrawer::updateData();
    const uint64_t seriesCount = series()->count();
    if (seriesCount == 0) {
        setModels(nullptr);
        return;
    }
    const uint64_t timeIndex = stateIndex();
    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(int64_t(GrafonCylinderGeometry::kVectorCount));
    m_maxAnimationIndex = 0;
    m_drawIn3D = grafon->drawIn3D();
    NAssert(m_drawIn3D, "GrafonColumnCylinderDrawer: Not supported cylinder in 2d");

    const bool streaming = grafon->streamingMode();
    const bool layoutChanged = !streaming && layoutKeysChanged(axesType);
    // This is true when the start shift is decided for the whole chart rather than for each new
    // body: for one series, for grouped columns on axes type 0, or when the layout has changed.
    const bool singleLayout = seriesCount == 1 || (axesType == 0 && m_shouldGroupColumns) || layoutChanged;

    ModelBuild build;
    build.settings = GrafonCylinderGeometry::modelSettings();
    build.stride = m_vertexStride = GrafonCylinderGeometry::kStride;
    NSmartPtr<NMutableArray> cache = streaming ? nullptr : NMutableArray::mutableArray();
    NSmartPtr<GrafonSeriesCounter> counter = getSeriesCounter();
    prepareTables();

    // Count the drawable points and collect them in drawing order for the
    // picking colours (null for a series that is not selectable).
    std::vector<GrafonPoint*> pickPoints;
    uint64_t drawable = 0;
    GrafonVector bottom, top;
    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points() || one->points()->count() == 0)
            continue;
        const bool selectable = pointSelectionEnabled(one);
        for (uint64_t j = 0; j < one->points()->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            if (!state)
                continue;
            obtainColorsFromState(one, state, state->y(), bottom, top);
            // A body is counted if either end has some opacity, and drawPoint leaves out just
            // those with both at 0. The two tests have to stay in step, or the buffers would have
            // the wrong size and the picking colours would shift to other points.
            if (bottom.w > 0 || top.w > 0) {
                ++drawable;
                pickPoints.push_back(selectable ? point : nullptr);
            }
        }
    }
    if (drawable == 0) {
        // The points still feed the value cache.
        for (uint64_t i = 0; i < seriesCount; ++i) {
            GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
            if (!one || !one->visible() || !one->points())
                continue;
            for (uint64_t j = 0; j < one->points()->count(); ++j) {
                GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
                if (GrafonPointState* state = point ? point->state(timeIndex) : nullptr)
                    obtainValues(state, one->hostsOnSX, one->hostsOnSY, one->hostsOnSZ, one->forceAbsolute,
                                 one->needsSeparateSums);
            }
        }
        setModels(nullptr);
        return;
    }

    // The unlit column effects read pixel offsets that the full vertex does
    // not carry, so the bodies draw with the lit one at every shading model.
    build.effectKey = kLitEffectKey;
    m_pickColors.clear();
    m_pickIds.clear();
    if (grafon->pointSelectionEnabled()) {
        // Only ids added by this registration are copied, starting at the old count. drawPoint
        // reads colours and ids by m_drawnCount, four floats and one id per body, which is why
        // pickPoints keeps a null place for points that cannot be selected.
        const uint64_t first = pickingIds().count();
        m_pickColors.resize(pickPoints.size() * 4);
        registerPickingPoints(pickPoints.data(), unsigned(pickPoints.size()), m_pickColors.data());
        for (uint64_t p = first; p < pickingIds().count(); ++p)
            m_pickIds.push_back(pickingIds()[p]);
    }

    build.bodyVertices = GrafonCylinderGeometry::bodyVertexCount(m_cylindersResolution, m_smoothCylinders);
    build.bodyIndices = GrafonCylinderGeometry::bodyIndexCount(m_cylindersResolution);
    build.maxVertices = GrafonCylinderGeometry::modelVertexCapacity(build.bodyVertices, build.stride);
    NAssert(build.maxVertices > 0, "Upps!");
    build.models = NMutableArray::mutableArray();
    beginModels(build, drawable * build.bodyVertices);

    m_drawnCount = 0;
    // Without a counter the series are treated as a single slot, with total 1 and index 0.
    m_counterTotal = counter ? counter->count : 1;
    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points() || one->points()->count() == 0)
            continue;
        float size = 0;
        calcColumnSize(size, m_counterTotal, one->hostsOnSX, one->hostsOnSY, one->hostsOnSZ, one->forceAbsolute);
        storage.currentExtraValue = size;
        float rowShift = 0, columnShift = 0;
        GrafonCylinderGeometry::startShift(seriesCount, i, rowShift, columnShift);
        m_counterIndex = counter ? counter->index : 0;
        for (uint64_t j = 0; j < one->points()->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
            if (GrafonPointState* state = point ? point->state(timeIndex) : nullptr)
                drawPoint(build, one, i, j, point, state, cache, size, !streaming, singleLayout, layoutChanged,
                          axesType, rowShift, columnShift);
        }
        if (counter)
            ++counter->index;
    }
    // An open buffer here would mean that fewer bodies were drawn than counted.
    NAssert(!m_vertices, "Not null");
    // Models from this index on belong to vanished points, so it must be taken before
    // drawRudiments adds any.
    setModelRudimentIndex(int64_t(build.models->count()));

    if (m_settings->isRudimentEnabled && previousCache())
        drawRudiments(build);

    // The old cache is replaced only now because drawRudiments still reads its entries.
    setPreviousCache(cache);
    finishModels(build, axesType);
}

void GrafonColumnCylinderDrawer::drawPoint(ModelBuild& build, GrafonSolidSeries* one, uint64_t seriesIndex,
                                           uint64_t pointIndex, GrafonPoint* point, GrafonPointState* state,
                                           NMutableArray* cache, float size, bool shiftStart, bool singleLayout,
                                           bool layoutChanged, int32_t axesType, float rowShift, float columnShift)
{
    GrafonVectorStorage& storage = *vectorStorage();
    GrafonVector* current = storage.current.items();
    GrafonVector* previous = storage.previous.items();
    const bool sx = one->hostsOnSX, sy = one->hostsOnSY, sz = one->hostsOnSZ;

    obtainValues(state, sx, sy, sz, one->forceAbsolute, one->needsSeparateSums);
    current[0].cached = 1;
    obtainColorsFromState(one, state, state->y(), current[1], current[2]);
    // Leaving here does not advance m_drawnCount, in line with the count in updateData, which
    // passed over this point too.
    if (current[1].w == 0 && current[2].w == 0)
        return;

    // The border brush of the point's state takes precedence over that of the series.
    NWBrush* border = state->borderBrush() ? state->borderBrush() : one->borderBrush();
    if (border) {
        obtainColorsFromBrush(border, current[4], current[3]);
        current[3].cached = current[4].cached = 1;
        m_borderThickness = one->borderThickness();
    } else {
        m_borderThickness = -1;
        current[3].cached = current[4].cached = 0;
    }

    const bool selectable = pointSelectionEnabled(one);
    if (selectable && m_drawnCount < m_pickIds.size()) {
        std::copy_n(m_pickColors.data() + 4 * m_drawnCount, 4, m_lookupColor);
        point->setKey(m_pickIds[m_drawnCount]);
    }

    if (axesType == 0 && m_shouldGroupColumns) {
        float dx = 0, dz = 0;
        // The offset uses the full size, while the radius below is reduced by the fill ratio, so
        // the slots keep their distance and gaps appear. With size 0.5 and ratio 0.8 neighbours
        // are 1 apart with radius 0.4, which leaves 0.2 between them.
        GrafonCylinderGeometry::groupOffset(m_counterTotal, m_counterIndex, size, dx, dz);
        current[0].x += dx;
        current[0].z += dz;
    }
    // The writer takes y as the upper end. A column from 0 down to -3 arrives as y = -3, w = 0 and
    // is turned round, as its faces would otherwise point inwards.
    if (current[0].w > current[0].y)
        std::swap(current[0].w, current[0].y);
    if (borderThicknessIsChanged(seriesIndex, pointIndex, m_borderThickness))
        current[3].cached = current[4].cached = 0;
    storage.currentExtraValue = size * m_columnGroupFillRatio;

    updateCachedStruct(cache, seriesIndex, pointIndex, m_borderThickness, false, true);
    const bool isNew = !previous[0].cached;
    if (isNew) {
        // A body without a cached state starts with no height. Any animation type but 0 starts it
        // at its own lower end, so one from 2 to 5 starts at 2; type 0 starts it at the zero
        // value, which bars take from another axis.
        if (m_animationType != 0)
            previous[0].y = previous[0].w = current[0].w;
        else
            obtainZeroValue(previous[0], sx, sy, sz);
    }

    // The shifts differ between series, so bodies that would start in the same place are moved
    // slightly apart. In a single layout this happens to all bodies when the layout changed,
    // otherwise only to new ones; streaming never does it.
    if (shiftStart && (singleLayout ? layoutChanged : isNew)) {
        const bool shrink = (axesType != 0 && m_lastValueAxesType != 0)
            || (m_lastValueAxesType == 0 && !m_lastShouldGroupColumns) || (axesType == 0 && !m_shouldGroupColumns);
        if (shrink) {
            // Here the old radius is reduced instead of the position, and a higher top keeps more
            // of it: previous y of 0 gives a factor of 0.98, 0.5 gives 0.985 and 1 gives 0.99.
            storage.previousExtraValue *= 0.99f - 0.01f * (1 - previous[0].y);
        } else {
            // The old x is saved because the next line changes it and z needs the unshifted value.
            // From x = 1, z = 2 and a row shift of 0.005, x becomes 1 - 0.02 - 0.005 = 0.975.
            const float x = previous[0].x;
            previous[0].x -= 0.01f * previous[0].z + rowShift;
            previous[0].z -= 0.01f * x + columnShift;
        }
    }
    shiftNullValue(seriesIndex, isNew, previous[0].y);
    if (!selectable)
        m_lookupColor[0] = m_lookupColor[1] = m_lookupColor[2] = m_lookupColor[3] = 0;

    // The index position and the state of the buffer are noted before the body is added, as they
    // describe where its triangles begin.
    const uint64_t firstIndex = build.indexCount;
    const bool writing = m_vertices != nullptr;
    addPoint3D(build, animationIndex(seriesIndex, sx, sy));
    if (point->isControlPoint())
        anchorControlPoint(point, writing ? int64_t(build.models->count()) : -1, firstIndex, build.bodyIndices);
    flushIfFull(build);
    // The unreduced size is put back, so the next point of the series does not start from a radius
    // already multiplied by the fill ratio.
    storage.currentExtraValue = size;
    ++m_drawnCount;
}

void GrafonColumnCylinderDrawer::drawRudiments(ModelBuild& build)
{
    // The entries are counted first because beginModels needs the exact total. The loops below
    // must pick the same entries, or the last buffer would not fill.
    uint64_t vanished = 0;
    forEachVanishedEntry([&vanished](uint64_t, uint64_t, GrafonStructValue*) { ++vanished; });
    if (vanished == 0)
        return;
    beginModels(build, vanished * build.bodyVertices);
    m_lookupColor[0] = m_lookupColor[1] = m_lookupColor[2] = m_lookupColor[3] = 0;
    GrafonVectorStorage& storage = *vectorStorage();
    NMutableArray* old = previousCache();
    for (uint64_t r = 0; r < old->count() && build.remaining > 0; ++r) {
        NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(r));
        for (uint64_t e = 0, n = entries ? entries->count() : 0; e < n && build.remaining > 0; ++e) {
            GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e));
            if (!entry)
                continue;
            // The first entry of a row sets the border thickness for the whole row. It is read
            // before the test below, since that entry itself may still be in use and be skipped.
            if (e == 0)
                m_borderThickness = entry->borderThickness;
            if (!entry->holdsPoint() || entry->used)
                continue;
            restoredCachedStruct(entry);
            // The cached body is loaded first and then its target is set to the zero value, so it
            // shrinks from its old shape to no height.
            obtainZeroValue(storage.current[0], false, false, false);
            shiftNullValue(r, true, storage.current[0].y);
            // All vanished bodies share animation index 0.
            addPoint3D(build, 0);
            flushIfFull(build);
        }
    }
    NAssert(!m_vertices, "Not null");
}
