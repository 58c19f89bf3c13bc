/*
 * Passes the band's brush, intervals and minimal lengths between the public wrapper and the core
 * range, which stores the numbers. The core knows an interval as two doubles, so reading or
 * writing one first asks the matching X axis whether it has dates and then converts. The axis is
 * asked anew on each call, so one stored interval can come back as values and later as dates.
 * Without a core range the setters pass nothing on, and the interval and length getters answer
 * null or 0.
 */
#include "VistraRange.h"

#include "GrafonRange.h"
#include "NWBrush.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraCartesianSystem.h"
#include "VistraSettingCheck.h"
#include "VistraValueAxis.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"

namespace vistra {

VistraRange::VistraRange(const std::shared_ptr<Vistra>& chart, GrafonRange* range3D) : VistraObject(chart)
{
    assignCore(m_range3D, range3D);
}

VistraRange::~VistraRange() = default;

void VistraRange::setBrush(std::shared_ptr<VistraBrush> brush)
{
    // The core is given m_brush below, since the move leaves the parameter empty.
    m_brush = std::move(brush);
    if (GrafonRange* range = m_range3D.get())
        range->setBrush(BrushAccess::brush3D(m_brush.get()));
}

bool VistraRange::axisHasDates(bool secondary) const
{
    // The local shared pointers keep the chart and its system alive until the axis has answered; a
    // missing link on the way answers false.
    std::shared_ptr<Vistra> owner = chart();
    std::shared_ptr<VistraCartesianSystem> system = owner ? owner->cartesianSystem() : nullptr;
    std::shared_ptr<VistraValueAxis> axis = system ? (secondary ? system->sxAxis() : system->xAxis()) : nullptr;
    return axis && axis->hasDates();
}

std::shared_ptr<VistraValueAxisRange> VistraRange::rangeOf(double from, double to, bool secondary) const
{
    // With from at 86400, an axis with dates gives 2 January 1970, and one without gives the value
    // 86400.
    if (axisHasDates(secondary))
        return VistraValueAxisRange::valueAxisRangeWithDates(Date{from}, Date{to});
    return VistraValueAxisRange::valueAxisRangeWithValues(from, to);
}

namespace {

// The two ends to hand the core: seconds since 1970 on an axis with dates
// (0 for a range made of values), else the values.
void endsOf(const VistraValueAxisRange& range, bool dates, double& from, double& to)
{
    from = dates ? range.fromDate().value_or(Date{}).secondsSince1970 : range.fromValue();
    to = dates ? range.toDate().value_or(Date{}).secondsSince1970 : range.toValue();
}

} // namespace

std::shared_ptr<VistraValueAxisRange> VistraRange::xRange() const
{
    GrafonRange* range = m_range3D.get();
    if (!range)
        return nullptr;
    double from = 0, to = 0;
    range->getXRange(from, to);
    return rangeOf(from, to, false);
}

void VistraRange::setXRange(const std::shared_ptr<VistraValueAxisRange>& range)
{
    GrafonRange* core = m_range3D.get();
    // A null range does not clear the interval; the stored one stays.
    if (!core || !range)
        return;
    double from = 0, to = 0;
    endsOf(*range, axisHasDates(false), from, to);
    core->setXRange(from, to);
}

double VistraRange::xRangeMinimalLength() const { return m_range3D.get() ? m_range3D.get()->xRangeMinimalLength() : 0; }

void VistraRange::setXRangeMinimalLength(double length)
{
    // A refused length leaves the core's current one in place.
    if (!internal::acceptedSetting(length))
        return;
    if (m_range3D.get())
        m_range3D.get()->setXRangeMinimalLength(length);
}

std::shared_ptr<VistraValueAxisRange> VistraRange::sxRange() const
{
    GrafonRange* range = m_range3D.get();
    if (!range)
        return nullptr;
    double from = 0, to = 0;
    range->getSXRange(from, to);
    return rangeOf(from, to, true);
}

void VistraRange::setSxRange(const std::shared_ptr<VistraValueAxisRange>& range)
{
    GrafonRange* core = m_range3D.get();
    if (!core || !range)
        return;
    double from = 0, to = 0;
    // The secondary axis decides here, so one range object may be read by its dates here and by
    // its values in setXRange.
    endsOf(*range, axisHasDates(true), from, to);
    core->setSXRange(from, to);
}

double VistraRange::sxRangeMinimalLength() const
{
    return m_range3D.get() ? m_range3D.get()->sxRangeMinimalLength() : 0;
}

void VistraRange::setSxRangeMinimalLength(double length)
{
    if (!internal::acceptedSetting(length))
        return;
    if (m_range3D.get())
        m_range3D.get()->setSXRangeMinimalLength(length);
}

} // namespace vistra
