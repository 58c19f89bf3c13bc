// A mark pinned to a value on a value axis: a chart tooltip that holds one
// value per time index instead of following a point, and a tick of its own
// (hidden at first) that joins it to the axis.
//
// The tooltip base supplies the text, its alignment and wrapping and the
// look. The axis keeps the marks added to it (GrafonValueAxis::addMark,
// which gives them the chart as settings delegate) in order and places
// them at every layout of its decorations (addAxisMark); the bubble's pin
// points at the axis (by the axis kind). In 2D the bubble hangs under the
// chart's tooltip tree and its origin (a GrafonValueAxisMarkOrigin) in the
// axis' own scene, where each frame it moves to the mark's value on the
// axis and hands the screen point to projectToPoint, which keeps the
// bubble the ticks offset away from the axis. In 3D the mark itself
// stands in the axis' scene at its value, its bubble laid out about its
// own origin, turned like the axis' labels and scaled from points to scene
// units by the pixel scale.
//
// The bubble keeps its measured height; its width drops the half font
// size the measuring keeps as slack for text, down to its two corners and
// the pin. Its frame is rounded to device pixels. The tick (a segment of
// the axis' tick model, drawn with the line effect) sits at the bubble's
// side facing the axis, a line one tick width wide to one side of its
// place; the bubble moves half that width along the axis so that both
// centre on one line.
//
// On the render side the mark reads the posted values at the chart's
// time index, between two indices by linear interpolation, and shows the
// value's text unless it was given its own text.
//
// Render keys: 46 ticks offset, 47 outer ticks, 48 in 3D (float or bool
// numbers), 49 rotation (transform value), 50 pixel scale, 51 tick model,
// 52 tick effect, 53 tick width, 54 border width, 55 whether the mark shows
// its own text (a bool number), 56 the values (an NArray of NNumber), 57
// the axis origin (vector value); every other key is the tooltip's. A
// missing object clears the field.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonAxis.h"
#include "GrafonTooltip.h"

class GrafonValueAxis;

class GrafonValueAxisMark;
class NGLEffect;
class NGLModel;

N_DECLARE_CLASSNAME(GrafonValueAxisMark);
N_DECLARE_CLASSNAME(GrafonValueAxisMarkOrigin);

enum : int {
    GrafonValueAxisMarkTicksOffsetPropKey = 46,
    GrafonValueAxisMarkOuterTicksPropKey = 47,
    GrafonValueAxisMarkIn3DPropKey = 48,
    GrafonValueAxisMarkRotationPropKey = 49,
    GrafonValueAxisMarkPixelScalePropKey = 50,
    GrafonValueAxisMarkTickModelPropKey = 51,
    GrafonValueAxisMarkTickEffectPropKey = 52,
    GrafonValueAxisMarkTickWidthPropKey = 53,
    GrafonValueAxisMarkBorderWidthPropKey = 54,
    GrafonValueAxisMarkHasTextPropKey = 55,
    GrafonValueAxisMarkValuesPropKey = 56,
    GrafonValueAxisMarkAxisOriginPropKey = 57,
};

// The origin that moves, each frame, to the mark's position on its axis
// before the tooltip origin projects it. The link to the mark is cleared
// when the mark goes away.
class GrafonValueAxisMarkOrigin
    : public NInherits<GrafonValueAxisMarkOrigin, GrafonTooltipOrigin, GrafonValueAxisMarkOrigin_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;
    GrafonValueAxisMark* m_mark = nullptr; // not owned
};

class GrafonValueAxisMark : public NInherits<GrafonValueAxisMark, GrafonTooltip, GrafonValueAxisMark_className> {
public:
    // A new mark with no values and a hidden tick.
    static NSmartPtr<GrafonValueAxisMark> valueAxisMark();
    GrafonValueAxisMark();
    ~GrafonValueAxisMark() override;

    bool setValueForProp(NObject* value, int key) override;
    // The sprite's defaults, then the tick effect (the line effect, key 6)
    // from the manager's shader repository.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Unless the mark shows its own text, the text of the value at the
    // chart's time index replaces the bubble's text when it differs. In 2D
    // the tooltip's prepare follows (the origin places the bubble); in 3D
    // the mark stands at its position in the scene, its bubble laid out
    // about its own origin.
    NTransform prepare(NGLPrepareInfo* info) override;
    // The bubble's frame about the point (bubbleFrameNonatomic; in 2D the
    // point first moves the ticks offset away from the axis), rounded to
    // device pixels, goes through applyFrameNonatomic (where a series mark
    // keeps clear of the others); the bubble is redrawn when marked or
    // never drawn.
    void projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& point) override;
    // The tick, then the bubble.
    void render(NGLRenderInfo* info) override;
    // The tick's lines, with the tick effect; nothing without a tick model
    // or effect.
    void renderTick(NGLRenderInfo* info);
    // In 2D the sprite's drawing; in 3D the bubble's texture turned by the
    // mark's rotation and scaled to scene units by the pixel scale.
    void renderMark(NGLRenderInfo* info);

    // Posted to the render side (stored directly without a render manager).
    void setTicksOffset(float offset);
    void setOuterTicks(bool outer);
    void setRotation(const NTransform& rotation);
    void setPixelScale(float scale);
    void setTickModel(NGLModel* model);
    void setTickWidth(float width);
    void setBorderWidth(float width);
    // Posts the values, whether the chart draws in 3D and the axis origin.
    void updateData();

    // The value at a time index; 0 beyond the stored values.
    double value(unsigned long long timeIndex = 0) const;
    // Stores the value at a time index, first extending the values with
    // zeros up to it; on an axis the mark's data is posted again.
    void setValue(double value, unsigned long long timeIndex = 0);
    const std::vector<double>& values() const { return m_values; }

    // The tooltip's text; the mark then shows it in place of its value's
    // text (none: the value's text again).
    void setText(NString* text) override;
    bool hasText() const { return m_hasText; }

    GrafonAxisTick* tick() const { return m_tick; }
    // The axis the mark was added to (not owned), or null.
    GrafonValueAxis* axis() const { return m_axis; }
    void setAxis(GrafonValueAxis* axis) { m_axis = axis; }

    // Render side: the frame the bubble takes about a screen point before
    // rounding: the tooltip's rectangle for the pin side, the margins and
    // a size of (max(2 x border radius + pin width, content width less
    // half the font size), content height); with a tick, half its width
    // more along the axis.
    NRect bubbleFrameNonatomic(const NVector& point);
    // Rounded to device pixels of this content scale: the origin to the
    // nearest (halves away from zero), the size truncated to whole points.
    static NRect roundedFrame(const NRect& frame, float contentScale);
    const NVector& lastPointNonatomic() const { return m_lastPoint; }
    NGLEffect* tickEffectNonatomic() const { return m_tickEffect; }
    const NTransform& rotationNonatomic() const { return m_rotation; }
    // The tick's place relative to the bubble's current frame.
    NTransform tickPositionNonatomic() const;

    // Render side: the values and the text flag last posted.
    NArray* renderValuesNonatomic() const { return m_renderValues; }
    // The posted value at a time index; 0 beyond the posted values.
    virtual double valueNonatomic(unsigned long long timeIndex) const;
    // The value at a fractional time index, between the values of the
    // indices around it (those beyond the values counting as 0).
    double valueAtTimeIndexNonatomic(double timeIndex) const;

    // The rectangle placed clear of the frames already taken on the axis
    // (along Y when alongY, else along X): moved just past the frame it
    // meets on the side of its own position, else on the other side;
    // frames that both tries meet are merged and tried as one. Tries that
    // keep meeting a frame (edges a float step apart) end when every frame
    // has been merged, leaving the rectangle where it was. The answer is
    // added to `taken`.
    static NRect nonOverlappingFrame(const NRect& rect, std::vector<NRect>& taken, bool alongY);
    // Sets the bubble's frame on the render side (a series mark first keeps
    // it clear of the frames taken on its axis).
    virtual void applyFrameNonatomic(const NRect& frame);
    bool hasTextNonatomic() const { return m_renderHasText; }
    float ticksOffsetNonatomic() const { return m_ticksOffset; }
    bool outerTicksNonatomic() const { return m_outerTicks; }
    bool in3DNonatomic() const { return m_in3D; }
    float pixelScaleNonatomic() const { return m_pixelScale; }
    NGLModel* tickModelNonatomic() const { return m_tickModel; }
    float tickWidthNonatomic() const { return m_tickWidth; }
    float borderWidthNonatomic() const { return m_borderWidth; }
    const NVector& axisOriginNonatomic() const { return m_axisOrigin; }

    // The value at the chart's time index and the mark's scene position:
    // the value resolved on the axis (X on kinds 0 and 1, Y on 2 and 3, Z
    // on 4 and 5, none on the polar kinds) plus the axis origin.
    void obtainPositionNonatomic(NVector& position, double& value) const;
    // The tick's place relative to the bubble's frame, by axis kind: below
    // the bubble for X axes, right of it for Y axes, left of it for Z axes;
    // in 2D half the border width moves it onto the plot's border on X and
    // Y.
    static NPoint tickPosition(int32_t kind, const NRect& frame, float tickWidth, float borderWidth, float shift,
                               bool in3D);

protected:
    NSmartPtr<GrafonTooltipOrigin> makeOrigin(NGLRenderManager* renderManager) override;

private:
    void postValues();
    void post(NObject* value, int key);
    int32_t axisKindNonatomic() const;

    bool m_hasText = false;
    bool m_renderHasText = false;
    std::vector<double> m_values;
    NSmartPtr<NArray> m_renderValues;
    NSmartPtr<GrafonAxisTick> m_tick;
    GrafonValueAxis* m_axis = nullptr; // not owned
    float m_ticksOffset = 0;
    bool m_outerTicks = false;
    bool m_in3D = false;
    NTransform m_rotation;
    float m_pixelScale = 0;
    NSmartPtr<NGLModel> m_tickModel;
    NSmartPtr<NGLEffect> m_tickEffect;
    float m_tickWidth = 0;
    float m_borderWidth = 0;
    NVector m_axisOrigin{0, 0, 0, 1};
    float m_tickShift = 0;
    NVector m_lastPoint{0, 0, 0, 1};
    // Of the last prepare in 3D: the translation to the mark's position.
    NTransform m_markTransform;
    // Of the last prepare: the viewport's origin, which the sprite takes
    // off its frame.
    NPoint m_viewportOrigin{0, 0};
};
