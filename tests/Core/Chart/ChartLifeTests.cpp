// The chart object's own state: defaults, its four properties through the
// render manager's transactions, the time-axis delegate, moving to a
// fractional time index, the version text; the object base's visibility
// and dictionary; the time and size axes.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonBubbleSeries.h"
#include "GrafonColumnSeries.h"
#include "GrafonMarker.h"
#include "GrafonPolarSystem.h"
#include "GrafonSizeAxis.h"
#include "GrafonTimeAxis.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace chartlifetests {

N_DECLARE_CLASSNAME(SwitchLog);
N_DECLARE_CLASSNAME(BlendDrawer);

// A chart that records the indices its series are switched to.
class SwitchLog : public NInherits<SwitchLog, Grafon, SwitchLog_className> {
public:
    // Creation and init are separate steps: the chart is bound to the render manager only by init,
    // so tests should get it from here and not from NNew alone.
    static NSmartPtr<SwitchLog> chart(NGLRenderManager* manager)
    {
        NSmartPtr<SwitchLog> chart = NNew<SwitchLog>();
        chart->init(manager);
        return chart;
    }
    // Notes the index and then lets the base do the real switch, so the drawers and transitions
    // behave as in an ordinary chart.
    void updateSeriesAccordingToTimeIndex(int64_t index, bool animated) override
    {
        switches.push_back(index);
        Grafon::updateSeriesAccordingToTimeIndex(index, animated);
    }
    // Indices in call order, repeats included; the tests clear it before each step they check.
    std::vector<int64_t> switches;
};

// A drawer that only holds its transition; it may pose as a bubble drawer.
class BlendDrawer : public NInherits<BlendDrawer, GrafonDrawer, BlendDrawer_className> {
public:
    // The flag changes nothing but the reported class name, so two otherwise equal drawers show
    // whether the chart treats bubble drawers differently.
    const char* className() const override { return bubble ? "GrafonBubbleDrawer" : BlendDrawer_className; }
    bool bubble = false;
};

N_DEFINE_CLASSNAME(SwitchLog);
N_DEFINE_CLASSNAME(BlendDrawer);

// One named bubble series of one point, red at time index 0 and blue at 1.
class BubbleSource : public GrafonSeriesDataSource {
public:
    // Makes new points on each call. Both states have the same position and differ only in their
    // marker, so a change of colour can come from nothing but the time index.
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override
    {
        NSmartPtr<GrafonPointState> red = GrafonPointState::pointState(1, 1, 0);
        red->setMarker(marker(255, 0, 0));
        NSmartPtr<GrafonPointState> blue = GrafonPointState::pointState(1, 1, 0);
        blue->setMarker(marker(0, 0, 255));
        return NArray::arrayWithObject(GrafonPoint::pointWithStates(drawertest::objectArray({red, blue})));
    }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return testsupport::str("bubbles"); }
    // With no images supplied, the colour in the legend has to come from the point's marker.
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override { return nullptr; }

private:
    // Builds a marker whose solid brush is the only thing set; the rest keeps its defaults.
    static NSmartPtr<GrafonMarker> marker(uint8_t r, uint8_t g, uint8_t b)
    {
        NSmartPtr<GrafonMarker> made = GrafonMarker::marker();
        made->setBrush(drawertest::solidBrush(r, g, b));
        return made;
    }
};

} // namespace chartlifetests

using chartlifetests::BlendDrawer;
using chartlifetests::SwitchLog;

// Pins the values a chart has before anything is set. Other tests lean on them, for example hover
// being off and auto scroll lasting 0.25.
TEST(ChartLife, ANewChartHasTheDocumentedDefaults)
{
    drawertest::DrawerHarness h;
    Grafon* chart = h.chart;
    EXPECT_FALSE(chart->drawIn3D());
    EXPECT_FALSE(chart->useParallelProjection());
    EXPECT_FALSE(chart->shouldAntialias());
    EXPECT_TRUE(chart->pointSelectionEnabled());
    EXPECT_FALSE(chart->hoverEnabled());
    EXPECT_FALSE(chart->streamingMode());
    EXPECT_EQ(chart->pointsHistoryLength(), 1000);
    EXPECT_EQ(chart->shadingModel(), 1);
    EXPECT_EQ(chart->colorTheme(), 1);
    EXPECT_FALSE(chart->shouldAutoScroll());
    EXPECT_FLOAT_EQ(chart->autoScrollDuration(), 0.25f);
    EXPECT_FLOAT_EQ(chart->initialXAngle(), -0.87265f);
    EXPECT_FLOAT_EQ(chart->initialYAngle(), 3.92692f);
    EXPECT_EQ(chart->initialPolarAngle(), 0);
    EXPECT_EQ(chart->timestampCount(), 0);
    EXPECT_EQ(chart->timeIndex(), 0);
    ASSERT_TRUE(chart->timeAxis());
    // The chart is reached through several base classes, whose addresses within the object may
    // differ, so the expected pointer is cast to the delegate type before comparing.
    EXPECT_EQ(chart->timeAxis()->timeAxisDrivenDelegate(), static_cast<MWTimeAxisDrivenDelegate*>(chart));
    ASSERT_TRUE(chart->sizeAxis());
    EXPECT_EQ(chart->sizeAxis()->chart(), chart);
    EXPECT_EQ(chart->sizeAxis()->renderManager(), h.manager.get());
    // queryClass yields a bare void pointer, which the compiler can't adjust. The expected address
    // must therefore be that of the exact base asked for, or the comparison could fail on a
    // correct chart.
    void* settings = static_cast<MWChartSettingsDelegate*>(chart);
    EXPECT_EQ(chart->queryClass(MWChartSettingsDelegate_className), settings);
    EXPECT_EQ(chart->queryClass(MWTimeAxisDrivenDelegate_className),
              static_cast<void*>(static_cast<MWTimeAxisDrivenDelegate*>(chart)));
    EXPECT_EQ(chart->queryClass(NGLObject_className), static_cast<void*>(static_cast<NGLObject*>(chart)));
}

TEST(ChartLife, TheChartBuildsItsTreesAndWidgetsInDrawingOrder)
{
    drawertest::DrawerHarness h;
    Grafon* chart = h.chart;
    NSmartPtr<NArray> renderers = h.manager->renderersHolder()->renderers();
    // The count must hold before the fixed positions below are read; the order of the list is the
    // order of drawing.
    ASSERT_EQ(renderers->count(), 5u) << "the four trees and the legend's scrolling tree";
    EXPECT_EQ(renderers->objectAtIndexNR(0), static_cast<NObject*>(chart->viewport()));
    EXPECT_EQ(renderers->objectAtIndexNR(1), static_cast<NObject*>(chart->flatTree()));
    EXPECT_EQ(renderers->objectAtIndexNR(2), static_cast<NObject*>(chart->pickingTree()));
    EXPECT_EQ(renderers->objectAtIndexNR(3), static_cast<NObject*>(chart->overlayTree()));

    GrafonRotateRenderTree* viewport = chart->viewport();
    NSmartPtr<NColor> clear = viewport->backgroundColor();
    ASSERT_TRUE(clear);
    // All 32 bits set means each channel is 255: opaque white.
    EXPECT_EQ(clear->rgba32().word(), NColorRGBA32::withWord(0xffffffffu).word());
    EXPECT_EQ(viewport->clearMask(), 3);
    EXPECT_TRUE(viewport->useZBufferNonatomic());
    EXPECT_FALSE(viewport->frustumCulling());
    EXPECT_FLOAT_EQ(viewport->minZoom(), 0.5f);
    EXPECT_FLOAT_EQ(viewport->maxZoom(), 2.0f);
    // The same two angles as the chart's initial ones, so the viewport starts out turned the way
    // the chart's settings say.
    EXPECT_FLOAT_EQ(viewport->angleX(), -0.87265f);
    EXPECT_FLOAT_EQ(viewport->angleY(), 3.92692f);
    // These trees are drawn after the viewport into the same picture. They must clear nothing, or
    // they would wipe out what was drawn before them.
    for (NGLRenderTree* tree : {chart->flatTree(), chart->pickingTree(), chart->overlayTree()}) {
        EXPECT_EQ(tree->clearMask(), 0);
        EXPECT_FALSE(tree->useZBufferNonatomic());
    }
    EXPECT_TRUE(chart->pickingTree()->useColorPicking());
    EXPECT_FALSE(chart->flatTree()->orthoFromFrame());

    // One conversion to the delegate type, shared by the comparisons below.
    MWChartSettingsDelegate* settings = chart;
    EXPECT_EQ(chart->legend()->chartSettingsDelegate(), settings);
    EXPECT_EQ(chart->caption()->chartSettingsDelegate(), settings);
    EXPECT_EQ(chart->timeAxis()->chartSettingsDelegate(), settings);
    EXPECT_EQ(chart->tooltipHolder()->chartSettingsDelegate(), settings);
    EXPECT_EQ(settings->chartSettingsRenderManager().get(), h.manager.get());
    EXPECT_FALSE(settings->chartSettingsUsingRightToLeft());
    EXPECT_FALSE(settings->chartSettingsNoDataText());
}

TEST(ChartLife, PropertiesGoThroughTransactions)
{
    drawertest::DrawerHarness h;
    Grafon* chart = h.chart;
    // Writing an unknown key is accepted and touches none of the four properties, as the checks
    // below show, whereas reading one aborts (see the death test).
    EXPECT_TRUE(chart->setValueForProp(NNumber::numberWithFloat(9), 5));
    EXPECT_EQ(chart->timeIndex(), 0);
    EXPECT_EQ(chart->timestampCount(), 0);
    EXPECT_FALSE(chart->shouldAutoScroll());
    EXPECT_FLOAT_EQ(chart->autoScrollDuration(), 0.25f);
    for (int key = 1; key <= 4; ++key)
        EXPECT_TRUE(chart->setValueForProp(nullptr, key)) << key;
    // Null sets the duration to 0 and does not restore the default of 0.25.
    EXPECT_EQ(NQueryClass<NNumber>(chart->getValueForProp(4))->floatValue(), 0) << "a null duration is 0";

    // Commits a nonzero index first, so that the 0 read after the null can't be mistaken for the
    // starting value.
    h.chart->setTimeIndex(3.5f);
    h.frame();
    h.manager->addToTransaction(chart, nullptr, GrafonTimeIndexPropKey);
    h.frame();
    EXPECT_EQ(chart->timeIndex(), 0) << "property 1 posted as null";

    // A value posted inside another thread's transaction is what that
    // thread reads back before the commit.
    float seen = -1;
    // The writer reads the index back between begin and end of its own transaction. The variable
    // starts at -1, a value the chart is never given here, so a thread that stored nothing would
    // be noticed.
    std::thread writer([&] {
        h.manager->beginTransaction();
        chart->setTimeIndex(6.25f);
        seen = chart->timeIndex();
        h.manager->endTransaction();
    });
    // The join orders the thread's write to the plain float before the read below, so no lock is
    // needed.
    writer.join();
    EXPECT_EQ(seen, 6.25f);
    // The main thread checks the new index only after this frame has committed the writer's
    // transaction.
    h.frame();
    EXPECT_EQ(chart->timeIndex(), 6.25f);
}

// The suite has a name ending in DeathTest because Google Test runs such suites before the others,
// ahead of tests that start threads.
TEST(ChartLifeDeathTest, AnUnknownPropertyIsABrokenInvariant)
{
    drawertest::DrawerHarness h;
    // The statement runs in a child process, so the abort doesn't end the test run; the text is
    // matched as a pattern against its error output.
    EXPECT_DEATH(h.chart->getValueForProp(5), "Grafon fatal error: prop requested that is not in getValueForProp.");
}

TEST(ChartLife, TheTimeAxisReadsTheIndexAsStartEndAndFraction)
{
    // What the time axis should read for an index: the whole steps on either side and the position
    // between them.
    struct Case {
        float index;
        int start, end;
        double fraction;
    };
    drawertest::DrawerHarness h;
    // For 2.25 the neighbours are 2 and 3 with fraction 0.25, while a whole 4 has itself on both
    // sides. At -0.5 both neighbours are held at 0 and the fraction stays negative, so start plus
    // fraction still gives the index.
    for (const Case& c : {Case{2.25f, 2, 3, 0.25}, Case{-0.5f, 0, 0, -0.5}, Case{4, 4, 4, 0}}) {
        SCOPED_TRACE(c.index);
        h.chart->setTimeIndex(c.index);
        EXPECT_EQ(h.chart->timeAxisDrivenStartIndex(), c.start);
        EXPECT_EQ(h.chart->timeAxisDrivenEndIndex(), c.end);
        EXPECT_DOUBLE_EQ(h.chart->timeAxisDrivenFraction(), c.fraction);
        EXPECT_DOUBLE_EQ(h.chart->timeAxisDrivenIndex(), c.index);
    }
    h.chart->setTimeIndex(2.75f);
    // Only the part after the whole step is replaced: 2.75 has start 2, so the index becomes 2 +
    // 0.5 = 2.5.
    h.chart->timeAxisDrivenSetFraction(0.5);
    EXPECT_EQ(h.chart->timeIndex(), 2.5f);
    // Setting the end moves the index onto that step and drops the fraction: 2.5 becomes 7, not
    // 6.5.
    h.chart->timeAxisDrivenSetEndIndex(7);
    EXPECT_EQ(h.chart->timeIndex(), 7);

    std::vector<double> reported;
    // The vector's address serves as the key of the connection, and the same address has to be
    // given to disconnect.
    h.chart->timeIndexChangedCallback.connect(&reported, [&](double index) { reported.push_back(index); });
    h.chart->timeAxisDrivenSetIndex(3, true);
    h.chart->timeAxisDrivenSetDoubleIndex(3.5, 9);
    EXPECT_EQ(reported, (std::vector<double>{3, 3.5}));
    // The vector is destroyed before the chart, so the callback that refers to it is taken off
    // first.
    h.chart->timeIndexChangedCallback.disconnect(&reported);
}

// Drives the time index the way playback does and checks that series are switched only when the
// pair of neighbours changes, while the blend between them is updated at each step.
TEST(ChartLife, AFractionalTimeIndexBuildsBothNeighboursOnceAndBlendsThem)
{
    drawertest::DrawerHarness h;
    NSmartPtr<SwitchLog> chart = SwitchLog::chart(h.manager);
    NSmartPtr<BlendDrawer> blend = chart->getDrawerOfType<BlendDrawer>(false, false, false, 0);
    NSmartPtr<BlendDrawer> bubble = h.manager->createDefaultGLObject<BlendDrawer>();
    bubble->bubble = true;
    // A value that none of the steps produces, so any write to this drawer's transition would
    // show.
    bubble->setTransition(0.125f);
    chart->drawers()->addObject(bubble);

    // switches lists the indices expected in this step alone, in order; transition is the blend
    // expected after it.
    struct Step {
        double index;
        std::vector<int64_t> switches;
        float transition;
    };
    // A whole index switches once and sets the blend to 1. 2.4 builds 2 and 3 and blends at 0.4;
    // 2.6 lies between the same two, so only the blend moves. After the single switch at 3.0,
    // going to 3.2 needs the pair again and switches to 3 as well as 4.
    const Step steps[] = {
        {2.0, {2}, 1}, {2.4, {2, 3}, 0.4f}, {2.6, {}, 0.6f}, {3.0, {3}, 1}, {3.2, {3, 4}, 0.2f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index);
        chart->switches.clear();
        chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(step.index, 9);
        EXPECT_EQ(chart->switches, step.switches);
        // Fractions such as 2.4 - 2 are not exact in binary, hence the tolerance.
        EXPECT_NEAR(blend->transition(), step.transition, 1e-5);
        EXPECT_EQ(bubble->transition(), 0.125f) << "bubble drawers do not blend";
        EXPECT_FLOAT_EQ(chart->timeIndex(), float(step.index));
    }

    // Two tick jumps: the next two updates only post the index.
    chart->timeAxisDrivenGoToNextTick();
    chart->timeAxisDrivenGoToFirstTick();
    // Each jump uses up one update: 5.5 and 6.5 change the index but switch no series, and the
    // blend stays at the 0.2 left by the step to 3.2.
    for (double index : {5.5, 6.5}) {
        chart->switches.clear();
        chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(index, 9);
        EXPECT_TRUE(chart->switches.empty()) << index;
        EXPECT_NEAR(blend->transition(), 0.2f, 1e-5) << index;
        EXPECT_FLOAT_EQ(chart->timeIndex(), float(index));
    }
    // Both jumps are used up, so this update builds its two neighbours again.
    chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(7.5, 9);
    EXPECT_EQ(chart->switches, (std::vector<int64_t>{7, 8}));
}

TEST(ChartLife, ANegativeFractionalIndexSwitchesTheSeriesNoLowerThanZero)
{
    drawertest::DrawerHarness h;
    NSmartPtr<SwitchLog> chart = SwitchLog::chart(h.manager);
    NSmartPtr<BlendDrawer> blend = chart->getDrawerOfType<BlendDrawer>(false, false, false, 0);
    // Starts from index 1, so that the switches to 0 below are real changes.
    chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(1, 9);
    chart->switches.clear();
    chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(-0.5, 9);
    // Both neighbours of -0.5 are held at 0, so index 0 is switched to twice, once for each side
    // of the blend.
    EXPECT_EQ(chart->switches, (std::vector<int64_t>{0, 0}));
    EXPECT_FLOAT_EQ(chart->timeIndex(), -0.5f) << "the property keeps the negative index";
    // The blend is positive here, although timeAxisDrivenFraction reads -0.5 for the same index.
    EXPECT_NEAR(blend->transition(), 0.5f, 1e-5);
    chart->switches.clear();
    chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(-1, 9);
    // A whole negative index needs one switch only, again held at 0.
    EXPECT_EQ(chart->switches, (std::vector<int64_t>{0}));
}

// Each switch of the time index rebuilds the drawers, which attach the
// callouts shown at the index: the holder is emptied first, so a callout
// is held once however often the index moves, nothing of the last index
// stays, and the bubbles' callouts (their drawer is not rebuilt) come back.
TEST(ChartLife, SwitchingTheTimeIndexHoldsEachCalloutOnce)
{
    drawertest::DrawerHarness h;
    h.chart->timeAxis()->setTimestamps(drawertest::objectArray({testsupport::str("a"), testsupport::str("b")}));
    // Makes a point with one state for each of the two timestamps; only y differs, so the column
    // goes from 3 to 5 and the bubble from 2 to 4.
    auto twoStates = [](double y0, double y1) {
        return GrafonPoint::pointWithStates(drawertest::objectArray(
            {GrafonPointState::pointState(1, y0, 0).get(), GrafonPointState::pointState(1, y1, 0).get()}));
    };
    NSmartPtr<GrafonColumnSeries> columns = GrafonColumnSeries::columnSeries();
    NSmartPtr<GrafonPoint> column = twoStates(3, 5);
    columns->addPoint(column);
    h.chart->addSeries(columns);
    NSmartPtr<GrafonBubbleSeries> bubbles = GrafonBubbleSeries::bubbleSeries();
    NSmartPtr<GrafonMarker> disc = GrafonMarker::marker();
    disc->setShape(1);
    bubbles->setMarker(disc);
    NSmartPtr<GrafonPoint> bubble = twoStates(2, 4);
    bubbles->addPoint(bubble);
    h.chart->addSeries(bubbles);
    NSmartPtr<GrafonTooltip> columnTooltip = h.manager->createDefaultGLObject<GrafonTooltip>();
    NSmartPtr<GrafonTooltip> bubbleTooltip = h.manager->createDefaultGLObject<GrafonTooltip>();
    column->setTooltip(columnTooltip);
    bubble->setTooltip(bubbleTooltip);
    // Builds the drawers after the callouts were set, which attaches them to the holder for the
    // first time.
    h.chart->updateData();
    h.frame();

    // Counts how often the object occurs in the holder rather than whether it occurs, so a callout
    // attached twice gives 2 and fails.
    auto held = [&](NObject* object) {
        uint64_t count = 0;
        NSmartPtr<NArray> list = h.chart->tooltipHolder()->subObjects();
        for (uint64_t i = 0; i < list->count(); ++i)
            count += list->objectAtIndexNR(i) == object;
        return count;
    };
    // The baseline of one each must hold first, or the checks after the switches would prove
    // nothing.
    ASSERT_EQ(held(columnTooltip), 1u);
    ASSERT_EQ(held(bubbleTooltip), 1u);
    // A callout of the last build that no point shows any more.
    NSmartPtr<GrafonTooltip> stale = h.manager->createDefaultGLObject<GrafonTooltip>();
    // Put into the holder by hand, with no point owning it, so the first switch has to sweep it
    // out.
    h.chart->tooltipHolder()->addSubObject(stale);

    // The last value, 0.5, is the hard one: it builds both index 0 and index 1 in a single update,
    // so the drawers attach their callouts twice, and each must still be held once.
    for (double index : {1.0, 0.0, 1.0, 0.5}) {
        SCOPED_TRACE(index);
        h.chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(index, 1);
        h.frame();
        EXPECT_EQ(held(columnTooltip), 1u);
        EXPECT_EQ(held(bubbleTooltip), 1u);
        EXPECT_EQ(held(stale), 0u);
    }
}

// The bubbles take their colours from the time index; the legend follows:
// at each switch of the index, when playback stops (at the rounded
// index) and when the series are rebuilt.
TEST(ChartLife, TheBubbleLegendShowsTheColoursOfTheTimeIndex)
{
    drawertest::DrawerHarness h;
    // At scale 1 the legend image has one pixel per unit, which keeps the fixed sample position
    // used below inside the circle.
    h.manager->setContentScale(1);
    h.chart->timeAxis()->setTimestamps(drawertest::objectArray({testsupport::str("a"), testsupport::str("b")}));
    chartlifetests::BubbleSource source;
    NSmartPtr<GrafonBubbleSeries> bubbles = GrafonBubbleSeries::bubbleSeries();
    bubbles->setDataSource(&source);
    h.chart->addSeries(bubbles);
    h.chart->updateData();
    h.frame();
    // Blue, green, red, alpha at the middle of the (only) entry's circle.
    auto legendColour = [&] {
        // Gives an empty vector when there is no image, which equals neither colour, so the test
        // fails with a message and does not read through a null pointer.
        NArray* images = h.chart->legend()->images();
        EXPECT_EQ(images->count(), 1u);
        NBitmap* image = images->count() ? NQueryClass<NBitmap>(images->objectAtIndexNR(0)) : nullptr;
        if (!image)
            return std::vector<int>{};
        // The pixel memory is read only between lock and unlock, and the four bytes are copied
        // into the vector before unlocking.
        image->lock();
        // The row pointer counts bytes, so the tenth column has to be scaled: at 4 bytes per pixel
        // it starts 40 bytes into the row.
        const auto* pixel = static_cast<const uint8_t*>(image->row(10)) + 10 * image->bytesPerPixel();
        std::vector<int> bgra(pixel, pixel + 4);
        image->unlock();
        return bgra;
    };
    // In the byte order of the image blue comes first, so red is 0, 0, 255, 255 and blue is 255,
    // 0, 0, 255.
    const std::vector<int> red{0, 0, 255, 255}, blue{255, 0, 0, 255};
    EXPECT_EQ(legendColour(), red);

    // No frame is run before the check: the legend must be up to date as soon as the call returns.
    h.chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(1, 1);
    EXPECT_EQ(legendColour(), blue) << "switched to index 1";
    h.chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(0, 1);
    EXPECT_EQ(legendColour(), red) << "back to index 0";

    // The index is rounded to the nearest step, so 0.6 shows step 1 in blue and 0.4 shows step 0
    // in red. The colours alternate, so a legend that was not refreshed would fail.
    const struct {
        float index;
        std::vector<int> colour;
    } stops[] = {{0.6f, blue}, {0.4f, red}, {1.0f, blue}};
    for (const auto& stop : stops) {
        h.chart->setTimeIndex(stop.index);
        h.chart->timeAxisDrivenPlaybackStopped();
        EXPECT_EQ(legendColour(), stop.colour) << "playback stopped at " << stop.index;
    }

    h.chart->setTimeIndex(1);
    // The index is 1 here; a rebuild that fell back to the first state would turn the legend red.
    h.chart->rebuildSeries();
    EXPECT_EQ(legendColour(), blue) << "a rebuild keeps the index's colours";
    // The source is a local that is destroyed before the chart, which still holds the series, so
    // the series must let go of it first.
    bubbles->setDataSource(nullptr);
}

TEST(ChartLife, TheVersionTextNamesTheReleaseAndTheBuildInstant)
{
    // Copied into a string at once, because the object returned by versionInfo may be gone at the
    // end of this statement, and its characters with it.
    std::string text = Grafon::versionInfo()->cStringUsingEncoding(NUTF8StringEncoding);
    EXPECT_EQ(text, "Vistrane v3.3; date of building: Thu, 24 Apr 2025 18:01:15 GMT");
    std::string prefix = "Vistrane v3.3; date of building: ";
    // Stops here on a different beginning, since substr below would throw for a text shorter than
    // the prefix.
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0);
    // A separate parser reads the rest of the text as a mail date and turns it into seconds since
    // 1970, which shows that the date is well formed and names the intended instant.
    std::string seconds =
        testsupport::runPython("import sys, email.utils\n"
                               "print(int(email.utils.parsedate_to_datetime(sys.stdin.read()).timestamp()))\n",
                               text.substr(prefix.size()));
    // The newline belongs to the output of Python's print.
    EXPECT_EQ(seconds, "1745517675\n");
}

TEST(ChartLife, TheObjectBaseKeepsItsVisibilityThroughDictionaries)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonObject> object = NNew<GrafonObject>();
    EXPECT_TRUE(object->visible());
    EXPECT_TRUE(object->displayAllowed());
    // False is the value that differs from the default, so only with it can the steps below show
    // whether the flag was kept, written and read.
    object->setVisible(false);
    object->deserializeFromDict(NMutableDictionary::mutableDictionary());
    EXPECT_FALSE(object->visible()) << "no \"visible\" key leaves the flag";

    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    object->serializeToDict(dict);
    NSmartPtr<GrafonObject> fresh = NNew<GrafonObject>();
    // The new object starts out visible, so its false can only have come from the dictionary.
    fresh->deserializeFromDict(dict);
    EXPECT_FALSE(fresh->visible());

    // The object gets its render manager through its chart, so clearing the chart takes away both.
    fresh->setChart(h.chart);
    EXPECT_EQ(fresh->renderManager(), h.manager.get());
    fresh->setChart(nullptr);
    EXPECT_EQ(fresh->renderManager(), nullptr);
    EXPECT_EQ(fresh->chart(), nullptr);
}

// The size is minSize plus the value's share of the data range times the span of sizes. With data
// 0 to 100 and sizes 5 to 25, the value 50 gives 5 + 0.5 * 20 = 15. Nothing is clamped: 150 gives
// 35, and -50 gives the negative size -5.
TEST(ChartLife, TheSizeAxisMapsValuesLinearlyOntoMarkerSizes)
{
    struct Case {
        const char* name;
        float minValue, maxValue, minSize, maxSize, value, size;
    };
    // Two cases bypass the formula: with both sizes 0 the value passes through unchanged, and a
    // data range of zero width gives the smallest size, which avoids a division by zero.
    const Case cases[] = {
        {"no sizes: the value itself", 0, 100, 0, 0, 7.5f, 7.5f},
        {"empty data range: the smallest size", 10, 10, 5, 25, 12, 5},
        {"empty data range, below it", 10, 10, 5, 25, -3, 5},
        {"inside the range", 0, 100, 5, 25, 50, 15},
        {"extrapolated past the range", 0, 100, 5, 25, 150, 35},
        {"extrapolated below the range", 0, 100, 5, 25, -50, -5},
    };
    drawertest::DrawerHarness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonSizeAxis> axis = GrafonSizeAxis::sizeAxis(h.chart);
        // The sizes are set before updateData, which combines them with the data range into the
        // snapshot that the resolve calls read.
        axis->m_minSize = c.minSize;
        axis->m_maxSize = c.maxSize;
        EXPECT_EQ(axis->resolveSizeNonatomic(c.value), 0) << "no snapshot yet";
        axis->updateData(c.minValue, c.maxValue);
        // resolveSize sees the new snapshot at once, while the nonatomic reading waits for the
        // frame below to commit it.
        EXPECT_FLOAT_EQ(axis->resolveSize(c.value), c.size);
        h.frame();
        EXPECT_FLOAT_EQ(axis->resolveSizeNonatomic(c.value), c.size) << "the committed snapshot";
    }
}

TEST(ChartLife, TheTimeAxisCountsTheSourcesOrTheStoredTimestamps)
{
    drawertest::DrawerHarness h;
    GrafonTimeAxis* axis = h.chart->timeAxis();
    // Without a data source or stored timestamps the count is 0 and the titles are null, not an
    // empty array.
    EXPECT_EQ(axis->numberOfTimestampsFromDataSource(), 0);
    EXPECT_FALSE(h.chart->timeAxisDrivenTimestampTitles());
    NSmartPtr<NArray> stamps =
        NArray::arrayWithObjectsS(NString::stringWithUTF8String("2019"), NString::stringWithUTF8String("2020"));
    axis->setTimestamps(stamps);
    EXPECT_EQ(axis->numberOfTimestampsFromDataSource(), 2);
    // The titles are the very array that was stored, not a copy of it.
    EXPECT_EQ(h.chart->timeAxisDrivenTimestampTitles().get(), stamps.get());
}

// Holds on to the chart's parts beyond its life: the chart has to clear their pointers back to it,
// or the later calls on them would reach a destroyed object.
TEST(ChartLife, WidgetsKeptAfterTheChartNoLongerReachIt)
{
    drawertest::DrawerHarness h;
    NSmartPtr<NWScrollLegend> legend = h.chart->legend();
    NSmartPtr<NWCaption> caption = h.chart->caption();
    NSmartPtr<GrafonTimeAxis> timeAxis = h.chart->timeAxis();
    NSmartPtr<GrafonTooltipHolder> tooltips = h.chart->tooltipHolder();
    NSmartPtr<GrafonRotateRenderTree> viewport = h.chart->viewport();
    // Drops the harness's reference, which ends the chart while the render manager and the parts
    // kept above live on.
    h.chart = nullptr;

    EXPECT_EQ(legend->chartSettingsDelegate(), nullptr);
    EXPECT_EQ(caption->chartSettingsDelegate(), nullptr);
    EXPECT_EQ(timeAxis->chartSettingsDelegate(), nullptr);
    EXPECT_EQ(timeAxis->timeAxisDrivenDelegate(), nullptr);
    EXPECT_EQ(tooltips->chartSettingsDelegate(), nullptr);
    // At least four, for the four trees of the chart; whether the legend's own scrolling tree is
    // still listed is left open.
    EXPECT_GE(h.manager->renderersHolder()->renderers()->count(), 4u) << "the trees stay with the render manager";

    // The kept widgets and trees work on without the chart.
    h.frame(0.1);
    legend->setFrame(NRect{{10, 10}, {120, 40}});
    legend->setVisible(false);
    caption->setVisible(false);
    legend->updateData();
    // Performed by hand, since a handler of the chart that was still connected would be called
    // here.
    viewport->zoomChangedNotification.perform();
    h.frame(0.1);
}

TEST(ChartLife, ANewChartHasItsPolarSystemAttachedAfterTheCartesianOne)
{
    drawertest::DrawerHarness h;
    GrafonPolarSystem* polar = h.chart->polarSystem();
    ASSERT_NE(polar, nullptr);
    EXPECT_STREQ(polar->className(), "GrafonPolarSystem");
    // The polar system answers to the common base but not to the cartesian class, so the two are
    // siblings and a query can tell them apart.
    EXPECT_NE(NQueryClass<GrafonCoordSystem>(polar), nullptr);
    EXPECT_EQ(NQueryClass<GrafonCartesianSystem>(polar), nullptr);
    EXPECT_EQ(polar->chart(), h.chart.get());

    // The base's state: a margin of 10 all round and no content yet.
    const NGLMargin margin = polar->margin();
    EXPECT_EQ(margin.left, 10);
    EXPECT_EQ(margin.right, 10);
    EXPECT_EQ(margin.bottom, 10);
    EXPECT_EQ(margin.top, 10);
    EXPECT_EQ(polar->contentRect().size.width, 0);
    EXPECT_EQ(polar->contentRect().size.height, 0);
    // False goes with the empty content rectangle above: without series for it there is nothing to
    // lay out.
    EXPECT_FALSE(polar->updateData());

    // Its own node under the viewport, hung right after the cartesian one.
    NGLSceneObject* node = polar->sceneObject();
    NGLSceneObject* cartesian = h.chart->cartesianSystem()->sceneObject();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(cartesian, nullptr);
    EXPECT_NE(node, cartesian);
    EXPECT_EQ(node->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    NSmartPtr<NArray> hung = h.chart->viewport()->subObjects();
    // Scene objects are kept in order, so the position right after the cartesian node is part of
    // what is checked, not just the shared parent.
    EXPECT_EQ(hung->indexOfObject(node), hung->indexOfObject(cartesian) + 1);

    // Its flags reach its node, not the cartesian system's.
    polar->setVisible(false);
    // Each system has to pass the flag to its own node; the cartesian one staying visible shows
    // that they do not share it.
    EXPECT_FALSE(node->visible());
    EXPECT_TRUE(cartesian->visible());
}

TEST(ChartLife, ThePolarSystemLivesThroughLayoutAndIsLetGoWithTheChart)
{
    drawertest::DrawerHarness h;
    h.chart->setFrame(NRect{{0, 0}, {400, 300}});
    h.frame();
    // Runs a whole layout first, so that the system is let go after real use and not straight from
    // its initial state.
    h.chart->layout();
    h.frame();
    // A holder of the legend and of the polar system outlives the chart.
    NSmartPtr<NWScrollLegend> legend = h.chart->legend();
    NSmartPtr<GrafonPolarSystem> polar = h.chart->polarSystem();
    NSmartPtr<GrafonRotateRenderTree> viewport = h.chart->viewport();
    // The node is kept by itself because the system gives up its pointer to it, and the test still
    // has to see that it was taken off the viewport.
    NSmartPtr<NGLSceneObject> node = polar->sceneObject();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(polar->contentRect().size.width, 0) << "no polar content without radar series";

    // Leaves a layout request open when the chart goes; the next frame must not carry it out on
    // the destroyed chart.
    h.chart->chartSettingsSetNeedsLayout();
    h.chart = nullptr;
    EXPECT_EQ(polar->chart(), nullptr);
    EXPECT_EQ(polar->sceneObject(), nullptr);
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_FALSE(viewport->subObjects()->containsObject(node));
    EXPECT_EQ(legend->chartSettingsDelegate(), nullptr);

    // The pending layout and the kept objects reach nothing of the chart.
    h.frame(0.1);
    legend->setVisible(false);
    // These calls would normally go on to the scene node or the chart; with both gone they must do
    // nothing, and updateData must return false.
    polar->setVisible(false);
    polar->setDisplayAllowed(false);
    EXPECT_FALSE(polar->updateData());
    h.frame(0.1);
}

TEST(ChartLife, InitGLSetsBlendingThenCulling)
{
    drawertest::DrawerHarness h;
    // Forgets the calls made while the chart was set up, so the list below holds only what initGL
    // does.
    h.recording->clearCalls();
    h.chart->initGL();
    std::vector<std::string> calls;
    // Keeps just the two kinds of call whose order matters; rfind with position 0 tests whether
    // the text starts with the prefix.
    for (const std::string& call : h.recording->calls())
        if (call.rfind("setBlend(", 0) == 0 || call.rfind("setCullFace(", 0) == 0)
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"setBlend(2)", "setCullFace(1)"}));
    EXPECT_EQ(h.recording->blend(), NGLBlendingMode(2));
    EXPECT_TRUE(h.recording->cullFace());

    h.chart->setVisible(false);
    // The chart's visibility is checked on its viewport only after a frame has committed the
    // change.
    h.frame();
    EXPECT_FALSE(h.chart->viewport()->visible());
    h.chart->setVisible(true);
    h.frame();
    EXPECT_TRUE(h.chart->viewport()->visible());
}
