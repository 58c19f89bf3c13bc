/*
 * Hands out one counter object per class name from the chart's m_counters, creating and storing it
 * on the first request.
 */
#include "Grafon.h"

NSmartPtr<GrafonSeriesCounter> Grafon::seriesCounterNamed(const char* className)
{
    NSmartPtr<NString> key = NString::stringWithUTF8String(className);
    NSmartPtr<GrafonSeriesCounter> counter = m_counters->objectForKey<GrafonSeriesCounter>(key);
    if (!counter) {
        counter = GrafonSeriesCounter::seriesCounter();
        m_counters->setObjectForKey(counter, key);
    }
    return counter;
}
