// The colour-picking identifier pool under a large chart's churn: 100,000
// identifiers taken through the render manager (one object at a time, as
// pickable points take theirs) and given back in random order. Returns in
// random order cut the free list into tens of thousands of ranges before
// they join up again, so each take and give-back must stay logarithmic in
// the number of ranges. The counters report the time per operation, the
// most ranges the pool held, and the ranges left at the end, which must be
// 1: everything given back joins into the range the pool started with.
// Times are the thread's processor time.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <random>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "NGLRenderersHolder.h"
#include "NGLSceneObject.h"

namespace coloridbench {

namespace {

constexpr unsigned int kIds = 100000;

// The calling thread's processor time, so that the figures hold on a
// machine busy with other work.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Identifiers per object: 1 for single points, more for objects that pick
// several parts.
void BM_TakeAndGiveBackInRandomOrder(benchmark::State& state)
{
    const unsigned int perObject = static_cast<unsigned int>(state.range(0));
    const unsigned int objects = kIds / perObject;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    std::mt19937 random(7);
    std::vector<NTRawArray<unsigned int>> held(objects);
    double takeSeconds = 0, giveBackSeconds = 0;
    uint64_t peakRanges = 0, rangesAtEnd = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        for (NTRawArray<unsigned int>& ids : held)
            manager->takeColorIds(perObject, ids);
        takeSeconds += threadSeconds() - start;

        state.PauseTiming();
        std::shuffle(held.begin(), held.end(), random);
        state.ResumeTiming();

        // Timed in blocks, with the pool's size read between them.
        for (uint64_t block = 0; block < held.size(); block += 1000) {
            uint64_t blockEnd = std::min<uint64_t>(held.size(), block + 1000);
            double returning = threadSeconds();
            for (uint64_t i = block; i < blockEnd; ++i)
                manager->giveBackColorIds(held[i]);
            giveBackSeconds += threadSeconds() - returning;
            state.PauseTiming();
            peakRanges = std::max<uint64_t>(peakRanges, manager->freeColorIdRanges().size());
            state.ResumeTiming();
        }
        rangesAtEnd = manager->freeColorIdRanges().size();
    }
    double iterations = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kIds);
    state.counters["take_ns_per_id"] = takeSeconds / iterations / kIds * 1e9;
    state.counters["give_back_ns_per_id"] = giveBackSeconds / iterations / kIds * 1e9;
    state.counters["take_ns_per_call"] = takeSeconds / iterations / objects * 1e9;
    state.counters["give_back_ns_per_call"] = giveBackSeconds / iterations / objects * 1e9;
    state.counters["peak_ranges"] = double(peakRanges);
    state.counters["ranges_at_end"] = double(rangesAtEnd);
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_TakeAndGiveBackInRandomOrder)->ArgName("ids_per_object")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// A chart line of a million selectable points: its probe batches take
// 4096 identifiers each from the pool and register them under the batch,
// one object per batch. The counters report the bytes the picking table and
// the objects' lists of identifiers hold once all are registered (the
// memory the line costs the render side), and the time per identifier to
// register them, to give half the batches back and to forget the other
// half as a batch going away does.
void BM_RegisterAMillionIdsInBatches(benchmark::State& state)
{
    constexpr unsigned int kPoints = 1000000, kBatch = 4096;
    constexpr unsigned int kBatches = (kPoints + kBatch - 1) / kBatch; // 245
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    NGLRenderersHolder* holder = manager->renderersHolder();
    std::vector<NSmartPtr<NGLSceneObject>> batches;
    for (unsigned int b = 0; b < kBatches; ++b)
        batches.push_back(NNew<NGLSceneObject>());
    std::vector<NTRawArray<unsigned int>> ids(kBatches);
    double registerSeconds = 0, removeSeconds = 0, forgetSeconds = 0;
    uint64_t tableBytes = 0, listBytes = 0, registered = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        for (unsigned int b = 0; b < kBatches; ++b)
            manager->addObjectToLookupColorTable(batches[b], std::min(kBatch, kPoints - b * kBatch), ids[b]);
        registerSeconds += threadSeconds() - start;

        state.PauseTiming();
        registered = holder->lookupCountNonatomic();
        tableBytes = holder->lookupTableBytesNonatomic();
        listBytes = holder->lookupObjectIdsBytesNonatomic();
        state.ResumeTiming();

        start = threadSeconds();
        for (unsigned int b = 0; b < kBatches; b += 2)
            manager->removeFromLookupColorTable(ids[b]);
        removeSeconds += threadSeconds() - start;
        start = threadSeconds();
        for (unsigned int b = 1; b < kBatches; b += 2) {
            manager->forgetLookupObject(batches[b]);
            manager->giveBackColorIds(ids[b]);
        }
        forgetSeconds += threadSeconds() - start;
    }
    double iterations = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["registered"] = double(registered);
    state.counters["table_bytes"] = double(tableBytes);
    state.counters["object_ids_bytes"] = double(listBytes);
    state.counters["bytes_per_id"] = double(tableBytes + listBytes) / kPoints;
    state.counters["register_ns_per_id"] = registerSeconds / iterations / kPoints * 1e9;
    state.counters["remove_ns_per_id"] = removeSeconds / iterations / (kPoints / 2) * 1e9;
    state.counters["forget_ns_per_id"] = forgetSeconds / iterations / (kPoints / 2) * 1e9;
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_RegisterAMillionIdsInBatches)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace coloridbench
