// Hash helpers shared by the containers and the value classes.
#pragma once

#include <cstdint>

// Spreads the bits of a hash (the 64-bit finaliser of MurmurHash3), so that
// sums of mixed hashes stay well distributed and short inputs spread over all bits.
inline uint64_t NHashMix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}
