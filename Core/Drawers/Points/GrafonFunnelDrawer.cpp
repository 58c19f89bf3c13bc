/*
 * Builds the models of a funnel: segments stacked along y, each a flat quad in 2D or a capped
 * round section in 3D, with border lines where the thickness is above zero. updateData turns the
 * usable values into heights and puts one segment's shape and colours into the shared vector
 * storage; the addPoint and addBorderPoint methods read them from there, so the storage has to be
 * filled first. openChunk and restartIfNeed cut the vertex stream into models at segment
 * boundaries. Segments gone since the last update follow as rudiments, and the models, borders and
 * thicknesses are handed over at the end.
 */
#include "GrafonFunnelDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonModel.h"
#include "GrafonPieSeries.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonFunnelDrawer);

// The buffers being filled and how many segments are still to come.
struct GrafonFunnelDrawer::Chunk {
    uint64_t capacity = 0;      // vertices of the current buffers
    uint64_t indexCapacity = 0; // indices of the current buffers
    uint64_t remaining = 0;     // vertices still to write, these buffers included
    uint64_t limit = 0;         // vertices one model may hold
    NMutableArray* models = nullptr;
    int32_t effectKey = 0;
};

namespace {

void writeColor(float* out, const GrafonVector& color)
{
    out[0] = color.x, out[1] = color.y, out[2] = color.z, out[3] = color.w;
}

// Writes the four channels and leaves the vector's cached flag as it was.
void setColor(GrafonVector& into, const float* rgba)
{
    into.x = rgba[0], into.y = rgba[1], into.z = rgba[2], into.w = rgba[3];
}

// A zero vector stays as it is instead of being divided by zero. That happens for a segment of no
// height whose two radii are equal.
void normalise(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0)
        v[0] /= length, v[1] /= length, v[2] /= length;
}

} // namespace

GrafonFunnelDrawer::GrafonFunnelDrawer() = default;

GrafonFunnelDrawer::~GrafonFunnelDrawer()
{
    freeBuffers();
    // freeBuffers covers the vertex and index buffers, so the border buffer needs its own delete.
    delete[] m_borderVertices;
}

void GrafonFunnelDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setLineBorderDefaults(renderManager, kLineEffectKey, kLineHighlightEffectKey);
}

bool GrafonFunnelDrawer::labelsAllowed(int32_t&) { return false; }

// Must equal what addPoint2D or addPoint3D writes, since buffers are sized from it and
// restartIfNeed waits for the exact count. In 3D each cap takes resolution + 1 vertices and the
// wall 2 per step when smooth, 4 when faceted: with resolution 20 that is 42 + 40 = 82 or 42 + 80
// = 122.
uint64_t GrafonFunnelDrawer::segmentVertices() const
{
    if (!m_drawIn3D)
        return 4;
    return (m_smooth ? 4 : 6) * m_resolution + 2;
}

// In 3D each cap has one triangle per step and the wall two, so 4 triangles or 12 indices per
// step, smooth or not. In 2D the quad has two triangles.
uint64_t GrafonFunnelDrawer::segmentIndices() const { return m_drawIn3D ? 12 * m_resolution : 6; }

// Two vertices per line: the two rims of resolution lines each in 3D, the four edges of the quad
// in 2D.
uint64_t GrafonFunnelDrawer::segmentBorderVertices() const { return m_drawIn3D ? 4 * m_resolution : 8; }

// Fills one cosine and sine per step of the full circle, without repeating the first at the end;
// users of the tables wrap round to 0 themselves. With resolution 4, entry 1 is the angle pi / 2.
// Tables that already have the right length are kept, as their content depends on nothing but the
// resolution.
void GrafonFunnelDrawer::rebuildTables()
{
    if (m_resolution == 0 || m_cos.count() == m_resolution)
        return;
    m_cos.resize(m_resolution);
    m_sin.resize(m_resolution);
    for (uint64_t k = 0; k < m_resolution; ++k) {
        const double angle = double(k) * 2.0 * M_PI / double(m_resolution);
        m_cos[k] = float(std::cos(angle));
        m_sin[k] = float(std::sin(angle));
    }
}

void GrafonFunnelDrawer::freeBuffers()
{
    delete[] m_vertices;
    delete[] m_indices;
    // Nulling the pointers makes a second call harmless, and updateData asserts on a null vertex
    // buffer to check that the last model was posted.
    m_vertices = nullptr;
    m_indices = nullptr;
}

// Starts a run of the given number of segments and allocates its first buffers. m_stride,
// m_drawIn3D, m_smooth and m_resolution must be set before, because the sizes come from them. With
// no segments nothing is allocated and the capacity stays 0.
void GrafonFunnelDrawer::openChunk(Chunk& chunk, uint64_t segments)
{
    const uint64_t c = segmentVertices();
    const uint64_t largest = std::max<uint64_t>(m_stride, kBorderStride);
    // Dividing limit - 1 by the larger stride keeps a model below the float limit, not at it.
    const uint64_t fit = (GrafonModel::floatLimit() - 1) / largest;
    // Rounds down to whole segments, so no segment is split between two models: with room for 1000
    // vertices and 82 per segment the limit is 984, or 12 segments. The max lets at least one
    // segment through even when it alone is larger than the room.
    chunk.limit = std::max<uint64_t>(c, fit / c * c);
    chunk.remaining = segments * c;
    chunk.capacity = std::min(chunk.remaining, chunk.limit);
    chunk.indexCapacity = chunk.capacity / c * segmentIndices();
    m_vertexCount = m_indexCount = 0;
    freeBuffers();
    if (chunk.capacity != 0) {
        m_vertices = new float[chunk.capacity * m_stride];
        m_indices = new uint32_t[chunk.indexCapacity];
    }
}

// Called after every segment. It does nothing until the buffers are exactly full, which happens on
// a segment boundary because the capacity is a multiple of the segment size. Then it posts the
// model and allocates for what remains; after the last segment the capacity becomes 0 and the
// buffers stay null.
void GrafonFunnelDrawer::restartIfNeed(Chunk& chunk)
{
    if (m_vertexCount != chunk.capacity)
        return;
    NAssert(m_indexCount == chunk.indexCapacity, "GrafonFunnelDrawer: out of index");
    if (chunk.capacity != 0) {
        // Ownership of both buffers passes to the model, so the members are nulled before anything
        // could free them again.
        std::unique_ptr<float[]> vertices(m_vertices);
        std::unique_ptr<uint32_t[]> indices(m_indices);
        m_vertices = nullptr;
        m_indices = nullptr;
        chunk.models->addObject(GrafonModel::modelSettingVI(m_layout, std::move(vertices),
                                                            uint32_t(chunk.capacity * m_stride), std::move(indices),
                                                            uint32_t(chunk.indexCapacity), chunk.effectKey));
    }
    const uint64_t c = segmentVertices();
    chunk.remaining = chunk.remaining > m_vertexCount ? chunk.remaining - m_vertexCount : 0;
    chunk.capacity = std::min(chunk.remaining, chunk.limit);
    chunk.indexCapacity = chunk.capacity / c * segmentIndices();
    if (chunk.capacity != 0) {
        m_vertices = new float[chunk.capacity * m_stride];
        m_indices = new uint32_t[chunk.indexCapacity];
    }
    // Indices count from the start of their own model, so both counters go back to 0 with the new
    // buffers.
    m_vertexCount = m_indexCount = 0;
}

// Clears what an earlier update showed when there is nothing to draw. An index of -1 says that
// there are no rudiment models, and the border and thickness lists are emptied together because
// they run in parallel.
void GrafonFunnelDrawer::postNothing()
{
    setModels(NMutableArray::mutableArray());
    setModelRudimentIndex(-1);
    setBorderRudimentIndex(-1);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, NMutableArray::mutableArray(), GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, NMutableArray::mutableArray(), GrafonSolidDrawerBorderThicknessesPropKey);
    }
}

// ------------------------------------------------------------ vertices

void GrafonFunnelDrawer::addVertex2D(float x, float y, float oldX, float oldY, bool top)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    // Layout in floats: new position 3, old position 3, new colour 4, old colour 4, picking colour
    // 3. The fourth picking channel is not written. Vectors 1 and 2 of the storage are the fill
    // colours of the lower and the upper edge.
    float* v = m_vertices + m_vertexCount * m_stride;
    v[0] = x, v[1] = y, v[2] = 0;
    v[3] = oldX, v[4] = oldY, v[5] = 0;
    writeColor(v + 6, storage.current[top ? 2 : 1]);
    writeColor(v + 10, storage.previous[top ? 2 : 1]);
    v[14] = m_pick[0], v[15] = m_pick[1], v[16] = m_pick[2];
    ++m_vertexCount;
}

// Same idea as addVertex2D with the normals added: new position 3, new normal 3, old normal 3, old
// position 3, new colour 4, old colour 4, picking colour 3. The old position comes after both
// normals here.
void GrafonFunnelDrawer::addVertex3D(float x, float y, float z, float oldX, float oldY, float oldZ, const float* normal,
                                     const float* oldNormal, bool top)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    float* v = m_vertices + m_vertexCount * m_stride;
    v[0] = x, v[1] = y, v[2] = z;
    v[3] = normal[0], v[4] = normal[1], v[5] = normal[2];
    v[6] = oldNormal[0], v[7] = oldNormal[1], v[8] = oldNormal[2];
    v[9] = oldX, v[10] = oldY, v[11] = oldZ;
    writeColor(v + 12, storage.current[top ? 2 : 1]);
    writeColor(v + 16, storage.previous[top ? 2 : 1]);
    v[20] = m_pick[0], v[21] = m_pick[1], v[22] = m_pick[2];
    ++m_vertexCount;
}

// Storage vector 0 is the segment's shape: x the lower y, y the lower half width, z the upper y, w
// the upper half width. The quad is centred on x = 0.5, so a half width of 0.3 spans 0.2 to 0.8.
void GrafonFunnelDrawer::addPoint2D()
{
    const GrafonVector& n = vectorStorage()->current[0];
    const GrafonVector& o = vectorStorage()->previous[0];
    const uint32_t v = uint32_t(m_vertexCount);
    addVertex2D(0.5f + n.y, n.x, 0.5f + o.y, o.x, false);
    addVertex2D(0.5f - n.y, n.x, 0.5f - o.y, o.x, false);
    addVertex2D(0.5f + n.w, n.z, 0.5f + o.w, o.z, true);
    addVertex2D(0.5f - n.w, n.z, 0.5f - o.w, o.z, true);
    // The vertices are lower right, lower left, upper right, upper left. Both triangles run
    // counterclockwise with x to the right and y up; keep that when changing the order.
    const uint32_t triangles[6] = {v, v + 2, v + 1, v + 1, v + 2, v + 3};
    std::copy(triangles, triangles + 6, m_indices + m_indexCount);
    m_indexCount += 6;
}

// Writes the upper cap, the wall and the lower cap. The caps do not share vertices with the wall
// because their normals differ. With resolution 0 just the two cap centres are written and no
// triangle, which matches segmentVertices and segmentIndices.
void GrafonFunnelDrawer::addPoint3D()
{
    const uint64_t r = m_resolution;
    const GrafonVector& n = vectorStorage()->current[0];
    const GrafonVector& o = vectorStorage()->previous[0];
    uint32_t* out = m_indices + m_indexCount;
    // Indices go through this running pointer, and m_indexCount is brought up to date at the end
    // of the method. The vertex count moves with every vertex, so base indices are taken before
    // the vertices are added.
    auto triangle = [&out](uint64_t a, uint64_t b, uint64_t c) {
        out[0] = uint32_t(a), out[1] = uint32_t(b), out[2] = uint32_t(c);
        out += 3;
    };
    // A rim point of radius R at angle k and height y, new and old.
    auto rim = [&](uint64_t k, float R, float y, float oldR, float oldY, const float* normal, const float* oldNormal,
                   bool top) {
        addVertex3D(R * m_cos[k] + 0.5f, y, R * m_sin[k] + 0.5f, oldR * m_cos[k] + 0.5f, oldY, oldR * m_sin[k] + 0.5f,
                    normal, oldNormal, top);
    };

    // Upper cap.
    const float up[3] = {0, 1, 0};
    const uint64_t top = m_vertexCount;
    addVertex3D(0.5f, n.z, 0.5f, 0.5f, o.z, 0.5f, up, up, true);
    for (uint64_t k = 0; k < r; ++k)
        rim(k, n.w, n.z, o.w, o.z, up, up, true);
    // Rim point k has index top + 1 + k, so this joins the centre with points k and k - 1. Taking
    // k first makes the triangle face up; the lower cap uses the opposite order to face down.
    for (uint64_t k = 1; k < r; ++k)
        triangle(top, top + 1 + k, top + k);
    // Closes the circle from the last rim point back to point 0.
    if (r > 0)
        triangle(top, top + 1, top + r);

    // Wall.
    const float H = n.z - n.x, D = n.w - n.y;
    const float oldH = o.z - o.x, oldD = o.w - o.y;
    const uint64_t wall = m_vertexCount;
    if (m_smooth) {
        // Upper and lower points alternate, and neighbouring faces share them, so one normal per
        // angle is enough and shading runs smoothly round the wall.
        for (uint64_t k = 0; k < r; ++k) {
            float normal[3] = {m_cos[k] * H, D, m_sin[k] * H};
            float oldNormal[3] = {m_cos[k] * oldH, oldD, m_sin[k] * oldH};
            normalise(normal);
            normalise(oldNormal);
            rim(k, n.w, n.z, o.w, o.z, normal, oldNormal, true);
            rim(k, n.y, n.x, o.y, o.x, normal, oldNormal, false);
        }
        auto upper = [wall](uint64_t k) { return wall + 2 * k; };
        auto lower = [wall](uint64_t k) { return wall + 2 * k + 1; };
        for (uint64_t k = 1; k < r; ++k) {
            triangle(upper(k - 1), upper(k), lower(k - 1));
            triangle(upper(k), lower(k), lower(k - 1));
        }
        // The last face joins step r - 1 to step 0; without it the wall would have a gap.
        if (r > 0) {
            triangle(upper(r - 1), upper(0), lower(r - 1));
            triangle(lower(r - 1), upper(0), lower(0));
        }
    } else {
        // Every face gets four vertices of its own with one common normal from the middle of its
        // two angles. Sharing them with the next face would blur the edge between the two.
        for (uint64_t k = 0; k < r; ++k) {
            const uint64_t j = k + 1 == r ? 0 : k + 1;
            const float cx = (m_cos[k] + m_cos[j]) / 2, sz = (m_sin[k] + m_sin[j]) / 2;
            float normal[3] = {cx * H, D, sz * H};
            float oldNormal[3] = {cx * oldH, oldD, sz * oldH};
            normalise(normal);
            normalise(oldNormal);
            const uint64_t b = m_vertexCount;
            rim(k, n.w, n.z, o.w, o.z, normal, oldNormal, true);
            rim(k, n.y, n.x, o.y, o.x, normal, oldNormal, false);
            rim(j, n.w, n.z, o.w, o.z, normal, oldNormal, true);
            rim(j, n.y, n.x, o.y, o.x, normal, oldNormal, false);
            // upper k = b, lower k = b + 1, upper j = b + 2, lower j = b + 3
            triangle(b, b + 2, b + 1);
            triangle(b + 2, b + 3, b + 1);
        }
    }

    // Lower cap.
    const float down[3] = {0, -1, 0};
    const uint64_t bottom = m_vertexCount;
    addVertex3D(0.5f, n.x, 0.5f, 0.5f, o.x, 0.5f, down, down, false);
    for (uint64_t k = 0; k < r; ++k)
        rim(k, n.y, n.x, o.y, o.x, down, down, false);
    for (uint64_t k = 1; k < r; ++k)
        triangle(bottom, bottom + k, bottom + 1 + k);
    if (r > 0)
        triangle(bottom, bottom + r, bottom + 1);
    // The pointer has moved by 12 indices per step, and restartIfNeed checks the total against the
    // capacity.
    m_indexCount = uint64_t(out - m_indices);
}

// Fills one end of a border line: new position 3 and a fourth float of 0, old position 3, new
// colour 4, old colour 4. Vectors 3 and 4 of the storage are the border colours of the lower and
// the upper edge.
void GrafonFunnelDrawer::addBorderVertex(float x, float y, float z, float oldX, float oldY, float oldZ, bool top)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    float* v = m_borderVertices + m_borderCount * kBorderStride;
    v[0] = x, v[1] = y, v[2] = z, v[3] = 0;
    v[4] = oldX, v[5] = oldY, v[6] = oldZ;
    writeColor(v + 7, storage.current[top ? 4 : 3]);
    writeColor(v + 11, storage.previous[top ? 4 : 3]);
    ++m_borderCount;
}

// Writes vertices in pairs, one pair per line, exactly segmentBorderVertices in number, since the
// buffer is allocated for that. In 3D the lines follow the two rims and none run along the wall.
void GrafonFunnelDrawer::addBorderPoint()
{
    const GrafonVector& n = vectorStorage()->current[0];
    const GrafonVector& o = vectorStorage()->previous[0];
    if (!m_drawIn3D) {
        auto lowerRight = [&] { addBorderVertex(0.5f + n.y, n.x, 0, 0.5f + o.y, o.x, 0, false); };
        auto lowerLeft = [&] { addBorderVertex(0.5f - n.y, n.x, 0, 0.5f - o.y, o.x, 0, false); };
        auto upperRight = [&] { addBorderVertex(0.5f + n.w, n.z, 0, 0.5f + o.w, o.z, 0, true); };
        auto upperLeft = [&] { addBorderVertex(0.5f - n.w, n.z, 0, 0.5f - o.w, o.z, 0, true); };
        // Bottom edge, top edge, right side, left side. A side goes from the lower to the upper
        // colour, while the other two edges have one colour throughout.
        lowerRight(), lowerLeft();
        upperRight(), upperLeft();
        lowerRight(), upperRight();
        lowerLeft(), upperLeft();
        return;
    }
    const uint64_t r = m_resolution;
    if (r == 0)
        return;
    auto upper = [&](uint64_t k) {
        addBorderVertex(n.w * m_cos[k] + 0.5f, n.z, n.w * m_sin[k] + 0.5f, o.w * m_cos[k] + 0.5f, o.z,
                        o.w * m_sin[k] + 0.5f, true);
    };
    auto lower = [&](uint64_t k) {
        addBorderVertex(n.y * m_cos[k] + 0.5f, n.x, n.y * m_sin[k] + 0.5f, o.y * m_cos[k] + 0.5f, o.x,
                        o.y * m_sin[k] + 0.5f, false);
    };
    for (uint64_t k = 1; k < r; ++k) {
        upper(k - 1), upper(k);
        lower(k - 1), lower(k);
    }
    // The closing lines of both rims. They read r - 1, which is why a resolution of 0 returned
    // earlier.
    upper(r - 1), upper(0);
    lower(r - 1), lower(0);
}

// ------------------------------------------------------------ update

void GrafonFunnelDrawer::updateData()
{
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        postNothing();
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    // The five vectors are the shape, the lower and upper fill colours, and the lower and upper
    // border colours.
    storage.initWithCount(5);
    const float time = grafon->timeIndex();
    // A negative time index would not convert to an unsigned number, so it is taken as 0.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    const bool streaming = grafon->streamingMode();
    // Streaming builds no cache, so this update leaves none behind for the next one.
    NSmartPtr<NMutableArray> cache = streaming ? nullptr : NMutableArray::mutableArray();
    m_drawIn3D = grafon->drawIn3D();
    m_stride = m_drawIn3D ? kStride3D : kStride2D;

    m_layout = fillModelSettings(m_stride);
    // These sizes have to agree with the vertex writers: the texture coordinate slot carries the
    // old normal and the ambient slot the picking colour.
    m_layout.normalSize = m_drawIn3D ? 3 : 0;
    m_layout.texCoordSize = m_drawIn3D ? 3 : 0;
    m_layout.ambientSize = 3;
    m_borderLayout = wideLineModelSettings(kBorderStride);

    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> borderModels = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> thicknesses = NMutableArray::mutableArray();
    const int32_t effectKey = m_drawIn3D && grafon->shadingModel() != 0 ? kLitEffectKey : kFlatEffectKey;

    NSmartPtr<GrafonFunnelSeriesSettings> settings = grafon->seriesSettings<GrafonFunnelSeriesSettings>();
    const float gapSum = settings->gapSum;
    // Written as a negation so that a gapSum that is not a number ends here too. From 1 upwards no
    // height would be left, and the division by 1 - gapSum below would fail.
    if (!(gapSum < 1)) {
        postNothing();
        return;
    }
    const uint64_t n = series()->count();
    // A single series has no neighbour, and the test avoids dividing by zero. With 4 series and a
    // gapSum of 0.3 each gap is 0.1.
    const float gap = n > 1 ? gapSum / float(n - 1) : 0.0f;

    // The valued series: visible funnels whose first point has a state.
    struct Valued {
        uint64_t position;
        GrafonFunnelSeries* series;
        GrafonPoint* point;
        GrafonPointState* state;
    };
    std::vector<Valued> valued;
    // In double: the sum of values a float holds may itself not be one.
    double sum = 0;
    for (uint64_t s = 0; s < n; ++s) {
        GrafonFunnelSeries* one = NQueryClass<GrafonFunnelSeries>(series()->objectAtIndexNR(s));
        NArray* points = one && one->visible() ? one->points() : nullptr;
        GrafonPoint* point =
            points && points->count() > 0 ? NQueryClass<GrafonPoint>(points->objectAtIndexNR(0)) : nullptr;
        GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
        // A section that is not a number, infinite or beyond a float is
        // left out and the others share the funnel.
        if (!state || !grafonDataValueUsable(state->y()))
            continue;
        sum += state->y();
        valued.push_back({s, one, point, state});
    }
    if (valued.empty()) {
        postNothing();
        return;
    }

    // Picking colours of the series that take part in point selection.
    std::vector<float> pickColors(4 * valued.size(), 0.0f);
    if (grafon->pointSelectionEnabled()) {
        // Just the selectable points are registered, so their colours come back packed, and owners
        // maps them to their places in valued. If the middle one of three is not selectable,
        // owners is 0 and 2, and the second colour goes to entry 2. The others keep zeros.
        std::vector<GrafonPoint*> pickPoints;
        std::vector<uint64_t> owners;
        for (uint64_t k = 0; k < valued.size(); ++k)
            if (pointSelectionEnabled(valued[k].series)) {
                pickPoints.push_back(valued[k].point);
                owners.push_back(k);
            }
        std::vector<float> colors(4 * pickPoints.size(), 0.0f);
        registerPickingPoints(pickPoints.data(), unsigned(pickPoints.size()), colors.data());
        for (uint64_t i = 0; i < owners.size(); ++i)
            std::copy(colors.begin() + ptrdiff_t(4 * i), colors.begin() + ptrdiff_t(4 * i + 4),
                      pickColors.begin() + ptrdiff_t(4 * owners[i]));
    }

    m_resolution = settings->resolution;
    m_smooth = settings->shouldSmooth;
    rebuildTables();
    Chunk chunk;
    chunk.models = models;
    chunk.effectKey = effectKey;
    // Has to come after the resolution, the smoothing and the stride are set, and takes the exact
    // number of segments so that the last model ends full.
    openChunk(chunk, valued.size());

    const GrafonVector black(0, 0, 0, 1, true);
    float firstStart = 0, firstHalfWidth = 0, lastEnd = 0, lastHalfWidth = 0;
    float p = 0;
    for (uint64_t k = 0; k < valued.size(); ++k) {
        const Valued& v = valued[k];
        // The share of the sum, scaled to the height the gaps leave: 50 out of 200 with a gapSum
        // of 0.2 gives 0.25 x 0.8 = 0.2. The division is done in double because the sum may not
        // fit a float. A sum of 0 gives flat segments instead of a division by zero.
        const float h = sum != 0 ? float(v.state->y() / sum) * (1 - gapSum) : 0.0f;
        const float thickness = v.series->borderThickness();
        // Radii are halved because the funnel is centred on 0.5: a radius of 1 reaches from 0 to
        // 1.
        storage.current[0] =
            GrafonVector(p, v.series->m_bottomRadius * 0.5f, p + h, v.series->m_topRadius * 0.5f, true);
        delete[] m_borderVertices;
        m_borderVertices = thickness > 0 ? new float[segmentBorderVertices() * kBorderStride] : nullptr;
        m_borderCount = 0;

        // Fill colours.
        storage.current[1] = storage.current[2] = black;
        // The point's own brush wins over the series' brush, and the series' scale is asked when
        // there is neither. If none gives a colour, the opaque black set above stays.
        if (NWBrush* brush = v.state->brush() ? v.state->brush() : v.series->brush()) {
            obtainColorsFromBrush(brush, storage.current[1], storage.current[2]);
        } else if (NWBrushScale* scale = v.series->scale()) {
            // Turns the heights of the two edges back into values for the scale, the inverse of
            // the height formula. For a bottom segment of height 0.2, with a sum of 200 and a
            // gapSum of 0.2, the upper edge gives 0.2 x 200 / 0.8 = 50.
            const double lowValue = double(p) * sum / double(1 - gapSum);
            const double highValue = double(p + h) * sum / double(1 - gapSum);
            for (int edge = 0; edge < 2; ++edge) {
                const double value = edge == 0 ? lowValue : highValue;
                GrafonVector& into = storage.current[1 + edge];
                if (scale->isGradient()) {
                    float rgba[4] = {0, 0, 0, 1};
                    scale->colorForValue(value, rgba);
                    setColor(into, rgba);
                } else if (NSmartPtr<NWBrush> step = scale->brushForValue(value)) {
                    // Takes the step brush's first colour for this edge; the second goes into a
                    // throwaway, so the other edge is not overwritten.
                    GrafonVector unused = into;
                    obtainColorsFromBrush(step, into, unused);
                }
            }
        }
        // Border colours.
        storage.current[3] = storage.current[4] = black;
        if (NWBrush* border = v.state->borderBrush() ? v.state->borderBrush() : v.series->borderBrush())
            obtainColorsFromBrush(border, storage.current[3], storage.current[4]);

        if (k == 0)
            firstStart = p, firstHalfWidth = storage.current[0].y;
        lastEnd = p + h, lastHalfWidth = storage.current[0].w;

        std::copy(pickColors.begin() + ptrdiff_t(4 * k), pickColors.begin() + ptrdiff_t(4 * k + 4), m_pick);
        // When the thickness differs from the last update, the cached flags of both border colours
        // are cleared. This has to happen before the vectors go to updateCachedStruct.
        if (borderThicknessIsChanged(v.position, 0, thickness))
            storage.current[3].cached = storage.current[4].cached = 0;
        // Must run before the geometry is added, because the vertex writers read the previous
        // vectors next to the current ones. The series' position among all series is the key, not
        // its place in valued, so hiding one series does not shift the entries of the others.
        updateCachedStruct(cache, v.position, 0, thickness, false, true);

        const uint64_t firstIndex = m_indexCount;
        // The model being filled is not in the list yet, so the present count is the index it will
        // get. The same holds for the border model below.
        const int64_t modelIndex = int64_t(models->count());
        const uint64_t firstBorder = m_borderCount;
        if (m_drawIn3D)
            addPoint3D();
        else
            addPoint2D();
        if (thickness > 0)
            addBorderPoint();

        // The highlighter testControlPoint makes takes the segment's address
        // and anchors, and attaches the point's tooltip and label there.
        if (v.point->testControlPoint()) {
            GrafonModelAddress address;
            address.modelIndex = modelIndex;
            address.firstIndex = int64_t(firstIndex);
            address.count = int64_t(m_indexCount - firstIndex);
            address.borderModelIndex = thickness > 0 ? int64_t(borderModels->count()) : -1;
            address.borderFirstIndex = int64_t(firstBorder);
            address.borderCount = int64_t(m_borderCount - firstBorder);
            address.startShift = NVector(0, 0, 0, 0);
            address.endShift = NVector(0, 0, 0, 0);
            const GrafonVector& g = storage.current[0];
            const float middle = (g.x + g.z) / 2;
            // In 3D the tooltip sits on the wall at mid height, towards smaller z: half widths of
            // 0.4 and 0.2 give 0.5 - 0.3 = 0.2. The label stays on the funnel's axis.
            const float z = m_drawIn3D ? 0.5f - (g.y + g.w) / 2 : 0.0f;
            const NVector tooltipAnchor(0.5f, middle, z, 1);
            const NVector labelAnchor(0.5f, middle, 0.5f, 1);
            anchorPoint(v.point, &address, tooltipAnchor, tooltipAnchor, labelAnchor, labelAnchor);
        }
        // Must follow anchorPoint: posting a full model resets m_indexCount and raises the model
        // count, and the address needs both as they were.
        restartIfNeed(chunk);
        if (thickness > 0 && m_borderCount > 0) {
            // Each segment has its own lines model because the thickness belongs to a whole model.
            // The two lists are matched by index, so add to both or to neither. The drawer still
            // owns the buffer and deletes it below.
            borderModels->addObject(NGLModel::linesModel(m_borderLayout, m_borderVertices,
                                                         uint32_t(m_borderCount * kBorderStride), nullptr, 0));
            thicknesses->addObject(NNumber::numberWithFloat(thickness));
        }
        delete[] m_borderVertices;
        m_borderVertices = nullptr;
        p += h + gap;
    }

    if (m_drawIn3D) {
        const float b = firstHalfWidth, yb = firstStart, t = lastHalfWidth, yt = lastEnd;
        // Corners of the face at smaller z first, from bottom left round to top left, then the
        // other face in the same order. The bottom uses the first segment's lower half width and
        // the top the last segment's upper one.
        const NVector corners[8] = {
            {0.5f - b, yb, 0.5f - b, 1}, {0.5f + b, yb, 0.5f - b, 1}, {0.5f + t, yt, 0.5f - t, 1},
            {0.5f - t, yt, 0.5f - t, 1}, {0.5f - b, yb, 0.5f + b, 1}, {0.5f + b, yb, 0.5f + b, 1},
            {0.5f + t, yt, 0.5f + t, 1}, {0.5f - t, yt, 0.5f + t, 1},
        };
        NGLBoundingBox box;
        box.setCornerCoordinates(corners);
        setBoundingBox(box);
    }
    // The loop has already posted the last full model, so this finds 0 of 0 vertices and changes
    // nothing; the assertion below confirms it.
    restartIfNeed(chunk);
    NAssert(m_vertices == nullptr, "Not null");
    // Rudiment models are appended to the same lists, so the present counts mark where they begin.
    // All regular models have to be in the lists by now.
    setModelRudimentIndex(int64_t(models->count()));
    setBorderRudimentIndex(int64_t(borderModels->count()));

    // Rudiments: the segments of the last build that this one did not meet.
    // A series that was hidden left an empty list behind; it has no entry 0.
    NMutableArray* old = previousCache();
    if (settings->isRudimentEnabled && old && old->count() > 0) {
        std::vector<GrafonStructValue*> vanished;
        for (uint64_t s = 0; s < old->count(); ++s) {
            NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(s));
            if (!entries || entries->count() == 0)
                continue;
            GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(0));
            if (entry && entry->holdsPoint() && !entry->used)
                vanished.push_back(entry);
        }
        // The count must be known before allocating, which is why the vanished entries are
        // collected first. A fresh run also keeps rudiments out of the regular models.
        openChunk(chunk, vanished.size());
        // A vanished segment has no point to pick, so it must not carry the colour left over from
        // the last regular one.
        m_pick[0] = m_pick[1] = m_pick[2] = m_pick[3] = 0;
        for (GrafonStructValue* entry : vanished) {
            restoredCachedStruct(entry);
            const float thickness = entry->borderThickness;
            // Both half widths go to 0 while the heights stay, so the segment shrinks onto the
            // funnel's axis during the transition.
            storage.current[0].y = storage.current[0].w = 0;
            delete[] m_borderVertices;
            m_borderVertices = thickness > 0 ? new float[segmentBorderVertices() * kBorderStride] : nullptr;
            m_borderCount = 0;
            if (m_drawIn3D)
                addPoint3D();
            else
                addPoint2D();
            if (thickness > 0)
                addBorderPoint();
            restartIfNeed(chunk);
            if (thickness > 0 && m_borderCount > 0) {
                borderModels->addObject(NGLModel::linesModel(m_borderLayout, m_borderVertices,
                                                             uint32_t(m_borderCount * kBorderStride), nullptr, 0));
                thicknesses->addObject(NNumber::numberWithFloat(thickness));
            }
            delete[] m_borderVertices;
            m_borderVertices = nullptr;
        }
        restartIfNeed(chunk);
        NAssert(m_vertices == nullptr, "Not null");
    }
    // Needed for the path without rudiments as well; after a complete run the pointers are already
    // null and nothing happens.
    freeBuffers();

    // Replaces the old cache, so it has to wait until the rudiments have been read from it.
    setPreviousCache(cache);
    setModels(models);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, borderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
        setSelectionEffectKey(kSelectionEffectKey);
        NGLShaderRepo* repository = manager->shaderRepo();
        manager->addToTransaction(this, repository ? repository->effectForKey(kSelectionEffectKey) : nullptr,
                                  GrafonSeparatePointDrawerHighlightSelectionEffectPropKey);
        manager->addToTransaction(
            this,
            repository ? repository->effectForKey(m_drawIn3D ? kHighlight3DEffectKey : kHighlight2DEffectKey) : nullptr,
            GrafonSeparatePointDrawerHighlightEffectPropKey);
    }
}
