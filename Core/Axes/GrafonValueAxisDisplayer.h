// The render-side scene objects that draw a value axis' decorations. The
// axis builds them on every layout (GrafonValueAxisDecorations.cpp) and
// hands each its model and numbers; from then on they decide every frame,
// from the axis' posted snapshot (never its live fields), what to draw.
//
// The interlaced displayer draws the interlaced stripes and is the axis'
// *stepper*: its prepare pass works out how finely the axis step is
// subdivided at the current zoom (m_subdivision sub-steps of
// m_stepFraction × step) and how many sub-steps lie between two drawn
// ticks (m_stride, so that drawn ticks keep m_minSpacing pixels apart and,
// in 3D, labels keep clear of each other).
// The grid, tick and label displayers of the axis read these numbers in
// the same frame's render pass.
//
// - Refining: at zoom 1 or less the step stays. Zoomed in, a logarithmic
//   axis with a visible span r of at least 10 decades steps by r / floor(r
//   / q), q = r / (the largest divisor of trunc(r) from 10 down), else by 1;
//   a linear one by the first of 0.2e, 0.5e, e, 2e (e = 10^floor(log10 r))
//   that comes strictly closer to r / 5.
// - Positions (2D, in normalised device units along the axis): sub-step
//   length = step × the transform's scale × fraction (divided by the
//   divisor of the displayer); index i sits at start + i × stride ×
//   length; the first index drawn is the last one left of -1. A
//   cell-centred axis shifts everything by half a stride (half a sub-step
//   on a logarithmic axis, whose sub-divisions lie at evenly spaced values
//   between two decades, see calcPosLogarithmic).
// - Filters: 0 draws every index, 1 leaves out multiples of the divisor n
//   (the major places), 2 also multiples of n / 2 when n is even (the
//   minor places); a logarithmic axis draws no negative index.
//
// A step, length or sub-step at or below 1e-9 (or not finite: an axis
// without snapshot, of no length, or zoomed beyond float precision) draws
// nothing, and no displayer draws more than kMaxDrawsPerFrame lines,
// ticks, stripes or labels in one frame.
#pragma once

#include <cstdint>
#include <vector>

#include "NArray.h"
#include "NGLModelDisplayer.h"
#include "NGeometry.h"
#include "NVector.h"

class GrafonValueAxis;
class GrafonValueAxisAtomicCache;
class NColor;
class NGLModel;

N_DECLARE_CLASSNAME(GrafonValueAxisStuffDisplayer);
N_DECLARE_CLASSNAME(GrafonValueAxisInterlacedDisplayer);
N_DECLARE_CLASSNAME(GrafonValueAxisProjectedDisplayer);
N_DECLARE_CLASSNAME(GrafonValueAxisGridDisplayer);
N_DECLARE_CLASSNAME(GrafonValueAxisTickDisplayer);
N_DECLARE_CLASSNAME(GrafonValueAxisLineDisplayer);

// 0 centred on the line, 1 one side, 2 the other side.
typedef int32_t GrafonValueAxisLineMode;

class GrafonValueAxisStuffDisplayer
    : public NInherits<GrafonValueAxisStuffDisplayer, NGLModelDisplayer, GrafonValueAxisStuffDisplayer_className> {
public:
    static constexpr int64_t kMaxDrawsPerFrame = 10000;
    // Steps and lengths at or below this draw nothing.
    static constexpr double kSmallestStep = 1e-9;

    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;

    GrafonValueAxis* m_axis = nullptr; // not owned: the axis owns the scene
};

class GrafonValueAxisInterlacedDisplayer
    : public NInherits<GrafonValueAxisInterlacedDisplayer, GrafonValueAxisStuffDisplayer,
                       GrafonValueAxisInterlacedDisplayer_className> {
public:
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;

    // Stores the step vector; the first positive component is the
    // direction (4 when none is, which hides the stepper).
    void setStepNonatomic(const NVector& step);
    double goodLookingStep(double step, double zoom) const;
    static double goodLookingStepForRange(double step, double zoom, double range, bool logarithmic);
    // The prepare pass' arithmetic: subdivision, fraction and stride for
    // the zoom and m_axisPixelLength.
    void updateSubdivision(double zoom);
    // The smallest stride (odd when asked) that keeps round(count / stride)
    // within limit: NWHelper::clampTickCount's answer, found without
    // walking every stride; -1 for no limit or no count.
    static int64_t strideForCount(int64_t limit, int64_t count, bool odd);
    // The smallest stride that moves a label, translated along the axis by
    // stride × step, clear of its neighbour: the labels lie in one plane
    // with the axis, their footprints the parallelograms spanned by the
    // width and height edges (a plane's projection keeps what overlaps and
    // what does not, whatever the view). 1 without a footprint.
    static int64_t strideClearOfLabels(const NVector& step, const NVector& width, const NVector& height);

    // Placement (see the file comment). The 2D forms answer false, and
    // the lists stay empty, when the sub-step is too small to draw.
    bool calcStartPos2D(float& start, float& length, int64_t& index, int64_t divisor) const;
    float calcPos2D(float start, float length, int64_t index, int64_t divisor) const;
    bool calcStartPos3D(NVector& position, NVector& stepVector, int64_t& index, int64_t divisor, bool fromOrigin) const;
    NVector calcPos3D(const NVector& position, const NVector& stepVector, int64_t index, int64_t divisor) const;
    float calcPosLogarithmic(float start, float stepLength, int64_t index, int64_t divisor) const;
    NVector calcPosLogarithmic(const NVector& start, const NVector& stepVector, int64_t index, int64_t divisor) const;
    // The indices and 2D positions (normalised device units) a displayer of
    // this divisor draws this frame, up to the right or top edge; and the
    // same in 3D (scene positions within the axis length).
    struct Position {
        int64_t index;
        NVector position;
    };
    std::vector<Position> positions2D(int64_t divisor) const;
    std::vector<Position> positions3D(int64_t divisor, bool fromOrigin) const;
    // The stripes render draws: where each starts, its colour's index in
    // m_colors and its extent (3D: axis steps; 2D: normalised units). 3D
    // stripes of m_stride steps cover m_tickCount steps, one step more
    // less a stride on a cell-centred axis; 2D stripes start one stripe
    // before the first tick drawn and end at the right or top edge.
    struct Stripe {
        NVector position;
        uint64_t color;
        float extent;
    };
    std::vector<Stripe> stripes() const;

    double getChartStep() const;
    double getChartValue(int64_t index) const;
    float axisLengthNonatomic() const;
    NVector axisDirectionNonatomic() const;
    bool hasOffsetNonatomic() const;
    bool isLogarithmicNonatomic() const;
    // Shown, with a stride of at least 1.
    bool isSteppingNonatomic() const;

    int32_t m_directionIndex = -1;
    int64_t m_tickCount = 0;
    NVector m_step{0, 0, 0, 0};
    NVector m_origin{0, 0, 0, 1};
    NVector m_offset{0, 0, 0, 1};
    bool m_ignoresZoomer = true;
    bool m_is3D = false;
    int64_t m_stride = 1;
    int64_t m_subdivision = 0;
    float m_stepFraction = 1;
    float m_minSpacing = 0;
    float m_axisPixelLength = 0;
    // In 3D, the widest label's edges as it lies in the scene (with a gap
    // to its neighbours), in scene units; zero without labels.
    NVector m_labelWidth3D{0, 0, 0, 0};
    NVector m_labelHeight3D{0, 0, 0, 0};
    bool m_refinesStep = true;
    bool m_isHorizontal = false;
    NRect m_visibleRect{};
    NSize m_viewportSize{};
    NSmartPtr<NArray> m_colors;

private:
    const GrafonValueAxisAtomicCache* cache() const;
    // Scene units per axis step along the direction, from the transform.
    float directionalScale() const;
    // What takes the stepper's scene units to normalised device units in
    // 2D: its whole model-view-projection (the zoomer's zoom and pan, the
    // plot's projection) once it has been drawn, its own transform before.
    const NTransform& placement2D() const;

    NTransform m_drawnPlacement;
    bool m_hasDrawnPlacement = false;
};

class GrafonValueAxisProjectedDisplayer
    : public NInherits<GrafonValueAxisProjectedDisplayer, GrafonValueAxisStuffDisplayer,
                       GrafonValueAxisProjectedDisplayer_className> {
public:
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> m_stepper;
};

// 0 every index, 1 not the divisor's multiples, 2 nor, for an even
// divisor, those of its half.
typedef int32_t GrafonValueAxisGridDisplayerDiscarder;

class GrafonValueAxisGridDisplayer : public NInherits<GrafonValueAxisGridDisplayer, GrafonValueAxisProjectedDisplayer,
                                                      GrafonValueAxisGridDisplayer_className> {
public:
    void render(NGLRenderInfo* info) override;
    bool shouldDraw(int64_t index) const;
    // What render draws this frame: the indices that pass the filter with
    // their positions.
    std::vector<GrafonValueAxisInterlacedDisplayer::Position> drawnPositions() const;

    GrafonValueAxisGridDisplayerDiscarder m_filter = 0;
    int64_t m_divisor = 0;
    float m_dashScale = 0;
    float m_dashLength = 0;

protected:
    void setLineUniforms(NGLEffect* effect, NGLRenderInfo* info, bool horizontal) const;

    // What the grid and tick passes set up alike before their draws: the
    // linked effect with its program begun and its line uniforms set, the
    // model's buffer bound to it, the positions to draw and the projected
    // transform. beginLinePass answers false, having begun nothing, when
    // there is nothing to draw.
    struct LinePass {
        NGLEffect* effect = nullptr;
        NGLProgram* program = nullptr;
        NGLVertexBuffer* buffer = nullptr;
        std::vector<GrafonValueAxisInterlacedDisplayer::Position> drawn;
        NTransform mvp;
    };
    bool beginLinePass(NGLRenderInfo* info, LinePass& pass);
};

class GrafonValueAxisTickDisplayer : public NInherits<GrafonValueAxisTickDisplayer, GrafonValueAxisGridDisplayer,
                                                      GrafonValueAxisTickDisplayer_className> {
public:
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void render(NGLRenderInfo* info) override;
    // In 2D, the model-view-projection of each tick drawn this frame: the
    // tick model, in points, at the pixel where the stepper puts the
    // index along the axis and where `mvp` puts the displayer's origin
    // across it, moved across by m_pixelOffset; only the ticks on the
    // stretch of the axis the plot shows (the stepper's visible rectangle).
    std::vector<NTransform> placements2D(const NTransform& mvp, const NTransform& view, const NSize& viewport) const;

    float m_tickScale = 0;
    float m_pixelOffset = 0;
};

class GrafonValueAxisLineDisplayer
    : public NInherits<GrafonValueAxisLineDisplayer, NGLModelDisplayer, GrafonValueAxisLineDisplayer_className> {
public:
    enum : int32_t {
        HasOffsetPropKey = 19,
        ModePropKey = 20
    };

    // A wide-line model of the engine from points of 4 position floats
    // (the w, 0, carries the side), an optional distance along the line and
    // the colour's 4 premultiplied floats (zeros without a colour): separate
    // segments (pairs of points), one open strip, or one strip closed back
    // to its first point.
    enum class Shape {
        Segments,
        Strip,
        ClosedStrip
    };
    static NSmartPtr<NGLModel> lineModel(const std::vector<NVector>& points, NColor* color, bool withDistance,
                                         Shape shape);

    bool setValueForProp(NObject* value, int key) override;
    void render(NGLRenderInfo* info) override;
    void setMode(GrafonValueAxisLineMode mode);
    void setHasOffset(bool hasOffset);

    bool m_hasOffset = false;
    GrafonValueAxisLineMode m_mode = 1;
    bool m_is3D = false;
    float m_dashScale = 0;
    float m_dashLength = 0;
};
