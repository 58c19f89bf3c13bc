// The small objects a value axis is made of:
// - GrafonAxis, the base of value and size axes, knows whether the axis has
//   anything to show (category labels, a range, or values of the series);
// - GrafonAxisTick, the look of one class of ticks (major, minor, tiny):
//   colour, length, thickness and placement (0 inner, 1 outer, 2 both
//   sides of the axis line);
// - GrafonAxisGridLines and GrafonAxisGrid, the lines and interlaced
//   stripes on an axes plane between an axis and the axis they run along;
// - GrafonAxisPositionCoord, where along one of the other axes a value axis
//   is drawn: at a stored value, or at that axis's minimum or maximum.
// All are settings holders: the value axis builds the geometry from them.
//
// Tick segments: a tick at p with outward direction d and length L runs
//   inner: p - L·d .. p (mirrored: p .. p + L·d),
//   outer: p .. p + L·d (mirrored: p - L·d .. p),
//   cross: p - L·d .. p + L·d, any other type: nothing (length 0 at p);
// it is built only when visible, coloured and of positive thickness and length.
#pragma once

#include <cstdint>

#include "GrafonLineDash.h"
#include "GrafonObject.h"
#include "NArray.h"
#include "NColor.h"
#include "NVector.h"

class GrafonCartesianSystem;
class GrafonValueAxis;

N_DECLARE_CLASSNAME(GrafonAxis);
N_DECLARE_CLASSNAME(GrafonAxisTick);
N_DECLARE_CLASSNAME(GrafonAxisGridLines);
N_DECLARE_CLASSNAME(GrafonAxisGrid);
N_DECLARE_CLASSNAME(GrafonAxisPositionCoord);

class GrafonAxis : public NInherits<GrafonAxis, GrafonObject, GrafonAxis_className> {
public:
    bool m_hasData = false;
};

class GrafonAxisTick : public NInherits<GrafonAxisTick, GrafonObject, GrafonAxisTick_className> {
public:
    static NSmartPtr<GrafonAxisTick> axisTick(Grafon* chart);

    // The room the tick takes outside the axis line.
    float outerLength() const;
    void setColor(NColor* color) { m_color = color; }
    NColor* color() const { return m_color.get(); }
    // "color" (packed RGBA, only when set), "length", "thickness", "type", "visible".
    void serializeToDict(NMutableDictionary* dict) override;
    // The same keys; a missing key leaves its field.
    void deserializeFromDict(NDictionary* dict) override;
    // The segment of a tick at `position` (see the file comment).
    void segment(const NVector& position, const NVector& direction, bool mirrored, NVector& from, NVector& to) const;

    float m_length = 10;
    float m_thickness = 1;
    int32_t m_type = 2;

private:
    NSmartPtr<NColor> m_color = NColor::blackColor();
};

class GrafonAxisGridLines : public NInherits<GrafonAxisGridLines, GrafonObject, GrafonAxisGridLines_className> {
public:
    static NSmartPtr<GrafonAxisGridLines> gridLines(Grafon* chart, bool visible);

    void setColor(NColor* color) { m_color = color; }
    NColor* color() const { return m_color.get(); }
    void setLineDash(GrafonLineDash* dash) { m_lineDash = dash; }
    GrafonLineDash* lineDash() const { return m_lineDash.get(); }

    float m_thickness = 1;

private:
    NSmartPtr<NColor> m_color = NColor::blackColor();
    NSmartPtr<GrafonLineDash> m_lineDash;
};

class GrafonAxisGrid : public NInherits<GrafonAxisGrid, GrafonObject, GrafonAxisGrid_className> {
public:
    // The plane is held, not read, here.
    static NSmartPtr<GrafonAxisGrid> axisGrid(GrafonValueAxis* axis, GrafonValueAxis* crossAxis, NObject* axesPlane,
                                              const NVector& widthDirection);
    ~GrafonAxisGrid() override;

    void setColor(NColor* color);
    void setThickness(float thickness);
    void setInterlacedBackground(NArray* brushes) { m_interlacedBackground = brushes; }
    NArray* interlacedBackground() const { return m_interlacedBackground.get(); }
    // Shown, and at least one stripe brush lets the plane through.
    bool hasTransparentInterlacedBackground() const;

    GrafonValueAxis* axis() const { return m_axis.get(); }
    GrafonValueAxis* crossAxis() const { return m_crossAxis.get(); }
    NObject* axesPlane() const { return m_axesPlane.get(); }
    GrafonAxisGridLines* majorGridLines() const { return m_majorGridLines.get(); }
    GrafonAxisGridLines* minorGridLines() const { return m_minorGridLines.get(); }
    GrafonAxisGridLines* tinyGridLines() const { return m_tinyGridLines.get(); }

    NVector m_widthDirection{0, 0, 0, 1};

private:
    NSmartPtr<GrafonValueAxis> m_axis;
    NSmartPtr<GrafonValueAxis> m_crossAxis;
    NSmartPtr<NObject> m_axesPlane;
    NSmartPtr<NArray> m_interlacedBackground;
    NSmartPtr<GrafonAxisGridLines> m_majorGridLines;
    NSmartPtr<GrafonAxisGridLines> m_minorGridLines;
    NSmartPtr<GrafonAxisGridLines> m_tinyGridLines;
};

// 0: the stored value, 1: the axis minimum, 2: the axis maximum.
typedef int32_t GrafonAxisPositionCoordValue;

class GrafonAxisPositionCoord : public NInherits<GrafonAxisPositionCoord, NObject, GrafonAxisPositionCoord_className> {
public:
    static NSmartPtr<GrafonAxisPositionCoord> axisPositionCoord(int32_t kind, GrafonAxisPositionCoordValue valueType);

    bool hostsOnSAxis() const { return m_kind == 1 || m_kind == 3 || m_kind == 5; }
    // Moves to the secondary (true) or primary (false) axis of the pair.
    void setHostsOnSAxis(bool secondary);
    // The position along `axis` in scene units; 0 without an axis or data.
    double resolveCoordFromAxis(GrafonValueAxis* axis) const;
    // The same on the system's axis of the kind, or its pair when that one has no data.
    double resolveCoord(GrafonCartesianSystem* system) const;

    int32_t m_kind = 0;
    GrafonAxisPositionCoordValue m_valueType = 0;
    double m_value = 0;
};
