// The funnel drawer on the recording back end: the segments it posts, read
// back vertex by vertex and checked against heights, widths and circle
// points computed here, its model splitting, its rudiments and what it
// posts when it has nothing to draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonFunnelDrawer.h"
#include "GrafonModel.h"
#include "GrafonPieSeries.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "NArray.h"
#include "NGLModel.h"

namespace funneldrawertests {

// One segment of a 2D model: its four vertices, in the drawer's order
// (lower right, lower left, upper right, upper left).
struct Segment2D {
    const float* v;
    const float* at(int k) const { return v + k * GrafonFunnelDrawer::kStride2D; }
    float start() const { return at(0)[1]; }
    float end() const { return at(2)[1]; }
    float lowerHalfWidth() const { return at(0)[0] - 0.5f; }
    float upperHalfWidth() const { return at(2)[0] - 0.5f; }
    float oldLowerHalfWidth() const { return at(0)[3] - 0.5f; }
    float oldStart() const { return at(0)[4]; }
};

struct Funnel {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonFunnelDrawer> drawer;

    NSmartPtr<GrafonFunnelSeriesSettings> settings() { return h.chart->seriesSettings<GrafonFunnelSeriesSettings>(); }
    NSmartPtr<GrafonFunnelSeries> add(double value, float bottom = 0.5f, float top = 0.5f, NWBrush* brush = nullptr)
    {
        NSmartPtr<GrafonFunnelSeries> series = h.addSeries<GrafonFunnelSeries>({{0, value}}, brush);
        series->m_bottomRadius = bottom;
        series->m_topRadius = top;
        drawer = h.drawerFor<GrafonFunnelDrawer>(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
    NArray* borderModels() const { return drawer->borderModelsNonatomic(); }
    // The 2D segments of every posted model, in order.
    std::vector<Segment2D> segments() const
    {
        std::vector<Segment2D> out;
        for (GrafonModel* model : models())
            for (uint32_t v = 0; v < model->vertexCount(); v += 4)
                out.push_back(Segment2D{model->vertices() + v * GrafonFunnelDrawer::kStride2D});
        return out;
    }
};

TEST(FunnelDrawer, SegmentsStackByValueWithGapsCountingEverySeries)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<bool> visible;
        float gapSum;
        std::vector<float> starts;
        std::vector<float> heights;
    };
    const Case cases[] = {
        {"one series spans 0 to 1 - gapSum", {3}, {true}, 0.25f, {0}, {0.75f}},
        {"1, 2, 1 with gapSum 0.2", {1, 2, 1}, {true, true, true}, 0.2f, {0, 0.3f, 0.8f}, {0.2f, 0.4f, 0.2f}},
        // g = 0.2 / 2 counts the hidden series, which takes no place.
        {"a hidden series keeps its share of the gaps", {1, 5, 1}, {true, false, true}, 0.2f, {0, 0.5f}, {0.4f, 0.4f}},
        {"values summing to 0 give flat segments", {0, 0}, {true, true}, 0.1f, {0, 0.1f}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Funnel f;
        for (size_t i = 0; i < c.values.size(); ++i)
            f.add(c.values[i])->setVisible(c.visible[i]);
        f.settings()->gapSum = c.gapSum;
        f.run();
        std::vector<Segment2D> segments = f.segments();
        ASSERT_EQ(segments.size(), c.starts.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].start(), c.starts[i], 1e-6) << i;
            EXPECT_NEAR(segments[i].end() - segments[i].start(), c.heights[i], 1e-6) << i;
            EXPECT_FLOAT_EQ(segments[i].lowerHalfWidth(), 0.25f) << i;
        }
    }
}

TEST(FunnelDrawer, RadiiGiveTheHalfWidthsAndTheTrianglesCoverTheTrapezoid)
{
    Funnel f;
    NSmartPtr<GrafonFunnelSeries> series = f.add(1, 1.0f, 0.2f);
    f.run();
    std::vector<GrafonModel*> models = f.models();
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    ASSERT_EQ(model->vertexCount(), 4u);
    ASSERT_EQ(model->indexCount(), 6u);
    const float xs[4] = {1.0f, 0.0f, 0.6f, 0.4f};
    const float ys[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const float* v = model->vertices() + k * GrafonFunnelDrawer::kStride2D;
        EXPECT_NEAR(v[0], xs[k], 1e-6) << k;
        EXPECT_NEAR(v[1], ys[k], 1e-6) << k;
        EXPECT_EQ(v[2], 0.0f);
    }
    const uint32_t expected[6] = {0, 2, 1, 1, 2, 3};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(model->indices()[k], expected[k]);
    // The highlighter names the segment and never moves it.
    GrafonPointHighlighter* highlighter = drawertest::pointOf(series, 0)->highlighter();
    ASSERT_TRUE(highlighter);
    EXPECT_EQ(highlighter->address().modelIndex, 0);
    EXPECT_EQ(highlighter->address().count, 6);
    EXPECT_EQ(highlighter->address().borderModelIndex, -1);
    EXPECT_EQ(highlighter->address().startShift.x, 0.0f);
    drawertest::expectVector(highlighter->newTooltipAnchor, 0.5f, 0.5f, 0, "tooltip anchor");
}

TEST(FunnelDrawer, FrustumCountsAndCirclePointsIn3D)
{
    struct Case {
        bool smooth;
        uint32_t vertices;
    };
    for (const Case& c : {Case{false, 20}, Case{true, 14}}) {
        SCOPED_TRACE(c.smooth ? "smoothed" : "flat sides");
        Funnel f;
        f.h.chart->setDrawIn3D(true);
        f.add(1, 0.8f, 0.4f);
        f.settings()->resolution = 3;
        f.settings()->shouldSmooth = c.smooth;
        f.run();
        std::vector<GrafonModel*> models = f.models();
        ASSERT_EQ(models.size(), 1u);
        GrafonModel* model = models[0];
        EXPECT_EQ(model->vertexCount(), c.vertices);
        ASSERT_EQ(model->indexCount(), 36u);
        for (uint32_t i = 0; i < model->indexCount(); ++i)
            EXPECT_LT(model->indices()[i], c.vertices);
        for (uint32_t k = 0; k < model->vertexCount(); ++k) {
            const float* v = model->vertices() + k * GrafonFunnelDrawer::kStride3D;
            // Unit normals, and every point on the axis or on a rim of
            // radius 0.4 (lower, y 0) or 0.2 (upper, y 1) at 0, 120 or 240
            // degrees.
            EXPECT_NEAR(std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]), 1.0f, 1e-5) << k;
            const double dx = v[0] - 0.5, dz = v[2] - 0.5;
            const double r = std::hypot(dx, dz);
            if (r < 1e-6)
                continue;
            EXPECT_NEAR(r, v[1] < 0.5f ? 0.4 : 0.2, 1e-6) << k;
            const double turns = std::atan2(dz, dx) / (2 * M_PI / 3);
            EXPECT_NEAR(turns, std::round(turns), 1e-5) << k;
        }
        EXPECT_EQ(f.drawer->cosineTable().count(), 3u);
        // A new resolution refills the tables.
        f.settings()->resolution = 5;
        f.run();
        EXPECT_EQ(f.drawer->cosineTable().count(), 5u);
        EXPECT_NEAR(f.drawer->sineTable()[1], std::sin(2 * M_PI / 5), 1e-7);
        EXPECT_EQ(f.models()[0]->indexCount(), 60u);
    }
}

TEST(FunnelDrawer, ModelsSplitAtSegmentBoundariesAndFillExactly)
{
    // Room for one 2D segment of 17 x 4 floats per model, and for two.
    struct Case {
        uint64_t limit;
        size_t models;
    };
    for (const Case& c : {Case{17 * 4 + 1, 3}, Case{17 * 8 + 1, 2}}) {
        drawertest::ScopedFloatLimit limit(c.limit);
        Funnel f;
        f.add(1), f.add(2), f.add(1);
        f.run();
        std::vector<GrafonModel*> models = f.models();
        ASSERT_EQ(models.size(), c.models);
        uint32_t segments = 0;
        for (GrafonModel* model : models) {
            EXPECT_EQ(model->indexCount(), model->vertexCount() / 4 * 6);
            segments += model->vertexCount() / 4;
        }
        EXPECT_EQ(segments, 3u);
        EXPECT_NEAR(f.segments()[2].start(), 0.75f, 1e-6);
    }
}

TEST(FunnelDrawer, BrushColoursAndBordersPerSeries)
{
    Funnel f;
    NSmartPtr<GrafonFunnelSeries> red = f.add(1, 0.5f, 0.5f, drawertest::solidBrush(255, 0, 0, 128));
    NSmartPtr<GrafonFunnelSeries> plain = f.add(1);
    red->setBorderThickness(2);
    f.run();
    const float* v = f.segments()[0].at(0);
    EXPECT_NEAR(v[6], 128 / 255.0f, 1e-3); // premultiplied
    EXPECT_NEAR(v[9], 128 / 255.0f, 1e-3);
    const float* w = f.segments()[1].at(0);
    EXPECT_EQ(w[6], 0.0f);
    EXPECT_EQ(w[9], 1.0f);
    ASSERT_TRUE(f.borderModels());
    EXPECT_EQ(f.borderModels()->count(), 1u);
    EXPECT_EQ(drawertest::pointOf(red, 0)->highlighter()->address().borderModelIndex, 0);
    EXPECT_EQ(drawertest::pointOf(red, 0)->highlighter()->address().borderCount, 8);
}

TEST(FunnelDrawer, AVanishedSegmentShrinksOntoTheAxisAtItsOldHeight)
{
    Funnel f;
    f.add(1);
    NSmartPtr<GrafonFunnelSeries> last = f.add(1);
    f.run();
    f.drawer->removeSeries(last);
    f.run();
    std::vector<GrafonModel*> models = f.models();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
    Segment2D rudiment{models[1]->vertices()};
    EXPECT_NEAR(rudiment.start(), 0.5f, 1e-6);
    EXPECT_NEAR(rudiment.end(), 1.0f, 1e-6);
    EXPECT_EQ(rudiment.lowerHalfWidth(), 0.0f);
    EXPECT_NEAR(rudiment.oldLowerHalfWidth(), 0.25f, 1e-6);
    // The remaining segment grows to the whole height from where it was.
    Segment2D kept{models[0]->vertices()};
    EXPECT_NEAR(kept.end(), 1.0f, 1e-6);
}

// A series hidden before a visible one leaves an empty list in the cache;
// the next build's rudiment pass must pass over it.
TEST(FunnelDrawer, RudimentPassSkipsTheEmptyListOfAHiddenSeries)
{
    Funnel f;
    NSmartPtr<GrafonFunnelSeries> first = f.add(1);
    NSmartPtr<GrafonFunnelSeries> second = f.add(1);
    first->setVisible(false);
    f.run();
    second->setVisible(false);
    first->setVisible(true);
    f.run();
    std::vector<GrafonModel*> models = f.models();
    // The first segment, then the second as a rudiment.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
}

// Whatever makes a build draw nothing, the previous funnel's models and
// borders are gone afterwards.
TEST(FunnelDrawer, BuildsThatDrawNothingPostEmptyModelsAndBorders)
{
    enum Change {
        GapSumOne,
        AllHidden,
        NoState
    };
    for (Change change : {GapSumOne, AllHidden, NoState}) {
        SCOPED_TRACE(int(change));
        Funnel f;
        NSmartPtr<GrafonFunnelSeries> series = f.add(1);
        series->setBorderThickness(1.5f);
        f.run();
        ASSERT_EQ(f.models().size(), 1u);
        ASSERT_EQ(f.borderModels()->count(), 1u);
        if (change == GapSumOne)
            f.settings()->gapSum = 1;
        else if (change == AllHidden)
            series->setVisible(false);
        else
            drawertest::pointOf(series, 0)->setState(nullptr);
        f.run();
        EXPECT_EQ(f.models().size(), 0u);
        EXPECT_TRUE(!f.borderModels() || f.borderModels()->count() == 0);
    }
}

// A border that keeps its thickness animates its colour; one whose
// thickness changed shows the new colour from the start.
TEST(FunnelDrawer, BorderColoursAnimateOnlyWhileTheThicknessStays)
{
    struct Case {
        const char* name;
        float thickness;
        float oldBlue;
    };
    for (const Case& c : {Case{"same thickness", 1, 0}, Case{"new thickness", 2, 1}}) {
        SCOPED_TRACE(c.name);
        Funnel f;
        NSmartPtr<GrafonFunnelSeries> series = f.add(1);
        series->setBorderThickness(1);
        series->setBorderBrush(drawertest::solidBrush(255, 0, 0));
        f.run();
        series->setBorderThickness(c.thickness);
        series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
        f.run();
        ASSERT_EQ(f.borderModels()->count(), 1u);
        NGLModel* border = NQueryClass<NGLModel>(f.borderModels()->objectAtIndexNR(0));
        ASSERT_TRUE(border);
        const float* v = border->vertices();
        EXPECT_EQ(v[9], 1.0f); // new blue
        EXPECT_EQ(v[13], c.oldBlue);
        EXPECT_EQ(v[11], 1.0f - c.oldBlue); // old red
    }
}

} // namespace funneldrawertests
