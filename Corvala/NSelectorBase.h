// The root of the bound-callback family: every selector object (a target
// bound to an operation, with or without bound arguments) derives from it.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NSelectorBase);

class NSelectorBase : public NInherits<NSelectorBase, NObject, NSelectorBase_className> {
public:
    // True when the pointer is this selector's target.
    virtual bool targetIsEqual(const void*) { return false; }
    // Keeps the target alive until releaseTarget; nothing for a selector without a target.
    virtual void retainTarget() {}
    virtual void releaseTarget() {}

protected:
    NSelectorBase() = default;
};
