#include "VistraValueAxis.h"

#include <cmath>

#include "GrafonValueAxisMark.h"
#include "NDate.h"
#include "NDebug.h"
#include "VistraAccess.h"
#include "VistraAxisConversions.h"
#include "VistraBrushAccess.h"
#include "VistraCore.h"
#include "VistraDataSource.h"
#include "VistraLabelAccess.h"
#include "VistraLineDash.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

namespace {

constexpr const char* kBadLogarithmBaseWarning =
    "Vistrane warning: logarithm base cannot be less than 0 but %f given. Changing is prevented.";

// A label over a caption the core axis made.
class AxisCaption : public VistraLabel {
public:
    AxisCaption(const std::shared_ptr<Vistra>& chart, NObject* caption3D) : VistraLabel(chart, caption3D) {}
};

std::shared_ptr<VistraAxisPositionCoord> wrapPosition(GrafonAxisPositionCoord* coord3D)
{
    return coord3D ? std::make_shared<VistraAxisPositionCoord>(coord3D) : nullptr;
}

} // namespace

VistraValueAxis::VistraValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D) : VistraAxis(chart)
{
    assignCore(m_axis3D, axis3D);
    if (!axis3D)
        return;
    m_color = VistraTypesConverter::convertColor(axis3D->m_color.get());
    m_font = VistraTypesConverter::convertFont(axis3D->m_font.get());
    m_textColor = VistraTypesConverter::convertColor(axis3D->m_textColor.get());
    if (axis3D->m_caption)
        m_caption = std::make_shared<AxisCaption>(chart, axis3D->m_caption.get());
    m_majorTicks = std::make_shared<VistraAxisTick>(chart, axis3D->m_majorTicks.get());
    m_minorTicks = std::make_shared<VistraAxisTick>(chart, axis3D->m_minorTicks.get());
    m_tinyTicks = std::make_shared<VistraAxisTick>(chart, axis3D->m_tinyTicks.get());
    m_positionX = wrapPosition(axis3D->m_positionX.get());
    m_positionY = wrapPosition(axis3D->m_positionY.get());
    m_positionZ = wrapPosition(axis3D->m_positionZ.get());
}

VistraValueAxis::~VistraValueAxis()
{
    if (GrafonValueAxis* axis = m_axis3D.get())
        axis->tickTappedCallback.disconnect(this);
}

std::shared_ptr<VistraValueAxis> makeValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D)
{
    std::shared_ptr<VistraValueAxis> axis = std::make_shared<VistraValueAxis>(chart, axis3D);
    if (!axis3D)
        return axis;
    // The core axis may outlive this wrapper (it belongs to the core
    // chart): the call runs on the main thread and finds the wrapper
    // through a weak reference, so a late tap does nothing.
    std::weak_ptr<VistraValueAxis> weakAxis = axis;
    axis3D->tickTappedCallback.connectMT(
        axis.get(), [weakAxis](NSmartPtr<GrafonValueAxis>, NSmartPtr<NString> text, double value) {
            if (std::shared_ptr<VistraValueAxis> strong = weakAxis.lock())
                ValueAxisAccess::tickTapped(*strong, VistraTypesConverter::convertString(text).value_or(""), value);
        });
    return axis;
}

void VistraValueAxis::tickTapped(const std::string& text, double value)
{
    if (std::shared_ptr<VistraValueAxisDelegate> target = m_delegate.lock())
        target->valueAxisDelegateTickTapped(text, value, *this);
}

VistraValueAxisKind VistraValueAxis::kind() const { return m_axis3D ? m_axis3D.get()->kind() : -1; }

// ---------------------------------------------------------------- range

double VistraValueAxis::minValue() const
{
    const GrafonValueAxis* axis = m_axis3D.get();
    return axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, axis->m_min) : axis->m_min;
}

double VistraValueAxis::maxValue() const
{
    const GrafonValueAxis* axis = m_axis3D.get();
    return axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, axis->m_max) : axis->m_max;
}

double VistraValueAxis::step() const { return m_axis3D.get()->m_step; }

std::optional<Date> VistraValueAxis::minDate() const
{
    return hasDates() ? std::optional<Date>(Date{minValue()}) : std::nullopt;
}

std::optional<Date> VistraValueAxis::maxDate() const
{
    return hasDates() ? std::optional<Date>(Date{maxValue()}) : std::nullopt;
}

double VistraValueAxis::dateStep() const { return hasDates() ? step() : 0; }
int64_t VistraValueAxis::tickCount() const { return m_axis3D.get()->m_tickCount; }
double VistraValueAxis::length() const { return m_axis3D.get()->m_length; }

// ---------------------------------------------------------------- look

void VistraValueAxis::setColor(const std::optional<Color>& color)
{
    m_color = color;
    m_axis3D.get()->setColor(VistraTypesConverter::convertColor(color));
}

void VistraValueAxis::setFont(const std::optional<Font>& font)
{
    if (!internal::acceptedFont(font))
        return;
    m_font = font;
    m_axis3D.get()->setFont(VistraTypesConverter::convertFont(font));
}

void VistraValueAxis::setTextColor(const std::optional<Color>& color)
{
    m_textColor = color;
    m_axis3D.get()->setTextColor(VistraTypesConverter::convertColor(color));
}

void VistraValueAxis::setLineDash(const std::shared_ptr<VistraLineDash>& dash)
{
    m_lineDash = dash;
    m_axis3D.get()->setLineDash(dash ? BrushAccess::lineDash3D(*dash) : nullptr);
}

bool VistraValueAxis::hasOffset() const { return m_axis3D.get()->m_hasOffset; }
void VistraValueAxis::setHasOffset(bool hasOffset) { m_axis3D.get()->m_hasOffset = hasOffset; }
float VistraValueAxis::minTickSpacing() const { return m_axis3D.get()->m_minTickSpacing; }
void VistraValueAxis::setMinTickSpacing(float spacing)
{
    if (internal::acceptedSetting(spacing))
        m_axis3D.get()->m_minTickSpacing = spacing;
}
float VistraValueAxis::maxLabelLength() const { return m_axis3D.get()->m_maxLabelLength; }
void VistraValueAxis::setMaxLabelLength(float length)
{
    if (internal::acceptedSetting(length))
        m_axis3D.get()->m_maxLabelLength = length;
}

uint64_t VistraValueAxis::labelsLineBreakMode() const
{
    return publicLineBreakMode(m_axis3D.get()->m_labelsLineBreakMode);
}

void VistraValueAxis::setLabelsLineBreakMode(uint64_t mode)
{
    m_axis3D.get()->m_labelsLineBreakMode = coreLineBreakMode(mode);
}

float VistraValueAxis::thickness() const { return m_axis3D.get()->m_thickness; }
void VistraValueAxis::setThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_axis3D.get()->m_thickness = thickness;
}
int64_t VistraValueAxis::tinyTickIntervalsPerInterval() const { return m_axis3D.get()->m_tinyTickIntervalsPerInterval; }

void VistraValueAxis::setTinyTickIntervalsPerInterval(int64_t intervals)
{
    m_axis3D.get()->m_tinyTickIntervalsPerInterval = intervals;
}

bool VistraValueAxis::labelsVisible() const { return m_axis3D.get()->m_labelsVisible; }
void VistraValueAxis::setLabelsVisible(bool visible) { m_axis3D.get()->setLabelsVisible(visible); }
bool VistraValueAxis::lineVisible() const { return m_axis3D.get()->m_lineVisible; }
void VistraValueAxis::setLineVisible(bool visible) { m_axis3D.get()->setLineVisible(visible); }
bool VistraValueAxis::alwaysShowZero() const { return m_axis3D.get()->m_alwaysShowZero; }
void VistraValueAxis::setAlwaysShowZero(bool show) { m_axis3D.get()->m_alwaysShowZero = show; }
bool VistraValueAxis::labelsIn3D() const { return m_axis3D.get()->m_labelsIn3D; }
void VistraValueAxis::setLabelsIn3D(bool in3D) { m_axis3D.get()->m_labelsIn3D = in3D; }
bool VistraValueAxis::captionIn3D() const { return m_axis3D.get()->m_captionIn3D; }
void VistraValueAxis::setCaptionIn3D(bool in3D) { m_axis3D.get()->m_captionIn3D = in3D; }
bool VistraValueAxis::shouldBeautifyMinAndMax() const { return m_axis3D.get()->m_shouldBeautifyMinAndMax; }
void VistraValueAxis::setShouldBeautifyMinAndMax(bool beautify)
{
    m_axis3D.get()->m_shouldBeautifyMinAndMax = beautify;
}
float VistraValueAxis::labelsAngle() const { return m_axis3D.get()->m_labelsRotation.z; }

void VistraValueAxis::setLabelsAngle(float angle)
{
    if (!internal::acceptedSetting(angle))
        return;
    NVector rotation = m_axis3D.get()->m_labelsRotation;
    rotation.z = angle;
    m_axis3D.get()->setLabelsRotation(rotation);
}

uint32_t VistraValueAxis::labelsAlignment() const { return uint32_t(m_axis3D.get()->m_labelsAlignment); }

void VistraValueAxis::setLabelsAlignment(uint32_t alignment)
{
    m_axis3D.get()->m_labelsAlignment = GrafonAxisLabelsAlignment(alignment);
}

bool VistraValueAxis::shouldAutoFitZoomByMinTickSpacing() const
{
    return m_axis3D.get()->m_shouldAutoFitZoomByMinTickSpacing;
}

void VistraValueAxis::setShouldAutoFitZoomByMinTickSpacing(bool fit)
{
    m_axis3D.get()->m_shouldAutoFitZoomByMinTickSpacing = fit;
}

bool VistraValueAxis::hasDates() const { return m_axis3D.get()->m_hasDates; }
void VistraValueAxis::setHasDates(bool hasDates) { m_axis3D.get()->m_hasDates = hasDates; }
bool VistraValueAxis::isContinuous() const { return m_axis3D.get()->m_isContinuous; }
void VistraValueAxis::setIsContinuous(bool continuous) { m_axis3D.get()->m_isContinuous = continuous; }
bool VistraValueAxis::isLogarithmic() const { return m_axis3D.get()->m_isLogarithmic; }
void VistraValueAxis::setIsLogarithmic(bool logarithmic) { m_axis3D.get()->m_isLogarithmic = logarithmic; }
double VistraValueAxis::logarithmBase() const { return m_axis3D.get()->m_logarithmBase; }

void VistraValueAxis::setLogarithmBase(double base)
{
    // A base of 1 has a logarithm of 0, which the axis would divide by.
    // An infinite one has a logarithm every value divides into 0.
    if (!(base > 0) || base == 1 || std::isinf(base)) {
        NLogImpl(kBadLogarithmBaseWarning, base);
        return;
    }
    m_axis3D.get()->m_logarithmBase = base;
}

bool VistraValueAxis::isFlipped() const { return m_axis3D.get()->m_isFlipped; }
void VistraValueAxis::setIsFlipped(bool flipped) { m_axis3D.get()->m_isFlipped = flipped; }
bool VistraValueAxis::referenceValueInZero() const { return m_axis3D.get()->m_referenceValueInZero; }
void VistraValueAxis::setReferenceValueInZero(bool inZero) { m_axis3D.get()->m_referenceValueInZero = inZero; }
bool VistraValueAxis::isCaptionReversed() const { return m_axis3D.get()->m_isCaptionReversed; }
void VistraValueAxis::setIsCaptionReversed(bool reversed) { m_axis3D.get()->m_isCaptionReversed = reversed; }
bool VistraValueAxis::autoZoomByTimeAxis() const { return m_axis3D.get()->m_autoZoomByTimeAxis; }
void VistraValueAxis::setAutoZoomByTimeAxis(bool zoom) { m_axis3D.get()->m_autoZoomByTimeAxis = zoom; }

float VistraValueAxis::autoZoomByTimeAxisFirstDuration() const
{
    return m_axis3D.get()->m_autoZoomByTimeAxisFirstDuration;
}

void VistraValueAxis::setAutoZoomByTimeAxisFirstDuration(float seconds)
{
    if (!internal::acceptedSetting(seconds))
        return;
    m_axis3D.get()->m_autoZoomByTimeAxisFirstDuration = seconds;
}

bool VistraValueAxis::visible() const { return m_axis3D.get()->visible(); }
void VistraValueAxis::setVisible(bool visible) { m_axis3D.get()->setVisible(visible); }

// ---------------------------------------------------------------- marks

void VistraValueAxis::addMark(const std::shared_ptr<VistraValueAxisMark>& mark)
{
    if (!mark)
        return;
    if (!m_marks)
        m_marks.emplace();
    m_marks->push_back(mark);
    m_axis3D.get()->addMark(ValueAxisMarkAccess::mark3D(*mark));
}

void VistraValueAxis::removeMark(const std::shared_ptr<VistraValueAxisMark>& mark)
{
    if (!mark || !m_marks)
        return;
    std::erase(*m_marks, mark);
    m_axis3D.get()->removeMark(ValueAxisMarkAccess::mark3D(*mark));
}

void VistraValueAxis::removeAllMarks()
{
    if (m_marks)
        m_marks->clear();
    m_axis3D.get()->removeAllMarks();
}

// ---------------------------------------------------------------- zoom

void VistraValueAxis::zoomToRegion(float from, float to, float duration, float delay)
{
    m_axis3D.get()->zoomToRegion(double(from), double(to), duration, delay);
}

void VistraValueAxis::zoomToDateRegion(const Date& from, const Date& to, float duration, float delay)
{
    m_axis3D.get()->zoomToRegion(from.secondsSince1970, to.secondsSince1970, duration, delay);
}

std::shared_ptr<VistraValueAxisRange> VistraValueAxis::visibleRange() const
{
    GrafonValueAxisRange range = m_axis3D.get()->visibleValuesRange();
    if (hasDates())
        return VistraValueAxisRange::valueAxisRangeWithDates(Date{range.minimum}, Date{range.maximum});
    return VistraValueAxisRange::valueAxisRangeWithValues(range.minimum, range.maximum);
}

void VistraValueAxis::calcOptimalMinTickSpacing() { m_axis3D.get()->calcOptimalMinTickSpacing(); }

void VistraValueAxis::fitZoomByMinTickSpacing(float duration, float delay)
{
    m_axis3D.get()->fitZoomByMinTickSpacing(duration, delay);
}

void VistraValueAxis::setLabelsRotation(float aX, float aY, float aZ, float wX, float wY, float wZ, float hX, float hY,
                                        float hZ)
{
    // One setting of nine numbers: one that is no number keeps all nine.
    for (float value : {aX, aY, aZ, wX, wY, wZ, hX, hY, hZ})
        if (!internal::acceptedSetting(value))
            return;
    GrafonValueAxis* axis = m_axis3D.get();
    axis->setLabelsRotation(NVector(aX, aY, aZ, 1));
    axis->m_labelsOffsetW = NVector(wX, wY, wZ, 1);
    axis->m_labelsOffsetH = NVector(hX, hY, hZ, 1);
}

// ---------------------------------------------------------------- data source

std::optional<std::string> VistraValueAxis::nameFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceNameForAxis(*this) : std::nullopt;
}

std::optional<double> VistraValueAxis::minFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    if (!source)
        return std::nullopt;
    if (!hasDates())
        return source->valueAxisDataSourceMinForValueAxis(*this);
    if (std::optional<Date> date = source->valueAxisDataSourceMinDateForValueAxis(*this))
        return date->secondsSince1970;
    return std::nullopt;
}

std::optional<double> VistraValueAxis::maxFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    if (!source)
        return std::nullopt;
    if (!hasDates())
        return source->valueAxisDataSourceMaxForValueAxis(*this);
    if (std::optional<Date> date = source->valueAxisDataSourceMaxDateForValueAxis(*this))
        return date->secondsSince1970;
    return std::nullopt;
}

std::optional<double> VistraValueAxis::stepFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    if (!source)
        return std::nullopt;
    return hasDates() ? source->valueAxisDataSourceDateStepForValueAxis(*this)
                      : source->valueAxisDataSourceStepForValueAxis(*this);
}

std::optional<std::vector<std::string>> VistraValueAxis::ticksFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceTicksForValueAxis(*this) : std::nullopt;
}

std::optional<std::vector<std::string>> VistraValueAxis::extraTicksFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceExtraTicksForValueAxis(*this) : std::nullopt;
}

std::optional<double> VistraValueAxis::lengthFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceLengthForValueAxis(*this) : std::nullopt;
}

std::optional<std::string> VistraValueAxis::doubleToString(double value)
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceDoubleToStringForValueAxis(value, *this) : std::nullopt;
}

std::optional<std::string> VistraValueAxis::dateToString(const Date& date, double tickInterval)
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceDateTickIntervalToStringForAxis(date, tickInterval, *this)
                  : std::nullopt;
}

} // namespace vistra

namespace vistra {

std::shared_ptr<VistraValueAxisRange> VistraValueAxisRange::valueAxisRangeWithValues(double from, double to)
{
    std::shared_ptr<VistraValueAxisRange> range(new VistraValueAxisRange());
    range->m_fromValue = from;
    range->m_toValue = to;
    return range;
}

std::shared_ptr<VistraValueAxisRange> VistraValueAxisRange::valueAxisRangeWithDates(const Date& from, const Date& to)
{
    std::shared_ptr<VistraValueAxisRange> range(new VistraValueAxisRange());
    range->m_fromDate = from;
    range->m_toDate = to;
    return range;
}

} // namespace vistra
