// The enumerator of a set's members.
#pragma once

#include "NEnumerator.h"
#include "NSetIterator.h"

N_DECLARE_CLASSNAME(NSetEnumerator);

class NSetEnumerator : public NInherits<NSetEnumerator, NEnumerator, NSetEnumerator_className> {
public:
    explicit NSetEnumerator(NSet* set) : m_iterator(set) {}

    // Forwards to the iterator built from the set; this class adds only the NEnumerator interface
    // and keeps no other state.
    NSmartPtr<NObject> nextObject() override { return m_iterator.nextObject(); }

private:
    NSetIterator m_iterator;
};
