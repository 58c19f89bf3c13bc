#include "GrafonValueAxis.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "Grafon.h"
#include "NDate.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NWLabel.h"

N_DEFINE_CLASSNAME(GrafonValueAxis);
N_DEFINE_CLASSNAME(GrafonValueAxisAtomicCache);

namespace {

constexpr int kAtomicCachePropKey = 1;
// Counts never exceed this: a step that is tiny against the range would
// otherwise ask for more ticks than any integer holds.
constexpr double kCountLimit = 9007199254740992.0; // 2^53
// Divisors at or below this are treated as absent.
constexpr double kSmallestDivisor = 1e-6;
// A linear span below this is stepped as one value: its steps and their
// tenths would not be ordinary doubles.
constexpr double kSmallestSpan = 1e-290;

// The largest magnitude an axis bound may have, as a data value: the
// drawers place values in single precision, and the span between two
// bounds stays a finite double.
constexpr double kLargestBound = 3.4028234663852886e38;

// A bound beyond the largest is taken as the largest, said once.
double spannable(double bound)
{
    if (std::fabs(bound) <= kLargestBound)
        return bound;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        NLogImpl("Vistrane Warning: an axis bound beyond +-3.4e38 is taken as +-3.4e38.");
    return std::copysign(kLargestBound, bound);
}

int64_t saturatedCount(double quotient)
{
    if (!(quotient >= 0))
        return 0;
    return int64_t(std::min(quotient, kCountLimit));
}

constexpr double kMinute = 60;
constexpr double kDay = 86400;
// The shortest month and a year short of a leap day's slack: intervals
// from a month's spacing of dates up to just under a year are months.
constexpr double kShortestMonth = 27.5 * kDay;
constexpr double kShortestYear = 360 * kDay;
// Seconds since 1970 beyond which no calendar date is worked out here
// (about 285 million years).
constexpr double kLargestCalendarSeconds = 9e15;
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct UTCComponents {
    int64_t year;
    int32_t month; // 1 to 12
    int32_t day;   // 1 to 31
    int32_t hour, minute, second;
};

// The UTC calendar (proleptic Gregorian, year 0 before year 1) of a time
// in whole seconds since 1970, for any year a 64-bit count holds.
UTCComponents utcComponents(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Days since 1970 to a civil date, by eras of 400 years from 0000-03-01.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    UTCComponents c{};
    c.day = int32_t(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    c.month = int32_t(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    c.year = yearOfEra + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = int32_t(rest / 3600);
    c.minute = int32_t(rest / 60 % 60);
    c.second = int32_t(rest % 60);
    return c;
}

// A date label that names what changes from one tick to the next at the
// interval between ticks (UTC): the time for ticks within a day, day and
// month for days and weeks, month and year for months, the year for years.
// Null when the interval says nothing (a single tick) or the date lies
// beyond the calendar worked out here: the caller then writes the full
// date.
NSmartPtr<NString> dateTextForInterval(double value, double interval)
{
    if (!(interval > 0) || !std::isfinite(interval) || !(std::fabs(value) < kLargestCalendarSeconds))
        return nullptr;
    const UTCComponents c = utcComponents(int64_t(std::floor(value)));
    char text[64];
    if (interval < kMinute)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    else if (interval < kDay)
        std::snprintf(text, sizeof text, "%02d:%02d", c.hour, c.minute);
    else if (interval < kShortestMonth)
        std::snprintf(text, sizeof text, "%d %s", c.day, kMonthNames[c.month - 1]);
    else if (interval < kShortestYear)
        std::snprintf(text, sizeof text, "%s %lld", kMonthNames[c.month - 1], static_cast<long long>(c.year));
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(c.year));
    return NString::stringWithUTF8String(text);
}

} // namespace

NSmartPtr<GrafonValueAxisAtomicCache> GrafonValueAxisAtomicCache::atomicCache(
    double offset, double stepLength, double length, bool hasTicks, double min, double max, double step, bool isFlipped,
    bool isLogarithmic, double logarithmBase, int64_t tickCount, double zoomScale, double zoomShift, double dataMin)
{
    NSmartPtr<GrafonValueAxisAtomicCache> cache = NNew<GrafonValueAxisAtomicCache>();
    cache->offset = offset;
    cache->stepLength = stepLength;
    cache->length = length;
    cache->hasTicks = hasTicks;
    cache->min = min;
    cache->max = max;
    cache->step = step;
    cache->isFlipped = isFlipped;
    cache->isLogarithmic = isLogarithmic;
    cache->logarithmBase = logarithmBase;
    cache->tickCount = tickCount;
    cache->zoomScale = zoomScale;
    cache->zoomShift = zoomShift;
    cache->dataMin = dataMin;
    return cache;
}

NSmartPtr<GrafonValueAxis> GrafonValueAxis::valueAxis(Grafon* chart, GrafonValueAxisKind kind)
{
    NSmartPtr<GrafonValueAxis> axis = NNew<GrafonValueAxis>();
    axis->setChart(chart);
    axis->setKind(kind);
    axis->setFont(NFont::systemFontOfSize(16));
    return axis;
}

void GrafonValueAxis::setChart(Grafon* chart)
{
    GrafonAxis::setChart(chart);
    m_majorTicks = GrafonAxisTick::axisTick(chart);
    m_minorTicks = GrafonAxisTick::axisTick(chart);
    m_tinyTicks = GrafonAxisTick::axisTick(chart);
    m_caption = NNew<NWLabel>();
    m_caption->setChartSettingsDelegate(chart);
}

void GrafonValueAxis::setKind(GrafonValueAxisKind kind)
{
    m_kind = kind;
    if (kind < 0 || kind > 5)
        return;
    // Primary axes sit at the minimum of the other primary axes, secondary
    // ones at the maximum of the other secondary axes.
    const bool secondary = kind % 2 == 1;
    const GrafonAxisPositionCoordValue end = secondary ? 2 : 1;
    NSmartPtr<GrafonAxisPositionCoord>* positions[3] = {&m_positionX, &m_positionY, &m_positionZ};
    for (int32_t along = 0; along < 3; ++along) {
        if (along == kind / 2)
            continue;
        *positions[along] = GrafonAxisPositionCoord::axisPositionCoord(along * 2 + (secondary ? 1 : 0), end);
    }
}

double GrafonValueAxis::calcLog(double value, double base)
{
    if (value <= 0) {
        NLogImpl("Vistrane warning: inappropriate value for logarithmic axis %f is resolved to 0. The chart may be "
                 "wrong.",
                 value);
        return 0;
    }
    if (base <= 0) {
        NLogImpl("Vistrane error: inappropriate logarithm base for logarithmic axis %f.", base);
        return 0;
    }
    return std::log(value) / std::log(base);
}

int64_t GrafonValueAxis::tickCountWithOffset(int64_t count, bool hasOffset)
{
    return std::max<int64_t>(1, count - (hasOffset ? 0 : 1));
}

bool GrafonValueAxis::usesCategoryFormula() const { return m_ticks || valueSpan() == 0; }

double GrafonValueAxis::valueSpan() const { return m_max - m_min + (m_hasOffset ? m_step : 0); }

double GrafonValueAxis::resolveDistance(double value) const
{
    if (usesCategoryFormula())
        return (value + (m_hasOffset ? 0.5 : 0)) * m_length / double(tickCountWithOffset(m_tickCount, m_hasOffset));
    return (value - m_min + (m_hasOffset ? 0.5 * m_step : 0)) * m_length / valueSpan();
}

double GrafonValueAxis::inverseResolveDistance(double distance) const
{
    if (usesCategoryFormula())
        return distance * double(tickCountWithOffset(m_tickCount, m_hasOffset)) / m_length - (m_hasOffset ? 0.5 : 0);
    return m_min + distance * valueSpan() / m_length - (m_hasOffset ? 0.5 * m_step : 0);
}

double GrafonValueAxis::resolveCoordinate(double value) const
{
    if (m_isLogarithmic)
        value = calcLog(value, m_logarithmBase);
    double d = resolveDistance(value);
    return m_isFlipped ? m_length - d : d;
}

double GrafonValueAxis::inverseResolveCoordinate(double position) const
{
    if (m_isFlipped)
        position = m_length - position;
    double value = inverseResolveDistance(position);
    return m_isLogarithmic ? std::pow(m_logarithmBase, value) : value;
}

double GrafonValueAxis::resolveLength(double span) const
{
    if (usesCategoryFormula())
        return span * m_length / double(tickCountWithOffset(m_tickCount, m_hasOffset));
    return span * m_length / valueSpan();
}

double GrafonValueAxis::resolveStep() const { return m_length / double(tickCountWithOffset(m_tickCount, m_hasOffset)); }

double GrafonValueAxis::resolveCellStep() const
{
    return m_length / double(tickCountWithOffset(m_controlCellCount, m_hasOffset));
}

int64_t GrafonValueAxis::resolveCell(double value) const
{
    if (!(m_cellStep > 0))
        return 0;
    return int64_t(std::round((value - m_cellMin) / m_cellStep));
}

double GrafonValueAxis::resolveZero() const
{
    double zero = m_min;
    if (!(m_min > 0) && m_referenceValueInZero)
        zero = m_max > 0 ? 0 : m_max;
    return resolveCoordinate(zero);
}

namespace {

// The render side's choice of formula, the same as usesCategoryFormula on
// the fields the snapshot was made from: a degenerate axis has min == max
// and either no step or no offset.
bool cacheUsesCategoryFormula(const GrafonValueAxisAtomicCache& c)
{
    return c.hasTicks || (c.max == c.min && (c.step == 0 || c.offset == 0)) || c.max - c.min + 2 * c.offset == 0;
}

} // namespace

double GrafonValueAxis::resolveCoordinateNonatomic(double value) const
{
    const GrafonValueAxisAtomicCache* c = m_atomicCache.get();
    if (!c)
        return 0;
    if (c->isLogarithmic)
        value = calcLog(value, c->logarithmBase);
    double d;
    if (cacheUsesCategoryFormula(*c))
        d = (value + c->offset) * c->stepLength;
    else
        d = (value - c->min + c->offset) * c->length / (2 * c->offset + c->max - c->min);
    return c->isFlipped ? c->length - d : d;
}

double GrafonValueAxis::inverseResolveCoordinateNonatomic(double position) const
{
    const GrafonValueAxisAtomicCache* c = m_atomicCache.get();
    if (!c)
        return 0;
    if (c->isFlipped)
        position = c->length - position;
    double value;
    if (cacheUsesCategoryFormula(*c)) {
        bool hasOffset = c->offset != 0;
        value = position * double(tickCountWithOffset(c->tickCount, hasOffset)) / c->length - (hasOffset ? 0.5 : 0);
    } else {
        value = c->min + position * (2 * c->offset + c->max - c->min) / c->length - c->offset;
    }
    return c->isLogarithmic ? std::pow(c->logarithmBase, value) : value;
}

double GrafonValueAxis::resolveStepNonatomic() const { return m_atomicCache ? m_atomicCache->stepLength : 0; }

bool GrafonValueAxis::setValueForProp(NObject* value, int key)
{
    if (key == kAtomicCachePropKey)
        m_atomicCache = NQueryClass<GrafonValueAxisAtomicCache>(value);
    return true;
}

void GrafonValueAxis::updateAtomicCache()
{
    // The category formula's half cell stands for the offset of category
    // and degenerate axes alike, so the render side places them the same.
    double offset = 0;
    if (m_hasOffset)
        offset = usesCategoryFormula() ? 0.5 : 0.5 * m_step;
    double stepLength = m_length / double(tickCountWithOffset(m_tickCount, m_hasOffset));
    NSmartPtr<GrafonValueAxisAtomicCache> cache = GrafonValueAxisAtomicCache::atomicCache(
        offset, stepLength, m_length, m_ticks != nullptr, m_min, m_max, m_step, m_isFlipped, m_isLogarithmic,
        m_logarithmBase, m_tickCount, m_zoomScale, m_zoomShift, m_dataMin);
    NGLRenderManager* manager = renderManager();
    if (manager)
        manager->addToTransaction(this, cache, kAtomicCachePropKey);
    else
        m_atomicCache = cache; // no render side: the snapshot is current at once
}

void GrafonValueAxis::updateTickCount()
{
    if (m_ticks) {
        m_tickCount = int64_t(m_ticks->count());
    } else if (m_step == 0 || (m_min == 0 && m_max == 0)) {
        m_tickCount = 1;
    } else {
        double intervals = std::fabs((m_max - m_min) / m_step);
        if (m_kind == 6)
            m_tickCount = saturatedCount(std::ceil(intervals));
        else
            m_tickCount = saturatedCount(std::round(intervals)) + 1;
    }
    if (m_cellStep > kSmallestDivisor)
        m_cellCount = saturatedCount((m_cellMax - m_cellMin) / m_cellStep) + 1;
    else
        m_cellCount = 1;
    if (m_controlValuesCellStep > kSmallestDivisor) {
        // The finer of the two spacings; a step too small to divide by leaves the control spacing alone.
        double spacing =
            m_step > kSmallestDivisor ? std::min(m_controlValuesCellStep, m_step) : m_controlValuesCellStep;
        double span = std::max(m_max, m_cellMax) - std::min(m_min, m_cellMin);
        m_controlCellCount = saturatedCount(span / spacing) + 1;
    } else {
        m_controlCellCount = m_tickCount;
    }
}

NSmartPtr<NNumber> GrafonValueAxis::minFromDataSource()
{
    if (m_hasDates) {
        NSmartPtr<NDate> date = m_dataSource ? m_dataSource->valueAxisDataSourceMinDateForValueAxis(this) : m_minDate;
        return date ? NNumber::numberWithDouble(date->diffTimeIntervalSince1970()) : nullptr;
    }
    return m_dataSource ? m_dataSource->valueAxisDataSourceMinForValueAxis(this) : m_minNumber;
}

NSmartPtr<NNumber> GrafonValueAxis::maxFromDataSource()
{
    if (m_hasDates) {
        NSmartPtr<NDate> date = m_dataSource ? m_dataSource->valueAxisDataSourceMaxDateForValueAxis(this) : m_maxDate;
        return date ? NNumber::numberWithDouble(date->diffTimeIntervalSince1970()) : nullptr;
    }
    return m_dataSource ? m_dataSource->valueAxisDataSourceMaxForValueAxis(this) : m_maxNumber;
}

NSmartPtr<NNumber> GrafonValueAxis::stepFromDataSource()
{
    if (m_hasDates)
        return m_dataSource ? m_dataSource->valueAxisDataSourceDateStepForValueAxis(this) : m_dateStepNumber;
    return m_dataSource ? m_dataSource->valueAxisDataSourceStepForValueAxis(this) : m_stepNumber;
}

NSmartPtr<NArray> GrafonValueAxis::ticksFromDataSource()
{
    return m_dataSource ? m_dataSource->valueAxisDataSourceTicksForValueAxis(this) : m_ticks;
}

NSmartPtr<NArray> GrafonValueAxis::extendedTicksFromDataSource()
{
    return m_dataSource ? m_dataSource->valueAxisDataSourceExtraTicksForValueAxis(this) : nullptr;
}

bool GrafonValueAxis::updateData(NNumber* minimum, NNumber* maximum, bool percent)
{
    const double oldMin = m_min;
    const double oldMax = m_max;
    const double oldStep = m_step;
    NSmartPtr<NArray> oldTicks = m_ticks;

    GrafonDataProcessor* processor = m_chart ? m_chart->dataProcessor() : nullptr;
    m_ticks = processor ? processor->ticksForValueAxis(m_kind) : nullptr;
    m_cellMin = processor ? processor->cellMinForValueAxis(m_kind) : 0;
    m_cellMax = processor ? processor->cellMaxForValueAxis(m_kind) : 0;
    m_cellStep = processor ? processor->cellStepForValueAxis(m_kind) : 0;
    m_controlValuesCellStep = processor ? processor->controlValuesCellStepForValueAxis(m_kind) : 0;
    m_ticksOffset = 0;
    NSmartPtr<NNumber> fixedStep = processor ? processor->stepForValueAxis(m_kind) : nullptr;

    bool hasData;
    if (m_ticks) {
        m_min = 0;
        m_max = double(m_ticks->count()) - 1;
        m_step = 1;
        m_tickTotal = int64_t(m_ticks->count());
        hasData = true;
    } else {
        double lo = minimum ? minimum->doubleValue() : 0;
        double hi = maximum ? maximum->doubleValue() : 0;
        if (m_isLogarithmic) {
            if (minimum)
                lo = calcLog(lo, m_logarithmBase);
            if (maximum)
                hi = calcLog(hi, m_logarithmBase);
        }
        lo = spannable(lo);
        hi = spannable(hi);
        m_tickTotal = 0;
        hasData = (minimum && maximum) || (processor && processor->valueAxisHasData(m_kind));
        if (fixedStep) {
            // A step the data source fixed: the range stays exactly as given.
            m_min = lo;
            m_max = hi;
            m_step = fixedStep->doubleValue();
        } else if (!hasData) {
            m_min = lo;
            m_max = hi;
            m_step = 0;
        } else if (m_hasDates) {
            m_min = lo;
            m_max = hi;
            calcBeautifulDateMinMaxStep(lo, hi);
        } else if (percent) {
            calcPercentMinMaxStep(lo, hi);
        } else {
            calcBeautifulMinMaxStep(lo, hi);
        }
    }
    m_hasData = hasData;
    setDisplayAllowed(hasData);
    m_isPercent = percent;
    if (m_dataSource) {
        // The caption shows the source's name, and nothing once it gives none.
        if (m_caption)
            m_caption->setText(m_dataSource->valueAxisDataSourceNameForValueAxis(this));
        NSmartPtr<NNumber> length = m_dataSource->valueAxisDataSourceLengthForValueAxis(this);
        m_length = length ? length->doubleValue() : 1;
    }
    m_dataMin = m_min;
    m_dataMax = m_max;
    updateTickCount();
    updateAtomicCache();

    if (m_min != oldMin || m_max != oldMax || m_step != oldStep)
        return true;
    if ((m_ticks != nullptr) != (oldTicks != nullptr))
        return true;
    return m_ticks && oldTicks && !m_ticks->isEqual(oldTicks);
}

bool GrafonValueAxis::extendData(NNumber* minimum, NNumber* maximum, double& shiftMin, double& shiftMax)
{
    GrafonDataProcessor* processor = m_chart ? m_chart->dataProcessor() : nullptr;
    NSmartPtr<NArray> newTicks = processor ? processor->ticksForValueAxis(m_kind) : nullptr;
    if (newTicks) {
        const uint64_t history = uint64_t(std::max<int64_t>(0, m_chart->pointsHistoryLength()));
        m_tickTotal += int64_t(newTicks->count());
        if (m_tickTotal == m_tickCount)
            return false;
        const double limit = double(history);
        const double total = double(m_tickTotal);
        const double n = double(std::max<int64_t>(1, m_tickCount));
        shiftMin = total > limit ? (limit - total) / n : 0;
        shiftMax = (total - n) / n;
        extendTicks(newTicks, history);
        return true;
    }
    double newMin = minimum ? minimum->doubleValue() : m_min;
    double newMax = maximum ? maximum->doubleValue() : m_max;
    if (newMin == m_min && newMax == m_max)
        return false;
    double range = m_max - m_min + (m_hasOffset ? m_step : 0);
    shiftMin = (m_min - newMin) / range;
    shiftMax = (newMax - m_max) / range;
    return true;
}

void GrafonValueAxis::extendTicks(NArray* newTicks, unsigned long long limit)
{
    if (!newTicks)
        return;
    NSmartPtr<NMutableArray> ticks = NQueryClass<NMutableArray>(m_ticks.get());
    if (!ticks)
        ticks = m_ticks ? NMutableArray::mutableArrayWithArray(m_ticks) : NMutableArray::mutableArray();
    const uint64_t existing = ticks->count();
    const uint64_t added = newTicks->count();
    uint64_t first = 0;
    if (existing + added > limit) {
        const uint64_t dropped = existing + added - limit;
        m_ticksOffset += int64_t(dropped);
        if (dropped <= existing) {
            ticks->removeObjectsInRange(NRange{0, dropped});
        } else {
            ticks->removeObjectsInRange(NRange{0, existing});
            first = added - limit;
        }
    }
    for (uint64_t i = first; i < added; ++i)
        ticks->addObject(newTicks->objectAtIndexNR(i));
    m_ticks = ticks;
}

void GrafonValueAxis::beautifyMinMax(double lo, double hi, double& newMin, double& newMax, int& count) const
{
    if (m_isLogarithmic)
        beautifyMinMaxLogarythmic(lo, hi, newMin, newMax, count);
    else
        beautifyMinMaxLinear(lo, hi, newMin, newMax, count);
}

void GrafonValueAxis::beautifyMinMaxLinear(double lo, double hi, double& newMin, double& newMax, int& count) const
{
    // A span too small for its steps and their tenths to be ordinary
    // numbers (denormal ranges, -0 beside a denormal) is taken as one
    // value: the middle, or 0 when that is as small.
    if (hi - lo < kSmallestSpan) {
        const double middle = lo / 2 + hi / 2;
        lo = hi = std::fabs(middle) < kSmallestSpan ? 0 : middle;
    }
    // A span too wide for a double is stepped at half the size and put
    // back: every step and bound stays a finite number.
    if (!std::isfinite(hi - lo)) {
        beautifyMinMaxLinear(lo / 2, hi / 2, newMin, newMax, count);
        const double largest = std::numeric_limits<double>::max() / 2;
        newMin = std::max(newMin * 2, -largest);
        newMax = std::min(newMax * 2, largest);
        return;
    }
    if (lo == hi) {
        if (lo == 0) {
            lo = -1;
            hi = 1;
        }
        const double widening = 0.25 * std::pow(10.0, std::log10(std::fabs(lo)));
        hi += widening;
        if (!(lo >= 0 && lo - widening < 0))
            lo -= widening;
    }
    if (m_alwaysShowZero) {
        if (lo > 0 && hi > 0)
            lo = 0;
        else if (lo < 0 && hi < 0)
            hi = 0;
    }
    static const double kFactors[10] = {0.2, 0.5, 0.5, 1, 1, 1, 2, 2, 2, 2};
    const double range = hi - lo;
    const double power = std::pow(10.0, std::round(std::log10(range)));
    const double index = std::ceil(range / power) - 1;
    const double step = power * (index >= 0 && index <= 9 ? kFactors[int(index)] : 2);

    double bottom = std::floor(lo / step) * step;
    if (lo <= bottom)
        bottom -= step;
    double top = std::round((hi - bottom) / step) * step + bottom;
    if (hi > top || (!m_hasOffset && hi == top))
        top += step;
    int intervals = int((top - bottom) / step);
    if (lo >= 0 && bottom < 0) {
        bottom = 0;
        intervals -= 1;
    }
    if (!m_hasOffset) {
        const double interval = (top - bottom) / intervals;
        if (std::fabs(interval) / 5 > std::fabs(hi - top)) {
            top += step;
            intervals += 1;
        }
    }
    if (m_shouldBeautifyMinAndMax) {
        newMin = bottom;
        newMax = top;
    } else {
        newMin = lo;
        newMax = hi;
    }
    count = intervals;
}

void GrafonValueAxis::beautifyMinMaxLogarythmic(double lo, double hi, double& newMin, double& newMax, int& count) const
{
    newMin = std::floor(lo);
    newMax = std::ceil(hi);
    const int exponents = int(newMax - newMin);
    count = exponents;
    if (exponents > 9) {
        for (int divisor = 10; divisor >= 1; --divisor) {
            if (exponents % divisor == 0) {
                count = divisor;
                break;
            }
        }
    }
}

void GrafonValueAxis::calcBeautifulMinMaxStep(double lo, double hi)
{
    double newMin = 0;
    double newMax = 0;
    int count = 0;
    int intervals;
    if (m_kind == 6) {
        // The circle closes one cell after the last value.
        beautifyMinMax(lo, hi + m_cellStep, newMin, newMax, count);
        intervals = count + 1;
    } else {
        beautifyMinMax(lo, hi, newMin, newMax, count);
        intervals = count;
    }
    m_min = newMin;
    m_max = newMax;
    const double span = newMax - newMin;
    if (intervals == 0)
        m_step = 0;
    else
        m_step = std::isfinite(span) ? span / intervals : newMax / intervals - newMin / intervals;
    updateTickCount();
}

void GrafonValueAxis::calcPercentMinMaxStep(double lo, double hi)
{
    m_min = std::max(-100.0, std::floor(lo / 10) * 10);
    m_max = std::min(100.0, std::ceil(hi / 10) * 10);
    m_step = 10;
    updateTickCount();
}

void GrafonValueAxis::calcBeautifulDateMinMaxStep(double, double)
{
    m_step = m_controlValuesCellStep;
    if (m_controlValuesCellStep < 1e-5) {
        m_min = m_max;
        m_controlValuesCellStep = m_max;
        m_step = m_max;
    }
    updateTickCount();
}

NSmartPtr<NString> GrafonValueAxis::doubleToString(double value) { return doubleToString(value, m_step); }

NSmartPtr<NString> GrafonValueAxis::doubleToString(double value, double interval)
{
    if (m_hasDates) {
        NSmartPtr<NDate> date = NDate::dateWithTimeIntervalSince1970(value);
        NSmartPtr<NString> text =
            m_dataSource ? m_dataSource->valueAxisDataSourceDateToStringForAxis(this, date, interval) : nullptr;
        if (text)
            return text;
        if (NSmartPtr<NString> dated = dateTextForInterval(value, interval))
            return dated;
        return date->rfcString();
    }
    if (value == 0)
        value = 0; // -0 prints without a sign
    NSmartPtr<NString> text =
        m_dataSource ? m_dataSource->valueAxisDataSourceDoubleToStringForAxis(this, value) : nullptr;
    if (!text) {
        // "%.2f" in the C locale: a decimal point whatever the process
        // locale, and no sign on a value that rounds to zero.
        char buffer[400];
        std::to_chars_result end =
            std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, 2);
        *end.ptr = 0;
        const char* digits = buffer;
        if (std::string_view(buffer) == "-0.00")
            digits = buffer + 1;
        text = NString::stringWithUTF8String(digits);
    }
    if (m_isPercent)
        return NString::stringWithUTF8String((std::string(text->UTF8String()) + "%").c_str());
    return text;
}
