// A manual-reset event: signal() sets it, reset() clears it, and wait
// returns as soon as it is set (or at once when it already is). A run loop
// can watch it through its descriptor (readable while signalled).
//
// Any thread may signal, reset or wait; a waiter never blocks signal or
// reset.
#pragma once

#include "MRunLoopSourceNative.h"
#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(NWaitHandle);

class NWaitHandle : public NInheritsImplements1<NWaitHandle, NObject, MRunLoopSourceNative, NWaitHandle_className> {
public:
    // A new, unsignalled handle; null when the system refuses one (logged).
    static NSmartPtr<NWaitHandle> waitHandle();

    virtual void reset() = 0;
    // 0 when signalled within `seconds` (without limit when negative), -2
    // when not, -1 when the handle broke.
    virtual NResult wait(double seconds) = 0;
    virtual void signal() = 0;
    virtual NResult init() = 0;
    int64_t nativeHandle() override = 0;

protected:
    NWaitHandle() = default;
};
