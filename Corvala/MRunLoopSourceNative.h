// A run-loop source backed by an operating-system descriptor.
#pragma once

#include <cstdint>

#include "MRunLoopSource.h"

N_DECLARE_CLASSNAME(MRunLoopSourceNative);

class MRunLoopSourceNative
    : public NInheritsMixin1<MRunLoopSourceNative, MRunLoopSource, MRunLoopSourceNative_className> {
public:
    // The descriptor, -1 when there is none.
    virtual int64_t nativeHandle() = 0;
};
