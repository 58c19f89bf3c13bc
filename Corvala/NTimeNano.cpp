/*
 * Joins the seconds and nanoseconds of CLOCK_MONOTONIC, which setting the wall clock does not
 * move, into one count: 2 s and 5 ns give 2000000005.
 */
#include "NTimeNano.h"

#include <ctime>

uint64_t NTimeNano::monotonicTime()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}
