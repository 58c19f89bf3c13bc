// NArrayIterator: a plain cursor over an array. It reads the array's count
// on every step, so over a mutable array it follows the current contents.
// A null array is walked as an empty one.
#pragma once

#include "NMutableArray.h"

class NArrayIterator {
public:
    explicit NArrayIterator(NArray* array) : m_index(0), m_array(array) {}

    // The next element (retained), or null at the end.
    NSmartPtr<NObject> nextObject() { return nextObjectNR(); }
    // The next element without a retain, or null at the end.
    NObject* nextObjectNR()
    {
        NArray* array = m_array.get();
        if (array && m_index < array->count())
            return array->objects()[m_index++];
        return nullptr;
    }
    // Whether an element can leave the array while it is being walked.
    bool elementsMayLeave() const { return m_array && m_array->queryClass(NMutableArray_className); }
    uint64_t index() const { return m_index; }

private:
    uint64_t m_index;
    NSmartPtr<NArray> m_array;
};
