// The base of every object of the rendering engine.
//
// An engine object belongs to one render manager and exposes the state
// that may change while frames are drawn as properties: small integer keys
// below NGLPropKeyCount, each carrying a reference-counted value. Keys are
// numbered down each class chain (a class takes the numbers after its base
// class's last key); key 0 is never a property, the transactions file
// objects kept alive for the render side under it.
//
// The property contract every subclass follows:
// - setValueForProp(value, key) is how the render side changes a property.
//   A class handles its own keys (a null value is the property's empty
//   state) and passes the others to its base. The result tells whether the
//   key was handled; the transactions ignore it.
// - getValueForProp(key) answers the current render-side value: a new box
//   for a plain value, the held object itself for an object value. A key
//   that no class in the chain answers is a programming error and ends in
//   an assertion.
// - Every property with a thread-safe setter is answered by
//   getValueForProp, because the thread-safe getters fall back to it.
//
// Accessors come in faces: the thread-safe pair (setter posts through the
// render manager's transactions, getter reads the newest pending value
// first), animated setters that post an animation, and the ...Nonatomic
// forms that the render side uses directly, without the lock.
//
// The object also records, per key, the transaction entry whose animation
// is running (render side only; the entries are owned by the render
// manager's tables) and performs propAnimationEndedCallback with the object
// and the key whenever an animation of one of its properties ends.
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NInherits.h"
#include "NTRawArray.h"

class NGLRenderManager;
class NGLStateTransactionEntry;

typedef int32_t NGLDroppingAnimationAction;

N_DECLARE_CLASSNAME(NGLObject);

enum : int32_t {
    // Property keys run from 0 to NGLPropKeyCount - 1.
    NGLPropKeyCount = 200,
    // The key of entries that only keep an object alive until the render side releases it.
    NGLDestructionPropKey = 0,
    // The sub-object list of a scene object: the first key of the chain.
    NGLSubObjectsPropKey = 1,
};

inline bool NGLIsValidPropKey(int key) { return key >= 0 && key < NGLPropKeyCount; }

class NGLObject : public NInherits<NGLObject, NObject, NGLObject_className> {
public:
    NGLObject();
    ~NGLObject() override;

    // Accepts any key and changes nothing.
    virtual bool setValueForProp(NObject* value, int key);
    // Ends the chain: a key nobody answers is an assertion failure.
    virtual NSmartPtr<NObject> getValueForProp(int key) const;
    virtual void setRenderManager(NGLRenderManager* renderManager);
    // Called once by the render manager's factory; subclasses call their
    // base first and then set their own defaults.
    virtual void setDefaultsFromRenderManager(NGLRenderManager* renderManager);
    // Whether every posted change of the key must reach setValueForProp in
    // posting order (a list edit, an event, a table entry), rather than
    // only the newest pending value. False for plain state, so that a
    // newer value replaces one still waiting for a frame.
    virtual bool keepsEveryChangeOfProp(int key) const;
    // Whether applying the key reads the object's other state (a command
    // that copies the current values somewhere): a plain change of the
    // object posted before such an entry must still be applied before it,
    // so a newer value does not replace it. False by default.
    virtual bool readsEarlierChangesOfProp(int key) const;

    NGLRenderManager* renderManager() const { return m_renderManager; }

    // Render-side animation bookkeeping: at most one running entry per key.
    // Recording an entry of a key that has one replaces it.
    void setPropAnimating(NGLStateTransactionEntry* entry);
    // Forgets the entry of the key (if any) and, unless the render manager
    // has been cleaned up, performs propAnimationEndedCallback with this
    // object and the key.
    void unsetPropAnimating(int key);
    NGLStateTransactionEntry* entryAnimatingProp(int key) const;
    bool isAnimatingPropNonatomic(int key) const;
    bool isAnimatingNonatomic() const;

    // Thread-safe animation queries and controls through the render
    // manager's tables. Drop jumps to the end value, cancel returns to the
    // start value, stop keeps the value reached; the plain forms act at the
    // next commit, the Nonatomic forms (render side) at once. The forms
    // without a key act on every key.
    bool isAnimatingProp(int key) const;
    bool isAnimating() const;
    void dropAnimatingProp(int key);
    void cancelAnimatingProp(int key);
    void stopAnimatingProp(int key);
    void dropAnimations();
    void cancelAnimations();
    void stopAnimations();
    void dropAnimatingPropNonatomic(int key);
    void cancelAnimatingPropNonatomic(int key);
    void stopAnimatingPropNonatomic(int key);
    void dropAnimationsNonatomic();
    void cancelAnimationsNonatomic();
    void stopAnimationsNonatomic();

    NCallback<NSmartPtr<NGLObject>, int> propAnimationEndedCallback;

protected:
    NSmartPtr<NGLRenderManager> m_renderManager;

private:
    void dropAll(NGLDroppingAnimationAction action);
    void dropAllNonatomic(NGLDroppingAnimationAction action);

    NTRawArray<NGLStateTransactionEntry*> m_animatingEntries; // not owned
};
