// The index of newest transaction entries at 10x and 100x the pairs: a
// frame's worth of changes stored, looked up and removed again, for objects
// laid out as the allocator lays them out, and for objects whose addresses
// all hash to one home (the worst a table without a salt can be given).
// The index keeps addresses only, so the objects here are made-up addresses
// that nothing reads through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "NGLEntryIndex.h"

namespace entryindexbench {

namespace {

constexpr int kKeysPerObject = 4;

// Addresses 64 bytes apart, as objects of one size come from the allocator.
std::vector<const NGLObject*> spacedObjects(int64_t count)
{
    std::vector<const NGLObject*> objects;
    objects.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        objects.push_back(reinterpret_cast<const NGLObject*>(uintptr_t(0x10000000) + uintptr_t(i) * 64));
    return objects;
}

// Addresses whose hash has no high bits, so that every one has home 0 in a
// table of any size: the inverse of the index's multiplier undoes it.
std::vector<const NGLObject*> collidingObjects(int64_t count)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t inverse = kMultiplier; // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - kMultiplier * inverse;
    std::vector<const NGLObject*> objects;
    objects.reserve(size_t(count));
    for (uint64_t low = 1; int64_t(objects.size()) < count; ++low) {
        const uint64_t shifted = low * inverse;
        if (shifted >> 60)
            continue; // would not survive the shift back
        objects.push_back(reinterpret_cast<const NGLObject*>(uintptr_t(shifted << 4)));
    }
    return objects;
}

void runIndex(benchmark::State& state, const std::vector<const NGLObject*>& objects)
{
    auto* entry = reinterpret_cast<NGLStateTransactionEntry*>(uintptr_t(0x1000));
    NGLEntryIndex index;
    for (auto _ : state) {
        for (const NGLObject* object : objects)
            for (int key = 0; key < kKeysPerObject; ++key)
                index.set(object, key, entry);
        size_t found = 0;
        for (const NGLObject* object : objects)
            for (int key = 0; key < kKeysPerObject; ++key)
                found += index.find(object, key) != nullptr;
        for (const NGLObject* object : objects)
            for (int key = 0; key < kKeysPerObject; ++key)
                index.eraseIfStored(object, key, entry);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(objects.size()) * kKeysPerObject);
}

void BM_EntryIndexSpaced(benchmark::State& state) { runIndex(state, spacedObjects(state.range(0))); }
void BM_EntryIndexColliding(benchmark::State& state) { runIndex(state, collidingObjects(state.range(0))); }

} // namespace

BENCHMARK(BM_EntryIndexSpaced)->Arg(2500)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryIndexColliding)->Arg(250)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);

} // namespace entryindexbench
