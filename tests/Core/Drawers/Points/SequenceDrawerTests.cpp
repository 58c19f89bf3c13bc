// The sequence drawer on the recording back end: the segments' rows, ends
// and half heights, their colours from brushes and brush scales, picking
// colours, the models cut at the float limit, 3D, the time index, and the
// segments that vanish.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonSequenceDrawer.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"

namespace sequencedrawertests {

// Turns short lists of segments into series, runs them through a sequence drawer and checks the
// vertices, indices, picking ids and highlighter addresses that come out. Sequences holds the
// chart and the one drawer: add() fills it, run() performs an update and a frame, and models()
// then gives the posted models. vertexOf() and Vertex read those models as records of kF floats,
// so a change of the vertex layout must be made in both. Tests about vanished segments run the
// same fixture twice, since the second run depends on what the first one left behind.
constexpr uint32_t kF = 17;

// The segment runs along X from open to close; y chooses its row and, with a brush scale, also its
// colour.
struct Segment {
    double y, open, close;
};

// One vertex of a segment model.
struct Vertex {
    // Borrowed from the model's vertex array, so it must not be read after the model is gone.
    // Floats 2 and 5 have no accessor.
    const float* v;
    float x() const { return v[0]; }
    float y() const { return v[1]; }
    float oldX() const { return v[3]; }
    float oldY() const { return v[4]; }
    std::array<float, 4> color() const { return {v[6], v[7], v[8], v[9]}; }
    std::array<float, 4> oldColor() const { return {v[10], v[11], v[12], v[13]}; }
    // The last three of the 17 floats: six for the two positions, four for each of the two
    // colours, then these.
    std::array<float, 3> picking() const { return {v[14], v[15], v[16]}; }
};

// Here k counts vertices, not segments. Segment s owns vertices 4s to 4s + 3, so the third corner
// of the second segment is k = 6 and starts at float 102. The caller keeps k in range.
Vertex vertexOf(GrafonModel* model, uint32_t k) { return {model->vertices() + k * kF}; }

struct Sequences {
    drawertest::DrawerHarness h;
    // Null until the first add(), which models() therefore needs to come after.
    NSmartPtr<GrafonSequenceDrawer> drawer;

    Sequences()
    {
        h.setCellLength(0, 1);
        // Segment heights scale with this cell. The tests that expect a half height of 0.35 rely
        // on the length of 1 set here.
        h.setCellLength(2, 1);
    }
    NSmartPtr<GrafonSequenceSeriesSettings> settings()
    {
        return h.chart->seriesSettings<GrafonSequenceSeriesSettings>();
    }
    // Without a brush the series has none, which leaves the colour to the point state or the
    // scale. An empty list is allowed and still creates the drawer, so a test can add its own
    // points afterwards.
    NSmartPtr<GrafonSequenceSeries> add(std::initializer_list<Segment> segments, NWBrush* brush = nullptr)
    {
        NSmartPtr<GrafonSequenceSeries> series = h.addSeries<GrafonSequenceSeries>({}, brush);
        for (const Segment& s : segments) {
            NSmartPtr<GrafonExtendedPointState> state =
                GrafonExtendedPointState::pointStateAlignedToY(0, s.open, s.close);
            // The state is created on row 0 and moved afterwards; open and close keep the values
            // they were given.
            state->setY(s.y);
            series->addPoint(GrafonPoint::pointWithState(state));
        }
        // Later series join the first one's drawer, so their segments continue in the same models.
        // The picking test depends on this when it finds the second series at vertex 8.
        if (!drawer)
            drawer = h.drawerFor<GrafonSequenceDrawer>(series);
        else
            drawer->addSeries(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    // The pointers are borrowed and describe the latest run, so the tests fetch the list again
    // after running once more.
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
};

// Vertices carry colours multiplied by their alpha: green at alpha 0.5 is expected as 0, 0.5, 0,
// 0.5. Opaque colours come out unchanged.
std::array<float, 4> premul(NColor* color)
{
    float rgba[4];
    color->floatComponentsRGBAPremul(rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A Y of 2.7 is cut down to row 2, and the segment spreads evenly to both sides of that row. The
// fill ratio is the share of the Y cell that its full height takes.
TEST(SequenceDrawer, ASegmentLiesOnTheTruncatedRowFromOpenToClose)
{
    struct Case {
        const char* name;
        double cellY;
        float fillRatio;
    } cases[] = {{"cell 1, ratio 0.7", 1, 0.7f}, {"cell 2, ratio 0.5", 2, 0.5f}, {"cell 0.5, ratio 1", 0.5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequences f;
        f.h.setCellLength(2, c.cellY);
        f.settings()->fillRatio = c.fillRatio;
        f.add({{2.7, 1, 4}});
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), 1u);
        GrafonModel* model = models[0];
        EXPECT_EQ(model->vertexFloatCount(), 4 * kF);
        EXPECT_EQ(model->vertexComponents(), kF);
        EXPECT_EQ(model->preferredEffectKey(), 31);
        ASSERT_EQ(model->indexCount(), 6u);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        EXPECT_EQ(std::vector<uint32_t>(model->indices(), model->indices() + 6),
                  (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        // Half of cell length times fill ratio: 0.35, 0.5 and 0.25 for the three cases.
        const float h = float(0.5 * c.cellY * double(c.fillRatio));
        // Corner order is open upper, open lower, close lower, close upper. Other tests lean on it
        // when they read vertex 0 for the open end and vertex 2 for the close end.
        const float want[4][2] = {{1, 2 + h}, {1, 2 - h}, {4, 2 - h}, {4, 2 + h}};
        for (uint32_t k = 0; k < 4; ++k) {
            Vertex v = vertexOf(model, k);
            EXPECT_FLOAT_EQ(v.x(), want[k][0]) << k;
            EXPECT_FLOAT_EQ(v.y(), want[k][1]) << k;
            // A new segment grows from zero length at X 0 on its row.
            EXPECT_FLOAT_EQ(v.oldX(), 0) << k;
            EXPECT_FLOAT_EQ(v.oldY(), want[k][1]) << k;
        }
        EXPECT_EQ(f.drawer->selectionEffectKey(), 46);
        // An arbitrary start value, which shows that labelsAllowed() refuses without writing to
        // its argument.
        int32_t orientation = 5;
        EXPECT_FALSE(f.drawer->labelsAllowed(orientation));
        EXPECT_EQ(orientation, 5);
    }
}

// The cases fix an order of precedence: the point state's brush wins over the series brush, which
// wins over the scale. With none of them the segment is fully transparent. A gradient brush counts
// only through its first stop.
TEST(SequenceDrawer, SegmentColoursComeFromBrushesAndScales)
{
    NSmartPtr<NColor> red = NColor::colorWithRGBAFloat(1, 0, 0, 1);
    NSmartPtr<NColor> blue = NColor::colorWithRGBAFloat(0, 0, 1, 1);
    NSmartPtr<NColor> green = NColor::colorWithRGBAFloat(0, 1, 0, 0.5f);
    NSmartPtr<NWBrush> gradient = NWLinearGradientBrush::linearGradientBrush(green, blue);
    NSmartPtr<NWBrush> solidRed = drawertest::solidBrush(255, 0, 0);
    // A gradient scale from red at 0 to blue at 10: at Y 2.7 (not the row
    // 2) 0.73 red and 0.27 blue.
    NSmartPtr<NWBrushScale> blend = NWBrushScale::brushScale(
        drawertest::objectArray({drawertest::solidBrush(255, 0, 0), drawertest::solidBrush(0, 0, 255)}),
        drawertest::objectArray({NNumber::numberWithDouble(0), NNumber::numberWithDouble(10)}));
    // A banded scale: green up to 2.5, red above; Y 2.7 falls into red.
    NSmartPtr<NWBrushScale> bands = NWBrushScale::brushScale(
        drawertest::objectArray({drawertest::solidBrush(0, 255, 0), drawertest::solidBrush(255, 0, 0)}),
        drawertest::objectArray({NNumber::numberWithDouble(2.5)}));
    bands->setIsGradient(false);

    struct Case {
        const char* name;
        // Raw pointers; the smart pointers above keep the brushes and scales alive while the cases
        // run.
        NWBrush* seriesBrush;
        NWBrush* stateBrush;
        NWBrushScale* scale;
        std::array<float, 4> want;
    } cases[] = {
        {"nothing", nullptr, nullptr, nullptr, {0, 0, 0, 0}},
        {"series brush", solidRed, nullptr, nullptr, {1, 0, 0, 1}},
        {"gradient: first stop", gradient, nullptr, nullptr, premul(green)},
        {"state brush over the series'", solidRed, gradient, nullptr, premul(green)},
        {"series brush over the scale", solidRed, nullptr, blend, {1, 0, 0, 1}},
        {"gradient scale at Y", nullptr, nullptr, blend, {0.73f, 0, 0.27f, 1}},
        {"banded scale at Y", nullptr, nullptr, bands, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequences f;
        auto series = f.add({{2.7, 1, 4}}, c.seriesBrush);
        series->setScale(c.scale);
        drawertest::pointOf(series, 0)->state(0)->setBrush(c.stateBrush);
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), 1u);
        for (uint32_t k = 0; k < 4; ++k) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(vertexOf(models[0], k).color()[i], c.want[i], 1e-5) << k << " " << i;
                // On a first run the old colour equals the new one, so a new segment grows in
                // length but does not fade in.
                EXPECT_NEAR(vertexOf(models[0], k).oldColor()[i], c.want[i], 1e-5) << k << " " << i;
            }
        }
    }
}

// With the chart's point selection on, every segment uses up a picking
// colour; only the segments of a series with point selection carry theirs
// and name their point.
TEST(SequenceDrawer, PickingColoursAreUsedUpBySeriesWithoutSelection)
{
    for (bool chartSelection : {true, false}) {
        SCOPED_TRACE(chartSelection ? "chart selection on" : "chart selection off");
        Sequences f;
        f.h.chart->setPointSelectionEnabled(chartSelection);
        auto quiet = f.add({{0, 1, 2}, {1, 1, 2}});
        // Switched off for this series alone, while the chart's own setting follows the loop.
        quiet->pointSelectionEnabled = false;
        auto picked = f.add({{2, 1, 2}, {3, 1, 2}});
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), 1u);
        // Four ids for four segments, although only the two of the second series can ever name a
        // point.
        EXPECT_EQ(f.drawer->pickingIds().count(), chartSelection ? 4u : 0u);
        for (uint32_t p = 0; p < 2; ++p) {
            GrafonPoint* point = drawertest::pointOf(quiet, p);
            EXPECT_EQ(point->key(), 0u);
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(vertexOf(models[0], 4 * p + k).picking(), (std::array<float, 3>{0, 0, 0}));
        }
        for (uint32_t p = 0; p < 2; ++p) {
            GrafonPoint* point = drawertest::pointOf(picked, p);
            if (!chartSelection) {
                EXPECT_EQ(point->key(), 0u);
                // Both series share one model: the quiet segments fill vertices 0 to 7 and the
                // picked ones start at vertex 8.
                EXPECT_EQ(vertexOf(models[0], 8 + 4 * p).picking(), (std::array<float, 3>{0, 0, 0}));
                continue;
            }
            ASSERT_NE(point->key(), 0u);
            // The third and fourth colours of this update.
            EXPECT_EQ(point->key(), f.drawer->pickingIds()[2 + p]);
            float rgba[4];
            // The key on the point and the colour in the vertices must be the same id in two
            // forms, otherwise a picked pixel would lead to another point or to none.
            NGLRenderManager::decodeLookupColor(point->key(), rgba);
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(vertexOf(models[0], 8 + 4 * p + k).picking(),
                          (std::array<float, 3>{rgba[0], rgba[1], rgba[2]}));
            EXPECT_EQ(f.drawer->findPointForLookupColorKey(point->key()), point);
        }
        if (chartSelection) {
            // The first two ids were used up by the quiet series, so looking them up finds
            // nothing.
            for (uint32_t i = 0; i < 2; ++i)
                EXPECT_EQ(f.drawer->findPointForLookupColorKey(f.drawer->pickingIds()[i]), nullptr);
        }
    }
}

TEST(SequenceDrawer, ModelsAreCutAtWholeSegmentsBelowTheFloatLimit)
{
    Sequences f;
    // The limit is 2 * 4 * 17 + 1 = 137 floats. Two segments take 136 and fit, a third would need
    // 204, so five segments split into 2, 2 and 1. It must be in place before run() builds the
    // models.
    drawertest::ScopedFloatLimit limit(2 * 4 * kF + 1); // two segments a model
    auto series = f.add({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}});
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 3u);
    const uint32_t segments[3] = {2, 2, 1};
    float end = 0;
    for (size_t m = 0; m < 3; ++m) {
        ASSERT_EQ(models[m]->vertexFloatCount(), segments[m] * 4 * kF);
        ASSERT_EQ(models[m]->indexCount(), segments[m] * 6);
        // Indices restart in each model: with two segments they stay below 8, wherever the
        // segments stood in the series.
        for (uint32_t i = 0; i < models[m]->indexCount(); ++i)
            EXPECT_LT(models[m]->indices()[i], segments[m] * 4);
        // The segments close at 1, 2, 3, 4 and 5. Counting on across the models shows that none is
        // lost, repeated or reordered at a cut.
        for (uint32_t s = 0; s < segments[m]; ++s)
            EXPECT_FLOAT_EQ(vertexOf(models[m], 4 * s + 2).x(), ++end);
    }
    // The highlighter of the fourth point, made on first need, names its
    // place in the second model.
    GrafonPoint* fourth = drawertest::pointOf(series, 3);
    EXPECT_EQ(fourth->highlighter(), nullptr);
    ASSERT_TRUE(fourth->testControlPoint());
    ASSERT_NE(fourth->highlighter(), nullptr);
    const GrafonModelAddress& address = fourth->highlighter()->address();
    EXPECT_EQ(address.modelIndex, 1);
    // Point 3 is the second segment of the second model, so it starts after one segment's six
    // indices.
    EXPECT_EQ(address.firstIndex, 6);
    EXPECT_EQ(address.count, 6);
    EXPECT_EQ(address.borderModelIndex, -1);
    // Its tooltip and label stand in the middle of the segment.
    drawertest::expectVector(fourth->highlighter()->newTooltipAnchor, 2, 3, 0, "tooltip");
    // The segment runs from 0 to 4 on row 3, which puts its middle at X 2, Y 3.
    drawertest::expectVector(fourth->highlighter()->newLabelAnchor, 2, 3, 0, "label");
}

// The 2D run comes first so that there are models to drop; an update after the switch must clear
// them, not leave the old ones posted.
TEST(SequenceDrawer, ThreeDimensionalChartsDropTheModels)
{
    Sequences f;
    f.add({{0, 1, 2}});
    f.run();
    ASSERT_EQ(f.models().size(), 1u);
    f.h.chart->setDrawIn3D(true);
    f.run();
    EXPECT_TRUE(f.models().empty());
}

// A negative time index reads the first state, as 0 does.
TEST(SequenceDrawer, ANegativeTimeIndexReadsTheFirstState)
{
    // The values cover a fraction that truncation alone would bring to 0, a whole negative index,
    // and a number far outside the range of a 32-bit integer.
    for (float time : {0.0f, -0.5f, -3.0f, -1e12f}) {
        SCOPED_TRACE(time);
        Sequences f;
        auto series = f.add({});
        NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
        NSmartPtr<GrafonExtendedPointState> first = GrafonExtendedPointState::pointStateAlignedToY(1, 2, 5);
        // Differs from the first state in row, open and close, so reading the wrong state would
        // fail each of the checks below.
        NSmartPtr<GrafonExtendedPointState> second = GrafonExtendedPointState::pointStateAlignedToY(3, 6, 9);
        states->addObject(first);
        states->addObject(second);
        series->addPoint(GrafonPoint::pointWithStates(states));
        f.h.chart->setTimeIndex(time);
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), 1u);
        EXPECT_FLOAT_EQ(vertexOf(models[0], 0).x(), 2);
        EXPECT_FLOAT_EQ(vertexOf(models[0], 2).x(), 5);
        EXPECT_FLOAT_EQ(vertexOf(models[0], 0).y(), 1 + 0.35f);
    }
}

TEST(SequenceDrawer, VanishedSegmentsCollapseAtXZeroInTheirLastColour)
{
    for (bool rudiments : {true, false}) {
        SCOPED_TRACE(rudiments ? "rudiments" : "no rudiments");
        Sequences f;
        f.settings()->isRudimentEnabled = rudiments;
        auto series = f.add({{1, 2, 5}, {3, 4, 8}}, drawertest::solidBrush(0, 0, 255));
        // Its own red brush sets this segment apart from the blue series, so the colour check
        // below proves that the remembered colour is the segment's own.
        drawertest::pointOf(series, 1)->state(0)->setBrush(drawertest::solidBrush(255, 0, 0));
        f.run();
        // Removed between two runs: the first run gives the drawer the position and colour from
        // which the vanished segment then collapses.
        series->points()->removeObjectAtIndex(1);
        f.run();
        auto models = f.models();
        ASSERT_EQ(models.size(), rudiments ? 2u : 1u);
        // Equals the number of live models, which is where rudiments start in the list, and holds
        // even when none are drawn.
        EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
        // The live segment moves from where it was.
        EXPECT_FLOAT_EQ(vertexOf(models[0], 0).oldX(), 2);
        EXPECT_FLOAT_EQ(vertexOf(models[0], 2).oldX(), 5);
        if (!rudiments)
            continue;
        const float h = 0.35f;
        // The ends as last drawn, open twice and close twice, in the usual corner order. Y and old
        // Y agree below, so the segment shrinks along X only.
        const float oldX[4] = {4, 4, 8, 8};
        const float row[4] = {3 + h, 3 - h, 3 - h, 3 + h};
        for (uint32_t k = 0; k < 4; ++k) {
            Vertex v = vertexOf(models[1], k);
            EXPECT_FLOAT_EQ(v.x(), 0) << k;
            EXPECT_FLOAT_EQ(v.y(), row[k]) << k;
            EXPECT_FLOAT_EQ(v.oldX(), oldX[k]) << k;
            EXPECT_FLOAT_EQ(v.oldY(), row[k]) << k;
            EXPECT_EQ(v.color(), (std::array<float, 4>{1, 0, 0, 1}));
            // A vanished segment carries no picking colour, as no point is left for it to name.
            EXPECT_EQ(v.picking(), (std::array<float, 3>{0, 0, 0}));
        }
    }
}

// Streaming keeps no cache: every segment grows from X 0 at every update,
// and nothing vanished is drawn.
TEST(SequenceDrawer, StreamingSegmentsGrowFromZeroEveryTime)
{
    Sequences f;
    // Set before the first run, so that neither run remembers positions for the next.
    f.h.chart->setStreamingMode(true);
    auto series = f.add({{1, 2, 5}, {3, 4, 8}});
    f.run();
    series->points()->removeObjectAtIndex(1);
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    // Four vertices are the one remaining segment; the removed one adds no model and no vertices.
    EXPECT_EQ(models[0]->vertexFloatCount(), 4 * kF);
    // Without streaming, the old X values after a second run would be 2 and 5, where the segment
    // stood before.
    EXPECT_FLOAT_EQ(vertexOf(models[0], 0).oldX(), 0);
    EXPECT_FLOAT_EQ(vertexOf(models[0], 2).oldX(), 0);
    EXPECT_FLOAT_EQ(vertexOf(models[0], 0).x(), 2);
}

} // namespace sequencedrawertests
