// The monotonic clock in nanoseconds, for measuring intervals.
#pragma once

#include <cstdint>

class NTimeNano {
public:
    static uint64_t monotonicTime();
};
