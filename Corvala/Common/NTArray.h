// NTArray<T>: an array of values that need construction (smart pointers,
// records with constructors). Storage comes from new[]; the slots past
// `count` hold default values, so a value dropped from the array is
// released at once.
//
// addObject grows the storage geometrically (8, 16, 32, ... slots), so an
// array built value by value moves each value a constant number of times
// on average; reserve makes room for a count known in advance. resize
// reallocates to exactly the count asked for (0 frees the storage).
#pragma once

#include <cstdint>
#include <utility>

#include "NDebug.h"

template <class T> class NTArray {
public:
    NTArray() noexcept : m_items(nullptr), m_count(0), m_capacity(0) {}
    explicit NTArray(uint64_t count) : m_items(nullptr), m_count(0), m_capacity(0) { resize(count); }
    NTArray(const NTArray& other) : m_items(nullptr), m_count(0), m_capacity(0) { copyFrom(other); }
    NTArray(NTArray&& other) noexcept : m_items(other.m_items), m_count(other.m_count), m_capacity(other.m_capacity)
    {
        other.m_items = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }
    NTArray& operator=(const NTArray& other)
    {
        if (this != &other) {
            resize(0);
            copyFrom(other);
        }
        return *this;
    }
    NTArray& operator=(NTArray&& other) noexcept
    {
        if (this != &other) {
            delete[] m_items;
            m_items = other.m_items;
            m_count = other.m_count;
            m_capacity = other.m_capacity;
            other.m_items = nullptr;
            other.m_count = 0;
            other.m_capacity = 0;
        }
        return *this;
    }
    ~NTArray() { delete[] m_items; }

    T* items() noexcept { return m_items; }
    const T* items() const noexcept { return m_items; }
    uint64_t count() const noexcept { return m_count; }
    uint64_t capacity() const noexcept { return m_capacity; }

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

    // Exactly n constructed values; the first min(count, n) are kept.
    void resize(uint64_t n)
    {
        reallocate(n);
        m_count = n;
    }

    // Makes room for n values in all without changing the count; never
    // shrinks the storage.
    void reserve(uint64_t n)
    {
        if (n > m_capacity)
            reallocate(n);
    }

    void addObject(T value)
    {
        if (m_count == m_capacity)
            reallocate(m_capacity < 8 ? 8 : m_capacity * 2);
        m_items[m_count++] = std::move(value);
    }

    void removeObjectAtIndex(uint64_t index)
    {
        NAssert(index < m_count, "Index out of bounds");
        for (uint64_t i = index; i + 1 < m_count; ++i)
            m_items[i] = std::move(m_items[i + 1]);
        m_items[--m_count] = T();
    }

    // Removes the first value equal to the argument.
    void removeObject(const T& value)
    {
        for (uint64_t i = 0; i < m_count; ++i) {
            if (m_items[i] == value) {
                removeObjectAtIndex(i);
                return;
            }
        }
    }

private:
    // Storage of exactly `capacity` values keeping the first min(count,
    // capacity); the count is cut to the new capacity.
    void reallocate(uint64_t capacity)
    {
        T* items = capacity ? new T[capacity] : nullptr;
        uint64_t kept = capacity < m_count ? capacity : m_count;
        for (uint64_t i = 0; i < kept; ++i)
            items[i] = std::move(m_items[i]);
        delete[] m_items;
        m_items = items;
        m_count = kept;
        m_capacity = capacity;
    }

    void copyFrom(const NTArray& other)
    {
        if (!other.m_count)
            return;
        m_items = new T[other.m_count];
        m_count = other.m_count;
        m_capacity = other.m_count;
        for (uint64_t i = 0; i < m_count; ++i)
            m_items[i] = other.m_items[i];
    }

    T* m_items;
    uint64_t m_count;
    uint64_t m_capacity;
};
