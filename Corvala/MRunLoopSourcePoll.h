// A run-loop source that answers which of its events are present when asked,
// without a descriptor to wait on.
#pragma once

#include <cstdint>

#include "MRunLoopSource.h"
#include "NCallback.h"

N_DECLARE_CLASSNAME(MRunLoopSourcePoll);

class MRunLoopSourcePoll : public NInheritsMixin1<MRunLoopSourcePoll, MRunLoopSource, MRunLoopSourcePoll_className> {
public:
    // The events of `mask` (NRunLoopEvent... bits) present now: 1 readable,
    // 4 error, 8 end, 0 nothing yet.
    virtual uint64_t pollEvents(uint64_t mask) = 0;

    // For the run loop's use; empty at construction.
    NCallback<NSmartPtr<MRunLoopSourcePoll>> m_sourceCallback;
};
