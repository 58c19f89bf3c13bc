/*
 * Serves the three number tables through one shared reader that clamps series and year, so an
 * index past the end repeats the last row, while the two count functions keep callers' loops
 * within the same limits.
 */
#include <algorithm>

#include "DemoTables.h"
#include "NDebug.h"

namespace demo {

namespace {

double tableValue(const double* table, int64_t tag, int64_t year, int64_t component, const char* name)
{
    NAssert(component >= 0 && component < kTableComponentCount, "%s: component %lld outside 0-3", name,
            (long long)component);
    int64_t t = std::clamp<int64_t>(tag, 0, kTableSeriesCount - 1);
    int64_t y = std::clamp<int64_t>(year, 0, kTableYearCount - 1);
    // Series vary slowest and components fastest: tag 2, year 3, component 1 reads index (2 * 30 +
    // 3) * 4 + 1 = 253.
    return table[(t * kTableYearCount + y) * kTableComponentCount + component];
}

} // namespace

int64_t tableSeriesCount(int64_t seriesCount) { return std::clamp<int64_t>(seriesCount, 0, kTableSeriesCount); }

int64_t tableYearCount(int64_t yearCount) { return std::clamp<int64_t>(yearCount, 0, kTableYearCount); }

double regularValue(int64_t tag, int64_t year, int64_t component)
{
    return tableValue(kRegularTable, tag, year, component, "regularValue");
}

double bubbleValue(int64_t tag, int64_t year, int64_t component)
{
    return tableValue(kBubbleTable, tag, year, component, "bubbleValue");
}

double candlestickValue(int64_t tag, int64_t year, int64_t component)
{
    return tableValue(kCandlestickTable, tag, year, component, "candlestickValue");
}

} // namespace demo
