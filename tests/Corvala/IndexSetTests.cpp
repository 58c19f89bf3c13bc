/*
 * Checks an index set that stores its members as sorted (location, length) ranges, through edits,
 * queries, copies and reads in pieces. Results are held against three references: range lists
 * written by hand, a std::set asked the same questions, and a Python set that replays the same
 * edits. The helpers give two views of a set: its stored ranges and its plain indexes. Both are
 * needed, because two touching ranges list the same indexes as one merged range, and only the
 * stored form tells them apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "NIndexSet.h"
#include "NTypes.h"
#include "TestSupport.h"

namespace {

// Pairs are (location, length), not (first, last): {16, 2} stands for the indexes 16 and 17.
typedef std::vector<std::pair<uint64_t, uint64_t>> Ranges;

// Copies the ranges as stored, without merging or sorting, so a comparison also fails when the
// right indexes are split up wrongly.
Ranges rangesOf(NIndexSet* set)
{
    Ranges ranges;
    for (uint64_t i = 0; i < set->ranges().count(); ++i)
        ranges.emplace_back(set->ranges()[i].location, set->ranges()[i].length);
    return ranges;
}

// Adds the indexes one at a time, so neighbours have to be merged by addIndex itself: {4, 9, 10}
// must end up as two ranges.
NSmartPtr<NMutableIndexSet> setOf(std::initializer_list<uint64_t> indexes)
{
    NSmartPtr<NMutableIndexSet> set = NMutableIndexSet::mutableIndexSet();
    for (uint64_t index : indexes)
        set->addIndex(index);
    return set;
}

std::string listed(NIndexSet* set)
{
    std::ostringstream text;
    // One place more than count() needs: a set that hands out more indexes than it counts shows up
    // in the text, and an empty set still gets a real buffer. The null range below asks for the
    // whole set.
    std::vector<uint64_t> buffer(set->count() + 1);
    uint64_t n = set->indexes(buffer.data(), buffer.size(), nullptr);
    for (uint64_t i = 0; i < n; ++i)
        text << (i ? " " : "") << buffer[i];
    return text.str();
}

// Sorted, non-empty ranges with at least one missing index between two.
void expectWellFormed(NIndexSet* set)
{
    // maxRange is the first index after a range, so the strict comparison also refuses touching
    // ranges: after (5,5) the next range may start at 11, not at 10. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    const NTRawArray<NRange>& ranges = set->ranges();
    for (uint64_t i = 0; i < ranges.count(); ++i) {
        ASSERT_GT(ranges[i].length, 0u) << "empty range at " << i;
        if (i > 0) {
            ASSERT_GT(ranges[i].location, NIndexSet::maxRange(ranges[i - 1]))
                << "ranges " << i - 1 << " and " << i << " touch or overlap";
        }
    }
}

} // namespace

TEST(IndexSet, EditsKeepRangesMergedAndSplit)
{
    struct Case {
        const char* what;
        std::function<void(NMutableIndexSet*)> edit;
        Ranges expected;
    };
    const Case cases[] = {
        {"adding (5,3) then the touching (8,2)",
         [](NMutableIndexSet* s) {
             // (5,3) covers 5 to 7, so (8,2) starts right after it and the two become 5 to 9.
             s->addIndexesInRange(NMakeRange(5, 3));
             s->addIndexesInRange(NMakeRange(8, 2));
         },
         {{5, 5}}},
        {"adding apart",
         [](NMutableIndexSet* s) {
             s->addIndexesInRange(NMakeRange(5, 5));
             s->addIndexesInRange(NMakeRange(20, 1));
         },
         {{5, 5}, {20, 1}}},
        {"adding in front and a range that bridges three",
         [](NMutableIndexSet* s) {
             // The last range covers 9 to 20: it swallows 10 to 11 and 14 and overlaps 20 to 22,
             // which gives 9 to 22, length 14. Index 1 stays apart, as 2 to 8 are missing.
             s->addIndexesInRange(NMakeRange(10, 2));
             s->addIndexesInRange(NMakeRange(14, 1));
             s->addIndexesInRange(NMakeRange(20, 3));
             s->addIndexesInRange(NMakeRange(1, 1));
             s->addIndexesInRange(NMakeRange(9, 12));
         },
         {{1, 1}, {9, 14}}},
        {"adding inside and an empty range changes nothing",
         [](NMutableIndexSet* s) {
             // 6 and 7 already lie in 5 to 9. The range of length 0 at 30 must not be stored as an
             // empty range.
             s->addIndexesInRange(NMakeRange(5, 5));
             s->addIndexesInRange(NMakeRange(6, 2));
             s->addIndexesInRange(NMakeRange(30, 0));
         },
         {{5, 5}}},
        {"removing (6,1) from (5,5)",
         [](NMutableIndexSet* s) {
             s->addIndexesInRange(NMakeRange(5, 5));
             s->removeIndexesInRange(NMakeRange(6, 1));
         },
         {{5, 1}, {7, 3}}},
        {"removing (3,12) from (0,5) and (10,5)",
         [](NMutableIndexSet* s) {
             // Removes 3 to 14: the first range keeps 0 to 2, and the second, 10 to 14, goes
             // completely because both end at the same index.
             s->addIndexesInRange(NMakeRange(0, 5));
             s->addIndexesInRange(NMakeRange(10, 5));
             s->removeIndexesInRange(NMakeRange(3, 12));
         },
         {{0, 3}}},
        {"removing across three ranges cuts both ends",
         [](NMutableIndexSet* s) {
             // Removes 2 to 11: the first range loses its tail, 7 to 8 goes whole, and the last
             // keeps 12 to 14. The second removal lies behind all ranges and finds nothing.
             s->addIndexesInRange(NMakeRange(0, 5));
             s->addIndexesInRange(NMakeRange(7, 2));
             s->addIndexesInRange(NMakeRange(10, 5));
             s->removeIndexesInRange(NMakeRange(2, 10));
             s->removeIndexesInRange(NMakeRange(40, 3));
         },
         {{0, 2}, {12, 3}}},
        {"shifting {5,6,7} from 6 by +10",
         [](NMutableIndexSet* s) {
             // The start of the shift falls inside a range and splits it: 5 stays, 6 and 7 move to
             // 16 and 17.
             s->addIndexesInRange(NMakeRange(5, 3));
             s->shiftIndexes(6, 10);
         },
         {{5, 1}, {16, 2}}},
        {"shifting {3,4,8,9,12} from 10 by -5",
         [](NMutableIndexSet* s) {
             // A shift down overwrites the indexes just below its start. From 10 by -5, the gap 5
             // to 9 is dropped with 8 and 9 in it, 12 moves to 7, and 3 and 4 are left alone.
             for (uint64_t i : {3, 4, 8, 9, 12})
                 s->addIndex(i);
             s->shiftIndexes(10, -5);
         },
         {{3, 2}, {7, 1}}},
        {"shifting down merges what comes to touch",
         [](NMutableIndexSet* s) {
             // 5 and 6 move to 3 and 4, directly behind 0 to 2, so one range of five has to
             // remain.
             s->addIndexesInRange(NMakeRange(0, 3));
             s->addIndexesInRange(NMakeRange(5, 2));
             s->shiftIndexes(5, -2);
         },
         {{0, 5}}},
        {"shifting below 0 drops what would fall under it",
         [](NMutableIndexSet* s) {
             // 2 and 3 would become -2 and -1 and are dropped; 4, 5 and 6 become 0, 1 and 2. The
             // old index 1 lies in the overwritten gap and goes too.
             s->addIndexesInRange(NMakeRange(1, 6));
             s->shiftIndexes(2, -4);
         },
         {{0, 3}}},
        {"a shift by 0 changes nothing",
         [](NMutableIndexSet* s) {
             s->addIndexesInRange(NMakeRange(1, 6));
             s->shiftIndexes(2, 0);
         },
         {{1, 6}}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NMutableIndexSet> set = NMutableIndexSet::mutableIndexSet();
        c.edit(set);
        EXPECT_EQ(rangesOf(set), c.expected) << c.what;
        expectWellFormed(set);
    }
}

TEST(IndexSet, DescriptionAndReadingInPieces)
{
    NSmartPtr<NIndexSet> set = NIndexSet::indexSetWithIndexesInRange(NMakeRange(1, 3));
    EXPECT_EQ(testsupport::utf8(set->description()), "[number of indexes: 3 (in 1 ranges), indexes: ([1, 2, 3])");
    // Indexes and ranges are counted separately: 9 and 10 share a range, so three indexes make two
    // ranges.
    EXPECT_EQ(testsupport::utf8(setOf({4, 9, 10})->description()),
              "[number of indexes: 3 (in 2 ranges), indexes: ([4, 9, 10])");
    EXPECT_EQ(testsupport::utf8(NIndexSet::indexSet()->description()),
              "[number of indexes: 0 (in 0 ranges), indexes: ([])");

    uint64_t buffer[4] = {};
    // The range is both input and output: each read moves its start past the last index handed out
    // and keeps its end. From (0,10), reading 1 and 2 leaves (3,7), and reading 3 leaves (4,6),
    // both still ending before 10.
    NRange range = NMakeRange(0, 10);
    EXPECT_EQ(set->indexes(buffer, 2, &range), 2u);
    EXPECT_EQ(buffer[0], 1u);
    EXPECT_EQ(buffer[1], 2u);
    EXPECT_TRUE(NEqualRanges(range, NMakeRange(3, 7)));
    EXPECT_EQ(set->indexes(buffer, 2, &range), 1u);
    EXPECT_EQ(buffer[0], 3u);
    EXPECT_TRUE(NEqualRanges(range, NMakeRange(4, 6)));
    EXPECT_EQ(set->indexes(buffer, 2, &range), 0u);
    EXPECT_TRUE(NEqualRanges(range, NMakeRange(4, 6))) << "nothing written leaves the range";

    // Pieces of a set of several ranges, bounded by the range's end.
    NSmartPtr<NMutableIndexSet> spread = setOf({2, 3, 7, 8, 9, 20});
    // Covers 3 to 9, so 2 and 20 stay out. The first piece is 3, 7, 8, the second only 9, and the
    // third returns 0, which ends the loop.
    range = NMakeRange(3, 7);
    std::vector<uint64_t> read;
    while (uint64_t n = spread->indexes(buffer, 3, &range))
        read.insert(read.end(), buffer, buffer + n);
    EXPECT_EQ(read, (std::vector<uint64_t>{3, 7, 8, 9}));
    EXPECT_EQ(listed(spread), "2 3 7 8 9 20");
}

// Every query against a brute-force answer over a std::set, for each index
// around a set of several ranges and for the empty set.
TEST(IndexSet, QueriesAgreeWithPlainSet)
{
    // The second model starts at 0, where nothing lies below, and mixes single indexes with longer
    // runs.
    for (std::set<uint64_t> model : {std::set<uint64_t>{}, std::set<uint64_t>{0, 1, 2, 5, 9, 10, 11, 12, 15}}) {
        NSmartPtr<NMutableIndexSet> set = NMutableIndexSet::mutableIndexSet();
        for (uint64_t i : model)
            set->addIndex(i);
        EXPECT_EQ(set->count(), model.size());
        EXPECT_EQ(set->firstIndex(), model.empty() ? NIndexNotFound : *model.begin());
        EXPECT_EQ(set->lastIndex(), model.empty() ? NIndexNotFound : *model.rbegin());
        // Runs past the last member, 15, so the searches upwards also have to answer
        // NIndexNotFound.
        for (uint64_t i = 0; i < 20; ++i) {
            // The two bounds and their predecessors give all four neighbours. For i = 5 in the
            // larger model: above is 9, atOrAbove is 5, the one before atOrAbove is 2 and the one
            // before above is 5.
            auto above = model.upper_bound(i);
            auto atOrAbove = model.lower_bound(i);
            EXPECT_EQ(set->indexGreaterThanIndex(i), above == model.end() ? NIndexNotFound : *above) << i;
            EXPECT_EQ(set->indexGreaterThanOrEqualToIndex(i), atOrAbove == model.end() ? NIndexNotFound : *atOrAbove)
                << i;
            EXPECT_EQ(set->indexLessThanIndex(i), atOrAbove == model.begin() ? NIndexNotFound : *std::prev(atOrAbove))
                << i;
            EXPECT_EQ(set->indexLessThanOrEqualToIndex(i), above == model.begin() ? NIndexNotFound : *std::prev(above))
                << i;
            EXPECT_EQ(set->containsIndex(i), model.count(i) == 1) << i;
            for (uint64_t length = 1; length < 6; ++length) {
                // For (1,3) the members 1 and 2 are present and 3 is not, so all is false and any
                // is true. Lengths start at 1, which leaves the empty range out of this
                // comparison.
                bool all = true, any = false;
                for (uint64_t j = i; j < i + length; ++j) {
                    all = all && model.count(j);
                    any = any || model.count(j);
                }
                EXPECT_EQ(set->containsIndexesInRange(NMakeRange(i, length)), all) << i << "+" << length;
                EXPECT_EQ(set->intersectsIndexesInRange(NMakeRange(i, length)), any) << i << "+" << length;
            }
        }
    }
}

TEST(IndexSet, SetOperationsAndCopies)
{
    NSmartPtr<NMutableIndexSet> set = setOf({1, 2, 3, 7, 8});
    NSmartPtr<NIndexSet> copy = NNew<NIndexSet>(set.get());
    EXPECT_TRUE(copy->isEqualToIndexSet(set));
    EXPECT_FALSE(copy->isEqualToIndexSet(nullptr));
    EXPECT_FALSE(copy->isEqual(set)) << "equality is identity, as for any object";
    EXPECT_TRUE(set->containsIndexes(setOf({2, 3, 8})));
    EXPECT_FALSE(set->containsIndexes(setOf({2, 4})));
    EXPECT_TRUE(set->containsIndexes(NIndexSet::indexSet()));
    // A mutable set also answers as its base class, while a copy made as NIndexSet does not become
    // mutable through its source.
    EXPECT_NE(set->queryClass(NIndexSet_className), nullptr);
    EXPECT_EQ(copy->queryClass(NMutableIndexSet_className), nullptr);

    set->addIndexes(setOf({4, 5, 20}));
    EXPECT_EQ(listed(set), "1 2 3 4 5 7 8 20");
    // 30 is not in the set; removing it must pass without effect.
    set->removeIndexes(setOf({2, 8, 20, 30}));
    EXPECT_EQ(listed(set), "1 3 4 5 7");
    // The set is its own argument here and in removeIndexes below. Walking the argument's ranges
    // while changing them would go wrong in such calls; adding must change nothing and removing
    // must empty the set.
    set->addIndexes(set);
    set->removeIndex(4);
    EXPECT_EQ(listed(set), "1 3 5 7");
    EXPECT_EQ(listed(copy), "1 2 3 7 8") << "the copy has ranges of its own";
    set->removeIndexes(set);
    EXPECT_EQ(set->count(), 0u);
    set->addIndex(4);
    set->removeAllIndexes();
    // Looks at the ranges rather than count(), so a leftover range of length 0 would be noticed.
    EXPECT_EQ(set->ranges().count(), 0u);
    EXPECT_EQ(NIndexSet::indexSetWithIndexesInRange(NMakeRange(9, 0))->count(), 0u);
    EXPECT_EQ(listed(NMutableIndexSet::mutableIndexSetWithIndex(6)), "6");
}

// A random series of adds, removes and shifts agrees with a Python set after
// every step, and keeps the ranges well formed.
TEST(IndexSet, RandomEditsAgreeWithPythonSet)
{
    // A fixed seed gives the same steps on each run, so a reported step number can be reproduced.
    std::mt19937 random(11);
    NSmartPtr<NMutableIndexSet> set = NMutableIndexSet::mutableIndexSet();
    std::ostringstream script, ours;
    for (int step = 0; step < 3000; ++step) {
        // Small locations and lengths make the edits meet often. Lengths of 0 occur as well and
        // must change nothing.
        uint64_t location = random() % 120;
        uint64_t length = random() % 12;
        switch (random() % 5) {
        case 0:
        case 1:
            set->addIndexesInRange(NMakeRange(location, length));
            script << "a " << location << " " << length << "\n";
            break;
        case 2:
        case 3:
            set->removeIndexesInRange(NMakeRange(location, length));
            script << "r " << location << " " << length << "\n";
            break;
        default: {
            // The cast comes before the subtraction, which keeps it signed: deltas run from -15 to
            // 15. A delta of 0 matches no branch of the Python script, so its set stays as it is.
            int64_t delta = int64_t(random() % 31) - 15;
            set->shiftIndexes(location, delta);
            script << "s " << location << " " << delta << "\n";
        }
        }
        expectWellFormed(set);
        // Writes a line for each step, an empty one for an empty set, so the line numbers of both
        // outputs stay in step.
        ours << listed(set) << "\n";
    }
    // Python runs once, over the whole script. For a shift down it keeps the indexes below a + b
    // and moves those from a on, so whatever lay between is lost, as in the cases above.
    std::string expected = testsupport::runPython("import sys\n"
                                                  "s = set()\n"
                                                  "for line in sys.stdin:\n"
                                                  "    op, a, b = line.split()\n"
                                                  "    a, b = int(a), int(b)\n"
                                                  "    if op == 'a': s |= set(range(a, a + b))\n"
                                                  "    elif op == 'r': s -= set(range(a, a + b))\n"
                                                  "    elif b > 0: s = {i + b if i >= a else i for i in s}\n"
                                                  "    elif b < 0:\n"
                                                  "        s = {i for i in s if i < a + b} | \\\n"
                                                  "            {i + b for i in s if i >= a and i + b >= 0}\n"
                                                  "    print(' '.join(str(i) for i in sorted(s)))\n",
                                                  script.str());
    std::istringstream expectedLines(expected), ourLines(ours.str());
    std::string want, got;
    for (int step = 0; std::getline(expectedLines, want); ++step) {
        // Stops at the first difference, since later steps build on the set that already differs.
        ASSERT_TRUE(std::getline(ourLines, got)) << "step " << step;
        ASSERT_EQ(got, want) << "after step " << step;
    }
    EXPECT_FALSE(std::getline(ourLines, got)) << "Python printed fewer steps";
}
