// The drawer of pie and doughnut series, in 2D and in 3D.
//
// Every point whose state at the chart's time index holds a circle index
// and a value becomes one slice of a ring. Rings are concentric annuli of
// equal width between the settings' holeRatio and 1, shared by every series
// of the drawer; a slice covers |value| / (sum of |value| over its ring) of
// the full turn, and the slices of a ring follow one another in the order
// of the series and of their points. Ring indices are truncated towards
// zero; a point whose ring lies below 0 or at kMaxRings or beyond is left
// out and logged, so that a stray circle value can neither index outside
// the sums nor make them huge.
//
// The pie lies in the XZ plane of the drawer's own space, centred at the
// origin with outer radius 1; 3D slices rise along +Y (inner rings
// higher, unless a state gives its height). The chart's layout turns the
// drawer to face the viewer in 2D.
//
// Geometry. A slice is cut into segments of one degree (0.017453 rad), so
// a full ring has 361 of them; slice angles are snapped down to whole
// segments, and the last end of a ring within half a segment of 2π snaps
// to 2π, so that the slices of a ring meet exactly. Per slice of N
// segments (kept exact: the buffers are sized before it is written):
//   2D: vertices hole ? 2N + 2 : N + 2, indices hole ? 6N : 3N,
//       border vertices hole ? 4N + 6 : 2N + 4;
//   3D: vertices (N + 1)(hole ? 6 : 3) + (hole ? 8 : 9), indices
//       N(hole ? 18 : 9) + 12, border vertices hole ? 8N + 20 : 4N + 14.
// Angles are written negated; the effects place a vertex at (r cos θ, y,
// r sin θ). Every vertex carries the slice's old and new radius, angle,
// height and colour, mixed by the transition value on the graphics
// processor. See kStride2D, kStride3D and kBorderStride for the layouts.
//
// Transitions. The previous build's slices are kept in the drawer's cache
// (an array per series position of GrafonPieStructValue entries per point
// position). The first build unfolds the pie from its centre; a slice that
// is new later opens from zero width at the old end of the slice handled
// before it; a slice that has gone shrinks to zero width at its own start
// angle as a rudiment (isRudimentEnabled), drawn only until the transition
// value reaches 1. Streaming keeps no cache: its slices animate from
// themselves, and the first streaming build turns the old cache into
// rudiments.
//
// Every build posts its models, border models and border thicknesses,
// empty ones included, so that a chart whose rings all sum to 0 shows
// nothing of the previous pie.
//
// Picking and highlights: each drawn point takes a picking id while point
// selection is on (the previous build's ids always go back first); its
// highlighter learns the slice's index ranges and the direction the slice
// slides along when highlighted (none for a full ring), and its tooltip and
// label are anchored at the slice's middle.
//
// Wheel mode: under a GrafonWheelInfo the drawer turns about its own Y axis
// by the wheel's angle while preparing. wheelTransform is that turn for any
// drawer; the radar drawer turns through it as well, about its Z axis.
//
// Properties (keys outside 32 go to GrafonSeparatePointDrawer):
//   32 bevel start, u_index of the effects (NNumber float) [0]
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonSeparatePointDrawer.h"
#include "NGLTypes.h"

class GrafonPieSeries;
class GrafonPieSeriesSettings;
class GrafonPointHighlighter;
class GrafonWheelInfo;

N_DECLARE_CLASSNAME(GrafonPieStructValue);
N_DECLARE_CLASSNAME(GrafonPieDrawer);

enum : int32_t {
    GrafonPieDrawerBevelStartPropKey = 32,
};

// One slice in the drawer's space: angles in radians (0 <= start <= end
// <= 2π), radii, and the heights of its top face and its lower edge.
struct GrafonSector {
    float start = 0;
    float end = 0;
    float inner = 0;
    float outer = 0;
    float top = 0;
    float base = 0;
};

// The cached state of one slice, as the last build made it.
class GrafonPieStructValue : public NInherits<GrafonPieStructValue, NObject, GrafonPieStructValue_className> {
public:
    // Every field zero, used clear, no highlighter.
    static NSmartPtr<GrafonPieStructValue> pieStructValue();

    GrafonSector sector;
    GrafonVector color1;
    GrafonVector color2;
    GrafonVector borderColor;
    float borderThickness = 0;
    // Set when a later build matched this entry.
    bool used = false;
    NSmartPtr<GrafonPointHighlighter> highlighter;
};

class GrafonPieDrawer : public NInherits<GrafonPieDrawer, GrafonSeparatePointDrawer, GrafonPieDrawer_className> {
public:
    // Layouts, in floats per vertex:
    //   2D: old radius, old angle, new radius, new angle; new colour (4);
    //       old colour (4); picking colour (4); bevel colour (4).
    //   3D: old radius, old angle, new radius, new angle; fixed normal (3);
    //       radial weight, old height, new height; new colour (4); old
    //       colour (4); picking colour (4). The effects add radial weight x
    //       (cos θ, 0, sin θ) to the normal.
    //   border: new radius, new angle, 0, 0; old radius, old angle; 0, old
    //       height, new height; new border colour (4); old border colour (4).
    static constexpr uint32_t kStride2D = 20;
    static constexpr uint32_t kStride3D = 22;
    static constexpr uint32_t kBorderStride = 17;
    // Rings a pie may have; points of other rings are left out.
    static constexpr int64_t kMaxRings = 1024;

    static constexpr int32_t kEffect2D = 10;
    static constexpr int32_t kSelectionEffect2D = 11;
    static constexpr int32_t kEffect3D = 12;
    static constexpr int32_t kEffect3DPlain = 13;
    static constexpr int32_t kSelectionEffect3D = 14;
    static constexpr int32_t kHighlightEffect2D = 15;
    static constexpr int32_t kHighlightSelectionEffect2D = 16;
    static constexpr int32_t kHighlightEffect3D = 17;
    static constexpr int32_t kHighlightEffect3DPlain = 18;
    static constexpr int32_t kHighlightSelectionEffect3D = 19;
    static constexpr int32_t kBorderEffect = 20;
    static constexpr int32_t kBorderHighlightEffect = 21;

    GrafonPieDrawer();
    ~GrafonPieDrawer() override;

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    // The base defaults, border primitive 4 and the two border effects.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The model-view transform of a drawer that turns with the chart's
    // wheel: the info's parent transform times the drawer's own transform
    // times `turn` (its rotation by the wheel's angle). A tree that draws
    // into a frame buffer of the viewport's size moves the drawer to where
    // the whole screen's projection puts it. The wheel record receives the
    // drawer's transition value; storing the result is the caller's part.
    static NTransform wheelTransform(GrafonDrawer* drawer, NGLPrepareInfo* info, GrafonWheelInfo* wheel,
                                     const NTransform& turn);
    float bevelStartNonatomic() const { return m_bevelStart; }

    // ------------------------------------------------ update side
    bool cartesianSystemAllowed() override { return false; }
    bool labelsAllowed(int32_t& orientation) override;
    void updateData() override;

    // Of the last build: the number of rings (0 after a build without any
    // positive ring) and the highest top of a 3D slice, which the chart's
    // layout frames the pie by.
    int64_t ringCount() const { return m_ringCount; }
    float maxTopHeight() const { return m_maxTopHeight; }

private:
    struct Build;

    void buildSeries(Build& build, GrafonPieSeries* series, uint64_t seriesIndex);
    void buildRudiments(Build& build);
    // Records the slice in the new cache and gives its old values.
    void updateCachedStruct(Build& build, uint64_t seriesIndex, uint64_t pointIndex, GrafonSector& oldSector,
                            const GrafonSector& newSector, GrafonVector& oldColor1, const GrafonVector& newColor1,
                            GrafonVector& oldColor2, const GrafonVector& newColor2,
                            GrafonPointHighlighter* highlighter);
    void addSector2D(const GrafonSector& oldSector, const GrafonSector& newSector, const GrafonVector& oldColor1,
                     const GrafonVector& newColor1, const GrafonVector& oldColor2, const GrafonVector& newColor2,
                     const float* pick, GrafonPointHighlighter* highlighter, GrafonPoint* point);
    void addSector3D(const GrafonSector& oldSector, const GrafonSector& newSector, const GrafonVector& oldColor1,
                     const GrafonVector& newColor1, const GrafonVector& oldColor2, const GrafonVector& newColor2,
                     const float* pick, GrafonPointHighlighter* highlighter, GrafonPoint* point);
    // Sizes the buffers for a slice of that many vertices, indices and
    // border vertices (flushing first when a model would pass the float
    // limit) and gives its highlighter the slice's address and anchors.
    void beginSector(const GrafonSector& oldSector, const GrafonSector& newSector, uint64_t vertices, uint64_t indices,
                     uint64_t borderVertices, GrafonPointHighlighter* highlighter, GrafonPoint* point,
                     float anchorHeightOld, float anchorHeightNew);
    void addVertex2D(float oldRadius, float newRadius, float oldAngle, float newAngle, const GrafonVector& oldColor,
                     const GrafonVector& newColor, const float* pick);
    void addVertex3D(float oldRadius, float newRadius, float oldAngle, float newAngle, float nx, float ny, float nz,
                     float weight, float oldHeight, float newHeight, const GrafonVector& oldColor,
                     const GrafonVector& newColor, const float* pick);
    void addSide3D(const GrafonSector& oldSector, const GrafonSector& newSector, float oldAngle, float newAngle,
                   float nx, float nz, const uint32_t* offsets, const GrafonVector& oldColor1,
                   const GrafonVector& newColor1, const GrafonVector& oldColor2, const GrafonVector& newColor2,
                   const float* pick);
    void addSlice3D(const GrafonSector& oldSector, const GrafonSector& newSector, float oldAngle, float newAngle,
                    const GrafonVector& oldColor1, const GrafonVector& newColor1, const GrafonVector& oldColor2,
                    const GrafonVector& newColor2, const float* pick);
    void addIndex(uint32_t index);
    void connectSlice2D();
    void connectSlice3D();
    void connectSliceFan3D();
    void addBorderSector(const GrafonSector& oldSector, const GrafonSector& newSector, uint64_t columns, bool top,
                         bool hole);
    void addBorderPoint(float oldRadius, float newRadius, float oldAngle, float newAngle, float oldHeight,
                        float newHeight);
    void flushMain(Build& build);
    void flushBorder(Build& build);

    // Render side.
    void renderPass(NGLRenderInfo* info, NGLEffect* effect, bool border, bool highlighted, const float* width);

    NGLModelSettings m_layout;
    NGLModelSettings m_borderLayout;
    std::vector<float> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<float> m_borderVertices;
    uint64_t m_vertexCursor = 0; // floats
    uint64_t m_indexCursor = 0;
    uint64_t m_borderCursor = 0; // border vertices
    uint32_t m_firstVertex = 0;
    uint32_t m_runningVertex = 0;
    uint64_t m_floatLimit = 0;
    Build* m_build = nullptr; // while updateData runs
    int64_t m_ringCount = 0;
    float m_maxTopHeight = 0;
    float m_borderThickness = -1;
    GrafonVector m_oldBorderColor;
    GrafonVector m_newBorderColor;
    GrafonVector m_bevelColor;
    float m_bevelStart = 0;
    bool m_drawIn3D = false;
};
