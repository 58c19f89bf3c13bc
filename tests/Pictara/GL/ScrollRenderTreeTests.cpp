// The scroll render tree and the rotate render tree on the recording back
// end: defaults, the springs of pans and pinches, glide and bounce frame by
// frame, the locked point, and the angles of the rotate tree. Screen
// positions are read from the world transform the tree hands a probe
// object, as anything drawn in the tree would see it.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLRotateRenderTree.h"
#include "NGLScrollBar.h"
#include "NGLScrollRenderTree.h"
#include "TestSupport.h"

using namespace gltest;

namespace scrolltreetests {

// This frame time also enters the expected numbers: a glide velocity of 900 moves the pivot by 900
// / 60 = 15 in one step.
constexpr float kStep = 1.0f / 60;

// Compares exactly, which holds because the expected rectangles are small whole numbers that both
// sides represent without rounding.
bool scrollSameRect(const NRect& a, const NRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

// The tolerance is needed because points read through the probe have gone through a
// single-precision transform.
bool samePoint(const NPoint& a, const NPoint& b) { return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4; }

N_DECLARE_CLASSNAME(Placed);
N_DEFINE_CLASSNAME(Placed);

// A scene object that shows where the tree puts a content point.
class Placed : public NInherits<Placed, NGLSceneObject, Placed_className> {
public:
    // The point goes in with w = 1 so that the translation of the transform applies to it. The
    // transform is the render-side one, so a frame or a prepareScene call has to come between a
    // change to the tree and the reading.
    NPoint onScreen(const NPoint& content) const
    {
        NVector v(float(content.x), float(content.y), 0, 1);
        worldTransformNonatomic().transform(v);
        return NPoint{v.x, v.y};
    }
};

// A 200 x 100 surface with one tree covering it.
class ScrollTrees : public ::testing::Test {
protected:
    // The fake clock stands still between calls to advance, so animations progress by exactly the
    // time a test gives them. The view port has the size of the frame that make() sets, so at zoom
    // 1 one content unit is one screen unit.
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 200, 100, false);
    }
    // The shared dispatcher outlives the fixture, so whatever is still queued on it after the
    // cleanup is run here and not during a later test.
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Builds a tree of the given type with a fresh probe inside it, and runs one frame so that the
    // posted frame rectangle is applied before the test begins. Calling it again replaces the
    // probe, which then belongs to the newest tree.
    template <class Tree> NSmartPtr<Tree> make()
    {
        NSmartPtr<Tree> tree = manager->createDefaultGLObject<Tree>();
        tree->setFrame(NRect{{0, 0}, {200, 100}});
        probe = manager->createDefaultGLObject<Placed>();
        tree->addSubObject(probe);
        frame(manager);
        return tree;
    }
    // A content of 1000 x 1000 with the view at its lower left corner.
    NSmartPtr<NGLScrollRenderTree> largeContent()
    {
        NSmartPtr<NGLScrollRenderTree> tree = make<NGLScrollRenderTree>();
        tree->setContentRect(NRect{{0, 0}, {1000, 1000}});
        // The pivot is the content point at the centre of the view. At zoom 1 the view is 200 x
        // 100, so (100, 50) puts its left and lower edges on 0, and a test can read the view's
        // left edge as pivot.x - 100.
        tree->setPivot(NPoint{100, 50});
        frame(manager);
        return tree;
    }
    // Frames of one sixtieth of a second until the tree rests, at most `limit`.
    int settle(NGLScrollRenderTree* tree, int limit = 1000)
    {
        int frames = 0;
        // prepareScene answers true while something still moves. The call that reports rest has
        // run as well but is not counted, and a result equal to the limit means the tree did not
        // come to rest.
        while (frames < limit && tree->prepareScene(kStep))
            ++frames;
        return frames;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Placed> probe;
};

} // namespace scrolltreetests

using namespace scrolltreetests;

TEST_F(ScrollTrees, ANewTreeHasItsDefaultsAndTakesItsFirstFrameAsContent)
{
    // The frame run inside make() is what gives the empty content its rectangle, so the content
    // and the pivot at its centre, (100, 50), can be checked without setting either.
    NSmartPtr<NGLScrollRenderTree> tree = make<NGLScrollRenderTree>();
    EXPECT_EQ(tree->zoom(), 1.0f);
    EXPECT_EQ(tree->minZoom(), 0.1f);
    EXPECT_EQ(tree->maxZoom(), 10.0f);
    EXPECT_TRUE(tree->panBouncingEnabled());
    EXPECT_TRUE(tree->zoomBouncingEnabled());
    NGLMargin margin = tree->scrollMargin();
    EXPECT_EQ(margin.left, 5);
    EXPECT_EQ(margin.right, 5);
    EXPECT_EQ(margin.bottom, 5);
    EXPECT_EQ(margin.top, 5);
    EXPECT_FALSE(tree->pointLocked());
    EXPECT_FALSE(tree->isInPanning());
    EXPECT_TRUE(scrollSameRect(tree->contentRect(), NRect{{0, 0}, {200, 100}}));
    EXPECT_EQ(tree->pivot().x, 100);
    EXPECT_EQ(tree->pivot().y, 50);

    // The content is no longer empty here, so the larger frame has to leave it at 200 x 100.
    tree->setFrame(NRect{{0, 0}, {300, 300}});
    frame(manager);
    EXPECT_TRUE(scrollSameRect(tree->contentRect(), NRect{{0, 0}, {200, 100}})) << "only an empty content";
}

// Each case starts with the view's left edge at 0 and drags at zoom 1, where one unit of
// translation moves the pivot by one unit the other way. With bouncing, a translation of 100 would
// take the pivot from 100 to 0 and the spring halves that, leaving it at 50 and the view's edge at
// -50.
TEST_F(ScrollTrees, APanPastTheEdgeGoesHalfWayWithBouncingAndStopsAtTheEdgeWithout)
{
    struct Case {
        bool bouncing;
        double translation; // to the right: the view moves left, past the content's left edge at 0
        double viewLeft;    // where the view's left edge ends up (the pivot less half the view)
    };
    const Case cases[] = {
        {true, 100, -50},   // 100 past the edge: half of it
        {false, 100, 0},    // held at the edge
        {true, 5000, -500}, // never farther than 0.9 of the extent from the centre (500 - 900 - 100)
        {true, -300, 300},  // inside the content: no spring
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLScrollRenderTree> tree = largeContent();
        tree->setPanBouncingEnabled(c.bouncing);
        frame(manager);
        tree->panBegan();
        tree->panChanged(NPoint{c.translation, 0}, NPoint{0, 0});
        // No frame runs between panChanged and this reading: the getter already shows the new
        // pivot before the render side has taken it.
        EXPECT_DOUBLE_EQ(tree->pivot().x - 100, c.viewLeft)
            << "bouncing " << c.bouncing << ", translation " << c.translation;
        tree->panEnded();
        frame(manager);
        manager->removeAllRenderers();
    }
}

// Works at zoom 2 so that the factors show: translation is divided by the zoom, while the glide
// velocity comes out multiplied by it. A velocity of (-300, 100) becomes (600, 200), with x
// reversed and y keeping its sign.
TEST_F(ScrollTrees, APanFollowsTheFingerAndHandsItsVelocityToTheGlide)
{
    NSmartPtr<NGLScrollRenderTree> tree = largeContent();
    tree->setZoom(2);
    frame(manager);
    NPoint start = tree->pivot();
    tree->panBegan();
    // The panning flag is checked after a frame on both sides of the pan, since beginning and
    // ending it are posted to the render side.
    frame(manager);
    EXPECT_TRUE(tree->isInPanning());
    tree->panChanged(NPoint{-40, 20}, NPoint{-300, 100});
    // The content follows the finger: right and up at half the speed at zoom 2.
    EXPECT_DOUBLE_EQ(tree->pivot().x, start.x + 20);
    EXPECT_DOUBLE_EQ(tree->pivot().y, start.y + 10);
    EXPECT_DOUBLE_EQ(tree->glideVelocity().x, 600);
    EXPECT_DOUBLE_EQ(tree->glideVelocity().y, 200);
    tree->panEnded();
    frame(manager);
    EXPECT_FALSE(tree->isInPanning());
}

// Starts at zoom 1, so the scale is the zoom asked for. A scale of 0.01 lies 0.09 below the
// minimum of 0.1 and springs to the midpoint, 0.055. For 100 the midpoint with the maximum of 10
// would be 55, but the pinch is held at 30. A scale of 2 is inside the limits and passes
// unchanged.
TEST_F(ScrollTrees, APinchPastAZoomLimitSpringsHalfWayAndReturnsToTheLimitAfterwards)
{
    struct Case {
        float scale;
        float pinched;
        float settled;
    };
    const Case cases[] = {{0.01f, 0.055f, 0.1f}, {100.0f, 30.0f, 10.0f}, {2.0f, 2.0f, 2.0f}};
    for (const Case& c : cases) {
        NSmartPtr<NGLScrollRenderTree> tree = largeContent();
        tree->pinchBegan();
        frame(manager);
        tree->pinchChanged(c.scale, 0);
        EXPECT_FLOAT_EQ(tree->zoom(), c.pinched) << "scale " << c.scale;
        frame(manager);
        tree->pinchEnded();
        frame(manager);
        // settle gives back its limit of 1000 when the tree keeps moving, so a smaller count is
        // the proof that the spring ended.
        EXPECT_LT(settle(tree), 1000) << "comes to rest";
        EXPECT_FLOAT_EQ(tree->zoom(), c.settled) << "scale " << c.scale;
        // One more step after rest shows that the zoom does not drift away from the limit again.
        tree->prepareScene(kStep);
        EXPECT_FLOAT_EQ(tree->zoomNonatomic(), c.settled) << "and stays there";
    }
}

// Limits that cross would hand std::clamp a lower bound above its upper
// one. The limit set last wins: a minimum above the maximum raises the
// maximum to it, a maximum below the minimum lowers the minimum, for the
// thread-safe setters and on the render side alike.
TEST_F(ScrollTrees, ZoomLimitsNeverCrossTheLimitSetLastWins)
{
    // minimumFirst tells which limit the first value goes to; the second value goes to the other
    // one, and 0 there means that no second limit is set. In the third case the minimum becomes 5,
    // then a maximum of 2 pulls it down, so both end at 2.
    struct Case {
        const char* what;
        bool renderSide;
        bool minimumFirst;
        float first, second;
        float minimum, maximum;
    };
    const Case cases[] = {
        {"a minimum above the maximum", false, true, 20.0f, 0.0f, 20.0f, 20.0f},
        {"a maximum below the minimum", false, false, 0.05f, 0.0f, 0.05f, 0.05f},
        {"the minimum then a lower maximum", false, true, 5.0f, 2.0f, 2.0f, 2.0f},
        {"on the render side, a minimum above", true, true, 20.0f, 0.0f, 20.0f, 20.0f},
        {"on the render side, a maximum below", true, false, 0.05f, 0.0f, 0.05f, 0.05f},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLScrollRenderTree> tree = largeContent();
        // Sets one limit by either of two routes: the public setter, or the property key with a
        // boxed number as the render side uses it. Both have to keep the limits in order, and both
        // are read back before a frame has run.
        auto set = [&](bool minimum, float zoom) {
            if (zoom == 0.0f)
                return;
            int key = minimum ? NGLScrollRenderTreeMinZoomPropKey : NGLScrollRenderTreeMaxZoomPropKey;
            if (c.renderSide)
                manager->setAtomicToObjectInRenderThread(tree, NNumber::numberWithFloat(zoom), key);
            else if (minimum)
                tree->setMinZoom(zoom);
            else
                tree->setMaxZoom(zoom);
        };
        set(c.minimumFirst, c.first);
        if (c.second != 0.0f)
            set(!c.minimumFirst, c.second);
        EXPECT_FLOAT_EQ(tree->minZoom(), c.minimum) << c.what << ", read before the frame";
        EXPECT_FLOAT_EQ(tree->maxZoom(), c.maximum) << c.what << ", read before the frame";
        frame(manager);
        // Zoom 1 lies outside the limits in each case, so the tree has to move it: with both
        // limits at 20 it ends at 20, with both at 0.05 it ends at 0.05.
        tree->setZoom(1.0f);
        frame(manager);
        settle(tree);
        EXPECT_FLOAT_EQ(tree->zoomNonatomic(), std::clamp(1.0f, c.minimum, c.maximum)) << c.what;
    }
}

// With bouncing off, the limit applies inside pinchChanged itself: the zoom is read straight after
// each call, with no frame and no settling, and has to be exactly on the limit.
TEST_F(ScrollTrees, WithoutZoomBouncingAPinchStopsAtTheLimits)
{
    NSmartPtr<NGLScrollRenderTree> tree = largeContent();
    tree->setZoomBouncingEnabled(false);
    frame(manager);
    tree->pinchBegan();
    frame(manager);
    tree->pinchChanged(100, 0);
    EXPECT_FLOAT_EQ(tree->zoom(), 10);
    tree->pinchChanged(0.001f, 0);
    EXPECT_FLOAT_EQ(tree->zoom(), 0.1f);
}

TEST_F(ScrollTrees, AGlideDecaysByATenthEachFrameAndStopsOnceItsStepIsOneUnit)
{
    for (bool aligned : {true, false}) {
        NSmartPtr<NGLScrollRenderTree> tree = largeContent();
        // The content is wide and the view starts in its middle, so the glide stays far from both
        // edges and no bounce mixes with the decay. The whole glide covers only about 150 units:
        // 15 + 13.5 + 12.15 and so on.
        tree->setContentRect(NRect{{0, 0}, {100000, 1000}});
        tree->setPivot(NPoint{50000, 50});
        tree->setPixelAligned(aligned);
        tree->panBegan();
        frame(manager);
        // The zero translation keeps the pivot at 50000 and leaves only the velocity, whose x is
        // reversed: -1000 for the finger is +1000 for the view.
        tree->panChanged(NPoint{0, 0}, NPoint{-1000, 0});
        tree->panEnded();
        frame(manager);
        EXPECT_DOUBLE_EQ(tree->glideVelocityNonatomic().x, 1000);

        EXPECT_TRUE(tree->prepareScene(kStep));
        // The decay is the single-precision 0.9.
        EXPECT_NEAR(tree->glideVelocityNonatomic().x, 900, 1e-4);
        // The decay comes before the move: the step uses 900, not 1000, which gives 15 units and
        // not 16.7.
        EXPECT_NEAR(tree->pivot().x, 50015, 1e-5) << "1/60 s of 900 at zoom 1";
        EXPECT_FALSE(tree->isAtRestNonatomic());

        // The velocity after n frames is 1000 x 0.9^n; the axis stops at the
        // first frame whose step (velocity / 60) or velocity is 1 or less,
        // and that frame reports no motion.
        double limit = aligned ? 60 : 1;
        // With pixel alignment the stop is at velocity 60, one unit a frame: ln(0.06) / ln(0.9) =
        // 26.7, so frame 27. Without it the stop is at velocity 1: 65.6, so frame 66.
        int stoppingFrame = int(std::ceil(std::log(limit / 1000) / std::log(0.9)));
        // The 1 is the frame already run above, so 26 moving frames are expected with alignment
        // and 65 without.
        int movingFrames = 1 + settle(tree);
        EXPECT_EQ(movingFrames, stoppingFrame - 1) << "pixel aligned " << aligned;
        EXPECT_EQ(tree->glideVelocityNonatomic().x, 0);
        EXPECT_TRUE(tree->isAtRestNonatomic());
        manager->removeAllRenderers();
    }
}

TEST_F(ScrollTrees, ContentLeftPastItsEdgeBouncesBackAndStopsAtTheEdge)
{
    NSmartPtr<NGLScrollRenderTree> tree = largeContent();
    tree->panBegan();
    frame(manager);
    // The spring halves the 100 units past the edge, so the pivot goes from 100 to 50. The zero
    // velocity means that the way back comes from the bounce alone.
    tree->panChanged(NPoint{100, 0}, NPoint{0, 0});
    tree->panEnded();
    frame(manager);
    ASSERT_DOUBLE_EQ(tree->pivotNonatomic().x, 50);
    int frames = settle(tree);
    EXPECT_GT(frames, 1) << "over several frames";
    EXPECT_DOUBLE_EQ(tree->pivotNonatomic().x, 100) << "the view's edge on the content's edge";
    tree->prepareScene(kStep);
    EXPECT_DOUBLE_EQ(tree->pivotNonatomic().x, 100);
    // Checks the resting place as drawn too: with the view back at the corner, the content's
    // origin lies on the screen's origin.
    EXPECT_TRUE(samePoint(probe->onScreen(NPoint{0, 0}), NPoint{0, 0}));
}

TEST_F(ScrollTrees, ALockedPointKeepsItsPlaceOnScreenThroughAPinch)
{
    NSmartPtr<NGLScrollRenderTree> tree = largeContent();
    // A step of no time brings the tree's transform up to date without moving anything, before a
    // screen point is turned into a content point.
    tree->prepareScene(0);
    tree->lockPointOnScreen(NPoint{140, 70});
    frame(manager);
    ASSERT_TRUE(tree->pointLocked());
    // With the view at the lower left corner and zoom 1, screen and content coordinates agree, so
    // locking screen point (140, 70) locks the content point with the same numbers.
    NPoint locked = tree->lockedPoint();
    EXPECT_DOUBLE_EQ(locked.x, 140);
    EXPECT_DOUBLE_EQ(locked.y, 70);
    NPoint before = probe->onScreen(locked);

    tree->pinchBegan();
    frame(manager);
    tree->pinchChanged(2, 0);
    frame(manager);
    tree->prepareScene(kStep);
    EXPECT_FLOAT_EQ(tree->zoomNonatomic(), 2);
    NPoint after = probe->onScreen(locked);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    // Content x 150 is 10 units right of the locked point, which zoom 2 turns into 20 on the
    // screen.
    EXPECT_NEAR(probe->onScreen(NPoint{150, 70}).x, before.x + 20, 1e-3) << "the rest is zoomed about it";
    tree->pinchEnded();
    frame(manager);

    // After the pinch the view's left edge is at 140 - 140 / 2 = 70, so screen x -500 falls on
    // content x 70 - 250 = -180, left of the content.
    tree->lockPointOnScreen(NPoint{-500, 50});
    frame(manager);
    EXPECT_FALSE(tree->pointLocked()) << "a point outside the content unlocks";
}

TEST_F(ScrollTrees, TheRotateTreeLimitsAngleXOnlyWithBothFlagsAndOnlyForValuesSet)
{
    NSmartPtr<NGLRotateRenderTree> tree = make<NGLRotateRenderTree>();
    // The limit acts when a value is set, so the initial angle stays as it is, even through the
    // frame that make() has run.
    EXPECT_FLOAT_EQ(tree->angleX(), 3.1415927f) << "the initial value is above the limit";
    struct Case {
        bool limit;
        bool active;
        float angle;
        float stored;
    };
    const Case cases[] = {
        {true, true, 2.0f, 0.959915f},  {false, true, 2.0f, 2.0f}, {true, false, 2.0f, 2.0f},
        {true, true, -2.0f, -1.39624f}, {true, true, 0.5f, 0.5f},  {false, false, -2.0f, -2.0f},
    };
    // The cases share one tree, so each sets both flags again, and sets them before the angle so
    // that the angle is judged by them. With both flags on, 2.0 is cut to 0.959915 and -2.0 to
    // -1.39624; with either one off, the value is stored as given.
    for (const Case& c : cases) {
        tree->setLimitRotationX(c.limit);
        tree->setXLimitsActive(c.active);
        tree->setAngleX(c.angle);
        frame(manager);
        EXPECT_FLOAT_EQ(tree->angleX(), c.stored) << c.limit << c.active << " " << c.angle;
    }
}

// The stored range is half open, from 0 up to but not including 2 pi. So -0.5 becomes 2 pi - 0.5 =
// 5.78319, 7 becomes 7 - 2 pi = 0.71681, and a full turn becomes 0. Floats near 2 pi lie about
// 5e-7 apart, so adding 2 pi to -1e-8 rounds to 2 pi, which has to end as 0.
TEST_F(ScrollTrees, TheRotateTreeKeepsAngleYInOneTurnEvenJustBelowZero)
{
    NSmartPtr<NGLRotateRenderTree> tree = make<NGLRotateRenderTree>();
    struct Case {
        float posted;
        float stored;
    };
    const Case cases[] = {
        {-0.5f, 5.78319f},
        {7.0f, 0.71681f},
        {1.0f, 1.0f},
        {6.2831855f, 0.0f},
        // Wrapped in single precision these land on 2 pi itself.
        {-1e-8f, 0.0f},
        {-1e-7f, 0.0f},
    };
    for (const Case& c : cases) {
        tree->setAngleY(c.posted);
        frame(manager);
        float stored = tree->angleY();
        EXPECT_NEAR(stored, c.stored, 1e-5) << "posted " << c.posted;
        // The tolerance above would accept -1e-8 stored as it came; the range checks catch that.
        EXPECT_GE(stored, 0.0f) << "posted " << c.posted;
        EXPECT_LT(stored, 6.2831855f) << "posted " << c.posted;
    }
}

// For size 10 the zoom is min(200 / 20, 100 / 20) = 5. Size 1 asks for 50 and is held at 10, size
// 10000 asks for 0.005 and is held at 0.1, and size 0 divides by zero and still has to give the
// maximum.
TEST_F(ScrollTrees, ZoomingToABoxStaysWithinTheZoomLimits)
{
    struct Case {
        double size;
        float zoom;
    };
    // Content 200 x 100: the zoom is min(200 / (w + h), 100 / (h + d)).
    const Case cases[] = {{1, 10.0f}, {10000, 0.1f}, {10, 5.0f}, {0, 10.0f}};
    for (const Case& c : cases) {
        NSmartPtr<NGLRotateRenderTree> tree = make<NGLRotateRenderTree>();
        tree->setAngleX(0);
        frame(manager);
        NGLBoundingBox box;
        box.make(20, 0, 30, c.size, c.size, c.size);
        tree->zoomToBBoxAnimated(box, 0.5f, 0);
        frame(manager);
        // Forty steps of 0.05 seconds make 2 seconds, well past the 0.5 given to the animation, so
        // the end values are read.
        for (int i = 0; i < 40; ++i) {
            static_cast<FakeClock*>(manager->clock().get())->advance(0.05);
            frame(manager);
        }
        EXPECT_FLOAT_EQ(tree->zoom(), c.zoom) << "box " << c.size;
        EXPECT_NEAR(tree->pivot().x, 20 + c.size / 2, 1e-3) << "box " << c.size;
        // The pivot's y comes from the box's third coordinate, 30, and not from its second, 0. The
        // pivot is not held inside the content either: the box of 10000 puts it at (5020, 5030),
        // far outside the 200 x 100 content.
        EXPECT_NEAR(tree->pivot().y, 30 + c.size / 2, 1e-3) << "box " << c.size;
    }
}

TEST_F(ScrollTrees, ZoomingToAnEmptyBoxOfAnEmptyContentGivesAFiniteZoom)
{
    // Made without make(), so the tree gets no frame rectangle and its content stays empty. With
    // an empty box the zoom formula is then 0 / 0, which is not a number and slips through
    // ordinary comparisons with the limits; the expected result is the maximum, 10.
    NSmartPtr<NGLRotateRenderTree> tree = manager->createDefaultGLObject<NGLRotateRenderTree>();
    NGLBoundingBox box;
    box.make(5, 0, 5, 0, 0, 0);
    tree->zoomToBBoxAnimated(box, 0, 0);
    for (int i = 0; i < 3; ++i) {
        static_cast<FakeClock*>(manager->clock().get())->advance(0.05);
        frame(manager);
    }
    EXPECT_TRUE(std::isfinite(tree->zoom()));
    EXPECT_FLOAT_EQ(tree->zoom(), 10);
}

TEST_F(ScrollTrees, AScrollBarKnobShowsTheVisiblePartOfTheContent)
{
    NSmartPtr<NGLScrollRenderTree> tree = largeContent();
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{6, 10});
    // The bar is looked up after a bitmap has been set and a frame has run.
    tree->setBitmapForVerticalScroll(bitmap);
    frame(manager);
    NGLScrollBar* bar = tree->verticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVertical());
    EXPECT_EQ(bar->alpha(), 0) << "hidden until a pan";
    // The bar's frame is the tree's less the margins: a track of 90.
    EXPECT_EQ(bar->frame().size.height, 90);
    struct Case {
        double pivotY;
        float position;
    };
    // 100 of 1000 visible: a knob of 9, held at the 10 of the bitmap's height.
    const Case cases[] = {{50, 0}, {950, 80}, {500, 40.5f}};
    for (const Case& c : cases) {
        tree->setPivot(NPoint{100, c.pivotY});
        frame(manager);
        // A step of no time recomputes the knob from the new pivot without letting anything glide.
        tree->prepareScene(0);
        EXPECT_FLOAT_EQ(bar->positionNonatomic(), c.position) << "pivot " << c.pivotY;
        EXPECT_FLOAT_EQ(bar->lengthNonatomic(), 10) << "pivot " << c.pivotY;
    }
}

// When content and view are equal there is nothing to scroll, and a position computed as a share
// of their difference would be 0 / 0. The knob has to get a finite position and fill its track
// instead.
TEST_F(ScrollTrees, ContentThatExactlyFitsTheViewFillsTheScrollBarsTrack)
{
    NSmartPtr<NGLScrollRenderTree> tree = make<NGLScrollRenderTree>();
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{6, 6});
    tree->setBitmapForVerticalScroll(bitmap);
    tree->setBitmapForHorizontalScroll(bitmap);
    frame(manager);
    tree->prepareScene(0);
    // The content is the frame at zoom 1: zoomed content and view are equal.
    for (NGLScrollBar* bar : {tree->verticalScrollBar(), tree->horizontalScrollBar()}) {
        bool vertical = bar->isVertical();
        // The margins take 10 from each side length, leaving 90 and 190. With both bars present,
        // each track is 6 shorter still, the thickness of the other bar's bitmap; the vertical one
        // gives this up at its start, so its position is 6 and not 0.
        float track = vertical ? 90 - 6 : 190 - 6;
        EXPECT_TRUE(std::isfinite(bar->positionNonatomic())) << "vertical " << vertical;
        EXPECT_FLOAT_EQ(bar->positionNonatomic(), vertical ? 6 : 0) << "vertical " << vertical;
        EXPECT_FLOAT_EQ(bar->lengthNonatomic(), track) << "vertical " << vertical;
    }
}

TEST_F(ScrollTrees, AScrollBarFadesInWhilePanningLargerContentAndOutOnceItRests)
{
    NSmartPtr<NGLScrollRenderTree> tree = largeContent();
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{6, 10});
    tree->setBitmapForVerticalScroll(bitmap);
    tree->setContentRect(NRect{{0, 0}, {1000, 100}}); // no taller than the view
    frame(manager);
    auto* clock = static_cast<FakeClock*>(manager->clock().get());
    // Advances both kinds of time together: the clock and the frame drive the fades and apply what
    // was posted, then prepareScene moves the tree by the same number of seconds.
    auto step = [&](double seconds) {
        clock->advance(seconds);
        frame(manager);
        tree->prepareScene(float(seconds));
    };
    NGLScrollBar* bar = tree->verticalScrollBar();
    tree->panBegan();
    step(0.05);
    tree->panChanged(NPoint{-10, 0}, NPoint{0, 0});
    // A quarter of a second is longer than the fade in takes, so an alpha still at 0 means that no
    // fade was started.
    for (int i = 0; i < 5; ++i)
        step(0.05);
    EXPECT_EQ(bar->alphaNonatomic(), 0) << "content no taller than the view";
    tree->panEnded();
    step(0.05);

    tree->setContentRect(NRect{{0, 0}, {1000, 1000}});
    step(0.05);
    tree->panBegan();
    step(0.05);
    tree->panChanged(NPoint{0, 10}, NPoint{0, 0});
    // Four steps give 0.2 seconds for a fade in of 0.1, which leaves room for the frames that post
    // and start it.
    for (int i = 0; i < 4; ++i)
        step(0.05);
    EXPECT_FLOAT_EQ(bar->alphaNonatomic(), 1) << "in over a tenth of a second";
    tree->panEnded();
    step(0.05); // the pan ends, nothing moves: the fade is posted
    step(0.05); // and starts
    EXPECT_FLOAT_EQ(bar->alphaNonatomic(), 1);
    step(0.25);
    // Half of the fade has passed, so alpha is about 0.5. One step of 0.05 seconds changes it by
    // 0.1, so the tolerance allows the fade to have started one step earlier or later.
    EXPECT_NEAR(bar->alphaNonatomic(), 0.5f, 0.11f) << "out over half a second";
    for (int i = 0; i < 10; ++i)
        step(0.05);
    EXPECT_EQ(bar->alphaNonatomic(), 0);
}

namespace scrolltreetests {

// Sends a pan as an event, so that the tree itself chooses between turning and scrolling by the
// number of touches. The event is checked right after the call, so the tree has to claim it at
// once and not in a later frame.
void pan(NGLSceneObject* tree, NGLEventPhase phase, int64_t touches, const NPoint& translation,
         const NPoint& velocity = NPoint{0, 0})
{
    NSmartPtr<NGLPanEvent> event = NGLPanEvent::panEvent(NPoint{100, 50}, phase, touches, translation, velocity);
    tree->handleHiLevelEvent(event);
    EXPECT_FALSE(event->notHandled()) << "the tree consumes its pans";
}

} // namespace scrolltreetests

TEST_F(ScrollTrees, OneFingerTurnsA3DSceneWhileTwoFingersOrA2DSceneScroll)
{
    struct Case {
        bool in3D;
        int64_t touches;
        bool turns;
    };
    const Case cases[] = {{true, 1, true}, {true, 2, false}, {false, 1, false}, {false, 2, false}};
    for (const Case& c : cases) {
        NSmartPtr<NGLRotateRenderTree> tree = make<NGLRotateRenderTree>();
        tree->setContentRect(NRect{{0, 0}, {1000, 1000}});
        tree->setPivot(NPoint{500, 500});
        tree->setAngleX(0);
        tree->setDrawIn3D(c.in3D);
        frame(manager);
        pan(tree, NGLEventPhaseBegan, c.touches, NPoint{0, 0});
        frame(manager);
        pan(tree, NGLEventPhaseChanged, c.touches, NPoint{50, 20});
        frame(manager);
        // A turn: k = pi / (2 x the frame's smaller side) = pi / 200; the base
        // tree turns angle Y against horizontal pans.
        double k = 3.14159265358979 / 200;
        if (c.turns) {
            EXPECT_NEAR(tree->angleY(), 2 * 3.14159265358979 - 50 * k, 1e-5) << c.in3D << c.touches;
            EXPECT_NEAR(tree->angleX(), 20 * k, 1e-5);
            EXPECT_DOUBLE_EQ(tree->pivot().x, 500);
        } else {
            // A scroll: the content follows the finger, y turned over.
            EXPECT_EQ(tree->angleY(), 0) << c.in3D << c.touches;
            EXPECT_EQ(tree->angleX(), 0);
            EXPECT_DOUBLE_EQ(tree->pivot().x, 450);
            // The event's y of 20 lowers the pivot, whereas the same sign given directly to
            // panChanged raises it.
            EXPECT_DOUBLE_EQ(tree->pivot().y, 480);
        }
        EXPECT_TRUE(tree->isInPanning());
        pan(tree, NGLEventPhaseEnded, c.touches, NPoint{50, 20});
        frame(manager);
        EXPECT_FALSE(tree->isInPanning());
        manager->removeAllRenderers();
    }
}

TEST_F(ScrollTrees, APanThatBeganIn2DScrollsToItsEndAfterTheSwitchTo3D)
{
    NSmartPtr<NGLRotateRenderTree> tree = make<NGLRotateRenderTree>();
    tree->setContentRect(NRect{{0, 0}, {1000, 1000}});
    tree->setPivot(NPoint{500, 500});
    tree->setDrawIn3D(false);
    frame(manager);
    pan(tree, NGLEventPhaseBegan, 1, NPoint{0, 0});
    // The switch comes after the pan began but before its first change. The choice between
    // scrolling and turning is made at the beginning and kept to the end, so this pan still moves
    // the pivot, from 500 to 470, and leaves the angle alone.
    tree->setDrawIn3D(true);
    frame(manager);
    pan(tree, NGLEventPhaseChanged, 1, NPoint{30, 0});
    frame(manager);
    EXPECT_DOUBLE_EQ(tree->pivot().x, 470);
    EXPECT_EQ(tree->angleY(), 0);
    pan(tree, NGLEventPhaseEnded, 1, NPoint{30, 0});
    frame(manager);
    pan(tree, NGLEventPhaseBegan, 1, NPoint{0, 0});
    frame(manager);
    pan(tree, NGLEventPhaseChanged, 1, NPoint{30, 0});
    frame(manager);
    EXPECT_NE(tree->angleY(), 0) << "the next pan turns";
}

// The axes cross over: the pan's vertical velocity drives the glide of angle X and the horizontal
// one that of angle Y. A fifth of 2000 is 400; a fifth of 6000 would be 1200 and is held at 1000,
// with the sign kept for -6000.
TEST_F(ScrollTrees, TheAnglesGlideLimitGrowsWithTheContentScaleAndOnlyAngleYGlidesByDefault)
{
    struct Case {
        double velocityY;
        double glideX;
    };
    // At content scale 2 the limit is 1000; a pan's velocity counts for a fifth.
    const Case cases[] = {{2000, 400}, {6000, 1000}, {-6000, -1000}};
    for (const Case& c : cases) {
        NSmartPtr<NGLRotateRenderTree> tree = make<NGLRotateRenderTree>();
        tree->setContentScale(2);
        tree->setAngleX(0);
        frame(manager);
        pan(tree, NGLEventPhaseBegan, 1, NPoint{0, 0});
        frame(manager);
        pan(tree, NGLEventPhaseChanged, 1, NPoint{1, 1}, NPoint{500, c.velocityY});
        frame(manager);
        NPoint glide = tree->angleGlideVelocity();
        EXPECT_DOUBLE_EQ(glide.x, c.glideX) << c.velocityY;
        EXPECT_DOUBLE_EQ(glide.y, -100) << "the sign of the turn times a fifth";
        pan(tree, NGLEventPhaseEnded, 1, NPoint{1, 1});
        frame(manager);
        float angleX = tree->angleXNonatomic(), angleY = tree->angleYNonatomic();
        EXPECT_TRUE(tree->prepareScene(0.1f));
        EXPECT_EQ(tree->angleXNonatomic(), angleX) << "glide X is off";
        // The angle moves by velocity x time x 0.01, here 100 x 0.1 x 0.01 = 0.1, using the
        // velocity from before the slowdown. The slowdown in that step is 1200 x 0.1 = 120, more
        // than the 100 left, so the velocity ends at 0 and does not change sign.
        EXPECT_NEAR(tree->angleYNonatomic(), angleY - 0.1f * 100 * 0.01f, 1e-5);
        // Slowing by 600 x 2 a second, a velocity of 100 stops within a tenth.
        EXPECT_EQ(tree->angleGlideVelocityNonatomic().y, 0);
        manager->removeAllRenderers();
    }
}

// Without a frame the smaller side is 0, so the angle per unit, pi / (2 x side), has no finite
// value. The pan is still consumed, but both angles have to keep what was set.
TEST_F(ScrollTrees, ARotateTreeWithoutAFrameDoesNotTurn)
{
    NSmartPtr<NGLRotateRenderTree> tree = manager->createDefaultGLObject<NGLRotateRenderTree>();
    tree->setAngleX(0.5f);
    tree->setAngleY(1.0f);
    frame(manager);
    pan(tree, NGLEventPhaseBegan, 1, NPoint{0, 0});
    frame(manager);
    pan(tree, NGLEventPhaseChanged, 1, NPoint{10, 10});
    frame(manager);
    EXPECT_FLOAT_EQ(tree->angleX(), 0.5f);
    EXPECT_FLOAT_EQ(tree->angleY(), 1.0f);
}

TEST_F(ScrollTrees, ZoomingAndResizingKeepTheViewInsideTheContent)
{
    struct ZoomCase {
        float zoom;
        float stored;
        NPoint pivot;
    };
    // From the view at the lower left corner of 1000 x 1000 content.
    const ZoomCase zooms[] = {
        {2, 2, {100, 50}},        // still inside
        {0.1f, 0.1f, {500, 500}}, // the content fits: centred
        {20, 10, {100, 50}},      // the zoom within its limits
        {0.5f, 0.5f, {200, 100}}, // the view's half-widths grow to 200 and 100
    };
    for (const ZoomCase& c : zooms) {
        NSmartPtr<NGLScrollRenderTree> tree = largeContent();
        tree->setZoom(c.zoom);
        frame(manager);
        EXPECT_FLOAT_EQ(tree->zoom(), c.stored) << c.zoom;
        // 0.1 in single precision is a hair above 0.1: the zoomed content
        // is a hair taller than the view.
        EXPECT_NEAR(tree->pivot().x, c.pivot.x, 1e-4) << c.zoom;
        EXPECT_NEAR(tree->pivot().y, c.pivot.y, 1e-4) << c.zoom;
        manager->removeAllRenderers();
    }

    struct AreaCase {
        bool keepContent;
        double pivotX;
    };
    // The area moves 50 to the right and loses 50 of its width.
    const AreaCase areas[] = {{false, 75}, {true, 125}};
    for (const AreaCase& c : areas) {
        NSmartPtr<NGLScrollRenderTree> tree = largeContent();
        tree->setActiveAreaAnimated(NRect{{50, 0}, {150, 100}}, 0.2f, 0, c.keepContent);
        // Four steps of 0.1 seconds outlast the 0.2 given to the animation, so the final area and
        // pivot are read.
        for (int i = 0; i < 4; ++i) {
            static_cast<FakeClock*>(manager->clock().get())->advance(0.1);
            frame(manager);
        }
        EXPECT_DOUBLE_EQ(tree->activeArea().origin.x, 50) << "keep content " << c.keepContent;
        EXPECT_DOUBLE_EQ(tree->activeArea().size.width, 150);
        EXPECT_NEAR(tree->pivot().x, c.pivotX, 1e-3) << "keep content " << c.keepContent;
        EXPECT_NEAR(tree->pivot().y, 50, 1e-3);
    }
}
