// The property transactions under the load of a large chart's data change:
// 10,000 immediate and 5,000 animated entries over 100 objects and 20 keys,
// posted from a second thread inside one transaction. A frame's share
// (endTransaction, the main-thread tick and the commit) must stay well
// under a 16 ms frame on one core; the getters scan long pending lists.
// The parent of an object beside a million pending children is answered
// without walking them.
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace transactionbench {

namespace {

constexpr int kObjects = 100;
constexpr int kKeys = 20;
constexpr int kImmediate = 10000;
constexpr int kAnimated = 5000;

N_DECLARE_CLASSNAME(BenchObject);
N_DEFINE_CLASSNAME(BenchObject);

// An engine object with keys 1 to kKeys.
class BenchObject : public NInherits<BenchObject, NGLObject, BenchObject_className> {
public:
    bool setValueForProp(NObject* value, int key) override
    {
        if (key < 1 || key > kKeys)
            return NGLObject::setValueForProp(value, key);
        m_values[key] = value;
        return true;
    }
    NSmartPtr<NObject> getValueForProp(int key) const override
    {
        if (key < 1 || key > kKeys)
            return NGLObject::getValueForProp(key);
        return m_values[key];
    }

private:
    NSmartPtr<NObject> m_values[kKeys + 1];
};

N_DECLARE_CLASSNAME(SteppedClock);
N_DEFINE_CLASSNAME(SteppedClock);

class SteppedClock : public NInherits<SteppedClock, NGLClock, SteppedClock_className> {
public:
    double now() override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 1.0;
};

struct Scene {
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    NSmartPtr<SteppedClock> clock = NNew<SteppedClock>();
    std::vector<NSmartPtr<BenchObject>> objects;

    Scene()
    {
        manager->setClock(clock);
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(manager->createDefaultGLObject<BenchObject>());
    }
    ~Scene()
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    // Entry i goes to object i % 100 and key 1 + (i / 100) % 20. The
    // animations are long, so that they are still running at every frame.
    void post(int i, bool animated)
    {
        BenchObject* object = objects[i % kObjects];
        int key = 1 + (i / kObjects) % kKeys;
        if (animated)
            manager->addToTransaction(object, NNumber::numberWithFloat(0.0f), NNumber::numberWithFloat(float(i)), key,
                                      1000.0f, 0.0f, false, false);
        else
            manager->addToTransaction(object, NNumber::numberWithFloat(float(i)), key);
    }

    // The batch, posted from a second thread; returns the seconds its
    // endTransaction took.
    double postBatchFromAnotherThread()
    {
        double endSeconds = 0;
        std::thread writer([&] {
            manager->beginTransaction();
            for (int i = 0; i < kImmediate + kAnimated; ++i)
                post(i, i % 3 == 2);
            auto start = std::chrono::steady_clock::now();
            manager->endTransaction();
            endSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        writer.join();
        return endSeconds;
    }
};

double secondsOf(const std::function<void()>& body)
{
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frame that receives the batch: endTransaction on the writer, then
// the tick and the commit on the main thread.
void BM_FrameReceivingTheBatch(benchmark::State& state)
{
    double endTotal = 0;
    for (auto _ : state) {
        Scene scene;
        double seconds = scene.postBatchFromAnotherThread();
        endTotal += seconds;
        seconds += secondsOf([&] {
            NMainThreadDispatcher::shared().runPending();
            scene.manager->commitTransaction();
        });
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kImmediate + kAnimated));
    state.counters["endTransaction_us"] = endTotal / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_FrameReceivingTheBatch)->UseManualTime()->Unit(benchmark::kMillisecond);

// A later frame: the running animations set a value each, the changes
// queued behind them wait.
void BM_FrameWhileTheBatchAnimates(benchmark::State& state)
{
    Scene scene;
    scene.postBatchFromAnotherThread();
    NMainThreadDispatcher::shared().runPending();
    scene.manager->commitTransaction();
    for (auto _ : state) {
        scene.clock->advance(0.016);
        scene.manager->commitTransaction();
    }
    state.counters["pending"] = double(scene.manager->workingEntryCount());
}
BENCHMARK(BM_FrameWhileTheBatchAnimates)->Unit(benchmark::kMillisecond);

// A thread-safe getter while the batch waits in the main table: 750
// entries per key. An object's newest entry lies within the last 100 of
// its key's list; an object without entries scans the whole list and
// then asks the object.
void BM_GetterOverLongPendingLists(benchmark::State& state)
{
    Scene scene;
    scene.postBatchFromAnotherThread();
    NSmartPtr<BenchObject> outsider = scene.manager->createDefaultGLObject<BenchObject>();
    bool miss = state.range(0) != 0;
    int index = 0;
    for (auto _ : state) {
        BenchObject* object = miss ? outsider.get() : scene.objects[index++ % kObjects].get();
        benchmark::DoNotOptimize(scene.manager->getAtomicValueFromObject<NNumber>(object, 1 + index % kKeys));
    }
}
BENCHMARK(BM_GetterOverLongPendingLists)->ArgName("miss")->Arg(0)->Arg(1);

// A chart of a million selectable points: one parent waits with a pending
// list of that many children while more objects are added elsewhere, and
// each addition asks the parent of the object (and of its new parent's
// ancestors). The question must not walk the long list: the time per
// question stays flat from a thousand children to a million.
void BM_ParentBesideALongPendingList(benchmark::State& state)
{
    Scene scene;
    const int64_t children = state.range(0);
    NSmartPtr<BenchObject> parent = scene.manager->createDefaultGLObject<BenchObject>();
    scene.manager->setAtomicToObjectInRenderThread(parent, NMutableArray::mutableArray(), 1);
    NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
    for (int64_t i = 0; i < children; ++i)
        list->addObject(scene.manager->createDefaultGLObject<BenchObject>());
    scene.manager->addSubObjectsFromArrayAtomic(parent, list);
    NSmartPtr<BenchObject> label = scene.manager->createDefaultGLObject<BenchObject>();
    NObject* member = list->objectAtIndexNR(uint64_t(children / 2));
    bool found = true;
    for (auto _ : state) {
        found = found && !scene.manager->parentFromTransaction(label, nullptr);
        found = found && scene.manager->parentFromTransaction(static_cast<NGLObject*>(member), nullptr) == parent;
    }
    if (!found)
        state.SkipWithError("a parent was answered wrongly");
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_ParentBesideALongPendingList)->ArgName("children")->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace transactionbench
