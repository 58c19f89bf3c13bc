/*
 * Keeps one dictionary in which numbers lead to registered effects and key objects lead to
 * variants built on demand. A variant request falls back on the number entry for its base, so the
 * base must be registered first. Registration, lookup and counting share one mutex.
 */
#include "NGLShaderRepo.h"

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLEffectKey.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLShaderRepo);

NGLShaderRepo::NGLShaderRepo() : m_effects(NMutableDictionary::mutableDictionary()) {}

NGLShaderRepo::~NGLShaderRepo() = default;

void NGLShaderRepo::addEffect(NGLEffect* effect)
{
    NParameterAssert(effect != nullptr);
    NMutexLocker lock(m_mutex);
    m_effects->setObjectForKey(effect, NNumber::numberWithInt(effect->effectKey()));
}

void NGLShaderRepo::registerEffect(NGLEffect* effect, int32_t key)
{
    NMutexLocker lock(m_mutex);
    NSmartPtr<NNumber> number = NNumber::numberWithInt(key);
    if (!effect) {
        m_effects->removeObjectForKey(number);
        return;
    }
    // The key is set before the effect enters the table, so a lookup cannot find it there under a
    // stale key.
    effect->init(key);
    m_effects->setObjectForKey(effect, number);
}

NSmartPtr<NGLEffect> NGLShaderRepo::effectForKey(int32_t key) { return effectForKey(NNumber::numberWithInt(key)); }

NSmartPtr<NGLEffect> NGLShaderRepo::effectForKey(NNumber* key)
{
    if (!key)
        return nullptr;
    NMutexLocker lock(m_mutex);
    return m_effects->objectForKey<NGLEffect>(key);
}

NSmartPtr<NGLEffect> NGLShaderRepo::effectForKey(NGLEffectKey* key)
{
    if (!key)
        return nullptr;
    // Held from lookup to store, so two threads asking for the same new variant cannot both build
    // it.
    NMutexLocker lock(m_mutex);
    // A stored variant is returned without consulting its base, even if that base was since
    // replaced or removed.
    if (NSmartPtr<NGLEffect> stored = m_effects->objectForKey<NGLEffect>(key))
        return stored;
    if (!key->hasDefines())
        return nullptr;
    NSmartPtr<NGLEffect> base = m_effects->objectForKey<NGLEffect>(NNumber::numberWithInt(key->key()));
    if (!base)
        return nullptr;
    NSmartPtr<NGLEffect> variant = base->shallowCopyConcatenatingDefines(key->defines());
    // A failed copy is not stored, so the next request tries again.
    if (variant)
        m_effects->setObjectForKey(variant, key);
    return variant;
}

uint64_t NGLShaderRepo::effectCount()
{
    NMutexLocker lock(m_mutex);
    return m_effects->count();
}
