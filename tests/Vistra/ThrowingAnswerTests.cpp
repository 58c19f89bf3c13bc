// A data source that throws from an answer: where a call of the
// application asked, the exception reaches that call and the chart stays
// usable; where none did (the chart's own layout, a streamData of another
// thread run on the main thread's queue), it is logged once naming the
// question and the question goes unanswered.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "VistraCartesianSystem.h"
#include "VistraTestSupport.h"
#include "VistraValueAxis.h"

namespace throwinganswertests {

// Two columns, and a y axis whose chosen questions throw while `throwing`.
struct Source : vistra::VistraSeriesDataSource, vistra::VistraValueAxisDataSource {
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        ++asked;
        if (throwing == "points")
            throw std::runtime_error("no points today");
        return vistra::VistraPointList{vistratest::point(0, y), vistratest::point(1, y + 1)};
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "rain"; }
    std::optional<std::string> valueAxisDataSourceNameForAxis(vistra::VistraValueAxis&) override
    {
        if (throwing == "name")
            throw std::runtime_error("no name today");
        return "mm";
    }
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override
    {
        if (throwing == "min")
            throw std::runtime_error("no minimum today");
        return 0.0;
    }
    std::optional<std::string> valueAxisDataSourceDoubleToStringForValueAxis(double value,
                                                                             vistra::VistraValueAxis&) override
    {
        ++labels;
        if (throwing == "label")
            throw std::runtime_error("no label today");
        return std::to_string(int(value));
    }
    std::string throwing;
    double y = 1;
    std::atomic<int> asked{0};
    std::atomic<int> labels{0};
};

struct Chart {
    Chart()
    {
        chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
        series->setDataSource(source);
        chart->addSeries(series);
        chart->cartesianSystem()->yAxis()->setDataSource(source);
    }
    std::vector<double> coreYs() const { return vistratest::coreYs(vistra::SeriesAccess::series3D(*series)); }
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
};

} // namespace throwinganswertests

using throwinganswertests::Chart;

// Asked before the core works (the points, an axis minimum): the call
// ends there and the core keeps the data of the last refresh; asked while
// the core works (the axis name): the core finishes with no answer and the
// call throws after it. Either way the next refresh works.
TEST(ThrowingAnswer, TheExceptionReachesTheRefreshThatAskedAndTheChartStaysUsable)
{
    struct Case {
        const char* throwing;
        void (vistra::Vistra::*refresh)();
        bool coreFinishes;
    };
    const Case cases[] = {
        {"points", &vistra::Vistra::updateData, false}, {"points", &vistra::Vistra::rebuildSeries, false},
        {"min", &vistra::Vistra::updateData, false},    {"min", &vistra::Vistra::streamData, false},
        {"name", &vistra::Vistra::updateData, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throwing);
        Chart d;
        d.chart->updateData();
        ASSERT_EQ(d.coreYs(), (std::vector<double>{1, 2}));
        d.source->y = 5;
        d.source->throwing = c.throwing;
        vistra::Vistra& chart = *d.chart;
        const std::string log =
            testsupport::captureDebugOutput([&] { EXPECT_THROW((chart.*c.refresh)(), std::runtime_error); });
        EXPECT_EQ(log.find("threw"), std::string::npos) << log;
        if (c.refresh != &vistra::Vistra::streamData) {
            EXPECT_EQ(d.coreYs(), (c.coreFinishes ? std::vector<double>{5, 6} : std::vector<double>{1, 2}));
        }
        d.source->throwing.clear();
        d.source->y = 7;
        d.chart->updateData();
        EXPECT_EQ(d.coreYs(), (std::vector<double>{7, 8}));
    }
}

// A streamData of another thread runs on the main thread's queue, where no
// call of the application waits: a throwing answer is logged once, naming
// the question, and the run goes on without it.
TEST(ThrowingAnswer, AnAnswerThrowingInAStreamOfAnotherThreadIsLoggedOnceAndGoesUnanswered)
{
    Chart d;
    d.chart->setStreamingMode(true);
    d.chart->updateData();
    d.source->throwing = "min";
    auto streamFromWorker = [&] {
        std::thread worker([&] {
            auto transaction = d.chart->transaction();
            d.chart->streamData();
        });
        worker.join();
        NMainThreadDispatcher::shared().runUntilIdle();
    };
    const std::string first = testsupport::captureDebugOutput(streamFromWorker);
    const std::string again = testsupport::captureDebugOutput(streamFromWorker);
    const std::string hint = "valueAxisDataSourceMinForValueAxis threw (no minimum today)";
    EXPECT_NE(first.find(hint), std::string::npos) << first;
    EXPECT_EQ(again.find(hint), std::string::npos) << again;
    // The chart goes on: the next refresh of the application's own works.
    d.source->throwing.clear();
    d.source->y = 3;
    d.chart->updateData();
    EXPECT_EQ(d.coreYs(), (std::vector<double>{3, 4}));
}

// A number's label is asked while the chart lays itself out on a tick of
// the main thread, where no call of the application waits: a throwing
// answer is logged once, naming the question, and the label goes without
// the answer; relayout, a call of the application, gets the exception.
TEST(ThrowingAnswer, ALabelThrowingInTheChartsOwnLayoutIsLoggedOnceAndOneInRelayoutReachesIt)
{
    Chart d;
    d.chart->updateData();
    d.source->throwing = "label";
    double width = 400;
    // A new frame lays the chart out on the next tick.
    auto tick = [&] {
        d.ground.grafon->setFrame(NRect{{0, 0}, {width++, 300}});
        NMainThreadDispatcher::shared().runUntilIdle();
        d.ground.manager->renderFrame();
    };
    d.source->labels = 0;
    const std::string first = testsupport::captureDebugOutput(tick);
    ASSERT_GT(d.source->labels.load(), 0) << "the layout asked for no label";
    const std::string again = testsupport::captureDebugOutput(tick);
    const std::string hint = "valueAxisDataSourceDoubleToStringForValueAxis threw (no label today)";
    EXPECT_NE(first.find(hint), std::string::npos) << first;
    EXPECT_EQ(again.find(hint), std::string::npos) << again;

    EXPECT_THROW(d.chart->relayout(), std::runtime_error);
    d.source->throwing.clear();
    d.chart->relayout();
}
