// The chart controller's stand-in until the demo charts exist: it takes
// every call of the window controller, writes it down as one line ("name
// arg arg", booleans as 0 or 1, doubles as C's %g) and keeps what the
// getters answer: the type of the last changeChartType or setSeriesType,
// and the smoothing of the last setSmoothColumn or setLayoutSlice.
#pragma once

#include <string>
#include <vector>

#include "ChartControlling.h"

// The pointer is just stored and handed back, so the full type is not needed here.
class ChartArea;

namespace demo {

// Each override appends one line to m_calls, so the log shows the calls in the order they came. No
// override calls another: changeChartType leaves one line, not a second one for setSeriesType,
// though both set the same stored type.
class RecordingChartController final : public ChartControlling {
public:
    // The chart the controller would build in; kept, never drawn into.
    explicit RecordingChartController(ChartArea* chart) : m_chart(chart) {}

    ChartArea* chart() const { return m_chart; }
    ChartProtocol* delegate() const { return m_delegate; }
    // This is the live log, not a copy: later calls add to it and clearCalls empties it, so copy
    // it to compare two moments.
    const std::vector<std::string>& calls() const { return m_calls; }
    // Empties just the log. The delegate, the type and the smoothing stay, so the getters answer
    // as before.
    void clearCalls() { m_calls.clear(); }

    // Formats its own line, because a double would fit the int64_t and the bool forms of record
    // equally well and not compile.
    void changeScaleFactor(double scale) override;
    void setColorScheme(int64_t scheme) override { record("setColorScheme", scheme); }
    void applyColorScheme() override { record("applyColorScheme"); }
    void setSeriesType(int64_t type) override;
    void setValueAxisType(int64_t type) override { record("setValueAxisType", type); }
    void setSeriesCount(int64_t count) override { record("setSeriesCount", count); }
    void setYearsCount(int64_t count) override { record("setYearsCount", count); }
    void setShowBorder(bool show) override { record("setShowBorder", show); }
    void setShowTooltips(bool show) override { record("setShowTooltips", show); }
    void setShowMarkers(bool show) override { record("setShowMarkers", show); }
    void setDrawIn3D(bool in3D) override { record("setDrawIn3D", in3D); }
    // Leaves the stored smoothing alone, unlike setLayoutSlice, which takes a smoothing flag along
    // with the count.
    void setSliceCount(int64_t count) override { record("setSliceCount", count); }
    void setSmoothColumn(bool smooth) override;
    void setShowLegend(bool show) override { record("setShowLegend", show); }
    void setSpectrumCount(int64_t count) override { record("setSpectrumCount", count); }
    void setSmoothData(bool smooth) override { record("setSmoothData", smooth); }
    void setSmoothGrid(bool smooth) override { record("setSmoothGrid", smooth); }
    // The log line holds just the name, without the pointer, so it reads the same for every
    // delegate, null included.
    void setDelegate(ChartProtocol* delegate) override;

    // Answers 0 until a type has been set.
    int64_t seriesType() const override { return m_seriesType; }
    bool smoothColumn() const override { return m_smoothColumn; }

    void changeChartType(int64_t type, int64_t minYears) override;
    void changeDimension(int64_t dimension) override { record("changeDimension", dimension); }
    void changeValueAxisType(int64_t type) override { record("changeValueAxisType", type); }
    void changeNumberOfSeries(int64_t count) override { record("changeNumberOfSeries", count); }
    void changeNumberOfYears(int64_t count) override { record("changeNumberOfYears", count); }
    void changeFunctionType(int64_t type) override { record("changeFunctionType", type); }
    void changeResolution(int64_t resolution) override { record("changeResolution", resolution); }
    void resetTransformations() override { record("resetTransformations"); }
    void playAnim() override { record("playAnim"); }

    void setLayoutSmoothData(bool on) override { record("setLayoutSmoothData", on); }
    void setLayoutSmoothGrid(bool on) override { record("setLayoutSmoothGrid", on); }
    void setLayoutBorder(bool on) override { record("setLayoutBorder", on); }
    void setLayoutTooltips(bool on) override { record("setLayoutTooltips", on); }
    void setLayoutMarkers(bool on) override { record("setLayoutMarkers", on); }
    void setLayoutLegend(bool on) override { record("setLayoutLegend", on); }
    void setLayoutCaption(bool on) override { record("setLayoutCaption", on); }
    void setLayoutXAxis(bool on) override { record("setLayoutXAxis", on); }
    void setLayoutYAxis(bool on) override { record("setLayoutYAxis", on); }
    void setLayoutZAxis(bool on) override { record("setLayoutZAxis", on); }
    void setLayoutTheme(int64_t theme) override { record("setLayoutTheme", theme); }
    // Its second argument also becomes the answer of smoothColumn().
    void setLayoutSlice(int64_t count, bool smooth) override;
    void setShouldAntialias(bool on) override { record("setShouldAntialias", on); }

private:
    void record(const char* name) { m_calls.emplace_back(name); }
    // setSeriesCount(3) is logged as "setSeriesCount 3". Callers must pass exactly an int64_t or a
    // bool, since a plain int converts to either and the call would be ambiguous.
    void record(const char* name, int64_t value) { m_calls.push_back(std::string(name) + " " + std::to_string(value)); }
    // The cast selects the int64_t form; setDrawIn3D(true) is logged as "setDrawIn3D 1".
    void record(const char* name, bool value) { record(name, int64_t(value ? 1 : 0)); }

    // Not owned: the class never deletes the chart or the delegate.
    ChartArea* m_chart;
    // Kept for delegate() alone; no method of this class calls it.
    ChartProtocol* m_delegate = nullptr;
    std::vector<std::string> m_calls;
    int64_t m_seriesType = 0;
    bool m_smoothColumn = false;
};

} // namespace demo
