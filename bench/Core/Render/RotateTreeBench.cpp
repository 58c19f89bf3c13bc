// The per-frame update of a rotating 3D chart on the recording back end:
// the main render tree turns permanently about Y, then hands its per-frame
// record and content transform to 1, 10 or 50 zoomer-like objects, each of
// which reads the record by class query and with it a box of 8 children,
// as zoomers with their drawers do. A frame is one commit and one prepare.
#include <benchmark/benchmark.h>

#include "GrafonRotateRenderTree.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"

namespace rotatetreebench {

namespace {

N_DECLARE_CLASSNAME(BenchZoomer);
N_DEFINE_CLASSNAME(BenchZoomer);

// Reads the record as a zoomer does before preparing its drawers.
class BenchZoomer : public NInherits<BenchZoomer, NGLSceneObject, BenchZoomer_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override
    {
        if (GrafonUserInfo* record = NQueryClass<GrafonUserInfo>(info->userInfo.get()))
            transition += record->transition;
        return NGLSceneObject::prepare(info);
    }
    float transition = 0;
};

void BM_RotatingChartFrame(benchmark::State& state)
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    NGLRecording(manager->stateManager())->setViewPort(0, 0, 1024, 768, false);
    manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {1024, 768}});
    NSmartPtr<GrafonRotateRenderTree> tree = manager->createDefaultGLObject<GrafonRotateRenderTree>();
    tree->setFrame(NRect{{0, 0}, {1024, 768}});
    tree->setDrawIn3D(true);
    tree->setProjection(NTransform::makePerspective(0.8f, 1024.0f / 768, 0.1f, 100));
    tree->setPixelScale(0.002f);
    tree->setAxesOffsets(NVector(-0.5f, -0.5f, -0.5f, 1));
    tree->setPermanentRotationY(true);
    tree->setPermanentRotationYSpeed(0.5f);
    for (int64_t i = 0; i < state.range(0); ++i) {
        NSmartPtr<BenchZoomer> zoomer = manager->createDefaultGLObject<BenchZoomer>();
        for (int child = 0; child < 8; ++child)
            zoomer->addSubObject(manager->createDefaultGLObject<NGLSceneObject>());
        tree->addSubObject(zoomer);
    }
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
    for (auto _ : state) {
        manager->commitTransaction();
        benchmark::DoNotOptimize(tree->prepareScene(1.0f / 60));
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

} // namespace

BENCHMARK(BM_RotatingChartFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace rotatetreebench
