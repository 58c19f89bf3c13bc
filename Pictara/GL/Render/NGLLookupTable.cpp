/*
 * Splits an identifier into a page number (the upper 20 bits) and a slot (the lower 12), and
 * answers from the page's run list or, once it exists, its flat array. replace is the one way in
 * for changes: it makes pages on demand, lets assign and put edit the runs, spreads a page that
 * has too many, and keeps the page's and the table's counts in step with slots filling and
 * emptying.
 */
#include "NGLLookupTable.h"

#include <algorithm>
#include <utility>

namespace {

// The index of the first run that starts after the slot.
template <typename Runs> size_t firstRunAfter(const Runs& runs, uint16_t slot)
{
    auto after = std::upper_bound(runs.begin(), runs.end(), slot,
                                  [](uint16_t value, const auto& run) { return value < run.first; });
    return size_t(after - runs.begin());
}

} // namespace

inline NGLSceneObject* NGLLookupTable::Page::find(uint32_t slot) const
{
    if (objects)
        return objects[slot];
    // The only run that can hold the slot is the one before the first that starts after it. With
    // runs 5 to 9 and 20 to 30, slot 9 gives index 1 and is found in run 0; slot 12 also gives 1,
    // but run 0 ends before it.
    const size_t next = firstRunAfter(runs, uint16_t(slot));
    return next > 0 && runs[next - 1].last >= slot ? runs[next - 1].object : nullptr;
}

inline NGLSceneObject* NGLLookupTable::Page::assign(uint32_t slot, NGLSceneObject* object)
{
    const uint16_t s = uint16_t(slot);
    size_t next = firstRunAfter(runs, s);
    if (next == 0 || runs[next - 1].last < s) {
        if (object)
            put(next, s, object);
        return nullptr;
    }
    // The slot leaves the run that holds it.
    const size_t at = next - 1;
    Run& run = runs[at];
    NGLSceneObject* previous = run.object;
    // Storing the same object again must not cut the run, so it ends here.
    if (previous == object)
        return previous;
    if (run.first == run.last) {
        runs.erase(runs.begin() + ptrdiff_t(at));
        next = at;
    } else if (run.first == s) {
        ++run.first;
        next = at;
    } else if (run.last == s) {
        --run.last;
    } else {
        // Taking slot 15 out of 10 to 20 leaves 10 to 14 and 16 to 20, with the second at index
        // `next`. The insert may move the vector's storage, so `run` must not be used after it.
        const Run after{uint16_t(s + 1), run.last, previous};
        run.last = uint16_t(s - 1);
        runs.insert(runs.begin() + ptrdiff_t(next), after);
    }
    if (object)
        put(next, s, object);
    return previous;
}

inline void NGLLookupTable::Page::put(size_t next, uint16_t slot, NGLSceneObject* object)
{
    // Joining on either side keeps the rule that touching runs name different objects; both flags
    // can be set only when the slot was the one gap between two runs of this object.
    const bool joinsBefore = next > 0 && runs[next - 1].object == object && runs[next - 1].last + 1 == slot;
    const bool joinsAfter = next < runs.size() && runs[next].object == object && runs[next].first == slot + 1;
    if (joinsBefore && joinsAfter) {
        runs[next - 1].last = runs[next].last;
        runs.erase(runs.begin() + ptrdiff_t(next));
    } else if (joinsBefore) {
        runs[next - 1].last = slot;
    } else if (joinsAfter) {
        runs[next].first = slot;
    } else {
        runs.insert(runs.begin() + ptrdiff_t(next), Run{slot, slot, object});
    }
}

void NGLLookupTable::Page::spread()
{
    // make_unique zeroes the array, so slots outside the runs start as null, meaning free.
    objects = std::make_unique<NGLSceneObject*[]>(kPageSize);
    for (const Run& run : runs)
        std::fill(objects.get() + run.first, objects.get() + run.last + 1, run.object);
    // Swapping with a temporary releases the vector's memory, which clear() would keep. The empty
    // list also keeps replace from spreading this page again.
    std::vector<Run>().swap(runs);
}

NGLSceneObject* NGLLookupTable::find(uint32_t id) const
{
    auto page = m_pages.find(id >> kPageBits);
    return page == m_pages.end() ? nullptr : page->second.find(id & (kPageSize - 1));
}

NGLSceneObject* NGLLookupTable::replace(uint32_t id, NGLSceneObject* object)
{
    const uint32_t number = id >> kPageBits;
    auto found = m_pages.find(number);
    if (found == m_pages.end()) {
        // A removal must not make a page: its `used` would stay 0, and pages are erased only when
        // a count drops to 0.
        if (!object)
            return nullptr;
        found = m_pages.try_emplace(number).first;
    }
    Page& page = found->second;
    const uint32_t slot = id & (kPageSize - 1);
    NGLSceneObject* previous = page.objects ? std::exchange(page.objects[slot], object) : page.assign(slot, object);
    // One assignment adds at most two runs, as when a new object lands in the middle of a run, so
    // the list barely passes the limit before it is spread.
    if (page.runs.size() > kMostRuns)
        page.spread();
    // Swapping one object for another changes neither count.
    if (!previous && object) {
        ++page.used;
        ++m_count;
    } else if (previous && !object) {
        --m_count;
        // This destroys the page, so the `page` reference is dead from here on.
        if (--page.used == 0)
            m_pages.erase(found);
    }
    return previous;
}

uint64_t NGLLookupTable::bytesHeld() const
{
    // Each entry of the index is a node of its own, with a link to the next.
    using Entry = decltype(m_pages)::value_type;
    uint64_t bytes = m_pages.bucket_count() * sizeof(void*) + m_pages.size() * (sizeof(Entry) + sizeof(void*));
    // Capacity is counted and not size, because a vector's spare room is on the heap too.
    for (const auto& [number, page] : m_pages)
        bytes += page.runs.capacity() * sizeof(Run) + (page.objects ? kPageSize * sizeof(NGLSceneObject*) : 0);
    return bytes;
}
