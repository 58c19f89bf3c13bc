// Index sets, URLs, identifiers and the constant-string pool.
//
//   BM_IndexSetAddSpread / BM_StdSetInsertSpread: adding N indexes that
//   leave gaps (every other index, shuffled), so the set holds N ranges.
//   BM_IndexSetContains / BM_StdSetContains: membership of random indexes in
//   such a set of N ranges.
//   BM_URLParse: parsing a URL with user information, port, path, query and
//   fragment; BM_URLAbsoluteString: writing it back.
//   BM_GUIDRandom: a random identifier from the kernel's source.
//   BM_ConstStringPoolLookup: finding a known address among N texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "NConstStringPool.h"
#include "NGUID.h"
#include "NIndexSet.h"
#include "NURL.h"

namespace identifiersbench {

namespace {

std::vector<uint64_t> spreadIndexes(int64_t n)
{
    std::vector<uint64_t> indexes;
    for (int64_t i = 0; i < n; ++i)
        indexes.push_back(uint64_t(i) * 2);
    std::shuffle(indexes.begin(), indexes.end(), std::mt19937(3));
    return indexes;
}

void BM_IndexSetAddSpread(benchmark::State& state)
{
    std::vector<uint64_t> indexes = spreadIndexes(state.range(0));
    for (auto _ : state) {
        NSmartPtr<NMutableIndexSet> set = NMutableIndexSet::mutableIndexSet();
        for (uint64_t index : indexes)
            set->addIndex(index);
        benchmark::DoNotOptimize(set->count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexSetAddSpread)->Arg(1000)->Arg(10000);

void BM_StdSetInsertSpread(benchmark::State& state)
{
    std::vector<uint64_t> indexes = spreadIndexes(state.range(0));
    for (auto _ : state) {
        std::set<uint64_t> set(indexes.begin(), indexes.end());
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSetInsertSpread)->Arg(1000)->Arg(10000);

void BM_IndexSetContains(benchmark::State& state)
{
    NSmartPtr<NMutableIndexSet> set = NMutableIndexSet::mutableIndexSet();
    for (uint64_t index : spreadIndexes(state.range(0)))
        set->addIndex(index);
    std::vector<uint64_t> probes = spreadIndexes(state.range(0));
    for (uint64_t& probe : probes)
        probe += probe % 3 == 0;
    for (auto _ : state) {
        uint64_t found = 0;
        for (uint64_t probe : probes)
            found += set->containsIndex(probe);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexSetContains)->Arg(1000)->Arg(100000);

void BM_StdSetContains(benchmark::State& state)
{
    std::vector<uint64_t> indexes = spreadIndexes(state.range(0));
    std::set<uint64_t> set(indexes.begin(), indexes.end());
    std::vector<uint64_t> probes = spreadIndexes(state.range(0));
    for (uint64_t& probe : probes)
        probe += probe % 3 == 0;
    for (auto _ : state) {
        uint64_t found = 0;
        for (uint64_t probe : probes)
            found += set.count(probe);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSetContains)->Arg(1000)->Arg(100000);

NString* exampleURL() { return NSTR("https://alice:secret@host.example.org:8443/a/b%20c/d.html?x=1&y=a+b#frag"); }

void BM_URLParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(NURL::URLWithString(exampleURL()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_URLParse);

void BM_URLAbsoluteString(benchmark::State& state)
{
    NSmartPtr<NURL> url = NURL::URLWithString(exampleURL());
    for (auto _ : state)
        benchmark::DoNotOptimize(url->absoluteString());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_URLAbsoluteString);

void BM_GUIDRandom(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(NGUID::randomGuid());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GUIDRandom);

void BM_ConstStringPoolLookup(benchmark::State& state)
{
    std::vector<std::u16string> texts;
    for (int64_t i = 0; i < state.range(0); ++i)
        texts.push_back(u"text " + std::u16string(size_t(i % 7 + 1), u'x'));
    NConstStringPool* pool = NConstStringPool::constStringPool();
    for (const std::u16string& text : texts)
        pool->stringWithConstVoid(text.c_str());
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool->stringWithConstVoid(texts[next].c_str()));
        next = (next + 7919) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
    NConstStringPool::constStringPoolDispose();
}
BENCHMARK(BM_ConstStringPoolLookup)->Arg(16)->Arg(4096);

} // namespace

} // namespace identifiersbench
