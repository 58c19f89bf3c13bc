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

// The data hash: the XOR of the first min(length / 8, 16) little-endian
// 64-bit words, then XOR the length (so fewer than 8 bytes hash to their length).
inline uint64_t NHashWords(const unsigned char* bytes, uint64_t length)
{
    uint64_t words = length / 8 < 16 ? length / 8 : 16;
    uint64_t hash = 0;
    for (uint64_t w = 0; w < words; ++w) {
        uint64_t word = 0;
        for (int b = 0; b < 8; ++b)
            word |= uint64_t(bytes[w * 8 + uint64_t(b)]) << (8 * b);
        hash ^= word;
    }
    return hash ^ length;
}

// The byte-array hash: empty gives 0; 1 to 7 bytes each shift left by 8 * i
// modulo 32 as a 32-bit value, sign-extended and OR-ed together; longer
// arrays hash as data.
inline uint64_t NByteArrayHash(const unsigned char* bytes, uint64_t length)
{
    if (length == 0)
        return 0;
    if (length >= 8)
        return NHashWords(bytes, length);
    uint64_t hash = 0;
    for (uint64_t i = 0; i < length; ++i)
        hash |= uint64_t(int64_t(int32_t(uint32_t(bytes[i]) << ((8 * i) % 32))));
    return hash;
}
