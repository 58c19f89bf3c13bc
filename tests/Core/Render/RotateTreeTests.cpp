// The chart's main render tree under the pointer: which axis a pinch
// zooms, the springs of pans and pinches, glide and zoom bounce frame by
// frame, the per-frame records, null property values and how the
// notifications reach the chart.
#include "RotateTreeSupport.h"

namespace rotatetreetest {

N_DEFINE_CLASSNAME(StoppedClock);
N_DEFINE_CLASSNAME(FakeChart);
N_DEFINE_CLASSNAME(RecordReader);

namespace rotatetreetests {

// One row of the pinch test: the zoom mode and the first angle go in, and the two flags say which
// axes should end at twice their zoom. Mode 0 zooms neither axis, mode 1 zooms both at either
// angle tried, and mode 2 lets the angle choose.
struct PinchCase {
    int32_t zoomMode;
    float angle;
    bool horizontal;
    bool vertical;
};

} // namespace rotatetreetests

using namespace rotatetreetests;

TEST_F(RotateTree, APinchZoomsTheAxesItsFirstAngleChoseForTheWholeGesture)
{
    const PinchCase cases[] = {
        {2, 0.3f, true, false}, {2, 0.8f, true, true}, {2, 1.2f, false, true},
        {1, 0.3f, true, true},  {1, 1.2f, true, true}, {0, 0.8f, false, false},
    };
    for (const PinchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom mode " << c.zoomMode << ", angle " << c.angle);
        // One tree serves all the rows and a pinch multiplies the zoom it starts from, so each row
        // has to start at 1 again for the final scale of 2 to read back as 2.
        tree->setDirectionalZoom(1, 1);
        tree->setZoomMode(c.zoomMode);
        commit();
        pinch(NGLEventPhaseBegan, 1, c.angle);
        // In mode 0 the pinch does not even start a gesture, so neither state is raised. In the
        // other modes both go up together at the first event and down together at the last.
        EXPECT_EQ(tree->zoomGestureActive(), c.zoomMode != 0);
        EXPECT_EQ(tree->isInPanning(), c.zoomMode != 0);
        pinch(NGLEventPhaseChanged, 1.5f, c.angle);
        // The later events of the gesture turn the other way: the choice stays.
        pinch(NGLEventPhaseChanged, 2, c.angle < 0.52f ? 1.4f : 0.1f);
        pinch(NGLEventPhaseEnded, 2, c.angle);
        EXPECT_FALSE(tree->zoomGestureActive());
        EXPECT_FALSE(tree->isInPanning());
        NPoint zoom = tree->directionalZoom();
        EXPECT_EQ(zoom.x, c.horizontal ? 2.0 : 1.0);
        EXPECT_EQ(zoom.y, c.vertical ? 2.0 : 1.0);
    }
}

TEST_F(RotateTree, ZoomDirectionForAngleSwitchesAtItsTwoBounds)
{
    // Each bound belongs to the range above it: 0.52 already zooms both axes and 1.05 is already
    // vertical. The values just below the bounds pin that down.
    const std::pair<float, GrafonZoomDirection> cases[] = {
        {0.0f, GrafonZoomDirectionHorizontal}, {0.5199f, GrafonZoomDirectionHorizontal},
        {0.52f, GrafonZoomDirectionBoth},      {1.0499f, GrafonZoomDirectionBoth},
        {1.05f, GrafonZoomDirectionVertical},  {1.5708f, GrafonZoomDirectionVertical},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrafonRotateRenderTree::zoomDirectionForAngle(c.first), c.second) << c.first;
}

TEST_F(RotateTree, A2DZoomPastItsMaximumSpringsToThreeTimesItThenShrinksBackFrameByFrame)
{
    // The maximum here is 10, and a zoom past it keeps half of the excess. A scale of 100 from
    // zoom 1 gives 10 + (100 - 10) / 2 = 55, which the cap of three times the maximum cuts to 30.
    pinch(NGLEventPhaseBegan, 1, 0.8f);
    pinch(NGLEventPhaseChanged, 100, 0.8f);
    EXPECT_EQ(tree->directionalZoom().x, 30.0) << "half-way back, at most three times the maximum";
    EXPECT_EQ(tree->directionalZoom().y, 30.0);
    EXPECT_TRUE(prepareFrame()) << "held while the fingers are down";
    EXPECT_EQ(tree->directionalZoom().x, 30.0);
    pinch(NGLEventPhaseEnded, 100, 0.8f);

    double expected = 30;
    int moving = 0;
    while (expected > 10) {
        ASSERT_LT(moving, 100);
        // The reference for the way back: a frame takes off ten times its duration as a share of
        // the current zoom, so the steps get smaller as the zoom nears 10. Clamping at 10 ends the
        // loop on the exact value instead of creeping towards it.
        expected = std::max(expected - 10.0 * double(kFrame) * expected, 10.0);
        EXPECT_TRUE(prepareFrame());
        ++moving;
        EXPECT_NEAR(tree->directionalZoom().x, expected, 1e-9);
        EXPECT_NEAR(tree->directionalZoom().y, expected, 1e-9);
    }
    EXPECT_EQ(tree->directionalZoom().x, 10.0) << "exactly the maximum";
    EXPECT_EQ(chart->zoomBouncingCount, 0) << "delivered only through the main thread's queue";
    // The frame that reached the maximum still asked for another; from here on none is wanted. The
    // second call shows that resting frames do not announce the end of the bounce again, which the
    // count of one below relies on.
    EXPECT_FALSE(prepareFrame());
    EXPECT_FALSE(prepareFrame());
    EXPECT_EQ(chart->zoomChangedMainThreadCount, 0);
    commit();
    EXPECT_EQ(chart->zoomBouncingCount, moving);
    EXPECT_EQ(chart->zoomChangedMainThreadCount, 1) << "once, when the zoom has come back";
}

TEST_F(RotateTree, AFlickGlidesWithDampingAndCarriesFurtherAboveAThousandPointsPerSecond)
{
    // At the maximum zoom the view is a tenth of the content: room to glide.
    tree->setDirectionalZoom(10, 10);
    commit();
    // Runs one complete flick from the middle of the content and returns the velocity it started
    // with and the distance the pivot travelled. It resets the pivot first, so the three speeds
    // are measured over the same ground.
    auto glideFrom = [&](double speed) {
        tree->setPivot(NPoint{0.5, 0.5});
        commit();
        tree->panBegan();
        commit();
        tree->panChanged(NPoint{0, 0}, NPoint{speed, 0});
        commit();
        // Read before the pan ends and frames are drawn, because damping lowers it from the first
        // frame on.
        double velocity = tree->glideVelocity().x;
        tree->panEnded();
        commit();
        // The reference: velocity x 0.95 per frame, moving the pivot by
        // step x velocity / zoom, until the velocity is 0.02 or less.
        double position = 0.5, v = velocity;
        int frames = 0;
        while (true) {
            // Damping comes before the move, in the tree's own order; the other way round, each
            // step would be longer by a factor of 1 / 0.95. The constants are floats widened to
            // double, so that the rounding matches within the 1e-9 asked for below.
            v *= double(0.95f);
            position += double(kFrame) * v / 10;
            ++frames;
            if (std::fabs(v) <= double(0.02f))
                break;
            EXPECT_TRUE(prepareFrame()) << speed << " at frame " << frames;
        }
        // This is the frame on which the reference left its loop. It still moves the pivot by a
        // last step, which is why the position is added up before the break, but it asks for no
        // further frame.
        EXPECT_FALSE(prepareFrame()) << speed;
        EXPECT_NEAR(tree->pivot().x, position, 1e-9) << speed;
        EXPECT_EQ(tree->glideVelocity().x, 0.0) << speed;
        // A drag to the right lowers the pivot, so the difference is taken this way round to give
        // a positive distance.
        return std::make_pair(velocity, 0.5 - tree->pivot().x);
    };
    auto slow = glideFrom(500);
    auto limit = glideFrom(1000);
    auto fast = glideFrom(2000);
    // The view is 400 points wide: 500 points per second give -1.25, 1000 give -2.5, and 2000 give
    // -5 doubled to -10.
    EXPECT_DOUBLE_EQ(slow.first, -500.0 / 400) << "against the pointer, in view widths per second";
    EXPECT_DOUBLE_EQ(limit.first, -1000.0 / 400);
    EXPECT_DOUBLE_EQ(fast.first, -2000.0 * 2 / 400) << "scaled by 2000 / 1000";
    // Proportional up to 1000, four times as far for twice the speed above.
    EXPECT_NEAR(limit.second / slow.second, 2.0, 0.05);
    // Distance grows with the starting velocity, and 10 / 2.5 is 4. The tolerance is needed
    // because the glides stop at the same small velocity, which cuts off a slightly different
    // share of each.
    EXPECT_NEAR(fast.second / limit.second, 4.0, 0.1);
}

TEST_F(RotateTree, A3DPanPastTheEdgeSpringsHalfWayAtMostToOnePointNine)
{
    // At 0.005 per point, 320 points ask for 1.6, and half of the 0.6 past the edge is kept: 1.3.
    // 600 points ask for 3, which would give 2 and is capped at 1.9. Without bouncing the pivot
    // stops at the edge itself, and 100 points stay inside it, so they count in full.
    struct {
        double translation;
        bool bouncing;
        double pivot;
    } cases[] = {
        {320, true, 1.3},   {600, true, 1.9},    {320, false, 1.0},
        {-320, true, -1.3}, {-600, false, -1.0}, {100, true, 0.5},
    };
    tree->setDrawIn3D(true);
    // Two content units over 400 points: a point of drag is 0.005.
    tree->setContentRect(NRect{{-1, -1}, {2, 2}});
    commit();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.translation << (c.bouncing ? " bouncing" : " not bouncing"));
        // The drag adds to the pivot it starts from, so what the previous row left behind must go.
        tree->setPivot(NPoint{0, 0});
        tree->setPanBouncingEnabled(c.bouncing);
        commit();
        // Two pointers scroll in 3D; one would turn the scene.
        pan(NGLEventPhaseBegan, NPoint{200, 150}, NPoint{0, 0}, NPoint{0, 0}, 2);
        pan(NGLEventPhaseChanged, NPoint{200, 150}, NPoint{c.translation, 0}, NPoint{0, 0}, 2);
        EXPECT_NEAR(tree->pivot().x, c.pivot, 1e-9);
        pan(NGLEventPhaseEnded, NPoint{200, 150}, NPoint{c.translation, 0}, NPoint{0, 0}, 2);
        // Afterwards the pivot bounces back within -1 .. 1.
        for (int i = 0; i < 600 && prepareFrame(); ++i) {}
        EXPECT_LE(std::fabs(tree->pivot().x), 1.0);
    }
}

TEST_F(RotateTree, EachFrameHandsTheObjectsTheRecordOfItsRegime)
{
    tree->setPixelScale(0.25f);
    tree->setDirectionalZoom(2, 3);
    tree->setPivot(NPoint{0.4, 0.6});
    commit();
    prepareFrame();
    // The query doubles as the check of the record's class: a record of another kind comes back
    // null and ends the test before its fields are read.
    GrafonZoomInfo* zoom = NQueryClass<GrafonZoomInfo>(reader->record.get());
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(zoom->flag);
    EXPECT_EQ(zoom->value, 0.25f);
    EXPECT_EQ(zoom->zoom.x, 2);
    EXPECT_EQ(zoom->zoom.y, 3);
    EXPECT_NEAR(zoom->pivot.x, 0.4, 1e-12);
    EXPECT_NEAR(zoom->pivot.y, 0.6, 1e-12);
    // The unit square lands on the frame in normalised device units.
    NVector corner(1, 1, 0, 1);
    reader->parentTransform.transform(corner);
    EXPECT_FLOAT_EQ(corner.x, 1);
    EXPECT_FLOAT_EQ(corner.y, 1);

    // The zoom set above is left in place, so this also shows that wheel mode decides the kind of
    // record, not the zoom.
    tree->setWheelMode(true);
    tree->setWheelAngle(1.25f);
    commit();
    prepareFrame();
    GrafonWheelInfo* wheel = NQueryClass<GrafonWheelInfo>(reader->record.get());
    ASSERT_NE(wheel, nullptr);
    EXPECT_FALSE(wheel->flag);
    EXPECT_EQ(wheel->angle, 1.25f);
    EXPECT_FALSE(wheel->offscreen);

    // Wheel mode is still on, and 3D takes precedence over it: the objects get the plain record,
    // told apart by its class name, with the pixel scale still in it.
    tree->setDrawIn3D(true);
    commit();
    prepareFrame();
    ASSERT_NE(reader->record, nullptr);
    EXPECT_EQ(reader->record->className(), GrafonUserInfo_className);
    EXPECT_EQ(NQueryClass<GrafonUserInfo>(reader->record.get())->value, 0.25f);
}

TEST_F(RotateTree, NullValuesRestoreTheTransitionAndStopAndResetTheWheel)
{
    tree->setWheelMode(true);
    tree->setWheelAngle(2);
    commit();
    // The speed and the transition are first moved away from the values that null should restore,
    // since otherwise the checks below would pass without anything having happened.
    tree->setValueForProp(NNumber::numberWithDouble(300), GrafonRotateRenderTreeWheelSpeedPropKey);
    tree->setValueForProp(NNumber::numberWithFloat(0.25f), GrafonRotateRenderTreeTransitionPropKey);

    tree->setValueForProp(nullptr, GrafonRotateRenderTreeTransitionPropKey);
    EXPECT_EQ(tree->transitionNonatomic(), 1.0f);
    // Only the mode's key is written, yet the speed and the angle must go back to 0 with it. The
    // values are read through the nonatomic getters because nothing has been committed since.
    tree->setValueForProp(nullptr, GrafonRotateRenderTreeWheelModePropKey);
    EXPECT_FALSE(tree->wheelModeNonatomic());
    EXPECT_EQ(tree->wheelSpeedNonatomic(), 0);
    EXPECT_EQ(tree->wheelAngleNonatomic(), 0);
}

TEST_F(RotateTree, MainThreadNotificationsWaitForTheQueueAndDirectOnesArriveDuringTheCall)
{
    tree->setHorizontalZoom(2);
    EXPECT_EQ(chart->zoomSetCount, 1) << "direct";
    tree->panBegan();
    commit();
    tree->panChanged(NPoint{40, 0}, NPoint{800, 0});
    EXPECT_EQ(chart->panChangedCount, 1) << "direct";
    tree->panEnded();
    EXPECT_EQ(chart->panEndedCount, 1) << "direct";
    // Delivers what the pan itself queued, so that the bounce counters checked after the frames
    // concern those frames alone.
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();

    int frames = 0;
    // The last frame returns false and is not counted. The limit of 600 keeps a bounce that fails
    // to settle from hanging the test.
    while (prepareFrame() && frames < 600)
        ++frames;
    ASSERT_GT(frames, 0);
    EXPECT_EQ(chart->panBouncingCount, 0);
    EXPECT_EQ(chart->panBouncingEndedCount, 0);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(chart->panBouncingCount, frames);
    EXPECT_EQ(chart->panBouncingEndedCount, 1);
}

TEST_F(RotateTree, KeysOnlyItsCallersWriteReadBackOnceNothingIsPending)
{
    tree->setValueForProp(NNumber::numberWithDouble(-350), GrafonRotateRenderTreeWheelSpeedPropKey);
    tree->interactionsEnded();
    tree->setFrameForBackgroundImage(NRect{{10, 20}, {30, 40}});
    tree->playTransition(0, 0, true);
    // Null is not kept as null for this key: it reads back as 1 below.
    tree->setValueForProp(nullptr, GrafonRotateRenderTreeColorPickingCacheInvalidPropKey);
    commit();
    commit();
    // A lambda that returns a value cannot use the ASSERT macros, so a missing value is reported
    // by EXPECT and replaced with -1, which none of the keys below should hold.
    auto number = [&](int key) {
        NSmartPtr<NNumber> value = manager->getAtomicValueFromObject<NNumber>(tree, key);
        EXPECT_NE(value, nullptr) << key;
        return value ? value->doubleValue() : -1.0;
    };
    EXPECT_EQ(number(GrafonRotateRenderTreeWheelSpeedPropKey), -350);
    EXPECT_EQ(number(GrafonRotateRenderTreeInteractionsEndedPropKey), 1);
    EXPECT_EQ(number(GrafonRotateRenderTreeTransitionPropKey), 0) << "the reversed transition ran to 0";
    EXPECT_EQ(number(GrafonRotateRenderTreeColorPickingCacheInvalidPropKey), 1);
    NSmartPtr<NGLRectValue> frame =
        manager->getAtomicValueFromObject<NGLRectValue>(tree, GrafonRotateRenderTreeBackgroundImageFramePropKey);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->value().origin.x, 10);
    EXPECT_EQ(frame->value().size.height, 40);
}

TEST_F(RotateTree, ZoomToPointKeepsTheContentUnderThePinchWhileZoomingAndBouncingBack)
{
    tree->setZoomToPointMode(true);
    commit();
    // The content point under a screen point: the frame covers the screen,
    // the zoomers put the pivot at the frame's centre and scale about it.
    auto under = [&](const NPoint& screen) {
        // The distance from the screen's centre, as a share of its 400 by 300 points, shrinks with
        // the zoom. At zoom 10 a pointer at x = 300 lies (0.75 - 0.5) / 10 = 0.025 to the right of
        // the pivot.
        NPoint zoom = tree->directionalZoom(), pivot = tree->pivot();
        return NPoint{pivot.x + (screen.x / 400 - 0.5) / zoom.x, pivot.y + (screen.y / 300 - 0.5) / zoom.y};
    };
    const NPoint at{300, 200};
    // Taken before the pinch begins, because from then on the pivot moves to keep this point in
    // place.
    const NPoint held = under(at);
    pinch(NGLEventPhaseBegan, 1, 0.8f, at);
    // The last scale runs into the spring, so the point must also hold while the zoom is capped
    // and no longer follows the fingers.
    for (float scale : {1.5f, 3.0f, 100.0f}) {
        pinch(NGLEventPhaseChanged, scale, 0.8f, at);
        EXPECT_NEAR(under(at).x, held.x, 1e-5) << scale;
        EXPECT_NEAR(under(at).y, held.y, 1e-5) << scale;
    }
    EXPECT_EQ(tree->directionalZoom().x, 30.0);
    pinch(NGLEventPhaseEnded, 100, 0.8f, at);
    // The zoom shrinks back to 10 over the next frames; the point stays.
    for (int i = 0; i < 100 && prepareFrame(); ++i) {
        EXPECT_NEAR(under(at).x, held.x, 1e-5) << i;
        EXPECT_NEAR(under(at).y, held.y, 1e-5) << i;
    }
    EXPECT_EQ(tree->directionalZoom().x, 10.0);
    EXPECT_NEAR(under(at).x, held.x, 1e-5);
    EXPECT_NEAR(under(at).y, held.y, 1e-5);

    // A pan lets go of the point: zoom changes after it keep the pivot.
    tree->panBegan();
    tree->panEnded();
    commit();
    NPoint pivot = tree->pivot();
    // 12 is above the maximum of 10, which gives the next frame a zoom to shrink. A point still
    // held from the pinch would pull the pivot along with it.
    tree->setValueForProp(NNumber::numberWithDouble(12), GrafonRotateRenderTreeHorizontalZoomPropKey);
    prepareFrame();
    EXPECT_NEAR(tree->pivot().x, pivot.x, 1e-9);
}

TEST_F(RotateTree, GesturesHitOnlyStrictlyInsideTheInteractionArea)
{
    // The margins are left, right, top and bottom. On a screen of 400 by 300 the area runs from 10
    // to 380 across and from 30 to 260 down, and a tap exactly on one of these edges misses.
    tree->setInteractionMargin(NGLMargin{10, 20, 30, 40});
    const std::pair<NPoint, bool> cases[] = {
        {{200, 150}, true}, {{10, 150}, false},  {{10.5, 150}, true}, {{380, 150}, false},
        {{200, 30}, false}, {{200, 30.5}, true}, {{200, 260}, false}, {{200, 259.5}, true},
    };
    for (const auto& c : cases) {
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(c.first, 1, 1);
        EXPECT_EQ(tree->hitWithHiLevelEvent(tap), c.second) << c.first.x << ", " << c.first.y;
    }
}

TEST_F(RotateTree, AHorizontalDragTurnsAboutYByTheSideOfTheScreenAndTheTilt)
{
    // Above the middle of the screen, at y below 150, the sign is -1 for either tilt. From 150
    // down it follows the tilt: -1 for a negative angle, 1 for a positive one and for 0.
    struct {
        double y;
        float angleX;
        int32_t sign;
    } cases[] = {{100, 0.5f, -1}, {149, -0.5f, -1}, {150, 0.5f, 1}, {250, -0.5f, -1}, {250, 0.0f, 1}};
    for (const auto& c : cases) {
        tree->setAngleX(c.angleX);
        commit();
        EXPECT_EQ(tree->rotationYDeltaSign(NPoint{200, c.y}), c.sign) << c.y << ", " << c.angleX;
    }
}

TEST_F(RotateTree, PressingAButtonOrTouchingStopsTheInertiaWithoutTakingTheEvent)
{
    // Gives the wheel and the angles inertia at the same time, so that each event shows which of
    // the two it stops and which it leaves alone.
    auto spinning = [&]() {
        tree->setWheelMode(true);
        commit();
        tree->setValueForProp(NNumber::numberWithDouble(500), GrafonRotateRenderTreeWheelSpeedPropKey);
        tree->setValueForProp(NNew<NGLNPointValue>(NPoint{40, 60}), NGLRotateRenderTreeGlideVelocityPropKey);
    };
    spinning();
    NSmartPtr<NGLMouseEvent> press = NGLMouseEvent::buttonEvent(NPoint{200, 150}, NGLMouseButtonRight, true);
    tree->handleMouseEvent(press);
    commit();
    EXPECT_TRUE(press->notHandled());
    EXPECT_EQ(tree->wheelSpeedNonatomic(), 0) << "a wheel at zoom 1 stops";
    EXPECT_EQ(tree->angleGlideVelocity().x, 40) << "the angles are not the wheel's";

    // The press has set the wheel's speed to 0, so it must be spinning again before the release
    // can be seen to leave it alone.
    spinning();
    NSmartPtr<NGLMouseEvent> release = NGLMouseEvent::buttonEvent(NPoint{200, 150}, NGLMouseButtonLeft, false);
    tree->handleMouseEvent(release);
    commit();
    EXPECT_EQ(tree->wheelSpeedNonatomic(), 500) << "only a button going down";

    // Zoomed in, the wheel does not turn: the angles stop instead.
    tree->setHorizontalZoom(2);
    commit();
    NSmartPtr<NGLMultiTouchEvent> touch =
        NGLMultiTouchEvent::multiTouchEvent(NGLTouch::touch(NPoint{200, 150}, NGLEventPhaseBegan), 1);
    tree->handleMultiTouchEvent(touch);
    commit();
    EXPECT_TRUE(touch->notHandled());
    // The same speed as after the release: at a zoom other than 1 the touch leaves the wheel's
    // value alone and clears both components of the angles' velocity.
    EXPECT_EQ(tree->wheelSpeedNonatomic(), 500);
    EXPECT_EQ(tree->angleGlideVelocity().x, 0);
    EXPECT_EQ(tree->angleGlideVelocity().y, 0);
}

TEST_F(RotateTree, A3DPinchScalesTheZoomFromItsStartWithTheSpringAndTellsTheChart)
{
    tree->setDrawIn3D(true);
    tree->setContentRect(NRect{{-1, -1}, {2, 2}});
    tree->setPivot(NPoint{0, 0});
    tree->setZoom(2);
    commit();
    pinch(NGLEventPhaseBegan, 1, 0.8f);
    // Scales are relative to the zoom of 2 at the start of the gesture, not to the previous event:
    // 1.5 gives 3 and 2.5 gives 5. A scale of 10 asks for 20 and gets 10 + 10 / 2 = 15; 40 asks
    // for 80, and the resulting 45 is capped at 30.
    const std::pair<float, float> cases[] = {{1.5f, 3.0f}, {2.5f, 5.0f}, {10.0f, 15.0f}, {40.0f, 30.0f}};
    int changed = 0;
    for (const auto& c : cases) {
        pinch(NGLEventPhaseChanged, c.first, 0.8f);
        ++changed;
        EXPECT_FLOAT_EQ(tree->zoom(), c.second) << c.first;
    }
    // One change sends both notifications, and they arrive during the call. The one sent through
    // the main thread's queue is counted separately, after the bounce.
    EXPECT_EQ(chart->zoomChangedCount, changed);
    EXPECT_EQ(chart->zoomSetCount, changed);
    pinch(NGLEventPhaseEnded, 40, 0.8f);
    EXPECT_FALSE(tree->isInPanning());
    int frames = 0;
    while (prepareFrame() && frames < 200)
        ++frames;
    EXPECT_EQ(tree->zoom(), 10.0f) << "back at the maximum";
    commit();
    EXPECT_EQ(chart->zoomChangedMainThreadCount, 1);
}

TEST_F(RotateTree, The3DContentMovesFromTheOldAxesOffsetsToTheNewByTheTransition)
{
    tree->setDrawIn3D(true);
    // The transform rebuilt below has no term for the pivot, so the comparison holds only with the
    // pivot at 0.
    tree->setPivot(NPoint{0, 0});
    commit();
    const NVector from(1, 2, 3, 1), to(-1, 0, 1, 1);
    // Draws a frame and follows the content's origin through the transform which that frame handed
    // to the objects. It therefore measures what is drawn, not what the setters stored.
    auto contentOrigin = [&]() {
        prepareFrame();
        NVector origin(0, 0, 0, 1);
        reader->parentTransform.transform(origin);
        return origin;
    };
    // Builds the same transform independently: the eye at (0, 3, 0) looks at the origin with z
    // upward, then come zoom, tilt and turn. The offsets are added last and so act on the point
    // first, which means they are scaled and rotated with the content.
    auto expectedOrigin = [&](const NVector& offsets) {
        NTransform transform;
        transform.lookAt(0, 3, 0, 0, 0, 0, 0, 0, 1);
        transform.scale(tree->zoom(), tree->zoom(), tree->zoom());
        transform.rotateX(tree->angleX());
        transform.rotateY(tree->angleY());
        transform.translate(offsets.x, offsets.y, offsets.z);
        NVector origin(0, 0, 0, 1);
        transform.transform(origin);
        return origin;
    };
    tree->setAxesOffsets(from);
    commit();
    // The first target has no predecessor to move from, so the content stands at it straight away.
    NVector first = contentOrigin(), firstExpected = expectedOrigin(from);
    EXPECT_NEAR(first.x, firstExpected.x, 1e-5);
    EXPECT_NEAR(first.z, firstExpected.z, 1e-5);
    // A second target: the first becomes the start of the transition.
    tree->setAxesOffsets(to);
    tree->setValueForProp(NNumber::numberWithFloat(0.25f), GrafonRotateRenderTreeTransitionPropKey);
    commit();
    // Written again just before the frame, so that the frame is drawn at a quarter whatever the
    // commit has left in the transition.
    tree->setValueForProp(NNumber::numberWithFloat(0.25f), GrafonRotateRenderTreeTransitionPropKey);
    NVector quarter = contentOrigin(), quarterExpected = expectedOrigin(from.transit(to, 0.25f));
    EXPECT_NEAR(quarter.x, quarterExpected.x, 1e-5);
    EXPECT_NEAR(quarter.y, quarterExpected.y, 1e-5);
    EXPECT_NEAR(quarter.z, quarterExpected.z, 1e-5);
    EXPECT_EQ(tree->axesOffsets().x, -1) << "the target reads back";
    // Resetting forgets the start: the target is used as it is.
    tree->resetTransition();
    commit();
    NVector reset = contentOrigin(), resetExpected = expectedOrigin(to);
    EXPECT_NEAR(reset.x, resetExpected.x, 1e-5);
    EXPECT_NEAR(reset.z, resetExpected.z, 1e-5);
}

} // namespace rotatetreetest
