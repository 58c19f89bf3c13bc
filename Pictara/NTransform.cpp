/*
 * Builds, blends, inverts and decomposes 4x4 float matrices held in the sixteen-element array m.
 * Each run of four elements is one column, so row r of column c is m[4 * c + r], and translation
 * sits in m[12] to m[14]. The makers of translations, scales, rotations about an axis and
 * projections pass their values in that storage order through makeWithFloats to loadFloats.
 * fromQuaternion and toQuaternion share one sign layout, makeRotationXYZ and extractEulerXYZ
 * another; the two halves of each pair have to change together. determinant and inverse work from
 * the same set of minors.
 */
#include "NTransform.h"

#include <cmath>
#include <cstring>

#include "NDebug.h"

// Sine and cosine of a float angle, computed in double and rounded.
static inline void sinCos(float angle, float& s, float& c)
{
    double ds, dc;
    sincos(static_cast<double>(angle), &ds, &dc);
    s = static_cast<float>(ds);
    c = static_cast<float>(dc);
}

NTransform NTransform::makeWithMatrix(const float* matrix)
{
    NTransform result(Uninitialized{});
    result.loadMatrix(matrix);
    return result;
}

NTransform NTransform::makeWithFloats(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                                      float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                                      float m15)
{
    NTransform result(Uninitialized{});
    result.loadFloats(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15);
    return result;
}

NTransform NTransform::makeTranslation(float x, float y, float z)
{
    return makeWithFloats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

NTransform NTransform::makeScale(float sx, float sy, float sz)
{
    return makeWithFloats(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

// The translation is not scaled: with sx = 2 and tx = 5 a point at x = 3 lands at 2 * 3 + 5 = 11.
NTransform NTransform::makeScaleTranslate(float sx, float sy, float sz, float tx, float ty, float tz)
{
    return makeWithFloats(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, tx, ty, tz, 1);
}

// The axis must have unit length, otherwise the result also scales and skews. For the axis (0, 0,
// 1) the terms reduce to those of makeRotationZ: m[0] = c, m[1] = -s, m[4] = s and m[10] = k + c =
// 1.
NTransform NTransform::makeRotation(float angle, float x, float y, float z)
{
    float s, c;
    sinCos(angle, s, c);
    float k = 1.0f - c;
    return makeWithFloats(x * x * k + c, x * y * k - z * s, x * z * k + y * s, 0, x * y * k + z * s, y * y * k + c,
                          y * z * k - x * s, 0, x * z * k - y * s, y * z * k + x * s, z * z * k + c, 0, 0, 0, 0, 1);
}

NTransform NTransform::makeRotationX(float angle)
{
    float s, c;
    sinCos(angle, s, c);
    return makeWithFloats(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

NTransform NTransform::makeRotationY(float angle)
{
    float s, c;
    sinCos(angle, s, c);
    return makeWithFloats(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

NTransform NTransform::makeRotationZ(float angle)
{
    float s, c;
    sinCos(angle, s, c);
    return makeWithFloats(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Writes out the product of three rotations in closed form. m[8] holds sin(ay) alone, which is
// what lets extractEulerXYZ recover ay first and then the other two angles from elements that
// share the factor cos(ay).
NTransform NTransform::makeRotationXYZ(float ax, float ay, float az)
{
    float sx, cx, sy, cy, sz, cz;
    sinCos(ax, sx, cx);
    sinCos(ay, sy, cy);
    sinCos(az, sz, cz);
    return makeWithFloats(cy * cz, sx * sy * cz + cx * sz, sx * sz - cx * sy * cz, 0, -cy * sz, cx * cz - sx * sy * sz,
                          sx * cz + cx * sy * sz, 0, sy, -sx * cy, cx * cy, 0, 0, 0, 0, 1);
}

// fovy is the full vertical angle in radians, and f is the cotangent of its half: a quarter turn
// gives f = 1. The -1 in m[11] makes w equal to -z, so the later division by w shrinks distant
// points. With zNear 1 and zFar 3, m[10] = -2 and m[14] = -3, which takes z = -1 to -1 and z = -3
// to 3 / 3 = 1. The two planes must differ and aspect must not be zero.
NTransform NTransform::makePerspective(float fovy, float aspect, float zNear, float zFar)
{
    double half = static_cast<double>(fovy) / 2.0;
    float f = static_cast<float>(std::cos(half) / std::sin(half));
    return makeWithFloats(f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zNear + zFar) / (zNear - zFar), -1, 0, 0,
                          2.0f * zFar * zNear / (zNear - zFar), 0);
}

// The (right + left) and (top + bottom) terms shift an off-centre window; they vanish when it is
// symmetric about the axis. Opposite edges must differ, as must the two planes.
NTransform NTransform::makeFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return makeWithFloats(2.0f * zNear / (right - left), 0, 0, 0, 0, 2.0f * zNear / (top - bottom), 0, 0,
                          (right + left) / (right - left), (top + bottom) / (top - bottom),
                          -(zFar + zNear) / (zFar - zNear), -1, 0, 0, -2.0f * zFar * zNear / (zFar - zNear), 0);
}

// Maps each range linearly to -1..1 and keeps w at 1, so nothing shrinks with distance. For left 0
// and right 800, m[0] = 0.0025 and m[12] = -1, which takes x = 800 to 1.
NTransform NTransform::makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return makeWithFloats(2.0f / (right - left), 0, 0, 0, 0, 2.0f / (top - bottom), 0, 0, 0, 0, -2.0f / (zFar - zNear),
                          0, -(right + left) / (right - left), -(top + bottom) / (top - bottom),
                          -(zFar + zNear) / (zFar - zNear), 1);
}

NTransform NTransform::makeWithQuaternion(const NQuaternion& q)
{
    // Starts from a default-constructed matrix, not an uninitialised one, because fromQuaternion
    // writes only the nine elements of the 3x3 block.
    NTransform result;
    result.fromQuaternion(q);
    return result;
}

void NTransform::loadIdentity() { loadFloats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// The caller must supply sixteen readable floats in column order.
void NTransform::loadMatrix(const float* matrix) { std::memcpy(m, matrix, sizeof(m)); }

void NTransform::loadFloats(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                            float m9, float m10, float m11, float m12, float m13, float m14, float m15)
{
    m[0] = m0, m[1] = m1, m[2] = m2, m[3] = m3;
    m[4] = m4, m[5] = m5, m[6] = m6, m[7] = m7;
    m[8] = m8, m[9] = m9, m[10] = m10, m[11] = m11;
    m[12] = m12, m[13] = m13, m[14] = m14, m[15] = m15;
}

void NTransform::fromQuaternion(const NQuaternion& q)
{
    // In double precision: the squared length of any finite float
    // quaternion, from the subnormals to the largest, is a normal double,
    // where in float it would underflow to zero or overflow to infinity.
    double x = q.x, y = q.y, z = q.z, w = q.w;
    double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length here makes normalising beforehand unnecessary: (0, 0, 2, 2)
    // has n = 8 and s = 0.25, so zz = wz = 1 and m[0] = 0, m[1] = -1, m[4] = 1, a quarter turn. A
    // zero quaternion has no direction and must not be passed.
    double s = 2.0 / n;
    double xs = x * s, ys = y * s, zs = z * s;
    double xx = x * xs, xy = x * ys, xz = x * zs;
    double yy = y * ys, yz = y * zs, zz = z * zs;
    double wx = w * xs, wy = w * ys, wz = w * zs;
    m[0] = float(1.0 - (yy + zz));
    m[1] = float(xy - wz);
    m[2] = float(xz + wy);
    m[4] = float(xy + wz);
    m[5] = float(1.0 - (xx + zz));
    m[6] = float(yz - wx);
    m[8] = float(xz - wy);
    m[9] = float(yz + wx);
    m[10] = float(1.0 - (xx + yy));
}

// Multiplies the view into the current matrix and does not replace it, so a plain view needs an
// identity to start from. The eye and the centre must differ, and up must not be parallel to the
// line of sight, since side and trueUp would then be zero.
void NTransform::lookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX,
                        float upY, float upZ)
{
    NVector up(upX, upY, upZ, 1.0f);
    up.normalize();
    NVector forward(centerX - eyeX, centerY - eyeY, centerZ - eyeZ, 1.0f);
    forward.normalize();
    NVector side = forward.cross(up);
    // Recomputed so that up is at right angles to the line of sight. The three vectors are stored
    // as rows, which turns world directions into camera ones, and forward is negated so that the
    // view looks along -z.
    NVector trueUp = side.cross(forward);
    *this *= makeWithFloats(side.x, trueUp.x, -forward.x, 0, side.y, trueUp.y, -forward.y, 0, side.z, trueUp.z,
                            -forward.z, 0, 0, 0, 0, 1);
    translate(-eyeX, -eyeY, -eyeZ);
}

// Exact comparison without tolerance: results that differ by rounding are unequal, 0 and -0 are
// equal, and a matrix containing a NaN is not even equal to itself.
bool NTransform::operator==(const NTransform& other) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != other.m[i])
            return false;
    return true;
}

// The 2x2 minors of the upper two and lower two rows of the matrix read
// row by row (the inverse of the transpose is the transpose of the inverse,
// so the same formulas serve the column-major storage).
namespace {
// The s members come from the first eight elements and the c members from the last eight. The
// numbering matters: s0 pairs with c5, s1 with c4 and so on, because each pair uses complementary
// positions.
struct Minors {
    float s0, s1, s2, s3, s4, s5;
    float c0, c1, c2, c3, c4, c5;

    explicit Minors(const float* a)
    {
        s0 = a[0] * a[5] - a[4] * a[1];
        s1 = a[0] * a[6] - a[4] * a[2];
        s2 = a[0] * a[7] - a[4] * a[3];
        s3 = a[1] * a[6] - a[5] * a[2];
        s4 = a[1] * a[7] - a[5] * a[3];
        s5 = a[2] * a[7] - a[6] * a[3];
        c5 = a[10] * a[15] - a[14] * a[11];
        c4 = a[9] * a[15] - a[13] * a[11];
        c3 = a[9] * a[14] - a[13] * a[10];
        c2 = a[8] * a[15] - a[12] * a[11];
        c1 = a[8] * a[14] - a[12] * a[10];
        c0 = a[8] * a[13] - a[12] * a[9];
    }
    // Expands the determinant over pairs of complementary minors with fixed signs. For a diagonal
    // of 2, 3, 4, 1 only s0 = 6 and c5 = 4 are nonzero, giving 24.
    float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};
} // namespace

float NTransform::determinant() const { return Minors(m).determinant(); }

// Divides the adjugate by the determinant, reusing the minors so that each element needs three
// products. For a diagonal of 2, 3, 4, 1 the first element is 3 * 4 / 24 = 0.5. The assertion
// catches only a determinant of exactly zero; a tiny one passes and yields very large elements.
NTransform NTransform::inverse() const
{
    const float* a = m;
    Minors k(a);
    float det = k.determinant();
    NAssert(det != 0.0f, "Invertring singular matrix");
    NTransform r(Uninitialized{});
    r.m[0] = (a[5] * k.c5 - a[6] * k.c4 + a[7] * k.c3) / det;
    r.m[1] = (-a[1] * k.c5 + a[2] * k.c4 - a[3] * k.c3) / det;
    r.m[2] = (a[13] * k.s5 - a[14] * k.s4 + a[15] * k.s3) / det;
    r.m[3] = (-a[9] * k.s5 + a[10] * k.s4 - a[11] * k.s3) / det;
    r.m[4] = (-a[4] * k.c5 + a[6] * k.c2 - a[7] * k.c1) / det;
    r.m[5] = (a[0] * k.c5 - a[2] * k.c2 + a[3] * k.c1) / det;
    r.m[6] = (-a[12] * k.s5 + a[14] * k.s2 - a[15] * k.s1) / det;
    r.m[7] = (a[8] * k.s5 - a[10] * k.s2 + a[11] * k.s1) / det;
    r.m[8] = (a[4] * k.c4 - a[5] * k.c2 + a[7] * k.c0) / det;
    r.m[9] = (-a[0] * k.c4 + a[1] * k.c2 - a[3] * k.c0) / det;
    r.m[10] = (a[12] * k.s4 - a[13] * k.s2 + a[15] * k.s0) / det;
    r.m[11] = (-a[8] * k.s4 + a[9] * k.s2 - a[11] * k.s0) / det;
    r.m[12] = (-a[4] * k.c3 + a[5] * k.c1 - a[6] * k.c0) / det;
    r.m[13] = (a[0] * k.c3 - a[1] * k.c1 + a[2] * k.c0) / det;
    r.m[14] = (-a[12] * k.s3 + a[13] * k.s1 - a[14] * k.s0) / det;
    r.m[15] = (a[8] * k.s3 - a[9] * k.s1 + a[10] * k.s0) / det;
    return r;
}

NTransform NTransform::transpose() const
{
    return makeWithFloats(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11],
                          m[15]);
}

// Computes the inverse transpose of the 3x3 block, as cofactors over its determinant. The nine
// results are packed without gaps into m[0] to m[8], three to a column, unlike the four-element
// columns used elsewhere. A singular block gives zeros there and 1 in m[15].
NTransform NTransform::normalMatrix() const
{
    float a = m[0], b = m[1], c = m[2];
    float d = m[4], e = m[5], f = m[6];
    float g = m[8], h = m[9], i = m[10];
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0f)
        return makeWithFloats(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    return makeWithFloats((e * i - f * h) / det, (f * g - d * i) / det, (d * h - e * g) / det, (c * h - b * i) / det,
                          (a * i - c * g) / det, (b * g - a * h) / det, (b * f - c * e) / det, (c * d - a * f) / det,
                          (a * e - b * d) / det, 0, 0, 0, 0, 0, 0, 1);
}

// Scales each column to length 1 separately, counting its fourth element: (0, 3, 0, 4) is divided
// by 5. No column may be all zeros, and the columns are not made perpendicular.
void NTransform::normalize()
{
    for (int c = 0; c < 4; ++c) {
        float* column = m + 4 * c;
        float length =
            std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2] + column[3] * column[3]);
        for (int r = 0; r < 4; ++r)
            column[r] /= length;
    }
}

// Scales the first three rows, translation included, as if the scale were applied after the
// transform: a translation of 10 with s = 2 becomes 20. The fourth row stays as it is.
void NTransform::scaleToContent(float s)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] *= s;
}

// The length of the first column, so the sign of a mirroring scale is lost: makeScale(-2, 1, 1)
// gives 2.
float NTransform::extractScaleX() const { return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]); }

float NTransform::extractScaleY() const { return std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]); }

float NTransform::extractScaleZ() const { return std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]); }

void NTransform::extractEulerXYZ(float& x, float& y, float& z) const
{
    double m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9], m10 = m[10], m0 = m[0];
    // Away from ±1, cos(ay) is not zero and both atan2 calls have usable arguments. At the limits
    // x and z turn about the same axis, so only their sum or difference can be recovered; z is set
    // to 0 and x takes it all. Angles of 0.3 and 0.2 come back as x = 0.5 at the upper limit and
    // 0.1 at the lower. The limits also keep rounding beyond 1 away from asin.
    if (m[8] < 1.0f && m[8] > -1.0f) {
        x = static_cast<float>(std::atan2(-m9, m10));
        y = static_cast<float>(std::asin(m8));
        z = static_cast<float>(std::atan2(-m4, m0));
    } else if (m[8] >= 1.0f) {
        x = static_cast<float>(std::atan2(m1, m5));
        y = 1.5707964f;
        z = 0.0f;
    } else {
        x = static_cast<float>(-std::atan2(m1, m5));
        y = -1.5707964f;
        z = 0.0f;
    }
}

// Expects a pure rotation in the 3x3 block. Each branch returns the unit quaternion times four
// times one of its components, so the result is not normalised: the identity gives (0, 0, 0, 4),
// which fromQuaternion accepts. The branches choose a component that is not small, since scaling
// by one near zero would lose precision.
NQuaternion NTransform::toQuaternion() const
{
    float trace = m[0] + m[5] + m[10];
    if (trace > 0.0f)
        return NQuaternion(m[9] - m[6], m[2] - m[8], m[4] - m[1], trace + 1.0f);
    if (m[0] > m[5] && m[0] > m[10])
        return NQuaternion(1.0f + m[0] - m[5] - m[10], m[1] + m[4], m[2] + m[8], m[9] - m[6]);
    if (m[5] > m[10])
        return NQuaternion(m[1] + m[4], 1.0f + m[5] - m[0] - m[10], m[6] + m[9], m[2] - m[8]);
    return NQuaternion(m[2] + m[8], m[6] + m[9], 1.0f + m[10] - m[0] - m[5], m[4] - m[1]);
}

// Blends the elements linearly, one column at a time. The values between two rotations are
// generally not rotations: halfway from the identity to a half turn about z the first two columns
// are zero.
NTransform NTransform::transit(const NTransform& other, float t) const
{
    NTransform result(Uninitialized{});
    NFloat4 weight = NFloat4Splat(t), rest = NFloat4Splat(1.0f - t);
    for (int c = 0; c < 16; c += 4)
        NFloat4Store(result.m + c, weight * NFloat4Load(other.m + c) + rest * NFloat4Load(m + c));
    return result;
}

// Each element is eased separately, so a Bezier control value applies to all sixteen alike. With a
// ThreePhase curve whose first phase is not empty, t = 0 yields the other matrix.
NTransform NTransform::transit(const NTransform& other, float t, const NInterpolator& interpolator) const
{
    NTransform result(Uninitialized{});
    for (int i = 0; i < 16; ++i)
        result.m[i] = interpolator.interpolateFloat(m[i], other.m[i], t);
    return result;
}

// A string literal macro, so that pprint can join "%s" to it at compile time. Elements are printed
// in storage order, which makes each printed line a column.
#define N_MATRIX_FORMAT        \
    "{\n"                      \
    "    { %f, %f, %f, %f }\n" \
    "    { %f, %f, %f, %f }\n" \
    "    { %f, %f, %f, %f }\n" \
    "    { %f, %f, %f, %f }\n" \
    "}"

void NTransform::print() const
{
    NLogImpl(N_MATRIX_FORMAT, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
             m[14], m[15]);
}

void NTransform::pprint(const char* prefix) const
{
    NLogImpl("%s" N_MATRIX_FORMAT, prefix, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11],
             m[12], m[13], m[14], m[15]);
}
