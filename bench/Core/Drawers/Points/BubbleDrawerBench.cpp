// The bubble drawer's per-frame work on the render side, on the recording
// back end (no drawing):
//  - BM_GasStep/n: one step of the gas simulation over n bubbles of one
//    series that prevents overlapping, crowded so that many pairs touch
//    (the repulsion visits every pair). A step runs every frame for 300
//    frames after each restart; compare with the 16.7 ms of a 60 Hz frame
//    (1,500 and 2,000 show where the step alone passes half a frame).
//  - BM_InterpolateFrame/n: the drawer's prepare over n bubbles while the
//    time slider plays: every displayer interpolates position, angles,
//    size, fill and border between two states at a fractional time index
//    (a new index each frame). CPU time per frame on this thread.
#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <random>

#include "Grafon.h"
#include "GrafonBubbleDrawer.h"
#include "GrafonBubbleSeries.h"
#include "GrafonMarker.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonUserInfo.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"

namespace bubbledrawerbench {

namespace {

constexpr int kStates = 10;

struct BubbleChart {
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonBubbleDrawer> drawer;

    // n bubbles of `kStates` states each, scattered over a square of side
    // `spread` in the middle of axes that map values to themselves.
    BubbleChart(int n, double spread, bool preventOverlapping, int32_t iterations)
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        chart = Grafon::grafon(manager);
        for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind) {
            GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
            axis->m_min = 0;
            axis->m_max = 100;
            axis->m_length = 100;
            axis->m_hasOffset = false;
            axis->updateAtomicCache();
        }
        chart->sizeAxis()->updateData(0, 1);
        chart->seriesSettings<GrafonBubbleSeriesSettings>()->gasSimulationIterations = iterations;

        NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
        NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
        marker->setShape(1);
        series->setMarker(marker);
        series->m_preventOverlapping = preventOverlapping;
        chart->addSeries(series);
        std::mt19937 random(1);
        std::uniform_real_distribution<double> place(50 - spread / 2, 50 + spread / 2);
        std::uniform_real_distribution<float> size(0.5f, 2.0f);
        for (int i = 0; i < n; ++i) {
            NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
            for (int s = 0; s < kStates; ++s) {
                NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(place(random), place(random));
                NSmartPtr<GrafonMarker> own = GrafonMarker::marker();
                own->setSize(size(random));
                own->setAngleZ(0.1f * float(s));
                own->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(uint8_t(25 * s), 0, 0, 255)));
                own->setBorderBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 0, 255, 255)));
                own->setBorderThickness(1 + s);
                state->setMarker(own);
                states->addObject(state);
            }
            series->addPoint(GrafonPoint::pointWithStates(states));
        }
        drawer = chart->getDrawerOfType<GrafonBubbleDrawer>(true, false, true, false);
        drawer->addSeries(series);
        drawer->updateData();
        commit();
    }
    ~BubbleChart()
    {
        drawer = nullptr;
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    NSmartPtr<NGLPrepareInfo> frameInfo() const
    {
        const NRect rect{{0, 0}, {1024, 768}};
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), rect,
                                                                     rect, 1.0f / 60, false, false, 1, NPoint{0, 0});
        info->userInfo = GrafonZoomInfo::zoomInfo(true, 1, GrafonZoomDirectionBoth, NPoint{1, 1}, NPoint{0, 0});
        return info;
    }
};

void BM_GasStep(benchmark::State& state)
{
    const int n = int(state.range(0));
    // Crowded: the bubbles cover about twice the square they sit in.
    BubbleChart c(n, std::sqrt(double(n)) * 1.0, true, INT_MAX);
    NSmartPtr<NGLPrepareInfo> info = c.frameInfo();
    // The first frame places every bubble and prepares their sizes.
    c.drawer->prepare(info);
    NArray* bubbles = c.drawer->gasDisplayersNonatomic();
    const NRect rect = info->bounds;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.drawer->simulateGas(bubbles, rect, NPoint{1, 1}));
    state.counters["pairs"] = double(n) * double(n - 1) / 2;
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_InterpolateFrame(benchmark::State& state)
{
    const int n = int(state.range(0));
    BubbleChart c(n, 100, false, 300);
    NSmartPtr<NGLPrepareInfo> info = c.frameInfo();
    float t = 0;
    for (auto _ : state) {
        // The slider moves on by a frame's share of an index.
        t += 0.01f;
        if (t >= kStates - 1)
            t = 0;
        c.chart->setValueForProp(NNumber::numberWithFloat(t), GrafonTimeIndexPropKey);
        c.drawer->prepare(info);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(BM_GasStep)->Arg(100)->Arg(500)->Arg(1000)->Arg(1500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolateFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bubbledrawerbench
