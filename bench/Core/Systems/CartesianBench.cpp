// The cartesian system's own work, on the recording back end:
// - BM_PlanePolygonInBox: one user plane cut by the twelve box edges,
//   mapped to the scene, and put in fan order (a hexagonal cut);
// - BM_CartesianLayout: the system's layout (planes, axes' labels and
//   decorations, border) with the three background planes shown, in 2D and
//   3D. The posted properties are committed outside the timed part.
#include <benchmark/benchmark.h>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPlane.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLContext.h"
#include "NGLRenderManager.h"

namespace cartesianbench {

namespace {

void BM_PlanePolygonInBox(benchmark::State& state)
{
    NSmartPtr<GrafonPlane> plane = GrafonPlane::plane(1, 1, 1, -150, nullptr);
    const double lo[3] = {0, 0, 0};
    const double hi[3] = {100, 100, 100};
    GrafonPlanePoint normal;
    for (auto _ : state) {
        std::vector<GrafonPlanePoint> polygon = plane->polygonInBox(
            lo, hi, 1e-4,
            [](const GrafonPlanePoint& p) {
                return GrafonPlanePoint{p.x * 0.01, p.y * 0.02, p.z * 0.01};
            },
            normal);
        benchmark::DoNotOptimize(polygon.data());
    }
}
BENCHMARK(BM_PlanePolygonInBox)->Unit(benchmark::kNanosecond);

void BM_CartesianLayout(benchmark::State& state)
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    NSmartPtr<Grafon> chart = Grafon::grafon(manager);
    chart->setDrawIn3D(state.range(0) != 0);
    GrafonCartesianSystem* system = chart->cartesianSystem();
    for (GrafonAxesPlane* plane : {system->xyPlane(), system->xzPlane(), system->yzPlane()})
        plane->setVisible(true);
    system->yAxis()->m_hasData = true;
    chart->setFrame(NRect{{0, 0}, {1024, 768}});
    chart->layout();
    for (auto _ : state) {
        system->layout();
        state.PauseTiming();
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        state.ResumeTiming();
    }
    chart = nullptr;
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_CartesianLayout)->ArgName("3D")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace cartesianbench
