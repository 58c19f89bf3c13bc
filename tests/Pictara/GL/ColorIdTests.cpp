/*
 * Tests the two structures behind colour picking, a pool that lends out 24-bit identifiers and a
 * table from identifiers to objects, along with the conversion between an identifier and its
 * colour. Some pool tests go through a render manager, which is set up and cleaned up around each
 * test, while the others work on a bare pool whose free ranges they choose. Both kinds judge the
 * pool by its list of free ranges after takes and returns. The longer tests drive the pool or the
 * table beside a plain set or map and compare the two as they go, so an error shows close to the
 * step that caused it.
 */
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "GLTestSupport.h"
#include "NGLColorIdPool.h"
#include "NGLLookupTable.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

using Ids = std::vector<unsigned int>;
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>; // location, length

// The pool covers 1 to 0xFFFFFE, so its size equals its highest identifier. 0 stands for a slot
// that could not be filled, and 0xFFFFFF is the white background.
constexpr unsigned int kPoolSize = 0xFFFFFE;

NTRawArray<unsigned int> raw(const Ids& ids)
{
    NTRawArray<unsigned int> array;
    for (unsigned int id : ids)
        array.addObject(id);
    return array;
}

Ids plain(const NTRawArray<unsigned int>& array) { return Ids(array.items(), array.items() + array.count()); }

// As pairs, the ranges can be compared with a list written in braces, and a failed check can print
// both sides.
Ranges plain(const std::vector<NRange>& ranges)
{
    Ranges out;
    for (NRange r : ranges)
        out.emplace_back(r.location, r.length);
    return out;
}

// A pool whose free identifiers are exactly `free`: a copy of a pool that
// handed out everything, with the ranges given back.
NGLColorIdPool poolWithFree(const Ranges& free)
{
    // Taking out all 16,777,214 identifiers is done once per process. Later calls start from a
    // copy of this drained pool.
    static const NGLColorIdPool exhausted = [] {
        NGLColorIdPool pool;
        NTRawArray<unsigned int> everything;
        pool.takeIds(kPoolSize, everything);
        return pool;
    }();
    NGLColorIdPool pool = exhausted;
    // Also catches a copy that shares its ranges with the static pool, because an earlier call's
    // ranges would then still be here.
    EXPECT_EQ(pool.rangeCount(), 0u);
    for (auto [location, length] : free)
        pool.mergeColorRange(NMakeRange(location, length));
    // Fails unless the caller lists its ranges in ascending order with a gap between them: {5, 2}
    // and {7, 1} would come back as {5, 3}.
    EXPECT_EQ(plain(pool.freeRanges()), free) << "the fixture's ranges are disjoint and not touching";
    return pool;
}

class ColorIds : public ::testing::Test {
protected:
    void SetUp() override { manager = NGLRenderManager::renderManager(); }
    void TearDown() override
    {
        // The dispatcher runs after the cleanup, so main-thread work still queued by then is
        // finished before the next test starts.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    NSmartPtr<NGLRenderManager> manager;
};

} // namespace

TEST_F(ColorIds, TheFirstTakeComesFromTheTopAndGivingItBackLeavesOneRange)
{
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFFE}}));
    NTRawArray<unsigned int> ids;
    manager->takeColorIds(3, ids);
    // The three highest identifiers go out, in ascending order. The length left is 0xFFFFFE - 3 =
    // 0xFFFFFB, and the next take continues downward from there.
    EXPECT_EQ(plain(ids), (Ids{0xFFFFFC, 0xFFFFFD, 0xFFFFFE}));
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFFB}}));

    NTRawArray<unsigned int> more;
    manager->takeColorIds(2, more);
    EXPECT_EQ(plain(more), (Ids{0xFFFFFA, 0xFFFFFB}));

    manager->giveBackColorIds(ids);
    // 0xFFFFFA and 0xFFFFFB are still out, so the returned three form a range of their own. Giving
    // back those two closes the gap and leaves one range again.
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFF9}, {0xFFFFFC, 3}}));
    manager->giveBackColorIds(more);
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFFE}}));
}

TEST_F(ColorIds, ATakeOfNothingLeavesTheArrayAndThePoolAlone)
{
    // A take that asks for something replaces the array's contents, so the 7 and 8 are there to
    // show that a take of zero does not even clear it.
    NTRawArray<unsigned int> ids = raw({7, 8});
    manager->takeColorIds(0, ids);
    EXPECT_EQ(plain(ids), (Ids{7, 8}));
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFFE}}));
}

TEST_F(ColorIds, GivingBackAfterCleanupDoesNothing)
{
    NTRawArray<unsigned int> ids;
    manager->takeColorIds(3, ids);
    manager->cleanup();
    manager->giveBackColorIds(ids);
    // The three taken identifiers stay missing: the range still ends at 0xFFFFFB, as it did before
    // the late return.
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFFB}}));
}

TEST(ColorIdPool, TakesSpanRangesFromTheLastDownwardAndFillShortfallsWithZero)
{
    struct Case {
        const char* name;
        Ranges free;
        unsigned int count;
        Ids expected;
        Ranges left;
    };
    // Within one range the identifiers ascend, but the ranges are used from the highest down, so a
    // result need not be sorted. Taking 4 from {5, 2} and {20, 3} uses up 20 to 22 and then the
    // top of the lower range, 6, which leaves {5, 1}. Taking 7 finds only five identifiers, so two
    // zeros follow them.
    const Case cases[] = {
        {"inside the last range", {{5, 2}, {20, 3}}, 2, {21, 22}, {{5, 2}, {20, 1}}},
        {"the whole last range", {{5, 2}, {20, 3}}, 3, {20, 21, 22}, {{5, 2}}},
        {"across two ranges", {{5, 2}, {20, 3}}, 4, {20, 21, 22, 6}, {{5, 1}}},
        {"more than the pool holds", {{5, 2}, {20, 3}}, 7, {20, 21, 22, 5, 6, 0, 0}, {}},
        {"from an empty pool", {}, 2, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NGLColorIdPool pool = poolWithFree(c.free);
        // The 99 must be gone afterwards, which shows that a take replaces the array's contents
        // instead of appending to them.
        NTRawArray<unsigned int> ids = raw({99});
        pool.takeIds(c.count, ids);
        EXPECT_EQ(plain(ids), c.expected);
        EXPECT_EQ(plain(pool.freeRanges()), c.left);
    }
}

TEST(ColorIdPool, GivenBackRunsJoinTheRangesTheyTouch)
{
    struct Case {
        const char* name;
        Ranges free;
        Ids returned;
        Ranges expected;
    };
    // In the first case the free ranges are 1 to 9, 12 to 49 and 52 to 61. Returning 10, 11, 50
    // and 51 fills both gaps, which gives one range of 61. The unordered cases show that runs are
    // found by value and not by position: 30, 31, 10, 32, 11 become 10 to 11 and 30 to 32.
    const Case cases[] = {
        {"two runs between ranges", {{1, 9}, {12, 38}, {52, 10}}, {10, 11, 50, 51}, {{1, 61}}},
        {"two runs apart from everything", {{1, 5}, {100, 5}}, {10, 11, 50, 51}, {{1, 5}, {10, 2}, {50, 2}, {100, 5}}},
        {"joining the next range only", {{1, 5}, {12, 3}}, {10, 11}, {{1, 5}, {10, 5}}},
        {"joining the previous range only", {{1, 9}, {20, 3}}, {10, 11}, {{1, 11}, {20, 3}}},
        {"after the last range", {{1, 5}}, {0xFFFFFE}, {{1, 5}, {0xFFFFFE, 1}}},
        {"into an empty pool, out of order", {}, {30, 31, 10, 32, 11}, {{10, 2}, {30, 3}}},
        {"the run's order does not matter", {{1, 4}}, {7, 6, 5}, {{1, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NGLColorIdPool pool = poolWithFree(c.free);
        pool.giveBackIds(raw(c.returned));
        EXPECT_EQ(plain(pool.freeRanges()), c.expected);
    }
}

// A pool that ran out hands out zeros; giving those back must not make 0 an
// identifier that a later take hands out.
TEST(ColorIdPool, ZerosOfAnExhaustedTakeNeverEnterThePool)
{
    NGLColorIdPool pool = poolWithFree({{5, 2}});
    NTRawArray<unsigned int> ids;
    pool.takeIds(4, ids);
    ASSERT_EQ(plain(ids), (Ids{5, 6, 0, 0}));
    pool.giveBackIds(ids);
    EXPECT_EQ(plain(pool.freeRanges()), (Ranges{{5, 2}}));

    NTRawArray<unsigned int> empty;
    // This take removes 5 and 6, and the next one overwrites the array with three zeros. The two
    // identifiers therefore stay out, and giving the array back has nothing real to return.
    pool.takeIds(2, empty);
    pool.takeIds(3, empty);
    EXPECT_EQ(plain(empty), (Ids{0, 0, 0}));
    pool.giveBackIds(empty);
    // A later take yields 0 both from an empty pool and from one that holds 0, so this count is
    // what tells the two apart.
    EXPECT_EQ(pool.rangeCount(), 0u) << "nothing was taken, nothing comes back";
    NTRawArray<unsigned int> after;
    pool.takeIds(1, after);
    EXPECT_EQ(plain(after), (Ids{0}));
}

TEST(ColorIdPool, TheWholePoolGoesOutAndComesBackAsOneRange)
{
    NGLColorIdPool pool;
    NTRawArray<unsigned int> everything;
    pool.takeIds(kPoolSize, everything);
    // Stops the test on a wrong count, because the checks below index up to the last element.
    ASSERT_EQ(everything.count(), kPoolSize);
    // The full pool is a single range, so the whole array ascends and element i holds i + 1.
    EXPECT_EQ(everything[0], 1u);
    EXPECT_EQ(everything[kPoolSize - 1], 0xFFFFFEu);
    NTRawArray<unsigned int> none;
    pool.takeIds(3, none);
    EXPECT_EQ(plain(none), (Ids{0, 0, 0}));
    pool.giveBackIds(none);
    pool.giveBackIds(everything);
    EXPECT_EQ(plain(pool.freeRanges()), (Ranges{{1, 0xFFFFFE}}));
}

#ifndef NDEBUG
TEST(ColorIdPoolDeathTest, GivingBackAFreeIdentifierIsAnAssertion)
{
    // A death test matches its message against the child process's standard error, so the
    // assertion text has to be sent there.
    testsupport::routeDebugOutputToStderr();
    struct Case {
        const char* name;
        Ids returned;
        const char* message;
    };
    // Free here are 1 to 5 and 21 to 23. The message names the whole run even when only part of it
    // is free: 19 and 20 are out, but 21 is not. In the second case 20 is out, and it is the
    // repeat that makes the return invalid. 16777215 is 0xFFFFFF in decimal, one above the pool's
    // last identifier.
    const Case cases[] = {
        {"one never taken", {3}, "identifiers 3 to 3 given back while some are free"},
        {"twice in one call", {20, 20}, "identifiers 20 to 20 given back while some are free"},
        {"a run reaching into a free range", {19, 20, 21}, "identifiers 19 to 21 given back while some are free"},
        {"the white of the background", {0xFFFFFF}, "identifiers 16777215 to 16777215 were never given out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the pool it aborts on leaves the following
        // cases untouched.
        EXPECT_DEATH(
            {
                NGLColorIdPool pool = poolWithFree({{1, 5}, {21, 3}});
                pool.giveBackIds(raw(c.returned));
            },
            c.message);
    }
}
#else
TEST(ColorIdPool, ReleaseBuildsIgnoreIdentifiersThatAreFreeAlready)
{
    struct Case {
        const char* name;
        Ids returned;
        Ranges expected;
    };
    // Identifiers that are free already are skipped one by one, and the rest of the call still
    // counts. In the third case 6 to 10 extend 1 to 5, and 24 and 25 extend 21 to 23, while 2, 3
    // and 22 change nothing. In the last, 0xFFFFFF is dropped but 30 enters.
    const Case cases[] = {
        {"one never taken", {3}, {{1, 5}, {21, 3}}},
        {"twice in one call", {20, 20}, {{1, 5}, {20, 4}}},
        {"a run reaching into a free range",
         {6, 7, 8, 9, 10, 2, 3, 22, 24, 25},
         {{1, 10}, {21, 5}}}, // the taken ones come back all the same
        {"the white of the background", {0xFFFFFF, 30}, {{1, 5}, {21, 3}, {30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NGLColorIdPool pool = poolWithFree({{1, 5}, {21, 3}});
        pool.giveBackIds(raw(c.returned));
        EXPECT_EQ(plain(pool.freeRanges()), c.expected);
    }
}
#endif

// The pool against a plain set of free identifiers: after every take and
// every give-back the pool's ranges are exactly the maximal runs of the set,
// and every take hands out what the set says it should.
TEST(ColorIdPool, MatchesASetOfFreeIdentifiersThroughRandomTakesAndReturns)
{
    // Fixed, and printed on failure, so that a failing sequence can be run again.
    const unsigned seed = 20261214;
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // The identifiers in play: 1 to kSpan, with kSpan + 1 .. 0xFFFFFE taken
    // for the whole test so that the set stays small.
    constexpr unsigned int kSpan = 3000;
    NGLColorIdPool pool = poolWithFree({{1, kSpan}});
    std::set<unsigned int> free;
    for (unsigned int id = 1; id <= kSpan; ++id)
        free.insert(id);
    // The takes not yet given back, with any zeros they ended in, so that returns also pass zeros
    // to the pool.
    std::vector<Ids> held;

    // The set iterates in ascending order, so an identifier either extends the last run, when it
    // equals that run's start plus length, or opens a new one. 1, 2, 3, 7 become {1, 3} and {7,
    // 1}.
    auto expectSameAsModel = [&](int step) {
        Ranges runs;
        for (unsigned int id : free) {
            if (!runs.empty() && runs.back().first + runs.back().second == id)
                ++runs.back().second;
            else
                runs.emplace_back(id, 1);
        }
        ASSERT_EQ(plain(pool.freeRanges()), runs) << "after step " << step;
    };
    auto modelTake = [&](unsigned int count) {
        // The highest free identifiers; ascending inside each run of
        // consecutive ones, the runs from the highest down.
        std::vector<Ids> runs;
        unsigned int wanted = count;
        // Walks down from the highest free identifier. With 5, 6, 20, 21 and 22 free and a count
        // of 4 it meets 22, 21, 20 and 6, which gives the runs 20 to 22 and 6 and the result 20,
        // 21, 22, 6.
        for (auto it = free.rbegin(); it != free.rend() && wanted > 0; ++it, --wanted) {
            // Each identifier is put in at the front, so the front is the lowest of its run so
            // far. Unless it is exactly one above the current identifier, there is a gap and a new
            // run starts.
            if (runs.empty() || runs.back().front() != *it + 1)
                runs.emplace_back();
            runs.back().insert(runs.back().begin(), *it);
        }
        Ids expected;
        for (const Ids& run : runs)
            expected.insert(expected.end(), run.begin(), run.end());
        for (unsigned int id : expected)
            free.erase(id);
        // Only ever lengthens the list, since the walk above stops at the count. The added zeros
        // stand for the shortfall.
        expected.resize(count, 0);
        return expected;
    };

    for (int step = 0; step < 3000; ++step) {
        // With nothing held the step has to be a take, because the other branch picks an entry
        // modulo the number held.
        bool take = held.empty() || random() % 100 < 55;
        if (take) {
            // About one take in ten may ask for up to 400 identifiers and the others for up to 6,
            // which mixes takes across several ranges with small ones that break the ranges up.
            unsigned int count = 1 + random() % (random() % 10 == 0 ? 400 : 6);
            NTRawArray<unsigned int> ids;
            pool.takeIds(count, ids);
            Ids expected = modelTake(count);
            ASSERT_EQ(plain(ids), expected) << "take of " << count << " at step " << step;
            held.push_back(expected);
        } else {
            size_t which = random() % held.size();
            Ids ids = held[which];
            held.erase(held.begin() + static_cast<ptrdiff_t>(which));
            // Callers give back in any order, split or whole.
            std::shuffle(ids.begin(), ids.end(), random);
            // The split may be 0 or the full size, so one of the two calls can get an empty array,
            // which must change nothing.
            size_t split = random() % (ids.size() + 1);
            pool.giveBackIds(raw(Ids(ids.begin(), ids.begin() + static_cast<ptrdiff_t>(split))));
            pool.giveBackIds(raw(Ids(ids.begin() + static_cast<ptrdiff_t>(split), ids.end())));
            // The model skips zeros just as the pool must. Were 0 added to the set, it would show
            // up as a free identifier in the next comparison.
            for (unsigned int id : ids)
                if (id != 0)
                    free.insert(id);
        }
        expectSameAsModel(step);
    }
}

// The picking table's identifier map answers as a plain map does, through
// random sets and removals of identifiers in runs that share pages, cross
// a page's end and lie at both ends of the 32-bit range; emptied, it holds
// nothing.
TEST(ColorIdLookupTable, AnswersAsAPlainMapThroughRandomSetsAndRemovals)
{
    // Stand-ins for the objects: the table only keeps their addresses.
    std::array<int, 3> anchors{};
    auto object = [&](size_t k) { return reinterpret_cast<NGLSceneObject*>(&anchors[k]); };
    NGLLookupTable table;
    std::map<uint32_t, NGLSceneObject*> reference;
    // Each base is used with offsets 0 to 20. 4086 to 4106 crosses the page boundary at 4096, and
    // the last base ends exactly at 0xFFFFFFFF without wrapping round.
    const uint32_t bases[] = {0, 4086, 0x123456, 0xFFFFFFFFu - 20};
    std::mt19937 random(11);
    for (int step = 0; step < 20000; ++step) {
        const uint32_t id = bases[random() % 4] + uint32_t(random() % 21);
        // A null value removes the entry, so at least a third of the steps are removals, some of
        // them of identifiers that are not in the table.
        NGLSceneObject* value = random() % 3 == 0 ? nullptr : object(random() % 3);
        auto found = reference.find(id);
        NGLSceneObject* expected = found == reference.end() ? nullptr : found->second;
        // The table returns what the identifier held before, or null if it held nothing, so each
        // step checks the old state as well as setting the new one.
        ASSERT_EQ(table.replace(id, value), expected) << step;
        if (value)
            reference[id] = value;
        else
            reference.erase(id);
        ASSERT_EQ(table.count(), reference.size()) << step;
    }
    for (uint32_t base : bases)
        for (uint32_t offset = 0; offset <= 20; ++offset) {
            auto found = reference.find(base + offset);
            EXPECT_EQ(table.find(base + offset), found == reference.end() ? nullptr : found->second);
        }
    for (const auto& [id, value] : reference)
        EXPECT_EQ(table.replace(id, nullptr), value);
    EXPECT_EQ(table.count(), 0u);
    // 4086 + 10 is 4096, the first slot after the page boundary.
    EXPECT_EQ(table.find(bases[1] + 10), nullptr);
}

// Patterns a page may hold: one object's run over a whole page and across
// its ends, a second object in its middle, two objects alternating slot by
// slot over a whole page, and a page emptied from the ends and the middle.
// After each pattern the table answers every identifier around it, the
// count included, as a plain map does.
TEST(ColorIdLookupTable, AnswersAsAPlainMapThroughPatternsOfRuns)
{
    std::array<int, 3> anchors{};
    // Index 3 stands for removal and gives null before the array is indexed, since the array has
    // only three elements.
    auto object = [&](size_t k) { return k == 3 ? nullptr : reinterpret_cast<NGLSceneObject*>(&anchors[k]); };
    struct Pattern {
        uint32_t first, last, step;
        size_t object; // 3: removes
    };
    // The order matters, because each pattern works on what the earlier ones left. For example,
    // one pattern gives the even identifiers from 4096 to 8191 to object 1 and the next gives the
    // odd ones to object 2, which makes them alternate over the whole page. Later patterns empty
    // that page from its end and its start, refill the middle and clear it again.
    const Pattern patterns[] = {
        {4096, 8191, 1, 0},
        {4095, 4097, 1, 0},
        {6000, 6000, 1, 1},
        {6001, 6003, 2, 2},
        {4096, 8191, 2, 1},
        {4097, 8191, 2, 2},
        {4096, 8191, 4, 3},
        {5000, 8191, 1, 3},
        {4096, 4200, 1, 3},
        {4201, 4999, 1, 0},
        {4096, 4999, 1, 3},
        {4000, 12300, 1, 1},
        {8191, 8192, 1, 2},
        {4096, 8191, 3, 0},
        {0, 12300, 5, 3},
        {4000, 12300, 1, 3},
        {0xFFFFF000u, 0xFFFFFFFFu, 1, 2},
        {0xFFFFFFFEu, 0xFFFFFFFFu, 1, 3},
    };
    NGLLookupTable table;
    std::map<uint32_t, NGLSceneObject*> reference;
    for (const Pattern& p : patterns) {
        // The counter has 64 bits because one pattern ends at 0xFFFFFFFF. A 32-bit counter would
        // wrap to 0 there and the loop would not end.
        for (uint64_t id = p.first; id <= p.last; id += p.step) {
            auto found = reference.find(uint32_t(id));
            NGLSceneObject* expected = found == reference.end() ? nullptr : found->second;
            ASSERT_EQ(table.replace(uint32_t(id), object(p.object)), expected) << id;
            if (object(p.object))
                reference[uint32_t(id)] = object(p.object);
            else
                reference.erase(uint32_t(id));
        }
        ASSERT_EQ(table.count(), reference.size()) << p.first;
        // Looks ten identifiers below and a hundred above the patterns' span of 4000 to 12300, so
        // an entry spilling over the edge is noticed.
        for (uint64_t id = 3990; id <= 12400; ++id) {
            auto found = reference.find(uint32_t(id));
            ASSERT_EQ(table.find(uint32_t(id)), found == reference.end() ? nullptr : found->second) << id;
        }
        for (uint64_t id = 0xFFFFEFF0u; id <= 0xFFFFFFFFu; ++id) {
            auto found = reference.find(uint32_t(id));
            ASSERT_EQ(table.find(uint32_t(id)), found == reference.end() ? nullptr : found->second) << id;
        }
    }
    for (const auto& [id, value] : reference)
        EXPECT_EQ(table.replace(id, nullptr), value);
    EXPECT_EQ(table.count(), 0u);
}

TEST(ColorIdColors, AnIdentifierDrawsInItsBytesAndAPixelReadsBackAsTheIdentifier)
{
    struct Case {
        unsigned int id;
        float rgba[4];
        unsigned char pixel[4];
    };
    // The lowest byte becomes red, the next green and the third blue, with alpha at 1. For
    // 0x0A0B0C that is red 12, green 11 and blue 10, and the same bytes read as a pixel give the
    // identifier back.
    const Case cases[] = {
        {0x0A0B0C, {12 / 255.0f, 11 / 255.0f, 10 / 255.0f, 1}, {0x0C, 0x0B, 0x0A, 0xFF}},
        {0x0000FF, {1, 0, 0, 1}, {255, 0, 0, 255}},
        {0x010203, {3 / 255.0f, 2 / 255.0f, 1 / 255.0f, 1}, {3, 2, 1, 255}},
        {0xFFFFFE, {254 / 255.0f, 1, 1, 1}, {254, 255, 255, 255}},
        {0, {0, 0, 0, 1}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        // Starting from -1, which no case expects, exposes a component that was never written.
        float rgba[4] = {-1, -1, -1, -1};
        NGLRenderManager::decodeLookupColor(c.id, rgba);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rgba[i], c.rgba[i]) << "component " << i;
        EXPECT_EQ(NGLColorKey(c.pixel), c.id);
    }
    const unsigned char background[4] = {255, 255, 255, 255};
    EXPECT_EQ(NGLColorKey(background), 0xFFFFFFu) << "white is no identifier of the pool";
    const unsigned char translucent[4] = {0x0C, 0x0B, 0x0A, 0x00};
    EXPECT_EQ(NGLColorKey(translucent), 0x0A0B0Cu) << "the alpha byte is not read";
}

// What a picking pass does with the colour: each component stored as a byte
// the way a colour attachment rounds it, then read back.
TEST(ColorIdColors, EveryIdentifierSurvivesAnEightBitTarget)
{
    // A step of 977 samples about 17,000 identifiers over the whole range. Being odd, it also
    // takes the low byte through all 256 values.
    for (unsigned int id = 1; id <= 0xFFFFFE; id += 977) {
        float rgba[4];
        NGLDecodeLookupColor(id, rgba);
        unsigned char pixel[4];
        // Rounding matters because a byte divided by 255 and multiplied back may land just below
        // the whole number, and truncating would then store one less.
        for (int i = 0; i < 4; ++i)
            pixel[i] = static_cast<unsigned char>(std::lround(rgba[i] * 255.0f));
        ASSERT_EQ(NGLColorKey(pixel), id);
        ASSERT_EQ(pixel[3], 255);
    }
}

TEST_F(ColorIds, ThreadsTakingAndGivingBackTogetherLeaveOneRange)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own entry, so these
    // lists need no lock.
    std::vector<Ids> taken(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                NTRawArray<unsigned int> ids;
                // Asks for 1 to 5 identifiers, shifted by the thread's number so that the threads
                // differ in the same round.
                manager->takeColorIds(1 + (round + t) % 5, ids);
                // Even rounds give back at once while odd rounds keep theirs, so returns land
                // among identifiers still held and the free ranges break up while other threads
                // use them.
                if (round % 2 == 0)
                    manager->giveBackColorIds(ids);
                else
                    for (uint64_t i = 0; i < ids.count(); ++i)
                        taken[t].push_back(ids[i]);
            }
        });
    }
    // The lists may be read only after the joins, when no thread writes to them any more.
    for (std::thread& thread : threads)
        thread.join();
    std::set<unsigned int> unique;
    for (const Ids& ids : taken)
        unique.insert(ids.begin(), ids.end());
    size_t total = 0;
    for (const Ids& ids : taken)
        total += ids.size();
    // The set drops duplicates, so a smaller size means an identifier was lent out twice. The four
    // threads keep 1,800 in all, far fewer than the pool holds, so no shortfall zeros should blur
    // the count.
    EXPECT_EQ(unique.size(), total) << "no identifier went to two takers";
    for (const Ids& ids : taken)
        manager->giveBackColorIds(raw(ids));
    EXPECT_EQ(plain(manager->freeColorIdRanges()), (Ranges{{1, 0xFFFFFE}}));
}
