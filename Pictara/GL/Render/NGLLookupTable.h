// The colour-picking table's map from identifiers to the objects that draw
// in their colours (not retained).
//
// Identifiers come in long runs (a batch of probes takes thousands at
// once), so the table keeps them in pages of 4096 identifiers: a page is
// made when its first identifier arrives and let go when its last one
// leaves. A page keeps its identifiers as runs of consecutive ones under
// one object, sorted and apart, and joins a run with the next when the
// identifiers between them arrive for the same object; a batch therefore
// costs a run or two in each page it covers, wherever it starts. A page cut
// into more runs than kMostRuns turns into a slot for each of its
// identifiers, which it keeps until it empties. Any 32-bit identifier may
// be used.
//
// No lock of its own: the render manager's mutex guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class NGLSceneObject;

class NGLLookupTable {
public:
    // The object under the identifier, or null.
    NGLSceneObject* find(uint32_t id) const;
    // Puts the object under the identifier (null removes it); answers the
    // object that was there, or null.
    NGLSceneObject* replace(uint32_t id, NGLSceneObject* object);
    // The identifiers with an object.
    uint64_t count() const { return m_count; }
    // For measurement: about the bytes the table keeps on the heap (its
    // pages and its index of them, not the allocator's own overhead).
    uint64_t bytesHeld() const;

private:
    static constexpr uint32_t kPageBits = 12;
    static constexpr uint32_t kPageSize = uint32_t(1) << kPageBits;
    // A run list of this many (4 KB) is an eighth of a page's slots.
    static constexpr size_t kMostRuns = 256;

    // The identifiers first to last (both within the page) under one object.
    struct Run {
        uint16_t first;
        uint16_t last;
        NGLSceneObject* object;
    };
    struct Page {
        // Sorted and apart; two runs that touch name different objects.
        // Empty once `objects` exists.
        std::vector<Run> runs;
        // kPageSize objects (null where free), once the runs grew too many.
        std::unique_ptr<NGLSceneObject*[]> objects;
        uint32_t used = 0;

        NGLSceneObject* find(uint32_t slot) const;
        // As NGLLookupTable::replace, on the runs.
        NGLSceneObject* assign(uint32_t slot, NGLSceneObject* object);
        // Puts the slot, in no run, under the object; `next` is the first
        // run after it.
        void put(size_t next, uint16_t slot, NGLSceneObject* object);
        // Trades the runs for `objects`.
        void spread();
    };

    std::unordered_map<uint32_t, Page> m_pages; // by id >> kPageBits
    uint64_t m_count = 0;
};
