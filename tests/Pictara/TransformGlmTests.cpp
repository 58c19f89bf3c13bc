// The matrix makers, the product and the inverse against GLM over random
// inputs. GLM builds the usual counter-clockwise rotations, which are the
// transposes of ours.
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "NTransform.h"
#include "PictaraTestTypes.h"

namespace {

class TransformAgainstGlm : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts from this seed
    // whatever ran before it. Within a test all helpers draw from this one generator, so an added
    // draw shifts all later values. The exact inputs may also differ between toolchains, because
    // the distribution's algorithm and the evaluation order of function arguments are not fixed by
    // the language.
    std::mt19937 m_random{20240611};

    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
    glm::vec3 direction()
    {
        glm::vec3 v;
        // Vectors shorter than 0.1 are drawn again, because normalising a nearly zero vector would
        // magnify rounding errors or divide by zero.
        do
            v = glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        while (glm::length(v) < 0.1f);
        return glm::normalize(v);
    }
    // Nothing keeps this matrix away from being singular, so it serves products, transforms and
    // determinants, while the tests that invert use randomInvertible.
    NTransform randomMatrix()
    {
        NTransform m;
        for (float& value : m.m)
            value = uniform(-2, 2);
        return m;
    }
    // A well-conditioned matrix: rotation, scale, translation and a little
    // projective part.
    NTransform randomInvertible()
    {
        glm::vec3 axis = direction();
        NTransform m = NTransform::makeTranslation(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5))
            * NTransform::makeRotation(uniform(-3, 3), axis.x, axis.y, axis.z)
            * NTransform::makeScale(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2));
        // With row r, column c at 4c + r, slots 3 and 7 are the bottom row's x and y entries. They
        // make w depend on the point, so the inverse is tested beyond affine matrices.
        m.m[3] = uniform(-0.2f, 0.2f);
        m.m[7] = uniform(-0.2f, 0.2f);
        return m;
    }
};

// Both libraries store a matrix column by column, so the 16 floats pass across in either direction
// without a transpose.
NTransform fromGlm(const glm::mat4& matrix) { return NTransform::makeWithMatrix(glm::value_ptr(matrix)); }
glm::mat4 toGlm(const NTransform& transform) { return glm::make_mat4(transform.m); }

} // namespace

TEST_F(TransformAgainstGlm, Projections)
{
    for (int i = 0; i < 500; ++i) {
        // The field of view is in radians and stays below π, where the tangent of its half would
        // blow up. The far plane lies at least 0.5 beyond a positive near plane, so no divisor in
        // the perspective or frustum matrix becomes zero.
        float fovy = uniform(0.1f, 3.0f), aspect = uniform(0.2f, 4.0f);
        float zNear = uniform(0.01f, 10.0f), zFar = zNear + uniform(0.5f, 1000.0f);
        EXPECT_TRUE(matrixNear(NTransform::makePerspective(fovy, aspect, zNear, zFar),
                               fromGlm(glm::perspective(fovy, aspect, zNear, zFar)), 1e-5f));

        float left = uniform(-10, 10), right = left + uniform(0.1f, 20);
        float bottom = uniform(-10, 10), top = bottom + uniform(0.1f, 20);
        EXPECT_TRUE(matrixNear(NTransform::makeFrustum(left, right, bottom, top, zNear, zFar),
                               fromGlm(glm::frustum(left, right, bottom, top, zNear, zFar)), 1e-5f));
        // An orthographic projection does not divide by depth, so its near plane may be zero or
        // negative; only the distance between the planes must not vanish.
        float oNear = uniform(-10, 10), oFar = oNear + uniform(0.1f, 100);
        EXPECT_TRUE(matrixNear(NTransform::makeOrtho(left, right, bottom, top, oNear, oFar),
                               fromGlm(glm::ortho(left, right, bottom, top, oNear, oFar)), 1e-5f));
    }
}

TEST_F(TransformAgainstGlm, ProductTransformAndProject)
{
    for (int i = 0; i < 500; ++i) {
        NTransform a = randomMatrix(), b = randomMatrix();
        glm::mat4 product = toGlm(a) * toGlm(b);
        EXPECT_TRUE(matrixNear(a * b, fromGlm(product), 1e-5f));
        NTransform inPlace = a;
        inPlace *= b;
        // The comparison is exact: the in-place product has to yield the same floats as the
        // operator, not merely close ones.
        EXPECT_EQ(inPlace, a * b);

        NVector v(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
        // The expected vector is worked out first, because transform overwrites v with its result.
        glm::vec4 expected = toGlm(a) * glm::vec4(v.x, v.y, v.z, v.w);
        a.transform(v);
        EXPECT_TRUE(vectorNear(v, NVector(expected.x, expected.y, expected.z, expected.w), 1e-5f));
    }

    // project equals GLM's project with an identity model matrix and a
    // viewport at the origin; unproject through the inverse, divided by w,
    // equals GLM's unProject.
    for (int i = 0; i < 500; ++i) {
        // The object lies within 2 of the origin and is moved 5 to 20 units along −z, so it ends
        // up 3 to 22 units in front of the eye, between the planes at 0.5 and 50. That keeps w
        // positive and clear of zero for the division.
        NTransform mvp = NTransform::makePerspective(uniform(0.5f, 2.0f), uniform(0.5f, 2.0f), 0.5f, 50.0f)
            * NTransform::makeTranslation(uniform(-1, 1), uniform(-1, 1), -uniform(5, 20));
        const NSize size{uniform(100, 2000), uniform(100, 2000)};
        const glm::vec4 viewport(0, 0, float(size.width), float(size.height));
        glm::vec3 object(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2));
        glm::vec3 window = glm::project(object, glm::mat4(1.0f), toGlm(mvp), viewport);
        NVector v(object.x, object.y, object.z, 1);
        mvp.project(v, size);
        EXPECT_TRUE(nearlyEqual(v.x, window.x, 1e-5f)) << i;
        EXPECT_TRUE(nearlyEqual(v.y, window.y, 1e-5f)) << i;
        EXPECT_TRUE(nearlyEqual(v.z, window.z, 1e-5f)) << i;

        glm::vec3 back = glm::unProject(window, glm::mat4(1.0f), toGlm(mvp), viewport);
        // The window point goes in with w = 1, and unproject leaves its result undivided, so u.w
        // has to be divided out before comparing with GLM, which divides by itself.
        NVector u(window.x, window.y, window.z, 1);
        mvp.inverse().unproject(u, size);
        EXPECT_TRUE(nearlyEqual(u.x / u.w, back.x, 1e-4f)) << i;
        EXPECT_TRUE(nearlyEqual(u.y / u.w, back.y, 1e-4f)) << i;
        EXPECT_TRUE(nearlyEqual(u.z / u.w, back.z, 1e-4f)) << i;
    }
}

TEST_F(TransformAgainstGlm, RotationsAreTheTransposesOfGlms)
{
    const glm::mat4 identity(1.0f);
    for (int i = 0; i < 500; ++i) {
        // The range reaches just past a full turn, 2π ≈ 6.283, in both directions.
        float angle = uniform(-6.3f, 6.3f);
        EXPECT_TRUE(matrixNear(NTransform::makeRotationX(angle).transpose(),
                               fromGlm(glm::rotate(identity, angle, glm::vec3(1, 0, 0)))));
        EXPECT_TRUE(matrixNear(NTransform::makeRotationY(angle).transpose(),
                               fromGlm(glm::rotate(identity, angle, glm::vec3(0, 1, 0)))));
        EXPECT_TRUE(matrixNear(NTransform::makeRotationZ(angle).transpose(),
                               fromGlm(glm::rotate(identity, angle, glm::vec3(0, 0, 1)))));
        glm::vec3 axis = direction();
        EXPECT_TRUE(matrixNear(NTransform::makeRotation(angle, axis.x, axis.y, axis.z).transpose(),
                               fromGlm(glm::rotate(identity, angle, axis))));

        // Scaling the unit quaternion by 0.5 to 3 checks that makeWithQuaternion normalises its
        // input. The components are passed on by name because NQuaternion takes x, y, z, w, while
        // GLM's constructor usually takes w first.
        glm::quat q = glm::angleAxis(angle, axis) * uniform(0.5f, 3.0f);
        EXPECT_TRUE(matrixNear(NTransform::makeWithQuaternion(NQuaternion(q.x, q.y, q.z, q.w)).transpose(),
                               fromGlm(glm::mat4_cast(glm::normalize(q)))));
    }
}

// A quaternion of any finite non-zero length gives the rotation of its
// direction: GLM normalising the same components in double precision is the
// reference, over lengths from the subnormal floats to the largest.
TEST_F(TransformAgainstGlm, QuaternionsOfExtremeLengthGiveTheirRotation)
{
    // Squared lengths do not fit a float at either end: 1e-30 squared underflows to zero, and 1e20
    // squared is 1e40, above the largest float of about 3.4e38. A plain sum of squares in single
    // precision would therefore fail for many of these rows.
    const float lengths[] = {1e-44f, 1e-38f, 1e-30f, 1e-21f, 1e-20f, 1e-19f, 1e-10f,
                             1.0f,   1e10f,  1e19f,  1e20f,  1e30f,  1e37f,  3e38f};
    for (float length : lengths) {
        for (int i = 0; i < 50; ++i) {
            glm::quat unit = glm::angleAxis(uniform(-6.3f, 6.3f), direction());
            NQuaternion q(unit.x * length, unit.y * length, unit.z * length, unit.w * length);
            glm::dquat reference;
            // The reference takes q's components, already rounded, and not those of unit. At
            // length 1e-44 a float can only hold multiples of about 1.4e-45, so the stored
            // direction differs visibly from the original one. In double precision the squares,
            // roughly 1e-88 to 1e77, stay in range.
            reference.x = q.x, reference.y = q.y, reference.z = q.z, reference.w = q.w;
            glm::mat4 expected(glm::mat4_cast(glm::normalize(reference)));
            EXPECT_TRUE(matrixNear(NTransform::makeWithQuaternion(q).transpose(), fromGlm(expected)))
                << "length " << length << ", round " << i;
        }
    }

    // Equal x and w: a quarter turn about x, whatever the length.
    for (float length : lengths) {
        // Normalised, (l, 0, 0, l) is (0.7071, 0, 0, 0.7071), the sine and cosine of 45°, half the
        // angle of the turn. At 3e38 even the true length, about 4.2e38, is too large for a float.
        NTransform m = NTransform::makeWithQuaternion(NQuaternion(length, 0, 0, length));
        EXPECT_TRUE(matrixNear(m, NTransform::makeRotationX(1.5707963f))) << "length " << length;
    }
}

TEST_F(TransformAgainstGlm, LookAt)
{
    // With up at right angles to the view direction the side axis is a unit
    // vector and the matrix is GLM's; it is multiplied on the right.
    for (int i = 0; i < 500; ++i) {
        glm::vec3 eye(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
        glm::vec3 forward = direction();
        glm::vec3 center = eye + forward * uniform(0.5f, 20);
        // The cross product with forward makes up perpendicular to the view direction. When the
        // two directions are nearly parallel it is almost zero and carries little but rounding
        // error, so such rounds are skipped.
        glm::vec3 up = glm::cross(forward, direction()) * uniform(0.5f, 3);
        if (glm::length(up) < 0.05f)
            continue;
        // Starting from a matrix other than the identity shows the order of the product: base ·
        // lookAt and lookAt · base would otherwise look the same.
        NTransform base = randomInvertible();
        NTransform view = base;
        view.lookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, up.x, up.y, up.z);
        EXPECT_TRUE(matrixNear(view, fromGlm(toGlm(base) * glm::lookAt(eye, center, up)), 1e-4f)) << i;
    }
}

TEST_F(TransformAgainstGlm, InverseDeterminantAndNormalMatrix)
{
    for (int i = 0; i < 500; ++i) {
        NTransform m = randomInvertible();
        EXPECT_TRUE(nearlyEqual(m.determinant(), glm::determinant(toGlm(m)), 1e-4f));
        EXPECT_TRUE(matrixNear(m.inverse(), fromGlm(glm::inverse(toGlm(m))), 1e-4f)) << i;

        // The determinant is defined for any matrix, so the unrestricted ones are used too; they
        // are not inverted, since inverse asserts on a singular matrix.
        NTransform random = randomMatrix();
        EXPECT_TRUE(nearlyEqual(random.determinant(), glm::determinant(toGlm(random)), 1e-4f));

        glm::mat3 normal = glm::inverseTranspose(glm::mat3(toGlm(m)));
        NTransform packed = m.normalMatrix();
        // The nine values of the 3x3 matrix are packed into slots 0 to 8, column after column
        // without gaps. The rest is fixed and compared exactly: zeros in slots 9 to 14 and a one
        // in slot 15.
        for (int k = 0; k < 9; ++k)
            EXPECT_TRUE(nearlyEqual(packed.m[k], glm::value_ptr(normal)[k], 1e-4f)) << i << " m" << k;
        for (int k = 9; k < 15; ++k)
            EXPECT_EQ(packed.m[k], 0.0f);
        EXPECT_EQ(packed.m[15], 1.0f);
    }
}
