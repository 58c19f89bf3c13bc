/*
 * Lets an effect variant be looked up by value: isEqual and hash both branch on hasDefines, which
 * treats null and empty alike.
 */
#include "NGLEffectKey.h"

N_DEFINE_CLASSNAME(NGLEffectKey);

NSmartPtr<NGLEffectKey> NGLEffectKey::effectKey(int32_t key, NDictionary* defines)
{
    return NNew<NGLEffectKey>(key, defines);
}

NGLEffectKey::NGLEffectKey(int32_t key, NDictionary* defines) : m_key(key), m_defines(defines) {}

bool NGLEffectKey::hasDefines() const { return m_defines && m_defines->count() != 0; }

bool NGLEffectKey::isEqual(NObject* other)
{
    NGLEffectKey* key = NQueryClass<NGLEffectKey>(other);
    if (!key || key->m_key != m_key)
        return false;
    // Past this test both sides have defines, so neither pointer below is null.
    if (!key->hasDefines() || !hasDefines())
        return !key->hasDefines() && !hasDefines();
    return key->m_defines->isEqual(m_defines.get());
}

uint64_t NGLEffectKey::hash()
{
    const uint64_t key = uint64_t(int64_t(m_key));
    if (!hasDefines())
        return key;
    return key * 31 + m_defines->hash() + 22103;
}
