// A value axis of a coordinate system (x, secondary x, y, secondary y, z,
// secondary z of the cartesian system; azimuth and radius of the polar
// one). The system makes its axes' wrappers; the application sets their
// data source, which the chart asks at each refresh.
//
// The ...FromDataSource operations answer nothing when the data source is
// gone, gives no answer, or was never set. With hasDates set the range and
// step questions are asked in their date forms.
//
// Plain settings (hasOffset, minTickSpacing, thickness, ...) are written
// straight into the chart's axis and take effect at its next layout or
// update; colours and fonts are kept as mirrors. A tapped tick label
// reaches the delegate later on the main thread, and never once the
// wrapper is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraAxis.h"
#include "VistraAxisCoords.h"
#include "VistraAxisGrid.h"
#include "VistraCoreRef.h"
#include "VistraTypes.h"
#include "VistraValueAxisMark.h"

class GrafonValueAxis;

namespace vistra {

class VistraValueAxis;
class VistraValueAxisDataSource;
struct ValueAxisAccess;

// The values (or dates) at the two ends of an axis' visible part. A range
// made from values has no dates, one made from dates values 0.
class VISTRA_EXPORT VistraValueAxisRange {
public:
    static std::shared_ptr<VistraValueAxisRange> valueAxisRangeWithValues(double from, double to);
    static std::shared_ptr<VistraValueAxisRange> valueAxisRangeWithDates(const Date& from, const Date& to);

    double fromValue() const { return m_fromValue; }
    double toValue() const { return m_toValue; }
    std::optional<Date> fromDate() const { return m_fromDate; }
    std::optional<Date> toDate() const { return m_toDate; }

private:
    double m_fromValue = 0;
    double m_toValue = 0;
    std::optional<Date> m_fromDate;
    std::optional<Date> m_toDate;
};

// Hears taps on an axis' tick labels, on the main thread.
class VISTRA_EXPORT VistraValueAxisDelegate {
public:
    virtual ~VistraValueAxisDelegate() = default;
    virtual void valueAxisDelegateTickTapped(const std::string& text, double value, VistraValueAxis& axis)
    {
        (void)text;
        (void)value;
        (void)axis;
    }
};

// 0 x, 1 sx, 2 y, 3 sy, 4 z, 5 sz (cartesian), 6 azimuth, 7 radius (polar).
typedef int32_t VistraValueAxisKind;
enum : VistraValueAxisKind {
    VistraValueAxisKindX = 0,
    VistraValueAxisKindSX = 1,
    VistraValueAxisKindY = 2,
    VistraValueAxisKindSY = 3,
    VistraValueAxisKindZ = 4,
    VistraValueAxisKindSZ = 5,
    VistraValueAxisKindAzimuth = 6,
    VistraValueAxisKindRadius = 7,
};

class VISTRA_EXPORT VistraValueAxis : public VistraAxis {
public:
    // Made by its coordinate system around the core axis (the tick-tap
    // connection is made by the library's factory, which holds the
    // wrapper weakly).
    VistraValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D);
    ~VistraValueAxis() override;

    VistraValueAxisKind kind() const;

    // The current range and step. On a logarithmic axis the chart keeps
    // exponents: the ends are the base raised to them, the step stays an
    // exponent.
    double minValue() const;
    double maxValue() const;
    double step() const;
    // With hasDates the ends as dates (seconds since 1970) and the step;
    // none and 0 otherwise.
    std::optional<Date> minDate() const;
    std::optional<Date> maxDate() const;
    double dateStep() const;
    // Declared for the texts of the ticks in use; nothing fills it yet.
    std::optional<std::vector<std::string>> ticks() const { return std::nullopt; }
    int64_t tickCount() const;
    double length() const;

    std::optional<Color> color() const { return m_color; }
    void setColor(const std::optional<Color>& color);
    // A font the system cannot make falls back to the system font.
    std::optional<Font> font() const { return m_font; }
    void setFont(const std::optional<Font>& font);
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<Color>& color);
    // The axis line's dash; none draws a solid line.
    std::shared_ptr<VistraLineDash> lineDash() const { return m_lineDash; }
    void setLineDash(const std::shared_ptr<VistraLineDash>& dash);

    bool hasOffset() const;
    void setHasOffset(bool hasOffset);
    float minTickSpacing() const;
    void setMinTickSpacing(float spacing);
    float maxLabelLength() const;
    void setMaxLabelLength(float length);
    // 0 wrap by words, 1 by characters, 2 clip, 3 truncate the head, 4 the
    // tail, 5 the middle; a code above 5 clips.
    uint64_t labelsLineBreakMode() const;
    void setLabelsLineBreakMode(uint64_t mode);
    float thickness() const;
    void setThickness(float thickness);
    int64_t tinyTickIntervalsPerInterval() const;
    void setTinyTickIntervalsPerInterval(int64_t intervals);
    bool labelsVisible() const;
    void setLabelsVisible(bool visible);
    bool lineVisible() const;
    void setLineVisible(bool visible);
    bool alwaysShowZero() const;
    void setAlwaysShowZero(bool show);
    bool labelsIn3D() const;
    void setLabelsIn3D(bool in3D);
    bool captionIn3D() const;
    void setCaptionIn3D(bool in3D);
    bool shouldBeautifyMinAndMax() const;
    void setShouldBeautifyMinAndMax(bool beautify);
    float labelsAngle() const;
    void setLabelsAngle(float angle);
    // A code of the chart's label layout, stored unchanged.
    uint32_t labelsAlignment() const;
    void setLabelsAlignment(uint32_t alignment);
    bool shouldAutoFitZoomByMinTickSpacing() const;
    void setShouldAutoFitZoomByMinTickSpacing(bool fit);
    bool hasDates() const;
    void setHasDates(bool hasDates);
    bool isContinuous() const;
    void setIsContinuous(bool continuous);
    bool isLogarithmic() const;
    void setIsLogarithmic(bool logarithmic);
    // Only bases above 0 other than 1 are taken; any other keeps the old
    // base and logs a warning.
    double logarithmBase() const;
    void setLogarithmBase(double base);
    bool isFlipped() const;
    void setIsFlipped(bool flipped);
    bool referenceValueInZero() const;
    void setReferenceValueInZero(bool inZero);
    bool isCaptionReversed() const;
    void setIsCaptionReversed(bool reversed);
    bool autoZoomByTimeAxis() const;
    void setAutoZoomByTimeAxis(bool zoom);
    float autoZoomByTimeAxisFirstDuration() const;
    void setAutoZoomByTimeAxisFirstDuration(float seconds);
    bool visible() const override;
    void setVisible(bool visible) override;

    // The axis' caption; its text comes from the data source's name answer
    // at each update.
    std::shared_ptr<VistraLabel> caption() const { return m_caption; }
    std::shared_ptr<VistraAxisTick> majorTicks() const { return m_majorTicks; }
    std::shared_ptr<VistraAxisTick> minorTicks() const { return m_minorTicks; }
    std::shared_ptr<VistraAxisTick> tinyTicks() const { return m_tinyTicks; }
    // Where the axis lies along the other directions; null where its kind
    // has no such position (x has no positionX, ...; polar axes none).
    std::shared_ptr<VistraAxisPositionCoord> positionX() const { return m_positionX; }
    std::shared_ptr<VistraAxisPositionCoord> positionY() const { return m_positionY; }
    std::shared_ptr<VistraAxisPositionCoord> positionZ() const { return m_positionZ; }

    std::shared_ptr<VistraValueAxisDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VistraValueAxisDelegate>& delegate) { m_delegate = delegate; }

    // None until the first addMark, then the marks added, in order.
    std::optional<std::vector<std::shared_ptr<VistraValueAxisMark>>> marks() const { return m_marks; }
    void addMark(const std::shared_ptr<VistraValueAxisMark>& mark);
    void removeMark(const std::shared_ptr<VistraValueAxisMark>& mark);
    void removeAllMarks();

    void zoomToRegion(float from, float to, float duration, float delay);
    void zoomToDateRegion(const Date& from, const Date& to, float duration, float delay);
    std::shared_ptr<VistraValueAxisRange> visibleRange() const;
    void calcOptimalMinTickSpacing();
    void fitZoomByMinTickSpacing(float duration, float delay);
    // The labels' rotation (aX, aY, aZ) and their offsets from the tick in
    // label widths (wX, wY, wZ) and heights (hX, hY, hZ).
    void setLabelsRotation(float aX, float aY, float aZ, float wX, float wY, float wZ, float hX, float hY, float hZ);

    std::shared_ptr<VistraValueAxisDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraValueAxisDataSource>& dataSource) { m_dataSource = dataSource; }

    std::optional<std::string> nameFromDataSource();
    std::optional<double> minFromDataSource();
    std::optional<double> maxFromDataSource();
    std::optional<double> stepFromDataSource();
    std::optional<std::vector<std::string>> ticksFromDataSource();
    std::optional<std::vector<std::string>> extraTicksFromDataSource();
    std::optional<double> lengthFromDataSource();
    std::optional<std::string> doubleToString(double value);
    std::optional<std::string> dateToString(const Date& date, double tickInterval);

private:
    friend struct ValueAxisAccess;
    void tickTapped(const std::string& text, double value);

    CoreRef<GrafonValueAxis> m_axis3D;
    std::weak_ptr<VistraValueAxisDataSource> m_dataSource;
    std::weak_ptr<VistraValueAxisDelegate> m_delegate;
    std::optional<Color> m_color;
    std::optional<Font> m_font;
    std::optional<Color> m_textColor;
    std::shared_ptr<VistraLineDash> m_lineDash;
    std::shared_ptr<VistraLabel> m_caption;
    std::shared_ptr<VistraAxisTick> m_majorTicks;
    std::shared_ptr<VistraAxisTick> m_minorTicks;
    std::shared_ptr<VistraAxisTick> m_tinyTicks;
    std::shared_ptr<VistraAxisPositionCoord> m_positionX;
    std::shared_ptr<VistraAxisPositionCoord> m_positionY;
    std::shared_ptr<VistraAxisPositionCoord> m_positionZ;
    std::optional<std::vector<std::shared_ptr<VistraValueAxisMark>>> m_marks;
};

} // namespace vistra
