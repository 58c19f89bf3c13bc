// Keys chosen to share one hash, for the tests that feed hostile keys to
// the readers of outside input.
//
// The string hash that this system used before it took a keyed one was a
// fixed function of a string's UTF-16 units, so anyone could make keys that
// all hash alike: a first block of four units names the key, and a second
// block of four units, found by running the block scrambling backwards,
// cancels the state that the first left. A dictionary of such keys was one
// chain. The tests check that keys like these now spread over the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

namespace oldhash {

inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t finalMix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

constexpr uint64_t kC1 = 0x87C37B91114253D5ULL;
constexpr uint64_t kC2 = 0x4CF5AD432745937FULL;

inline uint64_t scramble(uint64_t k) { return rotl(k * kC1, 31) * kC2; }

// The multiplicative inverse of an odd number modulo 2^64.
inline uint64_t inverse(uint64_t a)
{
    uint64_t x = a;
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}

inline uint64_t unscramble(uint64_t k) { return rotl(k * inverse(kC2), 33) * inverse(kC1); }

inline uint64_t start(uint64_t size) { return 0x9E3779B97F4A7C15ULL ^ (size * 0xFF51AFD7ED558CCDULL); }

inline uint64_t afterBlock(uint64_t h, uint64_t block) { return rotl(h ^ scramble(block), 27) * 5 + 0x52DCE729; }

} // namespace oldhash

// The former string hash of a text's UTF-16 units.
inline uint64_t oldStringHash(const std::u16string& units)
{
    uint64_t size = units.size() * 2;
    uint64_t h = oldhash::start(size);
    size_t i = 0;
    for (; i + 4 <= units.size(); i += 4) {
        uint64_t block = 0;
        for (size_t j = 0; j < 4; ++j)
            block |= uint64_t(uint16_t(units[i + j])) << (16 * j);
        h = oldhash::afterBlock(h, block);
    }
    uint64_t tail = 0;
    for (size_t j = 0; i + j < units.size(); ++j)
        tail |= uint64_t(uint16_t(units[i + j])) << (16 * j);
    return oldhash::finalMix(h ^ oldhash::scramble(tail));
}

// `count` distinct keys of eight units that all had one former hash: the
// first four units are small letters, the last four whatever cancels them,
// kept only when `accept` takes each of them (so that the keys are valid
// text, or names, where the test puts them).
template <class Accept> std::vector<std::u16string> oldHashCollidingKeys(size_t count, Accept accept)
{
    std::vector<std::u16string> keys;
    const uint64_t start = oldhash::start(16);
    for (uint64_t n = 0; keys.size() < count && n < 26ULL * 26 * 26 * 26; ++n) {
        std::u16string key;
        uint64_t block = 0;
        for (uint64_t j = 0, m = n; j < 4; ++j, m /= 26) {
            key.push_back(char16_t(u'a' + m % 26));
            block |= uint64_t(key.back()) << (16 * j);
        }
        // The second block leaves the state at 0 ^ scramble(0) = 0 whatever the first did.
        uint64_t second = oldhash::unscramble(oldhash::afterBlock(start, block));
        bool accepted = true;
        for (int j = 0; j < 4; ++j) {
            char16_t unit = char16_t(second >> (16 * j));
            accepted = accepted && accept(unit);
            key.push_back(unit);
        }
        if (accepted)
            keys.push_back(key);
    }
    return keys;
}

// Units that stand alone in text: anything but a surrogate or a control.
inline bool isPlainUnit(char16_t unit) { return unit >= 0x20 && (unit < 0xD800 || unit > 0xDFFF) && unit != 0x7F; }

// Units that XML takes in a name anywhere after its first character in
// every encoding: CJK ideographs and Hangul syllables.
inline bool isIdeographOrHangul(char16_t unit)
{
    return (unit >= 0x4E00 && unit <= 0x9FA5) || (unit >= 0xAC00 && unit <= 0xD7A3);
}

// UTF-8 of units that are none of them surrogates.
inline std::string utf8OfUnits(const std::u16string& units)
{
    std::string out;
    for (char16_t unit : units) {
        uint32_t c = unit;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The number of nodes in the longest chain of a dictionary's or set's table.
template <class Table> uint64_t longestChain(const Table& table)
{
    uint64_t longest = 0;
    for (uint64_t b = 0; b < table.bucketCount(); ++b) {
        uint64_t length = 0;
        for (auto* node = table.bucketHead(b); node; node = node->m_next)
            ++length;
        longest = length > longest ? length : longest;
    }
    return longest;
}

} // namespace testsupport
