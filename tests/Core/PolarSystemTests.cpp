// The polar system: its axes as setChart makes them, the mapping of data
// onto the circle, the steps that choose a zoom level (including frames of
// no size and radius axes of a single tick), the levels built on demand as
// the zoom changes, the border and circles a level holds, its margins and
// its settings dictionary.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawerHarness.h"
#include "GrafonAxis.h"
#include "GrafonPolarSystem.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NDictionary.h"
#include "NFont.h"
#include "NMainThreadDispatcher.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "Render/GrafonRotateRenderTree.h"
#include "TestSupport.h"

namespace polarsystemtests {

// Ticks on both axes without data: a range of count - 1 steps of 1.
void setTicks(GrafonValueAxis* axis, int64_t count)
{
    // The fields are written directly, so no series is needed. A count of 5 gives 0 to 4; a count
    // of 1 gives min and max both 0, an axis without a range.
    axis->m_min = 0;
    axis->m_max = double(count - 1);
    axis->m_step = 1;
    axis->m_tickCount = count;
    axis->m_length = 1;
}

// A slot without decorations is a level not built yet, so this can be smaller than levelCount().
uint64_t builtLevels(GrafonPolarSystem* system)
{
    uint64_t built = 0;
    for (uint64_t i = 0; i < system->levelCount(); ++i)
        built += system->levelDecorations(i) ? 1 : 0;
    return built;
}

} // namespace polarsystemtests

using polarsystemtests::builtLevels;
using polarsystemtests::setTicks;

TEST(PolarSystem, SetChartMakesTheAzimuthAndRadiusAxesAndTheGrid)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    ASSERT_NE(system->sceneObject(), nullptr);
    EXPECT_NE(NQueryClass<GrafonPolarSceneObject>(system->sceneObject()), nullptr);
    EXPECT_EQ(system->sceneObject()->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    ASSERT_NE(system->azimuthAxis(), nullptr);
    ASSERT_NE(system->radiusAxis(), nullptr);
    // The polar axes answer to kinds 6 and 7, and the lookup below must hand out the same objects.
    // A kind that is not the system's own, such as 2, gives null.
    EXPECT_EQ(system->azimuthAxis()->kind(), 6);
    EXPECT_EQ(system->radiusAxis()->kind(), 7);
    EXPECT_EQ(system->valueAxisForKind(6).get(), system->azimuthAxis());
    EXPECT_EQ(system->valueAxisForKind(7).get(), system->radiusAxis());
    EXPECT_EQ(system->valueAxisForKind(2), nullptr);
    EXPECT_FALSE(system->azimuthAxis()->m_shouldBeautifyMinAndMax);
    // Later tests count on these defaults: on a 400-point frame, 48 azimuth ticks at spacing 50
    // and 30 radius ticks at spacing 20 both come to step 3.
    EXPECT_EQ(system->azimuthAxis()->m_minTickSpacing, 50);
    EXPECT_EQ(system->radiusAxis()->m_minTickSpacing, 20);
    EXPECT_FALSE(system->radiusAxis()->m_majorTicks->visible());
    for (GrafonValueAxis* axis : {system->azimuthAxis(), system->radiusAxis()}) {
        EXPECT_EQ(axis->m_minorTicks->m_length, 5.0f);
        EXPECT_FALSE(axis->m_hasOffset);
    }
    ASSERT_NE(system->grid(), nullptr);
    // The grid refers to the system's own axes, azimuth first and radius as the cross axis.
    // Swapping them would fail here.
    EXPECT_EQ(system->grid()->axis(), system->azimuthAxis());
    EXPECT_EQ(system->grid()->crossAxis(), system->radiusAxis());
    EXPECT_TRUE(system->m_borderVisible);
    EXPECT_EQ(system->m_borderThickness, 2.0f);
}

TEST(PolarSystem, ResolveCoordsStartsAtTheTopAndRunsClockwise)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    GrafonValueAxis* azimuth = system->azimuthAxis();
    azimuth->m_min = 10;
    azimuth->m_max = 50;
    azimuth->m_step = 10;
    azimuth->m_tickCount = 5;
    struct Row {
        double azimuth;
        double angle;
    };
    // The angle is pi / 2 - 2 pi * (value - 10) / 40. For 20 that is pi / 2 - pi / 2 = 0, a
    // quarter turn clockwise from the top. The result is not wrapped: 50 gives -3 pi / 2, the same
    // direction as 10 but a different number.
    const Row rows[] = {{10, M_PI / 2}, {20, 0}, {30, -M_PI / 2}, {50, -3 * M_PI / 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.azimuth);
        // resolveCoords works in place: angle goes in as a data value and comes out in radians.
        double radius = 0, angle = row.azimuth;
        system->resolveCoords(radius, angle);
        EXPECT_NEAR(angle, row.angle, 1e-12);
        EXPECT_NEAR(std::cos(angle), std::cos(row.angle), 1e-12);
    }
    // An axis with no range counts in ticks: index 1 of 4 is a quarter.
    azimuth->m_min = azimuth->m_max = azimuth->m_step = 0;
    azimuth->m_tickCount = 4;
    double radius = 0, angle = 1;
    system->resolveCoords(radius, angle);
    // pi / 2 - 2 pi * 1 / 4 = 0. The circle is divided by the tick count, not by count - 1, so the
    // last tick does not land on the first.
    EXPECT_NEAR(angle, 0, 1e-12);
}

TEST(PolarSystem, StepsFollowTheSpacingAndDegenerateFramesAndAxesGiveNoNaN)
{
    struct Row {
        const char* what;
        float spacing;
        double extent;
        int64_t count;
        int64_t azimuthStep;
        int64_t radiusStep;
    };
    // A step of -1 means that no step fits, and callers must not use it as a stride. In the
    // 30-tick row, 30 / 27.9 is just over 1, so the azimuth takes every second tick, while 30
    // ticks on 10 rings take every third.
    const Row rows[] = {
        {"no spacing: every tick", 0, 400, 30, 1, 1},
        {"a frame of no size fits nothing", 20, 0, 30, -1, -1},
        {"a spacing wider than the circle", 500, 400, 30, -1, -1},
        {"no ticks", 20, 400, 0, -1, -1},
        // 2 pi / asin(sqrt(20 / 400)) = 27.9 labels; 400 / 40 = 10 rings.
        {"30 ticks", 20, 400, 30, 2, 3},
        // 2 pi / asin(sqrt(50 / 400)) = 17.4 labels; 400 / 100 = 4 rings.
        {"48 ticks at spacing 50", 50, 400, 48, 3, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(GrafonPolarSystem::azimuthStepFor(row.spacing, row.extent, row.count, false), row.azimuthStep);
        EXPECT_EQ(GrafonPolarSystem::radiusStepFor(row.spacing, row.extent, row.count, false), row.radiusStep);
    }
    // Category ticks take odd steps only.
    EXPECT_EQ(GrafonPolarSystem::radiusStepFor(20, 400, 30, true), 3);
    // 600 / 40 = 15 rings would let 30 plain ticks use step 2; for categories that even step
    // becomes 3.
    EXPECT_EQ(GrafonPolarSystem::radiusStepFor(20, 600, 30, true), 3);

    // Half a tick step apart; one tick or none leaves every ring at the centre.
    EXPECT_DOUBLE_EQ(GrafonPolarSystem::radiusPositionDistance(1, 5, 1), 0.125);
    // The distance is extent / 2 * step / (count - 1): 0.5 * 2 / 4 = 0.25.
    EXPECT_DOUBLE_EQ(GrafonPolarSystem::radiusPositionDistance(1, 5, 2), 0.25);
    // A count of 1 would divide by zero, and a count below 1 has no steps to divide by; each of
    // them must give 0.
    for (int64_t count : {1, 0, -3}) {
        const double r = GrafonPolarSystem::radiusPositionDistance(1, count, 1);
        EXPECT_EQ(r, 0) << count;
        // The centre tick's position is its index 0 times this distance, and 0 times infinity
        // would be NaN.
        EXPECT_EQ(0 * r, 0) << "the centre tick is at 0, not NaN";
    }
}

TEST(PolarSystem, AViewportOfNoSizeBuildsNoLevelAndASingleTickRadiusBuildsOne)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    setTicks(system->azimuthAxis(), 8);
    setTicks(system->radiusAxis(), 1);
    h.chart->viewport()->setFrame(NRect{{0, 0}, {0, 0}});
    system->layout();
    // Nothing fits a frame of no size, so no level is built and the current level is -1, which
    // must not be used as an index.
    EXPECT_EQ(builtLevels(system), 0u);
    EXPECT_EQ(system->currentLevel(), -1);

    h.chart->viewport()->setFrame(NRect{{0, 0}, {600, 600}});
    // Spacing 0 gives step 1 whatever the count. The 8 azimuth ticks also fit at step 1, since 600
    // points hold about 21 labels at spacing 50, so the first level is the one built.
    system->radiusAxis()->m_minTickSpacing = 0;
    system->layout();
    ASSERT_EQ(builtLevels(system), 1u);
    EXPECT_EQ(system->currentLevel(), 0);
}

TEST(PolarSystem, ARadiusSpacingOfZeroKeepsTheLevelFactorAtOne)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    setTicks(system->azimuthAxis(), 48);
    setTicks(system->radiusAxis(), 30);
    system->radiusAxis()->m_minTickSpacing = 0;
    h.chart->viewport()->setFrame(NRect{{0, 0}, {400, 400}});
    int64_t azimuthStep = 0, radiusStep = 0;
    // calcIFactor returns the factor and fills both steps by reference. Here the factor is 1, like
    // the radius step, although the azimuth step is 3: 48 ticks over 17.4 labels.
    EXPECT_EQ(system->calcIFactor(azimuthStep, radiusStep), 1);
    EXPECT_EQ(radiusStep, 1);
    EXPECT_EQ(azimuthStep, 3);
    EXPECT_EQ(system->levelFactor(), 1);
}

TEST(PolarSystem, WithBothAxesHiddenNoLevelIsBuiltAndZoomNeedsNoRelayout)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    setTicks(system->azimuthAxis(), 8);
    setTicks(system->radiusAxis(), 4);
    h.chart->viewport()->setFrame(NRect{{0, 0}, {600, 600}});
    system->azimuthAxis()->setVisible(false);
    system->radiusAxis()->setVisible(false);
    system->layout();
    // With neither axis visible there are not even empty slots, and nothing hangs under the scene
    // object.
    EXPECT_EQ(system->levelCount(), 0u);
    EXPECT_EQ(system->sceneObject()->subObjects()->count(), 0u);
    // The smaller frame fits 60 / 40 = 1 ring where 600 / 40 = 15 fitted before, which would
    // matter to a visible radius axis. Hidden axes ask for no relayout.
    h.chart->viewport()->setFrame(NRect{{0, 0}, {60, 60}});
    EXPECT_FALSE(system->needsRelayoutDueToZoom());

    // No layout runs in between: the answer changes as soon as one axis is visible again.
    system->radiusAxis()->setVisible(true);
    EXPECT_TRUE(system->needsRelayoutDueToZoom()) << "the stored factor is that of no level";
}

TEST(PolarSystem, CirclesAndBorderNeedThreeDirections)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    // Spacing 0 on both axes keeps every tick, so each row below ends up at level 0 and its node
    // count depends on the tick counts and the border alone.
    system->azimuthAxis()->m_minTickSpacing = 0;
    system->radiusAxis()->m_minTickSpacing = 0;
    system->azimuthAxis()->setLineVisible(true);
    system->radiusAxis()->setLineVisible(true);
    h.chart->viewport()->setFrame(NRect{{0, 0}, {600, 600}});
    struct Row {
        int64_t directions;
        bool border;
        uint64_t nodes; // radii lines + circles + border
    };
    // 4 radius ticks: rings at 2, 4, 6; the outermost gives way to the border.
    const Row rows[] = {{2, true, 1}, {2, false, 1}, {3, true, 1 + 2 + 1}, {3, false, 1 + 3}, {8, true, 4}};
    // All radii lines share one node, so 8 directions count the same as 3. Four radius ticks leave
    // three rings beyond the centre: with a border, two circles and the border; without it, three
    // circles. Two directions enclose no area, so only the radii node remains, even when the
    // border is switched on.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.directions << (row.border ? " with border" : ""));
        setTicks(system->azimuthAxis(), row.directions);
        setTicks(system->radiusAxis(), 4);
        system->m_borderVisible = row.border;
        // The same system is laid out again for each row, so the level must be made anew; nodes
        // left from the row before would raise the count.
        system->layout();
        ASSERT_EQ(system->currentLevel(), 0);
        NGLSceneObject* level = system->levelDecorations(0);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->subObjects()->count(), row.nodes);
    }
}

TEST(PolarSystem, ZoomBuildsAMissingLevelOnDemandAndKeepsBuiltOnes)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    GrafonRotateRenderTree* viewport = h.chart->viewport();
    setTicks(system->azimuthAxis(), 48);
    setTicks(system->radiusAxis(), 30);
    // The zoom limit is set before the layout, since the zoom of 1.5 used below has to lie within
    // it.
    viewport->setMaxDirectionalZoom(NPoint{4, 4});
    viewport->setFrame(NRect{{0, 0}, {400, 400}});
    system->layout();
    // Radius: 400 / 40 = 10 rings of 30 ticks, step 3; azimuth step 3.
    ASSERT_EQ(system->levelFactor(), 3);
    // Slots are set aside for 15 levels, but only the one in use gets decorations.
    EXPECT_EQ(system->levelCount(), 15u);
    EXPECT_EQ(builtLevels(system), 1u);
    // The slot index is the factor less one: factor 3 is in slot 2. The messages below count
    // levels by factor, so their level 3 is this slot.
    EXPECT_EQ(system->currentLevel(), 2);
    // Holding a reference keeps the object alive while it is out of the tree, so the address
    // comparison further down cannot be fooled by reused memory.
    NSmartPtr<NGLSceneObject> third = system->levelDecorations(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->parent().get(), system->sceneObject());

    // Zoomed by 1.5 the radius fits 15 rings: step 2.
    viewport->setDirectionalZoom(1.5f, 1.5f);
    // The checks read what the zoom change leaves behind once the main thread's queued work has
    // run, so the queue is emptied first.
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(system->levelFactor(), 2);
    EXPECT_EQ(system->currentLevel(), 1);
    // The earlier level keeps its slot when the new one is built; it only loses its parent.
    EXPECT_EQ(builtLevels(system), 2u);
    NSmartPtr<NGLSceneObject> second = system->levelDecorations(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parent().get(), system->sceneObject());
    EXPECT_EQ(third->parent().get(), nullptr) << "level 3 is taken out";

    viewport->setDirectionalZoom(1, 1);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(system->currentLevel(), 2);
    // Going back builds nothing: still two levels, with the two having changed places under the
    // scene object.
    EXPECT_EQ(builtLevels(system), 2u);
    EXPECT_EQ(system->levelDecorations(2), third.get()) << "level 3 is shown again, not rebuilt";
    EXPECT_EQ(third->parent().get(), system->sceneObject());
    // A level that is not shown has no parent; otherwise two sets of rings would be drawn over
    // each other.
    EXPECT_EQ(second->parent().get(), nullptr);
}

TEST(PolarSystem, ADictionaryRoundTripRestoresTheBorder)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    // The values differ from the defaults of true and 2, so a restored field cannot pass by
    // chance. 3.5 is exact in a float, which allows the plain comparison below.
    system->m_borderVisible = false;
    system->m_borderThickness = 3.5f;
    // The four bytes of the colour all differ, so swapped channels would show up after the round
    // trip.
    system->setBorderColor(NColor::colorWithRGBA32(NColorRGBA32::withWord(0x80402010u)));
    system->radiusAxis()->m_minTickSpacing = 33;
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    system->serializeToDict(dict);
    // The key is part of the stored format: correcting its spelling on one side only would leave
    // the border setting unread.
    NSmartPtr<NNumber> stored = dict->objectForKey<NNumber>(testsupport::str("borderVsiible"));
    ASSERT_NE(stored, nullptr) << "the key keeps its stored spelling";
    EXPECT_FALSE(stored->boolValue());
    // The axis and the grid are stored as dictionaries of their own inside the system's.
    ASSERT_NE(dict->objectForKey<NDictionary>(testsupport::str("radiusAxis")), nullptr);
    ASSERT_NE(dict->objectForKey<NDictionary>(testsupport::str("grid")), nullptr);

    drawertest::DrawerHarness other;
    GrafonPolarSystem* restored = other.chart->polarSystem();
    // The second chart starts with its border visible, so the false read afterwards must come from
    // the dictionary.
    ASSERT_TRUE(restored->m_borderVisible);
    restored->deserializeFromDict(dict);
    EXPECT_FALSE(restored->m_borderVisible);
    EXPECT_EQ(restored->m_borderThickness, 3.5f);
    ASSERT_NE(restored->borderColor(), nullptr);
    EXPECT_EQ(restored->borderColor()->rgba32().word(), 0x80402010u);

    // Missing keys leave the fields as they are.
    restored->deserializeFromDict(NMutableDictionary::mutableDictionary());
    // An empty dictionary does not bring back the default: the border stays hidden as restored
    // above, not visible as in a new system.
    EXPECT_FALSE(restored->m_borderVisible);
}

TEST(PolarSystem, LabelsTakeMarginsThatAnInvisibleSystemDoesNotReport)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    system->azimuthAxis()->setFont(NFont::systemFontOfSize(12));
    system->radiusAxis()->setFont(NFont::systemFontOfSize(12));
    // This chart has no series, so the test allows the display by hand, after the data update.
    system->updateData();
    // Axes are shown once the data allows them.
    system->azimuthAxis()->setDisplayAllowed(true);
    system->radiusAxis()->setDisplayAllowed(true);
    // The margin is worked out by this call and read by the next, so it has to be repeated after a
    // change of visibility.
    system->updateMarginForSubscriptions();
    const NGLMargin shown = system->marginForSubscriptions();
    EXPECT_GT(shown.left, 0);
    // The sides are equal, which keeps the circle centred horizontally; only the top gets extra
    // room.
    EXPECT_EQ(shown.left, shown.right);
    EXPECT_GT(shown.top, shown.bottom) << "the radius labels add half their height and 5 on top";

    system->setVisible(false);
    system->updateMarginForSubscriptions();
    const NGLMargin hidden = system->marginForSubscriptions();
    EXPECT_EQ(hidden.left, 0);
    EXPECT_EQ(hidden.right, 0);
    EXPECT_EQ(hidden.bottom, 0);
    EXPECT_EQ(hidden.top, 0);

    system->setVisible(true);
    system->updateMarginForSubscriptions();
    // Hiding does not lose the margin for good: shown again and updated, the system reports it
    // once more.
    EXPECT_GT(system->marginForSubscriptions().left, 0);
    system->setDisplayAllowed(false);
    // No update is called here: once display is not allowed, the reported margin is 0 right away.
    EXPECT_EQ(system->marginForSubscriptions().left, 0);
}
