// The enumerator of a mutable array. It starts attached: it walks the live
// array and is listed in the array's registry. An insertion into the array
// detaches it onto a private immutable copy of the elements as they were.
#pragma once

#include "NEnumerator.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(NMutableArrayEnumerator);

class NMutableArrayEnumerator
    : public NInherits<NMutableArrayEnumerator, NEnumerator, NMutableArrayEnumerator_className> {
public:
    // Attached to the array; the array lists it in its registry.
    explicit NMutableArrayEnumerator(NMutableArray* array) : m_index(0), m_array(array), m_attached(true) {}
    ~NMutableArrayEnumerator() override;

    NSmartPtr<NObject> nextObject() override;

    // Continues over the snapshot instead of the live array.
    void detach(NArray* snapshot);
    bool isAttached() const { return m_attached; }

private:
    uint64_t m_index;
    NSmartPtr<NArray> m_array;
    bool m_attached;
};
