// Helpers shared by the graphics-primitive tests: arrays of plain values and
// float comparisons.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

#include "NTransform.h"
#include "NVector.h"

// Arrays of plain values: the foundation's NTRawArray where it is built,
// else a stand-in of the same shape.
#if __has_include("NTRawArray.h")
#include "NTRawArray.h"
template <class T> using TestArray = NTRawArray<T>;
#else
// Offers just the calls the helpers below need, so they compile unchanged with either type. T
// can't be bool here, because std::vector<bool> has no data().
template <class T> class TestArray {
public:
    T* items() { return m_storage.data(); }
    const T* items() const { return m_storage.data(); }
    uint64_t count() const { return m_storage.size(); }
    // Added elements are value-initialized, so plain numbers start at 0.
    void resize(uint64_t n) { m_storage.resize(n); }

private:
    std::vector<T> m_storage;
};
#endif

template <class T> TestArray<T> arrayOf(std::initializer_list<T> values)
{
    TestArray<T> array;
    // Must come before the copy, which writes through items() and doesn't grow the array.
    array.resize(values.size());
    std::copy(values.begin(), values.end(), array.items());
    return array;
}

// Copies the elements into a std::vector, which can be compared with == and printed by the test
// macros.
template <class T> std::vector<T> valuesOf(const TestArray<T>& array)
{
    return std::vector<T>(array.items(), array.items() + array.count());
}

// |actual − expected| within tolerance × max(1, |expected|).
inline ::testing::AssertionResult nearlyEqual(float actual, float expected, float tolerance)
{
    // The tolerance is relative above 1 and absolute below: at 1e-5, an expected 200 allows a
    // difference of 0.002, while an expected 0.01 allows 0.00001.
    float scale = std::fabs(expected) > 1.0f ? std::fabs(expected) : 1.0f;
    // A NaN on either side makes this comparison false and so counts as a failure.
    if (std::fabs(actual - expected) <= tolerance * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Here expected must point to at least 16 floats, in the same order as NTransform::m. The first
// differing element ends the check and is the one reported.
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

// The default tolerance is ten times tighter than for matrices. All four components are compared,
// w included, and a failure prints both whole vectors.
inline ::testing::AssertionResult vectorNear(const NVector& actual, const NVector& expected, float tolerance = 1e-6f)
{
    const float a[4] = {actual.x, actual.y, actual.z, actual.w};
    const float e[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < 4; ++i)
        if (!nearlyEqual(a[i], e[i], tolerance))
            return ::testing::AssertionFailure()
                << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not (" << e[0] << ", " << e[1]
                << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}
