// Plain geometry records and ranges.
#pragma once

#include <cstdint>

#include "NTypes.h"

struct NRange {
    uint64_t location;
    uint64_t length;
};

inline NRange NMakeRange(uint64_t location, uint64_t length) { return NRange{location, length}; }
inline uint64_t NMaxRange(NRange range) { return range.location + range.length; }
inline bool NEqualRanges(NRange a, NRange b) { return a.location == b.location && a.length == b.length; }
