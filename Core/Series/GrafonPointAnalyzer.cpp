/*
 * Fits a trend line to an array of points, or picks out the points that lie far from a moving
 * mean. In both detectors a state index of zero or more analyzes that state, and a negative one
 * runs over the states counted on the first point. The trend detector goes from sums to a line to
 * two copied end states, and gives up with an empty array if a step fails. The peak detector
 * gathers the value range first, unless its threshold is absolute, then scans state by state. That
 * range lives in members, so findExtremums has to run before a relative scanPoints.
 */
#include "GrafonPointAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "GrafonPoint.h"
#include "NArray.h"
#include "NDebug.h"
#include "NMutableArray.h"
#include "NNull.h"

N_DEFINE_CLASSNAME(GrafonPointAnalyzer);
N_DEFINE_CLASSNAME(GrafonOLSTrendDetector);
N_DEFINE_CLASSNAME(GrafonPeakDetector);

namespace {

// The number of states of a point: its states array's count, else 1.
uint64_t stateCountOf(GrafonPoint* point)
{
    // A repeated state ends the count just as null does: answers A, B, B give 2, and a point
    // without any state still gives 1.
    uint64_t count = 0;
    while (point->state(count) && (count == 0 || point->state(count) != point->state(count - 1)))
        ++count;
    return std::max<uint64_t>(count, 1);
}

} // namespace

// A negative index reads state 0. A null point reads as 0, so the peak scan treats such an element
// as a zero value, while calcTrend skips it.
double GrafonPointAnalyzer::getValue(GrafonPoint* point, int64_t stateIndex, GrafonValues key)
{
    if (!point)
        return 0;
    return GrafonPointState_valueForKey(point->state(static_cast<uint64_t>(std::max<int64_t>(stateIndex, 0))), key);
}

NSmartPtr<GrafonOLSTrendDetector> GrafonOLSTrendDetector::olsTrendDetector() { return NNew<GrafonOLSTrendDetector>(); }

// Least squares from running sums. Points (0,1), (1,3), (2,5) give n 3, sumS 3, sumV 9, sumSV 13,
// sumSS 5, so the denominator is 6, the slope (39 - 27) / 6 = 2 and the intercept (9 - 6) / 3 = 1.
// On false the outputs are left untouched.
bool GrafonOLSTrendDetector::calcTrend(double* slope, double* intercept, NArray* points, int64_t stateIndex)
{
    double n = 0, sumS = 0, sumV = 0, sumSV = 0, sumSS = 0;
    for (uint64_t i = 0; i < points->count(); ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i));
        if (!point)
            continue;
        double s = getValue(point, stateIndex, m_stepDimension), v = getValue(point, stateIndex, m_valueDimension);
        n += 1;
        sumS += s;
        sumV += v;
        sumSV += s * v;
        sumSS += s * s;
    }
    // Zero when the steps are equal, as with a single point. The tolerance below scales with n *
    // sumSS because large steps leave a larger rounding residue, and its negated form also rejects
    // NaN.
    double denominator = n * sumSS - sumS * sumS;
    // Steps without spread: no line fits.
    if (n == 0 || !(std::fabs(denominator) > 1e-12 * std::max(1.0, n * sumSS)))
        return false;
    *slope = (n * sumSV - sumS * sumV) / denominator;
    *intercept = (sumV - *slope * sumS) / n;
    return true;
}

NSmartPtr<GrafonPointState> GrafonOLSTrendDetector::pointState(double slope, double intercept, GrafonPointState* state)
{
    if (!state)
        return nullptr;
    // The copy keeps the state's other values, the step among them; its value alone is moved onto
    // the line.
    NSmartPtr<GrafonPointState> copy = GrafonPointState_copy(state);
    GrafonPointState_setValueForKey(copy, slope * GrafonPointState_valueForKey(state, m_stepDimension) + intercept,
                                    m_valueDimension);
    return copy;
}

NSmartPtr<NMutableArray> GrafonOLSTrendDetector::analyzePoints(NArray* points, int64_t stateIndex)
{
    NSmartPtr<NMutableArray> result = NMutableArray::mutableArray();
    if (!points || points->count() == 0)
        return result;
    // The ends are the first and last elements in array order, not those with the smallest and
    // largest step.
    GrafonPoint* first = NQueryClass<GrafonPoint>(points->objectAtIndexNR(0));
    GrafonPoint* last = NQueryClass<GrafonPoint>(points->objectAtIndexNR(points->count() - 1));
    if (!first || !last)
        return result;
    uint64_t from = 0, to = 0;
    if (stateIndex >= 0) {
        from = to = static_cast<uint64_t>(stateIndex);
    } else {
        to = stateCountOf(first) - 1;
    }
    NSmartPtr<NMutableArray> firstStates = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> lastStates = NMutableArray::mutableArray();
    // Padding keeps each fitted state at the index it was asked for: state index 2 gives null,
    // null, fitted state.
    for (uint64_t t = 0; t < from; ++t) {
        firstStates->addObject(NNull::null());
        lastStates->addObject(NNull::null());
    }
    for (uint64_t t = from; t <= to; ++t) {
        double slope = 0, intercept = 0;
        // Nothing has been added to the result yet, so a failure in a later state also answers an
        // empty array, never half a line.
        if (!calcTrend(&slope, &intercept, points, static_cast<int64_t>(t))) {
            NLogImpl("Vistrane Warning: all points share one step value, the trend line cannot be computed.");
            return result;
        }
        NSmartPtr<GrafonPointState> a = pointState(slope, intercept, first->state(t));
        NSmartPtr<GrafonPointState> b = pointState(slope, intercept, last->state(t));
        if (!a || !b)
            return result;
        firstStates->addObject(a);
        lastStates->addObject(b);
    }
    if (to == 0) {
        result->addObject(GrafonPoint::pointWithState(NQueryClass<GrafonPointState>(firstStates->objectAtIndexNR(0))));
        result->addObject(GrafonPoint::pointWithState(NQueryClass<GrafonPointState>(lastStates->objectAtIndexNR(0))));
    } else {
        result->addObject(GrafonPoint::pointWithStates(firstStates));
        result->addObject(GrafonPoint::pointWithStates(lastStates));
    }
    return result;
}

NSmartPtr<GrafonPeakDetector> GrafonPeakDetector::peakDetector() { return NNew<GrafonPeakDetector>(); }

// Widens the range the members already hold, so successive calls for several states build up one
// common range.
void GrafonPeakDetector::findExtremums(NArray* points, int64_t stateIndex)
{
    for (uint64_t i = 0; i < points->count(); ++i) {
        double v = getValue(NQueryClass<GrafonPoint>(points->objectAtIndexNR(i)), stateIndex, m_valueDimension);
        m_minValue = std::min(m_minValue, v);
        m_maxValue = std::max(m_maxValue, v);
    }
}

void GrafonPeakDetector::scanPoints(NArray* points, int64_t stateIndex, NMutableArray* output)
{
    if (!points || m_windowWidth == 0 || points->count() == 0)
        return;
    uint64_t n = points->count(), w = m_windowWidth;
    double b = m_threshold;
    // A relative threshold is a share of the value range: 0.3 over a range of 0 to 20 asks for a
    // deviation above 6.
    if (!m_absoluteThreshold)
        b *= m_maxValue - m_minValue;
    auto valueAt = [&](uint64_t i) {
        return getValue(NQueryClass<GrafonPoint>(points->objectAtIndexNR(i)), stateIndex, m_valueDimension);
    };
    // The mean of the first window, over as many values as there are.
    uint64_t window = std::min(n, w);
    double sum = 0;
    for (uint64_t i = 0; i < window; ++i)
        sum += valueAt(i);
    for (uint64_t i = 0; i < n; ++i) {
        double g = valueAt(i);
        // With a width of 5, points 0 to 4 are compared with the mean of values 0 to 4, point 5
        // with that same mean, and point 6 with the mean of values 1 to 5.
        double deviation = g - sum / static_cast<double>(window);
        if (m_findMinima && deviation < -b)
            output->addObject(points->objectAtIndexNR(i));
        else if (m_findMaxima && deviation > b)
            output->addObject(points->objectAtIndexNR(i));
        // The window slides after the comparison, so from index w on a point is measured against
        // the w values before it and not against itself. With fewer points than w it never slides.
        if (i >= w)
            sum += g - valueAt(i - w);
    }
}

NSmartPtr<NMutableArray> GrafonPeakDetector::analyzePoints(NArray* points, int64_t stateIndex)
{
    NSmartPtr<NMutableArray> result = NMutableArray::mutableArray();
    if (!points || points->count() == 0)
        return result;
    uint64_t from = 0, to = 0;
    if (stateIndex >= 0) {
        from = to = static_cast<uint64_t>(stateIndex);
    } else if (GrafonPoint* first = NQueryClass<GrafonPoint>(points->objectAtIndexNR(0))) {
        to = stateCountOf(first) - 1;
    }
    if (!m_absoluteThreshold) {
        // Clears the range of an earlier call. As both ends start at 0, the range includes zero:
        // values 10 to 12 give 0 to 12.
        m_minValue = m_maxValue = 0;
        for (uint64_t t = from; t <= to; ++t)
            findExtremums(points, static_cast<int64_t>(t));
    }
    // The range is complete before the first scan, so the states share one threshold. A point that
    // stands out in two states is added twice.
    for (uint64_t t = from; t <= to; ++t)
        scanPoints(points, static_cast<int64_t>(t), result);
    return result;
}
