// The range selector: an interval along the chart's horizontal value axis
// that the user drags. The selected interval stays clear; the plot to its
// left and right is shaded with the range's brush.
//
// GrafonRange keeps the range in axis coordinates (0 the left end of the
// plot area, 1 its right end; 0.3 to 0.5 and minimal length 0 when new)
// and converts to and from values of an axis. Its displayer is made on the
// first layout that has a brush; from then on the range lives in the
// displayer (properties 19 from, 20 to, 21 minimal length, NNumber floats,
// null giving 0) and the range's own copies are no longer used.
//
// GrafonRangeDisplayer draws the shading (the brush's model twice: once
// over 0..from, once over to..1) and handles the drag:
// - a press within 20 points of a handle moves that handle; with the
//   handles 40 points apart or closer, a press just inside the start (or
//   just inside the end) moves the whole range instead; a press between
//   the handles moves the whole range;
// - a collapsed range (to - from < 1e-5) is reopened by the handle on the
//   pointer's side;
// - a handle stops at the other one's value less (or plus) the minimal
//   length; a handle or the whole range dragged past an edge is pinned
//   there and the drag re-anchored, so moving back moves it at once; the
//   whole range keeps its length;
// - every step fires the range's rangeChanged callback; while dragging the
//   main render tree's user interactions are off.
// The overlay tree's frame gives the pointer's place; a frame of width 0
// places every pointer at 0 and moves nothing.
#pragma once

#include <cstdint>

#include "GrafonObject.h"
#include "GrafonOverlayHost.h"
#include "NCallback.h"
#include "NGLModelDisplayer.h"

class GrafonRange;
class GrafonValueAxis;
class NArray;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonRange);
N_DECLARE_CLASSNAME(GrafonRangeDisplayer);

enum : int32_t {
    GrafonRangeDisplayerFromValuePropKey = 19,
    GrafonRangeDisplayerToValuePropKey = 20,
    GrafonRangeDisplayerMinLengthPropKey = 21,
    GrafonRangeDisplayerLastPropKey = 21,
};

// What a drag moves.
typedef int32_t GrafonRangeInteraction;
enum : int32_t {
    GrafonRangeInteractionNone = 0,
    GrafonRangeInteractionStart = 1,
    GrafonRangeInteractionEnd = 2,
    GrafonRangeInteractionWhole = 3,
    GrafonRangeInteractionCollapsedStart = 4,
    GrafonRangeInteractionCollapsedEnd = 5,
};

class GrafonRangeDisplayer : public NInherits<GrafonRangeDisplayer, NGLModelDisplayer, GrafonRangeDisplayer_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void render(NGLRenderInfo* info) override;

    GrafonRange* range() const { return m_range; }
    void setRange(GrafonRange* range) { m_range = range; }

    // Posted through the property transactions.
    void setFromValue(float value);
    void setToValue(float value);
    void setMinLength(float length);
    void setFromValueAnimated(float value, float duration, float delay);
    void setToValueAnimated(float value, float duration, float delay);
    // The newest value, pending or applied.
    float fromValue() const;
    float toValue() const;
    float minLength() const;

    GrafonRangeInteraction getRangeInteraction(const NPoint& point) const;
    void move(const NPoint& point);
    void handleGrabbing(const NPoint& point, NGLEventPhase phase);
    GrafonRangeInteraction interaction() const { return m_interaction; }

    bool pointInObject(const NPoint& point) const;
    bool hitWithTouch(NGLTouch* touch) const override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    void handleMouseEvent(NGLMouseEvent* event) override;
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;

private:
    friend class GrafonRange;
    NRect hostFrame() const;
    // The pointer's place along the frame: 0 at its left edge, 1 at its
    // right; 0 for a frame of width 0.
    double placeAlong(double x, const NRect& frame) const;
    void drawScaled(NGLRenderInfo* info, const NTransform& scale);

    GrafonRange* m_range = nullptr; // not owned: the range owns this
    float m_fromValue = 0;
    float m_toValue = 0;
    GrafonRangeInteraction m_interaction = GrafonRangeInteractionNone;
    NPoint m_grabPoint{0, 0};
    float m_fromAtGrab = 0;
    float m_toAtGrab = 0;
    float m_minLength = 0;
    bool m_grabbing = false;
};

class GrafonRange : public NInherits<GrafonRange, GrafonObject, GrafonRange_className> {
public:
    static NSmartPtr<GrafonRange> range(Grafon* chart);
    ~GrafonRange() override;

    GrafonOverlayHost* host() const { return m_host; }
    void setHost(GrafonOverlayHost* host) { m_host = host; }

    NWBrush* brush() const { return m_brush; }
    void setBrush(NWBrush* brush);
    GrafonRangeDisplayer* displayer() const { return m_displayer; }

    // Makes the displayer on first need, gives it the brush's model
    // stretched over the host's plot rectangle and hangs it under the
    // overlay tree; hides it without a chart, a brush
    // of a kind it can draw, or when hidden.
    void layout();

    void getRangeForAxis(GrafonValueAxis* axis, double& from, double& to) const;
    void setRangeForAxis(GrafonValueAxis* axis, double from, double to);
    void setRangeForAxisAnimated(GrafonValueAxis* axis, double from, double to, float duration, float delay);
    double getMinLengthForAxis(GrafonValueAxis* axis) const;
    void setMinLengthForAxis(GrafonValueAxis* axis, double length);

    void getXRange(double& from, double& to) const;
    void setXRange(double from, double to);
    void setXRangeAnimated(double from, double to, float duration, float delay);
    double xRangeMinimalLength() const;
    void setXRangeMinimalLength(double length);
    void getSXRange(double& from, double& to) const;
    void setSXRange(double from, double to);
    void setSXRangeAnimated(double from, double to, float duration, float delay);
    double sxRangeMinimalLength() const;
    void setSXRangeMinimalLength(double length);
    // (from, to) as two NNumber doubles.
    NSmartPtr<NArray> getXRangeArray() const;
    NSmartPtr<NArray> getSXRangeArray() const;

    // Fired after every drag step.
    NCallback<> rangeChanged;

private:
    GrafonValueAxis* axis(bool secondary) const;

    NSmartPtr<GrafonRangeDisplayer> m_displayer;
    NSmartPtr<NWBrush> m_brush;
    double m_from = 0.3;
    double m_to = 0.5;
    double m_minLength = 0;
    GrafonOverlayHost* m_host = nullptr; // not owned
};
