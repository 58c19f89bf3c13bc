// The drawer base's per-point cache: how a point finds its previous state,
// gap entries, restoring entries, the vanished-point walk, colours from
// brushes, the storage that stops allocating and the one-thread rule of
// the update side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "GrafonDrawer.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "NColor.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NWGradientBrush.h"
#include "TestSupport.h"

namespace drawercachetests {

// An entry holding a point with these vectors (all cached).
NSmartPtr<GrafonStructValue> storedEntry(std::initializer_list<GrafonVector> vectors, float extra = 0)
{
    NSmartPtr<GrafonStructValue> entry = GrafonStructValue::structValue();
    GrafonVectorList list;
    for (GrafonVector v : vectors)
        list.addObject(v);
    entry->vectors.assign(list);
    entry->extraValue = extra;
    // Set by hand because this entry never passes through updateCachedStruct. An entry without a
    // point counts neither as a previous state nor as a vanished point.
    entry->stored = 1;
    return entry;
}

// A cache of `seriesCount` series, each with entries (one per element).
NSmartPtr<NMutableArray> cacheOf(std::initializer_list<std::vector<NSmartPtr<GrafonStructValue>>> series)
{
    // The nesting is the one updateCachedStruct works with: the outer array is indexed by series,
    // each inner array by point.
    NSmartPtr<NMutableArray> cache = NMutableArray::mutableArray();
    for (const std::vector<NSmartPtr<GrafonStructValue>>& entries : series) {
        NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
        for (const NSmartPtr<GrafonStructValue>& entry : entries)
            list->addObject(entry);
        cache->addObject(list);
    }
    return cache;
}

// Returns the entry at a position without any bounds check, so both indices must exist in the
// cache. The result is a raw pointer and is to be used only while the cache holds the entry.
GrafonStructValue* entryAt(NMutableArray* cache, uint64_t series, uint64_t point)
{
    return NQueryClass<GrafonStructValue>(
        NQueryClass<NMutableArray>(cache->objectAtIndexNR(series))->objectAtIndexNR(point));
}

// Replaces the drawer's current vectors and extra value, the input of the next updateCachedStruct.
// The previous list is left alone, so a test that cares about its old content has to set it
// itself.
void setCurrent(GrafonDrawer* drawer, std::initializer_list<GrafonVector> vectors, float extra = 0)
{
    GrafonVectorStorage* storage = drawer->vectorStorage();
    storage->current.resize(0);
    for (GrafonVector v : vectors)
        storage->current.addObject(v);
    storage->currentExtraValue = extra;
}

// Compares exactly, which suits values that are copied and not computed. Zeros of either sign
// count as equal here, and a NaN would fail even against itself.
void expectVector(const GrafonVector& v, float x, float y, float z, float w, bool cached)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
    EXPECT_EQ(v.cached != 0, cached);
}

// Sum of the bytes requested while the hook is installed. Frees are not subtracted, so a block
// allocated and released at once still shows. Each test sets it to zero before installing the
// hook.
std::atomic<int64_t> g_allocatedBytes{0};
void countAllocation(size_t size) { g_allocatedBytes += int64_t(size); }

// One old cache with two series of one point each serves every case. Only the position asked for
// decides whether the old entry is taken, and growFromZero matters only when none is.
TEST(DrawerCache, APointFindsItsPreviousStateByItsTwoPositionsOnly)
{
    struct Case {
        const char* name;
        uint64_t series;
        uint64_t point;
        bool growFromZero;
        bool taken;
    };
    const Case cases[] = {
        {"same positions: the old entry", 1, 0, false, true},
        {"series 2 of a cache of two series lists: new", 2, 0, false, false},
        {"new and growing from zero", 2, 0, true, false},
        {"a point beyond the old list: new", 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
        drawer->setPreviousCache(cacheOf({{storedEntry({{9, 9, 9, 9, true}, {8, 8, 8, 8, true}}, 5)},
                                          {storedEntry({{7, 7, 7, 7, true}, {6, 6, 6, 6, true}}, 4)}}));
        // Vector 1's flag is clear: it starts at its own value even when an
        // old entry exists.
        setCurrent(drawer, {{1, 2, 3, 4, true}, {5, 6, 7, 8, false}}, 3);
        // The new cache starts empty, so the update has to create the lists up to the wanted
        // position: for series 2, point 0 that means three series lists.
        NSmartPtr<NMutableArray> cache = NMutableArray::mutableArray();
        drawer->updateCachedStruct(cache, c.series, c.point, 1.5f, true, c.growFromZero);

        const GrafonVectorStorage* storage = drawer->vectorStorage();
        ASSERT_EQ(storage->previous.count(), 2u);
        if (c.taken) {
            // Vector 0 starts from the old entry's 7s because its own flag is set. The old 6s of
            // vector 1 are not used, as the check of previous[1] below shows.
            expectVector(storage->previous[0], 7, 7, 7, 7, true);
            EXPECT_EQ(storage->previousExtraValue, 4);
            // The mark is put on the old entry, not on the new one. It is what later keeps the
            // entry out of the walk over vanished points.
            EXPECT_EQ(entryAt(drawer->previousCache(), c.series, c.point)->used, 1);
        } else if (c.growFromZero) {
            // Growing from zero clears y and w and keeps x and z, so {1, 2, 3, 4} starts at {1, 0,
            // 3, 0}. The extra value is not zeroed but starts at its current 3.
            expectVector(storage->previous[0], 1, 0, 3, 0, false);
            EXPECT_EQ(storage->previousExtraValue, 3);
        } else {
            // Without growth a new point starts where it ends, and the clear flag tells that this
            // start did not come from the cache.
            expectVector(storage->previous[0], 1, 2, 3, 4, false);
        }
        expectVector(storage->previous[1], 5, 6, 7, 8, false);
        // Untaken old entries keep their flag.
        EXPECT_EQ(entryAt(drawer->previousCache(), 0, 0)->used, 0);

        // The new entry holds the current state, never the previous one, whichever way the
        // previous state was found. The next update will start from it.
        GrafonStructValue* stored = entryAt(cache, c.series, c.point);
        ASSERT_TRUE(stored->holdsPoint());
        ASSERT_EQ(stored->vectors.count(), 2u);
        expectVector(stored->vectors[0], 1, 2, 3, 4, true);
        EXPECT_EQ(stored->borderThickness, 1.5f);
        EXPECT_EQ(stored->drawerFlag, 1);
        EXPECT_EQ(stored->extraValue, 3);
    }
}

// An entry holds exactly the vectors last stored in it, however many, as
// its count changes between kept in place (up to two) and kept apart.
// Made empty or made holding a first list (of each length), an entry then
// holds exactly the vectors last stored.
TEST(DrawerCache, AnEntryHoldsExactlyTheVectorsLastStoredWhateverTheirCount)
{
    // Builds vectors that can be told apart: x is base plus the index, and the flag is set at even
    // indices, so a mix-up of order, values or flags shows.
    auto listOf = [](uint64_t count, float base) {
        GrafonVectorList list;
        for (uint64_t k = 0; k < count; ++k)
            list.addObject(GrafonVector(base + float(k), 1, 2, 3, k % 2 == 0));
        return list;
    };
    // -1 makes the entry with structValue(), while 0 makes it holding an empty list. The other
    // lengths lie on both sides of the two vectors that are kept in place.
    for (int64_t first : {-1, 0, 1, 2, 3, 5}) {
        SCOPED_TRACE(first);
        NSmartPtr<GrafonStructValue> entry = first < 0
            ? GrafonStructValue::structValue()
            : GrafonStructValue::structValueHolding(listOf(uint64_t(first), 0));
        ASSERT_EQ(entry->vectors.count(), uint64_t(std::max<int64_t>(first, 0)));
        for (uint64_t k = 0; k < entry->vectors.count(); ++k)
            drawercachetests::expectVector(entry->vectors[k], float(k), 1, 2, 3, k % 2 == 0);
        float base = 0;
        // First the count it holds: the same count is written over it.
        for (uint64_t count : {uint64_t(std::max<int64_t>(first, 0)), uint64_t(3), uint64_t(1), uint64_t(5),
                               uint64_t(5), uint64_t(2), uint64_t(0), uint64_t(4), uint64_t(2)}) {
            SCOPED_TRACE(count);
            // No list is longer than 5, so steps of 10 keep the x values of the rounds apart: 10
            // to 14, then 20 to 24. A vector left over from an earlier round can't pass for a new
            // one.
            base += 10;
            entry->vectors.assign(listOf(count, base));
            ASSERT_EQ(entry->vectors.count(), count);
            for (uint64_t k = 0; k < count; ++k)
                drawercachetests::expectVector(entry->vectors[k], base + float(k), 1, 2, 3, k % 2 == 0);
        }
    }
}

// An entry made holding a point's vectors is one block: the entry, and 17
// bytes a vector (four floats and a flag) for those past the room in place.
TEST(DrawerCache, AnEntryMadeWithItsVectorsIsOneBlockOfThemPacked)
{
    for (uint64_t count : {0, 1, 2, 3, 5, 8}) {
        SCOPED_TRACE(count);
        GrafonVectorList list;
        for (uint64_t k = 0; k < count; ++k)
            list.addObject(GrafonVector(float(k), -float(k), 0.5f, 2, k % 3 == 1));
        // The list is complete before counting starts, and the hook covers just the one call, so
        // neither the list's own memory nor that of the checks is counted.
        g_allocatedBytes = 0;
        NSetMallocHook(countAllocation);
        NSmartPtr<GrafonStructValue> entry = GrafonStructValue::structValueHolding(list);
        NSetMallocHook(nullptr);
        // The subtraction is done in signed numbers: for 0 vectors it is negative and is clamped
        // to 0, where unsigned arithmetic would wrap to a huge size. For 8 vectors it is 136 bytes
        // less the room in place.
        const int64_t past = std::max<int64_t>(0, int64_t(17 * count) - int64_t(GrafonCachedVectors::kInPlaceBytes));
        EXPECT_EQ(g_allocatedBytes.load(), int64_t(sizeof(GrafonStructValue)) + past);
        ASSERT_EQ(entry->vectors.count(), count);
        // Reads every vector back, since the right size alone would not show that the values and
        // flags survived the packing.
        for (uint64_t k = 0; k < count; ++k)
            drawercachetests::expectVector(entry->vectors[k], float(k), -float(k), 0.5f, 2, k % 3 == 1);
    }
}

TEST(DrawerCache, GapsTheCacheGrowsHoldNoPointAndAreNeitherPreviousStatesNorVanishedPoints)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    setCurrent(drawer, {{1, 1, 1, 1, true}});
    // This cache is handed in as the new one, already holding points 0 and 1. Storing point 5 must
    // keep those and fill 2 to 4 with entries that hold no point.
    NSmartPtr<NMutableArray> cache = cacheOf({{storedEntry({{0, 0, 0, 0, true}}), storedEntry({{0, 0, 0, 0, true}})}});
    drawer->updateCachedStruct(cache, 0, 5, 0, false, false);
    NMutableArray* list = NQueryClass<NMutableArray>(cache->objectAtIndexNR(0));
    // The list grows just far enough for the index stored: 5 + 1.
    ASSERT_EQ(list->count(), 6u);
    for (uint64_t gap = 2; gap <= 4; ++gap) {
        EXPECT_FALSE(entryAt(cache, 0, gap)->holdsPoint()) << gap;
        EXPECT_EQ(entryAt(cache, 0, gap)->vectors.count(), 0u) << gap;
    }
    EXPECT_TRUE(entryAt(cache, 0, 5)->holdsPoint());

    // The next update: the cache with gaps is the previous one. A point at
    // a gap is new (it used to read the gap's missing vectors), and the
    // gaps do not come back as vanished points.
    drawer->setPreviousCache(cache);
    setCurrent(drawer, {{4, 4, 4, 4, true}});
    NSmartPtr<NMutableArray> next = NMutableArray::mutableArray();
    drawer->updateCachedStruct(next, 0, 3, 0, false, false);
    // Point 3 falls on a gap, so it starts at its own 4s with a clear flag, like a point beyond
    // the end of the list.
    expectVector(drawer->vectorStorage()->previous[0], 4, 4, 4, 4, false);
    drawer->updateCachedStruct(next, 0, 5, 0, false, false);
    // Point 5 holds the 1s stored in the first round, so they become its previous state and its
    // old entry is marked as used.
    expectVector(drawer->vectorStorage()->previous[0], 1, 1, 1, 1, true);

    std::vector<uint64_t> vanished;
    // The walk has to come after the updates, because it relies on the marks they left: an entry
    // is reported when it holds a point that no update took.
    drawer->forEachVanishedEntry([&](uint64_t series, uint64_t point, GrafonStructValue* entry) {
        EXPECT_EQ(series, 0u);
        EXPECT_TRUE(entry->holdsPoint());
        vanished.push_back(point);
    });
    EXPECT_EQ(vanished, (std::vector<uint64_t>{0, 1})) << "entry 5 was taken; 2 to 4 are gaps";
}

// The old entry has one vector and the point now has two. Such an entry is refused as a whole,
// since taking it would mean reading a second vector that isn't there.
TEST(DrawerCache, AShortOldEntryGivesNoPreviousState)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    drawer->setPreviousCache(cacheOf({{storedEntry({{9, 9, 9, 9, true}})}}));
    setCurrent(drawer, {{1, 1, 1, 1, true}, {2, 2, 2, 2, true}});
    drawer->updateCachedStruct(NMutableArray::mutableArray(), 0, 0, 0, false, false);
    expectVector(drawer->vectorStorage()->previous[1], 2, 2, 2, 2, false);
    // A refused entry is not marked as used.
    EXPECT_EQ(entryAt(drawer->previousCache(), 0, 0)->used, 0);
}

TEST(DrawerCache, NoCacheLeavesThePreviousListAsTheDrawerFilledIt)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    setCurrent(drawer, {{1, 1, 1, 1, true}});
    drawer->vectorStorage()->previous.resize(0);
    // Filled by hand with values unlike the current ones, so that any write to the previous list
    // would show.
    drawer->vectorStorage()->previous.addObject(GrafonVector(3, 3, 3, 3));
    // With no cache to store into, the growFromZero argument has no effect either: the 3s stay 3s,
    // and neither y nor w is zeroed.
    drawer->updateCachedStruct(nullptr, 0, 0, 0, false, true);
    expectVector(drawer->vectorStorage()->previous[0], 3, 3, 3, 3, false);
}

TEST(DrawerCache, RestoringLoadsAnEntryAsBothStatesUnlessItIsShort)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    setCurrent(drawer, {{1, 1, 1, 1, true}, {2, 2, 2, 2, false}}, 6);
    // One vector against the two in use: the entry is skipped. The null entry in the next call is
    // skipped too, and the checks below cover both calls.
    drawer->restoredCachedStruct(storedEntry({{9, 9, 9, 9, true}}, 7));
    drawer->restoredCachedStruct(nullptr);
    const GrafonVectorStorage* storage = drawer->vectorStorage();
    expectVector(storage->current[0], 1, 1, 1, 1, true);
    EXPECT_EQ(storage->currentExtraValue, 6) << "a shorter entry changes nothing";

    // Longer than the two vectors in use: the first two are loaded and the third is dropped. The
    // flags differ from those of the current vectors, so the loop below also proves that they are
    // copied.
    NSmartPtr<GrafonStructValue> entry = storedEntry({{9, 8, 7, 6, false}, {5, 4, 3, 2, true}, {0, 0, 0, 0}}, 7);
    entry->extraFlag = 1;
    drawer->restoredCachedStruct(entry);
    ASSERT_EQ(storage->current.count(), 2u) << "as long as it was";
    // Both states get the same vectors, and the same extra value and flag, so a restored point has
    // no difference left to animate.
    for (const GrafonVectorList* list : {&storage->current, &storage->previous}) {
        expectVector((*list)[0], 9, 8, 7, 6, false);
        expectVector((*list)[1], 5, 4, 3, 2, true);
    }
    EXPECT_EQ(storage->currentExtraValue, 7);
    EXPECT_EQ(storage->previousExtraValue, 7);
    EXPECT_EQ(storage->currentExtraFlag, 1);
    EXPECT_EQ(storage->previousExtraFlag, 1);
}

// Asking for 2 after 3 leaves the length at 3 and resets all three entries to {0, 0, 0, 1} with
// the flag set. The length is therefore the largest count asked for, not the last one.
TEST(DrawerCache, InitWithCountResetsEveryEntryAndNeverShortens)
{
    NSmartPtr<GrafonVectorStorage> storage = NNew<GrafonVectorStorage>();
    storage->initWithCount(3);
    storage->current[1] = GrafonVector(5, 5, 5, 5);
    storage->initWithCount(2);
    ASSERT_EQ(storage->current.count(), 3u);
    ASSERT_EQ(storage->previous.count(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        expectVector(storage->current[i], 0, 0, 0, 1, true);
        expectVector(storage->previous[i], 0, 0, 0, 1, true);
    }
}

TEST(DrawerCache, TheStorageStopsAllocatingOnceItReachedItsLargestLength)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    // Made before counting starts, with four vectors, so that it is long enough to be restored at
    // each of the counts 4, 2 and 4.
    NSmartPtr<GrafonStructValue> entry = storedEntry({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}});
    auto update = [&] {
        GrafonVectorStorage* storage = drawer->vectorStorage();
        // Emptying the lists must keep their memory. If it were released here, the next
        // initWithCount(4) would allocate again and the total below would not stay at 0.
        storage->clear();
        for (int64_t count : {4, 2, 4}) {
            storage->initWithCount(count);
            // A null cache keeps this call from creating entries, so that just the storage's own
            // allocations could be counted.
            drawer->updateCachedStruct(nullptr, 0, 0, 0, false, true);
            drawer->restoredCachedStruct(entry);
        }
    };
    // The first pass is not counted: it takes the lists to their largest length, 4. The three
    // passes under the hook then have to get by with that memory.
    update();
    g_allocatedBytes = 0;
    NSetMallocHook(countAllocation);
    for (int i = 0; i < 3; ++i)
        update();
    NSetMallocHook(nullptr);
    EXPECT_EQ(g_allocatedBytes.load(), 0);
}

TEST(DrawerCache, ColoursOfABrushArePremultipliedFromItsColourOrItsFirstTwoStops)
{
    // Builds a gradient brush with its stops at offsets 0, 1, 2 and so on, in the order given.
    // That order decides which two colours are read.
    auto stops = [](std::initializer_list<NSmartPtr<NColor>> colors) {
        NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
        double offset = 0;
        for (const NSmartPtr<NColor>& color : colors)
            array->addObject(NWGradientStop::gradientStop(color, offset++));
        NSmartPtr<NWLinearGradientBrush> brush = NWLinearGradientBrush::linearGradientBrush();
        brush->setGradientStops(array);
        return brush;
    };
    NSmartPtr<NColor> halfRed = NColor::colorWithRGBA(255, 0, 0, 51);
    NSmartPtr<NColor> blue = NColor::colorWithRGBA(0, 0, 255, 255);
    // Green is 102 / 255 = 0.4 at full alpha, so premultiplying leaves it at 0.4.
    NSmartPtr<NColor> green = NColor::colorWithRGBA(0, 102, 0, 255);
    struct Case {
        const char* name;
        NSmartPtr<NWBrush> brush;
        GrafonVector a;
        GrafonVector b;
    };
    // 255 x 51 / 65025 = 0.2, 51 / 255 = 0.2.
    const Case cases[] = {
        {"solid", NWSolidColorBrush::solidColorBrush(halfRed), {0.2f, 0, 0, 0.2f}, {0.2f, 0, 0, 0.2f}},
        {"three stops: the first two", stops({blue, green, halfRed}), {0, 0, 1, 1}, {0, 0.4f, 0, 1}},
        {"one stop twice", stops({green}), {0, 0.4f, 0, 1}, {0, 0.4f, 0, 1}},
    };
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both colours start at 9, a value no case expects, so a component left unwritten is
        // noticed.
        GrafonVector a(9, 9, 9, 9, true);
        GrafonVector b(9, 9, 9, 9, false);
        drawer->obtainColorsFromBrush(c.brush, a, b);
        for (auto [got, want] : {std::pair{a, c.a}, std::pair{b, c.b}}) {
            // The components are results of divisions, so they are compared with a tolerance of a
            // few float steps instead of exactly.
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
            EXPECT_FLOAT_EQ(got.z, want.z);
            EXPECT_FLOAT_EQ(got.w, want.w);
        }
        EXPECT_EQ(a.cached, 1) << "only the four components are written";
    }
    // The two flags start out different: B's can end up set only by copying A as a whole, which is
    // how a solid brush fills its second colour.
    GrafonVector a(0, 0, 0, 0, true);
    GrafonVector b(0, 0, 0, 0, false);
    drawer->obtainColorsFromBrush(NWSolidColorBrush::solidColorBrush(blue), a, b);
    EXPECT_EQ(b.cached, 1) << "a copy carries colour A's flag";
}

TEST(DrawerCache, UpdatesOfOneDrawerFromTwoThreadsAtOnceAreAnAssertion)
{
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds";
#else
    // A death test matches its text against the standard error of the dying process, so the
    // assertion's message has to be sent there.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(
        {
            NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
            std::atomic<bool> inside{false};
            std::thread other([&] {
                // Stands for an update that is still running on another thread when the main
                // thread starts its own.
                GrafonDrawerUpdateScope scope(drawer);
                // Set only once the scope is open. The main thread waits for it, so the overlap is
                // certain and does not hang on timing.
                inside = true;
                // Keeps the scope open for good. The statement runs in the death test's child
                // process, so this thread ends with that process.
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            });
            other.detach();
            while (!inside)
                std::this_thread::yield();
            drawer->updateCachedStruct(NMutableArray::mutableArray(), 0, 0, 0, false, false);
        },
        "GrafonDrawer: updates of one drawer overlap");

    // One thread's scopes nest.
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    // An update within a scope that the same thread already holds must pass: the rule is about two
    // threads, not about depth.
    GrafonDrawerUpdateScope outer(drawer);
    drawer->updateCachedStruct(NMutableArray::mutableArray(), 0, 0, 0, false, false);
#endif
}

} // namespace drawercachetests

// A highlighter a point makes after the update takes exactly the anchors
// (and the address) the update kept for the point: labels over their
// tooltips, kept in short, as much as labels elsewhere, down to the sign
// of a zero; a point anchored twice keeps its last anchors.
TEST(DrawerCache, AHighlighterMadeLaterTakesTheAnchorsKeptForItsPointExactly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        NVector oldTooltip, newTooltip, oldLabel, newLabel;
        bool address;
    };
    // Labels lie over their tooltips when x and z agree and only y differs. The third and fourth
    // cases break that for one label each. In the zeros case the old label's x is -0 over a
    // tooltip's 0: equal by value but not by bits, so a plain comparison would lose the sign. NaN
    // is the reverse, unequal to itself although its bits agree.
    const Case cases[] = {
        {"labels over the tooltips", {1, 2, 3, 1}, {4, 5, 6, 1}, {1, 7, 3, 1}, {4, 8, 6, 1}, true},
        {"labels on the tooltips", {1, 2, 3, 1}, {4, 5, 6, 1}, {1, 2, 3, 1}, {4, 5, 6, 1}, false},
        {"an old label beside its tooltip", {1, 2, 3, 1}, {4, 5, 6, 1}, {1.5f, 7, 3, 1}, {4, 8, 6, 1}, true},
        {"a new label behind its tooltip", {1, 2, 3, 1}, {4, 5, 6, 1}, {1, 7, 3, 1}, {4, 8, 6.5f, 1}, false},
        {"zeros of two signs", {0, 2, -0.0f, 1}, {-0.0f, 5, 0, 1}, {-0.0f, 7, -0.0f, 1}, {-0.0f, 8, 0, 1}, true},
        {"not a number", {nan, 2, 3, 1}, {4, nan, 6, 1}, {nan, 7, 3, 1}, {4, 8, nan, 1}, false},
    };
    // Compares floats by their bit patterns, since == takes -0 for 0 and never finds a NaN equal
    // to itself. The copy through memcpy is the well-defined way to read the bits.
    auto bits = [](float value) {
        uint32_t out = 0;
        std::memcpy(&out, &value, sizeof(out));
        return out;
    };
    auto expectSame = [&](const NVector& got, const NVector& kept, const char* which) {
        EXPECT_EQ(bits(got.x), bits(kept.x)) << which;
        EXPECT_EQ(bits(got.y), bits(kept.y)) << which;
        EXPECT_EQ(bits(got.z), bits(kept.z)) << which;
        // w is held to 1 and not to the kept value; each anchor in this test has a w of 1.
        EXPECT_EQ(got.w, 1) << which;
    };
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    std::vector<NSmartPtr<GrafonPoint>> points;
    for (size_t i = 0; i < std::size(cases); ++i)
        points.push_back(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), 0)));
    // Anchored first with other anchors, then with the case's.
    drawer->reserveAnchorPlaces(1);
    // This round runs backwards and the next one forwards, so anchors that were matched by order
    // instead of by point would come out wrong. The old label at 8 is not over its tooltip at 9,
    // so points whose final labels are over their tooltips change from one kind to the other.
    // Testing i before decrementing it ends the unsigned loop at 0 without wrapping.
    for (size_t i = std::size(cases); i-- > 0;)
        drawer->anchorPoint(points[i], nullptr, {9, 9, 9, 1}, {9, 9, 9, 1}, {8, 8, 8, 1}, {9, 9, 9, 1});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Every point gets its own numbers: for i = 4 the first index is 24 and the border's is
        // 60. An address handed to the wrong point therefore shows.
        GrafonModelAddress address;
        address.modelIndex = int64_t(i);
        address.firstIndex = 6 * int64_t(i);
        address.count = 6;
        address.borderModelIndex = 2;
        address.borderFirstIndex = 15 * int64_t(i);
        address.borderCount = 15;
        drawer->anchorPoint(points[i], c.address ? &address : nullptr, c.oldTooltip, c.newTooltip, c.oldLabel,
                            c.newLabel);
    }
    // Backwards again, unlike the round that set the final anchors, so that each lookup has to go
    // by the point.
    for (size_t i = std::size(cases); i-- > 0;) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
        drawer->placeNewHighlighter(points[i], highlighter);
        expectSame(highlighter->oldTooltipAnchor, c.oldTooltip, "old tooltip");
        expectSame(highlighter->newTooltipAnchor, c.newTooltip, "new tooltip");
        expectSame(highlighter->oldLabelAnchor, c.oldLabel, "old label");
        expectSame(highlighter->newLabelAnchor, c.newLabel, "new label");
        const GrafonModelAddress address = highlighter->addressNonatomic();
        // A point anchored without an address leaves the highlighter with model indices of -1 and
        // zero ranges. Since 0 is a real model index, that of the first case, only -1 can mean
        // none.
        EXPECT_EQ(address.modelIndex, c.address ? int64_t(i) : -1);
        EXPECT_EQ(address.firstIndex, c.address ? 6 * int64_t(i) : 0);
        EXPECT_EQ(address.count, c.address ? 6 : 0);
        EXPECT_EQ(address.borderModelIndex, c.address ? 2 : -1);
        EXPECT_EQ(address.borderFirstIndex, c.address ? 15 * int64_t(i) : 0);
        EXPECT_EQ(address.borderCount, c.address ? 15 : 0);
    }
}
