// Helpers shared by the graphics-primitive tests: stand-ins with the shape
// of the foundation's NPoint, NSize and NTRawArray (the routines accept any
// such record), and float comparisons.
#pragma once

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "NTransform.h"
#include "NVector.h"

struct TestPoint {
    double x;
    double y;
};

struct TestSize {
    double width;
    double height;
};

// A growable array of plain values with public items and count.
template <class T>
struct TestRawArray {
    T* items = nullptr;
    uint64_t capacity = 0;
    uint64_t count = 0;
    uint8_t flags = 0;

    TestRawArray() = default;
    TestRawArray(std::initializer_list<T> values) : m_storage(values) { sync(); }
    TestRawArray(const TestRawArray&) = delete;
    TestRawArray& operator=(const TestRawArray&) = delete;

    void resize(uint64_t n)
    {
        m_storage.resize(n);
        sync();
    }
    std::vector<T> values() const { return std::vector<T>(items, items + count); }

private:
    void sync()
    {
        items = m_storage.data();
        count = capacity = m_storage.size();
    }
    std::vector<T> m_storage;
};

// |actual − expected| within tolerance × max(1, |expected|).
inline ::testing::AssertionResult nearlyEqual(float actual, float expected, float tolerance)
{
    float scale = std::fabs(expected) > 1.0f ? std::fabs(expected) : 1.0f;
    if (std::fabs(actual - expected) <= tolerance * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

inline ::testing::AssertionResult matrixNear(const NTransform& actual, const float* expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        if (!nearlyEqual(actual.m[i], expected[i], tolerance))
            return ::testing::AssertionFailure() << "m" << i << ": " << actual.m[i] << " is not " << expected[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matrixNear(const NTransform& actual, const NTransform& expected,
                                             float tolerance = 1e-5f)
{
    return matrixNear(actual, expected.m, tolerance);
}

inline ::testing::AssertionResult vectorNear(const NVector& actual, const NVector& expected, float tolerance = 1e-6f)
{
    const float a[4] = {actual.x, actual.y, actual.z, actual.w};
    const float e[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < 4; ++i)
        if (!nearlyEqual(a[i], e[i], tolerance))
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3]
                                                 << ") is not (" << e[0] << ", " << e[1] << ", " << e[2] << ", "
                                                 << e[3] << ")";
    return ::testing::AssertionSuccess();
}
