/*
 * Checks the plain value types: bounding boxes, model settings, context parameters and the boxed
 * values. Box tests build their inputs with typesBox, run one operation and compare all six fields
 * through expectBox, so a change to one axis cannot slip by. The settings test compares raw memory
 * instead of fields, which pins the layout as well as the defaults. The tests share no state and
 * may run in any order.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "NGLTypes.h"
#include "NGLValueBoxes.h"

namespace {

NGLBoundingBox typesBox(double x, double y, double z, double w, double h, double d)
{
    NGLBoundingBox b;
    b.make(x, y, z, w, h, d);
    return b;
}

void expectBox(const NGLBoundingBox& b, const NGLBoundingBox& e)
{
    EXPECT_DOUBLE_EQ(b.x, e.x);
    EXPECT_DOUBLE_EQ(b.y, e.y);
    EXPECT_DOUBLE_EQ(b.z, e.z);
    EXPECT_DOUBLE_EQ(b.width, e.width);
    EXPECT_DOUBLE_EQ(b.height, e.height);
    EXPECT_DOUBLE_EQ(b.depth, e.depth);
}

struct UnionCase {
    const char* name;
    NGLBoundingBox a;
    NGLBoundingBox b;
    NGLBoundingBox expected;
};

} // namespace

// A box whose six fields are all zero counts as undefined and adds nothing to a union. Otherwise
// each axis runs from the smaller start to the larger end: in the first case y covers 0..2 and
// -1..1, giving y -1 and height 3.
TEST(BoundingBox, UnionFollowsTheUndefinedRule)
{
    const UnionCase cases[] = {
        {"overlapping boxes", typesBox(0, 0, 0, 2, 2, 2), typesBox(1, -1, 1, 2, 2, 2), typesBox(0, -1, 0, 3, 3, 3)},
        {"undefined other changes nothing", typesBox(1, 2, 3, 4, 5, 6), typesBox(0, 0, 0, 0, 0, 0),
         typesBox(1, 2, 3, 4, 5, 6)},
        {"undefined self takes the other", typesBox(0, 0, 0, 0, 0, 0), typesBox(1, 2, 3, 4, 5, 6),
         typesBox(1, 2, 3, 4, 5, 6)},
        {"a point box at the origin never contributes", typesBox(5, 5, 5, 1, 1, 1), typesBox(0, 0, 0, 0, 0, 0),
         typesBox(5, 5, 5, 1, 1, 1)},
        {"a point box elsewhere does", typesBox(5, 5, 5, 1, 1, 1), typesBox(1, 1, 1, 0, 0, 0),
         typesBox(1, 1, 1, 5, 5, 5)},
        {"a negative extent is not normalised", typesBox(0, 0, 0, -2, 1, 1), typesBox(0, 0, 0, 1, 1, 1),
         typesBox(0, 0, 0, 1, 1, 1)},
    };
    // In the negative case the first box ends at 0 + -2 = -2, so the larger end is 1 and the width
    // 1. Sorting its ends first would have given x -2 and width 3.
    for (const UnionCase& c : cases) {
        SCOPED_TRACE(c.name);
        NGLBoundingBox b = c.a;
        b.addBoundingBox(c.b);
        expectBox(b, c.expected);
    }
}

TEST(BoundingBox, CornersComeInTheFixedOrderAndBackAgain)
{
    NGLBoundingBox b = typesBox(1, 2, 3, 4, 5, 6);
    NVector corners[8];
    b.calculateCornerCoordinates(corners);
    // The z = 3 face comes first, walked around its edge, then the z = 9 face in the same order.
    // Far corners are origin plus extent, so x is 1 + 4 = 5.
    const float expected[8][3] = {{1, 2, 3}, {5, 2, 3}, {5, 7, 3}, {1, 7, 3},
                                  {1, 2, 9}, {5, 2, 9}, {5, 7, 9}, {1, 7, 9}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i].x, expected[i][0]) << i;
        EXPECT_EQ(corners[i].y, expected[i][1]) << i;
        EXPECT_EQ(corners[i].z, expected[i][2]) << i;
        EXPECT_EQ(corners[i].w, 1.0f) << i;
    }
    NGLBoundingBox back;
    back.setCornerCoordinates(corners);
    expectBox(back, b);
}

TEST(BoundingBox, TransformGivesTheAxisAlignedBoxAroundTheCorners)
{
    NGLBoundingBox b = typesBox(0, 0, 0, 2, 1, 1);
    b.applyTransform(NTransform::makeRotationZ(float(M_PI / 4)));
    double s = std::sqrt(0.5);
    // Turned by 45 degrees, a 2 by 1 rectangle spans 2 * cos + 1 * sin on both axes, which is 3 *
    // sqrt(0.5), about 2.12.
    EXPECT_NEAR(b.width, 3 * s, 1e-5) << "a rotated box grows";
    EXPECT_NEAR(b.height, 3 * s, 1e-5);
    EXPECT_NEAR(b.depth, 1, 1e-6);

    NGLBoundingBox negative = typesBox(2, 0, 0, -2, 1, 1);
    negative.applyTransform(NTransform::makeTranslation(1, 0, 0));
    // A transform does normalise: x 2 with width -2 covers 0..2, and moved by 1 it comes back as x
    // 1 with width 2.
    expectBox(negative, typesBox(1, 0, 0, 2, 1, 1));
}

TEST(ModelSettings, DefaultsAreModelKeyOneAndOneSequence)
{
    NGLModelSettings settings;
    unsigned char expected[64] = {};
    expected[0] = 1;
    expected[58] = 1;
    // The comparison covers 64 bytes, so moving a field or leaving a byte unset fails here even
    // when each field reads correctly.
    EXPECT_EQ(memcmp(&settings, expected, 64), 0);

    NGLModelSettings keyed(5);
    EXPECT_EQ(keyed.modelKey, 5);
    EXPECT_EQ(keyed.sequenceCount, 1);
    EXPECT_EQ(keyed.vertexComponents, 0u);
}

TEST(ContextParams, DefaultsLeaveMultisampleAndScalesAtOne)
{
    NGLContextParams params;
    EXPECT_EQ(params.api, NGLAPIOpenGL);
    EXPECT_EQ(params.multisample, 1);
    EXPECT_FALSE(params.depthBuffer);
    EXPECT_FALSE(params.offscreen);
    EXPECT_EQ(params.contentScale, 1.0f);
    NGLContextParams metal(NGLAPIMetal, 0, 0, 0, 4, true, false, false, false, 2.0f, 1.0f, 1.0f);
    EXPECT_EQ(metal.api, NGLAPIMetal);
    EXPECT_EQ(metal.multisample, 4);
    EXPECT_EQ(metal.contentScale, 2.0f);
}

TEST(ValueBoxes, KeepTheValueTheyWereMadeWith)
{
    NIntRect rect{{1, 2}, {3, 4}};
    NSmartPtr<NGLNIntRectValue> boxed = NGLNIntRectValue::intRectValue(rect);
    // Changing the source after boxing shows that the box holds its own copy.
    rect.size.width = 99;
    EXPECT_EQ(boxed->value().size.width, 3);
    NSmartPtr<NGLMarginValue> margin = NGLMarginValue::marginValue(NGLMargin{1, 2, 3, 4});
    EXPECT_EQ(margin->value().bottom, 3);
    EXPECT_EQ(NGLNIntSizeValue::intSizeValue(NIntSize{7, 8})->value().height, 8);
}
