/*
 * Walks an array by index, first the live one and, after detach, a snapshot.
 */
#include "NMutableArrayEnumerator.h"

N_DEFINE_CLASSNAME(NMutableArrayEnumerator);

NMutableArrayEnumerator::~NMutableArrayEnumerator()
{
    if (m_attached)
        static_cast<NMutableArray*>(m_array.get())->notifyDetachEnumerator(this);
}

NSmartPtr<NObject> NMutableArrayEnumerator::nextObject()
{
    if (m_index < m_array->count())
        return m_array->objectAtIndex(m_index++);
    return nullptr;
}

void NMutableArrayEnumerator::detach(NArray* snapshot)
{
    // The index is kept, so the walk continues at the same position.
    m_array = snapshot;
    m_attached = false;
}
