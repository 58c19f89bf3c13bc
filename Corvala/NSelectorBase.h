// The root of the bound-callback family: every selector object (a target
// bound to an operation, with or without bound arguments) derives from it.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NSelectorBase);

class NSelectorBase : public NInherits<NSelectorBase, NObject, NSelectorBase_className> {
protected:
    NSelectorBase() = default;
};
