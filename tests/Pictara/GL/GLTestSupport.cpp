#include "GLTestSupport.h"

#include "NArray.h"

namespace gltest {

N_DEFINE_CLASSNAME(Probe);
N_DEFINE_CLASSNAME(FakeClock);

bool Probe::setValueForProp(NObject* value, int key)
{
    if (key < 1 || key > kLastKey)
        return NGLObject::setValueForProp(value, key);
    if (key == NGLSubObjectsPropKey) {
        if (NArray* old = NQueryClass<NArray>(m_values[key].get())) {
            for (uint64_t i = 0; i < old->count(); ++i)
                NQueryClass<Probe>(old->objectAtIndexNR(i))->m_parent = nullptr;
        }
        if (NArray* children = NQueryClass<NArray>(value)) {
            for (uint64_t i = 0; i < children->count(); ++i)
                NQueryClass<Probe>(children->objectAtIndexNR(i))->m_parent = this;
        }
    }
    m_values[key] = value;
    m_history[key].push_back(NSmartPtr<NObject>(value));
    return true;
}

NSmartPtr<NObject> Probe::getValueForProp(int key) const
{
    if (key < 1 || key > kLastKey)
        return NGLObject::getValueForProp(key);
    auto found = m_values.find(key);
    return found == m_values.end() ? NSmartPtr<NObject>() : found->second;
}

NObject* Probe::stored(int key) const
{
    auto found = m_values.find(key);
    return found == m_values.end() ? nullptr : found->second.get();
}

float Probe::storedFloat(int key) const
{
    NNumber* value = NQueryClass<NNumber>(stored(key));
    return value ? value->floatValue() : -1.0f;
}

std::vector<float> Probe::floatHistory(int key)
{
    std::vector<float> values;
    for (const NSmartPtr<NObject>& value : m_history[key]) {
        NNumber* n = NQueryClass<NNumber>(value.get());
        values.push_back(n ? n->floatValue() : -1.0f);
    }
    return values;
}

} // namespace gltest
