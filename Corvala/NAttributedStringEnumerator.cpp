/*
 * Steps through the runs by index; both overloads share m_index, so either one advances the same
 * walk, and range stays unwritten at the end.
 */
#include "NAttributedStringEnumerator.h"

N_DEFINE_CLASSNAME(NAttributedStringEnumerator);

NSmartPtr<NObject> NAttributedStringEnumerator::nextObject()
{
    NRange range;
    return nextObject(range);
}

NSmartPtr<NDictionary> NAttributedStringEnumerator::nextObject(NRange& range)
{
    if (m_index >= m_string->m_runs.count())
        return nullptr;
    range = m_string->m_runs[m_index];
    return NQueryClass<NDictionary>(m_string->m_attributes->objectAtIndexNR(m_index++));
}
