// The drawer of area series: in 2D a filled band between each series'
// bottom and top line, in 3D a prism of constant depth (the Z axis' cell
// step x fillRatio) with two end caps, a top and a bottom surface.
//
// Update side. updateData reads every point's state for the chart's time
// index, stacks the values on the chart's per-cell sums when the value-axes
// type is additive or percent, resolves the positions on the value axes,
// picks colours (colour A on the bottom edge, colour B on the top edge)
// and keeps the per-point cache the next update animates from. Every
// vertex holds its new and its old position and colour; the effects blend
// them by the transition value. New points grow from the last point that
// existed (the zero line on the first update or when the series count
// changed); in stacked modes each series' start is raised by its series
// index x 0.0005 so that series starting together do not coincide. A
// discrete brush scale repeats every point but the first (2P - 1 entries)
// so that each band takes its left point's colour with a hard edge.
//
// Geometry (GrafonAreaGeometry.cpp). Per series of R drawn entries, 2D
// writes 2R vertices and 6(R - 1) indices; 3D writes 12R vertices and
// 24R - 12 indices; R = 0 writes nothing. The update pass adds up these
// totals for exactly the series it then draws (visible, with at least one
// point), so the buffers are allocated to what is written. A buffer that
// reaches the model limit (GrafonModel::floatLimit over the larger of 15
// and the stride, in vertices) becomes a GrafonModel and a new one begins,
// carrying over the vertices the next point's indices reach back to (2 in
// 2D, 12 in 3D), so that the surface stays closed across models.
//
// Borders: in 2D one outline of 2P + 1 vertices per series that runs
// along the top, back along the bottom and closes on its first vertex (a
// line strip); in 3D the four long edges of the prism and its two end
// rectangles (lines), the bottom edges left degenerate for every stacked
// series but the first. One border entry (a model, or NNull) and one
// thickness per series.
//
// Rudiments: cached points that no point of this update took are drawn
// after the live series, collapsing onto the last live point of their
// series (or onto the zero line when the series count changed), and
// disappear when the transition reaches 1.
//
// Markers and probes: a point with a marker gets a highlight displayer,
// a selectable point without one an invisible probe in a probe batch;
// both go into one list, added as sub-objects after the tooltip origins, so a point's
// highlighter address counts displayers only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GrafonConnectedPointDrawer.h"
#include "NGLTypes.h"

class GrafonAreaSeries;
class GrafonProbeBatcher;
class GrafonSolidSeries;

N_DECLARE_CLASSNAME(GrafonAreaDrawer);

// The sizes one update works with; see the top.
struct GrafonAreaCapacity {
    uint64_t maxVertices = 0;
    uint64_t floatsPerSegment = 0;
    uint64_t indicesPerSegment = 0;
    uint64_t floatCapacity = 0;
    uint64_t indexCapacity = 0;
    uint32_t stride = 0;
};

class GrafonAreaDrawer : public NInherits<GrafonAreaDrawer, GrafonConnectedPointDrawer, GrafonAreaDrawer_className> {
public:
    GrafonAreaDrawer();
    ~GrafonAreaDrawer() override;

    void updateData() override;
    // The border pass: the outlines from the last series to the first, so
    // that where stacked outlines meet the first series' line lies on top;
    // entries without a model or of no thickness are skipped, dashes are
    // not drawn, and rudiment outlines stop with the transition.
    void renderBorder(NGLRenderInfo* info, float polygonOffset) override;
    // The area draws its fills and outlines and nothing else.
    bool coveredAreaNonatomic(NGLRenderInfo* info, std::vector<NRect>& areas) const override
    {
        return modelsCoveredArea(info, areas);
    }
    // Flat fills keep the old place right after the new one, flat
    // outlines after the side; 3D models are not measured.
    int64_t oldPlaceOffset(bool border) const override;

    // The capacity for the current model limit (GrafonModel::floatLimit,
    // or streamedFloatLimit for a streamed chart's fills).
    static GrafonAreaCapacity capacity(bool in3D, bool streamed = false);
    // Vertices and indices a series of `entries` drawn entries writes.
    static void seriesTotals(uint64_t entries, bool in3D, uint64_t& vertices, uint64_t& indices);

    // What a drawn point of an area or radar series gets besides its
    // geometry: a control point's tooltip and label anchored at its new
    // and old position (x, top, z), then its marker displayer, or for a
    // selectable point with a value and no marker an invisible probe of
    // the batcher `probes` gathers. Displayers and probe batches go into
    // `displayers`, which the drawer adds as sub-objects after the tooltip
    // origins; the highlighter is made on first need (anchorPoint).
    // Answers whether a marker displayer was made.
    static bool attachPoint(GrafonConnectedPointDrawer* drawer, GrafonPoint* point, GrafonPointState* state,
                            GrafonMarker* marker, bool selectable, uint64_t timeIndex, const GrafonVector& newPosition,
                            const GrafonVector& oldPosition, NMutableArray* displayers, GrafonProbeBatcher& probes);

private:
    struct SeriesPass;

    // ------------------------------------------------ update (GrafonAreaDrawer.cpp)
    bool drawsSeries(GrafonSolidSeries* series) const;
    static uint64_t entriesOf(GrafonSolidSeries* series);
    void drawSeries(SeriesPass& pass, uint64_t seriesIndex, GrafonAreaSeries* series, uint64_t timeIndex,
                    NMutableArray* displayers);
    void drawRudiments(uint64_t liveSeries, NMutableArray* thicknesses);
    void beginBorder(uint64_t points);

    // ------------------------------------------------ geometry (GrafonAreaGeometry.cpp)
    void addArea(float xShift, float& halfDepth, float depthScale, bool restoring, bool flag);
    void addArea2D();
    void addArea3D(float xShift, bool restoring, bool flag);
    void addLeftSideIfNeeded(bool collapse);
    void addMiddleSide(bool verticalNormals);
    void addRightSideIfNeeded(bool collapse);
    void addEndSide(float side, bool collapse);
    void addBorderGroup3D(int64_t pointIndex);
    void addBorderVertex3D(float oldX, float oldY, float oldZ, float newX, float newY, float newZ,
                           uint64_t floatOffset);
    void addBorderVertex2D(float oldX, float newX);
    void smoothNormal(uint64_t current, uint64_t previous);
    void writeBorderIndices3D(uint64_t points, bool drawBottom);
    void restartIfNeeded(bool force, bool carryOver);
    void addBorder(NMutableArray* thicknesses, float thickness);
    void addSurfaceQuad(const float* normalNew, const float* normalOld, bool top);
    float* fillVertex(const float* newPos, const float* oldPos, const float* newNormal, const float* oldNormal,
                      const GrafonVector& newColor, const GrafonVector& oldColor);
    void addQuadIndices(uint64_t base, uint64_t a, uint64_t b, uint64_t c, uint64_t d);

    // ------------------------------------------------ state of one update
    bool m_drawIn3D = false;
    bool m_stacked = false;
    bool m_hasSmoother = false;
    bool m_absolute = true;
    bool m_shrink = false;
    int64_t m_seriesIndex = 0;
    int64_t m_pointIndex = 0;
    int64_t m_points = 0;
    int64_t m_lastValidOldPoint = -1;
    int64_t m_drawnSeries = 0;
    std::vector<GrafonVector> m_lastPoints;

    GrafonVector m_lastNew{0, 0, 0, 1};
    GrafonVector m_lastOld{0, 0, 0, 1};
    float m_lastHalfDepth = 0;
    float m_lastOldHalfDepth = 0;
    float m_lastBackZ = 0, m_lastFrontZ = 0, m_lastOldBackZ = 0, m_lastOldFrontZ = 0;
    float m_backZ = 0, m_frontZ = 0, m_oldBackZ = 0, m_oldFrontZ = 0;

    std::unique_ptr<float[]> m_floats;
    std::unique_ptr<uint32_t[]> m_indices;
    uint64_t m_floatCount = 0;
    uint64_t m_indexCount = 0;
    uint64_t m_floatsCarried = 0;
    uint64_t m_floatsLeft = 0;
    uint64_t m_indicesLeft = 0;
    uint64_t m_floatCapacityAllocated = 0;
    uint64_t m_indexCapacityAllocated = 0;
    GrafonAreaCapacity m_capacity;

    std::unique_ptr<float[]> m_borderFloats;
    std::unique_ptr<uint32_t[]> m_borderIndices;
    uint64_t m_borderFloatCount = 0;
    uint64_t m_borderIndexCount = 0;
    uint64_t m_borderPoints = 0;

    NGLModelSettings m_fillSettings;
    NGLModelSettings m_borderSettings;
    int32_t m_effectKey = -1;
    NSmartPtr<NMutableArray> m_newModels;
    NSmartPtr<NMutableArray> m_newBorderModels;

    // Kept between updates.
    int32_t m_cachedAxesType = 0;
    int64_t m_cachedTicks[4] = {0, 0, 0, 0};
};
