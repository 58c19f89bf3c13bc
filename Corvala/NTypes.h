// Basic value types shared by the whole foundation.
#pragma once

#include <cstddef>
#include <cstdint>

// One UTF-16 code unit. Strings count and index in these units.
typedef char16_t NUniChar;

// The index meaning "not found": the largest signed 64-bit value.
static constexpr unsigned long long NIndexNotFound = 0x7fffffffffffffffULL;

#if defined(__GNUC__)
#define N_LIKELY(x) __builtin_expect(!!(x), 1)
#define N_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define N_PRINTF_LIKE(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#else
#define N_LIKELY(x) (x)
#define N_UNLIKELY(x) (x)
#define N_PRINTF_LIKE(fmtIndex, argIndex)
#endif
