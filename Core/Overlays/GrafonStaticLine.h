// A vertical reading line that keeps its horizontal place in the plot
// area while a 2D chart pans beneath it. Its place in axis coordinates is
// the main render tree's pivot x - 0.5 + position (position 0 is the left
// edge of the plot, 1 the right edge).
//
// Besides drawing itself it tells a series between which two of its
// points the line falls:
// - nearestPointIndices answers the interpolation ratio between the
//   enclosing points and their indices; left -1 and right 0 (ratio -1)
//   when the line lies before the first point, left n-1 and right -1
//   when after the last. Points without a state at the chart's time index
//   are skipped. A line exactly on a point gives ratio 0 or 1; a pair of
//   points with the same x gives ratio 0 (the line lies on both).
// - underlyingPointState answers the nearer point's state, or a new
//   state interpolated between the two (all OHLC fields when both are
//   extended states), or null when there is no adjacent pair.
// An invisible series or one without points gives -1 everywhere.
//
// layout() draws the line when it has a colour: a value-axis line
// displayer (made on the first such layout and kept) with a line from
// (position, 0) to (position, 1) of the plot's unit square, stretched over
// the host's plot rectangle under its overlay tree, `thickness` points
// wide spread to both sides. Without a colour the displayer is hidden.
#pragma once

#include <cstdint>

#include "GrafonObject.h"
#include "GrafonOverlayHost.h"

class GrafonPointState;
class GrafonSeries;
class GrafonValueAxisLineDisplayer;
class NArray;
class NColor;

N_DECLARE_CLASSNAME(GrafonStaticLine);

class GrafonStaticLine : public NInherits<GrafonStaticLine, GrafonObject, GrafonStaticLine_className> {
public:
    static NSmartPtr<GrafonStaticLine> staticLine();
    ~GrafonStaticLine() override;

    GrafonOverlayHost* host() const { return m_host; }
    void setHost(GrafonOverlayHost* host) { m_host = host; }

    NColor* color() const { return m_color; }
    void setColor(NColor* color);

    void layout();
    GrafonValueAxisLineDisplayer* displayer() const { return m_displayer; }

    // The ratio (or -1), the enclosing indices (or -1), the time index used
    // and the line's position as a value of the series' horizontal axis.
    double nearestPointIndices(GrafonSeries* series, int64_t& left, int64_t& right, int64_t& timeIndex,
                               double& position) const;
    double nearestPointIndices(GrafonSeries* series, int64_t& left, int64_t& right) const;
    // Four numbers: the ratio, 0, the left index and the right index.
    NSmartPtr<NArray> nearestPointIndicesArray(GrafonSeries* series) const;
    NSmartPtr<GrafonPointState> underlyingPointState(GrafonSeries* series, bool shouldInterpolate) const;

    // From `index` outwards (index, +1, -1, +2, -2 ...) within lo..hi, the
    // first point with a state at the time index, its x in `value`; -1
    // when none has one.
    static int64_t validIndex(NArray* points, int64_t timeIndex, int64_t index, int64_t lo, int64_t hi, double& value);

    float thickness = 1.0f;
    float position = 0.5f;

private:
    NSmartPtr<GrafonValueAxisLineDisplayer> m_displayer;
    NSmartPtr<NColor> m_color;
    GrafonOverlayHost* m_host = nullptr; // not owned
};
