// NTArray<T>: an array of values that need construction (smart pointers,
// records with constructors). Storage comes from new[] and holds exactly
// `count` values: there is no spare capacity, so every size change
// reallocates.
#pragma once

#include <cstdint>
#include <utility>

#include "NDebug.h"

template <class T> class NTArray {
public:
    NTArray() noexcept : m_items(nullptr), m_count(0) {}
    explicit NTArray(uint64_t count) : m_items(nullptr), m_count(0) { resize(count); }
    NTArray(const NTArray& other) : m_items(nullptr), m_count(0) { copyFrom(other); }
    NTArray(NTArray&& other) noexcept : m_items(other.m_items), m_count(other.m_count)
    {
        other.m_items = nullptr;
        other.m_count = 0;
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
            other.m_items = nullptr;
            other.m_count = 0;
        }
        return *this;
    }
    ~NTArray() { delete[] m_items; }

    T* items() noexcept { return m_items; }
    const T* items() const noexcept { return m_items; }
    uint64_t count() const noexcept { return m_count; }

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
        T* items = n ? new T[n] : nullptr;
        uint64_t kept = n < m_count ? n : m_count;
        for (uint64_t i = 0; i < kept; ++i)
            items[i] = std::move(m_items[i]);
        delete[] m_items;
        m_items = items;
        m_count = n;
    }

    void addObject(T value)
    {
        resize(m_count + 1);
        m_items[m_count - 1] = std::move(value);
    }

    void removeObjectAtIndex(uint64_t index)
    {
        NAssert(index < m_count, "Index out of bounds");
        for (uint64_t i = index; i + 1 < m_count; ++i)
            m_items[i] = std::move(m_items[i + 1]);
        resize(m_count - 1);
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
    void copyFrom(const NTArray& other)
    {
        if (!other.m_count)
            return;
        m_items = new T[other.m_count];
        m_count = other.m_count;
        for (uint64_t i = 0; i < m_count; ++i)
            m_items[i] = other.m_items[i];
    }

    T* m_items;
    uint64_t m_count;
};
