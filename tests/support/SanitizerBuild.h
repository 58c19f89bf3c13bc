// Which sanitizer this test program runs under. GCC says so with a macro of
// its own, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VISTRANE_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VISTRANE_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VISTRANE_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VISTRANE_TEST_THREAD_SANITIZER 1
#endif
#endif
