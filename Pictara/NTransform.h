// A 4x4 float matrix stored column-major: row r, column c at m[4c + r].
// Vectors are columns multiplied on the right, so A·B applies B first;
// translation lives in m[12], m[13], m[14]. The in-place builders
// (translate, scale, rotate..., lookAt) multiply on the right: M becomes
// M·T. Angles are radians.
#pragma once

#include "NFloat4.h"
#include "NGeometry.h"
#include "NInterpolator.h"
#include "NQuaternion.h"
#include "NVector.h"

struct NTransform {
    float m[16];

    // The identity.
    NTransform() { loadIdentity(); }

    static NTransform makeIdentity() { return NTransform(); }
    // Sixteen floats copied in storage order.
    static NTransform makeWithMatrix(const float* matrix);
    static NTransform makeWithFloats(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                                     float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                                     float m15);
    static NTransform makeTranslation(float x, float y, float z);
    static NTransform makeScale(float sx, float sy, float sz);
    static NTransform makeScaleTranslate(float sx, float sy, float sz, float tx, float ty, float tz);
    // A rotation about the axis as passed (not normalised).
    static NTransform makeRotation(float angle, float x, float y, float z);
    // Single-axis rotations: a positive angle turns clockwise seen from the
    // positive axis towards the origin (rotation Z of π/2 maps x to −y).
    static NTransform makeRotationX(float angle);
    static NTransform makeRotationY(float angle);
    static NTransform makeRotationZ(float angle);
    // Rotation X(−ax)·Y(−ay)·Z(−az); extractEulerXYZ is its inverse.
    static NTransform makeRotationXYZ(float ax, float ay, float az);
    // Projections onto the cube −1 … 1 on every axis; no argument is checked.
    static NTransform makePerspective(float fovy, float aspect, float zNear, float zFar);
    static NTransform makeFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    static NTransform makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    static NTransform makeWithQuaternion(const NQuaternion& q);

    void loadIdentity();
    void loadMatrix(const float* matrix);
    void loadFloats(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8, float m9,
                    float m10, float m11, float m12, float m13, float m14, float m15);
    // Writes the rotation of q (any finite non-zero length) into the upper-left
    // 3x3 block; the other seven elements stay.
    void fromQuaternion(const NQuaternion& q);

    void translate(float x, float y, float z) { *this *= makeTranslation(x, y, z); }
    void scale(float sx, float sy, float sz) { *this *= makeScale(sx, sy, sz); }
    void rotate(float angle, float x, float y, float z) { *this *= makeRotation(angle, x, y, z); }
    void rotateX(float angle) { *this *= makeRotationX(angle); }
    void rotateY(float angle) { *this *= makeRotationY(angle); }
    void rotateZ(float angle) { *this *= makeRotationZ(angle); }
    // Multiplies by the view matrix of an eye looking at a centre, then by
    // the translation by −eye. The side axis is not normalised: its length
    // is the sine of the angle between the view direction and up.
    void lookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX, float upY,
                float upZ);

    NTransform copy() const { return *this; }

    // The product this·other (other applies first).
    NTransform operator*(const NTransform& other) const
    {
        // Column c of the product is this matrix applied to column c of other.
        NTransform result(Uninitialized{});
        for (int c = 0; c < 16; c += 4)
            NFloat4Store(result.m + c, applied(NFloat4Load(other.m + c)));
        return result;
    }
    NTransform& operator*=(const NTransform& other) { return *this = *this * other; }

    // All sixteen elements compared as floats: a NaN is never equal.
    bool operator==(const NTransform& other) const;
    bool operator!=(const NTransform& other) const { return !(*this == other); }

    float determinant() const;
    // The adjugate divided by the determinant. A determinant of exactly 0
    // is an assertion failure: callers must not pass a singular matrix.
    NTransform inverse() const;
    NTransform transpose() const;
    // The inverse-transpose of the upper-left 3x3 block packed as a
    // column-major 3x3 matrix into m[0 … 8], m[15] = 1, zeros elsewhere;
    // a singular block gives zeros with m[15] = 1.
    NTransform normalMatrix() const;
    // Divides each column by the square root of the sum of its squares.
    void normalize();
    // Scales the upper three rows by s: makeScale(s, s, s)·M.
    void scaleToContent(float s);

    float extractScaleX() const;
    float extractScaleY() const;
    float extractScaleZ() const;
    float extractTranslateX() const { return m[12]; }
    float extractTranslateY() const { return m[13]; }
    float extractTranslateZ() const { return m[14]; }
    // The angles of makeRotationXYZ.
    void extractEulerXYZ(float& x, float& y, float& z) const;
    // The rotation's quaternion, unnormalised (scaled by 4w, 4x, 4y or 4z).
    NQuaternion toQuaternion() const;

    // Element by element: t·other + (1 − t)·self, or through the interpolator.
    NTransform transit(const NTransform& other, float t) const;
    NTransform transit(const NTransform& other, float t, const NInterpolator& interpolator) const;

    // v becomes M·v over all four components.
    void transform(NVector& v) const { NFloat4Store(&v.x, applied(NFloat4Load(&v.x))); }
    // M·v, then x, y, z divided by w and mapped to the viewport: x to
    // 0 … width, y to 0 … height (0 at the bottom), z to 0 … 1; w stays the
    // transformed w.
    void project(NVector& v, const NSize& size) const
    {
        projectToViewport(v, static_cast<float>(size.width), static_cast<float>(size.height));
    }
    // The viewport position back to −1 … 1, then M·v; no division by w
    // (callers pass the inverse of projection·view and divide themselves).
    void unproject(NVector& v, const NSize& size) const
    {
        unprojectFromViewport(v, static_cast<float>(size.width), static_cast<float>(size.height));
    }

    // One debug line of six text lines, one column per bracketed row;
    // pprint puts the prefix first.
    void print() const;
    void pprint(const char* prefix) const;

private:
    struct Uninitialized {};
    explicit NTransform(Uninitialized) {}

    NFloat4 applied(NFloat4 in) const
    {
        return NFloat4Load(m) * NFloat4Broadcast<0>(in) + NFloat4Load(m + 4) * NFloat4Broadcast<1>(in)
            + NFloat4Load(m + 8) * NFloat4Broadcast<2>(in) + NFloat4Load(m + 12) * NFloat4Broadcast<3>(in);
    }
    void projectToViewport(NVector& v, float width, float height) const
    {
        NFloat4 clip = applied(NFloat4Load(&v.x));
        NFloat4 viewport = {width / 2.0f, height / 2.0f, 0.5f, 0.0f};
        NFloat4 mapped = (clip / NFloat4Broadcast<3>(clip) + 1.0f) * viewport;
        // x, y, z mapped; w stays the transformed w.
        NFloat4Store(&v.x, __builtin_shufflevector(mapped, clip, 0, 1, 2, 7));
    }
    void unprojectFromViewport(NVector& v, float width, float height) const
    {
        v.x = 2.0f * v.x / width - 1.0f;
        v.y = 2.0f * v.y / height - 1.0f;
        v.z = 2.0f * v.z - 1.0f;
        transform(v);
    }
};

static_assert(sizeof(NTransform) == 64, "NTransform is sixteen floats");
