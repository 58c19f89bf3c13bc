/*
 * Wraps the C allocator so that callers need no null checks. A failed allocation goes through one
 * function, which throws or asserts depending on a flag kept for each thread, and a successful one
 * reports its size to an optional hook. Advice about huge pages is separate and changes only how
 * the kernel backs a block.
 */
#include "NMemoryManager.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "NDebug.h"

static std::atomic<NMallocHook> s_mallocHook{nullptr};

void NSetMallocHook(NMallocHook hook) { s_mallocHook.store(hook, std::memory_order_release); }

static inline void notifyHook(size_t size)
{
    NMallocHook hook = s_mallocHook.load(std::memory_order_relaxed);
    if (N_UNLIKELY(hook != nullptr))
        hook(size);
}

static thread_local bool t_failureThrows = false;

// The earlier value is kept and put back by the destructor, so an inner scope ends without
// disturbing the outer one.
NMallocFailureThrows::NMallocFailureThrows(bool throws) : m_previous(t_failureThrows) { t_failureThrows = throws; }

NMallocFailureThrows::~NMallocFailureThrows() { t_failureThrows = m_previous; }

// Out of memory: the exception inside a throwing scope, else the assertion.
[[noreturn]] static void allocationFailed(const char* message)
{
    if (t_failureThrows)
        throw std::bad_alloc();
    NAssertFailed(__FILE__, __LINE__, "%s", message);
}

void* NMalloc(size_t size)
{
    // malloc(0) may return null, which would look like a failure, so one byte is asked for; the
    // hook still gets 0.
    void* block = malloc(size ? size : 1);
    if (N_UNLIKELY(!block))
        allocationFailed("NMalloc failed");
    notifyHook(size);
    return block;
}

void* NMallocAndZero(size_t size)
{
    void* block = calloc(1, size ? size : 1);
    if (N_UNLIKELY(!block))
        allocationFailed("NMallocAndZero failed");
    notifyHook(size);
    return block;
}

void* NRealloc(void* block, size_t size)
{
    // A failed realloc leaves the block as it was.
    void* result = realloc(block, size ? size : 1);
    if (N_UNLIKELY(!result))
        allocationFailed("NRealloc failed");
    notifyHook(size);
    return result;
}

void NFree(void* block) { free(block); }

void NFreeZero(void* block)
{
    if (block)
        free(block);
}

void NZeroMemory(void* block, size_t length)
{
    if (length)
        memset(block, 0, length);
}

bool NAdviseHugePages(void* block, size_t length)
{
#ifdef MADV_HUGEPAGE
    if (!block || length < kHugePageAdviceLeast)
        return false;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MB borders: a 4 MB block at address 1 MB spans
    // 1 to 5 MB, so 2 to 4 MB is advised.
    const uintptr_t start = (uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (uintptr_t(block) + length) & ~(kHugePage - 1);
    return end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
#else
    (void)block;
    (void)length;
    return false;
#endif
}
