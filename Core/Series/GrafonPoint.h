// Points of a series and their states.
//
// GrafonPointState: a point's values at one time index: x, y, z and value
// (doubles), each with a bit in the flag word that tells whether it is
// set, the fill and border brushes, an optional marker and the two segment
// indices the smoothers write (-1 until assigned). A circle index is kept
// in x and a height in y, each with a flag of its own. The setters set the
// bit; the fields read 0 until set. The factories take integer arguments
// as doubles and dates as their seconds since 1970; a date's flag is set
// only when the date is given ("TimeInterval" forms always set it).
// copy() shares the brush and leaves out the border brush and the marker.
//
// GrafonExtendedPointState: adds the four prices of a financial point
// (low, open, close, high), each with its flag.
//
// GrafonPoint: one point of a series: a control point (a data point of the
// user) or an intermediate point (made up by a smoother). It holds either
// one state or an array of states by time index (state(t) answers element
// t of the array, the single state when there is no array or t lies beyond
// it, null when the point has none; addStateIfPossible appends only to a
// mutable array), its 32-bit picking key or geometry index (written by its
// drawer) and its accessibility frame, which enclosePointByFrame grows from
// the first point it is given. Its series and chart links are plain back
// pointers, set together by setSeries.
//
// What the chart attaches to a control point lives in its highlighter,
// made by testControlPoint on first need (a few drawers, the map's and
// the tree's among them, call it for every point they build; most, the
// line's among them, do not, so that a long series holds none until a
// point is highlighted or given a tooltip): the tooltip and
// label, and the anchors where the drawer last placed the point. A
// highlighter made while the point's series has a drawer gets those
// anchors from the drawer (placeNewHighlighter). setTooltip and setLabel
// swap the highlighter's tooltip (label) and, while the series has a
// drawer, move the old one out of the drawer and attach the new one there
// at those anchors; a label is attached only where the drawer allows
// labels, and one still pinned at the bottom (the bubble's default) takes
// the drawer's side.
// highlight runs the highlighter's animation through the drawer. All of
// this does nothing for an intermediate point, and highlight nothing
// without a drawer.
#pragma once

#include <cstdint>
#include <memory>

#include "NGeometry.h"
#include "NInherits.h"

class Grafon;
class GrafonMarker;
class GrafonPointHighlighter;
class GrafonSeries;
class GrafonTooltip;
class NArray;
class NDate;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonPointState);
N_DECLARE_CLASSNAME(GrafonExtendedPointState);
N_DECLARE_CLASSNAME(GrafonPoint);

typedef uint32_t GrafonPointStateFlags;
enum : uint32_t {
    GrafonPointStateHasX = 0x1,
    GrafonPointStateHasY = 0x2,
    GrafonPointStateHasZ = 0x4,
    GrafonPointStateHasCircle = 0x80,
    GrafonPointStateHasValue = 0x100,
    GrafonPointStateHasHeight = 0x200,
    GrafonPointStateHasLow = 0x400,
    GrafonPointStateHasClose = 0x800,
    GrafonPointStateHasOpen = 0x1000,
    GrafonPointStateHasHigh = 0x2000,
};

// The four prices of a candlestick or OHLC point.
constexpr GrafonPointStateFlags GrafonPointStateHasPrices =
    GrafonPointStateHasLow | GrafonPointStateHasClose | GrafonPointStateHasOpen | GrafonPointStateHasHigh;

class GrafonPointState : public NInherits<GrafonPointState, NObject, GrafonPointState_className> {
public:
    static NSmartPtr<GrafonPointState> pointState();
    // A state with x and y set.
    static NSmartPtr<GrafonPointState> pointState(double x, double y);
    // A state with x, y and z set.
    static NSmartPtr<GrafonPointState> pointState(double x, double y, double z);

    static NSmartPtr<GrafonPointState> pointStateAlignedToX(int64_t x, double y);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateX(NDate* x, double y);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateXTimeInterval(double x, double y);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateYTimeInterval(double x, double y);
    static NSmartPtr<GrafonPointState> pointStateAlignedToY(double x, int64_t y);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateY(double x, NDate* y);
    static NSmartPtr<GrafonPointState> pointStateAlignedToXZ(int64_t x, double y, int64_t z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToYZ(double x, int64_t y, int64_t z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateXZ(NDate* x, double y, NDate* z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateYZ(double x, NDate* y, NDate* z);
    static NSmartPtr<GrafonPointState> pointStateWithCoords(double x, double y, double z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateXZTimeInterval(double x, double y, double z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateYZTimeInterval(double x, double y, double z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateXIntZ(NDate* x, double y, int64_t z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateYIntZ(double x, NDate* y, int64_t z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateXTimeIntervalIntZ(double x, double y, int64_t z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToDateYTimeIntervalIntZ(double x, double y, int64_t z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToIntXDateZ(int64_t x, double y, NDate* z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToIntXDateZTimeInterval(int64_t x, double y, double z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToIntYDateZ(double x, int64_t y, NDate* z);
    static NSmartPtr<GrafonPointState> pointStateAlignedToIntYDateZTimeInterval(double x, int64_t y, double z);
    static NSmartPtr<GrafonPointState> pointStateWithValue(double value);
    static NSmartPtr<GrafonPointState> pointStateWithCircleAndValue(int64_t circle, double value);
    static NSmartPtr<GrafonPointState> pointStateWithCircleValueAndHeight(int64_t circle, double value, double height);
    static NSmartPtr<GrafonPointState> pointStateWithXYValue(double x, double y, double value);
    static NSmartPtr<GrafonPointState> pointStateWithXYZValue(double x, double y, double z, double value);
    ~GrafonPointState() override;

    // A new state with the same flags, values, segment indices and brush.
    // (A const copy of its own type: NObject's copy() stays as it is for
    // callers that hold the state as an object.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    virtual NSmartPtr<GrafonPointState> copy() const;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    GrafonPointStateFlags flags() const { return m_flags; }
    bool has(GrafonPointStateFlags flag) const { return (m_flags & flag) == flag; }
    void addFlags(GrafonPointStateFlags flags) { m_flags |= flags; }

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double value() const { return m_value; }
    double circle() const { return m_x; }
    double height() const { return m_y; }
    void setX(double x);
    void setY(double y);
    void setZ(double z);
    void setValue(double value);
    void setCircle(double circle);
    void setHeight(double height);

    // By presence flag: x for x and circle, y for y and height, z, value;
    // 0 when the flag is absent or names none of these.
    double valueForKey(GrafonPointStateFlags key) const;
    // Adds the key's flags and stores the value where valueForKey reads it.
    void setValueForKey(double value, GrafonPointStateFlags key);

    int64_t segmentIndex(uint32_t dimension) const { return m_segmentIndices[dimension ? 1 : 0]; }
    void setSegmentIndex(uint32_t dimension, int64_t index) { m_segmentIndices[dimension ? 1 : 0] = index; }

    NWBrush* brush() const { return m_brush; }
    void setBrush(NWBrush* brush);
    NWBrush* borderBrush() const { return m_borderBrush; }
    void setBorderBrush(NWBrush* brush);
    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker);

protected:
    void copyInto(GrafonPointState* state) const;
    // Stores the coordinates and sets the flag of each one present.
    void assign(double x, bool hasX, double y, bool hasY, double z = 0, bool hasZ = false);

    GrafonPointStateFlags m_flags = 0;
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
    double m_value = 0;
    NSmartPtr<NWBrush> m_brush;
    NSmartPtr<NWBrush> m_borderBrush;
    int64_t m_segmentIndices[2] = {-1, -1};
    NSmartPtr<GrafonMarker> m_marker;
};

class GrafonExtendedPointState
    : public NInherits<GrafonExtendedPointState, GrafonPointState, GrafonExtendedPointState_className> {
public:
    static NSmartPtr<GrafonExtendedPointState> extendedPointState();
    // x with low, open, close and high.
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToX(int64_t x, double low, double open, double close,
                                                                    double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateX(NDate* x, double low, double open, double close,
                                                                        double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateXTimeInterval(double x, double low, double open,
                                                                                    double close, double high);
    // x with low and high.
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToX(int64_t x, double low, double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateX(NDate* x, double low, double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateXTimeInterval(double x, double low, double high);
    // y with open and close.
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToY(int64_t y, double open, double close);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateY(NDate* y, double open, double close);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateYTimeInterval(double y, double open,
                                                                                    double close);
    // x and z with the four prices.
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToXZ(int64_t x, int64_t z, double low, double open,
                                                                     double close, double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateXZ(NDate* x, NDate* z, double low, double open,
                                                                         double close, double high);
    static NSmartPtr<GrafonExtendedPointState>
    pointStateAlignedToDateXZTimeInterval(double x, double z, double low, double open, double close, double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToDateXIntZ(NDate* x, int64_t z, double low,
                                                                            double open, double close, double high);
    static NSmartPtr<GrafonExtendedPointState>
    pointStateAlignedToDateXTimeIntervalIntZ(double x, int64_t z, double low, double open, double close, double high);
    static NSmartPtr<GrafonExtendedPointState> pointStateAlignedToIntXDateZ(int64_t x, NDate* z, double low,
                                                                            double open, double close, double high);
    static NSmartPtr<GrafonExtendedPointState>
    pointStateAlignedToIntXDateZTimeInterval(int64_t x, double z, double low, double open, double close, double high);
    ~GrafonExtendedPointState() override;

    NSmartPtr<GrafonPointState> copy() const override;

    // The four prices with their flags.
    void setPrices(double low, double open, double close, double high);

    double low() const { return m_low; }
    double open() const { return m_open; }
    double close() const { return m_close; }
    double high() const { return m_high; }
    void setLow(double low);
    void setOpen(double open);
    void setClose(double close);
    void setHigh(double high);

private:
    double m_low = 0;
    double m_open = 0;
    double m_close = 0;
    double m_high = 0;
};

class GrafonPoint : public NInherits<GrafonPoint, NObject, GrafonPoint_className> {
public:
    // Control points.
    static NSmartPtr<GrafonPoint> point();
    static NSmartPtr<GrafonPoint> pointWithState(GrafonPointState* state);
    static NSmartPtr<GrafonPoint> pointWithSingleState(GrafonPointState* state) { return pointWithState(state); }
    // Elements are GrafonPointStates by time index; the array is kept, not copied.
    static NSmartPtr<GrafonPoint> pointWithStates(NArray* states);
    // Intermediate points; the second holds a new mutable array of states
    // that starts with `state`.
    static NSmartPtr<GrafonPoint> intermediatePointWithSingleState(GrafonPointState* state);
    static NSmartPtr<GrafonPoint> intermediatePointWithFirstState(GrafonPointState* state);
    ~GrafonPoint() override;

    void initAsControlPoint() { m_isControlPoint = true; }

    GrafonPointState* state(uint64_t timeIndex) const;
    void setState(GrafonPointState* state);
    void setStates(NArray* states);
    NArray* states() const { return m_states; }
    // Appends to the states when they are a mutable array; else nothing.
    void addStateIfPossible(GrafonPointState* state);

    // The series and its chart.
    void setSeries(GrafonSeries* series);
    GrafonSeries* series() const { return m_series; }
    Grafon* chart() const { return m_chart; }

    // True for a control (data) point, which then has its highlighter;
    // false for one a smoother made up.
    virtual bool testControlPoint();
    bool isControlPoint() const { return m_isControlPoint; }
    GrafonPointHighlighter* highlighter() const { return m_highlighter; }

    // Control points only.
    void setTooltip(GrafonTooltip* tooltip);
    void setLabel(GrafonTooltip* label);
    NSmartPtr<GrafonTooltip> tooltip() const;
    NSmartPtr<GrafonTooltip> label() const;
    // Through the series' drawer; nothing without one.
    void highlight(uint32_t mask, float duration, float delay);

    uint32_t key() const { return m_key; }
    void setKey(uint32_t key) { m_key = key; }

    // The zero rectangle until the point has a frame.
    NRect accessibilityFrame() const;
    // Setting a frame makes it the one enclosePointByFrame grows.
    void setAccessibilityFrame(const NRect& frame);
    // Per axis: moves the frame's origin down to the point or grows its
    // size up to it. The first point given to a point without a frame
    // becomes its empty frame.
    void enclosePointByFrame(const NPoint& point);

private:
    NSmartPtr<GrafonPointState> m_state;
    NSmartPtr<NArray> m_states;
    GrafonSeries* m_series = nullptr; // not owned
    Grafon* m_chart = nullptr;        // not owned
    NSmartPtr<GrafonPointHighlighter> m_highlighter;
    // Made with the first frame: few points of a long series have one.
    std::unique_ptr<NRect> m_accessibilityFrame;
    uint32_t m_key = 0;
    bool m_isControlPoint = false;
};
