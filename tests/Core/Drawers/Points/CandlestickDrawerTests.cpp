// The candlestick drawer on the recording back end: candle colours, the 2D
// body and its shadows, doji lines, the widths and places of grouped
// candles, the 3D cylinders and discs, and the candles that vanish.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "NColor.h"

namespace candlestickdrawertests {

struct Prices {
    int64_t x;
    double low, open, close, high;
};

struct Candles {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonCandlestickDrawer> drawer;

    Candles()
    {
        h.setCellLength(0, 1);
        h.setCellLength(4, 1);
    }
    NSmartPtr<GrafonCandlestickSeriesSettings> settings()
    {
        return h.chart->seriesSettings<GrafonCandlestickSeriesSettings>();
    }
    NSmartPtr<GrafonCandlestickSeries> add(std::initializer_list<Prices> candles)
    {
        NSmartPtr<GrafonCandlestickSeries> series = h.addSeries<GrafonCandlestickSeries>({});
        for (const Prices& c : candles)
            series->addPoint(GrafonPoint::pointWithState(
                GrafonExtendedPointState::pointStateAlignedToX(c.x, c.low, c.open, c.close, c.high)));
        drawer = h.drawerFor<GrafonCandlestickDrawer>(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
    // The border models, each as its segments' end points (x, y) in the
    // order they were written, and their new colours.
    struct Segment {
        float x0, y0, x1, y1;
        std::array<float, 4> color;
    };
    std::vector<std::vector<Segment>> borders() const
    {
        std::vector<std::vector<Segment>> out;
        NArray* list = drawer->borderModelsNonatomic();
        for (uint64_t i = 0, n = list ? list->count() : 0; i < n; ++i) {
            NGLModel* model = NQueryClass<NGLModel>(list->objectAtIndexNR(i));
            const float* v = model->vertices();
            std::vector<Segment> segments;
            for (uint32_t s = 0; s < model->vertexFloatCount() / 15 / 5; ++s) {
                const float* a = v + (5 * s) * 15;
                const float* b = v + (5 * s + 1) * 15;
                segments.push_back({a[0], a[1], b[0], b[1], {a[7], a[8], a[9], a[10]}});
            }
            out.push_back(segments);
        }
        return out;
    }
};

std::array<float, 4> premul(NColor* color)
{
    float rgba[4];
    color->floatComponentsRGBAPremul(rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::array<float, 4> bodyColor(GrafonModel* model) // first vertex, 2D
{
    const float* v = model->vertices();
    return {v[6], v[7], v[8], v[9]};
}

TEST(CandlestickDrawer, CandleColoursFollowTheDirectionAndTheSetColours)
{
    NSmartPtr<NColor> positive = NColor::colorWithRGBAFloat(1, 0, 0, 0.5f);
    NSmartPtr<NColor> negative = NColor::colorWithRGBAFloat(0, 1, 0, 1);
    NSmartPtr<NColor> positiveBorder = NColor::colorWithRGBAFloat(0, 0, 1, 1);
    NSmartPtr<NColor> negativeBorder = NColor::colorWithRGBAFloat(1, 1, 0, 1);
    const std::array<float, 4> grey = {0.5f, 0.5f, 0.5f, 1}, black = {0, 0, 0, 1};
    struct Case {
        const char* name;
        double open, close;
        bool colours, borderColours;
        std::array<float, 4> body, border;
    } cases[] = {
        {"rising, colours", 2, 4, true, false, premul(positive), premul(positive)},
        {"rising, border colour", 2, 4, true, true, premul(positive), premul(positiveBorder)},
        {"falling, both", 4, 2, true, true, premul(negative), premul(negativeBorder)},
        {"open equals close, both", 3, 3, true, true, {}, premul(negativeBorder)},
        {"rising, none", 2, 4, false, false, grey, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Candles f;
        auto series = f.add({{1, 1, c.open, c.close, 6}});
        if (c.colours) {
            series->setPositiveColor(positive);
            series->setNegativeColor(negative);
        }
        if (c.borderColours) {
            series->setPositiveBorderColor(positiveBorder);
            series->setNegativeBorderColor(negativeBorder);
        }
        f.run();
        if (c.open != c.close) {
            ASSERT_EQ(f.models().size(), 1u);
            EXPECT_EQ(bodyColor(f.models()[0]), c.body);
        }
        auto borders = f.borders();
        ASSERT_EQ(borders.size(), 1u);
        for (const auto& segment : borders[0])
            EXPECT_EQ(segment.color, c.border);
    }
}

TEST(CandlestickDrawer, TwoDimensionalBodiesShadowsAndDojiLines)
{
    Candles f;
    // Cell 1 with one series: half width 0.7 x 0.5 x 0.7 = 0.245.
    const float h = 0.245f;
    f.add({{1, 1, 2, 4, 6}, {2, 1, 3.0005, 3, 5}, {3, 2, 2, 2, 2}, {4, 1, 3, 3, 5}});
    f.run();

    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    // Only the first candle has a body.
    ASSERT_EQ(models[0]->vertexFloatCount(), 4u * 14);
    ASSERT_EQ(models[0]->indexCount(), 6u);
    const float* v = models[0]->vertices();
    EXPECT_FLOAT_EQ(v[0], 1 - h);
    EXPECT_FLOAT_EQ(v[1], 4);
    EXPECT_FLOAT_EQ(v[14 + 1], 2);
    EXPECT_FLOAT_EQ(v[28], 1 + h);

    auto borders = f.borders();
    ASSERT_EQ(borders.size(), 1u);
    const auto& s = borders[0];
    // Candle 1: upper shadow and tick, lower shadow and tick; candle 2
    // (doji): the same and its line; candle 3 (flat): nothing; candle 4
    // (open exactly close): the shadows reach the body without inset.
    ASSERT_EQ(s.size(), 4u + 5u + 5u);
    EXPECT_FLOAT_EQ(s[0].y0, 6 - 0.002f);
    EXPECT_FLOAT_EQ(s[0].y1, 4 - 0.002f);
    EXPECT_FLOAT_EQ(s[1].x0, 1 - h / 2);
    EXPECT_FLOAT_EQ(s[1].x1, 1 + h / 2);
    EXPECT_FLOAT_EQ(s[2].y0, 2 + 0.002f);
    EXPECT_FLOAT_EQ(s[2].y1, 1 + 0.002f);
    const auto& doji = s[8];
    EXPECT_FLOAT_EQ(doji.x0, 2 - h);
    EXPECT_FLOAT_EQ(doji.x1, 2 + h);
    EXPECT_FLOAT_EQ(doji.y0, 3.0005f);
    EXPECT_FLOAT_EQ(s[9].y1, 3);
    EXPECT_FLOAT_EQ(s[11].y0, 3);
}

// Each candle of a selectable series is picked through a probe over its
// reach (centred between low and high, half its range high and the body's
// half width wide), all of them in probe batches rather than a scene object
// each. Drawing makes no highlighter: a point makes its own on first need
// and finds there its body's indices, its lines' vertices and its anchors.
TEST(CandlestickDrawer, ProbesAreBatchedAndHighlightersMadeOnFirstNeed)
{
    Candles f;
    const float h = 0.245f;
    auto series = f.add({{1, 1, 2, 4, 6}, {2, 1, 3.0005, 3, 5}, {3, 0, 3, 1, 4}});
    f.run();

    std::vector<GrafonProbeBatchDisplayer*> batches;
    NArray* subObjects = f.drawer->subObjects();
    for (uint64_t i = 0, n = subObjects ? subObjects->count() : 0; i < n; ++i) {
        NObject* child = subObjects->objectAtIndexNR(i);
        EXPECT_EQ(NQueryClass<GrafonSizedProbeDisplayer>(child), nullptr) << i;
        if (auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(child))
            batches.push_back(batch);
    }
    ASSERT_EQ(batches.size(), 1u);
    GrafonProbeBatch* probes = batches[0]->probesNonatomic();
    ASSERT_NE(probes, nullptr);
    ASSERT_TRUE(probes->sized());
    ASSERT_EQ(probes->count(), 3u);
    const float want[3][4] = {{1, 3.5f, 2.5f}, {2, 3, 2}, {3, 2, 2}}; // x, mid, half range
    for (uint32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(probes->pointAt(p), drawertest::pointOf(series, p));
        EXPECT_FLOAT_EQ(probes->positionAt(p)[0], want[p][0]);
        EXPECT_FLOAT_EQ(probes->positionAt(p)[1], want[p][1]);
        EXPECT_FLOAT_EQ(probes->scaleAt(p)[0], h);
        EXPECT_FLOAT_EQ(probes->scaleAt(p)[1], want[p][2]);
        EXPECT_FLOAT_EQ(probes->scaleAt(p)[2], h);
        EXPECT_EQ(drawertest::pointOf(series, p)->highlighter(), nullptr);
    }

    // The third candle: the second body (indices 6 to 12) and, after the
    // first candle's 8 line vertices and the doji's 10, its own 8.
    GrafonPoint* third = drawertest::pointOf(series, 2);
    ASSERT_TRUE(third->testControlPoint());
    GrafonPointHighlighter* highlighter = third->highlighter();
    ASSERT_NE(highlighter, nullptr);
    const GrafonModelAddress address = highlighter->address();
    EXPECT_EQ(address.modelIndex, 0);
    EXPECT_EQ(address.firstIndex, 6);
    EXPECT_EQ(address.count, 6);
    EXPECT_EQ(address.borderModelIndex, 0);
    EXPECT_EQ(address.borderFirstIndex, 18);
    EXPECT_EQ(address.borderCount, 8);
    drawertest::expectVector(highlighter->newTooltipAnchor, 3, 2, 0, "tooltip");
    drawertest::expectVector(highlighter->newLabelAnchor, 3, 4, 0, "label");
}

TEST(CandlestickDrawer, ThreeSeriesShareTheCellInSlotsOfTheFillRatio)
{
    Candles f;
    f.h.setCellLength(0, 2);
    f.add({{10, 1, 2, 4, 6}});
    f.add({{10, 1, 2, 4, 6}});
    f.add({{10, 1, 2, 4, 6}});
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0]->vertexFloatCount(), 12u * 14);
    const float h = 0.7f * 2 * 0.5f / 3 * 0.7f;
    const float slot = 0.7f * 2 / 3;
    for (int k = 0; k < 3; ++k) {
        const float* left = models[0]->vertices() + 4 * k * 14;
        const float* right = left + 2 * 14;
        EXPECT_NEAR(left[0], 10 + (k - 1) * slot - h, 1e-5);
        EXPECT_NEAR(right[0], 10 + (k - 1) * slot + h, 1e-5);
    }
}

// With no visible candlestick series the width is that of a lone series,
// never a division by zero; hiding the only series leaves every posted
// vertex finite.
TEST(CandlestickDrawer, NoVisibleSeriesDividesByNothing)
{
    Candles f;
    f.h.setCellLength(0, 2);
    auto series = f.add({{1, 1, 2, 4, 6}});
    f.run();
    float none = -1, one = -1;
    f.drawer->calcColumnSize(none, 0, false);
    f.drawer->calcColumnSize(one, 1, false);
    EXPECT_FLOAT_EQ(none, one);
    EXPECT_FLOAT_EQ(one, 0.7f * 2 * 0.5f * 0.7f);

    series->setVisible(false);
    f.run();
    for (GrafonModel* model : f.models())
        for (uint32_t i = 0; i < model->vertexFloatCount(); ++i)
            ASSERT_TRUE(std::isfinite(model->vertices()[i])) << i;
}

TEST(CandlestickDrawer, ThreeDimensionalCylindersAndEndDiscs)
{
    for (bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "with end discs" : "without end discs");
        Candles f;
        f.h.chart->setDrawIn3D(true);
        f.h.setCellLength(4, 0.5);
        f.settings()->cylindersResolution = 3;
        f.settings()->showShadowEndingLines = ends;
        f.add({{1, 1, 2, 4, 6}});
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), 1u);
        const uint32_t cylinders = ends ? 3 : 1;
        EXPECT_EQ(models[0]->vertexFloatCount(), cylinders * 14 * 17);
        EXPECT_EQ(models[0]->indexCount(), cylinders * 36);
        EXPECT_EQ(models[0]->preferredEffectKey(), 40);
        // The radius follows the smaller Z step: 0.7 x 0.5 x 0.5.
        const float* ring0 = models[0]->vertices() + 1 * 17;
        EXPECT_NEAR(ring0[0], 1 + 0.175f, 1e-5);
        EXPECT_NEAR(ring0[1], 4.002f, 1e-5);
        for (uint32_t i = 0; i < models[0]->indexCount(); ++i)
            ASSERT_LT(models[0]->indices()[i], cylinders * 14);
        auto borders = f.borders();
        ASSERT_EQ(borders.size(), 1u);
        EXPECT_EQ(borders[0].size(), 2u);
    }
}

TEST(CandlestickDrawer, VanishedCandlesCollapseToZeroAndAreGoneAtTheEnd)
{
    for (bool rudiments : {true, false}) {
        SCOPED_TRACE(rudiments ? "rudiments" : "no rudiments");
        Candles f;
        f.settings()->isRudimentEnabled = rudiments;
        auto series = f.add({{1, 1, 2, 4, 6}, {2, 1, 2, 4, 6}});
        f.run();
        series->points()->removeObjectAtIndex(1);
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), rudiments ? 2u : 1u);
        EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
        if (rudiments) {
            const float* v = models[1]->vertices();
            EXPECT_FLOAT_EQ(v[1], 0); // new y collapsed
            EXPECT_FLOAT_EQ(v[4], 4); // from its last top
            EXPECT_FLOAT_EQ(v[3], 2 - 0.245f);
        }
        // Once the transition is over only the live candle is drawn.
        f.drawer->setTransition(1);
        f.h.frame();
        uint32_t bodyIndices = 0;
        for (const drawertest::Draw& d : f.h.draw(f.drawer))
            if (d.effectKey == 31)
                bodyIndices += d.count;
        EXPECT_EQ(bodyIndices, 6u);
    }
}

// An entry of the cache that only fills a gap (a point that was not a
// candle) is not a vanished candle: it adds no geometry, and the rudiment
// lines take the thickness of the series' first real candle.
TEST(CandlestickDrawer, GapEntriesOfTheCacheAreNotVanishedCandles)
{
    Candles f;
    auto series = f.add({});
    series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(0, 1, 0)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(1, 1, 2, 4, 6)));
    series->setBorderThickness(3);
    f.run();
    series->points()->removeAllObjects();
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 0);
    EXPECT_EQ(models[0]->vertexFloatCount(), 4u * 14);
    auto borders = f.borders();
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_EQ(borders[0].size(), 4u);
    f.drawer->setTransition(0.5f);
    f.h.frame();
    std::vector<float> widths;
    for (const drawertest::Draw& d : f.h.draw(f.drawer))
        if (d.effectKey == 24)
            widths.push_back(d.uniform("u_width").at(0));
    ASSERT_FALSE(widths.empty());
    EXPECT_GT(widths[0], 0);
}

} // namespace candlestickdrawertests
