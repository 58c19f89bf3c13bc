// The demo's chart controller: configures the window's public chart once,
// then rebuilds the series of the chosen demo type on every change of the
// user's settings, colours them from the current colour scheme and answers
// the chart's series and axes as their data source. As the chart's delegate
// it answers taps and hovering with highlights, tooltips, labels and zooms;
// tooltip and label formats come from the translations, checked against
// their English keys (DemoTextFormat.h).
//
// Plain C++ over the public interface: whatever it needs of the platform
// comes through ChartServices (the translated strings, the bundle's images,
// delayed calls and the main-thread queue), so it runs headless in tests.
// Main thread only.
//
// Counts: the built-in tables hold 100 series of 30 years, so the series
// and years counts are clamped to 0-100 and 0-30 when they are set.
//
// The world map (type 20) reads the bundle resource "world.geo.json" as
// UTF-8 through the resources service; without it (or with a text that
// does not read) the map series is still added and gets no points.
//
// The streaming types show the microphone spectrum: the controller makes
// the audio capturer on the first streaming build (through ChartServices),
// starts it after each streaming build, stops it before every build and
// theme change, and as the capturer's delegate writes each delivered
// spectrum into the streaming series (ChartControllerStreaming.cpp). The
// capturer hands its spectra over to the main thread, so the chart is
// only ever touched there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCapturer.h"
#include "ChartControlling.h"
#include "DemoColorSchemes.h"
#include "DemoTextFormat.h"
#include "Vistra.h"
#include "VistraDataSource.h"
#include "VistraTypes.h"

namespace vistra {
class VistraBrush;
class VistraMapTopobase;
class VistraMarker;
class VistraPoint;
class VistraTooltip;
} // namespace vistra

namespace demo {

struct ChartServices {
    // The translation of an English key; the key itself when there is none.
    std::function<std::string(const std::string& key)> localizedString;
    // A bundle image by file name ("play-light@2x.png").
    std::function<std::optional<vistra::Image>(const std::string& name)> image;
    // Runs a call after a delay in seconds, on the main thread.
    std::function<void(double seconds, std::function<void()> call)> performAfterDelay;
    // Runs a call on the main thread's queue.
    std::function<void(std::function<void()> call)> dispatchMain;
    // The bytes of a bundle resource by file name ("world.geo.json");
    // absent when there is no such resource.
    std::function<std::optional<std::vector<uint8_t>>(const std::string& name)> resource;
    // Runs a point's highlight animation; unset, the point's own highlight.
    std::function<void(vistra::VistraPoint& point, uint32_t mask, float duration, float delay)> highlight;
    // Makes the audio capturer of the streaming charts (the microphone, or
    // a synthetic source); unset, the streaming charts find no microphone.
    std::function<std::unique_ptr<AudioCapturer>()> audioCapturer;
};

// The services of a program without a platform: every key answers itself,
// no image is found, and calls go through the main-thread dispatcher.
ChartServices defaultChartServices();

class ChartController final : public ChartControlling,
                              public vistra::VistraSeriesDataSource,
                              public vistra::VistraValueAxisDataSource,
                              public vistra::VistraSizeAxisDataSource,
                              public vistra::VistraTimeAxisDataSource,
                              public vistra::VistraDelegate,
                              public AudioCapturerDelegate,
                              public std::enable_shared_from_this<ChartController> {
public:
    // Configures the chart; nothing is built until changeChartType.
    static std::shared_ptr<ChartController> create(std::shared_ptr<vistra::Vistra> chart, ChartServices services);
    ~ChartController() override;

    std::shared_ptr<vistra::Vistra> chart() const { return m_chart; }

    // ChartControlling
    void changeScaleFactor(double scale) override;
    void setColorScheme(int64_t scheme) override { m_colorScheme = scheme; }
    void applyColorScheme() override;
    void setSeriesType(int64_t type) override { m_seriesType = type; }
    void setValueAxisType(int64_t type) override { m_valueAxisType = type; }
    void setSeriesCount(int64_t count) override;
    void setYearsCount(int64_t count) override;
    void setShowBorder(bool show) override { m_showBorder = show; }
    void setShowTooltips(bool show) override { m_showTooltips = show; }
    void setShowMarkers(bool show) override { m_showMarkers = show; }
    void setDrawIn3D(bool in3D) override { m_drawIn3D = in3D; }
    void setSliceCount(int64_t count) override { m_sliceCount = count; }
    void setSmoothColumn(bool smooth) override { m_smoothColumn = smooth; }
    void setShowLegend(bool show) override { m_showLegend = show; }
    void setSpectrumCount(int64_t count) override { m_spectrumCount = count; }
    void setSmoothData(bool smooth) override { m_smoothData = smooth; }
    void setSmoothGrid(bool smooth) override { m_smoothGrid = smooth; }
    void setDelegate(ChartProtocol* delegate) override { m_delegate = delegate; }
    int64_t seriesType() const override { return m_seriesType; }
    bool smoothColumn() const override { return m_smoothColumn; }
    void changeChartType(int64_t type, int64_t minYears) override;
    void changeDimension(int64_t dimension) override;
    void changeValueAxisType(int64_t type) override;
    void changeNumberOfSeries(int64_t count) override;
    void changeNumberOfYears(int64_t count) override;
    void changeFunctionType(int64_t type) override;
    void changeResolution(int64_t resolution) override;
    void resetTransformations() override;
    void playAnim() override;
    void setLayoutSmoothData(bool on) override;
    void setLayoutSmoothGrid(bool on) override;
    void setLayoutBorder(bool on) override;
    void setLayoutTooltips(bool on) override;
    void setLayoutMarkers(bool on) override;
    void setLayoutLegend(bool on) override;
    void setLayoutCaption(bool on) override;
    void setLayoutXAxis(bool on) override;
    void setLayoutYAxis(bool on) override;
    void setLayoutZAxis(bool on) override;
    void setLayoutTheme(int64_t theme) override;
    void setLayoutSlice(int64_t count, bool smooth) override;
    void setShouldAntialias(bool on) override;

    // Settings as held (after clamping).
    int64_t seriesCount() const { return m_seriesCount; }
    int64_t yearsCount() const { return m_yearsCount; }
    bool drawIn3D() const { return m_drawIn3D; }
    int64_t colorScheme() const { return m_colorScheme; }
    int64_t functionType() const { return m_functionType; }
    float scaleFactor() const { return m_scaleFactor; }

    // The year titles ("%ld" from 2014 - yearsCount to 2013) and the series
    // names, cached while their counts stay the same.
    const std::vector<std::string>& arrayOfYears();
    const std::vector<std::string>& arrayOfSeriesNames();
    // The time-axis images of the current scheme at the current scale, as
    // loaded by changeScaleFactor.
    const std::vector<std::string>& sliderImageNames() const { return m_sliderImageNames; }

    // The scheme's series brushes (nine each), filled by applyColorScheme.
    const std::vector<std::shared_ptr<vistra::VistraBrush>>& brushes() const { return m_brushes; }
    const std::vector<std::shared_ptr<vistra::VistraBrush>>& gradientBrushes() const { return m_gradientBrushes; }
    const std::vector<std::shared_ptr<vistra::VistraBrush>>& contrastGradientBrushes() const
    {
        return m_contrastGradientBrushes;
    }
    // The world map as the last map build read it; null before.
    std::shared_ptr<vistra::VistraMapTopobase> map() const { return m_map; }
    // The rainbow of the heat map and the spectra: made from the palette
    // current at the first call and kept from then on, so a later scheme
    // does not change these colours.
    const std::vector<demo::Color>& rainbow() const;

    // Colours the series on show from the scheme's brushes again.
    void applyColorSchemeToSeries();
    // Rebuilds the chart for the current type.
    void createSeries();

    // VistraSeriesDataSource
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override;
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries& series) override;
    // VistraValueAxisDataSource
    std::optional<std::string> valueAxisDataSourceNameForAxis(vistra::VistraValueAxis& axis) override;
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis& axis) override;
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis& axis) override;
    std::optional<double> valueAxisDataSourceStepForValueAxis(vistra::VistraValueAxis& axis) override;
    std::optional<double> valueAxisDataSourceLengthForValueAxis(vistra::VistraValueAxis& axis) override;
    std::optional<std::vector<std::string>>
    valueAxisDataSourceTicksForValueAxis(vistra::VistraValueAxis& axis) override;
    std::optional<std::string> valueAxisDataSourceDoubleToStringForValueAxis(double value,
                                                                             vistra::VistraValueAxis& axis) override;
    // VistraSizeAxisDataSource
    float sizeAxisDataSourceMinSizeForSizeAxis(vistra::VistraSizeAxis& axis) override;
    float sizeAxisDataSourceMaxSizeForSizeAxis(vistra::VistraSizeAxis& axis) override;
    // VistraTimeAxisDataSource
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis& axis) override;

    // ------------------------------------------------ interaction and animations
    // The chart's delegate: a tap selects a point (tooltip or labels, red
    // highlight, the pie and doughnut zoom-in, the zoom to a tapped
    // country), a second tap on it or a tap on empty space clears the
    // selection; hovering highlights by type. On the multichart a tap on a
    // column or line point runs a wave along its series: each point lights
    // up a sixth of a second after the one before, and its fade is asked
    // for by a delayed call once it is lit (a highlight takes over the one
    // its point has running or waiting, so a fade posted with the light
    // would end it before it shows).
    void chartDelegatePointOfChartSelected(vistra::Vistra& chart,
                                           const std::shared_ptr<vistra::VistraPoint>& point) override;
    void chartDelegatePointOfChartHoveredPhase(vistra::Vistra& chart, const std::shared_ptr<vistra::VistraPoint>& point,
                                               uint64_t phase) override;
    void chartDelegateTimeIndexOfChartChangedTo(vistra::Vistra& chart, double index) override;
    void chartDelegateChartObjectDidEndAnimating(vistra::Vistra& chart, const AnimatedObject& object,
                                                 uint64_t type) override;
    void chartDelegateChartColorThemeChanged(vistra::Vistra& chart) override;

    // Hides and drops every tooltip and label, takes the highlight from the
    // selected point and returns to the zoom before a pie or map zoom-in.
    void resetPopup();
    // One step (0 to 3) of the pie rotation; each schedules the next
    // through the delayed-call service.
    void pieAnimationWithStep(int64_t step);
    // Resets the view's transformations when the build changes what the
    // view shows enough; true when it did.
    bool resetTransformationsIfNeeded();
    // The chart's hoverEnabled by type.
    void setHoverEnabledIfNeed();
    // New hidden tooltip and label in the scheme's style.
    std::shared_ptr<vistra::VistraTooltip> createTooltip() const;
    std::shared_ptr<vistra::VistraTooltip> createLabel() const;
    void updateTooltipText(vistra::VistraPoint& point);
    void updateLabelText(vistra::VistraPoint& point);
    // 0 for a magnitude below 0.001, the value otherwise.
    static double processDoubleValue(double value);

    // ------------------------------------------------ microphone spectrum
    // A delivered spectrum s of `count` magnitudes into the streaming chart,
    // value(k) = sqrt(s[k]) (k below both the spectrum count and `count`):
    // in 2D point k of the last series; in 3D the older values move one
    // step back in the history (columns, the series of the area, line and
    // step line, the surface's columns) and the newest take value and
    // colour. Only while the capture runs for a streaming build; main
    // thread.
    void audioCapturerSpectrumData(const float* spectrum, int64_t count) override;
    // Null before the first streaming build.
    AudioCapturer* audioCapturer() const { return m_audioCapturer.get(); }
    // The capturer's sample rate over its spectrum size, rounded (the
    // frequency step of the streaming x axis); 0 without a capturer.
    int64_t spectrumStep() const;

    std::shared_ptr<vistra::VistraPoint> selectedPoint() const { return m_prevSelectedPoint; }
    std::shared_ptr<vistra::VistraSeries> selectedSeries() const { return m_prevSelectedSeries; }
    bool isZoomed() const { return m_isZoomed; }
    float prevZoom() const { return m_prevZoom; }
    bool needUnlockUI() const { return m_needUnlockUI; }

private:
    ChartController(std::shared_ptr<vistra::Vistra> chart, ChartServices services);
    void highlight(vistra::VistraPoint& point, uint32_t mask, float duration, float delay);
    // The series ask their data sources again and the transition replays.
    void rebuildSeries();
    void hideLabels(const std::shared_ptr<vistra::VistraSeries>& series);
    void restoreZoom();
    // The localized format filled with the arguments, or the English one
    // when the translation takes other arguments.
    std::string formatLocalized(const std::string& key, const std::vector<FormatArgument>& arguments) const;
    std::string nameOfSeries(vistra::VistraSeries* series);
    std::string yearAt(int64_t index);
    void configureChart();
    void lockUI(bool locked);
    void buildSeries();
    // The margin (points) kept around the cartesian system's content: the
    // system's default in 2D and above the box in 3D, room for the labels
    // at the axes box's corners on its other sides in 3D.
    static constexpr float k2DAxesMargin = 10;
    static constexpr float k3DAxesMargin = 45;
    void styleAxes();
    void styleChartText(const ColorScheme& scheme);
    void loadSliderImages();
    void addSeries(const std::shared_ptr<vistra::VistraSeries>& series, int64_t tag);
    void colorSeries(vistra::VistraSeries& series);
    // The world map's series, after the map is read from the bundle.
    void buildMap();
    // One point per shape of the map but Antarctica, of a random value.
    void addMapPoints(vistra::VistraPointList& points, const std::shared_ptr<vistra::VistraSeries>& owner) const;
    // The marker of an area, line or ribbon series while markers are shown.
    std::shared_ptr<vistra::VistraMarker> makeMarker(int64_t tag, bool in3D) const;
    int64_t axisKind(vistra::VistraValueAxis& axis) const;
    std::string localized(const std::string& key) const;
    // The streaming builds' audio: the capturer made and sized at the end
    // of a streaming build, its capture started and stopped.
    void prepareAudioCapture();
    void startAudioCapture();
    void stopAudioCapture();
    // The zeroed points of a streaming series.
    vistra::VistraPointList streamingPoints(const std::shared_ptr<vistra::VistraSeries>& series) const;

    std::shared_ptr<vistra::Vistra> m_chart;
    ChartServices m_services;
    ChartProtocol* m_delegate = nullptr;

    int64_t m_seriesType = 0;
    int64_t m_prevSeriesType = 0;
    bool m_prevDrawIn3D = false;
    int64_t m_functionType = 0;
    int64_t m_colorScheme = 0;
    int64_t m_valueAxisType = 0;
    int64_t m_yearsCount = 0;
    int64_t m_seriesCount = 0;
    int64_t m_sliceCount = 4;
    int64_t m_spectrumCount = 80;
    bool m_smoothColumn = false;
    bool m_smoothData = false;
    bool m_smoothGrid = false;
    bool m_drawIn3D = false;
    bool m_showBorder = false;
    bool m_showTooltips = false;
    bool m_showMarkers = false;
    bool m_showLegend = false;
    float m_scaleFactor = 1;

    SchemeColors m_schemeColors;
    std::vector<std::shared_ptr<vistra::VistraBrush>> m_brushes;
    std::vector<std::shared_ptr<vistra::VistraBrush>> m_gradientBrushes;
    std::vector<std::shared_ptr<vistra::VistraBrush>> m_contrastGradientBrushes;
    std::vector<std::string> m_arrayOfYears;
    std::vector<std::string> m_arrayOfSeriesNames;
    std::vector<std::string> m_sliderImageNames;
    mutable std::vector<demo::Color> m_rainbowColors;
    std::shared_ptr<vistra::VistraMapTopobase> m_map;

    std::shared_ptr<vistra::VistraPoint> m_prevSelectedPoint;
    std::shared_ptr<vistra::VistraSeries> m_prevSelectedSeries;
    bool m_isZoomed = false;
    float m_prevZoom = 1;
    int64_t m_prevTimeIndex = 0;
    bool m_needUnlockUI = false;
    int64_t m_prevSeriesCount = 0;
    bool m_prevZAxisShouldBeShorter = false;

    std::unique_ptr<AudioCapturer> m_audioCapturer;
    // Whether spectra go to the chart: from the start of a capture after a
    // streaming build to its stop.
    bool m_audioStreaming = false;
};

} // namespace demo
