// The chart's stacking caches, the axes-swap decision and the switch of
// every drawer to the states of one time index.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Grafon.h"
#include "GrafonBubbleDrawer.h"
#include "GrafonTooltipHolder.h"
#include "NDebug.h"
#include "NNumber.h"

namespace {

constexpr int kCombinationCount = 8;

// The counter the chart's update keeps for the bar series class.
const char* const kBarSeriesClassName = "GrafonBarSeries";

// Stacking of the cartesian system's axes type; an unknown type places
// every value on its own, as type 0 does.
enum class Stacking {
    none,
    additive,
    percent
};

Stacking stackingOfAxesType(int32_t type)
{
    switch (type) {
    case 1:
        return Stacking::additive;
    case 2:
        return Stacking::percent;
    default:
        return Stacking::none;
    }
}

} // namespace

NSmartPtr<NNumber> Grafon::hashCoord(int64_t x, int64_t z)
{
    const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(z));
    return NNumber::numberWithUInt64(key);
}

float Grafon::valueFromDict(NDictionary* dict, NObject* key, float fallback)
{
    NSmartPtr<NNumber> number = dict ? dict->objectForKey<NNumber>(key) : nullptr;
    return number ? number->floatValue() : fallback;
}

bool Grafon::needsSwapAxes()
{
    if (!m_swapAxesKnown) {
        NSmartPtr<GrafonSeriesCounter> counter =
            m_counters->objectForKey<GrafonSeriesCounter>(NString::stringWithUTF8String(kBarSeriesClassName));
        m_swapAxes = counter && counter->count != 0;
        m_swapAxesKnown = true;
    }
    return m_swapAxes;
}

float Grafon::stackBaseOfAxis(const GrafonValueAxis* axis)
{
    if (axis->m_min > 0)
        return float(axis->m_min);
    if (axis->m_referenceValueInZero)
        return axis->m_max > 0 ? 0.0f : float(axis->m_max);
    return float(axis->m_min);
}

void Grafon::resetValueCache()
{
    const bool swapped = needsSwapAxes();
    // Values stand on Y (SY for series on it), or on X (SX) when swapped.
    const float primary = stackBaseOfAxis(m_cartesianSystem->valueAxisForKind(swapped ? 0 : 2));
    const float secondary = stackBaseOfAxis(m_cartesianSystem->valueAxisForKind(swapped ? 1 : 3));
    for (int combination = 0; combination < kCombinationCount; ++combination) {
        const bool onSecondary = swapped ? (combination & 4) != 0 : (combination & 2) != 0;
        m_stackBases[combination] = onSecondary ? secondary : primary;
        m_positiveSums[combination]->removeAllObjects();
        m_negativeSums[combination]->removeAllObjects();
        m_absoluteSums[combination]->removeAllObjects();
    }
    if (stackingOfAxesType(m_cartesianSystem->valueAxesType()) != Stacking::percent)
        return;
    const float index = timeIndex();
    const uint64_t timeIndex = index > 0 ? uint64_t(index) : 0;
    for (uint64_t i = 0; i < m_series->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(m_series->objectAtIndexNR(i));
        if (series && series->visible() && !series->forceAbsolute)
            series->assembleAbsSums(timeIndex);
    }
}

void Grafon::addValueToSum(float value, int64_t x, int64_t z, bool sx, bool sy, bool sz)
{
    NMutableDictionary* sums = m_absoluteSums[hostingCombination(sx, sy, sz)];
    NSmartPtr<NNumber> key = hashCoord(x, z);
    sums->setObjectForKey(NNumber::numberWithFloat(valueFromDict(sums, key, 0) + std::fabs(value)), key);
}

void Grafon::addValueToCache(float value, int64_t x, int64_t z, bool sx, bool sy, bool sz, bool absolute,
                             bool separated, float& bottom, float& top)
{
    const int combination = hostingCombination(sx, sy, sz);
    const float base = m_stackBases[combination];
    const Stacking stacking = stackingOfAxesType(m_cartesianSystem->valueAxesType());
    if (absolute || stacking == Stacking::none) {
        bottom = base;
        top = value;
        return;
    }

    NMutableDictionary* positiveSums = m_positiveSums[combination];
    NMutableDictionary* negativeSums = m_negativeSums[combination];
    NSmartPtr<NNumber> key = hashCoord(x, z);
    NSmartPtr<NNumber> positiveEntry = positiveSums->objectForKey<NNumber>(key);
    NSmartPtr<NNumber> negativeEntry = negativeSums->objectForKey<NNumber>(key);

    if (stacking == Stacking::percent) {
        const float total = valueFromDict(m_absoluteSums[combination], key, 0);
        const float share = total == 0 ? 0.0f : value / total * 100;
        const float positive = positiveEntry ? positiveEntry->floatValue() : base;
        const float negative = negativeEntry ? negativeEntry->floatValue() : 0;
        if (separated) {
            if (value < 0) {
                top = negative;
                bottom = negative + share;
                negativeSums->setObjectForKey(NNumber::numberWithFloat(bottom), key);
            } else {
                bottom = positive;
                top = positive + share;
                positiveSums->setObjectForKey(NNumber::numberWithFloat(top), key);
            }
            return;
        }
        bottom = positive + negative;
        if (share < 0)
            negativeSums->setObjectForKey(NNumber::numberWithFloat(negative + share), key);
        else
            positiveSums->setObjectForKey(NNumber::numberWithFloat(positive + share), key);
        top = positive + negative + share;
        return;
    }

    // Additive: the sums are running totals of the values themselves. A
    // stack's first body stands on the baseline; a later one starts where
    // the stack reached, but not below a baseline above 0 (the part of a
    // stack under the axis' start is not shown).
    const float positive = positiveEntry ? positiveEntry->floatValue() : 0;
    const float negative = negativeEntry ? negativeEntry->floatValue() : 0;
    if (separated && value < 0) {
        top = negative;
        bottom = negative + value;
        negativeSums->setObjectForKey(NNumber::numberWithFloat(bottom), key);
        return;
    }
    const bool started = separated ? positiveEntry != nullptr : (positiveEntry || negativeEntry);
    const float reached = separated ? positive : positive + negative;
    bottom = !started ? base : (base > 0 ? std::max(base, reached) : reached);
    top = reached + value;
    if (value < 0)
        negativeSums->setObjectForKey(NNumber::numberWithFloat(negative + value), key);
    else
        positiveSums->setObjectForKey(NNumber::numberWithFloat(positive + value), key);
}

double Grafon::localMaxForPoint(uint64_t pointIndex, uint64_t timeIndex, GrafonValueAxisKind kind, bool negative,
                                bool absolute, bool separated) const
{
    return m_dataProcessor->localMaxForPoint(pointIndex, timeIndex, kind, separated, negative, absolute);
}

void Grafon::updateSeriesAccordingToTimeIndex(int64_t index, bool animated)
{
    assertOnMainThread("updateSeriesAccordingToTimeIndex");
    m_buildingTimeIndex = float(index);
    const int64_t count = timestampCount();
    int64_t legendIndex = index >= count ? count - 1 : index;
    legendIndex = std::max<int64_t>(legendIndex, 0);
    NSmartPtr<NArray> counters = m_counters->allValues();
    for (uint64_t i = 0; i < counters->count(); ++i)
        if (GrafonSeriesCounter* counter = NQueryClass<GrafonSeriesCounter>(counters->objectAtIndexNR(i)))
            counter->index = 0;

    // Bubble drawers keep their geometry (they blend between indices on
    // their own); the legend takes the bubbles' colours of the index.
    // Every other drawer is rebuilt from the states of the index, after the
    // callouts of the last build left the tooltip holder: the drawers
    // attach those of the index again.
    bool rebuilt = false;
    bool bubbles = false;
    for (uint64_t i = 0; i < m_drawers->count(); ++i) {
        GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(m_drawers->objectAtIndexNR(i));
        if (!drawer)
            continue;
        if (std::strcmp(drawer->className(), "GrafonBubbleDrawer") == 0) {
            if (!bubbles)
                updateImagesInLegend((unsigned long long)(legendIndex), m_legend);
            bubbles = true;
            continue;
        }
        if (!rebuilt) {
            resetValueCache();
            m_tooltipHolder->removeAllSubObjects();
            m_contentBox = GrafonContentBox();
            rebuilt = true;
        }
        {
            GrafonDrawerUpdateScope scope(drawer);
            drawer->updateData();
        }
        if (animated)
            drawer->playTransition(0.25f, 0, false);
        m_contentBox += drawer->contentBox();
    }
    if (animated && rebuilt) {
        m_viewport->playTransition(0.25f, 0, false);
        switchAntialiasing();
    }
    if (!rebuilt)
        return;
    // What else the holder carried comes back: the bubbles' tooltips and
    // the crosshairs (which also follow the index) with their tooltips.
    if (bubbles)
        for (uint64_t i = 0; i < m_drawers->count(); ++i)
            if (GrafonBubbleDrawer* bubble = NQueryClass<GrafonBubbleDrawer>(m_drawers->objectAtIndexNR(i)))
                bubble->reattachTooltips();
    m_cartesianSystem->detachCrosshairs();
    m_cartesianSystem->layoutCrosshairs();
}
