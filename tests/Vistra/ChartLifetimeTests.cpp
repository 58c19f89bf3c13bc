// The public chart's life: what it makes at creation, and that destroying
// it lets its core chart go.
#include <gtest/gtest.h>

#include "VistraCartesianSystem.h"
#include "VistraDataSourcePrivate.h"
#include "VistraPolarSystem.h"
#include "VistraSizeAxis.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"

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
