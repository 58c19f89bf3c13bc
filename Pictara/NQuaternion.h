// A rotation as four floats: the vector part x, y, z and the scalar part w.
// Quaternions are not kept normalised: constructors and products store what
// they compute.
#pragma once

#include "NVector.h"

struct NQuaternion {
    float x;
    float y;
    float z;
    float w;

    // The identity rotation (0, 0, 0, 1).
    NQuaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    NQuaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    // The raw components (v.x, v.y, v.z, w): not an axis and an angle.
    NQuaternion(const NVector& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}
    // The rotation that takes direction `from` to direction `to`,
    // unnormalised; opposite directions give a half turn about z.
    NQuaternion(const NVector& from, const NVector& to);

    static NQuaternion makeUnit() { return NQuaternion(); }
    static NQuaternion make(float x, float y, float z, float w) { return NQuaternion(x, y, z, w); }
    static NQuaternion make(const NVector& v, float w) { return NQuaternion(v, w); }
    static NQuaternion shortestArc(const NVector& from, const NVector& to) { return NQuaternion(from, to); }

    float norm() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const;
    void normalize();
    NQuaternion conjugate() const { return NQuaternion(-x, -y, -z, w); }
    NQuaternion inverse() const { return conjugate() / norm(); }
    float inner(const NQuaternion& other) const { return x * other.x + y * other.y + z * other.z + w * other.w; }

    NQuaternion operator+(const NQuaternion& o) const { return NQuaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
    NQuaternion operator-(const NQuaternion& o) const { return NQuaternion(x - o.x, y - o.y, z - o.z, w - o.w); }
    NQuaternion& operator+=(const NQuaternion& o) { return *this = *this + o; }
    NQuaternion& operator-=(const NQuaternion& o) { return *this = *this - o; }
    // The Hamilton product self·other.
    NQuaternion operator*(const NQuaternion& other) const
    {
        // self = (p, a), other = (q, b): (b·p + a·q + p × q, a·b − p·q).
        return NQuaternion(other.w * x + w * other.x + (y * other.z - z * other.y),
                           other.w * y + w * other.y + (z * other.x - x * other.z),
                           other.w * z + w * other.z + (x * other.y - y * other.x),
                           w * other.w - (x * other.x + y * other.y + z * other.z));
    }
    NQuaternion& operator*=(const NQuaternion& other) { return *this = *this * other; }
    NQuaternion operator*(float s) const { return NQuaternion(x * s, y * s, z * s, w * s); }
    NQuaternion& operator*=(float s) { return *this = *this * s; }
    NQuaternion operator/(float s) const { return NQuaternion(x / s, y / s, z / s, w / s); }
    NQuaternion& operator/=(float s) { return *this = *this / s; }

    // t·other + (1 − t)·self for all four components; not normalised.
    NQuaternion lerp(const NQuaternion& other, float t) const
    {
        return NQuaternion(t * other.x + (1.0f - t) * x, t * other.y + (1.0f - t) * y, t * other.z + (1.0f - t) * z,
                           t * other.w + (1.0f - t) * w);
    }

    // One debug line "{ x, y, z, w }"; pprint puts the prefix first.
    void print() const;
    void pprint(const char* prefix) const;
};

static_assert(sizeof(NQuaternion) == 16, "NQuaternion is four floats");
