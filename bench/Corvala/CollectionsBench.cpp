// Arrays and dictionaries against the standard containers, in the same run.
//
//   BM_NMutableArrayAddObject / BM_StdVectorPushBack: appending 1e6 objects
//   (both containers hold a reference to each).
//   BM_NDictionaryInsert_<Keys> / BM_StdMapInsert_<Keys>: building a map of
//   N entries from made keys, then dropping it.
//   BM_NDictionaryLookup_<Keys> / BM_StdMapLookup_<Keys>: looking up keys
//   that equal stored ones (separate objects, shuffled order) in a map of N
//   entries.
//   BM_NDictionaryInsert_HighBitNNumberKeys / BM_NDictionaryLookup_HighBitNNumberKeys:
//   the same with number keys i << 32 (cells keyed by x in the high half),
//   which differ only above the low 32 bits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

namespace collectionsbench {

namespace {

// Measures appending, map building and map lookup on the library's containers and on their
// standard counterparts with the same loops. The key structs each supply a Key type and a make
// function from an index, and the four dictionary templates take such a struct as their parameter.
// They get their keys from keysFor, which builds a set once per key type and size, so making keys
// stays outside the timed loops. Insert runs build and destroy a map in each iteration, while
// lookup runs fill one map first and then probe it kLookups times per iteration, whatever its
// size.
constexpr int64_t kLookups = 100000;

// ------------------------------------------------------------------ arrays

void BM_NMutableArrayAddObject(benchmark::State& state)
{
    // One object is appended over and over, so the loop times the container and its reference
    // handling, not object creation.
    NSmartPtr<NObject> object = NNew<NObject>();
    for (auto _ : state) {
        NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
        for (int64_t i = 0; i < state.range(0); ++i)
            array->addObject(object);
        benchmark::DoNotOptimize(array->count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NMutableArrayAddObject)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StdVectorPushBack(benchmark::State& state)
{
    NSmartPtr<NObject> object = NNew<NObject>();
    for (auto _ : state) {
        // Starts empty with nothing reserved, so the regrowth on the way to the full size is part
        // of the measurement, as is dropping all references at the end of the pass.
        std::vector<NSmartPtr<NObject>> array;
        for (int64_t i = 0; i < state.range(0); ++i)
            array.push_back(object);
        benchmark::DoNotOptimize(array.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdVectorPushBack)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ dictionaries

// The keys of one map size: the stored keys, and separate equal keys for
// the lookups, in shuffled order.
template <class Key> struct KeySet {
    std::vector<Key> stored;
    std::vector<Key> probes;
};

// The static cache exists once per Keys type and lives until the program ends. The returned
// reference stays valid when other sizes are added later, because unordered_map does not move its
// elements on a rehash.
template <class Keys> const KeySet<typename Keys::Key>& keysFor(int64_t count)
{
    static std::unordered_map<int64_t, KeySet<typename Keys::Key>> cache;
    auto found = cache.find(count);
    if (found != cache.end())
        return found->second;
    KeySet<typename Keys::Key>& keys = cache[count];
    for (int64_t i = 0; i < count; ++i)
        keys.stored.push_back(Keys::make(i));
    // Seeding with the count makes the probe sequence repeatable and equal for all key types of
    // one size, so NStringKeys and StdStringKeys look up the same indices.
    std::mt19937_64 random{uint64_t(count)};
    // Indices are drawn with repetition from 0 to count - 1, so each probe has an equal stored
    // key. With 1,000 entries a key is probed about 100 times; with 1,000,000 at most a tenth of
    // the keys are touched. The count must not be 0, as it is the divisor.
    for (int64_t i = 0; i < kLookups; ++i)
        keys.probes.push_back(Keys::make(int64_t(random() % uint64_t(count))));
    return keys;
}

// Property-like names, as the chart's settings dictionaries use.
std::string keyText(int64_t i)
{
    // The longest text needs 7 + 20 + 6 characters and the terminator, 34 bytes, so 48 cannot be
    // exceeded.
    char text[48];
    snprintf(text, sizeof(text), "series.%lld.value", (long long)i);
    return text;
}

struct NStringKeys {
    typedef NSmartPtr<NString> Key;
    static Key make(int64_t i) { return NString::stringWithUTF8String(keyText(i).c_str()); }
};

struct StdStringKeys {
    typedef std::string Key;
    static Key make(int64_t i) { return keyText(i); }
};

// Yields the same numbers as NNumberKeys, which makes the plain and the boxed integer runs
// comparable. The largest index, 999,999, gives 7,918,992,081, which needs more than 32 bits.
struct Int64Keys {
    typedef int64_t Key;
    static Key make(int64_t i) { return i * 7919; }
};

template <class Keys> void BM_NDictionaryInsert(benchmark::State& state)
{
    const auto& keys = keysFor<Keys>(state.range(0));
    NSmartPtr<NObject> value = NNew<NObject>();
    for (auto _ : state) {
        NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
        for (const auto& key : keys.stored)
            dictionary->setObjectForKey(value, key);
        benchmark::DoNotOptimize(dictionary->count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys> void BM_NDictionaryLookup(benchmark::State& state)
{
    const auto& keys = keysFor<Keys>(state.range(0));
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    NSmartPtr<NObject> value = NNew<NObject>();
    for (const auto& key : keys.stored)
        dictionary->setObjectForKey(value, key);
    for (auto _ : state) {
        int64_t found = 0;
        // Adds 1 per hit; handing the sum to DoNotOptimize keeps the lookups from being optimized
        // away.
        for (const auto& key : keys.probes)
            found += dictionary->objectForKey(key) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    // Items are lookups, not entries, so the rates of different map sizes can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kLookups);
}

template <class Keys> void BM_StdMapInsert(benchmark::State& state)
{
    const auto& keys = keysFor<Keys>(state.range(0));
    NSmartPtr<NObject> value = NNew<NObject>();
    for (auto _ : state) {
        std::unordered_map<typename Keys::Key, NSmartPtr<NObject>> map;
        for (const auto& key : keys.stored)
            map[key] = value;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Keys> void BM_StdMapLookup(benchmark::State& state)
{
    const auto& keys = keysFor<Keys>(state.range(0));
    std::unordered_map<typename Keys::Key, NSmartPtr<NObject>> map;
    NSmartPtr<NObject> value = NNew<NObject>();
    for (const auto& key : keys.stored)
        map[key] = value;
    for (auto _ : state) {
        int64_t found = 0;
        for (const auto& key : keys.probes) {
            auto entry = map.find(key);
            // The null test mirrors the one in BM_NDictionaryLookup. Using find rather than []
            // keeps a miss from inserting an entry.
            found += entry != map.end() && entry->second != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// Begins without an arrow because it is written after one; it expands to the rest of the
// registration chain.
#define DICTIONARY_SIZES Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_NDictionaryInsert<NStringKeys>)->Name("BM_NDictionaryInsert_NStringKeys")->DICTIONARY_SIZES;
BENCHMARK(BM_StdMapInsert<StdStringKeys>)->Name("BM_StdMapInsert_StdStringKeys")->DICTIONARY_SIZES;
BENCHMARK(BM_NDictionaryLookup<NStringKeys>)->Name("BM_NDictionaryLookup_NStringKeys")->DICTIONARY_SIZES;
BENCHMARK(BM_StdMapLookup<StdStringKeys>)->Name("BM_StdMapLookup_StdStringKeys")->DICTIONARY_SIZES;

struct NNumberKeys {
    typedef NSmartPtr<NNumber> Key;
    static Key make(int64_t i) { return NNumber::numberWithInt64(i * 7919); }
};

BENCHMARK(BM_NDictionaryInsert<NNumberKeys>)->Name("BM_NDictionaryInsert_NNumberKeys")->DICTIONARY_SIZES;
BENCHMARK(BM_NDictionaryLookup<NNumberKeys>)->Name("BM_NDictionaryLookup_NNumberKeys")->DICTIONARY_SIZES;
// Cells keyed as x << 32 with z = 0 in the low half.
struct HighBitNNumberKeys {
    typedef NSmartPtr<NNumber> Key;
    // Index 3 gives 12,884,901,888, whose low 32 bits are all zero, so a hash using just those
    // bits would put every key in one bucket.
    static Key make(int64_t i) { return NNumber::numberWithInt64(i << 32); }
};

BENCHMARK(BM_NDictionaryInsert<HighBitNNumberKeys>)
    ->Name("BM_NDictionaryInsert_HighBitNNumberKeys")
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NDictionaryLookup<HighBitNNumberKeys>)
    ->Name("BM_NDictionaryLookup_HighBitNNumberKeys")
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
// The standard counterpart to the NNumberKeys runs above, at the same three sizes.
BENCHMARK(BM_StdMapInsert<Int64Keys>)->Name("BM_StdMapInsert_Int64Keys")->DICTIONARY_SIZES;
BENCHMARK(BM_StdMapLookup<Int64Keys>)->Name("BM_StdMapLookup_Int64Keys")->DICTIONARY_SIZES;

} // namespace

} // namespace collectionsbench
