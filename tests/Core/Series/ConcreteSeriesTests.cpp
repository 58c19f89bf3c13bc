// The concrete series: which drawer each takes and when drawers are
// shared, where the drawers hang, the answers the chart and the data
// processor ask of a series, and the legend images of the series that draw
// none or their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonAreaSeries.h"
#include "GrafonBubbleSeries.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonColumnSeries.h"
#include "GrafonHierarchySeries.h"
#include "GrafonLineDrawer.h"
#include "GrafonLineSeries.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPieDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonPoint.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonStepDrawer.h"
#include "GrafonSurfaceSeries.h"
#include "NBitmap.h"
#include "NMutableArray.h"
#include "TestSupport.h"

namespace concreteseriestests {

// Tables hold makers instead of series so that each chart gets newly made objects; one entry can
// then be run many times without a series being shared between charts.
typedef std::function<NSmartPtr<GrafonSeries>()> SeriesMaker;

// The colour is the same for all callers, so two series made here differ in opacity alone. That is
// what the opaque and translucent rows rely on.
NSmartPtr<GrafonSeries> withBrush(NSmartPtr<GrafonSolidSeries> series, double opacity)
{
    NSmartPtr<NWSolidColorBrush> brush = drawertest::solidBrush(0, 0, 255);
    brush->setOpacity(opacity);
    series->setBrush(brush);
    return series;
}

// Calling this creates no series yet: it returns the maker, and drawerClasses or a test runs it
// when the chart is ready. The cast to the base type lets makers of different classes share one
// list.
SeriesMaker line()
{
    return [] { return NSmartPtr<GrafonSeries>(GrafonLineSeries::lineSeries()); };
}
SeriesMaker step()
{
    return [] { return NSmartPtr<GrafonSeries>(GrafonStepSeries::stepSeries()); };
}
SeriesMaker pie()
{
    return [] { return NSmartPtr<GrafonSeries>(GrafonPieSeries::pieSeries()); };
}
SeriesMaker column(double opacity)
{
    // The opacity is captured by value because the maker outlives this call.
    return [opacity] { return withBrush(GrafonColumnSeries::columnSeries(), opacity); };
}
SeriesMaker surface(double opacity)
{
    return [opacity] { return withBrush(GrafonSurfaceSeries::surfaceSeries(), opacity); };
}

// The classes of the chart's drawers, in order, after one data update of
// series made in that order.
std::vector<std::string> drawerClasses(const std::vector<SeriesMaker>& makers, bool in3D)
{
    // A new harness per call keeps drawers of an earlier list from being reused. All series are
    // added before the single updateData, so the result shows how they share drawers within one
    // pass.
    drawertest::DrawerHarness h;
    h.chart->setDrawIn3D(in3D);
    for (const SeriesMaker& make : makers) {
        NSmartPtr<GrafonSeries> series = make();
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 2, 0)));
        h.chart->addSeries(series);
    }
    h.chart->updateData();
    std::vector<std::string> classes;
    for (uint64_t i = 0; i < h.chart->drawers()->count(); ++i)
        classes.push_back(h.chart->drawers()->objectAtIndexNR(i)->className());
    return classes;
}

N_DECLARE_CLASSNAME(ImageSource);

// A data source that supplies one point and legend images of its own.
class ImageSource : public GrafonSeriesDataSource {
public:
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override
    {
        return NArray::arrayWithObject(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 1, 0)));
    }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return testsupport::str("s"); }
    // The normal and the disabled image are the same bitmap, so a test can recognise either by
    // comparing pointers.
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return image; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return image; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override { return nullptr; }

    // Created without a size; a test that uses it calls setSize first.
    NSmartPtr<NBitmap> image = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
};

// Blue, green, red, alpha of a pixel of a BGRA bitmap.
std::vector<int> pixelAt(NBitmap* image, int64_t x, int64_t y)
{
    // The row pointer is used between lock and unlock only, and the four bytes are copied out
    // before the unlock, so the result stays valid afterwards.
    image->lock();
    const auto* pixel = static_cast<const uint8_t*>(image->row(y)) + x * image->bytesPerPixel();
    std::vector<int> bgra(pixel, pixel + 4);
    image->unlock();
    return bgra;
}

NSmartPtr<GrafonMarker> markerOfColor(uint8_t r, uint8_t g, uint8_t b)
{
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setBrush(drawertest::solidBrush(r, g, b));
    return marker;
}

} // namespace concreteseriestests

using concreteseriestests::drawerClasses;

// Compares the list of drawer classes, whose length tells whether drawers were shared: three lines
// giving one entry share a drawer, three entries mean one each.
TEST(ConcreteSeries, SeriesShareDrawersByTheirClassesRule)
{
    using namespace concreteseriestests;
    const std::string lineDrawer = "GrafonLineDrawer";
    const std::string stepDrawer = "GrafonStepDrawer";
    const std::string columnDrawer = "GrafonColumnCylinderDrawerLite";
    const std::string surfaceDrawer = "GrafonSurfaceDrawerLite";
    // The rules differ by class. A line looks at the last drawer and accepts a step drawer, but a
    // step does not accept a line drawer. A pie finds the pie drawer even behind a line drawer. In
    // 3D, columns also need matching opacity. The third surface is translucent like the second,
    // yet it is compared with the first, opaque drawer, fails to match and gets its own.
    const struct {
        const char* name;
        std::vector<SeriesMaker> series;
        bool in3D;
        std::vector<std::string> drawers;
    } cases[] = {
        {"line, line, line: one drawer", {line(), line(), line()}, false, {lineDrawer}},
        {"line, column, line: the second line finds the column drawer last",
         {line(), column(1), line()},
         false,
         {lineDrawer, columnDrawer, lineDrawer}},
        {"a line after a step joins the step drawer", {step(), line()}, false, {stepDrawer}},
        {"a step after a line gets its own", {line(), step()}, false, {lineDrawer, stepDrawer}},
        {"pie, other, pie: one pie drawer", {pie(), line(), pie()}, false, {"GrafonPieDrawer", lineDrawer}},
        {"3D columns opaque, translucent, opaque: three drawers",
         {column(1), column(0.5), column(1)},
         true,
         {columnDrawer, columnDrawer, columnDrawer}},
        {"2D columns opaque, translucent, opaque: one drawer",
         {column(1), column(0.5), column(1)},
         false,
         {columnDrawer}},
        {"3D surfaces opaque, translucent, translucent: only the first surface drawer is looked at",
         {surface(1), surface(0.5), surface(0.5)},
         true,
         {surfaceDrawer, surfaceDrawer, surfaceDrawer}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawerClasses(c.series, c.in3D), c.drawers) << c.name;
}

// A chart emptied and filled again, as an application switching chart types
// does: whatever series class came before, the new series get the drawers
// they get on a fresh chart (a line after a step was drawn by the emptied
// step drawer, in steps).
TEST(ConcreteSeries, AfterRemoveAllSeriesEveryClassGetsTheDrawersOfAFreshChart)
{
    using namespace concreteseriestests;
    // Every class is tried after every class, itself included, in 2D and in 3D: 16 by 16 by 2
    // makes 512 refilled charts.
    const struct {
        const char* name;
        SeriesMaker make;
    } classes[] = {
        {"line", line()},
        {"step", step()},
        {"column", column(1)},
        {"bar", [] { return NSmartPtr<GrafonSeries>(GrafonBarSeries::barSeries()); }},
        {"area", [] { return NSmartPtr<GrafonSeries>(GrafonAreaSeries::areaSeries()); }},
        {"radar", [] { return NSmartPtr<GrafonSeries>(GrafonRadarSeries::radarSeries()); }},
        {"ribbon", [] { return NSmartPtr<GrafonSeries>(GrafonRibbonSeries::ribbonSeries()); }},
        {"sequence", [] { return NSmartPtr<GrafonSeries>(GrafonSequenceSeries::sequenceSeries()); }},
        {"OHLC", [] { return NSmartPtr<GrafonSeries>(GrafonOHLCSeries::OHLCSeries()); }},
        {"candlestick", [] { return NSmartPtr<GrafonSeries>(GrafonCandlestickSeries::candlestickSeries()); }},
        {"band", [] { return NSmartPtr<GrafonSeries>(GrafonBandSeries::bandSeries()); }},
        {"surface", surface(1)},
        {"pie", pie()},
        {"bubble", [] { return NSmartPtr<GrafonSeries>(GrafonBubbleSeries::bubbleSeries()); }},
        {"tree", [] { return NSmartPtr<GrafonSeries>(GrafonTreeSeries::treeSeries()); }},
        {"tree map", [] { return NSmartPtr<GrafonSeries>(GrafonTreeMapSeries::treeMapSeries()); }},
    };
    for (bool in3D : {false, true}) {
        for (const auto& after : classes) {
            // The reference does not depend on what came before, so it is worked out once per
            // class. It uses two series, as fill does, so that sharing between the two is compared
            // as well.
            const std::vector<std::string> fresh = drawerClasses({after.make, after.make}, in3D);
            for (const auto& before : classes) {
                SCOPED_TRACE(std::string(before.name) + " then " + after.name + (in3D ? " in 3D" : " in 2D"));
                drawertest::DrawerHarness h;
                h.chart->setDrawIn3D(in3D);
                auto fill = [&](const SeriesMaker& make) {
                    for (int i = 0; i < 2; ++i) {
                        NSmartPtr<GrafonSeries> series = make();
                        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 2, 0)));
                        h.chart->addSeries(series);
                    }
                    // The update belongs inside fill: the first round must really create its
                    // drawers, or removeAllSeries would leave nothing behind that the second round
                    // could wrongly pick up.
                    h.chart->updateData();
                };
                fill(before.make);
                // No update runs between the removal and the refill, so the next updateData meets
                // the removed and the new series in one step.
                h.chart->removeAllSeries();
                fill(after.make);
                std::vector<std::string> drawers;
                for (uint64_t i = 0; i < h.chart->drawers()->count(); ++i)
                    drawers.push_back(h.chart->drawers()->objectAtIndexNR(i)->className());
                EXPECT_EQ(drawers, fresh);
            }
        }
    }
}

// Reaches the zoomer as the parent of the series' drawer and reads its two flags: the first is set
// for antialiased content, the second for radial content. Columns and bars depend on their corner
// radius, while the other rows have a radius of 0 and get their flags from the class.
TEST(ConcreteSeries, RoundedColumnsHangUnderAnAntialiasedZoomerAndRadialSeriesUnderTheirOwn)
{
    const struct {
        const char* name;
        float cornerRadius;
        std::function<NSmartPtr<GrafonSeries>()> make;
        bool antialiased;
        bool radial;
    } cases[] = {
        {"column, corner radius 2", 2, [] { return NSmartPtr<GrafonSeries>(GrafonColumnSeries::columnSeries()); }, true,
         false},
        {"column, corner radius 0", 0, [] { return NSmartPtr<GrafonSeries>(GrafonColumnSeries::columnSeries()); },
         false, false},
        {"bar, bar settings rounded", 2, [] { return NSmartPtr<GrafonSeries>(GrafonBarSeries::barSeries()); }, true,
         false},
        {"pie", 0, [] { return NSmartPtr<GrafonSeries>(GrafonPieSeries::pieSeries()); }, true, true},
        {"radar", 0, [] { return NSmartPtr<GrafonSeries>(GrafonRadarSeries::radarSeries()); }, true, true},
        {"sequence", 0, [] { return NSmartPtr<GrafonSeries>(GrafonSequenceSeries::sequenceSeries()); }, false, false},
        {"map", 0, [] { return NSmartPtr<GrafonSeries>(GrafonMapSeries::mapSeries()); }, true, false},
        {"sankey", 0, [] { return NSmartPtr<GrafonSeries>(GrafonSankeySeries::sankeySeries()); }, true, false},
        {"tree", 0, [] { return NSmartPtr<GrafonSeries>(GrafonTreeSeries::treeSeries()); }, false, false},
        {"tree map", 0, [] { return NSmartPtr<GrafonSeries>(GrafonTreeMapSeries::treeMapSeries()); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        // Both settings objects get the row's radius before the series is added, so it is already
        // in place when updateData chooses the drawer and its zoomer.
        h.chart->seriesSettings<GrafonColumnSeriesSettings>()->cornerRadius = c.cornerRadius;
        h.chart->seriesSettings<GrafonBarSeriesSettings>()->cornerRadius = c.cornerRadius;
        NSmartPtr<GrafonSeries> series = c.make();
        h.chart->addSeries(series);
        h.chart->updateData();
        h.frame();
        ASSERT_NE(series->drawer(), nullptr);
        // The query gives null for a parent of another class, so the assertion below also proves
        // that the drawer hangs directly under a zoomer.
        GrafonZoomer* zoomer = NQueryClass<GrafonZoomer>(series->drawer()->parent().get());
        ASSERT_NE(zoomer, nullptr);
        EXPECT_EQ(zoomer->firstGroupingFlag(), c.antialiased);
        EXPECT_EQ(zoomer->secondGroupingFlag(), c.radial);
        // One series must lead to exactly one zoomer; a second would mean that a zoomer with other
        // flags was made and left in the chart.
        EXPECT_EQ(h.chart->zoomers()->count(), 1u);
    }
}

// The rows spell out two rules. Smoothing is deferred when the chart stacks and the series is not
// forced absolute. Cells are needed in that same case, or when the X or Z axis has dates. With an
// additive chart, forced absolute and dates on X, the first answer is false and the second true.
TEST(ConcreteSeries, TheLineRuleDefersSmoothingAndComputesCellsOnStackingChartsOnly)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonLineSeries> series = GrafonLineSeries::lineSeries();
    h.chart->addSeries(series);
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    const struct {
        const char* name;
        GrafonValueAxesType axesType;
        bool forceAbsolute;
        bool xDates;
        bool zDates;
        bool deferred;
        bool cells;
    } cases[] = {
        {"absolute chart", 0, false, false, false, false, false},
        {"additive chart", 1, false, false, false, true, true},
        {"percent chart", 2, false, false, false, true, true},
        {"additive, forced absolute", 1, true, false, false, false, false},
        {"additive, forced absolute, dates on X", 1, true, true, false, false, true},
        {"absolute, dates on Z", 0, false, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets all four inputs, because the chart and the series are reused and a value
        // left from the row before would change the answers. No data update is needed: the series
        // answers from the current settings.
        system->setValueAxesType(c.axesType);
        series->forceAbsolute = c.forceAbsolute;
        system->xAxis()->m_hasDates = c.xDates;
        system->zAxis()->m_hasDates = c.zDates;
        EXPECT_EQ(series->requiresDeferredSmoothing(), c.deferred);
        EXPECT_EQ(series->shouldCalculateCells(), c.cells);
    }
    // The secondary axes count for a series hosted on them.
    system->setValueAxesType(0);
    system->xAxis()->m_hasDates = true;
    system->zAxis()->m_hasDates = false;
    // The dates are on the primary X axis, but the series now belongs to the secondary one, which
    // has none. Stacking is off too, so nothing is left that asks for cells.
    series->hostsOnSX = true;
    EXPECT_FALSE(series->shouldCalculateCells());

    // The remaining checks read the values a newly made series starts with, before it joins any
    // chart.
    EXPECT_FALSE(GrafonRadarSeries::radarSeries()->hostsOnCartesianSystem());
    EXPECT_TRUE(GrafonAreaSeries::areaSeries()->hostsOnCartesianSystem());
    EXPECT_FALSE(GrafonSurfaceSeries::surfaceSeries()->pointSelectionEnabled);
    EXPECT_TRUE(GrafonSurfaceSeries::surfaceSeries()->smoothsGrid);
    NSmartPtr<GrafonHeatmapSeries> heatmap = GrafonHeatmapSeries::heatmapSeries();
    EXPECT_FALSE(heatmap->pointSelectionEnabled);
    EXPECT_TRUE(heatmap->smoothsGrid);
    EXPECT_EQ(heatmap->smootherDimensions[2], 256u);
    EXPECT_EQ(GrafonBarSeries::barSeries()->smootherDimensions[0], 2u);
    EXPECT_EQ(GrafonColumnSeries::columnSeries()->smootherDimensions[0], 1u);
    EXPECT_TRUE(GrafonRadarSeries::radarSeries()->cyclicSmoothing);
}

// Map, tree, tree-map and sankey series are not hosted on the cartesian
// system: beside a line series of x 1, 2 and y 10, 20, their far-off
// values change neither the axes' ranges, nor the stacking sums, nor the
// cells.
TEST(ConcreteSeries, MapTreeTreeMapAndSankeyValuesStayOffTheCartesianAxes)
{
    const struct {
        const char* name;
        std::function<NSmartPtr<GrafonSeries>()> make;
    } cases[] = {
        {"map", [] { return NSmartPtr<GrafonSeries>(GrafonMapSeries::mapSeries()); }},
        {"tree", [] { return NSmartPtr<GrafonSeries>(GrafonTreeSeries::treeSeries()); }},
        {"tree map", [] { return NSmartPtr<GrafonSeries>(GrafonTreeMapSeries::treeMapSeries()); }},
        {"sankey", [] { return NSmartPtr<GrafonSeries>(GrafonSankeySeries::sankeySeries()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonSeries> other = c.make();
        // This instance never joins a chart, so these four answers come from the class alone. The
        // second instance, made further down, is the one that is measured.
        EXPECT_FALSE(other->hostsOnCartesianSystem());
        EXPECT_FALSE(other->shouldCalculateCells());
        EXPECT_TRUE(other->isVerticalDimension());
        EXPECT_FALSE(other->requiresDeferredSmoothing());

        // Type 0 is the absolute chart and type 1 the additive one; stacking takes a different
        // path through the processor, so both are measured.
        for (GrafonValueAxesType type : {0, 1}) {
            SCOPED_TRACE(type);
            drawertest::DrawerHarness h;
            h.chart->cartesianSystem()->setValueAxesType(type);
            NSmartPtr<GrafonLineSeries> line = GrafonLineSeries::lineSeries();
            line->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 10, 0)));
            line->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(2, 20, 0)));
            h.chart->addSeries(line);
            NSmartPtr<GrafonSeries> far = c.make();
            // The point lies far beyond the line's largest x of 2 and y of 20, so a single leak
            // into the cartesian ranges would show as 500 or 1000.
            far->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(500, 1000, 0)));
            h.chart->addSeries(far);
            h.chart->updateData();
            GrafonDataProcessor* processor = h.chart->dataProcessor();
            // Axis index 0 answers for X and 2 for Y. A maximum can be null, so the pointers are
            // checked before they are read.
            ASSERT_TRUE(processor->maxForValueAxis(0) && processor->maxForValueAxis(2));
            EXPECT_EQ(processor->maxForValueAxis(0)->doubleValue(), 2);
            EXPECT_EQ(processor->maxForValueAxis(2)->doubleValue(), 20);
            if (type == 1) {
                // Stacking: the line series makes cells.
                EXPECT_EQ(processor->cellMaxForValueAxis(0), 2);
                ASSERT_TRUE(processor->separatedSumMaxForValueAxis(2));
                // The line is alone in the stack, so its largest sum equals its largest value, 20.
                // The far point would stand in a stack of its own at x 500 and raise this to 1000.
                EXPECT_EQ(processor->separatedSumMaxForValueAxis(2)->doubleValue(), 20) << "stacking sums";
            }
            // The far values are the polar kinds' own, without cells.
            ASSERT_TRUE(processor->maxForValueAxis(7));
            // Shows that the far point was measured at all, under index 7. Without this, the
            // checks above would also pass if the series had been ignored.
            EXPECT_EQ(processor->maxForValueAxis(7)->doubleValue(), 1000);
            EXPECT_EQ(processor->cellMaxForValueAxis(7), 0);
        }
    }
}

// A sequence series runs along X: its open and close values measure the
// X axis, and its rows (the y values) alone the Y axis, where a vertical
// series' open and close would go.
TEST(ConcreteSeries, ASequenceSeriesMeasuresItsOpenAndCloseAlongX)
{
    NSmartPtr<GrafonSequenceSeries> sequence = GrafonSequenceSeries::sequenceSeries();
    EXPECT_FALSE(sequence->isVerticalDimension());
    drawertest::DrawerHarness h;
    // The arguments are the row, then the open and close values. The three spans 1 to 3, 20 to 60
    // and 50 to 80 give X a range of 1 to 80, taken from the first open and the last close.
    sequence->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(0, 1, 3)));
    sequence->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(1, 20, 60)));
    sequence->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(2, 50, 80)));
    h.chart->addSeries(sequence);
    h.chart->updateData();
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    ASSERT_TRUE(processor->minForValueAxis(0) && processor->maxForValueAxis(0));
    ASSERT_TRUE(processor->minForValueAxis(2) && processor->maxForValueAxis(2));
    EXPECT_EQ(processor->minForValueAxis(0)->doubleValue(), 1);
    EXPECT_EQ(processor->maxForValueAxis(0)->doubleValue(), 80);
    // Rows run from 0 to 2, so Y has to stay within those bounds. Had open and close been measured
    // along Y, its maximum would be 80.
    EXPECT_LE(processor->maxForValueAxis(2)->doubleValue(), 2) << "only the rows";
    EXPECT_GE(processor->minForValueAxis(2)->doubleValue(), 0);
}

// The source offers an image to every series. The line row is the control: it shows that the image
// does arrive through updateData, so a null in the other rows means that the series itself shows
// none.
TEST(ConcreteSeries, OHLCKindsShowNoLegendImageEvenWhenTheirSourceGivesOne)
{
    drawertest::DrawerHarness h;
    concreteseriestests::ImageSource source;
    // The bitmap has no size until now, so it is given one before any series fetches it.
    source.image->setSize(NIntSize{4, 4});
    const struct {
        const char* name;
        NSmartPtr<GrafonSeries> series;
        bool shown;
    } cases[] = {
        {"OHLC", GrafonOHLCSeries::OHLCSeries(), false},
        {"candlestick", GrafonCandlestickSeries::candlestickSeries(), false},
        {"band", GrafonBandSeries::bandSeries(), false},
        {"surface", GrafonSurfaceSeries::surfaceSeries(), false},
        {"line: the source's image", GrafonLineSeries::lineSeries(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.chart->addSeries(c.series);
        c.series->setDataSource(&source);
        c.series->updateData();
        EXPECT_EQ(c.series->image(0) == source.image, c.shown);
        EXPECT_EQ(c.series->disabledImage(0) == source.image, c.shown);
        if (!c.shown) {
            // Differing from the source's image is not enough; the series must not put an image of
            // its own in its place either.
            EXPECT_EQ(c.series->image(0), nullptr);
        }
        // The source is a local object destroyed before the harness, whose chart still holds the
        // series, so each series is detached from it first.
        c.series->setDataSource(nullptr);
    }
}

TEST(ConcreteSeries, ABubbleLegendCircleTakesItsColourFromTheFirstPointsStatesAtTheIndex)
{
    using concreteseriestests::markerOfColor;
    using concreteseriestests::pixelAt;
    drawertest::DrawerHarness h;
    // At scale 1 a bitmap pixel is one point, which puts (10, 10) inside the legend circle and (0,
    // 0) outside it.
    h.manager->setContentScale(1);

    // One state: the same colour at any index.
    NSmartPtr<GrafonBubbleSeries> single = GrafonBubbleSeries::bubbleSeries();
    h.chart->addSeries(single);
    NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(1, 1, 0);
    state->setMarker(markerOfColor(255, 0, 0));
    single->addPoint(GrafonPoint::pointWithState(state));
    // With one state there is nothing to mix, and an index past the end, such as 3.7, must still
    // give that state's colour.
    for (float index : {0.0f, 0.5f, 3.7f}) {
        NSmartPtr<NBitmap> image = single->image(index);
        ASSERT_NE(image, nullptr) << index;
        EXPECT_EQ(pixelAt(image, 10, 10), (std::vector<int>{0, 0, 255, 255})) << index;
        EXPECT_EQ(pixelAt(image, 0, 0)[3], 0) << "outside the circle, at " << index;
    }
    NSmartPtr<NBitmap> disabled = single->disabledImage(0);
    // The disabled image is drawn at 0.3 opacity: 0.3 * 255 is 76.5, so alpha values from 75 to 78
    // pass.
    EXPECT_NEAR(pixelAt(disabled, 10, 10)[3], 0.3 * 255, 1.5);

    // Two states: halfway between them the premultiplied colours mix.
    NSmartPtr<GrafonBubbleSeries> two = GrafonBubbleSeries::bubbleSeries();
    h.chart->addSeries(two);
    // Both states have the same position, leaving the marker colour as the one thing that changes
    // between them.
    NSmartPtr<GrafonPointState> red = GrafonPointState::pointState(1, 1, 0);
    red->setMarker(markerOfColor(255, 0, 0));
    NSmartPtr<GrafonPointState> blue = GrafonPointState::pointState(1, 1, 0);
    blue->setMarker(markerOfColor(0, 0, 255));
    two->addPoint(GrafonPoint::pointWithStates(drawertest::objectArray({red, blue})));
    std::vector<int> half = pixelAt(two->image(0.5f), 10, 10);
    // Index 0.5 takes half of each state: 255 / 2 is 127.5 for blue and for red, and the tolerance
    // accepts rounding either way. Both colours are opaque, so alpha stays at 255.
    EXPECT_NEAR(half[0], 127, 1.5);
    EXPECT_EQ(half[1], 0);
    EXPECT_NEAR(half[2], 127, 1.5);
    EXPECT_EQ(half[3], 255);

    // No marker anywhere: nothing is drawn.
    NSmartPtr<GrafonBubbleSeries> bare = GrafonBubbleSeries::bubbleSeries();
    h.chart->addSeries(bare);
    bare->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 1, 0)));
    // An image is still returned, but its centre is fully transparent.
    EXPECT_EQ(pixelAt(bare->image(0), 10, 10)[3], 0);
    // The series' marker stands in for a state without one.
    bare->setMarker(markerOfColor(0, 255, 0));
    // The point's state still has no marker. The colour also shows that the image follows a marker
    // set after an earlier image was asked for.
    EXPECT_EQ(pixelAt(bare->image(0), 10, 10), (std::vector<int>{0, 255, 0, 255}));
}
