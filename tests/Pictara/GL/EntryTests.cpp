/*
 * Checks how entries turn elapsed time into values, first through the manager on a probe and then
 * on entries made by hand. In the timed tests addToTransaction queues a change, and frameAfter
 * advances the fake clock and runs a frame. The first frame sets the start time, so they open with
 * frameAfter(0.0). Later steps add up from there, and the stored value is read back from the
 * probe. The remaining tests call apply, interpolate and getElapsed directly, where return values
 * and object identity can be seen.
 */
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "GLTestSupport.h"
#include "NColor.h"
#include "NGLInterpolatableValues.h"
#include "NGLStateTransactionEntry.h"
#include "NGLValueBoxes.h"

using namespace gltest;

namespace {

// One animation entry applied frame by frame on a probe, by a fake clock.
class Entries : public ProbeTest {};

} // namespace

TEST_F(Entries, AnAnimationFromTheCurrentValueAtHalfwayFinishesHalfTheDurationLater)
{
    // The 0.5 set first is where the 0 to 1 curve is entered, so half of the 1 s duration counts
    // as spent. The steps of 0.25, 0.24 and 0.01 s then use up the other half.
    manager->setAtomicToObjectInRenderThread(probe, number(0.5f), kAlpha);
    manager->addToTransaction(probe, number(0.0f), number(1.0f), kAlpha, 1.0f, 0.0f, true, false);
    frameAfter(0.0);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 0.5f) << "the curve is entered where the value stands";
    frameAfter(0.25);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 0.75f);
    // At 0.49 s after the first frame the animation must still run; the next 0.01 s completes it.
    frameAfter(0.24);
    EXPECT_TRUE(probe->isAnimatingPropNonatomic(kAlpha));
    frameAfter(0.01);
    EXPECT_EQ(probe->storedFloat(kAlpha), 1.0f);
    EXPECT_FALSE(probe->isAnimatingPropNonatomic(kAlpha));
    // A finished entry must also leave the manager's working set, not just stop changing the
    // value.
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

TEST_F(Entries, ADelayOnlyEntryAppliesOneFrameAfterTheDelay)
{
    // With a duration of 0 and a delay of 0.5 there is nothing to interpolate, so the end value 3
    // appears in one step. The frames fall at 0, 0.25, 0.5 and 0.516 s, and the last one is the
    // first to set anything.
    manager->addToTransaction(probe, number(0.0f), number(3.0f), kAlpha, 0.0f, 0.5f, false, false);
    frameAfter(0.0);
    frameAfter(0.25);
    EXPECT_EQ(probe->stored(kAlpha), nullptr);
    frameAfter(0.25);
    EXPECT_EQ(probe->stored(kAlpha), nullptr) << "the frame at which the delay passes sets nothing";
    frameAfter(0.016);
    EXPECT_EQ(probe->storedFloat(kAlpha), 3.0f);
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

TEST_F(Entries, ADelayedAnimationRunsItsDurationFromTheFrameAfterTheDelay)
{
    // The delay passes at the 0.5 s frame, but the duration is counted from the following frame at
    // 0.6 s. Halfway is therefore at 1.1 s and the end at 1.6 s, not at 1.5 s.
    manager->addToTransaction(probe, number(0.0f), number(1.0f), kAlpha, 1.0f, 0.5f, false, false);
    frameAfter(0.0);
    frameAfter(0.5);
    EXPECT_EQ(probe->stored(kAlpha), nullptr);
    frameAfter(0.1);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 0.0f) << "the duration starts here";
    frameAfter(0.5);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 0.5f);
    // One millisecond before the end the value must still be below 1, which shows that the time
    // spent waiting was not counted as animation.
    frameAfter(0.499);
    EXPECT_LT(probe->storedFloat(kAlpha), 1.0f);
    frameAfter(0.001);
    EXPECT_EQ(probe->storedFloat(kAlpha), 1.0f) << "the exact end value";
}

TEST_F(Entries, AFinishedEntryHasFullTransitionAndNoValue)
{
    NSmartPtr<NGLStateTransactionEntry> animation =
        NGLStateTransactionEntry::entry(probe, number(0.0f), number(1.0f), kAlpha, 1.0f, 0.0f, false, false);
    // Applying by hand exposes the return value: false while the entry has more to do, true once
    // it is finished.
    double start = clock->now();
    EXPECT_FALSE(animation->apply(start));
    // The time is 1.5 s into a 1 s animation, so the transition has to be capped at 1 instead of
    // reaching 1.5.
    EXPECT_TRUE(animation->apply(start + 1.5));
    EXPECT_EQ(animation->transition(), 1.0f);
    EXPECT_FALSE(animation->isAnimationEntry());
    EXPECT_EQ(animation->value(), nullptr) << "getters never see a finished entry";
    NSmartPtr<NGLStateTransactionEntry> immediate = NGLStateTransactionEntry::entry(probe, number(1.0f), kAlpha);
    EXPECT_FALSE(immediate->isAnimationEntry());
    NSmartPtr<NGLStateTransactionEntry> dropped =
        NGLStateTransactionEntry::entry(probe, number(0.0f), number(1.0f), kAlpha, 1.0f, 0.0f, false, false);
    EXPECT_TRUE(dropped->isAnimationEntry());
    EXPECT_EQ(dropped->transition(), 0.0f);
    // Dropping with the stop action has the same effect on the getters as finishing, although this
    // entry was not applied and its transition still stood at 0.
    dropped->setDropAction(NGLDroppingAnimationStop);
    EXPECT_FALSE(dropped->isAnimationEntry());
    EXPECT_EQ(dropped->value(), nullptr);
}

TEST_F(Entries, AHolderReleasesItsObjectWhenApplied)
{
    NSmartPtr<NObject> kept = NNumber::numberWithInt(424242);
    NSmartPtr<NGLStateTransactionEntry> holder = NGLStateTransactionEntry::entry(kept);
    EXPECT_EQ(holder->key(), NGLDestructionPropKey);
    // One reference belongs to the local pointer and one to the holder.
    EXPECT_EQ(kept->retainCount(), 2);
    // Applying finishes at once, whatever the time. The count falls back to 1 while the holder
    // itself is still alive, so the release comes from apply and not from the holder's
    // destruction.
    EXPECT_TRUE(holder->apply(0.0));
    EXPECT_EQ(kept->retainCount(), 1);
}

// ------------------------------------------------------------- interpolation

namespace {

uint32_t channels(NObject* colour) { return NQueryClass<NColor>(colour)->rgba(); }

} // namespace

// Halfway from 0 to 255 is 127.5, which must become 0x7F; rounding would give 0x80. The other two
// cases use a curve that passes its end value at t = 0.95, where a channel that wrapped around
// instead of being clamped would turn white dark or black bright.
TEST_F(Entries, ColourChannelsAreTruncatedAndClamped)
{
    struct Case {
        const char* name;
        NInterpolator curve;
        uint32_t from, to;
        float t;
        uint32_t expected;
    };
    const Case cases[] = {
        {"linear halfway truncates", NInterpolator(), 0xFF000000, 0xFFFFFFFF, 0.5f, 0xFF7F7F7F},
        {"an overshoot above 255 stays white", NInterpolator(NInterpolatorKindCubicEase, 1.0f), 0xFF000000, 0xFFFFFFFF,
         0.95f, 0xFFFFFFFF},
        {"an overshoot below 0 stays black", NInterpolator(NInterpolatorKindCubicEase, 1.0f), 0xFFFFFFFF, 0xFF000000,
         0.95f, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry's own ends stay null because interpolate receives both ends as arguments; the
        // entry contributes its curve.
        NSmartPtr<NGLStateTransactionEntry> entry =
            NGLStateTransactionEntry::entry(probe, nullptr, nullptr, kColor, 1.0f, 0.0f, false, false, c.curve);
        NSmartPtr<NObject> value =
            entry->interpolate(NColor::colorWithRGBAInt(c.from), NColor::colorWithRGBAInt(c.to), c.t);
        EXPECT_EQ(channels(value), c.expected);
    }
}

// Comparing pointers shows that a fallback hands back one of the given objects itself. A missing
// start or a different kind of end gives the end, while two values of one kind that cannot be
// interpolated give the start.
TEST_F(Entries, ValuesOfOtherKindsFallBack)
{
    NSmartPtr<NGLStateTransactionEntry> entry = NGLStateTransactionEntry::entry(probe, nullptr, kAlpha);
    NSmartPtr<NObject> to = number(3.0f);
    NSmartPtr<NObject> black = NColor::blackColor();
    EXPECT_EQ(entry->interpolate(nullptr, to, 0.5f).get(), to.get()) << "no start value";
    EXPECT_EQ(entry->interpolate(number(1.0f), black, 0.5f).get(), black.get()) << "a number towards a colour";
    NSmartPtr<NObject> plain = NGLMarginValue::marginValue(NGLMargin{1, 1, 1, 1});
    NSmartPtr<NObject> plainTo = NGLMarginValue::marginValue(NGLMargin{2, 2, 2, 2});
    EXPECT_EQ(entry->interpolate(plain, plainTo, 0.5f).get(), plain.get()) << "a kind that cannot be interpolated";
    EXPECT_EQ(entry->getElapsed(number(0.0f), nullptr, number(1.0f), 1.0f), 0.0f);
    EXPECT_EQ(entry->getElapsed(number(0.0f), black, number(1.0f), 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(entry->getElapsed(number(0.0f), number(0.25f), number(1.0f), 2.0f), 0.5f);
}

namespace {

// Calling make with 0 and 1 gives the two ends, and with 0.25 the value expected between them.
// Some components are equal at both ends, so finding the elapsed time must cope with components
// that do not move.
struct ValueClassCase {
    const char* name;
    std::function<NSmartPtr<NObject>(float)> make; // the value a linear curve shows at t
};

NSmartPtr<NObject> transformAt(float t)
{
    return NGLTransformValue::transformValue(NTransform::makeTranslation(10 * t, -4 * t, 2 + 2 * t));
}
NSmartPtr<NObject> boxAt(float t)
{
    NGLBoundingBox b;
    b.make(t, 2 * t, 0, 1 + t, 1, 8 * t);
    return NGLBBoxValue::bBoxValue(b);
}

} // namespace

TEST_F(Entries, EachValueClassInterpolatesAndFindsItsElapsedTime)
{
    const ValueClassCase cases[] = {
        {"transform", transformAt},
        {"bounding box", boxAt},
        {"vector", [](float t) { return NSmartPtr<NObject>(NGLVectorValue::vectorValue(NVector(4 * t, 1, -t, 1))); }},
        {"rectangle",
         [](float t) {
             return NSmartPtr<NObject>(NGLRectValue::rectValue(NRect{{t, 1}, {2 + 2 * t, 3}}));
         }},
        {"point",
         [](float t) {
             return NSmartPtr<NObject>(NNew<NGLNPointValue>(NPoint{8 * t, -8 * t}));
         }},
        {"size",
         [](float t) {
             return NSmartPtr<NObject>(NNew<NGLNSizeValue>(NSize{1 + t, 4}));
         }},
    };
    for (const ValueClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<NObject> from = c.make(0.0f), to = c.make(1.0f), expected = c.make(0.25f);
        MGLInterpolatable* start = NQueryClass<MGLInterpolatable>(from.get());
        ASSERT_NE(start, nullptr);
        NSmartPtr<NObject> between = start->interpolateTo(to, 0.25f, NInterpolator());
        ASSERT_EQ(between->className(), from->className());
        MGLInterpolatable* middle = NQueryClass<MGLInterpolatable>(between.get());
        // A quarter of 2 s is 0.5 s. The interpolated value is checked first, then one built
        // directly at 0.25, since errors in interpolateTo and getElapsed could cancel out in a
        // mere round trip.
        EXPECT_FLOAT_EQ(middle->getElapsed(from, to, 2.0f, NInterpolator()), 0.5f);
        EXPECT_FLOAT_EQ(NQueryClass<MGLInterpolatable>(expected.get())->getElapsed(from, to, 2.0f, NInterpolator()),
                        0.5f);
        EXPECT_EQ(middle->getElapsed(from, number(1.0f), 2.0f, NInterpolator()), 0.0f) << "an end of another class";
        // Towards a value of another class the result has the class of the end.
        EXPECT_EQ(start->interpolateTo(number(1.0f), 0.5f, NInterpolator())->className(), NNumber_className);
    }
}

// With 5 and 3 elements the result has 3. Its last element starts at 2 and ends at 20, so halfway
// it is 11.
TEST_F(Entries, AFloatArrayAnimatesOverTheCommonLength)
{
    NSmartPtr<NGLFloatArrayValue> from = NGLFloatArrayValue::floatArrayValueWithCount(5);
    NSmartPtr<NGLFloatArrayValue> to = NGLFloatArrayValue::floatArrayValueWithCount(3);
    for (int i = 0; i < 5; ++i)
        from->mutableFloats()[i] = float(i);
    for (int i = 0; i < 3; ++i)
        to->mutableFloats()[i] = float(10 * i);
    manager->addToTransaction(probe, from, to, kTransform, 1.0f, 0.0f, false, false);
    frameAfter(0.0);
    frameAfter(0.5);
    NGLFloatArrayValue* middle = NQueryClass<NGLFloatArrayValue>(probe->stored(kTransform));
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(middle->count(), 3u);
    EXPECT_FLOAT_EQ(middle->floats()[2], 11.0f);
    frameAfter(0.5);
    EXPECT_EQ(probe->stored(kTransform), to.get()) << "the end value itself";
}
