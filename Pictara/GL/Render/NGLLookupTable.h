// The colour-picking table's map from identifiers to the objects that draw
// in their colours (not retained).
//
// Identifiers come in long runs (a batch of probes takes thousands at
// once), so the table keeps them in pages of 4096 slots: a page is made
// when its first identifier arrives and let go when its last one leaves.
// An identifier in a run costs one slot, and registering it allocates
// nothing once its page exists. Any 32-bit identifier may be used.
//
// No lock of its own: the render manager's mutex guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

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
    struct Page {
        NGLSceneObject* objects[kPageSize] = {};
        uint32_t used = 0;
    };

    std::unordered_map<uint32_t, std::unique_ptr<Page>> m_pages; // by id >> kPageBits
    uint64_t m_count = 0;
};
