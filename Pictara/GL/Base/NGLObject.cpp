/*
 * Ends the property chain and keeps the object's list of running animation entries, which is
 * searched linearly by key. setPropAnimating and unsetPropAnimating edit that list, and the
 * Nonatomic queries answer from it alone. The other queries and all the drop, cancel and stop
 * calls go through m_renderManager, which they use without a null test, so setRenderManager has to
 * run before them.
 */
#include "NGLObject.h"

#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NGLStateTransactionEntry.h"

N_DEFINE_CLASSNAME(NGLObject);

NGLObject::NGLObject() = default;

NGLObject::~NGLObject() = default;

// The chain ends in true, so an unknown key that a subclass passes down also reports success.
bool NGLObject::setValueForProp(NObject*, int) { return true; }

NSmartPtr<NObject> NGLObject::getValueForProp(int) const
{
    NAssert(false, "NGLObject fatal error: prop requested that is not in getValueForProp.");
    return nullptr;
}

void NGLObject::setRenderManager(NGLRenderManager* renderManager) { m_renderManager = renderManager; }

void NGLObject::setDefaultsFromRenderManager(NGLRenderManager* renderManager) { setRenderManager(renderManager); }

bool NGLObject::keepsEveryChangeOfProp(int) const { return false; }

bool NGLObject::readsEarlierChangesOfProp(int) const { return false; }

void NGLObject::setPropAnimating(NGLStateTransactionEntry* entry)
{
    // Replacing in place keeps one entry per key, which is why the other searches can stop at
    // their first match.
    for (uint64_t i = 0; i < m_animatingEntries.count(); ++i) {
        if (m_animatingEntries[i]->key() == entry->key()) {
            m_animatingEntries[i] = entry;
            return;
        }
    }
    // Only the bare pointer is stored and later searches call key() on it, so the entry must stay
    // alive until it is replaced here or removed by unsetPropAnimating.
    m_animatingEntries.addObject(entry);
}

void NGLObject::unsetPropAnimating(int key)
{
    for (uint64_t i = 0; i < m_animatingEntries.count(); ++i) {
        if (m_animatingEntries[i]->key() == key) {
            m_animatingEntries.removeObjectAtIndex(i);
            break;
        }
    }
    // The entry is already gone at this point; only the callback is skipped. The callback does run
    // when the loop found no entry for the key.
    if (!m_renderManager || m_renderManager->isCleanedUp())
        return;
    // Holds a reference for the length of the callback, so a handler that releases the last other
    // one does not destroy the object while it is still in use.
    NSmartPtr<NGLObject> self(this);
    propAnimationEndedCallback.perform(self, key);
}

NGLStateTransactionEntry* NGLObject::entryAnimatingProp(int key) const
{
    for (uint64_t i = 0; i < m_animatingEntries.count(); ++i) {
        if (m_animatingEntries[i]->key() == key)
            return m_animatingEntries[i];
    }
    return nullptr;
}

bool NGLObject::isAnimatingPropNonatomic(int key) const
{
    // A recorded entry is not enough: it must also report itself as an animation entry.
    NGLStateTransactionEntry* entry = entryAnimatingProp(key);
    return entry && entry->isAnimationEntry();
}

bool NGLObject::isAnimatingNonatomic() const
{
    for (uint64_t i = 0; i < m_animatingEntries.count(); ++i) {
        if (m_animatingEntries[i]->isAnimationEntry())
            return true;
    }
    return false;
}

bool NGLObject::isAnimatingProp(int key) const { return m_renderManager->isAnimatingProp(this, key); }

bool NGLObject::isAnimating() const
{
    // Asks about each key in turn, up to 200 questions, and stops at the first running one.
    for (int key = 0; key < NGLPropKeyCount; ++key) {
        if (m_renderManager->isAnimatingProp(this, key))
            return true;
    }
    return false;
}

void NGLObject::dropAnimatingProp(int key) { m_renderManager->dropAnimations(this, key, NGLDroppingAnimationDrop); }
void NGLObject::cancelAnimatingProp(int key) { m_renderManager->dropAnimations(this, key, NGLDroppingAnimationCancel); }
void NGLObject::stopAnimatingProp(int key) { m_renderManager->dropAnimations(this, key, NGLDroppingAnimationStop); }
void NGLObject::dropAnimations() { dropAll(NGLDroppingAnimationDrop); }
void NGLObject::cancelAnimations() { dropAll(NGLDroppingAnimationCancel); }
void NGLObject::stopAnimations() { dropAll(NGLDroppingAnimationStop); }

void NGLObject::dropAnimatingPropNonatomic(int key)
{
    m_renderManager->dropAnimationsNonatomic(this, key, NGLDroppingAnimationDrop);
}
void NGLObject::cancelAnimatingPropNonatomic(int key)
{
    m_renderManager->dropAnimationsNonatomic(this, key, NGLDroppingAnimationCancel);
}
void NGLObject::stopAnimatingPropNonatomic(int key)
{
    m_renderManager->dropAnimationsNonatomic(this, key, NGLDroppingAnimationStop);
}
void NGLObject::dropAnimationsNonatomic() { dropAllNonatomic(NGLDroppingAnimationDrop); }
void NGLObject::cancelAnimationsNonatomic() { dropAllNonatomic(NGLDroppingAnimationCancel); }
void NGLObject::stopAnimationsNonatomic() { dropAllNonatomic(NGLDroppingAnimationStop); }

void NGLObject::dropAll(NGLDroppingAnimationAction action)
{
    for (int key = 0; key < NGLPropKeyCount; ++key)
        m_renderManager->dropAnimations(this, key, action);
}

void NGLObject::dropAllNonatomic(NGLDroppingAnimationAction action)
{
    // Walks the keys and not m_animatingEntries, so entries may leave that list during the calls
    // without upsetting the loop. Keys with nothing running are passed on as well.
    for (int key = 0; key < NGLPropKeyCount; ++key)
        m_renderManager->dropAnimationsNonatomic(this, key, action);
}
