// An application may let its chart go from inside any delegate message:
// the immediate ones (zoom phase, move) arrive inside the call that fired
// them, which keeps the chart and its core until it returns; the posted
// ones arrive on a later turn of the main thread's queue. In every case
// the chart, its core chart and everything they made are freed once the
// call is over, and nothing touches them afterwards (the sanitizer build
// checks that).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GrafonRotateRenderTree.h"
#include "VistraTestSupport.h"

namespace releaseindelegatetests {

N_DECLARE_CLASSNAME(CountedCore);

// A core chart that counts the instances alive.
class CountedCore : public NInherits<CountedCore, Grafon, CountedCore_className> {
public:
    static int& alive()
    {
        static int count = 0;
        return count;
    }
    static NSmartPtr<CountedCore> chart(NGLRenderManager* manager)
    {
        NSmartPtr<CountedCore> made = NNew<CountedCore>();
        made->init(manager);
        return made;
    }
    CountedCore() { ++alive(); }
    ~CountedCore() override { --alive(); }
};

N_DEFINE_CLASSNAME(CountedCore);

// Lets the application's only hold on the chart go at the message it
// waits for, and records every message it got.
class ReleasingDelegate : public vistra::VistraDelegate {
public:
    ReleasingDelegate(std::shared_ptr<vistra::Vistra>& held, std::string at) : held(held), at(std::move(at)) {}
    void chartDelegatePointOfChartSelected(vistra::Vistra&, const std::shared_ptr<vistra::VistraPoint>&) override
    {
        got("selected");
    }
    void chartDelegatePointOfChartHoveredPhase(vistra::Vistra&, const std::shared_ptr<vistra::VistraPoint>&,
                                               uint64_t) override
    {
        got("hovered");
    }
    void chartDelegateTimeIndexOfChartChangedTo(vistra::Vistra&, double) override { got("time index"); }
    void chartDelegateChartObjectDidEndAnimating(vistra::Vistra&, const AnimatedObject&, uint64_t) override
    {
        got("animation ended");
    }
    void chartDelegateChartDidChangeZoomEventPhase(vistra::Vistra&, uint64_t) override { got("zoom phase"); }
    void chartDelegateChartDidMove(vistra::Vistra& chart) override
    {
        // The chart is whole while the delegate has it.
        EXPECT_GT(chart.maxZoom(), 0);
        got("moved");
    }
    void chartDelegateChartRangeChanged(vistra::Vistra&) override { got("range"); }

    void got(const std::string& message)
    {
        log.push_back(message);
        if (message == at)
            held.reset();
    }
    std::shared_ptr<vistra::Vistra>& held;
    std::string at;
    std::vector<std::string> log;
};

// A 2D chart of 400 x 300 points on the recording back end whose core
// chart the public chart alone holds.
struct HeldOnce {
    HeldOnce()
    {
        ground.grafon = nullptr;
        NGLRecording(ground.manager->stateManager())->setViewPort(0, 0, 400, 300, false);
        NSmartPtr<CountedCore> core = CountedCore::chart(ground.manager);
        core->setFrame(NRect{{0, 0}, {400, 300}});
        GrafonRotateRenderTree* viewport = core->viewport();
        viewport->setFrame(NRect{{0, 0}, {400, 300}});
        viewport->setDrawIn3D(false);
        viewport->setContentRect(NRect{{0, 0}, {1, 1}});
        viewport->setPivot(NPoint{0.5, 0.5});
        NMainThreadDispatcher::shared().runUntilIdle();
        ground.manager->commitTransaction();
        chart = vistra::ChartAccess::createWithGrafon(core);
    }
    // The chart and its core are gone once the render side let go of what
    // it held for them.
    void expectAllGone()
    {
        EXPECT_FALSE(chart);
        NMainThreadDispatcher::shared().runUntilIdle();
        ground.manager->renderFrame();
        EXPECT_EQ(CountedCore::alive(), 0);
    }
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
};

} // namespace releaseindelegatetests

using releaseindelegatetests::HeldOnce;
using releaseindelegatetests::ReleasingDelegate;

// The zoom phase and the moves a pinch and a pan fire reach the delegate
// inside performScaleAt and performScrollAt; the chart let go from the
// message goes when the call returns.
TEST(ReleaseInDelegate, AnImmediateMessageMayReleaseTheChartInsideTheCallThatFiredIt)
{
    // Each gesture is a row of the application's calls; those after the
    // release find no chart to call.
    using Step = std::function<void(vistra::Vistra&)>;
    const vistra::Point2D centre{200, 150};
    const Step pinchBegan = [&](vistra::Vistra& chart) { chart.performScaleAt(centre, {1, 1}, 1, 0, 0); };
    const Step pinched = [&](vistra::Vistra& chart) { chart.performScaleAt(centre, {1, 1}, 1.5f, 0, 1); };
    const Step pinchEnded = [&](vistra::Vistra& chart) { chart.performScaleAt(centre, {1, 1}, 1.5f, 0, 2); };
    const Step panBegan = [&](vistra::Vistra& chart) { chart.performScrollAt(centre, {0, 0}, {0, 0}, 1, 0); };
    const Step panned = [&](vistra::Vistra& chart) { chart.performScrollAt(centre, {30, 10}, {0, 0}, 1, 1); };
    const Step panEnded = [&](vistra::Vistra& chart) { chart.performScrollAt(centre, {30, 10}, {0, 0}, 1, 2); };
    const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
        {"zoom phase", {pinchBegan, pinched, pinchEnded}},
        {"moved", {panBegan, panned, panEnded}},
    };
    for (const auto& [message, steps] : cases) {
        SCOPED_TRACE(message);
        HeldOnce held;
        auto delegate = std::make_shared<ReleasingDelegate>(held.chart, message);
        held.chart->setDelegate(delegate);
        for (const Step& step : steps)
            if (std::shared_ptr<vistra::Vistra> chart = held.chart) {
                vistra::Vistra& raw = *chart;
                chart.reset();
                step(raw);
            }
        ASSERT_FALSE(delegate->log.empty());
        EXPECT_EQ(delegate->log.back(), message);
        held.expectAllGone();
    }
}

// The posted messages reach the delegate on a later turn, with the chart
// held for the message.
TEST(ReleaseInDelegate, APostedMessageMayReleaseTheChart)
{
    using Fire = std::function<void(Grafon&)>;
    const std::vector<std::pair<std::string, Fire>> cases = {
        {"selected", [](Grafon& core) { core.pointSelectedCallback.perform(NSmartPtr<GrafonPoint>()); }},
        {"hovered",
         [](Grafon& core) { core.pointHoveredCallback.perform(NSmartPtr<GrafonPoint>(), NGLEventPhaseBegan); }},
        {"time index", [](Grafon& core) { core.timeIndexChangedCallback.perform(2.0); }},
        {"animation ended",
         [](Grafon& core) {
             core.animationEndedCallback.perform(NSmartPtr<NObject>(core.viewport()), GrafonAnimationTypeZoom);
         }},
    };
    for (const auto& [message, fire] : cases) {
        SCOPED_TRACE(message);
        HeldOnce held;
        auto delegate = std::make_shared<ReleasingDelegate>(held.chart, message);
        held.chart->setDelegate(delegate);
        fire(*vistra::ChartAccess::grafon(*held.chart));
        EXPECT_TRUE(delegate->log.empty());
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_EQ(delegate->log, std::vector<std::string>{message});
        held.expectAllGone();
    }
}
