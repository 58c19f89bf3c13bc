// Where the chart puts its widgets and the room they take: the legend in
// its four orientations and thirteen alignments, its column count, the
// caption and the time-axis strip; and a legend without entries.
#include <gtest/gtest.h>

#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonLayoutManager.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NWScrollLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace legendplacementtests {

// Y grows upwards here: a legend 30 high docked to the top with a margin of 10 stands at y = 600 -
// 10 - 30 = 560, one docked to the bottom at y = 10.
const NRect kRect{{0, 0}, {800, 600}};

// A legend of content (200, 30) at most 200 across its edge, margins 10;
// records the working rectangles it was measured in.
struct FixedLegend {
    // Both callbacks capture this, so the legend has to stay alive and in place while the returned
    // input is in use; the tests keep it in a local variable around the placeLegend call.
    GrafonLegendPlacementInput input(int32_t orientation, int32_t alignment)
    {
        GrafonLegendPlacementInput in;
        in.orientation = orientation;
        in.blockAlignment = alignment;
        // Fractions above one half tell truncation from rounding: the expected frames have 33 and
        // 44, where rounding would give 34 and 45.
        in.origin = NPoint{33.7, 44.9};
        in.margin = NGLMargin{10, 10, 10, 10};
        // A third of the extent, rounded, but never above maxSize: 600 gives 200 and 800 gives
        // 267, which the default maximum cuts to 200.
        in.clampedMaxSize = [this](double extent) { return std::min(maxSize, float(std::round(extent / 3))); };
        // The size is the same whatever rectangle is offered, so the frame depends only on the
        // placement rules, and the offered rectangle can be checked on its own.
        in.contentSize = [this](const NRect& work) {
            measured.push_back(work);
            return content;
        };
        return in;
    }
    NSize content{200, 30};
    float maxSize = 200;
    // Grows by one entry for each measurement and is not reset between placements; a test that
    // reads it needs a fresh legend or has to clear it first.
    std::vector<NRect> measured;
};

void expectRect(const NRect& actual, double x, double y, double w, double h)
{
    EXPECT_EQ(actual.origin.x, x);
    EXPECT_EQ(actual.origin.y, y);
    EXPECT_EQ(actual.size.width, w);
    EXPECT_EQ(actual.size.height, h);
}

// The values go in the order left, right, bottom, top, the same order as the braces of NGLMargin.
void expectMargin(const NGLMargin& m, double left, double right, double bottom, double top)
{
    EXPECT_EQ(m.left, left);
    EXPECT_EQ(m.right, right);
    EXPECT_EQ(m.bottom, bottom);
    EXPECT_EQ(m.top, top);
}

// The reserved side takes the legend's extent plus both margins: 30 + 20 = 50 at the top or
// bottom, 200 + 20 = 220 at a side. Centring uses the whole rectangle, (800 - 200) / 2 = 300 and
// (600 - 30) / 2 = 285. Alignments 9 to 12 stretch the legend along its edge to 580 or 780. The
// centred alignment 4 is checked in the tests below.
TEST(LegendPlacement, DockedLegendsTakeTheirFrameAndMarginFromTheAlignment)
{
    // Content (200, 30), margins 10, in (0, 0, 800, 600): inner width 780,
    // inner height 580.
    struct Case {
        int32_t alignment;
        NRect frame;
        NGLMargin reserved;
    } cases[] = {
        {0, {{10, 560}, {200, 30}}, {0, 0, 0, 50}},   {1, {{300, 560}, {200, 30}}, {0, 0, 0, 50}},
        {2, {{590, 560}, {200, 30}}, {0, 0, 0, 50}},  {3, {{10, 285}, {200, 30}}, {220, 0, 0, 0}},
        {5, {{590, 285}, {200, 30}}, {0, 220, 0, 0}}, {6, {{10, 10}, {200, 30}}, {0, 0, 50, 0}},
        {7, {{300, 10}, {200, 30}}, {0, 0, 50, 0}},   {8, {{590, 10}, {200, 30}}, {0, 0, 50, 0}},
        {9, {{10, 10}, {200, 580}}, {220, 0, 0, 0}},  {10, {{590, 10}, {200, 580}}, {0, 220, 0, 0}},
        {11, {{10, 10}, {780, 30}}, {0, 0, 50, 0}},   {12, {{10, 560}, {780, 30}}, {0, 0, 0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        FixedLegend legend;
        GrafonLegendPlacement p = GrafonLayoutMath::placeLegend(kRect, legend.input(0, c.alignment));
        ASSERT_TRUE(p.placed);
        expectRect(p.frame, c.frame.origin.x, c.frame.origin.y, c.frame.size.width, c.frame.size.height);
        expectMargin(p.reserved, c.reserved.left, c.reserved.right, c.reserved.bottom, c.reserved.top);
    }
}

TEST(LegendPlacement, TheExtentAcrossTheEdgeIsAThirdAtMostAndNeverAboveTheMaximum)
{
    struct Case {
        int32_t alignment;
        float maxSize;
        NRect work;
    } cases[] = {
        // Top and bottom: the height limited, the inner width kept.
        {7, 1000, {{0, 0}, {780, 200}}},
        {0, 150, {{0, 0}, {780, 150}}},
        {12, 1000, {{0, 0}, {780, 200}}},
        // Sides: the width limited (800 / 3 rounds to 267), the inner height kept.
        {5, 1000, {{0, 0}, {267, 580}}},
        {9, 120, {{0, 0}, {120, 580}}},
        // Centred: the whole rectangle.
        {4, 10, kRect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        FixedLegend legend;
        legend.maxSize = c.maxSize;
        GrafonLayoutMath::placeLegend(kRect, legend.input(0, c.alignment));
        // Exactly one measurement per placement; the assertion also protects the index on the next
        // line.
        ASSERT_EQ(legend.measured.size(), 1u);
        expectRect(legend.measured[0], c.work.origin.x, c.work.origin.y, c.work.size.width, c.work.size.height);
    }
}

TEST(LegendPlacement, OrientationsTakeTheFreeCoordinatesFromTheOrigin)
{
    FixedLegend legend;
    // 1: x from the origin (truncated); 0, 1 and 2 coincide; 10 reserves the left side.
    for (int32_t alignment : {0, 1, 2}) {
        GrafonLegendPlacement p = GrafonLayoutMath::placeLegend(kRect, legend.input(1, alignment));
        expectRect(p.frame, 33, 560, 200, 30);
        expectMargin(p.reserved, 0, 0, 0, 50);
    }
    // Alignment 10 docks to the right in orientation 0, at x = 590. Here x comes from the origin,
    // and the room is reserved on the left instead.
    GrafonLegendPlacement side = GrafonLayoutMath::placeLegend(kRect, legend.input(1, 10));
    expectRect(side.frame, 33, 10, 200, 580);
    expectMargin(side.reserved, 220, 0, 0, 0);
    // The centred legend is truncated once it has an origin coordinate.
    legend.content = NSize{201, 31};
    // Odd sizes make the centred position end in a half: (800 - 201) / 2 = 299.5 and (600 - 31) /
    // 2 = 284.5. Orientation 1 truncates the y to 284, while orientation 0 keeps both halves.
    expectRect(GrafonLayoutMath::placeLegend(kRect, legend.input(1, 4)).frame, 33, 284, 201, 31);
    expectRect(GrafonLayoutMath::placeLegend(kRect, legend.input(0, 4)).frame, 299.5, 284.5, 201, 31);
    legend.content = NSize{200, 30};

    // 2: y from the origin; 11 and 12 coincide and both reserve the top.
    for (int32_t alignment : {11, 12}) {
        // Alignment 11 reserves the bottom in orientation 0, but the top here, although the frame
        // itself stands at the origin's y.
        GrafonLegendPlacement p = GrafonLayoutMath::placeLegend(kRect, legend.input(2, alignment));
        expectRect(p.frame, 10, 44, 780, 30);
        expectMargin(p.reserved, 0, 0, 0, 50);
    }
    // Only y is free in orientation 2: x still follows the right-hand alignment, 800 - 10 - 200 =
    // 590.
    expectRect(GrafonLayoutMath::placeLegend(kRect, legend.input(2, 5)).frame, 590, 44, 200, 30);

    // 3: floating at the origin, measured in the whole rectangle, nothing reserved.
    legend.measured.clear();
    GrafonLegendPlacement floating = GrafonLayoutMath::placeLegend(kRect, legend.input(3, 7));
    expectRect(floating.frame, 33, 44, 200, 30);
    expectMargin(floating.reserved, 0, 0, 0, 0);
    // The record was cleared above, so entry 0 belongs to the floating placement and not to an
    // earlier one.
    expectRect(legend.measured.at(0), 0, 0, 800, 600);

    // Out of range: not placed, nothing reserved.
    EXPECT_FALSE(GrafonLayoutMath::placeLegend(kRect, legend.input(4, 7)).placed);
    // The last valid values are 3 for the orientation and 12 for the alignment.
    EXPECT_FALSE(GrafonLayoutMath::placeLegend(kRect, legend.input(0, 13)).placed);
}

TEST(LegendPlacement, TheReservedMarginIsRoundedHalvesAwayFromZero)
{
    FixedLegend legend;
    // 30.5 + 20 = 50.5 has to give 51, and 200.5 + 20 = 220.5 below has to give 221; rounding
    // halves to even would give 50 and 220.
    legend.content = NSize{200, 30.5};
    GrafonLegendPlacement p = GrafonLayoutMath::placeLegend(kRect, legend.input(0, 7));
    EXPECT_EQ(p.reserved.bottom, 51);
    legend.content = NSize{200.5, 30};
    EXPECT_EQ(GrafonLayoutMath::placeLegend(kRect, legend.input(0, 3)).reserved.left, 221);
}

TEST(LegendPlacement, ColumnsFillTheFreeWidthOfAFullWidthLegend)
{
    // The padding leaves 1000 - 20 = 980, exactly four entries of 245. Three entries limit the
    // count to 3, and an entry wider than the legend still gets one column.
    const NGLMargin padding{10, 10, 0, 0};
    EXPECT_EQ(GrafonLayoutMath::legendColumns(1000, padding, 245, 10), 4);
    EXPECT_EQ(GrafonLayoutMath::legendColumns(1000, padding, 245, 3), 3);
    EXPECT_EQ(GrafonLayoutMath::legendColumns(1000, padding, 2000, 3), 1);
}

// With margins of 5 the top row stands at y = 300 - 5 - 20 = 275, and x is 5, (400 - 100) / 2 =
// 150 or 400 - 5 - 100 = 295. The reserved height is 20 + 5 + 5 = 30.
TEST(LegendPlacement, TheCaptionStandsInItsCornerAndTakesItsHeightAndMargins)
{
    struct Case {
        int32_t alignment;
        double x, y;
        NGLMargin reserved;
    } cases[] = {
        {0, 5, 275, {0, 0, 0, 30}}, {1, 150, 275, {0, 0, 0, 30}}, {2, 295, 275, {0, 0, 0, 30}},
        {3, 5, 5, {0, 0, 30, 0}},   {4, 150, 5, {0, 0, 30, 0}},   {5, 295, 5, {0, 0, 30, 0}},
    };
    const NRect rect{{0, 0}, {400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        NRect frame;
        NGLMargin reserved;
        ASSERT_TRUE(
            GrafonLayoutMath::placeCaption(rect, c.alignment, NGLMargin{5, 5, 5, 5}, NSize{100, 20}, frame, reserved));
        expectRect(frame, c.x, c.y, 100, 20);
        expectMargin(reserved, c.reserved.left, c.reserved.right, c.reserved.bottom, c.reserved.top);
    }
    NRect frame{{1, 2}, {3, 4}};
    // Starts at ones so that the zeros expected below prove that a refused alignment clears the
    // margin.
    NGLMargin reserved{1, 1, 1, 1};
    EXPECT_FALSE(GrafonLayoutMath::placeCaption(rect, 6, NGLMargin{5, 5, 5, 5}, NSize{100, 20}, frame, reserved));
    expectMargin(reserved, 0, 0, 0, 0);
}

TEST(LegendPlacement, TheTimeAxisStripLiesAtTheBottomTenPointsHigherThanTheAxis)
{
    NRect strip;
    EXPECT_EQ(GrafonLayoutMath::placeTimeAxis(NRect{{20, 30}, {400, 300}}, 40, NGLMargin{0, 0, 0, 0}, strip), 50.0f);
    expectRect(strip, 20, 30, 400, 50);
    // The result adds the vertical margins to the strip: 50 + 7 + 8 = 65. The strip itself is
    // inset by the margins, with a width of 400 - 5 - 6 = 389.
    EXPECT_EQ(GrafonLayoutMath::placeTimeAxis(NRect{{0, 0}, {400, 300}}, 40.4f, NGLMargin{5, 6, 7, 8}, strip), 65.0f);
    expectRect(strip, 5, 7, 389, 50);
}

// ---------------------------------------------------------------- through the chart

// A chart on the recording back end with exact text metrics, 1000 x 600.
class ChartWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.chart->setFrame(NRect{{0, 0}, {1000, 600}});
        legend = h.chart->legend();
        legend->setFont(NFont::systemFontOfSize(20));
    }
    void setEntries(int count, const char* text)
    {
        NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
        for (int i = 0; i < count; ++i)
            strings->addObject(str(text).get());
        legend->setStrings(strings);
    }
    // Declared before the harness, so it is constructed first and destroyed last, and the metrics
    // exist for the chart's whole life.
    nwtest::FixedTextMetrics metrics;
    drawertest::DrawerHarness h;
    // A plain pointer to the chart's own legend, set in SetUp; it does not follow a later
    // setLegend.
    NWScrollLegend* legend = nullptr;
};

TEST_F(ChartWidgets, ALegendWithoutEntriesIsHiddenAndReservesNothing)
{
    // Shown at first, so that the final check can only pass if the layout hides it.
    legend->setVisibleInternal(true);
    NGLMargin taken = h.chart->layoutLegend(NRect{{0, 0}, {800, 600}}, legend, false);
    expectMargin(taken, 0, 0, 0, 0);
    h.frame();
    EXPECT_FALSE(legend->visibleInternal());
}

TEST_F(ChartWidgets, AnAttachedLegendIsPlacedAtItsMeasuredSize)
{
    setEntries(2, "abcd");
    legend->setMargin(NGLMargin{10, 10, 10, 10});
    const NRect rect{{0, 0}, {800, 600}};
    NGLMargin taken = h.chart->layoutLegend(rect, legend, false);
    h.frame();
    EXPECT_TRUE(legend->visibleInternal());
    // The same rectangle the placement measures in: 800 less the margins, and a third of 600.
    const NSize size = legend->contentSizeConstrainedToRect(NRect{{0, 0}, {780, 200}});
    ASSERT_GT(size.height, 0);
    EXPECT_EQ(legend->frame().size.height, std::trunc(size.height));
    EXPECT_EQ(legend->frame().origin.y, 10);
    // The reserve is rounded from the measured height, not from the truncated frame: a height of
    // 30.5 would give a frame of 30 and a reserve of 51.
    EXPECT_EQ(taken.bottom, std::round(size.height + 20));
}

// The full-width alignments 11 and 12 get (1000 - 20) / 245 = 4 columns, or fewer when there are
// fewer entries; alignment 7 is not full width and stays at one.
TEST_F(ChartWidgets, ColumnDetectionDividesTheScreenWidthByTheWidestEntry)
{
    // Twenty characters of font 20 are 200 wide; with an entries padding of
    // 12.5 and the font's 20 an entry is 245 wide.
    legend->setPadding(NGLMargin{10, 10, 0, 0});
    legend->setMinimalEntriesPadding(12.5f);
    struct Case {
        int32_t alignment;
        int entries;
        int64_t columns;
    } cases[] = {{12, 10, 4}, {12, 3, 3}, {11, 10, 4}, {7, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        legend->setBlockAlignment(NWLegendBlockAlignment(c.alignment));
        setEntries(c.entries, "abcdefghijabcdefghij");
        // Drops the count left by the case before, so the value read below comes from the
        // detection.
        legend->setColumnCount(0);
        h.chart->autodetectLegendColumnCount(legend);
        EXPECT_EQ(legend->columnCount(), c.columns);
    }
}

TEST_F(ChartWidgets, SettingAWidgetDetachesTheOneItReplaces)
{
    // Holds the old legend past its replacement; the checks below still read it after the chart
    // has let it go.
    NSmartPtr<NWScrollLegend> old = legend;
    NSmartPtr<NWScrollLegend> fresh = h.manager->createDefaultGLObject<NWScrollLegend>();
    h.chart->setLegend(fresh);
    EXPECT_EQ(old->chartSettingsDelegate(), nullptr);
    EXPECT_FALSE(old->parent());
    // The cast gives the address of the chart's delegate base, which is what the legend stores.
    EXPECT_EQ(fresh->chartSettingsDelegate(), static_cast<MWChartSettingsDelegate*>(h.chart.get()));
    EXPECT_EQ(fresh->parent().get(), static_cast<NGLSceneObject*>(h.chart->overlayTree()));
    // The old legend's drags no longer reach the chart; the new one's do.
    old->dragWillStart.perform();
    // A drag start that still reached the chart would have switched the viewport's interactions
    // off, as the new legend's does next.
    EXPECT_TRUE(h.chart->viewport()->userInteractionsEnabled());
    fresh->dragWillStart.perform();
    EXPECT_FALSE(h.chart->viewport()->userInteractionsEnabled());
    fresh->dragDidEnd.perform();
    EXPECT_TRUE(h.chart->viewport()->userInteractionsEnabled());
}

} // namespace legendplacementtests
