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
// Full vertex (key 44): new position and animation index (4),
// normal (3), previous position (3), corner u, v and border thickness (3),
// new fill (4), previous fill (4), picking colour (3), new border colour
// (3), previous border colour (3). Lite vertex (key 45): position and
// animation index (4), normal (3), fill (4). Top-end vertices take the top
// colours (fill vector 2, border vector 3), bottom-end ones the bottom
// colours (fill vector 1, border vector 4).
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonColumnDrawer.h"
#include "GrafonDrawer.h"
#include "GrafonModel.h"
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
    // count stays below `floatLimit` (GrafonModel::floatLimit() unless
    // given): floor(floor(limit / stride) / V) x V.
    static uint64_t modelVertexCapacity(uint64_t bodyVertices, uint64_t stride,
                                        uint64_t floatLimit = GrafonModel::floatLimit());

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

N_DECLARE_CLASSNAME(GrafonColumnCylinderDrawer);

enum : int32_t {
    GrafonColumnCylinderDrawerLiteRenderingPropKey = GrafonSeparatePointDrawerLastPropKey + 1,
};
static_assert(GrafonColumnCylinderDrawerLiteRenderingPropKey == 32);

// The drawer of column-like series in a 3D chart: every visible point
// becomes one prism from its bottom to its top along the value axis (see
// GrafonCylinderGeometry) with the previous and the new geometry and
// colours in each vertex and its picking colour. In a 2D chart it runs the
// plain column drawer unchanged.
//
// Every update rebuilds all models. A counting pass first finds the
// drawable points (visible series, a state at the time index, a fill that
// is not fully transparent), so that each model's buffers are allocated
// once at their final size and adopted by the model. A model holds whole
// bodies and stays below GrafonModel::floatLimit() floats; the next body
// starts a new model. A point whose two fill colours are fully transparent
// makes no body, takes no picking colour and leaves no cache entry.
//
// Effects: 44 at every shading model (the unlit column effects 42 and 43
// read pixel offsets that the full vertex does not carry). Highlighted
// points are drawn with 49, their picking with 46.
//
// Placement. Grouped series (absolute values with shouldGroupColumns) stand
// on a grid inside each cell (GrafonCylinderGeometry::groupOffset); a body
// is columnGroupFillRatio of its slot. A point without previous state grows
// from the baseline (animationType 0) or from its own bottom; when the
// layout changed, previous geometry is shrunk or shifted a little so that
// bodies moving between layouts do not meet in one place.
//
// A control point's highlighter learns the range of its body's indices,
// its tooltip is anchored at the middle of the body and its label at its
// top (GrafonColumnDrawer::anchorControlPoint).
//
// Rudiments: with the settings' isRudimentEnabled, points of the previous
// update that no point took as its previous state are drawn once more,
// collapsing to the baseline, in models after the rudiment index. Entries
// that the cache grew only to fill gaps (a point skipped for its
// transparency, or without a state) are not points: they are neither
// counted nor drawn.
//
// Streaming mode keeps no cache: no previous states, no rudiments, no
// layout change.
//
// Property 32: the lite rendering flag (NNumber bool; null: false); this
// drawer's updates post false, the lite variant's streaming path true.
class GrafonColumnCylinderDrawer
    : public NInherits<GrafonColumnCylinderDrawer, GrafonColumnDrawer, GrafonColumnCylinderDrawer_className> {
public:
    static constexpr int32_t kLitEffectKey = 44;
    static constexpr int32_t kLiteBodyEffectKey = 45;
    static constexpr int32_t kHighlight3DEffectKey = 49;

    GrafonColumnCylinderDrawer();
    ~GrafonColumnCylinderDrawer() override;

    bool setValueForProp(NObject* value, int key) override;
    void updateData() override;
    // The column drawer's settings, then cylindersResolution (at least 3)
    // and shouldSmoothCylinders.
    void getSettings() override;
    // The half-width of a body: the settings' thickness resolved on its
    // axis when above 0, else the category axis' cell length x fillRatio x
    // 0.5. The drawing sizes bodies with calcColumnSize instead.
    virtual float obtainWidth() const;
    using GrafonColumnDrawer::obtainWidth;

    bool liteRenderingNonatomic() const { return m_liteRendering; }
    uint64_t vertexStride() const { return m_vertexStride; }
    uint64_t cylindersResolution() const { return m_cylindersResolution; }
    bool smoothCylinders() const { return m_smoothCylinders; }

protected:
    // Copies the six settings of the object.
    void takeSettings(GrafonColumnSeriesSettings* settings);
    // Posts property 32.
    void postLiteRendering(bool lite);
    // Rebuilds the tables when their length is not resolution + 1.
    void prepareTables();
    // The state index of the chart's time index (0 below 0).
    uint64_t stateIndex() const;
    // Stores the value-axes type, the grouping flag and the tick counts of
    // the X, SX, Z and SZ axes; and whether they differ from the stored ones.
    void storeLayoutKeys(int32_t valueAxesType);
    bool layoutKeysChanged(int32_t valueAxesType) const;

    // The models being built: buffers of `capacity` vertices that go to a
    // model once full, then the next pair for what remains.
    struct ModelBuild {
        NGLModelSettings settings;
        uint64_t stride = GrafonCylinderGeometry::kStride;
        uint64_t bodyVertices = 0;
        uint64_t bodyIndices = 0;
        uint64_t maxVertices = 0;
        uint64_t remaining = 0;
        uint64_t capacity = 0;
        uint64_t vertexCount = 0;
        uint64_t indexCount = 0;
        int32_t effectKey = 0;
        NSmartPtr<NMutableArray> models;
    };
    // Allocates buffers of min(maxVertices, total) vertices.
    void beginModels(ModelBuild& build, uint64_t total);
    // When the vertex count reached the capacity: the model, then the
    // buffers for what remains.
    void flushIfFull(ModelBuild& build);
    // Appends the working vectors' body in the full format.
    void addPoint3D(ModelBuild& build, uint64_t animationIndex);
    // Ends an update: stores the layout keys, posts the highlight and
    // selection effects, then the animation index count and the models.
    void finishModels(ModelBuild& build, int32_t valueAxesType);

    uint64_t m_vertexStride = GrafonCylinderGeometry::kStride;
    bool m_liteRendering = false; // render side
    uint64_t m_cylindersResolution = 4;
    bool m_smoothCylinders = false;
    NTRawArray<float> m_cylinderCos;
    NTRawArray<float> m_cylinderSin;

private:
    void drawPoint(ModelBuild& build, GrafonSolidSeries* series, uint64_t seriesIndex, uint64_t pointIndex,
                   GrafonPoint* point, GrafonPointState* state, NMutableArray* cache, float size, bool shiftStart,
                   bool singleLayout, bool layoutChanged, int32_t axesType, float rowShift, float columnShift);
    void drawRudiments(ModelBuild& build);

    // Picking colours reserved for this update, in drawing order.
    std::vector<float> m_pickColors;
    std::vector<uint32_t> m_pickIds;
    uint64_t m_drawnCount = 0;
    uint64_t m_counterTotal = 0;
    uint64_t m_counterIndex = 0;
};
