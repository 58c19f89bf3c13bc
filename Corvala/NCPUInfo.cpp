/*
 * Gives the portable half of the processor probe: names for architecture values and a default
 * answer to each feature question. A subclass must supply cpuArch(), which the cpuArchString()
 * without arguments calls, and overrides the features it can detect.
 */
#include "NCPUInfo.h"

#include "NClassFactory.h"
#include "NString.h"

NSmartPtr<NCPUInfo> NCPUInfo::cpuInfo() { return NClassFactory::singleton<NCPUInfo>(); }

NSmartPtr<NString> NCPUInfo::cpuArchString(NCPUArch arch)
{
    switch (arch) {
    case NCPUArchX86:
        return NSTR("x86");
    case NCPUArchX86_64:
        return NSTR("x86_64");
    case NCPUArchARM:
        return NSTR("ARM");
    case NCPUArchARM64:
        return NSTR("ARM64");
    case NCPUArch68k:
        return NSTR("68k");
    }
    // Reached by values outside the enumeration, such as 9 cast to NCPUArch.
    return NSTR("Unknown");
}

NSmartPtr<NString> NCPUInfo::cpuArchString() { return cpuArchString(cpuArch()); }

bool NCPUInfo::hasMMX() { return false; }
bool NCPUInfo::hasSSE() { return false; }
bool NCPUInfo::hasSSE2() { return false; }
bool NCPUInfo::hasMMX2() { return false; }
bool NCPUInfo::has3DNow() { return false; }
bool NCPUInfo::has3DNowExt() { return false; }
bool NCPUInfo::hasVFP() { return false; }
bool NCPUInfo::hasSIMD() { return false; }
bool NCPUInfo::hasNEON() { return false; }
bool NCPUInfo::hasNEON64() { return false; }
