// The solid drawer on the recording back end: which models and borders it
// draws (rudiment stop, thickness, strips drawn twice, dashes, polygon
// offset), the colour mix helper and the picking ids it keeps between
// updates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonLineDash.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonSolidDrawer.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NGLEffect.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace soliddrawertests {

// Gives a test its own harness, a solid series of three points and a solid drawer for it, then
// compares what the recording back end captured with expected draws. The drawing tests share one
// path: values are posted or set on the drawer, h.frame() runs, and h.draw() returns the recorded
// draws. Members initialise in declaration order, so h must stay first because series and drawer
// are built from it. The other tests call the drawer directly for colour mixing, tooltips, picking
// ids and accessibility frames, running a frame where parents or displayers have to settle.
struct SolidFixture {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({{0, 1}, {1, 2}, {2, 3}});
    NSmartPtr<GrafonSolidDrawer> drawer = h.drawerFor<GrafonSolidDrawer>(series);

    // Queues the value on the manager's transaction under the property key, so the tests run
    // h.frame() before they look at the effect. The value may be null, which the border test uses
    // for the primitive.
    void post(NObject* value, int key) { h.manager->addToTransaction(drawer, value, key); }
    NSmartPtr<NGLEffect> effect(int32_t key) { return h.manager->shaderRepo()->effectForKey(key); }
    // One border model of 4 indices of that thickness, drawn with the line
    // strip effect.
    void postBorder(float thickness)
    {
        // The thickness array below runs parallel to this one: one model, one thickness. The model
        // is made with key -1, so effect key 25 in the recorded draws comes from the border effect
        // posted last.
        post(drawertest::objectArray({drawertest::orderedModel(4, -1)}), GrafonSolidDrawerBorderModelsPropKey);
        post(drawertest::objectArray({NNumber::numberWithFloat(thickness)}), GrafonSolidDrawerBorderThicknessesPropKey);
        post(effect(25), GrafonSolidDrawerBorderEffectPropKey);
    }
};

// The rudiment index is the position of the first model that goes away once the transition reaches
// 1. Until then the full list is drawn, and an index of -1 means that nothing is cut.
TEST(SolidDrawer, RudimentModelsAreDrawnOnlyWhileTheTransitionRuns)
{
    struct Case {
        int64_t rudiment;
        float transition;
        size_t draws;
    };
    // With three models, index 2 draws 3 at 0.5 but only models 0 and 1 at 1.0. Index 0 draws none
    // at 1.0, yet still 3 at 0.999, so the cut waits for the full value.
    const std::vector<Case> cases = {{2, 0.5f, 3}, {2, 1.0f, 2}, {-1, 1.0f, 3}, {0, 1.0f, 0}, {0, 0.999f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rudiment << " at " << c.transition);
        SolidFixture f;
        // The index counts 3, 6 and 9 differ on purpose: the check for 3 * (i + 1) below then
        // shows which models were drawn and in which order, not just how many.
        f.drawer->setModels(drawertest::objectArray(
            {drawertest::orderedModel(3, 43), drawertest::orderedModel(6, 43), drawertest::orderedModel(9, 43)}));
        f.drawer->setModelRudimentIndex(c.rudiment);
        f.drawer->setTransition(c.transition);
        f.h.frame();
        std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
        ASSERT_EQ(draws.size(), c.draws);
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].effectKey, 43);
            EXPECT_EQ(draws[i].primitive, 4);
            EXPECT_EQ(draws[i].count, 3u * (i + 1));
            EXPECT_EQ(draws[i].uniform("u_time"), std::vector<float>{c.transition});
        }
    }
}

TEST(SolidDrawer, BordersByThicknessPrimitiveAndContentScale)
{
    struct Case {
        const char* name;
        int primitive; // -1: posted as null
        float thickness;
        float contentScale;
        std::vector<std::vector<float>> widths; // one per draw
        // Differs from primitive only in the null case, where posting null is expected to draw
        // primitive 2.
        int drawnPrimitive;
    };
    const std::vector<Case> cases = {
        {"too thin", 6, 0.000005f, 1, {}, 6},
        {"just thick enough", 6, 0.00001f, 2, {{0.00001f, 1, 0.00001f, 1}, {-0.00001f, 1, -0.00001f, 1}}, 6},
        {"strip twice", 6, 2, 2, {{2, 1, 2, 1}, {-2, 1, -2, 1}}, 6},
        {"null primitive is a line strip, once", -1, 2, 2, {{2, 1, 2, 1}}, 2},
        {"lines once", 1, 3, 1, {{1.5f, 1, 1.5f, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidFixture f;
        f.postBorder(c.thickness);
        // Calling get() gives both branches a pointer type. The temporary number lives until the
        // whole post call has ended.
        f.post(c.primitive < 0 ? nullptr : NNumber::numberWithInt(c.primitive).get(),
               GrafonSolidDrawerBorderPrimitivePropKey);
        f.h.frame();
        // Set after the frame and just before drawing; the expected widths already include this
        // scale.
        f.drawer->setContentScaleNonatomic(c.contentScale);
        std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
        // Must be an ASSERT: with more draws than expected, the loop would read past the end of
        // c.widths.
        ASSERT_EQ(draws.size(), c.widths.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].effectKey, 25);
            EXPECT_EQ(draws[i].primitive, c.drawnPrimitive);
            EXPECT_EQ(draws[i].count, 4u);
            EXPECT_EQ(draws[i].uniform("u_width"), c.widths[i]);
        }
    }
}

// The dash textures form a third array parallel to the models and thicknesses. Only the dashed
// effect is posted, so key 59 in the draws shows that a model with a dash picks that effect, in 2D
// and 3D alike.
TEST(SolidDrawer, DashedBordersUseTheDashedEffectAndTexture)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        SolidFixture f;
        f.h.chart->setDrawIn3D(in3D);
        // (The pattern's scale goes to a fragment uniform the recording
        // back end does not capture.)
        NSmartPtr<GrafonLineDash> dash = GrafonLineDash::lineDash();
        // A failed ASSERT leaves the whole test, so a rejected pattern in the 2D pass also skips
        // the 3D pass.
        ASSERT_EQ(dash->setPattern(drawertest::objectArray({NNumber::numberWithFloat(6), NNumber::numberWithFloat(2)})),
                  NResultOK);
        dash->phase = 4;
        f.post(drawertest::objectArray({drawertest::orderedModel(4, -1)}), GrafonSolidDrawerBorderModelsPropKey);
        f.post(drawertest::objectArray({NNumber::numberWithFloat(1)}), GrafonSolidDrawerBorderThicknessesPropKey);
        f.post(drawertest::objectArray({GrafonLineDashTex::lineDashTex(dash, nullptr)}),
               GrafonSolidDrawerBorderDashesPropKey);
        f.post(f.effect(59), GrafonSolidDrawerDashedBorderEffectPropKey);
        f.h.frame();
        // The rectangle's size, 600 by 400, is what u_pixelSize has to carry.
        std::vector<drawertest::Draw> draws = f.h.draw(f.drawer, nullptr, NRect{{0, 0}, {600, 400}});
        // No primitive is posted here and the strip is drawn twice, unlike the border case that
        // posts an explicit null and gets a single draw.
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].effectKey, 59);
        EXPECT_EQ(draws[0].uniform("u_pixelSize"), (std::vector<float>{600, 400}));
        EXPECT_FALSE(draws[0].textures.empty()) << "the dash texture";
    }
}

// The offset is 0.0005 only when border models, the plain border effect and the depth test are all
// present; taking away one of them gives 0. The last case shows that the dashed effect does not
// stand in for the plain one.
TEST(SolidDrawer, PolygonOffsetNeedsBorderModelsBorderEffectAndDepthTest)
{
    struct Case {
        bool models, effect, dashedOnly, depth;
        float offset;
    };
    const std::vector<Case> cases = {
        {true, true, false, true, 0.0005f}, {false, true, false, true, 0}, {true, false, false, true, 0},
        {true, true, false, false, 0},      {true, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.models << c.effect << c.dashedOnly << c.depth);
        SolidFixture f;
        if (c.models) {
            f.post(drawertest::objectArray({drawertest::orderedModel(4, -1)}), GrafonSolidDrawerBorderModelsPropKey);
            f.post(drawertest::objectArray({NNumber::numberWithFloat(1)}), GrafonSolidDrawerBorderThicknessesPropKey);
        }
        if (c.effect)
            f.post(f.effect(25), GrafonSolidDrawerBorderEffectPropKey);
        if (c.dashedOnly)
            f.post(f.effect(59), GrafonSolidDrawerDashedBorderEffectPropKey);
        f.h.frame();
        // Set after the frame, so that polygonOffset() and the draw below both run with this depth
        // state.
        f.h.manager->stateManager()->setDepthTest(c.depth);
        EXPECT_EQ(f.drawer->polygonOffset(), c.offset);
        if (c.offset > 0) {
            std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
            ASSERT_FALSE(draws.empty());
            // The offset travels in the fourth component and the first three stay zero.
            EXPECT_EQ(draws[0].uniform("u_polygonOffset"), (std::vector<float>{0, 0, 0, 0.0005f}));
        }
    }
}

// Colour B is both input and result: it is overwritten with the mix at the value's place in the
// range. For 5 in 0..10 the place is 0.5, so x becomes 0.2 + 0.5 * (1.0 - 0.2) = 0.6.
TEST(SolidDrawer, UniformColorTransitionPlacesTheValueAndAFlatRangeKeepsColourA)
{
    struct Case {
        double value, minimum, maximum;
        float expectedX;
    };
    // Colour A x = 0.2, colour B x = 1.0.
    const std::vector<Case> cases = {
        {5, 0, 10, 0.6f}, {0, 0, 10, 0.2f}, {10, 0, 10, 1.0f}, {3, 3, 3, 0.2f}, {-7, -7, -7, 0.2f},
    };
    // Both colours are rebuilt for each case, because the call overwrites b and a second call
    // would otherwise mix from the previous result.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum);
        GrafonVector a(0.2f, 0.4f, 0.0f, 1.0f);
        GrafonVector b(1.0f, 0.0f, 1.0f, 0.5f);
        GrafonSolidDrawer::makeUniformColorTransition(c.value, c.minimum, c.maximum, a, b);
        EXPECT_FLOAT_EQ(b.x, c.expectedX);
        // In a flat range such as 3..3 the place would be 0 / 0, and the NaN would spread to the
        // components of the mix, so x alone is not enough to check.
        for (float component : {b.x, b.y, b.z, b.w})
            EXPECT_FALSE(std::isnan(component));
        EXPECT_EQ(a.x, 0.2f) << "colour A unchanged";
    }
}

// The value is changed in place. With the flag true, 1.0 becomes 1.0015; the second call starts
// from that result and, with the flag false, must leave it alone.
TEST(SolidDrawer, ShiftNullValueAndBorderThicknessChange)
{
    SolidFixture f;
    float value = 1.0f;
    f.drawer->shiftNullValue(3, true, value);
    EXPECT_FLOAT_EQ(value, 1.0015f);
    f.drawer->shiftNullValue(3, false, value);
    EXPECT_FLOAT_EQ(value, 1.0015f);
    // This fixture has posted no thickness and run no frame, so there is nothing to compare with
    // and the answer has to be "changed".
    EXPECT_TRUE(f.drawer->borderThicknessIsChanged(0, 0, 1.0f)) << "no previous update";
}

TEST(SolidDrawer, TooltipsOfPointsGoUnderTheHolderWithTheirOriginUnderTheDrawer)
{
    SolidFixture f;
    NSmartPtr<GrafonTooltipHolder> holder = f.h.manager->createDefaultGLObject<GrafonTooltipHolder>();
    // The chart needs its holder before a tooltip is set, since the holder is the parent the
    // tooltip is expected to get.
    f.h.chart->setTooltipHolder(holder);
    NSmartPtr<GrafonTooltip> tooltip = f.h.manager->createDefaultGLObject<GrafonTooltip>();
    ASSERT_TRUE(tooltip->origin());
    GrafonPoint* point = NQueryClass<GrafonPoint>(f.series->points()->objectAtIndexNR(0));

    // A null tooltip must be accepted and leave no trace in the checks that follow.
    f.drawer->setTooltipForPoint(nullptr, point, NVector(), NVector());
    f.drawer->setTooltipForPoint(tooltip, point, NVector(1, 2, 0, 1), NVector(3, 4, 0, 1));
    // Parents are checked after a frame, both here and after the tooltip is unset below.
    f.h.frame();
    EXPECT_EQ(tooltip->parent().get(), holder.get());
    EXPECT_EQ(tooltip->origin()->parent().get(), f.drawer.get());
    NVector oldPivot = tooltip->origin()->oldPivot();
    NVector newPivot = tooltip->origin()->newPivot();
    EXPECT_EQ(std::vector<float>({oldPivot.x, oldPivot.y, newPivot.x, newPivot.y}), std::vector<float>({1, 2, 3, 4}));

    // Unsetting has to undo both links, the tooltip's to the holder and the origin's to the
    // drawer, and leave the holder with no children.
    f.drawer->unsetTooltipForPoint(tooltip);
    f.h.frame();
    EXPECT_FALSE(tooltip->parent());
    EXPECT_FALSE(tooltip->origin()->parent());
    EXPECT_EQ(holder->subObjects()->count(), 0u);
}

// The order of choice is the state's brush, then the series' brush, then opaque black. Each step
// adds one brush to the same objects, so the last check has both set and red from the state must
// win over the series' blue.
TEST(SolidDrawer, PointColoursComeFromTheStateTheSeriesOrItsScale)
{
    SolidFixture f;
    NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(0, 5, 0);
    auto colours = [&](GrafonSolidSeries* series, GrafonPointState* pointState) {
        // No expected colour contains 9, so a component the call leaves unwritten shows up in the
        // comparison.
        GrafonVector a(9, 9, 9, 9, true), b(9, 9, 9, 9, true);
        f.drawer->obtainColorsFromState(series, pointState, 5, a, b);
        return std::vector<float>{a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w, float(a.cached), float(b.cached)};
    };
    NSmartPtr<GrafonSolidSeries> bare = NNew<GrafonSolidSeries>();
    EXPECT_EQ(colours(bare, state), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 1, 1})) << "nothing: opaque black";
    // Null for both series and state is valid input and gives the same opaque black.
    EXPECT_EQ(colours(nullptr, nullptr), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 1, 1}));

    bare->setBrush(drawertest::solidBrush(0, 0, 255));
    EXPECT_EQ(colours(bare, state), (std::vector<float>{0, 0, 1, 1, 0, 0, 1, 1, 1, 1})) << "the series' brush";
    state->setBrush(drawertest::solidBrush(255, 0, 0));
    EXPECT_EQ(colours(bare, state), (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 1, 1})) << "the state's first";
}

// Picking ids name the points they were given for, over several
// registrations of one update and across drawers that share the colour
// table; an id no point holds names none, and after the drop none does.
TEST(SolidDrawer, EachPickingIdNamesItsPointUntilTheIdsAreDropped)
{
    SolidFixture f;
    f.h.update();
    NSmartPtr<GrafonSolidSeries> more = f.h.addSeries({{5, 5}, {6, 6}, {7, 7}, {8, 8}});
    NSmartPtr<GrafonSolidDrawer> other = f.h.manager->createDefaultGLObject<GrafonSolidDrawer>();
    ASSERT_NE(other, f.drawer);
    auto pointsOf = [](GrafonSolidSeries* series) {
        std::vector<GrafonPoint*> points;
        for (uint64_t i = 0; i < series->points()->count(); ++i)
            points.push_back(NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i)));
        return points;
    };
    const std::vector<GrafonPoint*> mine = pointsOf(f.series);
    const std::vector<GrafonPoint*> theirs = pointsOf(more);
    // Three rounds: both drawers drop their ids and take new ones; in the
    // last the other drawer takes none, so its ids come to the first.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Both drawers drop before either registers, so ids released by one can be handed to the
        // other within the same round.
        f.drawer->dropSelectionColors();
        other->dropSelectionColors();
        if (round < 2)
            other->registerPickingPoints(theirs.data(), unsigned(theirs.size()));
        // Ids are appended in the order of registration across calls. Points 1 and 2 go first and
        // point 0 second, so positions 0, 1, 2 name mine[1], mine[2], mine[0].
        f.drawer->registerPickingPoints(mine.data() + 1, 2);
        f.drawer->registerPickingPoints(mine.data(), 1);
        ASSERT_EQ(f.drawer->pickingIds().count(), 3u);
        const GrafonPoint* named[3] = {mine[1], mine[2], mine[0]};
        for (uint64_t i = 0; i < 3; ++i) {
            const uint32_t id = f.drawer->pickingIds()[i];
            // Zero is kept as the id of no point, which the lookup of 0 further down relies on.
            ASSERT_NE(id, 0u);
            EXPECT_EQ(f.drawer->findPointForLookupColorKey(id), named[i]) << i;
            // The colour table is shared, but a drawer must answer only for ids it took itself.
            EXPECT_EQ(other->findPointForLookupColorKey(id), nullptr) << i;
        }
        for (uint64_t i = 0; i < other->pickingIds().count(); ++i)
            EXPECT_EQ(other->findPointForLookupColorKey(other->pickingIds()[i]), theirs[i]) << i;
        EXPECT_EQ(f.drawer->findPointForLookupColorKey(0), nullptr);
        EXPECT_EQ(f.drawer->findPointForLookupColorKey(0xFFFFFFu), nullptr);
    }
    // Copied before the drop, which empties the drawer's list; the old ids are still needed to
    // show that they no longer find a point.
    const std::vector<uint32_t> ids(f.drawer->pickingIds().items(), f.drawer->pickingIds().items() + 3);
    f.drawer->dropSelectionColors();
    EXPECT_EQ(f.drawer->pickingIds().count(), 0u);
    for (uint32_t id : ids)
        EXPECT_EQ(f.drawer->findPointForLookupColorKey(id), nullptr);
}

// The drawer's own points and its selecting displayers both get areas from
// a picking image: each frame encloses exactly its colour's pixels (in
// content-scale points), a point the image does not show keeps its frame,
// and every point found is reported once: the displayers' first, then the
// drawer's in the order their first pixels are met.
TEST(SolidDrawer, AccessibilityAreasEncloseEachPointsPickingPixels)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        SolidFixture f;
        f.h.update();
        f.h.frame();
        NSmartPtr<GrafonSolidSeries> other = f.h.addSeries({{5, 5}});
        GrafonPoint* points[3];
        for (uint64_t i = 0; i < 3; ++i)
            points[i] = NQueryClass<GrafonPoint>(f.series->points()->objectAtIndexNR(i));
        f.drawer->registerPickingPoints(points, 3);
        ASSERT_EQ(f.drawer->pickingIds().count(), 3u);
        NSmartPtr<GrafonProbeDisplayer> probe = f.h.manager->createDefaultGLObject<GrafonProbeDisplayer>();
        // The probe's point belongs to another series, so its frame and its report cannot be
        // confused with those of the drawer's own three points.
        GrafonPoint* probed = NQueryClass<GrafonPoint>(other->points()->objectAtIndexNR(0));
        probe->setPoint(probed);
        f.drawer->addSubObject(probe);
        // The drawer and the probe both get the scale, because the frames of both are expected in
        // pixels divided by it.
        f.drawer->setContentScale(scale);
        probe->setContentScale(scale);
        f.h.frame();
        // A digit in the cells is an index into this list: 0 stands for point 1, 1 for point 0 and
        // 2 for the probe's point. The swap keeps the order of first pixels different from the
        // order of registration.
        const std::vector<uint32_t> ids = {f.drawer->pickingIds()[1], f.drawer->pickingIds()[0],
                                           probe->pickingIds()[0]};
        // Point 1 is met first (row 0), point 0 is an L, point 2 is absent.
        const std::vector<std::string> cells = {
            "......0.......", ".11...0...??..", ".11...000.....", "..........222.", "..?.......2...",
        };
        const NRect kept{{30, 30}, {1, 1}};
        // A recognisable frame set beforehand, so that leaving it untouched can be told from
        // resetting it.
        points[2]->setAccessibilityFrame(kept);
        std::vector<GrafonPoint*> reported;
        // The address of the vector serves as the connection's key. The lambda refers to that
        // local, which dies before the fixture's chart, hence the disconnect with the same key
        // right after the build.
        f.h.chart->accessibilityAreaBuiltCallback.connect(
            &reported, [&reported](NSmartPtr<GrafonPoint> p) { reported.push_back(p.get()); });
        f.drawer->buildAccessibilityAreas(drawertest::pickingImage(cells, ids));
        f.h.chart->accessibilityAreaBuiltCallback.disconnect(&reported);

        // A frame spans from the first pixel's corner to the last pixel's
        // corner, plus one pixel when that is the first.
        auto expectFrame = [scale](GrafonPoint* point, NRect pixels, const char* what) {
            const NRect& frame = point->accessibilityFrame();
            EXPECT_DOUBLE_EQ(frame.origin.x, pixels.origin.x / scale) << what;
            EXPECT_DOUBLE_EQ(frame.origin.y, pixels.origin.y / scale) << what;
            EXPECT_DOUBLE_EQ(frame.size.width, pixels.size.width / scale) << what;
            EXPECT_DOUBLE_EQ(frame.size.height, pixels.size.height / scale) << what;
        };
        expectFrame(points[0], NRect{{1, 1}, {1, 1}}, "the block");
        // The L covers columns 6 to 8 and rows 0 to 2, so corner to corner its size is 2 by 2. At
        // scale 2 the frame becomes origin (3, 0) and size (1, 1).
        expectFrame(points[1], NRect{{6, 0}, {2, 2}}, "the L");
        // The kept frame is already in points; multiplying by scale cancels the division inside
        // expectFrame.
        expectFrame(points[2], NRect{{30 * scale, 30 * scale}, {scale, scale}}, "not shown");
        expectFrame(probed, NRect{{10, 3}, {2, 1}}, "the probe");
        // The probe's point leads although its pixels start only in row 3. Point 1 follows from
        // row 0, then point 0 from row 1, and point 2 is not reported.
        EXPECT_EQ(reported, (std::vector<GrafonPoint*>{probed, points[1], points[0]}));
    }
}

} // namespace soliddrawertests
