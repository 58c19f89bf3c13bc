/*
 * Compares and hashes keys by kind and by the parameter's own isEqual and hash, so separately
 * built keys can match.
 */
#include "NGLModelKey.h"

N_DEFINE_CLASSNAME(NGLModelKey);

NSmartPtr<NGLModelKey> NGLModelKey::modelKey(int32_t kind, NObject* parameter)
{
    return NNew<NGLModelKey>(kind, parameter);
}

NGLModelKey::NGLModelKey(int32_t kind, NObject* parameter) : m_kind(kind), m_parameter(parameter) {}

bool NGLModelKey::isEqual(NObject* other)
{
    NGLModelKey* key = NQueryClass<NGLModelKey>(other);
    if (!key || key->m_kind != m_kind)
        return false;
    // Past this test both parameters are present, so the call below never meets a null.
    if (!key->m_parameter || !m_parameter)
        return !key->m_parameter && !m_parameter;
    return key->m_parameter->isEqual(m_parameter.get());
}

uint64_t NGLModelKey::hash()
{
    // Sign-extended before the unsigned cast: kind -1 becomes 2^64 - 1, and the sum below wraps.
    const uint64_t kind = uint64_t(int64_t(m_kind));
    if (!m_parameter)
        return kind;
    return kind * 31 + m_parameter->hash() + 22103;
}
