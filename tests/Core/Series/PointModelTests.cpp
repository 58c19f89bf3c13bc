// Point states made by the factories, copied and read by key; points with
// one or many states; markers falling back field by field.
#include <gtest/gtest.h>

#include "DrawerHarness.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "NArray.h"
#include "NDate.h"
#include "NGLModel.h"
#include "NMutableArray.h"
#include "NWBrush.h"

namespace pointmodeltests {

// One row of the factory table. A coordinate that the factory did not receive is expected to read
// 0, so the flags alone tell an absent value from a stored zero.
struct StateCase {
    const char* name;
    NSmartPtr<GrafonPointState> state;
    double x, y, z, value;
    // The rows show the bits: 0x1 for x, 0x2 for y, 0x4 for z, 0x80 for circle, 0x100 for value
    // and 0x200 for height.
    uint32_t flags;
};

} // namespace pointmodeltests

TEST(PointModel, FactoriesStoreTheirArgumentsAndFlagOnlyWhatIsPresent)
{
    using pointmodeltests::StateCase;
    // One day after the epoch, so that x must read 86400 when the date is stored in seconds.
    NSmartPtr<NDate> date = NDate::dateWithTimeIntervalSince1970(86400);
    // In the first row the circle 2 is stored in x and the height 3 in y, but neither the x nor
    // the y bit is set: 0x80 + 0x100 + 0x200 = 0x380. A missing date leaves its field at 0 and its
    // bit clear, while a plain number sets its bit even when it is 0.
    const StateCase cases[] = {
        {"circle, value and height", GrafonPointState::pointStateWithCircleValueAndHeight(2, 10, 3), 2, 3, 0, 10,
         0x380},
        {"no date for y: x only", GrafonPointState::pointStateAlignedToDateY(1.0, nullptr), 1, 0, 0, 0, 0x1},
        {"date x in seconds since 1970", GrafonPointState::pointStateAlignedToDateX(date, 4), 86400, 4, 0, 0, 0x3},
        {"date x and z, z missing", GrafonPointState::pointStateAlignedToDateXZ(date, 4, nullptr), 86400, 4, 0, 0, 0x3},
        {"integer x and z", GrafonPointState::pointStateAlignedToXZ(7, 1.5, -2), 7, 1.5, -2, 0, 0x7},
        {"time interval always flags", GrafonPointState::pointStateAlignedToDateYTimeInterval(0, 0), 0, 0, 0, 0, 0x3},
        {"int x, date z absent", GrafonPointState::pointStateAlignedToIntXDateZ(3, 2, nullptr), 3, 2, 0, 0, 0x3},
        {"value only", GrafonPointState::pointStateWithValue(-6), 0, 0, 0, -6, 0x100},
        {"circle and value", GrafonPointState::pointStateWithCircleAndValue(4, 1), 4, 0, 0, 1, 0x180},
        {"x, y, z and value", GrafonPointState::pointStateWithXYZValue(1, 2, 3, 4), 1, 2, 3, 4, 0x107},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state->x(), c.x);
        EXPECT_EQ(c.state->y(), c.y);
        EXPECT_EQ(c.state->z(), c.z);
        EXPECT_EQ(c.state->value(), c.value);
        EXPECT_EQ(c.state->flags(), c.flags);
        // Both segment indexes start at -1, since 0 would be a valid index.
        EXPECT_EQ(c.state->segmentIndex(0), -1);
        EXPECT_EQ(c.state->segmentIndex(1), -1);
    }

    // The null date leaves x out, but the four prices given beside it are still stored and
    // flagged.
    NSmartPtr<GrafonExtendedPointState> candle =
        GrafonExtendedPointState::pointStateAlignedToDateX(nullptr, 1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(candle->flags(), 0x3c00u) << "the prices without x";
    // Each price becomes one decimal digit, so a single number checks the order of the arguments:
    // low 1, open 2, close 3 and high 4 give 4321. Any two prices swapped would change it.
    EXPECT_EQ(candle->low() + candle->open() * 10 + candle->close() * 100 + candle->high() * 1000, 4321);
    // The y bit 0x2 stands together with two of the four price bits, 0x800 and 0x1000.
    EXPECT_EQ(GrafonExtendedPointState::pointStateAlignedToY(5, 1, 2)->flags(), 0x1802u);
}

TEST(PointModel, ACopyKeepsValuesAndBrushButNotBorderBrushOrMarker)
{
    NSmartPtr<GrafonExtendedPointState> state = GrafonExtendedPointState::pointStateAlignedToX(3, 1, 2, 3, 4);
    auto brush = drawertest::solidBrush(1, 2, 3);
    state->setBrush(brush);
    state->setBorderBrush(drawertest::solidBrush(4, 5, 6));
    state->setMarker(GrafonMarker::marker());
    // The value 9 differs from the default of -1, so the copy cannot pass by merely being new.
    state->setSegmentIndex(1, 9);
    // The copy comes back as a base pointer but must still be an extended state, otherwise the
    // prices would be lost. The query below checks that.
    NSmartPtr<GrafonPointState> copy = state->copy();
    auto* extended = NQueryClass<GrafonExtendedPointState>(copy.get());
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(copy->flags(), state->flags());
    EXPECT_EQ(copy->x(), 3);
    EXPECT_EQ(extended->high(), 4);
    EXPECT_EQ(copy->segmentIndex(1), 9);
    // The copy shares the same brush object rather than a duplicate, so a change made to that
    // brush shows in both states.
    EXPECT_EQ(copy->brush(), brush.get());
    EXPECT_EQ(copy->borderBrush(), nullptr);
    EXPECT_EQ(copy->marker(), nullptr);

    // By key: only present values, height and circle in y and x.
    NSmartPtr<GrafonPointState> keyed = GrafonPointState::pointState();
    // The height is written into y but flagged as height. Reading y() therefore gives 5, while
    // asking by the y key gives 0 because its bit is clear.
    keyed->setValueForKey(5, GrafonPointStateHasHeight);
    EXPECT_EQ(keyed->valueForKey(GrafonPointStateHasHeight), 5);
    EXPECT_EQ(keyed->y(), 5);
    EXPECT_EQ(keyed->valueForKey(GrafonPointStateHasY), 0) << "y's own flag is absent";
    // The state is a plain one and not an extended one, so the key is marked as present while the
    // value read back by that key is 0.
    keyed->setValueForKey(7, GrafonPointStateHasLow);
    EXPECT_EQ(keyed->valueForKey(GrafonPointStateHasLow), 0);
    EXPECT_TRUE(keyed->has(GrafonPointStateHasLow));
}

TEST(PointModel, PointsHoldStatesByTimeIndexAndAppendOnlyToMutableArrays)
{
    NSmartPtr<GrafonPointState> a = GrafonPointState::pointState(1, 1);
    // The states sit in an NArray that cannot grow, so the append below leaves the count at 3 and
    // reports nothing.
    NSmartPtr<GrafonPoint> fixed = GrafonPoint::pointWithStates(NArray::arrayWithObjectsS(a.get(), a.get(), a.get()));
    EXPECT_EQ(fixed->state(5), nullptr) << "beyond the array: the single state, which there is none of";
    fixed->addStateIfPossible(a);
    EXPECT_EQ(fixed->states()->count(), 3u);
    EXPECT_TRUE(fixed->testControlPoint());

    // This factory starts a list that can grow, so the second state lands at time index 1, after
    // the first.
    NSmartPtr<GrafonPoint> grown = GrafonPoint::intermediatePointWithFirstState(a);
    NSmartPtr<GrafonPointState> b = GrafonPointState::pointState(2, 2);
    grown->addStateIfPossible(b);
    EXPECT_EQ(grown->state(1), b.get());
    // Points from the two intermediate factories are not control points, whereas the point made by
    // pointWithStates above is one.
    EXPECT_FALSE(grown->testControlPoint());
    EXPECT_FALSE(GrafonPoint::intermediatePointWithSingleState(a)->testControlPoint());
}

TEST(PointModel, TheAccessibilityFrameGrowsFromTheFirstPointEnclosed)
{
    NSmartPtr<GrafonPoint> point = GrafonPoint::point();
    point->enclosePointByFrame(NPoint{50, 40});
    // The frame grows from (50, 40) to (60, 45), hence the width of 10 and height of 5 below. A
    // frame that began at (0, 0) would be 60 wide.
    point->enclosePointByFrame(NPoint{60, 45});
    EXPECT_EQ(point->accessibilityFrame().origin.x, 50) << "the screen's origin is not part of the point";
    EXPECT_EQ(point->accessibilityFrame().origin.y, 40);
    EXPECT_EQ(point->accessibilityFrame().size.width, 10);
    EXPECT_EQ(point->accessibilityFrame().size.height, 5);
    // The left edge moves from 50 to 45, so the width has to grow to 15 to keep the right edge at
    // 60. The y of 41 is already inside the frame.
    point->enclosePointByFrame(NPoint{45, 41});
    EXPECT_EQ(point->accessibilityFrame().origin.x + point->accessibilityFrame().size.width, 60)
        << "a point on the left keeps the right edge";
}

TEST(PointModel, MarkersAnswerTheirOwnSetValuesElseTheFallbacksElseDefaults)
{
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    // getSize answers by the "set" flag and size() by the stored field, so the two differ on a
    // fresh marker.
    EXPECT_EQ(marker->getSize(nullptr), 0) << "the stored 1 is not marked set";
    EXPECT_EQ(marker->size(), 1);
    EXPECT_EQ(marker->getResolution(nullptr), 32u);
    EXPECT_EQ(marker->getShape(nullptr), 0);

    NSmartPtr<GrafonMarker> fallback = GrafonMarker::marker();
    fallback->setResolution(10);
    const struct {
        uint64_t resolution;
        uint64_t answered;
    } resolutions[] = {{2, 10}, {33, 10}, {0, 10}, {3, 3}, {32, 32}};
    // A resolution counts as set from 3 to 32, both ends included; 0, 2 and 33 fall through to the
    // fallback's 10.
    for (const auto& r : resolutions) {
        NSmartPtr<GrafonMarker> m = GrafonMarker::marker();
        m->setResolution(r.resolution);
        EXPECT_EQ(m->getResolution(fallback), r.answered) << r.resolution;
    }

    fallback->setSelectionSize(9);
    // One flag serves both sizes. Setting the size alone makes the marker answer its own selection
    // size of 0, and the fallback's 9 is not reached.
    marker->setSize(4);
    EXPECT_EQ(marker->getSelectionSize(fallback), 0) << "the size flag covers the selection size";

    marker->setShape(1);
    // With a model present the marker answers shape 3 in place of the 1 set just before.
    marker->setModel(NGLModel::model(NGLModelSettings{}));
    EXPECT_EQ(marker->getShape(nullptr), 3);

    auto brush = drawertest::solidBrush(9, 9, 9);
    fallback->setBrush(brush);
    EXPECT_EQ(marker->getBrush(fallback), brush.get());
    auto own = drawertest::solidBrush(1, 1, 1);
    marker->setBrush(own);
    EXPECT_EQ(marker->getBrush(fallback), own.get());
    // Null takes the marker's own brush away, so the fallback's brush answers again.
    marker->setBrush(nullptr);
    EXPECT_EQ(marker->getBrush(fallback), brush.get());
}
