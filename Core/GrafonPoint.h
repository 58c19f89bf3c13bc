// Points of a series and their states.
//
// GrafonPointState: a point's values at one time index: x, y, z, value,
// circle and height (doubles), each with a bit in the flag word that tells
// whether it is set, the fill and border brushes and an optional marker.
// The setters set the bit; the fields read 0 until set.
//
// GrafonPoint: one point of a series. It holds either one state or an
// array of states by time index (state(t) answers the state at index t,
// the single state when there is no array or t lies beyond it, null when
// the point has none), its 32-bit picking key or geometry index (written
// by its drawer) and its accessibility frame. Its series and chart links
// are plain back pointers, set together by setSeries.
#pragma once

#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"

class Grafon;
class GrafonMarker;
class GrafonSeries;
class NArray;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonPointState);
N_DECLARE_CLASSNAME(GrafonPoint);

typedef uint32_t GrafonPointStateFlags;
enum : uint32_t {
    GrafonPointStateHasX = 0x1,
    GrafonPointStateHasY = 0x2,
    GrafonPointStateHasZ = 0x4,
    GrafonPointStateHasCircle = 0x80,
    GrafonPointStateHasValue = 0x100,
    GrafonPointStateHasHeight = 0x200,
};

class GrafonPointState : public NInherits<GrafonPointState, NObject, GrafonPointState_className> {
public:
    static NSmartPtr<GrafonPointState> pointState();
    // A state with x and y set.
    static NSmartPtr<GrafonPointState> pointState(double x, double y);
    // A state with x, y and z set.
    static NSmartPtr<GrafonPointState> pointState(double x, double y, double z);
    ~GrafonPointState() override;

    GrafonPointStateFlags flags() const { return m_flags; }
    bool has(GrafonPointStateFlags flag) const { return (m_flags & flag) == flag; }

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double value() const { return m_value; }
    double circle() const { return m_circle; }
    double height() const { return m_height; }
    void setX(double x);
    void setY(double y);
    void setZ(double z);
    void setValue(double value);
    void setCircle(double circle);
    void setHeight(double height);

    NWBrush* brush() const { return m_brush; }
    void setBrush(NWBrush* brush);
    NWBrush* borderBrush() const { return m_borderBrush; }
    void setBorderBrush(NWBrush* brush);
    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker);

protected:
    GrafonPointStateFlags m_flags = 0;
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
    double m_value = 0;
    double m_circle = 0;
    double m_height = 0;
    NSmartPtr<NWBrush> m_brush;
    NSmartPtr<NWBrush> m_borderBrush;
    NSmartPtr<GrafonMarker> m_marker;
};

class GrafonPoint : public NInherits<GrafonPoint, NObject, GrafonPoint_className> {
public:
    static NSmartPtr<GrafonPoint> point();
    static NSmartPtr<GrafonPoint> pointWithState(GrafonPointState* state);
    // Elements are GrafonPointStates by time index.
    static NSmartPtr<GrafonPoint> pointWithStates(NArray* states);
    ~GrafonPoint() override;

    GrafonPointState* state(uint64_t timeIndex) const;
    void setState(GrafonPointState* state);
    void setStates(NArray* states);

    // The series and its chart.
    void setSeries(GrafonSeries* series);
    GrafonSeries* series() const { return m_series; }
    Grafon* chart() const { return m_chart; }

    // True for a control (data) point; false for one a smoother made up.
    virtual bool testControlPoint() { return true; }

    uint32_t key() const { return m_key; }
    void setKey(uint32_t key) { m_key = key; }

    const NRect& accessibilityFrame() const { return m_accessibilityFrame; }
    void setAccessibilityFrame(const NRect& frame) { m_accessibilityFrame = frame; }
    // Per axis: moves the frame's origin down to the point or grows its
    // size up to it.
    void enclosePointByFrame(const NPoint& point);

private:
    NSmartPtr<GrafonPointState> m_state;
    NSmartPtr<NArray> m_states;
    GrafonSeries* m_series = nullptr; // not owned
    Grafon* m_chart = nullptr;        // not owned
    uint32_t m_key = 0;
    NRect m_accessibilityFrame{};
};
