#include "NHash.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The key comes from the kernel's generator without waiting for it: a
// process started before the generator is ready (early in boot) takes a key
// made from the clock, its process number and its addresses instead, which
// still differs from run to run.
NHashKey makeKey()
{
    NHashKey key{0, 0};
    unsigned char bytes[sizeof(key)];
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += size_t(n);
    }
    if (filled == sizeof(bytes)) {
        memcpy(&key, bytes, sizeof(key));
        return key;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    key.k0 = NHashMix(uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 32) ^ uint64_t(getpid()));
    key.k1 = NHashMix(uint64_t(wall.tv_nsec) ^ (uint64_t(wall.tv_sec) << 20) ^ reinterpret_cast<uintptr_t>(&key)
                      ^ reinterpret_cast<uintptr_t>(&makeKey));
    return key;
}

} // namespace

const NHashKey& NHashProcessKey()
{
    static const NHashKey key = makeKey();
    return key;
}

uint64_t NHashBytes(const void* data, uint64_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    NHasher hasher;
    uint64_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        memcpy(&word, bytes + i, 8);
        hasher.addWord(word);
    }
    // The last block: the remaining bytes, and the length in the top byte.
    uint64_t last = length << 56;
    for (uint64_t j = 0; i + j < length; ++j)
        last |= uint64_t(bytes[i + j]) << (8 * j);
    return hasher.finish(last);
}
