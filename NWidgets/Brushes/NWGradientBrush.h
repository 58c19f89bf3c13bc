// Gradient brushes: colour stops (NWGradientStop), the abstract gradient
// brush that holds them, and the linear gradient.
//
// A gradient brush holds its stop array by reference (shared, not copied)
// and uses the stops in array order, unsorted. Gradients paint every stop
// at the brush's opacity: the alpha of a stop's own colour is not used.
//
// The linear gradient's start and end points are fractions of the bounding
// box of the path being filled: the axis runs from box origin + box size ×
// startPoint to box origin + box size × endPoint.
#pragma once

#include "NTArray.h"
#include "NWBrush.h"

class NArray;
class NMutableArray;

N_DECLARE_CLASSNAME(NWGradientStop);
N_DECLARE_CLASSNAME(NWGradientBrush);
N_DECLARE_CLASSNAME(NWLinearGradientBrush);

class NWGradientStop : public NInherits<NWGradientStop, NObject, NWGradientStop_className> {
public:
    static NSmartPtr<NWGradientStop> gradientStop(NColor* color, double offset);

    NColor* color() const { return m_color.get(); }
    void setColor(NColor* color) { m_color = color; }
    // The stop's place along the gradient: 0 at the start point, 1 at the end.
    double offset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }

    // "color" when a colour is set, then "offset" (double).
    virtual void serializeToDict(NMutableDictionary* dict);
    // Each key when present.
    virtual void deserializeFromDict(NDictionary* dict);

    // A new stop with a copy of the colour and the same offset.
    NSmartPtr<NObject> copy() override;

private:
    NSmartPtr<NColor> m_color;
    double m_offset = 0;
};

class NWGradientBrush : public NInherits<NWGradientBrush, NWBrush, NWGradientBrush_className> {
public:
    NArray* gradientStops() const { return m_gradientStops.get(); }
    // Null allowed (no stops).
    void setGradientStops(NArray* stops) { m_gradientStops = stops; }

    // Appends one colour and one offset per stop (elements that are not
    // stops are skipped): the stop colour's red, green and blue with the
    // brush opacity's alpha, and the offset narrowed to float. A stop
    // without a colour gives transparent black. Nothing without stops.
    void obtainStops(NMutableArray* colors, NTArray<float>& offsets);

    // Each stop's colour is replaced by a scaled new one (stops without a
    // colour are skipped).
    void scaleColor(float r, float g, float b) override;
    void scaleColorHSV(float h, float s, float v) override;

    // The base keys, then "gradientStops" (an array of the stops'
    // dictionaries) when a stop array exists.
    void serializeToDict(NMutableDictionary* dict) override;
    // "gradientStops" when present: a new array of new stops, one for each
    // dictionary in it, replaces the stop array (also when empty).
    void deserializeFromDict(NDictionary* dict) override;

protected:
    NSmartPtr<NArray> m_gradientStops;
};

class NWLinearGradientBrush
    : public NInherits<NWLinearGradientBrush, NWGradientBrush, NWLinearGradientBrush_className> {
public:
    // No stops, start (0, 0), end (0, 1), opacity 1.
    static NSmartPtr<NWLinearGradientBrush> linearGradientBrush();
    // The first colour at offset 0, the second at offset 1.
    static NSmartPtr<NWLinearGradientBrush> linearGradientBrush(NColor* first, NColor* second);

    NPoint startPoint() const { return m_startPoint; }
    void setStartPoint(NPoint point) { m_startPoint = point; }
    NPoint endPoint() const { return m_endPoint; }
    void setEndPoint(NPoint point) { m_endPoint = point; }

    // Adds the rounded rectangle to the canvas's path, then fillCanvas.
    void fillRoundedRect(const NRect& rect, float radius, NBitmapCanvas* canvas) override;
    // Fills the canvas's current path with the gradient of obtainStops.
    void fillCanvas(NBitmapCanvas* canvas) override;
    // The gradient keys, "type" "linearGradientBrush", then "startPoint.x",
    // "startPoint.y", "endPoint.x", "endPoint.y" (doubles).
    void serializeToDict(NMutableDictionary* dict) override;
    // A point is set only when both its keys are present, each read as a
    // float.
    void deserializeFromDict(NDictionary* dict) override;

    // A new brush with copies of the stops (in a new array) and the same
    // points; opacity 1 and shading model 0.
    NSmartPtr<NObject> copy() override;

private:
    NPoint m_startPoint{0, 0};
    NPoint m_endPoint{0, 1};
};
