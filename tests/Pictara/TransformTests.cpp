/*
 * Pins down the conventions of NTransform with small cases worked out by hand: storage order,
 * direction of rotation, order of multiplication, depth range and what happens at singular or
 * degenerate input. Most tests build a matrix with a static maker, then either compare its 16
 * floats or send a vector through it and check where it lands. Comparisons are exact where the
 * arithmetic allows it and use a tolerance elsewhere. Tables of cases carry a name that is printed
 * when a row fails. The tests of assertions and printing read the debug output instead, which has
 * to be redirected before the call under test runs.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <regex>

#include "NTransform.h"
#include "PictaraTestTypes.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::kPi;

// transform works in place, so the vector is taken by value: the copy is changed and returned, and
// the const rows of a table can be passed in.
static NVector applied(const NTransform& m, NVector v)
{
    m.transform(v);
    return v;
}

TEST(Transform, DefaultIsIdentityAndFloatsAreStoredInOrder)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrixNear(NTransform(), identity, 0));
    EXPECT_EQ(NTransform::makeIdentity(), NTransform());

    // Sixteen different values make any swapped or misplaced element visible.
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<float>(i + 1);
    NTransform m = NTransform::makeWithFloats(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(matrixNear(m, values, 0));
    EXPECT_EQ(NTransform::makeWithMatrix(values), m);
    NTransform loaded;
    loaded.loadMatrix(values);
    EXPECT_EQ(loaded, m);
    loaded.loadIdentity();
    EXPECT_EQ(loaded, NTransform());
    EXPECT_EQ(m.copy(), m);

    // Row r, column c at 4c + r: the transpose swaps m1 and m4.
    NTransform t = m.transpose();
    EXPECT_EQ(t.m[1], 5.0f);
    EXPECT_EQ(t.m[4], 2.0f);
    // Slot 12 is row 0, column 3, so after the transpose it holds the old slot 3, row 3, column 0,
    // whose value is 4.
    EXPECT_EQ(t.m[12], 4.0f);
    EXPECT_EQ(t.transpose(), m);
}

TEST(Transform, RotationsTurnClockwiseAboutTheirAxis)
{
    // A quarter turn about z takes +x to −y, while makeRotationXYZ with the same angle takes it to
    // +y. In a product the right factor acts first: T·S turns x = 1 into 1 · 2 + 1 = 3, and S·T
    // into (1 + 1) · 2 = 4. ScaleTranslate behaves like T·S, so its translation is not scaled: 1 ·
    // 2 + 1 = 3. A vector with w = 0 is a direction, which the translation column cannot move.
    const struct {
        const char* name;
        NTransform matrix;
        NVector in, out;
    } cases[] = {
        {"Z(pi/2)", NTransform::makeRotationZ(kPi / 2), NVector(1, 0, 0, 1), NVector(0, -1, 0, 1)},
        {"X(pi/2)", NTransform::makeRotationX(kPi / 2), NVector(0, 1, 0, 1), NVector(0, 0, -1, 1)},
        {"Y(pi/2)", NTransform::makeRotationY(kPi / 2), NVector(1, 0, 0, 1), NVector(0, 0, 1, 1)},
        {"XYZ(0,0,pi/2)", NTransform::makeRotationXYZ(0, 0, kPi / 2), NVector(1, 0, 0, 1), NVector(0, 1, 0, 1)},
        {"T(1,2,3)·S(2)", NTransform::makeTranslation(1, 2, 3) * NTransform::makeScale(2, 2, 2), NVector(1, 1, 1, 1),
         NVector(3, 4, 5, 1)},
        {"S(2)·T(1,2,3)", NTransform::makeScale(2, 2, 2) * NTransform::makeTranslation(1, 2, 3), NVector(1, 1, 1, 1),
         NVector(4, 6, 8, 1)},
        {"ScaleTranslate", NTransform::makeScaleTranslate(2, 3, 4, 1, 2, 3), NVector(1, 1, 1, 1), NVector(3, 5, 7, 1)},
        {"direction ignores translation", NTransform::makeTranslation(5, 5, 5), NVector(1, 2, 3, 0),
         NVector(1, 2, 3, 0)},
    };
    for (const auto& row : cases)
        EXPECT_TRUE(vectorNear(applied(row.matrix, row.in), row.out)) << row.name;
}

TEST(Transform, RotationMakersAgree)
{
    const float a = 0.7f;
    EXPECT_TRUE(matrixNear(NTransform::makeRotation(a, 1, 0, 0), NTransform::makeRotationX(a)));
    EXPECT_TRUE(matrixNear(NTransform::makeRotation(a, 0, 1, 0), NTransform::makeRotationY(a)));
    EXPECT_TRUE(matrixNear(NTransform::makeRotation(a, 0, 0, 1), NTransform::makeRotationZ(a)));

    // XYZ turns the other way: X(−ax)·Y(−ay)·Z(−az).
    const float ax = 0.3f, ay = -1.1f, az = 2.0f;
    EXPECT_TRUE(
        matrixNear(NTransform::makeRotationXYZ(ax, ay, az),
                   NTransform::makeRotationX(-ax) * NTransform::makeRotationY(-ay) * NTransform::makeRotationZ(-az)));
    // With a single angle, turning the other way is the inverse rotation, and the inverse of a
    // rotation is its transpose.
    EXPECT_TRUE(matrixNear(NTransform::makeRotationXYZ(a, 0, 0), NTransform::makeRotationX(a).transpose()));

    // The axis is used as passed: a longer axis is not a plain rotation.
    NTransform scaledAxis = NTransform::makeRotation(kPi, 0, 0, 2);
    // Slot 10 is cos a + (1 − cos a) · z². With a = π and z = 2 that is −1 + 2 · 4 = 7, where a
    // normalised axis would give 1.
    EXPECT_NEAR(scaledAxis.m[10], 4.0f * 2.0f - 1.0f, 1e-5f);
}

TEST(Transform, InPlaceBuildersMultiplyOnTheRight)
{
    // The base mixes rotation and translation so that it does not commute with the matrices below;
    // multiplying on the wrong side would change the result.
    const NTransform base = NTransform::makeRotationXYZ(0.4f, 0.2f, -0.9f) * NTransform::makeTranslation(1, -2, 3);
    // The lambdas capture nothing, which is why they convert to plain function pointers. The
    // rotate row uses the unit axis (0, 0.6, 0.8), as the axis is not normalised.
    const struct {
        const char* name;
        void (*apply)(NTransform&);
        NTransform right;
    } cases[] = {
        {"translate", [](NTransform& m) { m.translate(1, 2, 3); }, NTransform::makeTranslation(1, 2, 3)},
        {"scale", [](NTransform& m) { m.scale(2, 3, 4); }, NTransform::makeScale(2, 3, 4)},
        {"rotate", [](NTransform& m) { m.rotate(0.5f, 0, 0.6f, 0.8f); }, NTransform::makeRotation(0.5f, 0, 0.6f, 0.8f)},
        {"rotateX", [](NTransform& m) { m.rotateX(0.5f); }, NTransform::makeRotationX(0.5f)},
        {"rotateY", [](NTransform& m) { m.rotateY(0.5f); }, NTransform::makeRotationY(0.5f)},
        {"rotateZ", [](NTransform& m) { m.rotateZ(0.5f); }, NTransform::makeRotationZ(0.5f)},
    };
    for (const auto& row : cases) {
        NTransform m = base;
        row.apply(m);
        // The match is exact, so an in-place builder has to give the same floats as the full
        // product, with no tolerance for a shortcut that rounds differently.
        EXPECT_EQ(m, base * row.right) << row.name;
    }

    // scaleToContent is the scale on the left.
    NTransform m = base;
    // On the left, the scale acts after the base and so also multiplies its translation, which
    // scale() on the right leaves alone.
    m.scaleToContent(3);
    EXPECT_TRUE(matrixNear(m, NTransform::makeScale(3, 3, 3) * base));
}

TEST(Transform, Projections)
{
    NTransform p = NTransform::makePerspective(kPi / 2, 2, 1, 3);
    // The half angle is 45°, whose cotangent is 1, so the y scale is 1 and the x scale 1/2 for an
    // aspect of 2. With near 1 and far 3, slot 10 is −(3 + 1)/(3 − 1) = −2 and slot 14 is −2 · 3 ·
    // 1/(3 − 1) = −3. Slot 11 is −1, which puts −z into w.
    const float perspective[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    EXPECT_TRUE(matrixNear(p, perspective, 1e-6f));

    NVector v(0, 0, 0, 1);
    NTransform().project(v, NSize{800, 600});
    // The origin is the middle of the −1 to 1 range on each axis, so it lands at half of 800, half
    // of 600 and depth 0.5.
    EXPECT_EQ(v, NVector(400, 300, 0.5f, 1));

    // The near plane maps to depth 0 and the far plane to 1, through w.
    NVector nearPoint(0, 0, -1, 1), farPoint(0, 0, -3, 1);
    // At z = −1 the matrix gives z = 2 − 3 = −1 and w = 1, so the depth is (−1 + 1)/2 = 0. At z =
    // −3 it gives z = 6 − 3 = 3 and w = 3, so the depth is (1 + 1)/2 = 1.
    p.project(nearPoint, NSize{800, 600});
    p.project(farPoint, NSize{800, 600});
    EXPECT_NEAR(nearPoint.z, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z, 1.0f, 1e-6f);
    EXPECT_EQ(farPoint.w, 3.0f) << "w stays the transformed w";

    // y is not flipped: the top of the view volume is the top row of pixels.
    NVector top(0, 1, 0, 1);
    NTransform::makeOrtho(-1, 1, -1, 1, -1, 1).project(top, NSize{100, 50});
    EXPECT_FLOAT_EQ(top.y, 50.0f);

    // unproject through the inverse brings a projected point back once the
    // caller divides by w.
    NTransform view = p * NTransform::makeRotationXYZ(0.3f, 0.2f, 0.1f) * NTransform::makeTranslation(0.1f, -0.2f, -2);
    NVector point(0.25f, -0.4f, 0.1f, 1);
    NVector screen = point;
    view.project(screen, NSize{640, 480});
    // project leaves the transformed w in the vector although x, y and z are already divided by
    // it. It must be set back to 1, or unproject would take it as part of the input.
    screen.w = 1;
    view.inverse().unproject(screen, NSize{640, 480});
    NVector back(screen.x / screen.w, screen.y / screen.w, screen.z / screen.w, 1);
    EXPECT_TRUE(vectorNear(back, point, 1e-4f));
}

TEST(Transform, InverseDeterminantAndNormalMatrix)
{
    EXPECT_TRUE(matrixNear(NTransform::makeTranslation(1, 2, 3).inverse(), NTransform::makeTranslation(-1, -2, -3)));
    EXPECT_FLOAT_EQ(NTransform::makeScale(2, 3, 4).determinant(), 24.0f);
    EXPECT_FLOAT_EQ(NTransform::makeScale(0, 1, 1).determinant(), 0.0f);

    // The inverse scales 1/2, 1/4 and 1/8 sit on the diagonal of the packed 3x3 block, in slots 0,
    // 4 and 8. They are powers of two and exact in a float, hence the tolerance of 0.
    const float packed[16] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrixNear(NTransform::makeScale(2, 4, 8).normalMatrix(), packed, 0));

    // A zero scale on y makes the 3x3 block singular. normalMatrix then returns zeros with a 1 in
    // slot 15, whereas inverse asserts on such a matrix.
    const float singular[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrixNear(NTransform::makeScaleTranslate(1, 0, 1, 5, 6, 7).normalMatrix(), singular, 0));

    // For a rotation the packed normal matrix is the rotation block itself.
    NTransform r = NTransform::makeRotationXYZ(0.3f, -0.5f, 1.2f);
    NTransform n = r.normalMatrix();
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(n.m[3 * c + row], r.m[4 * c + row], 1e-6f);
}

class TransformDeathTest : public ::testing::Test {
protected:
    // A death test runs its statement in a child process and matches what that writes to stderr,
    // so the assertion text has to be routed there first.
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

TEST_F(TransformDeathTest, InvertingASingularMatrixAsserts)
{
    // Scaling x by 0 makes the determinant 0, which is the case inverse refuses.
    EXPECT_DEATH(NTransform::makeScale(0, 1, 1).inverse(),
                 "ASSERTION FAILED at .*NTransform.cpp:[0-9]+:\nInvertring singular matrix");
}

TEST(Transform, QuaternionConversions)
{
    // fromQuaternion normalises through s = 2/n and touches only the 3x3 block.
    NTransform m = NTransform::makeWithFloats(9, 9, 9, 1, 9, 9, 9, 2, 9, 9, 9, 3, 4, 5, 6, 7);
    m.fromQuaternion(NQuaternion(0, 0, 0, 2));
    const float expected[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 4, 5, 6, 7};
    EXPECT_TRUE(matrixNear(m, expected, 0));

    NQuaternion identity = NTransform().toQuaternion();
    EXPECT_EQ(identity.x, 0.0f);
    EXPECT_EQ(identity.y, 0.0f);
    EXPECT_EQ(identity.z, 0.0f);
    // toQuaternion does not return a unit quaternion: the identity comes back with w = 4. The
    // round trips below still work because makeWithQuaternion normalises.
    EXPECT_EQ(identity.w, 4.0f);

    // Each branch of toQuaternion round-trips: a small turn (trace > 0) and
    // half turns about x, y and z.
    const NTransform rotations[] = {
        NTransform::makeRotationXYZ(0.3f, 0.2f, 0.1f),
        NTransform::makeRotation(3.0f, 1, 0, 0),
        NTransform::makeRotation(3.0f, 0, 1, 0),
        NTransform::makeRotation(3.0f, 0, 0, 1),
        NTransform::makeRotation(2.5f, 0.48f, 0.6f, 0.64f),
    };
    for (const NTransform& rotation : rotations) {
        NTransform back = NTransform::makeWithQuaternion(rotation.toQuaternion());
        EXPECT_TRUE(matrixNear(back, rotation, 1e-5f));
    }

    // A unit quaternion of angle a about an axis gives makeRotation(a, axis).
    const float a = 1.3f;
    NQuaternion q(std::sin(a / 2) * 0.6f, 0, std::sin(a / 2) * 0.8f, std::cos(a / 2));
    EXPECT_TRUE(matrixNear(NTransform::makeWithQuaternion(q), NTransform::makeRotation(a, 0.6f, 0, 0.8f)));
}

TEST(Transform, EulerAnglesComeBack)
{
    float x, y, z;
    NTransform::makeRotationXYZ(0.3f, 0.2f, 0.1f).extractEulerXYZ(x, y, z);
    EXPECT_NEAR(x, 0.3f, 1e-6f);
    EXPECT_NEAR(y, 0.2f, 1e-6f);
    EXPECT_NEAR(z, 0.1f, 1e-6f);

    // Several triples of angles can describe one rotation. These keep y within ±π/2 and x and z
    // within ±π, so the same triple can be expected back.
    NTransform::makeRotationXYZ(-1.2f, -0.7f, 2.5f).extractEulerXYZ(x, y, z);
    EXPECT_NEAR(x, -1.2f, 1e-5f);
    EXPECT_NEAR(y, -0.7f, 1e-5f);
    EXPECT_NEAR(z, 2.5f, 1e-5f);

    // Gimbal lock: m8 at ±1.
    NTransform locked;
    // The matrix is set by hand and is no rotation; it only feeds the slots that matter. At the
    // lock, x and z turn about the same axis, so z is set to 0 and x takes the whole angle, here
    // atan2(1, 1) = π/4.
    locked.m[8] = 1;
    locked.m[1] = 1;
    locked.m[5] = 1;
    locked.extractEulerXYZ(x, y, z);
    EXPECT_EQ(y, 1.5707964f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_FLOAT_EQ(x, kPi / 4);
    // A value beyond −1 counts as −1, where an arcsine of −2 would be NaN. At this end x comes
    // back with the opposite sign.
    locked.m[8] = -2;
    locked.extractEulerXYZ(x, y, z);
    EXPECT_EQ(y, -1.5707964f);
    EXPECT_FLOAT_EQ(x, -kPi / 4);
}

TEST(Transform, ColumnsExtractsAndEquality)
{
    // The scale is the rightmost factor, so it stretches the columns, and the rotation keeps their
    // lengths at 2, 3 and 4. The translation is the leftmost factor and reaches the last column
    // unchanged, which allows exact comparison.
    NTransform m =
        NTransform::makeTranslation(5, 6, 7) * NTransform::makeRotationZ(0.8f) * NTransform::makeScale(2, 3, 4);
    EXPECT_FLOAT_EQ(m.extractScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(m.extractScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(m.extractScaleZ(), 4.0f);
    EXPECT_EQ(m.extractTranslateX(), 5.0f);
    EXPECT_EQ(m.extractTranslateY(), 6.0f);
    EXPECT_EQ(m.extractTranslateZ(), 7.0f);

    // Each column is divided by its own length over all four elements: (3, 0, 4, 0) by 5 and (1,
    // 1, 1, 1) by 2. The w element counts like the others.
    NTransform columns = NTransform::makeWithFloats(3, 0, 4, 0, 0, 0, 0, 2, 1, 1, 1, 1, 0, 5, 0, 0);
    columns.normalize();
    const float unit[16] = {0.6f, 0, 0.8f, 0, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0, 1, 0, 0};
    EXPECT_TRUE(matrixNear(columns, unit));

    NTransform withNaN;
    // Equality follows float comparison, in which NaN differs from itself. A shortcut by address
    // or by raw bytes would call this matrix equal to itself.
    withNaN.m[7] = NAN;
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
}

TEST(Transform, TransitBlendsEveryElement)
{
    // A translation by zero is the identity, so the blend starts at scale 1 and offset 0. A
    // quarter of the way to scale 3 is 1 + 0.25 · 2 = 1.5, and the offsets 4, 8, −4 become 1, 2,
    // −1.
    NTransform from = NTransform::makeTranslation(0, 0, 0), to = NTransform::makeScaleTranslate(3, 3, 3, 4, 8, -4);
    NTransform quarter = from.transit(to, 0.25f);
    EXPECT_TRUE(matrixNear(quarter, NTransform::makeScaleTranslate(1.5f, 1.5f, 1.5f, 1, 2, -1)));
    // The power curve with exponent 2 maps 0.5 to 0.25, so the result is the same as the plain
    // blend at a quarter.
    NTransform eased = from.transit(to, 0.5f, NInterpolator(NInterpolatorKindPower, 2.0f));
    EXPECT_TRUE(matrixNear(eased, NTransform::makeScaleTranslate(1.5f, 1.5f, 1.5f, 1, 2, -1)));
}

TEST(Transform, LookAtPlacesTheEyeAtTheOrigin)
{
    NTransform view;
    // The eye is at z = 5 and looks at the origin along −z, so the view is a shift by −5: the
    // target lands 5 in front of the eye at z = −5, and a point level with the eye gets z = 0.
    view.lookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    EXPECT_TRUE(vectorNear(applied(view, NVector(0, 0, 0, 1)), NVector(0, 0, -5, 1)));
    EXPECT_TRUE(vectorNear(applied(view, NVector(1, 2, 5, 1)), NVector(1, 2, 0, 1)));

    // The side axis is not normalised: with up at 30 degrees from the view
    // direction it has the length sin 30°.
    NTransform tilted;
    tilted.lookAt(0, 0, 0, 0, 0, -1, 0, std::sin(kPi / 6), -std::cos(kPi / 6));
    // The side axis is the first row of the matrix, slots 0, 4 and 8, so its length is taken
    // across the columns.
    EXPECT_NEAR(std::hypot(tilted.m[0], tilted.m[4], tilted.m[8]), 0.5f, 1e-6f);
}

TEST(Transform, PrintWritesOneEntryOfSixLines)
{
    std::string out = captureDebugOutput([] { NTransform().print(); });
    // The time at the start varies from run to run, hence a pattern. regex_match has to cover the
    // whole output, so a second entry or any extra text would fail.
    EXPECT_TRUE(std::regex_match(out,
                                 std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} \\{\n"
                                            "    \\{ 1\\.000000, 0\\.000000, 0\\.000000, 0\\.000000 \\}\n"
                                            "    \\{ 0\\.000000, 1\\.000000, 0\\.000000, 0\\.000000 \\}\n"
                                            "    \\{ 0\\.000000, 0\\.000000, 1\\.000000, 0\\.000000 \\}\n"
                                            "    \\{ 0\\.000000, 0\\.000000, 0\\.000000, 1\\.000000 \\}\n"
                                            "\\}\n")))
        << out;

    // Each printed row is one column: the translation is the last row.
    out = captureDebugOutput([] { NTransform::makeTranslation(7, 8, 9).pprint("model "); });
    // The caller's text is placed between the time and the opening brace. Searching for fragments
    // avoids having to match the time again.
    EXPECT_NE(out.find(" model {\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    { 7.000000, 8.000000, 9.000000, 1.000000 }\n}\n"), std::string::npos) << out;
}
