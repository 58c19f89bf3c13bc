// A point or direction of four floats. Points carry w = 1; arithmetic,
// dot and cross products use x, y and z only.
#pragma once

#include "NInterpolator.h"

struct NVector {
    float x;
    float y;
    float z;
    float w;

    // The origin as a point, (0, 0, 0, 1).
    NVector() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    NVector(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static NVector make(float x, float y, float z, float w) { return NVector(x, y, z, w); }
    static NVector makeZero() { return NVector(0.0f, 0.0f, 0.0f, 1.0f); }

    // Sums and differences are points: w = 1.
    NVector operator+(const NVector& other) const { return NVector(x + other.x, y + other.y, z + other.z, 1.0f); }
    NVector operator-(const NVector& other) const { return NVector(x - other.x, y - other.y, z - other.z, 1.0f); }
    // The in-place forms and scaling keep w.
    NVector& operator+=(const NVector& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    NVector& operator-=(const NVector& other)
    {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
    NVector operator*(float s) const { return NVector(s * x, s * y, s * z, w); }
    NVector& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // All four components compared as floats: a NaN is never equal.
    bool operator==(const NVector& other) const { return x == other.x && y == other.y && z == other.z && w == other.w; }
    bool operator!=(const NVector& other) const { return !(*this == other); }

    float dot(const NVector& other) const { return x * other.x + y * other.y + z * other.z; }
    NVector cross(const NVector& other) const
    {
        return NVector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x, 1.0f);
    }
    float length() const;
    // The squared length, without the root.
    float pseudoLength() const { return x * x + y * y + z * z; }
    // Divides x, y and z by the length; a zero vector gives non-finite
    // components.
    void normalize();
    // The angle in radians between the two directions (no clamping of the
    // cosine: nearly parallel vectors may give NaN).
    float angleToVector(const NVector& other) const;

    // t·other + (1 − t)·self for x, y and z; w = 1.
    NVector transit(const NVector& other, float t) const
    {
        return NVector(t * other.x + (1.0f - t) * x, t * other.y + (1.0f - t) * y, t * other.z + (1.0f - t) * z, 1.0f);
    }
    // Each of x, y and z eased by the interpolator; w = 1.
    NVector transit(const NVector& other, float t, const NInterpolator& interpolator) const;

    // One debug line "{ x, y, z, w }"; pprint puts the prefix first.
    void print() const;
    void pprint(const char* prefix) const;
};

static_assert(sizeof(NVector) == 16, "NVector is four floats");
