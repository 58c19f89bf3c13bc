// Set-up shared by the chart controller's tests: the settings the window
// controller gives a controller before its first build, and services that
// record the highlights asked for and translate through a table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ChartController.h"
#include "NGLClock.h"
#include "VistraPoint.h"

namespace chartcontrollertest {

// The name the test clock's class goes by (one definition for every test
// file that includes this).
inline constexpr char ManualClock_className[] = "ManualClock";

// A clock that moves only when the test moves it.
class ManualClock : public NInherits<ManualClock, NGLClock, ManualClock_className> {
public:
    double now() override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 100.0;
};

// A highlight the controller asked the chart for.
struct Highlight {
    const vistra::VistraPoint* point;
    uint32_t mask;
    float duration;
    float delay;
    bool operator==(const Highlight&) const = default;
};

// Gives the controller its delegate, scale 1, colour scheme 0 applied and
// the series and years counts, in the order the window controller does.
inline void prepareController(demo::ChartController& controller, demo::ChartProtocol* delegate, int64_t seriesCount,
                              int64_t yearsCount)
{
    controller.setDelegate(delegate);
    controller.changeScaleFactor(1.0);
    controller.setColorScheme(0);
    controller.applyColorScheme();
    controller.setSeriesCount(seriesCount);
    controller.setYearsCount(yearsCount);
}

// Sends the services' highlights to the list, and their translations
// through the table (a key without a row stays as it is). Both are read
// when called, so rows added later count.
inline void recordHighlightsAndTranslate(demo::ChartServices& services, std::vector<Highlight>& highlights,
                                         const std::map<std::string, std::string>& translations)
{
    services.highlight = [&highlights](vistra::VistraPoint& point, uint32_t mask, float duration, float delay) {
        highlights.push_back({&point, mask, duration, delay});
    };
    services.localizedString = [&translations](const std::string& key) {
        auto found = translations.find(key);
        return found == translations.end() ? key : found->second;
    };
}

} // namespace chartcontrollertest
