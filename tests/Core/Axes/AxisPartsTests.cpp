// The parts of a value axis: tick settings and their dictionaries, tick
// segments, grids and their stripes, and where an axis sits along the
// other axes.
#include <gtest/gtest.h>

#include "DrawerHarness.h"
#include "GrafonAxis.h"
#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWBrush.h"

// Builds ticks, grids, axes and position coordinates through their factories, changes their fields
// in place and checks the state or the geometry that results. The tests keep one object through
// several steps, so a check often depends on the settings left by the lines above it, and
// reordering them changes what is proved. Tick, grid and default-position checks work on
// free-standing objects, while resolving a position needs the harness' chart, because the
// coordinate comes from whichever axis of a pair has data.
TEST(AxisParts, TicksReserveRoomAndKeepWhatADictionaryLeavesOut)
{
    NSmartPtr<GrafonAxisTick> tick = GrafonAxisTick::axisTick(nullptr);
    EXPECT_EQ(tick->outerLength(), 10);
    tick->m_type = 0;
    EXPECT_EQ(tick->outerLength(), 0) << "inner ticks stay inside";
    // Type 1 points outward, so the zero that follows comes from the tick being hidden and not
    // from its type.
    tick->m_type = 1;
    tick->setVisible(false);
    EXPECT_EQ(tick->outerLength(), 0) << "hidden";

    tick->setColor(nullptr);
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    tick->serializeToDict(dict);
    EXPECT_EQ(dict->objectForKey(NSTR("color")), nullptr);
    // The four other settings are still written when the colour is null.
    EXPECT_EQ(dict->count(), 4u);

    NSmartPtr<GrafonAxisTick> other = GrafonAxisTick::axisTick(nullptr);
    other->setColor(NColor::colorWithRGBA(1, 2, 3, 4));
    other->m_type = 0;
    other->m_length = 7;
    NSmartPtr<NMutableDictionary> full = NMutableDictionary::mutableDictionary();
    other->serializeToDict(full);
    // Red sits in the lowest byte and alpha in the highest, so 1, 2, 3, 4 reads as 0x04030201.
    EXPECT_EQ(full->objectForKey<NNumber>(NSTR("color"))->uint64Value(), 0x04030201u);
    // The tick is hidden, of type 1 and without a colour here, so the values checked next must
    // have come from the dictionary.
    tick->deserializeFromDict(full);
    EXPECT_EQ(tick->color()->rgba(), 0x04030201u);
    EXPECT_EQ(tick->m_length, 7);
    EXPECT_EQ(tick->m_type, 0);
    EXPECT_TRUE(tick->visible());
    // 2 differs from the 0 loaded before, so a reset to 0 would show.
    tick->m_type = 2;
    full->removeObjectForKey(NSTR("type"));
    tick->deserializeFromDict(full);
    EXPECT_EQ(tick->m_type, 2) << "no \"type\": the type stays";
}

TEST(AxisParts, TickSegmentsFollowTypeAndMirroring)
{
    struct Case {
        int32_t type;
        bool mirrored;
        float from, to;
    };
    // Offsets are along the tick's direction for a length of 2. Mirroring swaps the sides of types
    // 0 and 1, type 2 reaches 2 both ways, and the unknown type 5 collapses to a point.
    const Case cases[] = {{0, false, -2, 0}, {0, true, 0, 2},  {1, false, 0, 2}, {1, true, -2, 0},
                          {2, false, -2, 2}, {2, true, -2, 2}, {5, false, 0, 0}};
    NSmartPtr<GrafonAxisTick> tick = GrafonAxisTick::axisTick(nullptr);
    tick->m_length = 2;
    for (const Case& c : cases) {
        tick->m_type = c.type;
        NVector from, to;
        // The tick stands at y = 5 and points along +Y, so subtracting 5 gives the offsets while x
        // must stay 10.
        tick->segment(NVector(10, 5, 0, 1), NVector(0, 1, 0, 0), c.mirrored, from, to);
        EXPECT_EQ(from.y - 5, c.from) << c.type << " " << c.mirrored;
        EXPECT_EQ(to.y - 5, c.to) << c.type << " " << c.mirrored;
        EXPECT_EQ(from.x, 10);
    }
}

TEST(AxisParts, GridsAreTransparentOnlyWithATranslucentStripe)
{
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 0);
    NSmartPtr<GrafonAxisGrid> grid = GrafonAxisGrid::axisGrid(axis, axis, nullptr, NVector(0, 0, 1, 1));
    EXPECT_TRUE(grid->majorGridLines()->visible());
    EXPECT_FALSE(grid->minorGridLines()->visible());
    EXPECT_FALSE(grid->tinyGridLines()->visible());
    EXPECT_FALSE(grid->hasTransparentInterlacedBackground()) << "no stripes";
    grid->setInterlacedBackground(NMutableArray::mutableArray());
    EXPECT_FALSE(grid->hasTransparentInterlacedBackground()) << "no brushes";
    NSmartPtr<NWSolidColorBrush> opaque = NWSolidColorBrush::solidColorBrush(NColor::whiteColor());
    grid->setInterlacedBackground(NArray::arrayWithObject(opaque));
    EXPECT_FALSE(grid->hasTransparentInterlacedBackground()) << "opaque brushes";
    NSmartPtr<NWSolidColorBrush> translucent =
        NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 255, 255, 128));
    // The opaque brush comes first, so looking at the first stripe alone would miss the
    // translucent one.
    grid->setInterlacedBackground(NArray::arrayWithObjectsS(opaque.get(), translucent.get()));
    EXPECT_EQ(grid->hasTransparentInterlacedBackground(), translucent->opacity() < 1.0);
    grid->setVisible(false);
    EXPECT_FALSE(grid->hasTransparentInterlacedBackground()) << "hidden";
    // Setters on the grid reach its line sets, including the minor and tiny ones that start
    // hidden.
    grid->setColor(NColor::whiteColor());
    grid->setThickness(3);
    EXPECT_EQ(grid->tinyGridLines()->color()->rgba(), NColor::whiteColor()->rgba());
    EXPECT_EQ(grid->minorGridLines()->m_thickness, 3);
}

TEST(AxisParts, PositionsSitOnTheOtherAxesOrTheirPair)
{
    NSmartPtr<GrafonAxisPositionCoord> coord = GrafonAxisPositionCoord::axisPositionCoord(3, 1);
    coord->setHostsOnSAxis(true);
    EXPECT_EQ(coord->m_kind, 3);
    // Kinds 2 and 3 are a pair, and the flag picks the odd, secondary one or the even, primary
    // one.
    coord->setHostsOnSAxis(false);
    EXPECT_EQ(coord->m_kind, 2);
    // Kind 6 has no secondary partner, so the flag leaves it alone.
    NSmartPtr<GrafonAxisPositionCoord> azimuth = GrafonAxisPositionCoord::axisPositionCoord(6, 1);
    azimuth->setHostsOnSAxis(true);
    EXPECT_EQ(azimuth->m_kind, 6);

    // Primary axes at the minimum of the other primaries, secondaries at the maximum of the other secondaries.
    NSmartPtr<GrafonValueAxis> sy = GrafonValueAxis::valueAxis(nullptr, 3);
    ASSERT_TRUE(sy->m_positionX && sy->m_positionZ);
    // An axis has no position along its own direction.
    EXPECT_EQ(sy->m_positionY, nullptr);
    EXPECT_EQ(sy->m_positionX->m_kind, 1);
    EXPECT_EQ(sy->m_positionX->m_valueType, 2);
    EXPECT_EQ(sy->m_positionZ->m_kind, 5);
    NSmartPtr<GrafonValueAxis> z = GrafonValueAxis::valueAxis(nullptr, 4);
    EXPECT_EQ(z->m_positionY->m_kind, 2);
    EXPECT_EQ(z->m_positionY->m_valueType, 1);

    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    GrafonValueAxis* sx = h.axis(1);
    sx->m_min = 20;
    sx->m_max = 60;
    sx->m_hasData = true;
    // Without data on X, a position of kind 0 falls back to SX, whose maximum of 60 is what value
    // type 2 asks for.
    h.axis(0)->m_hasData = false;
    NSmartPtr<GrafonAxisPositionCoord> onX = GrafonAxisPositionCoord::axisPositionCoord(0, 2);
    EXPECT_DOUBLE_EQ(onX->resolveCoord(system), sx->resolveCoordinate(60)) << "X has no data: SX";
    // Value type 0 takes the coordinate of m_value instead of an end of the range.
    onX->m_valueType = 0;
    onX->m_value = 30;
    EXPECT_DOUBLE_EQ(onX->resolveCoord(system), sx->resolveCoordinate(30));
    // SX still has data, so this shows that X wins when both do.
    h.axis(0)->m_hasData = true;
    EXPECT_DOUBLE_EQ(onX->resolveCoord(system), h.axis(0)->resolveCoordinate(30));
    // An unknown value type, like a null axis below, resolves to 0.
    onX->m_valueType = 7;
    EXPECT_EQ(onX->resolveCoord(system), 0);
    EXPECT_EQ(onX->resolveCoordFromAxis(nullptr), 0);
}
