// Callouts kept apart by the tooltip holder (overlap prevention 2) in one
// frame: every callout tries its four diagonal places against the frames
// of those placed before it, so the work grows with the square of their
// number; those that find no place are stacked in the two columns by the
// holder's prepare. Anchors spread over an 800 x 600 point chart, short
// labels measured by the real text layer, distance 30.
// Target: 200 callouts well inside one 16 ms frame on one core.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "GrafonCallout.h"
#include "GrafonTooltipHolder.h"
#include "GrafonUserInfo.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"

namespace calloutbench {

namespace {

N_DECLARE_CLASSNAME(CalloutBenchChart);
N_DEFINE_CLASSNAME(CalloutBenchChart);

class CalloutBenchChart
    : public NInheritsImplements1<CalloutBenchChart, NObject, MWChartSettingsDelegate, CalloutBenchChart_className> {
public:
    NSmartPtr<NGLRenderManager> chartSettingsRenderManager() override { return manager; }
    NRect chartSettingsFrame() override { return NRect{{0, 0}, {800, 600}}; }
    bool chartSettingsUsingRightToLeft() override { return false; }
    NSmartPtr<NString> chartSettingsNoDataText() override { return nullptr; }
    NGLMargin chartSettingsMargin() override { return NGLMargin{0, 0, 0, 0}; }
    void chartSettingsSetNeedsLayout() override {}

    NSmartPtr<NGLRenderManager> manager;
};

struct CalloutFrame {
    explicit CalloutFrame(int64_t count)
    {
        chart->manager = NGLRenderManager::renderManager();
        holder = chart->manager->createGLObject<GrafonTooltipHolder>();
        holder->setChartSettingsDelegate(chart.get());
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0, 800), y(0, 600);
        for (int64_t i = 0; i < count; ++i) {
            NSmartPtr<GrafonCallout> callout = chart->manager->createDefaultGLObject<GrafonCallout>();
            callout->setChartSettingsDelegate(chart.get());
            callout->setText(NString::stringWithUTF8String(("Point " + std::to_string(i)).c_str()).get());
            callout->setDistance(30);
            callout->setPreventOverlapping(GrafonCalloutOverlappingPreventionDiagonals);
            holder->addSubObject(callout);
            callouts.push_back(callout);
            anchors.emplace_back(std::round(x(random)), std::round(y(random)), 0, 1);
        }
        commit();
        info = NGLPrepareInfo::prepareInfo(NTransform::makeIdentity(), NTransform::makeIdentity(),
                                           NTransform::makeIdentity(), NRect{{0, 0}, {800, 600}},
                                           NRect{{0, 0}, {800, 600}}, 0, false, false, 1, NPoint{0, 0});
        info->userInfo = GrafonUserInfo::userInfo(true, 1);
    }
    ~CalloutFrame()
    {
        callouts.clear();
        holder = nullptr;
        chart->manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        chart->manager->commitTransaction();
    }
    // One frame: the origins report, then the holder's prepare lays out
    // the columns.
    void frame()
    {
        for (size_t i = 0; i < callouts.size(); ++i)
            callouts[i]->projectToPoint(callouts[i]->origin(), anchors[i]);
        holder->prepare(info);
    }

    NSmartPtr<CalloutBenchChart> chart = NNew<CalloutBenchChart>();
    NSmartPtr<GrafonTooltipHolder> holder;
    std::vector<NSmartPtr<GrafonCallout>> callouts;
    std::vector<NVector> anchors;
    NSmartPtr<NGLPrepareInfo> info;
};

void BM_CalloutsPreventingOverlap(benchmark::State& state)
{
    CalloutFrame fixture(state.range(0));
    fixture.frame(); // bubbles drawn once
    for (auto _ : state) {
        fixture.frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // How many found a diagonal place in the last frame, and a bubble's width.
    fixture.frame();
    double placed = 0;
    for (const auto& callout : fixture.callouts)
        placed += callout->lineModelNonatomic() && callout->frameNonatomic().size.width > 0;
    state.counters["drawn"] = placed;
    state.counters["width"] = fixture.callouts[0]->frameNonatomic().size.width;
}
BENCHMARK(BM_CalloutsPreventingOverlap)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace calloutbench
