/*
 * Divides the nanosecond clock by 1000, dropping the remainder: 1999 ns reads as 1.
 */
#include "NTime.h"

#include "NTimeNano.h"

uint64_t NTime::monotonicTime() { return NTimeNano::monotonicTime() / 1000; }
