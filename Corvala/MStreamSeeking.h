// A stream whose position can be moved.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(MStreamSeeking);

class MStreamSeeking : public NMixin<MStreamSeeking, MStreamSeeking_className> {
public:
    virtual NResult seekToOffset(int64_t offset) = 0;
    // The current position, -1 on failure.
    virtual int64_t offset() = 0;
    // Moves to the end; the new position, -1 on failure.
    virtual int64_t seekToEnd() = 0;
};
