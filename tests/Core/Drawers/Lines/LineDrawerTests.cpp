// The line drawer's strips, read back from the border models it posts:
// gaps, stacking, smoothing after stacking, where new points start their
// transition, the effects, rudiments, probes, colours, the time index and
// the cutting of long strips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GrafonCartesianSystem.h"
#include "GrafonLineDash.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "LineDrawerSupport.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "NNull.h"
#include "NNumber.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"

namespace linedrawertests {

using drawertest::DrawerHarness;
using linetest::LinePoint;
using linetest::Vertex;

float lengthBetween(const NVector& a, const NVector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The vertices of model 0 after one update of a single line series.
std::vector<Vertex> drawOne(DrawerHarness& h, GrafonSeries* series)
{
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    return linetest::modelVertices(drawer, 0);
}

TEST(LineDrawerGaps, MissingPointsAreBridgedInTheNoDataColourAndLeadingOnesDrawNothing)
{
    // Each drawn vertex: the point whose position it has and the point
    // whose colour it takes (-1: the no-data colour).
    struct Case {
        const char* name;
        std::vector<bool> present;
        std::vector<std::pair<int, int>> vertices;
    };
    const std::vector<Case> cases = {
        {"no gap", {true, true, true}, {{0, 0}, {1, 1}, {2, 2}}},
        {"points 0 and 1 missing", {false, false, true, true, true}, {{2, 3}, {3, 3}, {4, 4}}},
        {"points 2 and 3 missing",
         {true, true, false, false, true, true},
         {{0, 0}, {1, 1}, {1, -1}, {4, -1}, {4, 5}, {5, 5}}},
        {"a gap at the end", {true, true, false}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerHarness h;
        std::vector<LinePoint> points;
        for (size_t k = 0; k < c.present.size(); ++k)
            points.push_back({c.present[k], double(k), double(3 * k % 7) + 1, 0, int(20 * k + 10)});
        NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {});
        linetest::setLinePoints(series, points);
        series->setNoDataColor(NColor::colorWithRGBA(0, 255, 0, 128));
        const std::vector<Vertex> got = drawOne(h, series);
        ASSERT_EQ(got.size(), c.vertices.size());
        float length = 0;
        for (size_t v = 0; v < got.size(); ++v) {
            const LinePoint& at = points[size_t(c.vertices[v].first)];
            const std::string what = "vertex " + std::to_string(v);
            drawertest::expectVector(got[v].newPosition(), float(at.x), float(at.y), 0, what.c_str());
            if (v > 0)
                length += lengthBetween(got[v].newPosition(), got[v - 1].newPosition());
            EXPECT_NEAR(got[v].newLength(), length, 1e-4) << what;
            const int colour = c.vertices[v].second;
            if (colour < 0)
                linetest::expectColor(got[v].newColor(), 0, 128 / 255.0f, 0, 128 / 255.0f, what.c_str());
            else
                linetest::expectColor(got[v].newColor(), float(20 * colour + 10) / 255, 0, 0, 1, what.c_str());
        }
    }
}

TEST(LineDrawerGaps, SeriesWithOnePointOrOnlyOneDrawnPointMakeNoModel)
{
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> single = linetest::addLine(h, {{true, 0, 1}});
    NSmartPtr<GrafonLineSeries> lone = linetest::addLine(h, {{true, 0, 1}, {false}, {false}});
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(single);
    drawer->addSeries(lone);
    h.update();
    h.frame();
    EXPECT_TRUE(linetest::borderModels(drawer).empty());
    // The lists stay parallel: no thickness or dash without a model.
    ASSERT_NE(drawer->thicknesses(), nullptr);
    EXPECT_EQ(drawer->thicknesses()->count(), 0u);
    EXPECT_EQ(drawer->dashes()->count(), 0u);
    EXPECT_EQ(drawer->borderRudimentIndexNonatomic(), 0);
}

TEST(LineDrawerStacking, AdditiveSeriesStackWithSeparateSumsForNegativeValues)
{
    struct Case {
        double first, second, expectedSecond;
    };
    for (const Case& c : std::vector<Case>{{1, -2, -2}, {1, 2, 3}, {-1, -2, -3}}) {
        SCOPED_TRACE(c.second);
        DrawerHarness h;
        h.setCellLength(0, 1);
        h.chart->cartesianSystem()->setValueAxesType(1);
        NSmartPtr<GrafonLineSeries> a = linetest::addLine(h, {{true, 0, c.first}, {true, 1, c.first}});
        NSmartPtr<GrafonLineSeries> b = linetest::addLine(h, {{true, 0, c.second}, {true, 1, c.second}});
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(a);
        drawer->addSeries(b);
        h.update();
        h.frame();
        for (const Vertex& v : linetest::modelVertices(drawer, 0))
            EXPECT_NEAR(v.newPosition().y, c.first, 1e-5);
        const std::vector<Vertex> second = linetest::modelVertices(drawer, 1);
        ASSERT_EQ(second.size(), 2u);
        for (const Vertex& v : second)
            EXPECT_NEAR(v.newPosition().y, c.expectedSecond, 1e-5);
    }
}

TEST(LineDrawerStacking, StackedValuesAreSmoothedAndAbsoluteSeriesKeepTheirOwnPoints)
{
    for (int32_t axesType : {1, 0}) {
        SCOPED_TRACE(axesType);
        DrawerHarness h;
        h.setCellLength(0, 1);
        h.chart->cartesianSystem()->setValueAxesType(axesType);
        NSmartPtr<GrafonLineSeries> below = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}});
        NSmartPtr<GrafonLineSeries> smoothed = linetest::addLine(h, {{true, 0, 3}, {true, 1, 4}});
        NSmartPtr<linetest::RecordingSmoother> smoother = NNew<linetest::RecordingSmoother>();
        smoothed->setDataSmoother(smoother);
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(below);
        drawer->addSeries(smoothed);
        h.update();
        h.frame();
        const std::vector<Vertex> got = linetest::modelVertices(drawer, 1);
        if (axesType == 1) {
            // The smoother sees the stacked values and the line runs
            // through its points, the made-up one included.
            EXPECT_EQ(smoother->given, (std::vector<double>{4, 6}));
            ASSERT_EQ(got.size(), 3u);
            drawertest::expectVector(got[0].newPosition(), 0, 4, 0, "first");
            drawertest::expectVector(got[1].newPosition(), 0.5f, 5, 0, "made up");
            drawertest::expectVector(got[2].newPosition(), 1, 6, 0, "last");
        } else {
            EXPECT_EQ(smoother->calls, 0);
            ASSERT_EQ(got.size(), 2u);
            drawertest::expectVector(got[0].newPosition(), 0, 3, 0, "first");
            drawertest::expectVector(got[1].newPosition(), 1, 4, 0, "last");
        }
    }
}

TEST(LineDrawerTransitions, NewPointsStartOnTheZeroLineFromTheLeftOrFromTheirPredecessor)
{
    // First update: no previous data, so every point is new.
    for (int32_t type : {0, 1}) {
        SCOPED_TRACE(type);
        DrawerHarness h;
        h.chart->seriesSettings<GrafonLineSeriesSettings>()->animationType = type;
        NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {{true, 2, 5}, {true, 3, 7}});
        const std::vector<Vertex> got = drawOne(h, series);
        ASSERT_EQ(got.size(), 2u);
        const float zero = float(h.axis(2)->resolveZero());
        for (size_t v = 0; v < got.size(); ++v) {
            const NVector now = got[v].newPosition();
            if (type == 0)
                drawertest::expectVector(got[v].oldPosition(), now.x, zero, 0, "from the zero line");
            else
                drawertest::expectVector(got[v].oldPosition(), 0, now.y, 0, "from the left");
        }
    }

    // Points added to the same number of series grow out of the old place
    // of the last point that was there before.
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}});
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    linetest::setLinePoints(series, linetest::pointsAt({3, 4, 5, 6}));
    h.update();
    h.frame();
    const std::vector<Vertex> got = linetest::modelVertices(drawer, 0);
    ASSERT_EQ(got.size(), 4u);
    drawertest::expectVector(got[0].oldPosition(), 0, 1, 0, "kept 0");
    drawertest::expectVector(got[1].oldPosition(), 1, 2, 0, "kept 1");
    drawertest::expectVector(got[2].oldPosition(), 1, 2, 0, "new 2");
    drawertest::expectVector(got[3].oldPosition(), 1, 2, 0, "new 3");
    drawertest::expectVector(got[3].newPosition(), 3, 6, 0, "new 3 ends");
}

// What the drawer keeps of an update for the next is one flat row of
// entries for each series (a point's entry at its position, a missing
// point's left empty), not an object for each point; the next update marks
// the entries it started its points from, and the ones left are the points
// that vanished.
TEST(LineDrawerTransitions, TheCacheKeepsARowOfEntriesForEachSeriesAndMarksTheOnesTheNextUpdateTook)
{
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series =
        linetest::addLine(h, {{true, 0, 1}, {false}, {true, 2, 3}, {true, 3, 4}, {true, 4, 5}});
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    NSmartPtr<NMutableArray> first = drawer->previousCache();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->count(), 1u);
    GrafonLineCacheRow* row = NQueryClass<GrafonLineCacheRow>(first->objectAtIndexNR(0));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->entries.size(), 5u);
    const int stored[] = {1, 0, 1, 1, 1};
    for (size_t k = 0; k < row->entries.size(); ++k) {
        SCOPED_TRACE(k);
        const GrafonLineCacheRow::Entry& entry = row->entries[k];
        EXPECT_EQ(entry.stored, stored[k]);
        EXPECT_EQ(entry.used, 0);
        if (stored[k]) {
            EXPECT_FLOAT_EQ(entry.position[0], float(k));
            EXPECT_FLOAT_EQ(entry.position[1], float(k + 1));
        }
    }
    EXPECT_EQ(row->usedCount(), 0u);
    // Sixteen bytes a point: its place (x, y, z) and the four flags; the
    // colours are the blend of the series' two, so that the row holds no
    // colour of its own (the next test).
    EXPECT_EQ(row->entries.capacity() * sizeof(GrafonLineCacheRow::Entry), 5u * 16);
    EXPECT_TRUE(row->colors.empty());

    // Three points now: the first three positions are taken (the empty one
    // gives no start), the last two vanished.
    linetest::setLinePoints(series, linetest::pointsAt({7, 8, 9}));
    h.update();
    h.frame();
    EXPECT_EQ(row->usedCount(), 2u);
    const int used[] = {1, 0, 1, 0, 0};
    for (size_t k = 0; k < row->entries.size(); ++k)
        EXPECT_EQ(row->entries[k].used, used[k]) << k;
    const std::vector<Vertex> got = linetest::modelVertices(drawer, 0);
    ASSERT_EQ(got.size(), 3u);
    drawertest::expectVector(got[0].oldPosition(), 0, 1, 0, "from its entry");
    drawertest::expectVector(got[2].oldPosition(), 2, 3, 0, "from its entry");
}

// The drawer makes no highlighter for a point: one made later, when the
// point is given a tooltip or label after it moved, is anchored where the
// last update drew the point, from its old to its new place.
// The next update's old colours are the colours each point was drawn in,
// bit for bit: from a row that holds no colours while every point's is the
// blend of the series' gradient by its height, and from one that holds each
// point's colour once one point's is not (a state brush halfway, or a brush
// scale from the first point on).
TEST(LineDrawerTransitions, TheNextUpdateStartsFromEachPointsColourWhetherTheRowHoldsItOrItsBlend)
{
    NSmartPtr<NWBrushScale> scale = NWBrushScale::brushScale(
        drawertest::objectArray({drawertest::solidBrush(255, 0, 0), drawertest::solidBrush(0, 0, 255)}),
        drawertest::objectArray({NNumber::numberWithDouble(0), NNumber::numberWithDouble(10)}));
    struct Case {
        const char* name;
        int stateRed; // the state brush of point 2; -1 none
        bool withScale;
        bool rowHoldsColours;
    };
    for (const Case& c : {Case{"a gradient's blends", -1, false, false}, Case{"a state brush halfway", 90, false, true},
                          Case{"a brush scale", -1, true, true}}) {
        SCOPED_TRACE(c.name);
        DrawerHarness h;
        NSmartPtr<NWBrush> gradient = NWLinearGradientBrush::linearGradientBrush(
            NColor::colorWithRGBA(250, 30, 7, 255), NColor::colorWithRGBA(3, 201, 140, 255));
        NSmartPtr<GrafonLineSeries> series = linetest::addLine(
            h, {{true, 0, 0}, {true, 1, 2.5}, {true, 2, 5, 0, c.stateRed}, {true, 3, 7.5}, {true, 4, 10}},
            c.withScale ? nullptr : gradient.get());
        if (c.withScale)
            series->setScale(scale);
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
        const std::vector<Vertex> first = drawOne(h, series);
        ASSERT_EQ(first.size(), 5u);
        GrafonLineCacheRow* row = NQueryClass<GrafonLineCacheRow>(drawer->previousCache()->objectAtIndexNR(0));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->colors.size(), c.rowHoldsColours ? 5u : 0u);

        series->setBrush(drawertest::solidBrush(0, 0, 255));
        series->setScale(nullptr);
        h.update();
        h.frame();
        const std::vector<Vertex> second = linetest::modelVertices(drawer, 0);
        ASSERT_EQ(second.size(), 5u);
        for (size_t v = 0; v < 5; ++v)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(second[v].f[13 + k], first[v].f[9 + k]) << "vertex " << v << ", component " << k;
    }
}

TEST(LineDrawerTransitions, ATooltipOrLabelGivenAfterAMoveIsAnchoredAtThePointsLastPlace)
{
    for (bool label : {false, true}) {
        SCOPED_TRACE(label ? "label" : "tooltip");
        DrawerHarness h;
        NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}, {true, 2, 3}});
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
        h.update();
        h.frame();
        GrafonPoint* point = drawertest::pointOf(series, 1);
        point->state(0)->setY(5);
        h.update();
        h.frame();
        EXPECT_EQ(point->highlighter(), nullptr);

        NSmartPtr<GrafonTooltip> tooltip = h.manager->createDefaultGLObject<GrafonTooltip>();
        if (label)
            point->setLabel(tooltip);
        else
            point->setTooltip(tooltip);
        h.frame();
        const std::vector<Vertex> got = linetest::modelVertices(drawer, 0);
        ASSERT_EQ(got.size(), 3u);
        drawertest::expectVector(got[1].oldPosition(), 1, 2, 0, "drawn from");
        drawertest::expectVector(got[1].newPosition(), 1, 5, 0, "drawn at");
        ASSERT_NE(tooltip->origin(), nullptr);
        EXPECT_EQ(tooltip->origin()->parent().get(), drawer.get());
        drawertest::expectVector(tooltip->origin()->oldPivot(), 1, 2, 0, "anchored from");
        drawertest::expectVector(tooltip->origin()->newPivot(), 1, 5, 0, "anchored at");
        EXPECT_EQ(tooltip->origin()->newPivot().w, 1.0f);
    }
}

TEST(LineDrawerEffects, PlainAndDashedSeriesPostEachEffectOnceAndTheirDashesInOrder)
{
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> plain = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}});
    NSmartPtr<GrafonLineSeries> dashed = linetest::addLine(h, {{true, 0, 3}, {true, 1, 4}});
    NSmartPtr<GrafonLineSeries> plainToo = linetest::addLine(h, {{true, 0, 5}, {true, 1, 6}});
    NSmartPtr<GrafonLineDash> dash = GrafonLineDash::lineDash();
    ASSERT_EQ(dash->setPattern(drawertest::objectArray({NNumber::numberWithFloat(4), NNumber::numberWithFloat(2)})),
              NResultOK);
    dashed->setLineDash(dash);
    dashed->m_lineThickness = 5;
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(plain);
    drawer->addSeries(dashed);
    drawer->addSeries(plainToo);
    h.update();
    h.frame();
    EXPECT_EQ(drawer->counts.plain, 1);
    EXPECT_EQ(drawer->counts.dashed, 1);
    EXPECT_EQ(drawer->plainEffect(), h.manager->shaderRepo()->effectForKey(25).get());
    EXPECT_EQ(drawer->dashedEffect(), h.manager->shaderRepo()->effectForKey(59).get());
    ASSERT_EQ(drawer->dashes()->count(), 3u);
    EXPECT_NE(NQueryClass<NNull>(drawer->dashes()->objectAtIndexNR(0)), nullptr);
    EXPECT_NE(NQueryClass<GrafonLineDashTex>(drawer->dashes()->objectAtIndexNR(1)), nullptr);
    EXPECT_NE(NQueryClass<NNull>(drawer->dashes()->objectAtIndexNR(2)), nullptr);
    EXPECT_EQ(NQueryClass<NNumber>(drawer->thicknesses()->objectAtIndexNR(1))->floatValue(), 5.0f);

    // What the border pass draws: the plain effect, the dashed one with
    // the pattern's texture, the plain one again.
    const std::vector<drawertest::Draw> draws = h.draw(drawer);
    std::vector<int32_t> keys;
    for (const drawertest::Draw& d : draws)
        keys.push_back(d.effectKey);
    EXPECT_EQ(keys, (std::vector<int32_t>{25, 25, 59, 59, 25, 25}));
}

TEST(LineDrawerRudiments, VanishedPointsCollapseOntoTheNewLastPointUnlessSwitchedOff)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        DrawerHarness h;
        h.chart->seriesSettings<GrafonLineSeriesSettings>()->isRudimentEnabled = enabled;
        NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {});
        linetest::setLinePoints(series, linetest::pointsAt({1, 2, 3, 4, 5, 6}));
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
        h.update();
        h.frame();
        linetest::setLinePoints(series, linetest::pointsAt({2, 4, 6, 8}));
        h.update();
        h.frame();
        EXPECT_EQ(drawer->borderRudimentIndexNonatomic(), 1);
        const std::vector<NGLModel*> models = linetest::borderModels(drawer);
        ASSERT_EQ(models.size(), enabled ? 2u : 1u);
        EXPECT_EQ(drawer->thicknesses()->count(), models.size());
        if (!enabled)
            continue;
        const std::vector<Vertex> rudiment = linetest::stripVertices(models[1]);
        ASSERT_EQ(rudiment.size(), 3u);
        for (size_t v = 0; v < rudiment.size(); ++v) {
            const float oldX = float(3 + v);
            drawertest::expectVector(rudiment[v].oldPosition(), oldX, oldX + 1, 0, "vanished");
            drawertest::expectVector(rudiment[v].newPosition(), 3, 8, 0, "onto the last point");
        }
        EXPECT_NE(NQueryClass<NNull>(drawer->dashes()->objectAtIndexNR(1)), nullptr);
    }
}

TEST(LineDrawerProbes, PointsWithoutMarkersGetProbesOfTheirDimension)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D);
        DrawerHarness h;
        h.chart->setDrawIn3D(in3D);
        NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {{true, 0, 1, 5}, {true, 1, 2, 6}});
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
        h.update();
        h.frame();
        const std::vector<Vertex> got = linetest::modelVertices(drawer, 0);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].newPosition().z, in3D ? 5.0f : 0.0f);
        EXPECT_EQ(got[1].newPosition().z, in3D ? 6.0f : 0.0f);
        // One key per probe, whichever batch holds it.
        std::vector<int32_t> keys;
        NArray* children = drawer->subObjectsNonatomic();
        for (uint64_t i = 0; children && i < children->count(); ++i)
            if (auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(children->objectAtIndexNR(i))) {
                ASSERT_NE(batch->probesNonatomic(), nullptr);
                keys.insert(keys.end(), batch->probesNonatomic()->count(), batch->modelKey());
            }
        EXPECT_EQ(keys, (std::vector<int32_t>(2, in3D ? 7 : 6)));
    }

    // Without point selection no probe is made.
    DrawerHarness h;
    h.chart->setPointSelectionEnabled(false);
    NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}});
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    NArray* children = drawer->subObjectsNonatomic();
    EXPECT_TRUE(!children || children->count() == 0);
}

// The points a picking probe names, with the probe's place, in order.
std::vector<std::pair<GrafonPoint*, NVector>> probedPoints(GrafonLineDrawer* drawer)
{
    std::vector<std::pair<GrafonPoint*, NVector>> probed;
    NArray* children = drawer->subObjectsNonatomic();
    for (uint64_t i = 0; children && i < children->count(); ++i)
        if (auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(children->objectAtIndexNR(i))) {
            const GrafonProbeBatch* probes = batch->probesNonatomic();
            for (uint64_t k = 0; probes && k < probes->count(); ++k) {
                const float* p = probes->positionAt(k);
                probed.push_back({probes->pointAt(k), NVector(p[0], p[1], p[2], 1)});
            }
        }
    return probed;
}

// The probes read their points and places from the drawer's places of
// their update: a batch of the last update, still held (the render side
// keeps it until it takes the new batches), keeps naming the points it was
// made for, alive though the series has let them go, at their places of
// that update, while the new update's batches name the new points.
TEST(LineDrawerProbes, ALastUpdatesProbesKeepTheirPointsAndPlacesThroughTheNext)
{
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}});
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    std::vector<NSmartPtr<GrafonProbeBatchDisplayer>> kept;
    NArray* children = drawer->subObjectsNonatomic();
    for (uint64_t i = 0; children && i < children->count(); ++i)
        if (auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(children->objectAtIndexNR(i)))
            kept.emplace_back(batch);
    ASSERT_EQ(kept.size(), 1u);
    NSmartPtr<GrafonProbeBatch> before(kept[0]->probesNonatomic());
    ASSERT_TRUE(before);
    ASSERT_EQ(before->count(), 2u);
    // Read from the places, held as runs.
    EXPECT_NE(before->places, nullptr);
    EXPECT_TRUE(before->points.empty() && before->positions.empty());
    EXPECT_TRUE(before->placeIndices.isRun() && before->ids.isRun());
    const std::vector<std::pair<GrafonPoint*, NVector>> first = probedPoints(drawer);

    linetest::setLinePoints(series, {{true, 0, 5}, {true, 1, 6}, {true, 2, 7}});
    h.update();
    h.frame();
    const std::vector<std::pair<GrafonPoint*, NVector>> second = probedPoints(drawer);
    ASSERT_EQ(second.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(second[k].first, series->points()->objectAtIndexNR(k));
        drawertest::expectVector(second[k].second, float(k), float(5 + k), 0, "new place");
    }
    for (uint64_t k = 0; k < 2; ++k) {
        EXPECT_EQ(before->pointAt(k), first[k].first);
        EXPECT_NE(before->pointAt(k), second[k].first);
        ASSERT_NE(before->pointAt(k)->state(0), nullptr) << "the point is alive";
        const float* p = before->positionAt(k);
        drawertest::expectVector(NVector(p[0], p[1], p[2], 1), float(k), float(1 + k), 0, "the first place");
    }
}

// A picked probe names a point of the series: the points a smoother made up
// between the series' own get none (they would hide the own points' probes
// and markers drawn before them), and on a stacking chart, where the line
// is drawn through stacked points made for its smoothing, each own point is
// probed, anchored and highlighted at its stacked place.
TEST(LineDrawerProbes, OnlyTheSeriesOwnPointsAreProbedAtTheirDrawnPlaces)
{
    for (int32_t axesType : {0, 1}) {
        SCOPED_TRACE(axesType);
        DrawerHarness h;
        h.setCellLength(0, 1);
        h.chart->cartesianSystem()->setValueAxesType(axesType);
        NSmartPtr<GrafonLineSeries> below = linetest::addLine(h, {{true, 0, 1}, {true, 1, 2}});
        NSmartPtr<GrafonLineSeries> line = linetest::addLine(h, {{true, 0, 3}, {true, 1, 4}});
        NSmartPtr<NMutableArray> own = NMutableArray::mutableArrayWithArray(line->points());
        NSmartPtr<linetest::RecordingSmoother> smoother = NNew<linetest::RecordingSmoother>();
        if (axesType == 0) {
            // Smoothed as the series loads: its points with one made up
            // between them.
            line->setPoints(smoother->extendedPointsForPoints(own, false, 1));
            ASSERT_EQ(line->points()->count(), 3u);
        }
        line->setDataSmoother(smoother);
        NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(below);
        drawer->addSeries(line);
        h.update();
        h.frame();
        ASSERT_EQ(linetest::modelVertices(drawer, 1).size(), 3u) << "drawn through the made-up point";
        const float first = axesType == 1 ? 4 : 3, last = axesType == 1 ? 6 : 4;
        std::vector<std::pair<GrafonPoint*, NVector>> probed = probedPoints(drawer);
        ASSERT_EQ(probed.size(), 4u);
        EXPECT_EQ(probed[2].first, own->objectAtIndexNR(0));
        EXPECT_EQ(probed[3].first, own->objectAtIndexNR(1));
        drawertest::expectVector(probed[2].second, 0, first, 0, "first");
        drawertest::expectVector(probed[3].second, 1, last, 0, "last");
        // A highlighter made later anchors the point's tooltip there.
        GrafonPoint* point = NQueryClass<GrafonPoint>(own->objectAtIndexNR(1));
        ASSERT_TRUE(point->testControlPoint());
        drawertest::expectVector(point->highlighter()->newTooltipAnchor, 1, last, 0, "tooltip");
    }
}

TEST(LineDrawerColours, ABrushScaleColoursEachPointUnlessTheSeriesHasABrush)
{
    NSmartPtr<NWBrushScale> scale = NWBrushScale::brushScale(
        drawertest::objectArray({drawertest::solidBrush(255, 0, 0), drawertest::solidBrush(0, 0, 255)}),
        drawertest::objectArray({NNumber::numberWithDouble(0), NNumber::numberWithDouble(10)}));
    for (bool withBrush : {false, true}) {
        SCOPED_TRACE(withBrush);
        DrawerHarness h;
        NSmartPtr<GrafonLineSeries> series =
            linetest::addLine(h, {{true, 0, 0}, {true, 1, 2.5}, {true, 2, 10}},
                              withBrush ? drawertest::solidBrush(0, 255, 0).get() : nullptr);
        series->setScale(scale);
        const std::vector<Vertex> got = drawOne(h, series);
        ASSERT_EQ(got.size(), 3u);
        for (size_t v = 0; v < got.size(); ++v) {
            const std::string what = "vertex " + std::to_string(v);
            if (withBrush) {
                linetest::expectColor(got[v].newColor(), 0, 1, 0, 1, what.c_str());
                continue;
            }
            float expected[4] = {0, 0, 0, 0};
            scale->colorForValue(got[v].newPosition().y, expected);
            linetest::expectColor(got[v].newColor(), expected[0], expected[1], expected[2], expected[3], what.c_str());
        }
        if (!withBrush) {
            // The scale's own ends: red at 0, a quarter towards blue at 2.5.
            linetest::expectColor(got[0].newColor(), 1, 0, 0, 1, "at 0");
            linetest::expectColor(got[1].newColor(), 0.75f, 0, 0.25f, 1, "at 2.5");
        }
    }
}

TEST(LineDrawerTimeIndex, ANegativeTimeIndexReadsTheFirstStates)
{
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {});
    for (int k = 0; k < 2; ++k)
        series->addPoint(GrafonPoint::pointWithStates(
            drawertest::objectArray({GrafonPointState::pointState(k, 1 + k), GrafonPointState::pointState(k, 5 + k)})));
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    for (float time : {-0.5f, -1.5f, -3.0f, 1.0f}) {
        SCOPED_TRACE(time);
        h.chart->setTimeIndex(time);
        h.frame();
        h.update();
        h.frame();
        const std::vector<Vertex> got = linetest::modelVertices(drawer, 0);
        ASSERT_EQ(got.size(), 2u);
        const float first = time < 0 ? 1 : 5;
        drawertest::expectVector(got[0].newPosition(), 0, first, 0, "point 0");
        drawertest::expectVector(got[1].newPosition(), 1, first + 1, 0, "point 1");
    }
}

TEST(LineDrawerStrips, ALongStripIsCutIntoModelsThatJoinAndRepeatTheSeriesStyle)
{
    drawertest::ScopedFloatLimit small(409);
    ASSERT_EQ(GrafonLineDrawer::vertexLimit(), 4);
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {});
    linetest::setLinePoints(series, linetest::pointsAt({1, 3, 2, 5, 4, 6, 1, 2, 8, 3}));
    series->m_lineThickness = 3;
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    const std::vector<NGLModel*> models = linetest::borderModels(drawer);
    ASSERT_EQ(models.size(), 3u);
    ASSERT_EQ(drawer->thicknesses()->count(), 3u);
    ASSERT_EQ(drawer->dashes()->count(), 3u);
    std::vector<Vertex> all;
    for (size_t m = 0; m < models.size(); ++m) {
        const std::vector<Vertex> part = linetest::stripVertices(models[m]);
        ASSERT_EQ(part.size(), 4u) << "model " << m;
        EXPECT_EQ(NQueryClass<NNumber>(drawer->thicknesses()->objectAtIndexNR(m))->floatValue(), 3.0f);
        if (m > 0) {
            // Each model starts where the previous one ended.
            drawertest::expectVector(part[0].newPosition(), all.back().newPosition().x, all.back().newPosition().y, 0,
                                     "joint");
            EXPECT_EQ(part[0].newLength(), all.back().newLength());
            all.insert(all.end(), part.begin() + 1, part.end());
        } else {
            all = part;
        }
    }
    ASSERT_EQ(all.size(), 10u);
    float length = 0;
    for (size_t v = 0; v < all.size(); ++v) {
        drawertest::expectVector(all[v].newPosition(), float(v), all[v].newPosition().y, 0, "in order");
        if (v > 0)
            length += lengthBetween(all[v].newPosition(), all[v - 1].newPosition());
        EXPECT_NEAR(all[v].newLength(), length, 1e-4);
    }
}

TEST(LineDrawerStrips, ALongLineIsDrawnAsModelsOfBoundedSizeAtTheDefaultModelLimit)
{
    // Each model of a long line is small enough to be uploaded and let go
    // on its own, not the whole line at once.
    const int64_t limit = GrafonLineDrawer::vertexLimit();
    ASSERT_LE(limit, GrafonLineDrawer::kMostStripVertices);
    ASSERT_GE(limit, 1024);
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series = linetest::addLine(h, {});
    const size_t count = size_t(2 * limit + 50);
    std::vector<linetest::LinePoint> points(count);
    for (size_t k = 0; k < count; ++k) {
        points[k].x = double(k);
        points[k].y = std::sin(0.01 * double(k));
    }
    linetest::setLinePoints(series, points);
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    const std::vector<NGLModel*> models = linetest::borderModels(drawer);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(drawer->thicknesses()->count(), 3u);
    size_t next = 0;
    for (size_t m = 0; m < models.size(); ++m) {
        SCOPED_TRACE(m);
        const std::vector<Vertex> part = linetest::stripVertices(models[m]);
        ASSERT_LE(part.size(), size_t(limit));
        // Every model after the first repeats the previous one's last point.
        if (m > 0)
            --next;
        for (size_t v = 0; v < part.size(); v += 997)
            drawertest::expectVector(part[v].newPosition(), float(next + v), float(points[next + v].y), 0, "point");
        drawertest::expectVector(part.back().newPosition(), float(next + part.size() - 1),
                                 float(points[next + part.size() - 1].y), 0, "last point");
        next += part.size();
    }
    EXPECT_EQ(next, count);
}

// The drawer prepared for a frame whose view transform takes x from x0 to
// x1 and y from y0 to y1 onto a view of 200 x 100 pixels, and the render
// information of that frame.
NSmartPtr<NGLRenderInfo> preparedFor(GrafonDrawer* drawer, float x0, float x1, float y0, float y1)
{
    const NRect viewport{{0, 0}, {200, 100}};
    const NTransform view = NTransform::makeOrtho(x0, x1, y0, y1, -1, 1);
    NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
    NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), view, viewport,
                                                                    viewport, 0, false, false, 1, NPoint{0, 0});
    prepare->userInfo = record;
    drawer->prepare(prepare);
    NSmartPtr<NGLRenderInfo> render = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, view);
    render->userInfo = record;
    return render;
}

// The distinct vertex buffers the drawer's border pass drew, in order,
// with the view as preparedFor takes it.
std::vector<std::string> buffersDrawn(DrawerHarness& h, GrafonDrawer* drawer, float x0, float x1, float y0, float y1)
{
    NSmartPtr<NGLRenderInfo> render = preparedFor(drawer, x0, x1, y0, y1);
    h.recording->clearDraws();
    drawer->render(render);
    std::vector<std::string> buffers;
    for (const gltest::RecordedDraw& draw : h.recording->draws())
        if (buffers.empty() || buffers.back() != draw.buffer)
            buffers.push_back(draw.buffer);
    return buffers;
}

// A line of width 2 through the points, its drawer updated and one frame
// drawn; `series` is the line's.
NSmartPtr<linetest::CountingLineDrawer> drawnLine(DrawerHarness& h, const std::vector<LinePoint>& points,
                                                  NSmartPtr<GrafonLineSeries>& series)
{
    series = linetest::addLine(h, {});
    linetest::setLinePoints(series, points);
    series->m_lineThickness = 2;
    NSmartPtr<linetest::CountingLineDrawer> drawer = h.drawerFor<linetest::CountingLineDrawer>(series);
    h.update();
    h.frame();
    return drawer;
}

// A line cut into models is drawn only where the view can show it: the
// border pass leaves out each model whose places (old and new) all lie
// beyond one side of the view by more than the border reaches on the
// screen, and draws the others, one whose border only just reaches in
// among them.
TEST(LineDrawerStrips, TheBorderPassDrawsOnlyTheModelsTheViewCanShow)
{
    drawertest::ScopedFloatLimit small(409);
    ASSERT_EQ(GrafonLineDrawer::vertexLimit(), 4);
    DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series;
    // Points at x = 0 to 9: models over x 0-3, 3-6 and 6-9, every y
    // between 0 (where the new points come from) and 8.
    NSmartPtr<linetest::CountingLineDrawer> drawer =
        drawnLine(h, linetest::pointsAt({1, 3, 2, 5, 4, 6, 1, 2, 8, 3}), series);
    ASSERT_EQ(linetest::borderModels(drawer).size(), 3u);
    const std::vector<std::string> models = buffersDrawn(h, drawer, -1, 10, -1, 10);
    ASSERT_EQ(models.size(), 3u) << "a view of the whole line draws every model";

    struct Row {
        const char* name;
        float x0, x1, y0, y1;
        std::vector<size_t> drawn;
    };
    // 200 pixels across: from x 3.2 the first model ends 16 pixels to the
    // left, from x 3.005 half a pixel.
    const Row rows[] = {
        {"the first model's stretch", 0, 2.5f, -1, 10, {0}},
        {"the middle model's stretch", 3.5f, 5.5f, -1, 10, {1}},
        {"across both joints", 2.5f, 6.5f, -1, 10, {0, 1, 2}},
        {"the first model's end well to the left", 3.2f, 5.7f, -1, 10, {1}},
        {"the first model's border reaching in", 3.005f, 5.505f, -1, 10, {0, 1}},
        {"beyond the line's end", 12, 20, -1, 10, {}},
        {"before the line's start", -20, -12, -1, 10, {}},
        {"above every place", -1, 10, 20, 30, {}},
        {"below every place", -1, 10, -30, -20, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> expected;
        for (size_t m : row.drawn)
            expected.push_back(models[m]);
        EXPECT_EQ(buffersDrawn(h, drawer, row.x0, row.x1, row.y0, row.y1), expected);
    }
}

// The rectangles, in the line's own units, within which the drawer says
// a frame at transition `transition` draws, with the view taking x from x0
// to x1 and y from y0 to y1 onto 200 x 100 pixels.
std::vector<NRect> coveredAreas(GrafonSolidDrawer* drawer, float transition, float x0, float x1, float y0, float y1)
{
    drawer->setValueForProp(NNumber::numberWithFloat(transition), GrafonDrawerTransitionPropKey);
    NSmartPtr<NGLRenderInfo> render = preparedFor(drawer, x0, x1, y0, y1);
    std::vector<NRect> areas;
    EXPECT_TRUE(drawer->coveredAreaNonatomic(render, areas));
    for (NRect& area : areas) {
        const double left = x0 + (area.origin.x + 1) / 2 * (x1 - x0);
        const double right = x0 + (area.origin.x + area.size.width + 1) / 2 * (x1 - x0);
        const double bottom = y0 + (area.origin.y + 1) / 2 * (y1 - y0);
        const double top = y0 + (area.origin.y + area.size.height + 1) / 2 * (y1 - y0);
        area = NRect{{left, bottom}, {right - left, top - bottom}};
    }
    return areas;
}

bool covers(const std::vector<NRect>& areas, double x, double y)
{
    for (const NRect& area : areas)
        if (x >= area.origin.x && x <= area.origin.x + area.size.width && y >= area.origin.y
            && y <= area.origin.y + area.size.height)
            return true;
    return false;
}

// A streamed update leaves every old place at the origin: while its
// transition runs the line may be drawn anywhere between there and its
// new places, and the covered area reaches the origin; once the
// transition is over, the line lies at its new places only, and so does
// the covered area.
TEST(LineDrawerCoveredArea, AFinishedStreamedUpdateCoversTheNewPlacesOnly)
{
    DrawerHarness h;
    h.chart->setStreamingMode(true);
    std::vector<LinePoint> points;
    for (int k = 10; k < 20; ++k)
        points.push_back({true, double(k), 5});
    NSmartPtr<GrafonLineSeries> series;
    NSmartPtr<linetest::CountingLineDrawer> drawer = drawnLine(h, points, series);
    ASSERT_EQ(linetest::borderModels(drawer).size(), 1u);
    ASSERT_EQ(linetest::modelVertices(drawer, 0).front().oldPosition().x, 0.0f);

    const std::vector<NRect> running = coveredAreas(drawer, 0.5f, -1, 21, -1, 11);
    EXPECT_TRUE(covers(running, 0, 0)) << "the old places";
    EXPECT_TRUE(covers(running, 15, 5));

    const std::vector<NRect> settled = coveredAreas(drawer, 1, -1, 21, -1, 11);
    ASSERT_FALSE(settled.empty());
    for (int k = 10; k < 20; ++k)
        EXPECT_TRUE(covers(settled, k, 5)) << k;
    for (const NRect& area : settled) {
        // Four pixels of reach: under half a unit either way.
        EXPECT_GT(area.origin.x, 9.4);
        EXPECT_LT(area.origin.x + area.size.width, 19.6);
        EXPECT_GT(area.origin.y, 4.4);
        EXPECT_LT(area.origin.y + area.size.height, 5.6);
    }
}

// A line that comes from far away ends its transition where the shader's
// blend of old and new places puts it, which may round a little off the new
// places at the scale of the old ones: the settled area holds what a blend
// taken as old + t * (new - old) draws.
TEST(LineDrawerCoveredArea, TheSettledAreaHoldsTheBlendOfPlacesFromFarAway)
{
    DrawerHarness h;
    std::vector<LinePoint> far;
    std::vector<LinePoint> near;
    for (int k = 0; k < 10; ++k) {
        far.push_back({true, double(k), 1e7});
        near.push_back({true, double(k), 0.4 + 0.01 * k});
    }
    NSmartPtr<GrafonLineSeries> series;
    NSmartPtr<linetest::CountingLineDrawer> drawer = drawnLine(h, far, series);
    linetest::setLinePoints(series, near);
    h.update();
    h.frame();
    ASSERT_EQ(linetest::modelVertices(drawer, 0).front().oldPosition().y, 1e7f);
    const std::vector<NRect> settled = coveredAreas(drawer, 1, -1, 10, -1, 1);
    for (const LinePoint& point : near) {
        const float oldY = 1e7f;
        const float newY = float(point.y);
        const float drawnY = oldY + 1.0f * (newY - oldY);
        EXPECT_TRUE(covers(settled, point.x, newY)) << point.x;
        EXPECT_TRUE(covers(settled, point.x, drawnY)) << point.x << " drawn at " << drawnY;
    }
}

// The covered area follows the line's bends: the parts that reach up to
// a lone peak stand over the segments next to it only, not over the flat
// stretch on either side, and every point of the line is covered.
TEST(LineDrawerCoveredArea, APeaksPartsStayBesideItsSegments)
{
    DrawerHarness h;
    std::vector<LinePoint> points;
    for (int k = 0; k < 20; ++k)
        points.push_back({true, double(k), k == 8 ? 9.0 : 1.0});
    NSmartPtr<GrafonLineSeries> series;
    NSmartPtr<linetest::CountingLineDrawer> drawer = drawnLine(h, points, series);
    const std::vector<NRect> areas = coveredAreas(drawer, 1, -1, 20, -1, 10);
    for (const LinePoint& point : points)
        EXPECT_TRUE(covers(areas, point.x, point.y)) << point.x;
    int high = 0;
    for (const NRect& area : areas) {
        if (area.origin.y + area.size.height < 5)
            continue;
        ++high;
        EXPECT_GT(area.origin.x, 5.5);
        EXPECT_LT(area.origin.x + area.size.width, 10.5);
    }
    EXPECT_GT(high, 0);
}

// A longer line is measured in longer runs: the 4096 vertices of 2046
// points give no more than 256 parts to project every frame, and they still
// cover every point.
TEST(LineDrawerCoveredArea, ALongModelIsMeasuredInABoundedNumberOfParts)
{
    DrawerHarness h;
    std::vector<LinePoint> points;
    for (int k = 0; k < 2046; ++k)
        points.push_back({true, double(k), double(k % 7)});
    NSmartPtr<GrafonLineSeries> series;
    NSmartPtr<linetest::CountingLineDrawer> drawer = drawnLine(h, points, series);
    ASSERT_EQ(linetest::borderModels(drawer).size(), 1u);
    const std::vector<NRect> areas = coveredAreas(drawer, 1, -1, 2046, -1, 7);
    EXPECT_GT(areas.size(), 128u);
    EXPECT_LE(areas.size(), 256u);
    for (const LinePoint& point : points)
        EXPECT_TRUE(covers(areas, point.x, point.y)) << point.x;
}

} // namespace linedrawertests
