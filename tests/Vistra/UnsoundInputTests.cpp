// What an application may hand the public interface that is not sound:
// brushes a drawer cannot draw, axis steps that would ask for more ticks
// than any screen holds, numbers that are not numbers, text that is not
// UTF-8. Each is drawn where it can be, or skipped, and the rest of the
// chart goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "NString.h"
#include "NWLabel.h"
#include "TestSupport.h"
#include "VistraBrush.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraDataSourcePrivate.h"
#include "VistraLabelAccess.h"
#include "VistraPointState.h"
#include "VistraTestSupport.h"
#include "VistraValueAxis.h"

namespace unsoundinputtests {

using vistra::VistraPointState;
// Quiet NaN compares unequal to everything, itself included, so a NaN that slipped through would
// fail the equality checks below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A series' points, each state with an optional brush, and a name.
struct ColumnSource : vistra::VistraSeriesDataSource {
    // The points are built once, here, with each value's index as its x, so {1, 2, 3} gives points
    // at x 0, 1 and 2. In the initialiser the parameter hides the member of the same name, and the
    // member is filled from it.
    ColumnSource(std::vector<double> ys, std::shared_ptr<vistra::VistraBrush> brush = nullptr,
                 std::string name = "columns")
        : name(std::move(name))
    {
        for (size_t i = 0; i < ys.size(); ++i) {
            std::shared_ptr<VistraPointState> state = VistraPointState::alignedToX(int64_t(i), ys[i]);
            // Without a brush the state is left as alignedToX made it, which is what the axis,
            // settings and text tests use.
            if (brush)
                state->setBrush(brush);
            points.push_back(vistra::VistraPoint::create(state, nullptr));
        }
    }
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        // Hands out a copy of the list made in the constructor, so repeated updates start from the
        // same points.
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return name; }
    vistra::VistraPointList points;
    std::string name;
};

// The y axis' answers, as given.
struct AxisAnswers : vistra::VistraValueAxisDataSource {
    // An empty optional means the question is not answered. The tests fill these before the object
    // is given to the axis.
    std::optional<double> min, max, step;
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override { return min; }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return max; }
    std::optional<double> valueAxisDataSourceStepForValueAxis(vistra::VistraValueAxis&) override { return step; }
};

// A chart on the recording back end with one column series of that source.
struct ColumnChart {
    explicit ColumnChart(std::shared_ptr<ColumnSource> source) : source(std::move(source))
    {
        // The public chart is put over the core chart that ground has already made, so a test can
        // set values on the public side and read the result from ground.grafon.
        chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
        // The parameter has been moved from by now and is null; this-> reaches the member that
        // holds the source.
        series->setDataSource(this->source);
        chart->addSeries(series);
    }
    // Calls the given question on the chart's private data source, the object the core axis gets
    // its answers from, and turns a null number into nullopt. With a minimum answered as NaN the
    // minimum question gives nullopt here, and with 10 it gives 10.
    std::optional<double> cached(NSmartPtr<NNumber> (VistraDataSourcePrivate::*question)(GrafonValueAxis*))
    {
        GrafonValueAxis* axis = ground.grafon->cartesianSystem()->valueAxisForKind(2);
        NSmartPtr<NNumber> number = (vistra::ChartAccess::dataSource(*chart)->*question)(axis);
        return number ? std::optional<double>(number->doubleValue()) : std::nullopt;
    }
    // Declared first so that it is made before the chart that needs its grafon and destroyed after
    // it; its destructor cleans up the render manager, which must come after the chart has gone.
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<ColumnSource> source;
    std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
};

TEST(UnsoundInput, AColumnSeriesWithATextureBrushIsDrawnAndTheChartGoesOn)
{
    vistra::Image image;
    image.width = 2;
    image.height = 2;
    // Two by two pixels of four bytes each make the 16 bytes; a changed width or height needs this
    // count changed too.
    image.pixels.assign(16, 0xff);
    auto texture = vistra::VistraTextureBrush::create(image, vistra::Color::rgb(0, 0.5, 1), 2);
    ColumnChart columns(std::make_shared<ColumnSource>(std::vector<double>{1, 2, 3}, texture));
    columns.chart->updateData();
    columns.chart->streamData();
    // The first update runs with the chart's initial drawing mode and the second with 3D switched
    // on, so the texture brush meets both. The check then reads the core series' y values, which
    // must have come through unchanged.
    columns.chart->setDrawIn3D(true);
    columns.chart->updateData();
    EXPECT_EQ(vistratest::coreYs(vistra::SeriesAccess::series3D(*columns.series)), (std::vector<double>{1, 2, 3}));
}

// Steps that make a count of ticks no loop could walk: the road ends at
// once, and the axis keeps its range.
TEST(UnsoundInput, AnAxisStepTinyAgainstItsRangeLaysOutInBoundedTime)
{
    // Range over step gives about 1e301, 1e10 and 2e18 ticks. The first fits no integer type and
    // the second no 32 bit one. In the third, neighbouring doubles near 1e15 lie 0.125 apart, so
    // adding 0.001 to -1e15 gives -1e15 again and a loop that sums steps would not advance.
    struct Case {
        double min, max, step;
    } cases[] = {{0, 10, 1e-300}, {0, 1e10, 1}, {-1e15, 1e15, 1e-3}};
    for (const Case& c : cases) {
        ColumnChart columns(std::make_shared<ColumnSource>(std::vector<double>{1, 2, 3}));
        auto answers = std::make_shared<AxisAnswers>();
        answers->min = c.min;
        answers->max = c.max;
        answers->step = c.step;
        columns.chart->cartesianSystem()->yAxis()->setDataSource(answers);
        // The time covers update, layout, flush and one rendered frame, since ticks may be walked
        // in any of them. A steady clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        columns.chart->updateData();
        columns.chart->relayout();
        columns.chart->flushChanges();
        columns.ground.manager->renderFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // An endless loop would not get this far; the limit catches work that ends, but too late.
        EXPECT_LT(seconds, 2.0) << c.min << " " << c.max << " " << c.step;
        GrafonValueAxis* axis = columns.ground.grafon->cartesianSystem()->valueAxisForKind(2);
        // Compared exactly, so an axis that widened its range to make the step fit would fail as
        // well.
        EXPECT_EQ(axis->m_min, c.min);
        EXPECT_EQ(axis->m_max, c.max);
    }
}

// Axis answers that are not numbers are no answers, a step that cannot
// step is none, and a minimum above the maximum is taken the other way.
TEST(UnsoundInput, AxisAnswersThatAreNotNumbersAreSkippedAndReversedBoundsOrdered)
{
    using Answer = std::optional<double>;
    // The first three members are what the source answers, the last three what the core axis
    // should be told. Each answer is judged by itself: a NaN minimum is dropped while the maximum
    // of 10 and the step of 1 stay. Bounds of 10 and 0 come back as 0 and 10.
    struct Case {
        Answer min, max, step;
        Answer cachedMin, cachedMax, cachedStep;
    } cases[] = {
        {kNaN, 10.0, 1.0, std::nullopt, 10.0, 1.0},
        {0.0, kInf, 1.0, 0.0, std::nullopt, 1.0},
        {-kInf, kNaN, kNaN, std::nullopt, std::nullopt, std::nullopt},
        {10.0, 0.0, 2.0, 0.0, 10.0, 2.0},
        {0.0, 10.0, 0.0, 0.0, 10.0, std::nullopt},
        {0.0, 10.0, -2.0, 0.0, 10.0, std::nullopt},
        {0.0, 10.0, kInf, 0.0, 10.0, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new chart for each case, so that no range or answer of the case before can stand in
        // for one that was dropped.
        ColumnChart columns(std::make_shared<ColumnSource>(std::vector<double>{1, 2, 3}));
        auto answers = std::make_shared<AxisAnswers>();
        answers->min = c.min;
        answers->max = c.max;
        answers->step = c.step;
        columns.chart->cartesianSystem()->yAxis()->setDataSource(answers);
        columns.chart->updateData();
        const std::string label = "min " + std::to_string(c.min.value_or(-7)) + " max "
            + std::to_string(c.max.value_or(-7)) + " step " + std::to_string(c.step.value_or(-7));
        // An empty optional equals only another empty one, so an unusable answer passed on as a
        // number fails here.
        EXPECT_EQ(columns.cached(&VistraDataSourcePrivate::valueAxisDataSourceMinForValueAxis), c.cachedMin) << label;
        EXPECT_EQ(columns.cached(&VistraDataSourcePrivate::valueAxisDataSourceMaxForValueAxis), c.cachedMax) << label;
        EXPECT_EQ(columns.cached(&VistraDataSourcePrivate::valueAxisDataSourceStepForValueAxis), c.cachedStep) << label;
        GrafonValueAxis* axis = columns.ground.grafon->cartesianSystem()->valueAxisForKind(2);
        // Holds for the row where no answer survives too: the axis still needs a finite range of
        // its own.
        EXPECT_TRUE(std::isfinite(axis->m_min) && std::isfinite(axis->m_max)) << label;
        EXPECT_LE(axis->m_min, axis->m_max) << label;
        EXPECT_GT(axis->m_tickCount, 1) << label;
    }
}

TEST(UnsoundInput, SettingsThatAreNotNumbersKeepTheLastValidOnes)
{
    ColumnChart columns(std::make_shared<ColumnSource>(std::vector<double>{1, 2, 3}));
    vistra::Vistra& chart = *columns.chart;
    for (float bad : {float(kNaN), float(kInf), -float(kInf)}) {
        // Set anew in every round, so the value to fall back on is known before each bad one.
        chart.setZoom(2);
        chart.setZoom(bad);
        EXPECT_EQ(chart.zoom(), 2);
        chart.setMargin(vistra::VistraMarginMake(1, 2, 3, 4));
        // The margin is judged side by side: the first and third keep 1 and 3, while the second
        // and fourth take 5 and 6.
        chart.setMargin(vistra::VistraMarginMake(bad, 5, bad, 6));
        EXPECT_EQ(chart.margin(), vistra::VistraMarginMake(1, 5, 3, 6));
        auto settings = chart.seriesSettings<vistra::VistraColumnSeriesSettings>();
        settings->setFillRatio(0.5f);
        settings->setFillRatio(bad);
        EXPECT_EQ(settings->fillRatio(), 0.5f);
        settings->setColumnGroupFillRatio(0.25f);
        settings->setColumnGroupFillRatio(bad);
        EXPECT_EQ(settings->columnGroupFillRatio(), 0.25f);
    }
    chart.updateData();
    EXPECT_EQ(vistratest::coreYs(vistra::SeriesAccess::series3D(*columns.series)), (std::vector<double>{1, 2, 3}));
}

// Broken UTF-8 keeps its text: each broken piece reads as U+FFFD, as
// Python's decoder with errors="replace" reads it.
TEST(UnsoundInput, TextThatIsNotUTF8KeepsItsTextWithReplacementCharacters)
{
    // A hex escape takes in every hex digit that follows it, so the space after the last byte
    // matters: without it the E of Euro would become part of the escape.
    const std::vector<std::string> texts = {
        "Umsatz \xE2\x82\xAC",     // valid: unchanged
        "Preis \xFF in \x80 Euro", // bytes that start nothing
        "cut \xE2\x82",            // a sequence cut short
        "over \xC0\xAF long",      // an overlong form
        "sur \xED\xA0\x80 rogate", // a surrogate
        "big \xF4\x90\x80\x80 !",  // above U+10FFFF
        "\xF0\x9F\x98",            // only a cut sequence
    };
    std::string input;
    for (const std::string& text : texts) {
        // Read as unsigned, 0xFF becomes 255, which Python's bytes() accepts; a signed char would
        // give -1. Sent as decimal numbers, one line per text, the broken bytes cross the pipe as
        // plain ASCII.
        for (unsigned char byte : text)
            input += std::to_string(int(byte)) + " ";
        input += "\n";
    }
    const std::string script = "import sys\n"
                               "for line in sys.stdin:\n"
                               "    raw = bytes(int(b) for b in line.split())\n"
                               "    print(raw.decode('utf-8', 'replace').encode('utf-8').hex())\n";
    // The answer comes back as hex for the same reason, one line per text in the order sent.
    std::string expectedHex = testsupport::runPython(script, input);
    std::vector<std::string> expected;
    for (size_t start = 0; start < expectedHex.size();) {
        // Without a last newline end is npos, substr takes the rest and the loop stops. With one,
        // start lands on the size, so no empty entry is added.
        size_t end = expectedHex.find('\n', start);
        std::string hex = expectedHex.substr(start, end - start);
        std::string bytes;
        // Two digits make one byte: "e282ac" becomes E2 82 AC, the euro sign.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        expected.push_back(bytes);
        start = end == std::string::npos ? end : end + 1;
    }
    // Stops the test when lines are missing, as the loop below indexes both lists with the same i.
    ASSERT_EQ(expected.size(), texts.size());

    for (size_t i = 0; i < texts.size(); ++i) {
        // The same text goes in by two roads, as the series name here and as the caption below,
        // and both must read alike.
        ColumnChart columns(std::make_shared<ColumnSource>(std::vector<double>{1}, nullptr, texts[i]));
        columns.chart->caption()->setText(texts[i]);
        columns.chart->updateData();
        NString* caption = vistra::LabelAccess::label3D(columns.chart->caption().get())->text();
        // Ends the test on a null string before the next line would dereference it.
        ASSERT_TRUE(caption) << i;
        EXPECT_EQ(std::string(caption->UTF8String()), expected[i]) << i;
        NSmartPtr<NString> name = vistra::ChartAccess::dataSource(*columns.chart)
                                      ->seriesDataSourceNameForSeries(vistra::SeriesAccess::series3D(*columns.series));
        ASSERT_TRUE(name) << i;
        EXPECT_EQ(std::string(name->UTF8String()), expected[i]) << i;
    }
}

} // namespace unsoundinputtests
