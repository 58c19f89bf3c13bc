// Hash helpers shared by the containers and the value classes.
//
// Texts, data and containers that can come from outside the program hash
// with a keyed function (SipHash-1-3) whose key each process draws at
// random: keys chosen to share one hash cannot be prepared in advance, so
// a dictionary built from hostile input keeps short chains. The hash of a
// given object therefore differs from one run to the next; it is never
// stored or shown, and the iteration order of dictionaries and sets (which
// follows the hashes) differs between runs too.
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

// The hash of an object that equals no object but itself (a NaN number or
// date): by its address, so that many such objects of one value spread over
// a table instead of filling one chain in which none ever matches.
inline uint64_t NHashOfIdentity(const void* object) { return NHashMix(uint64_t(reinterpret_cast<uintptr_t>(object))); }

// The process's hash key, drawn from the kernel's random source on first
// use.
struct NHashKey {
    uint64_t k0;
    uint64_t k1;
};
const NHashKey& NHashProcessKey();

// SipHash-1-3 under the process's key, fed 64-bit words: the containers
// hash their members' hashes through it, the byte hash its input's words.
class NHasher {
public:
    NHasher()
    {
        const NHashKey& key = NHashProcessKey();
        m_v0 = key.k0 ^ 0x736F6D6570736575ULL;
        m_v1 = key.k1 ^ 0x646F72616E646F6DULL;
        m_v2 = key.k0 ^ 0x6C7967656E657261ULL;
        m_v3 = key.k1 ^ 0x7465646279746573ULL;
    }

    void addWord(uint64_t word)
    {
        m_v3 ^= word;
        round();
        m_v0 ^= word;
    }

    // The hash, after a last word that closes the input (its length).
    uint64_t finish(uint64_t last)
    {
        addWord(last);
        m_v2 ^= 0xFF;
        round();
        round();
        round();
        return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
    }

private:
    static uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
    void round()
    {
        m_v0 += m_v1;
        m_v1 = rotl(m_v1, 13);
        m_v1 ^= m_v0;
        m_v0 = rotl(m_v0, 32);
        m_v2 += m_v3;
        m_v3 = rotl(m_v3, 16);
        m_v3 ^= m_v2;
        m_v0 += m_v3;
        m_v3 = rotl(m_v3, 21);
        m_v3 ^= m_v0;
        m_v2 += m_v1;
        m_v1 = rotl(m_v1, 17);
        m_v1 ^= m_v2;
        m_v2 = rotl(m_v2, 32);
    }

    uint64_t m_v0, m_v1, m_v2, m_v3;
};

// The keyed hash of every byte of a buffer (SipHash-1-3).
uint64_t NHashBytes(const void* bytes, uint64_t length);

// The keyed hash of one word: a member's hash as a container sums it, so
// that members cannot be chosen to cancel each other out.
inline uint64_t NHashKeyedWord(uint64_t word)
{
    NHasher hasher;
    hasher.addWord(word);
    return hasher.finish(8);
}

// The keyed hash of a pair of words: a dictionary entry's key hash and
// value hash.
inline uint64_t NHashKeyedPair(uint64_t first, uint64_t second)
{
    NHasher hasher;
    hasher.addWord(first);
    hasher.addWord(second);
    return hasher.finish(16);
}

// Where a table of `buckets` (a power of two) puts a hash: the hash mixed
// with the process's key, so that keys whose hashes are known (numbers hash
// by value) cannot be chosen to fill one bucket.
inline uint64_t NHashBucket(uint64_t hash, uint64_t buckets)
{
    return NHashMix(hash ^ NHashProcessKey().k0) & (buckets - 1);
}

// The fixed word hash of the byte-array hash below: the XOR of the first
// min(length / 8, 16) little-endian 64-bit words, then XOR the length.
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
// arrays hash by NHashWords. It serves the boxed plain records of the
// program's own making (NValue), never outside input.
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
