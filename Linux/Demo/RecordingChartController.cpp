/*
 * Holds the recorder's methods that do more than log one value: they format a double, write two
 * arguments or store state for a getter. The remaining overrides are one-line calls of record in
 * the class itself.
 */
#include "RecordingChartController.h"

#include <cstdio>

namespace demo {

void RecordingChartController::changeScaleFactor(double scale)
{
    char text[64];
    // The format gives at most six significant digits, so 0.5 is logged as "changeScaleFactor 0.5"
    // and 64 bytes are ample.
    snprintf(text, sizeof text, "changeScaleFactor %g", scale);
    m_calls.emplace_back(text);
}

void RecordingChartController::setSeriesType(int64_t type)
{
    record("setSeriesType", type);
    m_seriesType = type;
}

void RecordingChartController::setSmoothColumn(bool smooth)
{
    record("setSmoothColumn", smooth);
    m_smoothColumn = smooth;
}

void RecordingChartController::setDelegate(ChartProtocol* delegate)
{
    record("setDelegate");
    m_delegate = delegate;
}

void RecordingChartController::changeChartType(int64_t type, int64_t minYears)
{
    m_calls.push_back("changeChartType " + std::to_string(type) + " " + std::to_string(minYears));
    m_seriesType = type;
}

void RecordingChartController::setLayoutSlice(int64_t count, bool smooth)
{
    m_calls.push_back("setLayoutSlice " + std::to_string(count) + " " + (smooth ? "1" : "0"));
    m_smoothColumn = smooth;
}

} // namespace demo
