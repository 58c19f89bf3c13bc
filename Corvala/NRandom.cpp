/*
 * Backs the seedable generator with the C library's process-wide state and fills buffers from
 * getrandom. The two paths share no state, so seeding never affects randomBytes.
 */
#include "NRandom.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/random.h>
#include <sys/time.h>

#include "NDebug.h"
#include "NModuleLog.h"

namespace {

// Set by the first NRandom::random; reseeding by srand leaves it alone.
std::atomic<bool> g_randomSranded{false};

} // namespace

void NRandom::srand(unsigned int seed) { srandom(seed); }

void NRandom::srandTime()
{
    timeval now;
    gettimeofday(&now, nullptr);
    uint32_t seed = uint32_t(now.tv_sec) * 1000000u + uint32_t(now.tv_usec);
    srandom(seed);
}

long NRandom::random()
{
    // exchange answers the old value, so exactly one caller ever sees false and seeds, even when
    // threads race here.
    if (!g_randomSranded.exchange(true))
        srandTime();
    return ::random();
}

NResult NRandom::randomBytes(unsigned char* buffer, long long count)
{
    if (count <= 0)
        return NResultOK;
    NParameterAssert(buffer != nullptr);
    long long remaining = count;
    while (remaining > 0) {
        // A call may give fewer bytes than asked: if 256 of 300 arrive, the next asks for 44 at
        // offset 256.
        ssize_t n = getrandom(buffer + (count - remaining), size_t(remaining), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could spin.
        if (n <= 0) {
            NModuleLog("NRandom", nullptr, NLogLevelDetail, "error reading system RNG, requested %lld, remains %lld.",
                       count, remaining);
            return NResultFail;
        }
        remaining -= n;
    }
    return NResultOK;
}
