// The protocols through which an application gives a chart its data and
// learns what happens on it.
//
// Required methods are pure virtual; optional ones have a default that
// means "no answer" (std::nullopt, an empty pointer, nothing done). A
// chart holds its data sources and delegate weakly: the application keeps
// them alive.
//
// Data-source questions are asked on the thread of the chart's refresh
// call (updateData, extendData, rebuildSeries, and streamData on the main
// thread), before the core does any work; only axis names and lengths,
// number and date texts, marker sizes and scale-legend texts are asked
// later, while the core works. A streamData called from another thread
// (inside its transaction) asks nothing there: it is handed to the main
// thread's queue, and its questions are asked on the main thread when the
// queue runs it.
//
// An answer that throws. Where a call of the application asked the
// question (updateData, extendData, rebuildSeries, updateSeries,
// streamData on the main thread, relayout, flushChanges), the exception
// reaches that call and the chart stays usable: a question asked before
// the core works ends the call there, the chart keeping the data of the
// last refresh that succeeded; a question the core asks while it works
// (an axis name, a number's label, ...) is taken as not answered so that
// the core finishes, and the first such exception is thrown from the call
// once the core is done. Where no call of the application asked (a
// layout or frame of the chart's own ticks, a streamData of another
// thread run on the main thread's queue), the exception is caught, logged
// once naming the question, and the question is taken as not answered.
// The same holds for a scale legend delegate's text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraExport.h"
#include "VistraTypes.h"

namespace vistra {

class Vistra;
class VistraPoint;
class VistraSeries;
class VistraValueAxis;
class VistraSizeAxis;
class VistraTimeAxis;

using VistraPointList = std::vector<std::shared_ptr<VistraPoint>>;

class VISTRA_EXPORT VistraSeriesDataSource {
public:
    virtual ~VistraSeriesDataSource();
    // The series' points (made for that series). Null entries keep their
    // place.
    virtual std::optional<VistraPointList> seriesDataSourcePointsForSeries(VistraSeries& series) = 0;
    virtual std::optional<std::string> seriesDataSourceNameForSeries(VistraSeries& series) = 0;
    // The legend images of the series, shown and hidden.
    virtual std::optional<Image> seriesDataSourceImageForSeries(VistraSeries& series);
    virtual std::optional<Image> seriesDataSourceDisabledImageForSeries(VistraSeries& series);
    // Points to append on extendData.
    virtual std::optional<VistraPointList> seriesDataSourceExtraPointsForSeries(VistraSeries& series);
};

class VISTRA_EXPORT VistraValueAxisDataSource {
public:
    virtual ~VistraValueAxisDataSource();
    // The axis caption.
    virtual std::optional<std::string> valueAxisDataSourceNameForAxis(VistraValueAxis& axis);
    virtual std::optional<double> valueAxisDataSourceMinForValueAxis(VistraValueAxis& axis);
    virtual std::optional<double> valueAxisDataSourceMaxForValueAxis(VistraValueAxis& axis);
    virtual std::optional<double> valueAxisDataSourceStepForValueAxis(VistraValueAxis& axis);
    // Tick texts.
    virtual std::optional<std::vector<std::string>> valueAxisDataSourceTicksForValueAxis(VistraValueAxis& axis);
    virtual std::optional<std::vector<std::string>> valueAxisDataSourceExtraTicksForValueAxis(VistraValueAxis& axis);
    virtual std::optional<double> valueAxisDataSourceLengthForValueAxis(VistraValueAxis& axis);
    // The label of a value.
    virtual std::optional<std::string> valueAxisDataSourceDoubleToStringForValueAxis(double value,
                                                                                     VistraValueAxis& axis);
    virtual std::optional<Date> valueAxisDataSourceMinDateForValueAxis(VistraValueAxis& axis);
    virtual std::optional<Date> valueAxisDataSourceMaxDateForValueAxis(VistraValueAxis& axis);
    virtual std::optional<double> valueAxisDataSourceDateStepForValueAxis(VistraValueAxis& axis);
    // The label of a date at that tick interval (seconds). Without an
    // answer the label names, in UTC, what changes at that interval: the
    // time ("09:30", "09:30:15" within a minute) within a day, day and month
    // ("14 Jan") for days and weeks, month and year ("Jan 2025") for months,
    // the year ("2030") for years and beyond; the full date ("Tue, 14 Jan
    // 2025 00:00:00 GMT") when there is no interval (a single tick).
    virtual std::optional<std::string>
    valueAxisDataSourceDateTickIntervalToStringForAxis(const Date& date, double tickInterval, VistraValueAxis& axis);
};

class VISTRA_EXPORT VistraSizeAxisDataSource {
public:
    virtual ~VistraSizeAxisDataSource();
    // Marker sizes in points.
    virtual float sizeAxisDataSourceMinSizeForSizeAxis(VistraSizeAxis& axis) = 0;
    virtual float sizeAxisDataSourceMaxSizeForSizeAxis(VistraSizeAxis& axis) = 0;
    // The data values that map to those sizes.
    virtual std::optional<double> sizeAxisDataSourceMinForSizeAxis(VistraSizeAxis& axis);
    virtual std::optional<double> sizeAxisDataSourceMaxForSizeAxis(VistraSizeAxis& axis);
};

class VISTRA_EXPORT VistraTimeAxisDataSource {
public:
    virtual ~VistraTimeAxisDataSource();
    // The labels of the time steps.
    virtual std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(VistraTimeAxis& axis) = 0;
};

// The chart's delegate. The point-selected, point-hovered, time-index and
// animation-ended messages arrive on the main thread on a later turn of its
// queue, even when fired on the main thread; the others arrive at once, on
// the thread that fired them. A delegate may let the chart go (close its
// view) from any message: the call that fired it keeps the chart until it
// returns.
class VISTRA_EXPORT VistraDelegate {
public:
    virtual ~VistraDelegate();
    // A point was tapped (null: the selection was cleared).
    virtual void chartDelegatePointOfChartSelected(Vistra& chart, const std::shared_ptr<VistraPoint>& point);
    // The mouse moved over a point (hover enabled); phase 0 began, 1
    // changed, 2 ended.
    virtual void chartDelegatePointOfChartHoveredPhase(Vistra& chart, const std::shared_ptr<VistraPoint>& point,
                                                       uint64_t phase);
    virtual void chartDelegateTimeIndexOfChartChangedTo(Vistra& chart, double index);
    // What ended animating: the point (type 1) or the chart (types 0 transition,
    // 2 zoom, 3 pan, 4 polar rotation).
    struct AnimatedObject {
        std::shared_ptr<VistraPoint> point; // type 1
        Vistra* chart = nullptr;            // the other types
    };
    virtual void chartDelegateChartObjectDidEndAnimating(Vistra& chart, const AnimatedObject& object, uint64_t type);
    // 0 began, 1 changed, 2 ended.
    virtual void chartDelegateChartDidChangeZoomEventPhase(Vistra& chart, uint64_t phase);
    virtual void chartDelegateChartDidMove(Vistra& chart);
    virtual void chartDelegateChartRangeChanged(Vistra& chart);
    virtual void chartDelegateChartColorThemeChanged(Vistra& chart);
};

} // namespace vistra
