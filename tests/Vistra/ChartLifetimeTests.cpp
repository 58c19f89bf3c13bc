// The public chart's life: what it makes at creation, and that destroying
// it lets its core chart go.
#include <gtest/gtest.h>

#include "VistraCartesianSystem.h"
#include "VistraDataSourcePrivate.h"
#include "VistraPolarSystem.h"
#include "VistraSizeAxis.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"
#include "VistraValueAxis.h"

namespace chartlifetimetests {

N_DECLARE_CLASSNAME(CountedGrafon);

// A core chart that counts the instances alive.
class CountedGrafon : public NInherits<CountedGrafon, Grafon, CountedGrafon_className> {
public:
    static int& alive()
    {
        static int count = 0;
        return count;
    }
    static NSmartPtr<CountedGrafon> chart(NGLRenderManager* manager)
    {
        NSmartPtr<CountedGrafon> made = NNew<CountedGrafon>();
        made->init(manager);
        return made;
    }
    CountedGrafon() { ++alive(); }
    ~CountedGrafon() override { --alive(); }
};

N_DEFINE_CLASSNAME(CountedGrafon);

} // namespace chartlifetimetests

using chartlifetimetests::CountedGrafon;
using vistra::ChartAccess;

TEST(ChartLifetime, DestroyingThePublicChartReleasesItsCoreChart)
{
    vistratest::RecordingChart ground;
    ground.grafon = nullptr;
    {
        NSmartPtr<CountedGrafon> core = CountedGrafon::chart(ground.manager);
        std::shared_ptr<vistra::Vistra> chart = ChartAccess::createWithGrafon(core);
        std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
        chart->addSeries(series);
        chart->updateData();
        core = nullptr;
        EXPECT_EQ(CountedGrafon::alive(), 1);
        chart.reset();
        // The render side lets go of what the update posted at its next frame.
        NMainThreadDispatcher::shared().runUntilIdle();
        ground.manager->renderFrame();
    }
    EXPECT_EQ(CountedGrafon::alive(), 0);
}

TEST(ChartLifetime, WrappersMadeAtCreationHoldTheChartWeaklyAndTheCoreGetsTheBridge)
{
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart = ChartAccess::createWithGrafon(ground.grafon);
    VistraDataSourcePrivate* bridge = ChartAccess::dataSource(*chart);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(chart->cartesianSystem() && chart->polarSystem() && chart->sizeAxis() && chart->timeAxis()
                && chart->legend() && chart->caption());
    EXPECT_EQ(chart->cartesianSystem()->chart(), chart);
    for (GrafonValueAxisKind kind = 0; kind < 6; ++kind)
        EXPECT_EQ(ground.grafon->cartesianSystem()->valueAxisForKind(kind)->m_dataSource,
                  static_cast<GrafonValueAxisDataSource*>(bridge))
            << "kind " << kind;
    EXPECT_EQ(ground.grafon->sizeAxis()->dataSource(), static_cast<GrafonSizeAxisDataSource*>(bridge));
    EXPECT_EQ(ground.grafon->timeAxis()->dataSource(), static_cast<GrafonTimeAxisDataSource*>(bridge));
    EXPECT_EQ(chart->cartesianSystem()->yAxis()->kind(), 2);
    EXPECT_EQ(chart->polarSystem()->radiusAxis()->kind(), 7);

    std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
    chart.reset();
    EXPECT_EQ(system->chart(), nullptr);
    // The core chart outlives the public one here: none of its parts keeps
    // the bridge that went with it.
    EXPECT_EQ(ground.grafon->sizeAxis()->dataSource(), nullptr);
    EXPECT_EQ(ground.grafon->timeAxis()->dataSource(), nullptr);
    EXPECT_EQ(ground.grafon->cartesianSystem()->valueAxisForKind(0)->m_dataSource, nullptr);
}

TEST(ChartLifetime, AChartWithoutViewTakesDataWithoutLayingOut)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
    chart->addSeries(series);
    chart->updateData();
    chart->relayout();
    chart->extendData();
    chart->streamData();
    EXPECT_FALSE(ChartAccess::grafon(*chart)->isFrameValid());
    EXPECT_EQ(series->chart(), chart);
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(series->chart(), nullptr);
}

namespace chartlifetimetests {

// Answers every question and, at the first one, lets the application's
// chart go, as an application may from a data source it owns.
struct ReleasingSource : vistra::VistraSeriesDataSource, vistra::VistraValueAxisDataSource {
    explicit ReleasingSource(std::shared_ptr<vistra::Vistra>& held) : held(held) {}
    void letGo() { held.reset(); }
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        letGo();
        return vistra::VistraPointList{vistratest::point(0, 1), vistratest::point(1, 2)};
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return std::nullopt; }
    std::optional<vistra::VistraPointList> seriesDataSourceExtraPointsForSeries(vistra::VistraSeries&) override
    {
        letGo();
        return vistra::VistraPointList{vistratest::point(2, 3)};
    }
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override
    {
        letGo();
        return 0.0;
    }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return 10.0; }
    std::shared_ptr<vistra::Vistra>& held;
};

} // namespace chartlifetimetests

// Each refresh keeps the chart and its core until it returns, so an
// application may let the chart go from within an answer.
TEST(ChartLifetime, ReleasingTheChartFromADataSourceAnswerEndsTheRefreshFirst)
{
    using Road = void (vistra::Vistra::*)();
    const std::pair<const char*, Road> roads[] = {
        {"updateData", &vistra::Vistra::updateData},
        {"extendData", &vistra::Vistra::extendData},
        {"streamData", &vistra::Vistra::streamData},
        {"rebuildSeries", &vistra::Vistra::rebuildSeries},
    };
    for (const auto& [name, road] : roads) {
        vistratest::RecordingChart ground;
        ground.grafon = nullptr;
        NSmartPtr<CountedGrafon> core = CountedGrafon::chart(ground.manager);
        std::shared_ptr<vistra::Vistra> chart = ChartAccess::createWithGrafon(core);
        core = nullptr;
        auto source = std::make_shared<chartlifetimetests::ReleasingSource>(chart);
        std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
        series->setDataSource(source);
        chart->addSeries(series);
        chart->cartesianSystem()->yAxis()->setDataSource(source);
        std::weak_ptr<vistra::Vistra> watched = chart;
        vistra::Vistra* raw = chart.get();
        (raw->*road)();
        EXPECT_FALSE(chart) << name;
        EXPECT_TRUE(watched.expired()) << name;
        NMainThreadDispatcher::shared().runUntilIdle();
        ground.manager->renderFrame();
        EXPECT_EQ(CountedGrafon::alive(), 0) << name;
    }
}

// A chart without view and a program without event loop: releasing the
// chart frees what it made, though nothing ran the main thread's queue.
TEST(ChartLifetime, ReleasingAChartWithoutViewFreesItWithoutTheMainThreadQueue)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    auto makeAndRelease = [] {
        std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
        std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
        chart->addSeries(series);
        chart->updateData();
        chart->removeAllSeries();
    };
    makeAndRelease(); // what the first chart makes once for all
    const size_t before = vistratest::allocatedBytes();
    constexpr int kCharts = 100;
    for (int i = 0; i < kCharts; ++i)
        makeAndRelease();
    const size_t after = vistratest::allocatedBytes();
    EXPECT_LT(after, before + kCharts * 1024) << "kept " << (after - before) / kCharts << " bytes a chart";
    EXPECT_LT(NMainThreadDispatcher::shared().secondsUntilNextItem(), 0);
}

// Its delegate's events wait in the main thread's queue until the program
// runs them.
TEST(ChartLifetime, AChartWithoutViewDeliversItsDelegateEventsWhenTheProgramRunsThem)
{
    struct Selected : vistra::VistraDelegate {
        void chartDelegatePointOfChartSelected(vistra::Vistra&, const std::shared_ptr<vistra::VistraPoint>&) override
        {
            ++count;
        }
        int count = 0;
    };
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    auto delegate = std::make_shared<Selected>();
    chart->setDelegate(delegate);
    ChartAccess::grafon(*chart)->pointSelectedCallback.perform(NSmartPtr<GrafonPoint>());
    EXPECT_EQ(delegate->count, 0);
    EXPECT_GE(vistra::Vistra::runPendingEvents(), 1);
    EXPECT_EQ(delegate->count, 1);
}
