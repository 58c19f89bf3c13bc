// The shared object that stands for "no object" where a collection needs a
// value. It equals only itself and hashes to 0.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NNull);

class NNull : public NInherits<NNull, NObject, NNull_className> {
public:
    // The one shared instance; it lives until the process ends.
    static NSmartPtr<NNull> null();

    uint64_t hash() override { return 0; }
};
