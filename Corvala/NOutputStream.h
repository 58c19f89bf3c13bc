// A stream that takes bytes.
#pragma once

#include <cstdint>

#include "NResult.h"
#include "NStream.h"

N_DECLARE_CLASSNAME(NOutputStream);

class NOutputStream : public NInherits<NOutputStream, NStream, NOutputStream_className> {
public:
    // Writes the whole chunk before returning: 0, or a negative code when
    // the bytes could not all be written.
    virtual NResult writeSynchronous(const void* bytes, uint64_t length) = 0;

protected:
    NOutputStream() = default;
};
