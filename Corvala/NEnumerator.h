// An enumerator: hands out the objects of a collection one by one.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NEnumerator);

class NEnumerator : public NInherits<NEnumerator, NObject, NEnumerator_className> {
public:
    // The next object (retained), or null at the end. The base has none.
    virtual NSmartPtr<NObject> nextObject();
};
