// The chart's background and legends draw through tiled sprites: the cost
// of cutting a 2048 x 1536 bitmap into 256-pixel tiles on the recording
// back end (models built, every tile uploaded), and of the updatable
// sprite's reload of one small marked rectangle, which must touch a single
// tile whatever the bitmap's size.
#include <benchmark/benchmark.h>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NGLUpdatableTiledSprite.h"

namespace tiledspritebench {

namespace {

constexpr int64_t kWidth = 2048;
constexpr int64_t kHeight = 1536;

NSmartPtr<NGLRenderManager> recordingManager()
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    return NGLRenderManager::renderManager(NGLContext::context(params));
}

NSmartPtr<NBitmap> benchBitmap()
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{kWidth, kHeight});
    return bitmap;
}

void commit(NGLRenderManager* manager)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

void BM_TiledSpriteFullGrid(benchmark::State& state)
{
    NSmartPtr<NGLRenderManager> manager = recordingManager();
    NSmartPtr<NGLTiledSprite> sprite = manager->createDefaultGLObject<NGLTiledSprite>();
    sprite->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
    sprite->setGridSize(NIntSize{kWidth, kHeight});
    sprite->setBitmap(benchBitmap());
    commit(manager);
    NGLRecordingStateManager* recording = NGLRecording(manager->stateManager());
    for (auto _ : state) {
        sprite->setBitmapNonatomic(sprite->bitmapNonatomic()); // marks the grid dirty
        sprite->createGrid();
        recording->clearCalls();
    }
    state.counters["tiles"] = double(sprite->gridNonatomic().textures->count());
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_TiledSpriteFullGrid)->Unit(benchmark::kMicrosecond);

void BM_UpdatableTiledSpriteSmallReload(benchmark::State& state)
{
    NSmartPtr<NGLRenderManager> manager = recordingManager();
    NSmartPtr<NGLUpdatableTiledSprite> sprite = manager->createDefaultGLObject<NGLUpdatableTiledSprite>();
    sprite->setGridSize(NIntSize{kWidth, kHeight});
    sprite->setBitmap(benchBitmap());
    sprite->reloadDirtyRect();
    commit(manager);
    NGLRecordingStateManager* recording = NGLRecording(manager->stateManager());
    for (auto _ : state) {
        sprite->updateRectNonatomic(NIntRect{{700, 300}, {20, 20}});
        sprite->reloadDirtyRectNonatomic();
        recording->clearCalls();
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_UpdatableTiledSpriteSmallReload)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace tiledspritebench
