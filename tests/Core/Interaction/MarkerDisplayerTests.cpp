// Marker displayers on the recording back end: the disc model, the rim's
// shades, effects chosen by brush, rudiments that stop at the end of the
// transition, markers that keep their size on screen under zoom, the
// highlight tint, taps that reach the chart only through its main render
// tree, and the points' accessibility areas read from a picking image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ChartViewSupport.h"
#include "DrawerHarness.h"
#include "GrafonCircleModel.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonMouseOverEvent.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRim.h"
#include "GrafonUserInfo.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NMutableArray.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"
#include "TestSupport.h"

namespace markerdisplayertests {

// The engine's own effects (plain filling 4, texturing 3) beside the
// chart's, as a chart view has them.
void addEngineEffects(drawertest::DrawerHarness& h)
{
    if (!h.manager->shaderRepo()->effectForKey(4))
        NGLMetalShaderCreator().createShaders(h.manager->shaderRepo());
}

// A displayer of the harness's render manager with the 20-segment disc,
// colour (r, 0, 0, 1) and the size scale (10, 10, 10, 1).
NSmartPtr<GrafonHighlightDisplayer> discDisplayer(drawertest::DrawerHarness& h)
{
    addEngineEffects(h);
    NSmartPtr<GrafonHighlightDisplayer> d = NNew<GrafonHighlightDisplayer>();
    d->setDefaultsFromRenderManager(h.manager);
    d->setModel(GrafonCircleModel::circle(20));
    d->setEffectKey(4);
    d->setSelectionEffectKey(4);
    d->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    d->setScale(NVector{10, 10, 10, 1});
    d->setOldScale(NVector{10, 10, 10, 1});
    h.frame();
    return d;
}

// Prepares and renders the displayer alone; answers what it drew.
std::vector<drawertest::Draw> drawDisplayer(drawertest::DrawerHarness& h, NGLSceneObject* d, GrafonUserInfo* user,
                                            bool picking = false)
{
    const NRect viewport{{0, 0}, {200, 200}};
    NSmartPtr<NGLPrepareInfo> prepare =
        NGLPrepareInfo::prepareInfo(NTransform::makeTranslation(1, 2, 0), NTransform(), NTransform(), viewport,
                                    viewport, 0, false, picking, 1, NPoint{0, 0});
    prepare->userInfo = user;
    d->prepare(prepare);
    NSmartPtr<NGLRenderInfo> render = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
    render->userInfo = user;
    h.recording->clearDraws();
    d->render(render);
    std::vector<drawertest::Draw> draws;
    for (const gltest::RecordedDraw& recorded : h.recording->draws()) {
        drawertest::Draw draw;
        draw.effectKey = h.effectKeyOf(recorded.program);
        draw.count = recorded.count;
        draw.uniforms = recorded.uniforms;
        draws.push_back(draw);
    }
    return draws;
}

NSmartPtr<GrafonUserInfo> frameWithTransition(float transition)
{
    NSmartPtr<GrafonUserInfo> user = GrafonUserInfo::userInfo(false, 1);
    user->transition = transition;
    return user;
}

void expectHSV(NColor* color, float h, float s, float v, const char* what)
{
    ASSERT_NE(color, nullptr) << what;
    float hsva[4];
    color->floatComponentsHSVA(hsva);
    EXPECT_NEAR(hsva[0], h, 0.5) << what;
    EXPECT_NEAR(hsva[1], s, 0.01) << what;
    EXPECT_NEAR(hsva[2], v, 0.01) << what;
    EXPECT_EQ(hsva[3], 1.0f) << what;
}

} // namespace markerdisplayertests

using namespace markerdisplayertests;

TEST(MarkerDisc, SegmentCountsBelowThreeGiveTheTriangle)
{
    struct Case {
        int64_t segments;
        uint32_t vertices;
    } cases[] = {{3, 4}, {0, 4}, {-7, 4}, {1, 4}, {2, 4}, {5, 6}};
    for (const Case& c : cases) {
        NSmartPtr<GrafonCircleModel> disc = GrafonCircleModel::circle(c.segments);
        ASSERT_EQ(disc->vertexCount(), c.vertices) << c.segments;
        if (c.vertices != 4)
            continue;
        const uint32_t fan[9] = {0, 1, 2, 0, 2, 3, 0, 3, 1};
        ASSERT_EQ(disc->indexCount(), 9u) << c.segments;
        for (uint32_t i = 0; i < 9; ++i)
            EXPECT_EQ(disc->indices()[i], fan[i]) << c.segments << " index " << i;
        for (uint32_t f = 0; f < 4 * 11; ++f)
            EXPECT_TRUE(std::isfinite(disc->vertices()[f])) << c.segments << " float " << f;
    }
    // The vertex repository's modifier clamps the same way.
    EXPECT_EQ(GrafonCircleModel::circle(20)->copyWithModifier(NNumber::numberWithInt(0))->vertexCount(), 4u);
}

TEST(MarkerRim, InsetAndOutsetShadeOneColour)
{
    NSmartPtr<GrafonRim> rim = GrafonRim::rim();
    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
    rim->setInset(red);
    expectHSV(rim->topLeftColor(), 0, 1, 0.4f, "inset top-left (dark)");
    expectHSV(rim->bottomRightColor(), 0, 0.4f, 1, "inset bottom-right (light)");
    rim->setOutset(red);
    expectHSV(rim->topLeftColor(), 0, 0.4f, 1, "outset top-left (light)");
    expectHSV(rim->bottomRightColor(), 0, 1, 0.4f, "outset bottom-right (dark)");
    rim->setInset(nullptr);
    EXPECT_EQ(rim->topLeftColor(), nullptr);
    EXPECT_EQ(rim->bottomRightColor(), nullptr);
    // The rim is a marker: shape and brushes as any marker's.
    EXPECT_NE(NQueryClass<GrafonMarker>(rim.get()), nullptr);
}

TEST(MarkerBrush, EffectKeyByBrushAndShading)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    struct Case {
        NSmartPtr<NWBrush> brush;
        NWShadingModel shading;
        int32_t key;
    } cases[] = {
        {drawertest::solidBrush(1, 2, 3), 0, 4},
        {drawertest::solidBrush(1, 2, 3), 1, 29},
        {NWTextureBrush::textureBrush(bitmap), 0, 3},
        {NWTextureBrush::textureBrush(bitmap), 1, 30},
    };
    for (Case& c : cases) {
        c.brush->setShadingModel(c.shading);
        EXPECT_EQ(GrafonMarkerDisplayer::effectKeyForBrush(c.brush), c.key) << c.brush->className() << c.shading;
    }
    NSmartPtr<NWSolidColorBrush> odd = drawertest::solidBrush(1, 2, 3);
    odd->setShadingModel(2);
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(GrafonMarkerDisplayer::effectKeyForBrush(odd), "GrafonMarkerDisplayer: unsupported brush type");
}

TEST(MarkerBrush, AGradientDrawsInItsFirstStopColour)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(h);
    NSmartPtr<NWLinearGradientBrush> gradient = NNew<NWLinearGradientBrush>();
    NSmartPtr<NMutableArray> stops = NMutableArray::mutableArray();
    stops->addObject(NWGradientStop::gradientStop(NColor::colorWithRGBA(0, 255, 0, 255), 0));
    stops->addObject(NWGradientStop::gradientStop(NColor::colorWithRGBA(0, 0, 255, 255), 1));
    gradient->setGradientStops(stops);
    EXPECT_EQ(GrafonMarkerDisplayer::effectKeyForBrush(gradient), 4);
    d->setSettingsFromBrush(gradient);
    h.frame();
    EXPECT_EQ(d->effectKey(), 4);
    EXPECT_EQ(d->color()->rgba(), NColor::colorWithRGBA(0, 255, 0, 255)->rgba());
}

TEST(MarkerBrush, ATextureBrushGivesItsBitmap)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(h);
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    d->setSettingsFromBrush(NWTextureBrush::textureBrush(bitmap));
    h.frame();
    EXPECT_EQ(d->effectKey(), 3);
    EXPECT_EQ(d->bitmap().get(), bitmap.get());
}

TEST(MarkerTransition, ARudimentStopsDrawingExactlyAtTheEnd)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(h);
    d->setIsRudiment(true);
    d->setTransform(NTransform::makeTranslation(5, 5, 0));
    h.frame();
    EXPECT_EQ(drawDisplayer(h, d, frameWithTransition(0)).size(), 1u);
    for (float t : {0.5f, 0.999f}) {
        EXPECT_EQ(drawDisplayer(h, d, frameWithTransition(t)).size(), 1u) << t;
        EXPECT_NE(d->worldTransformNonatomic().m[12], 1.0f) << t;
    }
    EXPECT_TRUE(drawDisplayer(h, d, frameWithTransition(1.0f)).empty());
    EXPECT_EQ(d->worldTransformNonatomic().m[12], 1.0f) << "the parent's transform";
    EXPECT_EQ(d->worldTransformNonatomic().m[13], 2.0f);
    // A live marker draws at the end.
    d->setIsRudiment(false);
    h.frame();
    EXPECT_EQ(drawDisplayer(h, d, frameWithTransition(1.0f)).size(), 1u);
}

// Two updates before a frame is drawn (a hidden window): each cache update
// must still run between the scale changes around it, so the old scale is
// the first update's and the scale the second's; a cache update is a
// command, not a value a newer post may replace.
TEST(MarkerTransition, CacheUpdatesPostedBeforeAFrameEachRunInTheirPlace)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = NNew<GrafonHighlightDisplayer>();
    d->setDefaultsFromRenderManager(h.manager);
    d->setScale(NVector{1, 1, 1, 1});
    h.frame();
    d->updateCache();
    d->setScale(NVector{2, 2, 2, 1});
    d->updateCache();
    d->setScale(NVector{3, 3, 3, 1});
    h.frame();
    EXPECT_EQ(d->oldScaleNonatomic().x, 2.0f);
    EXPECT_EQ(d->scaleNonatomic().x, 3.0f);
    EXPECT_TRUE(d->keepsEveryChangeOfProp(GrafonMarkerDisplayerUpdateCachePropKey));
    EXPECT_FALSE(d->keepsEveryChangeOfProp(GrafonMarkerDisplayerScalePropKey));
}

TEST(MarkerTransition, IgnoringZoomHalvesTheSizeAtVerticalZoomTwo)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(h);
    NSmartPtr<GrafonZoomInfo> zoom =
        GrafonZoomInfo::zoomInfo(false, 1, GrafonZoomDirectionIndependent, NPoint{1, 2}, NPoint{0, 0});
    drawDisplayer(h, d, zoom);
    EXPECT_EQ(d->scaleNonatomic().x, 10.0f);
    d->setShouldIgnoreZoom(true);
    h.frame();
    std::vector<drawertest::Draw> draws = drawDisplayer(h, d, zoom);
    EXPECT_EQ(d->scaleNonatomic().x, 5.0f);
    ASSERT_EQ(draws.size(), 1u);
    // Not a billboard frame: the disc is scaled by the size in x.
    EXPECT_FLOAT_EQ(draws[0].uniform("u_mvpMatrix").at(0), 5.0f);
}

TEST(MarkerTransition, ATransparentMarkerDrawsOnlyInThePickingPass)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(h);
    d->initSelection();
    d->setColor(NColor::colorWithRGBA(255, 0, 0, 0));
    h.frame();
    EXPECT_TRUE(drawDisplayer(h, d, frameWithTransition(1)).empty());
    std::vector<drawertest::Draw> picked = drawDisplayer(h, d, frameWithTransition(1), true);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].effectKey, 4);
    float expected[4];
    NGLRenderManager::decodeLookupColor(d->pickingIds()[0], expected);
    EXPECT_EQ(std::vector<float>(d->selectionColorNonatomic(), d->selectionColorNonatomic() + 4),
              std::vector<float>(expected, expected + 4));
}

TEST(MarkerHighlight, TheHighlighterTintsAndLeavesWhenItEnds)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(h);
    // The bordered marker effect takes the colour as a uniform.
    d->setEffectKey(28);
    h.frame();
    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    highlighter->setRenderManager(h.manager);
    highlighter->setValueForProp(NColor::colorWithRGBA(0, 0, 255, 255), GrafonPointHighlighterColorPropKey);
    highlighter->setValueForProp(NNumber::numberWithFloat(0.5f), GrafonPointHighlighterColorTransitionPropKey);
    d->setHighlighterNonatomic(highlighter);
    std::vector<drawertest::Draw> draws = drawDisplayer(h, d, frameWithTransition(1));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].uniform("u_color"), (std::vector<float>{0.5f, 0, 0.5f, 1}));
    highlighter->removalCallback.perform(highlighter);
    EXPECT_EQ(d->highlighterNonatomic(), nullptr);
    draws = drawDisplayer(h, d, frameWithTransition(1));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].uniform("u_color"), (std::vector<float>{1, 0, 0, 1}));
}

TEST(MarkerSelection, ATapSelectsOnlyWhenTheMainTreeIsHit)
{
    chartviewtest::EventChart c;
    NSmartPtr<GrafonSolidSeries> series = c.h.addSeries({{0, 1}});
    GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0));
    NSmartPtr<GrafonHighlightDisplayer> d = discDisplayer(c.h);
    d->setPoint(point);
    c.h.frame();
    d->handleHiLevelEvent(NGLTapEvent::tapEvent(NPoint{500, 150}, 1, 1));
    d->handleHiLevelEvent(GrafonMouseOverEvent::mouseOverEvent(NPoint{500, 150}));
    EXPECT_TRUE(c.selections.empty());
    EXPECT_TRUE(c.hovers.empty());
    d->handleHiLevelEvent(NGLTapEvent::tapEvent(NPoint{200, 150}, 1, 1));
    EXPECT_EQ(c.selections, std::vector<GrafonPoint*>{point});
    d->handleHiLevelEvent(GrafonMouseOverEvent::mouseOverEvent(NPoint{200, 150}));
    ASSERT_FALSE(c.hovers.empty());
    EXPECT_EQ(c.hovers.back().first, point);
    EXPECT_EQ(c.hovers.back().second, 0);
}

// One pass over the picking image gives every point the frame of its own
// scan: a block, an L, two apart blobs, a single pixel, a displayer absent
// from the image (its point keeps the frame it had), at content scales 1
// and 2; the points are reported in the order of the displayers.
TEST(MarkerSelection, OnePassGivesEachPointTheAreaOfItsOwnScan)
{
    const std::vector<std::string> cells = {
        "..........????....", ".000......2.......", ".000..1...........", ".000..1.......2...",
        "......111.........", "....?.........3...", "..............2...",
    };
    const std::vector<NRect> ownScan = {
        {{1, 1}, {3, 3}}, {{6, 2}, {3, 3}}, {{10, 1}, {5, 6}}, {{14, 5}, {1, 1}}, {{40, 40}, {2, 2}},
    };
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        chartviewtest::EventChart c;
        addEngineEffects(c.h);
        NSmartPtr<GrafonSolidSeries> series = c.h.addSeries({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
        std::vector<NSmartPtr<GrafonProbeDisplayer>> displayers;
        std::vector<GrafonSelectingDisplayer*> raw;
        for (uint64_t i = 0; i < 5; ++i) {
            displayers.push_back(c.h.manager->createDefaultGLObject<GrafonProbeDisplayer>());
            displayers.back()->setPoint(NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i)));
            displayers.back()->setContentScale(scale);
            raw.push_back(displayers.back().get());
        }
        c.h.frame();
        std::vector<uint32_t> ids;
        for (const NSmartPtr<GrafonProbeDisplayer>& d : displayers)
            ids.push_back(d->pickingIds()[0]);
        NSmartPtr<NGLColorPickingCache> cache = drawertest::pickingImage(cells, ids);
        std::vector<GrafonPoint*> reported;
        c.chart->accessibilityAreaBuiltCallback.connect(
            &reported, [&reported](NSmartPtr<GrafonPoint> p) { reported.push_back(p.get()); });
        const NRect kept{{40 / scale, 40 / scale}, {2 / scale, 2 / scale}};

        auto expectOwnScan = [&](const char* how) {
            for (size_t i = 0; i < displayers.size(); ++i) {
                const NRect& f = displayers[i]->pointNonatomic()->accessibilityFrame();
                // The last pixel's corner is enclosed, not its far side:
                // a block of n pixels spans n - 1 plus the first pixel's size.
                const NRect& e = ownScan[i];
                const double w = i == 4 ? e.size.width : std::max(e.size.width - 1, 1.0);
                const double h = i == 4 ? e.size.height : std::max(e.size.height - 1, 1.0);
                EXPECT_EQ(f.origin.x, e.origin.x / scale) << how << " " << i;
                EXPECT_EQ(f.origin.y, e.origin.y / scale) << how << " " << i;
                EXPECT_EQ(f.size.width, w / scale) << how << " " << i;
                EXPECT_EQ(f.size.height, h / scale) << how << " " << i;
            }
        };
        // Each displayer's own scan first, then the one pass from frames
        // of no meaning: both must give the same areas.
        displayers[4]->pointNonatomic()->setAccessibilityFrame(kept);
        for (GrafonSelectingDisplayer* d : raw)
            d->buildAccessibilityArea(cache);
        expectOwnScan("own scans");
        for (GrafonSelectingDisplayer* d : raw)
            if (d != displayers[4].get())
                d->pointNonatomic()->setAccessibilityFrame(NRect{{99, 99}, {7, 7}});
        reported.clear();
        GrafonSelectingDisplayer::buildAccessibilityAreas(cache, raw);
        expectOwnScan("one pass");
        EXPECT_EQ(reported.size(), 5u);
        for (size_t i = 0; i < reported.size() && i < raw.size(); ++i)
            EXPECT_EQ(reported[i], displayers[i]->pointNonatomic());
        c.chart->accessibilityAreaBuiltCallback.disconnect(&reported);
    }
}

// A batch's list of places or picking ids holds its first number and its
// length while the numbers run on by one, and gives every number back as
// given whatever breaks the run: a gap, a repeat, a step back, the largest
// number followed by 0.
TEST(ProbeBatchRunList, GivesBackEveryNumberWhetherOrNotTheyRunOn)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> numbers;
        bool run;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"one", {7}, true},
        {"a run from 0", {0, 1, 2, 3}, true},
        {"a run from 4094 on", {4094, 4095, 4096, 4097}, true},
        {"a gap at the end", {5, 6, 7, 9}, false},
        {"a repeat", {5, 5}, false},
        {"a step back", {5, 6, 4}, false},
        {"the largest, then 0", {0xFFFFFFFEu, 0xFFFFFFFFu, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrafonRunList pushed;
        for (uint32_t n : c.numbers)
            pushed.push_back(n);
        GrafonRunList assigned;
        assigned.push_back(99);
        assigned.assign(c.numbers.data(), c.numbers.size());
        for (const GrafonRunList* list : {&pushed, &assigned}) {
            EXPECT_EQ(list->isRun(), c.run);
            ASSERT_EQ(list->size(), c.numbers.size());
            EXPECT_EQ(list->empty(), c.numbers.empty());
            for (size_t k = 0; k < c.numbers.size(); ++k)
                EXPECT_EQ((*list)[k], c.numbers[k]) << k;
        }
    }
}
