#include "NGLShaderRepo.h"

#include "NGLEffect.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLShaderRepo);

NGLShaderRepo::NGLShaderRepo() : m_effects(NMutableDictionary::mutableDictionary()) {}

NGLShaderRepo::~NGLShaderRepo() = default;

void NGLShaderRepo::registerEffect(NGLEffect* effect, int32_t key)
{
    NMutexLocker lock(m_mutex);
    NSmartPtr<NNumber> number = NNumber::numberWithInt(key);
    if (!effect) {
        m_effects->removeObjectForKey(number);
        return;
    }
    effect->init(key);
    m_effects->setObjectForKey(effect, number);
}

NSmartPtr<NGLEffect> NGLShaderRepo::effectForKey(int32_t key)
{
    NMutexLocker lock(m_mutex);
    return m_effects->objectForKey<NGLEffect>(NNumber::numberWithInt(key));
}

uint64_t NGLShaderRepo::effectCount()
{
    NMutexLocker lock(m_mutex);
    return m_effects->count();
}
