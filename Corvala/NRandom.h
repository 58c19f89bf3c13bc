// Random numbers: the process's seedable 31-bit generator (srandom /
// random) and the kernel's random source.
//
// The generator is for simulations and demos, never for identifiers or
// secrets: it is seeded from the clock on first use. randomBytes reads the
// kernel's generator (getrandom), which is what identifiers and keys take.
#pragma once

#include "NResult.h"

class NRandom {
public:
    NRandom() = delete;

    // Seeds the generator.
    static void srand(unsigned int seed);
    // Seeds it with the current time: seconds x 1000000 + microseconds,
    // wrapped to 32 bits.
    static void srandTime();
    // The generator's next value, 0 to 2^31 - 1. The first call of the
    // process seeds the generator as srandTime does, even after an earlier
    // srand: a caller that wants a repeatable series calls random once
    // before seeding.
    static long random();
    // Fills the buffer from the kernel's random source, waiting until that
    // source is ready. NResultOK, or NResultFail (logged) when the system
    // gives no random bytes; a count of 0 or less is NResultOK at once.
    static NResult randomBytes(unsigned char* buffer, long long count);
};
