// Allocation wrappers used for every object and every buffer of the system.
// The three allocators never return null: running out of memory is an
// assertion failure that ends the process, except on a thread inside an
// NMallocFailureThrows scope (below).
#pragma once

#include <cstddef>

void* NMalloc(size_t size);
void* NMallocAndZero(size_t size);
void* NRealloc(void* block, size_t size);
void NFree(void* block);
void NFreeZero(void* block);
void NZeroMemory(void* block, size_t length);

// Asks that the whole 2 MB pages inside a large block nothing has written
// yet be backed by huge pages, where the kernel hands them out to memory
// that asks (transparent huge pages in "madvise" or "always" mode): a block
// then written from end to end takes one page fault for every 2 MB rather
// than for every 4 KB. Only blocks of kHugePageAdviceLeast bytes or more
// are advised; elsewhere, and where the kernel declines, nothing changes.
// Answers whether the advice was taken.
constexpr size_t kHugePageAdviceLeast = size_t(4) << 20;
bool NAdviseHugePages(void* block, size_t length);

// Allocation hook for tests and benchmarks that count allocations.
// The hook is called with the requested size after every successful
// NMalloc, NMallocAndZero and NRealloc; null removes it.
typedef void (*NMallocHook)(size_t size);
void NSetMallocHook(NMallocHook hook);

// While an object of this class lives, running out of memory in the three
// allocators on its thread throws std::bad_alloc, as operator new does,
// instead of failing the assertion. A reader of outside input, whose input
// decides how much it builds, holds one around its work and catches the
// exception where it can give up cleanly: it fails the read, frees what it
// built and returns a result. Scopes nest; one made with `throws` false
// brings the assertion back within it (around code of a caller that does
// not expect the exception).
class NMallocFailureThrows {
public:
    explicit NMallocFailureThrows(bool throws = true);
    ~NMallocFailureThrows();
    NMallocFailureThrows(const NMallocFailureThrows&) = delete;
    NMallocFailureThrows& operator=(const NMallocFailureThrows&) = delete;

private:
    bool m_previous;
};
