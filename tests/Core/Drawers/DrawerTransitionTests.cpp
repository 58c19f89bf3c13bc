// The drawer base's transition (key 14): what playTransition posts and
// how the render side's value moves frame by frame on the harness clock,
// the null value, the hand-over to the frame record in prepare, and the
// contract violations of the drawer base.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonDrawer.h"
#include "NColor.h"
#include "NGLTexture.h"
#include "NNumber.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"
#include "TestSupport.h"

namespace drawertransitiontests {

N_DECLARE_CLASSNAME(TransitionLog);

// A drawer that remembers every value its render side got for key 14.
class TransitionLog : public NInherits<TransitionLog, GrafonDrawer, TransitionLog_className> {
public:
    bool setValueForProp(NObject* value, int key) override
    {
        if (key == GrafonDrawerTransitionPropKey) {
            NNumber* number = NQueryClass<NNumber>(value);
            values.push_back(number ? number->floatValue() : NAN);
        }
        return GrafonDrawer::setValueForProp(value, key);
    }
    std::vector<float> values;
};

N_DEFINE_CLASSNAME(TransitionLog);

struct Step {
    double advance; // seconds before the frame
    float expected; // the render side's value after it
};

struct TransitionCase {
    const char* name;
    float delay;
    bool reverse;
    // Values the render side got in the first frame.
    std::vector<float> firstFrame;
    std::vector<Step> steps;
};

TEST(DrawerTransition, PlayTransitionPostsThePreviousStateFirstOnlyWhenItStartsAtOnce)
{
    // Duration 1 s. An animation entry with a delay waits for it from its
    // first frame, ends the delay in the first frame past it, starts its
    // clock (showing the from-value) in the next and then runs linearly.
    const std::vector<Step> afterShortDelay = {{0.0005, 0}, {0.0006, 0}, {0, 0}, {0.25, 0.25f}, {0.75, 1}};
    const TransitionCase cases[] = {
        {"delay 0", 0, false, {0}, afterShortDelay},
        {"negative delay", -2, false, {0}, afterShortDelay},
        {"NaN delay", NAN, false, {0}, afterShortDelay},
        {"delay 0.5: no 0 first, the old value stays", 0.5f, false, {}, {{0.4, 1}, {0.1, 1}, {0, 0}, {0.25, 0.25f}}},
        {"reverse: from 1 at once", 0, true, {1}, {{0.25, 0.75f}, {0.75, 0}}},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        NSmartPtr<TransitionLog> drawer = h.drawerFor<TransitionLog>(h.addSeries({{1, 1}}));
        drawer->playTransition(1, c.delay, c.reverse);
        h.frame();
        EXPECT_EQ(drawer->values, c.firstFrame);
        EXPECT_EQ(drawer->transitionNonatomic(), c.firstFrame.empty() ? 1.0f : c.firstFrame.back());
        for (const Step& step : c.steps) {
            h.frame(step.advance);
            EXPECT_FLOAT_EQ(drawer->transitionNonatomic(), step.expected) << "after " << step.advance << " s more";
        }
    }
}

TEST(DrawerTransition, ValuesSetStoppedAndNullReachTheRenderSide)
{
    drawertest::DrawerHarness h;
    NSmartPtr<TransitionLog> drawer = h.drawerFor<TransitionLog>(h.addSeries({{1, 1}}));
    drawer->setTransition(0.25f);
    EXPECT_FLOAT_EQ(drawer->transition(), 0.25f) << "the update side reads the pending value";
    h.frame();
    EXPECT_FLOAT_EQ(drawer->transitionNonatomic(), 0.25f);

    drawer->playTransition(1, 0, false);
    h.frame();
    h.frame(0.002);
    h.frame();
    h.frame(0.5);
    drawer->stopTransition();
    h.frame(0.25);
    EXPECT_FLOAT_EQ(drawer->transitionNonatomic(), 0.5f) << "stopped where it was";
    h.frame(1);
    EXPECT_FLOAT_EQ(drawer->transition(), 0.5f);

    EXPECT_TRUE(drawer->setValueForProp(nullptr, GrafonDrawerTransitionPropKey));
    EXPECT_EQ(drawer->transitionNonatomic(), 1.0f);
}

TEST(DrawerTransition, PrepareHandsTheTransitionToTheFrameRecord)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonDrawer> drawer = h.drawerFor<GrafonDrawer>(h.addSeries({{1, 1}}));
    drawer->setTransition(0.375f);
    h.frame();
    NSmartPtr<GrafonZoomInfo> zoom = GrafonZoomInfo::zoomInfo(true, 2, GrafonZoomDirectionBoth, {1, 1}, {0, 0});
    h.draw(drawer, zoom);
    EXPECT_EQ(zoom->transition, 0.375f) << "a zoom record is a GrafonUserInfo too";

    // Under a tree that hands no chart record the drawer prepares as any
    // scene object.
    NSmartPtr<NGLPrepareInfo> plain = NGLPrepareInfo::prepareInfo(
        NTransform::makeTranslation(1, 2, 3), NTransform(), NTransform(), NRect{}, NRect{}, 0, false, false, 1, {});
    NTransform world = drawer->prepare(plain);
    EXPECT_EQ(world.m[12], 1.0f);
}

TEST(DrawerTransition, SeriesListPostedByTheUpdateIsKeptAsANewArray)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> first = h.addSeries({{1, 1}});
    NSmartPtr<GrafonDrawer> drawer = h.drawerFor<GrafonDrawer>(first);
    h.update();
    h.frame();
    ASSERT_NE(drawer->renderSeriesNonatomic(), nullptr);
    EXPECT_NE(drawer->renderSeriesNonatomic(), static_cast<NArray*>(drawer->series()));
    EXPECT_EQ(drawer->renderSeriesNonatomic()->count(), 1u);
    EXPECT_EQ(drawer->renderSeriesNonatomic()->objectAtIndexNR(0), static_cast<NObject*>(first.get()));
    EXPECT_TRUE(drawer->setValueForProp(nullptr, GrafonDrawerSeriesPropKey));
    EXPECT_EQ(drawer->renderSeriesNonatomic(), nullptr);

    drawer->removeAllSeries();
    EXPECT_EQ(first->drawer(), nullptr);
    EXPECT_EQ(drawer->series()->count(), 0u);
}

// A texture brush is a brush an application may give: where a drawer
// takes colours it gives its background colour, premultiplied (transparent
// black without one), for both ends.
TEST(DrawerContract, ATextureBrushGivesItsBackgroundColour)
{
    NSmartPtr<GrafonDrawer> drawer = NNew<GrafonDrawer>();
    NSmartPtr<NWTextureBrush> texture = NWTextureBrush::textureBrush();
    GrafonVector a(9, 9, 9, 9), b(9, 9, 9, 9);
    drawer->obtainColorsFromBrush(texture, a, b);
    EXPECT_EQ(std::vector<float>({a.x, a.y, a.z, a.w}), std::vector<float>({0, 0, 0, 0}));
    texture->setBackgroundColor(NColor::colorWithRGBAFloat(1, 0.5f, 0, 0.5f));
    drawer->obtainColorsFromBrush(texture, a, b);
    for (const GrafonVector& end : {a, b}) {
        EXPECT_NEAR(end.x, 0.5f, 0.005);
        EXPECT_NEAR(end.y, 0.25f, 0.005);
        EXPECT_NEAR(end.z, 0.0f, 0.005);
        EXPECT_NEAR(end.w, 0.5f, 0.005);
    }
}

TEST(DrawerContract, ViolationsStopWithTheirMessages)
{
    testsupport::routeDebugOutputToStderr();
    struct DeathCase {
        const char* name;
        void (*body)();
        const char* message;
    };
    const DeathCase cases[] = {
        {"transition without a render manager", [] { NNew<GrafonDrawer>()->transition(); },
         "NGLRenderManager fatal error: no prop found by request, may be you forgot to add it to getValueForProp "
         "method of your class"},
        {"transition that is not a number",
         [] {
             drawertest::DrawerHarness h;
             NSmartPtr<GrafonDrawer> drawer = h.drawerFor<GrafonDrawer>(h.addSeries({{1, 1}}));
             h.manager->addToTransaction(drawer, testsupport::str("soon"), GrafonDrawerTransitionPropKey);
             drawer->transition();
         },
         "NGLRenderManager fatal error: no prop found by request"},
    };
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.body(), c.message);
    }
}

} // namespace drawertransitiontests
