#include "NGLLookupTable.h"

NGLSceneObject* NGLLookupTable::find(uint32_t id) const
{
    auto page = m_pages.find(id >> kPageBits);
    return page == m_pages.end() ? nullptr : page->second->objects[id & (kPageSize - 1)];
}

NGLSceneObject* NGLLookupTable::replace(uint32_t id, NGLSceneObject* object)
{
    const uint32_t number = id >> kPageBits;
    auto found = m_pages.find(number);
    if (found == m_pages.end()) {
        if (!object)
            return nullptr;
        found = m_pages.emplace(number, std::make_unique<Page>()).first;
    }
    Page& page = *found->second;
    NGLSceneObject*& slot = page.objects[id & (kPageSize - 1)];
    NGLSceneObject* previous = slot;
    slot = object;
    if (!previous && object) {
        ++page.used;
        ++m_count;
    } else if (previous && !object) {
        --m_count;
        if (--page.used == 0)
            m_pages.erase(found);
    }
    return previous;
}

uint64_t NGLLookupTable::bytesHeld() const
{
    // Each entry of the index is a node of its own, with a link to the next.
    using Entry = decltype(m_pages)::value_type;
    return m_pages.bucket_count() * sizeof(void*) + m_pages.size() * (sizeof(Entry) + sizeof(void*) + sizeof(Page));
}
