// NTStackData<N>: N bytes held inside the record itself, followed by the
// count of bytes used, for collecting small writes without an allocation.
// Appending past N bytes, or from a null pointer, is a caller's error.
#pragma once

#include <cstdint>
#include <cstring>

#include "NDebug.h"

template <uint64_t N> struct NTStackData {
    unsigned char m_bytes[N];
    uint64_t m_count = 0;

    static constexpr uint64_t capacity() { return N; }
    const unsigned char* bytes() const { return m_bytes; }
    uint64_t count() const { return m_count; }

    void appendBytes(const void* bytes, uint64_t length)
    {
        NAssert(length <= N - m_count, "Out of range");
        NAssert(bytes != nullptr, "Null buffer!");
        memcpy(m_bytes + m_count, bytes, length);
        m_count += length;
    }
    void appendZeros(uint64_t length)
    {
        NAssert(length <= N - m_count, "Out of range");
        memset(m_bytes + m_count, 0, length);
        m_count += length;
    }
};
