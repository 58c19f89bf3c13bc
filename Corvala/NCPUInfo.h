// What the processor is and which instruction-set extensions it offers.
// The base class answers false to every feature; the platform's probe
// (class factory name "NCPUInfo") answers for the running processor.
#pragma once

#include <cstdint>

#include "NInherits.h"

class NString;

// NCPUInfo_className is defined with the class-factory table.
N_DECLARE_CLASSNAME(NCPUInfo);

enum NCPUArch : int32_t {
    NCPUArchX86 = 1,
    NCPUArchX86_64 = 2,
    NCPUArchARM = 3,
    NCPUArchARM64 = 4,
    NCPUArch68k = 5,
};

class NCPUInfo : public NInherits<NCPUInfo, NObject, NCPUInfo_className> {
public:
    // The class factory's shared probe; null when none is registered.
    static NSmartPtr<NCPUInfo> cpuInfo();
    // "x86", "x86_64", "ARM", "ARM64", "68k", or "Unknown" for any other value.
    static NSmartPtr<NString> cpuArchString(NCPUArch arch);

    virtual NCPUArch cpuArch() = 0;
    virtual NSmartPtr<NString> cpuArchString();
    virtual bool hasMMX();
    virtual bool hasSSE();
    virtual bool hasSSE2();
    virtual bool hasMMX2();
    virtual bool has3DNow();
    virtual bool has3DNowExt();
    virtual bool hasVFP();
    virtual bool hasSIMD();
    virtual bool hasNEON();
    virtual bool hasNEON64();

protected:
    NCPUInfo() = default;
};
