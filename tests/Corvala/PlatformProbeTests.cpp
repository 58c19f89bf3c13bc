/*
 * Exercises the POSIX side of three platform services: wait handles, run-time library loading and
 * processor feature detection. Wait handles are driven through signal, reset and wait, on one
 * thread and then across two. Library loading is checked from outside with dlopen(3), which shows
 * what the process really holds. Feature detection is compared with the kernel's report, then fed
 * fixed register values for processors that are not at hand. Signal dispositions and loaded
 * libraries belong to the whole process, so the tests put back what they change.
 */
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "NCPUInfo.h"
#include "NDLL.h"
#include "NString.h"
#include "NWaitHandle.h"
#include "Posix/NWaitHandlePosix.h"
#include "Posix/X86/NCPUInfoPosix.h"
#include "TestSupport.h"

// Found by NDLL in the program itself (the test program exports its symbols).
extern "C" __attribute__((visibility("default"))) int vistraneDllProbe() { return 42; }

using Clock = std::chrono::steady_clock;

TEST(WaitHandle, StaysSignalledUntilReset)
{
    NSmartPtr<NWaitHandle> handle = NWaitHandle::waitHandle();
    ASSERT_NE(handle.get(), nullptr) << "the handle needs no option the system lacks";
    EXPECT_GE(handle->nativeHandle(), 0);
    EXPECT_EQ(handle->wait(0), NResultTimeout);
    handle->signal();
    EXPECT_EQ(handle->wait(0), 0);
    EXPECT_EQ(handle->wait(0), 0) << "waiting does not consume the signal";
    handle->reset();
    EXPECT_EQ(handle->wait(0), NResultTimeout);

    handle->signal();
    handle->signal();
    handle->reset();
    EXPECT_EQ(handle->wait(0), NResultTimeout) << "two signals are one: one reset clears them";
}

TEST(WaitHandle, TimeOutsAreClampedNotTruncated)
{
    struct Case {
        double seconds;
        int milliseconds;
    };
    // 0.0004 s is 0.4 ms and must round up: 0 would make poll(2) return at once. Negative and NaN
    // times become -1, poll's wait without limit. 3e6 s is 3e9 ms, above INT_MAX (2147483647), so
    // it is clamped.
    const Case cases[] = {
        {0, 0},           {0.0004, 1}, // a short wait still waits
        {0.25, 250},      {-1, -1},    {std::numeric_limits<double>::quiet_NaN(), -1},
        {3e6, INT_MAX}, // 35 days: beyond an int of milliseconds
        {1e300, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NWaitHandlePosix::pollMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

// Does nothing, but must exist: SIGUSR1 ends the process by default, and an ignored signal would
// not interrupt poll(2).
extern "C" void ignoreSignal(int) {}

TEST(WaitHandle, ASignalToTheWaiterDoesNotEndTheWait)
{
    struct sigaction action = {}, previous = {};
    action.sa_handler = ignoreSignal; // no SA_RESTART: poll(2) fails with EINTR
    sigaction(SIGUSR1, &action, &previous);
    NSmartPtr<NWaitHandle> handle = NWaitHandle::waitHandle();
    std::atomic<bool> waiting{false};
    // Starts at a value that is not success. The waiter writes it and this thread reads it only
    // after join(), so it needs no atomic.
    NResult result = 1;
    std::thread waiter([&] {
        waiting = true;
        result = handle->wait(10);
    });
    while (!waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flag is set just before the wait begins, so this pause gives the waiter time to block in
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pthread_kill(waiter.native_handle(), SIGUSR1);
    // Leaves time for an interrupted wait to return wrongly while the handle is still unsignalled.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    handle->signal();
    waiter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(result, 0) << "the wait went on after the signal and saw the handle signalled";
}

TEST(DLL, LoadsTheProgramAndFindsItsSymbols)
{
    NSmartPtr<NDLL> dll = NDLL::dll();
    EXPECT_EQ(dll->findByName(NSTR("vistraneDllProbe")), nullptr) << "nothing loaded yet";
    ASSERT_EQ(dll->load(NSTR("")), 0);
    void* found = dll->findByName(NSTR("vistraneDllProbe"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(found)(), 42);
    EXPECT_EQ(dll->findByName(NSTR("noSuchSymbolAnywhere")), nullptr);
    // ELF symbols are found by name and have no ordinals, so this is null even with the program
    // loaded.
    EXPECT_EQ(dll->findByOrdinal(1), nullptr);
    EXPECT_EQ(dll->load(NSTR("/nonexistent/libnothing.so")), NResultFail);
}

TEST(DLL, LoadingAgainLetsGoOfTheLibraryLoadedBefore)
{
    // A library that nothing else of the program loads.
    const char* name = "libbz2.so.1.0";
    // RTLD_NOLOAD loads nothing: it returns a handle only for a library already present.
    ASSERT_EQ(dlopen(name, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "the test needs a library not loaded yet";
    NSmartPtr<NDLL> dll = NDLL::dll();
    ASSERT_EQ(dll->load(NSTR("libbz2.so.1.0")), 0);
    void* loaded = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    // The successful probe took a reference of its own; kept, it would hold the library in memory
    // past the second load.
    if (loaded)
        dlclose(loaded);
    ASSERT_EQ(dll->load(nullptr), 0);
    EXPECT_EQ(dlopen(name, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "unloaded with the second load";
}

TEST(CPUInfo, ArchitectureNames)
{
    struct Case {
        int32_t arch;
        const char* text;
    };
    const Case cases[] = {{1, "x86"}, {2, "x86_64"},  {3, "ARM"},    {4, "ARM64"},
                          {5, "68k"}, {0, "Unknown"}, {9, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::utf8(NCPUInfo::cpuArchString(NCPUArch(c.arch))), c.text) << c.arch;
    NSmartPtr<NCPUInfo> info = NCPUInfo::cpuInfo();
    ASSERT_NE(info.get(), nullptr);
    EXPECT_EQ(info->cpuArch(), NCPUArchX86_64);
    EXPECT_EQ(testsupport::utf8(info->cpuArchString()), "x86_64");
    // `info` keeps the first object alive, so equal addresses cannot come from a freed block used
    // again.
    EXPECT_EQ(info.get(), NCPUInfo::cpuInfo().get()) << "one shared probe";
}

TEST(CPUInfo, FeaturesAgreeWithTheKernelsReport)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(cpuinfo, line)) {
        // Matches only at the start of the line, and the first processor's entry is enough.
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string word; words >> word;)
                flags.insert(word);
            break;
        }
    }
    ASSERT_FALSE(flags.empty());
    NSmartPtr<NCPUInfo> info = NCPUInfo::cpuInfo();
    EXPECT_EQ(info->hasMMX(), flags.count("mmx") == 1);
    EXPECT_EQ(info->hasSSE(), flags.count("sse") == 1);
    EXPECT_EQ(info->hasSSE2(), flags.count("sse2") == 1);
    EXPECT_EQ(info->has3DNow(), flags.count("3dnow") == 1);
    EXPECT_FALSE(info->hasNEON());
    EXPECT_FALSE(info->hasNEON64());
}

TEST(CPUInfo, ExtendedLeafAddsToTheStandardOne)
{
    constexpr uint32_t kMMX = 1u << 23, kSSE = 1u << 25, kSSE2 = 1u << 26, kMMXExt = 1u << 22, k3DNow = 1u << 31,
                       k3DNowExt = 1u << 30;
    struct Case {
        const char* vendor;
        uint32_t highest, leaf1, highestExtended, extended;
        bool mmx, sse, sse2, mmx2, threeDNow, threeDNowExt;
    };
    // Expected values worth tracing: "intel-like" has mmx2 without kMMXExt, because SSE brings it,
    // while "3dnow era" gets it from kMMXExt without SSE. In "no extended leaf" the highest leaf,
    // 0x80000000, is below 0x80000001, so k3DNow is ignored; likewise highest 0 discards kMMX in
    // the last row.
    const Case cases[] = {
        // Extended leaf without the MMX bits, as one vendor answers.
        {"intel-like", 0x16, kMMX | kSSE | kSSE2, 0x80000008, 0, true, true, true, true, false, false},
        {"amd-like", 0x10, kMMX | kSSE | kSSE2, 0x80000020, kMMX | kMMXExt, true, true, true, true, false, false},
        {"3dnow era", 1, kMMX, 0x80000001, kMMX | kMMXExt | k3DNow | k3DNowExt, true, false, false, true, true, true},
        {"no extended leaf", 1, kMMX | kSSE, 0x80000000, k3DNow, true, true, false, true, false, false},
        {"no standard leaf", 0, kMMX, 0, 0, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        NCPUInfoPosix::Flags flags = NCPUInfoPosix::flagsFromLeaves(c.highest, c.leaf1, c.highestExtended, c.extended);
        EXPECT_EQ(flags.mmx, c.mmx) << c.vendor;
        EXPECT_EQ(flags.sse, c.sse) << c.vendor;
        EXPECT_EQ(flags.sse2, c.sse2) << c.vendor;
        EXPECT_EQ(flags.mmx2, c.mmx2) << c.vendor;
        EXPECT_EQ(flags.threeDNow, c.threeDNow) << c.vendor;
        EXPECT_EQ(flags.threeDNowExt, c.threeDNowExt) << c.vendor;
    }
}
