// The settings objects of the series classes: their defaults, one registry
// entry per class and chart, and the two object-valued fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"

// Reads settings objects through the chart's typed lookup and compares them with the expected
// starting values, then tests the lookup itself and two setters that hold an object. Settings come
// either from a request to the chart, which makes a missing entry, or from a class's own factory
// followed by addSeriesSettings, which puts the object in that class's place. The tests share no
// state, so they can run in any order. Where a setter receives the object it already holds, the
// retain count shows whether ownership survived.
TEST(SeriesSettings, EachClassStartsWithItsDefaults)
{
    drawertest::DrawerHarness h;
    Grafon* chart = h.chart;
    // Each row pairs a reader with the value it should give, both widened to double so that flags,
    // integers and floats fit one table. The f suffix matters: a float 0.7f widened to double is
    // about 0.69999999, which is not equal to the double 0.7. The 0.3 of the edge alpha has no
    // suffix, so that row passes only for a double field. The lambdas capture the local chart
    // pointer by reference and must run while this scope lives.
    const struct {
        const char* name;
        std::function<double()> read;
        double expected;
    } cases[] = {
        {"solid fillRatio", [&] { return chart->seriesSettings<GrafonSolidSeriesSettings>()->fillRatio; }, 0.7f},
        {"rudiments", [&] { return chart->seriesSettings<GrafonRadarSeriesSettings>()->isRudimentEnabled; }, 1},
        {"column fillRatio", [&] { return chart->seriesSettings<GrafonColumnSeriesSettings>()->fillRatio; }, 0.7f},
        {"column cylinders", [&] { return chart->seriesSettings<GrafonColumnSeriesSettings>()->cylindersResolution; },
         4},
        {"column grouping", [&] { return chart->seriesSettings<GrafonColumnSeriesSettings>()->shouldGroupColumns; }, 1},
        {"column group ratio",
         [&] { return chart->seriesSettings<GrafonColumnSeriesSettings>()->columnGroupFillRatio; }, 1},
        {"bar cylinders", [&] { return chart->seriesSettings<GrafonBarSeriesSettings>()->cylindersResolution; }, 4},
        {"candle cylinders",
         [&] { return chart->seriesSettings<GrafonCandlestickSeriesSettings>()->cylindersResolution; }, 20},
        {"candle shadow lines",
         [&] { return chart->seriesSettings<GrafonCandlestickSeriesSettings>()->showShadowEndingLines; }, 1},
        {"surface gap radius", [&] { return chart->seriesSettings<GrafonSurfaceSeriesSettings>()->maxGapRadius; }, 2},
        {"tree margin", [&] { return chart->seriesSettings<GrafonTreeSeriesSettings>()->margin; }, 5},
        {"treemap smallest box",
         [&] { return chart->seriesSettings<GrafonTreeMapSeriesSettings>()->minimalSizeApproximation; }, 10},
        {"treemap inherits the tree margin",
         [&] { return chart->seriesSettings<GrafonTreeMapSeriesSettings>()->margin; }, 5},
        {"sankey node width", [&] { return chart->seriesSettings<GrafonSankeySeriesSettings>()->nodeWidth; }, 30},
        {"sankey node margin", [&] { return chart->seriesSettings<GrafonSankeySeriesSettings>()->nodeMargin; }, 10},
        {"sankey top margin", [&] { return chart->seriesSettings<GrafonSankeySeriesSettings>()->margin.top; }, 10},
        {"sankey curvature", [&] { return chart->seriesSettings<GrafonSankeySeriesSettings>()->edgeCurvature; }, 0.5},
        {"sankey edge alpha", [&] { return chart->seriesSettings<GrafonSankeySeriesSettings>()->edgeAlpha; }, 0.3},
        {"radar smooth grid", [&] { return chart->seriesSettings<GrafonRadarSeriesSettings>()->shouldSmoothAxesGrid; },
         1},
        {"pie hole", [&] { return chart->seriesSettings<GrafonPieSeriesSettings>()->holeRatio; }, 0.1f},
        {"funnel resolution", [&] { return chart->seriesSettings<GrafonFunnelSeriesSettings>()->resolution; }, 120},
        {"funnel smooth", [&] { return chart->seriesSettings<GrafonFunnelSeriesSettings>()->shouldSmooth; }, 1},
        {"bubble iterations",
         [&] { return chart->seriesSettings<GrafonBubbleSeriesSettings>()->gasSimulationIterations; }, 300},
        {"bubble repulsion w",
         [&] { return chart->seriesSettings<GrafonBubbleSeriesSettings>()->gasSimulationRepulsionFactor.w; }, 1},
        {"line animation", [&] { return chart->seriesSettings<GrafonStepSeriesSettings>()->animationType; }, 0},
        {"touch debug", [&] { return chart->seriesSettings<GrafonTouchAreaSeriesSettings>()->areasDebugMode; }, 0},
    };
    // The comparison is exact, with no tolerance, and a failing row prints its name while the
    // remaining rows still run.
    for (const auto& c : cases)
        EXPECT_EQ(c.read(), c.expected) << c.name;
}

TEST(SeriesSettings, EveryClassHasItsOwnEntryMadeOnFirstRequest)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonColumnSeriesSettings> column = h.chart->seriesSettings<GrafonColumnSeriesSettings>();
    // A second request has to return the same object, not an equal one, or changes made through
    // one request would be lost to the next.
    EXPECT_EQ(h.chart->seriesSettings<GrafonColumnSeriesSettings>(), column) << "made once, then kept";

    NSmartPtr<GrafonBarSeriesSettings> bar = GrafonBarSeriesSettings::barSeriesSettings();
    // 9 differs from the default of 4 in both the bar and the column settings, so a mix-up of the
    // two entries would show in the column check below.
    bar->cylindersResolution = 9;
    h.chart->addSeriesSettings(bar);
    EXPECT_EQ(h.chart->seriesSettings<GrafonBarSeriesSettings>(), bar);
    EXPECT_EQ(h.chart->seriesSettings<GrafonColumnSeriesSettings>()->cylindersResolution, 4u);
    EXPECT_EQ(std::string(bar->className()), "GrafonBarSeriesSettings");
    // A bar settings object also answers a query for the column class, because it derives from it.
    // The registry therefore has to file entries by exact class: a lookup that took the first
    // object castable to the column class could hand out the bar settings instead.
    EXPECT_EQ(NQueryClass<GrafonColumnSeriesSettings>(bar.get()), bar.get());

    // Adding a second object of a class already present replaces that entry, and the bar entry
    // beside it must stay as it was.
    NSmartPtr<GrafonColumnSeriesSettings> replacement = GrafonColumnSeriesSettings::columnSeriesSettings();
    h.chart->addSeriesSettings(replacement);
    EXPECT_EQ(h.chart->seriesSettings<GrafonColumnSeriesSettings>(), replacement);
    EXPECT_EQ(h.chart->seriesSettings<GrafonBarSeriesSettings>(), bar);
}

TEST(SeriesSettings, SettingTheHeldObjectAgainKeepsItAlive)
{
    NSmartPtr<GrafonPieSeriesSettings> pie = GrafonPieSeriesSettings::pieSeriesSettings();
    pie->setCenterCaption(NNew<GrafonTooltip>());
    // The count is compared with a later reading taken the same way, so any hold the getter itself
    // adds is in both numbers.
    const auto countBefore = pie->centerCaption()->retainCount();
    // The temporary that created the tooltip is gone by now. A setter that released its old value
    // before retaining the new one could destroy the tooltip here and then store a dangling
    // pointer.
    pie->setCenterCaption(pie->centerCaption());
    ASSERT_NE(pie->centerCaption(), nullptr);
    EXPECT_EQ(pie->centerCaption()->retainCount(), countBefore);

    NSmartPtr<GrafonTouchAreaSeriesSettings> touch = GrafonTouchAreaSeriesSettings::touchAreaSeriesSettings();
    touch->setBackground(drawertest::solidBrush(1, 2, 3));
    touch->setBackground(touch->background());
    ASSERT_NE(touch->background(), nullptr);
    // The brush came from a temporary, so one reference, the settings' own, is left. A count of 2
    // would mean that setting it again leaked a reference.
    EXPECT_EQ(touch->background()->retainCount(), 1);
    touch->setBackground(nullptr);
    EXPECT_EQ(touch->background(), nullptr);
}
