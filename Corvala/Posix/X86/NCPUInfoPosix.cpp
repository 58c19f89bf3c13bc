/*
 * Reads the x86 feature flags through cpuid when constructed, and registers a creator so that the
 * class factory can make the object. The constructor gathers the raw registers and
 * flagsFromLeaves() decodes them without touching the processor. Builds for other processors leave
 * every flag false.
 */
#include "NCPUInfoPosix.h"

#include "NClassFactoryTable.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

static NClassFactoryRegistration s_NCPUInfoPosixRegistration(NCPUInfoPosix_className,
                                                             []() -> NObject* { return new NCPUInfoPosix(); });

NCPUInfoPosix::Flags NCPUInfoPosix::flagsFromLeaves(uint32_t highestLeaf, uint32_t leaf1Edx,
                                                    uint32_t highestExtendedLeaf, uint32_t extendedLeaf1Edx)
{
    auto bit = [](uint32_t value, int index) { return ((value >> index) & 1) != 0; };
    Flags flags;
    // Bits count only if the leaf exists. An EDX of 0x06800000 has bits 23, 25 and 26 set, which
    // gives mmx, sse, sse2 and, through bit 25, mmx2.
    if (highestLeaf >= 1) {
        flags.mmx = bit(leaf1Edx, 23);
        flags.sse = bit(leaf1Edx, 25);
        flags.sse2 = bit(leaf1Edx, 26);
        flags.mmx2 = bit(leaf1Edx, 25); // SSE includes the MMX extensions
    }
    if (highestExtendedLeaf >= 0x80000001) {
        flags.mmx = flags.mmx || bit(extendedLeaf1Edx, 23);
        flags.mmx2 = flags.mmx2 || bit(extendedLeaf1Edx, 22);
        flags.threeDNow = bit(extendedLeaf1Edx, 31);
        flags.threeDNowExt = bit(extendedLeaf1Edx, 30);
    }
    return flags;
}

NCPUInfoPosix::NCPUInfoPosix()
{
#if defined(__x86_64__) || defined(__i386__)
    // On x86-64 the identification instruction always exists (the ID flag
    // can be toggled); __get_cpuid checks the highest leaf for us.
    unsigned eax, ebx, ecx, edx;
    uint32_t highestLeaf = __get_cpuid_max(0, nullptr);
    // Zero means no features, which is what remains when a leaf is absent or cannot be read.
    uint32_t leaf1Edx = 0, extendedLeaf1Edx = 0;
    if (highestLeaf >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx))
        leaf1Edx = edx;
    uint32_t highestExtendedLeaf = __get_cpuid_max(0x80000000, nullptr);
    if (highestExtendedLeaf >= 0x80000001 && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
        extendedLeaf1Edx = edx;
    m_flags = flagsFromLeaves(highestLeaf, leaf1Edx, highestExtendedLeaf, extendedLeaf1Edx);
#endif
}
