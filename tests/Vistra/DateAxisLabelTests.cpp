// The tick labels of a date axis whose program gives no label texts: each
// names, in UTC, what changes from one tick to the next (the time within a
// day, day and month for days, month and year for months, the year for
// years and decades), checked against Python's datetime on the labels a
// drawn chart made; and dense dates, thinned to whole labels apart.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "NGLRenderManager.h"
#include "NGLTexture.h"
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
    explicit DateAxisLabels(int32_t width = 640, int32_t height = 480) : VistraChartPixelTest(width, height, true) {}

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

// Dense dates in windows of the usual sizes: a tick a day over a year, a
// tick a decade over ten thousand years.
struct DenseCase {
    const char* name;
    double from, to, step;
    const char* pattern; // what every label reads
    int32_t width, height;
};

const char* const kDayAndMonthText = "[0-9]{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)";
const char* const kYearText = "-?[0-9]+";

const DenseCase kDenseCases[] = {
    {"days", 1735689600, 1767225600, kDay, kDayAndMonthText, 640, 480},
    {"days", 1735689600, 1767225600, kDay, kDayAndMonthText, 800, 600},
    {"days", 1735689600, 1767225600, kDay, kDayAndMonthText, 1280, 800},
    {"days", 1735689600, 1767225600, kDay, kDayAndMonthText, 1920, 1080},
    {"decades", -62135596800.0, -62135596800.0 + 9990 * kYear, 10 * kYear, kYearText, 640, 480},
    {"decades", -62135596800.0, -62135596800.0 + 9990 * kYear, 10 * kYear, kYearText, 800, 600},
    {"decades", -62135596800.0, -62135596800.0 + 9990 * kYear, 10 * kYear, kYearText, 1280, 800},
    {"decades", -62135596800.0, -62135596800.0 + 9990 * kYear, 10 * kYear, kYearText, 1920, 1080},
};

void PrintTo(const DenseCase& c, std::ostream* os) { *os << c.name << " in " << c.width << "x" << c.height; }

class DenseDateLabels : public DateAxisLabels, public ::testing::WithParamInterface<DenseCase> {
protected:
    DenseDateLabels() : DateAxisLabels(GetParam().width, GetParam().height) {}
};

// Every label the axis draws holds its whole text on one line, neither
// wrapped nor cut, lies wholly inside the window, and keeps clear of its
// neighbours: labels that would meet are left out instead.
TEST_P(DenseDateLabels, LabelsAreWholeAndApart)
{
    const DenseCase& c = GetParam();
    std::vector<std::pair<double, std::string>> labels = drawnLabels(c.from, c.to, c.step);
    save(readRGBA(), (std::string("date-labels-dense-") + c.name + "-" + std::to_string(c.width)).c_str());
    GrafonValueAxisLabelDisplayer* displayer = grafon->cartesianSystem()->xAxis()->m_labelDisplayer;
    ASSERT_TRUE(displayer);
    NSmartPtr<NMutableDictionary> level =
        displayer->m_textureCache->objectForKey<NMutableDictionary>(displayer->zoomKey());
    ASSERT_TRUE(level);
    const NSize viewport{double(targetWidth()), double(targetHeight())};
    const NSize unbounded{1e6, 1e6};
    struct Drawn {
        double left, right;
        std::string text;
    };
    std::vector<Drawn> drawn;
    NSmartPtr<NArray> cached = level->allValues();
    for (uint64_t i = 0; i < cached->count(); ++i) {
        GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(cached->objectAtIndexNR(i));
        if (!label || !label->m_texture)
            continue;
        const std::string text = label->m_text->UTF8String();
        EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern))) << text;
        // The whole text on one line, as wide and high as the texture.
        const NSize whole =
            manager->sizeOfStringConstrainedToSize(label->m_text, displayer->m_font, NLineBreakModeClip, unbounded);
        const NIntSize pixels = label->m_texture->size();
        EXPECT_EQ(pixels.width, int64_t(std::ceil(whole.width - 1e-9))) << text << " is cut or wrapped";
        EXPECT_EQ(pixels.height, int64_t(std::ceil(whole.height - 1e-9))) << text << " is cut or wrapped";
        // Where the frame put it: the unit quad its transform drew, wholly
        // inside the window (within the half pixel a quad's edge may be
        // rounded by).
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (NVector corner : {NVector(0, 0, 0, 1), NVector(1, 0, 0, 1), NVector(1, 1, 0, 1), NVector(0, 1, 0, 1)}) {
            label->m_transform.project(corner, viewport);
            left = std::min(left, double(corner.x));
            right = std::max(right, double(corner.x));
            bottom = std::min(bottom, double(corner.y));
            top = std::max(top, double(corner.y));
        }
        EXPECT_TRUE(left >= -0.5 && right <= viewport.width + 0.5 && bottom >= -0.5 && top <= viewport.height + 0.5)
            << text << " stands beyond the window's edge: x " << left << " to " << right << ", y " << bottom << " to "
            << top << " in " << viewport.width << "x" << viewport.height;
        drawn.push_back(Drawn{left, right, text});
    }
    ASSERT_GE(drawn.size(), 3u) << "too few labels drawn to read the axis";
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.left < b.left; });
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_LT(drawn[i - 1].right, drawn[i].left)
            << "\"" << drawn[i - 1].text << "\" runs into \"" << drawn[i].text << "\"";
}

INSTANTIATE_TEST_SUITE_P(DateAxisLabels, DenseDateLabels, ::testing::ValuesIn(kDenseCases),
                         [](const ::testing::TestParamInfo<DenseCase>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.param.width) + "x"
                                 + std::to_string(info.param.height);
                         });

} // namespace dateaxislabeltests
