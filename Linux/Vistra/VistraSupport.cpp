// The small pieces of the public classes: engine references, the object
// base, the protocols' default answers and the interpolators.
#include "NObject.h"
#include "VistraDataSource.h"
#include "VistraInterpolator.h"
#include "VistraLegend.h"
#include "VistraObject.h"
#include "VistraScaleLegend.h"

namespace vistra {

namespace detail {
void retainCore(NObject* object)
{
    if (object)
        object->retain();
}
// Gives back one reference. Null is ignored here as in retainCore, so the two calls stay balanced
// for an empty reference as well.
void releaseCore(NObject* object)
{
    if (object)
        object->release();
}
} // namespace detail

// ---------------------------------------------------------------- object base

VistraObject::VistraObject() = default;
// For objects that know their chart from the start, such as the coordinate systems. Those made by
// the user begin with the default constructor and get their chart later through setChart.
VistraObject::VistraObject(const std::shared_ptr<Vistra>& chart) : m_chart(chart) {}
VistraObject::~VistraObject() = default;
// Null is a valid argument and takes the object off its chart. The coordinate systems pass it when
// a plane or crosshair is removed, and the time axis when its tooltip is replaced.
void VistraObject::setChart(const std::shared_ptr<Vistra>& chart) { m_chart = chart; }

// ---------------------------------------------------------------- protocols: no answer by default

VistraSeriesDataSource::~VistraSeriesDataSource() = default;
// An empty optional means that the source has no answer, which is not the same as answering with
// an empty image. A source overrides only the questions it wants to answer.
std::optional<Image> VistraSeriesDataSource::seriesDataSourceImageForSeries(VistraSeries&) { return std::nullopt; }
std::optional<Image> VistraSeriesDataSource::seriesDataSourceDisabledImageForSeries(VistraSeries&)
{
    return std::nullopt;
}
// No extra points is told apart from a list that is present but empty.
std::optional<VistraPointList> VistraSeriesDataSource::seriesDataSourceExtraPointsForSeries(VistraSeries&)
{
    return std::nullopt;
}

VistraValueAxisDataSource::~VistraValueAxisDataSource() = default;
std::optional<std::string> VistraValueAxisDataSource::valueAxisDataSourceNameForAxis(VistraValueAxis&)
{
    return std::nullopt;
}
// Since the answer is optional, 0 remains usable as a real minimum: an override returning 0 has
// answered, while this default has not.
std::optional<double> VistraValueAxisDataSource::valueAxisDataSourceMinForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<double> VistraValueAxisDataSource::valueAxisDataSourceMaxForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<double> VistraValueAxisDataSource::valueAxisDataSourceStepForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
// An override may return an empty vector, which is an answer with no ticks in it. This default
// returns no vector at all.
std::optional<std::vector<std::string>>
VistraValueAxisDataSource::valueAxisDataSourceTicksForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<std::vector<std::string>>
VistraValueAxisDataSource::valueAxisDataSourceExtraTicksForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<double> VistraValueAxisDataSource::valueAxisDataSourceLengthForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
// The number comes first and the axis second. With no text returned here, the formatting is left
// to the caller.
std::optional<std::string> VistraValueAxisDataSource::valueAxisDataSourceDoubleToStringForValueAxis(double,
                                                                                                    VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<Date> VistraValueAxisDataSource::valueAxisDataSourceMinDateForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<Date> VistraValueAxisDataSource::valueAxisDataSourceMaxDateForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
std::optional<double> VistraValueAxisDataSource::valueAxisDataSourceDateStepForValueAxis(VistraValueAxis&)
{
    return std::nullopt;
}
// Takes the date and the interval together, so that an override can choose its format by the
// interval. An empty result again means no text from the source.
std::optional<std::string>
VistraValueAxisDataSource::valueAxisDataSourceDateTickIntervalToStringForAxis(const Date&, double, VistraValueAxis&)
{
    return std::nullopt;
}

VistraSizeAxisDataSource::~VistraSizeAxisDataSource() = default;
std::optional<double> VistraSizeAxisDataSource::sizeAxisDataSourceMinForSizeAxis(VistraSizeAxis&)
{
    return std::nullopt;
}
std::optional<double> VistraSizeAxisDataSource::sizeAxisDataSourceMaxForSizeAxis(VistraSizeAxis&)
{
    return std::nullopt;
}

VistraTimeAxisDataSource::~VistraTimeAxisDataSource() = default;

VistraDelegate::~VistraDelegate() = default;
// The delegate's calls are notices that return nothing, so an empty body is enough as a default
// and a delegate overrides only those it wants to hear.
void VistraDelegate::chartDelegatePointOfChartSelected(Vistra&, const std::shared_ptr<VistraPoint>&) {}
void VistraDelegate::chartDelegatePointOfChartHoveredPhase(Vistra&, const std::shared_ptr<VistraPoint>&, uint64_t) {}
void VistraDelegate::chartDelegateTimeIndexOfChartChangedTo(Vistra&, double) {}
void VistraDelegate::chartDelegateChartObjectDidEndAnimating(Vistra&, const AnimatedObject&, uint64_t) {}
void VistraDelegate::chartDelegateChartDidChangeZoomEventPhase(Vistra&, uint64_t) {}
void VistraDelegate::chartDelegateChartDidMove(Vistra&) {}
void VistraDelegate::chartDelegateChartRangeChanged(Vistra&) {}
void VistraDelegate::chartDelegateChartColorThemeChanged(Vistra&) {}

VistraLegendDelegate::~VistraLegendDelegate() = default;
void VistraLegendDelegate::legendDelegateSeriesClickedInLegend(const std::shared_ptr<VistraSeries>&, VistraLegend&) {}

VistraScaleLegendDelegate::~VistraScaleLegendDelegate() = default;
// Either end of the range can be absent, so an override must check both optionals before reading
// them.
std::optional<std::string>
VistraScaleLegendDelegate::scaleLegendDelegateStringRepresentationOfRangeFromToForScaleLegend(std::optional<double>,
                                                                                              std::optional<double>,
                                                                                              VistraScaleLegend&)
{
    return std::nullopt;
}

// ---------------------------------------------------------------- interpolators

VistraInterpolator::~VistraInterpolator() = default;

std::shared_ptr<VistraLinearInterpolator> VistraLinearInterpolator::create()
{
    return std::make_shared<VistraLinearInterpolator>();
}

// The object is made with its default control point and then given the caller's. The value is
// stored as it comes, without a range check.
std::shared_ptr<VistraBezierInterpolator> VistraBezierInterpolator::create(float controlPoint)
{
    std::shared_ptr<VistraBezierInterpolator> interpolator = std::make_shared<VistraBezierInterpolator>();
    interpolator->controlPoint = controlPoint;
    return interpolator;
}

// Passes the three values on in the same order. Left and right are both int64_t, so swapping them
// would still compile.
std::shared_ptr<VistraInterpolationRange> VistraInterpolationRange::create(int64_t left, int64_t right, double t)
{
    return std::make_shared<VistraInterpolationRange>(left, right, t);
}

} // namespace vistra
