// The two sides of the demo's window and its chart: the chart controller,
// which builds, colours and changes the demo charts, as the window
// controller drives it (ChartControlling), and the window controller as the
// chart controller calls back (ChartProtocol).
//
// The window controller turns every choice of the user into one call here
// and owns nothing of the chart. Integers are signed 64-bit, toggles bools.
#pragma once

#include <cstdint>

namespace demo {

class ChartProtocol {
public:
    virtual ~ChartProtocol() = default;
    // The chart asks the window to lock or unlock its controls; the window
    // keeps them enabled.
    virtual void lockUI(bool locked) = 0;
    // The chart's colour theme changed (the system's appearance did): the
    // layout menu checks "Dark colors" or "Light colors" and tells the
    // chart controller the theme.
    virtual void changeColorTheme() = 0;
};

class ChartControlling {
public:
    virtual ~ChartControlling() = default;

    // Settings made once, before the first chart is built.
    virtual void changeScaleFactor(double scale) = 0;
    virtual void setColorScheme(int64_t scheme) = 0;
    virtual void applyColorScheme() = 0;
    virtual void setSeriesType(int64_t type) = 0;
    virtual void setValueAxisType(int64_t type) = 0;
    virtual void setSeriesCount(int64_t count) = 0;
    virtual void setYearsCount(int64_t count) = 0;
    virtual void setShowBorder(bool show) = 0;
    virtual void setShowTooltips(bool show) = 0;
    virtual void setShowMarkers(bool show) = 0;
    virtual void setDrawIn3D(bool in3D) = 0;
    virtual void setSliceCount(int64_t count) = 0;
    virtual void setSmoothColumn(bool smooth) = 0;
    virtual void setShowLegend(bool show) = 0;
    virtual void setSpectrumCount(int64_t count) = 0;
    virtual void setSmoothData(bool smooth) = 0;
    virtual void setSmoothGrid(bool smooth) = 0;
    // Not owned; the window controller outlives the chart controller.
    virtual void setDelegate(ChartProtocol* delegate) = 0;

    // The demo type on show, and whether columns are smoothed.
    virtual int64_t seriesType() const = 0;
    virtual bool smoothColumn() const = 0;

    // Changes of the chart on show.
    virtual void changeChartType(int64_t type, int64_t minYears) = 0;
    virtual void changeDimension(int64_t dimension) = 0;
    virtual void changeValueAxisType(int64_t type) = 0;
    virtual void changeNumberOfSeries(int64_t count) = 0;
    virtual void changeNumberOfYears(int64_t count) = 0;
    virtual void changeFunctionType(int64_t type) = 0;
    virtual void changeResolution(int64_t resolution) = 0;
    virtual void resetTransformations() = 0;
    virtual void playAnim() = 0;

    // The layout menu's choices.
    virtual void setLayoutSmoothData(bool on) = 0;
    virtual void setLayoutSmoothGrid(bool on) = 0;
    virtual void setLayoutBorder(bool on) = 0;
    virtual void setLayoutTooltips(bool on) = 0;
    virtual void setLayoutMarkers(bool on) = 0;
    virtual void setLayoutLegend(bool on) = 0;
    virtual void setLayoutCaption(bool on) = 0;
    virtual void setLayoutXAxis(bool on) = 0;
    virtual void setLayoutYAxis(bool on) = 0;
    virtual void setLayoutZAxis(bool on) = 0;
    // 0 light, 1 dark, 2 simple colours, 3 image.
    virtual void setLayoutTheme(int64_t theme) = 0;
    virtual void setLayoutSlice(int64_t count, bool smooth) = 0;
    virtual void setShouldAntialias(bool on) = 0;
};

} // namespace demo
