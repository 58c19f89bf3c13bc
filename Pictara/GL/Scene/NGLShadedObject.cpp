/*
 * Holds the two effects of a scene object and passes them between threads by property key. The
 * public setters only queue a change on the render manager; setValueForProp stores an effect under
 * the same keys, and setLinked ties it to the state manager. The setters and key getters use the
 * render manager unchecked, so it must be set before they are called.
 */
#include "NGLShadedObject.h"

#include "NGLEffect.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NGLShadedObject);

NGLShadedObject::~NGLShadedObject()
{
    // Without a render manager there is no render side to give the effects to, and the members
    // just drop their references.
    if (m_renderManager) {
        if (m_pickingIds.count() > 0)
            m_renderManager->removeFromLookupColorTable(m_pickingIds);
        if (m_effect)
            m_renderManager->addToTransactionForDestruction(m_effect);
        if (m_selectionEffect)
            m_renderManager->addToTransactionForDestruction(m_selectionEffect);
    }
}

bool NGLShadedObject::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLShadedObjectEffectPropKey:
        // A value of another class becomes null here and clears the effect; the answer is still
        // true because the key was handled.
        setEffectNonatomic(NQueryClass<NGLEffect>(value));
        return true;
    case NGLShadedObjectSelectionEffectPropKey:
        setSelectionEffectNonatomic(NQueryClass<NGLEffect>(value));
        return true;
    default:
        return NGLSceneObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLShadedObject::getValueForProp(int key) const
{
    switch (key) {
    case NGLShadedObjectEffectPropKey:
        return m_effect;
    case NGLShadedObjectSelectionEffectPropKey:
        return m_selectionEffect;
    default:
        return NGLSceneObject::getValueForProp(key);
    }
}

void NGLShadedObject::setLinked(NSmartPtr<NGLEffect>& slot, NGLEffect* effect)
{
    slot = effect;
    if (effect)
        effect->link(m_renderManager ? m_renderManager->stateManager() : nullptr);
}

void NGLShadedObject::setEffectNonatomic(NGLEffect* effect) { setLinked(m_effect, effect); }
void NGLShadedObject::setSelectionEffectNonatomic(NGLEffect* effect) { setLinked(m_selectionEffect, effect); }

void NGLShadedObject::setEffect(NGLEffect* effect)
{
    m_renderManager->addToTransaction(this, effect, NGLShadedObjectEffectPropKey);
}

void NGLShadedObject::setSelectionEffect(NGLEffect* effect)
{
    m_renderManager->addToTransaction(this, effect, NGLShadedObjectSelectionEffectPropKey);
}

void NGLShadedObject::setEffectKey(int32_t key)
{
    NGLShaderRepo* repository = m_renderManager->shaderRepo();
    // The smart pointer from effectForKey lives to the end of this statement, so the raw pointer
    // stays valid throughout setEffect. Without a repository the effect is cleared.
    setEffect(repository ? repository->effectForKey(key).get() : nullptr);
}

void NGLShadedObject::setSelectionEffectKey(int32_t key)
{
    NGLShaderRepo* repository = m_renderManager->shaderRepo();
    setSelectionEffect(repository ? repository->effectForKey(key).get() : nullptr);
}

int32_t NGLShadedObject::keyOf(int key) const
{
    // The parameter is a property key; the result is the effect's own key.
    NSmartPtr<NGLEffect> effect = m_renderManager->getAtomicValueFromObject<NGLEffect>(this, key);
    return effect ? effect->effectKey() : 0;
}

int32_t NGLShadedObject::effectKey() const { return keyOf(NGLShadedObjectEffectPropKey); }
int32_t NGLShadedObject::selectionEffectKey() const { return keyOf(NGLShadedObjectSelectionEffectPropKey); }
