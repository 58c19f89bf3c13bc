// The tick labels of a date axis whose program gives no label texts: each
// names, in UTC, what changes from one tick to the next (the time within a
// day, day and month for days, month and year for months, the year for
// years and decades), checked against Python's datetime on the labels a
// drawn chart made.
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "NMutableDictionary.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraDataSource.h"
#include "VistraLineSeries.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraValueAxis.h"

namespace dateaxislabeltests {

// A range of dates and a step, and no label texts.
class DateRange : public vistra::VistraValueAxisDataSource {
public:
    DateRange(double from, double to, double step) : m_from(from), m_to(to), m_step(step) {}
    std::optional<vistra::Date> valueAxisDataSourceMinDateForValueAxis(vistra::VistraValueAxis&) override
    {
        return vistra::Date{m_from};
    }
    std::optional<vistra::Date> valueAxisDataSourceMaxDateForValueAxis(vistra::VistraValueAxis&) override
    {
        return vistra::Date{m_to};
    }
    std::optional<double> valueAxisDataSourceDateStepForValueAxis(vistra::VistraValueAxis&) override { return m_step; }

private:
    double m_from, m_to, m_step;
};

// A line with a point at every step of the range.
class DatedPoints : public vistra::VistraSeriesDataSource {
public:
    DatedPoints(double from, double to, double step) : m_from(from), m_to(to), m_step(step) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::VistraPointList points;
        for (int64_t i = 0; m_from + double(i) * m_step <= m_to; ++i)
            points.push_back(vistra::VistraPoint::create(
                vistra::VistraPointState::alignedToX(vistra::Date{m_from + double(i) * m_step}, double(i % 7)),
                series.shared_from_this()));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "Days"; }

private:
    double m_from, m_to, m_step;
};

class DateAxisLabels : public vistrachartpixel::VistraChartPixelTest {
protected:
    DateAxisLabels() : VistraChartPixelTest(640, 480, true) {}

    // The value and text of every label the x axis drew.
    std::vector<std::pair<double, std::string>> drawnLabels(double from, double to, double step)
    {
        std::shared_ptr<vistra::VistraValueAxis> axis = chart->cartesianSystem()->xAxis();
        auto range = std::make_shared<DateRange>(from, to, step);
        axis->setHasDates(true);
        axis->setDataSource(range);
        std::shared_ptr<vistra::VistraLineSeries> series = vistra::VistraLineSeries::create();
        auto points = std::make_shared<DatedPoints>(from, to, step);
        series->setDataSource(points);
        chart->addSeries(series);
        chart->updateData();
        frame();
        frame();
        std::vector<std::pair<double, std::string>> labels;
        GrafonValueAxisLabelDisplayer* displayer = grafon->cartesianSystem()->xAxis()->m_labelDisplayer;
        if (!displayer)
            return labels;
        NSmartPtr<NMutableDictionary> level =
            displayer->m_textureCache->objectForKey<NMutableDictionary>(displayer->zoomKey());
        if (!level)
            return labels;
        NSmartPtr<NArray> drawn = level->allValues();
        for (uint64_t i = 0; i < drawn->count(); ++i)
            if (GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(drawn->objectAtIndexNR(i)))
                labels.emplace_back(label->m_value, label->m_text->UTF8String());
        return labels;
    }
};

constexpr double kDay = 86400;
constexpr double kYear = 365.2425 * kDay;

struct DateCase {
    const char* name;
    double from, to, step;
};

const DateCase kCases[] = {
    {"hours", 1736899200, 1736899200 + kDay, 3600},                         // 15 Jan 2025, hourly
    {"days", 1735689600, 1767225600, kDay},                                 // the days of 2025
    {"months", 1735689600, 1735689600 + 5 * kYear, kYear / 12},             // five years by months
    {"years", 0, 100 * kYear, kYear},                                       // a century from 1970
    {"decades", -62135596800.0, -62135596800.0 + 9990 * kYear, 10 * kYear}, // years 1 to 9991
};

class DateAxisLabelCases : public DateAxisLabels, public ::testing::WithParamInterface<DateCase> {};

// The labels against datetime's texts: the case's name and the label's
// value in, the expected text out.
TEST_P(DateAxisLabelCases, DefaultTextFollowsTheTickInterval)
{
    const DateCase& c = GetParam();
    std::vector<std::pair<double, std::string>> labels = drawnLabels(c.from, c.to, c.step);
    save(readRGBA(), (std::string("date-labels-") + c.name).c_str());
    ASSERT_GE(labels.size(), 3u) << "too few labels drawn to judge";
    std::ostringstream input;
    input.precision(17);
    for (const auto& label : labels)
        input << c.name << ' ' << label.first << '\n';
    const std::string script = "import sys, datetime\n"
                               "start = datetime.datetime(1, 1, 1)\n"
                               "for line in sys.stdin:\n"
                               "    name, value = line.split()\n"
                               "    d = start + datetime.timedelta(seconds=float(value) + 62135596800)\n"
                               "    if name == 'hours': print(d.strftime('%H:%M'))\n"
                               "    elif name == 'days': print('%d %s' % (d.day, d.strftime('%b')))\n"
                               "    elif name == 'months': print('%s %d' % (d.strftime('%b'), d.year))\n"
                               "    else: print(d.year)\n";
    std::istringstream expected(testsupport::runPython(script, input.str()));
    for (const auto& label : labels) {
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(label.second, line) << "label at " << label.first;
    }
}

INSTANTIATE_TEST_SUITE_P(DateAxisLabels, DateAxisLabelCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

} // namespace dateaxislabeltests
