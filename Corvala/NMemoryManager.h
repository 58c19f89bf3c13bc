// Allocation wrappers used for every object and every buffer of the system.
// The three allocators never return null: running out of memory is an
// assertion failure that ends the process.
#pragma once

#include <cstddef>

void* NMalloc(size_t size);
void* NMallocAndZero(size_t size);
void* NRealloc(void* block, size_t size);
void NFree(void* block);
void NFreeZero(void* block);
void NZeroMemory(void* block, size_t length);

// Allocation hook for tests and benchmarks that count allocations.
// The hook is called with the requested size after every successful
// NMalloc, NMallocAndZero and NRealloc; null removes it.
typedef void (*NMallocHook)(size_t size);
void NSetMallocHook(NMallocHook hook);
