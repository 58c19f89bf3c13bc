/*
 * Maps data values to positions along an axis and back. The coordinate methods take the logarithm
 * first and mirror last, leaving the linear or category formula to the distance methods in
 * between; the inverse undoes these steps in reverse order. Results are computed from the current
 * range, length and tick fields on each call, so those must be set first.
 */
#include "GrafonValueAxis.h"

#include <algorithm>
#include <cmath>

#include "NDebug.h"

N_DEFINE_CLASSNAME(GrafonValueAxis);

namespace {

double logarithmOf(double value, double base)
{
    // The result 0 is also the logarithm of 1, so a value that has none is placed where 1 would
    // be.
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

} // namespace

NSmartPtr<GrafonValueAxis> GrafonValueAxis::valueAxis(Grafon* chart, GrafonValueAxisKind kind)
{
    NSmartPtr<GrafonValueAxis> axis = NNew<GrafonValueAxis>();
    axis->setChart(chart);
    axis->setKind(kind);
    return axis;
}

int64_t GrafonValueAxis::tickCountWithOffset(int64_t count, bool hasOffset)
{
    // Five ticks bound four intervals without the offset, but own five cells with it. The floor of
    // 1 keeps the callers' divisions defined for no ticks or one.
    return std::max<int64_t>(1, count - (hasOffset ? 0 : 1));
}

bool GrafonValueAxis::usesCategoryFormula() const
{
    // With count, step and range all 0, valueSpan would be 0 and the linear formula would divide
    // by it.
    return m_isCategory || (m_tickCount == 0 && m_step == 0 && m_min == 0 && m_max == 0);
}

// With the offset, 0 to 10 at step 2 spans 12, so on a length of 120 the value 0 lands at 10 and
// the value 10 at 110.
double GrafonValueAxis::valueSpan() const { return m_max - m_min + (m_hasOffset ? m_step : 0); }

double GrafonValueAxis::resolveDistance(double value) const
{
    if (usesCategoryFormula())
        return (value + (m_hasOffset ? 0.5 : 0)) * m_length / double(tickCountWithOffset(m_tickCount, m_hasOffset));
    return (value - m_min + (m_hasOffset ? 0.5 * m_step : 0)) * m_length / valueSpan();
}

double GrafonValueAxis::inverseResolveDistance(double distance) const
{
    // The index is left fractional: with four offset cells on a length of 8, distance 4 gives 1.5,
    // the border between cells 1 and 2.
    if (usesCategoryFormula())
        return distance * double(tickCountWithOffset(m_tickCount, m_hasOffset)) / m_length - (m_hasOffset ? 0.5 : 0);
    return m_min + distance * valueSpan() / m_length - (m_hasOffset ? 0.5 * m_step : 0);
}

double GrafonValueAxis::resolveCoordinate(double value) const
{
    if (m_logarithmic)
        value = logarithmOf(value, m_logarithmBase);
    double d = resolveDistance(value);
    return m_flipped ? m_length - d : d;
}

double GrafonValueAxis::inverseResolveCoordinate(double position) const
{
    if (m_flipped)
        position = m_length - position;
    double value = inverseResolveDistance(position);
    return m_logarithmic ? std::pow(m_logarithmBase, value) : value;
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
    // The negated test also sends a NaN step to cell 0.
    if (!(m_cellStep > 0))
        return 0;
    return int64_t(std::round((value - m_cellMin) / m_cellStep));
}

double GrafonValueAxis::resolveZero() const
{
    // A range of 5 to 10 keeps 5, -5 to 10 gives 0, and -10 to -5 gives -5.
    double zero = m_min;
    if (!(m_min > 0) && m_referenceValueInZero)
        zero = m_max > 0 ? 0 : m_max;
    return resolveCoordinate(zero);
}
