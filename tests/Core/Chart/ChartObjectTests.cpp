// What the drawers read of the chart's objects: value axis positions,
// cells and baselines, a point's state by time index, marker settings with
// their fallback, content boxes merged corner by corner, and the chart's
// settings and counters by class.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawerHarness.h"
#include "GrafonContentBox.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "GrafonValueAxis.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace chartobjecttests {

// Gives ten intervals between eleven labels, each reading as its own index. An axis of length 100
// thus places label 2 at 2 * 100 / 10 = 20 without an offset, and at the middle of the third of
// eleven cells with one.
NSmartPtr<NArray> elevenLabels()
{
    NSmartPtr<NMutableArray> labels = NMutableArray::mutableArray();
    for (int i = 0; i <= 10; ++i)
        labels->addObject(NString::stringWithFormat("%d", i));
    return labels;
}

} // namespace chartobjecttests

using chartobjecttests::elevenLabels;

TEST(ChartObjects, ValueAxesMapValuesLinearlyLogarithmicallyByCategoryAndMirrored)
{
    // Each case changes one base axis of range 0..10, step 1, eleven ticks and length 100. The
    // lambdas capture nothing, which lets them convert to the plain function pointer.
    struct Case {
        const char* name;
        void (*configure)(GrafonValueAxis*);
        double value;
        double position;
    };
    // With an offset the length is shared by eleven cells of 100 / 11, and a value sits in the
    // middle of its cell: 0 lands at 0.5 * 100 / 11, about 4.55, and index 2 at 2.5 * 100 / 11,
    // about 22.73. Flipping measures from the far end, so 2.5 goes from 25 to 75. On the
    // logarithmic axis the range holds exponents: 1000 is 10^3, and 3 of 10 gives 30.
    const Case cases[] = {
        {"linear", [](GrafonValueAxis*) {}, 5, 50},
        {"cell-centred: half a step more at each end", [](GrafonValueAxis* a) { a->m_hasOffset = true; }, 0, 50.0 / 11},
        {"inverted", [](GrafonValueAxis* a) { a->m_isFlipped = true; }, 2.5, 75},
        {"logarithmic, base 10, range 0..10 as exponents", [](GrafonValueAxis* a) { a->m_isLogarithmic = true; }, 1000,
         30},
        {"category index over intervals", [](GrafonValueAxis* a) { a->m_ticks = elevenLabels(); }, 2, 20},
        {"category with offset",
         [](GrafonValueAxis* a) {
             a->m_ticks = elevenLabels();
             a->m_hasOffset = true;
         },
         2, 2.5 * 100 / 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 2);
        axis->m_min = 0;
        axis->m_max = 10;
        axis->m_step = 1;
        axis->m_tickCount = 11;
        axis->m_length = 100;
        // Set explicitly so that the cases without an offset do not depend on what the factory
        // chooses.
        axis->m_hasOffset = false;
        // Must come after the shared settings, or the line above would undo the offset a case asks
        // for.
        c.configure(axis);
        EXPECT_NEAR(axis->resolveCoordinate(c.value), c.position, 1e-9);
        // The inverse has to undo every variant, including the flip, the half cell and the
        // exponent, so one table serves both directions.
        EXPECT_NEAR(axis->inverseResolveCoordinate(c.position), c.value, 1e-9);
    }
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 0);
    axis->m_isLogarithmic = true;
    axis->m_max = 10;
    axis->m_length = 10;
    // A negative number has no logarithm. The axis answers 0 and reports it in the debug output,
    // so the call runs inside the capture and both effects are checked.
    std::string log = testsupport::captureDebugOutput([&] { EXPECT_EQ(axis->resolveCoordinate(-4), 0); });
    EXPECT_NE(log.find("inappropriate value for logarithmic axis -4.000000 is resolved to 0"), std::string::npos);
}

TEST(ChartObjects, BaselinesSitAtZeroOrAtTheEdgeNearestToIt)
{
    struct Case {
        double min, max, zero;
    };
    // Zero lies above the first range, inside the second and below the third, so the expected
    // baselines are the upper edge -1, zero itself and the lower edge 2.
    for (const Case& c : {Case{-5, -1, -1}, Case{-5, 5, 0}, Case{2, 8, 2}}) {
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 2);
        axis->m_min = c.min;
        axis->m_max = c.max;
        axis->m_length = 1;
        // The expected position comes from resolveCoordinate, so this checks which value is chosen
        // as the baseline and leaves the mapping to the test above.
        EXPECT_DOUBLE_EQ(axis->resolveZero(), axis->resolveCoordinate(c.zero)) << c.min << ".." << c.max;
    }
    NSmartPtr<GrafonValueAxis> cells = GrafonValueAxis::valueAxis(nullptr, 0);
    cells->m_cellMin = 1;
    EXPECT_EQ(cells->resolveCell(7), 0) << "no cell step";
    // A cell is the distance from m_cellMin divided by the step: (-2 - 1) / 2 = -1.5 and (6 - 1) /
    // 2 = 2.5. The two halves together pin the rounding: truncation would give -1 and 2, and
    // rounding to even would give 2 for the second.
    cells->m_cellStep = 2;
    EXPECT_EQ(cells->resolveCell(-2), -2) << "-1.5 rounds away from zero";
    EXPECT_EQ(cells->resolveCell(6), 3) << "2.5 rounds away from zero";
}

TEST(ChartObjects, APointAnswersTheStateOfATimeIndexOrItsSingleState)
{
    NSmartPtr<GrafonPointState> single = GrafonPointState::pointState(1, 1);
    NSmartPtr<GrafonPointState> first = GrafonPointState::pointState(2, 2);
    NSmartPtr<GrafonPointState> second = GrafonPointState::pointState(3, 3);
    NSmartPtr<GrafonPoint> point = GrafonPoint::pointWithState(single);
    // With no list of states, the time index does not matter.
    EXPECT_EQ(point->state(4), single.get());
    point->setStates(NArray::arrayWithObjectsS(first.get(), second.get()));
    EXPECT_EQ(point->state(0), first.get());
    EXPECT_EQ(point->state(1), second.get());
    EXPECT_EQ(point->state(2), single.get()) << "beyond the states: the single state";
    // A point made without a state answers null, so callers have to check before reading it.
    EXPECT_EQ(GrafonPoint::point()->state(0), nullptr);

    NSmartPtr<GrafonPointState> state = GrafonPointState::pointState();
    // The flag records that a value was set, not that it differs from zero. The exact comparison
    // below also shows that a new state starts with no other flag.
    state->setValue(0);
    state->setHeight(2);
    EXPECT_EQ(state->flags(), uint32_t(GrafonPointStateHasValue | GrafonPointStateHasHeight));

    point->setAccessibilityFrame(NRect{{10, 10}, {1, 1}});
    // The frame grows just enough to take in the point. In x, 10..11 becomes 8..11, a width of 3
    // with a moved origin; in y, 10..11 becomes 10..15, a height of 5 with the origin kept.
    point->enclosePointByFrame(NPoint{8, 15});
    EXPECT_EQ(point->accessibilityFrame().origin.x, 8);
    EXPECT_EQ(point->accessibilityFrame().size.width, 3);
    EXPECT_EQ(point->accessibilityFrame().origin.y, 10);
    EXPECT_EQ(point->accessibilityFrame().size.height, 5);
}

TEST(ChartObjects, MarkerSettingsFallBackToAnotherMarkerThenToDefaults)
{
    NSmartPtr<GrafonMarker> own = GrafonMarker::marker();
    NSmartPtr<GrafonMarker> series = GrafonMarker::marker();
    series->setShape(2);
    series->setSize(8);
    series->setResolution(12);
    own->setSelectionSize(3); // sets the shared size flag: size reads the stored 1
    own->setAngleZ(1.5f);
    EXPECT_EQ(own->getShape(series), 2);
    EXPECT_EQ(own->getSize(series), 1);
    EXPECT_EQ(own->getSelectionSize(series), 3);
    EXPECT_EQ(own->getAngleZ(series), 1.5f);
    EXPECT_EQ(own->getResolution(series), 12u);
    EXPECT_EQ(own->getResolution(nullptr), 32u);
    EXPECT_EQ(own->getShape(nullptr), 0);
    // Neither marker has a brush, and unlike shape and resolution there is no default to end on,
    // so the result is null.
    EXPECT_EQ(own->getBrush(series), nullptr);
}

TEST(ChartObjects, ContentBoxesMergeEachCornerByItsMinimaAndMaxima)
{
    GrafonContentBox box;
    GrafonContentBox other;
    for (int corner = 0; corner < 8; ++corner) {
        // Every corner starts at the minima, then takes the maximum on each axis where isMaximum
        // says so.
        other.corners[corner] = NVector(-1, -2, -3, 1);
        if (GrafonContentBox::isMaximum(corner, 0))
            other.corners[corner].x = 5;
        if (GrafonContentBox::isMaximum(corner, 1))
            other.corners[corner].y = 6;
        if (GrafonContentBox::isMaximum(corner, 2))
            other.corners[corner].z = 7;
    }
    box += other;
    // Corners run around the lower z face and then the upper one in the same order. Corner 2 has
    // both x and y at their maxima and corner 3 only y, so the index is not a bit mask of the
    // axes.
    const float expected[8][3] = {{-1, -2, -3}, {5, -2, -3}, {5, 6, -3}, {-1, 6, -3},
                                  {-1, -2, 7},  {5, -2, 7},  {5, 6, 7},  {-1, 6, 7}};
    for (int corner = 0; corner < 8; ++corner) {
        EXPECT_EQ(box.corners[corner].x, expected[corner][0]) << corner;
        EXPECT_EQ(box.corners[corner].y, expected[corner][1]) << corner;
        EXPECT_EQ(box.corners[corner].z, expected[corner][2]) << corner;
    }
}

TEST(ChartObjects, TheChartKeepsOneSettingsObjectAndCountsVisibleSeriesPerClass)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeriesSettings> settings = h.chart->seriesSettings<GrafonSolidSeriesSettings>();
    EXPECT_EQ(settings->fillRatio, 0.7f);
    EXPECT_TRUE(settings->isRudimentEnabled);
    EXPECT_EQ(h.chart->seriesSettings<GrafonSolidSeriesSettings>(), settings);

    h.addSeries({{1, 1}});
    h.addSeries({{1, 1}})->setVisible(false);
    h.addSeries({{1, 1}});
    // The counter is read after an update; of the three series the hidden one is left out, which
    // makes 2.
    h.update();
    NSmartPtr<GrafonSeriesCounter> counter = h.chart->seriesCounterOfType<GrafonSolidSeries>();
    EXPECT_EQ(counter->count, 2u);
    EXPECT_EQ(counter->index, 0u);

    h.chart->setStreamingMode(true);
    EXPECT_FALSE(h.chart->pointSelectionEnabled());

    NSmartPtr<GrafonSolidSeries> series = NNew<GrafonSolidSeries>();
    series->setVisible(false);
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    series->serializeToDict(dict);
    NSmartPtr<GrafonSolidSeries> copy = NNew<GrafonSolidSeries>();
    // The copy can learn that it is hidden only from the dictionary.
    copy->deserializeFromDict(dict);
    EXPECT_FALSE(copy->visible());
}

TEST(ChartObjects, DrawersSelectPointsOnlyWhenTheChartAndTheSeriesBothDo)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({{1, 1}});
    NSmartPtr<GrafonDrawer> drawer = h.drawerFor<GrafonDrawer>(series);
    // Columns are the chart's switch, the series' switch and the expected answer, which is their
    // logical and.
    const bool table[4][3] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const bool* row : table) {
        h.chart->setPointSelectionEnabled(row[0]);
        series->pointSelectionEnabled = row[1];
        EXPECT_EQ(drawer->pointSelectionEnabled(series), row[2]) << row[0] << row[1];
    }
    // Starts at a value other than the expected 3, which shows that labelsAllowed writes its
    // argument.
    int32_t orientation = 0;
    EXPECT_TRUE(drawer->labelsAllowed(orientation));
    EXPECT_EQ(orientation, 3);
    EXPECT_TRUE(drawer->cartesianSystemAllowed());
    EXPECT_FALSE(drawer->polarSystemAllowed());
}

namespace chartobjecttests {

// Comes before the class because BoxDrawer_className is an argument of its base template.
N_DECLARE_CLASSNAME(BoxDrawer);

// A drawer whose content spans (0, 0, 0) to (extent, extent, extent).
class BoxDrawer : public NInherits<BoxDrawer, GrafonDrawer, BoxDrawer_className> {
public:
    void updateData() override
    {
        // The base update runs first so that the corners written below are the ones that remain.
        GrafonDrawer::updateData();
        for (int corner = 0; corner < 8; ++corner) {
            NVector& v = contentBox().corners[corner];
            v.x = GrafonContentBox::isMaximum(corner, 0) ? extent : 0;
            v.y = GrafonContentBox::isMaximum(corner, 1) ? extent : 0;
            v.z = GrafonContentBox::isMaximum(corner, 2) ? extent : 0;
        }
    }
    // Read only in updateData, so a new extent shows after the next update.
    float extent = 0;
};

N_DEFINE_CLASSNAME(BoxDrawer);

} // namespace chartobjecttests

// Corner 6 is at the maximum on all three axes, so its x equals the extent. Shrinking from 9 to 4
// is the telling direction: merging into the previous box would keep max(9, 4) = 9.
TEST(ChartObjects, EachUpdateMakesTheChartsContentBoxAnew)
{
    drawertest::DrawerHarness h;
    NSmartPtr<chartobjecttests::BoxDrawer> drawer = h.drawerFor<chartobjecttests::BoxDrawer>(h.addSeries({{1, 1}}));
    drawer->extent = 9;
    h.update();
    EXPECT_EQ(h.chart->contentBox().corners[6].x, 9);
    drawer->extent = 4;
    h.update();
    EXPECT_EQ(h.chart->contentBox().corners[6].x, 4) << "the larger box of the last update is gone";
}
