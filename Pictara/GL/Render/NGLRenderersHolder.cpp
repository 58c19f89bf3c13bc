#include "NGLRenderersHolder.h"

#include <algorithm>

#include "NGLColorIdPool.h"
#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"

N_DEFINE_CLASSNAME(NGLRenderersHolder);
N_DEFINE_CLASSNAME(NGLLookupColorTableEntry);

NSmartPtr<NGLLookupColorTableEntry> NGLLookupColorTableEntry::lookupColorTableEntry(NNumber* id, NGLSceneObject* object)
{
    NSmartPtr<NGLLookupColorTableEntry> entry = NNew<NGLLookupColorTableEntry>();
    entry->m_id = id;
    entry->m_object = object;
    return entry;
}

NGLRenderersHolder::NGLRenderersHolder() : m_renderers(NNew<NArray>()) {}

bool NGLRenderersHolder::keepsEveryChangeOfProp(int key) const
{
    return key == NGLRenderersHolderPulsePropKey || key == NGLRenderersHolderColorPickingEventPropKey
        || key == NGLRenderersHolderLookupEntryPropKey || NGLObject::keepsEveryChangeOfProp(key);
}

bool NGLRenderersHolder::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLRenderersHolderPulsePropKey:
        pulse.perform();
        return true;
    case NGLRenderersHolderColorPickingEventPropKey:
        dispatchColorPickingEvent(NQueryClass<NGLHiLevelEvent>(value));
        return true;
    case NGLRenderersHolderRenderersPropKey: {
        NArray* list = NQueryClass<NArray>(value);
        // A copy: the poster may go on editing a mutable list it still holds.
        m_renderers = list ? NArray::arrayWithArray(list) : NNew<NArray>();
        return true;
    }
    case NGLRenderersHolderLookupEntryPropKey: {
        NGLLookupColorTableEntry* entry = NQueryClass<NGLLookupColorTableEntry>(value);
        if (!entry || !entry->identifier())
            return true;
        uint32_t id = entry->identifier()->uintValue();
        if (entry->object())
            registerLookupIdNonatomic(id, entry->object());
        else
            unregisterLookupIdNonatomic(id);
        return true;
    }
    default:
        return NGLObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLRenderersHolder::getValueForProp(int key) const
{
    if (key != NGLRenderersHolderRenderersPropKey)
        return NGLObject::getValueForProp(key);
    return m_renderers;
}

void NGLRenderersHolder::setRenderManager(NGLRenderManager* renderManager) { m_owner = renderManager; }

NSmartPtr<NArray> NGLRenderersHolder::renderers()
{
    if (!m_owner)
        return m_renderers;
    NSmartPtr<NArray> list = m_owner->getAtomicValueFromObject<NArray>(this, NGLRenderersHolderRenderersPropKey);
    return list ? list : NNew<NArray>();
}

void NGLRenderersHolder::addObjectToLookupColorTable(NNumber* id, NGLSceneObject* object)
{
    if (m_owner)
        m_owner->addToTransaction(this, NGLLookupColorTableEntry::lookupColorTableEntry(id, object),
                                  NGLRenderersHolderLookupEntryPropKey);
}

void NGLRenderersHolder::removeObjectFromLookupColorTable(NNumber* id) { addObjectToLookupColorTable(id, nullptr); }

void NGLRenderersHolder::registerLookupIdNonatomic(uint32_t id, NGLSceneObject* object)
{
    unregisterLookupIdNonatomic(id);
    m_lookup.replace(id, object);
    m_idsOfObject[object].push_back(id);
    object->setRegisteredForPicking(true);
}

void NGLRenderersHolder::registerLookupIdsNonatomic(const uint32_t* ids, uint64_t count, NGLSceneObject* object)
{
    std::vector<uint32_t>* list = nullptr; // the object's, found once
    bool registered = false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t id = ids[i];
        if (id == NGLColorIdNone)
            continue;
        registered = true;
        if (NGLSceneObject* current = m_lookup.find(id)) {
            if (current == object)
                continue;
            unregisterLookupIdNonatomic(id);
            list = nullptr; // that may have dropped the list
        }
        m_lookup.replace(id, object);
        if (!list)
            list = &m_idsOfObject[object];
        list->push_back(id);
    }
    if (registered)
        object->setRegisteredForPicking(true);
}

void NGLRenderersHolder::unregisterLookupIdNonatomic(uint32_t id)
{
    NGLSceneObject* object = m_lookup.replace(id, nullptr);
    if (!object)
        return;
    auto ids = m_idsOfObject.find(object);
    if (ids != m_idsOfObject.end()) {
        std::vector<uint32_t>& list = ids->second;
        list.erase(std::find(list.begin(), list.end(), id));
        if (list.empty())
            m_idsOfObject.erase(ids);
    }
}

void NGLRenderersHolder::unregisterLookupIdsNonatomic(const uint32_t* ids, uint64_t count)
{
    if (count <= 1) {
        if (count == 1)
            unregisterLookupIdNonatomic(ids[0]);
        return;
    }
    // The leaving identifiers by object, each object's sorted.
    std::vector<std::pair<NGLSceneObject*, uint32_t>> leaving;
    leaving.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i)
        if (NGLSceneObject* object = m_lookup.replace(ids[i], nullptr))
            leaving.emplace_back(object, ids[i]);
    std::sort(leaving.begin(), leaving.end());
    std::vector<uint32_t> gone;
    for (size_t first = 0; first < leaving.size();) {
        NGLSceneObject* object = leaving[first].first;
        gone.clear();
        for (; first < leaving.size() && leaving[first].first == object; ++first)
            gone.push_back(leaving[first].second);
        auto own = m_idsOfObject.find(object);
        if (own == m_idsOfObject.end())
            continue;
        std::vector<uint32_t>& list = own->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&gone](uint32_t id) { return std::binary_search(gone.begin(), gone.end(), id); }),
                   list.end());
        if (list.empty())
            m_idsOfObject.erase(own);
    }
}

void NGLRenderersHolder::forgetLookupObjectNonatomic(NGLSceneObject* object)
{
    auto ids = m_idsOfObject.find(object);
    if (ids == m_idsOfObject.end())
        return;
    for (uint32_t id : ids->second)
        m_lookup.replace(id, nullptr);
    m_idsOfObject.erase(ids);
}

uint64_t NGLRenderersHolder::lookupObjectIdsBytesNonatomic() const
{
    using Entry = decltype(m_idsOfObject)::value_type;
    uint64_t bytes =
        m_idsOfObject.bucket_count() * sizeof(void*) + m_idsOfObject.size() * (sizeof(Entry) + sizeof(void*));
    for (const auto& [object, ids] : m_idsOfObject)
        bytes += ids.capacity() * sizeof(uint32_t);
    return bytes;
}

bool NGLRenderersHolder::objectFromLookupColorTableNonatomic(NNumber* id, NGLSceneObject*& object) const
{
    if (!id)
        return false;
    NGLSceneObject* found = lookupObjectNonatomic(id->uintValue());
    if (!found)
        return false;
    object = found;
    return true;
}

NGLSceneObject* NGLRenderersHolder::lookupObjectNonatomic(uint32_t id) const { return m_lookup.find(id); }

void NGLRenderersHolder::dispatchColorPickingEvent(NGLHiLevelEvent* event)
{
    if (!event)
        return;
    NSmartPtr<NGLHiLevelEvent> keep(event);
    NSmartPtr<NArray> trees = m_renderers; // a handler may post a new list
    bool handled = false;
    for (uint64_t i = trees->count(); i-- > 0;) {
        NGLRenderTree* tree = NQueryClass<NGLRenderTree>(trees->objectAtIndexNR(i));
        if (!tree || !tree->useColorPickingNonatomic())
            continue;
        handled |= tree->handleColorPickingEvent(event);
        bool passOn = event->notHandled();
        event->setNotHandled(false);
        if (!passOn)
            break;
    }
    if (!handled && m_owner)
        m_owner->unhandledColorPickingCallback.perform(keep);
}
