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

} // namespace
