// A stream that delivers bytes, possibly not all at once.
#pragma once

#include <cstdint>

#include "NResult.h"
#include "NStream.h"

N_DECLARE_CLASSNAME(NInputStream);

class NInputStream : public NInherits<NInputStream, NStream, NInputStream_className> {
public:
    // Reads exactly `length` bytes, waiting for them: 0 when all arrived;
    // -103 at the end of the stream, with the count of the bytes that did
    // arrive; another negative code on failure. `count` may be null.
    virtual NResult readSynchronous(void* buffer, uint64_t length, uint64_t* count) = 0;

protected:
    NInputStream() = default;
};
