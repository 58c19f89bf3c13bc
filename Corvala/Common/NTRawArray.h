// NTRawArray<T>: a growable array of plain values.
//
// Elements are moved with memmove; no constructor or destructor of T ever
// runs, so T must be trivially copyable. Storage comes from NMalloc /
// NRealloc. A zeroed array (no storage, no elements, no flags) is empty and
// valid.
//
// With kGrowPowerOfTwo the storage holds 8, 16, 32, ... elements and shrinks
// when the needed size falls below half of it (unless kNeverShrink is set);
// without it the storage always has exactly `count` elements.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "NDebug.h"
#include "NGeometry.h"
#include "NHash.h"
#include "NMemoryManager.h"

template <class T> class NTRawArray {
    static_assert(std::is_trivially_copyable_v<T>, "NTRawArray holds plain values only");

public:
    enum : uint8_t {
        kGrowPowerOfTwo = 1,
        kNeverShrink = 2,
    };

    NTRawArray() noexcept : m_items(nullptr), m_capacity(0), m_count(0), m_flags(0) {}
    explicit NTRawArray(uint8_t flags) noexcept : m_items(nullptr), m_capacity(0), m_count(0), m_flags(flags) {}
    // Copies exactly `count` elements; the flags come along.
    NTRawArray(const NTRawArray& other) : m_items(nullptr), m_capacity(0), m_count(0), m_flags(other.m_flags)
    {
        copyFrom(other);
    }
    NTRawArray(NTRawArray&& other) noexcept
        : m_items(other.m_items), m_capacity(other.m_capacity), m_count(other.m_count), m_flags(other.m_flags)
    {
        other.m_items = nullptr;
        other.m_capacity = 0;
        other.m_count = 0;
    }
    NTRawArray& operator=(const NTRawArray& other)
    {
        if (this != &other) {
            NFreeZero(m_items);
            m_items = nullptr;
            m_capacity = 0;
            m_count = 0;
            m_flags = other.m_flags;
            copyFrom(other);
        }
        return *this;
    }
    NTRawArray& operator=(NTRawArray&& other) noexcept
    {
        if (this != &other) {
            NFreeZero(m_items);
            m_items = other.m_items;
            m_capacity = other.m_capacity;
            m_count = other.m_count;
            m_flags = other.m_flags;
            other.m_items = nullptr;
            other.m_capacity = 0;
            other.m_count = 0;
        }
        return *this;
    }
    ~NTRawArray() { NFreeZero(m_items); }

    T* items() noexcept { return m_items; }
    const T* items() const noexcept { return m_items; }
    uint64_t count() const noexcept { return m_count; }
    uint64_t capacity() const noexcept { return m_capacity; }
    uint8_t flags() const noexcept { return m_flags; }
    void setFlags(uint8_t flags) noexcept { m_flags = flags; }

    T& operator[](uint64_t index)
    {
        NAssert(index < m_count, "Index out of bounds");
        return m_items[index];
    }
    const T& operator[](uint64_t index) const
    {
        NAssert(index < m_count, "Index out of bounds");
        return m_items[index];
    }

    // Sets the count to n, keeping the first min(count, n) elements; new
    // slots are not cleared.
    void resize(uint64_t n)
    {
        if (m_flags & kGrowPowerOfTwo) {
            uint64_t wanted = powerOfTwoCapacity(n);
            if (m_capacity < n || (!(m_flags & kNeverShrink) && wanted < m_capacity / 2))
                reallocate(wanted);
        } else if (n > 0) {
            reallocate(n);
        } else {
            NFreeZero(m_items);
            m_items = nullptr;
            m_capacity = 0;
        }
        m_count = n;
    }

    // Grows the storage to hold at least n elements; never shrinks it.
    void setCapacity(uint64_t n)
    {
        if (n <= m_capacity)
            return;
        reallocate((m_flags & kGrowPowerOfTwo) ? powerOfTwoCapacity(n) : n);
    }

    void addObject(T value)
    {
        uint64_t n = m_count;
        if (N_LIKELY(n < m_capacity && (m_flags & kGrowPowerOfTwo))) {
            m_items[n] = value;
            m_count = n + 1;
            return;
        }
        resize(n + 1);
        m_items[n] = value;
    }

    void insertObjectAtIndex(T value, uint64_t index)
    {
        NAssert(index <= m_count, "Index out of bounds");
        uint64_t tail = m_count - index;
        resize(m_count + 1);
        if (tail)
            memmove(m_items + index + 1, m_items + index, tail * sizeof(T));
        m_items[index] = value;
    }

    void removeObjectAtIndex(uint64_t index)
    {
        NAssert(index < m_count, "Index out of bounds");
        uint64_t tail = m_count - index - 1;
        if (tail)
            memmove(m_items + index, m_items + index + 1, tail * sizeof(T));
        resize(m_count - 1);
    }

    void removeLastObject()
    {
        NAssert(m_count > 0, "Index out of bounds");
        resize(m_count - 1);
    }

    // Removes the first element with the same bit pattern as the value.
    void removeObject(T value)
    {
        for (uint64_t i = 0; i < m_count; ++i) {
            if (memcmp(&m_items[i], &value, sizeof(T)) == 0) {
                removeObjectAtIndex(i);
                return;
            }
        }
    }

    // The general splice: replaces range.length elements at range.location
    // by n elements. A null `values` only opens or closes the gap.
    void replaceItemsInRange(NRange range, const T* values, uint64_t n)
    {
        NAssert(range.location <= m_count && range.length <= m_count - range.location, "Index out of bounds");
        uint64_t tail = m_count - range.location - range.length;
        if (n > range.length) {
            resize(m_count + (n - range.length));
            if (tail)
                memmove(m_items + range.location + n, m_items + range.location + range.length, tail * sizeof(T));
        } else if (n < range.length) {
            if (tail)
                memmove(m_items + range.location + n, m_items + range.location + range.length, tail * sizeof(T));
            resize(m_count - (range.length - n));
        }
        if (values && n)
            memcpy(m_items + range.location, values, n * sizeof(T));
    }

    // Hash of a byte array: 1 to 7 bytes fold into 32 bits (sign-extended),
    // longer arrays XOR up to 16 little-endian words and the length.
    uint64_t hash() const requires std::is_same_v<T, unsigned char> { return NByteArrayHash(m_items, m_count); }

private:
    static uint64_t powerOfTwoCapacity(uint64_t n) { return n <= 8 ? 8 : std::bit_ceil(n); }

    void reallocate(uint64_t capacity)
    {
        m_items = static_cast<T*>(NRealloc(m_items, capacity * sizeof(T)));
        m_capacity = capacity;
    }

    void copyFrom(const NTRawArray& other)
    {
        if (other.m_count) {
            m_items = static_cast<T*>(NMalloc(other.m_count * sizeof(T)));
            memcpy(m_items, other.m_items, other.m_count * sizeof(T));
            m_capacity = other.m_count;
            m_count = other.m_count;
        }
    }

    T* m_items;
    uint64_t m_capacity;
    uint64_t m_count;
    uint8_t m_flags;
};
