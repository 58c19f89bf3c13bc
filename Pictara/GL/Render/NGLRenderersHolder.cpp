/*
 * Keeps the list of trees to draw, maps picking identifiers to scene objects, and offers picking
 * events to the trees from the last one down. Changes arrive as property values in
 * setValueForProp, and the table can also be changed at once through the Nonatomic register and
 * unregister calls. A registration is recorded twice, in m_lookup by identifier and in
 * m_idsOfObject by object, and both must change together. The second record lets an object be
 * forgotten without a search of the whole table.
 */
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

// The three keys named here act as messages, so merging two posts into the later one would lose a
// pulse, an event or a table entry. A new list replaces the old one whole, so key 3 is left to the
// base class.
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
        // A value of another class, or an entry without an identifier, changes nothing but still
        // counts as handled.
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

// Without a render manager the applied list itself is returned. With one, a null answer becomes a
// new empty list, so callers can iterate without a check.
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

// A null object is the removal form: setValueForProp unregisters the identifier when the entry
// carries no object.
void NGLRenderersHolder::removeObjectFromLookupColorTable(NNumber* id) { addObjectToLookupColorTable(id, nullptr); }

namespace {

// Adds an identifier the runs do not hold, joining the last run when it
// comes just after or just before it.
template <typename Runs> void addIdToRuns(Runs& runs, uint32_t id)
{
    if (!runs.empty()) {
        auto& last = runs.back();
        // Only the last run is tried, which keeps a registration cheap. With 5..7 last, 8 gives
        // 5..8, 4 gives 4..7, and 20 starts a run of its own. The sums are taken in 64 bits so
        // that a run ending at the largest identifier does not wrap and join 0.
        if (uint64_t(last.last) + 1 == id) {
            last.last = id;
            return;
        }
        if (uint64_t(id) + 1 == last.first) {
            last.first = id;
            return;
        }
    }
    runs.push_back({id, id});
}

// Lets go of memory once the runs fill a quarter of it or less.
template <typename Runs> void trimRuns(Runs& runs)
{
    // Two runs in room for sixteen are trimmed, since 16 > 4 * 2 + 4. The added 4 leaves vectors
    // with a capacity of four or less alone.
    if (runs.capacity() > 4 * runs.size() + 4)
        runs.shrink_to_fit();
}

// Takes an identifier out of the run that holds it, if one does, in a
// pass over the runs; a run it splits leaves its second part at the end,
// and a run it empties is filled with the last.
template <typename Runs> void removeIdFromRuns(Runs& runs, uint32_t id)
{
    for (auto& run : runs) {
        if (id < run.first || id > run.last)
            continue;
        if (run.first == run.last) {
            // Filling the gap with the last run avoids shifting the others, which is allowed
            // because runs have no order. If this is the last run, it is copied onto itself and
            // then popped.
            run = runs.back();
            runs.pop_back();
        } else if (id == run.first) {
            run.first = id + 1;
        } else if (id == run.last) {
            run.last = id - 1;
        } else {
            // The old end is saved before it is overwritten: taking 5 out of 3..9 leaves 3..4 here
            // and appends 6..9.
            const uint32_t last = run.last;
            run.last = id - 1;
            runs.push_back({id + 1, last}); // `run` is not used after this
        }
        trimRuns(runs);
        // An identifier lies in one run at most, and the loop could not go on anyway, since the
        // vector may have moved.
        return;
    }
}

// Takes the identifiers out of the runs; `gone` is sorted without repeats.
// Each run looks up the first identifier it may lose, so the cost is
// the runs times the logarithm of the identifiers, plus the identifiers.
template <typename Runs> void removeIdsFromRuns(Runs& runs, const std::vector<uint32_t>& gone)
{
    Runs kept;
    for (const auto& run : runs) {
        // The start of the part still to keep. With 3..9 and 4, 5, 8 leaving, it goes 3, 5, 6, 9
        // and the parts kept are 3..3, 6..7 and 9..9. It is 64 bits wide so that stepping past the
        // largest identifier ends the run instead of wrapping to 0.
        uint64_t from = run.first;
        for (auto g = std::lower_bound(gone.begin(), gone.end(), run.first); g != gone.end() && *g <= run.last; ++g) {
            if (*g > from)
                kept.push_back({uint32_t(from), *g - 1});
            from = uint64_t(*g) + 1;
        }
        if (from <= run.last)
            kept.push_back({uint32_t(from), run.last});
    }
    runs.swap(kept);
    trimRuns(runs);
}

} // namespace

void NGLRenderersHolder::registerLookupIdNonatomic(uint32_t id, NGLSceneObject* object)
{
    // Clears a former owner's runs first. It also keeps an identifier registered again under the
    // same object from entering its runs twice.
    unregisterLookupIdNonatomic(id);
    m_lookup.replace(id, object);
    addIdToRuns(m_idsOfObject[object], id);
    object->setRegisteredForPicking(true);
}

void NGLRenderersHolder::registerLookupIdsNonatomic(const uint32_t* ids, uint64_t count, NGLSceneObject* object)
{
    std::vector<IdRun>* runs = nullptr; // the object's, found once
    bool registered = false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t id = ids[i];
        if (id == NGLColorIdNone)
            continue;
        registered = true;
        NGLSceneObject* previous = m_lookup.replace(id, object);
        // The object's runs already hold this identifier, and adding it again would break the rule
        // that it appears once.
        if (previous == object)
            continue;
        if (previous)
            dropIdOfObjectNonatomic(id, previous); // never this object's runs
        // Looked up at the first new identifier, so no empty entry is made when nothing changes.
        // The pointer stays valid while other objects' entries are erased, as unordered_map does
        // not move its elements.
        if (!runs)
            runs = &m_idsOfObject[object];
        addIdToRuns(*runs, id);
    }
    if (registered)
        object->setRegisteredForPicking(true);
}

void NGLRenderersHolder::dropIdOfObjectNonatomic(uint32_t id, NGLSceneObject* object)
{
    auto own = m_idsOfObject.find(object);
    if (own == m_idsOfObject.end())
        return;
    removeIdFromRuns(own->second, id);
    // Empty entries are erased, so an object found in the map holds at least one identifier.
    if (own->second.empty())
        m_idsOfObject.erase(own);
}

void NGLRenderersHolder::unregisterLookupIdNonatomic(uint32_t id)
{
    if (NGLSceneObject* object = m_lookup.replace(id, nullptr))
        dropIdOfObjectNonatomic(id, object);
}

void NGLRenderersHolder::unregisterLookupIdsNonatomic(const uint32_t* ids, uint64_t count)
{
    // A single identifier needs no grouping or sorting.
    if (count <= 1) {
        if (count == 1)
            unregisterLookupIdNonatomic(ids[0]);
        return;
    }
    // The leaving identifiers by object, each object's sorted.
    std::vector<std::pair<NGLSceneObject*, uint32_t>> leaving;
    leaving.reserve(size_t(count));
    // An identifier given twice yields null the second time, so the pairs have no repeats, as
    // removeIdsFromRuns requires.
    for (uint64_t i = 0; i < count; ++i)
        if (NGLSceneObject* object = m_lookup.replace(ids[i], nullptr))
            leaving.emplace_back(object, ids[i]);
    // Sorting the pairs puts each object's identifiers side by side and in ascending order.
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
        removeIdsFromRuns(own->second, gone);
        if (own->second.empty())
            m_idsOfObject.erase(own);
    }
}

// The pointer serves only as a key and is not dereferenced.
void NGLRenderersHolder::forgetLookupObjectNonatomic(NGLSceneObject* object)
{
    auto own = m_idsOfObject.find(object);
    if (own == m_idsOfObject.end())
        return;
    for (const IdRun& run : own->second)
        for (uint64_t id = run.first; id <= run.last; ++id)
            m_lookup.replace(uint32_t(id), nullptr);
    m_idsOfObject.erase(own);
}

uint64_t NGLRenderersHolder::lookupObjectIdsBytesNonatomic() const
{
    using Entry = decltype(m_idsOfObject)::value_type;
    // An estimate: one pointer per bucket, and for each node its entry plus one link. The runs are
    // counted by capacity, since spare room takes memory too.
    uint64_t bytes =
        m_idsOfObject.bucket_count() * sizeof(void*) + m_idsOfObject.size() * (sizeof(Entry) + sizeof(void*));
    for (const auto& [object, ids] : m_idsOfObject)
        bytes += ids.capacity() * sizeof(IdRun);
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
    // Holds the event through the handlers and the final callback.
    NSmartPtr<NGLHiLevelEvent> keep(event);
    NSmartPtr<NArray> trees = m_renderers; // a handler may post a new list
    bool handled = false;
    for (uint64_t i = trees->count(); i-- > 0;) {
        NGLRenderTree* tree = NQueryClass<NGLRenderTree>(trees->objectAtIndexNR(i));
        if (!tree || !tree->useColorPickingNonatomic())
            continue;
        // One tree taking the event is enough to hold back the unhandled callback, even if that
        // tree passes the event on and no later one takes it.
        handled |= tree->handleColorPickingEvent(event);
        bool passOn = event->notHandled();
        event->setNotHandled(false);
        if (!passOn)
            break;
    }
    if (!handled && m_owner)
        m_owner->unhandledColorPickingCallback.perform(keep);
}
