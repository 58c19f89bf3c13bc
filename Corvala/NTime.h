// The monotonic clock in microseconds, for measuring intervals.
#pragma once

#include <cstdint>

class NTime {
public:
    static uint64_t monotonicTime();
};
