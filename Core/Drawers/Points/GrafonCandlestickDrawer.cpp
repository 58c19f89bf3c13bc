/*
 * Turns candlestick series into triangle models for the bodies and line models for the shadows.
 * updateData walks the candles twice, first to plan vertex counts, then to fill buffers of that
 * size, so both walks must meet the same candles in the same order. The helpers read the candle
 * loaded in the vector storage: vector 0 position, 1 prices (x low, y open, z close, w high), 2
 * body colour, 3 border colour, extra value half width. Vertices carry current and previous values
 * for the transition. Candles gone since the last update follow, flattened to y = 0.
 */
#include "GrafonCandlestickDrawer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonExtendedPointDrawing.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMemoryManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonCandlestickDrawer);

namespace {

} // namespace

GrafonCandlestickDrawer::GrafonCandlestickDrawer() = default;

// The chunk buffers are raw arrays owned by the drawer until finishChunk hands them to a model, so
// one that was never finished is released here.
GrafonCandlestickDrawer::~GrafonCandlestickDrawer() { freeBuffers(); }

void GrafonCandlestickDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setLineBorderDefaults(renderManager, kLineEffectKey, kLineHighlightEffectKey);
}

void GrafonCandlestickDrawer::render(NGLRenderInfo* info)
{
    renderBorder(info, 0);
    renderModel(info);
}

// Refuses labels whatever the argument holds, and leaves the argument unwritten.
bool GrafonCandlestickDrawer::labelsAllowed(int32_t&) { return false; }

// Reads m_fillRatio, so updateData must have taken it from the settings before this call.
void GrafonCandlestickDrawer::calcColumnSize(float& halfWidth, uint64_t seriesCount, bool in3D) const
{
    halfWidth = sharedCellHalfWidth(chart()->cartesianSystem(), m_fillRatio, seriesCount, in3D);
}

// The body's lower edge is the smaller of open and close, because a falling candle has its close
// below its open. Low and high play no part here; they only bound the shadows.
float GrafonCandlestickDrawer::newMinY() const
{
    const GrafonVector& prices = vectorStorage()->current[1];
    return std::min(prices.y, prices.z);
}

float GrafonCandlestickDrawer::newMaxY() const
{
    const GrafonVector& prices = vectorStorage()->current[1];
    return std::max(prices.y, prices.z);
}

float GrafonCandlestickDrawer::oldMinY() const
{
    const GrafonVector& prices = vectorStorage()->previous[1];
    return std::min(prices.y, prices.z);
}

float GrafonCandlestickDrawer::oldMaxY() const
{
    const GrafonVector& prices = vectorStorage()->previous[1];
    return std::max(prices.y, prices.z);
}

// ------------------------------------------------------------ counting

GrafonCandlestickDrawer::Counts GrafonCandlestickDrawer::countCandle() const
{
    // Must agree exactly with what addModel2D, addModel3D, addBorder2D and addBorder3D write for
    // the same prices: the buffers are sized from these counts, and finishChunk closes a chunk
    // only when the written vertices equal the planned ones. A condition changed here has to
    // change there too.
    const GrafonVector& prices = vectorStorage()->current[1];
    const float low = prices.x, open = prices.y, close = prices.z, high = prices.w;
    const float minY = std::min(open, close), maxY = std::max(open, close);
    const bool doji = std::fabs(open - close) < kDojiLimit;
    const uint64_t ends = m_showShadowEndingLines ? 1 : 0;
    Counts counts;
    if (m_drawIn3D) {
        const uint64_t r = uint64_t(std::max<int64_t>(m_cylindersResolution, 0));
        // One cylinder for the body and one disc for each shadow that exists, if ending lines are
        // on. A cylinder has two caps of r + 1 vertices and a side of 2r, and 4r triangles: r = 20
        // gives 82 vertices and 240 indices, and a candle with both discs 246 and 720.
        const uint64_t cylinders = 1 + (high > maxY ? ends : 0) + (low < minY ? ends : 0);
        counts.vertices = cylinders * (4 * r + 2);
        counts.indices = cylinders * 12 * r;
        if (high != low)
            counts.borderVertices = (high > maxY ? 2 : 0) + (low < minY ? 2 : 0);
        return counts;
    }
    // A flat candle has no quad in 2D; the two border vertices added for it below draw its body as
    // a line.
    if (!doji) {
        counts.vertices = 4;
        counts.indices = 6;
    }
    // A shadow takes one segment, and its ending line a second. With both shadows, ending lines
    // and a flat body this comes to 4 + 4 + 2 = 10 vertices.
    if (high != low)
        counts.borderVertices = (high > maxY ? 2 + 2 * ends : 0) + (low < minY ? 2 + 2 * ends : 0) + (doji ? 2 : 0);
    return counts;
}

// Puts the candle in the last chunk unless that would pass the limit, so a candle is never split
// between two models. The test for vertices above 0 lets a candle larger than the limit have a
// chunk to itself instead of leaving an empty one before it. With a limit of 10, three quads of 4
// vertices make chunks of 8 and 4.
void GrafonCandlestickDrawer::planCandle(std::vector<Chunk>& chunks, const Counts& counts, uint64_t limit) const
{
    if (chunks.empty() || (chunks.back().vertices > 0 && chunks.back().vertices + counts.vertices > limit))
        chunks.push_back(Chunk());
    chunks.back().vertices += counts.vertices;
    chunks.back().indices += counts.indices;
}

// ------------------------------------------------------------ vertices

void GrafonCandlestickDrawer::addModelPoint2D(float x, float y, float z, float oldX, float oldY, float oldZ,
                                              uint64_t floatIndex)
{
    // Fills 14 floats: position, previous position, colour, previous colour. The colours come from
    // vector 2 of the storage, so whoever wants another colour must change that vector first, as
    // addModel3D does for its discs.
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[2];
    const GrafonVector& was = storage.previous[2];
    float* v = m_modelVertices + floatIndex;
    v[0] = x, v[1] = y, v[2] = z;
    v[3] = oldX, v[4] = oldY, v[5] = oldZ;
    v[6] = now.x, v[7] = now.y, v[8] = now.z, v[9] = now.w;
    v[10] = was.x, v[11] = was.y, v[12] = was.z, v[13] = was.w;
}

void GrafonCandlestickDrawer::addModelPoint3D(float x, float y, float z, float oldX, float oldY, float oldZ,
                                              const float* normal, uint64_t floatIndex)
{
    // Fills 17 floats. The normal sits between the position and the previous position, so all that
    // follows is three places further on than in the 2D layout; normalSize in the model settings
    // has to match.
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[2];
    const GrafonVector& was = storage.previous[2];
    float* v = m_modelVertices + floatIndex;
    v[0] = x, v[1] = y, v[2] = z;
    v[3] = normal[0], v[4] = normal[1], v[5] = normal[2];
    v[6] = oldX, v[7] = oldY, v[8] = oldZ;
    v[9] = now.x, v[10] = now.y, v[11] = now.z, v[12] = now.w;
    v[13] = was.x, v[14] = was.y, v[15] = was.z, v[16] = was.w;
}

void GrafonCandlestickDrawer::addBorderPoint(float x, float y, float z, float oldX, float oldY, float oldZ,
                                             uint64_t vertexIndex)
{
    // Takes its colours from vector 3, not from vector 2 as the body does. The vertex goes through
    // a local array because m_borderLines does its own placing, by vertex number and not by float
    // offset.
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[3];
    const GrafonVector& was = storage.previous[3];
    float v[kBorderStride];
    v[0] = x, v[1] = y, v[2] = z, v[3] = 0;
    v[4] = oldX, v[5] = oldY, v[6] = oldZ;
    v[7] = now.x, v[8] = now.y, v[9] = now.z, v[10] = now.w;
    v[11] = was.x, v[12] = was.y, v[13] = was.z, v[14] = was.w;
    m_borderLines.put(vertexIndex, v);
}

// ------------------------------------------------------------ 2D

void GrafonCandlestickDrawer::addModel2D(uint64_t& vertexCount, uint64_t& indexCount, bool collapse)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& prices = storage.current[1];
    // The same test as in countCandle, so a flat candle writes nothing here and both counters stay
    // as they were.
    if (std::fabs(prices.y - prices.z) < kDojiLimit)
        return;
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    const float h = storage.currentExtraValue, hOld = storage.previousExtraValue;
    // Collapsing moves only the new edges to 0. The previous edges keep their height, so the
    // transition runs from the old body down to nothing.
    const float maxY = collapse ? 0 : newMaxY(), minY = collapse ? 0 : newMinY();
    const float oldMax = oldMaxY(), oldMin = oldMinY();
    const uint64_t b = vertexCount;
    addModelPoint2D(now.x - h, maxY, now.z, was.x - hOld, oldMax, was.z, (b + 0) * m_modelStride);
    addModelPoint2D(now.x - h, minY, now.z, was.x - hOld, oldMin, was.z, (b + 1) * m_modelStride);
    addModelPoint2D(now.x + h, minY, now.z, was.x + hOld, oldMin, was.z, (b + 2) * m_modelStride);
    addModelPoint2D(now.x + h, maxY, now.z, was.x + hOld, oldMax, was.z, (b + 3) * m_modelStride);
    // The corners run top left, bottom left, bottom right, top right, which makes both triangles
    // counter-clockwise with y up. Adding b makes the indices relative to the chunk: the second
    // quad of a chunk uses 4, 5, 6 and 4, 6, 7.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t k = 0; k < 6; ++k)
        m_indices[indexCount + k] = uint32_t(b) + triangles[k];
    vertexCount += 4;
    indexCount += 6;
}

// Writes the shadows, their ending lines and the line of a flat body as separate two-vertex
// segments, and returns how many vertices it wrote so that addCandle can advance the series'
// counter.
uint64_t GrafonCandlestickDrawer::addBorder2D(uint64_t firstBorderVertex, bool collapse)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& prices = storage.current[1];
    const GrafonVector& oldPrices = storage.previous[1];
    const float low = prices.x, open = prices.y, close = prices.z, high = prices.w;
    if (high == low)
        return 0;
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    const float h = storage.currentExtraValue, hOld = storage.previousExtraValue;
    // A shadow runs this far into the body so that no gap shows where they meet. With open equal
    // to close there is no body to run into, and the shadow stops right at the line.
    const float e = open == close ? 0 : kDojiLimit;
    const float maxY = newMaxY(), minY = newMinY();
    const float z = now.z, oldZ = was.z;
    uint64_t vertex = firstBorderVertex;
    // Adds both ends of one segment, each as new x, new y, old x, old y. Only the new heights are
    // flattened when collapsing, as in the body.
    auto segment = [&](float x0, float y0, float ox0, float oy0, float x1, float y1, float ox1, float oy1) {
        addBorderPoint(x0, collapse ? 0 : y0, z, ox0, oy0, oldZ, vertex);
        ++vertex;
        addBorderPoint(x1, collapse ? 0 : y1, z, ox1, oy1, oldZ, vertex);
        ++vertex;
    };
    if (high > maxY) {
        segment(now.x, high - kDojiLimit, was.x, oldPrices.w, now.x, maxY - e, was.x, oldMaxY());
        // The ending line spans h / 2 to either side, half the width of the body, which spans h to
        // either side.
        if (m_showShadowEndingLines)
            segment(now.x - h / 2, high - kDojiLimit, was.x - hOld / 2, oldPrices.w, now.x + h / 2, high - kDojiLimit,
                    was.x + hOld / 2, oldPrices.w);
    }
    if (low < minY) {
        segment(now.x, minY + e, was.x, oldMinY(), now.x, low + kDojiLimit, was.x, oldPrices.x);
        if (m_showShadowEndingLines)
            segment(now.x - h / 2, low + kDojiLimit, was.x - hOld / 2, oldPrices.x, now.x + h / 2, low + kDojiLimit,
                    was.x + hOld / 2, oldPrices.x);
    }
    if (std::fabs(open - close) < kDojiLimit)
        segment(now.x - h, open, was.x - hOld, oldPrices.y, now.x + h, open, was.x + hOld, oldPrices.y);
    return vertex - firstBorderVertex;
}

// ------------------------------------------------------------ 3D

void GrafonCandlestickDrawer::generateCylinder(float bottom, float top, float oldBottom, float oldTop,
                                               float radiusScale, uint64_t& vertexCount, uint64_t& indexCount,
                                               bool collapse)
{
    // Appends a closed cylinder in three blocks: top cap, side, bottom cap. The rings are repeated
    // between the blocks because a cap vertex and a side vertex at the same place need different
    // normals. For r = 4 and a start at 0, the top cap takes vertices 0 to 4, the side 5 to 12 and
    // the bottom cap 13 to 17.
    const uint64_t r = uint64_t(std::max<int64_t>(m_cylindersResolution, 0));
    // Without this return, r - 1 further down would wrap around in unsigned arithmetic.
    if (r == 0)
        return;
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    const float R = radiusScale * storage.currentExtraValue;
    const float oldR = radiusScale * storage.previousExtraValue;
    const float t = collapse ? 0 : top, u = collapse ? 0 : bottom;
    const uint64_t stride = m_modelStride;
    // Index writing goes through a moving pointer, while indexCount is raised once at the end by
    // 12 * r. The triangles added in between must therefore number exactly 4 * r.
    uint32_t* out = m_indices + indexCount;
    auto triangle = [&out](uint64_t a, uint64_t b, uint64_t c) {
        out[0] = uint32_t(a), out[1] = uint32_t(b), out[2] = uint32_t(c);
        out += 3;
    };
    auto ringX = [&](uint64_t i) { return now.x + R * m_cos[i]; };
    auto ringZ = [&](uint64_t i) { return now.z + R * m_sin[i]; };
    auto oldRingX = [&](uint64_t i) { return was.x + oldR * m_cos[i]; };
    auto oldRingZ = [&](uint64_t i) { return was.z + oldR * m_sin[i]; };

    // Top cap.
    const uint64_t f = vertexCount;
    const float up[3] = {0, 1, 0};
    addModelPoint3D(now.x, t, now.z, was.x, oldTop, was.z, up, f * stride);
    for (uint64_t i = 0; i < r; ++i)
        addModelPoint3D(ringX(i), t, ringZ(i), oldRingX(i), oldTop, oldRingZ(i), up, (f + 1 + i) * stride);
    // Ring vertices are taken in descending order here and in ascending order in the bottom cap,
    // so that both caps are wound counter-clockwise when seen from outside. The triangle after the
    // loop joins the last ring vertex to the first.
    for (uint64_t j = 1; j < r; ++j)
        triangle(f, f + j + 1, f + j);
    triangle(f, f + 1, f + r);

    // Side.
    const uint64_t a = f + r + 1;
    for (uint64_t i = 0; i < r; ++i) {
        // Points straight out from the axis and is as long as the radius. The top and the bottom
        // vertex of a column share it.
        const float normal[3] = {R * m_cos[i], 0, R * m_sin[i]};
        addModelPoint3D(ringX(i), t, ringZ(i), oldRingX(i), oldTop, oldRingZ(i), normal, (a + 2 * i) * stride);
        addModelPoint3D(ringX(i), u, ringZ(i), oldRingX(i), oldBottom, oldRingZ(i), normal, (a + 2 * i + 1) * stride);
    }
    // Each column has its top vertex at an even offset from a and its bottom vertex right after
    // it, so H, H + 1 are one column and H + 2, H + 3 the next. The bound is written i + 1 < r to
    // avoid subtracting from an unsigned value.
    for (uint64_t i = 0; i + 1 < r; ++i) {
        const uint64_t H = a + 2 * i;
        triangle(H, H + 2, H + 1);
        triangle(H + 2, H + 3, H + 1);
    }
    // T is the last column. The two triangles after it close the side back to the first column at
    // a, which no index of the loop can reach.
    const uint64_t T = a + 2 * (r - 1);
    triangle(T, a, T + 1);
    triangle(a, a + 1, T + 1);

    // Bottom cap.
    const uint64_t d = T + 2;
    const float down[3] = {0, -1, 0};
    addModelPoint3D(now.x, u, now.z, was.x, oldBottom, was.z, down, d * stride);
    for (uint64_t i = 0; i < r; ++i)
        addModelPoint3D(ringX(i), u, ringZ(i), oldRingX(i), oldBottom, oldRingZ(i), down, (d + 1 + i) * stride);
    // Written as l + 2 <= r because r - 2 would wrap for r = 1; the loop then simply does not run.
    for (uint64_t l = 0; l + 2 <= r; ++l)
        triangle(d, d + l + 1, d + l + 2);
    triangle(d, d + r, d + 1);

    vertexCount = d + r + 1;
    indexCount += 12 * r;
}

void GrafonCandlestickDrawer::addModel3D(uint64_t& vertexCount, uint64_t& indexCount, bool collapse)
{
    GrafonVectorStorage& storage = *vectorStorage();
    // The body is stretched by the doji limit at both ends, so a candle whose open equals its
    // close still has some height in 3D and needs no line in place of its body.
    generateCylinder(newMinY() - kDojiLimit, newMaxY() + kDojiLimit, oldMinY() - kDojiLimit, oldMaxY() + kDojiLimit, 1,
                     vertexCount, indexCount, collapse);
    if (!m_showShadowEndingLines)
        return;
    const float low = storage.current[1].x, high = storage.current[1].w;
    const float oldLow = storage.previous[1].x, oldHigh = storage.previous[1].w;
    const bool upper = high > newMaxY(), lower = low < newMinY();
    if (!upper && !lower)
        return;
    // The discs take the border colour.
    const GrafonVector body = storage.current[2], oldBody = storage.previous[2];
    storage.current[2] = storage.current[3];
    storage.previous[2] = storage.previous[3];
    // The discs are 0.002 thick, half as wide as the body, and lie 0.001 beyond the price. For a
    // high of 0.5 the disc runs from 0.501 to 0.503.
    if (upper)
        generateCylinder(high + 0.001f, high + 0.003f, oldHigh + 0.001f, oldHigh + 0.003f, 0.5f, vertexCount,
                         indexCount, collapse);
    if (lower)
        generateCylinder(low - 0.003f, low - 0.001f, oldLow - 0.003f, oldLow - 0.001f, 0.5f, vertexCount, indexCount,
                         collapse);
    storage.current[2] = body;
    storage.previous[2] = oldBody;
}

// Writes only the shadows, at most four vertices. Ending lines are discs in the body model, and a
// flat body is a thin cylinder, so neither needs a line here.
uint64_t GrafonCandlestickDrawer::addBorder3D(uint64_t firstBorderVertex, bool collapse)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& prices = storage.current[1];
    const GrafonVector& oldPrices = storage.previous[1];
    const float low = prices.x, high = prices.w;
    if (high == low)
        return 0;
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    uint64_t vertex = firstBorderVertex;
    auto add = [&](float y, float oldY) {
        addBorderPoint(now.x, collapse ? 0 : y, now.z, was.x, oldY, was.z, vertex);
        ++vertex;
    };
    if (high > newMaxY()) {
        add(high, oldPrices.w);
        add(newMaxY(), oldMaxY());
    }
    if (low < newMinY()) {
        add(newMinY(), oldMinY());
        add(low, oldPrices.x);
    }
    return vertex - firstBorderVertex;
}

// ------------------------------------------------------------ buffers

void GrafonCandlestickDrawer::allocateChunk(const std::vector<Chunk>& chunks, uint64_t chunk)
{
    // Whatever the last chunk left is released first. An empty plan or a chunk of flat 2D candles
    // leaves both pointers null, which holds because such candles write no body vertices.
    freeBuffers();
    if (chunk >= chunks.size() || chunks[chunk].vertices == 0)
        return;
    m_modelVertices = new float[chunks[chunk].vertices * m_modelStride];
    m_indices = new uint32_t[chunks[chunk].indices];
    // Written from end to end: a 3D candle is some 20 KB.
    NAdviseHugePages(m_modelVertices, size_t(chunks[chunk].vertices * m_modelStride) * sizeof(float));
    NAdviseHugePages(m_indices, size_t(chunks[chunk].indices) * sizeof(uint32_t));
}

void GrafonCandlestickDrawer::finishChunk(const std::vector<Chunk>& chunks, uint64_t& chunk, uint64_t& vertexCount,
                                          uint64_t& indexCount, NMutableArray* models, int32_t effectKey)
{
    // Called after each candle, but acts only once the chunk holds all its planned vertices. Flat
    // 2D candles that come after the last quad find vertexCount at 0 and are turned away.
    if (vertexCount == 0 || chunk >= chunks.size() || vertexCount != chunks[chunk].vertices)
        return;
    // Ownership leaves the members here. They are set to null so that the freeBuffers call inside
    // allocateChunk does not delete arrays the model now owns.
    std::unique_ptr<float[]> vertices(m_modelVertices);
    std::unique_ptr<uint32_t[]> indices(m_indices);
    m_modelVertices = nullptr;
    m_indices = nullptr;
    NSmartPtr<GrafonModel> model =
        GrafonModel::modelSettingVI(m_modelSettings, std::move(vertices), uint32_t(vertexCount * m_modelStride),
                                    std::move(indices), uint32_t(indexCount), effectKey);
    // Nothing reads the arrays once the buffer holds them: where the buffer
    // can give them back, the model lets them go.
    model->setReleasesArraysOnceLinked(true);
    models->addObject(model);
    // The counters start again because indices count from the first vertex of their own model.
    vertexCount = 0;
    indexCount = 0;
    ++chunk;
    allocateChunk(chunks, chunk);
}

void GrafonCandlestickDrawer::addCandle(uint64_t& vertexCount, uint64_t& indexCount, uint64_t& borderVertex,
                                        bool collapse)
{
    // Body and border advance separate counters, since bodies are cut into chunks across series
    // while border lines form one model per series, with its own thickness.
    if (m_drawIn3D)
        addModel3D(vertexCount, indexCount, collapse);
    else
        addModel2D(vertexCount, indexCount, collapse);
    borderVertex += m_drawIn3D ? addBorder3D(borderVertex, collapse) : addBorder2D(borderVertex, collapse);
}

void GrafonCandlestickDrawer::closeBorderModel(uint64_t borderVertexCount, float thickness, NMutableArray* borderModels,
                                               NMutableArray* thicknesses)
{
    // Model and thickness are added together or not at all, so entry k of one array belongs to
    // entry k of the other. A series without shadows adds neither.
    if (borderVertexCount != 0) {
        thicknesses->addObject(NNumber::numberWithFloat(thickness));
        NSmartPtr<NGLModel> model = m_borderLines.takeModel(m_borderSettings, borderVertexCount);
        model->setReleasesArraysOnceLinked(true);
        borderModels->addObject(model);
    }
    m_borderLines.reset();
}

void GrafonCandlestickDrawer::freeBuffers()
{
    delete[] m_modelVertices;
    delete[] m_indices;
    m_modelVertices = nullptr;
    m_indices = nullptr;
}

void GrafonCandlestickDrawer::rebuildTables()
{
    const int64_t r = m_cylindersResolution;
    // The tables depend only on the resolution and are kept while it stays the same.
    if (m_cos.count() != 0 && int64_t(m_cos.count()) == r)
        return;
    const uint64_t n = uint64_t(std::max<int64_t>(r, 0));
    m_cos.resize(n);
    m_sin.resize(n);
    // For r = 4 the step is a quarter turn. For r = 0 the tables become empty and the step is
    // never used, as the loop does not run.
    const double step = 2 * M_PI / double(r);
    for (uint64_t i = 0; i < n; ++i) {
        m_cos[i] = float(std::cos(double(i) * step));
        m_sin[i] = float(std::sin(double(i) * step));
    }
}

// ------------------------------------------------------------ update

void GrafonCandlestickDrawer::updateData()
{
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        setModels(nullptr);
        return;
    }
    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(4);
    freeBuffers();

    NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> borderModels = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> thicknesses = NMutableArray::mutableArray();
    // Each candle's hit probe, sized to its body and shadows.
    NSmartPtr<NMutableArray> probeDisplayers = NMutableArray::mutableArray();
    GrafonProbeBatcher probes(renderManager(), 7, NVector(1, 1, 1, 1), probeDisplayers);
    m_streaming = grafon->streamingMode();
    // No cache is kept while streaming, so the update after this one finds no candles to compare
    // with or to shrink away.
    NSmartPtr<NMutableArray> cache = m_streaming ? nullptr : NMutableArray::mutableArray();
    NSmartPtr<GrafonSeriesCounter> counter = grafon->seriesCounterOfType<GrafonCandlestickSeries>();
    const uint64_t visibleCount = counter ? counter->count : 0;
    m_drawIn3D = grafon->drawIn3D();
    NSmartPtr<GrafonCandlestickSeriesSettings> settings = grafon->seriesSettings<GrafonCandlestickSeriesSettings>();
    m_fillRatio = settings->fillRatio;
    m_cylindersResolution = int64_t(settings->cylindersResolution);
    m_showShadowEndingLines = settings->showShadowEndingLines;
    // The stride, the drawing mode and the resolution are fixed before the counting pass, because
    // the plan and the vertex writers both depend on them.
    m_modelStride = m_drawIn3D ? kModelStride3D : kModelStride2D;
    rebuildTables();

    m_modelSettings = fillModelSettings(uint32_t(m_modelStride));
    m_modelSettings.normalSize = m_drawIn3D ? 3 : 0;
    m_borderSettings = wideLineModelSettings(uint32_t(m_borderStride));
    const int32_t effectKey = m_drawIn3D && grafon->shadingModel() != 0 ? kLitEffectKey : kFlatEffectKey;

    float halfWidth = 0;
    if (visibleCount > 0)
        calcColumnSize(halfWidth, visibleCount, m_drawIn3D);
    storage.currentExtraValue = halfWidth;

    const float time = grafon->timeIndex();
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    // The limit is in vertices, taken from the wider of the two vertex layouts. With a float limit
    // of 1001 and 17 floats a vertex, 1000 / 17 gives 58 vertices, or 986 floats. The lower bound
    // of 1 keeps the plan usable when the limit is very small.
    const uint64_t limit =
        std::max<uint64_t>(1, (GrafonModel::floatLimit() - 1) / std::max(m_borderStride, m_modelStride));

    // The state of the point at the time index when it is a candle.
    auto candleOf = [timeIndex](NArray* points, uint64_t p, GrafonPoint*& point) -> GrafonExtendedPointState* {
        point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
        return extendedStateOf(point, timeIndex);
    };
    // Both passes choose their series through this one test, which keeps the plan and the drawing
    // in step. Without a counter visibleCount is 0 and no series is drawn.
    auto drawnSeries = [&](uint64_t s) -> GrafonCandlestickSeries* {
        GrafonCandlestickSeries* one = NQueryClass<GrafonCandlestickSeries>(series()->objectAtIndexNR(s));
        return one && one->visible() && one->points() && visibleCount > 0 ? one : nullptr;
    };
    // Vector 1 of the current list from the state.
    auto loadPrices = [&](GrafonCandlestickSeries* one, GrafonExtendedPointState* state) {
        // Prices are turned into axis coordinates before anything compares them, so the doji limit
        // and the shadow tests work in plot units, not in the units of the data.
        GrafonValueAxis* y = system->valueAxisForKind(one->hostsOnSY ? 3 : 2);
        storage.current[1].x = float(y->resolveCoordinate(state->low()));
        storage.current[1].y = float(y->resolveCoordinate(state->open()));
        storage.current[1].z = float(y->resolveCoordinate(state->close()));
        storage.current[1].w = float(y->resolveCoordinate(state->high()));
    };

    // Counting pass.
    std::vector<Chunk> chunks;
    // Border vertices are counted by series, not by chunk, because each series gets a line buffer
    // of its own.
    std::vector<uint64_t> borderCounts(series()->count(), 0);
    // The control points whose anchors are kept for a highlighter made later.
    uint64_t anchored = 0;
    for (uint64_t s = 0; s < series()->count(); ++s) {
        GrafonCandlestickSeries* one = drawnSeries(s);
        if (!one)
            continue;
        NArray* points = one->points();
        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = nullptr;
            GrafonExtendedPointState* state = candleOf(points, p, point);
            if (!state)
                continue;
            loadPrices(one, state);
            const Counts counts = countCandle();
            planCandle(chunks, counts, limit);
            borderCounts[s] += counts.borderVertices;
            if (point->isControlPoint() && !point->highlighter())
                ++anchored;
        }
    }
    reserveAnchorPlaces(anchored);
    uint64_t chunk = 0;
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    allocateChunk(chunks, 0);

    // Drawing pass.
    for (uint64_t s = 0; s < series()->count(); ++s) {
        GrafonCandlestickSeries* one = drawnSeries(s);
        if (!one)
            continue;
        m_borderLines.allocate(borderCounts[s], uint32_t(m_borderStride));
        uint64_t borderVertex = 0;
        GrafonValueAxis* xAxis = system->valueAxisForKind(one->hostsOnSX ? 1 : 0);
        GrafonValueAxis* zAxis = system->valueAxisForKind(one->hostsOnSZ ? 5 : 4);
        const bool selectable = pointSelectionEnabled(one);
        NArray* points = one->points();
        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = nullptr;
            GrafonExtendedPointState* state = candleOf(points, p, point);
            if (!state)
                continue;
            GrafonVector& position = storage.current[0];
            // The cast drops the fraction, so an x of 2.7 is placed as 2. The same is done for z
            // in 3D, while 2D candles stay at z = 0.
            position.x = float(xAxis->resolveCoordinate(double(int64_t(state->x()))));
            position.z = m_drawIn3D ? float(zAxis->resolveCoordinate(double(int64_t(state->z())))) : 0.0f;
            loadPrices(one, state);

            GrafonVector& body = storage.current[2];
            GrafonVector& border = storage.current[3];
            // Without a fill colour the body stays grey. The border starts black, takes the fill
            // colour if there is one, and then the line colour if there is one.
            body.x = body.y = body.z = 0.5f, body.w = 1;
            border.x = border.y = border.z = 0, border.w = 1;
            // Equal open and close count as not rising, so such a candle takes the negative
            // colours.
            const bool rising = storage.current[1].z > storage.current[1].y;
            NColor* fill = rising ? one->positiveColor() : one->negativeColor();
            NColor* line = rising ? one->positiveBorderColor() : one->negativeBorderColor();
            if (fill) {
                setPremultiplied(body, fill);
                setPremultiplied(border, fill);
            }
            if (line)
                setPremultiplied(border, line);

            if (!m_drawIn3D && counter) {
                const double k = double(counter->index), n = double(visibleCount);
                // Sets the series side by side around the centre of the cell. Dividing by the fill
                // ratio gives the half width of a full slot: with 0.1 for that and three series, k
                // = 0, 1, 2 moves them by -0.2, 0 and 0.2.
                position.x = float(double(position.x) + 2.0 * double(halfWidth / m_fillRatio) * (k - (n - 1) / 2));
            }
            storage.currentExtraValue = halfWidth;
            // Position, prices, colours and half width must be complete by now, as this is where
            // the candle enters the cache that the next update draws its vanished candles from.
            updateCachedStruct(cache, s, p, one->borderThickness(), false, true);
            // A candle without earlier prices starts flat at y = 0 and grows to its place during
            // the transition.
            if (!storage.previous[1].cached)
                storage.previous[1] = GrafonVector(0, 0, 0, 0);

            // The start positions are noted before the candle is written, so the differences
            // afterwards give the ranges a highlighter needs to find it.
            const uint64_t firstIndex = indexCount;
            const int64_t modelIndex = int64_t(models->count());
            const uint64_t firstBorder = borderVertex;
            addCandle(vertexCount, indexCount, borderVertex, false);

            if (point->isControlPoint()) {
                const GrafonVector& now = storage.current[0];
                const GrafonVector& was = storage.previous[0];
                const GrafonVector& prices = storage.current[1];
                const GrafonVector& oldPrices = storage.previous[1];
                // The tooltip sits halfway between low and high: 0.2 and 0.8 give 0.5. The second
                // pair of anchors sits at the high.
                const NVector newTooltip(now.x, (prices.w + prices.x) / 2, now.z, 1);
                const NVector oldTooltip(was.x, (oldPrices.w + oldPrices.x) / 2, was.z, 1);
                GrafonModelAddress address;
                address.modelIndex = modelIndex;
                address.firstIndex = int64_t(firstIndex);
                address.count = int64_t(indexCount - firstIndex);
                // The series' border model is added only after its last point, so the present
                // count is the index it will get.
                address.borderModelIndex = int64_t(borderModels->count());
                address.borderFirstIndex = int64_t(firstBorder);
                address.borderCount = int64_t(borderVertex - firstBorder);
                anchorPoint(point, &address, oldTooltip, newTooltip, NVector(was.x, oldPrices.w, was.z, 1),
                            NVector(now.x, prices.w, now.z, 1));
                // The probe is centred on the tooltip point and reaches half the price span up and
                // down, so it covers the shadows as well as the body.
                if (selectable && (state->flags() & GrafonPointStateHasPrices) != 0)
                    probes.addSized(point, newTooltip.x, newTooltip.y, newTooltip.z, halfWidth,
                                    (prices.w - prices.x) / 2, halfWidth);
            }
            // Has to follow the address above: closing the chunk resets indexCount and adds a
            // model, after which the candle's range could no longer be worked out.
            finishChunk(chunks, chunk, vertexCount, indexCount, models, effectKey);
        }
        closeBorderModel(borderVertex, one->borderThickness(), borderModels, thicknesses);
        // Only drawn series reach this line, so a hidden one takes no slot in the row.
        if (counter)
            ++counter->index;
    }

    probes.finish();
    if (probeDisplayers->count() > 0)
        addSubObjectsFromArray(probeDisplayers);
    // Marks where the models of vanished candles begin. It must be read before any of them is
    // added below.
    setModelRudimentIndex(int64_t(models->count()));
    setBorderRudimentIndex(int64_t(borderModels->count()));

    // Rudiments: the candles of the last update that this one did not
    // meet. Entries the cache grew only to reach a later point hold no
    // candle and are left out.
    NMutableArray* old = previousCache();
    if (settings->isRudimentEnabled && old && old->count() > 0) {
        chunks.clear();
        std::vector<uint64_t> oldBorderCounts(old->count(), 0);
        std::vector<float> oldThickness(old->count(), 0.0f);
        std::vector<bool> thicknessFound(old->count(), false);
        for (uint64_t s = 0; s < old->count(); ++s) {
            NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(s));
            // A line model has one thickness, so the first entry of the series that holds a candle
            // supplies it for all of them.
            for (uint64_t p = 0, n = entries ? entries->count() : 0; p < n && !thicknessFound[s]; ++p)
                if (GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(p));
                    entry && entry->holdsPoint()) {
                    oldThickness[s] = entry->borderThickness;
                    thicknessFound[s] = true;
                }
        }
        // The same two passes as for the current candles. The entry is loaded into the storage
        // first because countCandle reads its prices from there.
        forEachVanishedEntry([&](uint64_t s, uint64_t, GrafonStructValue* entry) {
            restoredCachedStruct(entry);
            const Counts counts = countCandle();
            planCandle(chunks, counts, limit);
            oldBorderCounts[s] += counts.borderVertices;
        });
        chunk = 0;
        vertexCount = indexCount = 0;
        allocateChunk(chunks, 0);
        uint64_t currentSeries = ~uint64_t(0);
        uint64_t borderVertex = 0;
        // Ends the line model of the series in progress. The largest value of the type stands for
        // no series yet, so the first call closes nothing.
        auto closeSeries = [&]() {
            if (currentSeries != ~uint64_t(0))
                closeBorderModel(borderVertex, oldThickness[currentSeries], borderModels, thicknesses);
            borderVertex = 0;
        };
        forEachVanishedEntry([&](uint64_t s, uint64_t, GrafonStructValue* entry) {
            // A change of index ends a series, which relies on the entries of one series coming
            // one after another. The call after the walk closes the last of them.
            if (s != currentSeries) {
                closeSeries();
                currentSeries = s;
                m_borderLines.allocate(oldBorderCounts[s], uint32_t(m_borderStride));
            }
            restoredCachedStruct(entry);
            addCandle(vertexCount, indexCount, borderVertex, true);
            finishChunk(chunks, chunk, vertexCount, indexCount, models, effectKey);
        });
        closeSeries();
    }
    freeBuffers();

    // The old cache is replaced only now, because the vanished candles above were read from it.
    setPreviousCache(cache);
    setModels(models);
    if (NGLRenderManager* manager = renderManager()) {
        // The line models and their thicknesses are posted one after the other, as they are
        // matched by index.
        manager->addToTransaction(this, borderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, thicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
        NGLShaderRepo* repository = manager->shaderRepo();
        manager->addToTransaction(
            this,
            repository ? repository->effectForKey(m_drawIn3D ? kHighlight3DEffectKey : kHighlight2DEffectKey) : nullptr,
            GrafonSeparatePointDrawerHighlightEffectPropKey);
    }
}
