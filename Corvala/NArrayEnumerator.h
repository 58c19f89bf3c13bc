// The enumerator of an immutable array.
#pragma once

#include "NArrayIterator.h"
#include "NEnumerator.h"

N_DECLARE_CLASSNAME(NArrayEnumerator);

class NArrayEnumerator : public NInherits<NArrayEnumerator, NEnumerator, NArrayEnumerator_className> {
public:
    explicit NArrayEnumerator(NArray* array) : m_iterator(array) {}

    NSmartPtr<NObject> nextObject() override { return m_iterator.nextObject(); }

private:
    // Keeps its own reference to the array, so the enumerator may outlive the caller's; a null
    // array yields no elements.
    NArrayIterator m_iterator;
};
