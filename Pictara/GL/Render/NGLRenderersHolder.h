// The render side's list of the render trees drawn each frame (property
// key 3), the table from colour-picking identifiers to the objects that
// draw in their colours, and the dispatch of colour-picking events.
//
// Other threads change the list through the render manager (addRenderer
// and its siblings), which post a whole new list as key 3; the list drawn
// changes when a commit applies it.
//
// The identifier table holds plain pointers, so it must never name an
// object that is gone. It is therefore changed and read only under the
// render manager's mutex, and at once: the render manager registers the
// identifiers it hands out and unregisters them when they are given back,
// and a scene object that goes away removes whatever is still registered
// under it before its memory is freed. A picking event waiting in the
// transactions thus finds either a live object or none. Key 4 (an
// NGLLookupColorTableEntry) still changes the table at the commit that
// applies it, for callers that post entries themselves.
//
// Keys:
//   1 (any value): performs `pulse`
//   2 (NGLHiLevelEvent): dispatchColorPickingEvent
//   3 (NArray of render trees; null empties the list)
//   4 (NGLLookupColorTableEntry): with an object, table[id] = object; without, the id is removed
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "NArray.h"
#include "NCallback.h"
#include "NGLLookupTable.h"
#include "NGLObject.h"
#include "NNumber.h"

class NGLSceneObject;
class NGLHiLevelEvent;

N_DECLARE_CLASSNAME(NGLRenderersHolder);
N_DECLARE_CLASSNAME(NGLLookupColorTableEntry);

enum : int32_t {
    NGLRenderersHolderPulsePropKey = 1,
    NGLRenderersHolderColorPickingEventPropKey = 2,
    NGLRenderersHolderRenderersPropKey = 3,
    NGLRenderersHolderLookupEntryPropKey = 4,
};

// An identifier and the object registered under it (not retained), or no
// object to remove the identifier.
class NGLLookupColorTableEntry
    : public NInherits<NGLLookupColorTableEntry, NObject, NGLLookupColorTableEntry_className> {
public:
    static NSmartPtr<NGLLookupColorTableEntry> lookupColorTableEntry(NNumber* id, NGLSceneObject* object);
    NNumber* identifier() const { return m_id; }
    NGLSceneObject* object() const { return m_object; }

private:
    NSmartPtr<NNumber> m_id;
    NGLSceneObject* m_object = nullptr;
};

class NGLRenderersHolder : public NInherits<NGLRenderersHolder, NGLObject, NGLRenderersHolder_className> {
public:
    NGLRenderersHolder();

    bool setValueForProp(NObject* value, int key) override;
    // Key 3: the list; other keys go to NGLObject.
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Pulses, picking events and lookup-table entries each count.
    bool keepsEveryChangeOfProp(int key) const override;
    // Keeps the pointer without a reference.
    void setRenderManager(NGLRenderManager* renderManager) override;
    NGLRenderManager* owner() const { return m_owner; }

    // Render side: the list as last applied, never null.
    NArray* renderersNonatomic() const { return m_renderers; }
    // Thread-safe: key 3 as the calling thread sees it.
    NSmartPtr<NArray> renderers();

    // Post key 4 (applied at the next commit).
    void addObjectToLookupColorTable(NNumber* id, NGLSceneObject* object);
    void removeObjectFromLookupColorTable(NNumber* id);

    // The table itself; the caller holds the render manager's mutex.
    void registerLookupIdNonatomic(uint32_t id, NGLSceneObject* object);
    // Registers each of the identifiers (NGLColorIdNone skipped) under the
    // object, as registerLookupIdNonatomic would one by one.
    void registerLookupIdsNonatomic(const uint32_t* ids, uint64_t count, NGLSceneObject* object);
    void unregisterLookupIdNonatomic(uint32_t id);
    // Unregisters each of the identifiers; each object's list of runs is
    // gone through once, however many of its identifiers leave.
    void unregisterLookupIdsNonatomic(const uint32_t* ids, uint64_t count);
    // Removes every identifier registered under the object.
    void forgetLookupObjectNonatomic(NGLSceneObject* object);
    // On a hit stores the object and answers true; otherwise leaves it.
    bool objectFromLookupColorTableNonatomic(NNumber* id, NGLSceneObject*& object) const;
    NGLSceneObject* lookupObjectNonatomic(uint32_t id) const;
    uint64_t lookupCountNonatomic() const { return m_lookup.count(); }
    // For measurement: about the bytes the table from identifiers to
    // objects, and the lists of each object's identifiers, keep on the heap.
    uint64_t lookupTableBytesNonatomic() const { return m_lookup.bytesHeld(); }
    uint64_t lookupObjectIdsBytesNonatomic() const;

    // Render side: the trees from the top (the last) down; a tree that
    // does not pick is passed over. Each picking tree gets the event; the
    // visit goes on only while the event comes back marked for passing on
    // (the mark is cleared before the next tree sees it). When no tree
    // took it, the render manager's unhandled-picking callback runs once.
    void dispatchColorPickingEvent(NGLHiLevelEvent* event);

    // Performed by key 1.
    NCallback<> pulse;

private:
    NSmartPtr<NArray> m_renderers;
    NGLRenderManager* m_owner = nullptr;
    // The identifiers first to last, both included, all under one object.
    struct IdRun {
        uint32_t first;
        uint32_t last;
    };

    // Takes the identifier, just unregistered, out of the object's runs.
    void dropIdOfObjectNonatomic(uint32_t id, NGLSceneObject* object);

    NGLLookupTable m_lookup;
    // Each object's identifiers as runs of consecutive ones, in no order:
    // a registration joins the last run when it follows on from it.
    std::unordered_map<NGLSceneObject*, std::vector<IdRun>> m_idsOfObject;
};
