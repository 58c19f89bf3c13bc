// The polar system: its axes as setChart makes them, the mapping of data
// onto the circle, the steps that choose a zoom level (including frames of
// no size and radius axes of a single tick), the levels built on demand as
// the zoom changes, the border and circles a level holds, its margins and
// its settings dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonAxis.h"
#include "GrafonPolarSystem.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSeriesSettings.h"
#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "GrafonValueAxisProjections.h"
#include "NDictionary.h"
#include "NFont.h"
#include "NGLNotifierRenderer.h"
#include "NGLTextLabel.h"
#include "NMainThreadDispatcher.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace polarsystemtests {

// Ticks on both axes without data: a range of count - 1 steps of 1.
void setTicks(GrafonValueAxis* axis, int64_t count)
{
    // Tick i sits at value i. A count of 1 leaves min and max both at 0, the case with no range to
    // divide by that the single tick test needs.
    axis->m_min = 0;
    axis->m_max = double(count - 1);
    axis->m_step = 1;
    axis->m_tickCount = count;
    axis->m_length = 1;
}

// The level's nodes drawn with this effect key (51 circles and border, 52
// radii lines).
std::vector<NGLShadedObject*> nodesWithEffect(NGLSceneObject* level, int32_t key)
{
    // The vector holds bare pointers that keep nothing alive, so use them while the level still
    // owns its nodes, and gather them again after a new layout.
    std::vector<NGLShadedObject*> found;
    NSmartPtr<NArray> nodes = level->subObjects();
    for (uint64_t i = 0; nodes && i < nodes->count(); ++i) {
        // The query gives null for a child of another class, so such children are skipped, not
        // cast. A level without a child array yields an empty list.
        NGLShadedObject* node = NQueryClass<GrafonValueAxisLineDisplayer>(nodes->objectAtIndexNR(i));
        if (node && node->effectKey() == key)
            found.push_back(node);
    }
    return found;
}

// The radius ticks: the line displayers placed by a transform of their own
// (the lines and circles are drawn in the node's own space).
std::vector<NGLShadedObject*> tickNodes(NGLSceneObject* level)
{
    std::vector<NGLShadedObject*> found;
    NSmartPtr<NArray> nodes = level->subObjects();
    for (uint64_t i = 0; nodes && i < nodes->count(); ++i) {
        GrafonValueAxisLineDisplayer* node = NQueryClass<GrafonValueAxisLineDisplayer>(nodes->objectAtIndexNR(i));
        // An untouched transform has exactly 1 in m[0], so the exact comparison is enough. Ticks
        // are scaled to the screen, by 1 / 600 in the placement test, which keeps them well away
        // from 1.
        if (node && node->transform().m[0] != 1)
            found.push_back(node);
    }
    return found;
}

// Adds both effect keys, so that a test row can state a single total for radii lines, circles and
// border.
uint64_t gridNodes(NGLSceneObject* level)
{
    return nodesWithEffect(level, 51).size() + nodesWithEffect(level, 52).size();
}

// Counts the slots that hold decorations, whereas levelCount() also counts the slots still empty.
// In the zoom test that is 1 built level out of 15.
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
    EXPECT_EQ(system->azimuthAxis()->kind(), 6);
    EXPECT_EQ(system->radiusAxis()->kind(), 7);
    EXPECT_EQ(system->valueAxisForKind(6).get(), system->azimuthAxis());
    EXPECT_EQ(system->valueAxisForKind(7).get(), system->radiusAxis());
    // A kind that belongs to neither axis must give null, not fall back to one of the two.
    EXPECT_EQ(system->valueAxisForKind(2), nullptr);
    EXPECT_FALSE(system->azimuthAxis()->m_shouldBeautifyMinAndMax);
    EXPECT_EQ(system->azimuthAxis()->m_minTickSpacing, 50);
    EXPECT_EQ(system->radiusAxis()->m_minTickSpacing, 20);
    // The placement test near the end depends on this default: it switches on the minor ticks
    // alone and expects ticks at the odd positions only.
    EXPECT_FALSE(system->radiusAxis()->m_majorTicks->visible());
    for (GrafonValueAxis* axis : {system->azimuthAxis(), system->radiusAxis()}) {
        EXPECT_EQ(axis->m_minorTicks->m_length, 5.0f);
        EXPECT_FALSE(axis->m_hasOffset);
    }
    ASSERT_NE(system->grid(), nullptr);
    EXPECT_EQ(system->grid()->axis(), system->azimuthAxis());
    EXPECT_EQ(system->grid()->crossAxis(), system->radiusAxis());
    EXPECT_TRUE(system->m_borderVisible);
    EXPECT_EQ(system->m_borderThickness, 2.0f);
}

// The expected angles follow pi / 2 - 2 pi (value - min) / (max - min). For 20 in the range 10 to
// 50 that is a quarter turn back from the top, so 0. The maximum makes a full turn and stays at -3
// pi / 2: the angle is not wrapped, though it points to the top again.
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
    const Row rows[] = {{10, M_PI / 2}, {20, 0}, {30, -M_PI / 2}, {50, -3 * M_PI / 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.azimuth);
        // Both arguments are passed by reference: angle carries the azimuth value in and the
        // radians out, so it has to be loaded afresh for each row.
        double radius = 0, angle = row.azimuth;
        system->resolveCoords(radius, angle);
        EXPECT_NEAR(angle, row.angle, 1e-12);
        EXPECT_NEAR(std::cos(angle), std::cos(row.angle), 1e-12);
    }
    // An axis with no range counts in ticks: index 1 of 4 is a quarter.
    azimuth->m_min = azimuth->m_max = azimuth->m_step = 0;
    // The divisor here is the tick count 4, not the 3 gaps between ticks: pi / 2 - 2 pi x 1 / 4 =
    // 0. Dividing by 3 would put the last tick, index 3, on top of the first.
    azimuth->m_tickCount = 4;
    double radius = 0, angle = 1;
    system->resolveCoords(radius, angle);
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
    // A step of -1 means that nothing fits. The ratio 20 / 0 has no finite value and 500 / 400 is
    // above 1, where asin has no real result, so both cases must end in -1 before a NaN can become
    // a step. Otherwise the azimuth step rounds up: 30 ticks over 27.9 labels is 1.08, so step 2,
    // and 48 over 17.4 is 2.76, so step 3.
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
    // An extent of 600 gives 600 / 40 = 15 rings, for which 30 plain ticks take step 2, as in the
    // zoom test. Category ticks may not use an even step, so the result is 3. At 400 the step is 3
    // already and stays.
    EXPECT_EQ(GrafonPolarSystem::radiusStepFor(20, 600, 30, true), 3);

    // Half a tick step apart; one tick or none leaves every ring at the centre.
    EXPECT_DOUBLE_EQ(GrafonPolarSystem::radiusPositionDistance(1, 5, 1), 0.125);
    // Five ticks leave 4 gaps, and each gap holds two positions, so the unit radius is cut into 8:
    // 1 / 8 = 0.125. A step of 2 doubles the distance to 0.25.
    EXPECT_DOUBLE_EQ(GrafonPolarSystem::radiusPositionDistance(1, 5, 2), 0.25);
    // With these counts, count - 1 is 0 or negative, so there is no gap to divide the radius by
    // and the distance has to be 0.
    for (int64_t count : {1, 0, -3}) {
        const double r = GrafonPolarSystem::radiusPositionDistance(1, count, 1);
        EXPECT_EQ(r, 0) << count;
        // An infinite distance would make this product NaN, and NaN equals nothing, so the centre
        // tick would lose its place.
        EXPECT_EQ(0 * r, 0) << "the centre tick is at 0, not NaN";
    }
}

TEST(PolarSystem, AViewportOfNoSizeBuildsNoLevelAndASingleTickRadiusBuildsOne)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    setTicks(system->azimuthAxis(), 8);
    setTicks(system->radiusAxis(), 1);
    // An extent of 0 gives steps of -1, so layout() has no level to build and the current level is
    // -1, not index 0.
    h.chart->viewport()->setFrame(NRect{{0, 0}, {0, 0}});
    system->layout();
    EXPECT_EQ(builtLevels(system), 0u);
    EXPECT_EQ(system->currentLevel(), -1);

    h.chart->viewport()->setFrame(NRect{{0, 0}, {600, 600}});
    // A spacing of 0 asks for every tick, which gives step 1. The level index is the factor less
    // one, hence 0 below.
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
    // The two steps come back through the reference arguments and the level factor is the return
    // value. The factor is 1 like the radius step, although the azimuth step is 3.
    EXPECT_EQ(system->calcIFactor(azimuthStep, radiusStep), 1);
    EXPECT_EQ(radiusStep, 1);
    // The azimuth axis still has its default spacing of 50, so this is the case of 48 ticks on an
    // extent of 400 from the steps table.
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
    // Hidden axes leave no level slots at all, which differs from slots that are still waiting to
    // be built.
    EXPECT_EQ(system->levelCount(), 0u);
    EXPECT_EQ(system->sceneObject()->subObjects()->count(), 0u);
    // With a visible radius axis this shrinking would matter: at spacing 20 the rings that fit
    // drop from 600 / 40 = 15 to 60 / 40 = 1.5. That no relayout is wanted therefore comes from
    // both axes being hidden.
    h.chart->viewport()->setFrame(NRect{{0, 0}, {60, 60}});
    EXPECT_FALSE(system->needsRelayoutDueToZoom());

    system->radiusAxis()->setVisible(true);
    EXPECT_TRUE(system->needsRelayoutDueToZoom()) << "the stored factor is that of no level";
}

TEST(PolarSystem, CirclesAndBorderNeedThreeDirections)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    // Spacings of 0 keep both steps at 1, so each row lands on level 0 and the node count depends
    // only on the directions and the border.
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
    // The four radius ticks lie at positions 0, 2, 4 and 6, and the one at 0 is the centre, which
    // has no circle. The border takes the place of the circle at 6, so the total is 4 both ways: 1
    // + 2 + 1 or 1 + 3. The radii lines share one node, so 8 directions count no more than 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.directions << (row.border ? " with border" : ""));
        setTicks(system->azimuthAxis(), row.directions);
        setTicks(system->radiusAxis(), 4);
        system->m_borderVisible = row.border;
        // The ticks and the border flag are plain fields written directly, so layout() has to run
        // before the level shows them. The level is fetched afterwards, for each row anew.
        system->layout();
        ASSERT_EQ(system->currentLevel(), 0);
        NGLSceneObject* level = system->levelDecorations(0);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(polarsystemtests::gridNodes(level), row.nodes);
    }
}

TEST(PolarSystem, ZoomBuildsAMissingLevelOnDemandAndKeepsBuiltOnes)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    GrafonRotateRenderTree* viewport = h.chart->viewport();
    setTicks(system->azimuthAxis(), 48);
    setTicks(system->radiusAxis(), 30);
    // The limit is raised before zooming so that the factor of 1.5 used later lies within it.
    viewport->setMaxDirectionalZoom(NPoint{4, 4});
    viewport->setFrame(NRect{{0, 0}, {400, 400}});
    system->layout();
    // Radius: 400 / 40 = 10 rings of 30 ticks, step 3; azimuth step 3.
    ASSERT_EQ(system->levelFactor(), 3);
    EXPECT_EQ(system->levelCount(), 15u);
    EXPECT_EQ(builtLevels(system), 1u);
    // Factor 3 is stored at index 2: the index is the factor less one throughout this test.
    EXPECT_EQ(system->currentLevel(), 2);
    // The smart pointer keeps this level alive by itself. Its parent can then be checked after it
    // leaves the scene, and the later identity check cannot be met by a new object at a reused
    // address.
    NSmartPtr<NGLSceneObject> third = system->levelDecorations(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->parent().get(), system->sceneObject());

    // Zoomed by 1.5 the radius fits 15 rings: step 2.
    viewport->setDirectionalZoom(1.5f, 1.5f);
    // Runs the work queued for the main thread to its end, so that the checks below see the
    // finished zoom change and not a state halfway.
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(system->levelFactor(), 2);
    EXPECT_EQ(system->currentLevel(), 1);
    // The old level is detached from the scene but keeps its slot, so two levels now count as
    // built.
    EXPECT_EQ(builtLevels(system), 2u);
    NSmartPtr<NGLSceneObject> second = system->levelDecorations(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parent().get(), system->sceneObject());
    EXPECT_EQ(third->parent().get(), nullptr) << "level 3 is taken out";

    viewport->setDirectionalZoom(1, 1);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(system->currentLevel(), 2);
    // Going back to factor 3 finds its slot filled. The count stays at 2, and only the parents of
    // the two levels change over.
    EXPECT_EQ(builtLevels(system), 2u);
    EXPECT_EQ(system->levelDecorations(2), third.get()) << "level 3 is shown again, not rebuilt";
    EXPECT_EQ(third->parent().get(), system->sceneObject());
    EXPECT_EQ(second->parent().get(), nullptr);
}

TEST(PolarSystem, ADictionaryRoundTripRestoresTheBorder)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    // The flag and the thickness differ from their defaults, true and 2, so a restore that did
    // nothing could not pass. A float holds 3.5 exactly, which allows the exact comparison after
    // the round trip.
    system->m_borderVisible = false;
    system->m_borderThickness = 3.5f;
    system->setBorderColor(NColor::colorWithRGBA32(NColorRGBA32::withWord(0x80402010u)));
    system->radiusAxis()->m_minTickSpacing = 33;
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    system->serializeToDict(dict);
    // Writer and reader must agree on this exact key. With another spelling, dictionaries already
    // written would no longer restore the flag.
    NSmartPtr<NNumber> stored = dict->objectForKey<NNumber>(testsupport::str("borderVsiible"));
    ASSERT_NE(stored, nullptr) << "the key keeps its stored spelling";
    EXPECT_FALSE(stored->boolValue());
    ASSERT_NE(dict->objectForKey<NDictionary>(testsupport::str("radiusAxis")), nullptr);
    ASSERT_NE(dict->objectForKey<NDictionary>(testsupport::str("grid")), nullptr);

    drawertest::DrawerHarness other;
    GrafonPolarSystem* restored = other.chart->polarSystem();
    // Checks the starting state first: the false expected after the restore can then only come
    // from the dictionary.
    ASSERT_TRUE(restored->m_borderVisible);
    restored->deserializeFromDict(dict);
    EXPECT_FALSE(restored->m_borderVisible);
    EXPECT_EQ(restored->m_borderThickness, 3.5f);
    ASSERT_NE(restored->borderColor(), nullptr);
    EXPECT_EQ(restored->borderColor()->rgba32().word(), 0x80402010u);

    // Missing keys leave the fields as they are.
    restored->deserializeFromDict(NMutableDictionary::mutableDictionary());
    // The default is true, so false here shows that an absent key does not reset the field.
    EXPECT_FALSE(restored->m_borderVisible);
}

TEST(PolarSystem, LabelsTakeMarginsThatAnInvisibleSystemDoesNotReport)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    // The margins are taken from the size of the labels, and an axis without a font makes no
    // labels.
    system->azimuthAxis()->setFont(NFont::systemFontOfSize(12));
    system->radiusAxis()->setFont(NFont::systemFontOfSize(12));
    system->updateData();
    // Axes are shown once the data allows them.
    system->azimuthAxis()->setDisplayAllowed(true);
    // Set by hand in place of data, and after updateData(), so that this call cannot overrule it.
    system->radiusAxis()->setDisplayAllowed(true);
    system->updateMarginForSubscriptions();
    const NGLMargin shown = system->marginForSubscriptions();
    EXPECT_GT(shown.left, 0);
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
    EXPECT_GT(system->marginForSubscriptions().left, 0);
    system->setDisplayAllowed(false);
    // Here updateMarginForSubscriptions() is not called again: disallowing display has to bring
    // the reported margin to 0 at once.
    EXPECT_EQ(system->marginForSubscriptions().left, 0);
}

// A level of 8 category directions and 5 radius ticks (0 to 4 over the
// unit radius): an azimuth label beyond the rim at each direction, radius
// ticks across every direction at the odd positions, and the radius labels
// left of the even positions of the first direction only; each label under
// the projection its origin (in the decorations) moves.
TEST(PolarSystem, ALevelPlacesAzimuthLabelsAtTheRimAndRadiusTicksAndLabelsOnTheFirstDirection)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* system = h.chart->polarSystem();
    GrafonValueAxis* azimuth = system->azimuthAxis();
    GrafonValueAxis* radius = system->radiusAxis();
    const char* names[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    NSmartPtr<NMutableArray> categories = NMutableArray::mutableArray();
    for (const char* name : names)
        categories->addObject(testsupport::str(name));
    azimuth->m_ticks = categories;
    setTicks(azimuth, 8);
    setTicks(radius, 5);
    // Every tick is wanted, so both steps are 1 and the level is index 0, with 8 azimuth and 5
    // radius labels.
    azimuth->m_minTickSpacing = radius->m_minTickSpacing = 0;
    azimuth->setFont(NFont::systemFontOfSize(12));
    radius->setFont(NFont::systemFontOfSize(12));
    radius->m_minorTicks->setVisible(true);
    // Set before layout(), because the ticks' transforms are scaled by the smaller side of this
    // rectangle, 600.
    h.manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {800, 600}});
    h.chart->viewport()->setFrame(NRect{{0, 0}, {600, 600}});
    system->layout();
    ASSERT_EQ(system->currentLevel(), 0);
    NGLSceneObject* decorations = system->levelDecorations(0);
    NGLSceneObject* labels = system->levelLabels(0);
    ASSERT_TRUE(decorations && labels);
    // The labels hang in the picking tree and the decorations under the system's own node, so a
    // level lives in two places, joined by the projections' origins.
    EXPECT_EQ(labels->parent().get(), static_cast<NGLSceneObject*>(h.chart->pickingTree()));

    NSmartPtr<NArray> projections = labels->subObjects();
    ASSERT_EQ(projections->count(), 8u + 5u);
    int azimuthLabels = 0, radiusLabels = 0;
    for (uint64_t i = 0; i < projections->count(); ++i) {
        NGLProjection* projection = NQueryClass<NGLProjection>(projections->objectAtIndexNR(i));
        ASSERT_NE(projection, nullptr);
        ASSERT_EQ(projection->subObjects()->count(), 1u);
        NGLTextLabel* label = NQueryClass<NGLTextLabel>(projection->subObjects()->objectAtIndexNR(0));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(projection->origin(), nullptr);
        EXPECT_EQ(projection->origin()->parent().get(), decorations);
        const NTransform at = projection->origin()->transform();
        const NSize size = label->sizeOfText();
        // The class of the origin tells the two kinds of label apart, and the names run crosswise:
        // azimuth labels have the radius origin and radius labels the azimuth origin. The counters
        // also require each kind to come in tick order.
        if (GrafonRadiusProjectionOrigin* origin = NQueryClass<GrafonRadiusProjectionOrigin>(projection->origin())) {
            // Direction k at pi/2 - k pi/4, clockwise from the top.
            const int k = azimuthLabels++;
            SCOPED_TRACE(names[k]);
            EXPECT_EQ(std::string(label->text()->UTF8String()), std::string(names[k]));
            // Elements 12 and 13 hold the translation. For k = 2, "E", the angle is 0, so the
            // origin is at (1, 0), on the rim itself.
            EXPECT_NEAR(at.m[12], std::cos(M_PI / 2 - k * M_PI / 4), 1e-6);
            EXPECT_NEAR(at.m[13], std::sin(M_PI / 2 - k * M_PI / 4), 1e-6);
            EXPECT_EQ(origin->m_labelSize.width, size.width);
            EXPECT_EQ(label->frame().size.width, std::trunc(size.width));
        } else {
            GrafonAzimuthProjectionOrigin* tick = NQueryClass<GrafonAzimuthProjectionOrigin>(projection->origin());
            ASSERT_NE(tick, nullptr);
            // Tick i of the radius at 2i positions of 1 / 8 up the first
            // direction (straight up).
            const int i = radiusLabels++;
            SCOPED_TRACE(i);
            EXPECT_EQ(std::string(label->text()->UTF8String()), std::string(radius->doubleToString(i)->UTF8String()));
            EXPECT_NEAR(at.m[12], 0, 1e-6);
            // Tick i is at position 2i of 0.125 each: tick 3 is at 0.75, and tick 4 reaches the
            // rim at 1.
            EXPECT_NEAR(at.m[13], i * 0.25, 1e-6);
            // The shift to the left covers the text width, a padding of 5 and half the ticks'
            // outer length, so the label clears the ticks across the ray.
            EXPECT_EQ(tick->m_labelShift, float(size.width + 5 + radius->outerLengthOfTicks() / 2));
            EXPECT_EQ(label->frame().size.width, std::trunc(size.width + 5));
            EXPECT_EQ(label->frame().size.height, std::trunc(size.height + 5));
        }
    }
    EXPECT_EQ(azimuthLabels, 8);
    EXPECT_EQ(radiusLabels, 5);

    // The minor ticks at the 4 odd positions of each direction (the major
    // ticks are hidden), each across its direction and scaled to the
    // screen's smaller side.
    const std::vector<NGLShadedObject*> ticks = polarsystemtests::tickNodes(decorations);
    ASSERT_EQ(ticks.size(), 8u * 4u);
    const NRect screen = h.manager->notifierRenderer()->deviceScreenRect();
    const double scale = 1 / std::min(screen.size.width, screen.size.height);
    for (size_t t = 0; t < ticks.size(); ++t) {
        // The ticks must come grouped by direction, from the centre outwards. For t = 6, k is 1
        // and j is 5, so the tick lies on the "NE" ray at 5 x 0.125 = 0.625.
        const int k = int(t / 4), j = 2 * int(t % 4) + 1;
        const double a = M_PI / 2 - k * M_PI / 4;
        const NTransform m = ticks[t]->transform();
        SCOPED_TRACE(testing::Message() << "direction " << k << " position " << j);
        EXPECT_NEAR(m.m[12], std::cos(a) * j * 0.125, 1e-6);
        EXPECT_NEAR(m.m[13], std::sin(a) * j * 0.125, 1e-6);
        // The model's tick direction (0, 1) turns perpendicular to the ray.
        EXPECT_NEAR(m.m[4] * std::cos(a) + m.m[5] * std::sin(a), 0, 1e-6);
        EXPECT_NEAR(std::hypot(m.m[4], m.m[5]), scale, 1e-6);
    }

    // Without fonts no label is made; hidden radius axis: no ticks.
    azimuth->setFont(nullptr);
    radius->setFont(nullptr);
    system->layout();
    EXPECT_EQ(system->levelLabels(0)->subObjects()->count(), 0u);
    // The fonts affect the labels only, so all 8 x 4 ticks are still there.
    EXPECT_EQ(polarsystemtests::tickNodes(system->levelDecorations(0)).size(), 32u);
    radius->setVisible(false);
    system->layout();
    EXPECT_EQ(polarsystemtests::tickNodes(system->levelDecorations(0)).size(), 0u);
}

// Under a wheel record the node turns about Z by the wheel's angle; drawn
// offscreen it moves so that the circle keeps the plotting rectangle's
// centre; without a record it prepares like any node.
TEST(PolarSystem, TheSceneNodeTurnsWithTheWheelAndRecentresOffscreen)
{
    drawertest::DrawerHarness h;
    h.manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {800, 600}});
    GrafonPolarSceneObject* node = NQueryClass<GrafonPolarSceneObject>(h.chart->polarSystem()->sceneObject());
    ASSERT_NE(node, nullptr);
    NTransform parent = NTransform::makeTranslation(0.1f, -0.2f, 0);
    parent.scale(0.5f, 0.5f, 1);
    // The rectangle's centre is (300, 200). Twice that gives the 600 and 400 in the expected
    // translation below, and 800 / 400 and 600 / 300 are the screen's size over the rectangle's.
    const NRect plot{{100, 50}, {400, 300}};
    struct Case {
        const char* what;
        bool wheel;
        float angle;
        bool offscreen;
        double tx, ty; // the world translation expected
    };
    // Offscreen: tx = (0.1 + (1 - 600 / 800) x 0.5) x 800 / 400 = 0.45 and
    // ty = (-0.2 + (1 - 400 / 600) x 0.5) x 600 / 300 = -1 / 15.
    const Case cases[] = {{"no wheel", false, 0, false, 0.1, -0.2},
                          {"wheel", true, 0.7f, false, 0.1, -0.2},
                          {"wheel offscreen", true, 0.7f, true, 0.45, -1.0 / 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh info, so no wheel record is left over from the case before.
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(parent, NTransform(), NTransform(), plot, plot, 0,
                                                                     false, false, 1, NPoint{0, 0});
        if (c.wheel)
            info->userInfo = GrafonWheelInfo::wheelInfo(false, 1, c.angle, c.offscreen);
        const NTransform world = node->prepare(info);
        EXPECT_NEAR(world.m[12], c.tx, 1e-6);
        EXPECT_NEAR(world.m[13], c.ty, 1e-6);
        // Turned about Z by the angle (the parent halves it).
        const NTransform turned = parent * NTransform::makeRotationZ(c.angle);
        // These four elements hold the rotation and scale in the plane. They are the same
        // offscreen, so recentring changes the translation alone. With angle 0 the expected matrix
        // is simply the parent's.
        for (int i : {0, 1, 4, 5})
            EXPECT_NEAR(world.m[i], turned.m[i], 1e-6) << i;
        EXPECT_NEAR(std::hypot(world.m[0], world.m[1]), 0.5, 1e-6);
        // prepare() must also store the transform it returns in the node.
        EXPECT_EQ(node->worldTransformNonatomic().m[12], world.m[12]);
    }
}
