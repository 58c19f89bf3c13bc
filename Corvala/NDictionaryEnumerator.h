// The enumerator of a dictionary's keys or values.
#pragma once

#include "NDictionaryIterator.h"
#include "NEnumerator.h"

N_DECLARE_CLASSNAME(NDictionaryEnumerator);

// Adapts the plain iterator to the NEnumerator interface, for callers that know only the base
// type.
class NDictionaryEnumerator : public NInherits<NDictionaryEnumerator, NEnumerator, NDictionaryEnumerator_className> {
public:
    NDictionaryEnumerator(NDictionary* dictionary, bool keys) : m_iterator(dictionary, keys) {}

    NSmartPtr<NObject> nextObject() override { return m_iterator.nextObject(); }

private:
    // Holds both the retained dictionary and the position, so two enumerators of one dictionary
    // advance independently.
    NDictionaryIterator m_iterator;
};
