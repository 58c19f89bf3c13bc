// Dispatch of a cursor move through a render tree of 1,024 sprites (a
// 32 x 32 grid) that none of them consumes: the search asks every sprite's
// hit test through the thread-safe accessors (frame, alpha, sub-objects
// and the published transform, each read under the render manager's
// mutex) before the event is found unconsumed. This is the most a pointer
// event costs in such a scene; a consumed event stops earlier.
// Target: one event through 1,024 sprites under 2 ms on one core (about
// 0.9 ms of processor time when written).
#include <benchmark/benchmark.h>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"

namespace eventdispatchbench {

namespace {

constexpr int kSide = 32;

void BM_UnconsumedCursorMoveThrough1024Sprites(benchmark::State& state)
{
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    NSmartPtr<NGLRenderTree> tree = manager->createDefaultGLObject<NGLRenderTree>();
    tree->setFrame(NRect{{0, 0}, {kSide * 20.0, kSide * 20.0}});
    manager->addRenderer(tree);
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            NSmartPtr<NGLSprite> sprite = manager->createDefaultGLObject<NGLSprite>();
            sprite->setFrame(NRect{{column * 20.0, row * 20.0}, {10, 10}});
            tree->addSubObject(sprite);
        }
    }
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
    // Over the first sprite, which the search reaches last.
    NSmartPtr<NGLMouseEvent> move = NGLMouseEvent::cursorMovedEvent(NPoint{5, 5});
    for (auto _ : state)
        manager->dispatchEvent(move);
    state.counters["sprites"] = double(kSide * kSide);
    state.SetItemsProcessed(int64_t(state.iterations()));
    manager->cleanup();
}
BENCHMARK(BM_UnconsumedCursorMoveThrough1024Sprites)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace eventdispatchbench
