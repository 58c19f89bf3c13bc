#include <gtest/gtest.h>
#include <map>
#include <random>
#include <utility>

#include "NGLEntryIndex.h"

namespace {

// Distinct addresses standing for objects and entries; the index never
// reads through them.
const NGLObject* objectAt(int i) { return reinterpret_cast<const NGLObject*>(uintptr_t(0x1000 + 16 * i)); }
NGLStateTransactionEntry* entryAt(int i)
{
    return reinterpret_cast<NGLStateTransactionEntry*>(uintptr_t(0x9000000 + 16 * i));
}

} // namespace

// Random stores and removals, checked after each step against std::map:
// the backward shift of a removal must keep every other pair findable,
// also across growth and around the end of the cell array.
TEST(EntryIndex, AgreesWithAMapThroughRandomStoresRemovalsAndGrowth)
{
    std::mt19937 random(7);
    NGLEntryIndex index;
    std::map<std::pair<const NGLObject*, int>, NGLStateTransactionEntry*> reference;
    for (int step = 0; step < 20000; ++step) {
        const int object = int(random() % 300), key = int(random() % 4);
        const auto pair = std::make_pair(objectAt(object), key);
        if (random() % 3 != 0) {
            NGLStateTransactionEntry* entry = entryAt(step);
            index.set(pair.first, key, entry);
            reference[pair] = entry;
        } else {
            auto found = reference.find(pair);
            // A removal names the stored entry, or (half the time) another one, which leaves it.
            const bool named = found != reference.end() && random() % 2 == 0;
            index.eraseIfStored(pair.first, key, named ? found->second : entryAt(-1 - step));
            if (named)
                reference.erase(found);
        }
        ASSERT_EQ(index.count(), reference.size()) << "step " << step;
        if (step % 97 == 0) {
            for (int o = 0; o < 300; ++o)
                for (int k = 0; k < 4; ++k) {
                    auto found = reference.find(std::make_pair(objectAt(o), k));
                    ASSERT_EQ(index.find(objectAt(o), k), found == reference.end() ? nullptr : found->second)
                        << "step " << step << ", object " << o << ", key " << k;
                }
        }
        if (step == 10000) {
            index.clear();
            reference.clear();
            EXPECT_EQ(index.find(objectAt(object), key), nullptr);
        }
    }
}
