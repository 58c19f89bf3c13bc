/*
 * Checks the arithmetic of NVector and NQuaternion against values worked out by hand, and against
 * GLM where many random inputs say more than single cases. Results that may round are compared
 * with a tolerance, exact ones directly. Printed text is caught by captureDebugOutput and matched
 * as a string. The random tests seed drand48 themselves, so their inputs are the same in every run
 * and in any order of tests.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <regex>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "NQuaternion.h"
#include "NTransform.h"
#include "NVector.h"
#include "PictaraTestTypes.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::kPi;

TEST(Vector, SumsAreWOnePointsWhileInPlaceAndScalingKeepW)
{
    // The two w values differ from each other and from 1, so each result shows where its w came
    // from: sums and differences give 1, scaling keeps the 7.
    const NVector a(1, 2, 3, 7), b(1, 1, 1, 5);
    EXPECT_EQ(a + b, NVector(2, 3, 4, 1));
    EXPECT_EQ(a - b, NVector(0, 1, 2, 1));
    EXPECT_EQ(a * 2.0f, NVector(2, 4, 6, 7));

    // The in-place operators keep the w of the left side, 7, whatever b brings. That is why taking
    // b away again gives back a exactly.
    NVector c = a;
    c += b;
    EXPECT_EQ(c, NVector(2, 3, 4, 7));
    c -= b;
    EXPECT_EQ(c, a);
    c *= 3.0f;
    EXPECT_EQ(c, NVector(3, 6, 9, 7));

    EXPECT_EQ(NVector::makeZero(), NVector(0, 0, 0, 1));
    EXPECT_EQ(NVector(), NVector::makeZero());
    EXPECT_EQ(NVector::make(1, 2, 3, 4), NVector(1, 2, 3, 4));
}

TEST(Vector, ProductsAndLengthsUseXYZOnly)
{
    // Swapping the operands turns the sign of z. The w of 9 in both operands must leave no trace
    // in the product.
    EXPECT_EQ(NVector(1, 0, 0, 9).cross(NVector(0, 1, 0, 9)), NVector(0, 0, 1, 1));
    EXPECT_EQ(NVector(0, 1, 0, 0).cross(NVector(1, 0, 0, 0)), NVector(0, 0, -1, 1));
    // 4 + 10 + 18 = 32; if w took part, another 100 × 100 would be added.
    EXPECT_FLOAT_EQ(NVector(1, 2, 3, 100).dot(NVector(4, 5, 6, 100)), 32.0f);
    EXPECT_FLOAT_EQ(NVector(3, 4, 0, 100).length(), 5.0f);
    // The square of the length: 9 + 16 = 25.
    EXPECT_FLOAT_EQ(NVector(3, 4, 0, 100).pseudoLength(), 25.0f);

    // The length is 5, so y and z become 3/5 and 4/5 while w stays 8.
    NVector v(0, 3, 4, 8);
    v.normalize();
    EXPECT_TRUE(vectorNear(v, NVector(0, 0.6f, 0.8f, 8)));

    EXPECT_FLOAT_EQ(NVector(2, 0, 0, 1).angleToVector(NVector(0, 5, 0, 1)), kPi / 2);
    // A cosine worked out from two rounded lengths of √2 can land just beyond -1, where acos gives
    // NaN; the angle must still be π.
    EXPECT_FLOAT_EQ(NVector(1, 1, 0, 1).angleToVector(NVector(-1, -1, 0, 1)), kPi);
}

TEST(Vector, NaNIsNeverEqual)
{
    // An object is compared with itself on purpose: a shortcut by address or by bytes would call
    // it equal.
    NVector v(NAN, 0, 0, 1);
    EXPECT_FALSE(v == v);
    EXPECT_TRUE(v != v);
    EXPECT_NE(NVector(0, 0, 0, 1), NVector(0, 0, 0, 2)) << "w takes part in equality";
}

TEST(Vector, TransitBlendsXYZAndGivesAPoint)
{
    // A quarter of the way gives 0 + 2.5, 10 + 2.5 and -4 + 2. The w values 5 and 9 are not
    // blended; the result has 1.
    NVector from(0, 10, -4, 5), to(10, 20, 4, 9);
    EXPECT_TRUE(vectorNear(from.transit(to, 0.25f), NVector(2.5f, 12.5f, -2, 1)));
    // Through an interpolator: the power curve p = 2 at t = 0.5 is a quarter of the way.
    NInterpolator power(NInterpolatorKindPower, 2.0f);
    EXPECT_TRUE(vectorNear(from.transit(to, 0.5f, power), NVector(2.5f, 12.5f, -2, 1)));
}

TEST(Vector, PrintWritesOneDebugLine)
{
    std::string out = captureDebugOutput([] {
        NVector(1, 2, 3, 4).print();
        NVector(-1, 0.5f, 0, 1).pprint("point ");
    });
    // The time changes from run to run, so only its shape is matched: 12 characters, spelled out
    // for the first line and counted for the second. regex_match has to use up the whole output,
    // so an extra line or a missing newline fails.
    EXPECT_TRUE(std::regex_match(out,
                                 std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
                                            "\\{ 1\\.000000, 2\\.000000, 3\\.000000, 4\\.000000 \\}\n"
                                            "[0-9:.]{12} point \\{ -1\\.000000, 0\\.500000, 0\\.000000, "
                                            "1\\.000000 \\}\n")))
        << out;
}

TEST(Quaternion, BasicsAreRawComponentArithmetic)
{
    NQuaternion q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(NQuaternion::makeUnit().w, 1.0f);

    NQuaternion raw(NVector(1, 2, 3, 99), 4);
    EXPECT_EQ(raw.x, 1.0f);
    EXPECT_EQ(raw.z, 3.0f);
    EXPECT_EQ(raw.w, 4.0f) << "the vector's w is not used";
    // norm is the sum of the squares, 1 + 4 + 9 + 16 = 30, and magnitude is its root.
    EXPECT_FLOAT_EQ(raw.norm(), 30.0f);
    EXPECT_FLOAT_EQ(raw.magnitude(), std::sqrt(30.0f));
    EXPECT_FLOAT_EQ(raw.inner(NQuaternion(1, 1, 1, 1)), 10.0f);

    NQuaternion c = raw.conjugate();
    EXPECT_EQ(c.x, -1.0f);
    EXPECT_EQ(c.w, 4.0f);

    // raw is not of unit length, so its conjugate alone would not do: raw times its conjugate has
    // w 30, and the inverse must divide by that.
    NQuaternion product = raw * raw.inverse();
    EXPECT_NEAR(product.x, 0.0f, 1e-6f);
    EXPECT_NEAR(product.y, 0.0f, 1e-6f);
    EXPECT_NEAR(product.z, 0.0f, 1e-6f);
    EXPECT_NEAR(product.w, 1.0f, 1e-6f);

    NQuaternion n = raw;
    n.normalize();
    EXPECT_FLOAT_EQ(n.norm(), 1.0f);

    NQuaternion half = NQuaternion(0, 0, 0, 1).lerp(NQuaternion(2, 0, 0, 3), 0.5f);
    EXPECT_FLOAT_EQ(half.x, 1.0f);
    EXPECT_FLOAT_EQ(half.w, 2.0f) << "lerp does not normalise";

    // Doubling and dividing by 4 halves raw to (0.5, 1, 1.5, 2). Adding and subtracting then
    // leaves x at 1.5 and w at 2.
    NQuaternion scaled = (raw * 2.0f) / 4.0f;
    EXPECT_FLOAT_EQ(scaled.y, 1.0f);
    scaled += NQuaternion(1, 1, 1, 1);
    scaled -= NQuaternion(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(scaled.x, 1.5f);
    EXPECT_FLOAT_EQ(scaled.w, 2.0f);
}

TEST(Quaternion, HamiltonProductMatchesGlm)
{
    // i·j = k and j·i = −k, then random pairs against GLM.
    NQuaternion k = NQuaternion(1, 0, 0, 0) * NQuaternion(0, 1, 0, 0);
    EXPECT_EQ(k.z, 1.0f);
    EXPECT_EQ((NQuaternion(0, 1, 0, 0) * NQuaternion(1, 0, 0, 0)).z, -1.0f);

    srand48(9);
    for (int i = 0; i < 200; ++i) {
        float p[8];
        for (float& value : p)
            value = static_cast<float>(drand48() * 4 - 2);
        NQuaternion a(p[0], p[1], p[2], p[3]), b(p[4], p[5], p[6], p[7]);
        // Goes through the in-place operator, which must multiply by b on the right, as a * b
        // does.
        NQuaternion ours = a;
        ours *= b;
        // The GLM constructor takes w first, NQuaternion takes it last, so p[3] and p[7] move to
        // the front.
        glm::quat theirs = glm::quat(p[3], p[0], p[1], p[2]) * glm::quat(p[7], p[4], p[5], p[6]);
        EXPECT_TRUE(nearlyEqual(ours.x, theirs.x, 1e-5f));
        EXPECT_TRUE(nearlyEqual(ours.y, theirs.y, 1e-5f));
        EXPECT_TRUE(nearlyEqual(ours.z, theirs.z, 1e-5f));
        EXPECT_TRUE(nearlyEqual(ours.w, theirs.w, 1e-5f));
    }
}

TEST(Quaternion, ProductComposesMatricesInTheTransformConvention)
{
    // The matrices of quaternions are the transposes of the usual rotations,
    // so the matrix of a·b is matrix(b)·matrix(a).
    NQuaternion a(0.3f, -0.2f, 0.5f, 0.8f), b(-0.6f, 0.1f, 0.2f, 0.7f);
    EXPECT_TRUE(matrixNear(NTransform::makeWithQuaternion(a * b),
                           NTransform::makeWithQuaternion(b) * NTransform::makeWithQuaternion(a)));
}

TEST(Quaternion, ShortestArc)
{
    // The expected values are raw, not normalised. They fit the cross product in x, y, z and the
    // dot product plus the product of the lengths in w: (2, 0, 0) to itself gives 4 + 4 = 8.
    // Opposite vectors would come out all zero that way, so a half turn about z is expected for
    // them.
    const struct {
        NVector from, to;
        NQuaternion expected;
    } cases[] = {
        {NVector(1, 0, 0, 1), NVector(-1, 0, 0, 1), NQuaternion(0, 0, 1, 0)},
        {NVector(1, 0, 0, 1), NVector(0, 1, 0, 1), NQuaternion(0, 0, 1, 1)},
        {NVector(2, 0, 0, 1), NVector(2, 0, 0, 1), NQuaternion(0, 0, 0, 8)},
        {NVector(0, 3, 0, 1), NVector(0, -0.5f, 0, 1), NQuaternion(0, 0, 1, 0)},
    };
    for (const auto& row : cases) {
        NQuaternion q = NQuaternion::shortestArc(row.from, row.to);
        EXPECT_FLOAT_EQ(q.x, row.expected.x);
        EXPECT_FLOAT_EQ(q.y, row.expected.y);
        EXPECT_FLOAT_EQ(q.z, row.expected.z);
        EXPECT_FLOAT_EQ(q.w, row.expected.w);
    }

    // Normalised, the arc between random directions is GLM's rotation.
    srand48(11);
    for (int i = 0; i < 200; ++i) {
        glm::vec3 a(drand48() * 2 - 1, drand48() * 2 - 1, drand48() * 2 - 1);
        glm::vec3 b(drand48() * 2 - 1, drand48() * 2 - 1, drand48() * 2 - 1);
        a = glm::normalize(a);
        b = glm::normalize(b);
        // Near-opposite directions are left out: w is close to zero there, so normalising
        // magnifies the rounding errors, and an exact half turn leaves the axis open to choice.
        if (glm::dot(a, b) < -0.99f)
            continue;
        NQuaternion q(NVector(a.x, a.y, a.z, 1), NVector(b.x, b.y, b.z, 1));
        q.normalize();
        glm::quat expected = glm::rotation(a, b);
        // q and -q are the same rotation, yet the components can be compared directly, because w
        // is positive on both sides away from the half turn.
        EXPECT_NEAR(q.x, expected.x, 1e-5f);
        EXPECT_NEAR(q.y, expected.y, 1e-5f);
        EXPECT_NEAR(q.z, expected.z, 1e-5f);
        EXPECT_NEAR(q.w, expected.w, 1e-5f);
    }
}

TEST(Quaternion, PrintUsesTheVectorFormat)
{
    std::string out = captureDebugOutput([] { NQuaternion(0, 0, 1, 0).pprint("q="); });
    // The time stamp comes first, so the text is searched for, beginning at the space that ends
    // the stamp.
    EXPECT_NE(out.find(" q={ 0.000000, 0.000000, 1.000000, 0.000000 }\n"), std::string::npos) << out;
}
