/*
 * Checks how a projection is placed at the pixel where its origin appears in the scene. The
 * fixture's report runs an origin's prepare with a chosen parent position; the origin passes the
 * projected point on through `projected`, and the projection then moves there and shows itself.
 * The fixture's prepare runs the projection's own pass, which hides it and so begins a new frame.
 * The plain projection acts on a single report, while the directed one waits for three and also
 * turns itself. Objects come from the render manager, because an origin is connected when its
 * projection is given that manager.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "GLTestSupport.h"
#include "NGLDirectedProjection.h"
#include "NGLProjection.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

// A 256 x 128 pixel scene whose projection maps scene units to pixels one
// to one: every coordinate used here goes through it without rounding.
const NRect kViewport{{0, 0}, {256, 128}};
// With sides that are powers of two the round trip stays exact: x = 10.5 becomes 10.5 / 128 - 1 =
// -0.91796875 in clip space, and (-0.91796875 + 1) * 128 is 10.5 again. This is what lets the
// tests compare with EXPECT_EQ.
const NTransform kPixels = NTransform::makeOrtho(0, 256, 0, 128, -1, 1);

class Projections : public ::testing::Test {
protected:
    void SetUp() override { manager = NGLRenderManager::renderManager(); }
    void TearDown() override
    {
        manager->cleanup();
        // Tasks still queued on the main thread dispatcher run now, after cleanup, instead of
        // during the next test.
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // A projection of the render manager, holding a label unless `content`
    // is false.
    template <class T> NSmartPtr<T> make(bool content = true)
    {
        NSmartPtr<T> projection = manager->createGLObject<T>();
        // A bare scene object is enough to count as content. With no sub-object at all a
        // projection ignores what its origin reports.
        if (content)
            projection->addSubObjectNonatomic(manager->createGLObject<NGLSceneObject>());
        return projection;
    }
    // The origin's prepare with its parent at (x, y) of the scene.
    static void report(NGLProjectionOrigin* origin, float x, float y, bool picking = false,
                       const NRect& viewport = kViewport)
    {
        // The parent's world transform is a pure translation, so the origin lands exactly on (x,
        // y). Of the two rectangles only the first follows `viewport`; the second stays kViewport.
        NSmartPtr<NGLPrepareInfo> info =
            NGLPrepareInfo::prepareInfo(NTransform::makeTranslation(x, y, 0), kPixels, NTransform(), viewport,
                                        kViewport, 0, false, picking, 1, NPoint{0, 0});
        // Elements 12, 13 and 14 of a transform hold its translation, so comparing element 12
        // compares the x positions.
        NTransform world = origin->prepare(info);
        EXPECT_EQ(world.m[12], origin->worldTransformNonatomic().m[12]) << "prepare answers the world transform";
    }
    // The prepare pass of a projection's own tree.
    static void prepare(NGLProjection* projection)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(NTransform(), kPixels, NTransform(), kViewport,
                                                                     kViewport, 0, false, false, 1, NPoint{0, 0});
        // Hides the projection until its origins report again, but leaves its transform alone.
        // Tests call it between reports to start the next frame.
        projection->prepare(info);
    }

    NSmartPtr<NGLRenderManager> manager;
};

void expectTranslation(const NTransform& t, float x, float y)
{
    NTransform expected = NTransform::makeTranslation(x, y, 0);
    // Comparing the whole matrix also proves that no rotation or scale crept in beside the
    // translation.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.m[i], expected.m[i]) << "element " << i;
}

} // namespace

TEST_F(Projections, AReportMovesTheProjectionToTheRoundedPixel)
{
    struct Case {
        float x, y;
        // Bit 1 rounds x and bit 2 rounds y: mask 1 takes (10.5, 20.25) to (11, 20.25), and mask 2
        // takes (10.75, 20.5) to (10.75, 21).
        int32_t mask;
        float expectedX, expectedY;
    };
    // Halves round away from zero, so 10.5 gives 11, -0.5 gives -1 and -2.5 gives -3. A result of
    // negative zero for -0.49 would pass too, since it compares equal to 0.
    const Case cases[] = {
        {10.5f, 20.5f, 3, 11, 21},
        {-0.5f, 3.49f, 3, -1, 3},
        {-2.5f, -0.49f, 3, -3, 0},
        {10.5f, 20.5f, 0, 10.5f, 20.5f},
        {10.5f, 20.25f, 1, 11, 20.25f},
        {10.75f, 20.5f, 2, 10.75f, 21},
        // Past 2^23 every float is whole: adding just under a half would
        // carry odd numbers up by one.
        {8388609.0f, 8388611.0f, 3, 8388609.0f, 8388611.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") mask " << c.mask);
        // Each row needs a new projection, because one that has already been moved would no longer
        // be hidden.
        NSmartPtr<NGLProjection> projection = make<NGLProjection>();
        ASSERT_NE(projection->origin(), nullptr);
        EXPECT_EQ(projection->pixelRoundingMask(), 3) << "both axes round by default";
        projection->setPixelRoundingMask(c.mask);
        EXPECT_FALSE(projection->visibleNonatomic()) << "made hidden";
        // The huge values go straight to projectToPoint, which takes a point in pixels, so those
        // rows test the rounding alone and not the matrix arithmetic before it.
        if (std::fabs(c.x) > 1e6f)
            projection->projectToPoint(projection->origin(), NVector(c.x, c.y, 0, 1));
        else
            report(projection->origin(), c.x, c.y);
        expectTranslation(projection->transformNonatomic(), c.expectedX, c.expectedY);
        EXPECT_TRUE(projection->visibleNonatomic());
    }
}

TEST_F(Projections, TheViewportOriginIsAddedToTheProjectedPoint)
{
    NSmartPtr<NGLProjection> projection = make<NGLProjection>();
    // The sums are 10.5 + 100 = 110.5, rounded to 111, and 20.25 + 50 = 70.25, rounded to 70.
    report(projection->origin(), 10.5f, 20.25f, false, NRect{{100, 50}, {256, 128}});
    expectTranslation(projection->transformNonatomic(), 111, 70);
}

TEST_F(Projections, ItShowsOnlyInFramesInWhichItsOriginReports)
{
    NSmartPtr<NGLProjection> projection = make<NGLProjection>();
    report(projection->origin(), 30, 40);
    // No report follows this prepare, so the projection stays hidden, yet it keeps the place of
    // the last frame. The next report both shows it and moves it.
    prepare(projection);
    EXPECT_FALSE(projection->visibleNonatomic());
    expectTranslation(projection->transformNonatomic(), 30, 40);
    report(projection->origin(), 31, 41);
    EXPECT_TRUE(projection->visibleNonatomic());
    expectTranslation(projection->transformNonatomic(), 31, 41);
}

TEST_F(Projections, WithoutContentOrInThePickingPassNothingMoves)
{
    // The origin exists and is connected even without content; it is the projection that drops the
    // report, leaving its transform at the identity.
    NSmartPtr<NGLProjection> empty = make<NGLProjection>(false);
    report(empty->origin(), 30, 40);
    EXPECT_FALSE(empty->visibleNonatomic());
    expectTranslation(empty->transformNonatomic(), 0, 0);

    NSmartPtr<NGLProjection> projection = make<NGLProjection>();
    report(projection->origin(), 30, 40, /*picking*/ true);
    EXPECT_FALSE(projection->visibleNonatomic());
    expectTranslation(projection->transformNonatomic(), 0, 0);

    NSmartPtr<NGLDirectedProjection> directed = make<NGLDirectedProjection>();
    // Three reports would be enough to place a directed projection, so a count of 0 shows that
    // none of them got through in the picking pass.
    for (NGLProjectionOrigin* origin : {directed->origin(), directed->secondOrigin(), directed->thirdOrigin()})
        report(origin, 30, 40, /*picking*/ true);
    EXPECT_EQ(directed->receivedCountNonatomic(), 0u);
    EXPECT_FALSE(directed->visibleNonatomic());
}

TEST_F(Projections, AnOriginKeptInsideTheFrameReportsOnlyPointsWithinItsSlack)
{
    struct Case {
        float x, y;
        bool reported;
    };
    // The frame is the viewport, 0 to 256 by 0 to 128.
    const Case cases[] = {
        {0, 0, true},           {256, 128, true},     {-0.00005f, 64, true}, {-0.001f, 64, false},
        {128, 128.001f, false}, {256.001f, 5, false}, {128, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        NSmartPtr<NGLProjection> projection = make<NGLProjection>();
        projection->origin()->setOnlyInsideFrame(true);
        // The call places and shows the projection, and prepare hides it again, so visibility
        // checked below can only come from the report.
        projection->projectToPoint(projection->origin(), NVector(7, 7, 0, 1));
        prepare(projection);
        report(projection->origin(), c.x, c.y);
        EXPECT_EQ(projection->visibleNonatomic(), c.reported);
        // Without the flag every point is reported.
        projection->origin()->setOnlyInsideFrame(false);
        // For the rows rejected above, this second report is what turns visibility on, with no
        // prepare needed in between.
        report(projection->origin(), c.x, c.y);
        EXPECT_TRUE(projection->visibleNonatomic());
    }
}

TEST_F(Projections, AReplacedOrAbandonedOriginNoLongerReachesTheProjection)
{
    NSmartPtr<NGLProjection> projection = make<NGLProjection>();
    // The extra reference keeps the old origin alive after it is replaced, so its connection can
    // still be examined.
    NSmartPtr<NGLProjectionOrigin> old = projection->origin();
    projection->createOrigin();
    EXPECT_NE(projection->origin(), old.get());
    EXPECT_TRUE(old->projected.isEmpty());
    EXPECT_TRUE(projection->origin()->projected.isEmpty()) << "only setRenderManager connects an origin";

    NSmartPtr<NGLDirectedProjection> directed = make<NGLDirectedProjection>();
    // These references let the three origins survive the projection. A connection left behind in
    // one of them would later call into a destroyed object.
    NSmartPtr<NGLProjectionOrigin> kept[] = {directed->origin(), directed->secondOrigin(), directed->thirdOrigin()};
    directed = nullptr;
    for (const NSmartPtr<NGLProjectionOrigin>& origin : kept)
        EXPECT_TRUE(origin->projected.isEmpty()) << "an origin in the 3D scene outlives its projection";
}

namespace projectiontests {

// The class names are set up before the classes because NInherits takes them as template
// arguments.
N_DECLARE_CLASSNAME(ShiftingOrigin);
N_DEFINE_CLASSNAME(ShiftingOrigin);
N_DECLARE_CLASSNAME(ShiftingProjection);
N_DEFINE_CLASSNAME(ShiftingProjection);

// An origin of its own kind: it reports its parent's point 100 pixels
// further right, so a projection it moves shows whose prepare ran.
class ShiftingOrigin : public NInherits<ShiftingOrigin, NGLProjectionOrigin, ShiftingOrigin_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override
    {
        // Calls the scene object's prepare and skips that of NGLProjectionOrigin, which would send
        // a report of its own without the shift.
        NTransform world = NGLSceneObject::prepare(info);
        // World coordinates serve directly as pixels because kPixels maps one to one. The picking
        // pass must stay silent here as well, since this override replaces the check of the base
        // class.
        if (!info->picking)
            projected.perform(NSmartPtr<NGLProjectionOrigin>(this), NVector(world.m[12] + 100, world.m[13], 0, 1));
        return world;
    }
};

// A projection that makes its origins of that kind.
class ShiftingProjection : public NInherits<ShiftingProjection, NGLProjection, ShiftingProjection_className> {
public:
    NSmartPtr<NGLProjectionOrigin> createOrigin() override
    {
        NSmartPtr<ShiftingOrigin> origin;
        if (renderManager())
            origin = renderManager()->createGLObject<ShiftingOrigin>();
        // Runs with a null origin too, so a projection without a render manager ends up with none
        // instead of keeping an earlier one.
        setOrigin(origin);
        return origin;
    }
    void takeOrigin(NGLProjectionOrigin* origin) { setOrigin(origin); }
};

} // namespace projectiontests

TEST_F(Projections, AProjectionOfItsOwnKindIsMovedByTheOriginItMade)
{
    using projectiontests::ShiftingOrigin;
    NSmartPtr<projectiontests::ShiftingProjection> projection = make<projectiontests::ShiftingProjection>();
    NSmartPtr<NGLProjectionOrigin> first = projection->origin();
    ASSERT_NE(NQueryClass<ShiftingOrigin>(first.get()), nullptr) << "setRenderManager asks the subclass";
    // The parent is at x = 30 and the shift adds 100, hence 130. A result of 30 would mean the
    // stock origin had been created.
    report(first, 30, 40);
    EXPECT_TRUE(projection->visibleNonatomic());
    expectTranslation(projection->transformNonatomic(), 130, 40);

    // Handing over the same origin again keeps it connected.
    projection->takeOrigin(first);
    EXPECT_FALSE(first->projected.isEmpty());

    // A new one replaces it: the first no longer reaches the projection.
    NSmartPtr<NGLProjectionOrigin> second = projection->createOrigin();
    EXPECT_EQ(projection->origin(), second.get());
    ASSERT_NE(NQueryClass<ShiftingOrigin>(second.get()), nullptr);
    EXPECT_TRUE(first->projected.isEmpty());
    // Hides the projection first, so that a report still arriving from the replaced origin would
    // show up as visible and placed at (150, 60).
    prepare(projection);
    report(first, 50, 60);
    EXPECT_FALSE(projection->visibleNonatomic());
    expectTranslation(projection->transformNonatomic(), 130, 40);

    // Without a render manager the projection is left without an origin.
    NSmartPtr<projectiontests::ShiftingProjection> loose = NNew<projectiontests::ShiftingProjection>();
    EXPECT_EQ(loose->createOrigin().get(), nullptr);
    EXPECT_EQ(loose->origin(), nullptr);
}

// The expected angle is atan2(-dy, dx): from (10, 10) to (10, 20) dy is 10, which gives -pi / 2.
// Tags 0, 1 and 2 tell the projection which origin a report belongs to.
TEST_F(Projections, TheDirectedProjectionTurnsItsXAxisAlongTheSecondToThirdOrigin)
{
    struct Case {
        float x1, y1, x2, y2;
        float angle;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {10, 10, 20, 10, 0},       {10, 10, 10, 20, -pi / 2},     {10, 20, 10, 10, pi / 2},
        {10, 10, 20, 20, -pi / 4}, {20, 10, 10, 20, -3 * pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        NSmartPtr<NGLDirectedProjection> directed = make<NGLDirectedProjection>();
        EXPECT_EQ(directed->origin()->tag(), 0u);
        EXPECT_EQ(directed->secondOrigin()->tag(), 1u);
        EXPECT_EQ(directed->thirdOrigin()->tag(), 2u);
        prepare(directed);
        report(directed->secondOrigin(), c.x1, c.y1);
        report(directed->thirdOrigin(), c.x2, c.y2);
        // The first origin gives the position and reports last here, completing the three. Its
        // point rounds from (100.5, 50.375) to (101, 50).
        report(directed->origin(), 100.5f, 50.375f);
        ASSERT_TRUE(directed->visibleNonatomic());
        const NTransform& t = directed->transformNonatomic();
        NTransform expected = NTransform::makeRotationZ(c.angle);
        // These four elements are the turning part in the xy plane. They come from float
        // trigonometry, hence a tolerance here and exact comparison for the translation.
        for (int i : {0, 1, 4, 5})
            EXPECT_NEAR(t.m[i], expected.m[i], 1e-6) << "element " << i;
        // Whatever the angle convention, the x axis lands on the direction
        // from the second origin to the third.
        NVector xAxis(1, 0, 0, 0);
        // With w = 0 the vector is a direction, so the translation has no effect on it. The call
        // changes xAxis in place.
        t.transform(xAxis);
        float dx = c.x2 - c.x1, dy = c.y2 - c.y1, length = std::hypot(dx, dy);
        EXPECT_NEAR(xAxis.x, dx / length, 1e-6);
        EXPECT_NEAR(xAxis.y, dy / length, 1e-6);
        EXPECT_EQ(t.m[12], 101.0f);
        EXPECT_EQ(t.m[13], 50.0f);
        EXPECT_EQ(t.m[14], 0.0f);
    }
}

TEST_F(Projections, TheDirectedProjectionMovesOnlyOnceAllThreeOriginsReported)
{
    NSmartPtr<NGLDirectedProjection> directed = make<NGLDirectedProjection>();
    prepare(directed);
    report(directed->secondOrigin(), 10, 10);
    // The second and third points lie on a horizontal line, left to right, so the angle is 0 and a
    // plain translation can be expected.
    report(directed->thirdOrigin(), 20, 10);
    report(directed->origin(), 30, 40);
    expectTranslation(directed->transformNonatomic(), 30, 40);

    // The next frame: two reports leave the transform as it was.
    prepare(directed);
    // This direction runs along y, so a transform updated too early would show a rotation and not
    // only a wrong position.
    report(directed->secondOrigin(), 10, 20);
    report(directed->thirdOrigin(), 10, 10);
    EXPECT_FALSE(directed->visibleNonatomic());
    expectTranslation(directed->transformNonatomic(), 30, 40);
    // A fourth report in one frame updates its point only.
    report(directed->origin(), 60, 70);
    EXPECT_TRUE(directed->visibleNonatomic());
    // Taken as a copy before the fourth report, to compare the live transform against it
    // afterwards.
    NTransform placed = directed->transformNonatomic();
    report(directed->origin(), 90, 100);
    EXPECT_EQ(directed->pointNonatomic(0).x, 90.0f);
    EXPECT_EQ(directed->pointNonatomic(0).y, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(directed->transformNonatomic().m[i], placed.m[i]);
    EXPECT_EQ(placed.m[12], 60.0f);

    NSmartPtr<NGLDirectedProjection> empty = make<NGLDirectedProjection>(false);
    for (NGLProjectionOrigin* origin : {empty->origin(), empty->secondOrigin(), empty->thirdOrigin()})
        report(origin, 5, 5);
    EXPECT_EQ(empty->receivedCountNonatomic(), 0u) << "without content reports are ignored";
}

// The manager and the projection are built inside the death statement, so they exist only in the
// process that is meant to die. The fixture is not used for that reason.
TEST(ProjectionsDeathTest, AnOriginWithAnotherTagIsAnAssertion)
{
    // EXPECT_DEATH matches its pattern against stderr, so the assertion's message has to be sent
    // there.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(
        {
            NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
            NSmartPtr<NGLDirectedProjection> directed = manager->createGLObject<NGLDirectedProjection>();
            directed->addSubObjectNonatomic(manager->createGLObject<NGLSceneObject>());
            directed->secondOrigin()->setTag(3);
            directed->projectToPoint(directed->secondOrigin(), NVector(1, 2, 0, 1));
        },
        "NGLDirectedProjection: unexpected tag of projection's origin");
}
