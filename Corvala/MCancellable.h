// Anything whose pending work can be abandoned from another thread.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(MCancellable);

class MCancellable : public NMixin<MCancellable, MCancellable_className> {
public:
    virtual void cancel() = 0;
};
