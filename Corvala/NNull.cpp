#include "NNull.h"

N_DEFINE_CLASSNAME(NNull);

NSmartPtr<NNull> NNull::null()
{
    // Made on first use and never released, so that it stays valid for
    // every static destructor that may still hand it out.
    static NNull* const s_null = [] {
        NNull* instance = new NNull();
        instance->retain();
        return instance;
    }();
    return s_null;
}
