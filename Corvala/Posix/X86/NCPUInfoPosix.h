// The processor probe of x86 processors, through the identification
// instruction (cpuid). The flags are read once, when the probe is made.
#pragma once

#include <cstdint>

#include "NCPUInfo.h"

N_DECLARE_CLASSNAME(NCPUInfoPosix);

class NCPUInfoPosix : public NInherits<NCPUInfoPosix, NCPUInfo, NCPUInfoPosix_className> {
public:
    struct Flags {
        bool mmx = false, sse = false, sse2 = false, mmx2 = false, threeDNow = false, threeDNowExt = false;
    };
    // The flags from what the instruction answers: the highest standard
    // leaf, EDX of leaf 1, the highest extended leaf and EDX of leaf
    // 0x80000001. A feature either leaf reports is there: the extended
    // leaf's MMX bits add to the standard ones (some vendors leave them 0).
    static Flags flagsFromLeaves(uint32_t highestLeaf, uint32_t leaf1Edx, uint32_t highestExtendedLeaf,
                                 uint32_t extendedLeaf1Edx);

    NCPUInfoPosix();

    NCPUArch cpuArch() override { return NCPUArchX86_64; }
    bool hasMMX() override { return m_flags.mmx; }
    bool hasSSE() override { return m_flags.sse; }
    bool hasSSE2() override { return m_flags.sse2; }
    bool hasMMX2() override { return m_flags.mmx2; }
    bool has3DNow() override { return m_flags.threeDNow; }
    bool has3DNowExt() override { return m_flags.threeDNowExt; }
    bool hasVFP() override { return false; }
    bool hasSIMD() override { return false; }
    bool hasNEON() override { return false; }

private:
    Flags m_flags;
};
