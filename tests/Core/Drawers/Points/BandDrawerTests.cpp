// The band drawer on the recording back end: the two halves of a segment
// and their colours, the split where the lines cross (also at one x), no
// band in 3D, culling while it renders, and the parts that vanish.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonBandDrawer.h"
#include "GrafonModel.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NColor.h"

namespace banddrawertests {

struct Ends {
    int64_t x;
    double low, high;
};

struct Bands {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonBandDrawer> drawer;
    NSmartPtr<NColor> positive = NColor::colorWithRGBAFloat(1, 0, 0, 1);
    NSmartPtr<NColor> negative = NColor::colorWithRGBAFloat(0, 0, 1, 1);

    NSmartPtr<GrafonBandSeries> add(std::initializer_list<Ends> points)
    {
        NSmartPtr<GrafonBandSeries> series = h.addSeries<GrafonBandSeries>({});
        series->setPositiveColor(positive);
        series->setNegativeColor(negative);
        series->setBorderThickness(2);
        for (const Ends& e : points)
            series->addPoint(
                GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(e.x, e.low, e.high)));
        drawer = h.drawerFor<GrafonBandDrawer>(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
    static std::array<float, 3> position(GrafonModel* model, uint32_t vertex)
    {
        const float* v = model->vertices() + vertex * 14;
        return {v[0], v[1], v[2]};
    }
    static std::array<float, 4> color(GrafonModel* model, uint32_t vertex)
    {
        const float* v = model->vertices() + vertex * 14 + 6;
        return {v[0], v[1], v[2], v[3]};
    }
    uint64_t borderModelCount() const
    {
        NArray* list = drawer->borderModelsNonatomic();
        return list ? list->count() : 0;
    }
};

const std::array<float, 4> kRed = {1, 0, 0, 1};
const std::array<float, 4> kBlue = {0, 0, 1, 1};

TEST(BandDrawer, SegmentsSplitAtTheMiddleOrWhereTheLinesCross)
{
    struct Case {
        const char* name;
        Ends a, b;
        std::array<float, 2> middleHigh, middleLow;
        std::array<float, 4> first, second;
    } cases[] = {
        {"high above at both ends", {0, 1, 5}, {2, 3, 9}, {1, 7}, {1, 2}, kRed, kRed},
        {"crossing", {0, 1, 5}, {2, 5, 1}, {1, 3}, {1, 3}, kRed, kBlue},
        {"crossing upwards", {0, 5, 1}, {4, 1, 5}, {2, 3}, {2, 3}, kBlue, kRed},
        {"equal at a", {0, 3, 3}, {2, 5, 1}, {0, 3}, {0, 3}, kBlue, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bands f;
        f.add({c.a, c.b});
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), 1u);
        GrafonModel* m = models[0];
        ASSERT_EQ(m->vertexFloatCount(), 8u * 14);
        ASSERT_EQ(m->indexCount(), 12u);
        EXPECT_EQ(m->preferredEffectKey(), 31);
        const std::array<float, 3> aHigh = {float(c.a.x), float(c.a.high), 0};
        const std::array<float, 3> bLow = {float(c.b.x), float(c.b.low), 0};
        EXPECT_EQ(Bands::position(m, 0), aHigh);
        EXPECT_EQ(Bands::position(m, 7), bLow);
        for (uint32_t v : {2u, 4u}) {
            EXPECT_NEAR(Bands::position(m, v)[0], c.middleHigh[0], 1e-5);
            EXPECT_NEAR(Bands::position(m, v)[1], c.middleHigh[1], 1e-5);
        }
        for (uint32_t v : {3u, 5u}) {
            EXPECT_NEAR(Bands::position(m, v)[0], c.middleLow[0], 1e-5);
            EXPECT_NEAR(Bands::position(m, v)[1], c.middleLow[1], 1e-5);
        }
        for (uint32_t v = 0; v < 4; ++v)
            EXPECT_EQ(Bands::color(m, v), c.first) << "vertex " << v;
        for (uint32_t v = 4; v < 8; ++v)
            EXPECT_EQ(Bands::color(m, v), c.second) << "vertex " << v;
        ASSERT_EQ(f.borderModelCount(), 1u);
    }
}

// Two points on one x whose lines cross have no slope to intersect by: the
// segment splits on that x, between the two points' values.
TEST(BandDrawer, LinesCrossingOnOneXSplitOnThatX)
{
    Bands f;
    f.add({{3, 1, 5}, {3, 5, 1}});
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    for (uint32_t v = 0; v < 8; ++v) {
        const auto p = Bands::position(models[0], v);
        const float* old = models[0]->vertices() + v * 14 + 3;
        for (float value : {p[0], p[1], old[0], old[1]})
            ASSERT_TRUE(std::isfinite(value)) << "vertex " << v;
        EXPECT_FLOAT_EQ(p[0], 3);
    }
    EXPECT_FLOAT_EQ(Bands::position(models[0], 2)[1], 3);
}

TEST(BandDrawer, ThreeDimensionalChartsShowNoBandNorItsLines)
{
    Bands f;
    f.add({{0, 1, 5}, {2, 3, 9}});
    f.run();
    EXPECT_FALSE(f.h.draw(f.drawer).empty());
    ASSERT_EQ(f.borderModelCount(), 1u);

    f.h.chart->setDrawIn3D(true);
    f.run();
    EXPECT_TRUE(f.models().empty());
    EXPECT_EQ(f.borderModelCount(), 0u);
    EXPECT_TRUE(f.h.draw(f.drawer).empty());
}

TEST(BandDrawer, RendersWithCullingOffAndTurnsItBackOn)
{
    Bands f;
    f.add({{0, 1, 5}, {2, 5, 1}});
    f.run();
    f.h.recording->setCullFace(true);
    auto draws = f.h.draw(f.drawer);
    ASSERT_EQ(draws.size(), 2u); // fill, then the lines
    for (const drawertest::Draw& d : draws)
        EXPECT_FALSE(d.cullFace);
    EXPECT_EQ(draws[1].effectKey, 24);
    EXPECT_TRUE(f.h.recording->cullFace());
}

TEST(BandDrawer, VanishedSegmentsCollapseIntoTheSeriesLastPoint)
{
    for (bool rudiments : {true, false}) {
        SCOPED_TRACE(rudiments ? "rudiments" : "no rudiments");
        Bands f;
        f.h.chart->seriesSettings<GrafonBandSeriesSettings>()->isRudimentEnabled = rudiments;
        auto series = f.add({{0, 1, 5}, {2, 1, 5}, {4, 1, 5}});
        f.run();
        series->points()->removeObjectAtIndex(0);
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), rudiments ? 2u : 1u);
        EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
        if (!rudiments)
            continue;
        // Points are matched by place: the third place vanished, and with
        // it the segment from the old second point (x 2), which shrinks
        // into the series' last point (x 4).
        GrafonModel* rudiment = models[1];
        ASSERT_EQ(rudiment->vertexFloatCount(), 8u * 14);
        const float* start = rudiment->vertices();
        EXPECT_FLOAT_EQ(start[3], 2);
        EXPECT_FLOAT_EQ(start[0], 4);
        EXPECT_EQ(f.borderModelCount(), 2u);
    }
}

// Entries the cache holds only to reach a later point (here for a point
// that is not a band point) are not vanished points: the vanished band is
// the one segment between its two real points, with their thickness.
TEST(BandDrawer, GapEntriesOfTheCacheAreNotRestored)
{
    Bands f;
    auto series = f.add({});
    series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(0, 1, 0)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(1, 1, 5)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(2, 1, 5)));
    f.run();
    ASSERT_EQ(f.models().size(), 1u);
    series->points()->removeAllObjects();
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 0);
    EXPECT_EQ(models[0]->vertexFloatCount(), 8u * 14);
    EXPECT_FLOAT_EQ(models[0]->vertices()[3], 1); // old x of the first real point
    ASSERT_EQ(f.borderModelCount(), 1u);
    f.drawer->setTransition(0.5f);
    f.h.frame();
    bool lines = false;
    for (const drawertest::Draw& d : f.h.draw(f.drawer))
        if (d.effectKey == 24)
            lines = lines || d.uniform("u_width").at(0) > 0;
    EXPECT_TRUE(lines);
}

// A point's tooltip and label both stand at the top of its band, the
// higher of its two ends, before and after the update.
TEST(BandDrawer, ATooltipAndALabelStandAtTheTopOfTheBand)
{
    Bands f;
    auto series = f.add({{0, 1, 3}, {1, 6, 2}, {2, 1, 1}});
    GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(1));
    NSmartPtr<GrafonTooltip> tooltip = f.h.manager->createDefaultGLObject<GrafonTooltip>();
    NSmartPtr<GrafonTooltip> label = f.h.manager->createDefaultGLObject<GrafonTooltip>();
    point->setTooltip(tooltip);
    point->setLabel(label);
    f.run();
    // The low end rises from 6 to 8 over a high of 2: the old top is 6.
    point->setState(GrafonExtendedPointState::pointStateAlignedToX(1, 8, 2));
    f.run();
    for (GrafonTooltip* shown : {tooltip.get(), label.get()}) {
        SCOPED_TRACE(shown == tooltip.get() ? "tooltip" : "label");
        EXPECT_EQ(shown->parent().get(), f.h.chart->tooltipHolder());
        ASSERT_TRUE(shown->origin());
        EXPECT_EQ(shown->origin()->parent().get(), f.drawer.get());
        drawertest::expectVector(shown->origin()->oldPivot(), 1, 6, 0, "old pivot");
        drawertest::expectVector(shown->origin()->newPivot(), 1, 8, 0, "new pivot");
    }
}

} // namespace banddrawertests
