// A drawer's per-point cache over a series of 100,000 points whose every
// update moves half of them: the even points keep their positions in the
// enumeration, the odd ones take positions past the old end, so half of
// the old entries are matched (updateCachedStruct takes them as previous
// states), half of the points are new, and half of the old entries
// vanish and are restored (restoredCachedStruct) as the drawers do for
// their collapsing remains.
//
// Counters: bytes allocated per update. Only the new cache allocates (one
// entry and its vectors per stored point); the vector storage must stop
// allocating once its lists reached their largest length, which the
// storage-only run (no cache, as in streaming mode) shows as 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "GrafonDrawer.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"

namespace drawercachebench {

namespace {

constexpr uint64_t kPoints = 100000;
constexpr int64_t kVectors = 3;

std::atomic<int64_t> g_bytes{0};
void countBytes(size_t size) { g_bytes.fetch_add(int64_t(size), std::memory_order_relaxed); }

// Builds every point of one update; `round` moves the odd points.
NSmartPtr<NMutableArray> buildUpdate(GrafonDrawer* drawer, uint64_t round, bool keepCache)
{
    NSmartPtr<NMutableArray> cache = keepCache ? NMutableArray::mutableArray() : nullptr;
    GrafonVectorStorage* storage = drawer->vectorStorage();
    storage->clear();
    for (uint64_t i = 0; i < kPoints; ++i) {
        const uint64_t position = (i % 2 == 0) ? i : kPoints + i / 2 + (round % 2);
        storage->initWithCount(kVectors);
        for (int64_t k = 0; k < kVectors; ++k)
            storage->current[uint64_t(k)] = GrafonVector(float(i), float(round + k), 0, 1, true);
        drawer->updateCachedStruct(cache, 0, position, 1, false, true);
    }
    drawer->forEachVanishedEntry(
        [&](uint64_t, uint64_t, GrafonStructValue* entry) { drawer->restoredCachedStruct(entry); });
    return cache;
}

void runUpdates(benchmark::State& state, bool keepCache)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    drawer->setPreviousCache(buildUpdate(drawer, 0, true));
    uint64_t round = 1;
    int64_t bytes = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        g_bytes = 0;
        NSetMallocHook(countBytes);
        NSmartPtr<NMutableArray> cache = buildUpdate(drawer, round++, keepCache);
        NSetMallocHook(nullptr);
        bytes += g_bytes.load();
        ++updates;
        state.PauseTiming();
        if (keepCache)
            drawer->setPreviousCache(cache);
        cache = nullptr;
        state.ResumeTiming();
    }
    state.counters["bytes/update"] = double(bytes) / double(updates);
    state.counters["bytes/point"] = double(bytes) / double(updates) / double(kPoints);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}

void BM_CacheUpdateHalfMoved(benchmark::State& state) { runUpdates(state, true); }
void BM_StorageOnlyUpdate(benchmark::State& state) { runUpdates(state, false); }

} // namespace

BENCHMARK(BM_CacheUpdateHalfMoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageOnlyUpdate)->Unit(benchmark::kMillisecond);

} // namespace drawercachebench
